// IK goals, hints and look-at, which scripts set inside "OnAnimatorIK" on the
// output human pose for the following IK job to solve, and the human bone
// queries.
#include "Runtime/AnimationRuntime/Animation/MotionOutput.h"
#include "Runtime/AnimationRuntime/Clips/MuscleClipTables.h"
#include "Runtime/AnimationRuntime/Human/HumanSetup.h"
#include "Runtime/Animator/AnimatorBindingConstants.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Animator/Animator/AnimatorMath.h"
#include "Runtime/Animator/Assets/Avatar.h"
#include "Runtime/Animator/Assets/HumanTrait.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform.h"

using namespace animatormath;

// The gate for the goal, hint and look-at accessors below. Order matters: m_IsValid is tested
// before the avatar constant and output are dereferenced, and the pose pointer comes last. The
// flag is raised in ApplyOnAnimatorIK, so outside that window setters do nothing and getters give
// neutral values, without an error.
bool Animator::IKAccess() const
{
    return m_AvatarDataSet.m_IsValid && m_AvatarDataSet.m_AvatarConstant->IsHuman() && (m_Flags & kInIKCallbacks) != 0 &&
           m_AvatarDataSet.m_AvatarOutput->m_HumanPose != nullptr;
}

namespace
{
// Fixed rotation between a goal's stored orientation and the one scripts see; SetGoalRotation
// removes it and GetGoalRotation puts it back.
math::float4 GoalOffset(int goal)
{
    return kinetra::human::HumanGetGoalOrientationOffset(goal);
}
}  // namespace

Vector3f Animator::GetGoalPosition(int goal) const
{
    // IKAccess must come first, since the array access below relies on the pose it checked. The
    // zero vector returned on refusal looks the same as a goal really placed at the origin.
    if (!IKAccess() || !ValidateGoalIndex(goal))
        return Vector3f(0.0f, 0.0f, 0.0f);
    return ToVector3(m_AvatarDataSet.m_AvatarOutput->m_HumanPose->m_GoalArray[goal].m_X.t);
}

void Animator::SetGoalPosition(int goal, const Vector3f& position)
{
    if (IKAccess() && ValidateGoalIndex(goal))
        m_AvatarDataSet.m_AvatarOutput->m_HumanPose->m_GoalArray[goal].m_X.t = ToFloat4(position, 0.0f);
}

Quaternionf Animator::GetGoalRotation(int goal) const
{
    if (!IKAccess() || !ValidateGoalIndex(goal))
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    // Stored rotation times offset gives the script's rotation. Normalizing here matters because
    // the setter stores its product without doing so.
    const math::float4 stored = m_AvatarDataSet.m_AvatarOutput->m_HumanPose->m_GoalArray[goal].m_X.q;
    return ToQuaternion(Normalized(QuatMul(stored, GoalOffset(goal))));
}

void Animator::SetGoalRotation(int goal, const Quaternionf& rotation)
{
    // The conjugate undoes the offset, provided the offset is a unit quaternion. With an offset of
    // 90 degrees about Y, a rotation of 120 about Y is stored as 30, and the getter returns 30 +
    // 90 = 120.
    if (IKAccess() && ValidateGoalIndex(goal))
        m_AvatarDataSet.m_AvatarOutput->m_HumanPose->m_GoalArray[goal].m_X.q = QuatMul(ToFloat4(rotation), math::quatConj(GoalOffset(goal)));
}

float Animator::GetGoalWeightPosition(int goal) const
{
    return IKAccess() && ValidateGoalIndex(goal) ? m_AvatarDataSet.m_AvatarOutput->m_HumanPose->m_GoalArray[goal].m_WeightT : 0.0f;
}

void Animator::SetGoalWeightPosition(int goal, float weight)
{
    // Stored as given, with no clamping here: 1.5 stays 1.5 and is read back as such.
    if (IKAccess() && ValidateGoalIndex(goal))
        m_AvatarDataSet.m_AvatarOutput->m_HumanPose->m_GoalArray[goal].m_WeightT = weight;
}

float Animator::GetGoalWeightRotation(int goal) const
{
    return IKAccess() && ValidateGoalIndex(goal) ? m_AvatarDataSet.m_AvatarOutput->m_HumanPose->m_GoalArray[goal].m_WeightR : 0.0f;
}

void Animator::SetGoalWeightRotation(int goal, float weight)
{
    if (IKAccess() && ValidateGoalIndex(goal))
        m_AvatarDataSet.m_AvatarOutput->m_HumanPose->m_GoalArray[goal].m_WeightR = weight;
}

