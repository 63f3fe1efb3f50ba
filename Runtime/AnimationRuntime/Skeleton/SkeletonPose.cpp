// Pose-space conversions, the degrees of freedom of a bone's axes and the
// set-up of those axes from a reference pose.
//
// The library's float atan2, asin, sine and cosine are used throughout: they
// give the same bits on every machine, where hardware estimates would not.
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
constexpr float kPi = 3.14159265358979f;
// About a millionth of a radian short of pi / 2. The tangent there is near one million: very
// large, but finite in a float.
constexpr float kHalfAngleLimit = 1.5707954f;

// Null means the node has no axes, marked by the id -1. That value is tested before the assert,
// since the cast to unsigned would turn it into the largest id. SetupAxes repeats the lookup
// itself because it writes to the entry.
inline const Axes* NodeAxes(const Skeleton* skeleton, int32_t index)
{
    const int32_t axesId = skeleton->m_Node[index].m_AxesId;
    if (axesId == -1)
        return nullptr;
    assert(axesId >= 0 && uint32_t(axesId) < skeleton->m_AxesCount);
    return &skeleton->m_AxesArray[axesId];
}

// Keeps the division by w finite for a half turn, where w is 0. For q = (1, 0, 0, 0) the ratio x /
// w becomes 1e6, and 2 * atan of that is pi to within a few millionths.
inline float WOrTiny(float w)
{
    return w == 0.0f ? 0.000001f : w;
}

// [min, 0] to [-1, 0] and [0, max] to [0, 1]; a limit of 0 locks that side,
// and a limit of the wrong sign (the default axes) passes the angle through.
inline float LimitNormalize(float a, float mn, float mx)
{
    // Nothing is clamped, so an angle past its limit gives a value beyond 1. With limits -0.5 and
    // 1.0, an angle of 0.5 gives 0.5 and an angle of -0.25 gives -0.5.
    if (a >= 0.0f)
        return mx > 0.0f ? a / mx : (mx < 0.0f ? a : 0.0f);
    return mn < 0.0f ? -a / mn : (mn > 0.0f ? a : 0.0f);
}
// Inverse of LimitNormalize for a side with a usable limit: with a minimum of -0.5, -0.5 becomes
// the angle -0.25. A locked side returns 0 whatever comes in.
inline float LimitUnnormalize(float d, float mn, float mx)
{
    if (d >= 0.0f)
        return mx > 0.0f ? d * mx : (mx < 0.0f ? d : 0.0f);
    return mn < 0.0f ? -d * mn : (mn > 0.0f ? d : 0.0f);
}

inline float SignFlip(float v, float sgn)
{
    // Only the sign bit counts, not the size of sgn, so a sign of -0.0 also flips.
    return std::signbit(sgn) ? -v : v;
}

// Whole turns removed, into [-pi, pi], then halved, clamped short of a
// quarter turn so the tangent stays finite, and given the axis sign.
inline float HalfAngleTangent(float a, float sgn)
{
    // Below one turn the remainder is the value itself (fmod is exact), and
    // limbs stay within a turn: the library call is spared.
    const float shifted = std::fabs(a) + kPi;
    const float turns = shifted < 2.0f * kPi ? shifted : std::fmod(shifted, 2.0f * kPi);
    const float wrapped = std::copysign(turns - kPi, a);
    float h = 0.5f * wrapped;
    if (h > kHalfAngleLimit)
        h = kHalfAngleLimit;
    if (h < -kHalfAngleLimit)
        h = -kHalfAngleLimit;
    return SignFlip(std::tan(h), sgn);
}

// Splits a unit quaternion into radians about x, y and z, for the order in which x turns first and
// z last; AxesSetDoF builds the same order. Here s is minus half the sine of the y angle.
float4 EulerXYZ(const float4& r)
{
    const float s = r.x * r.z - r.y * r.w;
    // Near y = -pi / 2 the x and z turns share one axis and cannot be told apart, so z is set to 0
    // and x takes the whole turn. The branch below does the same near +pi / 2. Both also keep the
    // asin argument inside [-1, 1].
    if (s >= 0.499999f)
        return float4Make(std::atan2(r.x * r.w - r.y * r.z, -r.x * r.z - r.y * r.w), -0.5f * kPi, 0.0f, 0.0f);
    if (s <= -0.499999f)
        return float4Make(std::atan2(r.x * r.y - r.w * r.z, r.y * r.y + r.w * r.w - 0.5f), 0.5f * kPi, 0.0f, 0.0f);
    return float4Make(std::atan2(r.x * r.w + r.y * r.z, r.z * r.z + r.w * r.w - 0.5f), -std::asin(2.0f * s),
                      std::atan2(r.x * r.y + r.w * r.z, r.x * r.x + r.w * r.w - 0.5f), 0.0f);
}

