/*
 * Checks the MurmurHash family against known verification values and then with keys at odd
 * addresses. Small adapters give the functions that return a 32-bit or 64-bit number the same
 * shape as those that write bytes, so one routine can drive them all from a table.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/Misc/MurmurHash.h"

namespace
{
typedef void (*HashToBytes)(const void* key, int length, uint32_t seed, void* out);

// The published verification scheme: hash the keys {}, {0}, {0, 1} ... {0 .. 254} with
// seed 256 - length, hash the concatenated results with seed 0, and read the first
// four bytes as a little-endian word.
uint32_t VerificationValue(HashToBytes hash, int hashBytes)
{
    unsigned char key[256];
    std::vector<unsigned char> hashes(256 * hashBytes);
    unsigned char final[16];
    for (int i = 0; i < 256; ++i)
    {
        key[i] = (unsigned char)i;
        // The length is i, so the byte just stored is not hashed until the next round; the first
        // round hashes an empty key.
        hash(key, i, 256 - i, &hashes[i * hashBytes]);
    }
    hash(hashes.data(), 256 * hashBytes, 0, final);
    // The top byte is widened to unsigned first, since shifting it by 24 as an int could reach the
    // sign bit.
    return final[0] | (final[1] << 8) | (final[2] << 16) | ((uint32_t)final[3] << 24);
}

template<uint32_t (*Hash)(const void*, int, uint32_t)>
void As32(const void* key, int length, uint32_t seed, void* out)
{
    uint32_t h = Hash(key, length, seed);
    memcpy(out, &h, 4);
}

template<uint64_t (*Hash)(const void*, int, uint64_t)>
void As64(const void* key, int length, uint32_t seed, void* out)
{
    // The 32-bit seed widens to 64 bits without changing its value.
    uint64_t h = Hash(key, length, seed);
    memcpy(out, &h, 8);
}
}

TEST(MurmurHash, PublishedVerificationValues)
{
    const struct
    {
        const char* name;
        HashToBytes hash;
        int bytes;
        uint32_t expected;
    } cases[] = {
        {"MurmurHash1", As32<MurmurHash1>, 4, 0x9EA7D056},
        {"MurmurHash1Aligned", As32<MurmurHash1Aligned>, 4, 0x9EA7D056},
        {"MurmurHash2", As32<MurmurHash2>, 4, 0x27864C1E},
        {"MurmurHashNeutral2", As32<MurmurHashNeutral2>, 4, 0x27864C1E},
        {"MurmurHashAligned2", As32<MurmurHashAligned2>, 4, 0x27864C1E},
        {"MurmurHash2A", As32<MurmurHash2A>, 4, 0x7FBD4396},
        {"MurmurHash64A", As64<MurmurHash64A>, 8, 0x1F0D3804},
        {"MurmurHash64B", As64<MurmurHash64B>, 8, 0xDD537C05},
        {"MurmurHash3_x86_32", MurmurHash3_x86_32, 4, 0xB0F57EE3},
        {"MurmurHash3_x86_128", MurmurHash3_x86_128, 16, 0xB3ECE62A},
        {"MurmurHash3_x64_128", MurmurHash3_x64_128, 16, 0x6384BA69},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VerificationValue(c.hash, c.bytes), c.expected) << c.name;
}

TEST(MurmurHash, UnalignedKeysHashLikeAlignedOnes)
{
    // With the storage aligned to 16, storage + 1 is certain to be a misaligned address for word
    // reads.
    alignas(16) unsigned char storage[64];
    for (int i = 0; i < 64; ++i)
        storage[i] = (unsigned char)(i * 37 + 1);
    unsigned char copy[40];
    memcpy(copy, storage + 1, sizeof(copy));
    EXPECT_EQ(MurmurHash2A(storage + 1, 40, 9), MurmurHash2A(copy, 40, 9));
    EXPECT_EQ(MurmurHash64A(storage + 1, 40, 9), MurmurHash64A(copy, 40, 9));
    EXPECT_EQ(MurmurHash1Aligned(storage + 1, 40, 9), MurmurHash1(copy, 40, 9));
}
