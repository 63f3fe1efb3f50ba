/*
 * Builds the container in one pass over the caller's data. BeginBlock fixes how bytes are stored;
 * AppendRawData and AppendDataFromFile hash and write them and collect a record for each stored
 * block, while the node calls fill the directory. Finalize flushes the last block, has
 * StoreDirectory write the block records and the directory, and writes the header last, because
 * its sizes are known only then. The order is Initialize, BeginBlock, appends, Finalize. All steps
 * write through m_Output, whose position is where the next bytes go.
 */
#include "Runtime/Files/Archives/ArchiveStorageCreator.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/MemoryFile.h"

using namespace ArchiveStorageHeader;

namespace
{
// Bytes read from a source file at a time for a streamed block; chunk blocks read by their own
// chunk size instead.
const uint32_t kStreamPieceSize = 0x20000;
const uint64_t kCopyPieceSize = 0x8000;
const uint64_t kMaxStreamedBlockSize = 0xFFFFFFFFull;

// The format must contain exactly one %s, which receives the path.
void LogArchiveError(const char* format, const std::string& path)
{
    ErrorString(Format(format, path.c_str()).c_str());
}

// Fixes the byte order of the stored hash, low byte first, so the file does not depend on the
// machine: 0x0102 becomes 02 01 and six zero bytes.
void StoreLittle64(uint8_t* out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out[i] = uint8_t(value >> (8 * i));
}
}

ArchiveStorageCreator::ArchiveStorageCreator()
    : m_TotalUncompressed(0), m_TotalStored(0), m_Level(kCompressionLevelMaximum), m_ChunkSize(0), m_Compressor(nullptr),
      m_CompressorStream(nullptr), m_InputBuffer(kMemFile), m_OutputBuffer(kMemFile), m_BlockOpen(false), m_MetadataFirst(false)
{
    m_Hash.Init(0, 0);
}

ArchiveStorageCreator::~ArchiveStorageCreator()
{
    DropCompressor();
}

void ArchiveStorageCreator::DropCompressor()
{
    if (!m_Compressor)
        return;
    // The stream has to end first, because the call that releases it needs the compressor object.
    if (m_CompressorStream)
        m_Compressor->CompressStreamDeinit(m_CompressorStream);
    m_CompressorStream = nullptr;
    VEZOD_DELETE(m_Compressor, kMemFile);
}

// Resets what an earlier archive left behind, so one object can write several in turn. The
// compressor is kept; BeginBlock decides whether it still fits.
bool ArchiveStorageCreator::Initialize(const std::string& path, bool metadataFirst)
{
    // Set before the output is opened, because TemporaryPath builds on it.
    m_ArchivePath = path;
    m_NodePaths.clear();
    m_BlocksInfo.blocks.clear();
    m_Directory.nodes.clear();
    m_TotalUncompressed = 0;
    m_TotalStored = 0;
    m_Header = Header();
    // Readers locate the metadata by this flag, so it has to match the order in which Finalize
    // lays out the file.
    m_Header.flags = metadataFirst ? 0u : uint32_t(kMetadataAtEnd);
    m_Hash.Init(0, 0);
    m_MetadataFirst = metadataFirst;
    m_BlockOpen = false;
    m_InputBuffer.clear();

    // The size of the metadata is unknown until all blocks are stored, so data that must follow it
    // is parked in the temporary file. Finalize later moves m_Output to the real path.
    std::string opened = metadataFirst ? TemporaryPath() : path;
    if (!m_Output.Open(opened.c_str(), kFilePermissionWrite, kFileAutoBehaviorNone))
    {
        LogArchiveError("Unable to open archive file for writing: '%s'", opened);
        return false;
    }
    if (!metadataFirst)
    {
        // Leaves a gap that Finalize fills. Its size depends on the header's strings, so these
        // must not change before WriteHeader.
        uint64_t headerSize = GetHeaderSize(m_Header);
        if (!m_Output.SetLength(headerSize) || !m_Output.Seek((int64_t)headerSize, kFileOriginBegin))
        {
            LogArchiveError("Unable to reserve header in the archive file: '%s'", path);
            return false;
        }
    }
    return true;
}

