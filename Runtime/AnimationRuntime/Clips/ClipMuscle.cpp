/*
 * Turns a clip's sampled curves into a humanoid pose and root motion, and precomputes the start
 * and stop data that looping needs. A ClipMuscleConstant maps fixed slots to curve numbers, and
 * slot values are read through SlotCurve, so an absent curve yields a neutral default. The Init
 * functions fill the constant from its clip; InitClipMuscleDeltaPose has to come before
 * InitClipMuscleAverageSpeed, which reads the start root it stores. During playback
 * EvaluateClipMusclePrevTime puts the previous transforms into the MotionOutput, then
 * EvaluateClipMuscle consumes them and rewrites the feet in place. EvaluateClipRootMotionDeltaX is
 * the shorter path that yields root motion without a pose.
 */
#include "Runtime/AnimationRuntime/Clips/ClipMuscle.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "Runtime/AnimationRuntime/Human/Human.h"
#include "Runtime/AnimationRuntime/Human/HumanPoseArithmetic.h"
#include "Runtime/AnimationRuntime/Memory/RecordAllocation.h"

namespace kinetra
{
namespace animation
{
using namespace math;

namespace
{
const float kPi = 3.14159265358979f;

#ifndef NDEBUG
// Atomic so that evaluations on several threads can count without a data race; relaxed order is
// enough because nothing else is synchronized through it.
std::atomic<uint64_t> s_IndexFaults{0};
#endif

// The curve a slot reads, or -1 when the clip has none (or names one past its
// curves).
inline int32_t SlotCurve(const ClipMuscleConstant& constant, int slot, uint64_t curveCount)
{
    const int32_t index = constant.m_IndexArray[slot];
    // A negative index means the slot has no curve, which is normal and not counted as a fault.
    if (index < 0)
        return -1;
    if (uint64_t(index) >= curveCount)
    {
#ifndef NDEBUG
        s_IndexFaults.fetch_add(1, std::memory_order_relaxed);
#endif
        return -1;
    }
    return index;
}

// A count of 0 makes every slot read as missing, so values is not touched then and may be null.
inline float SlotValue(const ClipMuscleConstant& c, int slot, const float* values, uint32_t count, float missing)
{
    const int32_t index = SlotCurve(c, slot, count);
    return index < 0 ? missing : values[index];
}

// The 7-slot transform group at first: translation (missing 0), rotation
// (missing 0, w missing 1) normalized, scale 1.
template<class Read>
xform ReadTransformGroup(int first, Read read)
{
    xform x;
    x.t = float4Make(read(first, 0.0f), read(first + 1, 0.0f), read(first + 2, 0.0f), 0.0f);
    // With w missing as 1, a group without curves reads as the identity rotation rather than a
    // zero quaternion.
    x.q = quatNormalize(float4Make(read(first + 3, 0.0f), read(first + 4, 0.0f), read(first + 5, 0.0f), read(first + 6, 1.0f)));
    return x;
}

bool HasCurvesIn(const ClipMuscleConstant& c, int first, int last)
{
    // The range includes last. An index other than -1 counts as a curve here, even one that
    // SlotCurve turns into the missing value.
    for (int s = first; s <= last; ++s)
        if (c.m_IndexArray[s] != -1)
            return true;
    return false;
}

// Replaces NaN and infinity by 0 so that a broken state time cannot spread into the cycle
// arithmetic.
float Finite(float t)
{
    return std::isfinite(t) ? t : 0.0f;
}

// Float cycle counts to whole steps, saturating: a state time of 1e30 must
// not overflow the conversion.
int32_t SaturatingCount(float k)
{
    // The sign is dropped: -3 gives 3, and the caller decides the direction separately. The bound
    // is the largest float below 2^31, so the cast cannot overflow, and the negated test also
    // catches NaN, which gives 0.
    const float m = std::fabs(k);
    if (!(m < 2147483520.0f))
        return std::isnan(m) ? 0 : std::numeric_limits<int32_t>::max();
    return int32_t(m);
}

// Composition with the scale ignored (root motion carries none).
inline xform Mul(const xform& a, const xform& b)
{
    xform r;
    r.t = a.t + quatMulVec(a.q, b.t);
    r.t.w = 0.0f;
    r.q = quatNormalize(quatMul(a.q, b.q));
    return r;
}
// The conjugate is the inverse only for a unit quaternion, so a.q must be normalized.
inline xform Inv(const xform& a)
{
    xform r;
    r.q = quatConj(a.q);
    r.t = quatMulVec(r.q, a.t) * -1.0f;
    r.t.w = 0.0f;
    return r;
}
// The transform b as seen from a. Steps and cycle travel in this code are expressed this way, so
// they are relative to the earlier frame and not to clip space.
inline xform InvMul(const xform& a, const xform& b)
{
    return Mul(Inv(a), b);
}

// The transform weighted toward the identity: translation scaled, rotation
// turned by the fraction.
xform WeightX(const xform& x, float w)
{
    xform r;
    r.t = x.t * w;
    r.q = valuemath::QuatWeight(x.q, w);
    return r;
}

float4 MirrorT(const float4& v)
{
    return float4Make(-v.x, v.y, v.z, v.w);
}
// Reflecting across the plane x = 0 keeps a turn about x and reverses turns about y and z,
// matching the negated x in MirrorT.
float4 MirrorQ(const float4& q)
{
    return float4Make(q.x, -q.y, -q.z, q.w);
}
xform MirrorX(const xform& x)
{
    xform r = x;
    r.t = MirrorT(x.t);
    r.q = MirrorQ(x.q);
    return r;
}

// The turn about the vertical axis that q holds, tilt removed.
float4 Heading(const float4& q)
{
    const float4 up = float4Make(0.0f, 1.0f, 0.0f, 0.0f);
    const float4 u = quatMulVec(q, up);
    const float4 c = cross3(u, up);
    // The shortest turn that takes u back to up: its axis is the cross product, and its w is the
    // length of u plus the dot product with up, which is u.y. Applied after q, it leaves up in
    // place, so what remains is a turn about y; clearing x and z then removes rounding.
    const float4 arc = quatNormalize(float4Make(c.x, c.y, c.z, std::sqrt(dot3(u, u)) + u.y));
    const float4 r = quatMul(arc, q);
    return quatNormalize(float4Make(0.0f, r.y, 0.0f, r.w));
}

// The clip's heading offset: degrees wrapped into [-pi, pi], as a turn about y.
float4 OrientationOffset(float degrees)
{
    const float a = degrees * 0.0174533f;
    const float b = std::fabs(a) + kPi;
    const float sign = a > 0.0f ? 1.0f : (a < 0.0f ? -1.0f : 0.0f);
    // For 270 degrees, a is 4.712 and b 7.854; taking off one full turn and pi leaves -1.571, so
    // the offset is -90 degrees. The sign is put back last, which makes -270 come out as +90.
    const float wrapped = sign * (b - 2.0f * kPi * std::trunc(b / (2.0f * kPi)) - kPi);
    const float h = std::min(std::max(wrapped * 0.5f, -1.5707954f), 1.5707954f);
    return float4Make(0.0f, std::sin(h), 0.0f, std::cos(h));
}

// Root transforms reduced to the ground: heading only, the clip's offsets
// applied, and the baked components frozen at the start's.
struct GroundFrame
{
    float4 offsetQ;
    float4 offsetT;
    xform start;  // the start, adjusted
    bool bakeQ, bakeY, bakeXZ;