// The rotation of the matrix with columns x, y and z.
float4 QuatFromColumns(const float4& x, const float4& y, const float4& z)
{
    const float m00 = x.x, m11 = y.y, m22 = z.z;
    const float trace = m00 + m11 + m22;
    float4 q;
    // The columns must be orthonormal. Each branch divides by four times a component that is at
    // least one half in size, so s is never below 2. For a half turn about x the diagonal is (1,
    // -1, -1): the trace is -1, the next branch gives s = 4, and q is (1, 0, 0, 0).
    if (trace > 0.0f)
    {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = float4Make((y.z - z.y) / s, (z.x - x.z) / s, (x.y - y.x) / s, 0.25f * s);
    }
    else if (m00 > m11 && m00 > m22)
    {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = float4Make(0.25f * s, (y.x + x.y) / s, (z.x + x.z) / s, (y.z - z.y) / s);
    }
    else if (m11 > m22)
    {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = float4Make((y.x + x.y) / s, 0.25f * s, (z.y + y.z) / s, (z.x - x.z) / s);
    }
    else
    {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = float4Make((z.x + x.z) / s, (z.y + y.z) / s, 0.25f * s, (x.y - y.x) / s);
    }
    return quatNormalize(q);
}

// The number picks the axis and its sign the direction. The default covers -3 and every value not
// listed, so 0 must be ruled out by the caller, as SetupAxes does.
float4 ForcedAxis(int32_t force)
{
    switch (force)
    {
        case 1: return float4Make(1.0f, 0.0f, 0.0f, 0.0f);
        case 2: return float4Make(0.0f, 1.0f, 0.0f, 0.0f);
        case 3: return float4Make(0.0f, 0.0f, 1.0f, 0.0f);
        case -1: return float4Make(-1.0f, 0.0f, 0.0f, 0.0f);
        case -2: return float4Make(0.0f, -1.0f, 0.0f, 0.0f);
        default: return float4Make(0.0f, 0.0f, -1.0f, 0.0f);
    }
}
}  // namespace

// One pass works because each parent is stored before its children: g[parent] is already final
// when node i reads it. Node 0 is taken as the root, and the loop does not test any other node for
// a missing parent.
void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global)
{
    if (skeleton->m_Count == 0)
        return;
    // Raw pointers once: the offset pointers would be resolved per access.
    const Node* nodes = skeleton->m_Node.Get();
    const xform* l = local->m_X.Get();
    xform* g = global->m_X.Get();
    g[0] = l[0];
    for (uint32_t i = 1; i < skeleton->m_Count; ++i)
        g[i] = xformMulPacked(g[nodes[i].m_ParentId], l[i]);
}

// Updates just the chain from index up to stop, or up to the root when stop is not on the chain.
// The global transform of stop's parent is read, not computed, so it must be valid already. For a
// chain 5, 3, 1, 0 with stop 3, nodes 3 and 5 are written and the global of 1 is used as it
// stands.
void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global, int32_t index, int32_t stop)
{
    const int32_t parent = skeleton->m_Node[index].m_ParentId;
    if (parent == -1)
    {
        global->m_X[index] = local->m_X[index];
        return;
    }
    // The recursion goes first, so the parent's global is fresh before this node uses it.
    if (index != stop)
        SkeletonPoseComputeGlobal(skeleton, local, global, parent, stop);
    global->m_X[index] = xformMulPacked(global->m_X[parent], local->m_X[index]);
}

// Rotations only: the translation and scale in global keep their old values. Normalizing at each
// node keeps rounding errors from growing down a long chain.
void SkeletonPoseComputeGlobalQ(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global)
{
    if (skeleton->m_Count == 0)
        return;
    global->m_X[0].q = local->m_X[0].q;
    for (uint32_t i = 1; i < skeleton->m_Count; ++i)
        global->m_X[i].q = quatNormalize(quatMul(global->m_X[skeleton->m_Node[i].m_ParentId].q, local->m_X[i].q));
}

