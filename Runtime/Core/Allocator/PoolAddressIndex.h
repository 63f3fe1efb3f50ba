// Which pool of which heap holds an address: a process-wide table over the address
// space in 64 KB steps. Every heap pool is mapped at a 64 KB boundary and spans whole
// steps, so each step belongs to at most one pool, and finding a block's pool is two
// dependent loads, without a lock and without looking at the heap that owns it (a
// free from another thread finds the owner's pool without touching the owner's
// data). Entries are set before a pool hands out its first block and cleared before
// its memory goes back to the system, so the pool of a live block is always found.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace PoolAddressIndex
{
    constexpr int kStepShift = 16;
    constexpr size_t kStepSize = size_t(1) << kStepShift;
    // 48-bit addresses in 64 KB steps: 2^32 steps, split into 2^16 tables of 2^16
    // entries. A table covers 4 GB of address space and is mapped (zero pages, only
    // the touched ones resident) the first time a pool lands there; tables are never
    // released, so a lookup never meets a table that goes away under it.
    constexpr int kAddressBits = 48;
    constexpr int kLeafBits = 16;
    constexpr int kRootBits = kAddressBits - kStepShift - kLeafBits;
    constexpr size_t kLeafEntries = size_t(1) << kLeafBits;

    struct Leaf
    {
        std::atomic<void*> entries[kLeafEntries];
    };
    extern std::atomic<Leaf*> g_Root[size_t(1) << kRootBits];

    // Enters every step of [start, start + size) (start and size multiples of the
    // step) as the pool's. False when a table of the index could not be had.
    bool Insert(const void* start, size_t size, void* pool);
    // Clears the steps of [start, start + size).
    void Erase(const void* start, size_t size);
    // The pool whose steps contain p, or null. The pool's own bounds decide whether p
    // lies inside its heap's part of the steps. Inline: every free asks it.
    inline void* Find(const void* p)
    {
        const uintptr_t step = reinterpret_cast<uintptr_t>(p) >> kStepShift;
        if (step >> (kRootBits + kLeafBits))
            return nullptr;
        Leaf* leaf = g_Root[step >> kLeafBits].load(std::memory_order_acquire);
        return leaf ? leaf->entries[step & (kLeafEntries - 1)].load(std::memory_order_acquire) : nullptr;
    }
}
