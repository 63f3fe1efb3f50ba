/*
 * Draws a heightmap as a quadtree of square patches, with coarser patches where the camera is far
 * or the ground is flat. The three render steps pass their results through the nodes' state: step
 * 1 marks nodes drawn, split or covered from the camera's distance, step 2 splits more of them
 * until touching patches differ by at most one level, and step 3 queues pooled renderers for the
 * drawn nodes. Vertex and index buffers are filled only later, when a queued renderer is drawn and
 * finds its node dirty or without buffers. Steps 2 and 3 also read the neighbouring terrains'
 * nodes, and step 2 writes them, so a step has to be finished on all joined terrains before the
 * next one begins.
 */
#include "Runtime/Terrain/TerrainRenderer.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <string>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Utilities/MemoryPool.h"
#include "Runtime/GraphicsDevice/Batching/RenderableMesh.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Meshes/Strips/TriStripUtility.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainIndexGenerator.h"
#include "Runtime/Terrain/TerrainObjects.h"

// ---------------------------------------------------------------------------
// The patch renderers' pool

namespace
{
MemoryPool* s_NodeRendererPool = nullptr;
const char kNodeRendererPoolName[] = "QuadTreeNodeRenderer";

// Does nothing once the pool exists, so both the start-up hook and Create can call it in either
// order.
void MakeNodeRendererPool()
{
    if (s_NodeRendererPool == nullptr)
        s_NodeRendererPool = VEZOD_NEW(MemoryPool, kMemPoolAlloc)(true, kNodeRendererPoolName, int(sizeof(QuadTreeNodeRenderer)),
                                                                   QuadTreeNodeRenderer::s_PoolSize, kMemTerrain, 16);
}

RegisterRuntimeInitializeAndCleanup s_NodeRendererPoolRegistration(QuadTreeNodeRenderer::StaticInitialize, QuadTreeNodeRenderer::StaticDestroy);

AABB ToAABB(const HeightmapBounds& bounds)
{
    return AABB(bounds.center, bounds.extent);
}

// This mask and the table in FillPatchChannels have to name the same channels: the mask tells what
// a patch offers, the table tells where the bytes are.
const uint32_t kPatchChannels = kShaderChannelMaskVertex | kShaderChannelMaskNormal | kShaderChannelMaskTexCoord0 | kShaderChannelMaskTexCoord1;
static_assert(kPatchChannels == TerrainRenderer::kPatchChannelMask, "patches carry position, normal and two texture coordinates");

// Describes one interleaved vertex in stream 0: position at byte 0, normal at 12, UV at 24.
// GetPatchVertexStream writes its scratch memory at these same offsets, so the two must change
// together.
void FillPatchChannels(ChannelInfo (&channels)[kShaderChannelCount])
{
    // Channels that the table below doesn't place keep a default ChannelInfo, whatever the
    // caller's array held before.
    for (ChannelInfo& channel : channels)
        channel = ChannelInfo();
    const VertexChannelsLayout& defaults = VertexLayouts::kVertexChannelsDefault;
    const struct
    {
        // The channel whose default format and dimension are taken. It differs from the channel
        // itself for the second UV, which must be read in the first UV's format because it shares
        // those bytes.
        ShaderChannel channel;
        uint8_t offset;
        ShaderChannel formatOf;
    } placed[] = {{kShaderChannelVertex, 0, kShaderChannelVertex},
                  {kShaderChannelNormal, 12, kShaderChannelNormal},
                  {kShaderChannelTexCoord0, 24, kShaderChannelTexCoord0},
                  // The lightmap UV is the terrain UV: the same bytes.
                  {kShaderChannelTexCoord1, 24, kShaderChannelTexCoord0}};
    for (const auto& entry : placed)
    {
        ChannelInfo& channel = channels[entry.channel];
        channel.stream = 0;
        channel.offset = entry.offset;
        channel.format = defaults.channels[entry.formatOf].format;
        channel.dimension = defaults.channels[entry.formatOf].dimension;
    }
}
}  // namespace

// Returns null when the pool gives no memory. The object is built in place in pool memory, so it
// has to be released through Destroy and not with delete.
QuadTreeNodeRenderer* QuadTreeNodeRenderer::Create()
{
    // Draws made before the runtime's initialisers ran (tools, tests) still
    // get a pool.
    MakeNodeRendererPool();
    void* memory = s_NodeRendererPool->Allocate();
    return memory != nullptr ? new (memory) QuadTreeNodeRenderer() : nullptr;
}

void QuadTreeNodeRenderer::Destroy()
{
    // The destructor has to run while the memory is still this object's; after Deallocate the pool
    // may hand the slot to the next Create, so nothing may touch the object from there on.
    this->~QuadTreeNodeRenderer();
    s_NodeRendererPool->Deallocate(this);
}

void QuadTreeNodeRenderer::StaticInitialize(void*)
{
    MakeNodeRendererPool();
}

void QuadTreeNodeRenderer::StaticDestroy(void*)
{
    if (s_NodeRendererPool != nullptr)
        VEZOD_DELETE(s_NodeRendererPool, kMemPoolAlloc);
}

// Keeps plain pointers to the terrain renderer and to a node inside its m_Quadtree. Neither may go
// away, nor the quadtree be resized, while this renderer still waits to be drawn. The probe anchor
// is held by instance ID instead, with 0 for none.
void QuadTreeNodeRenderer::Setup(TerrainRenderer* terrainRenderer, QuadTreeNode* node, int reflectionProbeUsage, Transform* probeAnchor)
{
    m_TerrainRenderer = terrainRenderer;
    m_Node = node;
    SetReflectionProbeUsage(reflectionProbeUsage);
    SetProbeAnchor(PPtr<Transform>(probeAnchor != nullptr ? probeAnchor->GetInstanceID() : 0));
}

