/*
 * Moves animated values between three forms: local skeleton poses, flat value arrays with one
 * array per kind, and the float curves sampled from a clip. Index tables link the forms, and a
 * negative index marks a channel that is not bound. Reads of an unbound channel fall back to a
 * default pose or default value, and writes to one are dropped. ValuesFromClip also fills a mask
 * of what was set, and DeltasFromClip takes such a mask to choose the values whose start and stop
 * it writes.
 */
#include "Runtime/AnimationRuntime/Avatar/AvatarValues.h"

#include <cmath>
#include <cstring>

namespace kinetra
{
namespace animation
{
namespace
{
// The sign is tested before the cast, so -1 for an unbound channel fails just like an index past
// the end.
bool InRange(int32_t index, uint32_t count)
{
    return index >= 0 && static_cast<uint32_t>(index) < count;
}

// Each channel is written on its own, so a node with only its rotation bound leaves the other
// arrays alone. The fourth component is 0 for positions and 1 for scales, the same padding that
// ValuesFromClip uses.
void WriteNodeValues(const math::xform& x, const SkeletonTQSMap& entry, ValueArray& values)
{
    if (InRange(entry.m_TIndex, values.m_PositionCount))
        values.m_PositionValues[entry.m_TIndex] = math::float4Make(x.t.x, x.t.y, x.t.z, 0.0f);
    if (InRange(entry.m_QIndex, values.m_QuaternionCount))
        values.m_QuaternionValues[entry.m_QIndex] = x.q;
    if (InRange(entry.m_SIndex, values.m_ScaleCount))
        values.m_ScaleValues[entry.m_SIndex] = math::float4Make(x.s.x, x.s.y, x.s.z, 1.0f);
}

// Falls back per channel, not per node: with a rotation index of 5 and the other two at -1, the
// rotation is quaternion value 5 while translation and scale come from the fallback.
void ReadNodeValues(const math::xform& fallback, const SkeletonTQSMap& entry, const ValueArray& values, math::xform& x)
{
    x.t = InRange(entry.m_TIndex, values.m_PositionCount) ? values.m_PositionValues[entry.m_TIndex] : fallback.t;
    x.q = InRange(entry.m_QIndex, values.m_QuaternionCount) ? values.m_QuaternionValues[entry.m_QIndex] : fallback.q;
    x.s = InRange(entry.m_SIndex, values.m_ScaleCount) ? values.m_ScaleValues[entry.m_SIndex] : fallback.s;
}

// The first sampled curve of a value, or -1 when the value is unbound or its
// curves would run past the sampled ones.
int32_t CurveOf(const int16_t* table, uint32_t value, uint32_t width, uint32_t curveCount)
{
    const int32_t k = table != nullptr ? table[value] : -1;
    // All width curves must fit: with 10 curves and a width of 3, a first curve of 7 is accepted
    // (7 + 3 = 10) and 8 gives -1.
    return k >= 0 && static_cast<uint32_t>(k) + width <= curveCount ? k : -1;
}

// The width is a template argument so that each kind's loop is straight-line
// code: the gather is the whole cost of a frame's clip, and a branch on the
// width per value made it half as slow again.
template<uint32_t kWidth>
void VectorsFromClip(uint32_t count, const int16_t* table, float w, const float* f, uint32_t curveCount, const math::float4* defaults,
                     uint32_t defaultCount, math::float4* out, bool* mask, bool unboundMask)
{
    // Without a table the whole kind is unbound. A slot beyond the defaults keeps what out already
    // held, but its mask entry is still set.
    if (table == nullptr)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            if (i < defaultCount)
                out[i] = defaults[i];
            mask[i] = unboundMask;
        }
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t k = table[i];
        // The same test as CurveOf. It also protects a null f, because the caller then passes a
        // curve count of 0 and no index can pass.
        if (k >= 0 && static_cast<uint32_t>(k) + kWidth <= curveCount)
        {
            // For a width of 3 the fourth curve is not read, as it may belong to another value or
            // lie past the end; w fills the component instead.
            out[i] = math::float4Make(f[k], f[k + 1], f[k + 2], kWidth == 4 ? f[k + 3] : w);
            mask[i] = true;
        }
        else
        {
            if (i < defaultCount)
                out[i] = defaults[i];
            mask[i] = unboundMask;
        }
    }
}

// Slots that are masked out or unbound keep their start and stop. The mask is read for each of the
// count slots, so it must be at least that long.
void VectorDeltas(uint32_t count, const int16_t* table, uint32_t width, float w, const ValueDelta* deltas, uint32_t deltaCount,
                  const bool* mask, math::float4* start, math::float4* stop)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t k = CurveOf(table, i, width, deltaCount);
        // The mask alone is not enough: ValuesFromClip called with unboundMask true also sets it
        // for values that have no curve.
        if (!mask[i] || k < 0)
            continue;
        start[i] = math::float4Make(deltas[k].m_Start, deltas[k + 1].m_Start, deltas[k + 2].m_Start, width == 4 ? deltas[k + 3].m_Start : w);
        stop[i] = math::float4Make(deltas[k].m_Stop, deltas[k + 1].m_Stop, deltas[k + 2].m_Stop, width == 4 ? deltas[k + 3].m_Stop : w);
    }
}
}  // namespace

