/*
 * Plays one animation clip as a playable: it keeps a current and a previous time, samples the clip
 * into the node state's values, and reports the clip's events. Time comes either from
 * PrepareFrame, which advances it by the frame's step, or from SetStateFrame, which takes both
 * times from a state machine. AnimationPlayableAllocate must have bound the clip before
 * ProcessAnimation can sample it; until then ProcessAnimation falls back to defaults or kept
 * values. Sampling and events both turn seconds into normalized time and then into a time within
 * the clip through NormalizedToClipTime. The previous time is kept because root motion and the
 * event window both span the step from it to the current time.
 */
#include "Runtime/Animator/AnimationClipPlayable.h"

#include <algorithm>
#include <cmath>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationRuntime/Animation/MotionOutput.h"
#include "Runtime/AnimationRuntime/Avatar/AvatarObjects.h"
#include "Runtime/AnimationRuntime/Avatar/AvatarValues.h"
#include "Runtime/AnimationRuntime/Clips/ClipMuscle.h"
#include "Runtime/AnimationRuntime/Clips/ClipMuscleConstant.h"
#include "Runtime/AnimationRuntime/Clips/ClipSampling.h"
#include "Runtime/AnimationRuntime/Human/HumanPoseArithmetic.h"
#include "Runtime/AnimationRuntime/StateMachine/StateMachine.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"

namespace
{
using kinetra::statemachine::kNoMessage;
using kinetra::statemachine::kOnStateEnter;
using kinetra::statemachine::kOnStateExit;

// Returns true when the value was refused, so a caller must leave its stored value as it was.
// Floats widen to double here, which preserves infinities and NaN, so one test serves both widths.
bool RefuseNonFinite(const char* what, double value)
{
    if (std::isfinite(value))
        return false;
    WarningString(Format("AnimationClipPlayable: a %s that is not a finite number is ignored", what).c_str());
    return true;
}

// Start and stop are in seconds. The default is an empty range at 0 that does not loop.
struct ClipRange
{
    float start = 0.0f;
    float stop = 0.0f;
    float cycleOffset = 0.0f;
    bool loop = false;
};

// The clip's time range and loop settings: its run-time data when it has
// some, else its keys from time 0 to its length, not looping.
ClipRange RangeOf(AnimationClip& clip)
{
    ClipRange range;
    if (const kinetra::animation::ClipMuscleConstant* blob = clip.GetRuntimeAsset())
    {
        range.start = blob->m_StartTime;
        range.stop = blob->m_StopTime;
        range.cycleOffset = blob->m_CycleOffset;
        range.loop = blob->m_LoopTime;
        return range;
    }
    range.stop = clip.GetLength();
    return range;
}

// A normalized time to seconds within the clip: looping clips wrap (a
// negative time wraps backward), others clamp; a negative speed (-0 too)
// plays the clip from its end.
float NormalizedToClipTime(float normalized, const ClipRange& range, float cycleOffset, float speed, bool negativeTime,
                           float* position = nullptr)
{
    // The helper fills both outputs, but the cycle count is dropped here. The position within the
    // cycle goes out only to a caller that asks for it; SampleClip needs it to spread the loop
    // correction.
    float u = 0.0f;
    float cycles = 0.0f;
    const float time =
        kinetra::animation::ComputeClipTime(normalized, range.start, range.stop, cycleOffset, range.loop, speed, u, cycles, negativeTime);
    if (position != nullptr)
        *position = u;
    return time;
}
}  // namespace

AnimationClipPlayable::AnimationClipPlayable()
{
    SetInitialValues();
}

AnimationClipPlayable::AnimationClipPlayable(MonoObject* instance) : AnimationPlayable(instance)
{
    SetInitialValues();
}

AnimationClipPlayable::~AnimationClipPlayable()
{
    // Normally taken by DeallocateResources already.
    kinetra::animation::DestroyClipMemory(m_ClipMemory, m_Allocator);
}

