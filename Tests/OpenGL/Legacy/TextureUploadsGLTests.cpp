// Texture uploads, read-back and sparse textures of the legacy GL device on
// Mesa: what reaches GL (counted by the GL shim), what the texture then holds
// (read with glGetTexImage), and the refusals of data that does not fit.
#include <cstring>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/OpenGL/Legacy/GfxDeviceGL.h"
#include "Runtime/OpenGL/Legacy/TextureIdMapGL.h"
#include "Runtime/OpenGL/Legacy/TextureUploadsGL.h"
#include "Runtime/Textures/Image/DXTDecompression.h"
#include "Tests/OpenGL/Support/GLCallCounter.h"
#include "Tests/OpenGL/Support/GLTestDevice.h"
#include "Tests/Support/LogCapture.h"

namespace uploadtests
{
    // One DXT1 block: red and blue with the two mixes, pixel x of every row index x.
    std::vector<uint8_t> Dxt1Block(uint16_t c0 = 0xF800, uint16_t c1 = 0x001F)
    {
        // Colours are stored low byte first. 0xE4 is 11 10 01 00 in binary and the lowest pair
        // belongs to the leftmost pixel, so a row has the indices 0, 1, 2, 3. With c0 greater than
        // c1, as by default, indices 2 and 3 are mixes by thirds; otherwise DXT1 uses its
        // three-colour mode.
        return {static_cast<uint8_t>(c0), static_cast<uint8_t>(c0 >> 8), static_cast<uint8_t>(c1), static_cast<uint8_t>(c1 >> 8), 0xE4, 0xE4, 0xE4, 0xE4};
    }

    // One DXT5 block: alphas 255 .. 36 by index, colours as above.
    std::vector<uint8_t> Dxt5Block()
    {
        // The first alpha is greater than the second, which selects the mode with six interpolated
        // values: index 0 is 255, index 1 is 0, and 2 to 7 fall from about 218 to 36.
        std::vector<uint8_t> block = {255, 0};
        uint64_t indices = 0;
        // Sixteen indices of three bits fill 48 bits, the first pixel lowest. Pixel 9 has index 1,
        // placed at bit 27.
        for (int k = 0; k < 16; ++k)
            indices |= static_cast<uint64_t>(k % 8) << (3 * k);
        // The 48 bits go out as six bytes, lowest first. With the two end values they make the
        // 8-byte alpha half that precedes the colour half.
        for (int i = 0; i < 6; ++i)
            block.push_back(static_cast<uint8_t>(indices >> (8 * i)));
        const std::vector<uint8_t> color = Dxt1Block();
        block.insert(block.end(), color.begin(), color.end());
        return block;
    }

    std::vector<uint8_t> Repeat(const std::vector<uint8_t>& block, int count)
    {
        std::vector<uint8_t> data;
        for (int i = 0; i < count; ++i)
            data.insert(data.end(), block.begin(), block.end());
        return data;
    }

    // Tests may change gGraphicsCaps freely to steer the upload path, because the fixture puts the
    // saved copy back. Texture IDs from NewTexture are deleted for them as well.
    class TextureUploadGLTest : public GLDeviceTest
    {
    protected:
        void SetUp() override
        {
            GLDeviceTest::SetUp();
            // Copied after the base class has set up, so the copy holds the values that the test
            // body starts with.
            m_SavedCaps = gGraphicsCaps;
        }
        void TearDown() override
        {
            for (TextureID texture : m_Textures)
                device().DeleteTexture(texture);
            // Done here and not at the end of the tests, so that a fatal assertion cannot leave
            // altered capabilities to the next test.
            gGraphicsCaps = m_SavedCaps;
            GLDeviceTest::TearDown();
        }

        // Creates just an ID and records it for TearDown; the tests below check that refused
        // uploads leave it without a GL texture.
        TextureID NewTexture()
        {
            m_Textures.push_back(device().CreateTextureID());
            return m_Textures.back();
        }

        // Binds through the device (its shadow stays right) and reads a level as RGBA bytes.
        std::vector<uint8_t> Read(TextureID texture, GLenum target, int level, int width, int height)
        {
            const GfxTextureParam param = {0, 0, texture};
            device().SetTextures(kShaderFragment, 1, &param);
            // The 0xEE fill makes a read that GL rejects differ from the expected pixels, where
            // zeros might pass for black.
            std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0xEE);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glGetTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            return pixels;
        }

        // Asks GL itself about a level, so the tests see what was really allocated. The texture
        // stays bound afterwards, which the sparse test uses. If GL rejects the query the answer
        // stays 0.
        GLint LevelParameter(TextureID texture, GLenum target, int level, GLenum name)
        {
            const GfxTextureParam param = {0, 0, texture};
            device().SetTextures(kShaderFragment, 1, &param);
            GLint value = 0;
            glGetTexLevelParameteriv(target, level, name, &value);
            return value;
        }

