// Game managers and the manager context.
//
// Engine-wide settings and services are objects of classes derived from
// GameManager. Global managers live in the data folder's "mainData" file, level
// managers in each scene file. The manager context is a fixed table of 25 slots
// through which the rest of the engine reaches them; slots 0-20 hold global
// managers, 21-24 level managers. The slot order is fixed because accessors such
// as GetTimeManager index it directly.
//
// Loading managers needs a few services of the persistent manager and of the
// awake queue, which sit above the object model; they are reached through the
// narrow interfaces below, installed by their owners.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Object.h"

class GameManager : public Object
{
    VEZOD_DECLARE_OBJECT_CLASS(GameManager, Object)

    GameManager(MemLabelId label, ObjectCreationMode mode);
    ~GameManager() override;

    // Clears every context slot that still holds this manager, so nothing reaches
    // a manager that is being destroyed.
    void MainThreadCleanup() override;

    virtual bool ShouldWriteForBuild() { return true; }
    virtual void NetworkOnApplicationQuit() {}
    virtual void NetworkUpdate() {}
};

class GlobalGameManager : public GameManager
{
    VEZOD_DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager)

    GlobalGameManager(MemLabelId label, ObjectCreationMode mode);
    ~GlobalGameManager() override;

    // A manager is named after its class.
    const char* GetName() const override;
};

class LevelGameManager : public GameManager
{
    VEZOD_DECLARE_OBJECT_CLASS(LevelGameManager, GameManager)

    LevelGameManager(MemLabelId label, ObjectCreationMode mode);
    ~LevelGameManager() override;

    const char* GetName() const override;
};

class ManagerContext
{
public:
    static constexpr int kManagerCount = 25;
    // Slots below this index hold global managers, the rest level managers.
    static constexpr int kGlobalManagerCount = 21;

    enum Slot
    {
        kPlayerSettings = 0,
        kInputManager = 1,
        kTagManager = 2,
        kAudioManager = 3,
        kScriptMapper = 4,
        kMonoManager = 5,
        kGraphicsSettings = 6,
        kTimeManager = 7,
        kDelayedCallManager = 8,
        kPhysicsManager = 9,
        kBuildSettings = 10,
        kQualitySettings = 11,
        kResourceManager = 12,
        kNetworkManager = 13,
        kMasterServerInterface = 14,
        kNavMeshAreas = 15,
        kPhysics2DSettings = 16,
        kVezodAdsSettings = 17,
        kRuntimeInitializeOnLoadManager = 18,
        kCloudWebServicesManager = 19,
        kVezodAnalyticsManager = 20,
        kSceneSettings = 21,
        kRenderSettings = 22,
        kLightmapSettings = 23,
        kNavMeshSettings = 24
    };

    constexpr ManagerContext() : m_Managers(), m_ManagerClassIDs()
    {
        for (int i = 0; i < kManagerCount; ++i)
        {
            m_Managers[i] = nullptr;
            m_ManagerClassIDs[i] = -1;
        }
    }

    // Looks every slot's class up by name; a class that is not registered leaves
    // its slot's class ID at -1, and such a slot is always left empty.
    void InitializeClasses();

    // The class name of a slot; null for an index outside 0-24.
    static const char* GetSlotClassName(int slot);

    Object* m_Managers[kManagerCount];
    int m_ManagerClassIDs[kManagerCount];
};

ManagerContext& GetManagerContext();
void ManagerContextInitializeClasses();

// Slot accessors. A slot outside 0-24 reads as empty and ignores stores.
Object* GetManagerFromContext(int slot);
Object* GetManagerPtrFromContext(int slot);
GameManager* GetGameManagerIfExists(int slot);
bool IsManagerContextAvailable(int slot);
void SetManagerPtrInContext(int slot, Object* manager);
// The manager in the slot when it is of class T (or derived), else null.
template<class T>
T* GetManagerOfClassFromContext(int slot)
{
    Object* manager = GetManagerFromContext(slot);
    return manager != nullptr && manager->IsDerivedFrom(T::GetClassIDStatic()) ? static_cast<T*>(manager) : nullptr;
}

// What manager loading asks of the persistent manager beyond the object model's
// own interface. Until one is installed, files hold no managers and loading only
// moves the run-time ID counter.
class IManagerPersistence
{
public:
    struct FileObject
    {
        int64_t localIdentifierInFile;
        int classID;
    };

    virtual ~IManagerPersistence() {}
    // The persistent manager's main lock; the loading thread may read files meanwhile.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual void GetAllFileIDsAndClassIDsFromPath(const std::string& path, dynamic_array<FileObject>& objects) = 0;
    virtual int GetInstanceIDFromPathAndFileID(const std::string& path, int64_t localIdentifierInFile) = 0;
    // Also moves the run-time instance-ID counter on (Object::DoneLoadingManagers).
    virtual void DoneLoadingManagers() = 0;
    // Why the file could not be opened; empty when it opened (or there is no reason to give).
    virtual std::string GetLoadErrorMessageFromPath(const std::string&) { return std::string(); }
};

IManagerPersistence* GetManagerPersistence();
void SetManagerPersistence(IManagerPersistence* persistence);

// The managers group of the awake queue that a file load fills.
class IManagerAwakeQueue
{
public:
    virtual ~IManagerAwakeQueue() {}
    virtual void PersistentManagerAwakeFromLoad(int group, AwakeFromLoadMode mode) = 0;
    virtual void ClearQueue(int group) = 0;
};

// One (class ID, instance ID) pair per global manager of a file, sorted by class
// ID; with two of one class, a lookup finds the first.
struct ManagerClassAndInstance
{
    int classID;
    int instanceID;
};
void ExtractGlobalManagers(const std::string& path, dynamic_array<ManagerClassAndInstance>& managers);

// Error texts are empty on success.
std::string PlayerLoadSettingsAndInput(const std::string& path);
std::string PlayerLoadGlobalManagers(const std::string& path, uint32_t slotMask);
std::string ResetManagerContextFromLoaded(uint32_t slotMask);
// queue may be null when nothing waits to be awoken.
void LoadManagers(IManagerAwakeQueue* queue);
void CollectLevelGameManagers(dynamic_array<int>& instanceIDs, bool onlyWrittenForBuild);
void DestroyLevelManagers();
void RemoveDuplicateGameManagers();

bool IsWorldPlaying();
void SetIsWorldPlaying(bool playing);
