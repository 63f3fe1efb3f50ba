// The video texture base: the conversion tables against their sample values,
// the planar and packed converters on small frames (odd sizes, bounds), the
// frame buffer's set-up and refusals, the uploads over a recording device and
// the process-wide list.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Audio/Video/BaseVideoTexture.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Tests/Textures/Support/TextureTestSupport.h"

namespace
{
// A video texture that counts its updates and plays nothing.
class CountingVideoTexture : public BaseVideoTexture
{
public:
    CountingVideoTexture() : BaseVideoTexture(kMemBaseObject, kCreateObjectDefault) {}
    void Update() override { ++updates; }
    int updates = 0;
};

class BaseVideoTextureTest : public TextureClassTest
{
protected:
    // The player's test environment has registered the classes.
    static void SetUpTestSuite() {}
    CountingVideoTexture* Make()
    {
        m_Textures.push_back(new CountingVideoTexture());
        return m_Textures.back();
    }
    void TearDown() override
    {
        for (CountingVideoTexture* texture : m_Textures)
        {
            texture->MainThreadCleanup();
            delete texture;
        }
        m_Textures.clear();
        TextureClassTest::TearDown();
    }
    std::vector<CountingVideoTexture*> m_Textures;
};

struct Rgb
{
    int r, g, b;
};

// One pixel of the buffer: bytes alpha, red, green, blue.
Rgb PixelAt(const BaseVideoTexture& texture, int x, int row)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(texture.GetImageBuffer()) + (size_t(row) * texture.GetDataWidth() + x) * 4;
    return {p[1], p[2], p[3]};
}

// A 4:2:0 frame of one colour in planes padded like a decoder's, with a guard
// band around the picture.
struct PlanarFrame
{
    PlanarFrame(int width, int height, uint8_t yValue, uint8_t uValue, uint8_t vValue, int pad = 4)
        : stride(width + 2 * pad), chromaStride((width + 1) / 2 + pad), y(size_t(stride) * (height + 2 * pad), yValue),
          u(size_t(chromaStride) * ((height + 1) / 2 + pad), uValue), v(u.size(), vValue)
    {
        frame.y = y.data();
        frame.u = u.data();
        frame.v = v.data();
        frame.width = width;
        frame.height = height;
        frame.y_stride = stride;
        frame.uv_stride = chromaStride;
        frame.offset_x = 2 * (pad / 2);
        frame.offset_y = 2 * (pad / 2);
        frame.uv_step = 1;
    }
    int stride, chromaStride;
    std::vector<uint8_t> y, u, v;
    YuvFrame frame;
};
}  // namespace

TEST(VideoTables, SampleValuesConvertAsTheFixedPointTablesGive)
{
    videotables::GenerateLookupTables();
    struct Case
    {
        int y, u, v;
        Rgb expected;
    } cases[] = {
        {16, 128, 128, {0, 0, 0}},        // video black
        {235, 128, 128, {254, 254, 254}}, // video white: the luma table has no rounding term
        {255, 128, 128, {255, 255, 255}}, // above white clamps
        {81, 90, 240, {254, 0, 0}},       // the red sample
        {0, 0, 0, {0, 135, 0}},           // far below the range: clamped low, green from chroma
    };
    for (const Case& c : cases)
    {
        using namespace videotables;
        const int y = sAdjY[c.y];
        const int r = sClampBuff[384 + y + sAdjCrr[c.v]];
        const int g = sClampBuff[384 + y - (sAdjCbg[c.u] + sAdjCrg[c.v])];
        const int b = sClampBuff[384 + y + sAdjCbb[c.u]];
        EXPECT_EQ(c.expected.r, r) << c.y << " " << c.u << " " << c.v;
        EXPECT_EQ(c.expected.g, g) << c.y << " " << c.u << " " << c.v;
        EXPECT_EQ(c.expected.b, b) << c.y << " " << c.u << " " << c.v;
    }
    // Shifts floor: (409 * 0 - 52224) >> 8 is -204, the clamp buffer's edges.
    EXPECT_EQ(-204, videotables::sAdjCrr[0]);
    EXPECT_EQ(0, videotables::sClampBuff[0]);
    EXPECT_EQ(255, videotables::sClampBuff[1023]);
}

