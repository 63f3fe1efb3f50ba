// The recycled port lists of playables: five buckets of growing capacity
// (4 << b ports in each direction), handed out and taken back lock-free from
// any thread. A bucket that runs empty makes a list on demand and asks for a
// bulk refill, which the main thread performs at the start of the next frame.
// Lists are never freed while the program runs.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/AtomicNode.h"
#include "Runtime/Core/Threads/AtomicStack.h"

class Playable;

// The player sentinel: an output port bound to a player holds this value and
// feeds no node.
Playable* const kPlayerSentinel = reinterpret_cast<Playable*>(static_cast<uintptr_t>(2));

inline bool IsPlayableNode(const Playable* playable)
{
    return playable != nullptr && playable != kPlayerSentinel;
}

struct PortConnection
{
    float m_Weight;
    Playable* m_Playable;
};

// One node's ports. The header links the list into its bucket while it is free.
struct ConnectionList : AtomicNode
{
    ConnectionList();

    dynamic_array<PortConnection> m_Inputs;
    dynamic_array<PortConnection> m_Outputs;
    int m_Bucket;
};

class ConnectionPool
{
public:
    static constexpr int kBucketCount = 5;

    ConnectionPool();
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // Empties the counts, sets the growth factor and clears the grow request.
    // The count is kept for the stored interface and not used. Call it only
    // while no list is handed out.
    void InitializePool(int count, float growthFactor);

    ConnectionList* CreateItem(int bucket);
    ConnectionList* Allocate(int bucket);
    void Free(ConnectionList* list);
    // A list of the next bucket holding the same ports (the old one is given
    // back), or, in the last bucket, the same list with both arrays doubled.
    ConnectionList* SwitchBucket(ConnectionList* list);
    // Main thread, between graph passes: refills every exhausted bucket.
    void GrowEmptyBuckets();
    // Shutdown only: frees every free list.
    void ClearUnsafe();
    void Destruct() { ClearUnsafe(); }

    int NumInFlightConnections() const;

    static constexpr int BucketCapacity(int bucket) { return 4 << bucket; }

    // Read by tests and the demonstration tool.
    int CreatedCount(int bucket) const { return m_Created[bucket].load(); }
    int InFlightCount(int bucket) const { return m_InFlight[bucket].load(); }
    bool NeedsGrowing() const { return m_NeedsGrowing.load() != 0; }
    float GrowthFactor() const { return m_GrowthFactor; }
    int FreeCount(int bucket) const;

private:
    float m_GrowthFactor;
    std::atomic<int32_t> m_NeedsGrowing;
    std::atomic<int32_t> m_Created[kBucketCount];
    std::atomic<int32_t> m_InFlight[kBucketCount];
    AtomicStack m_FreeLists[kBucketCount];
};
