// Volume textures: the initialisation rules and sizes, the upload (and none
// without 3D support), per-level pixel access over stacked slices, and the
// stored form with its version 1 files, sizes that disagree and random bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Textures/Texture3D/Texture3D.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Textures/Support/TextureTestSupport.h"

namespace
{
class Texture3DTest : public TextureClassTest
{
};

struct Version1Volume
{
    std::string name = "old";
    int width = 4, height = 4, depth = 4, format = kTexFormatAlpha8;
    bool mipMap = true;
    unsigned dataSize = 0;
    TextureSettings settings;
    std::vector<uint8_t> pixels;
    bool withMipField = true;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(width, "m_Width");
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(depth, "m_Depth");
        transfer.Transfer(format, "m_Format");
        if (withMipField)
            transfer.Transfer(mipMap, "m_MipMap");
        transfer.Align();
        transfer.Transfer(dataSize, "m_DataSize");
        transfer.Transfer(settings, "m_TextureSettings");
        uint32_t size = static_cast<uint32_t>(pixels.size());
        transfer.TransferTypeless(size, "image data");
        transfer.TransferTypelessData(size, pixels.data());
    }
};
}  // namespace

TEST_F(Texture3DTest, A32CubedVolumeWithMipsHoldsItsWholeChainFilledWith0xCD)
{
    Texture3D* volume = NewTexture3D();
    ASSERT_TRUE(volume->InitTexture(32, 32, 32, kTexFormatARGB32, true));
    EXPECT_EQ(6, volume->CountMipmaps());
    EXPECT_EQ(4u * (32768 + 4096 + 512 + 64 + 8 + 1), volume->GetDataSize());
    EXPECT_EQ(149796u, volume->GetDataSize());
    const uint8_t* data = volume->GetData();
    for (unsigned i = 0; i < volume->GetDataSize(); ++i)
        ASSERT_EQ(0xCD, data[i]) << i;
    ClearCalls();
    volume->UpdateImageData(true);
    const std::vector<std::string> uploads = Calls("UploadTexture3D");
    ASSERT_EQ(1u, uploads.size());
    EXPECT_NE(std::string::npos, uploads[0].find(" 32 32 32 5 6 2")) << uploads[0];
    EXPECT_TRUE(volume->IsUploaded());
    // Without 3D textures the device is never asked.
    gGraphicsCaps.has3DTextures = false;
    ClearCalls();
    volume->UploadTexture(true);
    EXPECT_TRUE(Calls("UploadTexture3D").empty());
    EXPECT_EQ(149796u, volume->GetDataSize());
}

