// The data-folder builder's textures (Tools/DataFolderBuilder/TextureWriter):
// the --texture descriptions it accepts and refuses, and each kind of
// texture it makes written into a serialized file by the builder's writer and
// read back by the player's reader, in both byte orders, with and without type
// trees.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Textures/Cubemap/Cubemap.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Runtime/Textures/Texture3D/Texture3D.h"
#include "Tests/Serialization/SerializedFileTestSupport.h"
#include "Tests/Textures/Support/ImageFileFixtures.h"
#include "Tests/Textures/Support/TextureTestSupport.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"
#include "Tools/DataFolderBuilder/TextureWriter.h"

namespace
{
class TextureWriterTest : public TextureClassTest
{
protected:
    // The object made from the texture description, written and read back into a
    // new object of its class; null (with a failure) when any step fails.
    template<class T>
    T* RoundTrip(const std::string& text, bool bigEndian, bool typeTrees)
    {
        TextureSpec spec;
        std::string error;
        EXPECT_TRUE(ParseTextureSpec(text, spec, error)) << error;
        Object* made = MakeTexture(spec, error);
        EXPECT_NE(nullptr, made) << error;
        if (made == nullptr)
            return nullptr;
        m_Made.push_back(made->GetInstanceID());
        SerializedFileWriterOptions options;
        options.bigEndian = bigEndian;
        options.typeTrees = typeTrees;
        SerializedFileWriter writer(options);
        writer.AddObject(*made, 7);
        OpenedSerializedFile opened;
        opened.OpenBuilt(writer);
        EXPECT_EQ(SerializedFile::kOpened, opened.result);
        if (opened.result != SerializedFile::kOpened)
            return nullptr;
        T* read = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(read->GetInstanceID());
        read->Reset();
        const TypeTree* stored = nullptr;
        bool tolerant = true;
        opened.file->ReadObject(7, kCreateObjectDefault, true, &stored, &tolerant, *read);
        read->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_FALSE(tolerant);
        return read;
    }
};

TEST_F(TextureWriterTest, DescriptionsNameAClassAPictureAndOptions)
{
    struct Case
    {
        const char* text;
        bool accepted;
        int size;
        bool mipMaps, compress;
    };
    const Case cases[] = {
        {"Texture2D:Checker:checker", true, 16, false, false},
        {"Texture2D:Cookie:spot:32:mipmaps", true, 32, true, false},
        {"Texture2D:Packed:checker:64:dxt:mipmaps", true, 64, true, true},
        {"Cubemap:Sky:faces:8", true, 8, false, false},
        {"Texture3D:Volume:gradient:4:mipmaps", true, 4, true, false},
        {"Texture2D:Checker", false, 0, false, false},        // no source
        {"Texture2D::checker", false, 0, false, false},       // no name
        {"Texture2D:Checker:checker:0", false, 0, false, false},
        {"Texture2D:Checker:checker:16385", false, 0, false, false},
        {"Texture2D:Checker:checker:12px", false, 0, false, false},
        {"Texture2D:Sky:faces", false, 0, false, false},      // a cube's picture for a 2D texture
        {"Cubemap:Sky:checker", false, 0, false, false},
        {"Sprite:Checker:checker", false, 0, false, false},
    };
    for (const Case& c : cases)
    {
        TextureSpec spec;
        std::string error;
        EXPECT_EQ(c.accepted, ParseTextureSpec(c.text, spec, error)) << c.text;
        EXPECT_EQ(c.accepted, error.empty()) << c.text << ": " << error;
        if (c.accepted)
        {
            EXPECT_EQ(c.size, spec.size) << c.text;
            EXPECT_EQ(c.mipMaps, spec.mipMaps) << c.text;
            EXPECT_EQ(c.compress, spec.compress) << c.text;
        }
    }
}

TEST_F(TextureWriterTest, EachKindOfTextureReadsBackAsWritten)
{
    for (bool bigEndian : {false, true})
        for (bool typeTrees : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "big-endian " << bigEndian << ", type trees " << typeTrees);
            Texture2D* checker = RoundTrip<Texture2D>("Texture2D:Checker:checker:16:mipmaps", bigEndian, typeTrees);
            ASSERT_NE(nullptr, checker);
            EXPECT_STREQ("Checker", checker->GetName());
            EXPECT_EQ(16, checker->GetDataWidth());
            EXPECT_EQ(kTexFormatARGB32, checker->GetDataFormat());
            EXPECT_EQ(5, checker->CountMipmaps());
            EXPECT_TRUE(checker->IsReadable());
            // The first quarter square is dark, the next light.
            std::vector<ColorRGBA32> row(16 * 16);
            ASSERT_TRUE(checker->GetPixels32(0, row.data(), static_cast<int>(row.size())));
            EXPECT_EQ(ColorRGBA32(51, 77, 204, 255), row[0]);
            EXPECT_EQ(ColorRGBA32(255, 230, 51, 255), row[4]);

            Texture2D* cookie = RoundTrip<Texture2D>("Texture2D:Soft.psd:spot:32:mipmaps", bigEndian, typeTrees);
            ASSERT_NE(nullptr, cookie);
            EXPECT_EQ(kTexFormatAlpha8, cookie->GetDataFormat());
            EXPECT_EQ(kTexWrapClamp, cookie->GetSettings().m_WrapMode);
            EXPECT_GT(cookie->GetPixel(0, 16, 16).a, 0.95f);
            EXPECT_EQ(0.0f, cookie->GetPixel(0, 0, 0).a);

            Texture2D* packed = RoundTrip<Texture2D>("Texture2D:Packed:checker:16:dxt", bigEndian, typeTrees);
            ASSERT_NE(nullptr, packed);
            // The checker is ARGB: Compress picks DXT5 for formats with alpha.
            EXPECT_EQ(kTexFormatDXT5, packed->GetDataFormat());

            Cubemap* sky = RoundTrip<Cubemap>("Cubemap:Sky:faces:8:mipmaps", bigEndian, typeTrees);
            ASSERT_NE(nullptr, sky);
            EXPECT_EQ(6, sky->GetImageCount());
            EXPECT_EQ(4, sky->CountMipmaps());
            EXPECT_EQ(ColorRGBAf(0, 1, 1, 1), sky->GetPixel(1, 3, 3));
            EXPECT_EQ(ColorRGBAf(1, 1, 0, 1), sky->GetPixel(5, 7, 0));

            Texture3D* volume = RoundTrip<Texture3D>("Texture3D:Volume:gradient:4", bigEndian, typeTrees);
            ASSERT_NE(nullptr, volume);
            ASSERT_EQ(4, volume->GetDepth());
            std::vector<ColorRGBA32> texels(64);
            ASSERT_TRUE(volume->GetPixels32(texels.data(), 0));
            EXPECT_EQ(ColorRGBA32(0, 0, 0, 255), texels[0]);
            EXPECT_EQ(ColorRGBA32(255, 85, 170, 255), texels[3 + 4 * 1 + 16 * 2]);
        }
}

