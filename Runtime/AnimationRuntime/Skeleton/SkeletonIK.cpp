// Closed-form chain solvers: the limb's two-bone bend by the law of cosines,
// the finger curl of three bones, the stretch of a nearly straight limb and
// the swing of its bend towards a hint.
#include <algorithm>
#include <cassert>
#include <cmath>

#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"

namespace kinetra
{
namespace skeleton
{
using namespace math;

namespace
{
// Below this squared length the limb counts as straight: its bend plane is
// undefined and the joint bends about its own bend axis instead.
constexpr float kStraightCross = 1e-12f;

inline float Length3(const float4& v)
{
    return std::sqrt(dot3(v, v));
}

// x⁴ as the solvers compute it: 2^(4·log2 x), the exponent clamped at -127
// so that 0 gives a tiny positive power rather than an infinite exponent.
inline float Pow4(float x)
{
    float e = 4.0f * std::log2(x);
    if (!(e > -127.0f))
        e = -127.0f;
    return std::exp2(e);
}

// Callers pass a blend weight in [0, 1]; outside that (or NaN) the power of
// (1 - w) is no longer defined, so release builds clamp and NaN counts as 0.
inline float CheckedWeight(float w)
{
    assert(w >= 0.0f && w <= 1.0f);
    if (!(w > 0.0f))
        return 0.0f;
    return w > 1.0f ? 1.0f : w;
}

inline float CosineAtMiddle(float ab, float bc, float ac)
{
    const float c = (ab * ab + bc * bc - ac * ac) / (ab * bc) / 2.0f;
    return std::min(1.0f, std::max(-1.0f, c));
}

// The shortest arc taking direction u onto direction v. Opposite directions
// have none: the arc's formula gives the zero quaternion, which would leave
// the bone pointing straight away from its goal. They turn a half turn about
// the given axis (its part perpendicular to u), or about any perpendicular
// when the axis is parallel to u.
float4 AimArc(const float4& u, const float4& v, const float4& axis)
{
    const float scale = dot3(u, u) * dot3(v, v);
    if (!(scale > 0.0f))
        return quatIdentity();
    const float4 c = cross3(u, v);
    const float4 arc = float4Make(c.x, c.y, c.z, std::sqrt(scale) + dot3(u, v));
    if (dot4(arc, arc) > 1e-10f * scale)
        return quatNormalize(arc);
    const float4 un = normalize3(u);
    float4 p = axis - un * dot3(axis, un);
    if (!(dot3(p, p) > 1e-12f))
        p = cross3(un, std::fabs(un.x) < 0.9f ? float4Make(1.0f, 0.0f, 0.0f, 0.0f) : float4Make(0.0f, 1.0f, 0.0f, 0.0f));
    p = normalize3(p);
    return float4Make(p.x, p.y, p.z, 0.0f);
}

// The bend axis of the node's axes frame (its Z) in the global pose.
float4 BendAxis(const Skeleton* skeleton, const SkeletonPose* global, int32_t node)
{
    const int32_t axesId = skeleton->m_Node[node].m_AxesId;
    const float4 frame = axesId == -1 ? global->m_X[node].q : quatMul(global->m_X[node].q, skeleton->m_AxesArray[axesId].m_PostQ);
    return quatZcos(frame);
}

inline void RecomputeLocal(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local, int32_t node)
{
    SkeletonPoseComputeLocal(skeleton, global, local, node, node);
}

inline float BoneLength(const Skeleton* skeleton, int32_t node)
{
    const int32_t axesId = skeleton->m_Node[node].m_AxesId;
    assert(axesId >= 0 && uint32_t(axesId) < skeleton->m_AxesCount);
    return skeleton->m_AxesArray[axesId].m_Length;
}
}  // namespace

void Skeleton2BoneAdjustLength(const Skeleton* skeleton, int32_t a, int32_t b, int32_t c, const float4& goal, float stretch,
                               SkeletonPose* local, SkeletonPose* global)
{
    (void)skeleton;
    const float4& pa = global->m_X[a].t;
    const float4& pb = global->m_X[b].t;
    const float4& pc = global->m_X[c].t;
    const float length = Length3(pb - pa) + Length3(pc - pb);
    if (!(length > 0.0f) || !(stretch > 0.0f))
        return;
    const float r = Length3(goal - pa) / length;
    if (!(r > 1.0f - stretch))
        return;
    const float f = std::min(1.0f, std::max(0.0f, (r - (1.0f - stretch)) / (2.0f * stretch)));
    const float s = 1.0f + stretch * f * f;
    local->m_X[b].t = local->m_X[b].t * s;
    local->m_X[c].t = local->m_X[c].t * s;
}

void Skeleton2BoneIK(const Skeleton* skeleton, int32_t a, int32_t b, int32_t c, const float4& goal, float weight,
                     SkeletonPose* local, SkeletonPose* global)
{
    const float w = CheckedWeight(weight);
    const float4 qa0 = local->m_X[a].q;
    const float4 qb0 = local->m_X[b].q;

    // The middle joint back to its natural bend: twist kept, side swing
    // removed, bend at 90 %.
    const float4 d = SkeletonGetDoF(skeleton, local, b);
    SkeletonSetDoF(skeleton, local, float4Make(d.x, 0.0f, 0.9f * d.z, 0.0f), b);
    SkeletonPoseComputeGlobal(skeleton, local, global, c, b);

    const float4 vab = global->m_X[b].t - global->m_X[a].t;
    const float4 vbc = global->m_X[c].t - global->m_X[b].t;
    const float4 vac = global->m_X[c].t - global->m_X[a].t;
    const float4 vag = goal - global->m_X[a].t;
    const float lab = Length3(vab), lbc = Length3(vbc);
    // The limb's bend axis, perpendicular to its plane.
    float4 n = cross3(vab, vbc);
    if (dot3(n, n) < kStraightCross * lab * lab * lbc * lbc)
        n = BendAxis(skeleton, global, b);
    n = normalize3(n);
    if (lab > 0.0f && lbc > 0.0f)
    {
        const float theta0 = std::acos(CosineAtMiddle(lab, lbc, Length3(vac)));
        const float theta1 = std::acos(CosineAtMiddle(lab, lbc, Length3(vag)));
        const float h = 0.5f * (theta0 - theta1);
        const float sh = std::sin(h);
        const float4 turn = float4Make(n.x * sh, n.y * sh, n.z * sh, std::cos(h));
        global->m_X[b].q = quatNormalize(quatMul(turn, global->m_X[b].q));
        RecomputeLocal(skeleton, global, local, b);
    }
    local->m_X[b].q = quatLerp(qb0, local->m_X[b].q, w);
    SkeletonPoseComputeGlobal(skeleton, local, global, c, b);

    // A goal straight behind the limb turns it over about its bend axis, in
    // its own plane.
    const float4 vacNow = global->m_X[c].t - global->m_X[a].t;
    global->m_X[a].q = quatNormalize(quatMul(AimArc(vacNow, vag, n), global->m_X[a].q));
    RecomputeLocal(skeleton, global, local, a);
    // The top bone follows the solution faster than linearly in the weight.
    local->m_X[a].q = quatLerp(local->m_X[a].q, qa0, Pow4(1.0f - w));
}

void Skeleton3BoneIK(const Skeleton* skeleton, int32_t a, int32_t b, int32_t c, const float4& goal, float weight,
                     SkeletonPose* local, SkeletonPose* global)
{
    if (!(weight > 0.0f))
        return;
    const float w = CheckedWeight(weight);
    const float4 qa0 = local->m_X[a].q, qb0 = local->m_X[b].q, qc0 = local->m_X[c].q;
    const float total = BoneLength(skeleton, a) + BoneLength(skeleton, b) + BoneLength(skeleton, c);
    float r = total > 0.0f ? Length3(global->m_X[a].t - goal) / total : 1.0f;
    r = std::min(1.0f, std::max(0.0f, r));
    const float curl = 2.0f * Pow4(r) - 1.0f;
    SkeletonSetDoF(skeleton, local, float4Make(0.0f, 0.0f, curl, 0.0f), b);
    SkeletonSetDoF(skeleton, local, float4Make(0.0f, 0.0f, curl, 0.0f), c);
    SkeletonPoseComputeGlobal(skeleton, local, global, c, b);

    const float4 tip = SkeletonNodeEndPoint(skeleton, c, global);
    const float4& pa = global->m_X[a].t;
    global->m_X[a].q = quatNormalize(quatMul(AimArc(tip - pa, goal - pa, BendAxis(skeleton, global, b)), global->m_X[a].q));
    RecomputeLocal(skeleton, global, local, a);

    local->m_X[a].q = quatLerp(qa0, local->m_X[a].q, w);
    local->m_X[b].q = quatLerp(qb0, local->m_X[b].q, w);
    local->m_X[c].q = quatLerp(qc0, local->m_X[c].q, w);
}

void Skeleton2BoneAdjustHint(const Skeleton* skeleton, int32_t a, int32_t b, int32_t c, const float4& hint, float weight,
                             SkeletonPose* local, SkeletonPose* global, float threshold)
{
    const float w = CheckedWeight(weight);
    const float4& pa = global->m_X[a].t;
    const float4& pb = global->m_X[b].t;
    const float4& pc = global->m_X[c].t;
    const float l = Length3(pc - pa);
    if (l == 0.0f)
        return;
    const float4 u = (pc - pa) * (1.0f / l);
    const float4 ab = pb - pa;
    const float4 pB = ab - u * dot3(ab, u);
    const float d = Length3(pB);
    if (d == 0.0f)
        return;
    const float4 ah = hint - pa;
    const float4 pH = ah - u * dot3(ah, u);
    const float dh = Length3(pH);
    if (dh == 0.0f)
        return;
    const float m = (Length3(ab) + Length3(pc - pb)) * threshold;
    // Only a limb bent enough has a bend direction worth turning.
    if (!(d > m))
        return;
    float s = d > 2.0f * m ? 1.0f : 1.0f - (2.0f * m - d) / m;
    s *= w;
    const float4 cr = cross3(pB, pH) * s;
    const float4 turn = float4Make(cr.x, cr.y, cr.z, dot3(pB, pH) + d * dh);
    global->m_X[a].q = quatNormalize(quatMul(quatNormalize(turn), global->m_X[a].q));
    RecomputeLocal(skeleton, global, local, a);
}
}  // namespace skeleton
}  // namespace kinetra
