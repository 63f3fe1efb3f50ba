// The windowed player's frame timer: a repeating deadline at a fixed interval,
// waited for in SDL's event queue so that events are handled as they come
// between ticks. A late tick does not make up for the ticks it missed.
#pragma once

#include <functional>

union SDL_Event;

class FrameTicker
{
public:
    // Starts ticking, the first tick one interval from now.
    void Start(double intervalSeconds);
    void Stop() { m_Running = false; }
    bool IsRunning() const { return m_Running; }
    double GetInterval() const { return m_Interval; }

    // Handles the events that arrive until the next tick is due (at most
    // 0.1 seconds while stopped), then answers whether a tick is due; a due
    // tick is consumed. The events already waiting are handled even when the
    // tick was due before the call.
    bool WaitForTick(const std::function<void(const SDL_Event&)>& handleEvent);

    static double Now();

private:
    bool m_Running = false;
    double m_Interval = 0.0;
    double m_NextTick = 0.0;
};
