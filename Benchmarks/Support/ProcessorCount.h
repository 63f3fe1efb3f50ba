// Thread and worker counts for rows that run on several processors. A row
// that fixes more threads than the processors it runs on (under taskset, in a
// container's CPU set, on a small machine) measures threads waiting for a
// processor, not the path it names: such a row takes the processor count
// instead. Counts are read when the rows are registered, so a run pinned to
// four processors names its rows /4 (threads) or /3 (workers).
#pragma once

#include <benchmark/benchmark.h>

#include <sched.h>
#include <unistd.h>
#include <algorithm>
#include <initializer_list>
#include <vector>

// The processors this process may run on (its affinity mask), at least 1.
inline int BenchmarkProcessorCount()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return CPU_COUNT(&allowed);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? int(online) : 1;
}

// Job workers that fill the processors beside the thread that schedules the
// jobs and waits for them (and runs jobs while it waits): processors - 1, at
// least 1.
inline int BenchmarkWorkerCount()
{
    return std::max(1, BenchmarkProcessorCount() - 1);
}

// The counts in order, each above limit replaced by limit, each once.
inline std::vector<int> CountsUpTo(std::initializer_list<int> counts, int limit)
{
    std::vector<int> kept;
    for (int count : counts)
    {
        const int fitting = std::min(count, limit);
        if (std::find(kept.begin(), kept.end(), fitting) == kept.end())
            kept.push_back(fitting);
    }
    return kept;
}

// Worker counts that fit beside the waiting thread (counts of 0 or below,
// "no workers" and "no job queue", are kept as they are).
inline std::vector<int> WorkerCountsThatFit(std::initializer_list<int> counts)
{
    return CountsUpTo(counts, BenchmarkWorkerCount());
}

// b->Threads(n) for each count that fits on the processors.
inline void ThreadsThatFit(benchmark::internal::Benchmark* b, std::initializer_list<int> counts)
{
    for (int threads : CountsUpTo(counts, BenchmarkProcessorCount()))
        b->Threads(threads);
}

// b->Arg(n) for each worker count that fits.
inline void WorkerArgsThatFit(benchmark::internal::Benchmark* b, std::initializer_list<int> counts)
{
    for (int workers : WorkerCountsThatFit(counts))
        b->Arg(workers);
}
