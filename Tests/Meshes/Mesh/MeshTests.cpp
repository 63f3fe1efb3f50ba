// The mesh asset: vertex setters and their checks and messages, extraction,
// bounds, normals, clearing, transformed copies, instances and the shared
// payload under a reading thread.
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Meshes/Mesh/MeshGeometryMeasures.h"
#include "Tests/Meshes/Support/MeshTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
    // The tests drive a mesh through its setters and check three things: the data read back, the
    // messages its users get and the errors logged. Extraction is used for most reads, so that the
    // stream layout does not matter; ChannelBytes and the raw stream calls look at the stored
    // bytes. A watching TestMeshUser collects messages until TakeMessages empties it, so setup
    // messages have to be taken out before the call under test. Geometry lives in a
    // reference-counted payload that meshes and other holders can share, and editing a shared one
    // must leave the other holders' data as it was.
    class MeshAssetTest : public MeshTest
    {
    };

    // The vector gets its full size first, because ExtractVertexArray takes a bare pointer and
    // writes one position per vertex.
    std::vector<Vector3f> Positions(const Mesh& mesh)
    {
        std::vector<Vector3f> out(mesh.GetVertexCount());
        mesh.ExtractVertexArray(out.data());
        return out;
    }

    // Compares component by component with an absolute tolerance. A NaN on either side fails, as
    // no comparison with NaN holds.
    void ExpectVector(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-5f)
    {
        EXPECT_NEAR(expected.x, actual.x, tolerance);
        EXPECT_NEAR(expected.y, actual.y, tolerance);
        EXPECT_NEAR(expected.z, actual.z, tolerance);
    }
}

TEST_F(MeshAssetTest, ANewMeshHasOneEmptySubmeshAndDirtyData)
{
    Mesh& mesh = MakeMesh();
    EXPECT_EQ(1, mesh.GetSubMeshCount());
    EXPECT_EQ(0u, mesh.GetSubMesh(0).indexCount);
    EXPECT_EQ(0u, mesh.GetVertexCount());
    EXPECT_TRUE(mesh.GetVerticesDirty());
    EXPECT_TRUE(mesh.GetIndicesDirty());
    EXPECT_TRUE(mesh.CanAccessFromScript());
    // The one reference is the mesh's own. The test with the reading thread ends by checking for
    // this same count.
    EXPECT_EQ(1, mesh.GetSharedMeshData().GetRefCount());
    EXPECT_EQ(kMeshClassID, mesh.GetClassID());
    EXPECT_STREQ("Mesh", mesh.GetClassName());
}

TEST_F(MeshAssetTest, TheVertexLimitIs65535)
{
    Mesh& mesh = MakeMesh();
    // One more element than the limit, so the same array serves the accepted and the refused call.
    std::vector<Vector3f> positions(65536, Vector3f(1, 2, 3));
    mesh.SetVertices(positions.data(), 65535);
    EXPECT_EQ(65535u, mesh.GetVertexCount());
    LogCapture log;
    mesh.SetVertices(positions.data(), 65536);
    ASSERT_EQ(1u, log.Errors().size());
    EXPECT_EQ("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", log.Errors()[0]);
    // The oversized array is refused whole and not cut to the limit.
    EXPECT_EQ(65535u, mesh.GetVertexCount());
}

