// End-to-end loading: scenes of game objects written by the data-folder builder
// in every format it writes, read back through the persistent manager, awoken by
// class group, read tolerantly when a class's layout changed, and loaded on a
// loading thread while the main thread integrates.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/AwakeFromLoadQueue.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/AwakeFromLoadQueueTimeSliced.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Tests/Serialization/PersistentManagerTestSupport.h"
#include "Tests/Serialization/SerializedFileTestSupport.h"
#include "Tests/Serialization/TypeTreeTestSupport.h"
#include "Tests/Support/LogCapture.h"

using Vezod::GameObject;

namespace
{
// Local identifiers of the scene: a root and a child game object, each with its
// transform and, optionally, a test component; optionally a test asset that
// refers to the root game object.
enum SceneLocal : int64_t
{
    kRootObject = 1,
    kRootTransform = 2,
    kChildObject = 3,
    kChildTransform = 4,
    kRootComponent = 5,
    kChildComponent = 6,
};

struct SceneSpec
{
    ClassIDType transformClassID = kTransformClassID;
    bool components = false;
    int64_t assetLocal = 0;  // 0: no asset
    int32_t assetValue = 0;

    std::vector<int64_t> Locals() const
    {
        std::vector<int64_t> locals = {kRootObject, kRootTransform, kChildObject, kChildTransform};
        if (components)
        {
            locals.push_back(kRootComponent);
            locals.push_back(kChildComponent);
        }
        if (assetLocal != 0)
            locals.push_back(assetLocal);
        return locals;
    }
};

const Vector3f kChildPosition(1.5f, -2.25f, 1024.0f);
const Vector3f kRootScale(2.0f, 0.5f, 3.0f);

Object* ProduceWithID(ClassIDType classID, int instanceID)
{
    return Object::Produce(classID, instanceID, kMemBaseObject, kCreateObjectDefault);
}

// Unloads (without destroying in the file) the objects, last first: components
// go before the game objects that own them.
void UnloadAll(const std::vector<int>& instanceIDs)
{
    for (size_t i = instanceIDs.size(); i-- > 0;)
        UnloadObject(Object::IDToPointer(instanceIDs[i]));
}

class SceneLoading : public PersistentManagerFixture
{
protected:
    // Builds the scene in memory under the instance IDs its local identifiers map
    // to, writes it with the builder and unloads it again. References are written
    // relative to the scene file, so that file must be a loaded name space while
    // the objects are written: a placeholder stands in for it.
    bool WriteScene(const std::string& name, const SerializedFileWriterOptions& options, const SceneSpec& spec)
    {
        PersistentManager& manager = GetPersistentManager();
        if (!WriteTestFile(Path(name), {{99, 0, 0, 0}}) || manager.GetSerializedFileInternal(name) == nullptr)
            return false;
        int fileIndex = manager.InsertPathNameInternal(name, false);
        std::vector<int64_t> locals = spec.Locals();
        std::vector<int> ids;
        for (int64_t local : locals)
            ids.push_back(manager.GetInstanceIDFromPathAndFileID(name, local));

        GameObject* rootObject = static_cast<GameObject*>(ProduceWithID(kGameObjectClassID, ids[0]));
        Transform* root = static_cast<Transform*>(ProduceWithID(spec.transformClassID, ids[1]));
        GameObject* childObject = static_cast<GameObject*>(ProduceWithID(kGameObjectClassID, ids[2]));
        Transform* child = static_cast<Transform*>(ProduceWithID(spec.transformClassID, ids[3]));
        if (!rootObject || !root || !childObject || !child)
            return false;
        rootObject->SetName("Root");
        childObject->SetName("Child");  // 5 bytes: the name is padded in the file
        rootObject->SetLayer(3);
        childObject->SetLayer(31);
        rootObject->SetSelfActiveInternal(true);
        childObject->SetSelfActiveInternal(true);
        GameObject::AddComponentInternal(*rootObject, *root);
        GameObject::AddComponentInternal(*childObject, *child);
        child->SetParentInternal(root);
        root->GetChildrenInternal().push_back(child);
        root->SetLocalScaleOnCompareWithoutNotification(kRootScale);
        child->SetLocalPositionOnCompareWithoutNotification(kChildPosition);
        std::vector<Object*> objects = {rootObject, root, childObject, child};
        size_t next = 4;
        if (spec.components)
        {
            Object* rootComponent = ProduceWithID(kPMTestComponentClassID, ids[next++]);
            Object* childComponent = ProduceWithID(kPMTestComponentClassID, ids[next++]);
            if (!rootComponent || !childComponent)
                return false;
            GameObject::AddComponentInternal(*rootObject, *static_cast<Vezod::Component*>(rootComponent));
            GameObject::AddComponentInternal(*childObject, *static_cast<Vezod::Component*>(childComponent));
            objects.push_back(rootComponent);
            objects.push_back(childComponent);
        }
        if (spec.assetLocal != 0)
        {
            PMTestAsset* asset = static_cast<PMTestAsset*>(ProduceWithID(kPMTestAssetClassID, ids[next++]));
            if (asset == nullptr)
                return false;
            asset->m_Value = spec.assetValue;
            asset->m_Reference = rootObject;
            objects.push_back(asset);
        }

        SerializedFileWriter writer(options);
        manager.SetActiveNameSpace(fileIndex, PersistentManager::kWritingNameSpace);
        for (size_t i = 0; i < objects.size(); ++i)
            writer.AddObject(*objects[i], locals[i], kTransferFileReferences);
        manager.ClearActiveNameSpace(PersistentManager::kWritingNameSpace);
        UnloadAll(ids);
        // As a player first sees the file: nothing in this process names its objects.
        for (int id : ids)
            manager.MakeObjectUnpersistent(id, kDontDestroyFromFile);
        manager.UnloadStream(name);
        GetAwakeRecords().clear();
        return writer.WriteToFile(Path(name));
    }
};

// The loaded hierarchy: each game object holds its transform first, the child's
// parent is the root, the root's only child the child, the values as written.
void ExpectSceneHierarchy(const std::vector<int>& ids, bool components)
{
    GameObject* rootObject = dynamic_cast<GameObject*>(Object::IDToPointer(ids[0]));
    Transform* root = dynamic_cast<Transform*>(Object::IDToPointer(ids[1]));
    GameObject* childObject = dynamic_cast<GameObject*>(Object::IDToPointer(ids[2]));
    Transform* child = dynamic_cast<Transform*>(Object::IDToPointer(ids[3]));
    ASSERT_TRUE(rootObject && root && childObject && child);
    EXPECT_STREQ("Root", rootObject->GetName());
    EXPECT_STREQ("Child", childObject->GetName());
    EXPECT_EQ(3, rootObject->GetLayer());
    EXPECT_EQ(31, childObject->GetLayer());
    EXPECT_TRUE(rootObject->IsSelfActive());
    EXPECT_TRUE(childObject->IsSelfActive()) << "read after the padded name";
    ASSERT_EQ(components ? 2 : 1, rootObject->GetComponentCount());
    ASSERT_EQ(components ? 2 : 1, childObject->GetComponentCount());
    EXPECT_EQ(root, rootObject->GetComponentPtrAtIndex(0));
    EXPECT_EQ(child, childObject->GetComponentPtrAtIndex(0));
    if (components)
    {
        EXPECT_EQ(ids[4], rootObject->GetComponentPtrAtIndex(1)->GetInstanceID());
        EXPECT_EQ(ids[5], childObject->GetComponentPtrAtIndex(1)->GetInstanceID());
        EXPECT_EQ(rootObject, rootObject->GetComponentPtrAtIndex(1)->GetGameObjectPtr());
    }
    EXPECT_EQ(rootObject, root->GetGameObjectPtr());
    EXPECT_EQ(childObject, child->GetGameObjectPtr());
    EXPECT_EQ(nullptr, root->GetParent());
    ASSERT_EQ(1, root->GetChildrenCount());
    EXPECT_EQ(child, &root->GetChild(0));
    EXPECT_EQ(root, child->GetParent());
    EXPECT_EQ(kChildPosition, child->GetLocalPosition());
    EXPECT_EQ(kRootScale, root->GetLocalScale());
    EXPECT_EQ(Quaternionf::identity(), child->GetLocalRotation());
}
}  // namespace

