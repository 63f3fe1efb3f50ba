#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GarbageCollectSharedAssets.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ScriptingWrapperInterface.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Objects/CloneTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Hands out handles so objects can hold a managed wrapper.
class FakeWrapperHost : public IScriptingWrapperHost
{
public:
    uint32_t GCHandleNew(MonoObject*) override { return ++m_LastHandle; }
    uint32_t GCHandleWeakNew(MonoObject*) override { return ++m_LastHandle; }
    MonoObject* GCHandleGetTarget(uint32_t) override { return nullptr; }
    void GCHandleFree(uint32_t) override {}
    void SetCachedPtrOnScriptingWrapper(MonoObject*, Object*) override {}
    void SetInstanceIDOnScriptingWrapper(MonoObject*, int) override {}

private:
    uint32_t m_LastHandle = 0;
};

// A managed heap whose static fields hold the given engine objects; the wrapper
// pointers carry the instance IDs.
class FakeLivenessHost : public IGarbageCollectorScriptingHost
{
public:
    void* LivenessBegin(int, GarbageCollectorThreadState& threadState) override
    {
        m_ThreadState = &threadState;
        calls.push_back("begin");
        return this;
    }
    void LivenessFromStatics(void* handle) override
    {
        calls.push_back(handle == this ? "statics" : "statics with a wrong handle");
        std::vector<MonoObject*> wrappers;
        for (int instanceID : heldInStatics)
            wrappers.push_back(reinterpret_cast<MonoObject*>(static_cast<intptr_t>(instanceID)));
        RegisterFilteredObjectCallback(wrappers.data(), static_cast<int>(wrappers.size()), *m_ThreadState);
        if (onStatics != nullptr)
            onStatics();
    }
    void MarkScriptBehaviourDependencies(void*, Object&, GarbageCollectorThreadState&) override { calls.push_back("behaviour"); }
    void LivenessEnd(void*) override { calls.push_back("end"); }
    int GetInstanceIDFromScriptingWrapper(MonoObject* wrapper) override
    {
        return static_cast<int>(reinterpret_cast<intptr_t>(wrapper));
    }
    void WillUnloadScriptableObject(Object&) override { calls.push_back("unload"); }

    std::vector<int> heldInStatics;
    std::vector<std::string> calls;
    void (*onStatics)() = nullptr;

private:
    GarbageCollectorThreadState* m_ThreadState = nullptr;
};

class GarbageCollectTest : public GameObjectTestFixture
{
protected:
    static void SetUpTestSuite() { EnsureCloneTestEnvironment(); }

    // Objects that other suites keep alive between tests must survive the
    // collections run here: they are flagged to survive for the test's length.
    void SetUp() override
    {
        GameObjectTestFixture::SetUp();
        for (const auto& pair : *GetInstanceIDMap())
        {
            Object& object = *pair.second;
            m_SavedHideFlags[object.GetInstanceID()] = object.GetHideFlags();
            object.Object::SetHideFlags(object.GetHideFlags() | kDontUnloadUnusedAsset);
        }
    }

    void TearDown() override
    {
        WaitForBatchDeleteToFinish();
        // Survivors go in reverse order of creation: components before their game objects.
        for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
        {
            Object* object = Object::IDToPointer(*it);
            if (object == nullptr)
                continue;
            if (object->IsDerivedFrom(kTransformClassID))
            {
                static_cast<Transform*>(object)->GetChildrenInternal().clear();
                static_cast<Transform*>(object)->SetParentInternal(nullptr);
            }
            if (object->IsDerivedFrom(kComponentClassID) && static_cast<Vezod::Component*>(object)->IsAttached())
                Vezod::GameObject::RemoveComponentFromGameObjectInternal(*static_cast<Vezod::Component*>(object));
            DestroySingleObject(object);
        }
        for (const auto& saved : m_SavedHideFlags)
        {
            if (Object* object = Object::IDToPointer(saved.first))
                object->Object::SetHideFlags(saved.second);
        }
        GameObjectTestFixture::TearDown();
    }

    template<class T>
    T& Create(const char* name, bool persistent)
    {
        T& object = *ProduceObject<T>();
        object.SetIsPersistent(persistent);
        if (name != nullptr)
            object.SetName(name);
        m_Created.push_back(object.GetInstanceID());
        m_Names[object.GetInstanceID()] = name != nullptr ? name : "";
        return object;
    }
    TestReferencingAsset& Asset(const char* name, bool persistent = true) { return Create<TestReferencingAsset>(name, persistent); }
    Vezod::GameObject& GameObject(const char* name, bool persistent) { return Create<Vezod::GameObject>(name, persistent); }
    template<class T>
    T& Attach(Vezod::GameObject& gameObject, const char* name)
    {
        T& component = Create<T>(nullptr, gameObject.IsPersistent());
        m_Names[component.GetInstanceID()] = name;
        Vezod::GameObject::AddComponentInternal(gameObject, component);
        return component;
    }
    static void Link(Transform& parent, Transform& child)
    {
        parent.GetChildrenInternal().push_back(&child);
        child.SetParentInternal(&parent);
    }

