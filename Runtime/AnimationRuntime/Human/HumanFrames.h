// Helpers the humanoid solvers share: a node's axes record, its axes frame
// in a pose and positions with their fourth component cleared.
#pragma once

#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"

namespace kinetra
{
namespace human
{
// The fourth component takes no part in rotations or lengths.
inline math::float4 AsPosition(const math::float4& v)
{
    return math::float4Make(v.x, v.y, v.z, 0.0f);
}

// Null for a node without axes.
inline const math::Axes* SkeletonNodeAxes(const skeleton::Skeleton* skel, int32_t node)
{
    const int32_t id = skel->m_Node[node].m_AxesId;
    return id < 0 ? nullptr : &skel->m_AxesArray[id];
}

inline math::float4 NodePostQ(const skeleton::Skeleton* skel, int32_t node)
{
    const math::Axes* axes = SkeletonNodeAxes(skel, node);
    return axes == nullptr ? math::quatIdentity() : axes->m_PostQ;
}

// The node's rotation in the pose turned by its axes post-rotation: the
// frame goals, hints and looks are measured in.
inline math::float4 BoneFrame(const skeleton::Skeleton* skel, const skeleton::SkeletonPose* pose, int32_t node)
{
    return math::quatNormalize(math::quatMul(pose->m_X[node].q, NodePostQ(skel, node)));
}
}  // namespace human
}  // namespace kinetra
