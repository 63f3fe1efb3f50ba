/*
 * Turns an obstacle's shape settings and transform into world-space carve data, and decides when
 * that data counts as changed. Transform messages only collect bits in m_ChangeFlags; UpdateState
 * later measures the live transform against the last snapshot, raises m_Version when the
 * difference matters, and takes a new snapshot, which clears the bits. Carve data is not cached:
 * GetCarveData computes it from the current transform at each call.
 */
#include "Runtime/AI/NavMeshObstacle.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshObstacleShapes.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/GameObjectBounds.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transform.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(NavMeshObstacle, kObjectClassFlagsNone)

namespace
{
// Smallest extent along an axis, in local units; it keeps a shape from having zero or negative
// size.
const float kMinimumExtent = 0.00001f;
// The physics sends "OnDidVelocityChange" to game objects that ask for it.
const uint32_t kSupportsVelocityChange = 32;

void OnTransformChangedMessage(void* receiver, int, MessageData& data)
{
    // The receiver is cast to Object first and only then to the component, because a cast straight
    // from void* would skip any pointer adjustment between the two types.
    static_cast<NavMeshObstacle*>(static_cast<Object*>(receiver))->OnTransformChanged(data.GetInt());
}

void OnVelocityChangedMessage(void* receiver, int, MessageData& data)
{
    const Vector3f* velocity = data.GetPointer<Vector3f>();
    // Without a velocity in the message the last one received stays in place.
    if (velocity != nullptr)
        static_cast<NavMeshObstacle*>(static_cast<Object*>(receiver))->OnVelocityChanged(*velocity);
}

// The nearest thousandth.
float Snap(float value)
{
    // Adding a half before the floor rounds to nearest: 0.1234 becomes 123.4, then 123.9, floors
    // to 123 and returns 0.123.
    return std::floor(value / 0.001f + 0.5f) * 0.001f;
}

// A NaN value fails the comparison and comes back as the floor; std::max(value, floor) would let
// the NaN through.
float AtLeast(float value, float floor)
{
    return value >= floor ? value : floor;
}
}  // namespace

void RegisterClass_NavMeshObstacle()
{
    RegisterInitializeClassCallback(kNavMeshObstacleClassID, &NavMeshObstacle::RegisterClass, &NavMeshObstacle::InitializeClass, nullptr,
                                    &NavMeshObstacle::CleanupClass);
}

void NavMeshObstacle::InitializeClass()
{
    Vezod::GameObject::RegisterMessageHandler(kNavMeshObstacleClassID, kTransformChanged, &OnTransformChangedMessage, kMessageParameterInt);
    Vezod::GameObject::RegisterMessageHandler(kNavMeshObstacleClassID, kDidVelocityChange, &OnVelocityChangedMessage,
                                              kMessageParameterVelocity);
}

// The snapshot fields are placeholders. Because kForceRebuild is set from the start, the first
// UpdateState on an attached obstacle raises the version and replaces them with the real
// transform.
NavMeshObstacle::NavMeshObstacle(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode),
      m_ManagerHandle(-1),
      m_Shape(kObstacleShapeBox),
      m_Center(0.0f, 0.0f, 0.0f),
      m_Extents(0.5f, 1.0f, 0.5f),
      m_Carve(false),
      m_CarveOnlyStationary(true),
      m_MoveThreshold(0.1f),
      m_TimeToStationary(0.5f),
      m_Velocity(0.0f, 0.0f, 0.0f),
      m_SnapshotPosition(0.0f, 0.0f, 0.0f),
      m_SnapshotRotation(Quaternionf::identity()),
      m_SnapshotScale(1.0f, 1.0f, 1.0f),
      m_SnapshotExtentsSqr(0.0f),
      m_ChangeFlags(kForceRebuild),
      m_Moving(0),
      m_StationaryTime(0.0f),
      m_Version(0)
{
}

NavMeshObstacle::~NavMeshObstacle() = default;

