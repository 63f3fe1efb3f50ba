// Reads one archive container of any form and serves reads of its uncompressed data
// space to any number of threads at once.
//
// Raw blocks are read straight from the container. Compressed blocks are decoded into
// a cache shared by every reader thread: a chunk is decoded once, whole, and then
// shared read-only; a streamed block decodes front to back, one 128 KiB window at a
// time, and its entry belongs to one reader while that reader copies. Entries are
// claimed with an atomic busy flag and held with a reference count; an idle entry is
// handed to another block least recently used first.
//
// Locks: the storage mutex serialises reads of the container; the cache mutex guards
// the entry list and the claiming and is never held while decoding or waiting; the
// directory mutex guards a directory that is still being gathered from the data.
//
// Nothing read from the container is trusted. Limits (all refused at Initialize with
// the header message, or at the read with a false result):
//  - a chunk block decodes into one buffer of its size: at most kMaxChunkSize;
//  - the metadata block decodes into one buffer: at most kMaxMetadataSize;
//  - an LZMA stream gets a dictionary of at most its block's size, and none above
//    kMaxLzmaDictionarySize;
//  - every node lies inside the data space and every block inside the container;
//  - the cache holds at most kCacheBudget bytes of idle entries: past it idle entries
//    are recycled at once instead of after half a second, so beyond the budget there
//    is at most one entry per thread reading at that moment;
//  - a directory gathered from the data may take at most kMaxGatheredDirectory bytes.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/Compressor.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/Archives/ArchiveStorageHeader.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/IFile.h"

class FileSystemEntry;

class ArchiveStorageReader
{
public:
    static constexpr uint32_t kMaxChunkSize = 64u << 20;
    static constexpr uint32_t kMaxMetadataSize = 256u << 20;
    static constexpr uint32_t kMaxLzmaDictionarySize = 128u << 20;
    static constexpr uint64_t kCacheBudget = 32ull << 20;
    static constexpr uint64_t kMaxGatheredDirectory = 16ull << 20;
    // The window of a streamed block, and the stored bytes fetched at a time.
    static constexpr uint32_t kStreamWindowSize = 0x20000;

    // The outcome of filling a cache entry.
    enum CacheResult
    {
        kCacheFilled = 0,
        kCacheNoMoreData = 1,
        kCacheDecodeFailed = -1,
        kCacheReadFailed = -2,
    };

    struct CachedBlock
    {
        int blockIndex = -1;
        uint32_t windowStart = 0;
        dynamic_array<uint8_t> window{kMemFile};
        std::atomic<int> refCount{0};
        // 0 or 1, claimed by compare-and-swap.
        std::atomic<int> busy{0};
        // Seconds since start-up at the last release; read by other threads while
        // they look for an entry to recycle.
        std::atomic<double> lastUse{0.0};
        void* streamState = nullptr;
        CompressionType streamType = kCompressionNone;
        dynamic_array<uint8_t> input{kMemFile};
        uint32_t inputPosition = 0;
        uint32_t fetched = 0;
        // What the window and input buffers hold, counted against the cache budget.
        uint64_t heldBytes = 0;
    };

    ArchiveStorageReader();
    ~ArchiveStorageReader();

    // Builds an entry for the path and opens it.
    int Initialize(const char* path);
    // 0 opened, 1 the container is short (truncated, or its metadata damaged), -1 not
    // a container this reader knows, or one beyond its limits.
    int Initialize(const FileSystemEntry& entry);

