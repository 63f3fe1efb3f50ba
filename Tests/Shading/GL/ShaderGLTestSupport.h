// A real GL device for the runtime shader tests, made the way the player makes
// it (off screen on Mesa, direct mode), for one renderer: 0 (legacy GL) or 17
// (GL core), with a small target to draw into and read back. Program texts for
// both, which write a constant colour.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywordSet.h"
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Tests/Support/LogCapture.h"

namespace shadergl
{
    inline const int32_t*& ChosenRenderer()
    {
        static const int32_t* s_Renderer = nullptr;
        return s_Renderer;
    }
    struct OneRendererList final : IGraphicsAPIList
    {
        bool GetGraphicsAPIs(const int32_t** apis, size_t* count) override
        {
            *apis = ChosenRenderer();
            *count = 1;
            return true;
        }
    };
    inline OneRendererList s_OneRendererList;

    // A program text for the renderer whose fragment stage writes the colour
    // expression (GLSL, "1.0, 0.0, 0.0, 1.0" or "_Color.rgb, 1.0" with the
    // declarations it needs); broken texts fail to compile.
    inline std::string ColourProgram(int32_t renderer, const char* colour, bool broken = false, const char* declarations = "")
    {
        const std::string body = std::string(declarations) + (broken ? "this is not GLSL;\n" : "");
        if (renderer == kGfxRendererOpenGL)
            return std::string("!!GLSL\n#version 120\n#ifdef VERTEX\nvoid main() { gl_Position = gl_Vertex; }\n#endif\n"
                               "#ifdef FRAGMENT\n") +
                   body + "void main() { gl_FragColor = vec4(" + colour + "); }\n#endif\n";
        return std::string("!!GL4x\n#version 410\n#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n"
                           "#ifdef FRAGMENT\nout vec4 color;\n") +
               body + "void main() { color = vec4(" + colour + "); }\n#endif\n";
    }

    inline ShaderKeywordSet Keywords(std::initializer_list<int> indices)
    {
        ShaderKeywordSet set;
        for (int index : indices)
            set.Enable(index);
        return set;
    }

    // A fresh GL context for the next device: one made for the other renderer
    // (core profile or not) would otherwise be reused.
    inline void ForgetGLContexts()
    {
        if (IsMasterGraphicsContextValid())
            DestroyMainContextGL();
        CleanupMasterContext();
    }

    class DeviceTest : public ::testing::TestWithParam<int32_t>
    {
    protected:
        static void SetUpTestSuite()
        {
            static bool s_Registered = false;
            if (!s_Registered)
            {
                s_Registered = true;
                // The shader assets' fixture may have registered them already.
                if (!Object::IsClassIDProducible(kShaderClassID))
                {
                    RegisterAllClasses();
                    Object::InitializeAllClasses();
                }
            }
        }

        void SetUp() override
        {
            m_Renderer = GetParam();
            ChosenRenderer() = &m_Renderer;
            SetGraphicsBatchMode(true);
            InstallGLPlayerDevice();
            SetGraphicsAPIList(&s_OneRendererList);
            m_SavedThreading = g_ForcedGfxThreadingMode;
            g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
            LogCapture quiet;
            ForgetGLContexts();
            ASSERT_TRUE(InitializeGfxDevice());
            ASSERT_EQ(m_Renderer, GetGfxDevice()->GetRenderer());
        }

        void TearDown() override
        {
            DestroyGfxDevice();
            ForgetGLContexts();
            SetGraphicsAPIList(nullptr);
            g_ForcedGfxThreadingMode = m_SavedThreading;
            gGraphicsCaps = GraphicsCaps();
        }

        std::string Program(const char* colour, bool broken = false, const char* declarations = "") const
        {
            return ColourProgram(m_Renderer, colour, broken, declarations);
        }

        int32_t m_Renderer = 0;
        int32_t m_SavedThreading = kGfxThreadingModeDirect;
    };

    struct Pixel
    {
        int r, g, b, a;
        bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    };
    inline std::ostream& operator<<(std::ostream& out, const Pixel& p)
    {
        return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
    }

