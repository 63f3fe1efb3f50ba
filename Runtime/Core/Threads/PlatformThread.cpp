#include "Runtime/Core/Threads/PlatformThread.h"

#include <sched.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/BlockingRegion.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadHelper.h"

namespace
{
void LogThreadError(const char* message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kError);
}

const char* NameOf(const Thread* thread)
{
    return thread->GetName() ? thread->GetName() : "";
}

// Moves the thread to the target priority when it is not there already.
void ApplyPriority(pthread_t handle, int priority, int defaultPriority)
{
    int policy = 0;
    sched_param param;
    if (pthread_getschedparam(handle, &policy, &param) != 0)
        return;
    int target = PlatformThread::MapPriority(priority, sched_get_priority_min(policy),
                                             sched_get_priority_max(policy), defaultPriority);
    if (target == param.sched_priority)
        return;
    param.sched_priority = target;
    pthread_setschedparam(handle, policy, &param);
}
}

PlatformThread::PlatformThread()
    : m_Handle()
    , m_HasHandle(false)
    , m_DefaultPriority(0)
    , m_Processor(-1)
{
}

int PlatformThread::MapPriority(int priority, int policyMinimum, int policyMaximum, int defaultPriority)
{
    switch (priority)
    {
        case kHighPriority: return policyMaximum;
        case kNormalPriority: return defaultPriority;
        case kBelowNormalPriority: return policyMinimum + (defaultPriority - policyMinimum) / 2;
        default: return policyMinimum;
    }
}

bool PlatformThread::Create(Thread* thread, size_t stackSize, int processor)
{
    m_DefaultPriority = 0;
    m_Processor = processor;

    pthread_attr_t attributes;
    pthread_attr_t* usedAttributes = nullptr;
    if (stackSize != 0)
    {
        pthread_attr_init(&attributes);
        // A request below the system's minimum would be refused outright.
        if (stackSize < static_cast<size_t>(PTHREAD_STACK_MIN))
            stackSize = PTHREAD_STACK_MIN;
        pthread_attr_setstacksize(&attributes, stackSize);
        usedAttributes = &attributes;
    }

    // A new thread inherits the creating thread's scheduling, so its default
    // priority is read here, before it starts: the body may change its own
    // priority at once, and reads this value when it does.
    int policy = 0;
    sched_param param;
    if (pthread_getschedparam(pthread_self(), &policy, &param) == 0)
        m_DefaultPriority = param.sched_priority;

    // Set before the thread starts, so the body sees it without a race.
    m_HasHandle = true;
    int result = pthread_create(&m_Handle, usedAttributes, &Thread::RunThreadWrapper, thread);
    if (usedAttributes != nullptr)
        pthread_attr_destroy(&attributes);
    if (result != 0)
    {
        m_HasHandle = false;
        char message[512];
        snprintf(message, sizeof(message), "Could not create thread '%s': %s (error %d)",
                 NameOf(thread), strerror(result), result);
        LogThreadError(message);
        return false;
    }

    return true;
}

void PlatformThread::UpdatePriority(const Thread* thread) const
{
    if (m_HasHandle)
        ApplyPriority(m_Handle, thread->m_Priority, m_DefaultPriority);
}

void PlatformThread::Enter(const Thread* thread)
{
    // This runs on the new thread itself, so it is the calling thread the
    // processor and the priority asked for before the start apply to. The
    // creator does not apply the priority after the start: the body may be
    // changing it already.
    ThreadHelper::SetThreadProcessor(nullptr, m_Processor);
    if (thread->m_Priority != kNormalPriority)
        ApplyPriority(pthread_self(), thread->m_Priority, m_DefaultPriority);
}

void PlatformThread::Exit(const Thread* /*thread*/)
{
}

void PlatformThread::Join(const Thread* thread)
{
    bool joiningItself = m_HasHandle && pthread_equal(m_Handle, pthread_self());
    char message[512];
    if (joiningItself)
    {
        snprintf(message, sizeof(message), "***Thread '%s' tried to join itself!***", NameOf(thread));
        LogThreadError(message);
    }
    if (!m_HasHandle)
        return;
    // Joining itself can only fail with EDEADLK; that answer is given without
    // the call, and the thread is detached instead, since once the handle is
    // gone nobody could join it and the system would never reclaim it.
    int result = EDEADLK;
    if (!joiningItself)
    {
        ScopedBlockingRegion blocking;
        result = pthread_join(m_Handle, nullptr);
    }
    if (joiningItself)
        pthread_detach(m_Handle);
    if (result != 0)
    {
        snprintf(message, sizeof(message), "Error joining threads: %d", result);
        LogThreadError(message);
    }
    m_HasHandle = false;
}
