// The POSIX side of an engine thread: the handle, the scheduling priority the
// thread was created with and the processor tag it asked for.
#pragma once

#include <pthread.h>
#include <cstddef>

class Thread;

enum ThreadPriority
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    // 3 is not used; anything but 1, 2 and 4 counts as the lowest priority.
    kHighPriority = 4
};

class PlatformThread
{
public:
    PlatformThread();

    // Starts the thread body with the Thread as its argument; false when the
    // system refused to create the thread (nothing is then running).
    bool Create(Thread* thread, size_t stackSize, int processor);
    // Moves a running thread to the scheduling priority its ThreadPriority maps
    // to. Called with the thread's priority lock held.
    void UpdatePriority(const Thread* thread) const;
    // Runs first on the new thread, with the thread's priority lock held.
    void Enter(const Thread* thread);
    void Exit(const Thread* thread);
    void Join(const Thread* thread);

    bool HasHandle() const { return m_HasHandle; }
    pthread_t GetHandle() const { return m_Handle; }
    int GetDefaultPriority() const { return m_DefaultPriority; }
    int GetProcessor() const { return m_Processor; }

    static pthread_t GetCurrentThreadID() { return pthread_self(); }

    // The scheduling priority a ThreadPriority stands for within a policy's
    // range. Normal gives back the priority the thread had when it was created.
    static int MapPriority(int priority, int policyMinimum, int policyMaximum, int defaultPriority);

private:
    pthread_t m_Handle;
    // pthread_t has no reserved "none" value, so its presence is kept apart.
    bool m_HasHandle;
    int m_DefaultPriority;
    int m_Processor;
};
