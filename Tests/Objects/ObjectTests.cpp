/*
 * Exercises the life of an object: how it gets an instance ID, how the ID map and typed pointers
 * find it, how a file-backed object is loaded on demand, and how removal notifies listeners and
 * detaches the managed wrapper. Fakes for the persistent manager and the scripting host record the
 * calls they receive, and their fixtures install them before a test and remove them after it.
 * Because the ID counter, the class registry and the installed interfaces are shared by the
 * process, tests compare IDs relatively, put global settings back, and destroy what they produce.
 * The exact start-up IDs are checked in a fresh process.
 */
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/PersistentManagerInterface.h"
#include "Runtime/Objects/ScriptingWrapperInterface.h"
#include "Tests/Objects/ObjectTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class ObjectTests : public ObjectTestFixture
{
};

// ---------------------------------------------------------------------------
// Instance IDs

bool FirstRunTimeIDsFollowTheCounter()
{
    // The check runs in its own process without the fixture, so it has to register the classes
    // itself.
    EnsureTestClassesRegistered();
    // Run-time IDs go down in steps of two. These values hold only while nothing else in the
    // process has produced an object with an automatic ID.
    const int expected[] = {-12, -14, -16};
    bool passed = true;
    std::vector<Object*> made;
    for (int id : expected)
    {
        Object* object = Object::Produce(kEditorExtensionClassID, 0, kMemBaseObject, kCreateObjectDefault);
        made.push_back(object);
        if (object == nullptr || object->GetInstanceID() != id)
        {
            fprintf(stderr, "expected run-time ID %d, got %d\n", id, object != nullptr ? object->GetInstanceID() : 0);
            passed = false;
        }
    }
    // Called twice on purpose: the second call must leave the counter alone, so the next two IDs
    // are still -10002 and -10004.
    Object::DoneLoadingManagers();
    Object::DoneLoadingManagers();
    const int afterManagers[] = {-10002, -10004};
    for (int id : afterManagers)
    {
        Object* object = Object::Produce(kEditorExtensionClassID, 0, kMemBaseObject, kCreateObjectDefault);
        made.push_back(object);
        if (object == nullptr || object->GetInstanceID() != id)
        {
            fprintf(stderr, "expected ID %d after the managers loaded, got %d\n", id, object != nullptr ? object->GetInstanceID() : 0);
            passed = false;
        }
    }
    // A failed Produce leaves a null in the list, which DestroySingleObject ignores.
    for (Object* object : made)
        DestroySingleObject(object);
    return passed;
}

TEST(ObjectInstanceIDs, FirstRunTimeIDsAreMinus12Minus14Minus16ThenMinus10002AfterManagersLoad)
{
    EXPECT_IN_FRESH_PROCESS(FirstRunTimeIDsFollowTheCounter);
}

TEST_F(ObjectTests, DoneLoadingManagersNeverRaisesALowerCounter)
{
    // Whatever ran before, the counter is at most -10000 after the call; a second
    // call must not move it back up.
    Object::DoneLoadingManagers();
    // Other tests may already have moved the counter far down, so only an upper bound holds for
    // the first ID. From exactly -10000 the pair is -10002 and -10004; from -50000 it is -50002
    // and -50004. A second call that reset the counter would break the step of two in the latter
    // case.
    Object* first = ProduceObject<TestObject>();
    Object::DoneLoadingManagers();
    Object* second = ProduceObject<TestObject>();
    EXPECT_LE(first->GetInstanceID(), -10002);
    EXPECT_EQ(first->GetInstanceID() - 2, second->GetInstanceID());
    DestroySingleObject(first);
    DestroySingleObject(second);
}