TEST_F(MeshAssetTest, ShrinkingBelowAnUsedIndexIsRefused)
{
    Mesh& mesh = MakeMesh();
    FillQuad(mesh, false);
    TestMeshUser& user = Watch(mesh);
    // The quad's triangles are 0 1 2 and 0 2 3, so vertex 3 is in use and an array of three
    // vertices would leave an index without a vertex.
    const Vector3f three[3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    {
        LogCapture log;
        mesh.SetVertices(three, 3);
        ASSERT_EQ(1u, log.Errors().size());
        EXPECT_EQ("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.", log.Errors()[0]);
    }
    EXPECT_EQ(4u, mesh.GetVertexCount());
    // A refused call tells the users nothing.
    EXPECT_TRUE(user.TakeMessages().empty());
    // With indices that stay below 3 the shrink goes through and the bounds follow.
    const uint16_t triangle[3] = {0, 1, 2};
    mesh.SetIndices(triangle, 3, 0, kPrimitiveTriangles);
    // Empties the list of what SetIndices sent, so that the next check sees the messages of
    // SetVertices alone.
    user.TakeMessages();
    mesh.SetVertices(three, 3);
    EXPECT_EQ(3u, mesh.GetVertexCount());
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMesh", "OnDidModifyMeshBounds"}), user.TakeMessages());
    ExpectVector(Vector3f(1, 1, 0), mesh.GetBounds().GetCenter());
    // The extent is half the size: x and y run from 0 to 2, which gives 1 around the centre (1, 1,
    // 0).
    ExpectVector(Vector3f(1, 1, 0), mesh.GetBounds().GetExtent());
    // Same count, new positions: the bounds stay as they were.
    const Vector3f far[3] = {{10, 0, 0}, {20, 0, 0}, {0, 20, 0}};
    // Bounds are renewed here when the vertex count changes, as from 4 to 3 above. With the count
    // still 3 they keep the old centre although the points now reach 20, and no bounds message is
    // sent.
    mesh.SetVertices(far, 3);
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMesh"}), user.TakeMessages());
    ExpectVector(Vector3f(1, 1, 0), mesh.GetBounds().GetCenter());
}

TEST_F(MeshAssetTest, GrowingGivesNewVerticesWhiteColorsAndZeros)
{
    Mesh& mesh = MakeMesh();
    FillQuad(mesh);
    // Only positions are supplied. The other channels keep their values for vertices 0 to 3 and
    // get defaults for the new vertices 4 and 5.
    std::vector<Vector3f> six(6, Vector3f(5, 5, 5));
    mesh.SetVertices(six.data(), 6);
    std::vector<ColorRGBA32> colors(6);
    mesh.ExtractColorArray(colors.data());
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), colors[0]);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), colors[4]);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), colors[5]);
    std::vector<Vector3f> normals(6);
    mesh.ExtractNormalArray(normals.data());
    ExpectVector(Vector3f(0, 0, 1), normals[3]);
    ExpectVector(Vector3f(0, 0, 0), normals[4]);
    // Filled with -1, so that the zeros expected below must have been written by the extraction.
    // Two floats per vertex: element 2 is the u of vertex 1, and elements 10 and 11 belong to
    // vertex 5.
    std::vector<float> uvs(12, -1.0f);
    mesh.ExtractUvArray(0, uvs.data(), 2);
    EXPECT_EQ(1.0f, uvs[2]);
    EXPECT_EQ(0.0f, uvs[10]);
    EXPECT_EQ(0.0f, uvs[11]);
}

TEST_F(MeshAssetTest, ChannelArraysOfTheWrongCountNameTheirChannel)
{
    Mesh& mesh = MakeMesh();
    FillQuad(mesh, false);
    // The arrays are static so that the lambdas below can use them without a capture. A lambda
    // with a capture would not convert to the plain function pointer in the table.
    static const Vector3f normals[3] = {};
    static const Vector4f tangents[3] = {};
    static const ColorRGBA32 colors[3] = {};
    static const Vector2f uvs[3] = {};
    const struct
    {
        const char* name;
        // Of the four UV sets only set 1 has a name of its own in the message, "uv2"; sets 0, 2
        // and 3 are all reported as "uv".
        void (*set)(Mesh&, uint32_t count);
    } cases[] = {
        {"normals", [](Mesh& m, uint32_t n) { m.SetNormals(normals, n); }},
        {"tangents", [](Mesh& m, uint32_t n) { m.SetTangents(tangents, n); }},
        {"colors", [](Mesh& m, uint32_t n) { m.SetColors(colors, n); }},
        {"uv", [](Mesh& m, uint32_t n) { m.SetUv(0, uvs, n); }},
        {"uv2", [](Mesh& m, uint32_t n) { m.SetUv(1, uvs, n); }},
        {"uv", [](Mesh& m, uint32_t n) { m.SetUv(2, uvs, n); }},
        {"uv", [](Mesh& m, uint32_t n) { m.SetUv(3, uvs, n); }},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        // The quad has four vertices, so three elements are one too few for every channel.
        c.set(mesh, 3);
        ASSERT_EQ(1u, log.Errors().size());
        EXPECT_EQ(std::string("Mesh.") + c.name + " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
                  log.Errors()[0]);
    }
    // None of the refused calls added its channel: positions are still the only one.
    EXPECT_EQ(kShaderChannelMaskVertex, mesh.GetAvailableChannels());
    // A set or dimension outside the ranges is ignored without a word.
    LogCapture log;
    // The count of 4 matches the mesh here, so the set index alone is out of range (sets run from
    // 0 to 3). The array holds three elements, so the call must return before it reads any. The
    // next call does the same with a dimension of 5.
    mesh.SetUv(4, uvs, 4);
    mesh.SetUv(0, reinterpret_cast<const float*>(uvs), 5, 4);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(kShaderChannelMaskVertex, mesh.GetAvailableChannels());
}

