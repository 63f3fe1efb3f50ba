// Buffers and vertex input of the legacy GL device on Mesa.
#include <cstring>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/OpenGL/Legacy/GfxDeviceGL.h"
#include "Tests/OpenGL/Support/GLCallCounter.h"
#include "Tests/OpenGL/Support/GLTestDevice.h"
#include "Tests/Support/LogCapture.h"

namespace buffertests
{
    // Sixteen bytes per vertex: three floats fill bytes 0 to 11 and the four colour bytes start at
    // offset 12. Draw passes sizeof(Vertex) as the stream stride, so a change of size or order
    // here has to match the layouts the tests pass in. kQuad is six of these, 96 bytes.
    struct Vertex
    {
        float x, y, z;
        uint8_t r, g, b, a;
    };
    // Two triangles covering the whole target, green.
    const Vertex kQuad[6] = {{-1, -1, 0, 0, 255, 0, 255}, {1, -1, 0, 0, 255, 0, 255}, {1, 1, 0, 0, 255, 0, 255},
                             {-1, -1, 0, 0, 255, 0, 255}, {1, 1, 0, 0, 255, 0, 255}, {-1, 1, 0, 0, 255, 0, 255}};

    // Works on a mapped buffer too, which is how the tests read the access flags between a Begin
    // and an End. It binds through GL directly, so the device does not learn of the new
    // GL_ARRAY_BUFFER binding; tests that use it call InvalidateState afterwards.
    GLint BufferParameter(GLuint buffer, GLenum name)
    {
        GLint value = 0;
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glGetBufferParameteriv(GL_ARRAY_BUFFER, name, &value);
        return value;
    }

    // Owns the buffers made through MakeVertices and MakeIndices and deletes them in TearDown. A
    // test must not delete such a buffer itself, or it would be deleted twice.
    class GLBuffersTest : public GLDeviceTest
    {
    protected:
        // The buffers go back through the device, so this has to happen before the base class
        // tears down.
        void TearDown() override
        {
            for (VertexBuffer* buffer : m_Vertices)
                device().DeleteVertexBuffer(buffer);
            for (IndexBuffer* buffer : m_Indices)
                device().DeleteIndexBuffer(buffer);
            device().EndFrame();
            GLDeviceTest::TearDown();
        }

        // With null data the buffer gets its size but no contents from the caller, which the
        // mapping tests use to get an unfilled buffer. The returned pointer stays owned by the
        // fixture.
        GLVertexBuffer* MakeVertices(GfxBufferMode mode, const void* data, size_t size)
        {
            VertexBuffer* buffer = device().CreateVertexBuffer();
            device().UpdateVertexBuffer(buffer, mode, kGfxBufferLabelDefault, size, data, 0);
            m_Vertices.push_back(buffer);
            return static_cast<GLVertexBuffer*>(buffer);
        }
        GLIndexBuffer* MakeIndices(GfxBufferMode mode, const std::vector<uint16_t>& indices)
        {
            IndexBuffer* buffer = device().CreateIndexBuffer();
            // The size is in bytes and the indices are 16 bits wide, so six indices give 12 bytes.
            device().UpdateIndexBuffer(buffer, mode, kGfxBufferLabelDefault, indices.size() * 2, indices.data(), 0);
            m_Indices.push_back(buffer);
            return static_cast<GLIndexBuffer*>(buffer);
        }
        // Draws one range of triangles from a single stream, stream 0. The count serves as vertex
        // count and, when there is an index buffer, also as index count; without one the index
        // count stays 0. The index range starts wherever a new DrawBuffersRange puts it, so tests
        // that need another start fill in a range themselves.
        void Draw(VertexBuffer* buffer, const VertexChannelsInfo& layout, const ChannelAssigns& channels, uint32_t firstVertex, uint32_t count,
                  IndexBuffer* indices = nullptr, uint32_t baseVertex = 0)
        {
            VertexStreamSource stream(buffer, sizeof(Vertex));
            DrawBuffersRange range;
            range.topology = kPrimitiveTriangles;
            range.firstVertex = firstVertex;
            range.vertexCount = count;
            range.indexCount = indices ? count : 0;
            range.baseVertex = baseVertex;
            device().DrawBuffers(indices, &stream, 1, &range, 1, device().GetVertexDeclaration(layout), channels);
        }
        // Needed before any test that reads pixels back. The write mask has its low four bits set,
        // and the identity matrices leave positions as clip coordinates, so the quad from -1 to 1
        // fills the target.
        void PrepareState()
        {
            GfxBlendState blend;
            blend.renderTargetWriteMask = 15;
            blend.srcBlend = blend.srcBlendAlpha = 1;
            device().SetBlendState(device().CreateBlendState(blend));
            GfxDepthState depth;
            device().SetDepthState(device().CreateDepthState(depth));
            device().SetProjectionMatrix(Matrix4x4f::identity);
            device().SetViewMatrix(Matrix4x4f::identity);
        }