TEST_F(ObjectTests, MapFollowsProduceAndDestroyChurn)
{
    // A model map checked against the instance-ID map while objects come and go in
    // random order, enough of them to make the table grow and shrink.
    std::mt19937 random(1234);
    // IDs of live objects and their addresses. Each round adds 20000 and removes three quarters,
    // so the first round ends with 5000 entries, and the second goes from 25000 down to 6250.
    std::unordered_map<int, Object*> model;
    std::vector<int> destroyed;
    int lastID = 0;
    for (int round = 0; round < 6; ++round)
    {
        for (int i = 0; i < 20000; ++i)
        {
            Object* object = ProduceObject<TestObject>();
            ASSERT_NE(nullptr, object);
            int id = object->GetInstanceID();
            EXPECT_TRUE(id < 0 && id % 2 == 0) << id;
            // Zero marks the first object, which has no predecessor to compare with. After that
            // the IDs must be consecutive even across rounds, so freed IDs are not handed out
            // again.
            if (lastID != 0)
            {
                EXPECT_EQ(lastID - 2, id);
            }
            lastID = id;
            model[id] = object;
        }
        std::vector<int> ids;
        for (auto& entry : model)
            ids.push_back(entry.first);
        // Removal in shuffled order, not in order of creation, leaves holes spread over the table.
        // The fixed seed keeps the order repeatable with the same standard library.
        std::shuffle(ids.begin(), ids.end(), random);
        size_t removeCount = ids.size() * 3 / 4;
        for (size_t i = 0; i < removeCount; ++i)
        {
            DestroySingleObject(model[ids[i]]);
            model.erase(ids[i]);
            destroyed.push_back(ids[i]);
        }
        // Both directions are checked after each round: survivors must still be found at their own
        // address, and IDs destroyed in this or an earlier round must stay unknown. The second
        // check relies on IDs not being reused, because destroyed keeps growing and is not cleared
        // between rounds.
        for (auto& entry : model)
            ASSERT_EQ(entry.second, Object::IDToPointer(entry.first));
        for (int id : destroyed)
            ASSERT_EQ(nullptr, Object::IDToPointer(id));
    }
    for (auto& entry : model)
        DestroySingleObject(entry.second);
    // The pointers in model dangle by now, so only the keys are used.
    for (auto& entry : model)
        EXPECT_EQ(nullptr, PPtr<Object>(entry.first).GetIfLoaded());
}

TEST_F(ObjectTests, MapStartsWithRoomForLevelLoadsAndUsesTheReservedKeys)
{
    // A separate map instance, so the objects other tests have created do not affect the bucket
    // count; 131072 is 2 to the power of 17. The map uses -1 and -2 itself to mark empty and
    // deleted buckets, so neither can serve as an object's ID.
    InstanceIdToObjectPtrHashMap map;
    EXPECT_EQ(131072u, map.bucket_count());
    EXPECT_EQ(-1, map.empty_key());
    EXPECT_EQ(-2, map.deleted_key());
}

TEST(InstanceIDHash, IsJenkinsIntegerMix)
{
    // Values of the published 32-bit mix, computed outside this code base.
    struct Case { int id; uint32_t hash; };
    // The negative case matters because objects produced at run time have negative IDs.
    const Case cases[] = {
        {0, 0x6b4ed927u},
        {1, 0xb48681b6u},
        {-12, 0x8a5e3b9bu},
        {10002, 0x3ebe7d8bu},
    };
    InstanceIDHashFunctor hash;
    for (const Case& c : cases)
        EXPECT_EQ(c.hash, hash(c.id)) << c.id;
}

TEST_F(ObjectTests, ReservedKeysAreRefusedByTheMap)
{
    const int ids[] = {-1, -2};
    for (int id : ids)
    {
        // Declared inside the loop, so the count of one error applies to each ID separately.
        LogCapture log;
        Object* object = ProduceObject<TestObject>(id, kCreateObjectDefault);
        // Produce still returns an object when the map refuses its ID. The caller then owns
        // something no lookup can find, and has to free it through the pointer.
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(nullptr, Object::IDToPointer(id));
        EXPECT_EQ(1u, log.Errors().size()) << id;
        EXPECT_TRUE(log.Contains("cannot be entered in the instance ID map"));
        delete_object_internal(object);
    }
}

TEST_F(ObjectTests, CheckInstanceIDsLoadedClearsOnlyIDsInMemory)
{
    Object* loaded = ProduceObject<TestObject>(7, kCreateObjectDefault);
    // An ID whose object is in memory is overwritten with 0 and the others stay, so the array is
    // left with what is still to be loaded: {5, 7} becomes {5, 0}.
    int ids[] = {5, 7};
    Object::CheckInstanceIDsLoaded(ids, 2);
    EXPECT_EQ(5, ids[0]);
    EXPECT_EQ(0, ids[1]);
    DestroySingleObject(loaded);
}

// ---------------------------------------------------------------------------
// The packed word

