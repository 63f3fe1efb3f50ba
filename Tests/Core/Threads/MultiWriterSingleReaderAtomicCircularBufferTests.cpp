#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/Core/Threads/MultiWriterSingleReaderAtomicCircularBuffer.h"
#include "Tests/Support/LogCapture.h"

typedef MultiWriterSingleReaderAtomicCircularBuffer Ring;

namespace
{
    bool Write(Ring& ring, const void* data, uint32_t size)
    {
        AtomicCircularBufferHandle handle = ring.ReserveSpaceForData(size);
        if (!handle)
            return false;
        ring.CopyDataAndMakeAvailableForRead(handle, data, 0, int(size));
        return true;
    }
}

TEST(AtomicCircularBuffer, FreshSixteenByteRingAcceptsRecordsBelowItsSize)
{
    struct Case { uint32_t payload; bool accepted; };
    const Case cases[] = {
        {0, true},            // 4 bytes: the size word alone
        {4, true},            // 8 bytes
        {8, true},            // 12 bytes
        {9, false},           // 16 bytes: would make the full ring look empty
        {12, false},
        {0xFFFFFFFFu, false}, // hostile size: no wrap of the arithmetic
    };
    for (const Case& c : cases)
    {
        Ring ring(16);
        EXPECT_EQ(ring.ReserveSpaceForData(c.payload) != nullptr, c.accepted) << c.payload;
    }
}

TEST(AtomicCircularBuffer, SixteenByteRingRefusesWhatNoLongerFits)
{
    Ring ring(16);
    const uint32_t value = 0x11223344;
    ASSERT_TRUE(Write(ring, &value, 4));  // 8 bytes used
    EXPECT_EQ(ring.ReserveSpaceForData(8), nullptr);  // 12 more would overrun the reader
    EXPECT_EQ(ring.ReserveSpaceForData(4), nullptr);  // 8 more would fill it exactly
    EXPECT_NE(ring.ReserveSpaceForData(0), nullptr);  // 4 more leave the gap
}