TEST_F(BaseVideoTextureTest, PlanarFramesConvertBottomUpAndKeepAlpha)
{
    struct Case
    {
        int width, height;
    } sizes[] = {{4, 4}, {5, 3}, {1, 1}, {7, 6}};
    for (const Case& c : sizes)
    {
        CountingVideoTexture* texture = Make();
        texture->InitVideoMemory(c.width, c.height);
        ASSERT_NE(nullptr, texture->GetImageBuffer());
        // A picture whose rows differ: luma rises by row, so the bottom-up order shows.
        PlanarFrame frame(c.width, c.height, 16, 128, 128);
        for (int row = 0; row < c.height + 1; ++row)
            std::memset(frame.y.data() + (frame.frame.offset_y + row) * frame.stride + frame.frame.offset_x, 16 + 20 * row, c.width);
        // The spare row in front of the image and the row after it are watched.
        uint32_t* buffer = texture->GetImageBuffer();
        const std::vector<uint32_t> spare(buffer - c.width, buffer);
        texture->YuvToRgb(&frame.frame);
        for (int row = 0; row < c.height; ++row)
        {
            const int luma = 16 + 20 * (c.height - 1 - row);
            const int expected = videotables::sClampBuff[384 + videotables::sAdjY[luma]];
            for (int x = 0; x < c.width; ++x)
            {
                const Rgb p = PixelAt(*texture, x, row);
                ASSERT_EQ(expected, p.r) << c.width << "x" << c.height << " at " << x << "," << row;
                ASSERT_EQ(expected, p.g);
                ASSERT_EQ(expected, p.b);
                ASSERT_EQ(255, reinterpret_cast<const uint8_t*>(buffer)[(row * c.width + x) * 4]);
            }
        }
        // An even height leaves the spare row alone; an odd one writes its last
        // pair's second row there.
        if (c.height % 2 == 0)
            EXPECT_EQ(spare, std::vector<uint32_t>(buffer - c.width, buffer)) << c.width << "x" << c.height;
        else
        {
            const int expected = videotables::sClampBuff[384 + videotables::sAdjY[16 + 20 * c.height]];
            EXPECT_EQ(expected, reinterpret_cast<const uint8_t*>(buffer - c.width)[1]) << c.width << "x" << c.height;
        }
    }
}

TEST_F(BaseVideoTextureTest, PlanarConversionUsesTheChromaOfEachBlockAndTheStep)
{
    CountingVideoTexture* texture = Make();
    texture->InitVideoMemory(4, 2);
    PlanarFrame frame(4, 2, 81, 128, 128);
    // The first block red, the second neutral.
    const int chroma = (frame.frame.offset_y / 2) * frame.chromaStride + frame.frame.offset_x / 2;
    frame.u[chroma] = 90;
    frame.v[chroma] = 240;
    texture->YuvToRgb(&frame.frame);
    const Rgb red = PixelAt(*texture, 1, 0), neutral = PixelAt(*texture, 2, 1);
    EXPECT_EQ(254, red.r);
    EXPECT_EQ(0, red.g);
    EXPECT_EQ(0, red.b);
    EXPECT_EQ(neutral.r, neutral.g);
    EXPECT_EQ(neutral.g, neutral.b);
    // A step of 0 reads the first block's chroma for every pair.
    frame.frame.uv_step = 0;
    texture->YuvToRgb(&frame.frame);
    EXPECT_EQ(254, PixelAt(*texture, 3, 1).r);
    // No U plane or no rows: nothing is written.
    const std::vector<uint32_t> before(texture->GetImageBuffer(), texture->GetImageBuffer() + 8);
    YuvFrame empty = frame.frame;
    empty.u = nullptr;
    texture->YuvToRgb(&empty);
    empty = frame.frame;
    empty.height = 0;
    empty.y = nullptr;
    texture->YuvToRgb(&empty);
    EXPECT_EQ(before, std::vector<uint32_t>(texture->GetImageBuffer(), texture->GetImageBuffer() + 8));
}

