/*
 * Recycles connection lists through one free list per capacity bucket. Allocate pops a list, or
 * creates one when the bucket is empty and raises a flag; GrowEmptyBuckets later sees that flag
 * and restocks the buckets that ran dry. A list that outgrows its bucket moves up through
 * SwitchBucket. Atomic counters track the lists created and those in use.
 */
#include "Runtime/Director/ConnectionPool.h"

#include <cassert>
#include <cmath>

#include "Runtime/Core/Memory/MemoryMacros.h"

ConnectionList::ConnectionList() : m_Inputs(kMemDynamicArray), m_Outputs(kMemDynamicArray), m_Bucket(0)
{
    m_Next = nullptr;
    data[0] = data[1] = data[2] = nullptr;
}

ConnectionPool::ConnectionPool() : m_GrowthFactor(1.0f), m_NeedsGrowing(0)
{
    for (int b = 0; b < kBucketCount; ++b)
    {
        m_Created[b] = 0;
        m_InFlight[b] = 0;
    }
}

ConnectionPool::~ConnectionPool()
{
    ClearUnsafe();
}

// The count plays no part, as lists are created on demand.
void ConnectionPool::InitializePool(int /*count*/, float growthFactor)
{
    for (int b = 0; b < kBucketCount; ++b)
    {
        m_Created[b] = 0;
        m_InFlight[b] = 0;
    }
    m_GrowthFactor = growthFactor;
    m_NeedsGrowing = 0;
}

// The new list is counted as in flight, so a caller that stores it instead of handing it out must
// take that count back.
ConnectionList* ConnectionPool::CreateItem(int bucket)
{
    assert(bucket >= 0 && bucket < kBucketCount);
    ConnectionList* list = VEZOD_NEW(ConnectionList, kMemDirector)();
    list->m_Inputs.reserve(BucketCapacity(bucket));
    list->m_Outputs.reserve(BucketCapacity(bucket));
    list->m_Bucket = bucket;
    m_Created[bucket].fetch_add(1);
    m_InFlight[bucket].fetch_add(1);
    return list;
}

ConnectionList* ConnectionPool::Allocate(int bucket)
{
    assert(bucket >= 0 && bucket < kBucketCount);
    ConnectionList* list = static_cast<ConnectionList*>(m_FreeLists[bucket].Pop());
    if (list != nullptr)
    {
        m_InFlight[bucket].fetch_add(1);
    }
    else
    {
        list = CreateItem(bucket);
        int32_t expected = m_NeedsGrowing.load();
        // A failed exchange loads the current value into expected, so the retry compares against
        // that and the flag ends up as 1 whatever it held.
        while (!m_NeedsGrowing.compare_exchange_strong(expected, 1))
        {
        }
    }
    // Free leaves the old connections in place, so a recycled list is emptied here.
    list->m_Inputs.clear();
    list->m_Outputs.clear();
    return list;
}

void ConnectionPool::Free(ConnectionList* list)
{
    if (list == nullptr)
        return;
    // The bucket is read before the push, because afterwards another Allocate may already own the
    // list.
    m_InFlight[list->m_Bucket].fetch_sub(1);
    m_FreeLists[list->m_Bucket].Push(list);
}

// The caller must go on with the returned pointer: except in the last bucket, where the list grows
// in place, the one passed in has been freed.
ConnectionList* ConnectionPool::SwitchBucket(ConnectionList* list)
{
    if (list->m_Bucket == kBucketCount - 1)
    {
        list->m_Inputs.reserve(list->m_Inputs.capacity() * 2);
        list->m_Outputs.reserve(list->m_Outputs.capacity() * 2);
        return list;
    }
    ConnectionList* next = Allocate(list->m_Bucket + 1);
    next->m_Inputs.assign(list->m_Inputs.begin(), list->m_Inputs.end());
    next->m_Outputs.assign(list->m_Outputs.begin(), list->m_Outputs.end());
    Free(list);
    return next;
}

void ConnectionPool::GrowEmptyBuckets()
{
    if (m_NeedsGrowing.load() == 0)
        return;
    for (int b = 0; b < kBucketCount; ++b)
    {
        const int created = m_Created[b].load();
        if (created == 0 || !m_FreeLists[b].IsEmpty())
            continue;
        // With 3 lists created, a factor of 1.0 makes 3 more and a factor of 0.5 makes 1.
        const int toMake = static_cast<int>(std::floor(created * m_GrowthFactor));
        for (int i = 0; i < toMake; ++i)
        {
            ConnectionList* list = CreateItem(b);
            m_InFlight[b].fetch_sub(1);
            m_FreeLists[b].Push(list);
        }
    }
    m_NeedsGrowing = 0;
}

// Reaches only lists that lie on a free list; those still in flight are not deleted.
void ConnectionPool::ClearUnsafe()
{
    for (int b = 0; b < kBucketCount; ++b)
    {
        while (AtomicNode* node = m_FreeLists[b].Pop())
        {
            ConnectionList* list = static_cast<ConnectionList*>(node);
            list->m_Inputs.clear_dealloc();
            list->m_Outputs.clear_dealloc();
            VEZOD_DELETE(list, kMemDirector);
        }
    }
}

int ConnectionPool::NumInFlightConnections() const
{
    // The counters are read one after another, so the sum is no snapshot while other threads
    // allocate or free.
    int sum = 0;
    for (int b = 0; b < kBucketCount; ++b)
        sum += m_InFlight[b].load();
    return sum;
}

int ConnectionPool::FreeCount(int bucket) const
{
    int count = 0;
    for (const AtomicNode* node = m_FreeLists[bucket].Top(); node != nullptr; node = node->Next())
        ++count;
    return count;
}
