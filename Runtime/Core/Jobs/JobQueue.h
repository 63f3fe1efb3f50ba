// The engine's worker pool.
//
// Jobs are collected into groups; a group may depend on another group and may
// carry a completion function. Groups go to a shared FIFO (taken whole by one
// thread, which spreads the jobs through the LIFO high-priority stack), straight
// onto the high-priority stack, to a main-thread queue, or are held for the
// thread that waits for them. Everything is lock-free except the one semaphore
// idle workers sleep on. A thread that waits for a group never sleeps: it runs
// the group's jobs (and those of its dependency), so waiting with no workers at
// all still runs every job.
//
// Group state lives in the tag of the group's job list: t while the jobs wait in
// the list, t + 1 once one thread took the whole list, t + 2 once the last job
// finished. A JobGroupID carries t + 2, so it stays meaningful after the record
// was recycled (the next use starts at t + 2 and moves on from there).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Threads/AtomicList.h"
#include "Runtime/Core/Threads/AtomicNode.h"
#include "Runtime/Core/Threads/PlatformSemaphore.h"
#include "Runtime/Core/Threads/PlatformThread.h"

class AtomicQueue;
class AtomicStack;
class JobQueue;
class Thread;
struct JobBatchRange;

// One job. The node's link chains the jobs of a group (and the stacks); its data
// words hold the function, the user data and the owning group. A cache line
// each: jobs of one group run on different threads at once.
struct alignas(64) JobInfo : AtomicNode
{
    // Bit 31 set: a for-each job whose function takes (user data, bits 0-30).
    uint32_t index;
    // Every record ever made, so that the pools can free them all at the end.
    JobInfo* allocatedNext;

    static constexpr uint32_t kForEachBit = 0x80000000u;

    JobGroup* Group() const { return static_cast<JobGroup*>(data[2]); }
    void* UserData() const { return data[1]; }
    void Set(JobFunc function, void* userData);
    void SetForEach(JobForEachFunc function, void* userData, uint32_t itemIndex);
    void Run() const;
    JobInfo* NextInGroup() const { return static_cast<JobInfo*>(Next()); }
};

// What scheduling, running and waiting touch fills the first cache line; the
// completion function's user data (read only when there is a function) and
// the allocation chain sit on the second. The priority shares the count's
// eight bytes instead of coming last, which would put it on the second line
// that every wait reads.
struct alignas(64) JobGroup
{
    AtomicList list;                   // {first waiting job, tag}
    // Jobs not finished yet in bits 0-30; bit 31 while a queue entry refers to
    // the group (the record must not be recycled before that entry is taken).
    std::atomic<uint32_t> count;
    std::atomic<uint32_t> priority;
    JobInfo* lastJob;
    JobFunc completionFunction;        // runs once, on the thread that finished the last job
    // Stands for the group in the queues and in the pool (data[0] points back
    // here); its link chains the groups of a batch. A queue hands back another
    // node than the one given to it, so this moves with every dequeue.
    AtomicNode* node;
    JobGroupID dependency;
    void* completionUserData;
    JobGroup* allocatedNext;
    // Set for a range batch: the members its jobs share out (null otherwise).
    // Waiters for a member read it while the record may be recycled: atomic
    // accesses only.
    JobBatchRange* range;

    static constexpr uint32_t kQueuedBit = 0x80000000u;
    static constexpr uint32_t kCountMask = 0x7FFFFFFFu;

    JobInfo* FirstJob() const { return static_cast<JobInfo*>(list.Peek()); }
    JobInfo* LastJob() const { return lastJob; }
    void SetCompletionFunction(JobFunc function, void* userData);
    void SetDependency(JobGroupID id) { dependency = id; }
};

static_assert(offsetof(JobGroup, completionUserData) == 64, "the fields every job touches fill one cache line");