// Shared by both constructors. The last frame id of -1 differs from the first ids a frame counter
// hands out, so the first PrepareFrame is not mistaken for a repeat.
void AnimationClipPlayable::SetInitialValues()
{
    m_StatePlayable = this;
    m_Time = 0.0f;
    m_PreviousTime = 0.0f;
    m_ClipSpeed = 1.0f;
    m_StateMachineMessage = kNoMessage;
    m_Clip = nullptr;
    m_PlayableSpeed = 1.0f;
    m_LastFrameID = -1;
}

void AnimationClipPlayable::PrepareFrame(const FrameData& frame, Playable*)
{
    // The frame id guard makes a second call within the same frame harmless: without it a playable
    // reached twice would advance twice. A paused playable returns before its id is recorded, so
    // it can still advance in that frame if it is resumed.
    if (GetPlayState() == kPlayStatePaused || static_cast<int32_t>(frame.m_FrameID) == m_LastFrameID)
        return;
    // Only the playable speed scales the step; the clip speed is applied later, when the time is
    // mapped into the clip. From 1.0, a frame running from 10.0 to 10.5 at playable speed 2 gives
    // 2.0.
    const float advanced = m_Time + static_cast<float>(frame.m_Time - frame.m_LastTime) * m_PlayableSpeed;
    // Recorded before the finite test, so a refused step warns once for the frame and not at every
    // call.
    m_LastFrameID = static_cast<int32_t>(frame.m_FrameID);
    if (RefuseNonFinite("time", advanced))
        return;
    m_PreviousTime = m_Time;
    m_Time = advanced;
}

void AnimationClipPlayable::SetTime(double time)
{
    if (RefuseNonFinite("time", time))
        return;
    // The old time becomes the previous one, so the next root motion and event window cover the
    // jump. Setting the same time twice closes that window, which is how a jump is made without a
    // span behind it.
    m_PreviousTime = m_Time;
    m_Time = static_cast<float>(time);
}

double AnimationClipPlayable::GetTime() const
{
    return m_Time;
}

bool AnimationClipPlayable::SetClipTimes(float time, float previousTime)
{
    // Both times are tested before either is stored, so a refused pair leaves the old pair intact
    // and never mixes old with new.
    if (RefuseNonFinite("time", time) || RefuseNonFinite("time", previousTime))
        return false;
    m_Time = time;
    m_PreviousTime = previousTime;
    return true;
}

bool AnimationClipPlayable::SetClipSpeed(float speed)
{
    if (RefuseNonFinite("speed", speed))
        return false;
    m_ClipSpeed = speed;
    return true;
}

bool AnimationClipPlayable::SetPlayableSpeed(float speed)
{
    if (RefuseNonFinite("speed", speed))
        return false;
    m_PlayableSpeed = speed;
    return true;
}

// Finds the first table entry for this clip that has run-time data and creates the evaluation
// memory for it. The entry is kept by address, so the table must outlive the binding.
void AnimationClipPlayable::AnimationPlayableAllocate(const AnimationPlayableEvaluationConstant& constant)
{
    // A second call does nothing, even when the first found no entry or its allocation failed;
    // ClearBindings has to come before another try.
    if (m_Allocated)
        return;
    for (uint32_t i = 0; m_Clip != nullptr && i < constant.clipCount; ++i)
    {
        const AnimationPlayableClipBinding& entry = constant.clipBindings[i];
        const kinetra::animation::ClipMuscleConstant* blob = entry.m_Clip == m_Clip ? m_Clip->GetRuntimeAsset() : nullptr;
        if (blob == nullptr || blob->m_Clip.IsNull())
            continue;
        // The size of the clip memory follows either the curve count stored with the binding or
        // the count worked out from the clip's own data, as the evaluation constant chooses.
        const uint64_t curves = constant.useBoundCurveCount ? entry.m_CurveCount : kinetra::animation::GetClipCurveCount(*blob);
        m_ClipMemory = kinetra::animation::CreateClipMemory(*blob->m_Clip.Get(), static_cast<uint32_t>(curves), m_Allocator);
        if (m_ClipMemory == nullptr)
            break;
        m_ClipBindings = &entry;
        m_ClipConstant = blob;
        break;
    }
    // Allocated even unbound: a clip missing from the table stays unbound
    // until its bindings are cleared.
    m_Allocated = true;
}

