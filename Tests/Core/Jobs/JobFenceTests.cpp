/*
 * Schedules work through fences, job sets and batch dispatchers and checks that it runs once, in
 * dependency order, and that a fence turns done only after its work. The parameterized tests use a
 * process-wide queue that the fixture creates before and destroys after each of them; the plain
 * tests start without a queue and remove any they make. Jobs get a bare pointer to state that
 * often lives in the test body, so the work has to be finished before that state goes away. The
 * last part runs one chain of stages with several worker counts and compares hashes of the
 * results.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Jobs/JobBatchDispatcher.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Tests/Core/Jobs/ConcurrencyTestSupport.h"
#include "Tests/Support/LogCapture.h"

using concurrencytest::WaitUntil;

namespace
{
// The counter is atomic because several threads may run this on the same one at once.
void Increment(void* data)
{
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
}

void IncrementForEach(void* data, unsigned)
{
    Increment(data);
}

// Holds jobs back until a test sets open; passed counts those that got through.
struct Gate
{
    std::atomic<bool> open{false};
    std::atomic<int> passed{0};
};

void WaitAtGate(void* data)
{
    Gate* gate = static_cast<Gate*>(data);
    // The result is ignored: if the gate stays shut, the job goes on once the deadline of
    // WaitUntil has passed, so a failed test cannot block a worker for good.
    WaitUntil([gate]() { return gate->open.load(); });
    gate->passed.fetch_add(1);
}

void WaitAtGateForEach(void* data, unsigned)
{
    WaitAtGate(data);
}

// The process-wide queue with a chosen worker count.
class JobFenceWorkers : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { CreateJobQueue(GetParam()); }
    void TearDown() override { DestroyJobQueue(); }
};

// With 0 workers nothing runs until some thread asks for it, so the tests also cover work done
// wholly by the waiting thread; 1 and 3 add workers that compete with it.
INSTANTIATE_TEST_SUITE_P(WorkerCounts, JobFenceWorkers, ::testing::Values(0, 1, 3));
}

TEST_P(JobFenceWorkers, SchedulingOnAFenceWithWorkFirstWaitsForThatWork)
{
    struct Order
    {
        std::atomic<int> firstDone{0};
    } order;
    JobFunc slow = [](void* data) {
        // The delay gives a scheduling call that failed to wait time to return first, which would
        // leave firstDone at 0.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        static_cast<Order*>(data)->firstDone = 1;
    };
    JobFence fence;
    ScheduleJobInternal(fence, slow, &order);
    std::atomic<int> second{0};
    ScheduleJobInternal(fence, Increment, &second);
    // The first job finished inside the second scheduling call.
    EXPECT_EQ(1, order.firstDone.load());
    CompleteFenceInternal(fence);
    EXPECT_EQ(1, second.load());
    EXPECT_FALSE(fence.HoldsWork());
    EXPECT_TRUE(IsFenceDone(fence));
}

TEST_P(JobFenceWorkers, EmptyFenceIsDoneAndCompletesAtOnce)
{
    JobFence fence;
    EXPECT_TRUE(IsFenceDone(fence));
    CompleteFenceInternal(fence);
    EXPECT_FALSE(fence.HoldsWork());
}

TEST_P(JobFenceWorkers, DependsOnFenceOrdersTheWork)
{
    struct Chain
    {
        std::atomic<int> stage{0};
        // Stays -1 if the dependent job never ran.
        std::atomic<int> sawStage{-1};
    } chain;
    JobForEachFunc first = [](void* data, unsigned) {
        // Four such jobs add up to stage 4; the pause makes a dependent job that starts too early
        // see a smaller number.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        static_cast<Chain*>(data)->stage.fetch_add(1);
    };
    JobFunc second = [](void* data) {
        Chain* c = static_cast<Chain*>(data);
        c->sawStage = c->stage.load();
    };
    JobFence a, b;
    // The fence a is left uncompleted until the end, so that both passes below can name it as
    // their dependency.
    ScheduleJobForEachInternal(a, first, &chain, 4, nullptr);
    for (int priority : {int(kNormalJobPriority), int(kNormalJobPriority | kJobPriorityNullDependency)})
    {
        ScheduleJobDependsInternal(b, second, &chain, a, priority);
        CompleteFenceInternal(b);
        EXPECT_EQ(4, chain.sawStage.load()) << "priority " << priority;
    }
    CompleteFenceInternal(a);
}

TEST_P(JobFenceWorkers, DifferentJobsRunOnceEachAndZeroJobsLeaveTheFenceAlone)
{
    std::atomic<int> a{0}, b{0}, c{0};
    const Job jobs[] = {{Increment, &a}, {Increment, &b}, {Increment, &c}, {Increment, &c}};
    JobFence fence;
    ScheduleDifferentJobsConcurrent(fence, jobs, 4);
    // The copy keeps the group and tag: scheduling 0 jobs must neither replace the work the fence
    // holds nor empty it.
    JobFence held = fence;
    ScheduleDifferentJobsConcurrentDepends(fence, jobs, 0, JobFence());
    EXPECT_EQ(held.id.group, fence.id.group);
    EXPECT_EQ(held.id.tag, fence.id.tag);
    CompleteFenceInternal(fence);
    EXPECT_EQ(1, a.load());
    EXPECT_EQ(1, b.load());
    EXPECT_EQ(2, c.load());
}

TEST_P(JobFenceWorkers, JobSetFenceIsDoneOnlyAfterEveryGroupOfTheSet)
{
    std::atomic<int> runs{0};
    Gate gate;
    JobFence set;
    // Room for three groups, of 5, 6 and 2 jobs; the first two together give the 11 runs checked
    // below.
    BeginJobSet(set, 3);
    ScheduleJobForEachJobSetInternal(set, IncrementForEach, &runs, 5, JobFence(), nullptr);
    ScheduleJobForEachJobSetInternal(set, IncrementForEach, &runs, 6, JobFence(), nullptr);
    ScheduleJobForEachJobSetInternal(set, WaitAtGateForEach, &gate, 2, JobFence(), nullptr);
    // Not done on two counts: the set is still open, and its third group is held at the gate.
    EXPECT_FALSE(IsFenceDone(set));
    EndJobSet(set);
    // Without workers nobody has run anything yet, and waiting for 11 runs here would only time
    // out.
    if (GetParam() > 0)
    {
        // Workers finish the first two groups; the gated one keeps the set open.
        ASSERT_TRUE(WaitUntil([&runs]() { return runs.load() == 11; }));
        // Leaves time for a set that wrongly turns done after its first groups to show it.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(IsFenceDone(set));
    // Opened before completing, since the completing thread may run the gated jobs itself.
    gate.open = true;
    CompleteFenceInternal(set);
    EXPECT_EQ(11, runs.load());
    EXPECT_EQ(2, gate.passed.load());
    EXPECT_TRUE(IsFenceDone(set));
}

TEST_P(JobFenceWorkers, JobSetMisuseIsReportedAndStillWaitsForTheWork)
{
    std::atomic<int> runs{0};
    JobFence set;
    BeginJobSet(set, 1);
    ScheduleJobForEachJobSetInternal(set, IncrementForEach, &runs, 3, JobFence(), nullptr);
    {
        LogCapture log;
        // Beyond the capacity: that group is finished before the call returns.
        ScheduleJobForEachJobSetInternal(set, IncrementForEach, &runs, 4, JobFence(), nullptr);
        // Only the 4 jobs of the extra group are certain by now; the 3 of the first group may or
        // may not have run.
        EXPECT_GE(runs.load(), 4) << "the extra group ran before the call returned";
        EXPECT_TRUE(log.Contains("Too many groups added to a job set"));
        // Completing before ending the set ends it first.
        CompleteFenceInternal(set);
        EXPECT_TRUE(log.Contains("completed before it was ended"));
    }
    EXPECT_EQ(7, runs.load());
    EXPECT_TRUE(IsFenceDone(set));
}

TEST_P(JobFenceWorkers, MainThreadPriorityJobRunsThroughExecuteOneJobInMainThread)
{
    std::atomic<int> runs{0};
    JobFence fence;
    // No worker may take a job of this priority, so it stays unrun until the main thread asks for
    // one.
    ScheduleJobInternal(fence, Increment, &runs, kMainThreadJobPriority);
    EXPECT_EQ(0, runs.load());
    EXPECT_TRUE(ExecuteOneJobInMainThread());
    EXPECT_EQ(1, runs.load());
    EXPECT_TRUE(IsFenceDone(fence));
    EXPECT_FALSE(ExecuteOneJobInMainThread());
    // The job is already done, so the fence can be dropped without a wait.
    ClearFenceWithoutSync(fence);
    EXPECT_FALSE(fence.HoldsWork());
}

TEST(JobFence, WithoutAJobQueueWorkRunsAtOnceOnTheCaller)
{
    ASSERT_FALSE(JobQueueCreated());
    std::atomic<int> runs{0};
    JobFence fence;
    ScheduleJobInternal(fence, Increment, &runs);
    // One run from the first job, 3 from the indices and 1 from Increment as the combining
    // function make 5.
    ScheduleJobForEachInternal(fence, IncrementForEach, &runs, 3, Increment);
    EXPECT_EQ(5, runs.load());
    EXPECT_TRUE(IsFenceDone(fence));
    EXPECT_FALSE(ExecuteOneJobInMainThread());
}

// --- batches ------------------------------------------------------------------

TEST(JobBatchDispatcher, BatchIsQueuedWhenTheBatchSizeIsReached)
{
    // No workers: the shared queue holds what was queued until someone takes it.
    CreateJobQueue(0);
    std::atomic<int> runs{0};
    std::vector<JobFence> fences(64);
    {
        JobBatchDispatcher dispatcher(kNormalJobPriority, 64);
        for (int i = 0; i < 63; ++i)
            dispatcher.ScheduleJobDependsInternal(fences[i], Increment, &runs, JobFence());
        // One short of the batch size: the dispatcher still holds all 63 and the queue is empty.
        EXPECT_EQ(63, dispatcher.GetPendingJobCount());
        EXPECT_FALSE(ExecuteOneJobQueueJob());
        dispatcher.ScheduleJobDependsInternal(fences[63], Increment, &runs, JobFence());
        EXPECT_EQ(0, dispatcher.GetPendingJobCount());
        // The batch's one-job members share one queue entry: whoever takes it
        // runs (or, with workers, shares out) all 64.
        EXPECT_TRUE(ExecuteOneJobQueueJob());
        EXPECT_EQ(64, runs.load());
        EXPECT_FALSE(ExecuteOneJobQueueJob());
    }
    // Every member has run, so completing the fences must leave the count at 64.
    for (JobFence& fence : fences)
        CompleteFenceInternal(fence);
    EXPECT_EQ(64, runs.load());
    DestroyJobQueue();
}

TEST(JobBatchDispatcher, ManualBatchIsQueuedOnlyByKickOrDestruction)
{
    CreateJobQueue(0);
    std::atomic<int> runs{0};
    JobFence a, b, c;
    {
        JobBatchDispatcher dispatcher(kNormalJobPriority, JobBatchDispatcher::kKickManually);
        // The same fence is used each time, so a call first has to finish the 3 jobs of the one
        // before, even though they were never kicked. Only the 100th group is left over: 99 x 3 =
        // 297 runs.
        for (int i = 0; i < 100; ++i)
            dispatcher.ScheduleJobForEachInternal(a, IncrementForEach, &runs, 3, nullptr, JobFence());
        // Each call completed the previous group on the fence itself.
        EXPECT_EQ(99 * 3, runs.load());
        // Counts what was scheduled since the last kick, including the jobs that have already run.
        EXPECT_EQ(300, dispatcher.GetPendingJobCount());
        EXPECT_FALSE(ExecuteOneJobQueueJob());
        EXPECT_EQ(0, dispatcher.KickJobs());  // no workers to wake
        EXPECT_EQ(0, dispatcher.GetPendingJobCount());
        EXPECT_TRUE(ExecuteOneJobQueueJob());
        dispatcher.ScheduleJobDependsInternal(b, Increment, &runs, a);
        dispatcher.ScheduleJobDependsInternal(c, Increment, &runs, JobFence());
    }
    // The destructor queued b and c: taking everything from the queue runs them.
    while (ExecuteOneJobQueueJob())
    {
    }
    // 297 runs before the kick, 3 from the last group on a, and one each from b and c.
    EXPECT_EQ(302, runs.load());
    EXPECT_TRUE(IsFenceDone(a));
    EXPECT_TRUE(IsFenceDone(b));
    EXPECT_TRUE(IsFenceDone(c));
    DestroyJobQueue();
}

TEST(JobBatchDispatcher, BatchSizeDefaultsToTheWorkerCountAndKickReportsWokenWorkers)
{
    struct Case { int workers; int batchSize; };
    // The default batch size follows the worker count but does not fall below 1.
    const Case cases[] = {{0, 1}, {3, 3}};
    for (const Case& c : cases)
    {
        CreateJobQueue(c.workers);
        JobBatchDispatcher dispatcher;
        EXPECT_EQ(c.batchSize, dispatcher.GetBatchSize()) << c.workers << " workers";
        DestroyJobQueue();
    }
    CreateJobQueue(2);
    std::atomic<int> runs{0};
    JobFence fence;
    {
        JobBatchDispatcher dispatcher(kNormalJobPriority, JobBatchDispatcher::kKickManually);
        dispatcher.ScheduleJobForEachInternal(fence, IncrementForEach, &runs, 5, nullptr, JobFence());
        // Five jobs are enough to wake both workers; the second kick has nothing to hand over and
        // wakes none.
        EXPECT_EQ(2, dispatcher.KickJobs());
        EXPECT_EQ(0, dispatcher.KickJobs());
    }
    CompleteFenceInternal(fence);
    EXPECT_EQ(5, runs.load());
    DestroyJobQueue();
}

// --- one-job batch members ----------------------------------------------------

namespace
{
struct MemberRuns
{
    // Sized once in the constructor: atomics can be neither copied nor moved, so the vector cannot
    // grow.
    std::vector<std::atomic<int>> runs;
    explicit MemberRuns(int count) : runs(count) {}
};

struct MemberSlot
{
    MemberRuns* all;
    int index;
};

void RunMember(void* data)
{
    MemberSlot* slot = static_cast<MemberSlot*>(data);
    slot->all->runs[slot->index].fetch_add(1);
}

// Schedules count one-job members on the dispatcher; each member counts its runs.
void ScheduleMembers(JobBatchDispatcher& dispatcher, std::vector<MemberSlot>& slots, std::vector<JobFence>& fences,
                     MemberRuns& runs, int first, int count, const JobFence& dependsOn = JobFence())
{
    for (int i = first; i < first + count; ++i)
    {
        // The job gets a pointer to this element, so callers size slots and fences beforehand and
        // must not resize slots until the members have run. The first index lets a test add to a
        // batch in portions.
        slots[i] = {&runs, i};
        dispatcher.ScheduleJobDependsInternal(fences[i], RunMember, &slots[i], dependsOn);
    }
}
}

TEST_P(JobFenceWorkers, EveryBatchMemberRunsOnceAndItsFenceCompletesAfterIt)
{
    // Around the size of one range of members, and several ranges.
    for (int count : {0, 1, 63, 64, 65, 200})
    {
        // With 64, 200 members go out as three full batches and the last 8 when the dispatcher is
        // destroyed; the manual dispatcher queues all of them there.
        for (int batchSize : {64, int(JobBatchDispatcher::kKickManually)})
        {
            MemberRuns runs(count);
            std::vector<MemberSlot> slots(count);
            std::vector<JobFence> fences(count);
            {
                JobBatchDispatcher dispatcher(kNormalJobPriority, batchSize);
                // The dispatcher ends with this block, so that what it still holds is queued
                // before the first wait.
                ScheduleMembers(dispatcher, slots, fences, runs, 0, count);
            }
            // Waited for from the last, so the first fences are mostly done by then.
            for (int i = count - 1; i >= 0; --i)
            {
                CompleteFenceInternal(fences[i]);
                ASSERT_EQ(1, runs.runs[i].load()) << count << " members, batch size " << batchSize << ", member " << i;
            }
            // Checked again after all the waits, so that a member run a second time later on is
            // noticed.
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(1, runs.runs[i].load()) << count << " members, member " << i;
        }
    }
}

TEST_P(JobFenceWorkers, BatchMembersMayScheduleAndWaitForMoreJobs)
{
    struct Nested
    {
        std::atomic<int> forEachRuns{0};
        std::atomic<int> memberRuns{0};
    };
    Nested nested;
    JobFunc member = [](void* data) {
        // Waiting inside a job must let the thread go on with other work, or threads that all wait
        // in members would leave nobody to run what they wait for.
        Nested* n = static_cast<Nested*>(data);
        JobFence forEach;
        ScheduleJobForEachInternal(forEach, IncrementForEach, &n->forEachRuns, 8, nullptr);
        std::vector<JobFence> inner(4);
        {
            JobBatchDispatcher dispatcher(kNormalJobPriority, JobBatchDispatcher::kKickManually);
            for (JobFence& fence : inner)
                dispatcher.ScheduleJobDependsInternal(fence, Increment, &n->memberRuns, forEach);
        }
        // The inner members depend on forEach, so it is finished by the time they are.
        for (JobFence& fence : inner)
            CompleteFenceInternal(fence);
        CompleteFenceInternal(forEach);
    };
    std::vector<JobFence> fences(100);
    {
        JobBatchDispatcher dispatcher(kNormalJobPriority, 64);
        for (JobFence& fence : fences)
            dispatcher.ScheduleJobDependsInternal(fence, member, &nested, JobFence());
    }
    for (JobFence& fence : fences)
        CompleteFenceInternal(fence);
    // 100 members with 8 for-each jobs and 4 inner members each: 800 and 400 runs.
    EXPECT_EQ(100 * 8, nested.forEachRuns.load());
    EXPECT_EQ(100 * 4, nested.memberRuns.load());
}

TEST_P(JobFenceWorkers, DependenciesOnBatchMembersOrderTheWork)
{
    // Each checker records whether the member it depends on had run by then.
    struct Check
    {
        MemberRuns* runs;
        int dependsOn;
        // Here -1 means the checker never ran, and 0 that it ran before the member it depends on.
        std::atomic<int> seen{-1};
    };
    JobFunc check = [](void* data) {
        Check* c = static_cast<Check*>(data);
        c->seen = c->runs->runs[c->dependsOn].load();
    };
    // Collected in two halves of 20, with members 5 and 12 in the first and member 30 in the
    // second.
    const int count = 40;
    MemberRuns runs(count);
    std::vector<MemberSlot> slots(count);
    std::vector<JobFence> fences(count);
    Check onSameBatch{&runs, 5};
    Check outside{&runs, 12};
    Check onLater{&runs, 30};
    JobFence sameBatchFence, outsideFence, laterFence;
    {
        JobBatchDispatcher dispatcher(kNormalJobPriority, JobBatchDispatcher::kKickManually);
        ScheduleMembers(dispatcher, slots, fences, runs, 0, 20);
        // A job queued at once that depends on a member not queued yet: whoever
        // runs it runs that member first, while more members join the batch.
        ScheduleJobDependsInternal(outsideFence, check, &outside, fences[12]);
        ScheduleMembers(dispatcher, slots, fences, runs, 20, count - 20);
        // Members of the batch being collected that depend on earlier ones.
        dispatcher.ScheduleJobDependsInternal(sameBatchFence, check, &onSameBatch, fences[5]);
        dispatcher.ScheduleJobDependsInternal(laterFence, check, &onLater, fences[30]);
    }
    // The fence scheduled last is waited for first, so this wait has to bring about what it
    // depends on without help from earlier waits.
    CompleteFenceInternal(laterFence);
    CompleteFenceInternal(outsideFence);
    CompleteFenceInternal(sameBatchFence);
    for (JobFence& fence : fences)
        CompleteFenceInternal(fence);
    EXPECT_EQ(1, onSameBatch.seen.load());
    EXPECT_EQ(1, outside.seen.load());
    EXPECT_EQ(1, onLater.seen.load());
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(1, runs.runs[i].load()) << "member " << i;
}

TEST_P(JobFenceWorkers, BatchMemberMayWaitForAnotherMemberOfItsBatch)
{
    // Each member that waits completes the fence of another member of the
    // same batch from inside its job and records whether that member had run.
    struct Wait
    {
        int waiter;
        int target;
    };
    struct Case
    {
        const char* name;
        int count;
        std::vector<Wait> waits;
    };
    // Member 0 waits for 1, 1 for 2 and so on up to 62 for 63, so a single thread may end up 63
    // waits deep before member 63 lets them all return.
    std::vector<Wait> chain;
    for (int i = 0; i + 1 < 64; ++i)
        chain.push_back({i, i + 1});
    // The waits of a case must not form a circle, which could never finish; in the fourth case 0
    // waits for 60 and 60 for 1, where it ends. A member may be listed only once as waiter, since
    // targets holds one entry for each.
    const std::vector<Case> cases = {
        {"the other one of two", 2, {{0, 1}}},
        {"later and earlier members of one full batch", 64, {{0, 63}, {10, 11}, {20, 40}, {50, 3}}},
        {"each member the next", 64, chain},
        // Split among threads, each waits for a member another one claimed.
        {"members claimed by the waiting thread", 64, {{0, 60}, {60, 1}, {2, 34}, {33, 3}}},
        {"a member of the next batch", 70, {{0, 64}, {1, 69}, {66, 2}}},
    };
    struct Shared;
    struct Slot
    {
        Shared* shared;
        int index;
    };
    struct Shared
    {
        std::vector<JobFence> fences;
        // The members' own copies: the fences belong to the thread that completes them.
        std::vector<JobFence> targetFences;
        std::vector<std::atomic<int>> runs;
        std::vector<std::atomic<int>> seen;
        std::vector<int> targets;
        std::vector<Slot> slots;
        explicit Shared(int count)
            : fences(count), targetFences(count), runs(count), seen(count), targets(count, -1), slots(count)
        {
        }
    };
    JobFunc member = [](void* data) {
        Slot* slot = static_cast<Slot*>(data);
        Shared* s = slot->shared;
        const int target = s->targets[slot->index];
        if (target >= 0)
        {
            CompleteFenceInternal(s->targetFences[slot->index]);
            s->seen[slot->index] = s->runs[target].load();
        }
        // Counted last, so that a waiter that reads 1 knows the target got through its own wait as
        // well.
        s->runs[slot->index].fetch_add(1);
    };
    for (const Case& c : cases)
    {
        // Left behind (leaked) if the scenario does not finish.
        Shared* shared = new Shared(c.count);
        // Members without an entry keep the target -1 and wait for nobody.
        for (const Wait& w : c.waits)
            shared->targets[w.waiter] = w.target;
        for (int i = 0; i < c.count; ++i)
            shared->seen[i] = -1;
        // Runs on a thread of its own, because a deadlock in the batch would otherwise hang the
        // test instead of being reported.
        concurrencytest::BoundedThread scenario([shared, member, count = c.count]() {
            {
                // Queued at once when the dispatcher goes, after every fence was set.
                JobBatchDispatcher dispatcher(kNormalJobPriority, JobBatchDispatcher::kKickManually);
                for (int i = 0; i < count; ++i)
                {
                    shared->slots[i] = {shared, i};
                    dispatcher.ScheduleJobDependsInternal(shared->fences[i], member, &shared->slots[i], JobFence());
                }
                // A second loop, since a target can come later than its waiter: in one case member
                // 0 waits for 63, whose fence is set last.
                for (int i = 0; i < count; ++i)
                {
                    if (shared->targets[i] >= 0)
                        shared->targetFences[i] = shared->fences[shared->targets[i]];
                }
            }
            for (JobFence& fence : shared->fences)
                CompleteFenceInternal(fence);
        });
        if (!scenario.Finished())
        {
            // The queue's threads are stuck in the members: nothing can shut it down.
            ADD_FAILURE() << c.name << ": the batch never completed";
            std::fflush(stdout);
            // Leaves without TearDown or destructors, which could not finish while threads are
            // stuck; stdout is flushed by hand because _Exit need not do it.
            std::_Exit(1);
        }
        for (const Wait& w : c.waits)
            EXPECT_EQ(1, shared->seen[w.waiter].load()) << c.name << ": member " << w.waiter << " waiting for " << w.target;
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(1, shared->runs[i].load()) << c.name << ": member " << i;
        // The scenario thread has ended and every fence is complete, so no job still needs shared.
        delete shared;
    }
}

namespace
{
// The same queue with workers only: the members below block a worker each.
class JobFenceWithWorkers : public JobFenceWorkers
{
};

// 0 is left out because the test needs workers to hold at the gate. The tests written for
// JobFenceWorkers are not run again under this name.
INSTANTIATE_TEST_SUITE_P(WorkerCounts, JobFenceWithWorkers, ::testing::Values(1, 3));
}

TEST_P(JobFenceWithWorkers, MainThreadWaitsForBatchFencesWhileWorkersShareTheMembers)
{
    // Every worker blocks in a member until the main thread saw that none of
    // the fences is done; the main thread then waits for the fences, helping
    // with what is left.
    struct Members
    {
        Gate gate;
        std::atomic<int> started{0};
        MemberRuns runs{256};
    };
    struct Slot
    {
        Members* members;
        int index;
    };
    JobFunc member = [](void* data) {
        Slot* slot = static_cast<Slot*>(data);
        // fetch_add returns the number started before, so with 3 workers the members that read 0,
        // 1 and 2 stop at the gate. The main thread runs none until it opens, which puts each of
        // them on a different worker.
        if (slot->members->started.fetch_add(1) < GetJobQueueThreadCount())
            WaitAtGate(&slot->members->gate);
        slot->members->runs.runs[slot->index].fetch_add(1);
    };
    Members members;
    std::vector<Slot> slots(256);
    std::vector<JobFence> fences(256);
    {
        JobBatchDispatcher dispatcher(kNormalJobPriority, 64);
        // Four full batches of 64, so nothing is left to queue when the dispatcher is destroyed.
        for (int i = 0; i < 256; ++i)
        {
            slots[i] = {&members, i};
            dispatcher.ScheduleJobDependsInternal(fences[i], member, &slots[i], JobFence());
        }
    }
    ASSERT_TRUE(WaitUntil([&members]() { return members.started.load() >= GetJobQueueThreadCount(); }));
    // All workers are held inside their first member, so no member has finished.
    for (JobFence& fence : fences)
        EXPECT_FALSE(IsFenceDone(fence));
    // Has to come before the waits, since the workers can finish nothing while the gate is shut.
    members.gate.open = true;
    // The last, the first and one in the middle: a wait has to work for any place in the batches,
    // not just in the order of scheduling.
    for (int i : {255, 0, 128})
    {
        CompleteFenceInternal(fences[i]);
        EXPECT_EQ(1, members.runs.runs[i].load()) << "member " << i;
    }
    for (JobFence& fence : fences)
        CompleteFenceInternal(fence);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(1, members.runs.runs[i].load()) << "member " << i;
    // Members that started later did not stop at the gate, so the count equals that of the
    // workers.
    EXPECT_EQ(GetJobQueueThreadCount(), members.gate.passed.load());
}

// --- the same workload with any number of workers -------------------------------

namespace
{
// Must stay in step with the fixed block sizes below: 16 blocks of 256 items in SetStage and 64
// slices of 64 in SumSlice.
const int kItems = 4096;

// All inputs and results of one run. The jobs take no lock on it: within a stage each job writes
// only its own part, and the dependencies between stages keep readers behind the writers.
struct Workload
{
    uint32_t input[kItems];
    uint32_t mixed[kItems];
    uint32_t setOutput[3][kItems];
    uint64_t sliceSums[64];
    uint64_t combined;
    BlockRange ranges[kMaximumBlockRangeCount];
    int rangeCount;
};

// Spreads nearby indices over the 32 bits, so that an item taken from the wrong place changes the
// results. Unsigned arithmetic wraps, which keeps the outcome the same on every run.
uint32_t Scramble(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352d;
    x ^= x >> 15;
    x *= 0x846ca68b;
    return x ^ (x >> 16);
}

void FillRange(void* data, unsigned index)
{
    Workload* w = static_cast<Workload*>(data);
    const BlockRange& r = w->ranges[index];
    for (uint32_t i = r.startIndex; i < r.startIndex + r.rangeSize; ++i)
        w->input[i] = Scramble(i);
}

// Reads items of other ranges: wrong without the dependency on FillRange.
void MixRange(void* data, unsigned index)
{
    Workload* w = static_cast<Workload*>(data);
    const BlockRange& r = w->ranges[index];
    // Item 1000 also reads item (7000 + 13) % 4096 = 2917, which another job may have filled.
    for (uint32_t i = r.startIndex; i < r.startIndex + r.rangeSize; ++i)
        w->mixed[i] = w->input[i] ^ w->input[(i * 7 + 13) % kItems];
}

void CombineMixed(void* data)
{
    Workload* w = static_cast<Workload*>(data);
    // Runs once, after all mixing jobs. The sum is multiplied before each addition, so the order
    // of the items counts as well as their values.
    uint64_t sum = 0;
    for (uint32_t v : w->mixed)
        sum = sum * 31 + v;
    w->combined = sum;
}

// The set number is a template argument because a job function gets only the data pointer and its
// index. Each set writes its own row, so the three groups can run at once; index 15 covers items
// 3840 to 4095.
template<int Set>
void SetStage(void* data, unsigned index)
{
    Workload* w = static_cast<Workload*>(data);
    for (uint32_t i = index * 256; i < (index + 1) * 256; ++i)
        w->setOutput[Set][i] = Scramble(w->mixed[(i + Set * 101) % kItems] + Set);
}

struct SliceJob
{
    Workload* workload;
    int slice;
};

// Needs all three sets finished, not just one: slice 63 adds up items 4032 to 4095 of every set.
// The weights 1, 2 and 3 make exchanged sets show in the sum.
void SumSlice(void* data)
{
    SliceJob* job = static_cast<SliceJob*>(data);
    Workload* w = job->workload;
    uint64_t sum = 0;
    for (int s = 0; s < 3; ++s)
        for (int i = job->slice * 64; i < (job->slice + 1) * 64; ++i)
            sum += w->setOutput[s][i] * uint64_t(s + 1);
    w->sliceSums[job->slice] = sum;
}

// Folds one byte after another into h, so handing the result to the next call gives one hash over
// several arrays that also depends on their order.
uint64_t HashBytes(const void* data, size_t size, uint64_t h)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
        h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

// Schedules FillRange, then MixRange with CombineMixed at its end, then three SetStage groups and
// 64 slice sums. Fences alone put them in order; this thread asks for no result before everything
// is scheduled.
uint64_t RunWorkload()
{
    std::unique_ptr<Workload> w(new Workload());
    memset(w.get(), 0, sizeof(Workload));
    // At least 64 items go to a range. FillRange and MixRange are both given this count, so each
    // covers all 4096 items.
    w->rangeCount = ConfigureBlockRangesWithMinIndicesPerJob(w->ranges, kItems, 64);

    JobFence filled, mixed, set;
    ScheduleJobForEachInternal(filled, FillRange, w.get(), w->rangeCount, nullptr);
    ScheduleJobForEachDependsInternal(mixed, MixRange, w.get(), w->rangeCount, filled, CombineMixed);
    BeginJobSet(set, 3);
    ScheduleJobForEachJobSetInternal(set, SetStage<0>, w.get(), kItems / 256, mixed, nullptr);
    // The higher priority may let this group overtake the other two, which must not change any
    // result.
    ScheduleJobForEachJobSetInternal(set, SetStage<1>, w.get(), kItems / 256, mixed, nullptr, kHighJobPriority);
    ScheduleJobForEachJobSetInternal(set, SetStage<2>, w.get(), kItems / 256, mixed, nullptr);
    // The set is ended before the slices name it as their dependency, so that it stands for all
    // three groups.
    EndJobSet(set);

    // The jobs point into slices, so the array has to stay until every slice fence has been
    // completed below.
    SliceJob slices[64];
    JobFence sliceFences[64];
    {
        // The 64 slices go out as four full batches of 16, possibly while the stages before them
        // still run.
        JobBatchDispatcher dispatcher(kNormalJobPriority, 16);
        for (int i = 0; i < 64; ++i)
        {
            slices[i] = {w.get(), i};
            dispatcher.ScheduleJobDependsInternal(sliceFences[i], SumSlice, &slices[i], set);
        }
    }
    for (JobFence& fence : sliceFences)
        CompleteFenceInternal(fence);
    // With these two completed as well, no job touches w any more: it can be hashed here and freed
    // on return.
    CompleteFenceInternal(set);
    CompleteFenceInternal(mixed);
    // Results only: the ranges themselves depend on the worker count.
    uint64_t h = 14695981039346656037ull;
    h = HashBytes(w->input, sizeof(w->input), h);
    h = HashBytes(w->mixed, sizeof(w->mixed), h);
    h = HashBytes(w->setOutput, sizeof(w->setOutput), h);
    h = HashBytes(w->sliceSums, sizeof(w->sliceSums), h);
    return HashBytes(&w->combined, sizeof(w->combined), h);
}
}

TEST(JobSystem, SameWorkloadGivesIdenticalResultsWithAnyWorkerCount)
{
    // Without a queue everything runs inline, in order: the reference.
    ASSERT_FALSE(JobQueueCreated());
    uint64_t reference = RunWorkload();
    for (int workers : {0, 1, 3, 7})
    {
        CreateJobQueue(workers);
        // Repeated because the workers interleave differently each time, while every run starts
        // from new, zeroed data.
        for (int repeat = 0; repeat < 3; ++repeat)
            EXPECT_EQ(reference, RunWorkload()) << workers << " workers, run " << repeat;
        // The next worker count needs a new queue, and tests that expect none may follow.
        DestroyJobQueue();
    }
}
