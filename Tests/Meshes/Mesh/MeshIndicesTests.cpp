// Indices and submeshes: the setter's checks, re-packing, triangles read back
// from lists, strips and quads, submesh counts and the counting queries.
#include <vector>

#include <gtest/gtest.h>

#include "Tests/Meshes/Support/MeshTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
    class MeshIndicesTest : public MeshTest
    {
    protected:
        // Vertex v sits at x = v, with y cycling through 0, 1, 2, so no two vertices coincide and
        // three or more are not all on one line. The tests use submesh 0 right away; further
        // submeshes need SetSubMeshCount first.
        Mesh& MeshWithVertices(uint32_t count)
        {
            Mesh& mesh = MakeMesh();
            std::vector<Vector3f> positions;
            for (uint32_t v = 0; v < count; ++v)
                positions.push_back(Vector3f(float(v), float(v % 3), 0));
            mesh.SetVertices(positions.data(), count);
            return mesh;
        }
    };

    std::vector<uint32_t> AsVector(const MeshIndexList& list) { return std::vector<uint32_t>(list.begin(), list.end()); }
}

TEST_F(MeshIndicesTest, TheSetterRefusesBadInputWithItsMessages)
{
    Mesh& mesh = MeshWithVertices(8);
    // The rows below share this array: a count of 6 passes the multiple-of-3 check, so that the
    // row fails for its own reason, and 7 is refused as triangles.
    const uint16_t seven[7] = {0, 1, 2, 3, 4, 5, 6};
    // With 8 vertices the last valid index is 7, so 8 is the smallest one out of range.
    const uint32_t far[3] = {0, 1, 8};
    // The indices are passed as an untyped pointer, so the flags have to tell their width: the
    // rows with the 16-bit array use 5, the one with the 32-bit array 4.
    const struct
    {
        const char* what;
        const void* indices;
        uint32_t count;
        int submesh;
        GfxPrimitiveType topology;
        uint32_t flags;
        const char* message;
    } cases[] = {
        {"null", nullptr, 3, 0, kPrimitiveTriangles, 4, "failed setting triangles. triangles is NULL"},
        {"submesh 1 of 1", seven, 6, 1, kPrimitiveTriangles, 5, "Failed setting triangles. Submesh index is out of bounds."},
        {"negative submesh", seven, 6, -1, kPrimitiveTriangles, 5, "Failed setting triangles. Submesh index is out of bounds."},
        {"7 triangle indices", seven, 7, 0, kPrimitiveTriangles, 5,
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {"index 8 of 8 vertices", far, 3, 0, kPrimitiveTriangles, 4,
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 8"},
        {"unknown topology", seven, 6, 0, static_cast<GfxPrimitiveType>(9), 5, "Failed setting triangles. The topology 9 is not a known topology."},
    };
    // The watcher is attached once, before all the cases, so the check after the loop covers every
    // refused call: none of them may notify the mesh's users.
    TestMeshUser& user = Watch(mesh);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_FALSE(mesh.SetIndicesComplex(c.indices, c.count, c.submesh, c.topology, c.flags));
        // Exactly one error is expected, so the setter has to stop at the first check that fails.
        ASSERT_EQ(1u, log.Errors().size());
        EXPECT_EQ(c.message, log.Errors()[0]);
        EXPECT_EQ(0u, mesh.GetTotalIndexCount());
    }
    EXPECT_TRUE(user.TakeMessages().empty());
    // The same seven indices are fine as lines.
    EXPECT_TRUE(mesh.SetIndices(seven, 7, 0, kPrimitiveLines));
    EXPECT_EQ(7u, mesh.GetTotalIndexCount());
    // Seven indices make 7 / 2 = 3 lines, with the last index left over. Triangles are refused for
    // such a remainder, lines are not.
    EXPECT_EQ(3u, mesh.GetPrimitiveCount());
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMeshBounds", "OnDidModifyMesh"}), user.TakeMessages());
}

TEST_F(MeshIndicesTest, A32BitIndexIsCheckedBeforeItIsCutTo16Bits)
{
    // With this many vertices the truncated index 4464 would be in range, so only a check of the
    // full 32-bit value can refuse it.
    Mesh& mesh = MeshWithVertices(65535);
    const uint32_t indices[3] = {0, 1, 70000};   // 70000 & 0xFFFF = 4464 would pass
    LogCapture log;
    EXPECT_FALSE(mesh.SetIndices(indices, 3, 0, kPrimitiveTriangles));
    ASSERT_EQ(1u, log.Errors().size());
    EXPECT_EQ(0u, mesh.GetTotalIndexCount());
}

TEST_F(MeshIndicesTest, EditingOneSubmeshRepacksTheOnesAfterIt)
{
    Mesh& mesh = MeshWithVertices(10);
    mesh.SetSubMeshCount(3);
    const uint16_t a[3] = {0, 1, 2}, b[6] = {3, 4, 5, 5, 4, 6}, c[3] = {7, 8, 9};
    ASSERT_TRUE(mesh.SetIndices(a, 3, 0, kPrimitiveTriangles));
    ASSERT_TRUE(mesh.SetIndices(b, 6, 1, kPrimitiveTriangles));
    ASSERT_TRUE(mesh.SetIndices(c, 3, 2, kPrimitiveTriangles));
    // Offsets are in bytes, at 2 per index: submesh 1 starts after 3 indices at byte 6, submesh 2
    // after 3 + 6 = 9 indices at byte 18.
    EXPECT_EQ(6u, mesh.GetSubMesh(1).firstByte);
    EXPECT_EQ(18u, mesh.GetSubMesh(2).firstByte);
    // Submesh 0 grows by 3 indices: everything after it moves by 6 bytes.
    const uint16_t longer[6] = {0, 1, 2, 2, 1, 0};
    ASSERT_TRUE(mesh.SetIndices(longer, 6, 0, kPrimitiveTriangles));
    EXPECT_EQ(12u, mesh.GetSubMesh(1).firstByte);
    EXPECT_EQ(24u, mesh.GetSubMesh(2).firstByte);
    MeshIndexList list;
    mesh.GetIndices(list, 1);
    EXPECT_EQ((std::vector<uint32_t>{3, 4, 5, 5, 4, 6}), AsVector(list));
    mesh.GetIndices(list, 2);
    EXPECT_EQ((std::vector<uint32_t>{7, 8, 9}), AsVector(list));
    // And shrinks again.
    ASSERT_TRUE(mesh.SetIndices(a, 3, 1, kPrimitiveTriangles));
    // Submesh 1 now has 3 indices behind the 6 of submesh 0, so submesh 2 starts at (6 + 3) * 2 =
    // 18.
    EXPECT_EQ(18u, mesh.GetSubMesh(2).firstByte);
    mesh.GetIndices(list, 2);
    EXPECT_EQ((std::vector<uint32_t>{7, 8, 9}), AsVector(list));
    // Moving the bytes must leave the vertex range alone: indices 7 to 9 still mean first vertex 7
    // and 3 vertices. The total is 6 + 3 + 3 = 12 indices.
    EXPECT_EQ(7u, mesh.GetSubMesh(2).firstVertex);
    EXPECT_EQ(3u, mesh.GetSubMesh(2).vertexCount);
    EXPECT_EQ(12u, mesh.GetTotalIndexCount());
}

TEST_F(MeshIndicesTest, TrianglesComeFromListsStripsAndQuads)
{
    Mesh& mesh = MeshWithVertices(8);
    mesh.SetSubMeshCount(4);
    // The nine quad indices are two quads and one left over, which is accepted and yields no
    // triangle.
    const uint16_t list[3] = {0, 1, 2}, strip[4] = {0, 1, 2, 3}, quads[9] = {4, 5, 6, 7, 0, 1, 2, 3, 6}, lines[2] = {0, 1};
    ASSERT_TRUE(mesh.SetIndices(list, 3, 0, kPrimitiveTriangles));
    ASSERT_TRUE(mesh.SetIndices(strip, 4, 1, kPrimitiveTriangleStrip));
    ASSERT_TRUE(mesh.SetIndices(quads, 9, 2, kPrimitiveQuads));
    ASSERT_TRUE(mesh.SetIndices(lines, 2, 3, kPrimitiveLines));
    MeshIndexList triangles;
    mesh.GetTriangles(triangles, 1);
    // The strip's second triangle is 1, 2, 3 by position and is returned as 2, 1, 3, because every
    // other triangle of a strip has the opposite winding.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 2, 1, 3}), AsVector(triangles));
    mesh.GetTriangles(triangles, 2);
    EXPECT_EQ((std::vector<uint32_t>{4, 5, 6, 4, 6, 7, 0, 1, 2, 0, 2, 3}), AsVector(triangles));
    {
        // All submeshes in order; the lines are reported and skipped.
        LogCapture log;
        mesh.GetTriangles(triangles);
        EXPECT_EQ((std::vector<std::string>{"Failed getting triangles. Submesh topology is lines or points."}), log.Errors());
    }
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 1, 2, 2, 1, 3, 4, 5, 6, 4, 6, 7, 0, 1, 2, 0, 2, 3}), AsVector(triangles));
    uint32_t corners[3] = {};
    LogCapture log;
    // Triangles are numbered across submeshes: 1 from the list, 2 from the strip and 4 from the
    // quads give the numbers 0 to 6. Number 6 is the second half of the last quad, 0, 2, 3, and 7
    // is past the end.
    EXPECT_TRUE(mesh.ExtractTriangle(6, corners));
    EXPECT_EQ(0u, corners[0]);
    EXPECT_EQ(3u, corners[2]);
    EXPECT_FALSE(mesh.ExtractTriangle(7, corners));
    mesh.GetTriangles(triangles, 4);
    mesh.GetIndices(triangles, 4);
    // The positions 2 and 3 count from the start of this log, so adding or removing a call after
    // it was opened shifts them.
    EXPECT_EQ("Failed getting triangles. Submesh index is out of bounds.", log.Errors().at(2));
    EXPECT_EQ("Failed getting indices. Submesh index is out of bounds.", log.Errors().at(3));
    // A failed query leaves the list empty; results of an earlier call must not remain in it.
    EXPECT_TRUE(triangles.empty());
    // One listed triangle and two of the strip; quads and lines are not counted.
    EXPECT_EQ(3u, mesh.CalculateTriangleCount());
    EXPECT_EQ((1u << kPrimitiveTriangles) | (1u << kPrimitiveTriangleStrip) | (1u << kPrimitiveQuads) | (1u << kPrimitiveLines),
              mesh.GetTopologyMask());
    EXPECT_TRUE(mesh.HasTopology(kPrimitiveQuads));
    EXPECT_FALSE(mesh.HasTopology(kPrimitivePoints));
}

