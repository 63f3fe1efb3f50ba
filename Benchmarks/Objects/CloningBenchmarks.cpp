// Cloning and the unused-asset collection, each with its anchor in the same run:
// - cloning a hierarchy of 1,000 objects (250 game objects, each with a
//   transform and two components with references) against producing the same
//   1,000 empty objects, the part of a clone that no copying can avoid;
// - one collection over 100,000 objects (half kept through reference chains
//   from scene components, half unreachable and deleted) against one walk over
//   the instance-ID map that reads each object's class, the least any
//   mark-and-sweep over the map costs.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectManager.h"
#include "Runtime/Objects/GarbageCollectSharedAssets.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"

// Two small reference-holding classes are registered with the object system, built into object
// graphs and then timed while being cloned or collected. Each benchmark calls EnsureEnvironment
// first, because Make goes through Object::Produce, which needs the classes registered. The
// instance-ID map is shared by the whole process, so each benchmark takes its own objects out
// again, outside the timed part where the cost does not belong to the measurement. Work handed to
// the batch thread is waited for with WaitForBatchDeleteToFinish, so it can't run on into the next
// measurement.
constexpr ClassIDType kBenchReferencingComponentClassID = static_cast<ClassIDType>(287);
constexpr ClassIDType kBenchReferencingAssetClassID = static_cast<ClassIDType>(288);

// The clone source sets only target, and KeptScene sets only asset; the other reference stays
// unset in each case.
class BenchReferencingComponent : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(BenchReferencingComponent, Vezod::Component)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    BenchReferencingComponent(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}
    PPtr<Object> target;
    PPtr<Object> asset;
    float values[8] = {};
};

// A singly linked chain node: KeptScene and MakeGarbage string these together through next, and
// the last one's next stays unset.
class BenchReferencingAsset : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(BenchReferencingAsset, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    BenchReferencingAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    PPtr<Object> next;
};

VEZOD_IMPLEMENT_OBJECT_CLASS(BenchReferencingComponent, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_CLASS(BenchReferencingAsset, kObjectClassFlagsNone)

template<class TransferFunction>
void BenchReferencingComponent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Both references are passed as PPtr, so a transfer function can tell them from plain data by
    // their type.
    transfer.Transfer(target, "target");
    transfer.Transfer(asset, "asset");
    // The array goes out as eight separate transfers that share one name, so each component costs
    // eight calls here, not one block copy.
    for (float& value : values)
        transfer.Transfer(value, "value");
}

template<class TransferFunction>
void BenchReferencingAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(next, "next");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(BenchReferencingComponent)
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(BenchReferencingAsset)

namespace
{
// Setup runs once, and the steps that touch engine-wide state first ask whether that state exists,
// since another benchmark in the same process may have created it.
void EnsureEnvironment()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    s_Ready = true;
    RegisterInitializeClassCallback(kBenchReferencingComponentClassID, &BenchReferencingComponent::RegisterClass, nullptr, nullptr, nullptr);
    RegisterInitializeClassCallback(kBenchReferencingAssetClassID, &BenchReferencingAsset::RegisterClass, nullptr, nullptr, nullptr);
    // Other benchmarks of this binary may have registered the engine's classes already.
    if (GetRegisterClassCallbacks(kGameObjectClassID) == nullptr || GetRegisterClassCallbacks(kGameObjectClassID)->registerClass == nullptr)
        RegisterAllClasses();
    // Called even when the engine's classes were already registered, because the two classes added
    // just above still have to be initialized.
    Object::InitializeAllClasses();
    if (!Vezod::GameObject::HasMessageHandler())
    {
        Vezod::GameObject::InitializeMessageIdentifiers();
        Vezod::GameObject::InitializeMessageHandlers();
    }
    if (Vezod::GetGameObjectManagerPtr() == nullptr)
        Vezod::GameObjectManager::StaticInitialize();
}

// The class ID comes from T itself, so the object produced matches the static_cast. Callers must
// not hold the creation lock, as the mode is not the NoLock one used under AutoLockObjectCreation
// below.
template<class T>
T* Make(bool persistent = false)
{
    T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    object->SetIsPersistent(persistent);
    return object;
}

