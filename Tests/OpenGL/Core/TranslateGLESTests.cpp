// The translation tables, row by row, against the values of the system GL headers.
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/TranslateGLES.h"
#include "Tests/OpenGL/Support/SystemGLHeaders.h"

namespace translatetests
{
    // The answer the tables give for a value they cannot translate. It is different from 0, which
    // several tables hold as a regular entry.
    constexpr GLenum kInv = TranslateGLES::kInvalidEnum;

    // The expected contents of one table row. The enums are written out from the system headers,
    // so a wrong constant in the translation code cannot confirm itself.
    struct Row
    {
        // The numeric TextureFormat that the row is looked up with. The rows are matched by this
        // number and not by their position, so a table may leave formats out.
        int format;
        // key is compared with sizedFormat, which stays sized even where the internal formats are
        // unsized. external and type are 0 for compressed formats, since their uploads take
        // neither.
        GLenum key, linear, srgb, external, type;
        // A sum of bits, as the rows show: 1 on compressed formats, 2 added on the ETC and EAC
        // ones, 4 where texture storage is used. ETC2 is thus 7 with storage and 3 without.
        uint32_t flags;
        // An index into the nine channel orders that DeviceEnumerationTranslations spells out. The
        // 7 of format 1, for example, reads zero, zero, zero, red.
        int swizzle;
    };

    // Level 13 with texture storage, sRGB textures, sRGB S3TC, no sRGB PVRTC and swizzling.
    const Row kCoreRows[] = {
        {0, 0, 0, 0, 0, 0, 0, 0},
        {1, GL_R8, GL_R8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 4, 7},
        {2, GL_RGBA4, GL_RGBA4, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 4, 6},
        {3, GL_RGB8, GL_RGB8, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE, 4, 4},
        {4, GL_RGBA8, GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, 4},
        {5, GL_RGBA8, GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, 8},
        {6, GL_RGBA32F, GL_RGBA32F, GL_RGBA32F, GL_RGBA, GL_FLOAT, 4, 4},
        {7, GL_RGB565, GL_RGB565, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 4, 3},
        {8, GL_RGB8, GL_RGB8, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE, 4, 5},
        {9, GL_R16, GL_R16, GL_R16, GL_RED, GL_UNSIGNED_SHORT, 4, 7},
        {10, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, 0, 0, 5, 4},
        {11, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 0, 0, 5, 4},
        {12, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 0, 0, 5, 4},
        {13, GL_RGBA4, GL_RGBA4, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 4, 4},
        {14, GL_BGRA8_EXT, GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, 6},
        {15, GL_R16F, GL_R16F, GL_R16F, GL_RED, GL_HALF_FLOAT, 4, 1},
        {16, GL_RG16F, GL_RG16F, GL_RG16F, GL_RG, GL_HALF_FLOAT, 4, 2},
        {17, GL_RGBA16F, GL_RGBA16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 4, 4},
        {18, GL_R32F, GL_R32F, GL_R32F, GL_RED, GL_FLOAT, 4, 1},
        {19, GL_RG32F, GL_RG32F, GL_RG32F, GL_RG, GL_FLOAT, 4, 2},
        {20, GL_RGBA32F, GL_RGBA32F, GL_RGBA32F, GL_RGBA, GL_FLOAT, 4, 4},
        {23, GL_RGB32F, GL_RGB32F, GL_RGB32F, GL_RGB, GL_FLOAT, 4, 3},
        {30, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0, 5, 3},
        {31, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, 5, 4},
        {32, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0, 5, 3},
        {33, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, 5, 4},
        {34, GL_ETC1_RGB8_OES, GL_COMPRESSED_RGB8_ETC2, GL_COMPRESSED_RGB8_ETC2, 0, 0, 7, 3},
        {35, GL_ATC_RGB_AMD, GL_ATC_RGB_AMD, GL_ATC_RGB_AMD, 0, 0, 5, 3},
        {36, GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 0, 0, 5, 4},
        {41, GL_COMPRESSED_R11_EAC, GL_COMPRESSED_R11_EAC, GL_COMPRESSED_R11_EAC, 0, 0, 7, 1},
        {42, GL_COMPRESSED_SIGNED_R11_EAC, GL_COMPRESSED_SIGNED_R11_EAC, GL_COMPRESSED_SIGNED_R11_EAC, 0, 0, 7, 1},
        {43, GL_COMPRESSED_RG11_EAC, GL_COMPRESSED_RG11_EAC, GL_COMPRESSED_RG11_EAC, 0, 0, 7, 2},
        {44, GL_COMPRESSED_SIGNED_RG11_EAC, GL_COMPRESSED_SIGNED_RG11_EAC, GL_COMPRESSED_SIGNED_RG11_EAC, 0, 0, 7, 2},
        {45, GL_COMPRESSED_RGB8_ETC2, GL_COMPRESSED_RGB8_ETC2, GL_COMPRESSED_RGB8_ETC2, 0, 0, 7, 3},
        {46, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, 7, 4},
        {47, GL_COMPRESSED_RGBA8_ETC2_EAC, GL_COMPRESSED_RGBA8_ETC2_EAC, GL_COMPRESSED_RGBA8_ETC2_EAC, 0, 0, 7, 4},
        {48, GL_COMPRESSED_RGBA_ASTC_4x4_KHR, GL_COMPRESSED_RGBA_ASTC_4x4_KHR, GL_COMPRESSED_RGBA_ASTC_4x4_KHR, 0, 0, 5, 3},
        {49, GL_COMPRESSED_RGBA_ASTC_5x5_KHR, GL_COMPRESSED_RGBA_ASTC_5x5_KHR, GL_COMPRESSED_RGBA_ASTC_5x5_KHR, 0, 0, 5, 3},
        {50, GL_COMPRESSED_RGBA_ASTC_6x6_KHR, GL_COMPRESSED_RGBA_ASTC_6x6_KHR, GL_COMPRESSED_RGBA_ASTC_6x6_KHR, 0, 0, 5, 3},
        {51, GL_COMPRESSED_RGBA_ASTC_8x8_KHR, GL_COMPRESSED_RGBA_ASTC_8x8_KHR, GL_COMPRESSED_RGBA_ASTC_8x8_KHR, 0, 0, 5, 3},
        {52, GL_COMPRESSED_RGBA_ASTC_10x10_KHR, GL_COMPRESSED_RGBA_ASTC_10x10_KHR, GL_COMPRESSED_RGBA_ASTC_10x10_KHR, 0, 0, 5, 3},
        {53, GL_COMPRESSED_RGBA_ASTC_12x12_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR, 0, 0, 5, 3},
        {54, GL_COMPRESSED_RGBA_ASTC_4x4_KHR, GL_COMPRESSED_RGBA_ASTC_4x4_KHR, GL_COMPRESSED_RGBA_ASTC_4x4_KHR, 0, 0, 5, 4},
        {55, GL_COMPRESSED_RGBA_ASTC_5x5_KHR, GL_COMPRESSED_RGBA_ASTC_5x5_KHR, GL_COMPRESSED_RGBA_ASTC_5x5_KHR, 0, 0, 5, 4},
        {56, GL_COMPRESSED_RGBA_ASTC_6x6_KHR, GL_COMPRESSED_RGBA_ASTC_6x6_KHR, GL_COMPRESSED_RGBA_ASTC_6x6_KHR, 0, 0, 5, 4},
        {57, GL_COMPRESSED_RGBA_ASTC_8x8_KHR, GL_COMPRESSED_RGBA_ASTC_8x8_KHR, GL_COMPRESSED_RGBA_ASTC_8x8_KHR, 0, 0, 5, 4},
        {58, GL_COMPRESSED_RGBA_ASTC_10x10_KHR, GL_COMPRESSED_RGBA_ASTC_10x10_KHR, GL_COMPRESSED_RGBA_ASTC_10x10_KHR, 0, 0, 5, 4},
        {59, GL_COMPRESSED_RGBA_ASTC_12x12_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR, 0, 0, 5, 4},
    };