// Drops the clip memory and the pointers into the table and the clip data, and reopens
// AnimationPlayableAllocate. Call it before the binding table they point into goes away.
void AnimationClipPlayable::ClearBindings()
{
    if (!m_Allocated)
        return;
    kinetra::animation::DestroyClipMemory(m_ClipMemory, m_Allocator);
    m_ClipMemory = nullptr;
    m_ClipConstant = nullptr;
    m_ClipBindings = nullptr;
    m_Allocated = false;
}

void AnimationClipPlayable::DeallocateResources()
{
    if (m_Allocated)
    {
        kinetra::animation::DestroyClipMemory(m_ClipMemory, m_Allocator);
        // Nulled so that the destructor, which destroys the same pointer, does not free the memory
        // a second time.
        m_ClipMemory = nullptr;
        m_ClipConstant = nullptr;
        m_ClipBindings = nullptr;
    }
    AnimationPlayable::DeallocateResources();
}

namespace
{
// The motion part of a sample: the muscle input of the frame and where the
// root motion and a humanoid's pose go.
struct MotionSample
{
    kinetra::animation::ClipMuscleInput input;
    bool human = false;
    bool rootMotion = false;
};

// Samples the clip at one normalized time and writes values, mask and, when a motion is given,
// root motion and human pose. The order matters: the curves are evaluated first, then spread to
// the value slots, and only then corrected for additive use and looping, because those corrections
// work on the slots the mask marks as written.
void SampleClip(const kinetra::animation::ClipMuscleConstant& blob, const AnimationPlayableClipBinding& bindings,
                kinetra::animation::ClipMemory& memory, float normalizedTime, float cycleOffset, float speed, bool writeDefaults,
                const kinetra::ValueArray& unanimated, bool additive, const kinetra::ValueArrayConstant& layout,
                kinetra::animation::AnimationNodeState& out, const MotionSample* motion)
{
    // The range's own cycle offset stays 0 because the offset to use arrives as a parameter,
    // already summed by ProcessAnimation. Adding the clip's offset here again would count it
    // twice.
    ClipRange range;
    range.start = blob.m_StartTime;
    range.stop = blob.m_StopTime;
    range.loop = blob.m_LoopTime;
    float position = 0.0f;
    const float clipTime = NormalizedToClipTime(normalizedTime, range, cycleOffset, speed, normalizedTime < 0.0f, &position);

    kinetra::memory::KinetraAllocator temp(kMemTempAlloc);
    const kinetra::animation::Clip& clip = *blob.m_Clip.Get();
    kinetra::animation::ClipOutput* sampled = kinetra::animation::CreateClipOutput(clip, temp);
    if (sampled == nullptr)
    {
        // With no room for the curve output, the mask is cleared so that no slot counts as
        // written.
        kinetra::SetValueMask(*out.m_ValuesMask, false);
        return;
    }
    kinetra::animation::ClipInput input;
    input.m_Time = clipTime;
    kinetra::animation::EvaluateClip(clip, input, memory, *sampled);
    // Every value the clip does not bind takes the unanimated source, marked
    // written only when the state writes no defaults.
    kinetra::animation::ValuesFromClip(unanimated, blob, *sampled, bindings.m_Bindings, bindings.m_IntegerStride, *out.m_Values,
                                       *out.m_ValuesMask, !writeDefaults);

    // Loop blending needs both flags: a clip that does not loop has no seam to close, whatever its
    // blend flag says.
    const bool loopBlend = blob.m_LoopTime && blob.m_LoopBlend;
    if (additive || loopBlend)
    {
        // Start and stop hold the clip's values at the two ends of its range, laid out like the
        // output so the slots line up. Both are temporary and are freed below even when only one
        // was created, since destroying null is allowed.
        kinetra::ValueArray* start = kinetra::CreateValueArray(&layout, temp);
        kinetra::ValueArray* stop = kinetra::CreateValueArray(&layout, temp);
        if (start != nullptr && stop != nullptr)
        {
            kinetra::animation::DeltasFromClip(blob, bindings.m_Bindings, *out.m_ValuesMask, *start, *stop);
            // Makes the values relative to the clip's start: a position of 5 with a start of 2
            // becomes 3. Rotations are taken relative by multiplying with the conjugate of the
            // start rotation.
            if (additive)
                kinetra::ValueArraySub(*start, *out.m_Values, *out.m_ValuesMask);
            if (loopBlend)
                kinetra::ValueArrayLoop(*start, *stop, *out.m_Values, position, *out.m_ValuesMask);
        }
        kinetra::DestroyValueArray(start, temp);
        kinetra::DestroyValueArray(stop, temp);
    }
    if (motion != nullptr && out.m_Motion != nullptr)
    {
        // A humanoid with a pose to fill takes this path even when generic root motion is also
        // set; the generic delta is the alternative, not an addition.
        if (motion->human && out.m_HumanPose != nullptr)
        {
            kinetra::animation::EvaluateClipMusclePrevTime(blob, motion->input, *out.m_Motion, memory);
            kinetra::animation::EvaluateClipMuscle(blob, motion->input, *sampled, *out.m_Motion, *out.m_HumanPose, memory);
            // The pose of the layers that place the body starts as the clip's
            // own; the layer mixer decides which layers keep it.
            if (out.m_BaseHumanPose != nullptr)
                kinetra::human::HumanPoseCopy(*out.m_BaseHumanPose, *out.m_HumanPose, false);
        }
        else if (motion->rootMotion)
            kinetra::animation::EvaluateClipRootMotionDeltaX(blob, motion->input, *out.m_Motion, memory);
    }
    kinetra::animation::DestroyClipOutput(sampled, temp);
}
}  // namespace

