// A forced full collection in the player's runtime: with 1,000 script
// behaviours alive (game objects with script components, their managed
// instances held by the engine), then with 100 MB of small objects on top.
// ScriptingCollectionAnchorBenchmarks runs the same rows in a plain embedding.
#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/Scripting/ScriptingBenchmarkRuntime.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
// Each of these is a game object of its own with a single Counter component, so the heap holds one
// managed instance per game object.
constexpr int kBehaviours = 1000;
constexpr int kHoardMegabytes = 100;

// Starts the runtime and makes the behaviours in its constructor; the small objects wait for
// Hoard, so that the first row runs without them.
struct CollectionWorld
{
    MonoManager* manager = nullptr;
    MonoClass* hoard = nullptr;
    int hoarded = 0;

    CollectionWorld()
    {
        manager = StartScriptingBenchmarkRuntime("BenchBehaviours.dll");
        MonoClass* counter = manager->GetMonoClassWithAssemblyName("Counter", "Bench", "BenchBehaviours.dll");
        hoard = manager->GetMonoClassWithAssemblyName("Hoard", "Bench", "BenchBehaviours.dll");
        for (int i = 0; i < kBehaviours; ++i)
            MonoAddComponentWithType(*MonoCreateGameObject("Counted"), scripting_class_get_object(counter));
    }

    // Fills once and keeps the count. Repeated entries into the benchmark function find hoarded
    // nonzero and return, so the heap does not grow by another 100 MB each time.
    void Hoard()
    {
        if (hoarded != 0)
            return;
        ScriptingInvocation fill(hoard, "Fill");
        fill.arguments.AddInt(kHoardMegabytes);
        MonoException* exception = nullptr;
        hoarded = fill.Invoke<int>(&exception);
    }
};

CollectionWorld& World()
{
    static CollectionWorld* world = new CollectionWorld();
    return *world;
}

void BM_FullCollection_1000Behaviours(benchmark::State& state)
{
    // Called for its side effect: the world is built before the loop starts, which keeps the
    // runtime's start and the 1,000 behaviours out of the time.
    World();
    for (auto _ : state)
        mono_gc_collect(mono_gc_max_generation());
}
BENCHMARK(BM_FullCollection_1000Behaviours)->Unit(benchmark::kMillisecond);

// Must run after the row without the small objects, since both use the same world and the fill is
// not taken back.
void BM_FullCollection_1000Behaviours_100MBSmallObjects(benchmark::State& state)
{
    World().Hoard();
    if (World().hoarded == 0)
    {
        state.SkipWithError("the small objects were not made");
        return;
    }
    for (auto _ : state)
        mono_gc_collect(mono_gc_max_generation());
    // Reports how many objects the fill made, so that this row can be compared with the one in the
    // plain embedding at equal counts.
    state.counters["objects"] = World().hoarded;
}
BENCHMARK(BM_FullCollection_1000Behaviours_100MBSmallObjects)->Unit(benchmark::kMillisecond);
}  // namespace
