// 2D textures over the recording device: initialisation limits, the device
// size rule, the scaled and padded uploads, the pixel operations with their
// messages, copy on write, compression, resizing, raw data, encoding and
// crunched data.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/Textures/Image/ImagePixelAccess.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/Texture2D/SharedTextureStorage.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Textures/Support/ImageFileFixtures.h"
#include "Tests/Textures/Support/TextureTestSupport.h"
#include "Tools/CrunchPack/CrunchWriter.h"

namespace
{
class Texture2DTest : public TextureClassTest
{
};

// The upload lines for an ID: "UploadTexture2D id dim size hash w h format mips flags usage space".
std::vector<std::string> Fields(const std::string& line)
{
    // Field 0 is the call's name, so the tests below find the byte size at 3, width and height at
    // 5 and 6, the format at 7 and the flags at 9.
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t space; (space = line.find(' ', start)) != std::string::npos; start = space + 1)
        fields.push_back(line.substr(start, space - start));
    // What follows the last space; a line without spaces comes back as one field.
    fields.push_back(line.substr(start));
    return fields;
}
}  // namespace

TEST_F(Texture2DTest, InitialisationRefusesOutOfRangeSizesAndFormatsAndOverflowsSilently)
{
    // One texture goes through the cases in order, so that the refusals after the 16384 x 1
    // success can be seen to leave it alone.
    Texture2D* texture = NewTexture2D();
    struct Case
    {
        // The format is a plain int so that the table can hold numbers that are no valid format,
        // such as 24.
        int width, height, format;
        bool succeeds;
        const char* message;
    };
    // The first two rows sit on either side of the size limit. In the last row both sides are
    // allowed, but 2^14 x 2^14 x 2^4 is 2^32 bytes, one more than 32 bits can express.
    const Case cases[] = {
        {16385, 1, kTexFormatRGBA32, false, "Texture has out of range width / height"},
        {16384, 1, kTexFormatRGBA32, true, nullptr},
        {-4, 4, kTexFormatRGBA32, false, "Texture has out of range width / height"},
        {4, 4, 24, false, "TextureFormat is invalid!"},
        {4, 4, 0, false, "TextureFormat is invalid!"},
        // 16384 x 16384 x 16 bytes does not fit in 32 bits: refused without a word.
        {16384, 16384, kTexFormatRGBAFloat, false, nullptr},
    };
    for (const Case& c : cases)
    {
        // A capture per case, so that an error is matched with the case that raised it.
        LogCapture log;
        EXPECT_EQ(c.succeeds, texture->InitTexture(c.width, c.height, static_cast<TextureFormat>(c.format), 0)) << c.width << " " << c.format;
        // A null message expects an empty log, which makes silence part of the test.
        EXPECT_EQ(c.message != nullptr ? std::vector<std::string>{c.message} : std::vector<std::string>(), log.Errors()) << c.width;
    }
    // A refusal changes nothing: the 16384 x 1 texture is still there.
    EXPECT_EQ(16384, texture->GetDataWidth());
    EXPECT_EQ(kTexFormatRGBA32, texture->GetDataFormat());
}

