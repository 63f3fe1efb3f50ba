// The recording client: what it keeps for reading back, what it writes and
// when it waits, its records, fences, the present throttle and thread ownership.
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Tests/GraphicsDevice/Threaded/ThreadedTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace ThreadedTest;

namespace ClientTest
{
    // A threaded client over a recording device, installed as the main-thread device.
    class ThreadedClient
    {
    public:
        // The creators are a member and so exist before the body runs, which is what makes the
        // client's real device a recording one. The options reach that device through them.
        explicit ThreadedClient(uint32_t flags = kGfxCreateThreaded, const RecordingGfxDevice::Options& options = RecordingGfxDevice::Options())
            : m_Creators(options)
        {
            m_Device = CreateClientGfxDevice(kGfxRendererOpenGL, flags);
            SetGfxDevice(m_Device);
        }
        // The client goes while it is still the installed device, and the installed pointer is
        // cleared afterwards. The creators are destroyed last, after this body, so they outlive
        // the device they made.
        ~ThreadedClient()
        {
            VezodDelete(m_Device, kMemGfxDevice);
            SetGfxDevice(nullptr);
        }
        // The cast holds for flags that make a client. With kGfxCreateNoClient the main thread
        // gets the real device itself, and this accessor must not be used.
        GfxDeviceClient& Client() { return *static_cast<GfxDeviceClient*>(m_Device); }
        // The real device's log, complete once a round trip has returned.
        RecordingGfxDevice& Real()
        {
            // This wait is a round trip of its own, so a test that counts round trips has to
            // finish counting before it asks for the real device.
            Client().FinishRendering();
            return *m_Creators.Last();
        }

    private:
        RecordingDeviceCreators m_Creators;
        GfxDevice* m_Device;
    };

    // Commands of one kind in the ring, found by walking from command to
    // command is not possible without their layouts; the tests count writes by
    // the bytes each operation added instead.
    size_t WrittenBy(RingClient& ring, const std::function<void(GfxDeviceClient&)>& call)
    {
        // The difference covers padding as well as the fields themselves, so an expected size is
        // that of the whole command as it lies in the ring.
        const size_t before = ring.Written();
        call(ring.Client());
        return ring.Written() - before;
    }
}

TEST(GfxDeviceClient, AStateRecordIsMadeOnceAndTheSecondRequestWritesNothing)
{
    RingClient ring;
    GfxBlendState blend;
    blend.srcBlend = 5;
    DeviceBlendState* first = nullptr;
    DeviceBlendState* second = nullptr;
    // The first request writes its command. The second is answered from the client's own records,
    // with no bytes and the same pointer, so equal states can be told by their address.
    EXPECT_EQ(16u, ClientTest::WrittenBy(ring, [&](GfxDeviceClient& c) { first = c.CreateBlendState(blend); }));
    EXPECT_EQ(0u, ClientTest::WrittenBy(ring, [&](GfxDeviceClient& c) { second = c.CreateBlendState(blend); }));
    EXPECT_EQ(first, second);
    // A record differing in one byte (padding included) is another record.
    GfxBlendState other = blend;
    other.padding = 1;
    EXPECT_NE(first, ring.Client().CreateBlendState(other));
}

TEST(GfxDeviceClient, InvertingTheProjectionToItsCurrentValueChangesNothing)
{
    RingClient ring;
    Matrix4x4f projection;
    projection.SetIdentity();
    // A value other than 0 or 1 in the y row makes the flip visible: it has to turn into -2 once
    // the projection is inverted.
    projection.Get(1, 1) = 2.0f;
    ring.Client().SetProjectionMatrix(projection);
    const Matrix4x4f before = ring.Client().GetDeviceProjectionMatrix();
    EXPECT_EQ(0u, ClientTest::WrittenBy(ring, [](GfxDeviceClient& c) { c.SetInvertProjectionMatrix(false); }));
    EXPECT_EQ(0, memcmp(&before, &ring.Client().GetBuiltinParamValues().GetMatrixParam(kShaderMatProj), sizeof(before)));
    // An identifier and the flag as one 4-byte value. The call before it wrote nothing because
    // false is what a new client starts with.
    EXPECT_EQ(8u, ClientTest::WrittenBy(ring, [](GfxDeviceClient& c) { c.SetInvertProjectionMatrix(true); }));
    EXPECT_FLOAT_EQ(-2.0f, ring.Client().GetBuiltinParamValues().GetMatrixParam(kShaderMatProj).Get(1, 1));
}