    // Heading and offsets are applied first and the baked components are overwritten after them,
    // so a baked component is identical for every input and adds nothing to a delta between two
    // reduced transforms.
    xform Reduce(const xform& x) const
    {
        xform r;
        r.t = x.t + offsetT;
        r.t.w = 0.0f;
        r.q = quatNormalize(quatMul(offsetQ, Heading(x.q)));
        if (bakeQ)
            r.q = start.q;
        if (bakeY)
            r.t.y = start.t.y;
        if (bakeXZ)
        {
            r.t.x = start.t.x;
            r.t.z = start.t.z;
        }
        return r;
    }
};

// start: the clip's start root; reference: the position its level and
// horizontal offsets are measured from.
GroundFrame MakeGroundFrame(const ClipMuscleConstant& c, const xform& start, const float4& reference)
{
    GroundFrame f;
    f.offsetQ = OrientationOffset(c.m_OrientationOffsetY);
    // Takes the start's heading out, so the start itself reduces to the offset heading alone. With
    // a start heading of 30 degrees and no offset, a later heading of 50 reduces to 20.
    if (c.m_KeepOriginalOrientation)
        f.offsetQ = quatNormalize(quatMul(f.offsetQ, quatConj(Heading(start.q))));
    f.offsetT = float4Make(0.0f, c.m_Level, 0.0f, 0.0f);
    // Measures height from the reference: with level 0.1 and reference 0.9, a root at height 1.0
    // reduces to 0.2.
    if (c.m_KeepOriginalPositionY)
        f.offsetT.y = c.m_Level - reference.y;
    if (c.m_KeepOriginalPositionXZ)
    {
        f.offsetT.x = -reference.x;
        f.offsetT.z = -reference.z;
    }
    // The flags must be off while the start is reduced, because Reduce would otherwise copy from
    // f.start, which has no value yet. The clip's own flags are set once it does.
    f.bakeQ = f.bakeY = f.bakeXZ = false;
    f.start = f.Reduce(start);
    f.bakeQ = c.m_LoopBlendOrientation;
    f.bakeY = c.m_LoopBlendPositionY;
    f.bakeXZ = c.m_LoopBlendPositionXZ;
    return f;
}

// The frame of root-derived motion during muscle evaluation: the stored start
// root, and with height from feet the lowest of it and its two feet.
GroundFrame MuscleGroundFrame(const ClipMuscleConstant& c)
{
    float4 reference = c.m_StartX.t;
    if (c.m_HeightFromFeet)
    {
        // The foot start transforms are relative to the root, so they are composed with the start
        // root before their heights can be compared with its height.
        const float left = Mul(c.m_StartX, c.m_LeftFootStartX).t.y;
        const float right = Mul(c.m_StartX, c.m_RightFootStartX).t.y;
        reference.y = std::min(reference.y, std::min(left, right));
    }
    return MakeGroundFrame(c, c.m_StartX, reference);
}

// The state times of one step, as given and as mapped into the clip. Both go through the same
// offset and speed, so their whole-cycle counts can be subtracted.
struct ClipTimes
{
    float current, previous;      // clip seconds
    float currentU, previousU;    // within the cycle
    float currentWhole, previousWhole;
    float currentState, previousState;
    bool negative;
};

ClipTimes ComputeTimes(const ClipMuscleConstant& c, const ClipMuscleInput& in)
{
    ClipTimes t;
    t.currentState = Finite(in.m_Time);
    t.previousState = Finite(in.m_PreviousTime);
    t.negative = t.currentState < 0.0f;
    const float offset = c.m_CycleOffset + in.m_CycleOffset;
    t.current = ComputeClipTime(t.currentState, c.m_StartTime, c.m_StopTime, offset, c.m_LoopTime, in.m_Speed, t.currentU, t.currentWhole,
                                t.negative);
    t.previous = ComputeClipTime(t.previousState, c.m_StartTime, c.m_StopTime, offset, c.m_LoopTime, in.m_Speed, t.previousU,
                                 t.previousWhole, t.negative);
    return t;
}

// The delta between two motion transforms of a step: across the cycle
// boundaries crossed when looping (start and stop exchanged when the clip is
// traversed against its speed), directly otherwise.
xform StepDelta(const ClipMuscleConstant& c, const ClipMuscleInput& in, const ClipTimes& t, const xform& previous, const xform& current,
                const xform& start, const xform& stop)
{
    if (c.m_LoopTime)
    {
        // The number of cycle boundaries between the two times. Going from 0.9 to 1.1 at positive
        // speed gives k = 1: previous to stop, then start to current. At negative speed the clip
        // runs from stop to start, so the same k exchanges the two ends. For k = 0 the ends are
        // not used.
        const float k = t.currentWhole - t.previousWhole;
        const int32_t n = SaturatingCount(k);
        const bool backwards = (k < 0.0f) != (in.m_Speed < 0.0f);
        return backwards ? GetDeltaX(current, previous, stop, start, n) : GetDeltaX(current, previous, start, stop, n);
    }
    // Equal state times mean no step, and returning the identity directly avoids the rounding left
    // by inverting and multiplying.
    if (t.previousState == t.currentState)
        return xform();
    return InvMul(previous, current);
}

void SetStepVelocities(const ClipMuscleConstant& c, const ClipMuscleInput& in, const ClipTimes& t, const xform& dx, MotionOutput& out)
{
    const float speed = std::fabs(in.m_Speed);
    // State time is in cycles, so it is scaled by the clip's length and divided by the speed. A
    // step from 0.5 to 0.6 in a 2 second clip at speed 2 lasts 0.1 seconds. The result is negative
    // when state time runs backwards, and 0 at speed 0.
    out.m_DeltaTime = speed != 0.0f ? (t.currentState - t.previousState) * (c.m_StopTime - c.m_StartTime) / speed : 0.0f;
    if (!std::isfinite(out.m_DeltaTime))
        out.m_DeltaTime = 0.0f;
    out.m_Velocity = DivideByDeltaTime(dx.t, out.m_DeltaTime);
    out.m_AngularVelocity = DivideByDeltaTime(QuatToRotationVector(dx.q), out.m_DeltaTime);
}
}  // namespace

// Counts the slots that named a curve past the clip's end; builds with NDEBUG do not count and
// return 0.
uint64_t GetClipMuscleIndexFaultCount()
{
#ifndef NDEBUG
    return s_IndexFaults.load(std::memory_order_relaxed);
#else
    return 0;
#endif
}

ClipMuscleInput* CreateClipMuscleInput(memory::Allocator& alloc)
{
    return memory::NewRecord<ClipMuscleInput>(alloc);
}

void DestroyClipMuscleInput(ClipMuscleInput* input, memory::Allocator& alloc)
{
    memory::DeleteRecord(input, alloc);
}

// Makes a record with one ValueDelta per clip curve, indexed by the same curve numbers the slots
// use. A null clip gives an empty array. The deltas still have to be filled by
// InitClipMuscleDeltaValues.
ClipMuscleConstant* CreateClipMuscleConstant(Clip* clip, memory::Allocator& alloc)
{
    ClipMuscleConstant* constant = memory::NewRecord<ClipMuscleConstant>(alloc);
    if (constant == nullptr)
        return nullptr;
    constant->m_Clip.Set(clip);
    const uint64_t curves = clip != nullptr ? GetClipCurveCount(*clip) : 0;
    // The curve count is a 64-bit sum of three 32-bit counts, so it is checked before it is
    // narrowed; a clip too large for the array's counter fails like a failed allocation.
    if (curves > std::numeric_limits<uint32_t>::max() ||
        !memory::NewDefaultArray(uint32_t(curves), constant->m_ValueArrayCount, constant->m_ValueArrayDelta, alloc))
    {
        memory::DeleteRecord(constant, alloc);
        return nullptr;
    }
    return constant;
}

void DestroyClipMuscleConstant(ClipMuscleConstant* constant, memory::Allocator& alloc)
{
    if (constant == nullptr)
        return;
    // The array goes first because its pointer and count live in the record. The linked clip is
    // not freed here.
    memory::FreeArray(constant->m_ValueArrayCount, constant->m_ValueArrayDelta, alloc);
    memory::DeleteRecord(constant, alloc);
}

bool HasMotionCurves(const ClipMuscleConstant& constant)
{
    return HasCurvesIn(constant, 0, 6);
}

bool HasRootCurves(const ClipMuscleConstant& constant)
{
    return HasCurvesIn(constant, 7, 13);
}

namespace
{
// Reads a transform group from the stored start or stop values instead of sampling the clip.
// Without a delta array the count is 0 and the group reads as identity.
xform DeltaGroup(const ClipMuscleConstant& c, int first, bool stop)
{
    const ValueDelta* deltas = c.m_ValueArrayDelta.Get();
    const uint32_t count = deltas != nullptr ? c.m_ValueArrayCount : 0;
    return ReadTransformGroup(first, [&](int slot, float missing) {
        const int32_t index = SlotCurve(c, slot, count);
        return index < 0 ? missing : (stop ? deltas[index].m_Stop : deltas[index].m_Start);
    });
}
}  // namespace

xform GetMotionStartX(const ClipMuscleConstant& constant)
{
    return DeltaGroup(constant, 0, false);
}
xform GetMotionStopX(const ClipMuscleConstant& constant)
{
    return DeltaGroup(constant, 0, true);
}
xform GetRootStartX(const ClipMuscleConstant& constant)
{
    return DeltaGroup(constant, 7, false);
}
xform GetRootStopX(const ClipMuscleConstant& constant)
{
    return DeltaGroup(constant, 7, true);
}

namespace
{
// Spreads the slots over a pose: the root from 7, goals from 14 in steps of seven, muscles from
// 42, the left hand from 94, the right from 114 and translations from 134 in threes. Goal 1 thus
// reads slots 21 to 27, and translation 2 reads 140 to 142. The slot numbers must agree with
// m_IndexArray.
template<class Read>
void FillHumanPose(Read read, human::HumanPose& pose)
{
    pose.m_RootX = ReadTransformGroup(7, read);
    for (int g = 0; g < human::kLastGoal; ++g)
    {
        const xform x = ReadTransformGroup(14 + 7 * g, read);
        // Copies translation and rotation alone, so the goal's weights keep whatever the pose held
        // before.
        pose.m_GoalArray[g].m_X.t = x.t;
        pose.m_GoalArray[g].m_X.q = x.q;
    }
    for (int m = 0; m < human::kLastDoF; ++m)
        pose.m_DoFArray[m] = read(42 + m, 0.0f);
    for (int i = 0; i < hand::kLastDoF; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = read(94 + i, 0.0f);
        pose.m_RightHandPose.m_DoFArray[i] = read(114 + i, 0.0f);
    }
    for (int j = 0; j < human::kLastTDoF; ++j)
        pose.m_TDoFArray[j] = float4Make(read(134 + 3 * j, 0.0f), read(135 + 3 * j, 0.0f), read(136 + 3 * j, 0.0f), 0.0f);
}
}  // namespace

void GetHumanPose(const ClipMuscleConstant& constant, const float* values, uint32_t valueCount, human::HumanPose& pose)
{
    if (values == nullptr)
        valueCount = 0;
    FillHumanPose([&](int slot, float missing) { return SlotValue(constant, slot, values, valueCount, missing); }, pose);
}

void GetHumanPose(const ClipMuscleConstant& constant, const ValueDelta* values, human::HumanPose& pose)
{
    // The caller's array must hold at least m_ValueArrayCount entries, because the slot check uses
    // the constant's count. The pose is built from the start values.
    const uint32_t count = values != nullptr ? constant.m_ValueArrayCount : 0;
    FillHumanPose(
        [&](int slot, float missing) {
            const int32_t index = SlotCurve(constant, slot, count);
            return index < 0 ? missing : values[index].m_Start;
        },
        pose);
}

float ComputeClipTime(float time, float startTime, float stopTime, float cycleOffset, bool loop, float speed, float& normalizedTime,
                      float& wholeCycles, bool negativeTime)
{
    const float shifted = time + cycleOffset;
    const float whole = std::trunc(shifted);
    wholeCycles = whole;
    float u;
    if (loop)
    {
        // With no offset, 2.3 splits into whole 2 and u 0.3; -0.25 truncates to 0 and its fraction
        // -0.25 is moved up to 0.75.
        u = shifted - whole;
        if (negativeTime)
            u += 1.0f;
    }
    else
        u = std::min(std::max(time, 0.0f), 1.0f);
    // Negative speed plays the range from its end. For a range of 1 to 3 seconds, u = 0.25 gives
    // 1.5 seconds forwards and 2.5 backwards.
    if (std::signbit(speed))
        u = 1.0f - u;
    normalizedTime = u;
    const float clipTime = startTime + (stopTime - startTime) * u;
    // A stored range or offset that is not a number must not reach the clip
    // memory, whose curves a NaN time would freeze.
    if (!std::isfinite(clipTime))
    {
        normalizedTime = 0.0f;
        return std::isfinite(startTime) ? startTime : 0.0f;
    }
    return clipTime;
}

namespace
{
// Samples just the seven curves of one group at clipTime, which is cheaper than evaluating the
// whole clip when a single transform is needed.
xform EvaluateGroup(const ClipMuscleConstant& c, ClipMemory& memory, float clipTime, int first)
{
    const Clip* clip = c.m_Clip.Get();
    // A null clip gives a count of 0, so SlotCurve rejects each slot and the clip pointer is not
    // dereferenced in the lambda.
    const uint64_t count = clip != nullptr ? GetClipCurveCount(*clip) : 0;
    ClipInput input;
    input.m_Time = clipTime;
    return ReadTransformGroup(first, [&](int slot, float missing) {
        const int32_t index = SlotCurve(c, slot, count);
        return index < 0 ? missing : EvaluateClipAtIndex(*clip, input, memory, uint32_t(index));
    });
}
}  // namespace

xform EvaluateMotion(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime)
{
    return EvaluateGroup(constant, memory, clipTime, 0);
}
xform EvaluateRoot(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime)
{
    return EvaluateGroup(constant, memory, clipTime, 7);
}
// The goal is relative to the clip's root; compose it with EvaluateRoot at the same time to place
// it in clip space.
xform EvaluateGoal(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime, int goal)
{
    return EvaluateGroup(constant, memory, clipTime, 14 + 7 * goal);
}

// Fills the values behind GetMotionStartX, GetRootStartX and their stop counterparts by sampling
// every curve at both ends of the range. It must be run again when the start or stop time changes.
void InitClipMuscleDeltaValues(ClipMuscleConstant& constant)
{
    const Clip* clip = constant.m_Clip.Get();
    ValueDelta* deltas = constant.m_ValueArrayDelta.Get();
    if (clip == nullptr || deltas == nullptr)
        return;
    memory::KinetraAllocator alloc(kMemTempAlloc);
    ClipOutput* atStart = CreateClipOutput(*clip, alloc);
    ClipOutput* atStop = CreateClipOutput(*clip, alloc);
    ClipMemory* mem = CreateClipMemory(*clip, alloc);
    // If an allocation fails, the deltas keep their previous values instead of being half written.
    if (atStart != nullptr && atStop != nullptr && mem != nullptr)
    {
        ClipInput input;
        input.m_Time = constant.m_StartTime;
        EvaluateClip(*clip, input, *mem, *atStart);
        input.m_Time = constant.m_StopTime;
        EvaluateClip(*clip, input, *mem, *atStop);
        // The smallest of the three counts bounds the loop, so neither the delta array nor an
        // output is indexed past its end.
        const uint32_t n = std::min(constant.m_ValueArrayCount, std::min(atStart->m_Count, atStop->m_Count));
        for (uint32_t i = 0; i < n; ++i)
        {
            deltas[i].m_Start = atStart->m_Values[i];
            deltas[i].m_Stop = atStop->m_Values[i];
        }
    }
    DestroyClipMemory(mem, alloc);
    DestroyClipOutput(atStop, alloc);
    DestroyClipOutput(atStart, alloc);
}

void ComputeClipMuscleDeltaPose(const ClipMuscleConstant& constant, float startTime, float stopTime, human::HumanPose& deltaPose,
                                xform& startX, xform& leftFootStartX, xform& rightFootStartX, memory::Allocator& alloc)
{
    const Clip* clip = constant.m_Clip.Get();
    // With no clip, or without memory for sampling, both poses stay at their defaults, and the
    // outputs are still written from them.
    human::HumanPose start, stop;
    if (clip != nullptr)
    {
        ClipOutput* values = CreateClipOutput(*clip, alloc);
        ClipMemory* mem = CreateClipMemory(*clip, alloc);
        if (values != nullptr && mem != nullptr)
        {
            ClipInput input;
            input.m_Time = startTime;
            EvaluateClip(*clip, input, *mem, *values);
            GetHumanPose(constant, values->m_Values, values->m_Count, start);
            input.m_Time = stopTime;
            EvaluateClip(*clip, input, *mem, *values);
            GetHumanPose(constant, values->m_Values, values->m_Count, stop);
        }
        DestroyClipMemory(mem, alloc);
        DestroyClipOutput(values, alloc);
    }
    // The difference is start minus stop, so adding it in full to the stop pose gives the start
    // pose. A muscle at 0.2 at the start and 0.5 at the stop has a delta of -0.3; halfway through
    // the cycle EvaluateClipMuscle adds -0.15.
    human::HumanPoseSub(deltaPose, start, stop);
    startX = start.m_RootX;
    leftFootStartX = start.m_GoalArray[0].m_X;
    rightFootStartX = start.m_GoalArray[1].m_X;
}

void InitClipMuscleDeltaPose(ClipMuscleConstant& constant)
{
    memory::KinetraAllocator alloc(kMemTempAlloc);
    ComputeClipMuscleDeltaPose(constant, constant.m_StartTime, constant.m_StopTime, constant.m_DeltaPose, constant.m_StartX,
                               constant.m_LeftFootStartX, constant.m_RightFootStartX, alloc);
}

void InitClipMuscleAverageSpeed(ClipMuscleConstant& constant, int sampleCount)
{
    // Cleared first, so that each early return below leaves zero speeds rather than old ones.
    constant.m_AverageSpeed = float4Make(0.0f, 0.0f, 0.0f, 0.0f);
    constant.m_AverageAngularSpeed = 0.0f;
    const Clip* clip = constant.m_Clip.Get();
    // A count of 0 would divide by zero: like a negative one, it samples nothing.
    if (sampleCount <= 0 || clip == nullptr)
        return;
    memory::KinetraAllocator alloc(kMemTempAlloc);
    ClipMemory* mem = CreateClipMemory(*clip, alloc);
    if (mem == nullptr)
        return;
    const bool motion = HasMotionCurves(constant);
    // Root-derived samples start from the stored start root; keeping the
    // original orientation takes its whole rotation, not only its heading.
    GroundFrame frame = MakeGroundFrame(constant, constant.m_StartX, constant.m_StartX.t);
    if (constant.m_KeepOriginalOrientation)
    {
        frame.offsetQ = quatNormalize(quatMul(OrientationOffset(constant.m_OrientationOffsetY), quatConj(constant.m_StartX.q)));
        const bool bakeQ = frame.bakeQ;
        // Baking is switched off for this one call; otherwise Reduce would hand back the old start
        // rotation instead of one built from the new offset.
        frame.bakeQ = false;
        frame.start.q = frame.Reduce(constant.m_StartX).q;
        frame.bakeQ = bakeQ;
    }
    // Every root-derived sample then takes this one rotation, so the average turn is 0 and travel
    // is measured along the clip's start heading, without the orientation offset.
    if (constant.m_LoopBlendOrientation)
        frame.start.q = Heading(constant.m_StartX.q);
    const float step = (constant.m_StopTime - constant.m_StartTime) / float(sampleCount);
    auto sample = [&](int i) {
        const float t = constant.m_StartTime + float(i) * step;
        // Motion curves are used as they are and take precedence; the ground frame applies only to
        // samples derived from the root.
        return motion ? EvaluateMotion(constant, *mem, t) : frame.Reduce(EvaluateRoot(constant, *mem, t));
    };
    double velocity[3] = {0.0, 0.0, 0.0};
    double angular = 0.0;
    xform a = sample(0);
    // A range of zero length skips the loop, which would divide by step, and leaves both averages
    // at 0.
    for (int i = 1; i <= sampleCount && step != 0.0f; ++i)
    {
        const xform b = sample(i);
        // Each step is expressed in the frame of the sample before it, so walking in a circle
        // averages to a steady forward speed instead of cancelling out.
        const xform d = InvMul(a, b);
        velocity[0] += d.t.x / step;
        velocity[1] += d.t.y / step;
        velocity[2] += d.t.z / step;
        // Half the turn about y, doubled on the next line. A 20 degree turn in a 0.1 second step
        // gives 0.1745 here and 3.49 radians per second. The ratio is the same for q and -q; a w
        // of 0 is half a turn, with its sign taken from y.
        const float turn = d.q.w != 0.0f ? std::atan(d.q.y / d.q.w) : (d.q.y == 0.0f ? 0.0f : std::copysign(kPi * 0.5f, d.q.y));
        angular += 2.0 * turn / step;
        a = b;
    }
    DestroyClipMemory(mem, alloc);
    float4 speed = float4Make(float(velocity[0] / sampleCount), float(velocity[1] / sampleCount), float(velocity[2] / sampleCount), 0.0f);
    float angularSpeed = float(angular / sampleCount);
    if (constant.m_Mirror)
    {
        speed.x = -speed.x;
        angularSpeed = -angularSpeed;
    }
    // Movement baked into the pose must not appear as travel as well. This also covers motion
    // curves, whose samples did not pass through the ground frame.
    if (constant.m_LoopBlendPositionY)
        speed.y = 0.0f;
    if (constant.m_LoopBlendPositionXZ)
        speed.x = speed.z = 0.0f;
    constant.m_AverageSpeed = speed;
    constant.m_AverageAngularSpeed = angularSpeed;
}

// Repeats a transform n times. A count of 0 or less gives the identity; n = 1 returns x with its
// own scale, while higher powers have unit scale.
xform xformPow(const xform& x, int32_t n)
{
    xform base = x;
    base.s = float4Make(1.0f, 1.0f, 1.0f, 1.0f);
    if (n <= 0)
        return xform();
    if (n == 1)
        return x;
    xform r = base;
    if (n <= 8)
    {
        for (int32_t i = 1; i < n; ++i)
            r = Mul(r, base);
        return r;
    }
    // Powers of one transform commute, so squaring gives the same product up
    // to rounding, in log2(n) steps.
    r = xform();
    uint32_t e = uint32_t(n);
    // Multiplies in the squares picked by the bits of n: 13 is binary 1101, so r becomes the 1st,
    // then the 5th, then the 13th power. The test before squaring skips a last square that would
    // go unused.
    while (e != 0)
    {
        if (e & 1u)
            r = Mul(r, base);
        e >>= 1;
        if (e != 0)
            base = Mul(base, base);
    }
    return r;
}

xform GetDeltaX(const xform& current, const xform& previous, const xform& start, const xform& stop, int32_t n)
{
    // No boundary was crossed, so the two transforms lie in the same cycle and are compared
    // directly.
    if (n == 0)
        return InvMul(previous, current);
    if (n < 0)
        n = 1;
    // Chains the rest of the previous cycle, n - 1 full cycles and the part of the current one. If
    // a clip travels from 0 to 2, with previous at 1.5 and current at 0.5, one crossing gives 0.5
    // + 0.5 = 1 and three give 0.5 + 4 + 0.5 = 5.
    xform d = InvMul(previous, stop);
    if (n > 1)
        d = Mul(d, xformPow(InvMul(start, stop), n - 1));
    return Mul(d, InvMul(start, current));
}

void EvaluateClipRootMotionDeltaX(const ClipMuscleConstant& c, const ClipMuscleInput& in, MotionOutput& out, ClipMemory& memory)
{
    const bool motion = HasMotionCurves(c);
    const bool root = HasRootCurves(c);
    // A clip with neither motion nor root curves writes just these three fields; the delta time
    // and the start and stop transforms keep what they held.
    out.m_MotionX = xform();
    out.m_Velocity = float4Make(0.0f, 0.0f, 0.0f, 0.0f);
    out.m_AngularVelocity = out.m_Velocity;
    if (!motion && !root)
        return;
    const ClipTimes t = ComputeTimes(c, in);
    xform start, stop, previous, current;
    if (motion)
    {
        start = GetMotionStartX(c);
        stop = GetMotionStopX(c);
        previous = EvaluateMotion(c, memory, t.previous);
        current = EvaluateMotion(c, memory, t.current);
    }
    else
    {
        const xform rootStart = GetRootStartX(c);
        // The feet do not enter the reference height here, unlike in MuscleGroundFrame; a constant
        // height offset cancels out of the step's delta.
        const GroundFrame frame = MakeGroundFrame(c, rootStart, rootStart.t);
        start = frame.Reduce(rootStart);
        stop = frame.Reduce(GetRootStopX(c));
        previous = frame.Reduce(EvaluateRoot(c, memory, t.previous));
        current = frame.Reduce(EvaluateRoot(c, memory, t.current));
    }
    out.m_MotionX = current;
    out.m_MotionStartX = start;
    out.m_MotionStopX = stop;
    xform dx = StepDelta(c, in, t, previous, current, start, stop);
    // This also applies to a clip that has both kinds of curves, even though its step came from
    // the motion curves.
    if (root)
    {
        // Root curves move the character on the ground only: a turn about the
        // vertical axis, and none of what the pose keeps baked.
        const float w = dx.q.w != 0.0f ? dx.q.w : 1e-6f;
        // The ratio y / w is the tangent of half the turn, so normalizing (0, y / w, 0, 1)
        // rebuilds the turn about y with tilt dropped. For y = w = 0.7071 the ratio is 1, a turn
        // of 90 degrees.
        float4 r = float4Make(0.0f, dx.q.y / w, 0.0f, 0.0f);
        if (c.m_LoopBlendPositionY)
            dx.t.y = 0.0f;
        if (c.m_LoopBlendPositionXZ)
            dx.t.x = dx.t.z = 0.0f;
        if (c.m_LoopBlendOrientation)
            r.y = 0.0f;
        dx.q = quatNormalize(float4Make(r.x, r.y, r.z, 1.0f));
    }
    SetStepVelocities(c, in, t, dx, out);
}

// Stores the previous transforms straight from the clip, the feet still relative to their root.
// EvaluateClipMuscle expects them in this form and must be given the same input, so that both
// calls derive the same previous time.
void EvaluateClipMusclePrevTime(const ClipMuscleConstant& c, const ClipMuscleInput& in, MotionOutput& out, ClipMemory& memory)
{
    const ClipTimes t = ComputeTimes(c, in);
    out.m_PrevMotionX = EvaluateMotion(c, memory, t.previous);
    out.m_PrevRootX = EvaluateRoot(c, memory, t.previous);
    out.m_PrevLeftFootX = EvaluateGoal(c, memory, t.previous, 0);
    out.m_PrevRightFootX = EvaluateGoal(c, memory, t.previous, 1);
}

namespace
{
// Distance and turn between a foot at the previous time and the same foot
// now, brought into the previous motion frame by the step's delta.
void FootSpeed(const xform& previous, const xform& current, const xform& dx, float dt, float& speedT, float& speedQ)
{
    if (dt == 0.0f)
    {
        speedT = speedQ = 0.0f;
        return;
    }
    // The current foot is relative to the current motion frame; dx carries it into the previous
    // one, where the earlier foot is. A foot planted on the ground while the character moves over
    // it therefore measures close to 0.
    const xform now = Mul(dx, current);
    const float4 d = now.t - previous.t;
    const float scale = current.s.x != 0.0f ? std::fabs(current.s.x) : 1.0f;
    const float4 turn = quatNormalize(quatMul(quatConj(previous.q), now.q));
    // The absolute value picks the shorter of the two equivalent turns, and the minimum keeps
    // rounding above 1 from making acos return NaN. A w of 0.9659 gives 30 degrees.
    const float angle = 2.0f * std::acos(std::min(std::fabs(turn.w), 1.0f));
    // Speeds are magnitudes: a clip played backwards moves its feet as fast.
    const float time = std::fabs(dt);
    speedT = std::sqrt(dot3(d, d)) / scale / time;
    speedQ = angle / time;
}
}  // namespace

void EvaluateClipMuscle(const ClipMuscleConstant& c, const ClipMuscleInput& in, const ClipOutput& values, MotionOutput& out,
                        human::HumanPose& pose, ClipMemory& memory)
{
    const ClipTimes t = ComputeTimes(c, in);
    // The clip's own mirroring and the requested one cancel when both are set.
    const bool mirror = in.m_Mirror != c.m_Mirror;
    const bool motion = HasMotionCurves(c);
    const bool loopBlend = c.m_LoopTime && c.m_LoopBlend;

    // The values must be the clip sampled at this input's current time, because the pose is
    // combined below with transforms evaluated for that time.
    GetHumanPose(c, values.m_Values, values.m_Count, pose);

    xform current, previous, start, stop;
    GroundFrame frame;
    if (motion)
    {
        current = EvaluateMotion(c, memory, t.current);
        // Written by EvaluateClipMusclePrevTime, which must have run on this output for the same
        // step.
        previous = out.m_PrevMotionX;
        start = GetMotionStartX(c);
        stop = GetMotionStopX(c);
        out.m_RootXZWeight = 0.0f;
    }
    else
    {
        frame = MuscleGroundFrame(c);
        current = frame.Reduce(pose.m_RootX);
        previous = frame.Reduce(out.m_PrevRootX);
        start = frame.Reduce(c.m_StartX);
        // The delta pose's root is inverse(stop root) * start root, so this
        // restores the clip's stop root.
        stop = frame.Reduce(Mul(c.m_StartX, Inv(c.m_DeltaPose.m_RootX)));
        out.m_RootXZWeight = c.m_LoopBlendPositionXZ ? 0.0f : 1.0f;
    }

    xform motionFrame = current;
    if (loopBlend)
    {
        human::HumanPose weighted;
        human::HumanPoseWeight(weighted, c.m_DeltaPose, t.currentU);
        human::HumanPoseAdd(pose, pose, weighted);
        // The root is taken out of a motion frame that is carried, by the same
        // fraction, from the cycle's stop back onto its start: at u = 0 that is
        // the motion transform itself (the plain rule), at u = 1 it is the
        // stop turned onto the start, where the corrected root also ends, so
        // over a cycle the body returns to its start pose and every bit of
        // travel and turning stays in the root motion.
        motionFrame = Mul(current, WeightX(InvMul(stop, start), t.currentU));
    }
    // From here the root is relative to the motion frame. This follows the loop correction, which
    // works on the root in clip space.
    pose.m_RootX = InvMul(motionFrame, pose.m_RootX);
    pose.m_RootX.s = float4Make(1.0f, 1.0f, 1.0f, 1.0f);
    for (int g = 0; g < human::kLastGoal; ++g)
    {
        // Goals start out relative to the root and must use the root just updated, so that they
        // end in the same motion frame.
        const xform goal = Mul(pose.m_RootX, pose.m_GoalArray[g].m_X);
        pose.m_GoalArray[g].m_X.t = goal.t;
        pose.m_GoalArray[g].m_X.q = goal.q;
    }

    // Uses current and not motionFrame: the loop correction shapes the pose, while the step keeps
    // the clip's full travel.
    const xform dx = StepDelta(c, in, t, previous, current, start, stop);
    SetStepVelocities(c, in, t, dx, out);
    out.m_MotionX = current;
    out.m_MotionStartX = start;
    out.m_MotionStopX = stop;

    // The previous root in the previous motion frame. It carries the previous feet from root space
    // into that frame, the one FootSpeed compares in. The feet are replaced in place, so a second
    // call without fresh previous transforms would carry them twice.
    const xform previousRoot = InvMul(previous, out.m_PrevRootX);
    out.m_PrevLeftFootX = Mul(previousRoot, out.m_PrevLeftFootX);
    out.m_PrevRightFootX = Mul(previousRoot, out.m_PrevRightFootX);

    // Match target.
    {
        const float targetState = Finite(in.m_TargetTime);
        float targetU, targetWhole;
        const float clipTime = ComputeClipTime(targetState, c.m_StartTime, c.m_StopTime, c.m_CycleOffset + in.m_CycleOffset, c.m_LoopTime,
                                               in.m_Speed, targetU, targetWhole, t.negative);
        // The index is clamped to 0 for the motion transform, 1 for the root and 2 to 5 for the
        // four goals.
        const int index = std::min(std::max(int(in.m_TargetIndex), 0), 5);
        xform target;
        if (index == 0)
            target = motion ? EvaluateMotion(c, memory, clipTime) : frame.Reduce(EvaluateRoot(c, memory, clipTime));
        else if (index == 1)
            target = EvaluateRoot(c, memory, clipTime);
        else
        {
            int goal = index - 2;
            // The target is mirrored further down, so the opposite limb is sampled here. Index 2
            // asks for the left foot, goal 0, and reads goal 1.
            if (mirror)
                goal ^= 1;
            target = Mul(EvaluateRoot(c, memory, clipTime), EvaluateGoal(c, memory, clipTime, goal));
        }
        if (loopBlend && targetWhole > t.currentWhole)
        {
            // Each whole cycle ahead moves the motion on by one cycle's travel
            // (stop taken back onto start), so the target is carried that far
            // in front of the clip's own frame.
            const int32_t cycles = SaturatingCount(targetWhole - t.currentWhole);
            // The cycle's travel is taken in clip space and applied in front of the target. With
            // travel from 0 to 2, a target at 0.5 two cycles ahead moves to 4.5; seen from a
            // current position of 1.5 it is 3 away.
            target = Mul(xformPow(Mul(stop, Inv(start)), cycles), target);
        }
        out.m_TargetX = InvMul(current, target);
    }

    // A separate copy, mirrored along with the feet so that FootSpeed compares both feet and the
    // step on the same side.
    xform footDelta = dx;
    if (mirror)
    {
        human::HumanPoseMirror(pose, pose);
        // Mirrors what SetStepVelocities stored, by the same rule as MirrorT and MirrorQ. The
        // motion, start and stop transforms in the output are not mirrored.
        out.m_Velocity.x = -out.m_Velocity.x;
        out.m_AngularVelocity.y = -out.m_AngularVelocity.y;
        out.m_AngularVelocity.z = -out.m_AngularVelocity.z;
        // Saved because the next line overwrites it; the feet change sides as well as being
        // reflected.
        const xform left = out.m_PrevLeftFootX;
        out.m_PrevLeftFootX = MirrorX(out.m_PrevRightFootX);
        out.m_PrevRightFootX = MirrorX(left);
        out.m_TargetX = MirrorX(out.m_TargetX);
        footDelta = MirrorX(dx);
    }
    // Comes after mirroring, so that each speed belongs to the foot on that side of the resulting
    // pose.
    FootSpeed(out.m_PrevLeftFootX, pose.m_GoalArray[0].m_X, footDelta, out.m_DeltaTime, out.m_LeftFootSpeedT, out.m_LeftFootSpeedQ);
    FootSpeed(out.m_PrevRightFootX, pose.m_GoalArray[1].m_X, footDelta, out.m_DeltaTime, out.m_RightFootSpeedT, out.m_RightFootSpeedQ);
}
}  // namespace animation
}  // namespace kinetra
