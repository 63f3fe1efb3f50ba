#include "Runtime/Core/Threads/AtomicQueue.h"

#include "Runtime/Core/Memory/MemoryMacros.h"

#include <cstring>

AtomicQueue::AtomicQueue()
    : m_Head(0), m_Tail(nullptr)
{
    AtomicNode* dummy = static_cast<AtomicNode*>(VEZOD_MALLOC_ALIGNED(kMemThread, sizeof(AtomicNode), 16));
    if (!dummy)
        return;
    memset(dummy, 0, sizeof(AtomicNode));
    m_Head = MakeTaggedWord(dummy, 0);
    m_Tail = dummy;
}

AtomicQueue::~AtomicQueue()
{
    VEZOD_FREE(kMemThread, m_Tail);
}

void AtomicQueue::Enqueue(AtomicNode* node)
{
    EnqueueAll(node, node);
}

void AtomicQueue::EnqueueAll(AtomicNode* first, AtomicNode* last)
{
    last->SetNext(nullptr);
    AtomicNode* previous = __atomic_exchange_n(&m_Tail, last, __ATOMIC_SEQ_CST);
    // Between the exchange and this store the chain is not reachable from the head:
    // consumers see the queue end at the previous tail until it is linked.
    previous->SetNext(first);
}

AtomicNode* AtomicQueue::Dequeue()
{
    return Take(true);
}

AtomicNode* AtomicQueue::TryDequeue()
{
    return Take(false);
}

AtomicNode* AtomicQueue::Take(bool untilTaken)
{
    atomic_word2 current = AtomicLoadTaggedWordTorn(&m_Head);
    LostRaceBackoff backoff;
    for (;;)
    {
        AtomicNode* head = static_cast<AtomicNode*>(TaggedWordPointer(current));
        AtomicNode* next = head->Next();
        if (!next)
            return nullptr;
        // Read the payload before the swap: once the swap succeeds another consumer
        // may dequeue `next` and overwrite it with the payload behind it.
        void* payload[3];
        for (int i = 0; i < 3; ++i)
            payload[i] = __atomic_load_n(&next->data[i], __ATOMIC_RELAXED);
        atomic_word2 replacement = MakeTaggedWord(next, TaggedWordTag(current) + 1);
        if (AtomicCompareExchangeTaggedWord(&m_Head, current, replacement))
        {
            // Atomic stores: a consumer that lost the race may still be reading them.
            for (int i = 0; i < 3; ++i)
                __atomic_store_n(&head->data[i], payload[i], __ATOMIC_RELAXED);
            return head;
        }
        if (!untilTaken)
            return nullptr;
        // Another consumer took the node, and is likely to take the next one.
        backoff.Wait();
        current = AtomicLoadTaggedWordTorn(&m_Head);
    }
}

bool AtomicQueue::IsEmpty() const
{
    const AtomicNode* head = static_cast<const AtomicNode*>(AtomicLoadTaggedPointer(&m_Head));
    return !head || head->Next() == nullptr;
}

AtomicNode* AtomicQueue::Front() const
{
    const AtomicNode* head = static_cast<const AtomicNode*>(AtomicLoadTaggedPointer(&m_Head));
    return head ? head->Next() : nullptr;
}

AtomicQueue* CreateAtomicQueue()
{
    void* memory = VEZOD_MALLOC_ALIGNED(kMemThread, sizeof(AtomicQueue), alignof(AtomicQueue));
    if (!memory)
        return nullptr;
    AtomicQueue* queue = new (memory) AtomicQueue();
    if (!queue->IsValid())
    {
        DestroyAtomicQueue(queue);
        return nullptr;
    }
    return queue;
}

void DestroyAtomicQueue(AtomicQueue* queue)
{
    if (!queue)
        return;
    queue->~AtomicQueue();
    VEZOD_FREE(kMemThread, queue);
}
