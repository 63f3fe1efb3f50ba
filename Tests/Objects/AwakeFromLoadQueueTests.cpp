/*
 * Checks how loaded objects are sorted into groups and awakened, first with a queue filled by hand
 * and then with objects read from a file and integrated in time slices. The ordering tests read a
 * shared list of awake records: a test clears it, runs the queue and compares which object was
 * checked or awakened at which position. The time-sliced tests load a file, move the pending work
 * out of the persistent manager into a queue with ExtractTimeSliceAwakeFromLoadQueue, and then
 * call IntegrateTimeSliced, which returns true once nothing is left.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/AwakeFromLoadQueue.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/AwakeFromLoadQueueTimeSliced.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Tests/Serialization/PersistentManagerTestSupport.h"

namespace
{
// The cast is unchecked, so T has to match the class registered under classID. Produce returns
// null for a class it cannot create, and that null is passed on to the caller.
template<class T>
T* ProduceRegistered(ClassIDType classID)
{
    // With instance ID 0 the object gets a run-time ID and enters the map.
    return static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
}
}

TEST(AwakeFromLoadQueueGroups, ClassesGoToTheirGroupByTheFirstMatchingRule)
{
    EnsurePersistentManagerTestClasses();
    PMTestAsset* asset = ProduceRegistered<PMTestAsset>(kPMTestAssetClassID);
    struct Case
    {
        ClassIDType classID;
        int group;
    };
    const Case cases[] = {
        {kAnimatorClassID, AwakeFromLoadQueue::kAnimatorQueue},
        {kMonoBehaviourClassID, AwakeFromLoadQueue::kMonoBehaviourQueue},
        {kTerrainDataClassID, AwakeFromLoadQueue::kTerrainDataQueue},
        {kRigidbodyClassID, AwakeFromLoadQueue::kRigidbodyQueue},
        {kRigidbody2DClassID, AwakeFromLoadQueue::kRigidbodyQueue},
        {kCollider2DClassID, AwakeFromLoadQueue::kCollider2DQueue},
        {kCanvasClassID, AwakeFromLoadQueue::kCanvasQueue},
        {kGameObjectClassID, AwakeFromLoadQueue::kGameObjectAndComponentQueue},
        {kPMTestComponentClassID, AwakeFromLoadQueue::kGameObjectAndComponentQueue},
        {kGameManagerClassID, AwakeFromLoadQueue::kManagersQueue},
        {kPMTestAssetClassID, AwakeFromLoadQueue::kAssetQueue},
        {kMaterialClassID, AwakeFromLoadQueue::kAssetQueue},
    };
    // The same asset is passed with every class ID, so these groups follow from the ID. The root
    // transform group is not covered here: it also depends on the object's parent, which takes
    // real transforms as in the next test.
    for (const Case& c : cases)
        EXPECT_EQ(c.group, AwakeFromLoadQueue::DetermineQueueIndex(c.classID, *asset)) << c.classID;
    DestroySingleObject(asset);
}

class AwakeFromLoadQueueOrder : public PersistentManagerFixture
{
};

TEST_F(AwakeFromLoadQueueOrder, RootTransformAwakesAfterChildrenAndComponentsAfterAssets)
{
    // Produce would return null here and the lines below would dereference it.
    if (!Object::IsClassIDProducible(kTransformClassID))
        FAIL() << "Transform cannot be produced";
    Transform* root = ProduceRegistered<Transform>(kTransformClassID);
    Transform* child = ProduceRegistered<Transform>(kTransformClassID);
    // Link both ends before Add, which picks the group: the transform without a parent goes to the
    // root group, the child to the group of components.
    child->SetParentInternal(root);
    root->GetChildrenInternal().push_back(child);
    PMTestComponent* component = ProduceRegistered<PMTestComponent>(kPMTestComponentClassID);
    PMTestAsset* asset = ProduceRegistered<PMTestAsset>(kPMTestAssetClassID);

    AwakeFromLoadQueue queue(kMemTempAlloc);
    // Added almost in reverse of the expected awake order, so a queue that kept the order of
    // addition would fail.
    queue.Add(*root);
    queue.Add(*child);
    queue.Add(*component);
    queue.Add(*asset);
    EXPECT_EQ(1u, queue.GetItemCount(AwakeFromLoadQueue::kRootTransformQueue));
    EXPECT_EQ(2u, queue.GetItemCount(AwakeFromLoadQueue::kGameObjectAndComponentQueue));
    EXPECT_TRUE(queue.IsInQueue(*child));

    // Consistency of a whole group before its first awake, groups in order.
    GetAwakeRecords().clear();
    queue.AwakeFromLoad(kDefaultAwakeFromLoad, true);
    const std::vector<AwakeRecord>& records = GetAwakeRecords();
    // Two objects times two entries: the asset and the component each leave a check and an awake.
    // The two transforms write no records.
    ASSERT_EQ(4u, records.size());
    EXPECT_TRUE(records[0].consistency);
    EXPECT_EQ(asset->GetInstanceID(), records[0].instanceID);
    EXPECT_FALSE(records[1].consistency);
    EXPECT_EQ(asset->GetInstanceID(), records[1].instanceID);
    EXPECT_EQ(component->GetInstanceID(), records[2].instanceID);
    EXPECT_TRUE(records[2].consistency);
    EXPECT_EQ(component->GetInstanceID(), records[3].instanceID);

    dynamic_array<PPtr<Object> > all(kMemTempAlloc);
    // Awakening does not empty the queue: all four objects are still there, in group order from
    // the asset to the root transform.
    queue.ExtractAllObjects(all);
    ASSERT_EQ(4u, all.size());
    EXPECT_EQ(asset->GetInstanceID(), all[0].GetInstanceID());
    EXPECT_EQ(root->GetInstanceID(), all[3].GetInstanceID());

    // Cut the link at both ends first, so neither transform is destroyed while the other still
    // points to it.
    root->GetChildrenInternal().clear();
    child->SetParentInternal(nullptr);
    DestroySingleObject(child);
    DestroySingleObject(root);
}

// With two objects in a group, both are checked before the first of them awakes.
TEST_F(AwakeFromLoadQueueOrder, EveryObjectOfAGroupIsCheckedBeforeTheFirstAwakes)
{
    PMTestAsset* firstAsset = ProduceRegistered<PMTestAsset>(kPMTestAssetClassID);
    PMTestAsset* secondAsset = ProduceRegistered<PMTestAsset>(kPMTestAssetClassID);
    PMTestComponent* firstComponent = ProduceRegistered<PMTestComponent>(kPMTestComponentClassID);
    PMTestComponent* secondComponent = ProduceRegistered<PMTestComponent>(kPMTestComponentClassID);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*firstComponent);
    queue.Add(*firstAsset);
    queue.Add(*secondComponent);
    queue.Add(*secondAsset);

    GetAwakeRecords().clear();
    queue.AwakeFromLoad(kDefaultAwakeFromLoad, true);
    struct Expected
    {
        Object* object;
        bool consistency;
    };
    // In each group both checks come first, then both awakes, in the order of addition. That gives
    // 2 groups * 2 objects * 2 entries = 8 records.
    const Expected expected[] = {{firstAsset, true},      {secondAsset, true},      {firstAsset, false},      {secondAsset, false},
                                 {firstComponent, true}, {secondComponent, true}, {firstComponent, false}, {secondComponent, false}};
    const std::vector<AwakeRecord>& records = GetAwakeRecords();
    ASSERT_EQ(8u, records.size());
    for (size_t i = 0; i < records.size(); ++i)
    {
        EXPECT_EQ(expected[i].object->GetInstanceID(), records[i].instanceID) << i;
        EXPECT_EQ(expected[i].consistency, records[i].consistency) << i;
    }
}

TEST_F(AwakeFromLoadQueueOrder, PersistentManagerAwakeSortsByInstanceIDAndReloadsDestroyedItems)
{
    ASSERT_TRUE(WriteTestFile(Path("q.assets"), {{1, 1, 0, 0}, {2, 2, 0, 0}}));
    PersistentManager& manager = GetPersistentManager();
    // File object 2 is fetched first so that it gets the lower instance ID; the assert below stops
    // the test if that does not hold.
    PMTestAsset* a = static_cast<PMTestAsset*>(InstanceIDToObject(manager.GetInstanceIDFromPathAndFileID("q.assets", 2)));
    PMTestAsset* b = static_cast<PMTestAsset*>(InstanceIDToObject(manager.GetInstanceIDFromPathAndFileID("q.assets", 1)));
    ASSERT_TRUE(a && b);
    int idA = a->GetInstanceID();
    int idB = b->GetInstanceID();
    ASSERT_LT(idA, idB);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    // b has the higher ID and goes in first, so only sorting can bring a in front.
    queue.Add(*b);
    queue.Add(*a);
    UnloadObject(a);  // gone from memory, still in its file
    // a is now a dangling pointer; the rest of the test uses idA.
    GetAwakeRecords().clear();
    queue.PersistentManagerAwakeFromLoad();
    std::vector<int> order;
    for (const AwakeRecord& record : GetAwakeRecords())
    {
        if (record.mode == kPersistentManagerAwakeFromLoadMode)
            order.push_back(record.instanceID);
    }
    // The reload of a awakes it once on its own, then the queue's pass follows in ID order.
    ASSERT_GE(order.size(), 2u);
    // Only the last two entries are compared, because the reload can add an idA of its own in
    // front, as in idA, idA, idB.
    EXPECT_EQ(idB, order.back());
    EXPECT_EQ(idA, order[order.size() - 2]);
    EXPECT_NE(nullptr, Object::IDToPointer(idA));
}

TEST(AwakeFromLoadQueueOrderBehaviours, EqualExecutionOrdersAwakeHigherInstanceIDFirst)
{
    // Without objects in memory every order is 0: descending instance ID decides.
    EXPECT_TRUE(SortBehaviourByExecutionOrderAndReverseInstanceID(-20, -40));
    EXPECT_FALSE(SortBehaviourByExecutionOrderAndReverseInstanceID(-40, -20));
    EXPECT_FALSE(SortBehaviourByExecutionOrderAndReverseInstanceID(-40, -40));
}

TEST(AwakeFromLoadQueueReserve, LeavesTheManagersGroupAlone)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Reserve(64);
    EXPECT_EQ(0u, queue.GetCapacity(AwakeFromLoadQueue::kManagersQueue));
    for (int g = 1; g < AwakeFromLoadQueue::kMaxQueues; ++g)
        EXPECT_GE(queue.GetCapacity(g), 64u);
}

// ---------------------------------------------------------------------------------
// Time-sliced integration

class TimeSlicedIntegration : public PersistentManagerFixture
{
};

// Carries arguments and result through the thread's void pointer. It lives on the test's stack, so
// the test has to wait for the thread before it reads result or returns.
struct LoadingThreadJob
{
    std::string path;
    TimeSliceAwakeFromLoadQueue* queue;
    int result;
};

static void* RunLoadingThreadJob(void* userData)
{
    LoadingThreadJob& job = *static_cast<LoadingThreadJob*>(userData);
    LoadProgress progress;
    job.result = GetPersistentManager().LoadFileCompletelyThreaded(job.path, nullptr, nullptr, -1, false, progress);
    GetPersistentManager().ExtractTimeSliceAwakeFromLoadQueue(*job.queue);
    return nullptr;
}

TEST_F(TimeSlicedIntegration, LoadingThreadReadsAndTheMainThreadIntegrates)
{
    std::vector<TestFileObject> objects;
    for (int i = 1; i <= 50; ++i)
        objects.push_back({i, i * 10, 0, i == 50 ? 1 : i + 1});
    ASSERT_TRUE(WriteTestFile(Path("threaded.assets"), objects));

    TimeSliceAwakeFromLoadQueue queue;
    EXPECT_TRUE(queue.IntegrateTimeSliced(0)) << "nothing queued";
    // The result starts at -1, so a thread that never ran its job cannot pass for a success.
    LoadingThreadJob job = {"threaded.assets", &queue, -1};
    Thread thread;
    thread.SetName("VezodPreload");
    ASSERT_TRUE(thread.Run(RunLoadingThreadJob, &job, kLoadingThreadStackSize));
    thread.WaitForExit(false);
    ASSERT_EQ(0, job.result);

    PersistentManager& manager = GetPersistentManager();
    int firstID = manager.GetInstanceIDFromPathAndFileID("threaded.assets", 1);
    EXPECT_EQ(nullptr, Object::IDToPointer(firstID)) << "not visible before integration";
    PMTestAsset* partial = dynamic_cast<PMTestAsset*>(manager.GetPartiallyLoadedObject(firstID));
    ASSERT_NE(nullptr, partial);
    EXPECT_TRUE(partial->m_ThreadedAwakeCalled);
    EXPECT_FALSE(queue.IntegrateTimeSliced(0)) << "ms 0 integrates nothing";

    // A dereference integrates the completed object at once without reading it again.
    Object* viaDereference = InstanceIDToObject(firstID);
    EXPECT_EQ(partial, viaDereference);

    // Slices of 5 ms until the queue reports that it is done. Object 1 was already integrated by
    // the dereference above, so the queue has to cope with work that was finished outside it.
    while (!queue.IntegrateTimeSliced(5))
    {
    }
    EXPECT_FALSE(manager.HasThreadedObjectsToIntegrate());
    for (int i = 1; i <= 50; ++i)
    {
        PMTestAsset* asset = dynamic_cast<PMTestAsset*>(Object::IDToPointer(manager.GetInstanceIDFromPathAndFileID("threaded.assets", i)));
        ASSERT_NE(nullptr, asset) << i;
        EXPECT_EQ(i * 10, asset->m_Value);
    }
    EXPECT_GE(GetAwakeRecords().size(), 50u);
}

TEST_F(TimeSlicedIntegration, HeldIntegrationMutexEndsTheSliceWithoutWaiting)
{
    PersistentManager& manager = GetPersistentManager();
    LoadProgress progress2;
    ASSERT_TRUE(WriteTestFile(Path("held2.assets"), {{1, 1, 0, 0}}));
    ASSERT_EQ(0, manager.LoadFileCompletelyThreaded("held2.assets", nullptr, nullptr, -1, false, progress2));
    TimeSliceAwakeFromLoadQueue queue2;
    manager.ExtractTimeSliceAwakeFromLoadQueue(queue2);
    std::atomic<bool> locked(false), release(false);
    std::thread holder([&]() {
        AutoLock lock(manager.GetIntegrationMutex());
        locked = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!locked)
        std::this_thread::yield();
    // The holder frees the mutex only after release is set below, so a call that waited for it
    // would hang here. With 1000 ms for a single object, false comes from the mutex and not from
    // the time.
    EXPECT_FALSE(queue2.IntegrateTimeSliced(1000));
    release = true;
    holder.join();
    // The refused slice lost nothing: the same queue finishes once the mutex is free.
    EXPECT_TRUE(queue2.IntegrateTimeSliced(1000));
}
