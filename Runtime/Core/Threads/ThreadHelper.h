// Thread services that do not need a Thread object: sleeping, naming, the
// processor tag and the CPU time a thread has used.
#pragma once

#include <pthread.h>
#include <cstddef>

class Thread;

class ThreadHelper
{
public:
    // A sleep request as the system call takes it.
    struct SleepTime
    {
        long long seconds;       // rounded toward minus infinity
        long microseconds;       // the fraction, truncated
    };
    static SleepTime SplitSleepTime(double seconds);
    // A negative duration is refused by the system and returns at once.
    static void Sleep(double seconds);

    // Names the calling thread; nothing happens for a null name or when the
    // system offers no naming call.
    static void SetCurrentThreadName(const char* name);
    // The identifier is ignored: only the calling thread can be named this way.
    static void SetThreadNameInternal(pthread_t id, const char* name);
    static void SetThreadName(const Thread* thread);
    // How many bytes of the name the system is given: it refuses names of 16
    // bytes or more, and a cut inside a UTF-8 sequence would show garbage.
    static size_t SystemThreadNameLength(const char* name);

    static void SetThreadProcessor(const Thread* thread, int processor);

    // User plus system CPU time of the thread in seconds; 0 when it cannot be read.
    static double GetThreadRunningTime(pthread_t thread);
};
