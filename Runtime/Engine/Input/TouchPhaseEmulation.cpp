/*
 * Turns pointer events into a per-frame list of touches with phases, finger ids and tap counts.
 * Events are converted to microseconds and applied to a fixed array of slots, while a bit mask
 * records which finger ids are taken. A frame runs in order: events arrive, PreprocessTouches
 * drops superseded taps, the queries read the slots stamped with the current frame, and
 * PostprocessTouches steps the frame number and settles the phases. That stamp decides what is
 * reported, so a finished touch can stay in its slot unseen and still serve the tap count.
 */
#include "Runtime/Engine/Input/TouchPhaseEmulation.h"

#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Pixels per centimetre from dots per inch.
constexpr float kInchesPerCentimetre = 0.393701f;
constexpr float kMultiTapCentimetres = 0.4f;
// A stationary touch counts as moved from this distance on.
constexpr float kMoveThresholdPixels = 0.5f;
// A stored position this close to the origin is taken as none yet.
constexpr float kOriginEpsilon = 0.00001f;

struct MultiTapRadius
{
    float radius;
    float squared;
};

// Once per process, from the first density asked for: every emulation of a
// process serves one screen.
const MultiTapRadius& GetMultiTapRadiusOnce(float screenDensity)
{
    // The lambda runs only for the first call, so later densities are ignored. At 160 dots per
    // inch the radius is 160 * 0.4 * 0.393701, about 25.2 pixels, and its square about 634.9.
    static const MultiTapRadius s_Radius = [screenDensity] {
        const float radius = screenDensity * kMultiTapCentimetres * kInchesPerCentimetre;
        return MultiTapRadius{radius, radius * radius};
    }();
    return s_Radius;
}

// Left squared so that callers compare against a squared limit and need no square root.
float SquaredDistance(const Vector2f& a, const Vector2f& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// A plain range test, which relies on the phases being numbered without gaps from began (0) to
// canceled (4).
bool IsValidPhase(int phase)
{
    return phase >= kTouchBegan && phase <= kTouchCanceled;
}
}  // namespace

float GetMultiTapRadius(float screenDensity)
{
    return GetMultiTapRadiusOnce(screenDensity).radius;
}

float GetMultiTapRadiusSquared(float screenDensity)
{
    return GetMultiTapRadiusOnce(screenDensity).squared;
}

// The finger id of -1 is what makes the slot empty. The canceled phase makes IsFinished true for
// it as well, and the pointer id of -1 keeps it from matching an accepted event, whose pointer id
// is never negative.
void TouchImpl::Clear()
{
    fingerId = -1;
    position = Vector2f(0.0f, 0.0f);
    rawPosition = Vector2f(0.0f, 0.0f);
    deltaPosition = Vector2f(0.0f, 0.0f);
    deltaTime = 0.0f;
    tapCount = 0;
    phase = kTouchCanceled;
    timestamp = 0;
    pointerId = -1;
    frame = 0;
    beganFrame = 0;
    pendingPhase = 0;
}

// Time is measured from this touch's last event and distance from its last position, not from
// where it began. A gap of 149,999 us still counts and 150,000 does not; the distance must be
// strictly less than the radius.
bool TouchImpl::isMultitap(int64_t timestampMicroseconds, const Vector2f& where, float screenDensity) const
{
    if (timestampMicroseconds - timestamp > TouchPhaseEmulation::kExpiryMicroseconds - 1)
        return false;
    return SquaredDistance(position, where) < GetMultiTapRadiusSquared(screenDensity);
}

// Frames count from 1 because cleared slots carry frame 0, so an unused slot never looks as if it
// changed or began in the current frame. The slots are already cleared by their own constructor.
TouchPhaseEmulation::TouchPhaseEmulation(float screenDensity, bool singleTouchLock)
    : m_Touches(new TouchImpl[kMaxTouchCount]), m_FingerIdMask(0), m_Frame(1), m_ScreenDensity(screenDensity),
      m_MultiTouchEnabled(!singleTouchLock), m_SingleTouchLock(singleTouchLock)
{
}

TouchPhaseEmulation::~TouchPhaseEmulation()
{
    delete[] m_Touches;
}

void TouchPhaseEmulation::SetMultiTouchEnabled(bool enabled)
{
    if (!m_SingleTouchLock)
        m_MultiTouchEnabled = enabled;
}

