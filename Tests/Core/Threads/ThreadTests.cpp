/*
 * Exercises starting, quitting, joining, naming, prioritising and timing a thread wrapper built on
 * pthreads. The tests hand Run a plain function and usually a pointer to state on the test's own
 * stack, so the body must have ended before that state goes away. A body either returns by itself
 * or loops until its quit flag is raised, by SignalQuit or by WaitForExit(true). Where a test
 * cannot join yet, it polls through WaitUntil, and LogCapture collects the errors that misuse
 * should produce.
 */
#include <gtest/gtest.h>

#include <sched.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadHelper.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Polls until the condition holds; the bound (a minute) only ends a wait that
// would never end, as a loaded machine may take seconds to run a new thread.
template<class Condition>
bool WaitUntil(Condition condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The condition is tested before the clock, so one that already holds succeeds without a
    // yield. A timeout only returns false: the caller has to assert on the result.
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        sched_yield();
    }
    return true;
}

struct LoopState
{
    // Must be set before Run, because the body dereferences it on its first pass.
    Thread* thread;
    std::atomic<int> iterations{0};
};

// A body that runs until its owner asks it to quit.
void* LoopUntilQuit(void* data)
{
    LoopState* state = static_cast<LoopState*>(data);
    while (!state->thread->IsQuitSignaled())
    {
        state->iterations.fetch_add(1);
        sched_yield();
    }
    return state;
}

void* ReturnUserData(void* data)
{
    return data;
}
}

TEST(Thread, RunsTheBodyUntilQuitAndCanRunAgainAfterTheJoin)
{
    Thread thread;
    LoopState state;
    state.thread = &thread;
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(thread.Run(&LoopUntilQuit, &state));
        EXPECT_TRUE(thread.IsRunning());
        // In the second round this shows that Run clears the request left by the previous
        // WaitForExit(true); otherwise the loop would quit at once.
        EXPECT_FALSE(thread.IsQuitSignaled());
        // The counter carries over from round to round, so progress is measured from this snapshot
        // and not from zero.
        int before = state.iterations.load();
        EXPECT_TRUE(WaitUntil([&] { return state.iterations.load() > before; }));
        thread.WaitForExit(true);
        EXPECT_FALSE(thread.IsRunning());
        EXPECT_TRUE(thread.IsQuitSignaled());
        EXPECT_FALSE(thread.GetPlatformThread().HasHandle());
    }
}

TEST(Thread, WaitForExitWithoutQuitLeavesTheRequestClear)
{
    Thread thread;
    int value = 7;
    ASSERT_TRUE(thread.Run(&ReturnUserData, &value));
    thread.WaitForExit(false);
    EXPECT_FALSE(thread.IsQuitSignaled());
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, BodyRunsOffTheMainThreadWithItsOwnIdentifier)
{
    struct Seen
    {
        bool isMain = true;
        pthread_t id;
    } seen;
    Thread thread;
    ASSERT_TRUE(thread.Run([](void* data) -> void* {
        Seen* s = static_cast<Seen*>(data);
        s->isMain = CurrentThread::IsMainThread();
        s->id = Thread::GetCurrentThreadID();
        return nullptr;
    }, &seen));
    // Read before the join, since WaitForExit gives the handle up.
    pthread_t handle = thread.GetPlatformThread().GetHandle();
    thread.WaitForExit();
    EXPECT_FALSE(seen.isMain);
    EXPECT_TRUE(pthread_equal(seen.id, handle));
    EXPECT_TRUE(pthread_equal(Thread::mainThreadId, CurrentThread::GetMainThreadID()));
}

