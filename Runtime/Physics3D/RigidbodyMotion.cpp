// The rigid body's motion: velocities, teleports and moves, forces in the four
// modes, explosions, root motion, and the closest point on its bounds.
#include <cfloat>
#include <cmath>
#include <limits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/PhysicsConversions.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"

namespace
{
// Lengths at or below this are too short to give a direction, and an explosion radius at or below
// it switches the falloff off.
constexpr float kVectorEpsilon = 1e-5f;

// Accepts lengths strictly between 0.99 and 1.01, so 1.005 passes and 1.02 is refused. A NaN or
// infinite component fails before the length is taken.
bool IsUnitRotation(const Quaternionf& q)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    return std::fabs(Magnitude(q) - 1.0f) < 0.01f;
}

// Rotations within the engine's tolerance are made exactly unit for the kit,
// which refuses anything further from unit length than its own, much smaller,
// tolerance.
physx::PxQuat KitRotation(const Quaternionf& q)
{
    const float length = Magnitude(q);
    // Zero or non-finite lengths skip the division and pass through unchanged, so no division by
    // zero can happen here.
    return length > 0.0f && std::isfinite(length) ? ToPxQuat(q / length) : ToPxQuat(q);
}

// The kit's mode and the vector it gets for a force of a script mode.
physx::PxForceMode::Enum ForceModeOf(int mode, float mass, Vector3f& vector)
{
    // The kit's force-at-position helpers take plain forces and impulses, not the two
    // mass-independent modes. Those are therefore multiplied by the mass and sent as their
    // mass-dependent counterparts: a velocity change of 3 on a mass of 2 becomes an impulse of 6,
    // which again yields 3. The caller's vector is changed in place, which is why callers hand in
    // a copy.
    switch (mode)
    {
        case kForceModeImpulse: return physx::PxForceMode::eIMPULSE;
        case kForceModeVelocityChange: vector *= mass; return physx::PxForceMode::eIMPULSE;
        case kForceModeAcceleration: vector *= mass; return physx::PxForceMode::eFORCE;
        default: return physx::PxForceMode::eFORCE;
    }
}

// Unlike forces, torques go straight to addTorque, which knows all four modes. The kit then
// accounts for the inertia itself, and no scaling by mass is needed.
physx::PxForceMode::Enum TorqueModeOf(int mode)
{
    switch (mode)
    {
        case kForceModeImpulse: return physx::PxForceMode::eIMPULSE;
        case kForceModeVelocityChange: return physx::PxForceMode::eVELOCITY_CHANGE;
        case kForceModeAcceleration: return physx::PxForceMode::eACCELERATION;
        default: return physx::PxForceMode::eFORCE;
    }
}

Vector3f ClosestPointOnBox(const ColliderBounds& bounds, const Vector3f& point)
{
    Vector3f closest;
    // Clamps each world axis on its own. With center 0 and extents 1, the point (3, 0.5, 0) gives
    // (1, 0.5, 0); a point inside the box comes back unchanged, at distance zero.
    for (int i = 0; i < 3; ++i)
        closest[i] = std::fmax(bounds.center[i] - bounds.extents[i], std::fmin(bounds.center[i] + bounds.extents[i], point[i]));
    return closest;
}
}  // namespace

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    // Frozen axes are world axes and are zeroed in a copy before the kit sees the velocity.
    // Without an actor the value is dropped, not kept for later.
    Vector3f v = velocity;
    if ((m_Constraints & kFreezePositionX) != 0)
        v.x = 0.0f;
    if ((m_Constraints & kFreezePositionY) != 0)
        v.y = 0.0f;
    if ((m_Constraints & kFreezePositionZ) != 0)
        v.z = 0.0f;
    // The true argument wakes a sleeping body, even when the new velocity is zero.
    m_Actor->setLinearVelocity(ToPxVec3(v), true);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    Vector3f v = velocity;
    if ((m_Constraints & kFreezeRotationX) != 0)
        v.x = 0.0f;
    if ((m_Constraints & kFreezeRotationY) != 0)
        v.y = 0.0f;
    if ((m_Constraints & kFreezeRotationZ) != 0)
        v.z = 0.0f;
    m_Actor->setAngularVelocity(ToPxVec3(v), true);
}

