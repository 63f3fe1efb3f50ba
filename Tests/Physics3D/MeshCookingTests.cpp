// Mesh cooking: extraction (the weld, strips unrolled, the refused topologies
// with their messages), convex hulls within the vertex limit and inside the
// exact hull, the stream's growth, baked bytes read back, mirrored cooking,
// and cooked bytes that are truncated, foreign or hostile.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Physics3D/MeshCooking.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

namespace
{
// A mesh made through the setters, destroyed with the fixture.
class CookingTest : public ::testing::Test
{
protected:
    // The tests call GetCooking() and GetDynamicsSDK() directly, so the engine is brought up
    // before each test body runs.
    void SetUp() override { EnsurePhysicsEngine(); }
    void TearDown() override
    {
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
    }
    // Submesh i takes topologies[i], so the topology list must be at least as long as the submesh
    // list. The fixture keeps the pointer and destroys the mesh in TearDown, so the returned
    // reference holds for the whole test and callers must not destroy it.
    Mesh& MakeMesh(const std::vector<Vector3f>& vertices, const std::vector<std::vector<uint16_t>>& submeshes,
                   const std::vector<GfxPrimitiveType>& topologies)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
        mesh->SetName("cooked");
        m_Meshes.push_back(mesh);
        mesh->SetVertices(vertices.data(), static_cast<uint32_t>(vertices.size()));
        mesh->SetSubMeshCount(static_cast<uint32_t>(submeshes.size()));
        for (size_t i = 0; i < submeshes.size(); ++i)
            EXPECT_TRUE(mesh->SetIndices(submeshes[i].data(), static_cast<uint32_t>(submeshes[i].size()), static_cast<int>(i), topologies[i]));
        return *mesh;
    }
    // The 24-vertex cube: 4 vertices per face, 2 triangles per face.
    Mesh& Cube()
    {
        // Three axes with two sides each give 6 faces, so 24 vertices and 36 indices. Each cube
        // corner is stored three times, once per face that meets there, which is what gives the
        // weld something to merge.
        std::vector<Vector3f> vertices;
        std::vector<uint16_t> indices;
        for (int axis = 0; axis < 3; ++axis)
        {
            for (float side : {-0.5f, 0.5f})
            {
                const uint16_t base = static_cast<uint16_t>(vertices.size());
                for (int corner = 0; corner < 4; ++corner)
                {
                    Vector3f v;
                    // Bit 0 of the corner number picks the sign along the next axis and bit 1 the
                    // sign along the one after, with wrap-around. For axis 0, side 0.5 and corner
                    // 1 this gives (0.5, 0.5, -0.5).
                    v[axis] = side;
                    v[(axis + 1) % 3] = (corner & 1) ? 0.5f : -0.5f;
                    v[(axis + 2) % 3] = (corner & 2) ? 0.5f : -0.5f;
                    vertices.push_back(v);
                }
                // Both triangles share the diagonal from corner 0 to corner 3 and wind the same
                // way round the face.
                for (uint16_t i : {0, 1, 3, 0, 3, 2})
                    indices.push_back(static_cast<uint16_t>(base + i));
            }
        }
        return MakeMesh(vertices, {indices}, {kPrimitiveTriangles});
    }

    std::vector<Mesh*> m_Meshes;
};

// An empty result means that nothing was baked, and the tests of refused meshes rely on this. The
// bytes are copied into a std::vector so that tests can slice, patch and compare them.
std::vector<uint8_t> Bake(Mesh& mesh, bool convex)
{
    dynamic_array<uint8_t> bytes;
    BakePxMeshStreamFromVezodMesh(&mesh, convex, false, bytes);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
}  // namespace

