// The humanoid model: 24 body bones bound to nodes of a human skeleton, with
// their masses, colliders, handles, hands and tuning factors, and the
// conversion between a human pose's 52 body muscles and that skeleton's local
// pose (each muscle is one degree of freedom of one bone's axes).
#pragma once

#include <cstdint>

#include "Runtime/AnimationRuntime/Clips/MuscleClipTables.h"
#include "Runtime/AnimationRuntime/Hand/Hand.h"
#include "Runtime/AnimationRuntime/Human/HumanPose.h"
#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"

namespace math
{
// The limits are uneven: x has a minimum and a maximum, while y and z store only a maximum.
struct alignas(16) Collider
{
    xform m_X;
    uint32_t m_Type = 1;
    uint32_t m_XMotionType = 0;
    uint32_t m_YMotionType = 0;
    uint32_t m_ZMotionType = 0;
    float m_MinLimitX = 0.0f;
    float m_MaxLimitX = 0.0f;
    float m_MaxLimitY = 0.0f;
    float m_MaxLimitZ = 0.0f;

    static const char* GetTypeString() { return "Collider"; }
    static constexpr bool kStoredTypeNotCompared = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Fields are visited in declaration order. For a transfer that works by position,
        // reordering them or changing a type changes the stored layout.
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_XMotionType, "m_XMotionType");
        transfer.Transfer(m_YMotionType, "m_YMotionType");
        transfer.Transfer(m_ZMotionType, "m_ZMotionType");
        transfer.Transfer(m_MinLimitX, "m_MinLimitX");
        transfer.Transfer(m_MaxLimitX, "m_MaxLimitX");
        transfer.Transfer(m_MaxLimitY, "m_MaxLimitY");
        transfer.Transfer(m_MaxLimitZ, "m_MaxLimitZ");
    }
};
}  // namespace math

namespace kinetra
{
namespace human
{
// These values index the name, parent, mass and muscle tables, give the bits of kRequiredBones and
// are the positions in the stored per-bone arrays. Inserting or moving a bone means changing all
// of those together, and stored humans would then be read with the wrong bones.
enum Bones
{
    kHips = 0, kLeftUpperLeg, kRightUpperLeg, kLeftLowerLeg, kRightLowerLeg, kLeftFoot, kRightFoot, kSpine, kChest, kNeck, kHead,
    kLeftShoulder, kRightShoulder, kLeftUpperArm, kRightUpperArm, kLeftLowerArm, kRightLowerArm, kLeftHand, kRightHand, kLeftToes,
    kRightToes, kLeftEye, kRightEye, kJaw, kLastBone
};

// Layout of the human pose mask, each block starting where the last one ends: bit 0 is the root, 1
// to 52 the body muscles, 53 to 56 the goals, 57 and 58 the hands, and 59 to 65 the kLastTDoF
// entries.
enum
{
    kMaskRootIndex = 0,
    kMaskDoFStartIndex = 1,
    kMaskGoalStartIndex = kMaskDoFStartIndex + kLastDoF,
    kMaskLeftHand = kMaskGoalStartIndex + kLastGoal,
    kMaskRightHand = kMaskLeftHand + 1,
    kMaskTDoFStartIndex = kMaskRightHand + 1,
    kMaskLastIndex = kMaskTDoFStartIndex + kLastTDoF
};
// 1 + 52 + 4 + 2 + 7 = 66. A change to any of the counts stops the build here instead of silently
// shifting the later bits.
static_assert(kMaskLastIndex == 66, "the human pose mask has 66 bits");

// The order is shared with the rows of s_HumanGoalInfo and the goal bits of the mask, so
// kLeftHandGoal, 2, is bit 53 + 2 = 55.
enum Goal
{
    kLeftFootGoal = 0, kRightFootGoal, kLeftHandGoal, kRightHandGoal
};

// The bone a goal sits on and the top, middle and end bones of its limb.
struct HumanGoalInfo
{
    // In all four rows m_Bone equals m_End: the goal sits on the foot or the hand that closes the
    // limb.
    int32_t m_Bone, m_Top, m_Middle, m_End;
};
extern const HumanGoalInfo s_HumanGoalInfo[kLastGoal];

struct Handle
{
    math::xform m_X;
    // Both numbers start as all ones, the unsigned form of -1, which no human bone index reaches.
    uint32_t m_ParentHumanIndex = 0xFFFFFFFFu;
    uint32_t m_ID = 0xFFFFFFFFu;

    static const char* GetTypeString() { return "Handle"; }
    static constexpr bool kStoredTypeNotCompared = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_ParentHumanIndex, "m_ParentHumanIndex");
        transfer.Transfer(m_ID, "m_ID");
    }
};

// The record owns its handle and collider arrays, which CreateHuman allocates and DestroyHuman
// frees. Skeleton, pose and hands are only referred to.
struct alignas(16) Human
{
    Human();

