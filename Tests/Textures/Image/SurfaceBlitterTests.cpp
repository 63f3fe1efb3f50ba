/*
 * Runs the blit, scale, clear and flip operations of Surface, the Bitmap copies and the CanScale
 * query on small pictures with known results. The helper struct owns a byte vector and hands out a
 * Surface over the same memory, so a test fills bytes, runs an operation through the view and
 * reads the result from the vector. Many destinations start with a marker byte, which tells a
 * refused or clipped blit from a written one. Pixels wider than a byte go through memcpy, so the
 * expected constants assume a little-endian host.
 */
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Textures/Image/SurfaceBlitter.h"
#include "Tests/Support/LogCapture.h"

using namespace prcore;

namespace
{
    // Packed pixels of one format, viewed as a surface.
    struct Pixels
    {
        // Rows follow each other without padding, so the pitch is width times the pixel size; View
        // and the accessors all rely on that.
        std::vector<uint8_t> bytes;
        uint32_t width, height;
        PixelFormatId format;

        // The fill is repeated per byte, not per pixel. The first factor is widened to size_t so
        // the size product is not computed in 32 bits.
        Pixels(uint32_t w, uint32_t h, PixelFormatId f, uint8_t fill = 0xCD)
            : bytes(static_cast<size_t>(w) * h * PixelFormat::ById(f).GetBytes(), fill), width(w), height(h), format(f)
        {
        }

        // The surface points into bytes, so this object must outlive it and the vector must not be
        // resized while the view is in use.
        Surface View() { return Surface(width, height, width * PixelFormat::ById(format).GetBytes(), format, bytes.data()); }

        // Offsets count in units of T, not pixels. For a multi-component format x is a component
        // index: At<float>(4) on an RGBAFloat row is the red of the second pixel. Such reads work
        // for row 0 only, because y is multiplied by the width in pixels. There is no bounds
        // check.
        template<typename T>
        T At(uint32_t x, uint32_t y = 0) const
        {
            T v;
            memcpy(&v, bytes.data() + (static_cast<size_t>(y) * width + x) * sizeof(T), sizeof(T));
            return v;
        }

        // T has to be exactly one pixel wide for x and y to address pixels; memcpy avoids any
        // alignment demand on the byte buffer.
        template<typename T>
        void Set(uint32_t x, uint32_t y, T v)
        {
            memcpy(bytes.data() + (static_cast<size_t>(y) * width + x) * sizeof(T), &v, sizeof(T));
        }

        // The buffer is sized from the format but written in steps of sizeof(T), so a T wider than
        // the pixel would run past the end. Callers name T explicitly, which turns plain integer
        // literals into the right width.
        template<typename T>
        static Pixels Row(PixelFormatId f, std::initializer_list<T> values)
        {
            Pixels p(static_cast<uint32_t>(values.size()), 1, f);
            uint32_t x = 0;
            for (T v : values)
                p.Set(x++, 0, v);
            return p;
        }
    };

    // The destination comes first and is the surface the call is made on; the source is passed as
    // a temporary view.
    void Blit(Pixels& to, Pixels& from, Surface::BlitMode mode = Surface::kBlitCopy)
    {
        Surface target = to.View();
        target.BlitImage(from.View(), mode);
    }
}

TEST(SurfaceBlitter, LuminanceTableGivesWhite254)
{
    // White misses 255 because the three weighted parts are truncated before they are added: 76 +
    // 149 + 29 = 254.
    EXPECT_EQ(Luminance(255, 255, 255), 254);
    const uint8_t (&palmono)[256][4] = GetPalmono();
    EXPECT_EQ(palmono[100][0], 29);   // 0.299 x 100 truncated
    EXPECT_EQ(palmono[100][1], 58);
    EXPECT_EQ(palmono[100][2], 11);
    EXPECT_EQ(palmono[100][3], 0);
    Pixels white = Pixels::Row<uint32_t>(kPixelFormatARGB8888, {0xFFFFFFFFu});
    Pixels intensity(1, 1, kPixelFormatI8);
    Blit(intensity, white);
    EXPECT_EQ(intensity.bytes[0], 254);
}