void TouchPhaseEmulation::AddTouchEvent(int pointerId, float x, float y, int phase, int64_t timestamp, TimeUnit unit)
{
    if (!IsMultiTouchEnabled() && pointerId > 0)
        return;
    // A negative pointer id is the empty slots' own; a unit of 0 or less has no
    // conversion. Such events come from a broken source and mean nothing.
    if (pointerId < 0 || !IsValidPhase(phase) || unit <= 0)
        return;
    int64_t microseconds;
    // The ratio of the units is a whole number in either direction: a millisecond stamp of 5 (unit
    // 1000) becomes 5 * 1000 = 5000, and a nanosecond stamp (unit 1000000000) is divided by 1000,
    // losing the remainder.
    if (unit > kMicroseconds)
        microseconds = timestamp / (unit / kMicroseconds);
    else
        microseconds = timestamp * (kMicroseconds / unit);
    DispatchTouchEvent(pointerId, Vector2f(x, y), phase, microseconds, m_Frame);
}

void TouchPhaseEmulation::PreprocessTouches()
{
    DiscardRedundantTouches();
}

// Settles each live touch and stamps it with the current frame, which keeps a finger that sends no
// events in the reported list. Finished touches are skipped and keep their old stamp, so they fall
// out of the list once the frame number moves on.
void TouchPhaseEmulation::FinishFrameOfActiveTouches()
{
    for (int i = 0; i < kMaxTouchCount; ++i)
    {
        TouchImpl& touch = m_Touches[i];
        if (touch.IsEmpty() || touch.IsFinished())
            continue;
        // Zero can mean "none" although it is also the value of began, because only ended and
        // canceled are ever held back.
        if (touch.pendingPhase != 0)
        {
            touch.phase = touch.pendingPhase;
            touch.pendingPhase = 0;
        }
        else
            touch.phase = kTouchStationary;
        touch.deltaPosition = Vector2f(0.0f, 0.0f);
        touch.frame = m_Frame;
    }
}

void TouchPhaseEmulation::PostprocessTouches()
{
    // The number must rise before the stamping. A touch that began and ended in frame 5 is
    // reported as began in 5, gets its held end stamped 6 here, is reported as ended in 6 and is
    // gone in 7.
    ++m_Frame;
    FinishFrameOfActiveTouches();
}

void TouchPhaseEmulation::UpdateActiveTouches()
{
    FinishFrameOfActiveTouches();
}

int TouchPhaseEmulation::GetTouchCount() const
{
    int count = 0;
    for (int i = 0; i < kMaxTouchCount; ++i)
        if (!m_Touches[i].IsEmpty() && m_Touches[i].frame == m_Frame)
            ++count;
    return count;
}

int TouchPhaseEmulation::GetActiveTouchCount() const
{
    int count = 0;
    for (int i = 0; i < kMaxTouchCount; ++i)
        if (!m_Touches[i].IsEmpty() && !m_Touches[i].IsFinished())
            ++count;
    return count;
}

// Walks the same slots GetTouchCount counts, so indices from 0 to that count minus 1 succeed
// within the same frame. On failure the output is left untouched.
bool TouchPhaseEmulation::GetTouch(int index, Touch& touch) const
{
    if (index < 0)
        return false;
    for (int i = 0; i < kMaxTouchCount; ++i)
    {
        const TouchImpl& slot = m_Touches[i];
        if (slot.IsEmpty() || slot.frame != m_Frame)
            continue;
        if (index-- == 0)
        {
            // Copies only the Touch part of the slot; the time stamp, pointer id and frame numbers
            // stay behind.
            touch = slot;
            return true;
        }
    }
    return false;
}

// Looks at the slots of all pointers, live or ended, whereas DispatchTouchEvent takes the tap
// count only from finished touches of the same pointer.
int TouchPhaseEmulation::CalculateTapCount(int64_t timestampMicroseconds, const Vector2f& where) const
{
    int largest = 0;
    for (int i = 0; i < kMaxTouchCount; ++i)
    {
        const TouchImpl& slot = m_Touches[i];
        if (!slot.IsEmpty() && slot.isMultitap(timestampMicroseconds, where, m_ScreenDensity) && slot.tapCount > largest)
            largest = slot.tapCount;
    }
    return largest;
}

// Also true for an ended touch that still holds its slot.
bool TouchPhaseEmulation::IsExistingTouch(int pointerId) const
{
    for (int i = 0; i < kMaxTouchCount; ++i)
        if (m_Touches[i].pointerId == pointerId)
            return true;
    return false;
}

int TouchPhaseEmulation::FindByPointerId(TouchImpl** slots, int pointerId)
{
    int count = 0;
    for (int i = 0; i < kMaxTouchCount; ++i)
        if (m_Touches[i].pointerId == pointerId)
            slots[count++] = &m_Touches[i];
    return count;
}

