/*
 * Builds a GL core device for each test, gives tests short ways to make surfaces, choose targets
 * and read pixels, and takes the device down again. SetUp fills m_Device, and the surface, target
 * and read helpers all go through it, so they need SetUp to have succeeded. Targets are handed to
 * the device as one setup, and pixel reads have the framebuffer prepared before they ask GL
 * directly.
 */
#include "Tests/OpenGL/Core/GLCoreDeviceFixture.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Tests/OpenGL/Support/SystemGLHeaders.h"
#include "Tests/Support/LogCapture.h"

void GLCoreDeviceTest::SetUp()
{
    glcorecount::Install();
    glcorecount::ClearFakes();
    SetGraphicsBatchMode(true);
    LogCapture quiet;
    GfxThreadableDevice* made = CreateGLESGfxDevice(kGfxLevelCore45);
    ASSERT_NE(made, nullptr) << "no GL core device";
    m_Device = static_cast<GfxDeviceGLES*>(made);
    // Drops errors left by device creation, so the zero that TearDown expects speaks for the test
    // alone.
    TakeGLError();
}

void GLCoreDeviceTest::TearDown()
{
    // Null when creation failed, because the assertion in SetUp returns before the pointer is
    // stored.
    if (m_Device)
    {
        // Errors are taken before the delete, since api() reaches GL through the device.
        EXPECT_EQ(TakeGLError(), 0u);
        VEZOD_DELETE(m_Device, kMemGfxDevice);
    }
    glcorecount::ClearFakes();
}

RenderSurfaceHandle GLCoreDeviceTest::MakeColor(int width, int height, int samples, RenderTextureFormat format, uint32_t flags, bool noTexture)
{
    const TextureID texture = noTexture ? TextureID() : m_Device->CreateTextureID();
    return m_Device->CreateRenderColorSurface(texture, width, height, samples, 1, kTexDim2D, format, flags);
}

RenderSurfaceHandle GLCoreDeviceTest::MakeDepth(int width, int height, int samples, bool noTexture, uint32_t flags)
{
    const TextureID texture = noTexture ? TextureID() : m_Device->CreateTextureID();
    return m_Device->CreateRenderDepthSurface(texture, width, height, samples, kTexDim2D, kDepthFormat24, flags);
}

void GLCoreDeviceTest::SetBackBufferTargets()
{
    SetTargets({RenderSurfaceHandle(m_Device->GetBackBufferColorSurface())}, RenderSurfaceHandle(m_Device->GetBackBufferDepthSurface()));
}

void GLCoreDeviceTest::Destroy(RenderSurfaceHandle& surface)
{
    const GfxRenderTargetSetup& pending = framebuffer().GetPendingSetup();
    bool target = pending.depth == surface;
    for (int i = 0; i < pending.colorCount; ++i)
        target = target || pending.color[i] == surface;
    if (target)
        SetBackBufferTargets();
    m_Device->DestroyRenderSurface(surface);
}

void GLCoreDeviceTest::SetTargets(std::vector<RenderSurfaceHandle> colors, RenderSurfaceHandle depth)
{
    GfxRenderTargetSetup setup;
    for (size_t i = 0; i < colors.size(); ++i)
        setup.color[i] = colors[i];
    setup.colorCount = static_cast<int>(colors.size());
    setup.depth = depth;
    m_Device->SetRenderTargets(setup);
}

std::vector<uint8_t> GLCoreDeviceTest::ReadPixelsRaw(int x, int y, int width, int height)
{
    framebuffer().Prepare();
    // Four bytes a pixel make each row a multiple of four, so GL's default pack alignment adds no
    // padding.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    GLint draw = 0;
    api().glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    // glReadPixels reads the read framebuffer, so the one bound for drawing is bound there too.
    api().BindFramebuffer(gl::kReadFramebuffer, static_cast<GLuint>(draw));
    api().glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

uint32_t GLCoreDeviceTest::PixelRaw(int x, int y) { return PackRGBA(ReadPixelsRaw(x, y, 1, 1).data()); }

GLenum GLCoreDeviceTest::TakeGLError()
{
    // Returns the oldest error taken and drains the rest. The limit of 16 ends the loop even if
    // the driver keeps reporting errors.
    GLenum first = 0;
    for (int i = 0; i < 16 && m_Device && api().glGetError; ++i)
    {
        const GLenum error = api().glGetError();
        if (error == 0)
            break;
        if (first == 0)
            first = error;
    }
    return first;
}
