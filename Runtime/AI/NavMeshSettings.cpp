/*
 * Loads baked navigation data into the navigation manager and takes it out again, keyed by the
 * handle of the scene that brought it. A settings object that awakes as the sole instance loads
 * its own data under the first scene's handle. After an additive load the active settings instead
 * take over the reference of the newly loaded object, which is then destroyed. The map from scene
 * handle to layer ID is what later unloads work from, whether they come from the scene-unloaded
 * callback or from the object's own cleanup.
 */
#include "Runtime/AI/NavMeshSettings.h"

#include <set>
#include <type_traits>

#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Objects/AwakeFromLoadQueue.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/SceneManager.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(NavMeshObsolete, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_CLASS(NavMeshSettings, kObjectClassFlagsNone)

namespace
{
// Additive loads, plain and with the scene flag the lightmap merge also reads.
constexpr int kLoadSceneAdditiveWithFlag = 5;
}  // namespace

void RegisterClass_NavMeshObsolete()
{
    RegisterInitializeClassCallback(kNavMeshObsoleteClassID, &NavMeshObsolete::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_NavMeshSettings()
{
    RegisterInitializeClassCallback(kNavMeshSettingsClassID, &NavMeshSettings::RegisterClass, &NavMeshSettings::InitializeClass, nullptr,
                                    &NavMeshSettings::CleanupClass);
}

// ---------------------------------------------------------------------------
// NavMeshObsolete

NavMeshObsolete::NavMeshObsolete(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

NavMeshObsolete::~NavMeshObsolete() = default;

template<class TransferFunction>
void NavMeshObsolete::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(NavMeshObsolete)

// ---------------------------------------------------------------------------
// NavMeshSettings

int NavMeshSettings::m_InstanceCount = 0;

NavMeshSettings::NavMeshSettings(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode), m_Counted(true)
{
    // AwakeFromLoad compares this count with 1, so an object that is built but not yet awake
    // already counts as a second one.
    ++m_InstanceCount;
}

NavMeshSettings::~NavMeshSettings()
{
    // MainThreadCleanup clears m_Counted when it counts down, so an object that went through it is
    // not subtracted twice.
    if (m_Counted)
        --m_InstanceCount;
}

void NavMeshSettings::InitializeClass()
{
    InitializeNavMeshManager();
    // Register logs the message of a full list itself.
    GlobalCallbacks::Get().sceneUnloaded.Register(&NavMeshSettings::DidUnloadScene);
}

void NavMeshSettings::CleanupClass()
{
    // The reverse of InitializeClass: the callback goes first, so no scene unload reaches the
    // settings through it while the manager is being torn down.
    GlobalCallbacks::Get().sceneUnloaded.Unregister(&NavMeshSettings::DidUnloadScene);
    CleanupNavMeshManager();
}

template<class TransferFunction>
void NavMeshSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // Version 1 held a reference to the old asset class. It is read only to learn whether
            // there was data to complain about: an ID of 0 stays silent. The early return leaves
            // m_NavMeshData empty, as such data has no m_NavMeshData field to read.
            PPtr<NavMeshObsolete> old;
            transfer.Transfer(old, "m_NavMesh");
            if (old.GetInstanceID() != 0)
                ErrorString("NavMesh asset format has changed. Please rebake the NavMesh data.");
            m_NavMeshData = PPtr<NavMeshData>();
            return;
        }
    }
    transfer.Transfer(m_NavMeshData, "m_NavMeshData");
    // The collection keeps what the manager holds without a stored reference.
    if (!transfer.IsReading() && (static_cast<uint32_t>(transfer.GetFlags()) & kCollectDependenciesFlag) != 0)
    {
        // The set hands over each ID once, even if several layers share an object. The references
        // are temporaries, so the walk leaves nothing behind in the settings.
        std::set<int> ids;
        if (NavMeshManager* manager = GetNavMeshManagerPtr())
            manager->GetReferencedInstanceIDs(ids);
        for (int id : ids)
        {
            PPtr<Object> reference(id);
            transfer.Transfer(reference, "");
        }
    }
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(NavMeshSettings)

NavMeshData* NavMeshSettings::GetNavMeshData() const
{
    return m_NavMeshData;
}

bool NavMeshSettings::ShouldWriteForBuild()
{
    return GetNavMeshData() != nullptr;
}

void NavMeshSettings::LoadNavMeshData(int sceneHandle, PPtr<NavMeshData> reference)
{
    // One layer per scene. A second load for the same handle is ignored, because overwriting the
    // entry would lose the layer ID that UnloadData needs.
    if (m_SceneLayers.count(sceneHandle) != 0)
        return;
    NavMeshData* data = reference;
    NavMeshManager* manager = GetNavMeshManagerPtr();
    if (data == nullptr || manager == nullptr)
        return;
    // A layer ID of 0 is not recorded, so a later call for the same scene may try again.
    const int layerID = manager->LoadData(data);
    if (layerID != 0)
        m_SceneLayers[sceneHandle] = layerID;
}

void NavMeshSettings::UnloadNavMeshData(int sceneHandle)
{
    std::map<int, int>::iterator it = m_SceneLayers.find(sceneHandle);
    if (it == m_SceneLayers.end())
        return;
    if (NavMeshManager* manager = GetNavMeshManagerPtr())
        manager->UnloadData(it->second);
    // The entry goes even when the manager no longer exists, so the handle can be used for a new
    // load.
    m_SceneLayers.erase(it);
}

void NavMeshSettings::UnloadNavMeshData()
{
    // Takes out the layers of all recorded scenes, adopted ones included, not just that of the
    // scene these settings came from.
    if (NavMeshManager* manager = GetNavMeshManagerPtr())
        for (const std::pair<const int, int>& entry : m_SceneLayers)
            manager->UnloadData(entry.second);
    m_SceneLayers.clear();
    m_NavMeshData = PPtr<NavMeshData>();
}

void NavMeshSettings::AcquireNavMeshData(int sceneHandle, NavMeshSettings& other)
{
    if (other.GetNavMeshData() == nullptr)
        return;
    LoadNavMeshData(sceneHandle, other.m_NavMeshData);
    // The other object gives up its reference even when LoadNavMeshData did nothing because the
    // scene already had a layer.
    other.m_NavMeshData = PPtr<NavMeshData>();
}

void NavMeshSettings::SetNavMeshData(NavMeshData* data)
{
    // This must come before the assignment, since it also clears m_NavMeshData.
    UnloadNavMeshData();
    m_NavMeshData = PPtr<NavMeshData>(data);
    // A host application would hear of the change here; the player has none.
}

void NavMeshSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Only a settings object alone (a single-scene load) brings its data;
    // an additive scene's is adopted by the active one.
    if (m_InstanceCount != 1)
        return;
    if (GetNavMeshData() != nullptr)
    {
        SceneManager* scenes = GetSceneManagerPtr();
        // The sole settings object belongs to the first scene in the list. Without a scene manager
        // or a scene the layer is filed under handle 0.
        const int handle = scenes != nullptr && scenes->GetSceneCount() > 0 ? scenes->GetSceneAt(0)->GetHandle() : 0;
        LoadNavMeshData(handle, m_NavMeshData);
    }
    else if (NavMeshManager* manager = GetNavMeshManagerPtr())
    {
        // A sole settings object without data means a scene without navigation: whatever the
        // manager still holds is dropped.
        manager->Cleanup();
    }
}

