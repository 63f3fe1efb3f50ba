#include "Runtime/Core/Jobs/JobQueue.h"

#include <sched.h>
#include <algorithm>
#include <new>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/SystemInfo.h"

#if defined(VEZOD_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
// A group completes through a 16-byte swap of its list word, and waiters read
// only the tag half with an 8-byte load. The processor orders the two, but the
// thread sanitizer pairs atomics by address and size only, so the hand-over of
// a finished group's results is declared to it.
static void AnnotateGroupRelease(JobGroup* group) { __tsan_release(group); }
static void AnnotateGroupAcquire(JobGroup* group) { __tsan_acquire(group); }
#else
static void AnnotateGroupRelease(JobGroup*) {}
static void AnnotateGroupAcquire(JobGroup*) {}
#endif

AtomicStack* JobQueue::g_GroupPool = nullptr;
AtomicStack* JobQueue::g_JobPool = nullptr;

namespace
{
JobQueue* g_Queue = nullptr;

// Pools outlive every queue that uses them: each queue holds a reference, and
// the last one frees every record ever made (some may be stranded in groups an
// immediate shutdown cut short).
int s_PoolUsers = 0;
std::atomic<JobGroup*> s_AllGroups{nullptr};
std::atomic<JobInfo*> s_AllJobs{nullptr};

const uint32_t kQueueJobDecrement = 0x80000001u;

// Spin loops pause first; after a while they yield, so that on a machine with
// fewer cores than busy threads the thread we wait for gets to run.
class SpinWait
{
public:
    void Pause()
    {
        if (++m_Spins < 64)
            __builtin_ia32_pause();
        else
            sched_yield();
    }
    void Reset() { m_Spins = 0; }

private:
    int m_Spins = 0;
};

template<class T>
void PushAllocated(std::atomic<T*>& list, T* record)
{
    // Push-only list: no pops, so no ABA hazard.
    T* head = list.load();
    do
        record->allocatedNext = head;
    while (!list.compare_exchange_weak(head, record));
}

// Every thread keeps a few recycled records of its own, so that scheduling and
// finishing jobs do not all meet on the two pool stacks: a thread hands its
// surplus to the pool in chains of kCacheFlush (one swap each) and takes the
// whole pool in one swap when its own records run out. The generation tells a
// cache that the pools it drew from were freed.
const int kCacheFlush = 64;
std::atomic<uint32_t> s_PoolGeneration{0};

struct NodeCache
{
    AtomicNode* freed;      // recycled here, handed on when kCacheFlush are kept
    AtomicNode* freedLast;
    int freedCount;
    AtomicNode* taken;      // a chain taken from the pool
    uint32_t generation;

    void Validate()
    {
        uint32_t current = s_PoolGeneration.load(std::memory_order_relaxed);
        if (generation == current)
            return;
        freed = freedLast = taken = nullptr;
        freedCount = 0;
        generation = current;
    }

    AtomicNode* Take(AtomicStack* pool)
    {
        Validate();
        AtomicNode* node = freed;
        if (node)
        {
            freed = node->Next();
            if (--freedCount == 0)
                freedLast = nullptr;
            return node;
        }
        if (!taken)
            taken = pool->PopAll();
        node = taken;
        if (node)
            taken = node->Next();
        return node;
    }

