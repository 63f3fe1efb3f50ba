// The remote-screen bridge's frame: one exchange of a 1280 x 720 screen with a
// host's segment (the mutex, the host's values, the screen copied into the
// frame area and made opaque, the input steps), against a plain memcpy of the
// same 3,686,400 bytes (the anchor). The device's read of its back buffer is a
// copy of a picture in memory here, so what is measured is the bridge's own
// cost on top of the one copy the frame needs anyway. The argument is the
// picture's alpha: 255 (an opaque scene, the usual back buffer) or 0 (every
// pixel made opaque by the bridge, the worst case).
//
// The same exchange with the read-back a player really does, glReadPixels of
// a 1280 x 720 off-screen GL surface (Mesa), beside that read into plain
// memory: the bridge's cost next to the read it cannot do without.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <unistd.h>

#include <cstring>
#include <vector>

#include "Platform/Linux/NScreen/NScreenBridge.h"
#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Screen/HeadlessScreenManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"

namespace
{
constexpr int kWidth = kNScreenMaxWidth;
constexpr int kHeight = kNScreenMaxHeight;

std::vector<uint8_t> MakePicture(int alpha)
{
    std::vector<uint8_t> picture(kNScreenFrameBytes);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = i % 4 == 3 ? static_cast<uint8_t>(alpha) : static_cast<uint8_t>(i * 2654435761u >> 24);
    return picture;
}

// A back buffer held in memory: its read is one copy.
class PictureDevice : public PlayerGfxDevice
{
public:
    explicit PictureDevice(const std::vector<uint8_t>& picture) : m_Picture(picture) {}
    bool CaptureScreenshot(int, int, int width, int height, uint8_t* rgba) override
    {
        memcpy(rgba, m_Picture.data(), size_t(width) * size_t(height) * 4);
        return true;
    }

private:
    const std::vector<uint8_t>& m_Picture;
};

class FrameSizedScreen : public HeadlessScreenManager
{
public:
    Resolution GetSystemResolution() const override
    {
        Resolution display;
        display.width = kWidth;
        display.height = kHeight;
        return display;
    }
};

void BM_NScreenFrameExchange(benchmark::State& state)
{
    // Once per process: the windowed-input benchmarks of this binary may have
    // registered the classes already.
    if (!Object::IsClassIDProducible(kInputManagerClassID))
    {
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        ManagerContextInitializeClasses();
    }
    const std::vector<uint8_t> picture = MakePicture(static_cast<int>(state.range(0)));
    const int id = 300000 + getpid() % 100000;
    NScreenSharedMem host(NScreenSegmentName(id), kNScreenFrameBytes, true);
    if (!host.Init())
    {
        state.SkipWithError("no shared memory");
        return;
    }
    host.Header()->requestedWidth = kWidth;
    host.Header()->requestedHeight = kHeight;
    host.Header()->mouseButtonState = NScreenHeader::kButtonNothing;
    InputManager* input = static_cast<InputManager*>(Object::Produce(kInputManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    NScreenBridge* bridge = static_cast<NScreenBridge*>(Object::Produce(kNScreenBridgeClassID, 0, kMemBaseObject, kCreateObjectDefault));
    FrameSizedScreen screen;
    screen.SetResolutionImmediate(kWidth, kHeight, false, 0);
    PictureDevice device(picture);
    if (!bridge->InitClient(id))
        state.SkipWithError("the bridge did not attach");
    for (auto _ : state)
    {
        bridge->UpdateClient(screen, *input, &device);
        benchmark::DoNotOptimize(host.Frame()[kNScreenFrameBytes - 1]);
        input->InputEndFrame();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kNScreenFrameBytes));
    DestroySingleObject(bridge);
    DestroySingleObject(input);
}
BENCHMARK(BM_NScreenFrameExchange)->Arg(255)->Arg(0)->Unit(benchmark::kMicrosecond);

// A GL surface of 1280 x 720 on SDL's off-screen driver, cleared to a colour.
class OffscreenSurface
{
public:
    OffscreenSurface()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return;
        m_Window = SDL_CreateWindow("bridge", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        m_Context = m_Window != nullptr ? SDL_GL_CreateContext(m_Window) : nullptr;
        if (m_Context == nullptr)
            return;
        glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
    }
    ~OffscreenSurface()
    {
        if (m_Context != nullptr)
            SDL_GL_DeleteContext(m_Context);
        if (m_Window != nullptr)
            SDL_DestroyWindow(m_Window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool Ready() const { return m_Context != nullptr; }

private:
    SDL_Window* m_Window = nullptr;
    SDL_GLContext m_Context = nullptr;
};

class ReadBackDevice : public PlayerGfxDevice
{
public:
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba) override
    {
        glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return true;
    }
};

void BM_NScreenFrameExchangeReadBack(benchmark::State& state)
{
    OffscreenSurface surface;
    if (!surface.Ready())
    {
        state.SkipWithError("no off-screen GL surface");
        return;
    }
    const int id = 310000 + getpid() % 100000;
    NScreenSharedMem host(NScreenSegmentName(id), kNScreenFrameBytes, true);
    if (!host.Init())
    {
        state.SkipWithError("no shared memory");
        return;
    }
    host.Header()->requestedWidth = kWidth;
    host.Header()->requestedHeight = kHeight;
    InputManager* input = static_cast<InputManager*>(Object::Produce(kInputManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    NScreenBridge* bridge = static_cast<NScreenBridge*>(Object::Produce(kNScreenBridgeClassID, 0, kMemBaseObject, kCreateObjectDefault));
    FrameSizedScreen screen;
    screen.SetResolutionImmediate(kWidth, kHeight, false, 0);
    ReadBackDevice device;
    if (!bridge->InitClient(id))
        state.SkipWithError("the bridge did not attach");
    for (auto _ : state)
    {
        bridge->UpdateClient(screen, *input, &device);
        benchmark::DoNotOptimize(host.Frame()[kNScreenFrameBytes - 1]);
        input->InputEndFrame();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kNScreenFrameBytes));
    DestroySingleObject(bridge);
    DestroySingleObject(input);
}
BENCHMARK(BM_NScreenFrameExchangeReadBack)->Unit(benchmark::kMicrosecond);

void BM_NScreenReadBackAnchor(benchmark::State& state)
{
    OffscreenSurface surface;
    if (!surface.Ready())
    {
        state.SkipWithError("no off-screen GL surface");
        return;
    }
    std::vector<uint8_t> destination(kNScreenFrameBytes);
    for (auto _ : state)
    {
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, destination.data());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kNScreenFrameBytes));
}
BENCHMARK(BM_NScreenReadBackAnchor)->Unit(benchmark::kMicrosecond);

void BM_NScreenFrameMemcpyAnchor(benchmark::State& state)
{
    const std::vector<uint8_t> picture = MakePicture(255);
    std::vector<uint8_t> destination(kNScreenFrameBytes);
    for (auto _ : state)
    {
        memcpy(destination.data(), picture.data(), kNScreenFrameBytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kNScreenFrameBytes));
}
BENCHMARK(BM_NScreenFrameMemcpyAnchor)->Unit(benchmark::kMicrosecond);
}  // namespace
