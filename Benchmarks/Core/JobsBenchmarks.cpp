// The job queue, its fences and the threaded stream buffer, each beside an
// anchor measured in the same run: oneTBB task_group / parallel_for and
// std::async for scheduling, a plain std::thread pool (one mutex, one
// condition variable, one deque) for jobs of 0, 1, 10 and 100 microseconds,
// waited for all at once or one by one as our fences are,
// an eventfd ping-pong for waking a sleeping thread, and a lock-free
// single-producer queue for the stream.
//
// Worker counts: our queue runs with W workers plus the waiting thread (which
// helps); the oneTBB arena gets W + 1 slots, so both use W + 1 threads.
#include <benchmark/benchmark.h>

#include <sys/eventfd.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "Benchmarks/Support/FullSet.h"
#include "Benchmarks/Support/ProcessorCount.h"
#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Jobs/JobBatchDispatcher.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"

#if VEZOD_HAVE_TBB
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>
#endif
#if VEZOD_HAVE_BOOST_LOCKFREE
#include <boost/lockfree/spsc_queue.hpp>
#endif

namespace
{
const int kEmptyJobs = 4096;

// The process-wide queue, rebuilt when a benchmark asks for another worker count.
void UseWorkers(int workers)
{
    if (JobQueueCreated() && GetJobQueueThreadCount() == workers)
        return;
    DestroyJobQueue();
    CreateJobQueue(workers);
}

void EmptyJob(void*) {}
void EmptyForEach(void*, unsigned) {}

// --- per-job overhead ---------------------------------------------------------

// One group per job, each on its own fence: the common pattern of subsystems.
void BM_Vezod_EmptyJobsOneGroupEach(benchmark::State& state)
{
    UseWorkers(int(state.range(0)));
    std::vector<JobFence> fences(kEmptyJobs);
    for (auto _ : state)
    {
        for (JobFence& fence : fences)
            ScheduleJobInternal(fence, EmptyJob, nullptr);
        for (JobFence& fence : fences)
            CompleteFenceInternal(fence);
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}

// One for-each group of many jobs.
void BM_Vezod_EmptyJobsForEach(benchmark::State& state)
{
    UseWorkers(int(state.range(0)));
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEachInternal(fence, EmptyForEach, nullptr, kEmptyJobs, nullptr);
        CompleteFenceInternal(fence);
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}

// Many one-job groups queued as batches of 64.
void BM_Vezod_EmptyJobsBatched(benchmark::State& state)
{
    UseWorkers(int(state.range(0)));
    std::vector<JobFence> fences(kEmptyJobs);
    for (auto _ : state)
    {
        {
            JobBatchDispatcher dispatcher(kNormalJobPriority, 64);
            for (JobFence& fence : fences)
                dispatcher.ScheduleJobDependsInternal(fence, EmptyJob, nullptr, JobFence());
        }
        for (JobFence& fence : fences)
            CompleteFenceInternal(fence);
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}

#if VEZOD_HAVE_TBB
void BM_TBB_EmptyTasksTaskGroup(benchmark::State& state)
{
    tbb::task_arena arena(int(state.range(0)) + 1);
    for (auto _ : state)
    {
        arena.execute([] {
            tbb::task_group group;
            for (int i = 0; i < kEmptyJobs; ++i)
                group.run([] {});
            group.wait();
        });
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}

void BM_TBB_EmptyTasksParallelFor(benchmark::State& state)
{
    tbb::task_arena arena(int(state.range(0)) + 1);
    for (auto _ : state)
    {
        arena.execute([] {
            tbb::parallel_for(0, kEmptyJobs, [](int) {}, tbb::simple_partitioner());
        });
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}
#endif

void BM_StdAsync_EmptyTasks(benchmark::State& state)
{
    // Each task may start a thread: far fewer of them.
    const int tasks = 256;
    std::vector<std::future<void>> futures(tasks);
    for (auto _ : state)
    {
        for (auto& f : futures)
            f = std::async(std::launch::async, [] {});
        for (auto& f : futures)
            f.wait();
    }
    state.SetItemsProcessed(state.iterations() * tasks);
}

// --- for-each scaling -----------------------------------------------------------

const int kScalingItems = 1 << 20;
const int kScalingMinimumPerJob = 1024;

struct ScalingData
{
    std::vector<float> input, output;
    BlockRange ranges[kMaximumBlockRangeCount];
    ScalingData() : input(kScalingItems), output(kScalingItems)
    {
        for (int i = 0; i < kScalingItems; ++i)
            input[i] = float(i % 1000) * 0.001f;
    }
};

ScalingData& Scaling()
{
    static ScalingData data;
    return data;
}

inline void ScalingWork(ScalingData& d, uint32_t begin, uint32_t end)
{
    for (uint32_t i = begin; i < end; ++i)
    {
        float x = d.input[i];
        d.output[i] = std::sqrt(x * x + 1.0f) * std::sin(x);
    }
}

void ScalingRange(void* data, unsigned index)
{
    ScalingData& d = *static_cast<ScalingData*>(data);
    ScalingWork(d, d.ranges[index].startIndex, d.ranges[index].startIndex + d.ranges[index].rangeSize);
}

void BM_Vezod_ForEachScaling(benchmark::State& state)
{
    UseWorkers(int(state.range(0)));
    ScalingData& d = Scaling();
    for (auto _ : state)
    {
        int ranges = ConfigureBlockRangesWithMinIndicesPerJob(d.ranges, kScalingItems, kScalingMinimumPerJob);
        JobFence fence;
        ScheduleJobForEachInternal(fence, ScalingRange, &d, ranges, nullptr);
        CompleteFenceInternal(fence);
    }
    state.SetItemsProcessed(state.iterations() * kScalingItems);
}

#if VEZOD_HAVE_TBB
void BM_TBB_ParallelForScaling(benchmark::State& state)
{
    tbb::task_arena arena(int(state.range(0)) + 1);
    ScalingData& d = Scaling();
    for (auto _ : state)
    {
        arena.execute([&d] {
            tbb::parallel_for(tbb::blocked_range<uint32_t>(0, kScalingItems, kScalingMinimumPerJob),
                              [&d](const tbb::blocked_range<uint32_t>& r) { ScalingWork(d, r.begin(), r.end()); });
        });
    }
    state.SetItemsProcessed(state.iterations() * kScalingItems);
}
#endif

void BM_StdAsync_ForEachScaling(benchmark::State& state)
{
    int threads = int(state.range(0)) + 1;
    ScalingData& d = Scaling();
    std::vector<std::future<void>> futures(threads - 1);
    for (auto _ : state)
    {
        uint32_t chunk = (kScalingItems + threads - 1) / threads;
        for (int t = 1; t < threads; ++t)
            futures[t - 1] = std::async(std::launch::async, [&d, t, chunk] {
                ScalingWork(d, t * chunk, std::min<uint32_t>((t + 1) * chunk, kScalingItems));
            });
        ScalingWork(d, 0, chunk);
        for (auto& f : futures)
            f.wait();
    }
    state.SetItemsProcessed(state.iterations() * kScalingItems);
}

// --- the queue alone against a plain thread pool ---------------------------------

// A job's work: a chain of dependent multiply-adds, the same instructions
// whatever the load (a clock-watching loop would finish its time while its
// thread is not even running).
uint64_t ChainWork(uint64_t iterations, uint64_t seed)
{
    uint64_t x = seed;
    for (uint64_t i = 0; i < iterations; ++i)
    {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        benchmark::DoNotOptimize(x);
    }
    return x;
}

// Iterations of ChainWork per microsecond on this machine: the fastest of
// several timed runs, so that a run slowed by other processes does not count.
double ChainIterationsPerMicrosecond()
{
    static const double s_Rate = [] {
        const uint64_t iterations = 2000000;
        double best = 1e30;
        for (int run = 0; run < 7; ++run)
        {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(ChainWork(iterations, uint64_t(run)));
            best = std::min(best, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        return double(iterations) / best;
    }();
    return s_Rate;
}

// Jobs of a given length: more of the short ones, so that every row does
// enough work to time.
struct TimedJobs
{
    uint64_t iterations = 0;
    int count = 0;
    std::vector<uint64_t> results;

    explicit TimedJobs(int microseconds)
    {
        iterations = uint64_t(std::llround(ChainIterationsPerMicrosecond() * microseconds));
        count = microseconds >= 100 ? 256 : microseconds >= 10 ? 1024 : 4096;
        results.assign(size_t(count), 0);
    }
    void Run(int index) { results[size_t(index)] = ChainWork(iterations, uint64_t(index)); }
};

struct TimedJob
{
    TimedJobs* jobs;
    int index;
};

void RunTimedJob(void* userData)
{
    TimedJob& job = *static_cast<TimedJob*>(userData);
    job.jobs->Run(job.index);
}

void RunTimedForEach(void* userData, unsigned index)
{
    static_cast<TimedJobs*>(userData)->Run(int(index));
}

// Wall time of a row's loop, for its efficiency.
struct LoopClock
{
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double Microseconds() const
    {
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
};

void SetTimedJobCounters(benchmark::State& state, const TimedJobs& jobs, int threads, const LoopClock& clock)
{
    // Every row must have run every job (once a round) to compare with the others.
    for (int i = 0; i < jobs.count; ++i)
        if (jobs.results[size_t(i)] != ChainWork(jobs.iterations, uint64_t(i)))
        {
            state.SkipWithError("a job's result is missing or wrong");
            return;
        }
    const double elapsed = clock.Microseconds();
    const int64_t done = state.iterations() * jobs.count;
    // The time per job is the inverse of items_per_second.
    state.SetItemsProcessed(done);
    // The jobs' nominal work over the threads' time: 1 when the threads did
    // nothing but the jobs (0 for empty jobs). A label rather than a counter:
    // Google Benchmark's CSV output takes its columns from the first row and
    // aborts on a later row with a counter the first did not have.
    const double efficiency = elapsed > 0.0 ? double(done) * double(state.range(1)) / (double(threads) * elapsed) : 0.0;
    char label[32];
    snprintf(label, sizeof(label), "efficiency %.3f", efficiency);
    state.SetLabel(label);
}

// Args: workers, microseconds per job. One group per job, each on its own
// fence, then every fence completed in order.
void BM_Vezod_TimedJobsOneGroupEach(benchmark::State& state)
{
    UseWorkers(int(state.range(0)));
    TimedJobs jobs(int(state.range(1)));
    std::vector<TimedJob> data(size_t(jobs.count));
    for (int i = 0; i < jobs.count; ++i)
        data[size_t(i)] = TimedJob{&jobs, i};
    std::vector<JobFence> fences(size_t(jobs.count));
    const LoopClock clock;
    for (auto _ : state)
    {
        for (int i = 0; i < jobs.count; ++i)
            ScheduleJobInternal(fences[size_t(i)], RunTimedJob, &data[size_t(i)]);
        for (JobFence& fence : fences)
            CompleteFenceInternal(fence);
    }
    SetTimedJobCounters(state, jobs, int(state.range(0)) + 1, clock);
}

// The same jobs as one for-each group.
void BM_Vezod_TimedJobsForEach(benchmark::State& state)
{
    UseWorkers(int(state.range(0)));
    TimedJobs jobs(int(state.range(1)));
    const LoopClock clock;
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEachInternal(fence, RunTimedForEach, &jobs, jobs.count, nullptr);
        CompleteFenceInternal(fence);
    }
    SetTimedJobCounters(state, jobs, int(state.range(0)) + 1, clock);
}

// The plain pools' workers: threads sleeping on one condition variable over
// one locked deque of jobs, each running the front job with the lock let go
// (the pool's Run, called and returning with the lock held), until the pool
// quits.
template <class Pool, class Job>
class PlainPoolWorkers
{
protected:
    void StartWorkers(int workers)
    {
        for (int i = 0; i < workers; ++i)
            m_Threads.emplace_back([this] { WorkLoop(); });
    }
    void StopWorkers()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Quit = true;
        }
        m_WorkReady.notify_all();
        for (std::thread& thread : m_Threads)
            thread.join();
    }

    std::mutex m_Mutex;
    std::condition_variable m_WorkReady;
    std::deque<Job> m_Jobs;

private:
    void WorkLoop()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            m_WorkReady.wait(lock, [this] { return m_Quit || !m_Jobs.empty(); });
            if (m_Quit)
                return;
            const Job job = m_Jobs.front();
            m_Jobs.pop_front();
            static_cast<Pool*>(this)->Run(job, lock);
        }
    }

    bool m_Quit = false;
    std::vector<std::thread> m_Threads;
};

struct PlainPoolJob
{
    void (*function)(void*);
    void* userData;
};

// The anchor: the submitting thread queues every job, then runs queued jobs
// itself until none is left and sleeps until the last one finished.
class PlainThreadPool : private PlainPoolWorkers<PlainThreadPool, PlainPoolJob>
{
    friend class PlainPoolWorkers<PlainThreadPool, PlainPoolJob>;

public:
    explicit PlainThreadPool(int workers) { StartWorkers(workers); }
    ~PlainThreadPool() { StopWorkers(); }
    void Submit(void (*function)(void*), void* userData)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Jobs.push_back(PlainPoolJob{function, userData});
            ++m_Pending;
        }
        m_WorkReady.notify_one();
    }
    void WaitAll()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        while (!m_Jobs.empty())
        {
            const PlainPoolJob job = m_Jobs.front();
            m_Jobs.pop_front();
            Run(job, lock);
        }
        m_AllDone.wait(lock, [this] { return m_Pending == 0; });
    }

private:
    // Called and returns with the lock held.
    void Run(const PlainPoolJob& job, std::unique_lock<std::mutex>& lock)
    {
        lock.unlock();
        job.function(job.userData);
        lock.lock();
        if (--m_Pending == 0)
            m_AllDone.notify_all();
    }

