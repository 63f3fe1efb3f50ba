/*
 * Keeps one navigation mesh for all loaded assets and runs what depends on it: queries, the crowd,
 * carving, height correction and off-mesh connections. LoadData adds an asset as a numbered layer;
 * the first load builds the mesh and its systems, and removing the last layer frees the mesh while
 * the crowd and carving systems stay. Agents, obstacles and links sit in dense arrays and hold
 * their own index, which is rewritten when a removal moves them. Update steps the crowd and writes
 * agent poses back; UpdatePostScript feeds obstacles to the crowd and runs carving. Assets' tile
 * blobs are used in place, so an asset must be purged before it dies.
 */
#include "Runtime/AI/NavMeshManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/AI/Carving/NavMeshCarving.h"
#include "Runtime/AI/Detour/DetourAlloc.h"
#include "Runtime/AI/HeightMeshQuery.h"
#include "Runtime/AI/NavMeshAgent.h"
#include "Runtime/AI/NavMeshObstacle.h"
#include "Runtime/AI/OffMeshLink.h"
#include "Runtime/AI/NavMeshMemory.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"

using namespace Nav;

namespace
{
// Cleanup puts this and the iteration default back, so they apply to each newly built mesh and not
// just to a new manager.
const float kDefaultAvoidancePredictionTime = 2.0f;
const int kDefaultPathfindingIterationsPerFrame = 100;
// Search node pool size, used both for the manager's own query and for the crowd's.
const int kQueryNodeCount = 4096;
// Upper bound for CalculatePolygonPath, which runs its search in a single call instead of
// spreading it over frames as the per-frame budget does.
const int kMaxPathIterations = 0xFFFF;
// The crowd's first room for agents and obstacles; it doubles as needed.
const int kInitialCrowdCapacity = 4;
const char* const kAgentAndObstacleWarning =
    "NavMeshAgent and NavMeshObstacle components are active at the same time. This can lead to errorneous behavior.";

// How far from the origin an avoided obstacle's outline may reach: the
// crowd's avoidance multiplies coordinate differences, which must not
// overflow.
const float kCrowdObstacleReach = 1e9f;

// The single instance, made by InitializeNavMeshManager and null before that.
NavMeshManager* gManager = nullptr;

// Tests each axis on its own: a centre at 9e8 with an extent of 2e8 reaches 1.1e9 and is refused.
// Velocities are tested with the same function, with zero extents.
bool FitsCrowd(const Vector3f& centre, const Vector3f& extents)
{
    // The comparison is negated on purpose: a NaN makes it false and so is refused, which a plain
    // greater-than test would let through.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(centre[i]) + std::fabs(extents[i]) <= kCrowdObstacleReach))
            return false;
    return true;
}

// A free slot is filled from the end so the registry stays dense; the moved
// component learns its new index.
template<class T, class SetIndex>
void RemoveDense(dynamic_array<T>& entries, int& index, SetIndex setIndex)
{
    const int count = static_cast<int>(entries.size());
    // An index that is already -1 or out of range only gets reset, so unregistering twice does
    // nothing the second time.
    if (index < 0 || index >= count)
    {
        index = -1;
        return;
    }
    // With 5 entries and index 1, entry 4 is copied to slot 1 and told its new index, then the
    // array shrinks to 4. The last entry needs no move. Registry order therefore changes with
    // removals and must not be relied on.
    if (index != count - 1)
    {
        entries[index] = entries[count - 1];
        setIndex(entries[index], index);
    }
    entries.resize_uninitialized(static_cast<size_t>(count - 1));
    index = -1;
}

// Job body: userData is the s_infos array and index picks one slice of it. Each job writes just
// its own part of the masks and transforms arrays, so the jobs need no lock among themselves.
void UpdateTransformsGetMessagesMultiThreaded(void* userData, unsigned index)
{
    const NavMeshManager::UpdateTransformGetMessagesInfo& info = static_cast<NavMeshManager::UpdateTransformGetMessagesInfo*>(userData)[index];
    for (int i = 0; i < info.count; ++i)
        info.masks[i] = info.agents[i]->UpdateTransformGetMessageMask(info.deltaTime, &info.transforms[i]);
}

void AIUpdateForward()
{
    // The callback stays installed once set, so it checks for the manager on each call.
    if (gManager != nullptr)
        gManager->Update();
}

void AIUpdatePostScriptForward()
{
    if (gManager != nullptr)
        gManager->UpdatePostScript();
}
}  // namespace

// Static job descriptions, filled by WriteBackAgentPoses. That method waits for its jobs before
// returning, so one set is enough as long as it is never run twice at the same time.
NavMeshManager::UpdateTransformGetMessagesInfo NavMeshManager::s_infos[NavMeshManager::kMaxTransformJobs];

// The common result of a failed query: infinite position and distance, no mask and hit 0. The
// infinite distance tells a failure from a ray that simply reached its target.
void InvalidateNavMeshHit(NavMeshHit* hit)
{
    hit->position = Vector3f::infinityVec;
    hit->normal = Vector3f::zero;
    hit->distance = std::numeric_limits<float>::infinity();
    hit->mask = 0;
    hit->hit = 0;
}

void NavMeshPath::ReservePolygons(int n)
{
    if (n < 0)
        n = 0;
    // Rounds up to a multiple of 32: 1 becomes 32, 32 stays 32 and 33 becomes 64. Repeated paths
    // of similar length then reuse the storage, which this method never shrinks.
    const size_t rounded = (static_cast<size_t>(n) + 31u) & ~static_cast<size_t>(31u);
    if (rounded > m_Polygons.capacity())
        m_Polygons.reserve(rounded);
}

// ---------------------------------------------------------------------------
// Lifetime

NavMeshManager::NavMeshManager()
    : m_QueryExtents(0.0f, 0.0f, 0.0f),
      m_AvoidancePredictionTime(kDefaultAvoidancePredictionTime),
      m_PathfindingIterationsPerFrame(kDefaultPathfindingIterationsPerFrame),
      m_Agents(kMemDynamicArray),
      m_Obstacles(kMemDynamicArray),
      m_OffMeshLinks(kMemDynamicArray),
      m_CrowdSystem(nullptr),
      m_CarvingSystem(nullptr),
      m_NavMesh(nullptr),
      m_NavMeshQuery(nullptr),
      m_HeightMeshQuery(nullptr),
      m_NextLayerID(0)
{
    // The hooks have to be in place before the first navigation object is allocated, and stay
    // until the destructor has freed the last one.
    InstallNavMeshMemoryHooks();
}

NavMeshManager::~NavMeshManager()
{
    // Runs while the registries are still intact, because it calls every registered agent,
    // obstacle and link.
    Cleanup();
    // Components outlive the manager at shutdown; they must not hand a
    // stale index to a later one.
    for (NavMeshAgent* agent : m_Agents)
        agent->m_ManagerHandle = -1;
    for (const ObstacleEntry& entry : m_Obstacles)
        entry.obstacle->m_ManagerHandle = -1;
    for (OffMeshLink* link : m_OffMeshLinks)
        link->m_ManagerHandle = -1;
    // The library has no allocator of its own: every navigation object goes
    // before the hooks do.
    if (m_CarvingSystem != nullptr)
        VEZOD_DELETE(m_CarvingSystem, kMemAI);
    if (m_CrowdSystem != nullptr)
        VEZOD_DELETE(m_CrowdSystem, kMemAI);
    ClearNavMeshMemoryHooks();
}

// Reports why building the mesh failed and drops what was built so far. It leaves m_NavMesh null,
// which is how LoadData learns of the failure.
void NavMeshManager::CleanupWithError(const char* reason)
{
    if (reason != nullptr)
        ErrorString(Format("Creating NavMesh failed: '%s'", reason).c_str());
    else
        ErrorString("Creating NavMesh failed");
    Cleanup();
}

