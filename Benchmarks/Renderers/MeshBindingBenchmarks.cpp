// Mesh.vertices read and written back through the binding from a script,
// against the anchor of two memcpy calls of the same bytes (out of the mesh
// into an array and back), and beside them the managed floor of a getter that
// returns a new array (allocation and two Array.Copy calls, no binding). Every
// managed loop runs many round trips per runtime invoke, so the invoke's own
// cost stays out.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Benchmarks/Scripting/ScriptingBenchmarkRuntime.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/GameManager.h"

namespace
{
constexpr int kRoundTripsPerInvoke = 100;

struct MeshBindingWorld
{
    MonoClass* bindings = nullptr;

    MeshBindingWorld()
    {
        MonoManager* manager = StartScriptingBenchmarkRuntime("BenchMeshBindings.dll");
        SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
        bindings = manager->GetMonoClassWithAssemblyName("MeshBindings", "Bench", "BenchMeshBindings.dll");
    }

    bool Call(const char* method, int first)
    {
        MonoMethod* target = bindings != nullptr ? mono_class_get_method_from_name(bindings, method, 2) : nullptr;
        if (target == nullptr)
            return false;
        int second = 0;
        void* args[2] = {&first, &second};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(target, nullptr, args, &exception);
        return exception == nullptr;
    }
};

MeshBindingWorld& World()
{
    static MeshBindingWorld* world = new MeshBindingWorld();
    return *world;
}

void BM_MeshVerticesGetSet(benchmark::State& state)
{
    MeshBindingWorld& world = World();
    if (!world.Call("MakeMesh", static_cast<int>(state.range(0))) || !world.Call("VerticesGetSet", 1))
    {
        state.SkipWithError("the managed loop failed");
        return;
    }
    for (auto _ : state)
        world.Call("VerticesGetSet", kRoundTripsPerInvoke);
    state.SetItemsProcessed(state.iterations() * kRoundTripsPerInvoke);
    state.SetBytesProcessed(state.iterations() * kRoundTripsPerInvoke * state.range(0) * int64_t(sizeof(Vector3f)) * 2);
}
BENCHMARK(BM_MeshVerticesGetSet)->Arg(24)->Arg(1000)->Arg(65000)->Unit(benchmark::kMicrosecond);

void BM_MeshVerticesMemcpyAnchor(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    std::vector<Vector3f> mesh(count, Vector3f(1, 2, 3)), array(count);
    for (auto _ : state)
    {
        for (int i = 0; i < kRoundTripsPerInvoke; ++i)
        {
            std::memcpy(array.data(), mesh.data(), count * sizeof(Vector3f));
            benchmark::ClobberMemory();
            std::memcpy(mesh.data(), array.data(), count * sizeof(Vector3f));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kRoundTripsPerInvoke);
    state.SetBytesProcessed(state.iterations() * kRoundTripsPerInvoke * state.range(0) * int64_t(sizeof(Vector3f)) * 2);
}
BENCHMARK(BM_MeshVerticesMemcpyAnchor)->Arg(24)->Arg(1000)->Arg(65000)->Unit(benchmark::kMicrosecond);

// The floor under any getter that returns a new array: the managed array
// allocated (a large object from 8,000 bytes on, zeroed by the runtime), filled
// and copied back by Array.Copy, with no binding in between.
void BM_MeshVerticesManagedCopyFloor(benchmark::State& state)
{
    MeshBindingWorld& world = World();
    if (!world.Call("MakePositions", static_cast<int>(state.range(0))) || !world.Call("ManagedCopyGetSet", 1))
    {
        state.SkipWithError("the managed loop failed");
        return;
    }
    for (auto _ : state)
        world.Call("ManagedCopyGetSet", kRoundTripsPerInvoke);
    state.SetItemsProcessed(state.iterations() * kRoundTripsPerInvoke);
    state.SetBytesProcessed(state.iterations() * kRoundTripsPerInvoke * state.range(0) * int64_t(sizeof(Vector3f)) * 2);
}
BENCHMARK(BM_MeshVerticesManagedCopyFloor)->Arg(24)->Arg(1000)->Arg(65000)->Unit(benchmark::kMicrosecond);
}  // namespace
