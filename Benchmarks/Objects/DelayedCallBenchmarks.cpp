// Delayed calls: scheduling N calls and running them all in one pass, against a
// plain std::multimap keyed by time doing the same walk (copy, erase, call).
// The manager's extra work over the anchor is the pass mask, frame and object
// checks per record and the pooled nodes.
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <vector>

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DelayedCallManager.h"

namespace
{
// The same delays and the same callback are run through the delayed-call manager and through a
// multimap, so the two times can be compared. This clock stands still until a benchmark moves it:
// calls are scheduled at 0 and run at 1, and with delays between 0 and 1 a single pass finds all
// of them due. The manager, the delay table and the call counter are statics or globals that live
// on between runs.
class BenchmarkClock : public IDelayedCallTimeSource
{
public:
    double GetFixedTime() override { return now; }
    double GetFrameTime() override { return now; }
    double GetCurTime() override { return now; }
    int GetFrameCount() override { return 0; }
    double now = 0.0;
};

int g_Calls = 0;

void CountCall(Object*, void*)
{
    ++g_Calls;
}

// The table only grows, so it may be longer than count and callers must index below their own
// count. Going from 64 to 1,024 refills it from the same seed, so the first 64 delays keep their
// values.
const std::vector<float>& Delays(size_t count)
{
    static std::vector<float> delays;
    if (delays.size() < count)
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> distribution(0.0f, 1.0f);
        delays.resize(count);
        for (float& delay : delays)
            delay = distribution(random);
    }
    return delays;
}

// One manager serves all runs and is not destroyed here. Classes are registered only if its class
// is still unknown.
DelayedCallManager* GetBenchmarkManager()
{
    static DelayedCallManager* s_Manager = nullptr;
    if (s_Manager == nullptr)
    {
        if (Object::ClassIDToRTTI(kDelayedCallManagerClassID) == nullptr)
        {
            RegisterAllClasses();
            Object::InitializeAllClasses();
        }
        s_Manager = static_cast<DelayedCallManager*>(
            Object::Produce(kDelayedCallManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    }
    return s_Manager;
}

void BM_DelayedCallInsertAndRun(benchmark::State& state)
{
    size_t count = static_cast<size_t>(state.range(0));
    const std::vector<float>& delays = Delays(count);
    DelayedCallManager* manager = GetBenchmarkManager();
    BenchmarkClock clock;
    SetDelayedCallTimeSource(&clock);
    // The manager itself serves as target, which gives every call a live object without making
    // another one.
    PPtr<Object> target(manager);
    for (auto _ : state)
    {
        // Time goes back to 0 before scheduling, so every iteration computes the same due times.
        clock.now = 0.0;
        for (size_t i = 0; i < count; ++i)
            manager->CallDelayed(CountCall, target, delays[i], nullptr, 0.0f, nullptr, 0x03);
        clock.now = 1.0;
        manager->Update(0x02);
    }
    // The clock is a local variable, so the time source must be cleared before it goes out of
    // scope.
    SetDelayedCallTimeSource(nullptr);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

// The anchor: the same records in a time-keyed multimap, run the same way.
void BM_MultimapInsertAndRun(benchmark::State& state)
{
    size_t count = static_cast<size_t>(state.range(0));
    const std::vector<float>& delays = Delays(count);
    std::multimap<double, DelayedCallManager::Callback> calls;
    for (auto _ : state)
    {
        double now = 0.0;
        for (size_t i = 0; i < count; ++i)
        {
            DelayedCallManager::Callback record = {};
            record.time = now + delays[i];
            record.call = CountCall;
            record.mode = 0x03;
            calls.emplace(record.time, record);
        }
        now = 1.0;
        while (!calls.empty() && calls.begin()->first <= now)
        {
            // The record is copied first because erase destroys the node it lives in, and the call
            // still needs it.
            DelayedCallManager::Callback record = calls.begin()->second;
            calls.erase(calls.begin());
            record.call(nullptr, record.userData);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

BENCHMARK(BM_DelayedCallInsertAndRun)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_MultimapInsertAndRun)->Arg(64)->Arg(1024)->Arg(16384);
}  // namespace
