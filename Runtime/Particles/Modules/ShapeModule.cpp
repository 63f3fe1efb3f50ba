// Where new particles start and which way they move: the analytic shapes.
//
// Every formula is evaluated in single precision in the order written, and
// every kind takes a fixed number of draws per particle (no rejection
// loops): seeded effects must repeat exactly.
#include <algorithm>
#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace
{
constexpr float kTwoPi = 6.2831855f;

// A vector too short to have a reliable direction gives zero instead of a division that could
// produce infinity or NaN.
Vector2f Normalize2(float x, float y)
{
    const float len = std::sqrt(x * x + y * y);
    return len > 0.00001f ? Vector2f(x / len, y / len) : Vector2f(0.0f, 0.0f);
}

// A zero result matters to EmitterStoreData: a particle with no direction, such as one exactly at
// a sphere's centre, starts with zero velocity whatever its start speed.
Vector3f Normalize3(const Vector3f& v)
{
    const float len = Magnitude(v);
    return len > 0.00001f ? v / len : Vector3f(0.0f, 0.0f, 0.0f);
}

// A point of the unit disc: q (cos a, sin a) with q = sqrt(1 - u).
Vector2f DiscPoint(Rand& random)
{
    // The angle is drawn before the radius; swapping the two would change every seeded effect.
    const float a = (1.0f - random.GetFloat()) * kTwoPi;
    // The square root spreads points evenly over the area: half the radius encloses a quarter of
    // the disc, and q falls below 0.5 for a quarter of the draws.
    const float q = std::sqrt(1.0f - random.GetFloat());
    return Vector2f(q * std::cos(a), std::sin(a) * q);
}

Vector3f SpherePoint(Rand& random, float r, bool volume, bool upperHalf)
{
    const float u1 = random.GetFloat();
    // Height is uniform in [-1, 1], which spreads points evenly over a sphere's surface since
    // slices of equal height have equal area.
    const float z = (1.0f - u1) - u1;
    const float a = (1.0f - random.GetFloat()) * kTwoPi;
    // The cube root does the same for volume: half the radius holds an eighth of the ball, and a
    // draw of 0.125 gives k = 0.5. A surface point skips this draw, so it takes two draws and a
    // volume point three.
    const float k = volume ? std::pow(random.GetFloat(), 0.33333334f) : 1.0f;
    // A draw of exactly 0 or 1 could round 1 - z^2 below zero.
    const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
    Vector3f p = volume ? Vector3f(std::cos(a) * s * k * r, s * std::sin(a) * k * r, z * k * r)
                        : Vector3f(std::cos(a) * s * r, s * std::sin(a) * r, r * z);
    // Folding the lower half up keeps the spread even and takes no extra draws, where rejecting
    // points would vary the count.
    if (upperHalf)
        p.z = std::fabs(p.z);
    return p;
}
}  // namespace

void EmitterStoreData(const Matrix4x4f& emissionMatrix, const Vector3f& emitterScale, ParticleSystemParticles& particles, size_t i,
                      Vector3f& position, Vector3f& direction, Rand& random, bool randomDirection)
{
    if (randomDirection)
    {
        // Replaces the shape's direction with an even one over the whole sphere, at a cost of two
        // more draws per particle.
        const float u1 = random.GetFloat();
        const float z = (1.0f - u1) - u1;
        const float a = (1.0f - random.GetFloat()) * kTwoPi;
        const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
        direction = Vector3f(std::cos(a) * s, s * std::sin(a), z);
    }
    direction = Normalize3(direction);
    position = Scale(position, emitterScale);
    // Subtracting the matrix's position leaves a pure offset without its translation. The offset
    // is added to the position the particle already has, so keeping the translation would apply it
    // twice.
    position = emissionMatrix.MultiplyPoint3(position) - emissionMatrix.GetPosition();
    particles.position[i] += position;
    // Only the length of the velocity set by the initial module is used; its direction is replaced
    // by the shape's.
    const float speed = Magnitude(particles.velocity[i]);
    particles.velocity[i] = emissionMatrix.MultiplyVector3(direction * speed);
    if (particles.usesAxisOfRotation)
    {
        const Vector3f forward(0.0f, 0.0f, 1.0f);
        Vector3f axis = Cross(forward, direction);
        // The cross product vanishes as the direction nears the z axis. For a unit direction the
        // limit of 0.01 is a sine of 0.1, about 5.7 degrees. The offset is tried next and then a
        // fixed y axis, so the division below never meets a zero length.
        if (static_cast<double>(SqrMagnitude(axis)) <= 0.01)
        {
            axis = Cross(forward, position);
            if (static_cast<double>(SqrMagnitude(axis)) <= 0.01)
                axis = Vector3f(0.0f, 1.0f, 0.0f);
        }
        particles.axisOfRotation[i] = axis / Magnitude(axis);
    }
}

