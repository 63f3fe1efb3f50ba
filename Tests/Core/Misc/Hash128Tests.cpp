/*
 * Checks a 16-byte hash value and its 32-digit hexadecimal text. Formatting writes the bytes in
 * memory order and parsing reverses it, so a hash survives the trip through text. Parsing reports
 * no error: it fills in zeros for what it cannot read.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/Misc/Hash128.h"

TEST(Hash128, TextIsTheBytesInMemoryOrder)
{
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = (unsigned char)i;
    Hash128 hash(bytes, 16);
    EXPECT_EQ(Hash128ToString(hash), "000102030405060708090a0b0c0d0e0f");
    EXPECT_EQ(Hash128ToString(hash.hashData.u32[0], hash.hashData.u32[1], hash.hashData.u32[2], hash.hashData.u32[3]),
              "000102030405060708090a0b0c0d0e0f");
    // A first word 0x12345678 begins 78563412 (unlike the GUID text form).
    EXPECT_EQ(Hash128ToString(0x12345678u, 0, 0, 0).substr(0, 8), "78563412");
    EXPECT_EQ(StringToHash128(Hash128ToString(hash)), hash);
}

TEST(Hash128, ParsingIsLenient)
{
    struct Case
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"000102030405060708090a0b0c0d0e0fff", "000102030405060708090a0b0c0d0e0f"},  // 34: first 32 count
        {"abcde", "abcd0000000000000000000000000000"},                              // 5: two bytes, fifth ignored
        {"zz1G", "00100000000000000000000000000000"},                               // bad digits are 0
        {"ABCDEF", "abcdef00000000000000000000000000"},
        {"", "00000000000000000000000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hash128ToString(StringToHash128(c.text)), c.expected) << c.text;
}

TEST(Hash128, SetResetAndPack)
{
    const unsigned char bytes[4] = {1, 2, 3, 4};
    Hash128 hash(bytes, 4);
    EXPECT_EQ(Hash128ToString(hash), "01020304000000000000000000000000") << "short input: the rest is zero";
    Hash128 words;
    words.hashData.u32[0] = 0xF0F0F0F0;
    words.hashData.u32[1] = 0x0F0F0F0F;
    words.hashData.u32[2] = 0x00000001;
    words.hashData.u32[3] = 0x00000003;
    // The words are combined by exclusive or: the first two give FFFFFFFF, the 1 makes it FFFFFFFE
    // and the 3 makes it FFFFFFFD.
    EXPECT_EQ(words.PackToUInt32(), 0xFFFFFFFDu);
    words.Reset();
    EXPECT_EQ(words, Hash128());
    EXPECT_NE(words, hash);
}
