// PNG and JPEG encoding: colour types by alpha, the row order, files pngcheck
// accepts, JPEG output in 65,535-byte blocks, and encoder errors that return
// instead of ending the process.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/ImageFiles/ImageFileEncoding.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Textures/Support/ImageFileFixtures.h"

using namespace imagefixtures;

namespace
{
// An image of the format whose pixels tell their position.
void Pattern(Image& image, int width, int height, TextureFormat format)
{
    // Draws the pattern in RGBA first and lets the blit convert it, so each format gets its pixels
    // from one source. Alpha falls with x, from 255 to 201 at width 19, so a lost or misplaced
    // alpha shows.
    Image rgba(width, height, kTexFormatRGBA32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = rgba.GetRowPtr(y) + x * 4;
            p[0] = static_cast<uint8_t>(x * 9);
            p[1] = static_cast<uint8_t>(y * 13);
            p[2] = static_cast<uint8_t>((x + y) * 5);
            p[3] = static_cast<uint8_t>(255 - x * 3);
        }
    image.SetImage(width, height, format, true);
    image.BlitImage(rgba, ImageReference::kBlitCopy);
}

// A failed ASSERT here leaves only this helper; the calling test goes on.
void ExpectPngcheckPasses(const std::vector<uint8_t>& file, const char* name)
{
    std::string fileName = name;
    // The path goes unquoted into a command line, where a space from a format's name would split
    // it.
    for (char& c : fileName)
        if (c == ' ')
            c = '-';
    const std::string path = ScratchFolder() + "/" + fileName + ".png";
    ASSERT_TRUE(WriteFile(path, file));
    std::string output;
    EXPECT_EQ(0, RunCommand(std::string(VEZOD_PNGCHECK) + " -q " + path, &output)) << output;
}
}  // namespace

TEST(PngEncoding, ColourTypeFollowsAlphaRowsGoLastFirstAndFilesPassPngcheck)
{
    struct Case
    {
        TextureFormat format;
        int colorType;
        // When false, the decoded alpha must be 255 whatever the pattern held.
        bool alpha;
    };
    const Case cases[] = {{kTexFormatRGB24, 2, false}, {kTexFormatRGBA32, 6, true}, {kTexFormatARGB32, 6, true}, {kTexFormatRGB565, 2, false},
                          {kTexFormatAlpha8, 6, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(GetTextureFormatString(c.format));
        Image image;
        Pattern(image, 19, 7, c.format);
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        ASSERT_TRUE(ConvertImageToPNGBuffer(image, buffer));
        // The pixels take at most 19 * 7 * 4 = 532 bytes, so this capacity reflects a minimum
        // reservation rather than the need of so small a picture.
        EXPECT_GE(buffer.capacity(), 4096u);
        const std::vector<uint8_t> file(buffer.begin(), buffer.end());
        int width, height, colorType, bitDepth;
        ASSERT_TRUE(ReadPngHeader(file, width, height, colorType, bitDepth));
        EXPECT_EQ(19, width);
        EXPECT_EQ(7, height);
        EXPECT_EQ(c.colorType, colorType);
        EXPECT_EQ(8, bitDepth);
        ExpectPngcheckPasses(file, GetTextureFormatString(c.format));
        // Decoded by libpng, the file's first row is the image's last.
        int w, h;
        const std::vector<uint8_t> decoded = DecodePngRGBA(file, w, h);
        // The expectation starts from the converted image, not from the pattern, so precision lost
        // on the way to RGB565 is on both sides.
        Image expected(19, 7, kTexFormatRGBA32);
        expected.BlitImage(image, ImageReference::kBlitCopy);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 19; ++x)
            {
                const uint8_t* want = expected.GetRowPtr(6 - y) + x * 4;
                const uint8_t* got = &decoded[(static_cast<size_t>(y) * 19 + x) * 4];
                ASSERT_EQ(want[0], got[0]) << x << "," << y;
                ASSERT_EQ(want[1], got[1]) << x << "," << y;
                ASSERT_EQ(want[2], got[2]) << x << "," << y;
                ASSERT_EQ(c.alpha ? want[3] : 255, got[3]) << x << "," << y;
            }
    }
}

TEST(PngEncoding, AFileIsWrittenAndNothingIsEncodedFromAnImageWithoutPixels)
{
    const std::string path = ScratchFolder() + "/file.png";
    Image image;
    Pattern(image, 5, 5, kTexFormatRGB24);
    ASSERT_TRUE(ConvertImageToPNGFile(image, path));
    ExpectPngcheckPasses(ReadFile(path), "file-again");
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    EXPECT_FALSE(ConvertImageToPNGBuffer(ImageReference(), buffer));
    EXPECT_TRUE(buffer.empty());
    // This image was encoded to a file above, so what fails here is the path, whose folder does
    // not exist.
    EXPECT_FALSE(ConvertImageToPNGFile(image, ScratchFolder() + "/no/such/folder/x.png"));
}