// ---------------------------------------------------------------------------------
// Every format version the builder writes, both byte orders, with and without
// type trees: the scene loads by file and local identifier with its references
// resolved, under the instance IDs the persistent manager handed out for them.

TEST_F(SceneLoading, SceneLoadsInEveryFormatVersionByteOrderAndTypeTreeChoice)
{
    struct Case
    {
        int version;
        bool bigEndian;
        bool typeTrees;
    };
    std::vector<Case> cases;
    for (int version = 2; version <= 15; ++version)
        for (bool bigEndian : {false, true})
            for (bool typeTrees : {true, false})
                cases.push_back({version, bigEndian, typeTrees});

    PersistentManager& manager = GetPersistentManager();
    SceneSpec spec;
    for (const Case& c : cases)
    {
        std::string name = "scene_v" + std::to_string(c.version) + (c.bigEndian ? "_be" : "_le") + (c.typeTrees ? "_tt" : "");
        SCOPED_TRACE(name);
        SerializedFileWriterOptions options;
        options.version = c.version;
        options.bigEndian = c.bigEndian;
        options.typeTrees = c.typeTrees;
        ASSERT_TRUE(WriteScene(name, options, spec));

        std::vector<int> ids;
        for (int64_t local : spec.Locals())
            ids.push_back(manager.GetInstanceIDFromPathAndFileID(name, local));
        // Mapped in order when the scene was written: consecutive even IDs.
        for (size_t i = 0; i < ids.size(); ++i)
        {
            EXPECT_EQ(0, ids[i] % 2);
            EXPECT_EQ(ids[0] + 2 * static_cast<int>(i), ids[i]);
        }

        LogCapture log;
        Object* loaded = InstanceIDToObject(ids[0]);
        // A file without type trees is accepted only with the engine version
        // string, which versions before 7 do not store.
        if (!c.typeTrees && c.version < 7)
        {
            EXPECT_EQ(nullptr, loaded);
            EXPECT_TRUE(log.Contains("Invalid serialized file version.")) << log.Console();
            EXPECT_EQ("Unknown error occurred while loading '" + name + "'.", manager.GetLoadErrorMessageFromPath(name));
            continue;
        }
        ASSERT_NE(nullptr, loaded);
        // One dereference brings in the whole hierarchy through its immediate references.
        EXPECT_FALSE(manager.HasThreadedObjectsToIntegrate());
        ExpectSceneHierarchy(ids, false);
        for (size_t i = 0; i < ids.size(); ++i)
        {
            Object* object = Object::IDToPointer(ids[i]);
            ASSERT_NE(nullptr, object);
            EXPECT_EQ(ids[i], object->GetInstanceID());
            EXPECT_TRUE(object->IsPersistent());
            EXPECT_EQ(spec.Locals()[i], manager.GetLocalFileID(ids[i]));
        }
        EXPECT_TRUE(log.Errors().empty()) << log.Console();
        UnloadAll(ids);
        manager.UnloadStream(name);
    }
}