    // ES 2.0 without texture storage, sRGB textures or swizzling, with sRGB PVRTC.
    const Row kES2Rows[] = {
        {0, 0, 0, 0, 0, 0, 0, 0},
        {1, GL_ALPHA8, GL_ALPHA, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 0, 7},
        {2, GL_RGBA4, GL_RGBA, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0, 6},
        {3, GL_RGB8, GL_RGB, GL_SRGB_EXT, GL_RGB, GL_UNSIGNED_BYTE, 0, 4},
        {4, GL_RGBA8, GL_RGBA, GL_SRGB_ALPHA_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 0, 4},
        {5, GL_RGBA8, GL_RGBA, GL_SRGB_ALPHA_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 0, 8},
        {6, GL_RGBA32F, GL_RGBA, GL_RGBA, GL_RGBA, GL_FLOAT, 0, 4},
        {7, GL_RGB565, GL_RGB, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0, 3},
        {8, GL_RGB8, GL_RGB, GL_SRGB_EXT, GL_RGB, GL_UNSIGNED_BYTE, 0, 5},
        {9, GL_R16, GL_R16, GL_R16, GL_RED, GL_UNSIGNED_SHORT, 0, 7},
        {10, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, 1, 4},
        {11, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 1, 4},
        {12, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 1, 4},
        {13, GL_RGBA4, GL_RGBA, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0, 4},
        {14, GL_BGRA8_EXT, GL_RGBA, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 0, 6},
        {15, GL_R16F, GL_RED, GL_RED, GL_RED, GL_HALF_FLOAT_OES, 0, 1},
        {16, GL_RG16F, GL_RG, GL_RG, GL_RG, GL_HALF_FLOAT_OES, 0, 2},
        {17, GL_RGBA16F, GL_RGBA, GL_RGBA, GL_RGBA, GL_HALF_FLOAT_OES, 0, 4},
        {18, GL_R32F, GL_RED, GL_RED, GL_RED, GL_FLOAT, 0, 1},
        {19, GL_RG32F, GL_RG, GL_RG, GL_RG, GL_FLOAT, 0, 2},
        {20, GL_RGBA32F, GL_RGBA, GL_RGBA, GL_RGBA, GL_FLOAT, 0, 4},
        {23, GL_RGB32F, GL_RGB, GL_RGB, GL_RGB, GL_FLOAT, 0, 3},
        {30, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT, 0, 0, 1, 3},
        {31, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT, 0, 0, 1, 4},
        {32, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT, 0, 0, 1, 3},
        {33, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT, 0, 0, 1, 4},
        {34, GL_ETC1_RGB8_OES, GL_ETC1_RGB8_OES, GL_ETC1_RGB8_OES, 0, 0, 3, 3},
        {35, GL_ATC_RGB_AMD, GL_ATC_RGB_AMD, GL_ATC_RGB_AMD, 0, 0, 1, 3},
        {36, GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 0, 0, 1, 4},
        {41, GL_COMPRESSED_R11_EAC, GL_COMPRESSED_R11_EAC, GL_COMPRESSED_R11_EAC, 0, 0, 3, 1},
        {42, GL_COMPRESSED_SIGNED_R11_EAC, GL_COMPRESSED_SIGNED_R11_EAC, GL_COMPRESSED_SIGNED_R11_EAC, 0, 0, 3, 1},
        {43, GL_COMPRESSED_RG11_EAC, GL_COMPRESSED_RG11_EAC, GL_COMPRESSED_RG11_EAC, 0, 0, 3, 2},
        {44, GL_COMPRESSED_SIGNED_RG11_EAC, GL_COMPRESSED_SIGNED_RG11_EAC, GL_COMPRESSED_SIGNED_RG11_EAC, 0, 0, 3, 2},
        {45, GL_COMPRESSED_RGB8_ETC2, GL_COMPRESSED_RGB8_ETC2, GL_COMPRESSED_RGB8_ETC2, 0, 0, 3, 3},
        {46, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, 3, 4},
        {47, GL_COMPRESSED_RGBA8_ETC2_EAC, GL_COMPRESSED_RGBA8_ETC2_EAC, GL_COMPRESSED_RGBA8_ETC2_EAC, 0, 0, 3, 4},
        {48, GL_COMPRESSED_RGBA_ASTC_4x4_KHR, GL_COMPRESSED_RGBA_ASTC_4x4_KHR, GL_COMPRESSED_RGBA_ASTC_4x4_KHR, 0, 0, 1, 3},
        {53, GL_COMPRESSED_RGBA_ASTC_12x12_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR, 0, 0, 1, 3},
        {54, GL_COMPRESSED_RGBA_ASTC_4x4_KHR, GL_COMPRESSED_RGBA_ASTC_4x4_KHR, GL_COMPRESSED_RGBA_ASTC_4x4_KHR, 0, 0, 1, 4},
        {59, GL_COMPRESSED_RGBA_ASTC_12x12_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR, 0, 0, 1, 4},
    };

