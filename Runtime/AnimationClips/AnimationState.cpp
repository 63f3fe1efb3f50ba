/*
 * Advances one clip's playback: game time becomes an unwrapped time, a time wrapped into the
 * clip's range, fired clip events and a blend weight. UpdateAnimationState moves the time, passes
 * each stretch of clip time to FireEvents, then lets UpdateFading move the weight and perhaps stop
 * the state. The event cursor in the flags links these parts: setters put it on seek, which makes
 * FireEvents look up its index afresh and, inside a handler, tells the running loop that the state
 * was changed. Fields are therefore compared with their earlier values after events have been
 * dispatched. The curve table may be owned or borrowed from another state, and a flag decides who
 * frees it.
 */
#include "Runtime/AnimationClips/AnimationState.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogOnce.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Mono/Backend/ScriptingLayout.h"
#include "Runtime/Objects/ScriptingWrapperInterface.h"
#include "Runtime/Objects/Transform.h"

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// -1, 0 or +1; a NaN counts as negative.
int Sign(float value)
{
    if (value > 0.0f)
        return 1;
    if (value == 0.0f)
        return 0;
    return -1;
}

// Tells whether a field was written in between, not whether two times are numerically equal: a NaN
// matches itself here, while 0.0 and -0.0 differ.
bool SameBits(float a, float b)
{
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof(x));
    std::memcpy(&y, &b, sizeof(y));
    return x == y;
}

// The ping-pong cycle a time lies in: the integer part of the time in range
// lengths, one less for negative values. A point range, a time that is not a
// number and values beyond an int all give a cycle without undefined
// conversion.
int PingPongCycle(double time, const std::pair<float, float>& range)
{
    const double length = double(range.second) - double(range.first);
    if (!(length > 0.0))
        return 0;
    // With the range 0 to 2, time 5 gives 2.5 and so cycle 2; time -1 gives -0.5, lowered to about
    // -1.5 and truncated to -1. Odd cycles are the halves in which clip time runs backwards.
    float value = static_cast<float>((time - range.first) / length);
    if (value < 0.0f)
        value -= 0.99999994f;
    if (!(value > float(INT_MIN) && value < float(INT_MAX)))
        return 0;
    return static_cast<int>(value);
}

// Without a time manager the caller's own value comes back, so SetEnabled then leaves its time
// stamp as it was.
double CurrentGameTime(double fallback)
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : fallback;
}
}  // namespace

float WrapTime(float t, const std::pair<float, float>& range, int wrapMode)
{
    const float start = range.first, stop = range.second;
    // The stop itself is outside this test: a loop maps it to the start, while the clamping modes
    // and ping-pong return the stop.
    if (start <= t && t < stop)
        return t;
    switch (wrapMode)
    {
        case kWrapModeOnce:
        case kWrapModeClampForever:
            return t >= stop ? stop : start;
        case kWrapModeLoop:
        {
            const float length = stop - start;
            if (!(length > 0.0f))
                return start;
            const float d = t - start;
            // Floor rather than truncation keeps times before the start inside the range. For the
            // range 1 to 3 and t = 6, d is 5, two whole lengths are removed, and the result is 2.
            return d - length * std::floor(d / length) + start;
        }
        case kWrapModePingPong:
        {
            const float length = stop - start;
            if (!(length > 0.0f))
                return start;
            const float d = t - start;
            // Folds a double length around its middle. For the range 1 to 3 and t = 4, d is 3 and
            // y is 1, so the result is 2 - 1 + 1 = 2, one second after turning at 3.
            const float y = d - 2.0f * length * std::floor(d / (2.0f * length)) - length;
            return length - std::fabs(y) + start;
        }
        // The default mode lands here too and is not wrapped, so its time may lie outside the
        // range.
        default:
            return t;
    }
}

