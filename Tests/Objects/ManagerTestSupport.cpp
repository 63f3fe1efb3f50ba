/*
 * Swaps the class registry for one in which small counting fakes fill most manager slots, and
 * serves an in-memory object store that produces those classes on read. RegisterManagerClasses
 * empties the registry, registers the base classes and then one class per slot, and initializes
 * them; TearDown rebuilds the real registry. The slot table ties the parts together: its class IDs
 * and names are what the fakes register under and what MakeManager produces. The reset and awake
 * counters are globals shared by all fakes and return to zero with every registration.
 */
#include "Tests/Objects/ManagerTestSupport.h"

#include <type_traits>
#include <utility>

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistryInternal.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/TagManager.h"

// Code here indexes the table by slot number, so row n has to describe slot n. The global flag
// picks the registered parent class, while FakeManager picks its C++ base by comparing the slot
// with kGlobalManagerCount; the two must agree, with rows 0 to 20 global and 21 to 24 level
// managers.
const ManagerSlotCase kManagerSlotTable[ManagerContext::kManagerCount] = {
    {0, "PlayerSettings", 129, true},
    {1, "InputManager", 13, true},
    {2, "TagManager", 78, true},
    {3, "AudioManager", 11, true},
    {4, "ScriptMapper", 94, true},
    {5, "MonoManager", 116, true},
    {6, "GraphicsSettings", 30, true},
    {7, "TimeManager", 5, true},
    {8, "DelayedCallManager", 98, true},
    {9, "PhysicsManager", 55, true},
    {10, "BuildSettings", 141, true},
    {11, "QualitySettings", 47, true},
    {12, "ResourceManager", 147, true},
    {13, "NetworkManager", 149, true},
    {14, "MasterServerInterface", 155, true},
    {15, "NavMeshAreas", 126, true},
    {16, "Physics2DSettings", 19, true},
    {17, "VezodAdsSettings", 292, true},
    {18, "RuntimeInitializeOnLoadManager", 300, true},
    {19, "CloudWebServicesManager", 301, true},
    {20, "VezodAnalyticsManager", 303, true},
    {21, "SceneSettings", 29, false},
    {22, "RenderSettings", 104, false},
    {23, "LightmapSettings", 157, false},
    {24, "NavMeshSettings", 196, false},
};

// Every FakeManager instantiation adds to the same two counters. DelayedCallManager and TagManager
// register as their real classes, so they do not show up here.
int g_FakeManagerResets = 0;
int g_FakeManagerAwakes = 0;

namespace
{
// The last level slot's stand-in is not written for builds, so the build filter
// of CollectLevelGameManagers has something to leave out.
template<int kSlot>
class FakeManager : public std::conditional<(kSlot >= ManagerContext::kGlobalManagerCount), LevelGameManager,
                                            GlobalGameManager>::type
{
    typedef typename std::conditional<(kSlot >= ManagerContext::kGlobalManagerCount), LevelGameManager,
                                      GlobalGameManager>::type Base;

public:
    FakeManager(MemLabelId label, ObjectCreationMode mode) : Base(label, mode) {}
    int GetClassIDVirtualInternal() const override { return kManagerSlotTable[kSlot].classID; }
    void Reset() override { ++g_FakeManagerResets; }
    void AwakeFromLoad(AwakeFromLoadMode) override { ++g_FakeManagerAwakes; }
    bool ShouldWriteForBuild() override { return kSlot != ManagerContext::kNavMeshSettings; }
};

// The slot is a template argument because the object size and the producer function depend on the
// concrete FakeManager type. Code that has the slot only at run time goes through kRegisterFakes.
template<int kSlot>
void RegisterFake()
{
    const ManagerSlotCase& slot = kManagerSlotTable[kSlot];
    Object::RegisterClass(slot.classID, slot.global ? kGlobalGameManagerClassID : kLevelGameManagerClassID,
                          slot.className, static_cast<int>(sizeof(FakeManager<kSlot>)),
                          &ProduceObjectOfClass<FakeManager<kSlot>, false>, false, false);
}

typedef void (*RegisterFunction)();

// Expands the slot numbers into one function pointer each, so entry 0 is RegisterFake<0> and entry
// 24 is RegisterFake<24>. The outer braces are for std::array, the inner ones for the array it
// holds.
template<int... kSlots>
constexpr std::array<RegisterFunction, sizeof...(kSlots)> MakeRegisterFunctions(std::integer_sequence<int, kSlots...>)
{
    return {{&RegisterFake<kSlots>...}};
}

const std::array<RegisterFunction, ManagerContext::kManagerCount> kRegisterFakes =
    MakeRegisterFunctions(std::make_integer_sequence<int, ManagerContext::kManagerCount>());

// The registry builds its derivation table only when a callback table exists;
// a do-nothing entry on an ID the fixed table leaves free makes sure one does,
// whichever tests ran before.
constexpr int kCallbackTableAnchorClassID = 318;

void RegisterNothing() {}

// Runs before every test and again when a test picks its own slots, so it first looks for its own
// entry and registers only when that is absent.
void EnsureCallbackTable()
{
    const RegisterClassCallbackStruct* anchor = GetRegisterClassCallbacks(kCallbackTableAnchorClassID);
    if (anchor == nullptr || anchor->registerClass != &RegisterNothing)
        RegisterInitializeClassCallback(kCallbackTableAnchorClassID, &RegisterNothing, nullptr, nullptr, nullptr);
}

void RebuildRealRegistry()
{
    DestroyClassRegistryContainers();
    CreateClassRegistryContainers();
    Object::RegisterClass();
    Object::InitializeAllClasses();
}
}  // namespace