    // The format numbers up to 61 that have no GL counterpart. Together with the numbers in
    // kCoreRows they cover 0 to 61 without a gap or a repeat, so a newly supported format has to
    // move from here into the row tables.
    const int kInvalidFormats[] = {21, 22, 24, 25, 26, 27, 28, 29, 37, 38, 39, 40, 60, 61};

    // The capabilities that kCoreRows was written for. Changing one here means changing the rows
    // that depend on it. The sRGB PVRTC flag is not set, and rows 30 to 33 therefore repeat the
    // linear format in their sRGB column.
    GraphicsCaps CoreCaps()
    {
        GraphicsCaps caps;
        caps.has3DTextures = true;
        caps.hasRenderTargetStencil = true;
        caps.gles.hasTextureStorage = true;
        caps.gles.hasTextureSRGB = true;
        caps.gles.hasS3TCSRGB = true;
        // Mode 2 stores format 1 as GL_R8 and uploads format 14 as GL_RGBA, leaving the channel
        // order to the swizzle. Mode 1, used further down, uploads format 14 as GL_BGRA_EXT
        // instead.
        caps.gles.textureSwizzleMode = 2;
        caps.gles.hasReadDrawFramebuffers = true;
        // Used with the render target stencil above by the depth table: a 24-bit request then
        // yields the packed GL_DEPTH24_STENCIL8.
        caps.gles.hasDepth24 = true;
        return caps;
    }

    // A minimal ES 2.0 device. Apart from the one flag set here it relies on the defaults of
    // GraphicsCaps, and kES2Rows expects those to leave storage, sRGB textures and swizzling off.
    GraphicsCaps ES2Caps()
    {
        GraphicsCaps caps;
        // The PVRTC rows get their sRGB formats from this flag alone; the general sRGB texture
        // flag stays off, and the S3TC rows repeat their linear formats.
        caps.gles.hasPVRTCSRGB = true;
        return caps;
    }

    // Compares each listed row field by field, then checks that the formats without a counterpart
    // are marked as such. The translate object must already have been initialised with the
    // capabilities the rows were written for.
    void ExpectRows(const TranslateGLES& translate, const Row* rows, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const Row& expected = rows[i];
            const FormatDescGLES& row = translate.GetTextureFormatGLES(static_cast<TextureFormat>(expected.format));
            // Names the format in each failure below, as the seven comparisons by themselves would
            // not tell which row is wrong.
            SCOPED_TRACE(testing::Message() << "TextureFormat " << expected.format);
            EXPECT_EQ(row.sizedFormat, expected.key);
            EXPECT_EQ(row.linearInternalFormat, expected.linear);
            EXPECT_EQ(row.sRGBInternalFormat, expected.srgb);
            EXPECT_EQ(row.externalFormat, expected.external);
            EXPECT_EQ(row.type, expected.type);
            EXPECT_EQ(row.flags, expected.flags);
            EXPECT_EQ(static_cast<int>(row.swizzle), expected.swizzle);
        }
        // This part does not depend on the rows passed in, so the same list is expected at each
        // level.
        for (int format : kInvalidFormats)
        {
            const FormatDescGLES& row = translate.GetTextureFormatGLES(static_cast<TextureFormat>(format));
            SCOPED_TRACE(testing::Message() << "TextureFormat " << format);
            // A format without a counterpart has the invalid marker in its five enum fields. That
            // sets it apart from format 0, whose row is valid and holds zeros.
            EXPECT_EQ(row.sizedFormat, kInv);
            EXPECT_EQ(row.linearInternalFormat, kInv);
            EXPECT_EQ(row.sRGBInternalFormat, kInv);
            EXPECT_EQ(row.externalFormat, kInv);
            EXPECT_EQ(row.type, kInv);
            // Flags and swizzle have no invalid marker and stay at 0, so callers have to test one
            // of the enum fields.
            EXPECT_EQ(row.flags, 0u);
            EXPECT_EQ(static_cast<int>(row.swizzle), 0);
        }
    }
}

using namespace translatetests;

// Checks the full table for a device with texture storage and swizzling, where the uncompressed
// internal formats are sized and each real format carries the storage flag.
TEST(TranslateGLES, TextureFormatTableAtCoreLevel)
{
    TranslateGLES translate;
    translate.Init(CoreCaps(), kGfxLevelCore45);
    // The row count comes from the array, so rows can be added without touching the test.
    ExpectRows(translate, kCoreRows, sizeof(kCoreRows) / sizeof(kCoreRows[0]));
}

// Checks the table of a bare ES 2.0 device. Without storage most uncompressed formats become
// unsized, such as GL_RGBA for format 4, while the key remains GL_RGBA8.
TEST(TranslateGLES, TextureFormatTableAtES2WithoutStorage)
{
    TranslateGLES translate;
    translate.Init(ES2Caps(), kGfxLevelES2);
    ExpectRows(translate, kES2Rows, sizeof(kES2Rows) / sizeof(kES2Rows[0]));
}

