/*
 * Checks the order, ownership and timing of jobs in a process-wide queue. Jobs log a letter into a
 * Record on the test's stack, so each test must drain the queue before it returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Runtime/Core/Utilities/MessageLoop.h"

namespace
{
struct Record
{
    std::string order;
    int deleted = 0;
};

class AppendJob : public MessageLoopJobTypes::MessageLoopJob
{
public:
    AppendJob(Record& record, char letter, bool enqueueFollower = false)
        : m_Record(record), m_Letter(letter), m_EnqueueFollower(enqueueFollower) {}
    // Counting in the destructor shows that the loop, which owns a queued job, deletes it.
    ~AppendJob() override { ++m_Record.deleted; }
    void Execute() override
    {
        m_Record.order += m_Letter;
        if (m_EnqueueFollower)
            MessageLoop::Enqueue(new AppendJob(m_Record, static_cast<char>(m_Letter + 1)));
    }

private:
    Record& m_Record;
    char m_Letter;
    bool m_EnqueueFollower;
};
}

TEST(MessageLoop, RunsJobsInOrderAndDeletesEachAfterItRan)
{
    Record record;
    MessageLoop::Enqueue(new AppendJob(record, 'a'));
    // A null job is ignored: it neither runs nor stops the ones behind it.
    MessageLoop::Enqueue(nullptr);
    std::thread poster([&] {
        MessageLoop::Enqueue(new AppendJob(record, 'b'));
        MessageLoop::Enqueue(new AppendJob(record, 'c'));
    });
    // Joining first fixes the order and makes sure both jobs are queued.
    poster.join();
    MessageLoop::ExecuteQueuedJobs();
    EXPECT_EQ("abc", record.order);
    EXPECT_EQ(3, record.deleted);
    MessageLoop::ExecuteQueuedJobs();
    EXPECT_EQ("abc", record.order);
}

TEST(MessageLoop, JobsQueuedWhileRunningWaitForTheNextCall)
{
    Record record;
    // 'a' queues 'b' while it runs, yet 'x' runs first and 'b' waits for the second call.
    MessageLoop::Enqueue(new AppendJob(record, 'a', true));
    MessageLoop::Enqueue(new AppendJob(record, 'x'));
    MessageLoop::ExecuteQueuedJobs();
    EXPECT_EQ("ax", record.order);
    MessageLoop::ExecuteQueuedJobs();
    EXPECT_EQ("axb", record.order);
    EXPECT_EQ(3, record.deleted);
}
