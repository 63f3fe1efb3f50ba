/*
 * Groups billboard assets whose materials hash alike into shared batches, so that their instances
 * can be drawn with one material. Renderers register an asset and keep its index; before a camera
 * renders, the manager purges unreferenced assets, re-checks the remaining ones against their live
 * objects and fills the camera's properties. Batch materials are rebuilt lazily when a dirty flag
 * is set. A draw runs BeginBatch, AddBatchInstance for the instances, then EndBatchAndSubmit,
 * which hands the device copies of the descriptors and stamps the assets with a CPU fence. That
 * fence must pass before an asset's copied arrays may be freed.
 */
#include "Runtime/Sprites/BillboardBatchManager.h"

#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/GraphicsDevice/Batching/DynamicBatching.h"
#include "Runtime/GraphicsDevice/Buffers/DynamicVBO.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Renderers/MaterialReference.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/VezodPropertySheet.h"
#include "Runtime/Sprites/BillboardAsset.h"

namespace
{
constexpr float kTwoPi = 6.2831855f;
const char* const kFaceCameraKeyword = "BILLBOARD_FACE_CAMERA_POS";

// Interned names of the shader properties the batches set. Interning goes through a text look-up,
// so it is done once here and the indexed names are built up front instead of at each fill.
struct BillboardPropertyNames
{
    Rizuzev::FastPropertyName tangent{Rizuzev::GetFastPropertyIndexByName("_BillboardTangent")};
    Rizuzev::FastPropertyName normal{Rizuzev::GetFastPropertyIndexByName("_BillboardNormal")};
    Rizuzev::FastPropertyName cameraXZAngle{Rizuzev::GetFastPropertyIndexByName("_CameraXZAngle")};
    Rizuzev::FastPropertyName treeInfo[kBillboardBatchSlots];
    Rizuzev::FastPropertyName treeSize[kBillboardBatchSlots];
    Rizuzev::FastPropertyName imageTexCoords[kMaxBillboardBatchImages];

    BillboardPropertyNames()
    {
        for (int i = 0; i < kBillboardBatchSlots; ++i)
        {
            treeInfo[i] = Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName(Format("_TreeInfo%d", i).c_str()));
            treeSize[i] = Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName(Format("_TreeSize%d", i).c_str()));
        }
        for (int i = 0; i < kMaxBillboardBatchImages; ++i)
            imageTexCoords[i] = Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName(Format("_ImageTexCoords%d", i).c_str()));
    }
};

const BillboardPropertyNames& Names()
{
    // A function-local static is built on the first call, so no name is interned during static
    // initialisation. The manager's constructor makes that call early.
    static const BillboardPropertyNames s_Names;
    return s_Names;
}

BillboardBatchManager* s_Manager = nullptr;

Vezod::Material* ResolveMaterial(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // The cast below relies on the reference naming a material; unlike ResolveAsset, nothing here
    // checks the class.
    Object* object = MaterialReference(instanceID).Resolve();
    return object != nullptr ? static_cast<Vezod::Material*>(object) : nullptr;
}

BillboardAsset* ResolveAsset(int instanceID)
{
    Object* object = PPtr<BillboardAsset>(instanceID);
    // An instance ID may name an object of another class, and the cast would then be invalid, so
    // the class is checked first.
    return object != nullptr && object->IsDerivedFrom(kBillboardAssetClassID) ? static_cast<BillboardAsset*>(object) : nullptr;
}

// The content checksum: width, height, bottom, the images and their flags.
uint32_t ContentHash(const BillboardDescriptor& d)
{
    uint32_t crc = CRCBegin();
    crc = CRCFeed(crc, &d.width, 4);
    crc = CRCFeed(crc, &d.height, 4);
    crc = CRCFeed(crc, &d.bottom, 4);
    // A null array is left out of the checksum. The descriptor has null flags when their count
    // differs from the images', so gaining or losing valid flags changes the stream that is
    // hashed.
    if (d.imageCount != 0 && d.imageTexCoords != nullptr)
        crc = CRCFeed(crc, d.imageTexCoords, d.imageCount * sizeof(Vector4f));
    if (d.imageCount != 0 && d.imageRotated != nullptr)
        crc = CRCFeed(crc, d.imageRotated, d.imageCount);
    return CRCDone(crc);
}

// Makes a bitwise copy, so T must be trivially copyable. An empty or null source gives null, which
// FreeArray accepts. The memory belongs to the caller and has to go back through FreeArray, which
// uses the same memory label.
template<class T>
T* CopyArray(const T* source, uint32_t count)
{
    if (count == 0 || source == nullptr)
        return nullptr;
    T* copy = static_cast<T*>(VEZOD_MALLOC_ALIGNED(kMemTerrain, count * sizeof(T), 16));
    memcpy(copy, source, count * sizeof(T));
    return copy;
}

// The batch materials are objects of their own: by the runtime's clean-up
// they may have gone with every other object, so they are looked up by
// their instance IDs before they are destroyed.
void DestroyBatchMaterial(Vezod::Material*& material, int& instanceID)
{
    if (material != nullptr && Object::IDToPointer(instanceID) == material)
        DestroySingleObject(material);
    material = nullptr;
    instanceID = 0;
}

void FreeArray(const void* pointer)
{
    if (pointer != nullptr)
        VEZOD_FREE(kMemTerrain, const_cast<void*>(pointer));
}

