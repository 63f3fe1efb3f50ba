// The client-side records of device objects: made at once on the calling
// thread, filled by the worker, handed over by their destruction commands.
#include <gtest/gtest.h>

#include "Tests/GraphicsDevice/Threaded/ThreadedTestSupport.h"

using namespace ThreadedTest;

// The client works here with no worker at all, so its calls must succeed on its own records alone.
// The worker started later reads the same ring from the beginning, and its call log shows one real
// buffer, vb1, behind the five buffer commands.
TEST(ThreadedResources, ABufferMadeUsedAndDeletedBeforeTheWorkerRanIsReplayedInOrder)
{
    std::vector<std::string> calls;
    {
        RingClient ring;
        GfxDeviceClient& client = ring.Client();
        const uint8_t data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        VertexBuffer* buffer = client.CreateVertexBuffer();
        client.UpdateVertexBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, sizeof(data), data, 0);
        // This memory cannot belong to a real buffer, because none exists yet. The client must
        // supply it at once and leave the real begin and end to the replay.
        void* write = client.BeginWriteVertices(buffer, 8, 4);
        ASSERT_NE(nullptr, write);
        memset(write, 0xAA, 4);
        client.EndWriteVertices(buffer, 4);
        client.DeleteVertexBuffer(buffer);
        // Nothing has run yet: the worker sees it all when the ring is drained.
        RecordingDeviceCreators creators;
        GfxDeviceWorker* worker = CreateGfxDeviceWorker(GfxDeviceWorker::kDefaultMaxCallDepth, &ring.Ring());
        ASSERT_NE(nullptr, worker->Startup(kGfxRendererOpenGL, true, false));
        // The worker answers this command with the signal awaited below. WriteSubmitData has to
        // come first, since it publishes the bytes; an unpublished command would leave the wait
        // unanswered.
        GfxStream::Write<uint32_t>(ring.Ring(), kGfxCmd_FinishRendering);
        ring.Ring().WriteSubmitData();
        worker->WaitForSignal();
        // Copied here because the recording device goes away with this scope, before the checks
        // run.
        calls = creators.Last()->calls;
        // The worker must have left its loop before it is deleted, as the destructor of the ring
        // then starts a second worker on the same ring.
        GfxStream::Write<uint32_t>(ring.Ring(), kGfxCmd_Quit);
        ring.Ring().WriteSubmitData();
        worker->WaitForSignal();
        VezodDelete(worker, kMemGfxThread);
    }
    ASSERT_EQ(6u, calls.size());
    EXPECT_EQ("CreateVertexBuffer -> vb1", calls[0]);
    // Position 0 means the entry starts with this text; what follows the # is not compared.
    EXPECT_EQ(0u, calls[1].find("UpdateVertexBuffer vb1 1 0 16 #"));
    EXPECT_EQ("BeginWriteVertices vb1 8 4", calls[2]);
    EXPECT_EQ("EndWriteVertices vb1 4", calls[3]);
    EXPECT_EQ("DeleteVertexBuffer vb1", calls[4]);
}

TEST(ThreadedResources, AFreedRecordIsNotReusedBeforeTheWorkerHasFinishedWithIt)
{
    RingClient ring;
    GfxDeviceClient& client = ring.Client();
    // The deletion hands the record to the worker, which has not run: its memory
    // (and with it its address) cannot come back for the next buffer yet.
    std::vector<VertexBuffer*> seen;
    // Buffer i is compared with the i records before it, 64 * 63 / 2 = 2016 pairs in all. An
    // allocator that got a record back early would be likely to return its address in one of them.
    for (int i = 0; i < 64; ++i)
    {
        VertexBuffer* buffer = client.CreateVertexBuffer();
        for (VertexBuffer* earlier : seen)
            ASSERT_NE(earlier, buffer);
        seen.push_back(buffer);
        client.DeleteVertexBuffer(buffer);
    }
}

