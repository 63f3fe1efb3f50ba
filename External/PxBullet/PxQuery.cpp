// Tests against one geometry with no scene (bounds and rays), and the forces
// at points of a body.
#include <algorithm>
#include <cmath>

#include "External/PxBullet/PxBulletInternal.h"

namespace physx
{
namespace
{
// Casts a ray at one geometry, bounds a geometry in the world, and applies forces or reads
// velocities at a point of a body. A ray is first turned into the shape's frame, handed to the
// routine for its type, and the local hit is turned back; a rigid pose keeps lengths, so the
// distance needs no conversion. Simple solids and hulls report nothing for a ray that starts
// inside them, and their distance is compared with the limit afterwards, while triangle meshes and
// height fields receive the limit themselves. The body helpers are separate and work in world
// space about the centre of mass. Nothing is stored between calls.
PxVec3 Abs(const PxVec3& v) { return PxVec3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }

// The smallest t ≥ 0 at which the ray o + t d meets the sphere (centre c,
// radius r) from outside, or a negative value.
// In double: far from the sphere, b² and q are large and nearly equal.
float RaySphere(const PxVec3& o, const PxVec3& d, const PxVec3& c, float r)
{
    // The direction's own length counts: turned into a shape's frame by a
    // float rotation it is off unit by about 1e-7, which far from the sphere
    // would move the hit by millimetres.
    const double mx = double(o.x) - c.x, my = double(o.y) - c.y, mz = double(o.z) - c.z;
    // The hit solves a t² + 2 b t + q = 0; b is half the usual linear term, so the discriminant
    // below is b² - a q without the factor 4.
    const double a = double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z;
    const double b = mx * d.x + my * d.y + mz * d.z;
    const double q = mx * mx + my * my + mz * mz - double(r) * r;
    const double disc = b * b - a * q;
    // A negative discriminant is a miss, and a zero direction would divide by zero.
    if (disc < 0.0 || a <= 0.0)
        return -1.0f;
    // The nearer root. From x = -5 towards a unit sphere at the origin, b = -5, q = 24 and the
    // discriminant is 1, so t = 5 - 1 = 4. A sphere behind the ray gives a negative root, which
    // callers read as a miss.
    return static_cast<float>((-b - std::sqrt(disc)) / a);
}

// A ray against a cooked convex hull (scaled, in the shape's frame): the
// faces' planes clip the ray; starting inside finds nothing.
bool RayConvex(const PxConvexMeshGeometry& convex, const PxVec3& o, const PxVec3& d, float& t, PxVec3& n)
{
    const PxConvexMesh& mesh = *convex.convexMesh;
    const PxVec3* points = mesh.getVertices();
    const PxU32* triangles = mesh.getTriangles();
    const PxVec3 s = convex.scale.scale;
    const PxU32 vertexCount = mesh.getNbVertices();
    // The mean of the scaled vertices lies within the hull. It serves to turn each face normal
    // outwards, so neither the winding nor a mirroring scale matters.
    double inside[3] = {0.0, 0.0, 0.0};
    for (PxU32 i = 0; i < vertexCount; ++i)
    {
        inside[0] += double(points[i].x) * s.x;
        inside[1] += double(points[i].y) * s.y;
        inside[2] += double(points[i].z) * s.z;
    }
    for (double& c : inside)
        c /= vertexCount;
    // The part of the ray behind all planes so far. Each face can only raise the entry or lower
    // the exit.
    double enter = -INFINITY, leave = INFINITY;
    double enterNormal[3] = {0.0, 0.0, 0.0};
    bool startsOutside = false;
    for (PxU32 f = 0; f < mesh.getNbTriangles(); ++f)
    {
        double v[3][3];
        for (int k = 0; k < 3; ++k)
        {
            const PxVec3& p = points[triangles[3 * f + k]];
            v[k][0] = double(p.x) * s.x;
            v[k][1] = double(p.y) * s.y;
            v[k][2] = double(p.z) * s.z;
        }
        const double e1[3] = {v[1][0] - v[0][0], v[1][1] - v[0][1], v[1][2] - v[0][2]};
        const double e2[3] = {v[2][0] - v[0][0], v[2][1] - v[0][1], v[2][2] - v[0][2]};
        double nx = e1[1] * e2[2] - e1[2] * e2[1], ny = e1[2] * e2[0] - e1[0] * e2[2], nz = e1[0] * e2[1] - e1[1] * e2[0];
        const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        // A face squashed to a line or point has no normal to clip with; the negated test also
        // skips NaN.
        if (!(length > 0.0))
            continue;
        nx /= length;
        ny /= length;
        nz /= length;
        double offset = nx * v[0][0] + ny * v[0][1] + nz * v[0][2];
        // Outward: the hull's inner point lies behind the plane.
        if (nx * inside[0] + ny * inside[1] + nz * inside[2] > offset)
        {
            nx = -nx;
            ny = -ny;
            nz = -nz;
            offset = -offset;
        }
        // Positive on the outer side of the face. For a cube of half extent 1 and a ray from x =
        // -3 along +x, the near face has distance 2 and slope -1, so the ray enters at 2; the far
        // face has -4 and 1, so it leaves at 4.
        const double distance = nx * o.x + ny * o.y + nz * o.z - offset;
        const double along = nx * d.x + ny * d.y + nz * d.z;
        // Being in front of one plane is enough to be outside a convex body.
        if (distance > 0.0)
            startsOutside = true;
        // Parallel to the face: in front of it the ray can never get in, behind it this plane sets
        // no limit.
        if (along == 0.0)
        {
            if (distance > 0.0)
                return false;
            continue;
        }
        const double at = -distance / along;
        // Heading against the normal means entering. The latest entry is the true one, and its
        // face supplies the hit normal.
        if (along < 0.0)
        {
            if (at > enter)
            {
                enter = at;
                enterNormal[0] = nx;
                enterNormal[1] = ny;
                enterNormal[2] = nz;
            }
        }
        else
            leave = std::min(leave, at);
    }
    // Rejects a start inside, an exit before the entry, a hull behind the origin, and a ray that
    // entered through no face at all.
    if (!startsOutside || !(enter <= leave) || enter < 0.0 || !std::isfinite(enter))
        return false;
    t = static_cast<float>(enter);
    n = PxVec3(static_cast<float>(enterNormal[0]), static_cast<float>(enterNormal[1]), static_cast<float>(enterNormal[2]));
    return true;
}

// Möller–Trumbore in double over the triangles the tree offers, in the mesh's
// unscaled frame; keeps the nearest hit, its face and barycentric coordinate.
struct NearestTriangle : btTriangleCallback
{
    // The ray in double. The tree gets a shortened float copy merely to pick candidates; the hit
    // itself is computed from these.
    double o[3], d[3];
    // Serves as both limit and result: set to the far end before the walk, then lowered by each
    // nearer hit.
    double best;
    bool bothSides;
    bool mirrored;
    int face = -1;
    // The normal is the plain cross product of the edges, unscaled and not of unit length; the
    // caller finishes it.
    double u = 0.0, v = 0.0, normal[3] = {0.0, 0.0, 0.0};