// Hints have no index of their own. They sit in the goal's array entry, so the same goal index and
// validation apply.
Vector3f Animator::GetHintPosition(int goal) const
{
    if (!IKAccess() || !ValidateGoalIndex(goal))
        return Vector3f(0.0f, 0.0f, 0.0f);
    return ToVector3(m_AvatarDataSet.m_AvatarOutput->m_HumanPose->m_GoalArray[goal].m_HintT);
}

void Animator::SetHintPosition(int goal, const Vector3f& position)
{
    if (IKAccess() && ValidateGoalIndex(goal))
        m_AvatarDataSet.m_AvatarOutput->m_HumanPose->m_GoalArray[goal].m_HintT = ToFloat4(position, 0.0f);
}

float Animator::GetHintWeightPosition(int goal) const
{
    return IKAccess() && ValidateGoalIndex(goal) ? m_AvatarDataSet.m_AvatarOutput->m_HumanPose->m_GoalArray[goal].m_HintWeightT : 0.0f;
}

void Animator::SetHintWeightPosition(int goal, float weight)
{
    if (IKAccess() && ValidateGoalIndex(goal))
        m_AvatarDataSet.m_AvatarOutput->m_HumanPose->m_GoalArray[goal].m_HintWeightT = weight;
}

void Animator::SetLookAtPosition(const Vector3f& position)
{
    if (IKAccess())
        m_AvatarDataSet.m_AvatarOutput->m_HumanPose->m_LookAtPosition = ToFloat4(position, 0.0f);
}

// The four look-at weights share one vector: x clamp, y body, z head, w eyes. Each setter writes
// its own component and leaves the other three, so they may be called in any order.
void Animator::SetLookAtClampWeight(float weight)
{
    if (IKAccess())
        m_AvatarDataSet.m_AvatarOutput->m_HumanPose->m_LookAtWeight.x = weight;
}

void Animator::SetLookAtBodyWeight(float weight)
{
    if (IKAccess())
        m_AvatarDataSet.m_AvatarOutput->m_HumanPose->m_LookAtWeight.y = weight;
}

void Animator::SetLookAtHeadWeight(float weight)
{
    if (IKAccess())
        m_AvatarDataSet.m_AvatarOutput->m_HumanPose->m_LookAtWeight.z = weight;
}

void Animator::SetLookAtEyesWeight(float weight)
{
    if (IKAccess())
        m_AvatarDataSet.m_AvatarOutput->m_HumanPose->m_LookAtWeight.w = weight;
}

// Opens the window in which IKAccess can succeed, for one layer's callbacks. The object's message
// goes out before the state behaviours fire, so where both write the same goal, the behaviour's
// value remains.
void Animator::ApplyOnAnimatorIK(int layer)
{
    m_Flags |= kInIKCallbacks;
    Vezod::GameObject* object = GetGameObjectPtr();
    // The message is skipped when the object doesn't list OnAnimatorIK among its supported
    // messages; state behaviours are fired regardless.
    if (object != nullptr && (object->GetSupportedMessages() & Vezod::GameObject::kSupportsOnAnimatorIK) != 0)
    {
        MessageData data;
        data.SetInt(layer);
        SendMessageAny(kAnimatorIK, data);
    }
    FireBehaviours(kinetra::statemachine::kOnStateIK);
    // Closes the window again. The complement is computed as an int, hence the cast back to the
    // flags' width.
    m_Flags &= static_cast<uint8_t>(~kInIKCallbacks);
}

// ---------------------------------------------------------------------------
// Bones

void Animator::SetBoneLocalRotation(int humanBone, const Quaternionf& rotation)
{
    // IKAccess is not used here, so the call also works outside the IK callbacks as long as the
    // avatar is valid and human.
    Avatar* avatar = GetAvatar();
    if (!m_AvatarDataSet.m_IsValid || avatar == nullptr || avatar->GetAsset() == nullptr || !avatar->GetAsset()->IsHuman())
        return;
    const int node = HumanTrait::GetBoneId(*avatar, humanBone);
    // The bone id indexes the human skeleton's local pose directly, without the remapping to
    // avatar nodes that GetBoneTransform needs. The rotation is written to the workspace pose, not
    // to a Transform.
    kinetra::skeleton::SkeletonPose* pose = m_AvatarDataSet.m_AvatarWorkspace->m_HumanSkeletonLocal;
    if (node < 0 || pose == nullptr || static_cast<uint32_t>(node) >= pose->m_Count)
        return;
    pose->m_X[node].q = ToFloat4(rotation);
}

