/*
 * Opens an archive container and serves reads by offset in its uncompressed data, as if the blocks
 * lay end to end with nothing compressed. Initialize parses the header, checks the block sizes and
 * builds prefix sums; Read uses those sums to find the blocks it needs and ReadBlock delivers the
 * bytes. Raw blocks are read straight from storage, while compressed ones pass through a shared
 * cache whose entries are guarded by a busy flag and a reference count. If a legacy container's
 * directory could not be read at opening, it is gathered from the bytes that Read returns.
 * ArchiveReadFile presents one node of the directory as a file on top of Read.
 */
#include "Runtime/Files/Archives/ArchiveStorageReader.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Files/MemoryFile.h"
#include "Runtime/Files/MemoryFileData.h"

using namespace ArchiveStorageHeader;

namespace
{
// A steady clock keeps the ages compared with m_RecycleAge correct when the wall clock is set
// forward or back.
double SecondsNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A chunk entry being filled by another thread: a decode takes tens of microseconds,
// so yield first and fall back to the 10 ms polling sleep only for long fills.
void WaitWhileBusy(std::atomic<int>& busy)
{
    // The acquire load pairs with the release stores that clear busy, so once this loop ends the
    // waiting thread also sees the window the other thread filled.
    for (int spins = 0; busy.load(std::memory_order_acquire) != 0; ++spins)
    {
        if (spins < 2000)
            sched_yield();
        else
            Thread::Sleep(0.01);
    }
}

// One byte of coding parameters, then the dictionary size as four little-endian bytes;
// FillStreamCachedBlock rewrites those four.
const uint32_t kLzmaPropsSize = 5;
// Floor for the rewritten dictionary size, 4096 bytes, used when the block itself is smaller than
// that.
const uint32_t kLzmaMinDictionary = 1u << 12;
const uint32_t kLegacyLzmaLengthSize = 8;

// Stored types beyond the known ones are not CompressionType values at all.
bool IsKnownCompression(uint32_t type)
{
    // Also the bounds check for m_Decompressors: the flags mask lets values up to 63 through, and
    // the type is used as an index there.
    return type <= kCompressionLz4HC;
}

// Assembled byte by byte, so the result does not depend on the host's byte order or on alignment:
// 00 00 10 00 gives 0x00100000, which is 1 MiB.
uint32_t LoadLittle32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void StoreLittle32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(value >> (8 * i));
}
}

// Lets the ArchiveStorageHeader functions, which take a FileAccessor, parse a file that is already
// open. Ownership is decided by ownsFile, which goes to the adapter; the directory gathering
// passes false because it keeps appending to the file after a failed parse.
bool OpenAccessorOverFile(FileAccessor& accessor, IFile* file, MemLabelId label, bool ownsFile)
{
    IFileAdapter* adapter = VEZOD_NEW(IFileAdapter, label)(file, label, ownsFile);
    FileSystemEntry entry;
    entry.m_AccessorHandler = adapter;
    return accessor.Open(entry, kFilePermissionRead, kFileAutoBehaviorNone);
}

ArchiveStorageReader::ArchiveStorageReader()
    : m_DirectoryFile(nullptr), m_DirectoryComplete(false), m_DirectoryRefused(false), m_AccessorOpen(false),
      m_DataOffset(0), m_SkipLegacyLzmaLength(false), m_StillArriving(false), m_CachedBlocks(kMemFile),
      m_RecycleAge(0.5), m_CacheBytes(0), m_DecodedChunks(0)
{
    for (Decompressor*& decompressor : m_Decompressors)
        decompressor = nullptr;
}

ArchiveStorageReader::~ArchiveStorageReader()
{
    // Must run before the decompressors are deleted, because ending a cached stream needs the
    // decompressor that made its state.
    Reset();
    for (Decompressor*& decompressor : m_Decompressors)
    {
        if (decompressor)
            VEZOD_DELETE(decompressor, kMemFile);
    }
}

// The state goes back to the decompressor named by streamType, so this must be called before
// streamType is changed. An entry without a state is left alone, which makes a second call
// harmless.
void ArchiveStorageReader::EndStream(CachedBlock* block)
{
    if (block->streamState)
    {
        Decompressor* decompressor = GetDecompressor(block->streamType);
        if (decompressor)
            decompressor->DecompressStreamDeinit(block->streamState);
        block->streamState = nullptr;
    }
}

// Returns the reader to its unopened state so that Initialize can be called again. No read may be
// in flight: the cache entries are deleted without looking at busy or refCount. The decompressors
// survive, as they depend only on the compression type, and m_StillArriving and m_RecycleAge keep
// their values.
void ArchiveStorageReader::Reset()
{
    for (CachedBlock* block : m_CachedBlocks)
    {
        EndStream(block);
        VEZOD_DELETE(block, kMemFile);
    }
    m_CachedBlocks.clear_dealloc();
    m_CacheBytes = 0;
    if (m_DirectoryFile)
        VEZOD_DELETE(m_DirectoryFile, kMemFile);
    if (m_AccessorOpen)
        m_Accessor.Close();
    m_AccessorOpen = false;
    m_Header = Header();
    m_BlocksInfo.blocks.clear();
    m_BlocksInfo.hash.Reset();
    m_Directory.nodes.clear();
    m_UncompressedOffsets.clear();
    m_StoredOffsets.clear();
    m_DirectoryComplete = false;
    m_DirectoryRefused = false;
    m_DataOffset = 0;
    m_SkipLegacyLzmaLength = false;
}

int ArchiveStorageReader::Initialize(const char* path)
{
    FileSystemEntry entry(path);
    return Initialize(entry);
}

