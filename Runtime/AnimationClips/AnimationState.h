// The playback state of one clip on one legacy Animation component: its time
// and the time wrapped into the clip's range, its speed, its weight and the
// fade that moves the weight towards a target, its layer and blend mode, the
// clip events it has yet to fire, and the Transforms it is limited to. States
// are created and owned by their component; scripts hold them through
// managed wrappers.
//
// time and lastGlobalTime are doubles so that long-running states keep their
// precision; wrapped time, weights and speeds are floats. Main thread only:
// event handlers run inside UpdateAnimationState and may change anything, so
// the update re-reads the state after every event.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/PPtr.h"

class AnimationClip;
class Transform;
namespace Vezod
{
class Component;
}

// Wrap modes, shared by states, clips and the component.
enum
{
    kWrapModeDefault = 0,
    kWrapModeOnce = 1,
    kWrapModeLoop = 2,
    kWrapModePingPong = 4,
    kWrapModeClampForever = 8
};

enum
{
    kBlendModeBlend = 0,
    kBlendModeAdditive = 1
};

// What a state or its component must rebuild before the next blend.
enum
{
    kDirtyRebuildCurves = 1,
    kDirtySortStates = 2
};

// t mapped into the range by the wrap mode. A range of length zero or less
// is a point: modes that repeat give its start.
float WrapTime(float t, const std::pair<float, float>& range, int wrapMode);

class AnimationState : public TrackedReferenceBase
{
public:
    typedef ListNode<AnimationState> ClipNode;
    // Instance ID of the Transform, and whether its descendants are included.
    typedef std::map<PPtr<Transform>, bool> MixingTransforms;

    enum EventCursor
    {
        kEventCursorValid = 0,
        kEventCursorSeek = 1,
        kEventCursorNoneAhead = 2,
        kEventCursorPaused = 3
    };

    // The flags' bit values.
    enum
    {
        kFading = 1,
        kEnabled = 2,
        kStopWhenFadedOut = 4,
        kAutoCleanup = 8,
        kOwnsCurves = 16,
        kAutoFadeOutStarted = 32,
        kShouldCleanup = 64,
        kHasEvents = 128,
        kIsClone = 256,
        kEventCursorShift = 9,
        kEventCursorMask = 3 << kEventCursorShift
    };