TEST_F(MeshAssetTest, FloatColorsAreStoredAsFloatsAndExtractClamped)
{
    Mesh& mesh = MakeMesh();
    FillQuad(mesh, false);
    const ColorRGBAf colors[4] = {{0.5f, 2.0f, -1.0f, 1.0f}, {0, 0, 0, 0}, {1, 1, 1, 1}, {0.25f, 0.75f, 0.1f, 0.9f}};
    mesh.SetColors(colors, 4);
    const ChannelInfo& color = mesh.GetVertexData().GetChannel(kShaderChannelColor);
    EXPECT_EQ(kChannelFormatFloat, color.format);
    EXPECT_EQ(4, color.dimension);
    std::vector<ColorRGBA32> bytes(4);
    mesh.ExtractColorArray(bytes.data());
    // Conversion to bytes clamps and rounds: 0.5 x 255 = 127.5 becomes 128, 2.0 becomes 255 and
    // -1.0 becomes 0.
    EXPECT_EQ(ColorRGBA32(128, 255, 0, 255), bytes[0]);
    std::vector<ColorRGBAf> floats(4);
    mesh.ExtractColorArray(floats.data());
    // The clamping belongs to the byte extraction; the stored float is still 2.0.
    EXPECT_EQ(2.0f, floats[0].g);
    // An empty array removes the channel.
    mesh.SetColors(static_cast<const ColorRGBAf*>(nullptr), 0);
    EXPECT_EQ(0u, mesh.GetAvailableChannels() & kShaderChannelMaskColor);
}

TEST_F(MeshAssetTest, SwizzledColorsAreStoredBlueFirstAndExtractedRedFirst)
{
    // Set before the quad is filled, so that its colours are swizzled as they go in.
    gGraphicsCaps.needsToSwizzleVertexColors = true;
    Mesh& mesh = MakeMesh();
    FillQuad(mesh);
    EXPECT_TRUE(mesh.GetVertexColorsSwizzled());
    // Red (255, 0, 0, 255) is stored with its first and third bytes exchanged. Raw readers of the
    // stream see this order, while the extraction below turns it back.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 255, 255}), ChannelBytes(mesh, kShaderChannelColor, 0));
    std::vector<ColorRGBA32> colors(4);
    mesh.ExtractColorArray(colors.data());
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), colors[0]);
    // The bytes and the flag have to change together. With one of them left behind, extraction
    // would exchange red and blue.
    mesh.UnswizzleVertexColors(true);
    EXPECT_FALSE(mesh.GetVertexColorsSwizzled());
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), ChannelBytes(mesh, kShaderChannelColor, 0));
    // Re-formatting the colours to floats un-swizzles first.
    mesh.SwizzleVertexColorsIfNeeded(true);
    std::vector<ColorRGBAf> floats(4);
    mesh.ExtractColorArray(floats.data());
    mesh.SetColors(floats.data(), 4);
    // The floats came out red first and are stored that way. If the flag stayed set, the
    // extraction below would return blue.
    EXPECT_FALSE(mesh.GetVertexColorsSwizzled());
    mesh.ExtractColorArray(colors.data());
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), colors[0]);
}

TEST_F(MeshAssetTest, RawStreamAccessChecksItsArguments)
{
    Mesh& mesh = MakeMesh();
    FillQuad(mesh);   // one stream: 12 + 12 + 4 + 8 = 36 bytes a vertex
    const uint32_t stride = mesh.GetVertexData().GetStream(0).stride;
    ASSERT_EQ(36u, stride);
    std::vector<uint8_t> bytes(36 * 4, 0x11);
    // Each row breaks one rule and keeps the others. Stream 4 does not exist, and elements of 32
    // bytes do not match the 36-byte vertex. Destination 5 lies past the four vertices and is
    // refused even with a count of 0. Destination 3 is valid by itself, but 3 + 2 = 5 runs over
    // the end.
    const struct
    {
        size_t elementSize, count, destination;
        int stream;
        const char* message;
    } cases[] = {
        {36, 1, 0, 4, "Invalid stream index in SetVertexData"},
        {32, 1, 0, 0, "Array in SetVertexData() has wrong element size. Got 32 but expected 36."},
        {36, 0, 5, 0, "Invalid destOffset in SetVertexDataRange()"},
        {36, 2, 3, 0, "Invalid count in SetVertexDataRange()"},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        mesh.SetVertexData(bytes.data(), c.elementSize, c.count, c.destination, c.stream);
        ASSERT_EQ(1u, log.Errors().size());
        EXPECT_EQ(c.message, log.Errors()[0]);
    }
    // Writes the last vertex only. Vertex 3 then holds the 0x11 bytes and its neighbour, vertex 2,
    // does not.
    mesh.SetVertexData(bytes.data(), 36, 1, 3, 0);
    EXPECT_EQ((std::vector<uint8_t>(12, 0x11)), ChannelBytes(mesh, kShaderChannelVertex, 3));
    EXPECT_NE((std::vector<uint8_t>(12, 0x11)), ChannelBytes(mesh, kShaderChannelVertex, 2));

    std::vector<uint8_t> out(36 * 4);
    LogCapture log;
    // Reading has no range form: the count has to be the whole vertex count, so 3 is refused for a
    // mesh of 4.
    mesh.GetVertexData(out.data(), 36, 3, 0);
    mesh.GetVertexData(out.data(), 12, 4, 0);
    EXPECT_EQ((std::vector<std::string>{"Array in GetVertexData() has wrong size. Got 3 but expected 4.",
                                        "Array in GetVertexData() has wrong element size. Got 12 but expected 36."}),
              log.Errors());
    mesh.GetVertexData(out.data(), 36, 4, 0);
    // With a single stream the copy is the whole vertex block, 4 x 36 = 144 bytes.
    EXPECT_EQ(0, memcmp(out.data(), mesh.GetVertexData().GetDataPtr(), out.size()));
}

