/*
 * Keeps the list of active terrains and runs the engine's requests over it. A cull goes through
 * CullAllTerrains, which prepares a renderer record per terrain and camera, links neighbouring
 * renderers and then submits heightmap, details and trees in separate passes. CollectTreeRenderers
 * and CollectLODGroupManagers read the records that exist for the camera, and
 * AfterCullingOutputReady passes the visible tree nodes back to the tree renderers along with the
 * update flags sized during collection. The remaining calls answer queries about a single terrain,
 * adjust lightmap indices or create and reconnect terrains.
 */
#include "Runtime/Terrain/TerrainManager.h"

#include <algorithm>
#include <cfloat>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/AwakeFromLoadQueue.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/Culling/CullingParameters.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/SceneNode.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"

namespace
{
// The culling callback is a static function without an object, so it finds its manager here. Null
// while no manager is registered.
TerrainManager* s_CallbackManager = nullptr;

const uint32_t kLastRealLightmapIndex = 0xFFFD;

// A negative offset works through unsigned wraparound and the 16-bit mask: index 5 with offset -2
// gives 3.
uint32_t OffsetOne(uint32_t index, int offset)
{
    return index <= kLastRealLightmapIndex ? (index + uint32_t(offset)) & 0xFFFFu : index;
}

// With first 4 and delta -2, index 3 stays, 4 becomes 2 and 0xFFFF stays. The range test comes
// first, so special values are left alone even though they are above first.
uint32_t RemapOne(uint32_t index, int first, int delta)
{
    return index <= kLastRealLightmapIndex && int(index) >= first ? (index + uint32_t(delta)) & 0xFFFFu : index;
}

// A terrain without a game object is on no layer and is left out of the cull.
bool OnLayer(const Terrain& terrain, uint32_t cullingMask)
{
    const Vezod::GameObject* owner = terrain.GetGameObjectPtr();
    return owner != nullptr && (cullingMask & owner->GetLayerMask()) != 0;
}

// The neighbour's renderer for this camera when it counts: it resolves, draws
// its heightmap and already has a record for the camera (none is made here).
TerrainRenderer* NeighborRenderer(Terrain* neighbor, const Camera* camera)
{
    if (neighbor == nullptr || !neighbor->IsHeightmapOn())
        return nullptr;
    Terrain::CameraRenderers* record = neighbor->GetRenderer(camera, false);
    return record != nullptr ? record->terrain : nullptr;
}
}  // namespace

// Each half is offset on its own and cannot carry into the other: 0xFFFF0003 with offsets 2 and 7
// gives 0xFFFF0005, as the special high half stays.
uint32_t OffsetLightmapIndexPair(uint32_t indices, int bakedOffset, int realtimeOffset)
{
    return OffsetOne(indices & 0xFFFFu, bakedOffset) | (OffsetOne(indices >> 16, realtimeOffset) << 16);
}

// With baked first 3 and delta -1, realtime first 4 and delta -2, the pair 0x00050002 becomes
// 0x00030002: the baked index 2 lies below its first index, the realtime index 5 moves to 3.
uint32_t RemapLightmapIndexPair(uint32_t indices, int bakedFirst, int bakedDelta, int realtimeFirst, int realtimeDelta)
{
    return RemapOne(indices & 0xFFFFu, bakedFirst, bakedDelta) | (RemapOne(indices >> 16, realtimeFirst, realtimeDelta) << 16);
}

TerrainManager::TerrainManager()
{
    // One manager hears the callback: the module makes one at a time.
    if (s_CallbackManager == nullptr)
    {
        // The manager is published only after a successful registration. If Register fails,
        // s_CallbackManager stays null and a manager made later can try again.
        m_CallbackRegistered = GlobalCallbacks::Get().sceneCullingOutputReady.Register(&TerrainManager::AfterCullingOutputReady);
        if (m_CallbackRegistered)
            s_CallbackManager = this;
    }
}

TerrainManager::~TerrainManager()
{
    // A manager that did not register must leave the callback alone, since it may belong to
    // another manager.
    if (m_CallbackRegistered)
        GlobalCallbacks::Get().sceneCullingOutputReady.Unregister(&TerrainManager::AfterCullingOutputReady);
    if (s_CallbackManager == this)
        s_CallbackManager = nullptr;
}

physx::PxHeightField* TerrainManager::Heightmap_GetPxHeightField(Heightmap& heightmap)
{
    return heightmap.GetPxHeightField();
}

Vector3f TerrainManager::Heightmap_GetSize(Heightmap& heightmap)
{
    return heightmap.GetSize();
}

