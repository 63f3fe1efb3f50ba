// Resources lookups by path and type against a catalogue registered in
// process: the lower-casing of the path, the component of a game object found
// for a component type, the path-component boundary of LoadAll and the
// exceptions of null arguments. Then the cursor state as it reaches the
// screen manager, and the resources of a data folder the builder wrote, loaded
// at once, in the background and unloaded when unused.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Mono/Assets/TextAsset.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Runtime/Serialization/ResourceManager.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Bindings/BindingsTestSupport.h"

namespace ResourcesBindingsTest
{
// A class no code makes (a texture class before the texture classes exist)
// answers null: reported, not dereferenced.
Object* Produce(int classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_NE(nullptr, object) << "class " << classID << " cannot be made here";
    if (object != nullptr)
        object->Reset();
    return object;
}

MonoObject* Text(const char* text)
{
    return text != nullptr ? reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), text)) : nullptr;
}

MonoObject* TypeNamed(const char* name)
{
    return name != nullptr ? TypeObjectOf(EngineClass(name)) : nullptr;
}

std::string Named(const char* className, Object* object)
{
    return std::string(className) + ":" + std::to_string(object->GetInstanceID());
}
}  // namespace ResourcesBindingsTest

class ResourcesBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }

    void SetUp() override
    {
        using namespace ResourcesBindingsTest;
        m_Previous = GetManagerFromContext(ManagerContext::kResourceManager);
        m_Manager = static_cast<ResourceManager*>(Produce(kResourceManagerClassID));
        SetManagerPtrInContext(ManagerContext::kResourceManager, m_Manager);
        m_Stone = static_cast<TextAsset*>(Produce(kTextAssetClassID));
        m_Wood = static_cast<TextAsset*>(Produce(kTextAssetClassID));
        m_Accented = static_cast<TextAsset*>(Produce(kTextAssetClassID));
        m_Holder = &NewGameObject("Holder");
        ResourceManager::Container& container = m_Manager->GetContainer();
        container.insert({"textures/stone", PPtr<Object>(m_Stone)});
        container.insert({"textures/stone", PPtr<Object>(m_Holder)});
        container.insert({"texturesextra/wood", PPtr<Object>(m_Wood)});
        // Only A to Z are lowered: the stored key keeps its capital E acute.
        container.insert({"caf\xC3\x89", PPtr<Object>(m_Accented)});
        container.insert({"empty", PPtr<Object>()});
    }

    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kResourceManager, m_Previous);
        for (Object* object : {static_cast<Object*>(m_Stone), static_cast<Object*>(m_Wood), static_cast<Object*>(m_Accented),
                               static_cast<Object*>(m_Holder), static_cast<Object*>(m_Manager)})
            Scripting::DestroyObjectFromScriptingImmediate(object);
    }

    Object* m_Previous = nullptr;
    ResourceManager* m_Manager = nullptr;
    TextAsset* m_Stone = nullptr;
    TextAsset* m_Wood = nullptr;
    TextAsset* m_Accented = nullptr;
    Vezod::GameObject* m_Holder = nullptr;
};

