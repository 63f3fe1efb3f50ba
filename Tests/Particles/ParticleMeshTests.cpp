// Meshes in the particle code: the emitter shape's mesh kind (vertices,
// edges and surfaces chosen by area, following the mesh's changes and its
// deletion), the renderer's mesh cache, and the mesh-particle writer's
// chunks, mesh choice and vertices against transforms computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Particles/ParticleSystemMeshGeometry.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Tests/Particles/ParticleTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace particle_mesh_tests
{
// Sets how tight the share checks can be. With 2000 independent draws, a share of 0.75 has a
// standard deviation of about 0.01, so the tolerance of 0.04 is about four deviations. A smaller
// count would need wider tolerances.
constexpr size_t kEmitted = 2000;

// Two separate triangles: T0 of area 3 facing +z in red, T1 of area 1
// facing +x in blue.
ParticleMeshSpec TwoTriangles()
{
    ParticleMeshSpec spec;
    // T0 stays at x <= 3 and T1 at x >= 10, so a test can tell from x alone which triangle a
    // particle came from. The areas are 3 * 2 / 2 = 3 and 2 * 1 / 2 = 1.
    spec.positions = {Vector3f(0, 0, 0), Vector3f(3, 0, 0), Vector3f(0, 2, 0), Vector3f(10, 0, 0), Vector3f(12, 0, 0), Vector3f(10, 1, 0)};
    // T1 lies in the plane z = 0 yet has normals along +x, so a velocity taken from the triangle's
    // plane instead of the stored normals would fail the test.
    spec.normals = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(1, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 0)};
    const ColorRGBA32 red(255, 0, 0, 255), blue(0, 0, 255, 255);
    spec.colors = {red, red, red, blue, blue, blue};
    spec.indices = {0, 1, 2, 3, 4, 5};
    return spec;
}

// Barycentric weights of p in the triangle's plane (z = 0 here).
void Weights(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p, float w[3])
{
    // Twice the signed area, 6 for T0. It must not be zero, so the corners may not lie on one
    // line. For p = (1, 1, 0) in T0 the weights are w[1] = 2/6, w[2] = 3/6 and w[0] = 1/6.
    const float det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    w[1] = ((p.x - a.x) * (c.y - a.y) - (c.x - a.x) * (p.y - a.y)) / det;
    w[2] = ((b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y)) / det;
    w[0] = 1.0f - w[1] - w[2];
}

// Started particles at the origin moving along +z at speed 1 or 2, colour 200.
struct Batch
{
    Batch()
    {
        particles.array_reserve(kEmitted);
        particles.array_resize(kEmitted);
        for (size_t i = 0; i < kEmitted; ++i)
        {
            particles.position[i] = Vector3f(0, 0, 0);
            // Two speeds alternate by index, so a shape that wrote one fixed speed, instead of
            // keeping each particle's own, would be caught. Speed() must repeat this pattern.
            particles.velocity[i] = Vector3f(0, 0, (i % 2) ? 2.0f : 1.0f);
            particles.color[i] = ColorRGBA32(200, 200, 200, 200);
        }
        state.emitterScale = Vector3f(1, 1, 1);
    }
    // The shape reads the velocities the constructor set and overwrites them with its own, so a
    // second Emit on the same batch would not start from Speed(i). Tests make a new Batch for each
    // emission.
    void Emit(ShapeModule& shape) { shape.Start(ro, state, particles, Matrix4x4f::identity, 0); }
    float Speed(size_t i) const { return (i % 2) ? 2.0f : 1.0f; }

    ParticleSystemParticles particles;
    ParticleSystemReadOnlyState ro;
    ParticleSystemState state;
};

// Adds a mesh-emitting system to the ParticleTest fixture. Each MeshShape call makes another
// system, so the cases of one test don't share shape state.
class ParticleMeshTest : public ParticleTest
{
protected:
    // A system emitting from the mesh with the placement.
    ShapeModule& MeshShape(Mesh* mesh, int placement)
    {
        ParticleSystem& system = MakeIdleSystem("mesh shape");
        ShapeModule& shape = system.GetShapeModule();
        shape.type = ShapeModule::kEmitMesh;
        shape.placementMode = placement;
        // The fields are written directly, so the wake has to come after them: it is the step at
        // which the shape takes up the mesh. Without it GetMeshInUse would not yet reflect this
        // assignment.
        shape.m_Mesh = PPtr<Mesh>(mesh);
        system.AwakeFromLoad(kDefaultAwakeFromLoad);
        return shape;
    }
};
}  // namespace particle_mesh_tests
using namespace particle_mesh_tests;