void QuadTreeNodeRenderer::SetLightmapParams(uint16_t index, const Vector4f& tilingOffset, LightmapType type)
{
    SetLightmapIndexRaw(type, index);
    SetLightmapSTNoDirty(tilingOffset, type);
}

void QuadTreeNodeRenderer::Render(int, const ChannelAssigns& channels)
{
    RenderWithSecondaryMesh(channels, nullptr);
}

// Fills whatever buffers the patch lacks and then draws it. A near patch is queued once for each
// splat material, and those renderers share one node: the first to draw does the upload and clears
// the dirty flags, the others reuse the buffers.
void QuadTreeNodeRenderer::RenderWithSecondaryMesh(const ChannelAssigns& channels, Mesh* secondMesh)
{
    if (m_TerrainRenderer == nullptr || m_Node == nullptr)
        return;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    if (m_CustomProperties != nullptr)
        device->SetMaterialProperties(*m_CustomProperties);
    QuadTreeNode& node = *m_Node;
    QuadTreeNodeBuffers& patch = m_TerrainRenderer->GetNodeBuffers(node);
    // The null test matters as well as the flag: RemoveMesh clears the flags together with the
    // buffers, and a failed fill below clears the flag too, so a missing buffer is what makes a
    // later draw try again.
    if ((node.flags & QuadTreeNode::kNodeVerticesDirty) != 0 || patch.vertexStream.buffer == nullptr)
    {
        // The old buffer goes back first, so that with an empty free list the call below picks up
        // this same buffer instead of creating another.
        if (patch.vertexStream.buffer != nullptr)
            m_TerrainRenderer->ReclaimPatchVertexBuffer(patch.vertexStream.buffer);
        patch.vertexStream = m_TerrainRenderer->GetPatchVertexStream(node.x, node.y, node.level, &patch.drawRange.vertexCount);
        patch.drawRange.firstVertex = 0;
        node.flags &= ~QuadTreeNode::kNodeVerticesDirty;
    }
    if ((node.flags & QuadTreeNode::kNodeIndicesDirty) != 0 || patch.indexBuffer == nullptr)
    {
        // The index buffer is shared by the patches with the same edge mask, so the patch only
        // borrows it. Replacing the pointer therefore reclaims nothing, unlike the vertex buffer
        // above.
        patch.indexBuffer = m_TerrainRenderer->GetPatchIndexBuffer(node.edgeMask, &patch.drawRange.indexCount);
        patch.drawRange.firstIndexByte = 0;
        patch.drawRange.topology = kPrimitiveTriangles;
        node.flags &= ~QuadTreeNode::kNodeIndicesDirty;
    }
    if (patch.indexBuffer == nullptr || patch.vertexStream.buffer == nullptr)
        return;
    MeshVertexFormat* format = m_TerrainRenderer->GetPatchMeshVertexFormat();
    if (format == nullptr)
        return;
    MeshBuffers buffers;
    buffers.indexBuffer = patch.indexBuffer;
    buffers.vertexStreamCount = 1;
    buffers.vertexStreams[0] = patch.vertexStream;
    // Starts with the patch's own channels and gains the second mesh's below. The merge has to
    // come before AddDefaultStreamsToMeshBuffers, which is given this mask next to the channels
    // the shader wants.
    uint32_t available = format->GetChannelMask();
    const MeshVertexFormat* secondFormat = nullptr;
    const uint32_t wanted = channels.GetSourceMap();
    if (secondMesh != nullptr)
    {
        secondMesh->GetMeshBuffers(buffers, wanted, nullptr, true);
        secondFormat = secondMesh->GetVertexFormat();
        if (secondFormat != nullptr)
            available |= secondFormat->GetChannelMask();
    }
    VertexDeclaration* declaration = format->GetVertexDeclaration(wanted, secondFormat);
    AddDefaultStreamsToMeshBuffers(buffers, patch.drawRange, wanted, available);
    device->DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, &patch.drawRange, 1, declaration, channels);
}

// ---------------------------------------------------------------------------
// Construction and nodes

TerrainRenderer::TerrainRenderer(int terrainInstanceID, PPtr<TerrainData> terrainData, const Vector3f& position)
    : m_Position(position), m_TerrainData(terrainData), m_TerrainInstanceID(terrainInstanceID)
{
    FillPatchChannels(m_PatchChannels);
    // The level count has to be read before RebuildNodes, which leaves the tree empty when
    // m_Levels differs from the heightmap's.
    if (TerrainData* data = GetTerrainData())
        m_Levels = data->GetHeightmap().GetMipLevels();
    RebuildNodes();
}

TerrainRenderer::~TerrainRenderer()
{
    ReleaseDeviceBuffers();
}

TerrainData* TerrainRenderer::GetTerrainData() const
{
    return m_TerrainData;
}

static_assert(Heightmap::kMaxLevels + 1 <= 12, "a level start for every level");

