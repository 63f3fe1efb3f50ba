/*
 * Keeps the two-level table that Find reads: Insert and Erase walk a range in 64 KB steps, turn
 * each address into a root and a leaf index, and store the pool or null in that entry. Leaf tables
 * are mapped on demand and published by compare-and-swap, so threads adding pools at once need no
 * lock.
 */
#include "Runtime/Core/Allocator/PoolAddressIndex.h"

#include <sys/mman.h>

#include <atomic>

std::atomic<PoolAddressIndex::Leaf*> PoolAddressIndex::g_Root[size_t(1) << PoolAddressIndex::kRootBits];

namespace
{
using PoolAddressIndex::g_Root;
using PoolAddressIndex::kAddressBits;
using PoolAddressIndex::kLeafBits;
using PoolAddressIndex::kLeafEntries;
using PoolAddressIndex::Leaf;

// Address 0x123456789000 is step 0x12345678, giving root 0x1234 and leaf 0x5678; an address above
// 48 bits is refused, as its root would overrun g_Root.
bool Split(const void* p, size_t& root, size_t& leaf)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if (address >> kAddressBits)
        return false;
    const uintptr_t step = address >> PoolAddressIndex::kStepShift;
    root = step >> kLeafBits;
    leaf = step & (kLeafEntries - 1);
    return true;
}

Leaf* LeafFor(size_t root)
{
    Leaf* leaf = g_Root[root].load(std::memory_order_acquire);
    if (leaf)
        return leaf;
    // Anonymous pages read as zero, so every entry starts out null.
    void* memory = mmap(nullptr, sizeof(Leaf), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
    Leaf* fresh = static_cast<Leaf*>(memory);
    // On failure the exchange loads the winner's table into leaf, which is returned below.
    if (g_Root[root].compare_exchange_strong(leaf, fresh, std::memory_order_acq_rel))
        return fresh;
    // Another thread mapped this table first.
    munmap(memory, sizeof(Leaf));
    return leaf;
}

template<class Visit>
bool ForEachStep(const void* start, size_t size, bool create, Visit visit)
{
    const char* p = static_cast<const char*>(start);
    for (size_t offset = 0; offset < size; offset += PoolAddressIndex::kStepSize)
    {
        size_t root = 0;
        size_t index = 0;
        if (!Split(p + offset, root, index))
            return false;
        Leaf* leaf = create ? LeafFor(root) : g_Root[root].load(std::memory_order_acquire);
        if (!leaf)
        {
            if (create)
                return false;
            // No table means no step here was ever entered, so Erase has nothing to clear.
            continue;
        }
        visit(leaf->entries[index]);
    }
    return true;
}
}

bool PoolAddressIndex::Insert(const void* start, size_t size, void* pool)
{
    // Tables are made for every step first, so that a failure leaves nothing entered.
    if (!ForEachStep(start, size, true, [](std::atomic<void*>&) {}))
        return false;
    // The release store pairs with Find's acquire load: whoever sees the pool pointer also sees
    // what was written to the pool before.
    return ForEachStep(start, size, false, [pool](std::atomic<void*>& entry) { entry.store(pool, std::memory_order_release); });
}

void PoolAddressIndex::Erase(const void* start, size_t size)
{
    ForEachStep(start, size, false, [](std::atomic<void*>& entry) { entry.store(nullptr, std::memory_order_release); });
}

