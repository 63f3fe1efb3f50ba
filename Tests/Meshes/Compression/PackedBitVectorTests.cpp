// Bit-packed vectors: the stream layout (items straddling bytes, least
// significant bit first), the quantisation of floats and quaternions to the
// stored format's exact bits, and damaged vectors that must decode nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/Meshes/Compression/PackedBitVector.h"
#include "Tests/Meshes/Support/MeshTestSupport.h"

namespace
{
std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& data) { return std::vector<uint8_t>(data.begin(), data.end()); }
}  // namespace

TEST(PackedBitVector, IntegersPackLeastSignificantBitFirst)
{
    PackedIntVector vector;
    const uint32_t values[] = {5, 3};
    vector.PackInts(values, 2);
    EXPECT_EQ(3, vector.m_BitSize);
    EXPECT_EQ(std::vector<uint8_t>{0x1D}, Bytes(vector.m_Data));

    // 11-bit items straddle bytes; 16-bit sources pack the same way.
    const uint16_t wide[] = {0x7FF, 0, 0x555, 1};
    vector = PackedIntVector();
    vector.PackInts(wide, 4);
    EXPECT_EQ(11, vector.m_BitSize);
    EXPECT_EQ(6u, vector.m_Data.size());
    uint32_t out[4] = {};
    ASSERT_TRUE(vector.UnpackInts(out));
    EXPECT_EQ((std::vector<uint32_t>{0x7FF, 0, 0x555, 1}), std::vector<uint32_t>(out, out + 4));

    const uint32_t full[] = {0xFFFFFFFFu, 7};
    vector = PackedIntVector();
    vector.PackInts(full, 2);
    EXPECT_EQ(32, vector.m_BitSize);
    ASSERT_TRUE(vector.UnpackInts(out));
    EXPECT_EQ(0xFFFFFFFFu, out[0]);
    EXPECT_EQ(7u, out[1]);

    const uint32_t zeros[] = {0, 0, 0};
    vector = PackedIntVector();
    vector.PackInts(zeros, 3);
    EXPECT_EQ(0, vector.m_BitSize);
    EXPECT_TRUE(vector.m_Data.empty());
    out[0] = out[1] = out[2] = 9;
    ASSERT_TRUE(vector.UnpackInts(out));
    EXPECT_EQ(0u, out[0] + out[1] + out[2]);
}

TEST(PackedBitVector, FloatsQuantiseOverTheirRange)
{
    PackedFloatVector vector;
    const float values[] = {0.0f, 0.5f, 1.0f};
    vector.PackFloats(values, 1, 4, 3, 2, false);
    EXPECT_EQ(0.0f, vector.m_Start);
    EXPECT_EQ(1.0f, vector.m_Range);
    EXPECT_EQ(2, vector.m_BitSize);
    EXPECT_EQ(std::vector<uint8_t>{0x38}, Bytes(vector.m_Data));
    float out[3];
    ASSERT_TRUE(vector.UnpackFloats(out, 1, 4, 0, -1));
    EXPECT_EQ(0.0f, out[0]);
    EXPECT_EQ(static_cast<float>(2.0 / 3.0), out[1]);
    EXPECT_EQ(1.0f, out[2]);

    // Strided chunks (two floats of each 12-byte element), read from item 3:
    // 3 x 5 bits starts inside the second byte.
    const float elements[4][3] = {{0, 1, 99}, {2, 3, 99}, {4, 5, 99}, {6, 7, 99}};
    vector = PackedFloatVector();
    vector.PackFloats(&elements[0][0], 2, 12, 4, 5, false);
    EXPECT_EQ(5u, vector.m_Data.size());
    float tail[5] = {};
    ASSERT_TRUE(vector.UnpackFloats(tail, 5, 20, 3, 1));
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(3.0f + i, tail[i], 7.0f / 31.0f) << i;

    // Equal values, no values, and a bit count past 32.
    const float same[] = {2.5f, 2.5f};
    vector = PackedFloatVector();
    vector.PackFloats(same, 1, 4, 2, 8, false);
    EXPECT_EQ(0, vector.m_BitSize);
    EXPECT_TRUE(vector.m_Data.empty());
    ASSERT_TRUE(vector.UnpackFloats(out, 1, 4, 0, -1));
    EXPECT_EQ(2.5f, out[0]);
    EXPECT_EQ(2.5f, out[1]);
    vector = PackedFloatVector();
    vector.PackFloats(values, 1, 4, 0, 40, false);
    EXPECT_EQ(0u, vector.m_NumItems);
    EXPECT_EQ(std::numeric_limits<float>::infinity(), vector.m_Start);
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), vector.m_Range);
    EXPECT_EQ(32, vector.m_BitSize);
    vector = PackedFloatVector();
    vector.PackFloats(values, 1, 4, 3, 40, false);
    EXPECT_EQ(32, vector.m_BitSize);
    ASSERT_TRUE(vector.UnpackFloats(out, 1, 4, 0, -1));
    EXPECT_EQ(0.0f, out[0]);
    EXPECT_EQ(0.5f, out[1]);
    EXPECT_EQ(1.0f, out[2]);
}

