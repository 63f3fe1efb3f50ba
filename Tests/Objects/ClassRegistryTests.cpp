/*
 * Checks the class registry behind Object: lookups by ID and name, the derived-from bit table, the
 * production of objects, searches over the loaded ones, and registration itself. The registry
 * lives in static tables that the tests of a process share. Tests on the fixture therefore leave
 * it standing, while the lifecycle tests at the end, which build up or tear down the whole
 * registry, run as plain bool functions in a fresh process and print the reason for a failure to
 * stderr.
 */
#include <algorithm>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DynamicBitset.h"
#include "Runtime/Objects/PPtr.h"
#include "Tests/Objects/ObjectTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class ClassRegistryTests : public ObjectTestFixture
{
};

bool Contains(const dynamic_array<int>& values, int value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Each derived class owns a row of ms_MaxClassID bits, packed into 32-bit words. With 321 IDs the
// pair derived 2, base 5 is bit 2 * 321 + 5 = 647, which is word 20, bit 7. There is no range
// check, so both IDs have to be from 0 up to ms_MaxClassID - 1.
bool DerivedBit(int derived, int base)
{
    uint32_t bit = static_cast<uint32_t>(derived * Object::ms_MaxClassID + base);
    return (Object::ms_IsDerivedFromBitMap[bit / 32] >> (bit % 32)) & 1u;
}

// ---------------------------------------------------------------------------
// Queries

TEST_F(ClassRegistryTests, RootAndBaseQueries)
{
    EXPECT_STREQ("Object", Object::ClassIDToString(kObjectClassID));
    // The root names itself as its super class while its RTTI base is null, as checked below, so a
    // loop climbing with GetSuperClassID has to stop at the root by itself.
    EXPECT_EQ(kObjectClassID, Object::GetSuperClassID(kObjectClassID));
    EXPECT_EQ(kComponentClassID, Object::GetSuperClassID(kTransformClassID));
    EXPECT_EQ(nullptr, Object::ClassIDToRTTI(999));
    // The name of an unknown ID is an empty string, not null, so callers can print it without a
    // check.
    EXPECT_STREQ("", Object::ClassIDToString(999));
    EXPECT_STREQ("", Object::ClassIDToString(-1));
    const Object::RTTI* root = Object::ClassIDToRTTI(kObjectClassID);
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(nullptr, root->base);
    EXPECT_EQ(nullptr, root->factory);
    EXPECT_TRUE(root->isAbstract);
}

TEST_F(ClassRegistryTests, NameLookupIsExactUnlessAskedOtherwise)
{
    struct Case
    {
        const char* name;
        int exact;
        int ignoringCase;
    };
    // -1 stands for not found. Ignoring case does not trim: the name with a trailing space is
    // found by neither lookup.
    const Case cases[] = {
        {"Transform", kTransformClassID, kTransformClassID},
        {"transform", -1, kTransformClassID},
        {"MONOBEHAVIOUR", -1, kMonoBehaviourClassID},
        {"Transform ", -1, -1},
        {"", -1, -1},
        {"NoSuchClass", -1, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.exact, Object::StringToClassID(c.name)) << c.name;
        EXPECT_EQ(c.ignoringCase, Object::StringToClassIDCaseInsensitive(c.name)) << c.name;
    }
    EXPECT_EQ(-1, Object::StringToClassID(nullptr));
    EXPECT_EQ(-1, Object::StringToClassIDCaseInsensitive(nullptr));
}

TEST_F(ClassRegistryTests, DerivedFromTableIsOneBitPerPair)
{
    // IDs run from 0 to 320, so the table has 321 * 321 = 103041 bits.
    ASSERT_EQ(321, Object::ms_MaxClassID);
    ASSERT_NE(nullptr, Object::ms_IsDerivedFromBitMap);
    EXPECT_TRUE(DerivedBit(kMonoBehaviourClassID, kBehaviourClassID));
    EXPECT_FALSE(DerivedBit(kBehaviourClassID, kMonoBehaviourClassID));
    for (int id = 0; id < kLargestClassID; ++id)
    {
        // A registered class counts as derived from itself. An unregistered ID lacks even the bit
        // for the root class.
        if (Object::IsClassIDRegistered(id))
        {
            EXPECT_TRUE(DerivedBit(id, id)) << id;
        }
        else
        {
            EXPECT_FALSE(DerivedBit(id, kObjectClassID)) << "unregistered " << id;
        }
    }
    // Out-of-table IDs answer false instead of reading outside the table.
    EXPECT_FALSE(Object::IsDerivedFromClassID(999, 0));
    EXPECT_FALSE(Object::IsDerivedFromClassID(0, -1));
}

TEST_F(ClassRegistryTests, FindAllDerivedClassesInAscendingOrder)
{
    dynamic_array<int> concrete(kMemTempAlloc);
    // The last argument leaves out abstract classes such as Behaviour; with false, further down,
    // they are listed, and so is the base class itself.
    Object::FindAllDerivedClasses(kComponentClassID, concrete, true);
    EXPECT_TRUE(Contains(concrete, kTransformClassID));
    EXPECT_TRUE(Contains(concrete, kRectTransformClassID));
    EXPECT_FALSE(Contains(concrete, kBehaviourClassID));
    EXPECT_FALSE(Contains(concrete, kRendererClassID));
    EXPECT_TRUE(std::is_sorted(concrete.begin(), concrete.end()));

    dynamic_array<int> all(kMemTempAlloc);
    Object::FindAllDerivedClasses(kComponentClassID, all, false);
    EXPECT_TRUE(Contains(all, kBehaviourClassID));
    EXPECT_TRUE(Contains(all, kRendererClassID));
    EXPECT_TRUE(Contains(all, kComponentClassID));
    EXPECT_FALSE(Contains(all, kNamedObjectClassID));
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    EXPECT_GT(all.size(), concrete.size());
}

TEST_F(ClassRegistryTests, FlagsAsRegistered)
{
    EXPECT_TRUE(Object::IsClassIDSealed(kCameraClassID));
    EXPECT_FALSE(Object::IsClassIDSealed(kTransformClassID));
    EXPECT_TRUE(Object::IsClassIDSealed(kTestDerivedObjectClassID));
    EXPECT_FALSE(Object::IsClassIDDeprecated(kTestDerivedObjectClassID));
    Object::MarkDeprecated(kTestDerivedObjectClassID);
    EXPECT_TRUE(Object::IsClassIDDeprecated(kTestDerivedObjectClassID));
    // Deprecation does not stop production.
    Object* object = ProduceObject<TestDerivedObject>();
    EXPECT_NE(nullptr, object);
    DestroySingleObject(object);
    // An ID without a class is ignored, so the flag does not stick.
    Object::MarkDeprecated(999);
    EXPECT_FALSE(Object::IsClassIDDeprecated(999));
}

TEST(BitsRequired, PositionOfHighestBitPlusOne)
{
    struct Case { uint32_t value; int bits; };
    // 320, the highest ID in the derived-from table, needs 9 bits because 256 <= 320 < 512. The
    // value 0 needs none.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {255, 8}, {256, 9}, {320, 9}, {0x80000000u, 32}};
    for (const Case& c : cases)
        EXPECT_EQ(c.bits, bitsRequired(c.value)) << c.value;
}

// ---------------------------------------------------------------------------
// Production

TEST_F(ClassRegistryTests, ProduceRefusesAbstractAndUnknownClassesQuietly)
{
    // The refusal is a null result and nothing else: no error is logged, so the caller has to
    // check what it gets.
    LogCapture log;
    EXPECT_EQ(nullptr, Object::Produce(kBehaviourClassID, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(nullptr, Object::Produce(kNamedObjectClassID, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(nullptr, Object::Produce(kTestAbstractObjectClassID, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(nullptr, Object::Produce(999, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(nullptr, Object::Produce(-5, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(ClassRegistryTests, ProduceWithoutIDGivesAFreshRunTimeID)
{
    Object* object = Object::Produce(kEditorExtensionClassID, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(nullptr, object);
    // ID 0 asks for a new one. Those handed out at run time are negative, which keeps them apart
    // from the positive IDs that other tests pass in.
    EXPECT_LT(object->GetInstanceID(), 0);
    EXPECT_EQ(kEditorExtensionClassID, object->GetClassID());
    EXPECT_EQ(object, PPtr<Object>(object->GetInstanceID()));
    DestroySingleObject(object);
}

TEST_F(ClassRegistryTests, CreationModesDecideWhetherTheMapSeesTheObject)
{
    struct Case
    {
        ObjectCreationMode mode;
        bool lockHeld;
        bool inMapAtOnce;
    };
    // The default mode registers the object itself, the loading-thread mode leaves that to a later
    // RegisterInstanceID, and the NoLock mode is used with the creation lock already held by the
    // caller.
    const Case cases[] = {
        {kCreateObjectDefault, false, true},
        {kCreateObjectFromNonMainThread, false, false},
        {kCreateObjectDefaultNoLock, true, true},
    };
    int id = 80001;
    for (const Case& c : cases)
    {
        if (c.lockHeld)
            LockObjectCreation();
        Object* object = Object::Produce(kTestObjectClassID, id, kMemBaseObject, c.mode);
        if (c.lockHeld)
            UnlockObjectCreation();
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(id, object->GetInstanceID());
        EXPECT_EQ(kTestObjectClassID, object->GetClassID());
        EXPECT_EQ(c.inMapAtOnce ? object : nullptr, Object::IDToPointer(id)) << c.mode;
        if (!c.inMapAtOnce)
        {
            Object::RegisterInstanceID(object);
            EXPECT_EQ(object, Object::IDToPointer(id));
        }
        DestroySingleObject(object);
        EXPECT_EQ(nullptr, Object::IDToPointer(id));
        id += 2;
    }
}

TEST_F(ClassRegistryTests, ProduceWithoutIDOnTheLoadingThreadStillGetsARunTimeID)
{
    // Same mode as the middle case above, but with ID 0 the object is in the map at once and needs
    // no RegisterInstanceID.
    Object* object = Object::Produce(kTestObjectClassID, 0, kMemBaseObject, kCreateObjectFromNonMainThread);
    ASSERT_NE(nullptr, object);
    EXPECT_LT(object->GetInstanceID(), 0);
    EXPECT_EQ(object, Object::IDToPointer(object->GetInstanceID()));
    DestroySingleObject(object);
}

// ---------------------------------------------------------------------------
// Searches over loaded objects

TEST_F(ClassRegistryTests, SearchesFindObjectsOfTheClassAndItsDerivedClasses)
{
    Object* positive = Object::Produce(kTestDerivedObjectClassID, 90002, kMemBaseObject, kCreateObjectDefault);
    // base is made before derived. Run-time IDs count downwards, so derived has the lower ID and
    // comes first in the sorted results, and 90002 comes last.
    Object* base = ProduceObject<TestObject>();
    Object* derived = ProduceObject<TestDerivedObject>();
    Object* named = ProduceObject<TestNamedObject>();
    Object* unrelated = ProduceObject<EditorExtension>();

    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(kTestObjectClassID, objects, true);
    ASSERT_EQ(3u, objects.size());
    // Sorted by instance ID: run-time (negative) IDs first.
    EXPECT_EQ(derived, objects[0]);
    EXPECT_EQ(base, objects[1]);
    EXPECT_EQ(positive, objects[2]);

    dynamic_array<int> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(kTestDerivedObjectClassID, ids, true);
    ASSERT_EQ(2u, ids.size());
    EXPECT_EQ(derived->GetInstanceID(), ids[0]);
    EXPECT_EQ(90002, ids[1]);

    // NamedObject itself is abstract; the loaded TestNamedObject answers for it.
    EXPECT_TRUE(Object::FindAnyObjectOfType(kNamedObjectClassID));
    EXPECT_FALSE(Object::FindAnyObjectOfType(kTestAbstractObjectClassID));

    // Each object once, even when it matches several of the listed classes.
    dynamic_array<Object*> several(kMemTempAlloc);
    // The list of classes ends with -1. positive and derived match both TestObject and
    // TestDerivedObject, yet the total is 4: those two, base and named.
    Object::FindObjectsOfTypes(several, kTestObjectClassID, kTestDerivedObjectClassID, kNamedObjectClassID, -1);
    EXPECT_EQ(4u, several.size());
    for (Object* object : {positive, base, derived, named})
        EXPECT_EQ(1, std::count(several.begin(), several.end(), object));
    EXPECT_EQ(0, std::count(several.begin(), several.end(), unrelated));

    for (Object* object : {positive, base, derived, named, unrelated})
        DestroySingleObject(object);
}

// ---------------------------------------------------------------------------
// Registration

void DoNothingFirst() {}
void DoNothingSecond() {}

TEST_F(ClassRegistryTests, DuplicateCallbackRegistrationIsReportedAndOverwrites)
{
    LogCapture log;
    RegisterInitializeClassCallback(kTestDuplicateSlotClassID, DoNothingFirst, nullptr, nullptr, DoNothingFirst);
    EXPECT_TRUE(log.Errors().empty());
    // The second call replaces the whole slot instead of merging: cleanup was set by the first
    // call and is null afterwards.
    RegisterInitializeClassCallback(kTestDuplicateSlotClassID, DoNothingSecond, nullptr, DoNothingSecond, nullptr);
    ASSERT_EQ(1u, log.Errors().size());
    EXPECT_EQ("ClassID: 314 is already registered. ClassID's have to be unique", log.Errors()[0]);
    const RegisterClassCallbackStruct* slot = GetRegisterClassCallbacks(kTestDuplicateSlotClassID);
    ASSERT_NE(nullptr, slot);
    EXPECT_EQ(DoNothingSecond, slot->registerClass);
    EXPECT_EQ(DoNothingSecond, slot->postInitialize);
    EXPECT_EQ(nullptr, slot->cleanup);

    // A negative ID has no slot: it must not write before the table.
    RegisterInitializeClassCallback(-3, DoNothingFirst, nullptr, nullptr, nullptr);
    EXPECT_EQ(nullptr, GetRegisterClassCallbacks(-3));
    EXPECT_EQ(1u, log.Errors().size());
}

TEST_F(ClassRegistryTests, SecondRegistrationOfAClassIsIgnored)
{
    LogCapture log;
    // Unlike the callbacks above, a class keeps its first registration, and without an error. The
    // new name stays unknown, and passing true for abstract does not stop production.
    Object::RegisterClass(kTestObjectClassID, kObjectClassID, "SomethingElse", 4, nullptr, true, true);
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_STREQ("TestObject", Object::ClassIDToString(kTestObjectClassID));
    EXPECT_EQ(-1, Object::StringToClassID("SomethingElse"));
    EXPECT_TRUE(Object::IsClassIDProducible(kTestObjectClassID));
}

// The order in which the registry runs callbacks, recorded by three classes.
std::vector<int>* s_CallOrder = nullptr;
// Callbacks are plain functions without a data pointer, so the number is baked in as a template
// argument. The thousands digit is the step (1 register, 2 initialize, 3 post-initialize, 4
// cleanup), the rest is the class ID: 2312 is the initialize call of class 312.
template<int kID>
void RecordCall()
{
    if (s_CallOrder != nullptr)
        s_CallOrder->push_back(kID);
}

bool LifecycleRunsCallbacksInClassIDOrder()
{
    std::vector<int> order;
    // Points to a local vector, so it has to be null again before the function returns.
    s_CallOrder = &order;
    // Registered out of order: the walks go by ascending class ID.
    RegisterInitializeClassCallback(312, RecordCall<1312>, RecordCall<2312>, nullptr, RecordCall<4312>);
    RegisterInitializeClassCallback(310, RecordCall<1310>, RecordCall<2310>, RecordCall<3310>, nullptr);
    RegisterInitializeClassCallback(311, RecordCall<1311>, nullptr, RecordCall<3311>, RecordCall<4311>);
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    Object::CallPostInitializeClass();
    Object::CleanupAllClasses();
    s_CallOrder = nullptr;
    // One step is finished for all three classes before the next begins, with null callbacks
    // skipped: class 311 has no initialize, so 2311 is missing, as are 3312 and 4310.
    const std::vector<int> expected = {1310, 1311, 1312, 2310, 2312, 3310, 3311, 4311, 4312};
    bool passed = order == expected;
    if (!passed)
    {
        for (int call : order)
            fprintf(stderr, "%d ", call);
        fprintf(stderr, "\n");
    }
    // The table is gone: running the callbacks again calls nothing.
    std::vector<int> after;
    s_CallOrder = &after;
    Object::CallInitializeClass();
    Object::CleanupAllClasses();
    s_CallOrder = nullptr;
    if (!after.empty() || GetRegisterClassCallbacks(310) != nullptr)
    {
        fprintf(stderr, "callbacks ran after cleanup\n");
        passed = false;
    }
    return passed;
}

TEST(ClassRegistryLifecycle, CallbacksRunInAscendingClassIDAndCleanupForgetsTheTable)
{
    EXPECT_IN_FRESH_PROCESS(LifecycleRunsCallbacksInClassIDOrder);
}

bool LaterNameRegistrationTakesTheName()
{
    Object::RegisterClass(315, kObjectClassID, "SharedName", 8, nullptr, true, false);
    Object::RegisterClass(316, kObjectClassID, "SharedName", 8, nullptr, true, false);
    // The name now leads to 316, the later class, while 315 still has its own name when asked by
    // ID. Wrapping it in std::string compares the text and not the pointers.
    bool passed = Object::StringToClassID("SharedName") == 316 && std::string(Object::ClassIDToString(315)) == "SharedName";
    if (!passed)
        fprintf(stderr, "name maps to %d\n", Object::StringToClassID("SharedName"));
    return passed;
}

TEST(ClassRegistryLifecycle, ALaterClassRegisteredUnderTheSameNameTakesTheName)
{
    EXPECT_IN_FRESH_PROCESS(LaterNameRegistrationTakesTheName);
}

bool InitializeWithoutCallbacksDoesNothing()
{
    // With no callbacks registered there is nothing to build from: the bit table stays null and
    // even the root class has no RTTI.
    Object::InitializeAllClasses();
    bool passed = Object::ms_IsDerivedFromBitMap == nullptr && Object::ClassIDToRTTI(kObjectClassID) == nullptr;
    if (!passed)
        fprintf(stderr, "tables were built without a callback table\n");
    return passed;
}

TEST(ClassRegistryLifecycle, InitializeWithoutAnyRegistrationLeavesTheTablesUnbuilt)
{
    EXPECT_IN_FRESH_PROCESS(InitializeWithoutCallbacksDoesNothing);
}
}
