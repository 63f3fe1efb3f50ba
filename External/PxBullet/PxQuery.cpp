// Tests against one geometry with no scene (bounds and rays), and the forces
// at points of a body.
#include <algorithm>
#include <cmath>

#include "External/PxBullet/PxBulletInternal.h"

namespace physx
{
namespace
{
PxVec3 Abs(const PxVec3& v) { return PxVec3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }

// The smallest t ≥ 0 at which the ray o + t d meets the sphere (centre c,
// radius r) from outside, or a negative value.
// In double: far from the sphere, b² and q are large and nearly equal.
float RaySphere(const PxVec3& o, const PxVec3& d, const PxVec3& c, float r)
{
    const double mx = double(o.x) - c.x, my = double(o.y) - c.y, mz = double(o.z) - c.z;
    const double b = mx * d.x + my * d.y + mz * d.z;
    const double q = mx * mx + my * my + mz * mz - double(r) * r;
    const double disc = b * b - q;
    if (disc < 0.0)
        return -1.0f;
    return static_cast<float>(-b - std::sqrt(disc));
}

bool RayLocal(const PxGeometry& geometry, const PxVec3& o, const PxVec3& d, float& t, PxVec3& n)
{
    switch (geometry.getType())
    {
        case PxGeometryType::eSPHERE:
        {
            const float r = static_cast<const PxSphereGeometry&>(geometry).radius;
            if (o.magnitudeSquared() <= r * r)
                return false;
            t = RaySphere(o, d, PxVec3(0.0f), r);
            if (t < 0.0f)
                return false;
            const PxVec3 p = o + d * t;
            n = p * (1.0f / p.magnitude());
            return true;
        }
        case PxGeometryType::eBOX:
        {
            const PxVec3 e = static_cast<const PxBoxGeometry&>(geometry).halfExtents;
            if (std::fabs(o.x) <= e.x && std::fabs(o.y) <= e.y && std::fabs(o.z) <= e.z)
                return false;
            float enter = -INFINITY, leave = INFINITY;
            int axis = -1;
            for (int i = 0; i < 3; ++i)
            {
                if (d[i] == 0.0f)
                {
                    if (std::fabs(o[i]) > e[i])
                        return false;
                    continue;
                }
                float t0 = (-e[i] - o[i]) / d[i], t1 = (e[i] - o[i]) / d[i];
                if (t0 > t1)
                    std::swap(t0, t1);
                if (t0 > enter)
                {
                    enter = t0;
                    axis = i;
                }
                leave = std::min(leave, t1);
            }
            if (axis < 0 || enter > leave || enter < 0.0f)
                return false;
            t = enter;
            n = PxVec3(0.0f);
            n[axis] = d[axis] > 0.0f ? -1.0f : 1.0f;
            return true;
        }
        default:
        {
            const PxCapsuleGeometry& capsule = static_cast<const PxCapsuleGeometry&>(geometry);
            const float h = capsule.halfHeight, r = capsule.radius;
            const float ox = std::max(-h, std::min(h, o.x));
            if ((o - PxVec3(ox, 0.0f, 0.0f)).magnitudeSquared() <= r * r)
                return false;
            float best = INFINITY;
            // The cylinder about x.
            const double a = double(d.y) * d.y + double(d.z) * d.z;
            // A ray along the axis meets the caps first; a tiny a would only add rounding.
            if (a > 1e-12)
            {
                const double b = double(o.y) * d.y + double(o.z) * d.z;
                const double c = double(o.y) * o.y + double(o.z) * o.z - double(r) * r;
                const double disc = b * b - a * c;
                if (disc >= 0.0)
                {
                    const float tc = static_cast<float>((-b - std::sqrt(disc)) / a);
                    if (tc >= 0.0f && std::fabs(o.x + d.x * tc) <= h)
                        best = tc;
                }
            }
            for (float end : {-h, h})
            {
                const float ts = RaySphere(o, d, PxVec3(end, 0.0f, 0.0f), r);
                if (ts >= 0.0f && ts < best)
                    best = ts;
            }
            if (!std::isfinite(best))
                return false;
            t = best;
            const PxVec3 p = o + d * t;
            const PxVec3 axisPoint(std::max(-h, std::min(h, p.x)), 0.0f, 0.0f);
            const PxVec3 out = p - axisPoint;
            n = out * (1.0f / out.magnitude());
            return true;
        }
    }
}
}  // namespace

PxBounds3 PxGeometryQuery::getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, float inflation)
{
    PxVec3 extents;
    switch (geometry.getType())
    {
        case PxGeometryType::eSPHERE:
            extents = PxVec3(static_cast<const PxSphereGeometry&>(geometry).radius);
            break;
        case PxGeometryType::eBOX:
        {
            const PxVec3 e = static_cast<const PxBoxGeometry&>(geometry).halfExtents;
            extents = Abs(pose.q.rotate(PxVec3(e.x, 0, 0))) + Abs(pose.q.rotate(PxVec3(0, e.y, 0))) + Abs(pose.q.rotate(PxVec3(0, 0, e.z)));
            break;
        }
        default:
        {
            const PxCapsuleGeometry& capsule = static_cast<const PxCapsuleGeometry&>(geometry);
            extents = Abs(pose.q.rotate(PxVec3(capsule.halfHeight, 0, 0))) + PxVec3(capsule.radius);
            break;
        }
    }
    extents = extents * inflation;
    PxBounds3 bounds;
    bounds.minimum = pose.p - extents;
    bounds.maximum = pose.p + extents;
    return bounds;
}

PxU32 PxGeometryQuery::raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geometry, const PxTransform& pose,
                               PxReal maxDist, PxU32, PxU32 maxHits, PxRaycastHit* rayHits, bool)
{
    if (maxHits == 0 || rayHits == nullptr || !origin.isFinite() || !unitDir.isFinite() || !pose.isValid() || !(maxDist >= 0.0f))
        return 0;
    const PxVec3 o = pose.q.rotateInv(origin - pose.p);
    const PxVec3 d = pose.q.rotateInv(unitDir);
    float t = 0.0f;
    PxVec3 n;
    if (!RayLocal(geometry, o, d, t, n) || t > maxDist)
        return 0;
    PxRaycastHit& hit = rayHits[0];
    hit.distance = t;
    hit.position = origin + unitDir * t;
    hit.normal = pose.q.rotate(n);
    hit.faceIndex = 0xFFFFFFFF;
    hit.u = hit.v = 0.0f;
    return 1;
}

void PxRigidBodyExt::addForceAtPos(PxRigidBody& body, const PxVec3& force, const PxVec3& pos, PxForceMode::Enum mode, bool wakeup)
{
    const PxVec3 centre = (body.getGlobalPose() * body.getCMassLocalPose()).p;
    body.addForce(force, mode, wakeup);
    body.addTorque((pos - centre).cross(force), mode, wakeup);
}

void PxRigidBodyExt::addLocalForceAtLocalPos(PxRigidBody& body, const PxVec3& force, const PxVec3& pos, PxForceMode::Enum mode, bool wakeup)
{
    const PxTransform pose = body.getGlobalPose();
    addForceAtPos(body, pose.q.rotate(force), pose.transform(pos), mode, wakeup);
}

PxVec3 PxRigidBodyExt::getVelocityAtPos(const PxRigidBody& body, const PxVec3& pos)
{
    const PxVec3 centre = (body.getGlobalPose() * body.getCMassLocalPose()).p;
    return body.getLinearVelocity() + body.getAngularVelocity().cross(pos - centre);
}
}  // namespace physx