TEST_F(BaseVideoTextureTest, PackedRowsConvertPairsOnlyAndSetAlpha)
{
    CountingVideoTexture* texture = Make();
    texture->InitVideoMemory(3, 2);
    // Two rows of Y0 U Y1 V, with a stride of 4 words: pixel 2 has no pair.
    std::vector<uint8_t> rows = {81, 90, 235, 240, 1, 2, 3, 4,   16, 128, 255, 128, 9, 9, 9, 9};
    uint8_t* buffer = reinterpret_cast<uint8_t*>(texture->GetImageBuffer());
    buffer[0] = 7; // an alpha the conversion must overwrite
    texture->YUYVToRGBA(reinterpret_cast<const uint16_t*>(rows.data()), 4);
    // Source row 0 lands in the buffer's last row.
    const Rgb first = PixelAt(*texture, 0, 1), second = PixelAt(*texture, 1, 1);
    EXPECT_EQ(254, first.r);
    EXPECT_EQ(0, first.g);
    EXPECT_EQ(255, second.r);
    const Rgb black = PixelAt(*texture, 0, 0), white = PixelAt(*texture, 1, 0);
    EXPECT_EQ(0, black.r + black.g + black.b);
    EXPECT_EQ(255 * 3, white.r + white.g + white.b);
    EXPECT_EQ(255, buffer[0]);
    // The unpaired third column keeps its opaque black.
    const Rgb third = PixelAt(*texture, 2, 1);
    EXPECT_EQ(0, third.r + third.g + third.b);
}

TEST_F(BaseVideoTextureTest, FrameBufferSetUpUploadsBlackAndSetsParameters)
{
    CountingVideoTexture* texture = Make();
    ClearCalls();
    texture->InitVideoMemory(640, 480);
    ASSERT_NE(nullptr, texture->GetImageBuffer());
    EXPECT_EQ(640, texture->GetDataWidth());
    EXPECT_EQ(480, texture->GetDataHeight());
    EXPECT_EQ(640u * 480 * 4, texture->GetRuntimeMemorySize());
    for (int i = 0; i < 640 * 480; ++i)
        ASSERT_EQ(0x000000FFu, texture->GetImageBuffer()[i]) << i; // alpha first in memory, little endian
    EXPECT_TRUE(texture->DidUpdateThisFrame());
    const std::vector<std::string> uploads = Calls("UploadTexture2D");
    ASSERT_EQ(1u, uploads.size());
    // Dimension 2D, 640 x 480 bytes x 4, format 5, one level, upload flags 3.
    EXPECT_NE(std::string::npos, uploads[0].find(" 2 1228800 ")) << uploads[0];
    EXPECT_NE(std::string::npos, uploads[0].find(" 640 480 5 1 3 ")) << uploads[0];
    EXPECT_EQ(1u, Calls("DeleteTexture").size());
    const std::vector<std::string> params = Calls("SetTextureParams");
    ASSERT_EQ(1u, params.size());
    EXPECT_NE(std::string::npos, params[0].find(" 2 1 1 1 0 0 0")) << params[0];
    // Later frames go through the sub-image update.
    ClearCalls();
    EXPECT_TRUE(texture->UploadTextureData());
    EXPECT_EQ(1u, Calls("UploadTextureSubData2D").size());
    EXPECT_TRUE(Calls("UploadTexture2D").empty());
}

