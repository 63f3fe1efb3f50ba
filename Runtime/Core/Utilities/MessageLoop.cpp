#include "Runtime/Core/Utilities/MessageLoop.h"

#include <deque>

#include "Runtime/Core/Threads/Mutex.h"

namespace
{
typedef std::deque<MessageLoopJobTypes::MessageLoopJob*> JobQueue;

// Built on first use: jobs may be posted from static constructors.
struct SharedQueue
{
    Mutex lock;
    JobQueue jobs;
};

SharedQueue& GetSharedQueue()
{
    static SharedQueue s_Queue;
    return s_Queue;
}
}

void MessageLoop::Enqueue(MessageLoopJobTypes::MessageLoopJob* job)
{
    if (job == nullptr)
        return;
    SharedQueue& queue = GetSharedQueue();
    AutoLock lock(queue.lock);
    queue.jobs.push_back(job);
}

void MessageLoop::ExecuteQueuedJobs()
{
    SharedQueue& queue = GetSharedQueue();
    JobQueue taken;
    {
        AutoLock lock(queue.lock);
        taken.swap(queue.jobs);
    }
    // Without the lock: a job may post further jobs.
    for (MessageLoopJobTypes::MessageLoopJob* job : taken)
    {
        job->Execute();
        delete job;
    }
}
