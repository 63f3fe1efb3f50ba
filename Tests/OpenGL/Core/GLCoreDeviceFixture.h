// A fixture that makes the GL core device the way device creation does, on
// Mesa off screen (the master context at the device's level, EGL), with its
// entry points through the counting shim; the capability record is restored
// and the device destroyed after each test.
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/OpenGL/Core/FramebufferGLES.h"
#include "Runtime/OpenGL/Core/GfxDeviceGLES.h"
#include "Runtime/OpenGL/Core/RenderSurfaceGLES.h"
#include "Tests/OpenGL/Support/GLCoreCallCounter.h"
#include "Tests/OpenGL/Support/GLCoreTestContext.h"

class GLCoreDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    GfxDeviceGLES& device() { return *m_Device; }
    ApiGLES& api() { return m_Device->GetApi(); }
    DeviceStateGLES& state() { return m_Device->GetState(); }
    GfxFramebufferGLES& framebuffer() { return m_Device->GetFramebuffer(); }

    // A colour render texture (a new texture ID, or a renderbuffer with samples above 1 and noTexture).
    RenderSurfaceHandle MakeColor(int width, int height, int samples = 1, RenderTextureFormat format = static_cast<RenderTextureFormat>(0),
                                  uint32_t flags = 0, bool noTexture = false);
    RenderSurfaceHandle MakeDepth(int width, int height, int samples = 1, bool noTexture = false, uint32_t flags = 0);
    // Destroys the surface, first going back to the back buffer when the surface is a target (no warning).
    void Destroy(RenderSurfaceHandle& surface);
    void SetBackBufferTargets();
    // Sets colour slots and depth as the device's targets.
    void SetTargets(std::vector<RenderSurfaceHandle> colors, RenderSurfaceHandle depth);
    // RGBA bytes of the current colour target, read straight from GL (not through the device).
    std::vector<uint8_t> ReadPixelsRaw(int x, int y, int width, int height);
    // The pixel at (x, y) of the current target as 0xRRGGBBAA, read straight from GL.
    uint32_t PixelRaw(int x, int y);
    GLenum TakeGLError();

private:
    glcoretest::ScopedCaps m_SavedCaps;
    GfxDeviceGLES* m_Device = nullptr;
};

// 0xRRGGBBAA of four bytes.
inline uint32_t PackRGBA(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
