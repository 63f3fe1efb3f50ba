// Logging a message that can repeat thousands of times a second: a pool that
// ran dry under a flood, a peer that keeps sending what cannot be taken. Each
// call site keeps a limiter; the first message goes out at once, the ones that
// follow within the interval are only counted, and the next message logged
// after the interval carries that count. A player under the same load as a
// stress test would otherwise fill a disk with one line.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class LogRateLimiter
{
public:
    explicit LogRateLimiter(double intervalSeconds = 1.0) : m_Interval(intervalSeconds) {}
    LogRateLimiter(const LogRateLimiter&) = delete;
    LogRateLimiter& operator=(const LogRateLimiter&) = delete;

    // True when a message seen at `now` (seconds on any clock that does not
    // go back) is to be logged; `suppressed` then holds how many were held
    // back since the last one logged. Safe on any thread: of two threads that
    // come at once, one logs and the other counts.
    bool Admit(double now, uint32_t& suppressed);
    // The same on the steady clock.
    bool Admit(uint32_t& suppressed);
    double Interval() const { return m_Interval; }

private:
    const double m_Interval;
    std::atomic<double> m_NextAllowed{-1.0e300};
    std::atomic<uint32_t> m_Suppressed{0};
};

// The line as logged: the message, and after it how many like it were held
// back, when some were. The message itself stays as it is, so that readers
// and tests that look for it still find it.
std::string RateLimitedText(const std::string& message, uint32_t suppressed, double intervalSeconds);

// Logs through DebugStringToFile with the mode when the limiter admits it.
void LogRateLimited(LogRateLimiter& limiter, double now, const std::string& message, const char* file, int line, int mode);
// The console form (printf_console) of the same.
void PrintConsoleRateLimited(LogRateLimiter& limiter, double now, const std::string& message);
