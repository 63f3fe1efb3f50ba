/*
 * Checks a cacher that serves a byte array to readers in blocks of 256 bytes, handing out pointers
 * into the array instead of copies. The first tests drive it directly through block locks, plain
 * queries and DirectRead. The last puts a CachedReader on top and reads across the blocks. The
 * lock count is shared state: it goes up with a lock and must be back at zero once the reader has
 * ended.
 */
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Objects/Transfer/CachedReader.h"
#include "Tests/Serialization/TestCachers.h"
#include "Tests/Support/LogCapture.h"

namespace
{
dynamic_array<uint8_t> MakeArray(size_t count)
{
    std::vector<uint8_t> bytes = CountingBytes(count);
    dynamic_array<uint8_t> array(kMemTempAlloc);
    array.assign(bytes.begin(), bytes.end());
    return array;
}
}

TEST(MemoryCacheReader, BlocksPointIntoTheArray)
{
    struct Case
    {
        int block;
        size_t offset;
        size_t length;
    };
    // 600 bytes make two full blocks and a short one: block 2 starts at 2 * 256 = 512 and holds
    // 600 - 512 = 88 bytes.
    const Case cases[] = {{0, 0, 256}, {1, 256, 256}, {2, 512, 88}};
    dynamic_array<uint8_t> array = MakeArray(600);
    MemoryCacheReader cacher(array);
    for (const Case& c : cases)
    {
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        cacher.LockCacheBlock(c.block, begin, end);
        EXPECT_EQ(array.data() + c.offset, begin) << c.block;
        EXPECT_EQ(c.length, static_cast<size_t>(end - begin)) << c.block;
        cacher.UnlockCacheBlock(c.block);
    }
    EXPECT_EQ(0, cacher.GetLockCount());
}

TEST(MemoryCacheReader, BlockPastTheEndIsEmpty)
{
    dynamic_array<uint8_t> array = MakeArray(512);
    MemoryCacheReader cacher(array);
    // Both pointers start non-null, so the nulls below can only have been written by the lock
    // call.
    const uint8_t* begin = array.data();
    const uint8_t* end = array.data();
    cacher.LockCacheBlock(2, begin, end);
    EXPECT_EQ(nullptr, begin);
    EXPECT_EQ(nullptr, end);
    // An empty block still counts as locked.
    EXPECT_EQ(1, cacher.GetLockCount());
}

TEST(MemoryCacheReader, DescribesItself)
{
    dynamic_array<uint8_t> array = MakeArray(10);
    MemoryCacheReader cacher(array);
    EXPECT_STREQ("MemoryStream", cacher.GetPathName());
    EXPECT_EQ(10u, cacher.GetFileLength());
    EXPECT_EQ(256u, cacher.GetCacheSize());
    EXPECT_EQ(array.data(), cacher.GetAddressOfMemory());
}

TEST(MemoryCacheReader, DirectReadNeverLeavesTheArray)
{
    dynamic_array<uint8_t> array = MakeArray(300);
    MemoryCacheReader cacher(array);
    std::vector<uint8_t> out(64, 0xEE);
    // Asks for 64 bytes from offset 280 of 300: 20 exist and are copied, and the other 44 are
    // zeroed. The 0xEE fill shows that the zeros were written.
    cacher.DirectRead(out.data(), 280, out.size());
    EXPECT_EQ(std::vector<uint8_t>(array.begin() + 280, array.end()), std::vector<uint8_t>(out.begin(), out.begin() + 20));
    EXPECT_EQ(std::vector<uint8_t>(44, 0), std::vector<uint8_t>(out.begin() + 20, out.end()));
}

// Reading a whole array through a CachedReader, across blocks and to its end.
TEST(MemoryCacheReader, ServesACachedReaderToTheEnd)
{
    LogCapture log;
    dynamic_array<uint8_t> array = MakeArray(1000);
    MemoryCacheReader cacher(array);
    CachedReader reader;
    reader.InitRead(cacher, 0, array.size());
    std::vector<uint8_t> out(1000);
    // Reads of 100 do not line up with blocks of 256; the third, for example, covers 200 to 299
    // and crosses into block 1.
    for (size_t i = 0; i < 10; ++i)
        reader.Read(out.data() + i * 100, 100);
    EXPECT_EQ(1000u, reader.End());
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(std::vector<uint8_t>(array.begin(), array.end()), out);
    EXPECT_EQ(0, cacher.GetLockCount());
    EXPECT_TRUE(log.Errors().empty());
}