// Runs the three placements over one mesh and sorts each particle back to its triangle by x.
// Barycentric weights then show where in the triangle it sits: a vertex has one weight of 1, an
// edge has one weight of 0, and a surface point has no negative weight.
TEST_F(ParticleMeshTest, MeshShapePlacesOnVerticesEdgesAndSurfacesByArea)
{
    const ParticleMeshSpec spec = TwoTriangles();
    Mesh& mesh = scene.MakeMesh(spec);
    for (int placement : {0, 1, 2})
    {
        ShapeModule& shape = MeshShape(&mesh, placement);
        ASSERT_EQ(&mesh, shape.GetMeshInUse());
        // 3 + 1, expected for each placement, including the vertex one that does not choose by
        // area.
        EXPECT_FLOAT_EQ(4.0f, shape.GetTotalArea());
        Batch b;
        b.Emit(shape);
        int onBig = 0;
        for (size_t i = 0; i < kEmitted; ++i)
        {
            const Vector3f p = b.particles.position[i];
            const bool big = p.x < 5.0f;
            onBig += big;
            // Offset of the triangle's first corner in the spec. The indices run 0 to 5 in order,
            // so corner k of the triangle is position first + k, and its normal is found the same
            // way.
            const int first = big ? 0 : 3;
            float w[3];
            Weights(spec.positions[first], spec.positions[first + 1], spec.positions[first + 2], p, w);
            EXPECT_NEAR(0.0f, p.z, 1e-5f);
            // The weights sum to 1 by construction, so three weights that are not negative are
            // enough to place p inside the triangle. The small negative bound leaves room for
            // rounding on the edges.
            for (float weight : w)
                EXPECT_GE(weight, -1e-4f) << "placement " << placement << ": inside its triangle";
            if (placement == 0)
            {
                // Exactly a vertex: one weight 1, the others 0.
                EXPECT_NEAR(1.0f, std::max({w[0], w[1], w[2]}), 1e-5f) << placement;
            }
            if (placement == 1)
            {
                EXPECT_NEAR(0.0f, std::min({w[0], w[1], w[2]}), 1e-4f) << "on an edge";
            }
            // Moving along the mesh normal at the start speed; tinted by the
            // vertex colour as (particle x (mesh + 1)) >> 8.
            ExpectVector(spec.normals[first] * b.Speed(i), b.particles.velocity[i], 1e-4f);
            // With the particle at 200, a mesh byte of 255 gives (200 * 256) >> 8 = 200 and a byte
            // of 0 gives (200 * 1) >> 8 = 0. Alpha is 255 in both triangles and so stays 200.
            EXPECT_EQ(big ? ColorRGBA32(200, 0, 0, 200) : ColorRGBA32(0, 0, 200, 200), b.particles.color[i]);
        }
        if (placement == 0)
        {
            // Vertices are drawn uniformly: half of them are T0's.
            EXPECT_NEAR(0.5, onBig / double(kEmitted), 0.05);
        }
        else
        {
            // T0 has 3 of the 4 units of area. The edge placement is held to the same share, so it
            // too picks its triangle by area and not by edge length or count.
            EXPECT_NEAR(0.75, onBig / double(kEmitted), 0.04) << "placement " << placement << ": by area";
        }
    }
}

