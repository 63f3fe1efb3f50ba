// Mass properties computed by the layer: exact for boxes, spheres and capsules
// (Bullet's capsule inertia is a box approximation), summed with the parallel
// axis rule and diagonalised by Jacobi rotations for the principal frame. All in
// double, rounded to float once at the end.
#include <cmath>

#include "External/PxBullet/PxBulletInternal.h"

namespace physx
{
namespace
{
// Turns the shapes of a rigid body into a mass, a centre of mass and principal moments, and writes
// them to the body. Shapes are integrated at density 1, so mass and volume are the same number
// until a real density scales them. A call that starts from a density measures the volume and
// hands the resulting mass to the call that starts from a mass, which walks the shapes again. That
// second walk keeps each part, finds the common centre, shifts every tensor to it and then
// diagonalises the sum. No state survives between calls.
constexpr double kPi = 3.14159265358979323846;

// Running sum for a whole body. The mass and centre must be final before the inertia is added up,
// because each part's shift is measured from that centre.
struct Mass3
{
    double mass = 0.0;
    // Holds the mass-weighted sum of positions until it is divided by the mass.
    double com[3] = {0, 0, 0};
    double inertia[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};  // about com, actor axes
};

// Needs a unit quaternion; any other length would scale the result. Column k is where local axis k
// lands, so r times a local vector gives the parent's vector. A quarter turn about z has z = w =
// 0.7071, so r[1][0] = 2 * 0.5 = 1 and x lands on y.
void RotationMatrix(const PxQuat& q, double r[3][3])
{
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    r[0][0] = 1 - 2 * (y * y + z * z); r[0][1] = 2 * (x * y - z * w); r[0][2] = 2 * (x * z + y * w);
    r[1][0] = 2 * (x * y + z * w); r[1][1] = 1 - 2 * (x * x + z * z); r[1][2] = 2 * (y * z - x * w);
    r[2][0] = 2 * (x * z - y * w); r[2][1] = 2 * (y * z + x * w); r[2][2] = 1 - 2 * (x * x + y * y);
}

// Density-1 properties of a geometry in its own frame (diagonal).
void OfGeometry(const PxGeometry& geometry, double& mass, double diagonal[3])
{
    switch (geometry.getType())
    {
        case PxGeometryType::eBOX:
        {
            const PxVec3& e = static_cast<const PxBoxGeometry&>(geometry).halfExtents;
            // These are half extents, hence 8abc for the volume and m/3 where full edges would
            // take m/12. For 1, 2, 3 the mass is 48 and the moments are 16 * 13 = 208, 16 * 10 =
            // 160 and 16 * 5 = 80.
            const double a = e.x, b = e.y, c = e.z;
            mass = 8.0 * a * b * c;
            diagonal[0] = mass / 3.0 * (b * b + c * c);
            diagonal[1] = mass / 3.0 * (a * a + c * c);
            diagonal[2] = mass / 3.0 * (a * a + b * b);
            break;
        }
        case PxGeometryType::eSPHERE:
        {
            const double r = static_cast<const PxSphereGeometry&>(geometry).radius;
            mass = 4.0 / 3.0 * kPi * r * r * r;
            diagonal[0] = diagonal[1] = diagonal[2] = 0.4 * mass * r * r;
            break;
        }
        case PxGeometryType::eCAPSULE:
        {
            const PxCapsuleGeometry& capsule = static_cast<const PxCapsuleGeometry&>(geometry);
            const double r = capsule.radius, h = capsule.halfHeight;
            // The straight part is 2h long, and the two caps together make one full sphere.
            const double cylinder = kPi * r * r * 2.0 * h;
            const double spheres = 4.0 / 3.0 * kPi * r * r * r;
            mass = cylinder + spheres;
            // Along x: the cylinder plus two hemispheres whose centres of mass sit
            // 3r/8 beyond the cylinder's ends.
            diagonal[0] = cylinder * r * r / 2.0 + spheres * 0.4 * r * r;
            // The cylinder term is the usual L²/12 + r²/4 with L = 2h. A cap has 0.4r² - (3r/8)²
            // about its own centre of mass, and the shift by h + 3r/8 adds its square; the (3r/8)²
            // terms cancel and leave 0.4r² + h² + 0.75hr. With h = 0 this is the sphere's 0.4r².
            diagonal[1] = diagonal[2] = cylinder * (4.0 * h * h / 12.0 + r * r / 4.0) + spheres * (0.4 * r * r + h * h + 0.75 * h * r);
            break;
        }
        default:
            mass = 0.0;
            diagonal[0] = diagonal[1] = diagonal[2] = 0.0;
            break;
    }
}

// Density-1 properties of a geometry in its own frame: mass, centre of mass
// and the inertia tensor about that centre. Convex hulls are integrated over
// the tetrahedra their (scaled) faces make with the origin; a triangle mesh
// has no volume.
void OfGeometryFull(const PxGeometry& geometry, double& mass, double centre[3], double tensor[3][3])
{
    // Cleared up front because the paths below rely on it: simple shapes write just the diagonal,
    // and a hull without volume returns before writing anything.
    for (int i = 0; i < 3; ++i)
    {
        centre[i] = 0.0;
        for (int j = 0; j < 3; ++j)
            tensor[i][j] = 0.0;
    }
    if (geometry.getType() != PxGeometryType::eCONVEXMESH)
    {
        double diagonal[3];
        OfGeometry(geometry, mass, diagonal);
        for (int i = 0; i < 3; ++i)
            tensor[i][i] = diagonal[i];
        return;
    }
    const PxConvexMeshGeometry& convex = static_cast<const PxConvexMeshGeometry&>(geometry);
    // The hull pointer is dereferenced unchecked, so the geometry must carry a mesh.
    const PxConvexMesh& mesh = *convex.convexMesh;
    const PxVec3* points = mesh.getVertices();
    const PxU32* triangles = mesh.getTriangles();
    const PxVec3 s = convex.scale.scale;
    // Integrals over the body of 1, of x and of x xᵀ, all taken about the shape's origin and moved
    // to the centre of mass after the loop.
    double volume = 0.0, first[3] = {0, 0, 0}, second[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (PxU32 t = 0; t < mesh.getNbTriangles(); ++t)
    {
        double v[3][3];
        for (int k = 0; k < 3; ++k)
        {
            const PxVec3& p = points[triangles[3 * t + k]];
            v[k][0] = double(p.x) * s.x;
            v[k][1] = double(p.y) * s.y;
            v[k][2] = double(p.z) * s.z;
        }
        // Six times the signed volume of the tetrahedron between the origin and this face. Faces
        // seen from the other side count negative, so the surplus cancels and the origin may lie
        // outside the hull.
        const double det = v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) - v[0][1] * (v[1][0] * v[2][2] - v[1][2] * v[2][0]) +
                           v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]);
        volume += det / 6.0;
        double sum[3];
        for (int i = 0; i < 3; ++i)
        {
            sum[i] = v[0][i] + v[1][i] + v[2][i];
            // Volume times centroid: det/6 times sum/4, the origin being the fourth corner.
            first[i] += det / 24.0 * sum[i];
        }
        // Exact second moment of a tetrahedron with one corner at the origin. For corners on the
        // three unit axes det is 1, which gives 2/120 = 1/60 on the diagonal and 1/120 off it.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                second[i][j] += det / 120.0 * (v[0][i] * v[0][j] + v[1][i] * v[1][j] + v[2][i] * v[2][j] + sum[i] * sum[j]);
    }
    // Faces wound either way give the same body.
    const double sign = volume < 0.0 ? -1.0 : 1.0;
    mass = volume * sign;
    // Written as a negation so that NaN also ends here, with the centre and tensor still zero.
    if (!(mass > 0.0))
    {
        mass = 0.0;
        return;
    }
    for (int i = 0; i < 3; ++i)
        centre[i] = first[i] * sign / mass;
    double c[3][3];
    // Moves the second moments from the origin to the centre of mass, which takes away m c cᵀ.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c[i][j] = second[i][j] * sign - mass * centre[i] * centre[j];
    // Second moments become inertia: the moment about x is the integral of y² + z², which is the
    // trace less the x² term, and products of inertia change sign.
    const double trace = c[0][0] + c[1][1] + c[2][2];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            tensor[i][j] = (i == j ? trace : 0.0) - c[i][j];
}

