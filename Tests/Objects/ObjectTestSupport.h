// Classes and fixtures shared by the object-model tests.
#pragma once

#include <gtest/gtest.h>

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/NamedObject.h"

// Test classes take IDs the fixed table leaves free (below the 321 limit).
constexpr ClassIDType kTestObjectClassID = static_cast<ClassIDType>(310);
constexpr ClassIDType kTestDerivedObjectClassID = static_cast<ClassIDType>(311);
constexpr ClassIDType kTestAbstractObjectClassID = static_cast<ClassIDType>(312);
constexpr ClassIDType kTestNamedObjectClassID = static_cast<ClassIDType>(313);
// Slot used only by the duplicate-registration test; its functions register nothing.
constexpr ClassIDType kTestDuplicateSlotClassID = static_cast<ClassIDType>(314);

class TestObject : public EditorExtension
{
    VEZOD_DECLARE_OBJECT_CLASS(TestObject, EditorExtension)

public:
    TestObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    ~TestObject() override;

    void MainThreadCleanup() override;

    // Records what removal did, for tests that watch it.
    static int s_MainThreadCleanups;
    static int s_Destructions;
    static int s_InstanceIDDuringCleanup;
};

class TestDerivedObject : public TestObject
{
    VEZOD_DECLARE_OBJECT_CLASS(TestDerivedObject, TestObject)

public:
    TestDerivedObject(MemLabelId label, ObjectCreationMode mode) : TestObject(label, mode) {}
};

class TestAbstractObject : public TestObject
{
    VEZOD_DECLARE_OBJECT_CLASS(TestAbstractObject, TestObject)

public:
    TestAbstractObject(MemLabelId label, ObjectCreationMode mode) : TestObject(label, mode) {}
};

class TestNamedObject : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(TestNamedObject, NamedObject)

public:
    TestNamedObject(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

// Once per process: the test classes' callbacks, RegisterAllClasses() and
// Object::InitializeAllClasses().
void EnsureTestClassesRegistered();

// Registers the classes, and checks after each test that it left no object
// behind in the instance-ID map.
class ObjectTestFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureTestClassesRegistered(); }
    void SetUp() override;
    void TearDown() override;

    template<class T>
    static T* ProduceObject(int instanceID = 0, ObjectCreationMode mode = kCreateObjectDefault)
    {
        return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), instanceID, kMemBaseObject, mode));
    }

private:
    size_t m_LoadedObjectsAtStart = 0;
};

// Runs a check in a new process of this test binary, so it sees the process-wide
// state (instance-ID counter, registry) as start-up leaves it. The check reports
// its own failures on stderr and answers whether it passed.
#define EXPECT_IN_FRESH_PROCESS(check)                                        \
    do                                                                        \
    {                                                                         \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                       \
        EXPECT_EXIT(                                                          \
            {                                                                 \
                bool passed = (check)();                                      \
                fflush(stderr);                                               \
                std::_Exit(passed ? 0 : 1);                                   \
            },                                                                \
            ::testing::ExitedWithCode(0), "");                                \
    } while (0)
