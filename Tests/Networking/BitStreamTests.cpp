// The bit stream against an independent bit string: values packed most significant
// bit first with no alignment, numbers big-endian, the compressed forms, and reads
// that run out of bits.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "External/RakNet/BitStream.h"

namespace
{
// The stream's bytes as '0' and '1', first bit first, cut to the bits used.
std::string Bits(const RakNet::BitStream& stream)
{
    std::string bits;
    for (size_t i = 0; i < stream.GetNumberOfBitsUsed(); ++i)
        bits += ((stream.GetData()[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
    return bits;
}

std::string Binary(uint64_t value, unsigned width)
{
    std::string bits;
    for (unsigned i = width; i-- > 0;)
        bits += ((value >> i) & 1) ? '1' : '0';
    return bits;
}
}  // namespace

TEST(BitStreamTests, PacksValuesMostSignificantBitFirstWithoutAlignment)
{
    RakNet::BitStream stream;
    stream.Write(true);
    stream.Write(uint16_t(0x1234));
    const unsigned char three = 0x05;
    stream.WriteBits(&three, 3);
    stream.Write(int32_t(-2));
    stream.Write(false);
    stream.Write(uint64_t(0x0102030405060708ull));
    const std::string expected = "1" + Binary(0x1234, 16) + "101" + Binary(0xFFFFFFFEu, 32) + "0" + Binary(0x0102030405060708ull, 64);
    EXPECT_EQ(Bits(stream), expected);
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), expected.size());

    bool first = false, last = true;
    uint16_t number = 0;
    unsigned char small = 0;
    int32_t negative = 0;
    uint64_t wide = 0;
    ASSERT_TRUE(stream.Read(first) && stream.Read(number) && stream.ReadBits(&small, 3) && stream.Read(negative) && stream.Read(last) && stream.Read(wide));
    EXPECT_TRUE(first);
    EXPECT_EQ(number, 0x1234);
    EXPECT_EQ(small, 0x05);
    EXPECT_EQ(negative, -2);
    EXPECT_FALSE(last);
    EXPECT_EQ(wide, 0x0102030405060708ull);
    EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
}

TEST(BitStreamTests, FloatsAndOtherStreamsAndCutsRoundTrip)
{
    RakNet::BitStream inner;
    inner.Write1();
    inner.Write(uint8_t(0xAB));
    RakNet::BitStream stream;
    stream.Write0();
    stream.Write(inner);
    stream.Write(1.5f);
    stream.Write(-0.25);
    EXPECT_EQ(Bits(stream).substr(0, 10), "01" + Binary(0xAB, 8));
    stream.IgnoreBits(10);
    float single = 0;
    double twice = 0;
    ASSERT_TRUE(stream.Read(single) && stream.Read(twice));
    EXPECT_EQ(single, 1.5f);
    EXPECT_EQ(twice, -0.25);

    // A cut clears what it drops, so the next write lands on clean bits.
    stream.SetWriteOffset(3);
    stream.Write(uint8_t(0x00));
    EXPECT_EQ(Bits(stream), "011" + Binary(0, 8));
}

TEST(BitStreamTests, CompressedNumbersFoldLeadingBytes)
{
    struct Case
    {
        uint32_t value;
        std::string bits;
    };
    // Three folded bytes (1 each), then a last byte with a zero high half (1 and the
    // low four bits) or a whole one (0 and eight bits); an unfolded byte ends folding.
    const Case cases[] = {
        {0x00000000u, "111" "1" "0000"},
        {0x00000007u, "111" "1" "0111"},
        {0x000000F0u, "111" "0" "11110000"},
        {0x00001234u, "11" "0" + Binary(0x1234, 16)},
        {0x12345678u, "0" + Binary(0x12345678u, 32)},
    };
    for (const Case& c : cases)
    {
        RakNet::BitStream stream;
        stream.WriteCompressed(c.value);
        EXPECT_EQ(Bits(stream), c.bits) << std::hex << c.value;
        uint32_t read = 0xDEADBEEF;
        ASSERT_TRUE(stream.ReadCompressed(read));
        EXPECT_EQ(read, c.value);
    }
    for (int32_t value : {0, -1, -16, -17, 1000, -100000})
    {
        RakNet::BitStream stream;
        stream.WriteCompressed(value);
        int32_t read = 12345;
        ASSERT_TRUE(stream.ReadCompressed(read));
        EXPECT_EQ(read, value);
    }
    RakNet::BitStream minusOne;
    minusOne.WriteCompressed(int32_t(-1));
    EXPECT_EQ(Bits(minusOne), "111" "1" "1111");
}

TEST(BitStreamTests, ReadsPastTheEndFailAndKeepThePosition)
{
    const unsigned char bytes[] = {0xFF, 0x80};
    RakNet::BitStream stream(bytes, sizeof(bytes));
    bool bit = false;
    ASSERT_TRUE(stream.Read(bit));
    uint16_t sixteen = 0;
    EXPECT_FALSE(stream.Read(sixteen));
    EXPECT_EQ(stream.GetReadOffset(), 1u);
    // Seven bits "1111111": three folded bytes and a folded half, then three of
    // the four low bits it needs.
    const unsigned char one[] = {0xFF};
    RakNet::BitStream shortStream(one, sizeof(one));
    shortStream.IgnoreBits(1);
    uint32_t compressed = 0;
    EXPECT_FALSE(shortStream.ReadCompressed(compressed));
    EXPECT_EQ(shortStream.GetReadOffset(), 1u);
    unsigned char rest[2] = {};
    ASSERT_TRUE(stream.ReadBits(rest, 15));
    EXPECT_EQ(rest[0], 0xFF);
    EXPECT_EQ(rest[1], 0x00);
    EXPECT_FALSE(stream.Read(bit));
    stream.IgnoreBits(1000);
    EXPECT_EQ(stream.GetReadOffset(), 16u);
}

// A number's low bits written in one pass, at every start position within a
// byte, over bits written before (a cut stream keeps stale bytes beyond its end),
// and read back by the ordinary reads.
TEST(BitStreamTests, NumbersLowBitsGoOutMostSignificantFirstFromAnyPosition)
{
    const uint64_t value = 0x1A2B3C4D5E6F7081ull;
    for (unsigned start = 0; start < 8; ++start)
        for (unsigned count : {1u, 7u, 8u, 9u, 33u, 64u})
        {
            RakNet::BitStream stream;
            for (unsigned i = 0; i < start; ++i)
                stream.WriteBit(i % 2 == 0);
            // Stale ones beyond the end, as a cut leaves none but a reused stream may.
            stream.Write(uint64_t(~0ull));
            stream.Write(uint16_t(0xFFFF));
            stream.SetWriteOffset(start);
            stream.WriteNumberBits(value, count);
            std::string expected;
            for (unsigned i = 0; i < start; ++i)
                expected += i % 2 == 0 ? '1' : '0';
            expected += Binary(count == 64 ? value : value & ((uint64_t(1) << count) - 1), count);
            EXPECT_EQ(Bits(stream), expected) << start << " " << count;
            stream.WriteBit(true);
            EXPECT_EQ(Bits(stream), expected + "1") << start << " " << count;
        }
}
