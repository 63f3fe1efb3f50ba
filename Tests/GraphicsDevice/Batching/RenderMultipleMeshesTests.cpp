/*
 * Drives mesh batching from a list of instances down to recorded draw calls. The fixture installs
 * a recording device, owns the meshes and renderers that instances point to, and passes the
 * instance list to the renderer with dynamic batching on or off. Tests then compare the draws,
 * their vertex and index contents and the frame statistics with expected values. The last two
 * tests call the device's begin, add and end operations directly to check expansion, joining and
 * refusal of pieces.
 */
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Batching/RenderMultipleMeshes.h"
#include "Runtime/GraphicsDevice/Device/GfxBatchingTypes.h"
#include "Runtime/GraphicsDevice/Vertex/VertexTransforms.h"
#include "Tests/GraphicsDevice/Support/GfxDeviceTestFixture.h"
#include "Tests/GraphicsDevice/Support/TestMeshes.h"
#include "Tests/Support/LogCapture.h"

namespace RenderMultipleMeshesTests
{
    // Remembers the world matrix of every draw and answers hull programs as asked.
    class BatchTestDevice : public RecordingGfxDevice
    {
    public:
        // Entry i belongs to recorded draw i, so a test that pairs the two must clear both lists
        // together.
        std::vector<Matrix4x4f> drawWorlds;
        bool hullActive = false;
        int propertyBlocksSet = 0;
        void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                         VertexDeclaration* declaration, const ChannelAssigns& channels) override
        {
            // The world matrix is device state and not an argument of the draw, so it has to be
            // taken at this moment, before a later draw can replace it.
            drawWorlds.push_back(GetWorldMatrix());
            RecordingGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
        }
        // Answers true for the hull stage alone and only while the switch is on; other stages are
        // reported inactive.
        bool IsShaderActive(ShaderType type) const override { return type == kShaderHull && hullActive; }
        void SetMaterialProperties(const MaterialPropertyBlock&) override { ++propertyBlocksSet; }
    };

    // Bit c of the mask binds shader channel c to entry c of the table, so the table must stay in
    // the order of the channel numbers.
    ChannelAssigns MakeChannels(uint32_t mask)
    {
        static const VertexComponent targets[kShaderChannelCount] = {kVertexCompVertex,    kVertexCompNormal,    kVertexCompColor,     kVertexCompTexCoord0,
                                                                     kVertexCompTexCoord1, kVertexCompTexCoord2, kVertexCompTexCoord3, kVertexCompAttrib6};
        ChannelAssigns channels;
        for (int c = 0; c < kShaderChannelCount; ++c)
            if (mask & (1u << c))
                channels.Bind(ShaderChannel(c), targets[c]);
        return channels;
    }

    constexpr uint32_t kPosNormalColorUV = kShaderChannelMaskVertex | kShaderChannelMaskNormal | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0;

    // Gives each instance number its own matrix, with a scale, an off-diagonal term and a place on
    // a grid ten wide. Number 23 gets scale 1.23 and position (-1.5, -2.5, 0.5), so swapped or
    // reused matrices change the resulting vertices.
    Matrix4x4f Placement(int i)
    {
        Matrix4x4f m;
        m.SetIdentity();
        m.Get(0, 0) = 1.0f + 0.01f * i;
        m.Get(1, 1) = 1.0f + 0.01f * i;
        m.Get(0, 1) = 0.1f;
        m.SetPosition(Vector3f(float(i % 10) - 4.5f, float(i / 10) - 4.5f, 0.5f));
        return m;
    }

    // n vertices in a row, drawn as the triangles (i, i + 1, i + 2).
    void MakeRow(uint32_t n, GfxPrimitiveType topology, std::vector<TestVertex>& vertices, TestSubMesh& subMesh)
    {
        vertices.assign(n, TestVertex());
        for (uint32_t v = 0; v < n; ++v)
            vertices[v].position = Vector3f(float(v), float(v % 2), 0.0f);
        // Starts from an empty submesh, because the branches below append and a reused argument
        // would keep its old indices.
        subMesh = TestSubMesh();
        subMesh.topology = topology;
        // A single line from the first vertex to the last keeps the index count at 2 however many
        // vertices there are, which lets a test reach a vertex limit without many indices.
        if (topology == kPrimitiveLines)
            subMesh.indices = {0, uint16_t(n - 1)};
        else if (topology == kPrimitiveLineStrip)
            for (uint32_t v = 0; v < n; ++v)
                subMesh.indices.push_back(uint16_t(v));
        else
            for (uint32_t v = 0; v + 2 < n; ++v)
                subMesh.indices.insert(subMesh.indices.end(), {uint16_t(v), uint16_t(v + 1), uint16_t(v + 2)});
    }

    // Owns everything a test creates. Instances hold plain pointers to renderers, so those stay
    // alive until the test ends, even when the instance list is emptied between cases.
    class BatchingTest : public GfxDeviceTest
    {
    protected:
        void SetUp() override
        {
            GfxDeviceTest::SetUp();
            // Without native quads the device has to turn quads into triangles, which the test of
            // quad batches relies on.
            gGraphicsCaps.hasNativeQuad = false;
            device.reset(new BatchTestDevice());
            SetGfxDevice(device.get());
            device->BeginFrameStats();
        }
        void TearDown() override
        {
            // Meshes were created on the device, so they go before it. Counting the remaining
            // shared mesh data comes after the device is gone as well, so that a reference still
            // held by either side would show.
            meshes.clear();
            renderers.clear();
            device.reset();
            EXPECT_EQ(0, CountedSharedMeshData::Alive());
            GfxDeviceTest::TearDown();
        }
        // The returned reference stays valid when more meshes are added, since the vector stores
        // pointers and the meshes themselves do not move.
        TestMesh& AddMesh(const std::vector<TestVertex>& vertices, uint32_t mask, const std::vector<TestSubMesh>& subMeshes)
        {
            meshes.emplace_back(new TestMesh(*device, vertices, mask, subMeshes));
            return *meshes.back();
        }
        // The matrix follows from the instance's place in the list, so numbering restarts after
        // the list is cleared. The transform type is handed on as a mere flag: the matrix is not
        // mirrored to match it.
        void AddInstance(RenderableMesh* mesh, int32_t rendererType = kBatchRendererMesh, uint32_t staticIndex = 0, uint32_t transform = 0,
                         int subMesh = 0)
        {
            renderers.emplace_back(new TestRenderer(mesh, rendererType, staticIndex));
            BatchInstanceData instance;
            instance.world = Placement(int(instances.size()));
            instance.renderer = renderers.back().get();
            instance.subMeshIndex = subMesh;
            instance.transformType = transform;
            instances.push_back(instance);
        }
        void Render(const ChannelAssigns& channels, bool allowDynamic)
        {
            RenderMultipleMeshData data;
            data.instances = instances.data();
            data.count = uint32_t(instances.size());
            data.allowDynamicBatching = allowDynamic;
            RenderMultipleMeshes(data, channels);
        }
        const GfxDeviceStats::DrawStats& Stats() const { return device->GetFrameStats().GetDrawStats(); }

        std::unique_ptr<BatchTestDevice> device;
        std::vector<std::unique_ptr<TestMesh>> meshes;
        std::vector<std::unique_ptr<TestRenderer>> renderers;
        std::vector<BatchInstanceData> instances;
    };

    // Takes the position from the start of the element, so it must be the first channel of stream
    // 0.
    glm::vec3 PositionOf(const RecordedDraw& draw, size_t element)
    {
        glm::vec3 p;
        memcpy(&p, draw.vertexBytes.data() + element * draw.streams[0].stride, 12);
        return p;
    }
}
using namespace RenderMultipleMeshesTests;

