// The queues and buses the transport's two threads meet through: order and
// completeness across real threads (the binary also runs under
// ThreadSanitizer), node reuse, the capacity bound and buffer references.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "Runtime/Transport/MessageQueue.h"

namespace
{
TEST(TransportQueueTest, OneProducerOneConsumerKeepOrderAndReuseNodes)
{
    VNET::MessageQueue queue(16);
    constexpr uintptr_t kItems = 200000;
    // The producer keeps at most about 1000 items ahead, as the transport's
    // pools do, so the node count measures reuse rather than how far the
    // scheduler let the producer run ahead.
    std::thread producer([&] {
        for (uintptr_t i = 1; i <= kItems; ++i)
        {
            for (uint64_t spins = 0; queue.Count() > 1000 && spins < 4000000000ull; ++spins)
                std::this_thread::yield();
            ASSERT_TRUE(queue.ProducerPushBack(reinterpret_cast<void*>(i)));
        }
    });
    uintptr_t expected = 1;
    // Bounded: the producer finishes in far fewer empty polls than this.
    for (uint64_t polls = 0; expected <= kItems && polls < 4000000000ull; ++polls)
        if (void* item = queue.ConsumerPop())
        {
            ASSERT_EQ(reinterpret_cast<uintptr_t>(item), expected);
            ++expected;
        }
        else
            std::this_thread::yield();
    producer.join();
    EXPECT_EQ(expected, kItems + 1);
    EXPECT_EQ(queue.ConsumerPop(), nullptr);
    EXPECT_EQ(queue.Count(), 0u);
    // Nodes the consumer passed are reused rather than one allocated per item.
    EXPECT_LT(queue.AllocatedNodes(), 2048u);
}

TEST(TransportQueueTest, SingleThreadedPushPopKeepsTheNodeCountSmall)
{
    VNET::MessageQueue queue(1);
    int values[3] = {};
    for (int round = 0; round < 1000; ++round)
    {
        for (int& value : values)
            ASSERT_TRUE(queue.ProducerPushBack(&value));
        EXPECT_EQ(queue.Count(), 3u);
        for (int& value : values)
            EXPECT_EQ(queue.ConsumerPop(), &value);
        EXPECT_EQ(queue.ConsumerPop(), nullptr);
    }
    EXPECT_LE(queue.AllocatedNodes(), 5u);
}

TEST(TransportBusTest, CapacityBoundsItemsAwayFromTheCreatingSide)
{
    VNET::InterThreadCommunicationBus bus(sizeof(VNET::UserMessageEvent), 2, "ReceivedEventBus");
    std::vector<void*> away;
    for (int i = 0; i < 3; ++i)
    {
        void* item = bus.TakeItem();
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(bus.HandOver(item));
        away.push_back(item);
    }
    // Three away exceeds the capacity of two: none is given until one comes back.
    EXPECT_EQ(bus.TakeItem(), nullptr);
    void* received = bus.Receive();
    EXPECT_EQ(received, away[0]);
    EXPECT_EQ(bus.InUse(), 2u);
    ASSERT_TRUE(bus.ReturnItem(received));
    EXPECT_EQ(bus.TakeItem(), away[0]);  // the returned item is used first
    while (void* item = bus.Receive())
        bus.FreeItem(item);
    bus.FreeItem(away[0]);
}

TEST(TransportBusTest, BufferReturnsOnTheLastReferenceAcrossThreads)
{
    VNET::BufferBus bus(2000, 1024, "ReceivedMessagesBus");
    EXPECT_GE(bus.ItemSize(), sizeof(VNET::VnetMemoryBuffer) + 2000);
    EXPECT_EQ(bus.ItemSize() % 16, 0u);

    constexpr int kBuffers = 5000;
    std::thread consumer([&] {
        int seen = 0;
        for (uint64_t polls = 0; seen < kBuffers && polls < 4000000000ull; ++polls)
        {
            VNET::VnetMemoryBuffer* buffer = static_cast<VNET::VnetMemoryBuffer*>(bus.Receive());
            if (buffer == nullptr)
            {
                std::this_thread::yield();
                continue;
            }
            EXPECT_EQ(buffer->length, 4);
            EXPECT_EQ(buffer->Data()[3], uint8_t(seen));
            // Two events point into the datagram; only the second release returns it.
            bus.ConsumerRelease(buffer);
            bus.ConsumerRelease(buffer);
            ++seen;
        }
        EXPECT_EQ(seen, kBuffers);
    });
    for (int i = 0; i < kBuffers; ++i)
    {
        VNET::VnetMemoryBuffer* buffer = nullptr;
        for (int tries = 0; buffer == nullptr && tries < 100000000; ++tries)
            if ((buffer = bus.TakeBuffer()) == nullptr)
                std::this_thread::yield();
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->refCount.load(), 1u);
        EXPECT_EQ(buffer->capacity, 2000u);
        buffer->length = 4;
        buffer->Data()[3] = uint8_t(i);
        VNET::BufferBus::AddReference(*buffer);
        ASSERT_TRUE(bus.HandOver(buffer));
    }
    consumer.join();
    // On the creating side, too, only the last reference frees the buffer.
    VNET::VnetMemoryBuffer* local = bus.TakeBuffer();
    ASSERT_NE(local, nullptr);
    VNET::BufferBus::AddReference(*local);
    bus.ProducerRelease(local);
    EXPECT_EQ(local->refCount.load(), 1u);
    bus.ProducerRelease(local);
}
}  // namespace