// Converts the point to fractions of the terrain's extent and samples the heightmap there. With
// the terrain at x = 100, a size of 200 and the point at x = 150, u is 0.25. The point's own y is
// not used, both borders count as inside, and height is written only when the result is true.
bool TerrainManager::GetInterpolatedHeight(const Object* terrainData, const Vector3f& terrainPosition, const Vector3f& position,
                                           float& height) const
{
    if (terrainData == nullptr || !terrainData->IsDerivedFrom(kTerrainDataClassID))
        return false;
    const Heightmap& heightmap = static_cast<const TerrainData*>(terrainData)->GetHeightmap();
    // A grid without samples has a size of -1 along x and z, which would take
    // points just before its corner as inside: it covers no ground.
    if (heightmap.GetWidth() < 2 || heightmap.GetHeight() < 2)
        return false;
    const Vector3f size = heightmap.GetSize();
    // Written as "inside" tests: a zero size gives NaN, which must not pass as
    // a point on the terrain (navigation would take a NaN height).
    const float u = (position.x - terrainPosition.x) * (1.0f / size.x);
    // With a zero size a point exactly at the corner gives NaN (0 times infinity) and other points
    // give an infinity; this form of the test rejects both.
    if (!(u >= 0.0f && u <= 1.0f))
        return false;
    const float v = (position.z - terrainPosition.z) * (1.0f / size.z);
    if (!(v >= 0.0f && v <= 1.0f))
        return false;
    height = terrainPosition.y + heightmap.GetInterpolatedHeight(u, v);
    return true;
}

// ---------------------------------------------------------------------------
// The active list

void TerrainManager::AddTerrain(Terrain* terrain)
{
    // A second entry for the same terrain would make a cull prepare and submit it twice.
    if (terrain == nullptr || std::find(m_ActiveTerrains.begin(), m_ActiveTerrains.end(), terrain) != m_ActiveTerrains.end())
        return;
    m_ActiveTerrains.push_back(terrain);
}

// Removing a terrain that is not in the list, or null, does nothing.
void TerrainManager::RemoveTerrain(Terrain* terrain)
{
    TerrainList::iterator at = std::find(m_ActiveTerrains.begin(), m_ActiveTerrains.end(), terrain);
    if (at != m_ActiveTerrains.end())
        m_ActiveTerrains.erase(at);
}

// The active terrain is the front of the list, so it changes when that terrain is removed. Null
// when the list is empty.
Terrain* TerrainManager::GetActiveTerrain()
{
    return m_ActiveTerrains.empty() ? nullptr : m_ActiveTerrains.front();
}

// ---------------------------------------------------------------------------
// Culling

void TerrainManager::CullAllTerrains(Camera* camera, const CullingParameters& parameters)
{
    CullAllTerrains(camera, parameters.cullingMask);
}

