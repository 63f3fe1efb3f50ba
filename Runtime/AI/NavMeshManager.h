// The navigation manager: one combined tiled mesh holding the tiles of every
// loaded navigation data asset, each asset a layer whose ID is the tiles' third
// coordinate; its query, height query, crowd and carving systems; the
// registries of agents, obstacles and off-mesh links; the queries; and the two
// frame steps around the scripts' update.
//
// The mesh references the assets' tile blobs in place, so an asset stays alive
// while its layer is loaded (it purges itself when destroyed). Carve jobs read
// the layers across a frame, so every change of the layers first applies the
// finished carve results.
#pragma once

#include <map>
#include <set>

#include "Runtime/AI/Detour/DetourCrowd.h"
#include "Runtime/AI/Detour/DetourNavMesh.h"
#include "Runtime/AI/Detour/DetourNavMeshQuery.h"
#include "Runtime/AI/NavMeshComponents.h"
#include "Runtime/AI/NavMeshData.h"
#include "Runtime/AI/NavMeshPath.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector3.h"

class HeightMeshQuery;

struct TileLocation
{
    MinMaxAABB bounds;
    int x;
    int y;
    int layerID;
};

class NavMeshManager
{
public:
    struct TilePosition
    {
        int x;
        int y;
    };
    struct LayerData
    {
        const NavMeshData* m_Data = nullptr;
        dynamic_array<TilePosition> m_TilePositions;
        dynamic_array<Nav::dtPolyRef> m_OffMeshConnections;
    };
    struct ObstacleEntry
    {
        NavMeshObstacle* obstacle;
        int carvingHandle;
        Nav::dtCrowdHandle crowdHandle;
    };
    struct Triangulation
    {
        dynamic_array<int> areas;
        dynamic_array<int> indices;
        dynamic_array<Vector3f> vertices;
    };
    // One job's share of the pose write-back.
    struct UpdateTransformGetMessagesInfo
    {
        NavMeshAgent** agents;
        Transform** transforms;
        int* masks;
        int count;
        float deltaTime;
    };
    static const int kMaxTransformJobs = 16;

    NavMeshManager();
    ~NavMeshManager();
    NavMeshManager(const NavMeshManager&) = delete;
    NavMeshManager& operator=(const NavMeshManager&) = delete;

    // Loading (0 on failure).
    int LoadData(const NavMeshData* data);
    void UnloadData(int layerID);
    void PurgeData(const NavMeshData* data);
    void Cleanup();
    bool TileDataConforms(const NavMeshData* data) const;
    void GetReferencedInstanceIDs(std::set<int>& ids) const;

    // Tile services for the carving system.
    void GetSourceTileDataBounds(dynamic_array<TileLocation>& out) const;
    const NavMeshTileData* GetSourceTileDataAt(int layerID, int x, int y) const;
    void RemoveTileAt(int layerID, int x, int y);
    void RestoreTileAt(int layerID, int x, int y);
    // The mesh takes the blob over (it came from dtAlloc); a refused blob is freed at once.
    void AddTile(unsigned char* blob, int size, int layerID);

    void InitializeNavMeshSystems(const NavMeshData* data);
    bool InitializeCrowdSystem(float maxAgentRadius);
    void InitializeCarvingSystem();
    void CleanupWithError(const char* reason);

    // Queries.
    bool Raycast(NavMeshHit* hit, const Vector3f& source, const Vector3f& target, const Nav::dtQueryFilter& filter) const;
    bool SamplePosition(NavMeshHit* hit, const Vector3f& position, const Nav::dtQueryFilter& filter, float maxDistance) const;
    bool DistanceToEdge(NavMeshHit* hit, const Vector3f& position, const Nav::dtQueryFilter& filter) const;
    bool MapPosition(Nav::dtPolyRef* ref, Vector3f* mapped, const Vector3f& position, const Vector3f& extents,
                     const Nav::dtQueryFilter& filter) const;
    int CalculatePolygonPath(NavMeshPath* path, const Vector3f& source, const Vector3f& target, const Nav::dtQueryFilter& filter);
    int CalculatePathCorners(Vector3f* corners, int capacity, const NavMeshPath& path) const;
    void Triangulate(Triangulation& out) const;

    // Registrations (index: the component's registry index, -1 when not registered).
    void RegisterAgent(NavMeshAgent& agent, int& index);
    void UnregisterAgent(int& index);
    void RegisterObstacle(NavMeshObstacle& obstacle, int& index);
    void UnregisterObstacle(int& index);
    void RegisterOffMeshLink(OffMeshLink& link, int& index);
    void UnregisterOffMeshLink(int& index);

