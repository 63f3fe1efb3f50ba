/*
 * Keeps a terrain component's settings and turns them into materials and renderers. Joining the
 * manager creates the splat materials and registers the owning game object as a user of the
 * terrain data; leaving undoes both and drops the renderers. GetRenderer builds a record of three
 * renderers for a camera on demand, and setters push lightmap and detail changes into the existing
 * records. Change flags from the data mostly accumulate until FlushDirty spends them, while
 * rebuilds, dirty details and single tree updates act at once. A record owns its renderers through
 * plain pointers, so it must go through DestroyRecord before it leaves the list.
 */
#include "Runtime/Terrain/Terrain.h"

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainObjects.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(Terrain, kObjectClassFlagsNone)

void RegisterClass_Terrain()
{
    RegisterInitializeClassCallback(kTerrainClassID, &Terrain::RegisterClass, &Terrain::InitializeClass, nullptr, &Terrain::CleanupClass);
}

namespace
{
// The cast is unchecked, so these listeners must only be handed components that are terrains. The
// same holds for HearTreeUpdated.
void HearTerrainChanged(Vezod::Component& terrain, int flags)
{
    static_cast<Terrain&>(terrain).OnTerrainChanged(flags);
}

void HearTreeUpdated(Vezod::Component& terrain, int treeIndex)
{
    static_cast<Terrain&>(terrain).OnTreeUpdated(treeIndex);
}
}  // namespace

// The terrain data tells its users' terrains of changes directly.
void Terrain::InitializeClass()
{
    TerrainData::SetTerrainComponentListeners(&HearTerrainChanged, &HearTreeUpdated);
}

// Clearing both listeners keeps the data from calling into the terrain class after it has been
// taken down.
void Terrain::CleanupClass()
{
    TerrainData::SetTerrainComponentListeners(nullptr, nullptr);
}

namespace
{
// SplatMaterials keeps the pointer it is given to one of these tables, not a copy of the names, so
// the tables need static lifetime. The order is first pass, add pass, base map.
const char* const kStandardShaders[3] = {"Nature/Terrain/Standard", "Hidden/TerrainEngine/Splatmap/Standard-AddPass", "Diffuse"};
const char* const kDiffuseShaders[3] = {"Nature/Terrain/Diffuse", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", "Diffuse"};
const char* const kSpecularShaders[3] = {"Nature/Terrain/Specular", "Hidden/TerrainEngine/Splatmap/Specular-AddPass",
                                         "Hidden/TerrainEngine/Splatmap/Specular-Base"};

const TransferMetaFlags kLightmapFieldFlags = static_cast<TransferMetaFlags>(0x800001);
// Stored form of "no lightmap" in the 16-bit index fields; the int interface shows it as -1.
const uint16_t kNoLightmap = 0xFFFF;

// Yields 0 when there is no time manager. Records stamped and tested in that state have age 0 and
// are not dropped for being unused.
uint32_t CurrentFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? uint32_t(time->GetFrameCount()) : 0u;
}

template<class TransferFunction>
bool AppliesReadReference(TransferFunction& transfer)
{
    // The tolerant reader applies a reference only when the field was stored;
    // a remap that writes its answers back applies them too.
    if (transfer.IsReading())
        return transfer.DidReadLastProperty();
    return transfer.IsReadingPPtr() && transfer.IsWritingPPtr();
}
}  // namespace

// Custom, legacy diffuse and any unknown type all get the diffuse names, so the result is never
// null.
const char* const* Terrain::GetDefaultShaderNames(int materialType)
{
    switch (materialType)
    {
        case kBuiltInStandard:
            return kStandardShaders;
        case kBuiltInLegacySpecular:
            return kSpecularShaders;
        default:
            return kDiffuseShaders;
    }
}