// Works in passes over the same terrains because each pass needs the previous one finished for all
// of them: the first creates the records, the second links neighbours through those records, the
// third runs RenderStep2 with the links in place, and the last submits. Merging the first two
// would miss neighbours that come later in the list and have no record yet.
void TerrainManager::CullAllTerrains(Camera* camera, uint32_t cullingMask)
{
    if (camera == nullptr)
        return;
    // The terrains handled by this call, in list order. A copy of the list:
    // flushing or preparing a terrain must not change the walk.
    std::vector<Terrain*> culled;
    culled.reserve(m_ActiveTerrains.size());
    const std::vector<Terrain*> active(m_ActiveTerrains.begin(), m_ActiveTerrains.end());
    for (Terrain* terrain : active)
    {
        if (!OnLayer(*terrain, cullingMask))
            continue;
        const Vector3f position = terrain->GetPosition();
        Vector3f last;
        // The comparison is exact, so any movement flushes the terrain. The first cull also
        // flushes, because there is no last position to compare with.
        if (!terrain->GetLastCulledPosition(last) || last.x != position.x || last.y != position.y || last.z != position.z)
        {
            terrain->SetLastCulledPosition(position);
            terrain->Flush();
        }
        // Both calls come before GetRenderer, so no record pointer is held across them.
        terrain->GarbageCollectRenderers();
        terrain->FlushDirty();
        // This is the one place in the cull that asks for a missing record to be created. A
        // terrain that gets none is not added to culled and takes no part in the later passes.
        Terrain::CameraRenderers* record = terrain->GetRenderer(camera, true);
        if (record == nullptr)
            continue;
        culled.push_back(terrain);
        TerrainData* data = terrain->GetTerrainData();
        data->GetSplatDatabase().RecalculateBasemapIfDirty();
        if (terrain->IsHeightmapOn())
        {
            // An equality test, not a bit test: the unlimited distance applies when the heightmap
            // is the sole flag set. With other flags set as well, the terrain's own splat distance
            // is used.
            const float splatDistance = terrain->GetEditorRenderFlags() == Terrain::kRenderHeightmap ? FLT_MAX : terrain->GetSplatMapDistance();
            record->terrain->RenderStep1(camera, terrain->GetHeightmapMaximumLOD(), terrain->GetHeightmapPixelError(), splatDistance);
        }
    }
    // Neighbours are linked afresh for every camera, among the terrains it culls.
    for (Terrain* terrain : culled)
    {
        if (!terrain->IsHeightmapOn())
            continue;
        TerrainRenderer* left = NeighborRenderer(terrain->GetLeftNeighbor(), camera);
        TerrainRenderer* right = NeighborRenderer(terrain->GetRightNeighbor(), camera);
        TerrainRenderer* top = NeighborRenderer(terrain->GetTopNeighbor(), camera);
        TerrainRenderer* bottom = NeighborRenderer(terrain->GetBottomNeighbor(), camera);
        // The argument order is left, top, right, bottom, unlike the order of the lookups above.
        // The call is made even when all four are null, so links from an earlier cull are
        // replaced.
        terrain->GetRenderer(camera, false)->terrain->SetNeighbors(left, top, right, bottom);
    }
    for (Terrain* terrain : culled)
        if (terrain->IsHeightmapOn())
            terrain->GetRenderer(camera, false)->terrain->RenderStep2();
    // Submits the heightmap, details and trees independently, so a terrain with its heightmap off
    // can still draw its trees.
    for (Terrain* terrain : culled)
    {
        Terrain::CameraRenderers* record = terrain->GetRenderer(camera, false);
        if (record == nullptr)
            continue;
        const int layer = terrain->GetGameObject().GetLayer();
        if (terrain->IsHeightmapOn())
        {
            dynamic_array<Vezod::Material*> materials(kMemTempAlloc);
            terrain->GetMaterials(materials);
            // The anchor transform is looked up only when reflection probes are in use; with a
            // usage of 0 it stays null.
            Transform* anchor = terrain->GetReflectionProbeUsage() >= 1 ? QueryTransform(terrain->GetGameObject()) : nullptr;
            record->terrain->RenderStep3(camera, layer, terrain->GetCastShadows(), terrain->GetReflectionProbeUsage(), anchor, materials,
                                         terrain->TryGetSplatBaseMaterial());
        }
        if (terrain->AreDetailsOn())
            record->details->Render(camera, terrain->GetDetailObjectDistance(), layer, terrain->GetDetailObjectDensity(),
                                    terrain->GetCollectDetailPatches());
        if (terrain->AreTreesOn())
        {
            // An offset of -1 with size 0 is what the tree renderer receives when there are no
            // lightmap settings or probes, or when the terrain does not bake probes for its trees.
            int offset = -1, size = 0;
            LightmapSettings* lightmaps = GetLightmapSettingsPtr();
            LightProbes* probes = lightmaps != nullptr ? lightmaps->GetLightProbes() : nullptr;
            if (terrain->GetBakeLightProbesForTrees() && probes != nullptr)
            {
                const Hash128 hash = lightmaps->GetEnlightenSceneMapping().GetTerrainInstanceHash(terrain->GetInstanceID());
                const std::pair<int32_t, int32_t> set = probes->GetNonTetrahedralizedProbeSetIndexOffsetAndSize(hash);
                offset = set.first;
                size = set.second;
            }
            // Called in every case, so a probe range from an earlier cull does not outlast a
            // change of the settings.
            record->trees->UpdateProbeIndex(offset, size);
            LightManager* lights = GetLightManagerPtr();
            // Without a light manager the trees are rendered with an empty light list instead of
            // being skipped.
            const dynamic_array<Light*> directional = lights != nullptr ? lights->GetLights(kLightDirectional, layer) : dynamic_array<Light*>(kMemRenderer);
            record->trees->Render(*camera, directional, terrain->GetTreeDistance(), terrain->GetTreeBillboardDistance(),
                                  terrain->GetTreeCrossFadeLength(), terrain->GetTreeMaximumFullLODCount(), layer);
        }
    }
}