template<class TransferFunction>
void NavMeshObstacle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Raise this number whenever the stored layout changes, and add a conversion below; the
    // branches there depend on it.
    transfer.SetVersion(3);
    transfer.Transfer(m_Shape, "m_Shape");
    transfer.Transfer(m_Extents, "m_Extents");
    transfer.Transfer(m_MoveThreshold, "m_MoveThreshold");
    transfer.Transfer(m_Carve, "m_Carve");
    transfer.Transfer(m_CarveOnlyStationary, "m_CarveOnlyStationary");
    // The two bools before this leave the stream off its alignment, so it is padded before the
    // next field.
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_TimeToStationary, "m_TimeToStationary");
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        // Older files: an upright capsule of radius and height, then a size.
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            float radius = 0.5f, height = 2.0f;
            transfer.Transfer(radius, "m_Radius");
            transfer.Transfer(height, "m_Height");
            // The old height is a full height, the extent a half one: radius 0.5 and height 2 give
            // extents (0.5, 1, 0.5). Raising the centre to y = 1 puts the capsule's base at the
            // local origin.
            m_Extents = Vector3f(radius, height * 0.5f, radius);
            m_Center.y = height * 0.5f;
            m_Shape = kObstacleShapeCapsule;
            m_CarveOnlyStationary = false;
        }
        else if (transfer.IsOldVersion(2))
        {
            Vector3f size(1.0f, 2.0f, 1.0f);
            transfer.Transfer(size, "m_Size");
            // m_Shape was read above, so it can already choose how the old size is interpreted.
            if (m_Shape == kObstacleShapeBox)
            {
                m_Extents = size * 0.5f;
            }
            else
            {
                // For a capsule x and z are taken whole and only y is halved: size (1, 2, 1) gives
                // extents (1, 1, 1) and centre y = 1.
                m_Extents = Vector3f(size.x, size.y * 0.5f, size.z);
                m_Center.y = size.y * 0.5f;
            }
            // Converted obstacles take the UpdateState branch that never marks them as moving.
            m_CarveOnlyStationary = false;
        }
    }
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(NavMeshObstacle)

void NavMeshObstacle::Reset()
{
    Super::Reset();
    m_Shape = kObstacleShapeBox;
    m_Extents = Vector3f(0.5f, 1.0f, 0.5f);
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_TimeToStationary = 0.5f;
    m_MoveThreshold = 0.1f;
    m_Carve = false;
    m_CarveOnlyStationary = true;
}

void NavMeshObstacle::CheckConsistency()
{
    Super::CheckConsistency();
    // Any stored value other than the box becomes a capsule, so code after loading has just two
    // shapes to handle.
    if (m_Shape != kObstacleShapeBox)
        m_Shape = kObstacleShapeCapsule;
    m_Extents.x = AtLeast(m_Extents.x, kMinimumExtent);
    m_Extents.y = AtLeast(m_Extents.y, kMinimumExtent);
    m_Extents.z = AtLeast(m_Extents.z, kMinimumExtent);
    // AtLeast also turns a NaN threshold or time into 0 here.
    m_MoveThreshold = AtLeast(m_MoveThreshold, 0.0f);
    m_TimeToStationary = AtLeast(m_TimeToStationary, 0.0f);
    // A centre that is not finite would put the obstacle's every world value
    // (and the carve records) at NaN.
    if (!IsFinite(m_Center))
        m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void NavMeshObstacle::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Loaded fields can alter the shape without any transform message, so the change has to be
    // announced explicitly.
    Super::AwakeFromLoad(mode);
    Force();
}

uint32_t NavMeshObstacle::CalculateSupportedMessages()
{
    return kSupportsVelocityChange;
}

void NavMeshObstacle::AddToManager()
{
    if (NavMeshManager* manager = GetNavMeshManagerPtr())
        manager->RegisterObstacle(*this, m_ManagerHandle);
    Force();
}

void NavMeshObstacle::RemoveFromManager()
{
    if (NavMeshManager* manager = GetNavMeshManagerPtr())
        manager->UnregisterObstacle(m_ManagerHandle);
    // Reset even when the manager is already gone, so that the component reads as not registered.
    m_ManagerHandle = -1;
}