    std::condition_variable m_AllDone;
    int m_Pending = 0;
};

void BM_StdThreadPool_TimedJobs(benchmark::State& state)
{
    PlainThreadPool pool(int(state.range(0)));
    TimedJobs jobs(int(state.range(1)));
    std::vector<TimedJob> data(size_t(jobs.count));
    for (int i = 0; i < jobs.count; ++i)
        data[size_t(i)] = TimedJob{&jobs, i};
    const LoopClock clock;
    for (auto _ : state)
    {
        for (TimedJob& job : data)
            pool.Submit(RunTimedJob, &job);
        pool.WaitAll();
    }
    SetTimedJobCounters(state, jobs, int(state.range(0)) + 1, clock);
}

// The anchor for one fence per job: the same pool, each job waited for in
// the order it was submitted, as the queue's rows complete their fences. A
// waiter whose job is still queued takes it out and runs it; one whose job
// another thread is running sleeps until it finished (our waiter spins
// instead). Neither helps with jobs it does not wait for.
struct PlainTicketJob
{
    size_t ticket;
    void (*function)(void*);
    void* userData;
};
class PlainThreadPoolWaitEach : private PlainPoolWorkers<PlainThreadPoolWaitEach, PlainTicketJob>
{
    friend class PlainPoolWorkers<PlainThreadPoolWaitEach, PlainTicketJob>;

public:
    explicit PlainThreadPoolWaitEach(int workers) { StartWorkers(workers); }
    ~PlainThreadPoolWaitEach() { StopWorkers(); }
    // Forgets the previous round's jobs; every one of them must have been waited for.
    void Reset(size_t jobs)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Done.assign(jobs, 0);
    }
    void Submit(size_t ticket, void (*function)(void*), void* userData)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Jobs.push_back(PlainTicketJob{ticket, function, userData});
        }
        m_WorkReady.notify_one();
    }
    void Wait(size_t ticket)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (m_Done[ticket])
            return;
        auto queued = std::find_if(m_Jobs.begin(), m_Jobs.end(), [ticket](const PlainTicketJob& job) { return job.ticket == ticket; });
        if (queued != m_Jobs.end())
        {
            const PlainTicketJob job = *queued;
            m_Jobs.erase(queued);
            Run(job, lock);
            return;
        }
        m_JobDone.wait(lock, [this, ticket] { return m_Done[ticket] != 0; });
    }

