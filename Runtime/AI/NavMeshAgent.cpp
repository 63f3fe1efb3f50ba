/*
 * Ties a component to its agent in the navigation crowd. Settings are stored here, clamped by
 * CheckConsistency and copied to the crowd by Push; the crowd does the moving, and
 * UpdateTransformGetMessageMask writes the result back to the Transform. m_AgentHandle is the
 * shared state that matters most: it is valid between AddToCrowdSystem and RemoveFromCrowdSystem,
 * and movement, path and link methods check it or GetInternalAgent first. The crowd works with the
 * point on the ground, while the Transform sits m_BaseOffset above it, so positions are converted
 * whenever they cross. Non-finite values are kept from the crowd at these crossings.
 */
#include "Runtime/AI/NavMeshAgent.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/AI/NavMeshAreas.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshPath.h"
#include "Runtime/AI/OffMeshLink.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/GameObjectBounds.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"

using namespace Nav;

VEZOD_IMPLEMENT_OBJECT_CLASS(NavMeshAgent, kObjectClassFlagsNone)

namespace
{
// Marks the yaw as unknown, so that UpdateRotation reads it from the Transform again.
// GetRemainingDistance also returns it as its infinite distance.
const float kInfiniteYaw = std::numeric_limits<float>::infinity();
// Radius and height stay above zero even when a setting or the Transform's scale is zero.
const float kMinimumSize = 0.00001f;
const float kMaximumSpeed = 1e15f;
// The largest radius the crowd receives: avoidance and collision square sums
// of radii and distances, which overflow to infinity past about 1.8e19 and
// then turn this agent's and its neighbours' positions to NaN. The bound is the
// reach the crowd allows an avoided obstacle (NavMeshManager).
const float kMaximumRadius = 1e9f;
const float kTwoPi = 6.2831855f;
const float kPi = 3.1415927f;

// The message's integer is the mask of what changed, which OnTransformChanged tests bit by bit.
void OnTransformChangedMessage(void* receiver, int, MessageData& data)
{
    static_cast<NavMeshAgent*>(static_cast<Object*>(receiver))->OnTransformChanged(data.GetInt());
}

// At least the floor; NaN becomes the floor too (it would reach the crowd
// and from there every Transform it writes).
float AtLeast(float value, float floor)
{
    return value >= floor ? value : floor;
}

NavMeshManager* Manager()
{
    return GetNavMeshManagerPtr();
}

// A value a script hands the agent that is not a finite number (NaN, an
// infinity) is refused where it enters, with an error: in the crowd one
// agent's NaN spreads to its neighbours through avoidance.
bool RefusedAsNotFinite(const char* what, float value)
{
    if (IsFinite(value))
        return false;
    ErrorString(Format("NavMeshAgent.%s must be a finite number; %f is ignored.", what, value).c_str());
    return true;
}

bool RefusedAsNotFinite(const char* what, const Vector3f& value)
{
    if (IsFinite(value))
        return false;
    ErrorString(Format("NavMeshAgent.%s must be a finite point; (%f, %f, %f) is ignored.", what, value.x, value.y, value.z).c_str());
    return true;
}

// The link queries clear their output before anything else, so a caller that ignores a false
// result reads zeros and not an earlier link.
void ClearLinkData(OffMeshLinkData* data)
{
    data->m_Valid = 0;
    data->m_Activated = 0;
    data->m_InstanceID = 0;
    data->m_LinkType = 0;
    data->m_StartPos = Vector3f::zero;
    data->m_EndPos = Vector3f::zero;
}
}  // namespace

void RegisterClass_NavMeshAgent()
{
    RegisterInitializeClassCallback(kNavMeshAgentClassID, &NavMeshAgent::RegisterClass, &NavMeshAgent::InitializeClass, nullptr,
                                    &NavMeshAgent::CleanupClass);
}

void NavMeshAgent::InitializeClass()
{
    Vezod::GameObject::RegisterMessageHandler(kNavMeshAgentClassID, kTransformChanged, &OnTransformChangedMessage, kMessageParameterInt);
}

// These defaults are repeated in Reset, and the two lists have to be changed together. The handle
// of -1 means not registered with the manager.
NavMeshAgent::NavMeshAgent(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode),
      m_ManagerHandle(-1),
      m_Radius(0.5f),
      m_Height(2.0f),
      m_BaseOffset(0.0f),
      m_Speed(3.5f),
      m_AngularSpeed(120.0f),
      m_Yaw(kInfiniteYaw),
      m_Acceleration(8.0f),
      m_StoppingDistance(0.0f),
      m_DisabledLinkID(0),
      m_DisabledLinkRef(0),
      m_ObstacleAvoidanceType(4),
      m_WalkableMask(0xFFFFFFFFu),
      avoidancePriority(50),
      m_AutoTraverseOffMeshLink(true),
      m_AutoBraking(true),
      m_AutoRepath(true),
      updatePosition(1),
      updateRotation(1)
{
}

NavMeshAgent::~NavMeshAgent() = default;

// The order and the names define the stored layout. The alignment after the three flags pads the
// data so that m_Height starts on a boundary. Yaw, the disabled link and the two update switches
// are runtime state and are not stored.
template<class TransferFunction>
void NavMeshAgent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Acceleration, "m_Acceleration");
    transfer.Transfer(avoidancePriority, "avoidancePriority");
    transfer.Transfer(m_AngularSpeed, "m_AngularSpeed");
    transfer.Transfer(m_StoppingDistance, "m_StoppingDistance");
    transfer.Transfer(m_AutoTraverseOffMeshLink, "m_AutoTraverseOffMeshLink");
    transfer.Transfer(m_AutoBraking, "m_AutoBraking");
    transfer.Transfer(m_AutoRepath, "m_AutoRepath");
    transfer.Align();
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_BaseOffset, "m_BaseOffset");
    transfer.Transfer(m_WalkableMask, "m_WalkableMask");
    transfer.Transfer(m_ObstacleAvoidanceType, "m_ObstacleAvoidanceType");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(NavMeshAgent)