TEST_F(CookingTest, TheCubeWeldsTo8Vertices)
{
    Mesh& cube = Cube();
    dynamic_array<Vector3f> positions;
    dynamic_array<uint16_t> triangles, remap;
    ASSERT_TRUE(ExtractDataFromMesh(cube, positions, triangles, remap));
    EXPECT_EQ(8u, positions.size());
    ASSERT_EQ(36u, triangles.size());
    // Welding redirects indices but drops no triangle here: still 12 triangles of 3 indices, now
    // all pointing into the 8 merged positions.
    for (uint16_t index : triangles)
        EXPECT_LT(index, 8);
    // The remap has one entry per original vertex and holds its index among the welded positions.
    // Looking a vertex up through it must therefore give back exactly the original coordinates.
    ASSERT_EQ(24u, remap.size());
    std::vector<Vector3f> original(24);
    cube.ExtractVertexArray(original.data());
    for (size_t i = 0; i < remap.size(); ++i)
        EXPECT_EQ(original[i], positions[remap[i]]) << i;
}

// Strips unroll without their degenerate triangles; quads and lines are
// refused with the mesh's location in the message; an empty mesh says nothing.
TEST_F(CookingTest, StripsUnrollAndOtherTopologiesAreRefused)
{
    const std::vector<Vector3f> vertices = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0),
                                            Vector3f(0, 2, 0), Vector3f(1, 2, 0)};
    dynamic_array<Vector3f> positions;
    dynamic_array<uint16_t> triangles, remap;
    // A strip of n indices holds n - 2 triangles, so 6 indices unroll to 4 triangles, or 12
    // indices.
    ASSERT_TRUE(ExtractDataFromMesh(MakeMesh(vertices, {{0, 1, 2, 3, 4, 5}}, {kPrimitiveTriangleStrip}), positions, triangles, remap));
    EXPECT_EQ(12u, triangles.size());
    // The triples are (0, 1, 0), (1, 0, 2), (0, 2, 3) and (2, 3, 4), of which three survive. The
    // output arrays still hold the previous result, so the count also shows that extraction
    // replaces their contents instead of appending.
    ASSERT_TRUE(ExtractDataFromMesh(MakeMesh(vertices, {{0, 1, 0, 2, 3, 4}}, {kPrimitiveTriangleStrip}), positions, triangles, remap));
    EXPECT_EQ(3u * 3u, triangles.size());  // the first triple (0, 1, 0) is degenerate
    // Two submeshes: a list after a strip, in order.
    ASSERT_TRUE(ExtractDataFromMesh(MakeMesh(vertices, {{0, 1, 2, 3}, {3, 4, 5}}, {kPrimitiveTriangleStrip, kPrimitiveTriangles}), positions,
                                    triangles, remap));
    // The 4-index strip gives 6 indices and the list adds 3. Entry 6 is thus the list's first
    // index; it is still 3 because all six positions differ and the weld leaves the numbering
    // alone.
    ASSERT_EQ(9u, triangles.size());
    EXPECT_EQ(3, triangles[6]);

    struct Case
    {
        GfxPrimitiveType topology;
        std::vector<uint16_t> indices;
        const char* text;
    };
    const Case refused[] = {
        {kPrimitiveQuads, {0, 1, 3, 2},
         "Failed to extract collision data: Submesh 0 uses unsupported primitive type \"Quads\". Please use either \"TriangleStrip\" or "
         "\"Triangles\". Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings. Mesh asset path \"\" Mesh name "
         "\"cooked\""},
        {kPrimitiveLines, {0, 1, 2, 3},
         "Failed to extract collision data: Submesh 0 uses unsupported primitive type \"Lines\". Please use either \"TriangleStrip\" or "
         "\"Triangles\". Mesh asset path \"\" Mesh name \"cooked\""},
    };
    for (const Case& c : refused)
    {
        // A new capture for each case keeps the count at exactly one error. The cook and the bake
        // below run after that count is checked, so whatever they log does not disturb it.
        LogCapture capture;
        Mesh& mesh = MakeMesh(vertices, {c.indices}, {c.topology});
        EXPECT_FALSE(ExtractDataFromMesh(mesh, positions, triangles, remap));
        ASSERT_EQ(1u, capture.Errors().size());
        EXPECT_EQ(c.text, capture.Errors()[0]);
        EXPECT_EQ(nullptr, CreatePxMeshFromVezodMesh(&mesh, false, Matrix4x4f::identity, 0));
        EXPECT_TRUE(Bake(mesh, true).empty());
    }
    LogCapture capture;
    EXPECT_FALSE(ExtractDataFromMesh(MakeMesh({}, {{}}, {kPrimitiveTriangles}), positions, triangles, remap));
    EXPECT_TRUE(capture.Errors().empty());
}