// Lays the tree out as one array, finest level first and root last, which is why the render steps
// start at m_Quadtree.back(). It writes coordinates, error and bounds but not the nodes' states,
// so a reload has to reset those through CleanupMeshes beforehand.
void TerrainRenderer::RebuildNodes()
{
    TerrainData* data = GetTerrainData();
    if (m_Levels < 0 || m_Levels > Heightmap::kMaxLevels)
        m_Levels = 0;
    // Level L has 4^(m_Levels - L) nodes. With m_Levels = 2 the levels hold 16, 4 and 1 nodes and
    // start at 0, 16 and 20.
    for (int level = 0, start = 0; level <= m_Levels; ++level)
    {
        m_LevelStart[level] = start;
        start += 1 << (2 * (m_Levels - level));
    }
    if (data == nullptr)
    {
        m_Levels = 0;
        m_Quadtree.clear();
        m_NodeBuffers.clear();
        return;
    }
    const Heightmap& heightmap = data->GetHeightmap();
    // A heightmap emptied after a bad load has no patches: no node to draw.
    if (heightmap.GetTotalPatchCount() == 0 || heightmap.GetMipLevels() != m_Levels)
    {
        m_Quadtree.clear();
        m_NodeBuffers.clear();
        return;
    }
    // The root has the highest index, so its index plus one is the node count: 20 + 1 = 21 for
    // m_Levels = 2. Both arrays must stay the same size, since a node's buffers are kept in the
    // second one.
    m_Quadtree.resize(size_t(heightmap.GetPatchIndex(0, 0, m_Levels)) + 1);
    m_NodeBuffers.resize(m_Quadtree.size());
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int along = GetPatchCountX(level);
        for (int y = 0; y < along; ++y)
        {
            for (int x = 0; x < along; ++x)
            {
                QuadTreeNode& node = m_Quadtree[size_t(GetIndex(x, y, level))];
                node.x = x;
                node.y = y;
                node.level = level;
                node.maxHeightError = heightmap.GetMaximumHeightError(x, y, level);
                node.worldBounds = ToAABB(heightmap.GetBounds(x, y, level));
                // Heightmap bounds are relative to the terrain, while the level step compares
                // against the camera's world position. Only the position is added: rotation and
                // scale play no part here or in the draw matrix.
                node.worldBounds.m_Center += m_Position;
            }
        }
    }
}

// Returns null for a level this terrain lacks, for an empty tree, and beyond an edge without a
// neighbour.
QuadTreeNode* TerrainRenderer::GetNode(int x, int y, int level)
{
    if (level < 0 || level > m_Levels || m_Quadtree.empty())
        return nullptr;
    const int n = 1 << (m_Levels - level);
    if (x >= 0 && x < n && y >= 0 && y < n)
        return &m_Quadtree[size_t(GetIndex(x, y, level))];
    // One step into a neighbour; the neighbour's own lookup takes the next.
    // Each step brings one coordinate into range and none out of it, so even
    // a terrain set as its own neighbour ends after two steps.
    if (x == -1 && m_LeftNeighbor != nullptr)
        return m_LeftNeighbor->GetNode(n - 1, y, level);
    if (x == n && m_RightNeighbor != nullptr)
        return m_RightNeighbor->GetNode(0, y, level);
    if (y == n && m_TopNeighbor != nullptr)
        return m_TopNeighbor->GetNode(x, 0, level);
    if (y == -1 && m_BottomNeighbor != nullptr)
        return m_BottomNeighbor->GetNode(x, n - 1, level);
    return nullptr;
}

// Like GetNode, but also tells which terrain holds the node. Callers need that because a node's
// coordinates and level count only have meaning in its own renderer. FindNeighborAndRenderer moves
// a node by one along a single axis, so one step into a neighbour is enough.
QuadTreeNode* TerrainRenderer::GetNodeAndRenderer(int x, int y, int level, TerrainRenderer*& renderer)
{
    renderer = nullptr;
    if (level < 0 || level > m_Levels || m_Quadtree.empty())
        return nullptr;
    const int n = 1 << (m_Levels - level);
    if (x >= 0 && x < n && y >= 0 && y < n)
    {
        renderer = this;
        return &m_Quadtree[size_t(GetIndex(x, y, level))];
    }
    TerrainRenderer* next = nullptr;
    // A step over a seam lands on the facing edge. With n = 4, x = 4 becomes x = 0 of the right
    // neighbour and x = -1 becomes x = 3 of the left one, which presumes that the neighbour has as
    // many patches along this level.
    int nx = x, ny = y;
    if (x == -1 && m_LeftNeighbor != nullptr)
        next = m_LeftNeighbor, nx = n - 1;
    else if (x == n && m_RightNeighbor != nullptr)
        next = m_RightNeighbor, nx = 0;
    else if (y == n && m_TopNeighbor != nullptr)
        next = m_TopNeighbor, ny = 0;
    else if (y == -1 && m_BottomNeighbor != nullptr)
        next = m_BottomNeighbor, ny = n - 1;
    if (next == nullptr)
        return nullptr;
    QuadTreeNode* node = next->GetNode(nx, ny, level);
    renderer = node != nullptr ? next : nullptr;
    return node;
}

QuadTreeNode* TerrainRenderer::FindNeighbor(const QuadTreeNode& node, int direction)
{
    TerrainRenderer* renderer = nullptr;
    return FindNeighborAndRenderer(node, direction, renderer);
}

QuadTreeNode* TerrainRenderer::FindNeighborAndRenderer(const QuadTreeNode& node, int direction, TerrainRenderer*& renderer)
{
    // Directions are 0 left, 1 right, 2 top (+y) and 3 bottom (-y). The same order gives the bits
    // of the edge mask, and the tables in EnforceLodTransitions and CalculateEdgeMask have to
    // agree with it.
    static const int kDx[4] = {-1, 1, 0, 0};
    static const int kDy[4] = {0, 0, 1, -1};
    if (direction < 0 || direction > 3)
    {
        renderer = nullptr;
        return nullptr;
    }
    return GetNodeAndRenderer(node.x + kDx[direction], node.y + kDy[direction], node.level, renderer);
}

// Bit 0 of child picks x and bit 1 picks y: child 2 of node (3, 5) is (6, 11), one level finer. A
// node of level 0 has no children and gets null.
QuadTreeNode* TerrainRenderer::FindChild(const QuadTreeNode& node, int child)
{
    return GetNode(2 * node.x + (child & 1), 2 * node.y + (child >> 1), node.level - 1);
}

// Halving undoes FindChild: (6, 11) gives (3, 5). The root's parent would lie above m_Levels, so
// it gets null.
QuadTreeNode* TerrainRenderer::FindParent(const QuadTreeNode& node)
{
    return GetNode(node.x / 2, node.y / 2, node.level + 1);
}

