// Touches made from a stream of pointer events: a platform with pointer input
// but no touch screen feeds each pointer's down, move and up here and reads the
// per-frame touch list the touch API reports.
//
// Up to 32 touches are kept, each with a small finger id (the lowest free one,
// compacted as touches end). A touch that neither moved nor ended in a frame is
// stationary; an end that arrives in the frame of the beginning is held back to
// the frame's end, so every touch is reported as began for one frame. Ended
// touches keep their slot for 0.15 s, so that a tap near the last one counts as
// a repeated tap; a double tap whose first tap ended in the frame of the second
// reports only the second. The desktop player creates none. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Vector2.h"

enum TouchPhase
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4
};

// What the touch API returns for one touch.
struct Touch
{
    int32_t fingerId;
    Vector2f position;
    // Where the touch began.
    Vector2f rawPosition;
    Vector2f deltaPosition;
    // Seconds since the touch's previous event.
    float deltaTime;
    int32_t tapCount;
    int32_t phase;
};

// One touch slot.
struct TouchImpl : Touch
{
    // Microseconds of the last event applied (0: none yet).
    int64_t timestamp;
    // The pointer the events carry (-1: none).
    int32_t pointerId;
    // The emulation frame the touch last changed in, and the one it began in.
    uint32_t frame;
    uint32_t beganFrame;
    // An end or cancel held back to the end of the frame; 0 when none.
    int32_t pendingPhase;

    TouchImpl() { Clear(); }
    // The empty slot: finger id -1, canceled, no pointer, the rest 0.
    void Clear();
    bool IsEmpty() const { return fingerId < 0; }
    // Ended or canceled.
    bool IsFinished() const { return phase == kTouchEnded || phase == kTouchCanceled; }
    // Ended or canceled now or at the end of the frame.
    bool IsFinishedOrPending() const { return IsFinished() || pendingPhase == kTouchEnded || pendingPhase == kTouchCanceled; }
    // A touch at that time and place continues this one's taps: within
    // 149,999 us of its last event and inside the 0.4 cm radius.
    bool isMultitap(int64_t timestampMicroseconds, const Vector2f& where, float screenDensity) const;
};

class TouchPhaseEmulation
{
public:
    static constexpr int kMaxTouchCount = 32;
    // Ended touches older than this are freed.
    static constexpr int64_t kExpiryMicroseconds = 150000;

    // Ticks per second of the time stamps AddTouchEvent is given.
    typedef int64_t TimeUnit;
    static constexpr TimeUnit kMicroseconds = 1000000;

    // Dots per inch of the screen, and whether only pointer 0 is ever a touch.
    TouchPhaseEmulation(float screenDensity, bool singleTouchLock);
    virtual ~TouchPhaseEmulation();
    TouchPhaseEmulation(const TouchPhaseEmulation&) = delete;
    TouchPhaseEmulation& operator=(const TouchPhaseEmulation&) = delete;

    // One pointer event. Events of pointers above 0 are ignored while
    // multi-touch is off; events with a negative pointer id, a phase outside
    // began-canceled or a time unit that is not positive are dropped.
    void AddTouchEvent(int pointerId, float x, float y, int phase, int64_t timestamp, TimeUnit unit);
    // The start of a frame, before the queries.
    void PreprocessTouches();
    // The end of a frame: the next frame begins; held-back ends take effect
    // and untouched touches become stationary.
    void PostprocessTouches();
    // The same without starting a new frame.
    void UpdateActiveTouches();

    // Touches that changed in this frame, and touches not ended or canceled.
    int GetTouchCount() const;
    int GetActiveTouchCount() const;
    // The index-th touch that changed in this frame, in slot order.
    bool GetTouch(int index, Touch& touch) const;

    bool IsMultiTouchEnabled() const { return m_MultiTouchEnabled && !m_SingleTouchLock; }
    // Ignored while locked to single touch.
    void SetMultiTouchEnabled(bool enabled);
    bool GetMousePresent() const { return true; }

    // The largest tap count among the touches this one would continue; 0 for none.
    int CalculateTapCount(int64_t timestampMicroseconds, const Vector2f& where) const;
    bool IsExistingTouch(int pointerId) const;
    // Every slot of the pointer, in slot order, into slots (room for
    // kMaxTouchCount); the count.
    int FindByPointerId(TouchImpl** slots, int pointerId);
    // The lowest free finger id in the first empty slot; null when none is free.
    TouchImpl* AllocateNew();
    // Moves a finger id down to the lowest free one when that is lower.
    int CompactFingerID(int fingerId);
    // Frees the slot and its finger id; an empty slot is an error, logged.
    void ExpireOld(TouchImpl& touch);
    // Empties the ended and canceled touches last changed before the frame
    // whose last event lies more than 150,000 us before the time stamp.
    void FreeExpiredTouches(uint32_t frame, int64_t timestampMicroseconds);
    void InitTouches();

    uint32_t GetFrame() const { return m_Frame; }
    uint32_t GetFingerIdMask() const { return m_FingerIdMask; }
    const TouchImpl& GetSlot(int index) const { return m_Touches[index]; }

private:
    void DispatchTouchEvent(int pointerId, const Vector2f& position, int phase, int64_t timestampMicroseconds, uint32_t frame);
    void DiscardRedundantTouches();
    void FinishFrameOfActiveTouches();
    void FreeFingerId(int fingerId);

    TouchImpl* m_Touches;
    uint32_t m_FingerIdMask;
    uint32_t m_Frame;
    float m_ScreenDensity;
    bool m_MultiTouchEnabled;
    bool m_SingleTouchLock;
};

// The multi-tap radius in pixels for a screen density (0.4 cm), as a process
// computes it once, from the density of its first call; and its square.
float GetMultiTapRadius(float screenDensity);
float GetMultiTapRadiusSquared(float screenDensity);
