/*
 * Turns immediate draw requests into short-lived renderers that wait in a camera's list or in the
 * renderer scene's. The Add functions near the end drive the flow: take a block from the kind's
 * pool, construct and initialise the renderer, then append its node and world box to the list.
 * Rendering later reads back what initialisation stored. Clearing a list calls Destroy on its
 * renderers, which runs the destructor and hands the block back, so a pool has to outlive the
 * renderers made from it.
 */
#include "Runtime/Renderers/IntermediateRenderer.h"

#include <new>

#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Utilities/MemoryPool.h"
#include "Runtime/GraphicsDevice/Batching/RenderMultipleMeshes.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/DrawUtil.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Renderers/IntermediateRenderers.h"
#include "Runtime/Renderers/RendererScene.h"

namespace
{
// These three are constant-initialised, so code that runs from another static constructor finds
// null here and not an indeterminate pointer.
MemoryPool* s_MeshPool = nullptr;
MemoryPool* s_CanvasPool = nullptr;
CameraIntermediateRenderersLookup s_CameraLookup = nullptr;

// One pool per kind, its blocks the size of one renderer of the kind.
template<class T>
void MakePool(MemoryPool*& pool, const char* name)
{
    // Both StaticInitialize and the first Create come through here. Whichever runs first makes the
    // pool, and the null check keeps the later call from replacing a pool that already holds
    // renderers.
    if (pool == nullptr)
        pool = new MemoryPool(true, name, sizeof(T), T::kPoolSize, kMemPoolAlloc, 16);
}

// Constructs the renderer in place inside a pool block, so it must be released through Destroy and
// never with a plain delete.
template<class T>
T* CreateFromPool(MemoryPool*& pool, const char* name)
{
    // Draws made before the runtime's initialisers ran (tools, tests) still
    // get a pool.
    MakePool<T>(pool, name);
    void* memory = pool->Allocate();
    // A failed allocation is passed on as null. The Add functions then return null without
    // touching any list.
    return memory != nullptr ? new (memory) T() : nullptr;
}

// Undoes CreateFromPool in reverse order. The destructor has to run while the block is still
// owned, because it unlinks the renderer from the asset's users list.
template<class T>
void DestroyInPool(T* renderer, MemoryPool* pool)
{
    renderer->~T();
    pool->Deallocate(renderer);
}

// The scene's list goes first: its renderers live in the pools.
void DestroyPool(MemoryPool*& pool)
{
    // The scene's list can mix both kinds, so the first pool to go clears the renderers of both
    // while the other pool still exists. The second call then finds the list already empty.
    if (Vezod::RendererScene* scene = Vezod::GetRendererScenePtr())
        scene->ClearIntermediateRenderers();
    delete pool;
    // Back to null so that a later MakePool builds a new pool instead of keeping a dangling
    // pointer.
    pool = nullptr;
}

const char kMeshPoolName[] = "MeshIntermediateRenderer";
const char kCanvasPoolName[] = "CanvasBatchIntermediateRenderer";

RegisterRuntimeInitializeAndCleanup s_MeshPoolRegistration(MeshIntermediateRenderer::StaticInitialize, MeshIntermediateRenderer::StaticDestroy);
RegisterRuntimeInitializeAndCleanup s_CanvasPoolRegistration(CanvasBatchIntermediateRenderer::StaticInitialize,
                                                             CanvasBatchIntermediateRenderer::StaticDestroy);
}

// ---------------------------------------------------------------------------
// Common

IntermediateRenderer::IntermediateRenderer() : BaseRenderer(kRendererIntermediate), m_Layer(0) {}

IntermediateRenderer::~IntermediateRenderer()
{
    // A mesh's users list refers to this object. Left linked, the mesh would later notify a block
    // that was already returned to the pool.
    RemoveFromUsersList();
}

// Has to run before the renderer is added to a list, since Add copies the layer and the world box
// and does not read them again.
void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localBounds, MaterialReference material, int layer,
                                      uint8_t castShadows, bool receiveShadows)
{
    m_Material = material;
    // For example 31 is kept, while 32 and -1 both become 0. This keeps the value a valid shift
    // for a 32-bit layer mask.
    m_Layer = layer >= 0 && layer <= 31 ? layer : 0;
    m_CastShadows = castShadows;
    m_ReceiveShadows = receiveShadows ? 1 : 0;
    m_TransformInfo.worldMatrix = matrix;
    m_TransformInfo.transformType = ComputeTransformType(matrix, Vector3f::epsilon);
    m_TransformInfo.localAABB = localBounds;
    TransformAABB(localBounds, matrix, m_TransformInfo.worldAABB);
    RendererBecameVisible();
    m_TransformDirty = false;
    m_BoundsDirty = false;
}

