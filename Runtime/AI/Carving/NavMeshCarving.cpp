#include "Runtime/AI/Carving/NavMeshCarving.h"

#include <algorithm>

#include "Runtime/AI/Carving/CarveNavMeshTile.h"
#include "Runtime/AI/Detour/DetourAlloc.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Math/Intersection.h"

namespace
{
// The value the carve jobs are scheduled with.
const int kCarveJobPriority = 1;

void CarveJob(void* userData, unsigned index)
{
    NavMeshCarving::CarveJobMultithreaded(static_cast<NavMeshCarving::CarveJobInfo*>(userData), index);
}
}  // namespace

NavMeshCarving::NavMeshCarving(NavMeshManager& manager)
    : m_Manager(manager),
      m_ObstacleInfo(kMemDynamicArray),
      m_FreeObstacleInfo(kMemDynamicArray),
      m_DirtyBounds(kMemDynamicArray),
      m_CarveResults(kMemDynamicArray),
      m_Info{0, nullptr, nullptr, &manager}
{
}

NavMeshCarving::~NavMeshCarving()
{
    if (m_CarveFence.HoldsWork())
        CompleteFenceInternal(m_CarveFence);
    FreeUnappliedBlobs();
}

// Blobs of a batch that is never applied belong to nobody but the results.
void NavMeshCarving::FreeUnappliedBlobs()
{
    for (CarveResult& result : m_CarveResults)
    {
        if (result.data != nullptr)
            Nav::dtFree(result.data);
        result.data = nullptr;
    }
}

void NavMeshCarving::AddObstacle(NavMeshObstacle& obstacle, int& handle)
{
    if (!m_FreeObstacleInfo.empty())
    {
        handle = m_FreeObstacleInfo.back();
        m_FreeObstacleInfo.pop_back();
    }
    else
    {
        handle = static_cast<int>(m_ObstacleInfo.size());
        m_ObstacleInfo.emplace_back();
    }
    ObstacleCarveInfo& info = m_ObstacleInfo[static_cast<size_t>(handle)];
    info.carveData = NavMeshCarveData();
    info.carvedBounds = MinMaxAABB();
    info.obstacle = &obstacle;
    info.carveVersion = -1;
}

void NavMeshCarving::RemoveObstacle(int& handle)
{
    if (handle < 0 || handle >= static_cast<int>(m_ObstacleInfo.size()))
    {
        handle = -1;
        return;
    }
    ObstacleCarveInfo& info = m_ObstacleInfo[static_cast<size_t>(handle)];
    info.obstacle = nullptr;
    m_DirtyBounds.push_back(info.carvedBounds);
    m_FreeObstacleInfo.push_back(handle);
    handle = -1;
}

void NavMeshCarving::SetDirtyLayer(int layerID)
{
    m_DirtyLayers.insert(layerID);
}

void NavMeshCarving::PrepareCarving()
{
    bool live = false;
    for (const ObstacleCarveInfo& info : m_ObstacleInfo)
        live = live || info.obstacle != nullptr;
    if (!live && m_DirtyBounds.empty())
        return;

    dynamic_array<MinMaxAABB> moved(kMemTempAlloc);
    for (ObstacleCarveInfo& info : m_ObstacleInfo)
    {
        if (info.obstacle == nullptr || info.obstacle->GetVersion() == info.carveVersion)
            continue;
        info.carveVersion = info.obstacle->GetVersion();
        m_DirtyBounds.push_back(info.carvedBounds);
        info.obstacle->GetCarveData(info.carveData);
        // An obstacle on a transform that is not finite carves nothing: its
        // record would not sort, and its bounds would touch everything or nothing.
        if (IsCarveDataFinite(info.carveData))
            info.carvedBounds = info.carveData.bounds;
        else
            info.carvedBounds = MinMaxAABB();
        moved.push_back(info.carvedBounds);
    }
    if (moved.empty() && m_DirtyBounds.empty() && m_DirtyLayers.empty())
        return;

    const NavMeshParams& params = m_Manager.GetNavMeshParams();
    const float r = 1.415f * params.walkableRadius;
    const float h = params.walkableHeight;
    dynamic_array<TileLocation> tiles(kMemTempAlloc);
    m_Manager.GetSourceTileDataBounds(tiles);
    for (const TileLocation& tile : tiles)
    {
        Vector3f lo = tile.bounds.GetMin(), hi = tile.bounds.GetMax();
        lo.x -= r;
        lo.z -= r;
        hi.x += r;
        hi.z += r;
        hi.y += h;
        const MinMaxAABB box(lo, hi);
        CarveDataArrays entry;
        entry.layerID = tile.layerID;
        entry.x = tile.x;
        entry.y = tile.y;
        if (m_DirtyLayers.count(tile.layerID) == 0)
        {
            if (CollectCarveDataAndOperation(entry, box, moved) != 0)
                m_CarveDataArrays.push_back(entry);
            continue;
        }
        for (const ObstacleCarveInfo& info : m_ObstacleInfo)
            if (info.obstacle != nullptr && IntersectAABBAABB(info.carvedBounds, box))
                entry.carveData.push_back(info.carveData);
        if (!entry.carveData.empty())
            m_CarveDataArrays.push_back(entry);
    }
    m_CarveResults.resize_initialized(m_CarveDataArrays.size(), CarveResult{nullptr, 0, 0});
    m_DirtyLayers.clear();
    m_DirtyBounds.clear();
}

