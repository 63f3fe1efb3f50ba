// The Texture and Texture2D bindings from scripts: pixels set,
// applied, encoded and loaded again, the PNG checked by libpng itself; the
// refusals of textures scripts may not read, of mip levels and blocks no
// texture has, of sizes no texture can take; the JPEG quality range, packing
// with unreadable textures and reading the screen when it is not allowed.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Textures/Base/Texture.h"
#include "Runtime/Textures/Base/TextureSettings.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class TextureBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }

    static MonoObject* Boxed(int value) { return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value); }
    static MonoObject* Wrapper(Object* object) { return Scripting::ScriptingWrapperFor(object); }

    // A probe that answers a byte array.
    static std::vector<uint8_t> CallBytesProbe(const char* method)
    {
        MonoMethod* target = mono_class_get_method_from_name(ProbeClass("Calls"), method, 2);
        EXPECT_NE(nullptr, target) << method;
        if (target == nullptr)
            return {};
        void* args[2] = {nullptr, nullptr};
        MonoObject* exception = nullptr;
        MonoArray* result = reinterpret_cast<MonoArray*>(mono_runtime_invoke(target, nullptr, args, &exception));
        EXPECT_EQ("", DescribeException(exception));
        if (result == nullptr)
            return {};
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(mono_array_addr_with_size(result, 1, 0));
        return std::vector<uint8_t>(bytes, bytes + mono_array_length(result));
    }
    static MonoObject* ByteArray(const std::vector<uint8_t>& bytes)
    {
        MonoArray* array = mono_array_new(mono_domain_get(), mono_get_byte_class(), bytes.size());
        if (!bytes.empty())
            memcpy(mono_array_addr_with_size(array, 1, 0), bytes.data(), bytes.size());
        return reinterpret_cast<MonoObject*>(array);
    }
    static int Texture2DCount()
    {
        dynamic_array<Object*> found(kMemTempAlloc);
        Object::FindObjectsOfType(kTexture2DClassID, found);
        return static_cast<int>(found.size());
    }
};

// The pattern of TextureProbes.cs: texel (x, y) of the 4 x 2 texture.
uint32_t PatternRGBA(int x, int y)
{
    const uint8_t r = static_cast<uint8_t>(60 * x), g = static_cast<uint8_t>(100 * y + 20), b = static_cast<uint8_t>(10 * x + 30 * y);
    const uint8_t a = x == 3 && y == 1 ? 128 : 255;
    return static_cast<uint32_t>(r) | g << 8 | b << 16 | static_cast<uint32_t>(a) << 24;
}
}  // namespace

TEST_F(TextureBindings, PixelsSetByAScriptComeBackThroughPngAsLibpngDecodesThem)
{
    const std::vector<uint8_t> png = CallBytesProbe("TexturePatternPng");
    ASSERT_GT(png.size(), 8u);

    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << image.message;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_EQ(4u, image.width);
    ASSERT_EQ(2u, image.height);
    std::vector<uint32_t> decoded(8);
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr)) << image.message;
    // The file's rows are top first, the texture's bottom first.
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(PatternRGBA(x, 1 - row), decoded[row * 4 + x]) << x << "," << row;

    EXPECT_EQ("True,4x2,ARGB32,True", CallProbe("TextureLoadPattern", ByteArray(png)));
    // A compressed texture compresses what it loads where the device can
    // sample DXT, and takes the decoded format elsewhere.
    const bool hadDXT = gGraphicsCaps.hasS3TCCompression;
    gGraphicsCaps.hasS3TCCompression = true;
    EXPECT_EQ("True,4x2,DXT5", CallProbe("TextureLoadIntoCompressed", ByteArray(png)));
    gGraphicsCaps.hasS3TCCompression = false;
    EXPECT_EQ("True,4x2,ARGB32", CallProbe("TextureLoadIntoCompressed", ByteArray(png)));
    gGraphicsCaps.hasS3TCCompression = hadDXT;
}

TEST_F(TextureBindings, ATextureScriptsMayNotReadRefusesEveryPixelCall)
{
    Texture2D* texture = NewTexture2D("Locked");
    ASSERT_NE(nullptr, texture);
    texture->SetIsReadable(false);
    const std::string refusal =
        "VezodException:Texture 'Locked' is not readable, the texture memory can not be accessed from scripts. You can make the texture readable "
        "in the Texture Import Settings.";
    std::string expected;
    for (int i = 0; i < 7; ++i)
        expected += (i ? "|" : "") + refusal;
    EXPECT_EQ(expected, CallProbe("TextureUnreadableCalls", Wrapper(texture)));
    DestroySingleObject(texture);
}