// Answers with the same codes as the header functions. ValidateBlocks has to follow ReadHeader,
// which may still change the first block's stored size, and no Read works before the offsets built
// there exist.
int ArchiveStorageReader::Initialize(const FileSystemEntry& entry)
{
    Reset();
    m_ContainerName = entry.Path();
    if (!m_Accessor.Open(entry, kFilePermissionRead, kFileAutoBehaviorNone))
    {
        ErrorString(Format("Unable to open archive file: %s", m_ContainerName.c_str()).c_str());
        return -1;
    }
    m_AccessorOpen = true;
    int result = ReadHeader();
    if (result == 0)
        result = ValidateBlocks();
    if (result != 0)
    {
        // A result of 1 is passed on without a message, since it can simply mean that the bytes
        // are not all there yet.
        if (result == -1)
            ErrorString(Format("Unable to read header from archive file: %s", m_ContainerName.c_str()).c_str());
        m_Accessor.Close();
        m_AccessorOpen = false;
        return result;
    }
    return 0;
}

// Builds the two prefix sums that turn a block index into a position in the uncompressed and in
// the stored data. Blocks of 100, 0 and 50 uncompressed bytes give 0, 100, 100, 150; the extra
// last element is the total size.
int ArchiveStorageReader::ValidateBlocks()
{
    size_t count = m_BlocksInfo.blocks.size();
    if (!m_UncompressedOffsets.resize_initialized(count + 1) || !m_StoredOffsets.resize_initialized(count + 1))
        return -1;
    m_UncompressedOffsets[0] = 0;
    m_StoredOffsets[0] = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const StorageBlock& block = m_BlocksInfo.blocks[i];
        uint32_t type = block.flags & kBlockCompressionMask;
        bool streamed = (block.flags & kBlockStreamed) != 0;
        // A chunk is decoded into one buffer of its size (a raw one is read in place).
        if (type != kCompressionNone && !streamed && (block.uncompressedSize > kMaxChunkSize || block.compressedSize > kMaxChunkSize))
        {
            ErrorString(Format("Archive file '%s': block %u of %u bytes is larger than the %u bytes a chunk may hold",
                               m_ContainerName.c_str(), (unsigned)i, block.uncompressedSize, kMaxChunkSize).c_str());
            return -1;
        }
        // Sums of at most 2^32 values below 2^32 cannot wrap 64 bits.
        m_UncompressedOffsets[i + 1] = m_UncompressedOffsets[i] + block.uncompressedSize;
        m_StoredOffsets[i + 1] = m_StoredOffsets[i] + block.compressedSize;
    }
    if (!m_StillArriving)
    {
        // The length bytes that ReadHeader took off the block's stored size still occupy the
        // container, so they are added back before comparing with its size.
        uint64_t extent = m_StoredOffsets[count] + (m_SkipLegacyLzmaLength ? kLegacyLzmaLengthSize : 0);
        uint64_t size = m_Accessor.Size();
        // Compared by subtraction, because the sum of the data offset and the extent could wrap
        // and slip under the size.
        if (m_DataOffset > size || extent > size - m_DataOffset)
            return 1;
    }
    // A directory that is not known yet is checked later, when it has been gathered from the data.
    if (IsDirectoryComplete() && !ValidateDirectory(m_Directory))
        return -1;
    return 0;
}

// Each node must lie wholly inside the uncompressed data. With 100 bytes in total, a node at 90 of
// size 20 is refused because only 10 bytes follow; an empty node at 100 passes. ArchiveReadFile
// relies on this when it adds a position to the node's offset.
bool ArchiveStorageReader::ValidateDirectory(const DirectoryInfo& directory) const
{
    uint64_t total = GetUncompressedSize();
    for (const Node& node : directory.nodes)
    {
        if (node.offset > total || node.size > total - node.offset)
        {
            ErrorString(Format("Archive file '%s': node '%s' lies outside the archive's data", m_ContainerName.c_str(),
                               node.path.c_str()).c_str());
            return false;
        }
    }
    return true;
}

int ArchiveStorageReader::ReadBlocksAndDirectory(FileAccessor& accessor)
{
    int result = ArchiveStorageHeader::ReadBlocksInfo(accessor, m_Header, m_BlocksInfo);
    if (result != 0)
        return result;
    if (m_Header.flags & kMetadataHasDirectory)
    {
        result = ArchiveStorageHeader::ReadDirectoryInfo(accessor, m_Header, m_Directory);
        m_DirectoryComplete = result == 0;
        return result;
    }
    // Without a directory in the metadata the node list stays empty, but it counts as complete so
    // that Read does not try to gather one from the data.
    m_DirectoryComplete = true;
    return 0;
}

