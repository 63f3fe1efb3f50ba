#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Tests/Core/Jobs/ConcurrencyTestSupport.h"

using concurrencytest::BoundedThread;
using concurrencytest::WaitUntil;

namespace
{
// A job that waits until the test opens the gate.
struct Gate
{
    std::atomic<bool> open{false};
    std::atomic<int> entered{0};
    std::atomic<int> left{0};
};

void WaitAtGate(void* data)
{
    Gate* gate = static_cast<Gate*>(data);
    gate->entered.fetch_add(1);
    WaitUntil([gate]() { return gate->open.load(); });
    gate->left.fetch_add(1);
}

struct ForEachRecord
{
    std::atomic<int> calls[16];
    std::atomic<int> total{0};
    std::atomic<int> combines{0};
    std::atomic<int> totalSeenByCombine{-1};
    ForEachRecord() { for (auto& c : calls) c = 0; }
};

void RecordIndex(void* data, unsigned index)
{
    ForEachRecord* record = static_cast<ForEachRecord*>(data);
    if (index < 16)
        record->calls[index].fetch_add(1);
    record->total.fetch_add(1);
}

void RecordCombine(void* data)
{
    ForEachRecord* record = static_cast<ForEachRecord*>(data);
    record->combines.fetch_add(1);
    record->totalSeenByCombine = record->total.load();
}

void Increment(void* data)
{
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
}

struct ThreadRecord
{
    std::atomic<int> count{0};
    std::atomic<int> offMainThread{0};
};

void RecordThread(void* data)
{
    ThreadRecord* record = static_cast<ThreadRecord*>(data);
    record->count.fetch_add(1);
    if (!pthread_equal(pthread_self(), Thread::mainThreadId))
        record->offMainThread.fetch_add(1);
}

void RecordThreadForEach(void* data, unsigned)
{
    RecordThread(data);
}

std::unique_ptr<JobQueue> MakeQueue(int workers)
{
    return std::unique_ptr<JobQueue>(new JobQueue(workers, 1, 3, "VezodWorker"));
}

class JobQueueWorkers : public ::testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P(WorkerCounts, JobQueueWorkers, ::testing::Values(0, 1, 4));
}

TEST_P(JobQueueWorkers, ForEachRunsEveryIndexOnceAndCombinesOnceAfterAll)
{
    std::unique_ptr<JobQueue> queue = MakeQueue(GetParam());
    ForEachRecord record;
    JobGroupID id = queue->ScheduleJobsForEach(RecordIndex, &record, 10, RecordCombine, JobGroupID(),
                                               JobQueue::kNormalJobQueuePriority);
    queue->WaitForJobGroup(id, false);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(1, record.calls[i].load()) << "index " << i;
    EXPECT_EQ(0, record.calls[10].load());
    EXPECT_EQ(1, record.combines.load());
    EXPECT_EQ(10, record.totalSeenByCombine.load());
    EXPECT_TRUE(queue->HasJobGroupCompleted(id));
}

TEST_P(JobQueueWorkers, DependentGroupStartsOnlyAfterItsDependencyCompleted)
{
    std::unique_ptr<JobQueue> queue = MakeQueue(GetParam());
    struct Chain
    {
        std::atomic<int> firstDone{0};
        std::atomic<int> secondSawFirstDone{-1};
    } chain;
    JobFunc first = [](void* data) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        static_cast<Chain*>(data)->firstDone = 1;
    };
    JobFunc second = [](void* data) {
        Chain* c = static_cast<Chain*>(data);
        c->secondSawFirstDone = c->firstDone.load();
    };
    JobGroupID a = queue->ScheduleJob(first, &chain, JobGroupID(), JobQueue::kNormalJobQueuePriority);
    JobGroupID b = queue->ScheduleJob(second, &chain, a, JobQueue::kNormalJobQueuePriority);
    queue->WaitForJobGroup(b, false);
    EXPECT_EQ(1, chain.secondSawFirstDone.load());
    EXPECT_TRUE(queue->HasJobGroupCompleted(a));
}

TEST_P(JobQueueWorkers, HighPriorityGroupsRunAndComplete)
{
    std::unique_ptr<JobQueue> queue = MakeQueue(GetParam());
    ForEachRecord record;
    JobGroupID id = queue->ScheduleJobsForEach(RecordIndex, &record, 12, RecordCombine, JobGroupID(),
                                               JobQueue::kHighJobQueuePriority);
    queue->WaitForJobGroup(id, false);
    EXPECT_EQ(12, record.total.load());
    EXPECT_EQ(1, record.combines.load());
}