TEST_F(Texture2DTest, TheDeviceSizeRule)
{
    struct Case
    {
        int npot;
        bool restrictedCompressed;
        int width, height, format, options;
        int deviceWidth, deviceHeight;
        int wrapMode;
    };
    // With npot 0 sizes grow to powers of two: 100 x 60 becomes 128 x 64. With 1 that happens for
    // mip maps, while a texture without them keeps its size and is clamped. With 2 sizes stay, but
    // DXT sides still grow to whole blocks, so 30 becomes 32 and 1 becomes 4. The restricted DXT5
    // row shows powers of two at work: 20 is already a multiple of four, yet it becomes 32.
    const Case cases[] = {
        {0, false, 100, 60, kTexFormatRGBA32, 0, 128, 64, kTexWrapRepeat},
        {1, false, 100, 60, kTexFormatRGBA32, Texture2D::kMipmapMask, 128, 64, kTexWrapRepeat},
        {1, false, 100, 60, kTexFormatRGBA32, 0, 100, 60, kTexWrapClamp},
        {2, false, 100, 60, kTexFormatRGBA32, Texture2D::kMipmapMask, 100, 60, kTexWrapRepeat},
        {2, false, 30, 30, kTexFormatDXT1, 0, 32, 32, kTexWrapRepeat},
        {1, true, 30, 20, kTexFormatDXT5, 0, 32, 32, kTexWrapClamp},
        {2, false, 1, 1, kTexFormatDXT1, 0, 4, 4, kTexWrapRepeat},
    };
    for (const Case& c : cases)
    {
        // Set before the texture is made and initialised; SetUp's value of 2 would otherwise hold
        // for every row. TearDown restores both fields.
        gGraphicsCaps.npot = c.npot;
        gGraphicsCaps.npotRestrictedNoCompressed = c.restrictedCompressed;
        Texture2D* texture = NewTexture2D();
        ASSERT_TRUE(texture->InitTexture(c.width, c.height, static_cast<TextureFormat>(c.format), c.options));
        EXPECT_EQ(c.deviceWidth, texture->GetGLWidth()) << c.npot << " " << c.width;
        EXPECT_EQ(c.deviceHeight, texture->GetGLHeight()) << c.npot << " " << c.width;
        EXPECT_EQ(c.wrapMode, texture->GetSettings().m_WrapMode) << c.npot << " " << c.width;
        // The texel size follows the device size: 1/128, not 1/100, for the first row.
        EXPECT_FLOAT_EQ(1.0f / c.deviceWidth, texture->GetTexelSizeX());
    }
}

TEST_F(Texture2DTest, A30x30DXT1TextureUploadsAScaledRGBACopyAndAPaddedDXT1Copy)
{
    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(texture->InitTexture(30, 30, kTexFormatDXT1, 0));
    // The largest coordinate, 29, gives 232, so both products fit in their byte and do not spill
    // into the next channel.
    const std::vector<uint8_t> blocks = DXT1Blocks(30, 30, [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x * 8) << 8 | y * 8; });
    ASSERT_TRUE(texture->LoadRawTextureData(blocks.data(), blocks.size()));
    // Clears the log so that the counts below cover this upload alone.
    ClearCalls();
    texture->UploadTexture(false);
    // The space after the ID keeps texture 1 from matching the lines of texture 10.
    const std::vector<std::string> scaled = Calls("UploadTexture2D " + std::to_string(texture->GetTextureID().m_ID) + " ");
    const std::vector<std::string> padded = Calls("UploadTexture2D " + std::to_string(texture->GetUnscaledTextureIDField().m_ID) + " ");
    ASSERT_EQ(1u, scaled.size());
    ASSERT_EQ(1u, padded.size());
    const std::vector<std::string> s = Fields(scaled[0]), p = Fields(padded[0]);
    EXPECT_EQ("32", s[5]);
    EXPECT_EQ("32", s[6]);
    EXPECT_EQ(std::to_string(kTexFormatRGBA32), s[7]);
    // The scaled copy is uncompressed: 32 x 32 x 4 is 4096 bytes.
    EXPECT_EQ(std::to_string(32 * 32 * 4), s[3]);
    EXPECT_EQ("32", p[5]);
    EXPECT_EQ(std::to_string(kTexFormatDXT1), p[7]);
    // The padded copy stays in blocks: 8 x 8 of them at 8 bytes is 512 bytes, the same count a 30
    // x 30 picture needs.
    EXPECT_EQ(std::to_string(CalculateImageSize(32, 32, kTexFormatDXT1)), p[3]);
    // Flags 3 (the device may keep the bytes, a new texture) plus 16 (readable).
    EXPECT_EQ("19", s[9]);
    // The padded copy goes up without the readable flag, so its value is 16 lower than the scaled
    // one's.
    EXPECT_EQ("3", p[9]);
    EXPECT_EQ(texture->GetUnscaledTextureIDField(), texture->GetUnscaledTextureID());
    // The storage's reference count is back to the texture's own after the device let go.
    EXPECT_EQ(1, texture->GetSharedTextureData()->GetRefCount());
    // A second upload reuses the device textures: flags 1 (+16).
    ClearCalls();
    texture->UploadTexture(false);
    // 17 is 19 less the 2 that marked a new texture.
    EXPECT_EQ("17", Fields(Calls("UploadTexture2D " + std::to_string(texture->GetTextureID().m_ID) + " ")[0])[9]);
}