// The callback the device runs to fill a dynamic batch. The transform steps through memory in
// whole BillboardVertex units, so another stride would misplace each vertex after the first; in
// that case nothing is written and 0 instances are reported.
int WriteBillboardBatch(uint8_t* vertices, uint16_t* indices, uint32_t baseVertex, uint32_t stride, const BillboardDescriptor* descriptors, int count,
                            const float* instanceFloats, int floatCount)
{
    if (stride != kBillboardVertexStride)
    {
        ErrorString(Format("Billboard batches write %u-byte vertices, not %u", kBillboardVertexStride, stride).c_str());
        return 0;
    }
    return TransformBillboards(vertices, indices, baseVertex, descriptors, count, instanceFloats, floatCount);
}

void InitializeBillboardBatchManager(void*)
{
    GetBillboardBatchManager();
}

void CleanupBillboardBatchManagerCallback(void*)
{
    CleanupBillboardBatchManager();
}

RegisterRuntimeInitializeAndCleanup s_BillboardBatchManagerRuntime(&InitializeBillboardBatchManager, &CleanupBillboardBatchManagerCallback, 1);
}  // namespace

// ---------------------------------------------------------------------------
// Set-up

BillboardBatchManager::BillboardBatchManager()
    : m_AssetIDGenerator(kMemTerrain), m_Assets(kMemTerrain), m_BatchIDGenerator(kMemTerrain), m_Batches(kMemTerrain), m_InstanceData(kMemTempAlloc)
{
    // Interns the names before the first render callback needs them.
    Names();
    GlobalCallbacks::Get().beforeCameraRender.Register(&BillboardBatchManager::BeforeRender);
    GlobalCallbacks::Get().beforeCleanupAllObjects.Register(&BillboardBatchManager::BeforeCleanupAllObjects);
}

BillboardBatchManager::~BillboardBatchManager()
{
    GlobalCallbacks::Get().beforeCameraRender.Unregister(&BillboardBatchManager::BeforeRender);
    GlobalCallbacks::Get().beforeCleanupAllObjects.Unregister(&BillboardBatchManager::BeforeCleanupAllObjects);
    for (BillboardAssetData& entry : m_Assets)
    {
        // The device may still be reading the copies, so its fence has to pass before they are
        // freed. The device itself is tested for null because it may already be gone at shutdown.
        if (entry.renderFence != 0)
            if (GfxDevice* device = GetGfxDevice())
                device->WaitOnCPUFence(entry.renderFence);
        FreeCopies(entry);
    }
    for (BillboardBatch& batch : m_Batches)
    {
        DestroyBatchMaterial(batch.material, batch.materialID);
        DestroyBatchMaterial(batch.intermediateMaterial, batch.intermediateMaterialID);
    }
}

BillboardBatchManager& GetBillboardBatchManager()
{
    // Created on first use as well as by the runtime's start-up callback. There is no lock, so the
    // first call must not race with another.
    if (s_Manager == nullptr)
        s_Manager = VEZOD_NEW(BillboardBatchManager, kMemTerrain)();
    return *s_Manager;
}

void CleanupBillboardBatchManager()
{
    VEZOD_DELETE(s_Manager, kMemTerrain);
    s_Manager = nullptr;
}

void BillboardBatchManager::BeforeRender(Camera&)
{
    // The camera that starts rendering is the current one by now.
    Matrix4x4f cameraToWorld;
    // Identity stays in use when there is no current camera, so the properties filled from it
    // remain well defined.
    cameraToWorld.SetIdentity();
    CurrentCameraInfo info;
    if (GetCurrentCamera(info))
        InvertMatrix4x4_Full(info.worldToCamera.GetPtr(), cameraToWorld.GetPtr());
    GetBillboardBatchManager().RefreshForCamera(cameraToWorld);
}

void BillboardBatchManager::BeforeCleanupAllObjects()
{
    // Tests the pointer directly, because GetBillboardBatchManager would create a manager just to
    // clean it up.
    if (s_Manager != nullptr)
        s_Manager->PurgeUnreferencedBillboardAssets();
}

void BillboardBatchManager::RefreshForCamera(const Matrix4x4f& cameraToWorld)
{
    // The purge comes first so that slots and image room held by unreferenced assets are free when
    // the others are arranged. The hash comes last because it has to cover the properties just
    // filled.
    PurgeUnreferencedBillboardAssets();
    RearrangeBatchesIfAssetChanged();
    m_CameraProperties.Clear();
    FillCameraProperties(m_CameraProperties, cameraToWorld);
    m_CameraProperties.ComputeHash();
}

// ---------------------------------------------------------------------------
// Registry

void BillboardBatchManager::CopyDescriptor(BillboardAssetData& entry, const BillboardDescriptor& d)
{
    BillboardDescriptor& copy = entry.descriptor;
    // Overwrites the old pointers without freeing them, so an entry that already owns copies must
    // go through FreeCopies first. The entry's assetInstanceID must be set as well, since the
    // error text names it.
    copy = BillboardDescriptor{};
    copy.width = d.width;
    copy.bottom = d.bottom;
    copy.height = d.height;
    copy.imageCount = d.imageCount;
    copy.vertexCount = d.vertexCount;
    copy.indexCount = d.indexCount;
    copy.materialInstanceID = d.materialInstanceID;
    copy.imageTexCoords = CopyArray(d.imageTexCoords, d.imageCount);
    copy.imageRotated = CopyArray(d.imageRotated, d.imageCount);
    copy.vertices = CopyArray(d.vertices, d.vertexCount);
    copy.indices = CopyArray(d.indices, d.indexCount);
    entry.refused = false;
    // The arrays are copied even when the geometry is refused; the flag is what keeps the entry
    // out of batches and single draws.
    if (const char* fault = FindBadBillboardGeometry(d))
    {
        ErrorString(Format("Billboard asset (instance %d) is not drawn: %s.", entry.assetInstanceID, fault).c_str());
        entry.refused = true;
    }
}

