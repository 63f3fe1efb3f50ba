/*
 * Drives chunks of dynamic geometry through a recording device and checks what each draw reads.
 * The usual path is GetChunk with stride, vertex and index counts, writing through the handle's
 * pointers, ReleaseChunk with the counts really used, DrawChunk, and SwapBuffers, which ends the
 * frame's chunks and sends placement back to the first buffer. Vertices carry their own number as
 * a float, so a draw from the wrong place gives wrong markers. The live chunk count and the frame
 * counter are static and shared by all buffers, so the lifetime tests depend on no records being
 * left over.
 */
#include <climits>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Buffers/GenericDynamicVBO.h"
#include "Tests/GraphicsDevice/Support/GfxDeviceTestFixture.h"
#include "Tests/Support/LogCapture.h"

namespace
{
    // Writes vertex i of a chunk as the float i + base in every 4-byte word of its stride.
    void FillVertices(const DynamicVBOChunkHandle& handle, uint32_t stride, uint32_t count, float base)
    {
        uint8_t* out = static_cast<uint8_t*>(handle.vbPtr);
        // Only whole words are written: with a stride of 12 each vertex gets its float at offsets
        // 0, 4 and 8.
        for (uint32_t v = 0; v < count; ++v)
            for (uint32_t word = 0; word + 4 <= stride; word += 4)
            {
                const float value = base + static_cast<float>(v);
                memcpy(out + v * stride + word, &value, 4);
            }
    }

    // The first float of every vertex the draw read.
    std::vector<float> DrawnMarkers(const RecordedDraw& draw)
    {
        std::vector<float> markers;
        for (size_t i = 0; i < draw.VertexCount(); ++i)
            markers.push_back(draw.VertexAttribute<float>(i, 0));
        return markers;
    }

    class ChunkFixture : public GfxDeviceTest
    {
    protected:
        // Sets the quad capability and the buffer mode before the device is made, so that its
        // dynamic buffer starts out with both. The cast relies on the device handing out a
        // GenericDynamicVBO.
        GenericDynamicVBO& MakeBuffer(GfxBufferMode mode, bool nativeQuads = false)
        {
            gGraphicsCaps.hasNativeQuad = nativeQuads;
            RecordingGfxDevice::Options options;
            options.dynamicBufferMode = mode;
            return static_cast<GenericDynamicVBO&>(MakeDevice(options).GetDynamicVBO());
        }
        ChannelAssigns channels;
    };

    // An earlier frame's chunk of 256 bytes leaves vertex buffer 0 that large.
    void MakeFirstBuffer256Bytes(DynamicVBO& vbo)
    {
        // 16 vertices of 16 bytes make exactly 256. The swap matters too: it sends the next chunk
        // back to offset 0 of that buffer. A failed ASSERT here leaves only this helper, not the
        // calling test.
        DynamicVBOChunkHandle warm;
        ASSERT_TRUE(vbo.GetChunk(16, 16, 0, kPrimitiveTriangles, &warm));
        vbo.ReleaseChunk(warm, 16, 0);
        vbo.SwapBuffers();
    }

    // Exposes the placement step for the byte-exact placement rule.
    class PlacementProbe : public GenericDynamicVBO
    {
    public:
        using GenericDynamicVBO::GenericDynamicVBO;
        using GenericDynamicVBO::AllocateVB;
        using GenericDynamicVBO::ReleaseChunkInternal;
    };
}

class DynamicVBOQuads : public ChunkFixture, public ::testing::WithParamInterface<GfxBufferMode>
{
};

// Without native quads, 24 corners are 6 quads and become 6 * 6 = 36 indices, although the caller
// asked for none and got a null index pointer.
TEST_P(DynamicVBOQuads, QuadsWithoutIndicesBecomeTwoTrianglesEach)
{
    GenericDynamicVBO& vbo = MakeBuffer(GetParam());
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.GetChunk(12, 24, 0, kPrimitiveQuads, &handle));
    EXPECT_EQ(nullptr, handle.ibPtr);
    FillVertices(handle, 12, 24, 0.0f);
    vbo.ReleaseChunk(handle, 24, 0);
    vbo.DrawChunk(handle, channels, nullptr);

    ASSERT_EQ(1u, Device().draws.size());
    const RecordedDraw& draw = Device().draws[0];
    ASSERT_NE(nullptr, draw.indexBuffer);
    EXPECT_EQ(kPrimitiveTriangles, draw.ranges[0].topology);
    EXPECT_EQ(36u, draw.ranges[0].indexCount);
    std::vector<uint16_t> expected;
    // Quad q starts at vertex 4q and is split along the diagonal from corner 0 to corner 2, so
    // quad 1 gives 4, 5, 6, 4, 6, 7.
    for (uint16_t q = 0; q < 6; ++q)
        for (uint16_t corner : {0, 1, 2, 0, 2, 3})
            expected.push_back(static_cast<uint16_t>(q * 4 + corner));
    EXPECT_EQ(expected, draw.indices);
    std::vector<float> markers(expected.begin(), expected.end());
    EXPECT_EQ(markers, DrawnMarkers(draw));
    EXPECT_EQ(0, draw.outOfBoundsReads);
}