// Each converter widens by repeating top bits, narrows by truncation, fills a
// missing alpha; pairs without a converter go through ARGB8888.
TEST(SurfaceBlitter, IntegerConverters)
{
    // Worked row: ARGB4444 0xF8C4 has R 8, G 12, B 4. Widening gives 8 -> 17 and 4 -> 8 in 5 bits,
    // 12 -> 51 in 6 bits, and 17 << 11 | 51 << 5 | 8 is 0x8E68; the alpha is dropped.
    struct Case
    {
        PixelFormatId from, to;
        // Both hold the pixel in their low bytes, whatever its size; the unused high bytes are
        // zero.
        uint32_t source, expected;
    } cases[] = {
        {kPixelFormatI8, kPixelFormatRGB565, 0x84, 0x8430},            // R = B = i >> 3, G = i >> 2
        {kPixelFormatI8, kPixelFormatARGB4444, 0x84, 0xF888},
        {kPixelFormatRGB565, kPixelFormatI8, 0x8410, 130},            // luminance of (132, 130, 132)
        {kPixelFormatRGB565, kPixelFormatARGB4444, 0x8410, 0xF888},
        {kPixelFormatRGB565, kPixelFormatBGR888, 0xF81F, 0xFF00FF},
        {kPixelFormatARGB4444, kPixelFormatRGB565, 0xF8C4, 0x8E68},    // 4 to 5 and 4 to 6 bits by widening
        {kPixelFormatARGB4444, kPixelFormatABGR8888, 0x1234, 0x11443322},
        {kPixelFormatRGB888, kPixelFormatRGB565, 0xFF8040, 0xFC08},
        {kPixelFormatA8, kPixelFormatARGB8888, 0x7F, 0x7F000000},
        {kPixelFormatARGB8888, kPixelFormatARGB4444, 0x80FF8040, 0x8F84},
        {kPixelFormatARGB8888, kPixelFormatRGBA8888, 0x11223344, 0x22334411},  // rotated left by 8 bits
        {kPixelFormatARGB8888, kPixelFormatBGRA8888, 0x11223344, 0x44332211},  // bytes reversed
        {kPixelFormatARGB8888, kPixelFormatA8, 0x11223344, 0x11},
        {kPixelFormatBGRA8888, kPixelFormatABGR8888, 0x11223344, 0x44112233},  // rotated right by 8 bits
        {kPixelFormatRGBA4444, kPixelFormatARGB8888, 0x1234, 0x44112233},
        {kPixelFormatRGB565, kPixelFormatRGBA8888, 0xF800, 0xFF0000FF},    // two stages
        {kPixelFormatA8, kPixelFormatI8, 0x7F, 0},                          // no colour: luminance 0
    };
    for (const Case& c : cases)
    {
        const int fromBytes = PixelFormat::ById(c.from).GetBytes();
        const int toBytes = PixelFormat::ById(c.to).GetBytes();
        Pixels from(1, 1, c.from);
        // Copies just the low fromBytes bytes of the constant, which is the pixel itself on a
        // little-endian host.
        memcpy(from.bytes.data(), &c.source, fromBytes);
        Pixels to(1, 1, c.to, 0);
        Blit(to, from);
        // Has to start at zero: a one, two or three byte format fills only the low bytes, and the
        // comparison covers all four.
        uint32_t result = 0;
        memcpy(&result, to.bytes.data(), toBytes);
        EXPECT_EQ(result, c.expected) << std::hex << "from " << c.from << " to " << c.to;
    }
}

TEST(SurfaceBlitter, BilinearWorkedExamples)
{
    // RGB565 (red, blue) stretched into three ARGB8888 pixels: the work format is
    // the destination (first in the work list), the middle byte (255 x 128) >> 8.
    Pixels rgb565 = Pixels::Row<uint16_t>(kPixelFormatRGB565, {0xF800, 0x001F});
    Pixels argb(3, 1, kPixelFormatARGB8888);
    // The middle pixel sits at position 0.5, weight 128 of 256. Stretching in RGB565 instead would
    // give 31 x 16 >> 5 = 15, widened to 0x7B rather than 0x7F, so the expected value also pins
    // the work format. Alpha stays 0xFF since both neighbours are opaque.
    Blit(argb, rgb565, Surface::kBlitBilinearScale);
    EXPECT_EQ(argb.At<uint32_t>(0), 0xFFFF0000u);
    EXPECT_EQ(argb.At<uint32_t>(1), 0xFF7F007Fu);
    EXPECT_EQ(argb.At<uint32_t>(2), 0xFF0000FFu);

    Pixels ramp = Pixels::Row<uint8_t>(kPixelFormatI8, {0, 255});
    Pixels three(3, 1, kPixelFormatI8);
    Blit(three, ramp, Surface::kBlitBilinearScale);
    EXPECT_EQ(three.bytes, (std::vector<uint8_t>{0, 127, 255}));

    // One destination pixel samples the centre of a wider source.
    Pixels four = Pixels::Row<uint8_t>(kPixelFormatI8, {0, 100, 200, 255});
    // Step is 4.0 and start is 2.0 - 0.5 = 1.5, halfway between the second and third pixel: (100 x
    // 128 + 200 x 128) >> 8 = 150.
    Pixels one(1, 1, kPixelFormatI8);
    Blit(one, four, Surface::kBlitBilinearScale);
    EXPECT_EQ(one.bytes[0], 150);

    // With a single source pixel the step is 0 and both neighbours are that pixel; the weights add
    // up to 256, so the value must come back unchanged.
    Pixels single = Pixels::Row<uint32_t>(kPixelFormatARGB8888, {0x80402010u});
    Pixels big(5, 3, kPixelFormatARGB8888);
    Blit(big, single, Surface::kBlitBilinearScale);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            EXPECT_EQ(big.At<uint32_t>(x, y), 0x80402010u);
}