void BillboardBatchManager::FreeCopies(BillboardAssetData& entry)
{
    FreeArray(entry.descriptor.imageTexCoords);
    FreeArray(entry.descriptor.imageRotated);
    FreeArray(entry.descriptor.vertices);
    FreeArray(entry.descriptor.indices);
    // Resetting the descriptor removes the freed pointers and sets the image count to 0, which
    // also makes Batch turn the entry down.
    entry.descriptor = BillboardDescriptor{};
}

int BillboardBatchManager::Register(int assetInstanceID)
{
    if (assetInstanceID == 0)
        return -1;
    // A repeated registration shares the entry. This also revives one whose count fell to 0 but
    // which has not been purged yet, with its copies and batch intact.
    for (BillboardAssetData& entry : m_Assets)
        if (entry.assetInstanceID == assetInstanceID)
        {
            ++entry.referenceCount;
            return GetAssetIndex(entry);
        }
    const uint32_t id = m_AssetIDGenerator.CreatePureIndex();
    if (id == 0)
        return -1;
    // IDs start at 1 and 0 means failure, so ID 1 is index 0. A recycled ID points into the
    // existing array, a new one may lie past its end. Growing the array can move the entries, so
    // callers hold indices, never references.
    const size_t index = id - 1;
    while (index >= m_Assets.size())
        m_Assets.push_back(BillboardAssetData());
    BillboardAssetData& entry = m_Assets[index];
    // A recycled entry still has its old flags, such as a logged image count, and must start
    // afresh.
    entry = BillboardAssetData();
    entry.assetInstanceID = assetInstanceID;
    entry.referenceCount = 1;
    if (BillboardAsset* asset = ResolveAsset(assetInstanceID))
        CopyDescriptor(entry, asset->GetDescriptor());
    // The result is ignored on purpose of the index: an asset that cannot be batched is still
    // registered, and the refresh before a camera renders tries again.
    Batch(entry);
    return static_cast<int>(index);
}

void BillboardBatchManager::Unregister(int assetIndex)
{
    if (assetIndex < 0 || static_cast<size_t>(assetIndex) >= m_Assets.size())
        return;
    // Nothing is freed here. The entry goes at the next purge, so unregistering and registering
    // again before then costs no copying or batching.
    --m_Assets[static_cast<size_t>(assetIndex)].referenceCount;
}

// Sums the images of the occupied slots, leaving out one asset. Passing -1 leaves out none,
// because empty slots are skipped anyway.
uint32_t BillboardBatchManager::SlotImageCount(const BillboardBatch& batch, int exceptAsset) const
{
    uint32_t images = 0;
    for (int slot : batch.slots)
        if (slot >= 0 && slot != exceptAsset)
            images += m_Assets[static_cast<size_t>(slot)].descriptor.imageCount;
    return images;
}

// Puts an entry that is in no batch into the first one with the same material hash, a free slot
// and enough image room, or opens a new batch. On false the entry is left unbatched. Callers must
// Unbatch first, or the old slot would go on naming the asset.
bool BillboardBatchManager::Batch(BillboardAssetData& entry)
{
    const BillboardDescriptor& d = entry.descriptor;
    if (entry.refused || d.materialInstanceID == 0 || d.imageCount == 0)
        return false;
    Vezod::Material* material = ResolveMaterial(d.materialInstanceID);
    if (material == nullptr)
        return false;
    if (d.imageCount > static_cast<uint32_t>(kMaxBillboardBatchImages))
    {
        // Once a registration: every camera render tries the asset again.
        if (!entry.loggedTooManyImages)
            DebugStringToFile(Format("Tree has too many billboard images (max %d).", kMaxBillboardBatchImages).c_str(), 0, __FILE__, __LINE__, kError,
                              entry.assetInstanceID);
        entry.loggedTooManyImages = true;
        return false;
    }
    const uint32_t hash = ComputeBillboardMaterialHash(material);
    const int self = GetAssetIndex(entry);
    int chosen = -1;
    for (size_t b = 0; b < m_Batches.size() && chosen < 0; ++b)
    {
        const BillboardBatch& batch = m_Batches[b];
        bool hasEmpty = false, occupied = false;
        for (int slot : batch.slots)
        {
            hasEmpty |= slot < 0;
            occupied |= slot >= 0;
        }
        // An unoccupied batch has already given its ID back, so joining it would let the generator
        // hand the same index out a second time. As for room, a batch holding 24 images takes an
        // asset with 8 (32 in total) but not one with 9.
        if (occupied && batch.materialHash == hash && hasEmpty && SlotImageCount(batch, -1) + d.imageCount <= static_cast<uint32_t>(kMaxBillboardBatchImages))
            chosen = static_cast<int>(b);
    }
    if (chosen < 0)
    {
        const uint32_t id = m_BatchIDGenerator.CreatePureIndex();
        if (id == 0)
            return false;
        chosen = static_cast<int>(id - 1);
        while (static_cast<size_t>(chosen) >= m_Batches.size())
            m_Batches.push_back(BillboardBatch());
        m_Batches[static_cast<size_t>(chosen)].materialHash = hash;
    }
    BillboardBatch& batch = m_Batches[static_cast<size_t>(chosen)];
    // A newcomer adds its own size and images to the batch's properties, so both materials have to
    // be rebuilt, including for a batch that was already in use.
    batch.materialDirty = batch.intermediateMaterialDirty = true;
    for (int& slot : batch.slots)
        if (slot < 0)
        {
            slot = self;
            break;
        }
    entry.batchIndex = chosen;
    entry.contentHash = ContentHash(d);
    return true;
}