// The proxy mesh pointer has to be null before the body runs, because SetDefaultValues tests it
// and destroys whatever it points to.
Terrain::Terrain(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_AddedToManager(false), m_SplatMaterials(nullptr), m_ProxyMesh(nullptr)
{
    SetDefaultValues();
}

Terrain::~Terrain()
{
    // RemoveFromManager emptied the records; a terrain never added has none.
    for (CameraRenderers& record : m_Renderers)
        DestroyRecord(record);
    m_Renderers.clear_dealloc();
}

// Shared by construction and both resets. It leaves the terrain data, the material template, the
// splat materials and the per-camera records as they are; the proxy mesh is destroyed and made
// again on the next request.
void Terrain::SetDefaultValues()
{
    m_HasLastCulledPosition = false;
    m_LastCulledPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_HeightmapPixelError = 5.0f;
    m_HeightmapMaximumLOD = 0;
    m_SplatMapDistance = 1000.0f;
    m_TreeDistance = 5000.0f;
    m_TreeBillboardDistance = 50.0f;
    m_TreeCrossFadeLength = 5.0f;
    m_TreeMaximumFullLODCount = 50;
    m_DetailObjectDistance = 80.0f;
    m_DetailObjectDensity = 1.0f;
    m_CastShadows = true;
    m_DrawHeightmap = true;
    m_DrawTreesAndFoliage = true;
    m_CollectDetailPatches = true;
    m_ReflectionProbeUsage = 1;
    m_MaterialType = kBuiltInStandard;
    m_LegacySpecular = ColorRGBA32(127, 127, 127, 255);
    m_LegacyShininess = 0.078125f;
    // Scale one and offset zero in all four vectors is the identity, so combining the defaults
    // leaves lightmap coordinates unchanged.
    m_LightmapTilingOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    m_LightmapTilingOffsetDynamic = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    m_LightmapIndex = kNoLightmap;
    m_LightmapIndexDynamic = kNoLightmap;
    m_DynamicUVST = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    m_ChunkDynamicUVST = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    m_BakeLightProbesForTrees = true;
    if (m_ProxyMesh != nullptr)
        DestroySingleObject(m_ProxyMesh);
    m_ProxyMesh = nullptr;
    m_LeftNeighbor = m_RightNeighbor = m_BottomNeighbor = m_TopNeighbor = PPtr<Terrain>();
    m_EditorRenderFlags = kRenderAll;
    m_PendingChangeFlags = 0;
}

void Terrain::Reset()
{
    Super::Reset();
    SetDefaultValues();
}

void Terrain::SmartReset()
{
    Super::SmartReset();
    SetDefaultValues();
}

// The proxy mesh is an engine object of its own that this terrain produced, so it is destroyed
// here and the pointer cleared to keep a later reset from destroying it twice.
void Terrain::MainThreadCleanup()
{
    if (m_ProxyMesh != nullptr)
        DestroySingleObject(m_ProxyMesh);
    m_ProxyMesh = nullptr;
    Super::MainThreadCleanup();
}

template<class TransferFunction>
void Terrain::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // Read into a local copy so that SetTerrainData can still compare old and new. Reading
    // straight into the member would make them equal, and the setter would return before moving
    // the user registration and flushing the renderers.
    PPtr<TerrainData> data = m_TerrainData;
    transfer.Transfer(data, "m_TerrainData");
    if (AppliesReadReference(transfer))
        SetTerrainData(data);
    transfer.Transfer(m_TreeDistance, "m_TreeDistance");
    transfer.Transfer(m_TreeBillboardDistance, "m_TreeBillboardDistance");
    transfer.Transfer(m_TreeCrossFadeLength, "m_TreeCrossFadeLength");
    transfer.Transfer(m_TreeMaximumFullLODCount, "m_TreeMaximumFullLODCount");
    transfer.Transfer(m_DetailObjectDistance, "m_DetailObjectDistance");
    transfer.Transfer(m_DetailObjectDensity, "m_DetailObjectDensity");
    transfer.Transfer(m_HeightmapPixelError, "m_HeightmapPixelError");
    transfer.Transfer(m_SplatMapDistance, "m_SplatMapDistance");
    transfer.Transfer(m_HeightmapMaximumLOD, "m_HeightmapMaximumLOD");
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_DrawHeightmap, "m_DrawHeightmap");
    transfer.Transfer(m_DrawTreesAndFoliage, "m_DrawTreesAndFoliage");
    // The bools above take one byte each, so the stream is padded before the next four-byte field.
    // Readers and writers must align at the same point.
    transfer.Align();
    transfer.Transfer(m_ReflectionProbeUsage, "m_ReflectionProbeUsage");
    transfer.Transfer(m_MaterialType, "m_MaterialType");
    transfer.Transfer(m_LegacySpecular, "m_LegacySpecular");
    transfer.Transfer(m_LegacyShininess, "m_LegacyShininess");
    // A local copy again, so a changed template can be detected. The material type was transferred
    // just before, so ApplyTemplateAndShaders already works with the type read from the same data.
    PPtr<Vezod::Material> materialTemplate = m_MaterialTemplate;
    transfer.Transfer(materialTemplate, "m_MaterialTemplate");
    if (AppliesReadReference(transfer) && materialTemplate != m_MaterialTemplate)
    {
        m_MaterialTemplate = materialTemplate;
        if (m_SplatMaterials != nullptr)
            ApplyTemplateAndShaders();
    }
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", kLightmapFieldFlags);
    transfer.Transfer(m_LightmapIndexDynamic, "m_LightmapIndexDynamic", kLightmapFieldFlags);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", kLightmapFieldFlags);
    transfer.Transfer(m_LightmapTilingOffsetDynamic, "m_LightmapTilingOffsetDynamic", kLightmapFieldFlags);
    transfer.Transfer(m_BakeLightProbesForTrees, "m_BakeLightProbesForTrees");
    transfer.Align();
    transfer.Transfer(m_DynamicUVST, "m_DynamicUVST", kLightmapFieldFlags);
    transfer.Transfer(m_ChunkDynamicUVST, "m_ChunkDynamicUVST", kLightmapFieldFlags);
    // Before version 3 the material type was implied by the template.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(2))
        m_MaterialType = m_MaterialTemplate.GetInstanceID() != 0 ? kCustom : kBuiltInLegacyDiffuse;
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Terrain)