// Between RGB565 and ARGB4444 the stretch runs in RGB565 with 5-bit weights; in
// ARGB8888 the last pixel would come out one red step higher.
TEST(SurfaceBlitter, BilinearBetweenRGB565AndARGB4444StretchesInRGB565)
{
    // Red nibble 1 widens to 2 in 5 bits. The four samples have weights 0, 10, 21 and 31 of 32, so
    // red is 0, 20 >> 5 = 0, 42 >> 5 = 1 and 62 >> 5 = 1. In 8 bits the last one would be 17 x 255
    // >> 8 = 16, which narrows to 2.
    Pixels nibbles = Pixels::Row<uint16_t>(kPixelFormatARGB4444, {0x0000, 0x0100});
    Pixels out(4, 1, kPixelFormatRGB565);
    Blit(out, nibbles, Surface::kBlitBilinearScale);
    EXPECT_EQ(out.At<uint16_t>(0), 0x0000);
    EXPECT_EQ(out.At<uint16_t>(1), 0x0000);
    EXPECT_EQ(out.At<uint16_t>(2), 0x0800);
    EXPECT_EQ(out.At<uint16_t>(3), 0x0800);
}

// The integer bilinear stretchers against the per-field formula, on random
// pictures shrunk and grown along both axes, for each packing of fields.
TEST(SurfaceBlitter, BilinearScalingFollowsTheFixedPointFormula)
{
    // Describes how a pixel splits into independently blended fields. In every entry the weight
    // has as many bits as the narrowest field, so RGB565 blends its 6-bit green with 5-bit weights
    // too.
    struct Layout
    {
        PixelFormatId format;
        int weightBits;
        std::vector<std::pair<int, int>> fields;   // shift, bits
    } layouts[] = {
        {kPixelFormatARGB8888, 8, {{0, 8}, {8, 8}, {16, 8}, {24, 8}}},
        {kPixelFormatRGB888, 8, {{0, 8}, {8, 8}, {16, 8}}},
        {kPixelFormatA8, 8, {{0, 8}}},
        {kPixelFormatRGB565, 5, {{0, 5}, {5, 6}, {11, 5}}},
        {kPixelFormatRGBA4444, 4, {{0, 4}, {4, 4}, {8, 4}, {12, 4}}},
    };
    // Yields 16.16 source positions. Shrinking samples at pixel centres: 7 to 3 gives step 0x25555
    // and start 0xAAAA, so positions near 0.67, 3 and 5.33. The step is then at least 1.0, so the
    // unsigned subtraction cannot wrap.
    auto axis = [](uint32_t s, uint32_t d, uint32_t& start, uint32_t& step) {
        if (d < s)
        {
            step = (s << 16) / d;
            start = step / 2 - 0x8000;
        }
        else
        {
            // Growing or keeping the size pins the first pixels together and brings the last
            // position to the last source pixel or a fraction below it, as the division truncates.
            // The guard avoids dividing by zero when the destination is one pixel long.
            step = ((s << 16) - 0x10000) / (d > 1 ? d - 1 : 1);
            start = 0;
        }
    };
    // The constant seed makes the pictures identical on every run, so a mismatch can be
    // reproduced.
    std::mt19937 random(5);
    // Source width and height, then destination width and height. The last two entries cover sides
    // of one pixel, where the step is 0 or both neighbours coincide, and an axis that keeps its
    // length.
    const uint32_t sizes[][4] = {{7, 5, 3, 2}, {3, 2, 8, 9}, {16, 16, 5, 11}, {1, 4, 6, 1}, {9, 1, 9, 3}};
    for (const Layout& layout : layouts)
    {
        const int bytes = PixelFormat::ById(layout.format).GetBytes();
        const uint32_t one = 1u << layout.weightBits;
        for (const auto& size : sizes)
        {
            Pixels from(size[0], size[1], layout.format);
            for (uint8_t& b : from.bytes)
                b = static_cast<uint8_t>(random());
            Pixels to(size[2], size[3], layout.format);
            Blit(to, from, Surface::kBlitBilinearScale);
            // Returns a pixel of one to four bytes in the low bits; v starts at zero so the
            // missing high bytes do not disturb the comparison.
            auto pixel = [&](const Pixels& p, uint32_t x, uint32_t y) {
                uint32_t v = 0;
                memcpy(&v, p.bytes.data() + (static_cast<size_t>(y) * p.width + x) * bytes, bytes);
                return v;
            };
            uint32_t ux, usx, vy, vsy;
            axis(size[0], size[2], ux, usx);
            axis(size[1], size[3], vy, vsy);
            for (uint32_t k = 0; k < size[3]; ++k)
            {
                // The second row is clamped to the last one. With a source height of 1, y0 + 1
                // would otherwise be a row outside the picture.
                const uint32_t v = vy + k * vsy, y0 = v >> 16, y1 = std::min(y0 + 1, size[1] - 1);
                // Keeps the top weightBits bits of the fraction: 0x8000 becomes 128, 16 or 8 for
                // 8, 5 or 4 bits.
                const uint32_t w = (v & 0xFFFF) >> (16 - layout.weightBits);
                for (uint32_t i = 0; i < size[2]; ++i)
                {
                    const uint32_t u = ux + i * usx, x0 = u >> 16, x1 = std::min(x0 + 1, size[0] - 1);
                    // The same weight as for rows, with the shift first and the mask removing the
                    // integer part of the position.
                    const uint32_t h = (u >> (16 - layout.weightBits)) & (one - 1);
                    uint32_t expected = 0;
                    for (const auto& field : layout.fields)
                    {
                        auto f = [&](uint32_t x, uint32_t y) { return (pixel(from, x, y) >> field.first) & ((1u << field.second) - 1); };
                        // Blends along x, truncates, then blends along y and truncates again; one
                        // combined rounding would differ. With corners 1, 2 above and 2, 3 below
                        // at half weights, top is 1, bottom is 2 and the result 1, while the exact
                        // mean is 2.
                        const uint32_t top = (f(x0, y0) * (one - h) + f(x1, y0) * h) >> layout.weightBits;
                        const uint32_t bottom = (f(x0, y1) * (one - h) + f(x1, y1) * h) >> layout.weightBits;
                        // The two weights add up to one, so a blended field never exceeds its own
                        // maximum and cannot spill into the next field.
                        expected |= ((top * (one - w) + bottom * w) >> layout.weightBits) << field.first;
                    }
                    // An ASSERT rather than an EXPECT: the first wrong pixel ends the test instead
                    // of printing a message for each later one.
                    ASSERT_EQ(pixel(to, i, k), expected) << "format " << layout.format << " " << size[0] << "x" << size[1] << " to " << size[2] << "x"
                                                         << size[3] << " at " << i << "," << k;
                }
            }
        }
    }
}