// ---------------------------------------------------------------------------

FakeManagerFiles::FakeManagerFiles() {}

FakeManagerFiles::~FakeManagerFiles() {}

// The class map is keyed by instance ID alone, not by path. Local ID 5 becomes 1005 in any file,
// so adding it under two paths leaves the class given last.
void FakeManagerFiles::AddObject(const std::string& path, int64_t localID, int classID)
{
    m_Files[path].push_back(FileObject{localID, classID});
    m_ClassOfInstance[InstanceIDFor(localID)] = classID;
}

void FakeManagerFiles::GetAllFileIDsAndClassIDsFromPath(const std::string& path, dynamic_array<FileObject>& objects)
{
    // Noted before the path lookup, so it is set for unknown paths too; each call overwrites the
    // answer of the one before.
    m_TableReadUnderLock = m_LockDepth > 0;
    std::map<std::string, std::vector<FileObject> >::const_iterator file = m_Files.find(path);
    if (file == m_Files.end())
        return;
    for (const FileObject& object : file->second)
        objects.push_back(object);
}

int FakeManagerFiles::GetInstanceIDFromPathAndFileID(const std::string&, int64_t localIdentifierInFile)
{
    return InstanceIDFor(localIdentifierInFile);
}

Object* FakeManagerFiles::ReadObject(int instanceID, AwakeFromLoadMode)
{
    std::map<int, int>::const_iterator found = m_ClassOfInstance.find(instanceID);
    if (found == m_ClassOfInstance.end())
        return nullptr;
    // Recorded before production, so an ID whose class cannot be produced still counts as read,
    // while an ID the store does not know leaves no trace.
    m_ReadInstanceIDs.push_back(instanceID);
    Object* object = Object::Produce(found->second, instanceID, kMemBaseObject, kCreateObjectDefault);
    if (object != nullptr)
        object->SetIsPersistent(true);
    return object;
}

// ---------------------------------------------------------------------------

void ManagerTestFixture::RegisterManagerClasses(const std::set<int>& unregisteredSlots)
{
    EnsureCallbackTable();
    // Managers are found through their class ID, so they are destroyed while the registry that
    // describes them still exists.
    DestroyAllManagers();
    DestroyClassRegistryContainers();
    CreateClassRegistryContainers();
    Object::RegisterClass();
    GameManager::RegisterClass();
    GlobalGameManager::RegisterClass();
    LevelGameManager::RegisterClass();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        // The placeholder has size 0 and no producer, and it hangs under the global manager class
        // even for a level slot.
        if (unregisteredSlots.count(slot) != 0)
        {
            // Keeps the known-class entry of the full registry from taking the ID.
            Object::RegisterClass(kManagerSlotTable[slot].classID, kGlobalGameManagerClassID, "UnregisteredForTest", 0,
                                  nullptr, true, false);
            continue;
        }
        if (slot == ManagerContext::kDelayedCallManager)
            DelayedCallManager::RegisterClass();
        else if (slot == ManagerContext::kTagManager)
            TagManager::RegisterClass();
        else
            kRegisterFakes[slot]();
    }
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    // Zeroed last, so nothing the fakes did during set-up is counted in the test.
    g_FakeManagerResets = 0;
    g_FakeManagerAwakes = 0;
}

void ManagerTestFixture::TearDown()
{
    // Objects go first, while their fake classes are still registered. The two interface pointers
    // are then cleared because a test may have aimed them at m_Files, which dies with the fixture.
    DestroyAllManagers();
    SetManagerPersistence(nullptr);
    SetPersistentManagerInterface(nullptr);
    RebuildRealRegistry();
    ManagerContextInitializeClasses();
}

Object* ManagerTestFixture::MakeManager(int slot)
{
    Object* manager = Object::Produce(kManagerSlotTable[slot].classID, 0, kMemBaseObject, kCreateObjectDefault);
    // A failed production is reported but does not stop the test; the caller still gets the null.
    EXPECT_NE(nullptr, manager) << kManagerSlotTable[slot].className;
    return manager;
}

void ManagerTestFixture::DestroyAllManagers()
{
    // The managers are collected into a list before the first is destroyed, so the search never
    // runs over a changing set of objects. Clearing the slots afterwards keeps the context from
    // pointing at destroyed managers.
    dynamic_array<Object*> managers(kMemManager);
    Object::FindObjectsOfType(kGameManagerClassID, managers, false);
    for (Object* manager : managers)
        DestroySingleObject(manager);
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetManagerPtrInContext(slot, nullptr);
}