// ---------------------------------------------------------------------------
// The manager and the data's users

void Terrain::AddToManager()
{
    if (ITerrainManager* manager = GetITerrainManager())
        manager->AddTerrain(this);
    m_AddedToManager = true;
    m_SplatMaterials = VEZOD_NEW(SplatMaterials, kMemTerrain)(
        m_TerrainData, m_MaterialType == kCustom ? m_MaterialTemplate : PPtr<Vezod::Material>(), GetDefaultShaderNames(m_MaterialType),
        m_LegacySpecular, m_LegacyShininess);
    if (TerrainData* data = ResolveData())
        data->AddUser(GetGameObjectPtr());
}

// Undoes AddToManager and ends with Flush, so a terrain out of the manager holds no renderers. The
// data reference stays, which lets a later AddToManager register with the same data again.
void Terrain::RemoveFromManager()
{
    if (ITerrainManager* manager = GetITerrainManager())
        manager->RemoveTerrain(this);
    m_AddedToManager = false;
    if (TerrainData* data = ResolveData())
        data->RemoveUser(GetGameObjectPtr());
    if (m_SplatMaterials != nullptr)
        VEZOD_DELETE(m_SplatMaterials, kMemTerrain);
    Flush();
}

// Only a terrain in the manager is registered as a user, so only then is the registration moved.
// Otherwise the new reference is just stored, and AddToManager registers it later.
void Terrain::SetTerrainData(PPtr<TerrainData> data)
{
    if (data == m_TerrainData)
        return;
    if (m_AddedToManager)
    {
        // ResolveData reads m_TerrainData, so the old data must be released before the member is
        // overwritten below.
        if (TerrainData* old = ResolveData())
            old->RemoveUser(GetGameObjectPtr());
        if (TerrainData* added = data)
            added->AddUser(GetGameObjectPtr());
        if (m_SplatMaterials != nullptr)
            m_SplatMaterials->SetTerrainData(data);
    }
    m_TerrainData = data;
    // Existing renderers were built from the old data, so they are dropped and GetRenderer builds
    // new ones on demand.
    Flush();
}

