// The GL core device draws a textured mesh from a "!!GL4x" program, and from
// the same program as a "!!GLES3" text, with the per-object matrices, a
// uniform block and a material property block; the legacy desktop GL device
// draws the same mesh, texture and matrices with the equivalent "!!GLSL"
// program; the images must agree pixel for pixel.
//
// Both devices need a master context of their own kind (compatibility for the
// legacy one, core 4.5 for the other), so the comparison runs in a child
// process that makes one device after the other, as start-up would, and
// leaves this process's master context alone. A legacy device made again
// after the core one (a device made again in one process) draws the same
// image, and so does a legacy program that takes the MVP matrix as the
// engine's own uniform instead of GL's built-in.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramCreation.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramParameters.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Core/GfxDeviceGLES.h"
#include "Runtime/OpenGL/Legacy/CreateGLGfxDevice.h"
#include "Runtime/Textures/Image/ColorEncodings.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Tests/Support/LogCapture.h"

namespace legacycompare
{
    constexpr int kSize = 48;

    // The legacy program reads the MVP matrix through GL's own built-in, or
    // through the engine's uniform as shaders written for both GL devices
    // declare it; both get _Object2World from their device.
    std::string LegacyProgram(bool engineMatrix)
    {
        return std::string("!!GLSL\n"
                           "#version 120\n"
                           "uniform sampler2D _MainTex;\n"
                           "uniform vec4 _Tint;\n"
                           "uniform vec4 _Ambient;\n"
                           "uniform mat4 _Object2World;\n") +
               (engineMatrix ? "uniform mat4 glstate_matrix_mvp;\n" : "") +
               "varying vec2 uv;\n"
               "varying float height;\n"
               "#ifdef VERTEX\n"
               "void main() { uv = gl_MultiTexCoord0.xy; height = (_Object2World * gl_Vertex).y; gl_Position = " +
               (engineMatrix ? "glstate_matrix_mvp" : "gl_ModelViewProjectionMatrix") +
               " * gl_Vertex; }\n"
               "#endif\n"
               "#ifdef FRAGMENT\n"
               "void main() { gl_FragColor = texture2D(_MainTex, uv) * _Tint + _Ambient + vec4(0.0, 0.0, 0.25 * height, 0.0); }\n"
               "#endif\n";
    }
    const std::string kLegacyProgram = LegacyProgram(false);
    const std::string kLegacyEngineMatrixProgram = LegacyProgram(true);

    // The core device runs the same program as a desktop text and as an ES text.
    const char* const kCoreVertex =
        "#ifdef VERTEX\n"
        "in vec4 in_POSITION0; in vec2 in_TEXCOORD0;\n"
        "out vec2 uv; out float height;\n"
        "uniform mat4 glstate_matrix_mvp;\n"
        "uniform mat4 _Object2World;\n"
        "void main() { uv = in_TEXCOORD0; height = (_Object2World * in_POSITION0).y; gl_Position = glstate_matrix_mvp * in_POSITION0; }\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "in vec2 uv; in float height; out vec4 color;\n"
        "uniform sampler2D _MainTex;\n"
        "uniform vec4 _Tint;\n"
        "layout(std140) uniform Lighting { vec4 _Ambient; };\n"
        "void main() { color = texture(_MainTex, uv) * _Tint + _Ambient + vec4(0.0, 0.0, 0.25 * height, 0.0); }\n"
        "#endif\n";
    const std::string kCorePrograms[] = {
        std::string("!!GL4x\n#version 410\n") + kCoreVertex,
        std::string("!!GLES3\n#version 300 es\nprecision highp float;\n") + kCoreVertex,
    };

    Rizuzev::FastPropertyName Name(const char* text)
    {
        Rizuzev::FastPropertyName name;
        name.Init(text);
        return name;
    }

    Matrix4x4f FromGLM(const glm::mat4& m)
    {
        Matrix4x4f result;
        memcpy(result.GetPtr(), glm::value_ptr(m), sizeof(float) * 16);
        return result;
    }