TEST(JobQueue, WithoutWorkersEveryJobRunsOnTheWaitingThread)
{
    std::unique_ptr<JobQueue> queue = MakeQueue(0);
    ThreadRecord record;
    JobGroupID plain = queue->ScheduleJob(RecordThread, &record, JobGroupID(), JobQueue::kNormalJobQueuePriority);
    JobGroupID forEach = queue->ScheduleJobsForEach(RecordThreadForEach, &record, 7, nullptr, plain,
                                                    JobQueue::kNormalJobQueuePriority);
    JobGroupID high = queue->ScheduleJobsForEach(RecordThreadForEach, &record, 3, nullptr, JobGroupID(),
                                                 JobQueue::kHighJobQueuePriority);
    JobGroupID main = queue->ScheduleJob(RecordThread, &record, JobGroupID(), JobQueue::kMainThreadJobQueuePriority);
    // Nothing runs before someone waits.
    EXPECT_EQ(0, record.count.load());
    EXPECT_FALSE(queue->HasJobGroupCompleted(forEach));
    queue->WaitForJobGroup(forEach, false);  // runs its dependency too
    EXPECT_TRUE(queue->HasJobGroupCompleted(plain));
    queue->WaitForJobGroup(high, false);
    queue->WaitForJobGroup(main, false);
    EXPECT_EQ(12, record.count.load());
    EXPECT_EQ(0, record.offMainThread.load());
}

TEST(JobQueue, CompletionIsVisibleOnlyAfterTheCompletionFunctionAndSurvivesReuse)
{
    std::unique_ptr<JobQueue> queue = MakeQueue(0);
    struct Probe
    {
        JobQueue* queue;
        JobGroupID id;
        std::atomic<int> completedInsideCombine{-1};
    } probe;
    probe.queue = queue.get();
    JobFunc combine = [](void* data) {
        Probe* p = static_cast<Probe*>(data);
        p->completedInsideCombine = p->queue->HasJobGroupCompleted(p->id) ? 1 : 0;
    };
    JobForEachFunc nothing = [](void*, unsigned) {};
    JobGroup* group = queue->CreateJobsForEach(nothing, &probe, 3, combine, JobGroupID());
    probe.id = queue->ScheduleGroup(group, JobQueue::kNormalJobQueuePriority);
    EXPECT_FALSE(queue->HasJobGroupCompleted(probe.id));
    queue->WaitForJobGroup(probe.id, false);
    EXPECT_EQ(0, probe.completedInsideCombine.load());
    EXPECT_TRUE(queue->HasJobGroupCompleted(probe.id));

    // The record goes back to the pool and is the next one handed out.
    std::atomic<int> runs{0};
    JobGroup* reused = queue->CreateJob(Increment, &runs, JobGroupID());
    ASSERT_EQ(group, reused);
    JobGroupID next = queue->ScheduleGroup(reused, JobQueue::kNormalJobQueuePriority);
    EXPECT_TRUE(queue->HasJobGroupCompleted(probe.id));
    EXPECT_FALSE(queue->HasJobGroupCompleted(next));
    queue->WaitForJobGroup(probe.id, false);  // an old ID does not wait for the new use
    EXPECT_EQ(0, runs.load());
    queue->WaitForJobGroup(next, false);
    EXPECT_EQ(1, runs.load());
}

TEST(JobQueue, GroupIsNotCompleteWhileItsJobsRun)
{
    std::unique_ptr<JobQueue> queue = MakeQueue(2);
    Gate gate;
    JobGroupID id = queue->ScheduleJob(WaitAtGate, &gate, JobGroupID(), JobQueue::kNormalJobQueuePriority);
    ASSERT_TRUE(WaitUntil([&gate]() { return gate.entered.load() == 1; }));
    EXPECT_FALSE(queue->HasJobGroupCompleted(id));
    gate.open = true;
    ASSERT_TRUE(WaitUntil([&]() { return queue->HasJobGroupCompleted(id); }));
    EXPECT_EQ(1, gate.left.load());
}

TEST(JobQueue, GroupWithoutJobsGivesANullIDThatCountsAsDone)
{
    std::unique_ptr<JobQueue> queue = MakeQueue(1);
    JobGroupID id = queue->ScheduleGroup(queue->CreateGroup(0, JobGroupID()), JobQueue::kNormalJobQueuePriority);
    EXPECT_TRUE(id.IsNull());
    EXPECT_TRUE(queue->HasJobGroupCompleted(id));
    queue->WaitForJobGroup(id, false);
}

TEST(JobQueue, MainThreadGroupWaitsForTheMainThread)
{
    std::unique_ptr<JobQueue> queue = MakeQueue(2);
    ThreadRecord record;
    JobGroupID first = queue->ScheduleJob(RecordThread, &record, JobGroupID(), JobQueue::kMainThreadJobQueuePriority);
    JobGroupID second = queue->ScheduleJob(RecordThread, &record, JobGroupID(), JobQueue::kMainThreadJobQueuePriority);
    // Workers are idle and awake enough to have taken anything they could.
    std::atomic<int> probe{0};
    queue->WaitForJobGroup(queue->ScheduleJob(Increment, &probe, JobGroupID(), JobQueue::kNormalJobQueuePriority), false);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(0, record.count.load());
    EXPECT_FALSE(queue->HasJobGroupCompleted(first));

    EXPECT_TRUE(queue->ExecuteOneJobOnMainThread());
    EXPECT_EQ(1, record.count.load());
    EXPECT_TRUE(queue->HasJobGroupCompleted(first));
    queue->WaitForJobGroup(second, false);
    EXPECT_EQ(2, record.count.load());
    EXPECT_EQ(0, record.offMainThread.load());
    EXPECT_FALSE(queue->ExecuteOneJobOnMainThread());
}