void NavMeshAgent::Reset()
{
    // The manager and crowd handles are left alone: a reset changes settings, not the agent's
    // registration.
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 2.0f;
    m_BaseOffset = 0.0f;
    m_Speed = 3.5f;
    m_AngularSpeed = 120.0f;
    m_Yaw = kInfiniteYaw;
    m_Acceleration = 8.0f;
    m_StoppingDistance = 0.0f;
    m_DisabledLinkID = 0;
    m_DisabledLinkRef = 0;
    m_ObstacleAvoidanceType = 4;
    m_WalkableMask = 0xFFFFFFFFu;
    avoidancePriority = 50;
    m_AutoTraverseOffMeshLink = true;
    m_AutoBraking = true;
    m_AutoRepath = true;
    updatePosition = 1;
    updateRotation = 1;
}

// Brings the settings into the ranges the crowd is given. Push and AddToCrowdSystem run it before
// they copy the settings, so setters may store a raw value first.
void NavMeshAgent::CheckConsistency()
{
    Super::CheckConsistency();
    // FillAgentParams relies on 0 to 99 here, as it subtracts the value from 99 and stores the
    // result in an unsigned char.
    avoidancePriority = std::min(std::max(avoidancePriority, 0), 99);
    // The floor is applied first, since it is the step that replaces NaN; std::min with NaN as its
    // first argument would return the NaN.
    m_Speed = std::min(AtLeast(m_Speed, 0.0f), kMaximumSpeed);
    m_StoppingDistance = AtLeast(m_StoppingDistance, 0.0f);
    m_Acceleration = AtLeast(m_Acceleration, 0.0f);
    m_AngularSpeed = AtLeast(m_AngularSpeed, 0.0f);
    m_Height = AtLeast(m_Height, kMinimumSize);
    m_Radius = std::min(AtLeast(m_Radius, kMinimumSize), kMaximumRadius);
    // The offset places the Transform: one that is not finite would put it at NaN.
    if (!IsFinite(m_BaseOffset))
        m_BaseOffset = 0.0f;
}

// Loaded values get the same clamping as values set by a script, and reach the crowd if the agent
// is already in it.
void NavMeshAgent::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Push();
}

// Dereferences the component directly, so the agent must be attached to a GameObject; callers test
// IsAttached or hold a crowd agent.
Transform& NavMeshAgent::GetTransform() const
{
    return *static_cast<Transform*>(GetGameObject().QueryComponentTransform());
}

// ---------------------------------------------------------------------------
// Manager and crowd

void NavMeshAgent::AddToManager()
{
    if (NavMeshManager* manager = Manager())
        manager->RegisterAgent(*this, m_ManagerHandle);
    AddToCrowdSystem();
}

void NavMeshAgent::RemoveFromManager()
{
    // The crowd agent goes first, then the registration, the reverse of AddToManager.
    RemoveFromCrowdSystem();
    if (NavMeshManager* manager = Manager())
        manager->UnregisterAgent(m_ManagerHandle);
    m_ManagerHandle = -1;
}

void NavMeshAgent::AddToCrowdSystem()
{
    // The last condition prevents a second crowd agent, whose handle would overwrite the first and
    // leave that one in the crowd.
    if (!IsWorldPlaying() || !GetEnabled() || !IsAttached() || m_AgentHandle.IsValid())
        return;
    NavMeshManager* manager = Manager();
    if (manager == nullptr || manager->GetInternalNavMesh() == nullptr || manager->GetCrowdSystem() == nullptr)
    {
        WarningString("Failed to create agent because there is no valid NavMesh");
        return;
    }
    // The crowd is given the ground point, m_BaseOffset below the pivot in local space. For an
    // unrotated, unscaled Transform at y = 5 with an offset of 1, that is y = 4.
    const Vector3f start = GetTransform().TransformPoint(Vector3f(0.0f, -m_BaseOffset, 0.0f));
    // Has to come before FillAgentParams, which is const and copies most settings unclamped.
    CheckConsistency();
    dtCrowdAgentParams params;
    FillAgentParams(params);
    dtCrowd* crowd = manager->GetCrowdSystem();
    // The finite test stands first so that a NaN or infinite start never gets to addAgent.
    if (!IsFinite(start) || !crowd->addAgent(m_AgentHandle, start.GetPtr(), &params))
    {
        // Resets whatever the failed call left in the handle. An invalid handle is what makes
        // OnNavMeshAdded try again later.
        m_AgentHandle = dtCrowdHandle();
        DebugStringToFile("Failed to create agent because it is not close enough to the NavMesh", 0, __FILE__, __LINE__, kWarning,
                          GetInstanceID());
        return;
    }
    m_Yaw = kInfiniteYaw;
    // The agent starts with the project's area costs, or 1 for each area when there are none.
    // SetAreaCost writes to the crowd's filter alone, so an agent that leaves and joins again, as
    // in Warp, is back at these costs.
    float costs[DT_MAX_AREAS];
    const NavMeshAreas* areas = GetNavMeshAreas();
    for (int i = 0; i < DT_MAX_AREAS; ++i)
        costs[i] = areas != nullptr ? areas->GetAreaCost(static_cast<unsigned int>(i)) : 1.0f;
    crowd->initializeAgentFilter(m_AgentHandle, costs, DT_MAX_AREAS);
}

void NavMeshAgent::RemoveFromCrowdSystem()
{
    if (!m_AgentHandle.IsValid())
        return;
    // The crowd may already be gone; the handle is dropped in either case.
    if (dtCrowd* crowd = GetCrowdSystem())
        crowd->removeAgent(m_AgentHandle);
    m_AgentHandle = dtCrowdHandle();
}

