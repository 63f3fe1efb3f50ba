// The abstract renderer component (class 25): the material list, submesh
// remapping for static batching, sorting layers, and the enable and
// visibility logic that decides whether the renderer has a node in the
// renderer scene.
//
// Scene membership changes go through two frame lists: a renderer that should
// join the scene links itself into the update list and gets its node during
// the next update pass; one that asks again during the pass waits in the
// next-frame list. Leaving the scene (disable, deactivate, hide) is at once.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/GameObjectBounds.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/RendererList.h"

class LODGroup;
class MaterialPropertyBlock;

class Renderer : public Vezod::Component, public BaseRenderer
{
    VEZOD_DECLARE_OBJECT_CLASS(Renderer, Vezod::Component)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    typedef ListNode<Renderer> UpdateListNode;
    typedef List<UpdateListNode> UpdateList;

    Renderer(RendererType type, MemLabelId label, ObjectCreationMode mode);
    ~Renderer() override;

    // ---- Object and component ----
    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void SmartReset() override;
    void SupportedMessagesDidChange(int mask) override;
    void Deactivate(Vezod::DeactivateOperation operation) override;

    // ---- Renderer slots ----
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    int GetLayer() const override;
    void UpdateTransformInfo() override;
    virtual void UpdateLocalAABB() {}
    int GetMaterialCount() const override { return static_cast<int>(m_Materials.size()); }
    MaterialReference GetMaterial(int index) const override { return m_Materials[index]; }
    // The submesh a material slot draws: the stored remapping when there is one.
    int GetSubsetIndex(int index) const override;
    virtual void SetSubsetIndex(int index, int subsetIndex);
    virtual void UpdateRenderer();
    virtual void AddToScene();
    virtual void RemoveFromScene();

    // ---- Materials and static batching ----
    void SetMaterial(MaterialReference material, int index) { m_Materials[index] = material; }
    void SetMaterialCount(int count);
    void SetMaterialArray(const dynamic_array<MaterialReference>& materials, const dynamic_array<uint32_t>& subsetIndices);
    const dynamic_array<MaterialReference>& GetMaterialArray() const { return m_Materials; }
    const dynamic_array<uint32_t>& GetSubsetIndices() const { return m_SubsetIndices; }
    bool IsStaticBatched() const { return !m_SubsetIndices.empty(); }
    void HealSubsetIndices();
    void ClearSubsetIndices();
    // This renderer's own copy of the material in the slot (of the default
    // diffuse material when the slot is empty or past the count), stored in the
    // slot (the list grown to hold it) when it is a new copy. Null without the
    // material class or for a negative index.
    Object* GetAndAssignInstantiatedMaterial(int index, bool allowInEditMode);
    void SetStaticBatchRoot(PPtr<Transform> root) { m_StaticBatchRoot = root; }
    PPtr<Transform> GetStaticBatchRoot() const { return m_StaticBatchRoot; }

    // ---- Property block ----
    // The renderer's own copy, its hash recomputed.
    void SetPropertyBlock(const MaterialPropertyBlock& block);
    // A copy of the renderer's block; without one the target is emptied and
    // gets the empty block's hash.
    void GetPropertyBlock(MaterialPropertyBlock& block) const;
    MaterialPropertyBlock& GetPropertyBlockRememberToUpdateHash();
    void ClearPropertyBlock();
    bool HasPropertyBlock() const { return m_CustomProperties != nullptr; }

    // ---- Sorting ----
    int GetSortingLayerID() const { return m_SortingLayerID; }
    void SetSortingLayerID(int id);
    std::string GetSortingLayerName() const;
    void SetSortingLayerName(const std::string& name);
    int GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int16_t order);
    int GetSortingLayerValue() const { return m_SortingLayer; }
    void SetupSortingOverride();

    // ---- Lightmaps (the setters that also count as a change) ----
    void SetLightmapIndexInt(int index, LightmapType type) { SetLightmapIndexIntNoDirty(index, type); }
    void SetLightmapST(const Vector4f& scaleOffset, LightmapType type);

    // ---- Transforms ----
    // The static batch root (or the identity transform) while statically
    // batched, else the game object's transform.
    Transform& GetTransform() const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    Vector3f GetLightProbeInterpolationPosition();

    // ---- Enable and scene membership ----
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    bool GetVisible() const { return m_Visible; }
    void SetVisible(bool visible);
    // Links into (on) or unlinks from (off) the update lists.
    void UpdateManagerState(bool on);
    int GetSceneHandle() const { return m_SceneHandle; }
    bool IsInScene() const { return m_SceneHandle != -1; }
    void NotifySceneHandleChange(int handle) { m_SceneHandle = handle; }
    void BoundsChanged();
    void TransformChanged()
    {
        m_TransformDirty = true;
        BoundsChanged();
    }
    void UpdateSceneHandle();
    void UpdateLODGroup();
    void SetLODGroup(LODGroup* group) { m_LODGroup = group; }
    LODGroup* GetLODGroup() const { return m_LODGroup; }
    bool IsInUpdateList() const { return m_UpdateListNode.IsInList(); }

    // ---- Update pass ----
    // Gives every waiting renderer its node (or takes it away); with
    // includeNextFrame the renderers that asked during the last pass come first.
    static void UpdateAllRenderersInternal(bool includeNextFrame);
    static UpdateList& GetRenderersToUpdate();
    static UpdateList& GetNextFrameUpdateRenderers();
    // The hidden transform statically batched renderers without a root use.
    static Transform* GetIdentityTransform();

    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();

    // What the game-object bounds functions (colliders fitted to a renderer,
    // LOD groups, obstacles) read of this renderer.
    RendererBoundsView& GetBoundsView() { return m_BoundsView; }

protected:
    void ThreadedCleanup() {}
    bool IsGameObjectActive() const;

    int32_t m_SceneHandle;
    dynamic_array<MaterialReference> m_Materials;
    dynamic_array<uint32_t> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    LODGroup* m_LODGroup;
    UpdateListNode m_UpdateListNode;
    bool m_Enabled;
    bool m_Visible;
    int32_t m_SortingLayerID;
    int16_t m_SortingOrder;
    uint16_t m_SortingLayer;

private:
    class BoundsView final : public RendererBoundsView
    {
    public:
        explicit BoundsView(Renderer& renderer) : m_Renderer(renderer) {}
        bool IsSkinnedMeshRenderer() const override;
        AABB GetWorldAABB() override;
        AABB GetLocalAABB() override;
        bool IsTransformInfoDirty() const override;
        void UpdateTransformInfo() override;
        void ClearTransformInfoDirty() override;
        Matrix4x4f GetCachedWorldMatrix() const override;
        Matrix4x4f GetWorldToLocalMatrix() const override;
        Matrix4x4f GetLocalToWorldMatrix() const override;

    private:
        Renderer& m_Renderer;
    };
    BoundsView m_BoundsView{*this};

    void RecomputeSortingKey() { m_SortingKey = MakeSortingKey(static_cast<int16_t>(m_SortingLayer), m_SortingOrder); }
    void RefreshSortingLayerValue();
    void LinkForUpdate();
};