    // A 3 x 3 grid of quads over -1..1, tilted and turned in front of a
    // perspective camera, with a bilinearly filtered 4 x 4 texture over it.
    std::vector<uint8_t> DrawScene(GfxDevice& device, const char* text)
    {
        SetGfxDevice(&device);
        CreateGpuProgramOutput output;
        output.shaderName = "Test/Compare";
        GpuProgram* program = device.CreateGpuProgram(text, output);
        if (!program || !program->IsSupported() || !output.params || !output.channelAssigns)
        {
            fprintf(stderr, "program not made\n");
            delete program;
            return {};
        }

        std::vector<uint8_t> texels;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                texels.insert(texels.end(), {static_cast<uint8_t>(40 + 60 * x), static_cast<uint8_t>(230 - 50 * y), static_cast<uint8_t>((x ^ y) * 40), 255});
        const TextureID texture = device.CreateTextureID();
        device.UploadTexture2D(texture, kTexDim2D, texels.data(), static_cast<int>(texels.size()), 4, 4, kTexFormatRGBA32, 1, 0, kTexUsageDefault,
                               kTexColorSpaceLinear);
        device.SetTextureParams(texture, kTexDim2D, kTexFilterBilinear, kTexWrapClamp, 1, 0.0f, false, kTexColorSpaceLinear);

        std::vector<float> vertices;
        for (int y = 0; y <= 3; ++y)
            for (int x = 0; x <= 3; ++x)
                vertices.insert(vertices.end(), {-1.0f + x * (2.0f / 3.0f), -1.0f + y * (2.0f / 3.0f), 0.0f, x / 3.0f, y / 3.0f});
        std::vector<uint16_t> indices;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
            {
                const uint16_t a = static_cast<uint16_t>(y * 4 + x), b = static_cast<uint16_t>(a + 1), c = static_cast<uint16_t>(a + 4),
                               d = static_cast<uint16_t>(a + 5);
                indices.insert(indices.end(), {a, c, b, b, c, d});
            }
        VertexBuffer* vb = device.CreateVertexBuffer();
        IndexBuffer* ib = device.CreateIndexBuffer();
        device.UpdateVertexBuffer(vb, kGfxBufferModeImmutable, kGfxBufferLabelDefault, vertices.size() * sizeof(float), vertices.data(), 0);
        device.UpdateIndexBuffer(ib, kGfxBufferModeImmutable, kGfxBufferLabelDefault, indices.size() * sizeof(uint16_t), indices.data(), 0);
        VertexChannelsInfo layout;
        layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        layout.channels[kShaderChannelTexCoord0] = {0, 12, kChannelFormatFloat, 2};

        RenderSurfaceHandle color =
            device.CreateRenderColorSurface(device.CreateTextureID(), kSize, kSize, 1, 1, kTexDim2D, static_cast<RenderTextureFormat>(0), 0);
        GfxRenderTargetSetup setup;
        setup.colorCount = 1;
        setup.color[0] = color;
        device.SetRenderTargets(setup);
        device.SetViewport(RectInt(0, 0, kSize, kSize));
        GfxBlendState blend;
        blend.renderTargetWriteMask = 15;
        blend.srcBlend = blend.srcBlendAlpha = 1;
        device.SetBlendState(device.CreateBlendState(blend));
        device.SetDepthState(device.CreateDepthState(GfxDepthState()));
        device.SetRasterState(device.CreateRasterState(GfxRasterState()));
        device.Clear(kGfxClearAll, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0);

        device.SetProjectionMatrix(FromGLM(glm::perspective(glm::radians(50.0f), 1.0f, 0.5f, 10.0f)));
        device.SetViewMatrix(FromGLM(glm::lookAt(glm::vec3(0.3f, 0.4f, 3.0f), glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f))));
        device.SetWorldMatrix(FromGLM(glm::rotate(glm::rotate(glm::mat4(1.0f), 0.6f, glm::vec3(1, 0, 0)), 0.35f, glm::vec3(0, 0, 1))));

        // The global sheet gives _Ambient (a block member on the core device) and a
        // _Tint that the material block then overrides on both devices.
        Rizuzev::PropertySheet sheet(kMemShader);
        sheet.SetVector(Name("_Ambient"), Vector4f(0.05f, 0.1f, 0.0f, 0.0f));
        sheet.SetVector(Name("_Tint"), Vector4f(0.2f, 0.2f, 0.2f, 1.0f));
        Rizuzev::ShaderPassContext context;
        std::vector<uint8_t> values(static_cast<size_t>(output.params->GetValuesSize()) + 1, 0);
        output.params->PrepareValues(&sheet, context, values.data(), values.data(), nullptr, nullptr);
        GpuProgram* programs[kShaderTypeCount] = {};
        const GpuProgramParameters* params[kShaderTypeCount] = {};
        const uint8_t* buffers[kShaderTypeCount] = {};
        programs[kShaderVertex] = program;
        params[kShaderVertex] = output.params;
        buffers[kShaderVertex] = values.data();
        static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(programs, params, buffers);
        MaterialPropertyBlock block;
        block.AddPropertyVector(Name("_Tint"), Vector4f(1.0f, 0.9f, 0.8f, 1.0f));
        block.AddPropertyTexture(Name("_MainTex"), kTexDim2D, texture);
        device.SetMaterialProperties(block);

        const VertexStreamSource stream(vb, 20);
        DrawBuffersRange range;
        range.topology = kPrimitiveTriangles;
        range.indexCount = static_cast<uint32_t>(indices.size());
        range.vertexCount = static_cast<uint32_t>(vertices.size() / 5);
        device.DrawBuffers(ib, &stream, 1, &range, 1, device.GetVertexDeclaration(layout), *output.channelAssigns);

