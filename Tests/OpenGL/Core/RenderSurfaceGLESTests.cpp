// The GL core device's texture uploads and render-texture storage on Mesa:
// mip chains read back with glGetTexImage, CPU decompression where the
// driver lacks a format, refused short data, immutable storage shortened by a
// format's minimum mip size, cube render textures without texture storage and
// the compare mode of shadow maps.
#include <cstring>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/Textures/Image/DXTDecompression.h"
#include "Tests/OpenGL/Core/GLCoreDeviceFixture.h"
#include "Tests/OpenGL/Support/SystemGLHeaders.h"
#include "Tests/Support/LogCapture.h"

using GLCoreTextures = GLCoreDeviceTest;

namespace
{
    // Reads a whole mip level as RGBA bytes. glGetTexImage is not told the size of the
    // destination, so bytes must cover the level: width * height * 4. The bind goes directly to
    // the driver and leaves the texture bound on the active unit.
    std::vector<uint8_t> ReadTexture(GLenum target, GLuint texture, int level, int bytes)
    {
        std::vector<uint8_t> pixels(bytes, 0);
        auto bind = reinterpret_cast<void (*)(GLenum, GLuint)>(glcoretest::DriverFunction("glBindTexture"));
        auto get = reinterpret_cast<void (*)(GLenum, GLint, GLenum, GLenum, void*)>(glcoretest::DriverFunction("glGetTexImage"));
        bind(target, texture);
        get(target, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // Target and face are separate because a cube map is bound as a whole, while a level's size is
    // asked of one face. For a 2D texture both would be GL_TEXTURE_2D.
    GLint LevelWidth(GLenum target, GLuint texture, GLenum face, int level)
    {
        auto bind = reinterpret_cast<void (*)(GLenum, GLuint)>(glcoretest::DriverFunction("glBindTexture"));
        auto get = reinterpret_cast<void (*)(GLenum, GLint, GLenum, GLint*)>(glcoretest::DriverFunction("glGetTexLevelParameteriv"));
        bind(target, texture);
        // An undefined level reports width 0, and a failed query leaves this 0 in place, so either
        // fails a size check.
        GLint width = 0;
        get(face, level, GL_TEXTURE_WIDTH, &width);
        return width;
    }

    GLint TexParameter(GLenum target, GLuint texture, GLenum name)
    {
        auto bind = reinterpret_cast<void (*)(GLenum, GLuint)>(glcoretest::DriverFunction("glBindTexture"));
        auto get = reinterpret_cast<void (*)(GLenum, GLenum, GLint*)>(glcoretest::DriverFunction("glGetTexParameteriv"));
        bind(target, texture);
        // -1 rather than 0, because 0 is a real answer here: GL_NONE as compare mode, or false for
        // immutable storage. A failed query must not look like one of them.
        GLint value = -1;
        get(target, name, &value);
        return value;
    }

    // 4 x 4 DXT5 blocks of an 8 x 8 image: alpha ramps, two colours.
    std::vector<uint8_t> DXT5Blocks()
    {
        std::vector<uint8_t> blocks;
        // Two blocks across and two down make the 8 x 8 image, 4 * 16 = 64 bytes in all.
        for (int b = 0; b < 4; ++b)
        {
            // Two bytes change with b: the first runs 255, 215, 175, 135 and the shifted one 0xF8,
            // 0x7C, 0x3E, 0x1F. The blocks therefore differ, and one decoded into the wrong place
            // shows up.
            const uint8_t block[16] = {static_cast<uint8_t>(255 - b * 40), 10, 0x24, 0x92, 0x49, 0x24, 0x92, 0x49,
                                       0x00, static_cast<uint8_t>(0xF8 >> b), 0x1F, 0x00, 0x50, 0x05, 0xA0, 0x0A};
            blocks.insert(blocks.end(), block, block + 16);
        }
        return blocks;
    }
}

// Checks the accepted path by reading back each level, then that refused uploads log an error and
// define no storage.
TEST_F(GLCoreTextures, MipChainsAreUploadedLevelByLevel)
{
    const TextureID id = device().CreateTextureID();
    // 4 x 4, 2 x 2 and 1 x 1 levels, each pixel naming its level.
    std::vector<uint8_t> data;
    // The levels are packed one after another without gaps: 64 + 16 + 4 = 84 bytes. Level 1 starts
    // at byte 64 and level 2 at byte 80, the offsets compared below.
    for (int level = 0, size = 4; level < 3; ++level, size /= 2)
        for (int i = 0; i < size * size; ++i)
            data.insert(data.end(), {static_cast<uint8_t>(level * 100), static_cast<uint8_t>(i), 7, 255});
    device().UploadTexture2D(id, kTexDim2D, data.data(), static_cast<int>(data.size()), 4, 4, kTexFormatRGBA32, 3, 0, static_cast<TextureUsageMode>(0),
                             kTexColorSpaceLinear);
    const GLESTexture* record = TextureIdMapGLES_Query(id);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->texture, 0u);
    EXPECT_EQ(ReadTexture(GL_TEXTURE_2D, record->texture, 0, 64), std::vector<uint8_t>(data.begin(), data.begin() + 64));
    EXPECT_EQ(ReadTexture(GL_TEXTURE_2D, record->texture, 1, 16), std::vector<uint8_t>(data.begin() + 64, data.begin() + 80));
    EXPECT_EQ(ReadTexture(GL_TEXTURE_2D, record->texture, 2, 4), std::vector<uint8_t>(data.begin() + 80, data.end()));

    // A region of level 0.
    const uint8_t region[4] = {1, 2, 3, 4};
    device().UploadTextureSubData2D(id, region, 4, 0, 3, 3, 1, 1, kTexFormatRGBA32, kTexColorSpaceLinear);
    // The region is the single pixel at (3, 3), which starts at byte (3 * 4 + 3) * 4 = 60.
    EXPECT_EQ(ReadTexture(GL_TEXTURE_2D, record->texture, 0, 64)[60], 1);

    // Short data, a mip count past 1 x 1 and a region with too few bytes are refused before GL sees them.
    LogCapture capture;
    const TextureID other = device().CreateTextureID();
    // 80 bytes hold the first two levels but not the 4 bytes of the last one.
    device().UploadTexture2D(other, kTexDim2D, data.data(), 80, 4, 4, kTexFormatRGBA32, 3, 0, static_cast<TextureUsageMode>(0), kTexColorSpaceLinear);
    // A 4 x 4 image has three levels, 4, 2 and 1, so a fourth has no size left.
    device().UploadTexture2D(other, kTexDim2D, data.data(), static_cast<int>(data.size()), 4, 4, kTexFormatRGBA32, 4, 0,
                             static_cast<TextureUsageMode>(0), kTexColorSpaceLinear);
    // One RGBA32 pixel needs 4 bytes and only 3 are offered.
    device().UploadTextureSubData2D(id, region, 3, 0, 0, 0, 1, 1, kTexFormatRGBA32, kTexColorSpaceLinear);
    // Exactly one error per refused call.
    EXPECT_EQ(capture.Errors().size(), 3u);
    // The refused texture does have a record and a GL name, which the query relies on, but it must
    // not have been given immutable storage.
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, TextureIdMapGLES_Query(other)->texture, GL_TEXTURE_IMMUTABLE_FORMAT), 0);
    device().DeleteTexture(other);
    device().DeleteTexture(id);
    EXPECT_EQ(TextureIdMapGLES_Query(id), nullptr);
}