// Fills the header, the block list and, where the form allows it, the directory, then fixes the
// data offset. Each signature has its own path to the metadata; all of them meet again at the data
// offset below.
int ArchiveStorageReader::ReadHeader()
{
    if (ArchiveStorageHeader::ReadHeaderSignature(m_Accessor, m_Header) != 0)
        return -1;

    if (m_Header.signature == kSignatureArchive)
    {
        int result = ArchiveStorageHeader::ReadAll(m_Accessor, m_Header, m_BlocksInfo, m_Directory);
        if (result != 0)
            return result;
        m_DirectoryComplete = true;
    }
    else if (IsLegacyForm(m_Header))
    {
        int result = ArchiveStorageHeader::ReadHeaderAndBlocksInfo(m_Accessor, m_Header, m_BlocksInfo);
        if (result != 0)
            return result;
        // "VezodRaw" has its directory at the start of the stored payload; when that is
        // not readable yet (bytes still arriving) it is gathered from the data as
        // "VezodWeb" does. In a container that is all there, those are the bytes the
        // data would bring: a directory that does not parse now never will, and the
        // container is refused rather than opened without nodes.
        if (m_Header.signature == kSignatureRaw)
        {
            DirectoryInfo directory;
            int directoryResult = 1;
            // A failed seek leaves the result at 1, the same as a directory whose bytes have not
            // arrived.
            if (m_Accessor.Seek((int64_t)ArchiveStorageHeader::GetDataOffset(m_Header), kFileOriginBegin))
                directoryResult = ArchiveStorageHeader::ReadDirectoryInfo(m_Accessor, m_Header, directory);
            if (directoryResult == 0)
            {
                m_Directory.nodes.swap(directory.nodes);
                m_DirectoryComplete = true;
            }
            else if (!m_StillArriving)
            {
                ErrorString(Format("Archive file '%s': its directory cannot be read", m_ContainerName.c_str()).c_str());
                return directoryResult;
            }
        }
    }
    else
    {
        int result = ArchiveStorageHeader::ReadHeader(m_Accessor, m_Header);
        if (result != 0)
            return result;
        uint64_t offset = ArchiveStorageHeader::GetBlocksInfoOffset(m_Header);
        uint64_t size = m_Accessor.Size();
        // This also catches the all-ones offset that stands for metadata at the end of a container
        // of unknown size. The second test subtracts only after the first has shown that offset is
        // not above size.
        if (offset > size || m_Header.compressedBlocksInfoSize > size - offset)
            return 1;
        if (!m_Accessor.Seek((int64_t)offset, kFileOriginBegin))
            return 1;

        // The metadata is parsed from memory: its strings and records would otherwise
        // cost one read call each.
        uint32_t type = m_Header.flags & kMetadataCompressionMask;
        Decompressor* decompressor = nullptr;
        if (type != kCompressionNone)
        {
            // Only compressed metadata is decoded into a buffer of the stored
            // uncompressed size; stored metadata is bounded by the container's size,
            // and its uncompressed-size field is not used.
            if (m_Header.uncompressedBlocksInfoSize > kMaxMetadataSize)
                return -1;
            decompressor = IsKnownCompression(type) ? CreateDecompressor(CompressionType(type), kMemTempAlloc) : nullptr;
            if (!decompressor)
                return -1;
        }
        uint32_t storedSize = m_Header.compressedBlocksInfoSize;
        // Asks for at least one byte, so that empty metadata does not depend on what a zero-sized
        // allocation returns.
        uint8_t* stored = static_cast<uint8_t*>(VEZOD_MALLOC_ALIGNED(kMemTempAlloc, storedSize ? storedSize : 1, 16));
        uint8_t* metadata = nullptr;
        uint64_t bytesRead = 0;
        // Starts as 1, so a failed allocation, a short read and a failed decode all fall through
        // to the common cleanup below, which frees whatever was obtained.
        result = 1;
        if (stored && m_Accessor.Read(storedSize, stored, bytesRead) && bytesRead == storedSize)
        {
            if (!decompressor)
            {
                // Stored metadata is used where it was read. The pointer moves from one variable
                // to the other so that the cleanup frees the buffer once.
                metadata = stored;
                stored = nullptr;
                result = 0;
            }
            else
            {
                uint32_t expected = m_Header.uncompressedBlocksInfoSize;
                metadata = static_cast<uint8_t*>(VEZOD_MALLOC_ALIGNED(kMemTempAlloc, expected ? expected : 1, 16));
                uint32_t sourceSize = storedSize;
                uint32_t produced = expected;
                // The size goes in as the room available and comes back as the bytes written;
                // anything but the exact stored size is refused.
                if (metadata && decompressor->DecompressMemory(stored, sourceSize, metadata, produced) && produced == expected)
                    result = 0;
            }
        }
        if (result == 0)
        {
            uint32_t metadataSize = decompressor ? m_Header.uncompressedBlocksInfoSize : storedSize;
            FileSystemEntry memoryEntry = MemoryFile::CreateFileSystemEntry(kMemTempAlloc, kFilePermissionRead, metadata, metadataSize, false);
            FileAccessor metadataAccessor;
            if (metadataAccessor.Open(memoryEntry, kFilePermissionRead, kFileAutoBehaviorNone))
                result = ReadBlocksAndDirectory(metadataAccessor);
            else
                result = 1;
            // The accessor reads directly from the metadata buffer, so it is closed before that
            // buffer is freed.
            metadataAccessor.Close();
        }
        if (stored)
            VEZOD_FREE(kMemTempAlloc, stored);
        if (metadata)
            VEZOD_FREE(kMemTempAlloc, metadata);
        if (decompressor)
            VEZOD_DELETE(decompressor, kMemTempAlloc);
        if (result != 0)
            return result;
    }

    m_DataOffset = ArchiveStorageHeader::GetDataOffset(m_Header);
    // While bytes are still arriving the data may not have begun, so a failed seek is accepted
    // then; later reads give their own positions.
    if (!m_Accessor.Seek((int64_t)m_DataOffset, kFileOriginBegin) && !m_StillArriving)
        return 1;
    if (m_Header.signature == kSignatureWeb && !m_BlocksInfo.blocks.empty() &&
        m_BlocksInfo.blocks[0].compressedSize > kLegacyLzmaLengthSize)
    {
        // The block's stored size drops by the 8 length bytes the decoder does not take, for
        // example from 1000 to 992. From here on ReadFromStorage steps over them, so the rest of
        // the reader sees one continuous stream.
        m_SkipLegacyLzmaLength = true;
        m_BlocksInfo.blocks[0].compressedSize -= kLegacyLzmaLengthSize;
    }
    return 0;
}

bool ArchiveStorageReader::IsStreamed(uint32_t blockIndex) const
{
    return (m_BlocksInfo.blocks[blockIndex].flags & kBlockStreamed) != 0;
}

uint32_t ArchiveStorageReader::BlockType(uint32_t blockIndex) const
{
    return m_BlocksInfo.blocks[blockIndex].flags & kBlockCompressionMask;
}

// Creates each decompressor on first use and keeps it until the reader is destroyed; the lock
// stops two threads from creating the same one. The answer is null for an unknown type, and
// callers treat that as a failed decode.
Decompressor* ArchiveStorageReader::GetDecompressor(uint32_t type)
{
    if (!IsKnownCompression(type))
        return nullptr;
    AutoLock lock(m_DecompressorMutex);
    if (!m_Decompressors[type])
        m_Decompressors[type] = CreateDecompressor(CompressionType(type), kMemFile);
    return m_Decompressors[type];
}

