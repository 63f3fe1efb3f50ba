// Jobs posted by any thread and run by the main thread, once per frame, in
// the order they were posted.
#pragma once

namespace MessageLoopJobTypes
{
    class MessageLoopJob
    {
    public:
        virtual ~MessageLoopJob() {}
        virtual void Execute() = 0;
    };
}

namespace MessageLoop
{
    // Takes ownership: the job is deleted right after it ran. Any thread.
    void Enqueue(MessageLoopJobTypes::MessageLoopJob* job);
    // Runs the jobs queued before the call; jobs they queue wait for the next call.
    void ExecuteQueuedJobs();
}
