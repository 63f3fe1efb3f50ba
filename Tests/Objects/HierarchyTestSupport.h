// Components and a fixture shared by the activation, consistency and
// adding-components tests.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Objects/GameObjectTestSupport.h"

// Test classes take IDs the fixed table leaves free.
constexpr ClassIDType kTestRecordingComponentClassID = static_cast<ClassIDType>(288);
constexpr ClassIDType kTestStandInComponentClassID = static_cast<ClassIDType>(289);

// Records its awakes and deactivations, labelled, in one shared log; can run an
// action from inside Deactivate.
class TestRecordingComponent : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(TestRecordingComponent, Vezod::Component)

public:
    TestRecordingComponent(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Vezod::DeactivateOperation operation) override;

    std::string label;
    void (*onDeactivate)(TestRecordingComponent& self) = nullptr;
    void* userData = nullptr;

    static std::vector<std::string> s_Log;
};

// A component that reports the class ID it is told to, so that a game object can
// hold entries of engine classes whose code this player does not have yet.
class TestStandInComponent : public Vezod::Component
{
public:
    typedef Vezod::Component Super;
    static constexpr ClassIDType kClassID = kTestStandInComponentClassID;
    static ClassIDType GetClassIDStatic() { return kClassID; }
    static const char* GetClassStringStatic() { return "TestStandInComponent"; }
    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode);
    static void RegisterClass();
    int GetClassIDVirtualInternal() const override { return m_PretendClassID; }

    TestStandInComponent(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}
    void PretendToBe(int classID);

private:
    int m_PretendClassID = kTestStandInComponentClassID;
};

// Destroys after each test every game object it made, with whatever components
// they hold then, and every extra object it was told about that is still alive.
class HierarchyTestFixture : public ObjectTestFixture
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    Vezod::GameObject& MakeGameObject(const char* name, bool active = true);
    // A game object with a Transform at index 0.
    Vezod::GameObject& MakeGameObjectWithTransform(const char* name, bool active = true);
    TestRecordingComponent& AddRecorder(Vezod::GameObject& gameObject, const char* label);
    // An entry of classID on the game object, attached without messages.
    TestStandInComponent& AddStandIn(Vezod::GameObject& gameObject, int classID);
    template<class T>
    T& Make()
    {
        T* object = ProduceObject<T>();
        Track(object);
        return *object;
    }
    void Track(Object* object) { m_Extra.push_back(object->GetInstanceID()); }
    // Links child under parent directly, without the hierarchy code's messages.
    static void LinkChild(Transform& parent, Transform& child);

private:
    std::vector<int> m_GameObjects;
    std::vector<int> m_Extra;
};