// A mesh the shape can't use must leave the batch exactly as it was, not move it or zero its
// velocities. Unreadable positions are reported with one warning, while a line topology is passed
// over silently.
TEST_F(ParticleMeshTest, MeshesWithoutWhatTheShapeReadsEmitNothing)
{
    struct Case
    {
        const char* name;
        bool halfPositions;
        GfxPrimitiveType topology;
        bool warned;
    };
    const Case cases[] = {{"16-bit positions", true, kPrimitiveTriangles, true}, {"lines", false, kPrimitiveLines, false}};
    for (const Case& c : cases)
    {
        ParticleMeshSpec spec = TwoTriangles();
        spec.halfPositions = c.halfPositions;
        spec.topology = c.topology;
        // Opened before the mesh and the system are made, so a warning logged at any step up to
        // the wake is counted.
        LogCapture log;
        Mesh& mesh = scene.MakeMesh(spec);
        ShapeModule& shape = MeshShape(&mesh, 2);
        EXPECT_EQ(nullptr, shape.GetMeshInUse()) << c.name;
        size_t warnings = 0;
        for (const CapturedLog& entry : log.Entries())
            warnings += entry.message.find("shape's mesh") != std::string::npos;
        EXPECT_EQ(c.warned ? 1u : 0u, warnings) << c.name;
        // The batch stays as the initial module started it.
        Batch b;
        b.Emit(shape);
        // The step is odd, so the samples alternate between even and odd indices and both start
        // speeds are checked.
        for (size_t i = 0; i < kEmitted; i += 97)
        {
            ExpectVector(Vector3f(0, 0, 0), b.particles.position[i]);
            ExpectVector(Vector3f(0, 0, b.Speed(i)), b.particles.velocity[i]);
        }
    }
}

// Covers the defaults for absent channels. Without normals the direction is zero, so the particles
// stand still, and without colours the tint is white, which leaves 200 as it is.
TEST_F(ParticleMeshTest, MeshWithoutNormalsOrColoursAndAStrip)
{
    // A unit quad as a strip, no normals, no colours.
    ParticleMeshSpec spec;
    spec.positions = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    spec.indices = {0, 1, 2, 3};
    spec.topology = kPrimitiveTriangleStrip;
    Mesh& mesh = scene.MakeMesh(spec);
    ShapeModule& shape = MeshShape(&mesh, 2);
    // The strip gives the triangles 0 1 2 and 2 1 3, each of area 0.5. Reading the four indices as
    // a list would find one triangle and an area of 0.5.
    EXPECT_FLOAT_EQ(1.0f, shape.GetTotalArea()) << "both triangles of the strip";
    Batch still;
    still.Emit(shape);
    for (size_t i = 0; i < kEmitted; i += 7)
    {
        const Vector3f p = still.particles.position[i];
        EXPECT_TRUE(p.x >= -1e-5f && p.x <= 1.0f + 1e-5f && p.y >= -1e-5f && p.y <= 1.0f + 1e-5f) << p.x << " " << p.y;
        ExpectVector(Vector3f(0, 0, 0), still.particles.velocity[i]);
        EXPECT_EQ(ColorRGBA32(200, 200, 200, 200), still.particles.color[i]) << "white leaves the colour";
    }
    // A random direction keeps the start speed.
    shape.randomDirection = true;
    // A new batch is needed here: the velocities in the first one are now zero, so its start
    // speeds are lost.
    Batch moving;
    moving.Emit(shape);
    for (size_t i = 0; i < kEmitted; i += 7)
        EXPECT_NEAR(moving.Speed(i), Magnitude(moving.particles.velocity[i]), 1e-4f);
}

TEST_F(ParticleMeshTest, MeshShapeFollowsItsMeshChangesAndDeletion)
{
    Mesh& mesh = scene.MakeMesh(TwoTriangles());
    ShapeModule& shape = MeshShape(&mesh, 2);
    MinMaxAABB bounds;
    // Unit scale makes the expected box that of the mesh itself: T0 gives the 2 in y and T1 the 12
    // in x.
    shape.CalculateProceduralBounds(bounds, Vector3f(1, 1, 1), Vector2f(0, 0));
    ExpectVector(Vector3f(0, 0, 0), bounds.m_Min);
    ExpectVector(Vector3f(12, 2, 0), bounds.m_Max);

    // Everything moved up by 5: the mesh tells its users.
    std::vector<Vector3f> moved = TwoTriangles().positions;
    for (Vector3f& p : moved)
        p.y += 5.0f;
    // The system isn't woken again after this change, so the check below passes only if the shape
    // picks up the new vertices by itself. The lowest vertex is now at y = 5, and a stale copy
    // would give values from 0 to 2.
    mesh.SetVertices(moved.data(), static_cast<uint32_t>(moved.size()));
    mesh.RecalculateBounds();
    Batch b;
    b.Emit(shape);
    for (size_t i = 0; i < kEmitted; i += 11)
        EXPECT_GE(b.particles.position[i].y, 5.0f - 1e-4f) << "emitted from the moved mesh";

    // Deleted: nothing is emitted until the next wake.
    DestroySingleObject(&mesh);
    // The mesh reference dangles from here on and must not be used. The shape belongs to the
    // system, which is still alive.
    EXPECT_EQ(nullptr, shape.GetMeshInUse());
    Batch after;
    after.Emit(shape);
    for (size_t i = 0; i < kEmitted; i += 97)
        ExpectVector(Vector3f(0, 0, 0), after.particles.position[i]);
}