AnimationState::AnimationState()
    : m_Curves(nullptr),
      m_Weight(0.0f),
      m_WrappedTime(0.0f),
      m_Time(0.0),
      m_LastGlobalTime(0.0),
      m_Layer(0),
      m_Speed(1.0f),
      m_SyncedSpeed(1.0f),
      m_StopTime(0.0f),
      m_FadeOutLength(0.0f),
      m_WeightTarget(0.0f),
      m_Flags(0),
      m_EventIndex(-1),
      m_DirtyMask(0),
      m_WrapMode(kWrapModeDefault),
      m_BlendMode(kBlendModeBlend),
      m_WeightDelta(0.0f),
      m_StoppedWrappedTime(0.0f),
      m_StoppedWeight(0.0f),
      m_Range(0.0f, 0.0f),
      m_Clip(nullptr),
      m_ClipNode(this)
{
}

AnimationState::~AnimationState()
{
    m_Clip = nullptr;
    m_MixingTransforms.clear();
    m_Name.clear();
    CleanupCurves();
    // Takes the state out of its clip's list of playing states; otherwise DidModifyAnimationClip
    // would later walk onto a destroyed object.
    m_ClipNode.RemoveFromList();
    // A script holding the state's wrapper sees a destroyed state from now on.
    if (m_MonoObjectReference != 0)
    {
        const int header = GetScriptingLayout().objectHeaderSize;
        if (MonoObject* wrapper = scripting_gchandle_get_target(m_MonoObjectReference))
        {
            // Clears the pointer-sized slot directly behind the managed object's header. A
            // negative header size skips the write.
            if (header >= 0)
                std::memset(reinterpret_cast<char*>(wrapper) + header, 0, sizeof(AnimationState*));
        }
        // The handle goes last because it is the way to reach the wrapper that had to be cleared
        // first.
        scripting_gchandle_free(m_MonoObjectReference);
        m_MonoObjectReference = 0;
    }
}

void AnimationState::Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone)
{
    m_Clip = clip;
    SetFlag(kIsClone, isClone);
    SetFlag(kHasEvents, false);
    if (clip != nullptr)
    {
        m_Range = clip->GetRange();
        // A state that is initialised again may still be linked in another clip's list, and a node
        // can be in one list only.
        m_ClipNode.RemoveFromList();
        clip->GetPlayingStates().push_back(m_ClipNode);
        m_Name = name;
        SetFlag(kHasEvents, !clip->GetEvents().empty());
    }
    m_BlendMode = kBlendModeBlend;
    m_Weight = 0.0f;
    m_FadeOutLength = 0.0f;
    m_EventIndex = -1;
    m_Time = 0.0;
    m_LastGlobalTime = globalTime;
    m_Layer = 0;
    m_Speed = m_SyncedSpeed = 1.0f;
    // kOwnsCurves is left alone on purpose of the table: m_Curves survives Init, and CleanupCurves
    // still needs the flag to know whether to free it.
    m_Flags &= ~(kFading | kEnabled | kStopWhenFadedOut | kAutoCleanup | kAutoFadeOutStarted | kShouldCleanup);
    SetEventCursor(kEventCursorSeek);
    m_WrapMode = wrapMode;
    // Needs m_Range from above. With a range starting at 1, a looping or clamped state begins at a
    // wrapped time of 1 even though m_Time is 0.
    m_WrappedTime = WrapTime(0.0f, m_Range, wrapMode);
    m_StopTime = wrapMode == kWrapModeDefault || wrapMode == kWrapModeOnce ? m_Range.second : kInfinity;
    m_DirtyMask = kDirtyRebuildCurves | kDirtySortStates;
}

// ---------------------------------------------------------------------------
// Time, speed, wrap mode

void AnimationState::SetTime(float t)
{
    m_Time = t;
    m_WrappedTime = WrapTime(t, m_Range, m_WrapMode);
    // The next FireEvents looks up its index from the new wrapped time. When a handler makes this
    // call, the same value makes the dispatching loop break off.
    SetEventCursor(kEventCursorSeek);
}

