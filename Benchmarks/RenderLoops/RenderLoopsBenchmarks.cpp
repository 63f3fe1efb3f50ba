// The render loops beside their anchors in the same run: the forward opaque
// order sorted by the job sort (no job queue, and 4 workers or as many as fit) and by std::sort
// on the same records; 10,000 equal-state draws through the batch renderer
// batched and unbatched (the renderer only counts, so this is the batch
// renderer's own cost); building the queues of 10,000 visible nodes beside a
// loop that only copies them and beside the same work done plainly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include <SDL2/SDL.h>

#include "Benchmarks/Support/ProcessorCount.h"
#include "Platform/Linux/Window/DisplayManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/QSortInternal.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"

// Declared here rather than through its header, whose primitive-shape names
// clash with the device layer's primitive topologies.
Vezod::GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...);

namespace
{
// Input for the two sorting benchmarks. The passes are what gets sorted; each one names its object
// by index, so the objects must stay in place.
struct Records
{
    std::vector<RenderObjectData> objects;
    std::vector<RenderPassData> passes;
};

// Builds count objects and one pass per object, in random order. The seed is fixed, so both sorts
// get the same input for the same count.
Records MakeRecords(int count)
{
    Records r;
    std::mt19937 random(1);
    std::uniform_int_distribution<int> small(0, 15);
    std::uniform_real_distribution<float> distance(-1000.0f, 0.0f);
    for (int i = 0; i < count; ++i)
    {
        // Zeroed first, so the fields not set below are equal in all records and cannot sway the
        // order.
        RenderObjectData o{};
        o.layeringKey = 0x80008000u;
        // Three queues, 2000 to 2002, with few distinct values so that many records tie and later
        // keys have to decide. Of the 16 drawn values 6 give queue 2000 and 5 each give 2001 and
        // 2002.
        o.queueIndex = static_cast<int16_t>(2000 + small(random) % 3);
        o.distance = distance(random);
        o.lightmapIndex = static_cast<uint32_t>(small(random));
        o.staticBatchIndex = small(random) % 2;
        r.objects.push_back(o);
        // Pass i points at object i, so pass and object agree until the passes are sorted. About
        // half the passes get the lowest bit set beside kRPFirstRecord.
        r.passes.push_back(RenderPassData{nullptr, i, kRPFirstRecord | static_cast<uint32_t>(small(random) % 2)});
    }
    return r;
}

// Arguments: the record count, then 0 for no job queue or 1 for workers.
void BM_QSortInternal(benchmark::State& state)
{
    const Records records = MakeRecords(static_cast<int>(state.range(0)));
    const bool workers = state.range(1) != 0;
    // The queue is made before the timed loop and destroyed after it, so starting threads is not
    // measured. The library may call this function several times, so each call must leave no queue
    // behind.
    if (workers)
        CreateJobQueue(WorkerCountsThatFit({4}).front());
    // The sorter reads the objects through a plain pointer, so records must outlive each sort that
    // uses it.
    const ForwardOpaqueSorter sorter{records.objects.data(), true};
    for (auto _ : state)
    {
        // Each iteration needs a fresh unsorted copy, since the previous one left its own in
        // order. Making the copy is kept out of the time.
        state.PauseTiming();
        std::vector<RenderPassData> passes = records.passes;
        state.ResumeTiming();
        JobFence fence;
        qsort_internal::_QSort(fence, passes.data(), passes.data() + passes.size(), sorter);
        // The sort may still be running in jobs that write into passes. Waiting here makes the
        // time cover the whole sort, and keeps the vector alive until they are done.
        CompleteFenceInternal(fence);
        benchmark::DoNotOptimize(passes.data());
    }
    if (workers)
        DestroyJobQueue();
}
BENCHMARK(BM_QSortInternal)->Args({10000, 0})->Args({10000, 1})->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMicrosecond);

// Anchor: the standard library's sort on the same records and order.
void BM_StdSort(benchmark::State& state)
{
    const Records records = MakeRecords(static_cast<int>(state.range(0)));
    const ForwardOpaqueSorter sorter{records.objects.data(), true};
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<RenderPassData> passes = records.passes;
        state.ResumeTiming();
        std::sort(passes.begin(), passes.end(), sorter);
        benchmark::DoNotOptimize(passes.data());
    }
}
BENCHMARK(BM_StdSort)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A renderer with no geometry or materials. Both draw entry points only raise a counter, which
// leaves the batch renderer's own work as the thing measured.
class CountingBatchRenderer : public BaseRenderer
{
public:
    CountingBatchRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const ChannelAssigns&) override { ++draws; }
    // Must be true for the batched case: it permits equal parts to be merged into one
    // RenderMultiple call.
    bool AllowsBatching() const override { return true; }
    void RenderMultiple(const RenderMultipleMeshData&, const ChannelAssigns&) override { ++draws; }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    MaterialReference GetMaterial(int) const override { return MaterialReference(); }
    void UpdateTransformInfo() override {}
    int draws = 0;
};

