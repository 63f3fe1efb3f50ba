// The preload manager's two-thread state machine, driven with jobs that note
// what the manager asks of them: which job the loading thread takes, when the
// main thread completes it, hold-back, waiting for every job, jobs that forbid
// parallel execution, stopping, coroutines and the per-frame budget.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Tests/Serialization/AsyncOperationsTestSupport.h"

namespace
{
// Runs fake jobs through the real preload manager and checks the order in which they are performed
// and completed. Each job writes "perform X" from the loading thread and "complete X" from the
// main thread into one locked journal, which many of the tests compare with an expected sequence.
// Where a test needs the loading thread held at a known point, the job's onPerform blocks in
// LoadGate, which must be armed before the job is queued and released before the test can wait for
// completion. Each test keeps the reference it got from new until its end, so a job's fields stay
// readable after the manager has dropped its own reference.
class Journal
{
public:
    void Note(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.push_back(event);
    }
    // Hands out a copy made under the lock, so a caller can walk the events while the loading
    // thread is still adding more.
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Events;
    }
    bool Contains(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const std::string& noted : m_Events)
        {
            if (noted == event)
                return true;
        }
        return false;
    }

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Events;
};

// Everything but onPerform is read on the main thread only; onPerform is set
// before the job is queued.
class FakeJob : public PreloadManagerOperation
{
public:
    FakeJob(Journal& journal, const std::string& name) : m_Journal(journal), m_Name(name) {}

    // The event is noted before onPerform runs, so a job blocked at the gate is already in the
    // journal. Progress is set last, once the callback has returned.
    void Perform() override
    {
        m_Journal.Note("perform " + m_Name);
        if (onPerform)
            onPerform();
        SetProgress(0.5f);
    }
    // Budget and priority are recorded before the early return, so unfinished steps are logged
    // too. With slowSteps at 3 the calls return false, false, false and then true.
    bool IntegrateTimeSliced(int milliseconds) override
    {
        budgets.push_back(milliseconds);
        prioritiesWhileIntegrating.push_back(GetPreloadManager().GetThreadPriority());
        if (slowSteps > 0)
        {
            --slowSteps;
            return false;
        }
        return true;
    }
    void IntegrateMainThread() override { m_Journal.Note("complete " + m_Name); }
    bool GetAllowSceneActivation() override { return allowActivation; }
    void SetAllowSceneActivation(bool allow) override { allowActivation = allow; }
    bool MustCompleteNextFrame() override { return mustCompleteNextFrame; }
    bool GetAllowParallelExecution() override { return allowParallel; }

    std::function<void()> onPerform;
    // The defaults describe a job that nothing delays: it may complete as soon as it is performed,
    // and the loading thread may move on to other jobs meanwhile.
    bool allowActivation = true;
    bool mustCompleteNextFrame = false;
    bool allowParallel = true;
    // Number of integration calls still to be answered with "not finished"; it counts down to 0.
    int slowSteps = 0;
    std::vector<int> budgets;
    std::vector<ThreadPriority> prioritiesWhileIntegrating;

private:
    // Held by reference, so the journal has to outlive every job that can still run.
    Journal& m_Journal;
    std::string m_Name;
};

// What waiting coroutines saw.
struct CoroutineLog
{
    // Counters rather than flags, so that a second resume or cleanup would also fail a test.
    int resumed = 0;
    int cleanedUp = 0;
    // Null both before any resume and after a resume without an owner, so it says something only
    // together with resumed.
    Object* lastOwner = nullptr;
};

// The user data is the log's address, so the log must stay alive until the job's callbacks have
// run.
void ResumeCoroutine(Object* owner, void* userData)
{
    CoroutineLog& log = *static_cast<CoroutineLog*>(userData);
    ++log.resumed;
    log.lastOwner = owner;
}

void CleanupCoroutine(void* userData)
{
    ++static_cast<CoroutineLog*>(userData)->cleanedUp;
}

