// Physics2D.RaycastNonAlloc called from a script (the binding fills a native
// buffer and copies each hit into the script's array with the collider's
// managed object) against the manager's ray query into a native buffer, the
// same ray through the same 40 x 25 grid of boxes. The managed loop runs many
// calls per runtime invoke.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "Benchmarks/Scripting/ScriptingBenchmarkRuntime.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

void InitializeModule_Physics2D();

namespace
{
constexpr int kCallsPerInvoke = 1000;

struct Physics2DBindingWorld
{
    MonoClass* bench = nullptr;
    uint32_t nothing = 0;

    Physics2DBindingWorld()
    {
        MonoManager* manager = StartScriptingBenchmarkRuntime("BenchPhysics2D.dll");
        SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
        SetIsWorldPlaying(true);
        bench = manager->GetMonoClassWithAssemblyName("Physics2DQueries", "Bench", "BenchPhysics2D.dll");
        if (GetIPhysics2D() == nullptr)
            InitializeModule_Physics2D();
        Physics2DSettings* settings = static_cast<Physics2DSettings*>(Object::Produce(kPhysics2DSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
        settings->Reset();
        SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, settings);
        settings->AwakeFromLoad(kDefaultAwakeFromLoad);
        for (int i = 0; i < 1000; ++i)
        {
            Vezod::GameObject& object = *MonoCreateGameObject("Box");
            static_cast<Transform*>(object.QueryComponentTransform())
                ->SetPosition(Vector3f(-20.0f + static_cast<float>(i % 40), -12.5f + static_cast<float>(i / 40), 0.0f));
            std::string error;
            AddComponent(object, "BoxCollider2D", &error);
        }
        MonoObject* empty = mono_object_new(mono_domain_get(), mono_get_object_class());
        nothing = mono_gchandle_new(empty, 0);
    }
};

Physics2DBindingWorld& World()
{
    static Physics2DBindingWorld* world = new Physics2DBindingWorld();
    return *world;
}

void BM_RaycastNonAllocBinding(benchmark::State& state)
{
    Physics2DBindingWorld& world = World();
    RunManagedCallLoop(state, world.bench, world.nothing, "RaycastNonAllocCalls", kCallsPerInvoke);
}
BENCHMARK(BM_RaycastNonAllocBinding);

// Anchor: the same ray into a native buffer of the same length.
void BM_RaycastNonAlloc_Anchor_NativeQuery(benchmark::State& state)
{
    World();
    Physics2DManager& manager = *GetPhysicsManager2D();
    RaycastHit2D hits[64];
    for (auto _ : state)
    {
        for (int i = 0; i < kCallsPerInvoke; ++i)
            benchmark::DoNotOptimize(manager.Raycast(Vector2f(-22.0f, 0.25f), Vector2f(1.0f, 0.0f), 50.0f, ~(1 << 2), -INFINITY, INFINITY, false, hits, 64));
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerInvoke);
}
BENCHMARK(BM_RaycastNonAlloc_Anchor_NativeQuery);
}  // namespace
