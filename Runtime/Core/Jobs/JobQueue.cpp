#include "Runtime/Core/Jobs/JobQueue.h"

#include <sched.h>
#include <time.h>
#include <algorithm>
#include <mutex>
#include <new>
#include <utility>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Core/Threads/CachePrefetch.h"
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
// Pools are made and freed by the threads that make and destroy queues, and
// handed records by threads that end (their caches' last magazines): one lock
// keeps an ending thread from handing records to pools being freed.
std::mutex s_PoolLifetime;
std::atomic<JobGroup*> s_AllGroups{nullptr};
std::atomic<JobInfo*> s_AllJobs{nullptr};
std::atomic<JobBatchRange*> s_AllRanges{nullptr};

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

int64_t NowNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

template<class T>
void PushAllocated(std::atomic<T*>& list, T* record)
{
    // Push-only list: no pops, so no ABA hazard.
    T* head = list.load();
    do
        record->allocatedNext = head;
    while (!list.compare_exchange_weak(head, record));
}

// Every thread keeps recycled records of its own, so that scheduling and
// finishing jobs do not all meet on the two pool stacks. They are kept in
// magazines, arrays of kMagazineSize records (two per thread and kind): a
// thread hands a full magazine to the pool and takes a full one from it, one
// swap each. Arrays rather than chains of records: the records a thread takes
// were last written by the threads that finished their jobs, so each is a
// cache miss, and a chain would take those misses one after the other (the
// link to the next record lies in the record). With the addresses at hand the
// records a few takes ahead are fetched while the current one is used. The
// generation tells a cache that the pools it drew from were freed.
const int kMagazineSize = 64;
// Records fetched this many takes ahead; a group's node is read (for the
// group it stands for) half as far ahead, once it has arrived.
const int kPrefetchAhead = 8;

struct Magazine : AtomicNode  // linked through the node in the pool stacks
{
    int count;
    Magazine* allocatedNext;
    AtomicNode* items[kMagazineSize];
};

std::atomic<uint32_t> s_PoolGeneration{0};
std::atomic<Magazine*> s_AllMagazines{nullptr};
// Emptied magazines, for the threads that fill them.
AtomicStack* s_EmptyMagazines = nullptr;
// Recycled member ranges of range batches.
AtomicStack* s_RangePool = nullptr;

Magazine* NewEmptyMagazine()
{
    if (AtomicNode* pooled = s_EmptyMagazines->Pop())
        return static_cast<Magazine*>(pooled);
    void* memory = VEZOD_MALLOC_ALIGNED(kMemThread, sizeof(Magazine), 64);
    if (!memory)
        return nullptr;
    Magazine* magazine = new (memory) Magazine();
    magazine->count = 0;
    PushAllocated(s_AllMagazines, magazine);
    return magazine;
}

void RegisterCacheFlush();

struct NodeCache
{
    Magazine* loaded;    // taken from and given to first
    Magazine* previous;  // the one before, so that a thread at a magazine's edge does not trade one per record
    uint32_t generation;
    bool prefetchPayload;  // the nodes stand for records (data[0]) that are used at once

    bool Validate()
    {
        uint32_t current = s_PoolGeneration.load(std::memory_order_relaxed);
        if (generation == current)
            return loaded != nullptr;
        loaded = previous = nullptr;
        generation = current;
        return false;
    }

    // The incoming magazine becomes the loaded one, the loaded one the one
    // before, and the one before goes to the stack for its state.
    void Load(Magazine* incoming, AtomicStack* before)
    {
        if (previous)
            before->Push(previous);
        else
            RegisterCacheFlush();
        previous = loaded;
        loaded = incoming;
    }

    AtomicNode* Take(AtomicStack* pool)
    {
        if (!Validate() || loaded->count == 0)
        {
            if (previous && previous->count > 0)
                std::swap(loaded, previous);
            else
            {
                Magazine* full = static_cast<Magazine*>(pool->Pop());
                if (!full)
                    return nullptr;
                // The one before is empty.
                Load(full, s_EmptyMagazines);
                // The magazine was filled on another thread: its array of
                // addresses is as cold as the records.
                for (size_t offset = 0; offset < sizeof(full->items); offset += 64)
                    PrefetchForRead(reinterpret_cast<const char*>(full->items) + offset);
                for (int i = 1; i <= kPrefetchAhead && i <= full->count; ++i)
                    PrefetchForWrite(full->items[full->count - i]);
            }
        }
        int index = --loaded->count;
        if (index > kPrefetchAhead)
            PrefetchForWrite(loaded->items[index - 1 - kPrefetchAhead]);
        if (prefetchPayload && index > kPrefetchAhead / 2)
            PrefetchForWrite(loaded->items[index - 1 - kPrefetchAhead / 2]->data[0]);
        return loaded->items[index];
    }

    void Give(AtomicStack* pool, AtomicNode* node)
    {
        if (!Validate() || loaded->count == kMagazineSize)
        {
            if (previous && previous->count < kMagazineSize)
                std::swap(loaded, previous);
            else
            {
                Magazine* empty = NewEmptyMagazine();
                if (!empty)
                    return;  // kept out of the pools; freed with them
                // The one before is full.
                Load(empty, pool);
            }
        }
        loaded->items[loaded->count++] = node;
    }

    // A thread that ends hands its records on.
    void Flush(AtomicStack* pool)
    {
        if (generation != s_PoolGeneration.load(std::memory_order_relaxed) || !pool)
            return;
        for (Magazine* magazine : {loaded, previous})
        {
            if (!magazine)
                continue;
            if (magazine->count > 0)
                pool->Push(magazine);
            else
                s_EmptyMagazines->Push(magazine);
        }
        loaded = previous = nullptr;
    }
};

thread_local NodeCache t_JobCache = {nullptr, nullptr, 0, false};
thread_local NodeCache t_GroupCache = {nullptr, nullptr, 0, true};
thread_local NodeCache t_RangeCache = {nullptr, nullptr, 0, false};

// Touched once per thread, when its caches first hold a magazine: the
// caches themselves stay trivial, so that reaching them costs no check of
// whether the thread's destructors were registered.
struct CacheFlush
{
    bool registered = false;
    ~CacheFlush()
    {
        std::lock_guard<std::mutex> lock(s_PoolLifetime);
        t_JobCache.Flush(JobQueue::g_JobPool);
        t_GroupCache.Flush(JobQueue::g_GroupPool);
        t_RangeCache.Flush(s_RangePool);
    }
};
thread_local CacheFlush t_CacheFlush;

