// The recording client's dynamic geometry buffer: chunks written on the main
// thread reach the real device's buffer through the render thread with the same
// bytes, the release rules decide what is sent and drawn, and without a render
// thread everything goes to the real buffer at once.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedDynamicVBO.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedResources.h"
#include "Tests/GraphicsDevice/Threaded/ThreadedTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace ThreadedTest;

namespace ThreadedChunkTest
{
    constexpr uint32_t kStride = 12;

    // A client over a recording device, installed as the main-thread device.
    class ChunkClient
    {
    public:
        explicit ChunkClient(uint32_t flags)
        {
            m_Device = CreateClientGfxDevice(kGfxRendererOpenGL, flags);
            SetGfxDevice(m_Device);
            VertexChannelsInfo channels{};
            channels.channels[0].dimension = 3;
            m_Declaration = m_Device->GetVertexDeclaration(channels);
        }
        ~ChunkClient()
        {
            VezodDelete(m_Device, kMemGfxDevice);
            SetGfxDevice(nullptr);
        }
        GfxDeviceClient& Client() { return *static_cast<GfxDeviceClient*>(m_Device); }
        ThreadedDynamicVBO& Buffer() { return static_cast<ThreadedDynamicVBO&>(m_Device->GetDynamicVBO()); }
        VertexDeclaration* Declaration() const { return m_Declaration; }
        // The real device, once everything written so far has run.
        RecordingGfxDevice& Real()
        {
            Client().FinishRendering();
            return *m_Creators.Last();
        }

    private:
        RecordingDeviceCreators m_Creators;
        GfxDevice* m_Device;
        VertexDeclaration* m_Declaration;
    };

    // Vertex i holds three floats derived from the seed; index i points back.
    void FillChunk(DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices, float seed)
    {
        float* v = static_cast<float*>(handle.vbPtr);
        for (uint32_t i = 0; i < vertices * 3; ++i)
            v[i] = seed + static_cast<float>(i);
        for (uint32_t i = 0; i < indices; ++i)
            handle.ibPtr[i] = static_cast<uint16_t>((indices - 1 - i) % (vertices ? vertices : 1));
    }

    // The vertex bytes a draw of the whole chunk reads, in the order it reads them.
    std::vector<uint8_t> ExpectedVertexBytes(uint32_t vertices, const std::vector<uint16_t>& order, float seed)
    {
        std::vector<uint8_t> bytes;
        auto push = [&](uint32_t vertex) {
            for (uint32_t c = 0; c < 3; ++c)
            {
                const float value = seed + static_cast<float>(vertex * 3 + c);
                const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
                bytes.insert(bytes.end(), p, p + 4);
            }
        };
        if (order.empty())
            for (uint32_t i = 0; i < vertices; ++i)
                push(i);
        for (uint16_t index : order)
            push(index);
        return bytes;
    }

    struct ReleaseCase
    {
        const char* name;
        uint32_t askedVertices;
        uint32_t askedIndices;
        uint32_t releasedVertices;
        uint32_t releasedIndices;
        bool drawn;
    };

    const ReleaseCase kReleaseCases[] = {
        {"NoVerticesSendsNothing", 4, 6, 0, 6, false},
        {"IndicesAskedButNoneReleasedSendsNothing", 4, 6, 4, 0, false},
        {"NoIndicesAskedSendsVerticesOnly", 4, 0, 4, 0, true},
        {"FewerThanAskedSendsWhatWasWritten", 40, 90, 40, 60, true},
        // Thirty pieces of the stream for the vertices alone.
        {"LargeChunkTravelsInPieces", 10000, 3000, 10000, 3000, true},
    };

    const DeviceUnderTest kChunkModes[] = {{"WithoutThread", 0}, {"WithRenderThread", kGfxCreateThreaded}};
}

using namespace ThreadedChunkTest;

class ThreadedDynamicVBORelease : public ::testing::TestWithParam<std::tuple<DeviceUnderTest, ReleaseCase>>
{
};