// Lets the components give up what they hold in the mesh and the crowd. Cleanup calls it before it
// frees anything, so the old mesh can still be reached from these calls.
void NavMeshManager::NotifyNavMeshCleanup()
{
    for (NavMeshAgent* agent : m_Agents)
        agent->RemoveFromCrowdSystem();
    for (const ObstacleEntry& entry : m_Obstacles)
        entry.obstacle->OnNavMeshCleanup();
    for (OffMeshLink* link : m_OffMeshLinks)
        link->OnNavMeshCleanup();
}

// Takes down the mesh, its query and all layers. The crowd and the carving system are kept for the
// next mesh, and the component registries are not touched.
void NavMeshManager::Cleanup()
{
    // Has to happen before the mesh is freed. When UnloadData removes the last layer it has
    // already applied the results and m_Layers is empty, so the call is skipped.
    if (m_CarvingSystem != nullptr && !m_Layers.empty())
        m_CarvingSystem->ApplyCarveResults();
    NotifyNavMeshCleanup();
    // The query was allocated on the mesh, so it goes first.
    dtFreeNavMeshQuery(m_NavMeshQuery);
    m_NavMeshQuery = nullptr;
    dtFreeNavMesh(m_NavMesh);
    m_NavMesh = nullptr;
    if (m_HeightMeshQuery != nullptr)
        VEZOD_DELETE(m_HeightMeshQuery, kMemAI);
    // Layer IDs start over at 1 with the next mesh; an ID handed out earlier has no meaning past
    // this point.
    m_NextLayerID = 0;
    m_Layers.clear();
    // Both settings fall back to their defaults, and the next InitializeCrowdSystem passes those
    // on to the crowd.
    m_AvoidancePredictionTime = kDefaultAvoidancePredictionTime;
    m_PathfindingIterationsPerFrame = kDefaultPathfindingIterationsPerFrame;
}

// Builds everything from the first asset's bake parameters, each step using the ones before it:
// mesh, query, height query, crowd, carving. A failing step goes through CleanupWithError, so the
// result is either a complete set or a null m_NavMesh.
void NavMeshManager::InitializeNavMeshSystems(const NavMeshData* data)
{
    Cleanup();
    // An asset without tiles is no error: nothing is built, nothing is logged and LoadData returns
    // 0.
    if (data->GetNavMeshTiles().empty())
        return;
    m_NavMeshParams = data->GetNavMeshParams();
    // The reach of FindNearest's search box to each side of the position. A radius of 0.5 and a
    // height of 2 look 0.5 sideways and 2 both up and down.
    m_QueryExtents = Vector3f(m_NavMeshParams.walkableRadius, m_NavMeshParams.walkableHeight, m_NavMeshParams.walkableRadius);

    m_NavMesh = dtAllocNavMesh();
    if (m_NavMesh == nullptr)
        return CleanupWithError("Out of memory");
    // The braces fill the members by position, so the order here must match the declaration of
    // dtNavMeshParams.
    const dtNavMeshParams params = {m_NavMeshParams.tileSize, m_NavMeshParams.walkableHeight, m_NavMeshParams.walkableRadius,
                                    m_NavMeshParams.walkableClimb, m_NavMeshParams.cellSize};
    if (dtStatusFailed(m_NavMesh->init(&params)))
        return CleanupWithError("Initialization");
    m_NavMeshQuery = dtAllocNavMeshQuery(m_NavMesh, kQueryNodeCount);
    if (m_NavMeshQuery == nullptr)
        return CleanupWithError("Query allocation");
    m_HeightMeshQuery = VEZOD_NEW_ALIGNED(HeightMeshQuery, kMemAI, 16)();
    // The height query gets 5 percent more than the baked climb: 0.4 becomes 0.42.
    m_HeightMeshQuery->Init(m_NavMeshParams.walkableClimb * 1.05f, m_NavMeshParams.cellSize);
    // The crowd is set up for agents up to ten times the baked radius, so a mesh baked for 0.5
    // allows for 5.
    if (!InitializeCrowdSystem(m_NavMeshParams.walkableRadius * 10.0f))
        return CleanupWithError("Crowd initialization");
    InitializeCarvingSystem();
    // Obstacles may have registered before there was a mesh, and hear of it now that the crowd and
    // carving systems exist. Agents are told later, by LoadData, once tiles are in.
    for (const ObstacleEntry& entry : m_Obstacles)
        entry.obstacle->OnNavMeshInitialize();
}

// Derives the four quality sets from the crowd's set 0. Each starts as a copy of it, so values
// other than the three sampling ones stay equal in all sets.
void InitializeCrowdAvoidanceQualities(dtCrowd& crowd)
{
    // Quality sets 1 to 4 sample more finely as they go up.
    const dtObstacleAvoidanceParams base = *crowd.getObstacleAvoidanceParams(0);
    // The columns are divisions, rings and depth; row i goes to set i + 1, so set 3 gets 7, 2 and
    // 3.
    const unsigned char sampling[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < 4; ++i)
    {
        dtObstacleAvoidanceParams params = base;
        params.divisions = sampling[i][0];
        params.rings = sampling[i][1];
        params.depth = sampling[i][2];
        crowd.setObstacleAvoidanceParams(i + 1, &params);
    }
}

// Makes the crowd on first use and binds it to the current mesh on every call. A false return
// makes the caller drop the mesh again.
bool NavMeshManager::InitializeCrowdSystem(float maxAgentRadius)
{
    if (m_CrowdSystem == nullptr)
    {
        dtCrowd* crowd = VEZOD_NEW_ALIGNED(dtCrowd, kMemAI, 16)();
        if (crowd == nullptr)
            return false;
        // The member is set only after init has succeeded. A crowd that failed is deleted here, so
        // a later load starts afresh instead of finding a half-built one.
        if (!crowd->init(kInitialCrowdCapacity))
        {
            VEZOD_DELETE(crowd, kMemAI);
            return false;
        }
        InitializeCrowdAvoidanceQualities(*crowd);
        m_CrowdSystem = crowd;
    }
    // Repeated for a kept crowd as well, since Cleanup has reset both values since the last mesh.
    m_CrowdSystem->setAvoidancePredictionTime(m_AvoidancePredictionTime);
    m_CrowdSystem->setPathfindingIterationsPerFrame(m_PathfindingIterationsPerFrame);
    return m_CrowdSystem->setNavMesh(m_NavMesh, m_HeightMeshQuery, maxAgentRadius, kQueryNodeCount);
}

void NavMeshManager::InitializeCarvingSystem()
{
    // Made with the first mesh and kept, like the crowd, for the manager's life.
    if (m_CarvingSystem == nullptr)
        m_CarvingSystem = VEZOD_NEW_ALIGNED(NavMeshCarving, kMemAI, 16)(*this);
}

// ---------------------------------------------------------------------------
// Loading

bool NavMeshManager::TileDataConforms(const NavMeshData* data) const
{
    // m_NavMeshParams holds the parameters of the asset that built the mesh; every further layer
    // shares that mesh and so must agree with them.
    return CompareNavMeshParams(m_NavMeshParams, data->GetNavMeshParams());
}

