/*
 * Moves a humanoid pose between its muscle values and the local pose of the human's skeleton,
 * using constant tables indexed by human bone. The central table, kBone2DoF, lists the muscles of
 * each bone; both directions of the conversion and the muscle lookups read it, so they agree by
 * construction. Bones bound to node -1 are skipped, and HumanPoseAdjustForMissingBones can first
 * move their muscles to a neighbour so the motion is not lost. Finger muscles are handed on to the
 * hand functions.
 */
#include "Runtime/AnimationRuntime/Human/Human.h"

#include <cassert>

#include "Runtime/AnimationRuntime/Memory/RecordAllocation.h"

namespace kinetra
{
namespace human
{
namespace
{
const char* const kBoneNames[kLastBone] = {"Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot",
                                           "RightFoot", "Spine", "Chest", "Neck", "Head", "LeftShoulder", "RightShoulder",
                                           "LeftUpperArm", "RightUpperArm", "LeftLowerArm", "RightLowerArm", "LeftHand", "RightHand",
                                           "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw"};
// One bit per bone. Bits 0 to 7, 10 and 13 to 18 are set: hips, legs, feet, spine, head, arms and
// hands. Chest, neck, shoulders, toes, eyes and jaw are optional.
constexpr uint32_t kRequiredBones = 0x7e4ff;
// Every parent has a lower index than its child, so a walk in bone order meets parents first.
// Parents are fixed: the neck names the chest even on a human that has no chest bone.
const int32_t kBoneParent[kLastBone] = {-1, 0, 0, 1, 2, 3, 4, 0, 7, 8, 9, 8, 8, 11, 12, 13, 14, 15, 16, 5, 6, 10, 10, 10};
// Relative weights that add up to 82.5; the Human constructor turns them into fractions.
const float kHumanBoneDefaultMass[kLastBone] = {12, 10, 10, 4, 4, 0.8f, 0.8f, 2.5f, 24, 1, 4, 0.5f,
                                                0.5f, 2, 2, 1.5f, 1.5f, 0.5f, 0.5f, 0.2f, 0.2f, 0, 0, 0};
// Per bone, the muscles of its z, y and x degrees of freedom.
const int32_t kBone2DoF[kLastBone][3] = {
    {-1, -1, -1}, {18, 19, 20}, {26, 27, 28}, {21, -1, 22}, {29, -1, 30}, {23, 24, -1}, {31, 32, -1}, {0, 1, 2},
    {3, 4, 5},    {6, 7, 8},    {9, 10, 11},  {34, 35, -1}, {43, 44, -1}, {36, 37, 38}, {45, 46, 47}, {39, -1, 40},
    {48, -1, 49}, {41, 42, -1}, {50, 51, -1}, {25, -1, -1}, {33, -1, -1}, {12, 13, -1}, {14, 15, -1}, {16, 17, -1}};
const int32_t kTDoF2Bone[kLastTDoF] = {kSpine, kChest, kNeck, kLeftUpperLeg, kRightUpperLeg, kLeftShoulder, kRightShoulder};
// Entry by entry the parent of the bone in kTDoF2Bone, in agreement with kBoneParent.
const int32_t kTDoF2BoneParent[kLastTDoF] = {kHips, kSpine, kChest, kHips, kHips, kChest, kChest};
}  // namespace

// Rows follow the Goal enum, which indexes them. The array sits outside the unnamed namespaces
// because the header declares it extern.
const HumanGoalInfo s_HumanGoalInfo[kLastGoal] = {{kLeftFoot, kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
                                                  {kRightFoot, kRightUpperLeg, kRightLowerLeg, kRightFoot},
                                                  {kLeftHand, kLeftUpperArm, kLeftLowerArm, kLeftHand},
                                                  {kRightHand, kRightUpperArm, kRightLowerArm, kRightHand}};

namespace
{
// Wraps the array in a struct so that the lambda below can return it by value.
struct MuscleBone
{
    int32_t bone[kLastDoF];
};
// The bone of each muscle, read off kBone2DoF once.
const MuscleBone& DoF2Bone()
{
    static const MuscleBone table = [] {
        // The zero start never shows through, as each muscle from 0 to 51 appears exactly once in
        // kBone2DoF. A muscle left out of that table would be reported as belonging to the hips.
        MuscleBone t{};
        for (int32_t b = 0; b < kLastBone; ++b)
            for (int32_t k = 0; k < 3; ++k)
                if (kBone2DoF[b][k] != -1)
                    t.bone[kBone2DoF[b][k]] = b;
        return t;
    }();
    return table;
}

inline float MuscleOr0(const HumanPose* pose, int32_t muscle)
{
    return muscle == -1 ? 0.0f : pose->m_DoFArray[muscle];
}

// The table row is in z, y, x order, so it is read backwards to build the (x, y, z) vector. A
// degree of freedom without a muscle is written as 0: the left lower arm gets muscle 40 as x, 0 as
// y and 39 as z.
void BoneToSkeleton(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* local, int32_t bone)
{
    const int32_t node = human->m_HumanBoneIndex[bone];
    if (node == -1)
        return;
    const int32_t* m = kBone2DoF[bone];
    skeleton::SkeletonSetDoF(human->m_Skeleton.Get(), local, math::float4Make(MuscleOr0(pose, m[2]), MuscleOr0(pose, m[1]), MuscleOr0(pose, m[0]), 0.0f),
                             node);
}

// Only degrees of freedom that have a muscle are stored; the others are dropped. A missing bone
// leaves its muscles untouched.
void BoneFromSkeleton(const Human* human, const skeleton::SkeletonPose* local, HumanPose* pose, int32_t bone)
{
    const int32_t node = human->m_HumanBoneIndex[bone];
    if (node == -1)
        return;
    const math::float4 d = skeleton::SkeletonGetDoF(human->m_Skeleton.Get(), local, node);
    const int32_t* m = kBone2DoF[bone];
    if (m[0] != -1)
        pose->m_DoFArray[m[0]] = d.z;
    if (m[1] != -1)
        pose->m_DoFArray[m[1]] = d.y;
    if (m[2] != -1)
        pose->m_DoFArray[m[2]] = d.x;
}
}  // namespace

// Starts with no bone or collider bound. Dividing by the sum makes the masses add up to about 1;
// the hips get 12 / 82.5, roughly 0.145.
Human::Human()
{
    float sum = 0.0f;
    for (float m : kHumanBoneDefaultMass)
        sum += m;
    for (int32_t i = 0; i < kLastBone; ++i)
    {
        m_HumanBoneIndex[i] = -1;
        m_ColliderIndex[i] = -1;
        m_HumanBoneMass[i] = kHumanBoneDefaultMass[i] / sum;
    }
}

const char* BoneName(uint32_t bone)
{
    assert(bone < kLastBone);
    return kBoneNames[bone];
}

bool RequiredBone(uint32_t bone)
{
    // The range test has to come first, since shifting a 32-bit value by 32 or more is undefined.
    return bone < kLastBone && (kRequiredBones & (1u << bone)) != 0;
}

bool MaskHasLeftFootGoal(const HumanPoseMask& mask)
{
    return mask.test(kMaskGoalStartIndex + 0);
}
bool MaskHasRightFootGoal(const HumanPoseMask& mask)
{
    return mask.test(kMaskGoalStartIndex + 1);
}
HumanPoseMask FullBodyMask()
{
    return HumanPoseMask().set();
}

int32_t MuscleFromBone(int32_t bone, int32_t dof)
{
    // The casts turn negative arguments into huge values, so one comparison rejects both ends of
    // the range. Bone 15 with dof 0 reads column 2 and gives muscle 40; with dof 1 it gives -1.
    if (uint32_t(bone) >= kLastBone || uint32_t(dof) > 2)
        return -1;
    return kBone2DoF[bone][2 - dof];
}
int32_t BoneFromMuscle(int32_t muscle)
{
    return uint32_t(muscle) < kLastDoF ? DoF2Bone().bone[muscle] : -1;
}
int32_t BoneFromTDoF(int32_t index)
{
    return uint32_t(index) < kLastTDoF ? kTDoF2Bone[index] : -1;
}
int32_t BoneParentFromTDoF(int32_t index)
{
    return uint32_t(index) < kLastTDoF ? kTDoF2BoneParent[index] : -1;
}
int32_t BoneParent(uint32_t bone)
{
    assert(bone < kLastBone);
    return kBoneParent[bone];
}
float BoneDefaultMass(uint32_t bone)
{
    assert(bone < kLastBone);
    return kHumanBoneDefaultMass[bone];
}

Human* CreateHuman(skeleton::Skeleton* skeleton, skeleton::SkeletonPose* pose, uint32_t handleCount, uint32_t colliderCount,
                   memory::Allocator& alloc)
{
    Human* human = memory::NewRecord<Human>(alloc);
    if (human == nullptr)
        return nullptr;
    human->m_Skeleton.Set(skeleton);
    human->m_SkeletonPose.Set(pose);
    // If the handles fail, the colliders are not attempted. Either failure hands the partly built
    // human to DestroyHuman, so the caller gets a complete human or null.
    if (!memory::NewDefaultArray(handleCount, human->m_HandlesCount, human->m_Handles, alloc) ||
        !memory::NewDefaultArray(colliderCount, human->m_ColliderCount, human->m_ColliderArray, alloc))
    {
        DestroyHuman(human, alloc);
        return nullptr;
    }
    return human;
}

void DestroyHuman(Human* human, memory::Allocator& alloc)
{
    if (human == nullptr)
        return;
    // The arrays go before the record, because the record holds their pointers and counts. The two
    // hands are not freed here.
    memory::FreeArray(human->m_HandlesCount, human->m_Handles, alloc);
    memory::FreeArray(human->m_ColliderCount, human->m_ColliderArray, alloc);
    memory::DeleteRecord(human, alloc);
}

void Human2SkeletonPose(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* local)
{
    // Starts at 1 because the hips have no muscles; passing them through would write zero for all
    // three of their degrees of freedom.
    for (int32_t bone = 1; bone < kLastBone; ++bone)
        BoneToSkeleton(human, pose, local, bone);
    // Both the flag and the pointer must be set; otherwise the finger nodes in local stay as they
    // are.
    if (human->m_HasLeftHand && !human->m_LeftHand.IsNull())
        hand::Hand2SkeletonPose(human->m_LeftHand.Get(), human->m_Skeleton.Get(), &pose->m_LeftHandPose, local);
    if (human->m_HasRightHand && !human->m_RightHand.IsNull())
        hand::Hand2SkeletonPose(human->m_RightHand.Get(), human->m_Skeleton.Get(), &pose->m_RightHandPose, local);
}

void Human2SkeletonPose(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* local, int32_t bone)
{
    assert(bone >= 0 && bone < kLastBone);
    BoneToSkeleton(human, pose, local, bone);
}

// Mirrors Human2SkeletonPose. Muscles of missing bones and absent hands keep the values the caller
// left in the pose.
void Skeleton2HumanPose(const Human* human, const skeleton::SkeletonPose* local, HumanPose* pose)
{
    for (int32_t bone = 1; bone < kLastBone; ++bone)
        BoneFromSkeleton(human, local, pose, bone);
    if (human->m_HasLeftHand && !human->m_LeftHand.IsNull())
        hand::Skeleton2HandPose(human->m_LeftHand.Get(), human->m_Skeleton.Get(), local, &pose->m_LeftHandPose, 0.0f);
    if (human->m_HasRightHand && !human->m_RightHand.IsNull())
        hand::Skeleton2HandPose(human->m_RightHand.Get(), human->m_Skeleton.Get(), local, &pose->m_RightHandPose, 0.0f);
}

void Skeleton2HumanPose(const Human* human, const skeleton::SkeletonPose* local, HumanPose* pose, int32_t bone)
{
    assert(bone >= 0 && bone < kLastBone);
    if (bone != kHips)
        BoneFromSkeleton(human, local, pose, bone);
}

// Call this before Human2SkeletonPose, which ignores the muscles of missing bones. The blocks
// touch separate muscles, so their order does not matter.
void HumanPoseAdjustForMissingBones(const Human* human, HumanPose* pose)
{
    float* m = pose->m_DoFArray;
    // Clearing the source makes a second call harmless. With no neck, a neck muscle at 0.2 and a
    // head muscle at 0.3 become 0 and 0.5. The sum is not clamped.
    const auto fold = [m](int32_t to, int32_t from, float factor) {
        m[to] += factor * m[from];
        m[from] = 0.0f;
    };
    if (human->m_HumanBoneIndex[kNeck] == -1)
        for (int32_t i = 0; i < 3; ++i)
            fold(9 + i, 6 + i, 1.0f);
    if (human->m_HumanBoneIndex[kChest] == -1)
        for (int32_t i = 0; i < 3; ++i)
            fold(0 + i, 3 + i, 1.0f);
    // A shoulder has two muscles, so only the first two of the upper arm's three receive a share,
    // each with its own factor: a shoulder value of 0.4 in muscle 34 adds 0.06 to muscle 36.
    if (human->m_HumanBoneIndex[kLeftShoulder] == -1)
    {
        fold(36, 34, 0.15f);
        fold(37, 35, 0.28125f);
    }
    if (human->m_HumanBoneIndex[kRightShoulder] == -1)
    {
        fold(45, 43, 0.15f);
        fold(46, 44, 0.28125f);
    }
}
}  // namespace human
}  // namespace kinetra