// The finger id and the slot are searched for separately, so the id need not equal the slot's
// index. Setting the id makes the slot non-empty at once; the caller must then fill in the
// pointer, position, phase and times.
TouchImpl* TouchPhaseEmulation::AllocateNew()
{
    int fingerId = -1;
    for (int id = 0; id < kMaxTouchCount && fingerId < 0; ++id)
        if ((m_FingerIdMask & (1u << id)) == 0)
            fingerId = id;
    TouchImpl* slot = nullptr;
    for (int i = 0; i < kMaxTouchCount && slot == nullptr; ++i)
        if (m_Touches[i].IsEmpty())
            slot = &m_Touches[i];
    if (fingerId < 0 || slot == nullptr)
        return nullptr;
    m_FingerIdMask |= 1u << fingerId;
    slot->fingerId = fingerId;
    slot->deltaPosition = Vector2f(0.0f, 0.0f);
    slot->deltaTime = 0.0f;
    slot->pendingPhase = 0;
    return slot;
}

// With ids 0 and 2 taken, compacting 2 skips 0, finds 1 free, moves the bit and returns 1. The
// mask changes here but the touch does not, so the caller has to store the result or the two
// disagree.
int TouchPhaseEmulation::CompactFingerID(int fingerId)
{
    for (int id = 0; id < fingerId && id < kMaxTouchCount; ++id)
    {
        if ((m_FingerIdMask & (1u << id)) != 0)
            continue;
        FreeFingerId(fingerId);
        m_FingerIdMask |= 1u << id;
        return id;
    }
    return fingerId;
}

void TouchPhaseEmulation::FreeFingerId(int fingerId)
{
    if (fingerId >= 0 && fingerId < kMaxTouchCount)
        m_FingerIdMask &= ~(1u << fingerId);
}

void TouchPhaseEmulation::ExpireOld(TouchImpl& touch)
{
    if (touch.IsEmpty())
    {
        ErrorString("Trying to expire empty touch slot!");
        return;
    }
    // The id must be released before Clear, which overwrites it with -1, a value FreeFingerId
    // ignores. The bit would otherwise stay taken.
    FreeFingerId(touch.fingerId);
    touch.Clear();
}

void TouchPhaseEmulation::FreeExpiredTouches(uint32_t frame, int64_t timestampMicroseconds)
{
    for (int i = 0; i < kMaxTouchCount; ++i)
    {
        TouchImpl& touch = m_Touches[i];
        // The frame test protects a touch that finished in the current frame: it has yet to be
        // reported, however old its time stamp is.
        if (!touch.IsEmpty() && touch.IsFinished() && touch.frame < frame && timestampMicroseconds - touch.timestamp > kExpiryMicroseconds)
            ExpireOld(touch);
    }
}

// Back to the state after construction, except that the screen density and the multi-touch setting
// are kept. Slots and mask are reset together because each set bit belongs to a slot's finger id.
void TouchPhaseEmulation::InitTouches()
{
    for (int i = 0; i < kMaxTouchCount; ++i)
        m_Touches[i].Clear();
    m_FingerIdMask = 0;
    m_Frame = 1;
}

