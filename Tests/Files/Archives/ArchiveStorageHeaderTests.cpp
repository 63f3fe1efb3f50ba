/*
 * Checks how archive headers, block tables and directories are parsed, written and measured, on
 * bytes held in memory and without decoding block data. Input is put together field by field or by
 * the Build helpers, and a FileAccessor is opened over it. Result codes carry the meaning: 0 is
 * success, 1 means the bytes ran out, -1 means the content is refused. ReadHeaderSignature has to
 * come first, because the later reads continue behind the signature and depend on what it left in
 * Header.
 */
#include <gtest/gtest.h>

#include "Runtime/Files/Archives/ArchiveStorageHeader.h"
#include <cstring>

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/MemoryFile.h"
#include "Tests/Files/Archives/ArchiveTestSupport.h"

using namespace ArchiveStorageHeader;

namespace
{
// The result is 46 bytes long: 8 for the signature with its NUL, 4 for the version, 6 and 8 for
// the texts, 8 for the container size and 12 for the last three fields. The container size stays
// 0, which ReadHeader accepts.
Bytes FsHeader(uint32_t version, uint32_t compressedSize, uint32_t uncompressedSize, uint32_t flags)
{
    ByteWriter w;
    w.Str("VezodFS").U32(version).Str("5.x.x").Str("5.2.0v3").U64(0).U32(compressedSize).U32(uncompressedSize).U32(flags);
    return w.bytes;
}

// Returns the first result that isn't 0, so ReadHeader runs only behind an accepted signature. The
// by-value bytes live until the return and so outlast the accessor's use of them.
int ReadFsHeader(Bytes bytes, Header& header)
{
    FileAccessor accessor;
    EXPECT_TRUE(OpenAccessorOverBytes(accessor, bytes));
    int result = ReadHeaderSignature(accessor, header);
    return result != 0 ? result : ReadHeader(accessor, header);
}
}

struct HeaderCase
{
    const char* name;
    uint32_t version;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
    uint32_t flags;
    int expected;
};

class ArchiveHeaderFieldTest : public testing::TestWithParam<HeaderCase>
{
};

