// A lock-free FIFO of caller-owned nodes, safe for any number of producers and
// consumers.
//
// The queue always holds one dummy node at its head; an empty queue is a head
// whose link is null. Dequeue hands the caller the former dummy carrying the
// payload (the three data words) of the first real node, and that node becomes the
// new dummy. Nodes therefore change owners: the queue allocates the first dummy and
// frees whichever node is left at the tail when it is destroyed, so every node
// given to a queue must be allocated under label Thread (16-byte alignment) and
// every node received from it freed the same way.
//
// A consumer that loses a race may still read the links and data of nodes it saw a
// moment ago. Nodes may be reused (enqueued again, pooled on an AtomicStack) as
// soon as they are received, but must not go back to a general allocator while
// other threads may still dequeue from the same queue.
#pragma once

#include "Runtime/Core/Threads/Atomic128.h"
#include "Runtime/Core/Threads/AtomicNode.h"

// The head and the tail live on cache lines of their own: consumers swap the
// head and producers exchange the tail, and on one line every enqueue would
// stall the consumers' swaps (and theirs the producer).
class alignas(64) AtomicQueue
{
public:
    // Allocates the first dummy. When that fails the queue stays unusable (IsValid false).
    AtomicQueue();
    // Frees the node at the tail (the dummy, when the queue is empty).
    ~AtomicQueue();
    AtomicQueue(const AtomicQueue&) = delete;
    AtomicQueue& operator=(const AtomicQueue&) = delete;

    bool IsValid() const { return m_Tail != nullptr; }
    void Enqueue(AtomicNode* node);
    // Appends a chain already linked from first to last.
    void EnqueueAll(AtomicNode* first, AtomicNode* last);
    // A node carrying the oldest payload, or null when empty.
    AtomicNode* Dequeue();
    // The same in one attempt: also null when another consumer took the
    // oldest node first.
    AtomicNode* TryDequeue();
    bool IsEmpty() const;
    // The oldest node, or null when empty. Another consumer may take it at
    // any time, so what it holds may be read (atomically) but not trusted:
    // it may already carry a later payload.
    AtomicNode* Front() const;

    uint32_t Tag() const { return AtomicLoadTaggedTag(&m_Head); }

private:
    AtomicNode* Take(bool untilTaken);

    alignas(64) atomic_word2 m_Head;  // {dummy node, tag}
    alignas(64) AtomicNode* m_Tail;   // swapped with an atomic exchange
};

AtomicQueue* CreateAtomicQueue();
void DestroyAtomicQueue(AtomicQueue* queue);