void NavMeshAgent::OnNavMeshAdded()
{
    // Gives agents another chance that found no mesh, or none close enough, when they were
    // enabled.
    if (!m_AgentHandle.IsValid())
        AddToCrowdSystem();
}

void NavMeshAgent::UpdateActiveAgentParameters()
{
    Push();
}

// The one route for changed settings. Clamping happens even outside the crowd, so the getters show
// corrected values; the crowd then receives the whole parameter set, not just the changed value.
void NavMeshAgent::Push()
{
    CheckConsistency();
    if (!m_AgentHandle.IsValid())
        return;
    dtCrowdAgentParams params;
    FillAgentParams(params);
    GetCrowdSystem()->updateAgentParameters(m_AgentHandle, &params);
}

void NavMeshAgent::FillAgentParams(dtCrowdAgentParams& params) const
{
    float radiusScale = 1.0f, heightScale = 1.0f;
    CalculateDimensionScales(&radiusScale, &heightScale);
    // The scale can carry a bounded radius past the bound.
    params.radius = std::min(AtLeast(radiusScale * m_Radius, kMinimumSize), kMaximumRadius);
    params.height = AtLeast(heightScale * m_Height, kMinimumSize);
    params.maxAcceleration = m_Acceleration;
    params.maxSpeed = m_Speed;
    params.stoppingDistance = m_StoppingDistance;
    params.walkableMask = m_WalkableMask;
    // The order is reversed for the crowd: a setting of 0 becomes 99, the default 50 becomes 49,
    // and 99 becomes 0.
    params.priority = static_cast<unsigned char>(99 - avoidancePriority);
    unsigned char flags = 0;
    // Type 0 switches avoidance off through the flag; the type itself is passed on below as well.
    if (m_ObstacleAvoidanceType != 0)
        flags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    if (m_AutoTraverseOffMeshLink)
        flags |= DT_CROWD_AUTO_TRAVERSE_OFFMESH_LINK;
    if (m_AutoBraking)
        flags |= DT_CROWD_AUTO_BRAKING;
    if (m_AutoRepath)
        flags |= DT_CROWD_AUTO_REPATH;
    params.behaviourFlags = flags;
    params.obstacleAvoidanceType = static_cast<unsigned char>(m_ObstacleAvoidanceType & 0xFF);
}

dtCrowd* NavMeshAgent::GetCrowdSystem() const
{
    NavMeshManager* manager = Manager();
    return manager != nullptr ? manager->GetCrowdSystem() : nullptr;
}

const dtNavMesh* NavMeshAgent::GetInternalNavMesh() const
{
    NavMeshManager* manager = Manager();
    return manager != nullptr ? manager->GetInternalNavMesh() : nullptr;
}

// Null when the agent is not in the crowd. Methods that read crowd state use this as their test
// for being placed.
const dtCrowdAgent* NavMeshAgent::GetInternalAgent() const
{
    if (!m_AgentHandle.IsValid())
        return nullptr;
    dtCrowd* crowd = GetCrowdSystem();
    return crowd != nullptr ? crowd->getAgent(m_AgentHandle) : nullptr;
}

// Points to the crowd's own filter for this agent, so callers that want to narrow it must work on
// a copy, as SamplePathPosition does.
const dtQueryFilter* NavMeshAgent::GetFilter() const
{
    if (!m_AgentHandle.IsValid())
        return nullptr;
    dtCrowd* crowd = GetCrowdSystem();
    return crowd != nullptr ? crowd->getAgentFilter(m_AgentHandle.index) : nullptr;
}

void NavMeshAgent::PlacementError(const char* operation) const
{
    ErrorString(Format("\"%s\" can only be called on an active agent that has been placed on a NavMesh.", operation).c_str());
}

// ---------------------------------------------------------------------------
// Write-back and transform changes

int NavMeshAgent::UpdateTransformGetMessageMask(float deltaTime, Transform** transform)
{
    // Copies the crowd's result to the Transform with setters that send no notification. The
    // returned mask names the parts written and so lets the caller announce them; 0 means there is
    // no crowd agent, and then the transform pointer is not set.
    const dtCrowdAgent* agent = GetInternalAgent();
    if (agent == nullptr)
        return 0;
    Transform& own = GetTransform();
    int mask = 0;
    if (updatePosition)
    {
        // Goes from the ground point to the pivot. SetPosition passes the offset with the opposite
        // sign for the way back.
        own.SetPositionWithoutNotification(own.TransformPointWithLocalOffset(Vector3f(agent->position), Vector3f(0.0f, -m_BaseOffset, 0.0f)));
        mask |= Transform::kChangePosition;
    }
    if (updateRotation)
    {
        UpdateRotation(own, deltaTime);
        mask |= Transform::kChangeRotation;
    }
    *transform = &own;
    return mask;
}

