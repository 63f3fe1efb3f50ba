// Stand-ins and a fixture shared by the destruction, scene, creation, finding
// and description tests.
//
// Stand-ins report the class ID of an engine class whose code this player does
// not have yet (Rigidbody, Camera, AssetBundle ...), so that the rules keyed on
// those classes can be exercised. They are made directly rather than through
// the registry, which knows those classes but cannot produce them.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Tests/Objects/HierarchyTestSupport.h"
#include "Tests/Support/LogCapture.h"

// Counts its destructions and remembers the thread of the last one.
class CountingStandIn : public TestStandInComponent
{
public:
    CountingStandIn(MemLabelId label, ObjectCreationMode mode) : TestStandInComponent(label, mode) {}
    ~CountingStandIn() override;
    static std::atomic<int> s_Destructions;
    static std::atomic<bool> s_DestroyedOffMainThread;
};

// A behaviour reporting another class ID (a Camera is a behaviour).
class BehaviourStandIn : public TestUpdateBehaviour
{
public:
    BehaviourStandIn(MemLabelId label, ObjectCreationMode mode) : TestUpdateBehaviour(label, mode) {}
    int GetClassIDVirtualInternal() const override { return m_PretendClassID; }
    void PretendToBe(int classID) { m_PretendClassID = classID; }
    int m_PretendClassID = kTestUpdateBehaviourClassID;
};

// A non-component object reporting another class ID (an AssetBundle).
class ObjectStandIn : public TestObject
{
public:
    ObjectStandIn(MemLabelId label, ObjectCreationMode mode) : TestObject(label, mode) {}
    int GetClassIDVirtualInternal() const override { return m_PretendClassID; }
    void PretendToBe(int classID) { m_PretendClassID = classID; }
    int m_PretendClassID = kTestObjectClassID;
};

// Allocated as the registry's factories do and given a run-time instance ID
// with the class ID the object reports.
template<class T>
T* MakeStandIn(int classID)
{
    void* memory = VEZOD_MALLOC_ALIGNED(kMemBaseObject, sizeof(T), 16);
    T* object = new (memory) T(kMemBaseObject, kCreateObjectDefault);
    object->PretendToBe(classID);
    Object::AllocateAndAssignInstanceID(object);
    return object;
}

// One logged message with the instance ID its entry carries.
struct LoggedEntry
{
    std::string message;
    int mode;
    int instanceID;
};

// While alive, records every logged message with its mode and instance ID and
// keeps it off the console.
class LogRecorder
{
public:
    LogRecorder();
    ~LogRecorder();
    const std::vector<LoggedEntry>& Entries() const { return s_Entries; }

private:
    static void Hook(const char* message, int, const char*, int, int mode, int instanceID, int, LogEntryCallback);
    static std::vector<LoggedEntry> s_Entries;
    LogCapture m_Capture;
};

// Runs the batch-delete thread for the test binary (stopped at exit), and waits
// after each test until it has deleted everything committed.
class DestructionTestFixture : public HierarchyTestFixture
{
protected:
    static void SetUpTestSuite();
    void TearDown() override;

    // A game object with a Transform under parent (or a root).
    Vezod::GameObject& MakeNode(const char* name, Vezod::GameObject* parent = nullptr, bool active = true);
    static Transform& TransformOf(Vezod::GameObject& gameObject) { return *QueryTransform(gameObject); }
    template<class T>
    T& Attach(Vezod::GameObject& gameObject, T* component)
    {
        Vezod::GameObject::AddComponentInternal(gameObject, *component);
        return *component;
    }
    static bool IsAlive(int instanceID) { return Object::IDToPointer(instanceID) != nullptr; }
};
