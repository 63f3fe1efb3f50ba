// The navigation agent: the component that moves its game object over the
// navigation mesh. While it is active, enabled and near a loaded mesh it owns
// one agent of the manager's crowd, which does the path following, steering
// and avoidance; the component pushes its settings to that agent, writes the
// simulated position and a turned heading back to its Transform once a frame
// (on a job, without notification), follows Transform changes made by others,
// and answers the scripts' path, query and off-mesh link operations. Almost
// every operation needs the crowd agent: without one it logs that the agent
// is not placed on a mesh, or answers with a fixed value.
#pragma once

#include <cstdint>

#include "Runtime/AI/Detour/DetourCrowd.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"

class NavMeshPath;
class Transform;
struct NavMeshHit;

// The record of an off-mesh link that scripts receive by value.
struct OffMeshLinkData
{
    int32_t m_Valid;
    int32_t m_Activated;
    int32_t m_InstanceID;
    int32_t m_LinkType;
    Vector3f m_StartPos;
    Vector3f m_EndPos;
};
static_assert(sizeof(OffMeshLinkData) == 40, "scripts read the link record in this layout");

// 0 no avoidance; 1 to 4 the crowd's avoidance quality sets.
typedef int ObstacleAvoidanceType;

class NavMeshAgent : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(NavMeshAgent, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    NavMeshAgent(MemLabelId label, ObjectCreationMode mode);
    ~NavMeshAgent() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SmartReset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The manager's calls.
    void AddToCrowdSystem();
    void RemoveFromCrowdSystem();
    void OnNavMeshAdded();
    void UpdateActiveAgentParameters();
    // Writes the simulated pose into the Transform without notification and
    // returns the change mask to send; runs on a job, for distinct agents at once.
    int UpdateTransformGetMessageMask(float deltaTime, Transform** transform);
    void OnTransformChanged(int mask);
    Nav::dtPolyRef GetInternalAnimationPolyRef() const;
    void SetInternalAnimationPolyRef(Nav::dtPolyRef ref);

    void FillAgentParams(Nav::dtCrowdAgentParams& params) const;

    // Settings: each setter stores, clamps and pushes.
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    float GetBaseOffset() const { return m_BaseOffset; }
    void SetBaseOffset(float offset);
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed);
    float GetAngularSpeed() const { return m_AngularSpeed; }
    void SetAngularSpeed(float speed);
    float GetAcceleration() const { return m_Acceleration; }
    void SetAcceleration(float acceleration);
    float GetStoppingDistance() const { return m_StoppingDistance; }
    void SetStoppingDistance(float distance);
    int GetAvoidancePriority() const { return avoidancePriority; }
    void SetAvoidancePriority(int priority);
    unsigned int GetAreaMask() const { return m_WalkableMask; }
    void SetAreaMask(unsigned int mask);
    ObstacleAvoidanceType GetObstacleAvoidanceType() const { return m_ObstacleAvoidanceType; }
    void SetObstacleAvoidanceType(ObstacleAvoidanceType type);
    bool GetAutoTraverseOffMeshLink() const { return m_AutoTraverseOffMeshLink; }
    void SetAutoTraverseOffMeshLink(bool value);
    bool GetAutoBraking() const { return m_AutoBraking; }
    void SetAutoBraking(bool value);
    bool GetAutoRepath() const { return m_AutoRepath; }
    void SetAutoRepath(bool value);
    bool GetUpdatePosition() const { return updatePosition != 0; }
    void SetUpdatePosition(bool value) { updatePosition = value ? 1 : 0; }
    bool GetUpdateRotation() const { return updateRotation != 0; }
    void SetUpdateRotation(bool value);
    // Bit 0 update position, bit 1 update rotation.
    uint8_t GetUpdateFlags() const { return static_cast<uint8_t>(updatePosition | (updateRotation << 1)); }

    // Movement and path.
    bool SetDestination(const Vector3f& target);
    Vector3f GetDestination() const;
    bool SetPath(const NavMeshPath* path);
    void ResetPath();
    void CopyPath(NavMeshPath* path) const;
    int CalculatePolygonPath(const Vector3f& target, NavMeshPath* path);
    Vector3f GetEndPositionOfCurrentPath() const;
    bool Warp(const Vector3f& position);
    void Move(const Vector3f& offset);
    void Stop();
    void Resume();
    Vector3f GetPosition() const;
    void SetPosition(const Vector3f& position);
    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetDesiredVelocity() const;
    Vector3f GetSteeringTarget() const;
    float GetRemainingDistance() const;
    int GetPathStatus() const;
    bool PathPending() const;
    bool HasPath() const;
    bool IsPathStale() const;
    bool IsPathValid() const;
    bool IsPathPartial() const;
    bool IsOnOffMeshLink() const;
    bool IsOnNavMesh() const { return m_AgentHandle.IsValid(); }

    // Spatial queries from the corridor position with the agent's filter.
    bool Raycast(const Vector3f& target, NavMeshHit* hit);
    bool DistanceToEdge(NavMeshHit* hit);
    bool SamplePathPosition(int areaMask, float maxDistance, NavMeshHit* hit);
    unsigned int GetCurrentPolygonMask() const;
    Vector3f GetGroundPosition() const;
    float CalculateScaledRadius() const;
    float CalculateScaledHeight() const;
    void CalculateDimensionScales(float* radiusScale, float* heightScale) const;

    // Off-mesh links.
    bool GetCurrentOffMeshLinkData(OffMeshLinkData* data) const;
    bool GetNextOffMeshLinkData(OffMeshLinkData* data) const;
    bool SetOffMeshLinkDataFlags(OffMeshLinkData* data, Nav::dtPolyRef ref) const;
    void ActivateCurrentOffMeshLink(bool activate);
    void CompleteOffMeshLink();

    // Per-agent area costs.
    void SetAreaCost(unsigned int area, float cost);
    float GetAreaCost(unsigned int area) const;

    // Accessors.
    Nav::dtCrowd* GetCrowdSystem() const;
    const Nav::dtNavMesh* GetInternalNavMesh() const;
    const Nav::dtCrowdAgent* GetInternalAgent() const;
    const Nav::dtQueryFilter* GetFilter() const;
    const Nav::dtCrowdHandle& GetAgentHandle() const { return m_AgentHandle; }
    float GetYaw() const { return m_Yaw; }

    // The index in the manager's agent list; -1 while unregistered.
    int m_ManagerHandle;

private:
    Transform& GetTransform() const;
    void Push();
    void PlaceTransformOnAgent();
    void UpdateRotation(Transform& transform, float deltaTime);
    void PlacementError(const char* operation) const;
    void FitToBounds();

    float m_Radius;
    float m_Height;
    float m_BaseOffset;
    float m_Speed;
    float m_AngularSpeed;
    float m_Yaw;
    float m_Acceleration;
    float m_StoppingDistance;
    Nav::dtCrowdHandle m_AgentHandle;
    int m_DisabledLinkID;
    Nav::dtPolyRef m_DisabledLinkRef;
    ObstacleAvoidanceType m_ObstacleAvoidanceType;
    unsigned int m_WalkableMask;
    int avoidancePriority;
    bool m_AutoTraverseOffMeshLink;
    bool m_AutoBraking;
    bool m_AutoRepath;
    uint8_t updatePosition : 1;
    uint8_t updateRotation : 1;
};
