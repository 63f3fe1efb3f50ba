// The data-folder builder's textures (Tools/DataFolderBuilder/TextureWriter):
// the --texture descriptions it accepts and refuses, and each kind of
// texture it makes written into a serialized file by the builder's writer and
// read back by the player's reader, in both byte orders, with and without type
// trees.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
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
        return ReadStored<T>(opened, 7);
    }

    // The object at that local identifier of an opened file, read into a new
    // object of its class; null (with a failure) when the file did not open.
    template<class T>
    T* ReadStored(OpenedSerializedFile& opened, int64_t local)
    {
        EXPECT_EQ(SerializedFile::kOpened, opened.result);
        if (opened.result != SerializedFile::kOpened)
            return nullptr;
        T* read = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(read->GetInstanceID());
        read->Reset();
        const TypeTree* stored = nullptr;
        bool tolerant = true;
        opened.file->ReadObject(local, kCreateObjectDefault, true, &stored, &tolerant, *read);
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

TEST_F(TextureWriterTest, TheNoticeAndWarningPicturesHaveTheirShapes)
{
    Texture2D* panel = RoundTrip<Texture2D>("Texture2D:EscToExit_back:panel:32", false, true);
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(kTexFormatARGB32, panel->GetDataFormat());
    EXPECT_EQ(kTexWrapClamp, panel->GetSettings().m_WrapMode);
    EXPECT_NEAR(0.6f, panel->GetPixel(0, 16, 16).a, 0.01f);
    EXPECT_EQ(0.0f, panel->GetPixel(0, 16, 16).r);
    EXPECT_EQ(0.0f, panel->GetPixel(0, 0, 0).a) << "a rounded corner";
    EXPECT_NEAR(0.6f, panel->GetPixel(0, 16, 1).a, 0.01f) << "inside the straight edge";

    // 128 x 16: "ESC TO EXIT" at one pixel per font pixel, centred; the first
    // glyph's top row is a full bar from x = 31.
    Texture2D* text = RoundTrip<Texture2D>("Texture2D:EscToExit_text:escape-text:128", false, true);
    ASSERT_NE(nullptr, text);
    ASSERT_EQ(128, text->GetDataWidth());
    ASSERT_EQ(16, text->GetDataHeight());
    for (int x = 31; x < 36; ++x)
        EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), text->GetPixel(0, x, 10)) << x;
    EXPECT_EQ(0.0f, text->GetPixel(0, 30, 10).a);
    EXPECT_EQ(0.0f, text->GetPixel(0, 36, 10).a) << "the gap after the glyph";
    EXPECT_EQ(0.0f, text->GetPixel(0, 32, 9).a) << "E's second row has its left pixel only";
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), text->GetPixel(0, 31, 9));
    int lit = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 128; ++x)
            lit += text->GetPixel(0, x, y).a > 0.5f;
    // The glyphs' pixels: E 18, S 15, C 13, T 11, O 16, X 13, I 11.
    EXPECT_EQ(18 + 15 + 13 + 11 + 16 + 18 + 13 + 11 + 11, lit);

    Texture2D* warning = RoundTrip<Texture2D>("Texture2D:WarningSign:warning:32", false, true);
    ASSERT_NE(nullptr, warning);
    EXPECT_EQ(ColorRGBAf(1, 0.8f, 0, 1), warning->GetPixel(0, 10, 8)) << "the triangle";
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 1), warning->GetPixel(0, 16, 16)) << "the mark's stroke";
    EXPECT_EQ(0.0f, warning->GetPixel(0, 1, 30).a) << "outside the triangle";
}

// The demo's built-in resources file holds every built-in texture of the
// resource table under its local identifier, and the meshes of the cube and
// plane primitives.
TEST_F(TextureWriterTest, TheDemosBuiltinResourcesHoldTheEngineTexturesAndPrimitiveMeshes)
{
    std::ifstream file(std::string(VEZOD_DEMO_DATA_DIR) + "/../vezod default resources", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    OpenedSerializedFile opened;
    opened.bytes.assign(reinterpret_cast<const uint8_t*>(bytes.data()), reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size());
    opened.Open();
    struct Builtin
    {
        int64_t local;
        const char* name;
        int width, height;
    };
    for (const Builtin& builtin : {Builtin{10001, "Soft", 32, 32}, Builtin{10401, "EscToExit_back", 32, 32},
                                   Builtin{10402, "EscToExit_text", 128, 16}, Builtin{10411, "WarningSign", 32, 32}})
    {
        Texture2D* texture = ReadStored<Texture2D>(opened, builtin.local);
        ASSERT_NE(nullptr, texture) << builtin.name;
        EXPECT_STREQ(builtin.name, texture->GetName());
        EXPECT_EQ(builtin.width, texture->GetDataWidth()) << builtin.name;
        EXPECT_EQ(builtin.height, texture->GetDataHeight()) << builtin.name;
    }
    Mesh* cube = ReadStored<Mesh>(opened, 10202);
    ASSERT_NE(nullptr, cube);
    EXPECT_STREQ("Cube", cube->GetName());
    EXPECT_EQ(24, cube->GetVertexCount());
    Mesh* plane = ReadStored<Mesh>(opened, 10209);
    ASSERT_NE(nullptr, plane);
    EXPECT_STREQ("New-Plane", plane->GetName());
    EXPECT_EQ(121, plane->GetVertexCount());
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
