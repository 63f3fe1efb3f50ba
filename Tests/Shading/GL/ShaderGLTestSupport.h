// A real GL device for the runtime shader tests, made the way the player makes
// it (off screen on Mesa, direct mode), for one renderer: 0 (legacy GL) or 17
// (GL core). Program texts for both, which write a constant colour.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/Shading/ShaderKeywordSet.h"
#include "Tests/Support/LogCapture.h"

namespace shadergl
{
    inline const int32_t*& ChosenRenderer()
    {
        static const int32_t* s_Renderer = nullptr;
        return s_Renderer;
    }
    inline bool OneRenderer(const int32_t** apis, size_t* count)
    {
        *apis = ChosenRenderer();
        *count = 1;
        return true;
    }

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
                RegisterAllClasses();
                Object::InitializeAllClasses();
            }
        }

        void SetUp() override
        {
            m_Renderer = GetParam();
            ChosenRenderer() = &m_Renderer;
            SetGraphicsBatchMode(true);
            InstallGLPlayerDevice();
            GetGfxDeviceCreators().getGraphicsAPIs = &OneRenderer;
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
            GetGfxDeviceCreators().getGraphicsAPIs = nullptr;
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

    inline std::string RendererName(const ::testing::TestParamInfo<int32_t>& info)
    {
        return info.param == kGfxRendererOpenGL ? "LegacyGL" : "GLCore";
    }
}