TEST(GfxDeviceClient, MatricesAreAnsweredFromTheClientsCopies)
{
    // Nothing reads this ring, so the answers below cannot have come from a real device.
    RingClient ring;
    GfxDeviceClient& client = ring.Client();
    Matrix4x4f world;
    world.SetIdentity();
    // World and view shift along different axes, x by 5 and y by 3, so the combined matrix shows
    // whether both took part.
    world.Get(0, 3) = 5.0f;
    Matrix4x4f view;
    view.SetIdentity();
    view.Get(1, 3) = 3.0f;
    client.SetWorldMatrix(world);
    // Setting the view resets the world matrix: world-view is the view alone.
    client.SetViewMatrix(view);
    const Matrix4x4f viewOnly = client.GetWorldViewMatrix();
    EXPECT_EQ(0, memcmp(&view, &viewOnly, sizeof(view)));
    // Set again because the view change above discarded it. World-view must now hold the 5 of the
    // world and the 3 of the view together.
    client.SetWorldMatrix(world);
    const Matrix4x4f worldView = client.GetWorldViewMatrix();
    EXPECT_FLOAT_EQ(5.0f, worldView.Get(0, 3));
    EXPECT_FLOAT_EQ(3.0f, worldView.Get(1, 3));
    client.SetViewport(RectInt(1, 2, 3, 4));
    client.SetScissorRect(RectInt(5, 6, 7, 8));
    EXPECT_EQ(RectInt(1, 2, 3, 4), client.GetViewport());
    EXPECT_TRUE(client.IsScissorEnabled());
    client.DisableScissor();
    EXPECT_FALSE(client.IsScissorEnabled());
    client.InvalidateState();
    const Matrix4x4f reset = client.GetWorldViewMatrix();
    EXPECT_EQ(0, memcmp(&Matrix4x4f::identity, &reset, sizeof(Matrix4x4f)));
}

TEST(GfxDeviceClient, OnlyTheFirstPresentAsksForTheSignalAndBeginFrameWaitsOnce)
{
    ClientTest::ThreadedClient threaded;
    GfxDeviceClient& client = threaded.Client();
    ThreadedStreamBuffer& ring = *client.GetCommandQueue();
    // Taken before the first present: creating the client may already have moved the position, and
    // the bytes are looked up relative to this point.
    const uint64_t start = ring.GetPublishedWritePosition();
    client.PresentFrame();
    client.PresentFrame();
    // Each present: identifier, then {signal, has-channels, two unused, frame}.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(ring.GetBuffer()) + start;
    // A present without channels takes 12 bytes, 4 of identifier and 8 of header. The first signal
    // byte is therefore at 4 and the second at 12 + 4 = 16.
    EXPECT_EQ(1, bytes[4]);
    EXPECT_EQ(0, bytes[16]);
    const uint64_t trips = client.GetRoundTripCount();
    client.BeginFrame();
    // The first BeginFrame waits for the signal asked for above, at the cost of one round trip.
    // The second finds no signal outstanding and adds none.
    EXPECT_EQ(trips + 1, client.GetRoundTripCount());
    client.EndFrame();
    client.BeginFrame();
    EXPECT_EQ(trips + 1, client.GetRoundTripCount());
    EXPECT_EQ(GfxDevice::kPresentAfterDraw, client.GetPresentMode());
    // Both presents reach the device, although only one of them carried a signal.
    EXPECT_EQ(2, threaded.Real().presentCount);
}

TEST(GfxDeviceClient, CpuFencesCountUpAndAFenceAheadIsRefused)
{
    ClientTest::ThreadedClient threaded;
    GfxDeviceClient& client = threaded.Client();
    EXPECT_EQ(1u, client.InsertCPUFence());
    EXPECT_EQ(2u, client.InsertCPUFence());
    EXPECT_EQ(3u, client.InsertCPUFence());
    EXPECT_EQ(4u, client.GetNextCPUFence());
    {
        LogCapture log;
        // Fence 4 is the next to be handed out and is not in the stream yet. Nothing would ever
        // pass it, so the wait has to be refused instead of started.
        client.WaitOnCPUFence(4);
        EXPECT_EQ(std::vector<std::string>{"CPU fence is invalid or very old!"}, log.Errors());
    }
    client.WaitOnCPUFence(3);
    // Fence 3 is the last one inserted, so the worker cannot have gone beyond it and the value is
    // exact.
    EXPECT_EQ(3u, client.GetDeviceWorker()->GetPassedCPUFence());
}