void SkeletonPoseComputeGlobalQ(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global, int32_t index, int32_t stop)
{
    const int32_t parent = skeleton->m_Node[index].m_ParentId;
    if (parent == -1)
    {
        global->m_X[index].q = local->m_X[index].q;
        return;
    }
    if (index != stop)
        SkeletonPoseComputeGlobalQ(skeleton, local, global, parent, stop);
    global->m_X[index].q = quatNormalize(quatMul(global->m_X[parent].q, local->m_X[index].q));
}

void SkeletonPoseComputeLocal(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local)
{
    // Besides guarding node 0, this keeps m_Count - 1 below from wrapping round to the largest
    // unsigned value.
    if (skeleton->m_Count == 0)
        return;
    // Children before parents, so the conversion may run in place.
    const Node* nodes = skeleton->m_Node.Get();
    const xform* g = global->m_X.Get();
    xform* l = local->m_X.Get();
    for (uint32_t i = skeleton->m_Count - 1; i > 0; --i)
        l[i] = xformInvMulPacked(g[nodes[i].m_ParentId], g[i]);
    l[0] = g[0];
}

// Walks upwards from index and includes stop. Each step reads the parent's global before the next
// step writes the parent's local, so global and local may be the same pose here too.
void SkeletonPoseComputeLocal(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local, int32_t index, int32_t stop)
{
    for (int32_t i = index;;)
    {
        const int32_t parent = skeleton->m_Node[i].m_ParentId;
        if (parent == -1)
        {
            local->m_X[i] = global->m_X[i];
            return;
        }
        local->m_X[i] = xformInvMulPacked(global->m_X[parent], global->m_X[i]);
        if (i == stop)
            return;
        i = parent;
    }
}

void SkeletonPoseComputeLocalQ(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local)
{
    if (skeleton->m_Count == 0)
        return;
    // The conjugate stands in for the inverse, which holds only for unit quaternions, so the
    // global rotations must be normalized. The descending order keeps the parent's global intact
    // when both poses are the same.
    for (uint32_t i = skeleton->m_Count - 1; i > 0; --i)
        local->m_X[i].q = quatNormalize(quatMul(quatConj(global->m_X[skeleton->m_Node[i].m_ParentId].q), global->m_X[i].q));
    local->m_X[0].q = global->m_X[0].q;
}

void SkeletonPoseComputeLocalQ(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local, int32_t index, int32_t stop)
{
    for (int32_t i = index;;)
    {
        const int32_t parent = skeleton->m_Node[i].m_ParentId;
        if (parent == -1)
        {
            local->m_X[i].q = global->m_X[i].q;
            return;
        }
        local->m_X[i].q = quatNormalize(quatMul(quatConj(global->m_X[parent].q), global->m_X[i].q));
        if (i == stop)
            return;
        i = parent;
    }
}

// Removes the pre- and post-rotation to get the turn in the axes' own frame, splits it into three
// angles and scales each by its limits. A rotation and its negated quaternion give the same ratios
// to w, hence the same result.
float4 AxesGetDoF(const Axes& axes, const float4& q)
{
    const float4 r = quatNormalize(quatMul(quatMul(quatConj(axes.m_PreQ), q), axes.m_PostQ));
    float4 a;
    if (axes.m_Type == 3)
        a = EulerXYZ(r);
    else
    {
        const float w = WOrTiny(r.w);
        const float4 v = float4Make(r.x / w, r.y / w, r.z / w, 0.0f);
        float4 vp = v;
        // Undoes the cross terms that AxesSetDoF adds for types 1 and 2. For type 1 and half-angle
        // tangents (1, 0.5, 0), the set side builds (1, 0.5, -0.5). Here k = 2, so y = (0.5 + 0.5)
        // / 2 = 0.5 and z = (-0.5 + 0.5) / 2 = 0 come back.
        const float k = 1.0f + v.x * v.x;
        if (axes.m_Type == 1)
            vp = float4Make(v.x, (v.y - v.x * v.z) / k, (v.z + v.x * v.y) / k, 0.0f);
        else if (axes.m_Type == 2)
            vp = float4Make(v.x, (v.y + v.x * v.z) / k, (v.z - v.x * v.y) / k, 0.0f);
        a = float4Make(SignFlip(2.0f * std::atan(vp.x), axes.m_Sgn.x), SignFlip(2.0f * std::atan(vp.y), axes.m_Sgn.y),
                       SignFlip(2.0f * std::atan(vp.z), axes.m_Sgn.z), 0.0f);
    }
    const Limit& l = axes.m_Limit;
    return float4Make(LimitNormalize(a.x, l.m_Min.x, l.m_Max.x), LimitNormalize(a.y, l.m_Min.y, l.m_Max.y),
                      LimitNormalize(a.z, l.m_Min.z, l.m_Max.z), 0.0f);
}