// The caller's block may change or go away after this call. The base's pointer then aims into this
// very object, so a renderer must not be copied or moved in memory.
void IntermediateRenderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    m_EmbeddedProperties = block;
    m_CustomProperties = &m_EmbeddedProperties;
}

// ---------------------------------------------------------------------------
// Mesh kind

MeshIntermediateRenderer* MeshIntermediateRenderer::Create() { return CreateFromPool<MeshIntermediateRenderer>(s_MeshPool, kMeshPoolName); }
// The object no longer exists when this returns, so a caller must drop its pointer.
void MeshIntermediateRenderer::Destroy() { DestroyInPool(this, s_MeshPool); }
void MeshIntermediateRenderer::StaticInitialize(void*) { MakePool<MeshIntermediateRenderer>(s_MeshPool, kMeshPoolName); }
void MeshIntermediateRenderer::StaticDestroy(void*) { DestroyPool(s_MeshPool); }

void MeshIntermediateRenderer::Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds, MaterialReference material, int layer,
                                          uint8_t castShadows, bool receiveShadows, int subMeshIndex)
{
    m_Mesh = mesh;
    // The link is what lets OnAssetDeleted set m_Mesh to null if the mesh is destroyed before the
    // draw.
    if (mesh != nullptr)
        mesh->GetIntermediateUsers().AddUser(*this);
    // With three submeshes, index 2 is kept while 3 and -1 fall back to 0. Without a mesh there is
    // no count to check against, so the index is 0 as well.
    m_SubMeshIndex = mesh != nullptr && subMeshIndex >= 0 && subMeshIndex < mesh->GetSubMeshCount() ? subMeshIndex : 0;
    IntermediateRenderer::Initialize(matrix, localBounds, material, layer, castShadows, receiveShadows);
}

RenderableMesh* MeshIntermediateRenderer::GetMesh()
{
    return m_Mesh;
}

// The subset argument is ignored: the renderer has one material and draws the submesh chosen at
// initialisation.
void MeshIntermediateRenderer::Render(int, const ChannelAssigns& channels)
{
    RenderSubMesh(m_SubMeshIndex, channels);
}

void MeshIntermediateRenderer::RenderSubMesh(int subMeshIndex, const ChannelAssigns& channels)
{
    // Null when the request had no mesh or when the mesh was deleted after the request was made.
    if (m_Mesh == nullptr)
        return;
    // Set before the draw call, and just for renderers that were given a block through
    // SetPropertyBlock.
    if (m_CustomProperties != nullptr)
        GetGfxDevice()->SetMaterialProperties(*m_CustomProperties);
    DrawUtil::DrawMeshRaw(channels, *m_Mesh, subMeshIndex, 0, nullptr);
}

// Uses no member of this renderer: everything drawn comes from the data passed in.
void MeshIntermediateRenderer::RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels)
{
    RenderMultipleMeshes(data, channels);
}

// ---------------------------------------------------------------------------
// Canvas batch kind

CanvasBatchIntermediateRenderer* CanvasBatchIntermediateRenderer::Create()
{
    return CreateFromPool<CanvasBatchIntermediateRenderer>(s_CanvasPool, kCanvasPoolName);
}
void CanvasBatchIntermediateRenderer::Destroy() { DestroyInPool(this, s_CanvasPool); }
void CanvasBatchIntermediateRenderer::StaticInitialize(void*) { MakePool<CanvasBatchIntermediateRenderer>(s_CanvasPool, kCanvasPoolName); }
void CanvasBatchIntermediateRenderer::StaticDestroy(void*) { DestroyPool(s_CanvasPool); }

// Keeps the buffer and declaration pointers as given and links to no users list, so they must stay
// valid until the last Render. Sub-batches are added separately, and a renderer without them draws
// nothing.
void CanvasBatchIntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localBounds, MaterialReference material, int layer,
                                                 uint8_t castShadows, bool receiveShadows, VertexBuffer* vertexBuffer, VertexDeclaration* declaration,
                                                 uint32_t stride, IndexBuffer* indexBuffer, uint16_t sortPriority)
{
    m_SortPriority = sortPriority;
    m_VertexBuffer = vertexBuffer;
    m_Declaration = declaration;
    m_Stride = stride;
    m_IndexBuffer = indexBuffer;
    IntermediateRenderer::Initialize(matrix, localBounds, material, layer, castShadows, receiveShadows);
}

void CanvasBatchIntermediateRenderer::AddSubBatch(const DrawBuffersRange& range, const MaterialPropertyBlock* properties)
{
    m_SubBatches.push_back(SubBatch{range, properties});
}