// Each thread keeps its answer; recording another main thread must change every
// thread's answer, also of threads that asked before.
TEST(Thread, RecordingAnotherMainThreadChangesEveryThreadsAnswer)
{
    ASSERT_TRUE(CurrentThread::IsMainThread());
    // Kept so that the real main thread can be put back below; later tests in this process rely on
    // that identity.
    const pthread_t main = CurrentThread::GetMainThreadID();
    bool workerBefore = true;
    bool workerAfter = false;
    bool mainWhileWorkerIsMain = true;
    std::thread worker([&] {
        workerBefore = CurrentThread::IsMainThread();
        CurrentThread::SetMainThread();
        workerAfter = CurrentThread::IsMainThread();
    });
    worker.join();
    // The main thread already asked at the top of the test, so an answer cached then and not
    // refreshed would still be true here.
    mainWhileWorkerIsMain = CurrentThread::IsMainThread();
    CurrentThread::SetMainThreadID(main);
    EXPECT_FALSE(workerBefore);
    EXPECT_TRUE(workerAfter);
    EXPECT_FALSE(mainWhileWorkerIsMain);
    EXPECT_TRUE(CurrentThread::IsMainThread());
}

TEST(Thread, SystemSeesTheNameCutTo15BytesWhileTheThreadKeepsItInFull)
{
    static const char kName[] = "BatchDeleteObjects";
    char systemName[64] = {};
    Thread thread;
    thread.SetName(kName);
    ASSERT_TRUE(thread.Run([](void* data) -> void* {
        pthread_getname_np(pthread_self(), static_cast<char*>(data), 64);
        return nullptr;
    }, systemName));
    thread.WaitForExit();
    // Linux allows 16 bytes for a thread name with its terminator, which leaves the first 15 of
    // these 18 characters.
    EXPECT_STREQ("BatchDeleteObje", systemName);
    EXPECT_STREQ(kName, thread.GetName());
}

TEST(Thread, SystemNameLengthNeverSplitsAUtf8Sequence)
{
    struct Case
    {
        const char* name;
        size_t length;
    };
    const Case cases[] = {
        {"", 0},
        {"VezodWorker", 11},
        {"exactly15bytes!", 15},
        {"sixteen bytes!!!", 15},
        // 14 ASCII bytes then a two-byte sequence whose second byte would be the 16th.
        {"abcdefghijklmn\xC3\xA9", 14},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.length, ThreadHelper::SystemThreadNameLength(c.name)) << c.name;
}

TEST(Thread, FailedCreationIsReportedAndLeavesTheThreadIdle)
{
    LogCapture log;
    Thread thread;
    thread.SetName("Huge");
    // A stack larger than the address space cannot be mapped.
    const size_t kAbsurdStack = size_t(1) << 50;
    EXPECT_FALSE(thread.Run(&ReturnUserData, nullptr, kAbsurdStack));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.GetPlatformThread().HasHandle());
    // One failed start gives exactly one error, and it carries the name set above.
    ASSERT_EQ(1u, log.Errors().size());
    EXPECT_TRUE(log.Contains("Could not create thread 'Huge'"));
    // The same object still starts once the request is sane.
    EXPECT_TRUE(thread.Run(&ReturnUserData, nullptr, 256 * 1024));
    thread.WaitForExit();
}

TEST(Thread, RunWhileRunningIsRefusedAndAFinishedBodyIsJoinedBeforeTheNextRun)
{
    LogCapture log;
    Thread thread;
    LoopState state;
    state.thread = &thread;
    ASSERT_TRUE(thread.Run(&LoopUntilQuit, &state));
    // The first body is still looping, as nothing has asked it to quit, so this refusal does not
    // depend on timing.
    EXPECT_FALSE(thread.Run(&LoopUntilQuit, &state));
    EXPECT_TRUE(log.Contains("is already running"));
    thread.SignalQuit();
    ASSERT_TRUE(WaitUntil([&] { return !thread.IsRunning(); }));
    // A body that has ended still leaves a handle to join: IsRunning and HasHandle answer
    // different questions.
    EXPECT_TRUE(thread.GetPlatformThread().HasHandle());

    // Not joined yet: the next run joins the old thread instead of losing it.
    int before = state.iterations.load();
    ASSERT_TRUE(thread.Run(&LoopUntilQuit, &state));
    EXPECT_TRUE(WaitUntil([&] { return state.iterations.load() > before; }));
    thread.WaitForExit(true);
    // The single error is the refused Run; starting again over a finished, unjoined thread logs
    // nothing.
    EXPECT_EQ(1u, log.Errors().size());
}