// Empties the asset's slot and leaves the other slots where they are, because instances refer to
// assets by slot number. The last asset to leave takes the batch's materials and ID with it.
void BillboardBatchManager::Unbatch(BillboardAssetData& entry)
{
    if (entry.batchIndex < 0)
        return;
    BillboardBatch& batch = m_Batches[static_cast<size_t>(entry.batchIndex)];
    const int self = GetAssetIndex(entry);
    bool empty = true;
    for (int& slot : batch.slots)
    {
        if (slot == self)
            slot = -1;
        empty &= slot < 0;
    }
    if (empty)
    {
        DestroyBatchMaterial(batch.material, batch.materialID);
        DestroyBatchMaterial(batch.intermediateMaterial, batch.intermediateMaterialID);
        // The batch is reset before its ID is given back, so whoever gets that ID next finds no
        // slots, hash or materials from this use. The ID is the index plus 1, which is why
        // batchIndex is cleared only afterwards.
        batch = BillboardBatch();
        m_BatchIDGenerator.DestroyPureIndex(static_cast<uint32_t>(entry.batchIndex + 1));
    }
    else
        batch.materialDirty = batch.intermediateMaterialDirty = true;
    entry.batchIndex = -1;
    entry.contentHash = 0;
}

bool BillboardBatchManager::AreBatchesDestroyed() const
{
    // Emptied batches stay in the array, so the slots are what counts, not the array's size.
    for (const BillboardBatch& batch : m_Batches)
        for (int slot : batch.slots)
            if (slot >= 0)
                return false;
    return true;
}

void BillboardBatchManager::PurgeUnreferencedBillboardAssets()
{
    for (BillboardAssetData& entry : m_Assets)
    {
        // Instance ID 0 marks a free entry, whose ID has been given back already and must not be
        // returned twice.
        if (entry.assetInstanceID == 0 || entry.referenceCount != 0)
            continue;
        // Leaving the batch comes first, so no slot still names this entry when its index is
        // handed to another asset. The fence is then waited on before the copies go, as a
        // submitted batch may still read them.
        Unbatch(entry);
        entry.assetInstanceID = 0;
        if (entry.renderFence != 0)
            GetGfxDevice()->WaitOnCPUFence(entry.renderFence);
        entry.renderFence = 0;
        FreeCopies(entry);
        m_AssetIDGenerator.DestroyPureIndex(static_cast<uint32_t>(GetAssetIndex(entry) + 1));
    }
}

// Compares each registered asset with its live object and brings its batch in line: it retries
// unbatched entries, drops those whose object is gone, follows material and camera-facing changes,
// and replaces the copies when the checksum differs.
void BillboardBatchManager::RearrangeBatchesIfAssetChanged()
{
    const bool face = GetBillboardsFaceCameraPosition();
    for (BillboardAssetData& entry : m_Assets)
    {
        if (entry.assetInstanceID == 0)
            continue;
        if (entry.batchIndex < 0 && !Batch(entry))
            continue;
        Object* object = Object::IDToPointer(entry.assetInstanceID);
        // The batch slot is given up, but the registration stays until its references are gone, so
        // indices held by renderers remain valid.
        if (object == nullptr || !object->IsDerivedFrom(kBillboardAssetClassID))
        {
            Unbatch(entry);
            continue;
        }
        const BillboardDescriptor d = static_cast<BillboardAsset*>(object)->GetDescriptor();
        const uint32_t hash = ComputeBillboardMaterialHash(ResolveMaterial(d.materialInstanceID));
        BillboardBatch& batch = m_Batches[static_cast<size_t>(entry.batchIndex)];
        const int self = GetAssetIndex(entry);
        if (hash != batch.materialHash || face != m_FaceCameraPosition)
        {
            // The batch's hash speaks for all its slots. An asset that shares the batch therefore
            // leaves it and is batched again, while one that is alone keeps the batch and just
            // relabels it.
            bool others = false;
            for (int slot : batch.slots)
                others |= slot >= 0 && slot != self;
            if (others)
            {
                Unbatch(entry);
                Batch(entry);
                continue;
            }
            batch.materialHash = hash;
            batch.materialDirty = batch.intermediateMaterialDirty = true;
        }
        // The asset's own old images are left out of the sum, since the new count replaces them:
        // with 20 images from others, growing from 8 to 12 fits exactly and 13 does not.
        if (d.imageCount != entry.descriptor.imageCount && d.imageCount + SlotImageCount(batch, self) > static_cast<uint32_t>(kMaxBillboardBatchImages))
        {
            Unbatch(entry);
            Batch(entry);
            continue;
        }
        const uint32_t content = ContentHash(d);
        if (content != entry.contentHash)
        {
            batch.materialDirty = batch.intermediateMaterialDirty = true;
            entry.contentHash = content;
            // A submitted batch may still read the old arrays, so the fence must pass before they
            // are freed and replaced.
            if (entry.renderFence != 0)
                GetGfxDevice()->WaitOnCPUFence(entry.renderFence);
            entry.renderFence = 0;
            FreeCopies(entry);
            CopyDescriptor(entry, d);
            // The new content may have failed the geometry check, and a refused entry must not
            // keep a slot that is drawn.
            if (entry.refused)
                Unbatch(entry);
        }
    }
    // Stored after the loop, because the entries are compared with the previous setting while it
    // runs.
    m_FaceCameraPosition = face;
}

