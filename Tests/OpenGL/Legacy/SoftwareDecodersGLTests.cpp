// The software block decoders against Mesa, which samples ETC1, ETC2, EAC and
// ASTC LDR itself: the same blocks uploaded as compressed textures and read
// back must give the CPU decode's pixels. Then the legacy device's upload path:
// textures in every software-decoded family reach GL as RGBA 8 at every mip
// level (down to 1 x 1) and face, pixel for pixel the CPU decode.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

// The packaged library is the shared build, whose functions have C linkage.
#define ASTCENC_DYNAMIC_LIBRARY 1
#include <astcenc.h>

#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/OpenGL/Legacy/GfxDeviceGL.h"
#include "Runtime/OpenGL/Legacy/TextureIdMapGL.h"
#include "Runtime/Textures/Image/SoftwareTextureDecoders.h"
#include "Tests/OpenGL/Support/GLCallCounter.h"
#include "Tests/OpenGL/Support/GLTestDevice.h"
#include "Tests/Support/LogCapture.h"

namespace softdecodegl
{
    // Fills a buffer from a linear congruential generator, so the same seed gives the same blocks
    // on every run and a failing block can be reproduced. Zero bytes give an empty vector.
    std::vector<uint8_t> Noise(size_t bytes, uint32_t seed)
    {
        std::vector<uint8_t> data(bytes);
        for (uint8_t& byte : data)
        {
            seed = seed * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of such a generator repeat quickly: with
            // an odd factor and an odd increment, the lowest bit merely alternates between 0 and
            // 1.
            byte = static_cast<uint8_t>(seed >> 24);
        }
        return data;
    }

