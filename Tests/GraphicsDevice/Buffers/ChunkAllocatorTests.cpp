/*
 * Checks the record allocator by itself, then the chunk bookkeeping of dynamic buffers under two
 * threads. The first test fills fixed-size records past two blocks, frees every second one and
 * checks that new requests fill the gaps without adding a block or disturbing live data. The
 * second gives each thread its own device and runs the get, write, release, draw and swap cycle on
 * both, counting wrong results in an atomic that is read after both joins.
 */
#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Buffers/FixedSizeAllocator.h"
#include "Runtime/GraphicsDevice/Buffers/GenericDynamicVBO.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"

TEST(FixedSizeAllocator, RecordsComeInBlocksOf255AndFreedOnesAreReused)
{
    typedef FixedSizeAllocator<24> Allocator;
    Allocator allocator(kMemGfxDevice);
    static_assert(Allocator::GetBlockSize() >= 255 * 24 + sizeof(void*) + 2, "a block holds 255 records and its links");
    std::vector<uint32_t*> records;
    for (uint32_t i = 0; i < 600; ++i)
    {
        uint32_t* record = static_cast<uint32_t*>(allocator.Allocate());
        ASSERT_NE(nullptr, record);
        // Six 4-byte words fill all 24 bytes of the record, so a link or a neighbour overlapping
        // it would show up in the later comparison.
        for (int word = 0; word < 6; ++word)
            record[word] = i * 10 + word;
        records.push_back(record);
    }
    // 255 + 255 + 90 records need three blocks, and the last one still has 165 unused places.
    EXPECT_EQ(3, allocator.GetBlockCount());
    EXPECT_EQ(600u, std::set<uint32_t*>(records.begin(), records.end()).size());

    for (size_t i = 0; i < records.size(); i += 2)
        allocator.Deallocate(records[i]);
    std::set<uint32_t*> reused;
    // Those 165 unused places cannot cover 300 requests, so staying at three blocks proves that at
    // least 135 freed records came back.
    for (int i = 0; i < 300; ++i)
        reused.insert(static_cast<uint32_t*>(allocator.Allocate()));
    EXPECT_EQ(300u, reused.size());
    EXPECT_EQ(3, allocator.GetBlockCount());
    // The records kept alive were not touched by the free list.
    for (size_t i = 1; i < records.size(); i += 2)
    {
        EXPECT_EQ(0u, reused.count(records[i]));
        for (int word = 0; word < 6; ++word)
            ASSERT_EQ(static_cast<uint32_t>(i * 10 + word), records[i][word]) << i;
    }
    allocator.Deallocate(nullptr);
}

// Devices on two threads share the chunk records, their list and their lock: each
// thread gets, writes, draws and swaps its own chunks while the other does the same.
TEST(DynamicVBOThreads, DevicesOnTwoThreadsShareTheChunkRecordsSafely)
{
    constexpr int kFrames = 150;
    constexpr int kChunksPerFrame = 6;
    std::atomic<int> wrongDraws{0};
    auto run = [&](float base) {
        RecordingGfxDevice device;
        ChannelAssigns channels;
        DynamicVBO& vbo = device.GetDynamicVBO();
        for (int frame = 0; frame < kFrames; ++frame)
        {
            for (int c = 0; c < kChunksPerFrame; ++c)
            {
                DynamicVBOChunkHandle handle;
                if (!vbo.GetChunk(4, 3, 0, kPrimitiveTriangles, &handle))
                {
                    ++wrongDraws;
                    continue;
                }
                float* vertices = static_cast<float*>(handle.vbPtr);
                for (int v = 0; v < 3; ++v)
                    vertices[v] = base + static_cast<float>(frame * 100 + c * 10 + v);
                vbo.ReleaseChunk(handle, 3, 0);
                vbo.DrawChunk(handle, channels, nullptr);
                const RecordedDraw& draw = device.draws.back();
                for (int v = 0; v < 3; ++v)
                    if (draw.VertexAttribute<float>(v, 0) != base + static_cast<float>(frame * 100 + c * 10 + v))
                        ++wrongDraws;
            }
            device.draws.clear();
            device.SwapDynamicVBOBuffers();
        }
    };
    // A device that outlives both keeps the shared allocator alive across them.
    RecordingGfxDevice anchor;
    anchor.GetDynamicVBO();
    std::thread first(run, 0.0f);
    // The first thread's largest marker is 149 * 100 + 5 * 10 + 2 = 14952, so a base of 100000
    // keeps the two value ranges apart and a vertex from the other thread cannot match.
    std::thread second(run, 100000.0f);
    first.join();
    second.join();
    EXPECT_EQ(0, wrongDraws.load());
    EXPECT_EQ(0, GenericDynamicVBO::GetLiveChunkCount());
}
