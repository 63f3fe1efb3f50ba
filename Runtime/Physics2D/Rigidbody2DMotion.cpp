// The motion interface of the 2D rigid body: velocities, teleports, one-step
// moves, forces and impulses, sleeping, frame conversions and the animator's
// root motion. Everything acts on the component's Box2D body and does nothing
// (or answers a neutral value) while there is none.
#include <algorithm>
#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/RootMotionData.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
// SetPosition and SetRotation clamp to these. The rotation bound stands here twice, as 1000000
// degrees and as the same angle in radians (1000000 * pi / 180 = 17453.293), so a change to one
// needs a change to the other.
constexpr float kMaxPosition = 1000000.0f;
constexpr float kMaxRotationDegrees = 1000000.0f;
constexpr float kMaxRotationRadians = 17453.293f;

bool IsFiniteVector(const Vector2f& v)
{
    return IsFinite2D(v.x) && IsFinite2D(v.y);
}

// The moves divide by this value, so the fallback of 0.02 s also keeps them working while there is
// no time manager.
float FixedDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}

void Wake(b2Body& body)
{
    // SetAwake(true) sets the flag and clears the sleep timer only for a
    // sleeping body, as waking must.
    if (!body.IsAwake())
        body.SetAwake(true);
}

// A dynamic body, woken, that can take a force; else null.
b2Body* ForceTarget(b2Body* body)
{
    // Static and kinematic bodies take no force, so the Add methods end here for them without
    // waking anything.
    if (body == nullptr || body->GetType() != b2_dynamicBody)
        return nullptr;
    // Woken before the force is handed over, and tested again after: a body that stays asleep is
    // treated like no body at all.
    Wake(*body);
    return body->IsAwake() ? body : nullptr;
}

// Counter-clockwise turn by radians, body frame to world: at a quarter turn (1, 0) becomes (0, 1).
Vector2f Rotate(float angle, const Vector2f& v)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return Vector2f(v.x * c - v.y * s, v.x * s + v.y * c);
}

// The inverse of Rotate, written with the sine's sign swapped instead of a negated angle: at a
// quarter turn (0, 1) goes back to (1, 0).
Vector2f RotateBack(float angle, const Vector2f& v)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return Vector2f(v.x * c + v.y * s, -v.x * s + v.y * c);
}
}  // namespace

// ---------------------------------------------------------------------------
// The movement record's moves

void RigidbodyMovementState2D::SetLinearMoveState(const Vector2f& target)
{
    // A non-finite target is dropped before any field changes, so a move already pending stays as
    // it was.
    b2Body* body = m_Owner != nullptr ? m_Owner->GetBody() : nullptr;
    if (body == nullptr || !IsFiniteVector(target))
        return;
    const float inverseDt = 1.0f / FixedDeltaTime();
    // Saved by the first move only. A second call before the step ends finds the move's own
    // velocity on the body, and saving that would lose the real one.
    if (!m_LinearMoveActive)
    {
        const b2Vec2 velocity = body->GetLinearVelocity();
        m_SavedLinearVelocity = Vector2f(velocity.x, velocity.y);
    }
    if (body->GetType() != b2_staticBody)
    {
        const b2Vec2 position = body->GetPosition();
        // Distance over one fixed step: from x = 1 to a target of x = 1.5 with a step of 0.02 s
        // gives 0.5 * 50 = 25 units per second.
        const b2Vec2 velocity((target.x - position.x) * inverseDt, (target.y - position.y) * inverseDt);
        if (velocity.x != 0.0f || velocity.y != 0.0f)
            Wake(*body);
        body->SetLinearVelocity(velocity);
    }
    // Damping would shorten the step and leave the body short of the target. ResetLinearMoveState
    // puts the stored drag back.
    body->SetLinearDamping(0.0f);
    m_LinearMoveActive = true;
}

