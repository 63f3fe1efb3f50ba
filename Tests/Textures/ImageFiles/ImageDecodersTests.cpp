// The PNG and JPEG decoders against the libraries' own decoding (libpng's
// simplified API, libjpeg-turbo driven directly) and ImageMagick: every PNG
// kind, the pixel orders, the row flip, truncated and hostile files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Textures/ImageFiles/ImageDecoders.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Textures/Support/ImageFileFixtures.h"

using namespace imagefixtures;

namespace
{
// Runs one decoder over a whole file and returns the rows packed without padding, or nothing when
// a step fails. The width and height come back in either case, so a test can tell what size the
// decoder reports after an error.
template<class Decoder>
std::vector<uint8_t> Decode(const std::vector<uint8_t>& file, TextureFormat format, int bytesPerPixel, bool flip, int& width, int& height)
{
    Decoder decoder;
    decoder.SetData(file.data(), static_cast<unsigned>(file.size()));
    width = decoder.GetWidth();
    height = decoder.GetHeight();
    // One extra byte of 0xEE follows the rows. A decoder that writes past the last row changes it,
    // unless it happens to write the same value.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * bytesPerPixel + 1, 0xEE);
    if (decoder.HasError() || !decoder.DecodePixels(pixels.data(), static_cast<unsigned>(width * bytesPerPixel), flip, format))
    {
        // An error at any stage leaves the size 0 x 0.
        width = decoder.GetWidth();
        height = decoder.GetHeight();
        return {};
    }
    // ASSERT can't be used in a function that returns a value, so a damaged guard byte is reported
    // and the pixels are still returned. The guard is then removed, so that results compare as
    // bare rows.
    EXPECT_EQ(0xEE, pixels.back()) << "a byte past the rows was written";
    pixels.pop_back();
    return pixels;
}

// Builds a test picture with samples that depend on the position and stay within the bit depth.
// Colour types are PNG's own numbers: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA. The
// samples are kept one per element, not packed.
PngSpec Spec(int width, int height, int colorType, int bitDepth)
{
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = colorType;
    spec.bitDepth = bitDepth;
    const int channels = colorType == 0 || colorType == 3 ? 1 : colorType == 4 ? 2 : colorType == 2 ? 3 : 4;
    const uint32_t top = (1u << bitDepth) - 1;
    // Here x counts samples, not pixels. At x = 2, y = 1 the sum is 74 + 101 + 14 = 189, which a
    // 2-bit file stores as 189 % 4 = 1.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * channels; ++x)
            spec.samples.push_back(static_cast<uint16_t>((x * 37 + y * 101 + x * y * 7) % (top + 1)));
    return spec;
}
}  // namespace

namespace
{
// What the decoder must give for a file without gamma: samples of 16 bits keep
// their high byte, grey becomes RGB, a missing alpha is 255. (libpng's
// simplified reader takes 16-bit files for linear light and re-encodes them,
// so it is the oracle of the 8-bit kinds only.)
std::vector<uint8_t> ExpectedRGBA(const PngSpec& spec)
{
    // Palette files must not come here: colour type 3 would be taken for four channels. Nor are
    // samples under 8 bits stretched to 0..255, so the result holds for depths of 8 and 16.
    const int channels = spec.colorType == 0 ? 1 : spec.colorType == 4 ? 2 : spec.colorType == 2 ? 3 : 4;
    std::vector<uint8_t> rgba;
    for (size_t i = 0; i < spec.samples.size(); i += channels)
    {
        uint8_t v[4];
        for (int c = 0; c < channels; ++c)
            v[c] = static_cast<uint8_t>(spec.bitDepth == 16 ? spec.samples[i + c] >> 8 : spec.samples[i + c]);
        if (channels <= 2)
            rgba.insert(rgba.end(), {v[0], v[0], v[0], channels == 2 ? v[1] : static_cast<uint8_t>(255)});
        else
            rgba.insert(rgba.end(), {v[0], v[1], v[2], channels == 4 ? v[3] : static_cast<uint8_t>(255)});
    }
    return rgba;
}
}  // namespace

