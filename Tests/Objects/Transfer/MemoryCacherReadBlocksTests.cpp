/*
 * Checks a cacher that serves separately allocated blocks, given as a table of pointers, as one
 * run of bytes. The total length and the block size decide which blocks exist and how long the
 * last one is. The fixture owns the blocks and the table, and each test builds its own cacher over
 * them, first alone and then under a CachedReader.
 */
#include "Runtime/Objects/Transfer/MemoryCacherReadBlocks.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Objects/Transfer/CachedReader.h"
#include "Tests/Serialization/TestCachers.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// 70 bytes in blocks of 32: two full blocks and one of 6, each its own
// allocation of exactly its bytes.
class MemoryCacherReadBlocksTest : public ::testing::Test
{
protected:
    static constexpr size_t kBlockSize = 32;
    static constexpr size_t kLength = 70;

    MemoryCacherReadBlocksTest() : m_Bytes(CountingBytes(kLength))
    {
        // Starts at 0, 32 and 64, so the lengths are 32, 32 and 70 - 64 = 6. With the last
        // allocation no longer than its data, a memory checker can catch a read past it.
        for (size_t start = 0; start < kLength; start += kBlockSize)
        {
            size_t length = std::min(kBlockSize, kLength - start);
            m_Storage.emplace_back(new uint8_t[length]);
            memcpy(m_Storage.back().get(), m_Bytes.data() + start, length);
            m_Pointers.push_back(m_Storage.back().get());
        }
    }

    std::vector<uint8_t> m_Bytes;
    std::vector<std::unique_ptr<uint8_t[]>> m_Storage;
    // The table handed to the cachers; it points into m_Storage, which must outlive them.
    std::vector<const uint8_t*> m_Pointers;
};
}

TEST_F(MemoryCacherReadBlocksTest, LocksEachBlockWithItsLength)
{
    MemoryCacherReadBlocks cacher(m_Pointers.data(), kLength, kBlockSize);
    const size_t lengths[] = {32, 32, 6};
    for (int block = 0; block < 3; ++block)
    {
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        cacher.LockCacheBlock(block, begin, end);
        EXPECT_EQ(m_Pointers[block], begin);
        EXPECT_EQ(lengths[block], static_cast<size_t>(end - begin));
    }
    EXPECT_STREQ("none", cacher.GetPathName());
    EXPECT_EQ(m_Pointers[0], cacher.GetAddressOfMemory());
}

// The block after the last has no pointer: locking it must not read the table.
TEST_F(MemoryCacherReadBlocksTest, BlockPastTheEndIsEmpty)
{
    // 64 is an exact multiple of 32, so block 2 starts right at the end. The fixture's table does
    // have a third entry, so the nulls show that the length decides.
    MemoryCacherReadBlocks cacher(m_Pointers.data(), 64, kBlockSize);
    const uint8_t* begin = m_Pointers[0];
    const uint8_t* end = m_Pointers[0];
    cacher.LockCacheBlock(2, begin, end);
    EXPECT_EQ(nullptr, begin);
    EXPECT_EQ(nullptr, end);
}

TEST_F(MemoryCacherReadBlocksTest, DirectReadGathersTheBlocks)
{
    MemoryCacherReadBlocks cacher(m_Pointers.data(), kLength, kBlockSize);
    std::vector<uint8_t> out(60);
    // Bytes 5 to 64 touch all three blocks: 27 from the first, 32 from the second and 1 from the
    // third.
    cacher.DirectRead(out.data(), 5, out.size());
    EXPECT_EQ(std::vector<uint8_t>(m_Bytes.begin() + 5, m_Bytes.begin() + 65), out);
}

TEST_F(MemoryCacherReadBlocksTest, ACachedReaderReadsItAllAndStopsAtTheEnd)
{
    LogCapture log;
    MemoryCacherReadBlocks cacher(m_Pointers.data(), kLength, kBlockSize);
    CachedReader reader;
    reader.InitRead(cacher, 0, kLength);
    std::vector<uint8_t> out(kLength);
    reader.Read(out.data(), out.size());
    EXPECT_EQ(m_Bytes, out);
    // Reading exactly up to the end is still in bounds; the one byte after it is what sets the
    // flag.
    EXPECT_FALSE(reader.IsOutOfBounds());
    // Starts as 0xFF so that the zero below proves the failed read cleared the value.
    uint8_t past = 0xFF;
    reader.Read(past);
    EXPECT_EQ(0, past);
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_TRUE(log.Contains("The file 'none' is corrupted: "));
}