// Gathers nodes and bounds from the tree renderers that already have a record for the camera.
// Creates no records, so it yields nothing for a camera whose terrains have not been culled yet.
void TerrainManager::CollectTreeRenderers(const Camera* camera, dynamic_array<SceneNode>& nodes, dynamic_array<AABB>& bounds)
{
    for (Terrain* terrain : m_ActiveTerrains)
    {
        if (!terrain->AreTreesOn())
            continue;
        if (Terrain::CameraRenderers* record = terrain->GetRenderer(camera, false))
            record->trees->CollectTreeRenderers(nodes, bounds);
    }
    // Shrinking to zero first makes every element new, so the second resize sets them all to false
    // and nothing is carried over from the previous cull. The size is that of the whole node
    // array, so a flag and its node share an index.
    m_TreeUpdateFlags.resize_initialized(0, false);
    m_TreeUpdateFlags.resize_initialized(nodes.size(), false);
}

void TerrainManager::AfterCullingOutputReady(const IndexList& lists, CullResults& results)
{
    TerrainManager* manager = s_CallbackManager;
    if (manager == nullptr || manager->m_ActiveTerrains.empty())
        return;
    // The parameter refers to the first element of an array of lists, one per renderer kind, and
    // the trees' list is reached by indexing from it. The caller must therefore pass the start of
    // that array, not a single list.
    const IndexList& visible = (&lists)[kTreeRenderers];
    // The flags belong to the nodes the tree renderers collected for this cull.
    if (manager->m_TreeUpdateFlags.size() < results.treeSceneNodes.size())
        manager->m_TreeUpdateFlags.resize_initialized(results.treeSceneNodes.size(), false);
    // Visits the records of all cameras, not just the one whose cull has finished, and hands them
    // the same visible list, nodes and flags.
    for (Terrain* terrain : manager->m_ActiveTerrains)
        for (const Terrain::CameraRenderers& record : terrain->GetRenderers())
            record.trees->WillRenderTrees(visible, results.treeSceneNodes.begin(), manager->m_TreeUpdateFlags.begin());
}

// Each manager is written at its own manager index. Slots that belong to no tree renderer of this
// camera are left untouched, so the caller must have set them beforehand. With a count of 3, a
// manager with index 3 is passed over.
void TerrainManager::CollectLODGroupManagers(const Camera* camera, LODGroupManager** managers, int count)
{
    for (Terrain* terrain : m_ActiveTerrains)
    {
        if (!terrain->AreTreesOn())
            continue;
        Terrain::CameraRenderers* record = terrain->GetRenderer(camera, false);
        if (record == nullptr)
            continue;
        LODGroupManager& manager = record->trees->GetLODGroupManager();
        const int index = manager.GetManagerIndex();
        // Beyond the caller's array (a manager made after it was sized) the
        // slot does not exist.
        if (index >= 0 && index < count)
            managers[index] = &manager;
    }
}

// ---------------------------------------------------------------------------
// Device resources

void TerrainManager::UnloadTerrainsFromGfxDevice()
{
    // Reaches the records of every camera, whether or not the heightmap is on, but only for
    // terrains in the active list. ReloadTerrainsToGfxDevice walks the same records.
    for (Terrain* terrain : m_ActiveTerrains)
        for (const Terrain::CameraRenderers& record : terrain->GetRenderers())
            record.terrain->UnloadFromGfxDevice();
}

void TerrainManager::ReloadTerrainsToGfxDevice()
{
    for (Terrain* terrain : m_ActiveTerrains)
        for (const Terrain::CameraRenderers& record : terrain->GetRenderers())
            record.terrain->ReloadToGfxDevice();
}

// ---------------------------------------------------------------------------
// Global illumination and reflection probes

Vezod::Material* TerrainManager::TryGetSplatBaseMaterial(Terrain* terrain)
{
    return terrain != nullptr ? terrain->TryGetSplatBaseMaterial() : nullptr;
}

const Rizuzev::FastPropertyName& TerrainManager::GetSplatBaseMaterialTextureName()
{
    return SplatMaterials::GetMainTextureName();
}