// Goes from human bone to human skeleton index, then to avatar skeleton node, then to the bound
// Transform. If the bone id is 7 and entry 7 of the index array holds 12, the Transform bound to
// node 12 is returned. Null means that some step had no match.
Transform* Animator::GetBoneTransform(int humanBone)
{
    Avatar* avatar = GetAvatar();
    const kinetra::animation::AvatarConstant* constant = avatar != nullptr ? avatar->GetAsset() : nullptr;
    if (!m_AvatarDataSet.m_IsValid || constant == nullptr || !constant->IsHuman())
        return nullptr;
    const int bone = HumanTrait::GetBoneId(*avatar, humanBone);
    if (bone < 0 || static_cast<uint32_t>(bone) >= constant->m_HumanSkeletonIndexCount)
        return nullptr;
    const int node = constant->m_HumanSkeletonIndexArray.Get()[bone];
    const VezodEngine::Animation::AvatarBindingConstant* binding = m_AvatarDataSet.m_AvatarBindingConstant;
    if (node < 0 || binding == nullptr)
        return nullptr;
    // With a transform hierarchy the bindings are ordered by node, so the node is the index. The
    // slot itself may hold null.
    if (m_HasTransformHierarchy)
        return node < binding->skeletonBindingsCount ? binding->skeletonBindings[node] : nullptr;
    // Without the hierarchy, entries are not indexed by node and must be searched for a matching
    // skeletonIndex. A node that has no entry gives null.
    for (int i = 0; i < binding->flattenedSkeletonCount; ++i)
        if (binding->flattenedSkeleton[i].skeletonIndex == node)
            return binding->flattenedSkeleton[i].transform;
    return nullptr;
}

bool Animator::IsBoneTransform(Transform* transform)
{
    const VezodEngine::Animation::AvatarBindingConstant* binding = m_AvatarDataSet.m_AvatarBindingConstant;
    // Rejecting a null argument first keeps it from matching an empty binding slot. Being human is
    // not required, so bones of generic avatars count as well.
    if (!m_AvatarDataSet.m_IsValid || binding == nullptr || transform == nullptr)
        return false;
    if (m_HasTransformHierarchy)
    {
        for (int i = 0; i < binding->skeletonBindingsCount; ++i)
            if (binding->skeletonBindings[i] == transform)
                return true;
        return false;
    }
    // An entry with skeletonIndex -1 has a transform but no skeleton node, so matching the
    // transform alone is not enough.
    for (int i = 0; i < binding->flattenedSkeletonCount; ++i)
        if (binding->flattenedSkeleton[i].transform == transform && binding->flattenedSkeleton[i].skeletonIndex != -1)
            return true;
    return false;
}

// True means that the avatar is human and the muscle id is known, not that a value was sampled.
// Without sampling data the result is still true and the value stays 0.
bool Animator::GetMuscleValue(int muscleID, float* value)
{
    if (value != nullptr)
        *value = 0.0f;
    Avatar* avatar = GetAvatar();
    if (avatar == nullptr || !avatar->IsHuman())
        return false;
    const int index = kinetra::animation::FindMuscleIndex(static_cast<uint32_t>(muscleID));
    if (index < 0)
        return false;
    // Reads the sampling data set, not the m_AvatarDataSet that the IK and bone functions use.
    const AvatarDataSet& sampling = m_SamplingDataSet.m_AvatarDataSet;
    if (m_SamplingDataSet.m_BindingsDataSet.m_GenericBindings != nullptr && sampling.m_AvatarOutput != nullptr &&
        sampling.m_AvatarOutput->m_HumanPose != nullptr && value != nullptr)
    {
        // The curve lookup takes a motion transform too; identity stands in when the output
        // carries no motion.
        const math::xform motion =
            sampling.m_AvatarOutput->m_Motion != nullptr ? sampling.m_AvatarOutput->m_Motion->m_MotionX : math::xformIdentity();
        *value = kinetra::animation::GetMuscleCurveValue(*sampling.m_AvatarOutput->m_HumanPose, motion, index);
    }
    return true;
}

// Only an avatar is needed, not a valid data set; with none the height is 0.
float Animator::GetLeftFeetBottomHeight() const
{
    Avatar* avatar = GetAvatar();
    return avatar != nullptr ? avatar->GetLeftFeetBottomHeight() : 0.0f;
}

float Animator::GetRightFeetBottomHeight() const
{
    Avatar* avatar = GetAvatar();
    return avatar != nullptr ? avatar->GetRightFeetBottomHeight() : 0.0f;
}