TEST_F(Texture2DTest, PixelReadsAndWritesWithTheirMessages)
{
    Texture2D* texture = MakeFilled(4, 4, kTexFormatARGB32);
    {
        LogCapture log;
        // A read of an image that does not exist answers opaque white besides logging the error.
        EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), texture->GetPixel(1, 0, 0));
        EXPECT_EQ(std::vector<std::string>{"GetPixel called on an undefined image (valid values are 0 - 0"}, log.Errors());
    }
    // MakeFilled stored the column in red, so column 3 reads back as 3/255.
    EXPECT_NEAR(3.0f / 255.0f, texture->GetPixel(0, 3, 1).r, 1e-6f);
    // One colour too few changes nothing and says nothing.
    std::vector<ColorRGBA32> colors(15, ColorRGBA32(9, 9, 9, 9));
    {
        LogCapture log;
        texture->SetPixels32(0, colors.data(), 15);
        EXPECT_TRUE(log.Errors().empty());
    }
    // Still the old value: a short array is refused as a whole rather than written as far as it
    // goes.
    EXPECT_NEAR(3.0f / 255.0f, texture->GetPixel(0, 3, 1).r, 1e-6f);
    colors.push_back(ColorRGBA32(9, 9, 9, 9));
    texture->SetPixels32(0, colors.data(), 16);
    EXPECT_NEAR(9.0f / 255.0f, texture->GetPixel(0, 3, 1).r, 1e-6f);
    // A block inside the level, refusals outside it.
    const ColorRGBA32 block[4] = {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(5, 6, 7, 8), ColorRGBA32(9, 10, 11, 12), ColorRGBA32(13, 14, 15, 16)};
    // Fills texels (2, 2) to (3, 3), the last corner that has room for a 2 x 2 block in a 4 x 4
    // level.
    texture->SetPixels32(2, 2, 2, 2, 0, block);
    // Reaches column 4, one past the edge, and is dropped whole.
    texture->SetPixels32(3, 3, 2, 2, 0, block);
    // x plus width overflows a signed int here, so a bounds check that simply adds the two could
    // wrap and let the block through.
    texture->SetPixels32(0x7FFFFFFF, 0, 2, 2, 0, block);
    std::vector<ColorRGBA32> all(16);
    ASSERT_TRUE(texture->GetPixels32(0, all.data(), 16));
    // Texel (3, 3) holds the first block's last colour. Had the block at (3, 3) been clipped
    // instead of refused, its first colour would have left 1 here.
    EXPECT_EQ(13, all[3 * 4 + 3].r);
    // Outside the block the earlier fill of nines is untouched.
    EXPECT_EQ(9, all[0].r);
    {
        LogCapture log;
        // A texture without mip maps has no level 5.
        EXPECT_FALSE(texture->GetPixels(0, 0, 2, 2, 5, all.data()));
        // Room for three colours where a 2 x 2 block needs four.
        EXPECT_FALSE(texture->GetPixels(0, 0, 2, 2, 0, all.data(), 3));
        EXPECT_EQ((std::vector<std::string>{"Invalid mip level", "GetPixels called on an undefined image (valid values are 0 - 0"}), log.Errors());
    }
}