        // Expected pixels for a level, as tightly packed RGBA bytes. The block is decoded into a
        // buffer at least 4 x 4 and then cut to size.
        static std::vector<uint8_t> Decoded(TextureFormat format, const uint8_t* blocks, int width, int height)
        {
            const int padded = std::max(width, 4), paddedHeight = std::max(height, 4);
            std::vector<uint32_t> pixels(static_cast<size_t>(padded) * paddedHeight);
            DecompressNativeTextureFormat(format, width, height, blocks, padded, paddedHeight, pixels.data());
            std::vector<uint8_t> bytes;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    // Rows step by the padded width: for a 2 x 2 level, row 1 starts at pixel 4,
                    // not 2. The pixel is read as bytes in memory order, to match the byte-wise
                    // read-back.
                    const uint8_t* p = reinterpret_cast<const uint8_t*>(&pixels[y * padded + x]);
                    bytes.insert(bytes.end(), p, p + 4);
                }
            return bytes;
        }

        std::vector<TextureID> m_Textures;
        // The capabilities as they were when the test began.
        GraphicsCaps m_SavedCaps;
    };

    TEST_F(TextureUploadGLTest, InternalFormatsFollowTheFormatTable)
    {
        struct Case
        {
            TextureFormat format;
            TextureColorSpace colorSpace;
            GLenum internalFormat;
        };
        // Formats without an sRGB variant keep their plain internal format even when sRGB is asked
        // for, as the RHalf row shows. For RGBA32 the Xenon colour space gives the same sRGB
        // format as the ordinary one.
        const Case cases[] = {
            {kTexFormatAlpha8, kTexColorSpaceLinear, GL_ALPHA},          {kTexFormatRGB24, kTexColorSpaceSRGB, GL_SRGB8},
            {kTexFormatRGBA32, kTexColorSpaceLinear, GL_RGBA8},           {kTexFormatRGBA32, kTexColorSpaceSRGBXenon, GL_SRGB8_ALPHA8},
            {kTexFormatARGB32, kTexColorSpaceSRGB, GL_SRGB8_ALPHA8},      {kTexFormatBGRA32, kTexColorSpaceSRGB, GL_SRGB8_ALPHA8},
            {kTexFormatRHalf, kTexColorSpaceSRGB, GL_R16F},               {kTexFormatRGBAFloat, kTexColorSpaceLinear, GL_RGBA32F_ARB},
            {kTexFormatRGFloat, kTexColorSpaceLinear, GL_RG32F},          {kTexFormatAlpha16, kTexColorSpaceLinear, GL_ALPHA16},
            {kTexFormatDXT1, kTexColorSpaceSRGB, GL_COMPRESSED_SRGB_S3TC_DXT1_EXT}, {kTexFormatDXT5, kTexColorSpaceLinear, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
        };
        // The two DXT rows expect compressed internal formats; without S3TC the device would
        // decode to RGBA 8 and they would fail for another reason.
        ASSERT_TRUE(gGraphicsCaps.hasS3TCCompression);
        // Most rows need fewer than these 256 bytes. Surplus data is accepted; an upload is
        // refused when there is too little.
        const std::vector<uint8_t> data(4 * 4 * 16, 0x40);   // enough for four floats a pixel
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.format);
            const TextureID texture = NewTexture();
            device().UploadTexture2D(texture, kTexDim2D, data.data(), static_cast<int>(data.size()), 4, 4, c.format, 1, 0, kTexUsageDefault,
                                     c.colorSpace);
            EXPECT_EQ(LevelParameter(texture, GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), static_cast<GLint>(c.internalFormat));
        }
        // BGRA 32 in sRGB keeps its alpha.
        const TextureID bgra = NewTexture();
        const uint8_t pixel[4] = {3, 2, 1, 200};
        device().UploadTexture2D(bgra, kTexDim2D, pixel, 4, 1, 1, kTexFormatBGRA32, 1, 0, kTexUsageDefault, kTexColorSpaceSRGB);
        // The stored bytes 3, 2, 1, 200 are blue, green, red, alpha, so they come back as 1, 2, 3,
        // 200. Reading an sRGB texture as bytes does not convert it to linear.
        EXPECT_EQ(Read(bgra, GL_TEXTURE_2D, 0, 1, 1), (std::vector<uint8_t>{1, 2, 3, 200}));
    }

    TEST_F(TextureUploadGLTest, NewTexturesAllocateAndLaterUploadsUpdate)
    {
        const TextureID texture = NewTexture();
        // Levels of 256, 64, 16 and 4 bytes, 340 in all.
        const std::vector<uint8_t> chain(8 * 8 * 4 + 4 * 4 * 4 + 2 * 2 * 4 + 4, 0x80);
        glcount::Scope first;
        device().UploadTexture2D(texture, kTexDim2D, chain.data(), static_cast<int>(chain.size()), 8, 8, kTexFormatRGBA32, 4, 0, kTexUsageDefault,
                                 kTexColorSpaceLinear);
        EXPECT_EQ(first.Calls("glTexImage2D"), 4);
        EXPECT_EQ(first.Calls("glTexSubImage2D"), 0);
        // A new scope starts before each upload, so that its counts leave out the calls of the
        // uploads before it.
        glcount::Scope second;
        // Same ID, size, format and level count as before, so the existing levels are updated in
        // place instead of being allocated anew.
        device().UploadTexture2D(texture, kTexDim2D, chain.data(), static_cast<int>(chain.size()), 8, 8, kTexFormatRGBA32, 4, 0, kTexUsageDefault,
                                 kTexColorSpaceLinear);
        EXPECT_EQ(second.Calls("glTexImage2D"), 0);
        EXPECT_EQ(second.Calls("glTexSubImage2D"), 4);
        glcount::Scope reallocated;
        // The flag forces a fresh allocation although nothing else has changed.
        device().UploadTexture2D(texture, kTexDim2D, chain.data(), static_cast<int>(chain.size()), 8, 8, kTexFormatRGBA32, 4,
                                 kTextureUploadReallocateGL, kTexUsageDefault, kTexColorSpaceLinear);
        EXPECT_EQ(reallocated.Calls("glTexImage2D"), 4);
        EXPECT_EQ(Read(texture, GL_TEXTURE_2D, 3, 1, 1), (std::vector<uint8_t>{0x80, 0x80, 0x80, 0x80}));
    }

    TEST_F(TextureUploadGLTest, CompressedLevelsBelowFourPixelsAreAllocated)
    {
        const TextureID texture = NewTexture();
        const std::vector<uint8_t> chain = Repeat(Dxt5Block(), 4 + 1 + 1);   // 8x8, 4x4, 2x2
        device().UploadTexture2D(texture, kTexDim2D, chain.data(), static_cast<int>(chain.size()), 8, 8, kTexFormatDXT5, 3, 0, kTexUsageDefault,
                                 kTexColorSpaceLinear);
        // Counting starts with the second upload; the first one has to allocate every level
        // anyway.
        glcount::Scope again;
        device().UploadTexture2D(texture, kTexDim2D, chain.data(), static_cast<int>(chain.size()), 8, 8, kTexFormatDXT5, 3, 0, kTexUsageDefault,
                                 kTexColorSpaceLinear);
        // On the repeat, the 8 x 8 and 4 x 4 levels are updated in place, while the 2 x 2 level,
        // smaller than a block, is allocated again.
        EXPECT_EQ(again.Calls("glCompressedTexSubImage2DARB"), 2);
        EXPECT_EQ(again.Calls("glCompressedTexImage2DARB"), 1);
    }

    TEST_F(TextureUploadGLTest, WithoutS3TCDXTIsDecodedOnTheCPUAtEveryLevel)
    {
        // Must come before the upload, which reads the capability to decide between GL's
        // compressed path and the CPU decode.
        gGraphicsCaps.hasS3TCCompression = false;
        const TextureID texture = NewTexture();
        // 4x4, 2x2 and 1x1: three blocks, each decoded whole and cut to its level.
        std::vector<uint8_t> chain = Dxt1Block();
        // Each level has its own colours, so a level read from the wrong block shows up. Level 1
        // has c0 below c1 and thus also covers DXT1's three-colour mode.
        const std::vector<uint8_t> level1 = Dxt1Block(0x07E0, 0xF800), level2 = Dxt1Block(0xFFFF, 0x0000);
        chain.insert(chain.end(), level1.begin(), level1.end());
        chain.insert(chain.end(), level2.begin(), level2.end());
        glcount::Scope upload;
        device().UploadTexture2D(texture, kTexDim2D, chain.data(), static_cast<int>(chain.size()), 4, 4, kTexFormatDXT1, 3, 0, kTexUsageDefault,
                                 kTexColorSpaceLinear);
        EXPECT_EQ(upload.Calls("glCompressedTexImage2DARB"), 0);
        // The texture holds plain RGBA 8, not a DXT format, since the decoded pixels were
        // uploaded.
        EXPECT_EQ(LevelParameter(texture, GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
        EXPECT_EQ(Read(texture, GL_TEXTURE_2D, 0, 4, 4), Decoded(kTexFormatDXT1, chain.data(), 4, 4));
        // The 2x2 level takes its own pixels, not the next ones of a 4-wide row.
        EXPECT_EQ(Read(texture, GL_TEXTURE_2D, 1, 2, 2), Decoded(kTexFormatDXT1, chain.data() + 8, 2, 2));
        // The third block starts at byte 16; only its first pixel belongs to the 1 x 1 level.
        EXPECT_EQ(Read(texture, GL_TEXTURE_2D, 2, 1, 1), Decoded(kTexFormatDXT1, chain.data() + 16, 1, 1));
    }

    TEST_F(TextureUploadGLTest, RGBMIsDecodedOnTheCPUWhenTheGPUDoesNot)
    {
        gGraphicsCaps.hasGPURGBMDecode = false;
        const uint8_t pixels[8] = {255, 0, 0, 255, 100, 50, 0, 51};
        const TextureID rgba = NewTexture();
        device().UploadTexture2D(rgba, kTexDim2D, pixels, 8, 2, 1, kTexFormatRGBA32, 1, 0, kTexUsageRGBM, kTexColorSpaceLinear);
        // The second pixel's alpha is 51 / 255 = 0.2 and its colours halve, 100 to 50 and 50 to
        // 25, which fits a gain of 2.5 times alpha. At full alpha red would exceed the range and
        // stays at 255. Alpha is spent by the decode and becomes 255.
        EXPECT_EQ(Read(rgba, GL_TEXTURE_2D, 0, 2, 1), (std::vector<uint8_t>{255, 0, 0, 255, 50, 25, 0, 255}));
        // An RGBA 16 bit image goes through RGBA 32 and back.
        const uint16_t packed = 0xF00F;   // red 15, alpha 15
        const TextureID small = NewTexture();
        device().UploadTexture2D(small, kTexDim2D, reinterpret_cast<const uint8_t*>(&packed), 2, 1, 1, kTexFormatRGBA4444, 1, 0, kTexUsageRGBM,
                                 kTexColorSpaceLinear);
        // A four-bit 15 expands to 15 * 17 = 255, so the value survives the trip through 32 bits
        // and back.
        EXPECT_EQ(Read(small, GL_TEXTURE_2D, 0, 1, 1), (std::vector<uint8_t>{255, 0, 0, 255}));
        // With GPU decoding the bytes stay as they are.
        gGraphicsCaps.hasGPURGBMDecode = true;
        const TextureID kept = NewTexture();
        device().UploadTexture2D(kept, kTexDim2D, pixels, 8, 2, 1, kTexFormatRGBA32, 1, 0, kTexUsageRGBM, kTexColorSpaceLinear);
        // Alpha must still be 51 here: it is the multiplier that a shader would need.
        EXPECT_EQ(Read(kept, GL_TEXTURE_2D, 0, 2, 1), std::vector<uint8_t>(pixels, pixels + 8));
    }

    TEST_F(TextureUploadGLTest, CubeFacesGoInOrderWithTheirChains)
    {
        // Each face 2x2 and 1x1 RGBA 32: (face * 40, level, 0, 255).
        std::vector<uint8_t> data;
        // 16 bytes for the 2 x 2 level and 4 for the 1 x 1 level, so 20 per face and 120 for the
        // cube.
        const int bytesPerFace = 2 * 2 * 4 + 4;
        // The order is face first, then level: each face's complete chain comes before the next
        // face. The largest red is 5 * 40 = 200, which still fits a byte.
        for (int face = 0; face < 6; ++face)
            for (int level = 0; level < 2; ++level)
                for (int p = 0; p < (level ? 1 : 4); ++p)
                    data.insert(data.end(), {static_cast<uint8_t>(face * 40), static_cast<uint8_t>(level), 0, 255});
        const TextureID cube = NewTexture();
        device().UploadTextureCube(cube, data.data(), static_cast<int>(data.size()), bytesPerFace, 2, kTexFormatRGBA32, 2, 0, kTexColorSpaceLinear);
        for (int face = 0; face < 6; ++face)
        {
            EXPECT_EQ(Read(cube, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 1, 1, 1), (std::vector<uint8_t>{static_cast<uint8_t>(face * 40), 1, 0, 255}))
                << face;
            // Byte 12 is the red of the fourth and last pixel of the 2 x 2 level.
            EXPECT_EQ(Read(cube, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, 2, 2)[12], face * 40) << face;
        }
        // DXT faces decoded on the CPU.
        gGraphicsCaps.hasS3TCCompression = false;
        // Six equal 4 x 4 faces of one 8-byte block each, so any face can be compared with the
        // first block.
        const std::vector<uint8_t> blocks = Repeat(Dxt1Block(), 6);
        const TextureID dxtCube = NewTexture();
        device().UploadTextureCube(dxtCube, blocks.data(), static_cast<int>(blocks.size()), 8, 4, kTexFormatDXT1, 1, 0, kTexColorSpaceLinear);
        // Negative Z is the last of the six faces, so reaching it shows that the CPU path handled
        // the whole cube.
        EXPECT_EQ(Read(dxtCube, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, 4, 4), Decoded(kTexFormatDXT1, blocks.data(), 4, 4));
    }

    TEST_F(TextureUploadGLTest, VolumesAndPartialUpdates)
    {
        std::vector<uint8_t> volume;
        // Eight voxels with reds from 0 to 210 in steps of 30, all different, so swapped rows or
        // slices are noticed.
        for (int i = 0; i < 8; ++i)
            volume.insert(volume.end(), {static_cast<uint8_t>(i * 30), 0, 0, 255});
        const TextureID texture3D = NewTexture();
        device().UploadTexture3D(texture3D, volume.data(), static_cast<int>(volume.size()), 2, 2, 2, kTexFormatRGBA32, 1, 0);
        // glGetTexImage returns all slices of a volume one after another. 2 x 2 x 2 voxels
        // therefore fill a buffer described as 2 x 4.
        EXPECT_EQ(Read(texture3D, GL_TEXTURE_3D, 0, 2, 4), volume);

        const std::vector<uint8_t> grey(2 * 2 * 4, 10);
        const TextureID texture = NewTexture();
        device().UploadTexture2D(texture, kTexDim2D, grey.data(), 16, 2, 2, kTexFormatRGBA32, 1, 0, kTexUsageDefault, kTexColorSpaceLinear);
        const uint8_t white[4] = {255, 255, 255, 255};
        // Four bytes for level 0 at x 1, y 1, size 1 x 1.
        device().UploadTextureSubData2D(texture, white, 4, 0, 1, 1, 1, 1, kTexFormatRGBA32, kTexColorSpaceLinear);
        const std::vector<uint8_t> updated = Read(texture, GL_TEXTURE_2D, 0, 2, 2);
        // Byte 12 starts pixel (1, 1), which was replaced; byte 0 belongs to pixel (0, 0), which
        // must keep its grey.
        EXPECT_EQ(updated[12], 255);
        EXPECT_EQ(updated[0], 10);
        // A texture that was never uploaded is left alone: no GL texture is made.
        const TextureID never = NewTexture();
        device().UploadTextureSubData2D(never, white, 4, 0, 0, 0, 1, 1, kTexFormatRGBA32, kTexColorSpaceLinear);
        EXPECT_EQ(TextureIdMapGL_Query(never).name, 0u);
    }

    TEST_F(TextureUploadGLTest, DataThatDoesNotFitIsRefusedBeforeGL)
    {
        // 64 + 16 = 80 bytes hold the 4 x 4 and 2 x 2 levels but not the 4 bytes of the 1 x 1
        // level, so the full chain needs 84.
        const std::vector<uint8_t> data(4 * 4 * 4 + 4 * 4, 1);
        const int size = static_cast<int>(data.size());
        struct Case
        {
            const char* what;
            int dataSize;
            int width, height;
            TextureFormat format;
            int mipCount;
            const char* message;
        };
        // Apart from the rows that shorten dataSize, each row passes all 80 bytes and breaks one
        // other rule. A 4 x 4 texture has three levels, so a count of 4 is too many. The message
        // column is the part of the error that must name the offending value.
        const Case cases[] = {
            {"short chain", size, 4, 4, kTexFormatRGBA32, 3, "where 84 are needed"},
            {"short level", 63, 4, 4, kTexFormatRGBA32, 1, "63 bytes of data where 64"},
            {"mip count 0", size, 4, 4, kTexFormatRGBA32, 0, "mip count 0"},
            {"mip count past 1x1", size, 4, 4, kTexFormatRGBA32, 4, "mip count 4"},
            {"negative size", size, -4, 4, kTexFormatRGBA32, 1, "size -4x4"},
            {"crunched DXT1", size, 4, 4, kTexFormatDXT1Crunched, 1, "format 28"},
            {"crunched DXT5", size, 4, 4, kTexFormatDXT5Crunched, 1, "format 29"},
            {"past the last", size, 4, 4, static_cast<TextureFormat>(99), 1, "format 99"},
            {"no row", size, 4, 4, kTexFormatRG16, 1, "format 21"},
            {"short ASTC", 15, 4, 4, kTexFormatASTC_RGBA_4x4, 1, "15 bytes of data where 16"},
            {"short PVRTC", 31, 8, 8, kTexFormatPVRTC_RGBA4, 1, "31 bytes of data where 32"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            LogCapture log;
            const TextureID texture = NewTexture();
            glcount::Scope calls;
            device().UploadTexture2D(texture, kTexDim2D, data.data(), c.dataSize, c.width, c.height, c.format, c.mipCount, 0, kTexUsageDefault,
                                     kTexColorSpaceLinear);
            EXPECT_EQ(calls.Calls("glTexImage2D") + calls.Calls("glCompressedTexImage2DARB"), 0);
            // No GL name may exist for the ID, so a refusal leaves nothing half made behind.
            EXPECT_EQ(TextureIdMapGL_Query(texture).name, 0u);
            // Exactly one error per refusal, and fatal because the next line reads it.
            ASSERT_EQ(log.Errors().size(), 1u);
            EXPECT_NE(log.Errors()[0].find(c.message), std::string::npos) << log.Errors()[0];
        }
        // This capture covers the rest of the test, and its errors are counted together at the
        // end.
        LogCapture log;
        device().UploadTexture2D(NewTexture(), kTexDim3D, data.data(), size, 4, 4, kTexFormatRGBA32, 1, 0, kTexUsageDefault, kTexColorSpaceLinear);
        EXPECT_TRUE(log.Contains("Incorrect texture dimension!"));
        // A null pointer is refused with an error even though the size claims 80 bytes.
        device().UploadTexture2D(NewTexture(), kTexDim2D, nullptr, size, 4, 4, kTexFormatRGBA32, 1, 0, kTexUsageDefault, kTexColorSpaceLinear);
        // Faces that claim more bytes than the data holds, or a chain longer than a face.
        device().UploadTextureCube(NewTexture(), data.data(), size, 64, 4, kTexFormatRGBA32, 1, 0, kTexColorSpaceLinear);
        // Six faces of 8 bytes would fit the data, but a 4 x 4 RGBA 32 face needs 64. In the call
        // before, the face size was right and the total of 384 was too much.
        device().UploadTextureCube(NewTexture(), data.data(), size, 8, 4, kTexFormatRGBA32, 1, 0, kTexColorSpaceLinear);
        // Two slices of 64 bytes need 128, more than the 80 given.
        device().UploadTexture3D(NewTexture(), data.data(), size, 4, 4, 2, kTexFormatRGBA32, 1, 0);
        // The data would be large enough for one DXT1 block; it is the compressed format that a
        // volume upload refuses.
        device().UploadTexture3D(NewTexture(), data.data(), size, 2, 2, 1, kTexFormatDXT1, 1, 0);
        const TextureID updated = NewTexture();
        // The one valid upload in this group. It creates the GL texture, so the two partial
        // updates after it are refused for their own data and not passed over silently as for an
        // ID that was never uploaded.
        device().UploadTexture2D(updated, kTexDim2D, data.data(), size, 4, 4, kTexFormatRGBA32, 1, 0, kTexUsageDefault, kTexColorSpaceLinear);
        // A 2 x 2 region takes 16 bytes and gets 15.
        device().UploadTextureSubData2D(updated, data.data(), 15, 0, 0, 0, 2, 2, kTexFormatRGBA32, kTexColorSpaceLinear);
        device().UploadTextureSubData2D(updated, data.data(), size, 0, 0, 0, 4, 4, kTexFormatDXT1, kTexColorSpaceLinear);
        // Nine calls follow the capture's start, one of them valid, and each refusal logs one
        // error.
        EXPECT_EQ(log.Errors().size(), 8u);
    }

    TEST_F(TextureUploadGLTest, ReadbackFillsTheImageRegionAndRefusesWhatDoesNotFit)
    {
        // Opaque, with four different channels: the back buffer may have no alpha bits.
        device().Clear(kGfxClearColor, ColorRGBAf(0.25f, 1.0f, 0.5f, 1.0f), 1.0f, 0);
        // Starts at zero, a value that the clear colour has in no channel, so pixels the read-back
        // did not write can be told apart.
        std::vector<uint8_t> bytes(4 * 4 * 4, 0);
        ImageReference image(4, 4, 16, kTexFormatRGBA32, bytes.data());
        // Reads 2 x 2 pixels from the corner of the back buffer into the image at column 1, row 2,
        // which covers columns 1 and 2 of rows 2 and 3.
        EXPECT_TRUE(device().ReadbackImage(image, 0, 0, 2, 2, 1, 2));
        // Pixel index is row * 4 + column, four bytes each. 0.25 * 255 is 63.75 and 0.5 * 255 is
        // 127.5, so the tolerance of 1 allows for either way of rounding.
        EXPECT_NEAR(bytes[(2 * 4 + 1) * 4 + 0], 64, 1);
        EXPECT_EQ(bytes[(3 * 4 + 2) * 4 + 1], 255);
        EXPECT_NEAR(bytes[(3 * 4 + 2) * 4 + 2], 128, 1);
        EXPECT_EQ(bytes[(3 * 4 + 2) * 4 + 3], 255);
        EXPECT_EQ(bytes[(1 * 4 + 1) * 4 + 0], 0);   // outside the region
        // Column 3 of row 2, just right of the region.
        EXPECT_EQ(bytes[(2 * 4 + 3) * 4 + 0], 0);
        // Float ARGB: alpha first, then red, green and blue.
        std::vector<float> floats(4, -1.0f);
        ImageReference argb(1, 1, 16, kTexFormatARGBFloat, floats.data());
        EXPECT_TRUE(device().ReadbackImage(argb, 3, 3, 1, 1, 0, 0));
        const float expected[4] = {1.0f, 0.25f, 1.0f, 0.5f};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(floats[i], expected[i], 0.01f) << i;

        LogCapture log;
        // Column 1 plus a width of 4 passes the right edge of the 4 pixel image.
        EXPECT_FALSE(device().ReadbackImage(image, 0, 0, 4, 4, 1, 0));
        EXPECT_FALSE(device().ReadbackImage(image, 0, 0, 2, 2, -1, 0));
        // Adding 1 to this width overflows a signed int, so a bounds check that simply adds the
        // two could wrongly let it through.
        EXPECT_FALSE(device().ReadbackImage(image, 0, 0, 0x7FFFFFFF, 1, 1, 0));
        std::vector<uint8_t> blocks(64);
        ImageReference compressed(4, 4, 8, kTexFormatDXT1, blocks.data());
        // Here the region fits exactly; the refusal is due to the compressed format of the target
        // image.
        EXPECT_FALSE(device().ReadbackImage(compressed, 0, 0, 4, 4, 0, 0));
        EXPECT_EQ(log.Errors().size(), 4u);
        // The refused reads must not have touched the image: pixel (0, 0) keeps its initial zero.
        EXPECT_EQ(bytes[0], 0);
    }

    TEST_F(TextureUploadGLTest, SparseTexturesCommitTilesAndRefuseBadSizes)
    {
        int tileWidth = 0, tileHeight = 0;
        {
            LogCapture log;
            device().CreateSparseTexture(NewTexture(), 256, 256, kTexFormatAlpha8, 1, kTexColorSpaceLinear, &tileWidth, &tileHeight);
            EXPECT_TRUE(log.Contains("Sparse textures on OpenGL can't use Alpha8 format"));
            // Both sizes started as 0, so the 1 shows that a refused creation still writes its
            // outputs.
            EXPECT_EQ(tileWidth, 1);
            EXPECT_EQ(tileHeight, 1);
        }
        // The size rule on its own, with a tile drivers report for RGBA 8.
        {
            LogCapture log;
            // 1000 leaves a remainder of 232 with tiles of 256, while 1024 x 512 is exactly 4 x 2
            // tiles.
            EXPECT_FALSE(CheckSparseTextureSizeGL(1000, 1000, 256, 256));
            EXPECT_TRUE(log.Contains("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is 256x256; trying to create "
                                     "texture of size 1000x1000"));
            EXPECT_TRUE(CheckSparseTextureSizeGL(1024, 512, 256, 256));
        }
        if (!gGraphicsCaps.hasSparseTextures)
        {
            // Mesa 22 (Debian 12's llvmpipe) has no sparse textures, although GLEW
            // loads the entry points: a creation answers a 1 x 1 tile, keeps no
            // record and asks GL nothing, and its tiles do nothing.
            const TextureID texture = NewTexture();
            glcount::Scope calls;
            device().CreateSparseTexture(texture, 1024, 1024, kTexFormatRGBA32, 1, kTexColorSpaceLinear, &tileWidth, &tileHeight);
            EXPECT_EQ(tileWidth, 1);
            EXPECT_EQ(tileHeight, 1);
            EXPECT_EQ(GetSparseTextureCountGL(), 0u);
            const std::vector<uint8_t> tile(256 * 256 * 4);
            glcount::Scope tiles;
            device().UploadSparseTextureTile(texture, 0, 0, 0, tile.data(), static_cast<int>(tile.size()), 1024);
            device().UploadSparseTextureTile(texture, 0, 0, 3, nullptr, 0, 0);
            // Calls without a name counts every counted GL function, so neither the upload nor the
            // null tile may reach GL at all.
            EXPECT_EQ(tiles.Calls(), 0);
            // The rest of the test needs real sparse textures.
            return;
        }
        GLint pageX = 0, pageY = 0;
        glGetInternalformativ(GL_TEXTURE_2D, GL_RGBA8, GL_VIRTUAL_PAGE_SIZE_X_ARB, 1, &pageX);
        glGetInternalformativ(GL_TEXTURE_2D, GL_RGBA8, GL_VIRTUAL_PAGE_SIZE_Y_ARB, 1, &pageY);
        ASSERT_GT(pageX, 1);
        // Also protects the row loop further down, whose step is pageY - 1 and would be 0 for a
        // page one pixel high.
        ASSERT_GT(pageY, 1);
        {
            // A size that is no multiple of the page: the message names both, and
            // later tiles of the ID do nothing.
            LogCapture log;
            const TextureID odd = NewTexture();
            // Only the width is wrong, by eight pixels; the height is exactly one page.
            device().CreateSparseTexture(odd, pageX * 2 + 8, pageY, kTexFormatRGBA32, 1, kTexColorSpaceLinear, &tileWidth, &tileHeight);
            EXPECT_TRUE(log.Contains(Format("Tile size for this format is %ix%i; trying to create texture of size %ix%i", pageX, pageY, pageX * 2 + 8, pageY)));
            EXPECT_EQ(tileWidth, 1);
            EXPECT_EQ(GetSparseTextureCountGL(), 0u);
            const std::vector<uint8_t> tile(static_cast<size_t>(pageX) * pageY * 4, 7);
            glcount::Scope calls;
            device().UploadSparseTextureTile(odd, 0, 0, 0, tile.data(), static_cast<int>(tile.size()), pageX * 4);
            EXPECT_EQ(calls.Calls(), 0);
        }
        // Two by one tiles and a mip tail: the second tile gets its bytes, the first stays uncommitted.
        const TextureID sparse = NewTexture();
        device().CreateSparseTexture(sparse, pageX * 2, pageY, kTexFormatRGBA32, 3, kTexColorSpaceLinear, &tileWidth, &tileHeight);
        EXPECT_EQ(tileWidth, pageX);
        EXPECT_EQ(tileHeight, pageY);
        EXPECT_EQ(GetSparseTextureCountGL(), 1u);
        GLint sparseLevels = 0;
        LevelParameter(sparse, GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH);   // binds it
        // How many levels can be committed tile by tile. Levels from this number on belong to the
        // mip tail.
        glGetTexParameteriv(GL_TEXTURE_2D, GL_NUM_SPARSE_LEVELS_ARB, &sparseLevels);
        std::vector<uint8_t> tile(static_cast<size_t>(pageX) * pageY * 4);
        for (size_t i = 0; i < tile.size(); ++i)
            tile[i] = static_cast<uint8_t>(i * 7 + 1);
        {
            glcount::Scope calls;
            // Tile column 1, row 0, level 0, with rows of pageX * 4 bytes.
            device().UploadSparseTextureTile(sparse, 1, 0, 0, tile.data(), static_cast<int>(tile.size()), pageX * 4);
            EXPECT_EQ(calls.Calls("glTexSubImage2D"), 1);
        }
        // Reads both tiles, but only the second half of each row is compared, since the contents
        // of an uncommitted tile are undefined.
        const std::vector<uint8_t> level0 = Read(sparse, GL_TEXTURE_2D, 0, pageX * 2, pageY);
        // Visits the first and the last row of the tile: for a page height of 128, y is 0 and then
        // 127. The second tile begins pageX pixels into each row, and a row of the level is two
        // pages long.
        for (int y = 0; y < pageY; y += pageY - 1)
            EXPECT_EQ(0, std::memcmp(&level0[(static_cast<size_t>(y) * pageX * 2 + pageX) * 4], &tile[static_cast<size_t>(y) * pageX * 4],
                                     static_cast<size_t>(pageX) * 4))
                << "row " << y;
        // A tile short of its bytes is refused; a null tile at or past the sparse
        // levels touches nothing.
        {
            LogCapture log;
            glcount::Scope calls;
            device().UploadSparseTextureTile(sparse, 0, 0, 0, tile.data(), 16, pageX * 4);
            // The level equals the number of sparse levels, so it is the first one past those that
            // have tiles.
            device().UploadSparseTextureTile(sparse, 0, 0, std::max(sparseLevels, 0), nullptr, 0, 0);
            EXPECT_EQ(calls.Calls("glTexSubImage2D"), 0);
            // The short tile logs the one error; the null tile is passed over silently.
            EXPECT_EQ(log.Errors().size(), 1u);
        }
        device().DeleteTexture(sparse);
        // Deleting the texture must also drop its sparse record, or the count would stay at 1.
        EXPECT_EQ(GetSparseTextureCountGL(), 0u);
    }

    TEST(TextureUploadDecisionGL, ByFormatAndCapabilities)
    {
        // This is a plain TEST without the fixture, so it saves and restores the capabilities
        // itself. The checks below are non-fatal, which lets the last line run; a fatal one would
        // return early and leave them altered for later tests.
        const GraphicsCaps saved = gGraphicsCaps;
        gGraphicsCaps.hasS3TCCompression = true;
        // Enough units that the table's gpuRGBM column decides about shader decoding; the unit
        // limit is tested on its own at the end.
        gGraphicsCaps.maxTexUnits = 8;
        struct Case
        {
            TextureFormat format;
            TextureUsageMode usage;
            TextureColorSpace colorSpace;
            // Together with format, usage and colour space these are the inputs; the next three
            // flags are the expected decision.
            bool s3tc, gpuRGBM, is2D;
            bool decodeRGBM, decompress, compressed;
        };
        // DXT5 in the Xenon colour space is decompressed even with S3TC, and so is RGBM data that
        // the CPU must decode, because that works on pixels and not on blocks. Crunched DXT1
        // counts as a compressed upload here; UploadTexture2D refuses it by itself.
        const Case cases[] = {
            {kTexFormatDXT1, kTexUsageDefault, kTexColorSpaceLinear, true, true, true, false, false, true},
            {kTexFormatDXT1, kTexUsageDefault, kTexColorSpaceLinear, false, true, true, false, true, false},
            {kTexFormatDXT5, kTexUsageDefault, kTexColorSpaceSRGBXenon, true, true, true, false, true, false},
            {kTexFormatDXT5, kTexUsageRGBM, kTexColorSpaceLinear, true, false, true, true, true, false},
            {kTexFormatDXT5, kTexUsageRGBM, kTexColorSpaceLinear, true, false, false, false, false, true},   // cube: no RGBM decoding
            {kTexFormatASTC_RGB_4x4, kTexUsageDefault, kTexColorSpaceLinear, true, true, true, false, true, false},
            {kTexFormatPVRTC_RGB2, kTexUsageDefault, kTexColorSpaceLinear, true, true, true, false, true, false},
            {kTexFormatEAC_R, kTexUsageDefault, kTexColorSpaceLinear, true, true, true, false, true, false},
            {kTexFormatEAC_RG_SIGNED, kTexUsageDefault, kTexColorSpaceLinear, true, true, false, false, true, false},
            {kTexFormatETC_RGB4, kTexUsageDefault, kTexColorSpaceLinear, true, true, false, false, true, false},
            {kTexFormatDXT1Crunched, kTexUsageDefault, kTexColorSpaceLinear, true, true, true, false, false, true},
            {kTexFormatRGBA32, kTexUsageRGBM, kTexColorSpaceLinear, true, false, true, true, false, false},
            {kTexFormatRGBA32, kTexUsageRGBM, kTexColorSpaceLinear, true, true, true, false, false, false},
        };
        for (const Case& c : cases)
        {
            gGraphicsCaps.hasS3TCCompression = c.s3tc;
            gGraphicsCaps.hasGPURGBMDecode = c.gpuRGBM;
            const TextureUploadDecisionGL d = DecideTextureUploadGL(c.format, c.usage, c.colorSpace, c.is2D);
            EXPECT_EQ(d.decodeRGBM, c.decodeRGBM) << c.format;
            EXPECT_EQ(d.decompress, c.decompress) << c.format;
            EXPECT_EQ(d.compressedUpload, c.compressed) << c.format;
            // Decompression yields RGBA 32, so that becomes the upload format; in every other case
            // the format passes through unchanged.
            EXPECT_EQ(d.uploadFormat, c.decompress ? kTexFormatRGBA32 : c.format) << c.format;
        }
        // Two texture units are too few to decode RGBM in shaders.
        gGraphicsCaps.hasGPURGBMDecode = true;
        gGraphicsCaps.maxTexUnits = 2;
        // The same arguments as the table's last row, which expects no CPU decoding; only the
        // number of texture units has changed.
        EXPECT_TRUE(DecideTextureUploadGL(kTexFormatRGBA32, kTexUsageRGBM, kTexColorSpaceLinear, true).decodeRGBM);
        gGraphicsCaps = saved;
    }
}