TEST(JobQueue, OtherThreadWaitingForAMainThreadGroupReturnsOnceTheMainThreadRanIt)
{
    std::unique_ptr<JobQueue> queue = MakeQueue(1);
    ThreadRecord record;
    JobGroupID id = queue->ScheduleJob(RecordThread, &record, JobGroupID(), JobQueue::kMainThreadJobQueuePriority);
    JobQueue* q = queue.get();
    BoundedThread waiter([q, id]() { q->WaitForJobGroup(id, false); });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(0, record.count.load());
    EXPECT_TRUE(queue->ExecuteOneJobOnMainThread());
    ASSERT_TRUE(waiter.Finished());
    EXPECT_EQ(0, record.offMainThread.load());
}

TEST(JobQueue, WaitingMainThreadHelpsWithMainThreadJobsWhenAsked)
{
    std::unique_ptr<JobQueue> queue = MakeQueue(1);
    Gate gate;
    ThreadRecord record;
    JobGroupID blocked = queue->ScheduleJob(WaitAtGate, &gate, JobGroupID(), JobQueue::kNormalJobQueuePriority);
    ASSERT_TRUE(WaitUntil([&gate]() { return gate.entered.load() == 1; }));
    JobGroupID mainJob = queue->ScheduleJob(RecordThread, &record, JobGroupID(), JobQueue::kMainThreadJobQueuePriority);
    std::thread opener([&gate, &record]() {
        WaitUntil([&record]() { return record.count.load() == 1; }, 5.0);
        gate.open = true;
    });
    queue->WaitForJobGroup(blocked, true);
    opener.join();
    EXPECT_EQ(1, record.count.load());
    EXPECT_TRUE(queue->HasJobGroupCompleted(mainJob));
}

// The one worker is stuck in a job; the main thread, waiting for a second
// group, takes that group's jobs from the list and runs them all itself.
TEST(JobQueue, WaitingThreadStealsAndRunsTheJobsWhileWorkersAreBusy)
{
    std::unique_ptr<JobQueue> queue = MakeQueue(1);
    Gate gate;
    JobGroupID blocked = queue->ScheduleJob(WaitAtGate, &gate, JobGroupID(), JobQueue::kNormalJobQueuePriority);
    ASSERT_TRUE(WaitUntil([&gate]() { return gate.entered.load() == 1; }));
    ThreadRecord record;
    JobGroupID work = queue->ScheduleJobsForEach(RecordThreadForEach, &record, 8, nullptr, JobGroupID(),
                                                 JobQueue::kNormalJobQueuePriority);
    queue->WaitForJobGroup(work, false);
    EXPECT_EQ(8, record.count.load());
    EXPECT_EQ(0, record.offMainThread.load());
    EXPECT_FALSE(queue->HasJobGroupCompleted(blocked));
    gate.open = true;
    queue->WaitForJobGroup(blocked, false);
}

// A group the waiter takes while the workers are busy must not leave its
// queue entry (and with it the record) behind: a waiter that runs each group
// itself, round after round, would otherwise hold one more record per group
// for as long as the workers stay busy. Each round waits for its second
// group first (out of turn) and then for the first (which is at the front).
TEST(JobQueue, GroupsTheWaiterRanLeaveNoQueueEntriesBehind)
{
    std::unique_ptr<JobQueue> queue = MakeQueue(1);
    Gate gate;
    JobGroupID blocked = queue->ScheduleJob(WaitAtGate, &gate, JobGroupID(), JobQueue::kNormalJobQueuePriority);
    ASSERT_TRUE(WaitUntil([&gate]() { return gate.entered.load() == 1; }));
    const int kRounds = 200;
    std::atomic<int> runs{0};
    std::set<JobGroup*> records;
    for (int round = 0; round < kRounds; ++round)
    {
        JobGroup* first = queue->CreateJob(Increment, &runs, JobGroupID());
        JobGroup* second = queue->CreateJob(Increment, &runs, JobGroupID());
        records.insert(first);
        records.insert(second);
        JobGroupID a = queue->ScheduleGroup(first, JobQueue::kNormalJobQueuePriority);
        JobGroupID b = queue->ScheduleGroup(second, JobQueue::kNormalJobQueuePriority);
        queue->WaitForJobGroup(b, false);
        queue->WaitForJobGroup(a, false);
        ASSERT_EQ(2 * (round + 1), runs.load());
    }
    // The same few records go round (one per group would be 400).
    EXPECT_LE(records.size(), 8u);
    EXPECT_FALSE(queue->HasJobGroupCompleted(blocked));
    gate.open = true;
    queue->WaitForJobGroup(blocked, false);
}

// A thread keeps the records it recycled; when it ends they must go back to
// the pools, or every short-lived thread that scheduled jobs (a loading
// thread, say) would strand a few and the pools would make new ones for the
// next thread.
TEST(JobQueue, RecordsOfAThreadThatEndedGoBackToThePools)
{
    std::unique_ptr<JobQueue> queue = MakeQueue(0);
    JobQueue* q = queue.get();
    std::set<JobGroup*> records;
    std::atomic<int> runs{0};
    for (int i = 0; i < 100; ++i)
    {
        JobGroup* used = nullptr;
        std::thread thread([q, &runs, &used]() {
            used = q->CreateJob(Increment, &runs, JobGroupID());
            q->WaitForJobGroup(q->ScheduleGroup(used, JobQueue::kNormalJobQueuePriority), false);
        });
        thread.join();
        records.insert(used);
    }
    EXPECT_EQ(100, runs.load());
    // Each thread takes what the one before handed back (100 without).
    EXPECT_LE(records.size(), 2u);
}