size_t ArchiveStorageReader::GetCacheEntryCount()
{
    AutoLock lock(m_CacheMutex);
    return m_CachedBlocks.size();
}

// Reads across as many blocks as the range touches. An offset at or past the end answers false; a
// range that runs over the end, or a block that stops short, answers true with a smaller count. If
// a block fails, the count stays 0 even though earlier blocks have already been copied into the
// buffer.
bool ArchiveStorageReader::Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    size_t blockCount = m_BlocksInfo.blocks.size();
    if (blockCount == 0 || m_UncompressedOffsets.size() != blockCount + 1)
        return false;
    uint64_t total = m_UncompressedOffsets[blockCount];
    if (offset >= total)
        return false;

    // The first block whose end lies past the offset (empty blocks are stepped over).
    const uint64_t* begin = m_UncompressedOffsets.begin();
    // With offsets 0, 100, 100, 150 and offset 100, the first larger value is at index 3, so block
    // 2 is chosen and the empty block 1 is passed. The subtraction is sound because the first
    // offset is 0 and so is never larger.
    size_t block = size_t(std::upper_bound(begin, begin + blockCount + 1, offset) - begin) - 1;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t copied = 0;
    while (copied < size && block < blockCount)
    {
        uint64_t blockStart = m_UncompressedOffsets[block];
        uint64_t blockSize = m_UncompressedOffsets[block + 1] - blockStart;
        // Nonzero only in the first block touched; each later block is entered at its start.
        uint64_t inBlock = offset + copied - blockStart;
        uint64_t want = std::min(size - copied, blockSize - inBlock);
        if (want == 0)
        {
            ++block;
            continue;
        }
        uint64_t got = 0;
        if (!ReadBlock(uint32_t(block), inBlock, want, out + copied, &got))
            return false;
        copied += got;
        // A block that stops short must end the read: the next block's bytes would
        // otherwise land where this block's missing bytes belong.
        if (got < want)
            break;
        ++block;
    }

    // Only bytes actually copied are offered, and before returning, while the caller's buffer is
    // known to hold them.
    if (!IsDirectoryComplete() && copied > 0)
        TryToReadDirectoryFromBlockData(offset, buffer, copied);
    if (bytesRead)
        *bytesRead = copied;
    return true;
}

// Raw blocks bypass the cache. For compressed ones it first looks for a stream already decoded up
// to this point, then claims or shares an entry, and copies out of its window. An offset equal to
// the block's size is accepted and yields no bytes.
bool ArchiveStorageReader::ReadBlock(uint32_t blockIndex, uint64_t offsetInBlock, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (blockIndex >= m_BlocksInfo.blocks.size())
        return false;
    const StorageBlock& info = m_BlocksInfo.blocks[blockIndex];
    if (offsetInBlock > info.uncompressedSize)
        return false;
    size = std::min<uint64_t>(size, info.uncompressedSize - offsetInBlock);
    if (BlockType(blockIndex) == kCompressionNone)
    {
        uint64_t got = 0;
        bool ok = ReadFromStorage(m_StoredOffsets[blockIndex] + offsetInBlock, size, buffer, &got);
        if (bytesRead)
            *bytesRead = got;
        if (ok && got < size)
            ReportShortBlock(blockIndex, offsetInBlock + got);
        return ok;
    }

    CacheResult result = kCacheFilled;
    CachedBlock* block = AcquireCachedBlock(blockIndex, offsetInBlock);
    if (!block)
        block = AcquireAndPrefillUnusedBlock(blockIndex, &result);
    if (!block)
    {
        // No entry with a non-negative result means the data is not there, which is a short read
        // with zero bytes; a negative result is a failure.
        if (result >= 0 && size > 0)
            ReportShortBlock(blockIndex, offsetInBlock);
        return result >= 0;
    }

    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t copied = 0;
    // Copies what the window covers and, for a stream, decodes the next window. With a window over
    // 0 to 100 and a read of 50 bytes at 80, the first pass copies 20 bytes, the window moves on,
    // and the second pass copies 30 from its start.
    while (copied < size)
    {
        uint64_t position = offsetInBlock + copied;
        uint64_t windowEnd = uint64_t(block->windowStart) + block->window.size();
        if (position >= block->windowStart && position < windowEnd)
        {
            uint64_t piece = std::min(size - copied, windowEnd - position);
            memcpy(out + copied, block->window.data() + (position - block->windowStart), (size_t)piece);
            copied += piece;
            continue;
        }
        // A chunk's window is the whole block, so there is nothing further to decode.
        if (!IsStreamed(blockIndex))
            break;
        result = FillStreamCachedBlock(block);
        // An empty window after a successful fill marks the end of the block; without this test
        // the loop would not end.
        if (result != kCacheFilled || block->window.empty())
            break;
    }
    // Released before the result is examined, so every way out below has given the entry back.
    ReleaseCachedBlock(block);
    if (bytesRead)
        *bytesRead = copied;
    if (result < 0)
        return false;
    if (copied < size)
        ReportShortBlock(blockIndex, offsetInBlock + copied);
    return true;
}

void ArchiveStorageReader::ReportShortBlock(uint32_t blockIndex, uint64_t end)
{
    // Bytes still arriving are not there yet; in a container that is all there a
    // block that ends early is damage, which the caller sees as a short read.
    if (m_StillArriving)
        return;
    ErrorString(Format("Archive file '%s': block %u ends after %llu of its %u bytes", m_ContainerName.c_str(), blockIndex,
                       (unsigned long long)end, m_BlocksInfo.blocks[blockIndex].uncompressedSize).c_str());
}

