/*
 * Prepares the process-wide class and message tables for the game-object tests and tracks the
 * objects each test creates. EnsureGameObjectTestEnvironment does the registration once; after
 * that, handlers append what they receive to g_ReceivedMessages and behaviours append to
 * s_UpdateLog. The fixture clears both logs before a test, and afterwards detaches components
 * before destroying anything.
 */
#include "Tests/Objects/GameObjectTestSupport.h"

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Tests/Support/LogCapture.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(TestHandlerComponent, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_CLASS(TestInheritingComponent, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_CLASS(TestScriptComponent, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_CLASS(TestMismatchComponent, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_CLASS(TestSilentComponent, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_CLASS(TestUpdateBehaviour, kObjectClassFlagsNone)

std::vector<ReceivedMessage> g_ReceivedMessages;
// Filled once during environment setup and not cleared between tests, so any later test can
// inspect it.
std::vector<std::string> g_MessageSetupErrors;
std::vector<std::string> TestUpdateBehaviour::s_UpdateLog;

void TestUpdateBehaviour::FixedUpdate()
{
    s_UpdateLog.push_back("fixed " + label);
}

void TestUpdateBehaviour::LateUpdate()
{
    s_UpdateLog.push_back("late " + label);
}

void TestUpdateBehaviour::Update()
{
    // Logged before the action runs, so entries caused by the action follow this one.
    s_UpdateLog.push_back(label);
    if (onUpdate != nullptr)
        onUpdate(*this);
}

static void Record(void* receiver, int messageID, MessageData& data)
{
    // The handler gets a void pointer, so it is cast to Object first and only then to a derived
    // class, as the functions below do.
    Object* object = static_cast<Object*>(receiver);
    g_ReceivedMessages.push_back({object, Vezod::GameObject::GetMessageHandler().MessageIDToName(messageID), data.data});
}

static void HandlerComponentReceive(void* receiver, int messageID, MessageData& data)
{
    Record(receiver, messageID, data);
    // Also valid for TestInheritingComponent, which derives from this class and uses the same
    // handler.
    TestHandlerComponent& self = *static_cast<TestHandlerComponent*>(static_cast<Object*>(receiver));
    if (self.onMessage != nullptr)
        self.onMessage(self);
}

static bool ScriptCanHandle(void* receiver, int, MessageData&)
{
    // Read at each query, so a test can switch the answer between messages.
    return static_cast<TestScriptComponent*>(static_cast<Object*>(receiver))->canHandle;
}

static void RegisterTestClassCallbacks()
{
    RegisterInitializeClassCallback(kTestHandlerComponentClassID, &TestHandlerComponent::RegisterClass, nullptr, nullptr, nullptr);
    RegisterInitializeClassCallback(kTestInheritingComponentClassID, &TestInheritingComponent::RegisterClass, nullptr, nullptr, nullptr);
    RegisterInitializeClassCallback(kTestScriptComponentClassID, &TestScriptComponent::RegisterClass, nullptr, nullptr, nullptr);
    RegisterInitializeClassCallback(kTestMismatchComponentClassID, &TestMismatchComponent::RegisterClass, nullptr, nullptr, nullptr);
    RegisterInitializeClassCallback(kTestSilentComponentClassID, &TestSilentComponent::RegisterClass, nullptr, nullptr, nullptr);
    RegisterInitializeClassCallback(kTestUpdateBehaviourClassID, &TestUpdateBehaviour::RegisterClass, nullptr, nullptr, nullptr);
}

static void RegisterTestHandlers()
{
    using Vezod::GameObject;
    GameObject::RegisterMessageHandler(kTestHandlerComponentClassID, kLayerChanged, HandlerComponentReceive, 0);
    GameObject::RegisterMessageHandler(kTestHandlerComponentClassID, kDidAddComponent, HandlerComponentReceive, kComponentClassID);
    GameObject::RegisterMessageHandler(kTestHandlerComponentClassID, kDidRemoveComponent, HandlerComponentReceive, kComponentClassID);
    GameObject::RegisterAllMessagesHandler(kTestScriptComponentClassID, Record, ScriptCanHandle);
    // The same message is registered above with kComponentClassID, so the parameter types
    // disagree.
    GameObject::RegisterMessageHandler(kTestMismatchComponentClassID, kDidAddComponent, Record, kMessageParameterInt);
}

void EnsureGameObjectTestEnvironment()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    // Set before the work, so later calls return at once and nothing is registered twice.
    s_Ready = true;
    RegisterTestClassCallbacks();
    EnsureTestClassesRegistered();
    // Another suite may have built the registry already: registering again adds
    // the classes above and rebuilds the derivation table.
    Object::InitializeAllClasses();

    // Covers the three message steps, whose order matters: identifiers are numbered first, then
    // handlers are registered, then the tables are built from them.
    LogCapture capture;
    Vezod::GameObject::InitializeMessageIdentifiers();
    RegisterTestHandlers();
    Vezod::GameObject::InitializeMessageHandlers();
    g_MessageSetupErrors = capture.Errors();

    // The managers may exist already from another suite, in which case they are kept.
    if (s_instanceBehaviourManager == nullptr)
        Behaviour::InitializeClass();
}

void GameObjectTestFixture::SetUp()
{
    ObjectTestFixture::SetUp();
    g_ReceivedMessages.clear();
    TestUpdateBehaviour::s_UpdateLog.clear();
}

void GameObjectTestFixture::TearDown()
{
    for (Vezod::GameObject* gameObject : m_GameObjects)
    {
        // Index 0 is removed until the list is empty. Removal is given only the component, so with
        // a different owner this list might never shrink; the check reports that and leaves the
        // loop.
        while (gameObject->GetComponentCount() > 0)
        {
            Vezod::Component& component = *gameObject->GetComponentPtrAtIndex(0);
            if (component.GetGameObjectPtr() != gameObject)
            {
                ADD_FAILURE() << "a game object lists a component it does not own";
                break;
            }
            Vezod::GameObject::RemoveComponentFromGameObjectInternal(component);
        }
        DestroySingleObject(gameObject);
    }
    // Includes components that were never attached. Both lists hold raw pointers, so a test must
    // not destroy these objects itself.
    for (Object* component : m_Components)
        DestroySingleObject(component);
    m_GameObjects.clear();
    m_Components.clear();
    ObjectTestFixture::TearDown();
}

Vezod::GameObject& GameObjectTestFixture::MakeGameObject(bool active)
{
    Vezod::GameObject* gameObject = ProduceObject<Vezod::GameObject>();
    // Sets only the object's own active flag; no Transform is added here, so tests start from an
    // empty component list.
    gameObject->SetSelfActiveInternal(active);
    m_GameObjects.push_back(gameObject);
    return *gameObject;
}