    void Give(AtomicStack* pool, AtomicNode* node)
    {
        Validate();
        node->SetNext(freed);
        freed = node;
        if (!freedLast)
            freedLast = node;
        if (++freedCount < kCacheFlush)
            return;
        pool->PushAll(freed, freedLast);
        freed = freedLast = nullptr;
        freedCount = 0;
    }
};

thread_local NodeCache t_JobCache;
thread_local NodeCache t_GroupCache;

void AcquirePools()
{
    if (s_PoolUsers++ > 0)
        return;
    JobQueue::g_GroupPool = CreateAtomicStack();
    JobQueue::g_JobPool = CreateAtomicStack();
}

void ReleasePools()
{
    if (--s_PoolUsers > 0)
        return;
    for (JobGroup* group = s_AllGroups.exchange(nullptr); group;)
    {
        JobGroup* next = group->allocatedNext;
        VEZOD_FREE(kMemThread, group->node);
        group->~JobGroup();
        VEZOD_FREE(kMemThread, group);
        group = next;
    }
    for (JobInfo* job = s_AllJobs.exchange(nullptr); job;)
    {
        JobInfo* next = job->allocatedNext;
        VEZOD_FREE(kMemThread, job);
        job = next;
    }
    s_PoolGeneration.fetch_add(1);
    DestroyAtomicStack(JobQueue::g_GroupPool);
    DestroyAtomicStack(JobQueue::g_JobPool);
    JobQueue::g_GroupPool = nullptr;
    JobQueue::g_JobPool = nullptr;
}

// The stack and the queues each get cache lines of their own: every worker
// swaps their words, and sharing a line would make each swap slow the others.
// Freed by DestroyAtomicStack / DestroyAtomicQueue (label Thread).
void* AllocateCacheLine(size_t size)
{
    return VEZOD_MALLOC_ALIGNED(kMemThread, (size + 63) & ~size_t(63), 64);
}

JobInfo* NewJobInfo()
{
    if (AtomicNode* pooled = t_JobCache.Take(JobQueue::g_JobPool))
        return static_cast<JobInfo*>(pooled);
    void* memory = VEZOD_MALLOC_ALIGNED(kMemThread, sizeof(JobInfo), alignof(JobInfo));
    if (!memory)
        return nullptr;
    JobInfo* job = new (memory) JobInfo();
    PushAllocated(s_AllJobs, job);
    return job;
}

JobGroup* NewGroupRecord()
{
    if (AtomicNode* pooled = t_GroupCache.Take(JobQueue::g_GroupPool))
    {
        JobGroup* group = static_cast<JobGroup*>(pooled->data[0]);
        group->node = pooled;
        return group;
    }
    void* memory = VEZOD_MALLOC_ALIGNED(kMemThread, sizeof(JobGroup), alignof(JobGroup));
    // Queues may keep a node and free it themselves: label Thread, 16 bytes aligned.
    AtomicNode* node = static_cast<AtomicNode*>(VEZOD_MALLOC_ALIGNED(kMemThread, sizeof(AtomicNode), 16));
    if (!memory || !node)
    {
        VEZOD_FREE(kMemThread, memory);
        VEZOD_FREE(kMemThread, node);
        return nullptr;
    }
    JobGroup* group = new (memory) JobGroup();
    group->list.Init();
    group->node = new (node) AtomicNode();
    node->data[0] = group;
    PushAllocated(s_AllGroups, group);
    return group;
}
}

// --- records ------------------------------------------------------------------

void JobInfo::Set(JobFunc function, void* userData)
{
    data[0] = reinterpret_cast<void*>(function);
    data[1] = userData;
    index = 0;
}

void JobInfo::SetForEach(JobForEachFunc function, void* userData, uint32_t itemIndex)
{
    data[0] = reinterpret_cast<void*>(function);
    data[1] = userData;
    index = kForEachBit | itemIndex;
}

void JobInfo::Run() const
{
    if (index & kForEachBit)
        reinterpret_cast<JobForEachFunc>(data[0])(data[1], index & ~kForEachBit);
    else
        reinterpret_cast<JobFunc>(data[0])(data[1]);
}

void JobGroup::SetCompletionFunction(JobFunc function, void* userData)
{
    completionFunction = function;
    completionUserData = userData;
}

// --- construction and shutdown ------------------------------------------------

JobQueue::JobQueue(int workerCount, int startProcessor, int flags, const char* threadName)
    : m_HighPriorityStack(nullptr)
    , m_Queue(nullptr)
    , m_MainQueue(nullptr)
    , m_WorkerCount(std::clamp(workerCount, 0, kMaxWorkerCount))
    , m_Threads(nullptr)
    , m_WakeMax(std::clamp(workerCount, 0, kMaxWorkerCount))
    , m_ShutdownMode(kShutdownNone)
    , m_Flag((flags & 2) != 0)
    , m_WakeCounter(0)
    , m_ThreadsTakingGroups(0)
{
    // Processor hints are not applied: the only affinity call Linux has pins a
    // thread to processors, which would keep the scheduler from balancing.
    (void)startProcessor;
    AcquirePools();
    m_WorkerSemaphore.Create();
    m_HighPriorityStack = new (AllocateCacheLine(sizeof(AtomicStack))) AtomicStack();
    m_Queue = new (AllocateCacheLine(sizeof(AtomicQueue))) AtomicQueue();
    m_MainQueue = new (AllocateCacheLine(sizeof(AtomicQueue))) AtomicQueue();
    JobGroup* sentinel = CreateGroup(0, JobGroupID());
    m_SentinelID = GetJobGroupID(sentinel);

    if (m_WorkerCount.load() == 0)
        return;
    int workers = m_WorkerCount.load();
    m_Threads = static_cast<Thread*>(VEZOD_MALLOC(kMemThread, sizeof(Thread) * workers));
    for (int i = 0; i < workers; ++i)
    {
        Thread* thread = new (&m_Threads[i]) Thread();
        thread->SetName(threadName);
        if (!thread->Run(WorkLoop, this, 0, -1))
        {
            // Fewer workers than asked: the queue runs with those it has.
            thread->~Thread();
            ErrorString("JobQueue: could not start every worker thread");
            m_WorkerCount.store(i);
            m_WakeMax.store(i);
            break;
        }
    }
}