// ---------------------------------------------------------------------------
// Materials

Vezod::Material* BillboardBatchManager::GetMaterial(int assetIndex)
{
    if (assetIndex < 0 || static_cast<size_t>(assetIndex) >= m_Assets.size() || m_Assets[static_cast<size_t>(assetIndex)].batchIndex < 0)
        return nullptr;
    BillboardBatch& batch = m_Batches[static_cast<size_t>(m_Assets[static_cast<size_t>(assetIndex)].batchIndex)];
    // The second test catches a material object destroyed outside the manager: its ID then no
    // longer leads to this pointer, which must not be used and is replaced by a rebuild.
    if (batch.materialDirty || (batch.material != nullptr && Object::IDToPointer(batch.materialID) != batch.material))
    {
        UpdateBatchMaterial(batch, false);
        batch.materialDirty = false;
    }
    return batch.material;
}

Vezod::Material* BillboardBatchManager::GetMaterialIntermediate(int assetIndex)
{
    if (assetIndex < 0 || static_cast<size_t>(assetIndex) >= m_Assets.size() || m_Assets[static_cast<size_t>(assetIndex)].batchIndex < 0)
        return nullptr;
    BillboardBatch& batch = m_Batches[static_cast<size_t>(m_Assets[static_cast<size_t>(assetIndex)].batchIndex)];
    // This material has its own dirty flag, so rebuilding one of the pair does not hide that the
    // other is out of date.
    if (batch.intermediateMaterialDirty ||
        (batch.intermediateMaterial != nullptr && Object::IDToPointer(batch.intermediateMaterialID) != batch.intermediateMaterial))
    {
        UpdateBatchMaterial(batch, true);
        batch.intermediateMaterialDirty = false;
    }
    return batch.intermediateMaterial;
}