// Does nothing while there are no splat materials; AddToManager passes the current type and
// template when it makes them.
void Terrain::ApplyTemplateAndShaders()
{
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->SetTemplateMaterial(m_MaterialType == kCustom ? m_MaterialTemplate : PPtr<Vezod::Material>(),
                                              GetDefaultShaderNames(m_MaterialType));
}

void Terrain::SetMaterialTemplate(PPtr<Vezod::Material> material)
{
    if (material == m_MaterialTemplate)
        return;
    m_MaterialTemplate = material;
    ApplyTemplateAndShaders();
}

void Terrain::SetMaterialType(int type)
{
    if (type == m_MaterialType)
        return;
    m_MaterialType = type;
    ApplyTemplateAndShaders();
}

void Terrain::SetLegacySpecular(const ColorRGBA32& color)
{
    // Colour and shininess travel together in SetSpecular, so either setter sends the current
    // value of the other along.
    if (color.r == m_LegacySpecular.r && color.g == m_LegacySpecular.g && color.b == m_LegacySpecular.b && color.a == m_LegacySpecular.a)
        return;
    m_LegacySpecular = color;
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->SetSpecular(m_LegacySpecular, m_LegacyShininess);
}

void Terrain::SetLegacyShininess(float shininess)
{
    if (shininess == m_LegacyShininess)
        return;
    m_LegacyShininess = shininess;
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->SetSpecular(m_LegacySpecular, m_LegacyShininess);
}

void Terrain::SetDetailObjectDensity(float density)
{
    // NaN counts as 0.
    const float clamped = !(density > 0.0f) ? 0.0f : (density > 1.0f ? 1.0f : density);
    // The comparison uses the clamped value, so going from 1 to 5 counts as no change and spares
    // every camera a full detail reload.
    const bool changed = clamped != m_DetailObjectDensity;
    m_DetailObjectDensity = clamped;
    if (!changed)
        return;
    for (CameraRenderers& record : m_Renderers)
        record.details->ReloadAllDetails();
}

void Terrain::SetNeighbors(Terrain* left, Terrain* top, Terrain* right, Terrain* bottom)
{
    m_LeftNeighbor = left;
    m_TopNeighbor = top;
    m_RightNeighbor = right;
    m_BottomNeighbor = bottom;
}

void Terrain::GetMaterials(dynamic_array<Vezod::Material*>& out) const
{
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->GetMaterials(out);
}

Vezod::Material* Terrain::TryGetSplatBaseMaterial() const
{
    return m_SplatMaterials != nullptr ? m_SplatMaterials->GetSplatBaseMaterial() : nullptr;
}

// Both the editor flag and the terrain's own setting must allow drawing. The detail and tree tests
// below add a minimum distance.
bool Terrain::IsHeightmapOn() const
{
    return (m_EditorRenderFlags & kRenderHeightmap) != 0 && m_DrawHeightmap;
}

bool Terrain::AreDetailsOn() const
{
    // The float is widened before the comparison, so a distance of 0.001f, slightly above 0.001 as
    // a double, still counts as on. Zero, negative and NaN distances count as off.
    return (m_EditorRenderFlags & kRenderDetails) != 0 && m_DrawTreesAndFoliage && double(m_DetailObjectDistance) > 0.001;
}

bool Terrain::AreTreesOn() const
{
    return (m_EditorRenderFlags & kRenderTrees) != 0 && m_DrawTreesAndFoliage && double(m_TreeDistance) > 0.001;
}