// The renderer's slots and its cache are numbered differently: the cache closes the gaps left by
// empty or unusable slots. A change to a slot, a change to a mesh and a mesh's deletion must each
// show in the cache without a wake.
TEST_F(ParticleMeshTest, RendererCachesUsableMeshesAndFollowsThem)
{
    Mesh& a = scene.MakeMesh(TwoTriangles());
    ParticleMeshSpec strip;
    strip.positions = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    strip.indices = {0, 1, 2, 3};
    strip.topology = kPrimitiveTriangleStrip;
    Mesh& b = scene.MakeMesh(strip);
    ParticleMeshSpec lines = TwoTriangles();
    lines.topology = kPrimitiveLines;
    Mesh& c = scene.MakeMesh(lines);
    Mesh& twoSubmeshes = scene.MakeMesh(TwoTriangles());
    // A second submesh makes this mesh unusable for the cache, although its triangles are fine. It
    // sits between two usable meshes to show that it leaves no gap.
    twoSubmeshes.SetSubMeshCount(2);

    ParticleSystem& system = MakeIdleSystem("renderer");
    ParticleSystemRenderer& renderer = *system.GetRenderer();
    // Slot 0 is left unset, so slot 1 lands at cache index 0 and slot 3 at index 1.
    renderer.SetMesh(1, PPtr<Mesh>(&a));
    renderer.SetMesh(2, PPtr<Mesh>(&twoSubmeshes));
    renderer.SetMesh(3, PPtr<Mesh>(&b));
    // {null, A, two submeshes, strip B}: A then B.
    EXPECT_EQ(&a, renderer.GetCachedMesh(0));
    EXPECT_EQ(&b, renderer.GetCachedMesh(1));
    EXPECT_EQ(nullptr, renderer.GetCachedMesh(2));
    const std::vector<uint16_t> listA(renderer.GetCachedIndexBuffer(0).begin(), renderer.GetCachedIndexBuffer(0).end());
    const std::vector<uint16_t> listB(renderer.GetCachedIndexBuffer(1).begin(), renderer.GetCachedIndexBuffer(1).end());
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 4, 5}), listA);
    // The second triangle comes out as 2 1 3 and not 1 2 3, because every other triangle of a
    // strip has its first two indices swapped to keep the same winding.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3}), listB) << "the strip as a list";

    // Another topology stays cached with an empty list.
    renderer.SetMesh(1, PPtr<Mesh>(&c));
    // Unlike the mesh with two submeshes, this one keeps its cache index, so B would still be at
    // index 1. Code that draws must therefore cope with an empty index list.
    EXPECT_EQ(&c, renderer.GetCachedMesh(0));
    EXPECT_TRUE(renderer.GetCachedIndexBuffer(0).empty());

    // The lists are taken again when the mesh changes.
    renderer.SetMesh(1, PPtr<Mesh>(&a));
    const uint16_t reversed[] = {2, 1, 0};
    // Shrinks the list from six indices to three, so a cache that copied over the old list without
    // resizing it would also fail.
    ASSERT_TRUE(a.SetIndices(reversed, 3, 0, kPrimitiveTriangles));
    EXPECT_EQ((std::vector<uint16_t>{2, 1, 0}),
              std::vector<uint16_t>(renderer.GetCachedIndexBuffer(0).begin(), renderer.GetCachedIndexBuffer(0).end()));

    // The same mesh twice: cached twice, and its deletion clears both.
    renderer.SetMesh(3, PPtr<Mesh>(&a));
    EXPECT_EQ(&a, renderer.GetCachedMesh(0));
    // Slot 3 now holds A as well, and it follows slot 1 directly because slot 2 is still skipped.
    EXPECT_EQ(&a, renderer.GetCachedMesh(1));
    DestroySingleObject(&a);
    EXPECT_EQ(nullptr, renderer.GetCachedMesh(0));
    EXPECT_EQ(nullptr, renderer.GetCachedMesh(1));

    // Positions the particles cannot read: not drawn, one warning.
    ParticleMeshSpec half = TwoTriangles();
    half.halfPositions = true;
    // Starts after the earlier steps, so only messages from making and assigning the mesh with
    // 16-bit positions are counted.
    LogCapture log;
    Mesh& h = scene.MakeMesh(half);
    renderer.SetMesh(0, PPtr<Mesh>(&h));
    EXPECT_EQ(&h, renderer.GetCachedMesh(0));
    EXPECT_TRUE(renderer.GetCachedIndexBuffer(0).empty());
    size_t warnings = 0;
    for (const CapturedLog& entry : log.Entries())
        warnings += entry.message.find("renderer's mesh") != std::string::npos;
    EXPECT_EQ(1u, warnings);
}