TEST(GfxDeviceClient, CpuFencesKeepWorkingAcrossThe32BitWrap)
{
    ClientTest::ThreadedClient threaded;
    GfxDeviceClient& client = threaded.Client();
    // The counters start two short of the wrap, so the next three fences are 0xFFFFFFFF, 0 and 1.
    client.SetCPUFenceCounters(0xFFFFFFFEu);
    EXPECT_EQ(0xFFFFFFFFu, client.InsertCPUFence());
    EXPECT_EQ(0u, client.InsertCPUFence());
    EXPECT_EQ(1u, client.InsertCPUFence());
    // As a plain number this fence is larger than the current 1, yet it lies only two behind: 1 -
    // 0xFFFFFFFF is 2 in 32-bit arithmetic. Order must come from that difference, not from
    // comparing the values.
    client.WaitOnCPUFence(0xFFFFFFFFu);
    client.WaitOnCPUFence(1);
    EXPECT_EQ(1u, client.GetDeviceWorker()->GetPassedCPUFence());
    LogCapture log;
    client.WaitOnCPUFence(2);
    // One more than 2^31 fences back reads as ahead.
    client.WaitOnCPUFence(1u - 0x80000001u);
    // One error for fence 2, which is not inserted yet, and one for 0x80000000, which lies 2^31 +
    // 1 behind fence 1.
    EXPECT_EQ(2u, log.Errors().size());
}

TEST(GfxDeviceClient, NestedOwnershipHandsTheDeviceOverOnceAndItIsUsedOnlyByItsOwner)
{
    ClientTest::ThreadedClient threaded;
    GfxDeviceClient& client = threaded.Client();
    const uint64_t trips = client.GetRoundTripCount();
    client.AcquireThreadOwnership();
    client.AcquireThreadOwnership();
    // The outer acquire alone waits for the worker to hand the device over; the inner one only
    // deepens the nesting.
    EXPECT_EQ(trips + 1, client.GetRoundTripCount());
    EXPECT_FALSE(client.IsSerializing());
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
    // While lent, operations of both families reach the device from this thread.
    VertexBuffer* buffer = client.CreateVertexBuffer();
    DrawBuffersRange range;
    range.vertexCount = 3;
    VertexStreamSource stream(buffer, 12);
    client.DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr, ChannelAssigns());
    client.ReleaseThreadOwnership();
    // The inner release leaves the device with this thread, so there is still no further round
    // trip. The outer one gives it back and costs the second.
    EXPECT_EQ(trips + 1, client.GetRoundTripCount());
    client.ReleaseThreadOwnership();
    EXPECT_EQ(trips + 2, client.GetRoundTripCount());
    EXPECT_TRUE(client.IsSerializing());
    // Serialized again: this delete goes through the ring, for a buffer that was made directly on
    // the device while it was lent.
    client.DeleteVertexBuffer(buffer);
    RecordingGfxDevice& real = threaded.Real();
    EXPECT_EQ(1u, real.CallsStartingWith("DrawBuffers null vb1/12").size());
    // Calls made here during the loan and calls made by the worker afterwards both count as the
    // owner's, because the owner changed along with the device.
    EXPECT_EQ(0, real.foreignThreadCalls.load());
}

TEST(GfxDeviceClient, AReleaseWithoutAcquireIsReportedAndIgnored)
{
    ClientTest::ThreadedClient threaded;
    GfxDeviceClient& client = threaded.Client();
    {
        LogCapture log;
        client.ReleaseThreadOwnership();
        EXPECT_EQ(1u, log.Errors().size());
    }
    EXPECT_TRUE(client.IsSerializing());
    // Had the stray release been counted, this acquire would only make up for it and the client
    // would go on serializing.
    client.AcquireThreadOwnership();
    EXPECT_FALSE(client.IsSerializing());
    client.ReleaseThreadOwnership();
    EXPECT_TRUE(client.IsSerializing());
}

TEST(GfxDeviceClient, EndingAWriteOfNothingWritesNothing)
{
    RingClient ring;
    IndexBuffer* buffer = ring.Client().CreateIndexBuffer();
    // Gives the buffer a size of 64 without contents, so that there is something to begin a write
    // on.
    ring.Client().UpdateIndexBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, 64, nullptr, 0);
    void* scratch = ring.Client().BeginWriteIndices(buffer, 0, 0);
    // Even a write of zero bytes gets a pointer, so a caller may take null as failure without
    // treating empty writes apart.
    ASSERT_NE(nullptr, scratch);
    EXPECT_EQ(0u, ClientTest::WrittenBy(ring, [&](GfxDeviceClient& c) { c.EndWriteIndices(buffer, 0); }));
    // The write has to be closed although nothing was sent; a pointer left here would make the
    // buffer look as if a write were still open.
    EXPECT_EQ(nullptr, static_cast<ThreadedIndexBuffer*>(buffer)->writeData);
    ring.Client().DeleteIndexBuffer(buffer);
}

TEST(GfxDeviceClient, AClientWithoutWorkerReportsRendererZeroAndOneBufferedFrame)
{
    RecordingDeviceCreators creators;
    // OpenGLCore is requested, yet the renderer reported below is OpenGL: with no real device to
    // ask, the request is not echoed back.
    GfxDevice* device = CreateClientGfxDevice(kGfxRendererOpenGLCore, kGfxCreateNoWorker);
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(kGfxRendererOpenGL, device->GetRenderer());
    EXPECT_EQ(1, device->GetMaxBufferedFrames());
    EXPECT_TRUE(creators.created.empty());
    VezodDelete(device, kMemGfxDevice);
}

