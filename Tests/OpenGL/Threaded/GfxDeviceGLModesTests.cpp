// The GL device created by the device choice as the player creates it:
// directly, behind the recording client without a render thread, and behind
// the client and its render thread. One scene (a render texture and the back
// buffer) gives the same pixels, read back through the device, in the three
// modes, and the pixels the CPU expects; behind the render thread the GL
// context is current there, and the main thread gets it while it borrows the
// device.
//
// The modes make and destroy devices on the process's master context, which the
// shared test device of this binary uses: they run in a child process.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "External/GLContext/GLContextLayer.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Legacy/CreateGLGfxDevice.h"

namespace glmodes
{
    constexpr int kSize = kMasterContextDrawableSize;

    struct Mode
    {
        const char* name;
        int32_t forcedThreading;
        bool client;
        bool renderThread;
    };

    const Mode kModes[] = {
        {"direct", kGfxThreadingModeDirect, false, false},
        {"client", kGfxThreadingModeNonThreaded, true, false},
        {"render thread", kGfxThreadingModeThreaded, true, true},
    };

    struct Frame
    {
        std::vector<uint8_t> texture;
        std::vector<uint8_t> backBuffer;
    };

    uint32_t Pixel(const std::vector<uint8_t>& rgba, int x, int y)
    {
        const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * kSize + x) * 4;
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }

    void SetSceneState(GfxDevice& device)
    {
        GfxBlendState blend;
        blend.renderTargetWriteMask = 15;
        blend.srcBlend = blend.srcBlendAlpha = 1;
        device.SetBlendState(device.CreateBlendState(blend));
        GfxDepthState depth;
        depth.depthFunc = 4;  // less or equal
        depth.depthWrite = 1;
        device.SetDepthState(device.CreateDepthState(depth));
        device.SetRasterState(device.CreateRasterState(GfxRasterState()));
        device.SetViewport(RectInt(0, 0, kSize, kSize));
        Matrix4x4f projection, view;
        projection.SetPerspective(60.0f, 1.0f, 0.1f, 100.0f);
        view.SetTranslate(Vector3f(0.0f, 0.0f, -3.0f));
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
    }

    // What went wrong, one line each; empty when nothing did.
    class Problems
    {
    public:
        void Check(bool ok, const std::string& what)
        {
            if (!ok)
                m_Text += what + "\n";
        }
        void CheckPixel(const char* mode, const char* where, uint32_t got, uint32_t expected)
        {
            char line[160];
            snprintf(line, sizeof(line), "%s: %s is %08X, not %08X", mode, where, got, expected);
            Check(got == expected, line);
        }
        const std::string& Text() const { return m_Text; }

    private:
        std::string m_Text;
    };

    // A grey render texture with a sphere, then the back buffer: a cube and a
    // sphere on blue, read back while the main thread borrows the device.
    Frame DrawScene(GfxDevice& device, const Mode& mode, Problems& problems)
    {
        Frame frame;
        frame.texture.resize(static_cast<size_t>(kSize) * kSize * 4);
        frame.backBuffer.resize(frame.texture.size());
        device.BeginFrame();
        const TextureID colorTexture = device.CreateTextureID();
        RenderSurfaceHandle color = device.CreateRenderColorSurface(colorTexture, kSize, kSize, 1, 1, kTexDim2D, static_cast<RenderTextureFormat>(0), 0);
        RenderSurfaceHandle depth = device.CreateRenderDepthSurface(TextureID(), kSize, kSize, 1, kTexDim2D, kDepthFormat24, 0);
        GfxRenderTargetSetup target;
        target.colorCount = 1;
        target.color[0] = color;
        target.depth = depth;
        device.SetRenderTargets(target);
        SetSceneState(device);
        device.Clear(kGfxClearAll, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), 1.0f, 0);
        device.SetWorldMatrix(Matrix4x4f::identity);
        device.ImmediateShape(0.0f, 0.0f, 0.0f, 0.8f, GfxDevice::kShapeSphere);
        problems.Check(device.CaptureScreenshot(0, 0, kSize, kSize, frame.texture.data()), std::string(mode.name) + ": render texture not read");

        GfxRenderTargetSetup backBuffer;
        backBuffer.colorCount = 1;
        device.SetRenderTargets(backBuffer);
        SetSceneState(device);
        device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        Matrix4x4f left, right;
        left.SetTranslate(Vector3f(-0.8f, 0.0f, 0.0f));
        right.SetTranslate(Vector3f(0.8f, 0.0f, 0.0f));
        device.SetWorldMatrix(left);
        device.ImmediateShape(0.0f, 0.0f, 0.0f, 0.4f, GfxDevice::kShapeCube);
        device.SetWorldMatrix(right);
        device.ImmediateShape(0.0f, 0.0f, 0.0f, 0.4f, GfxDevice::kShapeSphere);
        device.EndFrame();

        // Behind the render thread the context lives there; borrowing the
        // device brings it to this thread (and the read goes straight to GL).
        problems.Check((glcontext::GetCurrentContext() == nullptr) == mode.renderThread,
                       std::string(mode.name) + ": the main thread's context before borrowing");
        device.AcquireThreadOwnership();
        problems.Check(glcontext::GetCurrentContext() != nullptr, std::string(mode.name) + ": no context while the device is borrowed");
        problems.Check(IsRealGfxDeviceThreadOwner(), std::string(mode.name) + ": the main thread does not own the borrowed device");
        problems.Check(device.CaptureScreenshot(0, 0, kSize, kSize, frame.backBuffer.data()), std::string(mode.name) + ": back buffer not read");
        device.ReleaseThreadOwnership();
        problems.Check(IsRealGfxDeviceThreadOwner() != mode.renderThread, std::string(mode.name) + ": the device's owner after lending it");
        device.PresentFrame();

        device.DestroyRenderSurface(color);
        device.DestroyRenderSurface(depth);
        device.FinishRendering();
        return frame;
    }

    // Runs in the child: prints what went wrong and ends with 0 either way, so
    // that the parent's message check shows it.
    void DrawInEveryModeInChild()
    {
        SetGraphicsBatchMode(true);
        GetGfxDeviceCreators().createGL = &CreateGLGfxDevice;
        Problems problems;
        std::vector<Frame> frames;
        for (const Mode& mode : kModes)
        {
            g_ForcedGfxThreadingMode = mode.forcedThreading;
            if (!InitializeGfxDevice())
            {
                problems.Check(false, std::string(mode.name) + ": no device");
                continue;
            }
            GfxDevice& device = *GetGfxDevice();
            problems.Check(device.GetRenderer() == kGfxRendererOpenGL, std::string(mode.name) + ": not the GL device");
            problems.Check((dynamic_cast<GfxDeviceClient*>(&device) != nullptr) == mode.client, std::string(mode.name) + ": client or not");
            problems.Check(IsRealGfxDeviceThreadOwner() != mode.renderThread, std::string(mode.name) + ": the device's owner");
            frames.push_back(DrawScene(device, mode, problems));
            const Frame& frame = frames.back();
            problems.CheckPixel(mode.name, "the render texture's corner", Pixel(frame.texture, 0, 0), 0x808080FFu);
            problems.CheckPixel(mode.name, "the render texture's sphere", Pixel(frame.texture, kSize / 2, kSize / 2), 0xFFFFFFFFu);
            problems.CheckPixel(mode.name, "the back buffer's corner", Pixel(frame.backBuffer, 0, 0), 0x0000FFFFu);
            problems.CheckPixel(mode.name, "the cube", Pixel(frame.backBuffer, kSize * 3 / 10, kSize / 2), 0xFFFFFFFFu);
            problems.CheckPixel(mode.name, "the sphere", Pixel(frame.backBuffer, kSize * 7 / 10, kSize / 2), 0xFFFFFFFFu);
            problems.CheckPixel(mode.name, "between the shapes", Pixel(frame.backBuffer, kSize / 2, kSize / 2), 0x0000FFFFu);
            DestroyGfxDevice();
            problems.Check(GetUncheckedGfxDevice() == nullptr, std::string(mode.name) + ": the device outlived its destruction");
        }
        for (size_t i = 1; i < frames.size(); ++i)
        {
            problems.Check(frames[i].texture == frames[0].texture, std::string(kModes[i].name) + ": the render texture differs from the direct one");
            problems.Check(frames[i].backBuffer == frames[0].backBuffer, std::string(kModes[i].name) + ": the back buffer differs from the direct one");
        }
        fprintf(stderr, "%s", problems.Text().empty() ? "modes: same pixels\n" : problems.Text().c_str());
        fflush(stderr);
        _exit(0);
    }

    TEST(GfxDeviceGLModesTest, TheSceneGivesTheSamePixelsDirectBehindTheClientAndBehindTheRenderThread)
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(DrawInEveryModeInChild(), ::testing::ExitedWithCode(0), "modes: same pixels");
    }
}