void NavMeshSettings::MainThreadCleanup()
{
    UnloadNavMeshData();
    if (m_Counted)
    {
        // Counted down here rather than in the destructor, so that the next settings object to
        // awake can find itself alone before this one is freed.
        --m_InstanceCount;
        m_Counted = false;
    }
    Super::MainThreadCleanup();
}

void NavMeshSettings::DidUnloadScene(int sceneHandle)
{
    if (NavMeshSettings* settings = GetNavMeshSettingsPtr())
        settings->UnloadNavMeshData(sceneHandle);
}

NavMeshSettings& GetNavMeshSettings()
{
    // The caller must know that the settings exist; others use GetNavMeshSettingsPtr and test the
    // result.
    return *GetNavMeshSettingsPtr();
}

NavMeshSettings* GetNavMeshSettingsPtr()
{
    return GetManagerOfClassFromContext<NavMeshSettings>(ManagerContext::kNavMeshSettings);
}

void PostLoadSceneAdditiveStatic(int sceneHandle, AwakeFromLoadQueue& queue, int loadingMode)
{
    if (loadingMode != SceneManager::kLoadSceneAdditive && loadingMode != kLoadSceneAdditiveWithFlag)
        return;
    NavMeshSettings* active = GetNavMeshSettingsPtr();
    if (active == nullptr)
        return;
    for (int group = 0; group < AwakeFromLoadQueue::kMaxQueues; ++group)
    {
        for (size_t i = 0; i < queue.GetItemCount(group); ++i)
        {
            const AwakeFromLoadQueue::Item& item = queue.GetItem(group, i);
            if (!Object::IsDerivedFromClassID(item.classID, kNavMeshSettingsClassID))
                continue;
            NavMeshSettings* loaded = PPtr<NavMeshSettings>(item.instanceID);
            // The reference may no longer resolve to an object, and the active settings must not
            // adopt from, and then destroy, themselves.
            if (loaded == nullptr || loaded == active)
                continue;
            // The data is taken over before the object is destroyed. The search ends with this
            // first match, so the queue is not read again after the destruction.
            active->AcquireNavMeshData(sceneHandle, *loaded);
            DestroyObjectHighLevel(loaded);
            return;
        }
    }
}
