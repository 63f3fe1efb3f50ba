// A file handed out in blocks of a fixed size, read through the asynchronous read
// manager into two block buffers; locking block b also starts reading block b + 1
// into the other buffer, so a sequential reader finds each next block already loading.
// Whole-block reads bypass the buffers (DirectRead). Serialized files read through
// one of these with 7168-byte blocks.
//
// The reader never hands out stale bytes as good data: a block whose read failed and a
// direct read that fails or would run past the end of the file come back as zeros and
// set the out-of-bounds flag (logged once per reader), and a read past the end is
// never issued.
//
// Used by one thread at a time; its buffers are written by the read thread, and the
// owner touches a buffer only after waiting for its command.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Objects/Transfer/CacheReaderBase.h"

class FileCacherRead : public CacheReaderBase
{
public:
    enum { kDefaultBlockSize = 7168 };

    // The path is made absolute and the file's size taken now. The cache count is
    // accepted and not used: there are always two block buffers.
    FileCacherRead(const std::string& path, uint32_t blockSize, int cacheCount = 2);
    // Waits for reads in flight, frees the buffers and has the read thread close the
    // file, so that its handle does not stay open in the thread's cache.
    ~FileCacherRead() override;

    // Copies size bytes at position straight into the destination.
    void DirectRead(void* destination, size_t position, size_t size) override;
    // Makes the block available as [begin, end). A block at or beyond the end of the
    // file is empty (begin == end) and issues no read.
    void LockCacheBlock(int block, const uint8_t*& begin, const uint8_t*& end) override;
    void UnlockCacheBlock(int block) override;
    size_t GetCacheSize() const override { return m_BlockSize; }
    const char* GetPathName() const override { return m_Path.c_str(); }
    // The size taken at construction.
    size_t GetFileLength() const override { return m_FileSize; }

    // Some read failed or asked for bytes past the end of the file; what it handed out
    // was zeros.
    bool IsOutOfBounds() const { return m_OutOfBounds.load(std::memory_order_relaxed); }

private:
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    struct CacheBlock
    {
        uint8_t* buffer;
        // The block it holds or is loading; -1 for none.
        int index;
        // Bookkeeping of Lock/UnlockCacheBlock.
        int locked;
    };
    enum { kBlockCount = 2 };

    // The slot that holds (or now loads) the block.
    int RequestBlock(int block);
    // Issues the read of the block into the slot; false (nothing issued) when the block
    // starts at or after the end of the file.
    bool Request(int block, AsyncReadCommand& command, CacheBlock& cache);
    bool IsInProgress(int slot) const { return m_Commands[slot].GetStatus() == AsyncReadCommand::kInProgress; }
    bool BlockIsInFile(int block) const;
    // Zeroes what a failed read handed out and flags the reader; the first failure of a
    // reader is logged when asked.
    void ReportFailedRead(void* destination, uint64_t position, size_t size, bool log);
    uint8_t* AllocateBlock();
    void DeallocateBlock(uint8_t* block);

    uint32_t m_BlockSize;
    uint32_t m_FileSize;
    std::string m_Path;
    CacheBlock m_Blocks[kBlockCount];
    AsyncReadCommand m_Commands[kBlockCount];
    AsyncReadCommand m_DirectCommand;
    std::atomic<bool> m_OutOfBounds;
    bool m_LoggedFailure;
};