TEST_F(GLCoreTextures, FormatsTheDriverLacksAreDecodedOnTheCPU)
{
    // Switched off by hand, so the CPU path is taken even on a driver that knows DXT5.
    gGraphicsCaps.supportsTextureFormat[kTexFormatDXT5] = false;
    const std::vector<uint8_t> blocks = DXT5Blocks();
    std::vector<uint32_t> expected(8 * 8);
    // The expected pixels come from the same decompressor called directly. The test thus shows
    // that its output reaches the texture unchanged, not that the decoding itself is right.
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatDXT5, 8, 8, blocks.data(), 8, 8, expected.data()));
    const TextureID id = device().CreateTextureID();
    LogCapture capture;
    device().UploadTexture2D(id, kTexDim2D, blocks.data(), static_cast<int>(blocks.size()), 8, 8, kTexFormatDXT5, 1, 0,
                             static_cast<TextureUsageMode>(0), kTexColorSpaceLinear);
    const std::string& console = capture.Console();
    const std::string warning = "WARNING: DXT texture format is not supported, decompressing texture";
    ASSERT_NE(console.find(warning), std::string::npos);
    // The search resumes one character past the first hit, so a second copy of the warning fails
    // the test.
    EXPECT_EQ(console.find(warning, console.find(warning) + 1), std::string::npos);
    const std::vector<uint8_t> pixels = ReadTexture(GL_TEXTURE_2D, TextureIdMapGLES_Query(id)->texture, 0, 8 * 8 * 4);
    EXPECT_EQ(memcmp(pixels.data(), expected.data(), pixels.size()), 0);
    device().DeleteTexture(id);
}