TEST(ThreadedResources, OneLayoutGivesOneDeclarationRecordAndOneCommand)
{
    RingClient ring;
    GfxDeviceClient& client = ring.Client();
    ChannelInfo info[kShaderChannelCount] = {};
    BuildSingleStreamChannelInfo(kShaderChannelMaskVertex | kShaderChannelMaskNormal, VertexLayouts::kVertexChannelsDefault, info);
    // Written() publishes what is pending and returns the ring position, so the difference of two
    // calls is the size of what was recorded between them.
    const size_t before = ring.Written();
    VertexDeclaration* first = client.GetVertexDeclaration(VertexChannelsInfo(info));
    const size_t once = ring.Written() - before;
    VertexDeclaration* second = client.GetVertexDeclaration(VertexChannelsInfo(info));
    EXPECT_EQ(first, second);
    // 48 bytes for the first request. The second adds none, so the position stays at before +
    // once.
    EXPECT_EQ(4u + 4u + 8u + 32u, once);
    EXPECT_EQ(before + once, ring.Written());
    // Set although no worker has run, so it tells that the command was recorded, not that a real
    // declaration exists.
    EXPECT_TRUE(static_cast<ThreadedVertexDeclaration*>(first)->created);
}

TEST(ThreadedResources, AnAllocatedSurfaceHasNoSizeUntilItTakesAnothersDescription)
{
    RingClient ring;
    GfxDeviceClient& client = ring.Client();
    RenderSurfaceBase* surface = client.AllocRenderSurface(true);
    EXPECT_EQ(0, surface->width);
    EXPECT_EQ(0, surface->height);
    EXPECT_EQ(1, surface->samples);
    EXPECT_EQ(kTexDim2D, static_cast<ClientDeviceRenderSurface*>(surface)->dimension);
    RenderSurfaceHandle source = client.CreateRenderColorSurface(TextureID(3), 128, 64, 4, 1, kTexDim2D, static_cast<RenderTextureFormat>(0), 0x20);
    // Size, samples and flags go from one client record to the other, so they can be read back at
    // once without waiting for a worker.
    client.CopyRenderSurfaceDesc(surface, source.object);
    EXPECT_EQ(128, surface->width);
    EXPECT_EQ(64, surface->height);
    EXPECT_EQ(4, surface->samples);
    EXPECT_EQ(0x20u, surface->flags);
    // The real surface stays the record's own.
    EXPECT_EQ(nullptr, static_cast<ClientDeviceRenderSurface*>(surface)->realSurface);
    client.DeallocRenderSurface(surface);
    client.DestroyRenderSurface(source);
}

// A client record is never null here, even when the real buffer behind it is. The worker then
// passes null on to the real device, and the recorded calls show it as "null".
TEST(ThreadedResources, ObjectsTheRealDeviceCannotMakeStayNullWithoutHarm)
{
    RecordingDeviceCreators creators;
    GfxDevice* device = CreateClientGfxDevice(kGfxRendererOpenGL, kGfxCreateThreaded);
    ASSERT_NE(nullptr, device);
    // Before any command names the device, so the render thread reads it after.
    creators.Last()->failBufferCreation = true;
    VertexBuffer* buffer = device->CreateVertexBuffer();
    ASSERT_NE(nullptr, buffer);
    const uint8_t data[12] = {};
    device->UpdateVertexBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, sizeof(data), data, 0);
    ASSERT_NE(nullptr, device->BeginWriteVertices(buffer, 0, 12));
    device->EndWriteVertices(buffer, 12);
    VertexStreamSource stream(buffer, 12);
    DrawBuffersRange range;
    range.vertexCount = 1;
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr, ChannelAssigns());
    device->DeleteVertexBuffer(buffer);
    // Waits for the render thread, so the call log is complete and no longer being written when it
    // is read below.
    device->FinishRendering();
    EXPECT_EQ(1u, creators.Last()->CallsStartingWith("UpdateVertexBuffer null").size());
    // The first null is the declaration passed to DrawBuffers; "null/12" is the stream, with its
    // missing buffer and its stride of 12.
    EXPECT_EQ(1u, creators.Last()->CallsStartingWith("DrawBuffers null null/12").size());
    VezodDelete(device, kMemGfxDevice);
}