TEST_F(TextureBindings, MipLevelsAndBlocksATextureDoesNotHaveAreRefusedWithAnError)
{
    LogCapture log;
    // A new texture's pixels are 0xCD; only the last call, with a whole block, writes.
    EXPECT_EQ("205/205/205,205/205/205,205/205/205,7/8/9", CallProbe("TextureSetPixels32Checks"));
    const std::vector<std::string> expected = {"SetPixels32 failed: invalid miplevel, must be between 0 and 1",
                                               "SetPixels32 failed: invalid miplevel, must be between 0 and 1",
                                               "SetPixels32 failed: array of size 99 cannot contain 10x10 area"};
    EXPECT_EQ(expected, log.Errors());
}

TEST_F(TextureBindings, GetPixels32HandsOutWholeBlocksAndRefusesLevelsOutOfRange)
{
    LogCapture log;
    // Levels -1 to 5 of a 16 x 16 texture with its five levels; DXT levels
    // below 4 x 4 still hand out a whole block.
    EXPECT_EQ("null,256,64,16,4,1,null", CallProbe("TextureGetPixels32Levels", Boxed(kTexFormatARGB32)));
    EXPECT_EQ("null,256,64,16,16,16,null", CallProbe("TextureGetPixels32Levels", Boxed(kTexFormatDXT1)));
    EXPECT_EQ(std::vector<std::string>(4, "GetPixels32 failed: invalid miplevel, must be between 0 and 5"), log.Errors());
}

TEST_F(TextureBindings, BlocksOfNegativeOrHugeSizesAllocateNothing)
{
    LogCapture log;
    // No array for a negative or impossible block; a block partly outside
    // gets its array, left zero, and the texture's own error.
    EXPECT_EQ("null,null,16", CallProbe("TextureGetPixelsBlocks"));
    const std::vector<std::string> expected = {"GetPixels failed: a block of -1 x 4 pixels is out of range",
                                               "GetPixels failed: a block of 65536 x 65536 pixels is out of range",
                                               "Texture rectangle is out of bounds (2 + 4 > 4)"};
    EXPECT_EQ(expected, log.Errors());
}

TEST_F(TextureBindings, RawBytesGoOutAndInAndTooFewBytesThrow)
{
    LogCapture log;
    EXPECT_EQ("32,255/0/20/0,VezodException:LoadRawTextureData: not enough data provided (will result in overread).,0/20/0,7/7/7,True,8x4 ARGB32,1",
              CallProbe("TextureRawData"));
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
}

TEST_F(TextureBindings, TheGlobalAnisotropyAndCompressionFromScripts)
{
    LogCapture log;
    EXPECT_EQ("ForceEnable", CallProbe("TextureAnisoForced"));
    int minimum = 0, maximum = 0;
    TextureSettings::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(2, Texture::GetAnisoLimit());
    EXPECT_EQ(4, minimum);
    EXPECT_EQ(12, maximum);
    Texture::SetGlobalAnisoLimits(-1, -1);
    Texture::SetAnisoLimit(1);

    const bool hadDXT = gGraphicsCaps.hasS3TCCompression;
    gGraphicsCaps.hasS3TCCompression = true;
    EXPECT_EQ("DXT5,DXT1", CallProbe("TextureCompressed"));
    gGraphicsCaps.hasS3TCCompression = hadDXT;
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
}

TEST_F(TextureBindings, JpegQualitiesOutOfRangeAreTheNearestInRange)
{
    LogCapture log;
    EXPECT_EQ("True,True,True,True", CallProbe("TextureJpegQualities"));
    // Quality 0 makes libjpeg warn (quantisation too coarse for baseline): a warning, no error.
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_TRUE(log.Contains("JPEG: Caution: quantization tables are too coarse for baseline JPEG"));
}

TEST_F(TextureBindings, ATextureThatCannotBeMadeThrowsAndLeavesNoObject)
{
    LogCapture log;
    const int before = Texture2DCount();
    for (auto size : {std::make_pair(-1, 4), std::make_pair(16385, 1)})
        EXPECT_EQ("VezodException:Failed to create texture because of invalid parameters.",
                  CallProbe("TextureCreate", Boxed(size.first), Boxed(size.second)))
            << size.first << "x" << size.second;
    EXPECT_EQ(before, Texture2DCount());
    EXPECT_EQ(std::vector<std::string>(2, "Texture has out of range width / height"), log.Errors());
    // The largest side is still made (and destroyed by the probe).
    EXPECT_EQ("ok", CallProbe("TextureCreate", Boxed(16384), Boxed(1)));
    EXPECT_EQ(before, Texture2DCount());
}

TEST_F(TextureBindings, ATextureWithoutPixelsAnswersARGB32)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    EXPECT_EQ("ARGB32,0x0,1", CallProbe("TextureFormatOf", Wrapper(texture)));
    DestroySingleObject(texture);
}

