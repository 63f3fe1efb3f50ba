/*
 * Exercises the file object that reads and writes memory data: seeking, permissions, the moving
 * position, and entries made over bytes the caller supplies. The first tests use the file
 * directly, some over shared reference-counted data; the last two open an entry through an
 * accessor, the way other files are opened. Refused operations are checked as well as successful
 * ones, including the counts they report.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/MemoryFile.h"
#include "Runtime/Files/MemoryFileData.h"

namespace
{
// Returns data carrying one reference that the caller must release. A file built over it takes a
// reference of its own.
MemoryFileData* MakeData(const std::string& bytes)
{
    MultiBlocksMemoryFileData* data = VEZOD_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile);
    data->Write(0, bytes.size(), bytes.data());
    return data;
}
}

TEST(MemoryFileTest, SeekFromTheEndCountsBackwards)
{
    struct Case
    {
        FileOrigin origin;
        int64_t offset;
        bool succeeds;
        uint64_t position;  // afterwards; a failed seek does not move
    };
    // Each case starts at position 50 of 100 bytes. From the end the offset is subtracted: 100 -
    // 10 = 90, while 101 would land before the start and -1 past the end. From the current
    // position 50 + 51 = 101 is past the end. The INT64 limits check that the sum or negation does
    // not overflow into a valid position.
    const Case cases[] = {
        {kFileOriginEnd, 10, true, 90},
        {kFileOriginEnd, 0, true, 100},
        {kFileOriginEnd, 100, true, 0},
        {kFileOriginEnd, 101, false, 50},
        {kFileOriginEnd, -1, false, 50},
        {kFileOriginEnd, INT64_MIN, false, 50},
        {kFileOriginBegin, 100, true, 100},
        {kFileOriginBegin, 101, false, 50},
        {kFileOriginBegin, -1, false, 50},
        {kFileOriginCurrent, -5, true, 45},
        {kFileOriginCurrent, 51, false, 50},
        {kFileOriginCurrent, INT64_MAX, false, 50},
        {kFileOriginCurrent, INT64_MIN, false, 50},
        // Any origin other than current and end counts from the beginning.
        {FileOrigin(0), 7, true, 7},
    };
    MemoryFileData* data = MakeData(std::string(100, 'x'));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "origin " << c.origin << " offset " << c.offset);
        // The data is shared by all cases, but each has a new file, so no position carries over.
        MemoryFile file(kMemFile, data, kFilePermissionRead);
        ASSERT_TRUE(file.Seek(50, kFileOriginBegin));
        EXPECT_EQ(c.succeeds, file.Seek(c.offset, c.origin));
        EXPECT_EQ(c.position, file.Position());
    }
    data->Release();
}

TEST(MemoryFileTest, PermissionsDecideWhatReadsAndWritesDo)
{
    struct Case
    {
        FilePermission permission;
        bool reads;
        bool writes;
    };
    const Case cases[] = {
        {kFilePermissionRead, true, false},
        {kFilePermissionWrite, false, true},
        {kFilePermissionReadWrite, true, true},
        {kFilePermissionAppend, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "permission " << c.permission);
        MemoryFileData* data = MakeData("abcdef");
        MemoryFile file(kMemFile, data, c.permission);
        // From here the file's own reference alone keeps the data alive.
        data->Release();
        char bytes[4] = {};
        uint64_t count = 0;
        EXPECT_EQ(c.reads, file.Read(2, 3, bytes, count));
        EXPECT_EQ(c.reads ? 3u : 0u, count);
        // The append permission also accepts a write at a given position, here 1, inside the
        // existing bytes.
        EXPECT_EQ(c.writes, file.Write(1, 2, "XY", count));
        EXPECT_EQ(c.writes, file.SetLength(4));
    }
}

TEST(MemoryFileTest, PositionFollowsReadsAndWrites)
{
    // Without data passed in, the file provides its own empty storage.
    MemoryFile file(kMemFile, nullptr, kFilePermissionReadWrite);
    uint64_t count = 0;
    ASSERT_TRUE(file.Write(5, "hello", count));
    EXPECT_EQ(5u, file.Position());
    // Leaves a gap at offsets 5 to 7 that must read as zeros, and moves the position to the end of
    // the write, 8 + 3 = 11.
    ASSERT_TRUE(file.Write(8, 3, "XYZ", count));
    EXPECT_EQ(11u, file.Position());
    EXPECT_EQ(11u, file.Size());

    char bytes[16] = {};
    ASSERT_TRUE(file.Seek(0, kFileOriginBegin));
    ASSERT_TRUE(file.Read(sizeof(bytes), bytes, count));
    // The length 11 is given because the literal contains zero bytes, which would otherwise end
    // the string after "hello".
    EXPECT_EQ(std::string("hello\0\0\0XYZ", 11), std::string(bytes, count));
    // At or past the end: success with nothing read.
    EXPECT_TRUE(file.Read(100, sizeof(bytes), bytes, count));
    EXPECT_EQ(0u, count);
    EXPECT_TRUE(file.Read(sizeof(bytes), bytes, count));
    EXPECT_EQ(0u, count);

    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    // After closing, reads and writes fail and the size is 0, whatever the file held.
    EXPECT_FALSE(file.Read(0, 1, bytes, count));
    EXPECT_FALSE(file.Write(0, 1, "a", count));
    EXPECT_EQ(0u, file.Size());
}

TEST(MemoryFileTest, EntryOverCallerBytesReadsAndWritesThemWithoutAHandler)
{
    char bytes[8];
    memcpy(bytes, "abcdefgh", 8);
    FileSystemEntry entry = MemoryFile::CreateFileSystemEntry(kMemFile, kFilePermissionReadWrite, bytes, sizeof(bytes), false);
    // The entry belongs to no handler, so questions about existence or folders answer false, yet
    // an accessor can still open it.
    EXPECT_EQ(nullptr, entry.Handler());
    EXPECT_FALSE(entry.Exists());
    EXPECT_FALSE(entry.IsDir());

    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(entry, kFilePermissionReadWrite, kFileAutoBehaviorNone));
    EXPECT_EQ(8u, accessor.Size());
    char read[8] = {};
    uint64_t count = 0;
    ASSERT_TRUE(accessor.Read(2, 3, read, count));
    EXPECT_EQ("cde", std::string(read, count));
    ASSERT_TRUE(accessor.Write(0, 2, "ZZ", count));
    // The write changed the caller's array itself, not a copy of it.
    EXPECT_EQ(0, memcmp(bytes, "ZZcdefgh", 8));
    // Writes stop at the end of the caller's bytes.
    ASSERT_TRUE(accessor.Write(6, 4, "1234", count));
    // Only 8 - 6 = 2 bytes fit, and the short write still succeeds.
    EXPECT_EQ(2u, count);
    EXPECT_TRUE(accessor.Close());
}

TEST(MemoryFileTest, EntryOverOwnedBytesTakesThemOver)
{
    // The file will free these bytes, so they come from the library's own allocator and not from
    // the stack.
    void* bytes = VEZOD_MALLOC(kMemFile, 4);
    memcpy(bytes, "own!", 4);
    // The last argument hands the bytes over; the test must not free them after this.
    FileSystemEntry entry = MemoryFile::CreateFileSystemEntry(kMemFile, kFilePermissionRead, bytes, 4, true);
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(entry, kFilePermissionRead, kFileAutoBehaviorNone));
    char read[4] = {};
    uint64_t count = 0;
    ASSERT_TRUE(accessor.Read(0, 4, read, count));
    EXPECT_EQ("own!", std::string(read, count));
    // Opened for reading: the bytes cannot be changed.
    EXPECT_FALSE(accessor.Write(0, 1, "x", count));
    // Closing frees the bytes with the file (a leak checker would see them otherwise).
    EXPECT_TRUE(accessor.Close());
}
