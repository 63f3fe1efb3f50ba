// End to end on Mesa: a "!!GLSL" program made through the device samples
// textures uploaded through the device (RGBA 32, DXT1 and DXT5 through the
// driver's S3TC and through the CPU decoder, a cube map), draws into a render
// texture, and the pixels come back through the device's read-back. Expected
// pixels are the uploaded texels, or the CPU decoder's (libsquish-checked)
// decode of the same blocks.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramCreation.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/OpenGL/Legacy/GfxDeviceGL.h"
#include "Runtime/OpenGL/Legacy/GlslGpuProgramGL.h"
#include "Runtime/Textures/Image/DXTDecompression.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Tests/OpenGL/Support/GLTestDevice.h"
#include "Tests/Support/LogCapture.h"

namespace textureddraw
{
    constexpr int kTarget = 8;

    // Samples _MainTex at the pixel's own texel (nearest, target and texture 8 x 8).
    const char* const kTexturedProgram =
        "!!GLSL\n"
        "#version 120\n"
        "uniform sampler2D _MainTex;\n"
        "varying vec2 uv;\n"
        "#ifdef VERTEX\n"
        "void main() { gl_Position = gl_Vertex; uv = gl_MultiTexCoord0.xy; }\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "void main() { gl_FragColor = texture2D(_MainTex, uv); }\n"
        "#endif\n";

    // Samples the cube map along the direction a uniform gives.
    const char* const kCubeProgram =
        "!!GLSL\n"
        "#version 120\n"
        "uniform samplerCube _Cube;\n"
        "uniform vec4 _Direction;\n"
        "#ifdef VERTEX\n"
        "void main() { gl_Position = gl_Vertex; }\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "void main() { gl_FragColor = textureCube(_Cube, _Direction.xyz); }\n"
        "#endif\n";

    Rizuzev::FastPropertyName DrawName(const char* text)
    {
        Rizuzev::FastPropertyName name;
        name.Init(text);
        return name;
    }

    struct QuadVertex
    {
        float x, y, z;
        float u, v;
    };

    // One colour block of two colours with every index used. Colour 0 is the
    // larger, as encoders write them: with the three-colour rule the driver
    // (RGB DXT1, and DXT5 colour blocks which it always reads as four-colour)
    // and the CPU decoder differ by design.
    std::vector<uint8_t> DrawDxt1Block(uint16_t c0, uint16_t c1)
    {
        return {static_cast<uint8_t>(c0), static_cast<uint8_t>(c0 >> 8), static_cast<uint8_t>(c1), static_cast<uint8_t>(c1 >> 8), 0xE4, 0x1B, 0x4E, 0xB1};
    }

    // 8 x 8 pixels, four blocks.
    std::vector<uint8_t> DrawBlocks(TextureFormat format)
    {
        const uint16_t colors[4][2] = {{0xF800, 0x001F}, {0xF81F, 0x07E0}, {0xFFFF, 0x0000}, {0xFFE0, 0x8410}};
        std::vector<uint8_t> data;
        for (int b = 0; b < 4; ++b)
        {
            if (format == kTexFormatDXT5)
            {
                // Alphas 250 and 10 with all eight indices.
                const uint8_t alpha[8] = {250, 10, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA};
                data.insert(data.end(), alpha, alpha + 8);
            }
            const std::vector<uint8_t> color = DrawDxt1Block(colors[b][0], colors[b][1]);
            data.insert(data.end(), color.begin(), color.end());
        }
        return data;
    }

