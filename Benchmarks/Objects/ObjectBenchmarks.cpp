// The instance-ID map against std::unordered_map (the obvious alternative), and
// object production and destruction against a plain allocation plus a map entry.
// Each pair runs in the same binary, so the ratio is what to read.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/EditorExtension.h"

namespace
{
void EnsureClassesRegistered()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
}

// A population of live objects and the IDs to look up, in random order so that
// the lookups are not a sequential walk of the table.
struct Population
{
    std::vector<Object*> objects;
    std::vector<int> hits;
    std::vector<int> misses;

    explicit Population(size_t count)
    {
        EnsureClassesRegistered();
        std::mt19937 random(42);
        for (size_t i = 0; i < count; ++i)
            objects.push_back(Object::Produce(kEditorExtensionClassID, 0, kMemBaseObject, kCreateObjectDefault));
        for (Object* object : objects)
        {
            hits.push_back(object->GetInstanceID());
            // Odd IDs are never handed out, so these always miss.
            misses.push_back(object->GetInstanceID() - 1);
        }
        std::shuffle(hits.begin(), hits.end(), random);
        std::shuffle(misses.begin(), misses.end(), random);
    }
    ~Population()
    {
        for (Object* object : objects)
            DestroySingleObject(object);
    }
};

void LookupInstanceIDMap(benchmark::State& state, bool hit)
{
    Population population(static_cast<size_t>(state.range(0)));
    const std::vector<int>& ids = hit ? population.hits : population.misses;
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Object::IDToPointer(ids[i]));
        if (++i == ids.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void LookupUnorderedMap(benchmark::State& state, bool hit)
{
    Population population(static_cast<size_t>(state.range(0)));
    std::unordered_map<int, Object*> map;
    map.reserve(population.objects.size());
    for (Object* object : population.objects)
        map[object->GetInstanceID()] = object;
    const std::vector<int>& ids = hit ? population.hits : population.misses;
    size_t i = 0;
    for (auto _ : state)
    {
        auto found = map.find(ids[i]);
        benchmark::DoNotOptimize(found != map.end() ? found->second : nullptr);
        if (++i == ids.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_LookupHit_InstanceIDMap(benchmark::State& state) { LookupInstanceIDMap(state, true); }
void BM_LookupHit_UnorderedMap(benchmark::State& state) { LookupUnorderedMap(state, true); }
void BM_LookupMiss_InstanceIDMap(benchmark::State& state) { LookupInstanceIDMap(state, false); }
void BM_LookupMiss_UnorderedMap(benchmark::State& state) { LookupUnorderedMap(state, false); }

BENCHMARK(BM_LookupHit_InstanceIDMap)->Arg(1000)->Arg(30000)->Arg(200000);
BENCHMARK(BM_LookupHit_UnorderedMap)->Arg(1000)->Arg(30000)->Arg(200000);
BENCHMARK(BM_LookupMiss_InstanceIDMap)->Arg(1000)->Arg(30000)->Arg(200000);
BENCHMARK(BM_LookupMiss_UnorderedMap)->Arg(1000)->Arg(30000)->Arg(200000);

// Produce (factory, run-time ID, map insert under the creation lock) and
// destroy (removal, destructor, free under the object's label), with a
// background population of live objects in the map.
void BM_ProduceAndDestroy(benchmark::State& state)
{
    Population population(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        Object* object = Object::Produce(kEditorExtensionClassID, 0, kMemBaseObject, kCreateObjectDefault);
        benchmark::DoNotOptimize(object);
        DestroySingleObject(object);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProduceAndDestroy)->Arg(0)->Arg(30000);

// The anchor: the same allocation and construction, and an entry in
// std::unordered_map, without the registry, the lock or the removal steps.
void BM_AllocateAndMapAnchor(benchmark::State& state)
{
    Population population(static_cast<size_t>(state.range(0)));
    std::unordered_map<int, Object*> map;
    for (Object* object : population.objects)
        map[object->GetInstanceID()] = object;
    int nextID = -2000000000;
    for (auto _ : state)
    {
        EditorExtension* object = VEZOD_NEW(EditorExtension, kMemBaseObject)(kMemBaseObject, kCreateObjectDefault);
        map[nextID] = object;
        map.erase(nextID);
        nextID -= 2;
        VEZOD_DELETE(object, kMemBaseObject);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AllocateAndMapAnchor)->Arg(0)->Arg(30000);
}