TEST_F(ObjectTests, PackedWordKeepsLabelFlagsAndClassIDApart)
{
    TestObject* object = ProduceObject<TestObject>();
    EXPECT_EQ(kMemBaseObject, object->GetMemoryLabel());
    EXPECT_EQ(kTestObjectClassID, object->GetClassID());
    EXPECT_EQ(0, object->GetHideFlags());
    EXPECT_FALSE(object->IsPersistent());
    EXPECT_EQ(0, object->GetTemporaryFlags());

    uint32_t before = object->GetPackedBits();
    // The field is six bits wide, so 0x7f is cut to 0x3f. The seventh bit must be dropped and not
    // carried into the neighbouring bits, which the comparison with the word saved before checks.
    object->SetHideFlags(0x7f);
    EXPECT_EQ(0x3f, object->GetHideFlags());
    EXPECT_EQ(before, object->GetPackedBits() & ~Object::kHideFlagsMask) << "bits outside 14-19 changed";

    // Setting the neighbouring fields while the hide flags are full shows that no setter disturbs
    // another field.
    object->SetIsPersistent(true);
    object->SetTemporaryFlags(2);
    EXPECT_TRUE(object->IsPersistent());
    EXPECT_EQ(2, object->GetTemporaryFlags());
    EXPECT_EQ(0x3f, object->GetHideFlags());
    EXPECT_EQ(kTestObjectClassID, object->GetClassID());
    EXPECT_EQ(kMemBaseObject, object->GetMemoryLabel());
    // Destroying a persistent object involves the persistent manager, as
    // PositiveIDNotInMemoryIsReadFromItsFile shows. This object belongs to no file, so the flag is
    // dropped first.
    object->SetIsPersistent(false);
    DestroySingleObject(object);
}

TEST_F(ObjectTests, ObjectIsFreedUnderItsOwnLabel)
{
    // Produced under a label other than the default: freeing under the wrong one
    // would be caught by the memory manager's per-label accounting.
    Object* object = Object::Produce(kTestObjectClassID, 0, kMemTempAlloc, kCreateObjectDefault);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(kMemTempAlloc, object->GetMemoryLabel());
    DestroySingleObject(object);
}

// ---------------------------------------------------------------------------
// Dereference

TEST_F(ObjectTests, DereferenceOfZeroNegativeAndMissingIDs)
{
    TestObject* object = ProduceObject<TestObject>();
    EXPECT_EQ(object, PPtr<Object>(object->GetInstanceID()));
    EXPECT_EQ(nullptr, static_cast<Object*>(PPtr<Object>(0)));
    // Two below the newest ID is the one the counter would hand out next, so no object has it yet.
    EXPECT_EQ(nullptr, static_cast<Object*>(PPtr<Object>(object->GetInstanceID() - 2)));
    // No persistent manager is installed: a positive ID that is not loaded is null.
    EXPECT_EQ(nullptr, static_cast<Object*>(PPtr<Object>(424242)));
    DestroySingleObject(object);
}

TEST_F(ObjectTests, TypedPointerRefusesObjectsOfAnotherClass)
{
    TestObject* object = ProduceObject<TestObject>();
    TestDerivedObject* derived = ProduceObject<TestDerivedObject>();
    // A typed pointer accepts its own class and classes derived from it. An object of a base class
    // or an unrelated class gives null, although the ID itself is valid and loaded.
    EXPECT_EQ(object, static_cast<TestObject*>(PPtr<TestObject>(object->GetInstanceID())));
    EXPECT_EQ(derived, static_cast<TestObject*>(PPtr<TestObject>(derived->GetInstanceID())));
    EXPECT_EQ(nullptr, static_cast<TestDerivedObject*>(PPtr<TestDerivedObject>(object->GetInstanceID())));
    EXPECT_EQ(nullptr, static_cast<NamedObject*>(ImmediatePtr<NamedObject>(object->GetInstanceID())));
    EXPECT_STREQ("PPtr<TestObject>", PPtr<TestObject>::GetTypeString());
    DestroySingleObject(object);
    DestroySingleObject(derived);
}

// A persistent manager that holds "file" objects produced without entering the
// map, and records what it was asked.
class FakePersistentManager : public IPersistentManager
{
public:
    // Objects still "on disk", owned by this fake until Take hands them out.
    std::unordered_map<int, Object*> files;
    std::vector<int> reads;
    std::vector<int> preallocations;
    std::vector<int> partialLookups;
    std::vector<std::pair<int, UnpersistMode>> unpersisted;
    int readMode = 0;