TEST(Thread, JoiningItselfIsLoggedAndDoesNotHang)
{
    LogCapture log;
    Thread thread;
    thread.SetName("Selfish");
    ASSERT_TRUE(thread.Run([](void* data) -> void* {
        // The body receives its own Thread object, so this call would wait for the very thread
        // that makes it.
        static_cast<Thread*>(data)->WaitForExit(false);
        return nullptr;
    }, &thread));
    ASSERT_TRUE(WaitUntil([&] { return !thread.IsRunning(); }));
    EXPECT_TRUE(log.Contains("***Thread 'Selfish' tried to join itself!***"));
    EXPECT_TRUE(log.Contains("Error joining threads: "));
    // The handle is gone, so the owner's join returns at once.
    thread.WaitForExit();
}

// The whole part is the floor, which keeps the microseconds from going negative: -0.5 splits into
// -1 s and 500000 us. The rest is cut, not rounded, so the 0.4 us left over from 2.0000004 becomes
// 0.
TEST(Thread, SplitSleepTimeRoundsSecondsDownAndTruncatesMicroseconds)
{
    struct Case
    {
        double seconds;
        long long whole;
        long microseconds;
    };
    const Case cases[] = {
        {1.5, 1, 500000},
        {0.0, 0, 0},
        {0.000001, 0, 1},
        {2.0000004, 2, 0},
        {-0.5, -1, 500000},
        {-2.0, -2, 0},
    };
    for (const Case& c : cases)
    {
        ThreadHelper::SleepTime split = ThreadHelper::SplitSleepTime(c.seconds);
        EXPECT_EQ(c.whole, split.seconds) << c.seconds;
        EXPECT_EQ(c.microseconds, split.microseconds) << c.seconds;
    }
    // NaN must come out with negative seconds, the same sign a negative request gives.
    EXPECT_LT(ThreadHelper::SplitSleepTime(std::nan("")).seconds, 0);
}

TEST(Thread, SleepSleepsAndANegativeRequestReturnsAtOnce)
{
    auto start = std::chrono::steady_clock::now();
    Thread::Sleep(0.02);
    auto slept = std::chrono::steady_clock::now() - start;
    EXPECT_GE(slept, std::chrono::milliseconds(20));

    start = std::chrono::steady_clock::now();
    Thread::Sleep(-0.5);
    // The limit lies below half a second, so a sleep that dropped the sign, or slept only the
    // 500000 us part of the split, would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
}

