/*
 * Prepares the class registry once per process and gives each renderer test a clean shared scene.
 * The fixture remembers the game objects it makes by instance id, and TearDown destroys those that
 * still exist before it empties the scene's and the renderers' shared lists. Node counts are
 * checked at both ends, so a leak shows up in the test that caused it.
 */
#include "Tests/Renderers/RendererTestSupport.h"

#include <cstdarg>

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Tests/Support/LogCapture.h"

// Declared here rather than through its header, whose primitive-shape names
// clash with the device layer's primitive topologies.
Vezod::GameObject* CreateGameObjectWithVAList(const char* name, const char* firstComponentName, va_list componentNames);

VEZOD_IMPLEMENT_OBJECT_CLASS(TestBoxRenderer, kObjectClassFlagsNone)

namespace
{
void (*s_RegisterHandlers)() = nullptr;
}

// Only stores the pointer; once the environment is ready, a later call has no effect.
void SetRendererTestHandlerRegistration(void (*registerHandlers)())
{
    s_RegisterHandlers = registerHandlers;
}

void EnsureRendererTestEnvironment()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    s_Ready = true;
    RegisterInitializeClassCallback(kTestBoxRendererClassID, &TestBoxRenderer::RegisterClass, nullptr, nullptr, nullptr);
    RegisterAllClasses();
    Object::InitializeAllClasses();
    // Captures what is logged until the function returns.
    LogCapture quiet;
    Vezod::GameObject::InitializeMessageIdentifiers();
    InitializeRendererClasses();
    if (s_RegisterHandlers != nullptr)
        s_RegisterHandlers();
    Vezod::GameObject::InitializeMessageHandlers();
}

void RendererTest::SetUp()
{
    ASSERT_EQ(Scene().GetNodeCount(), 0) << "a previous test left nodes in the scene";
}

void RendererTest::TearDown()
{
    // Ids are stored instead of pointers because a test may have destroyed an object itself; its
    // id then finds nothing and is skipped.
    for (int id : m_GameObjects)
        if (Object* object = Object::IDToPointer(id))
            DestroyGameObjectHierarchy(*static_cast<Vezod::GameObject*>(object));
    m_GameObjects.clear();
    Scene().ClearIntermediateRenderers();
    Scene().RecalculateDirtyBounds();
    Renderer::GetRenderersToUpdate().clear();
    Renderer::GetNextFrameUpdateRenderers().clear();
    EXPECT_EQ(Scene().GetNodeCount(), 0) << "destroyed renderers left nodes in the scene";
}

Vezod::GameObject& RendererTest::MakeGameObject(const char* firstComponent, ...)
{
    va_list names;
    va_start(names, firstComponent);
    Vezod::GameObject* gameObject = CreateGameObjectWithVAList("Test", firstComponent, names);
    va_end(names);
    m_GameObjects.push_back(gameObject->GetInstanceID());
    return *gameObject;
}

TestBoxRenderer& RendererTest::MakeBoxRenderer(bool active)
{
    Vezod::GameObject& gameObject = MakeGameObject("Transform", nullptr);
    // Deactivated before the component is added, so the renderer never sees an active game object.
    if (!active)
        gameObject.Deactivate(Vezod::kNormalDeactivate);
    std::string error;
    Vezod::Component* component = AddComponent(gameObject, kTestBoxRendererClassID, nullptr, &error);
    EXPECT_NE(component, nullptr) << error;
    return *static_cast<TestBoxRenderer*>(component);
}

void RendererTest::Destroy(Vezod::GameObject& gameObject)
{
    DestroyGameObjectHierarchy(gameObject);
}