TEST_F(Texture2DTest, GetPixels32OfABlockFormatHandsOutWholeBlocks)
{
    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatDXT5, Texture2D::kMipmapMask));
    std::vector<ColorRGBA32> colors(16);
    {
        LogCapture log;
        // Level 2 of an 8 x 8 texture is 2 x 2 texels, but DXT5 stores it as one 4 x 4 block, so
        // the buffer must hold 16 colours and 15 are refused.
        EXPECT_FALSE(texture->GetPixels32(2, colors.data(), 15));
        EXPECT_EQ(std::vector<std::string>{"GetPixels32 failed: insufficent pixel buffer size (15), must be at least 4 x 4"}, log.Errors());
    }
    EXPECT_TRUE(texture->GetPixels32(2, colors.data(), 16));
    // A 6 x 6 DXT1 level decodes through a padded image.
    Texture2D* odd = NewTexture2D();
    ASSERT_TRUE(odd->InitTexture(6, 6, kTexFormatDXT1, 0));
    // Red in columns 0 to 2 and blue from 3 on, with the low byte of the value as red. Multiplying
    // y by 0 merely keeps the parameter in use.
    const std::vector<uint8_t> blocks = DXT1Blocks(6, 6, [](int x, int y) { return (x < 3 ? 0xFF0000FFu : 0xFFFF0000u) + 0 * y; });
    ASSERT_TRUE(odd->LoadRawTextureData(blocks.data(), blocks.size()));
    std::vector<ColorRGBA32> six(36);
    ASSERT_TRUE(odd->GetPixels32(0, six.data(), 36));
    EXPECT_EQ(255, six[0].r);
    // Column 5 lies in the second block, of which the picture covers just two columns.
    EXPECT_EQ(255, six[5].b);
}

