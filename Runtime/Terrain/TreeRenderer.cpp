#include "Runtime/Terrain/TreeRenderer.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Renderers/LODGroupManager.h"

TreeRenderer::TreeRenderer(TreeDatabase& database, const Vector3f& position)
    : m_Database(database), m_Position(position), m_LODGroupManager(VEZOD_NEW(LODGroupManager, kMemTerrain)(kMemTerrain))
{
}

TreeRenderer::~TreeRenderer()
{
    VEZOD_DELETE(m_LODGroupManager, kMemTerrain);
}

void TreeRenderer::ReloadTrees() {}

void TreeRenderer::TreeUpdated(int) {}

void TreeRenderer::InjectTree(const TreeInstance&) {}

void TreeRenderer::RemoveTrees(const Vector3f&, float, int) {}

void TreeRenderer::UpdateProbeIndex(int offset, int size)
{
    m_ProbeOffset = offset;
    m_ProbeSize = size;
}

void TreeRenderer::Render(Camera&, const dynamic_array<Light*>&, float, float, float, int, int)
{
    ++m_RenderCount;
}

void TreeRenderer::CollectTreeRenderers(dynamic_array<SceneNode>&, dynamic_array<AABB>&) const {}

void TreeRenderer::WillRenderTrees(const IndexList&, const SceneNode*, bool*) {}
