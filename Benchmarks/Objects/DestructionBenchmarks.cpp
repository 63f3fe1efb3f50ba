// Destroying a 10,000-object hierarchy (5,000 game objects, each with its
// transform, ten children per node):
// - DestroyHierarchyMainThread: what the main thread spends in the high-level
//   destroy (pre-destroy pass, removal from the ID map, batch writes); the
//   destructors run later on the batch thread and are not counted;
// - DestroyHierarchyUntilFreed: the same until the batch thread has freed
//   everything (main thread plus thread, end to end);
// - DeleteOnBatchThread against DeleteInline: 10,000 loose objects committed in
//   batches of 256 until the thread has freed them, against removing and
//   deleting them one by one on the main thread (plain delete).
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

using Vezod::GameObject;

namespace
{
constexpr int kHierarchyObjects = 10000;
constexpr int kFanOut = 10;

void EnsureEnvironment()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    s_Ready = true;
    if (!Object::IsClassIDRegistered(kGameObjectClassID))
    {
        RegisterAllClasses();
        Object::InitializeAllClasses();
    }
    if (!GameObject::HasMessageHandler())
    {
        GameObject::InitializeMessageIdentifiers();
        GameObject::InitializeMessageHandlers();
    }
    InitializeBatchDelete();
}

GameObject* MakeNode(Transform* parent)
{
    GameObject* go = static_cast<GameObject*>(Object::Produce(kGameObjectClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Transform* transform = static_cast<Transform*>(Object::Produce(kTransformClassID, 0, kMemBaseObject, kCreateObjectDefault));
    GameObject::AddComponentInternal(*go, *transform);
    if (parent != nullptr)
    {
        parent->GetChildrenInternal().push_back(transform);
        transform->SetParentInternal(parent);
    }
    return go;
}

// Breadth first, kFanOut children per node, objectCount / 2 game objects.
GameObject* MakeHierarchy(int objectCount)
{
    std::vector<Transform*> nodes;
    GameObject* root = MakeNode(nullptr);
    nodes.push_back(QueryTransform(*root));
    for (size_t i = 1; static_cast<int>(i) < objectCount / 2; ++i)
        nodes.push_back(QueryTransform(*MakeNode(nodes[(i - 1) / kFanOut])));
    return root;
}

// Loose objects in the ID map.
std::vector<Object*> MakeObjects(int count)
{
    std::vector<Object*> objects;
    objects.reserve(count);
    for (int i = 0; i < count; ++i)
        objects.push_back(Object::Produce(kTransformClassID, 0, kMemBaseObject, kCreateObjectDefault));
    return objects;
}

void DestroyHierarchyMainThread(benchmark::State& state)
{
    EnsureEnvironment();
    for (auto _ : state)
    {
        state.PauseTiming();
        GameObject* root = MakeHierarchy(kHierarchyObjects);
        state.ResumeTiming();
        DestroyObjectHighLevel(root);
        state.PauseTiming();
        WaitForBatchDeleteToFinish();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kHierarchyObjects);
}
BENCHMARK(DestroyHierarchyMainThread)->Unit(benchmark::kMillisecond);

void DestroyHierarchyUntilFreed(benchmark::State& state)
{
    EnsureEnvironment();
    for (auto _ : state)
    {
        state.PauseTiming();
        GameObject* root = MakeHierarchy(kHierarchyObjects);
        state.ResumeTiming();
        DestroyObjectHighLevel(root);
        WaitForBatchDeleteToFinish();
    }
    state.SetItemsProcessed(state.iterations() * kHierarchyObjects);
}
BENCHMARK(DestroyHierarchyUntilFreed)->Unit(benchmark::kMillisecond);

void DeleteOnBatchThread(benchmark::State& state)
{
    EnsureEnvironment();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<Object*> objects = MakeObjects(kHierarchyObjects);
        state.ResumeTiming();
        size_t next = 0;
        while (next < objects.size())
        {
            BatchDelete batch;
            CreateBatchDelete(batch, static_cast<uint32_t>(objects.size() - next));
            for (uint32_t i = 0; i < batch.reservedCount; ++i)
                AddToBatchDelete(batch, objects[next + i]);
            next += batch.reservedCount;
            CommitBatchDelete(batch);
        }
        WaitForBatchDeleteToFinish();
    }
    state.SetItemsProcessed(state.iterations() * kHierarchyObjects);
}
BENCHMARK(DeleteOnBatchThread)->Unit(benchmark::kMillisecond);

// The anchor: removal, destructor and free one by one on the main thread.
void DeleteInline(benchmark::State& state)
{
    EnsureEnvironment();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<Object*> objects = MakeObjects(kHierarchyObjects);
        state.ResumeTiming();
        AutoLockObjectCreation lock;
        for (Object* object : objects)
            delete_object_internal(object);
    }
    state.SetItemsProcessed(state.iterations() * kHierarchyObjects);
}
BENCHMARK(DeleteInline)->Unit(benchmark::kMillisecond);
}  // namespace
