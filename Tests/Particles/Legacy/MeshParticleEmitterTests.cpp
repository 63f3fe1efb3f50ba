// The mesh emitter: systematic vertex order across frames, strips that skip
// degenerate triangles, and meshes from files that cannot be used (too few
// indices, only degenerate triangles, indices past the vertices, lines).
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Tests/Particles/Legacy/LegacyParticleTestSupport.h"

namespace
{
class MeshEmitterTest : public LegacyParticleTest
{
protected:
    void TearDown() override
    {
        for (Mesh* mesh : meshes)
            DestroySingleObject(mesh);
    }

    Mesh& MakeMesh(const std::vector<Vector3f>& vertices, const std::vector<uint16_t>& indices, GfxPrimitiveType topology)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
        meshes.push_back(mesh);
        mesh->SetVertices(vertices.data(), static_cast<uint32_t>(vertices.size()));
        // Hostile index lists go in unchecked, as a stored mesh brings them:
        // the run is reserved without the vertex check, then written.
        const uint32_t count = static_cast<uint32_t>(indices.size());
        EXPECT_TRUE(mesh->SetIndicesComplex(indices.data(), count, 0, topology, Mesh::k16BitIndices | Mesh::kDontCopyIndices));
        uint16_t* stored = const_cast<uint16_t*>(mesh->GetSubMeshBuffer16(0));
        EXPECT_NE(nullptr, stored);
        if (stored != nullptr)
            memcpy(stored, indices.data(), count * sizeof(uint16_t));
        return *mesh;
    }

    MeshParticleEmitter& MakeMeshEmitter(Mesh& mesh)
    {
        MeshParticleEmitter& emitter = MakeEmitter<MeshParticleEmitter>("mesh", Vector3f(0, 0, 0), false);
        emitter.m_Mesh = &mesh;
        return emitter;
    }

    std::vector<Mesh*> meshes;
};

const std::vector<Vector3f> kSquare = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
}  // namespace

// Six particles on a four-vertex mesh use vertices 0, 1, 2, 3, 0, 1 and the
// next frame starts at vertex 2; systematic wins over interpolation.
TEST_F(MeshEmitterTest, SystematicEmissionWalksTheVerticesInOrder)
{
    Mesh& mesh = MakeMesh(kSquare, {0, 1, 2, 0, 2, 3}, kPrimitiveTriangles);
    MeshParticleEmitter& emitter = MakeMeshEmitter(mesh);
    emitter.m_Systematic = true;
    emitter.m_InterpolateTriangles = true;
    emitter.Emit(6u, 1.0f);
    const int order[] = {0, 1, 2, 3, 0, 1};
    ASSERT_EQ(6u, emitter.GetParticleCount());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(kSquare[order[i]], emitter.GetParticles()[i].position) << i;
    EXPECT_EQ(2, emitter.GetVertexIndex());
    emitter.Emit(1u, 1.0f);
    EXPECT_EQ(kSquare[2], emitter.GetParticles()[6].position);
}

// The strip (0, 1, 1, 2, 3) has one proper triangle, (1, 2, 3): every
// interpolated particle lies inside it, never on the degenerate ones.
TEST_F(MeshEmitterTest, StripsSkipDegenerateTriangles)
{
    const std::vector<Vector3f> vertices = {Vector3f(-5, -5, 0), Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    Mesh& mesh = MakeMesh(vertices, {0, 1, 1, 2, 3}, kPrimitiveTriangleStrip);
    MeshParticleEmitter& emitter = MakeMeshEmitter(mesh);
    emitter.m_InterpolateTriangles = true;
    emitter.Emit(200u, 1.0f);
    ASSERT_EQ(200u, emitter.GetParticleCount());
    for (const Particle& p : emitter.GetParticles())
    {
        EXPECT_GE(p.position.x, -1e-5f);
        EXPECT_GE(p.position.y, -1e-5f);
        EXPECT_LE(p.position.x + p.position.y, 1.0f + 1e-5f);
        EXPECT_GT(p.energy, 0.0f);
    }
}

// Meshes that cannot be used place every particle, set up, at the emitter's
// local origin; a line sub-mesh with interpolation leaves them zeroed.
TEST_F(MeshEmitterTest, UnusableMeshesStartParticlesAtTheOrigin)
{
    const std::vector<Vector3f> far = {Vector3f(5, 5, 5), Vector3f(6, 5, 5), Vector3f(5, 6, 5), Vector3f(5, 5, 6)};
    struct Case
    {
        const char* what;
        std::vector<uint16_t> indices;
        GfxPrimitiveType topology;
        bool interpolate;
    };
    const Case cases[] = {
        {"strip of two indices", {0, 1}, kPrimitiveTriangleStrip, true},
        {"all-degenerate strip", {0, 0, 1, 1, 2, 2}, kPrimitiveTriangleStrip, true},
        {"index past the vertices", {0, 1, 9}, kPrimitiveTriangles, false},
        {"index past the vertices, interpolated", {0, 1, 9}, kPrimitiveTriangles, true},
    };
    for (const Case& c : cases)
    {
        Mesh& mesh = MakeMesh(far, c.indices, c.topology);
        MeshParticleEmitter& emitter = MakeMeshEmitter(mesh);
        emitter.m_InterpolateTriangles = c.interpolate;
        emitter.Emit(10u, 1.0f);
        ASSERT_EQ(10u, emitter.GetParticleCount()) << c.what;
        for (const Particle& p : emitter.GetParticles())
        {
            EXPECT_EQ(Vector3f(0, 0, 0), p.position) << c.what;
            EXPECT_GT(p.energy, 0.0f) << c.what;
        }
        scene.Destroy(emitter.GetGameObject());
    }
    Mesh& lines = MakeMesh(far, {0, 1, 2, 3}, kPrimitiveLines);
    MeshParticleEmitter& emitter = MakeMeshEmitter(lines);
    emitter.m_InterpolateTriangles = true;
    emitter.Emit(4u, 1.0f);
    ASSERT_EQ(4u, emitter.GetParticleCount());
    for (const Particle& p : emitter.GetParticles())
        EXPECT_EQ(0.0f, p.energy);
}

// A normal speed of 2 moves each particle along its vertex normal at speed 2.
TEST_F(MeshEmitterTest, NormalVelocityFollowsTheVertexNormals)
{
    Mesh& mesh = MakeMesh(kSquare, {0, 1, 2, 0, 2, 3}, kPrimitiveTriangles);
    const std::vector<Vector3f> normals(4, Vector3f(0, 0, 1));
    mesh.SetNormals(normals.data(), 4);
    MeshParticleEmitter& emitter = MakeMeshEmitter(mesh);
    emitter.m_MinNormalVelocity = emitter.m_MaxNormalVelocity = 2.0f;
    emitter.Emit(8u, 1.0f);
    for (const Particle& p : emitter.GetParticles())
        EXPECT_EQ(Vector3f(0, 0, 2), p.velocity);
}
