// The vertex block: layouts, resizing, format conversion, clearing, remapping,
// byte swapping, and the layouts it refuses.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Meshes/Vertex/VertexData.h"
#include "Tests/Support/LogCapture.h"

namespace
{
    const uint32_t kPositionNormalColorUv = kShaderChannelMaskVertex | kShaderChannelMaskNormal | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0;

    // The default layout with one channel's entry replaced. Format and dimension are not checked
    // here, so a test can also ask for entries that Resize must refuse.
    VertexChannelsLayout LayoutWith(ShaderChannel channel, uint8_t format, uint8_t dimension)
    {
        VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
        layout.channels[channel] = {format, dimension};
        return layout;
    }

    // Reads one component of a channel as T. The caller picks a T that matches the channel's
    // format, since component counts in units of sizeof(T). The copy through memcpy makes no
    // demand on the alignment of the address.
    template<class T>
    T Element(const VertexData& data, ShaderChannel channel, uint32_t vertex, size_t component = 0)
    {
        T value;
        memcpy(&value, data.GetChannelDataPtr(channel) + size_t(vertex) * data.GetChannelStride(channel) + component * sizeof(T), sizeof(T));
        return value;
    }

    // The writing counterpart of Element, with the same address arithmetic. Nothing checks the
    // vertex or the component against the block, so both must lie inside the channel.
    template<class T>
    void SetElement(VertexData& data, ShaderChannel channel, uint32_t vertex, size_t component, T value)
    {
        memcpy(data.GetChannelDataPtr(channel) + size_t(vertex) * data.GetChannelStride(channel) + component * sizeof(T), &value, sizeof(T));
    }

    // An independent half-precision oracle: the value from its fields.
    float HalfOracle(uint16_t half)
    {
        // One sign bit, five exponent bits and ten mantissa bits. 0x3C00 has exponent 15 and
        // mantissa 0, which gives 1024 x 2^(15 - 25) = 1.
        const int sign = half >> 15, exponent = (half >> 10) & 31, mantissa = half & 1023;
        double value;
        // Subnormals have no implied leading bit: 0x0001 is 1 x 2^-24. Zero takes this path too,
        // and the negation at the end gives 0x8000 its minus sign.
        if (exponent == 0)
            value = std::ldexp(double(mantissa), -24);
        else if (exponent == 31)
            value = mantissa != 0 ? std::nan("") : HUGE_VAL;
        else
            value = std::ldexp(double(mantissa + 1024), exponent - 25);
        return static_cast<float>(sign ? -value : value);
    }

    // Compares floats by their bits, which tells -0 from 0 and one NaN from another; an ordinary
    // comparison does neither.
    uint32_t Bits(float f)
    {
        uint32_t bits;
        memcpy(&bits, &f, sizeof(bits));
        return bits;
    }
}

