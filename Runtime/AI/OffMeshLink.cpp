/*
 * Keeps one off-mesh connection in the navigation manager in step with a component's two
 * Transforms, area and flags. Registration with the manager only marks the link for rebuilding;
 * the connection itself is made by Rebuild, on awake, on request, or from UpdateMovedPositions.
 * AddConnection stores the ends and radius that the manager reports back, and HasEndpointsMoved
 * measures later movement against them. A connection reference of 0 stands for no connection
 * throughout, and cost and activation changes go straight to a live connection without rebuilding
 * it.
 */
#include "Runtime/AI/OffMeshLink.h"

#include <cmath>
#include <type_traits>

#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transform.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(OffMeshLink, kObjectClassFlagsNone)

void RegisterClass_OffMeshLink()
{
    RegisterInitializeClassCallback(kOffMeshLinkClassID, &OffMeshLink::RegisterClass, nullptr, nullptr, nullptr);
}

// The infinite end positions make HasEndpointsMoved report a move until real ends have been
// recorded, and the radius of 0.5 serves as tolerance until a connection supplies its own.
OffMeshLink::OffMeshLink(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode),
      m_ManagerHandle(-1),
      m_ConnectionRef(0),
      m_EndPosition(Vector3f::infinityVec),
      m_StartPosition(Vector3f::infinityVec),
      m_LinkRadius(0.5f),
      m_CostOverride(-1.0f),
      m_AreaIndex(0),
      m_AutoUpdatePositions(false),
      m_NeedsRebuild(false),
      m_BiDirectional(true),
      m_Activated(true)
{
}

OffMeshLink::~OffMeshLink() = default;

template<class TransferFunction>
void OffMeshLink::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_AreaIndex, "m_AreaIndex");
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        // The area's earlier name.
        if (transfer.IsOldVersion(2))
            transfer.Transfer(m_AreaIndex, "m_NavMeshLayer");
    }
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_End, "m_End");
    transfer.Transfer(m_CostOverride, "m_CostOverride");
    transfer.Align();
    transfer.Transfer(m_BiDirectional, "m_BiDirectional");
    transfer.Transfer(m_Activated, "m_Activated");
    transfer.Transfer(m_AutoUpdatePositions, "m_AutoUpdatePositions");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(OffMeshLink)

void OffMeshLink::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loaded values may differ from those the connection was made with, so it is made anew.
    // Rebuild does nothing on an inactive or disabled link.
    Rebuild();
}

void OffMeshLink::AddToManager()
{
    // Already registered: a second registration would lose the handle needed to unregister the
    // first.
    if (m_ManagerHandle != -1)
        return;
    if (NavMeshManager* manager = GetNavMeshManagerPtr())
        manager->RegisterOffMeshLink(*this, m_ManagerHandle);
    // The connection is not made here; the next UpdateMovedPositions sees the flag and makes it,
    // whether or not automatic updates are on.
    m_NeedsRebuild = true;
}

void OffMeshLink::RemoveFromManager()
{
    RemoveConnection();
    if (m_ManagerHandle != -1)
    {
        if (NavMeshManager* manager = GetNavMeshManagerPtr())
            manager->UnregisterOffMeshLink(m_ManagerHandle);
        // Reset even when the manager is gone, so that AddToManager can register the link again.
        m_ManagerHandle = -1;
    }
}

bool OffMeshLink::IsUsable() const
{
    return IsAttached() && GetGameObject().IsActive() && GetEnabled();
}

void OffMeshLink::Rebuild()
{
    // An unusable link keeps m_NeedsRebuild set, so a pending rebuild is not lost and happens once
    // the link is usable again.
    if (!IsUsable())
        return;
    RemoveConnection();
    AddConnection();
    m_NeedsRebuild = false;
}

void OffMeshLink::UpdatePositions()
{
    Rebuild();
}

void OffMeshLink::UpdateMovedPositions()
{
    if (m_NeedsRebuild || (m_AutoUpdatePositions && HasEndpointsMoved()))
        Rebuild();
}

