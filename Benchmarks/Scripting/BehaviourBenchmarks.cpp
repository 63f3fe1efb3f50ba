// Script behaviours: the Update pass over 1,000 behaviours against calling the
// same methods with mono_runtime_invoke, a coroutine step, GetComponent's fast
// path against the general search, SendMessage per receiver, and the wrapper
// of an object made the first time against the cached one.
#include <benchmark/benchmark.h>

#include "Benchmarks/Scripting/ScriptingBenchmarkRuntime.h"

#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Host/MonoRuntime.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Mono/Services/ComponentQueries.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
constexpr int kBehaviours = 1000;

// Frames advance only when the benchmark says so, so a null yield resumes in
// the next pass exactly once.
class BenchClock : public IDelayedCallTimeSource
{
public:
    // The times stay at zero, so only the frame count can move a delayed call forward.
    double GetFixedTime() override { return 0.0; }
    double GetFrameTime() override { return 0.0; }
    double GetCurTime() override { return 0.0; }
    int GetFrameCount() override { return frame; }
    int frame = 0;
};

// One world serves all the benchmarks here, so their effects add up: the counters keep their
// values from one benchmark to the next, and whatever a benchmark starts it must also stop. The
// delayed-call time source is given the address of the clock member, so the world must stay where
// it was built.
struct BehaviourBenchmarkWorld
{
    MonoManager* manager = nullptr;
    BenchClock clock;
    std::vector<Vezod::GameObject*> objects;
    std::vector<MonoObject*> counters;
    MonoMethod* update = nullptr;
    Vezod::GameObject* receivers = nullptr;
    MonoBehaviour* stepper = nullptr;
    MonoClassField* countField = nullptr;