bool ArchiveStorageCreator::BeginBlock(CompressionType type, CompressionLevel level, uint32_t chunkSize)
{
    return BeginBlock(false, type, level, chunkSize);
}

bool ArchiveStorageCreator::BeginStreamBlock(CompressionType type, CompressionLevel level)
{
    // A stream is not cut into chunks; the chunk size given here is a filler that the streamed
    // paths do not use.
    return BeginBlock(true, type, level, 0xFFFFFFFFu);
}

bool ArchiveStorageCreator::BeginBlock(bool streamed, CompressionType type, CompressionLevel level, uint32_t chunkSize)
{
    // Bytes still waiting belong to the old settings, so they must be written before the level,
    // chunk size or compressor changes.
    if (m_BlockOpen && !StoreCurrentBlock(true))
        return false;
    // Closed until everything below has succeeded: after a failure, appends are refused instead of
    // running on half-changed settings.
    m_BlockOpen = false;
    // With a chunk size of 0 the loop in AppendRawData would take 0 bytes per round and not end.
    if (!streamed && chunkSize == 0)
        return false;
    // The reader decodes a chunk into one buffer and refuses chunks above its limit:
    // writing one would make an archive nobody can read.
    if (!streamed && type != kCompressionNone && chunkSize > ArchiveStorageReader::kMaxChunkSize)
    {
        ErrorString(Format("Chunk size %u of the archive '%s' is above the largest a reader accepts (%u)", chunkSize,
                           m_ArchivePath.c_str(), ArchiveStorageReader::kMaxChunkSize).c_str());
        return false;
    }
    // A compressor of the same type serves block after block. A change to kCompressionNone drops
    // it, and chunks then go out raw.
    if (m_Compressor && m_Compressor->GetType() != type)
        DropCompressor();
    else if (m_Compressor && streamed && m_CompressorStream)
    {
        // A streamed block starts from a new stream state, and the old one is released either way.
        // If the new one failed, the pointer is null and the attempt further down decides the
        // result.
        void* fresh = nullptr;
        if (!m_Compressor->CompressStreamInit(fresh, level))
        {
            m_Compressor->CompressStreamDeinit(m_CompressorStream);
            m_CompressorStream = nullptr;
        }
        else
        {
            m_Compressor->CompressStreamDeinit(m_CompressorStream);
            m_CompressorStream = fresh;
        }
    }

    m_Level = level;
    m_ChunkSize = chunkSize;
    if (type != kCompressionNone && !m_Compressor)
    {
        m_Compressor = CreateCompressor(type, kMemFile);
        if (!m_Compressor)
            return false;
    }
    // Type none has no compressor and passes without a stream; another type needs a working stream
    // or the block is not opened.
    if (streamed && m_Compressor && !m_CompressorStream && !m_Compressor->CompressStreamInit(m_CompressorStream, level))
        return false;

    m_CurrentBlock = StorageBlock();
    // These flags are copied into every record the block yields.
    m_CurrentBlock.flags = uint16_t((type & kBlockCompressionMask) | (streamed ? kBlockStreamed : 0));
    m_BlockOpen = true;
    return true;
}

bool ArchiveStorageCreator::AppendNode(const std::string& path, uint32_t flags, uint64_t size)
{
    // Continues from the node appended last, which after AppendRawNode need not be the one that
    // reaches furthest. After nodes of 100 and 50 bytes the third starts at 150.
    uint64_t offset = 0;
    if (!m_Directory.nodes.empty())
        offset = m_Directory.nodes.back().offset + m_Directory.nodes.back().size;
    return AppendRawNode(path, flags, offset, size);
}