TEST_F(MeshAssetTest, BoundsHoldEveryBlendShapeAtFullWeight)
{
    Mesh& mesh = MakeMesh();
    FillQuad(mesh, false);
    BlendShapeData shapes;
    BlendShape frame;
    // One offset per vertex: vertex 2 rises by 5 and the others stay.
    SetBlendShapeVertices({{0, 0, 0}, {0, 0, 0}, {0, 0, 5}, {0, 0, 0}}, {}, {}, shapes.vertices, frame);
    shapes.shapes.push_back(frame);
    shapes.fullWeights.push_back(100.0f);
    shapes.channels.resize(1);
    InitializeChannel("lift", 0, 1, shapes.channels[0]);
    ASSERT_TRUE(mesh.SwapBlendShapeData(shapes));
    mesh.RecalculateBounds();
    // The quad lies at z = 0 and the shape at full weight reaches z = 5, so the box is centred at
    // 2.5.
    ExpectVector(Vector3f(0.5f, 0.5f, 2.5f), mesh.GetBounds().GetCenter());
    // Submesh bounds leave blend shapes out.
    ExpectVector(Vector3f(0.5f, 0.5f, 0.0f), mesh.GetSubMesh(0).localAABB.GetCenter());
    // Setting one submesh's bounds, and an index past the last, which changes nothing.
    TestMeshUser& user = Watch(mesh);
    const AABB box(Vector3f(9, 9, 9), Vector3f(1, 1, 1));
    mesh.SetBounds(0, box);
    mesh.SetBounds(5, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
    EXPECT_EQ(box, mesh.GetSubMesh(0).localAABB);
    // Two messages for two calls: the one with index 5 changes no submesh but is announced all the
    // same.
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMeshBounds", "OnDidModifyMeshBounds"}), user.TakeMessages());
}

TEST_F(MeshAssetTest, NormalsOfOneTriangleAndOfAnUnusedVertex)
{
    Mesh& mesh = MakeMesh();
    // The first three points make a triangle whose edges (1, 0, 0) and (0, 1, 0) have the cross
    // product (0, 0, 1). Vertex 3 belongs to no triangle.
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {7, 7, 7}};
    mesh.SetVertices(positions, 4);
    const uint16_t triangle[3] = {0, 1, 2};
    mesh.SetIndices(triangle, 3, 0, kPrimitiveTriangles);
    TestMeshUser& user = Watch(mesh);
    mesh.RecalculateNormals();
    EXPECT_EQ((std::vector<std::string>{"OnDidModifyMesh"}), user.TakeMessages());
    std::vector<Vector3f> normals(4);
    mesh.ExtractNormalArray(normals.data());
    for (int v = 0; v < 3; ++v)
        ExpectVector(Vector3f(0, 0, 1), normals[v]);
    // The unused vertex has a sum of zero, and normalising it has to give zero and not the NaN of
    // a division by zero.
    ExpectVector(Vector3f(0, 0, 0), normals[3]);
}

TEST_F(MeshAssetTest, NormalsMatchAnEigenReference)
{
    Mesh& mesh = MakeMesh();
    // 20 x 20 cells give 21 x 21 = 441 vertices.
    FillGrid(mesh, 20);
    mesh.RecalculateNormals();
    const std::vector<Vector3f> positions = Positions(mesh);
    std::vector<Vector3f> normals(positions.size());
    mesh.ExtractNormalArray(normals.data());
    MeshIndexList triangles;
    mesh.GetTriangles(triangles);
    // The reference: area-weighted face normals in double precision.
    std::vector<Eigen::Vector3d> reference(positions.size(), Eigen::Vector3d::Zero());
    auto point = [&](uint32_t i) { return Eigen::Vector3d(positions[i].x, positions[i].y, positions[i].z); };
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        // Left unnormalised on purpose: the length of the cross product is twice the triangle's
        // area, so larger triangles pull harder on the sum. Normalising each face here would give
        // a different average.
        const Eigen::Vector3d face = (point(triangles[t + 1]) - point(triangles[t])).cross(point(triangles[t + 2]) - point(triangles[t]));
        for (int k = 0; k < 3; ++k)
            reference[triangles[t + k]] += face;
    }
    for (size_t v = 0; v < positions.size(); ++v)
    {
        const Eigen::Vector3d n = reference[v].normalized();
        ExpectVector(Vector3f(float(n.x()), float(n.y()), float(n.z())), normals[v], 1e-5f);
    }
}

