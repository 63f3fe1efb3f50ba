#include "Runtime/Core/Threads/AtomicStack.h"

#include "Runtime/Core/Memory/MemoryMacros.h"

namespace
{
// After a lost swap, wait a little longer each time before the next try.
// Retrying at once makes every contending thread pull the top's cache line
// (and the top node's, for its link) again, so that with several threads on
// one stack most swaps fail and the stack runs slower the more threads use it.
class SwapBackoff
{
public:
    void Lost()
    {
        for (unsigned i = 0; i < m_Pauses; ++i)
            __builtin_ia32_pause();
        if (m_Pauses < kMaximumPauses)
            m_Pauses *= 2;
    }

private:
    static constexpr unsigned kMaximumPauses = 64;
    unsigned m_Pauses = 1;
};
}

void AtomicStack::Push(AtomicNode* node)
{
    PushAll(node, node);
}

void AtomicStack::PushAll(AtomicNode* first, AtomicNode* last)
{
    atomic_word2 current = AtomicLoadTaggedWordTorn(&m_Top);
    SwapBackoff backoff;
    for (;;)
    {
        last->SetNext(static_cast<AtomicNode*>(TaggedWordPointer(current)));
        atomic_word2 next = MakeTaggedWord(first, TaggedWordTag(current) + 1);
        if (AtomicCompareExchangeTaggedWord(&m_Top, current, next))
            return;
        backoff.Lost();
    }
}

AtomicNode* AtomicStack::Pop()
{
    atomic_word2 current = AtomicLoadTaggedWordTorn(&m_Top);
    SwapBackoff backoff;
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
        backoff.Lost();
        // The word seen by the lost swap may be old by now.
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