// The module starts enabled as a cone of 25 degrees with radius 1. The owner goes into the user
// node, so the module can join a mesh's list of users later.
ShapeModule::ShapeModule(Object* owner)
    : ParticleSystemModule(true),
      type(kEmitConeBase),
      radius(1.0f),
      angle(25.0f),
      length(5.0f),
      boxX(1.0f),
      boxY(1.0f),
      boxZ(1.0f),
      arc(360.0f),
      placementMode(0),
      randomDirection(false),
      random(0),
      m_MeshInUse(nullptr),
      m_EmitVertices(kMemParticles),
      m_EmitTriangles(kMemParticles),
      m_TotalArea(0.0f),
      m_MeshBounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)),
      m_MeshUserNode(owner)
{
}

void ShapeModule::AwakeFromLoad()
{
    // Leaves the previous mesh's list first, so that a changed reference does not keep the owner
    // subscribed to the old mesh. Joining the new list comes before the build, because
    // DidModifyMeshData can find a refused mesh again only through that list.
    m_MeshUserNode.Clear();
    m_MeshInUse = m_Mesh;
    if (m_MeshInUse != nullptr)
        m_MeshInUse->AddObjectUser(m_MeshUserNode);
    DidModifyMeshData();
}

void ShapeModule::DidModifyMeshData()
{
    // The copy is emptied before anything can fail, so every early return below leaves a state
    // from which StartMesh emits nothing.
    m_EmitVertices.clear();
    m_EmitTriangles.clear();
    m_TotalArea = 0.0f;
    m_MeshBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    // A mesh refused earlier stays in the list of users: once it is mended
    // its modification brings it back.
    if (m_MeshInUse == nullptr && m_MeshUserNode.IsInList())
        m_MeshInUse = static_cast<Mesh*>(m_MeshUserNode.GetList()->GetTarget());
    if (m_MeshInUse == nullptr)
        return;
    ParticleMeshSource source;
    if (!GetParticleMeshSource(*m_MeshInUse, source))
    {
        // Only the pointer is dropped. The node stays in the mesh's list, which is how the next
        // modification finds the mesh again.
        m_MeshInUse = nullptr;
        return;
    }
    switch (BuildEmitterMesh(source, m_EmitVertices, m_EmitTriangles, m_TotalArea))
    {
        // Bounds are taken only with a successful build; in the other cases they remain the zero
        // box set above.
        case kEmitterMeshBuilt: m_MeshBounds = source.bounds; break;
        case kEmitterMeshNone: m_MeshInUse = nullptr; break;
        case kEmitterMeshUnusable:
            // Emitting would read past the mesh's vertices or misread its
            // positions: the shape emits nothing from it.
            WarningString(Format("The particle shape's mesh '%s' is not used: its positions are not 32-bit floats with three "
                                 "components, or its triangles name vertices it does not have.",
                                 m_MeshInUse->GetName())
                          .c_str());
            // Cleared after the warning, which still needs the mesh for its name.
            m_MeshInUse = nullptr;
            break;
    }
}

void ShapeModule::DidDeleteMesh()
{
    // A null pointer is enough to stop StartMesh. The copied vertices, triangles and bounds stay
    // until the next DidModifyMeshData clears them.
    m_MeshInUse = nullptr;
}

