#include "Platform/Linux/SystemInfo/TimeSinceStartup.h"

#include <atomic>
#include <ctime>

namespace
{
double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The three values of the clock. Worker and download threads read the clock
// too; the values are atomics so that concurrent calls are race-free, and a
// lost update between two racing calls only repeats a correction.
struct StartupClock
{
    RawClockFunction raw = &MonotonicSeconds;
    double start = MonotonicSeconds();
    std::atomic<double> last{0.0};
    std::atomic<double> offset{0.0};
};

StartupClock& Clock()
{
    // Created on the first call from any thread (thread-safe local static).
    static StartupClock clock;
    return clock;
}
}

double GetTimeSinceStartup()
{
    StartupClock& clock = Clock();
    double last = clock.last.load(std::memory_order_relaxed);
    double offset = clock.offset.load(std::memory_order_relaxed);
    double t = offset + (clock.raw() - clock.start);
    // A clock that ran back by more than a second: continue from the last value.
    if (t < last - 1.0)
    {
        clock.offset.store(offset + (last - t), std::memory_order_relaxed);
        t = last;
    }
    clock.last.store(t, std::memory_order_relaxed);
    return t;
}

void SetTimeSinceStartupRawClock(RawClockFunction raw)
{
    StartupClock& clock = Clock();
    clock.raw = raw != nullptr ? raw : &MonotonicSeconds;
    clock.start = clock.raw();
    clock.last.store(0.0, std::memory_order_relaxed);
    clock.offset.store(0.0, std::memory_order_relaxed);
}