private:
    // Called and returns with the lock held.
    void Run(const PlainTicketJob& job, std::unique_lock<std::mutex>& lock)
    {
        lock.unlock();
        job.function(job.userData);
        lock.lock();
        m_Done[job.ticket] = 1;
        m_JobDone.notify_all();
    }

    std::condition_variable m_JobDone;
    std::vector<char> m_Done;
};

void BM_StdThreadPool_TimedJobsWaitEach(benchmark::State& state)
{
    PlainThreadPoolWaitEach pool(int(state.range(0)));
    TimedJobs jobs(int(state.range(1)));
    std::vector<TimedJob> data(size_t(jobs.count));
    for (int i = 0; i < jobs.count; ++i)
        data[size_t(i)] = TimedJob{&jobs, i};
    const LoopClock clock;
    for (auto _ : state)
    {
        pool.Reset(data.size());
        for (size_t i = 0; i < data.size(); ++i)
            pool.Submit(i, RunTimedJob, &data[i]);
        for (size_t i = 0; i < data.size(); ++i)
            pool.Wait(i);
    }
    SetTimedJobCounters(state, jobs, int(state.range(0)) + 1, clock);
}

// The work alone on the calling thread: the time each row's jobs would take
// with no scheduling at all.
void BM_TimedJobsInline(benchmark::State& state)
{
    TimedJobs jobs(int(state.range(1)));
    const LoopClock clock;
    for (auto _ : state)
        for (int i = 0; i < jobs.count; ++i)
            jobs.Run(i);
    SetTimedJobCounters(state, jobs, 1, clock);
}

