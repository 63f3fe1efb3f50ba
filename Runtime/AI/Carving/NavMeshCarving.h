// The carving system of the navigation manager: a record for every obstacle
// that carves, the tiles each frame's changes touch (obstacles that moved or
// went, layers loaded since the last time), one carve job per such tile on the
// job system, and on the main thread the results swapped into the mesh
// through the manager's tile services: a carved blob, the baked blob back, or
// no tile. The baked blobs are never changed.
//
// Between Carve and ApplyCarveResults the jobs read the manager's layers, its
// blobs and its bake settings without a lock: every change of the layers
// applies (and so waits for) the running batch first.
#pragma once

#include <set>
#include <vector>

#include "Runtime/AI/NavMeshObstacle.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/AABB.h"

class NavMeshManager;

class NavMeshCarving
{
public:
    struct ObstacleCarveInfo
    {
        NavMeshCarveData carveData;
        MinMaxAABB carvedBounds;
        NavMeshObstacle* obstacle;
        int carveVersion;
    };
    struct CarveDataArrays
    {
        CarveDataArrays() : layerID(0), x(0), y(0), carveData(kMemAI) {}
        int layerID;
        int x;
        int y;
        dynamic_array<NavMeshCarveData> carveData;
    };
    struct CarveResult
    {
        unsigned char* data;
        int dataSize;
        int status;
    };
    // What the jobs of a batch read.
    struct CarveJobInfo
    {
        int count;
        CarveDataArrays* carveDataArrays;
        CarveResult* results;
        const NavMeshManager* manager;
    };

    explicit NavMeshCarving(NavMeshManager& manager);
    ~NavMeshCarving();
    NavMeshCarving(const NavMeshCarving&) = delete;
    NavMeshCarving& operator=(const NavMeshCarving&) = delete;

    void AddObstacle(NavMeshObstacle& obstacle, int& handle);
    void RemoveObstacle(int& handle);
    void SetDirtyLayer(int layerID);
    void PrepareCarving();
    // 0 the tile is not affected, 1 restore it, 2 carve it.
    int CollectCarveDataAndOperation(CarveDataArrays& entry, const MinMaxAABB& tileBounds, const dynamic_array<MinMaxAABB>& moved) const;
    void Carve();
    void ApplyCarveResults();
    static void CarveJobMultithreaded(CarveJobInfo* info, unsigned index);
    static bool CompareCarveData(const NavMeshCarveData& a, const NavMeshCarveData& b);

    // For tests and tools: the batch prepared, and the records.
    const std::vector<CarveDataArrays>& GetCarveDataArrays() const { return m_CarveDataArrays; }
    const dynamic_array<CarveResult>& GetCarveResults() const { return m_CarveResults; }
    const dynamic_array<ObstacleCarveInfo>& GetObstacleInfo() const { return m_ObstacleInfo; }
    bool IsBatchPending() const { return m_CarveFence.HoldsWork(); }

private:
    void FreeUnappliedBlobs();

    NavMeshManager& m_Manager;
    JobFence m_CarveFence;
    dynamic_array<ObstacleCarveInfo> m_ObstacleInfo;
    dynamic_array<int> m_FreeObstacleInfo;
    dynamic_array<MinMaxAABB> m_DirtyBounds;
    std::set<int> m_DirtyLayers;
    std::vector<CarveDataArrays> m_CarveDataArrays;
    dynamic_array<CarveResult> m_CarveResults;
    // Per system: the jobs of this system's batch read it.
    CarveJobInfo m_Info;
};
