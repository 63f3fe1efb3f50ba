// The realtime-GI inputs that need no graphics device: the albedo images'
// post-processing (swizzle, dilation inside charts, the 2 x 2 reduction),
// quantisation and digests, the kit's light record, the debug panel's
// geometry, the quick emission change through the albedo workspace, and the
// kit's handling of values that are not finite.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <vector>

#include "External/Enlighten/EnlightenMaterials.h"
#include "External/Enlighten/EnlightenSolver.h"
#include "Runtime/Core/Math/Rand.h"
#include "Runtime/GI/Enlighten/AlbedoInputs.h"
#include "Runtime/GI/Enlighten/EnlightenConversions.h"
#include "Runtime/GI/Enlighten/GIInputHashes.h"
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/GI/Enlighten/OverlayManager.h"
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Tests/GI/GITestScenes.h"
#include "Tests/Support/LogCapture.h"

namespace
{
struct Pixel
{
    uint8_t r, g, b, a;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
std::ostream& operator<<(std::ostream& out, const Pixel& p)
{
    return out << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

std::vector<uint8_t> Bytes(const std::vector<Pixel>& pixels)
{
    std::vector<uint8_t> out;
    for (const Pixel& p : pixels)
        out.insert(out.end(), {p.r, p.g, p.b, p.a});
    return out;
}
Pixel At(const std::vector<uint8_t>& bytes, size_t i) { return Pixel{bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3]}; }

const Pixel kEmpty = {0, 0, 0, 0};
}  // namespace

TEST(AlbedoPostProcess, SwizzleTurnsARGBBytesIntoRGBA)
{
    std::vector<uint8_t> pixels = {10, 20, 30, 40, 1, 2, 3, 4};
    Swizzle(pixels.data(), 2, 1);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{20, 30, 40, 10, 2, 3, 4, 1}));
}

// The centre of a 3 x 3 image is empty; its neighbours decide what it becomes.
TEST(AlbedoPostProcess, AnEmptyPixelTakesTheAlphaWeightedMeanOfItsNeighbours)
{
    const Pixel green = {0, 255, 0, 255}, red = {255, 0, 0, 255}, faintBlue = {0, 0, 255, 51};
    struct Case
    {
        const char* name;
        std::vector<Pixel> image;
        Pixel centre;
    };
    const Case cases[] = {
        {"no neighbour", std::vector<Pixel>(9, kEmpty), kEmpty},
        {"one neighbour", {kEmpty, green, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}, green},
        // A = 1.2 over n = 2: alpha 153; red 1 / 1.2, blue 0.2 / 1.2 of 255, truncated.
        {"two neighbours", {red, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, faintBlue}, Pixel{212, 0, 42, 153}},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> source = Bytes(c.image);
        std::vector<uint8_t> destination(source.size(), 0);
        Dilate(source.data(), destination.data(), 3, 3, 3, nullptr);
        EXPECT_EQ(At(destination, 4), c.centre) << c.name;
        for (size_t i = 0; i < 9; ++i)
        {
            if (c.image[i].a != 0)
            {
                EXPECT_EQ(At(destination, i), c.image[i]) << c.name << ": a full pixel is copied, " << i;
            }
        }
    }
}

// Corners and edges gather only the neighbours inside the image, and a chart
// mask keeps colour from crossing into another chart.
TEST(AlbedoPostProcess, DilationStaysInsideTheImageAndItsCharts)
{
    const Pixel red = {255, 0, 0, 255}, blue = {0, 0, 255, 255};
    // Row 0: red . blue ; row 1: . . .
    const std::vector<uint8_t> source = Bytes({red, kEmpty, blue, kEmpty, kEmpty, kEmpty});
    std::vector<uint8_t> open(source.size(), 0);
    Dilate(source.data(), open.data(), 3, 2, 3, nullptr);
    EXPECT_EQ(At(open, 3), red) << "the bottom-left corner sees only red";
    EXPECT_EQ(At(open, 5), blue) << "the bottom-right corner sees only blue";
    EXPECT_EQ(At(open, 1), (Pixel{127, 0, 127, 255})) << "the top edge between them";
    // Chart 0 on the left column, chart 1 elsewhere.
    const int32_t mask[6] = {0, 1, 1, 0, 1, 1};
    std::vector<uint8_t> masked(source.size(), 0);
    Dilate(source.data(), masked.data(), 3, 2, 3, mask);
    EXPECT_EQ(At(masked, 1), blue) << "red is of another chart";
    EXPECT_EQ(At(masked, 4), blue);
    EXPECT_EQ(At(masked, 3), red);
}