// ---- The mesh-particle writer on hand-made meshes ----

namespace particle_mesh_tests
{
// A mesh as the writer sees it, over vertex records laid out here.
struct HandMesh
{
    // position, normal, tangent, colour, uv0 (2), uv2 (3): 56 bytes a vertex.
    struct Vertex
    {
        float position[3];
        float normal[3];
        float tangent[4];
        uint8_t color[4];
        float uv0[2];
        float uv2[3];
    };
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;

    // The result borrows pointers into vertices and indices. It is valid only while this object
    // lives and neither vector reallocates.
    ParticleMeshSource Source() const
    {
        ParticleMeshSource s;
        s.vertexCount = static_cast<uint32_t>(vertices.size());
        const uint8_t* base = reinterpret_cast<const uint8_t*>(vertices.data());
        auto channel = [&](ShaderChannel c, size_t offset, uint8_t format, uint8_t dimension) {
            s.channels[c].data = base + offset;
            // The channels are interleaved in one record, so they share a stride and differ only
            // in their offset.
            s.channels[c].stride = sizeof(Vertex);
            s.channels[c].format = format;
            s.channels[c].dimension = dimension;
        };
        channel(kShaderChannelVertex, offsetof(Vertex, position), kChannelFormatFloat, 3);
        channel(kShaderChannelNormal, offsetof(Vertex, normal), kChannelFormatFloat, 3);
        channel(kShaderChannelTangent, offsetof(Vertex, tangent), kChannelFormatFloat, 4);
        channel(kShaderChannelColor, offsetof(Vertex, color), kChannelFormatColor, 4);
        channel(kShaderChannelTexCoord0, offsetof(Vertex, uv0), kChannelFormatFloat, 2);
        channel(kShaderChannelTexCoord2, offsetof(Vertex, uv2), kChannelFormatFloat, 3);
        s.indices = indices.data();
        s.indexCount = static_cast<uint32_t>(indices.size());
        return s;
    }
};

// For tests that look at counts alone: the vertices lie on one line along x, so the triangles have
// no area. Indices wrap at the vertex count to stay in range, so vertices must be above zero
// whenever indices are asked for.
HandMesh Grid(int vertices, int indices)
{
    HandMesh m;
    m.vertices.resize(size_t(vertices));
    for (int v = 0; v < vertices; ++v)
        m.vertices[size_t(v)] = HandMesh::Vertex{{float(v), 0, 0}, {0, 0, 1}, {1, 0, 0, -1}, {255, 255, 255, 255}, {0, 0}, {0, 0, 0}};
    for (int i = 0; i < indices; ++i)
        m.indices.push_back(static_cast<uint16_t>(i % vertices));
    return m;
}

// Particles for the writer: positions, sizes and colours of the draw.
struct Drawn
{
    // temp points into colors and sizes, so neither vector may be resized afterwards, and a copied
    // Drawn would still point at the original's arrays. The sheet stays empty until a test fills
    // it and sets temp.sheetIndex itself.
    explicit Drawn(size_t count) : colors(count, ColorRGBA32(255, 255, 255, 255)), sizes(count, 1.0f)
    {
        particles.array_reserve(count);
        particles.array_resize(count);
        // The tests write axisOfRotation by index, so its use has to be switched on first.
        particles.SetUsesAxisOfRotation();
        for (size_t i = 0; i < count; ++i)
        {
            particles.position[i] = Vector3f(0, 0, 0);
            particles.rotation[i] = 0.0f;
            particles.randomSeed[i] = static_cast<uint32_t>(i);
        }
        temp.color = colors.data();
        temp.size = sizes.data();
        temp.particleCount = static_cast<int32_t>(count);
    }
    ParticleSystemParticles particles;
    std::vector<ColorRGBA32> colors;
    std::vector<float> sizes;
    std::vector<float> sheet;
    ParticleSystemParticlesTempData temp;
};

// Rotation of v about the unit axis by the angle (Rodrigues).
Vector3f Rotate(const Vector3f& v, const Vector3f& axis, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    // The axis must have length 1, or the result is scaled. Turning (1, 0, 0) about +z by 90
    // degrees leaves just the cross product, (0, 1, 0).
    return v * c + Cross(axis, v) * s + axis * (Dot(axis, v) * (1.0f - c));
}

Vector3f ReadVector(const uint8_t* at)
{
    // Copied out byte by byte because the output is a plain byte buffer, which may not be read
    // through a float pointer.
    float f[3];
    std::memcpy(f, at, sizeof(f));
    return Vector3f(f[0], f[1], f[2]);
}
}  // namespace particle_mesh_tests