    // The names of the test's objects still loaded, in creation order.
    std::vector<std::string> Survivors() const
    {
        std::vector<std::string> names;
        for (int instanceID : m_Created)
        {
            if (Object::IDToPointer(instanceID) != nullptr)
                names.push_back(m_Names.at(instanceID));
        }
        return names;
    }

    static constexpr int kDontUnloadUnusedAsset = 32;
    std::vector<int> m_Created;
    std::map<int, std::string> m_Names;
    std::map<int, int> m_SavedHideFlags;
};

int FirstFreeManagerSlot()
{
    for (int slot = ManagerContext::kManagerCount - 1; slot >= 0; --slot)
    {
        if (GetManagerFromContext(slot) == nullptr)
            return slot;
    }
    return -1;
}
}  // namespace

TEST_F(GarbageCollectTest, KeepsExactlyTheReachableObjectsAndReportsTheUnloadedCount)
{
    // A scene object's component: a root.
    Vezod::GameObject& scene = GameObject("Scene", false);
    TestReferencingComponent& sceneComponent = Attach<TestReferencingComponent>(scene, "SceneComponent");
    // A cycle that the scene reaches, with an asset it shares with an unreachable one.
    TestReferencingAsset& a1 = Asset("A1");
    TestReferencingAsset& a2 = Asset("A2");
    TestReferencingAsset& shared = Asset("Shared");
    TestReferencingAsset& unreachable = Asset("Unreachable");
    a1.first = &a2;
    a2.first = &a1;
    a2.second = &shared;
    unreachable.first = &shared;
    // A cycle nothing reaches.
    TestReferencingAsset& c1 = Asset("CycleA");
    TestReferencingAsset& c2 = Asset("CycleB");
    c1.first = &c2;
    c2.first = &c1;
    // Flagged to survive, and what it keeps alive.
    TestReferencingAsset& kept = Asset("Kept");
    kept.SetHideFlags(kDontUnloadUnusedAsset);
    TestReferencingAsset& keptChild = Asset("KeptChild");
    kept.first = &keptChild;
    // In a manager slot.
    TestReferencingAsset& manager = Asset("Manager");
    int slot = FirstFreeManagerSlot();
    ASSERT_GE(slot, 0);
    SetManagerPtrInContext(slot, &manager);
    // A prefab nothing references.
    Vezod::GameObject& prefab = GameObject("Prefab", true);
    Attach<Transform>(prefab, "PrefabTransform");
    TestReferencingComponent& prefabComponent = Attach<TestReferencingComponent>(prefab, "PrefabComponent");
    TestReferencingAsset& prefabAsset = Asset("PrefabAsset");
    prefabComponent.asset = &prefabAsset;
    // A prefab whose component the scene references: all of it stays, down its hierarchy.
    Vezod::GameObject& used = GameObject("UsedPrefab", true);
    Transform& usedTransform = Attach<Transform>(used, "UsedTransform");
    TestReferencingComponent& usedComponent = Attach<TestReferencingComponent>(used, "UsedComponent");
    Attach<TestReferencingComponent>(used, "UsedSibling");
    TestReferencingAsset& usedAsset = Asset("UsedAsset");
    usedComponent.asset = &usedAsset;
    Vezod::GameObject& usedChild = GameObject("UsedChild", true);
    Transform& usedChildTransform = Attach<Transform>(usedChild, "UsedChildTransform");
    Attach<TestReferencingComponent>(usedChild, "UsedChildComponent");
    Link(usedTransform, usedChildTransform);
    // Made at run time and dropped.
    Asset("RunTimeAsset", false);
    // Scene game objects without components are never collected.
    GameObject("Loose", false);

    sceneComponent.target = &a1;
    sceneComponent.asset = &usedComponent;

    LogCapture capture;
    GarbageCollectSharedAssets(false);
    WaitForBatchDeleteToFinish();
    SetManagerPtrInContext(slot, nullptr);

    EXPECT_EQ(Survivors(), (std::vector<std::string>{"Scene", "SceneComponent", "A1", "A2", "Shared", "Kept", "KeptChild",
                                                     "Manager", "UsedPrefab", "UsedTransform", "UsedComponent", "UsedSibling",
                                                     "UsedAsset", "UsedChild", "UsedChildTransform", "UsedChildComponent", "Loose"}));
    const std::string expected = "\nUnloading 8 unused Assets to reduce memory usage. Loaded Objects now: " +
                                 std::to_string(Object::GetLoadedObjectCount()) + ".\n";
    EXPECT_NE(capture.Console().find(expected), std::string::npos) << capture.Console();
    EXPECT_TRUE(std::regex_search(capture.Console(),
                                  std::regex("Total: [0-9.]+ ms \\(FindLiveObjects: [0-9.]+ ms CreateObjectMapping: [0-9.]+ ms "
                                             "MarkObjects: [0-9.]+ ms  DeleteObjects: [0-9.]+ ms\\)\n\n")))
        << capture.Console();
    EXPECT_TRUE(capture.Errors().empty());
}