// Turns the agent towards its horizontal velocity by no more than its angular speed allows. It
// dereferences the crowd agent unchecked, so it must be called after the check in
// UpdateTransformGetMessageMask.
void NavMeshAgent::UpdateRotation(Transform& transform, float deltaTime)
{
    // After the first read the yaw, in radians, is kept here and not read from the Transform until
    // something marks it unknown again.
    if (m_Yaw == kInfiniteYaw)
        m_Yaw = QuaternionToEuler(transform.GetRotation()).y;
    const dtCrowdAgent* agent = GetInternalAgent();
    const float* v = agent->velocity;
    const float q = v[0] * v[0] + v[2] * v[2];
    // q is the squared speed, so turning stops below about 0.03 units per second, where the
    // direction of the velocity says little. The last yaw is then kept.
    if (q > 0.001f)
    {
        // With x first, a yaw of 0 faces +z and a quarter turn faces +x.
        const float target = std::atan2(v[0], v[2]);
        float d = target - m_Yaw;
        // Wraps the difference to 0 up to a full turn, then to the shorter way round. From a yaw
        // of 3.0 to a target of -3.0, d = -6.0 becomes about 0.28, a small turn across the
        // half-turn mark instead of nearly a full circle back.
        d -= kTwoPi * std::floor(d / kTwoPi);
        if (d > kPi)
            d -= kTwoPi;
        const float magnitude = std::fabs(d);
        // Three limits apply. The angular speed in radians (120 degrees give about 2.09 per
        // second) caps large turns; the second term eases out small ones, so at speed 3 a
        // remaining 0.1 turns at 0.4 per second; and the final minimum stops a long frame from
        // turning past the target.
        const float turn = std::min(std::min(m_AngularSpeed / 360.0f * 2.0f * kPi, (std::sqrt(q) + 1.0f) * magnitude) * deltaTime, magnitude);
        m_Yaw += d < 0.0f ? -turn : turn;
    }
    // A rotation about the y axis alone, given by half the angle. Any pitch or roll the Transform
    // had is replaced.
    const float half = m_Yaw * 0.5f;
    transform.SetRotationWithoutNotification(Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half)));
}

// Carries outside changes to the Transform into the crowd. Position and rotation are taken over
// only while the agent also writes them back; otherwise the Transform and the crowd agent are
// meant to differ.
void NavMeshAgent::OnTransformChanged(int mask)
{
    if (!m_AgentHandle.IsValid())
        return;
    if ((mask & Transform::kChangePosition) != 0 && updatePosition)
    {
        const Vector3f ground = GetTransform().TransformPoint(Vector3f(0.0f, -m_BaseOffset, 0.0f));
        if (IsFinite(ground))
            GetCrowdSystem()->updateAgentPosition(m_AgentHandle, ground.GetPtr());
    }
    // The kept yaw no longer matches the Transform, and without this the next write-back would
    // undo the outside rotation.
    if ((mask & Transform::kChangeRotation) != 0 && updateRotation)
        m_Yaw = kInfiniteYaw;
    // The scale is part of the radius and height the crowd holds.
    if ((mask & Transform::kChangeScale) != 0)
        Push();
}

// Returns 0 when the agent is on no link, the same value used for "no polygon".
dtPolyRef NavMeshAgent::GetInternalAnimationPolyRef() const
{
    if (!m_AgentHandle.IsValid())
        return 0;
    const dtOffMeshAnimation* animation = GetCrowdSystem()->getAgentAnimation(m_AgentHandle);
    return animation != nullptr ? animation->linkRef : 0;
}

void NavMeshAgent::SetInternalAnimationPolyRef(dtPolyRef ref)
{
    if (m_AgentHandle.IsValid())
        GetCrowdSystem()->setAgentAnimationPolyRef(m_AgentHandle, ref);
}

// Moves the Transform at once rather than at the next write-back. With updatePosition off, the
// Transform belongs to the caller and is left alone.
void NavMeshAgent::PlaceTransformOnAgent()
{
    const dtCrowdAgent* agent = GetInternalAgent();
    if (agent == nullptr || !updatePosition)
        return;
    GetTransform().SetPositionWithLocalOffset(Vector3f(agent->position), Vector3f(0.0f, -m_BaseOffset, 0.0f));
}

// ---------------------------------------------------------------------------
// Settings

void NavMeshAgent::SetRadius(float radius)
{
    // The numeric setters share this pattern: refuse NaN and infinity with the old value kept,
    // store, and let Push clamp. A radius of -1 is thus accepted and ends up as the minimum size.
    if (RefusedAsNotFinite("radius", radius))
        return;
    m_Radius = radius;
    Push();
}

void NavMeshAgent::SetHeight(float height)
{
    if (RefusedAsNotFinite("height", height))
        return;
    m_Height = height;
    Push();
}

void NavMeshAgent::SetBaseOffset(float offset)
{
    if (RefusedAsNotFinite("baseOffset", offset))
        return;
    m_BaseOffset = offset;
    // The offset is not a crowd parameter, so there is nothing to push; it is the Transform that
    // has to move.
    PlaceTransformOnAgent();
}

void NavMeshAgent::SetSpeed(float speed)
{
    if (RefusedAsNotFinite("speed", speed))
        return;
    m_Speed = speed;
    Push();
}

void NavMeshAgent::SetAngularSpeed(float speed)
{
    if (RefusedAsNotFinite("angularSpeed", speed))
        return;
    m_AngularSpeed = speed;
    Push();
}

void NavMeshAgent::SetAcceleration(float acceleration)
{
    if (RefusedAsNotFinite("acceleration", acceleration))
        return;
    m_Acceleration = acceleration;
    Push();
}

void NavMeshAgent::SetStoppingDistance(float distance)
{
    if (RefusedAsNotFinite("stoppingDistance", distance))
        return;
    m_StoppingDistance = distance;
    Push();
}

void NavMeshAgent::SetAvoidancePriority(int priority)
{
    // Out-of-range priorities are not refused: Push brings 150 down to 99.
    avoidancePriority = priority;
    Push();
}

void NavMeshAgent::SetAreaMask(unsigned int mask)
{
    m_WalkableMask = mask;
    Push();
}

void NavMeshAgent::SetObstacleAvoidanceType(ObstacleAvoidanceType type)
{
    m_ObstacleAvoidanceType = type;
    Push();
}

void NavMeshAgent::SetAutoTraverseOffMeshLink(bool value)
{
    m_AutoTraverseOffMeshLink = value;
    Push();
}

void NavMeshAgent::SetAutoBraking(bool value)
{
    m_AutoBraking = value;
    Push();
}