bool ArchiveStorageCreator::AppendRawNode(const std::string& path, uint32_t flags, uint64_t offset, uint64_t size)
{
    if (m_NodePaths.count(path))
    {
        ErrorString(Format("Node '%s' already exists in the archive", path.c_str()).c_str());
        return false;
    }
    for (const Node& existing : m_Directory.nodes)
    {
        // The ranges are half-open: [0, 100) and [100, 150) only touch and are both accepted,
        // while a node of 10 bytes at offset 99 collides. An empty node on a boundary passes too,
        // which directory nodes of size 0 need.
        if (existing.offset < offset + size && offset < existing.offset + existing.size)
        {
            ErrorString(Format("Node '%s' overlaps with existing node '%s' in the archive", path.c_str(), existing.path.c_str()).c_str());
            return false;
        }
    }
    Node node;
    node.offset = offset;
    node.size = size;
    node.flags = flags;
    node.path = path;
    m_Directory.nodes.push_back(node);
    m_NodePaths[path] = m_Directory.nodes.size() - 1;
    return true;
}

// Cuts the input into chunks and carries an incomplete one over to the next call. With a chunk
// size of 100 and 30 bytes waiting, 250 new bytes become 70 that complete a chunk, 100 stored
// directly and 80 left waiting.
bool ArchiveStorageCreator::AppendRawData(const void* bytes, uint64_t count)
{
    if (!m_BlockOpen)
    {
        LogArchiveError("BeginBlock must be called before adding any data to the archive '%s'!", m_ArchivePath);
        return false;
    }
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    if (m_CurrentBlock.flags & kBlockStreamed)
    {
        // Waiting bytes would have to precede these in the file and in the hash, so there must be
        // none.
        if (!m_InputBuffer.empty())
        {
            LogArchiveError("Compression buffer must not be used for the streamed block!", m_ArchivePath);
            return false;
        }
        return StoreStreamBytes(data, count, false);
    }
    while (count > 0)
    {
        uint64_t room = m_ChunkSize - m_InputBuffer.size();
        uint64_t piece = std::min(count, room);
        // A whole chunk with nothing waiting is stored straight from the caller's memory, which
        // saves a copy.
        if (m_InputBuffer.empty() && piece == m_ChunkSize)
        {
            if (!StoreChunkBytes(data, m_ChunkSize))
                return false;
        }
        else
        {
            size_t at = m_InputBuffer.size();
            if (!m_InputBuffer.resize_uninitialized(at + (size_t)piece))
                return false;
            memcpy(m_InputBuffer.data() + at, data, (size_t)piece);
            // Emptying a full buffer at once keeps room above zero on the next round.
            if (m_InputBuffer.size() == m_ChunkSize && !StoreChunk())
                return false;
        }
        data += piece;
        count -= piece;
    }
    return true;
}

bool ArchiveStorageCreator::AppendData(const std::string& path, uint32_t flags, const void* bytes, uint64_t count)
{
    // The node comes first, so a duplicate path or an overlapping range stops the call before any
    // bytes are stored.
    return AppendNode(path, flags, count) && AppendRawData(bytes, count);
}

bool ArchiveStorageCreator::AppendDataFromFile(const std::string& sourcePath, const std::string& nodePath)
{
    if (!m_BlockOpen)
    {
        LogArchiveError("BeginBlock must be called before adding any data to the archive '%s'!", m_ArchivePath);
        return false;
    }
    if (IsDirectoryCreated(sourcePath))
        return AppendNode(nodePath, kNodeDirectory, 0);
    // The length is taken once and goes into the node. A file that has shrunk by the time it is
    // read fails below; bytes added to it later are not read.
    uint64_t size = GetFileLength(sourcePath);
    if (!AppendNode(nodePath, 0, size))
        return false;

    FileAccessor source;
    if (!source.Open(sourcePath.c_str(), kFilePermissionRead, kFileAutoBehaviorNone))
        return false;
    bool streamed = (m_CurrentBlock.flags & kBlockStreamed) != 0;
    uint64_t pieceLimit = streamed ? kStreamPieceSize : m_ChunkSize;
    uint64_t done = 0;
    while (done < size)
    {
        size_t at = m_InputBuffer.size();
        // Earlier data may fill part of the chunk, so only the rest is read: with 30 of 100 bytes
        // waiting, a 150-byte file is read as 70 and then 80.
        uint64_t want = std::min<uint64_t>(pieceLimit - at, size - done);
        uint64_t got = 0;
        if (!m_InputBuffer.resize_uninitialized(at + (size_t)want) || !source.Read(want, m_InputBuffer.data() + at, got) || got != want)
        {
            // Drops the bytes of the failed read and keeps those that were waiting before it.
            m_InputBuffer.resize_uninitialized(at);
            ErrorString(Format("Failed to read data from file '%s' when adding to the archive '%s'!", sourcePath.c_str(),
                               m_ArchivePath.c_str()).c_str());
            return false;
        }
        done += got;
        // A stream piece is written at once, a chunk only when full. The file's tail stays in the
        // buffer and can share a chunk with the next node's bytes.
        if ((streamed || m_InputBuffer.size() == m_ChunkSize) && !StoreCurrentBlock(false))
            return false;
    }
    return true;
}