// Returns the new layer's ID, 1 or higher, or 0 when nothing was loaded. The same asset may be
// loaded more than once, and each load is a layer of its own.
int NavMeshManager::LoadData(const NavMeshData* data)
{
    if (data == nullptr)
        return 0;
    // Outstanding carve results go in before the set of tiles changes, as they do in UnloadData.
    UpdateCarvingResults();
    if (m_NavMesh == nullptr)
    {
        InitializeNavMeshSystems(data);
        // Covers both an asset without tiles and a failed build; the latter has already logged its
        // error.
        if (m_NavMesh == nullptr)
            return 0;
    }
    else if (!TileDataConforms(data))
    {
        ErrorString("Loading additional NavMesh failed. NavMeshes must be baked using identical bake settings.");
        return 0;
    }
    const int layerID = LoadDataInternal(data);
    if (layerID == 0)
    {
        // If this was the first asset, the mesh exists just for it. Left in place, it would hold
        // the next asset to the bake settings of one that never loaded.
        if (m_Layers.empty())
            Cleanup();
        return 0;
    }
    // Agents are told last, when tiles, heights and links of the layer are all in the mesh and
    // they can find a place on it.
    for (NavMeshAgent* agent : m_Agents)
        agent->OnNavMeshAdded();
    return layerID;
}

// Puts one asset's tiles, height data and links into the existing mesh. A tile that fails undoes
// the whole layer; a link that fails is just left out.
int NavMeshManager::LoadDataInternal(const NavMeshData* data)
{
    // 0 means failure to the callers, so numbering begins at 1.
    if (m_NextLayerID == 0)
        m_NextLayerID = 1;
    // The ID is used up even if the load fails below: after layer 1, a failed load takes 2 and the
    // next success becomes 3.
    const int layerID = m_NextLayerID++;

    LayerData layer;
    layer.m_Data = data;
    const std::vector<NavMeshTileData>& tiles = data->GetNavMeshTiles();
    for (size_t k = 0; k < tiles.size(); ++k)
    {
        const dynamic_array<uint8_t>& blob = tiles[k].m_MeshData;
        if (blob.empty())
            continue;
        dtTileRef ref = 0;
        // The mesh takes the size as an int, so a larger blob is turned down before the cast. Flag
        // 0, unlike DT_TILE_FREE_DATA in AddTile, leaves the blob in the asset's ownership.
        const dtStatus status = blob.size() > 0x7fffffffu
                                    ? DT_FAILURE | DT_INVALID_PARAM
                                    : m_NavMesh->addTile(const_cast<uint8_t*>(blob.data()), static_cast<int>(blob.size()), 0, layerID, &ref);
        if (dtStatusFailed(status))
        {
            // One test for both format errors, as a new bake cures either. Other failures are
            // logged with the tile's index and status.
            if (status & (DT_WRONG_MAGIC | DT_WRONG_VERSION))
                ErrorString("Loading NavMesh failed - wrong format. Please rebake the NavMesh.");
            else if (status & DT_OUT_OF_MEMORY)
                ErrorString("Loading NavMesh failed - out of memory.");
            else
                ErrorString(Format("Loading NavMesh tile #%i failed. Error code: %x", static_cast<int>(k), status).c_str());
            // The tiles added so far only reference this asset's blobs and no
            // layer records them: out they go, or they would outlive the asset.
            for (const TilePosition& p : layer.m_TilePositions)
                m_NavMesh->removeTile(m_NavMesh->getTileRefAt(layerID, p.x, p.y), nullptr, nullptr);
            return 0;
        }
        const dtMeshTile* tile = m_NavMesh->getTileByRef(ref);
        // The grid position is kept and not the tile reference, because carving can replace the
        // tile there and the new one has its own reference.
        layer.m_TilePositions.push_back(TilePosition{tile->header->x, tile->header->y});
    }

    // The query is given pointers into the asset, one more reason why the layer has to be unloaded
    // before the asset goes away.
    m_HeightMeshQuery->AddHeightData(layerID, &data->GetHeightMeshes(), &data->GetHeightmaps());

    for (const AutoOffMeshLinkData& link : data->GetOffMeshLinks())
    {
        // Areas are 0 to 31; a larger stored area has no flag bit.
        if (link.m_Area >= DT_MAX_AREAS)
            continue;
        dtOffMeshConnectionParams params;
        for (int i = 0; i < 3; ++i)
        {
            params.startPos[i] = link.m_Start[i];
            params.endPos[i] = link.m_End[i];
        }
        params.radius = link.m_Radius;
        params.costModifier = -1.0f;
        params.direction = link.m_LinkDirection;
        // One bit per area: area 3 gives 8. Query filters select links by this bit, and the area
        // check above keeps the shift within 32 bits.
        params.flags = 1u << link.m_Area;
        params.area = link.m_Area;
        params.linkType = link.m_LinkType;
        // These links have no OffMeshLink component behind them. Update takes 0 to mean just that
        // and skips agents standing on them.
        params.userId = 0;
        const dtPolyRef ref = m_NavMesh->addOffMeshConnection(params);
        // Only accepted connections are recorded, so UnloadData removes exactly those.
        if (ref != 0)
            layer.m_OffMeshConnections.push_back(ref);
    }

    // The layer becomes known only now that it is complete, so UnloadData and PurgeData never meet
    // a partial one.
    m_Layers[layerID] = std::move(layer);
    if (m_CarvingSystem != nullptr)
        m_CarvingSystem->SetDirtyLayer(layerID);
    return layerID;
}

// Reverses LoadDataInternal for one layer. An unknown ID changes no layer, so unloading twice is
// allowed.
void NavMeshManager::UnloadData(int layerID)
{
    UpdateCarvingResults();
    std::map<int, LayerData>::iterator it = m_Layers.find(layerID);
    if (it == m_Layers.end())
        return;
    m_HeightMeshQuery->RemoveHeightData(layerID);
    for (const TilePosition& p : it->second.m_TilePositions)
    {
        // Looked up by position because the tile there may by now be a carved one. The reference
        // is 0 if carving took the tile out altogether.
        const dtTileRef ref = m_NavMesh->getTileRefAt(layerID, p.x, p.y);
        if (ref != 0)
            m_NavMesh->removeTile(ref, nullptr, nullptr);
    }
    for (dtPolyRef ref : it->second.m_OffMeshConnections)
        m_NavMesh->removeOffMeshConnection(ref);
    m_Layers.erase(it);
    // With the last layer gone the mesh goes too, which lets the next LoadData bring an asset with
    // other bake settings.
    if (m_Layers.empty())
        Cleanup();
}

// Removes every layer that was made from this asset. NavMeshData calls it during its own cleanup,
// while the blobs are still there.
void NavMeshManager::PurgeData(const NavMeshData* data)
{
    // The IDs are gathered first because UnloadData erases from m_Layers, which would invalidate
    // the iterator of a loop over it.
    dynamic_array<int> layers(kMemTempAlloc);
    for (const std::pair<const int, LayerData>& entry : m_Layers)
        if (entry.second.m_Data == data)
            layers.push_back(entry.first);
    for (int layerID : layers)
        UnloadData(layerID);
}

void NavMeshManager::GetReferencedInstanceIDs(std::set<int>& ids) const
{
    // Adds to what the set already holds; an asset loaded as two layers appears once.
    for (const std::pair<const int, LayerData>& entry : m_Layers)
        ids.insert(entry.second.m_Data->GetInstanceID());
}

// ---------------------------------------------------------------------------
// Tile services

