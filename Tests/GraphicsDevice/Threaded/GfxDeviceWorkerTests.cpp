// The device worker: reading commands on the render thread through a small ring
// written by hand (not by the client), quitting, buffer writes checked against
// the real buffer, display-list levels, presents and fences.
#include <gtest/gtest.h>

#include "Runtime/Core/Strings/Format.h"

#include "Runtime/GraphicsDevice/Threaded/ThreadedResources.h"
#include "Tests/GraphicsDevice/Threaded/ThreadedTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace ThreadedTest;

namespace WorkerTest
{
    // A render thread reading a ring of the given size that the test writes.
    class RingWorker
    {
    public:
        // The constructor returns with the render thread already reading, so a test can write at
        // once. Startup takes true here, while the quit test passes false and calls Run itself.
        explicit RingWorker(uint32_t ringSize) : m_Ring(ThreadedStreamBuffer::kModeThreaded, ringSize)
        {
            // A test may fill a small ring before its next Submit. The blocked writer then has to
            // publish what it holds, or the reader would find nothing to consume and both would
            // wait on each other.
            m_Ring.SetPublishWhenWriterBlocks(true);
            m_Worker = CreateGfxDeviceWorker(GfxDeviceWorker::kDefaultMaxCallDepth, &m_Ring);
            m_Worker->Startup(kGfxRendererOpenGL, true, false);
        }
        ~RingWorker()
        {
            // A test that leaves early through a failed ASSERT has not quit yet, so the loop is
            // ended here before the worker is deleted. After an explicit Quit a second one is
            // skipped, as no reader would be left to answer it.
            if (!m_Quit)
                Quit();
            VezodDelete(m_Worker, kMemGfxThread);
        }
        template<class T>
        void Write(const T& value)
        {
            GfxStream::Write(m_Ring, value);
        }
        void Submit() { m_Ring.WriteSubmitData(); }
        // The length counts the terminating zero, so an empty name still writes one byte. The
        // count in the TextureName item written just before has to be the same.
        void WriteName(const std::string& name) { GfxStream::WriteName(m_Ring, name.c_str(), static_cast<uint32_t>(name.size() + 1)); }
        ThreadedStreamBuffer& Ring() { return m_Ring; }
        // The render thread has run everything before the quit when this returns.
        void Quit()
        {
            Write<uint32_t>(kGfxCmd_Quit);
            Submit();
            m_Worker->WaitForSignal();
            m_Quit = true;
        }
        // The render thread fills this device's log, so the tests here read it only after Quit has
        // returned.
        RecordingGfxDevice& Device() { return *m_Creators.Last(); }
        GfxDeviceWorker& Worker() { return *m_Worker; }

    private:
        // Declared first, so the creators are in place before the constructor's body starts the
        // worker, and go away only after the destructor's body has deleted it.
        RecordingDeviceCreators m_Creators;
        ThreadedStreamBuffer m_Ring;
        GfxDeviceWorker* m_Worker;
        bool m_Quit = false;
    };

    // Byte i is seed + 13 * i modulo 256: seed 3 gives 3, 16, 29, and at i = 20 the sum 263
    // becomes 7. As 13 is odd, the values repeat only after 256 bytes, so a piece shifted by less
    // than that shows up.
    std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(seed + i * 13);
        return bytes;
    }

    // The log line expected for RectInt(i, 0, i * 3, 1); i = 5 gives "SetViewport 5 0 15 1".
    std::string Viewport(int i)
    {
        return Format("SetViewport %d 0 %d 1", i, i * 3);
    }
}