// 250 game objects in a tree four wide, each with a transform and two referencing components.
Vezod::GameObject* MakeCloneSource(int gameObjectCount)
{
    // Transforms are kept in creation order, which is what lets a parent be found by index
    // arithmetic.
    std::vector<Transform*> transforms;
    Vezod::GameObject* root = nullptr;
    for (int i = 0; i < gameObjectCount; ++i)
    {
        Vezod::GameObject* gameObject = Make<Vezod::GameObject>();
        gameObject->SetName("Node");
        Transform* transform = Make<Transform>();
        Vezod::GameObject::AddComponentInternal(*gameObject, *transform);
        transform->Reset();
        BenchReferencingComponent* first = Make<BenchReferencingComponent>();
        BenchReferencingComponent* second = Make<BenchReferencingComponent>();
        Vezod::GameObject::AddComponentInternal(*gameObject, *first);
        Vezod::GameObject::AddComponentInternal(*gameObject, *second);
        first->target = second;
        // At i = 0 root is still null, so the node's own game object is used, and that one becomes
        // root a few lines on. Every second component thus refers to the root, and no reference
        // leaves the hierarchy.
        second->target = root != nullptr ? root : gameObject;
        if (i > 0)
        {
            // Nodes 1 to 4 get parent 0, node 5 gets (5 - 1) / 4 = 1, and node 249 gets 62. The
            // parent index is always below i, so its transform is already in the vector.
            Transform* parent = transforms[(i - 1) / 4];
            // The link is stored on both sides; setting just one would leave the child list and
            // the parent pointer in disagreement.
            parent->GetChildrenInternal().push_back(transform);
            transform->SetParentInternal(parent);
        }
        else
            root = gameObject;
        transforms.push_back(transform);
    }
    return root;
}

