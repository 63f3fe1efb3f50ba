// The GL core device's buffer pool and its vertex and index buffers: reuse by
// usage and size, the four-frame hold-back, pruning, storage made in one call
// where the whole buffer is uploaded, mapped and staged writes, and refused
// writes past a buffer's size.
#include <cstring>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Tests/OpenGL/Core/GLCoreDeviceFixture.h"
#include "Tests/OpenGL/Support/SystemGLHeaders.h"
#include "Tests/Support/LogCapture.h"

using GLCoreBuffers = GLCoreDeviceTest;

namespace
{
    // Reads the buffer back with entry points taken from DriverFunction and through
    // GL_COPY_READ_BUFFER, so the vertex and index binding points stay as they were. The size must
    // fit the buffer's storage: a longer read is a GL error and would leave the vector's zeros in
    // place.
    std::vector<uint8_t> ReadBufferBytes(GLuint buffer, int size)
    {
        std::vector<uint8_t> bytes(size);
        auto bind = reinterpret_cast<void (*)(GLenum, GLuint)>(glcoretest::DriverFunction("glBindBuffer"));
        auto get = reinterpret_cast<void (*)(GLenum, GLintptr, GLsizeiptr, void*)>(glcoretest::DriverFunction("glGetBufferSubData"));
        bind(GL_COPY_READ_BUFFER, buffer);
        get(GL_COPY_READ_BUFFER, 0, size, bytes.data());
        bind(GL_COPY_READ_BUFFER, 0);
        return bytes;
    }
}

TEST_F(GLCoreBuffers, ThePoolRules)
{
    // A pool of its own, apart from the device's, so its frame counter and counts depend only on
    // the steps below.
    BufferManagerGLES pool;
    auto advance = [&](int frames) {
        for (int i = 0; i < frames; ++i)
            pool.AdvanceFrame();
    };
    // Free buffers are made by rendering with them long ago and releasing them.
    auto makeFree = [&](int size, DataBufferGLES::BufferUsage usage) {
        // The four frames after RecordRender take the buffer past the hold-back, so the release
        // puts it straight on the free list. With fewer frames it would be pending, and no case
        // below could reuse it.
        DataBufferGLES* buffer = pool.AcquireBuffer(size, usage);
        buffer->RecordRender();
        advance(4);
        pool.ReleaseBuffer(buffer);
        return buffer;
    };
    struct Case
    {
        const char* what;
        int freeSize;
        DataBufferGLES::BufferUsage freeUsage;
        int request;
        DataBufferGLES::BufferUsage usage;
        bool reused;
    };
    // A free buffer is taken when its usage matches and its size is at least the request but less
    // than twice it: for 1,000 bytes, 1,999 is accepted, while 2,000 and 999 are not.
    const Case cases[] = {
        {"1,999 bytes for 1,000", 1999, DataBufferGLES::kStaticVertex, 1000, DataBufferGLES::kStaticVertex, true},
        {"2,000 bytes for 1,000", 2000, DataBufferGLES::kStaticVertex, 1000, DataBufferGLES::kStaticVertex, false},
        {"the same size", 1000, DataBufferGLES::kStaticVertex, 1000, DataBufferGLES::kStaticVertex, true},
        {"smaller than asked", 999, DataBufferGLES::kStaticVertex, 1000, DataBufferGLES::kStaticVertex, false},
        {"another usage", 1500, DataBufferGLES::kDynamicIndex, 1000, DataBufferGLES::kStaticVertex, false},
    };
    for (const Case& c : cases)
    {
        // Emptying the pool leaves the buffer from makeFree as the one candidate, which the free
        // counts below rely on.
        pool.Clear();
        DataBufferGLES* free = makeFree(c.freeSize, c.freeUsage);
        DataBufferGLES* got = pool.AcquireBuffer(c.request, c.usage);
        EXPECT_EQ(got == free, c.reused) << c.what;
        // A reused buffer keeps its own size, so a request for 1,000 bytes can come back as 1,999.
        // Callers can't take GetSize to be what they asked for.
        EXPECT_EQ(got->GetSize(), c.reused ? c.freeSize : c.request) << c.what;
        // Reuse takes the only free buffer out of the pool, leaving 0. A refused one stays behind,
        // leaving 1.
        EXPECT_EQ(pool.GetFreeCount(), c.reused ? 0u : 1u) << c.what;
        pool.ReleaseBuffer(got);
    }

    // A buffer released in the frame it was drawn waits; from the fourth frame on it is free again.
    pool.Clear();
    DataBufferGLES* drawn = pool.AcquireBuffer(256, DataBufferGLES::kDynamicVertex);
    drawn->RecordRender();
    EXPECT_TRUE(BufferUpdateCausesStallGLES(drawn));
    pool.ReleaseBuffer(drawn);
    // Pending through frames 1 to 3, then moved to the free list by the advance to frame 4.
    for (int frame = 1; frame <= 4; ++frame)
    {
        pool.AdvanceFrame();
        EXPECT_EQ(pool.GetPendingCount(), frame < 4 ? 1u : 0u) << frame;
    }
    // Getting the same pointer back shows that the held-back buffer was kept and not replaced. It
    // has aged enough by now that rewriting it no longer counts as a stall.
    EXPECT_EQ(pool.AcquireBuffer(256, DataBufferGLES::kDynamicVertex), drawn);
    EXPECT_FALSE(BufferUpdateCausesStallGLES(drawn));
    pool.ReleaseBuffer(drawn);
    EXPECT_EQ(pool.GetTotalFreeSize(), 256);
}

