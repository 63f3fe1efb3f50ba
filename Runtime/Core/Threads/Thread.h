// Every engine thread: its body runs between the memory manager's per-thread
// set-up and clean-up, and polls a quit request set by its owner.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>

#include "Runtime/Core/Threads/PlatformThread.h"

class Thread
{
public:
    typedef void* (*EntryFunction)(void* userData);

    Thread();
    // Does not stop or join the thread: owners call WaitForExit first.
    ~Thread() {}
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Stack size 0 takes the system's default; processor -1 asks for no affinity.
    // False (logged, nothing running) when the thread cannot be started.
    bool Run(EntryFunction entry, void* userData, size_t stackSize = 0, int processor = -1);
    // Joins the thread, after setting the quit request when asked to and the
    // thread is running. Blocks for as long as the body does not return.
    void WaitForExit(bool signalQuit = true);
    void SignalQuit();
    bool IsQuitSignaled() const { return m_QuitRequested.load(); }
    bool IsRunning() const { return m_Running.load(); }

    void SetPriority(ThreadPriority priority);
    ThreadPriority GetPriority() const
    {
        std::lock_guard<std::mutex> lock(m_PriorityMutex);
        return m_Priority;
    }

    // The text is not copied: it must outlive the thread. The system may see
    // it shortened; the thread keeps the full name.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }

    const PlatformThread& GetPlatformThread() const { return m_Thread; }

    static void Sleep(double seconds);
    static pthread_t GetCurrentThreadID() { return PlatformThread::GetCurrentThreadID(); }
    static void SetCurrentThreadProcessor(int processor);
    static double GetThreadRunningTime(pthread_t thread);

    // The main thread: recorded during static construction and again by the
    // runtime initialisation (the same value CurrentThread reports).
    static pthread_t mainThreadId;

private:
    friend class PlatformThread;
    static void* RunThreadWrapper(void* thread);

    PlatformThread m_Thread;
    void* m_UserData;
    EntryFunction m_EntryPoint;
    // Written by one side and read by the other: sequentially consistent
    // stores, each followed by a full fence.
    std::atomic<bool> m_Running;
    std::atomic<bool> m_QuitRequested;
    // The priority is asked for by the owner and applied by the thread itself
    // when it starts: one lock over reading and applying it on both sides, so
    // the last request is the one in force.
    mutable std::mutex m_PriorityMutex;
    ThreadPriority m_Priority;
    const char* m_Name;
};