TEST(AlbedoPostProcess, DownsampleAveragesTwoByTwoBlocksInPlace)
{
    // A 4 x 2 image: its left block's red bytes 1, 2, 3, 5 give (11 >> 2) = 2.
    std::vector<uint8_t> pixels = Bytes({{1, 10, 0, 255}, {2, 10, 0, 255}, {9, 0, 0, 0}, {9, 0, 0, 0}, {3, 10, 0, 255}, {5, 10, 0, 255},
                                         {9, 0, 0, 0}, {9, 0, 0, 0}});
    Downsample(pixels.data(), 4, 2, 4);
    EXPECT_EQ(At(pixels, 0), (Pixel{2, 10, 0, 255}));
    EXPECT_EQ(At(pixels, 1), (Pixel{9, 0, 0, 0}));
    // Every channel on its own, near the top of the byte: no sum spills into
    // its neighbour.
    std::vector<uint8_t> bright = Bytes({{255, 0, 255, 254}, {255, 1, 0, 255}, {254, 2, 3, 255}, {255, 3, 1, 255}});
    Downsample(bright.data(), 2, 2, 2);
    EXPECT_EQ(At(bright, 0), (Pixel{254, 1, 64, 254}));
}

TEST(AlbedoPostProcess, DilateAndDownsampleFillsTheGapThenHalves)
{
    // A 4 x 4 image, its left half full grey, its right half empty: the
    // dilation spreads one column, the halving gives 2 x 2.
    Image image(4, 4, kTexFormatRGBA32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            uint8_t* p = image.GetImageData() + y * image.GetRowBytes() + x * 4;
            const uint8_t value[4] = {uint8_t(x < 2 ? 100 : 0), uint8_t(x < 2 ? 100 : 0), uint8_t(x < 2 ? 100 : 0), uint8_t(x < 2 ? 255 : 0)};
            memcpy(p, value, 4);
        }
    std::vector<uint8_t> out(2 * 2 * 4, 7);
    ASSERT_TRUE(DilateAndDownsample(image, 1, 1, out.data(), nullptr));
    EXPECT_EQ(At(out, 0), (Pixel{100, 100, 100, 255}));
    // Columns 2 (filled) and 3 (still empty) average to half alpha.
    EXPECT_EQ(At(out, 1), (Pixel{50, 50, 50, 127}));
    EXPECT_EQ(At(out, 3), (Pixel{50, 50, 50, 127}));
}

