// Which thread is running: the main thread is recorded at start and many
// operations check that they run on it.
#pragma once

#include <pthread.h>

namespace CurrentThread
{
    // The identifier of the main thread, recorded by a static constructor and
    // again by runtime initialisation.
    pthread_t GetMainThreadID();
    void SetMainThreadID(pthread_t id);
    // Records the calling thread as the main thread.
    void SetMainThread();
    bool IsMainThread();
}