TEST(VertexData, StreamsFollowTheLayoutRules)
{
    struct Case
    {
        const char* what;
        VertexStreamsLayout streams;
        uint32_t vertexCount;
        // Bytes per vertex in each stream. With all four channels in one stream this is 12 for the
        // position, 12 for the normal, 4 for the colour and 8 for the UVs, 36 in all.
        uint8_t strides[4];
        // Where each stream starts in the block. In the last case three positions take 3 x 12 = 36
        // bytes, so the third stream starts at the next multiple of 16, which is 48. The empty
        // streams report offset 0.
        uint32_t offsets[4];
        // Counted from the start of the channel's own stream, not of the block, so two channels
        // can both have offset 0.
        uint8_t channelOffsets[4];   // position, normal, colour, UV0
        // Rounding applies before a stream, not after the last one: five hot and cold vertices
        // take 128 + 5 x 12 = 188 bytes.
        uint32_t dataSize;
    } cases[] = {
        {"one stream", VertexLayouts::kVertexStreamsDefault, 10, {36, 0, 0, 0}, {0, 0, 0, 0}, {0, 12, 24, 28}, 360},
        // 24 x 7 = 168 is a multiple of 16; 24 x 5 = 120 rounds up to 128.
        {"hot and cold", VertexLayouts::kVertexStreamsSkinnedHotColdSplit, 7, {24, 12, 0, 0}, {0, 176, 0, 0}, {0, 12, 0, 4}, 176 + 84},
        {"hot and cold, rounded", VertexLayouts::kVertexStreamsSkinnedHotColdSplit, 5, {24, 12, 0, 0}, {0, 128, 0, 0}, {0, 12, 0, 4}, 128 + 60},
        {"an empty stream in between", {{kShaderChannelMaskVertex, 0, kShaderChannelMaskNormal | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0, 0}},
         3, {12, 0, 24, 0}, {0, 0, 48, 0}, {0, 0, 12, 16}, 48 + 72},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VertexData data;
        ASSERT_TRUE(data.Resize(c.vertexCount, kPositionNormalColorUv, 0, c.streams, VertexLayouts::kVertexChannelsDefault));
        for (int s = 0; s < 4; ++s)
        {
            EXPECT_EQ(c.strides[s], data.GetStream(s).stride) << "stream " << s;
            EXPECT_EQ(c.offsets[s], data.GetStream(s).offset) << "stream " << s;
            EXPECT_EQ(0u, data.GetStream(s).offset % 16);
        }
        const ShaderChannel channels[4] = {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelColor, kShaderChannelTexCoord0};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.channelOffsets[i], data.GetChannel(channels[i]).offset) << kShaderChannelNames[channels[i]];
        EXPECT_EQ(c.dataSize, data.GetDataSize());
        EXPECT_EQ(kPositionNormalColorUv, data.GetChannelMask());
        // The vertex size is the sum over the streams and leaves out the rounding between them.
        EXPECT_EQ(uint32_t(c.strides[0] + c.strides[1] + c.strides[2] + c.strides[3]), data.GetVertexSize());
        // The block has 16 zero bytes behind the data and is 32-byte aligned.
        ASSERT_NE(nullptr, data.GetDataPtr());
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(data.GetDataPtr()) % 32);
        for (uint32_t i = 0; i < 16; ++i)
            EXPECT_EQ(0, data.GetDataPtr()[data.GetDataSize() + i]);
    }
}

TEST(VertexData, ResizeKeepsDataAndFreesTheBlockAtZero)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(3, kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0, 0, VertexLayouts::kVertexStreamsDefault,
                            VertexLayouts::kVertexChannelsDefault));
    // Only y is written, with values 0.5, 1.5 and 2.5, so each vertex can be recognised after the
    // block has been resized.
    for (uint32_t v = 0; v < 3; ++v)
        SetElement<float>(data, kShaderChannelVertex, v, 1, float(v) + 0.5f);
    // Growing one stream keeps the block's bytes and zero-fills the new vertices.
    ASSERT_TRUE(data.Resize(5, 0, 0, VertexLayouts::kVertexStreamsDefault, VertexLayouts::kVertexChannelsDefault));
    EXPECT_FLOAT_EQ(2.5f, Element<float>(data, kShaderChannelVertex, 2, 1));
    EXPECT_EQ(0.0f, Element<float>(data, kShaderChannelVertex, 4, 1));
    // Moving the UVs to a second stream copies them.
    ASSERT_TRUE(data.Resize(5, 0, 0, {{kShaderChannelMaskVertex, kShaderChannelMaskTexCoord0, 0, 0}}, VertexLayouts::kVertexChannelsDefault));
    // The channel mask passed to Resize was 0 both times, yet the UVs are still there: the mask
    // names channels to add, and those already present stay.
    EXPECT_EQ(1, data.GetStreamIndex(kShaderChannelTexCoord0));
    EXPECT_EQ(2, data.GetActiveStreamCount());
    EXPECT_FLOAT_EQ(1.5f, Element<float>(data, kShaderChannelVertex, 1, 1));
    // Zero vertices free the memory but not the description: the channels and their dimensions
    // survive, so a later Resize can bring the block back without naming them again.
    ASSERT_TRUE(data.Resize(0, 0, 0, data.GetStreamsLayout(), data.GetChannelsLayout()));
    EXPECT_EQ(nullptr, data.GetDataPtr());
    EXPECT_EQ(kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0, data.GetChannelMask());
    EXPECT_EQ(3, data.GetChannel(kShaderChannelVertex).dimension);
    // Without a block there is no address to give, even for a channel that the mask still lists.
    EXPECT_EQ(nullptr, data.GetChannelDataPtr(kShaderChannelVertex));
}