// One job of a range batch, with the group it waits for (null or the sentinel
// for none). The state tells waiters when the member ran; the thread that
// claimed it may lend it to others while it waits itself (see JobBatchRange).
struct JobBatchMember
{
    JobFunc function;
    void* userData;
    JobGroup* dependencyGroup;
    uint32_t dependencyTag;
    std::atomic<uint32_t> state;

    static constexpr uint32_t kClaimed = 0;  // added, or claimed by the thread that will run it
    static constexpr uint32_t kLent = 1;     // claimed, but any thread may take it
    static constexpr uint32_t kTaken = 2;    // lent and taken: running elsewhere
    static constexpr uint32_t kDone = 3;

    JobGroupID Dependency() const
    {
        JobGroupID id;
        id.group = dependencyGroup;
        id.tag = dependencyTag;
        return id;
    }
};

static_assert(sizeof(JobBatchMember) == 32, "two members to a cache line");

// A range batch holds many one-job batch members in one group. The group has
// a single job at first; the thread that runs it splits the range, putting as
// many more jobs of the group on the high-priority stack as there are workers
// to share it, and every one of those jobs claims chunks of members until none
// are left. The group completes when the last of them finished, so after
// every member ran. Members are added while the group waits in a pending
// batch; once its jobs found the range empty it is closed, and the next
// member starts a new group.
//
// A member may wait for another member of its range: waiting for the group
// would wait for the waiter's own job. A wait from inside a range (any
// range) ends when that member's state reads done; other threads wait for
// the range. The waiting thread runs the member itself when it claimed
// it, and otherwise lends the members it claimed but has not started, so
// that the thread it waits for can run them should it wait in turn; a job
// whose members were lent finishes only after every one of them ran.
struct alignas(64) JobBatchRange : AtomicNode  // linked through the node in its pool
{
    static constexpr uint32_t kCapacity = 64;
    static constexpr uint64_t kClosedBit = uint64_t(1) << 63;
    static constexpr uint64_t kPublishedMask = 0xFFFFFFFFu;

    JobQueue* queue;
    JobGroup* group;
    JobBatchRange* allocatedNext;
    // Tag of the group while it waits; a member's ID carries it + 2.
    uint32_t pendingTag;
    // Members one claim takes, set by the job that splits the range.
    uint32_t chunk;
    // Published members in bits 0-31, claimed members in bits 32-62, closed in
    // bit 63: adding, claiming and closing are each one swap of this word.
    alignas(64) std::atomic<uint64_t> state;
    alignas(64) JobBatchMember members[kCapacity];
};

class JobQueue
{
public:
    enum JobQueuePriority
    {
        kNormalJobQueuePriority = 0,     // the shared queue
        kHighJobQueuePriority = 1,       // straight onto the high-priority stack
        kMainThreadJobQueuePriority = 4  // only the main thread runs these
    };

    enum ShutdownMode
    {
        kShutdownNone = 0,
        kShutdownImmediately = 1,  // workers stop after the job each is running
        kShutdownWhenIdle = 2      // workers finish the queued work first
    };

    static constexpr int kMaxWorkerCount = 128;
    // How long an idle worker watches the queues before it sleeps: work often
    // comes in bursts, and a watch this long costs less than the sleep and
    // the wake-up call that would end it.
    static constexpr int64_t kIdleWatchNanoseconds = 50000;
    // How long an offered group waits for its worker: a watching worker
    // takes it within about a microsecond, a busy one leaves it to others.
    static constexpr int64_t kOfferNanoseconds = 20000;
    // How long a thread whose job depends on a group that another thread
    // runs watches it with pauses before it yields between looks. On a
    // machine busy with other processes a yield hands the processor away
    // for a whole time slice (milliseconds), while the thread that ran the
    // dependency often waits for this very job next: the watch outlasts a
    // build's serial chain there. Where the queue's own threads outnumber
    // the processors, the thread running the dependency may be waiting for
    // the watcher's processor, and the watch is shorter.
    static constexpr int64_t kDependencyWatchNanoseconds = 1000000;
    static constexpr int64_t kCrowdedDependencyWatchNanoseconds = 300000;