void NavMeshManager::GetSourceTileDataBounds(dynamic_array<TileLocation>& out) const
{
    // Appends one entry for each source tile of every layer. The first pass only counts, starting
    // from what the caller already has in the array, so that storage is reserved once.
    size_t count = out.size();
    for (const std::pair<const int, LayerData>& entry : m_Layers)
        for (const NavMeshTileData& tile : entry.second.m_Data->GetNavMeshTiles())
            count += tile.m_MeshData.empty() ? 0 : 1;
    out.reserve(count);
    for (const std::pair<const int, LayerData>& entry : m_Layers)
    {
        for (const NavMeshTileData& tile : entry.second.m_Data->GetNavMeshTiles())
        {
            // Only blobs the mesh accepted are loaded, so each holds a full header.
            if (tile.m_MeshData.size() < sizeof(dtTileHeader))
                continue;
            // Read from the asset's blob and not from the mesh, so the tile is listed even while
            // carving has it removed or replaced.
            const dtTileHeader* header = reinterpret_cast<const dtTileHeader*>(tile.m_MeshData.data());
            TileLocation location;
            location.bounds = MinMaxAABB(Vector3f(header->bmin), Vector3f(header->bmax));
            location.x = header->x;
            location.y = header->y;
            location.layerID = entry.first;
            out.push_back(location);
        }
    }
}

// Finds the uncarved tile of a layer by scanning its blobs. The result points into the asset and
// lasts only as long as the layer; it is null for an unknown layer or an empty position.
const NavMeshTileData* NavMeshManager::GetSourceTileDataAt(int layerID, int x, int y) const
{
    std::map<int, LayerData>::const_iterator it = m_Layers.find(layerID);
    if (it == m_Layers.end())
        return nullptr;
    for (const NavMeshTileData& tile : it->second.m_Data->GetNavMeshTiles())
    {
        if (tile.m_MeshData.size() < sizeof(dtTileHeader))
            continue;
        const dtTileHeader* header = reinterpret_cast<const dtTileHeader*>(tile.m_MeshData.data());
        if (header->x == x && header->y == y)
            return &tile;
    }
    return nullptr;
}

// Takes out whatever tile is there now, baked or carved. The layer's record of positions is left
// alone, so RestoreTileAt can bring the baked tile back and UnloadData still visits the position.
void NavMeshManager::RemoveTileAt(int layerID, int x, int y)
{
    if (m_NavMesh == nullptr)
        return;
    const dtTileRef ref = m_NavMesh->getTileRefAt(layerID, x, y);
    if (ref != 0)
        m_NavMesh->removeTile(ref, nullptr, nullptr);
}

// Puts the baked tile back in place of a carved one or into a gap.
void NavMeshManager::RestoreTileAt(int layerID, int x, int y)
{
    const NavMeshTileData* source = GetSourceTileDataAt(layerID, x, y);
    if (m_NavMesh == nullptr || source == nullptr || source->m_MeshData.empty())
        return;
    const dtTileRef ref = m_NavMesh->getTileRefAt(layerID, x, y);
    if (ref != 0)
    {
        // If the tile already runs on the asset's own blob there is nothing to undo, and a
        // needless removal and re-adding is spared.
        if (m_NavMesh->getTileByRef(ref)->data == source->m_MeshData.data())
            return;
        m_NavMesh->removeTile(ref, nullptr, nullptr);
    }
    // Added with flag 0 as on loading, since the asset keeps the blob. Its size was checked
    // against the int range when the layer was loaded.
    m_NavMesh->addTile(const_cast<uint8_t*>(source->m_MeshData.data()), static_cast<int>(source->m_MeshData.size()), 0, layerID, nullptr);
}

// Takes over the blob in every case: the mesh frees it with the tile, or it is freed here if there
// is no mesh or the tile is refused. It must come from the navigation library's allocator, and the
// caller must not use it afterwards.
void NavMeshManager::AddTile(unsigned char* blob, int size, int layerID)
{
    if (m_NavMesh == nullptr || dtStatusFailed(m_NavMesh->addTile(blob, size, DT_TILE_FREE_DATA, layerID, nullptr)))
        dtFree(blob);
}

// ---------------------------------------------------------------------------
// Queries

bool NavMeshManager::FindNearest(dtPolyRef* ref, float* nearest, const Vector3f& position, const dtQueryFilter& filter) const
{
    *ref = 0;
    // The reference is cleared first, so a caller that gets false never sees an old polygon.
    if (m_NavMeshQuery == nullptr)
        return false;
    const dtStatus status = m_NavMeshQuery->findNearestPoly(position.GetPtr(), m_QueryExtents.GetPtr(), &filter, ref, nearest);
    // The search also succeeds when the box holds no polygon and then leaves the reference at 0,
    // so both are tested.
    return dtStatusSucceed(status) && *ref != 0;
}

// Does what FindNearest does, but with the caller's search box in place of the one derived from
// the bake parameters.
bool NavMeshManager::MapPosition(dtPolyRef* ref, Vector3f* mapped, const Vector3f& position, const Vector3f& extents,
                                 const dtQueryFilter& filter) const
{
    *ref = 0;
    if (m_NavMeshQuery == nullptr)
        return false;
    const dtStatus status = m_NavMeshQuery->findNearestPoly(position.GetPtr(), extents.GetPtr(), &filter, ref, mapped->GetPtr());
    return dtStatusSucceed(status) && *ref != 0;
}

// Walks along the mesh from source towards target and returns true only if something stops it
// earlier. False means either a free way or a failure; only a failure has an infinite distance in
// the hit.
bool NavMeshManager::Raycast(NavMeshHit* hit, const Vector3f& source, const Vector3f& target, const dtQueryFilter& filter) const
{
    dtPolyRef startRef;
    Vector3f start;
    // FindNearest also returns false when there is no mesh, so the query pointer needs no test of
    // its own below.
    if (!IsFinite(source) || !IsFinite(target) || !FindNearest(&startRef, start.GetPtr(), source, filter))
    {
        InvalidateNavMeshHit(hit);
        return false;
    }
    dtRaycastResult result;
    if (dtStatusFailed(m_NavMeshQuery->raycast(startRef, start.GetPtr(), target.GetPtr(), &filter, &result, nullptr, nullptr, 0)))
    {
        InvalidateNavMeshHit(hit);
        return false;
    }
    const float t = result.t;
    // t is the fraction of the way covered. From x 0 to x 10 with t 0.25 the ray ends at x 2.5 and
    // counts as a hit; with t 1 it got there.
    Vector3f position = start * (1.0f - t) + target * t;
    float height;
    // Interpolating gives a height on the straight line, not on the ground. The polygon's height
    // replaces it if one is found, then the height meshes refine it.
    if (dtStatusSucceed(m_NavMeshQuery->getPolyHeight(result.lastRef, position.GetPtr(), &height)))
        position.y = height;
    m_HeightMeshQuery->SetPositionHeight(position.GetPtr());
    hit->position = position;
    // The result's normal is two-dimensional: its second value is z, and y stays 0.
    hit->normal = Vector3f(result.normal[0], 0.0f, result.normal[1]);
    // Measured from the position passed in, not from its mapped start, so the distance includes
    // the step onto the mesh.
    hit->distance = Magnitude(position - source);
    hit->mask = result.nextRef != 0 ? static_cast<int>(m_NavMesh->getPolyFlags(result.nextRef)) : 0;
    hit->hit = t < 1.0f ? 1 : 0;
    return hit->hit != 0;
}

// Finds the nearest point on the mesh within maxDistance of the position. The search uses a box,
// and the distance test afterwards cuts it down to a sphere.
bool NavMeshManager::SamplePosition(NavMeshHit* hit, const Vector3f& position, const dtQueryFilter& filter, float maxDistance) const
{
    // A NaN limit would pass the distance test below.
    if (m_NavMeshQuery == nullptr || !IsFinite(position) || !std::isfinite(maxDistance) || maxDistance < 0.0f)
    {
        InvalidateNavMeshHit(hit);
        return false;
    }
    const Vector3f extents(maxDistance, maxDistance, maxDistance);
    dtPolyRef ref = 0;
    Vector3f nearest;
    if (dtStatusFailed(m_NavMeshQuery->findNearestPoly(position.GetPtr(), extents.GetPtr(), &filter, &ref, nearest.GetPtr())) || ref == 0)
    {
        InvalidateNavMeshHit(hit);
        return false;
    }
    const float distance = Magnitude(nearest - position);
    // A box with maxDistance 1 also finds a point offset by 0.9 on both x and z, which is 1.27
    // away and is refused here.
    if (distance > maxDistance)
    {
        InvalidateNavMeshHit(hit);
        return false;
    }
    // Only the position is corrected by the height meshes; the distance was taken before and stays
    // that to the polygon itself.
    m_HeightMeshQuery->SetPositionHeight(nearest.GetPtr());
    hit->position = nearest;
    hit->normal = Vector3f::zero;
    hit->distance = distance;
    hit->mask = static_cast<int>(m_NavMesh->getPolyFlags(ref));
    hit->hit = 1;
    return true;
}