JobQueue::~JobQueue()
{
    Shutdown(kShutdownImmediately);
    m_WorkerSemaphore.Destroy();
    ReleasePools();
}

void JobQueue::Shutdown(int mode)
{
    int expected = kShutdownNone;
    if (mode == kShutdownNone || !m_ShutdownMode.compare_exchange_strong(expected, mode))
        return;
    // One signal per worker wakes every sleeper; awake workers see the mode.
    int workers = m_WorkerCount.load();
    for (int i = 0; i < workers; ++i)
        m_WorkerSemaphore.Signal();
    for (int i = 0; i < workers; ++i)
    {
        m_Threads[i].WaitForExit(true);
        m_Threads[i].~Thread();
    }
    VEZOD_FREE(kMemThread, m_Threads);
    m_Threads = nullptr;
    m_WorkerCount.store(0);
    m_WakeMax.store(0);

    while (AtomicNode* node = m_MainQueue->Dequeue())
        RunTakenMainGroup(node);
    DrainQueuesAtShutdown();
    RecycleGroup(m_SentinelID.group);
    DestroyAtomicQueue(m_Queue);
    DestroyAtomicQueue(m_MainQueue);
    DestroyAtomicStack(m_HighPriorityStack);
    m_Queue = nullptr;
    m_MainQueue = nullptr;
    m_HighPriorityStack = nullptr;
}

void JobQueue::DrainQueuesAtShutdown()
{
    // Work nobody will run any more. Every queue entry is taken so that each
    // node is owned either by one group or by the queue (which frees its last);
    // the records themselves are freed with the pools.
    while (AtomicNode* node = m_Queue->Dequeue())
    {
        JobGroup* group = TakeGroupFromNode(node);
        uint32_t tag;
        JobInfo* first = static_cast<JobInfo*>(group->list.Load(tag));
        if (first && group->list.Clear(first, tag))
            g_JobPool->PushAll(first, group->lastJob);
        else if (group->count.fetch_add(JobGroup::kQueuedBit) + JobGroup::kQueuedBit == 0)
            RecycleGroup(group);
    }
    if (AtomicNode* jobs = m_HighPriorityStack->PopAll())
    {
        AtomicNode* last = jobs;
        while (last->Next())
            last = last->Next();
        g_JobPool->PushAll(jobs, last);
    }
}

void JobQueue::SetThreadPriority(ThreadPriority priority)
{
    int workers = m_WorkerCount.load();
    for (int i = 0; i < workers; ++i)
        m_Threads[i].SetPriority(priority);
}

// --- building groups ----------------------------------------------------------

JobGroup* JobQueue::CreateGroup(int jobCount, JobGroupID dependency)
{
    JobGroup* group = NewGroupRecord();
    if (!group)
        return nullptr;
    group->node->SetNext(nullptr);
    jobCount = std::clamp<int>(jobCount, 0, int(JobGroup::kCountMask));
    JobInfo* first = nullptr;
    JobInfo* last = nullptr;
    int made = 0;
    for (; made < jobCount; ++made)
    {
        JobInfo* job = NewJobInfo();
        if (!job)
            break;
        job->data[2] = group;
        job->Set(nullptr, nullptr);
        job->SetNext(nullptr);
        if (last)
            last->SetNext(job);
        else
            first = job;
        last = job;
    }
    if (made < jobCount)
        ErrorString("JobQueue: could not allocate every job of a group");
    // The complete tag of the record's previous use is the pending tag of this one.
    group->list.Reset(first, group->list.Tag());
    group->lastJob = last;
    group->count.store(uint32_t(made));
    group->completionFunction = nullptr;
    group->completionUserData = nullptr;
    group->dependency = dependency;
    group->priority.store(kNormalJobQueuePriority, std::memory_order_relaxed);
    return group;
}

