// The job queue, its fences and the threaded stream buffer, each beside an
// anchor measured in the same run: oneTBB task_group / parallel_for and
// std::async for scheduling, an eventfd ping-pong for waking a sleeping
// thread, and a lock-free single-producer queue for the stream.
//
// Worker counts: our queue runs with W workers plus the waiting thread (which
// helps); the oneTBB arena gets W + 1 slots, so both use W + 1 threads.
#include <benchmark/benchmark.h>

#include <sys/eventfd.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <thread>
#include <vector>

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

BENCHMARK(BM_Vezod_EmptyJobsOneGroupEach)->DenseRange(1, 7)->UseRealTime();
BENCHMARK(BM_Vezod_EmptyJobsForEach)->DenseRange(1, 7)->UseRealTime();
BENCHMARK(BM_Vezod_EmptyJobsBatched)->DenseRange(1, 7)->UseRealTime();
#if VEZOD_HAVE_TBB
BENCHMARK(BM_TBB_EmptyTasksTaskGroup)->DenseRange(1, 7)->UseRealTime();
BENCHMARK(BM_TBB_EmptyTasksParallelFor)->DenseRange(1, 7)->UseRealTime();
#endif
BENCHMARK(BM_StdAsync_EmptyTasks)->UseRealTime();
BENCHMARK(BM_Vezod_ForEachScaling)->DenseRange(0, 7)->UseRealTime();
#if VEZOD_HAVE_TBB
BENCHMARK(BM_TBB_ParallelForScaling)->DenseRange(0, 7)->UseRealTime();
#endif
BENCHMARK(BM_StdAsync_ForEachScaling)->DenseRange(0, 7)->UseRealTime();
BENCHMARK(BM_Vezod_FenceWakeRoundTrip)->Arg(0)->Arg(1000)->UseRealTime();
BENCHMARK(BM_Vezod_FenceScheduleAndComplete)->UseRealTime();
BENCHMARK(BM_EventfdPingPong)->Arg(0)->Arg(1000)->UseRealTime();
BENCHMARK(BM_Vezod_StreamFourByteCommands)->Arg(1)->Arg(64)->Arg(1024)->UseRealTime()->Unit(benchmark::kMillisecond);
#if VEZOD_HAVE_BOOST_LOCKFREE
BENCHMARK(BM_BoostSpscQueueFourByteCommands)->UseRealTime()->Unit(benchmark::kMillisecond);
#endif