void NavMeshAgent::SetAutoRepath(bool value)
{
    m_AutoRepath = value;
    Push();
}

void NavMeshAgent::SetUpdateRotation(bool value)
{
    // Setting the same value again must not drop the kept yaw.
    if (GetUpdateRotation() == value)
        return;
    updateRotation = value ? 1 : 0;
    // The Transform may have been turned freely while the agent did not write its rotation.
    if (value)
        m_Yaw = kInfiniteYaw;
}

// ---------------------------------------------------------------------------
// Fitting

void NavMeshAgent::SmartReset()
{
    Super::SmartReset();
    FitToBounds();
}

void NavMeshAgent::FitToBounds()
{
    AABB bounds;
    Vector3f centre(0.0f, 0.0f, 0.0f), extents(0.0f, 0.0f, 0.0f);
    // Used when the agent is not attached or its object has no bounds to measure.
    float radius = 0.5f, height = 2.0f, offset = 0.0f;
    if (IsAttached() && CalculateLocalAABB(GetGameObject(), bounds))
    {
        centre = bounds.GetCenter();
        extents = bounds.GetExtent();
        // Measured from the pivot to the far side of the box: a centre of 0.5 with an extent of 1
        // needs a radius of 1.5.
        radius = std::max(centre.x + extents.x, centre.z + extents.z);
        // For a shape 2 high with its pivot in the middle, centre 0 and extent 1 give a height of
        // 2 and an offset of 1, which puts its lower end on the ground.
        height = 2.0f * (centre.y + extents.y);
        offset = centre.y + extents.y;
    }
    SetRadius(radius);
    SetHeight(height);
    // Assigned directly, so that the Transform is placed once, by the call below.
    m_BaseOffset = offset;
    PlaceTransformOnAgent();
}

// ---------------------------------------------------------------------------
// Movement and path

bool NavMeshAgent::SetDestination(const Vector3f& target)
{
    if (!m_AgentHandle.IsValid())
    {
        PlacementError("SetDestination");
        return false;
    }
    // The crowd would place a NaN target on some polygon and steer to it.
    if (RefusedAsNotFinite("destination", target))
        return false;
    return GetCrowdSystem()->requestMoveTarget(m_AgentHandle, target.GetPtr());
}

Vector3f NavMeshAgent::GetDestination() const
{
    // Without a crowd agent there is no target, and infinity cannot be mistaken for a real point.
    if (!m_AgentHandle.IsValid())
        return Vector3f::infinityVec;
    Vector3f target;
    GetCrowdSystem()->getMoveTarget(m_AgentHandle, target.GetPtr());
    return target;
}

bool NavMeshAgent::SetPath(const NavMeshPath* path)
{
    if (!m_AgentHandle.IsValid())
    {
        PlacementError("SetPath");
        return false;
    }
    dtCrowd* crowd = GetCrowdSystem();
    // An invalid or empty path clears the one the agent is following instead of leaving it in
    // place. The path pointer itself must not be null.
    if (path->m_Status == kPathInvalid || path->GetPolygonCount() == 0)
    {
        crowd->resetAgentPath(m_AgentHandle);
        return false;
    }
    crowd->setAgentPath(m_AgentHandle, path->m_SourcePosition.GetPtr(), path->m_TargetPosition.GetPtr(), path->GetPolygonData(),
                        path->GetPolygonCount(), path->m_Status == kPathPartial);
    const dtCrowdAgent* agent = crowd->getAgent(m_AgentHandle);
    // The crowd may keep less than it was given, so success means that the agent's corridor ends
    // on the last polygon of the path.
    return agent->corridor.getLastPoly() == path->GetPolygonData()[path->GetPolygonCount() - 1];
}

void NavMeshAgent::ResetPath()
{
    if (!m_AgentHandle.IsValid())
    {
        PlacementError("ResetPath");
        return;
    }
    GetCrowdSystem()->resetAgentPath(m_AgentHandle);
}

// Takes a snapshot of the corridor: polygons, end points and status. Without a crowd agent the
// path becomes empty and invalid, so old contents do not remain.
void NavMeshAgent::CopyPath(NavMeshPath* path) const
{
    const dtCrowdAgent* agent = GetInternalAgent();
    if (agent == nullptr)
    {
        path->SetPolygonCount(0);
        path->m_Status = kPathInvalid;
        return;
    }
    const dtPathCorridor& corridor = agent->corridor;
    const int count = corridor.getPathCount();
    // Room is made before the count is set, as the copy below writes straight into the path's
    // array.
    path->ReservePolygons(count);
    path->SetPolygonCount(count);
    std::copy(corridor.getPath(), corridor.getPath() + count, path->GetPolygonData());
    path->m_SourcePosition = Vector3f(corridor.getPos());
    path->m_TargetPosition = Vector3f(corridor.getTarget());
    path->m_Status = GetPathStatus();
}

int NavMeshAgent::CalculatePolygonPath(const Vector3f& target, NavMeshPath* path)
{
    const dtCrowdAgent* agent = GetInternalAgent();
    if (agent == nullptr)
    {
        PlacementError("CalculatePolygonPath");
        return 0;
    }
    // Unlike the setters, this returns 0 for a non-finite target without logging an error.
    if (!IsFinite(target))
        return 0;
    return Manager()->CalculatePolygonPath(path, Vector3f(agent->corridor.getPos()), target, *GetFilter());
}

Vector3f NavMeshAgent::GetEndPositionOfCurrentPath() const
{
    const dtCrowdAgent* agent = GetInternalAgent();
    // With no path to speak of, the agent's own position stands for its end.
    if (agent == nullptr)
        return IsAttached() ? GetTransform().GetPosition() : Vector3f::zero;
    return Vector3f(agent->corridor.getTarget());
}

