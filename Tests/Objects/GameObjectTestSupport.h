// Components, behaviours and a fixture shared by the game-object, message and
// behaviour tests.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Tests/Objects/ObjectTestSupport.h"

// Test classes take IDs the fixed table leaves free.
constexpr ClassIDType kTestHandlerComponentClassID = static_cast<ClassIDType>(304);
constexpr ClassIDType kTestInheritingComponentClassID = static_cast<ClassIDType>(305);
constexpr ClassIDType kTestScriptComponentClassID = static_cast<ClassIDType>(306);
constexpr ClassIDType kTestUpdateBehaviourClassID = static_cast<ClassIDType>(307);
constexpr ClassIDType kTestMismatchComponentClassID = static_cast<ClassIDType>(308);
constexpr ClassIDType kTestSilentComponentClassID = static_cast<ClassIDType>(309);

// One call a test component received.
struct ReceivedMessage
{
    Object* receiver;
    std::string message;
    intptr_t data;
};

// Handles "OnLayersChanged", "OnDidAddComponent" and "OnDidRemoveComponent".
// A test can hand it an action to run from inside its handler.
class TestHandlerComponent : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(TestHandlerComponent, Vezod::Component)

public:
    TestHandlerComponent(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override { awakeModes.push_back(mode); }
    uint32_t CalculateSupportedMessages() override { return supportedMask; }
    void SupportedMessagesDidChange(int mask) override { maskChanges.push_back(mask); }
    void WillDestroyComponent() override { ++willDestroyCalls; }
    void SetHideFlags(int flags) override
    {
        Vezod::Component::SetHideFlags(flags);
        hideFlagsReceived.push_back(flags);
    }

    std::vector<int> awakeModes;
    std::vector<int> maskChanges;
    std::vector<int> hideFlagsReceived;
    uint32_t supportedMask = 0;
    int willDestroyCalls = 0;
    void (*onMessage)(TestHandlerComponent& self) = nullptr;
};

// Registers no handler of its own: it inherits its base's.
class TestInheritingComponent : public TestHandlerComponent
{
    VEZOD_DECLARE_OBJECT_CLASS(TestInheritingComponent, TestHandlerComponent)

public:
    TestInheritingComponent(MemLabelId label, ObjectCreationMode mode) : TestHandlerComponent(label, mode) {}
};

// Has a catch-all handler, as script behaviours do; its can-handle function
// answers canHandle.
class TestScriptComponent : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(TestScriptComponent, Vezod::Component)

public:
    TestScriptComponent(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}
    bool canHandle = true;
};

// Registers a handler for "OnDidAddComponent" with an integer parameter type.
class TestMismatchComponent : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(TestMismatchComponent, Vezod::Component)

public:
    TestMismatchComponent(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}
};

// Handles nothing.
class TestSilentComponent : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(TestSilentComponent, Vezod::Component)

public:
    TestSilentComponent(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}
};

// A behaviour in the behaviour manager under a chosen key; records its updates in
// a shared log and can run an action from inside its Update.
class TestUpdateBehaviour : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(TestUpdateBehaviour, Behaviour)

public:
    TestUpdateBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), node(this) {}

    void AddToManager() override { GetBehaviourManager().AddBehaviour(node, key); }
    void RemoveFromManager() override { GetBehaviourManager().RemoveBehaviour(node); }
    void Update() override;
    // Recorded as "fixed <label>" and "late <label>".
    void FixedUpdate() override;
    void LateUpdate() override;

    BehaviourListNode node;
    int key = 0;
    std::string label;
    void (*onUpdate)(TestUpdateBehaviour& self) = nullptr;
    void* userData = nullptr;

    static std::vector<std::string> s_UpdateLog;
};

// Everything the handlers of the test classes received, in order.
extern std::vector<ReceivedMessage> g_ReceivedMessages;
// Errors logged while the message tables were built.
extern std::vector<std::string> g_MessageSetupErrors;

// Registers the classes (once per process), numbers the messages, registers the
// test handlers, builds the tables and creates the behaviour managers.
void EnsureGameObjectTestEnvironment();

class GameObjectTestFixture : public ObjectTestFixture
{
protected:
    static void SetUpTestSuite() { EnsureGameObjectTestEnvironment(); }
    void SetUp() override;
    void TearDown() override;

    // A game object that is destroyed, with its components, after the test.
    Vezod::GameObject& MakeGameObject(bool active = true);
    template<class T>
    T& AddNew(Vezod::GameObject& gameObject)
    {
        T* component = MakeComponent<T>();
        gameObject.AddComponentInternal(component);
        return *component;
    }
    template<class T>
    T* MakeComponent()
    {
        T* component = ProduceObject<T>();
        m_Components.push_back(component);
        return component;
    }

private:
    std::vector<Vezod::GameObject*> m_GameObjects;
    std::vector<Object*> m_Components;
};