// The order here is left, top, right, bottom, which is not the direction order left, right, top,
// bottom used by the lookups. The pointers are not owned, so they have to be replaced or cleared
// before a neighbour is destroyed.
void TerrainRenderer::SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right, TerrainRenderer* bottom)
{
    m_LeftNeighbor = left;
    m_TopNeighbor = top;
    m_RightNeighbor = right;
    m_BottomNeighbor = bottom;
}

// ---------------------------------------------------------------------------
// Level of detail

void TerrainRenderer::RenderStep1(const Camera* camera, int maximumLOD, float pixelError, float splatMapDistance)
{
    // The camera itself must not be null. One without a game object or transform is taken to stand
    // at the world origin.
    Vector3f position(0.0f, 0.0f, 0.0f);
    if (Transform* transform = camera->GetGameObjectPtr() != nullptr ? QueryTransform(camera->GetGameObject()) : nullptr)
        position = transform->GetPosition();
    CalculateLod(position, camera->GetFov(), camera->GetNear(), camera->GetCameraRect(true).height, maximumLOD, pixelError, splatMapDistance);
}

void TerrainRenderer::CalculateLod(const Vector3f& cameraPosition, float fieldOfView, float nearPlane, float pixelHeight, int maximumLOD,
                                   float pixelError, float splatMapDistance)
{
    // The finest level that may be drawn, since the descent from the root stops there. 0 allows
    // full detail, and m_Levels or more leaves only the root. The clamp guarantees that the
    // descent meets this level.
    m_MaximumLodLevel = maximumLOD < 0 ? 0 : (maximumLOD < m_Levels ? maximumLOD : m_Levels);
    // Written as a negated comparison so that NaN is replaced too, not just values that are too
    // small.
    if (!(pixelError >= kMinimumPixelError))
        pixelError = kMinimumPixelError;
    const float t = std::tan(fieldOfView * 0.5f / 360.0f * 2.0f * 3.14159265358979f);
    // Distance per unit of height error at which the error covers pixelError pixels; the near
    // plane cancels out. For a 90 degree view t is 1, so with 1000 pixels of height and an error
    // of 5 the scale is 1 / (10 / 1000) = 100.
    m_LodScale = nearPlane / std::fabs(t * nearPlane) / (2.0f * pixelError / pixelHeight);
    // A near plane at or below 0 (0 / 0) or a view of no height leaves no
    // scale to measure errors by: such a camera sees the root patch only.
    if (!(nearPlane > 0.0f) || !std::isfinite(m_LodScale) || m_LodScale < 0.0f)
    {
        m_LodScale = 0.0f;
        m_MaximumLodLevel = m_Levels;
    }
    m_CameraPosition = cameraPosition;
    m_SqrSplatMapDistance = splatMapDistance * splatMapDistance;
    if (!m_Quadtree.empty())
        RecursiveCalculateLod(m_Quadtree.back());
}

namespace
{
// The squared distance from a point to a box, by the box's centre and extent
// (inline: the level step asks it of every node it visits).
inline float SqrDistanceToBox(const Vector3f& point, const AABB& box)
{
    // Adds up, per axis, how far the point lies outside the box; inside, an axis adds 0. For a box
    // at the origin with extent 5 on each axis, the point (8, 0, -9) gives 9 + 0 + 16 = 25.
    float sqrDistance = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float offset = point[i] - box.m_Center[i], e = box.m_Extent[i];
        if (offset < -e)
            sqrDistance += (offset + e) * (offset + e);
        else if (offset > e)
            sqrDistance += (offset - e) * (offset - e);
    }
    return sqrDistance;
}
}  // namespace

// The comparison is strict, so a splat map distance of 0 makes nothing near, not even a patch with
// the camera inside it.
bool TerrainRenderer::IsNear(const AABB& bounds) const
{
    return m_SqrSplatMapDistance > SqrDistanceToBox(m_CameraPosition, bounds);
}

// Chooses this frame's state from the root down: a node is either drawn, with everything beneath
// it covered, or split, with the choice left to its children.
void TerrainRenderer::RecursiveCalculateLod(QuadTreeNode& node)
{
    const float d2 = SqrDistanceToBox(m_CameraPosition, node.worldBounds);
    const float threshold = m_LodScale * node.maxHeightError;
    // Squares are compared to avoid a root. With a scale of 100 and a height error of 2 the
    // threshold is 200: at distance 250 the node is drawn (62500 > 40000), at 150 it is split. An
    // infinite error is never outdistanced, so such nodes split down to the maximum level.
    if (d2 > threshold * threshold || node.level == m_MaximumLodLevel)
    {
        node.state = QuadTreeNode::kNodeDrawn;
        node.flags = uint8_t((node.flags & ~QuadTreeNode::kNodeNear) | (m_SqrSplatMapDistance > d2 ? QuadTreeNode::kNodeNear : 0));
        MarkChildVisibilityRecurse(node, QuadTreeNode::kNodeCovered);
        return;
    }
    node.state = QuadTreeNode::kNodeSplit;
    for (int child = 0; child < 4; ++child)
        if (QuadTreeNode* c = Child(node, child))
            RecursiveCalculateLod(*c);
}

// Sets the state of everything below the node but not of the node itself.
void TerrainRenderer::MarkChildVisibilityRecurse(QuadTreeNode& node, int state)
{
    if (node.level == 0)
        return;
    for (int child = 0; child < 4; ++child)
    {
        QuadTreeNode* c = Child(node, child);
        // A child already in this state ends the walk on its branch. That relies on the rule that
        // everything under a covered node is covered too; code that changes a state by itself must
        // keep it.
        if (c == nullptr || c->state == state)
            continue;
        c->state = state;
        MarkChildVisibilityRecurse(*c, state);
    }
}

// Needs step 1 done on the neighbouring terrains as well: it may split their nodes, and a later
// step 1 there would choose the states afresh and lose those splits. For the same reason step 3,
// which reads neighbours for its edge masks, should wait until step 2 has run on all of them.
void TerrainRenderer::RenderStep2()
{
    if (!m_Quadtree.empty())
        EnforceLodTransitions(m_Quadtree.back());
}

