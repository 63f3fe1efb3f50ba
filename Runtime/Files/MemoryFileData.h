// The bytes of a memory file: a reference-counted object shared by the tree node and
// every MemoryFile open over it. Each form has its own mutex around every read, write,
// resize and size query, and around the span between Lock and Unlock.
//
// Bytes the file never received read as zeros: gaps left by a write beyond the end,
// the unwritten part of a block, and bytes that a shorter SetLength cut off and a later
// one brings back. Stale heap contents never show through a file.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/ThreadSharedObject.h"
#include "Runtime/Core/Threads/Mutex.h"

class MemoryFileData : public ThreadSharedObject
{
public:
    explicit MemoryFileData(MemLabelId label) : ThreadSharedObject(label) {}

    // Takes the data's mutex and keeps it until Unlock (same thread). The pointer covers
    // the whole file and is null when the file is empty. False (mutex released) only
    // when memory for a contiguous view cannot be had.
    virtual bool Lock(uint8_t*& data) = 0;
    virtual void Unlock(uint8_t* data) = 0;
    // Answers the bytes copied; a request past the end is cut at the size.
    virtual uint64_t Read(uint64_t position, uint64_t count, void* destination) = 0;
    // Answers the bytes written (fewer than asked when storage cannot grow).
    virtual uint64_t Write(uint64_t position, uint64_t count, const void* source) = 0;
    // False when memory for the new length cannot be had.
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t Size() = 0;

    // Ends beyond this (64 GiB, more than a machine holds) are refused: a hostile
    // offset must fail, not reserve a block table of gigabytes.
    static const uint64_t kMaxSize = (uint64_t)1 << 36;
};

// Grows in fixed blocks while it is written; blocks never written cost nothing and read
// as zeros.
class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    enum { kDefaultBlockSize = 8192 };

    MultiBlocksMemoryFileData(MemLabelId label, uint32_t blockSize = kDefaultBlockSize);
    ~MultiBlocksMemoryFileData() override;

    bool Lock(uint8_t*& data) override;
    void Unlock(uint8_t* data) override;
    uint64_t Read(uint64_t position, uint64_t count, void* destination) override;
    uint64_t Write(uint64_t position, uint64_t count, const void* source) override;
    bool SetLength(uint64_t length) override;
    uint64_t Size() override;

    // Frees every block that lies wholly inside [from, to]; they read as zeros after.
    void FreeNotNeededData(uint64_t from, uint64_t to);
    // Frees the blocks at and beyond the count and sets the number of block slots.
    bool AdjustBlocksCount(size_t count);

    uint32_t GetBlockSize() const { return m_BlockSize; }
    size_t GetBlockSlotCount();
    bool IsBlockAllocated(size_t index);

private:
    bool AdjustBlocksCountLocked(size_t count);
    uint8_t* AllocateBlock();

    MemLabelId m_BlockLabel;
    uint32_t m_BlockSize;
    dynamic_array<uint8_t*> m_Blocks;
    uint64_t m_Size;
    Mutex m_Mutex;
};

// One contiguous buffer, which may be the caller's: borrowed bytes (owns false) are
// never freed and the file cannot be written beyond them; owned bytes are freed under
// the label.
class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    // Bytes with a size: the file serves them without copying. A size without bytes:
    // that much room is reserved and the file starts empty.
    SingleBlockMemoryFileData(MemLabelId label, void* bytes, uint64_t size, bool owns);
    ~SingleBlockMemoryFileData() override;

    bool Lock(uint8_t*& data) override;
    void Unlock(uint8_t* data) override;
    uint64_t Read(uint64_t position, uint64_t count, void* destination) override;
    uint64_t Write(uint64_t position, uint64_t count, const void* source) override;
    bool SetLength(uint64_t length) override;
    uint64_t Size() override;

    bool OwnsStorage() const { return m_Owns; }

private:
    // Grows owned (or copies borrowed) storage to the capacity; false without memory.
    bool Reallocate(uint64_t capacity);

    uint8_t* m_Data;
    uint64_t m_Size;
    uint64_t m_Capacity;
    bool m_Owns;
    Mutex m_Mutex;
};