TEST(VertexData, ABlockForOverwriteIsLaidOutAsResizeDoesWithItsGapsZero)
{
    // Bytes no channel covers (the rounding before a stream, the spare tail)
    // are zero even where the memory held other bytes before; the channels'
    // own bytes are the caller's to write.
    const struct
    {
        const char* what;
        VertexStreamsLayout streams;
        uint32_t vertexCount;
    } cases[] = {
        {"one stream", VertexLayouts::kVertexStreamsDefault, 10},
        {"hot and cold, rounded", VertexLayouts::kVertexStreamsSkinnedHotColdSplit, 5},
        {"an empty stream in between", {{kShaderChannelMaskVertex, 0, kShaderChannelMaskNormal | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0, 0}}, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        VertexData expected;
        ASSERT_TRUE(expected.Resize(c.vertexCount, kPositionNormalColorUv, 0, c.streams, VertexLayouts::kVertexChannelsDefault));
        // Whether the allocator hands a dirty block back is up to chance, so several rounds make
        // it more likely that stale bytes would show.
        for (int round = 0; round < 4; ++round)
        {
            {
                // Leaves blocks of the same size full of other bytes behind.
                VertexData dirty;
                ASSERT_TRUE(dirty.Resize(c.vertexCount, kPositionNormalColorUv, 0, c.streams, VertexLayouts::kVertexChannelsDefault));
                // Fills the 16 spare bytes behind the data too, as the tail is among the bytes
                // that must come back zero.
                memset(dirty.GetDataPtr(), 0xAB, dirty.GetDataSize() + 16);
            }
            VertexData data;
            ASSERT_TRUE(data.ResizeForOverwrite(c.vertexCount, kPositionNormalColorUv, c.streams, VertexLayouts::kVertexChannelsDefault));
            ASSERT_NE(nullptr, data.GetDataPtr());
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(data.GetDataPtr()) % 32);
            ASSERT_EQ(expected.GetDataSize(), data.GetDataSize());
            EXPECT_EQ(expected.GetChannelMask(), data.GetChannelMask());
            // Streams and channels are compared as raw memory, so both ways of sizing a block must
            // agree on every field, including those of unused entries.
            EXPECT_EQ(0, memcmp(expected.GetStreams(), data.GetStreams(), sizeof(StreamInfo) * kMaxVertexStreams));
            EXPECT_EQ(0, memcmp(expected.GetChannels(), data.GetChannels(), sizeof(ChannelInfo) * kShaderChannelCount));
            // Marks each byte that belongs to a vertex of some stream. What stays unmarked is the
            // rounding between streams and the spare tail. For five hot and cold vertices these
            // are bytes 120 to 127 and 188 to 203.
            std::vector<bool> covered(data.GetDataSize() + 16, false);
            for (int s = 0; s < kMaxVertexStreams; ++s)
                for (uint32_t b = 0; b < uint32_t(data.GetStream(s).stride) * c.vertexCount; ++b)
                    covered[data.GetStream(s).offset + b] = true;
            for (size_t b = 0; b < covered.size(); ++b)
                if (!covered[b])
                {
                    // Only the gaps are checked. The channels' own bytes may hold anything until
                    // the caller writes them.
                    ASSERT_EQ(0, data.GetDataPtr()[b]) << "byte " << b;
                }
        }
    }
}