void RigidbodyMovementState2D::SetAngularMoveState(float targetRadians)
{
    b2Body* body = m_Owner != nullptr ? m_Owner->GetBody() : nullptr;
    if (body == nullptr || !IsFinite2D(targetRadians))
        return;
    const float delta = targetRadians - body->GetAngle();
    // The short way round: a target a whole turn away is no turn at all.
    const float wrapped = std::atan2(std::sin(delta), std::cos(delta));
    // With wrapped in -pi to pi, a target 350 degrees ahead is a turn of -10 degrees, which at
    // 0.02 s is about -8.73 radians per second.
    const float omega = wrapped * (1.0f / FixedDeltaTime());
    if (!m_AngularMoveActive)
        m_SavedAngularVelocity = body->GetAngularVelocity();
    // A static body or one with fixed rotation gets no spin, yet the move is still marked active
    // below, so the reset runs and restores its damping.
    if (body->GetType() != b2_staticBody && !body->IsFixedRotation())
    {
        if (omega != 0.0f)
            Wake(*body);
        body->SetAngularVelocity(omega);
    }
    body->SetAngularDamping(0.0f);
    m_AngularMoveActive = true;
}

void RigidbodyMovementState2D::ResetLinearMoveState()
{
    if (!m_LinearMoveActive)
        return;
    // Cleared before the body is looked up, so a move whose body has gone does not stay pending.
    // The saved velocity is then simply dropped.
    m_LinearMoveActive = false;
    b2Body* body = m_Owner != nullptr ? m_Owner->GetBody() : nullptr;
    if (body == nullptr)
        return;
    if (body->GetType() != b2_staticBody)
    {
        // Only a velocity other than zero wakes the body; restoring a zero one lets a sleeping
        // body sleep on.
        if (m_SavedLinearVelocity.x != 0.0f || m_SavedLinearVelocity.y != 0.0f)
            Wake(*body);
        body->SetLinearVelocity(b2Vec2(m_SavedLinearVelocity.x, m_SavedLinearVelocity.y));
    }
    // Taken from the owner and not from a saved copy, so a drag changed while the move was pending
    // is the one that comes back.
    body->SetLinearDamping(m_Owner->GetDrag());
}

void RigidbodyMovementState2D::ResetAngularMoveState()
{
    if (!m_AngularMoveActive)
        return;
    // Same order as the linear reset: flag first, then the body, whose absence leaves only the
    // damping and spin unrestored.
    m_AngularMoveActive = false;
    b2Body* body = m_Owner != nullptr ? m_Owner->GetBody() : nullptr;
    if (body == nullptr)
        return;
    if (body->GetType() != b2_staticBody && !body->IsFixedRotation())
    {
        if (m_SavedAngularVelocity != 0.0f)
            Wake(*body);
        body->SetAngularVelocity(m_SavedAngularVelocity);
    }
    body->SetAngularDamping(m_Owner->GetAngularDrag());
}

// ---------------------------------------------------------------------------
// Velocities and poses

// Box2D integrates whatever it is given: a NaN or an infinity would spread
// through the body's contacts and joints into every body it touches. Refused
// with a message, as the 3D bodies' setters refuse them.
static bool VelocityIsValid(const Rigidbody2D& body, const char* property, bool finite, const std::string& value)
{
    if (finite)
        return true;
    DebugStringToFile(Format("Rigidbody2D.%s assign attempt for '%s' is not valid. Input is %s.", property, body.GetName(), value.c_str()).c_str(), 0,
                      __FILE__, __LINE__, kError, body.GetInstanceID());
    return false;
}

// While a linear move is pending the new velocity goes into the saved slot: the body keeps the
// velocity that takes it to the target, and ResetLinearMoveState applies the assigned one
// afterwards. That branch comes before the body test, so it works without a body too.
void Rigidbody2D::SetVelocity(const Vector2f& velocity)
{
    if (!VelocityIsValid(*this, "velocity", std::isfinite(velocity.x) && std::isfinite(velocity.y),
                         Format("(%f, %f)", velocity.x, velocity.y)))
        return;
    if (m_MovementState.m_LinearMoveActive)
    {
        m_MovementState.m_SavedLinearVelocity = velocity;
        return;
    }
    if (m_Body == nullptr || m_Body->GetType() == b2_staticBody)
        return;
    if (velocity.x != 0.0f || velocity.y != 0.0f)
        Wake(*m_Body);
    m_Body->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
}

