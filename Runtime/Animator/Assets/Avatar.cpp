/*
 * Keeps one avatar blob and answers questions about its human, its muscles and its bones' axes.
 * Human queries pass through HumanOf, which yields null for an empty or non-human blob, and
 * per-bone queries go on through BoneAxes, which follows bone number to skeleton node to axes
 * record. Callers turn a null from either into a neutral value or no change. Loading, SetAsset and
 * main-thread clean-up send kDidModifyAvatar to the users, while SetParameter and SetMuscleMinMax
 * write into the blob silently.
 */
#include "Runtime/Animator/Assets/Avatar.h"

#include <cassert>

#include "Runtime/AnimationRuntime/Avatar/AvatarConstant.h"
#include "Runtime/AnimationRuntime/Human/HumanSetup.h"
#include "Runtime/AnimationRuntime/Memory/CopyBlob.h"
#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"
#include "Runtime/Animator/Assets/AvatarStoredForm.h"
#include "Runtime/Animator/Assets/HumanTrait.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(Avatar, kObjectClassFlagsNone)

void RegisterClass_Avatar()
{
    RegisterInitializeClassCallback(kAvatarClassID, &Avatar::RegisterClass, nullptr, nullptr, nullptr);
}

namespace
{
const float kDegreesToRadians = 0.017453292f;

// Component order is x, y, z, w on both sides, so this and ToQuaternion copy without reordering or
// normalising.
math::float4 ToFloat4(const Quaternionf& q)
{
    return math::float4Make(q.x, q.y, q.z, q.w);
}

Quaternionf ToQuaternion(const math::float4& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

// The result points into the blob and dies with it: SetAsset and the destructor release that
// memory as a whole.
const kinetra::human::Human* HumanOf(const kinetra::animation::AvatarConstant* avatar)
{
    return avatar != nullptr && avatar->IsHuman() ? avatar->m_Human.Get() : nullptr;
}
}  // namespace

Avatar::Avatar(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_ObjectUsers(this, kMemAnimation) {}

// The users are unlinked first, and the blob pointer is nulled before the allocator gives back the
// memory it points into.
Avatar::~Avatar()
{
    m_ObjectUsers.Clear();
    m_Stored.m_TOS.clear();
    m_Stored.m_Avatar = nullptr;
    m_Stored.m_Allocator.Release();
}

// The message goes out after the base class has finished, so users that react to it meet a fully
// awakened object.
void Avatar::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    NotifyObjectUsers(kDidModifyAvatar);
}

void Avatar::MainThreadCleanup()
{
    // Users are told while the blob is still in place, before the base class starts its own
    // clean-up.
    NotifyObjectUsers(kDidModifyAvatar);
    Super::MainThreadCleanup();
}

void Avatar::CheckConsistency()
{
    Super::CheckConsistency();
    // The rebuild gets the blob's own allocator, so whatever it allocates is released together
    // with the blob.
    if (m_Stored.m_Avatar != nullptr)
        AvatarStoredForm::RebuildHumanIndex(*m_Stored.m_Avatar, m_Stored.m_Allocator);
}

void Avatar::NotifyObjectUsers(const MessageIdentifier& message)
{
    m_ObjectUsers.SendMessage(message);
}

void Avatar::SetAsset(const kinetra::animation::AvatarConstant* constant, const TOS& tos)
{
    assert(CurrentThread::IsMainThread());
    // The table may be this avatar's own: copied before anything is freed.
    if (&tos != &m_Stored.m_TOS)
        m_Stored.m_TOS = tos;
    // Pointer and size are reset before the release, so a null constant or a failed copy leaves an
    // empty avatar with size 0 instead of a pointer into freed blocks.
    m_Stored.m_Avatar = nullptr;
    m_Stored.m_AvatarSize = 0;
    m_Stored.m_Allocator.Release();
    if (constant != nullptr)
    {
        uint32_t size = 0;
        m_Stored.m_Avatar = kinetra::CopyBlob(*const_cast<kinetra::animation::AvatarConstant*>(constant), m_Stored.m_Allocator, size);
        m_Stored.m_AvatarSize = m_Stored.m_Avatar != nullptr ? size : 0;
    }
    // Sent even when the avatar ends up empty, since users must also let go of the old blob.
    NotifyObjectUsers(kDidModifyAvatar);
}

bool Avatar::IsHuman() const
{
    return HumanOf(m_Stored.m_Avatar) != nullptr;
}

bool Avatar::HasRootMotion() const
{
    // A bone index of -1 means no root motion; index 0 is a valid bone.
    return m_Stored.m_Avatar != nullptr && m_Stored.m_Avatar->m_RootMotionBoneIndex != -1;
}

float Avatar::GetHumanScale() const
{
    const kinetra::human::Human* human = HumanOf(m_Stored.m_Avatar);
    return human != nullptr ? human->m_Scale : 1.0f;
}

float Avatar::GetLeftFeetBottomHeight() const
{
    const kinetra::human::Human* human = HumanOf(m_Stored.m_Avatar);
    return human != nullptr ? kinetra::human::HumanGetFootHeight(human, true) : 0.0f;
}

float Avatar::GetRightFeetBottomHeight() const
{
    const kinetra::human::Human* human = HumanOf(m_Stored.m_Avatar);
    return human != nullptr ? kinetra::human::HumanGetFootHeight(human, false) : 0.0f;
}

void Avatar::SetParameter(int index, float value)
{
    assert(CurrentThread::IsMainThread());
    kinetra::human::Human* human = const_cast<kinetra::human::Human*>(HumanOf(m_Stored.m_Avatar));
    if (human == nullptr)
        return;
    // The position in this table is the public index, so reordering it changes what callers set:
    // index 4 writes m_ArmStretch, index 6 m_FeetSpacing, and 7 fails the range test below.
    float* const settings[] = {&human->m_ArmTwist,  &human->m_ForeArmTwist, &human->m_UpperLegTwist, &human->m_LegTwist,
                               &human->m_ArmStretch, &human->m_LegStretch,   &human->m_FeetSpacing};
    if (index >= 0 && index < int(sizeof(settings) / sizeof(settings[0])))
        *settings[index] = value;
}

// Each link is checked before it is followed: the human exists, the node lies inside the skeleton,
// and the axes index lies inside the axes array. A node with a negative m_AxesId has no axes,
// which also gives null.
const math::Axes* Avatar::BoneAxes(int bone) const
{
    const kinetra::human::Human* human = HumanOf(m_Stored.m_Avatar);
    const int node = HumanTrait::GetBoneId(m_Stored.m_Avatar, bone);
    if (human == nullptr || node < 0)
        return nullptr;
    const kinetra::skeleton::Skeleton* skeleton = human->m_Skeleton.Get();
    if (uint32_t(node) >= skeleton->m_Count)
        return nullptr;
    const int32_t axes = skeleton->m_Node[node].m_AxesId;
    return axes >= 0 && uint32_t(axes) < skeleton->m_AxesCount ? &skeleton->m_AxesArray[axes] : nullptr;
}

math::Axes* Avatar::BoneAxes(int bone)
{
    // The cast to const selects the other overload; without it this method would call itself
    // without end.
    return const_cast<math::Axes*>(static_cast<const Avatar*>(this)->BoneAxes(bone));
}

void Avatar::SetMuscleMinMax(int muscle, float min, float max)
{
    assert(CurrentThread::IsMainThread());
    // The muscle number gives the bone, and the loop then finds which of the bone's three axes
    // maps back to that same muscle. Limits are stored in radians, so -40 and 40 degrees become
    // about -0.698 and 0.698.
    const int bone = HumanTrait::BoneFromMuscle(muscle);
    math::Axes* axes = bone == -1 ? nullptr : BoneAxes(bone);
    if (axes == nullptr)
        return;
    float* minimum[3] = {&axes->m_Limit.m_Min.x, &axes->m_Limit.m_Min.y, &axes->m_Limit.m_Min.z};
    float* maximum[3] = {&axes->m_Limit.m_Max.x, &axes->m_Limit.m_Max.y, &axes->m_Limit.m_Max.z};
    for (int axis = 0; axis < 3; ++axis)
        if (HumanTrait::MuscleFromBone(bone, axis) == muscle)
        {
            *minimum[axis] = min * kDegreesToRadians;
            *maximum[axis] = max * kDegreesToRadians;
        }
}

float Avatar::GetAxisLength(int bone) const
{
    const math::Axes* axes = BoneAxes(bone);
    return axes != nullptr ? axes->m_Length : 0.0f;
}

Quaternionf Avatar::GetPreRotation(int bone) const
{
    const math::Axes* axes = BoneAxes(bone);
    // Normalised on the way out, leaving the stored value as it is; a bone without axes gives the
    // identity rotation.
    return axes != nullptr ? ToQuaternion(math::quatNormalize(axes->m_PreQ)) : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

Quaternionf Avatar::GetPostRotation(int bone) const
{
    const math::Axes* axes = BoneAxes(bone);
    return axes != nullptr ? ToQuaternion(math::quatNormalize(axes->m_PostQ)) : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

Vector3f Avatar::GetLimitSign(int bone) const
{
    const math::Axes* axes = BoneAxes(bone);
    if (axes == nullptr)
        return Vector3f(1.0f, 1.0f, 1.0f);
    // The signs come straight from the axes record; (1, 1, 1) above flips nothing for a bone that
    // has none.
    return Vector3f(axes->m_Sgn.x, axes->m_Sgn.y, axes->m_Sgn.z);
}

Quaternionf Avatar::GetZYPostQ(int bone, const Quaternionf& parentRotation, const Quaternionf& rotation) const
{
    const math::Axes* axes = BoneAxes(bone);
    if (axes == nullptr)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    const math::float4 parent = ToFloat4(parentRotation);
    // The conjugate undoes the parent's rotation only when it has unit length, so parentRotation
    // must be normalised. The result is the bone's rotation relative to its parent.
    const math::float4 local = math::quatNormalize(math::quatMul(math::quatConj(parent), ToFloat4(rotation)));
    // The twist (roll about the bone axis) is dropped; swing stays.
    math::float4 dof = kinetra::skeleton::AxesGetDoF(*axes, local);
    dof.x = 0.0f;
    const math::float4 swing = kinetra::skeleton::AxesSetDoF(*axes, dof);
    // The post rotation is applied to the swing first, and the parent then carries the result back
    // to global space.
    const math::float4 global = math::quatNormalize(math::quatMul(parent, math::quatMul(swing, axes->m_PostQ)));
    return ToQuaternion(math::quatNormalize(global));
}

Quaternionf Avatar::GetZYRoll(int bone, const Vector3f& dof) const
{
    const math::Axes* axes = BoneAxes(bone);
    if (axes == nullptr)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    // The bone's limits and signs, composed as type 1 with no frames.
    math::Axes bare = *axes;
    // These edits hit the local copy, so the asset's own axes keep their frames and type.
    bare.m_PreQ = math::quatIdentity();
    bare.m_PostQ = math::quatIdentity();
    bare.m_Type = 1;
    return ToQuaternion(kinetra::skeleton::AxesSetDoF(bare, math::float4Make(dof.x, dof.y, dof.z, 0.0f)));
}

template<class TransferFunction>
void Avatar::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    AvatarStoredForm::TransferAvatarFields(transfer, m_Stored, GetName());
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Avatar)
