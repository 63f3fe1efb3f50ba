// The binding layer: Transform.position read and written from a script against
// the same number of empty raw internal calls; GetComponent<T> through the fast
// path against the general search; GameObject.Find among 1,000 objects; and
// Debug.Log against printf_console writing the same line; Input.GetAxis by
// name among 200 axes against the input manager's lookup; LookRotation through
// the binding against a C# version in the same script; Resources.Load by path
// among 1,000 catalogue entries against the catalogue's own lookup of the
// path and its object. Every managed loop
// runs many calls per runtime invoke, so the invoke's own cost stays out.
#include <benchmark/benchmark.h>

#include "Benchmarks/Scripting/ScriptingBenchmarkRuntime.h"

#include <string>

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/InternalCallRegistration.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Mono/Assets/TextAsset.h"
#include "Runtime/Serialization/ResourceManager.h"

namespace
{
constexpr int kCallsPerInvoke = 1000;
constexpr int kFindObjects = 1000;
constexpr int kInputAxes = 200;
const char kQueriedAxis[] = "Axis 137";
const char kLogLine[] = "A line a script logs once per frame";
constexpr int kResourceEntries = 1000;
const char kQueriedResource[] = "Levels/Props/Prop 613";

void EmptyInternalCall() {}

struct BindingBenchmarkWorld
{
    MonoClass* bindings = nullptr;
    uint32_t gameObject = 0;
    uint32_t transform = 0;

    BindingBenchmarkWorld()
    {
        MonoManager* manager = StartScriptingBenchmarkRuntime("BenchBindings.dll");
        RegisterInternalCall("Bench.Bindings::Empty", reinterpret_cast<const void*>(&EmptyInternalCall));
        SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
        SetIsWorldPlaying(true);
        bindings = manager->GetMonoClassWithAssemblyName("Bindings", "Bench", "BenchBindings.dll");

        Vezod::GameObject* queried = MonoCreateGameObject("Queried");
        gameObject = mono_gchandle_new(Scripting::ScriptingWrapperFor(queried), 0);
        transform = mono_gchandle_new(Scripting::ScriptingWrapperFor(QueryTransform(*queried)), 0);
        for (int i = 0; i < kFindObjects; ++i)
            MonoCreateGameObject(("Object " + std::to_string(i)).c_str());

        // 200 configured axes, as a game with many bindings has.
        InputManager* input = static_cast<InputManager*>(Object::Produce(kInputManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        input->Reset();
        input->ClearAxes();
        for (int i = 0; i < kInputAxes; ++i)
            input->AddAxis(InputAxis("Axis " + std::to_string(i)));
        SetManagerPtrInContext(ManagerContext::kInputManager, input);
    }

    // Runs a managed loop of kCallsPerInvoke calls; false when it threw.
    bool Run(const char* method, void* first)
    {
        MonoMethod* loop = mono_class_get_method_from_name(bindings, method, 2);
        int count = kCallsPerInvoke;
        void* args[2] = {first, &count};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(loop, nullptr, args, &exception);
        return loop != nullptr && exception == nullptr;
    }
};

BindingBenchmarkWorld& World()
{
    static BindingBenchmarkWorld* world = new BindingBenchmarkWorld();
    return *world;
}

void RunLoop(benchmark::State& state, const char* method, void* first)
{
    BindingBenchmarkWorld& world = World();
    if (!world.Run(method, first))
    {
        state.SkipWithError("the managed loop failed");
        return;
    }
    for (auto _ : state)
        world.Run(method, first);
    state.SetItemsProcessed(state.iterations() * kCallsPerInvoke);
}

// Two empty raw calls per item: the same number of transitions as a get and a set.
void BM_EmptyRawCallPair(benchmark::State& state)
{
    MonoMethod* loop = mono_class_get_method_from_name(World().bindings, "EmptyCalls", 1);
    int count = kCallsPerInvoke;
    void* args[1] = {&count};
    for (auto _ : state)
        mono_runtime_invoke(loop, nullptr, args, nullptr);
    state.SetItemsProcessed(state.iterations() * kCallsPerInvoke);
}
BENCHMARK(BM_EmptyRawCallPair);

void BM_TransformPositionGetSet(benchmark::State& state)
{
    RunLoop(state, "PositionGetSet", mono_gchandle_get_target(World().transform));
}
BENCHMARK(BM_TransformPositionGetSet);

void BM_GetComponentFastPath(benchmark::State& state)
{
    RunLoop(state, "GetComponentFastPath", mono_gchandle_get_target(World().gameObject));
}
BENCHMARK(BM_GetComponentFastPath);

void BM_GetComponentGeneralSearch(benchmark::State& state)
{
    RunLoop(state, "GetComponentGeneral", mono_gchandle_get_target(World().gameObject));
}
BENCHMARK(BM_GetComponentGeneralSearch);

// The last of 1,000 root objects.
void BM_GameObjectFindAmong1000(benchmark::State& state)
{
    MonoString* name = mono_string_new(mono_domain_get(), ("Object " + std::to_string(kFindObjects - 1)).c_str());
    uint32_t handle = mono_gchandle_new(reinterpret_cast<MonoObject*>(name), 0);
    RunLoop(state, "Find", mono_gchandle_get_target(handle));
    mono_gchandle_free(handle);
}
BENCHMARK(BM_GameObjectFindAmong1000);

// Both write into the console, sent to /dev/null for the run.
void BM_DebugLog(benchmark::State& state)
{
    MonoString* line = mono_string_new(mono_domain_get(), kLogLine);
    uint32_t handle = mono_gchandle_new(reinterpret_cast<MonoObject*>(line), 0);
    LogOutputToSpecificFile("/dev/null");
    RunLoop(state, "Log", mono_gchandle_get_target(handle));
    LogOutputToSpecificFile(nullptr);
    ResetStdout();
    mono_gchandle_free(handle);
}
BENCHMARK(BM_DebugLog);

void BM_PrintfConsoleSameLine(benchmark::State& state)
{
    LogOutputToSpecificFile("/dev/null");
    for (auto _ : state)
    {
        for (int i = 0; i < kCallsPerInvoke; ++i)
            printf_console("%s\n", kLogLine);
    }
    LogOutputToSpecificFile(nullptr);
    ResetStdout();
    state.SetItemsProcessed(state.iterations() * kCallsPerInvoke);
}
BENCHMARK(BM_PrintfConsoleSameLine);
// Input.GetAxis by name among 200 axes from a script, against the input
// manager's own lookup of the same name.
void BM_InputGetAxisByName(benchmark::State& state)
{
    World();
    MonoString* name = mono_string_new(mono_domain_get(), kQueriedAxis);
    uint32_t handle = mono_gchandle_new(reinterpret_cast<MonoObject*>(name), 0);
    RunLoop(state, "GetAxisByName", mono_gchandle_get_target(handle));
    mono_gchandle_free(handle);
}
BENCHMARK(BM_InputGetAxisByName);

void BM_InputManagerGetAxisNative(benchmark::State& state)
{
    World();
    const std::string name = kQueriedAxis;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kCallsPerInvoke; ++i)
            sum += GetInputManager().GetAxis(name);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerInvoke);
}
BENCHMARK(BM_InputManagerGetAxisNative);

// Quaternion.LookRotation through the binding against the same rotation
// computed in C# in the same script.
void BM_LookRotationBinding(benchmark::State& state)
{
    RunLoop(state, "LookRotationBinding", nullptr);
}
BENCHMARK(BM_LookRotationBinding);

void BM_LookRotationCSharp(benchmark::State& state)
{
    RunLoop(state, "LookRotationCSharp", nullptr);
}
BENCHMARK(BM_LookRotationCSharp);
// A catalogue of 1,000 text assets in memory, in context slot 12; built once.
ResourceManager& BenchmarkCatalogue()
{
    static ResourceManager* catalogue = nullptr;
    if (catalogue != nullptr)
        return *catalogue;
    World();
    catalogue = static_cast<ResourceManager*>(Object::Produce(kResourceManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    catalogue->Reset();
    for (int i = 0; i < kResourceEntries; ++i)
    {
        TextAsset* asset = static_cast<TextAsset*>(Object::Produce(kTextAssetClassID, 0, kMemBaseObject, kCreateObjectDefault));
        asset->Reset();
        asset->SetName(("Prop " + std::to_string(i)).c_str());
        catalogue->GetContainer().insert({"levels/props/prop " + std::to_string(i), PPtr<Object>(asset)});
    }
    SetManagerPtrInContext(ManagerContext::kResourceManager, catalogue);
    return *catalogue;
}

// Resources.Load by path (in capitals, lowered by the call) from a script
// against the catalogue's own lookup: the path's entries and the object of the
// first.
void BM_ResourcesLoadByPath(benchmark::State& state)
{
    BenchmarkCatalogue();
    MonoString* path = mono_string_new(mono_domain_get(), kQueriedResource);
    uint32_t handle = mono_gchandle_new(reinterpret_cast<MonoObject*>(path), 0);
    // A loop that found nothing would time the failing search instead.
    MonoMethod* loop = mono_class_get_method_from_name(World().bindings, "ResourcesLoadByPath", 2);
    int count = kCallsPerInvoke;
    void* args[2] = {mono_gchandle_get_target(handle), &count};
    MonoObject* found = loop != nullptr ? mono_runtime_invoke(loop, nullptr, args, nullptr) : nullptr;
    if (found == nullptr || *static_cast<int*>(mono_object_unbox(found)) != kCallsPerInvoke)
    {
        state.SkipWithError("Resources.Load did not find the asset");
        mono_gchandle_free(handle);
        return;
    }
    RunLoop(state, "ResourcesLoadByPath", mono_gchandle_get_target(handle));
    mono_gchandle_free(handle);
}
BENCHMARK(BM_ResourcesLoadByPath);

void BM_ResourceCatalogueLookupNative(benchmark::State& state)
{
    ResourceManager& catalogue = BenchmarkCatalogue();
    const std::string path = kQueriedResource;
    for (auto _ : state)
    {
        int found = 0;
        for (int i = 0; i < kCallsPerInvoke; ++i)
        {
            ResourceManager::Range range = catalogue.GetPathRange(path);
            if (range.first != range.second && Object::IDToPointer(range.first->second.GetInstanceID()) != nullptr)
                ++found;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerInvoke);
}
BENCHMARK(BM_ResourceCatalogueLookupNative);
}  // namespace