// Node i uses map entry i, so the map needs an entry for each node up to the smaller of the two
// counts.
void ValueFromSkeletonPose(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& pose, const SkeletonTQSMap* map, ValueArray& values)
{
    if (map == nullptr)
        return;
    const uint32_t count = skeleton.m_Count < pose.m_Count ? skeleton.m_Count : pose.m_Count;
    for (uint32_t i = 0; i < count; ++i)
    {
        WriteNodeValues(pose.m_X[i], map[i], values);
    }
}

// Fills local transforms for the nodes that skeleton, default pose and output have in common.
// Skipped nodes, which are the root with skipRoot and those with a human counterpart in
// humanReverseIndex, keep what out already holds, so a pose written there earlier survives.
void SkeletonPoseFromValue(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& defaultPose, const ValueArray& values,
                           const SkeletonTQSMap* map, skeleton::SkeletonPose& out, const int32_t* humanReverseIndex, bool skipRoot)
{
    uint32_t count = skeleton.m_Count < out.m_Count ? skeleton.m_Count : out.m_Count;
    count = count < defaultPose.m_Count ? count : defaultPose.m_Count;
    for (uint32_t i = skipRoot ? 1u : 0u; i < count; ++i)
    {
        if (humanReverseIndex != nullptr && humanReverseIndex[i] != -1)
            continue;
        ReadNodeValues(defaultPose.m_X[i], map != nullptr ? map[i] : SkeletonTQSMap(), values, out.m_X[i]);
    }
}

// Fills the chain from node up towards the root, stopping before stopNode: with parents 6 to 4 to
// 1 to 0 and stopNode 0, nodes 1, 4 and 6 are written in that order. nodeMap leads from this
// skeleton's nodes to those of defaultPose and map, and must not be null.
void SkeletonPoseFromValue(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& defaultPose, const ValueArray& values,
                           const SkeletonTQSMap* map, const int32_t* nodeMap, skeleton::SkeletonPose& out, int32_t node, int32_t stopNode)
{
    const uint32_t count = skeleton.m_Count < out.m_Count ? skeleton.m_Count : out.m_Count;
    if (node == -1 || node == stopNode || !InRange(node, count))
        return;
    // Parents come before their children; anything else would never end.
    const int32_t parent = skeleton.m_Node[node].m_ParentId;
    // A root's parent of -1 passes this test too, and the recursive call returns at once.
    if (parent < node)
        SkeletonPoseFromValue(skeleton, defaultPose, values, map, nodeMap, out, parent, stopNode);
    const int32_t target = nodeMap[node];
    // A node without a counterpart is left as it was, but its ancestors have already been filled.
    if (!InRange(target, defaultPose.m_Count))
        return;
    ReadNodeValues(defaultPose.m_X[target], map != nullptr ? map[target] : SkeletonTQSMap(), values, out.m_X[node]);
}

// The opposite direction of the chain version above, as a loop from node upwards that also
// excludes stopNode. The map must cover each target that nodeMap can give, since only negative
// targets are filtered out here.
void ValueFromSkeletonPose(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& pose, const SkeletonTQSMap* map,
                           const int32_t* nodeMap, ValueArray& values, int32_t node, int32_t stopNode)
{
    if (map == nullptr)
        return;
    const uint32_t count = skeleton.m_Count < pose.m_Count ? skeleton.m_Count : pose.m_Count;
    for (int32_t i = node; i != -1 && i != stopNode && InRange(i, count);)
    {
        const int32_t target = nodeMap[i];
        if (target >= 0)
            WriteNodeValues(pose.m_X[i], map[target], values);
        const int32_t parent = skeleton.m_Node[i].m_ParentId;
        // A parent that does not come before its child could make the loop circle forever, so the
        // walk ends there.
        if (parent >= i)
            break;
        i = parent;
    }
}