    // The order matters: the script runtime comes first because the classes are looked up through
    // its manager, and the delayed-call manager must be in the context before it is fetched for
    // the first pass. The behaviour manager and the playing state are set up before any component
    // is added.
    BehaviourBenchmarkWorld()
    {
        manager = StartScriptingBenchmarkRuntime("BenchBehaviours.dll");
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager,
                               Object::Produce(kDelayedCallManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetDelayedCallTimeSource(&clock);
        CreateInstanceBehaviourManager();
        SetIsWorldPlaying(true);

        MonoClass* counter = manager->GetMonoClassWithAssemblyName("Counter", "Bench", "BenchBehaviours.dll");
        update = mono_class_get_method_from_name(counter, "Update", 0);
        // objects[i] and counters[i] belong together: the game object and the wrapper of its
        // Counter.
        for (int i = 0; i < kBehaviours; ++i)
        {
            Vezod::GameObject* gameObject = MonoCreateGameObject("Counted");
            objects.push_back(gameObject);
            counters.push_back(MonoAddComponentWithType(*gameObject, scripting_class_get_object(counter)));
        }
        receivers = MonoCreateGameObject("Receivers");
        // Eight Counters on a single object, so one message sent to it has eight receivers. The
        // per_receiver counter below uses the same 8.
        for (int i = 0; i < 8; ++i)
            MonoAddComponentWithType(*receivers, scripting_class_get_object(counter));
        MonoClass* stepperClass = manager->GetMonoClassWithAssemblyName("Stepper", "Bench", "BenchBehaviours.dll");
        Vezod::GameObject* stepping = MonoCreateGameObject("Stepping");
        // Coroutines are started and stopped through the native behaviour, so the wrapper returned
        // by the add is turned back into it.
        stepper = GetMonoBehaviourFromScriptingWrapper(MonoAddComponentWithType(*stepping, scripting_class_get_object(stepperClass)));
        // Start runs in the first pass; the behaviours then only update.
        GetDelayedCallManager()->Update(DelayedCallManager::kDelayedCallFrameStart);
        countField = mono_class_get_field_from_name(counter, "count");
    }

    // A pass that updates nothing would measure nothing.
    bool Updated()
    {
        // Runs one real pass and compares: if the first counter stood at 4 it must now read 5. The
        // last counter need only be above zero, which shows that the pass reaches the end of the
        // list.
        int before = Count(counters.front());
        GetBehaviourManager().Update();
        return Count(counters.front()) == before + 1 && Count(counters.back()) > 0;
    }

    // A null wrapper counts as 0 before and after a pass, so a component that could not be added
    // makes Updated() return false instead of crashing. The runtime copies the raw field into
    // value, so the script's count must be a 32-bit integer.
    int Count(MonoObject* counter)
    {
        int value = 0;
        if (counter != nullptr)
            mono_field_get_value(counter, countField, &value);
        return value;
    }
};

// Built on the first call and never deleted, so no teardown runs at process exit. The benchmarks
// call this before their timed loops, which keeps the setup out of the results.
BehaviourBenchmarkWorld& World()
{
    static BehaviourBenchmarkWorld* world = new BehaviourBenchmarkWorld();
    return *world;
}

void BM_UpdatePass1000Behaviours(benchmark::State& state)
{
    if (!World().Updated())
    {
        state.SkipWithError("the behaviours are not in the update pass");
        return;
    }
    for (auto _ : state)
        GetBehaviourManager().Update();
    // A rate divides by the elapsed time and the inversion turns it into time per behaviour: 10
    // passes in 1 ms are 10,000 updates, or 10 million a second, shown as 100 ns.
    state.counters["per_behaviour"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBehaviours, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdatePass1000Behaviours);

void BM_MonoRuntimeInvoke1000Updates_Anchor(benchmark::State& state)
{
    BehaviourBenchmarkWorld& world = World();
    for (auto _ : state)
    {
        for (MonoObject* counter : world.counters)
        {
            // Receives whatever the script throws; with no place to store it, the runtime would
            // treat the exception as unhandled.
            MonoObject* exception = nullptr;
            benchmark::DoNotOptimize(mono_runtime_invoke(world.update, counter, nullptr, &exception));
        }
    }
    state.counters["per_behaviour"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBehaviours, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MonoRuntimeInvoke1000Updates_Anchor);

// One resumption of a coroutine that yields null: the delayed-call pass, its
// MoveNext and Current, and the continuation scheduled for the next frame.
void BM_CoroutineStep(benchmark::State& state)
{
    BehaviourBenchmarkWorld& world = World();
    world.stepper->StartCoroutine("Forever", nullptr);
    for (auto _ : state)
    {
        // The frame must advance before the pass, or the continuation waiting for the next frame
        // would not be due and the pass would step nothing.
        ++world.clock.frame;
        GetDelayedCallManager()->Update(DelayedCallManager::kDelayedCallFrame);
    }
    // The stepper outlives this function, so a coroutine left running would be stepped along with
    // the new one the next time the benchmark is called.
    world.stepper->StopAllCoroutines();
}
BENCHMARK(BM_CoroutineStep);

// Both GetComponent benchmarks take their type from here, outside the timed loop, so they search
// for the same component and leave the lookup out.
MonoObject* TransformType()
{
    return scripting_class_get_object(Scripting::ClassIDToScriptingType(kTransformClassID));
}

void BM_GetComponentFastPath(benchmark::State& state)
{
    Vezod::GameObject& gameObject = *World().objects[0];
    MonoObject* type = TransformType();
    for (auto _ : state)
        benchmark::DoNotOptimize(ScriptingGetComponentsOfTypeFromGameObjectFastPath(gameObject, type));
}
BENCHMARK(BM_GetComponentFastPath);

void BM_GetComponentGeneralSearch_Anchor(benchmark::State& state)
{
    // Filled in once and reused. The same object and type as in the fast path, with a single
    // result asked for, make the two timings comparable.
    ScriptingGetComponentsArgs args;
    args.gameObject = World().objects[0];
    args.systemType = TransformType();
    args.singleResult = true;
    args.includeInactive = true;
    args.typedResult = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(ScriptingGetComponentsOfTypeFromGameObject(args));
}
BENCHMARK(BM_GetComponentGeneralSearch_Anchor);

void BM_SendMessageTo8Receivers(benchmark::State& state)
{
    Vezod::GameObject& receivers = *World().receivers;
    for (auto _ : state)
        benchmark::DoNotOptimize(Scripting::SendScriptingMessage(receivers, "Ping", nullptr));
    state.counters["per_receiver"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 8, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SendMessageTo8Receivers);

// The first wrapper of an object (made, connected and held by a handle) and
// the cached one after it.
void BM_ScriptingWrapperForFirst(benchmark::State& state)
{
    Vezod::GameObject& gameObject = *World().objects[1];
    for (auto _ : state)
    {
        // Dropping the cached wrapper sends the next call down the first-time path again;
        // otherwise only the first iteration would make one.
        gameObject.SetCachedScriptingObject(nullptr);
        benchmark::DoNotOptimize(Scripting::ScriptingWrapperFor(&gameObject));
    }
}
BENCHMARK(BM_ScriptingWrapperForFirst);

void BM_ScriptingWrapperForCached(benchmark::State& state)
{
    Vezod::GameObject& gameObject = *World().objects[1];
    // An untimed call fills the cache, so even the first iteration finds the wrapper, also when
    // this benchmark is run alone.
    Scripting::ScriptingWrapperFor(&gameObject);
    for (auto _ : state)
        benchmark::DoNotOptimize(Scripting::ScriptingWrapperFor(&gameObject));
}
BENCHMARK(BM_ScriptingWrapperForCached);
}  // namespace