TEST_P(DynamicVBOQuads, IndexedQuadsKeepTheirCornersInTriangleOrder)
{
    GenericDynamicVBO& vbo = MakeBuffer(GetParam());
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.GetChunk(4, 24, 8, kPrimitiveQuads, &handle));
    FillVertices(handle, 4, 24, 0.0f);
    // The two quads skip vertices 14 to 19, so plain counting from 0 could not produce the
    // expected list: the caller's own values have to be carried over.
    const uint16_t quads[8] = {10, 11, 12, 13, 20, 21, 22, 23};
    memcpy(handle.ibPtr, quads, sizeof(quads));
    vbo.ReleaseChunk(handle, 24, 8);
    vbo.DrawChunk(handle, channels, nullptr);
    ASSERT_EQ(1u, Device().draws.size());
    EXPECT_EQ((std::vector<uint16_t>{10, 11, 12, 10, 12, 13, 20, 21, 22, 20, 22, 23}), Device().draws[0].indices);
    EXPECT_EQ(0, Device().draws[0].outOfBoundsReads);
}

TEST_P(DynamicVBOQuads, DevicesWithNativeQuadsDrawThemAsTheyAre)
{
    GenericDynamicVBO& vbo = MakeBuffer(GetParam(), true);
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.GetChunk(4, 8, 0, kPrimitiveQuads, &handle));
    FillVertices(handle, 4, 8, 0.0f);
    vbo.ReleaseChunk(handle, 8, 0);
    vbo.DrawChunk(handle, channels, nullptr);
    ASSERT_EQ(1u, Device().draws.size());
    EXPECT_EQ(nullptr, Device().draws[0].indexBuffer);
    EXPECT_EQ(kPrimitiveQuads, Device().draws[0].ranges[0].topology);
    EXPECT_EQ(8u, Device().draws[0].ranges[0].vertexCount);
}

TEST_P(DynamicVBOQuads, IncompleteQuadsDrawNothing)
{
    GenericDynamicVBO& vbo = MakeBuffer(GetParam());
    // Fewer than four corners make no quad, whether counted in vertices or in indices. The
    // vertices are left unwritten because no draw is to read them.
    for (uint32_t corners : {1u, 2u, 3u})
    {
        DynamicVBOChunkHandle plain;
        ASSERT_TRUE(vbo.GetChunk(4, corners, 0, kPrimitiveQuads, &plain));
        vbo.ReleaseChunk(plain, corners, 0);
        vbo.DrawChunk(plain, channels, nullptr);
        DynamicVBOChunkHandle indexed;
        ASSERT_TRUE(vbo.GetChunk(4, 4, corners, kPrimitiveQuads, &indexed));
        for (uint32_t i = 0; i < corners; ++i)
            indexed.ibPtr[i] = static_cast<uint16_t>(i);
        vbo.ReleaseChunk(indexed, 4, corners);
        vbo.DrawChunk(indexed, channels, nullptr);
    }
    EXPECT_TRUE(Device().draws.empty());
    // Seven corners: one quad, the remainder dropped.
    DynamicVBOChunkHandle seven;
    ASSERT_TRUE(vbo.GetChunk(4, 7, 0, kPrimitiveQuads, &seven));
    vbo.ReleaseChunk(seven, 7, 0);
    vbo.DrawChunk(seven, channels, nullptr);
    ASSERT_EQ(1u, Device().draws.size());
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3}), Device().draws[0].indices);
}

INSTANTIATE_TEST_SUITE_P(BufferModes, DynamicVBOQuads, ::testing::Values(kGfxBufferModeStream, kGfxBufferModeDynamic, kGfxBufferModeSystemMemory));

class DynamicVBOPlacement : public ChunkFixture
{
};

// Buffer 0 has 256 bytes. The first chunk takes the first 100; the second has stride 24, so its
// start is rounded up from 100 to 120. The third needs 200 bytes, which from 120 or later would
// pass 256, so it opens buffer 1 at offset 0, sized 256 as the next power of two.
TEST_F(DynamicVBOPlacement, StreamModePacksChunksByTheirStrideAndMovesOnAtTheEnd)
{
    RecordingGfxDevice& device = MakeDevice();
    PlacementProbe vbo(device, kGfxBufferModeStream, 0, 0);
    MakeFirstBuffer256Bytes(vbo);
    ASSERT_EQ(256u, vbo.GetVertexBuffer(0)->GetBufferSize());

    const struct
    {
        uint32_t bytes;
        uint32_t stride;
        int buffer;
        uint32_t start;
    } placements[] = {{100, 20, 0, 0}, {60, 24, 0, 120}, {200, 20, 1, 0}};
    for (const auto& p : placements)
    {
        DynamicVBOChunkHandle handle;
        // AllocateVB is called here without GetChunk, so the test prepares the record itself. The
        // stride must be set first, because the start offset is rounded up to a multiple of it.
        handle.chunk = vbo.ReserveChunk();
        handle.chunk->stride = p.stride;
        ASSERT_NE(nullptr, vbo.AllocateVB(p.bytes, handle)) << p.bytes;
        EXPECT_EQ(vbo.GetVertexBuffer(p.buffer), handle.chunk->vertexBuffer) << p.bytes;
        EXPECT_EQ(p.start, handle.chunk->vertexStart) << p.bytes;
        vbo.ReleaseChunkInternal(handle, p.bytes / p.stride, 0);
    }
    EXPECT_EQ(256u, vbo.GetVertexBuffer(1)->GetBufferSize());
    EXPECT_EQ(0, device.invalidBufferAccesses);
}

// The 100 bytes of a push b to offset 120 for its stride of 24, and the draw has to express that
// as first vertex 120 / 24 = 5. The padding is what makes the offset a whole number of vertices.
TEST_F(DynamicVBOPlacement, PackedChunksDrawFromTheirOwnPlace)
{
    GenericDynamicVBO& vbo = MakeBuffer(kGfxBufferModeStream);
    MakeFirstBuffer256Bytes(vbo);

    DynamicVBOChunkHandle a, b;
    ASSERT_TRUE(vbo.GetChunk(20, 5, 0, kPrimitivePoints, &a));
    FillVertices(a, 20, 5, 100.0f);
    vbo.ReleaseChunk(a, 5, 0);
    ASSERT_TRUE(vbo.GetChunk(24, 3, 0, kPrimitivePoints, &b));
    FillVertices(b, 24, 3, 200.0f);
    vbo.ReleaseChunk(b, 3, 0);
    EXPECT_EQ(a.chunk->vertexBuffer, b.chunk->vertexBuffer);
    EXPECT_EQ(120u, b.chunk->vertexStart);

    vbo.DrawChunk(a, channels, nullptr);
    vbo.DrawChunk(b, channels, nullptr);
    ASSERT_EQ(2u, Device().draws.size());
    EXPECT_EQ((std::vector<float>{100, 101, 102, 103, 104}), DrawnMarkers(Device().draws[0]));
    EXPECT_EQ(5u, Device().draws[1].ranges[0].firstVertex);
    EXPECT_EQ((std::vector<float>{200, 201, 202}), DrawnMarkers(Device().draws[1]));
}

// 100 bytes are taken and 39 * 4 = 156 are asked for, which would end at exactly 256. The limit is
// strict: a chunk stays in a buffer only if it ends before the buffer does.
TEST_F(DynamicVBOPlacement, AChunkThatExactlyFillsTheRestMovesToTheNextBuffer)
{
    GenericDynamicVBO& vbo = MakeBuffer(kGfxBufferModeStream);
    MakeFirstBuffer256Bytes(vbo);

    DynamicVBOChunkHandle first, rest;
    ASSERT_TRUE(vbo.GetChunk(20, 5, 0, kPrimitivePoints, &first));
    vbo.ReleaseChunk(first, 5, 0);
    ASSERT_TRUE(vbo.GetChunk(4, 39, 0, kPrimitivePoints, &rest));
    vbo.ReleaseChunk(rest, 39, 0);
    EXPECT_EQ(vbo.GetVertexBuffer(0), first.chunk->vertexBuffer);
    EXPECT_EQ(vbo.GetVertexBuffer(1), rest.chunk->vertexBuffer);
    EXPECT_EQ(0u, rest.chunk->vertexStart);
}