// Walks down to the drawn nodes and looks across their four sides. A covered neighbour means that
// coarser ground is drawn there; one level coarser is allowed because the index pattern of the
// finer patch can join it, two levels are not.
void TerrainRenderer::EnforceLodTransitions(QuadTreeNode& node)
{
    if (node.state == QuadTreeNode::kNodeCovered)
        return;
    if (node.state == QuadTreeNode::kNodeSplit)
    {
        for (int child = 0; child < 4; ++child)
            if (QuadTreeNode* c = Child(node, child))
                EnforceLodTransitions(*c);
        return;
    }
    static const int kDx[4] = {-1, 1, 0, 0};
    static const int kDy[4] = {0, 0, 1, -1};
    const int along = 1 << (m_Levels - node.level);
    for (int direction = 0; direction < 4; ++direction)
    {
        // Inside this terrain the neighbour is found directly; across a seam
        // through the neighbouring renderer.
        const int nx = node.x + kDx[direction], ny = node.y + kDy[direction];
        // The neighbour's parent must be looked up and split in the terrain that holds it, not
        // always in this one.
        TerrainRenderer* owner = this;
        QuadTreeNode* neighbor = nx >= 0 && ny >= 0 && nx < along && ny < along ? &m_Quadtree[size_t(GetIndex(nx, ny, node.level))]
                                                                                : FindNeighborAndRenderer(node, direction, owner);
        // Nothing to do when the neighbour is drawn or split, since it is then no coarser than
        // this node. A root is skipped because it has no parent to test.
        if (neighbor == nullptr || neighbor->state != QuadTreeNode::kNodeCovered || neighbor->level >= owner->m_Levels)
            continue;
        QuadTreeNode* parent = owner->GetNode(neighbor->x / 2, neighbor->y / 2, neighbor->level + 1);
        // Covered as well: that area is drawn two or more levels coarser.
        if (parent != nullptr && parent->state == QuadTreeNode::kNodeCovered)
            owner->ForceSplitParent(*parent);
    }
}

// Makes the given covered node drawn by splitting its parent, and first its higher ancestors where
// needed. If level 3 is drawn and a level 1 node is passed, the call climbs to level 2, turns
// level 3 into four drawn level 2 nodes, and then splits the right one of those into level 1.
void TerrainRenderer::ForceSplitParent(QuadTreeNode& node)
{
    QuadTreeNode* p = GetNode(node.x / 2, node.y / 2, node.level + 1);
    if (p == nullptr)
        return;
    if (p->state == QuadTreeNode::kNodeCovered)
        ForceSplitParent(*p);
    // Only a drawn parent can be split here. One that is already split needs nothing, and one
    // still covered found no drawn ancestor to split.
    if (p->state != QuadTreeNode::kNodeDrawn)
        return;
    QuadTreeNode* children[4] = {};
    for (int child = 0; child < 4; ++child)
    {
        children[child] = Child(*p, child);
        if (children[child] == nullptr)
            continue;
        QuadTreeNode& c = *children[child];
        c.state = QuadTreeNode::kNodeDrawn;
        // Step 1 sets the near flag only on the nodes it draws itself, so these newly drawn ones
        // need their own test.
        c.flags = uint8_t((c.flags & ~QuadTreeNode::kNodeNear) | (IsNear(c.worldBounds) ? QuadTreeNode::kNodeNear : 0));
        MarkChildVisibilityRecurse(c, QuadTreeNode::kNodeCovered);
    }
    // Smaller drawn patches may now touch ground two levels coarser than themselves, so the check
    // spreads outwards from them. It waits until all four are marked, so that no child sees a
    // sibling still covered.
    for (QuadTreeNode* c : children)
        if (c != nullptr)
            EnforceLodTransitions(*c);
    p->state = QuadTreeNode::kNodeSplit;
}

// Sets a bit for each side that keeps its full edge vertices and leaves it clear where the
// neighbour is drawn coarser. With only the right neighbour covered the mask is 1 + 4 + 8 = 13. A
// finer neighbour leaves the bit set, because the finer side does the adapting, and so does a
// missing one.
int TerrainRenderer::CalculateEdgeMask(QuadTreeNode& node)
{
    static const int kDx[4] = {-1, 1, 0, 0};
    static const int kDy[4] = {0, 0, 1, -1};
    const int along = 1 << (m_Levels - node.level);
    int mask = 0;
    for (int direction = 0; direction < 4; ++direction)
    {
        const int nx = node.x + kDx[direction], ny = node.y + kDy[direction];
        const QuadTreeNode* neighbor = nx >= 0 && ny >= 0 && nx < along && ny < along ? &m_Quadtree[size_t(GetIndex(nx, ny, node.level))]
                                                                                      : FindNeighbor(node, direction);
        if (neighbor == nullptr || neighbor->state != QuadTreeNode::kNodeCovered)
            mask |= 1 << direction;
    }
    return mask;
}

// ---------------------------------------------------------------------------
// Drawing

void TerrainRenderer::RenderStep3(Camera* camera, int layer, bool castShadows, int reflectionProbeUsage, Transform* probeAnchor,
                                  const dynamic_array<Vezod::Material*>& splatMaterials, Vezod::Material* baseMapMaterial)
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr || m_Quadtree.empty())
        return;
    const QuadTreeNodeParameters parameters = {camera, layer, castShadows, reflectionProbeUsage, probeAnchor, splatMaterials, baseMapMaterial};
    RecursiveRenderMeshes(m_Quadtree.back(), data->GetHeightmap(), parameters);
}