void RegisterCacheFlush()
{
    t_CacheFlush.registered = true;
}

void AcquirePools()
{
    std::lock_guard<std::mutex> lock(s_PoolLifetime);
    if (s_PoolUsers++ > 0)
        return;
    JobQueue::g_GroupPool = CreateAtomicStack();
    JobQueue::g_JobPool = CreateAtomicStack();
    s_EmptyMagazines = CreateAtomicStack();
    s_RangePool = CreateAtomicStack();
}

void ReleasePools()
{
    std::lock_guard<std::mutex> lock(s_PoolLifetime);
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
    for (JobBatchRange* range = s_AllRanges.exchange(nullptr); range;)
    {
        JobBatchRange* next = range->allocatedNext;
        range->~JobBatchRange();
        VEZOD_FREE(kMemThread, range);
        range = next;
    }
    for (Magazine* magazine = s_AllMagazines.exchange(nullptr); magazine;)
    {
        Magazine* next = magazine->allocatedNext;
        VEZOD_FREE(kMemThread, magazine);
        magazine = next;
    }
    s_PoolGeneration.fetch_add(1);
    DestroyAtomicStack(JobQueue::g_GroupPool);
    DestroyAtomicStack(JobQueue::g_JobPool);
    DestroyAtomicStack(s_EmptyMagazines);
    DestroyAtomicStack(s_RangePool);
    s_RangePool = nullptr;
    JobQueue::g_GroupPool = nullptr;
    JobQueue::g_JobPool = nullptr;
    s_EmptyMagazines = nullptr;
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

// Members ahead of the one being added whose slot is fetched (every other
// member starts a cache line).
const uint32_t kRangePrefetchAhead = 8;

JobBatchRange* NewRange()
{
    if (AtomicNode* pooled = t_RangeCache.Take(s_RangePool))
    {
        // The members were last read by the threads that ran them: the first
        // slots are fetched for writing now, the rest as members are added.
        JobBatchRange* range = static_cast<JobBatchRange*>(pooled);
        PrefetchForWrite(&range->state);
        for (uint32_t i = 0; i < kRangePrefetchAhead; i += 2)
            PrefetchForWrite(&range->members[i]);
        return range;
    }
    void* memory = VEZOD_MALLOC_ALIGNED(kMemThread, sizeof(JobBatchRange), alignof(JobBatchRange));
    if (!memory)
        return nullptr;
    JobBatchRange* range = new (memory) JobBatchRange();
    PushAllocated(s_AllRanges, range);
    return range;
}

// Adds a member to a range batch that is still open; false once it is closed
// or full. Only the thread that builds the batch adds members, so the slot
// is this thread's to write until the swap publishes it.
void SetRangeMember(JobBatchMember& member, JobFunc function, void* userData, JobGroupID dependency)
{
    member.function = function;
    member.userData = userData;
    member.dependencyGroup = dependency.group;
    member.dependencyTag = dependency.tag;
    // A waiter of the slot's previous use may still read the state.
    member.state.store(JobBatchMember::kClaimed, std::memory_order_relaxed);
}

bool AddRangeMember(JobBatchRange* range, JobFunc function, void* userData, JobGroupID dependency)
{
    uint64_t state = range->state.load(std::memory_order_relaxed);
    const uint32_t published = uint32_t(state & JobBatchRange::kPublishedMask);
    if ((state & JobBatchRange::kClosedBit) || published >= JobBatchRange::kCapacity)
        return false;
    SetRangeMember(range->members[published], function, userData, dependency);
    // The slots ahead, fetched for writing: they were last read by the
    // threads that ran the range's previous use.
    if ((published & 1) == 0 && published + kRangePrefetchAhead < JobBatchRange::kCapacity)
        PrefetchForWrite(&range->members[published + kRangePrefetchAhead]);
    while (!range->state.compare_exchange_weak(state, state + 1, std::memory_order_release, std::memory_order_relaxed))
    {
        if (state & JobBatchRange::kClosedBit)
            return false;
    }
    return true;
}

// A range is split into one job per this many members at least: below it the
// jobs cost more than sharing the members gains.
const uint32_t kRangeMembersPerJob = 8;
// Each job of a split range claims this many chunks of members on average:
// jobs that finish early take more from the rest.
const uint32_t kRangeChunksPerJob = 2;

// The members a thread claimed from a range, while it runs them. Nested
// chunks (a member that waits and helps meanwhile) chain through outer.
struct RangeChunk
{
    JobBatchRange* range;
    uint32_t next;  // the first member not started yet
    uint32_t end;
    bool lent;      // the members from next on were lent to other threads
    RangeChunk* outer;
};
thread_local RangeChunk* t_RangeChunks = nullptr;
// A worker's place among its queue's workers (its offer); -1 elsewhere.
thread_local int t_WorkerIndex = -1;

RangeChunk* OwnChunkHolding(const JobBatchRange* range, uint32_t index)
{
    for (RangeChunk* chunk = t_RangeChunks; chunk; chunk = chunk->outer)
    {
        if (chunk->range == range && index >= chunk->next && index < chunk->end)
            return chunk;
    }
    return nullptr;
}

bool RunsInRange(const JobBatchRange* range)
{
    for (RangeChunk* chunk = t_RangeChunks; chunk; chunk = chunk->outer)
    {
        if (chunk->range == range)
            return true;
    }
    return false;
}

// A thread about to wait for a member it does not hold lends every member it
// claimed and has not started: the thread it waits for may be waiting for
// one of them.
void LendClaimedMembers()
{
    for (RangeChunk* chunk = t_RangeChunks; chunk; chunk = chunk->outer)
    {
        if (chunk->lent)
            continue;
        for (uint32_t i = chunk->next; i < chunk->end; ++i)
        {
            uint32_t expected = JobBatchMember::kClaimed;
            chunk->range->members[i].state.compare_exchange_strong(expected, JobBatchMember::kLent,
                                                                   std::memory_order_release, std::memory_order_relaxed);
        }
        chunk->lent = true;
    }
}

// Whether the thread that claimed a member runs it: a lent one may have
// been taken (or a member run out of turn already be done).
bool TakeOwnMember(const RangeChunk& chunk, JobBatchMember& member)
{
    if (!chunk.lent)
        return member.state.load(std::memory_order_relaxed) == JobBatchMember::kClaimed;
    uint32_t expected = JobBatchMember::kLent;
    return member.state.compare_exchange_strong(expected, JobBatchMember::kTaken, std::memory_order_acquire,
                                                std::memory_order_relaxed);
}

JobBatchRange* RangeOf(const JobGroup* group)
{
    return __atomic_load_n(&group->range, __ATOMIC_RELAXED);
}

void SetRangeOf(JobGroup* group, JobBatchRange* range)
{
    __atomic_store_n(&group->range, range, __ATOMIC_RELAXED);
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
    // Queues may keep a node and free it themselves: label Thread. A cache line
    // each: the nodes of two groups that different threads queue and take
    // would otherwise share one.
    AtomicNode* node = static_cast<AtomicNode*>(VEZOD_MALLOC_ALIGNED(kMemThread, 64, 64));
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
    , m_DependencyWatchNanoseconds(kDependencyWatchNanoseconds)
    , m_Flag((flags & 2) != 0)
    , m_WakeCounter(0)
    , m_ThreadsTakingGroups(0)
    , m_Watchers(0)
    , m_Offers(nullptr)
    , m_WaiterOffers(nullptr)
    , m_NextWorkerIndex(0)
    , m_OfferCount(0)
{
    // Processor hints are not applied: the only affinity call Linux has pins a
    // thread to processors, which would keep the scheduler from balancing.
    (void)startProcessor;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0 && m_WorkerCount.load() + 1 > CPU_COUNT(&allowed))
        m_DependencyWatchNanoseconds = kCrowdedDependencyWatchNanoseconds;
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
    m_Offers = static_cast<Offer*>(AllocateCacheLine(sizeof(Offer) * size_t(workers + kWaiterOfferCount)));
    for (int i = 0; i < workers + kWaiterOfferCount; ++i)
        new (&m_Offers[i]) Offer();
    m_WaiterOffers = m_Offers + workers;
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
    VEZOD_FREE(kMemThread, m_Offers);
    m_Offers = nullptr;
    m_WaiterOffers = nullptr;
    RecycleGroup(m_SentinelID.group);
    DestroyAtomicQueue(m_Queue);
    DestroyAtomicQueue(m_MainQueue);
    DestroyAtomicStack(m_HighPriorityStack);
    m_Queue = nullptr;
    m_MainQueue = nullptr;
    m_HighPriorityStack = nullptr;
}

static void RecycleJobs(JobInfo* first, JobInfo* last)
{
    for (JobInfo* job = first; job;)
    {
        JobInfo* next = job != last ? job->NextInGroup() : nullptr;
        t_JobCache.Give(JobQueue::g_JobPool, job);
        job = next;
    }
}

void JobQueue::DrainQueuesAtShutdown()
{
    // Work nobody will run any more. Every queue entry is taken so that each
    // node is owned either by one group or by the queue (which frees its last);
    // the records themselves are freed with the pools. Offers hold their
    // group's node as an entry would.
    const int offers = m_Offers ? m_NextWorkerIndex.load() : 0;
    const int waiterOffers = m_WaiterOffers ? kWaiterOfferCount : 0;
    for (int i = 0;; ++i)
    {
        JobGroup* group = nullptr;
        if (i < offers + waiterOffers)
        {
            Offer& offer = i < offers ? m_Offers[i] : m_WaiterOffers[i - offers];
            if (!(group = offer.group.exchange(nullptr)))
                continue;
            m_OfferCount.fetch_sub(1);
        }
        else if (AtomicNode* node = m_Queue->Dequeue())
            group = TakeGroupFromNode(node);
        else
            break;
        uint32_t tag;
        JobInfo* first = static_cast<JobInfo*>(group->list.Load(tag));
        if (first && group->list.Clear(first, tag))
            RecycleJobs(first, group->lastJob);
        else if (group->count.fetch_add(JobGroup::kQueuedBit) + JobGroup::kQueuedBit == 0)
            RecycleGroup(group);
    }
    for (AtomicNode* job = m_HighPriorityStack->PopAll(); job;)
    {
        AtomicNode* next = job->Next();
        t_JobCache.Give(g_JobPool, job);
        job = next;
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
    // The complete tag of the record's previous use is the pending tag of this
    // one. Nobody else writes the record until it is queued, and queueing
    // publishes these stores.
    group->list.ResetNode(first);
    // Hints that travel with the queue entry: whoever dequeues the node knows
    // the first and last job without waiting for the group's cache line. The
    // stores are atomic because a consumer that lost the race for this node
    // in an earlier use may still be reading its words.
    __atomic_store_n(&group->node->data[1], static_cast<void*>(first), __ATOMIC_RELAXED);
    __atomic_store_n(&group->node->data[2], static_cast<void*>(last), __ATOMIC_RELAXED);
    group->lastJob = last;
    group->count.store(uint32_t(made), std::memory_order_relaxed);
    group->completionFunction = nullptr;
    SetRangeOf(group, nullptr);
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
    // A plain store: the group was made on this thread just now and nobody
    // else knows it yet. A locked instruction here would wait for the stores
    // to the records made before it.
    group->count.store(group->count.load(std::memory_order_relaxed) | JobGroup::kQueuedBit, std::memory_order_relaxed);
    if (previous)
        previous->node->SetNext(group->node);
}

JobGroup* JobQueue::CreateJobBatch(JobFunc function, void* userData, JobGroupID dependency, JobGroup* previous)
{
    // A member that depends on the open range would wait for itself.
    if (previous && previous->range && dependency.group != previous &&
        AddRangeMember(previous->range, function, userData, dependency))
        return previous;
    JobBatchRange* range = NewRange();
    JobGroup* group = range ? CreateGroup(1, JobGroupID()) : nullptr;
    if (!group || !group->FirstJob())
    {
        if (range)
            t_RangeCache.Give(s_RangePool, range);
        if (group)
            RecycleGroup(group);
        // Without a range the member is a group of its own.
        group = CreateJob(function, userData, dependency);
        ChainBatchMember(group, previous);
        return group;
    }
    range->queue = this;
    range->group = group;
    range->pendingTag = group->list.Tag();
    range->chunk = JobBatchRange::kCapacity;
    SetRangeMember(range->members[0], function, userData, dependency);
    // Published with the group: by the queue, or by the ID that another
    // thread's job names as its dependency.
    range->state.store(1, std::memory_order_relaxed);
    SetRangeOf(group, range);
    group->FirstJob()->Set(RunRangeAndSplit, range);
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
        // A range batch may already run when a member joins it: its ID is
        // that of the use that started pending. The member named is the one
        // added last (only the thread building the batch adds them).
        if (JobBatchRange* range = group->range)
        {
            id.tag = range->pendingTag + 2;
            id.member = uint32_t(range->state.load(std::memory_order_relaxed) & JobBatchRange::kPublishedMask);
        }
        else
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

// What scheduling a group starts with: its first job, its id and its job
// count. An empty group is recycled and false returned.
bool JobQueue::BeginScheduling(JobGroup* group, JobQueuePriority priority, JobInfo*& first, JobGroupID& id, int& jobs)
{
    uint32_t tag;
    first = static_cast<JobInfo*>(group->list.Load(tag));
    if (!first)
    {
        RecycleGroup(group);
        return false;
    }
    group->priority.store(priority, std::memory_order_relaxed);
    jobs = int(group->count.load() & JobGroup::kCountMask);
    id = {group, tag + 2};
    return true;
}

JobGroupID JobQueue::ScheduleGroup(JobGroup* group, JobQueuePriority priority)
{
    JobInfo* first;
    JobGroupID id;
    int jobs;
    if (!group || !BeginScheduling(group, priority, first, id, jobs))
        return JobGroupID();
    if (priority == kHighJobQueuePriority)
    {
        group->list.Touch(id.tag - 1);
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

namespace
{
// Puts the group into the first empty one of slots[0, count), each stamped
// with the time of its offer; false when every slot holds a group.
template<class OfferRecord>
bool PlaceOffer(OfferRecord* slots, int count, JobGroup* group)
{
    const int64_t now = NowNanoseconds();
    for (int i = 0; i < count; ++i)
    {
        OfferRecord& offer = slots[i];
        if (offer.group.load(std::memory_order_relaxed))
            continue;
        offer.offeredAt.store(now, std::memory_order_relaxed);
        JobGroup* expected = nullptr;
        if (offer.group.compare_exchange_strong(expected, group))
            return true;
    }
    return false;
}
}  // namespace

template<class Place>
JobGroupID JobQueue::ScheduleOffered(JobGroup* group, bool forWaiter, Place place)
{
    JobInfo* first;
    JobGroupID id;
    int jobs;
    if (!BeginScheduling(group, kNormalJobQueuePriority, first, id, jobs))
        return JobGroupID();
    // The offer holds the group as a queue entry would: whoever takes it
    // drops that reference.
    group->count.fetch_or(JobGroup::kQueuedBit);
    // Counted before it can be seen, so that a worker about to sleep that
    // finds no count also finds the offer after it (or this finds it asleep).
    m_OfferCount.fetch_add(1);
    if (!place())
    {
        m_OfferCount.fetch_sub(1);
        m_Queue->Enqueue(group->node);
        Wake(jobs);
        return id;
    }
    // A waiter's offer wakes nobody: its waiter runs it, and a worker woken
    // for it would only watch it for the offer's time, pulling over the
    // lines of the offer and the queues that its waiter writes meanwhile. No
    // worker goes to sleep while an offer waits, so a worker awake now takes
    // it once its time ran out; with every worker asleep it waits for its
    // waiter, or for a thread that runs a group depending on it.
    if (forWaiter)
        return id;
    // A worker that is awake and watching needs no wake; one that sleeps
    // leaves its offer to whoever this wakes (every wake is a no-op while all
    // workers are up). A watcher (counted before its last look at the
    // offers) makes the wake needless: it is not claimed either, since it
    // may not take the offer yet and may be the one a group queued next
    // would claim.
    if (!SomeWorkerSleeps() || m_Watchers.load() == 0)
        Wake(jobs);
    return id;
}

JobGroupID JobQueue::HoldGroupForWaiter(JobGroup* group)
{
    JobInfo* first;
    JobGroupID id;
    int jobs;
    if (!group || !BeginScheduling(group, kNormalJobQueuePriority, first, id, jobs))
        return JobGroupID();
    // Queued nowhere and counted nowhere: the first thread to wait for it (or
    // to resolve it as a dependency) takes its jobs as it takes a pending
    // group, and no queue entry is left to drop.
    return id;
}

JobGroupID JobQueue::ScheduleGroupForWorker(JobGroup* group, int worker)
{
    if (!group)
        return JobGroupID();
    if (!m_Offers || worker < 0 || worker >= m_WorkerCount.load(std::memory_order_relaxed))
        return ScheduleGroup(group, kNormalJobQueuePriority);
    return ScheduleOffered(group, false, [&]() { return PlaceOffer(m_Offers + worker, 1, group); });
}

JobGroupID JobQueue::ScheduleGroupForWaiter(JobGroup* group)
{
    if (!group)
        return JobGroupID();
    if (!m_WaiterOffers)
        return ScheduleGroup(group, kNormalJobQueuePriority);
    return ScheduleOffered(group, true, [&]() { return PlaceOffer(m_WaiterOffers, kWaiterOfferCount, group); });
}

int JobQueue::CurrentWorkerIndex()
{
    return t_WorkerIndex;
}

bool JobQueue::TakeOffer(Offer& offer)
{
    JobGroup* group = offer.group.load(std::memory_order_acquire);
    if (!group)
        return false;
    // Named as being taken before it leaves the offer, until its jobs are
    // claimed: a waiter that finds the offer gone meanwhile still leaves the
    // group to the taker instead of racing it for the jobs.
    offer.taking.store(group);
    if (!offer.group.compare_exchange_strong(group, nullptr))
    {
        offer.taking.store(nullptr);
        return false;
    }
    const bool several = __atomic_load_n(&group->node->data[1], __ATOMIC_RELAXED) != __atomic_load_n(&group->node->data[2], __ATOMIC_RELAXED);
    if (several)
        m_ThreadsTakingGroups.fetch_add(1);
    RunTakenGroup(group, several, &offer.taking);
    return true;
}

bool JobQueue::TakeOwnOffer()
{
    return m_Offers && t_WorkerIndex >= 0 && m_Offers[t_WorkerIndex].group.load(std::memory_order_relaxed) && TakeOffer(m_Offers[t_WorkerIndex]);
}

bool JobQueue::TakeOthersOffer()
{
    if (!m_Offers || m_OfferCount.load(std::memory_order_relaxed) == 0)
        return false;
    const int workers = m_NextWorkerIndex.load(std::memory_order_relaxed);
    int64_t now = 0;
    for (int i = 0; i < workers; ++i)
        if (i != t_WorkerIndex && OfferTakeableNow(i, now) && TakeOffer(m_Offers[i]))
            return true;
    for (int i = 0; i < kWaiterOfferCount; ++i)
        if (WaiterOfferTakeableNow(m_WaiterOffers[i], now) && TakeOffer(m_WaiterOffers[i]))
            return true;
    return false;
}

bool JobQueue::WaiterOfferTakeableNow(const Offer& offer, int64_t& now) const
{
    if (!offer.group.load(std::memory_order_relaxed))
        return false;
    if (m_ShutdownMode.load(std::memory_order_relaxed) != kShutdownNone)
        return true;
    if (now == 0)
        now = NowNanoseconds();
    return now - offer.offeredAt.load(std::memory_order_relaxed) >= kOfferNanoseconds;
}

bool JobQueue::OfferTakeableNow(int worker, int64_t& now) const
{
    const Offer& offer = m_Offers[worker];
    if (!offer.group.load(std::memory_order_relaxed))
        return false;
    // Its own worker's, past its time, its worker asleep, or a shutdown that
    // runs what is left.
    if (worker == t_WorkerIndex || !offer.awake.load() || m_ShutdownMode.load(std::memory_order_relaxed) != kShutdownNone)
        return true;
    if (now == 0)
        now = NowNanoseconds();
    return now - offer.offeredAt.load(std::memory_order_relaxed) >= kOfferNanoseconds;
}

bool JobQueue::TakeableOfferWaiting() const
{
    if (!m_Offers || m_OfferCount.load(std::memory_order_relaxed) == 0)
        return false;
    const int workers = m_NextWorkerIndex.load(std::memory_order_relaxed);
    int64_t now = 0;
    for (int i = 0; i < workers; ++i)
        if (OfferTakeableNow(i, now))
            return true;
    for (int i = 0; i < kWaiterOfferCount; ++i)
        if (WaiterOfferTakeableNow(m_WaiterOffers[i], now))
            return true;
    return false;
}

bool JobQueue::IsOffered(const JobGroup* group) const
{
    if (!m_Offers || m_OfferCount.load() == 0)
        return false;
    const int workers = m_NextWorkerIndex.load(std::memory_order_relaxed);
    for (int i = 0; i < workers; ++i)
        if (m_Offers[i].group.load(std::memory_order_relaxed) == group)
            return true;
    for (int i = 0; i < kWaiterOfferCount; ++i)
        if (m_WaiterOffers[i].group.load(std::memory_order_relaxed) == group)
            return true;
    return false;
}

bool JobQueue::AnyOfferWaiting() const
{
    return m_Offers && m_OfferCount.load() != 0;
}

namespace
{
// The place in offers[0, count) that holds the group, or -1; taking is set
// when a taker has marked the group and not yet emptied its offer.
template<class OfferRecord>
int FindOffer(const OfferRecord* offers, int count, const JobGroup* group, bool& taking)
{
    for (int i = 0; i < count; ++i)
    {
        // The offer before the taker's mark: a taker marks the group before
        // it empties the offer.
        if (offers[i].group.load() == group)
            return i;
        if (offers[i].taking.load() == group)
        {
            taking = true;
            return -1;
        }
    }
    return -1;
}
}  // namespace

bool JobQueue::LeftToOfferedWorker(const JobGroup* group, bool waitedFor) const
{
    if (!m_Offers || m_OfferCount.load() == 0)
        return false;
    bool taking = false;
    const int worker = FindOffer(m_Offers, m_NextWorkerIndex.load(std::memory_order_relaxed), group, taking);
    if (taking)
        return true;
    if (worker >= 0)
    {
        const Offer& offer = m_Offers[worker];
        return worker != t_WorkerIndex && offer.awake.load() && m_ShutdownMode.load(std::memory_order_relaxed) == kShutdownNone &&
               NowNanoseconds() - offer.offeredAt.load(std::memory_order_relaxed) < kOfferNanoseconds;
    }
    // Offered to its waiter: a thread that waits for the group, or any
    // thread but a worker, takes it; a worker that only needs it for a group
    // it runs leaves it for the offer's time.
    const int slot = FindOffer(m_WaiterOffers, kWaiterOfferCount, group, taking);
    if (taking)
        return true;
    if (slot < 0)
        return false;
    int64_t now = 0;
    return !waitedFor && t_WorkerIndex >= 0 && !WaiterOfferTakeableNow(m_WaiterOffers[slot], now);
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
        // Batch members carry the bit from the start; a waiter may be running
        // one of them already, so the bit is only ever added atomically.
        uint32_t count = group->count.load();
        if (!(count & JobGroup::kQueuedBit))
            count = group->count.fetch_or(JobGroup::kQueuedBit) | JobGroup::kQueuedBit;
        if (priority >= 0)
            group->priority.store(uint32_t(priority), std::memory_order_relaxed);
        // A range counts as its one job: the thread that takes it wakes the
        // workers it shares the range with.
        jobs += int(count & JobGroup::kCountMask);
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

bool JobQueue::TakeWatcher()
{
    int watchers = m_Watchers.load(std::memory_order_relaxed);
    while (watchers > 0 && !m_Watchers.compare_exchange_weak(watchers, watchers - 1))
    {
    }
    return watchers > 0;
}

bool JobQueue::SomeWorkerSleeps() const
{
    return m_WakeCounter.load() < 0;
}

void JobQueue::Wake(int count)
{
    // A watcher sees the work within a microsecond; a sleeper woken for it
    // costs the caller a system call (several microseconds on a virtual
    // machine) and would find it taken. The claim comes after the work was
    // queued, so the watcher it claims finds the work when it looks again.
    // While no worker sleeps a wake signals nobody anyway, and the watchers'
    // count is left on the workers' cores.
    count = std::min(count, m_WorkerCount.load(std::memory_order_relaxed));
    for (int i = 0; i < count; ++i)
        if (!SomeWorkerSleeps() || !TakeWatcher())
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
    // Bounded by time, not by a count of pauses: a pause takes from a few
    // cycles to well over a hundred depending on the processor (66 ns on a
    // virtual machine measured here), so a count means a different watch on
    // every machine. Looks are spaced out, since each one pulls the queue's
    // cache lines away from the threads writing them. The watcher does not
    // yield: it counts as awake, so work queued meanwhile wakes nobody, and a
    // watcher that gave its processor to another process would leave that
    // work waiting for the scheduler to give it back (milliseconds on a busy
    // machine, where a sleeping worker is woken in tens of microseconds).
    const int64_t limit = NowNanoseconds() + kIdleWatchNanoseconds;
    for (;;)
    {
        if (!m_HighPriorityStack->IsEmpty() || !m_Queue->IsEmpty() ||
            m_ShutdownMode.load(std::memory_order_relaxed) != 0 || TakeableOfferWaiting())
            return true;
        for (int i = 0; i < 16; ++i)
            __builtin_ia32_pause();
        if (NowNanoseconds() > limit)
            return false;
    }
}

void* JobQueue::WorkLoop(void* queue)
{
    static_cast<JobQueue*>(queue)->ProcessJobs();
    return nullptr;
}

void JobQueue::ProcessJobs()
{
    t_WorkerIndex = m_NextWorkerIndex.fetch_add(1);
    Offer& ownOffer = m_Offers[t_WorkerIndex];
    SpinWait spin;
    while (m_ShutdownMode.load() != kShutdownImmediately)
    {
        if (TakeOwnOffer() || ExecuteJobFromHighPriorityStack() || ExecuteJobFromQueue() || TakeOthersOffer())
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
        if (m_ShutdownMode.load() == kShutdownWhenIdle && !AnyOfferWaiting())
            break;
        // A thread that took a group pushes its remaining jobs without waking
        // anyone, possibly just after we looked; and work often comes in bursts.
        // Watching the queues for a few microseconds (reads only) costs less than
        // a sleep and the wake-up call that ends it. A thread may have started
        // taking a group apart meanwhile (and been held up doing so).
        m_Watchers.fetch_add(1);
        const bool soon = WorkAppearsSoon();
        // Claimed by a wake meanwhile (no count left to take): the work it
        // stands for is queued, whether or not the watch saw it.
        if (!TakeWatcher() || soon || m_ThreadsTakingGroups.load() != 0)
            continue;
        // Asleep, this worker's offers go to others at once; an offer made
        // before the flag changed is seen here, one made after sees the flag.
        ownOffer.awake.store(false);
        if (AnyOfferWaiting())
        {
            ownOffer.awake.store(true);
            continue;
        }
        if (GoIdle())
            m_WorkerSemaphore.WaitForSignal();
        ownOffer.awake.store(true);
    }
}

// --- running jobs -------------------------------------------------------------

void JobQueue::RunRangeAndSplit(void* data)
{
    JobBatchRange* range = static_cast<JobBatchRange*>(data);
    range->queue->SplitRange(range, range->group);
    range->queue->RunRangeMembers(range);
}

void JobQueue::RunRange(void* data)
{
    JobBatchRange* range = static_cast<JobBatchRange*>(data);
    range->queue->RunRangeMembers(range);
}

void JobQueue::SplitRange(JobBatchRange* range, JobGroup* group)
{
    const uint64_t state = range->state.load(std::memory_order_acquire);
    const uint32_t left = uint32_t(state & JobBatchRange::kPublishedMask) - uint32_t((state >> 32) & 0x7FFFFFFFu);
    // Main-thread groups run where they were taken.
    int workers = m_WorkerCount.load(std::memory_order_relaxed);
    if (group->priority.load(std::memory_order_relaxed) == kMainThreadJobQueuePriority)
        workers = 0;
    const int helpers = std::min<int>(workers, int((left + kRangeMembersPerJob - 1) / kRangeMembersPerJob) - 1);
    if (helpers <= 0)
        return;
    range->chunk = std::max<uint32_t>(1, left / (uint32_t(helpers + 1) * kRangeChunksPerJob));
    // This job is not finished yet, so the group cannot complete while its
    // count grows.
    JobInfo* first = nullptr;
    JobInfo* last = nullptr;
    int made = 0;
    for (; made < helpers; ++made)
    {
        JobInfo* job = NewJobInfo();
        if (!job)
            break;
        job->data[2] = group;
        job->Set(RunRange, range);
        job->SetNext(first);
        if (!last)
            last = job;
        first = job;
    }
    if (!first)
        return;
    group->count.fetch_add(uint32_t(made));
    m_HighPriorityStack->PushAll(first, last);
    Wake(made);
}

void JobQueue::RunRangeMembers(JobBatchRange* range)
{
    JobGroupID resolved;
    uint64_t state = range->state.load(std::memory_order_acquire);
    for (;;)
    {
        if (ClaimAndRunChunk(range, state, resolved))
            continue;
        if (state & JobBatchRange::kClosedBit)
            return;
        // Nothing left: no member may join any more, since no job of the
        // group would run it.
        if (range->state.compare_exchange_weak(state, state | JobBatchRange::kClosedBit, std::memory_order_acq_rel,
                                               std::memory_order_acquire))
            return;
    }
}

bool JobQueue::ClaimAndRunChunk(JobBatchRange* range, uint64_t& state, JobGroupID& resolved)
{
    for (;;)
    {
        const uint32_t published = uint32_t(state & JobBatchRange::kPublishedMask);
        const uint32_t claimed = uint32_t((state >> 32) & 0x7FFFFFFFu);
        if (claimed >= published)
            return false;
        const uint32_t take = std::min(range->chunk, published - claimed);
        if (range->state.compare_exchange_weak(state, state + (uint64_t(take) << 32), std::memory_order_acq_rel,
                                               std::memory_order_acquire))
        {
            RunChunk(range, claimed, claimed + take, resolved);
            state = range->state.load(std::memory_order_acquire);
            return true;
        }
    }
}

void JobQueue::RunChunk(JobBatchRange* range, uint32_t first, uint32_t end, JobGroupID& resolved)
{
    RangeChunk chunk = {range, first, end, false, t_RangeChunks};
    t_RangeChunks = &chunk;
    while (chunk.next < chunk.end)
    {
        JobBatchMember& member = range->members[chunk.next++];
        if (TakeOwnMember(chunk, member))
            RunMember(member, resolved);
    }
    t_RangeChunks = chunk.outer;
    if (!chunk.lent)
        return;
    // Members lent and taken elsewhere belong to this job: the group must
    // not complete before they ran.
    for (uint32_t i = first; i < end; ++i)
    {
        SpinWait spin;
        while (range->members[i].state.load(std::memory_order_acquire) != JobBatchMember::kDone)
            spin.Pause();
    }
}

void JobQueue::RunMember(JobBatchMember& member, JobGroupID& resolved)
{
    const JobGroupID dependency = member.Dependency();
    // Members of a batch often share their dependency: once it completed it
    // stays so.
    if (dependency.group && !IsSentinel(dependency.group) &&
        (dependency.group != resolved.group || dependency.tag != resolved.tag))
    {
        ResolveDependency(dependency);
        resolved = dependency;
    }
    member.function(member.userData);
    member.state.store(JobBatchMember::kDone, std::memory_order_release);
}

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
    // A range lives as long as its group: the thread building a batch may
    // still look at it to learn that it closed.
    if (JobBatchRange* range = group->range)
    {
        SetRangeOf(group, nullptr);
        t_RangeCache.Give(s_RangePool, range);
    }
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
        // The list was emptied when the jobs were taken: only the tag moves.
        group->list.TouchEmpty(completionTag);
        if (count == 0)
            RecycleGroup(group);
    }
    t_JobCache.Give(g_JobPool, job);
    return finished;
}

bool JobQueue::StealAndRunFirst(JobGroup* group, JobInfo* first, uint32_t tag)
{
    if (!group->list.Clear(first, tag))
        return false;
    if (first != group->lastJob)
        m_HighPriorityStack->PushAll(first->NextInGroup(), group->lastJob);
    Exec(first, 1);
    return true;
}

void JobQueue::TakePendingGroup(JobGroup* group, JobInfo* first, uint32_t tag, bool waitedFor)
{
    // A group taken out of turn leaves its entry in the shared queue, to be
    // dropped by whoever dequeues it. When waiters take groups faster than the
    // workers get through the queue, those dead entries pile up in front of
    // the live ones: the workers then spend themselves on entries whose jobs
    // already ran, the waiters end up running every job, and the records the
    // entries hold grow without bound. So a thread that took a queued group
    // whose entry is not the oldest also takes one entry off the front, as a
    // waiter does with no workers at all; in one attempt, since losing it
    // means that another thread just took one. An entry at the front is the
    // next one dequeued anyway; waiters mostly wait in the order they
    // scheduled, and contending with the workers for the queue's head there
    // would cost the waiter more than the jobs.
    //
    // A group offered to a worker is left to it for a while (see
    // ScheduleGroupForWorker); its offer is no queue entry.
    if (LeftToOfferedWorker(group, waitedFor))
    {
        __builtin_ia32_pause();
        return;
    }
    // Offered to its waiter: taken from the offer, which is then free for
    // the next.
    if (m_WaiterOffers && m_OfferCount.load() != 0)
        for (int i = 0; i < kWaiterOfferCount; ++i)
            if (m_WaiterOffers[i].group.load() == group)
            {
                TakeOffer(m_WaiterOffers[i]);
                return;
            }
    AtomicNode* front = m_Queue->Front();
    const bool atFront = front && __atomic_load_n(&front->data[0], __ATOMIC_RELAXED) == group;
    const bool queued = (group->count.load(std::memory_order_relaxed) & JobGroup::kQueuedBit) != 0 && !IsOffered(group);
    if (StealAndRunFirst(group, first, tag) && queued && !atFront)
        TakeEntry(m_Queue->TryDequeue());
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
    // a cache line that every worker shares.
    if (m_Queue->IsEmpty())
        return false;
    AtomicNode* node = m_Queue->Dequeue();
    if (!node)
        return false;
    // The entry names its first and last job. Only a thread that takes a
    // group of several jobs counts itself as taking (idle workers must not
    // sleep before the rest is on the stack): counting before every dequeue
    // made each worker write the counter's cache line twice per group, and
    // for groups of one job (the common case) passing that line from worker
    // to worker cost more than the jobs.
    JobInfo* firstHint = static_cast<JobInfo*>(node->data[1]);
    const bool several = firstHint != node->data[2];
    if (several)
        m_ThreadsTakingGroups.fetch_add(1);
    // The group, its first job and the next entry were written by the thread
    // that queued them: three cache misses, fetched together rather than one
    // after the other.
    PrefetchForWrite(node->data[0]);
    PrefetchForRead(firstHint);
    if (AtomicNode* next = m_Queue->Front())
        PrefetchForRead(next);
    RunTakenGroup(TakeGroupFromNode(node), several);
    return true;
}

void JobQueue::RunTakenGroup(JobGroup* group, bool several, std::atomic<JobGroup*>* taking)
{
    uint32_t tag;
    JobInfo* first = static_cast<JobInfo*>(group->list.Load(tag));
    const bool claimed = first && group->list.Clear(first, tag);
    if (taking)
    {
        // An offer counts until its taker claimed the jobs or found them gone.
        taking->store(nullptr);
        m_OfferCount.fetch_sub(1);
    }
    if (claimed)
    {
        JobInfo* last = group->lastJob;
        if (first != last)
        {
            int rest = int(group->count.load(std::memory_order_relaxed) & JobGroup::kCountMask) - 1;
            m_HighPriorityStack->PushAll(first->NextInGroup(), last);
            // A worker that looked before this thread counted itself (or
            // while it was held up between the dequeue and the count) may be
            // asleep by now, and the first job may run long or wait for the
            // others: the rest must not wait for it. A wake costs nothing
            // while every worker is up.
            Wake(rest);
        }
        // The jobs are on the stack: idle workers may sleep again. Staying
        // counted while the first job runs would keep every idle worker spinning.
        if (several)
            m_ThreadsTakingGroups.fetch_sub(1);
        Exec(first, kQueueJobDecrement);
        return;
    }
    // Another thread (a waiter) took the jobs: only the queue's reference is ours.
    DropQueueReference(group);
    if (several)
        m_ThreadsTakingGroups.fetch_sub(1);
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
    return ExecuteJobFromHighPriorityStack() || ExecuteJobFromQueue() || TakeOthersOffer();
}

void JobQueue::Cleanup()
{
    TakeEntry(m_Queue->Dequeue());
}

void JobQueue::TakeEntry(AtomicNode* node)
{
    if (!node)
        return;
    JobGroup* group = TakeGroupFromNode(node);
    uint32_t tag;
    JobInfo* first = static_cast<JobInfo*>(group->list.Load(tag));
    if (first && group->list.Clear(first, tag))
    {
        int jobs = int(group->count.load(std::memory_order_relaxed) & JobGroup::kCountMask);
        m_HighPriorityStack->PushAll(first, group->lastJob);
        // Taken on behalf of the workers (a waiter that took another group
        // out of turn): they may be asleep.
        Wake(jobs);
    }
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
    for (JobInfo* first; (first = static_cast<JobInfo*>(group->list.Load(tag))) && tag == dependency.tag - 2;)
        TakePendingGroup(group, first, tag, false);
    // The dependency runs on another thread, often a chain of jobs one after
    // the other that this thread cannot share, and whose thread then waits
    // for this job. It is watched with pauses first: on a machine busy with
    // other processes a yield gives this processor to one of them for its
    // whole time slice, and the chain's thread waits that long for this job
    // (a 4,000-element canvas build took seven times as long on one worker
    // as on none that way). The yields that follow the watch let the chain's
    // thread run where the queue's threads outnumber the processors.
    SpinWait spin;
    bool watching = true;
    int64_t watchEnd = 0;
    for (int looks = 0; group->list.Tag() == dependency.tag - 1; ++looks)
    {
        if (JobInfo* job = Pop(dependency))
        {
            Exec(job, 1);
            spin.Reset();
            continue;
        }
        if (watching && (looks & 15) == 0)
        {
            const int64_t now = NowNanoseconds();
            if (watchEnd == 0)
                watchEnd = now + m_DependencyWatchNanoseconds;
            watching = now < watchEnd;
        }
        if (watching)
            __builtin_ia32_pause();
        else
            spin.Pause();
    }
    AnnotateGroupAcquire(group);
}

void JobQueue::WaitForRangeMember(JobGroupID id, JobBatchRange* range, bool helpMainThread)
{
    JobBatchMember& member = range->members[id.member - 1];
    JobGroupID resolved;
    bool lent = false;
    SpinWait spin;
    for (;;)
    {
        // The state first: while the tag still reads this use, it is the
        // state of this use's member.
        const uint32_t state = member.state.load(std::memory_order_acquire);
        uint32_t tag = id.group->list.Tag();
        if ((tag != id.tag - 2 && tag != id.tag - 1) || state == JobBatchMember::kDone)
            return;
        if (tag == id.tag - 2)
        {
            JobInfo* first = static_cast<JobInfo*>(id.group->list.Load(tag));
            if (first && tag == id.tag - 2)
                TakePendingGroup(id.group, first, tag, true);
            else
                spin.Pause();
            continue;
        }
        if (helpMainThread)
            ExecuteJobFromMainQueue();
        // Claimed by this thread, in a chunk a member of which waits here.
        if (RangeChunk* chunk = OwnChunkHolding(range, id.member - 1))
        {
            // Unless it was lent meanwhile and another thread runs it.
            if (TakeOwnMember(*chunk, member))
                RunMember(member, resolved);
            else
                spin.Pause();
            continue;
        }
        if (!lent)
        {
            LendClaimedMembers();
            lent = true;
        }
        uint32_t expected = JobBatchMember::kLent;
        if (state == JobBatchMember::kLent &&
            member.state.compare_exchange_strong(expected, JobBatchMember::kTaken, std::memory_order_acquire,
                                                 std::memory_order_relaxed))
        {
            // The job that lent it waits for it, so the range stays open
            // meanwhile: the member runs as inside it (with nothing claimed).
            RangeChunk taken = {range, id.member, id.member, true, t_RangeChunks};
            t_RangeChunks = &taken;
            RunMember(member, resolved);
            t_RangeChunks = taken.outer;
            continue;
        }
        // A thread inside the range keeps it from completing, so it may claim
        // members of its own; others could claim members of a later use.
        if (RunsInRange(range))
        {
            uint64_t rangeState = range->state.load(std::memory_order_acquire);
            if (ClaimAndRunChunk(range, rangeState, resolved))
            {
                spin.Reset();
                continue;
            }
        }
        if (JobInfo* job = Pop(id))
        {
            Exec(job, 1);
            spin.Reset();
        }
        else
            spin.Pause();
    }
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
    // Members of a batch share a group: most of their waits find it complete.
    if (HasJobGroupCompleted(id))
    {
        if (m_WorkerCount.load(std::memory_order_relaxed) == 0)
            Cleanup();
        return;
    }
    bool onMainThread = pthread_equal(pthread_self(), Thread::mainThreadId) != 0;
    SpinWait spin;
    // A member of a range batch, waited for inside a range: its own run
    // ends the wait, not its range's, which the waiting thread may keep from
    // completing. Others wait for the range, and do not spin on the cache
    // lines of the members being run. The range read is this use's while
    // the tag still reads this use. Main-thread ranges only from inside the
    // range (where it already runs): anyone else leaves them to the main thread.
    JobBatchRange* range = id.member != 0 && t_RangeChunks ? RangeOf(id.group) : nullptr;
    if (range && id.member <= JobBatchRange::kCapacity &&
        (id.group->priority.load(std::memory_order_relaxed) != kMainThreadJobQueuePriority || RunsInRange(range)) &&
        !HasJobGroupCompleted(id))
    {
        WaitForRangeMember(id, range, onMainThread && helpMainThread);
    }
    else if (id.group->priority.load(std::memory_order_relaxed) == kMainThreadJobQueuePriority && !HasJobGroupCompleted(id))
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
        for (JobInfo* first; (first = static_cast<JobInfo*>(id.group->list.Load(tag))) && tag == id.tag - 2;)
            TakePendingGroup(id.group, first, tag, true);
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
