// A heap that takes every block straight from the system, with the padded header in
// front of it, and records each live block in a table so that Contains can answer
// for any pointer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/PaddedBlockHeader.h"
#include "Runtime/Core/Threads/Mutex.h"

// The live-allocation table: one presence bit per 16-byte step of the user address
// space (47 bits on x86-64), as a radix tree whose nodes exist only while some block
// lies below them. Levels, by bits of the pointer: 38-46, 29-37, 20-28, 13-19, and a
// leaf of 8 words whose bits 4-12 pick the bit. Each node carries one extra word,
// the number of live blocks below it; nodes are released when it drops to 0.
class AllocationTable
{
public:
    static constexpr int kAddressBits = 47;
    static constexpr int kLevelCount = 5;

    AllocationTable() : m_Root(nullptr) {}
    ~AllocationTable();
    AllocationTable(const AllocationTable&) = delete;
    AllocationTable& operator=(const AllocationTable&) = delete;

    // Sets the pointer's bit. Adds the bytes of nodes it took to bookkeeping; false
    // (nothing changed) when a node could not be taken or the pointer lies outside the
    // covered address space.
    bool Insert(const void* p, size_t& bookkeeping);
    // Clears the pointer's bit; false when it was not set.
    bool Erase(const void* p, size_t& bookkeeping);
    bool Contains(const void* p) const;
    // Bytes of one node at a level (its entries plus the count word).
    static size_t GetNodeSize(int level);

private:
    uintptr_t* m_Root;
};

template<class LLAllocator>
class VezodDefaultAllocator : public BaseAllocator
{
public:
    // What every block is charged in the statistics: the header words and the pad of
    // the default 16-byte alignment.
    static constexpr size_t kOverheadSize = 16 + PaddedBlockHeader::kHeaderSize - 1;

    explicit VezodDefaultAllocator(const char* name) : BaseAllocator(name) {}
    ~VezodDefaultAllocator() override {}

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

    void* AddHeaderAndFooter(void* block, size_t size, int align) const;
    // False when the table could not record the block (nothing changed).
    bool RegisterAllocation(const void* p);
    // False when the pointer is not a live block of this allocator.
    bool RegisterDeallocation(const void* p);
    size_t GetOverheadSize(const void*) const { return kOverheadSize; }

private:
    bool RegisterAllocation(const void* p, size_t size);
    bool RegisterDeallocation(const void* p, size_t size);
    void* ReallocateByCopy(void* p, size_t oldSize, size_t size, int align);

    AllocationTable m_Table;
    mutable Mutex m_Mutex;
};