// Opens the gate from the main thread's next preloading step.
class GateOpeningTextures : public ITextureLoadingServices
{
public:
    // Installed for exactly the lifetime of this object; the destructor leaves no service
    // registered.
    GateOpeningTextures() { SetTextureLoadingServices(this); }
    ~GateOpeningTextures() override { SetTextureLoadingServices(nullptr); }
    // Lets the gate open while the test body itself is blocked inside Stop and can't release it.
    // The flag is not cleared, so each later step releases the gate again.
    void IntegrateLoadedImmediately() override
    {
        if (openOnNextStep)
            LoadGate::Get().Release();
    }
    bool openOnNextStep = false;
};

// At namespace scope because the callback is a plain function without user data, and atomic
// because the wake may be signalled from a different thread than the one reading it. The count
// survives between tests, so a test resets it before registering.
std::atomic<int> s_LoadingThreadWakes{0};
void CountLoadingThreadWake()
{
    ++s_LoadingThreadWakes;
}

class PreloadManagerTest : public AsyncLoadingFixture
{
protected:
    // Created with new: the last Release deletes them.
    FakeJob* MakeJob(const std::string& name) { return new FakeJob(m_Journal, name); }

    // True for an empty list. Made to be used as the condition of PumpFrames.
    static bool AllDone(const std::vector<FakeJob*>& jobs)
    {
        for (FakeJob* job : jobs)
        {
            if (!job->IsDone())
                return false;
        }
        return true;
    }
    // Drops the tests' own references; the pointers must not be used afterwards.
    static void ReleaseAll(const std::vector<FakeJob*>& jobs)
    {
        for (FakeJob* job : jobs)
            job->Release();
    }

    Journal m_Journal;
};
}  // namespace

// ---------------------------------------------------------------------------------
// Taking and completing

TEST_F(PreloadManagerTest, JobsAreTakenByPriorityThenQueueOrderAndCompleteInTheOrderTaken)
{
    PreloadManager& manager = GetPreloadManager();
    FakeJob* running = MakeJob("running");
    // Blocking here keeps the loading thread occupied while the other three jobs are queued.
    // Without it, "low" could be taken before the high priority jobs exist.
    running->onPerform = [] { LoadGate::Get().Pass(); };
    // Taken first but slow to integrate: the jobs taken after it wait for it.
    running->slowSteps = 3;
    // The gate must be closed before the job can reach it, or the job would run straight through.
    LoadGate::Get().Arm();
    manager.AddToQueue(running);
    manager.UpdatePreloading();
    ASSERT_TRUE(LoadGate::Get().WaitUntilReached());
    EXPECT_TRUE(manager.IsThreadRunning());

    // Queued while the loading thread is busy.
    FakeJob* low = MakeJob("low");
    FakeJob* highFirst = MakeJob("high first");
    FakeJob* highSecond = MakeJob("high second");
    highFirst->SetPriority(5);
    highSecond->SetPriority(5);
    // The lowest priority goes in first, so queue order alone would give low, high first, high
    // second. Priority 5 moves the two high jobs ahead, and queue order then settles the tie
    // between them.
    for (FakeJob* job : {low, highFirst, highSecond})
        manager.AddToQueue(job);
    // One reference from new and one from the queue.
    EXPECT_EQ(2, low->GetRefCount()) << "the queue holds a reference";
    LoadGate::Get().Release();

    std::vector<FakeJob*> jobs = {running, low, highFirst, highSecond};
    ASSERT_GE(PumpFrames([&] { return AllDone(jobs); }), 0);
    // Performs and completions are compared separately because their interleaving is not fixed:
    // "complete running" may land before or after "perform high first". The rfind call with
    // position 0 is a prefix test.
    EXPECT_EQ((std::vector<std::string>{"perform running", "perform high first", "perform high second", "perform low"}),
              [&] {
                  std::vector<std::string> performs;
                  for (const std::string& event : m_Journal.Events())
                      if (event.rfind("perform", 0) == 0)
                          performs.push_back(event);
                  return performs;
              }());
    std::vector<std::string> completions;
    for (const std::string& event : m_Journal.Events())
        if (event.rfind("complete", 0) == 0)
            completions.push_back(event);
    EXPECT_EQ((std::vector<std::string>{"complete running", "complete high first", "complete high second", "complete low"}), completions);
    for (FakeJob* job : jobs)
    {
        EXPECT_EQ(1, job->GetRefCount()) << "the queue released its reference";
        // Still the value set in Perform, so completion leaves the job's progress alone.
        EXPECT_FLOAT_EQ(0.5f, job->GetProgress());
    }
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    ReleaseAll(jobs);
}

