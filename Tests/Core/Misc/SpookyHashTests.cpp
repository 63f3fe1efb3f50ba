/*
 * Compares SpookyHash with fixed expected hashes and with itself. The tables pin the one-shot
 * functions on both sides of 192 bytes, where hashing changes from the short to the long path. The
 * other tests take two routes to one result: Init, Update and Final against a single Hash128 call,
 * and input at an odd address against a copy at an aligned one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Core/Misc/SpookyHash.h"

namespace
{
// The reference test message: byte i is i + 128.
std::vector<unsigned char> ReferenceMessage()
{
    // 512 bytes reach past the longest length the tables ask for, 511. The pattern wraps in the
    // cast: index 127 gives 255 and index 128 gives 0.
    std::vector<unsigned char> buffer(512);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = (unsigned char)(i + 128);
    return buffer;
}
}

// The published 32-bit verification values of SpookyHash V2 (seed 0) for the first
// lengths: they cover every tail case of the short path.
TEST(SpookyHash, PublishedVerificationValuesOfTheShortPath)
{
    const uint32_t expected[48] = {
        0x6bf50919, 0x70de1d26, 0xa2b37298, 0x35bc5fbf, 0x8223b279, 0x5bcb315e, 0x53fe88a1, 0xf9f1a233,
        0xee193982, 0x54f86f29, 0xc8772d36, 0x9ed60886, 0x5f23d1da, 0x1ed9f474, 0xf2ef0c89, 0x83ec01f9,
        0xf274736c, 0x7e9ac0df, 0xc7aed250, 0xb1015811, 0xe23470f5, 0x48ac20c4, 0xe2ab3cd5, 0x608f8363,
        0xd0639e68, 0xc4e8e7ab, 0x863c7c5b, 0x4ea63579, 0x99ae8622, 0x170c658b, 0x149ba493, 0x027bca7c,
        0xe5cfc8b6, 0xce01d9d7, 0x11103330, 0x5d1f5ed4, 0xca720ecb, 0xef408aec, 0x733b90ec, 0x855737a6,
        0x9856c65f, 0x647411f7, 0x50777c74, 0xf0f1a8b7, 0x9d7e55a5, 0xc68dd371, 0xfc1af2cc, 0x75728d0a,
    };
    std::vector<unsigned char> message = ReferenceMessage();
    // The table index is the message length, so entry 0 belongs to the empty message and the loop
    // bound has to match the table size.
    for (size_t length = 0; length < 48; ++length)
        EXPECT_EQ(SpookyHash::Hash32(message.data(), length, 0), expected[length]) << "length " << length;
}

// Values of the reference implementation for the long path (192 bytes and more),
// around the 96-byte block and 192-byte buffer boundaries.
TEST(SpookyHash, ReferenceValuesOfTheLongPath)
{
    const struct
    {
        size_t length;
        uint32_t hash;
    } cases[] = {
        {191, 0xe13d9e19}, {192, 0x77e012bd}, {193, 0x2d05114c}, {287, 0xc22c642d}, {288, 0x47880140},
        {300, 0x37e2b1da}, {383, 0x4827f45c}, {384, 0x44eb5634}, {511, 0xcc1c8250},
    };
    std::vector<unsigned char> message = ReferenceMessage();
    for (const auto& c : cases)
        EXPECT_EQ(SpookyHash::Hash32(message.data(), c.length, 0), c.hash) << "length " << c.length;

    // Hash128 takes its two seeds from the same variables that receive the hash, so both must be
    // set before the call.
    uint64_t hash1 = 0x0123456789abcdefULL, hash2 = 0xfedcba9876543210ULL;
    SpookyHash::Hash128(message.data(), 300, &hash1, &hash2);
    EXPECT_EQ(hash1, 0xd15499d426d39739ULL);
    EXPECT_EQ(hash2, 0xa67a2acc9484efe9ULL);
}

TEST(SpookyHash, PiecesGiveTheOneShotResult)
{
    std::vector<unsigned char> message(1000);
    std::mt19937 random(7);
    for (unsigned char& byte : message)
        byte = (unsigned char)random();

    // The pieces add up to 300 or 1000 bytes. They include empty updates ahead of any data, whole
    // 96-byte blocks, and 191 followed by 1, which reaches 192 exactly.
    const std::vector<std::vector<size_t>> splits = {
        {1, 191, 108}, {300}, {0, 0, 300}, {96, 96, 96, 12}, {191, 1, 1, 107}, {500, 500}, {7, 993}, {192, 808},
    };
    for (const std::vector<size_t>& pieces : splits)
    {
        // Serves as the offset of the next piece and, after the loop, as the length for the
        // one-shot call.
        size_t total = 0;
        SpookyHash state;
        state.Init(11, 22);
        for (size_t piece : pieces)
        {
            state.Update(message.data() + total, piece);
            total += piece;
        }
        uint64_t a, b;
        state.Final(&a, &b);
        // These must equal the seeds given to Init.
        uint64_t expected1 = 11, expected2 = 22;
        SpookyHash::Hash128(message.data(), total, &expected1, &expected2);
        EXPECT_EQ(a, expected1) << "total " << total << ", first piece " << pieces[0];
        EXPECT_EQ(b, expected2);
    }
}

TEST(SpookyHash, UnalignedInputHashesLikeAligned)
{
    std::vector<unsigned char> storage(400 + 8);
    for (size_t i = 0; i < storage.size(); ++i)
        storage[i] = (unsigned char)(i * 13);
    // Holds the same 400 bytes as storage from offset 3, but at the start of its own allocation.
    // Lengths 20 and 400 take the short and the long path.
    std::vector<unsigned char> aligned(storage.begin() + 3, storage.begin() + 3 + 400);
    for (size_t length : {size_t(20), size_t(400)})
        EXPECT_EQ(SpookyHash::Hash64(storage.data() + 3, length, 5), SpookyHash::Hash64(aligned.data(), length, 5));
}