TEST(SurfaceBlitter, NearestScalingAndCopies)
{
    Pixels four = Pixels::Row<uint8_t>(kPixelFormatI8, {10, 20, 30, 40});
    Pixels two(2, 1, kPixelFormatI8);
    // The step is 2.0, so the destination centres 0.5 and 1.5 land on source positions 1.0 and
    // 3.0, picking the second and fourth pixel.
    Blit(two, four, Surface::kBlitScale);
    EXPECT_EQ(two.bytes, (std::vector<uint8_t>{20, 40}));   // pixel centres

    // A scale mode between equal sizes is a converted copy.
    Pixels rgb = Pixels::Row<uint16_t>(kPixelFormatRGB565, {0xF800, 0x07E0});
    Pixels scaled(2, 1, kPixelFormatARGB8888), copied(2, 1, kPixelFormatARGB8888);
    Blit(scaled, rgb, Surface::kBlitScale);
    Blit(copied, rgb, Surface::kBlitCopy);
    EXPECT_EQ(scaled.bytes, copied.bytes);

    // kBlitCopy between different sizes touches the common top-left area only.
    Pixels small(2, 2, kPixelFormatARGB8888, 0x11);
    Pixels large(3, 3, kPixelFormatARGB8888, 0xEE);
    Blit(large, small);
    // The last pixel of the common 2 x 2 area; the next two checks lie just right of it and just
    // below it.
    EXPECT_EQ(large.At<uint32_t>(1, 1), 0x11111111u);
    EXPECT_EQ(large.At<uint32_t>(2, 1), 0xEEEEEEEEu);
    EXPECT_EQ(large.At<uint32_t>(0, 2), 0xEEEEEEEEu);
}