TEST_F(Texture2DTest, ReadPixelsClipsAgainstTheTextureAndTheTargetAndChecksItsArguments)
{
    Texture2D* texture = MakeFilled(64, 64, kTexFormatARGB32);
    // The reads up to EndFrame happen inside a frame, so the message about reading outside one
    // cannot mix with the errors checked here.
    Device().BeginFrame();
    ClearCalls();
    texture->ReadPixels(0, -10, 0, 50, 8, 0, 0, false, false);
    // Ten of the 50 columns lie left of the target, which leaves 40 starting at 0. The destination
    // stays at 0 and does not move right by the ten cut off.
    EXPECT_EQ(std::vector<std::string>{"ReadbackImage 0 0 40 8 0 0"}, Calls("ReadbackImage"));
    ClearCalls();
    texture->ReadPixels(0, 0, 0, 100, 100, 30, 40, false, false);
    // From (30, 40) a 64 x 64 texture has room for 34 x 24 texels, so the request for 100 x 100
    // shrinks to that.
    EXPECT_EQ(std::vector<std::string>{"ReadbackImage 0 0 34 24 30 40"}, Calls("ReadbackImage"));
    // A 20 x 10 target: the device is asked only for what lies on it, and for
    // nothing when the rectangle starts beyond it.
    {
        RenderSurfaceHandle target = Device().CreateRenderColorSurface(TextureID(), 20, 10, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
        GfxRenderTargetSetup setup;
        setup.color[0] = target;
        setup.colorCount = 1;
        Device().SetRenderTargets(setup);
        ClearCalls();
        texture->ReadPixels(0, 8, 4, 50, 50, 0, 0, false, false);
        texture->ReadPixels(0, 25, 0, 8, 8, 0, 0, false, false);
        // From (8, 4) a 20 x 10 target has 12 x 6 pixels left. The second read starts at column 25
        // and adds no line.
        EXPECT_EQ(std::vector<std::string>{"ReadbackImage 8 4 12 6 0 0"}, Calls("ReadbackImage"));
        // The surface is unbound before it is destroyed, so the device is not left with a dead
        // target.
        Device().SetRenderTargets(GfxRenderTargetSetup());
        Device().DestroyRenderSurface(target);
    }
    ClearCalls();
    struct Case
    {
        int image, x, y, width, height, destinationX, destinationY;
        const char* message;
    };
    // Destination 64 is the first column outside the texture. Unlike an oversized source
    // rectangle, these arguments are reported and not clipped.
    const Case cases[] = {
        {0, 0, 0, 4, 4, -1, 0, "Trying to read pixels out of bounds"},
        {0, 0, 0, 4, 4, 64, 0, "Trying to read pixels out of bounds"},
        {0, 0, 0, -4, 4, 0, 0, "Negative read pixels rectangle width|height"},
        {1, 0, 0, 4, 4, 0, 0, "ReadPixels called on undefined image 1 (valid values are 0 - 0"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        ClearCalls();
        texture->ReadPixels(c.image, c.x, c.y, c.width, c.height, c.destinationX, c.destinationY, false, false);
        EXPECT_EQ(std::vector<std::string>{c.message}, log.Errors());
        // The arguments are checked before the device is asked for anything.
        EXPECT_TRUE(Calls("ReadbackImage").empty());
    }
    Texture2D* rgba = MakeFilled(4, 4, kTexFormatRGBA32);
    {
        LogCapture log;
        rgba->ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
        EXPECT_EQ(std::vector<std::string>{"Unsupported texture format for ReadPixels - needs to be ARGB32, RGB24, RGBAFloat or RGBAHalf"}, log.Errors());
    }
    // Outside a frame, with no render texture, the read is reported and goes on.
    Device().EndFrame();
    LogCapture log;
    ClearCalls();
    texture->ReadPixels(0, 0, 0, 4, 4, 0, 0, true, false);
    EXPECT_EQ(std::vector<std::string>{"ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame."}, log.Errors());
    // Unlike the refusals above, this error does not stop the read.
    EXPECT_EQ(1u, Calls("ReadbackImage").size());
}

TEST_F(Texture2DTest, ApplyCanDropTheCPUCopyAndTheUnreadableTextureSaysSo)
{
    Texture2D* texture = MakeFilled(4, 4, kTexFormatARGB32, Texture2D::kMipmapMask);
    texture->Apply(true, true);
    EXPECT_FALSE(texture->IsReadable());
    EXPECT_TRUE(texture->IsUnreloadable());
    EXPECT_EQ(nullptr, texture->GetSharedTextureData());
    // The pixels reached the device before the CPU copy was dropped.
    EXPECT_FALSE(Calls("UploadTexture2D").empty());
    LogCapture log;
    // An unreadable texture gives the same opaque white as an undefined image; 'Tex' in the
    // message is NewTexture2D's default name.
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), texture->GetPixel(0, 0, 0));
    EXPECT_EQ(std::vector<std::string>{"Texture 'Tex' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
                                       "readable in the Texture Import Settings."},
              log.Errors());
    // An unreloadable texture stays on the device through a reload.
    ClearCalls();
    // With the CPU copy gone the device holds the pixels alone, so deleting its texture here would
    // lose the picture for good.
    texture->UnloadFromGfxDevice(false);
    texture->UploadToGfxDevice();
    EXPECT_TRUE(Calls("DeleteTexture").empty());
    EXPECT_TRUE(Calls("UploadTexture2D").empty());
}

TEST_F(Texture2DTest, WritersCopySharedStorageFirst)
{
    Texture2D* texture = MakeFilled(4, 4, kTexFormatARGB32);
    SharedTextureStorage* held = texture->AcquireSharedTextureData();
    // One reference is the texture's and one is this test's, which is what makes the storage
    // shared.
    ASSERT_EQ(2, held->GetRefCount());
    texture->SetPixel(0, 1, 1, ColorRGBAf(1, 0, 0, 1));
    // The write moved the texture to storage of its own and gave up its reference to the old one,
    // leaving the test's.
    EXPECT_NE(held, texture->GetSharedTextureData());
    EXPECT_EQ(1, held->GetRefCount());
    ImageReference old;
    ASSERT_TRUE(held->GetImageReference(old, 0, 0));
    // The old storage still has MakeFilled's red of 1 at (1, 1), so whoever holds it does not see
    // the write.
    EXPECT_NEAR(1.0f / 255.0f, GetImagePixel<ColorRGBAf>(old.GetImageData(), 4, 4, kTexFormatARGB32, kTexWrapClamp, 1, 1).r, 1e-6f);
    EXPECT_EQ(1.0f, texture->GetPixel(0, 1, 1).r);
    // Gives back the reference taken above, the last one on the old storage.
    held->Release();
}