    // Records the request and then loads for real: the object leaves files and becomes findable by
    // its ID. The two lookups below return the same object but leave it in files and out of the
    // map.
    Object* ReadObject(int instanceID, AwakeFromLoadMode mode) override
    {
        reads.push_back(instanceID);
        readMode = mode;
        return Take(instanceID);
    }
    Object* PreallocateObjectThreaded(int instanceID) override
    {
        preallocations.push_back(instanceID);
        auto found = files.find(instanceID);
        return found != files.end() ? found->second : nullptr;
    }
    Object* GetPartiallyLoadedObject(int instanceID) override
    {
        partialLookups.push_back(instanceID);
        auto found = files.find(instanceID);
        return found != files.end() ? found->second : nullptr;
    }
    bool IsObjectAvailable(int instanceID) override { return files.count(instanceID) != 0; }
    void MakeObjectUnpersistent(int instanceID, UnpersistMode mode) override
    {
        unpersisted.push_back({instanceID, mode});
        // Only an object in memory has a persistent flag to clear. One that is still on disk is
        // just recorded.
        Object* object = Object::IDToPointer(instanceID);
        if (object != nullptr)
            object->SetIsPersistent(false);
    }
    void InstanceIDToLocalSerializedObjectIdentifier(int instanceID, LocalSerializedObjectIdentifier& identifier) override
    {
        identifier.localSerializedFileIndex = 1;
        // Multiplying by ten makes the file identifier differ from the instance ID, so a
        // conversion that merely passed the number through would be noticed: 10014 becomes 100140
        // and back.
        identifier.localIdentifierInFile = instanceID * 10;
    }
    void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier, int& instanceID) override
    {
        instanceID = static_cast<int>(identifier.localIdentifierInFile / 10);
    }

    // Loading: the object enters the map as the real manager's integration does.
    Object* Take(int instanceID)
    {
        auto found = files.find(instanceID);
        if (found == files.end())
            return nullptr;
        Object* object = found->second;
        // Taking the entry out passes ownership to the caller; otherwise the destructor would
        // delete the object a second time. A further read of the same ID finds nothing until it is
        // stored again.
        files.erase(found);
        object->SetIsPersistent(true);
        Object::RegisterInstanceID(object);
        return object;
    }
    // An object "on disk": produced with its ID, not entered in the map.
    void Store(int instanceID)
    {
        // This creation mode is what keeps Produce from entering the object in the map.
        // LoadingThreadLookupsNeverLoad depends on it when it expects the ID to be unknown.
        files[instanceID] = Object::Produce(kTestObjectClassID, instanceID, kMemBaseObject, kCreateObjectFromNonMainThread);
    }
    ~FakePersistentManager() override
    {
        // Objects that were loaded have left files, so this frees just those no test took.
        for (auto& entry : files)
            delete_object_internal(entry.second);
    }
};

// Installs the fake manager around each test. The base class counts loaded objects first and
// compares them last, with the manager already uninstalled. The manager member outlives TearDown,
// which is harmless to the count because objects still in its files are not in the map.
class PersistentDereferenceTests : public ObjectTestFixture
{
protected:
    void SetUp() override
    {
        ObjectTestFixture::SetUp();
        SetPersistentManagerInterface(&manager);
    }
    void TearDown() override
    {
        SetPersistentManagerInterface(nullptr);
        ObjectTestFixture::TearDown();
    }
    FakePersistentManager manager;
};

TEST_F(PersistentDereferenceTests, PositiveIDNotInMemoryIsReadFromItsFile)
{
    manager.Store(10004);
    // The conversion to a pointer does the work: the ID is missing from the map and positive, so
    // the manager is asked to read it, and Take enters the object in the map.
    Object* object = PPtr<Object>(10004);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(10004, object->GetInstanceID());
    EXPECT_EQ((std::vector<int>{10004}), manager.reads);
    EXPECT_EQ(kAwakeFromLoadInvalid, manager.readMode);
    // Now in memory: the second dereference does not ask again.
    EXPECT_EQ(object, static_cast<Object*>(PPtr<Object>(10004)));
    EXPECT_EQ(1u, manager.reads.size());

    // A loaded object counts as persistent, so destroying it also tells the manager to remove it
    // from its file.
    DestroySingleObject(object);
    ASSERT_EQ(1u, manager.unpersisted.size());
    EXPECT_EQ(10004, manager.unpersisted[0].first);
    EXPECT_EQ(kDestroyFromFile, manager.unpersisted[0].second);
}

