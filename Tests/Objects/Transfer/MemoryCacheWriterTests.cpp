/*
 * Checks a cacher that lets a writer fill a byte array in blocks of 256 bytes. Locking a block
 * grows the array to hold all of it, so while writing goes on the array is larger than its
 * content. CompleteWriting then cuts it back to the bytes written, which is why the tests look at
 * the content after that call.
 */
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Objects/Transfer/CachedWriter.h"
#include "Tests/Serialization/TestCachers.h"
#include "Tests/Support/LogCapture.h"

TEST(MemoryCacheWriter, TenBytesLeaveAnArrayOfTen)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    MemoryCacheWriter cacher(array);
    CachedWriter writer;
    writer.InitWrite(cacher);
    // InitWrite has already made room for the whole first block, before a byte is written.
    EXPECT_EQ(256u, array.size());
    std::vector<uint8_t> bytes = CountingBytes(10);
    writer.Write(bytes.data(), bytes.size());
    EXPECT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(10u, array.size());
    // The spare room of the block is given back too, not just hidden by a smaller size.
    EXPECT_EQ(10u, array.capacity());
    EXPECT_EQ(bytes, std::vector<uint8_t>(array.begin(), array.end()));
    EXPECT_EQ(0, cacher.GetLockCount());
}

TEST(MemoryCacheWriter, LockingGrowsTheArrayToHoldTheBlock)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    MemoryCacheWriter cacher(array);
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    cacher.LockCacheBlock(3, begin, end);
    // Block 3 ends at (3 + 1) * 256 = 1024 and starts at 768; the blocks before it need not have
    // been locked.
    EXPECT_EQ(1024u, array.size());
    EXPECT_EQ(array.data() + 768, begin);
    EXPECT_EQ(256, end - begin);
    cacher.UnlockCacheBlock(3);
}

TEST(MemoryCacheWriter, ManyBlocksRoundTripThroughTheWriter)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    MemoryCacheWriter cacher(array);
    CachedWriter writer;
    writer.InitWrite(cacher);
    std::vector<uint8_t> bytes = CountingBytes(5000);
    // Single-byte writes reach each block edge exactly: 5000 bytes fill 19 blocks and leave 136 in
    // the twentieth.
    for (size_t i = 0; i < bytes.size(); ++i)
        writer.Write(bytes[i]);
    EXPECT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(bytes, std::vector<uint8_t>(array.begin(), array.end()));
    EXPECT_EQ(5000u, cacher.GetFileLength());
}

// Writing into an array that borrows its storage copies it into owned storage
// first; the borrowed bytes are never written.
TEST(MemoryCacheWriter, BorrowedStorageIsLeftUntouched)
{
    // 8 bytes are fewer than a block, so the array has to grow anyway. 300 already hold the first
    // block, so the copy into owned storage must happen without any growth.
    for (size_t borrowedSize : {8, 300})
    {
        std::vector<uint8_t> borrowed = CountingBytes(borrowedSize);
        std::vector<uint8_t> original = borrowed;
        dynamic_array<uint8_t> array(kMemTempAlloc);
        array.assign_external(borrowed.data(), borrowed.data() + borrowed.size());
        MemoryCacheWriter cacher(array);
        CachedWriter writer;
        writer.InitWrite(cacher);
        uint32_t value = 0xFFFFFFFF;
        writer.Write(value);
        EXPECT_TRUE(writer.CompleteWriting());
        EXPECT_TRUE(array.owns_data()) << borrowedSize;
        EXPECT_EQ(original, borrowed) << borrowedSize;
        // The size follows what was written, not what was borrowed: even the 300 bytes end as 4.
        ASSERT_EQ(4u, array.size());
        EXPECT_EQ(0xFF, array[3]);
    }
}

TEST(MemoryCacheWriter, AddressOfMemoryIsTheBases)
{
    LogCapture log;
    dynamic_array<uint8_t> array(kMemTempAlloc);
    MemoryCacheWriter cacher(array);
    EXPECT_EQ(nullptr, cacher.GetAddressOfMemory());
    EXPECT_TRUE(log.Contains("GetAddressOfMemory called on CacheWriterBase which does not support it"));
    EXPECT_STREQ("MemoryStream", cacher.GetPathName());
}
