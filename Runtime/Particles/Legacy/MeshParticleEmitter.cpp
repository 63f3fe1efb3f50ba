/*
 * Fills in new particles with a life, a position taken from a mesh, a start velocity, a rotation
 * and a size. SetupParticles builds the matrices, has ReadMesh check the mesh and fill a Source,
 * and then picks vertices in order, random triangles or random vertices. These paths meet in
 * SetupParticle, which applies the matrices and adds up the velocities. The random draws share one
 * generator, so adding, dropping or moving a draw changes the particles that follow. The place in
 * the vertex order is carried from call to call in m_VertexIndex.
 */
#include "Runtime/Particles/Legacy/MeshParticleEmitter.h"

#include <cmath>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/PPtrTransfer.h"
#include "Runtime/Objects/Transform.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(MeshParticleEmitter, kObjectClassFlagsNone)

namespace
{
void ResetRandSeedForMeshParticleEmitter()
{
    // Without this reset, the particles after a load would depend on how many draws were made
    // before it.
    GetMeshEmitterRand().SetSeed(4);
}
}  // namespace

void RegisterClass_MeshParticleEmitter()
{
    RegisterInitializeClassCallback(kMeshParticleEmitterClassID, &MeshParticleEmitter::RegisterClass,
                                    [] { GlobalCallbacks::Get().cleanupAfterLoad.Register(&ResetRandSeedForMeshParticleEmitter); }, nullptr,
                                    [] { GlobalCallbacks::Get().cleanupAfterLoad.Unregister(&ResetRandSeedForMeshParticleEmitter); });
}

// The mesh as read in place for one set-up call, with the matrices that take
// its positions and normals into the emitter's space.
struct MeshParticleEmitter::Source
{
    // These pointers borrow the mesh's memory, so a Source must not outlive the call that filled
    // it.
    const uint8_t* positions = nullptr;
    uint32_t positionStride = 0;
    // Null means the mesh has no usable normals; the set-up then passes no normal on and the push
    // along it is zero.
    const uint8_t* normals = nullptr;
    uint32_t normalStride = 0;
    uint32_t vertexCount = 0;
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0;
    GfxPrimitiveType topology = kPrimitiveTriangles;
    Matrix4x4f scale;
    Matrix3x3f normalMatrix;

    Vector3f Position(uint32_t v) const
    {
        Vector3f p;
        // Copying bytes puts no alignment demand on the vertex stream, and widening v first keeps
        // the offset from wrapping at 32 bits where size_t is larger.
        memcpy(&p, positions + size_t(v) * positionStride, sizeof(p));
        return p;
    }
    Vector3f Normal(uint32_t v) const
    {
        Vector3f n;
        memcpy(&n, normals + size_t(v) * normalStride, sizeof(n));
        return n;
    }
};

namespace
{
// A channel readable as three floats: a 32-bit float format of three or more
// components.
bool IsFloat3(const ChannelInfo& channel)
{
    return channel.IsValid() && channel.format == kChannelFormatFloat && channel.dimension >= 3;
}

// Tells whether at least one window of three neighbouring indices has three different values. For
// 0, 1, 1, 2 both windows repeat an index, so the result is false; fewer than three indices also
// give false.
bool StripHasTriangle(const uint16_t* idx, uint32_t count)
{
    for (uint32_t i = 2; i < count; ++i)
        if (idx[i - 2] != idx[i - 1] && idx[i - 1] != idx[i] && idx[i - 2] != idx[i])
            return true;
    return false;
}

bool IsDegenerate(uint16_t a, uint16_t b, uint16_t c)
{
    return a == b || b == c || a == c;
}

// Fills the source from a usable mesh; false leaves the fixed-point fallback.
bool ReadMesh(Mesh* mesh, MeshParticleEmitter::Source& source);
}  // namespace