// Gives each slot of out its sampled curves, or its default when it has none. The mask becomes
// true for sampled slots and takes unboundMask for the others; it must have room for as many
// entries as out.
void ValuesFromClip(const ValueArray& defaults, const ClipMuscleConstant& clip, const ClipOutput& output, const ClipBindings& bindings,
                    int32_t integerStride, ValueArray& out, ValueArrayMask& outMask, bool unboundMask)
{
    (void)clip;
    const float* f = output.m_Values;
    // A null sample buffer counts as zero curves, which sends each value to its default.
    const uint32_t curves = f != nullptr ? output.m_Count : 0;
    VectorsFromClip<3>(out.m_PositionCount, bindings.m_PositionIndex, 0.0f, f, curves, defaults.m_PositionValues.Get(), defaults.m_PositionCount,
                       out.m_PositionValues.Get(), outMask.m_PositionValues.Get(), unboundMask);
    VectorsFromClip<4>(out.m_QuaternionCount, bindings.m_QuaternionIndex, 0.0f, f, curves, defaults.m_QuaternionValues.Get(),
                       defaults.m_QuaternionCount, out.m_QuaternionValues.Get(), outMask.m_QuaternionValues.Get(), unboundMask);
    VectorsFromClip<3>(out.m_ScaleCount, bindings.m_ScaleIndex, 1.0f, f, curves, defaults.m_ScaleValues.Get(), defaults.m_ScaleCount,
                       out.m_ScaleValues.Get(), outMask.m_ScaleValues.Get(), unboundMask);
    for (uint32_t i = 0; i < out.m_FloatCount; ++i)
    {
        const int32_t k = CurveOf(bindings.m_FloatIndex, i, 1, curves);
        if (k >= 0)
            out.m_FloatValues[i] = f[k];
        else if (i < defaults.m_FloatCount)
            out.m_FloatValues[i] = defaults.m_FloatValues[i];
        outMask.m_FloatValues[i] = k >= 0 || unboundMask;
    }
    const unsigned char* table = static_cast<const unsigned char*>(bindings.m_IntegerTable);
    for (uint32_t i = 0; i < out.m_IntCount; ++i)
    {
        const int32_t k = CurveOf(bindings.m_IntIndex, i, 1, curves);
        // The curve's value picks a record: NaN, or a record the table does
        // not have, picks none.
        const float picked = k >= 0 ? std::trunc(f[k]) : -1.0f;
        // With a stride of 12, a curve value of 2.7 truncates to record 2 and the integer is
        // copied from bytes 24 to 27. A value of -0.5 truncates to minus zero, which passes the
        // comparison and picks record 0. An unbound value carries -1 and fails it.
        const bool found = table != nullptr && integerStride > 0 && picked >= 0.0f && picked < static_cast<float>(bindings.m_IntegerTableCount);
        if (found)
            std::memcpy(&out.m_IntValues[i], table + static_cast<size_t>(picked) * static_cast<size_t>(integerStride), sizeof(int32_t));
        else if (i < defaults.m_IntCount)
            out.m_IntValues[i] = defaults.m_IntValues[i];
        outMask.m_IntValues[i] = found || unboundMask;
    }
}

// Uses the same curve indices as ValuesFromClip, but reads the start and stop that the clip stores
// per curve. Integers are not handled, so those in start and stop stay as they were.
void DeltasFromClip(const ClipMuscleConstant& clip, const ClipBindings& bindings, const ValueArrayMask& mask, ValueArray& start, ValueArray& stop)
{
    const ValueDelta* deltas = clip.m_ValueArrayDelta.Get();
    // A clip without deltas counts as zero curves, so CurveOf rejects each index and nothing is
    // written.
    const uint32_t count = deltas != nullptr ? clip.m_ValueArrayCount : 0;
    VectorDeltas(start.m_PositionCount < stop.m_PositionCount ? start.m_PositionCount : stop.m_PositionCount, bindings.m_PositionIndex, 3, 0.0f,
                 deltas, count, mask.m_PositionValues.Get(), start.m_PositionValues.Get(), stop.m_PositionValues.Get());
    VectorDeltas(start.m_QuaternionCount < stop.m_QuaternionCount ? start.m_QuaternionCount : stop.m_QuaternionCount, bindings.m_QuaternionIndex,
                 4, 0.0f, deltas, count, mask.m_QuaternionValues.Get(), start.m_QuaternionValues.Get(), stop.m_QuaternionValues.Get());
    VectorDeltas(start.m_ScaleCount < stop.m_ScaleCount ? start.m_ScaleCount : stop.m_ScaleCount, bindings.m_ScaleIndex, 3, 1.0f, deltas, count,
                 mask.m_ScaleValues.Get(), start.m_ScaleValues.Get(), stop.m_ScaleValues.Get());
    const uint32_t floats = start.m_FloatCount < stop.m_FloatCount ? start.m_FloatCount : stop.m_FloatCount;
    for (uint32_t i = 0; i < floats; ++i)
    {
        const int32_t k = CurveOf(bindings.m_FloatIndex, i, 1, count);
        if (!mask.m_FloatValues[i] || k < 0)
            continue;
        start.m_FloatValues[i] = deltas[k].m_Start;
        stop.m_FloatValues[i] = deltas[k].m_Stop;
    }
}
}  // namespace animation
}  // namespace kinetra