JobGroup* JobQueue::CreateJob(JobFunc function, void* userData, JobGroupID dependency)
{
    JobGroup* group = CreateGroup(1, dependency);
    if (group && group->FirstJob())
        group->FirstJob()->Set(function, userData);
    return group;
}

JobGroup* JobQueue::CreateJobsForEach(JobForEachFunc function, void* userData, int count, JobFunc combine, JobGroupID dependency)
{
    JobGroup* group = CreateGroup(count, dependency);
    if (!group)
        return nullptr;
    uint32_t index = 0;
    for (JobInfo* job = group->FirstJob(); job; job = job->NextInGroup())
        job->SetForEach(function, userData, index++);
    group->SetCompletionFunction(combine, userData);
    return group;
}

static void ChainBatchMember(JobGroup* group, JobGroup* previous)
{
    if (!group)
        return;
    group->count.fetch_or(JobGroup::kQueuedBit);
    if (previous)
        previous->node->SetNext(group->node);
}

JobGroup* JobQueue::CreateJobBatch(JobFunc function, void* userData, JobGroupID dependency, JobGroup* previous)
{
    JobGroup* group = CreateJob(function, userData, dependency);
    ChainBatchMember(group, previous);
    return group;
}

JobGroup* JobQueue::CreateForEachJobBatch(JobForEachFunc function, void* userData, int count, JobFunc combine,
                                          JobGroupID dependency, JobGroup* previous)
{
    JobGroup* group = CreateJobsForEach(function, userData, count, combine, dependency);
    ChainBatchMember(group, previous);
    return group;
}

JobGroupID JobQueue::GetJobGroupID(JobGroup* group)
{
    JobGroupID id;
    if (group)
    {
        id.group = group;
        id.tag = group->list.Tag() + 2;
    }
    return id;
}

int JobQueue::CountGroup(const JobGroup* group)
{
    int count = 0;
    for (const JobInfo* job = group->FirstJob(); job; job = job->NextInGroup())
        ++count;
    return count;
}

int JobQueue::CountGroups(const JobGroup* first, const JobGroup* last)
{
    int count = 0;
    for (const AtomicNode* node = first->node; node; node = node->Next())
    {
        ++count;
        if (node == last->node)
            break;
    }
    return count;
}

// --- scheduling ---------------------------------------------------------------

JobGroupID JobQueue::ScheduleGroup(JobGroup* group, JobQueuePriority priority)
{
    if (!group)
        return JobGroupID();
    uint32_t tag;
    JobInfo* first = static_cast<JobInfo*>(group->list.Load(tag));
    if (!first)
    {
        RecycleGroup(group);
        return JobGroupID();
    }
    group->priority.store(priority, std::memory_order_relaxed);
    int jobs = int(group->count.load() & JobGroup::kCountMask);
    JobGroupID id = {group, tag + 2};
    if (priority == kHighJobQueuePriority)
    {
        group->list.Touch(tag + 1);
        m_HighPriorityStack->PushAll(first, group->lastJob);
    }
    else
    {
        group->count.fetch_or(JobGroup::kQueuedBit);
        if (priority == kMainThreadJobQueuePriority)
        {
            m_MainQueue->Enqueue(group->node);
            return id;
        }
        m_Queue->Enqueue(group->node);
    }
    Wake(jobs);
    return id;
}

JobGroupID JobQueue::ScheduleJob(JobFunc function, void* userData, JobGroupID dependency, JobQueuePriority priority)
{
    return ScheduleGroup(CreateJob(function, userData, dependency), priority);
}

JobGroupID JobQueue::ScheduleJobsForEach(JobForEachFunc function, void* userData, int count, JobFunc combine,
                                         JobGroupID dependency, JobQueuePriority priority)
{
    return ScheduleGroup(CreateJobsForEach(function, userData, count, combine, dependency), priority);
}

int JobQueue::EnqueueAll(JobGroup* first, JobGroup* last)
{
    int jobs = EnqueueAllInternal(first, last, m_Queue, kNormalJobQueuePriority);
    Wake(jobs);
    return jobs;
}

int JobQueue::MainEnqueueAll(JobGroup* first, JobGroup* last)
{
    return EnqueueAllInternal(first, last, m_MainQueue, kMainThreadJobQueuePriority);
}