    void processTriangle(btVector3* triangle, int, int triangleIndex) override
    {
        double p0[3], e1[3], e2[3];
        for (int i = 0; i < 3; ++i)
        {
            p0[i] = triangle[0][i];
            e1[i] = double(triangle[1][i]) - p0[i];
            e2[i] = double(triangle[2][i]) - p0[i];
        }
        const double pv[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
        const double det = e1[0] * pv[0] + e1[1] * pv[1] + e1[2] * pv[2];
        // det = −d · (e1 × e2): positive when the ray meets the face's front (a
        // mirroring scale turns the winding over).
        const bool front = mirrored ? det < 0.0 : det > 0.0;
        // Zero means the ray runs along the face or the triangle has no area, and the division
        // below needs it ruled out.
        if (det == 0.0 || (!front && !bothSides))
            return;
        const double inv = 1.0 / det;
        const double tv[3] = {o[0] - p0[0], o[1] - p0[1], o[2] - p0[2]};
        // Weight of the second vertex; bv below is that of the third, so the hit is p0 + bu e1 +
        // bv e2 and the first vertex has 1 - bu - bv.
        const double bu = (tv[0] * pv[0] + tv[1] * pv[1] + tv[2] * pv[2]) * inv;
        if (bu < 0.0 || bu > 1.0)
            return;
        const double qv[3] = {tv[1] * e1[2] - tv[2] * e1[1], tv[2] * e1[0] - tv[0] * e1[2], tv[0] * e1[1] - tv[1] * e1[0]};
        const double bv = (d[0] * qv[0] + d[1] * qv[1] + d[2] * qv[2]) * inv;
        if (bv < 0.0 || bu + bv > 1.0)
            return;
        const double at = (e2[0] * qv[0] + e2[1] * qv[1] + e2[2] * qv[2]) * inv;
        // On a tie, as on an edge shared by two triangles, the first one offered stays.
        if (at < 0.0 || at >= best)
            return;
        best = at;
        face = triangleIndex;
        u = bu;
        v = bv;
        normal[0] = e1[1] * e2[2] - e1[2] * e2[1];
        normal[1] = e1[2] * e2[0] - e1[0] * e2[2];
        normal[2] = e1[0] * e2[1] - e1[1] * e2[0];
    }
};

// A ray against a cooked triangle mesh (scaled, in the shape's frame).
bool RayTriangles(const PxTriangleMeshGeometry& geometry, const PxVec3& o, const PxVec3& d, float maxDist, bool bothSides, float& t,
                  PxVec3& n, PxU32& face, float& u, float& v)
{
    bt::TriangleMesh& mesh = *static_cast<bt::TriangleMesh*>(geometry.triangleMesh);
    // An empty mesh is answered before its tree is asked for.
    if (mesh.getNbTriangles() == 0)
        return false;
    const PxVec3 s = geometry.scale.scale;
    btBvhTriangleMeshShape& bvh = mesh.Bvh();
    NearestTriangle nearest;
    // Dividing origin and direction alike leaves t unchanged, so it is still a distance in the
    // shape's frame. With scale 2, a ray from -10 becomes -5 with slope 0.5 and reaches an
    // unscaled face at -1 at t = 8, just as the scaled face at -2 is 8 away. No scale component
    // may be zero.
    for (int i = 0; i < 3; ++i)
    {
        nearest.o[i] = double(o[i]) / s[i];
        nearest.d[i] = double(d[i]) / s[i];
    }
    // True for an odd number of negative components: (-1, 1, 1) mirrors, (-1, -1, 1) is merely a
    // half turn.
    nearest.mirrored = ((s.x < 0.0f) != (s.y < 0.0f)) != (s.z < 0.0f);
    nearest.bothSides = bothSides;
    // Only the part of the ray inside the tree's box is walked (long rays keep
    // their precision).
    const btVector3 lo = bvh.getLocalAabbMin(), hi = bvh.getLocalAabbMax();
    double t0 = 0.0, t1 = maxDist;
    for (int i = 0; i < 3; ++i)
    {
        // Widens the box so that a flat mesh still has some thickness and a hit on the border is
        // not lost to rounding.
        const double margin = 1e-4 * (double(hi[i]) - lo[i]) + 1e-6;
        const double a = double(lo[i]) - margin, b = double(hi[i]) + margin;
        // No slope on this axis: the ray stays between the two planes or misses, and the division
        // below must not run.
        if (nearest.d[i] == 0.0)
        {
            if (nearest.o[i] < a || nearest.o[i] > b)
                return false;
            continue;
        }
        double ta = (a - nearest.o[i]) / nearest.d[i], tb = (b - nearest.o[i]) / nearest.d[i];
        if (ta > tb)
            std::swap(ta, tb);
        // What is left after three axes is the stretch inside the box, still measured from the
        // original origin.
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    if (t0 > t1)
        return false;
    nearest.best = t1;
    const btVector3 from(float(nearest.o[0] + nearest.d[0] * t0), float(nearest.o[1] + nearest.d[1] * t0), float(nearest.o[2] + nearest.d[2] * t0));
    const btVector3 to(float(nearest.o[0] + nearest.d[0] * t1), float(nearest.o[1] + nearest.d[1] * t1), float(nearest.o[2] + nearest.d[2] * t1));
    // The walk covers just t0 to t1, yet nothing has to be added to the hit distance, because the
    // callback measures from the full ray it holds.
    bvh.performRaycast(&nearest, from, to);
    if (nearest.face < 0 || nearest.best > maxDist)
        return false;
    t = static_cast<float>(nearest.best);
    // Normals take the inverse scale; the reported one faces the ray.
    double nx = nearest.normal[0] / s.x, ny = nearest.normal[1] / s.y, nz = nearest.normal[2] / s.z;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    nx /= length;
    ny /= length;
    nz /= length;
    // The direction here is the one in the shape's scaled frame, the same frame as the normal
    // after its inverse scale.
    if (nx * d.x + ny * d.y + nz * d.z > 0.0)
    {
        nx = -nx;
        ny = -ny;
        nz = -nz;
    }
    n = PxVec3(static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz));
    face = static_cast<PxU32>(nearest.face);
    u = static_cast<float>(nearest.u);
    v = static_cast<float>(nearest.v);
    return true;
}

// Handles solids centred on their own origin and knows no maximum distance, so the caller must
// compare t. Any type not named in the switch is read as a capsule; triangle meshes and height
// fields must therefore be routed elsewhere first.
bool RayLocal(const PxGeometry& geometry, const PxVec3& o, const PxVec3& d, float& t, PxVec3& n)
{
    switch (geometry.getType())
    {
        case PxGeometryType::eSPHERE:
        {
            const float r = static_cast<const PxSphereGeometry&>(geometry).radius;
            // A start on the surface counts as inside and finds nothing.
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
            // Slab test. For half extents 1, a ray from (-3, 0.5, 0) along +x enters at 2 and
            // leaves at 4; y and z set no limit, and the normal is (-1, 0, 0).
            float enter = -INFINITY, leave = INFINITY;
            int axis = -1;
            for (int i = 0; i < 3; ++i)
            {
                // Division by zero could give NaN for an origin exactly on a face plane.
                if (d[i] == 0.0f)
                {
                    if (std::fabs(o[i]) > e[i])
                        return false;
                    continue;
                }
                float t0 = (-e[i] - o[i]) / d[i], t1 = (e[i] - o[i]) / d[i];
                if (t0 > t1)
                    std::swap(t0, t1);
                // Strictly greater, so a ray through an edge or corner takes its normal from the
                // lower axis.
                if (t0 > enter)
                {
                    enter = t0;
                    axis = i;
                }
                leave = std::min(leave, t1);
            }
            // No axis is set for a zero direction, and a negative entry means the box lies behind.
            if (axis < 0 || enter > leave || enter < 0.0f)
                return false;
            t = enter;
            n = PxVec3(0.0f);
            n[axis] = d[axis] > 0.0f ? -1.0f : 1.0f;
            return true;
        }
        case PxGeometryType::eCONVEXMESH:
            return RayConvex(static_cast<const PxConvexMeshGeometry&>(geometry), o, d, t, n);
        default:
        {
            const PxCapsuleGeometry& capsule = static_cast<const PxCapsuleGeometry&>(geometry);
            const float h = capsule.halfHeight, r = capsule.radius;
            // Nearest point of the capsule's axis segment; within r of it the origin is inside.
            const float ox = std::max(-h, std::min(h, o.x));
            if ((o - PxVec3(ox, 0.0f, 0.0f)).magnitudeSquared() <= r * r)
                return false;
            float best = INFINITY;
            // The cylinder about x.
            const double a = double(d.y) * d.y + double(d.z) * d.z;
            // A ray along the axis meets the caps first; a tiny a would only add rounding.
            if (a > 1e-12)
            {
                // The x parts are left out, since the cylinder is first treated as endless.
                const double b = double(o.y) * d.y + double(o.z) * d.z;
                const double c = double(o.y) * o.y + double(o.z) * o.z - double(r) * r;
                const double disc = b * b - a * c;
                if (disc >= 0.0)
                {
                    const float tc = static_cast<float>((-b - std::sqrt(disc)) / a);
                    // A hit past either end belongs to no real surface; the end spheres decide
                    // there. A negative root, from an origin inside the endless cylinder but
                    // beyond a cap, is left to them too.
                    if (tc >= 0.0f && std::fabs(o.x + d.x * tc) <= h)
                        best = tc;
                }
            }
            // Whole spheres will do: the half hidden in the cylinder can be reached from outside
            // only after an earlier hit. With h = 1 and r = 0.5, a ray from x = -5 along the axis
            // gets 3.5 and 5.5, and 3.5 wins.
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
            // Clamping gives a normal square to the axis along the straight part and one from the
            // end's centre on a cap.
            const PxVec3 axisPoint(std::max(-h, std::min(h, p.x)), 0.0f, 0.0f);
            const PxVec3 out = p - axisPoint;
            n = out * (1.0f / out.magnitude());
            return true;
        }
    }
}
}  // namespace

// The inflation is a factor on the half extents, so 1 leaves the bounds as they are and the middle
// never moves. Mesh types return from inside the switch because their box need not be centred on
// the pose.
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
            // The reach along a world axis is the sum of what the three turned half axes
            // contribute. Half extents (2, 1, 1) turned a quarter about z give (1, 2, 1).
            extents = Abs(pose.q.rotate(PxVec3(e.x, 0, 0))) + Abs(pose.q.rotate(PxVec3(0, e.y, 0))) + Abs(pose.q.rotate(PxVec3(0, 0, e.z)));
            break;
        }
        case PxGeometryType::eHEIGHTFIELD:
        case PxGeometryType::eCONVEXMESH:
        case PxGeometryType::eTRIANGLEMESH:
        {
            // The local box of the scaled points, turned into the world.
            PxVec3 lo(INFINITY), hi(-INFINITY);
            // Left at its default for height fields, whose own geometry goes to the bounds call.
            PxMeshScale scale;
            if (geometry.getType() == PxGeometryType::eHEIGHTFIELD)
                bt::HeightFieldBounds(static_cast<const PxHeightFieldGeometry&>(geometry), lo, hi);
            else if (geometry.getType() == PxGeometryType::eCONVEXMESH)
            {
                const PxConvexMeshGeometry& convex = static_cast<const PxConvexMeshGeometry&>(geometry);
                scale = convex.scale;
                const PxVec3* points = convex.convexMesh->getVertices();
                for (PxU32 i = 0; i < convex.convexMesh->getNbVertices(); ++i)
                    for (int k = 0; k < 3; ++k)
                    {
                        lo[k] = std::min(lo[k], points[i][k]);
                        hi[k] = std::max(hi[k], points[i][k]);
                    }
            }
            else
            {
                const PxTriangleMeshGeometry& triangles = static_cast<const PxTriangleMeshGeometry&>(geometry);
                scale = triangles.scale;
                bt::TriangleMesh& mesh = *static_cast<bt::TriangleMesh*>(triangles.triangleMesh);
                if (mesh.getNbTriangles() > 0)
                {
                    lo = bt::ToPx(mesh.Bvh().getLocalAabbMin());
                    hi = bt::ToPx(mesh.Bvh().getLocalAabbMax());
                }
            }
            // With no points the box is still inside out, and its infinities would reach the
            // result; it shrinks to a point at the shape's origin.
            if (!(lo.x <= hi.x))
                lo = hi = PxVec3(0.0f);
            PxVec3 a, b;
            for (int k = 0; k < 3; ++k)
            {
                // A negative scale swaps the ends: -1 to 3 scaled by -2 gives 2 and -6, sorted to
                // -6 and 2.
                a[k] = std::min(lo[k] * scale.scale[k], hi[k] * scale.scale[k]);
                b[k] = std::max(lo[k] * scale.scale[k], hi[k] * scale.scale[k]);
            }
            const PxVec3 centre = (a + b) * 0.5f, half = (b - a) * 0.5f;
            extents = Abs(pose.q.rotate(PxVec3(half.x, 0, 0))) + Abs(pose.q.rotate(PxVec3(0, half.y, 0))) + Abs(pose.q.rotate(PxVec3(0, 0, half.z)));
            extents = extents * inflation;
            // The local middle takes the full pose, while the extents above take just the
            // rotation.
            const PxVec3 middle = pose.transform(centre);
            PxBounds3 bounds;
            bounds.minimum = middle - extents;
            bounds.maximum = middle + extents;
            return bounds;
        }
        default:
        {
            const PxCapsuleGeometry& capsule = static_cast<const PxCapsuleGeometry&>(geometry);
            // The turned axis segment, plus the radius in every direction.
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

// Writes at most one hit, to the first element, however large maxHits is. The direction must have
// unit length for t to be a distance.
PxU32 PxGeometryQuery::raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geometry, const PxTransform& pose,
                               PxReal maxDist, PxU32 hitFlags, PxU32 maxHits, PxRaycastHit* rayHits, bool)
{
    // The negated comparison turns away NaN as well as negative limits; an infinite limit passes.
    if (maxHits == 0 || rayHits == nullptr || !origin.isFinite() || !unitDir.isFinite() || !pose.isValid() || !(maxDist >= 0.0f))
        return 0;
    const PxVec3 o = pose.q.rotateInv(origin - pose.p);
    const PxVec3 d = pose.q.rotateInv(unitDir);
    float t = 0.0f, u = 0.0f, v = 0.0f;
    // Simple solids and hulls leave this as it is and report it with u and v at 0.
    PxU32 face = 0xFFFFFFFF;
    PxVec3 n;
    // These two types are taken out first, because the last branch would read them as capsules.
    if (geometry.getType() == PxGeometryType::eTRIANGLEMESH)
    {
        if (!RayTriangles(static_cast<const PxTriangleMeshGeometry&>(geometry), o, d, maxDist, (hitFlags & PxHitFlag::eMESH_BOTH_SIDES) != 0, t, n,
                          face, u, v))
            return 0;
    }
    else if (geometry.getType() == PxGeometryType::eHEIGHTFIELD)
    {
        if (!bt::RayHeightField(static_cast<const PxHeightFieldGeometry&>(geometry), o, d, maxDist, (hitFlags & PxHitFlag::eMESH_BOTH_SIDES) != 0,
                                t, n, face, u, v))
            return 0;
    }
    else if (!RayLocal(geometry, o, d, t, n) || t > maxDist)
        return 0;
    PxRaycastHit& hit = rayHits[0];
    hit.distance = t;
    // Taken along the world ray instead of turning the local point back, which spares a rotation's
    // rounding.
    hit.position = origin + unitDir * t;
    hit.normal = pose.q.rotate(n);
    hit.faceIndex = face;
    hit.u = u;
    hit.v = v;
    return 1;
}

// A force off centre equals the same force at the centre of mass plus the torque of its arm. A
// force (0, 10, 0) applied 2 along x from the centre adds a torque of (0, 0, 20).
void PxRigidBodyExt::addForceAtPos(PxRigidBody& body, const PxVec3& force, const PxVec3& pos, PxForceMode::Enum mode, bool wakeup)
{
    // The centre of mass in the world, which may differ from the body's origin.
    const PxVec3 centre = (body.getGlobalPose() * body.getCMassLocalPose()).p;
    body.addForce(force, mode, wakeup);
    // Arm cross force, in that order; swapped, the body would spin the other way. The mode matches
    // the force so that both halves act alike.
    body.addTorque((pos - centre).cross(force), mode, wakeup);
}

void PxRigidBodyExt::addLocalForceAtLocalPos(PxRigidBody& body, const PxVec3& force, const PxVec3& pos, PxForceMode::Enum mode, bool wakeup)
{
    const PxTransform pose = body.getGlobalPose();
    // A force is a direction and is only turned, while the point is moved as well.
    addForceAtPos(body, pose.q.rotate(force), pose.transform(pos), mode, wakeup);
}

// Adds the spin's share at the point: an angular velocity of (0, 0, 2) with an arm of (1, 0, 0)
// contributes (0, 2, 0). The point is in world space, and at the centre of mass just the linear
// velocity remains.
PxVec3 PxRigidBodyExt::getVelocityAtPos(const PxRigidBody& body, const PxVec3& pos)
{
    const PxVec3 centre = (body.getGlobalPose() * body.getCMassLocalPose()).p;
    return body.getLinearVelocity() + body.getAngularVelocity().cross(pos - centre);
}
}  // namespace physx
