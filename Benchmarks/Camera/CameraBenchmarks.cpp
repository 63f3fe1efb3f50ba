// Cameras beside their anchors in the same run: scene culling of 100,000
// renderers with no job queue, 0, 1 and 4 workers (or as many as fit) against a plain
// single-threaded loop of the same tests; one camera's cull of an empty
// scene; plane extraction and point projection against GLM; building 10,000
// visible nodes; the lights of 1,000 visible nodes from 8 active lights with
// 0 and 4 workers (or as many as fit) against a plain double loop of the same reach tests.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "Benchmarks/Support/ProcessorCount.h"
#include "Platform/Linux/Window/DisplayManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraLightCulling.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Core/Math/Sphere.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Tests/Camera/Support/CullingReference.h"

// Declared here rather than through its header, whose primitive-shape names
// clash with the device layer's primitive topologies.
Vezod::GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...);

namespace
{
// Times camera culling, plane extraction, point projection and per-object light lists against
// plain loops or GLM. Two worlds are built on first use and kept: GetScene holds the camera and
// the synthetic nodes, and GetLitScene adds lights and a grid of visible nodes. A cull prepares
// its parameters, points the dynamic renderer list at the scene's arrays, sizes the results, runs,
// and waits on its fence before reading anything. The job queue is shared by the process, so a
// benchmark that creates one destroys it before returning. Lights made by GetLitScene stay in the
// world, so camera culls that run later meet them too.
constexpr int kNodeCount = 100000;

// One camera and one renderer every synthetic node points at.
struct Scene
{
    Vezod::GameObject* cameraObject = nullptr;
    Vezod::GameObject* rendererObject = nullptr;
    Camera* camera = nullptr;
    cullingref::SyntheticScene* nodes = nullptr;

