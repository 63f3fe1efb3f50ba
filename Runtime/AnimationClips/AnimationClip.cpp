#include "Runtime/AnimationClips/AnimationClip.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "Runtime/AnimationClips/AnimationClipStoredForm.h"
#include "Runtime/AnimationClips/AnimationState.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Meshes/Compression/CompressedAnimationCurve.h"
#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"

namespace
{
constexpr float kRangeInfinity = std::numeric_limits<float>::infinity();
// The range memo's stale mark.
const std::pair<float, float> kStaleRange(kRangeInfinity, -kRangeInfinity);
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
    AnimationState::DidModifyAnimationClip(nullptr, m_PlayingStates);
    m_PlayingStates.clear();
    NotifyObjectUsers(kDidDeleteMotion);
    Super::MainThreadCleanup();
}

void AnimationClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    NotifyObjectUsers(kDidModifyMotion);
    ClearCachedRange();
    NotifyPlayingStates();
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

void AnimationClip::NotifyPlayingStates()
{
    AnimationState::DidModifyAnimationClip(this, m_PlayingStates);
}

void AnimationClip::ClipWasModified(bool cleanupKinetraData)
{
    if (cleanupKinetraData)
        CleanupKinetraData();
    if (!m_Events.empty())
        NoteEventsMayExist();
    NotifyObjectUsers(kDidModifyMotion);
    ClearCachedRange();
    NotifyPlayingStates();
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
    if (!IsLegacy() && m_MuscleClip != nullptr)
        return m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime;
    // The range's stop alone: a legacy clip's keys count from time 0.
    return GetRange().second;
}


// ---------------------------------------------------------------------------
// Queries of the runtime blob: a clip without one answers 0, the zero vector
// or false.

kinetra::animation::ClipMuscleConstant* AnimationClip::GetRuntimeAsset() const
{
    return m_MuscleClip != nullptr && m_MuscleClipSize != 0 ? m_MuscleClip : nullptr;
}

float AnimationClip::GetAverageDuration() const
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime : 0.0f;
}