TEST_F(PreloadManagerTest, HeldBackJobIsPerformedButNotCompletedAndHoldsBackTheJobsTakenAfterIt)
{
    PreloadManager& manager = GetPreloadManager();
    FakeJob* held = MakeJob("held");
    held->allowActivation = false;
    FakeJob* later = MakeJob("later");
    manager.AddToQueue(held);
    manager.AddToQueue(later);

    // Reaching this state shows that a held-back job does not stop the loading thread from
    // performing the next one.
    ASSERT_GE(PumpFrames([&] { return later->GetStatus() == PreloadManagerOperation::kStatusPerformed; }), 0);
    // The condition is never true, so the whole limit of 20 is used up, giving a wrong completion
    // time to show itself.
    PumpFrames([] { return false; }, 20);
    EXPECT_EQ(PreloadManagerOperation::kStatusPerformed, held->GetStatus());
    EXPECT_FALSE(held->IsDone());
    EXPECT_FALSE(later->IsDone()) << "completion follows the order taken";
    EXPECT_FLOAT_EQ(0.5f, held->GetProgress()) << "as its Perform left it";
    EXPECT_TRUE(manager.IsLoadingOrQueued());

    held->SetAllowSceneActivation(true);
    // One step and no pumping, because the held job has to complete in the very first step after
    // it is allowed to. The later job may need more steps, so it is pumped for.
    manager.UpdatePreloading();
    EXPECT_TRUE(held->IsDone()) << "completed in the next frame's step";
    ASSERT_GE(PumpFrames([&] { return later->IsDone(); }), 0);
    // The whole journal can be compared here, since both performs were over before any completion
    // was allowed.
    EXPECT_EQ((std::vector<std::string>{"perform held", "perform later", "complete held", "complete later"}), m_Journal.Events());
    ReleaseAll({held, later});
}

TEST_F(PreloadManagerTest, JobThatMustCompleteNextFrameMakesTheFrameWaitForEveryJobAtTheHighestPriority)
{
    PreloadManager& manager = GetPreloadManager();
    // Pins the starting value, without which the check for the restored priority at the end would
    // prove nothing.
    EXPECT_EQ(kBelowNormalPriority, manager.GetThreadPriority());
    FakeJob* first = MakeJob("first");
    // Held back: waiting for every job ignores that.
    first->allowActivation = false;
    FakeJob* urgent = MakeJob("urgent");
    urgent->mustCompleteNextFrame = true;
    manager.AddToQueue(first);
    // Queued behind the held-back job at equal priority, so the urgent job can complete only once
    // that one has.
    manager.AddToQueue(urgent);

    // A single call without pumping: it has to block until the loading thread has performed both
    // jobs and both are integrated.
    manager.UpdatePreloading();
    EXPECT_TRUE(first->IsDone());
    EXPECT_TRUE(urgent->IsDone());
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    // An empty list would let the loops below pass without checking anything for this job.
    ASSERT_FALSE(urgent->prioritiesWhileIntegrating.empty());
    for (FakeJob* job : {first, urgent})
    {
        for (ThreadPriority priority : job->prioritiesWhileIntegrating)
            EXPECT_EQ(kHighPriority, priority);
        for (int budget : job->budgets)
            EXPECT_EQ(PreloadManager::kNoTimeLimit, budget);
    }
    EXPECT_EQ(kBelowNormalPriority, manager.GetThreadPriority()) << "restored";
    ReleaseAll({first, urgent});
}