TEST(VertexData, ReAddingAChannelConvertsItOnlyWhenItsFormatChanges)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(2, kShaderChannelMaskVertex | kShaderChannelMaskNormal, 0, VertexLayouts::kVertexStreamsDefault,
                            LayoutWith(kShaderChannelNormal, kChannelFormatFloat16, 4)));
    const uint16_t halves[4] = {0x3C00, 0xB800, 0x0001, 0x7C00};   // 1, -0.5, smallest subnormal, +infinity
    // Only vertex 1 is written; vertex 0 keeps the zeros of the new block, which are checked again
    // after the conversion.
    for (int c = 0; c < 4; ++c)
        SetElement<uint16_t>(data, kShaderChannelNormal, 1, c, halves[c]);
    // A present channel not re-added keeps its own format whatever the layout says.
    ASSERT_TRUE(data.Resize(2, kShaderChannelMaskTexCoord0, 0, VertexLayouts::kVertexStreamsDefault, VertexLayouts::kVertexChannelsDefault));
    EXPECT_EQ(kChannelFormatFloat16, data.GetChannel(kShaderChannelNormal).format);
    // The half's bits are unchanged, although the layout passed in asks for Float x 3 normals:
    // only the UVs were in the mask.
    EXPECT_EQ(0x3C00, Element<uint16_t>(data, kShaderChannelNormal, 1, 0));
    // Re-added with Float x 3: converted, the fourth component dropped.
    ASSERT_TRUE(data.Resize(2, kShaderChannelMaskNormal, 0, VertexLayouts::kVertexStreamsDefault, VertexLayouts::kVertexChannelsDefault));
    EXPECT_EQ(kChannelFormatFloat, data.GetChannel(kShaderChannelNormal).format);
    EXPECT_EQ(3, data.GetChannel(kShaderChannelNormal).dimension);
    EXPECT_EQ(1.0f, Element<float>(data, kShaderChannelNormal, 1, 0));
    EXPECT_EQ(-0.5f, Element<float>(data, kShaderChannelNormal, 1, 1));
    // The smallest subnormal half, 2^-24, is an ordinary number as a float, so the conversion must
    // not flush it to zero.
    EXPECT_EQ(std::ldexp(1.0f, -24), Element<float>(data, kShaderChannelNormal, 1, 2));
    EXPECT_EQ(0.0f, Element<float>(data, kShaderChannelNormal, 0, 0));
    // Re-added with the same format: the bytes stay.
    const std::vector<uint8_t> before(data.GetDataPtr(), data.GetDataPtr() + data.GetDataSize());
    ASSERT_TRUE(data.Resize(2, kShaderChannelMaskNormal, 0, VertexLayouts::kVertexStreamsDefault, VertexLayouts::kVertexChannelsDefault));
    // The whole block is compared, so the channels that were not named must keep their bytes as
    // well.
    EXPECT_EQ(before, std::vector<uint8_t>(data.GetDataPtr(), data.GetDataPtr() + data.GetDataSize()));
}

TEST(VertexData, FloatToByteAndColorRoundAsSpecified)
{
    // Values are clamped, scaled and rounded: to -1..1 and by 127 for bytes, to 0..1 and by 255
    // for colours. -0.002 x 127 = -0.254 gives 0, while -0.004 x 127 = -0.508 gives -1. 0.5 gives
    // 63.5 and 127.5, which become 64 and 128. A NaN becomes 0 in both formats.
    const struct
    {
        float value;
        int8_t byte;
        uint8_t color;
    } cases[] = {
        {-1.0f, -127, 0}, {0.0f, 0, 0}, {1.0f, 127, 255}, {-0.002f, 0, 0}, {-0.004f, -1, 0},
        {0.5f, 64, 128}, {2.0f, 127, 255}, {-3.0f, -127, 0}, {std::nanf(""), 0, 0},
    };
    const uint32_t count = sizeof(cases) / sizeof(cases[0]);
    // One float per vertex, so each row of the table is a vertex, and a vertex index below is an
    // index into cases.
    VertexData source;
    ASSERT_TRUE(source.Resize(count, kShaderChannelMaskTexCoord0, 0, VertexLayouts::kVertexStreamsDefault,
                              LayoutWith(kShaderChannelTexCoord0, kChannelFormatFloat, 1)));
    for (uint32_t v = 0; v < count; ++v)
        SetElement<float>(source, kShaderChannelTexCoord0, v, 0, cases[v].value);
    // This constructor copies the named channels of another block into a new layout and converts
    // them on the way; the source stays as it is and serves both formats.
    VertexData bytes(source, kShaderChannelMaskTexCoord0, VertexLayouts::kVertexStreamsDefault, LayoutWith(kShaderChannelTexCoord0, kChannelFormatByte, 4));
    VertexData colors(source, kShaderChannelMaskTexCoord0, VertexLayouts::kVertexStreamsDefault, LayoutWith(kShaderChannelTexCoord0, kChannelFormatColor, 4));
    for (uint32_t v = 0; v < count; ++v)
    {
        SCOPED_TRACE(cases[v].value);
        EXPECT_EQ(cases[v].byte, Element<int8_t>(bytes, kShaderChannelTexCoord0, v));
        EXPECT_EQ(cases[v].color, Element<uint8_t>(colors, kShaderChannelTexCoord0, v));
        // Components beyond the source's are zero.
        EXPECT_EQ(0, Element<int8_t>(bytes, kShaderChannelTexCoord0, v, 3));
    }
    // And back: byte x 1/127, colour / 255.
    VertexData fromBytes(bytes, kShaderChannelMaskTexCoord0, VertexLayouts::kVertexStreamsDefault, LayoutWith(kShaderChannelTexCoord0, kChannelFormatFloat, 2));
    VertexData fromColors(colors, kShaderChannelMaskTexCoord0, VertexLayouts::kVertexStreamsDefault, LayoutWith(kShaderChannelTexCoord0, kChannelFormatFloat, 1));
    // Vertex 0 held -1, stored as the byte -127. The factor is 1/127 rounded to a float, hence a
    // comparison with some tolerance.
    EXPECT_FLOAT_EQ(-127 * 0.007874016f, Element<float>(fromBytes, kShaderChannelTexCoord0, 0));
    EXPECT_EQ(0.0f, Element<float>(fromBytes, kShaderChannelTexCoord0, 0, 1));
    // Vertex 5 held 0.5, stored as 128, so it comes back as 128/255, about 0.502, and not as 0.5.
    EXPECT_FLOAT_EQ(128.0f / 255.0f, Element<float>(fromColors, kShaderChannelTexCoord0, 5));
}

