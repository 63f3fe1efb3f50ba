#include "Runtime/AnimationRuntime/Avatar/AvatarValues.h"

namespace kinetra
{
namespace animation
{
namespace
{
bool InRange(int32_t index, uint32_t count)
{
    return index >= 0 && static_cast<uint32_t>(index) < count;
}
}  // namespace

void ValueFromSkeletonPose(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& pose, const SkeletonTQSMap* map, ValueArray& values)
{
    if (map == nullptr)
        return;
    const uint32_t count = skeleton.m_Count < pose.m_Count ? skeleton.m_Count : pose.m_Count;
    for (uint32_t i = 0; i < count; ++i)
    {
        const math::xform& x = pose.m_X[i];
        if (InRange(map[i].m_TIndex, values.m_PositionCount))
            values.m_PositionValues[map[i].m_TIndex] = math::float4Make(x.t.x, x.t.y, x.t.z, 0.0f);
        if (InRange(map[i].m_QIndex, values.m_QuaternionCount))
            values.m_QuaternionValues[map[i].m_QIndex] = x.q;
        if (InRange(map[i].m_SIndex, values.m_ScaleCount))
            values.m_ScaleValues[map[i].m_SIndex] = math::float4Make(x.s.x, x.s.y, x.s.z, 1.0f);
    }
}

void SkeletonPoseFromValue(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& defaultPose, const ValueArray& values,
                           const SkeletonTQSMap* map, skeleton::SkeletonPose& out, const int32_t* humanReverseIndex, bool skipRoot)
{
    uint32_t count = skeleton.m_Count < out.m_Count ? skeleton.m_Count : out.m_Count;
    count = count < defaultPose.m_Count ? count : defaultPose.m_Count;
    for (uint32_t i = skipRoot ? 1u : 0u; i < count; ++i)
    {
        if (humanReverseIndex != nullptr && humanReverseIndex[i] != -1)
            continue;
        const math::xform& fallback = defaultPose.m_X[i];
        math::xform& x = out.m_X[i];
        const SkeletonTQSMap entry = map != nullptr ? map[i] : SkeletonTQSMap();
        x.t = InRange(entry.m_TIndex, values.m_PositionCount) ? values.m_PositionValues[entry.m_TIndex] : fallback.t;
        x.q = InRange(entry.m_QIndex, values.m_QuaternionCount) ? values.m_QuaternionValues[entry.m_QIndex] : fallback.q;
        x.s = InRange(entry.m_SIndex, values.m_ScaleCount) ? values.m_ScaleValues[entry.m_SIndex] : fallback.s;
    }
}
}  // namespace animation
}  // namespace kinetra