TEST(GfxDeviceWorker, ReadsEveryItemAcrossTheRingsEndInOrder)
{
    using namespace WorkerTest;
    // A 256-byte ring: 16-byte commands end exactly at its end, and 20-, 32-,
    // 68-byte and named commands of every length make items that do not fit
    // before the end and start again at its beginning.
    std::vector<std::string> expected;
    {
        RingWorker ring(256);
        for (int i = 0; i < 600; ++i)
        {
            switch (i % 5)
            {
            case 0:
                ring.Write<uint32_t>(kGfxCmd_SetViewport);
                ring.Write(RectInt(i, 0, i * 3, 1));
                expected.push_back(Viewport(i));
                break;
            case 1:
            {
                ring.Write<uint32_t>(kGfxCmd_Clear);
                // Only the flags are set afterwards; the expected text relies on MakeItem leaving
                // the colour and the last two values at zero.
                GfxCmd::Clear clear = GfxStream::MakeItem<GfxCmd::Clear>();
                clear.flags = static_cast<uint32_t>(i);
                ring.Write(clear);
                expected.push_back(Format("Clear %d (0 0 0 0) 0 0", i));
                break;
            }
            case 2:
            {
                Matrix4x4f matrix;
                matrix.SetIdentity();
                // Row 0, column 3 appears as the thirteenth number of the log line, because the
                // matrix is logged column by column.
                matrix.Get(0, 3) = static_cast<float>(i);
                ring.Write<uint32_t>(kGfxCmd_SetWorldMatrix);
                ring.Write(matrix);
                expected.push_back(Format("SetWorldMatrix 1 0 0 0 0 1 0 0 0 0 1 0 %d 0 0 1", i));
                break;
            }
            case 3:
            {
                // Names come at i = 3, 8, 13 and so on, and 5 and 23 share no factor, so lengths 0
                // to 22 all occur. At i = 23 the name is empty and its count is 1.
                const std::string name(static_cast<size_t>(i % 23), 'n');
                ring.Write<uint32_t>(kGfxCmd_SetTextureName);
                ring.Write(GfxCmd::TextureName{TextureID(static_cast<uint32_t>(i)), static_cast<uint32_t>(name.size() + 1)});
                ring.WriteName(name);
                expected.push_back(Format("SetTextureName %d '%s'", i, name.c_str()));
                break;
            }
            default:
                // 16 bytes: a run of these ends exactly at the ring's end.
                ring.Write<uint32_t>(kGfxCmd_CopyComputeBufferCount);
                ring.Write(ComputeBufferID(static_cast<uint32_t>(i)));
                ring.Write(ComputeBufferID(1));
                ring.Write<uint32_t>(2);
                expected.push_back(Format("CopyComputeBufferCount %d 1 2", i));
                break;
            }
            // Seven shares no factor with the five kinds of command, so the submits fall after
            // each kind in turn. The last one comes at i = 595; the four commands after it go out
            // with Quit.
            if (i % 7 == 0)
                ring.Submit();
        }
        ring.Quit();
        EXPECT_EQ(expected, ring.Device().calls);
        EXPECT_EQ(0, ring.Device().foreignThreadCalls.load());
    }
}

TEST(GfxDeviceWorker, QuitEndsTheLoopAndLaterCommandsNeverRun)
{
    RecordingDeviceCreators creators;
    FixtureBytes bytes;
    bytes.U32(kGfxCmd_DisableScissor).U32(kGfxCmd_Quit).U32(kGfxCmd_DisableScissor);
    ThreadedStreamBuffer stream;
    stream.CreateReadOnly(bytes.Bytes().data(), static_cast<uint32_t>(bytes.Size()));
    GfxDeviceWorker* worker = CreateGfxDeviceWorker(GfxDeviceWorker::kDefaultMaxCallDepth, &stream);
    ASSERT_NE(nullptr, worker->Startup(kGfxRendererOpenGL, false, false));
    // Run reads on the test's own thread, so its return already shows that the quit ended the
    // loop. The wait after it collects a signal that was given earlier.
    worker->Run();
    worker->WaitForSignal();   // the quit's reply
    EXPECT_EQ(1u, creators.Last()->CallsStartingWith("DisableScissor").size());
    VezodDelete(worker, kMemGfxThread);
}