TEST_F(PersistentDereferenceTests, ZeroAndNegativeIDsNeverReachThePersistentManager)
{
    EXPECT_EQ(nullptr, static_cast<Object*>(PPtr<Object>(0)));
    EXPECT_EQ(nullptr, static_cast<Object*>(PPtr<Object>(-20)));
    // The direct read function refuses these IDs too, so the rule does not depend on the pointer
    // class. The later request for 10006 shows that the manager was installed and would have
    // recorded a call.
    EXPECT_EQ(nullptr, ReadObjectFromPersistentManager(-20));
    EXPECT_EQ(nullptr, ReadObjectFromPersistentManager(0));
    EXPECT_TRUE(manager.reads.empty());
    // A file that lacks the object answers null.
    EXPECT_EQ(nullptr, static_cast<Object*>(PPtr<Object>(10006)));
    EXPECT_EQ((std::vector<int>{10006}), manager.reads);
}

TEST_F(PersistentDereferenceTests, LoadingThreadLookupsNeverLoad)
{
    manager.Store(10008);
    EXPECT_TRUE(IsObjectAvailable(10008));
    EXPECT_FALSE(IsObjectAvailable(10010));
    // Both thread-safe lookups reach the manager through their own entry points and return the
    // same unregistered object. Neither may trigger ReadObject or put the ID in the map.
    Object* partial = InstanceIDToObjectPartiallyLoadedThreadSafe(10008, true);
    EXPECT_NE(nullptr, partial);
    EXPECT_EQ((std::vector<int>{10008}), manager.partialLookups);
    EXPECT_EQ(partial, PreallocateObjectFromPersistentManager(10008, true));
    EXPECT_EQ((std::vector<int>{10008}), manager.preallocations);
    EXPECT_TRUE(manager.reads.empty());
    EXPECT_EQ(nullptr, Object::IDToPointer(10008));
}

TEST_F(PersistentDereferenceTests, DestroyWithoutLoadingForgetsTheFileIdentityOnly)
{
    manager.Store(10012);
    // The object is not in memory, so there is nothing to delete. The manager is told to forget it
    // with kDontDestroyFromFile, in contrast to the kDestroyFromFile of an ordinary destroy.
    DestroyWithoutLoadingButDontDestroyFromFile(10012);
    ASSERT_EQ(1u, manager.unpersisted.size());
    EXPECT_EQ(kDontDestroyFromFile, manager.unpersisted[0].second);
    EXPECT_TRUE(manager.reads.empty()) << "destroying without loading loaded the object";
}

TEST_F(PersistentDereferenceTests, FileIdentifiersConvertThroughTheManager)
{
    LocalSerializedObjectIdentifier identifier;
    InstanceIDToLocalSerializedObjectIdentifier(10014, identifier);
    EXPECT_EQ(1, identifier.localSerializedFileIndex);
    EXPECT_EQ(100140, identifier.localIdentifierInFile);
    int instanceID = 0;
    LocalSerializedObjectIdentifierToInstanceID(identifier, instanceID);
    EXPECT_EQ(10014, instanceID);
}

// ---------------------------------------------------------------------------
// The creation lock

TEST_F(ObjectTests, ThreadedLookupWaitsForTheCreationLock)
{
    TestObject* object = ProduceObject<TestObject>();
    int id = object->GetInstanceID();
    std::atomic<bool> done(false);
    Object* found = nullptr;

    // Taken before the reader starts, so the lookup is certain to meet a held lock.
    LockObjectCreation();
    // The lock is recursive: the holder may produce and look up under it.
    TestObject* inner = ProduceObject<TestObject>();
    std::thread reader([&] {
        found = InstanceIDToObjectPartiallyLoadedThreadSafe(id, true);
        done = true;
    });
    // Gives the reader time to reach the lock. A lookup that did not wait would be expected to
    // finish well within this pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load()) << "the lookup did not wait for the lock";
    // The lock must be released before the join, or both threads would wait for each other. The
    // join also makes it valid to read found, which is a plain pointer.
    UnlockObjectCreation();
    reader.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(object, found);
    DestroySingleObject(inner);
    DestroySingleObject(object);
}

// ---------------------------------------------------------------------------
// Removal

struct RemovalWatch
{
    int invocations = 0;
    int idDuringEvent = 0;
    Object* foundDuringEvent = nullptr;
    int destroyedCallbackID = 0;
};
// The destroyed callback receives just an ID and no user data, so it reaches the running test's
// watch through this pointer. It must be set before the callback can fire.
RemovalWatch* s_Watch = nullptr;

