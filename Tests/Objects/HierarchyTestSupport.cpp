#include "Tests/Objects/HierarchyTestSupport.h"

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObjectManager.h"
#include "Runtime/Objects/ObjectClassImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(TestRecordingComponent, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_CLASS(TestStandInComponent, kObjectClassFlagsNone)

std::vector<std::string> TestRecordingComponent::s_Log;

void TestRecordingComponent::AwakeFromLoad(AwakeFromLoadMode mode)
{
    s_Log.push_back(Format("awake %s %d", label.c_str(), static_cast<int>(mode)));
}

void TestRecordingComponent::Deactivate(Vezod::DeactivateOperation operation)
{
    s_Log.push_back(Format("deactivate %s %d", label.c_str(), static_cast<int>(operation)));
    if (onDeactivate != nullptr)
        onDeactivate(*this);
}

void TestStandInComponent::PretendToBe(int classID)
{
    m_PretendClassID = classID;
    Object::CalculateCachedClassID(this);
}

void HierarchyTestFixture::SetUpTestSuite()
{
    static bool s_Registered = false;
    EnsureGameObjectTestEnvironment();
    if (!s_Registered)
    {
        s_Registered = true;
        RegisterInitializeClassCallback(kTestRecordingComponentClassID, &TestRecordingComponent::RegisterClass, nullptr, nullptr, nullptr);
        RegisterInitializeClassCallback(kTestStandInComponentClassID, &TestStandInComponent::RegisterClass, nullptr, nullptr, nullptr);
        Object::InitializeAllClasses();
    }
    Vezod::GameObjectManager::StaticInitialize();
}

void HierarchyTestFixture::SetUp()
{
    ObjectTestFixture::SetUp();
    TestRecordingComponent::s_Log.clear();
}

void HierarchyTestFixture::TearDown()
{
    for (int id : m_GameObjects)
    {
        Vezod::GameObject* gameObject = static_cast<Vezod::GameObject*>(Object::IDToPointer(id));
        if (gameObject == nullptr)
            continue;
        while (gameObject->GetComponentCount() > 0)
        {
            // A component listed here but owned elsewhere is its owner's to destroy.
            Vezod::Component* component = gameObject->GetComponentPtrAtIndex(0);
            Vezod::GameObject* owner = component->GetGameObjectPtr();
            if (owner == gameObject)
                Vezod::GameObject::RemoveComponentFromGameObjectInternal(*component);
            else
                gameObject->RemoveComponentAtIndex(0);
            if (owner == gameObject || owner == nullptr)
                DestroySingleObject(component);
        }
        DestroySingleObject(gameObject);
    }
    for (int id : m_Extra)
        DestroySingleObject(Object::IDToPointer(id));
    m_GameObjects.clear();
    m_Extra.clear();
    ObjectTestFixture::TearDown();
}

Vezod::GameObject& HierarchyTestFixture::MakeGameObject(const char* name, bool active)
{
    Vezod::GameObject* gameObject = ProduceObject<Vezod::GameObject>();
    gameObject->SetName(name);
    gameObject->SetSelfActiveInternal(active);
    m_GameObjects.push_back(gameObject->GetInstanceID());
    return *gameObject;
}

Vezod::GameObject& HierarchyTestFixture::MakeGameObjectWithTransform(const char* name, bool active)
{
    Vezod::GameObject& gameObject = MakeGameObject(name, active);
    Transform* transform = ProduceObject<Transform>();
    Vezod::GameObject::AddComponentInternal(gameObject, *transform);
    return gameObject;
}

TestRecordingComponent& HierarchyTestFixture::AddRecorder(Vezod::GameObject& gameObject, const char* label)
{
    TestRecordingComponent* component = ProduceObject<TestRecordingComponent>();
    component->label = label;
    Vezod::GameObject::AddComponentInternal(gameObject, *component);
    return *component;
}

TestStandInComponent& HierarchyTestFixture::AddStandIn(Vezod::GameObject& gameObject, int classID)
{
    TestStandInComponent* component = ProduceObject<TestStandInComponent>();
    component->PretendToBe(classID);
    Vezod::GameObject::AddComponentInternal(gameObject, *component);
    return *component;
}

void HierarchyTestFixture::LinkChild(Transform& parent, Transform& child)
{
    parent.GetChildrenInternal().push_back(&child);
    child.SetParentInternal(&parent);
}