        std::vector<VertexBuffer*> m_Vertices;
        std::vector<IndexBuffer*> m_Indices;
    };

    TEST_F(GLBuffersTest, AStaticUpdateOfTheSameSizeRewritesTheBufferInPlace)
    {
        // Each vector has its own fill value, so the read-back shows which upload reached the
        // buffer. Two share the size 64 and the third differs, to take both paths of the update.
        const std::vector<uint8_t> first(64, 1), second(64, 2), larger(96, 3);
        GLVertexBuffer* buffer = MakeVertices(kGfxBufferModeImmutable, first.data(), first.size());
        const GLuint name = buffer->GetGLBuffer();
        ASSERT_NE(name, 0u);
        // Created after the first upload, so the allocation made there is not counted.
        glcount::Scope sameSize;
        device().UpdateVertexBuffer(buffer, kGfxBufferModeImmutable, kGfxBufferLabelDefault, second.size(), second.data(), 0);
        EXPECT_EQ(sameSize.Calls("glBufferDataARB"), 0);
        // Same mode and same size: the new bytes go in through one map and unmap, with no new
        // storage, and the GL name stays the same.
        EXPECT_EQ(sameSize.Calls("glMapBufferRange"), 1);
        EXPECT_EQ(sameSize.Calls("glUnmapBufferARB"), 1);
        EXPECT_EQ(buffer->GetGLBuffer(), name);
        std::vector<uint8_t> read(64);
        // This bind bypasses the device, hence the InvalidateState at the end of the test.
        glBindBuffer(GL_ARRAY_BUFFER, name);
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, 64, read.data());
        EXPECT_EQ(read, second);
        glcount::Scope newSize;
        // Going from 64 to 96 bytes cannot reuse the storage, so one new GL buffer is generated
        // and filled. The name is read from the buffer again below, because the one saved earlier
        // may no longer be valid.
        device().UpdateVertexBuffer(buffer, kGfxBufferModeImmutable, kGfxBufferLabelDefault, larger.size(), larger.data(), 0);
        EXPECT_EQ(newSize.Calls("glGenBuffersARB"), 1);
        EXPECT_EQ(newSize.Calls("glBufferDataARB"), 1);
        EXPECT_EQ(BufferParameter(buffer->GetGLBuffer(), GL_BUFFER_SIZE), 96);
        EXPECT_EQ(buffer->GetBufferSize(), 96u);
        device().InvalidateState();
    }

    TEST_F(GLBuffersTest, StreamingBuffersMapWithExplicitFlushOthersWithInvalidation)
    {
        // A dynamic buffer created without data counts as write-discard, and this decides the map
        // flags checked below. The one further down is created with data and does not.
        GLVertexBuffer* streaming = MakeVertices(kGfxBufferModeDynamic, nullptr, 256);
        EXPECT_TRUE(streaming->IsWriteDiscard());
        glcount::Scope scope;
        // Offset 64, length 32. The returned pointer already stands at the offset, so the write
        // starts at its first byte and lands in bytes 64 to 95 of the buffer.
        void* written = device().BeginWriteVertices(streaming, 64, 32);
        ASSERT_NE(written, nullptr);
        memset(written, 7, 32);
        // Has to be asked while the map is open, as GL clears the access flags on unmap. The
        // helper binds the same buffer that is mapped, so the unmap that follows still meets the
        // right one.
        EXPECT_EQ(BufferParameter(streaming->GetGLBuffer(), GL_BUFFER_ACCESS_FLAGS), GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT);
        // An explicit-flush map makes GL take over just the ranges that are flushed, so the count
        // of written bytes given here matters: without the flush the 32 bytes could be lost.
        device().EndWriteVertices(streaming, 32);
        EXPECT_EQ(scope.Calls("glFlushMappedBufferRange"), 1);
        uint8_t read[32] = {};
        glBindBuffer(GL_ARRAY_BUFFER, streaming->GetGLBuffer());
        glGetBufferSubData(GL_ARRAY_BUFFER, 64, 32, read);
        EXPECT_EQ(read[0], 7);
        EXPECT_EQ(read[31], 7);

        const std::vector<uint8_t> data(256, 1);
        GLVertexBuffer* filled = MakeVertices(kGfxBufferModeDynamic, data.data(), data.size());
        EXPECT_FALSE(filled->IsWriteDiscard());
        // Offset 0 with size 0 maps the whole buffer, so all of its old contents may be dropped.
        ASSERT_NE(device().BeginWriteVertices(filled, 0, 0), nullptr);
        EXPECT_EQ(BufferParameter(filled->GetGLBuffer(), GL_BUFFER_ACCESS_FLAGS), GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        device().EndWriteVertices(filled, 0);
        // A part of the buffer, bytes 16 to 31, invalidates that range alone; the bytes around it
        // must survive.
        ASSERT_NE(device().BeginWriteVertices(filled, 16, 16), nullptr);
        EXPECT_EQ(BufferParameter(filled->GetGLBuffer(), GL_BUFFER_ACCESS_FLAGS), GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
        device().EndWriteVertices(filled, 16);
        device().InvalidateState();
    }

    TEST_F(GLBuffersTest, BuffersMoveBetweenSystemMemoryAndGL)
    {
        const std::vector<uint8_t> data(32, 9);
        GLVertexBuffer* buffer = MakeVertices(kGfxBufferModeSystemMemory, data.data(), data.size());
        EXPECT_TRUE(buffer->IsSystemMemory());
        EXPECT_EQ(buffer->GetSysMemData()[31], 9);
        // Growing without data keeps the bytes and zeroes the new ones.
        device().UpdateVertexBuffer(buffer, kGfxBufferModeSystemMemory, kGfxBufferLabelDefault, 48, nullptr, 0);
        EXPECT_EQ(buffer->GetSysMemData()[31], 9);
        EXPECT_EQ(buffer->GetSysMemData()[47], 0);
        // In system memory no GL map takes place: the pointer leads straight into the buffer's own
        // storage, 8 bytes in.
        uint8_t* mapped = static_cast<uint8_t*>(device().BeginWriteVertices(buffer, 8, 8));
        ASSERT_EQ(mapped, buffer->GetSysMemData() + 8);
        device().EndWriteVertices(buffer, 8);
        // Changing the mode moves the storage. The GL buffer gets a name and the system-memory
        // pointer becomes null; the update after it does the reverse and the name returns to 0. A
        // buffer holds one kind of storage at a time.
        device().UpdateVertexBuffer(buffer, kGfxBufferModeImmutable, kGfxBufferLabelDefault, data.size(), data.data(), 0);
        EXPECT_FALSE(buffer->IsSystemMemory());
        EXPECT_NE(buffer->GetGLBuffer(), 0u);
        EXPECT_EQ(buffer->GetSysMemData(), nullptr);
        device().UpdateVertexBuffer(buffer, kGfxBufferModeSystemMemory, kGfxBufferLabelDefault, data.size(), data.data(), 0);
        EXPECT_EQ(buffer->GetGLBuffer(), 0u);
        // The size went 32, 48, 32, 32 through the updates. The total matches the last one, so
        // each update must take the old size off before adding the new, also when the storage
        // changes kind.
        EXPECT_EQ(device().GetTotalVertexBufferBytes(kGfxBufferLabelDefault), 32u);
    }

    TEST_F(GLBuffersTest, MappingWithoutStorageOrOutsideTheBufferIsRefused)
    {
        LogCapture log;
        // Created but never updated, so it has no storage. It is added to the list by hand because
        // it does not come from MakeVertices, and TearDown still has to delete it.
        VertexBuffer* empty = device().CreateVertexBuffer();
        m_Vertices.push_back(empty);
        EXPECT_EQ(device().BeginWriteVertices(empty, 0, 16), nullptr);
        device().EndWriteVertices(empty, 0);
        EXPECT_TRUE(log.Contains("GL: attempt to use null buffer"));
        EXPECT_TRUE(log.Contains("OPENGL: attempt to use null buffer"));
        // Both kinds of storage must refuse the same ranges, although one hands out its own memory
        // and the other maps through GL.
        for (GfxBufferMode mode : {kGfxBufferModeSystemMemory, kGfxBufferModeDynamic})
        {
            log.Clear();
            GLVertexBuffer* buffer = MakeVertices(mode, nullptr, 64);
            // Three ways to leave a 64-byte buffer: 60 + 8 = 68 runs over the end, 65 starts past
            // it even with size 0, and SIZE_MAX - 4 + 8 wraps round to 3, which a plain test of
            // offset plus size would let through.
            EXPECT_EQ(device().BeginWriteVertices(buffer, 60, 8), nullptr);
            EXPECT_EQ(device().BeginWriteVertices(buffer, 65, 0), nullptr);
            EXPECT_EQ(device().BeginWriteVertices(buffer, SIZE_MAX - 4, 8), nullptr);
            EXPECT_FALSE(buffer->IsMapped());
            // Exactly one message for each refused call, which is why the log is cleared at the
            // top of the loop.
            EXPECT_EQ(log.Errors(), std::vector<std::string>(3, "Buffer range to write lies outside the vertex or index buffer."));
            // 56 + 8 = 64 ends exactly at the end of the buffer and is allowed. It also shows that
            // the refusals left the buffer usable.
            EXPECT_NE(device().BeginWriteVertices(buffer, 56, 8), nullptr);
            device().EndWriteVertices(buffer, 8);
        }
        device().InvalidateState();
    }

    TEST_F(GLBuffersTest, AMeshWithoutColorsIsDrawnWhite)
    {
        PrepareState();
        GLVertexBuffer* buffer = MakeVertices(kGfxBufferModeImmutable, kQuad, sizeof(kQuad));
        // The coloured draw comes first, so that the colour array is on and green when the second
        // draw has to do without it. Pixels read as RGBA from the high byte down: 0x00FF00FF is
        // opaque green.
        Draw(buffer, gltest::PositionColorLayout(true), gltest::PositionAndColorChannels(), 0, 6);
        EXPECT_EQ(gltest::ReadPixel(10, 10), 0x00FF00FFu);
        // The bytes in the buffer are still green, but this layout has no colour channel. The
        // missing colour must come out white instead of being left over from the draw before.
        Draw(buffer, gltest::PositionColorLayout(false), gltest::PositionAndColorChannels(), 0, 6);
        EXPECT_EQ(gltest::ReadPixel(10, 10), 0xFFFFFFFFu);
        EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    }

    TEST_F(GLBuffersTest, UnchangedVertexInputIsNotSentAgain)
    {
        PrepareState();
        // The quad is stored twice, 12 vertices in all, so that a base vertex of 6 stays inside
        // the buffer and draws the same picture.
        std::vector<Vertex> twice(kQuad, kQuad + 6);
        twice.insert(twice.end(), kQuad, kQuad + 6);
        GLVertexBuffer* buffer = MakeVertices(kGfxBufferModeImmutable, twice.data(), twice.size() * sizeof(Vertex));
        GLIndexBuffer* indices = MakeIndices(kGfxBufferModeImmutable, {0, 1, 2, 3, 4, 5});
        Draw(buffer, gltest::PositionColorLayout(true), gltest::PositionAndColorChannels(), 0, 6, indices, 0);
        // Counting starts after the first draw has set everything up. An identical draw must then
        // send the draw call alone, with no pointers, no array switches and no binds.
        glcount::Scope same;
        Draw(buffer, gltest::PositionColorLayout(true), gltest::PositionAndColorChannels(), 0, 6, indices, 0);
        EXPECT_EQ(same.Calls("glVertexPointer") + same.Calls("glColorPointer") + same.Calls("glEnableClientState"), 0);
        EXPECT_EQ(same.Calls("glBindBufferARB"), 0);
        EXPECT_EQ(same.Calls("glDrawElements"), 1);
        glcount::Scope moved;
        // The base vertex is part of where the arrays point: 6 vertices of 16 bytes move them by
        // 96 bytes. So both pointers are sent again although buffer and layout are unchanged.
        Draw(buffer, gltest::PositionColorLayout(true), gltest::PositionAndColorChannels(), 0, 6, indices, 6);
        EXPECT_EQ(moved.Calls("glVertexPointer"), 1);
        EXPECT_EQ(moved.Calls("glColorPointer"), 1);
        EXPECT_EQ(gltest::ReadPixel(10, 10), 0x00FF00FFu);
        // A component the next draw does not use is switched off.
        ChannelAssigns positionOnly;
        positionOnly.Bind(kShaderChannelVertex, kVertexCompVertex);
        glcount::Scope fewer;
        Draw(buffer, gltest::PositionColorLayout(true), positionOnly, 0, 6);
        EXPECT_EQ(fewer.Calls("glDisableClientState"), 1);
        EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
        EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    }

    TEST_F(GLBuffersTest, IntegerAttributesAreNotNormalized)
    {
        std::vector<uint8_t> data(6 * 16, 0);
        GLVertexBuffer* buffer = MakeVertices(kGfxBufferModeImmutable, data.data(), data.size());
        VertexChannelsInfo info;
        info.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        // This channel and the colour below read the same four bytes at offset 12, once as a
        // single 32-bit integer and once as four colour bytes. The format alone therefore decides
        // whether the attribute is normalized.
        info.channels[kShaderChannelTexCoord0] = {0, 12, kChannelFormatUInt32, 1};
        info.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 4};
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        // Generic attributes 0 and 1, the indices queried after the draw.
        channels.Bind(kShaderChannelTexCoord0, kVertexCompAttrib0);
        channels.Bind(kShaderChannelColor, kVertexCompAttrib1);
        VertexStreamSource stream(buffer, 16);
        DrawBuffersRange range;
        range.vertexCount = 3;
        device().DrawBuffers(nullptr, &stream, 1, &range, 1, device().GetVertexDeclaration(info), channels);
        // -1 is neither GL_FALSE nor GL_TRUE, so a query that writes nothing cannot pass the
        // check.
        GLint normalized = -1, type = 0;
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
        EXPECT_EQ(normalized, GL_FALSE);
        EXPECT_EQ(type, GL_UNSIGNED_INT);
        glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
        EXPECT_EQ(normalized, GL_TRUE);
        device().InvalidateState();
    }

    TEST_F(GLBuffersTest, DrawsReadingPastTheirBuffersAreRefused)
    {
        PrepareState();
        // One draw that has to be refused, against the six vertices of kQuad. The indices are used
        // just when indexed is set.
        struct Case
        {
            const char* name;
            GfxBufferMode mode;
            bool indexed;
            uint32_t firstVertex, count, baseVertex;
            std::vector<uint16_t> indices;
        };
        // Valid vertices are 0 to 5. In order: 3 + 6 = 9 vertices needed; index 2 plus base 5
        // gives 7; index 60000; 7 vertices needed; indices 6 and 7. In the indexed cases the count
        // of 3 would fit, so the index values themselves have to be looked at.
        const Case cases[] = {
            {"vertex range past the end", kGfxBufferModeSystemMemory, false, 3, 6, 0, {}},
            {"base vertex past the end", kGfxBufferModeSystemMemory, true, 0, 3, 5, {0, 1, 2}},
            {"index past the end", kGfxBufferModeSystemMemory, true, 0, 3, 0, {0, 1, 60000}},
            {"GL buffer range past the end", kGfxBufferModeImmutable, false, 0, 7, 0, {}},
            {"system-memory vertices with GL indices", kGfxBufferModeSystemMemory, true, 0, 3, 0, {5, 6, 7}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // Opaque black, so that the pixel check after the draw shows that nothing was drawn.
            device().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
            GLVertexBuffer* buffer = MakeVertices(c.mode, kQuad, sizeof(kQuad));
            // The first letter of the case name picks where the indices live: a name starting with
            // 's' puts them in a GL buffer, the others in system memory. Renaming or adding a case
            // can change what it tests.
            GLIndexBuffer* indices = c.indexed ? MakeIndices(c.name[0] == 's' ? kGfxBufferModeImmutable : kGfxBufferModeSystemMemory, c.indices) : nullptr;
            // Log and call counter start after the buffers are made, so what they hold comes from
            // the draw alone.
            LogCapture log;
            glcount::Scope scope;
            Draw(buffer, gltest::PositionColorLayout(true), gltest::PositionAndColorChannels(), c.firstVertex, c.count, indices, c.baseVertex);
            EXPECT_EQ(log.Errors(), std::vector<std::string>{"Draw refused: its vertex or index range runs past its buffer."});
            EXPECT_EQ(scope.Calls("glDrawArrays") + scope.Calls("glDrawElements"), 0);
            EXPECT_EQ(gltest::ReadPixel(10, 10), 0x000000FFu);
        }
        // The same buffers drawn inside their bounds draw.
        GLVertexBuffer* buffer = MakeVertices(kGfxBufferModeSystemMemory, kQuad, sizeof(kQuad));
        // With base vertex 3 the indices 0, 1, 2 become 3, 4, 5, the last vertices there are. The
        // triangle is simply drawn twice.
        GLIndexBuffer* indices = MakeIndices(kGfxBufferModeSystemMemory, {0, 1, 2, 0, 1, 2});
        Draw(buffer, gltest::PositionColorLayout(true), gltest::PositionAndColorChannels(), 0, 6, indices, 3);
        // Vertices 3 to 5: the upper-left half.
        EXPECT_EQ(gltest::ReadPixel(10, 50), 0x00FF00FFu);
        // Below the diagonal, so outside the triangle: it keeps the black of the last clear in the
        // loop.
        EXPECT_EQ(gltest::ReadPixel(50, 10), 0x000000FFu);
        // Index ranges outside the index buffer are refused too.
        LogCapture log;
        VertexStreamSource stream(buffer, sizeof(Vertex));
        DrawBuffersRange range;
        range.indexCount = 3;
        // The index buffer holds 6 indices, 12 bytes. Three indices from byte 8 would end at byte
        // 14.
        range.firstIndexByte = 8;
        device().DrawBuffers(indices, &stream, 1, &range, 1, device().GetVertexDeclaration(gltest::PositionColorLayout(true)), gltest::PositionAndColorChannels());
        EXPECT_EQ(log.Errors().size(), 1u);
    }

    TEST_F(GLBuffersTest, EveryRangeIsCheckedWithTheBaseVertexTheArraysAreSetWith)
    {
        PrepareState();
        GLVertexBuffer* buffer = MakeVertices(kGfxBufferModeSystemMemory, kQuad, sizeof(kQuad));
        GLIndexBuffer* indices = MakeIndices(kGfxBufferModeSystemMemory, {0, 1, 2, 3, 4, 5});
        VertexStreamSource stream(buffer, sizeof(Vertex));
        DrawBuffersRange ranges[2];
        // Three indices for each range. The second starts at byte 6, which is index 3, so the two
        // ranges together draw both triangles of the quad.
        for (DrawBuffersRange& range : ranges)
            range.indexCount = 3;
        ranges[1].firstIndexByte = 6;
        ranges[1].baseVertex = 100;  // not what the arrays are set with: harmless
        LogCapture log;
        // The arrays are set once per call, with the base vertex of the first range. The check
        // must use that one for the second range as well: with its own 100 this valid draw would
        // be refused.
        device().DrawBuffers(indices, &stream, 1, ranges, 2, device().GetVertexDeclaration(gltest::PositionColorLayout(true)), gltest::PositionAndColorChannels());
        EXPECT_TRUE(log.Errors().empty());
        EXPECT_EQ(gltest::ReadPixel(10, 10), 0x00FF00FFu);
        // The first range's base vertex moves the second range past the end.
        ranges[0].baseVertex = 1;
        // Its own base vertex of 0 would keep the second range inside, but with the first range's
        // 1 its indices 3, 4, 5 reach vertices 4, 5, 6, and 6 is past the end. The first range
        // still fits with vertices 1 to 3.
        ranges[1].baseVertex = 0;
        device().DrawBuffers(indices, &stream, 1, ranges, 2, device().GetVertexDeclaration(gltest::PositionColorLayout(true)), gltest::PositionAndColorChannels());
        EXPECT_EQ(log.Errors().size(), 1u);
    }

    TEST_F(GLBuffersTest, ComponentsWithoutAStreamStayOff)
    {
        PrepareState();
        GLVertexBuffer* buffer = MakeVertices(kGfxBufferModeImmutable, kQuad, sizeof(kQuad));
        VertexChannelsInfo info = gltest::PositionColorLayout(true);
        // Draw supplies stream 0 alone, so the colour channel has no source. The draw goes ahead
        // with positions, and the colour array must stay off, since it would have nothing valid to
        // read.
        info.channels[kShaderChannelColor].stream = 2;
        Draw(buffer, info, gltest::PositionAndColorChannels(), 0, 6);
        EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
        EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    }

    TEST_F(GLBuffersTest, BetweenFramesEveryMapBindsTheBufferAgain)
    {
        GLVertexBuffer* buffer = MakeVertices(kGfxBufferModeDynamic, nullptr, 64);
        glcount::Scope outside;
        // No map is open at this point. The call falls under the same counter as the Begin and End
        // after it, and the three together may bind just twice.
        device().EndWriteVertices(buffer, 0);
        ASSERT_NE(device().BeginWriteVertices(buffer, 0, 16), nullptr);
        device().EndWriteVertices(buffer, 16);
        // Outside a frame the binding shadow is forgotten before each bind.
        EXPECT_EQ(outside.Calls("glBindBufferARB"), 2);
        device().BeginFrame();
        // The first map in the frame leaves the buffer bound and known to the device. It stays
        // outside the inner counter, so the second map can show that no further bind is needed.
        ASSERT_NE(device().BeginWriteVertices(buffer, 0, 16), nullptr);
        device().EndWriteVertices(buffer, 16);
        glcount::Scope inside;
        ASSERT_NE(device().BeginWriteVertices(buffer, 0, 16), nullptr);
        device().EndWriteVertices(buffer, 16);
        EXPECT_EQ(inside.Calls("glBindBufferARB"), 0);
        device().EndFrame();
    }

    TEST_F(GLBuffersTest, ABufferMadeAfterADeletedOneIsBoundAgain)
    {
        PrepareState();
        // Made directly instead of through MakeVertices, because the test deletes it itself and
        // TearDown must not do so again.
        VertexBuffer* first = device().CreateVertexBuffer();
        device().UpdateVertexBuffer(first, kGfxBufferModeImmutable, kGfxBufferLabelDefault, sizeof(kQuad), kQuad, 0);
        Draw(first, gltest::PositionColorLayout(true), gltest::PositionAndColorChannels(), 0, 6);
        device().DeleteVertexBuffer(first);
        // GL detached the deleted buffer from the vertex arrays; a new buffer,
        // whatever name it gets, must be attached again before it is drawn.
        Vertex red[6];
        // Same positions and size as the first buffer, with the colour changed from green to red,
        // so the pixel tells which buffer was read.
        memcpy(red, kQuad, sizeof(kQuad));
        for (Vertex& v : red)
            v.r = 255, v.g = 0;
        GLVertexBuffer* second = MakeVertices(kGfxBufferModeImmutable, red, sizeof(red));
        // Layout, channels and range equal those of the first draw. If GL hands out the old name
        // again, a comparison by name would find nothing changed and skip the pointers, so
        // deletion has to clear what the device remembers.
        Draw(second, gltest::PositionColorLayout(true), gltest::PositionAndColorChannels(), 0, 6);
        EXPECT_EQ(gltest::ReadPixel(10, 10), 0xFF0000FFu);
        GLint bound = -1;
        // Asks for the buffer attached to the position array by the last glVertexPointer, which is
        // separate from the current GL_ARRAY_BUFFER binding.
        glGetIntegerv(GL_VERTEX_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), second->GetGLBuffer());
    }

    TEST_F(GLBuffersTest, EqualLayoutsShareOneDeclaration)
    {
        VertexDeclaration* first = device().GetVertexDeclaration(gltest::PositionColorLayout(true));
        // Each call passes a freshly built layout, so the same pointer comes back because the
        // contents are equal, not because the object is the same. Callers may thus compare
        // declarations by pointer.
        EXPECT_EQ(device().GetVertexDeclaration(gltest::PositionColorLayout(true)), first);
        EXPECT_NE(device().GetVertexDeclaration(gltest::PositionColorLayout(false)), first);
        EXPECT_EQ(static_cast<VertexDeclarationGL*>(first)->GetChannels(), gltest::PositionColorLayout(true));
    }
}