int NavMeshCarving::CollectCarveDataAndOperation(CarveDataArrays& entry, const MinMaxAABB& tileBounds, const dynamic_array<MinMaxAABB>& moved) const
{
    bool dirty = false;
    for (const MinMaxAABB& bounds : m_DirtyBounds)
        if (IntersectAABBAABB(bounds, tileBounds))
        {
            dirty = true;
            break;
        }
    bool touched = dirty;
    for (size_t i = 0; i < moved.size() && !touched; ++i)
        touched = IntersectAABBAABB(moved[i], tileBounds);
    if (!touched)
        return 0;
    for (const ObstacleCarveInfo& info : m_ObstacleInfo)
        if (info.obstacle != nullptr && IntersectAABBAABB(info.carvedBounds, tileBounds))
            entry.carveData.push_back(info.carveData);
    if (!entry.carveData.empty())
        return 2;
    return dirty ? 1 : 0;
}

void NavMeshCarving::Carve()
{
    if (m_CarveDataArrays.empty())
        return;
    m_Info.count = static_cast<int>(m_CarveDataArrays.size());
    m_Info.carveDataArrays = m_CarveDataArrays.data();
    m_Info.results = m_CarveResults.data();
    m_Info.manager = &m_Manager;
    ScheduleJobForEachInternal(m_CarveFence, &CarveJob, &m_Info, m_Info.count, nullptr, kCarveJobPriority);
}

void NavMeshCarving::CarveJobMultithreaded(CarveJobInfo* info, unsigned index)
{
    CarveResult& result = info->results[index];
    result = CarveResult{nullptr, 0, kCarveStatusFailed};
    CarveDataArrays& entry = info->carveDataArrays[index];
    const NavMeshTileData* source = info->manager->GetSourceTileDataAt(entry.layerID, entry.x, entry.y);
    if (source == nullptr || source->m_MeshData.empty() || source->m_MeshData.size() > 0x7fffffffu)
        return;
    std::sort(entry.carveData.begin(), entry.carveData.end(), &CompareCarveData);
    const NavMeshParams& params = info->manager->GetNavMeshParams();
    result.status = CarveNavMeshTile(&result.data, &result.dataSize, source->m_MeshData.data(), static_cast<int>(source->m_MeshData.size()),
                                     entry.carveData.size(), entry.carveData.data(), params.walkableHeight, params.walkableRadius, params.tileSize);
}

bool NavMeshCarving::CompareCarveData(const NavMeshCarveData& a, const NavMeshCarveData& b)
{
    if (a.position.x != b.position.x)
        return a.position.x < b.position.x;
    if (a.position.z != b.position.z)
        return a.position.z < b.position.z;
    if (a.position.y != b.position.y)
        return a.position.y < b.position.y;
    return SqrMagnitude(a.extents) > SqrMagnitude(b.extents);
}

void NavMeshCarving::ApplyCarveResults()
{
    if (m_CarveFence.HoldsWork())
        CompleteFenceInternal(m_CarveFence);
    NavMeshManager& manager = m_Manager;
    for (size_t i = 0; i < m_CarveDataArrays.size(); ++i)
    {
        const CarveDataArrays& entry = m_CarveDataArrays[i];
        CarveResult& result = m_CarveResults[i];
        if (result.status == kCarveStatusRestore)
        {
            manager.RestoreTileAt(entry.layerID, entry.x, entry.y);
        }
        else
        {
            manager.RemoveTileAt(entry.layerID, entry.x, entry.y);
            if (result.status == kCarveStatusCarved && result.data != nullptr && result.dataSize > 0)
                manager.AddTile(result.data, result.dataSize, entry.layerID);
            else if (result.data != nullptr)
                Nav::dtFree(result.data);
        }
        result.data = nullptr;
    }
    m_CarveDataArrays.clear();
    m_CarveResults.clear_dealloc();
}