// Compares this frame's state with lastState, the one from the previous step 3, to release buffers
// that are no longer drawn. Visited nodes then store their state; subtrees that are dropped get
// theirs from RecursiveRemoveMeshes.
void TerrainRenderer::RecursiveRenderMeshes(QuadTreeNode& node, const Heightmap& heightmap, const QuadTreeNodeParameters& parameters)
{
    if (node.state == QuadTreeNode::kNodeDrawn)
    {
        // Heights being edited (error +inf) are refilled every frame.
        const bool rebuild = node.lastState != QuadTreeNode::kNodeDrawn || node.maxHeightError >= INFINITY;
        BuildRenderer(node, heightmap, rebuild, CalculateEdgeMask(node));
        Matrix4x4f matrix;
        matrix.SetTranslate(m_Position);
        if ((node.flags & QuadTreeNode::kNodeNear) != 0)
        {
            // One renderer per splat material, all for the same patch: three materials queue three
            // draws. With an empty list a near patch isn't drawn at all.
            for (size_t i = 0; i < parameters.splatMaterials.size(); ++i)
                CreateQuadTreeNodeRenderer(node, matrix, parameters.splatMaterials[i], parameters);
        }
        else
            CreateQuadTreeNodeRenderer(node, matrix, parameters.baseMapMaterial, parameters);
        // The node replaces finer patches drawn last time, so their buffers go back to the free
        // list.
        if (node.lastState == QuadTreeNode::kNodeSplit)
            for (int child = 0; child < 4; ++child)
                if (QuadTreeNode* c = Child(node, child))
                    RecursiveRemoveMeshes(*c);
    }
    else if (node.state == QuadTreeNode::kNodeSplit)
    {
        if (node.lastState == QuadTreeNode::kNodeDrawn)
            RemoveMesh(node);
        for (int child = 0; child < 4; ++child)
            if (QuadTreeNode* c = Child(node, child))
                RecursiveRenderMeshes(*c, heightmap, parameters);
    }
    else
    {
        if (node.lastState == QuadTreeNode::kNodeDrawn)
            RemoveMesh(node);
        else if (node.lastState == QuadTreeNode::kNodeSplit)
            for (int child = 0; child < 4; ++child)
                if (QuadTreeNode* c = Child(node, child))
                    RecursiveRemoveMeshes(*c);
    }
    node.lastState = node.state;
}

// Only marks what is out of date; the upload waits for the draw. The edge mask is compared on each
// call because a neighbour can change level while this node stays drawn, and then only the indices
// need replacing.
void TerrainRenderer::BuildRenderer(QuadTreeNode& node, const Heightmap& heightmap, bool rebuildVertices, int edgeMask)
{
    if (rebuildVertices)
    {
        GetNodeBuffers(node).localBounds = ToAABB(heightmap.GetBounds(node.x, node.y, node.level));
        node.flags |= QuadTreeNode::kNodeVerticesDirty;
    }
    if (edgeMask != node.edgeMask)
    {
        node.edgeMask = edgeMask;
        node.flags |= QuadTreeNode::kNodeIndicesDirty;
    }
}

// Renderers are made anew in each step 3, while the buffers stay with the node between frames.
// After AddIntermediateRenderer no pointer to the renderer is kept here. A null material is passed
// on as instance ID 0.
void TerrainRenderer::CreateQuadTreeNodeRenderer(QuadTreeNode& node, const Matrix4x4f& matrix, Vezod::Material* material,
                                                 const QuadTreeNodeParameters& parameters)
{
    QuadTreeNodeRenderer* renderer = QuadTreeNodeRenderer::Create();
    if (renderer == nullptr)
        return;
    renderer->Initialize(matrix, GetNodeBuffers(node).localBounds, MaterialReference(material != nullptr ? material->GetInstanceID() : 0), parameters.layer,
                         uint8_t(parameters.castShadows ? 2 : 0), true);
    renderer->Setup(this, &node, parameters.reflectionProbeUsage, parameters.probeAnchor);
    renderer->SetLightmapParams(m_LightmapIndex, m_LightmapTilingOffset, kStaticLightmap);
    renderer->SetLightmapParams(m_LightmapIndexDynamic, m_LightmapTilingOffsetDynamic, kDynamicLightmap);
    AddIntermediateRenderer(renderer, parameters.camera);
}

// Returns the vertex buffer for reuse and just forgets the index buffer, which other patches may
// be using. The dirty flags can be dropped with them, as the next draw refills on finding null
// buffers.
void TerrainRenderer::RemoveMesh(QuadTreeNode& node)
{
    QuadTreeNodeBuffers& patch = GetNodeBuffers(node);
    if (patch.vertexStream.buffer != nullptr)
    {
        ReclaimPatchVertexBuffer(patch.vertexStream.buffer);
        patch.indexBuffer = nullptr;
        patch.vertexStream = VertexStreamSource();
    }
    node.flags &= ~(QuadTreeNode::kNodeVerticesDirty | QuadTreeNode::kNodeIndicesDirty);
}

void TerrainRenderer::RecursiveRemoveMeshes(QuadTreeNode& node)
{
    // Follows lastState because state already holds this frame's choice, while the buffers belong
    // to the previous one. A node covered last time had nothing drawn beneath it, so the walk can
    // stop.
    if (node.lastState == QuadTreeNode::kNodeCovered)
        return;
    if (node.lastState == QuadTreeNode::kNodeDrawn)
        RemoveMesh(node);
    else
        for (int child = 0; child < 4; ++child)
            if (QuadTreeNode* c = Child(node, child))
                RecursiveRemoveMeshes(*c);
    node.lastState = QuadTreeNode::kNodeCovered;
}

// ---------------------------------------------------------------------------
// Device buffers