    std::vector<uint8_t> CpuDecode(TextureFormat format, const std::vector<uint8_t>& blocks)
    {
        std::vector<uint32_t> pixels(kTarget * kTarget);
        DecompressNativeTextureFormat(format, kTarget, kTarget, blocks.data(), kTarget, kTarget, pixels.data());
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pixels.data());
        return std::vector<uint8_t>(bytes, bytes + pixels.size() * 4);
    }

    // Draws with the program on a fresh render texture and reads it back.
    class TexturedDraw
    {
    public:
        TexturedDraw(GfxDeviceGL& device, const char* text) : m_Device(device), m_Sheet(kMemShader)
        {
            m_Program = device.CreateGpuProgram(text, m_Output);
            m_Color = device.CreateRenderColorSurface(device.CreateTextureID(), kTarget, kTarget, 1, 1, kTexDim2D, static_cast<RenderTextureFormat>(0), 0);
        }
        ~TexturedDraw()
        {
            GfxRenderTargetSetup backBuffer;
            backBuffer.colorCount = 1;
            m_Device.SetRenderTargets(backBuffer);
            m_Device.DestroyRenderSurface(m_Color);
            m_Device.DestroyGpuProgram(m_Program);
        }

        bool Usable() const { return m_Program && m_Program->IsSupported() && m_Output.params && m_Output.channelAssigns && m_Color.IsValid(); }
        Rizuzev::PropertySheet& Sheet() { return m_Sheet; }

        // Binds the program with the sheet's values and the block's textures,
        // draws a quad over the target and answers its RGBA bytes, bottom row first.
        std::vector<uint8_t> Draw(const MaterialPropertyBlock& textures)
        {
            GfxRenderTargetSetup setup;
            setup.colorCount = 1;
            setup.color[0] = m_Color;
            m_Device.SetRenderTargets(setup);
            m_Device.SetViewport(RectInt(0, 0, kTarget, kTarget));
            m_Device.Clear(kGfxClearColor, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), 1.0f, 0);

            GpuProgramParameters& params = *m_Output.params;
            m_Buffer.assign(params.GetValuesSize() + 1, 0);
            params.PrepareValues(&m_Sheet, m_Context, m_Buffer.data(), m_Buffer.data(), nullptr, nullptr);
            GpuProgram* programs[kShaderTypeCount] = {};
            const GpuProgramParameters* paramsArray[kShaderTypeCount] = {};
            const uint8_t* buffers[kShaderTypeCount] = {};
            programs[kShaderVertex] = m_Program;
            paramsArray[kShaderVertex] = &params;
            buffers[kShaderVertex] = m_Buffer.data();
            m_Device.SetShadersThreadable(programs, paramsArray, buffers);
            m_Device.SetMaterialProperties(textures);

            const QuadVertex quad[6] = {{-1, -1, 0, 0, 0}, {1, -1, 0, 1, 0}, {1, 1, 0, 1, 1}, {-1, -1, 0, 0, 0}, {1, 1, 0, 1, 1}, {-1, 1, 0, 0, 1}};
            VertexChannelsInfo layout;
            layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
            layout.channels[kShaderChannelTexCoord0] = {0, 12, kChannelFormatFloat, 2};
            VertexBuffer* buffer = m_Device.CreateVertexBuffer();
            m_Device.UpdateVertexBuffer(buffer, kGfxBufferModeImmutable, kGfxBufferLabelDefault, sizeof(quad), quad, 0);
            VertexStreamSource stream(buffer, sizeof(QuadVertex));
            DrawBuffersRange range;
            range.topology = kPrimitiveTriangles;
            range.vertexCount = 6;
            m_Device.DrawBuffers(nullptr, &stream, 1, &range, 1, m_Device.GetVertexDeclaration(layout), *m_Output.channelAssigns);
            m_Device.DeleteVertexBuffer(buffer);

            std::vector<uint8_t> pixels(kTarget * kTarget * 4, 0);
            ImageReference image(kTarget, kTarget, kTarget * 4, kTexFormatRGBA32, pixels.data());
            if (!m_Device.ReadbackImage(image, 0, 0, kTarget, kTarget, 0, 0))
                pixels.clear();
            return pixels;
        }

    private:
        GfxDeviceGL& m_Device;
        CreateGpuProgramOutput m_Output;
        GpuProgram* m_Program = nullptr;
        RenderSurfaceHandle m_Color;
        Rizuzev::PropertySheet m_Sheet;
        Rizuzev::ShaderPassContext m_Context;
        std::vector<uint8_t> m_Buffer;
    };

    // Uploads the 8 x 8 data as one level, nearest and clamped, and draws it.
    std::vector<uint8_t> DrawUploaded(GfxDeviceGL& device, const std::vector<uint8_t>& data, TextureFormat format)
    {
        TexturedDraw draw(device, kTexturedProgram);
        if (!draw.Usable())
            return {};
        const TextureID texture = device.CreateTextureID();
        device.UploadTexture2D(texture, kTexDim2D, data.data(), static_cast<int>(data.size()), kTarget, kTarget, format, 1, 0, kTexUsageDefault,
                               kTexColorSpaceLinear);
        device.SetTextureParams(texture, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, 0.0f, false, kTexColorSpaceLinear);
        MaterialPropertyBlock textures;
        textures.AddPropertyTexture(DrawName("_MainTex"), kTexDim2D, texture);
        std::vector<uint8_t> pixels = draw.Draw(textures);
        device.DeleteTexture(texture);
        return pixels;
    }

    // The largest difference of one channel between two images of equal size.
    int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        if (a.size() != b.size() || a.empty())
            return 256;
        int largest = 0;
        for (size_t i = 0; i < a.size(); ++i)
            largest = std::max(largest, std::abs(a[i] - b[i]));
        return largest;
    }

    class GlslTexturedDrawTest : public GLDeviceTest
    {
    };

    TEST_F(GlslTexturedDrawTest, RGBA32TexelsComeBackExactly)
    {
        std::vector<uint8_t> texels;
        for (int y = 0; y < kTarget; ++y)
            for (int x = 0; x < kTarget; ++x)
                texels.insert(texels.end(), {static_cast<uint8_t>(x * 32), static_cast<uint8_t>(y * 32), static_cast<uint8_t>(255 - x * y), 255});
        EXPECT_EQ(DrawUploaded(device(), texels, kTexFormatRGBA32), texels);
    }

    TEST_F(GlslTexturedDrawTest, DXTThroughTheDriverMatchesTheCPUDecoder)
    {
        ASSERT_TRUE(gGraphicsCaps.hasS3TCCompression);
        for (TextureFormat format : {kTexFormatDXT1, kTexFormatDXT5})
        {
            SCOPED_TRACE(format);
            const std::vector<uint8_t> blocks = DrawBlocks(format);
            // The driver's decoder rounds the mixed colours its own way.
            EXPECT_LE(LargestDifference(DrawUploaded(device(), blocks, format), CpuDecode(format, blocks)), 3);
        }
    }

    // In a child process whose Mesa has no S3TC: the device must see that and
    // decode on the CPU, which then gives exactly the CPU decoder's pixels.
    void DrawDXTWithoutS3TCInChild()
    {
        LogCapture log;
        GfxDeviceGL* device = gltest::Device();
        if (!device)
        {
            fprintf(stderr, "no device\n");
            exit(1);
        }
        gltest::ResetDevice();
        fprintf(stderr, "s3tc=%d\n", gGraphicsCaps.hasS3TCCompression ? 1 : 0);
        for (TextureFormat format : {kTexFormatDXT1, kTexFormatDXT5})
        {
            const std::vector<uint8_t> blocks = DrawBlocks(format);
            fprintf(stderr, "format %d difference %d\n", static_cast<int>(format), LargestDifference(DrawUploaded(*device, blocks, format), CpuDecode(format, blocks)));
        }
        exit(0);
    }

    TEST(GlslTexturedDrawWithoutS3TCTest, DXTIsDecodedOnTheCPU)
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        gltest::ScopedEnvironment environment("MESA_EXTENSION_OVERRIDE", "-GL_EXT_texture_compression_s3tc");
        EXPECT_EXIT(DrawDXTWithoutS3TCInChild(), ::testing::ExitedWithCode(0), "s3tc=0\nformat 10 difference 0\nformat 12 difference 0\n");
    }

    TEST_F(GlslTexturedDrawTest, CubeFacesAreSampledAlongTheirAxes)
    {
        TexturedDraw draw(device(), kCubeProgram);
        ASSERT_TRUE(draw.Usable());
        // Each 2 x 2 face one colour: (40 * face + 20, 255 - 40 * face, face & 1 ? 255 : 0, 255).
        std::vector<uint8_t> faces;
        for (int face = 0; face < 6; ++face)
            for (int p = 0; p < 4; ++p)
                faces.insert(faces.end(), {static_cast<uint8_t>(40 * face + 20), static_cast<uint8_t>(255 - 40 * face), static_cast<uint8_t>(face & 1 ? 255 : 0), 255});
        const TextureID cube = device().CreateTextureID();
        device().UploadTextureCube(cube, faces.data(), static_cast<int>(faces.size()), 16, 2, kTexFormatRGBA32, 1, 0, kTexColorSpaceLinear);
        device().SetTextureParams(cube, kTexDimCUBE, kTexFilterNearest, kTexWrapClamp, 1, 0.0f, false, kTexColorSpaceLinear);
        MaterialPropertyBlock textures;
        textures.AddPropertyTexture(DrawName("_Cube"), kTexDimCUBE, cube);
        const Vector4f axes[6] = {{1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 0}};
        for (int face = 0; face < 6; ++face)
        {
            // The direction goes through the sheet, the prepared buffer and the uniform cache.
            draw.Sheet().SetVector(DrawName("_Direction"), axes[face]);
            const std::vector<uint8_t> pixels = draw.Draw(textures);
            ASSERT_EQ(pixels.size(), static_cast<size_t>(kTarget * kTarget * 4));
            const std::vector<uint8_t> centre(pixels.begin() + (4 * kTarget + 4) * 4, pixels.begin() + (4 * kTarget + 4) * 4 + 4);
            EXPECT_EQ(centre, std::vector<uint8_t>(faces.begin() + face * 16, faces.begin() + face * 16 + 4)) << "face " << face;
        }
        device().DeleteTexture(cube);
    }
}