void BillboardBatchManager::UpdateBatchMaterial(BillboardBatch& batch, bool intermediate)
{
    Vezod::Material*& material = intermediate ? batch.intermediateMaterial : batch.material;
    int& materialID = intermediate ? batch.intermediateMaterialID : batch.materialID;
    // The object is gone already, so the pointer is dropped without destroying it.
    if (material != nullptr && Object::IDToPointer(materialID) != material)
        material = nullptr;
    if (material == nullptr)
    {
        material = static_cast<Vezod::Material*>(Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (material == nullptr)
            return;
        material->Reset();
        material->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        material->SetHideFlags(61);
        material->SetName("BillboardBatchManager Material");
        materialID = material->GetInstanceID();
    }
    Vezod::Material* source = nullptr;
    // The first occupied slot can stand for the whole batch, because its assets were grouped by
    // equal material hashes.
    for (int slot : batch.slots)
        if (slot >= 0)
        {
            source = ResolveMaterial(m_Assets[static_cast<size_t>(slot)].descriptor.materialInstanceID);
            break;
        }
    if (source == nullptr)
    {
        // Without a source there is nothing to draw with. The object itself is kept, so a later
        // rebuild can fill it again.
        material->SetShader(nullptr);
        return;
    }
    VezodPropertySheet& saved = material->GetSavedProperties();
    // AddNewSerializedProps keeps entries that are present, so values from the last build would
    // survive if the sheet were not emptied first.
    saved = VezodPropertySheet();
    saved.AddNewSerializedProps(source->GetSavedProperties());
    // Runs on across the slots: with 8 images in the first and 6 in the second, the second asset's
    // images start at 8.
    int imageOffset = 0;
    for (int s = 0; s < kBillboardBatchSlots; ++s)
        if (batch.slots[s] >= 0)
            FillBatchProperties(saved, m_Assets[static_cast<size_t>(batch.slots[s])].descriptor, s, imageOffset);
    material->SetShader(source->GetShader());
    material->SetShaderKeywords(source->GetShaderKeywords());
    // Set after the source's keywords have been copied, so that the quality setting decides and
    // not what the source material had enabled.
    if (GetBillboardsFaceCameraPosition())
        material->EnableKeyword(kFaceCameraKeyword);
    else
        material->DisableKeyword(kFaceCameraKeyword);
    material->ClearProperties();
}

// Writes one asset's size and images as colour entries of the sheet and moves imageOffset on by
// its image count. The caller starts at 0 and passes the same variable for the following slots.
void FillBatchProperties(VezodPropertySheet& sheet, const BillboardDescriptor& d, int slot, int& imageOffset)
{
    const BillboardPropertyNames& names = Names();
    if (slot < 0 || slot >= kBillboardBatchSlots)
        return;
    const float n = static_cast<float>(d.imageCount);
    // The second value is the number of images per radian: 8 images give 8 / 6.283, about 1.273,
    // so an angle of pi times it is 4, half-way round. With no images the inner division gives
    // infinity and the value becomes 0.
    sheet.m_Colors[names.treeInfo[slot]] = ColorRGBAf(n, 1.0f / (kTwoPi / n), static_cast<float>(imageOffset), 0.0f);
    sheet.m_Colors[names.treeSize[slot]] = ColorRGBAf(d.width, d.height, d.bottom, 0.0f);
    for (uint32_t i = 0; i < d.imageCount; ++i)
    {
        // Names exist for 32 images only: the rest have no place.
        if (imageOffset >= 0 && imageOffset < kMaxBillboardBatchImages)
        {
            Vector4f uv = d.imageTexCoords[i];
            if (d.imageRotated != nullptr && d.imageRotated[i] != 0)
            {
                // The sign carries the rotated flag, as no separate property is written for it:
                // (0.5, 0, 0.25, 0.5) becomes (0.5, 0, -0.25, -0.5).
                uv.z = -uv.z;
                uv.w = -uv.w;
            }
            sheet.m_Colors[names.imageTexCoords[imageOffset]] = ColorRGBAf(uv.x, uv.y, uv.z, uv.w);
        }
        ++imageOffset;
    }
}

void FillCameraProperties(MaterialPropertyBlock& block, const Matrix4x4f& cameraToWorld)
{
    const BillboardPropertyNames& names = Names();
    const Vector3f up(0, 1, 0);
    const Vector3f z = cameraToWorld.GetAxisZ();
    // The tangent is horizontal because it is perpendicular to up. A camera looking straight up or
    // down has its z axis along up, the product vanishes and could not be normalised, so the
    // camera's x axis takes over.
    Vector3f t = Cross(z, up);
    if (SqrMagnitude(t) <= 0.000001f)
        t = cameraToWorld.GetAxisX();
    else
        t = Normalize(t);
    // atan2 gives -pi to pi, and a full turn is added to negative angles. For a camera z axis of
    // (0, 0, 1) the tangent is (-1, 0, 0), the angle pi/2 and the normal below (0, 0, 1); for the
    // opposite z axis the angle is -pi/2, stored as about 4.712.
    float angle = std::atan2(-t.x, t.z);
    if (angle < 0)
        angle += kTwoPi;
    const Vector3f n = Normalize(Cross(up, t));
    block.AddPropertyVector(names.tangent, Vector4f(t.x, t.y, t.z, 0));
    block.AddPropertyVector(names.normal, Vector4f(n.x, n.y, n.z, 0));
    block.AddPropertyFloat(names.cameraXZAngle, angle);
}

// Gives equal values for materials that may share a batch; null gives 0. Shader, keywords,
// textures with their placement, floats and colours all count.
uint32_t ComputeBillboardMaterialHash(const Vezod::Material* material)
{
    if (material == nullptr)
        return 0;
    // The material's own checksum, over a copy of its colours in which the
    // batch entries it has are zeroed: a user's material is never written.
    const BillboardPropertyNames& names = Names();
    VezodPropertySheet::ColorMap colors = material->GetSavedProperties().m_Colors;
    // Entries are zeroed, not erased, and missing ones are not added: the values of these
    // properties do not matter to the hash, but whether a material has them does.
    auto zero = [&](Rizuzev::FastPropertyName name) {
        auto found = colors.find(name);
        if (found != colors.end())
            found->second = ColorRGBAf(0, 0, 0, 0);
    };
    for (int i = 0; i < kBillboardBatchSlots; ++i)
    {
        zero(names.treeInfo[i]);
        zero(names.treeSize[i]);
    }
    for (int i = 0; i < kMaxBillboardBatchImages; ++i)
        zero(names.imageTexCoords[i]);
    const VezodPropertySheet& saved = material->GetSavedProperties();
    uint32_t crc = CRCBegin();
    const int32_t shaderID = material->GetShaderPPtr().GetInstanceID();
    crc = CRCFeed(crc, &shaderID, 4);
    for (int word = 0; word < ShaderKeywordSet::kWordCount; ++word)
    {
        const uint32_t bits = material->GetShaderKeywordSet().GetWord(word);
        crc = CRCFeed(crc, &bits, 4);
    }
    // The maps are walked in key order, so the order in which values were set does not affect the
    // result. The names enter as their interned indices, which makes the hash useful within one
    // run and unfit for storing.
    for (const auto& entry : saved.m_TexEnvs)
    {
        const int32_t nameValue = entry.first.index;
        const int32_t textureID = entry.second.m_Texture.GetInstanceID();
        crc = CRCFeed(crc, &nameValue, 4);
        crc = CRCFeed(crc, &entry.second.m_Scale, 8);
        crc = CRCFeed(crc, &entry.second.m_Offset, 8);
        crc = CRCFeed(crc, &textureID, 4);
    }
    for (const auto& entry : saved.m_Floats)
    {
        const int32_t nameValue = entry.first.index;
        crc = CRCFeed(crc, &nameValue, 4);
        crc = CRCFeed(crc, &entry.second, 4);
    }
    for (const auto& entry : colors)
    {
        const int32_t nameValue = entry.first.index;
        crc = CRCFeed(crc, &nameValue, 4);
        crc = CRCFeed(crc, &entry.second, 16);
    }
    return CRCDone(crc);
}

bool GetBillboardsFaceCameraPosition()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    // The count is tested before the current level is read, so with no settings or no levels the
    // answer is false.
    return quality != nullptr && quality->GetQualitySettingsCount() != 0 && quality->GetCurrent().billboardsFaceCameraPosition;
}