// The output is written even when the result is false; it is then the zero vector set by
// SetDefaultValues, so callers must check the result before using it.
bool Terrain::GetLastCulledPosition(Vector3f& position) const
{
    position = m_LastCulledPosition;
    return m_HasLastCulledPosition;
}

void Terrain::SetLastCulledPosition(const Vector3f& position)
{
    m_LastCulledPosition = position;
    m_HasLastCulledPosition = true;
}

// ---------------------------------------------------------------------------
// Per-camera renderers

void Terrain::ApplyLightmapsTo(CameraRenderers& record) const
{
    const Vector4f realtime = GetLightmapSTConsideringDynamicUVRect(kDynamicLightmap);
    record.terrain->SetLightmapIndex(m_LightmapIndex);
    record.terrain->SetLightmapIndexDynamic(m_LightmapIndexDynamic);
    record.terrain->SetLightmapTilingOffset(m_LightmapTilingOffset);
    record.terrain->SetLightmapTilingOffsetDynamic(realtime);
    record.details->SetLightmapIndex(m_LightmapIndex);
    record.details->SetLightmapIndexDynamic(m_LightmapIndexDynamic);
    record.details->SetLightmapTilingOffset(m_LightmapTilingOffset);
    record.details->SetLightmapTilingOffsetDynamic(realtime);
}

// Returns null when the camera's culling mask excludes the owner's layer, even if a record exists.
// A found record is marked as used whether or not create is set. The pointer leads into
// m_Renderers, so it must not be kept across calls that add or drop records.
Terrain::CameraRenderers* Terrain::GetRenderer(const Camera* camera, bool create)
{
    Vezod::GameObject* owner = GetGameObjectPtr();
    if (camera == nullptr || owner == nullptr || (camera->GetCullingMask() & owner->GetLayerMask()) == 0)
        return nullptr;
    const int cameraID = camera->GetInstanceID();
    for (CameraRenderers& record : m_Renderers)
    {
        if (record.cameraInstanceID != cameraID)
            continue;
        record.lastUsedFrame = CurrentFrame();
        return &record;
    }
    TerrainData* data = ResolveData();
    if (!create || data == nullptr)
        return nullptr;
    const Vector3f position = GetPosition();
    CameraRenderers record;
    record.cameraInstanceID = cameraID;
    record.terrain = VEZOD_NEW(TerrainRenderer, kMemTerrain)(GetInstanceID(), m_TerrainData, position);
    record.trees = VEZOD_NEW(TreeRenderer, kMemTerrain)(data->GetTreeDatabase(), position);
    record.details = VEZOD_NEW(DetailRenderer, kMemTerrain)(m_TerrainData, position);
    record.lastUsedFrame = CurrentFrame();
    // New renderers know nothing of the lightmaps, and the setters only reach records already in
    // the list, so the current values are applied before the record is added.
    ApplyLightmapsTo(record);
    m_Renderers.push_back(record);
    return &m_Renderers.back();
}

// Frees the three renderers but leaves the record in its list; the caller must remove or overwrite
// it afterwards. Details need their Cleanup call before deletion.
void Terrain::DestroyRecord(CameraRenderers& record)
{
    if (record.trees != nullptr)
        VEZOD_DELETE(record.trees, kMemTerrain);
    if (record.terrain != nullptr)
        VEZOD_DELETE(record.terrain, kMemTerrain);
    if (record.details != nullptr)
    {
        record.details->Cleanup();
        VEZOD_DELETE(record.details, kMemTerrain);
    }
}