bool ArchiveStorageCreator::WriteOutput(const void* bytes, uint64_t count)
{
    uint64_t written = 0;
    // A short write is a failure, since positions in the file are derived from the sums of the
    // stored sizes.
    return m_Output.Write(count, bytes, written) && written == count;
}

// Stores what is waiting, full or not, so an early call yields a shorter chunk. An empty buffer
// yields no record.
bool ArchiveStorageCreator::StoreChunk()
{
    if (m_InputBuffer.empty())
        return true;
    bool stored = StoreChunkBytes(m_InputBuffer.data(), uint32_t(m_InputBuffer.size()));
    m_InputBuffer.clear();
    return stored;
}

bool ArchiveStorageCreator::StoreChunkBytes(const uint8_t* bytes, uint32_t count)
{
    // Hashing before compression makes the hash cover the uncompressed data, whatever the level or
    // chunk size.
    m_Hash.Update(bytes, count);
    const uint8_t* out = bytes;
    uint32_t storedSize = count;
    // A single byte cannot shrink and would leave a capacity of 0.
    if (m_Compressor && count > 1)
    {
        // One byte less than the input: a chunk whose stored size equals its size is
        // read as raw, so only a smaller result may be kept.
        uint32_t capacity = count - 1;
        // The capacity goes in as the room available and comes back as the size produced. If
        // either call fails, the raw bytes chosen above stand: 1000 bytes packed to 400 are stored
        // as 400, and 1000 that do not fit into 999 stay 1000.
        if (m_OutputBuffer.resize_uninitialized(capacity) &&
            m_Compressor->CompressMemory(bytes, count, m_OutputBuffer.data(), capacity, m_Level) && capacity < count)
        {
            out = m_OutputBuffer.data();
            storedSize = capacity;
        }
    }
    if (!WriteOutput(out, storedSize))
    {
        LogArchiveError("Failed to write compressed chunk to the archive '%s'!", m_ArchivePath);
        return false;
    }
    m_TotalUncompressed += count;
    m_TotalStored += storedSize;
    StorageBlock block;
    block.uncompressedSize = count;
    block.compressedSize = storedSize;
    // A raw chunk keeps the compression bits of its block; only its two equal sizes tell it apart.
    block.flags = m_CurrentBlock.flags;
    m_BlocksInfo.blocks.push_back(block);
    m_CurrentBlock.uncompressedSize = 0;
    m_CurrentBlock.compressedSize = 0;
    return true;
}

bool ArchiveStorageCreator::StoreStreamBytes(const uint8_t* bytes, uint64_t count, bool final)
{
    // A block's size is a 32-bit field: a stream that outgrows it continues in a new
    // block with the same flags.
    while (uint64_t(m_CurrentBlock.uncompressedSize) + count > kMaxStreamedBlockSize)
    {
        // With 0xFFFFFFF0 bytes in the block and 0x20 arriving, 0xF still fit and the other 0x11
        // open the next block.
        uint64_t fits = kMaxStreamedBlockSize - m_CurrentBlock.uncompressedSize;
        // This call fills the block exactly, so it does not split again, and final makes it record
        // the full block and reset the sizes.
        if (!StoreStreamBytes(bytes, fits, true))
            return false;
        bytes += fits;
        count -= fits;
    }
    if (count > 0)
    {
        m_Hash.Update(bytes, (size_t)count);
        if (!WriteOutput(bytes, count))
        {
            LogArchiveError("Failed to write compressed stream to the archive '%s'!", m_ArchivePath);
            return false;
        }
        m_TotalUncompressed += count;
        m_TotalStored += count;
        m_CurrentBlock.uncompressedSize += uint32_t(count);
        m_CurrentBlock.compressedSize += uint32_t(count);
    }
    // A stream without bytes leaves no record.
    if (final && m_CurrentBlock.uncompressedSize > 0)
    {
        m_BlocksInfo.blocks.push_back(m_CurrentBlock);
        m_CurrentBlock.uncompressedSize = 0;
        m_CurrentBlock.compressedSize = 0;
    }
    return true;
}