float Rigidbody2D::GetAngularVelocity() const
{
    // Zero is answered only when there is neither a body nor a pending angular move; a pending
    // move is enough to go on to the stored radians.
    if (m_Body == nullptr && !m_MovementState.m_AngularMoveActive)
        return 0.0f;
    return GetAngularVelocityRadians() * kRadiansToDegrees2D;
}

// Takes degrees per second, while the body and the saved slot hold radians per second. The
// conversion comes before both branches so that the two get the same unit.
void Rigidbody2D::SetAngularVelocity(float degreesPerSecond)
{
    if (!VelocityIsValid(*this, "angularVelocity", std::isfinite(degreesPerSecond), Format("%f", degreesPerSecond)))
        return;
    const float radians = degreesPerSecond * kDegreesToRadians2D;
    if (m_MovementState.m_AngularMoveActive)
    {
        m_MovementState.m_SavedAngularVelocity = radians;
        return;
    }
    if (m_Body == nullptr || m_Body->GetType() == b2_staticBody || m_Body->IsFixedRotation())
        return;
    if (radians != 0.0f)
        Wake(*m_Body);
    m_Body->SetAngularVelocity(radians);
}

Vector2f Rigidbody2D::GetPosition() const
{
    // Without a body the transform answers, so the position is readable for a component that has
    // none.
    if (m_Body == nullptr)
    {
        const Vector3f position = GetTransform().GetPosition();
        return Vector2f(position.x, position.y);
    }
    const b2Vec2 position = m_Body->GetPosition();
    return Vector2f(position.x, position.y);
}

void Rigidbody2D::SetPosition(const Vector2f& position)
{
    // A NaN coordinate has no nearest bound; the library would abort on it.
    if (m_Body == nullptr || std::isnan(position.x) || std::isnan(position.y))
        return;
    // Infinities pass the NaN test and end on a bound here, as does a finite 2000000, which
    // becomes 1000000.
    const b2Vec2 clamped(std::min(kMaxPosition, std::max(-kMaxPosition, position.x)), std::min(kMaxPosition, std::max(-kMaxPosition, position.y)));
    m_Body->SetTransform(clamped, m_Body->GetAngle());
    Wake(*m_Body);
    // A teleport ends a pending linear move, which would otherwise carry on with a velocity worked
    // out from the old position. An angular move stays pending.
    m_MovementState.ResetLinearMoveState();
    // The recorded step poses belong to the place the body has left, so they must not be blended
    // with the new one.
    m_MovementState.m_InterpolationValid = false;
}

float Rigidbody2D::GetRotation() const
{
    if (m_Body == nullptr)
    {
        Vector3f position;
        Quaternionf rotation;
        GetTransform().GetPositionAndRotation(position, rotation);
        return ZAngleOf(rotation) * kRadiansToDegrees2D;
    }
    return m_Body->GetAngle() * kRadiansToDegrees2D;
}

// Whole turns are kept: 400 degrees becomes about 6.98 radians and is not wrapped to 40. Only a
// pending angular move is ended; a linear one goes on.
void Rigidbody2D::SetRotation(float degrees)
{
    if (m_Body == nullptr || std::isnan(degrees))
        return;
    float radians = degrees * kDegreesToRadians2D;
    if (degrees < -kMaxRotationDegrees)
        radians = -kMaxRotationRadians;
    else if (degrees > kMaxRotationDegrees)
        radians = kMaxRotationRadians;
    m_Body->SetTransform(m_Body->GetPosition(), radians);
    Wake(*m_Body);
    m_MovementState.ResetAngularMoveState();
    m_MovementState.m_InterpolationValid = false;
}

void Rigidbody2D::MovePosition(const Vector2f& target)
{
    // Sets a velocity for the next fixed step and leaves the position alone, unlike SetPosition.
    // Non-finite targets are refused by the callee.
    m_MovementState.SetLinearMoveState(target);
}

void Rigidbody2D::MoveRotation(float degrees)
{
    m_MovementState.SetAngularMoveState(degrees * kDegreesToRadians2D);
}

