// Cameras beside their anchors in the same run: scene culling of 100,000
// renderers with no job queue, 0, 1 and 4 workers against a plain
// single-threaded loop of the same tests; one camera's cull of an empty
// scene; plane extraction and point projection against GLM; building 10,000
// visible nodes.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "Platform/Linux/Window/DisplayManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/Screen/ScreenManager.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Tests/Camera/Support/CullingReference.h"

// Declared here rather than through its header, whose primitive-shape names
// clash with the device layer's primitive topologies.
Vezod::GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...);

namespace
{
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
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Vezod::GameObject::InitializeMessageIdentifiers();
        InitializeRendererClasses();
        Vezod::GameObject::InitializeMessageHandlers();
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        VezodDisplayManager_Initialize();
        InitScreenManager();
        GetScreenManager().SwitchToBatchmode();
        cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        camera = static_cast<Camera*>(cameraObject->QueryComponentExactTypeImplementation(kCameraClassID));
        QueryTransform(*cameraObject)->SetPosition(Vector3f(0, 0, -5));
        camera->SetFar(120.0f);
        rendererObject = CreateGameObject("Renderer", "MeshFilter", "MeshRenderer", nullptr);
        BaseRenderer* renderer = static_cast<BaseRenderer*>(static_cast<MeshRenderer*>(
            rendererObject->QueryComponentExactTypeImplementation(kMeshRendererClassID)));
        nodes = new cullingref::SyntheticScene(kNodeCount, 99u, renderer);
    }
};

Scene& GetScene()
{
    static Scene s_Scene;
    return s_Scene;
}

void CullOnce(Scene& scene, int count)
{
    CullResults results;
    scene.camera->PrepareCullingParameters(CameraCullingParameters(*scene.camera, kCullLightsAndShadows), 1, results);
    SceneCullingParameters& p = results.sceneCullParameters;
    p.renderers[kDynamicRenderers] = RendererCullData(scene.nodes->bounds.data(), scene.nodes->nodes.data(), count);
    results.InitDynamic(p.renderers);
    CullScene(p, *scene.camera, results);
    SyncFenceCullResults(results);
    benchmark::DoNotOptimize(results.visibleNodes.size());
}

// Arg: -1 no job queue (the work runs on the calling thread), else workers.
void BM_CullScene(benchmark::State& state)
{
    Scene& scene = GetScene();
    const int workers = static_cast<int>(state.range(0));
    if (workers >= 0)
        CreateJobQueue(workers);
    for (auto _ : state)
        CullOnce(scene, kNodeCount);
    if (workers >= 0)
        DestroyJobQueue();
    state.SetItemsProcessed(state.iterations() * kNodeCount);
    state.counters["ns/node"] = benchmark::Counter(double(kNodeCount) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CullScene)->Arg(-1)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The anchor: the same tests in one plain loop, scalar plane tests, no jobs.
void BM_CullBruteForceLoop(benchmark::State& state)
{
    Scene& scene = GetScene();
    CullResults results;
    scene.camera->PrepareCullingParameters(CameraCullingParameters(*scene.camera, kCullLightsAndShadows), 1, results);
    const SceneCullingParameters& p = results.sceneCullParameters;
    std::vector<uint32_t> visible(kNodeCount);
    for (auto _ : state)
    {
        size_t count = 0;
        for (uint32_t i = 0; i < uint32_t(kNodeCount); ++i)
        {
            const SceneNode& node = scene.nodes->nodes[i];
            const AABB& box = scene.nodes->bounds[i];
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
        const glm::mat4 t = glm::transpose(m);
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
    cameraToWorld.SetTranslate(Vector3f(1, 2, 3));
    const RectInt viewport(0, 0, 640, 480);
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
        state.PauseTiming();
        CullResults* results = new CullResults();
        SceneCullingParameters& p = results->sceneCullParameters;
        p.renderers[kDynamicRenderers] = RendererCullData(scene.nodes->bounds.data(), scene.nodes->nodes.data(), kNodeCount);
        results->InitDynamic(p.renderers);
        // The first 10,000 nodes that have a renderer, as culling would list them.
        IndexList& list = results->cullingOutput.visible[kDynamicRenderers];
        list.size = 0;
        for (int i = 0; i < kNodeCount && list.size < kCount; ++i)
            if (scene.nodes->nodes[size_t(i)].renderer != nullptr)
                list.indices[list.size++] = uint32_t(i);
        state.ResumeTiming();
        PrepareSceneNodesJob(results);
        benchmark::DoNotOptimize(results->visibleNodes.size());
        state.PauseTiming();
        delete results;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PrepareSceneNodes10k)->Unit(benchmark::kMicrosecond);
}  // namespace