TEST(GfxDeviceClient, ARealDeviceThatCannotBeMadeLeavesNoClient)
{
    RecordingDeviceCreators creators;
    creators.failGL = true;
    LogCapture log;
    EXPECT_EQ(nullptr, CreateClientGfxDevice(kGfxRendererOpenGL, kGfxCreateThreaded));
    // A failed creation must leave nothing half set up: the mode is direct and no real device is
    // registered. The null return is the only sign of it, as no error is logged.
    EXPECT_EQ(kGfxThreadingModeDirect, GetGfxThreadingMode());
    EXPECT_EQ(nullptr, GetUncheckedRealGfxDevice());
    EXPECT_TRUE(log.Errors().empty());
}

TEST(GfxDeviceClient, ColourAndDepthOfDifferentSizesAreReportedAndSetAnyway)
{
    ClientTest::ThreadedClient threaded;
    GfxDeviceClient& client = threaded.Client();
    // The colour surface is 64 wide and the depth surface 32, with equal heights, so the width
    // alone causes the message.
    RenderSurfaceHandle color = client.CreateRenderColorSurface(TextureID(1), 64, 64, 1, 1, kTexDim2D, static_cast<RenderTextureFormat>(0), 0);
    RenderSurfaceHandle depth = client.CreateRenderDepthSurface(TextureID(2), 32, 64, 1, kTexDim2D, kDepthFormat24, 0);
    GfxRenderTargetSetup setup;
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    {
        LogCapture log;
        client.SetRenderTargets(setup);
        EXPECT_EQ(std::vector<std::string>{"Dimensions of color surface does not match dimensions of depth surface"}, log.Errors());
    }
    EXPECT_EQ(color, client.GetActiveRenderColorSurface(0));
    EXPECT_EQ(64, client.GetActiveRenderSurfaceWidth());
    // A destroyed target is a target no more.
    client.DestroyRenderSurface(color);
    EXPECT_FALSE(client.GetActiveRenderColorSurface(0).IsValid());
    EXPECT_EQ(0, client.GetActiveRenderSurfaceWidth());
    client.DestroyRenderSurface(depth);
    // The mismatched pair still reached the device, which numbers its surfaces in the order they
    // were made.
    EXPECT_EQ(1u, threaded.Real().CallsStartingWith("SetRenderTargets 1 surf1 surf2").size());
}

TEST(GfxDeviceClient, TheBackBufferRecordsAnswerTheRealSurfacesSize)
{
    RecordingGfxDevice::Options options;
    // Sizes given to the real device alone; the client can learn them only by asking it.
    options.backBufferWidth = 640;
    options.backBufferHeight = 360;
    ClientTest::ThreadedClient threaded(kGfxCreateThreaded, options);
    GfxDeviceClient& client = threaded.Client();
    GfxRenderTargetSetup setup;
    setup.color[0] = RenderSurfaceHandle(client.GetBackBufferColorSurface());
    setup.depth = RenderSurfaceHandle(client.GetBackBufferDepthSurface());
    setup.colorCount = 1;
    client.SetRenderTargets(setup);
    // The records have no size of their own; the real back buffer's is read.
    EXPECT_EQ(640, client.GetActiveRenderSurfaceWidth());
    EXPECT_EQ(360, client.GetActiveRenderSurfaceHeight());
    // The client's two records are its own objects, and the worker has to replace them with the
    // real device's back buffer surfaces.
    EXPECT_EQ(1u, threaded.Real().CallsStartingWith("SetRenderTargets 1 backcolor backdepth").size());
}

TEST(GfxDeviceClient, ASeventeenthConstantBufferIsRefused)
{
    RingClient ring;
    uint32_t sizes[17] = {};
    ConstantBufferHandle buffers[17];
    LogCapture log;
    // Refused as a whole: sixteen of the seventeen are not made either, and the handles stay
    // invalid.
    EXPECT_EQ(0u, ClientTest::WrittenBy(ring, [&](GfxDeviceClient& c) { c.CreateComputeConstantBuffers(17, sizes, buffers); }));
    EXPECT_EQ(1u, log.Errors().size());
    EXPECT_FALSE(buffers[0].IsValid());
    EXPECT_EQ(0u, ClientTest::WrittenBy(ring, [&](GfxDeviceClient& c) { c.DestroyComputeConstantBuffers(17, buffers); }));
    // The same capture runs through the test, so 2 means one error from the create and one more
    // from the destroy.
    EXPECT_EQ(2u, log.Errors().size());
}
