// The billboard renderer (class 227): draws one billboard asset at its game
// object's position, scaled by the object's world scale and turned by its
// yaw only. It draws through the billboard batch manager: registered with
// it while in the renderer scene, it takes the material of its asset's batch
// (handed to it before every camera renders) and hands single draws and runs
// of instances to the manager.
#pragma once

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Sprites/BillboardAsset.h"

class Camera;
struct BatchInstanceData;
namespace Vezod
{
class Material;
}

class BillboardRenderer : public Renderer
{
    VEZOD_DECLARE_OBJECT_CLASS(BillboardRenderer, Renderer)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    typedef ListNode<BillboardRenderer> RenderersNode;
    typedef List<RenderersNode> RenderersList;

    // Groups of a run end before they would pass this many vertices (16-bit
    // indices reach no further) and with the instance that takes them to
    // kMaxBatchIndices indices.
    static constexpr uint32_t kMaxBatchVertices = 65536;
    static constexpr uint32_t kMaxBatchIndices = 32001;

    BillboardRenderer(MemLabelId label, ObjectCreationMode mode);
    ~BillboardRenderer() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void AddToScene() override;
    void RemoveFromScene() override;
    void UpdateRenderer() override;
    void UpdateLocalAABB() override;
    void UpdateTransformInfo() override;
    int GetMaterialCount() const override { return m_BatchMaterial != nullptr ? 1 : 0; }
    MaterialReference GetMaterial(int index) const override;
    bool AllowsBatching() const override { return m_BatchMaterial != nullptr; }
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels) override;
    void RenderInstance(const ChannelAssigns& channels) const;

    void SetBillboard(PPtr<BillboardAsset> billboard);
    PPtr<BillboardAsset> GetBillboard() const { return m_Billboard; }
    int GetAssetIndex() const { return m_AssetIndex; }
    Vezod::Material* GetBatchMaterial() const { return m_BatchMaterial; }
    float GetRotation() const { return m_Rotation; }
    // The tree wind's first oscillation time, set by the tree that leads the
    // billboard's LOD group before it is drawn.
    void SetWindTime(float time) { m_WindTime = time; }
    float GetWindTime() const { return m_WindTime; }

    // The message handlers.
    void OnDidDeleteBillboard() { m_CachedBillboard = nullptr; }
    void OnDidModifyBillboardBounds();

    // The before-camera-render refresh of every registered renderer's batch material.
    static void UpdateBatchMaterial(Camera& camera);
    static void PurgeBillboardAssetRenderersMap();
    static void InitializeClass();
    // The runtime's set-up (order 2) and clean-up of the renderers' map.
    static void BillboardRendererInit();
    static void BillboardRendererCleanup();

protected:
    void ThreadedCleanup() {}

private:
    void UpdateCachedBillboard();
    void Register();
    void DropRegistration();
    static void SubmitBatch(const ChannelAssigns& channels, const BatchInstanceData* instances, uint32_t count);

    PPtr<BillboardAsset> m_Billboard;
    BillboardAsset::UserNode m_ObjectUserNode;
    BillboardAsset* m_CachedBillboard = nullptr;
    bool m_InScene = false;
    int m_AssetIndex = -1;
    Vezod::Material* m_BatchMaterial = nullptr;
    float m_WidthScale = 1;
    float m_HeightScale = 1;
    float m_Rotation = 0;
    float m_WindTime = 0;
    RenderersNode m_RenderersNode;
};