TEST(PngDecoder, EveryKindDecodesAsLibpngsReaderOrTheSamplesSay)
{
    PngSpec palette = Spec(13, 7, 3, 8);
    // Indices are cut to the five palette entries; one beyond the palette would make the file
    // invalid. The transparency list is shorter than the palette, and PNG treats the entries it
    // leaves out as opaque.
    for (uint16_t& index : palette.samples)
        index %= 5;
    palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 200, 100, 50};
    palette.transparency = {0, 128, 255};
    PngSpec palette4 = Spec(9, 5, 3, 4);
    for (uint16_t& index : palette4.samples)
        index %= 4;
    palette4.palette = {1, 2, 3, 40, 50, 60, 200, 210, 220, 255, 255, 255};
    palette4.transparency = {7};
    PngSpec interlaced = Spec(17, 11, 2, 8);
    interlaced.interlaced = true;
    struct Case
    {
        const char* name;
        PngSpec spec;
    };
    const Case cases[] = {
        {"palette with transparency", palette},
        {"4-bit palette, one transparent entry", palette4},
        {"16-bit RGB", Spec(6, 4, 2, 16)},
        {"16-bit RGBA", Spec(5, 3, 6, 16)},
        {"8-bit grey", Spec(7, 6, 0, 8)},
        {"2-bit grey", Spec(10, 3, 0, 2)},
        {"16-bit grey with alpha", Spec(4, 4, 4, 16)},
        {"RGBA", Spec(8, 2, 6, 8)},
        {"interlaced RGB", interlaced},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = WritePng(c.spec);
        int oracleWidth = 0, oracleHeight = 0;
        std::vector<uint8_t> expected = DecodePngRGBA(file, oracleWidth, oracleHeight);
        ASSERT_FALSE(expected.empty());
        // The oracle still supplies the size for 16-bit files; only its pixels are replaced.
        if (c.spec.bitDepth == 16)
            expected = ExpectedRGBA(c.spec);
        int width = 0, height = 0;
        const std::vector<uint8_t> rgba = Decode<PngDecoder>(file, kTexFormatRGBA32, 4, false, width, height);
        ASSERT_EQ(oracleWidth, width);
        ASSERT_EQ(oracleHeight, height);
        EXPECT_EQ(expected, rgba);
    }
}

TEST(PngDecoder, PixelOrdersAndTheRowFlip)
{
    const std::vector<uint8_t> file = WritePng(Spec(3, 2, 6, 8));
    int width, height;
    const std::vector<uint8_t> rgba = Decode<PngDecoder>(file, kTexFormatRGBA32, 4, false, width, height);
    const std::vector<uint8_t> argb = Decode<PngDecoder>(file, kTexFormatARGB32, 4, false, width, height);
    const std::vector<uint8_t> bgra = Decode<PngDecoder>(file, kTexFormatBGRA32, 4, false, width, height);
    const std::vector<uint8_t> flipped = Decode<PngDecoder>(file, kTexFormatRGBA32, 4, true, width, height);
    // 3 x 2 pixels of 4 bytes. The loop below runs over this size, so an empty result must stop
    // the test here.
    ASSERT_EQ(24u, rgba.size());
    for (size_t p = 0; p < rgba.size(); p += 4)
    {
        EXPECT_EQ((std::vector<uint8_t>{rgba[p + 3], rgba[p], rgba[p + 1], rgba[p + 2]}), std::vector<uint8_t>(argb.begin() + p, argb.begin() + p + 4));
        EXPECT_EQ((std::vector<uint8_t>{rgba[p + 2], rgba[p + 1], rgba[p], rgba[p + 3]}), std::vector<uint8_t>(bgra.begin() + p, bgra.begin() + p + 4));
    }
    // The file's first row is the image's last.
    EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.begin() + 12), std::vector<uint8_t>(flipped.begin() + 12, flipped.end()));
    // No alpha in the file: 255 after the colour, or before it for ARGB.
    const std::vector<uint8_t> rgbFile = WritePng(Spec(2, 1, 2, 8));
    const std::vector<uint8_t> opaque = Decode<PngDecoder>(rgbFile, kTexFormatARGB32, 4, false, width, height);
    EXPECT_EQ(255, opaque[0]);
    EXPECT_EQ(255, opaque[4]);
    // A format with other than four bytes is not decoded.
    LogCapture quiet;
    EXPECT_TRUE(Decode<PngDecoder>(file, kTexFormatRGB24, 3, false, width, height).empty());
}