TEST_P(ThreadedDynamicVBORelease, TheRealDeviceDrawsExactlyWhatWasReleased)
{
    const DeviceUnderTest mode = std::get<0>(GetParam());
    const ReleaseCase c = std::get<1>(GetParam());
    ChunkClient client(mode.flags);
    DynamicVBO& vbo = client.Client().GetDynamicVBO();
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.GetChunk(kStride, c.askedVertices, c.askedIndices, kPrimitiveTriangles, &handle));
    ASSERT_NE(nullptr, handle.chunk);
    FillChunk(handle, c.askedVertices, c.askedIndices, 0.5f);
    vbo.ReleaseChunk(handle, c.releasedVertices, c.releasedIndices);
    // Counts of 0 take what was released.
    vbo.DrawChunk(handle, ChannelAssigns(), client.Declaration());

    RecordingGfxDevice& real = client.Real();
    ASSERT_EQ(c.drawn ? 1u : 0u, real.draws.size());
    // Threaded, the reserved record is only filled when its data was sent.
    if (mode.flags & kGfxCreateThreaded)
    {
        EXPECT_EQ(c.drawn ? DynamicVBOChunk::kReleased : DynamicVBOChunk::kReserved, handle.chunk->state);
    }
    if (!c.drawn)
        return;
    const RecordedDraw& draw = real.draws[0];
    ASSERT_EQ(1u, draw.ranges.size());
    EXPECT_EQ(c.releasedVertices, draw.ranges[0].vertexCount);
    EXPECT_EQ(c.releasedIndices, draw.ranges[0].indexCount);
    EXPECT_EQ(c.releasedIndices != 0, draw.indexBuffer != nullptr);
    EXPECT_EQ(static_cast<ThreadedVertexDeclaration*>(client.Declaration())->realDeclaration, draw.declaration);
    EXPECT_NE(nullptr, draw.declaration);
    // The indices and the vertices they read, byte for byte as written.
    std::vector<uint16_t> order;
    for (uint32_t i = 0; i < c.releasedIndices; ++i)
        order.push_back(static_cast<uint16_t>((c.askedIndices - 1 - i) % c.askedVertices));
    EXPECT_EQ(order, draw.indices);
    EXPECT_TRUE(ExpectedVertexBytes(c.releasedVertices, order, 0.5f) == draw.vertexBytes);
    EXPECT_EQ(0, draw.outOfBoundsReads);
}

INSTANTIATE_TEST_SUITE_P(Chunks, ThreadedDynamicVBORelease, ::testing::Combine(::testing::ValuesIn(kChunkModes), ::testing::ValuesIn(kReleaseCases)),
                         [](const ::testing::TestParamInfo<std::tuple<DeviceUnderTest, ReleaseCase>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

TEST(ThreadedDynamicVBO, TwoDrawsOfOneChunkDrawTheSameRecordTwiceWithTheirOwnRanges)
{
    ChunkClient client(kGfxCreateThreaded);
    DynamicVBO& vbo = client.Client().GetDynamicVBO();
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.GetChunk(kStride, 8, 12, kPrimitiveTriangles, &handle));
    DynamicVBOChunk* record = handle.chunk;
    FillChunk(handle, 8, 12, 2.0f);
    vbo.ReleaseChunk(handle, 8, 12);
    vbo.DrawChunk(handle, ChannelAssigns(), client.Declaration());
    // The second half of the triangles only.
    vbo.DrawChunk(handle, ChannelAssigns(), client.Declaration(), 0, 0, 0, 12, 6);

    RecordingGfxDevice& real = client.Real();
    ASSERT_EQ(2u, real.draws.size());
    EXPECT_EQ(real.draws[0].indexBuffer, real.draws[1].indexBuffer);
    EXPECT_EQ(real.draws[0].streams[0].buffer, real.draws[1].streams[0].buffer);
    EXPECT_EQ(12u, real.draws[0].ranges[0].indexCount);
    EXPECT_EQ(6u, real.draws[1].ranges[0].indexCount);
    EXPECT_EQ(real.draws[0].ranges[0].firstIndexByte + 12, real.draws[1].ranges[0].firstIndexByte);
    EXPECT_EQ(std::vector<uint16_t>(real.draws[0].indices.begin() + 6, real.draws[0].indices.end()), real.draws[1].indices);
    // The handle still names the record reserved on this thread, which the
    // render thread filled.
    EXPECT_EQ(record, handle.chunk);
    EXPECT_EQ(DynamicVBOChunk::kReleased, record->state);
}

TEST(ThreadedDynamicVBO, QuadsAreTurnedIntoTrianglesByTheRealBuffer)
{
    const bool savedQuads = gGraphicsCaps.hasNativeQuad;
    gGraphicsCaps.hasNativeQuad = false;
    {
        ChunkClient client(kGfxCreateThreaded);
        DynamicVBO& vbo = client.Client().GetDynamicVBO();
        DynamicVBOChunkHandle handle;
        ASSERT_TRUE(vbo.GetChunk(kStride, 8, 0, kPrimitiveQuads, &handle));
        FillChunk(handle, 8, 0, 1.0f);
        vbo.ReleaseChunk(handle, 8, 0);
        vbo.DrawChunk(handle, ChannelAssigns(), client.Declaration());
        RecordingGfxDevice& real = client.Real();
        ASSERT_EQ(1u, real.draws.size());
        EXPECT_EQ(kPrimitiveTriangles, real.draws[0].ranges[0].topology);
        EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), real.draws[0].indices);
    }
    gGraphicsCaps.hasNativeQuad = savedQuads;
}