    // The device above drawing into an 8 x 8 target: one triangle over the
    // whole target whose texture coordinates run from 0 to 1 across it (so the
    // centre pixel samples (0.5625, 0.5625)), drawn with whatever a set-up
    // makes current, and the centre pixel read back.
    class TargetDeviceTest : public DeviceTest
    {
    protected:
        static const int kTargetSize = 8;

        void SetUp() override
        {
            DeviceTest::SetUp();
            if (HasFatalFailure())
                return;
            GfxDevice& device = *GetGfxDevice();
            m_Color = device.CreateRenderColorSurface(device.CreateTextureID(), kTargetSize, kTargetSize, 1, 1, kTexDim2D,
                                                      static_cast<RenderTextureFormat>(0), 0);
            GfxRenderTargetSetup setup;
            setup.colorCount = 1;
            setup.color[0] = m_Color;
            device.SetRenderTargets(setup);
            device.SetViewport(RectInt(0, 0, kTargetSize, kTargetSize));
            // Position, then texture coordinates; clockwise, the engine's
            // front faces, so that passes draw it with their default culling.
            const float vertices[] = {-1.0f, -1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 3.0f, 0.0f, 0.0f, 2.0f, 3.0f, -1.0f, 0.0f, 2.0f, 0.0f};
            m_Vertices = device.CreateVertexBuffer();
            device.UpdateVertexBuffer(m_Vertices, kGfxBufferModeImmutable, kGfxBufferLabelDefault, sizeof(vertices), vertices, 0);
            VertexChannelsInfo layout;
            layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
            layout.channels[kShaderChannelTexCoord0] = {0, 12, kChannelFormatFloat, 2};
            m_Declaration = device.GetVertexDeclaration(layout);
        }

        void TearDown() override
        {
            if (GfxDevice* device = GetGfxDevice())
            {
                GfxRenderTargetSetup backBuffer;
                backBuffer.colorCount = 1;
                device->SetRenderTargets(backBuffer);
                if (m_Color.IsValid())
                    device->DestroyRenderSurface(m_Color);
                if (m_Vertices)
                    device->DeleteVertexBuffer(m_Vertices);
            }
            DeviceTest::TearDown();
        }

        // Clears the target, sets up what `apply` sets up, draws the triangle
        // with the channels it answers (nothing for none) and reads the centre.
        template<class Apply>
        Pixel DrawWith(const Apply& apply)
        {
            GfxDevice& device = *GetGfxDevice();
            device.SetBlendState(device.CreateBlendState(OpaqueBlend()));
            device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
            const ChannelAssigns* channels = apply();
            if (channels)
            {
                const VertexStreamSource stream(m_Vertices, 20);
                DrawBuffersRange range;
                range.vertexCount = 3;
                device.DrawBuffers(nullptr, &stream, 1, &range, 1, m_Declaration, *channels);
            }
            return ReadCentre();
        }

        Pixel ReadCentre()
        {
            std::vector<uint8_t> pixels(kTargetSize * kTargetSize * 4, 0);
            ImageReference image(kTargetSize, kTargetSize, kTargetSize * 4, kTexFormatRGBA32, pixels.data());
            EXPECT_TRUE(GetGfxDevice()->ReadbackImage(image, 0, 0, kTargetSize, kTargetSize, 0, 0));
            const size_t centre = (kTargetSize / 2 * kTargetSize + kTargetSize / 2) * 4;
            return Pixel{pixels[centre], pixels[centre + 1], pixels[centre + 2], pixels[centre + 3]};
        }

        static GfxBlendState OpaqueBlend()
        {
            GfxBlendState blend;
            blend.renderTargetWriteMask = 15;
            blend.srcBlend = blend.srcBlendAlpha = 1;
            return blend;
        }

        RenderSurfaceHandle m_Color;
        VertexBuffer* m_Vertices = nullptr;
        VertexDeclaration* m_Declaration = nullptr;
    };

    inline std::string RendererName(const ::testing::TestParamInfo<int32_t>& info)
    {
        return info.param == kGfxRendererOpenGL ? "LegacyGL" : "GLCore";
    }
}