TEST(PackedBitVector, AdjustedBitCountsFollowTheRange)
{
    struct Case
    {
        float range;
        int bits;
        int stored;
    };
    // ceil(log2(range)) is added: 1000 -> +10, 1 -> +0, 0.3 -> -1, and a range
    // so small that the count would go below 0 stores 0 bits.
    const Case cases[] = {{1000.0f, 16, 26}, {1.0f, 16, 16}, {0.3f, 16, 15}, {1e-6f, 8, 0}};
    for (const Case& c : cases)
    {
        PackedFloatVector vector;
        const float values[] = {0.0f, c.range};
        vector.PackFloats(values, 1, 4, 2, c.bits, true);
        EXPECT_EQ(c.stored, vector.m_BitSize) << c.range;
        EXPECT_EQ((2u * c.stored + 7) / 8, vector.m_Data.size());
    }
}

TEST(PackedBitVector, QuaternionsKeepTheLargestComponentImplied)
{
    PackedQuatVector vector;
    const Quaternionf identity = {0, 0, 0, 1};
    vector.PackQuats(&identity, 1);
    EXPECT_EQ((std::vector<uint8_t>{0xFB, 0xF7, 0xDF, 0x7F}), Bytes(vector.m_Data));
    Quaternionf out;
    ASSERT_TRUE(vector.UnpackQuats(&out));
    EXPECT_FLOAT_EQ(-0.0019569471f, out.x);
    EXPECT_FLOAT_EQ(-0.0009775171f, out.y);
    EXPECT_FLOAT_EQ(-0.0009775171f, out.z);
    EXPECT_NEAR(0.9999971f, out.w, 1e-7f);

    struct Case
    {
        Quaternionf q;
        uint8_t flags;
    };
    const Case cases[] = {{{0.5f, -0.5f, 0.5f, 0.5f}, 0}, {{0, 0, 0, -1}, 7}, {{0, -0.8f, 0.6f, 0}, 5}};
    for (const Case& c : cases)
    {
        vector = PackedQuatVector();
        vector.PackQuats(&c.q, 1);
        EXPECT_EQ(c.flags, vector.m_Data[0] & 7);
        ASSERT_TRUE(vector.UnpackQuats(&out));
        EXPECT_NEAR(c.q.x, out.x, 0.005f);
        EXPECT_NEAR(c.q.y, out.y, 0.005f);
        EXPECT_NEAR(c.q.z, out.z, 0.005f);
        EXPECT_NEAR(c.q.w, out.w, 0.005f);
    }
}

TEST(PackedBitVector, DamagedVectorsDecodeNothing)
{
    float floats[8] = {};
    uint32_t ints[8] = {};
    Quaternionf quats[2] = {};
    PackedFloatVector f;
    f.m_NumItems = 4;
    f.m_BitSize = 33;
    f.m_Data.resize_initialized(32, 0xFF);
    EXPECT_FALSE(f.UnpackFloats(floats, 1, 4, 0, -1));
    f.m_BitSize = 12;
    f.m_Data.resize_initialized(5);   // 4 x 12 bits need 6 bytes
    EXPECT_FALSE(f.UnpackFloats(floats, 1, 4, 0, -1));
    f.m_Data.resize_initialized(6);
    EXPECT_TRUE(f.UnpackFloats(floats, 1, 4, 0, -1));
    EXPECT_FALSE(f.UnpackFloats(floats, 1, 4, 2, 3));   // items 2 to 4 of 4
    PackedIntVector i;
    i.m_NumItems = 8;
    i.m_BitSize = 255;
    EXPECT_FALSE(i.UnpackInts(ints));
    i.m_BitSize = 7;
    i.m_Data.resize_initialized(6, 0xFF);   // 8 x 7 bits need 7 bytes
    EXPECT_FALSE(i.UnpackInts(ints));
    PackedQuatVector q;
    q.m_NumItems = 2;
    q.m_Data.resize_initialized(7);
    EXPECT_FALSE(q.UnpackQuats(quats));
    for (float value : floats)
        EXPECT_EQ(0.0f, value);
    // An empty vector has no bytes to copy from; nothing is written.
    PackedIntVector empty;
    empty.m_BitSize = 16;
    EXPECT_TRUE(empty.UnpackInts(static_cast<uint16_t*>(nullptr), 0));
}