// Rows whose cells depend on one capability fact at a time.
TEST(TranslateGLES, CapabilityDependentCells)
{
    // One set of capabilities, the format to look up and the cells expected for it. Type and
    // swizzle are not part of a case and are not compared.
    struct Case
    {
        const char* name;
        GfxDeviceLevelGL level;
        // 0 for no swizzling, 1 for the BGRA formats, 2 for full swizzling. It decides the rows of
        // formats 1 and 14 below.
        int swizzleMode;
        // Chooses between sized and unsized internal formats. Format 14 in mode 1 gives
        // GL_BGRA8_EXT with storage and GL_BGRA_EXT without it at the ES levels.
        bool storage;
        // Affects the sRGB column of format 14, which falls back to an RGBA format without it.
        // Format 4 keeps GL_SRGB8_ALPHA8 in the "es2 sized" case although this is false.
        bool srgb;
        // Clears the storage bit from ETC rows only: format 45 drops from flags 7 to 3, with its
        // formats unchanged.
        bool etcWorkaround;
        int format;
        // The enums expected in the row, in the order key, linear, sRGB and external. A 0 for
        // external marks a compressed format.
        GLenum key, linear, srgbFormat, external;
        uint32_t flags;
    };
    // Format 34 shows how level and format interact: ETC1 data is given the ETC2 internal format
    // at ES 3, which can decode it, but keeps its own enum at ES 2.0.
    const Case cases[] = {
        // BGRA data where only the BGRA formats exist, at ES levels with and without storage.
        {"bgra es storage", kGfxLevelES3, 1, true, true, false, 14, GL_BGRA8_EXT, GL_BGRA8_EXT, GL_SRGB8_ALPHA8, GL_BGRA_EXT, 4},
        {"bgra es2 no storage", kGfxLevelES2, 1, false, false, false, 14, GL_BGRA8_EXT, GL_BGRA_EXT, GL_RGBA, GL_BGRA_EXT, 0},
        // At a core level the data is stored as RGBA8 and uploaded as BGRA.
        {"bgra core", kGfxLevelCore32, 1, true, true, false, 14, GL_BGRA8_EXT, GL_RGBA8, GL_SRGB8_ALPHA8, GL_BGRA_EXT, 4},
        {"bgra no swizzle", kGfxLevelES2, 0, true, false, false, 14, GL_BGRA8_EXT, GL_RGBA8, GL_RGBA8, GL_RGBA, 4},
        // Alpha 8: red with swizzling, GL_ALPHA without, and never texture storage at ES 2.0.
        {"alpha swizzle", kGfxLevelES3, 2, true, true, false, 1, GL_R8, GL_R8, GL_R8, GL_RED, 4},
        {"alpha es2 storage", kGfxLevelES2, 0, true, false, false, 1, GL_ALPHA8, GL_ALPHA, GL_ALPHA, GL_ALPHA, 0},
        // ES 2.0 with texture storage uses sized formats.
        {"es2 sized", kGfxLevelES2, 0, true, false, false, 4, GL_RGBA8, GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA, 4},
        // The ETC workaround keeps ETC and EAC rows off texture storage.
        {"etc workaround", kGfxLevelES3, 2, true, true, true, 45, GL_COMPRESSED_RGB8_ETC2, GL_COMPRESSED_RGB8_ETC2, GL_COMPRESSED_RGB8_ETC2, 0, 3},
        {"etc1 workaround", kGfxLevelES3, 2, true, true, true, 34, GL_ETC1_RGB8_OES, GL_COMPRESSED_RGB8_ETC2, GL_COMPRESSED_RGB8_ETC2, 0, 3},
        {"etc1 es2", kGfxLevelES2, 0, true, false, false, 34, GL_ETC1_RGB8_OES, GL_ETC1_RGB8_OES, GL_ETC1_RGB8_OES, 0, 7},
        // Without sRGB S3TC the sRGB column of DXT repeats the linear format.
        {"dxt1 no srgb", kGfxLevelES3, 2, true, true, false, 10, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGB_S3TC_DXT1_EXT,
         GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new record for each case, so no setting carries over. The sRGB S3TC flag is not set in
        // any case, which the last one depends on.
        GraphicsCaps caps;
        caps.gles.textureSwizzleMode = c.swizzleMode;
        caps.gles.hasTextureStorage = c.storage;
        caps.gles.hasTextureSRGB = c.srgb;
        caps.gles.buggyTexStorageETC = c.etcWorkaround;
        TranslateGLES translate;
        // The level has to be passed along with the capabilities: the same flags give GL_BGRA8_EXT
        // at ES 3 and GL_RGBA8 at a core level for format 14.
        translate.Init(caps, c.level);
        const FormatDescGLES& row = translate.GetTextureFormatGLES(static_cast<TextureFormat>(c.format));
        EXPECT_EQ(row.sizedFormat, c.key);
        EXPECT_EQ(row.linearInternalFormat, c.linear);
        EXPECT_EQ(row.sRGBInternalFormat, c.srgbFormat);
        EXPECT_EQ(row.externalFormat, c.external);
        EXPECT_EQ(row.flags, c.flags);
    }
}

// Looks formats up by their GL enum. Several formats can share a key, and the search has to settle
// on the one with the lowest number.
TEST(TranslateGLES, ReverseFormatLookupsFindTheLowestFormat)
{
    TranslateGLES translate;
    translate.Init(ES2Caps(), kGfxLevelES2);
    // At ES 2.0 without storage the linear column is unsized, the key stays sized.
    EXPECT_EQ(translate.GetTextureFormatVezod(GL_RGBA8), 4u);
    // Formats 2 and 13 both have GL_RGBA4 as key; 2 is the answer.
    EXPECT_EQ(translate.GetTextureFormatVezod(GL_RGBA4), 2u);
    EXPECT_EQ(translate.GetTextureFormatVezod(GL_RGB8), 3u);
    // Shared by formats 6 and 20, with 6 as the answer.
    EXPECT_EQ(translate.GetTextureFormatVezod(GL_RGBA32F), 6u);
    // Each ASTC block size appears twice, here as formats 51 and 57, and the lower one is found.
    EXPECT_EQ(translate.GetTextureFormatVezod(GL_COMPRESSED_RGBA_ASTC_8x8_KHR), 51u);
    // GL_RGBA fills the linear column of several rows at this level but is the key of none. The
    // search looks at the key alone and must not find it.
    EXPECT_EQ(translate.GetTextureFormatVezod(GL_RGBA), kInv);
    // The marker of the formats without a GL counterpart is no key.
    EXPECT_EQ(translate.GetTextureFormatVezod(kInv), kInv);
    // Comparing addresses shows that the lookup by enum returns the table's own record for format
    // 2 and not a copy with equal contents.
    EXPECT_EQ(&translate.GetTextureFormatGLES(GL_RGBA4), &translate.GetTextureFormatGLES(static_cast<TextureFormat>(2)));
    // An enum that is no key leads to the record of format 0. This overload thus answers an
    // unknown value with a row of zeros, unlike the lookup by format number.
    EXPECT_EQ(&translate.GetTextureFormatGLES(GL_RGBA), &translate.GetTextureFormatGLES(static_cast<TextureFormat>(0)));
    // A format value outside the enumeration reads no table.
    EXPECT_EQ(translate.GetTextureFormatGLES(static_cast<TextureFormat>(62)).sizedFormat, kInv);
    // A negative value has to be rejected as well as one past the end; a check against the upper
    // bound on a signed number would let it through.
    EXPECT_EQ(translate.GetTextureFormatGLES(static_cast<TextureFormat>(-1)).sizedFormat, kInv);
}

// Goes through the smaller tables of a fully equipped core device, in both directions where a
// reverse lookup exists.
TEST(TranslateGLES, RenderDepthVertexAndTargetTables)
{
    TranslateGLES translate;
    GraphicsCaps caps = CoreCaps();
    translate.Init(caps, kGfxLevelCore45);
    // Indexed by RenderTextureFormat. A 0 stands for a format that the enumeration has but that
    // this translation gives no GL format.
    const GLenum renderFormats[22] = {GL_RGBA8,   0,        GL_RGBA16F, 0,         GL_RGB565, GL_RGBA4, GL_RGB5_A1, 0,
                                      GL_RGB10_A2, 0,       0,          GL_RGBA32F, GL_RG32F, GL_RG16F, GL_R32F,    GL_R16F,
                                      GL_R8,      GL_RGBA32I, GL_RG32I, GL_R32I,   GL_BGRA8_EXT, 0};
    for (int i = 0; i < 22; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(translate.GetRenderFormat(static_cast<RenderTextureFormat>(i)), renderFormats[i]);
    }
    // 22 is the first number past the table and gives the invalid marker, not the 0 of a known
    // format without a GL counterpart.
    EXPECT_EQ(translate.GetRenderFormat(static_cast<RenderTextureFormat>(22)), kInv);
    // The GLenum overload searches the other way and returns the index, 13 for GL_RG16F. The
    // explicit GLenum type on the argument is what selects this overload.
    EXPECT_EQ(translate.GetRenderFormat(GLenum(GL_RG16F)), 13u);
    EXPECT_EQ(translate.GetRenderFormat(GLenum(GL_RGBA)), kInv);
    // Several entries hold 0, yet a search for 0 must not return the first of them.
    EXPECT_EQ(translate.GetRenderFormat(GLenum(0)), kInv);

    // A third overload, chosen by the depth format type. No depth buffer is the valid answer 0 and
    // not an error.
    EXPECT_EQ(translate.GetRenderFormat(kDepthFormatNone), 0u);
    EXPECT_EQ(translate.GetRenderFormat(kDepthFormat16), GLenum(GL_DEPTH_COMPONENT16));
    // With both stencil and 24-bit depth present the combined format is chosen. Without stencil,
    // the next test gets GL_DEPTH_COMPONENT24 for the same request.
    EXPECT_EQ(translate.GetRenderFormat(kDepthFormat24), GLenum(GL_DEPTH24_STENCIL8));

    // Indexed by VertexChannelFormat. The second entry depends on the level: ES 2.0 uses
    // GL_HALF_FLOAT_OES, which has a different value.
    const GLenum vertexTypes[5] = {GL_FLOAT, GL_HALF_FLOAT, GL_UNSIGNED_BYTE, GL_BYTE, GL_UNSIGNED_INT};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(translate.VertexType(static_cast<VertexChannelFormat>(i)), vertexTypes[i]) << i;

    // Indexed by gl::BufferTarget and parallel to the bindings array below, so a new target needs
    // an entry at the same place in both.
    const GLenum buffers[14] = {GL_ELEMENT_ARRAY_BUFFER,   GL_ARRAY_BUFFER,          GL_COPY_WRITE_BUFFER,   GL_COPY_READ_BUFFER,
                                GL_PIXEL_PACK_BUFFER,      GL_PIXEL_UNPACK_BUFFER,   GL_DISPATCH_INDIRECT_BUFFER,
                                GL_DRAW_INDIRECT_BUFFER,   GL_PARAMETER_BUFFER_ARB,  GL_QUERY_BUFFER,        GL_UNIFORM_BUFFER,
                                GL_TRANSFORM_FEEDBACK_BUFFER, GL_SHADER_STORAGE_BUFFER, GL_ATOMIC_COUNTER_BUFFER};
    // The enums to pass to glGet to learn what is bound to each target. The two copy targets stand
    // for themselves, as their binding queries share the value of the target.
    const GLenum bindings[14] = {GL_ELEMENT_ARRAY_BUFFER_BINDING,     GL_ARRAY_BUFFER_BINDING,
                                 GL_COPY_WRITE_BUFFER,                GL_COPY_READ_BUFFER,
                                 GL_PIXEL_PACK_BUFFER_BINDING,        GL_PIXEL_UNPACK_BUFFER_BINDING,
                                 GL_DISPATCH_INDIRECT_BUFFER_BINDING, GL_DRAW_INDIRECT_BUFFER_BINDING,
                                 GL_PARAMETER_BUFFER_BINDING_ARB,     GL_QUERY_BUFFER_BINDING,
                                 GL_UNIFORM_BUFFER_BINDING,           GL_TRANSFORM_FEEDBACK_BUFFER_BINDING,
                                 GL_SHADER_STORAGE_BUFFER_BINDING,    GL_ATOMIC_COUNTER_BUFFER_BINDING};
    for (int i = 0; i < 14; ++i)
    {
        EXPECT_EQ(translate.GetBufferTarget(static_cast<gl::BufferTarget>(i)), buffers[i]) << i;
        // The binding query is a free function and uses no initialised tables, so the result does
        // not depend on the device.
        EXPECT_EQ(GetBufferTargetBindingQueryGLES(static_cast<gl::BufferTarget>(i)), bindings[i]) << i;
    }

    EXPECT_EQ(translate.GetTextureTarget(kTexDim2D), GLenum(GL_TEXTURE_2D));
    EXPECT_EQ(translate.GetTextureTarget(kTexDim3D), GLenum(GL_TEXTURE_3D));
    EXPECT_EQ(translate.GetTextureTarget(kTexDimCUBE), GLenum(GL_TEXTURE_CUBE_MAP));
    // The "any" dimension is no concrete target and gives the invalid marker.
    EXPECT_EQ(translate.GetTextureTarget(kTexDimAny), kInv);
    // The reverse lookup returns the dimension as a number, 4 for cube maps.
    EXPECT_EQ(translate.GetTextureTarget(GLenum(GL_TEXTURE_CUBE_MAP)), 4);
    // 1D textures exist in GL but have no dimension in this enumeration, so they get the unknown
    // value.
    EXPECT_EQ(translate.GetTextureTarget(GLenum(GL_TEXTURE_1D)), TranslateGLES::kUnknownTextureDimension);
    // Two distinct targets are possible because CoreCaps sets hasReadDrawFramebuffers; without it
    // both become GL_FRAMEBUFFER, as the next test shows.
    EXPECT_EQ(translate.FramebufferTarget(gl::kDrawFramebuffer), GLenum(GL_DRAW_FRAMEBUFFER));
    EXPECT_EQ(translate.FramebufferTarget(gl::kReadFramebuffer), GLenum(GL_READ_FRAMEBUFFER));
}

// Starts from a device with almost nothing, then turns on one capability at a time and rebuilds
// only the table concerned.
TEST(TranslateGLES, CapabilityFactsChangeTheirTables)
{
    GraphicsCaps caps;   // no 3D textures, no stencil, no 24-bit depth, no separate read framebuffer
    // Replaces the 16-bit depth format by the nonlinear one of the NV extension.
    caps.gles.hasNVDepthNonlinear = true;
    TranslateGLES translate;
    translate.Init(caps, kGfxLevelES2);
    // A device without 3D textures has no 3D target; callers then skip 3D uploads.
    EXPECT_EQ(translate.GetTextureTarget(kTexDim3D), kInv);
    // On this device the 3D entry itself holds the invalid marker. Looking the marker up must
    // still answer unknown and not the 3D dimension.
    EXPECT_EQ(translate.GetTextureTarget(kInv), TranslateGLES::kUnknownTextureDimension);
    EXPECT_EQ(translate.GetRenderFormat(kDepthFormat16), GLenum(GL_DEPTH_COMPONENT16_NONLINEAR_NV));
    // Without 24-bit depth a request for 24 bits falls back to the format used for 16, here the
    // nonlinear one.
    EXPECT_EQ(translate.GetRenderFormat(kDepthFormat24), GLenum(GL_DEPTH_COMPONENT16_NONLINEAR_NV));
    EXPECT_EQ(translate.VertexType(kChannelFormatFloat16), GLenum(GL_HALF_FLOAT_OES));
    // A device with a single framebuffer binding has one target, so drawing and reading have to
    // translate to the same enum.
    EXPECT_EQ(translate.FramebufferTarget(gl::kDrawFramebuffer), GLenum(GL_FRAMEBUFFER));
    EXPECT_EQ(translate.FramebufferTarget(gl::kReadFramebuffer), GLenum(GL_FRAMEBUFFER));
    // Without the KHR debug interface objects are named by the EXT label values.
    const GLenum extTypes[11] = {GL_BUFFER_OBJECT_EXT,   GL_SHADER_OBJECT_EXT,
                                 GL_PROGRAM_OBJECT_EXT,  GL_VERTEX_ARRAY_OBJECT_EXT,
                                 GL_QUERY_OBJECT_EXT,    GL_PROGRAM_PIPELINE_OBJECT_EXT,
                                 GL_TRANSFORM_FEEDBACK,  GL_SAMPLER,
                                 GL_TEXTURE,             GL_RENDERBUFFER,
                                 GL_FRAMEBUFFER};
    // The first six entries have EXT names of their own. The last five, from transform feedback to
    // framebuffer, use the ordinary GL enums.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(translate.ObjectType(static_cast<gl::ObjectType>(i)), extTypes[i]) << i;

    // Changing the capabilities does not touch tables that are already built. InitDepthFormat has
    // to run again before the lookup sees the change.
    caps.gles.hasDepth24 = true;
    translate.InitDepthFormat(caps, kGfxLevelES2);
    // The nonlinear flag is still set, so real 24-bit depth takes priority over it. There is no
    // stencil in these capabilities, hence the format with depth alone.
    EXPECT_EQ(translate.GetRenderFormat(kDepthFormat24), GLenum(GL_DEPTH_COMPONENT24));
    caps.gles.hasKHRDebug = true;
    translate.InitObjectType(caps, kGfxLevelES2);
    // Only the six object types whose enum changes with the KHR interface are listed, in the same
    // order as the EXT ones.
    const GLenum khrTypes[6] = {GL_BUFFER, GL_SHADER, GL_PROGRAM, GL_VERTEX_ARRAY, GL_QUERY, GL_PROGRAM_PIPELINE};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(translate.ObjectType(static_cast<gl::ObjectType>(i)), khrTypes[i]) << i;
}

// Each device builds its tables from its own capabilities: a second device made
// in the same process with other capabilities does not get the first one's.
TEST(TranslateGLES, SecondDeviceGetsItsOwnTables)
{
    // Both records are alive together and the second is initialised before the first is queried.
    // If the tables were shared between records, the first would now answer with ES 2.0 values.
    TranslateGLES first;
    first.Init(CoreCaps(), kGfxLevelCore45);
    TranslateGLES second;
    second.Init(ES2Caps(), kGfxLevelES2);
    // Format 4 tells the two apart: sized GL_RGBA8 with texture storage, unsized GL_RGBA without.
    EXPECT_EQ(first.GetTextureFormatGLES(static_cast<TextureFormat>(4)).linearInternalFormat, GLenum(GL_RGBA8));
    EXPECT_EQ(second.GetTextureFormatGLES(static_cast<TextureFormat>(4)).linearInternalFormat, GLenum(GL_RGBA));
    // The first record was built with 3D textures, so finding a 3D target here would mean that its
    // table had leaked into the second.
    EXPECT_EQ(second.GetTextureTarget(kTexDim3D), kInv);
    EXPECT_EQ(second.VertexType(kChannelFormatFloat16), GLenum(GL_HALF_FLOAT_OES));
    // Re-initialising a record with other capabilities rebuilds it.
    first.Init(ES2Caps(), kGfxLevelES2);
    EXPECT_EQ(first.GetTextureFormatGLES(static_cast<TextureFormat>(4)).linearInternalFormat, GLenum(GL_RGBA));
}

// Checks the static translations of depth, stencil, blend and topology state. They depend on no
// capabilities, so no record is created.
TEST(TranslateGLES, RenderStateTranslations)
{
    // Indexed by CompareFunction. Both ends of the enumeration, 0 and 8, compare as GL_ALWAYS.
    const GLenum compare[9] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(TranslateGLES::Func(static_cast<CompareFunction>(i)), compare[i]) << i;
    // One past the last function gives the invalid marker and does not read beyond the table.
    EXPECT_EQ(TranslateGLES::Func(static_cast<CompareFunction>(9)), kInv);

    // Indexed by StencilOp. The clamping increment and decrement come before GL_INVERT and the
    // wrapping ones after it, so the two pairs are easily confused.
    const GLenum stencil[8] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(TranslateGLES::StencilOperation(static_cast<StencilOp>(i)), stencil[i]) << i;

    // Indexed by BlendMode. The order follows neither the GL values nor a regular pattern:
    // GL_ONE_MINUS_SRC_COLOR is 6, while GL_ONE_MINUS_SRC_ALPHA comes last at 10.
    const GLenum factors[11] = {GL_ZERO,      GL_ONE,       GL_DST_COLOR,           GL_SRC_COLOR,          GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
                                GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(TranslateGLES::BlendFactor(static_cast<BlendMode>(i)), factors[i]) << i;
    EXPECT_EQ(TranslateGLES::BlendFactor(static_cast<BlendMode>(11)), kInv);

    // The first five values of BlendOp. The enumeration continues with 16 logical operations from
    // 5 to 20 and the advanced equations from 21 to 35.
    const GLenum equations[5] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(TranslateGLES::BlendEquation(static_cast<BlendOp>(i)), equations[i]) << i;
    // Logical operations have no blend equation.
    for (int i = 5; i <= 20; ++i)
        EXPECT_EQ(TranslateGLES::BlendEquation(static_cast<BlendOp>(i)), kInv) << i;
    // The equations of the KHR advanced blending extension, starting at BlendOp 21. Entry 10,
    // GL_EXCLUSION_KHR, is thus reached with 31.
    const GLenum advanced[15] = {GL_MULTIPLY_KHR,  GL_SCREEN_KHR,     GL_OVERLAY_KHR,   GL_DARKEN_KHR,    GL_LIGHTEN_KHR,
                                 GL_COLORDODGE_KHR, GL_COLORBURN_KHR, GL_HARDLIGHT_KHR, GL_SOFTLIGHT_KHR, GL_DIFFERENCE_KHR,
                                 GL_EXCLUSION_KHR, GL_HSL_HUE_KHR,    GL_HSL_SATURATION_KHR, GL_HSL_COLOR_KHR, GL_HSL_LUMINOSITY_KHR};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(TranslateGLES::BlendEquation(static_cast<BlendOp>(21 + i)), advanced[i]) << 21 + i;
    // 36 follows the last advanced equation, 21 + 14 = 35, and is outside the enumeration.
    EXPECT_EQ(TranslateGLES::BlendEquation(static_cast<BlendOp>(36)), kInv);

    // Indexed by GfxPrimitiveType. Number 2 has no GL topology here and gives the invalid marker,
    // so a caller has to check the result before drawing with it.
    const GLenum topologies[6] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, kInv, GL_LINES, GL_LINE_STRIP, GL_POINTS};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(TranslateGLES::Topology(static_cast<GfxPrimitiveType>(i)), topologies[i]) << i;
}

// Checks the remaining static translations: shader stages, framebuffer reads, sampler settings,
// clear masks, enable switches, barriers and texture swizzles.
TEST(TranslateGLES, DeviceEnumerationTranslations)
{
    // Shared by both directions of the stage lookup in the loop below. The order is that of
    // gl::ShaderStage.
    const GLenum stages[6] = {GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER, GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER,
                              GL_COMPUTE_SHADER};
    // These titles are compared by content, character for character, so a change to the wording in
    // the translation code has to be repeated here.
    const char* titles[6] = {"vertex shader",
                             "tessellation control shader",
                             "tessellation evaluation shader",
                             "geometry evaluation shader",
                             "fragment evaluation shader",
                             "compute evaluation shader"};
    for (int i = 0; i < 6; ++i)
    {
        const gl::ShaderStage stage = static_cast<gl::ShaderStage>(i);
        EXPECT_EQ(TranslateGLES::GetShaderStage(stage), stages[i]);
        // The lookup from the GL enum has to lead back to the stage it came from, so the two
        // tables cannot drift apart.
        EXPECT_EQ(TranslateGLES::GetShaderStage(stages[i]), stage);
        EXPECT_STREQ(TranslateGLES::GetShaderTitle(stage), titles[i]);
    }
    // An enum that is no shader stage returns the invalid marker cast to the stage type, which is
    // why it is cast back for the comparison.
    EXPECT_EQ(static_cast<GLenum>(TranslateGLES::GetShaderStage(GLenum(GL_TEXTURE_2D))), kInv);

    EXPECT_EQ(TranslateGLES::FramebufferRead(gl::kReadNone), GLenum(GL_NONE));
    // Keeping the current read buffer means that no glReadBuffer value applies, so this gives the
    // invalid marker while reading from none is the real value GL_NONE.
    EXPECT_EQ(TranslateGLES::FramebufferRead(gl::kReadKeep), kInv);
    EXPECT_EQ(TranslateGLES::FramebufferRead(gl::kReadBack), GLenum(GL_BACK));
    // Colour attachments start at 3, after none, keep and back: value 5 reads
    // GL_COLOR_ATTACHMENT2.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(TranslateGLES::FramebufferRead(static_cast<gl::FramebufferRead>(3 + i)), GLenum(GL_COLOR_ATTACHMENT0 + i));

    EXPECT_EQ(TranslateGLES::FilterMin(kTexFilterNearest, false), GLenum(GL_NEAREST));
    EXPECT_EQ(TranslateGLES::FilterMin(kTexFilterBilinear, false), GLenum(GL_LINEAR));
    // Trilinear filtering blends between mip levels, so it has no translation for a texture
    // without them. Callers have to lower the filter first.
    EXPECT_EQ(TranslateGLES::FilterMin(kTexFilterTrilinear, false), kInv);
    EXPECT_EQ(TranslateGLES::FilterMin(kTexFilterNearest, true), GLenum(GL_NEAREST_MIPMAP_NEAREST));
    // Bilinear filters within one mip level and takes the nearest level; only trilinear blends
    // two.
    EXPECT_EQ(TranslateGLES::FilterMin(kTexFilterBilinear, true), GLenum(GL_LINEAR_MIPMAP_NEAREST));
    EXPECT_EQ(TranslateGLES::FilterMin(kTexFilterTrilinear, true), GLenum(GL_LINEAR_MIPMAP_LINEAR));
    EXPECT_EQ(TranslateGLES::FilterMag(kTexFilterNearest), GLenum(GL_NEAREST));
    // Magnification does not use mip levels, so trilinear is the same as linear here.
    EXPECT_EQ(TranslateGLES::FilterMag(kTexFilterTrilinear), GLenum(GL_LINEAR));
    EXPECT_EQ(TranslateGLES::Wrap(kTexWrapRepeat), GLenum(GL_REPEAT));
    EXPECT_EQ(TranslateGLES::Wrap(kTexWrapClamp), GLenum(GL_CLAMP_TO_EDGE));
    // Wrap modes past the two known ones give 0 and not the invalid marker, unlike most of the
    // lookups in this test.
    EXPECT_EQ(TranslateGLES::Wrap(static_cast<TextureWrapMode>(2)), 0u);
    EXPECT_EQ(TranslateGLES::Wrap(static_cast<TextureWrapMode>(3)), 0u);

    EXPECT_EQ(TranslateGLES::FramebufferMask(gl::kMaskColor), GLbitfield(GL_COLOR_BUFFER_BIT));
    EXPECT_EQ(TranslateGLES::FramebufferMask(gl::kMaskDepth), GLbitfield(GL_DEPTH_BUFFER_BIT));
    EXPECT_EQ(TranslateGLES::FramebufferMask(gl::kMaskStencil), GLbitfield(GL_STENCIL_BUFFER_BIT));
    // Mask values are combined bit by bit, so one call can clear or copy several buffers.
    EXPECT_EQ(TranslateGLES::FramebufferMask(gl::kMaskColorDepth), GLbitfield(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));

    // Indexed by gl::EnabledCap. The list is nearly alphabetical but not quite, with
    // GL_PROGRAM_POINT_SIZE at the end, so an entry must be placed by its number and not by its
    // name.
    const GLenum caps[27] = {GL_BLEND,
                             GL_COLOR_LOGIC_OP,
                             GL_CULL_FACE,
                             GL_DEBUG_OUTPUT,
                             GL_DEBUG_OUTPUT_SYNCHRONOUS,
                             GL_DEPTH_CLAMP,
                             GL_DEPTH_TEST,
                             GL_DITHER,
                             GL_FRAMEBUFFER_SRGB,
                             GL_LINE_SMOOTH,
                             GL_MULTISAMPLE,
                             GL_POLYGON_OFFSET_FILL,
                             GL_POLYGON_OFFSET_LINE,
                             GL_POLYGON_OFFSET_POINT,
                             GL_POLYGON_SMOOTH,
                             GL_PRIMITIVE_RESTART,
                             GL_PRIMITIVE_RESTART_FIXED_INDEX,
                             GL_RASTERIZER_DISCARD,
                             GL_SAMPLE_ALPHA_TO_COVERAGE,
                             GL_SAMPLE_ALPHA_TO_ONE,
                             GL_SAMPLE_COVERAGE,
                             GL_SAMPLE_SHADING,
                             GL_SAMPLE_MASK,
                             GL_SCISSOR_TEST,
                             GL_STENCIL_TEST,
                             GL_TEXTURE_CUBE_MAP_SEAMLESS,
                             GL_PROGRAM_POINT_SIZE};
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(TranslateGLES::Enable(static_cast<gl::EnabledCap>(i)), caps[i]) << i;

    // Indexed by gl::MemoryBarrierType. Each type is a plain number that selects one bit; the
    // types themselves are not bits and cannot be combined before translation.
    const GLbitfield barriers[13] = {GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT, GL_ELEMENT_ARRAY_BARRIER_BIT, GL_UNIFORM_BARRIER_BIT,
                                     GL_TEXTURE_FETCH_BARRIER_BIT,       GL_SHADER_IMAGE_ACCESS_BARRIER_BIT, GL_COMMAND_BARRIER_BIT,
                                     GL_PIXEL_BUFFER_BARRIER_BIT,        GL_TEXTURE_UPDATE_BARRIER_BIT, GL_BUFFER_UPDATE_BARRIER_BIT,
                                     GL_FRAMEBUFFER_BARRIER_BIT,         GL_TRANSFORM_FEEDBACK_BARRIER_BIT, GL_ATOMIC_COUNTER_BARRIER_BIT,
                                     GL_SHADER_STORAGE_BARRIER_BIT};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(TranslateGLES::MemoryBarrierBits(static_cast<gl::MemoryBarrierType>(i)), barriers[i]) << i;
    // An unknown barrier gives 0, which adds nothing when it is combined with other bits. The
    // invalid marker would be wrong in a bit field.
    EXPECT_EQ(TranslateGLES::MemoryBarrierBits(static_cast<gl::MemoryBarrierType>(13)), 0u);

    // For each swizzle function, the sources of the red, green, blue and alpha channels in that
    // order. Entry 7 lets a one-channel GL_R8 texture be sampled as alpha, and entry 5 swaps red
    // and blue with alpha fixed at one.
    const GLint swizzles[9][4] = {{GL_ZERO, GL_ZERO, GL_ZERO, GL_ONE},  {GL_RED, GL_ZERO, GL_ZERO, GL_ONE},    {GL_RED, GL_GREEN, GL_ZERO, GL_ONE},
                                  {GL_RED, GL_GREEN, GL_BLUE, GL_ONE},  {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, {GL_BLUE, GL_GREEN, GL_RED, GL_ONE},
                                  {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA}, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}, {GL_ALPHA, GL_RED, GL_GREEN, GL_BLUE}};
    for (int i = 0; i < 9; ++i)
    {
        // The function returns a pointer to four consecutive values, the layout that GL takes for
        // setting all channels at once.
        const GLint* sources = TranslateGLES::GetTextureSwizzle(static_cast<gl::TextureSwizzleFunc>(i));
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(sources[c], swizzles[i][c]) << i << "," << c;
    }
}

// Checks the three parts of a packed vertex attribute format. Each part has its own bits, so they
// can be joined with OR and compared as one byte.
TEST(TranslateGLES, PackedVertexAttributeFormat)
{
    const uint8_t kinds[4] = {0, 1, 2, 3};
    // The kind takes the two lowest bits, with values from 0 to 3.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(TranslateGLES::VertexArrayKindBitfield(static_cast<gl::VertexArrayAttribKind>(i)), kinds[i]);
    // The component count is stored less one in bits 2 and 3: 1 gives 0, 3 gives 8 and 4 gives 12.
    // Counts outside 1 to 4 would not fit in those two bits.
    for (int components = 1; components <= 4; ++components)
        EXPECT_EQ(TranslateGLES::VertexArraySizeBitfield(components), (components - 1) * 4);
    // The type starts at bit 4 and is not simply the format number shifted: formats 2 and 3 map to
    // 0x30 and 0x20, the other way round.
    const uint8_t types[5] = {0x00, 0x10, 0x30, 0x20, 0x40};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(TranslateGLES::VertexArrayTypeBitfield(static_cast<VertexChannelFormat>(i)), types[i]);
    // Normalised bytes with four components: 1 | 12 | 0x30.
    EXPECT_EQ(TranslateGLES::VertexArrayKindBitfield(gl::kVertexArrayAttribNormalized) | TranslateGLES::VertexArraySizeBitfield(4) |
                  TranslateGLES::VertexArrayTypeBitfield(kChannelFormatColor),
              0x3D);
}
