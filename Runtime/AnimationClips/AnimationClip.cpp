#include "Runtime/AnimationClips/AnimationClip.h"

#include <cmath>
#include <limits>

#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Serialization/AllowNameConversions.h"
#include "Runtime/Serialization/MathSerialization.h"

namespace
{
constexpr float kRangeInfinity = std::numeric_limits<float>::infinity();
// The range memo's stale mark.
const std::pair<float, float> kStaleRange(kRangeInfinity, -kRangeInfinity);
AnimationClip::DidModifyClipCallback s_DidModifyClipCallback = nullptr;
constexpr TransferMetaFlags kHideInEditor = static_cast<TransferMetaFlags>(1);
constexpr TransferMetaFlags kNotEditable = static_cast<TransferMetaFlags>(0x10);
}  // namespace

// ---------------------------------------------------------------------------
// Motion

VEZOD_IMPLEMENT_OBJECT_CLASS(Motion, kObjectClassAbstract)

void RegisterClass_Motion()
{
    RegisterInitializeClassCallback(kMotionClassID, &Motion::RegisterClass, nullptr, nullptr, nullptr);
}

Motion::Motion(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_ObjectUsers(this, kMemAnimation) {}

Motion::~Motion()
{
    ThreadedCleanup();
}

void Motion::MainThreadCleanup()
{
    m_ObjectUsers.Clear();
    Super::MainThreadCleanup();
}

void Motion::AddSelfToDependencies(UserList& dependencies)
{
    dependencies.AddUser(m_ObjectUsers);
}

void Motion::NotifyObjectUsers(const MessageIdentifier& message)
{
    m_ObjectUsers.SendMessage(message);
}

void Motion::AddObjectUser(UserList& user)
{
    m_ObjectUsers.AddUser(user);
}

// ---------------------------------------------------------------------------
// AnimationClip: lifecycle

VEZOD_IMPLEMENT_OBJECT_CLASS(AnimationClip, kObjectClassFlagsNone)

void RegisterClass_AnimationClip()
{
    RegisterInitializeClassCallback(kAnimationClipClassID, &AnimationClip::RegisterClass, &AnimationClip::InitializeClass, nullptr,
                                    &AnimationClip::CleanupClass);
}

AnimationClip::AnimationClip(MemLabelId label, ObjectCreationMode mode)
    : Motion(label, mode),
      m_BlobAllocator(kinetra::memory::ChainedAllocator::kDefaultBlockSize),
      m_SampleRate(60.0f),
      m_Compressed(false),
      m_UseHighQualityCurve(true),
      m_WrapMode(0),
      m_Legacy(false),
      m_MuscleClip(nullptr),
      m_MuscleClipSize(0),
      m_CachedRange(0.0f, 0.0f),
      m_Bounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f))
{
}

AnimationClip::~AnimationClip()
{
    ThreadedCleanup();
}

