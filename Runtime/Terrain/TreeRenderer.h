// The per-camera tree renderer of a terrain, as the terrain component and the
// terrain manager drive it: built from the tree database and the terrain's
// position, told of every change to the trees, asked each cull to prepare the
// frame's trees, to add its tree scene nodes to the camera's culling input and
// to prepare the visible ones before they draw, with a LOD group manager of
// its own for the trees' LOD groups.
//
// Drawing trees (meshes, LOD groups, billboards and imposters) is not in this
// player yet: this renderer keeps the calls, the position and the light-probe
// set, adds no scene node and draws nothing.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Renderers/SceneNode.h"

class Camera;
class Light;
class LODGroupManager;
class TreeDatabase;
struct IndexList;
struct TreeInstance;

class TreeRenderer
{
public:
    TreeRenderer(TreeDatabase& database, const Vector3f& position);
    ~TreeRenderer();
    TreeRenderer(const TreeRenderer&) = delete;
    TreeRenderer& operator=(const TreeRenderer&) = delete;

    void ReloadTrees();
    void TreeUpdated(int index);
    void InjectTree(const TreeInstance& tree);
    void RemoveTrees(const Vector3f& position, float radius, int prototypeIndex);
    // The terrain's own light-probe set; offset -1 for none.
    void UpdateProbeIndex(int offset, int size);
    void Render(Camera& camera, const dynamic_array<Light*>& lights, float treeDistance, float billboardDistance, float crossFadeLength,
                int maximumFullLODCount, int layer);
    // Appends this renderer's tree scene nodes and their bounds.
    void CollectTreeRenderers(dynamic_array<SceneNode>& nodes, dynamic_array<AABB>& bounds) const;
    // For each visible node whose flag is clear and that is one of this
    // renderer's: prepare its wind and set the flag.
    void WillRenderTrees(const IndexList& visible, const SceneNode* nodes, bool* flags);

    LODGroupManager& GetLODGroupManager() { return *m_LODGroupManager; }
    TreeDatabase& GetDatabase() { return m_Database; }
    const Vector3f& GetPosition() const { return m_Position; }
    int GetProbeOffset() const { return m_ProbeOffset; }
    int GetProbeSize() const { return m_ProbeSize; }
    // Calls of Render so far (what the terrain manager's tests count).
    int GetRenderCount() const { return m_RenderCount; }

private:
    TreeDatabase& m_Database;
    Vector3f m_Position;
    LODGroupManager* m_LODGroupManager;
    int m_ProbeOffset = -1;
    int m_ProbeSize = 0;
    int m_RenderCount = 0;
};
