// A lock-free LIFO of caller-owned nodes, safe from any number of threads.
#pragma once

#include "Runtime/Core/Threads/Atomic128.h"
#include "Runtime/Core/Threads/AtomicNode.h"

class alignas(16) AtomicStack
{
public:
    AtomicStack() : m_Top(0) {}
    AtomicStack(const AtomicStack&) = delete;
    AtomicStack& operator=(const AtomicStack&) = delete;

    void Push(AtomicNode* node);
    // Pushes a chain already linked from first to last.
    void PushAll(AtomicNode* first, AtomicNode* last);
    // The top node, or null when empty (the word is then left untouched).
    AtomicNode* Pop();
    // Takes the whole chain; returns its top, or null when empty.
    AtomicNode* PopAll();
    bool IsEmpty() const { return AtomicLoadTaggedPointer(&m_Top) == nullptr; }

    AtomicNode* Top() const { return static_cast<AtomicNode*>(AtomicLoadTaggedPointer(&m_Top)); }
    // The change counter: advanced by every successful push and pop.
    uint32_t Tag() const { return AtomicLoadTaggedTag(&m_Top); }

private:
    atomic_word2 m_Top;
};

static_assert(alignof(AtomicStack) == 16, "cmpxchg16b needs a 16-byte aligned word");

// A stack on the heap (label Thread), empty.
AtomicStack* CreateAtomicStack();
void DestroyAtomicStack(AtomicStack* stack);