TEST(SurfaceBlitter, FloatAndHalfConversions)
{
    // Through ARGB8888: no colour.
    Pixels alpha = Pixels::Row<uint8_t>(kPixelFormatA8, {51});
    Pixels rgbaFloat(1, 1, kPixelFormatRGBAFloat);
    Blit(rgbaFloat, alpha);
    EXPECT_EQ(rgbaFloat.At<float>(0), 0.0f);
    EXPECT_EQ(rgbaFloat.At<float>(2), 0.0f);
    // Compared exactly, so the alpha byte has to be scaled to the very float this product gives.
    EXPECT_EQ(rgbaFloat.At<float>(3), 51 * 0.003921569f);

    // A single-channel float source supplies 1.0 for the channels it lacks, unlike the A8 source
    // above, whose colour becomes 0.
    Pixels red = Pixels::Row<float>(kPixelFormatRFloat, {0.5f});
    Pixels argb(1, 1, kPixelFormatARGB8888);
    Blit(argb, red);
    // 0.5 x 255 = 127.5 rounds up to 128, hence 0x80.
    EXPECT_EQ(argb.At<uint32_t>(0), 0xFF80FFFFu);   // (r byte, 255, 255, 255)

    Pixels argbFloat(1, 1, kPixelFormatARGBFloat);
    Blit(argbFloat, red);
    EXPECT_EQ(argbFloat.At<float>(0), 1.0f);   // alpha
    EXPECT_EQ(argbFloat.At<float>(1), 0.5f);   // red
    EXPECT_EQ(argbFloat.At<float>(2), 1.0f);
    EXPECT_EQ(argbFloat.At<float>(3), 1.0f);

    // Float to half rounds (ties away from zero); half to half keeps the bits.
    Pixels tie = Pixels::Row<float>(kPixelFormatRFloat, {1.0f + 1.0f / 2048});
    Pixels halves(1, 1, kPixelFormatRGHalf);
    Blit(halves, tie);
    EXPECT_EQ(halves.At<uint16_t>(0), 0x3C01);
    EXPECT_EQ(halves.At<uint16_t>(1), 0x3C00);   // missing green is 1.0
    Pixels negativeZero = Pixels::Row<uint16_t>(kPixelFormatRHalf, {0x8000});
    Pixels rgba(1, 1, kPixelFormatRGBAHalf);
    Blit(rgba, negativeZero);
    // Checked as bits because a float comparison treats -0 and +0 as equal and would miss a lost
    // sign.
    EXPECT_EQ(rgba.At<uint16_t>(0), 0x8000);

    // Float to byte clamps and rounds; NaN gives 0.
    Pixels floats(1, 1, kPixelFormatRGBAFloat);
    // One value for each rule: above the range, below it, not a number, and a fraction, where 0.25
    // x 255 = 63.75 rounds to 64.
    const float values[4] = {2.0f, -1.0f, NAN, 0.25f};
    memcpy(floats.bytes.data(), values, 16);
    Pixels bytes(1, 1, kPixelFormatRGBA8888);
    Blit(bytes, floats);
    EXPECT_EQ(bytes.At<uint32_t>(0), 0xFF000040u);   // R 255, G 0, B 0, A 64
}

