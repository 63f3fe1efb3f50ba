// A view's local-light culling on the job queue (1, 3 and 7 workers, or as many as fit) beside a
// single-threaded loop of the same sphere and screen-rectangle tests (the
// anchor), for 1,000 and 10,000 lights; and one object's light choice with 8 culled lights beside a
// memcpy of the finished record (the floor).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "Benchmarks/Support/ProcessorCount.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ShadowCullSetup.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

// The list of component names is variadic, so callers end it with nullptr, as both fixtures below
// do.
Vezod::GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...);

namespace
{
// Both fixtures call this first in their constructors. The static flag makes the registration run
// once per process, however many fixtures are built, and it happens before any timed loop starts.
void EnsureCullingClasses()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    s_Ready = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    RenderSettings::InitializeClass();
    Light::InitializeClass();
    Vezod::GameObject::InitializeMessageHandlers();
}

// Local lights scattered around and in front of a camera, about a third of
// them in view, a third within reach of it and a third culled.
struct LightField
{
    // These objects are owned here and destroyed in the destructor. The pointers in lights refer
    // to components on them, so they are valid only as long as this field lives.
    std::vector<Vezod::GameObject*> objects;
    // lights, spheres and shadowFlags are parallel arrays: entry k of each describes the same
    // light. Add to all three together or the indices that culling yields point at the wrong
    // light.
    dynamic_array<const Light*> lights;
    dynamic_array<Vector4f> spheres;
    dynamic_array<int> shadowFlags;
    ShadowCullCamera camera;
    SceneCullingParameters parameters;
    ShadowCullData data;

    explicit LightField(int count)
    {
        EnsureCullingClasses();
        // The seed depends only on the count, so the job version and the single-threaded anchor
        // cull the same lights when given the same count. With 1,000 lights the seed is 2000.
        std::mt19937 random(1000 + count);
        std::uniform_real_distribution<float> coordinate(-80.0f, 80.0f);
        std::uniform_real_distribution<float> rangeOf(1.0f, 8.0f);
        for (int i = 0; i < count; ++i)
        {
            Vezod::GameObject* gameObject = CreateGameObject("Lamp", "Transform", "Light", nullptr);
            // Draws of -80 to 80 become heights of -24 to 24 and depths of -140 to 20. The camera
            // below looks mostly along negative z, so most lights lie ahead of it and some behind.
            QueryTransform(*gameObject)->SetPosition(Vector3f(coordinate(random), coordinate(random) * 0.3f, coordinate(random) - 60.0f));
            Light* light = static_cast<Light*>(gameObject->QueryComponentImplementation(kLightClassID));
            // Every fourth light is a spot: 250 of 1,000, the other 750 being points.
            light->SetType(i % 4 == 0 ? kLightSpot : kLightPoint);
            light->SetRange(rangeOf(random));
            // Runs after the type and range are set and before the cone value is read for the
            // sphere below.
            light->Precalc();
            objects.push_back(gameObject);
            lights.push_back(light);
            // The sphere is centred on the light, with its radius in w. The rim of a spot's cone
            // lies farther away than its range, at range / cos(half angle), so the range alone
            // would cut the rim off. A range of 6 with a half angle of 30 degrees gives about
            // 6.93.
            spheres.push_back(Vector4f(light->GetWorldPosition(), light->GetType() == kLightSpot ? light->GetRange() * light->GetInvCosHalfSpotAngle()
                                                                                              : light->GetRange()));
            shadowFlags.push_back(0);
        }
        camera = MakePerspectiveShadowCullCamera(Vector3f(0, 1, 0), Vector3f(0.1f, -0.05f, -1.0f), 60.0f, 0.3f, 150.0f, 1280.0f, 720.0f, 40.0f);
        float baseFar;
        // Fills the culling planes that both benchmarks test against, so it comes before the
        // parameters are handed to SetupShadowCullData. baseFar only receives an output that is
        // not used here.
        CalculateCameraFrustumPlanes(camera, camera.worldToClip, camera.farClip, parameters.cullingPlanes, baseFar);
        parameters.cullingPlaneCount = 6;
        parameters.cullingMask = ~0u;
        SetupShadowCullData(camera, camera.position, ShaderReplaceData(), &parameters, data);
    }