TEST_F(PreloadManagerTest, JobWithoutParallelExecutionKeepsTheLoadingThreadFromTheNextJobUntilItIsComplete)
{
    PreloadManager& manager = GetPreloadManager();
    FakeJob* exclusive = MakeJob("exclusive");
    exclusive->allowParallel = false;
    // Holding the job back keeps it performed but incomplete, which opens a long window in which
    // the next job could wrongly be taken.
    exclusive->allowActivation = false;
    FakeJob* next = MakeJob("next");
    manager.AddToQueue(exclusive);
    manager.AddToQueue(next);

    ASSERT_GE(PumpFrames([&] { return exclusive->GetStatus() == PreloadManagerOperation::kStatusPerformed; }), 0);
    // Without the handshake the loading thread would take the next job at once.
    PumpFrames([] { return false; }, 200);
    // The status shows that the job was not even taken; the journal shows that its Perform did not
    // start.
    EXPECT_EQ(PreloadManagerOperation::kStatusQueued, next->GetStatus());
    EXPECT_FALSE(m_Journal.Contains("perform next"));

    exclusive->SetAllowSceneActivation(true);
    ASSERT_GE(PumpFrames([&] { return next->IsDone(); }), 0);
    // Strictly alternating, unlike two parallel jobs with the first held back, where both performs
    // come before the first completion.
    EXPECT_EQ((std::vector<std::string>{"perform exclusive", "complete exclusive", "perform next", "complete next"}), m_Journal.Events());
    ReleaseAll({exclusive, next});
}

// ---------------------------------------------------------------------------------
// Stopping

TEST_F(PreloadManagerTest, StopLetsTheRunningJobFinishAndReleasesQueuedJobsWithTheirCoroutinesCleanedUp)
{
    // Installed before the loading thread starts, so that the thread's attach call is recorded as
    // well.
    RecordingLoadingServices services;
    GateOpeningTextures textures;
    s_LoadingThreadWakes = 0;
    // Stays registered until Stop has returned, so the wake for the quit request is counted too.
    GlobalCallbacks::Get().loadingThreadWake.Register(&CountLoadingThreadWake);
    PreloadManager& manager = GetPreloadManager();

    FakeJob* running = MakeJob("running");
    running->onPerform = [] { LoadGate::Get().Pass(); };
    FakeJob* queuedA = MakeJob("queued a");
    FakeJob* queuedB = MakeJob("queued b");
    // The two queued jobs share one log, which is why two cleanups are expected in it.
    CoroutineLog runningLog, queuedLog;
    // Owner ID 0 means no owner, so resuming does not depend on any object being alive.
    running->SetCoroutineCallback(&ResumeCoroutine, 0, &runningLog, &CleanupCoroutine);
    queuedA->SetCoroutineCallback(&ResumeCoroutine, 0, &queuedLog, &CleanupCoroutine);
    queuedB->SetCoroutineCallback(&ResumeCoroutine, 0, &queuedLog, &CleanupCoroutine);

    LoadGate::Get().Arm();
    manager.AddToQueue(running);
    manager.UpdatePreloading();
    // Makes sure the job is on the loading thread before Stop is called; otherwise it could still
    // be a queued job and be released unperformed.
    ASSERT_TRUE(LoadGate::Get().WaitUntilReached());
    manager.AddToQueue(queuedA);
    manager.AddToQueue(queuedB);
    // The quit request is set before the gate opens, in Stop's first step: the
    // loading thread finishes the running job and then leaves.
    textures.openOnNextStep = true;
    // Returns only when the thread has ended and the running job is complete, so everything below
    // can be checked without pumping.
    manager.Stop();
    GlobalCallbacks::Get().loadingThreadWake.Unregister(&CountLoadingThreadWake);

    EXPECT_FALSE(manager.IsThreadRunning());
    EXPECT_TRUE(running->IsDone());
    EXPECT_EQ(1, runningLog.resumed);
    EXPECT_EQ(1, runningLog.cleanedUp);
    for (FakeJob* job : {queuedA, queuedB})
    {
        EXPECT_EQ(PreloadManagerOperation::kStatusQueued, job->GetStatus());
        EXPECT_EQ(1, job->GetRefCount()) << "released by the manager";
    }
    // A job that is never performed does not resume its coroutine, but its cleanup still runs so
    // that the user data can be freed.
    EXPECT_EQ(0, queuedLog.resumed);
    EXPECT_EQ(2, queuedLog.cleanedUp);
    EXPECT_EQ((std::vector<std::string>{"perform running", "complete running"}), m_Journal.Events());
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    // A lower bound, since further wakes are allowed.
    EXPECT_GE(s_LoadingThreadWakes.load(), 2) << "the running job's wake and the quit request's";
    // One attach and one detach, in this order, around the life of the single thread.
    EXPECT_EQ((std::vector<std::string>{"GetDomain", "AttachCurrentThread", "DetachCurrentThread"}), services.CallNames())
        << "the loading thread lives in the managed domain";

    // Usable again: the next step starts a new thread.
    FakeJob* again = MakeJob("again");
    manager.AddToQueue(again);
    ASSERT_GE(PumpFrames([&] { return again->IsDone(); }), 0);
    ReleaseAll({running, queuedA, queuedB, again});
    // Ends the second thread before the local services are destroyed.
    manager.Stop();
}