bool NavMeshAgent::Warp(const Vector3f& position)
{
    // Refused before anything changes: the agent keeps its crowd agent.
    if (RefusedAsNotFinite("Warp position", position))
        return false;
    // Leaving the crowd comes before the move: with the handle invalid, OnTransformChanged ignores
    // the position change instead of dragging the old crowd agent along. AddToCrowdSystem then
    // starts from the new position. If there is no mesh near it, the result is false, the
    // Transform stays at the new place and the agent is out of the crowd.
    RemoveFromCrowdSystem();
    if (!IsAttached())
        return false;
    GetTransform().SetPosition(position);
    AddToCrowdSystem();
    return m_AgentHandle.IsValid();
}

void NavMeshAgent::Move(const Vector3f& offset)
{
    const dtCrowdAgent* agent = GetInternalAgent();
    if (agent == nullptr)
    {
        PlacementError("Move");
        return;
    }
    if (RefusedAsNotFinite("Move offset", offset))
        return;
    const Vector3f target = Vector3f(agent->position) + offset;
    // Two finite values can still add up to infinity, so the sum is tested too.
    if (!IsFinite(target))
        return;
    GetCrowdSystem()->moveAgent(m_AgentHandle, target.GetPtr());
    PlaceTransformOnAgent();
}

void NavMeshAgent::Stop()
{
    if (!m_AgentHandle.IsValid())
    {
        PlacementError("Stop");
        return;
    }
    // Stop and Resume set the same crowd state to opposite values.
    GetCrowdSystem()->stopExplicit(m_AgentHandle, true);
}

void NavMeshAgent::Resume()
{
    if (!m_AgentHandle.IsValid())
    {
        PlacementError("Resume");
        return;
    }
    GetCrowdSystem()->stopExplicit(m_AgentHandle, false);
}

// Where the Transform would be if it followed the crowd agent. With updatePosition off, this can
// differ from the Transform's actual position.
Vector3f NavMeshAgent::GetPosition() const
{
    const dtCrowdAgent* agent = GetInternalAgent();
    if (!IsAttached())
        return Vector3f::zero;
    if (agent == nullptr)
        return GetTransform().GetPosition();
    return GetTransform().TransformPointWithLocalOffset(Vector3f(agent->position), Vector3f(0.0f, -m_BaseOffset, 0.0f));
}

void NavMeshAgent::SetPosition(const Vector3f& position)
{
    // Does nothing, without an error, for an agent that is not placed; Move reports that case.
    if (!m_AgentHandle.IsValid() || RefusedAsNotFinite("nextPosition", position))
        return;
    // The given position is that of the pivot, so it is lowered to the ground point before the
    // crowd sees it.
    const Vector3f ground = GetTransform().TransformPointWithLocalOffset(position, Vector3f(0.0f, m_BaseOffset, 0.0f));
    if (!IsFinite(ground))
        return;
    GetCrowdSystem()->moveAgent(m_AgentHandle, ground.GetPtr());
    PlaceTransformOnAgent();
}

Vector3f NavMeshAgent::GetVelocity() const
{
    const dtCrowdAgent* agent = GetInternalAgent();
    // The velocity the agent really moved with; GetDesiredVelocity returns the one chosen by
    // avoidance instead.
    return agent != nullptr ? Vector3f(agent->actualVelocity) : Vector3f::zero;
}

void NavMeshAgent::SetVelocity(const Vector3f& velocity)
{
    if (m_AgentHandle.IsValid() && !RefusedAsNotFinite("velocity", velocity))
        GetCrowdSystem()->updateAgentVelocity(m_AgentHandle, velocity.GetPtr());
}

Vector3f NavMeshAgent::GetDesiredVelocity() const
{
    const dtCrowdAgent* agent = GetInternalAgent();
    return agent != nullptr ? Vector3f(agent->avoidanceVelocity) : Vector3f::zero;
}

Vector3f NavMeshAgent::GetSteeringTarget() const
{
    if (!m_AgentHandle.IsValid())
        return IsAttached() ? GetTransform().GetPosition() : Vector3f::zero;
    Vector3f target;
    GetCrowdSystem()->getSteerTarget(m_AgentHandle, target.GetPtr());
    return target;
}

float NavMeshAgent::GetRemainingDistance() const
{
    if (!m_AgentHandle.IsValid())
    {
        PlacementError("GetRemainingDistance");
        // Infinity keeps a test such as "remaining distance below the stopping distance" false for
        // an agent that is not placed.
        return kInfiniteYaw;
    }
    return GetCrowdSystem()->CalculateRemainingPath(m_AgentHandle);
}

int NavMeshAgent::GetPathStatus() const
{
    const dtCrowdAgent* agent = GetInternalAgent();
    // Validity is tested before partiality, so a broken path that is also partial reports as
    // invalid.
    if (agent == nullptr || !agent->corridor.isPathValid())
        return kPathInvalid;
    return agent->corridor.isPathPartial() ? kPathPartial : kPathComplete;
}

bool NavMeshAgent::PathPending() const
{
    const dtCrowdAgent* agent = GetInternalAgent();
    return agent != nullptr && (agent->flags & DT_CROWDAGENT_IN_REQUEST_LIST) != 0;
}

bool NavMeshAgent::HasPath() const
{
    return m_AgentHandle.IsValid() && GetCrowdSystem()->hasPath(m_AgentHandle.index);
}

bool NavMeshAgent::IsPathStale() const
{
    const dtCrowdAgent* agent = GetInternalAgent();
    return agent != nullptr && agent->corridor.isPathStale();
}

bool NavMeshAgent::IsPathValid() const
{
    const dtCrowdAgent* agent = GetInternalAgent();
    return agent != nullptr && agent->corridor.isPathValid();
}

bool NavMeshAgent::IsPathPartial() const
{
    const dtCrowdAgent* agent = GetInternalAgent();
    return agent != nullptr && agent->corridor.isPathPartial();
}