// ---------------------------------------------------------------------------
// Forces

void Rigidbody2D::AddForce(const Vector2f& force, int mode)
{
    if (!IsFiniteVector(force))
        return;
    b2Body* body = ForceTarget(m_Body);
    if (body == nullptr)
        return;
    // Mode 0 adds to the force the next step integrates over time; every other value is an
    // impulse, which changes the velocity at once by force / mass.
    if (mode == 0)
        body->ApplyForceToCenter(b2Vec2(force.x, force.y), true);
    else
        body->ApplyLinearImpulseToCenter(b2Vec2(force.x, force.y), true);
}

void Rigidbody2D::AddRelativeForce(const Vector2f& force, int mode)
{
    if (!IsFiniteVector(force) || m_Body == nullptr)
        return;
    // Only turned, never shifted by the origin, since a force is a direction. AddForce does the
    // remaining checks and the waking.
    AddForce(Rotate(m_Body->GetAngle(), force), mode);
}

// Force and position are both in world space. An upward force of 10 applied 2 units to the right
// of the centre of mass adds a torque of 20.
void Rigidbody2D::AddForceAtPosition(const Vector2f& force, const Vector2f& position, int mode)
{
    if (!IsFiniteVector(force) || !IsFiniteVector(position))
        return;
    b2Body* body = ForceTarget(m_Body);
    if (body == nullptr)
        return;
    // The library's torque arm is the point less the world centre of mass,
    // as ours.
    if (mode == 0)
        body->ApplyForce(b2Vec2(force.x, force.y), b2Vec2(position.x, position.y), true);
    else
        body->ApplyLinearImpulse(b2Vec2(force.x, force.y), b2Vec2(position.x, position.y), true);
}

void Rigidbody2D::AddTorque(float torque, int mode)
{
    if (!IsFinite2D(torque))
        return;
    b2Body* body = ForceTarget(m_Body);
    if (body == nullptr)
        return;
    if (mode == 0)
        body->ApplyTorque(torque, true);
    else
        body->ApplyAngularImpulse(torque, true);
}

void Rigidbody2D::SetSleeping(bool sleeping)
{
    if (m_Body == nullptr)
        return;
    // The library clears the awake flag, the timer, both velocities, the force
    // and the torque when it puts a body to sleep.
    if (sleeping)
        m_Body->SetAwake(false);
    else
        Wake(*m_Body);
}

// ---------------------------------------------------------------------------
// Frame conversions (the body frame is its origin, not its centre of mass)

Vector2f Rigidbody2D::GetPoint(const Vector2f& worldPoint) const
{
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    const b2Vec2 origin = m_Body->GetPosition();
    // The origin is taken off before turning back. For a body at (2, 0) turned a quarter, the
    // world point (2, 1) gives (0, 1) and then (1, 0).
    return RotateBack(m_Body->GetAngle(), Vector2f(worldPoint.x - origin.x, worldPoint.y - origin.y));
}

Vector2f Rigidbody2D::GetRelativePoint(const Vector2f& bodyPoint) const
{
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    const b2Vec2 origin = m_Body->GetPosition();
    // Exact reverse of GetPoint, so the turn comes first and the origin is added last.
    const Vector2f turned = Rotate(m_Body->GetAngle(), bodyPoint);
    return Vector2f(turned.x + origin.x, turned.y + origin.y);
}

Vector2f Rigidbody2D::GetVector(const Vector2f& worldVector) const
{
    // Directions have no place, so the origin plays no part here or in GetRelativeVector.
    return m_Body != nullptr ? RotateBack(m_Body->GetAngle(), worldVector) : Vector2f(0.0f, 0.0f);
}

Vector2f Rigidbody2D::GetRelativeVector(const Vector2f& bodyVector) const
{
    return m_Body != nullptr ? Rotate(m_Body->GetAngle(), bodyVector) : Vector2f(0.0f, 0.0f);
}