int JobQueue::EnqueueAllInternal(JobGroup* first, JobGroup* last, AtomicQueue* queue, int priority)
{
    if (!first || !last)
        return 0;
    // Counted before the chain is queued: afterwards other threads run it.
    int jobs = 0;
    for (AtomicNode* node = first->node; node; node = node->Next())
    {
        JobGroup* group = static_cast<JobGroup*>(node->data[0]);
        group->count.fetch_or(JobGroup::kQueuedBit);
        if (priority >= 0)
            group->priority.store(uint32_t(priority), std::memory_order_relaxed);
        jobs += int(group->count.load() & JobGroup::kCountMask);
        if (node == last->node)
            break;
    }
    queue->EnqueueAll(first->node, last->node);
    return jobs;
}

// --- waking and the work loop -------------------------------------------------

void JobQueue::WakeOne()
{
    int counter = m_WakeCounter.load();
    int maximum = m_WakeMax.load(std::memory_order_relaxed);
    while (counter < maximum)
    {
        if (m_WakeCounter.compare_exchange_weak(counter, counter + 1))
        {
            if (counter < 0)
                m_WorkerSemaphore.Signal();
            return;
        }
    }
}

void JobQueue::Wake(int count)
{
    count = std::min(count, m_WorkerCount.load(std::memory_order_relaxed));
    for (int i = 0; i < count; ++i)
        WakeOne();
}

bool JobQueue::GoIdle()
{
    // A wake that came after our last look at the work raised the counter
    // first: the decrement then leaves it at 0 or more and we look again.
    int counter = m_WakeCounter.load();
    while (counter > -0x7FFFFFFF && !m_WakeCounter.compare_exchange_weak(counter, counter - 1))
    {
    }
    return counter - 1 < 0;
}

bool JobQueue::WorkAppearsSoon() const
{
    // Looks are spaced out: each one pulls the queue's cache lines away from
    // the threads writing them.
    for (int i = 0; i < kIdleSpins; ++i)
    {
        if ((i & 15) == 0 && (!m_HighPriorityStack->IsEmpty() || !m_Queue->IsEmpty() ||
                              m_ShutdownMode.load(std::memory_order_relaxed) != 0))
            return true;
        __builtin_ia32_pause();
    }
    return false;
}

void* JobQueue::WorkLoop(void* queue)
{
    static_cast<JobQueue*>(queue)->ProcessJobs();
    return nullptr;
}

void JobQueue::ProcessJobs()
{
    SpinWait spin;
    while (m_ShutdownMode.load() != kShutdownImmediately)
    {
        if (ExecuteJobFromHighPriorityStack() || ExecuteJobFromQueue())
        {
            spin.Reset();
            continue;
        }
        // Someone is taking a group apart: its jobs appear on the stack soon.
        if (m_ThreadsTakingGroups.load() != 0)
        {
            spin.Pause();
            continue;
        }
        if (m_ShutdownMode.load() == kShutdownWhenIdle)
            break;
        // A thread that took a group pushes its remaining jobs without waking
        // anyone, possibly just after we looked; and work often comes in bursts.
        // Watching the queues for a few microseconds (reads only) costs less than
        // a sleep and the wake-up call that ends it.
        if (WorkAppearsSoon())
            continue;
        if (GoIdle())
            m_WorkerSemaphore.WaitForSignal();
    }
}

// --- running jobs -------------------------------------------------------------

JobGroup* JobQueue::TakeGroupFromNode(AtomicNode* node)
{
    // The queue hands back another node carrying the entry's payload; the group
    // owns that one from now on.
    JobGroup* group = static_cast<JobGroup*>(node->data[0]);
    group->node = node;
    return group;
}

void JobQueue::RecycleGroup(JobGroup* group)
{
    t_GroupCache.Give(g_GroupPool, group->node);
}

bool JobQueue::Exec(JobInfo* job, uint32_t decrement)
{
    JobGroup* group = job->Group();
    if (group->dependency.group && !IsSentinel(group->dependency.group))
        ResolveDependency(group->dependency);
    // Every job runs while its group is in the running phase.
    uint32_t completionTag = group->list.Tag() + 1;
    job->Run();
    uint32_t count = group->count.fetch_sub(decrement) - decrement;
    bool finished = (count & JobGroup::kCountMask) == 0;
    if (finished)
    {
        // Before the group reads as complete, so waiters see the combined result.
        if (group->completionFunction)
            group->completionFunction(group->completionUserData);
        AnnotateGroupRelease(group);
        group->list.Touch(completionTag);
        if (count == 0)
            RecycleGroup(group);
    }
    t_JobCache.Give(g_JobPool, job);
    return finished;
}