TEST_F(ResourcesBindings, LoadFindsTheFirstEntryOfTheTypeUnderTheLowerCasePath)
{
    using namespace ResourcesBindingsTest;
    const std::string stone = Named("TextAsset", m_Stone);
    const std::string transform = Named("Transform", m_Holder->QueryComponentTransform());
    struct Case
    {
        const char* path;
        const char* type;
        std::string expected;
    } cases[] = {
        {"Textures/STONE", "TextAsset", stone},
        {"textures/stone", "Object", stone},
        {"textures/stone", "GameObject", Named("GameObject", m_Holder)},
        {"textures/stone", "Transform", transform},
        {"textures/stone", "Texture2D", "null"},
        {"CAF\xC3\x89", "TextAsset", Named("TextAsset", m_Accented)},
        {"caf\xC3\xA9", "TextAsset", "null"},
        {"textures", "TextAsset", "null"},
        {"empty", "Object", "null"},
        {"missing", "Object", "null"},
        {"textures/stone", nullptr, "<exception>NullReferenceException:(null)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CallProbe("ResourcesLoad", Text(c.path), TypeNamed(c.type))) << c.path << " " << (c.type ? c.type : "null");
}

TEST_F(ResourcesBindings, LoadAllMatchesWholePathComponentsInContainerOrder)
{
    using namespace ResourcesBindingsTest;
    const std::string stone = Named("TextAsset", m_Stone);
    struct Case
    {
        const char* path;
        const char* type;
        std::string expected;
    } cases[] = {
        // "texturesextra" does not lie inside "textures".
        {"TEXTURES", "TextAsset", "Object[1] " + stone},
        {"textures/", "TextAsset", "Object[1] " + stone},
        {"", "TextAsset", "Object[3] " + Named("TextAsset", m_Accented) + " " + stone + " " + Named("TextAsset", m_Wood)},
        {"textures", "Transform", "Object[1] " + Named("Transform", m_Holder->QueryComponentTransform())},
        {"textures", "Object", "Object[2] " + stone + " " + Named("GameObject", m_Holder)},
        {"missing", "Object", "Object[0]"},
        {nullptr, "TextAsset", "<exception>ArgumentException:Input path is null."},
        {"textures", nullptr, "<exception>NullReferenceException:(null)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CallProbe("ResourcesLoadAll", Text(c.path), TypeNamed(c.type))) << (c.path ? c.path : "null");
}

TEST_F(ResourcesBindings, LoadAsyncOfAnUnknownPathIsDoneAtOnceAndKeepsWhatWasAsked)
{
    using namespace ResourcesBindingsTest;
    // The path as given, not lowered: scripts read it back from the request.
    EXPECT_EQ("Missing/Thing,TextAsset,True", CallProbe("ResourcesLoadAsync", Text("Missing/Thing"), TypeNamed("TextAsset")));
}

TEST_F(ResourcesBindings, BuiltinResourceWithoutTypeRaisesAndUnloadOfNullIsHarmless)
{
    EXPECT_EQ("<exception>NullReferenceException:(null)", CallProbe("ResourcesBuiltinNullType"));
    EXPECT_EQ("unloaded", CallProbe("ResourcesUnloadNull"));
}

namespace CursorBindingsTest
{
// The window shell's screen manager keeps the cursor state; this one keeps just
// that, so the test sees what the calls hand over.
class RecordingScreenManager : public ScreenManager
{
public:
    bool GetShowCursor() const override { return show; }
    void SetShowCursor(bool value) override { show = value; ++calls; }
    CursorLockMode GetLockCursor() const override { return lock; }
    void SetLockCursor(CursorLockMode value) override { lock = value; ++calls; }
    void SetCursor(Object* texture, const Vector2f& hotSpot, int mode) override
    {
        cursorTexture = texture;
        cursorHotSpot = hotSpot;
        cursorMode = mode;
    }
    int GetWidth() const override { return 640; }
    int GetHeight() const override { return 480; }

    bool show = true;
    CursorLockMode lock = kCursorNone;
    int calls = 0;
    Object* cursorTexture = reinterpret_cast<Object*>(1);
    Vector2f cursorHotSpot;
    int cursorMode = -1;
};

ScreenManager* MakeRecordingScreenManager()
{
    return new RecordingScreenManager();
}
}  // namespace CursorBindingsTest

class CursorBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }

    void SetUp() override
    {
        m_HadScreenManager = GetScreenManagerPtr() != nullptr;
        if (m_HadScreenManager)
            ReleaseScreenManager();
        SetScreenManagerFactory(&CursorBindingsTest::MakeRecordingScreenManager);
        InitScreenManager();
    }

    void TearDown() override
    {
        ReleaseScreenManager();
        SetScreenManagerFactory(nullptr);
        if (m_HadScreenManager)
            InitScreenManager();
    }

    static MonoObject* Boxed(bool value)
    {
        MonoBoolean flag = value ? 1 : 0;
        return mono_value_box(mono_domain_get(), mono_get_boolean_class(), &flag);
    }
    static MonoObject* Boxed(int value) { return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value); }

    bool m_HadScreenManager = false;
};

TEST_F(CursorBindings, VisibilityAndLockStateGoToTheScreenManager)
{
    auto& screen = static_cast<CursorBindingsTest::RecordingScreenManager&>(GetScreenManager());
    EXPECT_EQ("False,Confined", CallProbe("CursorState", Boxed(false), Boxed(2)));
    EXPECT_FALSE(screen.show);
    EXPECT_EQ(kCursorConfined, screen.lock);
    EXPECT_EQ("True,Locked", CallProbe("CursorState", Boxed(true), Boxed(1)));
    EXPECT_TRUE(screen.show);
    EXPECT_EQ(kCursorLocked, screen.lock);
    EXPECT_EQ(4, screen.calls);
}

TEST_F(CursorBindings, CursorImageHandsOverHotSpotAndModeAndNullForNoTexture)
{
    auto& screen = static_cast<CursorBindingsTest::RecordingScreenManager&>(GetScreenManager());
    EXPECT_EQ("set", CallProbe("CursorImage", nullptr, Boxed(1)));
    EXPECT_EQ(nullptr, screen.cursorTexture);
    EXPECT_EQ(3.0f, screen.cursorHotSpot.x);
    EXPECT_EQ(4.5f, screen.cursorHotSpot.y);
    EXPECT_EQ(1, screen.cursorMode);
}

// A texture the engine made: the screen manager gets the object itself with
// the hot spot and mode; once the texture is destroyed the same call gives the
// default cursor back.
TEST_F(CursorBindings, ATextureReachesTheScreenManagerUntilItIsDestroyed)
{
    auto& screen = static_cast<CursorBindingsTest::RecordingScreenManager&>(GetScreenManager());
    Object* texture = NewTexture2D("Pointer");
    ASSERT_NE(nullptr, texture);
    ASSERT_EQ(kTexture2DClassID, texture->GetClassID());
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(texture);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_STREQ("Texture2D", mono_class_get_name(mono_object_get_class(wrapper)));
    for (int mode : {0, 1})
    {
        screen.cursorTexture = nullptr;
        EXPECT_EQ("set", CallProbe("CursorImage", wrapper, Boxed(mode)));
        EXPECT_EQ(texture, screen.cursorTexture) << mode;
        EXPECT_EQ(3.0f, screen.cursorHotSpot.x);
        EXPECT_EQ(4.5f, screen.cursorHotSpot.y);
        EXPECT_EQ(mode, screen.cursorMode);
    }
    const int instanceID = texture->GetInstanceID();
    EXPECT_EQ("destroyed,set", CallProbe("CursorImageAfterDestroy", wrapper, Boxed(0)));
    EXPECT_EQ(nullptr, Object::IDToPointer(instanceID));
    EXPECT_EQ(nullptr, screen.cursorTexture);
}

// The game's own resource catalogue: "mainData" and "sharedassets0.assets" of
// the tests' data folder, written by the data-folder builder at build time and
// loaded as the player loads its global managers. The assets are text assets
// whose texts name them.
namespace ResourcesDataFolderTest
{
const char* const kAssets = "sharedassets0.assets";

enum : int64_t
{
    kStone = 1,
    kMoss,
    kWood,
    kPebble,
    kVase,
    kFlower,
    kLeaf,
    kStem,
    kLoose,
    kKept,
};

int AssetID(int64_t local)
{
    return GetPersistentManager().GetInstanceIDFromPathAndFileID(kAssets, local);
}

bool InMemory(int64_t local)
{
    return Object::IDToPointer(AssetID(local)) != nullptr;
}

MonoObject* Text(const char* text)
{
    return ResourcesBindingsTest::Text(text);
}

void LoadCatalogue()
{
    ASSERT_EQ("", PlayerLoadGlobalManagers("mainData", 1u << ManagerContext::kResourceManager));
    ASSERT_NE(nullptr, GetResourceManager());
}

// Each test starts with nothing of the data folder in memory.
void UnloadDataFolder()
{
    if (ResourceManager* manager = GetResourceManager())
        UnloadObject(manager);
    SetManagerPtrInContext(ManagerContext::kResourceManager, nullptr);
    for (int64_t local = kStone; local <= kKept; ++local)
    {
        if (Object* object = Object::IDToPointer(AssetID(local)))
            UnloadObject(object);
    }
    GetPersistentManager().UnloadStream("mainData");
    GetPersistentManager().UnloadStream(kAssets);
}

// UnloadUnusedAssets frees every unreferenced object of the process, so it runs
// in a process of its own: a script keeps one resource in a static field and
// drops another; the operation completes and takes only the dropped one.
bool UnloadUnusedAssetsKeepsWhatAScriptHolds()
{
    StartBindingsPersistence();
    LoadCatalogue();
    std::string started = CallProbe("ResourcesUnloadStart");
    if (started != "a-script-holds-me,nobody-holds-me,True" || !InMemory(kLoose) || !InMemory(kKept))
    {
        fprintf(stderr, "before the unload: %s, loose %d, kept %d\n", started.c_str(), InMemory(kLoose), InMemory(kKept));
        return false;
    }
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    const bool looseGone = !InMemory(kLoose);
    const bool keptStays = InMemory(kKept);
    // Loading the dropped one again reads it back from its file.
    std::string finished = CallProbe("ResourcesUnloadFinish");
    if (!looseGone || !keptStays || finished != "True,1,a-script-holds-me,nobody-holds-me")
    {
        fprintf(stderr, "after the unload: loose gone %d, kept %d, %s\n", looseGone, keptStays, finished.c_str());
        return false;
    }
    return true;
}
}  // namespace ResourcesDataFolderTest

class ResourcesFromDataFolder : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsPersistence(); }

    void SetUp() override
    {
        m_Previous = GetManagerFromContext(ManagerContext::kResourceManager);
        ResourcesDataFolderTest::LoadCatalogue();
    }

    void TearDown() override
    {
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        ResourcesDataFolderTest::UnloadDataFolder();
        SetManagerPtrInContext(ManagerContext::kResourceManager, m_Previous);
    }

    Object* m_Previous = nullptr;
};

