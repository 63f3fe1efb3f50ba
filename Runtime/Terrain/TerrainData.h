// The terrain asset: its heightmap, its tree database, and the game objects that
// use it, which hear of every change. The class has no factory here yet; its
// height fields come through the terrain manager interface (ITerrainManager).
#pragma once

#include <vector>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Terrain/Heightmap.h"

namespace Vezod
{
class GameObject;
}

struct TreePrototype
{
    PPtr<Vezod::GameObject> prefab;
    float bendFactor = 0.0f;
};

struct TreeInstance
{
    // Normalised to 0..1 over the terrain on all three axes.
    Vector3f position;
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    float rotation = 0.0f;
    uint32_t color = 0xFFFFFFFF;
    uint32_t lightmapColor = 0xFFFFFFFF;
    int index = 0;
};

class TreeDatabase
{
public:
    std::vector<TreePrototype>& GetTreePrototypes() { return m_Prototypes; }
    std::vector<TreeInstance>& GetInstances() { return m_Instances; }

private:
    std::vector<TreePrototype> m_Prototypes;
    std::vector<TreeInstance> m_Instances;
};

class TerrainData : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(TerrainData, NamedObject)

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

    TerrainData(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_Heightmap(this) {}
    Heightmap& GetHeightmap() { return m_Heightmap; }
    TreeDatabase& GetTreeDatabase() { return m_TreeDatabase; }

    // Users by ascending instance ID, each at most once; entries that no longer
    // resolve are skipped when notifying, never pruned.
    void AddUser(Vezod::GameObject* user);
    void RemoveUser(Vezod::GameObject* user);
    bool HasUser(Vezod::GameObject* user) const;
    const std::vector<int>& GetUserInstanceIDs() const { return m_Users; }
    void NotifyUsers(ChangedFlags flags);
    void NotifyUsersOnTreeUpdated(int treeIndex);

private:
    std::vector<int> m_Users;
    Heightmap m_Heightmap;
    TreeDatabase m_TreeDatabase;
};