void JobQueue::StealAndRunFirst(JobGroup* group, JobInfo* first, uint32_t tag)
{
    if (!group->list.Clear(first, tag))
        return;
    if (first != group->lastJob)
        m_HighPriorityStack->PushAll(first->NextInGroup(), group->lastJob);
    Exec(first, 1);
}

bool JobQueue::ExecuteJobFromHighPriorityStack()
{
    AtomicNode* node = m_HighPriorityStack->Pop();
    if (!node)
        return false;
    Exec(static_cast<JobInfo*>(node), 1);
    return true;
}

bool JobQueue::ExecuteJobFromQueue()
{
    // Idle workers pass here in a loop: a look at the queue costs no write to
    // the counter's cache line that every worker shares.
    if (m_Queue->IsEmpty())
        return false;
    m_ThreadsTakingGroups.fetch_add(1);
    AtomicNode* node = m_Queue->Dequeue();
    if (!node)
    {
        m_ThreadsTakingGroups.fetch_sub(1);
        return false;
    }
    JobGroup* group = TakeGroupFromNode(node);
    uint32_t tag;
    JobInfo* first = static_cast<JobInfo*>(group->list.Load(tag));
    if (first && group->list.Clear(first, tag))
    {
        JobInfo* last = group->lastJob;
        if (first != last)
            m_HighPriorityStack->PushAll(first->NextInGroup(), last);
        // The jobs are on the stack: idle workers may sleep again. Staying
        // counted while the first job runs would keep every idle worker spinning.
        m_ThreadsTakingGroups.fetch_sub(1);
        Exec(first, kQueueJobDecrement);
        return true;
    }
    // Another thread (a waiter) took the jobs: only the queue's reference is ours.
    DropQueueReference(group);
    m_ThreadsTakingGroups.fetch_sub(1);
    return true;
}

void JobQueue::DropQueueReference(JobGroup* group)
{
    uint32_t count = group->count.fetch_add(JobGroup::kQueuedBit) + JobGroup::kQueuedBit;
    if (count != 0)
        return;
    // The last job finished; its thread may still be marking the group
    // complete, and the record must not be reused before that.
    SpinWait spin;
    while (group->list.Tag() & 1)
        spin.Pause();
    AnnotateGroupAcquire(group);
    RecycleGroup(group);
}

void JobQueue::RunTakenMainGroup(AtomicNode* node)
{
    JobGroup* group = TakeGroupFromNode(node);
    uint32_t tag;
    JobInfo* first = static_cast<JobInfo*>(group->list.Load(tag));
    if (!first || !group->list.Clear(first, tag))
    {
        DropQueueReference(group);
        return;
    }
    // Main-thread groups normally hold one job; should one hold more, they all
    // run here, or the group would never complete. Links are read before each
    // job runs: a finished job goes back to the pool.
    JobInfo* last = group->lastJob;
    JobInfo* next = first != last ? first->NextInGroup() : nullptr;
    Exec(first, kQueueJobDecrement);
    while (next)
    {
        JobInfo* job = next;
        next = job != last ? job->NextInGroup() : nullptr;
        Exec(job, 1);
    }
}

bool JobQueue::ExecuteJobFromMainQueue()
{
    AtomicNode* node = m_MainQueue->Dequeue();
    if (!node)
        return false;
    RunTakenMainGroup(node);
    return true;
}

bool JobQueue::ExecuteOneJob()
{
    return ExecuteJobFromHighPriorityStack() || ExecuteJobFromQueue();
}

void JobQueue::Cleanup()
{
    AtomicNode* node = m_Queue->Dequeue();
    if (!node)
        return;
    JobGroup* group = TakeGroupFromNode(node);
    uint32_t tag;
    JobInfo* first = static_cast<JobInfo*>(group->list.Load(tag));
    if (first && group->list.Clear(first, tag))
        m_HighPriorityStack->PushAll(first, group->lastJob);
    DropQueueReference(group);
}

// --- waiting ------------------------------------------------------------------

