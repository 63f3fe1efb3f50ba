// A counting semaphore that starts at 0: Signal adds one and wakes a waiter,
// WaitForSignal waits for the count to be above 0 and takes one.
#pragma once

#include <semaphore.h>

class PlatformSemaphore
{
public:
    PlatformSemaphore() : m_Created(false) {}
    ~PlatformSemaphore() { Destroy(); }
    PlatformSemaphore(const PlatformSemaphore&) = delete;
    PlatformSemaphore& operator=(const PlatformSemaphore&) = delete;

    // Create must come before the other operations.
    void Create();
    void Destroy();
    // Waits without time limit.
    void WaitForSignal();
    void Signal();
    // Back to count 0: signals not consumed yet are lost.
    void Reset();

private:
    sem_t m_Semaphore;
    bool m_Created;
};
