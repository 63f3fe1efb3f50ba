// The terrain asset (class 156): the heightmap, the splat, tree and detail
// databases that describe one terrain, and the game objects that use it,
// which hear of every change those parts report.
//
// Loading: the stored fields are read (on the loading thread for threaded
// loads, where AwakeFromLoadThreaded computes the base map and packs the
// detail atlas without instance IDs), then AwakeFromLoad on the main thread
// finishes those, refreshes the prototypes, tells the users to rebuild and
// builds the physics height field.
#pragma once

#include <vector>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TreeDatabase.h"

namespace Vezod
{
class GameObject;
}

class TerrainData : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(TerrainData, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    // What changed, as bits; users receive them directly and as the message
    // "OnTerrainChanged".
    enum ChangedFlags
    {
        kChangedHeights = 1,
        kChangedTrees = 2,
        kChangedHeightsLodPending = 4,
        kChangedRebuildAll = 8,
        kChangedDirtyDetailsNow = 16,
        kChangedDestroying = 256
    };

    TerrainData(MemLabelId label, ObjectCreationMode mode);
    ~TerrainData() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    void CheckConsistency() override;
    void MainThreadCleanup() override;

    Heightmap& GetHeightmap() { return m_Heightmap; }
    const Heightmap& GetHeightmap() const { return m_Heightmap; }
    SplatDatabase& GetSplatDatabase() { return m_SplatDatabase; }
    TreeDatabase& GetTreeDatabase() { return m_TreeDatabase; }
    const TreeDatabase& GetTreeDatabase() const { return m_TreeDatabase; }
    DetailDatabase& GetDetailDatabase() { return m_DetailDatabase; }

    // Users by ascending instance ID, each at most once; entries that no longer
    // resolve are skipped when notifying, never pruned.
    void AddUser(Vezod::GameObject* user);
    void RemoveUser(Vezod::GameObject* user);
    bool HasUser(Vezod::GameObject* user) const;
    const std::vector<int>& GetUserInstanceIDs() const { return m_Users; }
    void NotifyUsers(ChangedFlags flags);
    void NotifyUsersOnTreeUpdated(int treeIndex);

private:
    // In this order: the detail database carries the tree database's stored
    // fields, and destruction runs users, heightmap, detail, tree, splat.
    SplatDatabase m_SplatDatabase;
    TreeDatabase m_TreeDatabase;
    DetailDatabase m_DetailDatabase;
    Heightmap m_Heightmap;
    std::vector<int> m_Users;
};