// Each frame asks for two chunks of 80 vertex bytes and 12 index bytes. Three frames make six
// requests, yet two buffers of each kind are enough, because placement starts again at buffer 0
// after a swap.
TEST_F(DynamicVBOPlacement, AfterASwapTheFirstChunkStartsAtBufferZeroAgain)
{
    for (GfxBufferMode mode : {kGfxBufferModeStream, kGfxBufferModeDynamic, kGfxBufferModeSystemMemory})
    {
        GenericDynamicVBO& vbo = MakeBuffer(mode);
        for (int frame = 0; frame < 3; ++frame)
        {
            DynamicVBOChunkHandle first, second;
            ASSERT_TRUE(vbo.GetChunk(8, 10, 6, kPrimitiveTriangles, &first));
            vbo.ReleaseChunk(first, 10, 6);
            ASSERT_TRUE(vbo.GetChunk(8, 10, 6, kPrimitiveTriangles, &second));
            vbo.ReleaseChunk(second, 10, 6);
            EXPECT_EQ(vbo.GetVertexBuffer(0), first.chunk->vertexBuffer) << mode << " frame " << frame;
            EXPECT_EQ(0u, first.chunk->vertexStart) << mode;
            EXPECT_EQ(vbo.GetIndexBuffer(0), first.chunk->indexBuffer) << mode;
            EXPECT_EQ(0u, first.chunk->indexStart) << mode;
            vbo.SwapBuffers();
        }
        // Buffers are reused across frames (in stream mode the second chunk does not
        // fit behind the first one in a 128-byte buffer either).
        EXPECT_EQ(2, vbo.GetVertexBufferCount()) << mode;
        EXPECT_EQ(2, vbo.GetIndexBufferCount()) << mode;
    }
}

// Zero vertices and zero indices count as success, with null pointers and no device buffer made.
// Callers may therefore run the whole get, release and draw sequence on empty geometry, but must
// not write through the handle.
TEST_F(DynamicVBOPlacement, AnEmptyRequestSucceedsWithoutTouchingAnyBuffer)
{
    GenericDynamicVBO& vbo = MakeBuffer(kGfxBufferModeStream);
    DynamicVBOChunkHandle handle;
    EXPECT_TRUE(vbo.GetChunk(16, 0, 0, kPrimitiveTriangles, &handle));
    EXPECT_EQ(nullptr, handle.vbPtr);
    EXPECT_EQ(nullptr, handle.ibPtr);
    vbo.ReleaseChunk(handle, 0, 0);
    vbo.DrawChunk(handle, channels, nullptr);
    EXPECT_EQ(0, Device().createdVertexBuffers);
    EXPECT_EQ(0, Device().createdIndexBuffers);
    EXPECT_TRUE(Device().draws.empty());
}

// Both chunks are requested before either is released, and they are released in reverse. Each
// needs its own bytes from GetChunk on; otherwise the values written for b would show up in the
// draw of a.
TEST_F(DynamicVBOPlacement, OutstandingChunksNeverShareBytes)
{
    GenericDynamicVBO& vbo = MakeBuffer(kGfxBufferModeStream);
    DynamicVBOChunkHandle a, b;
    ASSERT_TRUE(vbo.GetChunk(16, 4, 0, kPrimitivePoints, &a));
    ASSERT_TRUE(vbo.GetChunk(16, 4, 0, kPrimitivePoints, &b));
    FillVertices(a, 16, 4, 10.0f);
    FillVertices(b, 16, 4, 20.0f);
    vbo.ReleaseChunk(b, 4, 0);
    vbo.ReleaseChunk(a, 4, 0);
    vbo.DrawChunk(a, channels, nullptr);
    vbo.DrawChunk(b, channels, nullptr);
    ASSERT_EQ(2u, Device().draws.size());
    EXPECT_EQ((std::vector<float>{10, 11, 12, 13}), DrawnMarkers(Device().draws[0]));
    EXPECT_EQ((std::vector<float>{20, 21, 22, 23}), DrawnMarkers(Device().draws[1]));
}

TEST_F(DynamicVBOPlacement, TheCallersFirstVertexComesOnTopOfTheChunksPlace)
{
    GenericDynamicVBO& vbo = MakeBuffer(kGfxBufferModeStream);
    DynamicVBOChunkHandle before, indexed, plain;
    ASSERT_TRUE(vbo.GetChunk(20, 5, 0, kPrimitivePoints, &before));
    vbo.ReleaseChunk(before, 5, 0);
    ASSERT_TRUE(vbo.GetChunk(20, 10, 3, kPrimitiveTriangles, &indexed));
    FillVertices(indexed, 20, 10, 300.0f);
    const uint16_t triangle[3] = {0, 1, 2};
    memcpy(indexed.ibPtr, triangle, sizeof(triangle));
    vbo.ReleaseChunk(indexed, 10, 3);
    ASSERT_TRUE(vbo.GetChunk(20, 6, 0, kPrimitivePoints, &plain));
    FillVertices(plain, 20, 6, 400.0f);
    vbo.ReleaseChunk(plain, 6, 0);

    // The indexed draw adds 2 to the indices 0, 1, 2 and reads 302 to 304. The plain draw begins
    // at vertex 3 and stops after 2 vertices, giving 403 and 404.
    vbo.DrawChunk(indexed, channels, nullptr, 0, 2);
    vbo.DrawChunk(plain, channels, nullptr, 0, 3, 2);
    ASSERT_EQ(2u, Device().draws.size());
    EXPECT_EQ((std::vector<float>{302, 303, 304}), DrawnMarkers(Device().draws[0]));
    EXPECT_EQ((std::vector<float>{403, 404}), DrawnMarkers(Device().draws[1]));
}