TEST(SurfaceBlitter, FloatScaling)
{
    Pixels from(2, 1, kPixelFormatRGBAFloat);
    const float values[8] = {0, 0, 0, 0, 1, 2, 4, 8};
    memcpy(from.bytes.data(), values, sizeof(values));
    Pixels to(3, 1, kPixelFormatRGBAFloat);
    Blit(to, from, Surface::kBlitScale);   // every float scaling is bilinear
    // Component 4 is the red of the middle pixel, halfway between 0 and 1; 7 is its alpha, halfway
    // between 0 and 8, and 11 is the alpha of the last pixel.
    EXPECT_EQ(to.At<float>(4), 0.5f);
    EXPECT_EQ(to.At<float>(7), 4.0f);
    EXPECT_EQ(to.At<float>(11), 8.0f);

    // Integer into float with scaling converts, then resamples.
    Pixels ramp = Pixels::Row<uint8_t>(kPixelFormatI8, {0, 255});
    Blit(to, ramp, Surface::kBlitBilinearScale);
    // The order of the two steps shows here: 255 becomes 1.0 and then averages to 0.5. Resampling
    // the bytes first would give 127 / 255, about 0.498, far outside the tolerance.
    EXPECT_NEAR(to.At<float>(6), 0.5f, 1e-6f);   // blue holds the intensity

    // Two different float or half formats get the "different pixel formats" message. The other
    // refused pairs, equal formats or an integer format on one side, get the "RGBA float" one.
    struct Refusal
    {
        PixelFormatId from, to;
        const char* message;
    } refusals[] = {
        {kPixelFormatRGBAHalf, kPixelFormatRGBAHalf, "only supported for RGBA float formats"},
        {kPixelFormatRGBAHalf, kPixelFormatRGBAFloat, "not supported for different pixel formats"},
        {kPixelFormatRGBAFloat, kPixelFormatRGBAHalf, "not supported for different pixel formats"},
        {kPixelFormatRGBAFloat, kPixelFormatRGFloat, "not supported for different pixel formats"},
        {kPixelFormatRGFloat, kPixelFormatRGFloat, "only supported for RGBA float formats"},
        {kPixelFormatARGB8888, kPixelFormatRGBAHalf, "only supported for RGBA float formats"},
        {kPixelFormatRGBAHalf, kPixelFormatARGB8888, "only supported for RGBA float formats"},
    };
    for (const Refusal& r : refusals)
    {
        // Created anew for every case and before the blit, so the message found belongs to this
        // pair.
        LogCapture log;
        Pixels source(2, 2, r.from, 0);
        Pixels target(4, 4, r.to, 0xAB);
        Blit(target, source, Surface::kBlitBilinearScale);
        EXPECT_TRUE(log.Contains(r.message)) << r.from << " to " << r.to;
        // The source is all zeros, so anything written over the 0xAB marker would show up.
        EXPECT_EQ(target.bytes, std::vector<uint8_t>(target.bytes.size(), 0xAB));
    }
}

TEST(SurfaceBlitter, Clears)
{
    Pixels rgb565(2, 1, kPixelFormatRGB565, 0);
    Surface view = rgb565.View();
    view.ClearImage(ColorRGBA32(255, 128, 0, 7), Surface::kClearColor);
    // R 255 >> 3 = 31 and G 128 >> 2 = 32, so 31 << 11 | 32 << 5 = 0xFC00. Reading the second
    // pixel shows that the clear goes beyond the first.
    EXPECT_EQ(rgb565.At<uint16_t>(1), 0xFC00);
    view.ClearImage(ColorRGBA32(0, 0, 0, 0), Surface::kClearAlpha);   // no alpha: nothing
    EXPECT_EQ(rgb565.At<uint16_t>(0), 0xFC00);
    view.ClearImage(ColorRGBA32(0, 0, 0, 0), static_cast<Surface::ClearMode>(0));
    EXPECT_EQ(rgb565.At<uint16_t>(0), 0xFC00);

    Pixels nibbles = Pixels::Row<uint16_t>(kPixelFormatARGB4444, {0x0ABC});
    nibbles.View().ClearImage(ColorRGBA32(0, 0, 0, 0x80), Surface::kClearAlpha);
    // Alpha 0x80 narrows to nibble 8, and the colour nibbles ABC survive an alpha-only clear.
    EXPECT_EQ(nibbles.At<uint16_t>(0), 0x8ABC);

    Pixels intensity(1, 1, kPixelFormatI8, 0);
    intensity.View().ClearImage(ColorRGBA32(255, 255, 255, 0), Surface::kClearColorAlpha);
    EXPECT_EQ(intensity.bytes[0], 254);
    Pixels rgb(1, 1, kPixelFormatRGB888, 0);
    rgb.View().ClearImage(ColorRGBA32(1, 2, 3, 4), Surface::kClearColorAlpha);
    // The bytes lie in memory as blue, green, red; the alpha of the clear colour has nowhere to
    // go.
    EXPECT_EQ(rgb.bytes, (std::vector<uint8_t>{3, 2, 1}));

    LogCapture log;
    Pixels floats(1, 1, kPixelFormatRGBAFloat, 0);
    // On a float format the integer clear logs a message and leaves the pixels as they were;
    // ClearImageFloat below is the call that writes them.
    floats.View().ClearImage(ColorRGBA32(255, 255, 255, 255), Surface::kClearColorAlpha);
    EXPECT_TRUE(log.Contains("Clearing float images not supported in player"));
    EXPECT_EQ(floats.At<float>(0), 0.0f);
    floats.View().ClearImageFloat(ColorRGBA32(255, 0, 51, 102), Surface::kClearColor);
    EXPECT_EQ(floats.At<float>(0), 1.0f);
    EXPECT_EQ(floats.At<float>(2), 51 / 255.0f);
    EXPECT_EQ(floats.At<float>(3), 0.0f);   // alpha kept
    Pixels halves(1, 1, kPixelFormatRGHalf, 0);
    halves.View().ClearImageFloat(ColorRGBA32(255, 255, 255, 255), Surface::kClearColorAlpha);
    EXPECT_EQ(halves.At<uint16_t>(1), 0x3C00);
}