TEST_F(BatchingTest, HundredSmallMeshesDrawAsOneBatchWithTheirTransformedVertices)
{
    const ChannelAssigns channels = MakeChannels(kPosNormalColorUV);
    // The red value differs per mesh, so vertices that end up in the wrong order are noticed even
    // where positions are close.
    for (int i = 0; i < 100; ++i)
        AddInstance(&AddMesh(MakeQuadVertices(0.8f, ColorRGBA32(uint8_t(i), 200, 100, 255)), kPosNormalColorUV, {MakeQuadSubMesh(kPrimitiveTriangles)}));

    // The unbatched draws serve as the reference: each recorded position is moved to world space
    // with that draw's matrix and must reappear, in the same order, in the single batch.
    Render(channels, false);
    ASSERT_EQ(100u, device->draws.size());
    std::vector<glm::vec3> expected;
    std::vector<std::vector<uint8_t>> expectedRest;
    for (size_t d = 0; d < 100; ++d)
    {
        glm::mat4 world;
        memcpy(glm::value_ptr(world), device->drawWorlds[d].m_Data, 64);
        for (size_t e = 0; e < device->draws[d].VertexCount(); ++e)
        {
            expected.push_back(glm::vec3(world * glm::vec4(PositionOf(device->draws[d], e), 1.0f)));
            const uint8_t* v = device->draws[d].vertexBytes.data() + e * device->draws[d].streams[0].stride;
            // These 12 bytes lie behind position and normal and are expected to be copied exactly,
            // while positions have a tolerance.
            expectedRest.emplace_back(v + 24, v + 36);   // colour and texture coordinate
        }
    }
    // Draws, matrices and statistics all start over, so index 0 and the counters below refer to
    // the batched rendering alone.
    device->draws.clear();
    device->drawWorlds.clear();
    device->GetFrameStats().ResetFrame();
    device->BeginFrameStats();

    Render(channels, true);
    ASSERT_EQ(1u, device->draws.size());
    EXPECT_EQ(1u, Stats().dynamicBatches);
    EXPECT_EQ(100u, Stats().dynamicBatchedDrawCalls);
    // Each quad adds two triangles and four vertices, hence 200 and 400 for 100 meshes.
    EXPECT_EQ(200u, Stats().dynamicBatchedTriangles);
    EXPECT_EQ(400u, Stats().dynamicBatchedVertices);
    // The vertices are already in world space, so any other matrix would transform them a second
    // time.
    EXPECT_TRUE(SameMatrix(Matrix4x4f::identity, device->drawWorlds[0]));
    const RecordedDraw& batch = device->draws[0];
    EXPECT_EQ(0, batch.outOfBoundsReads);
    ASSERT_EQ(expected.size(), batch.VertexCount());
    for (size_t e = 0; e < expected.size(); ++e)
    {
        const glm::vec3 actual = PositionOf(batch, e);
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(expected[e][k], actual[k], 1e-5f) << "element " << e;
        const uint8_t* v = batch.vertexBytes.data() + e * batch.streams[0].stride;
        ASSERT_EQ(expectedRest[e], std::vector<uint8_t>(v + 24, v + 36)) << "element " << e;
    }
}