void ShapeModule::StartMesh(const ParticleSystemState& state, ParticleSystemParticles& particles, const Matrix4x4f& emissionMatrix,
                            size_t from)
{
    // On this return the particles keep the position and velocity from the initial module. The
    // empty checks also protect the modulo by the vertex count below.
    if (m_MeshInUse == nullptr || m_EmitVertices.empty() || m_EmitTriangles.empty())
        return;
    if (placementMode < 0 || placementMode > 2)
        return;
    const size_t count = particles.array_size();
    for (size_t i = from; i < count; ++i)
    {
        Vector3f position, direction;
        ColorRGBA32 color;
        if (placementMode == 0)
        {
            // Vertex placement takes one draw and picks among the copied vertices regardless of
            // the size of the triangles around them.
            const ParticleSystemEmitterMeshVertex& v = m_EmitVertices[random.Get() % static_cast<uint32_t>(m_EmitVertices.size())];
            position = v.position;
            direction = v.normal;
            color = v.color;
        }
        else
            GetPositionMesh(position, direction, color, m_EmitVertices.data(), m_EmitTriangles.data(), m_EmitTriangles.size(), m_TotalArea,
                            random, placementMode == 1);
        EmitterStoreData(emissionMatrix, state.emitterScale, particles, i, position, direction, random, randomDirection);
        ColorRGBA32& c = particles.color[i];
        // The mesh's vertex colour tints the start colour with the same (g + 1) / 256 scaling as
        // the render-time colour modules, so a white vertex changes nothing.
        c.r = static_cast<uint8_t>((c.r * (color.r + 1u)) >> 8);
        c.g = static_cast<uint8_t>((c.g * (color.g + 1u)) >> 8);
        c.b = static_cast<uint8_t>((c.b * (color.b + 1u)) >> 8);
        c.a = static_cast<uint8_t>((c.a * (color.a + 1u)) >> 8);
    }
}

void ShapeModule::Start(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state, ParticleSystemParticles& particles,
                        const Matrix4x4f& emissionMatrix, size_t from)
{
    (void)roState;
    // Handled first because the mesh kind has its own loop and reads the built copy instead of the
    // radius, angle and arc.
    if (type == kEmitMesh)
    {
        StartMesh(state, particles, emissionMatrix, from);
        return;
    }
    // Any kind outside the thirteen places nothing.
    if (type < 0 || type >= kEmitCount)
        return;
    const float r = radius;
    // Degrees to radians: an angle of 25 gives about 0.436, with a sine of 0.423 and a cosine of
    // 0.906.
    const float a = angle / 360.0f * kTwoPi;
    const float sA = std::sin(a);
    const float cA = std::cos(a);
    const float arcRadians = arc / 360.0f * kTwoPi;
    const size_t count = particles.array_size();
    for (size_t i = from; i < count; ++i)
    {
        Vector3f position(0.0f, 0.0f, 0.0f);
        Vector3f direction(0.0f, 0.0f, 1.0f);
        // Tells EmitterStoreData whether to draw a direction over the whole sphere. The cone base
        // kinds turn it off because they randomize within their own angle.
        bool storeRandom = randomDirection;
        switch (type)
        {
            case kEmitSphere:
            case kEmitSphereSurface:
            case kEmitHemisphere:
            case kEmitHemisphereSurface:
                // The last argument relies on the enum order: of the four kinds that get here,
                // only the two hemispheres are at or above kEmitHemisphere.
                position = SpherePoint(random, r, type == kEmitSphere || type == kEmitHemisphere, type >= kEmitHemisphere);
                // The offset from the centre doubles as the direction, so particles fly straight
                // outward.
                direction = position;
                break;
            case kEmitConeBase:
            {
                const Vector2f p = DiscPoint(random);
                position = Vector3f(p.x * r, p.y * r, 0.0f);
                // Without random direction the base point sets the tilt: a particle at the centre
                // goes straight along z, one at the rim leans by the full angle. With it, a second
                // disc point gives a tilt unrelated to the position but still inside the cone, at
                // two more draws.
                const Vector2f d = randomDirection ? DiscPoint(random) : p;
                direction = Vector3f(d.x * sA, d.y * sA, cA);
                storeRandom = false;
                break;
            }
            case kEmitBox:
            {
                const float hx = boxX * 0.5f;
                const float hy = boxY * 0.5f;
                const float hz = boxZ * 0.5f;
                const float u1 = random.GetFloat();
                const float u2 = random.GetFloat();
                const float u3 = random.GetFloat();
                // Each axis runs from plus half the size at a draw of 0 to minus half at 1. Which
                // end comes first is part of what seeded effects repeat.
                position = Vector3f((1.0f - u1) * hx + u1 * (-hx), (1.0f - u2) * hy + u2 * (-hy), (1.0f - u3) * hz + u3 * (-hz));
                direction = Vector3f(0.0f, 0.0f, 1.0f);
                break;
            }
            case kEmitConeBaseRim:
            {
                const float t = (1.0f - random.GetFloat()) * kTwoPi;
                // Rounding can leave the cosine and sine slightly off unit length; this puts the
                // point back on the rim.
                const Vector2f e = Normalize2(std::cos(t), std::sin(t));
                position = Vector3f(e.x * r, e.y * r, 0.0f);
                const Vector2f d = randomDirection ? DiscPoint(random) : e;
                direction = Vector3f(d.x * sA, d.y * sA, cA);
                storeRandom = false;
                break;
            }
            case kEmitConeVolume:
            {
                const float t = (1.0f - random.GetFloat()) * kTwoPi;
                const float q = std::sqrt(1.0f - random.GetFloat());
                direction = Vector3f(sA * std::cos(t) * q, sA * q * std::sin(t), cA);
                // The distance runs along the slanted direction, not along z, so a leaning
                // particle ends lower than length. CalculateProceduralBounds depends on this.
                const float d = random.GetFloat() * length;
                // The start is the base disc point carried d along its own direction. Unlike the
                // cone base kinds, this one leaves storeRandom alone, so a random direction may
                // point out of the cone.
                position = Normalize3(direction) * d + Vector3f(std::cos(t) * q * r, q * std::sin(t) * r, 0.0f);
                break;
            }
            case kEmitConeVolumeRim:
            {
                const float t = (1.0f - random.GetFloat()) * kTwoPi;
                const Vector2f e = Normalize2(std::cos(t), std::sin(t));
                // With e of unit length this direction always leans by the full angle, which keeps
                // the particles on the mantle.
                direction = Vector3f(sA * e.x, sA * e.y, cA);
                const float d = random.GetFloat() * length;
                position = Normalize3(direction) * d + Vector3f(e.x * r, e.y * r, 0.0f);
                break;
            }
            case kEmitCircle:
            {
                // The arc starts at the x axis: an arc of 90 places particles between 0 and 90
                // degrees. Only the two circle kinds use it.
                const float t = arcRadians * (1.0f - random.GetFloat());
                const float u2 = random.GetFloat();
                // Drawn linearly, not by square root: particles gather at the centre.
                const float rho = (1.0f - u2) * r + u2 * 0.00001f;
                position = Vector3f(std::cos(t) * rho, std::sin(t) * rho, 0.0f);
                direction = position;
                break;
            }
            case kEmitCircleRim:
            {
                const float t = arcRadians * (1.0f - random.GetFloat());
                position = Vector3f(std::cos(t) * r, std::sin(t) * r, 0.0f);
                direction = position;
                break;
            }
            case kEmitLine:
            {
                const float u1 = random.GetFloat();
                // The line lies along x from r to -r, so its full length is twice the radius, and
                // particles leave along y.
                position = Vector3f((1.0f - u1) * r + u1 * (-r), 0.0f, 0.0f);
                direction = Vector3f(0.0f, 1.0f, 0.0f);
                break;
            }
            default: break;
        }
        EmitterStoreData(emissionMatrix, state.emitterScale, particles, i, position, direction, random, storeRandom);
    }
}

