// What a resolution change costs the windowed player. The window keeps one GL
// context for its whole life, so a change is a window resize (or a cover of the
// display with the off-screen framebuffer of a smaller full-screen size), a
// white clear and the callbacks; the anchor is what making a new context of
// the window's size (and destroying it) costs, which the change avoids.
// Needs an X server: run under `xvfb-run -a -s "-screen 0 1280x1024x24"`.
#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include <cstdlib>

#include "Platform/Linux/Window/ScreenManagerLinux.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"

namespace
{
bool ResolutionChangeSetUp(benchmark::State& state)
{
    if (getenv("DISPLAY") == nullptr || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        state.SkipWithError("no X server (run under xvfb-run)");
        return false;
    }
    const GraphicsContextHandle master = GetMasterGraphicsContext();
    if (!master.IsValid())
    {
        state.SkipWithError("no GL context");
        return false;
    }
    ActivateGraphicsContextGL(*GetGraphicsContextRecord(master), 0);
    glewExperimental = GL_TRUE;
    glewInit();
    return true;
}

void ResolutionChangeTearDown()
{
    DestroyMainContextGL();
    CleanupMasterContext();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Arguments: 0 windowed 800x600 <-> 640x480; 1 windowed 800x600 <-> full
// screen at 640x512 (the scaled off-screen target).
void BM_SetResolutionImmediate(benchmark::State& state)
{
    if (!ResolutionChangeSetUp(state))
        return;
    {
        ScreenManagerLinux screen;
        screen.SetResolutionImmediate(800, 600, false, 0);
        bool flip = false;
        for (auto _ : state)
        {
            flip = !flip;
            if (state.range(0) == 0)
                screen.SetResolutionImmediate(flip ? 640 : 800, flip ? 480 : 600, false, 0);
            else
                screen.SetResolutionImmediate(flip ? 640 : 800, flip ? 512 : 600, flip, 0);
            SDL_PumpEvents();
        }
    }
    ResolutionChangeTearDown();
}
BENCHMARK(BM_SetResolutionImmediate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The anchor: a new context with its window at 800x600, made current, cleared
// and destroyed.
void BM_NewWindowContext(benchmark::State& state)
{
    if (!ResolutionChangeSetUp(state))
        return;
    for (auto _ : state)
    {
        int samples = 0;
        GraphicsContextHandle handle = MakeNewContext(GetRequestedDeviceLevel(), 800, 600, 0, true, false, kDepthFormat24, &samples);
        if (!handle.IsValid())
        {
            state.SkipWithError("no context");
            break;
        }
        ActivateGraphicsContextGL(*GetGraphicsContextRecord(handle), 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        ActivateGraphicsContextGL(*GetGraphicsContextRecord(GetMasterGraphicsContext()), 0);
        DestroyContextGL(handle);
    }
    ResolutionChangeTearDown();
}
BENCHMARK(BM_NewWindowContext)->Unit(benchmark::kMillisecond);
}  // namespace