// Version 7 and flag 0x100 lie just outside what is accepted, version 6 with flags 0xFF just
// inside. Metadata of 10 stored bytes may unpack to 10 or 20 bytes but not to 9.
TEST_P(ArchiveHeaderFieldTest, VersionFlagsAndSizesDecideSupport)
{
    const HeaderCase& c = GetParam();
    Header header;
    EXPECT_EQ(c.expected, ReadFsHeader(FsHeader(c.version, c.compressedSize, c.uncompressedSize, c.flags), header));
}

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveHeaderFieldTest,
                         testing::Values(HeaderCase{"Version7", 7, 4, 4, 0x40, -1}, HeaderCase{"Flags0x100", 6, 4, 4, 0x100, -1},
                                         HeaderCase{"MetadataSizesSwapped", 6, 10, 9, 0x40, -1},
                                         HeaderCase{"NewestKnown", 6, 10, 10, 0xFF, 0}, HeaderCase{"OlderVersion", 3, 10, 20, 0x40, 0}),
                         [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(ArchiveHeader, ShortHeaderIsAShortRead)
{
    Bytes bytes = FsHeader(6, 4, 4, 0x40);
    // Flags is the last field, so dropping 3 bytes leaves 43 of 46 and a single byte of flags.
    // That has to give 1, the short read, and not the -1 of a refused header.
    bytes.resize(bytes.size() - 3);
    Header header;
    EXPECT_EQ(1, ReadFsHeader(bytes, header));
}

// The match has to be exact in length and letter case. VezodFSX begins with a signature and VezodF
// begins one, and both fail, so a prefix comparison in either direction would be wrong.
TEST(ArchiveHeader, OnlyWholeSignaturesCount)
{
    struct Case
    {
        std::string text;
        bool archive;
    } cases[] = {{"VezodFS", true},     {"VezodArchive", true}, {"VezodWeb", true},   {"VezodRaw", true},
                 {"VezodFSX", false},   {"VezodF", false},      {"Vezod", false},     {"VezodArchive2", false},
                 {"vezodfs", false},    {"", false}};
    for (const Case& c : cases)
    {
        Bytes bytes(c.text.begin(), c.text.end());
        bytes.push_back(0);
        bytes.push_back(1);
        FileAccessor accessor;
        ASSERT_TRUE(OpenAccessorOverBytes(accessor, bytes));
        EXPECT_EQ(c.archive, IsArchiveFile(accessor)) << c.text;
    }
    // A signature whose NUL never comes is compared as far as it goes.
    Bytes unterminated = {'V', 'e', 'z', 'o', 'd', 'F', 'S'};
    FileAccessor accessor;
    ASSERT_TRUE(OpenAccessorOverBytes(accessor, unterminated));
    EXPECT_TRUE(IsArchiveFile(accessor));
}

// Flags start at 0xFF so that cleared bits show. VezodArchive and VezodRaw lose the low six bits
// and end at 0xC0, VezodWeb loses the low seven and ends at 0x80. VezodFS leaves flags alone,
// since ReadHeader fills them from the file.
TEST(ArchiveHeader, SignatureSetsTheFormsFlags)
{
    struct Case
    {
        const char* signature;
        int result;
        uint32_t flags;
    } cases[] = {{"VezodFS", 0, 0xFF}, {"VezodArchive", 0, 0xC0}, {"VezodRaw", 0, 0xC0}, {"VezodWeb", 0, 0x80}, {"Other", -1, 0xFF}};
    for (const Case& c : cases)
    {
        ByteWriter w;
        w.Str(c.signature);
        FileAccessor accessor;
        ASSERT_TRUE(OpenAccessorOverBytes(accessor, w.bytes));
        Header header;
        header.flags = 0xFF;
        EXPECT_EQ(c.result, ReadHeaderSignature(accessor, header)) << c.signature;
        EXPECT_EQ(c.flags, header.flags) << c.signature;
    }
}

TEST(ArchiveHeader, SizesAndOffsetsOfTheDefaultHeader)
{
    Header header;
    EXPECT_EQ(46u, GetHeaderSize(header));
    DirectoryInfo empty;
    EXPECT_EQ(4u, GetDirectoryInfoSize(empty));
    BlocksInfo blocks;
    EXPECT_EQ(20u, GetBlocksInfoSize(blocks));

    // Metadata at the end is found by counting back from the container size, so size 0 makes the
    // offset unknown, reported as all ones. With size 1000 and 30 stored bytes it starts at 970.
    // Without the flag it follows the header at 46 and pushes the data to 46 + 30 = 76.
    header.flags = kMetadataAtEnd;
    header.size = 0;
    header.compressedBlocksInfoSize = 30;
    EXPECT_EQ(~uint64_t(0), GetBlocksInfoOffset(header));
    EXPECT_EQ(0u, GetSizeRequiredToParseHeaderAndBlocksInfo(header));
    header.size = 1000;
    EXPECT_EQ(970u, GetBlocksInfoOffset(header));
    EXPECT_EQ(46u, GetDataOffset(header));
    EXPECT_EQ(1000u, GetSizeRequiredToParseHeaderAndBlocksInfo(header));
    header.flags = 0;
    EXPECT_EQ(46u, GetBlocksInfoOffset(header));
    EXPECT_EQ(76u, GetDataOffset(header));

    // For this signature compressedBlocksInfoSize is the data offset itself, here 30, and not a
    // length to be added. The 9 is the signature's eight letters and its NUL.
    header.signature = kSignatureWeb;
    EXPECT_EQ(9u, GetBlocksInfoOffset(header));
    EXPECT_EQ(30u, GetDataOffset(header));
    EXPECT_EQ(30u, GetSizeRequiredToParseHeaderAndBlocksInfo(header));
}

TEST(ArchiveHeader, WrittenRecordsReadBack)
{
    Header header;
    header.size = 12345678901ull;
    header.compressedBlocksInfoSize = 70;
    header.uncompressedBlocksInfoSize = 90;
    header.flags = 0xC0;
    BlocksInfo blocks;
    uint8_t hash[16];
    for (int i = 0; i < 16; ++i)
        hash[i] = uint8_t(i * 7);
    blocks.hash.Set(hash, 16);
    blocks.blocks.push_back(StorageBlock{131072, 4000, 2});
    blocks.blocks.push_back(StorageBlock{0xFFFFFFFFu, 0xFFFFFFFFu, 0x40});
    DirectoryInfo directory;
    Node node;
    node.offset = 1ull << 40;
    node.size = 77;
    node.flags = 5;
    node.path = "CAB-1/CAB-1.resS";
    directory.nodes.push_back(node);

    ByteWriter expectedBlocks;
    // Hash, count, then 10 bytes for each block: 16 + 4 + 2 * 10 = 40 bytes. Comparing raw bytes
    // also catches a mistake that writer and reader share and that reading back would hide.
    expectedBlocks.Raw(hash, 16).U32(2).U32(131072).U32(4000).U16(2).U32(0xFFFFFFFFu).U32(0xFFFFFFFFu).U16(0x40);

    // Written through an accessor over a growing memory file, then read back.
    Bytes buffer(4096);
    FileAccessor writer;
    FileSystemEntry entry = MemoryFile::CreateFileSystemEntry(kMemTempAlloc, kFilePermissionReadWrite, buffer.data(), buffer.size(), false);
    ASSERT_TRUE(writer.Open(entry, kFilePermissionReadWrite, kFileAutoBehaviorNone));
    ASSERT_TRUE(writer.SetLength(0));
    ASSERT_TRUE(WriteHeader(writer, header));
    uint64_t headerEnd = writer.Position();
    EXPECT_EQ(GetHeaderSize(header), headerEnd);
    ASSERT_TRUE(WriteBlocksInfo(writer, blocks));
    EXPECT_EQ(0, memcmp(buffer.data() + headerEnd, expectedBlocks.bytes.data(), expectedBlocks.Size()));
    ASSERT_TRUE(WriteDirectoryInfo(writer, directory));
    EXPECT_EQ(headerEnd + GetBlocksInfoSize(blocks) + GetDirectoryInfoSize(directory), writer.Position());

    ASSERT_TRUE(writer.Seek(0, kFileOriginBegin));
    Header read;
    // The four reads follow one another without a seek, so each has to stop exactly where its
    // record ends.
    ASSERT_EQ(0, ReadHeaderSignature(writer, read));
    ASSERT_EQ(0, ReadHeader(writer, read));
    EXPECT_EQ(header.size, read.size);
    EXPECT_EQ(header.flags, read.flags);
    EXPECT_EQ("5.2.0v3", read.engineRevision);
    BlocksInfo readBlocks;
    ASSERT_EQ(0, ReadBlocksInfo(writer, read, readBlocks));
    ASSERT_EQ(2u, readBlocks.blocks.size());
    EXPECT_EQ(0xFFFFFFFFu, readBlocks.blocks[1].uncompressedSize);
    EXPECT_EQ(0x40, readBlocks.blocks[1].flags);
    EXPECT_TRUE(readBlocks.hash == blocks.hash);
    DirectoryInfo readDirectory;
    ASSERT_EQ(0, ReadDirectoryInfo(writer, read, readDirectory));
    ASSERT_EQ(1u, readDirectory.nodes.size());
    EXPECT_EQ(node.offset, readDirectory.nodes[0].offset);
    EXPECT_EQ(node.path, readDirectory.nodes[0].path);
}

TEST(ArchiveHeader, CountsBeyondTheBytesPresentAreShortReadsWithoutAllocating)
{
    // Blocks info: hash, count 0 (20 bytes) reads as no blocks; a count of 2^32 - 1 with
    // one record present is a short read.
    {
        ByteWriter w;
        w.Raw(Bytes(16, 0)).U32(0);
        FileAccessor accessor;
        ASSERT_TRUE(OpenAccessorOverBytes(accessor, w.bytes));
        BlocksInfo blocks;
        EXPECT_EQ(0, ReadBlocksInfo(accessor, Header(), blocks));
        EXPECT_TRUE(blocks.blocks.empty());
    }
    {
        ByteWriter w;
        w.Raw(Bytes(16, 0)).U32(0xFFFFFFFFu).U32(1).U32(1).U16(0);
        FileAccessor accessor;
        ASSERT_TRUE(OpenAccessorOverBytes(accessor, w.bytes));
        BlocksInfo blocks;
        EXPECT_EQ(1, ReadBlocksInfo(accessor, Header(), blocks));
        // Only one 10-byte record follows the count of 2^32 - 1. Reserving by the count would ask
        // for over 40 GB, so the reservation has to be bounded by the records that the remaining
        // bytes can hold.
        EXPECT_LE(blocks.blocks.capacity(), 1u);
    }
    for (const char* signature : {"VezodFS", "VezodWeb"})
    {
        ByteWriter w;
        w.U32(0x7FFFFFFFu).Raw(Bytes(40, 'a'));
        FileAccessor accessor;
        ASSERT_TRUE(OpenAccessorOverBytes(accessor, w.bytes));
        Header header;
        header.signature = signature;
        DirectoryInfo directory;
        EXPECT_EQ(1, ReadDirectoryInfo(accessor, header, directory)) << signature;
        EXPECT_TRUE(directory.nodes.empty());
    }
}

// This version stores positions instead of sizes, and a size is the difference of two neighbours:
// uncompressed positions 0, 100, 150 and 157 give 100, 50 and 7. The blocks hold filler, because
// ReadAll parses the tables and decodes nothing.
TEST(ArchiveHeader, VersionFiveArchiveReadsNPlusOnePositions)
{
    std::vector<TestBlock> blocks = {{100, Bytes(100, 1), 0}, {50, Bytes(20, 2), 0x42}, {7, Bytes(7, 3), 1}};
    std::vector<TestNode> nodes = {{0, 157, 0, "a/b"}};
    Bytes bytes = BuildArchiveV5(blocks, nodes);
    FileAccessor accessor;
    ASSERT_TRUE(OpenAccessorOverBytes(accessor, bytes));
    Header header;
    ASSERT_EQ(0, ReadHeaderSignature(accessor, header));
    BlocksInfo readBlocks;
    DirectoryInfo directory;
    ASSERT_EQ(0, ReadAll(accessor, header, readBlocks, directory));
    ASSERT_EQ(3u, readBlocks.blocks.size());
    EXPECT_EQ(50u, readBlocks.blocks[1].uncompressedSize);
    EXPECT_EQ(20u, readBlocks.blocks[1].compressedSize);
    EXPECT_EQ(0x42, readBlocks.blocks[1].flags);
    EXPECT_EQ(1, readBlocks.blocks[2].flags);
    EXPECT_EQ(5u, header.version);
    EXPECT_EQ(0x40u, header.flags);
    EXPECT_EQ(21u, header.compressedBlocksInfoSize);  // the data offset: right after signature and position
    EXPECT_EQ(21u, GetDataOffset(header));
    ASSERT_EQ(1u, directory.nodes.size());
    EXPECT_EQ("a/b", directory.nodes[0].path);
}

TEST(ArchiveHeader, VersionFiveRefusals)
{
    std::vector<TestBlock> blocks = {{100, Bytes(100, 1), 0}, {50, Bytes(20, 2), 0}};
    std::vector<TestNode> nodes = {{0, 150, 0, "a"}};
    {
        Bytes bytes = BuildArchiveV5(blocks, nodes, 4);
        FileAccessor accessor;
        ASSERT_TRUE(OpenAccessorOverBytes(accessor, bytes));
        Header header;
        BlocksInfo b;
        DirectoryInfo d;
        ASSERT_EQ(0, ReadHeaderSignature(accessor, header));
        EXPECT_EQ(-1, ReadAll(accessor, header, b, d));
    }
    {
        // Uncompressed positions that run backwards would wrap into a 4 GiB block.
        Bytes bytes = BuildArchiveV5(blocks, nodes);
        // Two blocks have three 8-byte uncompressed positions, 0, 100 and 150, with 48 more bytes
        // behind them up to the file's end. Raising the second to 200 makes block 1 span 150 - 200
        // = -50, which as an unsigned 32-bit size is 4294967246.
        size_t tableAt = bytes.size() - 3 * 16 - 3 * 8;
        ByteWriter patch;
        patch.bytes = bytes;
        patch.PatchU64(tableAt + 8, 200);
        patch.PatchU64(tableAt + 16, 150);
        FileAccessor accessor;
        ASSERT_TRUE(OpenAccessorOverBytes(accessor, patch.bytes));
        Header header;
        BlocksInfo b;
        DirectoryInfo d;
        ASSERT_EQ(0, ReadHeaderSignature(accessor, header));
        EXPECT_EQ(-1, ReadAll(accessor, header, b, d));
    }
}

TEST(ArchiveHeader, LegacyHeaderFields)
{
    Bytes payload = BuildLegacyPayload({{"x", Bytes(10, 'x')}});
    for (uint32_t version : {1u, 2u, 3u, 4u})
    {
        Bytes bytes = BuildLegacy("VezodRaw", version, payload, uint32_t(payload.size()));
        FileAccessor accessor;
        ASSERT_TRUE(OpenAccessorOverBytes(accessor, bytes));
        Header header;
        BlocksInfo blocks;
        DirectoryInfo directory;
        ASSERT_EQ(0, ReadHeaderSignature(accessor, header));
        ASSERT_EQ(0, ReadAll(accessor, header, blocks, directory)) << version;
        // Version 1 has no container size, so size stays 0. In the checks below,
        // compressedBlocksInfoSize is the offset of the data, and the node's offset counts from
        // the payload's start, directory included, which puts the 10-byte file at payload.size() -
        // 10.
        EXPECT_EQ(version >= 2 ? bytes.size() : 0u, header.size) << version;
        EXPECT_EQ(bytes.size() - payload.size(), header.compressedBlocksInfoSize);
        EXPECT_EQ(0u, header.flags);
        ASSERT_EQ(1u, blocks.blocks.size());
        EXPECT_EQ(0x40, blocks.blocks[0].flags);
        EXPECT_EQ(payload.size(), blocks.blocks[0].compressedSize);
        ASSERT_EQ(1u, directory.nodes.size());
        EXPECT_EQ(payload.size() - 10, directory.nodes[0].offset);
    }
    // Levels needed before streaming against the two levels the file has: all of
    // them may be needed, one more may not.
    Bytes bytes = BuildLegacy("VezodWeb", 2, payload, 100);
    // The fields before the level count take 9 + 4 + 11 + 8 + 4 + 4 = 40 bytes. The sum has to
    // follow the texts that BuildLegacy writes, or the patch lands in another field.
    size_t levelsAt = 9 + 4 + strlen("fusion-2.x") + 1 + strlen("5.2.0v3") + 1 + 4 + 4;
    const struct
    {
        uint32_t needed;
        int result;
    } levels[] = {{0, 0}, {2, 0}, {3, 1}};
    for (const auto& level : levels)
    {
        ByteWriter patch;
        patch.bytes = bytes;
        patch.PatchU32(levelsAt, level.needed);
        FileAccessor accessor;
        ASSERT_TRUE(OpenAccessorOverBytes(accessor, patch.bytes));
        Header header;
        BlocksInfo blocks;
        ASSERT_EQ(0, ReadHeaderSignature(accessor, header));
        EXPECT_EQ(level.result, ReadHeaderAndBlocksInfo(accessor, header, blocks)) << level.needed;
        if (level.result == 0)
        {
            // At this level the size covers all stored bytes. ArchiveStorageReader later reports 8
            // fewer for the web form.
            EXPECT_EQ(payload.size(), blocks.blocks[0].compressedSize) << level.needed;
        }
    }
}