void CanvasBatchIntermediateRenderer::Render(int, const ChannelAssigns& channels)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // One vertex stream serves every sub-batch; they differ in their range and properties.
    const VertexStreamSource stream(m_VertexBuffer, m_Stride);
    // Draws in the order of the AddSubBatch calls.
    for (const SubBatch& batch : m_SubBatches)
    {
        if (batch.properties != nullptr)
            device->SetMaterialProperties(*batch.properties);
        device->DrawBuffers(m_IndexBuffer, &stream, 1, &batch.range, 1, m_Declaration, channels);
    }
}

// ---------------------------------------------------------------------------
// Lists and entry points

void IntermediateRenderers::Add(IntermediateRenderer* renderer)
{
    // Node and box are pushed together so that index i means the same renderer in both arrays. The
    // box is a snapshot: later changes to the renderer do not reach the list.
    SceneNode node;
    node.renderer = renderer;
    node.layer = static_cast<uint32_t>(renderer->GetLayer());
    AABB world;
    renderer->GetWorldAABB(world);
    m_Nodes.push_back(node);
    m_BoundingBoxes.push_back(world);
}

void IntermediateRenderers::Clear(int first)
{
    if (first < 0)
        first = 0;
    // The downcast holds because Add, which fills this array, takes nothing but intermediate
    // renderers. With five entries, Clear(2) destroys 2, 3 and 4 and keeps the first two.
    for (size_t i = static_cast<size_t>(first); i < m_Nodes.size(); ++i)
        static_cast<IntermediateRenderer*>(m_Nodes[i].renderer)->Destroy();
    // Guards against growing: if first is past the end, a resize would add uninitialised nodes to
    // the list.
    if (static_cast<size_t>(first) < m_Nodes.size())
    {
        m_Nodes.resize_uninitialized(static_cast<size_t>(first));
        m_BoundingBoxes.resize_uninitialized(static_cast<size_t>(first));
    }
}

void SetCameraIntermediateRenderersLookup(CameraIntermediateRenderersLookup lookup)
{
    s_CameraLookup = lookup;
}

IntermediateRenderers& GetIntermediateRenderersFor(Camera* camera)
{
    // A lookup may answer null for a camera, and its draws then go to the scene's list as well.
    if (camera != nullptr && s_CameraLookup != nullptr)
        if (IntermediateRenderers* list = s_CameraLookup(*camera))
            return *list;
    return Vezod::GetRendererScene().GetIntermediateRenderers();
}

void AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera)
{
    if (renderer != nullptr)
        GetIntermediateRenderersFor(camera).Add(renderer);
}

MeshIntermediateRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, MaterialReference material, int layer,
                                                      uint8_t castShadows, bool receiveShadows, int subMeshIndex, Camera* camera)
{
    // A null mesh still yields a renderer, with an empty box at the local origin, and its Render
    // does nothing.
    const AABB bounds = mesh != nullptr ? mesh->GetBounds() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    return AddMeshIntermediateRenderer(matrix, mesh, bounds, material, layer, castShadows, receiveShadows, subMeshIndex, camera);
}

// The returned pointer is owned by the list. It may be used for further set-up, such as
// SetPropertyBlock, until that list is cleared.
MeshIntermediateRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds, MaterialReference material,
                                                      int layer, uint8_t castShadows, bool receiveShadows, int subMeshIndex, Camera* camera)
{
    MeshIntermediateRenderer* renderer = MeshIntermediateRenderer::Create();
    if (renderer == nullptr)
        return nullptr;
    renderer->Initialize(matrix, mesh, localBounds, material, layer, castShadows, receiveShadows, subMeshIndex);
    AddIntermediateRenderer(renderer, camera);
    return renderer;
}

CanvasBatchIntermediateRenderer* AddCanvasIntermediateRenderer(VertexBuffer* vertexBuffer, VertexDeclaration* declaration, uint32_t stride,
                                                               IndexBuffer* indexBuffer, const Matrix4x4f& matrix, uint16_t sortPriority,
                                                               const AABB& localBounds, MaterialReference material, int layer,
                                                               uint8_t castShadows, bool receiveShadows, Camera* camera)
{
    CanvasBatchIntermediateRenderer* renderer = CanvasBatchIntermediateRenderer::Create();
    if (renderer == nullptr)
        return nullptr;
    // Initialise before adding, as for meshes. Sub-batches can still be added to the returned
    // renderer, since the list holds a pointer to it.
    renderer->Initialize(matrix, localBounds, material, layer, castShadows, receiveShadows, vertexBuffer, declaration, stride, indexBuffer,
                         sortPriority);
    AddIntermediateRenderer(renderer, camera);
    return renderer;
}