// 10,000 equal-state draws: batched (one draw call), and unbatched by
// flushing after each (10,000 draw calls). The renderer counts instead of
// drawing; the object matrices go to the recording device, which logs nothing.
void BM_BatchRendererEqualState(benchmark::State& state)
{
    const bool batched = state.range(0) != 0;
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    CountingBatchRenderer renderer;
    TransformInfo transform;
    RecordingGfxDevice::Options options;
    options.logCalls = false;
    options.captureGeometry = false;
    RecordingGfxDevice device(options);
    // The global device now points at a local object, so it has to be taken back before this
    // function ends.
    SetGfxDevice(&device);
    int calls = 0;
    for (auto _ : state)
    {
        // New stats for each iteration, so the reported number is that of one run of 10,000 and
        // not a sum over iterations. The stats are declared before the batch renderer that refers
        // to them and so outlive it.
        RenderPathStats stats;
        BatchRenderer batch(stats);
        for (int i = 0; i < 10000; ++i)
        {
            batch.Add(&renderer, transform, 0, &channels);
            if (!batched)
                batch.Flush();
        }
        // Draws what is still pending. In the batched case this is the flush that ends the run of
        // 10,000, and the stats are read only after it.
        batch.Flush();
        // The two cases may be counted in different fields, so the sum gives the number of calls
        // in either.
        calls = stats.draws + stats.batchedDraws;
    }
    state.counters["draw calls"] = calls;
    // Clears the global before the local device is destroyed, or it would be left dangling.
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_BatchRendererEqualState)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// One camera and one mesh renderer with one material slot; 10,000 visible
// nodes point at the renderer, each with bounds of its own.
struct QueueScene
{
    Camera* camera = nullptr;
    BaseRenderer* renderer = nullptr;
    // Queue records keep pointers to these nodes, so the list must not grow or move once queues
    // have been built from it.
    CullResults results;

    QueueScene()
    {
        // Classes are registered before they are initialized, and both come before any object is
        // made below.
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Vezod::GameObject::InitializeMessageIdentifiers();
        InitializeRendererClasses();
        Vezod::GameObject::InitializeMessageHandlers();
        // SDL reads this hint when the video subsystem starts, so it has to be set first. The
        // offscreen driver needs no display.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        VezodDisplayManager_Initialize();
        InitScreenManager();
        GetScreenManager().SwitchToBatchmode();
        // The component names are a variable argument list that ends at the null pointer; leaving
        // it out would make the call read past its arguments.
        Vezod::GameObject* cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        camera = static_cast<Camera*>(cameraObject->QueryComponentExactTypeImplementation(kCameraClassID));
        Vezod::GameObject* rendererObject = CreateGameObject("Renderer", "MeshFilter", "MeshRenderer", nullptr);
        MeshRenderer* mesh = static_cast<MeshRenderer*>(rendererObject->QueryComponentExactTypeImplementation(kMeshRendererClassID));
        Vezod::Material* material = static_cast<Vezod::Material*>(Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault));
        material->Reset();
        material->SetCustomRenderQueue(2000);
        // The slot has to exist before a material can be put into slot 0.
        mesh->SetMaterialCount(1);
        mesh->SetMaterial(MaterialReference(material->GetInstanceID()), 0);
        renderer = mesh;
        std::mt19937 random(3);
        std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
        for (int i = 0; i < 10000; ++i)
        {
            // The reference is used only within this pass of the loop, as adding the next node may
            // move the list.
            VisibleNode& node = results.visibleNodes.emplace_back();
            node.renderer = renderer;
            // Centers lie within 50 units of the axis in x and y and from 10 to 110 in z, each box
            // with a half size of 0.5.
            node.worldAABB = AABB(Vector3f(coordinate(random), coordinate(random), coordinate(random) + 60.0f), Vector3f(0.5f, 0.5f, 0.5f));
        }
    }
};

// Built on first use and then shared by the queue benchmarks, so the engine setup runs once.
// Callers fetch it before their timed loop to keep that setup out of the result.
QueueScene& GetQueueScene()
{
    static QueueScene s_Scene;
    return s_Scene;
}

void BM_BuildRenderQueues10k(benchmark::State& state)
{
    QueueScene& scene = GetQueueScene();
    for (auto _ : state)
    {
        // The same queues are rebuilt from the same nodes in each iteration; nothing in the scene
        // changes between them.
        BuildRenderQueues(scene.camera->GetRenderLoop(), scene.results, false);
        benchmark::DoNotOptimize(scene.camera->GetRenderLoop().m_Objects[0].data());
    }
    state.counters["records"] = static_cast<double>(scene.camera->GetRenderLoop().m_Objects[0].size());
}
BENCHMARK(BM_BuildRenderQueues10k)->Unit(benchmark::kMicrosecond);

