// The stored form of 2D textures: round trips through the streamed readers of
// both byte orders and the tolerant reader, a hand-made version 1 file, the
// empty form, and files whose sizes, counts and bytes disagree, cut at every
// length or with bytes changed at random: refused with one error, never read
// past.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Textures/Texture2D/SharedTextureStorage.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Textures/Support/TextureTestSupport.h"

namespace
{
class Texture2DTransferTest : public TextureClassTest
{
};

// A version 1 file: "m_MipMap" where "m_MipCount" stands.
struct Version1Texture
{
    std::string name = "old";
    int width = 64, height = 32, imageSize = 0, format = kTexFormatRGBA32;
    bool mipMap = true, readable = true, readAllowed = true;
    int imageCount = 1, dimension = 2;
    TextureSettings settings;
    int usage = 0, colorSpace = 1;
    std::vector<uint8_t> pixels;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(width, "m_Width");
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(imageSize, "m_CompleteImageSize");
        transfer.Transfer(format, "m_TextureFormat");
        transfer.Transfer(mipMap, "m_MipMap");
        transfer.Transfer(readable, "m_IsReadable");
        transfer.Transfer(readAllowed, "m_ReadAllowed");
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount");
        transfer.Transfer(dimension, "m_TextureDimension");
        transfer.Transfer(settings, "m_TextureSettings");
        transfer.Transfer(usage, "m_LightmapFormat");
        transfer.Transfer(colorSpace, "m_ColorSpace");
        uint32_t size = static_cast<uint32_t>(pixels.size());
        transfer.TransferTypeless(size, "image data");
        transfer.TransferTypelessData(size, pixels.data());
    }
};

std::vector<uint8_t> PixelBytes(const Texture2D& texture)
{
    const SharedTextureStorage* storage = texture.GetSharedTextureData();
    return storage == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(storage->GetData(), storage->GetData() + storage->GetDataSize());
}

// Offsets of the fields after the name: width, height, image size, format, mip count.
size_t FieldOffset(const std::vector<uint8_t>& bytes, int field)
{
    uint32_t nameLength;
    std::memcpy(&nameLength, bytes.data(), 4);
    return 4 + (nameLength + 3) / 4 * 4 + 4 * static_cast<size_t>(field);
}

void Poke(std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}
}  // namespace

TEST_F(Texture2DTransferTest, RoundTripsThroughEveryReader)
{
    Texture2D* written = MakeFilled(8, 4, kTexFormatARGB32, Texture2D::kMipmapMask);
    written->SetStoredColorSpaceNoDirtyNoApply(kTexColorSpaceSRGB);
    written->GetSettings().m_FilterMode = kTexFilterTrilinear;
    written->GetSettings().m_MipBias = -0.5f;
    written->SetIsReadable(true);
    const StoredObject stored = StoreObject(*written);
    std::vector<std::string> fields;
    for (TypeTreeIterator child = stored.tree.Root().Children(); !child.IsNull(); child = child.Next())
        fields.push_back(std::string(child.Name()) + ":" + child.Type());
    EXPECT_EQ((std::vector<std::string>{"m_Name:string", "m_Width:int", "m_Height:int", "m_CompleteImageSize:int", "m_TextureFormat:int",
                                        "m_MipCount:int", "m_IsReadable:bool", "m_ReadAllowed:bool", "m_ImageCount:int", "m_TextureDimension:int",
                                        "m_TextureSettings:GLTextureSettings", "m_LightmapFormat:int", "m_ColorSpace:int", "image data:TypelessData"}),
              fields);
    EXPECT_EQ(2, stored.tree.Root().GetNode()->m_Version);
    for (int reader = 0; reader < 2; ++reader)
    {
        Texture2D* read = NewTexture2D();
        ASSERT_TRUE(reader == 0 ? ReadStreamed(*read, stored.bytes) : ReadTolerantly(*read, stored)) << reader;
        EXPECT_EQ(8, read->GetDataWidth());
        EXPECT_EQ(4, read->GetDataHeight());
        EXPECT_EQ(4, read->CountMipmaps());
        EXPECT_EQ(kTexColorSpaceSRGB, read->GetStoredColorSpace());
        EXPECT_EQ(kTexFilterTrilinear, read->GetSettings().m_FilterMode);
        EXPECT_EQ(-0.5f, read->GetSettings().m_MipBias);
        EXPECT_EQ(PixelBytes(*written), PixelBytes(*read));
        EXPECT_EQ(kTexDim2D, read->GetDimension());
        // Uploaded when woken.
        ClearCalls();
        read->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(1u, Calls("UploadTexture2D " + std::to_string(read->GetTextureID().m_ID) + " ").size());
    }
}

TEST_F(Texture2DTransferTest, ByteSwappedFilesSwapThe16BitAndFloatPixelWordsOnly)
{
    struct Case
    {
        TextureFormat format;
        int wordSize;
    };
    const Case cases[] = {{kTexFormatRGB565, 2}, {kTexFormatARGB4444, 2}, {kTexFormatRGBA4444, 2}, {kTexFormatARGBFloat, 4}, {kTexFormatRGBA32, 0},
                          {kTexFormatRGBAHalf, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(GetTextureFormatString(c.format));
        Texture2D* written = MakeFilled(4, 4, c.format);
        const std::vector<uint8_t> swapped = texturestore::Write(*written, true);
        Texture2D* read = NewTexture2D();
        ASSERT_TRUE(texturestore::ReadStreamed(*read, swapped, true));
        EXPECT_EQ(4, read->GetDataWidth());
        EXPECT_EQ(c.format, read->GetDataFormat());
        std::vector<uint8_t> expected = PixelBytes(*written);
        if (c.wordSize != 0)
            for (size_t i = 0; i < expected.size(); i += c.wordSize)
                std::reverse(expected.begin() + i, expected.begin() + i + c.wordSize);
        EXPECT_EQ(expected, PixelBytes(*read));
    }
}

TEST_F(Texture2DTransferTest, AVersion1FileTakesItsMipCountFromTheMipMapFlag)
{
    Version1Texture v1;
    v1.imageSize = CalculateImageMipMapSize(64, 32, kTexFormatRGBA32);
    v1.pixels.assign(static_cast<size_t>(v1.imageSize), 0x33);
    Texture2D* read = NewTexture2D();
    ASSERT_TRUE(ReadTolerantly(*read, StoreLayout(v1, "Texture2D")));
    EXPECT_EQ(7, read->CountMipmaps());
    EXPECT_EQ(64, read->GetDataWidth());
    EXPECT_EQ(kTexColorSpaceSRGB, read->GetStoredColorSpace());
    EXPECT_EQ(std::vector<uint8_t>(static_cast<size_t>(v1.imageSize), 0x33), PixelBytes(*read));
    v1.mipMap = false;
    v1.imageSize = 64 * 32 * 4;
    v1.pixels.assign(static_cast<size_t>(v1.imageSize), 0x44);
    Texture2D* flat = NewTexture2D();
    ASSERT_TRUE(ReadTolerantly(*flat, StoreLayout(v1, "Texture2D")));
    EXPECT_EQ(1, flat->CountMipmaps());
}

TEST_F(Texture2DTransferTest, ATextureWithoutStorageWritesTheEmptyFormAndReadsBackEmptyWithoutComplaint)
{
    Texture2D* empty = NewTexture2D();
    const std::vector<uint8_t> bytes = texturestore::Write(*empty, false);
    int32_t value;
    std::memcpy(&value, bytes.data() + FieldOffset(bytes, 0), 4);
    EXPECT_EQ(0, value);
    std::memcpy(&value, bytes.data() + FieldOffset(bytes, 4), 4);
    EXPECT_EQ(1, value);
    Texture2D* read = MakeFilled(4, 4, kTexFormatARGB32);
    LogCapture log;
    ASSERT_TRUE(texturestore::ReadStreamed(*read, bytes, false));
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(nullptr, read->GetSharedTextureData());
    EXPECT_EQ(0, read->GetDataWidth());
}

TEST_F(Texture2DTransferTest, FilesWhoseFieldsDisagreeAreRefusedAndLeaveTheTextureEmpty)
{
    Texture2D* written = MakeFilled(8, 8, kTexFormatARGB32, Texture2D::kMipmapMask);
    const std::vector<uint8_t> good = texturestore::Write(*written, false);
    const size_t width = FieldOffset(good, 0), height = FieldOffset(good, 1), imageSize = FieldOffset(good, 2), format = FieldOffset(good, 3),
                 mips = FieldOffset(good, 4);
    // Then two bools and the alignment, then the image count.
    const size_t imageCount = mips + 8;
    struct Case
    {
        const char* name;
        size_t at;
        int32_t value;
        size_t alsoAt = 0;
        int32_t alsoValue = 0;
    };
    // 4 images of (2^32 + 340) / 4 bytes: in 32 bits their product is the 340
    // bytes stored.
    const int32_t wrappingImageSize = static_cast<int32_t>((int64_t(1) << 32) / 4 + CalculateImageMipMapSize(8, 8, kTexFormatARGB32) / 4);
    const Case cases[] = {
        {"an image size larger than the bytes", imageSize, CalculateImageMipMapSize(8, 8, kTexFormatARGB32) + 4},
        {"an image size smaller than the chain", imageSize, 8 * 8 * 4},
        {"two images of one image's bytes", imageCount, 2},
        {"no image but bytes", imageCount, 0},
        {"a negative image count", imageCount, -3},
        {"an invalid format", format, 24},
        {"a format of larger sizes", format, kTexFormatRGBAFloat},
        {"more levels than the size has", mips, 9},
        {"a width beyond the limit", width, 16385},
        {"a hostile height", height, 0x7FFFFFFF},
        {"a negative width", width, -8},
        {"an image size and count whose product wraps to the stored bytes", imageSize, wrappingImageSize, imageCount, 4},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        Poke(bytes, c.at, c.value);
        if (c.alsoAt != 0)
            Poke(bytes, c.alsoAt, c.alsoValue);
        Texture2D* read = MakeFilled(4, 4, kTexFormatARGB32);
        LogCapture log;
        texturestore::ReadStreamed(*read, bytes, false);
        EXPECT_EQ(1u, log.Errors().size()) << c.name;
        EXPECT_EQ(nullptr, read->GetSharedTextureData()) << c.name;
        EXPECT_EQ(0, read->GetDataWidth()) << c.name;
        // What later reads do with such a texture: no pixels, no reads past anything.
        std::vector<ColorRGBA32> colors(64);
        EXPECT_FALSE(read->GetPixels32(0, colors.data(), 64)) << c.name;
        read->UploadTexture(false);
    }
}

TEST_F(Texture2DTransferTest, CutsAtEveryLengthAndRandomBytesAreNeverReadPast)
{
    Texture2D* written = MakeFilled(8, 4, kTexFormatRGB565, Texture2D::kMipmapMask);
    const std::vector<uint8_t> good = texturestore::Write(*written, false);
    LogCapture quiet;
    Texture2D* read = NewTexture2D();
    for (size_t length = 0; length < good.size(); ++length)
    {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + length);
        EXPECT_FALSE(texturestore::ReadStreamed(*read, cut, false)) << length;
        // Whatever was read is consistent: its pixels can be asked for.
        std::vector<ColorRGBA32> colors(8 * 4);
        read->GetPixels32(0, colors.data(), 32);
    }
    std::mt19937 random(48);
    for (int round = 0; round < 3000; ++round)
    {
        std::vector<uint8_t> bytes = good;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i)
            bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        texturestore::ReadStreamed(*read, bytes, round % 2 == 1);
        std::vector<ColorRGBA32> colors(static_cast<size_t>(std::max(read->GetDataWidth(), 4)) * std::max(read->GetDataHeight(), 4));
        read->GetPixels32(0, colors.data(), static_cast<int>(colors.size()));
        read->GetPixel(0, 3, 3);
    }
}
