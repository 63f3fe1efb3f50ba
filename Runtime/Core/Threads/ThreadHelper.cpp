#include "Runtime/Core/Threads/ThreadHelper.h"

#include <dlfcn.h>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/BlockingRegion.h"

namespace
{
// The system refuses thread names of this many bytes or more (terminator included).
constexpr size_t kMaxSystemThreadName = 16;

typedef int (*SetNameFunction)(pthread_t thread, const char* name);

// Looked up at run time: not every C library offers it.
SetNameFunction GetSetNameFunction()
{
    static SetNameFunction s_Function = reinterpret_cast<SetNameFunction>(dlsym(RTLD_DEFAULT, "pthread_setname_np"));
    return s_Function;
}
}

ThreadHelper::SleepTime ThreadHelper::SplitSleepTime(double seconds)
{
    // Far beyond any real sleep, and the limit keeps the conversion defined;
    // NaN becomes a negative request, which the system refuses.
    const double kLongestSleep = 1e15;
    if (std::isnan(seconds))
        return SleepTime{-1, 0};
    if (seconds > kLongestSleep)
        seconds = kLongestSleep;
    if (seconds < -kLongestSleep)
        seconds = -kLongestSleep;
    double whole = std::floor(seconds);
    long microseconds = static_cast<long>((seconds - whole) * 1000000.0);
    return SleepTime{static_cast<long long>(whole), microseconds};
}

void ThreadHelper::Sleep(double seconds)
{
    SleepTime split = SplitSleepTime(seconds);
    timespec request;
    request.tv_sec = static_cast<time_t>(split.seconds);
    request.tv_nsec = split.microseconds * 1000;
    timespec remaining;
    ScopedBlockingRegion blocking;
    // A signal must not cut the sleep short: carry on with what is left.
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

size_t ThreadHelper::SystemThreadNameLength(const char* name)
{
    size_t length = strlen(name);
    if (length < kMaxSystemThreadName)
        return length;
    length = kMaxSystemThreadName - 1;
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

void ThreadHelper::SetCurrentThreadName(const char* name)
{
    SetNameFunction setName = GetSetNameFunction();
    if (name == nullptr || setName == nullptr)
        return;
    char systemName[kMaxSystemThreadName];
    size_t length = SystemThreadNameLength(name);
    memcpy(systemName, name, length);
    systemName[length] = '\0';
    setName(pthread_self(), systemName);
}

void ThreadHelper::SetThreadNameInternal(pthread_t /*id*/, const char* name)
{
    SetCurrentThreadName(name);
}

void ThreadHelper::SetThreadName(const Thread* thread)
{
    if (thread != nullptr)
        SetCurrentThreadName(thread->GetName());
}

void ThreadHelper::SetThreadProcessor(const Thread* thread, int processor)
{
    if (processor == -1)
        return;
    if (thread != nullptr && !pthread_equal(thread->GetPlatformThread().GetHandle(), pthread_self()))
        return;
    // The processor is a scheduling hint that groups threads sharing a cache.
    // Linux has no such hint: its affinity call pins the thread to processors,
    // which would stop the scheduler from balancing load, so the tag is
    // accepted and has no effect here.
}

double ThreadHelper::GetThreadRunningTime(pthread_t thread)
{
    clockid_t clock;
    if (pthread_getcpuclockid(thread, &clock) != 0)
        return 0.0;
    timespec time;
    if (clock_gettime(clock, &time) != 0)
        return 0.0;
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1000000000.0;
}