// Positions count from the start of the block data, not of the container. The storage mutex guards
// the one accessor that all readers share; each read names its position, so other threads may read
// in between.
bool ArchiveStorageReader::ReadFromStorage(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t total = 0;
    if (bytesRead)
        *bytesRead = 0;
    if (m_SkipLegacyLzmaLength)
    {
        // The stored stream is the 5 property bytes, the 8 length bytes the decoder
        // does not take, then the coded data.
        if (position < kLzmaPropsSize && size > 0)
        {
            uint64_t head = std::min<uint64_t>(size, kLzmaPropsSize - position);
            uint64_t got = 0;
            bool ok;
            {
                AutoLock lock(m_StorageMutex);
                ok = m_Accessor.Read(m_DataOffset + position, head, out, got);
            }
            total += got;
            if (!ok || got < head)
            {
                if (bytesRead)
                    *bytesRead = total;
                return ok;
            }
            position += head;
            out += head;
            size -= head;
        }
        // Applies to each position past the properties, including reads that began there: position
        // 20 is found at 28.
        position += kLegacyLzmaLengthSize;
    }
    bool ok = true;
    if (size > 0)
    {
        uint64_t got = 0;
        {
            AutoLock lock(m_StorageMutex);
            ok = m_Accessor.Read(m_DataOffset + position, size, out, got);
        }
        total += got;
    }
    if (bytesRead)
        *bytesRead = total;
    return ok;
}

// Finds a stream that can go on to the wanted offset, and returns it with busy set and one
// reference, both given back by ReleaseCachedBlock. A null answer sends the caller on to claim an
// entry and decode from the block's start.
ArchiveStorageReader::CachedBlock* ArchiveStorageReader::AcquireCachedBlock(uint32_t blockIndex, uint64_t offsetInBlock)
{
    // Chunks are looked up where a missing one is claimed, under one lock, so two
    // readers never decode the same chunk.
    if (!IsStreamed(blockIndex))
        return nullptr;
    AutoLock lock(m_CacheMutex);
    for (CachedBlock* block : m_CachedBlocks)
    {
        if (block->blockIndex != int(blockIndex))
            continue;
        // Set afresh for each entry, because a failed exchange overwrites it. A busy stream is
        // passed over, not waited for, since its reader is moving the decoder forward.
        int expected = 0;
        if (!block->busy.compare_exchange_strong(expected, 1))
            continue;
        uint64_t windowEnd = uint64_t(block->windowStart) + block->window.size();
        // The window's end is included because the next fill starts exactly there. A window over
        // 100 to 200 serves offsets 100 to 200; 99 would need decoding backwards, and 201 is left
        // to another entry.
        if (block->windowStart <= offsetInBlock && offsetInBlock <= windowEnd)
        {
            block->refCount.fetch_add(1);
            return block;
        }
        block->busy.store(0, std::memory_order_release);
    }
    return nullptr;
}

// Returns an entry holding the block's first window, or the whole chunk. For a chunk, busy covers
// only the fill, after which readers share it through refCount; for a stream, busy stays set until
// release because the decoder has a single position. On failure the answer is null and the reason
// is in result.
ArchiveStorageReader::CachedBlock* ArchiveStorageReader::AcquireAndPrefillUnusedBlock(uint32_t blockIndex, CacheResult* result)
{
    bool streamed = IsStreamed(blockIndex);
    CachedBlock* chosen = nullptr;
    for (;;)
    {
        AutoLock lock(m_CacheMutex);
        // A chunk another reader holds or is filling is waited for, never decoded a
        // second time (the reference keeps the entry from being recycled meanwhile). If
        // that fill failed the entry is released and this reader claims one of its own.
        CachedBlock* existing = nullptr;
        if (!streamed)
        {
            for (CachedBlock* block : m_CachedBlocks)
            {
                if (block->blockIndex == int(blockIndex))
                {
                    existing = block;
                    break;
                }
            }
        }
        if (existing)
        {
            existing->refCount.fetch_add(1);
            // The wait must happen without the lock: a fill that fails takes this mutex before it
            // clears busy, so waiting with it held would deadlock. The reference was added first,
            // while the lock still kept the entry from being recycled.
            m_CacheMutex.Unlock();
            WaitWhileBusy(existing->busy);
            m_CacheMutex.Lock();
            // A failed fill sets the index to -1 under this lock, so an unchanged index means that
            // the chunk is complete.
            if (existing->blockIndex == int(blockIndex))
                return existing;
            existing->refCount.fetch_sub(1);
            continue;
        }
        double now = SecondsNow();
        // Over budget, any unreferenced entry may be reused at once, whatever its age.
        bool overBudget = m_CacheBytes.load() > kCacheBudget;
        for (CachedBlock* block : m_CachedBlocks)
        {
            if (block->refCount.load() != 0)
                continue;
            int expected = 0;
            if (!block->busy.compare_exchange_strong(expected, 1))
                continue;
            double lastUse = block->lastUse.load();
            bool candidate = block->refCount.load() == 0 && (overBudget || now - lastUse >= m_RecycleAge);
            // Keeps the least recently used candidate and holds its busy flag while the search
            // goes on. At time 10.2 with an age limit of 0.5, an entry last used at 9.5 is taken
            // first, then handed back when one last used at 9.0 turns up.
            if (candidate && (!chosen || lastUse < chosen->lastUse.load()))
            {
                if (chosen)
                    chosen->busy.store(0, std::memory_order_release);
                chosen = block;
            }
            else
                block->busy.store(0, std::memory_order_release);
        }
        if (chosen)
            ReinitCachedBlock(chosen, blockIndex);
        else
        {
            // With nothing to recycle the cache grows, so the budget is not a hard limit: readers
            // in flight get their entries even when it is exceeded.
            chosen = VEZOD_NEW(CachedBlock, kMemFile)();
            chosen->busy.store(1);
            ReinitCachedBlock(chosen, blockIndex);
            m_CachedBlocks.push_back(chosen);
        }
        // Set under the lock together with the new index, so a reader looking for the same chunk
        // finds the entry already claimed and waits for it.
        chosen->refCount.store(1);
        break;
    }

    // Filled outside the cache lock, so other blocks can be looked up and decoded meanwhile; the
    // busy flag alone protects this entry.
    CacheResult filled = streamed ? FillStreamCachedBlock(chosen) : FillChunkCachedBlock(chosen);
    if (result)
        *result = filled;
    // A stream that ran out of data is still handed over, so that the bytes it did produce can be
    // copied.
    if (streamed && filled >= 0)
        return chosen;
    if (!streamed && filled == kCacheFilled)
    {
        // The release store publishes the filled window to the readers in WaitWhileBusy.
        chosen->busy.store(0, std::memory_order_release);
        return chosen;
    }
    AutoLock lock(m_CacheMutex);
    // The index is cleared before busy, so a waiter that wakes up sees that the fill failed and
    // starts over. The reference is subtracted, not zeroed, since waiters may hold references of
    // their own.
    chosen->blockIndex = -1;
    chosen->refCount.fetch_sub(1);
    chosen->busy.store(0, std::memory_order_release);
    return nullptr;
}