// What the builder wrote comes back through the player's reader: keys lowered
// (the command line said "Textures/Stone"), each in its file, and the records
// of what an asset needs.
TEST_F(ResourcesFromDataFolder, TheBuiltCatalogueComesBackAsWritten)
{
    using namespace ResourcesDataFolderTest;
    ResourceManager& manager = *GetResourceManager();
    std::string keys;
    for (ResourceManager::Container::const_iterator it = manager.GetAll().first; it != manager.GetAll().second; ++it)
        keys += it->first + " ";
    EXPECT_EQ("async/leaf deps/vase textures/more/wood textures/moss textures/stone texturesextra/pebble unload/kept unload/loose ", keys);
    ResourceManager::Range stone = manager.GetPathRange("textures/stone");
    ASSERT_NE(stone.first, stone.second);
    EXPECT_EQ(AssetID(kStone), stone.first->second.GetInstanceID());
    ASSERT_EQ(3u, manager.GetDependentAssets().size());
    dynamic_array<int> needed(kMemTempAlloc);
    manager.FindDependencies(AssetID(kVase), needed);
    ASSERT_EQ(2u, needed.size());
    EXPECT_EQ(AssetID(kVase), needed[0]);
    EXPECT_EQ(AssetID(kFlower), needed[1]);
}