void AnimationClip::InitializeClass()
{
    // Old field names the tolerant reader accepts, old name first.
    RegisterAllowNameConversion("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterAllowNameConversion("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

void AnimationClip::ThreadedCleanup()
{
    CleanupKinetraData();
}

void AnimationClip::MainThreadCleanup()
{
    // The states bound to the clip drop their reference to it first.
    if (s_DidModifyClipCallback != nullptr)
        s_DidModifyClipCallback(nullptr, m_PlayingStates);
    m_PlayingStates.clear();
    NotifyObjectUsers(kDidDeleteMotion);
    Super::MainThreadCleanup();
}

void AnimationClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    NotifyObjectUsers(kDidModifyMotion);
    ClearCachedRange();
    CallDidModifyClipCallback();
}

void AnimationClip::SetName(const char* name)
{
    const std::string old = GetName();
    Super::SetName(name);
    if (old != GetName())
        NotifyObjectUsers(kDidModifyMotion);
}

// ---------------------------------------------------------------------------
// Modification

void AnimationClip::SetDidModifyClipCallback(DidModifyClipCallback callback)
{
    s_DidModifyClipCallback = callback;
}

AnimationClip::DidModifyClipCallback AnimationClip::GetDidModifyClipCallback()
{
    return s_DidModifyClipCallback;
}

void AnimationClip::CallDidModifyClipCallback()
{
    if (s_DidModifyClipCallback != nullptr)
        s_DidModifyClipCallback(this, m_PlayingStates);
}

void AnimationClip::ClipWasModified(bool cleanupKinetraData)
{
    if (cleanupKinetraData)
        CleanupKinetraData();
    NotifyObjectUsers(kDidModifyMotion);
    ClearCachedRange();
    CallDidModifyClipCallback();
}

void AnimationClip::ClipWasModifiedAndUpdateClipSettings()
{
    ClipWasModified(true);
    GetRange();
}

void AnimationClip::ClipWasModifiedAndUpdateMuscleRange()
{
    ClipWasModified(true);
}

void AnimationClip::ClearCachedRange()
{
    m_CachedRange = kStaleRange;
}

void AnimationClip::CleanupKinetraData()
{
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_BlobAllocator.Release();
    m_ClipBindingConstant.genericBindings.clear_dealloc();
    m_ClipBindingConstant.pptrCurveMapping.clear_dealloc();
}

// ---------------------------------------------------------------------------
// The time range

std::pair<float, float> AnimationClip::GetRange()
{
    if (!(m_CachedRange.first == kRangeInfinity && m_CachedRange.second == -kRangeInfinity))
        return m_CachedRange;
    float lo = kRangeInfinity, hi = -kRangeInfinity;
    auto include = [&](const std::pair<float, float>& keys) {
        lo = std::min(lo, keys.first);
        hi = std::max(hi, keys.second);
    };
    for (const QuaternionCurve& curve : m_RotationCurves)
        include(curve.curve.GetRange());
    for (const Vector3Curve& curve : m_PositionCurves)
        include(curve.curve.GetRange());
    for (const Vector3Curve& curve : m_ScaleCurves)
        include(curve.curve.GetRange());
    for (const FloatCurve& curve : m_FloatCurves)
        include(curve.curve.GetRange());
    for (const PPtrCurve& curve : m_PPtrCurves)
    {
        if (curve.curve.empty())
            continue;
        // The last object lasts one frame. A rate from data that cannot be
        // divided by (zero, negative, not a number) counts as 60 frames a second.
        const float rate = m_SampleRate > 0.0f && std::isfinite(m_SampleRate) ? m_SampleRate : 60.0f;
        include(std::make_pair(curve.curve.front().time, curve.curve.back().time + 1.0f / rate));
    }
    if (!m_Events.empty())
        include(std::make_pair(m_Events.front().time, m_Events.back().time));
    m_CachedRange = lo == kRangeInfinity && hi == -kRangeInfinity ? std::make_pair(0.0f, 1.0f) : std::make_pair(lo, hi);
    return m_CachedRange;
}

float AnimationClip::GetLength()
{
    // Without a blob (none is read yet) the length is the range's stop alone.
    return GetRange().second;
}

// ---------------------------------------------------------------------------
// Queries of the runtime blob. No blob is read into a clip yet (its stored
// form comes with the muscle clip's), so a clip answers as one without blob.

kinetra::animation::ClipMuscleConstant* AnimationClip::GetRuntimeAsset() const
{
    return m_MuscleClip != nullptr && m_MuscleClipSize != 0 ? m_MuscleClip : nullptr;
}

float AnimationClip::GetAverageDuration() const
{
    return 0.0f;
}

float AnimationClip::GetAverageAngularSpeed() const
{
    return 0.0f;
}

Vector3f AnimationClip::GetAverageSpeed() const
{
    return Vector3f(0.0f, 0.0f, 0.0f);
}

float AnimationClip::GetApparentSpeed() const
{
    const float angular = GetAverageAngularSpeed() * 0.5f;
    return Magnitude(GetAverageSpeed()) * (1.0f + angular * angular);
}

bool AnimationClip::IsLooping() const
{
    return false;
}

// Human muscles are named through the muscle table, which the Animator's
// runtime builds; until then no clip counts as a human motion.
bool AnimationClip::IsHumanMotion() const
{
    return false;
}

std::vector<PPtr<Motion> > AnimationClip::GetAnimationClips() const
{
    return std::vector<PPtr<Motion> >(1, PPtr<Motion>(this));
}

// ---------------------------------------------------------------------------
// The stored form

namespace
{
// A curve of a Transform value at a path.
template<class Record, class TransferFunction>
void TransferTransformCurve(Record& record, TransferFunction& transfer)
{
    transfer.Transfer(record.curve, "curve");
    transfer.Transfer(record.path, "path");
}

// A curve of a named attribute of a class (and script) at a path.
template<class Record, class TransferFunction>
void TransferAttributeCurve(Record& record, TransferFunction& transfer)
{
    transfer.Transfer(record.curve, "curve");
    transfer.Transfer(record.attribute, "attribute");
    transfer.Transfer(record.path, "path");
    transfer.Transfer(record.classID, "classID");
    transfer.Transfer(record.script, "script");
}
}  // namespace

template<class TransferFunction>
void AnimationClip::QuaternionCurve::Transfer(TransferFunction& transfer)
{
    TransferTransformCurve(*this, transfer);
}

template<class TransferFunction>
void AnimationClip::Vector3Curve::Transfer(TransferFunction& transfer)
{
    TransferTransformCurve(*this, transfer);
}

template<class TransferFunction>
void AnimationClip::FloatCurve::Transfer(TransferFunction& transfer)
{
    TransferAttributeCurve(*this, transfer);
}

template<class TransferFunction>
void AnimationClip::PPtrKeyframe::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(time, "time");
    transfer.Transfer(value, "value");
}