float4 AxesSetDoF(const Axes& axes, const float4& d)
{
    float4 r;
    if (axes.m_Type == 3)
    {
        // Radians as given: the Euler decomposition takes no limit mapping and
        // no sign on the way in, so it is no round trip with AxesGetDoF.
        const float hx = 0.5f * d.x, hy = 0.5f * d.y, hz = 0.5f * d.z;
        const float sx = std::sin(hx), cx = std::cos(hx);
        const float sy = std::sin(hy), cy = std::cos(hy);
        const float sz = std::sin(hz), cz = std::cos(hz);
        r = float4Make(sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz, cx * cy * cz + sx * sy * sz);
    }
    else
    {
        const Limit& l = axes.m_Limit;
        const float4 t = float4Make(HalfAngleTangent(LimitUnnormalize(d.x, l.m_Min.x, l.m_Max.x), axes.m_Sgn.x),
                                    HalfAngleTangent(LimitUnnormalize(d.y, l.m_Min.y, l.m_Max.y), axes.m_Sgn.y),
                                    HalfAngleTangent(LimitUnnormalize(d.z, l.m_Min.z, l.m_Max.z), axes.m_Sgn.z), 0.0f);
        // With w = 1, type 1 is the Hamilton product (0, ty, tz, 1)(tx, 0, 0, 1), so the turn
        // about x is applied first. Type 2 swaps the factors, which only flips the signs of the
        // cross terms. Other types leave the three tangents uncoupled.
        if (axes.m_Type == 1)
            r = float4Make(t.x, t.y + t.x * t.z, t.z - t.x * t.y, 1.0f);
        else if (axes.m_Type == 2)
            r = float4Make(t.x, t.y - t.x * t.z, t.z + t.x * t.y, 1.0f);
        else
            r = float4Make(t.x, t.y, t.z, 1.0f);
        r = quatNormalize(r);
    }
    return quatNormalize(quatMul(quatMul(axes.m_PreQ, r), quatConj(axes.m_PostQ)));
}

float4 SkeletonGetDoF(const Skeleton* skeleton, const SkeletonPose* local, int32_t index)
{
    const float4& q = local->m_X[index].q;
    const Axes* axes = NodeAxes(skeleton, index);
    if (axes == nullptr)
    {
        // Without axes the degrees of freedom are bare half-angle tangents with no limits: a
        // quarter turn about x reads as (1, 0, 0). SkeletonSetDoF reverses this by normalizing (1,
        // 0, 0, 1).
        const float w = WOrTiny(q.w);
        return float4Make(q.x / w, q.y / w, q.z / w, 0.0f);
    }
    return AxesGetDoF(*axes, q);
}

void SkeletonSetDoF(const Skeleton* skeleton, SkeletonPose* local, const float4& dof, int32_t index)
{
    const Axes* axes = NodeAxes(skeleton, index);
    local->m_X[index].q = axes == nullptr ? quatNormalize(float4Make(dof.x, dof.y, dof.z, 1.0f)) : AxesSetDoF(*axes, dof);
}

