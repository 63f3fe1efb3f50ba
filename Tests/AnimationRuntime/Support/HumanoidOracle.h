// Double-precision rebuilds of humanoid quantities for tests and tools, from
// GLM products and the human's tables written out again here: skeleton poses
// in double, a bone's rotation from its muscle values through its axes, the
// segment and body mass centres and the body orientation.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Runtime/AnimationRuntime/Human/Human.h"

namespace kinetratest
{
inline glm::dquat QD(const math::float4& q)
{
    return glm::dquat(q.w, q.x, q.y, q.z);
}
inline glm::dvec3 VD(const math::float4& v)
{
    return glm::dvec3(v.x, v.y, v.z);
}
inline math::float4 F4(const glm::dvec3& v)
{
    return math::float4Make(float(v.x), float(v.y), float(v.z), 0.0f);
}
inline math::float4 F4(const glm::dquat& q)
{
    return math::float4Make(float(q.x), float(q.y), float(q.z), float(q.w));
}

struct XformD
{
    glm::dvec3 t{0.0};
    glm::dquat q{1.0, 0.0, 0.0, 0.0};
    glm::dvec3 s{1.0};
};
inline XformD XD(const math::xform& x)
{
    return {VD(x.t), glm::normalize(QD(x.q)), VD(x.s)};
}
inline math::xform XF(const XformD& x)
{
    math::xform r;
    r.t = F4(x.t);
    r.q = F4(x.q);
    r.s = math::float4Make(float(x.s.x), float(x.s.y), float(x.s.z), 1.0f);
    return r;
}
inline XformD MulD(const XformD& p, const XformD& c)
{
    return {p.t + p.q * (p.s * c.t), glm::normalize(p.q * c.q), p.s * c.s};
}
// The child in the parent's space.
inline XformD InvMulD(const XformD& p, const XformD& g)
{
    return {(glm::conjugate(p.q) * (g.t - p.t)) / p.s, glm::normalize(glm::conjugate(p.q) * g.q), g.s / p.s};
}
// Rotations compared up to sign: 1 - |cos| of half the angle between them.
inline double RotationError(const glm::dquat& a, const glm::dquat& b)
{
    return 1.0 - std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
}
inline double AngleDegrees(const glm::dquat& a, const glm::dquat& b)
{
    const double c = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
    return 2.0 * std::acos(std::min(1.0, c)) * 180.0 / 3.14159265358979323846;
}

using PoseD = std::vector<XformD>;
inline PoseD ToD(const kinetra::skeleton::SkeletonPose* pose)
{
    PoseD r(pose->m_Count);
    for (uint32_t i = 0; i < pose->m_Count; ++i)
        r[i] = XD(pose->m_X[i]);
    return r;
}
inline PoseD GlobalD(const kinetra::skeleton::Skeleton* skel, const PoseD& local)
{
    PoseD g(local.size());
    for (size_t i = 0; i < local.size(); ++i)
    {
        const int32_t p = skel->m_Node[i].m_ParentId;
        g[i] = p < 0 ? local[i] : MulD(g[size_t(p)], local[i]);
    }
    return g;
}

// A bone's local rotation from its normalised twist (x), left-right (y) and
// front-back (z) values through twist-first axes: limits turn values into
// angles, sign bits mirror them, and the rotation is the swing after the
// twist, placed between the axes' pre- and post-rotations.
inline glm::dquat AxesRotationD(const math::Axes& a, const glm::dvec3& dof)
{
    const double mins[3] = {a.m_Limit.m_Min.x, a.m_Limit.m_Min.y, a.m_Limit.m_Min.z};
    const double maxs[3] = {a.m_Limit.m_Max.x, a.m_Limit.m_Max.y, a.m_Limit.m_Max.z};
    const float sgn[3] = {a.m_Sgn.x, a.m_Sgn.y, a.m_Sgn.z};
    double t[3];
    for (int k = 0; k < 3; ++k)
    {
        const double d = dof[k];
        double angle = d >= 0 ? (maxs[k] > 0 ? d * maxs[k] : (maxs[k] < 0 ? d : 0)) : (mins[k] < 0 ? -d * mins[k] : (mins[k] > 0 ? d : 0));
        if (std::signbit(sgn[k]))
            angle = -angle;
        t[k] = std::tan(0.5 * angle);
    }
    const glm::dquat twist = glm::normalize(glm::dquat(1.0, t[0], 0.0, 0.0));
    const glm::dquat swing = glm::normalize(glm::dquat(1.0, 0.0, t[1], t[2]));
    return glm::normalize(QD(a.m_PreQ) * (swing * twist) * glm::conjugate(QD(a.m_PostQ)));
}

// A local rotation seen in its bone's axes frame, split as a swing after a
// twist: the twist about the frame's X, then the left-right (Y) and bend (Z)
// angles of the swing, in degrees.
struct SplitD
{
    double twist, leftRight, bend;
};
inline SplitD SplitAxesRotationD(const math::Axes& a, const math::float4& localQ)
{
    const double toDegrees = 180.0 / 3.14159265358979323846;
    const glm::dquat r = glm::normalize(glm::conjugate(QD(a.m_PreQ)) * QD(localQ) * QD(a.m_PostQ));
    const glm::dquat twist = glm::normalize(glm::dquat(r.w, r.x, 0.0, 0.0));
    glm::dquat swing = r * glm::conjugate(twist);
    if (swing.w < 0)
        swing = -swing;
    return {2.0 * std::atan(twist.x / twist.w) * toDegrees, 2.0 * std::atan(swing.y / swing.w) * toDegrees,
            2.0 * std::atan(swing.z / swing.w) * toDegrees};
}

inline const math::Axes& NodeAxesOf(const kinetra::skeleton::Skeleton* skel, int32_t node)
{
    return skel->m_AxesArray[skel->m_Node[node].m_AxesId];
}

// The muscles of a pose with the muscles of missing optional bones folded
// into their neighbours (neck into head, chest into spine, shoulders into the
// arms at 0.15 and 0.28125).
inline std::vector<double> FoldedMusclesD(const kinetra::human::Human* human, const kinetra::human::HumanPose& pose)
{
    using namespace kinetra::human;
    std::vector<double> m(pose.m_DoFArray, pose.m_DoFArray + kLastDoF);
    const auto missing = [&](int32_t bone) { return human->m_HumanBoneIndex[bone] < 0; };
    if (missing(kNeck))
        for (int i = 0; i < 3; ++i)
            m[size_t(9 + i)] += m[size_t(6 + i)], m[size_t(6 + i)] = 0;
    if (missing(kChest))
        for (int i = 0; i < 3; ++i)
            m[size_t(i)] += m[size_t(3 + i)], m[size_t(3 + i)] = 0;
    if (missing(kLeftShoulder))
        m[36] += 0.15 * m[34], m[37] += 0.28125 * m[35], m[34] = m[35] = 0;
    if (missing(kRightShoulder))
        m[45] += 0.15 * m[43], m[46] += 0.28125 * m[44], m[43] = m[44] = 0;
    return m;
}

// The (x, y, z) values of a bone's muscles, 0 where it has none.
inline glm::dvec3 BoneDoFD(int32_t bone, const std::vector<double>& muscles)
{
    glm::dvec3 d(0.0);
    for (int k = 0; k < 3; ++k)
    {
        const int32_t m = kinetra::human::MuscleFromBone(bone, k);
        if (m >= 0)
            d[k] = muscles[size_t(m)];
    }
    return d;
}

// Segment mass centres, the lower arms deliberately unlike each other.
inline glm::dvec3 BoneMassCenterD(const kinetra::human::Human* h, const PoseD& g, int32_t b)
{
    using namespace kinetra::human;
    const auto P = [&](int32_t bone) { return g[size_t(h->m_HumanBoneIndex[bone])].t; };
    const auto has = [&](int32_t bone) { return h->m_HumanBoneIndex[bone] >= 0; };
    switch (b)
    {
        case kHips: return (P(1) + P(2) + P(7)) / 3.0;
        case 1: case 2: case 3: case 4: case 11: case 12: case 13: case 14: return 0.5 * (P(b) + P(b + 2));
        case kSpine: return has(kChest) ? 0.5 * (P(7) + P(8)) : 0.1 * P(7) + 0.45 * (P(13) + P(14));
        case kChest:
            return has(kNeck) && has(kLeftShoulder) && has(kRightShoulder) ? 0.25 * (P(8) + P(9) + P(11) + P(12))
                                                                         : (P(8) + P(13) + P(14)) / 3.0;
        case kNeck: return 0.5 * (P(9) + P(10));
        case kLeftLowerArm: return 0.5 * (P(13) + P(17));
        case kRightLowerArm: return 0.5 * (P(16) + P(18));
        default: return P(b);
    }
}
inline glm::dvec3 MassCenterD(const kinetra::human::Human* h, const PoseD& g)
{
    glm::dvec3 sum(0.0);
    double mass = 0.0;
    for (int32_t b = 0; b < kinetra::human::kLastBone; ++b)
        if (h->m_HumanBoneIndex[b] >= 0)
        {
            sum += double(h->m_HumanBoneMass[b]) * BoneMassCenterD(h, g, b);
            mass += h->m_HumanBoneMass[b];
        }
    return sum / mass;
}
// The body frame (side, up, forward from hips and upper-arm joints) relative
// to the human's reference root rotation. Side and forward keep the length
// the cross products give them, so the matrix is a rotation only when the
// hip-and-shoulder line is square to the trunk; its quaternion is taken by
// the diagonal case split either way, then normalised.
inline glm::dquat OrientationD(const kinetra::human::Human* h, const PoseD& g)
{
    const auto P = [&](int32_t bone) { return g[size_t(h->m_HumanBoneIndex[bone])].t; };
    const glm::dvec3 up = glm::normalize(0.5 * (P(13) + P(14)) - 0.5 * (P(1) + P(2)));
    const glm::dvec3 right = glm::normalize((P(14) - P(13)) + (P(2) - P(1)));
    const glm::dvec3 forward = glm::cross(right, up);
    const glm::dvec3 side = glm::cross(up, forward);
    const glm::dmat3 m(side, up, forward);  // columns
    const auto at = [&](int row, int col) { return m[col][row]; };
    glm::dquat q;
    if (at(0, 0) < 0)
        q = at(1, 1) - at(2, 2) >= 0
                ? glm::dquat(at(0, 2) - at(2, 0), at(0, 1) + at(1, 0), 1 - at(0, 0) + at(1, 1) - at(2, 2), at(1, 2) + at(2, 1))
                : glm::dquat(at(1, 0) - at(0, 1), at(0, 2) + at(2, 0), at(1, 2) + at(2, 1), 1 - at(0, 0) - at(1, 1) + at(2, 2));
    else
        q = at(1, 1) + at(2, 2) >= 0
                ? glm::dquat(1 + at(0, 0) + at(1, 1) + at(2, 2), at(2, 1) - at(1, 2), at(0, 2) - at(2, 0), at(1, 0) - at(0, 1))
                : glm::dquat(at(2, 1) - at(1, 2), 1 + at(0, 0) - at(1, 1) - at(2, 2), at(0, 1) + at(1, 0), at(0, 2) + at(2, 0));
    return glm::normalize(glm::normalize(q) * glm::conjugate(QD(h->m_RootX.q)));
}
}  // namespace kinetratest