TEST_F(GLCoreTextures, StorageLevelsStopAtTheFormatsMinimumSize)
{
    struct Case
    {
        const char* what;
        GLenum format;
        int mips;
        int expected;
    };
    // A 512 x 512 chain has ten levels down to 1 x 1, and the expected count gives the smallest
    // one kept: 7 levels end at 512 >> 6 = 8, 6 at 16, 8 at 4 and 9 at 2. Uncompressed RGBA 8 goes
    // down to 1, and a shorter request is not extended.
    const Case cases[] = {
        {"PVRTC 4 bits, 10 levels", GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 10, 7},
        {"PVRTC 2 bits, 10 levels", GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 10, 6},
        {"ETC2, 10 levels", GL_COMPRESSED_RGB8_ETC2, 10, 8},
        {"DXT5, 10 levels", GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 10, 9},
        {"RGBA 8, 10 levels", GL_RGBA8, 10, 10},
        {"RGBA 8, one level", GL_RGBA8, 1, 1},
    };
    for (const Case& c : cases)
    {
        // A new texture per case, because immutable storage cannot be defined twice on one name.
        GLuint texture = api().GenTexture(kTexDim2D);
        api().BindTexture(0, texture, kTexDim2D);
        // The returned level count is what is checked, which works even for formats the driver
        // rejects.
        EXPECT_EQ(gles::InitTextureStorage(kTexDim2D, c.format, 512, 512, 1, c.mips), c.expected) << c.what;
        TakeGLError();   // the driver knows no PVRTC
        api().DeleteTexture(texture);
    }
}

TEST_F(GLCoreTextures, CubeRenderTexturesWithoutTextureStorageDefineEveryFace)
{
    // Forces the path that defines each level of each face on its own. A face left out there would
    // make the cube map incomplete.
    gGraphicsCaps.gles.hasTextureStorage = false;
    const TextureID id = device().CreateTextureID();
    RenderSurfaceHandle cube = device().CreateRenderColorSurface(id, 16, 16, 1, 1, kTexDimCUBE, static_cast<RenderTextureFormat>(0), kSurfaceMipMaps);
    const GLuint texture = TextureIdMapGLES_Query(id)->texture;
    for (GLenum face = 0; face < 6; ++face)
        EXPECT_EQ(LevelWidth(GL_TEXTURE_CUBE_MAP, texture, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0), 16) << face;
    // The last face at level 2 has to be 16 >> 2 = 4 wide, which shows that the mip levels were
    // defined beyond the first face as well.
    EXPECT_EQ(LevelWidth(GL_TEXTURE_CUBE_MAP, texture, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 2), 4);
    // Immutable storage here would mean that the path under test was not taken.
    EXPECT_EQ(TexParameter(GL_TEXTURE_CUBE_MAP, texture, GL_TEXTURE_IMMUTABLE_FORMAT), 0);
    Destroy(cube);
}

TEST_F(GLCoreTextures, ShadowMapsCompareUnlessMultisampledWithoutMultisampleTextures)
{
    // One sample, so the depth texture itself is the shadow map and needs the compare mode for
    // shadow lookups.
    RenderSurfaceHandle shadow = MakeDepth(16, 16, 1, false, kSurfaceShadowMap);
    const GLuint texture = TextureIdMapGLES_Query(shadow.object->textureID)->texture;
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, texture, GL_TEXTURE_COMPARE_MODE), GL_COMPARE_REF_TO_TEXTURE);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, texture, GL_TEXTURE_COMPARE_FUNC), GL_LEQUAL);
    Destroy(shadow);

    // With 4 samples and no multisample textures, the surface's texture must be left without a
    // compare mode, so that sampling it returns plain values.
    gGraphicsCaps.gles.hasMultisampleTextures = false;
    RenderSurfaceHandle multisampled = MakeDepth(16, 16, 4, false, kSurfaceShadowMap);
    const GLuint plain = TextureIdMapGLES_Query(multisampled.object->textureID)->texture;
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, plain, GL_TEXTURE_COMPARE_MODE), GL_NONE);
    Destroy(multisampled);
}
