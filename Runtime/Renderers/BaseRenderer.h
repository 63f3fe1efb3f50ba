// Everything a camera can draw derives from BaseRenderer: renderer components
// (through Renderer) and one-frame intermediate renderers. It holds what
// culling and the render loops read without knowing the concrete kind:
// lightmap indices and scale-offsets, shadow flags, the cached world matrix and
// boxes, the per-renderer property block, the sorting key and probe settings.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GraphicsDevice/Batching/RenderableMesh.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Renderers/MaterialReference.h"

class ChannelAssigns;
class Transform;
struct RenderMultipleMeshData;

enum RendererType : uint8_t
{
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererSprite = 4,
    kRendererLegacyParticle = 5,
    kRendererTrail = 6,
    kRendererLine = 7,
    kRendererParticleSystem = 8,
    kRendererBillboard = 9,
    kRendererIntermediate = 10
};

enum LightmapType
{
    kStaticLightmap = 0,
    kDynamicLightmap = 1,
    kLightmapTypeCount = 2
};

struct TransformInfo
{
    Matrix4x4f worldMatrix;
    AABB worldAABB;
    AABB localAABB;
    TransformType transformType = kNoScaleTransform;
};

// Sorting layer value and order, each taken as 16-bit signed and moved by
// 32768, so one unsigned comparison orders by layer, then order.
inline uint32_t MakeSortingKey(int sortingLayerValue, int sortingOrder)
{
    const uint32_t layer = static_cast<uint16_t>(static_cast<int16_t>(sortingLayerValue) + 32768);
    const uint32_t order = static_cast<uint16_t>(static_cast<int16_t>(sortingOrder) + 32768);
    return (layer << 16) | order;
}

class BaseRenderer : public BatchableRenderer
{
public:
    static constexpr uint16_t kNoLightmap = 0xFFFF;
    static constexpr uint16_t kReservedLightmap = 0xFFFE;
    static constexpr int kMaxLightmapIndex = 65535;

    explicit BaseRenderer(RendererType type);
    ~BaseRenderer() override;
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // ---- Overridable operations ----
    virtual void Render(int subsetIndex, const ChannelAssigns& channels) = 0;
    virtual bool AllowsBatching() const { return false; }
    virtual void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels) { (void)data, (void)channels; }
    virtual void RendererBecameVisible() { m_IsVisibleInScene = true; }
    virtual void RendererBecameInvisible() { m_IsVisibleInScene = false; }
    virtual int GetLayer() const = 0;
    virtual float GetSortingFudge() const { return 0.0f; }
    virtual int GetMaterialCount() const = 0;
    virtual MaterialReference GetMaterial(int index) const = 0;
    virtual int GetSubsetIndex(int index) const { return index; }
    uint32_t GetStaticBatchIndex() const override { return 0; }
    virtual uint32_t GetMeshIDSmall() const { return 0; }
    virtual int GetDistanceSortPriority() const { return 0; }
    virtual void UpdateTransformInfo() = 0;

    // ---- Batching view ----
    int32_t GetRendererType() const override { return m_RendererType; }
    RenderableMesh* GetMesh() override { return nullptr; }
    const MaterialPropertyBlock* GetPropertyBlock() const override { return m_CustomProperties; }

    // ---- Boxes and matrices ----
    // Recompute through UpdateTransformInfo when either flag is up, then clear both.
    void GetLocalAABB(AABB& box);
    void GetWorldAABB(AABB& box);
    const TransformInfo& GetTransformInfo();
    // The last refreshed copy, as it is: what culling jobs read (they may not refresh it).
    const TransformInfo& GetCachedTransformInfo() const { return m_TransformInfo; }
    bool IsTransformDirty() const { return m_TransformDirty; }
    bool IsBoundsDirty() const { return m_BoundsDirty; }

    // ---- Lightmaps ----
    // The stored index; none (0xFFFF) reads as -1.
    int GetLightmapIndexInt(LightmapType type) const;
    uint16_t GetLightmapIndexRaw(LightmapType type) const { return m_LightmapIndex[type]; }
    void SetLightmapIndexRaw(LightmapType type, uint16_t index) { m_LightmapIndex[type] = index; }
    // -1 stores none; 0..65535 are stored as they are; others store none with an error.
    void SetLightmapIndexIntNoDirty(int index, LightmapType type);
    const Vector4f& GetLightmapST(LightmapType type) const { return m_LightmapST[type]; }
    void SetLightmapSTNoDirty(const Vector4f& scaleOffset, LightmapType type) { m_LightmapST[type] = scaleOffset; }

    // ---- Shadows, probes, sorting ----
    uint8_t GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(uint8_t mode) { m_CastShadows = mode; }
    bool GetReceiveShadows() const { return m_ReceiveShadows != 0; }
    void SetReceiveShadows(bool receive) { m_ReceiveShadows = receive ? 1 : 0; }
    bool IsVisibleInScene() const { return m_IsVisibleInScene; }
    int GetReflectionProbeUsage() const { return m_ReflectionProbeUsage; }
    void SetReflectionProbeUsage(int usage) { m_ReflectionProbeUsage = usage; }
    int GetLightProbeUsage() const { return m_LightProbeUsage; }
    void SetLightProbeUsage(int usage) { m_LightProbeUsage = usage; }
    // With interpolated probes: the probe cell where the last interpolation
    // ended, where the next one starts (-1: none yet); the probe lookup moves
    // it while drawing. With a single probe: that probe's index.
    int GetLightProbeIndex() const { return m_LightProbeIndex; }
    void SetLightProbeIndex(int index) const { m_LightProbeIndex = index; }
    PPtr<Transform> GetProbeAnchor() const { return m_ProbeAnchor; }
    void SetProbeAnchor(PPtr<Transform> anchor) { m_ProbeAnchor = anchor; }
    uint32_t GetSortingKey() const { return m_SortingKey; }
    // For renderers without sorting fields of their own (canvas batches).
    void SetSortingKey(uint32_t key) { m_SortingKey = key; }

    // ---- Property block ----
    const MaterialPropertyBlock* GetCustomProperties() const { return m_CustomProperties; }

protected:
    Vector4f m_LightmapST[kLightmapTypeCount];
    uint16_t m_LightmapIndex[kLightmapTypeCount];
    uint8_t m_RendererType;
    uint8_t m_CastShadows;
    uint8_t m_ReceiveShadows;
    bool m_IsVisibleInScene;
    int32_t m_ReflectionProbeUsage;
    bool m_TransformDirty;
    bool m_BoundsDirty;
    TransformInfo m_TransformInfo;
    // Owned by renderer components; intermediate renderers point it at their
    // embedded block.
    MaterialPropertyBlock* m_CustomProperties;
    uint32_t m_SortingKey;
    int32_t m_LightProbeUsage;
    PPtr<Transform> m_ProbeAnchor;
    // Mutable: the probe lookup moves the cell hint while drawing.
    mutable int32_t m_LightProbeIndex;
};