// Goes through all 65536 bit patterns, with the vertex index as the pattern, so zeros, subnormals,
// infinities and NaNs of both signs are covered.
TEST(VertexData, EveryHalfWidensExactly)
{
    VertexData halves;
    ASSERT_TRUE(halves.Resize(65536, kShaderChannelMaskTexCoord0, 0, VertexLayouts::kVertexStreamsDefault,
                              LayoutWith(kShaderChannelTexCoord0, kChannelFormatFloat16, 1)));
    for (uint32_t v = 0; v < 65536; ++v)
        SetElement<uint16_t>(halves, kShaderChannelTexCoord0, v, 0, static_cast<uint16_t>(v));
    VertexData floats(halves, kShaderChannelMaskTexCoord0, VertexLayouts::kVertexStreamsDefault, LayoutWith(kShaderChannelTexCoord0, kChannelFormatFloat, 1));
    int wrong = 0;
    for (uint32_t v = 0; v < 65536; ++v)
    {
        const float got = Element<float>(floats, kShaderChannelTexCoord0, v);
        const float expected = HalfOracle(static_cast<uint16_t>(v));
        // The largest exponent with a mantissa of 0 is infinity, which the oracle handles; only a
        // mantissa other than 0 makes a NaN.
        const bool nan = ((v >> 10) & 31) == 31 && (v & 1023) != 0;
        // NaNs keep their payload in the top mantissa bits; all else is the exact value and sign.
        const uint32_t expectedBits = nan ? ((v & 0x8000u) << 16) | 0x7F800000u | ((v & 1023u) << 13) : Bits(expected);
        // Each mismatch is counted, but only the first five are printed, so a broken conversion
        // does not flood the output with thousands of failures.
        if (Bits(got) != expectedBits && wrong++ < 5)
            ADD_FAILURE() << "half 0x" << std::hex << v << " gave 0x" << Bits(got) << " not 0x" << expectedBits;
    }
    EXPECT_EQ(0, wrong);
}

// Halves can be widened to floats, but floats are not narrowed to halves. The copy is still made:
// the channel exists in the format asked for, holds zeros, and an error is logged.
TEST(VertexData, UnsupportedConversionsLogAndLeaveZeros)
{
    VertexData source;
    ASSERT_TRUE(source.Resize(2, kShaderChannelMaskVertex | kShaderChannelMaskNormal, 0, VertexLayouts::kVertexStreamsDefault,
                              VertexLayouts::kVertexChannelsDefault));
    // Set to something other than 0, so that the zero found afterwards can only come from the
    // conversion that was not done.
    SetElement<float>(source, kShaderChannelNormal, 1, 0, 0.75f);
    SetElement<float>(source, kShaderChannelVertex, 1, 0, 3.0f);
    LogCapture log;
    VertexChannelsLayout layout = LayoutWith(kShaderChannelNormal, kChannelFormatFloat16, 4);
    VertexData converted(source, kShaderChannelMaskVertex | kShaderChannelMaskNormal, VertexLayouts::kVertexStreamsDefault, layout);
    // One error for the whole channel, not one for each vertex or component.
    ASSERT_EQ(1u, log.Errors().size());
    EXPECT_EQ("Unsupported conversion of vertex formats", log.Errors()[0]);
    EXPECT_EQ(0, Element<uint16_t>(converted, kShaderChannelNormal, 1, 0));
    // The other channel is still copied.
    EXPECT_EQ(3.0f, Element<float>(converted, kShaderChannelVertex, 1, 0));
}

