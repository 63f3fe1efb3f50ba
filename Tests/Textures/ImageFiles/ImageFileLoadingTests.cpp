// PNG and JPEG files loaded into 2D textures: the formats chosen, the error
// image for anything else, compression to DXT5, what a matching texture keeps,
// the readable flag, and the load from a download handler's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/ImageFiles/ImageFileLoading.h"
#include "Runtime/Textures/Texture2D/SharedTextureStorage.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Textures/Support/ImageFileFixtures.h"
#include "Tests/Textures/Support/TextureTestSupport.h"

using namespace imagefixtures;

namespace
{
// Test pictures are built in memory from fixed patterns, so a test can work out the texel it
// expects by hand. None of these helpers touches a texture except ExpectErrorImage, which only
// reads one.
class ImageFileLoadingTest : public TextureClassTest
{
protected:
    // Colour type 2 is plain RGB, three samples to a pixel and no alpha, so any alpha a test finds
    // in the texture was filled in by the loader.
    static std::vector<uint8_t> RGBPng(int width, int height)
    {
        PngSpec spec;
        spec.width = width;
        spec.height = height;
        spec.colorType = 2;
        // Samples run row by row from the file's top row. In a 5 x 3 picture the top row starts
        // with sample 0, value 0, and the bottom row with sample 30, value 210, so a picture that
        // was not flipped shows up in the red of the first column.
        for (int i = 0; i < width * height * 3; ++i)
            spec.samples.push_back(static_cast<uint16_t>(i * 7 % 256));
        return WritePng(spec);
    }
    // JPEG is lossy, so the picture is one flat grey and the tests compare only its format and
    // size, not its texels.
    static std::vector<uint8_t> Jpeg(int width, int height)
    {
        std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3, 128);
        return WriteJpeg(rgb, width, height, 90);
    }
    // The width and format are asserted first because memcmp reads the whole error image's length
    // from the texture. A failing ASSERT leaves this helper only; the calling test carries on.
    void ExpectErrorImage(Texture2D& texture)
    {
        ASSERT_EQ(8, texture.GetDataWidth());
        ASSERT_EQ(kTexFormatRGB24, texture.GetDataFormat());
        EXPECT_FALSE(texture.HasMipMap());
        EXPECT_EQ(0, std::memcmp(kDummyErrorImage.data(), texture.GetRawImageData(0), kDummyErrorImage.size()));
    }
};
}  // namespace

TEST_F(ImageFileLoadingTest, TheErrorImageIsAWhiteQuestionMarkInRed)
{
    // Row 7 (the top) has red in columns 2 to 5; row 2 none.
    for (int x = 0; x < 8; ++x)
    {
        // Rows are stored bottom first with three bytes a pixel, so the top row starts at byte 7 *
        // 8 * 3 = 168.
        const uint8_t* top = &kDummyErrorImage[(7 * 8 + x) * 3];
        // White and red both have 255 in the red byte, so green is the byte that tells them apart.
        EXPECT_EQ(x >= 2 && x <= 5 ? 0 : 255, top[1]) << x;
        EXPECT_EQ(255, top[0]);
        EXPECT_EQ(255, kDummyErrorImage[(2 * 8 + x) * 3 + 1]) << x;
    }
    EXPECT_EQ(0, kDummyErrorImage[(0 * 8 + 3) * 3 + 2]);
}

TEST_F(ImageFileLoadingTest, AnythingThatIsNoPictureLoadsTheErrorImageAndSucceeds)
{
    const std::vector<uint8_t> png = RGBPng(8, 8);
    // This file starts as a proper PNG and breaks off halfway, so the decoder fails after it has
    // begun, unlike the next ones, which are wrong from their first bytes.
    const std::vector<uint8_t> halfPng(png.begin(), png.begin() + png.size() / 2);
    const std::vector<uint8_t> notPng = {0x89, 1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    // FF D8 is the JPEG start marker, so the bytes look like a JPEG at first but no usable segment
    // follows.
    const std::vector<uint8_t> jpegGarbage = {0xFF, 0xD8, 0xFF, 0xFF};
    const std::vector<uint8_t>* files[] = {&halfPng, &notPng, &text, &jpegGarbage};
    for (const std::vector<uint8_t>* file : files)
    {
        LogCapture quiet;
        Texture2D* texture = NewTexture2D();
        EXPECT_TRUE(LoadMemoryBufferIntoTexture(*texture, file->data(), file->size(), kLoadImageUncompressed, false));
        ExpectErrorImage(*texture);
    }
    Texture2D* empty = NewTexture2D();
    // A null pointer with length 0 counts as a file that is no picture: the load still returns
    // true, so callers cannot tell the error image from the return value.
    EXPECT_TRUE(LoadMemoryBufferIntoTexture(*empty, nullptr, 0, kLoadImageUncompressed, false));
    ExpectErrorImage(*empty);
    // A header that declares more than the texture limit: refused before any
    // pixel storage is made for it.
    const std::vector<uint8_t> hugeFile = PngHeaderOnly(16385, 16385, 6, 16);
    // Colour type 6 at 16 bits takes 8 bytes a pixel, so the declared picture would need 16385 *
    // 16385 * 8 = 2,147,745,800 bytes, more than a signed 32-bit count can hold.
    LogCapture log;
    Texture2D* refused = NewTexture2D();
    EXPECT_TRUE(LoadMemoryBufferIntoTexture(*refused, hugeFile.data(), hugeFile.size(), kLoadImageUncompressed, false));
    ExpectErrorImage(*refused);
    // Only the prefix is compared, so the rest of the message may change without breaking the
    // test.
    EXPECT_TRUE(log.Contains("PNG: "));
}

TEST_F(ImageFileLoadingTest, JpegsGiveRGB24PngsARGB32AndCompressionDXT5)
{
    Texture2D* fromJpeg = NewTexture2D();
    const std::vector<uint8_t> jpeg = Jpeg(16, 8);
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(*fromJpeg, jpeg.data(), jpeg.size(), kLoadImageUncompressed, false));
    EXPECT_EQ(kTexFormatRGB24, fromJpeg->GetDataFormat());
    EXPECT_EQ(16, fromJpeg->GetDataWidth());
    Texture2D* fromPng = NewTexture2D();
    const std::vector<uint8_t> png = RGBPng(5, 3);
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(*fromPng, png.data(), png.size(), kLoadImageUncompressed, false));
    EXPECT_EQ(kTexFormatARGB32, fromPng->GetDataFormat());
    // The file has no alpha, so the loader must fill in 1. Texel (4, 2) is the last column of the
    // texture's top row.
    EXPECT_EQ(1.0f, fromPng->GetPixel(0, 4, 2).a);
    // The file's first row is the texture's last.
    EXPECT_NEAR(0.0f, fromPng->GetPixel(0, 0, 2).r, 1e-6f);
    for (const std::vector<uint8_t>* file : {&jpeg, &png})
    {
        // The texture starts at 4 x 4, a size neither file has, so the load has to change it while
        // keeping its mip setting. The 5 x 3 picture also covers sides that are no multiple of
        // DXT5's 4 x 4 block.
        Texture2D* compressed = NewTexture2D();
        ASSERT_TRUE(compressed->InitTexture(4, 4, kTexFormatDXT5, Texture2D::kMipmapMask));
        ASSERT_TRUE(LoadMemoryBufferIntoTexture(*compressed, file->data(), file->size(), kLoadImageDXTCompressDithered, false));
        EXPECT_EQ(kTexFormatDXT5, compressed->GetDataFormat());
        EXPECT_TRUE(compressed->HasMipMap());
    }
    // Without DXT support the request is not honoured.
    gGraphicsCaps.hasS3TCCompression = false;
    // This part comes last because the capability cleared above is global and the loop needs it
    // set.
    Texture2D* plain = NewTexture2D();
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(*plain, png.data(), png.size(), kLoadImageDXTCompress, false));
    EXPECT_EQ(kTexFormatARGB32, plain->GetDataFormat());
}

TEST_F(ImageFileLoadingTest, AMatchingTextureKeepsItsStorageAndAnotherSizeKeepsTheMipSetting)
{
    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(texture->InitTexture(5, 3, kTexFormatARGB32, Texture2D::kMipmapMask));
    // Size and format already match what the 5 x 3 PNG decodes to. The storage pointer is kept to
    // show that the pixels are written into the existing storage instead of a new one.
    const SharedTextureStorage* storage = texture->GetSharedTextureData();
    const std::vector<uint8_t> png = RGBPng(5, 3);
    ASSERT_TRUE(LoadMemoryBufferIntoTextureInternal(*texture, png.data(), png.size(), kLoadImageUncompressed, false));
    EXPECT_EQ(storage, texture->GetSharedTextureData());
    const std::vector<uint8_t> larger = RGBPng(9, 9);
    // The last argument gives up the readable copy: afterwards the texture is neither readable nor
    // reloadable. The new size, 9 x 9, rules out the old storage.
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(*texture, larger.data(), larger.size(), kLoadImageUncompressed, true));
    EXPECT_EQ(9, texture->GetDataWidth());
    EXPECT_TRUE(texture->HasMipMapOption());
    EXPECT_FALSE(texture->IsReadable());
    EXPECT_TRUE(texture->IsUnreloadable());
}

TEST_F(ImageFileLoadingTest, PalettesSixteenBitAndGreyFilesKeepWhatTheyMean)
{
    // Samples are indices here: 0 is red and 1 is blue. The transparency list has one entry for
    // two colours, and PNG treats the entries left out as opaque, so pixel 0 gets alpha 64 and
    // pixel 1 gets 255.
    PngSpec palette;
    palette.width = 2;
    palette.height = 1;
    palette.colorType = 3;
    palette.samples = {0, 1};
    palette.palette = {255, 0, 0, 0, 0, 255};
    palette.transparency = {64};
    // Three 16-bit samples are reduced to 8 bits: 0xFFFF becomes 255, 0x8000 becomes 128 and
    // 0x0100 becomes 1.
    PngSpec deep;
    deep.width = 1;
    deep.height = 1;
    deep.colorType = 2;
    deep.bitDepth = 16;
    deep.samples = {0xFFFF, 0x8000, 0x0100};
    PngSpec grey;
    grey.width = 1;
    grey.height = 1;
    grey.colorType = 0;
    grey.samples = {77};
    Texture2D* a = NewTexture2D();
    Texture2D* b = NewTexture2D();
    Texture2D* c = NewTexture2D();
    const std::vector<uint8_t> pa = WritePng(palette), pb = WritePng(deep), pc = WritePng(grey);
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(*a, pa.data(), pa.size(), kLoadImageUncompressed, false));
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(*b, pb.data(), pb.size(), kLoadImageUncompressed, false));
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(*c, pc.data(), pc.size(), kLoadImageUncompressed, false));
    EXPECT_NEAR(64.0f / 255.0f, a->GetPixel(0, 0, 0).a, 1e-6f);
    EXPECT_EQ(1.0f, a->GetPixel(0, 1, 0).a);
    EXPECT_EQ(1.0f, a->GetPixel(0, 1, 0).b);
    EXPECT_NEAR(128.0f / 255.0f, b->GetPixel(0, 0, 0).g, 1e-6f);
    EXPECT_NEAR(1.0f / 255.0f, b->GetPixel(0, 0, 0).b, 1e-6f);
    const ColorRGBAf g = c->GetPixel(0, 0, 0);
    EXPECT_NEAR(77.0f / 255.0f, g.r, 1e-6f);
    // Exact equality holds because the one grey sample is copied to red, green and blue, which
    // then convert to the same float.
    EXPECT_EQ(g.r, g.g);
    EXPECT_EQ(g.r, g.b);
}

TEST_F(ImageFileLoadingTest, ADownloadThreadGetsATextureTheMainThreadWokeAndUploaded)
{
    CreateJobQueue(1);
    const std::vector<uint8_t> png = RGBPng(4, 4);
    std::atomic<Texture2D*> made{nullptr};
    std::atomic<bool> done{false};
    // The download thread depends on jobs that the loop below runs on the main thread, so joining
    // it at once could wait for ever. It stores the texture before the flag, so once the loop sees
    // the flag, the pointer is there.
    std::thread download([&] {
        made = CreateTextureFromBufferOnBackgroundThread(png.data(), png.size(), false);
        done = true;
    });
    // The main thread's frame: its queued jobs run here.
    while (!done)
        ExecuteOneJobInMainThread();
    // The thread is joined before the job queue is destroyed, so it cannot still be using the
    // queue.
    download.join();
    DestroyJobQueue();
    Texture2D* texture = made;
    ASSERT_NE(nullptr, texture);
    // The loader made this texture, not NewTexture2D, so its ID is entered in the fixture's list
    // by hand.
    m_Made.push_back(texture->GetInstanceID());
    EXPECT_NE(0, texture->GetInstanceID());
    EXPECT_EQ(texture, Object::IDToPointer(texture->GetInstanceID()));
    EXPECT_EQ(4, texture->GetDataWidth());
    EXPECT_TRUE(texture->IsUploaded());
}
