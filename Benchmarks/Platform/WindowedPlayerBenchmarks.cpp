// The windowed player's frame pacing and its input cost per frame.
//
// Pacing: the frame timer (a deadline waited for in SDL's event queue) at 60
// and 1000 ticks a second, against the target interval and, side by side, a
// plain sleep-until-deadline loop at the same rate (the anchor). Counters: the
// mean tick-to-tick interval, the target, their ratio and the worst lateness.
//
// Input: one frame's window-system work as the application loop does it: 20
// mouse motions, two key presses and releases and a typed character routed into
// the input manager and the GUI queue, then the per-frame mouse and joystick
// reads, against the GUI queue's own work for the same events (the anchor:
// queueing and clearing 25 events).
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "Platform/Linux/Window/FrameTicker.h"
#include "Platform/Linux/Window/JoystickInput.h"
#include "Platform/Linux/Window/KeyTables.h"
#include "Platform/Linux/Window/WindowInput.h"
#include "Runtime/Engine/Input/GUIEventManager.h"
#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Object.h"

namespace
{
void ReportPacing(benchmark::State& state, double targetSeconds, double totalSeconds, double worstLateSeconds, int64_t ticks)
{
    const double mean = ticks > 0 ? totalSeconds / ticks : 0.0;
    state.counters["interval_ms"] = mean * 1000.0;
    state.counters["target_ms"] = targetSeconds * 1000.0;
    state.counters["ratio"] = targetSeconds > 0.0 ? mean / targetSeconds : 0.0;
    state.counters["worst_late_ms"] = worstLateSeconds * 1000.0;
}

void BM_FrameTimer(benchmark::State& state)
{
    SDL_InitSubSystem(SDL_INIT_EVENTS);
    const double target = 1.0 / static_cast<double>(state.range(0));
    FrameTicker ticker;
    ticker.Start(target);
    double last = FrameTicker::Now(), total = 0.0, worst = 0.0;
    int64_t ticks = 0;
    for (auto _ : state)
    {
        while (!ticker.WaitForTick([](const SDL_Event&) {}))
        {
        }
        const double now = FrameTicker::Now();
        total += now - last;
        worst = std::max(worst, now - last - target);
        last = now;
        ++ticks;
    }
    ReportPacing(state, target, total, worst, ticks);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}
BENCHMARK(BM_FrameTimer)->Arg(60)->Iterations(120)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameTimer)->Arg(1000)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SleepUntilDeadline(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const double target = 1.0 / static_cast<double>(state.range(0));
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(target));
    auto next = Clock::now() + interval;
    auto last = Clock::now();
    double total = 0.0, worst = 0.0;
    int64_t ticks = 0;
    for (auto _ : state)
    {
        std::this_thread::sleep_until(next);
        next += interval;
        const auto now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - last).count();
        total += elapsed;
        worst = std::max(worst, elapsed - target);
        last = now;
        ++ticks;
    }
    ReportPacing(state, target, total, worst, ticks);
}
BENCHMARK(BM_SleepUntilDeadline)->Arg(60)->Iterations(120)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SleepUntilDeadline)->Arg(1000)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMillisecond);

InputManager* MakeWindowedInputManager()
{
    static InputManager* s_Input = nullptr;
    if (s_Input == nullptr)
    {
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        ManagerContextInitializeClasses();
        s_Input = static_cast<InputManager*>(Object::Produce(kInputManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kInputManager, s_Input);
        InitHIDScancodeToSDL();
        InitCocoaScancodeToSDL(nullptr);
    }
    return s_Input;
}

struct FrameEvents
{
    SDL_Event motion = {}, keyDown = {}, keyUp = {}, text = {};
    FrameEvents()
    {
        motion.type = SDL_MOUSEMOTION;
        motion.motion.x = 100;
        motion.motion.y = 100;
        motion.motion.xrel = 2;
        motion.motion.yrel = -1;
        keyDown.type = SDL_KEYDOWN;
        keyDown.key.keysym.scancode = SDL_SCANCODE_W;
        keyUp = keyDown;
        keyUp.type = SDL_KEYUP;
        text.type = SDL_TEXTINPUT;
        text.text.text[0] = 'w';
    }
};

void BM_WindowInputPerFrame(benchmark::State& state)
{
    InputManager* input = MakeWindowedInputManager();
    const FrameEvents events;
    for (auto _ : state)
    {
        for (int i = 0; i < 20; ++i)
            DidSendEvent(events.motion);
        for (int i = 0; i < 2; ++i)
        {
            DidSendEvent(events.keyDown);
            DidSendEvent(events.keyUp);
        }
        DidSendEvent(events.text);
        InputReadMouseState();
        InputReadMousePosition();
        InputReadJoysticks();
        InputGetKeyboardIMEMode();
        benchmark::DoNotOptimize(input->GetMouseDelta());
        input->InputEndFrame();
        input->SetInputString(std::string());
        GetGUIEventManager().ClearEvents();
    }
}
BENCHMARK(BM_WindowInputPerFrame);

void BM_GUIQueueOnlyPerFrame(benchmark::State& state)
{
    InputEvent event;
    event.type = InputEvent::kMouseMove;
    for (auto _ : state)
    {
        for (int i = 0; i < 25; ++i)
            GetGUIEventManager().QueueEvent(event);
        GetGUIEventManager().ClearEvents();
    }
}
BENCHMARK(BM_GUIQueueOnlyPerFrame);
}  // namespace