// High maps to the top of the range, normal to the priority at creation, and low or an unknown
// value to the bottom. Below normal lies halfway between bottom and default, in integer
// arithmetic: 1 + 49 / 2 = 25.
TEST(Thread, PriorityMappingWithinAPolicyRange)
{
    struct Case
    {
        int priority;
        int expected;
    };
    // A real-time range (1..99) with the thread created at 50.
    const Case cases[] = {
        {kHighPriority, 99},
        {kNormalPriority, 50},
        {kBelowNormalPriority, 1 + (50 - 1) / 2},
        {kLowPriority, 1},
        {3, 1},   // unused value: lowest
        {7, 1},
        {-1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, PlatformThread::MapPriority(c.priority, 1, 99, 50)) << c.priority;
}

TEST(Thread, SetPriorityOnARunningThreadMovesItToThePolicyMaximumAndBack)
{
    Thread thread;
    LoopState state;
    state.thread = &thread;
    ASSERT_TRUE(thread.Run(&LoopUntilQuit, &state));
    pthread_t handle = thread.GetPlatformThread().GetHandle();
    int policy = 0;
    sched_param param;

    thread.SetPriority(kHighPriority);
    EXPECT_EQ(kHighPriority, thread.GetPriority());
    ASSERT_EQ(0, pthread_getschedparam(handle, &policy, &param));
    // The maximum is taken for the policy the thread really has. Under the usual Linux
    // time-sharing policy the minimum and maximum are both 0, so the number moves only under a
    // real-time policy.
    EXPECT_EQ(sched_get_priority_max(policy), param.sched_priority);

    thread.SetPriority(kNormalPriority);
    ASSERT_EQ(0, pthread_getschedparam(handle, &policy, &param));
    EXPECT_EQ(thread.GetPlatformThread().GetDefaultPriority(), param.sched_priority);
    thread.WaitForExit(true);
}

// A body that changes its own priority as soon as it starts reads the default
// priority the start records; the thread sanitizer run sees a race if the
// start records it only after the body is running.
void* RaisePriorityAtOnce(void* userData)
{
    Thread* self = static_cast<Thread*>(userData);
    self->SetPriority(kHighPriority);
    self->SetPriority(kNormalPriority);
    return nullptr;
}

TEST(Thread, ABodyChangingItsOwnPriorityAtOnceGetsTheInheritedDefault)
{
    int policy = 0;
    sched_param creator;
    // A new thread inherits the scheduling of its creator by default, so this thread's priority is
    // the value expected below.
    ASSERT_EQ(0, pthread_getschedparam(pthread_self(), &policy, &creator));
    // Each round starts a new thread, giving the start and the body's first call several chances
    // to interleave differently.
    for (int round = 0; round < 20; ++round)
    {
        Thread thread;
        ASSERT_TRUE(thread.Run(&RaisePriorityAtOnce, &thread));
        thread.WaitForExit(false);
        EXPECT_EQ(creator.sched_priority, thread.GetPlatformThread().GetDefaultPriority()) << "round " << round;
        EXPECT_EQ(kNormalPriority, thread.GetPriority());
    }
}

// The last argument of Run is the processor tag. GetProcessor must give it back, while the
// affinity mask seen inside the body must equal the one the test thread had before the start.
TEST(Thread, ProcessorTagDoesNotPinTheThread)
{
    cpu_set_t processAffinity;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(processAffinity), &processAffinity));
    struct Seen
    {
        cpu_set_t affinity;
    } seen;
    Thread thread;
    ASSERT_TRUE(thread.Run([](void* data) -> void* {
        pthread_getaffinity_np(pthread_self(), sizeof(cpu_set_t), &static_cast<Seen*>(data)->affinity);
        return nullptr;
    }, &seen, 0, 0));
    thread.WaitForExit();
    EXPECT_EQ(0, thread.GetPlatformThread().GetProcessor());
    EXPECT_TRUE(CPU_EQUAL(&processAffinity, &seen.affinity));
}

TEST(Thread, RunningTimeCountsTheThreadsOwnCpuTime)
{
    pthread_t self = pthread_self();
    double start = Thread::GetThreadRunningTime(self);
    // Spin until 10 ms of CPU time were used, with a wall-clock limit.
    EXPECT_TRUE(WaitUntil([&] { return Thread::GetThreadRunningTime(self) - start >= 0.01; }));

    // A thread that only sleeps uses almost none.
    struct Result
    {
        // Starts negative so that a body that failed to store a time is caught by the check for at
        // least 0.
        double cpu = -1.0;
    } result;
    Thread sleeper;
    ASSERT_TRUE(sleeper.Run([](void* data) -> void* {
        Thread::Sleep(0.05);
        // Measured by the body itself, because a thread's CPU clock can be read only while the
        // thread exists.
        static_cast<Result*>(data)->cpu = Thread::GetThreadRunningTime(pthread_self());
        return nullptr;
    }, &result));
    sleeper.WaitForExit();
    EXPECT_GE(result.cpu, 0.0);
    // Less than the 0.05 s slept, so a clock that counted wall time would fail.
    EXPECT_LT(result.cpu, 0.04);
}
