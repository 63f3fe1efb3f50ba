/*
 * Answers questions about human bones and muscles by sorting an index into body, left hand or
 * right hand, subtracting that block's first index and asking the body or hand runtime. Where the
 * answer is itself a bone or muscle, the block's first index is added back, so callers stay in the
 * joined numbering. The default limits chain these conversions, from muscle to bone to axis to
 * axes record. Avatar lookups read the human held in the avatar's constant data instead. The two
 * name tables are the only state, and the whole-table getters need InitializeClass to have filled
 * them.
 */
#include "Runtime/Animator/Assets/HumanTrait.h"

#include "Runtime/AnimationRuntime/Avatar/AvatarConstant.h"
#include "Runtime/AnimationRuntime/Clips/MuscleClipTables.h"
#include "Runtime/AnimationRuntime/Hand/Hand.h"
#include "Runtime/AnimationRuntime/Human/HumanSetup.h"
#include "Runtime/Animator/Assets/Avatar.h"

// Both tables are owned here and stay null outside the span between InitializeClass and
// CleanupClass; the getters test for that null.
std::vector<std::string>* HumanTrait::m_MuscleName = nullptr;
std::vector<std::string>* HumanTrait::m_BoneName = nullptr;

namespace
{
// The parent of each body bone among the body bones.
const int kBodyParent[HumanTrait::kBodyBoneCount] = {-1, 0, 0, 1, 2, 3, 4, 0, 7, 8, 9, 8, 8, 11, 12, 13, 14, 15, 16, 5, 6, 10, 10, 10};

// Accepts 0 to 53, so the fingers of both hands pass, unlike the body-only range checks below.
bool IsBone(int bone)
{
    return bone >= 0 && bone < HumanTrait::kBoneCount;
}

// The set-up axes record of a HumanTrait bone.
const kinetra::skeleton::SetupAxesInfo& AxesInfoOf(int bone)
{
    // The bone must already be valid, since nothing is checked here; both callers rule out -1
    // first. The hands share one set of finger records: bones 24 and 39 each read record 0.
    if (bone < HumanTrait::kFirstLeftFingerBone)
        return kinetra::human::HumanGetAxesInfo(bone);
    if (bone < HumanTrait::kFirstRightFingerBone)
        return kinetra::hand::GetAxeInfo(uint32_t(bone - HumanTrait::kFirstLeftFingerBone));
    return kinetra::hand::GetAxeInfo(uint32_t(bone - HumanTrait::kFirstRightFingerBone));
}

// The axis (0 x, 1 y, 2 z) of the muscle's bone that the muscle drives, or -1.
int AxisOfMuscle(int muscle, int bone)
{
    // Inverts MuscleFromBone by trying its three axes, so no second table has to be kept in step
    // with it.
    for (int axis = 0; axis < 3; ++axis)
        if (HumanTrait::MuscleFromBone(bone, axis) == muscle)
            return axis;
    return -1;
}

// Folds a null avatar and a non-human one into a single null, leaving callers one pointer to test.
const kinetra::human::Human* CountingHuman(const kinetra::animation::AvatarConstant* avatar)
{
    return avatar != nullptr && avatar->IsHuman() ? avatar->m_Human.Get() : nullptr;
}
}  // namespace

void HumanTrait::InitializeClass()
{
    // Frees any earlier tables first, so a repeated call neither leaks them nor appends to them.
    CleanupClass();
    m_MuscleName = new std::vector<std::string>();
    m_MuscleName->reserve(kMuscleCount);
    // The push order must match the enum's blocks, because a name's position is its muscle index:
    // body at 0, left hand at 52, right hand at 72.
    for (int i = 0; i < kBodyMuscleCount; ++i)
        m_MuscleName->push_back(Body::GetMuscleName(i));
    for (int i = 0; i < kFingerMuscleCount; ++i)
        m_MuscleName->push_back(GetFingerMuscleName(i, true));
    for (int i = 0; i < kFingerMuscleCount; ++i)
        m_MuscleName->push_back(GetFingerMuscleName(i, false));

    m_BoneName = new std::vector<std::string>();
    m_BoneName->reserve(kBoneCount);
    // Same rule for bones: body at 0, left hand at 24, right hand at 39.
    for (int i = 0; i < kBodyBoneCount; ++i)
        m_BoneName->push_back(Body::GetBoneName(i));
    for (int i = 0; i < kFingerBoneCount; ++i)
        m_BoneName->push_back(GetFingerName(i, true));
    for (int i = 0; i < kFingerBoneCount; ++i)
        m_BoneName->push_back(GetFingerName(i, false));
}