TEST(ThreadedDynamicVBO, WithoutARenderThreadTheRealBufferIsUsedAtOnce)
{
    ChunkClient client(0);
    ASSERT_EQ(nullptr, client.Client().GetCommandQueue());
    RecordingGfxDevice& real = client.Real();
    DynamicVBO& realBuffer = real.GetDynamicVBO();
    DynamicVBO& vbo = client.Client().GetDynamicVBO();
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.GetChunk(kStride, 4, 6, kPrimitiveTriangles, &handle));
    // The caller writes straight into the real buffer's chunk.
    EXPECT_TRUE(realBuffer.IsChunkLent());
    EXPECT_EQ(DynamicVBOChunk::kLent, handle.chunk->state);
    FillChunk(handle, 4, 6, 0.0f);
    vbo.ReleaseChunk(handle, 4, 6);
    EXPECT_EQ(DynamicVBOChunk::kReleased, handle.chunk->state);
    vbo.DrawChunk(handle, ChannelAssigns(), client.Declaration());
    // Drawn before any round trip: no command in between.
    EXPECT_EQ(1u, real.draws.size());
}

TEST(ThreadedDynamicVBO, AChunkThatCannotBeHadIsNeitherSentNorDrawn)
{
    // No real device to reserve a record from, and a request whose size does
    // not fit in 32 bits.
    RingClient ring;
    DynamicVBO& vbo = ring.Client().GetDynamicVBO();
    DynamicVBOChunkHandle handle;
    const size_t before = ring.Written();
    EXPECT_FALSE(vbo.GetChunk(kStride, 4, 6, kPrimitiveTriangles, &handle));
    EXPECT_EQ(nullptr, handle.chunk);
    vbo.ReleaseChunk(handle, 4, 6);
    vbo.DrawChunk(handle, ChannelAssigns(), nullptr);
    EXPECT_EQ(before, ring.Written());
    EXPECT_FALSE(static_cast<ThreadedDynamicVBO&>(vbo).WasChunkSent());

    ChunkClient client(kGfxCreateThreaded);
    LogCapture log;
    DynamicVBOChunkHandle huge;
    EXPECT_FALSE(client.Client().GetDynamicVBO().GetChunk(0x10000, 0x10000, 0, kPrimitiveTriangles, &huge));
    EXPECT_TRUE(log.Contains("is too large"));
    client.Client().GetDynamicVBO().ReleaseChunk(huge, 0x10000, 0);
    client.Client().GetDynamicVBO().DrawChunk(huge, ChannelAssigns(), client.Declaration());
    EXPECT_EQ(0u, client.Real().draws.size());
}

TEST(ThreadedDynamicVBO, AReleaseOfMoreThanWasAskedSendsOnlyWhatWasAsked)
{
    ChunkClient client(kGfxCreateThreaded);
    DynamicVBO& vbo = client.Client().GetDynamicVBO();
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.GetChunk(kStride, 4, 6, kPrimitiveTriangles, &handle));
    FillChunk(handle, 4, 6, 3.0f);
    LogCapture log;
    vbo.ReleaseChunk(handle, 4000, 600);
    EXPECT_TRUE(log.Contains("more than the 4 and 6 it asked for"));
    vbo.DrawChunk(handle, ChannelAssigns(), client.Declaration());
    RecordingGfxDevice& real = client.Real();
    ASSERT_EQ(1u, real.draws.size());
    EXPECT_EQ(4u, real.draws[0].ranges[0].vertexCount);
    EXPECT_EQ(6u, real.draws[0].ranges[0].indexCount);
    EXPECT_EQ(0, real.draws[0].outOfBoundsReads);
}

// Frames of chunks of changing sizes written on the main thread while the
// render thread fills, draws and swaps the frames before: every draw must show
// its own chunk's bytes, so a record freed or reused too early shows up as
// another chunk's data (and as a race under the thread sanitizer).
TEST(ThreadedDynamicVBO, FramesOfChunksWrittenWhileTheRenderThreadSwapsKeepTheirOwnData)
{
    ChunkClient client(kGfxCreateThreaded);
    GfxDeviceClient& device = client.Client();
    DynamicVBO& vbo = device.GetDynamicVBO();
    constexpr int kFrames = 60;
    constexpr int kChunksPerFrame = 4;
    std::vector<std::vector<uint8_t>> expected;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        device.BeginFrame();
        for (int c = 0; c < kChunksPerFrame; ++c)
        {
            const uint32_t vertices = 3 + static_cast<uint32_t>((frame * 7 + c * 13) % 200);
            const float seed = static_cast<float>(frame * 1000 + c * 100);
            DynamicVBOChunkHandle handle;
            ASSERT_TRUE(vbo.GetChunk(kStride, vertices, 0, kPrimitiveTriangles, &handle));
            FillChunk(handle, vertices, 0, seed);
            vbo.ReleaseChunk(handle, vertices, 0);
            vbo.DrawChunk(handle, ChannelAssigns(), client.Declaration());
            expected.push_back(ExpectedVertexBytes(vertices, {}, seed));
        }
        device.EndFrame();
        device.PresentFrame();
        device.SwapDynamicVBOBuffers();
    }
    RecordingGfxDevice& real = client.Real();
    ASSERT_EQ(expected.size(), real.draws.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_TRUE(expected[i] == real.draws[i].vertexBytes) << "draw " << i;
}
