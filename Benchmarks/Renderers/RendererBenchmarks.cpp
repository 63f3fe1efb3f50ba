/*
 * Times renderer bookkeeping: the update pass, adding to and removing from the scene, refreshing
 * moved bounds, and one-frame mesh draws. Apart from the update pass, these are paired with plain
 * loops or containers doing comparable work, so the difference shows what the renderer code adds.
 * Most benchmarks build a RendererSet before the timed loop and let its destructor clean up after
 * it; the one-frame draws need only a mesh. The scene is shared by the whole process, so what a
 * benchmark creates must be gone before the next one starts.
 */
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <random>
#include <vector>

#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Renderers/IntermediateRenderers.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RendererScene.h"

// Declared here rather than through its header, whose primitive-shape names
// clash with the device layer's primitive topologies.
Vezod::GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...);

namespace
{
// The benchmark library may call a benchmark function several times while it settles on an
// iteration count, so this is reached repeatedly and the flag lets the registration run once per
// process. Keep the order of the steps: classes are registered before they are initialized, and
// the renderer classes come between the message identifiers and the message handlers.
void EnsureClasses()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    s_Ready = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    InitializeRendererClasses();
    Vezod::GameObject::InitializeMessageHandlers();
}

// Four vertices and two triangles that share the edge from vertex 0 to vertex 2. The fourth vertex
// has z = 1, so the positions span 0 to 1 on all three axes and the box is not flat. The caller
// owns the mesh and ends it with DestroySingleObject.
Mesh* MakeMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}};
    mesh->SetVertices(positions, 4);
    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    return mesh;
}

// Game objects with a mesh filter and a mesh renderer, spread out on a line.
struct RendererSet
{
    Mesh* mesh = nullptr;
    std::vector<Vezod::GameObject*> objects;
    std::vector<MeshRenderer*> renderers;

    // Leaves objects and renderers in the same order, with entry i placed at x = i. The mesh is
    // made first because the filters are all given the same one.
    explicit RendererSet(int count)
    {
        EnsureClasses();
        mesh = MakeMesh();
        for (int i = 0; i < count; ++i)
        {
            // The trailing nullptr ends the variable list of component names; without it the
            // callee could not tell where the list stops.
            Vezod::GameObject* gameObject = CreateGameObject("R", "MeshFilter", "MeshRenderer", nullptr);
            QueryTransform(*gameObject)->SetPosition(Vector3f(float(i), 0, 0));
            static_cast<MeshFilter*>(gameObject->QueryComponentImplementation(kMeshFilterClassID))->SetSharedMesh(mesh);
            objects.push_back(gameObject);
            renderers.push_back(static_cast<MeshRenderer*>(gameObject->QueryComponentImplementation(kMeshRendererClassID)));
        }
        // One untimed pass, so that work left over from creating and placing the objects does not
        // land in a benchmark's first iteration.
        Renderer::UpdateAllRenderersInternal(true);
    }
    // The objects go before the mesh, because their mesh filters still refer to it.
    ~RendererSet()
    {
        for (Vezod::GameObject* gameObject : objects)
            DestroyGameObjectHierarchy(*gameObject);
        DestroySingleObject(mesh);
    }
};