TEST_F(TextureBindings, PackingSkipsAnUnreadableTextureWithAnError)
{
    Texture2D* locked = NewTexture2D("Locked", 8, 8);
    locked->SetIsReadable(false);
    LogCapture log;
    // The 4 x 2 pattern fills half the atlas; the unreadable texture and the
    // null get empty rectangles.
    EXPECT_EQ("4x4:0/0/1/0.5 0/0/0/0 0/0/0/0", CallProbe("TexturePackWith", Wrapper(locked)));
    EXPECT_EQ(std::vector<std::string>{"Texture atlas needs textures to have Readable flag set!"}, log.Errors());
    DestroySingleObject(locked);
}

TEST_F(TextureBindings, ReadingTheScreenWhenNotAllowedThrowsASecurityException)
{
    Texture2D::s_ScreenReadAllowed = false;
    EXPECT_EQ("SecurityException:Reading from the screen is not allowed when you have used a downloaded texture without proper crossdomain.xml "
              "authorization",
              CallProbe("TextureReadPixels"));
    Texture2D::s_ScreenReadAllowed = true;
    EXPECT_EQ("ok", CallProbe("TextureReadPixels"));
}

TEST_F(TextureBindings, SamplingSettingsReachTheTexture)
{
    Texture2D* texture = NewTexture2D("Sampled", 8, 4);
    EXPECT_EQ("Trilinear,Clamp,3,-0.5,0.125", CallProbe("TextureSettings", Wrapper(texture)));
    EXPECT_EQ(2, texture->GetSettings().m_FilterMode);
    EXPECT_EQ(kTexWrapClamp, texture->GetSettings().m_WrapMode);
    EXPECT_EQ(3, texture->GetSettings().m_Aniso);
    EXPECT_EQ(-0.5f, texture->GetSettings().m_MipBias);
    DestroySingleObject(texture);
}

// The render settings class, post-initialised as graphics start, makes the
// built-in textures through the texture classes; scripts then read the white
// and black ones, the same objects each time. Before that both answer null (in
// a child process of its own, since the textures are made once per process).
TEST_F(TextureBindings, TheBuiltinWhiteAndBlackTexturesAppearOnceGraphicsStart)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (CallProbe("TextureBuiltinWhiteAndBlack") != "missing:True,True")
                std::_Exit(1);
            const RegisterClassCallbackStruct* callbacks = GetRegisterClassCallbacks(kRenderSettingsClassID);
            if (callbacks == nullptr || callbacks->postInitialize == nullptr)
                std::_Exit(2);
            callbacks->postInitialize();
            std::_Exit(CallProbe("TextureBuiltinWhiteAndBlack") == "VezodWhite 4x4 255/255/255; VezodBlack 4x4 0/0/0; True" ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

// A script's volume texture: its texels come back as set, each level's array
// has that level's texel count (one texel per side at least), and impossible
// volumes and sparse textures (no device supports them here) raise at creation.
TEST_F(TextureBindings, VolumePixelsRoundTripAndImpossibleVolumesAndSparseTexturesRaise)
{
    const int before = [] {
        dynamic_array<Object*> found(kMemTempAlloc);
        Object::FindObjectsOfType(kSparseTextureClassID, found);
        return static_cast<int>(found.size());
    }();
    LogCapture log;
    EXPECT_EQ("2,ARGB32,True,32,4,1,4"
              "|VezodException:Failed to create texture because of invalid parameters."
              "|VezodException:Failed to create sparse texture because of invalid parameters.",
              CallProbe("VolumePixels"));
    EXPECT_TRUE(log.Contains("Texture3D has non-power of two size"));
    EXPECT_TRUE(log.Contains("Sparse textures are not supported"));
    // The half-made sparse texture was destroyed.
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(kSparseTextureClassID, found);
    EXPECT_EQ(before, static_cast<int>(found.size()));
}

// A script's cube map: texels land on the face named and no other (a new cube
// is filled with 0xCD, 205 / 255 = 0.8039216), whole faces
// round-trip, level arrays have the level's size (a level beyond the chain
// one texel, with the texture's error), and an unreadable or impossible cube
// raises.
TEST_F(TextureBindings, CubemapFacesKeepTheirOwnPixelsAndImpossibleCubesRaise)
{
    LogCapture log;
    EXPECT_EQ("3,ARGB32,1,0.8039216,1,0.8039216,16,1,1|VezodException|VezodException:Failed to create texture because of invalid parameters.", CallProbe("CubemapFaces"));
    EXPECT_TRUE(log.Contains("Invalid mip level")) << log.Console();
}
