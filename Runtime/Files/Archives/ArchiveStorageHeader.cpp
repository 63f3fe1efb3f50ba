/*
 * Translates container metadata between its form on disk, big-endian numbers and NUL-terminated
 * strings, and the structures in memory, for four forms told apart by their signature text.
 * ReadHeaderSignature comes first, since it fills header.signature, on which the other calls
 * branch. A VezodFS file then goes through ReadHeader, ReadBlocksInfo and ReadDirectoryInfo; the
 * other forms use ReadAll or ReadHeaderAndBlocksInfo. Reading starts at the accessor's position
 * and moves it. The functions at the end compute from a filled header where metadata and data lie.
 */
#include "Runtime/Files/Archives/ArchiveStorageHeader.h"

#include <cstring>
#include <vector>

#include "Runtime/Files/FileAccessor.h"

namespace ArchiveStorageHeader
{
const char* const kSignature = "VezodFS";
const char* const kSignatureArchive = "VezodArchive";
const char* const kSignatureWeb = "VezodWeb";
const char* const kSignatureRaw = "VezodRaw";

namespace
{
enum
{
    kReadOk = 0,
    // The data ended too early, which a caller with growing input can answer by trying again with
    // more. Counts beyond the data and failed allocations are reported this way too.
    kReadShort = 1,
    kReadUnsupported = -1,
};

// The longest signature and its NUL: a longer string cannot be one.
const size_t kMaxSignatureLength = 13;
// Version texts and node paths are short; a string that runs on for longer than this
// is damage, not a name (a node path the file system can use is at most 1,039 bytes).
const size_t kMaxStringLength = 4096;

// Fixed record sizes, used to bound counts by the bytes that remain.
const uint64_t kBlockRecordSize = 10;
const uint64_t kMinNodeRecordSize = 21;        // offset, size, flags, the path's NUL
const uint64_t kMinLegacyNodeRecordSize = 9;   // the path's NUL, offset, size
// An uncompressed position of 8 bytes, and a stored record made of an 8-byte position and two
// 32-bit words.
const uint64_t kArchivePositionRecordSize = 8 + 16;
const uint64_t kLegacyLevelRecordSize = 8;

uint64_t Remaining(FileAccessor& accessor)
{
    uint64_t size = accessor.Size();
    uint64_t position = accessor.Position();
    // A position at or past the end gives 0, where a plain subtraction would wrap to a huge
    // number.
    return size > position ? size - position : 0;
}

// A count of records of at least recordSize bytes each that cannot all be present.
bool CountExceedsData(FileAccessor& accessor, uint64_t count, uint64_t recordSize)
{
    // Dividing avoids the overflow a product could have. With 100 bytes left and records of 21, a
    // count of 4 passes and 5 is refused.
    return count > Remaining(accessor) / recordSize;
}

int ReadBytes(FileAccessor& accessor, void* destination, uint64_t count)
{
    // Nothing to read is a success, even at the end of the data.
    if (count == 0)
        return kReadOk;
    uint64_t bytesRead = 0;
    if (!accessor.Read(count, destination, bytesRead) || bytesRead != count)
        return kReadShort;
    return kReadOk;
}

uint32_t LoadBig32(const uint8_t* p)
{
    // Built from single bytes, so neither alignment nor the machine's byte order matters: 00 00 01
    // 02 gives 258.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint64_t LoadBig64(const uint8_t* p)
{
    return (uint64_t(LoadBig32(p)) << 32) | LoadBig32(p + 4);
}

// On a short read the value keeps what it had; the wider readers below do the same.
int ReadU16(FileAccessor& accessor, uint16_t& value)
{
    uint8_t bytes[2];
    int result = ReadBytes(accessor, bytes, 2);
    if (result == kReadOk)
        value = uint16_t((bytes[0] << 8) | bytes[1]);
    return result;
}

int ReadU32(FileAccessor& accessor, uint32_t& value)
{
    uint8_t bytes[4];
    int result = ReadBytes(accessor, bytes, 4);
    if (result == kReadOk)
        value = LoadBig32(bytes);
    return result;
}

int ReadU64(FileAccessor& accessor, uint64_t& value)
{
    uint8_t bytes[8];
    int result = ReadBytes(accessor, bytes, 8);
    if (result == kReadOk)
        value = LoadBig64(bytes);
    return result;
}

// Reads the bytes instead of seeking over them, so a gap that runs past the end of the data is
// noticed as kReadShort.
int Skip(FileAccessor& accessor, uint64_t count)
{
    uint8_t scratch[32];
    while (count > 0)
    {
        uint64_t piece = count < sizeof(scratch) ? count : sizeof(scratch);
        int result = ReadBytes(accessor, scratch, piece);
        if (result != kReadOk)
            return result;
        count -= piece;
    }
    return kReadOk;
}

// Reads up to and past the NUL. Positioned reads of a few dozen bytes at a time keep a
// string on disk from costing one system call per byte. Answers 1 when the data ends
// first (the text read so far is kept), -1 when no NUL comes within maxLength bytes.
int ReadCString(FileAccessor& accessor, std::string& text, size_t maxLength)
{
    text.clear();
    uint64_t start = accessor.Position();
    char piece[64];
    for (;;)
    {
        uint64_t want = sizeof(piece);
        uint64_t bytesRead = 0;
        bool ok = accessor.Read(start + text.size(), want, piece, bytesRead);
        // A failed read counts as no data and therefore ends as kReadShort.
        if (!ok)
            bytesRead = 0;
        const char* end = static_cast<const char*>(memchr(piece, 0, (size_t)bytesRead));
        size_t take = end ? size_t(end - piece) : (size_t)bytesRead;
        // The limit does not count the NUL: a text of exactly maxLength characters is still
        // accepted.
        if (text.size() + take > maxLength)
        {
            text.append(piece, maxLength - text.size());
            accessor.Seek((int64_t)(start + text.size()), kFileOriginBegin);
            return kReadUnsupported;
        }
        text.append(piece, take);
        // Tested before the short read, because near the end of the data a piece can be short and
        // still contain the NUL. Reading VezodFS from position 0 takes 7 characters and leaves the
        // accessor at 8.
        if (end)
        {
            accessor.Seek((int64_t)(start + text.size() + 1), kFileOriginBegin);
            return kReadOk;
        }
        if (bytesRead < want)
        {
            accessor.Seek((int64_t)(start + text.size()), kFileOriginBegin);
            return kReadShort;
        }
    }
}

bool SeekTo(FileAccessor& accessor, uint64_t position)
{
    // Positions in a file are unsigned, while Seek takes a signed one; a larger value would turn
    // negative in the cast.
    if (position > (uint64_t)INT64_MAX)
        return false;
    return accessor.Seek((int64_t)position, kFileOriginBegin);
}

void StoreBig16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void StoreBig32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

void StoreBig64(std::vector<uint8_t>& out, uint64_t value)
{
    StoreBig32(out, uint32_t(value >> 32));
    StoreBig32(out, uint32_t(value));
}

void StoreCString(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

bool WriteAll(FileAccessor& accessor, const std::vector<uint8_t>& bytes)
{
    // The bytes go out in one call, and a partial write is a failure.
    uint64_t written = 0;
    return accessor.Write(bytes.size(), bytes.data(), written) && written == bytes.size();
}

bool IsSignature(const std::string& text)
{
    return text == kSignature || text == kSignatureArchive || text == kSignatureWeb || text == kSignatureRaw;
}

int ReadFsDirectory(FileAccessor& accessor, DirectoryInfo& directoryInfo)
{
    uint32_t count = 0;
    int result = ReadU32(accessor, count);
    if (result != kReadOk)
        return result;
    // Checked before the resize, so a damaged count cannot ask for a huge allocation.
    if (CountExceedsData(accessor, count, kMinNodeRecordSize))
        return kReadShort;
    if (!directoryInfo.nodes.resize_initialized(count))
        return kReadShort;
    // The field order is the one WriteDirectoryInfo uses. A failure midway leaves the later nodes
    // unfilled, so the list is of use only after kReadOk.
    for (uint32_t i = 0; i < count; ++i)
    {
        Node& node = directoryInfo.nodes[i];
        if ((result = ReadU64(accessor, node.offset)) != kReadOk || (result = ReadU64(accessor, node.size)) != kReadOk ||
            (result = ReadU32(accessor, node.flags)) != kReadOk ||
            (result = ReadCString(accessor, node.path, kMaxStringLength)) != kReadOk)
            return result;
    }
    return kReadOk;
}

// Differs from the VezodFS directory in order and width: the path comes first, and offset and size
// are 32-bit values widened here. No flags are read, so each node gets 0.
int ReadLegacyDirectory(FileAccessor& accessor, DirectoryInfo& directoryInfo)
{
    uint32_t count = 0;
    int result = ReadU32(accessor, count);
    if (result != kReadOk)
        return result;
    if (CountExceedsData(accessor, count, kMinLegacyNodeRecordSize))
        return kReadShort;
    if (!directoryInfo.nodes.resize_initialized(count))
        return kReadShort;
    for (uint32_t i = 0; i < count; ++i)
    {
        Node& node = directoryInfo.nodes[i];
        uint32_t offset = 0;
        uint32_t size = 0;
        if ((result = ReadCString(accessor, node.path, kMaxStringLength)) != kReadOk ||
            (result = ReadU32(accessor, offset)) != kReadOk || (result = ReadU32(accessor, size)) != kReadOk)
            return result;
        node.offset = offset;
        node.size = size;
        node.flags = 0;
    }
    return kReadOk;
}

// Block i spans [table[i], table[i + 1]); a table that runs backwards or has a step
// that does not fit a 32-bit block size is damage.
bool BlockSpan(uint64_t begin, uint64_t end, uint32_t& size)
{
    if (end < begin || end - begin > 0xFFFFFFFFull)
        return false;
    size = uint32_t(end - begin);
    return true;
}

// Follows an absolute position to the metadata and a relative distance to the directory, then
// derives the block sizes from a table of positions.
int ReadArchiveForm(FileAccessor& accessor, Header& header, BlocksInfo& blocksInfo, DirectoryInfo& directoryInfo)
{
    uint64_t metadataPosition = 0;
    int result = ReadU64(accessor, metadataPosition);
    if (result != kReadOk)
        return result;
    if (!SeekTo(accessor, metadataPosition))
        return kReadShort;
    uint32_t version = 0;
    if ((result = ReadU32(accessor, version)) != kReadOk)
        return result;
    // The layout read below is that of version 5, so any other is refused before its fields are
    // misread.
    if (version != 5)
        return kReadUnsupported;
    std::string engineVersion;
    std::string engineRevision;
    uint32_t distance = 0;
    if ((result = ReadCString(accessor, engineVersion, kMaxStringLength)) != kReadOk ||
        (result = ReadCString(accessor, engineRevision, kMaxStringLength)) != kReadOk ||
        (result = Skip(accessor, 16 + 4 + 4)) != kReadOk || (result = ReadU32(accessor, distance)) != kReadOk)
        return result;
    // The distance counts from the start of the metadata, not from the current position. The sum
    // cannot wrap, because the first seek has limited metadataPosition to INT64_MAX.
    if (!SeekTo(accessor, metadataPosition + distance))
        return kReadShort;

    uint32_t dataOffset = 0;
    if ((result = ReadU32(accessor, dataOffset)) != kReadOk || (result = ReadFsDirectory(accessor, directoryInfo)) != kReadOk)
        return result;
    uint32_t blockCount = 0;
    if ((result = ReadU32(accessor, blockCount)) != kReadOk)
        return result;

    // Header is untouched up to here, so a short read above leaves it as the caller passed it.
    header.version = 5;
    header.engineVersion = engineVersion;
    header.engineRevision = engineRevision;
    // This form states the absolute position of its data, and GetDataOffset returns it from this
    // field unchanged.
    header.compressedBlocksInfoSize = dataOffset;
    header.uncompressedBlocksInfoSize = dataOffset;
    header.flags = kMetadataHasDirectory;
    blocksInfo.blocks.clear();
    // Without blocks no table is read, not even a closing entry.
    if (blockCount == 0)
        return kReadOk;

    // A block ends where the next begins, so n blocks need n + 1 entries. Widened first, since
    // 0xFFFFFFFF + 1 would wrap to 0 in 32 bits.
    uint64_t entries = uint64_t(blockCount) + 1;
    if (CountExceedsData(accessor, entries, kArchivePositionRecordSize))
        return kReadShort;
    std::vector<uint8_t> table;
    table.resize(size_t(entries * kArchivePositionRecordSize));
    if ((result = ReadBytes(accessor, table.data(), table.size())) != kReadOk)
        return result;
    if (!blocksInfo.blocks.resize_initialized(blockCount))
        return kReadShort;
    const uint8_t* uncompressed = table.data();
    // All uncompressed positions come first, then the stored records. Two blocks have 3 entries:
    // positions at 0, 8 and 16, records at 24, 40 and 56.
    const uint8_t* stored = table.data() + entries * 8;
    for (uint32_t i = 0; i < blockCount; ++i)
    {
        StorageBlock& block = blocksInfo.blocks[i];
        const uint8_t* record = stored + uint64_t(i) * 16;
        if (!BlockSpan(LoadBig64(uncompressed + uint64_t(i) * 8), LoadBig64(uncompressed + uint64_t(i + 1) * 8), block.uncompressedSize) ||
            !BlockSpan(LoadBig64(record), LoadBig64(record + 16), block.compressedSize))
            return kReadUnsupported;
        // Type and stream bit come from the record at the block's start; the closing record only
        // supplies an end position.
        block.flags = uint16_t((LoadBig32(record + 8) & kBlockCompressionMask) | ((LoadBig32(record + 12) & 1) ? kBlockStreamed : 0));
    }
    return kReadOk;
}
}

bool IsLegacyForm(const Header& header)
{
    return header.signature == kSignatureWeb || header.signature == kSignatureRaw;
}

bool IsArchiveFile(FileAccessor& accessor)
{
    std::string text;
    // The result can be ignored: the text read so far is kept on failure, and one cut off at 13
    // characters equals no signature. The accessor is left moved, so a caller that goes on to
    // parse has to seek back.
    ReadCString(accessor, text, kMaxSignatureLength);
    return IsSignature(text);
}

int ReadHeaderSignature(FileAccessor& accessor, Header& header)
{
    std::string text;
    ReadCString(accessor, text, kMaxSignatureLength);
    // Stored even when unknown, so the later calls, which test this text, refuse it as well.
    header.signature = text;
    if (text == kSignature)
        return kReadOk;
    if (text == kSignatureArchive || text == kSignatureRaw)
    {
        // The low seven bits come from the signature alone here: no compression, and a directory
        // that can be read.
        header.flags = (header.flags & ~0x7Fu) | kMetadataHasDirectory;
        return kReadOk;
    }
    if (text == kSignatureWeb)
    {
        header.flags &= ~0x7Fu;
        return kReadOk;
    }
    return kReadUnsupported;
}

// True for the forms whose directory can be read straight from the file. VezodWeb is not among
// them, as its payload has compression type 1.
bool CanReadAll(const Header& header)
{
    return header.signature == kSignatureArchive || header.signature == kSignatureRaw;
}

bool CanReadHeaderAndBlocksInfo(const Header& header)
{
    return IsLegacyForm(header);
}

// Needs header.signature filled and the accessor just behind it, as ReadHeaderSignature leaves
// them.
int ReadAll(FileAccessor& accessor, Header& header, BlocksInfo& blocksInfo, DirectoryInfo& directoryInfo)
{
    if (header.signature == kSignatureArchive)
        return ReadArchiveForm(accessor, header, blocksInfo, directoryInfo);
    if (header.signature != kSignatureRaw)
        return kReadUnsupported;
    int result = ReadHeaderAndBlocksInfo(accessor, header, blocksInfo);
    if (result != kReadOk)
        return result;
    // The directory of this form stands at the very start of the data, which begins at the header
    // size read just before.
    if (!SeekTo(accessor, GetDataOffset(header)))
        return kReadShort;
    return ReadDirectoryInfo(accessor, header, directoryInfo);
}

// Reads into locals and fills header only once all fields are there, so a caller can seek back and
// repeat the call when more data has arrived.
int ReadHeaderAndBlocksInfo(FileAccessor& accessor, Header& header, BlocksInfo& blocksInfo)
{
    if (!IsLegacyForm(header))
        return kReadUnsupported;
    uint32_t version = 0;
    int result = ReadU32(accessor, version);
    if (result != kReadOk)
        return result;
    std::string engineVersion;
    std::string engineRevision;
    if ((result = ReadCString(accessor, engineVersion, kMaxStringLength)) != kReadOk ||
        (result = ReadCString(accessor, engineRevision, kMaxStringLength)) != kReadOk)
        return result;
    // The version decides which fields exist: 20 bytes here from version 4, the complete size from
    // 2 and 4 more bytes from 3. A wrong choice would shift every field that follows.
    if (version >= 4 && (result = Skip(accessor, 16 + 4)) != kReadOk)
        return result;
    uint32_t headerSize = 0;
    uint32_t levelsBeforeStreaming = 0;
    uint32_t levelCount = 0;
    if ((result = Skip(accessor, 4)) != kReadOk || (result = ReadU32(accessor, headerSize)) != kReadOk ||
        (result = ReadU32(accessor, levelsBeforeStreaming)) != kReadOk || (result = ReadU32(accessor, levelCount)) != kReadOk)
        return result;
    if (levelsBeforeStreaming > levelCount)
        return kReadShort;
    if (CountExceedsData(accessor, levelCount, kLegacyLevelRecordSize))
        return kReadShort;
    // The level pairs are cumulative: only the last one describes the whole payload.
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    // Pairs of (100, 300) and (250, 700) give a block with 250 stored and 700 uncompressed bytes.
    // Without levels both sizes stay 0.
    for (uint32_t i = 0; i < levelCount; ++i)
    {
        if ((result = ReadU32(accessor, compressedSize)) != kReadOk || (result = ReadU32(accessor, uncompressedSize)) != kReadOk)
            return result;
    }
    uint32_t completeSize = 0;
    if (version >= 2 && (result = ReadU32(accessor, completeSize)) != kReadOk)
        return result;
    if (version >= 3 && (result = Skip(accessor, 4)) != kReadOk)
        return result;

    header.version = version;
    header.engineVersion = engineVersion;
    header.engineRevision = engineRevision;
    // Stays 0 below version 2, where the field is not read.
    header.size = completeSize;
    header.compressedBlocksInfoSize = headerSize;
    header.uncompressedBlocksInfoSize = headerSize;
    // With kMetadataAtEnd unset, GetDataOffset places the data right behind the header.
    header.flags = 0;
    if (!blocksInfo.blocks.resize_initialized(1))
        return kReadShort;
    StorageBlock& block = blocksInfo.blocks[0];
    block.uncompressedSize = uncompressedSize;
    block.compressedSize = compressedSize;
    // The whole payload is one streamed block, with compression type 1 for VezodWeb and 0 for
    // VezodRaw.
    block.flags = uint16_t(kBlockStreamed | (header.signature == kSignatureWeb ? 1 : 0));
    return kReadOk;
}

// Expects the accessor just behind the signature. Fields go straight into header, so after a
// failure it can be half filled. A stored metadata size above the unpacked one is refused;
// StoreDirectory does not produce it, as it keeps a compressed form only when that is smaller.
int ReadHeader(FileAccessor& accessor, Header& header)
{
    if (header.signature != kSignature)
        return kReadUnsupported;
    int result;
    if ((result = ReadU32(accessor, header.version)) != kReadOk ||
        (result = ReadCString(accessor, header.engineVersion, kMaxStringLength)) != kReadOk ||
        (result = ReadCString(accessor, header.engineRevision, kMaxStringLength)) != kReadOk ||
        (result = ReadU64(accessor, header.size)) != kReadOk || (result = ReadU32(accessor, header.compressedBlocksInfoSize)) != kReadOk ||
        (result = ReadU32(accessor, header.uncompressedBlocksInfoSize)) != kReadOk || (result = ReadU32(accessor, header.flags)) != kReadOk)
        return result;
    // A newer version or unknown flags is a container this reader does not know, not
    // a damaged one.
    if (header.version > 6 || header.uncompressedBlocksInfoSize < header.compressedBlocksInfoSize || header.flags > 0xFF)
        return kReadUnsupported;
    return kReadOk;
}

// The order must match ReadHeader, and the byte count GetHeaderSize, because the creator reserves
// that much space before it knows the contents.
bool WriteHeader(FileAccessor& accessor, const Header& header)
{
    std::vector<uint8_t> bytes;
    StoreCString(bytes, header.signature);
    StoreBig32(bytes, header.version);
    StoreCString(bytes, header.engineVersion);
    StoreCString(bytes, header.engineRevision);
    StoreBig64(bytes, header.size);
    StoreBig32(bytes, header.compressedBlocksInfoSize);
    StoreBig32(bytes, header.uncompressedBlocksInfoSize);
    StoreBig32(bytes, header.flags);
    return WriteAll(accessor, bytes);
}

// The accessor must deliver the metadata already decompressed. In the layout StoreDirectory
// writes, the directory follows at once, so on success the accessor stands where ReadDirectoryInfo
// has to start.
int ReadBlocksInfo(FileAccessor& accessor, const Header&, BlocksInfo& blocksInfo)
{
    uint8_t hash[16];
    int result = ReadBytes(accessor, hash, sizeof(hash));
    if (result != kReadOk)
        return result;
    blocksInfo.hash.Set(hash, sizeof(hash));
    uint32_t count = 0;
    if ((result = ReadU32(accessor, count)) != kReadOk)
        return result;
    if (CountExceedsData(accessor, count, kBlockRecordSize))
        return kReadShort;
    if (!blocksInfo.blocks.resize_initialized(count))
        return kReadShort;
    for (uint32_t i = 0; i < count; ++i)
    {
        StorageBlock& block = blocksInfo.blocks[i];
        if ((result = ReadU32(accessor, block.uncompressedSize)) != kReadOk || (result = ReadU32(accessor, block.compressedSize)) != kReadOk ||
            (result = ReadU16(accessor, block.flags)) != kReadOk)
            return result;
    }
    return kReadOk;
}

bool WriteBlocksInfo(FileAccessor& accessor, const BlocksInfo& blocksInfo)
{
    // The hash goes out as its 16 bytes in stored order, unlike the numbers behind it, which are
    // turned to big-endian.
    std::vector<uint8_t> bytes(blocksInfo.hash.hashData.bytes, blocksInfo.hash.hashData.bytes + 16);
    StoreBig32(bytes, uint32_t(blocksInfo.blocks.size()));
    for (const StorageBlock& block : blocksInfo.blocks)
    {
        StoreBig32(bytes, block.uncompressedSize);
        StoreBig32(bytes, block.compressedSize);
        StoreBig16(bytes, block.flags);
    }
    return WriteAll(accessor, bytes);
}

int ReadDirectoryInfo(FileAccessor& accessor, const Header& header, DirectoryInfo& directoryInfo)
{
    if (IsLegacyForm(header))
        return ReadLegacyDirectory(accessor, directoryInfo);
    // The directory of this form is read by ReadAll, together with the positions around it.
    if (header.signature == kSignatureArchive)
        return kReadUnsupported;
    return ReadFsDirectory(accessor, directoryInfo);
}

bool WriteDirectoryInfo(FileAccessor& accessor, const DirectoryInfo& directoryInfo)
{
    std::vector<uint8_t> bytes;
    StoreBig32(bytes, uint32_t(directoryInfo.nodes.size()));
    for (const Node& node : directoryInfo.nodes)
    {
        StoreBig64(bytes, node.offset);
        StoreBig64(bytes, node.size);
        StoreBig32(bytes, node.flags);
        // A path must not contain a NUL, which would end it early on reading and shift all fields
        // behind it. Readers also refuse one longer than kMaxStringLength.
        StoreCString(bytes, node.path);
    }
    return WriteAll(accessor, bytes);
}

uint64_t GetHeaderSize(const Header& header)
{
    // The 27 bytes are three NULs, the version (4), the size (8), two metadata sizes (4 each) and
    // the flags (4). VezodFS with version strings of 5 and 8 characters takes 7 + 5 + 8 + 27 = 47.
    return header.signature.size() + header.engineVersion.size() + header.engineRevision.size() + 27;
}

uint64_t GetBlocksInfoSize(const BlocksInfo& blocksInfo)
{
    // A 16-byte hash and a 4-byte count, then 10 bytes per block: 3 blocks take 50.
    return 20 + 10 * uint64_t(blocksInfo.blocks.size());
}

uint64_t GetDirectoryInfoSize(const DirectoryInfo& directoryInfo)
{
    // Starts with the count. One node with a path of 9 characters gives 4 + 21 + 9 = 34.
    uint64_t size = 4;
    for (const Node& node : directoryInfo.nodes)
        size += 21 + node.path.size();
    return size;
}

uint64_t GetBlocksInfoOffset(const Header& header)
{
    if (header.flags & kMetadataAtEnd)
    {
        // A stored size below the metadata size leaves the position as unknown as a
        // missing size does.
        if (header.size == 0 || header.size < header.compressedBlocksInfoSize)
            return ~uint64_t(0);
        // A container of 1154 bytes with 120 bytes of stored metadata has it at 1034.
        return header.size - header.compressedBlocksInfoSize;
    }
    // Both legacy signatures have 8 characters, so 9 is the first byte behind the NUL.
    if (IsLegacyForm(header))
        return 9;
    return GetHeaderSize(header);
}

uint64_t GetDataOffset(const Header& header)
{
    if (header.signature == kSignatureArchive)
        return header.compressedBlocksInfoSize;
    // The legacy header size already counts from the start of the file, so nothing may be added
    // for those forms.
    uint64_t base = IsLegacyForm(header) ? 0 : GetHeaderSize(header);
    // Metadata at the front pushes the data back: a 34-byte header and 120 stored bytes of
    // metadata put it at 154, while with metadata at the end it starts at 34.
    if (!(header.flags & kMetadataAtEnd))
        base += header.compressedBlocksInfoSize;
    return base;
}

// Tells a caller with growing input how many bytes must be present before the metadata can be
// parsed. The answer 0 means that the header does not reveal it.
uint64_t GetSizeRequiredToParseHeaderAndBlocksInfo(const Header& header)
{
    if ((header.flags & kMetadataAtEnd) && header.size == 0)
        return 0;
    if (IsLegacyForm(header))
        return header.compressedBlocksInfoSize;
    uint64_t offset = GetBlocksInfoOffset(header);
    if (offset == ~uint64_t(0))
        return 0;
    // For metadata at the end this sum equals header.size, so the entire container has to arrive
    // first.
    return offset + header.compressedBlocksInfoSize;
}
}