TEST(JobQueue, WorkersStealFromEachOtherThroughTheStack)
{
    std::unique_ptr<JobQueue> queue = MakeQueue(3);
    Gate gate;
    // One group of three gate jobs: whoever takes the group runs one and puts
    // two on the stack, where the other workers must find them.
    JobGroupID id = queue->ScheduleJobsForEach([](void* data, unsigned) { WaitAtGate(data); }, &gate, 3, nullptr,
                                               JobGroupID(), JobQueue::kNormalJobQueuePriority);
    EXPECT_TRUE(WaitUntil([&gate]() { return gate.entered.load() == 3; }));
    gate.open = true;
    queue->WaitForJobGroup(id, false);
    EXPECT_EQ(3, gate.left.load());
}

TEST(JobQueue, ShutdownWhenIdleFinishesTheQueuedWork)
{
    std::unique_ptr<JobQueue> queue = MakeQueue(2);
    std::atomic<int> runs{0};
    for (int i = 0; i < 200; ++i)
        queue->ScheduleJobsForEach([](void* data, unsigned) { Increment(data); }, &runs, 5, nullptr, JobGroupID(),
                                   JobQueue::kNormalJobQueuePriority);
    queue->Shutdown(JobQueue::kShutdownWhenIdle);
    EXPECT_EQ(1000, runs.load());
}

TEST(JobQueue, ShutdownImmediatelyStopsWorkersAfterTheirCurrentJob)
{
    std::unique_ptr<JobQueue> queue = MakeQueue(1);
    Gate* gate = new Gate;
    queue->ScheduleJob(WaitAtGate, gate, JobGroupID(), JobQueue::kNormalJobQueuePriority);
    ASSERT_TRUE(WaitUntil([gate]() { return gate->entered.load() == 1; }));
    std::atomic<int>* runs = new std::atomic<int>(0);
    for (int i = 0; i < 10; ++i)
        queue->ScheduleJob(Increment, runs, JobGroupID(), JobQueue::kNormalJobQueuePriority);
    JobQueue* q = queue.get();
    BoundedThread stopper([q]() { q->Shutdown(JobQueue::kShutdownImmediately); });
    // The gate opens only once the shutdown is requested: a fixed sleep lost that
    // race on a loaded machine and let the worker take the queued jobs.
    ASSERT_TRUE(WaitUntil([q]() { return q->GetShutdownMode() == JobQueue::kShutdownImmediately; }));
    gate->open = true;
    ASSERT_TRUE(stopper.Finished());
    EXPECT_EQ(1, gate->left.load());
    EXPECT_EQ(0, runs->load());
    delete runs;
    delete gate;
}

TEST(JobQueue, WorkerCountIsPhysicalCoresMinusOneUpTo128)
{
    struct Case { int cores; int workers; };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {8, 7}, {129, 128}, {512, 128}};
    for (const Case& c : cases)
        EXPECT_EQ(c.workers, JobQueueWorkerCountForProcessors(c.cores)) << c.cores << " cores";
    EXPECT_EQ(128, MakeQueue(1000)->GetWorkerCount());
}

// A lost wake-up leaves a job in the queue while every worker sleeps. The main
// thread here never helps with a queued job or a worker's offer (it only
// polls), so each must be run by a worker that was woken for it, or by a
// worker that watched the queues when it was scheduled (no sleeper is woken
// then); rounds alternate between workers that just went to sleep, workers
// that are about to, and workers that watch. The job is queued, offered to
// its waiter or offered to a worker, in turn. An offer to its waiter wakes
// nobody: its waiter comes at a moment swept across the offer's time, and
// the job runs once, whether a worker that was awake took it or the waiter.
TEST(JobQueue, StressNoWakeUpIsLost)
{
    const int kRounds = 4000;
    for (int workers : {1, 3})
    {
        std::unique_ptr<JobQueue> queue = MakeQueue(workers);
        std::atomic<int> runs{0};
        for (int round = 0; round < kRounds; ++round)
        {
            JobGroupID id;
            switch (round % 3)
            {
                case 0: id = queue->ScheduleJob(Increment, &runs, JobGroupID(), JobQueue::kNormalJobQueuePriority); break;
                case 1: id = queue->ScheduleGroupForWaiter(queue->CreateJob(Increment, &runs, JobGroupID())); break;
                default: id = queue->ScheduleGroupForWorker(queue->CreateJob(Increment, &runs, JobGroupID()), round % workers); break;
            }
            if (round % 3 == 1)
            {
                const auto offered = std::chrono::steady_clock::now();
                while (std::chrono::steady_clock::now() - offered < std::chrono::nanoseconds((round / 3) % 5 * JobQueue::kOfferNanoseconds / 2))
                {
                }
                queue->WaitForJobGroup(id, false);
            }
            bool done = WaitUntil([&]() { return queue->HasJobGroupCompleted(id); }, 20.0);
            ASSERT_TRUE(done) << "round " << round << " with " << workers << " workers";
            if (round % 4 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(50 + round % 200));
        }
        EXPECT_EQ(kRounds, runs.load());
    }
}