TEST(ParticleMeshGeometry, ChunksStopAtTheirIndexAndVertexLimits)
{
    struct Case
    {
        int vertices, indices, particles;
        std::vector<size_t> chunks;
    };
    // Each case is ended by a different limit. In the first, 655 meshes have only 31,440 indices,
    // so the vertices decide. In the second, 1334 meshes have only 5,336 vertices, so the indices
    // decide. In the third the particles run out first.
    const Case cases[] = {
        {100, 48, 700, {655, 45}},     // 65,500 vertices fit, one more mesh would not
        {4, 24, 1500, {1334, 166}},    // 32,016 indices after 1334: the next one starts a chunk
        {3, 3, 10, {10}},
    };
    for (const Case& c : cases)
    {
        const HandMesh mesh = Grid(c.vertices, c.indices);
        ParticleMeshData data;
        VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
        int uvCount = 0;
        ASSERT_TRUE(FillParticleMeshData(mesh.Source(), mesh.indices.data(), uint32_t(mesh.indices.size()), kShaderChannelMaskVertex, data,
                                         layout, uvCount));
        Drawn drawn(size_t(c.particles));
        std::vector<size_t> chunks;
        for (size_t start = 0; start < size_t(c.particles);)
        {
            const ParticleMeshChunk chunk = CountParticleMeshChunk(&data, 1, drawn.particles, start);
            // Also keeps the loop finite: start moves on by chunk.count, so a count of zero would
            // repeat forever.
            ASSERT_GT(chunk.count, 0u);
            EXPECT_EQ(chunk.count * size_t(c.vertices), chunk.vertexCount);
            EXPECT_LE(chunk.vertexCount, kMaxMeshParticleChunkVertices);
            chunks.push_back(chunk.count);
            start += chunk.count;
        }
        EXPECT_EQ(c.chunks, chunks) << c.vertices << " vertices, " << c.indices << " indices";
    }
}

TEST(ParticleMeshGeometry, EachParticleTakesTheMeshItsRandomValueFallsIn)
{
    for (int meshes : {1, 2, 3, 4})
    {
        std::vector<int> taken(size_t(meshes), 0);
        for (uint32_t seed = 0; seed < 4000; ++seed)
        {
            const int chosen = ChooseParticleMesh(seed, meshes);
            // Works out the same random value again from the seed. The subtraction wraps around
            // for small seeds, which is well defined for unsigned numbers.
            const float r = Random01(seed - 1135456673u);
            // The first slot whose closed interval holds r.
            const float lo = float(chosen) / float(meshes), hi = float(chosen + 1) / float(meshes);
            EXPECT_TRUE(lo <= r && r <= hi) << "seed " << seed;
            // On a shared end the earlier slot wins.
            if (chosen > 0)
            {
                // With two meshes and r exactly 0.5, both closed intervals hold r and slot 0 must
                // win. Slot 1 is therefore right only for r above 0.5.
                EXPECT_GT(r, lo) << "seed " << seed;
            }
            ++taken[size_t(chosen)];
        }
        for (int count : taken)
            EXPECT_NEAR(4000.0 / meshes, count, 4000.0 * 0.05) << meshes << " meshes share the particles evenly";
    }
}