// Applies one event to one slot: choose the slot, create it if this is a beginning, then update
// it. One pointer may own several slots at a time, since finished touches linger for the tap
// count.
void TouchPhaseEmulation::DispatchTouchEvent(int pointerId, const Vector2f& position, int phase, int64_t timestamp, uint32_t frame)
{
    // 1. Ended touches of earlier frames, long enough ago, give their slots back.
    FreeExpiredTouches(frame, timestamp);

    // 2-3. The pointer's slots, and the one this event applies to.
    TouchImpl* slots[kMaxTouchCount];
    const int count = FindByPointerId(slots, pointerId);
    TouchImpl* chosen = nullptr;
    int notedTapCount = 0;
    if (phase != kTouchBegan)
    {
        // The pointer's live touch; any older live one of the same pointer
        // lost its end and is dropped.
        for (int i = 0; i < count; ++i)
        {
            TouchImpl* slot = slots[i];
            if (!slot->IsEmpty() && slot->IsFinishedOrPending())
                continue;
            // Keeps just the last live slot in slot order, so a pointer continues with a single
            // live touch.
            if (chosen != nullptr)
                ExpireOld(*chosen);
            chosen = slot;
        }
    }
    else
    {
        // A new touch of the pointer: its earlier ended touches nearby give
        // the tap count, and one of an earlier frame gives its slot.
        for (int i = 0; i < count; ++i)
        {
            TouchImpl* slot = slots[i];
            if (slot->IsEmpty() || !slot->IsFinishedOrPending())
                continue;
            if (slot->isMultitap(timestamp, position, m_ScreenDensity))
                notedTapCount = slot->tapCount;
            // A touch that finished in this same frame keeps its slot, so the new one gets
            // another. DiscardRedundantTouches later decides whether the earlier one is still
            // reported.
            if (slot->frame < frame)
                chosen = slot;
        }
    }

    // 4. Nothing to continue: only a beginning makes a touch.
    if (chosen == nullptr)
    {
        if (phase != kTouchBegan)
            return;
        // With all 32 slots or finger ids in use the beginning is dropped, and later events of
        // that pointer find no live touch and are dropped too.
        chosen = AllocateNew();
        if (chosen == nullptr)
            return;
    }
    TouchImpl& touch = *chosen;

    // 5. The event.
    if (phase == kTouchBegan)
    {
        // The noted count is raised by one below: a first tap goes from 0 to 1, and a beginning
        // near a recent single tap from 1 to 2.
        touch.tapCount = notedTapCount;
        touch.pointerId = pointerId;
        touch.position = position;
        touch.rawPosition = position;
        touch.phase = kTouchBegan;
        touch.pendingPhase = 0;
        touch.beganFrame = frame;
        touch.frame = frame;
        touch.timestamp = timestamp;
        ++touch.tapCount;
        // A reused slot still has its earlier finger id, and lower ids may have become free since
        // then.
        touch.fingerId = CompactFingerID(touch.fingerId);
        return;
    }
    if (phase == kTouchEnded || phase == kTouchCanceled)
    {
        // Reported as began in its first frame, whatever happens within it.
        if (touch.beganFrame == frame)
            touch.pendingPhase = phase;
        else
            touch.phase = phase;
        // Canceling one pointer cancels all other live touches too. Theirs is held back, so they
        // keep their current phase until the frame is finished.
        if (phase == kTouchCanceled)
        {
            for (int i = 0; i < kMaxTouchCount; ++i)
            {
                TouchImpl& other = m_Touches[i];
                if (&other != &touch && !other.IsEmpty() && !other.IsFinishedOrPending())
                    other.pendingPhase = kTouchCanceled;
            }
        }
    }
    else if (phase == kTouchMoved && touch.phase == kTouchStationary)
    {
        // Both sides are squared: a step of (0.3, 0.3) gives 0.18, below 0.25, and stays
        // stationary, while (0.4, 0.4) gives 0.32 and counts as moved. A touch still in its began
        // phase does not come here and remains began.
        if (SquaredDistance(position, touch.position) >= kMoveThresholdPixels * kMoveThresholdPixels)
            touch.phase = kTouchMoved;
    }
    // Has to run before the position is overwritten. The delta spans this event and the previous
    // one: moves from 10 to 13 and on to 15 within a frame leave a delta of 2.
    if (std::fabs(touch.position.x) > kOriginEpsilon || std::fabs(touch.position.y) > kOriginEpsilon)
        touch.deltaPosition = Vector2f(position.x - touch.position.x, position.y - touch.position.y);
    touch.position = position;
    // Needs the old time stamp, so it comes before the assignment below. A gap of 16,000 us gives
    // 0.016 seconds.
    if (touch.timestamp != 0)
        touch.deltaTime = static_cast<float>(timestamp - touch.timestamp) / 1000000.0f;
    touch.timestamp = timestamp;
    touch.frame = frame;
}

// Handles a quick double tap inside one frame. The first tap (finger 0, tap count 1) has its end
// held back and the second (finger 1, tap count 2) is still down; the first is freed and the
// second takes over finger id 0, so the queries see a single touch.
void TouchPhaseEmulation::DiscardRedundantTouches()
{
    for (int i = 0; i < kMaxTouchCount; ++i)
    {
        TouchImpl& first = m_Touches[i];
        const bool endsInItsFirstFrame = first.beganFrame == m_Frame && first.frame == m_Frame &&
                                         (first.pendingPhase == kTouchEnded || first.pendingPhase == kTouchCanceled);
        if (first.IsEmpty() || !endsInItsFirstFrame || first.IsFinished())
            continue;
        TouchImpl* second = nullptr;
        for (int j = 0; j < kMaxTouchCount && second == nullptr; ++j)
        {
            TouchImpl& other = m_Touches[j];
            if (j == i || other.pointerId != first.pointerId || other.beganFrame != m_Frame || other.frame != m_Frame)
                continue;
            // The replacement must be a later tap, shown by its higher count, and must not be
            // ending itself. If both taps ended within the frame, neither replaces the other and
            // both are reported.
            if (other.tapCount <= first.tapCount || (!other.IsEmpty() && other.IsFinishedOrPending()))
                continue;
            if (first.isMultitap(other.timestamp, other.position, m_ScreenDensity))
                second = &other;
        }
        if (second != nullptr)
        {
            first.pendingPhase = 0;
            ExpireOld(first);
            // Only after the first touch has given up its finger id can the second move down to
            // it.
            second->fingerId = CompactFingerID(second->fingerId);
        }
        else
            first.fingerId = CompactFingerID(first.fingerId);
    }
}