// Prepares a claimed entry for another block; the caller holds its busy flag and the cache mutex.
void ArchiveStorageReader::ReinitCachedBlock(CachedBlock* block, uint32_t blockIndex)
{
    uint32_t type = BlockType(blockIndex);
    bool streamed = IsStreamed(blockIndex);
    // Ended here, while streamType still names the decompressor the state belongs to. A state of
    // the same type is kept and passed to DecompressStreamInit again.
    if (block->streamState && (!streamed || uint32_t(block->streamType) != type))
        EndStream(block);
    block->blockIndex = int(blockIndex);
    block->windowStart = 0;
    block->window.clear();
    if (streamed && type != kCompressionNone)
    {
        Decompressor* decompressor = GetDecompressor(type);
        if (decompressor)
        {
            if (decompressor->DecompressStreamInit(block->streamState))
                block->streamType = CompressionType(type);
            else
                block->streamState = nullptr;
        }
    }
    block->input.clear();
    block->inputPosition = 0;
    block->fetched = 0;
    // Past the budget the recycled entry gives its buffers back, so the cache shrinks
    // to what the readers in flight hold.
    if (m_CacheBytes.load() > kCacheBudget)
    {
        block->window.clear_dealloc();
        block->input.clear_dealloc();
        AccountHeldBytes(block);
    }
}

// Adjusts the shared total by this entry's change since the last call, counting capacity because
// that is the memory actually held. The two branches avoid a negative difference in unsigned
// numbers: going from 300 to 100 subtracts 200. Only the holder of the entry's busy flag may call
// it.
void ArchiveStorageReader::AccountHeldBytes(CachedBlock* block)
{
    uint64_t held = block->window.capacity() + block->input.capacity();
    if (held >= block->heldBytes)
        m_CacheBytes.fetch_add(held - block->heldBytes);
    else
        m_CacheBytes.fetch_sub(block->heldBytes - held);
    block->heldBytes = held;
}

void ArchiveStorageReader::ReleaseCachedBlock(CachedBlock* block)
{
    // Stored before the reference is dropped; otherwise the recycler could see an unreferenced
    // entry with its old time and take it too early.
    block->lastUse.store(SecondsNow());
    // Worked out first, because a chunk without references can be recycled at once and its index
    // changed. A chunk's busy flag was already cleared after its fill, so only streams clear it
    // here.
    bool streamed = block->blockIndex >= 0 && IsStreamed(uint32_t(block->blockIndex));
    block->refCount.fetch_sub(1);
    if (streamed)
        block->busy.store(0, std::memory_order_release);
}

// Reads and decodes a whole chunk into the window. The window ends up either complete or empty, so
// readers sharing the entry never meet part of a chunk.
ArchiveStorageReader::CacheResult ArchiveStorageReader::FillChunkCachedBlock(CachedBlock* block)
{
    uint32_t index = uint32_t(block->blockIndex);
    const StorageBlock& info = m_BlocksInfo.blocks[index];
    Decompressor* decompressor = GetDecompressor(BlockType(index));
    if (!decompressor)
        return kCacheDecodeFailed;
    if (!block->window.resize_uninitialized(info.uncompressedSize))
        return kCacheDecodeFailed;
    CacheResult result = kCacheFilled;
    uint64_t got = 0;
    // Equal sizes mean the chunk was stored as it is, whatever its type says, so it is read
    // straight into the window without a decode.
    if (info.compressedSize == info.uncompressedSize)
    {
        if (!ReadFromStorage(m_StoredOffsets[index], info.compressedSize, block->window.data(), &got))
            result = kCacheReadFailed;
        else if (got != info.compressedSize)
            result = kCacheNoMoreData;
    }
    else if (!block->input.resize_uninitialized(info.compressedSize))
        result = kCacheDecodeFailed;
    else if (!ReadFromStorage(m_StoredOffsets[index], info.compressedSize, block->input.data(), &got))
        result = kCacheReadFailed;
    else if (got != info.compressedSize)
        result = kCacheNoMoreData;
    else
    {
        uint32_t sourceSize = info.compressedSize;
        uint32_t produced = info.uncompressedSize;
        if (!decompressor->DecompressMemory(block->input.data(), sourceSize, block->window.data(), produced) ||
            produced != info.uncompressedSize)
            result = kCacheDecodeFailed;
    }
    block->input.clear();
    // Done before the result is checked, so buffers that grew during a failed fill are counted
    // too.
    AccountHeldBytes(block);
    if (result != kCacheFilled)
    {
        block->window.clear();
        return result;
    }
    block->windowStart = 0;
    m_DecodedChunks.fetch_add(1);
    return kCacheFilled;
}