// The first three cases show a limit on vertices times shader channels: 300 * 3 = 900 is batched,
// while 301 * 3 = 903 and 300 * 4 = 1200 are not. The meshes hold four channels in each case, so
// it is the shader's channels that count.
TEST_F(BatchingTest, RunsFollowThePerMeshAndPerBatchLimits)
{
    const uint32_t threeChannels = kShaderChannelMaskVertex | kShaderChannelMaskNormal | kShaderChannelMaskTexCoord0;
    struct Piece
    {
        uint32_t vertices;
        GfxPrimitiveType topology;
        int32_t rendererType;
        uint32_t transform;
    };
    const struct
    {
        const char* name;
        uint32_t shaderChannels;
        std::vector<Piece> pieces;
        size_t draws;
        uint32_t batches;
        // Counts the pieces inside batches, and a piece drawn alone is not one. In the mirrored
        // case the first two join, and the third and fourth are drawn singly, which gives 3 draws,
        // 1 batch and 2 batched pieces. In the last case type 12 joins type 1 and type 5 produces
        // no draw.
        uint32_t batched;
    } cases[] = {
        {"301 vertices each", threeChannels, {{301, kPrimitiveTriangles, 1, 0}, {301, kPrimitiveTriangles, 1, 0}}, 2, 0, 0},
        {"300 vertices by 3 channels", threeChannels, {{300, kPrimitiveTriangles, 1, 0}, {300, kPrimitiveTriangles, 1, 0}}, 1, 1, 2},
        {"300 vertices by 4 channels", kPosNormalColorUV, {{300, kPrimitiveTriangles, 1, 0}, {300, kPrimitiveTriangles, 1, 0}}, 2, 0, 0},
        {"mirrored ends the run before it",
         threeChannels,
         {{4, kPrimitiveTriangles, 1, 0}, {4, kPrimitiveTriangles, 1, 0}, {4, kPrimitiveTriangles, 1, kOddNegativeScaleTransform}, {4, kPrimitiveTriangles, 1, 0}},
         3, 1, 2},
        {"line strips are not batched", threeChannels, {{5, kPrimitiveLineStrip, 1, 0}, {5, kPrimitiveLineStrip, 1, 0}}, 2, 0, 0},
        {"topologies differ", threeChannels, {{4, kPrimitiveTriangles, 1, 0}, {4, kPrimitiveLines, 1, 0}}, 2, 0, 0},
        {"intermediate renderers join, others are skipped",
         threeChannels,
         {{4, kPrimitiveTriangles, 1, 0}, {4, kPrimitiveTriangles, 12, 0}, {4, kPrimitiveTriangles, 5, 0}},
         1, 1, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const Piece& piece : c.pieces)
        {
            std::vector<TestVertex> vertices;
            TestSubMesh subMesh;
            MakeRow(piece.vertices, piece.topology, vertices, subMesh);
            AddInstance(&AddMesh(vertices, kPosNormalColorUV, {subMesh}), piece.rendererType, 0, piece.transform);
        }
        Render(MakeChannels(c.shaderChannels), true);
        EXPECT_EQ(c.draws, device->draws.size());
        EXPECT_EQ(c.batches, Stats().dynamicBatches);
        EXPECT_EQ(c.batched, Stats().dynamicBatchedDrawCalls);
        for (const RecordedDraw& draw : device->draws)
            EXPECT_EQ(0, draw.outOfBoundsReads);
        // All cases run on the same device, so what one leaves behind would be added to the next
        // one's numbers.
        device->draws.clear();
        device->GetFrameStats().ResetFrame();
        device->BeginFrameStats();
        instances.clear();
    }
}