// The buffers are kept between calls: a second, emptier image must not show
// the first one's pixels where nothing reaches.
// The post-processing alone on pixels read back elsewhere: rows of the
// caller's stride, copied packed with post-processing off, dilated and halved
// as a draw's with it on, and left alone for pixels of another size.
TEST(AlbedoPostProcess, PixelsReadBackElsewhereArePostProcessedAlike)
{
    const int w = 4, h = 4, stride = 24;
    std::vector<uint8_t> padded(size_t(stride) * h, 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 4; ++x)
            padded[size_t(y) * stride + x] = (x / 4 == 1 && y == 2) ? uint8_t(40 + x % 4) : 0;
    const ImageReference view(w, h, stride, kTexFormatRGBA32, padded.data());
    for (auto run : {&PostprocessAlbedo, &PostprocessEmissive})
    {
        std::vector<uint8_t> copied(size_t(w) * h * 4, 0x55);
        run(view, copied.data(), 1, 1, false, nullptr);
        for (int y = 0; y < h; ++y)
            EXPECT_EQ(memcmp(copied.data() + y * w * 4, padded.data() + size_t(y) * stride, w * 4), 0) << y;

        // On: what the draws' own post-processing makes of the same pixels.
        std::vector<uint8_t> processed(size_t(w / 2) * (h / 2) * 4, 0x55), expected(processed.size(), 0x55);
        run(view, processed.data(), 1, 1, true, nullptr);
        Image packed(w, h, kTexFormatRGBA32);
        for (int y = 0; y < h; ++y)
            memcpy(packed.GetImageData() + y * packed.GetRowBytes(), padded.data() + size_t(y) * stride, w * 4);
        ASSERT_TRUE(DilateAndDownsample(packed, 1, 1, expected.data(), nullptr));
        EXPECT_EQ(processed, expected);
        EXPECT_NE(processed[4 * 0 + 0], 0x55);

        std::vector<uint8_t> untouched(size_t(w) * h * 4, 0x55);
        run(ImageReference(w, h, w, kTexFormatAlpha8, padded.data()), untouched.data(), 1, 1, false, nullptr);
        EXPECT_EQ(untouched, std::vector<uint8_t>(untouched.size(), 0x55));
    }
}

// The runtime's one dilation and one halving against the two steps done one
// after the other into a full-size buffer: images with scattered empty pixels
// (some with no full neighbour at all), with and without a chart mask, of even
// and odd sizes; and mostly or wholly full ones, whose runs of full blocks
// are halved several pixels at a time.
TEST(AlbedoPostProcess, OneDilationAndHalvingGiveTheBytesOfTheTwoSteps)
{
    struct Case
    {
        int width, height;
        bool masked;
        int emptyPercent;
    };
    const Case cases[] = {{16, 16, false, 30}, {16, 16, true, 30}, {9, 7, false, 50}, {9, 7, true, 50}, {2, 2, false, 75}, {32, 6, true, 90},
                          {40, 10, false, 0},  {45, 9, true, 0},   {38, 8, true, 3},  {64, 4, false, 8}};
    Rand random(17);
    for (const Case& c : cases)
    {
        Image image(c.width, c.height, kTexFormatRGBA32);
        std::vector<int32_t> mask(size_t(c.width) * c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                uint8_t* p = image.GetImageData() + y * image.GetRowBytes() + x * 4;
                const bool empty = int(random.Get() % 100) < c.emptyPercent;
                for (int k = 0; k < 3; ++k)
                    p[k] = empty ? 0 : uint8_t(random.Get());
                p[3] = empty ? 0 : uint8_t(1 + random.Get() % 255);
                mask[size_t(y) * c.width + x] = int32_t(x * 3 / c.width + (y * 2 / c.height) * 3);
            }
        const int32_t* chart = c.masked ? mask.data() : nullptr;
        std::vector<uint8_t> dilated(size_t(c.width) * c.height * 4, 0);
        Dilate(image.GetImageData(), dilated.data(), c.width, c.height, c.width, chart);
        Downsample(dilated.data(), c.width, c.height, c.width);
        const int outWidth = c.width / 2, outHeight = c.height / 2;
        std::vector<uint8_t> expected(size_t(outWidth) * outHeight * 4);
        for (int y = 0; y < outHeight; ++y)
            memcpy(expected.data() + size_t(y) * outWidth * 4, dilated.data() + size_t(y) * (c.width / 2) * 4, size_t(outWidth) * 4);

        std::vector<uint8_t> out(expected.size(), 0x77);
        ASSERT_TRUE(DilateAndDownsample(image, 1, 1, out.data(), chart));
        EXPECT_EQ(out, expected) << c.width << " x " << c.height << (c.masked ? " with a mask" : "");
    }
}