TEST(PngDecoder, AGammaChunkIsCorrectedToAScreenGammaOf2)
{
    PngSpec spec = Spec(16, 1, 0, 8);
    spec.gamma = 1.0 / 2.0;
    int width, height;
    // A file made for gamma 2 on a gamma-2 screen: unchanged.
    const std::vector<uint8_t> same = Decode<PngDecoder>(WritePng(spec), kTexFormatRGBA32, 4, false, width, height);
    // A linear file on a gamma-2 screen is raised to 1 / (1.0 * 2) = 0.5: sample 37 becomes 255 *
    // sqrt(37 / 255), about 97. The tolerances leave room for rounding.
    spec.gamma = 1.0;
    const std::vector<uint8_t> linear = Decode<PngDecoder>(WritePng(spec), kTexFormatRGBA32, 4, false, width, height);
    for (int x = 0; x < 16; ++x)
    {
        const int value = spec.samples[x];
        EXPECT_NEAR(value, same[x * 4], 1) << x;
        EXPECT_NEAR(255.0 * std::pow(value / 255.0, 0.5), linear[x * 4], 1.5) << x;
    }
}

TEST(JpegDecoder, DecodesAsLibjpegAndImageMagickDoAndInEveryOrder)
{
    // Sides that are not multiples of 8 leave partly filled blocks at the right and bottom edges.
    const int width = 37, height = 23;
    std::vector<uint8_t> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgb.insert(rgb.end(), {static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 11), static_cast<uint8_t>((x ^ y) * 5)});
    const std::vector<uint8_t> file = WriteJpeg(rgb, width, height, 90);
    int oracleWidth = 0, oracleHeight = 0;
    // The reference comes from the same library, so its bytes must match exactly. ImageMagick, run
    // as a separate program, may differ by up to 2 in a byte.
    const std::vector<uint8_t> expected = DecodeJpegRGB(file, oracleWidth, oracleHeight);
    int w, h;
    const std::vector<uint8_t> decoded = Decode<JpegDecoder>(file, kTexFormatRGB24, 3, false, w, h);
    ASSERT_EQ(width, w);
    ASSERT_EQ(height, h);
    EXPECT_EQ(expected, decoded);

    const std::string path = ScratchFolder() + "/decoders.jpg";
    ASSERT_TRUE(WriteFile(path, file));
    std::string magick;
    ASSERT_EQ(0, RunCommand(std::string(VEZOD_IMAGEMAGICK_CONVERT) + " " + path + " -depth 8 rgb:" + path + ".rgb", &magick)) << magick;
    const std::vector<uint8_t> byMagick = ReadFile(path + ".rgb");
    // The raw output has no header, so its size must be width * height * 3. Checking that first
    // keeps the comparison below within both arrays.
    ASSERT_EQ(decoded.size(), byMagick.size());
    int largest = 0;
    for (size_t i = 0; i < decoded.size(); ++i)
        largest = std::max(largest, std::abs(decoded[i] - byMagick[i]));
    EXPECT_LE(largest, 2);

    // One decode covers both the ARGB order and the flip: row y of the plain picture is row 22 - y
    // here. JPEG has no alpha, so 255 is expected in front.
    const std::vector<uint8_t> argb = Decode<JpegDecoder>(file, kTexFormatARGB32, 4, true, w, h);
    const std::vector<uint8_t> bgr = Decode<JpegDecoder>(file, kTexFormatBGR24, 3, false, w, h);
    for (int y = 0; y < height; y += 5)
        for (int x = 0; x < width; x += 6)
        {
            const uint8_t* top = &decoded[(static_cast<size_t>(y) * width + x) * 3];
            const uint8_t* flippedPixel = &argb[(static_cast<size_t>(height - 1 - y) * width + x) * 4];
            EXPECT_EQ((std::vector<uint8_t>{255, top[0], top[1], top[2]}), std::vector<uint8_t>(flippedPixel, flippedPixel + 4));
            EXPECT_EQ(top[2], bgr[(static_cast<size_t>(y) * width + x) * 3]);
        }
}