    // The weight a stopped state is shown with once more: just above the
    // blend threshold, so that alone on its curves it still gets all of it.
    static constexpr float kUnstoppedWeight = 0.000100100006f;

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone);

    // ---- Time, speed, wrap mode ----
    void SetTime(float t);
    void SetSpeed(float speed);
    void SetupStopTime();
    void SetWrapMode(int mode);
    void SetEnabled(bool enabled);
    void Stop();

    // ---- Weight and fades ----
    void SetWeightTarget(float target, float fadeLength, bool stopWhenFadedOut);
    void SetWeightTargetImmediate(float weight, bool stopWhenFadedOut);
    void SetupFadeout(float length) { m_FadeOutLength = length; }

    // ---- Update ----
    // Advances to the game time; true when the state stopped in this update.
    bool UpdateAnimationState(double globalTime, Vezod::Component& owner);
    bool UpdateFading(float deltaTime);
    bool UpdateBlendingWeight(float deltaTime, bool snapToTarget);
    // Fires the events up to now; false when a handler changed the state's time.
    bool FireEvents(float lastTime, float now, bool forward, Vezod::Component& owner, float reference, float offset, bool reverse);

    // ---- Mixing transforms ----
    void AddMixingTransform(Transform& transform, bool recursive);
    void RemoveMixingTransform(Transform& transform);
    bool ShouldMixTransform(Transform& transform) const;
    const MixingTransforms& GetMixingTransforms() const { return m_MixingTransforms; }

    // ---- The stopped state's last pose ----
    void SetupUnstoppedState();
    void CleanupUnstoppedState();

    // ---- Curve table: one entry per bound-curve index of the component ----
    void AllocateCurves(int count);
    void CleanupCurves();
    void SetClonedCurves(AnimationState& source);
    const void* const* GetCurves() const { return m_Curves; }
    void SetCurve(int index, const void* curve) { m_Curves[index] = curve; }
    const void* GetCurve(int index) const { return m_Curves[index]; }

    // ---- Fields ----
    float GetWeight() const { return m_Weight; }
    // Direct, as scripts and networking write it: no fade.
    void SetWeight(float weight) { m_Weight = weight; }
    float GetWrappedTime() const { return m_WrappedTime; }
    double GetTime() const { return m_Time; }
    double GetLastGlobalTime() const { return m_LastGlobalTime; }
    int GetLayer() const { return m_Layer; }
    void SetLayer(int layer) { m_Layer = layer; }
    float GetSpeed() const { return m_Speed; }
    float GetSyncedSpeed() const { return m_SyncedSpeed; }
    // Both speeds at once, as a script's normalised speed writes them: the
    // stop time SetSpeed would recompute is left as it was.
    void SetSpeedFields(float speed)
    {
        m_Speed = speed;
        m_SyncedSpeed = speed;
    }
    void SetSyncedSpeed(float speed) { m_SyncedSpeed = speed; }
    float GetStopTime() const { return m_StopTime; }
    float GetFadeOutLength() const { return m_FadeOutLength; }
    float GetWeightTarget() const { return m_WeightTarget; }
    float GetWeightDelta() const { return m_WeightDelta; }
    int GetEventIndex() const { return m_EventIndex; }
    int GetDirtyMask() const { return m_DirtyMask; }
    void SetDirtyMask(int mask) { m_DirtyMask = mask; }
    void AddDirtyMask(int mask) { m_DirtyMask |= mask; }
    int GetWrapMode() const { return m_WrapMode; }
    int GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int mode) { m_BlendMode = mode; }
    const std::pair<float, float>& GetRange() const { return m_Range; }
    AnimationClip* GetClip() const { return m_Clip; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const std::string& name) { m_ParentName = name; }
    EventCursor GetEventCursor() const { return static_cast<EventCursor>((m_Flags & kEventCursorMask) >> kEventCursorShift); }

    bool GetEnabled() const { return HasFlag(kEnabled); }
    bool IsFading() const { return HasFlag(kFading); }
    bool GetStopWhenFadedOut() const { return HasFlag(kStopWhenFadedOut); }
    bool GetAutoCleanup() const { return HasFlag(kAutoCleanup); }
    void SetAutoCleanup() { SetFlag(kAutoCleanup, true); }
    bool OwnsCurves() const { return HasFlag(kOwnsCurves); }
    bool GetAutoFadeOutStarted() const { return HasFlag(kAutoFadeOutStarted); }
    bool ShouldCleanup() const { return HasFlag(kShouldCleanup); }
    void SetShouldCleanup() { SetFlag(kShouldCleanup, true); }
    bool HasEvents() const { return HasFlag(kHasEvents); }
    bool IsClone() const { return HasFlag(kIsClone); }
    uint32_t GetFlags() const { return m_Flags; }

    ClipNode& GetClipNode() { return m_ClipNode; }

    // A modified clip (range and events re-read) or a destroyed one (null:
    // every state of the list forgets it).
    static void DidModifyAnimationClip(AnimationClip* clip, List<ClipNode>& playingStates);

private:
    bool HasFlag(uint32_t flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(uint32_t flag, bool on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag); }
    void SetEventCursor(EventCursor cursor) { m_Flags = (m_Flags & ~kEventCursorMask) | (uint32_t(cursor) << kEventCursorShift); }
    // The weight change per second towards the target over the fade length.
    float FadeDelta(float target, float fadeLength) const;
    void StopByFade();
    void ClearToStart();
    int EventCount() const;

    const void** m_Curves;
    float m_Weight;
    float m_WrappedTime;
    double m_Time;
    double m_LastGlobalTime;
    int m_Layer;
    float m_Speed;
    float m_SyncedSpeed;
    float m_StopTime;
    float m_FadeOutLength;
    float m_WeightTarget;
    uint32_t m_Flags;
    int m_EventIndex;
    int m_DirtyMask;
    int m_WrapMode;
    int m_BlendMode;
    float m_WeightDelta;
    float m_StoppedWrappedTime;
    float m_StoppedWeight;
    std::pair<float, float> m_Range;
    AnimationClip* m_Clip;
    ClipNode m_ClipNode;
    std::string m_Name;
    std::string m_ParentName;
    MixingTransforms m_MixingTransforms;
};
