#include "Runtime/Core/Threads/PlatformSemaphore.h"

#include <cerrno>

#include "Runtime/Core/Threads/BlockingRegion.h"

void PlatformSemaphore::Create()
{
    if (m_Created)
        Destroy();
    m_Created = sem_init(&m_Semaphore, 0, 0) == 0;
}

void PlatformSemaphore::Destroy()
{
    if (!m_Created)
        return;
    sem_destroy(&m_Semaphore);
    m_Created = false;
}

void PlatformSemaphore::WaitForSignal()
{
    if (!m_Created)
        return;
    if (sem_trywait(&m_Semaphore) == 0)
        return;
    ScopedBlockingRegion blocking;
    // A signal handler interrupts the wait without a signal having arrived.
    while (sem_wait(&m_Semaphore) != 0 && errno == EINTR)
    {
    }
}

void PlatformSemaphore::Signal()
{
    if (m_Created)
        sem_post(&m_Semaphore);
}

void PlatformSemaphore::Reset()
{
    if (!m_Created)
    {
        Create();
        return;
    }
    // Draining gives count 0 just as destroying and recreating would, but stays
    // defined while another thread waits on the semaphore (destroying a POSIX
    // semaphore that has waiters is not).
    while (sem_trywait(&m_Semaphore) == 0 || errno == EINTR)
    {
    }
}