// ---------------------------------------------------------------------------------
// Awake order by class group when a scene and an asset load together: the asset
// (group 1) first although its ID is the highest; then the game objects and
// components with the child transform (group 5) by ascending ID; the root
// transform (group 6) last although its ID is below theirs.

TEST_F(SceneLoading, SceneAwakesByClassGroupThenByInstanceID)
{
    SceneSpec spec;
    spec.transformClassID = kPMTestTransformClassID;
    spec.components = true;
    spec.assetLocal = 7;
    spec.assetValue = 70;
    ASSERT_TRUE(WriteScene("level1", SerializedFileWriterOptions(), spec));

    PersistentManager& manager = GetPersistentManager();
    std::vector<int64_t> locals = spec.Locals();
    std::vector<int> ids(locals.size(), 0);
    LoadProgress progress;
    progress.totalItems = static_cast<float>(locals.size());
    LogCapture log;
    ASSERT_EQ(0, manager.LoadFileCompletelyThreaded("level1", locals.data(), ids.data(), static_cast<int>(ids.size()), true, progress));
    EXPECT_TRUE(GetAwakeRecords().empty()) << "nothing awakes before integration";
    manager.IntegrateAllThreadedObjects();
    EXPECT_TRUE(log.Errors().empty()) << log.Console();
    ExpectSceneHierarchy(ids, true);
    PMTestAsset* asset = dynamic_cast<PMTestAsset*>(Object::IDToPointer(ids[6]));
    ASSERT_NE(nullptr, asset);
    EXPECT_EQ(70, asset->m_Value);
    EXPECT_EQ(ids[0], asset->m_Reference.GetInstanceID());

    std::vector<int> awoken;
    for (const AwakeRecord& record : GetAwakeRecords())
    {
        if (record.consistency)
            continue;
        EXPECT_EQ(kPersistentManagerAwakeFromLoadMode, record.mode);
        awoken.push_back(record.instanceID);
    }
    const int rootTransform = ids[1], childTransform = ids[3], rootComponent = ids[4], childComponent = ids[5];
    EXPECT_EQ((std::vector<int>{asset->GetInstanceID(), childTransform, rootComponent, childComponent, rootTransform}), awoken);
    UnloadAll(ids);
}

