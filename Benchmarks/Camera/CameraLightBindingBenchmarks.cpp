// Camera.WorldToScreenPoint and the Light.intensity setter called from a
// script (the binding resolves the component and calls its operation) beside
// the native calls they end in, on the same camera and light.
#include <benchmark/benchmark.h>

#include "Benchmarks/Scripting/ScriptingBenchmarkRuntime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// Each timed iteration makes this many calls. The binding benchmarks hand it to RunManagedCallLoop
// and the native loops count to it themselves, so change it here for both sides and the times per
// iteration stay comparable.
constexpr int kCallsPerInvoke = 1000;

// Holds the one camera and light that the binding and native benchmarks share. The handles keep
// the managed wrappers alive for as long as the process runs, since nothing here frees them.
struct CameraLightWorld
{
    MonoClass* bench = nullptr;
    Camera* camera = nullptr;
    Light* light = nullptr;
    uint32_t cameraHandle = 0;
    uint32_t lightHandle = 0;

    CameraLightWorld()
    {
        // The runtime has to be up before anything else here: the class lookup, the component
        // creation and the wrappers all build on the manager it returns.
        MonoManager* manager = StartScriptingBenchmarkRuntime("BenchCameraLight.dll");
        SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
        bench = manager->GetMonoClassWithAssemblyName("CameraLight", "Bench", "BenchCameraLight.dll");
        Vezod::GameObject* viewer = MonoCreateGameObject("Viewer");
        QueryTransform(*viewer)->SetPosition(Vector3f(1, 2, 3));
        std::string error;
        camera = static_cast<Camera*>(AddComponent(*viewer, "Camera", &error));
        camera->SetAspect(1.6f);
        // Passing 0 asks Mono for a strong, unpinned handle: the collector may move the wrapper
        // but cannot collect it.
        cameraHandle = mono_gchandle_new(Scripting::ScriptingWrapperFor(camera), 0);
        Vezod::GameObject* lamp = MonoCreateGameObject("Lamp");
        light = static_cast<Light*>(AddComponent(*lamp, "Light", &error));
        lightHandle = mono_gchandle_new(Scripting::ScriptingWrapperFor(light), 0);
    }
};

CameraLightWorld& World()
{
    // Built on the first call and never deleted, so no teardown runs at exit. The benchmarks call
    // World() ahead of their timed loops, which keeps the startup cost out of the native figures.
    static CameraLightWorld* world = new CameraLightWorld();
    return *world;
}

void BM_WorldToScreenPointBinding(benchmark::State& state)
{
    CameraLightWorld& world = World();
    RunManagedCallLoop(state, world.bench, world.cameraHandle, "WorldToScreenCalls", kCallsPerInvoke);
}
BENCHMARK(BM_WorldToScreenPointBinding);

// Anchor: the camera's own conversion over the same points.
void BM_WorldToScreenPoint_Anchor_Native(benchmark::State& state)
{
    Camera& camera = *World().camera;
    for (auto _ : state)
    {
        Vector3f point(0.5f, 1.5f, 10.0f);
        float sum = 0.0f;
        for (int i = 0; i < kCallsPerInvoke; ++i)
        {
            // x runs from 0 to 0.999, so the calls do not all get the same point; i = 500 gives
            // 0.5.
            point.x = i * 0.001f;
            sum += camera.WorldToScreenPoint(point).x;
        }
        // Using the sum keeps the compiler from discarding the conversions as dead work.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerInvoke);
}
BENCHMARK(BM_WorldToScreenPoint_Anchor_Native);

void BM_LightIntensitySetBinding(benchmark::State& state)
{
    CameraLightWorld& world = World();
    RunManagedCallLoop(state, world.bench, world.lightHandle, "IntensityCalls", kCallsPerInvoke);
}
BENCHMARK(BM_LightIntensitySetBinding);

// Anchor: the light's own setter with the same values.
void BM_LightIntensitySet_Anchor_Native(benchmark::State& state)
{
    Light& light = *World().light;
    for (auto _ : state)
    {
        // The values cycle through 0, 0.5 and so on up to 3.5: i = 13 gives 13 & 7 = 5, so 2.5. As
        // 1000 is a multiple of 8, an iteration ends on 3.5 and the next starts at 0, so no two
        // calls in a row set the same value.
        for (int i = 0; i < kCallsPerInvoke; ++i)
            light.SetIntensity((i & 7) * 0.5f);
        benchmark::DoNotOptimize(light.GetIntensity());
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerInvoke);
}
BENCHMARK(BM_LightIntensitySet_Anchor_Native);
}  // namespace