    // Reads of the uncompressed data space. False for an offset at or past its end
    // (except a read of 0 bytes), or when a block cannot be read or decoded. A block
    // whose bytes end early (a container cut after it was opened, a stream that
    // decodes to less than its block's size) ends the read with true and the bytes
    // copied up to there, with an error naming the container.
    bool Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead);
    bool ReadBlock(uint32_t blockIndex, uint64_t offsetInBlock, uint64_t size, void* buffer, uint64_t* bytesRead);
    bool ReadFromStorage(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead);

    // The nodes whose path begins with the prefix, in directory order (the walk ends
    // at the first node that no longer matches after a match).
    bool Enumerate(const char* prefix, FileEntryList* results, FileEnumerationFlag flags);
    const ArchiveStorageHeader::Node* FindNode(const char* path);

    const ArchiveStorageHeader::Header& GetHeader() const { return m_Header; }
    const ArchiveStorageHeader::BlocksInfo& GetBlocksInfo() const { return m_BlocksInfo; }
    // Only complete directories are stable; while one is gathered from the data its
    // nodes change under the directory mutex.
    const ArchiveStorageHeader::DirectoryInfo& GetDirectoryInfo() const { return m_Directory; }
    bool IsDirectoryComplete() const { return m_DirectoryComplete.load(std::memory_order_acquire); }
    const dynamic_array<uint64_t>& GetUncompressedOffsets() const { return m_UncompressedOffsets; }
    uint64_t GetUncompressedSize() const { return m_UncompressedOffsets.empty() ? 0 : m_UncompressedOffsets.back(); }
    uint64_t GetDataOffset() const { return m_DataOffset; }

    const std::string& GetMountPrefix() const { return m_MountPrefix; }
    void SetMountPrefix(const std::string& prefix) { m_MountPrefix = prefix; }

    // For a container whose bytes are still arriving (the converter's input): bytes
    // not there yet read as "no further data" instead of failing, and the blocks are
    // not checked against the container's present size. Set before Initialize.
    void SetContainerStillArriving(bool arriving) { m_StillArriving = arriving; }

    // How long an idle entry stays with its block (0.5 seconds unless changed).
    void SetCacheRecycleAge(double seconds) { m_RecycleAge = seconds; }
    // Chunk blocks decoded so far, and entries ever created.
    uint64_t GetDecodedChunkCount() const { return m_DecodedChunks.load(); }
    size_t GetCacheEntryCount();

    // Lower-level steps, public for the converter and for tests.
    int ReadHeader();
    int ReadBlocksAndDirectory(FileAccessor& accessor);
    bool TryReadDirectoryInfoFromFile(IFile* file);
    void TryToReadDirectoryFromBlockData(uint64_t offset, const void* bytes, uint64_t count);
    CachedBlock* AcquireCachedBlock(uint32_t blockIndex, uint64_t offsetInBlock);
    CachedBlock* AcquireAndPrefillUnusedBlock(uint32_t blockIndex, CacheResult* result);
    CacheResult FillChunkCachedBlock(CachedBlock* block);
    CacheResult FillStreamCachedBlock(CachedBlock* block);
    void ReinitCachedBlock(CachedBlock* block, uint32_t blockIndex);
    void ReleaseCachedBlock(CachedBlock* block);
    Decompressor* GetDecompressor(uint32_t type);

private:
    ArchiveStorageReader(const ArchiveStorageReader&) = delete;
    ArchiveStorageReader& operator=(const ArchiveStorageReader&) = delete;

    void Reset();
    // Every node inside the data space, every block inside the limits.
    bool ValidateDirectory(const ArchiveStorageHeader::DirectoryInfo& directory) const;
    int ValidateBlocks();
    bool IsStreamed(uint32_t blockIndex) const;
    void ReportShortBlock(uint32_t blockIndex, uint64_t end);
    uint32_t BlockType(uint32_t blockIndex) const;
    void AccountHeldBytes(CachedBlock* block);
    void EndStream(CachedBlock* block);

    ArchiveStorageHeader::Header m_Header;
    ArchiveStorageHeader::BlocksInfo m_BlocksInfo;
    ArchiveStorageHeader::DirectoryInfo m_Directory;
    dynamic_array<uint64_t> m_UncompressedOffsets;
    dynamic_array<uint64_t> m_StoredOffsets;
    IFile* m_DirectoryFile;
    std::atomic<bool> m_DirectoryComplete;
    // A gathered directory that cannot be parsed within the limit: gathering stops.
    bool m_DirectoryRefused;
    FileAccessor m_Accessor;
    bool m_AccessorOpen;
    std::string m_ContainerName;
    uint64_t m_DataOffset;
    Mutex m_StorageMutex;
    std::string m_MountPrefix;
    bool m_SkipLegacyLzmaLength;
    bool m_StillArriving;
    dynamic_array<CachedBlock*> m_CachedBlocks;
    Mutex m_CacheMutex;
    Mutex m_DirectoryMutex;
    Mutex m_DecompressorMutex;
    Decompressor* m_Decompressors[5];
    double m_RecycleAge;
    std::atomic<uint64_t> m_CacheBytes;
    std::atomic<uint64_t> m_DecodedChunks;
};

// The open file of one directory node; reads go straight to the reader, which must
// outlive it.
class ArchiveReadFile : public IFile
{
public:
    ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveStorageHeader::Node* node);

    bool IsOpen() override { return true; }
    bool Close() override { return true; }
    bool Read(uint64_t position, uint64_t count, void* buffer, uint64_t& bytesRead) override;
    bool Read(uint64_t count, void* buffer, uint64_t& bytesRead) override;
    bool Write(uint64_t, uint64_t, const void*, uint64_t& bytesWritten) override
    {
        bytesWritten = 0;
        return false;
    }
    bool Write(uint64_t, const void*, uint64_t& bytesWritten) override
    {
        bytesWritten = 0;
        return false;
    }
    // A target at or past the node's size is refused.
    bool Seek(int64_t offset, FileOrigin origin) override;
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t) override { return false; }
    uint64_t Size() override { return m_Node->size; }
    bool Flush() override { return true; }

private:
    ArchiveStorageReader* m_Reader;
    const ArchiveStorageHeader::Node* m_Node;
    uint64_t m_Position;
};

// Opens an accessor over an IFile that belongs to no handler.
bool OpenAccessorOverFile(FileAccessor& accessor, IFile* file, MemLabelId label, bool ownsFile);