// --- waking a sleeping thread ---------------------------------------------------

// The main thread schedules one job and watches the fence without helping, so
// the time is: wake a sleeping worker, run, publish completion, observe it.
void BM_Vezod_FenceWakeRoundTrip(benchmark::State& state)
{
    UseWorkers(1);
    const int pauseMicroseconds = int(state.range(0));
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobInternal(fence, EmptyJob, nullptr);
        while (!IsFenceDone(fence))
            __builtin_ia32_pause();
        ClearFenceWithoutSync(fence);
        state.PauseTiming();
        // With a pause the worker has gone back to sleep and every round wakes
        // it anew; without one it is still watching the queue.
        std::this_thread::sleep_for(std::chrono::microseconds(pauseMicroseconds));
        state.ResumeTiming();
    }
}

// Completing the fence: the waiting thread takes the job itself when no worker
// got to it first.
void BM_Vezod_FenceScheduleAndComplete(benchmark::State& state)
{
    UseWorkers(1);
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobInternal(fence, EmptyJob, nullptr);
        CompleteFenceInternal(fence);
    }
}

// The same shape over eventfds: wake a thread blocked in read, it answers,
// the first thread blocks until the answer (two wake-ups per round, where the
// fence needs one: its waiter spins instead of sleeping).
void BM_EventfdPingPong(benchmark::State& state)
{
    const int pauseMicroseconds = int(state.range(0));
    int ping = eventfd(0, 0);
    int pong = eventfd(0, 0);
    std::atomic<bool> quit{false};
    std::thread partner([&] {
        uint64_t value;
        while (read(ping, &value, 8) == 8 && !quit.load())
        {
            value = 1;
            if (write(pong, &value, 8) != 8)
                break;
        }
    });
    for (auto _ : state)
    {
        uint64_t value = 1;
        if (write(ping, &value, 8) != 8 || read(pong, &value, 8) != 8)
            state.SkipWithError("eventfd failed");
        // The same pause as the fence round trip.
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::microseconds(pauseMicroseconds));
        state.ResumeTiming();
    }
    quit = true;
    uint64_t value = 1;
    if (write(ping, &value, 8) == 8)
        partner.join();
    else
        partner.detach();
    close(ping);
    close(pong);
}