TEST(VertexData, ClearingFillsDefaultsAndRemapMovesVertices)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(4, kShaderChannelMaskVertex | kShaderChannelMaskColor, 0, VertexLayouts::kVertexStreamsDefault,
                            VertexLayouts::kVertexChannelsDefault));
    // The arguments are the first vertex and a count, so this clears vertices 1 and 2. The default
    // colour is opaque white, all four bytes 0xFF, while a new block starts with zeros.
    ClearVertexDataChannels(1, 2, kShaderChannelMaskColor, data);
    for (uint32_t v = 0; v < 4; ++v)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(v == 1 || v == 2 ? 0xFF : 0x00, Element<uint8_t>(data, kShaderChannelColor, v, c)) << v;
    // A count of zero clears nothing, so vertex 3 keeps its zeros.
    ClearVertexDataChannels(3, 0, kShaderChannelMaskColor, data);
    EXPECT_EQ(0, Element<uint8_t>(data, kShaderChannelColor, 3));
    // Counts past the end are cut at the last vertex.
    ClearVertexDataChannels(3, 100, kShaderChannelMaskColor, data);
    EXPECT_EQ(0xFF, Element<uint8_t>(data, kShaderChannelColor, 3));

    // Positions 1 to 4, none of them zero, so a zero after the remapping marks a vertex that got
    // no source.
    for (uint32_t v = 0; v < 4; ++v)
        SetElement<float>(data, kShaderChannelVertex, v, 0, float(v + 1));
    // Entry i names the old vertex that becomes new vertex i. With four vertices, 4 is one past
    // the end: new vertex 1 is left zero and an error is logged, while its neighbours get old
    // vertices 3 and 0, whose positions are 4 and 1.
    const uint32_t table[3] = {3, 4, 0};
    LogCapture log;
    RemapVertexDataChannels(table, 3, data);
    ASSERT_EQ(1u, log.Errors().size());
    EXPECT_EQ("Index out of range in RemapVertexDataChannels()", log.Errors()[0]);
    // The block now has as many vertices as the table has entries, so a remap can shrink it.
    EXPECT_EQ(3u, data.GetVertexCount());
    EXPECT_EQ(4.0f, Element<float>(data, kShaderChannelVertex, 0));
    EXPECT_EQ(0.0f, Element<float>(data, kShaderChannelVertex, 1));
    EXPECT_EQ(0, Element<uint8_t>(data, kShaderChannelColor, 1));
    EXPECT_EQ(1.0f, Element<float>(data, kShaderChannelVertex, 2));
}

TEST(VertexData, SwappingTheByteOrderTouchesFloatsOnly)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(2, kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0, 0,
                            VertexLayouts::kVertexStreamsDefault, LayoutWith(kShaderChannelTexCoord0, kChannelFormatFloat16, 2)));
    SetElement<float>(data, kShaderChannelVertex, 1, 2, 1.0f);
    SetElement<uint8_t>(data, kShaderChannelColor, 1, 0, 0x12);
    SetElement<uint16_t>(data, kShaderChannelTexCoord0, 1, 1, 0x3C00);
    data.SwapEndianess();
    // 1.0 is 0x3F800000, which reads 0x0000803F with its four bytes reversed. Halves are reversed
    // in pairs, so 0x3C00 becomes 0x003C, and the colour's single bytes have no order to change.
    EXPECT_EQ(0x0000803Fu, Bits(Element<float>(data, kShaderChannelVertex, 1, 2)));
    EXPECT_EQ(0x12, Element<uint8_t>(data, kShaderChannelColor, 1, 0));
    EXPECT_EQ(0x003C, Element<uint16_t>(data, kShaderChannelTexCoord0, 1, 1));
    // Swapping twice brings the old values back.
    data.SwapEndianess();
    EXPECT_EQ(1.0f, Element<float>(data, kShaderChannelVertex, 1, 2));
    // A block without memory is left alone.
    data.Deallocate();
    data.SwapEndianess();
    // Deallocate frees the memory but keeps the vertex count, so a count above zero does not prove
    // that there is data.
    EXPECT_EQ(2u, data.GetVertexCount());
}