TEST_F(GLCoreBuffers, PruningFavoursLargeBuffers)
{
    struct Case
    {
        int size;
        int frames;       // frames advanced after release at frame 0
        bool survives;
    };
    // Score = min(size / 6000, 50) + render age; 59 or more deletes at every tenth frame.
    const Case cases[] = {
        {6000, 10, true},      // just under 11
        {6000, 60, false},     // just under 61
        {300000, 10, false},   // 50 + 10
        {240000, 10, true},    // 40 + 10
    };
    for (const Case& c : cases)
    {
        // A new pool for each case starts the frame counter at 0, so the checks at every tenth
        // frame fall where the table expects them.
        BufferManagerGLES pool;
        DataBufferGLES* buffer = pool.AcquireBuffer(c.size, DataBufferGLES::kStaticIndex);
        // Never rendered: the render age is the frame counter; released at frame 4 it goes straight to the pool.
        for (int i = 0; i < 4; ++i)
            pool.AdvanceFrame();
        pool.ReleaseBuffer(buffer);
        EXPECT_EQ(pool.GetFreeCount(), 1u);
        // Four frames have already passed, so the count goes on from 4 and c.frames is the total
        // since the pool was made.
        for (int i = 4; i < c.frames; ++i)
            pool.AdvanceFrame();
        EXPECT_EQ(pool.GetFreeCount(), c.survives ? 1u : 0u) << c.size << " after " << c.frames;
    }
    // A buffer of 30,000 bytes (score 5 + age) goes at frame 60 but not at 50.
    BufferManagerGLES pool;
    // Released at frame 0, the buffer still counts as recently drawn although it was never
    // rendered, so it is pending first and not free.
    pool.ReleaseBuffer(pool.AcquireBuffer(30000, DataBufferGLES::kStaticIndex));
    EXPECT_EQ(pool.GetPendingCount(), 1u);
    for (int i = 0; i < 50; ++i)
        pool.AdvanceFrame();
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    // At frame 50 the score is 5 + 50 = 55, below 59. It reaches 59 around frame 54, but the next
    // check is at frame 60, where 65 deletes the buffer.
    for (int i = 50; i < 60; ++i)
        pool.AdvanceFrame();
    EXPECT_EQ(pool.GetFreeCount(), 0u);
}

TEST_F(GLCoreBuffers, UploadsMakeStorageInOneCallOnlyForTheWholeBuffer)
{
    BufferManagerGLES& pool = *GetBufferManagerGLES();
    const uint8_t data[64] = {1, 2, 3, 4, 5, 6, 7, 8};
    {
        DataBufferGLES* buffer = pool.AcquireBuffer(64, DataBufferGLES::kStaticVertex);
        // Opened after AcquireBuffer, so the counts cover the upload and not the making of the
        // buffer object.
        glcorecount::Scope calls;
        EXPECT_TRUE(buffer->Upload(0, 64, data));
        // The plain and the Named entry points are added together because either may be used,
        // depending on direct state access. The sum holds for both.
        EXPECT_EQ(calls.Calls("glBufferData") + calls.Calls("glNamedBufferData"), 1);
        EXPECT_EQ(calls.Calls("glBufferSubData") + calls.Calls("glNamedBufferSubData"), 0);
        EXPECT_EQ(ReadBufferBytes(buffer->GetBuffer(), 8), std::vector<uint8_t>(data, data + 8));
        pool.ReleaseBuffer(buffer);
    }
    {
        DataBufferGLES* buffer = pool.AcquireBuffer(64, DataBufferGLES::kStaticIndex);
        glcorecount::Scope calls;
        EXPECT_TRUE(buffer->Upload(8, 8, data));
        // Bytes 8 to 15 are only part of the 64, so the storage is made first and the data then
        // goes in with a second call.
        EXPECT_EQ(calls.Calls("glBufferData") + calls.Calls("glNamedBufferData"), 1);
        EXPECT_EQ(calls.Calls("glBufferSubData") + calls.Calls("glNamedBufferSubData"), 1);
        // The upload began at offset 8, so byte 8 of the buffer holds data[0], which is 1.
        EXPECT_EQ(ReadBufferBytes(buffer->GetBuffer(), 16)[8], 1);
        LogCapture capture;
        // Each of the three is refused with one logged error: 60 + 8 = 68 is past 64, -1 is before
        // the start, and 32 + 64 = 96 is past the end.
        EXPECT_FALSE(buffer->Upload(60, 8, data));
        EXPECT_FALSE(buffer->Upload(-1, 4, data));
        EXPECT_EQ(buffer->Map(32, 64, GL_MAP_WRITE_BIT), nullptr);
        EXPECT_EQ(capture.Errors().size(), 3u);
        pool.ReleaseBuffer(buffer);
    }
    LogCapture capture;
    // 9 is no valid usage. The target lookup logs it and returns the invalid target, while the GL
    // usage lookup falls back to GL_DYNAMIC_DRAW.
    EXPECT_EQ(static_cast<uint32_t>(DataBufferGLES::translateToBufferTarget(static_cast<DataBufferGLES::BufferUsage>(9))), DataBufferGLES::kInvalidTarget);
    EXPECT_NE(capture.Console().find("ERROR: Invalid DataBufferGLES usage: 9"), std::string::npos);
    EXPECT_EQ(DataBufferGLES::mapBufferUsageToGLUsage(static_cast<DataBufferGLES::BufferUsage>(9)), static_cast<GLenum>(GL_DYNAMIC_DRAW));
}