TEST_F(MeshAssetTest, DegenerateAndNonFinitePositionsStayContained)
{
    // A zero-area triangle adds nothing: its vertices get no direction.
    Mesh& flat = MakeMesh();
    // The three points lie on one line, so the edges (1, 1, 1) and (2, 2, 2) are parallel and
    // their cross product is zero.
    const Vector3f line[3] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    flat.SetVertices(line, 3);
    const uint16_t triangle[3] = {0, 1, 2};
    flat.SetIndices(triangle, 3, 0, kPrimitiveTriangles);
    flat.RecalculateNormals();
    std::vector<Vector3f> normals(3);
    flat.ExtractNormalArray(normals.data());
    for (const Vector3f& n : normals)
        ExpectVector(Vector3f(0, 0, 0), n);
    // Infinite and NaN positions give what they give, inside the mesh's own arrays.
    Mesh& wild = MakeMesh();
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const Vector3f odd[3] = {{0, 0, 0}, {inf, 0, 0}, {nan, 1, 0}};
    wild.SetVertices(odd, 3);
    wild.SetIndices(triangle, 3, 0, kPrimitiveTriangles);
    // The normals themselves are not checked. What is asked is that both calculations finish with
    // the vertex count unchanged, and that the bounds show the bad input by not being finite.
    wild.RecalculateNormals();
    wild.RecalculateBounds();
    EXPECT_EQ(3u, wild.GetVertexCount());
    EXPECT_FALSE(wild.GetBounds().IsFinite());
}

TEST_F(MeshAssetTest, ClearKeepsBindPosesAndOptionallyTheLayout)
{
    for (bool keepLayout : {false, true})
    {
        SCOPED_TRACE(keepLayout);
        Mesh& mesh = MakeMesh();
        FillQuad(mesh);
        const Matrix4x4f pose = Matrix4x4f::CreateIdentity();
        mesh.SetBindposes(&pose, 1);
        TestMeshUser& user = Watch(mesh);
        mesh.Clear(keepLayout);
        EXPECT_EQ(0u, mesh.GetVertexCount());
        EXPECT_EQ(1, mesh.GetSubMeshCount());
        EXPECT_EQ(0u, mesh.GetTotalIndexCount());
        EXPECT_EQ(1u, mesh.GetBindposes().size());
        // With the layout kept, the four channels of the quad stay declared for zero vertices;
        // otherwise the mask is empty. HasVertexData is false in both cases, so a channel in the
        // mask does not mean that there is data.
        EXPECT_EQ(keepLayout ? kShaderChannelMaskVertex | kShaderChannelMaskNormal | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0 : 0u,
                  mesh.GetAvailableChannels());
        EXPECT_FALSE(mesh.HasVertexData());
        EXPECT_EQ((std::vector<std::string>{"OnDidModifyMesh"}), user.TakeMessages());
    }
}