TEST(AlbedoPostProcess, DilateAndDownsampleKeepsNothingFromAnEarlierCall)
{
    Image image(8, 2, kTexFormatRGBA32);
    auto fill = [&image](int filledColumns) {
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const uint8_t v = x < filledColumns ? 100 : 0, a = x < filledColumns ? 255 : 0;
                const uint8_t value[4] = {v, v, v, a};
                memcpy(image.GetImageData() + y * image.GetRowBytes() + x * 4, value, 4);
            }
        return std::cref(image);
    };
    std::vector<uint8_t> out(4 * 1 * 4, 7);
    ASSERT_TRUE(DilateAndDownsample(fill(8), 1, 2, out.data(), nullptr));
    EXPECT_EQ(At(out, 3), (Pixel{100, 100, 100, 255}));
    // One column spread twice: columns 0 to 2 filled, 3 to 7 empty.
    ASSERT_TRUE(DilateAndDownsample(fill(1), 1, 2, out.data(), nullptr));
    EXPECT_EQ(At(out, 0), (Pixel{100, 100, 100, 255}));
    EXPECT_EQ(At(out, 1), (Pixel{50, 50, 50, 127}));
    EXPECT_EQ(At(out, 2), kEmpty);
    EXPECT_EQ(At(out, 3), kEmpty);
}

