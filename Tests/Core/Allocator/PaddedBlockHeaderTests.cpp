#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Runtime/Core/Allocator/PaddedBlockHeader.h"

namespace
{
// A 256-byte aligned buffer, so that a system block can be placed at any offset.
struct alignas(256) Buffer
{
    uint8_t bytes[1024];
};
}

// The header word is 64-bit, so the pad is (-start - 8) mod A: with a system block 16
// bytes past a multiple of 64, alignment 64 gives a pad of 40 (the 32-bit layout had
// 44), the last 8 pad bytes holding the count.
TEST(PaddedBlockHeader, PadFillCountAndPaddedBitFollowTheBlockStart)
{
    struct Case
    {
        size_t startOffset;
        int align;
        size_t pad;
    };
    const Case cases[] = {
        {16, 64, 40}, {0, 64, 56}, {56, 64, 0}, {0, 16, 8}, {8, 16, 0},
        {0, 8, 0}, {0, 1, 0}, {8, 256, 240}, {0, 32, 24},
    };
    for (const Case& c : cases)
    {
        Buffer buffer;
        memset(buffer.bytes, 0x11, sizeof(buffer.bytes));
        uint8_t* start = buffer.bytes + c.startOffset;
        const size_t size = 100;
        size_t total = 0;
        ASSERT_TRUE(PaddedBlockHeader::GetSystemBlockSize(size, c.align, total));
        EXPECT_EQ(size + size_t(c.align) + 7, total);

        uint8_t* p = static_cast<uint8_t*>(PaddedBlockHeader::Write(start, size, c.align));
        SCOPED_TRACE(testing::Message() << "offset " << c.startOffset << " align " << c.align);
        EXPECT_EQ(start + c.pad + 8, p);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % c.align);
        EXPECT_LE(p + size, start + total);
        EXPECT_EQ(size, PaddedBlockHeader::GetSize(p));
        EXPECT_EQ(c.pad != 0, PaddedBlockHeader::IsPadded(p));
        EXPECT_EQ(c.pad, PaddedBlockHeader::GetStoredPadCount(p));
        EXPECT_EQ(start, PaddedBlockHeader::GetSystemBlock(p));
        uint64_t header;
        memcpy(&header, p - 8, 8);
        EXPECT_EQ(size * 2 + (c.pad != 0 ? 1 : 0), header);
        if (c.pad != 0)
        {
            for (size_t i = 0; i + 8 < c.pad; ++i)
                ASSERT_EQ(0xAA, start[i]) << i;
            uint64_t count;
            memcpy(&count, p - 16, 8);
            EXPECT_EQ(c.pad, count);
        }
        // Nothing before the system block is touched.
        if (c.startOffset > 0)
        {
            EXPECT_EQ(0x11, start[-1]);
        }
    }
}

TEST(PaddedBlockHeader, SizesBeyondTheHeaderWordAreRefused)
{
    size_t total = 0;
    EXPECT_FALSE(PaddedBlockHeader::GetSystemBlockSize(SIZE_MAX, 16, total));
    EXPECT_FALSE(PaddedBlockHeader::GetSystemBlockSize(SIZE_MAX >> 1, 16, total));
    EXPECT_FALSE(PaddedBlockHeader::GetSystemBlockSize((SIZE_MAX >> 1) - 22, 16, total));
    EXPECT_TRUE(PaddedBlockHeader::GetSystemBlockSize((SIZE_MAX >> 1) - 23, 16, total));
    EXPECT_EQ(SIZE_MAX >> 1, total);
    // Blocks above 2 GiB keep their size.
    alignas(16) uint8_t block[32];
    void* p = PaddedBlockHeader::Write(block, size_t(5) << 31, 16);
    EXPECT_EQ(size_t(5) << 31, PaddedBlockHeader::GetSize(p));
}