// Fills a block for one asset without using the registry: it reads the live object, takes slot 0
// and starts at image 0. If the asset does not resolve, the block still gets the camera's values.
void BillboardBatchManager::MakeTempProperties(MaterialPropertyBlock& block, const Matrix4x4f& cameraToWorld, int assetInstanceID)
{
    block.Clear();
    VezodPropertySheet sheet;
    if (BillboardAsset* asset = ResolveAsset(assetInstanceID))
    {
        int imageOffset = 0;
        FillBatchProperties(sheet, asset->GetDescriptor(), 0, imageOffset);
    }
    for (const auto& entry : sheet.m_Colors)
        block.AddPropertyVector(entry.first, Vector4f(entry.second.r, entry.second.g, entry.second.b, entry.second.a));
    FillCameraProperties(block, cameraToWorld);
    block.ComputeHash();
}

// ---------------------------------------------------------------------------
// Drawing

int TransformBillboards(uint8_t* vertices, uint16_t* indices, uint32_t baseVertex, const BillboardDescriptor* descriptors, int count,
                        const float* instances, int valueCount)
{
    // Rounds down, so a trailing partial instance is ignored: 20 values make 2 instances.
    const int instanceCount = valueCount / 8;
    int written = 0;
    uint32_t base = baseVertex;
    uint16_t* indexOut = indices;
    BillboardVertex* vertexOut = reinterpret_cast<BillboardVertex*>(vertices);
    for (int k = 0; k < instanceCount; ++k)
    {
        const float* instance = instances + 8 * k;
        uint32_t packed;
        // The fourth float is really four bytes of bits with the slot in the top one. Copying
        // keeps them exact, where a numeric conversion would change them.
        memcpy(&packed, instance + 3, 4);
        const uint32_t slot = packed >> 24;
        // A slot byte past the descriptors would read beyond them.
        if (slot > 3 || static_cast<int>(slot) >= count)
            continue;
        const BillboardDescriptor& d = descriptors[slot];
        // Indices count from the asset's own first vertex and are moved to where its vertices
        // land: for two instances of a 4-vertex asset and a baseVertex of 0, the second one's
        // indices go up by 4. A skipped instance does not advance the base, so the output has no
        // gaps.
        for (uint32_t i = 0; i < d.indexCount; ++i)
            *indexOut++ = static_cast<uint16_t>(d.indices[i] + base);
        base += d.vertexCount;
        // Exchanges bytes 0 and 2 and keeps bytes 1 and 3: 0x01AABBCC becomes 0x01CCBBAA, with the
        // slot still on top.
        const uint32_t swapped = (packed & 0xFF00FF00u) | ((packed & 0xFFu) << 16) | ((packed >> 16) & 0xFFu);
        const Vector3f position(instance[0], instance[1], instance[2]);
        const Vector4f values(instance[4], instance[5], instance[6], instance[7]);
        // The instance's values are repeated in each of its vertices, and the vertices differ just
        // in their cut-out point.
        for (uint32_t v = 0; v < d.vertexCount; ++v)
            *vertexOut++ = BillboardVertex{position, swapped, d.vertices[v], values};
        ++written;
    }
    return written;
}

VertexDeclaration* GetBillboardVertexDeclaration(uint32_t sourceChannels)
{
    // The format is looked up once and kept, as it does not depend on the argument; the
    // declaration is asked for per channel mask.
    static MeshVertexFormat* s_Format = nullptr;
    if (s_Format == nullptr)
    {
        VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
        // The second texture coordinate carries the instance's four values, so it needs four
        // components.
        layout.channels[kShaderChannelTexCoord1].dimension = 4;
        ChannelInfo channels[kShaderChannelCount] = {};
        BuildSingleStreamChannelInfo(kBillboardVertexChannelMask, layout, channels);
        s_Format = GetMeshVertexFormatManager().GetMeshVertexFormat(VertexChannelsInfo(channels));
    }
    return s_Format->GetVertexDeclaration(sourceChannels);
}

void BillboardBatchManager::ApplyBillboardCustomProperties(const MaterialPropertyBlock* extra) const
{
    GfxDevice& device = *GetGfxDevice();
    device.SetMaterialProperties(m_CameraProperties);
    // The camera block is already set, so passing it as the extra one would just set it twice.
    if (extra != nullptr && extra != &m_CameraProperties)
        device.SetMaterialProperties(*extra);
}

void BillboardBatchManager::DrawSingleBillboard(const ChannelAssigns& channels, int assetIndex, float widthScale, float heightScale, float rotation,
                                                float fourth, int) const
{
    // Written as !(x > 0) so that a NaN scale is refused along with zero and negative ones.
    if (assetIndex < 0 || static_cast<size_t>(assetIndex) >= m_Assets.size() || !(widthScale > 0) || !(heightScale > 0))
        return;
    const BillboardAssetData& entry = m_Assets[static_cast<size_t>(assetIndex)];
    const BillboardDescriptor& d = entry.descriptor;
    if (entry.refused || d.vertexCount == 0 || d.indexCount == 0)
        return;
    // The fourth value is 0.0f, whose bits are all zero, so the transform reads slot 0, the one
    // descriptor passed below. The position stays at the origin.
    float instance[8] = {0, 0, 0, 0, widthScale, heightScale, rotation, fourth};
    GfxDevice& device = *GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    // Without a chunk there is no memory to write to, so the billboard is left out for this draw.
    if (!vbo.GetChunk(kBillboardVertexStride, d.vertexCount, d.indexCount, kPrimitiveTriangles, &chunk))
        return;
    TransformBillboards(static_cast<uint8_t*>(chunk.vbPtr), chunk.ibPtr, 0, &d, 1, instance, 8);
    // The chunk is released with the counts actually written before it can be drawn.
    vbo.ReleaseChunk(chunk, d.vertexCount, d.indexCount);
    vbo.DrawChunk(chunk, channels, GetBillboardVertexDeclaration(channels.GetSourceMap()));
}