// Finds the closest edge seen from the mesh point nearest to the position, so the distance does
// not include the way from the given position onto the mesh.
bool NavMeshManager::DistanceToEdge(NavMeshHit* hit, const Vector3f& position, const dtQueryFilter& filter) const
{
    dtPolyRef ref;
    Vector3f nearest;
    if (!IsFinite(position) || !FindNearest(&ref, nearest.GetPtr(), position, filter))
    {
        InvalidateNavMeshHit(hit);
        return false;
    }
    unsigned int flags = 0;
    // Writes straight into the hit, so a failure has to overwrite all of its fields again.
    if (dtStatusFailed(m_NavMeshQuery->findDistanceToWall(ref, nearest.GetPtr(), &filter, &hit->distance, hit->position.GetPtr(),
                                                          hit->normal.GetPtr(), &flags)))
    {
        InvalidateNavMeshHit(hit);
        return false;
    }
    hit->mask = static_cast<int>(flags);
    hit->hit = 1;
    return true;
}

// Runs a complete path search at once and returns the number of polygons, or 0. If an end point is
// not finite or has no polygon nearby it returns before touching path, so the caller's path then
// keeps its earlier content.
int NavMeshManager::CalculatePolygonPath(NavMeshPath* path, const Vector3f& source, const Vector3f& target, const dtQueryFilter& filter)
{
    if (!IsFinite(source) || !IsFinite(target))
        return 0;
    dtPolyRef endRef, startRef;
    Vector3f end, start;
    if (!FindNearest(&endRef, end.GetPtr(), target, filter) || !FindNearest(&startRef, start.GetPtr(), source, filter))
        return 0;

    // The filter is copied so its area costs can be replaced by the project's; the caller's costs
    // have no effect on the search. Without the area settings every area costs 1.
    dtQueryFilter costs = filter;
    const NavMeshAreas* areas = GetNavMeshAreas();
    for (int i = 0; i < DT_MAX_AREAS; ++i)
        costs.areaCost[i] = areas != nullptr ? areas->GetAreaCost(static_cast<unsigned>(i)) : 1.0f;

    int count = 0;
    dtStatus status = m_NavMeshQuery->initSlicedFindPath(startRef, endRef, start.GetPtr(), end.GetPtr(), &costs);
    if (dtStatusFailed(status))
    {
        path->ReservePolygons(0);
    }
    else
    {
        int done = 0;
        status = m_NavMeshQuery->updateSlicedFindPath(kMaxPathIterations, &done);
        if (dtStatusFailed(status))
        {
            path->ReservePolygons(0);
        }
        else
        {
            status = m_NavMeshQuery->finalizeSlicedFindPath(&count);
            if (dtStatusSucceed(status))
            {
                path->ReservePolygons(count);
                // The array is first opened to its full capacity so getPath has elements to write
                // to. For 33 polygons that is at least 64; the count getPath returns cuts it back
                // below.
                path->SetPolygonCount(path->GetPolygonCapacity());
                status = m_NavMeshQuery->getPath(path->GetPolygonData(), &count, path->GetPolygonCapacity());
                if (dtStatusFailed(status))
                    count = 0;
            }
            else
            {
                count = 0;
            }
        }
    }
    const bool partial = dtStatusDetail(status, DT_PARTIAL_RESULT);
    // The polygon references belong to the mesh as it was at this timestamp, since later tile
    // changes can make them stale.
    path->m_TimeStamp = m_NavMesh->getTimestamp();
    // Reached by failures too, with a count of 0, so a failed search leaves no polygons in the
    // path.
    path->SetPolygonCount(count);
    path->m_SourcePosition = start;
    path->m_TargetPosition = end;
    if (dtStatusFailed(status) || count == 0)
    {
        path->m_Status = kPathInvalid;
        return 0;
    }
    // The last polygon does not hold the wanted target, so the target is moved to the closest
    // point on that polygon. Corners computed from the path then end where it really ends.
    if (partial)
    {
        Vector3f closest;
        if (dtStatusFailed(m_NavMeshQuery->closestPointOnPoly(path->GetPolygonData()[count - 1], end.GetPtr(), closest.GetPtr())))
        {
            path->m_Status = kPathInvalid;
            return 0;
        }
        path->m_TargetPosition = closest;
        path->m_Status = kPathPartial;
        return count;
    }
    path->m_Status = kPathComplete;
    return count;
}

// Turns the polygon corridor into the turning points of the shortest line through it. Returns the
// number of corners written, or 0.
int NavMeshManager::CalculatePathCorners(Vector3f* corners, int capacity, const NavMeshPath& path) const
{
    // Even a straight path has two corners, start and end, so a smaller buffer is refused.
    if (m_NavMeshQuery == nullptr || corners == nullptr || capacity < 2 || path.GetPolygonCount() == 0)
        return 0;
    int count = 0;
    // The corners are written as a plain run of floats from the first element on, which needs
    // Vector3f to be exactly three floats.
    const dtStatus status = m_NavMeshQuery->findStraightPath(path.m_SourcePosition.GetPtr(), path.m_TargetPosition.GetPtr(), path.GetPolygonData(),
                                                             path.GetPolygonCount(), corners[0].GetPtr(), nullptr, nullptr, &count, capacity);
    return dtStatusFailed(status) ? 0 : count;
}

