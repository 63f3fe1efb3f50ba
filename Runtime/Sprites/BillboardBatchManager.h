// The process-wide billboard batch manager: a registry of the billboard
// assets in use (reference counted by their users, each with a private copy
// of its arrays), batches of up to four registered assets whose materials are
// alike and whose images number at most 32 in all, the generated materials
// of every batch carrying the per-asset properties, and the per-camera
// properties. It draws one billboard at a time or a run of instances of one
// batch as one dynamically batched draw. Its users are the billboard
// renderers and the tree renderer; nothing here assumes the former are the
// only ones.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Misc/UniqueIDGenerator.h"
#include "Runtime/GraphicsDevice/Device/GfxBatchingTypes.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"

class Camera;
class ChannelAssigns;
class VertexDeclaration;
class VezodPropertySheet;
namespace Vezod
{
class Material;
}

constexpr int kMaxBillboardBatchImages = 32;
constexpr int kBillboardBatchSlots = 4;
constexpr uint32_t kBillboardVertexStride = 40;
constexpr uint32_t kBillboardVertexChannelMask = 29;

// One written billboard vertex.
struct BillboardVertex
{
    Vector3f position;
    uint32_t packed;     // the instance's word, bytes 0 and 2 exchanged
    Vector2f cutout;     // one cut-out vertex of the asset
    Vector4f instance;   // width scale, height scale, rotation, fourth value
};
static_assert(sizeof(BillboardVertex) == kBillboardVertexStride, "the billboard vertex is stored as the device reads it");

class BillboardBatchManager
{
public:
    struct BillboardAssetData
    {
        int assetInstanceID = 0;
        int referenceCount = 0;
        BillboardDescriptor descriptor{};
        uint32_t renderFence = 0;
        uint32_t contentHash = 0;
        int batchIndex = -1;
        // The copies cannot be drawn (indices past the vertices, image arrays
        // of different lengths); logged once when copied.
        bool refused = false;
        // The too-many-images error was logged for this registration.
        bool loggedTooManyImages = false;
    };

    struct BillboardBatch
    {
        uint32_t materialHash = 0;
        Vezod::Material* material = nullptr;
        bool materialDirty = true;
        Vezod::Material* intermediateMaterial = nullptr;
        bool intermediateMaterialDirty = true;
        int materialID = 0;               // the two materials' instance IDs
        int intermediateMaterialID = 0;
        int slots[kBillboardBatchSlots] = {-1, -1, -1, -1};
    };

    BillboardBatchManager();
    ~BillboardBatchManager();
    BillboardBatchManager(const BillboardBatchManager&) = delete;
    BillboardBatchManager& operator=(const BillboardBatchManager&) = delete;

    // The before-camera-render and before-cleanup-all-objects callbacks.
    static void BeforeRender(Camera& camera);
    static void BeforeCleanupAllObjects();
    // The camera about to render, given by its camera-to-world matrix.
    void RefreshForCamera(const Matrix4x4f& cameraToWorld);

    // -1 for a null reference.
    int Register(int assetInstanceID);
    void Unregister(int assetIndex);
    const BillboardDescriptor& GetBillboardDescriptor(int assetIndex) const { return m_Assets[static_cast<size_t>(assetIndex)].descriptor; }
    int GetAssetIndex(const BillboardAssetData& entry) const { return static_cast<int>(&entry - m_Assets.data()); }
    const BillboardAssetData& GetAssetData(int assetIndex) const { return m_Assets[static_cast<size_t>(assetIndex)]; }
    size_t GetAssetCount() const { return m_Assets.size(); }
    const BillboardBatch& GetBatch(int batchIndex) const { return m_Batches[static_cast<size_t>(batchIndex)]; }
    size_t GetBatchCount() const { return m_Batches.size(); }
    // The batch materials of an asset's batch (rebuilt first when dirty); null
    // when the asset is in no batch.
    Vezod::Material* GetMaterial(int assetIndex);
    Vezod::Material* GetMaterialIntermediate(int assetIndex);
    bool AreBatchesDestroyed() const;
    void PurgeUnreferencedBillboardAssets();
    void RearrangeBatchesIfAssetChanged();
    const MaterialPropertyBlock& GetCameraProperties() const { return m_CameraProperties; }

    // Drawing.
    void ApplyBillboardCustomProperties(const MaterialPropertyBlock* extra) const;
    void DrawSingleBillboard(const ChannelAssigns& channels, int assetIndex, float widthScale, float heightScale, float rotation, float fourth,
                             int unused) const;
    bool BeginBatch(const Vezod::Material* material, const ChannelAssigns& channels);
    bool AddBatchInstance(int assetIndex, const Vector3f& position, float widthScale, float heightScale, float rotation, float fourth);
    void EndBatchAndSubmit();
    // The camera is given by its camera-to-world matrix.
    void MakeTempProperties(MaterialPropertyBlock& block, const Matrix4x4f& cameraToWorld, int assetInstanceID);

private:
    bool Batch(BillboardAssetData& entry);
    void Unbatch(BillboardAssetData& entry);
    void UpdateBatchMaterial(BillboardBatch& batch, bool intermediate);
    void CopyDescriptor(BillboardAssetData& entry, const BillboardDescriptor& source);
    void FreeCopies(BillboardAssetData& entry);
    uint32_t SlotImageCount(const BillboardBatch& batch, int exceptAsset) const;

    UniqueIDGenerator m_AssetIDGenerator;
    dynamic_array<BillboardAssetData> m_Assets;
    UniqueIDGenerator m_BatchIDGenerator;
    dynamic_array<BillboardBatch> m_Batches;
    MaterialPropertyBlock m_CameraProperties;
    bool m_FaceCameraPosition = false;
    int m_CurrentBatch = -1;
    const ChannelAssigns* m_CurrentChannels = nullptr;
    dynamic_array<uint32_t> m_InstanceData;
    uint32_t m_TotalVertexCount = 0;
    uint32_t m_TotalIndexCount = 0;
};

BillboardBatchManager& GetBillboardBatchManager();
// Destroys the manager (the runtime's clean-up; tests start afresh with it).
void CleanupBillboardBatchManager();

// Writes the vertices and indices of valueCount / 8 instances, each taking
// the descriptor its packed word's top byte names; instances naming a slot
// above 3 or past count are left out. Returns the instances written.
int TransformBillboards(uint8_t* vertices, uint16_t* indices, uint32_t baseVertex, const BillboardDescriptor* descriptors, int count,
                        const float* instances, int valueCount);
VertexDeclaration* GetBillboardVertexDeclaration(uint32_t sourceChannels);
// Of the material's saved state with the 40 batch colours zeroed; the
// material itself is not written. 0 for null.
uint32_t ComputeBillboardMaterialHash(const Vezod::Material* material);
void FillBatchProperties(VezodPropertySheet& sheet, const BillboardDescriptor& descriptor, int slot, int& imageOffset);
// The camera's properties from its camera-to-world matrix.
void FillCameraProperties(MaterialPropertyBlock& block, const Matrix4x4f& cameraToWorld);
bool GetBillboardsFaceCameraPosition();