// Compacts the list in place: survivors move down to the next free slot in their old order. With
// records A, B, C and B unused for too long, C is copied to slot 1 and the size becomes 2.
void Terrain::GarbageCollectRenderers()
{
    const uint32_t now = CurrentFrame();
    size_t kept = 0;
    for (size_t i = 0; i < m_Renderers.size(); ++i)
    {
        CameraRenderers& record = m_Renderers[i];
        // The ID may by now resolve to nothing or to an object of another class; both mean the
        // camera is gone.
        Object* camera = Object::IDToPointer(record.cameraInstanceID);
        const bool gone = camera == nullptr || !camera->IsDerivedFrom(kCameraClassID);
        // The unsigned difference stays right when the frame counter wraps. A record last used in
        // frame 250 survives frame 350, where the difference is 100, and goes in frame 351.
        if (gone || now - record.lastUsedFrame > kRendererFrameLimit)
        {
            DestroyRecord(record);
            continue;
        }
        m_Renderers[kept++] = record;
    }
    // CameraRenderers has no destructor, so cutting the tail frees no renderers. That is needed
    // here, since the cut slots may still hold pointers that were copied to lower slots.
    m_Renderers.resize_uninitialized(kept);
}

void Terrain::Flush()
{
    for (CameraRenderers& record : m_Renderers)
        DestroyRecord(record);
    m_Renderers.clear_dealloc();
}

// Spends the flags gathered by OnTerrainChanged. If the data is gone, the records are flushed
// first and the loops below find nothing to refresh.
void Terrain::FlushDirty()
{
    if (ResolveData() == nullptr)
        Flush();
    const int flags = m_PendingChangeFlags;
    if ((flags & TerrainData::kChangedHeightsLodPending) != 0)
        for (CameraRenderers& record : m_Renderers)
            record.terrain->ReloadPrecomputedError();
    // Trees reload on height changes as well as on tree changes, while details and the whole
    // surface reload only on height changes.
    if ((flags & (TerrainData::kChangedHeights | TerrainData::kChangedTrees)) != 0)
        for (CameraRenderers& record : m_Renderers)
            record.trees->ReloadTrees();
    if ((flags & TerrainData::kChangedHeights) != 0)
    {
        for (CameraRenderers& record : m_Renderers)
            record.details->ReloadAllDetails();
        for (CameraRenderers& record : m_Renderers)
            record.terrain->ReloadAll();
    }
    // Runs on every call, even when no flag is pending.
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->UpdateMaterials();
    m_PendingChangeFlags = 0;
}

// Dirty details are reloaded at once; the other refreshes wait for FlushDirty, so several changes
// in between cost one reload.
void Terrain::OnTerrainChanged(int flags)
{
    if ((flags & TerrainData::kChangedDirtyDetailsNow) != 0)
        for (CameraRenderers& record : m_Renderers)
            record.details->ReloadDirtyDetails();
    // Dropping the records makes their refresh pointless, so these flags are not added to the
    // pending ones; renderers built later read the current data.
    if ((flags & TerrainData::kChangedRebuildAll) != 0)
    {
        Flush();
        return;
    }
    m_PendingChangeFlags |= flags;
}

void Terrain::OnTreeUpdated(int treeIndex)
{
    for (CameraRenderers& record : m_Renderers)
        record.trees->TreeUpdated(treeIndex);
}

// ---------------------------------------------------------------------------
// Heights and trees

