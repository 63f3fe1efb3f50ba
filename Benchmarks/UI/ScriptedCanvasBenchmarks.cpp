// A canvas of 1,000 elements driven by a script beside the same canvas driven
// natively, in one run: each pass the script hands every renderer a new mesh
// and colour through the bindings, then the canvas syncs its dirty renderers
// and rebuilds its batches; the anchor does the same passes with the native
// calls on meshes of the same shape.
#include <benchmark/benchmark.h>

#include "Benchmarks/Scripting/ScriptingBenchmarkRuntime.h"
#include "Benchmarks/UI/CanvasBenchScene.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"

namespace
{
constexpr int kElements = 1000;

MonoClass* BenchClass()
{
    static MonoClass* s_Class = nullptr;
    static bool s_Started = false;
    if (!s_Started)
    {
        s_Started = true;
        MonoManager* manager = StartScriptingBenchmarkRuntime("BenchScriptedCanvas.dll");
        SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
        s_Class = manager->GetMonoClassWithAssemblyName("ScriptedCanvas", "Bench", "BenchScriptedCanvas.dll");
    }
    return s_Class;
}

bool Invoke(MonoClass* bench, const char* name, int count, int* result)
{
    MonoMethod* method = mono_class_get_method_from_name(bench, name, 2);
    if (method == nullptr)
        return false;
    void* args[2] = {nullptr, &count};
    MonoObject* exception = nullptr;
    MonoObject* value = mono_runtime_invoke(method, nullptr, args, &exception);
    if (exception != nullptr || value == nullptr)
        return false;
    *result = *static_cast<int*>(mono_object_unbox(value));
    return true;
}

void BM_ScriptedCanvas1000(benchmark::State& state)
{
    MonoClass* bench = BenchClass();
    if (bench == nullptr)
        return state.SkipWithError("no benchmark script");
    CanvasBench canvas(kElements);
    int found = 0;
    if (!Invoke(bench, "Prepare", 0, &found) || found != kElements)
        return state.SkipWithError("the script did not find the canvas's renderers");
    MonoMethod* passes = mono_class_get_method_from_name(bench, "SyncPasses", 2);
    int one = 1;
    void* args[2] = {nullptr, &one};
    UI::CanvasManager& manager = *UI::GetCanvasManager();
    for (auto _ : state)
    {
        mono_runtime_invoke(passes, nullptr, args, nullptr);
        manager.UpdateDirtyRenderers(canvas.canvas);
        canvas.Build();
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_ScriptedCanvas1000)->Unit(benchmark::kMicrosecond);

// The anchor: the same passes through the native calls.
void BM_NativeCanvas1000(benchmark::State& state)
{
    if (BenchClass() == nullptr)
        return state.SkipWithError("no benchmark script");
    CanvasBench canvas(kElements);
    std::vector<Mesh*> others = canvas.MakeOtherMeshes();
    UI::CanvasManager& manager = *UI::GetCanvasManager();
    bool flip = false;
    for (auto _ : state)
    {
        flip = !flip;
        canvas.SetMeshesAndColours(others, flip);
        manager.UpdateDirtyRenderers(canvas.canvas);
        canvas.Build();
    }
    state.SetItemsProcessed(state.iterations() * kElements);
    for (Mesh* mesh : others)
        DestroySingleObject(mesh);
}
BENCHMARK(BM_NativeCanvas1000)->Unit(benchmark::kMicrosecond);
}  // namespace