Transform& NavMeshObstacle::GetTransform() const
{
    return *static_cast<Transform*>(GetGameObject().QueryComponentTransform());
}

// Bits add up over several messages until the next snapshot. Nothing is measured here, so many
// small changes in a frame cost a single comparison in UpdateState.
void NavMeshObstacle::OnTransformChanged(int mask)
{
    if ((mask & Transform::kChangePosition) != 0)
        m_ChangeFlags |= kPositionChanged;
    if ((mask & Transform::kChangeRotation) != 0)
        m_ChangeFlags |= kRotationChanged;
    if ((mask & Transform::kChangeScale) != 0)
        m_ChangeFlags |= kScaleChanged;
}

void NavMeshObstacle::OnVelocityChanged(const Vector3f& velocity)
{
    m_Velocity = velocity;
}

// ---------------------------------------------------------------------------
// Settings

void NavMeshObstacle::SetShape(NavMeshObstacleShape shape)
{
    // Setting the current shape again keeps the extents. A real change refits and overwrites both
    // centre and extents, so callers must set the shape before their own sizes.
    if (m_Shape == shape)
        return;
    m_Shape = shape;
    FitExtents();
    Force();
}

void NavMeshObstacle::SetCenter(const Vector3f& centre)
{
    m_Center = centre;
    Force();
}

void NavMeshObstacle::SetExtents(const Vector3f& extents)
{
    m_Extents = extents;
    Force();
}

void NavMeshObstacle::SetRadius(float radius)
{
    // The radius fills both horizontal extents, since a capsule reads x alone while a box reads x
    // and z.
    const float r = AtLeast(radius, kMinimumExtent);
    m_Extents.x = r;
    m_Extents.z = r;
    Force();
}

void NavMeshObstacle::SetHeight(float height)
{
    // Takes the full height and stores half of it: 2 becomes 1. The comparison is written so that
    // NaN falls to the minimum as well.
    m_Extents.y = height > kMinimumExtent ? height * 0.5f : kMinimumExtent * 0.5f;
    Force();
}

void NavMeshObstacle::SetCarving(bool carve)
{
    if (m_Carve == carve)
        return;
    m_Carve = carve;
    Force();
}

void NavMeshObstacle::SetCarveOnlyStationary(bool value)
{
    if (m_CarveOnlyStationary == value)
        return;
    m_CarveOnlyStationary = value;
    Force();
}

void NavMeshObstacle::SetMoveThreshold(float threshold)
{
    // No Force here: the threshold leaves the shape as it is, and UpdateState reads it afresh on
    // each call.
    if (m_MoveThreshold != threshold || std::isnan(threshold))
        m_MoveThreshold = threshold;
}

void NavMeshObstacle::SetTimeToStationary(float seconds)
{
    if (m_TimeToStationary != seconds || std::isnan(seconds))
        m_TimeToStationary = seconds;
}

void NavMeshObstacle::SmartReset()
{
    Super::SmartReset();
    FitExtents();
}