TEST(AtomicCircularBuffer, RecordsWrapAroundTheEndBytewise)
{
    Ring ring(16);
    uint32_t first = 7;
    ASSERT_TRUE(Write(ring, &first, 4));
    uint32_t read = 0;
    ASSERT_TRUE(ring.ReadNextPayload(&read, 4));
    EXPECT_EQ(read, 7u);

    // The record starts at offset 8: its size word ends the buffer, the payload wraps.
    const char text[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    ASSERT_TRUE(Write(ring, text, 6));
    EXPECT_EQ(ring.GetNextPayloadSize(), 6u);
    char out[8] = {};
    ASSERT_TRUE(ring.ReadNextPayload(out, sizeof(out)));
    EXPECT_EQ(memcmp(out, text, 6), 0);
    EXPECT_EQ(ring.GetNextPayloadSize(), 0u);
    EXPECT_FALSE(ring.ReadNextPayload(out, sizeof(out)));
}

// The reader copies the payload with its padding as far as its buffer holds, and
// writes nothing when the payload itself does not fit: the record stays for a
// larger buffer.
TEST(AtomicCircularBuffer, ReadNeverWritesPastTheReadersBuffer)
{
    struct Case { uint32_t payload; uint32_t capacity; bool accepted; uint32_t copied; };
    const Case cases[] = {
        {5, 12, true, 8},    // payload and padding, the rest untouched
        {5, 8, true, 8},
        {5, 5, true, 5},     // exactly the payload: the padding stays behind
        {10, 10, true, 10},
        {5, 4, false, 0},    // one byte short
        {40, 16, false, 0},  // a record far larger than the buffer
        {5, 0, false, 0},
        {0, 0, true, 0},     // an empty payload needs no room
    };
    for (const Case& c : cases)
    {
        Ring ring(64);
        std::vector<unsigned char> payload((c.payload + 3) & ~3u);
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<unsigned char>(i + 1);
        AtomicCircularBufferHandle handle = ring.ReserveSpaceForData(c.payload);
        ASSERT_NE(handle, nullptr);
        ring.CopyDataAndMakeAvailableForRead(handle, payload.data(), 0, int(payload.size()));

        const unsigned char kGuard = 0xEE;
        std::vector<unsigned char> out(c.capacity + 16, kGuard);
        {
            LogCapture log;
            EXPECT_EQ(ring.ReadNextPayload(out.data(), c.capacity), c.accepted) << c.payload << " into " << c.capacity;
            EXPECT_EQ(log.Errors().size(), c.accepted ? 0u : 1u) << c.payload << " into " << c.capacity;
        }
        EXPECT_EQ(memcmp(out.data(), payload.data(), c.copied), 0) << c.payload << " into " << c.capacity;
        size_t touched = c.copied;
        while (touched < out.size() && out[touched] == kGuard)
            ++touched;
        EXPECT_EQ(touched, out.size()) << "byte written past the copy: " << c.payload << " into " << c.capacity;

        if (!c.accepted)
        {
            // The refused record is still the next one and reads whole into a buffer
            // that holds it.
            EXPECT_EQ(ring.GetNextPayloadSize(), c.payload);
            std::vector<unsigned char> whole(payload.size());
            ASSERT_TRUE(ring.ReadNextPayload(whole.data(), uint32_t(whole.size())));
            EXPECT_EQ(whole, payload);
        }
        EXPECT_EQ(ring.GetNextPayloadSize(), 0u);
    }
}

namespace
{
    // Holds the first writer that reaches the reservation hook until released;
    // later calls pass straight through.
    struct HeldWriter
    {
        std::mutex mutex;
        std::condition_variable changed;
        int calls = 0;
        bool arrived = false;
        bool released = false;

        static void Hook(void* context)
        {
            HeldWriter& held = *static_cast<HeldWriter*>(context);
            std::unique_lock<std::mutex> lock(held.mutex);
            if (held.calls++ > 0)
                return;
            held.arrived = true;
            held.changed.notify_all();
            held.changed.wait(lock, [&] { return held.released; });
        }
    };
}

// A writer judges the free space of an empty ring, then stalls while the others go
// round one whole lap and leave half the ring unread: the reserved offset is where
// it was, but the space it judged free is not. The stalled writer must see that
// instead of claiming the unread records.
TEST(AtomicCircularBuffer, WriterStalledForAWholeLapDoesNotOverwriteUnreadRecords)
{
    Ring ring(64);
    HeldWriter held;
    ring.SetReserveHookForTesting(&HeldWriter::Hook, &held);

    AtomicCircularBufferHandle stalledHandle = nullptr;
    std::thread stalled([&] {
        stalledHandle = ring.ReserveSpaceForData(48);  // 52 bytes: fits the empty ring
        if (stalledHandle)
        {
            const std::vector<unsigned char> fill(48, 0xFF);
            ring.CopyDataAndMakeAvailableForRead(stalledHandle, fill.data(), 0, int(fill.size()));
        }
    });
    {
        std::unique_lock<std::mutex> lock(held.mutex);
        held.changed.wait(lock, [&] { return held.arrived; });
    }

    // Two 16-byte records written and read, two more left unread: the reserved
    // offset is back at 0, the reader at 32.
    const uint32_t values[4][3] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}};
    uint32_t out[3] = {};
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(Write(ring, values[i], sizeof(values[i]))) << i;
        if (i < 2)
        {
            ASSERT_TRUE(ring.ReadNextPayload(out, sizeof(out))) << i;
        }
    }

    {
        std::lock_guard<std::mutex> lock(held.mutex);
        held.released = true;
    }
    held.changed.notify_all();
    stalled.join();
    EXPECT_EQ(stalledHandle, nullptr);

    for (int i = 2; i < 4; ++i)
    {
        ASSERT_EQ(ring.GetNextPayloadSize(), sizeof(values[i])) << i;
        ASSERT_TRUE(ring.ReadNextPayload(out, sizeof(out))) << i;
        EXPECT_EQ(memcmp(out, values[i], sizeof(out)), 0) << i;
    }
    EXPECT_EQ(ring.GetNextPayloadSize(), 0u);
    // Drained, the ring takes the large record after all.
    EXPECT_NE(ring.ReserveSpaceForData(48), nullptr);
}