    ~LightField()
    {
        for (Vezod::GameObject* gameObject : objects)
            DestroyGameObjectHierarchy(*gameObject);
    }
};

void BM_CullLocalLightsOnJobs(benchmark::State& state)
{
    // The queue exists before the field is built and outlives it: the inner block ends the
    // lifetime of the field and the lists before DestroyJobQueue runs.
    CreateJobQueue(static_cast<int>(state.range(1)));
    {
        LightField field(static_cast<int>(state.range(0)));
        const int count = static_cast<int>(field.lights.size());
        // Each list gets room for every light, since all of them could land in the same one. The
        // IndexList objects below only point into these vectors and own nothing.
        std::vector<uint32_t> visibleStorage(count), offscreenStorage(count);
        dynamic_array<float> fades;
        dynamic_array<LightScreenInfo> infos;
        int visible = 0;
        for (auto _ : state)
        {
            // New list headers for each iteration, over the same storage, so indices from the
            // previous iteration are simply overwritten.
            IndexList visibleList, offscreenList;
            visibleList.indices = visibleStorage.data();
            visibleList.reservedSize = count;
            offscreenList.indices = offscreenStorage.data();
            offscreenList.reservedSize = count;
            JobFence fence;
            // The default-constructed JobFence stands for no earlier work to wait on.
            CullLocalLights(fence, JobFence(), field.parameters, field.spheres, field.shadowFlags, visibleList, offscreenList, fades, infos,
                            field.lights.data(), field.data);
            // The wait must come before the visible size is read and before the lists, which are
            // locals of this iteration, go out of scope. It also brings the whole of the jobs'
            // work into the measured time.
            CompleteFenceInternal(fence);
            visible = visibleList.size;
            benchmark::DoNotOptimize(visibleStorage.data());
        }
        // Reports the thread count the queue gives, not the one that was asked for.
        state.counters["workers"] = GetJobQueueThreadCount();
        state.counters["visible"] = visible;
        state.SetItemsProcessed(state.iterations() * count);
    }
    DestroyJobQueue();
}
// Arguments: lights, workers.
BENCHMARK(BM_CullLocalLightsOnJobs)->Apply([](benchmark::internal::Benchmark* b) {
    // Each light count is paired with each worker count that fits, so three fitting counts give
    // six runs. Real time is measured because the work is spread over threads, and the calling
    // thread's CPU time would not cover it.
    for (int lights : {1000, 10000})
        for (int workers : WorkerCountsThatFit({1, 3, 7}))
            b->Args({lights, workers});
})->Unit(benchmark::kMicrosecond)->UseRealTime();