void WatchWillDestroy(void* userData, Object* sender, int eventType)
{
    RemovalWatch* watch = static_cast<RemovalWatch*>(userData);
    if (eventType != kWillDestroyEvent)
        return;
    ++watch->invocations;
    watch->idDuringEvent = sender->GetInstanceID();
    // Looks the sender up during the event, to prove that listeners can still resolve its ID.
    watch->foundDuringEvent = Object::IDToPointer(sender->GetInstanceID());
}

void WatchDestroyed(int instanceID)
{
    s_Watch->destroyedCallbackID = instanceID;
}

TEST_F(ObjectTests, RemovalFiresEventWhileStillMappedThenForgetsTheID)
{
    RemovalWatch watch;
    s_Watch = &watch;
    Object::RegisterDestroyedCallback(WatchDestroyed);
    // The counters are shared by all tests that destroy a TestObject, so they start from zero
    // here.
    TestObject::s_MainThreadCleanups = 0;
    TestObject::s_Destructions = 0;

    TestObject* object = ProduceObject<TestObject>();
    int id = object->GetInstanceID();
    object->AddEvent(WatchWillDestroy, &watch);

    // Step 1 does everything but free the object: it fires the event while the ID is mapped,
    // reports the ID to the callback, runs MainThreadCleanup, then leaves the object with ID 0 and
    // no event list. The memory stays valid, which is why the object can still be examined below.
    delete_object_internal_step1(object);
    EXPECT_EQ(1, watch.invocations);
    EXPECT_EQ(id, watch.idDuringEvent);
    EXPECT_EQ(object, watch.foundDuringEvent);
    EXPECT_EQ(id, watch.destroyedCallbackID);
    EXPECT_EQ(1, TestObject::s_MainThreadCleanups);
    EXPECT_EQ(id, TestObject::s_InstanceIDDuringCleanup);
    EXPECT_EQ(0, object->GetInstanceID());
    EXPECT_FALSE(object->HasEventList());
    EXPECT_EQ(nullptr, static_cast<Object*>(PPtr<Object>(id)));
    EXPECT_EQ(0, TestObject::s_Destructions) << "step 1 must not destroy";

    delete_object_internal_step2(object);
    EXPECT_EQ(1, TestObject::s_Destructions);
    // Both point to state that belongs to this test, so they are cleared before watch goes out of
    // scope.
    Object::RegisterDestroyedCallback(nullptr);
    s_Watch = nullptr;
}

TEST_F(ObjectTests, RemovalFunctionsIgnoreNull)
{
    delete_object_internal(nullptr);
    UnloadObject(nullptr);
    DestroySingleObject(nullptr);
    DestroyWithoutLoadingButDontDestroyFromFile(0);
    DestroyWithoutLoadingButDontDestroyFromFile(-4444);
    EXPECT_EQ(nullptr, Object::IDToPointer(-4444));
}

TEST_F(ObjectTests, DestroyWithoutLoadingRemovesOnlyObjectsInMemory)
{
    TestObject* object = ProduceObject<TestObject>();
    int id = object->GetInstanceID();
    // The object is in memory, so it is removed although the caller passes just its ID. The
    // fixture's count confirms that nothing stays behind.
    DestroyWithoutLoadingButDontDestroyFromFile(id);
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
}

TEST_F(ObjectTests, DisableImmediateDestructionIsAFlag)
{
    EXPECT_FALSE(GetDisableImmediateDestruction());
    SetDisableImmediateDestruction(true);
    EXPECT_TRUE(GetDisableImmediateDestruction());
    // The flag is global, so it has to be put back for later tests.
    SetDisableImmediateDestruction(false);
    EXPECT_FALSE(GetDisableImmediateDestruction());
}

// ---------------------------------------------------------------------------
// Events

struct EventLog
{
    std::vector<int> calls;
};

// Each recorder logs its own hundred plus the event type, so one number tells both who ran and for
// which event: 203 is RecordB called with type 3.
void RecordA(void* userData, Object*, int type) { static_cast<EventLog*>(userData)->calls.push_back(100 + type); }
void RecordB(void* userData, Object*, int type) { static_cast<EventLog*>(userData)->calls.push_back(200 + type); }
void RecordAndRemoveSelf(void* userData, Object* sender, int type)
{
    static_cast<EventLog*>(userData)->calls.push_back(300 + type);
    sender->RemoveEvent(RecordAndRemoveSelf, userData);
}