// --- the command stream ---------------------------------------------------------

const uint32_t kStreamRing = 8u << 20;
const uint64_t kStreamCommands = 32u << 20;

void BM_Vezod_StreamFourByteCommands(benchmark::State& state)
{
    const int submitEvery = int(state.range(0));
    for (auto _ : state)
    {
        ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, kStreamRing);
        buffer.SetSpinCount(1000);
        uint64_t sum = 0;
        std::thread reader([&] {
            for (uint64_t i = 0; i < kStreamCommands; ++i)
            {
                sum += buffer.ReadValueType<uint32_t>();
                if ((i & 1023) == 1023)
                    buffer.ReadReleaseData();
            }
            buffer.ReadReleaseData();
        });
        for (uint64_t i = 0; i < kStreamCommands; ++i)
        {
            buffer.WriteValueType<uint32_t>(uint32_t(i));
            if (int(i % submitEvery) == submitEvery - 1)
                buffer.WriteSubmitData();
        }
        buffer.WriteSubmitData();
        reader.join();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * kStreamCommands * 4);
}

#if VEZOD_HAVE_BOOST_LOCKFREE
void BM_BoostSpscQueueFourByteCommands(benchmark::State& state)
{
    for (auto _ : state)
    {
        boost::lockfree::spsc_queue<uint32_t> queue(kStreamRing / 4);
        uint64_t sum = 0;
        std::thread reader([&] {
            uint64_t received = 0;
            uint32_t value;
            while (received < kStreamCommands)
            {
                if (queue.pop(value))
                {
                    sum += value;
                    ++received;
                }
            }
        });
        for (uint64_t i = 0; i < kStreamCommands; ++i)
            while (!queue.push(uint32_t(i)))
            {
            }
        reader.join();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * kStreamCommands * 4);
}
#endif
}