// Writes what AppendDataFromFile has read into m_InputBuffer. With an empty buffer, a final call
// still records the block that AppendRawData has built up.
bool ArchiveStorageCreator::StoreStream(bool final)
{
    bool stored = StoreStreamBytes(m_InputBuffer.data(), m_InputBuffer.size(), final);
    m_InputBuffer.clear();
    return stored;
}

bool ArchiveStorageCreator::StoreCurrentBlock(bool final)
{
    if (!m_BlockOpen)
    {
        LogArchiveError("BeginBlock must be called before adding any data to the archive '%s'!", m_ArchivePath);
        return false;
    }
    if (m_CurrentBlock.flags & kBlockStreamed)
        return StoreStream(final);
    // Each chunk is recorded as it is written, so final makes no difference here.
    return StoreChunk();
}

// Writes at the current position of m_Output, so the hash and the block records must be complete
// before the call.
bool ArchiveStorageCreator::StoreDirectory()
{
    MemoryFile buffer(kMemTempAlloc, nullptr, kFilePermissionReadWrite);
    FileAccessor accessor;
    if (!OpenAccessorOverFile(accessor, &buffer, kMemTempAlloc, false) || !WriteBlocksInfo(accessor, m_BlocksInfo) ||
        !WriteDirectoryInfo(accessor, m_Directory))
        return false;
    accessor.Close();
    uint64_t size = buffer.Size();
    dynamic_array<uint8_t> metadata(kMemTempAlloc);
    uint64_t got = 0;
    if (!metadata.resize_uninitialized((size_t)size) || !buffer.Read(0, size, metadata.data(), got) || got != size)
        return false;

    // LZ4 high compression is asked for, but the compressor set has none: the metadata
    // is then stored as it is.
    const uint8_t* out = metadata.data();
    uint64_t written = size;
    bool compressed = false;
    dynamic_array<uint8_t> packed(kMemTempAlloc);
    if (Compressor* compressor = CreateCompressor(kCompressionLz4HC, kMemTempAlloc))
    {
        uint32_t capacity = uint32_t(size);
        if (packed.resize_uninitialized((size_t)size) &&
            compressor->CompressMemory(metadata.data(), uint32_t(size), packed.data(), capacity, kCompressionLevelMaximum) && capacity < size)
        {
            out = packed.data();
            written = capacity;
            compressed = true;
        }
        VEZOD_DELETE(compressor, kMemTempAlloc);
    }
    if (!WriteOutput(out, written))
        return false;
    // Replaces only the low seven bits, with the compression really used and the directory mark,
    // and leaves the higher ones as Initialize set them.
    m_Header.flags = (m_Header.flags & ~0x7Fu) | (compressed ? kCompressionLz4HC : 0) | kMetadataHasDirectory;
    m_Header.compressedBlocksInfoSize = uint32_t(written);
    m_Header.uncompressedBlocksInfoSize = uint32_t(size);
    // GetBlocksInfoOffset counts back from this total to find metadata at the end. A 34-byte
    // header, 120 bytes of metadata and 1000 of data give 1154.
    m_Header.size = GetHeaderSize(m_Header) + m_Header.compressedBlocksInfoSize + m_TotalStored;
    return true;
}