TEST_F(GarbageCollectTest, AssetBundlesLeafClassesAndSceneHierarchyKinds)
{
    // The kinds the collection never deletes or never follows, by exact class ID.
    struct Case
    {
        int classID;
        bool leaf;
    };
    const Case cases[] = {{kTextureClassID, true}, {kTexture2DClassID, true}, {kMeshClassID, true}, {kTagManagerClassID, true},
                          {kRenderTextureClassID, true}, {kCubemapClassID, true}, {kMonoScriptClassID, true},
                          {kTexture3DClassID, true}, {kAssetBundleClassID, true}, {kResourceManagerClassID, true},
                          {kNetworkManagerClassID, true}, {kPreloadDataClassID, true}, {kWebCamTextureClassID, true},
                          {kSparseTextureClassID, true}, {kMaterialClassID, false}, {kTransformClassID, false},
                          {kRenderTextureClassID + 1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsGarbageCollectorLeafClass(c.classID), c.leaf) << c.classID;

    // A non-persistent transform with nothing around it stays.
    Vezod::GameObject& loose = GameObject("LooseWithTransform", false);
    Attach<Transform>(loose, "LooseTransform");
    LogCapture capture;
    GarbageCollectSharedAssets(false);
    WaitForBatchDeleteToFinish();
    EXPECT_EQ(Survivors(), (std::vector<std::string>{"LooseWithTransform", "LooseTransform"}));
    EXPECT_NE(capture.Console().find("\nUnloading 0 unused Assets"), std::string::npos);
}

TEST_F(GarbageCollectTest, WithoutScriptingHostManagedLivenessKeepsObjectsWithWrappers)
{
    FakeWrapperHost wrappers;
    SetScriptingWrapperHost(&wrappers);
    TestReferencingAsset& wrapped = Asset("Wrapped", false);
    TestReferencingAsset& heldByWrapped = Asset("HeldByWrapped");
    wrapped.first = &heldByWrapped;
    wrapped.SetCachedScriptingObject(reinterpret_cast<MonoObject*>(&wrapped));
    ASSERT_NE(wrapped.GetScriptingHandle(), 0u);
    Asset("Unwrapped", false);

    {
        LogCapture capture;
        GarbageCollectSharedAssets(true);
        WaitForBatchDeleteToFinish();
    }
    EXPECT_EQ(Survivors(), (std::vector<std::string>{"Wrapped", "HeldByWrapped"}));
    {
        LogCapture capture;
        GarbageCollectSharedAssets(false);
        WaitForBatchDeleteToFinish();
    }
    EXPECT_TRUE(Survivors().empty());
    SetScriptingWrapperHost(nullptr);
}

namespace
{
int s_LoadedDuringRun = 0;
void LoadAnObject()
{
    Object* loaded = Object::Produce(kTestReferencingAssetClassID, 0, kMemBaseObject, kCreateObjectDefaultNoLock);
    s_LoadedDuringRun = loaded->GetInstanceID();
}
}  // namespace

TEST_F(GarbageCollectTest, ManagedLivenessMarksWhatStaticsHoldAndReportsLoadsDuringTheRun)
{
    FakeLivenessHost host;
    SetGarbageCollectorScriptingHost(&host);
    TestReferencingAsset& mesh = Asset("HeldInStatic");
    host.heldInStatics.push_back(mesh.GetInstanceID());
    host.heldInStatics.push_back(0);

    {
        LogCapture capture;
        GarbageCollectSharedAssets(true);
        WaitForBatchDeleteToFinish();
        EXPECT_TRUE(capture.Errors().empty());
    }
    EXPECT_EQ(host.calls, (std::vector<std::string>{"begin", "statics", "end"}));
    EXPECT_EQ(Survivors(), std::vector<std::string>{"HeldInStatic"});

    // Without liveness the same object is collected; the host is not asked.
    host.calls.clear();
    {
        LogCapture capture;
        GarbageCollectSharedAssets(false);
        WaitForBatchDeleteToFinish();
    }
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(Survivors().empty());

    // An object that appears during the run is reported; the run still finishes.
    Asset("Dropped");
    host.onStatics = LoadAnObject;
    {
        LogCapture capture;
        GarbageCollectSharedAssets(true);
        WaitForBatchDeleteToFinish();
        EXPECT_EQ(capture.Errors(),
                  std::vector<std::string>{"UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes."});
    }
    EXPECT_TRUE(Survivors().empty());
    DestroySingleObject(Object::IDToPointer(s_LoadedDuringRun));
    SetGarbageCollectorScriptingHost(nullptr);
}