// Colour bytes from a stored start or range that is not finite read as 0
// (a NaN converted to a byte is undefined).
TEST(PackedBitVector, ColourBytesOfANonFiniteRangeAreZero)
{
    for (float start : {std::numeric_limits<float>::quiet_NaN(), 0.0f})
    {
        PackedFloatVector f;
        f.m_NumItems = 8;
        f.m_BitSize = 8;
        f.m_Start = start;
        f.m_Range = start == 0.0f ? std::numeric_limits<float>::quiet_NaN() : 1.0f;
        f.m_Data.resize_initialized(8, 0x80);
        uint8_t bytes[8];
        std::memset(bytes, 7, sizeof bytes);
        ASSERT_TRUE(f.UnpackFloatsAsBytes(bytes, 4, 4));
        for (uint8_t byte : bytes)
            EXPECT_EQ(0, byte);
    }
}

namespace
{
// Item i of a b-bit stream, bit by bit.
uint32_t ReferenceCode(const dynamic_array<uint8_t>& data, uint64_t item, int bits)
{
    uint32_t code = 0;
    for (int k = 0; k < bits; ++k)
    {
        const uint64_t bit = item * bits + k;
        code |= static_cast<uint32_t>((data[bit / 8] >> (bit % 8)) & 1) << k;
    }
    return code;
}
}  // namespace

TEST(PackedBitVector, EveryWidthDecodesItemByItemWhateverTheChunksAndTheStart)
{
    // Random streams of exactly the bytes their items need, so the last items
    // sit in the data's last bytes; many items of few bits (decoded through a
    // table of every code's value) and few of many; chunks of 1 to 5 items
    // with gaps between them; decoding from the first item (on a byte, where
    // runs of whole groups decode at once) and from one past it; odd counts
    // leave a group's worth and less at the end.
    std::mt19937 random(14);
    for (int bits = 0; bits <= 32; ++bits)
        for (uint32_t count : {1u, 7u, 60u, 1000u, 1001u, 4999u, 5000u})
        {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << count << " items");
            PackedFloatVector floats;
            floats.m_NumItems = count;
            floats.m_BitSize = static_cast<uint8_t>(bits);
            floats.m_Start = -1.25f;
            floats.m_Range = 3.5f;
            floats.m_Data.resize_initialized((uint64_t(count) * bits + 7) / 8, 0);
            for (uint8_t& byte : floats.m_Data)
                byte = static_cast<uint8_t>(random());
            const double steps = bits >= 32 ? 4294967295.0 : static_cast<double>((1u << bits) - 1u);
            const double scale = bits == 0 ? 3.5 : 3.5 / steps;
            auto expected = [&](uint64_t item) { return static_cast<float>(-1.25 + static_cast<double>(ReferenceCode(floats.m_Data, item, bits)) * scale); };
            for (int items = 1; items <= 5; ++items)
                for (const uint32_t first : {0u, count > 8 ? 3u : 0u})
                {
                    SCOPED_TRACE(testing::Message() << items << " items a chunk from item " << first);
                    const uint32_t chunks = (count - first) / items;
                    const int stride = (items + 1) * 4;
                    std::vector<float> out(size_t(chunks + 1) * (items + 1), 42.0f);
                    ASSERT_TRUE(floats.UnpackFloats(out.data(), items, stride, first, static_cast<int>(chunks)));
                    for (uint32_t c = 0; c < chunks; ++c)
                    {
                        for (int i = 0; i < items; ++i)
                            ASSERT_EQ(FloatBits(expected(first + uint64_t(c) * items + i)), FloatBits(out[c * (items + 1) + i])) << c << " " << i;
                        ASSERT_EQ(42.0f, out[c * (items + 1) + items]);
                    }
                }
            // As colour bytes: clamped to 0..1, times 255, plus 0.5.
            std::vector<uint8_t> bytes(size_t(count / 4 + 1) * 5, 7);
            ASSERT_TRUE(floats.UnpackFloatsAsBytes(bytes.data(), 4, 5));
            for (uint32_t c = 0; c < count / 4; ++c)
            {
                for (int i = 0; i < 4; ++i)
                {
                    float value = expected(uint64_t(c) * 4 + i);
                    value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
                    ASSERT_EQ(static_cast<uint8_t>(value * 255.0f + 0.5f), bytes[c * 5 + i]) << c << " " << i;
                }
                ASSERT_EQ(7, bytes[c * 5 + 4]);
            }

            PackedIntVector ints;
            ints.m_NumItems = count;
            ints.m_BitSize = static_cast<uint8_t>(bits);
            ints.m_Data = floats.m_Data;
            std::vector<uint32_t> wide(count + 1, 99);
            std::vector<uint16_t> narrow(count + 1, 99);
            ASSERT_TRUE(ints.UnpackInts(wide.data(), count));
            ASSERT_TRUE(ints.UnpackInts(narrow.data(), count));
            for (uint32_t i = 0; i < count; ++i)
            {
                ASSERT_EQ(ReferenceCode(ints.m_Data, i, bits), wide[i]) << i;
                ASSERT_EQ(static_cast<uint16_t>(ReferenceCode(ints.m_Data, i, bits)), narrow[i]) << i;
            }
            EXPECT_EQ(99u, wide[count]);
            EXPECT_EQ(99u, narrow[count]);
        }
}