// Jacobi eigen-decomposition of a symmetric matrix: a becomes diagonal, v holds
// the eigenvectors as columns.
void Jacobi(double a[3][3], double v[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            v[i][j] = i == j ? 1.0 : 0.0;
    // The limit also ends the loop for NaN input, which never passes the convergence test. That
    // test is relative to the diagonal, so light and heavy bodies converge alike.
    for (int sweep = 0; sweep < 50; ++sweep)
    {
        const double off = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        const double scale = std::fabs(a[0][0]) + std::fabs(a[1][1]) + std::fabs(a[2][2]);
        if (off <= 1e-15 * scale || off == 0.0)
            return;
        for (int p = 0; p < 2; ++p)
        {
            for (int q = p + 1; q < 3; ++q)
            {
                // Already zero, and theta below would divide by it.
                if (a[p][q] == 0.0)
                    continue;
                // t is the smaller root of t² + 2 theta t - 1 = 0, which keeps the turn within 45
                // degrees. With both diagonal entries 2 and a[p][q] = 1, theta is 0, t is 1, and
                // the entries become 1 and 3.
                const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
                // Columns first, then rows: together they form JᵀAJ, which keeps a symmetric and
                // clears a[p][q]. Both old values are read before either is overwritten.
                for (int k = 0; k < 3; ++k)
                {
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 3; ++k)
                {
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                // The same column turn on v keeps column k paired with the moment in a[k][k].
                for (int k = 0; k < 3; ++k)
                {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
        }
    }
}

// The shapes that carry mass: never triggers, and query-only ones only when asked.
template<class Function>
void ForEachMassShape(PxRigidBody& body, bool includeNonSimShapes, Function function)
{
    const PxU32 count = body.getNbShapes();
    for (PxU32 i = 0; i < count; ++i)
    {
        PxShape* shape = nullptr;
        body.getShapes(&shape, 1, i);
        const PxShapeFlags flags = shape->getFlags();
        // Tested before the simulation flag, so asking for non-simulated shapes still leaves
        // triggers out.
        if ((flags & PxShapeFlag::eTRIGGER_SHAPE) != 0)
            continue;
        if (!includeNonSimShapes && (flags & PxShapeFlag::eSIMULATION_SHAPE) == 0)
            continue;
        function(*shape);
    }
}

// Inverse of RotationMatrix, for a proper rotation; a mirrored frame has no quaternion. The
// branches pick a component that is not small as the divisor. A half turn about x, diag(1, -1,
// -1), has trace -1 and takes the second branch: s = 2 * sqrt(4) = 4 and x = 1.
PxQuat QuatFromMatrix(const double m[3][3])
{
    double x, y, z, w;
    const double trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0)
    {
        const double s = 0.5 / std::sqrt(trace + 1.0);
        w = 0.25 / s; x = (m[2][1] - m[1][2]) * s; y = (m[0][2] - m[2][0]) * s; z = (m[1][0] - m[0][1]) * s;
    }
    else if (m[0][0] > m[1][1] && m[0][0] > m[2][2])
    {
        const double s = 2.0 * std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]);
        w = (m[2][1] - m[1][2]) / s; x = 0.25 * s; y = (m[0][1] + m[1][0]) / s; z = (m[0][2] + m[2][0]) / s;
    }
    else if (m[1][1] > m[2][2])
    {
        const double s = 2.0 * std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]);
        w = (m[0][2] - m[2][0]) / s; x = (m[0][1] + m[1][0]) / s; y = 0.25 * s; z = (m[1][2] + m[2][1]) / s;
    }
    else
    {
        const double s = 2.0 * std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]);
        w = (m[1][0] - m[0][1]) / s; x = (m[0][2] + m[2][0]) / s; y = (m[1][2] + m[2][1]) / s; z = 0.25 * s;
    }
    // Takes out the rounding left by the rotations before narrowing to float.
    const double length = std::sqrt(x * x + y * y + z * z + w * w);
    return PxQuat(static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length), static_cast<float>(w / length));
}
}  // namespace