TEST(AtomicCircularBuffer, WritePastTheReservedRecordIsRefused)
{
    Ring ring(64);
    AtomicCircularBufferHandle a = ring.ReserveSpaceForData(4);
    AtomicCircularBufferHandle b = ring.ReserveSpaceForData(4);
    ASSERT_TRUE(a && b);
    const uint32_t valueB = 0xB0B0B0B0;
    ring.CopyDataToBuffer(b, &valueB, 0, 4);
    const char big[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    {
        LogCapture log;
        ring.CopyDataToBuffer(a, big, 2, 4);
        EXPECT_EQ(log.Errors().size(), 1u);
    }
    ring.CopyDataAndMakeAvailableForRead(a, big, 0, 4);
    ring.CopyDataAndMakeAvailableForRead(b, nullptr, 0, 0);
    uint32_t out = 0;
    ASSERT_TRUE(ring.ReadNextPayload(&out, 4));
    EXPECT_EQ(memcmp(&out, big, 4), 0);
    ASSERT_TRUE(ring.ReadNextPayload(&out, 4));
    EXPECT_EQ(out, valueB);  // b's record and size word were not overwritten
}

TEST(AtomicCircularBuffer, LaterReservationWaitsForTheEarlierPublish)
{
    Ring ring(64);
    AtomicCircularBufferHandle a = ring.ReserveSpaceForData(4);
    AtomicCircularBufferHandle b = ring.ReserveSpaceForData(4);
    ASSERT_TRUE(a && b);
    const uint32_t valueA = 0xAAAA, valueB = 0xBBBB;
    std::atomic<bool> bPublished(false);
    std::thread writerB([&] {
        ring.CopyDataAndMakeAvailableForRead(b, &valueB, 0, 4);
        bPublished = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(bPublished.load());
    EXPECT_EQ(ring.GetNextPayloadSize(), 0u);

    ring.CopyDataAndMakeAvailableForRead(a, &valueA, 0, 4);
    writerB.join();
    EXPECT_TRUE(bPublished.load());
    uint32_t out = 0;
    ASSERT_TRUE(ring.ReadNextPayload(&out, 4));
    EXPECT_EQ(out, valueA);
    ASSERT_TRUE(ring.ReadNextPayload(&out, 4));
    EXPECT_EQ(out, valueB);
}

// Eight writers fill a small ring while one reader drains it: every record arrives
// intact, once, and each writer's records in its own order.
TEST(AtomicCircularBuffer, EightWritersOneReaderLoseNothing)
{
    const int kWriters = 8;
    const int kRecords = 2000;
    Ring ring(1024);
    // A lost record would keep the reader waiting: the bound ends it, long
    // enough for nine spinning threads under a sanitizer on a loaded machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < kRecords && std::chrono::steady_clock::now() < deadline; ++i)
            {
                // Payload of 8 or 11 bytes: writer, index, and a check value.
                uint32_t record[3] = {uint32_t(w), uint32_t(i), uint32_t(w * 7919 + i)};
                const uint32_t size = (i & 1) ? 11 : 8;
                AtomicCircularBufferHandle handle;
                while (!(handle = ring.ReserveSpaceForData(size)) && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::yield();
                if (!handle)
                    return;
                ring.CopyDataToBuffer(handle, record, 0, 4);
                ring.CopyDataAndMakeAvailableForRead(handle, &record[1], 4, int(size) - 4);
            }
        });

    std::vector<int> next(kWriters, 0);
    int received = 0, corrupt = 0;
    while (received < kWriters * kRecords && std::chrono::steady_clock::now() < deadline)
    {
        uint32_t size = ring.GetNextPayloadSize();
        if (size == 0)
        {
            std::this_thread::yield();
            continue;
        }
        uint32_t record[3] = {};
        if (!ring.ReadNextPayload(record, size))
        {
            ++corrupt;
            break;
        }
        const int w = int(record[0]);
        const int i = int(record[1]);
        const uint32_t expectedSize = (i & 1) ? 11 : 8;
        if (w >= kWriters || i != next[w] || size != expectedSize || (size == 11 && (record[2] & 0xFFFFFF) != (uint32_t(w * 7919 + i) & 0xFFFFFF)))
            ++corrupt;
        else
            ++next[w];
        ++received;
    }
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(received, kWriters * kRecords);
    EXPECT_EQ(corrupt, 0);
}