// --- which rows run -------------------------------------------------------------
//
// The default run keeps the rows the comparisons read and finishes in a few
// minutes at five repetitions: 1 worker and 4 (fewer when the processors
// beside the waiting thread are fewer), jobs of 1 and 100 microseconds. The
// full set (--full_set) adds every worker count up to 7 that fits and the
// whole matrix of timed jobs (0, 1, 10 and 100 microseconds on 0, 1, 2, 4
// and 7 workers), which took over a quarter of an hour.

namespace
{
typedef std::vector<std::vector<int64_t>> ArgLists;

std::vector<int> DefaultWorkers()
{
    return WorkerCountsThatFit({1, 4});
}

std::vector<int> AllWorkers(int from)
{
    std::vector<int> all;
    for (int workers = from; workers <= std::min(7, BenchmarkWorkerCount()); ++workers)
        all.push_back(workers);
    return all;
}

ArgLists Workers(const std::vector<int>& workers)
{
    ArgLists lists;
    for (int count : workers)
        lists.push_back({count});
    return lists;
}

ArgLists TimedArgs(std::initializer_list<int> workerCounts, std::initializer_list<int> microseconds)
{
    ArgLists lists;
    for (int length : microseconds)
        for (int workers : CountsUpTo(workerCounts, BenchmarkWorkerCount()))
            lists.push_back({workers, length});
    return lists;
}

// The lists of all that are not in some.
ArgLists Without(const ArgLists& all, const ArgLists& some)
{
    ArgLists rest;
    for (const std::vector<int64_t>& args : all)
        if (std::find(some.begin(), some.end(), args) == some.end())
            rest.push_back(args);
    return rest;
}

struct Family
{
    const char* name;
    void (*function)(benchmark::State&);
    benchmark::TimeUnit unit;
    // Argument lists of the default run and of the full set (in that order;
    // a family without arguments is one row of the default run).
    ArgLists (*defaultArgs)();
    ArgLists (*allArgs)();
    // A fixed number of rounds for rows that pause the clock between rounds,
    // 0 for rounds by time: the time limit counts only the timed part, and a
    // row that sleeps a millisecond between rounds of 50 microseconds would
    // otherwise sleep for a minute at five repetitions.
    int64_t iterations = 0;
};

ArgLists NoArgs() { return ArgLists(); }
ArgLists DefaultWorkerArgs() { return Workers(DefaultWorkers()); }
ArgLists AllWorkerArgs() { return Workers(AllWorkers(1)); }
ArgLists DefaultScalingArgs()
{
    std::vector<int> workers = DefaultWorkers();
    workers.insert(workers.begin(), 0);
    return Workers(workers);
}
ArgLists AllScalingArgs() { return Workers(AllWorkers(0)); }
ArgLists DefaultTimedArgs() { return TimedArgs({1, 4}, {1, 100}); }
ArgLists AllTimedArgs() { return TimedArgs({0, 1, 2, 4, 7}, {0, 1, 10, 100}); }
ArgLists DefaultInlineArgs() { return {{0, 1}, {0, 100}}; }
ArgLists AllInlineArgs() { return {{0, 0}, {0, 1}, {0, 10}, {0, 100}}; }
ArgLists AwakeArgs() { return {{0}}; }
ArgLists AsleepArgs() { return {{1000}}; }
ArgLists DefaultStreamArgs() { return {{64}}; }
ArgLists AllStreamArgs() { return {{1}, {64}, {1024}}; }

const Family kFamilies[] = {
    {"BM_Vezod_EmptyJobsOneGroupEach", BM_Vezod_EmptyJobsOneGroupEach, benchmark::kNanosecond, DefaultWorkerArgs, AllWorkerArgs},
    {"BM_Vezod_EmptyJobsForEach", BM_Vezod_EmptyJobsForEach, benchmark::kNanosecond, DefaultWorkerArgs, AllWorkerArgs},
    {"BM_Vezod_EmptyJobsBatched", BM_Vezod_EmptyJobsBatched, benchmark::kNanosecond, DefaultWorkerArgs, AllWorkerArgs},
#if VEZOD_HAVE_TBB
    {"BM_TBB_EmptyTasksTaskGroup", BM_TBB_EmptyTasksTaskGroup, benchmark::kNanosecond, DefaultWorkerArgs, AllWorkerArgs},
    {"BM_TBB_EmptyTasksParallelFor", BM_TBB_EmptyTasksParallelFor, benchmark::kNanosecond, DefaultWorkerArgs, AllWorkerArgs},
#endif
    {"BM_StdAsync_EmptyTasks", BM_StdAsync_EmptyTasks, benchmark::kNanosecond, NoArgs, NoArgs},
    {"BM_Vezod_ForEachScaling", BM_Vezod_ForEachScaling, benchmark::kNanosecond, DefaultScalingArgs, AllScalingArgs},
#if VEZOD_HAVE_TBB
    {"BM_TBB_ParallelForScaling", BM_TBB_ParallelForScaling, benchmark::kNanosecond, DefaultScalingArgs, AllScalingArgs},
#endif
    {"BM_StdAsync_ForEachScaling", BM_StdAsync_ForEachScaling, benchmark::kNanosecond, DefaultScalingArgs, AllScalingArgs},
    {"BM_Vezod_TimedJobsOneGroupEach", BM_Vezod_TimedJobsOneGroupEach, benchmark::kMicrosecond, DefaultTimedArgs, AllTimedArgs},
    {"BM_Vezod_TimedJobsForEach", BM_Vezod_TimedJobsForEach, benchmark::kMicrosecond, DefaultTimedArgs, AllTimedArgs},
    {"BM_StdThreadPool_TimedJobs", BM_StdThreadPool_TimedJobs, benchmark::kMicrosecond, DefaultTimedArgs, AllTimedArgs},
    {"BM_StdThreadPool_TimedJobsWaitEach", BM_StdThreadPool_TimedJobsWaitEach, benchmark::kMicrosecond, DefaultTimedArgs, AllTimedArgs},
    {"BM_TimedJobsInline", BM_TimedJobsInline, benchmark::kMicrosecond, DefaultInlineArgs, AllInlineArgs},
    {"BM_Vezod_FenceWakeRoundTrip", BM_Vezod_FenceWakeRoundTrip, benchmark::kNanosecond, AwakeArgs, AwakeArgs},
    {"BM_Vezod_FenceWakeRoundTrip", BM_Vezod_FenceWakeRoundTrip, benchmark::kNanosecond, AsleepArgs, AsleepArgs, 2000},
    {"BM_Vezod_FenceScheduleAndComplete", BM_Vezod_FenceScheduleAndComplete, benchmark::kNanosecond, NoArgs, NoArgs},
    {"BM_EventfdPingPong", BM_EventfdPingPong, benchmark::kNanosecond, AwakeArgs, AwakeArgs},
    {"BM_EventfdPingPong", BM_EventfdPingPong, benchmark::kNanosecond, AsleepArgs, AsleepArgs, 2000},
    {"BM_Vezod_StreamFourByteCommands", BM_Vezod_StreamFourByteCommands, benchmark::kMillisecond, DefaultStreamArgs, AllStreamArgs},
#if VEZOD_HAVE_BOOST_LOCKFREE
    {"BM_BoostSpscQueueFourByteCommands", BM_BoostSpscQueueFourByteCommands, benchmark::kMillisecond, NoArgs, NoArgs},
#endif
};

void Register(const Family& family, const ArgLists& lists, bool evenWithoutArgs)
{
    if (lists.empty() && !evenWithoutArgs)
        return;
    benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(family.name, family.function);
    for (const std::vector<int64_t>& args : lists)
        b->Args(args);
    b->UseRealTime()->Unit(family.unit);
    if (family.iterations > 0)
        b->Iterations(family.iterations);
}

const bool s_DefaultRowsRegistered = [] {
    for (const Family& family : kFamilies)
        Register(family, family.defaultArgs(), true);
    return true;
}();

const FullSetRows s_FullSet([] {
    for (const Family& family : kFamilies)
        Register(family, Without(family.allArgs(), family.defaultArgs()), false);
});
}
