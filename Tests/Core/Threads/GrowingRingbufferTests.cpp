// The growing ring buffer: blocks that double the total without moving queued
// bytes, byte pieces and 32-bit values against a plain queue, the maximum, one
// producer and one consumer on two threads, and waiting for data and space.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <thread>

#include "Runtime/Core/Threads/GrowingRingbuffer.h"

TEST(GrowingRingbuffer, BlocksDoubleTheTotalWithoutMovingQueuedValues)
{
    GrowingRingbuffer buffer(kMemTempAlloc);
    for (uint32_t i = 0; i < 1024; ++i)
        ASSERT_TRUE(buffer.WriteUInt32(i));
    ASSERT_TRUE(buffer.WriteUInt32(1024));
    EXPECT_EQ(8192u, buffer.GetTotalCapacity()) << "second block of 4096";
    EXPECT_EQ(4096u, buffer.GetWriteBlock()->capacity);
    for (uint32_t i = 1025; i < 2049; ++i)
        ASSERT_TRUE(buffer.WriteUInt32(i));
    EXPECT_EQ(8192u, buffer.GetWriteBlock()->capacity) << "third block of 8192";
    EXPECT_EQ(16384u, buffer.GetTotalCapacity());

    uint32_t value = 0;
    for (uint32_t i = 0; i < 2049; ++i)
    {
        ASSERT_TRUE(RingbufferTemplates::ConsumeValueFromRingBuffer(buffer, value));
        ASSERT_EQ(i, value);
    }
    EXPECT_FALSE(RingbufferTemplates::ConsumeValueFromRingBuffer(buffer, value));
    EXPECT_EQ(0u, buffer.GetQueuedBytes());
    EXPECT_EQ(8192u, buffer.GetTotalCapacity()) << "finished blocks are freed";
}

TEST(GrowingRingbuffer, OneWriterAndOneReaderOnTwoThreadsSeeEveryValueInOrder)
{
    GrowingRingbuffer buffer(kMemTempAlloc);
    const uint32_t kCount = 200000;
    std::thread writer([&]() {
        for (uint32_t i = 0; i < kCount; ++i)
            buffer.WriteUInt32(i);
    });
    uint32_t expected = 0;
    uint32_t value = 0;
    while (expected < kCount)
    {
        if (RingbufferTemplates::ConsumeValueFromRingBuffer(buffer, value))
        {
            ASSERT_EQ(expected, value);
            ++expected;
        }
    }
    writer.join();
    EXPECT_EQ(0u, buffer.GetQueuedBytes());
}

TEST(GrowingRingbuffer, BytePiecesMatchAQueueAndPassedBlocksAreFreed)
{
    GrowingRingbuffer buffer(kMemNetwork, 1024, 8192);
    size_t contiguous = 0;
    char* at = buffer.WritePointer(&contiguous);
    ASSERT_EQ(contiguous, 1024u);
    memset(at, 1, 1024);
    buffer.WritePtrUpdate(1024);
    EXPECT_EQ(buffer.GetTotalCapacity(), 2048u);  // full block: a 1,024-byte one appended
    at = buffer.WritePointer(&contiguous);
    ASSERT_EQ(contiguous, 1024u);
    buffer.WritePtrUpdate(1024);
    EXPECT_EQ(buffer.GetTotalCapacity(), 4096u);  // then 2,048
    buffer.ReadPointer(&contiguous);
    ASSERT_EQ(contiguous, 1024u);
    buffer.ReadPtrUpdate(1024);
    EXPECT_EQ(buffer.GetTotalCapacity(), 3072u);  // the passed block is freed
    buffer.ReadPointer(&contiguous);
    buffer.ReadPtrUpdate(contiguous);
    EXPECT_TRUE(buffer.IsEmpty());

    // Random piece sizes on both sides against a plain queue.
    GrowingRingbuffer ring(kMemNetwork, 1024, 3000);
    std::deque<char> model;
    std::mt19937 random(7);
    char next = 0;
    for (int step = 0; step < 4000; ++step)
    {
        if (random() % 2)
        {
            size_t room = 0;
            char* to = ring.WritePointer(&room);
            const size_t count = std::min<size_t>(room, random() % 700);
            for (size_t i = 0; i < count; ++i)
            {
                to[i] = next;
                model.push_back(next++);
            }
            ring.WritePtrUpdate(count);
        }
        else
        {
            size_t available = 0;
            const char* from = ring.ReadPointer(&available);
            const size_t count = std::min<size_t>(available, random() % 700);
            for (size_t i = 0; i < count; ++i)
            {
                ASSERT_EQ(from[i], model.front()) << step;
                model.pop_front();
            }
            ring.ReadPtrUpdate(count);
        }
        ASSERT_EQ(ring.GetQueuedBytes(), model.size());
        ASSERT_LE(ring.GetQueuedBytes(), 3000u);
    }
}


// A consumer waiting on an empty buffer wakes for the producer's write; a
// producer waiting on a full one wakes when the buffer is released (as a
// stream's shutdown releases its threads).
TEST(GrowingRingbuffer, WaitersWakeForDataAndForRelease)
{
    GrowingRingbuffer buffer(kMemTempAlloc, 1024, 1024);
    std::thread consumer([&] { buffer.WaitForData(); });
    ASSERT_TRUE(buffer.WriteUInt32(7));
    consumer.join();
    EXPECT_EQ(4u, buffer.GetQueuedBytes());

    while (buffer.WriteUInt32(0))
    {
    }
    ASSERT_TRUE(buffer.IsFull());
    std::thread producer([&] { buffer.WaitForSpace(); });
    buffer.Release();
    producer.join();
    EXPECT_TRUE(buffer.IsReleased());
    EXPECT_EQ(1024u, buffer.GetTotalCapacity()) << "the maximum holds: no block past it";
}
