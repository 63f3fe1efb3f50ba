// Renderer.sharedMaterials read from a script (a new Material array of the
// slots' wrappers each time) against two anchors, for renderers of 1 and 8
// materials: the same managed array built natively (a new Material array and
// each material's wrapper stored in it, the materials known beforehand), and
// copying the renderer's own list of material references.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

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

// Anchor: the same array built natively as often, element by element.
void BM_RendererSharedMaterials_Anchor_NativeArrayBuild(benchmark::State& state)
{
    MaterialsWorld& world = World();
    const Renderer& renderer = *world.renderers[state.range(0)];
    std::vector<Object*> materials;
    for (const MaterialReference& slot : renderer.GetMaterialArray())
        materials.push_back(slot.Resolve());
    MonoClass* materialClass = Scripting::ClassIDToScriptingType(kMaterialClassID);
    for (auto _ : state)
    {
        for (int i = 0; i < kCallsPerInvoke; ++i)
        {
            MonoArray* array = mono_array_new(mono_domain_get(), materialClass, materials.size());
            for (size_t m = 0; m < materials.size(); ++m)
                mono_array_setref(array, m, Scripting::ScriptingWrapperFor(materials[m]));
            benchmark::DoNotOptimize(array);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerInvoke);
}
BENCHMARK(BM_RendererSharedMaterials_Anchor_NativeArrayBuild)->Arg(0)->Arg(1);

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
