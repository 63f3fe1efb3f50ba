/*
 * Runs CachedWriter over a recording target with 16-byte blocks and checks the bytes, the position
 * and the order in which blocks are locked. Writes that end before the block's end stay inline;
 * others take a slow path that moves to the next block, and Write splits bulk data to suit it.
 * CompleteWriting ends each output at the current position.
 */
#include "Runtime/Objects/Transfer/CachedWriter.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Tests/Serialization/TestCachers.h"

TEST(CachedWriter, WriteEndingExactlyAtTheBlockEndLocksTheNextBlock)
{
    RecordingWriteCacher cacher(16);
    CachedWriter writer;
    writer.InitWrite(cacher);
    uint32_t words[4] = {1, 2, 3, 4};
    for (int i = 0; i < 3; ++i)
        writer.Write(words[i]);
    EXPECT_EQ(std::vector<int>({0}), cacher.locks);
    // Ends exactly at the block end: the strict inline test sends it through the
    // slow path, which moves on to block 1.
    writer.Write(words[3]);
    EXPECT_EQ(std::vector<int>({0, 1}), cacher.locks);
    EXPECT_EQ(16u, writer.GetPosition());
    // Block 1 is locked but empty, so completing must cut the output back to 16 bytes.
    ASSERT_TRUE(writer.CompleteWriting());
    ASSERT_EQ(16u, cacher.bytes.size());
    for (int i = 0; i < 4; ++i)
    {
        uint32_t value;
        memcpy(&value, cacher.bytes.data() + 4 * i, 4);
        EXPECT_EQ(words[i], value);
    }
}

TEST(CachedWriter, ScalarStraddlingABlockArrivesWhole)
{
    RecordingWriteCacher cacher(16);
    CachedWriter writer;
    writer.InitWrite(cacher);
    // Leaves 2 bytes in block 0, so the 8-byte value is split into 2 and 6 and ends at 22.
    uint8_t pad[14] = {};
    writer.Write(pad, sizeof(pad));
    uint64_t value = 0x0102030405060708ull;
    writer.Write(value);
    EXPECT_EQ(22u, writer.GetPosition());
    writer.CompleteWriting();
    uint64_t stored;
    memcpy(&stored, cacher.bytes.data() + 14, 8);
    EXPECT_EQ(value, stored);
}

TEST(CachedWriter, BulkWritesOfManyBlocksAreSplit)
{
    RecordingWriteCacher cacher(16);
    CachedWriter writer;
    writer.InitWrite(cacher);
    // A single byte puts the bulk write off the block edge: 15 bytes fill block 0, then come 61
    // whole blocks and 9 more bytes.
    uint8_t first = 0xAA;
    writer.Write(first);
    std::vector<uint8_t> bulk = CountingBytes(1000);
    writer.Write(bulk.data(), bulk.size());
    EXPECT_EQ(1001u, writer.GetPosition());
    writer.CompleteWriting();
    ASSERT_EQ(1001u, cacher.bytes.size());
    EXPECT_EQ(0xAA, cacher.bytes[0]);
    EXPECT_EQ(bulk, std::vector<uint8_t>(cacher.bytes.begin() + 1, cacher.bytes.end()));
}

// The slow path takes at most one block; Write splits larger writes.
TEST(CachedWriter, UpdateWriteCacheOfMoreThanABlockWritesNothing)
{
    RecordingWriteCacher cacher(16);
    CachedWriter writer;
    writer.InitWrite(cacher);
    std::vector<uint8_t> bulk = CountingBytes(17);
    // Calls the slow path directly, without the splitting in Write. Seventeen bytes are refused as
    // a whole; the first 16 are not written either.
    writer.UpdateWriteCache(bulk.data(), bulk.size());
    EXPECT_EQ(0u, writer.GetPosition());
    EXPECT_EQ(0xCD, cacher.bytes[0]);
}

TEST(CachedWriter, Align4WritePadsWithZeros)
{
    struct Case
    {
        size_t written;
        size_t aligned;
    };
    // From 13 and 15 the padding ends exactly at the block's end, so it also goes through the move
    // to the next block.
    const Case cases[] = {{0, 0}, {1, 4}, {3, 4}, {4, 4}, {15, 16}, {13, 16}};
    for (const Case& c : cases)
    {
        RecordingWriteCacher cacher(16);
        CachedWriter writer;
        writer.InitWrite(cacher);
        std::vector<uint8_t> bytes(c.written, 0x11);
        writer.Write(bytes.data(), bytes.size());
        writer.Align4Write();
        EXPECT_EQ(c.aligned, writer.GetPosition()) << c.written;
        writer.CompleteWriting();
        ASSERT_EQ(c.aligned, cacher.bytes.size());
        for (size_t i = c.written; i < c.aligned; ++i)
            EXPECT_EQ(0, cacher.bytes[i]) << c.written << " byte " << i;
    }
}

TEST(CachedWriter, SetPositionMovesWithinTheBlockOrIntoTheNext)
{
    struct Case
    {
        size_t target;
        size_t expected;
    };
    // The writer stands at 20, in block 1 of 16-byte blocks.
    const Case cases[] = {{18, 18}, {31, 31}, {36, 36}, {48, 20}, {15, 20}, {0, 20}};
    for (const Case& c : cases)
    {
        RecordingWriteCacher cacher(16);
        CachedWriter writer;
        writer.InitWrite(cacher);
        std::vector<uint8_t> bytes(20, 0x22);
        writer.Write(bytes.data(), bytes.size());
        writer.SetPosition(c.target);
        EXPECT_EQ(c.expected, writer.GetPosition()) << c.target;
    }
}

TEST(CachedWriter, CompleteWritingKeepsExactlyThePositionsBytes)
{
    RecordingWriteCacher cacher(16);
    CachedWriter writer;
    writer.InitWrite(cacher);
    uint16_t value = 7;
    writer.Write(value);
    EXPECT_TRUE(writer.CompleteWriting());
    // A whole block is locked, but only the two written bytes count.
    EXPECT_EQ(2u, cacher.completedSize);
}

TEST(CacheWriterBase, WritesNoHeaderByDefault)
{
    RecordingWriteCacher cacher(16);
    uint8_t header[4] = {};
    // The base class answers false, so a caller can tell that no header was written.
    EXPECT_FALSE(cacher.WriteHeaderAndCloseFile(header, 0, 4));
}