TEST(SurfaceBlitter, FlipsAndOffsetBlits)
{
    // A row takes 6 bytes, so the rows start at bytes 0, 6 and 12 and the flip exchanges the first
    // and the last.
    Pixels rows(2, 3, kPixelFormatRGB888);
    for (size_t i = 0; i < rows.bytes.size(); ++i)
        rows.bytes[i] = static_cast<uint8_t>(i);
    rows.View().FlipImageY();
    EXPECT_EQ(rows.bytes[0], 12);
    EXPECT_EQ(rows.bytes[6], 6);    // the middle row stays
    EXPECT_EQ(rows.bytes[12], 0);
    Pixels single = Pixels::Row<uint8_t>(kPixelFormatI8, {1, 2});
    single.View().FlipImageY();
    EXPECT_EQ(single.bytes, (std::vector<uint8_t>{1, 2}));

    Pixels source(5, 4, kPixelFormatI8);
    // Each byte encodes its own position as y x 5 + x, so a value in the target tells which source
    // pixel it came from.
    for (size_t i = 0; i < source.bytes.size(); ++i)
        source.bytes[i] = static_cast<uint8_t>(i);
    Pixels target(4, 4, kPixelFormatI8, 0);
    Surface view = target.View();
    // A negative offset skips source columns and rows: target (x, y) takes source (x + 3, y + 2).
    // Of the 5 x 4 source, a 2 x 2 corner remains.
    view.BlitImage(-3, -2, source.View());
    EXPECT_EQ(target.bytes[0], 2 * 5 + 3);   // source (3, 2) at the corner
    EXPECT_EQ(target.bytes[1], 2 * 5 + 4);
    EXPECT_EQ(target.bytes[2], 0);
    EXPECT_EQ(target.bytes[4], 3 * 5 + 3);
    EXPECT_EQ(target.bytes[8], 0);
    view.BlitImage(4, 0, source.View());   // wholly outside
    // INT32_MIN cannot be negated in 32 bits, so this probes the clipping arithmetic at its limit.
    view.BlitImage(INT32_MIN, INT32_MIN, source.View());
    EXPECT_EQ(target.bytes[15], 0);
}