// A hull of a 500-point sphere: at most 256 vertices, all inside the exact
// hull, keeping most of its volume; flat points cook nothing.
TEST_F(CookingTest, HullsStayWithinTheVertexLimit)
{
    std::vector<Vector3f> vertices;
    // This is the golden angle in radians, about 2.4. Turning by it from point to point while y
    // falls evenly spreads the points over the sphere without clusters.
    const float golden = 3.14159265f * (3.0f - std::sqrt(5.0f));
    for (int i = 0; i < 500; ++i)
    {
        // The half step keeps the points off the poles: y runs from 0.998 to -0.998, so r is never
        // zero. The final factor puts every point at radius 2.
        const float y = 1.0f - 2.0f * (i + 0.5f) / 500.0f, r = std::sqrt(1.0f - y * y);
        vertices.push_back(Vector3f(r * std::cos(golden * i), y, r * std::sin(golden * i)) * 2.0f);
    }
    std::vector<uint16_t> indices;
    // The 498 overlapping triangles do not describe the sphere's surface. They are there so that
    // every vertex is used by some triangle.
    for (uint16_t i = 0; i + 2 < 500; ++i)
        indices.insert(indices.end(), {i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2)});
    Mesh& sphere = MakeMesh(vertices, {indices}, {kPrimitiveTriangles});
    // The cook returns an untyped pointer, so the cast must match the convex flag passed in.
    physx::PxConvexMesh* hull = static_cast<physx::PxConvexMesh*>(CreatePxMeshFromVezodMesh(&sphere, true, Matrix4x4f::identity, 0));
    ASSERT_NE(nullptr, hull);
    EXPECT_LE(hull->getNbVertices(), 256u);
    // The lower bound catches a hull that meets the limit by throwing away far more points than it
    // has to.
    EXPECT_GE(hull->getNbVertices(), 200u);
    // Sums the signed volumes of the tetrahedra between the origin and each triangle, a . (b x c)
    // / 6. The triangles must all wind the same way; which way does not matter, since the absolute
    // value is taken at the end.
    auto volume = [](const physx::PxConvexMesh& mesh) {
        double v = 0.0;
        for (physx::PxU32 t = 0; t < mesh.getNbTriangles(); ++t)
        {
            const physx::PxU32* tri = mesh.getTriangles() + 3 * t;
            const physx::PxVec3 &a = mesh.getVertices()[tri[0]], &b = mesh.getVertices()[tri[1]], &c = mesh.getVertices()[tri[2]];
            v += a.dot(b.cross(c)) / 6.0;
        }
        return std::fabs(v);
    };
    // A hull vertex outside the radius-2 sphere would lie outside the exact hull as well. The
    // small margin is for float rounding.
    for (physx::PxU32 i = 0; i < hull->getNbVertices(); ++i)
        EXPECT_LE(hull->getVertices()[i].magnitude(), 2.0f + 1e-5f);
    // The exact hull: every point, no limit.
    physx::PxConvexMeshDesc desc;
    desc.points.data = vertices.data();
    desc.points.count = 500;
    desc.points.stride = sizeof(Vector3f);
    desc.flags = physx::PxConvexFlag::eCOMPUTE_CONVEX;
    // Above the 500 input points, so the limit cannot drop any.
    desc.vertexLimit = 1000;
    // With no buffer given, the stream allocates its own memory. It keeps separate read and write
    // positions, so the bytes just cooked can be read from the start without a rewind.
    MemoryStream exactBytes(nullptr, 0);
    ASSERT_TRUE(GetCooking()->cookConvexMesh(desc, exactBytes));
    physx::PxConvexMesh* exact = GetDynamicsSDK()->createConvexMesh(exactBytes);
    ASSERT_NE(nullptr, exact);
    // Every point on a sphere is a corner of the hull of those points, so none may be missing.
    EXPECT_EQ(500u, exact->getNbVertices());
    EXPECT_GE(volume(*hull), 0.95 * volume(*exact));
    EXPECT_LE(volume(*hull), volume(*exact) + 1e-6);
    hull->release();
    exact->release();

    // Started only now, so that errors from the cooks above cannot satisfy the check below. The
    // four points all have y = 0 and enclose no volume.
    LogCapture capture;
    Mesh& flat = MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1)}, {{0, 1, 2, 1, 3, 2}},
                          {kPrimitiveTriangles});
    EXPECT_EQ(nullptr, CreatePxMeshFromVezodMesh(&flat, true, Matrix4x4f::identity, 0));
    EXPECT_FALSE(capture.Errors().empty());
}

// The stream grows by 4096, or by twice a larger write; reads stop at what
// was written.
TEST_F(CookingTest, TheStreamGrowsInSteps)
{
    MemoryStream stream(nullptr, 0);
    std::vector<uint8_t> bytes(5000, 7);
    EXPECT_EQ(10u, stream.write(bytes.data(), 10));
    EXPECT_EQ(4096u, stream.GetCapacity());
    // 5010 bytes do not fit in 4096, and twice the 5000-byte write is the larger step, so the
    // capacity grows by 10000 to 14096.
    EXPECT_EQ(5000u, stream.write(bytes.data(), 5000));
    EXPECT_EQ(4096u + 10000u, stream.GetCapacity());
    EXPECT_EQ(5010u, stream.GetWritePosition());
    std::vector<uint8_t> back(20000);
    // A read past the end is not an error: it returns the number of bytes it could deliver, and
    // then 0.
    EXPECT_EQ(5010u, stream.read(back.data(), 20000));
    EXPECT_EQ(0u, stream.read(back.data(), 1));
    // Over the caller's bytes: only read, never written.
    MemoryStream reader(bytes.data(), 100);
    EXPECT_EQ(0u, reader.write(bytes.data(), 5));
    EXPECT_EQ(60u, reader.read(back.data(), 60));
    EXPECT_EQ(40u, reader.read(back.data(), 60));
}

// Baked bytes read back give the mesh cooking gives at once; a mirroring
// transform flips the triangles.
TEST_F(CookingTest, BakedBytesReadBackAsTheCookedMesh)
{
    Mesh& cube = Cube();
    const std::vector<uint8_t> baked = Bake(cube, false);
    ASSERT_FALSE(baked.empty());
    physx::PxTriangleMesh* fromBytes = static_cast<physx::PxTriangleMesh*>(CreatePxMeshFromStream(false, baked.data(), baked.size()));
    physx::PxTriangleMesh* direct = static_cast<physx::PxTriangleMesh*>(CreatePxMeshFromVezodMesh(&cube, false, Matrix4x4f::identity, 0));
    ASSERT_NE(nullptr, fromBytes);
    ASSERT_NE(nullptr, direct);
    // The vertex counts must match before the memcmp below, which takes its length from one mesh
    // and reads both.
    ASSERT_EQ(direct->getNbVertices(), fromBytes->getNbVertices());
    ASSERT_EQ(12u, fromBytes->getNbTriangles());
    EXPECT_EQ(0, std::memcmp(direct->getVertices(), fromBytes->getVertices(), sizeof(physx::PxVec3) * direct->getNbVertices()));
    EXPECT_EQ(0, std::memcmp(direct->getTriangles(), fromBytes->getTriangles(), 12 * 3 * sizeof(physx::PxU32)));
    // The remap leads from a cooked triangle to its source triangle. Nothing is dropped or
    // reordered for the cube, so it is the identity.
    for (physx::PxU32 t = 0; t < 12; ++t)
        EXPECT_EQ(t, fromBytes->getTrianglesRemap()[t]);

    Matrix4x4f mirror = Matrix4x4f::identity;
    // Negating one axis makes the determinant negative, which turns every triangle inside out.
    // Cooking makes up for it by swapping the last two corners: (a, b, c) becomes (a, c, b).
    mirror.Get(0, 0) = -1.0f;
    physx::PxTriangleMesh* mirrored = static_cast<physx::PxTriangleMesh*>(CreatePxMeshFromVezodMesh(&cube, false, mirror, 2 | 4));
    ASSERT_NE(nullptr, mirrored);
    for (physx::PxU32 t = 0; t < 12; ++t)
    {
        EXPECT_EQ(direct->getTriangles()[3 * t], mirrored->getTriangles()[3 * t]);
        EXPECT_EQ(direct->getTriangles()[3 * t + 1], mirrored->getTriangles()[3 * t + 2]);
        EXPECT_EQ(-direct->getVertices()[0].x, mirrored->getVertices()[0].x);
    }
    fromBytes->release();
    direct->release();
    mirrored->release();
}