TEST_F(ObjectTests, EventsRunNewestFirstAndDuplicatesAreSeparateEntries)
{
    TestObject* object = ProduceObject<TestObject>();
    EventLog log;
    object->AddEvent(RecordA, &log);
    object->AddEvent(RecordB, &log);
    object->AddEvent(RecordB, &log);
    // A new entry goes to the front of the list, so the two RecordB entries run before RecordA,
    // giving 200, 200, 100.
    object->InvokeEvent(kBecameVisibleEvent);
    EXPECT_EQ((std::vector<int>{200, 200, 100}), log.calls);

    // One call removes one entry, so a callback added twice has to be removed twice.
    object->RemoveEvent(RecordB, &log);
    EXPECT_TRUE(object->HasEvent(RecordB, &log));
    object->RemoveEvent(RecordB, &log);
    EXPECT_FALSE(object->HasEvent(RecordB, &log));
    // Removing what is not there changes nothing.
    object->RemoveEvent(RecordB, &log);
    // An entry matches on callback and user data together, so a null user data leaves RecordA in
    // place.
    object->RemoveEvent(RecordA, nullptr);
    EXPECT_TRUE(object->HasEvent(RecordA, &log));

    log.calls.clear();
    object->InvokeEvent(kBecameInvisibleEvent);
    EXPECT_EQ((std::vector<int>{101}), log.calls);
    DestroySingleObject(object);
}

TEST_F(ObjectTests, CallbackRemovingItsOwnEntryDoesNotStopTheOthers)
{
    TestObject* object = ProduceObject<TestObject>();
    EventLog log;
    object->AddEvent(RecordA, &log);
    object->AddEvent(RecordAndRemoveSelf, &log);
    // The self-removing entry sits in the middle, so the list changes while it is being walked.
    // RecordA, which comes after it, must still be reached: 203, 303, 103.
    object->AddEvent(RecordB, &log);
    object->InvokeEvent(kAnimatorClearedEvent);
    EXPECT_EQ((std::vector<int>{203, 303, 103}), log.calls);
    EXPECT_FALSE(object->HasEvent(RecordAndRemoveSelf, &log));
    DestroySingleObject(object);
}

TEST(EventManager, EntriesComeFromItsPool)
{
    EventManager& manager = GetEventManager();
    EXPECT_EQ(4096, manager.GetPool().GetBubbleSize());
    EXPECT_EQ(kMemPoolAlloc, manager.GetPool().GetLabel());
    // The caller owns the list as a head pointer, which AddEvent and RemoveEvent update; null
    // means an empty list.
    EventEntry* head = nullptr;
    EventLog log;
    manager.AddEvent(head, RecordA, &log);
    manager.AddEvent(head, RecordB, &log);
    // Both entries share the same user data. RecordB was added last and stands first, so it is the
    // one removed.
    manager.RemoveEvent(head, static_cast<void*>(&log));
    ASSERT_NE(nullptr, head);
    EXPECT_EQ(RecordA, head->callback) << "removal by user data takes the first match";
    manager.RemoveEvent(head);
    EXPECT_EQ(nullptr, head);
}

// ---------------------------------------------------------------------------
// Managed wrapper

class FakeScriptingHost : public IScriptingWrapperHost
{
public:
    struct Handle
    {
        MonoObject* target;
        bool weak;
    };
    std::unordered_map<uint32_t, Handle> handles;
    // Starts at 1 because handle 0 means that an object has no wrapper.
    uint32_t nextHandle = 1;
    // Calls are logged in order, so a test can see exactly what the script side was told.
    std::vector<std::pair<MonoObject*, Object*>> cachedPtrs;
    std::vector<std::pair<MonoObject*, int>> instanceIDs;

    uint32_t GCHandleNew(MonoObject* object) override { return Add(object, false); }
    uint32_t GCHandleWeakNew(MonoObject* object) override { return Add(object, true); }
    MonoObject* GCHandleGetTarget(uint32_t handle) override
    {
        auto found = handles.find(handle);
        return found != handles.end() ? found->second.target : nullptr;
    }
    void GCHandleFree(uint32_t handle) override { handles.erase(handle); }
    void SetCachedPtrOnScriptingWrapper(MonoObject* wrapper, Object* object) override { cachedPtrs.push_back({wrapper, object}); }
    void SetInstanceIDOnScriptingWrapper(MonoObject* wrapper, int instanceID) override { instanceIDs.push_back({wrapper, instanceID}); }

private:
    uint32_t Add(MonoObject* object, bool weak)
    {
        handles[nextHandle] = Handle{object, weak};
        // Numbers are not reused, so a freed handle cannot come to refer to a later wrapper.
        return nextHandle++;
    }
};