class DynamicVBOBadRequests : public ChunkFixture
{
};

// Each case has a byte size that passes 32 bits. Wrapped, 0x10000 * 0x10000 would be 0 and look
// like an empty request, which succeeds; 0x80000000 indices of 2 bytes would wrap to 0 as well. In
// that third case the 64 vertex bytes are fine, so the index size has to be checked before vertex
// space is taken, or a vertex buffer would be created.
TEST_F(DynamicVBOBadRequests, SizesThatDoNotFitIn32BitsAreRefused)
{
    GenericDynamicVBO& vbo = MakeBuffer(kGfxBufferModeStream);
    LogCapture log;
    const struct
    {
        uint32_t stride, vertices, indices;
    } cases[] = {{0x10000, 0x10000, 0}, {0xFFFFFFFF, 2, 0}, {16, 4, 0x80000000u}, {88, 0xFFFFFFFF, 0xFFFFFFFF}};
    for (const auto& c : cases)
    {
        DynamicVBOChunkHandle handle;
        EXPECT_FALSE(vbo.GetChunk(c.stride, c.vertices, c.indices, kPrimitiveTriangles, &handle)) << c.stride << " " << c.vertices;
        EXPECT_EQ(nullptr, handle.vbPtr);
        EXPECT_EQ(nullptr, handle.ibPtr);
        EXPECT_FALSE(vbo.IsChunkLent());
        // Releasing and drawing a refused chunk does nothing.
        vbo.ReleaseChunk(handle, c.vertices, c.indices);
        vbo.DrawChunk(handle, channels, nullptr);
    }
    // One error per refused request: the release and draw that follow in the loop must log
    // nothing.
    EXPECT_EQ(4u, log.Errors().size());
    EXPECT_EQ(0, Device().createdVertexBuffers);
    EXPECT_TRUE(Device().draws.empty());
}

// The counts given to ReleaseChunk are limited to those given to GetChunk: 1000 becomes 4 and 2000
// becomes 6, with one error logged. The second release is reported too and must leave the chunk
// drawable as it was.
TEST_F(DynamicVBOBadRequests, AReleaseClaimingMoreThanWasAskedForIsClamped)
{
    GenericDynamicVBO& vbo = MakeBuffer(kGfxBufferModeStream);
    LogCapture log;
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.GetChunk(12, 4, 6, kPrimitiveTriangles, &handle));
    FillVertices(handle, 12, 4, 0.0f);
    for (int i = 0; i < 6; ++i)
        handle.ibPtr[i] = static_cast<uint16_t>(i % 4);
    vbo.ReleaseChunk(handle, 1000, 2000);
    EXPECT_EQ(1u, log.Errors().size());
    EXPECT_EQ(4u, handle.chunk->vertexCount);
    EXPECT_EQ(6u, handle.chunk->indexCount);
    vbo.ReleaseChunk(handle, 4, 6);
    EXPECT_TRUE(log.Contains("released twice"));
    vbo.DrawChunk(handle, channels, nullptr);
    ASSERT_EQ(1u, Device().draws.size());
    EXPECT_EQ(6u, Device().draws[0].ranges[0].indexCount);
    EXPECT_EQ(0, Device().draws[0].outOfBoundsReads);
}

TEST_F(DynamicVBOBadRequests, OnlyOneQuadChunkWithIndicesCanBeOutstanding)
{
    GenericDynamicVBO& vbo = MakeBuffer(kGfxBufferModeDynamic);
    LogCapture log;
    DynamicVBOChunkHandle first, second;
    ASSERT_TRUE(vbo.GetChunk(4, 4, 4, kPrimitiveQuads, &first));
    // The pointer is taken before the refused request and written after it, so the test notices if
    // the refusal moves or reuses that memory. The reversed order 3, 2, 1, 0 becomes 3, 2, 1, 3,
    // 1, 0, which default numbering would not give.
    uint16_t* firstIndices = first.ibPtr;
    EXPECT_FALSE(vbo.GetChunk(4, 4, 4, kPrimitiveQuads, &second));
    EXPECT_EQ(1u, log.Errors().size());
    // The refusal must leave the first chunk's quad indices where they are.
    for (uint16_t i = 0; i < 4; ++i)
        firstIndices[i] = static_cast<uint16_t>(3 - i);
    vbo.ReleaseChunk(first, 4, 4);
    EXPECT_TRUE(vbo.GetChunk(4, 4, 4, kPrimitiveQuads, &second));
    vbo.ReleaseChunk(second, 4, 4);
    vbo.DrawChunk(first, channels, nullptr);
    ASSERT_EQ(1u, Device().draws.size());
    EXPECT_EQ((std::vector<uint16_t>{3, 2, 1, 3, 1, 0}), Device().draws[0].indices);
}

