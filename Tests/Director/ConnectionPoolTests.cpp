// The connection pool on its own: buckets made on demand and refilled in bulk,
// the bucket moves of a growing list, and lists handed out and taken back by
// eight threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Director/ConnectionPool.h"

namespace
{
TEST(ConnectionPool, AnEmptyBucketMakesAListOnDemandAndIsRefilledAtTheNextGrowth)
{
    ConnectionPool pool;
    pool.InitializePool(0, 1.0f);
    // With nothing free, the pool makes just this one list and records a request; the bulk refill
    // waits for GrowEmptyBuckets.
    ConnectionList* first = pool.Allocate(0);
    EXPECT_TRUE(pool.NeedsGrowing());
    EXPECT_EQ(1, pool.CreatedCount(0));
    EXPECT_EQ(1, pool.InFlightCount(0));
    EXPECT_EQ(4u, first->m_Inputs.capacity());
    EXPECT_EQ(4u, first->m_Outputs.capacity());
    // The refill adds as many lists as the bucket has made so far: 1 made, 1 more, 2 in all.
    pool.GrowEmptyBuckets();
    EXPECT_FALSE(pool.NeedsGrowing());
    EXPECT_EQ(1, pool.FreeCount(0)) << "bucket 0 receives one more free list";
    EXPECT_EQ(0, pool.FreeCount(1)) << "a bucket that never made a list is left alone";
    EXPECT_EQ(2, pool.CreatedCount(0));
    EXPECT_EQ(1, pool.NumInFlightConnections());

    // The refilled list is handed out without a new allocation or a request.
    ConnectionList* second = pool.Allocate(0);
    EXPECT_FALSE(pool.NeedsGrowing());
    EXPECT_EQ(2, pool.CreatedCount(0));
    // Both out, the bucket is empty again: a third is made and doubles it later.
    ConnectionList* third = pool.Allocate(0);
    EXPECT_TRUE(pool.NeedsGrowing());
    // Three lists exist and all are out, so three more are made: 6 created, 3 of them free.
    pool.GrowEmptyBuckets();
    EXPECT_EQ(3, pool.FreeCount(0));
    EXPECT_EQ(6, pool.CreatedCount(0));
    for (ConnectionList* list : {first, second, third})
        pool.Free(list);
    EXPECT_EQ(0, pool.NumInFlightConnections());
    EXPECT_EQ(6, pool.FreeCount(0));
    pool.ClearUnsafe();
    EXPECT_EQ(0, pool.FreeCount(0));
}

TEST(ConnectionPool, AHandedOutListComesBackEmptyButKeepsItsArrays)
{
    ConnectionPool pool;
    ConnectionList* list = pool.Allocate(2);
    list->m_Inputs.push_back({0.5f, nullptr});
    list->m_Outputs.push_back({0.0f, kPlayerSentinel});
    pool.Free(list);
    ConnectionList* again = pool.Allocate(2);
    // The bucket's only list went back to it, so the same pointer shows reuse rather than a new
    // allocation.
    EXPECT_EQ(list, again);
    EXPECT_EQ(0u, again->m_Inputs.size());
    EXPECT_EQ(0u, again->m_Outputs.size());
    // Capacity is 4 << bucket, so bucket 2 gives 16, and clearing the list does not shrink it.
    EXPECT_EQ(16u, again->m_Inputs.capacity());
    pool.Free(again);
}

TEST(ConnectionPool, SwitchBucketMovesUpAndDoublesInTheLastBucket)
{
    ConnectionPool pool;
    ConnectionList* list = pool.Allocate(0);
    for (int i = 0; i < 3; ++i)
        list->m_Inputs.push_back({static_cast<float>(i), nullptr});
    list->m_Outputs.push_back({0.0f, kPlayerSentinel});
    // Starting at 4 in bucket 0, the first four moves reach 64 in bucket 4. The last two steps
    // stay there and double the arrays to 128 and 256.
    const size_t capacities[] = {8, 16, 32, 64, 128, 256};
    for (int step = 0; step < 6; ++step)
    {
        // Use only the returned list afterwards: for the first four steps it is a different
        // object, and the old one has gone back to the pool.
        ConnectionList* moved = pool.SwitchBucket(list);
        EXPECT_EQ(step < 4 ? step + 1 : 4, moved->m_Bucket);
        EXPECT_EQ(capacities[step], moved->m_Inputs.capacity());
        EXPECT_EQ(capacities[step], moved->m_Outputs.capacity());
        // Both arrays grow together, and their entries are carried over in order.
        ASSERT_EQ(3u, moved->m_Inputs.size());
        EXPECT_EQ(2.0f, moved->m_Inputs[2].m_Weight);
        EXPECT_EQ(kPlayerSentinel, moved->m_Outputs[0].m_Playable);
        EXPECT_EQ(step < 4, moved != list) << "only the last bucket grows in place";
        list = moved;
    }
    // The count is still 1 after six switches, so every list left behind was given back.
    EXPECT_EQ(1, pool.NumInFlightConnections());
    pool.Free(list);
}

TEST(ConnectionPool, EightThreadsHandListsOutAndBackWithoutLosingCount)
{
    ConnectionPool pool;
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&pool, &ready, t]() {
            ready.fetch_add(1);
            // Each thread spins until all eight have started, so that they really compete for the
            // buckets.
            while (ready.load() < kThreads)
            {
            }
            ConnectionList* held[4] = {};
            for (int round = 0; round < kRounds; ++round)
            {
                // The slot is a reference into held, so a thread keeps up to four lists and frees
                // each one four rounds after taking it.
                ConnectionList*& slot = held[round % 4];
                if (slot != nullptr)
                    pool.Free(slot);
                // Adding the thread's index makes the threads visit the buckets out of step, while
                // all of them still use every bucket.
                slot = pool.Allocate((round + t) % ConnectionPool::kBucketCount);
                // Each list is owned by this thread alone while handed out.
                slot->m_Inputs.push_back({static_cast<float>(t), nullptr});
                // A list also held by another thread, or returned without being cleared, would
                // show a second entry or a foreign weight.
                if (slot->m_Inputs.size() != 1 || slot->m_Inputs[0].m_Weight != static_cast<float>(t))
                    std::abort();
            }
            // 2000 rounds have filled all four slots, so no null is freed here.
            for (ConnectionList* list : held)
                pool.Free(list);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The counters are compared only after the joins, when no list can still be moving.
    EXPECT_EQ(0, pool.NumInFlightConnections());
    int created = 0;
    int free = 0;
    for (int b = 0; b < ConnectionPool::kBucketCount; ++b)
    {
        created += pool.CreatedCount(b);
        free += pool.FreeCount(b);
    }
    EXPECT_EQ(created, free) << "every list made is back in its bucket";
    // At most 32 lists are out at once, so no bucket ever makes more than 32.
    EXPECT_LE(created, kThreads * 4 * ConnectionPool::kBucketCount);
}
}  // namespace