TEST(ParticleMeshGeometry, VerticesAgainstHandTransforms)
{
    HandMesh mesh;
    // The colours are white, black and a mixed value, the tangent w has both signs, and the third
    // uv 2 component is 0.9 so that it can't be mistaken for the blend of 0.4 that replaces it.
    mesh.vertices = {
        HandMesh::Vertex{{1, 0, 0}, {1, 0, 0}, {0, 1, 0, -1}, {255, 255, 255, 255}, {0.25f, 0.5f}, {0.5f, 0.5f, 0.9f}},
        HandMesh::Vertex{{0, 1, 0}, {0, 1, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}, {0.75f, 0.5f}, {1.0f, 0.0f, 0.9f}},
        HandMesh::Vertex{{0, 0, 1}, {0, 0, 1}, {1, 0, 0, 1}, {127, 63, 31, 255}, {0.5f, 1.0f}, {0.0f, 1.0f, 0.9f}},
    };
    // The last triangle names a vertex the mesh no longer has.
    mesh.indices = {0, 1, 2, 2, 1, 7};
    // A pass that reads the tangent (not the normal), colour and uv 2 only.
    const uint32_t pass = kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTangent | kShaderChannelMaskTexCoord2;
    ParticleMeshData data;
    VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    int uvCount = 0;
    ASSERT_TRUE(FillParticleMeshData(mesh.Source(), mesh.indices.data(), 6, pass, data, layout, uvCount));
    EXPECT_EQ(3, uvCount) << "uv 2 used: channels 0 and 1 are written as zeros";
    // Must come after FillParticleMeshData, which sets the layout and uvCount that the format is
    // built from.
    const ParticleMeshVertexFormat format = BuildParticleMeshVertexFormat(pass, layout, uvCount);
    EXPECT_EQ(uint32_t(kParticleMeshNormalTangent), format.normalTangent) << "a tangent pass gets normals too";
    EXPECT_EQ(3, format.channels[kShaderChannelTexCoord2].dimension) << "the mesh's three components";
    EXPECT_EQ(2, format.channels[kShaderChannelTexCoord0].dimension);
    // position 12, normal 12, colour 4, uv0 8, uv1 8, uv2 12, tangent 16.
    EXPECT_EQ(72u, format.stride);

    // Particle 0: about +z by 90 degrees, size 2 at (1, 2, 3), colour (200, 100, 50, 255).
    // Particle 1: axis (0, 0, 0) turns about +y, by 90 degrees, size 1 at the origin.
    Drawn drawn(2);
    drawn.particles.position[0] = Vector3f(1, 2, 3);
    // Length 5 on purpose: the expected values use the unit axis, so the writer has to normalise
    // it.
    drawn.particles.axisOfRotation[0] = Vector3f(0, 0, 5);
    drawn.particles.rotation[0] = 1.5707964f;
    drawn.sizes[0] = 2.0f;
    drawn.colors[0] = ColorRGBA32(200, 100, 50, 255);
    drawn.particles.axisOfRotation[1] = Vector3f(0, 0, 0);
    drawn.particles.rotation[1] = 1.5707964f;
    ParticleSystemGeomConstInputData constants;
    constants.SetTiles(4, 2);
    // On 4 x 2 tiles, 0.3 * 8 = 2.4: frame 2 with a blend of 0.4 towards the next. Frame 2 is the
    // third column of the top row.
    drawn.sheet = {0.3f, 0.3f};
    drawn.temp.sheetIndex = drawn.sheet.data();
    constants.m_UsesSheetIndex = true;

    const ParticleMeshChunk chunk = CountParticleMeshChunk(&data, 1, drawn.particles, 0);
    ASSERT_EQ(2u, chunk.count);
    std::vector<uint8_t> vertices(chunk.vertexCount * format.stride);
    // Room for 12 indices, six for each particle. The stale index 7 becomes 2 in the first copy
    // and 5 in the second, so it never points past the vertices of its own copy.
    std::vector<uint16_t> indices(chunk.indexCount);
    // Without the sheet first: uv 2 copied, channels 0 and 1 zeros.
    constants.m_UsesSheetIndex = false;
    ASSERT_TRUE(WriteParticleMeshChunk(&data, 1, format, constants, drawn.particles, drawn.temp, 0, chunk, vertices.data(), indices.data()));
    for (int v = 0; v < 6; ++v)
    {
        // Two floats each for channels 0 and 1, then three for channel 2. One copy can read them
        // because the three channels lie next to each other in the record.
        float uv[7];
        std::memcpy(uv, vertices.data() + size_t(v) * format.stride + format.channels[kShaderChannelTexCoord0].offset, sizeof(uv));
        const float* expected = mesh.vertices[size_t(v % 3)].uv2;
        EXPECT_EQ((std::vector<float>{0, 0, 0, 0, expected[0], expected[1], expected[2]}), std::vector<float>(uv, uv + 7));
    }
    constants.m_UsesSheetIndex = true;
    // Writes over the same buffers, so from here on the checks see only the output with the sheet.
    ASSERT_TRUE(WriteParticleMeshChunk(&data, 1, format, constants, drawn.particles, drawn.temp, 0, chunk, vertices.data(), indices.data()));

    const Vector3f axes[2] = {Vector3f(0, 0, 1), Vector3f(0, 1, 0)};
    const Vector3f centres[2] = {Vector3f(1, 2, 3), Vector3f(0, 0, 0)};
    const float sizes[2] = {2.0f, 1.0f};
    for (int p = 0; p < 2; ++p)
        for (int v = 0; v < 3; ++v)
        {
            const HandMesh::Vertex& in = mesh.vertices[size_t(v)];
            const uint8_t* out = vertices.data() + size_t(p * 3 + v) * format.stride;
            const Vector3f position(in.position[0], in.position[1], in.position[2]);
            // The order is rotate, scale, then move. Vertex 0 of particle 0 goes from (1, 0, 0) to
            // (0, 1, 0), then (0, 2, 0), and ends at (1, 4, 3).
            ExpectVector(centres[p] + Rotate(position, axes[p], 1.5707964f) * sizes[p], ReadVector(out + format.channels[kShaderChannelVertex].offset),
                         1e-5f);
            // Rotated but not scaled or moved: particle 0 has size 2, and its normals must still
            // have length 1.
            ExpectVector(Rotate(Vector3f(in.normal[0], in.normal[1], in.normal[2]), axes[p], 1.5707964f),
                         ReadVector(out + format.channels[kShaderChannelNormal].offset), 1e-5f);
            float tangent[4];
            std::memcpy(tangent, out + format.channels[kShaderChannelTangent].offset, sizeof(tangent));
            ExpectVector(Rotate(Vector3f(in.tangent[0], in.tangent[1], in.tangent[2]), axes[p], 1.5707964f),
                         Vector3f(tangent[0], tangent[1], tangent[2]), 1e-5f);
            EXPECT_EQ(in.tangent[3], tangent[3]) << "w copied";
            // ((mesh + 1) x particle) >> 8: white keeps, black clears.
            const uint8_t* color = out + format.channels[kShaderChannelColor].offset;
            const ColorRGBA32 particle = drawn.colors[size_t(p)];
            const uint8_t pc[4] = {particle.r, particle.g, particle.b, particle.a};
            // Vertex 2 on particle 0 shows the rounding down: red 128 * 200 >> 8 = 100, green 64 *
            // 100 >> 8 = 25 and blue 32 * 50 >> 8 = 6, from 6.25.
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(((in.color[k] + 1) * pc[k]) >> 8, color[k]);
            if (v == 0)
            {
                EXPECT_EQ(particle.r, color[0]);
            }
            if (v == 1)
            {
                EXPECT_EQ(0, color[0]);
            }
            // Every channel in frame 2 of the 4 x 2 sheet (u 0.5 to 0.75, v
            // 0.5 to 1), channel 2 with the blend 0.4 third; channels 0 and 1
            // map the zero coordinate.
            float uv[7];
            std::memcpy(uv, out + format.channels[kShaderChannelTexCoord0].offset, sizeof(uv));
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(0.5f, uv[k], 1e-6f);
            // Vertex 0 has uv 2 = (0.5, 0.5), the middle of the frame: u = 0.5 + 0.5 * 0.25 =
            // 0.625 and v = 0.5 + 0.5 * 0.5 = 0.75.
            EXPECT_NEAR(0.5f + in.uv2[0] * 0.25f, uv[4], 1e-6f);
            EXPECT_NEAR(0.5f + in.uv2[1] * 0.5f, uv[5], 1e-6f);
            EXPECT_NEAR(0.4f, uv[6], 1e-5f);
        }
    // The second copy's indices are offset by the first's three vertices, and
    // the stale index 7 is held below the vertices written.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 2, 3, 4, 5, 5, 4, 5}), indices);
}