TEST(JobQueue, StressSeveralThreadsScheduleAndWaitAtOnce)
{
    std::unique_ptr<JobQueue> queue = MakeQueue(3);
    JobQueue* q = queue.get();
    std::atomic<int> runs{0};
    std::vector<std::unique_ptr<BoundedThread>> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back(new BoundedThread([q, &runs, t]() {
            for (int i = 0; i < 300; ++i)
            {
                JobGroupID a = q->ScheduleJobsForEach([](void* data, unsigned) { Increment(data); }, &runs, 1 + i % 4,
                                                      nullptr, JobGroupID(), JobQueue::kNormalJobQueuePriority);
                JobGroupID b = q->ScheduleJob(Increment, &runs, a,
                                              (i + t) % 2 ? JobQueue::kHighJobQueuePriority : JobQueue::kNormalJobQueuePriority);
                if (i % 2)
                    q->WaitForJobGroup(a, false);
                q->WaitForJobGroup(b, false);
            }
        }));
    for (auto& producer : producers)
        ASSERT_TRUE(producer->Finished());
    int expected = 0;
    for (int i = 0; i < 300; ++i)
        expected += 1 + i % 4 + 1;
    EXPECT_EQ(4 * expected, runs.load());
}

// ---- Groups offered to one worker ----

namespace
{
struct WorkerRecord
{
    std::atomic<int> worker{-2};
    std::atomic<int64_t> ranAt{0};
};

int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void RecordWorker(void* data)
{
    WorkerRecord* record = static_cast<WorkerRecord*>(data);
    record->ranAt = SteadyNanoseconds();
    record->worker = JobQueue::CurrentWorkerIndex();
}

// The worker that runs a plain job, found by running one.
// A job that holds its worker until it is let go.
struct HeldJob
{
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
};

void RunHeld(void* userData)
{
    HeldJob& job = *static_cast<HeldJob*>(userData);
    job.started.store(true);
    while (!job.release.load())
    {
    }
}

int SomeWorkerIndex(JobQueue& queue)
{
    WorkerRecord record;
    queue.WaitForJobGroup(queue.ScheduleJob(RecordWorker, &record, JobGroupID(), JobQueue::kNormalJobQueuePriority), false);
    return record.worker.load();
}
}

// A job queued just as the watch of the worker that ran the last job ends,
// while the other workers sleep: the watcher is claimed for it instead of a
// sleeper being woken, so it must see the job itself, whether its last look
// came before or after the job was queued. The moments are swept across the
// end of the watch; the main thread only polls.
TEST(JobQueue, AJobQueuedAsTheWatchEndsIsRunByTheWatcher)
{
    std::unique_ptr<JobQueue> queue = MakeQueue(3);
    std::atomic<int> runs{0};
    const int kRounds = 3000;
    for (int round = 0; round < kRounds; ++round)
    {
        JobGroupID id = queue->ScheduleJob(Increment, &runs, JobGroupID(), JobQueue::kNormalJobQueuePriority);
        ASSERT_TRUE(WaitUntil([&]() { return queue->HasJobGroupCompleted(id); }, 20.0)) << "round " << round;
        const int64_t finished = SteadyNanoseconds();
        const int64_t gap = JobQueue::kIdleWatchNanoseconds - 5000 + (round % 100) * 100;
        while (SteadyNanoseconds() - finished < gap)
        {
        }
    }
    JobGroupID last = queue->ScheduleJob(Increment, &runs, JobGroupID(), JobQueue::kNormalJobQueuePriority);
    ASSERT_TRUE(WaitUntil([&]() { return queue->HasJobGroupCompleted(last); }, 20.0));
    EXPECT_EQ(kRounds + 1, runs.load());
}

TEST(JobQueue, CurrentWorkerIndexNamesEachWorkerOnceAndNoOtherThread)
{
    EXPECT_EQ(-1, JobQueue::CurrentWorkerIndex());
    std::unique_ptr<JobQueue> queue = MakeQueue(4);
    std::set<int> seen;
    for (int round = 0; round < 200 && seen.size() < 4; ++round)
    {
        const int worker = SomeWorkerIndex(*queue);
        // The waiting thread may take the job itself.
        EXPECT_GE(worker, -1);
        EXPECT_LT(worker, 4);
        if (worker >= 0)
            seen.insert(worker);
    }
    EXPECT_EQ(-1, JobQueue::CurrentWorkerIndex());
}