bool NavMeshAgent::IsOnOffMeshLink() const
{
    const dtCrowdAgent* agent = GetInternalAgent();
    return agent != nullptr && agent->state == DT_CROWDAGENT_STATE_OFFMESH;
}

// ---------------------------------------------------------------------------
// Spatial queries

bool NavMeshAgent::Raycast(const Vector3f& target, NavMeshHit* hit)
{
    const dtCrowdAgent* agent = GetInternalAgent();
    if (agent == nullptr)
    {
        PlacementError("Raycast");
        return false;
    }
    const dtQueryFilter filter = *GetFilter();
    // The ray starts at the corridor's position on the mesh, not at the Transform. DistanceToEdge
    // measures from there as well.
    return Manager()->Raycast(hit, Vector3f(agent->corridor.getPos()), target, filter);
}

bool NavMeshAgent::DistanceToEdge(NavMeshHit* hit)
{
    const dtCrowdAgent* agent = GetInternalAgent();
    if (agent == nullptr)
    {
        PlacementError("DistanceToEdge");
        return false;
    }
    const dtQueryFilter filter = *GetFilter();
    return Manager()->DistanceToEdge(hit, Vector3f(agent->corridor.getPos()), filter);
}

// Follows the corners the crowd currently holds for up to maxDistance, one raycast per leg. True
// means something the filter excludes, or an edge, stopped it; false means it ran through.
bool NavMeshAgent::SamplePathPosition(int areaMask, float maxDistance, NavMeshHit* hit)
{
    const dtCrowdAgent* agent = GetInternalAgent();
    if (agent == nullptr)
    {
        PlacementError("SamplePathPosition");
        return false;
    }
    // The negated comparison also catches a NaN distance. With no way to go, the result is the
    // agent's own position at distance 0.
    if (agent->cornerCount == 0 || !(maxDistance > 0.0f))
    {
        hit->position = Vector3f(agent->position);
        hit->normal = Vector3f::zero;
        hit->distance = 0.0f;
        hit->mask = static_cast<int>(GetCurrentPolygonMask());
        hit->hit = 0;
        return false;
    }
    // A copy, so that the narrowed mask does not change how the agent itself walks. The mask can
    // take areas away from the agent's own but not add any.
    dtQueryFilter filter = *GetFilter();
    filter.includeFlags &= static_cast<unsigned int>(areaMask);
    const dtPathCorridor& corridor = agent->corridor;
    // The agent already stands on an area the mask leaves out, so the hit is right here at
    // distance 0.
    if ((GetInternalNavMesh()->getPolyFlags(corridor.getFirstPoly()) & filter.includeFlags) == 0)
    {
        hit->position = Vector3f(corridor.getPos());
        hit->normal = Vector3f::zero;
        hit->distance = 0.0f;
        hit->mask = static_cast<int>(GetCurrentPolygonMask());
        hit->hit = 1;
        return true;
    }
    Vector3f p(corridor.getPos());
    float travelled = 0.0f;
    for (int k = 0; k < agent->cornerCount; ++k)
    {
        const Vector3f corner(&agent->cornerVerts[3 * k]);
        const float t = Magnitude(corner - p);
        const float remaining = maxDistance - travelled;
        // With legs of 3 and 5 and a maxDistance of 4, the first leg is walked in full; the second
        // has 1 left and ends a fifth of the way along. A last leg has t of at least the remaining
        // distance, which is above zero, so the division holds.
        const bool last = t >= remaining;
        const Vector3f end = last ? p + (corner - p) * (remaining / t) : corner;
        if (Manager()->Raycast(hit, p, end, filter))
        {
            // The raycast measures from the start of its leg, so the earlier legs are added.
            hit->distance += travelled;
            return true;
        }
        if (last)
        {
            hit->distance = maxDistance;
            return false;
        }
        p = corner;
        travelled += t;
    }
    return false;
}

unsigned int NavMeshAgent::GetCurrentPolygonMask() const
{
    const dtCrowdAgent* agent = GetInternalAgent();
    const dtNavMesh* nav = GetInternalNavMesh();
    if (agent == nullptr || nav == nullptr)
        return 0;
    // While the agent crosses a link, the link's own polygon counts, not the first one of the
    // corridor.
    if (agent->state == DT_CROWDAGENT_STATE_OFFMESH)
        return nav->getPolyFlags(GetInternalAnimationPolyRef());
    return nav->getPolyFlags(agent->corridor.getFirstPoly());
}

Vector3f NavMeshAgent::GetGroundPosition() const
{
    const dtCrowdAgent* agent = GetInternalAgent();
    if (agent != nullptr)
        return Vector3f(agent->position);
    // Without a crowd agent the ground point is worked out from the Transform, the same way
    // AddToCrowdSystem finds its start.
    return IsAttached() ? GetTransform().TransformPoint(Vector3f(0.0f, -m_BaseOffset, 0.0f)) : Vector3f::zero;
}

void NavMeshAgent::CalculateDimensionScales(float* radiusScale, float* heightScale) const
{
    // The crowd's agent is an upright cylinder with one radius, so the larger of the x and z
    // scales decides. Signs are dropped for mirrored objects: a scale of (-2, 1, 0.5) gives 2 for
    // the radius and 1 for the height.
    const Vector3f s = IsAttached() ? GetTransform().GetWorldScaleLossy() : Vector3f::one;
    *radiusScale = std::max(std::fabs(s.x), std::fabs(s.z));
    *heightScale = std::fabs(s.y);
}

float NavMeshAgent::CalculateScaledRadius() const
{
    float radiusScale, heightScale;
    CalculateDimensionScales(&radiusScale, &heightScale);
    // The plain product, without the bounds FillAgentParams applies, so it can differ from the
    // crowd's radius at extreme scales.
    return radiusScale * m_Radius;
}