void AnimationState::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    // Wraps the unwrapped time again, not the previous wrapped one, so the result does not depend
    // on the old mode. With the range 0 to 2 and m_Time 5, looping gives 1 and clamping gives 2.
    m_WrappedTime = WrapTime(static_cast<float>(m_Time), m_Range, mode);
    SetupStopTime();
}

void AnimationState::SetupStopTime()
{
    // The stop time is the end the state is moving towards, so it depends on the sign of the
    // speed; zero counts as forward. Modes that do not end get an infinity that is never reached.
    const bool forward = m_Speed >= 0.0f;
    if (m_WrapMode == kWrapModeDefault || m_WrapMode == kWrapModeOnce)
        m_StopTime = forward ? m_Range.second : m_Range.first;
    else
        m_StopTime = forward ? kInfinity : -kInfinity;
}

void AnimationState::SetSpeed(float speed)
{
    if (GetEventCursor() == kEventCursorPaused)
    {
        // A handler paused the state at an event: resume from that event in
        // the new direction, inside the current ping-pong half.
        if (speed != 0.0f)
        {
            // Event indices follow clip time, which runs against m_Time in odd ping-pong cycles,
            // so the direction is flipped there.
            int direction = speed > 0.0f ? 1 : -1;
            if (m_WrapMode == kWrapModePingPong && (PingPongCycle(m_Time, m_Range) & 1) != 0)
                direction = -direction;
            SetEventCursor(kEventCursorValid);
            // The index still names the event that paused the state. Stepping past it keeps it
            // from firing again: from index 2, the state resumes at 3 forwards or at 1 backwards.
            m_EventIndex += direction > 0 ? 1 : -1;
        }
    }
    else if (Sign(m_Speed) != Sign(speed))
        SetEventCursor(kEventCursorSeek);
    // Must precede SetupStopTime, which reads m_Speed to choose the end.
    m_Speed = speed;
    m_SyncedSpeed = speed;
    SetupStopTime();
}

void AnimationState::SetEnabled(bool enabled)
{
    // The first update after enabling must not jump by the time since the
    // state last played.
    if (enabled && !GetEnabled())
        m_LastGlobalTime = CurrentGameTime(m_LastGlobalTime);
    SetFlag(kEnabled, enabled);
}

void AnimationState::ClearToStart()
{
    m_Time = 0.0;
    m_WrappedTime = WrapTime(0.0f, m_Range, m_WrapMode);
    SetEventCursor(kEventCursorSeek);
}

void AnimationState::Stop()
{
    // Tested before the enabled flag is dropped, so stopping a state that is already disabled does
    // not mark it for cleanup.
    if (GetEnabled() && GetAutoCleanup())
        SetFlag(kShouldCleanup, true);
    SetFlag(kEnabled, false);
    ClearToStart();
    SetFlag(kFading | kStopWhenFadedOut, false);
}

// ---------------------------------------------------------------------------
// Weight and fades

float AnimationState::FadeDelta(float target, float fadeLength) const
{
    // The result is weight per second: from 0.25 to 1 over 0.5 seconds it is 1.5. Fades of a
    // millisecond or less use a fixed large factor instead, which also avoids dividing by zero.
    if (fadeLength > 0.001f)
        return (target - m_Weight) / fadeLength;
    return (target - m_Weight) * 100000.0f;
}

void AnimationState::SetWeightTarget(float target, float fadeLength, bool stopWhenFadedOut)
{
    const float delta = FadeDelta(target, fadeLength);
    // A faster fade towards the same target is not slowed down.
    const bool keepFaster = IsFading() && std::fabs(m_WeightTarget - target) <= 0.0001f && std::fabs(m_WeightDelta) > std::fabs(delta);
    if (!keepFaster)
        m_WeightDelta = delta;
    // A state already at its target has a rate of zero and would never pass the target, so the
    // fade would never end. The large positive rate overshoots on the next step with positive
    // time, which snaps the weight to the target and applies the stop flag.
    if (std::fabs(m_WeightDelta) <= 0.0001f)
        m_WeightDelta = 100000.0f;
    m_WeightTarget = target;
    // Lets UpdateFading start the automatic fade-out again, as it does so only while this flag is
    // clear.
    SetFlag(kAutoFadeOutStarted, false);
    SetFlag(kStopWhenFadedOut, stopWhenFadedOut);
    SetFlag(kFading, true);
}