void SetupAxes(Skeleton* skeleton, const SkeletonPose* global, const SetupAxesInfo& info, int32_t index, int32_t axisIndex,
               bool left, float lengthFactor)
{
    const int32_t axesId = skeleton->m_Node[index].m_AxesId;
    if (axesId == -1)
        return;
    assert(axesId >= 0 && uint32_t(axesId) < skeleton->m_AxesCount);
    Axes& axes = skeleton->m_AxesArray[axesId];
    const int32_t parent = skeleton->m_Node[index].m_ParentId;
    const float toRadians = kPi / 180.0f;

    // The info gives limits in degrees; AxesGetDoF and AxesSetDoF work in radians.
    axes.m_Limit.m_Min = float4Make(info.m_Min[0] * toRadians, info.m_Min[1] * toRadians, info.m_Min[2] * toRadians, 0.0f);
    axes.m_Limit.m_Max = float4Make(info.m_Max[0] * toRadians, info.m_Max[1] * toRadians, info.m_Max[2] * toRadians, 0.0f);
    // A right-side bone mirrors its x and z degrees of freedom.
    axes.m_Sgn = float4Make(info.m_Sgn[0], info.m_Sgn[1], info.m_Sgn[2], 1.0f);
    if (!left)
        axes.m_Sgn = axes.m_Sgn * float4Make(-1.0f, 1.0f, -1.0f, -1.0f);
    axes.m_Type = uint32_t(info.m_Type);
    // Negating w alone gives the inverse rotation, so a right-side bone gets the opposite
    // pre-rotation.
    const float4 pre = float4Make(info.m_PreQ[0], info.m_PreQ[1], info.m_PreQ[2], left ? info.m_PreQ[3] : -info.m_PreQ[3]);

    float length = 1.0f;
    bool haveAxis = false;
    float4 x = float4Make(1.0f, 0.0f, 0.0f, 0.0f);
    if (axisIndex != -1)
    {
        const float4 d = global->m_X[axisIndex].t - global->m_X[index].t;
        length = std::sqrt(dot3(d, d));
        // The scale is lost in the normalization but the sign is not: a negative lengthFactor
        // points the axis away from the axisIndex bone.
        x = normalize3(d * lengthFactor);
        haveAxis = true;
    }
    // A forced axis replaces the direction only; the length measured above stays.
    if (info.m_ForceAxis != 0)
    {
        x = ForcedAxis(info.m_ForceAxis);
        haveAxis = true;
    }
    float4 qf = quatIdentity();
    if (haveAxis)
    {
        const float4 mainAxis = float4Make(info.m_MainAxis[0], info.m_MainAxis[1], info.m_MainAxis[2], 0.0f);
        // The main axis must not be parallel to x, or the cross product has no direction. For main
        // axis (0, 0, 1) and x (1, 0, 0), y is (0, 1, 0), z is (0, 0, 1) and qf is the identity.
        const float4 y = normalize3(cross3(mainAxis, x));
        const float4 z = cross3(x, y);
        qf = QuatFromColumns(x, y, z);
    }
    axes.m_Length = std::fabs(lengthFactor) * length;
    axes.m_PostQ = quatNormalize(quatMul(quatConj(global->m_X[index].q), qf));
    const float4 parentQ = parent == -1 ? quatIdentity() : global->m_X[parent].q;
    // With an identity pre-rotation, the reference pose's own local rotation cancels against both
    // quaternions in AxesGetDoF, so that pose reads as zero on all three axes.
    axes.m_PreQ = quatNormalize(quatMul(quatMul(quatConj(parentQ), pre), qf));
}

// The node must have axes. With unit scale, a lengthFactor of 1 and no forced axis, the reference
// pose gives the position of the axisIndex bone used in SetupAxes; a factor of 0.5 gives the point
// halfway.
float4 SkeletonNodeEndPoint(const Skeleton* skeleton, int32_t index, const SkeletonPose* global)
{
    const Axes* axes = NodeAxes(skeleton, index);
    assert(axes != nullptr);
    const xform& x = global->m_X[index];
    const float4 end = quatXcos(axes->m_PostQ) * axes->m_Length;
    return x.t + quatMulVec(x.q, x.s * end);
}

void SkeletonAlign(const Skeleton* skeleton, const float4& reference, float4& q, int32_t index)
{
    const Axes* axes = NodeAxes(skeleton, index);
    if (axes == nullptr)
        return;
    const float4 e = quatXcos(quatNormalize(quatMul(reference, axes->m_PostQ)));
    const float4 f = quatXcos(quatNormalize(quatMul(q, axes->m_PostQ)));
    const float4 c = cross3(f, e);
    // Unnormalized shortest arc from f to e. For f = (1, 0, 0) and e = (0, 1, 0) it is (0, 0, 1,
    // 1), a quarter turn about z once normalized. It multiplies q from the left because both
    // directions are expressed in the space q maps into.
    const float4 arc = float4Make(c.x, c.y, c.z, std::sqrt(dot3(e, e) * dot3(f, f)) + dot3(e, f));
    q = quatNormalize(quatMul(arc, q));
}

void SkeletonAlign(const Skeleton* skeleton, const SkeletonPose* reference, SkeletonPose* pose, int32_t index)
{
    SkeletonAlign(skeleton, reference->m_X[index].q, pose->m_X[index].q, index);
}
}  // namespace skeleton
}  // namespace kinetra
