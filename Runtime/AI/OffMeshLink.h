// The off-mesh link component: joins two points of the navigation mesh that
// no walkable polygons join, given by two Transforms. While active and
// enabled it owns one off-mesh connection of the mesh, made through the
// navigation manager from the two Transforms' positions with its area,
// direction, cost override and activation. The connection is made again when
// asked, when the area changes and, with automatic updates, when an end moved
// farther than the connection's radius.
#pragma once

#include "Runtime/AI/Detour/DetourNavMesh.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class Transform;

class OffMeshLink : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(OffMeshLink, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    OffMeshLink(MemLabelId label, ObjectCreationMode mode);
    ~OffMeshLink() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Nothing of its own to reset (the base's enabled flag is).
    void Reset() override { Super::Reset(); }
    void SmartReset() override { Super::SmartReset(); }
    void AddToManager() override;
    void RemoveFromManager() override;

    // The manager's calls.
    void UpdatePositions();
    void UpdateMovedPositions();
    void OnNavMeshCleanup();
    void AddConnection();
    void RemoveConnection();
    bool HasEndpointsMoved() const;

    unsigned int GetArea() const { return m_AreaIndex; }
    void SetArea(unsigned int area);
    float GetCostOverride() const { return m_CostOverride; }
    void SetCostOverride(float cost);
    bool GetActivated() const { return m_Activated; }
    void SetActivated(bool activated);
    bool GetBiDirectional() const { return m_BiDirectional; }
    void SetBiDirectional(bool value) { m_BiDirectional = value; }
    bool GetAutoUpdatePositions() const { return m_AutoUpdatePositions; }
    void SetAutoUpdatePositions(bool value) { m_AutoUpdatePositions = value; }
    Transform* GetStartTransform() const;
    void SetStartTransform(Transform* transform);
    Transform* GetEndTransform() const;
    void SetEndTransform(Transform* transform);
    bool GetOccupied() const;

    Nav::dtPolyRef GetConnectionRef() const { return m_ConnectionRef; }
    bool GetNeedsRebuild() const { return m_NeedsRebuild; }
    const Vector3f& GetStartPosition() const { return m_StartPosition; }
    const Vector3f& GetEndPosition() const { return m_EndPosition; }
    float GetLinkRadius() const { return m_LinkRadius; }

    // The index in the manager's link list; -1 while unregistered.
    int m_ManagerHandle;

private:
    bool IsUsable() const;
    void Rebuild();

    Nav::dtPolyRef m_ConnectionRef;
    PPtr<Transform> m_Start;
    PPtr<Transform> m_End;
    Vector3f m_EndPosition;
    Vector3f m_StartPosition;
    float m_LinkRadius;
    float m_CostOverride;
    unsigned int m_AreaIndex;
    bool m_AutoUpdatePositions;
    bool m_NeedsRebuild;
    bool m_BiDirectional;
    bool m_Activated;
};