// The anchor: the same tests in one loop on the calling thread.
void BM_CullLocalLightsSingleThreadedLoop(benchmark::State& state)
{
    LightField field(static_cast<int>(state.range(0)));
    const int count = static_cast<int>(field.lights.size());
    std::vector<uint32_t> visibleStorage(count), offscreenStorage(count);
    std::vector<float> fades(count);
    std::vector<LightScreenInfo> infos(count);
    int visible = 0;
    for (auto _ : state)
    {
        // v and o are the next free slots of the visible and offscreen lists.
        int v = 0, o = 0;
        for (int k = 0; k < count; ++k)
        {
            const Vector4f& sphere = field.spheres[k];
            const float d = PointDistanceToFrustum(Vector3f(sphere.x, sphere.y, sphere.z), field.parameters.cullingPlanes, 6);
            // infos is reused between iterations, so the flag is cleared for every light; only
            // those that pass the sphere test can set it again below.
            infos[k].isVisible = false;
            if (sphere.w > d)
            {
                // A sphere that reaches past its distance to the frustum is visible. With radius
                // 5, a distance of 4 is visible, 7 goes to the offscreen list and 10 or more goes
                // to neither.
                visibleStorage[v++] = k;
                Matrix4x4f lightToWorld;
                // The inverse and the screen rectangle are computed only for lights that passed
                // the sphere test. A light whose rectangle call returns false keeps its place in
                // the visible list, with isVisible false.
                InvertMatrix4x4_Full(field.lights[k]->GetWorldToLocalMatrix().GetPtr(), lightToWorld.GetPtr());
                infos[k].isVisible = CalculateLightScreenBounds(field.data, *field.lights[k], lightToWorld, infos[k].screenRect);
            }
            else if (d < 2.0f * sphere.w)
            {
                offscreenStorage[o] = k;
                // The fade falls from 1 at a distance of one radius towards 0 at two: radius 5 and
                // distance 7 give 1 - 2 / 5 = 0.6. Fades are packed like the offscreen list, so
                // fades[n] belongs to offscreenStorage[n], not to light n; o advances only after
                // both writes.
                fades[o++] = 1.0f - (d - sphere.w) / sphere.w;
            }
        }
        visible = v;
        benchmark::DoNotOptimize(infos.data());
    }
    state.counters["visible"] = visible;
    state.SetItemsProcessed(state.iterations() * count);
}
// Uses the same light counts, unit and real-time clock as the job version, so the rows compare
// directly.
BENCHMARK(BM_CullLocalLightsSingleThreadedLoop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Eight lights reaching one object: two directional, six local of mixed sort
// values, two pixel lights.
struct ChoiceScene
{
    std::vector<Vezod::GameObject*> objects;
    ActiveLights active;
    // Each entry holds an index into active.lights. The two arrays are filled in the same loop
    // step, so entry i refers to active light i.
    dynamic_array<CulledLight> culled;
    VisibleNode node;
    FindForwardLightsParams params;

    ChoiceScene()
    {
        EnsureCullingClasses();
        // The keys descend, so the culled list is already sorted from highest to lowest when it is
        // built. The light with the highest key is also the one marked important below.
        const float keys[8] = {1005.0f, 16.0f, 9.0f, 8.5f, 8.0f, 4.0f, 2.0f, 1.0f};
        for (int i = 0; i < 8; ++i)
        {
            Vezod::GameObject* gameObject = CreateGameObject("Lamp", "Transform", "Light", nullptr);
            QueryTransform(*gameObject)->SetPosition(Vector3f(float(i), 1.0f, -3.0f));
            Light* light = static_cast<Light*>(gameObject->QueryComponentImplementation(kLightClassID));
            // Lights 1 and 6 are directional, which places them among the point lights in key
            // order instead of grouping them at one end.
            light->SetType(i == 1 || i == 6 ? kLightDirectional : kLightPoint);
            light->Precalc();
            objects.push_back(gameObject);
            ActiveLight a;
            SetupActiveDirectionalLight(*light, a);
            // Set after the setup call so that the setup cannot overwrite it.
            a.renderMode = i == 0 ? kLightRenderModeImportant : kLightRenderModeAuto;
            active.lights.push_back(a);
            culled.push_back(CulledLight{static_cast<uint32_t>(i), keys[i]});
        }
        node.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        node.localAABB = node.worldAABB;
        params.pixelLightCount = 2;
        params.ambientSH.SetZero();
    }
    ~ChoiceScene()
    {
        for (Vezod::GameObject* gameObject : objects)
            DestroyGameObjectHierarchy(*gameObject);
    }
};

void BM_FindForwardLightsForObject8(benchmark::State& state)
{
    ChoiceScene scene;
    dynamic_array<unsigned char> buffer;
    // Reserved before timing, to keep buffer growth out of the loop for records that fit in 4,096
    // bytes.
    buffer.reserve(4096);
    for (auto _ : state)
    {
        // Emptying the buffer makes each iteration write its record from the start instead of
        // appending to the previous ones.
        buffer.resize_uninitialized(0);
        benchmark::DoNotOptimize(LightManager::FindForwardLightsForObject(buffer, scene.culled.data(), 8, scene.active, scene.node, scene.params));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FindForwardLightsForObject8);

// The floor: copying the finished record into the buffer.
void BM_MemcpyFinishedForwardRecord(benchmark::State& state)
{
    ChoiceScene scene;
    dynamic_array<unsigned char> finished;
    // The returned offset is where the record begins, and the record runs to the end of the
    // buffer. It is built once, before the loop, so only the resize and the copy are timed.
    const size_t offset = LightManager::FindForwardLightsForObject(finished, scene.culled.data(), 8, scene.active, scene.node, scene.params);
    const size_t size = finished.size() - offset;
    dynamic_array<unsigned char> buffer;
    buffer.reserve(4096);
    for (auto _ : state)
    {
        buffer.resize_uninitialized(size);
        std::memcpy(buffer.data(), finished.data() + offset, size);
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_MemcpyFinishedForwardRecord);
}  // namespace
