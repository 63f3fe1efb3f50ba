// The scene's navigation settings: the baked navigation data it brings into
// the navigation manager when the scene loads and takes out when the scene
// goes. Only one settings object is active (slot 24); it adopts the data of
// additively loaded scenes and records which scene brought which layer.
// NavMeshObsolete is the empty class of the previous asset format, kept so old
// scenes load and can say they need rebaking.
#pragma once

#include <map>

#include "Runtime/AI/NavMeshData.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class AwakeFromLoadQueue;

class NavMeshObsolete : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(NavMeshObsolete, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    NavMeshObsolete(MemLabelId label, ObjectCreationMode mode);
    ~NavMeshObsolete() override;
};

class NavMeshSettings : public LevelGameManager
{
    VEZOD_DECLARE_OBJECT_CLASS(NavMeshSettings, LevelGameManager)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    // The unused-asset collection's dependency walk sets this instruction flag.
    static constexpr uint32_t kCollectDependenciesFlag = 0x2000000u;

    NavMeshSettings(MemLabelId label, ObjectCreationMode mode);
    ~NavMeshSettings() override;

    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override {}
    void Reset() override {}
    void MainThreadCleanup() override;
    bool ShouldWriteForBuild() override;

    void LoadNavMeshData(int sceneHandle, PPtr<NavMeshData> data);
    void UnloadNavMeshData(int sceneHandle);
    void UnloadNavMeshData();
    void AcquireNavMeshData(int sceneHandle, NavMeshSettings& other);
    void SetNavMeshData(NavMeshData* data);
    NavMeshData* GetNavMeshData() const;
    const std::map<int, int>& GetSceneLayers() const { return m_SceneLayers; }

    static void DidUnloadScene(int sceneHandle);
    static int GetInstanceCount() { return m_InstanceCount; }

private:
    PPtr<NavMeshData> m_NavMeshData;
    std::map<int, int> m_SceneLayers;
    // Counted in construction and main-thread cleanup: an object the loading
    // thread makes and frees again never reaches its cleanup, so the
    // destructor of an object that did not count itself down does it.
    bool m_Counted;

    static int m_InstanceCount;
};

NavMeshSettings& GetNavMeshSettings();
NavMeshSettings* GetNavMeshSettingsPtr();

// After an additive load: the active settings adopt the navigation data of the
// settings found in the loaded scene, which is then destroyed.
void PostLoadSceneAdditiveStatic(int sceneHandle, AwakeFromLoadQueue& queue, int loadingMode);