    // The reference side of the comparisons: one 32-bit value per pixel with red in the lowest
    // byte, rows packed at exactly the image width. A refused decode is a non-fatal failure, since
    // an ASSERT cannot be used in a function that returns a value; the caller then goes on with
    // whatever the buffer holds.
    std::vector<uint32_t> CpuDecode(TextureFormat format, int width, int height, const uint8_t* data, size_t bytes)
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        EXPECT_TRUE(DecompressTextureImageToRGBA32(format, width, height, data, bytes, width, pixels.data()));
        return pixels;
    }

    // An RGBA picture encoded by astcenc: gradients, hard edges, varying alpha.
    std::vector<uint8_t> EncodeAstc(int width, int height, int blockSize)
    {
        std::vector<uint8_t> picture(static_cast<size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                uint8_t* p = &picture[(static_cast<size_t>(y) * width + x) * 4];
                // Width and height must be at least 2, or the divisions here and for blue are by
                // zero. With width 45 the last column gives 44 * 255 / 44 = 255, so the ramp
                // covers the full range.
                p[0] = static_cast<uint8_t>(x * 255 / (width - 1));
                // A checkerboard of cells 7 wide and 4 high: pixel (7, 0) adds up to 1 and gets
                // 240, pixel (7, 4) adds up to 2 and gets 16. With cells 7 wide, vertical edges
                // also fall inside blocks, not just between them.
                p[1] = static_cast<uint8_t>(((x / 7 + y / 4) & 1) ? 240 : 16);
                p[2] = static_cast<uint8_t>(y * 255 / (height - 1));
                // The product wraps, so alpha jumps as well as climbs: (15, 17) gives 255 while
                // (16, 16) gives 0.
                p[3] = static_cast<uint8_t>(x * y % 256);
            }
        astcenc_config config;
        astcenc_config_init(ASTCENC_PRF_LDR, blockSize, blockSize, 1, ASTCENC_PRE_FASTEST, 0, &config);
        astcenc_context* context = nullptr;
        astcenc_context_alloc(&config, 1, &context);
        // astcenc takes an array of slice pointers, one for each z. A 2D image has a depth of 1
        // and so one slice.
        void* slices[1] = {picture.data()};
        astcenc_image image = {static_cast<unsigned>(width), static_cast<unsigned>(height), 1, ASTCENC_TYPE_U8, slices};
        const astcenc_swizzle swizzle = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
        // Block counts are rounded up, since a partly covered block still takes its full 16 bytes:
        // 45 x 27 in 10 x 10 blocks is 5 * 3 * 16 = 240 bytes.
        std::vector<uint8_t> data(static_cast<size_t>((width + blockSize - 1) / blockSize) * ((height + blockSize - 1) / blockSize) * 16);
        const astcenc_error result = astcenc_compress_image(context, &image, &swizzle, data.data(), data.size(), 0);
        // The result is kept first and checked after this call, so the context is freed whether or
        // not the compression worked.
        astcenc_context_free(context);
        EXPECT_EQ(result, ASTCENC_SUCCESS);
        return data;
    }

    // Compares CPU decodes with pixels read back from GL by two routes: DriverDecode hands the
    // compressed blocks to Mesa through plain GL calls, while NewTexture and Read go through the
    // device under test. The fixture deletes what both routes create.
    class SoftwareDecodersGLTest : public GLDeviceTest
    {
    protected:
        // Runs even when a fatal assertion ends the test body early. The textures are deleted
        // before the base class tears down, because both deletions still need the device and its
        // GL context.
        void TearDown() override
        {
            for (TextureID texture : m_Textures)
                device().DeleteTexture(texture);
            // Zero means that DriverDecode was not used in this test.
            if (m_RawTexture)
                glDeleteTextures(1, &m_RawTexture);
            GLDeviceTest::TearDown();
        }

        // Asks for the names one by one and compares each as a whole, so a longer extension name
        // that merely contains the wanted one does not count.
        bool HasExtension(const char* name)
        {
            GLint count = 0;
            glGetIntegerv(GL_NUM_EXTENSIONS, &count);
            for (GLint i = 0; i < count; ++i)
                if (std::string(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i))) == name)
                    return true;
            return false;
        }

        // Mesa's own decode: a raw GL texture (not through the device), read back
        // as bytes, or as floats for the signed formats.
        template<typename T>
        std::vector<T> DriverDecode(GLenum internalFormat, int width, int height, const std::vector<uint8_t>& data, GLenum type)
        {
            // One GL name serves all calls of a test. Each upload redefines level 0 completely, so
            // size and format may change from call to call.
            if (!m_RawTexture)
                glGenTextures(1, &m_RawTexture);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, m_RawTexture);
            // Only level 0 is defined. That is enough for glGetTexImage, which does not need a
            // mipmap-complete texture as sampling with the default filter would.
            glCompressedTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, static_cast<GLsizei>(data.size()), data.data());
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << std::hex << internalFormat;
            std::vector<T> pixels(static_cast<size_t>(width) * height * 4);
            // Rows are then written without padding, as the vector's size assumes. An alignment of
            // 8, for example, would pad the 180-byte rows of a 45 pixel wide image.
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, type, pixels.data());
            glBindTexture(GL_TEXTURE_2D, 0);
            // The device's binding shadow no longer matches unit 0.
            gltest::ResetDevice();
            return pixels;
        }

        // The ID is recorded before anything is uploaded, so TearDown deletes it even if the
        // upload is refused or the test stops early.
        TextureID NewTexture()
        {
            m_Textures.push_back(device().CreateTextureID());
            return m_Textures.back();
        }

        // Binds through the device so that its record of bindings stays right, then reads from the
        // unit that SetTextures leaves active. The 0xEE fill shows up as a mismatch if GL refuses
        // the read and writes nothing. For a cube map the target names the face.
        std::vector<uint32_t> Read(TextureID texture, GLenum target, int level, int width, int height)
        {
            const GfxTextureParam param = {0, 0, texture};
            device().SetTextures(kShaderFragment, 1, &param);
            std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xEEEEEEEEu);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glGetTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            return pixels;
        }

        // The largest difference in any channel of any pixel; 0 means identical images. The driver
        // needs four bytes for each of our pixels. Example: 0xFF000010 against the bytes 18, 0, 0,
        // 255 compares red 16 with 18 and gives 2.
        static int WorstDifference(const std::vector<uint32_t>& ours, const std::vector<uint8_t>& driver)
        {
            int worst = 0;
            for (size_t i = 0; i < ours.size(); ++i)
                for (int c = 0; c < 4; ++c)
                    worst = std::max(worst, std::abs(static_cast<int>((ours[i] >> (8 * c)) & 0xFF) - driver[i * 4 + c]));
            return worst;
        }

        std::vector<TextureID> m_Textures;
        GLuint m_RawTexture = 0;
    };

    TEST_F(SoftwareDecodersGLTest, MesaDecodesETCAndEACBlocksAsTheCPUDoes)
    {
        ASSERT_TRUE(HasExtension("GL_ARB_ES3_compatibility"));
        // Random blocks hit every mode: individual, differential, T, H, planar,
        // punch-through, and all EAC tables and multipliers.
        const int size = 64;
        struct Case
        {
            TextureFormat format;
            GLenum internalFormat;
        };
        // ETC1 data is ETC2 RGB data; desktop GL samples it under the ETC2 name.
        const Case cases[] = {
            {kTexFormatETC_RGB4, GL_COMPRESSED_RGB8_ETC2},      {kTexFormatETC2_RGB, GL_COMPRESSED_RGB8_ETC2},
            {kTexFormatETC2_RGBA1, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2}, {kTexFormatETC2_RGBA8, GL_COMPRESSED_RGBA8_ETC2_EAC},
            {kTexFormatEAC_R, GL_COMPRESSED_R11_EAC},           {kTexFormatEAC_RG, GL_COMPRESSED_RG11_EAC},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(GetTextureFormatString(c.format));
            // Adding the format to the seed gives each format its own noise. 64 x 64 pixels are 16
            // x 16 = 256 blocks.
            const std::vector<uint8_t> data = Noise(static_cast<size_t>(CalculateImageSize(size, size, c.format)), 77 + c.format);
            const std::vector<uint8_t> driver = DriverDecode<uint8_t>(c.internalFormat, size, size, data, GL_UNSIGNED_BYTE);
            // No tolerance here, and all four channels count. For the one and two channel formats
            // the CPU decode must therefore also match GL's fill: 0 for a missing colour and 255
            // for alpha.
            EXPECT_EQ(WorstDifference(CpuDecode(c.format, size, size, data.data(), data.size()), driver), 0);
        }
        // Signed EAC, read as floats -1 .. 1: the CPU decode stores (v + 1) / 2.
        for (const Case& c : {Case{kTexFormatEAC_R_SIGNED, GL_COMPRESSED_SIGNED_R11_EAC}, Case{kTexFormatEAC_RG_SIGNED, GL_COMPRESSED_SIGNED_RG11_EAC}})
        {
            SCOPED_TRACE(GetTextureFormatString(c.format));
            const std::vector<uint8_t> data = Noise(static_cast<size_t>(CalculateImageSize(size, size, c.format)), 91 + c.format);
            // Floats are needed because a read as unsigned bytes clamps negative values to 0 and
            // would hide half of the signed range.
            const std::vector<float> driver = DriverDecode<float>(c.internalFormat, size, size, data, GL_FLOAT);
            const std::vector<uint32_t> ours = CpuDecode(c.format, size, size, data.data(), data.size());
            // Channels the format lacks are left out: GL reads them back as plain 0 or 1, not as
            // stored signed values.
            const int channels = c.format == kTexFormatEAC_RG_SIGNED ? 2 : 1;
            double worst = 0;
            for (size_t i = 0; i < ours.size(); ++i)
                for (int ch = 0; ch < channels; ++ch)
                    worst = std::max(worst, std::fabs(((ours[i] >> (8 * ch)) & 0xFF) - (driver[i * 4 + ch] + 1.0) * 127.5));
            // Driver values map as -1 to 0, 0 to 127.5 and 1 to 255. Rounding to a whole byte can
            // be off by 0.5, as for 127.5 itself; the extra 0.01 absorbs floating-point error.
            EXPECT_LE(worst, 0.51);
        }
    }

    TEST_F(SoftwareDecodersGLTest, MesaDecodesASTCBlocksAsTheCPUDoes)
    {
        ASSERT_TRUE(HasExtension("GL_KHR_texture_compression_astc_ldr"));
        // 27 is not a multiple of any of the six block sizes, so every case has blocks cut off at
        // the bottom edge; 45 adds cut-off columns for all but 5 x 5.
        const int width = 45, height = 27;
        const int sizes[6] = {4, 5, 6, 8, 10, 12};
        const GLenum formats[6] = {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, GL_COMPRESSED_RGBA_ASTC_5x5_KHR, GL_COMPRESSED_RGBA_ASTC_6x6_KHR,
                                   GL_COMPRESSED_RGBA_ASTC_8x8_KHR, GL_COMPRESSED_RGBA_ASTC_10x10_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR};
        for (int i = 0; i < 6; ++i)
        {
            SCOPED_TRACE(sizes[i]);
            // Relies on the six RGBA formats having consecutive enum values in the order of the
            // sizes array: i = 3 must be 8 x 8.
            const TextureFormat format = static_cast<TextureFormat>(kTexFormatASTC_RGBA_4x4 + i);
            const std::vector<uint8_t> data = EncodeAstc(width, height, sizes[i]);
            // Catches a format that does not belong to the block size before anything is decoded:
            // 8 x 8 blocks give 6 * 4 * 16 = 384 bytes.
            ASSERT_EQ(data.size(), static_cast<size_t>(CalculateImageSize(width, height, format)));
            const std::vector<uint8_t> driver = DriverDecode<uint8_t>(formats[i], width, height, data, GL_UNSIGNED_BYTE);
            // Mesa converts the 16-bit interpolation to 8 bits its own way.
            const int worst = WorstDifference(CpuDecode(format, width, height, data.data(), data.size()), driver);
            EXPECT_LE(worst, 1);
            std::printf("ASTC %dx%d: largest difference from Mesa %d\n", sizes[i], sizes[i], worst);
        }
    }

    TEST_F(SoftwareDecodersGLTest, MesaShowsIllegalASTCBlocksInTheErrorColour)
    {
        ASSERT_TRUE(HasExtension("GL_KHR_texture_compression_astc_ldr"));
        // Random blocks are nearly all reserved or illegal; every block must
        // agree, legal texels within the rounding step, illegal ones exactly
        // magenta (HDR partitions included). One exception: Mesa decodes a void
        // extent whose two reserved bits are not both set, which the format (and
        // its reference decoder, astcenc) calls illegal.
        const int size = 256, across = size / 4;
        const std::vector<uint8_t> data = Noise(static_cast<size_t>(across) * across * 16, 5);
        const std::vector<uint8_t> driver = DriverDecode<uint8_t>(GL_COMPRESSED_RGBA_ASTC_4x4_KHR, size, size, data, GL_UNSIGNED_BYTE);
        const std::vector<uint32_t> ours = CpuDecode(kTexFormatASTC_RGBA_4x4, size, size, data.data(), data.size());
        int lenient = 0, errors = 0;
        for (int b = 0; b < across * across; ++b)
        {
            const uint8_t* block = &data[static_cast<size_t>(b) * 16];
            // The low 12 bits of the block, little-endian: the 11-bit block mode plus one more
            // bit, since a void extent's reserved bits are bits 10 and 11.
            const unsigned mode = block[0] | (block[1] & 0x0F) << 8;
            // Low nine bits of 0x1FC mark a void extent. Bytes FC 01 give mode 0x1FC and reserved
            // bits 0, so this is true; FC 0D gives 0xDFC and reserved bits 3, so it is false. One
            // clear bit of the two is enough.
            const bool reservedBitsClear = (mode & 0x1FF) == 0x1FC && (mode >> 10) != 3;
            int worst = 0;
            for (int t = 0; t < 16; ++t)
            {
                // Turns block and texel numbers into an index in the row-ordered image. Block 65,
                // texel 6 is block row 1, column 1 and texel row 1, column 2: row 5, column 6,
                // index 5 * 256 + 6 = 1286.
                const size_t i = static_cast<size_t>((b / across) * 4 + t / 4) * size + (b % across) * 4 + t % 4;
                errors += ours[i] == kASTCErrorColor;
                for (int c = 0; c < 4; ++c)
                    worst = std::max(worst, std::abs(static_cast<int>((ours[i] >> (8 * c)) & 0xFF) - driver[i * 4 + c]));
            }
            if (reservedBitsClear)
            {
                ++lenient;
                // Here Mesa's pixels are not held against ours; the first texel alone is checked
                // for the error colour.
                EXPECT_EQ(ours[static_cast<size_t>((b / across) * 4) * size + (b % across) * 4], kASTCErrorColor) << b;
            }
            else
                EXPECT_LE(worst, 1) << "block " << b;
        }
        // Guards the premise of the test: more than half of the 65536 texels must be error texels,
        // or the noise would hardly exercise the illegal paths.
        EXPECT_GT(errors, 16 * across * across / 2);
        std::printf("ASTC random blocks: %d error texels of %d; %d void extents with reserved bits clear\n", errors, size * size, lenient);
    }

    TEST_F(SoftwareDecodersGLTest, TheDeviceUploadsEveryFamilyDecodedAtEveryLevel)
    {
        struct Case
        {
            TextureFormat format;
            int width, height, mipCount;
        };
        // Each mip count runs down to 1 x 1, so levels smaller than a block are included: 13 x 13
        // has the levels 13, 6, 3 and 1.
        const Case cases[] = {
            {kTexFormatPVRTC_RGBA4, 16, 8, 5},  {kTexFormatPVRTC_RGB2, 16, 16, 5}, {kTexFormatETC_RGB4, 8, 8, 4},     {kTexFormatATC_RGB4, 8, 4, 4},
            {kTexFormatATC_RGBA8, 4, 4, 3},     {kTexFormatEAC_R, 4, 4, 3},        {kTexFormatEAC_RG_SIGNED, 8, 8, 4}, {kTexFormatETC2_RGB, 8, 8, 4},
            {kTexFormatETC2_RGBA1, 4, 8, 4},    {kTexFormatETC2_RGBA8, 8, 8, 4},   {kTexFormatASTC_RGB_6x6, 13, 13, 4}, {kTexFormatASTC_RGBA_12x12, 24, 12, 5},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(GetTextureFormatString(c.format));
            const int64_t chainBytes = CalculateMipChainSize(c.width, c.height, c.format, c.mipCount);
            std::vector<uint8_t> data = Noise(static_cast<size_t>(chainBytes), 3 + c.format);
            // Relies on the ASTC formats having higher enum values than the other formats in the
            // table.
            if (c.format >= kTexFormatASTC_RGB_4x4)
            {
                // Legal blocks, so that the levels are not all magenta.
                data = EncodeAstc(c.width, c.height, GetSoftwareDecoderBlockWidth(c.format));
                // The encoder made level 0 alone, so the smaller levels become zero bytes. Upload
                // and CPU decode see the same bytes there, and equality is all that is checked.
                data.resize(static_cast<size_t>(chainBytes), 0);
            }
            const TextureID texture = NewTexture();
            LogCapture log;
            glcount::Scope calls;
            device().UploadTexture2D(texture, kTexDim2D, data.data(), static_cast<int>(data.size()), c.width, c.height, c.format, c.mipCount, 0,
                                     kTexUsageDefault, kTexColorSpaceLinear);
            // The streamed message is evaluated only when the check fails, so an empty error list
            // is not indexed.
            EXPECT_TRUE(log.Errors().empty()) << log.Errors()[0];
            EXPECT_EQ(calls.Calls("glCompressedTexImage2DARB"), 0);
            EXPECT_EQ(calls.Calls("glTexImage2D"), c.mipCount);
            size_t offset = 0;
            for (int level = 0; level < c.mipCount; ++level)
            {
                SCOPED_TRACE(level);
                // The smaller side reaches 1 first and stays there: 8 >> 4 is 0 for level 4 of a
                // 16 x 8 texture, which is really 1 x 1.
                const int w = std::max(1, c.width >> level), h = std::max(1, c.height >> level);
                const size_t bytes = static_cast<size_t>(CalculateImageSize(w, h, c.format));
                EXPECT_EQ(Read(texture, GL_TEXTURE_2D, level, w, h), CpuDecode(c.format, w, h, data.data() + offset, bytes));
                // Levels lie back to back without padding, so the next one starts right after this
                // one's blocks.
                offset += bytes;
            }
        }
    }

    TEST_F(SoftwareDecodersGLTest, CubeFacesAreDecodedToo)
    {
        // Six 8 x 8 ETC2 RGBA faces with two levels each.
        const int faceBytes = static_cast<int>(CalculateMipChainSize(8, 8, kTexFormatETC2_RGBA8, 2));
        // 8 x 8 is four 16-byte blocks and 4 x 4 is one, so a face takes 64 + 16 = 80 bytes and
        // face n starts at n * 80, its second level 64 bytes further on.
        const std::vector<uint8_t> data = Noise(static_cast<size_t>(faceBytes) * 6, 21);
        const TextureID cube = NewTexture();
        LogCapture log;
        device().UploadTextureCube(cube, data.data(), static_cast<int>(data.size()), faceBytes, 8, kTexFormatETC2_RGBA8, 2, 0, kTexColorSpaceLinear);
        EXPECT_TRUE(log.Errors().empty());
        for (int face = 0; face < 6; ++face)
        {
            const uint8_t* faceData = data.data() + static_cast<size_t>(face) * faceBytes;
            EXPECT_EQ(Read(cube, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, 8, 8), CpuDecode(kTexFormatETC2_RGBA8, 8, 8, faceData, 64)) << face;
            EXPECT_EQ(Read(cube, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 1, 4, 4), CpuDecode(kTexFormatETC2_RGBA8, 4, 4, faceData + 64, 16)) << face;
        }
    }

    TEST_F(SoftwareDecodersGLTest, ShortDataIsStillRefusedBeforeGL)
    {
        // One byte short of the chain: nothing reaches GL and no texture is made.
        const int64_t needed = CalculateMipChainSize(12, 12, kTexFormatASTC_RGBA_5x5, 3);
        // The chain is 9, 4 and 1 blocks for 12, 6 and 3 pixels, 224 bytes in all, so 223 are
        // passed.
        const std::vector<uint8_t> data(static_cast<size_t>(needed) - 1, 0);
        const TextureID texture = NewTexture();
        LogCapture log;
        glcount::Scope calls;
        device().UploadTexture2D(texture, kTexDim2D, data.data(), static_cast<int>(data.size()), 12, 12, kTexFormatASTC_RGBA_5x5, 3, 0,
                                 kTexUsageDefault, kTexColorSpaceLinear);
        EXPECT_EQ(calls.Calls("glTexImage2D"), 0);
        EXPECT_EQ(TextureIdMapGL_Query(texture).name, 0u);
        // Fatal, because the next line indexes the first error.
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("where " + std::to_string(needed) + " are needed"), std::string::npos) << log.Errors()[0];
    }
}