TEST(JpegDecoder, ATruncatedFileEndsAtTheInsertedMarker)
{
    const int width = 64, height = 64;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>(i * 13 % 251);
    const std::vector<uint8_t> file = WriteJpeg(rgb, width, height, 80);
    int w, h;
    const std::vector<uint8_t> whole = Decode<JpegDecoder>(file, kTexFormatRGB24, 3, false, w, h);
    // Cut in the middle of the scan: the library warns of a premature end and
    // fills the rest; the top rows are those of the whole file.
    const std::vector<uint8_t> half(file.begin(), file.begin() + file.size() * 2 / 3);
    // Capturing starts after the whole file was decoded, so the warning looked for below comes
    // from the cut one.
    LogCapture log;
    const std::vector<uint8_t> cut = Decode<JpegDecoder>(half, kTexFormatRGB24, 3, false, w, h);
    ASSERT_EQ(whole.size(), cut.size());
    // The first 8 rows are compared, 64 * 3 * 8 = 1536 bytes, whose data lies well before the cut.
    EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + width * 3 * 8, cut.begin()));
    EXPECT_TRUE(log.Contains("JPEG: ")) << "the library's warning reaches the log";
}

TEST(ImageDecoders, BadFilesFailWithTheLibrariesMessagesInTheLog)
{
    const std::vector<uint8_t> png = WritePng(Spec(8, 8, 2, 8));
    std::vector<uint8_t> truncatedPng(png.begin(), png.begin() + png.size() / 2);
    std::vector<uint8_t> notPng = {0x89, 'N', 'O', 'T', 'A', 'P', 'N', 'G', 0, 0, 0, 0};
    // A valid header declaring 16385 x 16385: refused before any row is read.
    const std::vector<uint8_t> tooWide = PngHeaderOnly(16385, 16385, 6, 8);
    std::vector<uint8_t> jpeg = WriteJpeg(std::vector<uint8_t>(8 * 8 * 3, 100), 8, 8, 50);
    // The frame header's width patched to 30000, beyond the texture limit.
    std::vector<uint8_t> wideJpeg = jpeg;
    // The marker 0xFF 0xC0 is followed by two bytes of length, one of precision and two of height,
    // which puts the width at offsets 7 and 8, high byte first. 30000 is stored as 0x75 0x30. The
    // loop bound keeps offset 8 within the file.
    for (size_t i = 0; i + 8 < wideJpeg.size(); ++i)
        if (wideJpeg[i] == 0xFF && wideJpeg[i + 1] == 0xC0)
        {
            wideJpeg[i + 7] = 30000 >> 8;
            wideJpeg[i + 8] = 30000 & 0xFF;
            break;
        }
    std::vector<uint8_t> garbageJpeg = {0xFF, 0xD8, 0xFF, 0x12, 0x34};
    // Files are held by address: the vectors must outlive the table, and the loop can single out
    // the wide JPEG by comparing pointers.
    struct Case
    {
        const char* name;
        const std::vector<uint8_t>* file;
        bool jpegDecoder;
    };
    const Case cases[] = {
        {"half a PNG", &truncatedPng, false},        {"0x89 without a PNG", &notPng, false}, {"a PNG 16385 square", &tooWide, false},
        {"a JPEG 30000 wide", &wideJpeg, true},      {"JPEG garbage", &garbageJpeg, true},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // Starting from -1 shows that the 0 x 0 checked below came from the decoder and was not
        // left over.
        int width = -1, height = -1;
        const std::vector<uint8_t> pixels = c.jpegDecoder ? Decode<JpegDecoder>(*c.file, kTexFormatRGB24, 3, false, width, height)
                                                          : Decode<PngDecoder>(*c.file, kTexFormatRGBA32, 4, false, width, height);
        EXPECT_TRUE(pixels.empty()) << c.name;
        EXPECT_EQ(0, width) << c.name;
        EXPECT_EQ(0, height) << c.name;
        // The wide JPEG has to fail with no pixels and no size like the others, but no error in
        // the log is required of it.
        if (c.file != &wideJpeg)
        {
            EXPECT_FALSE(log.Errors().empty()) << c.name;
        }
    }
    // Null data of length 0 must leave the decoder in its error state, without a decode being
    // tried.
    PngDecoder nothing;
    nothing.SetData(nullptr, 0);
    EXPECT_TRUE(nothing.HasError());
}
