#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Runtime/IMGUI/GUIState.h"

namespace
{
constexpr int kControls = 1000;

GUIState& RepaintState()
{
    InitGUIState();
    GUIState& state = GetGUIState();
    state.GetCurrentEvent().type = InputEvent::kRepaint;
    return state;
}

// One pass of a GUI of 1,000 controls with a stable order: one ID request each.
void BM_GetControlIDStableOrder(benchmark::State& run)
{
    GUIState& state = RepaintState();
    ObjectGUIState list;
    int64_t sum = 0;
    for (auto _ : run)
    {
        state.BeginOnGUI(list);
        for (int i = 0; i < kControls; ++i)
            sum += state.GetControlID(0x1000 + (i & 7), kFocusKeyboard);
        state.EndOnGUI();
    }
    benchmark::DoNotOptimize(sum);
    run.SetItemsProcessed(run.iterations() * kControls);
    run.counters["entries"] = static_cast<double>(list.GetEntryCount());
}
BENCHMARK(BM_GetControlIDStableOrder);

// The anchor: the same number of IDs from a plain counter.
void BM_PlainCounter(benchmark::State& run)
{
    int next = 1;
    int64_t sum = 0;
    for (auto _ : run)
    {
        for (int i = 0; i < kControls; ++i)
        {
            benchmark::DoNotOptimize(next);
            sum += next++;
        }
    }
    benchmark::DoNotOptimize(sum);
    run.SetItemsProcessed(run.iterations() * kControls);
}
BENCHMARK(BM_PlainCounter);

// A frame (layout and repaint) of 16 controls whose order changes every
// frame, 10,000 frames: two controls swapping places, or the order shuffled
// anew. The lists only grow, so the entries at the end and the time of a frame
// show what such a GUI costs after a while.
void ChangingOrder(benchmark::State& run, bool shuffle)
{
    GUIState& state = RepaintState();
    ObjectGUIState list;
    std::vector<int> hints(16);
    for (int i = 0; i < 16; ++i)
        hints[i] = 0x2000 + i;
    uint32_t seed = 7;
    int64_t sum = 0;
    for (auto _ : run)
    {
        if (shuffle)
        {
            for (int i = 15; i > 0; --i)
            {
                seed = seed * 1664525u + 1013904223u;
                std::swap(hints[i], hints[(seed >> 8) % static_cast<uint32_t>(i + 1)]);
            }
        }
        else
            std::swap(hints[3], hints[4]);
        for (int pass = 0; pass < 2; ++pass)
        {
            state.GetCurrentEvent().type = pass == 0 ? InputEvent::kLayout : InputEvent::kRepaint;
            state.BeginOnGUI(list);
            for (int hint : hints)
                sum += state.GetControlID(hint, kFocusKeyboard);
            state.EndOnGUI();
        }
    }
    benchmark::DoNotOptimize(sum);
    run.counters["entries"] = static_cast<double>(list.GetEntryCount());
}

void BM_HintOrderSwappingEveryFrame(benchmark::State& run)
{
    ChangingOrder(run, false);
}
BENCHMARK(BM_HintOrderSwappingEveryFrame)->Iterations(10000);

void BM_HintOrderShuffledEveryFrame(benchmark::State& run)
{
    ChangingOrder(run, true);
}
BENCHMARK(BM_HintOrderShuffledEveryFrame)->Iterations(10000);
}  // namespace
