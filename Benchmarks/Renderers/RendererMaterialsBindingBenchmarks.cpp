// Renderer.sharedMaterials read from a script (a new Material array of the
// slots' wrappers each time) against the anchor of copying the renderer's own
// list of material references, for renderers of 1 and 8 materials.
#include <benchmark/benchmark.h>

#include <string>

#include "Benchmarks/Scripting/ScriptingBenchmarkRuntime.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Renderers/Renderer.h"

namespace
{
constexpr int kCallsPerInvoke = 1000;

struct MaterialsWorld
{
    MonoClass* bench = nullptr;
    Renderer* renderers[2] = {};
    uint32_t handles[2] = {};

    MaterialsWorld()
    {
        MonoManager* manager = StartScriptingBenchmarkRuntime("BenchRendererMaterials.dll");
        SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
        bench = manager->GetMonoClassWithAssemblyName("RendererMaterials", "Bench", "BenchRendererMaterials.dll");
        const int counts[2] = {1, 8};
        for (int r = 0; r < 2; ++r)
        {
            Vezod::GameObject* object = MonoCreateGameObject("Drawn");
            std::string error;
            renderers[r] = static_cast<Renderer*>(AddComponent(*object, "MeshRenderer", &error));
            renderers[r]->SetMaterialCount(counts[r]);
            for (int i = 0; i < counts[r]; ++i)
            {
                Object* material = Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault);
                renderers[r]->SetMaterial(MaterialReference(material->GetInstanceID()), i);
            }
            handles[r] = mono_gchandle_new(Scripting::ScriptingWrapperFor(renderers[r]), 0);
        }
    }
};

MaterialsWorld& World()
{
    static MaterialsWorld* world = new MaterialsWorld();
    return *world;
}

void BM_RendererSharedMaterials(benchmark::State& state)
{
    MaterialsWorld& world = World();
    RunManagedCallLoop(state, world.bench, world.handles[state.range(0)], "SharedMaterialsCalls", kCallsPerInvoke);
}
// Argument 0: one material; 1: eight.
BENCHMARK(BM_RendererSharedMaterials)->Arg(0)->Arg(1);

// Anchor: the renderer's list of references copied as often.
void BM_RendererSharedMaterials_Anchor_NativeListCopy(benchmark::State& state)
{
    MaterialsWorld& world = World();
    const Renderer& renderer = *world.renderers[state.range(0)];
    for (auto _ : state)
    {
        for (int i = 0; i < kCallsPerInvoke; ++i)
        {
            dynamic_array<MaterialReference> copy(renderer.GetMaterialArray());
            benchmark::DoNotOptimize(copy.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerInvoke);
}
BENCHMARK(BM_RendererSharedMaterials_Anchor_NativeListCopy)->Arg(0)->Arg(1);
}  // namespace