// Fits centre and extents to the game object's local bounds, or falls back to fixed sizes when it
// is unattached or has no bounds. An unknown shape is logged and leaves everything unchanged.
void NavMeshObstacle::FitExtents()
{
    if (m_Shape != kObstacleShapeBox && m_Shape != kObstacleShapeCapsule)
    {
        DebugStringToFile("Unknown NavMeshObstacle shape", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    AABB bounds;
    // The attachment test must come first, because GetGameObject is only meaningful on an attached
    // component.
    const bool found = IsAttached() && CalculateLocalAABB(GetGameObject(), bounds);
    if (m_Shape == kObstacleShapeBox)
    {
        if (found)
        {
            const Vector3f& p = bounds.GetCenter();
            const Vector3f& e = bounds.GetExtent();
            m_Center = Vector3f(Snap(p.x), Snap(p.y), Snap(p.z));
            m_Extents = Vector3f(Snap(e.x), Snap(e.y), Snap(e.z));
        }
        else
        {
            m_Center = Vector3f(0.0f, 0.0f, 0.0f);
            m_Extents = Vector3f(0.5f, 0.5f, 0.5f);
        }
    }
    else
    {
        if (found)
        {
            const Vector3f& p = bounds.GetCenter();
            const Vector3f& e = bounds.GetExtent();
            m_Center = Vector3f(Snap(p.x), Snap(p.y), Snap(p.z));
            // A capsule has one radius, so the wider horizontal extent wins: (0.3, 1, 0.7) becomes
            // (0.7, 1, 0.7).
            const float r = Snap(std::max(Snap(e.x), Snap(e.z)));
            m_Extents = Vector3f(r, Snap(Snap(e.y)), r);
        }
        else
        {
            m_Center = Vector3f(0.0f, 0.0f, 0.0f);
            m_Extents = Vector3f(0.5f, 1.0f, 0.5f);
        }
    }
    Force();
}

// ---------------------------------------------------------------------------
// Movement and stationarity

void NavMeshObstacle::SnapshotTransform()
{
    Transform& transform = GetTransform();
    transform.GetPositionAndRotation(m_SnapshotPosition, m_SnapshotRotation);
    m_SnapshotScale = transform.GetWorldScaleLossy();
    // Squared size of the shape at this scale; HasMoved uses it to weigh turns and scale changes
    // against a distance.
    m_SnapshotExtentsSqr = SqrMagnitude(GetWorldExtents(m_SnapshotScale));
    // From here HasMoved reports false until another transform message or a forced rebuild
    // arrives.
    m_ChangeFlags = 0;
}

// Tells whether the transform has left the snapshot by more than the threshold. Only the kinds of
// change that were flagged are measured, and both sides stay squared to avoid roots.
bool NavMeshObstacle::HasMoved(float threshold) const
{
    if (m_ChangeFlags == 0)
        return false;
    if ((m_ChangeFlags & kForceRebuild) != 0)
        return true;
    const Transform& transform = GetTransform();
    const float limit = threshold * threshold;
    // The distance runs from the snapshot, not from the previous frame, so slow drift adds up: at
    // 0.03 a frame and a threshold of 0.1, the fourth frame (0.12) counts as a move.
    if ((m_ChangeFlags & kPositionChanged) != 0 && SqrMagnitude(transform.GetPosition() - m_SnapshotPosition) > limit)
        return true;
    if ((m_ChangeFlags & kRotationChanged) != 0)
    {
        // The angle is weighted by the snapshot's size, so the same turn counts for more on a
        // larger obstacle.
        const float a = AngularDistance(m_SnapshotRotation, transform.GetRotation());
        if (a * a * SqrMagnitude(m_SnapshotScale) * m_SnapshotExtentsSqr > limit)
            return true;
    }
    if ((m_ChangeFlags & kScaleChanged) != 0 && SqrMagnitude(transform.GetWorldScaleLossy() - m_SnapshotScale) * m_SnapshotExtentsSqr > limit)
        return true;
    return false;
}

// Advances the moving or stationary state by one frame. m_Version rises on a forced rebuild and on
// the transitions below, so a reader can compare versions to detect a change.
void NavMeshObstacle::UpdateState()
{
    if (!IsAttached())
        return;
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the step is 0, and the stationary timer does not advance.
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // A NaN threshold counts as 0.
    const float threshold = std::max(m_MoveThreshold >= 0.0f ? m_MoveThreshold : 0.0f, 0.00001f);
    if ((m_ChangeFlags & kForceRebuild) != 0)
    {
        ++m_Version;
        // Taking the snapshot clears the flags, so the movement tests below see no change in this
        // same call.
        SnapshotTransform();
    }
    if (m_CarveOnlyStationary)
    {
        if (m_Moving == 1)
        {
            // Once moving, a tenth of the threshold is enough to count as still moving: with 0.1,
            // a shift above 0.01 restarts the timer. The small minimum keeps the limit above zero.
            const float still = std::max((m_MoveThreshold >= 0.0f ? m_MoveThreshold : 0.0f) * 0.1f, 0.00001f);
            if (HasMoved(still))
            {
                m_StationaryTime = 0.0f;
                SnapshotTransform();
            }
            else
            {
                m_StationaryTime += dt;
                // Strictly greater: with a time of 0.5 and steps of 0.2, the third still frame
                // (0.6) ends the movement.
                if (m_StationaryTime > m_TimeToStationary)
                {
                    m_Moving = 0;
                    ++m_Version;
                }
            }
        }
        else if (HasMoved(threshold))
        {
            // The version rises here when movement starts and again when it ends; the steps in
            // between only restart the timer and the snapshot.
            m_Moving = 1;
            m_StationaryTime = 0.0f;
            ++m_Version;
            SnapshotTransform();
        }
    }
    else
    {
        // In this mode each step beyond the threshold raises the version, with no wait for a
        // standstill.
        if (HasMoved(threshold))
        {
            ++m_Version;
            SnapshotTransform();
        }
        // Clears what the other mode may have left, so switching back to it starts from a standing
        // obstacle.
        m_Moving = 0;
        m_StationaryTime = 0.0f;
    }
}

// ---------------------------------------------------------------------------
// World values

Vector3f NavMeshObstacle::GetWorldExtents(const Vector3f& scale) const
{
    // Mirrored objects have negative scales; the absolute values keep the extents positive.
    const Vector3f s(std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z));
    // Extents set from scripts are stored as given (NaN and 0 included) and
    // used with the floor the loaded ones get.
    const Vector3f e(AtLeast(m_Extents.x, kMinimumExtent), AtLeast(m_Extents.y, kMinimumExtent), AtLeast(m_Extents.z, kMinimumExtent));
    if (m_Shape == kObstacleShapeBox)
        return Vector3f(s.x * e.x, s.y * e.y, s.z * e.z);
    // A capsule stays round under uneven scale by taking the larger horizontal one: radius 0.5 at
    // scale (2, 1, 3) gives 1.5.
    const float r = e.x * std::max(s.x, s.z);
    return Vector3f(r, s.y * e.y, r);
}

Vector3f NavMeshObstacle::GetWorldExtents() const
{
    return GetWorldExtents(IsAttached() ? GetTransform().GetWorldScaleLossy() : Vector3f::one);
}

Vector3f NavMeshObstacle::GetWorldCenter() const
{
    return IsAttached() ? GetTransform().TransformPoint(m_Center) : m_Center;
}

void NavMeshObstacle::GetWorldCenterAndAxes(Vector3f& centre, Vector3f& axisX, Vector3f& axisY, Vector3f& axisZ) const
{
    centre = GetWorldCenter();
    Matrix3x3f rotation;
    // The axes come from the rotation alone and carry no scale; scale enters through
    // GetWorldExtents, so it must not be applied to them again.
    QuaternionToMatrix(IsAttached() ? GetTransform().GetRotation() : Quaternionf::identity(), rotation);
    axisX = rotation.GetColumn(0);
    axisY = rotation.GetColumn(1);
    axisZ = rotation.GetColumn(2);
}

void NavMeshObstacle::GetCarveData(NavMeshCarveData& data) const
{
    data.shape = m_Shape;
    GetWorldCenterAndAxes(data.position, data.axisX, data.axisY, data.axisZ);
    data.extents = GetWorldExtents();
    // Half size of the upright box around the turned shape: box extents (1, 1, 2) turned 90
    // degrees about y need (2, 1, 1).
    Vector3f half;
    if (m_Shape == kObstacleShapeBox)
        CalcBoxWorldExtents(half.GetPtr(), data.extents.GetPtr(), data.axisX.GetPtr(), data.axisY.GetPtr(), data.axisZ.GetPtr());
    else
        CalcCapsuleWorldExtents(half.GetPtr(), data.extents.GetPtr(), data.axisX.GetPtr(), data.axisY.GetPtr(), data.axisZ.GetPtr());
    data.bounds = MinMaxAABB(data.position - half, data.position + half);
}
