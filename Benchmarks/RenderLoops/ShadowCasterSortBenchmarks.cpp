// The caster order of one shadow map: 10,000 caster parts sorted by their
// material and mesh-and-depth keys with the render loops' quicksort (as the
// caster drawing does, with no job queue and with 4 workers or as many as fit) against
// std::sort of the same entries with the same comparator.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Benchmarks/Support/ProcessorCount.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/RenderLoops/QSortInternal.h"
#include "Runtime/RenderLoops/ShadowMaps.h"

namespace
{
constexpr int kEntryCount = 10000;

// A scene's mix: 12 caster materials (one in eight drawn two-sided), 40
// meshes, depths spread over the 14-bit range.
std::vector<CompactCasterSortData> MakeCasterEntries()
{
    std::mt19937 random(5);
    std::uniform_int_distribution<uint32_t> material(0, 11), mesh(1, 40), depth(0, 16383), eighth(0, 7);
    std::vector<uint32_t> hashes;
    for (int i = 0; i < 12; ++i)
        hashes.push_back(random() & 0x7FFFFFFFu);
    std::vector<CompactCasterSortData> entries;
    for (int i = 0; i < kEntryCount; ++i)
    {
        const uint32_t key1 = (mesh(random) << 16) | depth(random);
        const uint32_t key2 = hashes[material(random)] | (eighth(random) == 0 ? 0x80000000u : 0u);
        entries.push_back(CompactCasterSortData{key1, key2, i, i});
    }
    return entries;
}

const std::vector<CompactCasterSortData>& CasterEntries()
{
    static const std::vector<CompactCasterSortData> s_Entries = MakeCasterEntries();
    return s_Entries;
}

// Arg: workers of the job queue, 0 for none.
void BM_CasterSortQSortInternal(benchmark::State& state)
{
    const int workers = static_cast<int>(state.range(0));
    if (workers > 0)
        CreateJobQueue(workers);
    std::vector<CompactCasterSortData> entries;
    for (auto _ : state)
    {
        entries = CasterEntries();
        JobFence fence;
        qsort_internal::_QSort(fence, entries.data(), entries.data() + entries.size(), CompactShadowCasterKeySorter());
        CompleteFenceInternal(fence);
        benchmark::DoNotOptimize(entries.data());
    }
    if (workers > 0)
        DestroyJobQueue();
    if (!std::is_sorted(entries.begin(), entries.end(), CompactShadowCasterKeySorter()))
        state.SkipWithError("the quicksort left the entries out of order");
    state.SetItemsProcessed(state.iterations() * kEntryCount);
}
BENCHMARK(BM_CasterSortQSortInternal)->Apply([](benchmark::internal::Benchmark* b) { WorkerArgsThatFit(b, {0, 4}); })->Unit(benchmark::kMicrosecond)->UseRealTime();

// The anchor: std::sort, with the same copy of the entries in each run.
void BM_CasterSortStdSort(benchmark::State& state)
{
    std::vector<CompactCasterSortData> entries;
    for (auto _ : state)
    {
        entries = CasterEntries();
        std::sort(entries.begin(), entries.end(), CompactShadowCasterKeySorter());
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * kEntryCount);
}
BENCHMARK(BM_CasterSortStdSort)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What both include: copying the entries alone.
void BM_CasterSortCopyOnly(benchmark::State& state)
{
    std::vector<CompactCasterSortData> entries;
    for (auto _ : state)
    {
        entries = CasterEntries();
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(BM_CasterSortCopyOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace
