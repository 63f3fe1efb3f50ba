// A shadowed sun's caster culling over 100,000 renderers: the caster jobs
// (plane test, visibility and caster rules per range, then the combine step)
// with no job queue, 1 and 4 workers (or as many as fit), against a plain single-threaded loop of
// the same box-against-planes tests over the same caster planes.
#include <benchmark/benchmark.h>

#include <new>
#include <vector>

#include <SDL2/SDL.h>

#include "Benchmarks/Support/ProcessorCount.h"
#include "Platform/Linux/Window/DisplayManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraLightCulling.h"
#include "Runtime/Camera/CameraShadowCullData.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/Culling/CullingOutput.h"
#include "Runtime/Renderers/Culling/ShadowCullData.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Tests/Camera/Support/CullingReference.h"

// Declared outside the unnamed namespace so that it names the external function. The component
// names are a variadic list ended by nullptr; a call without that end marker would read past its
// arguments.
Vezod::GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...);

namespace
{
constexpr int kCasterCount = 100000;

// A camera, an oblique shadowed sun and 100,000 synthetic casters, culled
// once so that the sun has its shadowed-light record and caster planes.
struct CasterScene
{
    Camera* camera = nullptr;
    // Owns the bounds and node arrays that the culling parameters point into, so it has to live as
    // long as results does.
    cullingref::SyntheticScene* nodes = nullptr;
    CullResults* results = nullptr;

    CasterScene()
    {
        // Classes and message tables are set up before the first CreateGameObject call, which
        // creates components by their class names.
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Vezod::GameObject::InitializeMessageIdentifiers();
        InitializeRendererClasses();
        Vezod::GameObject::InitializeMessageHandlers();
        // SDL reads this hint when the video subsystem starts, so it must be set first. The
        // offscreen driver lets the benchmark run without a display.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        VezodDisplayManager_Initialize();
        InitScreenManager();
        GetScreenManager().SwitchToBatchmode();
        // The check avoids a second initialisation when something else in the same process has
        // already made the light manager.
        if (GetLightManagerPtr() == nullptr)
            LightManager::InitializeClass();
        Vezod::GameObject* cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        camera = static_cast<Camera*>(cameraObject->QueryComponentExactTypeImplementation(kCameraClassID));
        QueryTransform(*cameraObject)->SetPosition(Vector3f(0, 0, -5));
        camera->SetFar(120.0f);
        Vezod::GameObject* lightObject = CreateGameObject("Sun", "Transform", "Light", nullptr);
        // 1.1 radians is about 63 degrees. The axis is normalised because an axis-angle rotation
        // needs a unit axis.
        QueryTransform(*lightObject)->SetRotation(AxisAngleToQuaternion(Normalize(Vector3f(1, 0.3f, 0)), 1.1f));
        Light& sun = *static_cast<Light*>(lightObject->QueryComponentImplementation(kLightClassID));
        // The type and shadow setting are in place before AwakeFromLoad, and before the cull below
        // that has to pick this light as a shadowed one.
        sun.SetType(kLightDirectional);
        sun.SetShadows(1);
        sun.AwakeFromLoad(kDefaultAwakeFromLoad);
        // One real renderer is handed to the synthetic scene, so 100,000 casters do not need
        // 100,000 game objects.
        Vezod::GameObject* rendererObject = CreateGameObject("Renderer", "MeshFilter", "MeshRenderer", nullptr);
        BaseRenderer* renderer = static_cast<BaseRenderer*>(static_cast<MeshRenderer*>(
            rendererObject->QueryComponentExactTypeImplementation(kMeshRendererClassID)));
        nodes = new cullingref::SyntheticScene(kCasterCount, 7u, renderer);

        results = new CullResults();
        // The camera fills in the parameters first; then the dynamic renderer entry is replaced
        // with the synthetic arrays, and InitDynamic runs on the list that holds them.
        camera->PrepareCullingParameters(CameraCullingParameters(*camera, kCullLightsAndShadows), 1, *results);
        SceneCullingParameters& p = results->sceneCullParameters;
        p.renderers[kDynamicRenderers] = RendererCullData(nodes->bounds.data(), nodes->nodes.data(), kCasterCount);
        results->InitDynamic(p.renderers);
        // The camera's shadow view, as its own cull makes it.
        results->shadowCullData = static_cast<ShadowCullData*>(VEZOD_MALLOC_ALIGNED(kMemTempAlloc, sizeof(ShadowCullData), 16));
        // The allocation is raw memory with 16-byte alignment, so the object has to be constructed
        // in place before SetupShadowCullData writes to it.
        new (results->shadowCullData) ShadowCullData();
        SetupShadowCullData(*camera, camera->GetPosition(), results->shaderReplaceData, &p, *results->shadowCullData);
        // The benchmarks read the shadowed-light record that this cull produces, so its jobs are
        // waited for before the constructor returns.
        CullScene(p, *camera, *results);
        SyncFenceCullResults(*results);
    }
};

CasterScene& GetCasterScene()
{
    // The whole scene is built on the first call, before either benchmark starts its timed loop,
    // and both then read the same casters and the same light record.
    static CasterScene s_Scene;
    return s_Scene;
}

// Arg: -1 no job queue (the jobs run on the calling thread), else workers.
void BM_ShadowCasterCullJobs(benchmark::State& state)
{
    CasterScene& scene = GetCasterScene();
    CullResults& results = *scene.results;
    // Guards the access to shadowedLights[0] below. It returns before any queue is created, so
    // there is nothing to tear down on this path.
    if (results.shadowedLights.size() != 1)
    {
        state.SkipWithError("the sun got no shadowed-light record");
        return;
    }
    const int workers = static_cast<int>(state.range(0));
    // Created after the scene was built and before the timed culls. The matching DestroyJobQueue
    // below uses the same condition, so each worker count starts with a fresh queue.
    if (workers >= 0)
        CreateJobQueue(workers);
    ShadowedLight& shadowed = results.shadowedLights[0];
    int kept = 0;
    for (auto _ : state)
    {
        // Each run makes the light's output lists anew.
        DestroyCullingOutput(shadowed.visibleCasters);
        // Schedules the caster jobs for the sun again with the scene's parameters. The list size
        // is read only after shadowed.cullFence completes, because until then the jobs may still
        // be writing it.
        CullDirectionalShadowCasters(1, results.sceneCullParameters, results);
        CompleteFenceInternal(shadowed.cullFence);
        kept = shadowed.visibleCasters.visible[kDynamicRenderers].size;
        benchmark::DoNotOptimize(kept);
    }
    // The last fence is already complete, so no caster job from the loop still needs the queue.
    if (workers >= 0)
        DestroyJobQueue();
    // Holds the count from the last iteration. The inputs do not change between iterations, so it
    // stands for all of them.
    state.counters["casters kept"] = kept;
    // Inverted rate, so the result is time per caster: 50 iterations are 5,000,000 casters, and
    // 0.05 s for them reads as 10n.
    state.counters["ns/caster"] =
        benchmark::Counter(double(kCasterCount) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Measured in wall time, since work done on worker threads does not show in the main thread's CPU
// time.
BENCHMARK(BM_ShadowCasterCullJobs)->Apply([](benchmark::internal::Benchmark* b) { WorkerArgsThatFit(b, {-1, 1, 4}); })->Unit(benchmark::kMicrosecond)->UseRealTime();

// The anchor: one plain loop, the node visibility test and the scalar
// box-against-planes test over the light's caster planes.
void BM_ShadowCasterCullPlainLoop(benchmark::State& state)
{
    CasterScene& scene = GetCasterScene();
    CullResults& results = *scene.results;
    if (results.shadowedLights.size() != 1)
    {
        state.SkipWithError("the sun got no shadowed-light record");
        return;
    }
    // These are the light's own parameters, whose planes enclose its casters, and not the camera's
    // planes in results.sceneCullParameters.
    const SceneCullingParameters& p = results.shadowedLights[0].cullParameters;
    // Sized for every caster, so the unchecked write at count++ stays in range even if all of them
    // pass.
    std::vector<uint32_t> visible(kCasterCount);
    size_t count = 0;
    for (auto _ : state)
    {
        // Starts each pass at the front of the list. Without it the passes would add up: with
        // 60,000 casters kept, the second would run past the 100,000 entries.
        count = 0;
        for (uint32_t i = 0; i < uint32_t(kCasterCount); ++i)
        {
            const AABB& box = scene.nodes->bounds[i];
            // The plane test runs only for nodes that pass the visibility test. These two tests
            // are all that is applied here, while the jobs add caster rules, so the two "casters
            // kept" counters need not agree.
            if (IsNodeVisible(scene.nodes->nodes[i], box, p) && IntersectAABBPlaneBounds(box, p.cullingPlanes, p.cullingPlaneCount))
                visible[count++] = i;
        }
        benchmark::DoNotOptimize(visible.data());
    }
    state.counters["casters kept"] = static_cast<double>(count);
    state.counters["ns/caster"] =
        benchmark::Counter(double(kCasterCount) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Uses wall time like the job benchmark, so the two time-per-caster figures are on the same clock.
BENCHMARK(BM_ShadowCasterCullPlainLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace
