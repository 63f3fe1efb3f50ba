// The engine's recursive lock.
#pragma once

#include <pthread.h>

#include <new>

class PlatformMutex
{
public:
    PlatformMutex();
    ~PlatformMutex();
    PlatformMutex(const PlatformMutex&) = delete;
    PlatformMutex& operator=(const PlatformMutex&) = delete;

    // Uncontended, a lock is one atomic operation; a wait for another thread
    // is a blocking region.
    void Lock()
    {
        if (pthread_mutex_trylock(&m_Mutex) != 0)
            LockContended();
    }
    void Unlock() { pthread_mutex_unlock(&m_Mutex); }
    bool TryLock() { return pthread_mutex_trylock(&m_Mutex) == 0; }

private:
    void LockContended();

    pthread_mutex_t m_Mutex;
};

// Recursive: the thread holding it may lock it again and must unlock as often.
class Mutex
{
public:
    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }
    bool TryLock() { return m_Mutex.TryLock(); }
    // Tries to lock; answers false (and unlocks again) when that succeeded.
    bool IsLocked();
    // Waits until no other thread holds the lock.
    void BlockUntilUnlocked();

private:
    PlatformMutex m_Mutex;
};

class AutoLock
{
public:
    explicit AutoLock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
    ~AutoLock() { m_Mutex.Unlock(); }
    AutoLock(const AutoLock&) = delete;
    AutoLock& operator=(const AutoLock&) = delete;

private:
    Mutex& m_Mutex;
};

// A mutex built in static storage on first use and never destroyed, for code that
// may still run while static destructors run (a thread that logs as the process
// exits, a destructor that logs). Each tag type names one mutex.
template<class Tag>
Mutex& ImmortalMutex()
{
    alignas(Mutex) static unsigned char s_Storage[sizeof(Mutex)];
    static Mutex* s_Mutex = new (s_Storage) Mutex();
    return *s_Mutex;
}