// Decodes the next window of a stream, replacing the previous one; the caller holds the entry's
// busy flag. The decoder state, the unread input and the fetched count carry over between calls,
// which is why the windows must be taken in order.
ArchiveStorageReader::CacheResult ArchiveStorageReader::FillStreamCachedBlock(CachedBlock* block)
{
    uint32_t index = uint32_t(block->blockIndex);
    const StorageBlock& info = m_BlocksInfo.blocks[index];
    uint32_t type = BlockType(index);
    Decompressor* decompressor = GetDecompressor(type);
    if (!decompressor || !block->streamState)
        return kCacheDecodeFailed;

    // The new window starts where the last one ended; a fresh entry has an empty window and starts
    // at 0. For a block of 250 bytes and a window size of 100, successive targets would be 100,
    // 100, 50 and 0.
    block->windowStart += uint32_t(block->window.size());
    uint32_t target = std::min<uint32_t>(info.uncompressedSize - block->windowStart, kStreamWindowSize);
    if (!block->window.resize_uninitialized(target))
        return kCacheDecodeFailed;
    if (target == 0)
        return kCacheFilled;

    CacheResult result = kCacheFilled;
    uint32_t produced = 0;
    while (produced < target)
    {
        // New input is fetched only when the old is used up, so unread bytes left by the previous
        // window are not overwritten.
        if (block->inputPosition == block->input.size() && block->fetched < info.compressedSize)
        {
            uint32_t want = std::min<uint32_t>(info.compressedSize - block->fetched, kStreamWindowSize);
            if (!block->input.resize_uninitialized(want))
            {
                result = kCacheDecodeFailed;
                break;
            }
            uint64_t got = 0;
            if (!ReadFromStorage(m_StoredOffsets[index] + block->fetched, want, block->input.data(), &got))
            {
                result = kCacheReadFailed;
                break;
            }
            // Cut to what arrived, so leftover buffer content is not decoded. If nothing arrived,
            // the check for available input below ends the fill.
            block->input.resize_uninitialized(size_t(got));
            // The properties are at the very start of the stream, so only the first fetch can hold
            // them.
            if (block->fetched == 0 && type == kCompressionLzma && got >= kLzmaPropsSize)
            {
                // The stored dictionary size chooses an allocation of up to 4 GiB. No
                // match can reach further back than the block's start, so the block's
                // size is dictionary enough; beyond the limit the block is refused.
                uint32_t dictionary = LoadLittle32(block->input.data() + 1);
                // A stored dictionary of 64 MiB with a block of 1 MiB gives 1 MiB; with a block of
                // 100 bytes the floor raises it to 4096.
                uint32_t needed = std::max(std::min(dictionary, info.uncompressedSize), kLzmaMinDictionary);
                if (needed > kMaxLzmaDictionarySize)
                {
                    result = kCacheDecodeFailed;
                    break;
                }
                StoreLittle32(block->input.data() + 1, needed);
            }
            block->inputPosition = 0;
            block->fetched += uint32_t(got);
        }
        uint32_t available = uint32_t(block->input.size()) - block->inputPosition;
        // True once all stored bytes are fetched and consumed and this window reaches the block's
        // end. Only then may the decoder be called without new input.
        bool finished = block->fetched == info.compressedSize && available == 0 &&
                        uint64_t(block->windowStart) + target == info.uncompressedSize;
        if (available == 0 && !finished)
        {
            result = kCacheNoMoreData;
            break;
        }
        // Both values go in as what is offered and come back as what was used: input bytes
        // consumed and output bytes written.
        uint32_t consumed = available;
        uint32_t room = target - produced;
        // With all input consumed the decoder may still owe output (the rest of a
        // match cut by the previous window); it is asked with an empty input, never
        // with none.
        static const uint8_t kNoInput = 0;
        const void* source = available ? block->input.data() + block->inputPosition : &kNoInput;
        if (!decompressor->DecompressStream(block->streamState, source, consumed, block->window.data() + produced, room, finished))
        {
            result = kCacheDecodeFailed;
            break;
        }
        // Neither input nor output moved, so another pass would repeat the same call forever.
        if (consumed == 0 && room == 0)
        {
            result = kCacheNoMoreData;
            break;
        }
        block->inputPosition += consumed;
        produced += room;
    }
    // Shrunk to the bytes really decoded, because ReadBlock trusts the window's size and the next
    // fill advances windowStart by it.
    block->window.resize_uninitialized(produced);
    AccountHeldBytes(block);
    return result;
}

// Tries the caller's bytes in place when they start at 0, which spares a copy if the directory
// fits in the first read. Otherwise it collects the start of the data in a memory file and parses
// again whenever that has been extended or another read comes by.
void ArchiveStorageReader::TryToReadDirectoryFromBlockData(uint64_t offset, const void* bytes, uint64_t count)
{
    AutoLock lock(m_DirectoryMutex);
    // Checked again under the lock, since another reader may have finished or refused the
    // directory after Read looked.
    if (IsDirectoryComplete() || m_DirectoryRefused)
        return;
    if (offset == 0 && !m_DirectoryFile)
    {
        FileSystemEntry view = MemoryFile::CreateFileSystemEntry(kMemTempAlloc, kFilePermissionRead, const_cast<void*>(bytes), count, false);
        FileAccessor accessor;
        accessor.Open(view, kFilePermissionRead, kFileAutoBehaviorNone);
        DirectoryInfo directory;
        int result = ArchiveStorageHeader::ReadDirectoryInfo(accessor, m_Header, directory);
        accessor.Close();
        if (result == 0 && ValidateDirectory(directory))
        {
            // The nodes are put in place before the flag is raised, so a thread that sees the flag
            // set finds them there.
            m_Directory.nodes.swap(directory.nodes);
            m_DirectoryComplete.store(true, std::memory_order_release);
            return;
        }
        if (result < 0)
        {
            m_DirectoryRefused = true;
            return;
        }
    }
    if (!m_DirectoryFile)
        m_DirectoryFile = VEZOD_NEW(MemoryFile, kMemFile)(kMemFile, nullptr, kFilePermissionReadWrite);
    uint64_t gathered = m_DirectoryFile->Size();
    // Only bytes that continue the gathered part are added. With 100 gathered, a read of 80 bytes
    // at 60 skips 40 and appends 40; a read at 120 would leave a gap and adds nothing.
    if (offset <= gathered && offset + count > gathered)
    {
        uint64_t skip = gathered - offset;
        uint64_t written = 0;
        m_DirectoryFile->Write(gathered, count - skip, static_cast<const uint8_t*>(bytes) + skip, written);
    }
    if (TryReadDirectoryInfoFromFile(m_DirectoryFile))
    {
        VEZOD_DELETE(m_DirectoryFile, kMemFile);
        return;
    }
    // Bounds the memory spent on data in which no directory can be parsed; after the refusal no
    // later read gathers again.
    if (m_DirectoryFile->Size() > kMaxGatheredDirectory)
    {
        ErrorString(Format("Archive file '%s': no directory within the first %llu bytes of its data", m_ContainerName.c_str(),
                           (unsigned long long)kMaxGatheredDirectory).c_str());
        m_DirectoryRefused = true;
        VEZOD_DELETE(m_DirectoryFile, kMemFile);
    }
}

