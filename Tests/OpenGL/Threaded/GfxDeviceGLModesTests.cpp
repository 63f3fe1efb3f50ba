// The GL device created by the device choice as the player creates it:
// directly, behind the recording client without a render thread, and behind
// the client and its render thread. The smoke command's scenes (a render
// texture and the back buffer) give the same pixels, read back through the
// device, in the three modes, and the pixels the scenes must show; behind the render thread the GL
// context is current there, and the main thread gets it while it borrows the
// device.
//
// The modes make and destroy devices on the process's master context, which the
// shared test device of this binary uses: they run in a child process.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "External/GLContext/GLContextLayer.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Tools/GLSmoke/GLSmokeScenes.h"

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
        return glsmoke::Pixel(rgba, kSize, x, y);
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

    // The smoke command's scenes; the back buffer is read while the main
    // thread borrows the device.
    Frame DrawScene(GfxDevice& device, const Mode& mode, Problems& problems)
    {
        Frame frame;
        frame.backBuffer.resize(static_cast<size_t>(kSize) * kSize * 4);
        device.BeginFrame();
        problems.Check(glsmoke::DrawRenderTextureScene(device, kSize, frame.texture), std::string(mode.name) + ": render texture not read");
        glsmoke::DrawBackBufferScene(device, kSize);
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
        device.FinishRendering();
        return frame;
    }

    // Shaders read the projection and the view-projection from the device's
    // built-in values: in every mode they are the matrices given, in GL's
    // depth range (a caster pass that placed its vertices through them drew
    // its shadow map at other depths than the fixed-function matrices).
    void CheckBuiltinMatrices(GfxDevice& device, const Mode& mode, Problems& problems)
    {
        Matrix4x4f projection, view;
        projection.SetPerspective(60.0f, 1.25f, 0.5f, 40.0f);
        view.SetTranslate(Vector3f(1.0f, -2.0f, -5.0f));
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        const Matrix4x4f viewProjection = projection * view;
        const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
        float projectionError = 0.0f, viewProjectionError = 0.0f;
        for (int i = 0; i < 16; ++i)
        {
            projectionError = std::max(projectionError, std::fabs(values.GetMatrixParam(kShaderMatProj).GetPtr()[i] - projection.GetPtr()[i]));
            viewProjectionError =
                std::max(viewProjectionError, std::fabs(values.GetMatrixParam(kShaderMatViewProj).GetPtr()[i] - viewProjection.GetPtr()[i]));
        }
        problems.Check(projectionError < 1e-6f, std::string(mode.name) + ": the built-in projection is not the one given");
        problems.Check(viewProjectionError < 1e-5f, std::string(mode.name) + ": the built-in view-projection is not projection times view");
    }

    // Runs in the child: prints what went wrong and ends with 0 either way, so
    // that the parent's message check shows it.
    void DrawInEveryModeInChild()
    {
        SetGraphicsBatchMode(true);
        InstallGLPlayerDevice();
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
            CheckBuiltinMatrices(device, mode, problems);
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