MonoObject* FakeWrapper(int n)
{
    // Only the addresses matter, as distinct identities for wrappers; n must be 0 to 3.
    static char wrappers[4];
    return reinterpret_cast<MonoObject*>(&wrappers[n]);
}

// Installs the fake host around each test. The tests destroy their objects while it is still
// installed, so that the freeing of handles reaches it.
class ManagedWrapperTests : public ObjectTestFixture
{
protected:
    void SetUp() override
    {
        ObjectTestFixture::SetUp();
        SetScriptingWrapperHost(&host);
    }
    void TearDown() override
    {
        SetScriptingWrapperHost(nullptr);
        ObjectTestFixture::TearDown();
    }
    FakeScriptingHost host;
};

TEST_F(ManagedWrapperTests, WrapperIsPinnedAndDetachedOnDestroy)
{
    TestObject* object = ProduceObject<TestObject>();
    int id = object->GetInstanceID();
    object->SetCachedScriptingObject(FakeWrapper(0));
    ASSERT_NE(0u, object->GetScriptingHandle());
    // A strong handle keeps the wrapper from being collected while the native object holds it.
    EXPECT_FALSE(host.handles[object->GetScriptingHandle()].weak);

    DestroySingleObject(object);
    // The script side sees a destroyed object: ID 0 and no native pointer.
    ASSERT_EQ(1u, host.instanceIDs.size());
    EXPECT_EQ(FakeWrapper(0), host.instanceIDs[0].first);
    EXPECT_EQ(0, host.instanceIDs[0].second);
    ASSERT_EQ(1u, host.cachedPtrs.size());
    EXPECT_EQ(nullptr, host.cachedPtrs[0].second);
    EXPECT_TRUE(host.handles.empty()) << "the handle was not freed";
    (void)id;
}

TEST_F(ManagedWrapperTests, WeakHandleRoundTrip)
{
    TestObject* object = ProduceObject<TestObject>();
    object->SetCachedScriptingObject(FakeWrapper(1));
    // Exchanges the strong handle for a weak one, so the count stays at one. While the handle is
    // weak the object no longer reports a cached wrapper.
    object->SetupWeakHandle();
    ASSERT_EQ(1u, host.handles.size());
    EXPECT_TRUE(host.handles.begin()->second.weak);
    EXPECT_EQ(nullptr, object->GetCachedScriptingObject());
    // Already weak: a second call must not leak a second handle.
    object->SetupWeakHandle();
    EXPECT_EQ(1u, host.handles.size());

    // The target is still alive, so the wrapper comes back under a strong handle and the weak one
    // is freed.
    EXPECT_TRUE(object->RevertWeakHandle());
    EXPECT_EQ(FakeWrapper(1), object->GetCachedScriptingObject());
    ASSERT_EQ(1u, host.handles.size());
    EXPECT_FALSE(host.handles.begin()->second.weak);

    // A collected target: revert answers false and leaves no wrapper.
    object->SetupWeakHandle();
    // Clearing the target imitates the garbage collector taking a wrapper that is held only
    // weakly.
    host.handles.begin()->second.target = nullptr;
    EXPECT_FALSE(object->RevertWeakHandle());
    EXPECT_EQ(nullptr, object->GetCachedScriptingObject());
    EXPECT_EQ(0u, object->GetScriptingHandle());
    EXPECT_TRUE(host.handles.empty());
    DestroySingleObject(object);
}

TEST_F(ManagedWrapperTests, ReplacingAWrapperFreesTheOldHandle)
{
    TestObject* object = ProduceObject<TestObject>();
    object->SetCachedScriptingObject(FakeWrapper(2));
    // The first handle must be freed when the second wrapper is set, or the table would hold two.
    object->SetCachedScriptingObject(FakeWrapper(3));
    EXPECT_EQ(1u, host.handles.size());
    EXPECT_EQ(FakeWrapper(3), host.handles.begin()->second.target);
    DestroySingleObject(object);
    EXPECT_TRUE(host.handles.empty());
}

TEST_F(ObjectTests, WithoutAScriptingHostWrappersHaveNoHandle)
{
    TestObject* object = ProduceObject<TestObject>();
    object->SetCachedScriptingObject(FakeWrapper(0));
    // With no host installed there is nobody to create a handle, so it stays 0 and there is
    // nothing to revert. Destroying the object must still work.
    EXPECT_EQ(0u, object->GetScriptingHandle());
    EXPECT_FALSE(object->RevertWeakHandle());
    DestroySingleObject(object);
}
}