TEST(VertexData, LegacyChannelTablesGainTheirTangent)
{
    // Bit 5, the tangent of the old six-channel order, moves to bit 7, and the five bits below it
    // stay: 0x21 becomes 0x01 + 0x80 = 0x81. Without bit 5, as in 0x1F, nothing changes.
    EXPECT_EQ(0x81u, ConvertLegacyShaderChannelMask(0x21));
    EXPECT_EQ(0x9Fu, ConvertLegacyShaderChannelMask(0x3F));
    EXPECT_EQ(0x1Fu, ConvertLegacyShaderChannelMask(0x1F));
    // The old tables give a colour as one packed item with dimension 1; the new ones count its
    // four bytes, so its dimension becomes 4.
    ChannelInfo legacy[6] = {{0, 0, kChannelFormatFloat, 3}, {0, 12, kChannelFormatFloat, 3}, {0, 24, kChannelFormatColor, 1},
                             {0, 28, kChannelFormatFloat, 2}, {0, 36, kChannelFormatFloat, 2}, {0, 44, kChannelFormatFloat, 4}};
    VertexData data;
    data.ConvertLegacyShaderChannels(legacy, 5);
    EXPECT_EQ(4, data.GetChannel(kShaderChannelColor).dimension);
    EXPECT_EQ(44, data.GetChannel(kShaderChannelTangent).offset);
    // Entry 5 has moved to the tangent, so the two UV sets that the old table did not have must
    // stay empty and not pick up its dimension.
    EXPECT_EQ(0, data.GetChannel(kShaderChannelTexCoord2).dimension);
    EXPECT_EQ(0, data.GetChannel(kShaderChannelTexCoord3).dimension);
}

TEST(VertexData, LayoutsThatCannotBeDescribedAreRefusedUnchanged)
{
    struct Case
    {
        const char* what;
        VertexStreamsLayout streams;
        VertexChannelsLayout channels;
        uint32_t vertexCount;
        // Part of the logged message, enough to tell which rule refused the layout.
        const char* message;
    } cases[] = {
        {"format 9", VertexLayouts::kVertexStreamsDefault, LayoutWith(kShaderChannelNormal, 9, 3), 4, "channel normal has format 9"},
        {"dimension 200", VertexLayouts::kVertexStreamsDefault, LayoutWith(kShaderChannelNormal, kChannelFormatFloat, 200), 4, "dimension 200"},
        {"dimension 0 added", VertexLayouts::kVertexStreamsDefault, LayoutWith(kShaderChannelNormal, kChannelFormatFloat, 0), 4, "dimension 0"},
        {"a channel in two streams", {{kShaderChannelMaskAll, kShaderChannelMaskNormal, 0, 0}}, VertexLayouts::kVertexChannelsDefault, 4,
         "more than one stream"},
        {"more than 4 GB", VertexLayouts::kVertexStreamsDefault, VertexLayouts::kVertexChannelsDefault, 0x10000000u, "do not fit"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VertexData data;
        // Each case starts from a valid block, so a refusal can be seen to leave it as it was.
        ASSERT_TRUE(data.Resize(4, kShaderChannelMaskVertex, 0, VertexLayouts::kVertexStreamsDefault, VertexLayouts::kVertexChannelsDefault));
        // Kept to show that a refused Resize neither frees nor moves the memory; pointers that
        // callers hold stay valid.
        const uint8_t* block = data.GetDataPtr();
        LogCapture log;
        // In the case with 0x10000000 vertices, position and normal alone need 24 bytes a vertex,
        // which makes 6 GB, more than 32-bit sizes and offsets can describe.
        EXPECT_FALSE(data.Resize(c.vertexCount, kShaderChannelMaskNormal | kShaderChannelMaskTangent, 0, c.streams, c.channels));
        ASSERT_EQ(1u, log.Errors().size());
        EXPECT_NE(std::string::npos, log.Errors()[0].find(c.message)) << log.Errors()[0];
        EXPECT_EQ(block, data.GetDataPtr());
        EXPECT_EQ(kShaderChannelMaskVertex, data.GetChannelMask());
        EXPECT_EQ(4u, data.GetVertexCount());
    }
    // The widest layout the entries can hold, every channel Float x 4, is 128 bytes a vertex.
    VertexChannelsLayout wide;
    for (auto& entry : wide.channels)
        entry = {kChannelFormatFloat, 4};
    VertexData data;
    EXPECT_TRUE(data.Resize(1, kShaderChannelMaskAll, 0, VertexLayouts::kVertexStreamsDefault, wide));
    // A Float x 4 channel takes 16 bytes, and eight of them make 128.
    EXPECT_EQ(128, data.GetStream(0).stride);
}