TEST_F(MeshAssetTest, TransformedCopiesUseTheInverseTransposeForNormals)
{
    Mesh& source = MakeMesh("Source");
    FillQuad(source);
    // Both signs of w occur, so that a copy which forced one sign would be noticed.
    const Vector4f tangents[4] = {{1, 0, 0, -1}, {1, 0, 0, -1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
    source.SetTangents(tangents, 4);
    // All four have length 1, for example 0.48² + 0.6² + 0.64² = 1.
    const Vector3f normals[4] = {{0, 0, 1}, {0.6f, 0, 0.8f}, {0, 0.6f, 0.8f}, {0.48f, 0.6f, 0.64f}};
    source.SetNormals(normals, 4);
    Matrix4x4f matrix;
    // The scale differs per axis, and this is what the test depends on. With a uniform scale, the
    // matrix and its inverse transpose give the same direction once normalised, and a wrong choice
    // would pass.
    matrix.SetTRS(Vector3f(1, 2, 3), Quaternionf(0.2f, 0.3f, 0.1f, 0.927f), Vector3f(2, 0.5f, 3));
    Mesh& copy = MakeMesh("Copy");
    copy.CopyTransformed(source, matrix);
    EXPECT_EQ(source.GetAvailableChannels(), copy.GetAvailableChannels());
    EXPECT_EQ(6u, copy.GetTotalIndexCount());
    Eigen::Matrix4d m;
    // Copied element by element through Get(row, column), so the storage order of the two matrix
    // types does not matter. The reference starts from the finished matrix, which makes the slight
    // rounding of the quaternion's length the same on both sides.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m(r, c) = matrix.Get(r, c);
    const Eigen::Matrix3d normalMatrix = m.topLeftCorner<3, 3>().inverse().transpose();
    std::vector<Vector3f> out(4);
    copy.ExtractNormalArray(out.data());
    std::vector<Vector3f> positions = Positions(copy);
    std::vector<Vector4f> outTangents(4);
    copy.ExtractTangentArray(outTangents.data());
    // These have to match the positions that FillQuad gives, as the expected results are
    // calculated from them.
    const Vector3f sourcePositions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int v = 0; v < 4; ++v)
    {
        const Eigen::Vector3d n = (normalMatrix * Eigen::Vector3d(normals[v].x, normals[v].y, normals[v].z)).normalized();
        ExpectVector(Vector3f(float(n.x()), float(n.y()), float(n.z())), out[v]);
        const Eigen::Vector4d p = m * Eigen::Vector4d(sourcePositions[v].x, sourcePositions[v].y, sourcePositions[v].z, 1.0);
        ExpectVector(Vector3f(float(p.x()), float(p.y()), float(p.z())), positions[v]);
        // Tangents lie along the surface and go through the matrix itself, not its inverse
        // transpose. The translation is left out by using the 3 x 3 part, and w is carried over
        // unchanged.
        const Eigen::Vector3d t = (m.topLeftCorner<3, 3>() * Eigen::Vector3d(tangents[v].x, tangents[v].y, tangents[v].z)).normalized();
        ExpectVector(Vector3f(float(t.x()), float(t.y()), float(t.z())), Vector3f(outTangents[v].x, outTangents[v].y, outTangents[v].z));
        EXPECT_EQ(tangents[v].w, outTangents[v].w);
    }
    // Colours and UVs as they were; the bounds are the source's, untransformed.
    EXPECT_EQ(ChannelBytes(source, kShaderChannelColor, 3), ChannelBytes(copy, kShaderChannelColor, 3));
    EXPECT_EQ(source.GetBounds(), copy.GetBounds());
    // Into itself.
    copy.CopyTransformed(copy, Matrix4x4f::CreateIdentity());
    EXPECT_EQ(4u, copy.GetVertexCount());
    // Source and target are the same mesh here. The positions vector was read before the call, so
    // it shows that nothing was lost on the way.
    ExpectVector(positions[2], Positions(copy)[2]);
}

TEST_F(MeshAssetTest, AnOwnerGetsOneInstanceOfItsMesh)
{
    // Play mode first: in edit mode the same request logs an error, as the last part of the test
    // shows.
    SetIsWorldPlaying(true);
    Mesh& shared = MakeMesh("Rock");
    FillQuad(shared);
    // The owner only lends its name and instance ID, so another mesh will do.
    Mesh& owner = MakeMesh("Owner");
    Mesh* instance = Mesh::GetInstantiatedMesh(&shared, owner);
    ASSERT_NE(nullptr, instance);
    ASSERT_NE(&shared, instance);
    EXPECT_STREQ("Rock Instance", instance->GetName());
    EXPECT_EQ(owner.GetInstanceID(), instance->GetOwnerInstanceID());
    // Asking again with the owner's own instance returns that instance. Without this, each access
    // would make one more copy.
    EXPECT_EQ(Mesh::GetInstantiatedMesh(instance, owner), instance);
    EXPECT_EQ(4u, instance->GetVertexCount());
    // The copy shares the geometry until one of them is edited.
    EXPECT_EQ(&shared.GetSharedMeshData(), &instance->GetSharedMeshData());
    const Vector3f moved[4] = {{9, 9, 9}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    instance->SetVertices(moved, 4);
    // The first edit gives the instance a payload of its own. The shared mesh still has x = 0 at
    // vertex 0, so the edit did not reach it.
    EXPECT_NE(&shared.GetSharedMeshData(), &instance->GetSharedMeshData());
    EXPECT_EQ(0.0f, Positions(shared)[0].x);
    EXPECT_EQ(9.0f, Positions(*instance)[0].x);
    // No mesh: a new one named after the owner.
    Mesh* made = Mesh::GetInstantiatedMesh(nullptr, owner);
    ASSERT_NE(nullptr, made);
    EXPECT_STREQ("Owner", made->GetName());
    // GetInstantiatedMesh made these objects, not MakeMesh, so the test destroys them itself.
    DestroySingleObject(made);
    DestroySingleObject(instance);
    // In edit mode the copy is still made, with an error naming the leak.
    SetIsWorldPlaying(false);
    LogCapture log;
    Mesh* edited = Mesh::GetInstantiatedMesh(&shared, owner);
    ASSERT_EQ(1u, log.Errors().size());
    // Searches for the sentence instead of comparing the whole message, which may hold more text.
    EXPECT_NE(std::string::npos, log.Errors()[0].find("Instantiating mesh due to calling MeshFilter.mesh during edit mode."));
    DestroySingleObject(edited);
}

TEST_F(MeshAssetTest, DestructionTellsTheUsersAndReturnsTheMeshID)
{
    Mesh& mesh = MakeMesh();
    FillQuad(mesh);
    mesh.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // Kept in a local, because the mesh must not be touched after Destroy.
    const uint32_t id = mesh.GetMeshID();
    EXPECT_NE(0u, id);
    TestMeshUser& user = Watch(mesh);
    Destroy(mesh);
    ASSERT_EQ(1u, user.events.size());
    EXPECT_EQ("OnDidModifyMeshDelete", user.events[0].message);
    // The user's node has been unlinked too, so the user is not left in the list of a mesh that is
    // gone.
    EXPECT_FALSE(user.node.IsInList());
    // The ID is handed out again.
    Mesh& next = MakeMesh();
    next.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // A freed ID goes to the next mesh that asks for one, so an ID kept past its mesh's life can
    // come to mean another mesh.
    EXPECT_EQ(id, next.GetMeshID());
}

TEST_F(MeshAssetTest, AHolderKeepsItsPayloadWhileTheMeshIsEdited)
{
    // A reader on another thread (as skinning jobs and the render thread read)
    // sums the positions of the payload it was handed while the main thread
    // goes on editing the mesh.
    Mesh& mesh = MakeMesh();
    FillGrid(mesh, 30);
    // 0 means that the main thread may fill the slot. The state decides who may touch the plain
    // variables below: the main thread writes handed and handedSum at 0, the reader uses them at
    // 1. The release stores paired with acquire loads make the writes of one side visible to the
    // other.
    std::atomic<int> state{0};   // 1: a payload is handed over, 2: stop
    SharedMeshData* handed = nullptr;
    float handedSum = 0.0f;
    // Not atomic: only the reader writes it, and the main thread reads it after join.
    int mismatches = 0;
    std::thread reader([&] {
        for (;;)
        {
            const int now = state.load(std::memory_order_acquire);
            if (now == 2)
                return;
            if (now == 0)
            {
                std::this_thread::yield();
                continue;
            }
            const VertexData& data = handed->m_VertexData;
            // Adds in vertex order, as the main thread does for handedSum. Float sums depend on
            // the order, and the check below asks for exact equality.
            float sum = 0;
            for (uint32_t v = 0; v < data.GetVertexCount(); ++v)
            {
                float x;
                // Steps by the channel's stride because other channels may lie between the
                // positions. Copying with memcpy reads the float from a byte buffer without
                // breaking the aliasing rules.
                memcpy(&x, data.GetChannelDataPtr(kShaderChannelVertex) + size_t(v) * data.GetChannelStride(kShaderChannelVertex), sizeof(x));
                sum += x;
            }
            mismatches += sum != handedSum ? 1 : 0;
            // Released before the state returns to 0: after that store the main thread may put the
            // next payload into handed, and this reference could no longer be given back.
            handed->Release();
            state.store(0, std::memory_order_release);
        }
    });
    std::vector<Vector3f> positions = Positions(mesh);
    for (int round = 0; round < 200; ++round)
    {
        // Waits until the reader has finished with the last payload, so that handed and handedSum
        // are free to overwrite.
        while (state.load(std::memory_order_acquire) != 0)
            std::this_thread::yield();
        handedSum = 0;
        for (const Vector3f& p : positions)
            handedSum += p.x;
        // The extra reference is taken before the edit. It marks the payload as shared, so
        // SetVertices has to leave it alone and give the mesh another one. Without it, the reader
        // could see positions change under its sum.
        handed = mesh.AcquireSharedMeshData();
        state.store(1, std::memory_order_release);
        // Edited while the reader may still be reading the handed payload.
        for (Vector3f& p : positions)
            p.x += 1.0f;
        mesh.SetVertices(positions.data(), static_cast<uint32_t>(positions.size()));
    }
    // The last payload has to be consumed before the stop is stored. Writing 2 over an unread 1
    // would skip that check, and its reference would never be released.
    while (state.load(std::memory_order_acquire) != 0)
        std::this_thread::yield();
    state.store(2, std::memory_order_release);
    reader.join();
    EXPECT_EQ(0, mismatches);
    // Every reference handed over has been given back, which leaves the mesh's own.
    EXPECT_EQ(1, mesh.GetSharedMeshData().GetRefCount());
}

TEST_F(MeshAssetTest, TexCoordPreferenceAndDynamicBatchingSize)
{
    Mesh& mesh = MakeMesh();
    FillQuad(mesh);
    const Vector2f uvs[4] = {};
    // The quad now has UV sets 0 and 2, with 1 and 3 missing.
    mesh.SetUv(2, uvs, 4);
    // A missing set is replaced by a lower one that exists: 1 gives 0, and 3 gives 2. Tangent
    // gives set 2, the last one present, and colour gives -1, so callers must be ready for no
    // channel at all.
    EXPECT_EQ(kShaderChannelTexCoord0, mesh.GetPreferredTexCoordChannel(kShaderChannelTexCoord1));
    EXPECT_EQ(kShaderChannelTexCoord2, mesh.GetPreferredTexCoordChannel(kShaderChannelTexCoord3));
    EXPECT_EQ(kShaderChannelTexCoord2, mesh.GetPreferredTexCoordChannel(kShaderChannelTangent));
    EXPECT_EQ(-1, mesh.GetPreferredTexCoordChannel(kShaderChannelColor));
    EXPECT_TRUE(mesh.IsSuitableSizeForDynamicBatching());
    Mesh& big = MakeMesh();
    FillGrid(big, 20);
    // The quad has 4 vertices and this grid 441, which is too many.
    EXPECT_FALSE(big.IsSuitableSizeForDynamicBatching());
}

TEST_F(MeshAssetTest, UVDistributionOfQuads)
{
    // A unit quad whose UVs are its x and y covers one world unit per UV unit.
    Mesh& mesh = MakeMesh();
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    const Vector2f uvs[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh.SetVertices(positions, 4);
    mesh.SetUv(0, uvs, 4);
    mesh.SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    // The quad covers one unit of area in the world and one in UV space, so the ratio is 1.
    EXPECT_FLOAT_EQ(1.0f, ApproximateUVDistribution(mesh, 0));
    // UVs scaled by a half: a UV unit squared covers four world units squared.
    EXPECT_FLOAT_EQ(4.0f, ApproximateUVDistribution(nullptr, mesh, Vector2f(0.5f, 0.5f), 1e-9f, 0));
    // No usable UVs: 1 without a matrix, the matrix's metric with one (scale 2: (2 x 2 x 2)^2).
    EXPECT_EQ(1.0f, ApproximateUVDistribution(mesh, 1));
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 2));
    // The mesh has no UV set 1, so the result rests on the matrix alone.
    EXPECT_FLOAT_EQ(64.0f, ApproximateUVDistribution(&scale, mesh, Vector2f(1, 1), 1e-9f, 1));
    EXPECT_FLOAT_EQ(64.0f, GetDefaultMetric(scale));
    // The squared edge length over the squared UV length is 4 / 1, 1 / 1 and 5 / 2 for the three
    // edges; the result equals the largest, 4.
    EXPECT_FLOAT_EQ(4.0f, EvalTriUVUsingEdgeLen(Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 1, 0), Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), 0, 0));
    // All corners at one point: every edge has length 0, and so the result is 0.
    EXPECT_EQ(0.0f, EvalTriUVUsingEdgeLen(Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), 0, 0));
}

