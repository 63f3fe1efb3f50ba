#include "Runtime/Objects/BatchDelete.h"

#include <dirent.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "Runtime/Objects/DestroyObject.h"
#include "Tests/Objects/DestructionTestSupport.h"

using Vezod::GameObject;

namespace
{
class BatchDeleteTest : public DestructionTestFixture
{
protected:
    void SetUp() override
    {
        DestructionTestFixture::SetUp();
        CountingStandIn::s_Destructions = 0;
        CountingStandIn::s_DestroyedOffMainThread = false;
    }

    // A root with 99 descendants in a few levels; each game object holds a
    // transform and a counting component: 300 objects.
    GameObject& MakeHierarchyOf300()
    {
        GameObject& root = MakeCountingNode("Root", nullptr);
        GameObject* level1[9];
        for (int i = 0; i < 9; ++i)
            level1[i] = &MakeCountingNode("L1", &root);
        for (int i = 0; i < 90; ++i)
            MakeCountingNode("L2", level1[i % 9]);
        return root;
    }

    GameObject& MakeCountingNode(const char* name, GameObject* parent)
    {
        GameObject& go = MakeNode(name, parent);
        Attach(go, MakeStandIn<CountingStandIn>(kTestStandInComponentClassID));
        return go;
    }
};

TEST_F(BatchDeleteTest, AHierarchyOf300ObjectsFillsOneFullBatchAndAPaddedSecondOne)
{
    GameObject& root = MakeHierarchyOf300();
    size_t loaded = Object::GetLoadedObjectCount();
    uint32_t counted = 0;
    PreDestroyRecursive(root, counted);
    EXPECT_EQ(counted, 300u);

    BatchDelete batch;
    CreateBatchDelete(batch, counted);
    EXPECT_EQ(batch.reservedCount, 256u);
    DestroyGameObjectRecursive(root, batch);
    // The first batch went to the thread when it was full; this is the next one.
    EXPECT_EQ(batch.reservedCount, 256u);
    EXPECT_EQ(batch.count, 44u);
    Object** slots = batch.objects;
    CommitBatchDelete(batch);
    for (uint32_t i = 44; i < 256; ++i)
        ASSERT_EQ(slots[i], nullptr) << "slot " << i;

    EXPECT_EQ(Object::GetLoadedObjectCount(), loaded - 300);
    WaitForBatchDeleteToFinish();
    EXPECT_EQ(CountingStandIn::s_Destructions.load(), 100);
    EXPECT_TRUE(CountingStandIn::s_DestroyedOffMainThread.load());
}

TEST_F(BatchDeleteTest, DestroyingTheHierarchyFreesEveryObjectOnTheBatchThread)
{
    GameObject& root = MakeHierarchyOf300();
    size_t loaded = Object::GetLoadedObjectCount();
    DestroyObjectHighLevel(&root);
    EXPECT_EQ(Object::GetLoadedObjectCount(), loaded - 300);
    WaitForBatchDeleteToFinish();
    EXPECT_FALSE(HasBatchDeleteObjects());
    EXPECT_EQ(CountingStandIn::s_Destructions.load(), 100);
    EXPECT_TRUE(CountingStandIn::s_DestroyedOffMainThread.load());
}

TEST_F(BatchDeleteTest, DeletingByIDSkipsIDsWithoutAnObjectAndDuplicates)
{
    GameObject& a = MakeCountingNode("A", nullptr);
    CountingStandIn& loose = *MakeStandIn<CountingStandIn>(kTestStandInComponentClassID);
    int looseID = loose.GetInstanceID();
    // Nothing is loaded for a positive ID, and -7 was never handed out.
    int ids[] = {looseID, 123456, -7, 0, looseID};
    BatchDeleteObjectInternal(ids, 5);
    WaitForBatchDeleteToFinish();
    EXPECT_FALSE(IsAlive(looseID));
    EXPECT_EQ(CountingStandIn::s_Destructions.load(), 1);
    EXPECT_TRUE(IsAlive(a.GetInstanceID()));
}

TEST_F(BatchDeleteTest, ManyIDsAreDeletedInBatchesOfAtMost256)
{
    std::vector<int> ids;
    for (int i = 0; i < 600; ++i)
        ids.push_back(MakeStandIn<CountingStandIn>(kTestStandInComponentClassID)->GetInstanceID());
    BatchDeleteObjectInternal(ids.data(), static_cast<int>(ids.size()));
    for (int id : ids)
        ASSERT_FALSE(IsAlive(id));
    WaitForBatchDeleteToFinish();
    EXPECT_EQ(CountingStandIn::s_Destructions.load(), 600);
}

// A destroy callback that runs in step 1 of a commit and destroys a hierarchy of
// its own, then waits for the batch thread: nothing of the outer batch may reach
// the thread while the outer commit is still in step 1.
struct NestedDestroy
{
    GameObject* other = nullptr;
    int destructionsSeenInCallback = -1;
    int calls = 0;
};

void DestroyOtherHierarchy(void* userData, Object*, int eventType)
{
    if (eventType != kWillDestroyEvent)
        return;
    NestedDestroy& nested = *static_cast<NestedDestroy*>(userData);
    ++nested.calls;
    DestroyObjectHighLevel(nested.other);
    WaitForBatchDeleteToFinish();
    nested.destructionsSeenInCallback = CountingStandIn::s_Destructions.load();
}

TEST_F(BatchDeleteTest, ACallbackThatDestroysObjectsDuringACommitWaitsForTheOuterBatch)
{
    // Slots of the outer batch: A's transform (whose callback runs first), A's
    // counting component, A; the callback's batch: B's transform, component, B.
    GameObject& a = MakeCountingNode("A", nullptr);
    GameObject& b = MakeCountingNode("B", nullptr);
    int aComponentID = a.GetComponentPtrAtIndex(1)->GetInstanceID();
    int bID = b.GetInstanceID();
    NestedDestroy nested;
    nested.other = &b;
    TransformOf(a).AddEvent(DestroyOtherHierarchy, &nested);
    size_t loaded = Object::GetLoadedObjectCount();

    DestroyObjectHighLevel(&a);
    EXPECT_EQ(nested.calls, 1);
    // Neither A's component (its step 1 had not run) nor B's (the nested batch
    // waits for the outer commit) was freed while the callback ran.
    EXPECT_EQ(nested.destructionsSeenInCallback, 0);
    EXPECT_FALSE(IsAlive(aComponentID));
    EXPECT_FALSE(IsAlive(bID));
    EXPECT_EQ(Object::GetLoadedObjectCount(), loaded - 6);
    WaitForBatchDeleteToFinish();
    EXPECT_EQ(CountingStandIn::s_Destructions.load(), 2);
}

// Whether a thread of this process carries the system name.
bool HasThreadNamed(const char* systemName)
{
    bool found = false;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return false;
    while (dirent* entry = readdir(tasks))
    {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name) && name == systemName)
            found = true;
    }
    closedir(tasks);
    return found;
}

TEST_F(BatchDeleteTest, TheThreadsSystemNameFitsTheLinuxLimit)
{
    EXPECT_LE(strlen(kBatchDeleteThreadSystemName), 15u);
    // The thread names itself once it runs: give a slow (sanitizer) start up to 5 s.
    bool found = HasThreadNamed(kBatchDeleteThreadSystemName);
    for (int attempt = 0; attempt < 500 && !found; ++attempt)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        found = HasThreadNamed(kBatchDeleteThreadSystemName);
    }
    EXPECT_TRUE(found);
}
}  // namespace