// ---------------------------------------------------------------------------------
// Coroutines and budgets

TEST_F(PreloadManagerTest, CompletionResumesTheCoroutineOfAnOwnerThatStillExistsOnly)
{
    struct Case
    {
        const char* name;
        bool hasOwner;
        bool ownerDestroyed;
        int resumed;
    };
    // A missing owner and a lost owner differ: without an owner the coroutine resumes with null,
    // while an owner ID whose object is gone resumes nothing.
    const Case cases[] = {{"no owner", false, false, 1}, {"live owner", true, false, 1}, {"destroyed run-time owner", true, true, 0}};
    PreloadManager& manager = GetPreloadManager();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Object* owner = c.hasOwner ? ProduceTestObject(kTestTextureClassID, 0) : nullptr;
        // Read while the owner is still alive, because the pointer is invalid after the
        // destruction below.
        int ownerID = owner != nullptr ? owner->GetInstanceID() : 0;
        FakeJob* job = MakeJob(c.name);
        CoroutineLog log;
        job->SetCoroutineCallback(&ResumeCoroutine, ownerID, &log, &CleanupCoroutine);
        if (c.ownerDestroyed)
        {
            DestroySingleObject(owner);
            // Keeps the end of the loop from destroying the object a second time.
            owner = nullptr;
        }
        manager.AddToQueue(job);
        ASSERT_GE(PumpFrames([&] { return job->IsDone(); }), 0);
        EXPECT_EQ(c.resumed, log.resumed);
        // Expected in every case, including the one where the coroutine was not resumed.
        EXPECT_EQ(1, log.cleanedUp);
        if (c.resumed == 1)
        {
            EXPECT_EQ(owner, log.lastOwner);
        }
        job->Release();
        if (owner != nullptr)
            DestroySingleObject(owner);
    }
}

TEST_F(PreloadManagerTest, FrameBudgetFollowsTheLoadingThreadPriority)
{
    struct Case
    {
        int priority;
        int milliseconds;
    };
    // Priorities 0, 1, 2 and 4 give 2, 4, 10 and 50 milliseconds. The gap at 3 and the values
    // outside the range, 7 and -1, give 4, the same as priority 1.
    const Case cases[] = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {7, 4}, {-1, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(c.milliseconds, PreloadManager::GetTimeSliceTimeout(c.priority)) << c.priority;

    // The first integration step of a frame gets the whole budget.
    PreloadManager& manager = GetPreloadManager();
    for (ThreadPriority priority : {kLowPriority, kBelowNormalPriority, kHighPriority})
    {
        // Set before the job is queued, so its first integration step already runs with this
        // priority's budget.
        manager.SetThreadPriority(priority);
        FakeJob* job = MakeJob("budget");
        manager.AddToQueue(job);
        ASSERT_GE(PumpFrames([&] { return job->IsDone(); }), 0);
        ASSERT_FALSE(job->budgets.empty());
        EXPECT_EQ(PreloadManager::GetTimeSliceTimeout(priority), job->budgets[0]) << priority;
        job->Release();
    }
    // The manager is shared state, and another test begins by expecting this priority.
    manager.SetThreadPriority(kBelowNormalPriority);
}

TEST_F(PreloadManagerTest, EmptyQueuesStartNoThread)
{
    PreloadManager& manager = GetPreloadManager();
    // A step with nothing queued must return without creating the loading thread.
    manager.UpdatePreloading();
    EXPECT_FALSE(manager.IsThreadRunning());
    // With nothing to integrate, the single step reports false even though it is given a time
    // budget.
    EXPECT_FALSE(manager.UpdatePreloadingSingleStep(PreloadManager::kUpdatePreloadingNormal, 4));
    EXPECT_FALSE(manager.IsLoadingOrQueued());
}