// Every truncation of good bytes, bytes of another format (the kit's own
// among them), hostile counts and indices past the vertices give null.
TEST_F(CookingTest, BadCookedBytesGiveNoMesh)
{
    Mesh& cube = Cube();
    for (bool convex : {false, true})
    {
        const std::vector<uint8_t> baked = Bake(cube, convex);
        ASSERT_FALSE(baked.empty());
        // Covers every proper prefix, from no bytes at all to one byte short, so a cut inside any
        // field is tried.
        for (size_t size = 0; size < baked.size(); ++size)
        {
            std::vector<uint8_t> cut(baked.begin(), baked.begin() + static_cast<std::ptrdiff_t>(size));
            EXPECT_EQ(nullptr, CreatePxMeshFromStream(convex, cut.empty() ? nullptr : cut.data(), cut.size())) << size;
        }
        // The other kind's reader refuses it.
        EXPECT_EQ(nullptr, CreatePxMeshFromStream(!convex, baked.data(), baked.size()));
        // An index past the vertices (the first triangle follows the header and the vertices).
        std::vector<uint8_t> bad = baked;
        // The vertex count sits at offset 12 and the vertices start at offset 20, at 12 bytes
        // each. With 8 vertices the first index is therefore at 20 + 96 = 116. A change to the
        // baked layout must be followed here.
        uint32_t vertices = 0;
        std::memcpy(&vertices, bad.data() + 12, 4);
        const uint32_t huge = 0xFFFFFFF0u;
        std::memcpy(bad.data() + 20 + vertices * 12, &huge, 4);
        EXPECT_EQ(nullptr, CreatePxMeshFromStream(convex, bad.data(), bad.size()));
        // A count far past the data.
        bad = baked;
        // 8388608 vertices would take about 100 MB, far more than the stream holds, so the reader
        // has to check the count against the remaining bytes.
        const uint32_t many = 1u << 23;
        std::memcpy(bad.data() + 12, &many, 4);
        EXPECT_EQ(nullptr, CreatePxMeshFromStream(convex, bad.data(), bad.size()));
    }
    const uint8_t foreign[] = {'N', 'X', 'S', 0x01, 'M', 'E', 'S', 'H', 0, 0, 0, 15, 1, 0, 0, 0, 8, 0, 0, 0, 12, 0, 0, 0};
    EXPECT_EQ(nullptr, CreatePxMeshFromStream(false, foreign, sizeof(foreign)));
    EXPECT_EQ(nullptr, CreatePxMeshFromStream(true, foreign, sizeof(foreign)));
    // A fixed seed makes the noise the same on every run, so a failing round can be repeated.
    uint32_t state = 99;
    for (int round = 0; round < 200; ++round)
    {
        std::vector<uint8_t> noise(1 + round * 7);
        // The top byte of the state is used because the low bits of such a generator repeat after
        // short periods.
        for (uint8_t& b : noise)
            b = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
        // Every other round starts with twelve fixed bytes, which leaves the vertex count at
        // offset 12 random. Round 0 has a single byte and is skipped by the size test; round 2,
        // with 15 bytes, is the first to be stamped.
        if (round % 2 == 0 && noise.size() >= 12)
            std::memcpy(noise.data(), "VZCK\x01\0\0\0\x02\0\0\0", 12);
        EXPECT_EQ(nullptr, CreatePxMeshFromStream(false, noise.data(), noise.size()));
    }
}