TEST_F(GLCoreBuffers, VertexAndIndexWritesMappedAndStaged)
{
    uint8_t pattern[48];
    for (int i = 0; i < 48; ++i)
        pattern[i] = static_cast<uint8_t>(i * 3);
    for (bool mapping : {true, false})
    {
        // Setting the capability by hand sends the same driver down both write paths. The last
        // pass leaves it false, so the code after the loop runs without mapping.
        gGraphicsCaps.gles.hasMapBufferRange = mapping;
        VertexBuffer* vertices = device().CreateVertexBuffer();
        // Null data gives the buffer its 48 bytes of size without contents, so what is read back
        // later can only come from the write.
        device().UpdateVertexBuffer(vertices, kGfxBufferModeDynamic, kGfxBufferLabelDefault, 48, nullptr, 0);
        // Size 0 writes the whole buffer.
        uint8_t* write = static_cast<uint8_t*>(device().BeginWriteVertices(vertices, 0, 0));
        ASSERT_NE(write, nullptr);
        memcpy(write, pattern, 48);
        device().EndWriteVertices(vertices, 48);
        VertexBufferGLES* typed = static_cast<VertexBufferGLES*>(vertices);
        EXPECT_EQ(ReadBufferBytes(typed->GetDataBuffer()->GetBuffer(), 48), std::vector<uint8_t>(pattern, pattern + 48)) << mapping;
        // A mapped write goes into the buffer directly and needs no staging memory. The staged one
        // keeps a copy of all 48 bytes.
        EXPECT_EQ(typed->GetStagingSize(), mapping ? 0u : 48u);
        {
            LogCapture capture;
            // 40 + 16 = 56 is past 48. An offset of 49 is refused even with size 0, as it already
            // lies beyond the end.
            EXPECT_EQ(device().BeginWriteVertices(vertices, 40, 16), nullptr);
            EXPECT_EQ(device().BeginWriteVertices(vertices, 49, 0), nullptr);
            EXPECT_EQ(capture.Errors().size(), 2u);
        }
        device().DeleteVertexBuffer(vertices);

        // Static index buffers drop their staging memory after the write, dynamic ones keep it.
        for (GfxBufferMode mode : {kGfxBufferModeImmutable, kGfxBufferModeDynamic})
        {
            IndexBuffer* indices = device().CreateIndexBuffer();
            device().UpdateIndexBuffer(indices, mode, kGfxBufferLabelDefault, 12, pattern, 0);
            // Overwrites bytes 4 to 7 of 12. Byte 4 was pattern[4] = 12 and becomes pattern[20] =
            // 60, so the read below can tell the new data from the old.
            void* at = device().BeginWriteIndices(indices, 4, 4);
            ASSERT_NE(at, nullptr);
            memcpy(at, pattern + 20, 4);
            device().EndWriteIndices(indices, 4);
            IndexBufferGLES* typedIndices = static_cast<IndexBufferGLES*>(indices);
            if (!mapping)
            {
                EXPECT_EQ(typedIndices->GetStagingSize(), mode == kGfxBufferModeImmutable ? 0u : 12u);
            }
            EXPECT_EQ(ReadBufferBytes(typedIndices->GetDataBuffer()->GetBuffer(), 8)[4], pattern[20]);
            device().DeleteIndexBuffer(indices);
        }
    }
    // The first frames after start count every buffer as drawn recently: a rewrite takes another buffer.
    VertexBuffer* vertices = device().CreateVertexBuffer();
    device().UpdateVertexBuffer(vertices, kGfxBufferModeDynamic, kGfxBufferLabelDefault, 16, pattern, 0);
    DataBufferGLES* first = static_cast<VertexBufferGLES*>(vertices)->GetDataBuffer();
    // The check only means something while the frame counter is below the hold-back. On a device
    // that has run longer, the first buffer may be rewritten in place, so the check is skipped.
    if (GetBufferManagerGLES()->GetFrame() < BufferManagerGLES::kHoldBackFrames)
    {
        device().UpdateVertexBuffer(vertices, kGfxBufferModeDynamic, kGfxBufferLabelDefault, 16, pattern, 0);
        EXPECT_NE(static_cast<VertexBufferGLES*>(vertices)->GetDataBuffer(), first);
    }
    device().DeleteVertexBuffer(vertices);
}

TEST_F(GLCoreBuffers, VertexDeclarationsAreCached)
{
    VertexChannelsInfo channels{};
    VertexDeclaration* first = device().GetVertexDeclaration(channels);
    EXPECT_NE(first, nullptr);
    // The same channels must give the same pointer, so the declaration belongs to the cache and
    // not to the caller who asked.
    EXPECT_EQ(device().GetVertexDeclaration(channels), first);
}