void ShapeModule::CalculateProceduralBounds(MinMaxAABB& bounds, const Vector3f& emitterScale, const Vector2f& distances) const
{
    const float r = radius;
    const float a = angle / 360.0f * kTwoPi;
    const float sA = std::sin(a);
    const float cA = std::cos(a);
    // These corners enclose the start positions alone; the distance travelled is added at the end.
    // The result stays in the shape's own axes, since the emission matrix is not applied here.
    Vector3f lo(0.0f, 0.0f, 0.0f);
    Vector3f hi(0.0f, 0.0f, 0.0f);
    switch (type)
    {
        case kEmitSphere:
        case kEmitSphereSurface: lo = Vector3f(-r, -r, -r); hi = Vector3f(r, r, r); break;
        case kEmitHemisphere:
        case kEmitHemisphereSurface: lo = Vector3f(-r, -r, 0.0f); hi = Vector3f(r, r, r); break;
        case kEmitConeBase:
        case kEmitConeBaseRim: lo = Vector3f(-r, -r, 0.0f); hi = Vector3f(r, r, 0.0f); break;
        case kEmitBox:
            lo = Vector3f(-boxX / 2.0f, -boxY / 2.0f, -boxZ / 2.0f);
            hi = Vector3f(boxX / 2.0f, boxY / 2.0f, boxZ / 2.0f);
            break;
        case kEmitConeVolume:
        case kEmitConeVolumeRim:
        {
            // The widest point is a rim particle at full length. Radius 1, length 5 and 25 degrees
            // give 0.423 * 5 + 1, about 3.11, with a height of 5 for the volume and about 4.53 for
            // the rim.
            const float big = sA * length + r;
            lo = Vector3f(-big, -big, 0.0f);
            // Volume points near the axis are carried up it to the full
            // length; only the mantle stops at length cos(angle). A box
            // lower than that would cull live particles.
            hi = Vector3f(big, big, type == kEmitConeVolume ? length : length * cA);
            break;
        }
        case kEmitCircle:
        // A flat shape gets a thickness of 0.1 to each side so that its box is not empty along z;
        // the line below gets the same along y and z.
        case kEmitCircleRim: lo = Vector3f(-r, -r, -0.1f); hi = Vector3f(r, r, 0.1f); break;
        case kEmitLine: lo = Vector3f(-r, -0.1f, -0.1f); hi = Vector3f(r, 0.1f, 0.1f); break;
        case kEmitMesh:
            // The origin without a mesh copy.
            lo = m_MeshBounds.GetMin();
            hi = m_MeshBounds.GetMax();
            break;
        default: break;
    }
    // The scale is applied before the travel is added because EmitterStoreData scales the offset
    // but not the velocity.
    lo = Scale(lo, emitterScale);
    hi = Scale(hi, emitterScale);

    const bool cone = type == kEmitConeBase || type == kEmitConeBaseRim;
    // The range of each direction component. Spheres, circles and meshes keep this full range
    // since their directions can point anywhere.
    Vector3f dmin(-1.0f, -1.0f, -1.0f);
    Vector3f dmax(1.0f, 1.0f, 1.0f);
    float da = distances.x;
    float db = distances.y;
    if (randomDirection)
    {
        // Only the base kinds stay within the angle when directions are random, matching
        // storeRandom in Start; the cone volume kinds fall into the full range below.
        if (cone)
        {
            dmin = Vector3f(-sA, -sA, 0.0f);
            dmax = Vector3f(sA, sA, 1.0f);
        }
        else
        {
            // The directions reach equally far both ways, so only the size of a distance matters
            // here and not its sign.
            da = std::fabs(da);
            db = std::fabs(db);
        }
    }
    else if (type == kEmitHemisphere || type == kEmitHemisphereSurface)
        dmin = Vector3f(-1.0f, -1.0f, 0.0f);
    else if (cone || type == kEmitConeVolume || type == kEmitConeVolumeRim)
    {
        dmin = Vector3f(-sA, -sA, 0.0f);
        dmax = Vector3f(sA, sA, 1.0f);
    }
    else if (type == kEmitBox)
    {
        // Box particles move along z only, so the box grows in that one direction.
        dmin = Vector3f(0.0f, 0.0f, 0.0f);
        dmax = Vector3f(0.0f, 0.0f, 1.0f);
    }
    else if (type == kEmitLine)
    {
        dmin = Vector3f(0.0f, 0.0f, 0.0f);
        dmax = Vector3f(0.0f, 1.0f, 0.0f);
    }
    for (int k = 0; k < 3; ++k)
    {
        const float loK = lo[k];
        const float hiK = hi[k];
        // Each side takes the furthest of the start box, that box carried by the larger distance,
        // and the smaller distance measured from the origin. A box of depth 2 with distances (0,
        // 10) spans -1 to 1 + 10 = 11 along z.
        bounds.m_Min[k] = std::min({dmin[k] * da, dmax[k] * da, loK, loK + dmin[k] * db});
        bounds.m_Max[k] = std::max({dmin[k] * da, dmax[k] * da, hiK, hiK + dmax[k] * db});
    }
}

void ShapeModule::CheckConsistency()
{
    // Start ignores an unknown kind, while this turns it into the nearest valid one: 20 becomes
    // the line, -1 the sphere.
    type = std::min(std::max(type, 0), static_cast<int32_t>(kEmitLine));
    placementMode = std::min(std::max(placementMode, 0), 2);
    // The negated tests also replace a NaN.
    angle = angle > 90.0f ? 90.0f : (angle >= 0.0f ? angle : 0.0f);
    if (!(radius > 0.01f))
        radius = 0.01f;
    if (!(length > 0.0f))
        length = 0.0f;
    if (!(boxX > 0.0f))
        boxX = 0.0f;
    if (!(boxY > 0.0f))
        boxY = 0.0f;
    if (!(boxZ > 0.0f))
        boxZ = 0.0f;
    // Limits the arc to one full turn: 400 becomes 360, while a negative value or NaN becomes 0.
    arc = arc > 360.0f ? 360.0f : (arc >= 0.0f ? arc : 0.0f);
}