float AnimationClip::GetAverageAngularSpeed() const
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetAverageSpeed() const
{
    if (m_MuscleClip == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const math::float4& speed = m_MuscleClip->m_AverageSpeed;
    return Vector3f(speed.x, speed.y, speed.z);
}

float AnimationClip::GetApparentSpeed() const
{
    const float angular = GetAverageAngularSpeed() * 0.5f;
    return Magnitude(GetAverageSpeed()) * (1.0f + angular * angular);
}

bool AnimationClip::IsLooping() const
{
    return m_MuscleClip != nullptr && m_MuscleClip->m_LoopTime;
}

bool AnimationClip::IsHumanMotion() const
{
    return AnimationClipStoredForm::IsHumanMotionData(m_FloatCurves, m_MuscleClip != nullptr, m_ClipBindingConstant.genericBindings);
}

void AnimationClip::GetStats(AnimationClipStats& stats) const
{
    stats = AnimationClipStats();
    stats.muscleClipSize = static_cast<int32_t>(m_MuscleClipSize);
    if (m_MuscleClip == nullptr || m_MuscleClipSize == 0)
        return;
    for (const VezodEngine::Animation::GenericBinding& binding : m_ClipBindingConstant.genericBindings)
    {
        if (binding.classID == kTransformClassID)
        {
            if (binding.attribute == VezodEngine::Animation::kBindTransformPosition)
            {
                ++stats.positionCurveCount;
                stats.totalCurveCount += 3;
            }
            else if (binding.attribute == VezodEngine::Animation::kBindTransformRotation)
            {
                ++stats.rotationCurveCount;
                stats.totalCurveCount += 4;
            }
            else if (binding.attribute == VezodEngine::Animation::kBindTransformScale)
            {
                ++stats.scaleCurveCount;
                stats.totalCurveCount += 3;
            }
        }
        else if (binding.isPPtrCurve != 0)
        {
            ++stats.objectReferenceCurveCount;
            ++stats.totalCurveCount;
        }
        else if (VezodEngine::Animation::IsMuscleBinding(binding))
        {
            ++stats.muscleCurveCount;
            ++stats.totalCurveCount;
        }
        else
        {
            ++stats.genericCurveCount;
            ++stats.totalCurveCount;
        }
    }
    if (const kinetra::animation::Clip* clip = m_MuscleClip->m_Clip.Get())
    {
        stats.constantCurveCount = static_cast<int32_t>(clip->m_ConstantClip.dataSize);
        stats.denseCurveCount = static_cast<int32_t>(clip->m_DenseClip.m_CurveCount);
        stats.streamedCurveCount = static_cast<int32_t>(clip->m_StreamedClip.curveCount);
    }
}

std::vector<PPtr<Motion> > AnimationClip::GetAnimationClips() const
{
    return std::vector<PPtr<Motion> >(1, PPtr<Motion>(this));
}

// ---------------------------------------------------------------------------
// Storage packing

void AnimationClip::CompressCurves(std::vector<CompressedAnimationCurve>& out)
{
    if (AnimationClipStoredForm::CompressRotationCurves(m_RotationCurves, out))
        DebugStringToFile(Format("Animation Clip %s contains negative time keys. This may cause your animation to look wrong, as negative "
                                 "time keys are not supported in compressed animation clips!",
                                 GetName())
                              .c_str(),
                          0, __FILE__, __LINE__, kLog, GetInstanceID());
}

void AnimationClip::DecompressCurves(std::vector<CompressedAnimationCurve>& in)
{
    AnimationClipStoredForm::DecompressRotationCurves(in, m_RotationCurves);
}

void AnimationClip::DropDamagedMuscleClip(const std::string& problem)
{
    DebugStringToFile(Format("AnimationClip '%s': its muscle clip is damaged (%s) and is dropped; its curves are kept.", GetName(),
                             problem.c_str())
                          .c_str(),
                      0, __FILE__, __LINE__, kError, GetInstanceID());
    CleanupKinetraData();
}

// ---------------------------------------------------------------------------
// Events

namespace
{
std::atomic<bool> s_EventsMayExist{false};
}

bool AnimationClip::EventsMayExist()
{
    return s_EventsMayExist.load(std::memory_order_relaxed);
}

void AnimationClip::NoteEventsMayExist()
{
    if (!s_EventsMayExist.load(std::memory_order_relaxed))
        s_EventsMayExist.store(true, std::memory_order_relaxed);
}

void AnimationClip::SetRuntimeEvents(const Events& events)
{
    if (!events.empty())
        NoteEventsMayExist();
    m_Events = events;
    std::sort(m_Events.begin(), m_Events.end(), EventSorter());
    ClipWasModified(false);
}

void AnimationClip::AddRuntimeEvent(const AnimationEvent& event)
{
    // Before every event at the same time.
    NoteEventsMayExist();
    Events::iterator position = std::lower_bound(m_Events.begin(), m_Events.end(), event, EventSorter());
    m_Events.insert(position, event);
    ClipWasModified(false);
}

void AnimationClip::FireAnimationEvents(float lastTime, float currentTime, Vezod::Component& source, AnimatorStateInfo* stateInfo,
                                        AnimatorClipInfo* clipInfo, bool reverse)
{
    WalkAnimationEvents(lastTime, currentTime, reverse,
                        [&](AnimationEvent& event) { FireEvent(event, source, nullptr, stateInfo, clipInfo); });
}

void AnimationClip::WalkAnimationEvents(float lastTime, float currentTime, bool reverse, const std::function<void(AnimationEvent&)>& call)
{
    if (lastTime == currentTime)
        return;
    // A called function may change the list: the walk covers the events there
    // were at the start, never past the list's current end, and dispatches a
    // copy, so that a replaced or shortened list is never read after a move.
    const int count = static_cast<int>(m_Events.size());
    auto dispatch = [&](int index) {
        AnimationEvent event = m_Events[index];
        call(event);
    };
    auto timeAt = [&](int index, float& time) {
        if (index >= static_cast<int>(m_Events.size()))
            return false;
        time = m_Events[index].time;
        return true;
    };
    float time = 0.0f;
    if (!reverse)
    {
        if (currentTime > lastTime)
        {
            for (int i = 0; i < count && timeAt(i, time); ++i)
            {
                if (lastTime < time && time <= currentTime)
                    dispatch(i);
                if (time > currentTime)
                    break;
            }
        }
        else
        {
            for (int i = 0; i < count && timeAt(i, time); ++i)
                if (time > lastTime)
                    dispatch(i);
            for (int i = 0; i < count && timeAt(i, time); ++i)
                if (time < currentTime)
                    dispatch(i);
        }
    }
    else
    {
        if (lastTime > currentTime)
        {
            for (int i = count - 1; i >= 0; --i)
            {
                if (!timeAt(i, time))
                    continue;
                if (currentTime <= time && time < lastTime)
                    dispatch(i);
                if (time <= currentTime)
                    break;
            }
        }
        else
        {
            for (int i = count - 1; i >= 0; --i)
                if (timeAt(i, time) && time < lastTime)
                    dispatch(i);
            for (int i = count - 1; i >= 0; --i)
                if (timeAt(i, time) && time > currentTime)
                    dispatch(i);
        }
    }
}

// ---------------------------------------------------------------------------
// The stored form (the field list is AnimationClipStoredForm.h's)

template<class TransferFunction>
void AnimationClip::QuaternionCurve::Transfer(TransferFunction& transfer)
{
    AnimationClipStoredForm::TransferTransformCurve(*this, transfer);
}

template<class TransferFunction>
void AnimationClip::Vector3Curve::Transfer(TransferFunction& transfer)
{
    AnimationClipStoredForm::TransferTransformCurve(*this, transfer);
}

template<class TransferFunction>
void AnimationClip::FloatCurve::Transfer(TransferFunction& transfer)
{
    AnimationClipStoredForm::TransferAttributeCurve(*this, transfer);
}

template<class TransferFunction>
void AnimationClip::PPtrKeyframe::Transfer(TransferFunction& transfer)
{
    AnimationClipStoredForm::TransferPPtrKeyframe(*this, transfer);
}

template<class TransferFunction>
void AnimationClip::PPtrCurve::Transfer(TransferFunction& transfer)
{
    AnimationClipStoredForm::TransferAttributeCurve(*this, transfer);
}

template<class TransferFunction>
void AnimationEvent::Transfer(TransferFunction& transfer)
{
    AnimationClipStoredForm::TransferAnimationEvent(*this, transfer);
}

namespace VezodEngine
{
namespace Animation
{
template<class TransferFunction>
void GenericBinding::Transfer(TransferFunction& transfer)
{
    AnimationClipStoredForm::TransferGenericBinding(*this, transfer);
}

template<class TransferFunction>
void AnimationClipBindingConstant::Transfer(TransferFunction& transfer)
{
    AnimationClipStoredForm::TransferBindingConstant(*this, transfer);
}
}  // namespace Animation
}  // namespace VezodEngine

template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    AnimationClipStoredForm::TransferAnimationClipFields(transfer, *this);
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
// The swapped writer makes the other byte order's files (and the tests of the
// swapped reader).
void AnimationClip::VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer)
{
    Transfer(transfer);
}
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

#define VEZOD_INSTANTIATE_CLIP_TRANSFER(Kind)                                       \
    template void AnimationClip::Transfer(Kind& transfer);                          \
    template void AnimationEvent::Transfer(Kind& transfer);                         \
    template void VezodEngine::Animation::GenericBinding::Transfer(Kind& transfer); \
    template void VezodEngine::Animation::AnimationClipBindingConstant::Transfer(Kind& transfer);
VEZOD_INSTANTIATE_CLIP_TRANSFER(StreamedBinaryWrite<false>)
VEZOD_INSTANTIATE_CLIP_TRANSFER(StreamedBinaryWrite<true>)
VEZOD_INSTANTIATE_CLIP_TRANSFER(StreamedBinaryRead<false>)
VEZOD_INSTANTIATE_CLIP_TRANSFER(StreamedBinaryRead<true>)
VEZOD_INSTANTIATE_CLIP_TRANSFER(RemapPPtrTransfer)
VEZOD_INSTANTIATE_CLIP_TRANSFER(SafeBinaryRead)
VEZOD_INSTANTIATE_CLIP_TRANSFER(ProxyTransfer)
#undef VEZOD_INSTANTIATE_CLIP_TRANSFER
