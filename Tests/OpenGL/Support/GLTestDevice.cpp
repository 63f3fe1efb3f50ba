/*
 * Keeps one GL device for the test binary and brings it to a known state around each test.
 * GLDeviceTest obtains it through Device and calls ResetDevice in both SetUp and TearDown, so
 * state set by one test does not reach the next. The pixel helpers read back what was drawn, and
 * the layout and channel helpers describe the vertices to draw.
 */
#include "Tests/OpenGL/Support/GLTestDevice.h"

#include <cstdlib>

#include <GL/glew.h>

#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Legacy/CreateGLGfxDevice.h"
#include "Runtime/OpenGL/Legacy/GfxDeviceGL.h"
#include "Tests/OpenGL/Support/GLCallCounter.h"

namespace gltest
{
    GfxDeviceGL* Device()
    {
        // The static initialiser runs once, so a null result is kept as well and creation is not
        // retried. Batch mode is set before the device is created.
        static GfxDeviceGL* device = [] {
            SetGraphicsBatchMode(true);
            GfxDeviceGL* made = static_cast<GfxDeviceGL*>(CreateGLGfxDevice());
            if (made)
            {
                SetGfxDevice(made);
                glcount::InstallLoadedEntryPointCounters();
            }
            return made;
        }();
        return device;
    }

    std::vector<uint8_t> ReadPixels(int x, int y, int width, int height)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        // Rows must be tightly packed to fit the buffer: at an alignment of 8, a row of 3 pixels
        // would take 16 bytes instead of 12.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    uint32_t PixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y)
    {
        // Here x and y count from the region's own corner, and width must be the one it was read
        // with. In a region 4 wide, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
        const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }

    uint32_t ReadPixel(int x, int y)
    {
        return PixelAt(ReadPixels(x, y, 1, 1), 1, 0, 0);
    }

    void ResetDevice()
    {
        // Needs a device that was made: the pointer is dereferenced unchecked.
        GfxDeviceGL& device = *Device();
        GfxRenderTargetSetup setup;
        setup.colorCount = 1;
        device.SetRenderTargets(setup);
        device.InvalidateState();
        device.UnbindObjects();
        // A neutral state for every test: opaque, no depth test, no culling, no stencil.
        GfxBlendState blend;
        blend.renderTargetWriteMask = 15;
        blend.srcBlend = blend.srcBlendAlpha = 1;
        device.SetBlendState(device.CreateBlendState(blend));
        device.SetDepthState(device.CreateDepthState(GfxDepthState()));
        device.SetRasterState(device.CreateRasterState(GfxRasterState()));
        device.SetStencilState(device.CreateStencilState(GfxStencilState()), 0);
        device.SetWireframe(false);
        device.SetForceCullMode(kCullUnknown);
        device.SetViewport(RectInt(0, 0, kMasterContextDrawableSize, kMasterContextDrawableSize));
        device.DisableScissor();
        // Clearing comes last because GL's clear obeys the scissor and the write masks, which the
        // previous test may have restricted.
        device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    }

    ScopedEnvironment::ScopedEnvironment(std::vector<std::pair<std::string, std::string>> variables)
    {
        // Held by pointer, so growing the vector does not move the variable objects themselves.
        for (const auto& variable : variables)
            m_Variables.push_back(std::make_unique<ScopedEnvironmentVariable>(variable.first.c_str(), variable.second));
    }
}

void GLDeviceTest::SetUp()
{
    m_Device = gltest::Device();
    ASSERT_NE(m_Device, nullptr) << "no off-screen OpenGL device";
    gltest::ResetDevice();
}

void GLDeviceTest::TearDown()
{
    // Googletest runs TearDown even after a fatal failure in SetUp, when there may be no device to
    // reset.
    if (m_Device)
        gltest::ResetDevice();
}

VertexChannelsInfo gltest::PositionColorLayout(bool withColor)
{
    VertexChannelsInfo info;
    info.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    // The colour starts at byte 12, after three 4-byte floats.
    if (withColor)
        info.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 4};
    return info;
}

ChannelAssigns gltest::PositionAndColorChannels()
{
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    return channels;
}