void Cloning_CloneHierarchyOf1000Objects(benchmark::State& state)
{
    EnsureEnvironment();
    Vezod::GameObject* source = MakeCloneSource(250);
    for (auto _ : state)
    {
        Object* clone = CloneObject(*source);
        benchmark::DoNotOptimize(clone);
        // Destroying the clone is left out of the time, and the wait keeps the batch thread from
        // freeing it while the next clone is being timed.
        state.PauseTiming();
        DestroyGameObjectHierarchy(*static_cast<Vezod::GameObject*>(clone));
        WaitForBatchDeleteToFinish();
        state.ResumeTiming();
    }
    DestroyGameObjectHierarchy(*source);
    WaitForBatchDeleteToFinish();
    // 250 game objects with four objects each (itself, a transform, two components) make 1,000
    // items per iteration.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(Cloning_CloneHierarchyOf1000Objects)->Unit(benchmark::kMicrosecond);

// Anchor: the 1,000 empty objects a clone must produce anyway.
void Cloning_Anchor_Produce1000EmptyObjects(benchmark::State& state)
{
    EnsureEnvironment();
    std::vector<Object*> objects;
    // Reserved once, and clear() keeps the capacity, so push_back does not allocate inside the
    // timed part.
    objects.reserve(1000);
    for (auto _ : state)
    {
        {
            // One lock covers all 1,000 productions, which is why they use the NoLock mode. The
            // inner scope releases it before the destroy loop starts.
            AutoLockObjectCreation lock;
            for (int i = 0; i < 250; ++i)
            {
                objects.push_back(Object::Produce(kGameObjectClassID, 0, kMemBaseObject, kCreateObjectDefaultNoLock));
                objects.push_back(Object::Produce(kTransformClassID, 0, kMemBaseObject, kCreateObjectDefaultNoLock));
                objects.push_back(Object::Produce(kBenchReferencingComponentClassID, 0, kMemBaseObject, kCreateObjectDefaultNoLock));
                objects.push_back(Object::Produce(kBenchReferencingComponentClassID, 0, kMemBaseObject, kCreateObjectDefaultNoLock));
            }
        }
        state.PauseTiming();
        // These objects were never attached to each other, so they can be destroyed one at a time
        // in any order.
        for (Object* object : objects)
            DestroySingleObject(object);
        objects.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(Cloning_Anchor_Produce1000EmptyObjects)->Unit(benchmark::kMicrosecond);

bool SilenceConsole(LogType, const char*, va_list)
{
    return false;
}

// 1,000 scene components, each at the head of a chain of 49 persistent assets:
// 50,000 objects that stay.
struct KeptScene
{
    // Builds 1,000 chains of one component plus 49 assets, with the single game object on top of
    // those 50,000.
    KeptScene()
    {
        Vezod::GameObject* gameObject = Make<Vezod::GameObject>();
        objects.push_back(gameObject);
        for (int i = 0; i < 1000; ++i)
        {
            BenchReferencingComponent* component = Make<BenchReferencingComponent>();
            Vezod::GameObject::AddComponentInternal(*gameObject, *component);
            BenchReferencingAsset* previous = nullptr;
            for (int j = 0; j < 49; ++j)
            {
                BenchReferencingAsset* asset = Make<BenchReferencingAsset>(true);
                // The first asset of a chain hangs from the component and each later one from its
                // predecessor, so the 49th is reached only by following 48 next links.
                if (previous != nullptr)
                    previous->next = asset;
                else
                    component->asset = asset;
                previous = asset;
                objects.push_back(asset);
            }
            objects.push_back(component);
        }
    }
    // Walking backwards meets each component before its assets and the game object last. A
    // component is detached before it is destroyed, so the game object is not left listing a
    // deleted one.
    ~KeptScene()
    {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        {
            Object* object = *it;
            if (object->IsDerivedFrom(kComponentClassID))
                Vezod::GameObject::RemoveComponentFromGameObjectInternal(*static_cast<Vezod::Component*>(object));
            DestroySingleObject(object);
        }
    }
    // Raw pointers that are not told about deletions: everything listed here must survive the
    // collections, or the destructor would touch freed memory.
    std::vector<Object*> objects;
};

// 50,000 unreachable assets in chains of 50.
void MakeGarbage()
{
    // No pointer to a chain's head is kept, so after this returns the assets can be reached only
    // from each other, and a collection is what removes them.
    for (int i = 0; i < 1000; ++i)
    {
        BenchReferencingAsset* previous = nullptr;
        for (int j = 0; j < 50; ++j)
        {
            BenchReferencingAsset* asset = Make<BenchReferencingAsset>(true);
            if (previous != nullptr)
                previous->next = asset;
            previous = asset;
        }
    }
}

void Cloning_GarbageCollect100000Objects(benchmark::State& state)
{
    EnsureEnvironment();
    KeptScene scene;
    SetLogEntryHandler(SilenceConsole);
    for (auto _ : state)
    {
        // Each collection deletes the garbage, so it is rebuilt untimed; otherwise the second
        // iteration would find only the kept half.
        state.PauseTiming();
        MakeGarbage();
        state.ResumeTiming();
        GarbageCollectSharedAssets(false);
        // The wait is inside the timed part, so deletions finished on the batch thread count
        // towards the collection.
        WaitForBatchDeleteToFinish();
    }
    SetLogEntryHandler(nullptr);
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(Cloning_GarbageCollect100000Objects)->Unit(benchmark::kMillisecond);

// Anchor: one walk over the same 100,000 objects of the instance-ID map.
void Cloning_Anchor_WalkInstanceIDMap100000Objects(benchmark::State& state)
{
    EnsureEnvironment();
    KeptScene scene;
    // Built once, as the walk changes nothing and every iteration can read the same map.
    MakeGarbage();
    for (auto _ : state)
    {
        uint64_t sum = 0;
        // The walk covers the whole map, so any other live object adds to the time but not to the
        // item count.
        for (const auto& pair : *GetInstanceIDMap())
            sum += static_cast<uint64_t>(pair.second->GetClassID());
        benchmark::DoNotOptimize(sum);
    }
    SetLogEntryHandler(SilenceConsole);
    // MakeGarbage returns no pointers, so a collection clears its assets here; the kept scene goes
    // with its destructor on return.
    GarbageCollectSharedAssets(false);
    WaitForBatchDeleteToFinish();
    SetLogEntryHandler(nullptr);
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(Cloning_Anchor_WalkInstanceIDMap100000Objects)->Unit(benchmark::kMillisecond);
}  // namespace