TEST_F(MeshIndicesTest, DegenerateStripsGiveNoTriangles)
{
    Mesh& mesh = MeshWithVertices(4);
    // The strip's two triangles are 0, 1, 1 and 1, 1, 2. Both use vertex 1 twice, so they have no
    // area and are dropped, whereas GetPrimitiveCount goes by the index count alone: 4 - 2 = 2.
    const uint16_t strip[4] = {0, 1, 1, 2};
    ASSERT_TRUE(mesh.SetIndices(strip, 4, 0, kPrimitiveTriangleStrip));
    MeshIndexList triangles;
    mesh.GetTriangles(triangles, 0);
    EXPECT_TRUE(triangles.empty());
    EXPECT_EQ(0u, mesh.CalculateTriangleCount());
    EXPECT_EQ(2u, mesh.GetPrimitiveCount());
}

TEST_F(MeshIndicesTest, PrimitiveCountsNeverGoBelowZero)
{
    // Strips have count - 2 triangles and line strips count - 1 lines, which would wrap around to
    // a huge unsigned number for short input. Quads count as two triangles each: 9 / 4 = 2 quads
    // give 4.
    const struct
    {
        GfxPrimitiveType topology;
        uint32_t count;
        uint32_t primitives;
    } cases[] = {
        {kPrimitiveTriangles, 6, 2}, {kPrimitiveTriangleStrip, 5, 3}, {kPrimitiveTriangleStrip, 1, 0}, {kPrimitiveTriangleStrip, 0, 0},
        {kPrimitiveQuads, 9, 4},     {kPrimitiveLines, 5, 2},         {kPrimitiveLineStrip, 0, 0},     {kPrimitiveLineStrip, 4, 3},
        {kPrimitivePoints, 3, 3},
    };
    for (const auto& c : cases)
    {
        Mesh& mesh = MeshWithVertices(4);
        std::vector<uint16_t> indices(c.count, 1);
        ASSERT_TRUE(mesh.SetIndices(indices.data(), c.count, 0, c.topology));
        EXPECT_EQ(c.primitives, mesh.GetPrimitiveCount()) << "topology " << c.topology << ", " << c.count << " indices";
    }
}