TEST_F(Texture3DTest, InitialisationRefusalsChangeNothing)
{
    Texture3D* volume = NewTexture3D();
    ASSERT_TRUE(volume->InitTexture(4, 4, 4, kTexFormatAlpha8, false));
    struct Case
    {
        int width, height, depth, format;
        const char* message;
    };
    const Case cases[] = {
        {4, 4, 3, kTexFormatARGB32, "Texture3D has non-power of two size"},
        {4, 4, 4, kTexFormatDXT1, "Invalid texture format for Texture3D"},
        {4, 4, 4, 0, "Invalid texture format for Texture3D"},
        {4096, 1, 1, kTexFormatAlpha8, "Texture3D has out of range width / height / depth"},
        {2048, 2048, 2048, kTexFormatARGB32, "Texture3D is too large"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(volume->InitTexture(c.width, c.height, c.depth, static_cast<TextureFormat>(c.format), false)) << c.message;
        EXPECT_EQ(std::vector<std::string>{c.message}, log.Errors());
    }
    EXPECT_EQ(4, volume->GetDepth());
    EXPECT_EQ(64u, volume->GetDataSize());
}

TEST_F(Texture3DTest, PixelsPerLevelOverStackedSlices)
{
    Texture3D* volume = NewTexture3D();
    ASSERT_TRUE(volume->InitTexture(4, 4, 4, kTexFormatRGBA32, true));
    {
        LogCapture log;
        std::vector<ColorRGBA32> seven(7, ColorRGBA32(1, 2, 3, 4));
        volume->SetPixels32(7, seven.data(), 1);
        EXPECT_EQ(std::vector<std::string>{"SetPixels32 called with invalid number of pixels in the array"}, log.Errors());
    }
    std::vector<ColorRGBA32> eight(8);
    for (int i = 0; i < 8; ++i)
        eight[i] = ColorRGBA32(static_cast<uint8_t>(i * 10), 0, 0, 255);
    volume->SetPixels32(8, eight.data(), 1);
    std::vector<ColorRGBA32> back(8);
    ASSERT_TRUE(volume->GetPixels32(back.data(), 1));
    EXPECT_EQ(70, back[7].r);
    EXPECT_EQ(0xCD, volume->GetData()[0]) << "level 0 untouched";
    // The level's bytes start after level 0's.
    EXPECT_EQ(70, volume->GetData()[volume->GetLevelOffset(1) + 7 * 4]);
    std::vector<ColorRGBAf> floats(64, ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    volume->SetPixels(64, floats.data(), 0);
    std::vector<ColorRGBAf> readBack(64);
    ASSERT_TRUE(volume->GetPixels(readBack.data(), 0));
    EXPECT_NEAR(0.25f, readBack[63].g, 1.0f / 255.0f);
    {
        LogCapture log;
        EXPECT_FALSE(volume->GetPixels(readBack.data(), volume->CountMipmaps()));
        volume->SetPixels(0, floats.data(), 0);
        volume->SetPixels32(8, nullptr, 1);
        EXPECT_EQ(std::vector<std::string>{"Invalid mip level"}, log.Errors());
    }
    Texture3D* empty = NewTexture3D();
    LogCapture noData;
    EXPECT_FALSE(empty->GetPixels32(back.data(), 0));
    EXPECT_EQ(std::vector<std::string>{"Texture has no data"}, noData.Errors());
}

TEST_F(Texture3DTest, TheStoredFormRoundTripsAndRefusesSizesThatDisagree)
{
    Texture3D* written = NewTexture3D();
    ASSERT_TRUE(written->InitTexture(8, 4, 2, kTexFormatRGB24, true));
    for (unsigned i = 0; i < written->GetDataSize(); ++i)
        written->GetData()[i] = static_cast<uint8_t>(i);
    const StoredObject stored = StoreObject(*written);
    for (int reader = 0; reader < 2; ++reader)
    {
        Texture3D* read = NewTexture3D();
        ASSERT_TRUE(reader == 0 ? ReadStreamed(*read, stored.bytes) : ReadTolerantly(*read, stored));
        EXPECT_EQ(2, read->GetDepth());
        EXPECT_EQ(4, read->CountMipmaps());
        ASSERT_EQ(written->GetDataSize(), read->GetDataSize());
        EXPECT_EQ(0, std::memcmp(written->GetData(), read->GetData(), read->GetDataSize()));
        ClearCalls();
        read->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(1u, Calls("UploadTexture3D").size());
    }
    // Version 1: "m_MipMap" true gives the full chain; without the field, one level.
    Version1Volume v1;
    v1.dataSize = static_cast<unsigned>(CalculateVolumeChainSize(4, 4, 4, kTexFormatAlpha8, 3));
    v1.pixels.assign(v1.dataSize, 9);
    Texture3D* fromV1 = NewTexture3D();
    ASSERT_TRUE(ReadTolerantly(*fromV1, StoreLayout(v1, "Texture3D")));
    EXPECT_EQ(3, fromV1->CountMipmaps());
    v1.withMipField = false;
    v1.dataSize = 64;
    v1.pixels.assign(64, 9);
    Texture3D* noField = NewTexture3D();
    ASSERT_TRUE(ReadTolerantly(*noField, StoreLayout(v1, "Texture3D")));
    EXPECT_EQ(1, noField->CountMipmaps());
    // A short "m_DataSize" for its sizes: refused, empty, nothing read past.
    v1.withMipField = true;
    v1.dataSize = 16;
    v1.pixels.assign(16, 9);
    Texture3D* shortData = NewTexture3D();
    LogCapture log;
    ASSERT_TRUE(ReadTolerantly(*shortData, StoreLayout(v1, "Texture3D")));
    EXPECT_EQ(1u, log.Errors().size());
    EXPECT_EQ(nullptr, shortData->GetData());
    std::vector<ColorRGBA32> colors(64);
    EXPECT_FALSE(shortData->GetPixels32(colors.data(), 0));
}

// Stored volumes with bytes changed at random, through both readers: whatever
// is read is consistent with its sizes (its pixels can be asked for) and no
// reader runs past the bytes (AddressSanitizer watches).
TEST_F(Texture3DTest, RandomBytesAreNeverReadPast)
{
    Texture3D* written = NewTexture3D();
    ASSERT_TRUE(written->InitTexture(4, 4, 2, kTexFormatARGB32, true));
    StoredObject stored = StoreObject(*written);
    const std::vector<uint8_t> good = stored.bytes;
    LogCapture quiet;
    Texture3D* read = NewTexture3D();
    std::mt19937 random(117);
    for (int round = 0; round < 2000; ++round)
    {
        stored.bytes = good;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i)
            stored.bytes[random() % stored.bytes.size()] = static_cast<uint8_t>(random());
        if (round % 2 == 0)
            ReadStreamed(*read, stored.bytes);
        else
            ReadTolerantly(*read, stored);
        std::vector<ColorRGBA32> colors(static_cast<size_t>(read->GetLevelTexelCount(0)));
        read->GetPixels32(colors.data(), 0);
    }
}
