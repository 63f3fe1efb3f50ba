/*
 * Sets up the recursive pthread mutex and holds the slow path of a lock, reached only after the
 * inline trylock failed.
 */
#include "Runtime/Core/Threads/Mutex.h"

#include "Runtime/Core/Threads/BlockingRegion.h"

PlatformMutex::PlatformMutex()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_Mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

void PlatformMutex::LockContended()
{
    ScopedBlockingRegion blocking;
    pthread_mutex_lock(&m_Mutex);
}

PlatformMutex::~PlatformMutex()
{
    pthread_mutex_destroy(&m_Mutex);
}

// The thread that holds the lock gets false as well, since its recursive trylock succeeds.
bool Mutex::IsLocked()
{
    if (m_Mutex.TryLock())
    {
        m_Mutex.Unlock();
        return false;
    }
    return true;
}

void Mutex::BlockUntilUnlocked()
{
    m_Mutex.Lock();
    m_Mutex.Unlock();
}