// A failed buffer creation leaves the vertex pointer null but the record attached to the handle.
// Release and draw accept such a handle without drawing, and a later GetChunk with it takes the
// same record instead of using up another.
TEST_F(DynamicVBOBadRequests, ABufferThatCannotBeMadeFailsTheChunk)
{
    GenericDynamicVBO& vbo = MakeBuffer(kGfxBufferModeStream);
    Device().failBufferCreation = true;
    DynamicVBOChunkHandle handle;
    EXPECT_FALSE(vbo.GetChunk(16, 4, 6, kPrimitiveTriangles, &handle));
    EXPECT_EQ(nullptr, handle.vbPtr);
    vbo.ReleaseChunk(handle, 4, 6);
    vbo.DrawChunk(handle, channels, nullptr);
    EXPECT_TRUE(Device().draws.empty());
    // The record is kept by the handle and serves the next request.
    Device().failBufferCreation = false;
    DynamicVBOChunk* record = handle.chunk;
    EXPECT_TRUE(vbo.GetChunk(16, 4, 6, kPrimitiveTriangles, &handle));
    EXPECT_EQ(record, handle.chunk);
}

class DynamicVBOLifetime : public ChunkFixture
{
};

TEST_F(DynamicVBOLifetime, EachBufferEndsOnlyItsOwnChunksAndTheAllocatorOutlivesAllButTheLast)
{
    // The live count covers all buffers in the process, so a record left by an earlier test would
    // shift each number below.
    ASSERT_EQ(0, GenericDynamicVBO::GetLiveChunkCount());
    gGraphicsCaps.hasNativeQuad = false;
    std::unique_ptr<RecordingGfxDevice> first(new RecordingGfxDevice());
    std::unique_ptr<RecordingGfxDevice> second(new RecordingGfxDevice());
    DynamicVBOChunkHandle a, b;
    ASSERT_TRUE(first->GetDynamicVBO().GetChunk(8, 3, 0, kPrimitiveTriangles, &a));
    FillVertices(a, 8, 3, 1.0f);
    first->GetDynamicVBO().ReleaseChunk(a, 3, 0);
    ASSERT_TRUE(second->GetDynamicVBO().GetChunk(8, 3, 0, kPrimitiveTriangles, &b));
    FillVertices(b, 8, 3, 5.0f);
    second->GetDynamicVBO().ReleaseChunk(b, 3, 0);
    EXPECT_EQ(2, GenericDynamicVBO::GetLiveChunkCount());

    // The second buffer's swap leaves the first one's chunk drawable.
    second->SwapDynamicVBOBuffers();
    EXPECT_EQ(1, GenericDynamicVBO::GetLiveChunkCount());
    first->GetDynamicVBO().DrawChunk(a, channels, nullptr);
    ASSERT_EQ(1u, first->draws.size());
    EXPECT_EQ((std::vector<float>{1, 2, 3}), DrawnMarkers(first->draws[0]));

    // Destroying one buffer keeps the allocator for the other. (The swap ended b's
    // record: a handle is reset before it is used in a new frame.)
    b.Reset();
    ASSERT_TRUE(second->GetDynamicVBO().GetChunk(8, 3, 0, kPrimitiveTriangles, &b));
    FillVertices(b, 8, 3, 7.0f);
    second->GetDynamicVBO().ReleaseChunk(b, 3, 0);
    // This ends a's record too, so the count falls from 2 to 1 and the handle a must not be used
    // again.
    first.reset();
    EXPECT_EQ(1, GenericDynamicVBO::GetLiveChunkCount());
    second->GetDynamicVBO().DrawChunk(b, channels, nullptr);
    ASSERT_EQ(1u, second->draws.size());
    EXPECT_EQ((std::vector<float>{7, 8, 9}), DrawnMarkers(second->draws[0]));
    DynamicVBOChunkHandle c;
    EXPECT_TRUE(second->GetDynamicVBO().GetChunk(8, 1, 0, kPrimitivePoints, &c));
    second->GetDynamicVBO().ReleaseChunk(c, 1, 0);
    second.reset();
    EXPECT_EQ(0, GenericDynamicVBO::GetLiveChunkCount());
}