// A worker takes its own offer before the queued groups: held at a gate while
// a plain group is queued and then another offered to it, it runs the
// offered one first once the gate opens, though it was scheduled last. The
// test thread only watches, so nobody else takes either.
TEST(JobQueue, AWorkerRunsItsOfferBeforeTheQueuedGroups)
{
    std::unique_ptr<JobQueue> queue = MakeQueue(1);
    Gate gate;
    WorkerRecord busy;
    std::pair<Gate*, WorkerRecord*> holder(&gate, &busy);
    JobGroupID blocked = queue->ScheduleJob(
        [](void* data) {
            auto* pair = static_cast<std::pair<Gate*, WorkerRecord*>*>(data);
            RecordWorker(pair->second);
            WaitAtGate(pair->first);
        },
        &holder, JobGroupID(), JobQueue::kNormalJobQueuePriority);
    ASSERT_TRUE(WaitUntil([&gate]() { return gate.entered.load() == 1; }));
    struct Order
    {
        std::atomic<int> next{0};
        std::atomic<int> plain{-1};
        std::atomic<int> offered{-1};
    } order;
    JobGroupID plain = queue->ScheduleJob([](void* data) { auto* o = static_cast<Order*>(data); o->plain = o->next.fetch_add(1); }, &order,
                                          JobGroupID(), JobQueue::kNormalJobQueuePriority);
    JobGroupID offered = queue->ScheduleGroupForWorker(
        queue->CreateJob([](void* data) { auto* o = static_cast<Order*>(data); o->offered = o->next.fetch_add(1); }, &order, JobGroupID()),
        busy.worker.load());
    gate.open = true;
    ASSERT_TRUE(WaitUntil([&]() { return queue->HasJobGroupCompleted(plain) && queue->HasJobGroupCompleted(offered); }));
    EXPECT_EQ(0, order.offered.load());
    EXPECT_EQ(1, order.plain.load());
    queue->WaitForJobGroup(blocked, false);
}

// While its worker is busy (awake) the group waits out the offer's time, then
// another worker or the waiting thread runs it; the busy worker is not waited for.
TEST(JobQueue, AnOfferToABusyWorkerGoesToAnotherThreadOnceItsTimeRanOut)
{
    std::unique_ptr<JobQueue> queue = MakeQueue(2);
    Gate gate;
    WorkerRecord busy;
    auto holdGate = [](void* data) {
        auto* pair = static_cast<std::pair<Gate*, WorkerRecord*>*>(data);
        RecordWorker(pair->second);
        WaitAtGate(pair->first);
    };
    std::pair<Gate*, WorkerRecord*> holder(&gate, &busy);
    JobGroupID blocked = queue->ScheduleJob(holdGate, &holder, JobGroupID(), JobQueue::kNormalJobQueuePriority);
    ASSERT_TRUE(WaitUntil([&gate]() { return gate.entered.load() == 1; }));
    const int worker = busy.worker.load();
    ASSERT_GE(worker, 0);

    struct Case
    {
        const char* name;
        bool waiterWaits;   // the test thread waits for the group, or lets the other worker take it
    };
    for (const Case& c : {Case{"taken by the other worker", false}, Case{"taken by the waiting thread", true}})
    {
        WorkerRecord record;
        const int64_t offered = SteadyNanoseconds();
        JobGroupID id = queue->ScheduleGroupForWorker(queue->CreateJob(RecordWorker, &record, JobGroupID()), worker);
        if (c.waiterWaits)
            queue->WaitForJobGroup(id, false);
        else
            ASSERT_TRUE(WaitUntil([&]() { return queue->HasJobGroupCompleted(id); })) << c.name;
        EXPECT_NE(worker, record.worker.load()) << c.name;
        EXPECT_GE(record.ranAt.load() - offered, JobQueue::kOfferNanoseconds) << c.name;
    }
    EXPECT_FALSE(queue->HasJobGroupCompleted(blocked));
    gate.open = true;
    queue->WaitForJobGroup(blocked, false);
}

// Where no offer can be made the group is queued as any other: no workers, a
// worker index outside the workers, or a worker that still holds an offer.
TEST(JobQueue, AGroupThatCannotBeOfferedIsQueued)
{
    struct Case
    {
        const char* name;
        int workers;
        int offerTo;
        bool occupied;
    };
    for (const Case& c : {Case{"no workers", 0, 0, false}, Case{"below the workers", 2, -1, false}, Case{"past the workers", 2, 2, false},
                          Case{"the worker holds an offer", 2, -1, true}})
    {
        std::unique_ptr<JobQueue> queue = MakeQueue(c.workers);
        Gate gate;
        WorkerRecord busy;
        std::pair<Gate*, WorkerRecord*> holder(&gate, &busy);
        JobGroupID blocked;
        int offerTo = c.offerTo;
        if (c.occupied)
        {
            // The worker is held, and the offer it holds waits out its time.
            blocked = queue->ScheduleJob(
                [](void* data) {
                    auto* pair = static_cast<std::pair<Gate*, WorkerRecord*>*>(data);
                    RecordWorker(pair->second);
                    WaitAtGate(pair->first);
                },
                &holder, JobGroupID(), JobQueue::kNormalJobQueuePriority);
            ASSERT_TRUE(WaitUntil([&gate]() { return gate.entered.load() == 1; })) << c.name;
            offerTo = busy.worker.load();
        }
        WorkerRecord first, second;
        JobGroupID a = c.occupied ? queue->ScheduleGroupForWorker(queue->CreateJob(RecordWorker, &first, JobGroupID()), offerTo) : JobGroupID();
        JobGroupID b = queue->ScheduleGroupForWorker(queue->CreateJob(RecordWorker, &second, JobGroupID()), offerTo);
        queue->WaitForJobGroup(b, false);
        EXPECT_NE(-2, second.worker.load()) << c.name;
        if (c.occupied)
        {
            // The held worker is held until the end: another thread ran both.
            queue->WaitForJobGroup(a, false);
            EXPECT_NE(offerTo, first.worker.load()) << c.name;
            EXPECT_NE(offerTo, second.worker.load()) << c.name;
            gate.open = true;
            queue->WaitForJobGroup(blocked, false);
        }
    }
}