TEST(GIInputHashes, QuantisationIsDefinedForEveryFloat)
{
    struct Case
    {
        float value;
        int32_t expected;
    };
    const Case cases[] = {{0.0f, 0},
                          {1.2345f, 1235},
                          {-0.0014f, 0},
                          {-0.0016f, -1},
                          {std::numeric_limits<float>::quiet_NaN(), INT32_MIN},
                          {1e30f, INT32_MAX},
                          {-1e30f, INT32_MIN},
                          {std::numeric_limits<float>::infinity(), INT32_MAX},
                          {-std::numeric_limits<float>::infinity(), INT32_MIN},
                          {2147483.5f, 2147483520},
                          {2147484.0f, INT32_MAX},
                          {-2147484.0f, INT32_MIN}};
    std::vector<float> values;
    for (const Case& c : cases)
    {
        EXPECT_EQ(QuantiseFloat(c.value), c.expected) << c.value;
        values.push_back(c.value);
    }
    // The batch (four at a time where it can) gives the same, the tail included.
    std::vector<int32_t> batch(values.size());
    QuantiseFloats(values.data(), batch.data(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(batch[i], cases[i].expected) << values[i];
}

TEST(GIInputHashes, CombiningFoldsInArgumentOrder)
{
    const Hash128 a = TestHash(1), b = TestHash(2), c = TestHash(3);
    EXPECT_NE(CombineHashes(a, b, c), CombineHashes(a, c, b));
    Hash128 folded = a;
    FoldValue(folded, b);
    FoldValue(folded, c);
    EXPECT_EQ(CombineHashes(a, b, c), folded);
    EXPECT_EQ(CombineHashesOrderDependent({}), Hash128());
    EXPECT_NE(CombineHashesOrderDependent({a, b}), CombineHashesOrderDependent({b, a}));
    // First halves decide, as unsigned numbers; then the second halves.
    Hash128 low, high;
    low.hashData.u64[0] = 1;
    high.hashData.u64[0] = 0x8000000000000000ull;
    EXPECT_TRUE(SortByHash(low, high));
    EXPECT_FALSE(SortByHash(high, low));
    Hash128 same = low;
    same.hashData.u64[1] = 5;
    EXPECT_TRUE(SortByHash(low, same));
    // Quantised vectors: a difference below half a thousandth does not count.
    EXPECT_EQ(QuantisedVectorHash(Vector3f(1.0f, 2.0f, 3.0f)), QuantisedVectorHash(Vector3f(1.0002f, 2.0f, 3.0f)));
    EXPECT_NE(QuantisedVectorHash(Vector3f(1.0f, 2.0f, 3.0f)), QuantisedVectorHash(Vector3f(1.001f, 2.0f, 3.0f)));
}

TEST(OverlayPanel, TheTexturePanelFitsTheScreenOrItsOwnSize)
{
    const OverlayPanel scaled = ComputeOverlayPanel(1034, 778, 64, 32, 1.0f);
    EXPECT_EQ(scaled.panel, RectInt(5, 5, 1024, 512));
    EXPECT_EQ(scaled.frame, RectInt(4, 4, 1026, 514));
    EXPECT_EQ(scaled.frameColor.r, kBoxColor.r);
    // A tall texture is limited by the screen's height: 778 - 10 rows.
    const OverlayPanel tall = ComputeOverlayPanel(1034, 778, 8, 58, 1.0f);
    EXPECT_EQ(tall.panel.height, 768);
    EXPECT_EQ(tall.panel.width, int(768.0f / (58.0f / 8.0f)));
    const OverlayPanel own = ComputeOverlayPanel(1034, 778, 64, 32, 0.0f);
    EXPECT_EQ(own.panel, RectInt(5, 5, 64, 32));
    EXPECT_EQ(own.frame, RectInt(4, 4, 66, 34));
    EXPECT_FLOAT_EQ(own.frameColor.r, 242.0f / 255.0f);
    EXPECT_FLOAT_EQ(own.frameColor.g, 184.0f / 255.0f);
    EXPECT_FLOAT_EQ(kUVColor.a, 95.0f / 255.0f);
    EXPECT_EQ(GetLightmapTypeFromGIType(5), 0);
    EXPECT_EQ(GetLightmapTypeFromGIType(6), 0);
    EXPECT_EQ(GetLightmapTypeFromGIType(3), 1);
}

// The debug colours: three steps of the engine's generator (xorshift with
// four words seeded by 1812433253 x + 1, stepped here on its own), the low
// 23 bits of each over 8388607, averaged with a mix colour when given.
TEST(OverlayPanel, DebugColoursAreThreeGeneratorStepsMixedOrNot)
{
    uint32_t x = 12345u, y = x * 1812433253u + 1u, z = y * 1812433253u + 1u, w = z * 1812433253u + 1u;
    auto step = [&]() {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return double(w & 0x7FFFFFu) / 8388607.0;
    };
    Rand plain(12345u), mixed(12345u);
    const ColorRGBAf mix(1.0f, 0.0f, 0.5f, 0.25f);
    for (int i = 0; i < 4; ++i)
    {
        const double r = step(), g = step(), b = step();
        const ColorRGBAf c = GenerateRandomColor(plain, nullptr);
        EXPECT_NEAR(c.r, r, 1e-7);
        EXPECT_NEAR(c.g, g, 1e-7);
        EXPECT_NEAR(c.b, b, 1e-7);
        EXPECT_EQ(c.a, 1.0f);
        const ColorRGBAf m = GenerateRandomColor(mixed, &mix);
        EXPECT_NEAR(m.r, (r + 1.0) / 2, 1e-7);
        EXPECT_NEAR(m.g, g / 2, 1e-7);
        EXPECT_NEAR(m.b, (b + 0.5) / 2, 1e-7);
        EXPECT_EQ(m.a, 1.0f);
    }
    const ColorRGBAf half = GenerateMixedColor(ColorRGBA32(255, 0, 51, 7), ColorRGBAf(0.0f, 1.0f, 0.2f, 0.9f));
    EXPECT_FLOAT_EQ(half.r, 0.5f);
    EXPECT_FLOAT_EQ(half.g, 0.5f);
    EXPECT_FLOAT_EQ(half.b, 0.2f);
    EXPECT_EQ(half.a, 1.0f);
}

TEST(OverlayPanel, BoundingBoxLinesAreTheTwelveEdgesOneHundredthOut)
{
    Vector3f lines[24];
    GetBoundingBoxLines(AABB(Vector3f(1, 2, 3), Vector3f(1, 2, 4)), lines);
    // Bottom edges first, then the top, then the verticals.
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(lines[i].y, 2.0f - 2.02f) << i;
    for (int i = 8; i < 16; ++i)
        EXPECT_FLOAT_EQ(lines[i].y, 2.0f + 2.02f) << i;
    for (int i = 16; i < 24; i += 2)
    {
        EXPECT_FLOAT_EQ(lines[i].x, lines[i + 1].x);
        EXPECT_FLOAT_EQ(lines[i].z, lines[i + 1].z);
        EXPECT_NE(lines[i].y, lines[i + 1].y);
    }
    float maxX = -1e9f, maxZ = -1e9f;
    for (const Vector3f& p : lines)
    {
        maxX = std::max(maxX, p.x);
        maxZ = std::max(maxZ, p.z);
    }
    EXPECT_FLOAT_EQ(maxX, 1.0f + 1.01f);
    EXPECT_FLOAT_EQ(maxZ, 3.0f + 4.04f);
}

// A precomputed room whose floor is one instance: a quick emission change
// rewrites that instance's emission texels only, as RGBM of range 97 of the
// linearised colour.
TEST(FastEmission, TheInstancesTexelsTakeTheLinearisedColour)
{
    std::vector<Enlighten::PrecomputeQuad> quads = BoxRoom(2);
    const Geo::GeoGuid floor = TestGuid(0xf1, 0x0f), wall = TestGuid(0xa1, 0x1a);
    quads[0].instance = floor;
    quads[2].instance = wall;
    Enlighten::PrecomputedSystem system = Enlighten::PrecomputeSystem(TestGuid(1, 1), quads, {});
    SystemCoreData data;
    data.radiosityCore = &system.core;
    data.albedoWorkspace = &system.albedo;
    ASSERT_NE(data.GetEmissiveTextureData(), nullptr);
    const size_t texels = system.albedo.texelCluster.size();
    struct Case
    {
        ColorRGBAf color;
        float linear;
    };
    for (const Case& c : {Case{ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), 0.214f}, Case{ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f}})
    {
        memset(data.emissiveTextureData, 0, texels * 4);
        ASSERT_TRUE(FastUpdateEmissive(floor, &data, c.color));
        int floorTexels = 0;
        for (size_t t = 0; t < texels; ++t)
        {
            const uint8_t* e = data.emissiveTextureData + t * 4;
            float rgb[3];
            Enlighten::DecodeRgbm(e, rgb, 97.0f);
            const int index = system.albedo.texelInstance[t];
            if (index >= 0 && system.albedo.instances[size_t(index)] == floor)
            {
                ++floorTexels;
                // Within half a step of the encoding at this texel's multiplier.
                const float halfStep = e[3] / 255.0f * 97.0f / 255.0f * 0.5f + 1e-4f;
                for (float v : rgb)
                    EXPECT_NEAR(v, c.linear, halfStep) << t;
            }
            else
                EXPECT_EQ(e[0] | e[1] | e[2] | e[3], 0) << "another instance's texel " << t;
        }
        EXPECT_EQ(floorTexels, 16) << "2 x 2 clusters of 2 x 2 texels";
    }
    EXPECT_FALSE(FastUpdateEmissive(TestGuid(9, 9), &data, ColorRGBAf(1, 1, 1, 1))) << "an instance the workspace does not know";
    data.albedoWorkspace = nullptr;
    EXPECT_FALSE(FastUpdateEmissive(floor, &data, ColorRGBAf(1, 1, 1, 1))) << "no albedo workspace";
    EXPECT_FALSE(FastUpdateEmissive(floor, nullptr, ColorRGBAf(1, 1, 1, 1)));
    data.radiosityCore = nullptr;
    data.ReleaseTextureData();
}

// The kit takes what is not finite in a light or the environment as 0, says
// so once per light, and the solve stays finite.
TEST(KitInputs, ValuesThatAreNotFiniteBecomeZeroWithOneWarning)
{
    LogCapture log;
    Geo::SetLogHandler([](int, const char* message) { WarningString(message); });
    Enlighten::PrecomputedSystem room = PrecomputeBoxRoom(TestGuid(1, 1), 2);
    HLRTThreadGroup* group = HLRTThreadGroup::Create(1);
    // The kit's own manager: its systems keep their outputs themselves.
    auto* kit = new (Geo::AlignedMalloc(sizeof(Enlighten::MultithreadCpuUpdateManager), 16))
        Enlighten::MultithreadCpuUpdateManager(MakeUpdateManagerProperties(nullptr, group));
    Enlighten::CpuSystem* system = kit->AllocateSystem(&room.core, &room.workspace,
                                                       reinterpret_cast<const Enlighten::PrecomputedVisibilityData*>(room.visibility.data()), 1);
    ASSERT_TRUE(kit->EnqueueAddSystem(system));
    Enlighten::InputLight light = {};
    light.m_Type = Enlighten::LIGHT_TYPE_POINT_LIGHT;
    light.m_Enabled = 1;
    light.m_Position[0] = std::numeric_limits<float>::quiet_NaN();
    light.m_Position[1] = 1.0f;
    light.m_Colour[0] = std::numeric_limits<float>::infinity();
    light.m_Colour[1] = 1.0f;
    light.m_Radius = 1e30f;
    kit->EnqueueUpdateLight(TestGuid(3, 3), light, true, false, 0, 1);
    kit->EnqueueUpdateLight(TestGuid(3, 3), light, true, false, 0, 1);
    std::vector<float> cube(8 * 8 * 6 * 4, 0.25f);
    cube[5] = std::numeric_limits<float>::quiet_NaN();
    kit->EnqueueUpdateEmissiveEnvironment(TestGuid(0, 8), 8, cube.data());
    for (int i = 0; i < 3; ++i)
    {
        kit->Update();
        kit->FlushCommands();
    }
    Enlighten::InputLight stored;
    ASSERT_TRUE(kit->FindLight(TestGuid(3, 3), stored));
    EXPECT_EQ(stored.m_Position[0], 0.0f);
    EXPECT_EQ(stored.m_Colour[0], 0.0f);
    EXPECT_EQ(stored.m_Colour[1], 1.0f);
    EXPECT_EQ(stored.m_Radius, 1e30f) << "a large range is finite and kept";
    int resolution = 0;
    std::vector<float> texels;
    ASSERT_TRUE(kit->FindEmissiveEnvironment(TestGuid(0, 8), resolution, texels));
    EXPECT_EQ(texels[5], 0.0f);
    for (float v : kit->FindSystem(TestGuid(1, 1))->GetExitance())
        ASSERT_TRUE(std::isfinite(v));
    int lightWarnings = 0;
    for (const CapturedLog& entry : log.Entries())
        lightWarnings += entry.message.find("light 0000000000000003") != std::string::npos;
    EXPECT_EQ(lightWarnings, 1) << "once per light";
    EXPECT_TRUE(log.Contains("the emissive environment has values that are not finite"));
    kit->Release();
    Geo::SetLogHandler(nullptr);
}

// Without a graphics device nothing is drawn: the albedo draw says why.
TEST(AlbedoDraw, WithoutAGraphicsDeviceAlbedoIsNotDrawn)
{
    LogCapture log;
    dynamic_array<AlbedoRendererObject> objects(kMemTempAlloc);
    objects.push_back(AlbedoRendererObject());
    std::vector<uint8_t> output(4 * 4 * 4, 9);
    EXPECT_FALSE(RenderAlbedo(8, 8, objects, output.data(), 1, 1, kGIRenderAlbedo, true, nullptr));
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0], "Error: Global Illumination requires a graphics device to render albedo.");
    EXPECT_EQ(output[0], 9) << "the output is left alone";
    EXPECT_FALSE(UpdateAlbedo(nullptr, TestGuid(1, 1), true, false));
}