void HumanTrait::CleanupClass()
{
    delete m_MuscleName;
    delete m_BoneName;
    // Nulling the pointers makes a second cleanup harmless and returns the getters to empty
    // tables.
    m_MuscleName = nullptr;
    m_BoneName = nullptr;
}

std::vector<std::string> HumanTrait::GetMuscleName()
{
    return m_MuscleName != nullptr ? *m_MuscleName : std::vector<std::string>();
}

std::vector<std::string> HumanTrait::GetBoneName()
{
    return m_BoneName != nullptr ? *m_BoneName : std::vector<std::string>();
}

std::string HumanTrait::Body::GetBoneName(int bone)
{
    return bone >= 0 && bone < kBodyBoneCount ? kinetra::human::BoneName(uint32_t(bone)) : "";
}

std::string HumanTrait::Body::GetMuscleName(int muscle)
{
    return muscle >= 0 && muscle < kBodyMuscleCount ? kinetra::human::MuscleName(muscle) : "";
}

std::string HumanTrait::GetFingerName(int bone, bool left)
{
    std::string name = left ? "Left " : "Right ";
    if (bone >= 0 && bone < kFingerBoneCount)
    {
        // Bones run finger by finger, kLastPhalange to each, so the quotient picks the finger and
        // the remainder the phalange.
        name += kinetra::hand::FingerName(bone / kinetra::hand::kLastPhalange);
        name += " ";
        name += kinetra::hand::PhalangeName(uint32_t(bone % kinetra::hand::kLastPhalange));
    }
    return name;
}

std::string HumanTrait::GetFingerMuscleName(int muscle, bool left)
{
    std::string name = left ? "Left " : "Right ";
    if (muscle >= 0 && muscle < kFingerMuscleCount)
    {
        name += kinetra::hand::FingerName(muscle / kinetra::hand::kLastFingerDoF);
        name += " ";
        name += kinetra::hand::FingerDoFName(muscle % kinetra::hand::kLastFingerDoF);
    }
    return name;
}

bool HumanTrait::RequiredBone(int bone)
{
    // Finger bones fail the range check, so no finger is ever required and RequiredBoneCount can
    // stop at the body.
    return bone >= 0 && bone < kBodyBoneCount && kinetra::human::RequiredBone(uint32_t(bone));
}

int HumanTrait::RequiredBoneCount()
{
    int count = 0;
    for (int bone = 0; bone < kBodyBoneCount; ++bone)
        count += RequiredBone(bone) ? 1 : 0;
    return count;
}

int HumanTrait::GetParent(int bone)
{
    if (!IsBone(bone))
        return -1;
    // The root, bone 0, answers -1 just as an invalid index does; bone 19, for example, answers 5.
    if (bone < kBodyBoneCount)
        return kBodyParent[bone];
    const int first = bone < kFirstRightFingerBone ? kFirstLeftFingerBone : kFirstRightFingerBone;
    const int fingerBone = bone - first;
    // A finger's first phalange hangs from a body bone: 24 and 39 both reduce to finger bone 0 and
    // answer kLeftHand and kRightHand.
    if (fingerBone % kinetra::hand::kLastPhalange == 0)
        return first == kFirstLeftFingerBone ? kinetra::human::kLeftHand : kinetra::human::kRightHand;
    // Within a finger the bones are numbered outwards from the hand, so the parent is the previous
    // index.
    return bone - 1;
}