// Parses from the start of the gathered bytes. A short result only means that more data is needed,
// while a corrupt directory, or one with nodes outside the data, is refused for good. The caller
// already holds m_DirectoryMutex, so it must be a mutex that one thread can lock twice.
bool ArchiveStorageReader::TryReadDirectoryInfoFromFile(IFile* file)
{
    AutoLock lock(m_DirectoryMutex);
    FileAccessor accessor;
    if (!OpenAccessorOverFile(accessor, file, kMemTempAlloc, false) || !accessor.Seek(0, kFileOriginBegin))
        return false;
    DirectoryInfo directory;
    int result = ArchiveStorageHeader::ReadDirectoryInfo(accessor, m_Header, directory);
    accessor.Close();
    if (result < 0)
        m_DirectoryRefused = true;
    if (result != 0)
        return false;
    if (!ValidateDirectory(directory))
    {
        m_DirectoryRefused = true;
        return false;
    }
    m_Directory.nodes.swap(directory.nodes);
    m_DirectoryComplete.store(true, std::memory_order_release);
    return true;
}

// Lists the nodes whose path starts with the prefix; a null or empty prefix matches all of them.
// The match is on plain text, so "lev" also finds "level0". The list is empty while the directory
// is not known yet.
bool ArchiveStorageReader::Enumerate(const char* prefix, FileEntryList* results, FileEnumerationFlag flags)
{
    if (!results)
        return false;
    AutoLock lock(m_DirectoryMutex);
    size_t prefixLength = prefix ? strlen(prefix) : 0;
    bool matched = false;
    for (const Node& node : m_Directory.nodes)
    {
        if (prefixLength && node.path.compare(0, prefixLength, prefix) != 0)
        {
            // Stops at the first mismatch after a match, which relies on nodes with a common
            // prefix standing next to each other.
            if (matched)
                break;
            continue;
        }
        matched = true;
        // A path too long for the entry record is left out of the results, not cut short, as a cut
        // path would name no node.
        if (node.path.size() > kFileEntryMaxPathLength)
            continue;
        FileEntryInfo info;
        memcpy(info.path, node.path.c_str(), node.path.size() + 1);
        info.modified = DateTime();
        info.isDirectory = false;
        info.isSymLink = false;
        info.isHidden = false;
        if (flags != kFileEnumerateAll)
        {
            // Every node is reported as not hidden, so skipping visible files leaves nothing to
            // return.
            if (flags & kFileEnumerateSkipVisibleFiles)
                continue;
            const char* slash = strrchr(info.path, '/');
            const char* last = slash ? slash + 1 : info.path;
            // Only the last component counts: "a/.b" is skipped, ".a/b" is not.
            if ((flags & kFileEnumerateSkipDotNames) && last[0] == '.')
                continue;
        }
        results->push_back(info);
    }
    return true;
}

// Compares whole paths exactly, and the first of several equal ones wins; path must not be null.
// The pointer leads into the reader's own node list, so it is valid only until Reset.
const Node* ArchiveStorageReader::FindNode(const char* path)
{
    AutoLock lock(m_DirectoryMutex);
    for (const Node& node : m_Directory.nodes)
    {
        if (node.path == path)
            return &node;
    }
    return nullptr;
}

// Reader and node are used by every later read, so the reader must not be destroyed or reset while
// this file is in use.
ArchiveReadFile::ArchiveReadFile(ArchiveStorageReader* reader, const Node* node) : m_Reader(reader), m_Node(node), m_Position(0)
{
}

// Limits the read to the node, so it never runs into the bytes of the next one: in a node of 100
// bytes, 50 bytes wanted at 90 become 10. Reading exactly at the end succeeds with zero bytes;
// past it the call fails and the position is unchanged.
bool ArchiveReadFile::Read(uint64_t position, uint64_t count, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    if (position > m_Node->size)
        return false;
    uint64_t want = std::min(count, m_Node->size - position);
    if (want == 0)
    {
        m_Position = position;
        return true;
    }
    uint64_t got = 0;
    bool ok = m_Reader->Read(m_Node->offset + position, want, buffer, &got);
    bytesRead = ok ? got : 0;
    // Advances by what was delivered, so after a short read the sequential Read goes on at the
    // first missing byte.
    m_Position = ok ? position + got : position;
    return ok;
}

bool ArchiveReadFile::Read(uint64_t count, void* buffer, uint64_t& bytesRead)
{
    return Read(m_Position, count, buffer, bytesRead);
}

bool ArchiveReadFile::Seek(int64_t offset, FileOrigin origin)
{
    int64_t target;
    switch (origin)
    {
    case kFileOriginBegin:
        target = offset;
        break;
    case kFileOriginCurrent:
        target = int64_t(m_Position) + offset;
        break;
    case kFileOriginEnd:
        // The offset counts backwards from the end: 10 in a node of 100 bytes gives 90.
        target = int64_t(m_Node->size) - offset;
        break;
    default:
        return false;
    }
    // The sign is tested first, because a negative target turned unsigned would be a huge number.
    // A refused seek leaves the position as it was.
    if (target < 0 || uint64_t(target) >= m_Node->size)
        return false;
    m_Position = uint64_t(target);
    return true;
}