VertexStreamSource TerrainRenderer::GetPatchVertexStream(int x, int y, int level, unsigned int* vertexCount)
{
    // Returns an empty stream, with vertexCount left unwritten, when there is no device, terrain
    // data or buffer; the draw is then skipped.
    GfxDevice* device = GetGfxDevice();
    TerrainData* data = GetTerrainData();
    if (device == nullptr || data == nullptr)
        return VertexStreamSource();
    VertexBuffer* buffer = nullptr;
    if (!m_FreeVertexBuffers.empty())
    {
        // Taken from the front while reclaimed buffers are added at the back, so the buffer that
        // has been idle longest is reused first.
        buffer = m_FreeVertexBuffers[0];
        m_FreeVertexBuffers.erase(m_FreeVertexBuffers.begin());
    }
    else
        buffer = device->CreateVertexBuffer();
    if (buffer == nullptr)
        return VertexStreamSource();
    const size_t bytes = size_t(kPatchVertexCount) * m_PatchStride;
    // One block holds all the vertices interleaved, and the three pointers below start at the
    // channel offsets 0, 12 and 24. It is freed right after the upload call, so nothing may keep a
    // pointer into it.
    uint8_t* scratch = static_cast<uint8_t*>(VEZOD_MALLOC_ALIGNED(kMemTempAlloc, bytes, 32));
    data->GetHeightmap().FillPatchVertices(reinterpret_cast<Vector3f*>(scratch), m_PatchStride, reinterpret_cast<Vector3f*>(scratch + 12),
                                           m_PatchStride, reinterpret_cast<Vector2f*>(scratch + 24), m_PatchStride, x, y, level, this);
    device->UpdateVertexBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, bytes, scratch, 0);
    VEZOD_FREE(kMemTempAlloc, scratch);
    if (vertexCount != nullptr)
        *vertexCount = kPatchVertexCount;
    return VertexStreamSource(buffer, m_PatchStride);
}

void TerrainRenderer::ReclaimPatchVertexBuffer(VertexBuffer* buffer)
{
    // Nulls are kept out because ReleaseDeviceBuffers passes the list's entries to the device
    // without testing them.
    if (buffer != nullptr)
        m_FreeVertexBuffers.push_back(buffer);
}

// Makes one immutable buffer per edge mask on first use and shares it among patches. A failure
// returns null and leaves the entry empty, so the next draw tries again.
IndexBuffer* TerrainRenderer::GetPatchIndexBuffer(int edgeMask, unsigned int* indexCount)
{
    PatchIndexBuffer& entry = m_PatchIndexBuffers[edgeMask & 15];
    if (entry.buffer == nullptr)
    {
        GfxDevice* device = GetGfxDevice();
        if (device == nullptr)
            return nullptr;
        unsigned int count = 0;
        bool isStrip = true;
        const uint16_t* indices = TerrainIndexGenerator::GetOptimizedIndices(edgeMask, count, isStrip);
        TempIndexVector<uint16_t> list;
        // Patches are drawn as plain triangles, so strips have to be expanded. A strip of 5
        // indices describes up to 3 triangles and becomes up to 9 indices, hence the count is
        // taken from the list and not from the source.
        if (isStrip)
            Destripify(indices, int(count), list, kPatchVertexCount);
        else
            list.assign(indices, indices + count);
        if (list.empty())
            return nullptr;
        entry.buffer = device->CreateIndexBuffer();
        if (entry.buffer == nullptr)
            return nullptr;
        device->UpdateIndexBuffer(entry.buffer, kGfxBufferModeImmutable, kGfxBufferLabelDefault, list.size() * sizeof(uint16_t), list.data(), 0);
        entry.indexCount = uint32_t(list.size());
    }
    if (indexCount != nullptr)
        *indexCount = entry.indexCount;
    return entry.buffer;
}

MeshVertexFormat* TerrainRenderer::GetPatchMeshVertexFormat()
{
    // Looked up once and then kept; it depends on m_PatchChannels, which the constructor fills.
    if (m_PatchVertexFormat == nullptr)
        m_PatchVertexFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(VertexChannelsInfo(m_PatchChannels));
    return m_PatchVertexFormat;
}

// Gives the same vertex layout that the constructor stores, for use without an instance's own
// channels. Streams 1 to 3 stay at their defaults because everything is interleaved in stream 0.
void TerrainRenderer::BuildPatchMeshStreams(StreamInfo (&streams)[4], ChannelInfo (&channels)[kShaderChannelCount])
{
    for (StreamInfo& stream : streams)
        stream = StreamInfo();
    streams[0].channelMask = kPatchChannelMask;
    streams[0].stride = kPatchStride;
    FillPatchChannels(channels);
}

int TerrainRenderer::GetCreatedIndexBufferCount() const
{
    int count = 0;
    for (const PatchIndexBuffer& entry : m_PatchIndexBuffers)
        count += entry.buffer != nullptr ? 1 : 0;
    return count;
}

// ---------------------------------------------------------------------------
// Reloads

void TerrainRenderer::CleanupMeshes()
{
    for (QuadTreeNode& node : m_Quadtree)
    {
        // The state alone isn't enough: if step 1 or 2 ran after the last step 3, a node may
        // already be covered and still hold the buffer it was drawn with.
        if (node.state == QuadTreeNode::kNodeDrawn || GetNodeBuffers(node).vertexStream.buffer != nullptr)
            RemoveMesh(node);
        // With lastState covered, the next step 3 treats the node as newly drawn and rebuilds its
        // vertices.
        node.state = node.lastState = QuadTreeNode::kNodeCovered;
    }
}

void TerrainRenderer::ReloadAll()
{
    // Must come before RebuildNodes, which may shrink or clear m_NodeBuffers and would lose the
    // vertex buffers still held there. They go to the free list and serve the new patches.
    CleanupMeshes();
    TerrainData* data = GetTerrainData();
    m_Levels = data != nullptr ? data->GetHeightmap().GetMipLevels() : 0;
    RebuildNodes();
}