    Scene()
    {
        // Classes are registered and initialised before the first CreateGameObject, which looks
        // components up by name.
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Vezod::GameObject::InitializeMessageIdentifiers();
        InitializeRendererClasses();
        Vezod::GameObject::InitializeMessageHandlers();
        // SDL reads the driver hint when the video subsystem starts, so it has to be set first.
        // The offscreen driver needs no display.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        VezodDisplayManager_Initialize();
        InitScreenManager();
        GetScreenManager().SwitchToBatchmode();
        // The null pointer ends the variable list of component names; without it the call would
        // read past its arguments.
        cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        camera = static_cast<Camera*>(cameraObject->QueryComponentExactTypeImplementation(kCameraClassID));
        QueryTransform(*cameraObject)->SetPosition(Vector3f(0, 0, -5));
        camera->SetFar(120.0f);
        rendererObject = CreateGameObject("Renderer", "MeshFilter", "MeshRenderer", nullptr);
        // Two steps: down to the real MeshRenderer, then up to its BaseRenderer base, so the
        // compiler can adjust the pointer if the base sits at an offset.
        BaseRenderer* renderer = static_cast<BaseRenderer*>(static_cast<MeshRenderer*>(
            rendererObject->QueryComponentExactTypeImplementation(kMeshRendererClassID)));
        nodes = new cullingref::SyntheticScene(kNodeCount, 99u, renderer);
    }
};

Scene& GetScene()
{
    // A function static is constructed once, at the first call, so the engine start-up in the
    // constructor runs a single time however many benchmarks ask for the scene.
    static Scene s_Scene;
    return s_Scene;
}

void CullOnce(Scene& scene, int count)
{
    CullResults results;
    scene.camera->PrepareCullingParameters(CameraCullingParameters(*scene.camera, kCullLightsAndShadows), 1, results);
    SceneCullingParameters& p = results.sceneCullParameters;
    // Replaces the dynamic renderer list with the synthetic arrays. InitDynamic has to come after
    // this, since it prepares the output lists from the renderers it is given.
    p.renderers[kDynamicRenderers] = RendererCullData(scene.nodes->bounds.data(), scene.nodes->nodes.data(), count);
    results.InitDynamic(p.renderers);
    CullScene(p, *scene.camera, results);
    // The jobs write into results, a local, so the fence must complete before the size is read and
    // before results goes out of scope.
    SyncFenceCullResults(results);
    benchmark::DoNotOptimize(results.visibleNodes.size());
}

// Arg: -1 no job queue (the work runs on the calling thread), else workers.
void BM_CullScene(benchmark::State& state)
{
    Scene& scene = GetScene();
    const int workers = static_cast<int>(state.range(0));
    // The queue is created and destroyed outside the loop, so starting and stopping threads is not
    // timed. With -1 there is none, and the same test below skips the teardown.
    if (workers >= 0)
        CreateJobQueue(workers);
    for (auto _ : state)
        CullOnce(scene, kNodeCount);
    if (workers >= 0)
        DestroyJobQueue();
    state.SetItemsProcessed(state.iterations() * kNodeCount);
    // Nodes processed over elapsed time, inverted, gives seconds per node. 100,000 nodes in 1 ms
    // come to 1e-8, printed with its prefix as 10n.
    state.counters["ns/node"] = benchmark::Counter(double(kNodeCount) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Wall time is needed because CPU time would count the calling thread alone and hide the work done
// by the workers.
BENCHMARK(BM_CullScene)->Apply([](benchmark::internal::Benchmark* b) { WorkerArgsThatFit(b, {-1, 0, 1, 4}); })->Unit(benchmark::kMicrosecond)->UseRealTime();

// The culling jobs alone (the five lists' jobs and combine jobs, waited for),
// without building the visible nodes and copying their transforms on the
// main thread.
void BM_CullJobsOnly(benchmark::State& state)
{
    Scene& scene = GetScene();
    const int workers = static_cast<int>(state.range(0));
    if (workers >= 0)
        CreateJobQueue(workers);
    for (auto _ : state)
    {
        CullResults results;
        scene.camera->PrepareCullingParameters(CameraCullingParameters(*scene.camera, kCullLightsAndShadows), 1, results);
        SceneCullingParameters& p = results.sceneCullParameters;
        p.renderers[kDynamicRenderers] = RendererCullData(scene.nodes->bounds.data(), scene.nodes->nodes.data(), kNodeCount);
        results.InitDynamic(p.renderers);
        CullDynamicScene(results.dynamicCullFence, results.staticCullFence, p, results.cullingOutput);
        // The visible count is filled in by the jobs, and results is destroyed at the end of the
        // pass, so neither may happen before this wait.
        CompleteFenceInternal(results.dynamicCullFence);
        benchmark::DoNotOptimize(results.cullingOutput.visible[kDynamicRenderers].size);
    }
    if (workers >= 0)
        DestroyJobQueue();
    state.counters["ns/node"] = benchmark::Counter(double(kNodeCount) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CullJobsOnly)->Apply([](benchmark::internal::Benchmark* b) { WorkerArgsThatFit(b, {-1, 1, 4}); })->Unit(benchmark::kMicrosecond)->UseRealTime();

// The anchor: the same tests in one plain loop, scalar plane tests, no jobs.
void BM_CullBruteForceLoop(benchmark::State& state)
{
    Scene& scene = GetScene();
    // The parameters are prepared once, outside the loop, so the timing holds just the tests. p
    // refers into results, which therefore has to live as long as the loop.
    CullResults results;
    scene.camera->PrepareCullingParameters(CameraCullingParameters(*scene.camera, kCullLightsAndShadows), 1, results);
    const SceneCullingParameters& p = results.sceneCullParameters;
    // Sized for the case where all nodes are visible, so the loop can write by index without
    // growing the vector.
    std::vector<uint32_t> visible(kNodeCount);
    for (auto _ : state)
    {
        size_t count = 0;
        for (uint32_t i = 0; i < uint32_t(kNodeCount); ++i)
        {
            const SceneNode& node = scene.nodes->nodes[i];
            const AABB& box = scene.nodes->bounds[i];
            // The node test comes first, and a node that fails it skips the plane test.
            if (IsNodeVisible(node, box, p) && IntersectAABBPlaneBounds(box, p.cullingPlanes, p.cullingPlaneCount))
                visible[count++] = i;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * kNodeCount);
    state.counters["ns/node"] = benchmark::Counter(double(kNodeCount) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CullBruteForceLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One camera's whole cull with nothing in the scene.
void BM_CameraCullEmptyScene(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
    {
        CullResults results;
        // Goes through the camera's own entry point, so the time includes setting up the
        // parameters and results, which is a fixed cost per camera however few objects there are.
        scene.camera->Cull(results);
        SyncFenceCullResults(results);
        benchmark::DoNotOptimize(results.isValid);
    }
}
BENCHMARK(BM_CameraCullEmptyScene)->Unit(benchmark::kNanosecond);

Matrix4x4f BenchWorldToClip()
{
    Matrix4x4f projection, view;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 500.0f);
    view.SetTranslate(Vector3f(-1, -2, -3));
    // Points are multiplied on the right, so the view applies first. The view moves the world by
    // (-1, -2, -3), which is a camera at (1, 2, 3).
    return projection * view;
}

void BM_ExtractProjectionPlanes(benchmark::State& state)
{
    const Matrix4x4f m = BenchWorldToClip();
    Plane planes[6];
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(m);
        ExtractProjectionPlanes(m, planes);
        benchmark::DoNotOptimize(planes);
    }
}
BENCHMARK(BM_ExtractProjectionPlanes);

// The anchor: the same rows summed and normalised with GLM.
void BM_ExtractPlanesGLM(benchmark::State& state)
{
    const glm::mat4 m = glm::perspective(glm::radians(60.0f), 1.5f, 0.3f, 500.0f) * glm::translate(glm::mat4(1.0f), glm::vec3(-1, -2, -3));
    glm::vec4 planes[6];
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(m);
        // GLM indexes a matrix by column, so the transpose makes t[i] row i.
        const glm::mat4 t = glm::transpose(m);
        // A point is inside when its clip x, y and z lie between -w and w. Row 3 plus or minus
        // rows 0, 1 and 2 turns that into the left, right, bottom, top, near and far planes.
        const glm::vec4 rows[6] = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
        for (int i = 0; i < 6; ++i)
            planes[i] = rows[i] / glm::length(glm::vec3(rows[i]));
        benchmark::DoNotOptimize(planes);
    }
}
BENCHMARK(BM_ExtractPlanesGLM);

void BM_CameraProject(benchmark::State& state)
{
    const Matrix4x4f worldToClip = BenchWorldToClip();
    Matrix4x4f cameraToWorld;
    // This is the inverse of the view in BenchWorldToClip, so both matrices describe one camera at
    // (1, 2, 3). Moving the camera means changing both.
    cameraToWorld.SetTranslate(Vector3f(1, 2, 3));
    const RectInt viewport(0, 0, 640, 480);
    // Seen from the camera the point is (-0.5, -1, -13): in front, as the view looks down negative
    // z, and between the near plane at 0.3 and the far one at 500.
    Vector3f p(0.5f, 1.0f, -10.0f), out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(p);
        CameraProject(p, cameraToWorld, worldToClip, viewport, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_CameraProject);

void BM_ProjectGLM(benchmark::State& state)
{
    const glm::mat4 projection = glm::perspective(glm::radians(60.0f), 1.5f, 0.3f, 500.0f);
    const glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(-1, -2, -3));
    const glm::vec4 viewport(0, 0, 640, 480);
    glm::vec3 p(0.5f, 1.0f, -10.0f);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(p);
        // glm::project takes view and projection apart and multiplies the point by one and then
        // the other, while CameraProject above is handed the combined matrix.
        glm::vec3 out = glm::project(p, view, projection, viewport);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ProjectGLM);

// Visible nodes for 10,000 visible indices (the job's body on this thread).
void BM_PrepareSceneNodes10k(benchmark::State& state)
{
    Scene& scene = GetScene();
    constexpr int kCount = 10000;
    for (auto _ : state)
    {
        // Building the results and the index list is setup, so the clock is stopped until the
        // job's body is called.
        state.PauseTiming();
        CullResults* results = new CullResults();
        SceneCullingParameters& p = results->sceneCullParameters;
        p.renderers[kDynamicRenderers] = RendererCullData(scene.nodes->bounds.data(), scene.nodes->nodes.data(), kNodeCount);
        // Makes room in the index lists for the renderers just set; the loop below writes into
        // indices without checking the capacity.
        results->InitDynamic(p.renderers);
        // The first 10,000 nodes that have a renderer, as culling would list them.
        IndexList& list = results->cullingOutput.visible[kDynamicRenderers];
        // The list is filled by hand, since no cull runs here. The loop ends at 10,000 entries or
        // at the last node, whichever comes first, and passes over nodes with a null renderer.
        list.size = 0;
        for (int i = 0; i < kNodeCount && list.size < kCount; ++i)
            if (scene.nodes->nodes[size_t(i)].renderer != nullptr)
                list.indices[list.size++] = uint32_t(i);
        state.ResumeTiming();
        PrepareSceneNodesJob(results);
        benchmark::DoNotOptimize(results->visibleNodes.size());
        // Stops the clock again before the delete, so freeing the results is not counted. They
        // live on the heap so that they can be destroyed at this point.
        state.PauseTiming();
        delete results;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PrepareSceneNodes10k)->Unit(benchmark::kMicrosecond);

// 1,000 visible boxes on a 40 by 25 grid in front of the camera and 8 active
// lights from a real light cull: two directional lights (one with shadows),
// two spot lights and four point lights, each local light reaching a corner
// or a strip of the grid.
constexpr int kLitNodeCount = 1000;
// Has to equal the number of MakeBenchLight calls in GetLitScene: CheckPerObjectLights refuses any
// other count, and it sizes the tally there and the reserve in the brute-force benchmark.
constexpr int kLitLightCount = 8;

// lightsCull is kept whole because the per-object pass reads its active lights on each run. The
// three counts let the check confirm that lights of all three types came through the cull.
struct LitScene
{
    CullResults lightsCull;
    dynamic_array<VisibleNode> nodes;
    int pointCount = 0, spotCount = 0, directionalCount = 0;
};

Light& MakeBenchLight(LightType type, const Vector3f& position, float range, int shadows)
{
    Vezod::GameObject* object = CreateGameObject("Light", "Transform", "Light", nullptr);
    QueryTransform(*object)->SetPosition(position);
    Light& light = *static_cast<Light*>(object->QueryComponentImplementation(kLightClassID));
    light.SetType(type);
    light.SetRange(range);
    light.SetSpotAngle(40.0f);
    light.SetShadows(shadows);
    // Comes last, once type, range, angle and shadows are in place. The game object stays alive
    // after the return, so the reference remains valid.
    light.AwakeFromLoad(kDefaultAwakeFromLoad);
    return light;
}

LitScene& GetLitScene()
{
    static LitScene* s_Lit = nullptr;
    if (s_Lit != nullptr)
        return *s_Lit;
    // Must come before any light is made, because it registers the classes and creates the camera
    // used below.
    Scene& scene = GetScene();
    // A light manager is made only if none exists yet.
    if (GetLightManagerPtr() == nullptr)
        LightManager::InitializeClass();
    s_Lit = new LitScene();
    MakeBenchLight(kLightDirectional, Vector3f(0, 10, 0), 10.0f, 2);
    MakeBenchLight(kLightDirectional, Vector3f(0, 10, 0), 10.0f, 0);
    MakeBenchLight(kLightSpot, Vector3f(-12, 0, 4), 16.0f, 0);
    MakeBenchLight(kLightSpot, Vector3f(12, 0, 4), 16.0f, 0);
    // A radius of 6 around (-15, 0, 12) covers x from -21 to -9 and z from 6 to 18, so it takes in
    // just the near left corner of a grid that spans x from -19.5 to 19.5 and z from 10 to 34.
    MakeBenchLight(kLightPoint, Vector3f(-15, 0, 12), 6.0f, 0);
    MakeBenchLight(kLightPoint, Vector3f(15, 0, 12), 6.0f, 0);
    MakeBenchLight(kLightPoint, Vector3f(0, 0, 22), 8.0f, 0);
    MakeBenchLight(kLightPoint, Vector3f(-4, 1, 30), 5.0f, 0);
    // The lights' own cull (the camera's, over an empty scene) gives the
    // active lights the per-object pass reads.
    scene.camera->Cull(s_Lit->lightsCull);
    // The active lights may be read only after the cull's jobs are done.
    SyncFenceCullResults(s_Lit->lightsCull);
    for (const ActiveLight& active : s_Lit->lightsCull.activeLights.lights)
    {
        const LightType type = active.light->GetType();
        // Each comparison adds 1 or 0, so a light raises one of the three counts at most.
        s_Lit->pointCount += type == kLightPoint;
        s_Lit->spotCount += type == kLightSpot;
        s_Lit->directionalCount += type == kLightDirectional;
    }
    BaseRenderer* renderer = static_cast<BaseRenderer*>(static_cast<MeshRenderer*>(
        scene.rendererObject->QueryComponentExactTypeImplementation(kMeshRendererClassID)));
    s_Lit->nodes.resize_initialized(kLitNodeCount);
    for (int i = 0; i < kLitNodeCount; ++i)
    {
        VisibleNode& node = s_Lit->nodes[size_t(i)];
        // The remainder is the column and the whole quotient the row: i = 41 gives (-18.5, 0, 11),
        // and the last node, 999, gives (19.5, 0, 34).
        const Vector3f center(-19.5f + float(i % 40), 0.0f, 10.0f + float(i / 40));
        node.renderer = renderer;
        node.worldMatrix.SetTranslate(center);
        node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.4f, 0.4f, 0.4f));
        // The node's matrix only moves it, so the world box is the local box shifted to the
        // centre. Matrix, both boxes and the transform type have to agree, because the reach tests
        // use all of them.
        node.worldAABB = AABB(center, Vector3f(0.4f, 0.4f, 0.4f));
        node.transformType = kNoScaleTransform;
    }
    return *s_Lit;
}

// The anchor: every node against every light in one plain loop, directional
// lights always, spot lights by their cone, point lights by sphere and box,
// then the node's list by importance.
void BruteForcePerObjectLights(const dynamic_array<VisibleNode>& nodes, const ActiveLights& active, dynamic_array<CulledLight>& lights,
                               dynamic_array<uint32_t>& offsets)
{
    lights.clear();
    // One entry more than there are nodes: node n owns the lights from offsets[n] up to, but not
    // including, offsets[n + 1]. A node without lights has two equal offsets.
    offsets.resize_uninitialized(nodes.size() + 1);
    for (size_t n = 0; n < nodes.size(); ++n)
    {
        const VisibleNode& node = nodes[n];
        offsets[n] = uint32_t(lights.size());
        // Masking with 31 keeps the shift inside 32 bits. Layer 5 gives bit 32, which the light's
        // culling mask must contain.
        const uint32_t layerBit = 1u << (node.renderer->GetLayer() & 31);
        const Vector3f center = node.worldAABB.GetCenter();
        const size_t first = lights.size();
        for (uint32_t i = 0; i < uint32_t(active.lights.size()); ++i)
        {
            const ActiveLight& light = active.lights[i];
            if ((light.cullingMask & layerBit) == 0)
                continue;
            bool reaches = true;
            const LightType type = light.light->GetType();
            if (type == kLightSpot)
                reaches = !IsSpotLightCulled(light, layerBit, false, node.worldAABB, node.localAABB, node.worldMatrix);
            else if (type == kLightPoint)
            {
                const Sphere sphere(Vector3f(light.lightSphere.x, light.lightSphere.y, light.lightSphere.z), light.lightSphere.w);
                // The axis-aligned world box is tested first; the test against the transformed
                // local box runs only if that one passes.
                reaches = IntersectAABBSphere(node.worldAABB, sphere) &&
                          IntersectTransformedAABBSphere(node.localAABB, node.worldMatrix, node.transformType, sphere);
            }
            if (reaches)
                AddLight(active, center, i, lights);
        }
        // Sorts from first on, so the lists of earlier nodes stay as they are. Highest key first,
        // and the stable sort keeps equal keys in active-light order, which gives the comparison
        // with the job pass one definite order.
        std::stable_sort(lights.begin() + first, lights.end(), [](const CulledLight& a, const CulledLight& b) { return a.sortKey > b.sortKey; });
    }
    // Closes the last node's range, and is the sole entry when there are no nodes.
    offsets[nodes.size()] = uint32_t(lights.size());
}

void RunPerObjectLights(LitScene& lit, dynamic_array<CulledLight>& lights, dynamic_array<uint32_t>& offsets)
{
    JobFence fence;
    CullAllPerObjectLights(fence, kRenderPathForward, lit.nodes, lit.lightsCull.activeLights, lights, offsets);
    // The jobs write into the caller's lights and offsets, so neither may be read or freed before
    // this returns.
    CompleteFenceInternal(fence);
}

// Empty when the scene is as described and the pass matches the loop.
std::string CheckPerObjectLights(LitScene& lit)
{
    if (lit.lightsCull.activeLights.lights.size() != size_t(kLitLightCount) || lit.pointCount == 0 || lit.spotCount == 0 ||
        lit.directionalCount == 0)
        return "expected 8 active lights of all three types, got " + std::to_string(lit.lightsCull.activeLights.lights.size());
    dynamic_array<CulledLight> lights, expectedLights;
    dynamic_array<uint32_t> offsets, expectedOffsets;
    RunPerObjectLights(lit, lights, offsets);
    BruteForcePerObjectLights(lit.nodes, lit.lightsCull.activeLights, expectedLights, expectedOffsets);
    // The sizes are compared first, because std::equal with three iterators would read past the
    // end of a shorter second array.
    if (offsets.size() != expectedOffsets.size() || !std::equal(offsets.begin(), offsets.end(), expectedOffsets.begin()))
        return "node offsets differ from the brute-force loop";
    if (lights.size() != expectedLights.size())
        return "light count differs from the brute-force loop";
    // Keys are compared for exact equality, so the pass and the loop must compute them in the same
    // way, not merely come close.
    for (size_t i = 0; i < lights.size(); ++i)
        if (lights[i].lightIndex != expectedLights[i].lightIndex || lights[i].sortKey != expectedLights[i].sortKey)
            return "light " + std::to_string(i) + " differs from the brute-force loop";
    // Directional lights reach every node, each local light some but not all.
    std::vector<int> reached(size_t(kLitLightCount), 0);
    for (const CulledLight& light : lights)
        ++reached[light.lightIndex];
    for (size_t i = 0; i < reached.size(); ++i)
    {
        const bool directional = lit.lightsCull.activeLights.lights[i].light->GetType() == kLightDirectional;
        // A directional light must count 1000. A local light at 0 or 1000 is an error, since the
        // reach tests would then have nothing to tell apart.
        if (directional ? reached[i] != kLitNodeCount : (reached[i] == 0 || reached[i] == kLitNodeCount))
            return "active light " + std::to_string(i) + " reaches " + std::to_string(reached[i]) + " nodes";
    }
    return std::string();
}

void SetLitCounters(benchmark::State& state, size_t pairs)
{
    state.SetItemsProcessed(state.iterations() * kLitNodeCount);
    // The number of node and light pairs in the final list, the same for the pass and the loop
    // once the check has passed, so their times can be compared.
    state.counters["pairs"] = double(pairs);
    state.counters["ns/node"] = benchmark::Counter(double(kLitNodeCount) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Arg: workers of the job queue.
void BM_PerObjectLights1000x8(benchmark::State& state)
{
    LitScene& lit = GetLitScene();
    // Created before the check, which already runs the pass on it. The failing path below destroys
    // it too, so that the next benchmark can create its own.
    CreateJobQueue(static_cast<int>(state.range(0)));
    const std::string error = CheckPerObjectLights(lit);
    if (!error.empty())
    {
        DestroyJobQueue();
        state.SkipWithError(error.c_str());
        return;
    }
    // Declared outside the loop so that later passes can reuse the storage the first one
    // allocated.
    dynamic_array<CulledLight> lights;
    dynamic_array<uint32_t> offsets;
    for (auto _ : state)
    {
        RunPerObjectLights(lit, lights, offsets);
        benchmark::DoNotOptimize(lights.data());
    }
    DestroyJobQueue();
    SetLitCounters(state, lights.size());
}
BENCHMARK(BM_PerObjectLights1000x8)->Apply([](benchmark::internal::Benchmark* b) { WorkerArgsThatFit(b, {0, 4}); })->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PerObjectLightsBruteForce1000x8(benchmark::State& state)
{
    LitScene& lit = GetLitScene();
    // No queue is created here, so the pass inside the check does its work on the calling thread.
    const std::string error = CheckPerObjectLights(lit);
    if (!error.empty())
    {
        state.SkipWithError(error.c_str());
        return;
    }
    dynamic_array<CulledLight> lights;
    dynamic_array<uint32_t> offsets;
    // Room for the worst case, 1000 * 8 = 8000 entries, so the timed loop does not have to grow
    // the array.
    lights.reserve(size_t(kLitNodeCount) * kLitLightCount);
    for (auto _ : state)
    {
        BruteForcePerObjectLights(lit.nodes, lit.lightsCull.activeLights, lights, offsets);
        benchmark::DoNotOptimize(lights.data());
    }
    SetLitCounters(state, lights.size());
}
BENCHMARK(BM_PerObjectLightsBruteForce1000x8)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace
