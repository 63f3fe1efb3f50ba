#include "Runtime/Core/Threads/AtomicStack.h"

#include "Runtime/Core/Memory/MemoryMacros.h"


void AtomicStack::Push(AtomicNode* node)
{
    PushAll(node, node);
}

void AtomicStack::PushAll(AtomicNode* first, AtomicNode* last)
{
    atomic_word2 current = AtomicLoadTaggedWordTorn(&m_Top);
    for (;;)
    {
        last->SetNext(static_cast<AtomicNode*>(TaggedWordPointer(current)));
        atomic_word2 next = MakeTaggedWord(first, TaggedWordTag(current) + 1);
        if (AtomicCompareExchangeTaggedWord(&m_Top, current, next))
            return;
    }
}

AtomicNode* AtomicStack::Pop()
{
    atomic_word2 current = AtomicLoadTaggedWordTorn(&m_Top);
    LostRaceBackoff backoff;
    for (;;)
    {
        AtomicNode* top = static_cast<AtomicNode*>(TaggedWordPointer(current));
        if (!top)
            return nullptr;
        // The top may be popped and reused by another thread meanwhile: its link is
        // then stale, and the advanced tag makes the swap fail.
        atomic_word2 next = MakeTaggedWord(top->Next(), TaggedWordTag(current) + 1);
        if (AtomicCompareExchangeTaggedWord(&m_Top, current, next))
            return top;
        // Another thread popped first, and is likely to pop again.
        backoff.Wait();
        current = AtomicLoadTaggedWordTorn(&m_Top);
    }
}

AtomicNode* AtomicStack::PopAll()
{
    atomic_word2 current = AtomicLoadTaggedWordTorn(&m_Top);
    for (;;)
    {
        atomic_word2 next = MakeTaggedWord(nullptr, TaggedWordTag(current) + 1);
        if (AtomicCompareExchangeTaggedWord(&m_Top, current, next))
            return static_cast<AtomicNode*>(TaggedWordPointer(current));
    }
}

AtomicStack* CreateAtomicStack()
{
    // 16-byte alignment: the word is swapped with cmpxchg16b.
    void* memory = VEZOD_MALLOC_ALIGNED(kMemThread, sizeof(AtomicStack), 16);
    return memory ? new (memory) AtomicStack() : nullptr;
}

void DestroyAtomicStack(AtomicStack* stack)
{
    if (!stack)
        return;
    stack->~AtomicStack();
    VEZOD_FREE(kMemThread, stack);
}
