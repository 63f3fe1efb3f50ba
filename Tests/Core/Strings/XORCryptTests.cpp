/*
 * Checks an XOR cipher whose key byte is shifted by the data index, on raw bytes and through hex
 * text. XOR undoes itself, so the same call encrypts and decrypts; the hex functions are checked
 * as a pair, each undoing the other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Strings/XORCrypt.h"

namespace
{
TEST(XORCrypt, KnownBytesAndRoundTrip)
{
    const unsigned char key[] = {0x10, 0xF0};
    const unsigned char data[] = {0x00, 0x00, 0x00, 0x00, 0xFF};
    unsigned char out[5];
    ASSERT_TRUE(XORCrypt(key, 2, data, 5, out));
    // out[i] = data[i] ^ ((key[i % 2] + i) % 256)
    const unsigned char expected[] = {0x10, 0xF1, 0x12, 0xF3, 0xFF ^ 0x14};
    EXPECT_EQ(std::vector<unsigned char>(out, out + 5), std::vector<unsigned char>(expected, expected + 5));

    // Twice with the same key gives the data back, in place.
    ASSERT_TRUE(XORCrypt(key, 2, out, 5, out));
    EXPECT_EQ(std::vector<unsigned char>(out, out + 5), std::vector<unsigned char>(data, data + 5));
}

TEST(XORCrypt, KeyPlusIndexWrapsAt256)
{
    // Index 300 with key byte 0xFF: (0xFF + 300) % 256 = 0x2B.
    std::vector<unsigned char> data(301, 0);
    // A one-byte key serves every index, and over zero data the output is the key stream itself.
    // At index 1, (0xFF + 1) % 256 is 0, so that byte stays 0.
    const unsigned char key = 0xFF;
    ASSERT_TRUE(XORCrypt(&key, 1, data.data(), data.size(), data.data()));
    EXPECT_EQ(data[300], 0x2B);
    EXPECT_EQ(data[1], 0x00);
}

TEST(XORCrypt, EmptyKeyIsRefused)
{
    unsigned char data[2] = {1, 2};
    EXPECT_FALSE(XORCrypt("", 0, data, 2, data));
    EXPECT_EQ(data[0], 1);
    std::string out = "untouched";
    EXPECT_FALSE(XOREncryptToHexString("", "plain", out));
    EXPECT_EQ(out, "untouched");
    EXPECT_FALSE(XORDecryptFromHexString("", "0011", out));
}

TEST(XORCrypt, HexRoundTrip)
{
    std::string hex;
    // In numbers: 0x61 ^ 0x6B = 0x0A and 0x62 ^ 0x6C = 0x0E.
    ASSERT_TRUE(XOREncryptToHexString("k", "ab", hex));
    // 'a' ^ 'k', 'b' ^ ('k' + 1)
    EXPECT_EQ(hex, "0a0e");
    std::string back;
    ASSERT_TRUE(XORDecryptFromHexString("k", "0A0E", back));  // either case
    EXPECT_EQ(back, "ab");
    ASSERT_TRUE(XORDecryptFromHexString("k", "0a0e7", back));  // odd last character ignored
    EXPECT_EQ(back, "ab");

    // Long texts take temporary memory for the scratch block.
    std::string plain(5000, '\0');
    // Steps of 7 run through all 256 byte values, NUL included, so the text must be handled by
    // length.
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(XOREncryptToHexString("secret key", plain, hex));
    EXPECT_EQ(hex.size(), 10000u);
    ASSERT_TRUE(XORDecryptFromHexString("secret key", hex, back));
    EXPECT_EQ(back, plain);
}

TEST(XORCrypt, NonHexTextIsRefused)
{
    std::string out = "old";
    EXPECT_FALSE(XORDecryptFromHexString("k", "0a0z", out));
    // The first byte, "0a", is valid, yet no partial result remains and the old text is gone.
    EXPECT_TRUE(out.empty());
}
}