    math::xform m_RootX;
    OffsetPtr<skeleton::Skeleton> m_Skeleton;
    OffsetPtr<skeleton::SkeletonPose> m_SkeletonPose;
    OffsetPtr<hand::Hand> m_LeftHand;
    OffsetPtr<hand::Hand> m_RightHand;
    // Each count must match the length of the array after it: DestroyHuman passes the two together
    // when freeing, and Transfer handles them as a pair.
    uint32_t m_HandlesCount = 0;
    OffsetPtr<Handle> m_Handles;
    uint32_t m_ColliderCount = 0;
    OffsetPtr<math::Collider> m_ColliderArray;
    // The node of each human bone in m_Skeleton, or -1 when the skeleton has no such bone. The
    // conversions test for -1 before they touch a node.
    int32_t m_HumanBoneIndex[kLastBone];
    // Fractions of the whole body mass by default, not the raw weights that BoneDefaultMass
    // returns.
    float m_HumanBoneMass[kLastBone];
    int32_t m_ColliderIndex[kLastBone];
    // The scale, twist, stretch and spacing factors take no part in the muscle conversions, which
    // read only the bone indices, the skeleton and the hands.
    float m_Scale = 1.0f;
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0.0f;
    // A hand takes part in the conversions only when its flag is true and its pointer is set, so
    // clearing the flag switches the fingers off without dropping the hand.
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;
    bool m_HasTDoF = false;

    static const char* GetTypeString() { return "Human"; }
    static constexpr bool kStoredTypeNotCompared = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_RootX, "m_RootX");
        transfer.Transfer(m_Skeleton, "m_Skeleton");
        transfer.Transfer(m_SkeletonPose, "m_SkeletonPose");
        transfer.Transfer(m_LeftHand, "m_LeftHand");
        transfer.Transfer(m_RightHand, "m_RightHand");
        TransferBlobCountedArray(m_Handles, m_HandlesCount, "m_HandlesCount", "m_Handles", transfer);
        TransferBlobCountedArray(m_ColliderArray, m_ColliderCount, "m_ColliderCount", "m_ColliderArray", transfer);
        TransferBlobFixedArray(m_HumanBoneIndex, "m_HumanBoneIndex", transfer);
        TransferBlobFixedArray(m_HumanBoneMass, "m_HumanBoneMass", transfer);
        TransferBlobFixedArray(m_ColliderIndex, "m_ColliderIndex", transfer);
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_ArmTwist, "m_ArmTwist");
        transfer.Transfer(m_ForeArmTwist, "m_ForeArmTwist");
        transfer.Transfer(m_UpperLegTwist, "m_UpperLegTwist");
        transfer.Transfer(m_LegTwist, "m_LegTwist");
        transfer.Transfer(m_ArmStretch, "m_ArmStretch");
        transfer.Transfer(m_LegStretch, "m_LegStretch");
        transfer.Transfer(m_FeetSpacing, "m_FeetSpacing");
        transfer.Transfer(m_HasLeftHand, "m_HasLeftHand");
        transfer.Transfer(m_HasRightHand, "m_HasRightHand");
        transfer.Transfer(m_HasTDoF, "m_HasTDoF");
        // The three one-byte flags leave the stream off a word boundary; the padding lets whatever
        // follows start aligned.
        transfer.Align();
    }
};

const char* BoneName(uint32_t bone);
bool RequiredBone(uint32_t bone);
bool MaskHasLeftFootGoal(const HumanPoseMask& mask);
bool MaskHasRightFootGoal(const HumanPoseMask& mask);
HumanPoseMask FullBodyMask();
// The muscle of a bone's degree of freedom (0 x, 1 y, 2 z), -1 for none.
int32_t MuscleFromBone(int32_t bone, int32_t dof);
// These lookups return -1 for an index out of range, negative ones included, whereas BoneParent
// and BoneDefaultMass assert on a bad bone.
int32_t BoneFromMuscle(int32_t muscle);
int32_t BoneFromTDoF(int32_t index);
int32_t BoneParentFromTDoF(int32_t index);
// The bone's parent among the human bones, -1 for the hips.
int32_t BoneParent(uint32_t bone);
float BoneDefaultMass(uint32_t bone);

// Skeleton and pose are stored, not copied, and not freed by DestroyHuman.
Human* CreateHuman(skeleton::Skeleton* skeleton, skeleton::SkeletonPose* pose, uint32_t handleCount, uint32_t colliderCount,
                   memory::Allocator& alloc);
// Accepts null and then does nothing.
void DestroyHuman(Human* human, memory::Allocator& alloc);

// Writes only the nodes of bones the human has, so local should already hold a valid pose for all
// the others, the hips among them.
void Human2SkeletonPose(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* local);
// The single-bone forms leave the fingers alone, even when the bone is a hand.
void Human2SkeletonPose(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* local, int32_t bone);
void Skeleton2HumanPose(const Human* human, const skeleton::SkeletonPose* local, HumanPose* pose);
void Skeleton2HumanPose(const Human* human, const skeleton::SkeletonPose* local, HumanPose* pose, int32_t bone);
// Moves the muscles of a missing neck, chest or shoulder to the head, spine or upper arm. The pose
// is changed in place; when those bones are all present it stays as it was.
void HumanPoseAdjustForMissingBones(const Human* human, HumanPose* pose);
}  // namespace human
}  // namespace kinetra