    // Workers are threads named threadName. The start processor only matters
    // where processor hints exist; Linux has none we want (see the .cpp).
    JobQueue(int workerCount, int startProcessor, int flags, const char* threadName);
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Building groups. Dependencies are IDs of other groups (null or the
    // sentinel for none).
    JobGroup* CreateGroup(int jobCount, JobGroupID dependency);
    JobGroup* CreateJob(JobFunc function, void* userData, JobGroupID dependency);
    JobGroup* CreateJobsForEach(JobForEachFunc function, void* userData, int count, JobFunc combine, JobGroupID dependency);
    // Batch members are chained after previous (may be null) and count as queued.
    // A job batch member joins previous when that is a range batch still
    // open (and the member does not depend on it): the result is then
    // previous itself. Otherwise a new range batch is chained after previous.
    JobGroup* CreateJobBatch(JobFunc function, void* userData, JobGroupID dependency, JobGroup* previous);
    JobGroup* CreateForEachJobBatch(JobForEachFunc function, void* userData, int count, JobFunc combine,
                                    JobGroupID dependency, JobGroup* previous);
    static JobGroupID GetJobGroupID(JobGroup* group);
    static int CountGroup(const JobGroup* group);
    static int CountGroups(const JobGroup* first, const JobGroup* last);

    // Scheduling. A group without jobs is recycled and gives a null ID.
    JobGroupID ScheduleGroup(JobGroup* group, JobQueuePriority priority);
    JobGroupID ScheduleJob(JobFunc function, void* userData, JobGroupID dependency, JobQueuePriority priority);
    JobGroupID ScheduleJobsForEach(JobForEachFunc function, void* userData, int count, JobFunc combine,
                                   JobGroupID dependency, JobQueuePriority priority);
    // Offers a group to one worker first (the one whose cache likely holds
    // its data, say the worker that ran the same work last time): other
    // workers and waiters leave it to that worker for kOfferNanoseconds while
    // the worker is awake, then take it as any queued group. A worker index
    // outside the workers, or a worker that still holds an offer, queues the
    // group as ScheduleGroup does (normal priority).
    JobGroupID ScheduleGroupForWorker(JobGroup* group, int worker);
    // Offers a group to whichever thread waits for it (say a build whose
    // waiter comes to wait at once, and whose serial work then runs where
    // its caller's data already is): workers leave it alone for
    // kOfferNanoseconds, also when a group they run depends on it, then take
    // it as any queued group. The offer wakes no sleeping worker: with every
    // worker asleep it runs when it is waited for (or a group depending on
    // it runs). Without workers, or with every such offer taken, the group
    // is queued as ScheduleGroup does (normal priority), with a wake.
    JobGroupID ScheduleGroupForWaiter(JobGroup* group);
    // Keeps a group for the thread that waits for it: no worker sees it,
    // and it runs only once a thread waits for it, or runs a group that
    // depends on it (say work that is left over whenever the serial work it
    // depends on has run on that thread). Someone must wait for it.
    JobGroupID HoldGroupForWaiter(JobGroup* group);
    static constexpr int kWaiterOfferCount = 8;
    // The index of the worker calling, or -1 on any other thread.
    static int CurrentWorkerIndex();
    // Queue a chain of batch members on the shared queue; the results are the
    // total job count of the chain.
    int ScheduleGroups(JobGroup* first, JobGroup* last) { return EnqueueAll(first, last); }
    int EnqueueAll(JobGroup* first, JobGroup* last);
    int MainEnqueueAll(JobGroup* first, JobGroup* last);
    // priority < 0 keeps the priority each group has.
    int EnqueueAllInternal(JobGroup* first, JobGroup* last, AtomicQueue* queue, int priority);

    // Running: each runs at most one job (or takes one group) and says whether it did.
    bool ExecuteOneJob();
    bool ExecuteJobFromHighPriorityStack();
    bool ExecuteJobFromQueue();
    bool ExecuteJobFromMainQueue();
    bool ExecuteOneJobOnMainThread() { return ExecuteJobFromMainQueue(); }
    void Wake(int count);

    // Waiting helps: the caller runs the group's jobs until the group completed.
    void WaitForJobGroup(JobGroupID id, bool helpMainThread);
    bool HasJobGroupCompleted(JobGroupID id) const;

    void SetThreadPriority(ThreadPriority priority);
    void Shutdown(int mode);
    // The mode Shutdown was asked for (kShutdownNone before).
    int GetShutdownMode() const { return m_ShutdownMode.load(); }
    // With no workers nobody takes groups from the shared queue: a waiter calls
    // this to take one, so queue entries (and the records they hold) go away.
    void Cleanup();

    int GetWorkerCount() const { return m_WorkerCount.load(std::memory_order_relaxed); }
    // kDependencyWatchNanoseconds, or the crowded watch when the workers and
    // the thread that made the queue outnumber the processors it may run on.
    int64_t GetDependencyWatchNanoseconds() const { return m_DependencyWatchNanoseconds; }
    JobGroupID GetSentinelID() const { return m_SentinelID; }
    bool IsSentinel(const JobGroup* group) const { return group == m_SentinelID.group; }

    // Process-wide pools of recycled group nodes and job records.
    static AtomicStack* g_GroupPool;
    static AtomicStack* g_JobPool;

private:
    struct Offer;
    static void* WorkLoop(void* queue);
    static void RunRangeAndSplit(void* range);
    static void RunRange(void* range);
    void RunRangeMembers(JobBatchRange* range);
    // Claims the next chunk of unclaimed members and runs it; false when none is left.
    bool ClaimAndRunChunk(JobBatchRange* range, uint64_t& state, JobGroupID& resolved);
    void RunChunk(JobBatchRange* range, uint32_t first, uint32_t end, JobGroupID& resolved);
    void RunMember(JobBatchMember& member, JobGroupID& resolved);
    void WaitForRangeMember(JobGroupID id, JobBatchRange* range, bool helpMainThread);
    void SplitRange(JobBatchRange* range, JobGroup* group);
    void ProcessJobs();
    bool Exec(JobInfo* job, uint32_t decrement);
    // Takes a pending group's jobs (false when another thread took them first).
    bool StealAndRunFirst(JobGroup* group, JobInfo* first, uint32_t tag);
    void ResolveDependency(const JobGroupID& dependency);
    JobInfo* Pop(JobGroupID id);
    void DropQueueReference(JobGroup* group);
    // The jobs of a group that still waits in its list, taken by a waiter.
    void TakePendingGroup(JobGroup* group, JobInfo* first, uint32_t tag, bool waitedFor);
    // Cleanup's work on an entry taken off the shared queue (none when null):
    // its jobs onto the stack, the queue's reference dropped.
    void TakeEntry(AtomicNode* node);
    void RunTakenMainGroup(AtomicNode* node);
    void WakeOne();
    // Takes one of the watchers counted in m_Watchers; false when none is left.
    bool TakeWatcher();
    bool SomeWorkerSleeps() const;
    bool GoIdle();
    bool WorkAppearsSoon() const;
    // Offers: the calling worker's own first, then any whose time ran out or
    // whose worker sleeps. True when a group was taken (and its first job run).
    bool TakeOwnOffer();
    bool TakeOthersOffer();
    bool AnyOfferWaiting() const;
    bool TakeableOfferWaiting() const;
    bool OfferTakeableNow(int worker, int64_t& now) const;
    bool IsOffered(const JobGroup* group) const;
    bool TakeOffer(Offer& offer);
    bool WaiterOfferTakeableNow(const Offer& offer, int64_t& now) const;
    bool BeginScheduling(JobGroup* group, JobQueuePriority priority, JobInfo*& first, JobGroupID& id, int& jobs);
    // Schedules a group as an offer that place() puts into a slot (false:
    // none free, and the group is queued as any); an offer to its waiter
    // wakes nobody.
    template<class Place>
    JobGroupID ScheduleOffered(JobGroup* group, bool forWaiter, Place place);
    // Whether the calling thread leaves this group alone now: a thread other
    // than the offer's worker, or a worker that does not wait for the group
    // itself when it is offered to its waiter.
    bool LeftToOfferedWorker(const JobGroup* group, bool waitedFor) const;
    // A taken queue entry (or offer): its jobs run, or its reference dropped.
    void RunTakenGroup(JobGroup* group, bool several, std::atomic<JobGroup*>* taking = nullptr);
    void DrainQueuesAtShutdown();
    static JobGroup* TakeGroupFromNode(AtomicNode* node);
    static void RecycleGroup(JobGroup* group);

    AtomicStack* m_HighPriorityStack;
    AtomicQueue* m_Queue;
    AtomicQueue* m_MainQueue;
    JobGroupID m_SentinelID;
    std::atomic<int> m_WorkerCount;
    Thread* m_Threads;
    std::atomic<int> m_WakeMax;
    std::atomic<int> m_ShutdownMode;
    int64_t m_DependencyWatchNanoseconds;
    bool m_Flag;
    // The counters every worker changes live on cache lines of their own.
    // Negative while workers sleep; each wake adds one (up to the worker
    // count), each idle worker takes one and sleeps when that made it negative.
    alignas(64) std::atomic<int> m_WakeCounter;
    PlatformSemaphore m_WorkerSemaphore;
    // Threads between taking a group from the shared queue and putting its jobs
    // on the high-priority stack: idle workers must not sleep meanwhile.
    alignas(64) std::atomic<int> m_ThreadsTakingGroups;
    char m_Padding[64 - sizeof(std::atomic<int>)];
    // Idle workers watching the queues that no wake has claimed yet. A wake
    // claims one instead of signalling a sleeper, which the watcher would
    // beat to the work; a watcher whose watch ends finds itself claimed when
    // the count is gone and looks at the queues again instead of sleeping.
    alignas(64) std::atomic<int> m_Watchers;
    char m_WatchersPadding[64 - sizeof(std::atomic<int>)];
    // One offer per worker (see ScheduleGroupForWorker), a cache line each.
    struct alignas(64) Offer
    {
        std::atomic<JobGroup*> group{nullptr};
        std::atomic<JobGroup*> taking{nullptr};
        std::atomic<int64_t> offeredAt{0};
        // Cleared while the worker sleeps: its offers go to others at once.
        std::atomic<bool> awake{true};
    };
    Offer* m_Offers;
    // The offers to waiters (kWaiterOfferCount, after the workers' ones).
    Offer* m_WaiterOffers;
    std::atomic<int> m_NextWorkerIndex;
    // Offers not taken yet: idle workers look at the offers only when there
    // are some, with one read of a line that changes twice per offer.
    alignas(64) std::atomic<int> m_OfferCount;
    char m_OfferCountPadding[64 - sizeof(std::atomic<int>)];
};

// The process-wide queue.
void CreateJobSystem();
void DestroyJobSystem();
void CreateJobQueue();
// With an explicit worker count (tests, tools); clamped to 0 .. kMaxWorkerCount.
void CreateJobQueue(int workerCount);
void DestroyJobQueue();
bool JobQueueCreated();
JobQueue* GetJobQueue();
int GetJobQueueThreadCount();
bool ExecuteOneJobQueueJob();
// Workers for a machine: one per physical core but the main thread's, at most
// kMaxWorkerCount.
int JobQueueWorkerCountForProcessors(int physicalProcessors);