TEST_F(TextureWriterTest, PictureFilesLoadAndOtherFilesAreRefused)
{
    imagefixtures::PngSpec png;
    png.width = 3;
    png.height = 2;
    png.colorType = 2;
    png.samples = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    const std::string pngPath = testing::TempDir() + "texture-writer.png";
    const std::string textPath = testing::TempDir() + "texture-writer.txt";
    {
        const std::vector<uint8_t> bytes = imagefixtures::WritePng(png);
        std::ofstream(pngPath, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        std::ofstream(textPath) << "not a picture";
    }
    Texture2D* read = RoundTrip<Texture2D>("Texture2D:Photo:" + pngPath, false, true);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(3, read->GetDataWidth());
    EXPECT_EQ(2, read->GetDataHeight());
    // Rows bottom first: the file's first row is the texture's top row.
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), read->GetPixel(0, 0, 1));
    EXPECT_NEAR(10 / 255.0f, read->GetPixel(0, 0, 0).r, 1e-6f);
    EXPECT_NEAR(90 / 255.0f, read->GetPixel(0, 2, 0).b, 1e-6f);

    for (const std::string& path : {textPath, testing::TempDir() + "texture-writer-missing.png"})
    {
        TextureSpec spec;
        std::string error;
        ASSERT_TRUE(ParseTextureSpec("Texture2D:Photo:" + path, spec, error));
        EXPECT_EQ(nullptr, MakeTexture(spec, error)) << path;
        EXPECT_NE(std::string::npos, error.find(path)) << error;
    }
    std::remove(pngPath.c_str());
    std::remove(textPath.c_str());
}
}  // namespace
