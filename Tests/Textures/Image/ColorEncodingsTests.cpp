/*
 * Checks the colour conversions, from single values and small byte images to whole float images
 * whose rows are split into jobs. Expected values are worked out by hand or come from
 * double-precision reference curves kept here. Tests that split images into jobs need a job queue,
 * created before the conversion and destroyed after it, either by the parameterised fixture or by
 * the test itself. Conversions work in place, so a test that needs the input afterwards copies it
 * first. A shared record pointer lets the job callback report its rows to the test that started
 * it.
 */
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Textures/Image/ColorEncodings.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Tests/Support/LogCapture.h"

TEST(ColorEncodings, DecodeValuesByUsageAndColourSpace)
{
    // Usage and colour space are plain ints so that the table can also hold values passed without
    // an enumerator's name; the loop casts them.
    struct
    {
        int usage;
        int colorSpace;
        Vector4f expected;
    } cases[] = {
        {2, 0, Vector4f(5.0f, 1.0f, 0.0f, 0.0f)},    {2, 1, Vector4f(powf(5.0f, 2.2f), 2.2f, 0.0f, 0.0f)},
        {5, 2, Vector4f(powf(5.0f, 2.2f), 2.2f, 0.0f, 0.0f)}, {4, 1, Vector4f(2.0f, 0.01f, -1.0f, 0.0f)},
        {9, 0, Vector4f(1.0f, 0.01f, 0.0f, 0.0f)},   {7, 1, Vector4f(2.0f, 0.01f, 0.0f, 0.0f)},
        {0, 1, Vector4f(1.0f, 0.01f, 0.0f, 0.0f)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetTextureDecodeValues(static_cast<TextureUsageMode>(c.usage), static_cast<TextureColorSpace>(c.colorSpace)), c.expected)
            << c.usage << "/" << c.colorSpace;
    // The table computes its own powf, so this pins the absolute number: 5 to the power 2.2 is
    // about 34.493.
    EXPECT_NEAR(GetTextureDecodeValues(kTexUsageRGBM, kTexColorSpaceSRGB).x, 34.493f, 0.001f);
}

TEST(ColorEncodings, RGBMDecodesToColourAndToHalvedBytes)
{
    const ColorRGBAf red = DecodeRGBM(ColorRGBA32(255, 0, 0, 255), kRGBMRange5);
    EXPECT_FLOAT_EQ(red.r, 5.0f);
    EXPECT_EQ(red.a, 1.0f);
    // Bytes R, G, B, A: (255, 0, 0, 255) clamps to 255; (100, 50, 0, 51) gives
    // 5 * 51 * 100 / 510 = 50 and 25.
    uint8_t pixels[8] = {255, 0, 0, 255, 100, 50, 0, 51};
    // The pitch of 8 is two pixels of 4 bytes. The decode overwrites its input, and the alpha that
    // held the multiplier becomes 255.
    DecodeRGBM(2, 1, pixels, 8, kTexFormatRGBA32, kRGBMRange5);
    const uint8_t expected[8] = {255, 0, 0, 255, 50, 25, 0, 255};
    EXPECT_EQ(memcmp(pixels, expected, 8), 0);
    // ARGB 32: alpha first.
    uint8_t argb[4] = {51, 100, 50, 0};
    DecodeRGBM(1, 1, argb, 4, kTexFormatARGB32, kRGBMRange5);
    EXPECT_EQ(argb[0], 255);
    EXPECT_EQ(argb[1], 50);
    EXPECT_EQ(argb[2], 25);
}

TEST(ColorEncodings, RGBMImageOfAnotherLayoutIsRefused)
{
    // The capture must exist before the call, or the refusal's message would be missed.
    LogCapture log;
    uint8_t pixels[3] = {1, 2, 3};
    DecodeRGBM(1, 1, pixels, 3, kTexFormatRGB24, kRGBMRange5);
    EXPECT_EQ(pixels[0], 1);
    EXPECT_TRUE(log.Contains("not of a 32-bit colour format"));
}

TEST(ColorEncodings, DecodeValuesWithIntensity)
{
    // Where intensity applies it is brought to linear space before multiplying: 0.5 becomes ((0.5
    // + 0.055) / 1.055)^2.4, about 0.214, while 2.0 lies above 1 and takes the plain 2.2 power. In
    // colour space 0 it multiplies as it is, so usage 7 gives 2 * 3 = 6. Usages 1, 3, 4 and 12
    // ignore it.
    struct
    {
        int usage;
        int colorSpace;
        float intensity;
        Vector4f expected;
    } cases[] = {
        {0, 1, 0.5f, Vector4f(powf((0.5f + 0.055f) / 1.055f, 2.4f), 0.01f, 0.0f, 0.0f)},
        {0, 1, 2.0f, Vector4f(powf(2.0f, 2.2f), 0.01f, 0.0f, 0.0f)},
        {0, 0, 0.5f, Vector4f(0.5f, 0.01f, 0.0f, 0.0f)},
        {1, 1, 0.5f, Vector4f(1.0f, 0.01f, 0.0f, 0.0f)},
        {7, 0, 3.0f, Vector4f(6.0f, 0.01f, 0.0f, 0.0f)},
        {2, 0, 0.5f, Vector4f(2.5f, 1.0f, 0.0f, 0.0f)},
        {5, 1, 0.5f, Vector4f(powf(5.0f, 2.2f) * powf((0.5f + 0.055f) / 1.055f, 2.4f), 2.2f, 0.0f, 0.0f)},
        {4, 1, 3.0f, Vector4f(2.0f, 0.01f, -1.0f, 0.0f)},
        {3, 0, 3.0f, Vector4f(1.0f, 0.01f, 0.0f, 0.0f)},
        {12, 0, 3.0f, Vector4f(1.0f, 0.01f, 0.0f, 0.0f)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetTextureDecodeValuesWithIntensity(static_cast<TextureUsageMode>(c.usage), static_cast<TextureColorSpace>(c.colorSpace), c.intensity),
                  c.expected)
            << c.usage << "/" << c.colorSpace << "/" << c.intensity;
    EXPECT_NEAR(GetTextureDecodeValuesWithIntensity(kTexUsageDefault, kTexColorSpaceSRGB, 0.5f).x, 0.214f, 0.001f);
}

TEST(ColorEncodings, EncodeRGBM)
{
    const ColorRGBAf black = EncodeRGBM(ColorRGBAf(0, 0, 0, 1), kRGBMRange5);
    EXPECT_EQ(black.a, 6.0f / 255.0f);   // 0.02 rounded up to a step of 1/255
    EXPECT_EQ(black.r, 0.0f);
    // The multiplier is 10 / 5 = 2, and red is 10 / (2 * 5) = 1. The float form leaves the 2
    // alone; the image form tested further down limits it to 1.
    const ColorRGBAf bright = EncodeRGBM(ColorRGBAf(10, 0, 0, 1), kRGBMRange5);
    EXPECT_EQ(bright.a, 2.0f);   // not clamped
    EXPECT_EQ(bright.r, 1.0f);
    // Stored as bytes and decoded, a colour comes back within the steps of its bytes.
    const ColorRGBAf colour(3.0f, 1.2f, 0.3f, 1.0f);
    // The multiplier is 3 / 5 = 0.6, so one byte step of a channel is worth 5 * 0.6 / 255, about
    // 0.012. The tolerance of 0.03 leaves room for a little over two such steps.
    const ColorRGBAf encoded = EncodeRGBM(colour, kRGBMRange5);
    const ColorRGBAf decoded = DecodeRGBM(ColorRGBA32(encoded), kRGBMRange5);
    EXPECT_NEAR(decoded.r, colour.r, 0.03f);
    EXPECT_NEAR(decoded.g, colour.g, 0.03f);
    EXPECT_NEAR(decoded.b, colour.b, 0.03f);
}

namespace
{
    struct SliceRecord
    {
        std::mutex lock;
        std::vector<std::pair<int, int>> slices;
    };
    // The job callback receives nothing but the slice array and an index, so the record reaches it
    // through this global. It must be set before the jobs start and stay valid until they end.
    SliceRecord* gSliceRecord = nullptr;

    void RecordSlice(void* data, unsigned index)
    {
        // The jobs share one array of slices, and the index picks this job's own entry.
        const ImageSliceJobData& slice = static_cast<ImageSliceJobData*>(data)[index];
        std::lock_guard<std::mutex> guard(gSliceRecord->lock);
        gSliceRecord->slices[index] = {slice.firstRow, slice.endRow};
    }

    // An ARGB float picture: alpha, red, green, blue per pixel.
    std::vector<float> ArgbPicture(int width, int height)
    {
        std::vector<float> floats(static_cast<size_t>(width) * height * 4);
        for (size_t i = 0; i < floats.size(); ++i)
            floats[i] = static_cast<float>((i * 37) % 101) / 80.0f;   // 0 .. 1.25
        return floats;
    }

    double GammaToLinearReference(double v)
    {
        if (v <= 0.04045)
            return v / 12.92;
        if (v < 1.0)
            return std::pow((v + 0.055) / 1.055, 2.4);
        return std::pow(v, 2.2);
    }

    double LinearToGammaReference(double v)
    {
        // Negative input gives 0 here, while the opposite curve passes it through its straight
        // part.
        if (v <= 0.0)
            return 0.0;
        if (v <= 0.0031308)
            return v * 12.92;
        // The short exponent matters: 1/2.4 would move the result by up to about 6e-6 near v =
        // 0.09, more than the 4e-6 allowed in the comparison below.
        if (v < 1.0)
            return 1.055 * std::pow(v, 0.41666) - 0.055;
        return std::pow(v, 0.45454547);
    }

    class ColorJobsWorkers : public ::testing::TestWithParam<int>
    {
    protected:
        void SetUp() override { CreateJobQueue(GetParam()); }
        void TearDown() override { DestroyJobQueue(); }
    };

    // With 0 workers the queue has no threads of its own, yet the same slices must come out.
    INSTANTIATE_TEST_SUITE_P(WorkerCounts, ColorJobsWorkers, ::testing::Values(0, 1, 3));
}

TEST_P(ColorJobsWorkers, ImagesSplitIntoAtMost64RowJobs)
{
    struct
    {
        int height;
        int jobs;
        // The first job takes the remainder on top of its share: 100 rows in 64 jobs is 1 each
        // with 36 left, so 37; 130 rows is 2 each with 2 left, so 4.
        int firstRows;
    } cases[] = {{100, 64, 37}, {10, 10, 1}, {130, 64, 4}, {64, 64, 1}, {1, 1, 1}};
    for (const auto& c : cases)
    {
        SliceRecord record;
        // An entry still at -1 shows that no job ran with that index.
        record.slices.assign(64, {-1, -1});
        gSliceRecord = &record;
        std::vector<float> pixels(static_cast<size_t>(c.height) * 4);
        ImageReference image(1, c.height, 16, kTexFormatARGBFloat, pixels.data());
        ProcessImageWithFunction(image, RecordSlice);
        gSliceRecord = nullptr;
        EXPECT_EQ(record.slices[0], std::make_pair(0, c.firstRows)) << c.height;
        int row = c.firstRows;
        // Later jobs follow without gaps: for 130 rows they cover 4 to 6, then 6 to 8, up to 130.
        for (int i = 1; i < c.jobs; ++i, row += c.height / c.jobs)
            ASSERT_EQ(record.slices[i], std::make_pair(row, row + c.height / c.jobs)) << c.height << " job " << i;
        EXPECT_EQ(record.slices[c.jobs - 1].second, c.height);
        if (c.jobs < 64)
        {
            EXPECT_EQ(record.slices[c.jobs].first, -1);
        }
    }
}

// The sRGB curves in single precision against the same curves in double
// precision, with the same result whatever the number of workers.
TEST(ColorEncodings, SRGBConversionsFollowTheCurvesOnAnyNumberOfWorkers)
{
    const int width = 7, height = 100;
    const std::vector<float> original = ArgbPicture(width, height);
    std::vector<float> results[3];
    const int workerCounts[3] = {0, 1, 3};
    for (int run = 0; run < 3; ++run)
    {
        CreateJobQueue(workerCounts[run]);
        std::vector<float> linear = original;
        ImageReference image(width, height, width * 16, kTexFormatARGBFloat, linear.data());
        SRGB_GammaToLinear(image);
        // The way back starts from the converted floats, so both results can be kept and compared.
        std::vector<float> gamma = linear;
        ImageReference back(width, height, width * 16, kTexFormatARGBFloat, gamma.data());
        SRGB_LinearToGamma(back);
        DestroyJobQueue();
        for (size_t i = 0; i < original.size(); ++i)
        {
            if (i % 4 == 0)
            {
                ASSERT_EQ(linear[i], original[i]) << "alpha is kept";
                continue;
            }
            const double expected = GammaToLinearReference(original[i]);
            // The tolerance is absolute up to 1 and relative above it, as float steps grow with
            // the value.
            ASSERT_NEAR(linear[i], expected, 2e-6 * std::max(1.0, expected)) << i;
            // The reference is fed the float that was really converted, so the first curve's
            // rounding error does not count against the second.
            ASSERT_NEAR(gamma[i], LinearToGammaReference(linear[i]), 4e-6) << i;
        }
        results[run] = linear;
        results[run].insert(results[run].end(), gamma.begin(), gamma.end());
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}

TEST(ColorEncodings, RGBMAndDoubleLDRImages)
{
    // alpha, red, green, blue
    float pixels[3][4] = {{0.7f, 5.0f, 2.5f, 0.0f}, {0.7f, 10.0f, 0.0f, 0.0f}, {0.7f, 0.0f, 0.0f, 0.0f}};
    ImageReference image(3, 1, 48, kTexFormatARGBFloat, pixels);
    ConvertImageToRGBM(image);
    EXPECT_EQ(pixels[0][0], 1.0f);
    EXPECT_EQ(pixels[0][1], 1.0f);
    EXPECT_EQ(pixels[0][2], 0.5f);
    EXPECT_EQ(pixels[1][0], 1.0f);   // the multiplier 2 is clamped
    EXPECT_EQ(pixels[1][1], 1.0f);
    EXPECT_EQ(pixels[2][0], 6.0f / 255.0f);

    // Colours are halved and limited to 1 from above but not from below: 3.0 gives 1.5 and then 1,
    // -1.0 gives -0.5. Alpha becomes 0.
    float ldr[1][4] = {{0.7f, 0.4f, 3.0f, -1.0f}};
    ImageReference ldrImage(1, 1, 16, kTexFormatARGBFloat, ldr);
    ConvertImageToDoubleLDR(ldrImage);
    EXPECT_EQ(ldr[0][0], 0.0f);
    EXPECT_EQ(ldr[0][1], 0.2f);
    EXPECT_EQ(ldr[0][2], 1.0f);
    EXPECT_EQ(ldr[0][3], -0.5f);

    LogCapture log;
    uint8_t bytes[4] = {1, 2, 3, 4};
    // Both conversions refuse a byte format, each logging one error and leaving the pixel as it
    // was.
    ImageReference rgba(1, 1, 4, kTexFormatRGBA32, bytes);
    SRGB_GammaToLinear(rgba);
    ConvertImageToRGBM(rgba);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(log.Errors().size(), 2u);
}

TEST(ColorEncodings, XenonCurveToStandardSRGB)
{
    EXPECT_EQ(XenonToNormalSRGBTexture(0), 0);
    EXPECT_EQ(XenonToNormalSRGBTexture(255), 255);
    for (int value : {32, 64, 80, 128, 200, 250})
    {
        const double t = value / 255.0;
        // Four straight pieces with slopes 0.25, 0.5, 1 and 2 meet at 0.0625, 0.125 and 0.5. For
        // 128, t is about 0.502 and linear about 0.252, which gives 137 after the gamma curve.
        const double linear = t < 0.25 ? t * 0.25 : t < 0.375 ? (t - 0.25) * 0.5 + 0.0625 : t < 0.75 ? (t - 0.375) + 0.125 : (t - 0.75) * 2 + 0.5;
        // One step of slack is needed because floor can tip either way: 64 comes to about 70.99
        // before it.
        EXPECT_NEAR(XenonToNormalSRGBTexture(static_cast<uint8_t>(value)), std::floor(LinearToGammaReference(linear) * 255.0), 1.0) << value;
    }
    // The image form converts red, green and blue and keeps alpha.
    uint8_t pixel[4] = {64, 128, 255, 77};
    XenonToNormalSRGBTexture(1, 1, pixel, 4, kTexFormatRGBA32);
    EXPECT_EQ(pixel[0], XenonToNormalSRGBTexture(64));
    EXPECT_EQ(pixel[1], XenonToNormalSRGBTexture(128));
    EXPECT_EQ(pixel[2], 255);
    EXPECT_EQ(pixel[3], 77);
    uint8_t argb[4] = {77, 64, 0, 0};
    XenonToNormalSRGBTexture(1, 1, argb, 4, kTexFormatARGB32);
    EXPECT_EQ(argb[0], 77);
    EXPECT_EQ(argb[1], XenonToNormalSRGBTexture(64));
}

TEST(ColorEncodings, ResizerAllocationsAreAligned)
{
    void* block = StbAlloc(100, nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    StbFree(block, nullptr);
}