// Formats without row functions, and scaled blits whose sides do not fit 16.16
// positions, leave the destination untouched.
TEST(SurfaceBlitter, RefusesWhatItCannotDo)
{
    const PixelFormatId unconvertible[] = {kPixelFormatRGB332, kPixelFormatARGB1555, kPixelFormatGR88, kPixelFormatRG88};
    for (PixelFormatId format : unconvertible)
    {
        Pixels odd(2, 2, format, 0x5A);
        Pixels target(2, 2, kPixelFormatARGB8888, 0xAB);
        Blit(target, odd);
        Pixels wide(4, 4, kPixelFormatARGB8888, 0xAB);
        Blit(wide, odd, Surface::kBlitBilinearScale);
        // Even within one format, scaling is refused for these ids, while the equal-sized copy
        // below goes through.
        Pixels same(4, 4, format, 0xAB);
        Blit(same, odd, Surface::kBlitScale);
        EXPECT_EQ(target.bytes, std::vector<uint8_t>(target.bytes.size(), 0xAB)) << format;
        EXPECT_EQ(wide.bytes, std::vector<uint8_t>(wide.bytes.size(), 0xAB)) << format;
        EXPECT_EQ(same.bytes, std::vector<uint8_t>(same.bytes.size(), 0xAB)) << format;
        Pixels copy(2, 2, format, 0);
        Blit(copy, odd);   // the same format copies
        EXPECT_EQ(copy.bytes, odd.bytes) << format;
    }
    // 65536 << 16 is 2^32 and no longer fits in 32 bits, so 65535 is the longest side that has a
    // 16.16 size.
    Pixels wideRow(65536, 1, kPixelFormatI8, 1);
    Pixels two(2, 1, kPixelFormatI8, 0xAB);
    Blit(two, wideRow, Surface::kBlitBilinearScale);
    Blit(two, wideRow, Surface::kBlitScale);
    EXPECT_EQ(two.bytes, (std::vector<uint8_t>{0xAB, 0xAB}));
    // RGBAFloat scales at ordinary sizes, so here it is the side length that causes the refusal.
    Pixels wideFloat(65536, 1, kPixelFormatRGBAFloat, 0);
    Pixels floatTarget(2, 1, kPixelFormatRGBAFloat, 0xAB);
    Blit(floatTarget, wideFloat, Surface::kBlitBilinearScale);
    EXPECT_EQ(floatTarget.bytes, std::vector<uint8_t>(floatTarget.bytes.size(), 0xAB));
    // Copies of such sides are fine.
    Blit(two, wideRow);
    EXPECT_EQ(two.bytes, (std::vector<uint8_t>{1, 1}));
}

TEST(SurfaceBlitter, BitmapsOwnPackedRows)
{
    Pixels rows(3, 2, kPixelFormatRGB565);
    for (size_t i = 0; i < rows.bytes.size(); ++i)
        rows.bytes[i] = static_cast<uint8_t>(i * 7);
    Bitmap copy(rows.View());
    EXPECT_EQ(copy.GetPitch(), 6u);
    EXPECT_EQ(memcmp(copy.GetImage(), rows.bytes.data(), rows.bytes.size()), 0);
    // Starts with another size and format, so the assignment has to replace the dimensions and
    // storage, not just the pixels.
    Bitmap other(1, 1, kPixelFormatA8);
    other = copy;
    EXPECT_EQ(memcmp(other.GetImage(), rows.bytes.data(), rows.bytes.size()), 0);
    other = Bitmap();
    EXPECT_FALSE(other.IsUsable());
    // 0x80000000 x 16 bytes is 2^35; cut to 32 bits the pitch would be 0, so the overflow has to
    // be noticed before any memory is sized from it.
    Bitmap tooWide(0x80000000u, 1, kPixelFormatRGBAFloat);   // its pitch does not fit
    EXPECT_FALSE(tooWide.IsUsable());
}

// CanScale answers what a same-format scaled blit does: for every format and
// both scaling modes, the target is written exactly when CanScale says so.
TEST(SurfaceBlitter, CanScaleAgreesWithTheScaledBlits)
{
    LogCapture log;   // the refused float and half blits log their messages
    for (int id = 0; id < kPixelFormatCount; ++id)
    {
        const PixelFormatId format = static_cast<PixelFormatId>(id);
        // An id without a pixel size would give empty buffers, in which a write could not be seen.
        if (PixelFormat::ById(format).GetBytes() == 0)
            continue;
        for (Surface::BlitMode mode : {Surface::kBlitScale, Surface::kBlitBilinearScale})
        {
            // A source of one repeated byte makes the result independent of the sampling
            // positions. Blending equal integer fields returns 0x3C again, which differs from the
            // target's 0xAB marker.
            Pixels from(4, 2, format, 0x3C);
            Pixels to(2, 1, format, 0xAB);
            Blit(to, from, mode);
            const bool written = to.bytes != std::vector<uint8_t>(to.bytes.size(), 0xAB);
            EXPECT_EQ(written, CanScale(format)) << "format " << id << " mode " << mode;
        }
    }
    // Fixed answers complement the loop, which would still pass if CanScale and the blits changed
    // together.
    EXPECT_FALSE(CanScale(kPixelFormatRGBAHalf));
    EXPECT_TRUE(CanScale(kPixelFormatARGBFloat));
    EXPECT_TRUE(CanScale(kPixelFormatA8));
}