TEST_F(BatchingTest, ABatchHoldsAtMost65535Vertices)
{
    // 256 meshes of 256 vertices (one line each): 65,536 vertices in all.
    std::vector<TestVertex> vertices;
    TestSubMesh line;
    MakeRow(256, kPrimitiveLines, vertices, line);
    TestMesh& mesh = AddMesh(vertices, kShaderChannelMaskVertex, {line});
    for (int i = 0; i < 256; ++i)
        AddInstance(&mesh);
    Render(MakeChannels(kShaderChannelMaskVertex), true);
    // After 255 meshes the batch holds 255 * 256 = 65,280 vertices, and one more would make
    // 65,536. The last mesh is therefore drawn alone, which adds a draw but no batch.
    ASSERT_EQ(2u, device->draws.size());
    EXPECT_EQ(1u, Stats().dynamicBatches);
    EXPECT_EQ(255u, Stats().dynamicBatchedDrawCalls);
    EXPECT_EQ(65280u, Stats().dynamicBatchedVertices);
}

TEST_F(BatchingTest, StaticPiecesShareDrawsUpTo32000Indices)
{
    // Ten submeshes of 3,600 indices: eight fit in one draw (28,800), two follow.
    std::vector<TestVertex> vertices;
    TestSubMesh grid;
    MakeGrid(24, vertices, grid);   // 625 vertices, 3,456 indices
    // The 144 added zeros form 48 degenerate triangles. They bring each piece to a round 3,600
    // indices and are counted as triangles, 1,200 per piece. A ninth piece would make 32,400
    // indices, beyond the limit.
    grid.indices.resize(3600, 0);
    std::vector<TestSubMesh> subMeshes(10, grid);
    TestMesh& combined = AddMesh(vertices, kShaderChannelMaskVertex, subMeshes);
    for (int i = 0; i < 10; ++i)
        AddInstance(&combined, kBatchRendererMesh, 7, 0, i);
    // A piece of another static batch starts a draw of its own.
    AddInstance(&combined, kBatchRendererMesh, 8, 0, 0);
    // Set before rendering so that the mesh is asked for its data with tessellation on, which the
    // flag checked below records.
    device->hullActive = true;
    Render(MakeChannels(kShaderChannelMaskVertex), true);
    ASSERT_EQ(3u, device->draws.size());
    // Pieces share a draw but keep a range each; neighbouring ranges are not merged into one.
    EXPECT_EQ(8u, device->draws[0].ranges.size());
    EXPECT_EQ(2u, device->draws[1].ranges.size());
    EXPECT_EQ(1u, device->draws[2].ranges.size());
    // The second draw begins with submesh 8, and each submesh takes 3,600 * 2 = 7,200 bytes of
    // 16-bit indices.
    EXPECT_EQ(8u * 7200u, device->draws[1].ranges[0].firstIndexByte);
    EXPECT_EQ(1, combined.lastTessellationFlag);
    // Every draw of a run uses the first piece's matrix.
    EXPECT_TRUE(SameMatrix(Placement(8), device->drawWorlds[1]));
    // The lone piece of the other static batch counts as a batch too, unlike a lone piece in
    // dynamic batching.
    EXPECT_EQ(3u, Stats().staticBatches);
    EXPECT_EQ(11u, Stats().staticBatchedDrawCalls);
    EXPECT_EQ(11u * 1200u, Stats().staticBatchedTriangles);
}

