/*
 * Fills and maintains the table of manager slots. InitializeClasses first turns slot names into
 * class IDs, on which the loading functions depend. Loading then looks managers up in a file by
 * class ID, or builds them in code, and stores them in the slots; ResetManagerContextFromLoaded
 * and LoadManagers instead refill slots from the objects in memory. The last functions work from
 * the filled table to collect or destroy level managers and to remove managers that hold no slot.
 */
#include "Runtime/Objects/GameManager.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(GameManager, kObjectClassAbstract)
VEZOD_IMPLEMENT_OBJECT_CLASS(GlobalGameManager, kObjectClassAbstract)
VEZOD_IMPLEMENT_OBJECT_CLASS(LevelGameManager, kObjectClassAbstract)

GameManager::GameManager(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}

GameManager::~GameManager() {}

// Compares addresses and runs through the whole table, because SetManagerPtrInContext checks
// neither the class of an object nor whether it already sits in another slot. A manager that holds
// no slot, such as a duplicate being removed, changes nothing here.
void GameManager::MainThreadCleanup()
{
    ManagerContext& context = GetManagerContext();
    for (int i = 0; i < ManagerContext::kManagerCount; ++i)
    {
        if (context.m_Managers[i] == this)
            context.m_Managers[i] = nullptr;
    }
    Object::MainThreadCleanup();
}

GlobalGameManager::GlobalGameManager(MemLabelId label, ObjectCreationMode mode) : GameManager(label, mode) {}

GlobalGameManager::~GlobalGameManager() {}

const char* GlobalGameManager::GetName() const
{
    return GetClassName();
}