        std::vector<uint8_t> pixels(kSize * kSize * 4, 0);
        ImageReference image(kSize, kSize, kSize * 4, kTexFormatRGBA32, pixels.data());
        if (!device.ReadbackImage(image, 0, 0, kSize, kSize, 0, 0))
        {
            fprintf(stderr, "read-back failed\n");
            pixels.clear();
        }

        static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(nullptr, nullptr, nullptr);
        GfxRenderTargetSetup backBuffer;
        backBuffer.colorCount = 1;
        device.SetRenderTargets(backBuffer);
        device.DestroyRenderSurface(color);
        device.DeleteVertexBuffer(vb);
        device.DeleteIndexBuffer(ib);
        device.DeleteTexture(texture);
        device.DestroyGpuProgram(program);
        return pixels;
    }

    // As a device destroyed to be made again: the master context stays, and
    // the next device, of either kind, must cope with the one it finds.
    void Release(GfxDevice* device)
    {
        SetGfxDevice(nullptr);
        VEZOD_DELETE(device, kMemGfxDevice);
        DestroyMainContextGL();
    }

    // The largest channel difference to the expected image and how much of
    // the image the mesh covers (a scene that drew nothing would compare equal
    // too: the mesh must cover a good part of it).
    bool Agrees(const std::string& what, const std::vector<uint8_t>& got, const std::vector<uint8_t>& expected)
    {
        if (got.size() != expected.size())
        {
            fprintf(stderr, "%s: no image\n", what.c_str());
            return false;
        }
        int largest = 0, differing = 0, covered = 0;
        for (size_t p = 0; p < got.size(); p += 4)
        {
            int difference = 0;
            for (int c = 0; c < 4; ++c)
                difference = std::max(difference, std::abs(got[p + c] - expected[p + c]));
            largest = std::max(largest, difference);
            differing += difference > 0;
            covered += !(got[p] == 26 && got[p + 1] == 26 && got[p + 2] == 26);
        }
        fprintf(stderr, "%s: covered %d of %d, largest difference %d in %d pixels\n", what.c_str(), covered, kSize * kSize, largest, differing);
        return largest <= 2 && covered > kSize * kSize / 4;
    }

    GfxDevice* MakeLegacy()
    {
        GfxDevice* legacy = CreateGLGfxDevice();
        if (!legacy)
        {
            fprintf(stderr, "no legacy device\n");
            exit(2);
        }
        return legacy;
    }

    void CompareInChild()
    {
        // The devices' reports at creation stay out of the test output.
        LogCapture quiet;
        SetGraphicsBatchMode(true);
        GfxDevice* legacy = MakeLegacy();
        const std::vector<uint8_t> expected = DrawScene(*legacy, kLegacyProgram.c_str());
        const std::vector<uint8_t> engineMatrix = DrawScene(*legacy, kLegacyEngineMatrixProgram.c_str());
        Release(legacy);

        GfxDevice* core = CreateGLESGfxDevice(kGfxLevelCore45);
        if (!core)
        {
            fprintf(stderr, "no GL core device\n");
            exit(2);
        }
        fprintf(stderr, "renderer %d\n", static_cast<int>(core->GetRenderer()));
        std::vector<std::pair<std::string, std::vector<uint8_t>>> images;
        for (const std::string& text : kCorePrograms)
            images.emplace_back(text.substr(0, text.find('\n')), DrawScene(*core, text.c_str()));
        Release(core);

        legacy = MakeLegacy();
        images.emplace_back("legacy after core", DrawScene(*legacy, kLegacyProgram.c_str()));
        Release(legacy);
        images.emplace_back("legacy engine MVP", engineMatrix);
        if (expected.empty())
            exit(3);

        bool ok = true;
        for (const auto& image : images)
            ok = Agrees(image.first, image.second, expected) && ok;
        exit(ok ? 0 : 1);
    }
}

TEST(GLCoreAgainstLegacy, TexturedMeshEqualsTheLegacyImage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(legacycompare::CompareInChild(), ::testing::ExitedWithCode(0),
                "renderer 17\n(.|\n)*!!GL4x: covered [0-9]+ of 2304, largest difference [0-2] in [0-9]+ pixels\n"
                "(.|\n)*!!GLES3: covered [0-9]+ of 2304, largest difference [0-2] in [0-9]+ pixels\n"
                "(.|\n)*legacy after core: covered [0-9]+ of 2304, largest difference [0-2] in [0-9]+ pixels\n"
                "(.|\n)*legacy engine MVP: covered [0-9]+ of 2304, largest difference [0-2] in [0-9]+ pixels\n");
}