// ---------------------------------------------------------------------------------
// A stored layout that differs from the class's current one: a field removed
// (m_Removed), one renamed (m_OldName, now m_Title), one retyped (m_Speed, int
// then, float now) and one added (m_Added). The persistent manager's load picks
// the tolerant reader: common fields keep their stored values (the reference
// resolved through the file), the new field its default.

namespace
{
// The old layout, described as its class described it then.
struct OldVersionedAssetLayout
{
    int32_t removed = 0;
    int32_t value = 0;
    std::string oldName;
    int32_t speed = 0;
    PPtr<Object> reference;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(removed, "m_Removed");
        transfer.Transfer(value, "m_Value");
        transfer.Transfer(oldName, "m_OldName");
        transfer.Transfer(speed, "m_Speed");
        transfer.Transfer(reference, "m_Reference");
    }
};

std::vector<uint8_t> OldVersionedAssetBytes(bool bigEndian, int32_t removed, int32_t value, const char* oldName, int32_t speed,
                                            int32_t referenceFile, int64_t referencePath)
{
    HandBytes bytes(bigEndian);
    bytes.I32(removed);
    bytes.I32(value);
    bytes.I32(static_cast<int32_t>(strlen(oldName)));
    bytes.bytes.insert(bytes.bytes.end(), oldName, oldName + strlen(oldName));
    while (bytes.bytes.size() % 4 != 0)
        bytes.U8(0);
    bytes.I32(speed);
    bytes.I32(referenceFile);
    bytes.I64(referencePath);
    return bytes.bytes;
}
}  // namespace