// The frame's update pass with every renderer waiting in the update list.
void BM_UpdatePass(benchmark::State& state)
{
    RendererSet set(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        // The timed pass uses up the update list, so the renderers are queued again for each
        // iteration, with the clock stopped so that only the pass is measured.
        state.PauseTiming();
        for (MeshRenderer* renderer : set.renderers)
            renderer->UpdateManagerState(true);
        state.ResumeTiming();
        Renderer::UpdateAllRenderersInternal(true);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdatePass)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Random removals and additions of nodes: the scene (with its handle notices)
// against a plain vector of the same nodes with swap-and-pop.
std::vector<int> MakeOperations(int renderers, int count)
{
    // The fixed seed gives the scene benchmark and the vector benchmark the same sequence, so both
    // do the same removals and additions.
    std::mt19937 random(7);
    std::vector<int> operations;
    for (int i = 0; i < count; ++i)
        operations.push_back(static_cast<int>(random() % static_cast<uint32_t>(renderers)));
    return operations;
}

constexpr int kSceneRenderers = 1000;
constexpr int kSceneOperations = 100000;

void BM_SceneOperations(benchmark::State& state)
{
    RendererSet set(kSceneRenderers);
    const std::vector<int> operations = MakeOperations(kSceneRenderers, kSceneOperations);
    Vezod::RendererScene& scene = Vezod::GetRendererScene();
    for (auto _ : state)
    {
        // An operation toggles one renderer. Membership carries over between iterations: a
        // renderer drawn an odd number of times ends the list flipped, and the next run over the
        // same list flips it back.
        for (int r : operations)
        {
            MeshRenderer& renderer = *set.renderers[r];
            if (renderer.IsInScene())
                renderer.RemoveFromScene();
            else
                renderer.AddToScene();
        }
        benchmark::DoNotOptimize(scene.GetNodeCount());
    }
    state.SetItemsProcessed(state.iterations() * kSceneOperations);
}
BENCHMARK(BM_SceneOperations)->Unit(benchmark::kMillisecond);

// Keeps three structures in step: nodes and ownerOf are parallel, ownerOf[slot] names the renderer
// in that slot, and slotOf[r] is the slot of renderer r or -1 while it is out.
void BM_SceneOperationsVectorSwapAndPop(benchmark::State& state)
{
    RendererSet set(kSceneRenderers);
    const std::vector<int> operations = MakeOperations(kSceneRenderers, kSceneOperations);
    struct Node
    {
        SceneNode node;
        AABB box;
    };
    std::vector<Node> nodes;
    std::vector<int> slotOf(kSceneRenderers, -1);
    std::vector<int> ownerOf;
    for (int r = 0; r < kSceneRenderers; ++r)
    {
        slotOf[r] = r;
        ownerOf.push_back(r);
        Node node;
        node.node.renderer = set.renderers[r];
        set.renderers[r]->GetWorldAABB(node.box);
        nodes.push_back(node);
    }
    for (auto _ : state)
    {
        for (int r : operations)
        {
            if (slotOf[r] >= 0)
            {
                // The last node fills the hole. With owners 0, 1, 2, 3, removing renderer 1 moves
                // node 3 into slot 1, leaving owners 0, 3, 2 and slotOf[3] = 1.
                const int slot = slotOf[r];
                nodes[slot] = nodes.back();
                ownerOf[slot] = ownerOf.back();
                slotOf[ownerOf[slot]] = slot;
                nodes.pop_back();
                ownerOf.pop_back();
                // Must come after the slotOf update above: when r itself holds the last slot, that
                // update writes its old slot back, and only this line then marks it as removed.
                slotOf[r] = -1;
            }
            else
            {
                Node node;
                node.node.renderer = set.renderers[r];
                node.node.layer = static_cast<uint32_t>(set.renderers[r]->GetLayer());
                set.renderers[r]->GetWorldAABB(node.box);
                // Read before the push, when the size is still the index the new node will get.
                slotOf[r] = static_cast<int>(nodes.size());
                nodes.push_back(node);
                ownerOf.push_back(r);
            }
        }
        benchmark::DoNotOptimize(nodes.data());
    }
    state.SetItemsProcessed(state.iterations() * kSceneOperations);
}
BENCHMARK(BM_SceneOperationsVectorSwapAndPop)->Unit(benchmark::kMillisecond);

// Every renderer moved: the scene's dirty-bounds refresh against transforming
// the same local boxes by the same matrices in a plain loop.
void BM_DirtyBoundsRefresh(benchmark::State& state)
{
    RendererSet set(static_cast<int>(state.range(0)));
    Vezod::RendererScene& scene = Vezod::GetRendererScene();
    for (auto _ : state)
    {
        // Marking the renderers as moved is untimed, and repeated because a refresh leaves no
        // dirty bounds for the next iteration to work on.
        state.PauseTiming();
        for (MeshRenderer* renderer : set.renderers)
            renderer->TransformChanged();
        state.ResumeTiming();
        scene.RecalculateDirtyBounds();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DirtyBoundsRefresh)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_DirtyBoundsTransformAABBLoop(benchmark::State& state)
{
    RendererSet set(static_cast<int>(state.range(0)));
    std::vector<Matrix4x4f> matrices;
    // The results are sized up front, so the timed loop allocates nothing.
    std::vector<AABB> local, world(set.renderers.size());
    for (MeshRenderer* renderer : set.renderers)
    {
        // Matrices and local boxes are copied into plain arrays beforehand, which leaves only the
        // box transform in the timed loop, without any access to the renderers.
        matrices.push_back(renderer->GetTransformInfo().worldMatrix);
        local.push_back(renderer->GetTransformInfo().localAABB);
    }
    for (auto _ : state)
    {
        for (size_t i = 0; i < local.size(); ++i)
            TransformAABB(local[i], matrices[i], world[i]);
        benchmark::DoNotOptimize(world.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DirtyBoundsTransformAABBLoop)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same recomputation with the transform matrix recomputed too, as the
// refresh does for a moved renderer.
void BM_DirtyBoundsMatrixAndTransformAABBLoop(benchmark::State& state)
{
    RendererSet set(static_cast<int>(state.range(0)));
    std::vector<Transform*> transforms;
    std::vector<AABB> local, world(set.renderers.size());
    for (MeshRenderer* renderer : set.renderers)
    {
        // These pointers lead into the set's game objects, so they hold only while the set lives.
        transforms.push_back(&renderer->GetTransform());
        local.push_back(renderer->GetTransformInfo().localAABB);
    }
    for (auto _ : state)
    {
        for (size_t i = 0; i < local.size(); ++i)
        {
            Matrix4x4f matrix;
            transforms[i]->CalculateTransformMatrix(matrix);
            TransformAABB(local[i], matrix, world[i]);
        }
        benchmark::DoNotOptimize(world.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DirtyBoundsMatrixAndTransformAABBLoop)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A frame of one-frame mesh draws: made from the pool into the scene's list and
// cleared, against the same renderers made with new and deleted.
constexpr int kIntermediatePerFrame = 10000;

void BM_IntermediateRenderersPerFrame(benchmark::State& state)
{
    EnsureClasses();
    Mesh* mesh = MakeMesh();
    Matrix4x4f matrix;
    matrix.SetIdentity();
    IntermediateRenderers& list = Vezod::GetRendererScene().GetIntermediateRenderers();
    for (auto _ : state)
    {
        // The masked argument cycles through 0 to 31, so i = 33 passes 1. The loop below that uses
        // new masks it the same way.
        for (int i = 0; i < kIntermediatePerFrame; ++i)
            AddMeshIntermediateRenderer(matrix, mesh, MaterialReference(), i & 31, 1, true, 0, nullptr);
        // Clearing is part of the measured frame, and it also keeps the list from growing by
        // another 10,000 renderers per iteration. After the last one, the list is emptied before
        // the mesh is destroyed.
        list.Clear(0);
    }
    state.SetItemsProcessed(state.iterations() * kIntermediatePerFrame);
    DestroySingleObject(mesh);
}
BENCHMARK(BM_IntermediateRenderersPerFrame)->Unit(benchmark::kMicrosecond);

void BM_IntermediateRenderersNewDelete(benchmark::State& state)
{
    EnsureClasses();
    Mesh* mesh = MakeMesh();
    Matrix4x4f matrix;
    matrix.SetIdentity();
    std::vector<MeshIntermediateRenderer*> made;
    // Reserved once, and clear() keeps the capacity, so growth of this vector never enters the
    // timing.
    made.reserve(kIntermediatePerFrame);
    const AABB bounds = mesh->GetBounds();
    for (auto _ : state)
    {
        for (int i = 0; i < kIntermediatePerFrame; ++i)
        {
            MeshIntermediateRenderer* renderer = new MeshIntermediateRenderer();
            renderer->Initialize(matrix, mesh, bounds, MaterialReference(), i & 31, 1, true, 0);
            made.push_back(renderer);
        }
        // Deletion waits until the whole frame is made, so 10,000 renderers are alive at once, as
        // in the pooled benchmark.
        for (MeshIntermediateRenderer* renderer : made)
            delete renderer;
        made.clear();
    }
    state.SetItemsProcessed(state.iterations() * kIntermediatePerFrame);
    DestroySingleObject(mesh);
}
BENCHMARK(BM_IntermediateRenderersNewDelete)->Unit(benchmark::kMicrosecond);
}  // namespace
