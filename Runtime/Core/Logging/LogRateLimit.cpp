/*
 * Lets at most one message through per interval and counts the others. Both logging functions ask
 * Admit first and build the text only when it agrees, so a held-back message is never formatted
 * here. The deadline and the count live in the limiter.
 */
#include "Runtime/Core/Logging/LogRateLimit.h"

#include <chrono>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"

bool LogRateLimiter::Admit(double now, uint32_t& suppressed)
{
    double next = m_NextAllowed.load(std::memory_order_acquire);
    while (now >= next)
    {
        // One thread moves the deadline; a thread that loses the exchange finds the new one in
        // next and is tested against it. With an interval of 1, a message admitted at 5.0 moves
        // the deadline to 6.0.
        if (m_NextAllowed.compare_exchange_weak(next, now + m_Interval, std::memory_order_acq_rel))
        {
            // Reading and zeroing in one step keeps a count added meanwhile for the next message.
            suppressed = m_Suppressed.exchange(0, std::memory_order_acq_rel);
            return true;
        }
    }
    m_Suppressed.fetch_add(1, std::memory_order_relaxed);
    return false;
}

bool LogRateLimiter::Admit(uint32_t& suppressed)
{
    using namespace std::chrono;
    return Admit(duration<double>(steady_clock::now().time_since_epoch()).count(), suppressed);
}

std::string RateLimitedText(const std::string& message, uint32_t suppressed, double intervalSeconds)
{
    if (suppressed == 0)
        return message;
    // A console line keeps its line end last.
    const bool lineEnd = !message.empty() && message.back() == '\n';
    std::string text = lineEnd ? message.substr(0, message.size() - 1) : message;
    text += Format(" (%u more like it were not logged; this message is logged at most once every %g s)", suppressed, intervalSeconds);
    if (lineEnd)
        text += '\n';
    return text;
}

void LogRateLimited(LogRateLimiter& limiter, double now, const std::string& message, const char* file, int line, int mode)
{
    uint32_t suppressed = 0;
    if (limiter.Admit(now, suppressed))
        DebugStringToFile(RateLimitedText(message, suppressed, limiter.Interval()).c_str(), 0, file, line, mode);
}

void PrintConsoleRateLimited(LogRateLimiter& limiter, double now, const std::string& message)
{
    uint32_t suppressed = 0;
    if (limiter.Admit(now, suppressed))
        printf_console("%s", RateLimitedText(message, suppressed, limiter.Interval()).c_str());
}