// Ends a running fade and jumps to the weight. The stop flag is only recorded: nothing stops here,
// even at weight 0.
void AnimationState::SetWeightTargetImmediate(float weight, bool stopWhenFadedOut)
{
    m_Weight = weight;
    SetFlag(kFading | kAutoFadeOutStarted, false);
    SetFlag(kStopWhenFadedOut, stopWhenFadedOut);
}

void AnimationState::StopByFade()
{
    // Saved before ClearToStart rewinds the time, so that SetupUnstoppedState can bring back the
    // pose in which the state ended.
    m_StoppedWrappedTime = m_WrappedTime;
    if (GetEnabled() && GetAutoCleanup())
        SetFlag(kShouldCleanup, true);
    SetFlag(kEnabled, false);
    ClearToStart();
    SetFlag(kFading | kStopWhenFadedOut | kAutoFadeOutStarted, false);
}

// Returns true only when the state stopped in this call. Starting the automatic fade-out and
// stepping the current fade are separate parts, and both may run in one call.
bool AnimationState::UpdateFading(float deltaTime)
{
    // The automatic fade-out before the stop time of a state that ends.
    if (!GetAutoFadeOutStarted() && (m_WrapMode == kWrapModeDefault || m_WrapMode == kWrapModeOnce))
    {
        // How far the time has passed the point where the fade-out begins, mirrored for backward
        // play. With stop time 2, fade length 0.5 and m_Time 1.75, that point is 1.5 and due is
        // 0.25.
        const float due = m_Speed >= 0.0f ? static_cast<float>(m_Time - (double(m_StopTime) - m_FadeOutLength))
                                          : static_cast<float>((double(m_StopTime) + m_FadeOutLength) - m_Time);
        if (due > 0.0f)
        {
            const float delta = FadeDelta(0.0f, m_FadeOutLength);
            const bool keepFaster = IsFading() && std::fabs(m_WeightTarget) <= 0.0001f && std::fabs(m_WeightDelta) > std::fabs(delta);
            if (!keepFaster)
                m_WeightDelta = delta;
            if (std::fabs(m_WeightDelta) <= 0.0001f)
                m_WeightDelta = 100000.0f;
            m_WeightTarget = 0.0f;
            // The started flag keeps later updates out of this block; without it, the part already
            // due would be added to the weight each time.
            SetFlag(kFading | kStopWhenFadedOut | kAutoFadeOutStarted, true);
            // The part of the fade already due.
            m_Weight += due * m_WeightDelta;
            // With no fade length the state ends as soon as it is past its stop time. Otherwise it
            // ends here only if the due part alone carried the weight beyond zero, in whichever
            // direction it was moving.
            if (m_FadeOutLength == 0.0f || (m_WeightDelta > 0.0f && m_Weight > 0.0f) || (m_WeightDelta <= 0.0f && m_Weight < 0.0f))
            {
                m_Weight = 0.0f;
                StopByFade();
                return true;
            }
        }
    }
    if (!IsFading())
        return false;
    m_Weight += deltaTime * m_WeightDelta;
    // The comparison is strict, so a weight landing exactly on the target keeps fading until the
    // next step carries it past and it is snapped back.
    if ((m_WeightDelta > 0.0f && m_Weight > m_WeightTarget) || (m_WeightDelta <= 0.0f && m_Weight < m_WeightTarget))
    {
        m_Weight = m_WeightTarget;
        const bool stop = GetStopWhenFadedOut();
        SetFlag(kFading | kAutoFadeOutStarted, false);
        if (stop)
        {
            StopByFade();
            return true;
        }
    }
    return false;
}

