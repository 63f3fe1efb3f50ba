/*
 * Writes archive files into a scratch folder, opens them with ArchiveStorageReader and checks what
 * comes back. The files come from ArchiveStorageCreator or are assembled by the test helpers.
 * Initialize takes in the header, the block table and, where it can, the directory. Read then
 * addresses one continuous space of uncompressed bytes, in which a node is a plain range, and
 * gathers the blocks the range touches. Sizes and offsets that don't fit the data have to fail
 * Initialize, damaged block contents only Read. A file or stream that ends early lets Read succeed
 * with a smaller byte count.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "Runtime/Files/Archives/ArchiveStorageCreator.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Tests/Files/Archives/ArchiveTestSupport.h"
#include "Tests/Files/FilesTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace ArchiveStorageHeader;

namespace
{
// SetUp starts the file system before each test body, since the readers and the creator work on
// real paths. The folder belongs to the fixture, so it outlives the readers that are local to a
// test.
class ArchiveReaderTest : public testing::Test
{
protected:
    void SetUp() override { StartFileSystemForTests(); }

    // A failed write is recorded with EXPECT, so the path is returned in either case and the
    // helper can be used inside another call.
    std::string Write(const std::string& name, const Bytes& bytes)
    {
        std::string path = m_Folder / name;
        EXPECT_TRUE(WriteBytes(path, bytes));
        return path;
    }

    ScratchFolder m_Folder;
};

struct WriterCase
{
    const char* name;
    bool streamed;
    CompressionType type;
    bool metadataFirst;
};

// testing::TestWithParam would bring in testing::Test a second time, next to the one
// ArchiveReaderTest derives from. WithParamInterface adds just the parameter.
class ArchiveRoundTripTest : public ArchiveReaderTest, public testing::WithParamInterface<WriterCase>
{
};
}

// Three files and a directory node go through the writer and have to come back byte for byte. Bit
// 0x80 in the header flags is what tells the layouts apart: 0x40 with the metadata first, 0xC0
// with the metadata at the end.
TEST_P(ArchiveRoundTripTest, WriterOutputReadsBackNodeForNode)
{
    const WriterCase& c = GetParam();
    Bytes first = PatternBytes(300 * 1024, 1);
    Bytes second = NoiseBytes(70 * 1024, 2);
    Bytes third = PatternBytes(10, 3);
    std::string path = m_Folder / "out.vezodfs";
    {
        // The scope destroys the creator before the reader opens the file. No call ends the block
        // explicitly, so Finalize has to complete it, and afterwards the .tmp file must be gone.
        ArchiveStorageCreator creator;
        ASSERT_TRUE(creator.Initialize(path, c.metadataFirst));
        ASSERT_TRUE(c.streamed ? creator.BeginStreamBlock(c.type, kCompressionLevelFast)
                               : creator.BeginBlock(c.type, kCompressionLevelFast, 128 * 1024));
        ASSERT_TRUE(creator.AppendData("a/first.bytes", 0, first.data(), first.size()));
        ASSERT_TRUE(creator.AppendData("a/second.bytes", 0, second.data(), second.size()));
        ASSERT_TRUE(creator.AppendNode("folder", kNodeDirectory, 0));
        ASSERT_TRUE(creator.AppendData("third", 0, third.data(), third.size()));
        ASSERT_TRUE(creator.Finalize());
    }
    EXPECT_FALSE(RawExists(path + ".tmp"));

    ArchiveStorageReader reader;
    ASSERT_EQ(0, reader.Initialize(path.c_str()));
    EXPECT_EQ(c.metadataFirst ? 0x40u : 0xC0u, reader.GetHeader().flags);
    EXPECT_EQ(first, ReadWholeNode(reader, "a/first.bytes"));
    EXPECT_EQ(second, ReadWholeNode(reader, "a/second.bytes"));
    EXPECT_EQ(third, ReadWholeNode(reader, "third"));
    const Node* folder = reader.FindNode("folder");
    ASSERT_NE(nullptr, folder);
    EXPECT_EQ(kNodeDirectory, folder->flags);
    // The lookup takes whole paths, so the beginning of "a/first.bytes" finds nothing.
    EXPECT_EQ(nullptr, reader.FindNode("a/first"));
    size_t expectedBlocks = c.streamed ? 1 : 3;  // 370 KiB + 10 bytes in 128 KiB chunks
    EXPECT_EQ(expectedBlocks, reader.GetBlocksInfo().blocks.size());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ArchiveRoundTripTest,
                         testing::Values(WriterCase{"RawChunksMetadataFirst", false, kCompressionNone, true},
                                         WriterCase{"RawChunksMetadataAtEnd", false, kCompressionNone, false},
                                         WriterCase{"Lz4ChunksMetadataFirst", false, kCompressionLz4, true},
                                         WriterCase{"Lz4ChunksMetadataAtEnd", false, kCompressionLz4, false},
                                         WriterCase{"StreamedRawMetadataFirst", true, kCompressionNone, true},
                                         WriterCase{"StreamedRawMetadataAtEnd", true, kCompressionNone, false}),
                         [](const testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

// Node a is cut at 100 KiB and lies in two blocks with different codecs, so reading it has to join
// an LZ4 chunk and an LZMA chunk. The same blocks and nodes are packed in four layouts, and the
// answers must not depend on the layout.
TEST_F(ArchiveReaderTest, ContainersWrittenByteByByteInEveryForm)
{
    Bytes a = PatternBytes(200 * 1024, 7);
    Bytes b = NoiseBytes(5000, 8);
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    Bytes aHead(a.begin(), a.begin() + 100 * 1024);
    Bytes aTail(a.begin() + 100 * 1024, a.end());
    std::vector<TestNode> nodes = {{0, a.size(), 0, "CAB-1/a"}, {a.size(), b.size(), 0, "CAB-1/b"}};
    // An LZ4 chunk from liblz4, an LZMA chunk from xz, raw bytes.
    std::vector<TestBlock> blocks = {{uint32_t(aHead.size()), Lz4Compress(aHead), kCompressionLz4},
                                     {uint32_t(aTail.size()), LzmaChunk(aTail), kCompressionLzma},
                                     {uint32_t(b.size()), b, kCompressionNone}};
    ASSERT_FALSE(blocks[1].stored.empty()) << "xz is needed";

    struct Form
    {
        const char* name;
        Bytes bytes;
    } forms[] = {{"fs-first", BuildFsContainer(blocks, nodes, false)},
                 {"fs-end", BuildFsContainer(blocks, nodes, true)},
                 {"fs-lz4-metadata", BuildFsContainer(blocks, nodes, false, true)},
                 {"v5", BuildArchiveV5(blocks, nodes)}};
    for (Form& form : forms)
    {
        ArchiveStorageReader reader;
        ASSERT_EQ(0, reader.Initialize(Write(form.name, form.bytes).c_str())) << form.name;
        EXPECT_TRUE(reader.IsDirectoryComplete());
        EXPECT_EQ(a, ReadWholeNode(reader, "CAB-1/a")) << form.name;
        EXPECT_EQ(b, ReadWholeNode(reader, "CAB-1/b")) << form.name;
        // One read across all three blocks.
        Bytes middle(all.size() - 1000);
        uint64_t got = 0;
        ASSERT_TRUE(reader.Read(500, middle.size(), middle.data(), &got));
        EXPECT_EQ(middle.size(), got);
        EXPECT_TRUE(std::equal(middle.begin(), middle.end(), all.begin() + 500)) << form.name;
    }
}

// In these forms the directory is the first part of the data and not separate metadata. VezodRaw
// stores the data as it is, so the directory is complete right after opening. VezodWeb compresses
// it, so it becomes known only when a read decodes the start, here the first 64 bytes.
TEST_F(ArchiveReaderTest, LegacyFormsFindTheirDirectoryInTheData)
{
    Bytes x = PatternBytes(300 * 1024, 11);
    Bytes y = NoiseBytes(999, 12);
    Bytes payload = BuildLegacyPayload({{"CAB-x", x}, {"CAB-x.resS", y}});
    struct Form
    {
        const char* signature;
        Bytes stored;
        bool completeAtOpen;
    } forms[] = {{"VezodRaw", payload, true}, {"VezodWeb", XzLzmaAlone(payload), false}};
    for (Form& form : forms)
    {
        Bytes bytes = BuildLegacy(form.signature, 3, form.stored, uint32_t(payload.size()));
        ArchiveStorageReader reader;
        ASSERT_EQ(0, reader.Initialize(Write(form.signature, bytes).c_str())) << form.signature;
        EXPECT_EQ(form.completeAtOpen, reader.IsDirectoryComplete()) << form.signature;
        // The first read of the data brings the directory.
        uint8_t head[64];
        uint64_t got = 0;
        ASSERT_TRUE(reader.Read(0, sizeof(head), head, &got));
        EXPECT_TRUE(reader.IsDirectoryComplete()) << form.signature;
        EXPECT_EQ(x, ReadWholeNode(reader, "CAB-x")) << form.signature;
        EXPECT_EQ(y, ReadWholeNode(reader, "CAB-x.resS")) << form.signature;
    }
}

TEST_F(ArchiveReaderTest, WebDirectoryGatheredFromSmallReads)
{
    Bytes payload = BuildLegacyPayload({{"a/very/long/path/name/of/one/file", Bytes(100, 'q')}, {"second", Bytes(3, 'r')}});
    Bytes bytes = BuildLegacy("VezodWeb", 2, XzLzmaAlone(payload), uint32_t(payload.size()));
    ArchiveStorageReader reader;
    ASSERT_EQ(0, reader.Initialize(Write("web", bytes).c_str()));
    // A 7-byte piece can't hold the 33-character path of the first file, so the reader has to keep
    // an unfinished directory from one read to the next. Offsets 0 to 56 cover at most the first
    // 63 bytes, and the loop ends as soon as the directory is complete.
    for (uint64_t offset = 0; offset < 60 && !reader.IsDirectoryComplete(); offset += 7)
    {
        uint8_t piece[7];
        uint64_t got = 0;
        ASSERT_TRUE(reader.Read(offset, sizeof(piece), piece, &got));
    }
    ASSERT_TRUE(reader.IsDirectoryComplete());
    EXPECT_EQ(Bytes(3, 'r'), ReadWholeNode(reader, "second"));
}

// The .lzma format begins with 5 property bytes and an 8-byte uncompressed length. The reader
// leaves the length out of the stored space, so the stored size is 8 smaller, and offsets from 5
// on map to file bytes 8 further along: of the 12 bytes read, 0 to 4 are stored bytes 0 to 4, and
// 5 to 11 are stored bytes 13 to 19.
TEST_F(ArchiveReaderTest, WebStoredBytesSkipTheEightLengthBytes)
{
    Bytes payload = BuildLegacyPayload({{"f", PatternBytes(1000, 1)}});
    Bytes stored = XzLzmaAlone(payload);
    Bytes bytes = BuildLegacy("VezodWeb", 2, stored, uint32_t(payload.size()));
    ArchiveStorageReader reader;
    ASSERT_EQ(0, reader.Initialize(Write("web", bytes).c_str()));
    EXPECT_EQ(stored.size() - 8, reader.GetBlocksInfo().blocks[0].compressedSize);
    Bytes head(12);
    uint64_t got = 0;
    ASSERT_TRUE(reader.ReadFromStorage(0, head.size(), head.data(), &got));
    ASSERT_EQ(12u, got);
    EXPECT_TRUE(std::equal(head.begin(), head.begin() + 5, stored.begin()));
    EXPECT_TRUE(std::equal(head.begin() + 5, head.end(), stored.begin() + 13));
}

TEST_F(ArchiveReaderTest, ReadEdgesOfTheDataSpace)
{
    Bytes data = PatternBytes(5 * 1000, 4);
    std::vector<TestBlock> blocks;
    for (int i = 0; i < 5; ++i)
    {
        Bytes part(data.begin() + i * 1000, data.begin() + (i + 1) * 1000);
        blocks.push_back({1000, Lz4Compress(part), kCompressionLz4});
    }
    std::vector<TestNode> nodes = {{0, data.size(), 0, "all"}};
    ArchiveStorageReader reader;
    ASSERT_EQ(0, reader.Initialize(Write("five", BuildFsContainer(blocks, nodes, false)).c_str()));

    // Tail of block 2, all of 3, head of 4.
    Bytes out(1500);
    uint64_t got = 0;
    ASSERT_TRUE(reader.Read(2500, out.size(), out.data(), &got));
    EXPECT_EQ(1500u, got);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin() + 2500));

    // A read that starts at the end, at 5000, fails, while one that starts at 4990 and asks for
    // 100 succeeds with 10. A zero-length read succeeds and must set the count to 0, replacing the
    // 1500 of the read before.
    EXPECT_FALSE(reader.Read(data.size(), 1, out.data(), &got));
    EXPECT_TRUE(reader.Read(10, 0, out.data(), &got));
    EXPECT_EQ(0u, got);
    // Past the end a read gets what there is.
    ASSERT_TRUE(reader.Read(data.size() - 10, 100, out.data(), &got));
    EXPECT_EQ(10u, got);
}

// The noise isn't LZ4 data although the block's type says so. Equal stored and uncompressed sizes
// mark a chunk that was kept raw, and running the decoder on it would fail or give other bytes.
TEST_F(ArchiveReaderTest, ChunkOfEqualSizesIsCopiedWithoutDecoding)
{
    Bytes raw = NoiseBytes(4096, 5);
    std::vector<TestBlock> blocks = {{4096, raw, kCompressionLz4}};
    std::vector<TestNode> nodes = {{0, 4096, 0, "n"}};
    ArchiveStorageReader reader;
    ASSERT_EQ(0, reader.Initialize(Write("eq", BuildFsContainer(blocks, nodes, false)).c_str()));
    EXPECT_EQ(raw, ReadWholeNode(reader, "n"));
}

// An LZMA stream can only be decoded forwards, so a cache entry holds a window that moves ahead
// and can't go back. The entry counts show which path a read took: 1 while the first entry moves
// on, 2 once a read at 100 needs bytes the window has left behind.
TEST_F(ArchiveReaderTest, StreamedWindowsMoveForwardAndRestartBehind)
{
    Bytes data = PatternBytes(400 * 1000, 9);
    std::vector<TestBlock> blocks = {{uint32_t(data.size()), XzLzmaAlone(data), uint16_t(kCompressionLzma | kBlockStreamed)}};
    // The xz length field is not part of a "VezodFS" stream.
    blocks[0].stored.erase(blocks[0].stored.begin() + 5, blocks[0].stored.begin() + 13);
    std::vector<TestNode> nodes = {{0, data.size(), 0, "s"}};
    ArchiveStorageReader reader;
    ASSERT_EQ(0, reader.Initialize(Write("stream", BuildFsContainer(blocks, nodes, false)).c_str()));

    uint8_t piece[16];
    uint64_t got = 0;
    ASSERT_TRUE(reader.Read(10, 16, piece, &got));
    EXPECT_EQ(0, memcmp(piece, data.data() + 10, 16));
    EXPECT_EQ(1u, reader.GetCacheEntryCount());
    // At the window's end: the same entry moves on.
    ASSERT_TRUE(reader.Read(131072, 16, piece, &got));
    EXPECT_EQ(0, memcmp(piece, data.data() + 131072, 16));
    EXPECT_EQ(1u, reader.GetCacheEntryCount());
    // Behind the window: another entry decodes from the start.
    ASSERT_TRUE(reader.Read(100, 16, piece, &got));
    EXPECT_EQ(0, memcmp(piece, data.data() + 100, 16));
    EXPECT_EQ(2u, reader.GetCacheEntryCount());
    // Far ahead of both: decoded up to it.
    ASSERT_TRUE(reader.Read(399990, 10, piece, &got));
    EXPECT_EQ(10u, got);
    EXPECT_EQ(0, memcmp(piece, data.data() + 399990, 10));
}

// The decoder must not allocate what the properties ask for. No match can reach back further than
// the block's own start, so 50000 bytes of output are dictionary enough for this block.
TEST_F(ArchiveReaderTest, HugeStoredDictionaryDecodesWithTheBlockAsDictionary)
{
    Bytes data = PatternBytes(50000, 3);
    Bytes stream = XzLzmaAlone(data);
    stream.erase(stream.begin() + 5, stream.begin() + 13);
    // A 4 GiB - 1 dictionary in the properties.
    stream[1] = stream[2] = stream[3] = stream[4] = 0xFF;
    std::vector<TestBlock> blocks = {{uint32_t(data.size()), stream, uint16_t(kCompressionLzma | kBlockStreamed)}};
    std::vector<TestNode> nodes = {{0, data.size(), 0, "s"}};
    ArchiveStorageReader reader;
    ASSERT_EQ(0, reader.Initialize(Write("dict", BuildFsContainer(blocks, nodes, false)).c_str()));
    EXPECT_EQ(data, ReadWholeNode(reader, "s"));

    // A block claiming 3 GiB with that dictionary is refused at the first read.
    blocks[0].uncompressedSize = 3u << 30;
    nodes[0].size = 100;
    ArchiveStorageReader big;
    ASSERT_EQ(0, big.Initialize(Write("dict-big", BuildFsContainer(blocks, nodes, false)).c_str()));
    uint8_t piece[100];
    uint64_t got = 0;
    EXPECT_FALSE(big.Read(0, sizeof(piece), piece, &got));
}

// Streaming isn't available for LZ4. The combination passes Initialize, so a caller learns of it
// only from the failed read.
TEST_F(ArchiveReaderTest, Lz4BlockFlaggedStreamedFailsToRead)
{
    Bytes data = PatternBytes(1000, 1);
    std::vector<TestBlock> blocks = {{1000, Lz4Compress(data), uint16_t(kCompressionLz4 | kBlockStreamed)}};
    std::vector<TestNode> nodes = {{0, 1000, 0, "s"}};
    ArchiveStorageReader reader;
    ASSERT_EQ(0, reader.Initialize(Write("lz4s", BuildFsContainer(blocks, nodes, false)).c_str()));
    uint8_t piece[10];
    uint64_t got = 0;
    EXPECT_FALSE(reader.Read(0, 10, piece, &got));
}

TEST_F(ArchiveReaderTest, DamagedContainersAreRefusedOrFailTheRead)
{
    Bytes data = PatternBytes(20000, 2);
    Bytes lz4 = Lz4Compress(data);
    Bytes lzma = LzmaChunk(data);
    std::vector<TestNode> nodes = {{0, data.size(), 0, "n"}};

    struct Case
    {
        const char* name;
        std::vector<TestBlock> blocks;
        std::vector<TestNode> nodes;
        int open;    // Initialize's result
        bool reads;  // whether reading the node then succeeds
    };
    Bytes corruptLz4 = lz4;
    // A literal run longer than the block: LZ4 carries no checksum, so only damage to
    // its structure is detectable.
    for (size_t i = 0; i < 12; ++i)
        corruptLz4[i] = 0xFF;
    Bytes corruptLzma = lzma;
    // XOR with a non-zero value changes each of the twenty bytes, whatever it was, which assigning
    // a constant wouldn't ensure.
    for (size_t i = 20; i < 40; ++i)
        corruptLzma[i] ^= 0xA5;
    Bytes truncatedLzma(lzma.begin(), lzma.begin() + lzma.size() / 2);
    // The first four open because their tables are consistent, and they fail when the block is
    // decoded. The last three are refused at open. A node at 10 with 20000 bytes ends at 20010,
    // past the 20000 there are. An offset of 2^64 - 6 plus 10 wraps to 4, so a check that only
    // compares the sum with the data size would let it through.
    std::vector<Case> cases = {
        {"corrupt-lz4", {{uint32_t(data.size()), corruptLz4, kCompressionLz4}}, nodes, 0, false},
        {"corrupt-lzma", {{uint32_t(data.size()), corruptLzma, kCompressionLzma}}, nodes, 0, false},
        {"short-lzma", {{uint32_t(data.size()), truncatedLzma, kCompressionLzma}}, nodes, 0, false},
        {"unknown-type", {{uint32_t(data.size()), lz4, 9}}, nodes, 0, false},
        {"chunk-near-4GiB", {{0xFFFFFFF0u, lz4, kCompressionLz4}}, {{0, 10, 0, "n"}}, -1, false},
        {"node-past-data", {{uint32_t(data.size()), lz4, kCompressionLz4}}, {{10, data.size(), 0, "n"}}, -1, false},
        {"node-offset-wraps", {{uint32_t(data.size()), lz4, kCompressionLz4}}, {{~0ull - 5, 10, 0, "n"}}, -1, false},
    };
    for (Case& c : cases)
    {
        // A capture for each case keeps the message of one case from satisfying the check of the
        // next.
        LogCapture log;
        ArchiveStorageReader reader;
        int opened = reader.Initialize(Write(c.name, BuildFsContainer(c.blocks, c.nodes, false)).c_str());
        EXPECT_EQ(c.open, opened) << c.name;
        if (opened != 0)
        {
            EXPECT_TRUE(log.Contains("Unable to read header from archive file")) << c.name;
            continue;
        }
        Bytes out(size_t(c.nodes[0].size));
        uint64_t got = 0;
        EXPECT_EQ(c.reads, reader.Read(c.nodes[0].offset, out.size(), out.data(), &got)) << c.name;
    }
}

TEST_F(ArchiveReaderTest, TruncatedContainersAreShortAtOpen)
{
    Bytes data = PatternBytes(50000, 2);
    std::vector<TestBlock> blocks = {{25000, Lz4Compress(Bytes(data.begin(), data.begin() + 25000)), kCompressionLz4},
                                     {25000, Bytes(data.begin() + 25000, data.end()), kCompressionNone}};
    std::vector<TestNode> nodes = {{0, data.size(), 0, "n"}};
    Bytes whole = BuildFsContainer(blocks, nodes, false);
    // The cuts fall in different places: one byte off the raw block, the raw block and the chunk's
    // last byte gone, 14 bytes into the metadata behind the 46-byte header, and inside the header
    // just after the signature. Each has to give 1, which keeps an incomplete file apart from the
    // -1 of a refused one.
    for (size_t cut : {whole.size() - 1, whole.size() - 25001, size_t(60), size_t(10)})
    {
        Bytes truncated(whole.begin(), whole.begin() + cut);
        ArchiveStorageReader reader;
        EXPECT_EQ(1, reader.Initialize(Write("cut", truncated).c_str())) << cut;
    }
}

TEST_F(ArchiveReaderTest, AShortBlockEndsTheReadWithTheBytesBeforeIt)
{
    // Raw, raw, an LZ4 chunk; the container loses its tail once it is open. A block
    // that comes back short ends the read there with what came before: the bytes of
    // later blocks must not fill the missing ones' place.
    Bytes data = PatternBytes(3000, 6);
    auto part = [&](int i) { return Bytes(data.begin() + i * 1000, data.begin() + (i + 1) * 1000); };
    std::vector<TestBlock> blocks = {{1000, part(0), kCompressionNone}, {1000, part(1), kCompressionNone}, {1000, Lz4Compress(part(2)), kCompressionLz4}};
    std::vector<TestNode> nodes = {{0, data.size(), 0, "n"}};
    Bytes whole = BuildFsContainer(blocks, nodes, false);
    // Raw blocks give the bytes they still have, so keeping 1500 answers 1500. An LZ4 chunk gives
    // all or nothing: keeping 2010 leaves 10 bytes of it, which decode to nothing, and the answer
    // is 2000. In the first case block 2 is still in the cache, yet its bytes must not be counted
    // behind the gap.
    struct Case
    {
        const char* name;
        uint64_t keep;      // stored bytes that stay
        bool cacheLast;     // the chunk is decoded before the cut, so it can still be read
        uint64_t expected;  // bytes the whole read answers
        const char* message;
    } cases[] = {
        {"raw block cut, later chunk cached", 1500, true, 1500, "block 1 ends after 500 of its 1000 bytes"},
        {"raw block gone", 1000, false, 1000, "block 1 ends after 0 of its 1000 bytes"},
        {"chunk cut", 2010, false, 2000, "block 2 ends after 0 of its 1000 bytes"},
    };
    for (const Case& c : cases)
    {
        // The file is written again for each case, because the case before has cut it.
        std::string path = Write("short", whole);
        ArchiveStorageReader reader;
        ASSERT_EQ(0, reader.Initialize(path.c_str())) << c.name;
        Bytes out(data.size(), 0xEE);
        uint64_t got = 0;
        if (c.cacheLast)
        {
            ASSERT_TRUE(reader.Read(2000, 1000, out.data() + 2000, &got)) << c.name;
        }
        // Refilling wipes what the caching read put into the last third. After the whole read,
        // each byte behind the answered ones must still be 0xEE, which shows that nothing was
        // written there.
        std::fill(out.begin(), out.end(), 0xEE);
        ASSERT_EQ(0, truncate(path.c_str(), off_t(reader.GetDataOffset() + c.keep))) << c.name;
        LogCapture log;
        ASSERT_TRUE(reader.Read(0, out.size(), out.data(), &got)) << c.name;
        EXPECT_EQ(c.expected, got) << c.name;
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + c.expected, data.begin())) << c.name;
        EXPECT_EQ(size_t(std::count(out.begin() + c.expected, out.end(), 0xEE)), out.size() - c.expected) << c.name;
        EXPECT_TRUE(log.Contains(c.message)) << c.name;
        EXPECT_TRUE(log.Contains("short")) << c.name;
    }
}

TEST_F(ArchiveReaderTest, AStreamedLzmaBlockThatDecodesShortEndsTheRead)
{
    // The coded data ends 10,000 bytes before the block's size: once it is all
    // consumed the decoder is asked for the rest with an empty input (never none),
    // and the read answers what the data held.
    Bytes data = PatternBytes(50000, 3);
    Bytes stream = XzLzmaAlone(data);
    stream.erase(stream.begin() + 5, stream.begin() + 13);
    // 60000 fits into one 131072-byte window and 200000 doesn't, so the end of the stream is met
    // both in a block's only window and in one that has others after it. Both have to answer
    // 50000.
    for (uint32_t declared : {60000u, 200000u})
    {
        std::vector<TestBlock> blocks = {{declared, stream, uint16_t(kCompressionLzma | kBlockStreamed)}};
        std::vector<TestNode> nodes = {{0, declared, 0, "s"}};
        ArchiveStorageReader reader;
        ASSERT_EQ(0, reader.Initialize(Write("short-stream", BuildFsContainer(blocks, nodes, false)).c_str()));
        LogCapture log;
        Bytes out(declared);
        uint64_t got = 0;
        ASSERT_TRUE(reader.Read(0, out.size(), out.data(), &got)) << declared;
        EXPECT_EQ(data.size(), got) << declared;
        EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin())) << declared;
        EXPECT_TRUE(log.Contains("block 0 ends after 50000 of its")) << declared;
    }
}

// A raw container has its directory read at open, so damage there makes Initialize fail instead of
// a later read. The intact payload is opened first, which shows that the refusals come from the
// damage and not from how the files are built.
TEST_F(ArchiveReaderTest, ARawContainerWithADamagedDirectoryIsRefused)
{
    Bytes file = PatternBytes(100, 4);
    Bytes good = BuildLegacyPayload({{"CAB-d", file}});
    struct Case
    {
        const char* name;
        Bytes payload;
    };
    Bytes hugeCount = good;
    hugeCount[0] = hugeCount[1] = hugeCount[2] = hugeCount[3] = 0xFF;
    Bytes unterminated(good.begin(), good.begin() + 4);
    unterminated.insert(unterminated.end(), 20, 'x');
    // The node's size runs past the data.
    Bytes outside = good;
    // In this directory an entry is the path with its NUL, then the offset, then the size. Past
    // the 4-byte count that gives 4 + 5 + 1 + 4 = 14.
    const size_t sizeAt = 4 + strlen("CAB-d") + 1 + 4;
    outside[sizeAt] = 0x7F;
    const Case cases[] = {{"count past the data", hugeCount}, {"path without its end", unterminated}, {"node outside the data", outside}};
    ArchiveStorageReader intact;
    ASSERT_EQ(0, intact.Initialize(Write("raw-good", BuildLegacy("VezodRaw", 3, good, uint32_t(good.size()))).c_str()));
    EXPECT_EQ(file, ReadWholeNode(intact, "CAB-d"));
    for (const Case& c : cases)
    {
        LogCapture log;
        ArchiveStorageReader reader;
        EXPECT_NE(0, reader.Initialize(Write("raw-damaged", BuildLegacy("VezodRaw", 3, c.payload, uint32_t(c.payload.size()))).c_str())) << c.name;
        EXPECT_TRUE(log.Contains("raw-damaged")) << c.name;
    }
}

TEST_F(ArchiveReaderTest, TheMetadataSizeLimitAppliesOnlyToCompressedMetadata)
{
    Bytes data = PatternBytes(1000, 5);
    std::vector<TestBlock> blocks = {{1000, data, kCompressionNone}};
    std::vector<TestNode> nodes = {{0, 1000, 0, "n"}};
    // The uncompressed-size field follows the signature, the version, both version
    // texts, the container size and the stored metadata size.
    const size_t fieldAt = strlen("VezodFS") + 1 + 4 + strlen("5.x.x") + 1 + strlen("5.2.0v3") + 1 + 8 + 4;
    auto withHugeField = [&](bool lz4Metadata) {
        Bytes bytes = BuildFsContainer(blocks, nodes, false, lz4Metadata);
        // One byte above the limit is the smallest value that has to be refused. It is written
        // with the highest byte first, the byte order of the header. Being far larger than the
        // stored size, it can't fail the rule that metadata may not unpack to fewer bytes than it
        // is stored in.
        const uint32_t huge = ArchiveStorageReader::kMaxMetadataSize + 1;
        for (int i = 0; i < 4; ++i)
            bytes[fieldAt + i] = uint8_t(huge >> (24 - 8 * i));
        return bytes;
    };
    // Stored metadata never reads the field.
    ArchiveStorageReader stored;
    ASSERT_EQ(0, stored.Initialize(Write("stored-metadata", withHugeField(false)).c_str()));
    EXPECT_EQ(data, ReadWholeNode(stored, "n"));
    // Compressed metadata would be decoded into a buffer of that size.
    LogCapture log;
    ArchiveStorageReader compressed;
    EXPECT_EQ(-1, compressed.Initialize(Write("lz4-metadata", withHugeField(true)).c_str()));
    EXPECT_TRUE(log.Contains("Unable to read header from archive file"));
}

// Both failures return -1, so only the log tells a file that can't be opened from one that isn't
// an archive.
TEST_F(ArchiveReaderTest, UnopenableAndForeignFilesAreRefusedWithTheirMessages)
{
    LogCapture log;
    ArchiveStorageReader missing;
    EXPECT_EQ(-1, missing.Initialize((m_Folder / "none").c_str()));
    EXPECT_TRUE(log.Contains("Unable to open archive file: "));
    ArchiveStorageReader foreign;
    EXPECT_EQ(-1, foreign.Initialize(Write("text", Bytes(100, 'x')).c_str()));
    EXPECT_TRUE(log.Contains("Unable to read header from archive file: "));
}

TEST_F(ArchiveReaderTest, ArchiveReadFileSeeksWithinTheNode)
{
    Bytes data = PatternBytes(30, 1);
    std::vector<TestBlock> blocks = {{30, data, kCompressionNone}};
    std::vector<TestNode> nodes = {{20, 10, 0, "ten"}};
    ArchiveStorageReader reader;
    ASSERT_EQ(0, reader.Initialize(Write("ten", BuildFsContainer(blocks, nodes, false)).c_str()));
    // The file is built from pointers to the reader and to a node the reader found, so the reader
    // is declared first and outlives it. Positions count from the node's start, which is byte 20
    // of the data. Seek accepts 0 to 9 only: the end itself is refused, and the failed move from 5
    // to 15 leaves the position at 5. From kFileOriginEnd the offset counts backwards, so 4 means
    // 10 - 4 = 6.
    ArchiveReadFile file(&reader, reader.FindNode("ten"));
    EXPECT_EQ(10u, file.Size());
    EXPECT_FALSE(file.Seek(0, kFileOriginEnd));
    ASSERT_TRUE(file.Seek(5, kFileOriginBegin));
    ASSERT_TRUE(file.Seek(10 - 5 - 1, kFileOriginCurrent));
    EXPECT_EQ(9u, file.Position());
    ASSERT_TRUE(file.Seek(5, kFileOriginBegin));
    EXPECT_FALSE(file.Seek(10, kFileOriginCurrent));
    EXPECT_EQ(5u, file.Position());
    ASSERT_TRUE(file.Seek(4, kFileOriginEnd));
    EXPECT_EQ(6u, file.Position());
    uint8_t out[8];
    uint64_t got = 0;
    // Four bytes are left from 6 on, so the request for 8 is cut to 4, taken from 20 + 6 = 26.
    // Reading may leave the position at 10, where Seek wouldn't go.
    ASSERT_TRUE(file.Read(8, out, got));
    EXPECT_EQ(4u, got);
    EXPECT_EQ(0, memcmp(out, data.data() + 26, 4));
    EXPECT_EQ(10u, file.Position());
    EXPECT_FALSE(file.Read(11, 1, out, got));
    EXPECT_EQ(0u, got);
    EXPECT_FALSE(file.Write(1, out, got));
}

// Entries before the first match are skipped, and the first entry that doesn't match after it ends
// the listing. In the second case "c/w" comes after "a/x", so "a/y" is never reached. A complete
// listing therefore needs paths with a common prefix to be stored next to each other.
TEST_F(ArchiveReaderTest, EnumerateByPrefixStopsAfterTheMatchingRun)
{
    struct Case
    {
        std::vector<std::string> paths;
        std::vector<std::string> listed;
    } cases[] = {{{"a/x", "a/y", "b/z"}, {"a/x", "a/y"}}, {{"b/z", "a/x", "c/w", "a/y"}, {"a/x"}}};
    for (Case& c : cases)
    {
        std::vector<TestNode> nodes;
        for (size_t i = 0; i < c.paths.size(); ++i)
            nodes.push_back({i, 1, 0, c.paths[i]});
        std::vector<TestBlock> blocks = {{uint32_t(c.paths.size()), Bytes(c.paths.size(), 'z'), kCompressionNone}};
        ArchiveStorageReader reader;
        ASSERT_EQ(0, reader.Initialize(Write("enum", BuildFsContainer(blocks, nodes, false)).c_str()));
        FileEntryList list;
        ASSERT_TRUE(reader.Enumerate("a/", &list, kFileEnumerateAll));
        std::vector<std::string> listed;
        for (const FileEntryInfo& info : list)
            listed.push_back(info.path);
        EXPECT_EQ(c.listed, listed);
    }
}
