/*
 * Writes archives with ArchiveStorageCreator and checks them through its own block list, the raw
 * bytes of the file and ArchiveStorageReader. The usual order is Initialize, then a chunked or a
 * streamed block, then nodes and data, then Finalize; only after that are the header and the file
 * complete enough to inspect. The cases cover chunk borders, data that does not compress, node
 * overlaps, the place of the metadata, misuse and input from disk.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Misc/SpookyHash.h"
#include "Runtime/Files/Archives/ArchiveStorageCreator.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Tests/Files/Archives/ArchiveTestSupport.h"
#include "Tests/Files/FilesTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace ArchiveStorageHeader;

namespace
{
class ArchiveCreatorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartFileSystemForTests();
        m_Path = m_Folder / "out";
    }
    ScratchFolder m_Folder;
    std::string m_Path;
};
}

TEST_F(ArchiveCreatorTest, ChunksAreCutAtTheChunkSize)
{
    Bytes data = PatternBytes(300 * 1024, 1);
    ArchiveStorageCreator creator;
    ASSERT_TRUE(creator.Initialize(m_Path, true));
    ASSERT_TRUE(creator.BeginBlock(kCompressionLz4, kCompressionLevelFast, 128 * 1024));
    // In uneven pieces, so whole chunks and buffered pieces both occur.
    ASSERT_TRUE(creator.AppendNode("n", 0, data.size()));
    // The pieces are 1000, 131072, 100000 and 75128 bytes. The second fills the first chunk with
    // 130072 bytes and leaves 1000 over; the third raises that to 101000. The last adds 30072 to
    // finish the second chunk, and its remaining 45056 bytes are the 44 KiB of the third.
    size_t sizes[] = {1000, 131072, 100000, data.size() - 232072};
    size_t at = 0;
    for (size_t size : sizes)
    {
        ASSERT_TRUE(creator.AppendRawData(data.data() + at, size));
        at += size;
    }
    ASSERT_TRUE(creator.Finalize());
    const dynamic_array<StorageBlock>& blocks = creator.GetBlocksInfo().blocks;
    ASSERT_EQ(3u, blocks.size());
    EXPECT_EQ(128u * 1024, blocks[0].uncompressedSize);
    EXPECT_EQ(128u * 1024, blocks[1].uncompressedSize);
    EXPECT_EQ(44u * 1024, blocks[2].uncompressedSize);
    for (const StorageBlock& block : blocks)
    {
        EXPECT_EQ(kCompressionLz4, block.flags);
        EXPECT_LT(block.compressedSize, block.uncompressedSize);
    }

    // The hash is the SpookyHash of the uncompressed bytes, seeds 0 and 0, each half
    // little-endian.
    uint64_t h1 = 0, h2 = 0;
    SpookyHash::Hash128(data.data(), data.size(), &h1, &h2);
    Bytes file = ReadBytes(m_Path);
    ArchiveStorageReader reader;
    ASSERT_EQ(0, reader.Initialize(m_Path.c_str()));
    // The hash is taken from the reader, so the check covers what was written to the file and not
    // only the creator's memory.
    const uint8_t* stored = reader.GetBlocksInfo().hash.hashData.bytes;
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(uint8_t(h1 >> (8 * i)), stored[i]);
        EXPECT_EQ(uint8_t(h2 >> (8 * i)), stored[8 + i]);
    }
}

TEST_F(ArchiveCreatorTest, IncompressibleChunkIsStoredRawUnderItsType)
{
    // The noise fits in one chunk of 8192 bytes. Compression does not make it smaller, so the raw
    // bytes are stored while the block keeps its LZ4 type; equal sizes are what show it. The
    // reader must return such a block unchanged and not try to unpack it.
    Bytes noise = NoiseBytes(5000, 3);
    ArchiveStorageCreator creator;
    ASSERT_TRUE(creator.Initialize(m_Path, false));
    ASSERT_TRUE(creator.BeginBlock(kCompressionLz4, kCompressionLevelFast, 8192));
    ASSERT_TRUE(creator.AppendData("noise", 0, noise.data(), noise.size()));
    ASSERT_TRUE(creator.Finalize());
    ASSERT_EQ(1u, creator.GetBlocksInfo().blocks.size());
    const StorageBlock& block = creator.GetBlocksInfo().blocks[0];
    EXPECT_EQ(kCompressionLz4, block.flags);
    EXPECT_EQ(block.uncompressedSize, block.compressedSize);
    ArchiveStorageReader reader;
    ASSERT_EQ(0, reader.Initialize(m_Path.c_str()));
    Bytes out(noise.size());
    uint64_t got = 0;
    ASSERT_TRUE(reader.Read(0, out.size(), out.data(), &got));
    EXPECT_EQ(noise, out);
}

TEST_F(ArchiveCreatorTest, StreamedBlocksAreRawOnly)
{
    ArchiveStorageCreator creator;
    ASSERT_TRUE(creator.Initialize(m_Path, true));
    // A refused block leaves the creator usable, as the next call shows.
    EXPECT_FALSE(creator.BeginStreamBlock(kCompressionLz4, kCompressionLevelFast));
    ASSERT_TRUE(creator.BeginStreamBlock(kCompressionNone, kCompressionLevelFast));
    Bytes data = PatternBytes(1000, 2);
    ASSERT_TRUE(creator.AppendData("a", 0, data.data(), 600));
    ASSERT_TRUE(creator.AppendData("b", 0, data.data() + 600, 400));
    ASSERT_TRUE(creator.Finalize());
    ASSERT_EQ(1u, creator.GetBlocksInfo().blocks.size());
    // A streamed block carries 0x40, whereas the flags of a chunked block equal its bare
    // compression type. Both nodes share the one block, whose size is the sum of 600 and 400.
    EXPECT_EQ(0x40, creator.GetBlocksInfo().blocks[0].flags);
    EXPECT_EQ(1000u, creator.GetBlocksInfo().blocks[0].uncompressedSize);
}

TEST_F(ArchiveCreatorTest, DuplicateAndOverlappingNodesAreRefused)
{
    ArchiveStorageCreator creator;
    ASSERT_TRUE(creator.Initialize(m_Path, true));
    // The node covers bytes 10 to 14, with 15 as the open end. One byte at 12 lies inside it, and
    // two bytes from 9 reach byte 10, so both are refused. A node starting at 15, or one of five
    // bytes from 5, only touches the range and is accepted. A repeated name is refused even where
    // its range is free.
    ASSERT_TRUE(creator.AppendRawNode("ten", 0, 10, 5));
    struct Case
    {
        const char* path;
        uint64_t offset;
        uint64_t size;
        bool accepted;
        const char* message;
    } cases[] = {{"ten", 100, 1, false, "Node 'ten' already exists in the archive"},
                 {"inside", 12, 1, false, "Node 'inside' overlaps with existing node 'ten' in the archive"},
                 {"before", 9, 2, false, "overlaps"},
                 {"after", 15, 1, true, nullptr},
                 {"ahead", 5, 5, true, nullptr}};
    for (const Case& c : cases)
    {
        // A new capture for each case keeps a message from an earlier case from satisfying this
        // one.
        LogCapture log;
        EXPECT_EQ(c.accepted, creator.AppendRawNode(c.path, 0, c.offset, c.size)) << c.path;
        if (c.message)
        {
            EXPECT_TRUE(log.Contains(c.message)) << c.path;
        }
    }
}

TEST_F(ArchiveCreatorTest, MetadataPlacementAndFlags)
{
    Bytes data = PatternBytes(2000, 4);
    for (bool first : {true, false})
    {
        ArchiveStorageCreator creator;
        ASSERT_TRUE(creator.Initialize(m_Path, first));
        ASSERT_TRUE(creator.BeginBlock(kCompressionNone, kCompressionLevelFast, 1024));
        ASSERT_TRUE(creator.AppendData("d", 0, data.data(), data.size()));
        ASSERT_TRUE(creator.Finalize());
        const Header& header = creator.GetHeader();
        // 0x40 is set in both layouts, and 0x80 is added when the metadata stands at the end of
        // the file.
        EXPECT_EQ(first ? 0x40u : 0xC0u, header.flags);
        Bytes file = ReadBytes(m_Path);
        EXPECT_EQ(file.size(), header.size);
        EXPECT_EQ(header.compressedBlocksInfoSize, header.uncompressedBlocksInfoSize);
        // Metadata follows the header directly or takes up the last bytes of the file. It begins
        // with 16 hash bytes and a four-byte big-endian block count, so the count's low byte is at
        // 16 + 3 = 19. The 2000 bytes of data in chunks of 1024 give two blocks, of 1024 and 976
        // bytes.
        uint64_t metadataAt = first ? GetHeaderSize(header) : file.size() - header.compressedBlocksInfoSize;
        uint64_t dataAt = first ? GetHeaderSize(header) + header.compressedBlocksInfoSize : GetHeaderSize(header);
        // The metadata starts with the hash and the block count (2 blocks).
        EXPECT_EQ(2u, file[metadataAt + 19]);
        // Uncompressed blocks lie one after the other without a gap, so the data can be compared
        // in one run.
        EXPECT_TRUE(std::equal(data.begin(), data.end(), file.begin() + dataAt)) << first;
    }
}

TEST_F(ArchiveCreatorTest, MisuseIsReportedWithTheArchivePath)
{
    LogCapture log;
    ArchiveStorageCreator creator;
    ASSERT_TRUE(creator.Initialize(m_Path, false));
    uint8_t byte = 1;
    // Data needs an open block to go into, and Initialize does not open one.
    EXPECT_FALSE(creator.AppendRawData(&byte, 1));
    EXPECT_TRUE(log.Contains("BeginBlock must be called before adding any data to the archive '" + m_Path + "'!"));
    // A chunk size of 128 MiB is refused.
    EXPECT_FALSE(creator.BeginBlock(kCompressionLz4, kCompressionLevelFast, 128u << 20));

    ArchiveStorageCreator nowhere;
    // The creator does not make missing parent folders, so opening the output fails.
    EXPECT_FALSE(nowhere.Initialize(m_Folder / "missing/folder/out", false));
    EXPECT_TRUE(log.Contains("Unable to open archive file for writing: '"));
}

TEST_F(ArchiveCreatorTest, FilesAndFoldersFromDisk)
{
    Bytes big = PatternBytes(200000, 8);
    ASSERT_TRUE(RawMakeFolder(m_Folder / "src"));
    ASSERT_TRUE(WriteBytes(m_Folder / "src/big.bin", big));
    // Both passes write to the same path, and the second replaces the archive of the first. In the
    // chunked pass the 200000 bytes span four blocks, three of 65536 and a rest of 3392, so the
    // read below crosses block borders.
    for (bool streamed : {false, true})
    {
        ArchiveStorageCreator creator;
        ASSERT_TRUE(creator.Initialize(m_Path, true));
        ASSERT_TRUE(streamed ? creator.BeginStreamBlock(kCompressionNone, kCompressionLevelFast)
                             : creator.BeginBlock(kCompressionLz4, kCompressionLevelFast, 65536));
        // A folder becomes a directory node of size 0, and the file in it is added by a call of
        // its own.
        ASSERT_TRUE(creator.AppendDataFromFile(m_Folder / "src", "src"));
        ASSERT_TRUE(creator.AppendDataFromFile(m_Folder / "src/big.bin", "src/big.bin"));
        ASSERT_TRUE(creator.Finalize());
        ArchiveStorageReader reader;
        ASSERT_EQ(0, reader.Initialize(m_Path.c_str()));
        const Node* dir = reader.FindNode("src");
        ASSERT_NE(nullptr, dir);
        EXPECT_EQ(kNodeDirectory, dir->flags);
        EXPECT_EQ(0u, dir->size);
        const Node* file = reader.FindNode("src/big.bin");
        ASSERT_NE(nullptr, file);
        Bytes out(big.size());
        uint64_t got = 0;
        // The node's offset counts uncompressed bytes, so it goes to the reader as it is for both
        // kinds of block.
        ASSERT_TRUE(reader.Read(file->offset, file->size, out.data(), &got));
        EXPECT_EQ(big, out) << streamed;
    }
}

TEST(ArchiveCreator, EstimatedHeaderSize)
{
    EXPECT_EQ(5264u, ArchiveStorageCreator::GetEstimatedHeaderSize(2, 1000000, 131072));
    // The last argument may be 0, so the estimate must not divide by it unchecked.
    EXPECT_EQ(1036u, ArchiveStorageCreator::GetEstimatedHeaderSize(0, 1000, 0));
}