// Expects that no connection exists, as Rebuild ensures by removing the old one first:
// m_ConnectionRef is overwritten without being released. A missing end, or area 1, gives no
// connection and no message.
void OffMeshLink::AddConnection()
{
    Transform* end = m_End;
    if (end == nullptr)
        return;
    Transform* start = m_Start;
    if (start == nullptr)
        return;
    if (m_AreaIndex == 1)
        return;
    const Vector3f startPosition = start->GetPosition();
    const Vector3f endPosition = end->GetPosition();
    NavMeshManager* manager = GetNavMeshManagerPtr();
    if (m_AreaIndex >= static_cast<unsigned int>(Nav::DT_MAX_AREAS))
    {
        // No flag bit for it. The ends are recorded so that an automatic
        // update waits for them to move instead of failing every frame.
        DebugStringToFile("Area index out of bounds", 0, __FILE__, __LINE__, kError, GetInstanceID());
        m_StartPosition = startPosition;
        m_EndPosition = endPosition;
        return;
    }
    m_ConnectionRef = manager != nullptr ? manager->AddOffMeshConnection(startPosition, endPosition, GetInstanceID(), m_BiDirectional,
                                                                         static_cast<unsigned char>(m_AreaIndex & 0xFF))
                                         : 0;
    // No manager, or the manager made no connection. The ends are recorded so that automatic
    // updates try again only when one of them moves.
    if (m_ConnectionRef == 0)
    {
        m_StartPosition = startPosition;
        m_EndPosition = endPosition;
        return;
    }
    // The manager cannot be null here, because a reference other than 0 came from it.
    manager->SetOffMeshConnectionCostOverride(m_ConnectionRef, m_CostOverride);
    manager->SetOffMeshConnectionActive(m_ConnectionRef, m_Activated);
    // The ends are read back from the connection, so later movement is measured from what it
    // actually holds, with its own radius as tolerance.
    manager->GetOffMeshConnection(m_ConnectionRef, &m_StartPosition, &m_EndPosition, &m_LinkRadius);
}

void OffMeshLink::RemoveConnection()
{
    if (m_ConnectionRef == 0)
        return;
    if (NavMeshManager* manager = GetNavMeshManagerPtr())
        manager->RemoveOffMeshConnection(m_ConnectionRef);
    // Cleared even without a manager, which also makes a repeated call harmless.
    m_ConnectionRef = 0;
}

void OffMeshLink::OnNavMeshCleanup()
{
    RemoveConnection();
}

bool OffMeshLink::HasEndpointsMoved() const
{
    const Transform* start = m_Start;
    if (start == nullptr)
        return false;
    const Transform* end = m_End;
    if (end == nullptr)
        return false;
    // Squared, to compare without square roots. With a radius of 0.5 the limit is 0.25: an end
    // that moved 0.4 (0.16) stays, one that moved 0.6 (0.36) counts as moved.
    const float limit = m_LinkRadius * m_LinkRadius;
    // Not "greater than": the first comparison with the infinity ends, and a
    // NaN position, count as moved.
    if (!(SqrMagnitude(start->GetPosition() - m_StartPosition) <= limit))
        return true;
    return !(SqrMagnitude(end->GetPosition() - m_EndPosition) <= limit);
}

void OffMeshLink::SetArea(unsigned int area)
{
    if (m_AreaIndex == area)
        return;
    m_AreaIndex = area;
    // The area is handed over only when the connection is created, so a change needs a new one,
    // unlike cost and activation.
    Rebuild();
}

void OffMeshLink::SetCostOverride(float cost)
{
    if (m_CostOverride == cost && !std::isnan(cost))
        return;
    m_CostOverride = cost;
    // Without a connection the value just waits in the member, and AddConnection passes it on.
    if (m_ConnectionRef != 0)
        if (NavMeshManager* manager = GetNavMeshManagerPtr())
            manager->SetOffMeshConnectionCostOverride(m_ConnectionRef, m_CostOverride);
}

void OffMeshLink::SetActivated(bool activated)
{
    if (m_Activated == activated)
        return;
    m_Activated = activated;
    if (m_ConnectionRef != 0)
        if (NavMeshManager* manager = GetNavMeshManagerPtr())
            manager->SetOffMeshConnectionActive(m_ConnectionRef, m_Activated);
}

Transform* OffMeshLink::GetStartTransform() const
{
    return m_Start;
}

Transform* OffMeshLink::GetEndTransform() const
{
    return m_End;
}

void OffMeshLink::SetStartTransform(Transform* transform)
{
    if (static_cast<Transform*>(m_Start) == transform)
        return;
    m_Start = transform;
    // With automatic updates the next UpdateMovedPositions makes the connection again. Without
    // them it keeps its old end until something else rebuilds it, such as UpdatePositions or
    // SetArea.
    m_NeedsRebuild = m_AutoUpdatePositions;
}

void OffMeshLink::SetEndTransform(Transform* transform)
{
    if (static_cast<Transform*>(m_End) == transform)
        return;
    m_End = transform;
    m_NeedsRebuild = m_AutoUpdatePositions;
}

bool OffMeshLink::GetOccupied() const
{
    NavMeshManager* manager = GetNavMeshManagerPtr();
    return manager != nullptr && manager->IsOffMeshConnectionOccupied(m_ConnectionRef);
}