bool ArchiveStorageCreator::Finalize()
{
    // This fails when no block is open, so even an archive without data needs a BeginBlock.
    if (!StoreCurrentBlock(true))
    {
        LogArchiveError("Unable to process final block of to archive file: '%s'", m_ArchivePath);
        return false;
    }
    uint64_t headerSize = GetHeaderSize(m_Header);
    if (m_MetadataFirst)
    {
        // The temporary file must be complete before it is read back, and m_Output is needed for
        // the real path.
        if (!m_Output.Close())
        {
            LogArchiveError("Failed to close temporary archive file: '%s'", m_ArchivePath);
            return false;
        }
        if (!m_Output.Open(m_ArchivePath.c_str(), kFilePermissionWrite, kFileAutoBehaviorNone))
        {
            LogArchiveError("Unable to open final archive file for writing: %s", m_ArchivePath);
            return false;
        }
        if (!m_Output.SetLength(headerSize) || !m_Output.Seek((int64_t)headerSize, kFileOriginBegin))
        {
            LogArchiveError("Unable to reserve header in the archive file: '%s'", m_ArchivePath);
            return false;
        }
    }

    uint64_t hash1 = 0;
    uint64_t hash2 = 0;
    // Comes after the last store, so the hash covers all data, and before StoreDirectory, which
    // writes it out.
    m_Hash.Final(&hash1, &hash2);
    uint8_t hashBytes[16];
    StoreLittle64(hashBytes, hash1);
    StoreLittle64(hashBytes + 8, hash2);
    m_BlocksInfo.hash.Set(hashBytes, sizeof(hashBytes));
    if (!StoreDirectory())
    {
        LogArchiveError("Unable to write directory to archive file: '%s'", m_ArchivePath);
        return false;
    }

    if (m_MetadataFirst)
    {
        std::string temporary = TemporaryPath();
        FileAccessor data;
        if (!data.Open(temporary.c_str(), kFilePermissionRead, kFileAutoBehaviorNone))
        {
            LogArchiveError("Unable to open temporary archive file for reading: '%s'", temporary);
            return false;
        }
        dynamic_array<uint8_t> piece(kMemTempAlloc);
        piece.resize_uninitialized(kCopyPieceSize);
        uint64_t copied = 0;
        // The loop ends alike at the end of the file and on an error; the byte count compared
        // afterwards tells them apart.
        for (;;)
        {
            uint64_t got = 0;
            if (!data.Read(kCopyPieceSize, piece.data(), got) || got == 0)
                break;
            if (!WriteOutput(piece.data(), got))
                break;
            copied += got;
        }
        data.Close();
        if (copied != m_TotalStored)
        {
            LogArchiveError("Copying data failed when creating archive file: '%s'", m_ArchivePath);
            return false;
        }
        // Deleted only after a full copy, since until then it holds the only complete data.
        DeleteFile(temporary);
    }

    // The header goes into the gap reserved at the front, now that its flags and sizes are final.
    if (!m_Output.Seek(0, kFileOriginBegin))
    {
        LogArchiveError("Unable to seek archive file: '%s'", m_ArchivePath);
        return false;
    }
    if (!WriteHeader(m_Output, m_Header))
    {
        LogArchiveError("Unable to write header to archive file: '%s'", m_ArchivePath);
        return false;
    }
    // A part that took more or fewer bytes than computed would shift what lies behind it away from
    // the offsets readers derive, so the real length is compared with the sum.
    uint64_t expected = headerSize + m_Header.compressedBlocksInfoSize + m_TotalStored;
    uint64_t actual = m_Output.Size();
    if (actual != expected)
    {
        ErrorString(Format("Mismatching archive size: '%s'. Expected %llu, got %llu", m_ArchivePath.c_str(),
                           (unsigned long long)expected, (unsigned long long)actual).c_str());
        return false;
    }
    if (!m_Output.Close())
    {
        LogArchiveError("Failed to close archive file: '%s'", m_ArchivePath);
        return false;
    }
    m_BlockOpen = false;
    return true;
}

uint64_t ArchiveStorageCreator::GetEstimatedHeaderSize(uint32_t nodeCount, uint64_t dataSize, uint32_t chunkSize)
{
    // A partial last chunk is not counted, and a chunk size of 0 counts no blocks. Two nodes and 1
    // MiB in chunks of 128 KiB give 8 * 12 + 2 * 2072 + 1036 = 5276.
    uint64_t blocks = chunkSize ? dataSize / chunkSize : 0;
    return blocks * 12 + uint64_t(nodeCount) * 2072 + 1036;
}
