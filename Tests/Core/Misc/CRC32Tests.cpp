/*
 * Checks the CRC-32 functions against the standard check value, against zlib, and against
 * themselves when the input is split. CRCBegin gives the running state, CRCFeed takes it and
 * returns the next one, and CRCDone turns it into the result, so a state must not be compared
 * before CRCDone.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>
#include <zlib.h>

#include "Runtime/Core/Misc/CRC32.h"

TEST(CRC32, CheckValueOfTheNineDigitsWholeAndInPieces)
{
    const char digits[] = "123456789";
    EXPECT_EQ(CRCDone(CRCFeed(CRCBegin(), digits, 9)), 0xCBF43926u);
    uint32_t crc = CRCFeed(CRCBegin(), digits, 4);
    crc = CRCFeed(crc, digits + 4, 5);
    EXPECT_EQ(CRCDone(crc), 0xCBF43926u);
    EXPECT_EQ(CRCDone(CRCFeed(CRCBegin(), digits, 0)), 0u);
}

TEST(CRC32, MatchesZlibOnRandomBuffersLengthsAndAlignments)
{
    std::mt19937 random(1234);
    std::vector<unsigned char> data(70000);
    for (unsigned char& byte : data)
        byte = (unsigned char)random();
    // Long input is folded in stripes of three 512-byte pieces: lengths around those
    // boundaries, then random ones.
    const size_t boundaries[] = {1535, 1536, 1537, 3071, 3072, 3080, 4607, 4608};
    for (int trial = 0; trial < 200; ++trial)
    {
        size_t offset = random() % 16;
        // Trials 0 to 39 use their own number as the length, 40 to 47 the boundaries, the rest
        // random lengths. Subtracting 16 leaves room for the largest offset, 15.
        size_t length = trial < 40 ? (size_t)trial : trial < 48 ? boundaries[trial - 40] : random() % (data.size() - 16);
        uLong expected = crc32(0L, data.data() + offset, (uInt)length);
        uint32_t ours = CRCDone(CRCFeed(CRCBegin(), data.data() + offset, length));
        ASSERT_EQ(ours, (uint32_t)expected) << "offset " << offset << " length " << length;
    }
}

TEST(CRC32, PiecesOfAnySizeGiveTheWholeResult)
{
    std::mt19937 random(99);
    std::vector<unsigned char> data(5000);
    for (unsigned char& byte : data)
        byte = (unsigned char)random();
    uint32_t whole = CRCDone(CRCFeed(CRCBegin(), data.data(), data.size()));
    uint32_t crc = CRCBegin();
    for (size_t at = 0; at < data.size();)
    {
        // A piece has 0 to 22 bytes; an empty one must leave the state unchanged.
        size_t piece = std::min<size_t>(random() % 23, data.size() - at);
        crc = CRCFeed(crc, data.data() + at, piece);
        at += piece;
    }
    EXPECT_EQ(CRCDone(crc), whole);
}