// By path and type from a script: the path in any case, the type's filter, the
// typed overloads; the asset's recorded dependency is loaded with it.
TEST_F(ResourcesFromDataFolder, ScriptsLoadByPathAndType)
{
    using namespace ResourcesDataFolderTest;
    ASSERT_FALSE(InMemory(kVase));
    ASSERT_FALSE(InMemory(kFlower));
    EXPECT_EQ("clay", CallProbe("ResourcesLoadText", Text("Deps/Vase"), ResourcesBindingsTest::TypeNamed("TextAsset")));
    EXPECT_TRUE(InMemory(kFlower)) << "the dependency is loaded before the asset is handed out";
    const struct
    {
        const char* path;
        const char* type;
        const char* expected;
    } cases[] = {
        {"TEXTURES/STONE", "TextAsset", "granite"},
        {"textures/more/wood", "Object", "oak"},
        {"textures/stone", "Texture2D", "null"},
        {"textures", "TextAsset", "null"},
        {"textures/flower", "TextAsset", "null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, CallProbe("ResourcesLoadText", Text(c.path), ResourcesBindingsTest::TypeNamed(c.type))) << c.path << " " << c.type;
    EXPECT_EQ("green,green", CallProbe("ResourcesLoadTyped", Text("textures/moss")));
}

// A folder: every asset below it on a path-component boundary, in catalogue
// order; "texturesextra" is not inside "textures".
TEST_F(ResourcesFromDataFolder, ScriptsLoadAFolder)
{
    using namespace ResourcesDataFolderTest;
    EXPECT_EQ("oak,green,granite", CallProbe("ResourcesLoadAllTexts", Text("Textures"), ResourcesBindingsTest::TypeNamed("TextAsset")));
    EXPECT_EQ("oak", CallProbe("ResourcesLoadAllTexts", Text("textures/more/"), ResourcesBindingsTest::TypeNamed("Object")));
    EXPECT_EQ("", CallProbe("ResourcesLoadAllTexts", Text("textures"), ResourcesBindingsTest::TypeNamed("Texture2D")));
}

// In the background: the loading thread reads the asset and what it needs, the
// main thread integrates them frame by frame; progress only rises, and the
// request then hands out the asset it loaded.
TEST_F(ResourcesFromDataFolder, LoadAsyncCompletesThroughTheLoadingThread)
{
    using namespace ResourcesDataFolderTest;
    ASSERT_FALSE(InMemory(kLeaf));
    ASSERT_FALSE(InMemory(kStem));
    EXPECT_EQ("True,False", CallProbe("ResourcesAsyncStart", Text("Async/Leaf")));
    // Frames until it is done, bounded by time rather than by a count of
    // frames, which a loaded machine could use up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<float> progress;
    for (;;)
    {
        std::string state = CallProbe("ResourcesAsyncPoll");
        progress.push_back(std::stof(state.substr(state.find(',') + 1)));
        if (state.compare(0, 4, "True") == 0)
            break;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the load did not finish";
        GetPreloadManager().UpdatePreloading();
        std::this_thread::yield();
    }
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_LE(progress[i - 1], progress[i]);
    EXPECT_EQ(1.0f, progress.back());
    // Loaded by the operation, not by the request's asset.
    EXPECT_TRUE(InMemory(kLeaf));
    EXPECT_TRUE(InMemory(kStem));
    EXPECT_EQ("True,1,maple", CallProbe("ResourcesAsyncFinish"));
}

TEST(ResourcesUnloadUnused, KeepsWhatAScriptHoldsAndUnloadsTheRest)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool passed = ResourcesDataFolderTest::UnloadUnusedAssetsKeepsWhatAScriptHolds();
            fflush(stdout);
            fflush(stderr);
            std::_Exit(passed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