// A group offered to its waiter is left to the thread that waits for it:
// no worker runs it before the offer's time ran out, also not a worker whose
// job depends on it, while nobody waits for it. The test thread comes to wait
// a little later than at once, so that a worker that took the group at once
// would be seen. Where nobody waits, a worker that is awake when the offer is
// made takes it once its time ran out (the offer wakes no sleeping worker):
// the worker is held in a job across the offer, so that it is awake however
// slowly this thread runs.
TEST(JobQueue, AGroupOfferedToItsWaiterIsLeftToItForTheOffersTime)
{
    struct Case
    {
        const char* name;
        bool waits;       // the test thread waits for the group, or lets a worker take it
        bool dependent;   // a worker runs a job that depends on the group meanwhile
    };
    for (const Case& c : {Case{"waited for", true, false}, Case{"waited for, a job depending on it", true, true},
                          Case{"nobody waits", false, false}})
    {
        std::unique_ptr<JobQueue> queue = MakeQueue(1);
        // The worker ran a job just now, so it watches the queues.
        for (int tries = 0; tries < 1000 && SomeWorkerIndex(*queue) != 0; ++tries)
        {
        }
        HeldJob held;
        JobGroupID holding;
        if (!c.waits)
        {
            holding = queue->ScheduleJob(RunHeld, &held, JobGroupID(), JobQueue::kNormalJobQueuePriority);
            ASSERT_TRUE(WaitUntil([&]() { return held.started.load(); })) << c.name;
        }
        WorkerRecord record, dependentRecord;
        const int64_t offered = SteadyNanoseconds();
        JobGroupID id = queue->ScheduleGroupForWaiter(queue->CreateJob(RecordWorker, &record, JobGroupID()));
        held.release.store(true);
        JobGroupID dependent = c.dependent ? queue->ScheduleJob(RecordWorker, &dependentRecord, id, JobQueue::kNormalJobQueuePriority) : JobGroupID();
        if (c.waits)
        {
            while (SteadyNanoseconds() - offered < JobQueue::kOfferNanoseconds / 2)
            {
            }
            queue->WaitForJobGroup(id, false);
        }
        else
            ASSERT_TRUE(WaitUntil([&]() { return queue->HasJobGroupCompleted(id); })) << c.name;
        if (record.worker.load() >= 0)
        {
            EXPECT_GE(record.ranAt.load() - offered, JobQueue::kOfferNanoseconds) << c.name << ": a worker took it before its time";
        }
        if (!c.waits)
        {
            EXPECT_EQ(0, record.worker.load()) << c.name;
            queue->WaitForJobGroup(holding, false);
        }
        if (c.dependent)
        {
            queue->WaitForJobGroup(dependent, false);
            EXPECT_GE(dependentRecord.ranAt.load(), record.ranAt.load()) << c.name;
        }
    }
}

// A group held for its waiter is in no queue: the workers run other groups
// one after the other beside it and never take it. It runs once, on the
// thread that waits for it, or on the worker that runs a job depending on
// it, before that job.
TEST(JobQueue, AGroupHeldForItsWaiterRunsOnlyWhereItIsWaitedFor)
{
    for (bool dependentOnWorker : {false, true})
    {
        const char* name = dependentOnWorker ? "a worker's job depends on it" : "waited for";
        std::unique_ptr<JobQueue> queue = MakeQueue(2);
        WorkerRecord held, dependent;
        JobGroupID id = queue->HoldGroupForWaiter(queue->CreateJob(RecordWorker, &held, JobGroupID()));
        std::atomic<int> runs{0};
        for (int i = 0; i < 200; ++i)
        {
            JobGroupID other = queue->ScheduleJob(Increment, &runs, JobGroupID(), JobQueue::kNormalJobQueuePriority);
            ASSERT_TRUE(WaitUntil([&]() { return queue->HasJobGroupCompleted(other); })) << name;
        }
        EXPECT_FALSE(queue->HasJobGroupCompleted(id)) << name;
        EXPECT_EQ(-2, held.worker.load()) << name;
        if (dependentOnWorker)
        {
            JobGroupID after = queue->ScheduleJob(RecordWorker, &dependent, id, JobQueue::kNormalJobQueuePriority);
            ASSERT_TRUE(WaitUntil([&]() { return queue->HasJobGroupCompleted(after); })) << name;
            EXPECT_TRUE(queue->HasJobGroupCompleted(id)) << name;
            EXPECT_GE(held.worker.load(), 0) << name;
            EXPECT_EQ(held.worker.load(), dependent.worker.load()) << name;
            EXPECT_LE(held.ranAt.load(), dependent.ranAt.load()) << name;
        }
        else
        {
            queue->WaitForJobGroup(id, false);
            EXPECT_EQ(-1, held.worker.load()) << name;
        }
    }
}

