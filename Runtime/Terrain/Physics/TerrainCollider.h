// The collider of a terrain: a height field shape built from the heightmap of
// its TerrainData, posed at the terrain's position without rotation or scale,
// and, while the world plays, static shapes for the terrain's trees copied from
// the box, sphere and capsule colliders of each tree prototype's prefab. The
// tree shapes sit on static actors of a grid of cells over the terrain, about
// 64 trees to a cell.
#pragma once

#include <vector>

#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Terrain/TerrainData.h"

class TerrainCollider : public Collider
{
    VEZOD_DECLARE_OBJECT_CLASS(TerrainCollider, Collider)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    TerrainCollider(MemLabelId label, ObjectCreationMode mode);
    ~TerrainCollider() override;
    static void InitializeClass();

    void MainThreadCleanup() override;
    bool SupportsTrigger() const override { return false; }
    void SetIsTrigger(bool trigger) override;
    bool GetIsTrigger() const override { return false; }
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override {}
    void Cleanup() override;
    void TransformChanged(int flags) override;
    void FetchPoseFromTransform() override;
    // The point's offset from the terrain's position over its extent, in x and z.
    bool GetSpannedTexcoord(const Vector3f& point, Vector2f& texcoord) const override;

    void SetTerrainData(PPtr<TerrainData> terrainData);
    TerrainData* GetTerrainData() const { return m_TerrainData; }
    PPtr<TerrainData> GetTerrainDataPPtr() const { return m_TerrainData; }
    bool GetEnableTreeColliders() const { return m_EnableTreeColliders; }
    void SetEnableTreeColliders(bool enable) { m_EnableTreeColliders = enable; }
    void CleanupTreeColliders();
    void CreateTrees();
    // Flags 256 (the terrain data is going away) let go of the height field.
    void TerrainChanged(int flags);
    // The tree cells' actors (null for a cell no tree fell into).
    const std::vector<physx::PxRigidStatic*>& GetTreeColliderActors() const { return m_TreeColliderActors; }
    bool IsInHeightmapList() const { return m_HeightmapListNode.IsInList(); }
    // 1 / the terrain's extent per axis, kept at each height-field creation
    // ((1, 1, 1) before the first); hits map to texture coordinates with it.
    const Vector3f& GetCachedInvSize() const { return m_CachedInvSize; }

private:
    PPtr<TerrainData> m_TerrainData;
    bool m_EnableTreeColliders = true;
    ListNode<TerrainCollider> m_HeightmapListNode;
    std::vector<physx::PxRigidStatic*> m_TreeColliderActors;
    Vector3f m_CachedInvSize = Vector3f(1.0f, 1.0f, 1.0f);
};

// Trees past this count get no colliders (a warning says so).
constexpr size_t kMaxTreeColliderInstances = size_t(1) << 18;
// The cells per side of the tree grid for n trees: the ceiling of √(n / 64).
int TreeColliderCellsPerSide(size_t treeCount);
// The cell of a tree at a normalised position (x and z used), clamped into the
// grid; -1 for a position that is not finite.
int TreeColliderCellIndex(int cellsPerSide, const Vector3f& position);

void SetupTerrainPhysicsModule();
void CleanupTerrainPhysicsModule();
void RegisterModule_TerrainPhysics();
