#include "Platform/Linux/Window/FrameTicker.h"

#include <SDL2/SDL.h>

namespace
{
// Below this the wait is a poll: the event queue waits in whole milliseconds.
constexpr double kShortestWait = 0.001;
constexpr double kStoppedWait = 0.1;
}  // namespace

double FrameTicker::Now()
{
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

void FrameTicker::Start(double intervalSeconds)
{
    m_Interval = intervalSeconds;
    m_NextTick = Now() + intervalSeconds;
    m_Running = true;
}

bool FrameTicker::WaitForTick(const std::function<void(const SDL_Event&)>& handleEvent)
{
    SDL_Event event;
    for (;;)
    {
        const double wait = m_Running ? m_NextTick - Now() : kStoppedWait;
        if (wait <= 0.0)
        {
            // A tick that is already due (the frame took longer than the
            // interval) still takes the events that came meanwhile: a player
            // slower than its frame rate would otherwise never see a close
            // request or a key.
            while (SDL_PollEvent(&event))
                handleEvent(event);
            break;
        }
        bool got = wait < kShortestWait ? SDL_PollEvent(&event) != 0 : SDL_WaitEventTimeout(&event, static_cast<int>(wait * 1000.0)) != 0;
        if (got)
        {
            handleEvent(event);
            while (SDL_PollEvent(&event))
                handleEvent(event);
        }
        if (!m_Running)
            return false;
    }
    m_NextTick += m_Interval;
    const double now = Now();
    if (m_NextTick < now)
        m_NextTick = now + m_Interval;
    return true;
}
