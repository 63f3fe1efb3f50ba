// Chunk records reserved on one thread and filled, drawn and swapped on another,
// in the order the recording client and its render thread use them: the main
// thread runs at most one frame ahead, so it reserves records for its frame
// while the render thread may still have the previous frame's swap to do. The
// test makes that happen in every frame: the render thread runs the swap after
// the first record of the next frame has been reserved and before the others,
// and draws each frame's chunks only at its end. Frames alternate between few
// and many chunks, so that a record freed by that swap would come back out of
// the allocator within the same frame: a record handed out twice shows as one
// pointer reserved for two chunks of a frame (the frame's chunks are queued only
// after all of them are reserved, so the render thread never writes to a freed
// record and the failure stays a failure instead of a corrupted free list), and
// as a chunk drawn with another chunk's vertices.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Buffers/GenericDynamicVBO.h"
#include "Tests/GraphicsDevice/Support/GfxDeviceTestFixture.h"
#include "Tests/Support/LogCapture.h"

namespace DynamicVBOStressTests
{
    struct Command
    {
        enum Kind
        {
            kChunk,
            kDrawFrame,
            kPresent,
            kSwap,
            kQuit
        } kind;
        DynamicVBOChunk* record;
        int frame;
        float marker;
    };

    // The stream between the two threads and the frame marks both sides wait
    // for; waits are bounded so a lost wake-up fails the test instead of hanging.
    class CommandQueue
    {
    public:
        void Push(const Command& command)
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Commands.push_back(command);
            m_Changed.notify_all();
        }
        bool Pop(Command& command)
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            if (!m_Changed.wait_for(lock, std::chrono::seconds(20), [this] { return !m_Commands.empty(); }))
                return false;
            command = m_Commands.front();
            m_Commands.pop_front();
            return true;
        }
        void Mark(int& mark, int frame)
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            mark = frame;
            m_Changed.notify_all();
        }
        bool WaitFor(const int& mark, int frame)
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            return m_Changed.wait_for(lock, std::chrono::seconds(20), [&] { return mark >= frame; });
        }

        int presented = -1;
        int swapped = -1;
        int firstReserved = -1;

    private:
        std::mutex m_Mutex;
        std::condition_variable m_Changed;
        std::deque<Command> m_Commands;
    };
}
using namespace DynamicVBOStressTests;

TEST_F(GfxDeviceTest, ChunkRecordsReservedAheadSurviveTheRenderThreadsSwap)
{
    constexpr int kFrames = 150;
    // Chunks per frame, in turn.
    constexpr int kChunkCounts[] = {2, 7, 12};
    RecordingGfxDevice& device = MakeDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    CommandQueue queue;
    int drawn = 0;
    int expectedDraws = 0;
    int handedOutTwice = 0;
    int wrongDraws = 0;
    bool waitsHeld = true;
    LogCapture log;

    std::thread renderThread([&] {
        ChannelAssigns channels;
        std::vector<std::pair<DynamicVBOChunkHandle, float>> frameChunks;
        Command command;
        while (queue.Pop(command) && command.kind != Command::kQuit)
        {
            switch (command.kind)
            {
            case Command::kChunk:
            {
                DynamicVBOChunkHandle handle;
                handle.chunk = command.record;
                if (!vbo.GetChunk(4, 3, 0, kPrimitiveTriangles, &handle))
                {
                    ++wrongDraws;
                    break;
                }
                for (int v = 0; v < 3; ++v)
                {
                    const float value = command.marker + float(v);
                    memcpy(static_cast<uint8_t*>(handle.vbPtr) + v * 4, &value, 4);
                }
                vbo.ReleaseChunk(handle, 3, 0);
                frameChunks.emplace_back(handle, command.marker);
                break;
            }
            case Command::kDrawFrame:
                for (const auto& chunk : frameChunks)
                {
                    vbo.DrawChunk(chunk.first, channels, nullptr);
                    if (device.draws.size() != 1 || device.draws[0].VertexCount() != 3 || device.draws[0].VertexAttribute<float>(2, 0) != chunk.second + 2)
                        ++wrongDraws;
                    device.draws.clear();
                    ++drawn;
                }
                frameChunks.clear();
                break;
            case Command::kPresent:
                queue.Mark(queue.presented, command.frame);
                break;
            case Command::kSwap:
                // The next frame has begun reserving before this swap runs.
                if (command.frame + 1 < kFrames)
                    waitsHeld = queue.WaitFor(queue.firstReserved, command.frame + 1) && waitsHeld;
                vbo.SwapBuffers();
                queue.Mark(queue.swapped, command.frame);
                break;
            default:
                break;
            }
        }
    });

    for (int frame = 0; frame < kFrames && waitsHeld; ++frame)
    {
        // At most one frame ahead of the render thread.
        waitsHeld = queue.WaitFor(queue.presented, frame - 1);
        const int chunkCount = kChunkCounts[frame % 3];
        std::vector<DynamicVBOChunk*> records;
        for (int c = 0; c < chunkCount; ++c)
        {
            DynamicVBOChunk* record = vbo.ReserveChunk();
            if (std::find(records.begin(), records.end(), record) != records.end())
                ++handedOutTwice;
            records.push_back(record);
            if (c == 0)
            {
                queue.Mark(queue.firstReserved, frame);
                waitsHeld = queue.WaitFor(queue.swapped, frame - 1) && waitsHeld;
            }
        }
        if (handedOutTwice != 0)
            break;
        expectedDraws += chunkCount;
        for (int c = 0; c < chunkCount; ++c)
            queue.Push({Command::kChunk, records[c], frame, float(frame * 100 + c * 4)});
        queue.Push({Command::kDrawFrame, nullptr, frame, 0});
        queue.Push({Command::kPresent, nullptr, frame, 0});
        queue.Push({Command::kSwap, nullptr, frame, 0});
    }
    queue.Push({Command::kQuit, nullptr, 0, 0});
    renderThread.join();
    ASSERT_TRUE(waitsHeld) << "a thread stopped waiting for the other";
    EXPECT_EQ(0, handedOutTwice) << "a record reserved for the next frame was freed by the swap before it";
    EXPECT_EQ(expectedDraws, drawn);
    EXPECT_EQ(0, wrongDraws);
    EXPECT_TRUE(log.Errors().empty());
    // Every record ends within two swaps of its frame.
    vbo.SwapBuffers();
    vbo.SwapBuffers();
    EXPECT_EQ(0, GenericDynamicVBO::GetLiveChunkCount());
}
