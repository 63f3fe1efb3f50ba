// The Resources catalogue: lookups by path, the dependency walks and the order
// of the dependency records after a read.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Serialization/ResourceManager.h"
#include "Tests/Serialization/AsyncOperationsTestSupport.h"
#include "Tests/Serialization/ObjectTransferSupport.h"

namespace
{
// Callers pass no ID and may hold several managers at once, as the read test does to compare
// reads. The cast is unchecked, so the class ID produced here must stay the one that belongs to
// ResourceManager.
ResourceManager* MakeResourceManager()
{
    return static_cast<ResourceManager*>(ProduceTestObject(kResourceManagerClassID, 0));
}

// Appends at the end and sorts nothing, so the order of the calls is the order of the records
// until a read or SortDependentAssets changes it.
void AddRecord(ResourceManager& manager, int object, const std::vector<int>& dependencies)
{
    ResourceManager::Dependency record;
    record.m_Object = PPtr<Object>(object);
    for (int dependency : dependencies)
        record.m_Dependencies.push_back(PPtr<Object>(dependency));
    manager.GetDependentAssets().push_back(record);
}

// Takes the IDs from the references without resolving them, so the tests can use numbers that have
// no object behind them.
std::vector<int> RecordOrder(ResourceManager& manager)
{
    std::vector<int> order;
    for (const ResourceManager::Dependency& record : manager.GetDependentAssets())
        order.push_back(record.m_Object.GetInstanceID());
    return order;
}

// The pair is half-open, as with standard iterators. A path that is not found gives an empty
// vector, which compares equal to {} in the cases.
std::vector<int> Range(const ResourceManager::Range& range)
{
    std::vector<int> ids;
    for (auto it = range.first; it != range.second; ++it)
        ids.push_back(it->second.GetInstanceID());
    return ids;
}

// A stored layout without the dependency records.
struct ContainerOnlyLayout
{
    std::multimap<std::string, PPtr<Object> > container;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The name has to match the manager's own field, since the tolerant read pairs stored
        // fields with current ones by name.
        transfer.Transfer(container, "m_Container");
    }
};

class ResourceManagerTest : public AsyncLoadingFixture
{
};
}  // namespace

TEST_F(ResourceManagerTest, PathLookupLowersTheLettersOfTheQueryAndNothingElse)
{
    ResourceManager* manager = MakeResourceManager();
    ResourceManager::Container& container = manager->GetContainer();
    container.insert({"textures/stone", PPtr<Object>(2)});
    container.insert({"textures/stone", PPtr<Object>(4)});
    container.insert({"textures\\wood", PPtr<Object>(6)});
    container.insert({"Upper/Case", PPtr<Object>(8)});
    struct Case
    {
        const char* path;
        std::vector<int> ids;
    };
    // "Textures/STONE" is looked up as "textures/stone" and gives 2 and 4. "Upper/Case" becomes
    // "upper/case", which equals no stored key, so its range is empty.
    const Case cases[] = {
        {"textures/stone", {2, 4}},  // entries of one key in stored order
        {"Textures/STONE", {2, 4}},
        {"TEXTURES\\Wood", {6}},     // backslashes stay as they are
        {"textures/wood", {}},
        {"stone", {}},               // no search by file name
        {"Upper/Case", {}},          // a key stored with capitals is never found
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.ids, Range(manager->GetPathRange(c.path))) << c.path;
    // Counts entries, not distinct keys: two for the stone path, one for wood and one for the key
    // with capitals, which is listed here although no path query reaches it.
    EXPECT_EQ(4u, Range(manager->GetAll()).size());
}

TEST_F(ResourceManagerTest, DependencyRecordsAreSortedByInstanceIDAfterEveryRead)
{
    ResourceManager* written = MakeResourceManager();
    written->GetContainer().insert({"a", PPtr<Object>(40)});
    // The IDs are out of order so that a sort shows, and the dependency counts differ (1, 2 and 0)
    // so that a record parted from its own list would show too.
    AddRecord(*written, 30, {1});
    AddRecord(*written, 10, {2, 3});
    AddRecord(*written, 20, {});
    StoredObject stored = StoreObject(*written);
    EXPECT_EQ((std::vector<int>{30, 10, 20}), RecordOrder(*written)) << "written in their order";

    ResourceManager* streamed = MakeResourceManager();
    ASSERT_TRUE(ReadStreamed(*streamed, stored.bytes));
    EXPECT_EQ((std::vector<int>{10, 20, 30}), RecordOrder(*streamed));
    ASSERT_NE(nullptr, streamed->FindDependencyRecord(10));
    EXPECT_EQ(2u, streamed->FindDependencyRecord(10)->m_Dependencies.size());
    // 15 lies between the records 10 and 20, so a search that settles for the next higher ID fails
    // here.
    EXPECT_EQ(nullptr, streamed->FindDependencyRecord(15));

    ResourceManager* tolerant = MakeResourceManager();
    ASSERT_TRUE(ReadTolerantly(*tolerant, stored));
    EXPECT_EQ((std::vector<int>{10, 20, 30}), RecordOrder(*tolerant));
    // The query is lowered to "a", the key written above, so the container came through this read
    // as well.
    EXPECT_EQ((std::vector<int>{40}), Range(tolerant->GetPathRange("A")));

    // A stored layout without records: the records already there stay and are sorted.
    ContainerOnlyLayout layout;
    layout.container.insert({"b", PPtr<Object>(50)});
    StoredObject old = StoreLayout(layout, "ResourceManager");
    ResourceManager* kept = MakeResourceManager();
    AddRecord(*kept, 7, {});
    AddRecord(*kept, 3, {});
    ASSERT_TRUE(ReadTolerantly(*kept, old));
    EXPECT_EQ((std::vector<int>{3, 7}), RecordOrder(*kept));
    EXPECT_EQ((std::vector<int>{50}), Range(kept->GetPathRange("b")));

    kept->ClearDependencyInfo();
    EXPECT_TRUE(kept->GetDependentAssets().empty());
}

