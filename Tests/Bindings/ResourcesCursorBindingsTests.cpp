// Resources lookups by path and type against a catalogue registered in
// process: the lower-casing of the path, the component of a game object found
// for a component type, the path-component boundary of LoadAll and the
// exceptions of null arguments. Then the cursor state as it reaches the
// screen manager.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/Assets/TextAsset.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/Screen/ScreenManager.h"
#include "Runtime/Serialization/ResourceManager.h"
#include "Tests/Bindings/BindingsTestSupport.h"

namespace ResourcesBindingsTest
{
Object* Produce(int classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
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