TEST_F(Texture2DTest, CompressChoosesDXT5ForAlphaAndDXT1Otherwise)
{
    Texture2D* withAlpha = MakeFilled(8, 8, kTexFormatARGB32, Texture2D::kMipmapMask);
    withAlpha->Compress(false);
    // MakeFilled's alpha is 1 throughout, so DXT5 is chosen because ARGB32 has an alpha channel
    // and not because a texel is transparent.
    EXPECT_EQ(kTexFormatDXT5, withAlpha->GetDataFormat());
    EXPECT_TRUE(withAlpha->HasMipMap());
    Texture2D* opaque = MakeFilled(8, 8, kTexFormatRGB24);
    opaque->Compress(true);
    EXPECT_EQ(kTexFormatDXT1, opaque->GetDataFormat());
    // DXT1 is lossy and keeps 5 bits of red, steps of about 8 in 255, so the tolerance is one such
    // step: a stored 7 may come back as anything up to 15.
    EXPECT_NEAR(7.0f / 255.0f, opaque->GetPixel(0, 7, 0).r, 8.0f / 255.0f);
    gGraphicsCaps.hasS3TCCompression = false;
    Texture2D* kept = MakeFilled(8, 8, kTexFormatRGB24);
    kept->Compress(false);
    // Without S3TC support the call leaves the format alone.
    EXPECT_EQ(kTexFormatRGB24, kept->GetDataFormat());
    kept->SetIsReadable(false);
    LogCapture log;
    // S3TC is still off here, yet the error appears, so an unreadable texture is reported even
    // where no compression would follow.
    kept->Compress(false);
    EXPECT_EQ(std::vector<std::string>{"Texture 'Tex' is not readable, Compress will not work. You can make the texture readable in the Texture "
                                       "Import Settings."},
              log.Errors());
}

TEST_F(Texture2DTest, ResizeRawDataAndEncoding)
{
    Texture2D* texture = MakeFilled(4, 4, kTexFormatRGB24);
    {
        LogCapture log;
        EXPECT_FALSE(texture->ResizeWithFormat(8, 8, kTexFormatDXT1, 0));
        EXPECT_EQ(std::vector<std::string>{"Can't resize to a compressed texture format"}, log.Errors());
    }
    const std::vector<uint8_t> raw(4 * 4 * 3, 0x42);
    // 47 of the 48 bytes needed: too little data is refused.
    EXPECT_FALSE(texture->LoadRawTextureData(raw.data(), raw.size() - 1));
    ASSERT_TRUE(texture->LoadRawTextureData(raw.data(), raw.size()));
    // The same byte fills the data, so any texel and channel would read 0x42.
    EXPECT_NEAR(0x42 / 255.0f, texture->GetPixel(0, 2, 2).g, 1e-6f);
    // The PNG holds the texture's rows last first, as libpng reads them back.
    texture->SetPixel(0, 0, 0, ColorRGBAf(1, 0, 0, 1));
    dynamic_array<uint8_t> png(kMemTempAlloc);
    ASSERT_TRUE(texture->EncodeToPNG(png));
    int width, height;
    const std::vector<uint8_t> decoded = imagefixtures::DecodePngRGBA(std::vector<uint8_t>(png.begin(), png.end()), width, height);
    // The decoder returns nothing on failure, so the size check also guards the iterator
    // arithmetic below.
    ASSERT_EQ(4 * 4 * 4u, decoded.size());
    // Texel (0, 0) is in the file's fourth row: three rows of 16 bytes put it at offset 48. RGB24
    // has no alpha, so it decodes as 255.
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), std::vector<uint8_t>(decoded.begin() + 3 * 16, decoded.begin() + 3 * 16 + 4));
    dynamic_array<uint8_t> jpg(kMemTempAlloc);
    EXPECT_TRUE(texture->EncodeToJPG(jpg, 75));
    // A JPEG file starts with the marker bytes FF D8.
    EXPECT_EQ(0xFF, jpg[0]);
    // The same call that refused DXT1 above accepts an uncompressed format, and may change size
    // and format together.
    EXPECT_TRUE(texture->ResizeWithFormat(16, 8, kTexFormatARGB32, 0));
    EXPECT_EQ(16, texture->GetDataWidth());
    Texture2D* compressed = NewTexture2D();
    ASSERT_TRUE(compressed->InitTexture(8, 8, kTexFormatDXT1, 0));
    LogCapture log;
    // Encoding does not decompress: a DXT1 texture is refused with the message shared with the
    // pixel setters.
    EXPECT_FALSE(compressed->EncodeToPNG(png));
    EXPECT_EQ(std::vector<std::string>{kUnsupportedSetPixelOpFormatMessage}, log.Errors());
}