TEST_F(DynamicVBOLifetime, TheFrameCounterSkipsMinusOneAndEndsChunksAcrossTheWrap)
{
    GenericDynamicVBO& vbo = MakeBuffer(kGfxBufferModeStream);
    const int32_t saved = GenericDynamicVBO::GetActiveChunkFrame();
    // -2 + 1 would be -1, the value found in a record that is reserved but not handed out; the
    // counter steps on to 0 so that no real frame carries it.
    GenericDynamicVBO::SetActiveChunkFrame(-2);
    vbo.SwapBuffers();
    EXPECT_EQ(0, GenericDynamicVBO::GetActiveChunkFrame());

    // INT32_MAX is followed by INT32_MIN. The old chunk's frame number is then larger than the
    // current one, so a plain less-than test would take it for a newer chunk and keep it alive.
    GenericDynamicVBO::SetActiveChunkFrame(INT32_MAX);
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.GetChunk(8, 2, 0, kPrimitiveLines, &handle));
    vbo.ReleaseChunk(handle, 2, 0);
    EXPECT_EQ(INT32_MAX, handle.chunk->frame);
    EXPECT_EQ(1, GenericDynamicVBO::GetLiveChunkCount());
    vbo.SwapBuffers();
    EXPECT_EQ(INT32_MIN, GenericDynamicVBO::GetActiveChunkFrame());
    EXPECT_EQ(0, GenericDynamicVBO::GetLiveChunkCount());
    // A chunk of the new frame lives until the next swap.
    DynamicVBOChunkHandle next;
    ASSERT_TRUE(vbo.GetChunk(8, 2, 0, kPrimitiveLines, &next));
    vbo.ReleaseChunk(next, 2, 0);
    EXPECT_EQ(1, GenericDynamicVBO::GetLiveChunkCount());
    vbo.SwapBuffers();
    EXPECT_EQ(0, GenericDynamicVBO::GetLiveChunkCount());
    GenericDynamicVBO::SetActiveChunkFrame(saved);
}

// Behind the recording client a record is reserved while the frame before may
// still have its swap to run; the chunk's data and draw follow that swap.
TEST_F(DynamicVBOLifetime, ReservedRecordsSurviveTheSwapOfTheFrameTheyWereReservedIn)
{
    GenericDynamicVBO& vbo = MakeBuffer(kGfxBufferModeStream);
    DynamicVBOChunk* reserved = vbo.ReserveChunk();
    ASSERT_NE(nullptr, reserved);
    EXPECT_EQ(-1, reserved->frame);
    vbo.SwapBuffers();
    ASSERT_EQ(1, GenericDynamicVBO::GetLiveChunkCount());

    // The record is handed out in the new frame, drawn, and ends with it.
    DynamicVBOChunkHandle handle;
    // A handle that already holds a record makes GetChunk use it rather than reserve another, so
    // reserving and filling can be done at different times.
    handle.chunk = reserved;
    ASSERT_TRUE(vbo.GetChunk(8, 3, 0, kPrimitiveTriangles, &handle));
    EXPECT_EQ(reserved, handle.chunk);
    FillVertices(handle, 8, 3, 4.0f);
    vbo.ReleaseChunk(handle, 3, 0);
    vbo.DrawChunk(handle, channels, nullptr);
    ASSERT_EQ(1u, Device().draws.size());
    EXPECT_EQ((std::vector<float>{4, 5, 6}), DrawnMarkers(Device().draws[0]));
    vbo.SwapBuffers();
    EXPECT_EQ(0, GenericDynamicVBO::GetLiveChunkCount());

    // A record never handed out is freed by the second swap after its reservation.
    ASSERT_NE(nullptr, vbo.ReserveChunk());
    vbo.SwapBuffers();
    EXPECT_EQ(1, GenericDynamicVBO::GetLiveChunkCount());
    vbo.SwapBuffers();
    EXPECT_EQ(0, GenericDynamicVBO::GetLiveChunkCount());
}

