/*
 * Checks that a 32-bit pattern fill writes exactly the requested bytes, with guard bytes on both
 * sides.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Runtime/Core/Utilities/MemoryUtility.h"

TEST(MemoryUtility, Memset32RepeatsThePatternInMemoryOrderAndStopsAtTheCount)
{
    const unsigned char pattern[4] = {0x01, 0x02, 0x03, 0x04};
    uint32_t value;
    // Copying the bytes keeps the expected memory order the same on any endianness.
    memcpy(&value, pattern, 4);
    for (size_t count : {size_t(0), size_t(3), size_t(4), size_t(6), size_t(9)})
    {
        unsigned char buffer[16];
        memset(buffer, 0xEE, sizeof(buffer));
        // Offset 1: the destination need not be aligned.
        memset32(buffer + 1, value, count);
        EXPECT_EQ(0xEE, buffer[0]);
        // A count of 6 gives 01 02 03 04 01 02.
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(pattern[i % 4], buffer[1 + i]) << "count " << count << " byte " << i;
        for (size_t i = 1 + count; i < sizeof(buffer); ++i)
            EXPECT_EQ(0xEE, buffer[i]) << "count " << count << " byte " << i;
    }
}
