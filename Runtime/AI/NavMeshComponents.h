// What the navigation manager calls on the agent, obstacle and off-mesh link
// components and on the carving system. The components and the carving land
// later as classes of their own; until then nothing registers, the registries
// stay empty and the manager's carving pointer stays null, and the manager
// only ever reaches them through these operations.
#pragma once

#include <cstdint>

#include "Runtime/AI/Detour/DetourNavMesh.h"
#include "Runtime/Core/Math/Vector3.h"

namespace Vezod
{
class GameObject;
}
class Transform;

class NavMeshAgent
{
public:
    virtual ~NavMeshAgent() {}
    // The game object it is a component of (the registration warning compares them).
    virtual Vezod::GameObject* GetNavMeshOwner() const = 0;
    // Joins the crowd if it is not in it.
    virtual void OnNavMeshAdded() = 0;
    // Leaves the crowd if it is in it.
    virtual void RemoveFromCrowdSystem() = 0;
    // The off-mesh connection being traversed, 0 when none.
    virtual Nav::dtPolyRef GetInternalAnimationPolyRef() const = 0;
    virtual void SetInternalAnimationPolyRef(Nav::dtPolyRef ref) = 0;
    // Writes the simulated pose into its transform without notification, stores
    // the transform in *transform and returns the transform-changed mask to
    // send (0 for none). Runs on a job, for distinct agents at once.
    virtual int UpdateTransformGetMessageMask(float deltaTime, Transform** transform) = 0;

    int m_ManagerIndex = -1;
};

class NavMeshObstacle
{
public:
    virtual ~NavMeshObstacle() {}
    virtual Vezod::GameObject* GetNavMeshOwner() const = 0;
    virtual void OnNavMeshInitialize() = 0;
    virtual void OnNavMeshCleanup() = 0;
    // Refreshes the moving state and the transform snapshot, once a frame.
    virtual void UpdateState() = 0;
    virtual bool GetCarving() const = 0;
    virtual bool IsMoving() const = 0;
    // 0 capsule, 1 box.
    virtual int GetShape() const = 0;
    virtual Vector3f GetVelocity() const = 0;
    virtual Vector3f GetWorldExtents() const = 0;
    virtual void GetWorldCenterAndAxes(Vector3f& centre, Vector3f* axes) const = 0;

    int m_ManagerIndex = -1;
};

class OffMeshLink
{
public:
    virtual ~OffMeshLink() {}
    // The instance ID that its connections carry as user ID.
    virtual int GetNavMeshInstanceID() const = 0;
    // Removes its connection from the mesh and forgets its reference.
    virtual void OnNavMeshCleanup() = 0;
    // Re-creates the connection from the end transforms (when active and enabled).
    virtual void UpdatePositions() = 0;
    // The same, only when an update is pending or the ends moved.
    virtual void UpdateMovedPositions() = 0;
    virtual Nav::dtPolyRef GetConnectionRef() const = 0;

    int m_ManagerIndex = -1;
};

// The carving system: obstacles cut into the tiles they touch on jobs, the
// results swapped in on the main thread.
class NavMeshCarving
{
public:
    virtual ~NavMeshCarving() {}
    // Waits for the running carve jobs and swaps their tiles in.
    virtual void ApplyCarveResults() = 0;
    virtual void SetDirtyLayer(int layerID) = 0;
    virtual void AddObstacle(NavMeshObstacle& obstacle, int& handle) = 0;
    virtual void RemoveObstacle(int& handle) = 0;
    virtual void PrepareCarving() = 0;
    virtual void Carve() = 0;
};