TEST_F(MeshAssetTest, ChannelsAloneInTheirStreamOrInterleavedKeepEveryElement)
{
    // Positions alone in their stream go in and out in one copy; beside normals,
    // tangents and two-component uvs each element is placed at its stride, and
    // writing one channel again leaves its neighbours' bytes alone.
    const uint32_t count = 37;
    std::vector<Vector3f> positions(count), normals(count), morePositions(count);
    std::vector<Vector4f> tangents(count);
    std::vector<Vector2f> uvs(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        // The values differ from vertex to vertex, so an element written at the wrong stride or
        // index would show up in the byte comparison.
        positions[i] = Vector3f(i * 1.5f, -0.25f * i, 7.0f + i);
        normals[i] = Vector3f(0.5f, i * 0.125f, -1.0f);
        tangents[i] = Vector4f(i * 1.0f, 2.0f, 3.0f, i % 2 ? 1.0f : -1.0f);
        uvs[i] = Vector2f(i / 37.0f, 1.0f - i / 37.0f);
        morePositions[i] = Vector3f(-1.0f * i, 9.0f, i * 0.75f);
    }
    for (bool interleaved : {false, true})
    {
        SCOPED_TRACE(interleaved);
        Mesh& mesh = MakeMesh();
        mesh.SetVertices(positions.data(), count);
        if (interleaved)
        {
            // Each added channel changes the vertex layout, up to 12 + 12 + 16 + 8 = 48 bytes. The
            // comparison after this block therefore also shows that the positions survived the
            // rearranging.
            mesh.SetNormals(normals.data(), count);
            mesh.SetTangents(tangents.data(), count);
            mesh.SetUv(0, uvs.data(), count);
        }
        EXPECT_EQ(0, std::memcmp(positions.data(), Positions(mesh).data(), count * sizeof(Vector3f)));
        // Writes over existing positions with the count unchanged. In the interleaved mesh these
        // writes go between the other channels, which are compared below with what was set before.
        mesh.SetVertices(morePositions.data(), count);
        EXPECT_EQ(0, std::memcmp(morePositions.data(), Positions(mesh).data(), count * sizeof(Vector3f)));
        if (!interleaved)
            continue;
        std::vector<Vector3f> outNormals(count);
        std::vector<Vector4f> outTangents(count);
        std::vector<Vector2f> outUvs(count);
        mesh.ExtractNormalArray(outNormals.data());
        mesh.ExtractTangentArray(outTangents.data());
        // The last argument is the number of floats per vertex, which is why the Vector2f array is
        // passed as floats.
        mesh.ExtractUvArray(0, reinterpret_cast<float*>(outUvs.data()), 2);
        EXPECT_EQ(0, std::memcmp(normals.data(), outNormals.data(), count * sizeof(Vector3f)));
        EXPECT_EQ(0, std::memcmp(tangents.data(), outTangents.data(), count * sizeof(Vector4f)));
        EXPECT_EQ(0, std::memcmp(uvs.data(), outUvs.data(), count * sizeof(Vector2f)));
    }
}