JobInfo* JobQueue::Pop(JobGroupID id)
{
    JobInfo* others = nullptr;
    JobInfo* othersLast = nullptr;
    int otherCount = 0;
    JobInfo* found = nullptr;
    while (AtomicNode* node = m_HighPriorityStack->Pop())
    {
        JobInfo* job = static_cast<JobInfo*>(node);
        if (job->Group() == id.group)
        {
            found = job;
            break;
        }
        job->SetNext(others);
        others = job;
        if (!othersLast)
            othersLast = job;
        ++otherCount;
    }
    if (others)
    {
        m_HighPriorityStack->PushAll(others, othersLast);
        Wake(otherCount);
    }
    return found;
}

void JobQueue::ResolveDependency(const JobGroupID& dependency)
{
    JobGroup* group = dependency.group;
    uint32_t tag;
    JobInfo* first = static_cast<JobInfo*>(group->list.Load(tag));
    if (first && tag == dependency.tag - 2)
        StealAndRunFirst(group, first, tag);
    SpinWait spin;
    while (group->list.Tag() == dependency.tag - 1)
    {
        if (JobInfo* job = Pop(dependency))
        {
            Exec(job, 1);
            spin.Reset();
        }
        else
            spin.Pause();
    }
    AnnotateGroupAcquire(group);
}

bool JobQueue::HasJobGroupCompleted(JobGroupID id) const
{
    if (!id.group || IsSentinel(id.group))
        return true;
    uint32_t tag = id.group->list.Tag();
    if (tag == id.tag - 2 || tag == id.tag - 1)
        return false;
    AnnotateGroupAcquire(id.group);
    return true;
}

void JobQueue::WaitForJobGroup(JobGroupID id, bool helpMainThread)
{
    if (!id.group || IsSentinel(id.group))
        return;
    bool onMainThread = pthread_equal(pthread_self(), Thread::mainThreadId) != 0;
    SpinWait spin;
    if (id.group->priority.load(std::memory_order_relaxed) == kMainThreadJobQueuePriority && !HasJobGroupCompleted(id))
    {
        // Only the main thread takes these groups; anyone else waits for it.
        while (!HasJobGroupCompleted(id))
        {
            bool ran = false;
            if (onMainThread)
                ran = ExecuteJobFromMainQueue();
            else if (JobInfo* job = Pop(id))
            {
                Exec(job, 1);
                ran = true;
            }
            if (!ran)
                spin.Pause();
        }
    }
    else
    {
        uint32_t tag;
        JobInfo* first = static_cast<JobInfo*>(id.group->list.Load(tag));
        if (first && tag == id.tag - 2)
            StealAndRunFirst(id.group, first, tag);
        while (id.group->list.Tag() == id.tag - 1)
        {
            if (onMainThread && helpMainThread)
                ExecuteJobFromMainQueue();
            if (JobInfo* job = Pop(id))
            {
                if (Exec(job, 1))
                    break;
                spin.Reset();
            }
            else
                spin.Pause();
        }
    }
    AnnotateGroupAcquire(id.group);
    if (m_WorkerCount.load(std::memory_order_relaxed) == 0)
        Cleanup();
}

// --- the process-wide queue ---------------------------------------------------

int JobQueueWorkerCountForProcessors(int physicalProcessors)
{
    return std::clamp(physicalProcessors - 1, 0, JobQueue::kMaxWorkerCount);
}

void CreateJobQueue(int workerCount)
{
    if (g_Queue)
        return;
    Thread::SetCurrentThreadProcessor(0);
    g_Queue = VEZOD_NEW(JobQueue, kMemThread)(workerCount, 1, 3, "VezodWorker");
}

void CreateJobQueue()
{
    CreateJobQueue(JobQueueWorkerCountForProcessors(systeminfo::GetPhysicalProcessorCount()));
}

void CreateJobSystem()
{
    CreateJobQueue();
}

void DestroyJobQueue()
{
    if (!g_Queue)
        return;
    g_Queue->Shutdown(JobQueue::kShutdownImmediately);
    VEZOD_DELETE(g_Queue, kMemThread);
}

void DestroyJobSystem()
{
    DestroyJobQueue();
}

bool JobQueueCreated()
{
    return g_Queue != nullptr;
}

JobQueue* GetJobQueue()
{
    return g_Queue;
}

int GetJobQueueThreadCount()
{
    return g_Queue ? g_Queue->GetWorkerCount() : 0;
}

bool ExecuteOneJobQueueJob()
{
    return g_Queue ? g_Queue->ExecuteOneJob() : false;
}