TEST_F(Texture2DTest, CrunchedDataUploadsUnpackedAndBadDataUploadsNothing)
{
    std::vector<uint8_t> rgba(16 * 16 * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<uint8_t>(i * 3);
    std::vector<uint8_t> container;
    // Five levels, 16, 8, 4, 2 and 1, match the mip chain the texture below is initialised with.
    ASSERT_TRUE(WriteCrunchedTexture(rgba.data(), rgba.size(), 16, 16, 5, 1, false, container));
    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(texture->InitTexture(16, 16, kTexFormatDXT1Crunched, Texture2D::kMipmapMask));
    ASSERT_TRUE(texture->LoadRawTextureData(container.data(), container.size()));
    // The texture stores the container as it came, so its size is the packed one and unpacking
    // waits for the upload.
    EXPECT_EQ(static_cast<int>(container.size()), texture->GetStorageImageSize());
    ClearCalls();
    texture->UploadTexture(false);
    const std::vector<std::string> uploads = Calls("UploadTexture2D");
    ASSERT_EQ(1u, uploads.size());
    const std::vector<std::string> f = Fields(uploads[0]);
    EXPECT_EQ(std::to_string(kTexFormatDXT1), f[7]);
    // The device gets plain DXT1 for the whole chain: 128 + 32 + 8 + 8 + 8 is 184 bytes, as levels
    // under 4 x 4 still take a full block.
    EXPECT_EQ(std::to_string(CalculateImageMipMapSize(16, 16, kTexFormatDXT1)), f[3]);
    // The unpacked bytes are freed on return, so the device must copy them.
    EXPECT_EQ("18", f[9]);
    // Pixels read through the unpacked blocks.
    std::vector<uint8_t> extracted(16 * 16 * 4);
    // A row is 16 pixels of 4 bytes, hence the 64.
    ImageReference image(16, 16, 64, kTexFormatRGBA32, extracted.data());
    EXPECT_TRUE(texture->ExtractImage(&image));

    Texture2D* broken = NewTexture2D();
    ASSERT_TRUE(broken->InitTexture(16, 16, kTexFormatDXT1Crunched, 0));
    std::vector<uint8_t> garbage(container.size(), 0x5A);
    // Loading takes the bytes without looking into them, so bad data first shows when the upload
    // tries to unpack it.
    ASSERT_TRUE(broken->LoadRawTextureData(garbage.data(), garbage.size()));
    LogCapture log;
    ClearCalls();
    broken->UploadTexture(false);
    EXPECT_TRUE(Calls("UploadTexture2D").empty());
    // Both errors come from the one upload, in this order: reading the container's information
    // fails first, then the unpacking as a whole.
    EXPECT_EQ((std::vector<std::string>{"Failed getting crunch texture info.", "Decrunching failed."}), log.Errors());
}
