// The intrusive record every lock-free container links. The caller owns it.
#pragma once

#include <cstdint>

struct AtomicNode
{
    // The link is read by other threads while a push or pop is in flight, so it is
    // always accessed atomically.
    AtomicNode* m_Next;
    // Three words that belong to the user (the job queue keeps a job's function,
    // argument and group here). Pointer-sized so that they can hold pointers.
    void* data[3];

    AtomicNode* Next() const { return __atomic_load_n(&m_Next, __ATOMIC_ACQUIRE); }
    void SetNext(AtomicNode* next) { __atomic_store_n(&m_Next, next, __ATOMIC_RELEASE); }
    // Sets the link and returns the previous one.
    AtomicNode* Link(AtomicNode* next) { return __atomic_exchange_n(&m_Next, next, __ATOMIC_ACQ_REL); }
};

static_assert(sizeof(AtomicNode) == 32, "a link and three pointer-sized data words");