// Where it cannot be offered the group is queued, and every group runs once:
// no workers, or more groups offered to waiters at once than there are offers.
TEST(JobQueue, GroupsOfferedToWaitersBeyondTheOffersAreQueued)
{
    for (int workers : {0, 2})
    {
        std::unique_ptr<JobQueue> queue = MakeQueue(workers);
        std::atomic<int> runs[JobQueue::kWaiterOfferCount + 3] = {};
        std::vector<JobGroupID> ids;
        for (std::atomic<int>& count : runs)
            ids.push_back(queue->ScheduleGroupForWaiter(queue->CreateJob(Increment, &count, JobGroupID())));
        // Waited for in the opposite order.
        for (auto it = ids.rbegin(); it != ids.rend(); ++it)
            queue->WaitForJobGroup(*it, false);
        int wrong = 0;
        for (std::atomic<int>& count : runs)
            wrong += count.load() != 1 ? 1 : 0;
        EXPECT_EQ(0, wrong) << workers << " workers";
    }
}

// A job whose dependency runs on another thread longer than the watch with
// pauses lasts runs once, after it.
TEST(JobQueue, AJobWaitsOutADependencyThatRunsLongerThanTheWatch)
{
    std::unique_ptr<JobQueue> queue = MakeQueue(2);
    Gate gate;
    WorkerRecord held, after;
    std::pair<Gate*, WorkerRecord*> holder(&gate, &held);
    JobGroupID blocked = queue->ScheduleJob(
        [](void* data) {
            auto* pair = static_cast<std::pair<Gate*, WorkerRecord*>*>(data);
            WaitAtGate(pair->first);
            RecordWorker(pair->second);
        },
        &holder, JobGroupID(), JobQueue::kNormalJobQueuePriority);
    ASSERT_TRUE(WaitUntil([&gate]() { return gate.entered.load() == 1; }));
    JobGroupID dependent = queue->ScheduleJob(RecordWorker, &after, blocked, JobQueue::kNormalJobQueuePriority);
    const int64_t start = SteadyNanoseconds();
    while (SteadyNanoseconds() - start < 2 * queue->GetDependencyWatchNanoseconds())
    {
    }
    EXPECT_FALSE(queue->HasJobGroupCompleted(dependent));
    gate.open = true;
    queue->WaitForJobGroup(dependent, false);
    EXPECT_GE(after.ranAt.load(), held.ranAt.load());
}

// Workers that fit beside the thread that made the queue watch a dependency
// for the long while; a queue whose threads outnumber the processors it may
// run on keeps the short watch, so that the thread it waits for gets back a
// shared processor soon.
TEST(JobQueue, TheDependencyWatchIsShortOnlyWhereTheQueuesThreadsOutnumberTheProcessors)
{
    cpu_set_t original;
    CPU_ZERO(&original);
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(original), &original));
    std::vector<int> processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &original))
            processors.push_back(cpu);
    struct Case
    {
        int processors;
        int workers;
        int64_t watch;
    };
    const Case cases[] = {
        {1, 0, JobQueue::kDependencyWatchNanoseconds},
        {1, 1, JobQueue::kCrowdedDependencyWatchNanoseconds},
        {2, 1, JobQueue::kDependencyWatchNanoseconds},
        {2, 3, JobQueue::kCrowdedDependencyWatchNanoseconds},
    };
    for (const Case& c : cases)
    {
        if (c.processors > int(processors.size()))
            continue;
        cpu_set_t pinned;
        CPU_ZERO(&pinned);
        for (int i = 0; i < c.processors; ++i)
            CPU_SET(processors[i], &pinned);
        ASSERT_EQ(0, sched_setaffinity(0, sizeof(pinned), &pinned));
        const int64_t watch = MakeQueue(c.workers)->GetDependencyWatchNanoseconds();
        ASSERT_EQ(0, sched_setaffinity(0, sizeof(original), &original));
        EXPECT_EQ(c.watch, watch) << c.workers << " workers on " << c.processors << " processors";
    }
}

TEST(JobQueue, ShutdownWhenIdleRunsTheOffersOfBusyWorkers)
{
    std::unique_ptr<JobQueue> queue = MakeQueue(2);
    Gate* gate = new Gate;
    WorkerRecord* busy = new WorkerRecord;
    auto* holder = new std::pair<Gate*, WorkerRecord*>(gate, busy);
    queue->ScheduleJob(
        [](void* data) {
            auto* pair = static_cast<std::pair<Gate*, WorkerRecord*>*>(data);
            RecordWorker(pair->second);
            WaitAtGate(pair->first);
        },
        holder, JobGroupID(), JobQueue::kNormalJobQueuePriority);
    ASSERT_TRUE(WaitUntil([gate]() { return gate->entered.load() == 1; }));
    std::atomic<int>* runs = new std::atomic<int>(0);
    queue->ScheduleGroupForWorker(queue->CreateJob(Increment, runs, JobGroupID()), busy->worker.load());
    JobQueue* q = queue.get();
    BoundedThread stopper([q]() { q->Shutdown(JobQueue::kShutdownWhenIdle); });
    gate->open = true;
    ASSERT_TRUE(stopper.Finished());
    EXPECT_EQ(1, runs->load());
    delete runs;
    delete holder;
    delete busy;
    delete gate;
}