// The fade step alone, without the automatic fade-out. It does not test IsFading and applies
// whatever rate and target are stored, so it is meant for a state that is fading. With
// snapToTarget the fade finishes at once, including the stop if one was requested.
bool AnimationState::UpdateBlendingWeight(float deltaTime, bool snapToTarget)
{
    m_Weight += deltaTime * m_WeightDelta;
    const bool reached = (m_WeightDelta > 0.0f && m_Weight > m_WeightTarget) || (m_WeightDelta <= 0.0f && m_Weight < m_WeightTarget);
    if (!snapToTarget && !reached)
        return false;
    m_Weight = m_WeightTarget;
    const bool stop = GetStopWhenFadedOut();
    SetFlag(kFading | kAutoFadeOutStarted, false);
    if (stop)
    {
        StopByFade();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Update and events

int AnimationState::EventCount() const
{
    // A handler can lead to the clip being destroyed; a count of zero then ends the index checks.
    return m_Clip != nullptr ? static_cast<int>(m_Clip->GetEvents().size()) : 0;
}

bool AnimationState::UpdateAnimationState(double globalTime, Vezod::Component& owner)
{
    const float deltaTime = static_cast<float>(globalTime - m_LastGlobalTime);
    // Stored before any event is dispatched, and also when the speed is zero, so paused time is
    // not made up for later.
    m_LastGlobalTime = globalTime;
    const float d = m_SyncedSpeed * deltaTime;
    if (d != 0.0f)
    {
        const double oldTime = m_Time;
        m_Time += d;
        // Kept to find out after the dispatch whether a handler or FireEvents wrote a new wrapped
        // time.
        const float oldWrapped = m_WrappedTime;
        const float candidate = oldWrapped + d;
        const bool forward = m_SyncedSpeed >= 0.0f;
        const float start = m_Range.first, stop = m_Range.second;
        const float length = stop - start;
        const bool events = HasEvents();
        // Events fire only for clips that have them; without, nothing follows.
        auto fire = [&](float now, bool direction, float reference, float offset, bool reverse) {
            // False both when the clip has no events and when a handler changed the state, so
            // either case skips the second stretch after a wrap or bounce.
            return events && FireEvents(0.0f, now, direction, owner, reference, offset, reverse);
        };
        float wrapped = candidate;
        switch (m_WrapMode)
        {
            case kWrapModeDefault:
                fire(candidate, forward, start, start, false);
                break;
            case kWrapModeOnce:
            case kWrapModeClampForever:
                // Clamped from the unwrapped time, not from the candidate, which would drift away
                // from m_Time once clamped.
                wrapped = start > m_Time ? start : (m_Time > stop ? stop : static_cast<float>(m_Time));
                fire(static_cast<float>(m_Time), forward, start, start, false);
                break;
            case kWrapModeLoop:
            {
                // A point range repeats its start.
                if (!(length > 0.0f))
                {
                    wrapped = start;
                    break;
                }
                const auto repeat = [&](double t) {
                    // The same mapping as WrapTime's loop, but in double, so that a long-running
                    // m_Time is reduced before precision is lost.
                    return static_cast<float>((t - start) - double(length) * std::floor((t - start) / double(length)) + start);
                };
                // The step crosses the stop, so events fire in two stretches: up to the stop, then
                // from the start to the wrapped time. The offset is the unwrapped time at which
                // the old pass began. For the range 0 to 2 and m_Time 6.25, wrapped is 0.25 and
                // the offset is 4, so an event at 1.9 belongs to time 5.9.
                if (candidate >= stop)
                {
                    wrapped = repeat(m_Time);
                    const float offset = static_cast<float>(m_Time - (double(wrapped) - start) - length);
                    if (fire(stop, forward, start, offset, false))
                    {
                        // The index is set directly because m_WrappedTime still holds the time
                        // before the step; a seek would search from there and miss the events at
                        // the beginning of the clip.
                        m_EventIndex = 0;
                        SetEventCursor(kEventCursorValid);
                        fire(wrapped, forward, start, offset + length, false);
                    }
                }
                else if (candidate < start)
                {
                    wrapped = repeat(m_Time);
                    // The mirrored case when playing backwards. For the range 0 to 2 and m_Time
                    // 3.75, wrapped is 1.75 and the offset is 4, so an event at 0.1 belongs to
                    // time 4.1; the stretch after the wrap lies one length earlier.
                    const float offset = static_cast<float>(m_Time + (double(stop) - wrapped));
                    if (fire(start, forward, start, offset, false))
                    {
                        m_EventIndex = EventCount() - 1;
                        SetEventCursor(kEventCursorValid);
                        fire(wrapped, forward, start, offset - length, false);
                    }
                }
                else if (events)
                    fire(candidate, forward, start, static_cast<float>(m_Time - (double(candidate) - start)), false);
                break;
            }
            case kWrapModePingPong:
            {
                if (!(length > 0.0f))
                {
                    wrapped = start;
                    break;
                }
                const float x = static_cast<float>(m_Time) - start;
                const float y = x - 2.0f * length * std::floor(x / (2.0f * length)) - length;
                wrapped = length - std::fabs(y) + start;
                if (!events)
                    break;
                const int oldCycle = PingPongCycle(oldTime, m_Range), newCycle = PingPongCycle(m_Time, m_Range);
                // Clip time runs with the speed in even cycles and against it in odd ones.
                const bool inClipForward = forward != ((newCycle & 1) != 0);
                if (oldCycle == newCycle)
                    fire(wrapped, inClipForward, start, static_cast<float>(m_Time - (double(wrapped) - start)), false);
                else if (inClipForward)
                {
                    // Bounced at the start.
                    const float offset = static_cast<float>(forward ? m_Time - (double(wrapped) - start) : m_Time + (double(wrapped) - start));
                    if (fire(start, false, start, offset, forward) && m_Clip != nullptr)
                    {
                        const AnimationClip::Events& list = m_Clip->GetEvents();
                        // An event exactly at the start has already fired on the way in. Beginning
                        // at index 1 keeps the bounce from firing it twice.
                        m_EventIndex = !list.empty() && list.front().time == start ? 1 : 0;
                        SetEventCursor(kEventCursorValid);
                        fire(wrapped, true, stop, offset, !forward);
                    }
                }
                else
                {
                    // Bounced at the stop.
                    const float offset = static_cast<float>(forward ? m_Time - (double(stop) - wrapped) : m_Time + (double(stop) - wrapped));
                    // The offset is the unwrapped time of the bounce. With the range 0 to 2 and
                    // m_Time 2.25, wrapped is 1.75 and the offset is 2, so an event at 1.9 in this
                    // first stretch belongs to time 1.9.
                    if (fire(stop, true, stop, offset, !forward) && m_Clip != nullptr)
                    {
                        const AnimationClip::Events& list = m_Clip->GetEvents();
                        const int count = static_cast<int>(list.size());
                        // Skips an event exactly at the stop, which fired on the way in. If it is
                        // the only event the index becomes -1, and FireEvents returns without
                        // dispatching.
                        m_EventIndex = !list.empty() && list.back().time == stop ? count - 2 : count - 1;
                        SetEventCursor(kEventCursorValid);
                        fire(wrapped, false, start, offset, forward);
                    }
                }
                break;
            }
            default:
                // Data can name any wrap mode: said once, not at every update.
                LogRepeatingStringWithFlags("Unknown wrapMode", kError);
                break;
        }
        // An event handler that moved the state keeps its time.
        if (SameBits(m_WrappedTime, oldWrapped))
            m_WrappedTime = wrapped;
    }
    // Runs even when the time did not move, and takes the game time step unscaled by speed, so a
    // paused state still fades.
    return UpdateFading(deltaTime);
}

bool AnimationState::FireEvents(float, float now, bool forward, Vezod::Component& owner, float reference, float offset, bool reverse)
{
    if (m_Clip == nullptr)
        return true;
    // The search starts from m_WrappedTime, still the time before the step, and relies on events
    // being sorted by time. With events at 0.5, 1.0 and 1.5 and a wrapped time of 0.7, forward
    // play finds index 1 and backward play index 0.
    if (GetEventCursor() == kEventCursorSeek)
    {
        const AnimationClip::Events& events = m_Clip->GetEvents();
        const int count = static_cast<int>(events.size());
        int found = -1;
        if (forward)
        {
            for (int i = 0; i < count && found < 0; ++i)
                if (events[i].time >= m_WrappedTime)
                    found = i;
        }
        else
        {
            for (int i = count - 1; i >= 0 && found < 0; --i)
                if (events[i].time <= m_WrappedTime)
                    found = i;
        }
        if (found >= 0)
        {
            m_EventIndex = found;
            SetEventCursor(kEventCursorValid);
        }
        else
            SetEventCursor(kEventCursorNoneAhead);
    }
    // Playing backwards past the first event leaves -1 here, and nothing fires until a wrap,
    // bounce or seek sets the index again.
    if (m_EventIndex < 0)
        return true;
    const float speed = m_SyncedSpeed;
    const float wrappedBefore = m_WrappedTime;
    float firedTime = 0.0f;
    bool interrupted = false;
    // A handler may change the event list: its size is read again at every
    // step, and each event is dispatched from a copy.
    while (m_Clip != nullptr && m_EventIndex >= 0 && m_EventIndex < EventCount())
    {
        AnimationEvent event = m_Clip->GetEvents()[m_EventIndex];
        // An event exactly at now still fires. The negated comparisons also end the loop when
        // either time is NaN.
        if (forward ? !(event.time <= now) : !(event.time >= now))
            break;
        firedTime = event.time;
        FireEvent(event, owner, this, nullptr, nullptr);
        // The lookup above has replaced any earlier seek, so finding one here means the handler
        // changed the time, stopped the state or changed the sign of the speed.
        if (GetEventCursor() == kEventCursorSeek)
        {
            interrupted = true;
            break;
        }
        // Reached only after an undisturbed dispatch; after an interruption the index still names
        // the event that just fired, which the code below and SetSpeed rely on.
        m_EventIndex += forward ? 1 : -1;
    }
    if (!interrupted)
        return true;
    // A handler set the time or the speed.
    if (Sign(m_SyncedSpeed) == Sign(speed))
        return false;
    if (SameBits(m_WrappedTime, wrappedBefore))
    {
        // Only the speed changed: the state turns (or pauses) exactly at the event.
        const float local = reverse ? -(firedTime - reference) : firedTime - reference;
        // Turns the event's clip time back into unwrapped time, using the reference and offset the
        // caller computed for this stretch; reverse is for stretches where the two run in opposite
        // directions.
        m_Time = double(local) + offset;
        m_WrappedTime = firedTime;
        if (m_SyncedSpeed != 0.0f)
        {
            // The state now moves the other way, so the next event is on the other side of the
            // fired one: after turning at index 2 in forward play, it is 1. A seek would find the
            // fired event again, since its search includes equal times.
            m_EventIndex += forward ? -1 : 1;
            SetEventCursor(kEventCursorValid);
        }
        else
            SetEventCursor(kEventCursorPaused);
    }
    return false;
}

// ---------------------------------------------------------------------------
// Mixing transforms

void AnimationState::AddMixingTransform(Transform& transform, bool recursive)
{
    // The map keeps an existing entry, so adding the same Transform again does not change its
    // recursive setting.
    m_MixingTransforms.insert(std::make_pair(PPtr<Transform>(&transform), recursive));
    m_DirtyMask |= kDirtyRebuildCurves;
}

void AnimationState::RemoveMixingTransform(Transform& transform)
{
    if (m_MixingTransforms.erase(PPtr<Transform>(&transform)) == 0)
    {
        DebugStringToFile(Format("RemoveMixingTransform couldn't find transform '%s' in a list of mixing transforms. You can only remove "
                                 "transforms that have been added through AddMixingTransform",
                                 transform.GetName())
                              .c_str(),
                          0, "", 0, kError);
    }
    m_DirtyMask |= kDirtyRebuildCurves;
}

bool AnimationState::ShouldMixTransform(Transform& transform) const
{
    // An empty list means no restriction, not that nothing is mixed.
    if (m_MixingTransforms.empty())
        return true;
    for (const auto& entry : m_MixingTransforms)
    {
        // A recursive entry needs the actual Transform to test the hierarchy and is skipped if it
        // resolves to null. A plain entry compares instance IDs without resolving anything.
        if (entry.second)
        {
            Transform* mixed = entry.first;
            if (mixed != nullptr && IsChildOrSameTransform(transform, *mixed))
                return true;
        }
        else if (entry.first.GetInstanceID() == transform.GetInstanceID())
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// The stopped state's last pose

void AnimationState::SetupUnstoppedState()
{
    // Swapping keeps the current wrapped time in the other field until CleanupUnstoppedState swaps
    // it back. The two calls must come in pairs: a second setup would undo the swap and overwrite
    // the saved weight.
    std::swap(m_WrappedTime, m_StoppedWrappedTime);
    m_StoppedWeight = m_Weight;
    m_Weight = kUnstoppedWeight;
    SetFlag(kEnabled, true);
}

void AnimationState::CleanupUnstoppedState()
{
    std::swap(m_WrappedTime, m_StoppedWrappedTime);
    m_Weight = m_StoppedWeight;
    // The state is left disabled whatever it was before, since this pair is for states that have
    // stopped.
    SetFlag(kEnabled, false);
}

// ---------------------------------------------------------------------------
// Curve tables

void AnimationState::AllocateCurves(int count)
{
    // Must run while the flag still describes the old table. Setting ownership first would free a
    // table borrowed through SetClonedCurves.
    CleanupCurves();
    SetFlag(kOwnsCurves, true);
    if (count <= 0)
        return;
    m_Curves = static_cast<const void**>(VEZOD_MALLOC(kMemAnimation, sizeof(void*) * size_t(count)));
    // Entries start as null, so an index without an assigned curve reads as null instead of
    // garbage.
    std::memset(m_Curves, 0, sizeof(void*) * size_t(count));
}

void AnimationState::CleanupCurves()
{
    // A borrowed table is only forgotten here; its owner frees it.
    if (OwnsCurves() && m_Curves != nullptr)
        VEZOD_FREE(kMemAnimation, m_Curves);
    m_Curves = nullptr;
}

void AnimationState::SetClonedCurves(AnimationState& source)
{
    // Frees the state's own table before ownership is given up, otherwise it would leak. The
    // source has to keep its table for as long as this state uses it.
    CleanupCurves();
    SetFlag(kOwnsCurves, false);
    m_Curves = source.m_Curves;
}

// ---------------------------------------------------------------------------
// Clip notifications

void AnimationState::DidModifyAnimationClip(AnimationClip* clip, List<ClipNode>& playingStates)
{
    for (const ClipNode* node = playingStates.front(); node != playingStates.end(); node = node->GetNext())
    {
        AnimationState& state = *node->GetData();
        if (clip != nullptr)
        {
            state.m_Range = clip->GetRange();
            state.SetFlag(kHasEvents, !clip->GetEvents().empty());
        }
        else
        {
            state.m_Clip = nullptr;
            state.SetFlag(kHasEvents, false);
        }
        // Needed in both cases, since the curve table was built from the clip as it was before.
        state.m_DirtyMask |= kDirtyRebuildCurves;
    }
    // The list is emptied only after the walk, which follows the links of its nodes.
    if (clip == nullptr)
        playingStates.clear();
}