AABB TerrainManager::GetWorldAABB(Terrain* terrain)
{
    return terrain != nullptr ? terrain->GetWorldAABB() : AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

// Null and components that are not terrains get an empty box at the origin. The class check must
// come before the cast.
AABB TerrainManager::GetWorldAABB(Vezod::Component* component)
{
    if (component == nullptr || !component->IsDerivedFrom(kTerrainClassID))
        return AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    return static_cast<Terrain*>(component)->GetWorldAABB();
}

Mesh* TerrainManager::GetEnlightenProxyMesh(Terrain* terrain)
{
    return terrain != nullptr ? terrain->GetEnlightenProxyMesh() : nullptr;
}

Terrain* TerrainManager::AsTerrain(Object* object)
{
    return object != nullptr && object->IsDerivedFrom(kTerrainClassID) ? static_cast<Terrain*>(object) : nullptr;
}

// The type arrives as a plain integer and is checked before it is cast to the enum. An unknown
// type or a null terrain gives a scale of 1 and an offset of 0, which leaves coordinates
// unchanged.
Vector4f TerrainManager::GetLightmapST(Terrain* terrain, int lightmapType)
{
    if (terrain == nullptr || (lightmapType != kStaticLightmap && lightmapType != kDynamicLightmap))
        return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    return terrain->GetLightmapST(LightmapType(lightmapType));
}

Vector4f TerrainManager::GetChunkDynamicUVST(Terrain* terrain)
{
    return terrain != nullptr ? terrain->GetChunkDynamicUVST() : Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
}

// ---------------------------------------------------------------------------
// Lightmaps

void TerrainManager::ClearLightmapsOnAllTerrains()
{
    // Searches by type instead of walking the active list, so terrains that were not added to the
    // manager are reset too.
    dynamic_array<Object*> terrains(kMemTempAlloc);
    Object::FindObjectsOfType(kTerrainClassID, terrains, false);
    for (Object* object : terrains)
    {
        // Persistent terrains keep their lightmap settings.
        if (object->IsPersistent())
            continue;
        Terrain& terrain = *static_cast<Terrain*>(object);
        terrain.SetLightmapIndex(-1, kStaticLightmap);
        terrain.SetLightmapIndex(-1, kDynamicLightmap);
        terrain.SetLightmapST(Vector4f(1.0f, 1.0f, 0.0f, 0.0f), kStaticLightmap);
        terrain.SetLightmapST(Vector4f(1.0f, 1.0f, 0.0f, 0.0f), kDynamicLightmap);
    }
}

// Touches only terrains waiting in the load queue, so those already in the scene keep their
// indices. The offsets are added to the current values, so running this twice for one queue would
// shift them twice.
void TerrainManager::OffsetLightmapIndices(AwakeFromLoadQueue& queue, int bakedOffset, int realtimeOffset)
{
    const int group = AwakeFromLoadQueue::kGameObjectAndComponentQueue;
    for (size_t i = 0; i < queue.GetItemCount(group); ++i)
    {
        const AwakeFromLoadQueue::Item& item = queue.GetItem(group, i);
        // The class ID stored in the queue item filters out other objects before any pointer
        // lookup. The object found is checked again, as it may be null.
        if (!Object::IsDerivedFromClassID(item.classID, kTerrainClassID))
            continue;
        Object* object = Object::IDToPointer(item.instanceID);
        if (object == nullptr || !object->IsDerivedFrom(kTerrainClassID))
            continue;
        Terrain& terrain = *static_cast<Terrain*>(object);
        terrain.SetLightmapIndices(OffsetLightmapIndexPair(terrain.GetLightmapIndices(), bakedOffset, realtimeOffset));
    }
}

// Unlike the queue version, this adjusts the terrains in the active list, and only the indices at
// or above the given first ones.
void TerrainManager::OffsetLightmapIndices(RemapLightmapIndex baked, RemapLightmapIndex realtime)
{
    for (Terrain* terrain : m_ActiveTerrains)
        terrain->SetLightmapIndices(RemapLightmapIndexPair(terrain->GetLightmapIndices(), baked.first, baked.delta, realtime.first, realtime.delta));
}

// ---------------------------------------------------------------------------
// Game objects

Vezod::GameObject* TerrainManager::CreateTerrainGameObject(TerrainData* terrainData)
{
    // The null ends the list of component names.
    Vezod::GameObject* gameObject = CreateGameObject("Terrain", "Transform", "Terrain", nullptr);
    if (gameObject == nullptr)
        return nullptr;
    if (Vezod::Component* component = gameObject->QueryComponentImplementation(kTerrainClassID))
        static_cast<Terrain*>(component)->SetTerrainData(PPtr<TerrainData>(terrainData));
    // The collider is added only when terrain physics is available and there is data to collide
    // with. The game object is returned either way.
    if (ITerrainPhysics* physics = GetITerrainPhysics())
        if (terrainData != nullptr)
            physics->AttachTerrainCollider(*gameObject, *terrainData);
    return gameObject;
}

void TerrainManager::ReconnectTerrainData()
{
    // Works on a copy, because removing and adding terrains inside the loop may change the active
    // list.
    const std::vector<Terrain*> active(m_ActiveTerrains.begin(), m_ActiveTerrains.end());
    for (Terrain* terrain : active)
    {
        TerrainData* data = terrain->GetTerrainData();
        // Terrains without data, and those whose data already lists their game object as a user,
        // are left as they are. The others leave the manager and join it again.
        if (data == nullptr || data->HasUser(terrain->GetGameObjectPtr()))
            continue;
        terrain->RemoveFromManager();
        terrain->AddToManager();
    }
}