namespace
{
// Runs its checks before it fills in the source, so that the per-particle code can index without
// checking again. Only sub-mesh 0 supplies indices, but the vertex count is that of the whole
// mesh, so vertex emission can also use vertices outside that sub-mesh.
bool ReadMesh(Mesh* mesh, MeshParticleEmitter::Source& source)
{
    if (mesh == nullptr || mesh->GetSubMeshCount() < 1)
        return false;
    const SubMesh& sub = mesh->GetSubMesh(0);
    const VertexData& data = mesh->GetVertexData();
    if (sub.indexCount == 0 || data.GetVertexCount() == 0 || data.GetDataPtr() == nullptr)
        return false;
    const ChannelInfo& position = data.GetChannel(kShaderChannelVertex);
    if (!IsFloat3(position))
        return false;
    const uint16_t* indices = mesh->GetSubMeshBuffer16(0);
    if (indices == nullptr)
        return false;
    const uint32_t vertexCount = data.GetVertexCount();
    // One index past the end rejects the whole mesh. The triangle paths later use these indices
    // directly to compute vertex addresses.
    for (uint32_t i = 0; i < sub.indexCount; ++i)
        if (indices[i] >= vertexCount)
            return false;
    if (sub.topology == kPrimitiveTriangles && sub.indexCount < 3)
        return false;
    // SetupParticleStrip relies on this check twice: it draws modulo the index count minus 2,
    // which needs at least three indices, and it repeats until it meets a proper triangle.
    if (sub.topology == kPrimitiveTriangleStrip && (sub.indexCount < 3 || !StripHasTriangle(indices, sub.indexCount)))
        return false;
    source.positions = data.GetChannelDataPtr(kShaderChannelVertex);
    source.positionStride = data.GetChannelStride(kShaderChannelVertex);
    const ChannelInfo& normal = data.GetChannel(kShaderChannelNormal);
    // Missing or oddly formatted normals do not reject the mesh; the particles just get no push
    // along the surface.
    if (IsFloat3(normal))
    {
        source.normals = data.GetChannelDataPtr(kShaderChannelNormal);
        source.normalStride = data.GetChannelStride(kShaderChannelNormal);
    }
    source.vertexCount = vertexCount;
    source.indices = indices;
    source.indexCount = sub.indexCount;
    source.topology = sub.topology;
    return source.positions != nullptr;
}
}  // namespace

MeshParticleEmitter::MeshParticleEmitter(MemLabelId label, ObjectCreationMode mode)
    : ParticleEmitter(label, mode),
      m_InterpolateTriangles(false),
      m_Systematic(false),
      m_MinNormalVelocity(0.0f),
      m_MaxNormalVelocity(0.0f),
      m_VertexIndex(0)
{
}

MeshParticleEmitter::~MeshParticleEmitter()
{
    ThreadedCleanup();
}

void MeshParticleEmitter::Reset()
{
    Super::Reset();
    m_InterpolateTriangles = false;
    m_Systematic = false;
    m_MinNormalVelocity = 0.0f;
    m_MaxNormalVelocity = 0.0f;
}

// The two flags are written together and then padded, so that the floats start aligned.
// m_VertexIndex is not stored, being run-time state only.
template<class TransferFunction>
void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles");
    transfer.Transfer(m_Systematic, "m_Systematic");
    transfer.Align();
    transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity");
    transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity");
    transfer.Transfer(m_Mesh, "m_Mesh");
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(MeshParticleEmitter)

void MeshParticleEmitter::SetupParticle(Particle& p, const Source& source, const Vector3f& position, const Vector3f* normal,
                                        const Vector3f& velocity, const Matrix3x3f& rotation, float dt)
{
    Rand& rand = GetMeshEmitterRand();
    Vector3f n(0.0f, 0.0f, 0.0f);
    if (normal != nullptr)
    {
        // This matrix already holds the rotation, so the normal is not rotated again below, unlike
        // the position and the random velocity.
        const Vector3f transformed = source.normalMatrix.MultiplyVector3(*normal);
        const float length = Magnitude(transformed);
        // A zero normal, possible when opposite corner normals cancel out, stays zero instead of
        // being divided by its zero length.
        if (length > 0.0f)
            n = transformed / length;
    }
    p.position = PathPosition(rand, velocity, dt) + rotation.MultiplyVector3(source.scale.MultiplyVector3(position));
    // The speed is drawn even when n is zero, so meshes with and without normals use up the same
    // draws. With a minimum of 1, a maximum of 3 and a draw of 0.25, the speed is 0.25 * 1 + 0.75
    // * 3 = 2.5.
    p.velocity = velocity + n * RangedRandom(rand, m_MinNormalVelocity, m_MaxNormalVelocity);
    p.velocity += rotation.MultiplyVector3(RandomPointInEllipsoid(rand, m_RndVelocity, 0.0f));
    SetupRotationAndSize(rand, p);
}