template<class TransferFunction>
void AnimationClip::PPtrCurve::Transfer(TransferFunction& transfer)
{
    TransferAttributeCurve(*this, transfer);
}

// The packed rotation curves, the muscle clip, the binding constant and the
// events follow "m_Bounds" in the complete stored form; they are not stored
// here yet.
template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    transfer.Transfer(m_Legacy, "m_Legacy");
    transfer.Transfer(m_Compressed, "m_Compressed", kNotEditable);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", kNotEditable);
    transfer.Align();
    transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHideInEditor);
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kHideInEditor);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kHideInEditor);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kHideInEditor);
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kHideInEditor);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
}

void AnimationClip::VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer)
{
    Transfer(transfer);
}
void AnimationClip::VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer)
{
    Transfer(transfer);
}
void AnimationClip::VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer)
{
    Transfer(transfer);
}
void AnimationClip::VirtualRedirectTransfer(StreamedBinaryWrite<true>&) {}
void AnimationClip::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    Transfer(transfer);
}
void AnimationClip::VirtualRedirectTransfer(SafeBinaryRead& transfer)
{
    transfer.BeginTransfer("Base", GetClassStringStatic(), nullptr, false);
    Transfer(transfer);
    transfer.EndTransfer();
}
void AnimationClip::VirtualRedirectTransfer(ProxyTransfer& transfer)
{
    transfer.BeginTransfer("Base", GetClassStringStatic(), nullptr, kNoTransferFlags);
    Transfer(transfer);
    transfer.EndTransfer();
}
template void AnimationClip::Transfer(StreamedBinaryWrite<false>& transfer);
template void AnimationClip::Transfer(StreamedBinaryRead<false>& transfer);
template void AnimationClip::Transfer(StreamedBinaryRead<true>& transfer);
template void AnimationClip::Transfer(RemapPPtrTransfer& transfer);
template void AnimationClip::Transfer(SafeBinaryRead& transfer);
template void AnimationClip::Transfer(ProxyTransfer& transfer);