float NavMeshAgent::CalculateScaledHeight() const
{
    float radiusScale, heightScale;
    CalculateDimensionScales(&radiusScale, &heightScale);
    return heightScale * m_Height;
}

// ---------------------------------------------------------------------------
// Off-mesh links

bool NavMeshAgent::SetOffMeshLinkDataFlags(OffMeshLinkData* data, dtPolyRef ref) const
{
    // Fills in everything but the two end points, which the callers take from different sources.
    // If ref names no connection, data is not touched.
    const dtNavMesh* nav = GetInternalNavMesh();
    const dtOffMeshConnection* connection = nav != nullptr ? nav->getOffMeshConnection(ref) : nullptr;
    if (connection == nullptr)
        return false;
    data->m_Valid = 1;
    data->m_Activated = connection->flags != 0 ? 1 : 0;
    data->m_InstanceID = static_cast<int32_t>(connection->userId);
    data->m_LinkType = connection->linkType;
    return true;
}

bool NavMeshAgent::GetCurrentOffMeshLinkData(OffMeshLinkData* data) const
{
    ClearLinkData(data);
    const dtCrowdAgent* agent = GetInternalAgent();
    if (agent == nullptr || agent->state != DT_CROWDAGENT_STATE_OFFMESH)
        return false;
    const dtOffMeshAnimation* animation = GetCrowdSystem()->getAgentAnimation(m_AgentHandle);
    if (animation == nullptr || !SetOffMeshLinkDataFlags(data, animation->linkRef))
    {
        ClearLinkData(data);
        return false;
    }
    // The end points come from the running animation, so they are those of the crossing in
    // progress.
    data->m_StartPos = Vector3f(animation->startPosition);
    data->m_EndPos = Vector3f(animation->endPosition);
    return true;
}

bool NavMeshAgent::GetNextOffMeshLinkData(OffMeshLinkData* data) const
{
    ClearLinkData(data);
    const dtCrowdAgent* agent = GetInternalAgent();
    if (agent == nullptr || !agent->corridor.isPathValid())
        return false;
    const dtNavMesh* nav = GetInternalNavMesh();
    const dtPolyRef* path = agent->corridor.getPath();
    // Starts at 1 because the polygon before the link is needed to ask for its end points, which
    // depend on the side the link is entered from. The first link along the path decides the
    // result.
    for (int i = 1; i < agent->corridor.getPathCount(); ++i)
    {
        if (!dtNavMesh::isOffMeshRef(path[i]))
            continue;
        SetOffMeshLinkDataFlags(data, path[i]);
        if (dtStatusFailed(nav->getOffMeshConnectionEndPoints(path[i - 1], path[i], data->m_StartPos.GetPtr(), data->m_EndPos.GetPtr())))
        {
            ClearLinkData(data);
            return false;
        }
        return true;
    }
    return false;
}

// Switching off records which link was meant, and switching on acts on that record, not on the
// link the agent is on at that moment. Either call has an effect only while the agent is on a
// link.
void NavMeshAgent::ActivateCurrentOffMeshLink(bool activate)
{
    const dtCrowdAgent* agent = GetInternalAgent();
    if (agent == nullptr || agent->state != DT_CROWDAGENT_STATE_OFFMESH)
        return;
    if (!activate)
    {
        m_DisabledLinkRef = GetInternalAnimationPolyRef();
        // Stays 0 if the lookup writes nothing, and the connection is then addressed by its
        // polygon below.
        unsigned int userID = 0;
        GetInternalNavMesh()->getOffMeshConnectionUserId(m_DisabledLinkRef, &userID);
        m_DisabledLinkID = static_cast<int>(userID);
    }
    // A link made by an OffMeshLink component is switched through that component, found by the
    // user ID. Without one, the connection in the mesh is switched directly.
    OffMeshLink* link = m_DisabledLinkID != 0 ? static_cast<OffMeshLink*>(PPtr<OffMeshLink>(m_DisabledLinkID)) : nullptr;
    if (link != nullptr)
        link->SetActivated(activate);
    else
        Manager()->SetOffMeshConnectionActive(m_DisabledLinkRef, activate);
    if (activate)
    {
        m_DisabledLinkID = 0;
        m_DisabledLinkRef = 0;
    }
}

void NavMeshAgent::CompleteOffMeshLink()
{
    if (!m_AgentHandle.IsValid())
    {
        PlacementError("CompleteOffMeshLink");
        return;
    }
    GetCrowdSystem()->completeOffMeshLink(m_AgentHandle.index, true);
}

// ---------------------------------------------------------------------------
// Area costs

void NavMeshAgent::SetAreaCost(unsigned int area, float cost)
{
    if (!m_AgentHandle.IsValid())
    {
        PlacementError("SetAreaCost");
        return;
    }
    // The index is unsigned, so a negative number passed by a caller arrives as a huge one and is
    // refused here too.
    if (area >= static_cast<unsigned int>(DT_MAX_AREAS))
    {
        ErrorString("Area index out of bounds");
        return;
    }
    // Changes this agent's filter in the crowd; the project's area costs and other agents keep
    // theirs.
    GetCrowdSystem()->updateAgentFilterCost(m_AgentHandle.index, static_cast<int>(area), cost);
}

float NavMeshAgent::GetAreaCost(unsigned int area) const
{
    if (!m_AgentHandle.IsValid())
    {
        PlacementError("GetAreaCost");
        return 0.0f;
    }
    if (area >= static_cast<unsigned int>(DT_MAX_AREAS))
    {
        ErrorString("Area index out of bounds");
        return 0.0f;
    }
    // The range check above guards this direct array access, and the valid handle is what
    // GetFilter needs to return a filter.
    return GetFilter()->areaCost[area];
}