TEST_F(ResourceManagerTest, FindDependenciesListsTheIDThenItsDependenciesDepthFirstEachOnce)
{
    ResourceManager* manager = MakeResourceManager();
    AddRecord(*manager, 2, {4, 6});
    AddRecord(*manager, 4, {8, 2});  // back to 2: a cycle
    AddRecord(*manager, 6, {8, 10});
    AddRecord(*manager, 10, {6});    // a cycle through 6
    manager->SortDependentAssets();
    struct Case
    {
        const char* name;
        std::vector<int> listed;
        int id;
        std::vector<int> expected;
    };
    // From 2 the walk lists 4, then 8 below it, and skips 2 as listed; then 6, whose 8 is skipped,
    // and 10, whose 6 is skipped. With 6 listed beforehand its record is not followed, so 10 never
    // appears.
    const Case cases[] = {
        {"tree with cycles", {}, 2, {2, 4, 8, 6, 10}},
        {"no record", {}, 12, {12}},
        {"already listed", {6}, 2, {6, 2, 4, 8}},
        {"the ID itself listed", {2}, 2, {2}},
    };
    for (const Case& c : cases)
    {
        // A fresh list for each case, because FindDependencies appends to what it is given and
        // treats those entries as visited.
        dynamic_array<int> list(kMemTempAlloc);
        for (int id : c.listed)
            list.push_back(id);
        manager->FindDependencies(c.id, list);
        EXPECT_EQ(c.expected, std::vector<int>(list.begin(), list.end())) << c.name;
    }

    // A chain far deeper than any stack: walked without recursion.
    ResourceManager* chain = MakeResourceManager();
    const int kDepth = 200000;
    // Record 2 points to 4, 4 to 6 and so on. The last one points to 400002, which has no record
    // of its own, so the list ends up one longer than the number of records.
    for (int i = 1; i <= kDepth; ++i)
        AddRecord(*chain, 2 * i, {2 * (i + 1)});
    chain->SortDependentAssets();
    dynamic_array<int> list(kMemTempAlloc);
    chain->FindDependencies(2, list);
    ASSERT_EQ(static_cast<size_t>(kDepth + 1), list.size());
    EXPECT_EQ(2 * (kDepth + 1), list.back());
}

TEST_F(ResourceManagerTest, PreloadDependenciesLoadsEveryScriptOfTheTreeFirstAndNeverTheIDItself)
{
    // res.assets: the resource itself, a script, a texture the script needs and
    // a texture that is loaded already.
    const std::vector<int64_t> locals = {1, 2, 3, 4};
    ASSERT_TRUE(WriteFile("res.assets", locals, [](const std::vector<int>& ids) {
        std::vector<Object*> objects = {ProduceTestObject(kTestTextureClassID, ids[0]), ProduceTestObject(kTestScriptClassID, ids[1]),
                                        ProduceTestObject(kTestTextureClassID, ids[2]), ProduceTestObject(kTestTextureClassID, ids[3])};
        static_cast<TestTexture*>(objects[3])->m_Value = 4;
        return objects;
    }));
    const int resource = IDOf("res.assets", 1), script = IDOf("res.assets", 2), texture = IDOf("res.assets", 3),
              loaded = IDOf("res.assets", 4);
    // This dereference loads the object and awakes it, which is why the awake records are cleared
    // before the preload is measured.
    TestTexture* already = dynamic_cast<TestTexture*>(InstanceIDToObject(loaded));
    ASSERT_NE(nullptr, already);
    already->m_Value = 44;  // changed in memory: a second read would undo it
    GetAwakeRecords().clear();

    ResourceManager* manager = MakeResourceManager();
    AddRecord(*manager, resource, {loaded, script});
    AddRecord(*manager, script, {texture});
    AddRecord(*manager, texture, {script});  // a cycle between the two
    manager->SortDependentAssets();
    manager->PreloadDependencies(resource);

    std::vector<int> awoken;
    for (const AwakeRecord& record : GetAwakeRecords())
        if (!record.consistency)
            awoken.push_back(record.instanceID);
    EXPECT_EQ((std::vector<int>{script, texture}), awoken) << "the script in the first pass, the texture in the second";
    // IDToPointer only looks the object up. InstanceIDToObject would load it from the file and
    // defeat the check.
    EXPECT_EQ(nullptr, Object::IDToPointer(resource));
    EXPECT_EQ(44, already->m_Value) << "not read again";

    // An ID without a record: nothing.
    GetAwakeRecords().clear();
    manager->PreloadDependencies(IDOf("res.assets", 99));
    EXPECT_TRUE(GetAwakeRecords().empty());
}