TEST(GfxDeviceWorker, BufferWritesOutsideTheRealBufferAreRefusedAndTheStreamStaysInStep)
{
    // The accepted rows end exactly at byte 12, and 0 + 13 is one byte too many. In 32 bits
    // 0xFFFFFFF8 + 16 comes out as 8, which a check of the sum alone would let through.
    struct Row
    {
        uint32_t offset;
        uint32_t size;
        bool accepted;
    };
    // 8 + 8 passes a 12-byte buffer; an offset near the top of the 32-bit range
    // would wrap past 0 with its size, and is refused on its own.
    const Row rows[] = {{8, 8, false}, {0xFFFFFFF8u, 16, false}, {4, 8, true}, {0, 12, true}, {0, 13, false}};
    for (bool indices : {false, true})
    {
        for (const Row& row : rows)
        {
            SCOPED_TRACE(Format("%s offset %u size %u", indices ? "indices" : "vertices", row.offset, row.size));
            LogCapture log;
            ReplayWorker replay;
            // The record travels through the stream as a pointer: the create, update, write and
            // delete commands all name this one, and the test does not free it itself.
            void* record = indices ? static_cast<void*>(VEZOD_NEW(ThreadedIndexBuffer, kMemGfxThread)())
                                   : static_cast<void*>(VEZOD_NEW(ThreadedVertexBuffer, kMemGfxThread)());
            const uint8_t contents[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
            const std::vector<uint8_t> written(row.size, 0xEE);
            FixtureBytes bytes;
            bytes.U32(indices ? kGfxCmd_CreateIndexBuffer : kGfxCmd_CreateVertexBuffer).Ptr(record);
            bytes.U32(indices ? kGfxCmd_UpdateIndexBuffer : kGfxCmd_UpdateVertexBuffer).Ptr(record).I32(1).I32(0).U32(12).U32(0).U32(1).Zeros(4);
            bytes.Raw(contents, 12);
            bytes.U32(indices ? kGfxCmd_EndWriteIndices : kGfxCmd_EndWriteVertices).Ptr(record).U32(row.offset).U32(row.size);
            // The block follows its command even when the write will be refused, so the worker has
            // to step over it and its padding; 13 bytes take up 16.
            bytes.Raw(written.data(), written.size()).Align(4);
            // A marker behind the block. It is logged once only if reading resumed exactly here; a
            // reader out of step would take 0xEE bytes for a command.
            bytes.U32(kGfxCmd_DisableScissor);
            bytes.U32(indices ? kGfxCmd_DeleteIndexBuffer : kGfxCmd_DeleteVertexBuffer).Ptr(record);
            replay.Replay(bytes);
            const std::string message = indices ? "Illegal offset/size in BeginWriteIndices()" : "Illegal offset/size in BeginWriteVertices()";
            EXPECT_EQ(row.accepted ? 0u : 1u, log.Errors().size());
            EXPECT_EQ(!row.accepted, log.Contains(message));
            const std::string begin = indices ? "BeginWriteIndices" : "BeginWriteVertices";
            // A refused write must not reach the device at all, not even as a begin without an
            // end.
            EXPECT_EQ(row.accepted ? 1u : 0u, replay.Device().CallsStartingWith(begin).size());
            EXPECT_EQ(1u, replay.Device().CallsStartingWith("DisableScissor").size());
        }
    }
}

TEST(GfxDeviceWorker, DisplayListsNestFourLevelsDeepAndAFifthIsRefused)
{
    // One level is the plain case, four the deepest allowed, five the first one refused.
    for (int depth : {1, 4, 5})
    {
        SCOPED_TRACE(depth);
        LogCapture log;
        ReplayWorker replay;
        // List k calls list k + 1 and then sets a viewport k; the deepest one only sets its viewport.
        std::vector<ThreadedDisplayList*> lists(depth, nullptr);
        // Built from the deepest list upwards, since each caller stores a pointer to the next
        // list, which must exist by then.
        for (int level = depth - 1; level >= 0; --level)
        {
            FixtureBytes bytes;
            if (level + 1 < depth)
            {
                // The caller hands the list a reference with the call command.
                lists[level + 1]->AddRef();
                bytes.U32(kGfxCmd_DisplayListCall).Ptr(lists[level + 1]);
            }
            bytes.U32(kGfxCmd_SetViewport).I32(level).I32(0).I32(1).I32(1);
            lists[level] = MakeList(bytes);
        }
        replay.Worker().CallImmediate(lists[0]);
        EXPECT_EQ(0, replay.Worker().GetCallDepth());
        for (ThreadedDisplayList* list : lists)
        {
            // One reference is left, the test's own. With five levels this also shows that the
            // refused call still gave up the reference handed to it.
            EXPECT_EQ(1, list->GetRefCount());
            list->Release();
        }
        std::vector<std::string> viewports = replay.Device().CallsStartingWith("SetViewport");
        // Inner lists run first; the fifth level is skipped, its caller carries on.
        std::vector<std::string> expected;
        // Depth 5 expects viewports 3, 2, 1, 0, the same as depth 4: level 4 never runs, but level
        // 3 still sets its viewport after the refused call.
        for (int level = std::min(depth, 4) - 1; level >= 0; --level)
            expected.push_back(Format("SetViewport %d 0 1 1", level));
        EXPECT_EQ(expected, viewports);
        EXPECT_EQ(depth > 4, log.Contains("at most 4 levels are allowed"));
    }
}

TEST(GfxDeviceWorker, AListWithoutItsEndCommandIsLeftInsteadOfReadForEver)
{
    LogCapture log;
    ReplayWorker replay;
    FixtureBytes bytes;
    bytes.U32(kGfxCmd_DisableScissor);
    // Made directly from the bytes instead of through MakeList, so that nothing follows the one
    // command.
    ThreadedDisplayList* list = VEZOD_NEW(ThreadedDisplayList, kMemGfxThread)(bytes.Bytes().data(), bytes.Size());
    replay.Worker().CallImmediate(list);
    list->Release();
    // Leaving a list by the error path has to bring the call depth back down too, or later calls
    // would reach the limit early.
    EXPECT_EQ(0, replay.Worker().GetCallDepth());
    EXPECT_TRUE(log.Contains("Display list ends without its end command"));
    EXPECT_EQ(1u, replay.Device().CallsStartingWith("DisableScissor").size());
}

TEST(GfxDeviceWorker, APresentWithoutChannelsOrSignalPresentsAndRecordsItsFrame)
{
    ReplayWorker replay;
    EXPECT_FALSE(replay.Worker().DidPresentFrame(5));
    // Two zero bytes and two of padding follow the command, so the frame number 5 starts at byte
    // 8, on a four-byte boundary.
    replay.Replay(FixtureBytes().U32(kGfxCmd_PresentFrame).Raw("\0\0", 2).Zeros(2).U32(5));
    EXPECT_EQ(std::vector<std::string>{"PresentFrame"}, replay.Device().calls);
    EXPECT_TRUE(replay.Worker().DidPresentFrame(5));
}

TEST(GfxDeviceWorker, BlocksInsideADisplayListAreReadWholeWhateverTheirSize)
{
    // The list is smaller than twice the block, yet the block was recorded whole.
    const std::vector<uint8_t> data = WorkerTest::Pattern(1000, 3);
    ReplayWorker replay;
    ThreadedVertexBuffer* record = VEZOD_NEW(ThreadedVertexBuffer, kMemGfxThread)();
    FixtureBytes bytes;
    bytes.U32(kGfxCmd_CreateVertexBuffer).Ptr(record);
    bytes.U32(kGfxCmd_UpdateVertexBuffer).Ptr(record).I32(1).I32(0).U32(1000).U32(0).U32(1).Zeros(4).Raw(data.data(), data.size());
    bytes.U32(kGfxCmd_DeleteVertexBuffer).Ptr(record);
    replay.Replay(bytes);
    // The same calls made on a recording device directly give the expected log, so changed
    // contents or a lost command would show as a difference.
    RecordingGfxDevice direct;
    VertexBuffer* buffer = direct.CreateVertexBuffer();
    direct.UpdateVertexBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, data.size(), data.data(), 0);
    direct.DeleteVertexBuffer(buffer);
    EXPECT_EQ(direct.calls, replay.Device().calls);
}

