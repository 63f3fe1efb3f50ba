/*
 * Runs an entry function on a pthread and tracks its life through atomic flags. Run stores the
 * entry and its argument, marks the thread running and creates it; RunThreadWrapper then applies
 * priority and name, calls the entry and clears the running flag. WaitForExit joins the thread.
 * Quitting is cooperative: SignalQuit only sets a flag and does not stop the body.
 */
#include "Runtime/Core/Threads/Thread.h"

#include <cstdio>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadHelper.h"

Thread::Thread()
    : m_UserData(nullptr)
    , m_EntryPoint(nullptr)
    , m_Running(false)
    , m_QuitRequested(false)
    , m_Priority(kNormalPriority)
    , m_Name(nullptr)
{
}

void* Thread::RunThreadWrapper(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    GetMemoryManager().ThreadInitialize(0);
    {
        // SetPriority takes the same lock, so a change made during the start is either stored
        // before Enter reads the priority or applied after Enter is done.
        std::lock_guard<std::mutex> lock(thread->m_PriorityMutex);
        thread->m_Thread.Enter(thread);
    }
    if (thread->m_Name != nullptr)
        ThreadHelper::SetThreadName(thread);

    void* result = thread->m_EntryPoint(thread->m_UserData);

    thread->m_Thread.Exit(thread);
    // Once running is clear the owner may join and destroy the Thread, so
    // nothing below touches it.
    thread->m_Running.store(false);
    std::atomic_thread_fence(std::memory_order_seq_cst);

    GetMemoryManager().ThreadCleanup();
    return result;
}

bool Thread::Run(EntryFunction entry, void* userData, size_t stackSize, int processor)
{
    if (m_Running.load())
    {
        char message[512];
        snprintf(message, sizeof(message), "Thread '%s' is already running", m_Name ? m_Name : "");
        DebugStringToFile(message, 0, __FILE__, __LINE__, kError);
        return false;
    }
    // A body that returned but was never joined still holds its handle:
    // joining it now keeps it from being lost.
    if (m_Thread.HasHandle())
        m_Thread.Join(this);

    // Cleared before the start, so a quit request left from an earlier run does not reach the new
    // body.
    m_QuitRequested.store(false);
    m_UserData = userData;
    m_EntryPoint = entry;
    // Set before the thread starts: a short body may clear it before Create returns.
    m_Running.store(true);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!m_Thread.Create(this, stackSize, processor))
    {
        m_Running.store(false);
        return false;
    }
    return true;
}

void Thread::WaitForExit(bool signalQuit)
{
    if (m_Running.load() && signalQuit)
        SignalQuit();
    // Join returns at once when there is no handle, so a second call does not join twice.
    m_Thread.Join(this);
    m_Running.store(false);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

void Thread::SignalQuit()
{
    m_QuitRequested.store(true);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

void Thread::SetPriority(ThreadPriority priority)
{
    std::lock_guard<std::mutex> lock(m_PriorityMutex);
    if (priority == m_Priority)
        return;
    m_Priority = priority;
    // With no thread running the value is only stored; Enter reads it when the next Run starts
    // one.
    if (m_Running.load())
        m_Thread.UpdatePriority(this);
}

void Thread::Sleep(double seconds)
{
    ThreadHelper::Sleep(seconds);
}

void Thread::SetCurrentThreadProcessor(int processor)
{
    ThreadHelper::SetThreadProcessor(nullptr, processor);
}

double Thread::GetThreadRunningTime(pthread_t thread)
{
    return ThreadHelper::GetThreadRunningTime(thread);
}