// Meshes cooked on several threads at once (as loading threads cook them):
// every thread's bytes equal the one-thread cook of the same mesh, for
// triangle meshes and hulls and for both target platforms. The suite runs
// under ThreadSanitizer too, which sees any unguarded shared state.
TEST_F(CookingTest, MeshesCookOnSeveralThreadsAtOnce)
{
    Mesh& cube = Cube();
    std::vector<Vector3f> points;
    std::vector<uint16_t> fan;
    for (int i = 0; i < 24; ++i)
    {
        const float a = 6.2831853f * i / 24.0f;
        points.push_back(Vector3f(std::cos(a), 0.3f * std::sin(3.0f * a), std::sin(a)));
    }
    points.push_back(Vector3f(0, 1, 0));
    // Each triangle joins the apex, point 24, to two neighbours on the wavy ring. The modulo
    // closes the ring: for i = 23 the next point is 0.
    for (uint16_t i = 0; i < 24; ++i)
        fan.insert(fan.end(), {uint16_t(24), uint16_t((i + 1) % 24), i});
    Mesh& crown = MakeMesh(points, {fan}, {kPrimitiveTriangles});
    struct Job
    {
        Mesh* mesh;
        bool convex, platform;
        std::vector<uint8_t> expected;
    };
    std::vector<Job> jobs;
    // Two meshes, two kinds and two platforms give 8 jobs. Their expected bytes are all cooked
    // here, before any thread starts, and the threads only read the list.
    for (Mesh* mesh : {&cube, &crown})
        for (const bool convex : {false, true})
            for (const bool platform : {false, true})
            {
                dynamic_array<uint8_t> bytes;
                BakePxMeshStreamFromVezodMesh(mesh, convex, platform, bytes);
                ASSERT_FALSE(bytes.empty());
                jobs.push_back({mesh, convex, platform, std::vector<uint8_t>(bytes.begin(), bytes.end())});
            }
    std::atomic<int> mismatches(0), cooked(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // t is captured by value because the loop changes it while the threads run. Everything
        // else is captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t]() {
            for (int round = 0; round < 20; ++round)
            {
                // The threads start at jobs 0, 3, 6 and 1, so they cook different kinds at the
                // same moment while sharing the same two meshes. Twenty rounds take each thread
                // through all 8 jobs.
                const Job& job = jobs[(t * 3 + round) % jobs.size()];
                dynamic_array<uint8_t> bytes;
                BakePxMeshStreamFromVezodMesh(job.mesh, job.convex, job.platform, bytes);
                if (std::vector<uint8_t>(bytes.begin(), bytes.end()) != job.expected)
                    ++mismatches;
                // A live kit mesh from the same mesh, released again.
                void* made = CreatePxMeshFromVezodMesh(job.mesh, job.convex, Matrix4x4f::identity, 0);
                // A null result counts as a mismatch and is not released. Otherwise the mesh is
                // released through its real type, which follows from the convex flag.
                if (made == nullptr)
                    ++mismatches;
                else if (job.convex)
                    static_cast<physx::PxConvexMesh*>(made)->release();
                else
                    static_cast<physx::PxTriangleMesh*>(made)->release();
                ++cooked;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // 4 threads times 20 rounds. The total shows that no thread stopped early, without which zero
    // mismatches would prove little.
    EXPECT_EQ(80, cooked.load());
    EXPECT_EQ(0, mismatches.load());
}
