// Fake managers, a fake file store and a fixture for the manager tests.
//
// The real settings managers land with their subsystems; here every context slot
// can be given a small producible stand-in of its class ID and name, so the
// loading rules can be exercised against the registry.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PersistentManagerInterface.h"

struct ManagerSlotCase
{
    int slot;
    const char* className;
    int classID;
    bool global;
};

// The slot table as the engine documents it.
extern const ManagerSlotCase kManagerSlotTable[ManagerContext::kManagerCount];

// An in-memory file store: paths hold (local ID, class ID) objects; an object's
// instance ID is 1000 + its local ID, and reading it produces the object.
class FakeManagerFiles : public IManagerPersistence, public IPersistentManager
{
public:
    FakeManagerFiles();
    ~FakeManagerFiles() override;

    void AddObject(const std::string& path, int64_t localID, int classID);
    static int InstanceIDFor(int64_t localID) { return 1000 + static_cast<int>(localID); }

    // IManagerPersistence
    void Lock() override { ++m_LockDepth; ++m_LockCount; }
    void Unlock() override { --m_LockDepth; }
    void GetAllFileIDsAndClassIDsFromPath(const std::string& path, dynamic_array<FileObject>& objects) override;
    int GetInstanceIDFromPathAndFileID(const std::string& path, int64_t localIdentifierInFile) override;
    void DoneLoadingManagers() override { ++m_DoneLoadingManagersCount; }
    std::string GetLoadErrorMessageFromPath(const std::string&) override { return m_LoadError; }

    // IPersistentManager
    Object* ReadObject(int instanceID, AwakeFromLoadMode awakeMode) override;
    Object* PreallocateObjectThreaded(int) override { return nullptr; }
    Object* GetPartiallyLoadedObject(int) override { return nullptr; }
    bool IsObjectAvailable(int instanceID) override { return m_ClassOfInstance.count(instanceID) != 0; }
    void MakeObjectUnpersistent(int, UnpersistMode) override {}
    void InstanceIDToLocalSerializedObjectIdentifier(int, LocalSerializedObjectIdentifier&) override {}
    void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier&, int&) override {}

    int m_LockDepth = 0;
    int m_LockCount = 0;
    int m_DoneLoadingManagersCount = 0;
    // Whether the lock was held while the object table was read.
    bool m_TableReadUnderLock = false;
    std::vector<int> m_ReadInstanceIDs;
    // What the store says of every file when asked why it could not be opened.
    std::string m_LoadError;

private:
    std::map<std::string, std::vector<FileObject> > m_Files;
    std::map<int, int> m_ClassOfInstance;
};

// Replaces the class registry with one where every slot class (except those
// left out) is a producible fake, and restores the real one afterwards.
class ManagerTestFixture : public ::testing::Test
{
protected:
    void SetUp() override { RegisterManagerClasses({}); }
    void TearDown() override;

    // Rebuilds the registry; the slots listed stay unregistered.
    void RegisterManagerClasses(const std::set<int>& unregisteredSlots);
    // A run-time manager of the slot's class, awoken as code-made managers are.
    Object* MakeManager(int slot);
    // Destroys every manager object in memory and empties the context.
    static void DestroyAllManagers();

    FakeManagerFiles m_Files;
};

// Counts the resets and awakes of the fakes.
extern int g_FakeManagerResets;
extern int g_FakeManagerAwakes;