// Opens the batch that owns this material, which has to be a pointer obtained from GetMaterial or
// GetMaterialIntermediate. The channels are kept by address and must live until EndBatchAndSubmit.
// A false result leaves the state as it was, so no instances should be added after it.
bool BillboardBatchManager::BeginBatch(const Vezod::Material* material, const ChannelAssigns& channels)
{
    for (size_t b = 0; b < m_Batches.size(); ++b)
    {
        const BillboardBatch& batch = m_Batches[b];
        if (material == nullptr || (batch.material != material && batch.intermediateMaterial != material))
            continue;
        m_CurrentBatch = static_cast<int>(b);
        m_CurrentChannels = &channels;
        m_InstanceData.clear_dealloc();
        m_TotalVertexCount = m_TotalIndexCount = 0;
        return true;
    }
    return false;
}

bool BillboardBatchManager::AddBatchInstance(int assetIndex, const Vector3f& position, float widthScale, float heightScale, float rotation, float fourth)
{
    if (assetIndex < 0 || static_cast<size_t>(assetIndex) >= m_Assets.size() || !(widthScale > 0) || !(heightScale > 0) || m_CurrentBatch < 0)
        return false;
    const BillboardAssetData& entry = m_Assets[static_cast<size_t>(assetIndex)];
    // An asset from another batch has its properties in another material, so the caller must draw
    // it separately.
    if (entry.batchIndex != m_CurrentBatch)
        return false;
    const BillboardBatch& batch = m_Batches[static_cast<size_t>(m_CurrentBatch)];
    // The slot number ties the instance both to its descriptor and to the numbered properties
    // FillBatchProperties wrote for that slot.
    uint32_t slot = 0;
    while (slot < kBillboardBatchSlots && batch.slots[slot] != assetIndex)
        ++slot;
    if (slot == kBillboardBatchSlots)
        return false;
    const float values[8] = {position.x, position.y, position.z, 0, widthScale, heightScale, rotation, fourth};
    const size_t at = m_InstanceData.size();
    // Capacity at least doubles when it runs out, so adding many instances does not reallocate
    // each time.
    if (at + 8 > m_InstanceData.capacity())
        m_InstanceData.reserve(std::max(at + 8, m_InstanceData.capacity() * 2));
    m_InstanceData.resize_uninitialized(at + 8);
    memcpy(m_InstanceData.data() + at, values, sizeof(values));
    // Overwrites the 0 copied in just before with the slot as raw bits: slot 2 is stored as
    // 0x02000000, which the transform shifts back down by 24.
    m_InstanceData[at + 3] = slot << 24;
    // These totals size the buffers for the whole batch, so they must grow by exactly what the
    // transform writes for this instance.
    m_TotalVertexCount += entry.descriptor.vertexCount;
    m_TotalIndexCount += entry.descriptor.indexCount;
    return true;
}

void BillboardBatchManager::EndBatchAndSubmit()
{
    if (!m_InstanceData.empty() && m_CurrentBatch >= 0 && m_CurrentChannels != nullptr)
    {
        GfxDevice& device = *GetGfxDevice();
        // The number is taken before drawing so that the assets can be stamped with it, and the
        // fence itself goes in after the batch ends. Waiting on it therefore covers the reads of
        // this batch.
        const uint32_t fence = device.GetNextCPUFence();
        BillboardDescriptor descriptors[kBillboardBatchSlots] = {};
        const BillboardBatch& batch = m_Batches[static_cast<size_t>(m_CurrentBatch)];
        for (int k = 0; k < kBillboardBatchSlots; ++k)
            if (batch.slots[k] >= 0)
            {
                BillboardAssetData& entry = m_Assets[static_cast<size_t>(batch.slots[k])];
                // This copies the descriptor but not its arrays: the pointers still lead to the
                // entry's own copies, which is why the entry gets the fence. Empty slots stay
                // zeroed, so slot numbers keep matching their positions.
                descriptors[k] = entry.descriptor;
                entry.renderFence = fence;
            }
        device.BeginDynamicBatching(*m_CurrentChannels, kBillboardVertexChannelMask, kBillboardVertexStride,
                                    GetBillboardVertexDeclaration(m_CurrentChannels->GetSourceMap()), m_TotalVertexCount, m_TotalIndexCount,
                                    kPrimitiveTriangles);
        device.DynamicBatchBillboards(&WriteBillboardBatch, descriptors, kBillboardBatchSlots, reinterpret_cast<const float*>(m_InstanceData.data()),
                                      static_cast<int>(m_InstanceData.size()), static_cast<int>(m_TotalVertexCount), static_cast<int>(m_TotalIndexCount));
        device.EndDynamicBatching(kNoScaleTransform);
        device.InsertCPUFence();
    }
    // Reset even when nothing was submitted, so that AddBatchInstance refuses instances until the
    // next BeginBatch succeeds.
    m_CurrentBatch = -1;
    m_CurrentChannels = nullptr;
    m_InstanceData.clear_dealloc();
    m_TotalVertexCount = m_TotalIndexCount = 0;
}