// Refreshes errors in place, so the tree must still match the heightmap's size; after a change of
// size ReloadAll is needed. All nodes are marked dirty, but vertices are uploaded again only for
// those that get drawn.
void TerrainRenderer::ReloadPrecomputedError()
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    const Heightmap& heightmap = data->GetHeightmap();
    for (QuadTreeNode& node : m_Quadtree)
    {
        node.maxHeightError = heightmap.GetMaximumHeightError(node.x, node.y, node.level);
        node.flags |= QuadTreeNode::kNodeVerticesDirty;
    }
}

void TerrainRenderer::ReloadBounds()
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    const Heightmap& heightmap = data->GetHeightmap();
    for (QuadTreeNode& node : m_Quadtree)
    {
        // Overwritten with terrain-relative bounds before the position is added, so repeated calls
        // don't add it twice.
        node.worldBounds = ToAABB(heightmap.GetBounds(node.x, node.y, node.level));
        node.worldBounds.m_Center += m_Position;
    }
}

// Moves the patches' vertex buffers to the free list, so that one loop deletes used and idle ones
// alike. The borrowed index pointers are cleared before the shared buffers are deleted. Without a
// device the pointers are only dropped.
void TerrainRenderer::ReleaseDeviceBuffers()
{
    for (QuadTreeNodeBuffers& patch : m_NodeBuffers)
    {
        if (patch.vertexStream.buffer != nullptr)
            ReclaimPatchVertexBuffer(patch.vertexStream.buffer);
        patch.vertexStream = VertexStreamSource();
        patch.indexBuffer = nullptr;
    }
    GfxDevice* device = GetGfxDevice();
    for (VertexBuffer* buffer : m_FreeVertexBuffers)
        if (device != nullptr)
            device->DeleteVertexBuffer(buffer);
    m_FreeVertexBuffers.clear_dealloc();
    for (PatchIndexBuffer& entry : m_PatchIndexBuffers)
    {
        if (entry.buffer != nullptr && device != nullptr)
            device->DeleteIndexBuffer(entry.buffer);
        entry = PatchIndexBuffer();
    }
}

// Keeps the tree and its states, so patches that stay drawn get no rebuild from step 3. The
// missing buffers and the dirty flags make the next draw create them again.
void TerrainRenderer::UnloadFromGfxDevice()
{
    ReleaseDeviceBuffers();
    for (QuadTreeNode& node : m_Quadtree)
        node.flags |= QuadTreeNode::kNodeVerticesDirty | QuadTreeNode::kNodeIndicesDirty;
}

// ---------------------------------------------------------------------------
// Stand-alone patch meshes

Mesh* TerrainRenderer::GetMeshForPatch(int x, int y, int level, const Heightmap& heightmap, const TerrainRenderer* renderer)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    mesh->SetHideFlags(kTerrainHideAndDontSave);
    // Separate, tightly packed arrays, unlike the interleaved device layout, because the mesh
    // takes each channel by itself. The positions are relative to the terrain: m_Position isn't
    // added, so whoever uses the mesh has to place it.
    Vector3f positions[kPatchVertexCount];
    Vector3f normals[kPatchVertexCount];
    Vector2f uvs[kPatchVertexCount];
    heightmap.FillPatchVertices(positions, sizeof(Vector3f), normals, sizeof(Vector3f), uvs, sizeof(Vector2f), x, y, level, renderer);
    mesh->ResizeVertices(kPatchVertexCount, mesh->GetAvailableChannels() | kShaderChannelMaskVertex | kShaderChannelMaskNormal |
                                                kShaderChannelMaskTexCoord0);
    mesh->SetVertices(positions, kPatchVertexCount);
    mesh->SetNormals(normals, kPatchVertexCount);
    mesh->SetUv(0, uvs, kPatchVertexCount);
    mesh->SetBounds(ToAABB(heightmap.GetBounds(x, y, level)));
    mesh->SetChannelsDirty(mesh->GetAvailableChannels(), false);
    unsigned int count = 0;
    bool isStrip = true;
    // The full mask keeps all the edge vertices, since a stand-alone mesh doesn't adapt to coarser
    // neighbours. Strips need no expanding here, as the mesh is told its topology.
    const uint16_t* indices = TerrainIndexGenerator::GetOptimizedIndices(TerrainIndexGenerator::kFullMask, count, isStrip);
    mesh->SetIndices(indices, count, 0, isStrip ? kPrimitiveTriangleStrip : kPrimitiveTriangles);
    mesh->RecalculateBounds();
    return mesh;
}

// Makes one mesh per finest-level patch, whatever is currently drawn, in rows with x running
// fastest. An empty list means no data, an empty tree or too many patches: 64 by 64, or 4096, is
// the most that is made.
std::vector<Mesh*> TerrainRenderer::GetMeshPatches()
{
    std::vector<Mesh*> meshes;
    TerrainData* data = GetTerrainData();
    if (data == nullptr || m_Quadtree.empty())
        return meshes;
    const int along = GetPatchCountX(0);
    // At the largest heightmaps this would be four million meshes: refused.
    if (along > 64)
    {
        TerrainLog("Terrain has " + std::to_string(along * along) + " patches; meshes are made of at most " + std::to_string(kMaxMeshPatches),
                   kError, data->GetInstanceID());
        return meshes;
    }
    const Heightmap& heightmap = data->GetHeightmap();
    meshes.reserve(size_t(along) * size_t(along));
    char name[512];
    for (int y = 0; y < along; ++y)
    {
        for (int x = 0; x < along; ++x)
        {
            Mesh* mesh = GetMeshForPatch(x, y, 0, heightmap, this);
            // A mesh that couldn't be made is skipped, so the list can be shorter than along *
            // along. The patch is told by the name, such as [3][0] for x = 3, y = 0, and not by
            // the position in the list.
            if (mesh == nullptr)
                continue;
            std::snprintf(name, sizeof(name), "%s[%i][%i]", data->GetName(), x, y);
            mesh->SetName(name);
            meshes.push_back(mesh);
        }
    }
    return meshes;
}
