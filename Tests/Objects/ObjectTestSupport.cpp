/*
 * Registers the shared test classes once per process and counts what their removal does. The four
 * callbacks are entered before RegisterAllClasses and InitializeAllClasses run, and each test is
 * bracketed by a count of loaded objects that must come out equal.
 */
#include "Tests/Objects/ObjectTestSupport.h"

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"

int TestObject::s_MainThreadCleanups = 0;
int TestObject::s_Destructions = 0;
int TestObject::s_InstanceIDDuringCleanup = 0;

VEZOD_IMPLEMENT_OBJECT_CLASS(TestObject, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_CLASS(TestDerivedObject, kObjectClassSealed)
VEZOD_IMPLEMENT_OBJECT_CLASS(TestAbstractObject, kObjectClassAbstract)
VEZOD_IMPLEMENT_OBJECT_CLASS(TestNamedObject, kObjectClassFlagsNone)

TestObject::~TestObject()
{
    ++s_Destructions;
}

void TestObject::MainThreadCleanup()
{
    ++s_MainThreadCleanups;
    // Read here because the ID is still set at this point of removal; delete_object_internal_step1
    // has zeroed it by the time it returns.
    s_InstanceIDDuringCleanup = GetInstanceID();
}

void EnsureTestClassesRegistered()
{
    // SetUpTestSuite runs for each suite that uses the fixture, so later calls must return without
    // registering again.
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    RegisterInitializeClassCallback(kTestObjectClassID, &TestObject::RegisterClass, nullptr, nullptr, nullptr);
    RegisterInitializeClassCallback(kTestDerivedObjectClassID, &TestDerivedObject::RegisterClass, nullptr, nullptr, nullptr);
    RegisterInitializeClassCallback(kTestAbstractObjectClassID, &TestAbstractObject::RegisterClass, nullptr, nullptr, nullptr);
    RegisterInitializeClassCallback(kTestNamedObjectClassID, &TestNamedObject::RegisterClass, nullptr, nullptr, nullptr);
    RegisterAllClasses();
    Object::InitializeAllClasses();
}

void ObjectTestFixture::SetUp()
{
    m_LoadedObjectsAtStart = Object::GetLoadedObjectCount();
}

void ObjectTestFixture::TearDown()
{
    EXPECT_EQ(m_LoadedObjectsAtStart, Object::GetLoadedObjectCount()) << "the test left objects in the instance ID map";
}
