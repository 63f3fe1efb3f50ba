// The carving system: obstacles cut into the tiles they touch on jobs, the
// results swapped in on the main thread. Until it lands the manager's carving
// pointer stays null and every carving step tests for it.
#pragma once

class NavMeshObstacle;

class NavMeshCarving
{
public:
    virtual ~NavMeshCarving() {}
    virtual void ApplyCarveResults() = 0;
    virtual void SetDirtyLayer(int layerID) = 0;
    virtual void AddObstacle(NavMeshObstacle& obstacle, int& handle) = 0;
    virtual void RemoveObstacle(int& handle) = 0;
    virtual void PrepareCarving() = 0;
    virtual void Carve() = 0;
};