TEST_F(BatchingTest, DynamicBatchOperationsOnTheDevice)
{
    std::vector<TestVertex> vertices = MakeQuadVertices(1.0f, ColorRGBA32(255, 255, 255, 255));
    vertices.insert(vertices.end(), vertices.begin(), vertices.end());
    TestSubMesh twoQuads;
    twoQuads.topology = kPrimitiveQuads;
    twoQuads.indices = {0, 1, 2, 3, 4, 5, 6, 7};
    TestMesh& quads = AddMesh(vertices, kShaderChannelMaskVertex, {twoQuads});
    const ChannelAssigns channels = MakeChannels(kShaderChannelMaskVertex);

    // Nothing is written without a begun batch.
    device->DynamicBatchMesh(Matrix4x4f::identity, *quads.GetVertexBufferData(), 0, 8, twoQuads.indices.data(), 8, kTransformVerticesNone);
    device->EndDynamicBatching(kNoScaleTransform);
    EXPECT_TRUE(device->draws.empty());
    EXPECT_EQ(0u, Stats().dynamicBatches);

    // A quad mesh of 8 indices batches as 12 triangle indices: 4 triangles.
    device->BeginDynamicBatching(channels, kShaderChannelMaskVertex, 12, nullptr, 8, 8, kPrimitiveQuads);
    device->DynamicBatchMesh(Matrix4x4f::identity, *quads.GetVertexBufferData(), 0, 8, twoQuads.indices.data(), 8, kTransformVerticesNone);
    device->EndDynamicBatching(kNoScaleTransform);
    ASSERT_EQ(1u, device->draws.size());
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), device->draws[0].indices);
    EXPECT_EQ(4u, Stats().dynamicBatchedTriangles);

    // Strips of 4 and 5 indices: 4 + 2 + 5 + 1 indices.
    std::vector<TestVertex> row;
    // Needed just to create the mesh, as the strips below bring their own index arrays.
    TestSubMesh unused;
    MakeRow(5, kPrimitiveTriangles, row, unused);
    TestMesh& rowMesh = AddMesh(row, kShaderChannelMaskVertex, {unused});
    const uint16_t strip4[4] = {0, 1, 2, 3};
    const uint16_t strip5[5] = {0, 1, 2, 3, 4};
    // The vertices of both strips add up to 4 + 5 = 9, but the index count must include joins and
    // padding, hence 12 instead of 9.
    device->BeginDynamicBatching(channels, kShaderChannelMaskVertex, 12, nullptr, 9, 12, kPrimitiveTriangleStrip);
    device->DynamicBatchMesh(Matrix4x4f::identity, *rowMesh.GetVertexBufferData(), 0, 4, strip4, 4, kTransformVerticesNone);
    device->DynamicBatchMesh(Matrix4x4f::identity, *rowMesh.GetVertexBufferData(), 0, 5, strip5, 5, kTransformVerticesNone);
    device->EndDynamicBatching(kNoScaleTransform);
    ASSERT_EQ(2u, device->draws.size());
    // The second strip's vertices follow the first one's four, so its indices run from 4 to 8, and
    // the batch is the second draw recorded in this test.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 8, 8}), device->draws[1].indices);
}

