/*
 * Covers the device's bookkeeping of vertex and index buffers, and the default vertex buffers it
 * builds on demand for a type and a vertex count. Buffers are made and sized through the device,
 * and the tests then read the per-label totals or the bytes kept by RecordingVertexBuffer. A
 * default buffer stays cached per type and is refilled only when a request outgrows it, so the
 * order of requests matters.
 */
#include <gtest/gtest.h>

#include "Tests/GraphicsDevice/Support/GfxDeviceTestFixture.h"
#include "Tests/Support/LogCapture.h"

class GfxDeviceBuffers : public GfxDeviceTest
{
};

// The VBO totals include index buffers: 100 + 60 + 12 = 172 bytes in three buffers. Deleting the
// 100 and the 12 leaves one buffer of 60.
TEST_F(GfxDeviceBuffers, LiveBuffersAreCountedPerLabel)
{
    RecordingGfxDevice& device = MakeDevice();
    VertexBuffer* a = device.CreateVertexBuffer();
    VertexBuffer* b = device.CreateVertexBuffer();
    IndexBuffer* c = device.CreateIndexBuffer();
    device.UpdateVertexBuffer(a, kGfxBufferModeImmutable, kGfxBufferLabelDefault, 100, nullptr, 0);
    device.UpdateVertexBuffer(b, kGfxBufferModeDynamic, kGfxBufferLabelInternal, 60, nullptr, 0);
    device.UpdateIndexBuffer(c, kGfxBufferModeImmutable, kGfxBufferLabelInternal, 12, nullptr, 0);
    // Announcing a buffer twice moves it instead of linking it again.
    device.OnCreateVertexBuffer(a);

    EXPECT_EQ(3, device.GetTotalVBOCount());
    EXPECT_EQ(172u, device.GetTotalVBOBytes());
    EXPECT_EQ(1, device.GetTotalVertexBufferCount(kGfxBufferLabelDefault));
    EXPECT_EQ(1, device.GetTotalVertexBufferCount(kGfxBufferLabelInternal));
    EXPECT_EQ(100u, device.GetTotalVertexBufferBytes(kGfxBufferLabelDefault));
    EXPECT_EQ(60u, device.GetTotalVertexBufferBytes(kGfxBufferLabelInternal));
    EXPECT_EQ(1, device.GetTotalIndexBufferCount(kGfxBufferLabelInternal));
    EXPECT_EQ(0, device.GetTotalIndexBufferCount(kGfxBufferLabelDefault));
    EXPECT_EQ(12u, device.GetTotalIndexBufferBytes(kGfxBufferLabelInternal));

    device.DeleteVertexBuffer(a);
    device.DeleteIndexBuffer(c);
    EXPECT_EQ(1, device.GetTotalVBOCount());
    EXPECT_EQ(60u, device.GetTotalVBOBytes());
    device.DeleteVertexBuffer(b);
    EXPECT_EQ(0, device.GetTotalVBOCount());
}

// Counts round up to a power of two and are multiplied by the 8-byte stride: 100 becomes 128
// vertices or 1024 bytes, 129 becomes 256 or 2048. A request for 90 still fits into 128, hence the
// single update.
TEST_F(GfxDeviceBuffers, DefaultVertexBuffersGrowToPowersOfTwoOfEightByteVertices)
{
    RecordingGfxDevice& device = MakeDevice();
    VertexStreamSource first = device.GetDefaultVertexBuffer(0, 100);
    ASSERT_NE(nullptr, first.buffer);
    EXPECT_EQ(8u, first.stride);
    RecordingVertexBuffer& buffer = *static_cast<RecordingVertexBuffer*>(first.buffer);
    EXPECT_EQ(1024u, buffer.GetBufferSize());
    EXPECT_EQ(kGfxBufferLabelInternal, buffer.GetLabel());
    EXPECT_EQ(kGfxBufferModeImmutable, buffer.mode);
    const uint8_t white[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    for (size_t v = 0; v < 128; ++v)
        ASSERT_EQ(0, memcmp(white, buffer.data.data() + v * 8, 8)) << v;

    // A smaller request reuses the buffer unchanged; a larger one refills it.
    VertexStreamSource again = device.GetDefaultVertexBuffer(0, 90);
    EXPECT_EQ(first.buffer, again.buffer);
    EXPECT_EQ(1, buffer.updateCount);
    device.GetDefaultVertexBuffer(0, 129);
    EXPECT_EQ(2048u, buffer.GetBufferSize());
    // A count of 0 still asks for one vertex.
    EXPECT_EQ(8u, static_cast<RecordingVertexBuffer*>(device.GetDefaultVertexBuffer(1, 0).buffer)->GetBufferSize());
}

// The swizzled row is the plain one with bytes 0 and 2 of each four-byte group exchanged. Three
// vertices round up to four, which gives the 32 bytes.
TEST_F(GfxDeviceBuffers, NormalAndTangentDefaultsFollowTheColourByteOrder)
{
    const struct
    {
        bool swizzle;
        uint8_t bytes[8];
    } cases[] = {{false, {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00}}, {true, {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00}}};
    for (const auto& c : cases)
    {
        // Must precede the first request, because a buffer that is already filled would be handed
        // out again in the old byte order.
        gGraphicsCaps.needsToSwizzleVertexColors = c.swizzle;
        RecordingGfxDevice& device = MakeDevice();
        const RecordingVertexBuffer& buffer = *static_cast<RecordingVertexBuffer*>(device.GetDefaultVertexBuffer(1, 3).buffer);
        ASSERT_EQ(32u, buffer.data.size());
        for (size_t v = 0; v < 4; ++v)
            EXPECT_EQ(0, memcmp(c.bytes, buffer.data.data() + v * 8, 8)) << c.swizzle << " vertex " << v;
    }
}

TEST_F(GfxDeviceBuffers, UnknownDefaultTypesAndHostileCountsAreRefused)
{
    RecordingGfxDevice& device = MakeDevice();
    LogCapture log;
    for (int type : {-1, 2, 7})
        EXPECT_EQ(nullptr, device.GetDefaultVertexBuffer(type, 10).buffer) << type;
    // 2^28 + 1 vertices would need a 2^29-vertex buffer of 4 GiB.
    EXPECT_EQ(nullptr, device.GetDefaultVertexBuffer(0, (1 << 28) + 1).buffer);
    // Three unknown types and one oversized count make four errors. 2^29 vertices of 8 bytes are
    // 2^32 bytes, which a 32-bit size would wrap to 0. The refusal comes before any buffer is
    // created.
    EXPECT_EQ(4u, log.Errors().size());
    EXPECT_EQ(0, device.createdVertexBuffers);
}