Vector3f Terrain::GetPosition() const
{
    Vezod::GameObject* owner = GetGameObjectPtr();
    Transform* transform = owner != nullptr ? QueryTransform(*owner) : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

// Only the terrain's position is subtracted, so rotation and scale of the transform play no part.
// For a terrain at x = 100 with size 500, world x = 225 becomes (225 - 100) / 500 = 0.25. The
// result is the heightmap's own height, without the terrain's y position.
float Terrain::SampleHeight(const Vector3f& worldPosition) const
{
    TerrainData* data = ResolveData();
    if (data == nullptr)
    {
        TerrainLog("Terrain has no valid TerrainData!", kError, GetInstanceID());
        return 0.0f;
    }
    const Heightmap& heightmap = data->GetHeightmap();
    const Vector3f size = heightmap.GetSize();
    // A terrain without extent (an empty or zero-scaled grid) has no point to
    // sample: dividing would give NaN coordinates.
    if (!(size.x > 0.0f) || !(size.z > 0.0f))
        return 0.0f;
    const Vector3f p = worldPosition - GetPosition();
    return heightmap.GetInterpolatedHeight(p.x / size.x, p.z / size.z);
}

// Without data the result is a box of zero extent at the terrain's position, not an invalid one.
AABB Terrain::GetWorldAABB() const
{
    TerrainData* data = ResolveData();
    if (data == nullptr)
        return AABB(GetPosition(), Vector3f(0.0f, 0.0f, 0.0f));
    const HeightmapBounds bounds = data->GetHeightmap().GetBounds();
    return AABB(bounds.center + GetPosition(), bounds.extent);
}

// Finishes height edits whose patches were left invalid. Patches are recomputed first, because the
// tree positions and renderer reloads that follow depend on the new heights; if none was invalid,
// nothing else is touched.
void Terrain::ApplyDelayedHeightmapModification()
{
    TerrainData* data = ResolveData();
    if (data == nullptr)
        return;
    std::vector<int> recomputed;
    data->GetHeightmap().RecomputeInvalidPatches(recomputed);
    if (recomputed.empty())
        return;
    data->GetTreeDatabase().RecalculateTreePositions();
    for (CameraRenderers& record : m_Renderers)
    {
        record.terrain->ReloadPrecomputedError();
        record.terrain->ReloadBounds();
        record.details->ReloadAllDetails();
    }
}

void Terrain::AddTreeInstance(const TreeInstance& tree)
{
    TerrainData* data = ResolveData();
    if (data == nullptr)
        return;
    TreeDatabase& trees = data->GetTreeDatabase();
    // Must be read before AddTree, since afterwards the list is no longer empty and the first tree
    // could not be told from later ones.
    const bool hadTrees = !trees.GetInstances().empty();
    if (!trees.AddTree(tree))
        return;
    const Vector3f position = GetPosition();
    for (CameraRenderers& record : m_Renderers)
    {
        // The added tree is the last instance, so it can be injected into renderers that already
        // have trees. For the first tree, each renderer is replaced by one built from the database
        // that now contains it.
        if (hadTrees)
            record.trees->InjectTree(trees.GetInstances().back());
        else
        {
            VEZOD_DELETE(record.trees, kMemTerrain);
            record.trees = VEZOD_NEW(TreeRenderer, kMemTerrain)(trees, position);
        }
    }
}

void Terrain::RemoveTrees(const Vector2f& position, float radius, int prototypeIndex)
{
    TerrainData* data = ResolveData();
    if (data == nullptr)
        return;
    // The database decides first; when it removed nothing, the renderers still match it and are
    // left alone.
    if (data->GetTreeDatabase().RemoveTrees(position, radius, prototypeIndex) == 0)
        return;
    for (CameraRenderers& record : m_Renderers)
        record.trees->RemoveTrees(Vector3f(position.x, position.y, 0.0f), radius, prototypeIndex);
}

// ---------------------------------------------------------------------------
// Lightmaps

void Terrain::SetLightmapIndex(int index, LightmapType type)
{
    uint16_t value = kNoLightmap;
    if (index >= 0 && index <= 65535)
        value = uint16_t(index);
    else if (index != -1)
        TerrainLog("Lightmap index must be less than " + std::to_string(65535), kError, GetInstanceID());
    uint32_t indices = GetLightmapIndices();
    // Replaces one half and keeps the other. With realtime index 2 stored, setting the baked index
    // to 3 gives 0x00020003.
    indices = type == kStaticLightmap ? (indices & 0xFFFF0000u) | value : (indices & 0xFFFFu) | (uint32_t(value) << 16);
    SetLightmapIndices(indices);
}

int Terrain::GetLightmapIndex(LightmapType type) const
{
    const uint16_t value = type == kStaticLightmap ? m_LightmapIndex : m_LightmapIndexDynamic;
    return value == kNoLightmap ? -1 : int(value);
}

// Both indices are compared and sent together, so a call that changes neither leaves the renderers
// untouched.
void Terrain::SetLightmapIndices(uint32_t indices)
{
    if (indices == GetLightmapIndices())
        return;
    m_LightmapIndex = uint16_t(indices & 0xFFFFu);
    m_LightmapIndexDynamic = uint16_t(indices >> 16);
    for (CameraRenderers& record : m_Renderers)
    {
        record.terrain->SetLightmapIndex(m_LightmapIndex);
        record.terrain->SetLightmapIndexDynamic(m_LightmapIndexDynamic);
        record.details->SetLightmapIndex(m_LightmapIndex);
        record.details->SetLightmapIndexDynamic(m_LightmapIndexDynamic);
    }
}

const Vector4f& Terrain::GetLightmapST(LightmapType type) const
{
    return type == kStaticLightmap ? m_LightmapTilingOffset : m_LightmapTilingOffsetDynamic;
}

// The stored value is the raw tiling; the dynamic UV rectangle is combined in only when the value
// is sent to the renderers.
void Terrain::SetLightmapST(const Vector4f& st, LightmapType type)
{
    Vector4f& stored = type == kStaticLightmap ? m_LightmapTilingOffset : m_LightmapTilingOffsetDynamic;
    if (st.x == stored.x && st.y == stored.y && st.z == stored.z && st.w == stored.w)
        return;
    stored = st;
    UpdateTerrainRendererLightmapST(type);
}

// For realtime lightmaps the dynamic rectangle is applied first and the tiling second, folded into
// one scale (x, y) and offset (z, w). With tiling (0.5, 0.5, 0.25, 0) and rectangle (0.5, 0.5,
// 0.5, 0), the scale is 0.25 and the x offset is 0.25 + 0.5 * 0.5 = 0.5.
Vector4f Terrain::GetLightmapSTConsideringDynamicUVRect(LightmapType type) const
{
    if (type == kStaticLightmap)
        return m_LightmapTilingOffset;
    const Vector4f& s = m_LightmapTilingOffsetDynamic;
    const Vector4f& d = m_DynamicUVST;
    return Vector4f(s.x * d.x, s.y * d.y, s.z + s.x * d.z, s.w + s.y * d.w);
}

void Terrain::UpdateTerrainRendererLightmapST(LightmapType type)
{
    const Vector4f st = GetLightmapSTConsideringDynamicUVRect(type);
    for (CameraRenderers& record : m_Renderers)
    {
        if (type == kStaticLightmap)
        {
            record.terrain->SetLightmapTilingOffset(st);
            record.details->SetLightmapTilingOffset(st);
        }
        else
        {
            record.terrain->SetLightmapTilingOffsetDynamic(st);
            record.details->SetLightmapTilingOffsetDynamic(st);
        }
    }
}

// Only the first vector affects the renderers; the chunk vector is just stored for its getter. The
// realtime tiling is sent again because it combines with the new rectangle.
void Terrain::SetDynamicUVST(const Vector4f& dynamicUVST, const Vector4f& chunkDynamicUVST)
{
    m_DynamicUVST = dynamicUVST;
    m_ChunkDynamicUVST = chunkDynamicUVST;
    UpdateTerrainRendererLightmapST(kDynamicLightmap);
}

// ---------------------------------------------------------------------------
// The realtime-GI stand-in

Mesh* Terrain::GetEnlightenProxyMesh()
{
    if (m_ProxyMesh != nullptr)
        return m_ProxyMesh;
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    mesh->SetHideFlags(kTerrainHideAndDontSave);
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1)};
    const Vector2f uvs[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(1, 1)};
    // Two triangles with the same winding that share the diagonal between vertices 1 and 2.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    // The vertex count and channels must be set before positions and coordinates are filled in,
    // and the indices refer to those four vertices.
    mesh->ResizeVertices(4, kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0);
    mesh->SetVertices(positions, 4);
    mesh->SetUv(0, uvs, 4);
    mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
    mesh->SetChannelsDirty(kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0, false);
    m_ProxyMesh = mesh;
    return mesh;
}