Vector2f Rigidbody2D::GetPointVelocity(const Vector2f& worldPoint) const
{
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    // The body's own velocities: a pending move's saved ones are not the
    // motion of this step.
    const b2Vec2 v = m_Body->GetLinearVelocity();
    const float omega = m_Body->GetAngularVelocity();
    const b2Vec2 center = m_Body->GetWorldCenter();
    // Linear velocity plus spin about the centre of mass: a body at rest spinning at 2 radians per
    // second moves a point 3 units to its right at (0, 6).
    return Vector2f(v.x - omega * (worldPoint.y - center.y), v.y + omega * (worldPoint.x - center.x));
}

Vector2f Rigidbody2D::GetRelativePointVelocity(const Vector2f& bodyPoint) const
{
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    // Only the input is in the body frame; the velocity returned is along the world axes.
    return GetPointVelocity(GetRelativePoint(bodyPoint));
}

// ---------------------------------------------------------------------------
// Root motion

void Rigidbody2D::ApplyRootMotionBuiltin(RootMotionData* data)
{
    // The didApply flag keeps one frame's motion from being applied twice. The early returns below
    // leave it false.
    if (data == nullptr || m_Body == nullptr || data->didApply)
        return;
    const Quaternionf& target = data->targetRotation;
    if (m_Body->GetType() == b2_kinematicBody)
    {
        // A kinematic body is placed directly: the position is a step from where it is, the angle
        // is absolute.
        const b2Vec2 position = m_Body->GetPosition() + b2Vec2(data->deltaPosition.x, data->deltaPosition.y);
        const float angle = ZAngleOf(target);
        if (!IsFinite2D(position.x) || !IsFinite2D(position.y) || !IsFinite2D(angle))
            return;
        m_Body->SetTransform(position, angle);
    }
    else if (m_Body->GetType() == b2_dynamicBody)
    {
        TimeManager* time = GetTimeManagerPtr();
        const float frameDt = time != nullptr ? time->GetDeltaTime() : 0.0f;
        // A frame without time has no velocity to give (1/0 would poison the
        // body, which the step would then reset to the origin).
        if (!(frameDt > 0.0f) || !IsFinite2D(frameDt))
            return;
        Vector3f position;
        Quaternionf rotation;
        GetTransform().GetPositionAndRotation(position, rotation);
        const Quaternionf inverse = Inverse(rotation);
        const Vector2f current = GetVelocity();
        // The frame's displacement becomes a velocity, 0.1 units in 0.02 s being 5 per second, and
        // is turned into the object's own axes, where "up" can be blended by itself.
        const Vector3f animated = RotateVectorByQuat(inverse, data->deltaPosition * (1.0f / frameDt));
        const Vector3f physical = RotateVectorByQuat(inverse, Vector3f(current.x, current.y, 0.0f));
        const float g = data->gravityWeight;
        // Only the object's own "up" keeps the physical velocity.
        const Vector3f blended(animated.x, g * physical.y + (1.0f - g) * animated.y, animated.z);
        const Vector3f world = RotateVectorByQuat(rotation, blended);
        if (!IsFinite2D(world.x) || !IsFinite2D(world.y))
            return;
        if (m_GravityScale > 0.0f)
        {
            Wake(*m_Body);
            if (m_Body->IsAwake())
            {
                // Cancels the share of gravity the animation stands in for.
                Physics2DSettings* settings = GetPhysics2DSettingsPtr();
                const Vector2f gravity = settings != nullptr ? settings->GetGravity() : Vector2f(0.0f, -9.81f);
                // Weight 0.25, gravity scale 1, mass 2 and gravity -9.81 give a scale of -1.5 and
                // an upward force of 14.715, three quarters of the weight of 19.62.
                const float scale = -(1.0f - g) * m_GravityScale * m_Mass;
                m_Body->ApplyForceToCenter(b2Vec2(scale * gravity.x, scale * gravity.y), true);
            }
        }
        if (world.x != 0.0f || world.y != 0.0f)
            Wake(*m_Body);
        m_Body->SetLinearVelocity(b2Vec2(world.x, world.y));
        // The turn goes through the one-step move, so the next fixed step carries it out instead
        // of a teleport.
        MoveRotation(ZAngleOf(target) * kRadiansToDegrees2D);
    }
    Wake(*m_Body);
    data->didApply = true;
}