TEST(JpegEncoding, OutputComesIn65535ByteBlocksAndDecodesCloseToTheSource)
{
    const int width = 512, height = 512;
    Image image(width, height, kTexFormatRGB24);
    uint32_t state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
        {
            // A fixed-seed generator adds 0 to 15, its top four bits, to a gradient. The noise
            // compresses badly, which makes the file long enough for more than one block, and each
            // run gets the same image.
            state = state * 1664525u + 1013904223u;
            image.GetRowPtr(y)[x] = static_cast<uint8_t>((x / 3 + y) / 4 + (state >> 28));
        }
    std::vector<size_t> blocks;
    std::vector<uint8_t> file;
    struct Sink
    {
        std::vector<size_t>* blocks;
        std::vector<uint8_t>* file;
    } sink = {&blocks, &file};
    // The lambda captures nothing, so it converts to a plain function pointer; the two vectors
    // reach it through the user pointer.
    ASSERT_TRUE(ConvertBufferToJPGBuffer(image.GetImageData(), width, height, image.GetRowBytes(), 100, &sink, [](void* user, const uint8_t* bytes, size_t count) {
        Sink* s = static_cast<Sink*>(user);
        s->blocks->push_back(count);
        s->file->insert(s->file->end(), bytes, bytes + count);
    }));
    // With a single block the loop below would check nothing.
    ASSERT_GE(blocks.size(), 2u);
    for (size_t i = 0; i + 1 < blocks.size(); ++i)
        EXPECT_EQ(65535u, blocks[i]) << i;
    EXPECT_LT(blocks.back(), 65535u);
    // The library writing the same rows top first gives the same file.
    std::vector<uint8_t> topFirst;
    // The encoder starts with the image's last row, so the rows are gathered from the bottom up.
    // Each is cut to width * 3 bytes, leaving out any padding that GetRowBytes includes.
    for (int y = height - 1; y >= 0; --y)
        topFirst.insert(topFirst.end(), image.GetRowPtr(y), image.GetRowPtr(y) + width * 3);
    EXPECT_TRUE(file == WriteJpeg(topFirst, width, height, 100));
    int w, h;
    const std::vector<uint8_t> decoded = DecodeJpegRGB(file, w, h);
    ASSERT_EQ(static_cast<size_t>(width) * height * 3, decoded.size());
    double error = 0.0;
    for (size_t i = 0; i < decoded.size(); ++i)
    {
        const double d = decoded[i] - topFirst[i];
        error += d * d;
    }
    // This is the peak signal-to-noise ratio: more than 25 dB means a mean squared error under
    // about 206.
    EXPECT_GT(10.0 * std::log10(255.0 * 255.0 / (error / decoded.size())), 25.0);
    // Qualities outside 1..100 reach the library, which limits them (and warns
    // that such tables are not baseline).
    LogCapture warnings;
    for (int quality : {-5, 0, 150})
    {
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        Image image;
        Pattern(image, 16, 16, kTexFormatARGB32);
        EXPECT_TRUE(ConvertImageToJPGBuffer(image, buffer, quality)) << quality;
    }
}

TEST(JpegEncoding, ALibraryErrorIsLoggedAndFailsTheEncode)
{
    // Taller than the library's largest side: its error would end the process
    // with the library's own exit.
    Image tall(1, 70000, kTexFormatRGB24);
    LogCapture log;
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    EXPECT_FALSE(ConvertImageToJPGBuffer(tall, buffer, 75));
    // The failure must come back as a return value, with no partial file left in the buffer for a
    // caller to use.
    EXPECT_TRUE(buffer.empty());
    EXPECT_TRUE(log.Contains("JPEG: ")) << "the library's message is logged";
}

TEST(ImageFileEncoding, TheBufferGrowsToTheNeedOrHalfAgainItsCapacity)
{
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // Growth takes the larger of the need and 1.5 times the capacity. From 100, a need of 120
    // gives 150; at 130 bytes nothing grows; a need of 230 exceeds 225, so the capacity becomes
    // exactly 230.
    buffer.reserve(100);
    const std::vector<uint8_t> bytes(120, 7);
    WriteToBufferFunc(&buffer, bytes.data(), 120);
    EXPECT_EQ(150u, buffer.capacity());
    WriteToBufferFunc(&buffer, bytes.data(), 10);
    EXPECT_EQ(150u, buffer.capacity());
    WriteToBufferFunc(&buffer, bytes.data(), 100);
    EXPECT_EQ(230u, buffer.capacity());
    EXPECT_EQ(230u, buffer.size());
}