// Exports the mesh as it stands, carved tiles included. The output is emptied first, so without a
// mesh the caller gets empty arrays and no old data.
void NavMeshManager::Triangulate(Triangulation& out) const
{
    out.areas.clear_dealloc();
    out.indices.clear_dealloc();
    out.vertices.clear_dealloc();
    if (m_NavMesh == nullptr)
        return;
    for (int t = 0; t < m_NavMesh->getMaxTiles(); ++t)
    {
        const dtMeshTile* tile = m_NavMesh->getTile(t);
        // The tile array has a fixed size, and unused slots have no header.
        if (tile->header == nullptr)
            continue;
        const dtPolyRef base = m_NavMesh->getPolyRefBase(tile);
        for (int p = 0; p < tile->header->polyCount; ++p)
        {
            const dtPoly& poly = tile->polys[p];
            // Anything with fewer than three corners has no surface to export.
            if (poly.vertCount < 3)
                continue;
            // Each polygon appends its own vertices, shared corners included, so its indices just
            // count on from here.
            const int first = static_cast<int>(out.vertices.size());
            for (int v = 0; v < poly.vertCount; ++v)
            {
                Vector3f vertex(&tile->verts[3 * poly.verts[v]]);
                float height;
                // The polygon's reference is the tile's base with the polygon index in the low
                // bits. If no height is found the vertex keeps its stored one.
                if (dtStatusSucceed(m_NavMeshQuery->getPolyHeight(base | static_cast<dtPolyRef>(p), vertex.GetPtr(), &height)))
                    vertex.y = height;
                out.vertices.push_back(vertex);
            }
            // Splits the convex polygon into a fan around its first corner: five corners give 0 1
            // 2, 0 2 3 and 0 3 4. Each triangle adds one area, so there are three indices per area
            // entry.
            for (int v = 2; v < poly.vertCount; ++v)
            {
                out.indices.push_back(first);
                out.indices.push_back(first + v - 1);
                out.indices.push_back(first + v);
                out.areas.push_back(poly.area);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Registrations

void NavMeshManager::WarnAgentAndObstacle(Vezod::GameObject* owner, bool agentRegistered) const
{
    // The flag says which kind has just registered, so only the other registry is searched. A
    // match only logs a warning; the registration stands.
    bool both = false;
    if (agentRegistered)
    {
        for (const ObstacleEntry& entry : m_Obstacles)
            both = both || entry.obstacle->GetGameObjectPtr() == owner;
    }
    else
    {
        for (NavMeshAgent* agent : m_Agents)
            both = both || agent->GetGameObjectPtr() == owner;
    }
    if (both)
        DebugStringToFile(kAgentAndObstacleWarning, 0, __FILE__, __LINE__, kWarning, owner != nullptr ? owner->GetInstanceID() : 0);
}

// The slot number goes to the caller's index, which has to be the agent's m_ManagerHandle: that is
// the field later removals rewrite.
void NavMeshManager::RegisterAgent(NavMeshAgent& agent, int& index)
{
    index = static_cast<int>(m_Agents.size());
    m_Agents.push_back(&agent);
    WarnAgentAndObstacle(agent.GetGameObjectPtr(), true);
}

void NavMeshManager::UnregisterAgent(int& index)
{
    RemoveDense(m_Agents, index, [](NavMeshAgent* agent, int i) { agent->m_ManagerHandle = i; });
}

// Starts with neither a carving nor a crowd handle. UpdateNavMeshObstacles acquires them when it
// next runs, once it can tell how the obstacle behaves.
void NavMeshManager::RegisterObstacle(NavMeshObstacle& obstacle, int& index)
{
    index = static_cast<int>(m_Obstacles.size());
    m_Obstacles.push_back(ObstacleEntry{&obstacle, -1, dtCrowdHandle()});
    WarnAgentAndObstacle(obstacle.GetGameObjectPtr(), false);
}

void NavMeshManager::UnregisterObstacle(int& index)
{
    if (index >= 0 && index < static_cast<int>(m_Obstacles.size()))
    {
        ObstacleEntry& entry = m_Obstacles[index];
        // Both handles are released before the entry goes, because RemoveDense overwrites it and
        // nobody else knows them.
        if (entry.carvingHandle != -1 && m_CarvingSystem != nullptr)
            m_CarvingSystem->RemoveObstacle(entry.carvingHandle);
        if (entry.crowdHandle.IsValid() && m_CrowdSystem != nullptr)
            m_CrowdSystem->RemoveObstacle(entry.crowdHandle);
        entry.crowdHandle = dtCrowdHandle();
    }
    RemoveDense(m_Obstacles, index, [](ObstacleEntry& entry, int i) { entry.obstacle->m_ManagerHandle = i; });
}

void NavMeshManager::RegisterOffMeshLink(OffMeshLink& link, int& index)
{
    index = static_cast<int>(m_OffMeshLinks.size());
    m_OffMeshLinks.push_back(&link);
}

void NavMeshManager::UnregisterOffMeshLink(int& index)
{
    RemoveDense(m_OffMeshLinks, index, [](OffMeshLink* link, int i) { link->m_ManagerHandle = i; });
}

// ---------------------------------------------------------------------------
// Off-mesh connections

dtPolyRef NavMeshManager::AddOffMeshConnection(const Vector3f& start, const Vector3f& end, int userID, bool bidirectional, unsigned char area)
{
    // Adds a link made at run time, as opposed to one from an asset, and returns 0 if that is not
    // possible. No layer records it, so whoever adds it must also remove it.
    if (m_NavMesh == nullptr || area >= DT_MAX_AREAS)
        return 0;
    dtOffMeshConnectionParams params;
    for (int i = 0; i < 3; ++i)
    {
        params.startPos[i] = start[i];
        params.endPos[i] = end[i];
    }
    params.radius = m_NavMesh->getParams()->walkableRadius;
    params.costModifier = -1.0f;
    params.direction = bidirectional ? 1 : 0;
    params.flags = 1u << area;
    params.area = area;
    params.linkType = 0;
    // Negative instance IDs wrap around to large values. Update casts the same way before
    // comparing, so they still match.
    params.userId = static_cast<unsigned int>(userID);
    return m_NavMesh->addOffMeshConnection(params);
}

void NavMeshManager::RemoveOffMeshConnection(dtPolyRef ref)
{
    if (m_NavMesh != nullptr)
        m_NavMesh->removeOffMeshConnection(ref);
}

void NavMeshManager::SetOffMeshConnectionCostOverride(dtPolyRef ref, float cost)
{
    if (m_NavMesh != nullptr)
        m_NavMesh->setOffMeshConnectionCostModifier(ref, cost);
}

// A connection counts as active while it has any flag bits, since a filter cannot select it
// without them. Switching it on rebuilds the bit from its area, so area 2 alternates between 4 and
// 0.
void NavMeshManager::SetOffMeshConnectionActive(dtPolyRef ref, bool active)
{
    if (m_NavMesh == nullptr)
        return;
    unsigned int flags = 0;
    unsigned char area = 0;
    m_NavMesh->getPolyFlagsAndArea(ref, &flags, &area);
    // Already in the wanted state, so the mesh is left alone.
    if ((flags != 0) == active)
        return;
    m_NavMesh->setOffMeshConnectionFlags(ref, active && area < DT_MAX_AREAS ? 1u << area : 0u);
}

bool NavMeshManager::GetOffMeshConnection(dtPolyRef ref, Vector3f* start, Vector3f* end, float* width) const
{
    // Without a mesh or such a connection the three outputs are left as they were.
    const dtOffMeshConnection* con = m_NavMesh != nullptr ? m_NavMesh->getOffMeshConnection(ref) : nullptr;
    if (con == nullptr)
        return false;
    *start = Vector3f(con->endPoints[0].pos);
    *end = Vector3f(con->endPoints[1].pos);
    *width = con->radius;
    return true;
}

bool NavMeshManager::IsOffMeshConnectionOccupied(dtPolyRef ref) const
{
    return m_CrowdSystem != nullptr && m_CrowdSystem->IsRefOccupied(ref);
}

// ---------------------------------------------------------------------------
// Settings and frame

void NavMeshManager::SetAvoidancePredictionTime(float seconds)
{
    // Negative values and NaN both fail the comparison and become 0.
    m_AvoidancePredictionTime = seconds > 0.0f ? seconds : 0.0f;
    if (m_CrowdSystem != nullptr)
        m_CrowdSystem->setAvoidancePredictionTime(m_AvoidancePredictionTime);
}

void NavMeshManager::SetPathfindingIterationsPerFrame(int iterations)
{
    // Negative budgets become 0. The value is kept here as well, because InitializeCrowdSystem
    // passes it on again.
    m_PathfindingIterationsPerFrame = iterations > 0 ? iterations : 0;
    if (m_CrowdSystem != nullptr)
        m_CrowdSystem->setPathfindingIterationsPerFrame(m_PathfindingIterationsPerFrame);
}

void NavMeshManager::UpdateAllNavMeshAgentCosts(int area, float cost)
{
    // Only the crowd's own filters are changed here; CalculatePolygonPath reads its costs from the
    // area settings on each call.
    if (m_CrowdSystem != nullptr)
        m_CrowdSystem->UpdateFilterCost(area, cost);
}

void NavMeshManager::UpdateCarvingResults()
{
    if (m_CarvingSystem != nullptr)
        m_CarvingSystem->ApplyCarveResults();
}

void NavMeshManager::UpdateOffMeshLinks()
{
    if (IsWorldPlaying())
    {
        for (OffMeshLink* link : m_OffMeshLinks)
            link->UpdateMovedPositions();
    }
    else
    {
        for (OffMeshLink* link : m_OffMeshLinks)
            link->UpdatePositions();
    }
}

// The order matters: carve results first so the step works on the current mesh, then links, then
// agents standing on them, then the crowd.
void NavMeshManager::Update()
{
    if (m_NavMeshQuery == nullptr)
        return;
    UpdateCarvingResults();

    struct OnLink
    {
        int agent;
        unsigned int userID;
    };
    dynamic_array<OnLink> onLinks(kMemTempAlloc);
    // Noted before the links update, because a link that moves gets a new connection and the old
    // reference could no longer be traced back to its owner.
    for (size_t i = 0; i < m_Agents.size(); ++i)
    {
        const dtPolyRef ref = m_Agents[i]->GetInternalAnimationPolyRef();
        unsigned int userID = 0;
        if (ref != 0 && dtStatusSucceed(m_NavMesh->getOffMeshConnectionUserId(ref, &userID)) && userID != 0)
            onLinks.push_back(OnLink{static_cast<int>(i), userID});
    }
    UpdateOffMeshLinks();
    // An agent in the middle of a link that was re-created follows its new connection.
    for (const OnLink& onLink : onLinks)
    {
        for (OffMeshLink* link : m_OffMeshLinks)
        {
            // A link that currently has no connection is passed over, and the agent keeps the
            // reference it had.
            if (static_cast<unsigned int>(link->GetInstanceID()) == onLink.userID && link->GetConnectionRef() != 0)
            {
                m_Agents[onLink.agent]->SetInternalAnimationPolyRef(link->GetConnectionRef());
                break;
            }
        }
    }
    UpdateCrowdSystem();
}

int NavMeshManager::SplitTransformJobs(int agentCount, int* counts)
{
    // Aims at about ten agents per job, up to the fixed limit. No agents still give one job, with
    // a count of 0, and counts needs room for kMaxTransformJobs entries.
    int jobs = agentCount / 10 + 1;
    if (jobs > kMaxTransformJobs)
        jobs = kMaxTransformJobs;
    int remaining = agentCount;
    for (int j = 0; j < jobs; ++j)
    {
        // Dividing what is left by the jobs left spreads the rounding: 25 agents in 3 jobs become
        // 8, 8 and 9, and the counts always add up to the total.
        counts[j] = remaining / (jobs - j);
        remaining -= counts[j];
    }
    return jobs;
}

// Steps the crowd and then copies its result to the Transforms. Nothing happens without agents or
// while time stands still.
void NavMeshManager::UpdateCrowdSystem()
{
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    const int n = static_cast<int>(m_Agents.size());
    // The crowd's velocity stage divides by the time step.
    if (!(dt > 0.0f) || n == 0)
        return;
    // Bound to the mesh whenever one is loaded; its own jobs are complete when
    // it returns.
    if (m_CrowdSystem != nullptr && m_NavMesh != nullptr)
        m_CrowdSystem->update(dt, nullptr, 0);
    WriteBackAgentPoses(dt);
}

// Like SplitTransformJobs, but a job boundary falls only on the start of a group, so no group is
// shared by two jobs. With 25 agents and groups starting at 0, 12 and 20, the shares 8, 8, 9
// become 12, 8, 5.
int NavMeshManager::SplitTransformJobsByGroups(int agentCount, const int* groupStarts, int groupCount, int* counts)
{
    int shares[kMaxTransformJobs];
    const int jobs = SplitTransformJobs(agentCount, shares);
    int jobCount = 0;
    int begin = 0;
    int group = 0;
    int planned = 0;
    for (int j = 0; j < jobs && begin < agentCount; ++j)
    {
        planned += shares[j];
        // The share ends at the first group start at or after its planned end.
        while (group < groupCount && groupStarts[group] < planned)
            ++group;
        const int end = group < groupCount ? groupStarts[group] : agentCount;
        // A group larger than a share swallows the next one. With groups starting at 0 and 20 the
        // first job takes 20, the second share adds nothing and the last job takes 5, so two jobs
        // are returned.
        if (end > begin)
        {
            counts[jobCount++] = end - begin;
            begin = end;
        }
    }
    if (begin < agentCount)
    {
        if (jobCount == 0)
            counts[jobCount++] = 0;
        counts[jobCount - 1] += agentCount - begin;
    }
    return jobCount;
}

// Moves the agents' Transforms in parallel jobs, then sends the change messages from the calling
// thread, since their receivers may do anything, even destroy objects.
void NavMeshManager::WriteBackAgentPoses(float dt)
{
    const int n = static_cast<int>(m_Agents.size());
    if (n == 0)
        return;

    // An agent nested below another agent's Transform reads that Transform
    // (its world pose walks the parents) while the other writes it: such
    // agents go into the job of their outermost agent ancestor, after it.
    // Only when some agent has a parent are the ancestors looked up.
    bool nested = false;
    for (NavMeshAgent* agent : m_Agents)
        nested = nested || static_cast<Transform*>(agent->GetGameObject().QueryComponentTransform())->GetParent() != nullptr;
    dynamic_array<int> order(kMemTempAlloc);
    dynamic_array<int> groupStarts(kMemTempAlloc);
    if (nested)
    {
        struct Owner
        {
            const Transform* transform;
            int agent;
            bool operator<(const Owner& other) const { return transform < other.transform; }
        };
        dynamic_array<Owner> owners(kMemTempAlloc);
        owners.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            owners.push_back(Owner{static_cast<const Transform*>(m_Agents[i]->GetGameObject().QueryComponentTransform()), i});
        // Sorted by address so each ancestor below can be found by binary search instead of a scan
        // over all agents.
        std::sort(owners.begin(), owners.end());
        struct Key
        {
            // Registry index of the outermost agent above this one, or its own if there is none.
            // Agents with the same root form a group.
            int root;
            // Counts the agents above this one; Transforms without an agent in between do not add
            // to it.
            int depth;
            int agent;
        };
        dynamic_array<Key> keys(kMemTempAlloc);
        keys.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
        {
            Key key = {i, 0, i};
            // Walks all the way to the top and overwrites root at each agent found, so the
            // outermost one remains. If agent 1 hangs below agent 2 and that below agent 0, agent
            // 1 ends with root 0 and depth 2.
            for (const Transform* t = static_cast<const Transform*>(m_Agents[i]->GetGameObject().QueryComponentTransform())->GetParent();
                 t != nullptr; t = t->GetParent())
            {
                const Owner probe = {t, 0};
                const Owner* found = std::lower_bound(owners.begin(), owners.end(), probe);
                if (found != owners.end() && found->transform == t)
                {
                    key.root = found->agent;
                    ++key.depth;
                }
            }
            keys.push_back(key);
        }
        // Brings each group together with ancestors ahead of descendants. In the example above the
        // order becomes 0, 2, 1.
        std::stable_sort(keys.begin(), keys.end(),
                         [](const Key& a, const Key& b) { return a.root != b.root ? a.root < b.root : a.depth < b.depth; });
        order.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
        {
            if (i == 0 || keys[i].root != keys[i - 1].root)
                groupStarts.push_back(i);
            order.push_back(keys[i].agent);
        }
    }

    dynamic_array<NavMeshAgent*> ordered(kMemTempAlloc);
    // Without nesting the jobs read the registry directly, and no reordered copy is made.
    NavMeshAgent** agents = m_Agents.data();
    if (nested)
    {
        ordered.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            ordered.push_back(m_Agents[order[i]]);
        agents = ordered.data();
    }
    dynamic_array<Transform*> transforms(kMemTempAlloc);
    dynamic_array<int> masks(kMemTempAlloc);
    // Filled by the jobs. The initial null and 0 mean that there is nothing to announce for an
    // agent.
    transforms.resize_initialized(static_cast<size_t>(n), nullptr);
    masks.resize_initialized(static_cast<size_t>(n), 0);
    int counts[kMaxTransformJobs];
    const int jobs = nested ? SplitTransformJobsByGroups(n, groupStarts.data(), static_cast<int>(groupStarts.size()), counts)
                            : SplitTransformJobs(n, counts);
    // Gives each job consecutive slices of the three arrays: counts of 8, 8 and 9 start at 0, 8
    // and 16.
    int first = 0;
    for (int j = 0; j < jobs; ++j)
    {
        s_infos[j].agents = agents + first;
        s_infos[j].transforms = transforms.data() + first;
        s_infos[j].masks = masks.data() + first;
        s_infos[j].count = counts[j];
        s_infos[j].deltaTime = dt;
        first += counts[j];
    }
    JobFence fence;
    ScheduleJobForEachInternal(fence, &UpdateTransformsGetMessagesMultiThreaded, s_infos, jobs, nullptr);
    // Waiting here keeps the temporary arrays and s_infos valid for as long as a job uses them.
    CompleteFenceInternal(fence);

    // A send can destroy objects whose transforms come later, so they are
    // kept by instance ID and looked up again before each send. The sends go
    // in registry order.
    dynamic_array<int> transformIDs(kMemTempAlloc);
    transformIDs.resize_initialized(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i)
    {
        // Results lie in job order; order[i] leads back to the registry slot. With the order 0, 2,
        // 1 the second result belongs to agent 2.
        const int slot = nested ? order[i] : i;
        if (masks[i] != 0 && transforms[i] != nullptr)
            transformIDs[slot] = transforms[i]->GetInstanceID();
    }
    dynamic_array<int> sendMasks(kMemTempAlloc);
    sendMasks.resize_initialized(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i)
        sendMasks[nested ? order[i] : i] = masks[i];

    // Agents wrote their own poses: they must not hear of them again.
    const bool handler = Vezod::GameObject::HasMessageHandler();
    // Switched off for the whole agent class during the sends. The loop below has no early return,
    // so the callback is always switched on again after it.
    if (handler)
        Vezod::GameObject::GetMessageHandler().SetMessageCallbackEnabled(kTransformChanged.messageID, kNavMeshAgentClassID, false);
    for (int i = 0; i < n; ++i)
    {
        if (transformIDs[i] == 0)
            continue;
        // Null if an earlier send destroyed the object; its message is then dropped.
        Transform* transform = PPtr<Transform>(transformIDs[i]).GetIfLoaded();
        if (transform != nullptr)
            transform->SendTransformChanged(sendMasks[i]);
    }
    if (handler)
        Vezod::GameObject::GetMessageHandler().SetMessageCallbackEnabled(kTransformChanged.messageID, kNavMeshAgentClassID, true);
}

// Decides for each obstacle whether it is cut into the mesh or avoided by the crowd, and moves it
// from one to the other when that changes.
void NavMeshManager::UpdateNavMeshObstacles()
{
    for (ObstacleEntry& entry : m_Obstacles)
    {
        // Comes first because the decisions below ask whether the obstacle is moving.
        entry.obstacle->UpdateState();
        if (m_CarvingSystem != nullptr)
        {
            const bool carves = entry.obstacle->GetCarving() && !entry.obstacle->IsMoving();
            // Acts only on a change: the handle shows whether the obstacle is already with the
            // carving system.
            if (carves && entry.carvingHandle == -1)
                m_CarvingSystem->AddObstacle(*entry.obstacle, entry.carvingHandle);
            else if (!carves && entry.carvingHandle != -1)
                m_CarvingSystem->RemoveObstacle(entry.carvingHandle);
        }
        if (m_CrowdSystem == nullptr)
            continue;
        // A carving obstacle that stands still is in the mesh itself; any
        // other one is avoided by the crowd.
        if (entry.obstacle->GetCarving() && !entry.obstacle->IsMoving())
        {
            if (entry.crowdHandle.IsValid())
                m_CrowdSystem->RemoveObstacle(entry.crowdHandle);
            continue;
        }
        Vector3f centre;
        Vector3f axes[3];
        entry.obstacle->GetWorldCenterAndAxes(centre, axes[0], axes[1], axes[2]);
        const Vector3f extents = entry.obstacle->GetWorldExtents();
        // Out of range (or not finite, which the test also refuses): not avoided.
        if (!FitsCrowd(centre, extents))
        {
            if (entry.crowdHandle.IsValid())
                m_CrowdSystem->RemoveObstacle(entry.crowdHandle);
            continue;
        }
        // The crowd could not take the obstacle, so there is no handle to set a position or shape
        // on.
        if (!entry.crowdHandle.IsValid() && !m_CrowdSystem->AddObstacle(entry.crowdHandle))
            continue;
        Vector3f velocity = entry.obstacle->GetVelocity();
        // An unusable velocity does not exclude the obstacle; it is avoided as if it stood still.
        if (!FitsCrowd(velocity, Vector3f(0, 0, 0)))
            velocity = Vector3f(0, 0, 0);
        m_CrowdSystem->SetObstaclePositionAndVelocity(entry.crowdHandle, centre.GetPtr(), velocity.GetPtr());
        // Shape 0 is handed over as a cylinder, any other value as a box. It is set on every run,
        // so changes of size or rotation reach the crowd.
        if (entry.obstacle->GetShape() == 0)
            m_CrowdSystem->SetObstacleCylinder(entry.crowdHandle, extents.GetPtr(), axes[0].GetPtr(), axes[1].GetPtr(), axes[2].GetPtr());
        else
            m_CrowdSystem->SetObstacleBox(entry.crowdHandle, extents.GetPtr(), axes[0].GetPtr(), axes[1].GetPtr(), axes[2].GetPtr());
    }
}

void NavMeshManager::UpdateCarving()
{
    if (m_CarvingSystem == nullptr)
        return;
    m_CarvingSystem->PrepareCarving();
    m_CarvingSystem->Carve();
    // While playing, the results wait for the next UpdateCarvingResults, at the start of Update or
    // around a load or unload. Otherwise they are applied at once.
    if (!IsWorldPlaying())
        m_CarvingSystem->ApplyCarveResults();
}

void NavMeshManager::UpdatePostScript()
{
    // Obstacles go first, so carving works with those added or removed in this same frame.
    UpdateNavMeshObstacles();
    UpdateCarving();
}

// ---------------------------------------------------------------------------
// Module

void InitializeNavMeshManager()
{
    // A repeated call keeps the existing manager and only sets the callbacks again.
    if (gManager == nullptr)
        gManager = VEZOD_NEW_ALIGNED(NavMeshManager, kMemAI, 16)();
    gPlayerLoopCallbacks.AIUpdate = &AIUpdateForward;
    gPlayerLoopCallbacks.AIUpdatePostScript = &AIUpdatePostScriptForward;
}

void CleanupNavMeshManager()
{
    if (gManager != nullptr)
        VEZOD_DELETE(gManager, kMemAI);
}

// For callers that know the manager exists; it dereferences the pointer without a test. Code that
// may run before initialization uses GetNavMeshManagerPtr and checks for null.
NavMeshManager& GetNavMeshManager()
{
    return *gManager;
}

NavMeshManager* GetNavMeshManagerPtr()
{
    return gManager;
}