TEST_F(SceneLoading, ChangedLayoutIsReadTolerantlyThroughThePersistentManager)
{
    RegisterAllowNameConversion("PMTestVersionedAsset", "m_OldName", "m_Title");
    OldVersionedAssetLayout oldLayout;
    TypeTree oldTree(kMemTypeTree);
    GenerateStructTypeTree(oldLayout, "PMTestVersionedAsset", oldTree);

    struct Case
    {
        int version;
        bool bigEndian;
    };
    // Blob-form trees (15, 12) and the older recursive form (9), both byte orders.
    const Case cases[] = {{15, false}, {15, true}, {12, true}, {9, false}, {9, true}};
    PersistentManager& manager = GetPersistentManager();
    for (const Case& c : cases)
    {
        std::string name = "versioned_v" + std::to_string(c.version) + (c.bigEndian ? "_be" : "_le") + ".assets";
        SCOPED_TRACE(name);
        SerializedFileWriterOptions options;
        options.version = c.version;
        options.bigEndian = c.bigEndian;
        SerializedFileWriter writer(options);
        writer.AddType(kPMTestVersionedAssetClassID, &oldTree);
        std::vector<uint8_t> old = OldVersionedAssetBytes(c.bigEndian, -5, 31337, "Renamed", 12, 0, 2);
        writer.AddObjectBytes(1, kPMTestVersionedAssetClassID, kPMTestVersionedAssetClassID, old.data(), old.size());
        // A class whose layout did not change, beside it in the same file.
        PMTestAsset* current = static_cast<PMTestAsset*>(Object::Produce(kPMTestAssetClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(nullptr, current);
        current->m_Value = 4242;
        writer.AddObject(*current, 2);
        DestroySingleObject(current);
        ASSERT_TRUE(writer.WriteToFile(Path(name)));

        LogCapture log;
        int id = manager.GetInstanceIDFromPathAndFileID(name, 1);
        int targetID = manager.GetInstanceIDFromPathAndFileID(name, 2);
        PMTestVersionedAsset* asset = dynamic_cast<PMTestVersionedAsset*>(InstanceIDToObject(id));
        ASSERT_NE(nullptr, asset);
        EXPECT_EQ(31337, asset->m_Value);
        EXPECT_EQ(12.0f, asset->m_Speed) << "int converted to float";
        EXPECT_EQ("Renamed", asset->m_Title) << "read from its old name";
        EXPECT_EQ(PMTestVersionedAsset::kDefaultAdded, asset->m_Added) << "not stored: the default";
        EXPECT_EQ(targetID, asset->m_Reference.GetInstanceID());
        PMTestAsset* target = dynamic_cast<PMTestAsset*>(static_cast<Object*>(asset->m_Reference));
        ASSERT_NE(nullptr, target);
        EXPECT_EQ(4242, target->m_Value);
        EXPECT_TRUE(log.Errors().empty()) << log.Console();

        SerializedFile* file = manager.GetSerializedFileInternal(name);
        ASSERT_NE(nullptr, file);
        EXPECT_EQ(SerializedFile::Type::kDiffers, file->GetTypes().at(kPMTestVersionedAssetClassID).GetEqualState());
        EXPECT_EQ(SerializedFile::Type::kEqual, file->GetTypes().at(kPMTestAssetClassID).GetEqualState());
        UnloadObject(asset);
        UnloadObject(target);
    }
}

// ---------------------------------------------------------------------------------
// Threaded scene load with integration on the main thread: the loading thread
// reads the scene under one block of instance IDs; the asset goes through the
// time-sliced queue as soon as it is read and the main thread integrates it while
// the loading thread is still inside the load (holding the persistent manager's
// main mutex); the game objects and components wait in an awake queue until the
// load is done. Nothing is reachable before the main thread integrates it.

namespace
{
struct ThreadedSceneLoad
{
    std::vector<int64_t> locals;
    std::vector<int> ids;
    int assetIndex = -1;
    TimeSliceAwakeFromLoadQueue timeSliced;
    AwakeFromLoadQueue awakeQueue{kMemSerialization};
    // The asset's instance ID, published by the loading thread when it is read
    // (the ID array belongs to the loading thread until the load is done).
    std::atomic<int> assetID{0};
    std::atomic<bool> assetIntegrated{false};
    std::atomic<bool> done{false};
    std::atomic<int> visibleBeforeIntegration{0};
    std::atomic<int> assetWaitTimedOut{0};
    int result = -1;
};

constexpr auto kThreadedLoadTimeLimit = std::chrono::seconds(10);

void AddToTimeSlicedQueueWhenRead(Object* object, void* userData)
{
    ThreadedSceneLoad& load = *static_cast<ThreadedSceneLoad*>(userData);
    {
        AutoLockObjectCreation lock;
        if (Object::IDToPointer(object->GetInstanceID()) != nullptr)
            ++load.visibleBeforeIntegration;
    }
    if (object->GetClassID() != kPMTestAssetClassID)
        return;
    load.assetID = object->GetInstanceID();
    load.timeSliced.Add(object->GetInstanceID());
    // Hold the load here until the main thread has integrated the asset: its
    // integration must not wait for the loading thread's main mutex.
    auto deadline = std::chrono::steady_clock::now() + kThreadedLoadTimeLimit;
    while (!load.assetIntegrated && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!load.assetIntegrated)
        ++load.assetWaitTimedOut;
}

void* RunThreadedSceneLoad(void* userData)
{
    ThreadedSceneLoad& load = *static_cast<ThreadedSceneLoad*>(userData);
    PersistentManager& manager = GetPersistentManager();
    LoadProgress progress;
    progress.totalItems = static_cast<float>(load.locals.size());
    progress.callbacks.push_back({&AddToTimeSlicedQueueWhenRead, &load});
    manager.Lock();
    load.result = manager.LoadFileCompletelyThreaded("level2", load.locals.data(), load.ids.data(), static_cast<int>(load.ids.size()),
                                                     true, progress);
    // The scene's objects go to the awake queue; whatever else waits is integrated time-sliced.
    std::vector<int> sceneIDs;
    for (size_t i = 0; i < load.ids.size(); ++i)
        if (static_cast<int>(i) != load.assetIndex)
            sceneIDs.push_back(load.ids[i]);
    manager.ExtractAwakeFromLoadQueue(sceneIDs.data(), static_cast<int>(sceneIDs.size()), load.awakeQueue);
    manager.ExtractTimeSliceAwakeFromLoadQueue(load.timeSliced);
    manager.Unlock();
    load.done = true;
    return nullptr;
}
}  // namespace

TEST_F(SceneLoading, LoadingThreadReadsTheSceneWhileTheMainThreadIntegrates)
{
    SceneSpec spec;
    spec.components = true;
    spec.assetLocal = 1000;  // read after the scene's objects, which it refers to
    spec.assetValue = 5;
    ASSERT_TRUE(WriteScene("level2", SerializedFileWriterOptions(), spec));

    PersistentManager& manager = GetPersistentManager();
    ThreadedSceneLoad load;
    load.locals = spec.Locals();
    load.ids.assign(load.locals.size(), 0);
    load.assetIndex = static_cast<int>(load.locals.size()) - 1;
    Thread thread;
    thread.SetName("VezodPreload");
    ASSERT_TRUE(thread.Run(RunThreadedSceneLoad, &load, kLoadingThreadStackSize));

    auto deadline = std::chrono::steady_clock::now() + kThreadedLoadTimeLimit;
    while (std::chrono::steady_clock::now() < deadline)
    {
        bool finished = load.done;
        bool drained = load.timeSliced.IntegrateTimeSliced(2);
        int assetID = load.assetID;
        if (!load.assetIntegrated && assetID != 0 && Object::IDToPointer(assetID) != nullptr)
            load.assetIntegrated = true;
        if (finished && drained)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Returns at once when the load finished; after a timeout it waits for the
    // thread, which no longer waits for anything of ours.
    thread.WaitForExit(false);
    ASSERT_TRUE(load.done) << "the load did not finish in time";
    ASSERT_EQ(0, load.result);
    EXPECT_EQ(0, load.visibleBeforeIntegration.load()) << "objects were reachable before integration";
    EXPECT_EQ(0, load.assetWaitTimedOut.load()) << "the asset was not integrated while the load went on";
    EXPECT_TRUE(load.timeSliced.IsEmpty());

    PMTestAsset* asset = dynamic_cast<PMTestAsset*>(Object::IDToPointer(load.ids[load.assetIndex]));
    ASSERT_NE(nullptr, asset);
    EXPECT_EQ(5, asset->m_Value);
    EXPECT_TRUE(asset->m_ThreadedAwakeCalled);
    EXPECT_FALSE(asset->IsPersistent()) << "scene objects have no file identity";
    // Loaded, queued for awake, not yet reachable.
    EXPECT_EQ(load.ids.size() - 1, load.awakeQueue.GetItemCount(AwakeFromLoadQueue::kGameObjectAndComponentQueue) +
                                       load.awakeQueue.GetItemCount(AwakeFromLoadQueue::kRootTransformQueue));
    for (size_t i = 0; i + 1 < load.ids.size(); ++i)
        EXPECT_EQ(nullptr, Object::IDToPointer(load.ids[i])) << i;
    EXPECT_FALSE(manager.HasThreadedObjectsToIntegrate());

    load.awakeQueue.RegisterObjectInstanceIDs();
    load.awakeQueue.PersistentManagerAwakeFromLoad();
    ExpectSceneHierarchy(load.ids, true);
    EXPECT_EQ(load.ids[0], asset->m_Reference.GetInstanceID());
    EXPECT_EQ(Object::IDToPointer(load.ids[0]), static_cast<Object*>(asset->m_Reference));
    // Each object awoke once: the asset alone, the two components with the queue.
    int assetAwakes = 0, componentAwakes = 0;
    for (const AwakeRecord& record : GetAwakeRecords())
    {
        if (record.consistency)
            continue;
        EXPECT_EQ(kPersistentManagerAwakeFromLoadMode, record.mode);
        assetAwakes += record.instanceID == asset->GetInstanceID();
        componentAwakes += record.instanceID == load.ids[4] || record.instanceID == load.ids[5];
    }
    EXPECT_EQ(1, assetAwakes);
    EXPECT_EQ(2, componentAwakes);
    load.awakeQueue.Clear();
    UnloadAll(load.ids);
}
