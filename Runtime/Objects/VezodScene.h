// One scene file of the game's data, loading or loaded into the world.
//
// The scene manager creates a record when a load is queued; the scene loader
// fills the roots while it integrates the scene on the main thread, and the
// record becomes loaded when that integration ends. Main thread only.
#pragma once

#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"

class VezodScene
{
public:
    VezodScene(int handle, const std::string& path, const std::string& assetPath, int buildIndex);
    VezodScene(const VezodScene&) = delete;
    VezodScene& operator=(const VezodScene&) = delete;

    // Unique for the life of the process.
    int GetHandle() const { return m_Handle; }
    const std::string& GetPath() const { return m_Path; }
    const std::string& GetAssetPath() const { return m_AssetPath; }
    // -1 for a scene from an asset bundle.
    int GetBuildIndex() const { return m_BuildIndex; }
    bool IsLoaded() const { return m_Loaded; }
    void SetLoaded(bool loaded) { m_Loaded = loaded; }

    // Instance IDs of the root transforms, in the loader's order.
    const dynamic_array<int>& GetRoots() const { return m_Roots; }
    void AddRoot(int instanceID) { m_Roots.push_back(instanceID); }
    void ClearRoots() { m_Roots.clear(); }
    // Destroys each root's game object with its hierarchy (a root that is not in
    // memory is loaded first), then forgets the roots.
    void UnloadSceneObjects();

    // Load operations queued into this record that have not finished with it:
    // while one is pending, the record must stay alive.
    int GetPendingLoadCount() const { return m_PendingLoads; }
    void AddPendingLoad() { ++m_PendingLoads; }
    void RemovePendingLoad()
    {
        if (m_PendingLoads > 0)
            --m_PendingLoads;
    }

private:
    int m_Handle;
    std::string m_Path;
    std::string m_AssetPath;
    int m_BuildIndex;
    bool m_Loaded;
    dynamic_array<int> m_Roots;
    int m_PendingLoads;
};
