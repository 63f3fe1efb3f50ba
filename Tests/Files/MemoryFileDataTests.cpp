/*
 * Exercises the two storages behind memory files: one keeps its bytes in blocks of 8192 allocated
 * when written, the other in a single buffer that is owned or borrowed. Each test holds its
 * storage through a small owner that releases it at scope end, drives it with calls such as Write,
 * SetLength and Lock, and checks sizes, return counts and contents. A rule that recurs is that
 * bytes the file never received, or lost in a cut, read as zeros.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Files/MemoryFileData.h"

namespace
{
// Owns one reference, as a node or a MemoryFile would.
template<class Data>
struct Held
{
    Data* data;
    // The arguments are deduced and copied, so callers cast where the storage's constructor needs
    // an exact type.
    template<class... Args>
    explicit Held(Args... args) : data(VEZOD_NEW(Data, kMemFile)(kMemFile, args...)) {}
    ~Held() { data->Release(); }
    Data* operator->() { return data; }
};

std::string ReadAll(MemoryFileData& data)
{
    std::string bytes((size_t)data.Size(), '\0');
    // One Read must deliver the whole file; a short count fails the test but the string is still
    // returned.
    EXPECT_EQ(bytes.size(), data.Read(0, bytes.size(), &bytes[0]));
    return bytes;
}

// Checks the half-open range [from, to), so the byte at to may hold anything.
bool AllZero(const std::string& bytes, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}
}

TEST(MultiBlocksMemoryFileDataTest, AWriteFarFromTheStartAllocatesOnlyItsBlock)
{
    Held<MultiBlocksMemoryFileData> file;
    // 16384 is 2 * 8192, the first byte of block 2, so blocks 0 and 1 need no storage although the
    // size becomes 16384 + 10 = 16394.
    EXPECT_EQ(10u, file->Write(16384, 10, "0123456789"));
    EXPECT_EQ(16394u, file->Size());
    EXPECT_FALSE(file->IsBlockAllocated(0));
    EXPECT_FALSE(file->IsBlockAllocated(1));
    EXPECT_TRUE(file->IsBlockAllocated(2));

    std::string bytes = ReadAll(*file.data);
    EXPECT_TRUE(AllZero(bytes, 0, 16384));
    EXPECT_EQ("0123456789", bytes.substr(16384));
}

TEST(MultiBlocksMemoryFileDataTest, ReadsAreCutAtTheSizeAndSpanBlocks)
{
    Held<MultiBlocksMemoryFileData> file;
    std::string text(20000, '\0');
    // The letters repeat every 26 bytes and 8192 % 26 is 2, so a byte taken from the same offset
    // of a neighbouring block shows up as a different letter.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = char('a' + i % 26);
    ASSERT_EQ(text.size(), file->Write(0, text.size(), text.data()));

    char buffer[9000];
    // The range 8000 to 16999 takes 192 bytes from block 0, all 8192 of block 1 and 616 from block
    // 2.
    EXPECT_EQ(9000u, file->Read(8000, sizeof(buffer), buffer));
    EXPECT_EQ(text.substr(8000, 9000), std::string(buffer, 9000));
    EXPECT_EQ(20u, file->Read(19980, sizeof(buffer), buffer));
    EXPECT_EQ(0u, file->Read(20000, sizeof(buffer), buffer));
}

// Bytes the file never received read as zeros, whatever the storage held before.
TEST(MultiBlocksMemoryFileDataTest, BytesNeverReceivedReadAsZeros)
{
    Held<MultiBlocksMemoryFileData> file;
    std::string ones(10000, '\x01');
    ASSERT_EQ(ones.size(), file->Write(0, ones.size(), ones.data()));

    // Cut to 100 keeps the first 100 bytes; growing again brings back zeros, not ones.
    ASSERT_TRUE(file->SetLength(100));
    EXPECT_EQ(100u, file->Size());
    EXPECT_EQ(std::string(100, '\x01'), ReadAll(*file.data));
    // The ones had filled block 0 and 1808 bytes of block 1, so leftovers in either block would
    // show after growing.
    ASSERT_TRUE(file->SetLength(10000));
    std::string grown = ReadAll(*file.data);
    EXPECT_EQ(std::string(100, '\x01'), grown.substr(0, 100));
    EXPECT_TRUE(AllZero(grown, 100, 10000));

    // A write past the end leaves zeros between the old end and its position.
    ASSERT_TRUE(file->SetLength(50));
    // Offsets 50 to 99 held ones until the cut, and the gap crosses the block boundary at 8192, so
    // both stale bytes and a missed block would be noticed.
    EXPECT_EQ(1u, file->Write(9000, 1, "x"));
    std::string gap = ReadAll(*file.data);
    EXPECT_TRUE(AllZero(gap, 50, 9000));
    EXPECT_EQ('x', gap[9000]);
}

TEST(MultiBlocksMemoryFileDataTest, FreeNotNeededDataFreesOnlyWholeBlocks)
{
    Held<MultiBlocksMemoryFileData> file;
    std::string text(3 * 8192, 'k');
    ASSERT_EQ(text.size(), file->Write(0, text.size(), text.data()));

    // [100, 20000] holds block 1 whole, and only parts of blocks 0 and 2.
    file->FreeNotNeededData(100, 20000);
    EXPECT_TRUE(file->IsBlockAllocated(0));
    EXPECT_FALSE(file->IsBlockAllocated(1));
    EXPECT_TRUE(file->IsBlockAllocated(2));
    std::string bytes = ReadAll(*file.data);
    EXPECT_EQ(text.size(), bytes.size());
    EXPECT_EQ(std::string(8192, 'k'), bytes.substr(0, 8192));
    EXPECT_TRUE(AllZero(bytes, 8192, 16384));

    // A range past the blocks that exist frees nothing more and does not fail.
    file->FreeNotNeededData(16384, UINT64_MAX);
    EXPECT_FALSE(file->IsBlockAllocated(2));
    // Freeing gives up storage, not length: the size stays 24576 and the freed blocks read as
    // zeros.
    EXPECT_EQ(3u * 8192, file->Size());
}

TEST(MultiBlocksMemoryFileDataTest, LockGivesTheFilesBytes)
{
    Held<MultiBlocksMemoryFileData> empty;
    // Starts as a non-null value so that the null afterwards is known to come from Lock.
    uint8_t* data = reinterpret_cast<uint8_t*>(1);
    ASSERT_TRUE(empty->Lock(data));
    EXPECT_EQ(nullptr, data);
    empty->Unlock(data);

    // A small file whose first block was never written still gives its (zero) bytes.
    Held<MultiBlocksMemoryFileData> sized;
    ASSERT_TRUE(sized->SetLength(100));
    ASSERT_TRUE(sized->Lock(data));
    ASSERT_NE(nullptr, data);
    EXPECT_TRUE(AllZero(std::string((const char*)data, 100), 0, 100));
    sized->Unlock(data);

    // A file larger than a block gives one contiguous copy.
    Held<MultiBlocksMemoryFileData> large;
    std::string text(20000, 'L');
    // Marks the first byte of block 1, where a copy joined wrongly from blocks would differ.
    text[8192] = '!';
    ASSERT_EQ(text.size(), large->Write(0, text.size(), text.data()));
    ASSERT_TRUE(large->Lock(data));
    EXPECT_EQ(text, std::string((const char*)data, text.size()));
    large->Unlock(data);
}

TEST(MultiBlocksMemoryFileDataTest, HostileOffsetsAreRefused)
{
    Held<MultiBlocksMemoryFileData> file;
    EXPECT_EQ(0u, file->Write((uint64_t)1 << 62, 4, "abcd"));
    // The end of this write wraps round 64 bits: (2^64 - 2) + 4 gives 2, which a plain comparison
    // of the end would take for a small file.
    EXPECT_EQ(0u, file->Write(UINT64_MAX - 1, 4, "abcd"));
    EXPECT_FALSE(file->SetLength((uint64_t)1 << 62));
    EXPECT_EQ(0u, file->Size());
    // The refusal has to come before the block table grows, not only before the bytes are copied.
    EXPECT_EQ(0u, file->GetBlockSlotCount());
}

TEST(SingleBlockMemoryFileDataTest, BorrowedBytesBoundWritesUntilTheLengthGrows)
{
    char bytes[100];
    memset(bytes, 'a', sizeof(bytes));
    Held<SingleBlockMemoryFileData> file(static_cast<void*>(bytes), (uint64_t)sizeof(bytes), false);
    char twenty[20];
    memset(twenty, 'b', sizeof(twenty));
    // Borrowed storage cannot grow by writing: from 90 only 100 - 90 = 10 of the 20 bytes fit, and
    // from 100 none do.
    EXPECT_EQ(10u, file->Write(90, 20, twenty));
    EXPECT_EQ(0u, file->Write(100, 20, twenty));
    EXPECT_EQ(100u, file->Size());
    EXPECT_EQ('b', bytes[95]);

    // Growing the length moves the file into storage of its own.
    ASSERT_TRUE(file->SetLength(150));
    EXPECT_TRUE(file->OwnsStorage());
    EXPECT_EQ(5u, file->Write(0, 5, "ccccc"));
    // The write after growing went to the file's own storage, so the caller's array keeps its old
    // first byte.
    EXPECT_EQ('a', bytes[0]);
    std::string contents = ReadAll(*file.data);
    EXPECT_EQ("ccccc", contents.substr(0, 5));
    EXPECT_TRUE(AllZero(contents, 100, 150));
}

TEST(SingleBlockMemoryFileDataTest, OwnedStorageGrowsAndClearsGaps)
{
    // With a null pointer the 16 does not count as content; the file starts empty.
    Held<SingleBlockMemoryFileData> file(static_cast<void*>(nullptr), (uint64_t)16, true);
    EXPECT_EQ(0u, file->Size());
    EXPECT_EQ(3u, file->Write(0, 3, "abc"));
    ASSERT_TRUE(file->SetLength(1));
    // The cut to 1 left "bc" behind at offsets 1 and 2, so the gap from 1 to 39 must be cleared,
    // not merely skipped. The new size is 40 + 2 = 42.
    EXPECT_EQ(2u, file->Write(40, 2, "yz"));
    std::string bytes = ReadAll(*file.data);
    ASSERT_EQ(42u, bytes.size());
    EXPECT_EQ('a', bytes[0]);
    EXPECT_TRUE(AllZero(bytes, 1, 40));
    EXPECT_EQ("yz", bytes.substr(40));

    uint8_t* data = nullptr;
    ASSERT_TRUE(file->Lock(data));
    EXPECT_EQ('y', data[40]);
    file->Unlock(data);
}