TEST_F(MeshIndicesTest, SubmeshCountsGrowAndShrinkTheIndexBuffer)
{
    Mesh& mesh = MeshWithVertices(6);
    const uint16_t first[3] = {0, 1, 2}, second[3] = {3, 4, 5};
    ASSERT_TRUE(mesh.SetIndices(first, 3, 0, kPrimitiveTriangles));
    mesh.SetSubMeshCount(2);
    // An added submesh is empty and starts where the existing indices end, here after 3 * 2 = 6
    // bytes.
    EXPECT_EQ(6u, mesh.GetSubMesh(1).firstByte);
    EXPECT_EQ(kPrimitiveTriangles, mesh.GetSubMesh(1).topology);
    ASSERT_TRUE(mesh.SetIndices(second, 3, 1, kPrimitiveTriangles));
    // Removing a submesh takes its indices along, so the total falls from 6 back to 3.
    mesh.SetSubMeshCount(1);
    EXPECT_EQ(3u, mesh.GetTotalIndexCount());
    EXPECT_NE(nullptr, mesh.GetSubMeshBuffer16(0));
    EXPECT_EQ(nullptr, mesh.GetSubMeshBuffer16(1));
    mesh.SetSubMeshCount(0);
    EXPECT_EQ(0, mesh.GetSubMeshCount());
    EXPECT_EQ(0u, mesh.GetTotalIndexCount());
    LogCapture log;
    MeshIndexList triangles;
    // With no submeshes left, asking for all triangles is valid: the list is empty and nothing is
    // logged.
    mesh.GetTriangles(triangles);
    EXPECT_TRUE(triangles.empty());
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(MeshIndicesTest, ReservingSkipsTheCopyAndRangeFlagsSkipTheWork)
{
    Mesh& mesh = MeshWithVertices(5);
    // These bounds do not fit the vertices, so they survive only if nothing recalculates them.
    mesh.SetBounds(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    // A null pointer is accepted here because nothing is copied; the six reserved indices read as
    // 0. With the range not calculated either, the submesh covers the whole mesh: all 5 vertices
    // and the mesh's own bounds.
    ASSERT_TRUE(mesh.SetIndicesComplex(nullptr, 6, 0, kPrimitiveTriangles, Mesh::kDontCopyIndices | Mesh::kDontUpdateRangeAndBounds));
    EXPECT_EQ(6u, mesh.GetTotalIndexCount());
    EXPECT_EQ(0, mesh.GetSubMeshBuffer16(0)[5]);
    EXPECT_EQ(0u, mesh.GetSubMesh(0).firstVertex);
    EXPECT_EQ(5u, mesh.GetSubMesh(0).vertexCount);
    EXPECT_EQ(mesh.GetBounds(), mesh.GetSubMesh(0).localAABB);
    const uint16_t indices[3] = {2, 4, 3};
    TestMeshUser& user = Watch(mesh);
    ASSERT_TRUE(mesh.SetIndicesComplex(indices, 3, 0, kPrimitiveTriangles, Mesh::k16BitIndices | Mesh::kDontUpdateBounds));
    // The indices run from 2 to 4, so the range starts at 2 and spans 4 - 2 + 1 = 3 vertices. This
    // flag skips only the bounds, hence no bounds message below.
    EXPECT_EQ(2u, mesh.GetSubMesh(0).firstVertex);
    EXPECT_EQ(3u, mesh.GetSubMesh(0).vertexCount);
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMesh"}), user.TakeMessages());
    // The highest index is 4, which needs at least 5 vertices.
    EXPECT_TRUE(mesh.ValidateVertexCount(5));
    EXPECT_FALSE(mesh.ValidateVertexCount(4));
    const uint16_t other[2] = {1, 9};
    EXPECT_FALSE(mesh.ValidateVertexCount(5, other, 2));
    // Swapping turns the index 0x0002 into 0x0200 = 512, far beyond the 5 vertices, so this comes
    // last, when nothing else uses the indices.
    mesh.ByteSwapIndices();
    EXPECT_EQ(0x0200, mesh.GetSubMeshBuffer16(0)[0]);
}
