// One-frame renderers: immediate draw requests (a mesh with a material this
// frame, a UI canvas batch) culled, sorted and lit like any renderer without a
// component behind them.
//
// Each is made from its kind's pool, filled once with matrix, bounds,
// material, layer and shadow flags (its transform data is final, so culling
// never recomputes it), appended to a camera's list or the renderer scene's,
// and destroyed when that list is cleared after rendering. A renderer that
// draws an asset links itself into the asset's users list, so the asset going
// away first turns the draw into a no-op.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/Renderers/BaseRenderer.h"

class Camera;
class IntermediateRenderers;
class Mesh;

class IntermediateRenderer : public BaseRenderer, public IntermediateUser
{
public:
    IntermediateRenderer();
    ~IntermediateRenderer() override;

    // The deleting destructor of each kind returns the block to its pool.
    virtual void Destroy() = 0;

    // Common set-up: layer outside 0..31 becomes 0; the world box is the
    // local one through the matrix; then visible and clean for good.
    void Initialize(const Matrix4x4f& matrix, const AABB& localBounds, MaterialReference material, int layer, uint8_t castShadows,
                    bool receiveShadows);

    bool AllowsBatching() const override { return false; }
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    MaterialReference GetMaterial(int) const override { return m_Material; }
    void UpdateTransformInfo() override {}
    uint32_t GetLayerMask() const { return 1u << (m_Layer & 31); }
    virtual void OnAssetDeleted() = 0;
    virtual void OnAssetBoundsChanged() {}
    void OnIntermediateNotify(IntermediateNotify notify) override
    {
        if (notify == kIntermediateAssetDeleted)
            OnAssetDeleted();
        else
            OnAssetBoundsChanged();
    }
    // Copies a caller's block into the embedded one and points the base's
    // custom properties at it.
    void SetPropertyBlock(const MaterialPropertyBlock& block);

protected:
    MaterialReference m_Material;
    MaterialPropertyBlock m_EmbeddedProperties;
    int32_t m_Layer;
};

class MeshIntermediateRenderer : public IntermediateRenderer
{
public:
    static constexpr int kPoolSize = 65536;

    static MeshIntermediateRenderer* Create();
    void Destroy() override;

    // The submesh becomes 0 when it is negative or past the mesh's submeshes.
    void Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds, MaterialReference material, int layer, uint8_t castShadows,
                    bool receiveShadows, int subMeshIndex);

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void RenderSubMesh(int subMeshIndex, const ChannelAssigns& channels);
    bool AllowsBatching() const override { return m_Mesh != nullptr; }
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels) override;
    int GetSubsetIndex(int) const override { return m_SubMeshIndex; }
    RenderableMesh* GetMesh() override;
    Mesh* GetMeshObject() const { return m_Mesh; }
    void OnAssetDeleted() override { m_Mesh = nullptr; }

    static void StaticInitialize(void*);
    static void StaticDestroy(void*);

    // Pool blocks only: made by Create, destroyed by Destroy.
    MeshIntermediateRenderer() = default;
    ~MeshIntermediateRenderer() override = default;

private:

    Mesh* m_Mesh = nullptr;
    int32_t m_SubMeshIndex = 0;
};

class CanvasBatchIntermediateRenderer : public IntermediateRenderer
{
public:
    static constexpr int kPoolSize = 65536;

    struct SubBatch
    {
        DrawBuffersRange range;
        // Referenced, not copied: the caller keeps it alive for the frame.
        const MaterialPropertyBlock* properties;
    };

    static CanvasBatchIntermediateRenderer* Create();
    void Destroy() override;

    void Initialize(const Matrix4x4f& matrix, const AABB& localBounds, MaterialReference material, int layer, uint8_t castShadows,
                    bool receiveShadows, VertexBuffer* vertexBuffer, VertexDeclaration* declaration, uint32_t stride, IndexBuffer* indexBuffer,
                    uint16_t sortPriority);
    void AddSubBatch(const DrawBuffersRange& range, const MaterialPropertyBlock* properties);
    size_t GetSubBatchCount() const { return m_SubBatches.size(); }

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    int GetDistanceSortPriority() const override { return m_SortPriority; }
    void OnAssetDeleted() override { m_SubBatches.clear_dealloc(); }

    static void StaticInitialize(void*);
    static void StaticDestroy(void*);

    // Pool blocks only: made by Create, destroyed by Destroy.
    CanvasBatchIntermediateRenderer() = default;
    ~CanvasBatchIntermediateRenderer() override = default;

private:

    uint16_t m_SortPriority = 0;
    VertexBuffer* m_VertexBuffer = nullptr;
    IndexBuffer* m_IndexBuffer = nullptr;
    uint32_t m_Stride = 0;
    VertexDeclaration* m_Declaration = nullptr;
    dynamic_array<SubBatch> m_SubBatches{kMemDynamicArray};
};

// The entry points: each makes the renderer and appends it to the camera's
// list, or to the renderer scene's without a camera (or while cameras have
// no lists of their own).
IntermediateRenderers& GetIntermediateRenderersFor(Camera* camera);
MeshIntermediateRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, MaterialReference material, int layer,
                                                      uint8_t castShadows, bool receiveShadows, int subMeshIndex, Camera* camera);
MeshIntermediateRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds, MaterialReference material,
                                                      int layer, uint8_t castShadows, bool receiveShadows, int subMeshIndex, Camera* camera);
CanvasBatchIntermediateRenderer* AddCanvasIntermediateRenderer(VertexBuffer* vertexBuffer, VertexDeclaration* declaration, uint32_t stride,
                                                               IndexBuffer* indexBuffer, const Matrix4x4f& matrix, uint16_t sortPriority,
                                                               const AABB& localBounds, MaterialReference material, int layer,
                                                               uint8_t castShadows, bool receiveShadows, Camera* camera);
void AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera);

// Which list a camera's draws go to; the camera code installs it. Without
// one every draw goes to the scene's list.
typedef IntermediateRenderers* (*CameraIntermediateRenderersLookup)(Camera& camera);
void SetCameraIntermediateRenderersLookup(CameraIntermediateRenderersLookup lookup);