    // Off-mesh connections of link components.
    Nav::dtPolyRef AddOffMeshConnection(const Vector3f& start, const Vector3f& end, int userID, bool bidirectional, unsigned char area);
    void RemoveOffMeshConnection(Nav::dtPolyRef ref);
    void SetOffMeshConnectionCostOverride(Nav::dtPolyRef ref, float cost);
    void SetOffMeshConnectionActive(Nav::dtPolyRef ref, bool active);
    bool GetOffMeshConnection(Nav::dtPolyRef ref, Vector3f* start, Vector3f* end, float* width) const;
    bool IsOffMeshConnectionOccupied(Nav::dtPolyRef ref) const;

    // Settings and frame.
    void SetAvoidancePredictionTime(float seconds);
    float GetAvoidancePredictionTime() const { return m_AvoidancePredictionTime; }
    void SetPathfindingIterationsPerFrame(int iterations);
    int GetPathfindingIterationsPerFrame() const { return m_PathfindingIterationsPerFrame; }
    void UpdateAllNavMeshAgentCosts(int area, float cost);
    void Update();
    void UpdatePostScript();
    void UpdateCrowdSystem();
    // The agents write their poses on jobs (SplitTransformJobs), then the
    // transforms, found again by instance ID, send their changes.
    void WriteBackAgentPoses(float deltaTime);
    void UpdateNavMeshObstacles();
    void UpdateOffMeshLinks();
    void UpdateCarving();
    void UpdateCarvingResults();
    void NotifyNavMeshCleanup();

    // The consecutive shares of n agents over min(n / 10 + 1, 16) jobs; the
    // number of jobs.
    static int SplitTransformJobs(int agentCount, int* counts);

    const NavMeshParams& GetNavMeshParams() const { return m_NavMeshParams; }
    const Nav::dtNavMesh* GetInternalNavMesh() const { return m_NavMesh; }
    const Nav::dtNavMeshQuery* GetInternalNavMeshQuery() const { return m_NavMeshQuery; }
    const HeightMeshQuery* GetHeightMeshQuery() const { return m_HeightMeshQuery; }
    // Null until the first navigation data is loaded; it then lives as long
    // as the manager.
    Nav::dtCrowd* GetCrowdSystem() const { return m_CrowdSystem; }
    const Vector3f& GetQueryExtents() const { return m_QueryExtents; }
    const std::map<int, LayerData>& GetLayers() const { return m_Layers; }
    int GetAgentCount() const { return static_cast<int>(m_Agents.size()); }
    int GetObstacleCount() const { return static_cast<int>(m_Obstacles.size()); }
    int GetOffMeshLinkCount() const { return static_cast<int>(m_OffMeshLinks.size()); }
    const ObstacleEntry& GetObstacleEntry(int index) const { return m_Obstacles[index]; }
    // For the carving system once it lands, and for tests of the seam.
    void SetCarvingSystem(NavMeshCarving* carving) { m_CarvingSystem = carving; }

private:
    int LoadDataInternal(const NavMeshData* data);
    bool FindNearest(Nav::dtPolyRef* ref, float* nearest, const Vector3f& position, const Nav::dtQueryFilter& filter) const;
    void WarnAgentAndObstacle(Vezod::GameObject* owner, bool agentRegistered) const;

    NavMeshParams m_NavMeshParams;
    Vector3f m_QueryExtents;
    float m_AvoidancePredictionTime;
    int m_PathfindingIterationsPerFrame;
    dynamic_array<NavMeshAgent*> m_Agents;
    dynamic_array<ObstacleEntry> m_Obstacles;
    dynamic_array<OffMeshLink*> m_OffMeshLinks;
    Nav::dtCrowd* m_CrowdSystem;
    NavMeshCarving* m_CarvingSystem;
    Nav::dtNavMesh* m_NavMesh;
    Nav::dtNavMeshQuery* m_NavMeshQuery;
    HeightMeshQuery* m_HeightMeshQuery;
    int m_NextLayerID;
    std::map<int, LayerData> m_Layers;

    static UpdateTransformGetMessagesInfo s_infos[kMaxTransformJobs];
};

// The avoidance quality sets 1 to 4 of a crowd, from its set 0 with finer
// sampling as they go up (set 0 stays as it is).
void InitializeCrowdAvoidanceQualities(Nav::dtCrowd& crowd);

// The module: the one manager and the two player-loop hooks.
void InitializeNavMeshManager();
void CleanupNavMeshManager();
NavMeshManager& GetNavMeshManager();
NavMeshManager* GetNavMeshManagerPtr();