Vector3f Rigidbody::GetPointVelocity(const Vector3f& worldPoint) const
{
    if (m_Actor == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    // Combines the linear velocity with the part that rotation adds at this world point, so a
    // spinning body gives different answers at different points.
    return ToVector3f(physx::PxRigidBodyExt::getVelocityAtPos(*m_Actor, ToPxVec3(worldPoint)));
}

Vector3f Rigidbody::GetRelativePointVelocity(const Vector3f& offset) const
{
    if (m_Actor == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    // The offset is added in world axes, unrotated.
    return ToVector3f(physx::PxRigidBodyExt::getVelocityAtPos(*m_Actor, m_Actor->getGlobalPose().p + ToPxVec3(offset)));
}

void Rigidbody::UpdateKinematicTarget(const physx::PxTransform& pose)
{
    // The kit accepts a kinematic target only for an actor that is in a scene, hence the second
    // test in all three overloads.
    if (m_Actor != nullptr && m_AddedToScene)
        m_Actor->setKinematicTarget(pose);
}

void Rigidbody::UpdateKinematicTarget(const Quaternionf& rotation)
{
    if (m_Actor == nullptr || !m_AddedToScene)
        return;
    physx::PxTransform target;
    // Starts from the target already pending, if there is one, so a position and a rotation set
    // before the same step add up. With a target pending at (1, 0, 0), this call keeps that
    // position and replaces the rotation; starting from the current pose would lose the move.
    if (!m_Actor->getKinematicTarget(target))
        target = m_Actor->getGlobalPose();
    target.q = ToPxQuat(rotation);
    m_Actor->setKinematicTarget(target);
}

void Rigidbody::UpdateKinematicTarget(const Vector3f& position)
{
    if (m_Actor == nullptr || !m_AddedToScene)
        return;
    physx::PxTransform target;
    // The mirror case: a pending rotation survives a new position.
    if (!m_Actor->getKinematicTarget(target))
        target = m_Actor->getGlobalPose();
    target.p = ToPxVec3(position);
    m_Actor->setKinematicTarget(target);
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    physx::PxTransform pose = m_Actor->getGlobalPose();
    pose.p = ToPxVec3(position);
    if (m_IsKinematic)
    {
        // The target is rewritten together with the pose; otherwise a target left from an earlier
        // move could carry the body away from its new place at the next step.
        UpdateKinematicTarget(position);
        m_PoseFromTransform = false;
    }
    else if (m_InterpolationNode != nullptr)
    {
        // A teleport of a non-kinematic body marks its interpolation node as disabled.
        // MovePosition leaves the node alone, which is the difference between the two for such
        // bodies.
        m_InterpolationNode->disabled = 1;
    }
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    // A refused rotation logs an error and leaves pose, target and flags as they were.
    if (!IsUnitRotation(rotation))
    {
        DebugStringToFile("Rotation quaternions must be unit length.", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    physx::PxTransform pose = m_Actor->getGlobalPose();
    pose.q = KitRotation(rotation);
    if (m_IsKinematic)
    {
        // Passes on the normalized rotation, so that target and pose agree.
        UpdateKinematicTarget(ToQuaternionf(pose.q));
        m_PoseFromTransform = false;
    }
    else if (m_InterpolationNode != nullptr)
    {
        m_InterpolationNode->disabled = 1;
    }
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::MovePosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        // A kinematic body gets just a target here and travels there during the next simulation
        // step, while SetPosition also changes its pose at once.
        UpdateKinematicTarget(position);
        m_PoseFromTransform = false;
        return;
    }
    m_Actor->setGlobalPose(physx::PxTransform(ToPxVec3(position), m_Actor->getGlobalPose().q), true);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    if (!IsUnitRotation(rotation))
    {
        DebugStringToFile("Rotation quaternions must be unit length.", 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    if (m_IsKinematic)
    {
        UpdateKinematicTarget(ToQuaternionf(KitRotation(rotation)));
        m_PoseFromTransform = false;
        return;
    }
    // The position is read back from the actor, so a preceding MovePosition on a non-kinematic
    // body is kept.
    m_Actor->setGlobalPose(physx::PxTransform(m_Actor->getGlobalPose().p, KitRotation(rotation)), true);
}

void Rigidbody::Move(const Vector3f& position, const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    const physx::PxTransform pose(ToPxVec3(position), ToPxQuat(rotation));
    if (m_IsKinematic)
    {
        // Position and rotation go into one target, replacing a pending one completely instead of
        // merging with it.
        UpdateKinematicTarget(pose);
        m_PoseFromTransform = false;
        return;
    }
    m_Actor->setGlobalPose(pose, true);
}

bool Rigidbody::AcceptsForce(const Vector3f& vector) const
{
    if (!m_AddedToScene || m_Actor == nullptr)
        return false;
    // Exactly zero does nothing (and wakes nothing); a NaN counts as non-zero,
    // and the kit refuses it with its own message.
    if (std::fabs(vector.x) == 0.0f && std::fabs(vector.y) == 0.0f && std::fabs(vector.z) == 0.0f)
        return false;
    // Asks the actor's own flag, not m_IsKinematic, since it is the kit that refuses forces on
    // kinematic actors.
    return (m_Actor->getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC) == 0;
}

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    if (!AcceptsForce(force))
        return;
    Vector3f vector = force;
    const physx::PxForceMode::Enum kitMode = ForceModeOf(mode, m_Mass, vector);
    m_Actor->addForce(ToPxVec3(vector), kitMode, true);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int mode)
{
    if (!AcceptsForce(force))
        return;
    Vector3f vector = force;
    const physx::PxForceMode::Enum kitMode = ForceModeOf(mode, m_Mass, vector);
    // The force is given in body axes and applied at the center of mass, so it adds no torque.
    // Applying it at the body's origin would spin a body whose center of mass lies elsewhere.
    physx::PxRigidBodyExt::addLocalForceAtLocalPos(*m_Actor, ToPxVec3(vector), m_Actor->getCMassLocalPose().p, kitMode, true);
}

void Rigidbody::AddTorque(const Vector3f& torque, int mode)
{
    if (!AcceptsForce(torque))
        return;
    m_Actor->addTorque(ToPxVec3(torque), TorqueModeOf(mode), true);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int mode)
{
    if (!AcceptsForce(torque))
        return;
    // Turned by the body's rotation into world axes, which addTorque expects.
    const physx::PxVec3 world = m_Actor->getGlobalPose().q.rotate(ToPxVec3(torque));
    m_Actor->addTorque(world, TorqueModeOf(mode), true);
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode)
{
    if (!AcceptsForce(force))
        return;
    Vector3f vector = force;
    const physx::PxForceMode::Enum kitMode = ForceModeOf(mode, m_Mass, vector);
    // Besides pushing the body, a force whose line misses the center of mass also turns it.
    physx::PxRigidBodyExt::addForceAtPos(*m_Actor, ToPxVec3(vector), ToPxVec3(position), kitMode, true);
}

void Rigidbody::AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int mode)
{
    if (!m_AddedToScene || m_Actor == nullptr)
        return;
    Vector3f closest;
    float sqrDistance = 0.0f;
    // This distance, from the true explosion position, sets the falloff. The lowered origin below
    // affects just the direction and the point of application.
    ClosestPointOnBounds(position, closest, sqrDistance);
    const Vector3f lowered(position.x, position.y - upwardsModifier, position.z);
    // Example: position (0, 0, 0), modifier 2 and bounds spanning x 4 to 6, y -1 to 1 and z -1 to
    // 1. The distance is 4, but seen from (0, -2, 0) the nearest point is (4, -1, 0), so the push
    // along (4, 1, 0) gains an upward part.
    if (!(upwardsModifier == 0.0f))
    {
        float unused = 0.0f;
        ClosestPointOnBounds(lowered, closest, unused);
    }
    float falloff = 1.0f;
    // Linear falloff: distance 4 with radius 10 leaves 0.6 of the force. At the radius or beyond
    // it the factor is 0, and AcceptsForce then drops the zero vector without waking the body.
    if (radius > kVectorEpsilon)
        falloff = 1.0f - std::fmin(1.0f, std::fmax(0.0f, std::sqrt(sqrDistance) / radius));
    Vector3f direction = closest - lowered;
    float length = Magnitude(direction);
    if (length > kVectorEpsilon)
    {
        direction /= length;
    }
    else
    {
        // The origin lies inside or on the bounds, so the nearest point gives no direction. The
        // center of mass is used instead, and straight up if that coincides as well.
        direction = GetWorldCenterOfMass() - lowered;
        length = Magnitude(direction);
        direction = length > kVectorEpsilon ? direction / length : Vector3f(0.0f, 1.0f, 0.0f);
    }
    AddForceAtPosition(direction * (falloff * force), closest, mode);
}

void Rigidbody::SetDensity(float density)
{
    // Recomputes the actor's mass, center of mass and inertia from its shapes; the final false
    // leaves out shapes that do not take part in the simulation.
    if (m_Actor != nullptr)
        physx::PxRigidBodyExt::updateMassAndInertia(*m_Actor, density, nullptr, false);
}

void Rigidbody::ClosestPointOnBounds(const Vector3f& point, Vector3f& closest, float& sqrDistance) const
{
    // With no shapes there are no bounds, and the center of mass stands in for the nearest point.
    if (m_Actor == nullptr || m_Actor->getNbShapes() == 0)
    {
        closest = GetWorldCenterOfMass();
        sqrDistance = SqrMagnitude(point - closest);
        return;
    }
    sqrDistance = std::numeric_limits<float>::infinity();
    const physx::PxU32 count = m_Actor->getNbShapes();
    for (physx::PxU32 i = 0; i < count; ++i)
    {
        physx::PxShape* shape = nullptr;
        m_Actor->getShapes(&shape, 1, i);
        const Vector3f candidate = ClosestPointOnBox(GetShapeWorldBounds(*shape), point);
        const float distance = SqrMagnitude(point - candidate);
        // The strict comparison keeps the earlier shape on a tie.
        if (distance < sqrDistance)
        {
            sqrDistance = distance;
            closest = candidate;
        }
    }
}

void Rigidbody::ApplyRootMotionBuiltin(RootMotionData* data)
{
    // The didApply flag makes this a one-time step for each set of data: a second call with the
    // same data changes nothing.
    if (m_Actor == nullptr || data == nullptr || data->didApply)
        return;
    if (m_IsKinematic)
    {
        // The rotation call reads the pose again and so keeps the position just written.
        SetPosition(ToVector3f(m_Actor->getGlobalPose().p) + data->deltaPosition);
        SetRotation(data->targetRotation);
    }
    else
    {
        const Quaternionf q = ToQuaternionf(m_Actor->getGlobalPose().q);
        const Vector3f v = ToVector3f(m_Actor->getLinearVelocity());
        const float g = data->gravityWeight;
        TimeManager* time = GetTimeManagerPtr();
        const float inverseDelta = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
        // Turns the step's displacement into a velocity: 0.1 units at an inverse delta of 50 gives
        // 5 units per second.
        const Vector3f rootVelocity = data->deltaPosition * inverseDelta;
        if ((m_Actor->getActorFlags() & physx::PxActorFlag::eDISABLE_GRAVITY) == 0 && m_AddedToScene)
        {
            const PhysicsManager* manager = GetPhysicsManagerPtr();
            const Vector3f gravity = manager != nullptr ? manager->GetGravity() : Vector3f(0.0f, 0.0f, 0.0f);
            // Cancels the share of gravity the animation takes over. With gravity -9.81 and weight
            // 0.25 the added acceleration is +7.3575 upward; with weight 1 nothing is added.
            // Multiplying by the mass below makes it a force.
            const Vector3f compensation = gravity * -(1.0f - g);
            if (!(compensation.x == 0.0f && compensation.y == 0.0f && compensation.z == 0.0f))
                m_Actor->addForce(ToPxVec3(compensation * m_Mass), physx::PxForceMode::eFORCE, true);
        }
        const Quaternionf inverse = Inverse(q);
        const Vector3f localBody = RotateVectorByQuat(inverse, v);
        const Vector3f localRoot = RotateVectorByQuat(inverse, rootVelocity);
        // Only the body's own up axis is blended; the other two come from root motion. With weight
        // 0.25, a root value of 2 and a body value of -4 give 1.5 - 1 = 0.5.
        const Vector3f local(localRoot.x, (1.0f - g) * localRoot.y + g * localBody.y, localRoot.z);
        Vector3f world = RotateVectorByQuat(q, local);
        // The velocity goes to the actor directly, not through SetVelocity, so the frozen axes
        // must be cleared here too.
        if ((m_Constraints & kFreezePositionX) != 0)
            world.x = 0.0f;
        if ((m_Constraints & kFreezePositionY) != 0)
            world.y = 0.0f;
        if ((m_Constraints & kFreezePositionZ) != 0)
            world.z = 0.0f;
        m_Actor->setLinearVelocity(ToPxVec3(world), true);
        MoveRotation(data->targetRotation);
    }
    data->didApply = true;
}