void MeshParticleEmitter::SetupAtVertex(Particle& p, const Source& source, uint32_t vertex, const Vector3f& velocity,
                                        const Matrix3x3f& rotation, float dt)
{
    // The energy draws come before the others of the particle, as they do in the triangle paths.
    InitParticleEnergy(GetMeshEmitterRand(), p, dt);
    Vector3f normal;
    if (source.normals != nullptr)
        normal = source.Normal(vertex);
    SetupParticle(p, source, source.Position(vertex), source.normals != nullptr ? &normal : nullptr, velocity, rotation, dt);
}

void MeshParticleEmitter::SetupOnTriangle(Particle& p, const Source& source, uint32_t i0, uint32_t i1, uint32_t i2,
                                          const Vector3f& velocity, const Matrix3x3f& rotation, float dt)
{
    Rand& rand = GetMeshEmitterRand();
    float a = rand.GetFloat();
    float b = rand.GetFloat();
    // Two free draws cover a square; folding the half beyond the diagonal back keeps the point
    // inside the triangle and evenly spread. For a = 0.75 and b = 0.5 the sum is 1.25, so they
    // become 0.25 and 0.5, which leaves c = 0.25.
    if (a + b > 1.0f)
    {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    const float c = 1.0f - a - b;
    const Vector3f position = source.Position(i0) * a + source.Position(i1) * b + source.Position(i2) * c;
    Vector3f normal;
    // The blended normal is usually shorter than its corners; SetupParticle brings it back to unit
    // length.
    if (source.normals != nullptr)
        normal = source.Normal(i0) * a + source.Normal(i1) * b + source.Normal(i2) * c;
    SetupParticle(p, source, position, source.normals != nullptr ? &normal : nullptr, velocity, rotation, dt);
}

void MeshParticleEmitter::SetupParticleTri(Particle& p, const Source& source, const uint16_t* idx, uint32_t triangleCount,
                                           const Vector3f& velocity, const Matrix3x3f& rotation, float dt)
{
    Rand& rand = GetMeshEmitterRand();
    InitParticleEnergy(rand, p, dt);
    // Each triangle is equally likely whatever its area, so small triangles get a denser cover.
    // With 7 indices the count is 2 and the last index goes unused; t = 1 reads entries 3, 4 and
    // 5.
    const uint32_t t = triangleCount > 0 ? RangedRandomInt(rand, triangleCount) : 0;
    SetupOnTriangle(p, source, idx[3 * t], idx[3 * t + 1], idx[3 * t + 2], velocity, rotation, dt);
}

void MeshParticleEmitter::SetupParticleStrip(Particle& p, const Source& source, const uint16_t* idx, uint32_t indexCount,
                                             const Vector3f& velocity, const Matrix3x3f& rotation, float dt)
{
    Rand& rand = GetMeshEmitterRand();
    InitParticleEnergy(rand, p, dt);
    const uint32_t L = indexCount;
    // k is the last index of a triangle, from 2 to L - 1, so that k - 2 stays inside the strip.
    uint32_t k = RangedRandomInt(rand, L - 2) + 2;
    bool found = !IsDegenerate(idx[k - 2], idx[k - 1], idx[k]);
    // The strip holds a proper triangle (checked when it was read) and a
    // draw of j = 0 scans the whole strip, so this ends.
    while (!found)
    {
        // In the strip 0, 1, 2, 2, 3 only k = 2 is a proper triangle. If the first draw gives k =
        // 3, a j of 1 or 2 scans to the end without success and draws again, while j = 0 finds k =
        // 2. The number of draws therefore depends on the mesh.
        const uint32_t j = RangedRandomInt(rand, L - 2);
        for (k = j + 2; k < L; ++k)
        {
            if (!IsDegenerate(idx[k - 2], idx[k - 1], idx[k]))
            {
                found = true;
                break;
            }
        }
    }
    SetupOnTriangle(p, source, idx[k - 2], idx[k - 1], idx[k], velocity, rotation, dt);
}

void MeshParticleEmitter::SetupParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation, uint32_t firstIndex)
{
    Rand& rand = GetMeshEmitterRand();
    const float dt = FrameDeltaTime();
    Source source;
    source.scale = Matrix4x4f::identity;
    // An emitter without a game object keeps the identity, so the mesh is used at its own size.
    if (IsAttached())
        static_cast<Transform*>(GetGameObject().QueryComponentTransform())->CalculateTransformMatrixScaleDelta(source.scale);
    source.normalMatrix = rotation;
    source.normalMatrix *= source.scale;
    // The inverse transpose keeps normals at right angles to a surface that is scaled unevenly.
    // With no rotation and a scale of (2, 1, 1), the normal (1, 1, 0) becomes (0.5, 1, 0) before
    // it is normalized.
    source.normalMatrix.InvertTranspose();

    const size_t end = particles.size();
    if (!ReadMesh(m_Mesh, source))
    {
        // One fixed local point without a normal: the emitter's local origin.
        const Vector3f origin(0.0f, 0.0f, 0.0f);
        // The source points at a local variable here, which is valid because the loop finishes and
        // the method returns inside this block.
        source.positions = reinterpret_cast<const uint8_t*>(&origin);
        source.positionStride = sizeof(Vector3f);
        // ReadMesh can still fail on its last check, after it has set the normals, so they are
        // cleared here.
        source.normals = nullptr;
        source.vertexCount = 1;
        for (size_t i = firstIndex; i < end; ++i)
        {
            SetupAtVertex(particles[i], source, 0, velocity, rotation, dt);
            m_PrivateInfo.aabb.Encapsulate(particles[i].position);
        }
        return;
    }

    if (m_Systematic)
    {
        // The index is left from an earlier call and the mesh may have fewer vertices by now, so
        // it is checked before use.
        if (m_VertexIndex < 0 || uint32_t(m_VertexIndex) >= source.vertexCount)
            m_VertexIndex = 0;
        for (size_t i = firstIndex; i < end; ++i)
        {
            SetupAtVertex(particles[i], source, uint32_t(m_VertexIndex), velocity, rotation, dt);
            m_PrivateInfo.aabb.Encapsulate(particles[i].position);
            // The order wraps around and goes on in the next call: with 3 vertices and a start at
            // 2, two particles use vertices 2 and 0 and leave the index at 1.
            if (uint32_t(++m_VertexIndex) >= source.vertexCount)
                m_VertexIndex = 0;
        }
        return;
    }

    // Reached only when systematic emission is off, so that flag wins when both are set.
    if (m_InterpolateTriangles)
    {
        const uint16_t* idx = source.indices;
        if (source.topology == kPrimitiveTriangleStrip)
        {
            for (size_t i = firstIndex; i < end; ++i)
            {
                SetupParticleStrip(particles[i], source, idx, source.indexCount, velocity, rotation, dt);
                m_PrivateInfo.aabb.Encapsulate(particles[i].position);
            }
        }
        else if (source.topology == kPrimitiveTriangles)
        {
            for (size_t i = firstIndex; i < end; ++i)
            {
                SetupParticleTri(particles[i], source, idx, source.indexCount / 3, velocity, rotation, dt);
                m_PrivateInfo.aabb.Encapsulate(particles[i].position);
            }
        }
        return;
    }

    for (size_t i = firstIndex; i < end; ++i)
    {
        // The vertex is drawn before the particle's energy, while the triangle paths draw the
        // energy first; swapping them would change the sequence.
        const uint32_t vertex = RangedRandomInt(rand, source.vertexCount);
        SetupAtVertex(particles[i], source, vertex, velocity, rotation, dt);
        m_PrivateInfo.aabb.Encapsulate(particles[i].position);
    }
}