// Anchor: a loop that only copies the 10,000 nodes into records.
void BM_CopyNodesOnly10k(benchmark::State& state)
{
    QueueScene& scene = GetQueueScene();
    dynamic_array<RenderObjectData> out(kMemDynamicArray);
    for (auto _ : state)
    {
        // Emptied rather than made anew, so each iteration writes its records from the start of
        // the same array.
        out.resize_uninitialized(0);
        for (VisibleNode& node : scene.results.visibleNodes)
        {
            RenderObjectData& r = out.emplace_back();
            r.visibleNode = &node;
            r.distance = node.worldAABB.GetCenter().z;
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_CopyNodesOnly10k)->Unit(benchmark::kMicrosecond);

// What a renderer gives the queues, gathered into plain fields beforehand.
struct PlainRenderer
{
    uint8_t castShadows;
    float sortingFudge;
    int32_t staticBatchIndex;
    uint32_t lightmapIndex;
    int16_t distanceSortPriority;
    uint32_t layeringKey;
    int materialCount;
    // One entry per slot, materialCount in all. This pointer and the next are borrowed, so the
    // arrays behind them must outlive this struct.
    const int16_t* subsets;
    // Per slot: the material's record as the queues store it, or null for none.
    const RenderObjectData* materials;
};

// The queues the plain way: the same distances, the same full records into
// the same two queues, with every renderer value and material record read
// from plain arrays instead of through the renderer and material objects.
void BuildPlainQueues(const dynamic_array<VisibleNode>& nodes, const PlainRenderer* const* renderers, const RenderLoopContext& context,
                      dynamic_array<RenderObjectData>* out)
{
    // Both lists are reused between calls; without emptying them the records of each call would
    // pile up on the last.
    out[0].resize_uninitialized(0);
    out[1].resize_uninitialized(0);
    const Matrix4x4f& m = context.m_WorldToCamera;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const VisibleNode& node = nodes[i];
        const PlainRenderer& r = *renderers[i];
        // A renderer that only casts shadows is never seen itself, so it gives no records to
        // either list.
        if (r.castShadows == kCastShadowsOnly)
            continue;
        const Vector3f c = node.worldAABB.GetCenter();
        // Only the z row of the transform is worked out, as neither distance needs the view-space
        // x or y.
        const float viewZ = m.Get(2, 0) * c.x + m.Get(2, 1) * c.y + m.Get(2, 2) * c.z + m.Get(2, 3);
        // Both forms grow towards the camera. In perspective a center 3 units away gives -9 and
        // one 10 units away gives -100; a sorting fudge of 2 then turns the -9 into -11, as if it
        // were farther.
        float distance = context.m_SortOrthographic ? viewZ : -SqrMagnitude(c - context.m_CameraPosition);
        distance -= r.sortingFudge;
        // Only NaN differs from itself, and it can arise from infinities, as in -inf minus -inf.
        // NaN compares false with everything and would break the ordering a sort relies on, so it
        // becomes the farthest distance.
        if (distance != distance)
            distance = -std::numeric_limits<float>::infinity();
        // Tests one bit of the transform type: 4 or 6 gives 1, while 2 gives 0.
        const uint16_t odd = (static_cast<uint32_t>(node.transformType) & 4u) != 0 ? 1 : 0;
        for (int slot = 0; slot < r.materialCount; ++slot)
        {
            const RenderObjectData& m8 = r.materials[slot];
            if (m8.material == nullptr)
                continue;
            dynamic_array<RenderObjectData>& queue = out[m8.queueIndex > kOpaqueQueueLast ? 1 : 0];
            const size_t size = queue.size();
            // The new record holds garbage, so each field has to be assigned below. A field added
            // to the record needs a line here and one in SameRecord.
            queue.resize_uninitialized(size + 1);
            RenderObjectData& record = queue[size];
            record.material = m8.material;
            record.queueIndex = m8.queueIndex;
            record.subsetIndex = r.subsets[slot];
            record.subShaderIndex = m8.subShaderIndex;
            record.oddNegativeScale = odd;
            record.sourceMaterialIndex = static_cast<int16_t>(slot);
            record.lightmapIndex = r.lightmapIndex;
            record.staticBatchIndex = r.staticBatchIndex;
            record.distance = distance;
            record.distanceAlongView = -viewZ;
            // The record's pointer is not const, but this function never writes through it.
            record.visibleNode = const_cast<VisibleNode*>(&node);
            record.shader = m8.shader;
            record.distanceSortPriority = r.distanceSortPriority;
            record.layeringKey = r.layeringKey;
        }
    }
}

bool SameRecord(const RenderObjectData& a, const RenderObjectData& b)
{
    // Compared field by field, since padding bytes may differ between equal records. The floats
    // must match exactly, so the plain path has to do its arithmetic in an order that rounds as
    // the builder's does.
    return a.material == b.material && a.queueIndex == b.queueIndex && a.subsetIndex == b.subsetIndex &&
           a.subShaderIndex == b.subShaderIndex && a.oddNegativeScale == b.oddNegativeScale && a.sourceMaterialIndex == b.sourceMaterialIndex &&
           a.lightmapIndex == b.lightmapIndex && a.staticBatchIndex == b.staticBatchIndex && a.distance == b.distance &&
           a.distanceAlongView == b.distanceAlongView && a.visibleNode == b.visibleNode && a.shader == b.shader &&
           a.distanceSortPriority == b.distanceSortPriority && a.layeringKey == b.layeringKey;
}

// Anchor doing the queue builder's work plainly: the copy loop above writes
// the same 56 bytes a record but reads one float a node and computes nothing.
// Checked against the builder's queues before timing.
void BM_PlainQueues10k(benchmark::State& state)
{
    QueueScene& scene = GetQueueScene();
    RenderLoop& loop = scene.camera->GetRenderLoop();
    // Runs the builder once so that its lists are there to compare with.
    BuildRenderQueues(loop, scene.results, false);
    const BaseRenderer& renderer = *scene.renderer;
    std::vector<int16_t> subsets;
    std::vector<RenderObjectData> materials;
    for (int slot = 0; slot < renderer.GetMaterialCount(); ++slot)
    {
        subsets.push_back(static_cast<int16_t>(renderer.GetSubsetIndex(slot)));
        Vezod::Material* material = static_cast<Vezod::Material*>(renderer.GetMaterial(slot).Resolve());
        // Zeroed, so an empty slot keeps a null material, which BuildPlainQueues takes as the sign
        // to skip it.
        RenderObjectData record{};
        record.material = material;
        if (material != nullptr)
        {
            record.shader = material->GetShader();
            record.queueIndex = static_cast<int16_t>(CalculateRenderQueue(*material, record.shader, nullptr, -1));
        }
        record.subShaderIndex = kNoReplacementSubShader;
        materials.push_back(record);
    }
    // Gathered once, outside the timed loop. The two lightmap indices share one word, static in
    // the low half and dynamic in the high half: 3 and 1 give 0x00010003. The array pointers are
    // taken only after the last push_back, which could have moved the arrays.
    const PlainRenderer plain{renderer.GetCastShadows(),
                              renderer.GetSortingFudge(),
                              static_cast<int32_t>(renderer.GetStaticBatchIndex()),
                              static_cast<uint32_t>(renderer.GetLightmapIndexRaw(kStaticLightmap)) |
                                  (static_cast<uint32_t>(renderer.GetLightmapIndexRaw(kDynamicLightmap)) << 16),
                              static_cast<int16_t>(renderer.GetDistanceSortPriority()),
                              renderer.GetSortingKey(),
                              renderer.GetMaterialCount(),
                              subsets.data(),
                              materials.data()};
    // All nodes share one renderer here, yet each has its own pointer, so the loop still follows
    // one per node as it would with many renderers.
    std::vector<const PlainRenderer*> renderers(scene.results.visibleNodes.size(), &plain);
    dynamic_array<RenderObjectData> out[2] = {dynamic_array<RenderObjectData>(kMemDynamicArray), dynamic_array<RenderObjectData>(kMemDynamicArray)};
    BuildPlainQueues(scene.results.visibleNodes, renderers.data(), loop.m_Context, out);
    for (int list = 0; list < 2; ++list)
    {
        // The sizes are compared first, so a shorter list is never read past its end, and the loop
        // stops at the first difference.
        bool same = out[list].size() == loop.m_Objects[list].size();
        for (size_t i = 0; same && i < out[list].size(); ++i)
            same = SameRecord(out[list][i], loop.m_Objects[list][i]);
        if (!same)
        {
            state.SkipWithError("the plain queues differ from the builder's");
            return;
        }
    }
    for (auto _ : state)
    {
        BuildPlainQueues(scene.results.visibleNodes, renderers.data(), loop.m_Context, out);
        benchmark::DoNotOptimize(out[0].data());
        benchmark::DoNotOptimize(out[1].data());
    }
    state.counters["records"] = static_cast<double>(out[0].size() + out[1].size());
}
BENCHMARK(BM_PlainQueues10k)->Unit(benchmark::kMicrosecond);
}  // namespace