// Takes the same path as ProcessAnimation but passes no motion, so the motion output and the human
// poses are left untouched.
void AnimationClipPlayable::SampleGenericValues(const kinetra::animation::ClipMuscleConstant& blob, const AnimationPlayableClipBinding& bindings,
                                                kinetra::animation::ClipMemory& memory, float normalizedTime,
                                                float cycleOffset, float speed, bool writeDefaults, const kinetra::ValueArray& unanimated,
                                                bool additive, const kinetra::ValueArrayConstant& layout,
                                                kinetra::animation::AnimationNodeState& out)
{
    SampleClip(blob, bindings, memory, normalizedTime, cycleOffset, speed, writeDefaults, unanimated, additive, layout, out, nullptr);
}

// Clears the motion and poses first, so the paths that sample nothing leave them cleared and not
// holding an earlier frame's result. It then either samples the bound clip or falls back on the
// defaults or kept values.
void AnimationClipPlayable::ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                             const AnimationPlayableEvaluationOutput& output)
{
    kinetra::animation::AnimationNodeState& out = *output.nodeState;
    if (out.m_Motion != nullptr)
        kinetra::animation::MotionOutputClear(*out.m_Motion);
    if (out.m_HumanPose != nullptr)
        kinetra::human::HumanPoseClear(*out.m_HumanPose);
    if (out.m_BaseHumanPose != nullptr)
        kinetra::human::HumanPoseClear(*out.m_BaseHumanPose);
    if (m_ClipConstant != nullptr && m_ClipMemory != nullptr && m_ClipBindings != nullptr && constant.defaultValues != nullptr &&
        constant.valuesConstant != nullptr)
    {
        const float length = m_Clip->GetLength();
        // Seconds to cycles of the clip: 3 seconds into a clip of length 2 gives 1.5. A clip of
        // length 0 sits at 0, which avoids the division.
        const float normalized = length == 0.0f ? 0.0f : m_Time / length;
        // The source for slots the clip does not bind. A state that writes no defaults keeps the
        // layer's values, but falls back to the defaults when none were supplied.
        const kinetra::ValueArray& unanimated =
            m_WriteDefaultValues || input.keepValues == nullptr ? *constant.defaultValues : *input.keepValues;
        MotionSample motion;
        motion.human = constant.human;
        motion.rootMotion = constant.genericRootMotion;
        motion.input.m_Time = normalized;
        motion.input.m_PreviousTime = length == 0.0f ? 0.0f : m_PreviousTime / length;
        if (const kinetra::animation::AvatarInput* avatarInput = input.avatarInput)
        {
            // Clamped to 0 through 5, so -1 becomes 0 and 9 becomes 5.
            motion.input.m_TargetIndex = std::min(std::max(avatarInput->m_TargetIndex, 0), 5);
            motion.input.m_TargetTime = avatarInput->m_TargetTime;
        }
        motion.input.m_Speed = m_ClipSpeed;
        motion.input.m_Mirror = m_Mirror;
        motion.input.m_CycleOffset = m_CycleOffset;
        // The clip's offset and the playable's add up: 0.25 and 0.5 start the cycle at 0.75. The
        // motion is passed only for a humanoid or generic root motion; null skips that stage.
        SampleClip(*m_ClipConstant, *m_ClipBindings, *m_ClipMemory, normalized, m_ClipConstant->m_CycleOffset + m_CycleOffset, m_ClipSpeed,
                   m_WriteDefaultValues, unanimated, input.additive, *constant.valuesConstant, out,
                   motion.human || motion.rootMotion ? &motion : nullptr);
        return;
    }
    if (m_WriteDefaultValues)
    {
        // Nothing written: the frame end fills the defaults.
        kinetra::SetValueMask(*out.m_ValuesMask, false);
        return;
    }
    // A state that writes no defaults keeps the layer's last values.
    kinetra::SetValueMask(*out.m_ValuesMask, true);
    if (input.keepValues != nullptr)
        kinetra::ValueArrayCopy(*input.keepValues, *out.m_Values);
}

void AnimationClipPlayable::SetStateClip(const kinetra::animation::AnimationSetClip* clip)
{
    m_StateClip = clip;
    SetClip(clip != nullptr ? clip->m_Clip : nullptr);
}

// Changes the clip pointer only. Memory and bindings made for an earlier clip stay until
// ClearBindings drops them, and AnimationPlayableAllocate binds nothing new before that.
void AnimationClipPlayable::SetClip(AnimationClip* clip)
{
    m_Clip = clip;
    // A clip whose events were edited in place is heard from here on.
    if (clip != nullptr && !clip->GetEvents().empty())
        AnimationClip::NoteEventsMayExist();
}

// Takes the settings that belong to the state's leaf, as opposed to the per-frame ones of
// SetStateFrame. A speed or cycle offset that is not finite is skipped and the previous one stays,
// while the rest of the leaf is still taken.
void AnimationClipPlayable::SetStateLeaf(const kinetra::statemachine::StateClipLeaf& leaf)
{
    SetClipSpeed(leaf.speed);
    m_Mirror = leaf.mirror;
    if (!RefuseNonFinite("cycle offset", leaf.cycleOffset))
        m_CycleOffset = leaf.cycleOffset;
    m_StateInfo.nameHash = static_cast<int32_t>(leaf.stateNameID);
    m_StateInfo.pathHash = static_cast<int32_t>(leaf.statePathID);
    m_StateInfo.fullPathHash = static_cast<int32_t>(leaf.stateFullPathID);
    m_StateInfo.tagHash = static_cast<int32_t>(leaf.stateTagID);
    m_StateInfo.loop = leaf.loop ? 1 : 0;
}

void AnimationClipPlayable::SetStateFrame(const kinetra::statemachine::StateClipFrame& frame)
{
    // A refused pair of times leaves the old pair in place, while the rest of the frame's data is
    // still stored.
    SetClipTimes(frame.time, frame.previousTime);
    m_StateMachineMemory = frame.stateMachineMemory;
    m_WriteDefaultValues = frame.writeDefaultValues;
    m_StateInfo.normalizedTime = frame.normalizedTime;
    m_StateInfo.length = frame.duration;
    m_StateInfo.speed = frame.speed;
    m_StateInfo.speedMultiplier = frame.speedMultiplier;
}

void AnimationClipPlayable::GetAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    // The playable's own clip goes in ahead of those the base class adds, and a null clip is never
    // listed.
    if (m_Clip != nullptr)
        clips.push_back(m_Clip);
    AnimationPlayable::GetAnimationClips(clips);
}

Object* AnimationClipPlayable::GetAsset()
{
    return m_Clip;
}

// Needs a clip to be set and a length other than 0; PrepareAnimationEvents sees to both.
float AnimationClipPlayable::ClipTimeAt(float time, float length, bool negativeTime) const
{
    const ClipRange range = RangeOf(*m_Clip);
    return NormalizedToClipTime(time / length, range, range.cycleOffset + m_CycleOffset, m_ClipSpeed, negativeTime);
}

void AnimationClipPlayable::PrepareAnimationEvents(float weight, dynamic_array<AnimationClipEventInfo>& events)
{
    // A clip of weight 0 (a blend tree's leaf out of reach, a transition's
    // silent end) is not heard, so its events are not sent.
    if (m_Clip != nullptr && !m_Clip->GetEvents().empty() && weight > 0.0f)
    {
        AnimationClipEventInfo info;
        info.clip = m_Clip;
        info.stateInfo = m_StateInfo;
        info.clipInfo.clipInstanceID = m_Clip->GetInstanceID();
        info.clipInfo.weight = weight;
        info.speed = m_ClipSpeed * m_StateInfo.speedMultiplier;
        const float clipLength = m_Clip->GetLength();
        // A length of 0 is replaced by 1 so that the division in ClipTimeAt is defined.
        const float length = clipLength == 0.0f ? 1.0f : clipLength;
        // The sign of the current time is used for both ends of the window, so that they are
        // mapped in the same direction even when the step crosses 0.
        const bool negativeTime = m_Time < 0.0f;
        info.lastTime = ClipTimeAt(m_PreviousTime, length, negativeTime);
        info.time = ClipTimeAt(m_Time, length, negativeTime);

        // Set when the entry case has moved the window's opening; the exit case below then leaves
        // that window alone, even if both messages arrive in one frame.
        bool adjusted = false;
        if ((m_StateMachineMessage & kOnStateEnter) != 0)
        {
            // An entered state's window opens just before its first time, so
            // an event exactly there fires in the entering frame.
            if (info.time == 0.0f || info.lastTime == 0.0f)
            {
                info.lastTime = -1e-6f;
                adjusted = true;
            }
            else if (info.time == 1.0f || info.lastTime == 1.0f)
            {
                info.lastTime = 1.0000010f;
                adjusted = true;
            }
        }
        const ClipRange range = RangeOf(*m_Clip);
        if (!adjusted && (m_StateMachineMessage & kOnStateExit) != 0 && range.loop && m_StateMachineMemory != nullptr)
        {
            // An exiting looping state's events stop at the transition's end.
            const float start = m_StateMachineMemory->m_TransitionStartTime;
            const float end = NormalizedToClipTime(start, range, range.cycleOffset + m_CycleOffset, m_ClipSpeed, start < 0.0f) +
                              m_StateMachineMemory->m_TransitionDuration;
            // An end past the clip's stop leaves the window as it was: with a stop of 2, an end of
            // 1.5 is taken and one of 2.3 is not.
            if (range.stop >= end)
                info.time = end;
        }
        events.push_back(info);
    }
    // Runs even when this playable's own clip is silent or absent, so the base class still gets
    // its turn with the same weight.
    AnimationPlayable::PrepareAnimationEvents(weight, events);
}