TEST_F(BatchingTest, PiecesThatDoNotFitOrComeFromAnotherThreadAreLeftOut)
{
    std::vector<TestVertex> vertices = MakeQuadVertices(1.0f, ColorRGBA32(255, 255, 255, 255));
    TestMesh& quad = AddMesh(vertices, kShaderChannelMaskVertex, {MakeQuadSubMesh(kPrimitiveTriangles)});
    const uint16_t* indices = quad.GetSubMeshBuffer16(0);
    const VertexBufferData& data = *quad.GetVertexBufferData();
    const ChannelAssigns channels = MakeChannels(kShaderChannelMaskVertex);
    LogCapture log;
    // The 6 vertices and 9 indices leave space for 2 vertices and 3 indices after the first quad.
    device->BeginDynamicBatching(channels, kShaderChannelMaskVertex, 12, nullptr, 6, 9, kPrimitiveTriangles);
    device->DynamicBatchMesh(Matrix4x4f::identity, data, 0, 4, indices, 6, kTransformVerticesNone);
    // A second quad needs 8 vertices of the 6 reserved.
    device->DynamicBatchMesh(Matrix4x4f::identity, data, 0, 4, indices, 6, kTransformVerticesNone);
    // This piece would fill the remaining space exactly, 4 + 2 vertices and 6 + 3 indices, so the
    // thread is the one reason left for refusing it. Joining before the batch ends ensures that
    // the attempt falls within it.
    std::thread other([&] { device->DynamicBatchMesh(Matrix4x4f::identity, data, 0, 2, indices, 3, kTransformVerticesNone); });
    other.join();
    // A stride the mesh's vertices do not give is refused too.
    device->EndDynamicBatching(kNoScaleTransform);
    ASSERT_EQ(1u, device->draws.size());
    // Refused pieces leave the batch usable: the first quad is drawn with its own 6 indices and is
    // the one piece counted.
    EXPECT_EQ(6u, device->draws[0].indices.size());
    EXPECT_EQ(1u, Stats().dynamicBatchedDrawCalls);
    EXPECT_TRUE(log.Contains("does not fit in the dynamic batch"));
    EXPECT_TRUE(log.Contains("from another thread"));

    // Positions alone give 12 bytes per vertex, so 16 cannot match. With its sole piece refused
    // the batch is empty and ends without a draw, and the count stays at the 1 from before.
    device->BeginDynamicBatching(channels, kShaderChannelMaskVertex, 16, nullptr, 4, 6, kPrimitiveTriangles);
    device->DynamicBatchMesh(Matrix4x4f::identity, data, 0, 4, indices, 6, kTransformVerticesNone);
    device->EndDynamicBatching(kNoScaleTransform);
    EXPECT_EQ(1u, device->draws.size());
    EXPECT_TRUE(log.Contains("does not give the batch's 16-byte vertices"));
}