// At density 1 the mass equals the volume: a sphere of radius 1 gives about 4.189, and 1.676 on
// the diagonal.
PxMassProperties PxMassProperties::ofGeometry(const PxGeometry& geometry)
{
    double mass, diagonal[3];
    OfGeometry(geometry, mass, diagonal);
    PxMassProperties result;
    result.mass = static_cast<float>(mass);
    for (int i = 0; i < 3; ++i)
        result.inertia[i][i] = static_cast<float>(diagonal[i]);
    return result;
}

bool PxRigidBodyExt::setMassAndUpdateInertia(PxRigidBody& body, PxReal mass, const PxVec3* massLocalPose, bool includeNonSimShapes)
{
    // NaN would slip through the comparison alone, and infinity is above zero.
    if (!std::isfinite(mass) || mass <= 0.0f)
    {
        bt::ReportError(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__, "PxRigidBodyExt::setMassAndUpdateInertia: mass must be greater than zero");
        return false;
    }
    Mass3 total;
    double volume = 0.0;
    // The tensor stays at density 1 and in the shape's axes until the inertia loop scales and
    // turns it.
    struct Part
    {
        double mass, tensor[3][3];
        PxTransform pose;  // at the part's own centre of mass
    };
    std::vector<Part> parts;
    ForEachMassShape(body, includeNonSimShapes, [&](PxShape& shape) {
        Part part;
        double centre[3];
        OfGeometryFull(static_cast<bt::Shape&>(shape).Geometry(), part.mass, centre, part.tensor);
        part.pose = shape.getLocalPose();
        // From the shape's origin to its centre of mass, so the shift further down starts from the
        // right point; the rotation is unchanged.
        part.pose.p = part.pose.transform(PxVec3(static_cast<float>(centre[0]), static_cast<float>(centre[1]), static_cast<float>(centre[2])));
        volume += part.mass;
        parts.push_back(part);
    });
    bt::RigidDynamic& dynamic = static_cast<bt::RigidDynamic&>(body);
    // Nothing to integrate: the mass is still stored, but centre and inertia keep their earlier
    // values, and false tells the caller so.
    if (parts.empty() || volume <= 0.0)
    {
        dynamic.setMass(mass);
        return false;
    }
    const double density = mass / volume;
    for (const Part& part : parts)
    {
        const double m = part.mass * density;
        total.mass += m;
        total.com[0] += m * part.pose.p.x;
        total.com[1] += m * part.pose.p.y;
        total.com[2] += m * part.pose.p.z;
    }
    for (int k = 0; k < 3; ++k)
        total.com[k] /= total.mass;
    // A given centre replaces the computed one before the inertia loop, so the tensor is taken
    // about the caller's point.
    if (massLocalPose != nullptr)
    {
        total.com[0] = massLocalPose->x;
        total.com[1] = massLocalPose->y;
        total.com[2] = massLocalPose->z;
    }
    for (const Part& part : parts)
    {
        const double m = part.mass * density;
        double r[3][3];
        RotationMatrix(part.pose.q, r);
        // R · diag · Rᵀ, then the parallel-axis shift to the common centre.
        const double d[3] = {part.pose.p.x - total.com[0], part.pose.p.y - total.com[1], part.pose.p.z - total.com[2]};
        const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 3; ++j)
            {
                double value = 0.0;
                // All nine tensor entries take part, since a hull's tensor need not be diagonal in
                // its own axes.
                for (int k = 0; k < 3; ++k)
                    for (int l = 0; l < 3; ++l)
                        value += r[i][k] * part.tensor[k][l] * density * r[j][l];
                // Parallel-axis term. A part of mass 2 at d = (3, 0, 0) adds 18 about y and z and
                // nothing about x.
                value += m * ((i == j ? dd : 0.0) - d[i] * d[j]);
                total.inertia[i][j] += value;
            }
        }
    }
    double axes[3][3];
    // Overwrites the inertia with its diagonal form; the columns of axes are the principal
    // directions in actor axes.
    Jacobi(total.inertia, axes);
    // A right-handed frame.
    const double det = axes[0][0] * (axes[1][1] * axes[2][2] - axes[1][2] * axes[2][1]) -
                       axes[0][1] * (axes[1][0] * axes[2][2] - axes[1][2] * axes[2][0]) +
                       axes[0][2] * (axes[1][0] * axes[2][1] - axes[1][1] * axes[2][0]);
    // A negated eigenvector keeps its moment, so flipping one column mends the handedness without
    // touching the inertia.
    if (det < 0.0)
        for (int i = 0; i < 3; ++i)
            axes[i][2] = -axes[i][2];
    const PxVec3 centre(static_cast<float>(total.com[0]), static_cast<float>(total.com[1]), static_cast<float>(total.com[2]));
    dynamic.setMass(mass);
    // The moments set next hold in this rotated frame, so the pose and the tensor must change
    // together.
    dynamic.setCMassLocalPose(PxTransform(centre, QuatFromMatrix(axes)));
    dynamic.setMassSpaceInertiaTensor(PxVec3(static_cast<float>(total.inertia[0][0]), static_cast<float>(total.inertia[1][1]),
                                             static_cast<float>(total.inertia[2][2])));
    return true;
}
}  // namespace physx

namespace physx
{
// A box of half extents 1 has volume 8, so density 1000 passes on a mass of 8000, and dividing by
// the same volume there restores 1000. Both walks must use the same shape filter for that to hold.
bool PxRigidBodyExt::updateMassAndInertia(PxRigidBody& body, PxReal density, const PxVec3* massLocalPose, bool includeNonSimShapes)
{
    if (!std::isfinite(density) || density <= 0.0f)
    {
        bt::ReportError(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__, "PxRigidBodyExt::updateMassAndInertia: density must be greater than 0.");
        return false;
    }
    // The volume of the shapes that carry mass, then the mass at that density.
    double volume = 0.0;
    ForEachMassShape(body, includeNonSimShapes, [&volume](PxShape& shape) {
        double mass = 0.0, centre[3], tensor[3][3];
        OfGeometryFull(static_cast<bt::Shape&>(shape).Geometry(), mass, centre, tensor);
        volume += mass;
    });
    // Returns before the body is touched, unlike the call below, which stores the mass even when
    // there is no volume.
    if (volume <= 0.0)
        return false;
    return setMassAndUpdateInertia(body, static_cast<PxReal>(volume * density), massLocalPose, includeNonSimShapes);
}
}  // namespace physx
