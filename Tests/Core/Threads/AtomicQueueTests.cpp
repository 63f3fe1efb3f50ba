#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/Core/Threads/AtomicStack.h"

namespace
{
    // Queue nodes change owners, so they are allocated the way the queue frees them.
    AtomicNode* NewNode(intptr_t a, intptr_t b = 0, intptr_t c = 0)
    {
        AtomicNode* node = static_cast<AtomicNode*>(VEZOD_MALLOC_ALIGNED(kMemThread, sizeof(AtomicNode), 16));
        node->m_Next = nullptr;
        node->data[0] = reinterpret_cast<void*>(a);
        node->data[1] = reinterpret_cast<void*>(b);
        node->data[2] = reinterpret_cast<void*>(c);
        return node;
    }

    intptr_t Word(const AtomicNode* node, int i) { return reinterpret_cast<intptr_t>(node->data[i]); }
}

TEST(AtomicQueue, DequeueReturnsTheFormerDummyCarryingThePayload)
{
    AtomicQueue* queue = CreateAtomicQueue();
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(queue->Dequeue(), nullptr);

    AtomicNode* first = NewNode(1, 2, 3);
    EXPECT_EQ(queue->Front(), nullptr);
    queue->Enqueue(first);
    EXPECT_FALSE(queue->IsEmpty());
    EXPECT_EQ(queue->Front(), first);
    AtomicNode* received = queue->Dequeue();
    ASSERT_NE(received, nullptr);
    EXPECT_NE(received, first);
    EXPECT_EQ(Word(received, 0), 1);
    EXPECT_EQ(Word(received, 1), 2);
    EXPECT_EQ(Word(received, 2), 3);
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(queue->Tag(), 1u);

    // The enqueued node is now the dummy: the next dequeue hands it out.
    queue->Enqueue(received);
    AtomicNode* again = queue->Dequeue();
    EXPECT_EQ(again, first);
    EXPECT_EQ(Word(again, 0), 1);
    VEZOD_FREE(kMemThread, again);
    DestroyAtomicQueue(queue);  // frees the dummy, `received`
}

TEST(AtomicQueue, EnqueueAllKeepsChainOrder)
{
    AtomicQueue queue;
    queue.Enqueue(NewNode(10));
    AtomicNode* a = NewNode(11);
    AtomicNode* b = NewNode(12);
    AtomicNode* c = NewNode(13);
    a->m_Next = b;
    b->m_Next = c;
    queue.EnqueueAll(a, c);
    std::vector<intptr_t> order;
    while (AtomicNode* node = queue.Dequeue())
    {
        order.push_back(Word(node, 0));
        VEZOD_FREE(kMemThread, node);
    }
    EXPECT_EQ(order, (std::vector<intptr_t>{10, 11, 12, 13}));
}

// Four producers and four consumers: every item arrives once, and each consumer
// sees every producer's items in the order they were enqueued. Nodes are recycled
// through a pool as the job queue does: a consumer that lost a race may still read
// a node it saw as head, so nodes must stay nodes while the queue is in use.
TEST(AtomicQueue, EightThreadsDeliverEveryItemOnceInProducerOrder)
{
    const int kProducers = 4;
    const int kConsumers = 4;
    const int kItems = 5000;
    AtomicQueue queue;
    AtomicStack pool;
    std::atomic<int> allocated(0);
    std::vector<std::atomic<int>> seen(kProducers * kItems);
    for (std::atomic<int>& s : seen)
        s = 0;
    std::atomic<int> consumed(0);
    std::atomic<int> orderErrors(0);
    // A lost item would keep the consumers spinning: the bound ends them, long
    // enough for eight spinning threads under a sanitizer on a loaded machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);

    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back([&, p] {
            for (int i = 0; i < kItems; ++i)
            {
                AtomicNode* node = pool.Pop();
                if (!node)
                {
                    node = NewNode(0);
                    allocated.fetch_add(1);
                }
                // A recycled node may still be read by a dequeuer that lost its race
                // on it a moment ago, so its payload is stored atomically.
                __atomic_store_n(&node->data[0], reinterpret_cast<void*>(intptr_t(p)), __ATOMIC_RELAXED);
                __atomic_store_n(&node->data[1], reinterpret_cast<void*>(intptr_t(i)), __ATOMIC_RELAXED);
                queue.Enqueue(node);
            }
        });
    for (int c = 0; c < kConsumers; ++c)
        threads.emplace_back([&] {
            std::vector<int> last(kProducers, -1);
            while (consumed.load() < kProducers * kItems && std::chrono::steady_clock::now() < deadline)
            {
                AtomicNode* node = queue.Dequeue();
                if (!node)
                    continue;
                int producer = int(Word(node, 0));
                int index = int(Word(node, 1));
                if (producer < 0 || producer >= kProducers || index < 0 || index >= kItems)
                {
                    orderErrors.fetch_add(1);
                    continue;
                }
                if (index <= last[producer])
                    orderErrors.fetch_add(1);
                last[producer] = index;
                seen[producer * kItems + index].fetch_add(1);
                consumed.fetch_add(1);
                pool.Push(node);
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(consumed.load(), kProducers * kItems);
    EXPECT_EQ(orderErrors.load(), 0);
    int wrong = 0;
    for (std::atomic<int>& s : seen)
        wrong += s.load() != 1;
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(queue.IsEmpty());
    int pooled = 0;
    while (AtomicNode* node = pool.Pop())
    {
        VEZOD_FREE(kMemThread, node);
        ++pooled;
    }
    // Every node but the one left as the queue's dummy came back.
    EXPECT_EQ(pooled, allocated.load());
}