TEST_F(BaseVideoTextureTest, SizesWarnedAboutOrRefused)
{
    gGraphicsCaps.npot = 0;
    {
        CountingVideoTexture* texture = Make();
        LogCapture log;
        texture->InitVideoMemory(640, 480);
        EXPECT_TRUE(log.Contains("Warning! Video texture requires non-power-of-two-textures support in hardware."));
        EXPECT_EQ(1u, log.Entries().size());
        EXPECT_NE(nullptr, texture->GetImageBuffer());
    }
    gGraphicsCaps.npot = 2;
    struct Case
    {
        int width, height;
        const char* error;
    } refusals[] = {
        {16, 2147483647, "integer overflow in addition"},
        {65536, 65536, "integer overflow in multiplication"},
        {32768, 32768, "integer overflow in multiplication"}, // fits 32 bits, not 30
        {-4, 4, "integer overflow in multiplication"},
    };
    for (const Case& c : refusals)
    {
        CountingVideoTexture* texture = Make();
        texture->InitVideoMemory(8, 8);
        ClearCalls();
        LogCapture log;
        texture->InitVideoMemory(c.width, c.height);
        EXPECT_TRUE(log.Contains(c.error)) << c.width << "x" << c.height;
        // No buffer stays behind that would disagree with the size, and the
        // device is not touched.
        EXPECT_EQ(nullptr, texture->GetImageBuffer());
        EXPECT_TRUE(Calls("SetTextureParams").empty());
        EXPECT_TRUE(Calls("UploadTexture2D").empty());
    }
    // A zero size: an empty buffer and the device parameters.
    CountingVideoTexture* empty = Make();
    ClearCalls();
    empty->InitVideoMemory(0, 0);
    EXPECT_NE(nullptr, empty->GetImageBuffer());
    EXPECT_EQ(1u, Calls("SetTextureParams").size());
}

TEST_F(BaseVideoTextureTest, UploadsWithoutBufferAndExtraction)
{
    CountingVideoTexture* texture = Make();
    // Readable without a buffer: false, nothing sent.
    ClearCalls();
    EXPECT_FALSE(texture->UploadTextureData());
    EXPECT_FALSE(texture->DidUpdateThisFrame());
    EXPECT_TRUE(Calls("UploadTextureSubData2D").empty());
    ImageReference image(2, 2, kTexFormatRGBA32);
    EXPECT_FALSE(texture->ExtractImage(&image));
    texture->CreateGfxTextureAndUploadData();
    EXPECT_TRUE(Calls("UploadTexture2D").empty());
    // With a buffer, extraction converts ARGB into the image's format.
    texture->InitVideoMemory(2, 2);
    PlanarFrame frame(2, 2, 81, 90, 240);
    texture->YuvToRgb(&frame.frame);
    std::vector<uint8_t> pixels(16, 0);
    ImageReference target(2, 2, 8, kTexFormatRGBA32, pixels.data());
    ASSERT_TRUE(texture->ExtractImage(&target));
    EXPECT_EQ(254, pixels[0]);
    EXPECT_EQ(0, pixels[1]);
    EXPECT_EQ(0, pixels[2]);
    EXPECT_EQ(255, pixels[3]);
}

TEST_F(BaseVideoTextureTest, ListUpdatesPlayingTexturesAndClearsTheFrameFlag)
{
    CountingVideoTexture* playing = Make();
    CountingVideoTexture* paused = Make();
    playing->InitVideoMemory(4, 4);
    paused->InitVideoMemory(4, 4);
    playing->Play();
    const dynamic_array<BaseVideoTexture*>& list = BaseVideoTexture::GetVideoList();
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(playing, list[list.size() - 2]);
    EXPECT_EQ(paused, list[list.size() - 1]);
    for (int frame = 0; frame < 3; ++frame)
    {
        BaseVideoTexture::UpdateVideoTextures();
        EXPECT_FALSE(paused->DidUpdateThisFrame());
    }
    EXPECT_EQ(3, playing->updates);
    EXPECT_EQ(0, paused->updates);
    BaseVideoTexture::PauseVideoTextures();
    EXPECT_FALSE(playing->IsPlaying());
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_EQ(3, playing->updates);
    // Clean-up takes a texture off the list.
    const size_t before = list.size();
    paused->MainThreadCleanup();
    EXPECT_EQ(before - 1, list.size());
    delete paused;
    m_Textures.pop_back();
}