void RegisterClass_GameManager()
{
    RegisterInitializeClassCallback(kGameManagerClassID, &GameManager::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_GlobalGameManager()
{
    RegisterInitializeClassCallback(kGlobalGameManagerClassID, &GlobalGameManager::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_LevelGameManager()
{
    RegisterInitializeClassCallback(kLevelGameManagerClassID, &LevelGameManager::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_GameManagerRegistration(kGameManagerClassID, RegisterClass_GameManager);
static CoreClassRegistration s_GlobalGameManagerRegistration(kGlobalGameManagerClassID, RegisterClass_GlobalGameManager);
static CoreClassRegistration s_LevelGameManagerRegistration(kLevelGameManagerClassID, RegisterClass_LevelGameManager);

LevelGameManager::LevelGameManager(MemLabelId label, ObjectCreationMode mode) : GameManager(label, mode) {}

LevelGameManager::~LevelGameManager() {}

const char* LevelGameManager::GetName() const
{
    return GetClassName();
}

// ---------------------------------------------------------------------------
// The context

VEZOD_INTERFACE_SLOT(IManagerPersistence, s_ManagerPersistence, GetManagerPersistence, SetManagerPersistence);

namespace
{
// Constant-initialised, so the slots are empty before any static constructor runs.
ManagerContext s_ManagerContext;

bool s_IsWorldPlaying = true;

// Indexed by slot, so the order must follow ManagerContext::Slot: entry 7, for example, is the
// class reached through kTimeManager. The strings are also the keys for the class lookup, so a
// changed spelling would leave its slot without a class.
const char* const kSlotClassNames[ManagerContext::kManagerCount] = {
    "PlayerSettings", "InputManager", "TagManager", "AudioManager", "ScriptMapper",
    "MonoManager", "GraphicsSettings", "TimeManager", "DelayedCallManager", "PhysicsManager",
    "BuildSettings", "QualitySettings", "ResourceManager", "NetworkManager", "MasterServerInterface",
    "NavMeshAreas", "Physics2DSettings", "VezodAdsSettings", "RuntimeInitializeOnLoadManager",
    "CloudWebServicesManager", "VezodAnalyticsManager", "SceneSettings", "RenderSettings",
    "LightmapSettings", "NavMeshSettings"};

bool IsValidSlot(int slot)
{
    return slot >= 0 && slot < ManagerContext::kManagerCount;
}

bool IsSlotInMask(int slot, uint32_t mask)
{
    // The 25 slots fit in the 32 mask bits. The mask 0x1FFFFF has bits 0 to 20 set and so selects
    // exactly the global managers; for slot 21 the shift leaves 0.
    return (mask >> slot) & 1u;
}
}  // namespace

// Has to run once the classes are registered and before managers are loaded: while a class ID is
// -1, the loading functions treat that slot as one this player does not have.
void ManagerContext::InitializeClasses()
{
    for (int i = 0; i < kManagerCount; ++i)
        m_ManagerClassIDs[i] = -1;
    // A class the table knows but this player does not link (no factory) leaves
    // its slot empty like an unregistered one: a player built without a module
    // must start without its manager, not fail for the lack of it.
    for (int i = 0; i < kManagerCount; ++i)
    {
        int classID = Object::StringToClassID(kSlotClassNames[i]);
        m_ManagerClassIDs[i] = classID != -1 && Object::IsClassIDProducible(classID) ? classID : -1;
    }
}

const char* ManagerContext::GetSlotClassName(int slot)
{
    return IsValidSlot(slot) ? kSlotClassNames[slot] : nullptr;
}

ManagerContext& GetManagerContext()
{
    return s_ManagerContext;
}

void ManagerContextInitializeClasses()
{
    s_ManagerContext.InitializeClasses();
}

Object* GetManagerFromContext(int slot)
{
    return IsValidSlot(slot) ? s_ManagerContext.m_Managers[slot] : nullptr;
}

Object* GetManagerPtrFromContext(int slot)
{
    return GetManagerFromContext(slot);
}

GameManager* GetGameManagerIfExists(int slot)
{
    // The cast is unchecked and relies on the slot holding a GameManager.
    // GetManagerOfClassFromContext is the accessor that tests the class.
    return static_cast<GameManager*>(GetManagerFromContext(slot));
}

bool IsManagerContextAvailable(int slot)
{
    return GetManagerFromContext(slot) != nullptr;
}

void SetManagerPtrInContext(int slot, Object* manager)
{
    if (IsValidSlot(slot))
        s_ManagerContext.m_Managers[slot] = manager;
}

bool IsWorldPlaying()
{
    return s_IsWorldPlaying;
}

void SetIsWorldPlaying(bool playing)
{
    s_IsWorldPlaying = playing;
}

// ---------------------------------------------------------------------------
// Loading

namespace
{
// The loading thread may use the persistent manager while the object table is read.
class ScopedPersistenceLock
{
public:
    explicit ScopedPersistenceLock(IManagerPersistence* persistence) : m_Persistence(persistence)
    {
        // A null interface turns the guard into a no-op, in the constructor and the destructor
        // alike.
        if (m_Persistence != nullptr)
            m_Persistence->Lock();
    }
    ~ScopedPersistenceLock()
    {
        if (m_Persistence != nullptr)
            m_Persistence->Unlock();
    }
    // A copy would unlock a second time for a single lock.
    ScopedPersistenceLock(const ScopedPersistenceLock&) = delete;
    ScopedPersistenceLock& operator=(const ScopedPersistenceLock&) = delete;

private:
    IManagerPersistence* m_Persistence;
};

// The first entry of the class in the sorted map; 0 when there is none.
int FindManagerInstanceID(const dynamic_array<ManagerClassAndInstance>& managers, int classID)
{
    // The binary search relies on the order by class ID that ExtractGlobalManagers establishes.
    // With class IDs 5, 8, 8 a search for 8 stops at index 1, the first of the two; a search for 6
    // stops there as well, which is why the class is compared again below.
    const ManagerClassAndInstance* it = std::lower_bound(
        managers.begin(), managers.end(), classID,
        [](const ManagerClassAndInstance& entry, int id) { return entry.classID < id; });
    if (it == managers.end() || it->classID != classID)
        return 0;
    return it->instanceID;
}

// Loads the object from its file when it is not in memory.
Object* DereferenceManager(const dynamic_array<ManagerClassAndInstance>& managers, int classID)
{
    int instanceID = FindManagerInstanceID(managers, classID);
    return instanceID != 0 ? InstanceIDToObject(instanceID) : nullptr;
}

Object* CreateManagerFromCode(int classID)
{
    Object* manager = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (manager == nullptr)
        return nullptr;
    // Reset comes before AwakeFromLoad, so that the awake step sees the reset state and not the
    // freshly constructed one. Callers get null when the class cannot be produced.
    manager->Reset();
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    manager->SetName(manager->GetClassName());
    return manager;
}

bool IsInContext(const Object* object)
{
    for (int i = 0; i < ManagerContext::kManagerCount; ++i)
    {
        if (s_ManagerContext.m_Managers[i] == object)
            return true;
    }
    return false;
}
}  // namespace

void ExtractGlobalManagers(const std::string& path, dynamic_array<ManagerClassAndInstance>& managers)
{
    // Cleared before the early return, so without a persistence interface the caller gets an empty
    // map and not its old contents.
    managers.clear();
    IManagerPersistence* persistence = s_ManagerPersistence;
    if (persistence == nullptr)
        return;

    // Held until the function returns, so the object list and the instance IDs derived from it are
    // read under one lock.
    ScopedPersistenceLock lock(persistence);
    dynamic_array<IManagerPersistence::FileObject> objects(kMemManager);
    persistence->GetAllFileIDsAndClassIDsFromPath(path, objects);
    for (const IManagerPersistence::FileObject& object : objects)
    {
        // Drops ordinary objects and level managers, which do not derive from the global manager
        // class.
        if (!Object::IsDerivedFromClassID(object.classID, kGlobalGameManagerClassID))
            continue;
        int instanceID = persistence->GetInstanceIDFromPathAndFileID(path, object.localIdentifierInFile);
        managers.push_back(ManagerClassAndInstance{object.classID, instanceID});
    }
    // Stable, so that with two objects of one class the first in the file is found.
    std::stable_sort(managers.begin(), managers.end(),
                     [](const ManagerClassAndInstance& a, const ManagerClassAndInstance& b) { return a.classID < b.classID; });
}

namespace
{
// The slot number alone tells a player nothing: the file, and what is wrong with it.
std::string WhyManagerIsMissing(const std::string& path, int classID)
{
    // The reason reported by the file layer wins, as it explains why nothing could be read. The
    // general text covers a file that opened but lacks a usable object of the class.
    std::string reason = s_ManagerPersistence != nullptr ? s_ManagerPersistence->GetLoadErrorMessageFromPath(path) : std::string();
    if (!reason.empty())
        return reason;
    const char* name = Object::ClassIDToString(classID);
    return Format("the file '%s' holds no readable %s.", path.c_str(), name != nullptr ? name : "manager");
}
}  // namespace

// Stops at the first manager that is missing or of the wrong class. Slots handled before it stay
// filled, later ones are not touched, and the failing slot already holds whatever the lookup
// returned. Nothing is built from code here, unlike in PlayerLoadGlobalManagers.
std::string PlayerLoadSettingsAndInput(const std::string& path)
{
    // Settings the engine needs before graphics start: player settings, input,
    // build settings, graphics settings, quality settings, initialise-on-load methods.
    static const int kPreloadSlots[] = {ManagerContext::kPlayerSettings, ManagerContext::kInputManager,
                                        ManagerContext::kBuildSettings, ManagerContext::kGraphicsSettings,
                                        ManagerContext::kQualitySettings, ManagerContext::kRuntimeInitializeOnLoadManager};

    dynamic_array<ManagerClassAndInstance> managers(kMemManager);
    ExtractGlobalManagers(path, managers);

    for (int i = 0; i < static_cast<int>(sizeof(kPreloadSlots) / sizeof(kPreloadSlots[0])); ++i)
    {
        // The error text gives both numbers: for the build settings the slot is 10 while i is 2,
        // its place in the preload list.
        int slot = kPreloadSlots[i];
        int classID = s_ManagerContext.m_ManagerClassIDs[slot];
        // A settings class this player does not have is absent, not missing.
        if (classID == -1)
        {
            s_ManagerContext.m_Managers[slot] = nullptr;
            continue;
        }
        Object* manager = DereferenceManager(managers, classID);
        s_ManagerContext.m_Managers[slot] = manager;
        if (manager == nullptr || !manager->IsDerivedFrom(classID))
            return Format("Could..... not preload global game manager #%i   i=%i", slot, i) + ": " + WhyManagerIsMissing(path, classID);
    }
    return std::string();
}

// Loads the masked global slots and then has ResetManagerContextFromLoaded verify them against the
// objects in memory. The loop ends at slot 20, but the mask is passed on whole, so bits 21 to 24
// make the second step rebuild those level slots too.
std::string PlayerLoadGlobalManagers(const std::string& path, uint32_t slotMask)
{
    dynamic_array<ManagerClassAndInstance> managers(kMemManager);
    ExtractGlobalManagers(path, managers);

    for (int i = 0; i < ManagerContext::kGlobalManagerCount; ++i)
    {
        if (!IsSlotInMask(i, slotMask))
            continue;
        int classID = s_ManagerContext.m_ManagerClassIDs[i];
        if (classID == -1)
        {
            s_ManagerContext.m_Managers[i] = nullptr;
            continue;
        }
        Object* manager = DereferenceManager(managers, classID);
        // A manager the file does not provide is replaced by one with default state, so an older
        // or incomplete file need not stop the start.
        if (manager == nullptr)
        {
            printf_console("Loading manager failed, creating from code %d\n", classID);
            manager = CreateManagerFromCode(classID);
        }
        s_ManagerContext.m_Managers[i] = manager;
    }

    // Refills the same slots by class and reports those without exactly one match. On an error the
    // function returns before the step that ends manager loading.
    std::string error = ResetManagerContextFromLoaded(slotMask);
    if (!error.empty())
        return Format("PlayerLoadGlobalManagers: %s\n", error.c_str());

    // The run-time ID counter has to move on in either case; without a persistence interface
    // Object does it directly.
    if (s_ManagerPersistence != nullptr)
        s_ManagerPersistence->DoneLoadingManagers();
    else
        Object::DoneLoadingManagers();
    return std::string();
}

// Rebuilds each masked slot from the managers in memory, accepting derived classes. A slot is
// filled when exactly one object matches; with none or several it stays null. Missing or duplicate
// managers are reported for global slots, while level slots stay silently empty. The pieces are
// joined as they come, as in " Missing TagManager Too many instances of TimeManager".
std::string ResetManagerContextFromLoaded(uint32_t slotMask)
{
    dynamic_array<Object*> loaded(kMemManager);
    Object::FindObjectsOfType(kGameManagerClassID, loaded, false);

    std::string result;
    for (int i = 0; i < ManagerContext::kManagerCount; ++i)
    {
        if (!IsSlotInMask(i, slotMask))
            continue;
        int classID = s_ManagerContext.m_ManagerClassIDs[i];
        s_ManagerContext.m_Managers[i] = nullptr;
        // A class this player does not have counts as neither missing nor an error.
        if (classID == -1)
            continue;

        Object* found = nullptr;
        int count = 0;
        for (Object* manager : loaded)
        {
            if (manager->IsDerivedFrom(classID))
            {
                found = manager;
                ++count;
            }
        }
        if (count == 1)
        {
            s_ManagerContext.m_Managers[i] = found;
            continue;
        }
        if (i < ManagerContext::kGlobalManagerCount)
        {
            result += count > 1 ? " Too many instances of " : " Missing ";
            result += kSlotClassNames[i];
        }
    }
    return result;
}

// Refills the whole table, level slots included, and builds a manager from code for each known
// class that has no object in memory. Classes are matched exactly here, whereas
// ResetManagerContextFromLoaded also accepts derived ones.
void LoadManagers(IManagerAwakeQueue* queue)
{
    // Managers waiting in the queue are awoken before the slots are assigned, so the table is
    // filled after they have finished loading.
    if (queue != nullptr)
    {
        queue->PersistentManagerAwakeFromLoad(0, static_cast<AwakeFromLoadMode>(kDidLoadFromDisk | kDidLoadThreaded));
        queue->ClearQueue(0);
    }

    // Group by exact class, lowest address first within a class, so that with
    // duplicates the choice does not depend on the order the map returns them.
    dynamic_array<Object*> loaded(kMemManager);
    Object::FindObjectsOfType(kGameManagerClassID, loaded, false);
    std::sort(loaded.begin(), loaded.end(), [](const Object* a, const Object* b) {
        if (a->GetClassID() != b->GetClassID())
            return a->GetClassID() < b->GetClassID();
        return std::less<const Object*>()(a, b);
    });

    for (int i = 0; i < ManagerContext::kManagerCount; ++i)
    {
        int classID = s_ManagerContext.m_ManagerClassIDs[i];
        if (classID == -1)
        {
            s_ManagerContext.m_Managers[i] = nullptr;
            continue;
        }
        // After the sort, objects of one class lie side by side. With class IDs 3, 5, 5, 9 and a
        // search for 5, first is index 1 and last becomes index 3; the difference of 2 logs the
        // error, and the slot takes the object at index 1. The surplus object stays in memory
        // until RemoveDuplicateGameManagers runs.
        Object* const* first = std::lower_bound(loaded.begin(), loaded.end(), classID,
                                                [](const Object* o, int id) { return o->GetClassID() < id; });
        Object* const* last = first;
        while (last != loaded.end() && (*last)->GetClassID() == classID)
            ++last;

        if (last - first > 1)
            DebugStringToFile(Format("Multiple managers are loaded of type: %s", kSlotClassNames[i]).c_str(), 0,
                              __FILE__, __LINE__, kError);
        // The slot stays null if the class cannot be produced.
        s_ManagerContext.m_Managers[i] = first != last ? *first : CreateManagerFromCode(classID);
    }
}

// Appends to the list without clearing it. The walk covers the context, not all loaded objects, so
// a level manager without a slot is not collected.
void CollectLevelGameManagers(dynamic_array<int>& instanceIDs, bool onlyWrittenForBuild)
{
    for (int i = 0; i < ManagerContext::kManagerCount; ++i)
    {
        Object* manager = s_ManagerContext.m_Managers[i];
        if (manager == nullptr || !manager->IsDerivedFrom(kLevelGameManagerClassID))
            continue;
        // The cast is valid because the test above established a LevelGameManager, which is a
        // GameManager.
        if (onlyWrittenForBuild && !static_cast<GameManager*>(manager)->ShouldWriteForBuild())
            continue;
        instanceIDs.push_back(manager->GetInstanceID());
    }
}

void DestroyLevelManagers()
{
    // IDs are gathered before anything is destroyed, because destruction empties context slots
    // through MainThreadCleanup. An ID can also be looked up again, whereas a stored pointer would
    // dangle if an earlier step had removed its object.
    dynamic_array<int> instanceIDs(kMemManager);
    CollectLevelGameManagers(instanceIDs, false);
    for (int instanceID : instanceIDs)
    {
        // Only what is in memory: destroying must not load a manager first.
        Object* manager = Object::IDToPointer(instanceID);
        if (manager != nullptr)
            DestroyObjectHighLevel(manager, false);
    }
}

// Run this after the slots are filled: a manager outside the table counts as a duplicate and is
// destroyed, so with an empty table every loaded manager would go.
void RemoveDuplicateGameManagers()
{
    dynamic_array<Object*> loaded(kMemManager);
    Object::FindObjectsOfType(kGameManagerClassID, loaded, false);
    for (Object* manager : loaded)
    {
        if (IsInContext(manager))
            continue;
        // A duplicate is expected to be a run-time object; a persistent one means
        // a file brought a second manager of a class.
        if (manager->IsPersistent())
            DebugStringToFile("obj->IsPersistent ()", 0, __FILE__, __LINE__, 0x8011);
        DebugStringToFile(Format("Removing duplicate game manager (%s)!", manager->GetClassName()).c_str(), 0, __FILE__,
                          __LINE__, kError);
        // Looks the object up again by its ID and destroys what that returns; the pointer from the
        // list is the fallback when the lookup finds nothing.
        Object* again = InstanceIDToObject(manager->GetInstanceID());
        if (again != nullptr && again->IsPersistent())
            DebugStringToFile("PPtr<Object> (managers[m])->IsPersistent ()", 0, __FILE__, __LINE__, 0x8011);
        DestroyObjectHighLevel(again != nullptr ? again : manager, false);
    }

    // The list still holds pointers to objects just destroyed, so it is emptied before the
    // recount. The check expects one manager for each of the 25 slots and merely logs a
    // difference.
    loaded.clear();
    Object::FindObjectsOfType(kGameManagerClassID, loaded, false);
    if (loaded.size() != static_cast<size_t>(ManagerContext::kManagerCount))
        DebugStringToFile("managers.size () != ManagerContext::kManagerCount", 0, __FILE__, __LINE__, kError);
}