TEST(GfxDeviceWorker, AStreamedBlockLargerThanTheRingPassesPieceByPiece)
{
    using namespace WorkerTest;
    // 1048579 bytes fill the 64 KB ring sixteen times with 3 left over, so the end of the block is
    // not a multiple of the alignment of 4.
    const std::vector<uint8_t> data = WorkerTest::Pattern(1024 * 1024 + 3, 8);
    RecordingGfxDevice direct;
    direct.SetComputeBufferData(ComputeBufferID(9), data.data(), data.size());
    RingWorker ring(64 * 1024);
    ring.Write<uint32_t>(kGfxCmd_SetComputeBufferData);
    ring.Write(ComputeBufferID(9));
    ring.Write<uint32_t>(static_cast<uint32_t>(data.size()));
    // The block cannot fit in the ring, so this call can finish only while the render thread
    // consumes the earlier pieces.
    ASSERT_TRUE(ring.Ring().WriteStreamingData(data.data(), static_cast<uint32_t>(data.size()), 4, GfxStream::kStreamChunkSize));
    ring.Quit();
    EXPECT_EQ(direct.calls, ring.Device().calls);
}

TEST(GfxDeviceWorker, FencesAreWaitedForAcrossThe32BitWrap)
{
    using namespace WorkerTest;
    RingWorker ring(4096);
    // The insert commands carry no number, so the starting point is set before any of them is
    // written.
    ring.Worker().SetPassedCPUFence(0xFFFFFFFEu);
    // A passed fence returns at once.
    ring.Worker().WaitOnCPUFence(0xFFFFFFFEu);
    for (int i = 0; i < 3; ++i)
        ring.Write<uint32_t>(kGfxCmd_InsertCPUFence);
    ring.Submit();
    // 0xFFFFFFFF, 0, 1: the last one lies past the wrap.
    ring.Worker().WaitOnCPUFence(1);
    EXPECT_EQ(1u, ring.Worker().GetPassedCPUFence());
    // Fence 0xFFFFFFFF lies two behind the passed value 1, counted across the wrap. A plain
    // comparison would take it for a future fence and wait without end.
    ring.Worker().WaitOnCPUFence(0xFFFFFFFFu);
}
