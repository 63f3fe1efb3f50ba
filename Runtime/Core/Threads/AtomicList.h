// A {node, tag} word from which the job queue builds its per-group job lists.
// Init, Touch and Reset are stores meant for the list's owner; the rest is safe
// from any thread.
#pragma once

#include "Runtime/Core/Threads/Atomic128.h"
#include "Runtime/Core/Threads/AtomicNode.h"

class alignas(16) AtomicList
{
public:
    void Init() { AtomicStoreTaggedWord(&m_Word, MakeTaggedWord(nullptr, 0)); }
    uint32_t Tag() const { return AtomicLoadTaggedTag(&m_Word); }
    AtomicNode* Peek() const { return static_cast<AtomicNode*>(AtomicLoadTaggedPointer(&m_Word)); }
    // The node and its tag from one untorn read. Waiters call this while
    // workers finish the group's jobs, so it must not write the line.
    AtomicNode* Load(uint32_t& tag) const
    {
        atomic_word2 word = AtomicLoadTaggedWordConsistent(&m_Word);
        tag = TaggedWordTag(word);
        return static_cast<AtomicNode*>(TaggedWordPointer(word));
    }
    void Touch(uint32_t tag) { AtomicStoreTaggedWord(&m_Word, MakeTaggedWord(nullptr, tag)); }
    void Reset(AtomicNode* node, uint32_t tag) { AtomicStoreTaggedWord(&m_Word, MakeTaggedWord(node, tag)); }
    // Touch and Reset for an owner that knows the other half: Touch of a list
    // that already holds no node, Reset that keeps the tag. One store of one
    // half instead of a locked swap.
    void TouchEmpty(uint32_t tag) { AtomicStoreTaggedTag(&m_Word, tag); }
    void ResetNode(AtomicNode* node) { AtomicStoreTaggedPointer(&m_Word, node); }
    // Replaces {node, tag} by {null, tag + 1}: the node on success, null when the word
    // had changed.
    AtomicNode* Clear(AtomicNode* node, uint32_t tag)
    {
        atomic_word2 expected = MakeTaggedWord(node, tag);
        if (AtomicCompareExchangeTaggedWord(&m_Word, expected, MakeTaggedWord(nullptr, tag + 1)))
            return node;
        return nullptr;
    }
    // One processor pause, for spin loops.
    static void Relax() { __builtin_ia32_pause(); }

private:
    atomic_word2 m_Word = 0;
};