// Nine source indices hold two complete quads; the trailing 9 is dropped and the return value is
// the 12 indices written. A null source stands for 0, 1, 2 and so on, so 5 corners give one quad
// and 6 indices, and 3 give none. The output needs room for 6 indices per complete quad.
TEST(DynamicVBOConversion, TranslateQuadsWritesTwoTrianglesPerCompleteQuad)
{
    uint16_t out[12] = {};
    const uint16_t source[9] = {4, 5, 6, 7, 0, 1, 2, 3, 9};
    EXPECT_EQ(12u, DynamicVBO::TranslateQuadsToTriangleList(out, source, 9));
    EXPECT_EQ((std::vector<uint16_t>{4, 5, 6, 4, 6, 7, 0, 1, 2, 0, 2, 3}), std::vector<uint16_t>(out, out + 12));
    EXPECT_EQ(6u, DynamicVBO::TranslateQuadsToTriangleList(out, nullptr, 5));
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3}), std::vector<uint16_t>(out, out + 6));
    EXPECT_EQ(0u, DynamicVBO::TranslateQuadsToTriangleList(out, nullptr, 3));
}

// GetAllocateSize tells how large a buffer has to become, with 0 when the present one stays.
// Against 300 bytes, dynamic mode wants an exact match and replaces it even for 200, while stream
// mode keeps a buffer that is large enough and otherwise takes the next power of two: 301 gives
// 512. A larger minimum wins, so 10 with 4096 gives 4096. For 0x80000001 the next power would be
// 2^32, which 32 bits cannot hold, and the result is 0 as well.
TEST_F(DynamicVBOPlacement, SizingRuleExactInModesOneAndFourPowersOfTwoOtherwise)
{
    RecordingGfxDevice& device = MakeDevice();
    VertexBuffer* buffer = device.CreateVertexBuffer();
    device.UpdateVertexBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelInternal, 300, nullptr, 0);
    const struct
    {
        GfxBufferMode mode;
        uint32_t minimum;
        size_t bytes;
        size_t expected;
    } cases[] = {
        {kGfxBufferModeDynamic, 0, 300, 0},        {kGfxBufferModeDynamic, 0, 200, 200},        {kGfxBufferModeSystemMemory, 0, 301, 301},
        {kGfxBufferModeSystemMemory, 1000, 10, 1000}, {kGfxBufferModeStream, 0, 300, 0},        {kGfxBufferModeStream, 0, 200, 0},
        {kGfxBufferModeStream, 0, 301, 512},       {kGfxBufferModeStream, 4096, 10, 4096},      {kGfxBufferModeStream, 0, 0x80000001u, 0},
    };
    for (const auto& c : cases)
    {
        GenericDynamicVBO vbo(device, c.mode, c.minimum, c.minimum);
        EXPECT_EQ(c.expected, vbo.GetAllocateSize(buffer, c.bytes, false)) << c.mode << " " << c.minimum << " " << c.bytes;
        // A newly built object has no vertex buffer 0 yet, and reserving works only on existing
        // ones, so this returns false.
        EXPECT_FALSE(vbo.ReserveVertexBuffer(0, 16));
    }
    device.DeleteVertexBuffer(buffer);

    // Reserving an existing buffer applies the rule to it.
    GenericDynamicVBO& vbo = MakeBuffer(kGfxBufferModeStream);
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.GetChunk(4, 10, 0, kPrimitivePoints, &handle));
    vbo.ReleaseChunk(handle, 10, 0);
    EXPECT_TRUE(vbo.ReserveVertexBuffer(0, 1000));
    EXPECT_EQ(1024u, vbo.GetVertexBuffer(0)->GetBufferSize());
    // No chunk here asked for indices, so there is no index buffer 0 to enlarge.
    EXPECT_FALSE(vbo.ReserveIndexBuffer(0, 16));
}

// Two ways to end up without triangle indices: 65540 vertices reach index 65539, past the 65535
// that 16 bits can hold, while 8 vertices would be fine but find no index buffer. Creation is made
// to fail only after GetChunk has its vertex space, so the index side alone is missing. Both must
// end in one logged error and no draw.
TEST_F(DynamicVBOBadRequests, QuadsThatCannotGetTriangleIndicesAreNotDrawn)
{
    const struct
    {
        uint32_t vertices;
        bool failIndexBuffer;
    } cases[] = {{8, true}, {65540, false}};
    for (const auto& c : cases)
    {
        GenericDynamicVBO& vbo = MakeBuffer(kGfxBufferModeDynamic);
        LogCapture log;
        DynamicVBOChunkHandle handle;
        ASSERT_TRUE(vbo.GetChunk(4, c.vertices, 0, kPrimitiveQuads, &handle)) << c.vertices;
        // No index space for the triangles, or more vertices than 16-bit indices reach.
        Device().failBufferCreation = c.failIndexBuffer;
        vbo.ReleaseChunk(handle, c.vertices, 0);
        vbo.DrawChunk(handle, channels, nullptr);
        EXPECT_TRUE(Device().draws.empty()) << c.vertices;
        EXPECT_EQ(1u, log.Errors().size()) << c.vertices;
        Device().failBufferCreation = false;
    }
}