int HumanTrait::BoneFromMuscle(int muscle)
{
    if (muscle >= 0 && muscle < kBodyMuscleCount)
        return kinetra::human::BoneFromMuscle(muscle);
    // The hand runtime knows one hand only, so the offset is removed and the bone offset added:
    // muscle 75 is right-hand muscle 3, whose hand bone is then shifted by 39.
    if (muscle >= kFirstLeftFingerMuscle && muscle < kFirstRightFingerMuscle)
        return kinetra::hand::BoneFromMuscle(muscle - kFirstLeftFingerMuscle) + kFirstLeftFingerBone;
    if (muscle >= kFirstRightFingerMuscle && muscle < kMuscleCount)
        return kinetra::hand::BoneFromMuscle(muscle - kFirstRightFingerMuscle) + kFirstRightFingerBone;
    return -1;
}

int HumanTrait::MuscleFromBone(int bone, int axis)
{
    if (!IsBone(bone) || axis < 0 || axis > 2)
        return -1;
    if (bone < kBodyBoneCount)
        return kinetra::human::MuscleFromBone(bone, axis);
    const bool left = bone < kFirstRightFingerBone;
    const int muscle = kinetra::hand::MuscleFromBone(bone - (left ? kFirstLeftFingerBone : kFirstRightFingerBone), axis);
    // The -1 must pass through unshifted; adding 52 to it would give 51, a valid body muscle.
    return muscle == -1 ? -1 : muscle + (left ? kFirstLeftFingerMuscle : kFirstRightFingerMuscle);
}

int HumanTrait::GetBoneId(const kinetra::animation::AvatarConstant* avatar, int bone)
{
    const kinetra::human::Human* human = CountingHuman(avatar);
    if (bone < 0 || human == nullptr)
        return -1;
    if (bone < kBodyBoneCount)
        return human->m_HumanBoneIndex[bone];
    const kinetra::hand::Hand* hand = nullptr;
    // Stays -1 only while hand is null, so the array below is never read with it. An index of 54
    // or more takes neither branch and ends as -1.
    int fingerBone = -1;
    if (bone < kFirstRightFingerBone)
    {
        hand = human->m_LeftHand.Get();
        fingerBone = bone - kFirstLeftFingerBone;
    }
    else if (bone < kBoneCount)
    {
        hand = human->m_RightHand.Get();
        fingerBone = bone - kFirstRightFingerBone;
    }
    return hand != nullptr ? hand->m_HandBoneIndex[fingerBone] : -1;
}

int HumanTrait::GetBoneId(const Avatar& avatar, int bone)
{
    return GetBoneId(avatar.GetAsset(), bone);
}

int HumanTrait::GetColliderId(const Avatar& avatar, int bone)
{
    const kinetra::human::Human* human = CountingHuman(avatar.GetAsset());
    // Colliders are looked up for body bones alone, so a finger bone answers -1 and HasCollider
    // answers false.
    if (human == nullptr || bone < 0 || bone >= kBodyBoneCount)
        return -1;
    return human->m_ColliderIndex[bone];
}

bool HumanTrait::HasCollider(const Avatar& avatar, int bone)
{
    return GetColliderId(avatar, bone) != -1;
}

float HumanTrait::GetMuscleDefaultMin(int muscle)
{
    const int bone = BoneFromMuscle(muscle);
    // A muscle outside 0 to 91 gives bone -1, which skips the axis search and ends in 0. The same
    // 0 comes back when none of the bone's axes maps to the muscle.
    const int axis = bone == -1 ? -1 : AxisOfMuscle(muscle, bone);
    return axis == -1 ? 0.0f : AxesInfoOf(bone).m_Min[axis];
}

float HumanTrait::GetMuscleDefaultMax(int muscle)
{
    const int bone = BoneFromMuscle(muscle);
    const int axis = bone == -1 ? -1 : AxisOfMuscle(muscle, bone);
    return axis == -1 ? 0.0f : AxesInfoOf(bone).m_Max[axis];
}
