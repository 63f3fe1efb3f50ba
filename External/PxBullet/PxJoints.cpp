// Joints: the kit's fixed, revolute, D6 and distance joints over Bullet
// constraints, plus rows of our own for distance bounds (the distance joint
// and the D6's linear limit) and for angular limits measured as the kit
// measures them (the D6's twist, swings and cone, a revolute's soft limit).
//
// Frames are kept in actor space as the caller writes them; the Bullet frames
// go through each dynamic body's mass frame (Bullet's body space), and the
// world side is the scene's fixed body with the frame as a world pose. Any change
// of actors, frames, mass frames, the collision switch or scene membership
// rebuilds the Bullet constraints; the kinds' parameters are sent to the
// constraints just made, so they survive a rebuild.
#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <vector>

#include "External/PxBullet/PxBulletInternal.h"

namespace physx
{
namespace
{
// Each comparison is written so that NaN or infinity fails through isfinite. Zero stiffness and
// damping are accepted, as they mean a hard limit. The three limit types share this check and add
// their own rules for bounds.
bool ParametersValid(const PxJointLimitParameters& p)
{
    return std::isfinite(p.restitution) && p.restitution >= 0.0f && p.restitution <= 1.0f && std::isfinite(p.bounceThreshold) &&
           p.bounceThreshold >= 0.0f && std::isfinite(p.stiffness) && p.stiffness >= 0.0f && std::isfinite(p.damping) &&
           p.damping >= 0.0f && std::isfinite(p.contactDistance) && p.contactDistance >= 0.0f;
}
}  // namespace

bool PxJointLinearLimit::isValid() const
{
    // Zero is an allowed bound and holds the limited offset at the frame's origin.
    return ParametersValid(*this) && std::isfinite(value) && value >= 0.0f;
}

// A negative contact distance asks for a derived one: 0.1, or 0.49 of the range when that is
// smaller, so the two sides' contact zones cannot meet. Bounds of -0.05 and 0.05 give 0.49 · 0.1 =
// 0.049. A reversed pair derives a negative distance, which isValid then rejects.
PxJointAngularLimitPair::PxJointAngularLimitPair(PxReal lowerLimit, PxReal upperLimit, PxReal contactDist)
    : upper(upperLimit), lower(lowerLimit)
{
    contactDistance = contactDist < 0.0f ? std::min(0.1f, 0.49f * (upperLimit - lowerLimit)) : contactDist;
}

bool PxJointAngularLimitPair::isValid() const
{
    // Equal bounds pass, which pins the angle. The range of ±π is not tested here; the D6's
    // setTwistLimit adds that itself.
    return ParametersValid(*this) && std::isfinite(upper) && std::isfinite(lower) && upper >= lower;
}

PxJointLimitCone::PxJointLimitCone(PxReal y, PxReal z, PxReal contactDist) : yAngle(y), zAngle(z)
{
    contactDistance = contactDist < 0.0f ? std::min(0.1f, 0.49f * std::min(y, z)) : contactDist;
}

// Both angles must be strictly positive because the cone measure divides by the tangent of a
// quarter of each.
bool PxJointLimitCone::isValid() const
{
    return ParametersValid(*this) && std::isfinite(yAngle) && std::isfinite(zAngle) && yAngle > 0.0f && zAngle > 0.0f &&
           yAngle < 3.14159274f && zAngle < 3.14159274f;
}

// The force limit is tested for NaN only, so infinity is accepted as no limit. Where it is handed
// to a Bullet motor it is capped to a finite value.
bool PxD6JointDrive::isValid() const
{
    return std::isfinite(stiffness) && stiffness >= 0.0f && std::isfinite(damping) && damping >= 0.0f && !std::isnan(forceLimit) &&
           forceLimit >= 0.0f;
}

namespace bt
{
namespace
{
constexpr float kPi = 3.14159274f;
constexpr float kHalfPi = 1.57079637f;
constexpr float kDefaultContactDistance = 0.05f;

// A function-local static, so the list exists from the first joint on whatever the order of static
// initialisation. The Joint constructor adds to it and Destroy removes from it.
std::vector<Joint*>& LiveJoints()
{
    static std::vector<Joint*> joints;
    return joints;
}

// Null, which stands for the world, counts as not dynamic. Callers rely on a true result before
// they cast to RigidDynamic. Kinematic bodies are not told apart here; Project and
// KeepDrivenBodiesAwake ask for that separately.
bool IsDynamicSide(const RigidActor* actor)
{
    return actor != nullptr && actor->IsDynamic();
}

// The cast has to go through the concrete class, picked by the actor's type. Whatever is not a
// dynamic actor is taken to be a static one.
RigidActor* ToActor(PxRigidActor* actor)
{
    if (actor == nullptr)
        return nullptr;
    if (actor->getType() == PxActorType::eRIGID_DYNAMIC)
        return static_cast<RigidDynamic*>(actor);
    return static_cast<RigidStatic*>(actor);
}

// The checks of the kit's joint creation and setActors.
bool ActorsValid(const char* call, PxRigidActor* actor0, PxRigidActor* actor1)
{
    if (actor0 == nullptr && actor1 == nullptr)
    {
        PXB_INVALID_PARAMETER("%s: actors must be different", call);
        return false;
    }
    // Naming the same actor twice is refused: Attach would otherwise enter the joint twice in that
    // actor's list, and the constraint would tie a body to itself.
    if (actor0 == actor1)
    {
        PXB_INVALID_PARAMETER("%s: actors must be different", call);
        return false;
    }
    // One null or static side is fine as long as the other is dynamic; a static actor with the
    // world, or two static actors, are refused because nothing could move.
    if (!IsDynamicSide(ToActor(actor0)) && !IsDynamicSide(ToActor(actor1)))
    {
        PXB_INVALID_PARAMETER("%s: at least one actor must be dynamic", call);
        return false;
    }
    return true;
}

// The kit's joint x axis onto Bullet's hinge axis (z): a quarter turn about y.
btTransform HingeFrame(const btTransform& frame)
{
    // The quaternion is +90° about y (sine and cosine of 45°), which carries z onto x. Multiplied
    // on the right, it makes the new frame's z axis the old frame's x axis and leaves the origin
    // in place.
    return frame * btTransform(btQuaternion(0.0f, 0.70710677f, 0.0f, 0.70710677f), btVector3(0, 0, 0));
}

// Bullet's Euler angles in the XYZ order the six-axis constraint uses.
struct EulerXYZ : btGeneric6DofSpring2Constraint
{
    // The drive pose goes through this to become spring targets. The order must match the RO_XYZ
    // given to the constraint in MakeConstraints, or the springs would aim at different angles.
    static btVector3 Of(const PxQuat& rotation)
    {
        btVector3 angles;
        matrixToEulerXYZ(btMatrix3x3(ToBt(rotation)), angles);
        return angles;
    }
};

// The wrap of an angle into (−π, π].
float WrapAngle(float angle)
{
    // For example 3.5 becomes 3.5 − 6.283 = −2.783. The strict test here and the inclusive one
    // below keep +π and turn −π into +π, so each turn has one value.
    while (angle > kPi)
        angle -= 2.0f * kPi;
    while (angle <= -kPi)
        angle += 2.0f * kPi;
    return angle;
}

// Distance bounds between the two frames' origins as one row: the distance
// joint (both origins, bounds min and max, an optional spring) and a D6's
// spherical linear limit (the offset on the limited axes of frame 0, bound by
// the limit's value).
class LimitRow final : public btTypedConstraint
{
public:
    // The frames must be in Bullet's body space, as BulletFrame gives them, since Measure
    // multiplies them by the centre-of-mass transforms.
    LimitRow(btRigidBody& body0, btRigidBody& body1, const btTransform& frame0, const btTransform& frame1)
        : btTypedConstraint(MAX_CONSTRAINT_TYPE, body0, body1), m_Frame0(frame0), m_Frame1(frame1)
    {
    }

    // Axes of frame 0 that count (bits 0-2).
    PxU32 axes = 7;
    // With both off the row never acts. With both on and equal distances Measure switches to a
    // two-way row.
    bool minOn = false, maxOn = false;
    float minDistance = 0.0f, maxDistance = 0.0f;
    // A spring (stiffness, damping) instead of a hard bound.
    bool spring = false;
    float stiffness = 0.0f, damping = 0.0f;
    // The kit's slack against jitter: a row starts at a bound, but its error
    // is the excess less this, so the bodies may go that far beyond before
    // they are pulled back. With equal bounds the row works both ways and
    // the band of this half-width about the distance has no error at all.
    float tolerance = 0.0f;

    // Bullet asks for the row count before it asks for the rows, so the measuring is done here and
    // getInfo2 reuses its results. A distance within its bounds asks for no row.
    void getInfo1(btConstraintInfo1* info) override
    {
        Measure();
        info->m_numConstraintRows = m_Sign != 0 ? 1 : 0;
        info->nub = 6 - info->m_numConstraintRows;
    }

    void getInfo2(btConstraintInfo2* info) override
    {
        if (m_Sign == 0)
            return;
        // m_Direction points from the point on body 0 to the one on body 1. The sign turns it so
        // that a positive impulse shrinks the excess: it draws the points together beyond the
        // maximum and pushes them apart below the minimum.
        const btVector3 n = m_Direction * static_cast<btScalar>(m_Sign);
        const btVector3 r0 = m_Point0 - m_rbA.getCenterOfMassPosition();
        const btVector3 r1 = m_Point1 - m_rbB.getCenterOfMassPosition();
        for (int i = 0; i < 3; ++i)
        {
            // There is a single row, so no row stride is needed. Body 1 gets the opposite
            // direction, and each arm's cross product gives the torque part for a force acting at
            // the joint point and not at the centre of mass.
            info->m_J1linearAxis[i] = n[i];
            info->m_J1angularAxis[i] = r0.cross(n)[i];
            info->m_J2linearAxis[i] = -n[i];
            info->m_J2angularAxis[i] = -r1.cross(n)[i];
        }
        if (spring)
        {
            // The implicit spring-damper impulse of this step along the row:
            // λ = (h·k·s − (h²·k + h·c)·u) / (1 + (h²·k + h·c) / m), with s the
            // excess, u the closing speed and m the row's effective mass. It
            // only pulls back, and the row applies exactly that impulse.
            const float h = 1.0f / info->fps;
            const btVector3 arm0 = r0.cross(n), arm1 = r1.cross(n);
            // The inverse of the row's effective mass: both inverse masses plus what the arms add
            // through the inverse inertias. Two unit masses pulled along the line through their
            // centres give 2.
            const float inverseMass = m_rbA.getInvMass() + arm0.dot(m_rbA.getInvInertiaTensorWorld() * arm0) + m_rbB.getInvMass() +
                                      arm1.dot(m_rbB.getInvInertiaTensorWorld() * arm1);
            // The speeds the step's forces (gravity among them) give too.
            const btVector3 linear0 = m_rbA.getLinearVelocity() + m_rbA.getTotalForce() * (m_rbA.getInvMass() * h);
            const btVector3 angular0 = m_rbA.getAngularVelocity() + m_rbA.getInvInertiaTensorWorld() * m_rbA.getTotalTorque() * h;
            const btVector3 linear1 = m_rbB.getLinearVelocity() + m_rbB.getTotalForce() * (m_rbB.getInvMass() * h);
            const btVector3 angular1 = m_rbB.getAngularVelocity() + m_rbB.getInvInertiaTensorWorld() * m_rbB.getTotalTorque() * h;
            // The rate at which the excess shrinks, positive when the bodies already go the way
            // the row wants.
            const float closing = n.dot(linear0) + arm0.dot(angular0) - n.dot(linear1) - arm1.dot(angular1);
            const float soft = h * h * stiffness + h * damping;
            // With k = 100, no damping, h = 0.01, an excess of 0.1, bodies at rest and an inverse
            // mass of 2, soft is 0.01 and the impulse 0.1 / 1.02 ≈ 0.098.
            float impulse = (h * stiffness * m_Error - soft * closing) / (1.0f + soft * inverseMass);
            // A one-sided bound may pull back but not hold on: fast return or a negative error
            // inside the tolerance would give a negative impulse, which is cut to zero.
            if (!m_BothWays)
                impulse = std::max(0.0f, impulse);
            // The error just drives the solver towards the impulse's sign. The two limits below
            // are equal, and the solver clamps the accumulated impulse between them, so they fix
            // the result.
            info->m_constraintError[0] = impulse != 0.0f ? (impulse > 0.0f ? SIMD_INFINITY : -SIMD_INFINITY) : 0.0f;
            info->m_lowerLimit[0] = impulse;
            info->m_upperLimit[0] = impulse;
            return;
        }
        // A hard bound asks for a closing speed that removes the share erp of the error in a step.
        // At 60 steps a second, erp 0.2 and an error of 0.05 that is 60 · 0.2 · 0.05 = 0.6 per
        // second.
        info->m_constraintError[0] = info->fps * info->erp * m_Error;
        // A one-sided row may push only in its positive direction; the two-way row of equal bounds
        // may push either way.
        info->m_lowerLimit[0] = m_BothWays ? -SIMD_INFINITY : 0.0f;
        info->m_upperLimit[0] = SIMD_INFINITY;
    }

    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0.0f; }

private:
    // Works out the direction, sign and error of this step. A sign of 0 means no row, so it is
    // cleared first and the other results count only when it is set again.
    void Measure()
    {
        m_Sign = 0;
        m_Point0 = m_rbA.getCenterOfMassTransform() * m_Frame0.getOrigin();
        m_Point1 = m_rbB.getCenterOfMassTransform() * m_Frame1.getOrigin();
        btVector3 offset = m_Point1 - m_Point0;
        // Keeps just the parts of the offset along the limited axes of frame 0, turned into the
        // world. With x and y limited, an offset of (3, 4, 9) in that frame counts as (3, 4, 0), a
        // distance of 5, and z stays free.
        if (axes != 7)
        {
            const btMatrix3x3 basis = m_rbA.getCenterOfMassTransform().getBasis() * m_Frame0.getBasis();
            btVector3 kept(0, 0, 0);
            for (int axis = 0; axis < 3; ++axis)
            {
                if ((axes & (1u << axis)) != 0)
                {
                    const btVector3 direction = basis.getColumn(axis);
                    kept += direction * direction.dot(offset);
                }
            }
            offset = kept;
        }
        const float distance = offset.length();
        // Coincident points give no direction to divide by, so the sign stays 0 and the step has
        // no row.
        if (distance < 1e-6f)
            return;
        m_Direction = offset / distance;
        m_BothWays = false;
        if (maxOn && minOn && minDistance == maxDistance)
        {
            const float excess = distance - maxDistance;
            m_Sign = excess < 0.0f ? -1 : 1;
            // With both bounds at 2 and a tolerance of 0.025, a distance of 1.9 has an excess of
            // −0.1: the sign is −1, the error 0.075, and the row pushes apart. At 1.99 the error
            // is 0, yet the row stays and resists motion.
            m_Error = std::max(0.0f, std::fabs(excess) - tolerance);
            m_BothWays = true;
        }
        else if (maxOn && distance > maxDistance)
        {
            m_Sign = 1;
            // Can be negative just past the bound: with a maximum of 2 and a tolerance of 0.025, a
            // distance of 2.01 gives −0.015. A hard row then still lets the points part slowly,
            // and a spring gives no impulse.
            m_Error = distance - maxDistance - tolerance;
        }
        else if (minOn && distance < minDistance)
        {
            m_Sign = -1;
            m_Error = minDistance - distance - tolerance;
        }
    }

    btTransform m_Frame0, m_Frame1;
    // World-space results of Measure, valid from getInfo1 to the getInfo2 that follows it.
    btVector3 m_Point0, m_Point1, m_Direction;
    float m_Error = 0.0f;
    int m_Sign = 0;
    bool m_BothWays = false;
};

// Angular bounds on the two frames' relative rotation, measured as the kit
// measures them: frame 1's rotation relative to frame 0 split as swing ·
// twist; the twist pair bounds the twist the other way round (frame 0's turn
// about x relative to frame 1, the negated twist angle of that split: the
// kit's sense of its limits, opposite to its drives'); the swing's tangents
// of a quarter angle on y and z, whose bounds are symmetric. A limit is the
// twist pair, one swing's pair or the swing cone (an ellipse in those tangents).
// Each bound within its contact distance is a row about the direction that
// turns the measure fastest, hard (bouncing with the restitution) or, with a
// stiffness, an implicit spring.
class AngularLimitRow final : public btTypedConstraint
{
public:
    // kTwist, kSwing1 and kSwing2 are pairs with two sides. kCone has one side and bounds both
    // swings together.
    enum Kind { kTwist, kSwing1, kSwing2, kCone };
    struct Limit
    {
        Kind kind;
        // The pair's bounds, or the cone's y and z angles.
        float low, high;
        // A copy, so later changes to the joint's own limit have no effect until ApplyParameters
        // fills the list again.
        PxJointLimitParameters parameters;
    };

    // Only the rotations of the frames are kept, since these rows have no linear part.
    AngularLimitRow(btRigidBody& body0, btRigidBody& body1, const btTransform& frame0, const btTransform& frame1)
        : btTypedConstraint(MAX_CONSTRAINT_TYPE, body0, body1), m_Frame0(frame0.getRotation()), m_Frame1(frame1.getRotation())
    {
    }

    // The joint that made the row refills this in ApplyParameters. Rows hold pointers into it, so
    // it must not change between getInfo1 and getInfo2.
    std::vector<Limit> limits;

    // The count changes from step to step with the bounds that are near. Twist can give two rows,
    // and the swings two as a single pair or one as a cone.
    void getInfo1(btConstraintInfo1* info) override
    {
        Measure();
        info->m_numConstraintRows = static_cast<int>(m_Rows.size());
        info->nub = 6 - info->m_numConstraintRows;
    }

    void getInfo2(btConstraintInfo2* info) override
    {
        const float h = 1.0f / info->fps;
        // The speeds the step's forces give too.
        const btVector3 spin0 = m_rbA.getAngularVelocity() + m_rbA.getInvInertiaTensorWorld() * m_rbA.getTotalTorque() * h;
        const btVector3 spin1 = m_rbB.getAngularVelocity() + m_rbB.getInvInertiaTensorWorld() * m_rbB.getTotalTorque() * h;
        for (size_t r = 0; r < m_Rows.size(); ++r)
        {
            const Row& row = m_Rows[r];
            // Bullet lays the rows of one constraint rowskip floats apart, so each row's entries
            // start at its index times that stride.
            const int at = static_cast<int>(r) * info->rowskip;
            for (int i = 0; i < 3; ++i)
            {
                // Nothing linear is written, so the rows act as pure torque. The signs are chosen
                // so that a positive impulse turns body 1 against the axis, the direction in which
                // the excess grows.
                info->m_J1angularAxis[at + i] = row.axis[i];
                info->m_J2angularAxis[at + i] = -row.axis[i];
            }
            // Positive: the measure goes back within its bound.
            const float receding = row.axis.dot(spin0) - row.axis.dot(spin1);
            const PxJointLimitParameters& limit = *row.parameters;
            if (limit.isSoft())
            {
                // How much relative spin about the axis a unit impulse gives, the angular
                // counterpart of an inverse mass.
                const float inverseInertia = row.axis.dot(m_rbA.getInvInertiaTensorWorld() * row.axis) +
                                             row.axis.dot(m_rbB.getInvInertiaTensorWorld() * row.axis);
                const float soft = h * h * limit.stiffness + h * limit.damping;
                // The same implicit spring step as in LimitRow. It is cut at zero, which also
                // covers a row that is within its contact distance but not yet beyond the bound,
                // where the error is negative.
                const float impulse =
                    std::max(0.0f, (h * limit.stiffness * row.error - soft * receding) / (1.0f + soft * inverseInertia));
                info->m_constraintError[at] = impulse > 0.0f ? SIMD_INFINITY : 0.0f;
                // Equal limits make the solver apply exactly this impulse.
                info->m_lowerLimit[at] = impulse;
                info->m_upperLimit[at] = impulse;
                continue;
            }
            // Beyond the bound a share of the error per step; within the
            // contact distance the approach up to the bound.
            float target = row.error > 0.0f ? info->fps * info->erp * row.error : info->fps * row.error;
            // Bounces when the approach is faster than the threshold: an approach of 4 with
            // restitution 0.5 asks for a return speed of 2. The larger target wins, so a bounce
            // does not weaken the correction of the error.
            if (limit.restitution > 0.0f && -receding > limit.bounceThreshold)
                target = std::max(target, -receding * limit.restitution);
            // Inside the bound the target is negative and permits an approach: 0.05 short of it at
            // 60 steps a second gives −3, the speed that just reaches the bound by the end of the
            // step.
            info->m_constraintError[at] = target;
            // The impulse may only turn the measure back within its bound.
            info->m_lowerLimit[at] = 0.0f;
            info->m_upperLimit[at] = SIMD_INFINITY;
        }
    }

    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0.0f; }

private:
    struct Row
    {
        // The world-space unit direction in which a turn of frame 1 raises the excess fastest.
        btVector3 axis;
        // The turn about the axis needed to reach the bound, in radians: positive beyond it,
        // negative while still short of it.
        float error;
        // Points into an entry of limits, so Measure must run again after that list changes.
        const PxJointLimitParameters* parameters;
    };

    // Frame 1 relative to frame 0, frame 1 first turned by `turn` (world).
    btQuaternion Relative(const btQuaternion& turn) const
    {
        const btQuaternion world0 = m_rbA.getOrientation() * m_Frame0;
        // The trial turn is applied on the left, so it acts about world axes, as the row's axis
        // must.
        const btQuaternion world1 = turn * m_rbB.getOrientation() * m_Frame1;
        btQuaternion relative = world0.inverse() * world1;
        // A quaternion and its negative are the same rotation. Taking the one with w ≥ 0 keeps the
        // angles derived from it on the shorter way round.
        if (relative.w() < 0.0f)
            relative = -relative;
        return relative;
    }

    // How far the rotation lies beyond the limit's bound (side 1: the high
    // bound or the cone, -1: the low bound), in radians for the pairs.
    static float Excess(const Limit& limit, int side, const btQuaternion& q)
    {
        // The twist is the x and w part of the rotation, scaled to unit length. Near a half-turn
        // swing both vanish and the twist has no defined angle, so the identity set below is kept.
        const float twistLength = std::sqrt(q.x() * q.x() + q.w() * q.w());
        btQuaternion twist(0, 0, 0, 1);
        if (twistLength > 1e-6f)
            twist = btQuaternion(q.x() / twistLength, 0, 0, q.w() / twistLength);
        if (limit.kind == kTwist)
        {
            // A turn of frame 1 by 60° about x has x = 0.5 and w = 0.866, which gives −1.047.
            // Against bounds of ±1.571 the high side's excess is −2.618 and the low side's −0.524,
            // both within.
            const float angle = -WrapAngle(2.0f * std::atan2(twist.x(), twist.w()));
            return side > 0 ? angle - limit.high : limit.low - angle;
        }
        // Removing the twist on the right fits the split swing · twist; the other order would
        // measure the swing about different axes.
        btQuaternion swing = q * twist.inverse();
        if (swing.w() < 0.0f)
            swing = -swing;
        // For a swing by θ about one axis this is sin(θ/2) / (1 + cos(θ/2)) = tan(θ/4). It stays
        // finite up to a full half turn because w is not negative here.
        const float tanY = swing.y() / (1.0f + swing.w()), tanZ = swing.z() / (1.0f + swing.w());
        if (limit.kind == kCone)
        {
            // Each tangent is taken as a share of its limit's tangent, so the boundary of the
            // ellipse has length 1. A pure y swing at its limit gives exactly 1 and an excess of
            // 0. The result has no unit, and Measure scales it to radians.
            const float y = tanY / std::tan(0.25f * limit.low), z = tanZ / std::tan(0.25f * limit.high);
            return std::sqrt(y * y + z * z) - 1.0f;
        }
        // The inverse of the quarter-angle tangent: a pure swing of 60° has tangent 0.268 and
        // comes back as 4 · 0.2618 = 1.047.
        const float angle = 4.0f * std::atan(limit.kind == kSwing1 ? tanY : tanZ);
        return side > 0 ? angle - limit.high : limit.low - angle;
    }

    // Builds the rows for the present pose. Each side of each limit gets its excess, then a
    // numerical gradient of that excess, which supplies both the axis to act about and the scale
    // from the excess to an angle.
    void Measure()
    {
        m_Rows.clear();
        const btQuaternion none(0, 0, 0, 1);
        const btQuaternion q = Relative(none);
        for (const Limit& limit : limits)
        {
            // A pair runs for its high side and then its low side; a cone runs once, as it has a
            // single boundary.
            for (int side = 1; side >= (limit.kind == kCone ? 1 : -1); side -= 2)
            {
                const float excess = Excess(limit, side, q);
                // Far within: no row (the gradient below needs no care there).
                if (excess < -limit.parameters.contactDistance - 0.5f)
                    continue;
                // The gradient of the excess against turns of frame 1.
                const float step = 1e-3f;
                btVector3 gradient;
                for (int axis = 0; axis < 3; ++axis)
                {
                    btVector3 direction(0, 0, 0);
                    direction[axis] = 1.0f;
                    // Central differences: the excess is measured with frame 1 turned a little
                    // each way about each world axis. The same code then serves twist, swing and
                    // cone, with no derivative of its own for each.
                    const float ahead = Excess(limit, side, Relative(btQuaternion(direction, step)));
                    const float behind = Excess(limit, side, Relative(btQuaternion(direction, -step)));
                    gradient[axis] = (ahead - behind) / (2.0f * step);
                }
                const float length = gradient.length();
                // Where turns either way change the measure alike, as at the centre of a cone,
                // there is no direction to act in, nor a length to divide by.
                if (length < 1e-4f)
                    continue;
                // Turns the excess into an angle about the axis. For a cone of 1.2 on both axes
                // the excess grows by about 0.89 per radian at the boundary, so an excess of 0.089
                // is an error of about 0.1 radians.
                const float error = excess / length;
                // With a contact distance of 0, a row appears only once the bound is passed.
                if (error <= -limit.parameters.contactDistance)
                    continue;
                m_Rows.push_back(Row{gradient / length, error, &limit.parameters});
            }
        }
    }

    btQuaternion m_Frame0, m_Frame1;
    // Refilled by each Measure; getInfo2 reads it without measuring again.
    std::vector<Row> m_Rows;
};

class ConstraintView final : public PxConstraint
{
public:
    // Keeps a reference to the joint it is a member of, so it is valid for as long as that joint
    // is.
    explicit ConstraintView(Joint& joint) : m_Joint(joint) {}
    // Gives the values stored by the last PostStep that measured this joint, not a fresh
    // measurement.
    void getForce(PxVec3& linear, PxVec3& angular) const override
    {
        linear = m_Joint.force;
        angular = m_Joint.torque;
    }
    void setMinResponseThreshold(PxReal threshold) override
    {
        if (!std::isfinite(threshold) || threshold < 0.0f)
            return PXB_INVALID_PARAMETER("PxConstraint::setMinResponseThreshold: threshold must be non-negative");
        // Takes effect at the next solver setup, where JointSolver reads it from the joint;
        // nothing needs rebuilding.
        m_Joint.minResponseThreshold = threshold;
    }
    PxReal getMinResponseThreshold() const override { return m_Joint.minResponseThreshold; }
    PxConstraintFlags getFlags() const override { return m_Joint.constraintFlags; }

private:
    Joint& m_Joint;
};

// What every kind answers alike, over the kit's interface it implements.
template<class PxBase>
class JointOf : public PxBase, public Joint
{
public:
    PxJoint& Px() override { return *this; }
    // Destroy must come before the delete: it takes the constraints out of Bullet's world and the
    // joint out of the actors' and live lists, which the destructor does not do. The pointer is
    // invalid afterwards.
    void release() override
    {
        Destroy();
        delete this;
    }
    void setActors(PxRigidActor* actor0, PxRigidActor* actor1) override
    {
        if (!ActorsValid("PxJoint::setActors", actor0, actor1))
            return;
        // Leaves the old actors' lists first, since Attach adds the joint to the lists of the new
        // ones. An actor kept on one side would otherwise list the joint twice.
        for (RigidActor* actor : actors)
        {
            if (actor != nullptr)
                actor->joints.erase(std::remove(actor->joints.begin(), actor->joints.end(), static_cast<Joint*>(this)), actor->joints.end());
        }
        Attach(ToActor(actor0), ToActor(actor1), frames[0], frames[1]);
    }
    // A null result stands for the world side.
    void getActors(PxRigidActor*& actor0, PxRigidActor*& actor1) const override
    {
        actor0 = actors[0] != nullptr ? &actors[0]->Px() : nullptr;
        actor1 = actors[1] != nullptr ? &actors[1]->Px() : nullptr;
    }
    void setLocalPose(PxJointActorIndex::Enum actor, const PxTransform& pose) override
    {
        // The index is checked here too because it is used on the frames array directly.
        if (!pose.isValid() || (actor != PxJointActorIndex::eACTOR0 && actor != PxJointActorIndex::eACTOR1))
            return PXB_INVALID_PARAMETER("PxJoint::setLocalPose: transform is invalid");
        frames[actor] = pose;
        // Bullet's constraints hold their own converted frames, so a new pose needs new
        // constraints.
        Rebuild();
    }
    PxTransform getLocalPose(PxJointActorIndex::Enum actor) const override { return frames[actor == PxJointActorIndex::eACTOR1 ? 1 : 0]; }
    // Infinity is accepted and means unbreakable. PostStep compares against these values after
    // each step, so nothing has to be sent to Bullet.
    void setBreakForce(PxReal newForce, PxReal newTorque) override
    {
        if (std::isnan(newForce) || std::isnan(newTorque) || newForce < 0.0f || newTorque < 0.0f)
            return PXB_INVALID_PARAMETER("PxJoint::setBreakForce: invalid float");
        breakForce = newForce;
        breakTorque = newTorque;
    }
    void getBreakForce(PxReal& outForce, PxReal& outTorque) const override
    {
        outForce = breakForce;
        outTorque = breakTorque;
    }
    void setConstraintFlag(PxConstraintFlag::Enum flag, bool value) override
    {
        // A break is the layer's to report, never the caller's to set.
        const PxConstraintFlags bits = static_cast<PxConstraintFlags>(flag & ~PxConstraintFlag::eBROKEN);
        const PxConstraintFlags before = constraintFlags;
        constraintFlags = value ? static_cast<PxConstraintFlags>(constraintFlags | bits) : static_cast<PxConstraintFlags>(constraintFlags & ~bits);
        // Bullet takes the collision switch when a constraint is added, so a real change of that
        // flag needs a rebuild. The projection and preprocessing flags are read when they are
        // needed.
        if (((before ^ constraintFlags) & PxConstraintFlag::eCOLLISION_ENABLED) != 0)
            Rebuild();
    }
    PxConstraintFlags getConstraintFlags() const override { return constraintFlags; }
    PxConstraint* getConstraint() const override { return const_cast<ConstraintView*>(&m_View); }
    PxScene* getScene() const override
    {
        // The scene that simulates the joint comes first. A joint whose actors are not both in one
        // scene has none, and then the first actor that is in a scene answers.
        if (world != nullptr)
            return world;
        for (RigidActor* actor : actors)
        {
            if (actor != nullptr && actor->scene != nullptr)
                return actor->scene;
        }
        return nullptr;
    }

protected:
    JointOf() : m_View(*this) {}
    ~JointOf() override = default;
    ConstraintView m_View;
};

// ---------------------------------------------------------------------------

class FixedJoint final : public JointOf<PxFixedJoint>
{
public:
    PxU32 getConcreteType() const override { return PxJointConcreteType::eFIXED; }
    void setProjectionLinearTolerance(PxReal tolerance) override
    {
        if (!std::isfinite(tolerance) || tolerance < 0.0f)
            return PXB_INVALID_PARAMETER("PxFixedJoint::setProjectionLinearTolerance: invalid parameter");
        m_LinearTolerance = tolerance;
    }
    // Read by Project at each step, so the setter has nothing to pass on to Bullet.
    PxReal getProjectionLinearTolerance() const override { return m_LinearTolerance; }
    void setProjectionAngularTolerance(PxReal tolerance) override
    {
        if (!std::isfinite(tolerance) || tolerance < 0.0f || tolerance > kPi)
            return PXB_INVALID_PARAMETER("PxFixedJoint::setProjectionAngularTolerance: invalid parameter");
        m_AngularTolerance = tolerance;
    }
    PxReal getProjectionAngularTolerance() const override { return m_AngularTolerance; }

    // Separate from the constructor because Attach ends in Rebuild, which calls the virtual
    // MakeConstraints and ApplyParameters of the finished object.
    void Start(RigidActor* a0, const PxTransform& f0, RigidActor* a1, const PxTransform& f1) { Attach(a0, a1, f0, f1); }

private:
    void MakeConstraints(btRigidBody& body0, btRigidBody& body1, const btTransform& frame0, const btTransform& frame1) override
    {
        m_Constraints.emplace_back(new btFixedConstraint(body0, body1, frame0, frame1));
    }
    // The fixed constraint has no parameters beyond its frames.
    void ApplyParameters() override {}
    PxReal ProjectionLinearTolerance() const override { return m_LinearTolerance; }
    PxReal ProjectionAngularTolerance() const override { return m_AngularTolerance; }

    // So large that projection does not move the body in practice until the caller sets a
    // tolerance.
    PxReal m_LinearTolerance = 1e10f;
    // The angular error in Project is twice the arccosine of a value between 0 and 1, so it is at
    // most π and this default does not trigger it.
    PxReal m_AngularTolerance = kPi;
};

// Uses Bullet's hinge for the axis, the motor and a hard limit, and an AngularLimitRow for a soft
// limit. At most one of the two limits is switched on at a time.
class RevoluteJoint final : public JointOf<PxRevoluteJoint>
{
public:
    RevoluteJoint() : m_Limit(-kHalfPi, kHalfPi, kDefaultContactDistance) {}
    PxU32 getConcreteType() const override { return PxJointConcreteType::eREVOLUTE; }
    // Actor 0's frame relative to actor 1's: the turn the limit pair bounds.
    PxReal getAngle() const override
    {
        // The rotation of frame 0 seen from frame 1. The twist about x follows from its x and w
        // parts alone, which leaves out any small swing error. A quarter turn has x = w = 0.707
        // and gives 1.571.
        const PxQuat relative = WorldFrame(1).q.getConjugate() * WorldFrame(0).q;
        return WrapAngle(2.0f * std::atan2(relative.x, relative.w));
    }
    // In the drive's sense, actor 1's spin relative to actor 0's.
    PxReal getVelocity() const override
    {
        // Static actors and the world count as not spinning.
        auto spin = [](RigidActor* actor) {
            return IsDynamicSide(actor) ? static_cast<RigidDynamic*>(actor)->getAngularVelocity() : PxVec3();
        };
        const PxVec3 axis = WorldFrame(0).q.rotate(PxVec3(1, 0, 0));
        return (spin(actors[1]) - spin(actors[0])).dot(axis);
    }
    void setLimit(const PxJointAngularLimitPair& limit) override
    {
        if (!limit.isValid())
            return PXB_INVALID_PARAMETER("PxRevoluteJoint::setLimit: limit invalid");
        m_Limit = limit;
        ApplyParameters();
    }
    PxJointAngularLimitPair getLimit() const override { return m_Limit; }
    void setDriveVelocity(PxReal velocity) override
    {
        if (!std::isfinite(velocity))
            return PXB_INVALID_PARAMETER("PxRevoluteJoint::setDriveVelocity: invalid parameter");
        m_DriveVelocity = velocity;
        // PreStep hands the velocity and force limit to the motor anew at each step, so
        // ApplyParameters is not needed.
        DriveChanged();
    }
    PxReal getDriveVelocity() const override { return m_DriveVelocity; }
    void setDriveForceLimit(PxReal limit) override
    {
        if (std::isnan(limit) || limit < 0.0f)
            return PXB_INVALID_PARAMETER("PxRevoluteJoint::setDriveForceLimit: invalid parameter");
        m_ForceLimit = limit;
        DriveChanged();
    }
    PxReal getDriveForceLimit() const override { return m_ForceLimit; }
    void setRevoluteJointFlag(PxRevoluteJointFlag::Enum flag, bool value) override
    {
        m_Flags = value ? static_cast<PxRevoluteJointFlags>(m_Flags | flag) : static_cast<PxRevoluteJointFlags>(m_Flags & ~flag);
        ApplyParameters();
    }
    PxRevoluteJointFlags getRevoluteJointFlags() const override { return m_Flags; }
    void setProjectionLinearTolerance(PxReal tolerance) override
    {
        if (!std::isfinite(tolerance) || tolerance < 0.0f)
            return PXB_INVALID_PARAMETER("PxRevoluteJoint::setProjectionLinearTolerance: invalid parameter");
        m_LinearTolerance = tolerance;
    }
    PxReal getProjectionLinearTolerance() const override { return m_LinearTolerance; }
    void setProjectionAngularTolerance(PxReal tolerance) override
    {
        if (!std::isfinite(tolerance) || tolerance < 0.0f || tolerance > kPi)
            return PXB_INVALID_PARAMETER("PxRevoluteJoint::setProjectionAngularTolerance: invalid parameter");
        m_AngularTolerance = tolerance;
    }
    PxReal getProjectionAngularTolerance() const override { return m_AngularTolerance; }

    void Start(RigidActor* a0, const PxTransform& f0, RigidActor* a1, const PxTransform& f1) { Attach(a0, a1, f0, f1); }

    // The hinge takes its motor limit as an impulse, so the force limit is multiplied by the step:
    // 120 at 1/60 second gives 2. The limit is first cut to FLT_MAX / 1024, so neither infinity
    // nor the largest float reaches Bullet. The base call clears the last step's feedback and
    // comes first.
    void PreStep(float dt) override
    {
        Joint::PreStep(dt);
        btHingeConstraint* hinge = Hinge();
        if (hinge == nullptr)
            return;
        bool drive = (m_Flags & PxRevoluteJointFlag::eDRIVE_ENABLED) != 0;
        if (drive && (m_Flags & PxRevoluteJointFlag::eDRIVE_FREESPIN) != 0)
        {
            // Free spin: the drive accelerates but never brakes.
            const float velocity = getVelocity();
            // With a target of 5 and a present velocity of 6, or −5 and −6, the motor is off for
            // this step and the joint coasts. It comes back once the velocity falls short of the
            // target again.
            if ((m_DriveVelocity >= 0.0f && velocity > m_DriveVelocity) || (m_DriveVelocity < 0.0f && velocity < m_DriveVelocity))
                drive = false;
        }
        // Bullet's motor drives ω0 − ω1 along the axis: the kit's velocity negated.
        if (drive)
            hinge->enableAngularMotor(true, -m_DriveVelocity, std::min(m_ForceLimit, FLT_MAX / 1024.0f) * dt);
        else
            hinge->enableMotor(false);
    }

private:
    // Null while the joint is not simulated. The cast relies on MakeConstraints adding the hinge
    // first.
    btHingeConstraint* Hinge() const
    {
        return m_Constraints.empty() ? nullptr : static_cast<btHingeConstraint*>(m_Constraints.front().get());
    }
    void MakeConstraints(btRigidBody& body0, btRigidBody& body1, const btTransform& frame0, const btTransform& frame1) override
    {
        m_Constraints.emplace_back(new btHingeConstraint(body0, body1, HingeFrame(frame0), HingeFrame(frame1), false));
        // m_Constraints owns the row; m_Soft is a plain pointer for setting its limits. The row is
        // made even without a soft limit, so that a later setLimit can switch it on without a
        // rebuild.
        m_Soft = new AngularLimitRow(body0, body1, frame0, frame1);
        m_Constraints.emplace_back(m_Soft);
    }
    // Runs after each rebuild and after changes to the limit or flags, and sets both limit paths
    // each time so that no earlier setting lingers.
    void ApplyParameters() override
    {
        DriveChanged();
        btHingeConstraint* hinge = Hinge();
        if (hinge == nullptr)
            return;
        // A hard limit is the hinge's: Bullet's hinge angle is frame 0's turn
        // relative to frame 1, the kit's angle, so its bounds are the pair's;
        // the relaxation factor is Bullet's limit restitution. A soft one (a
        // stiffness) is a spring row of our own.
        const bool limited = (m_Flags & PxRevoluteJointFlag::eLIMIT_ENABLED) != 0;
        // The exclusive tests here and below keep the hinge's limit and the spring row from acting
        // on the same bound together.
        if (limited && !m_Limit.isSoft())
            hinge->setLimit(m_Limit.lower, m_Limit.upper, 0.9f, 0.3f, m_Limit.restitution);
        else
            hinge->setLimit(1.0f, -1.0f);
        // An empty list makes the row ask the solver for nothing.
        m_Soft->limits.clear();
        if (limited && m_Limit.isSoft())
            m_Soft->limits.push_back(AngularLimitRow::Limit{AngularLimitRow::kTwist, m_Limit.lower, m_Limit.upper, m_Limit});
    }
    // 1 tells Project that the two swings are locked while the twist about x is free, so
    // projection keeps the joint's turn.
    int LockedAngular() const override { return 1; }
    PxReal ProjectionLinearTolerance() const override { return m_LinearTolerance; }
    PxReal ProjectionAngularTolerance() const override { return m_AngularTolerance; }
    // Reports the angle when a drive with some force or a soft limit acts on it.
    // KeepDrivenBodiesAwake watches the value to tell whether the joint still moves.
    void DrivenCoordinates(std::vector<float>& out) const override
    {
        const bool driven = (m_Flags & PxRevoluteJointFlag::eDRIVE_ENABLED) != 0 && m_ForceLimit > 0.0f;
        const bool soft = (m_Flags & PxRevoluteJointFlag::eLIMIT_ENABLED) != 0 && m_Limit.isSoft();
        if (driven || soft)
            out.push_back(getAngle());
    }

    PxJointAngularLimitPair m_Limit;
    PxReal m_DriveVelocity = 0.0f;
    // The largest float, so a drive is unlimited until the caller sets a limit.
    PxReal m_ForceLimit = 3.40282347e38f;
    PxRevoluteJointFlags m_Flags = 0;
    PxReal m_LinearTolerance = 1e10f;
    PxReal m_AngularTolerance = kPi;
    // Owned by m_Constraints and left dangling when that list is cleared, so it may be used only
    // after Hinge() has returned a constraint.
    AngularLimitRow* m_Soft = nullptr;
};

// Spreads the work over up to three constraints: Bullet's six-axis constraint holds the locked
// axes and runs the drives, an AngularLimitRow bounds twist and swings, and a LimitRow bounds the
// linear offset when some linear axis is limited.
class D6Joint final : public JointOf<PxD6Joint>
{
public:
    D6Joint() : m_Twist(-kHalfPi, kHalfPi, kDefaultContactDistance), m_Swing(kHalfPi, kHalfPi, kDefaultContactDistance)
    {
        m_Linear.contactDistance = kDefaultContactDistance;
        // All six axes start locked, so a new joint holds like a fixed one until setMotion frees
        // some.
        m_Motions.fill(PxD6Motion::eLOCKED);
    }
    PxU32 getConcreteType() const override { return PxJointConcreteType::eD6; }
    void setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum motion) override
    {
        if (axis < 0 || axis >= PxD6Axis::eCOUNT)
            return PXB_INVALID_PARAMETER("PxD6Joint::setMotion: invalid axis");
        // Values other than locked and limited act as free; the value is kept.
        const bool rowChange = axis <= PxD6Axis::eZ && ((m_Motions[axis] == PxD6Motion::eLIMITED) != (motion == PxD6Motion::eLIMITED));
        m_Motions[axis] = motion;
        // The linear row exists only when some linear axis is limited, and its axis mask is set
        // when it is made. Entering or leaving limited on x, y or z therefore needs a rebuild;
        // other changes, such as twist from free to limited, are only parameters.
        if (rowChange)
            Rebuild();
        else
            ApplyParameters();
    }
    PxD6Motion::Enum getMotion(PxD6Axis::Enum axis) const override
    {
        // An axis out of range is answered with locked and reports no error.
        return axis >= 0 && axis < PxD6Axis::eCOUNT ? m_Motions[axis] : PxD6Motion::eLOCKED;
    }
    void setLinearLimit(const PxJointLinearLimit& limit) override
    {
        if (!limit.isValid())
            return PXB_INVALID_PARAMETER("PxD6Joint::setLinearLimit: limit invalid");
        m_Linear = limit;
        ApplyParameters();
    }
    PxJointLinearLimit getLinearLimit() const override { return m_Linear; }
    void setTwistLimit(const PxJointAngularLimitPair& limit) override
    {
        // The measured twist lies in (−π, π], so a bound outside ±π could not be compared with it.
        if (!limit.isValid() || limit.lower < -kPi || limit.upper > kPi)
            return PXB_INVALID_PARAMETER("PxD6Joint::setTwistLimit: limit invalid");
        m_Twist = limit;
        ApplyParameters();
    }
    PxJointAngularLimitPair getTwistLimit() const override { return m_Twist; }
    void setSwingLimit(const PxJointLimitCone& limit) override
    {
        if (!limit.isValid())
            return PXB_INVALID_PARAMETER("PxD6Joint::setSwingLimit: limit invalid");
        m_Swing = limit;
        ApplyParameters();
    }
    PxJointLimitCone getSwingLimit() const override { return m_Swing; }
    void setDrive(PxD6Drive::Enum index, const PxD6JointDrive& drive) override
    {
        if (index < 0 || index >= PxD6Drive::eCOUNT || !drive.isValid())
            return PXB_INVALID_PARAMETER("PxD6Joint::setDrive: drive is invalid");
        m_Drives[index] = drive;
        ApplyParameters();
    }
    PxD6JointDrive getDrive(PxD6Drive::Enum index) const override
    {
        // An index out of range gives a default drive and reports no error.
        return index >= 0 && index < PxD6Drive::eCOUNT ? m_Drives[index] : PxD6JointDrive();
    }
    void setDrivePosition(const PxTransform& pose) override
    {
        if (!pose.isValid())
            return PXB_INVALID_PARAMETER("PxD6Joint::setDrivePosition: pose invalid");
        m_DrivePose = pose;
        ApplyParameters();
    }
    PxTransform getDrivePosition() const override { return m_DrivePose; }
    void setDriveVelocity(const PxVec3& linear, const PxVec3& angular) override
    {
        if (!linear.isFinite() || !angular.isFinite())
            return PXB_INVALID_PARAMETER("PxD6Joint::setDriveVelocity: velocity invalid");
        m_DriveLinear = linear;
        m_DriveAngular = angular;
        ApplyParameters();
    }
    void getDriveVelocity(PxVec3& linear, PxVec3& angular) const override
    {
        linear = m_DriveLinear;
        angular = m_DriveAngular;
    }
    void setProjectionLinearTolerance(PxReal tolerance) override
    {
        if (!std::isfinite(tolerance) || tolerance < 0.0f)
            return PXB_INVALID_PARAMETER("PxD6Joint::setProjectionLinearTolerance: invalid parameter");
        m_LinearTolerance = tolerance;
    }
    PxReal getProjectionLinearTolerance() const override { return m_LinearTolerance; }
    void setProjectionAngularTolerance(PxReal tolerance) override
    {
        if (!std::isfinite(tolerance) || tolerance < 0.0f || tolerance > kPi)
            return PXB_INVALID_PARAMETER("PxD6Joint::setProjectionAngularTolerance: invalid parameter");
        m_AngularTolerance = tolerance;
    }
    PxReal getProjectionAngularTolerance() const override { return m_AngularTolerance; }

    void Start(RigidActor* a0, const PxTransform& f0, RigidActor* a1, const PxTransform& f1) { Attach(a0, a1, f0, f1); }

    // Recomputes the strength of the acceleration drives before each step, because the effective
    // mass along an axis changes as the bodies turn. It must come after ApplyParameters, whose
    // unscaled values it replaces.
    void PreStep(float dt) override
    {
        Joint::PreStep(dt);
        btGeneric6DofSpring2Constraint* six = Six();
        if (six == nullptr)
            return;
        // Acceleration drives: the stiffness and damping act per unit of the
        // effective mass (or inertia) along the drive's axis, as it is now.
        bool any = false;
        for (const PxD6JointDrive& drive : m_Drives)
            any = any || (drive.flags & PxD6JointDriveFlag::eACCELERATION) != 0;
        if (!any)
            return;
        const btRigidBody& body0 = six->getRigidBodyA();
        const btRigidBody& body1 = six->getRigidBodyB();
        // The six's own frame offsets are in body space, so this gives the joint frames in the
        // world at the current pose.
        const btTransform world0 = body0.getCenterOfMassTransform() * six->getFrameOffsetA();
        const btTransform world1 = body1.getCenterOfMassTransform() * six->getFrameOffsetB();
        const btVector3 arm0 = world0.getOrigin() - body0.getCenterOfMassPosition();
        const btVector3 arm1 = world1.getOrigin() - body1.getCenterOfMassPosition();
        for (int axis = 0; axis < 6; ++axis)
        {
            const PxD6JointDrive& drive = DriveOf(axis);
            if ((drive.flags & PxD6JointDriveFlag::eACCELERATION) == 0)
                continue;
            // Axes 0 to 2 are the linear x, y, z and 3 to 5 the angular ones, so axis 4 takes the
            // y column. Both kinds use frame 0's axes.
            const btVector3 direction = world0.getBasis().getColumn(axis % 3);
            float response = direction.dot(body0.getInvInertiaTensorWorld() * direction) + direction.dot(body1.getInvInertiaTensorWorld() * direction);
            // A linear drive replaces the angular response above with the one for a force at the
            // joint point, which includes the turning that its arms cause.
            if (axis < 3)
            {
                const btVector3 turn0 = arm0.cross(direction), turn1 = arm1.cross(direction);
                response = body0.getInvMass() + body1.getInvMass() + turn0.dot(body0.getInvInertiaTensorWorld() * turn0) +
                           turn1.dot(body1.getInvInertiaTensorWorld() * turn1);
            }
            // With inverse masses of 0.5 and 0 and no arms the response is 0.5 and the mass 2, so
            // a stiffness of 100 is sent as 200. A response of zero means nothing can move, and
            // the drive gets no strength.
            const float mass = response > 0.0f ? 1.0f / response : 0.0f;
            six->setStiffness(axis, drive.stiffness * mass);
            six->setDamping(axis, drive.damping * mass);
        }
    }

private:
    // Null while the joint is not simulated. The cast relies on MakeConstraints adding the
    // six-axis constraint first.
    btGeneric6DofSpring2Constraint* Six() const
    {
        return m_Constraints.empty() ? nullptr : static_cast<btGeneric6DofSpring2Constraint*>(m_Constraints.front().get());
    }
    static bool Locked(PxD6Motion::Enum motion) { return motion == PxD6Motion::eLOCKED; }
    static bool Limited(PxD6Motion::Enum motion) { return motion == PxD6Motion::eLIMITED; }
    void MakeConstraints(btRigidBody& body0, btRigidBody& body1, const btTransform& frame0, const btTransform& frame1) override
    {
        m_Constraints.emplace_back(new btGeneric6DofSpring2Constraint(body0, body1, frame0, frame1, RO_XYZ));
        m_Angular = new AngularLimitRow(body0, body1, frame0, frame1);
        m_Constraints.emplace_back(m_Angular);
        // The previous row was deleted with the old constraint list, so the pointer is reset
        // before the decision whether to make a new one.
        m_Row = nullptr;
        PxU32 limitedAxes = 0;
        for (int axis = 0; axis < 3; ++axis)
        {
            // One bit per limited axis: x and z limited give binary 101, which is 5.
            if (Limited(m_Motions[axis]))
                limitedAxes |= 1u << axis;
        }
        if (limitedAxes != 0)
        {
            m_Row = new LimitRow(body0, body1, frame0, frame1);
            m_Row->axes = limitedAxes;
            m_Constraints.emplace_back(m_Row);
        }
    }
    // The drive of each of the six's axes: slerp for all three angles when it
    // has a stiffness or damping, else twist for x and swing for y and z.
    const PxD6JointDrive& DriveOf(int axis) const
    {
        if (axis < 3)
            return m_Drives[axis];
        const PxD6JointDrive& slerp = m_Drives[PxD6Drive::eSLERP];
        // A slerp drive with any stiffness or damping takes over all three angles, even when twist
        // or swing drives are set as well.
        if (slerp.stiffness > 0.0f || slerp.damping > 0.0f)
            return slerp;
        return m_Drives[axis == 3 ? PxD6Drive::eTWIST : PxD6Drive::eSWING];
    }
    // Sends all parameters to the constraints at once. While the joint is out of a scene it
    // returns early; the values stay in the members and Rebuild calls this again. That early
    // return also keeps m_Row and m_Angular from being used after their rows are gone.
    void ApplyParameters() override
    {
        DriveChanged();
        btGeneric6DofSpring2Constraint* six = Six();
        if (six == nullptr)
            return;
        // Linear: locked holds; limited is the row's (a sphere); free is free.
        for (int axis = 0; axis < 3; ++axis)
        {
            // Equal bounds lock an axis for Bullet, and a lower bound above the upper one, as with
            // 1 and −1, frees it.
            if (Locked(m_Motions[axis]))
                six->setLimit(axis, 0.0f, 0.0f);
            else
                six->setLimit(axis, 1.0f, -1.0f);
        }
        if (m_Row != nullptr)
        {
            // Only the upper bound is used, so the limit is a sphere, a disc or a segment around
            // frame 0's origin, depending on how many axes are limited. The row's tolerance stays
            // 0.
            m_Row->maxOn = true;
            m_Row->maxDistance = m_Linear.value;
            m_Row->spring = m_Linear.isSoft();
            m_Row->stiffness = m_Linear.stiffness;
            m_Row->damping = m_Linear.damping;
        }
        // Angular: locked holds in the six; the limits are our row's, measured
        // as the kit measures them (swing · twist), the cone when both swings
        // are limited.
        m_Angular->limits.clear();
        const PxD6Motion::Enum twist = m_Motions[PxD6Axis::eTWIST];
        const PxD6Motion::Enum swing1 = m_Motions[PxD6Axis::eSWING1], swing2 = m_Motions[PxD6Axis::eSWING2];
        if (Limited(twist))
            m_Angular->limits.push_back(AngularLimitRow::Limit{AngularLimitRow::kTwist, m_Twist.lower, m_Twist.upper, m_Twist});
        // Both swings limited share one cone row. With a single swing limited, its angle becomes a
        // symmetric pair and the other swing is left to its own motion.
        if (Limited(swing1) && Limited(swing2))
            m_Angular->limits.push_back(AngularLimitRow::Limit{AngularLimitRow::kCone, m_Swing.yAngle, m_Swing.zAngle, m_Swing});
        else if (Limited(swing1))
            m_Angular->limits.push_back(AngularLimitRow::Limit{AngularLimitRow::kSwing1, -m_Swing.yAngle, m_Swing.yAngle, m_Swing});
        else if (Limited(swing2))
            m_Angular->limits.push_back(AngularLimitRow::Limit{AngularLimitRow::kSwing2, -m_Swing.zAngle, m_Swing.zAngle, m_Swing});
        for (int i = 0; i < 3; ++i)
        {
            // A limited angle is freed in the six-axis constraint as well, since the angular row
            // bounds it; two bounds measured differently would pull against each other.
            if (Locked(m_Motions[PxD6Axis::eTWIST + i]))
                six->setLimit(3 + i, 0.0f, 0.0f);
            else
                six->setLimit(3 + i, 1.0f, -1.0f);
        }
        // Drives: springs towards the drive pose, motors towards the drive
        // velocities (the force limit as the motor's maximum force).
        const btVector3 targetAngles = EulerXYZ::Of(m_DrivePose.q);
        for (int axis = 0; axis < 6; ++axis)
        {
            const PxD6JointDrive* drive = &DriveOf(axis);
            // Damping alone is enough to switch the spring on; with no stiffness it just resists
            // motion.
            const bool springOn = drive->stiffness > 0.0f || drive->damping > 0.0f;
            six->enableSpring(axis, springOn);
            if (springOn)
            {
                // These are the values as the caller gave them. For an acceleration drive PreStep
                // replaces them with mass-scaled ones before each step.
                six->setStiffness(axis, drive->stiffness);
                six->setDamping(axis, drive->damping);
                six->setEquilibriumPoint(axis, axis < 3 ? m_DrivePose.p[axis] : targetAngles[axis - 3]);
            }
            const float velocity = axis < 3 ? m_DriveLinear[axis] : m_DriveAngular[axis - 3];
            // The motor needs both damping and a target other than zero; without them it is
            // switched off explicitly, as it may still be on from earlier parameters.
            const bool motorOn = drive->damping > 0.0f && velocity != 0.0f;
            six->enableMotor(axis, motorOn);
            if (motorOn)
            {
                six->setTargetVelocity(axis, velocity);
                // The force limit may be infinite, so it is cut to a finite value that leaves room
                // for further multiplication.
                six->setMaxMotorForce(axis, std::min(drive->forceLimit, FLT_MAX / 1024.0f));
            }
        }
    }
    // A bit for each locked axis. Limited axes are left out, so projection does not touch them.
    PxU32 LockedLinearAxes() const override
    {
        PxU32 mask = 0;
        for (int axis = 0; axis < 3; ++axis)
        {
            if (Locked(m_Motions[axis]))
                mask |= 1u << axis;
        }
        return mask;
    }
    // 2 means the whole rotation is locked, 1 only the two swings, and 0 that Project leaves the
    // rotation alone. Locked twist and swing1 with a free swing2 give 0, as neither of the two
    // projections fits that case.
    int LockedAngular() const override
    {
        const bool swings = Locked(m_Motions[PxD6Axis::eSWING1]) && Locked(m_Motions[PxD6Axis::eSWING2]);
        if (!swings)
            return 0;
        return Locked(m_Motions[PxD6Axis::eTWIST]) ? 2 : 1;
    }
    PxReal ProjectionLinearTolerance() const override { return m_LinearTolerance; }
    PxReal ProjectionAngularTolerance() const override { return m_AngularTolerance; }
    // The six's coordinates (positions along its axes, then its angles) of
    // every free or limited axis with a drive, or with a soft limit.
    void DrivenCoordinates(std::vector<float>& out) const override
    {
        btGeneric6DofSpring2Constraint* six = Six();
        if (six == nullptr)
            return;
        bool acted[6];
        bool any = false;
        for (int axis = 0; axis < 6; ++axis)
        {
            const PxD6Motion::Enum motion = m_Motions[axis];
            const PxD6JointDrive& drive = DriveOf(axis);
            // A drive on a locked axis does not count, since the lock keeps it from moving the
            // joint.
            const bool driven = !Locked(motion) && (drive.stiffness > 0.0f || drive.damping > 0.0f);
            const bool soft = Limited(motion) && (axis < 3 ? m_Linear.isSoft() : axis == 3 ? m_Twist.isSoft() : m_Swing.isSoft());
            acted[axis] = driven || soft;
            any = any || acted[axis];
        }
        if (!any)
            return;
        // The six-axis constraint keeps its angles and offsets from its last calculation, so they
        // are refreshed from the current poses before they are read.
        six->calculateTransforms(six->getRigidBodyA().getCenterOfMassTransform(), six->getRigidBodyB().getCenterOfMassTransform());
        for (int axis = 0; axis < 6; ++axis)
        {
            if (acted[axis])
                out.push_back(axis < 3 ? six->getRelativePivotPosition(axis) : six->getAngle(axis - 3));
        }
    }

    // Indexed by PxD6Axis, in the same order as the axes of the six: x, y, z, twist, swing1,
    // swing2.
    std::array<PxD6Motion::Enum, 6> m_Motions;
    PxJointLinearLimit m_Linear;
    PxJointAngularLimitPair m_Twist;
    PxJointLimitCone m_Swing;
    // Indexed by PxD6Drive, not by axis; DriveOf maps an axis to its entry.
    std::array<PxD6JointDrive, 6> m_Drives;
    PxTransform m_DrivePose;
    PxVec3 m_DriveLinear, m_DriveAngular;
    PxReal m_LinearTolerance = 1e10f;
    PxReal m_AngularTolerance = kPi;
    // Null when no linear axis is limited. Both row pointers are owned by m_Constraints and must
    // be used only after Six() has returned a constraint.
    LimitRow* m_Row = nullptr;
    AngularLimitRow* m_Angular = nullptr;
};

// Needs no constraint of Bullet's own: a single LimitRow over all three axes does the work, and
// the setters copy their values into it through ApplyParameters.
class DistanceJoint final : public JointOf<PxDistanceJoint>
{
public:
    PxU32 getConcreteType() const override { return PxJointConcreteType::eDISTANCE; }
    // Measured from the actors' poses, so it also works while the joint is not simulated.
    PxReal getDistance() const override { return (WorldFrame(1).p - WorldFrame(0).p).magnitude(); }
    void setMinDistance(PxReal distance) override
    {
        if (!std::isfinite(distance) || distance < 0.0f)
            return PXB_INVALID_PARAMETER("PxDistanceJoint::setMinDistance: invalid parameter");
        m_Min = distance;
        ApplyParameters();
    }
    PxReal getMinDistance() const override { return m_Min; }
    void setMaxDistance(PxReal distance) override
    {
        if (!std::isfinite(distance) || distance < 0.0f)
            return PXB_INVALID_PARAMETER("PxDistanceJoint::setMaxDistance: invalid parameter");
        m_Max = distance;
        ApplyParameters();
    }
    PxReal getMaxDistance() const override { return m_Max; }
    void setTolerance(PxReal tolerance) override
    {
        if (!std::isfinite(tolerance) || tolerance < 0.0f)
            return PXB_INVALID_PARAMETER("PxDistanceJoint::setTolerance: invalid parameter");
        m_Tolerance = tolerance;
        ApplyParameters();
    }
    PxReal getTolerance() const override { return m_Tolerance; }
    void setStiffness(PxReal stiffness) override
    {
        if (!std::isfinite(stiffness) || stiffness < 0.0f)
            return PXB_INVALID_PARAMETER("PxDistanceJoint::setStiffness: invalid parameter");
        m_Stiffness = stiffness;
        ApplyParameters();
    }
    PxReal getStiffness() const override { return m_Stiffness; }
    void setDamping(PxReal damping) override
    {
        if (!std::isfinite(damping) || damping < 0.0f)
            return PXB_INVALID_PARAMETER("PxDistanceJoint::setDamping: invalid parameter");
        m_Damping = damping;
        ApplyParameters();
    }
    PxReal getDamping() const override { return m_Damping; }
    void setDistanceJointFlags(PxDistanceJointFlags flags) override
    {
        m_Flags = flags;
        ApplyParameters();
    }
    void setDistanceJointFlag(PxDistanceJointFlag::Enum flag, bool value) override
    {
        setDistanceJointFlags(value ? static_cast<PxDistanceJointFlags>(m_Flags | flag) : static_cast<PxDistanceJointFlags>(m_Flags & ~flag));
    }
    PxDistanceJointFlags getDistanceJointFlags() const override { return m_Flags; }

    void Start(RigidActor* a0, const PxTransform& f0, RigidActor* a1, const PxTransform& f1) { Attach(a0, a1, f0, f1); }

private:
    void MakeConstraints(btRigidBody& body0, btRigidBody& body1, const btTransform& frame0, const btTransform& frame1) override
    {
        m_Row = new LimitRow(body0, body1, frame0, frame1);
        m_Constraints.emplace_back(m_Row);
    }
    void ApplyParameters() override
    {
        DriveChanged();
        // The empty list is the real test for a joint out of the scene: Rebuild clears the
        // constraints without resetting m_Row, which then no longer points at a row.
        if (m_Row == nullptr || m_Constraints.empty())
            return;
        m_Row->minOn = (m_Flags & PxDistanceJointFlag::eMIN_DISTANCE_ENABLED) != 0;
        m_Row->maxOn = (m_Flags & PxDistanceJointFlag::eMAX_DISTANCE_ENABLED) != 0;
        m_Row->minDistance = m_Min;
        m_Row->maxDistance = m_Max;
        m_Row->spring = (m_Flags & PxDistanceJointFlag::eSPRING_ENABLED) != 0;
        m_Row->stiffness = m_Stiffness;
        m_Row->damping = m_Damping;
        m_Row->tolerance = m_Tolerance;
    }
    // Nothing is locked, linear or angular, so projection has no effect on this joint.
    PxU32 LockedLinearAxes() const override { return 0; }
    int LockedAngular() const override { return 0; }
    void DrivenCoordinates(std::vector<float>& out) const override
    {
        // Only a spring with some stiffness or damping counts as driving. A plain hard bound does
        // not keep its bodies awake.
        if ((m_Flags & PxDistanceJointFlag::eSPRING_ENABLED) != 0 && (m_Stiffness > 0.0f || m_Damping > 0.0f))
            out.push_back(getDistance());
    }

    // With the maximum switched on by default and set to 0, a new joint pulls the two origins
    // together to within the tolerance until the caller sets a distance.
    PxReal m_Min = 0.0f, m_Max = 0.0f, m_Tolerance = 0.025f, m_Stiffness = 0.0f, m_Damping = 0.0f;
    PxDistanceJointFlags m_Flags = PxDistanceJointFlag::eMAX_DISTANCE_ENABLED;
    LimitRow* m_Row = nullptr;
};

// The common path of the four creation functions. Both checks come before the allocation, so a
// refused call returns null with nothing to undo. A created joint lives until release is called on
// it.
template<class Kind>
Kind* CreateJoint(const char* call, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1, const PxTransform& frame1)
{
    if (!ActorsValid(call, actor0, actor1))
        return nullptr;
    if (!frame0.isValid() || !frame1.isValid())
    {
        PXB_INVALID_PARAMETER("%s: local frame is not a valid transform", call);
        return nullptr;
    }
    Kind* joint = new Kind();
    joint->Start(ToActor(actor0), frame0, ToActor(actor1), frame1);
    return joint;
}
}  // namespace

// ---------------------------------------------------------------------------
// The shared part

Joint::Joint() : serial(NextSerial())
{
    // Enters the joint in the list behind PxGetNbJoints. Destroy takes it out, so it must run
    // before the object is deleted.
    LiveJoints().push_back(this);
}

Joint::~Joint() = default;

// Expects the joint to be in no actor's list: setActors removes it from the old ones first, and a
// new joint is in none. The frames are stored before Rebuild, which converts them for Bullet.
void Joint::Attach(RigidActor* actor0, RigidActor* actor1, const PxTransform& frame0, const PxTransform& frame1)
{
    actors[0] = actor0;
    actors[1] = actor1;
    frames[0] = frame0;
    frames[1] = frame1;
    for (RigidActor* actor : actors)
    {
        if (actor != nullptr)
            actor->joints.push_back(this);
    }
    Rebuild();
}

void Joint::Destroy()
{
    // Bullet's world holds plain pointers to the constraints, so they must be removed from it
    // before the list that owns them is cleared.
    LeaveWorld();
    m_Constraints.clear();
    for (RigidActor*& actor : actors)
    {
        if (actor != nullptr)
            actor->joints.erase(std::remove(actor->joints.begin(), actor->joints.end(), this), actor->joints.end());
        actor = nullptr;
    }
    std::vector<Joint*>& live = LiveJoints();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// For a static actor or the world this needs the scene, so Rebuild sets world before it calls
// this.
btRigidBody& Joint::BulletBody(int index) const
{
    if (IsDynamicSide(actors[index]))
        return static_cast<RigidDynamic*>(actors[index])->Body();
    return world->FixedBody();
}

btTransform Joint::BulletFrame(int index) const
{
    const RigidActor* actor = actors[index];
    // Moves the frame from actor space into Bullet's body space, whose origin is the centre of
    // mass. With the centre at (0, 1, 0) and the joint at (0, 1.5, 0), both unrotated, the result
    // is (0, 0.5, 0).
    if (IsDynamicSide(actor))
        return ToBt(static_cast<const RigidDynamic*>(actor)->getCMassLocalPose().getInverse() * frames[index]);
    // A static side is simulated by the scene's fixed body, so the actor's pose goes into the
    // frame. With no actor, the frame is already a world pose.
    if (actor != nullptr)
        return ToBt(const_cast<RigidActor*>(actor)->Px().getGlobalPose() * frames[index]);
    return ToBt(frames[index]);
}

// Works without a scene, since it uses the actor's pose and not a Bullet body.
PxTransform Joint::WorldFrame(int index) const
{
    RigidActor* actor = actors[index];
    return actor != nullptr ? actor->Px().getGlobalPose() * frames[index] : frames[index];
}

// May be called when the joint is in no scene, in which case it does nothing. The constraints
// themselves survive; the caller decides whether to clear them.
void Joint::LeaveWorld()
{
    if (world == nullptr)
        return;
    for (auto& constraint : m_Constraints)
        world->World().removeConstraint(constraint.get());
    world->RemoveJoint(*this);
    world = nullptr;
}

void Joint::Rebuild()
{
    // The old constraints must leave Bullet's world before the next line deletes them. This uses
    // the stored world, so it works even when the actors have already been exchanged.
    LeaveWorld();
    m_Constraints.clear();
    Scene* scene = nullptr;
    for (RigidActor* actor : actors)
    {
        if (!IsDynamicSide(actor))
            continue;
        // Both dynamic sides must be simulated in the same scene.
        if (actor->scene == nullptr || (scene != nullptr && scene != actor->scene))
            return;
        scene = actor->scene;
    }
    // Reached with no dynamic side, for example after the only dynamic actor was released.
    if (scene == nullptr)
        return;
    world = scene;
    // Kept for PostStep, which needs the joint point relative to the centre of mass as the arm of
    // the joint's force.
    m_BulletOrigins[0] = BulletFrame(0).getOrigin();
    m_BulletOrigins[1] = BulletFrame(1).getOrigin();
    MakeConstraints(BulletBody(0), BulletBody(1), BulletFrame(0), BulletFrame(1));
    ApplyParameters();
    // A broken joint stays broken through a rebuild: its new constraints are added but switched
    // off.
    const bool broken = (constraintFlags & PxConstraintFlag::eBROKEN) != 0;
    const bool collide = (constraintFlags & PxConstraintFlag::eCOLLISION_ENABLED) != 0;
    for (size_t i = 0; i < m_Constraints.size(); ++i)
    {
        btTypedConstraint& constraint = *m_Constraints[i];
        // The solver finds the joint's flags and threshold through it.
        constraint.setUserConstraintPtr(this);
        // There are two feedback records, and a third constraint shares the second. Bullet adds
        // each row's force to the record, so PostStep still gets the full sum from two.
        constraint.setJointFeedback(&m_Feedback[i < 2 ? i : 1]);
        constraint.setEnabled(!broken);
        // Bullet's second argument turns off collision between the linked bodies, hence the
        // negated flag.
        scene->World().addConstraint(&constraint, !collide);
    }
    scene->AddJoint(*this);
}

// The frame must be turned into a world pose before the actor is set to null, as WorldFrame reads
// the actor. The released actor's own joint list is not changed here.
void Joint::ActorReleased(RigidActor& actor)
{
    // The released side becomes the world, holding where its frame was.
    for (int i = 0; i < 2; ++i)
    {
        if (actors[i] == &actor)
        {
            frames[i] = WorldFrame(i);
            actors[i] = nullptr;
        }
    }
    Rebuild();
}

// Wakes the bodies when a drive or soft limit has been changed or is still moving them. Their
// coordinates are compared with those at the last wake-up, so a body at rest on its target can
// fall asleep.
void Joint::KeepDrivenBodiesAwake()
{
    if (world == nullptr || (constraintFlags & PxConstraintFlag::eBROKEN) != 0)
        return;
    // Below this a driven coordinate counts as not moving (radians or metres):
    // a body that settled on its target, held against a limit or held by the
    // drive against a steady load may sleep.
    constexpr float kDrivenMotionTolerance = 1e-4f;
    m_DriveNow.clear();
    DrivenCoordinates(m_DriveNow);
    // The mark of a change is used up here, so one change wakes the bodies once.
    bool moved = m_DriveChanged;
    m_DriveChanged = false;
    if (m_DriveNow.empty())
    {
        // With no reference left, a drive switched on later differs in size and counts as
        // movement.
        m_DriveReference.clear();
        return;
    }
    if (m_DriveReference.size() != m_DriveNow.size())
        moved = true;
    // Written as a negated comparison so that a NaN coordinate counts as movement too.
    for (size_t i = 0; i < m_DriveNow.size() && !moved; ++i)
        moved = !(std::fabs(m_DriveNow[i] - m_DriveReference[i]) <= kDrivenMotionTolerance);
    if (!moved)
        return;
    // The reference moves on only after real movement, so slow creep adds up: at 0.00004 a step
    // the third step reaches 0.00012, passes the tolerance and wakes the bodies.
    m_DriveReference.swap(m_DriveNow);
    for (RigidActor* actor : actors)
    {
        if (!IsDynamicSide(actor))
            continue;
        RigidDynamic* body = static_cast<RigidDynamic*>(actor);
        if (!body->IsKinematic() && body->getScene() != nullptr)
            body->wakeUp();
    }
}

// Clears the feedback before the step, so a constraint that is not solved in it, such as one of a
// sleeping pair, does not report old forces.
void Joint::PreStep(float)
{
    for (btJointFeedback& feedback : m_Feedback)
    {
        feedback.m_appliedForceBodyA.setZero();
        feedback.m_appliedTorqueBodyA.setZero();
        feedback.m_appliedForceBodyB.setZero();
        feedback.m_appliedTorqueBodyB.setZero();
    }
}

// Reads the joint's force after the step, breaks the joint if it is too large, and otherwise
// projects it if asked. True is returned only for the step in which the joint breaks; a broken
// joint returns false at the top.
bool Joint::PostStep(float)
{
    if (world == nullptr || (constraintFlags & PxConstraintFlag::eBROKEN) != 0)
        return false;
    btVector3 forceA(0, 0, 0), torqueA(0, 0, 0), forceB(0, 0, 0), torqueB(0, 0, 0);
    const size_t used = std::min<size_t>(m_Constraints.size(), 2);
    for (size_t i = 0; i < used; ++i)
    {
        forceA += m_Feedback[i].m_appliedForceBodyA;
        torqueA += m_Feedback[i].m_appliedTorqueBodyA;
        forceB += m_Feedback[i].m_appliedForceBodyB;
        torqueB += m_Feedback[i].m_appliedTorqueBodyB;
    }
    // The force on actor 0 and its torque about the joint frame's origin (the
    // arm from the centre of mass is the frame's origin in Bullet's body space,
    // turned into the world).
    btVector3 linear, angular;
    // Side 0 is measured when it is dynamic, otherwise side 1. Rebuild allows only joints with at
    // least one dynamic side, so the chosen side has a real body.
    const int side = IsDynamicSide(actors[0]) ? 0 : 1;
    const btVector3 arm = BulletBody(side).getWorldTransform().getBasis() * m_BulletOrigins[side];
    if (side == 0)
    {
        linear = forceA;
        // Bullet's torque is about the centre of mass, so the part caused by the force on its arm
        // is taken off. A force (0, 10, 0) at arm (1, 0, 0) with a torque of (0, 0, 10) leaves
        // zero at the joint.
        angular = torqueA - arm.cross(forceA);
    }
    else
    {
        linear = -forceB;
        // The feedback of body 1 is the reaction, so its negative is what acts on actor 0's side.
        angular = -(torqueB - arm.cross(forceB));
    }
    force = ToPx(linear);
    torque = ToPx(angular);
    // Squares: the largest float squared is infinite and never exceeded.
    if (linear.length2() > breakForce * breakForce || angular.length2() > breakTorque * breakTorque)
    {
        // The constraints stay in Bullet's world, switched off, and the joint keeps its actors
        // until the caller releases it.
        constraintFlags = static_cast<PxConstraintFlags>(constraintFlags | PxConstraintFlag::eBROKEN);
        for (auto& constraint : m_Constraints)
            constraint->setEnabled(false);
        return true;
    }
    if ((constraintFlags & PxConstraintFlag::ePROJECTION) != 0)
        Project();
    return false;
}

// Puts a body straight back when the locked part of the joint has drifted beyond its tolerances.
// It moves only the pose and leaves velocities alone. Rotation and position are judged separately,
// and either one can trigger a move.
void Joint::Project()
{
    // The dynamic side moves: actor 1 when it is simulated, else actor 0.
    int moved = 1;
    auto movable = [](RigidActor* actor) { return IsDynamicSide(actor) && !static_cast<RigidDynamic*>(actor)->IsKinematic(); };
    if (!movable(actors[1]))
        moved = 0;
    // Neither side can be moved, for example a kinematic body joined to the world.
    if (!movable(actors[moved]))
        return;
    const int other = 1 - moved;
    RigidDynamic& body = *static_cast<RigidDynamic*>(actors[moved]);
    PxTransform target = WorldFrame(moved);
    const PxTransform anchor = WorldFrame(other);
    bool changed = false;
    const int lockedAngular = LockedAngular();
    if (lockedAngular != 0)
    {
        // The moving frame seen from the anchor frame: the identity when the rotation is fully
        // met.
        const PxQuat relative = anchor.q.getConjugate() * target.q;
        PxQuat wanted = anchor.q;
        float error;
        if (lockedAngular == 2)
        {
            // The angle of the whole rotation: a w of 0.9962 gives 2 · 0.0873 ≈ 0.175 radians, or
            // 10°. The absolute value takes the shorter way round, and the minimum keeps rounding
            // from taking acos out of its domain.
            error = 2.0f * std::acos(std::min(1.0f, std::fabs(relative.w)));
        }
        else
        {
            // Only the swing: keep the twist about x.
            const float twistLength = std::sqrt(relative.x * relative.x + relative.w * relative.w);
            // The same split as in the angular rows, swing · twist. Without a usable x and w part
            // no twist is kept.
            const PxQuat twist = twistLength > 1e-6f ? PxQuat(relative.x / twistLength, 0, 0, relative.w / twistLength) : PxQuat();
            const PxQuat swing = relative * twist.getConjugate();
            error = 2.0f * std::acos(std::min(1.0f, std::fabs(swing.w)));
            // The anchor's rotation with the present twist put back, so a hinge is straightened
            // without losing its angle.
            wanted = anchor.q * twist;
        }
        if (error > ProjectionAngularTolerance())
        {
            target.q = wanted;
            changed = true;
        }
    }
    const PxU32 lockedLinear = LockedLinearAxes();
    if (lockedLinear != 0)
    {
        // Measured between the frames' origins, so turning the target above does not change it.
        const PxVec3 offset = target.p - anchor.p;
        PxVec3 error;
        for (int axis = 0; axis < 3; ++axis)
        {
            if ((lockedLinear & (1u << axis)) == 0)
                continue;
            PxVec3 direction;
            direction[axis] = 1.0f;
            direction = anchor.q.rotate(direction);
            error += direction * direction.dot(offset);
        }
        if (error.magnitude() > ProjectionLinearTolerance())
        {
            // Once the tolerance is passed the whole error is removed, not just the part beyond
            // it: with a tolerance of 0.1 an error of 0.3 moves the body by 0.3.
            target.p = target.p - error;
            changed = true;
        }
    }
    if (!changed)
        return;
    // The body's pose that puts its frame at the target.
    const PxTransform pose = target * frames[moved].getInverse();
    // The actor's pose and Bullet's body transform differ by the mass frame, so the pose is
    // converted before it is set.
    btTransform transform = body.BulletFromPose(pose);
    body.Body().setWorldTransform(transform);
    // The interpolation transform must follow, or Bullet would interpolate from the place before
    // the jump.
    body.Body().setInterpolationWorldTransform(transform);
    // The broadphase still holds the box of the old place, so it is refreshed for queries made
    // before the next step.
    if (body.scene != nullptr)
        body.scene->World().updateSingleAabb(&body.Body());
}

// ---------------------------------------------------------------------------
// The solver: the rows of every joint after Bullet has set them up

namespace
{
// A row's impulse-to-velocity coupling with another row: J_a · M⁻¹ J_bᵀ.
float Response(const btSolverConstraint& a, const btSolverConstraint& b, const btSolverBody& bodyA, const btSolverBody& bodyB)
{
    // The angular components already contain the inverse inertia, so only the linear parts need
    // the inverse mass. A row taken with itself gives the inverse of its effective mass.
    return a.m_contactNormal1.dot(bodyA.internalGetInvMass() * b.m_contactNormal1) + a.m_relpos1CrossNormal.dot(b.m_angularComponentA) +
           a.m_contactNormal2.dot(bodyB.internalGetInvMass() * b.m_contactNormal2) + a.m_relpos2CrossNormal.dot(b.m_angularComponentB);
}

// True for rows with no impulse bounds, no softness and an effect on the bodies. Limits, motors
// and springs have bounds, and mixing them with other rows would change what those bounds mean.
bool IsEquality(const btSolverConstraint& row)
{
    return row.m_lowerLimit <= -SIMD_INFINITY && row.m_upperLimit >= SIMD_INFINITY && row.m_cfm == 0.0f && row.m_jacDiagABInv != 0.0f;
}

// Zero impulse bounds keep the row from acting, and the zero inverse diagonal marks it as dropped
// for IsEquality and the threshold test. The row stays in the pool, so the indices of the others
// hold.
void DropRow(btSolverConstraint& row)
{
    row.m_jacDiagABInv = 0.0f;
    row.m_rhs = 0.0f;
    row.m_rhsPenetration = 0.0f;
    row.m_cfm = 0.0f;
    row.m_lowerLimit = 0.0f;
    row.m_upperLimit = 0.0f;
}

// Runs Bullet's own solver and changes only the setup, where the finished joint rows are adjusted
// before the first iteration.
class JointSolver final : public btSequentialImpulseConstraintSolver
{
public:
    btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                                          btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
                                          btIDebugDraw* debugDrawer) override
    {
        // Bullet must fill the row and body pools first, because the pass below edits them in
        // place.
        const btScalar result = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
            bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
        // Each joint's rows lie together, its constraints one after another.
        const int count = m_tmpSolverNonContactConstraintPool.size();
        int begin = 0;
        while (begin < count)
        {
            const Joint* joint = JointOf(m_tmpSolverNonContactConstraintPool[begin]);
            int end = begin + 1;
            // Collects the run of rows with the same joint: owners A, A, A, B give the ranges 0 to
            // 3 and 3 to 4. Rows without a joint are left as Bullet made them.
            while (end < count && JointOf(m_tmpSolverNonContactConstraintPool[end]) == joint)
                ++end;
            if (joint != nullptr)
                Prepare(*joint, begin, end);
            begin = end;
        }
        return result;
    }

private:
    static const Joint* JointOf(const btSolverConstraint& row)
    {
        // For a joint row, Bullet keeps the constraint in this pointer. The constraint's user
        // pointer is then taken to be a Joint, as Rebuild sets it, so constraints from elsewhere
        // must leave it null.
        const btTypedConstraint* constraint = static_cast<const btTypedConstraint*>(row.m_originalContactPoint);
        return constraint != nullptr ? static_cast<const Joint*>(const_cast<btTypedConstraint*>(constraint)->getUserConstraintPtr()) : nullptr;
    }

    // Preprocessing makes the joint's equality rows independent of each other
    // in the bodies' mass metric (Gram-Schmidt, each row's target moved with
    // it), so one sweep of the solver meets them all at once; the minimum
    // response threshold then drops the rows through which an impulse barely
    // changes a velocity.
    void Prepare(const Joint& joint, int begin, int end)
    {
        const bool preprocess = (joint.constraintFlags & PxConstraintFlag::eDISABLE_PREPROCESSING) == 0;
        for (int j = begin; j < end; ++j)
        {
            btSolverConstraint& row = m_tmpSolverNonContactConstraintPool[j];
            const btSolverBody& bodyA = m_tmpSolverBodyPool[row.m_solverBodyIdA];
            const btSolverBody& bodyB = m_tmpSolverBodyPool[row.m_solverBodyIdB];
            if (preprocess && IsEquality(row))
            {
                // Bullet stores the target speed already multiplied by the inverse diagonal. It is
                // divided out here, as both the diagonal and the target change below.
                float target = row.m_rhs / row.m_jacDiagABInv;
                for (int i = begin; i < j; ++i)
                {
                    const btSolverConstraint& earlier = m_tmpSolverNonContactConstraintPool[i];
                    // Rows can be combined only when they act on the same two bodies in the same
                    // order.
                    if (!IsEquality(earlier) || earlier.m_solverBodyIdA != row.m_solverBodyIdA || earlier.m_solverBodyIdB != row.m_solverBodyIdB)
                        continue;
                    // The share of the earlier row contained in this one. With a coupling of 1 and
                    // a response of the earlier row of 2, half of the earlier row is taken off.
                    // Earlier rows are already independent of each other, so one pass over them is
                    // enough.
                    const float f = Response(row, earlier, bodyA, bodyB) * earlier.m_jacDiagABInv;
                    row.m_contactNormal1 -= earlier.m_contactNormal1 * f;
                    row.m_relpos1CrossNormal -= earlier.m_relpos1CrossNormal * f;
                    row.m_contactNormal2 -= earlier.m_contactNormal2 * f;
                    row.m_relpos2CrossNormal -= earlier.m_relpos2CrossNormal * f;
                    row.m_angularComponentA -= earlier.m_angularComponentA * f;
                    row.m_angularComponentB -= earlier.m_angularComponentB * f;
                    // The earlier row meets its own target, so its share of this row's target is
                    // taken off in the same proportion. Without this the reduced row would ask for
                    // the wrong speed.
                    target -= f * earlier.m_rhs / earlier.m_jacDiagABInv;
                }
                const float response = Response(row, row, bodyA, bodyB);
                // A row that the earlier ones already hold is redundant.
                if (!(response > SIMD_EPSILON))
                {
                    DropRow(row);
                    // A dropped row needs neither a new diagonal nor the threshold test.
                    continue;
                }
                // The row's direction has changed, so its inverse diagonal is computed anew and
                // the target scaled back with it.
                row.m_jacDiagABInv = 1.0f / response;
                row.m_rhs = target * row.m_jacDiagABInv;
            }
            // Covers all kinds of rows, not just equalities, and works with preprocessing switched
            // off too. A threshold of 0 drops nothing.
            if (joint.minResponseThreshold > 0.0f && row.m_jacDiagABInv != 0.0f &&
                Response(row, row, bodyA, bodyB) < joint.minResponseThreshold)
                DropRow(row);
        }
    }
};
}  // namespace

// The caller owns the returned solver.
btSequentialImpulseConstraintSolver* MakeJointSolver()
{
    return new JointSolver();
}

// ---------------------------------------------------------------------------
// The scene's list

void Scene::AddJoint(Joint& joint)
{
    // Keeps the list in order of creation, whatever the order of joining. With serials 3 and 7
    // present, 5 goes between them, so a rebuilt joint returns to its old place.
    auto position = std::lower_bound(m_Joints.begin(), m_Joints.end(), &joint,
                                     [](const Joint* a, const Joint* b) { return a->serial < b->serial; });
    m_Joints.insert(position, &joint);
}

void Scene::RemoveJoint(Joint& joint)
{
    m_Joints.erase(std::remove(m_Joints.begin(), m_Joints.end(), &joint), m_Joints.end());
    // A joint that leaves the scene before its break was reported is taken off that list too, so
    // no pointer to a released joint is followed.
    m_BrokenJoints.erase(std::remove(m_BrokenJoints.begin(), m_BrokenJoints.end(), &joint), m_BrokenJoints.end());
}

// Reports the collected breaks in one call. The information is copied first and the list cleared
// before the callback runs, so the callback may release joints without disturbing a loop here.
void Scene::DeliverJointBreaks()
{
    if (m_BrokenJoints.empty())
        return;
    std::vector<PxConstraintInfo> infos;
    infos.reserve(m_BrokenJoints.size());
    for (Joint* joint : m_BrokenJoints)
    {
        PxConstraintInfo info;
        info.constraint = joint->Px().getConstraint();
        info.externalReference = &joint->Px();
        info.type = joint->Px().getConcreteType();
        infos.push_back(info);
    }
    // Cleared even when there is no callback; those breaks are then not reported later.
    m_BrokenJoints.clear();
    if (m_Callback != nullptr)
        m_Callback->onConstraintBreak(infos.data(), static_cast<PxU32>(infos.size()));
}
}  // namespace bt

// As in the other creation functions, the physics object is not used, and null is returned when
// the actors or frames are refused.
PxFixedJoint* PxFixedJointCreate(PxPhysics&, PxRigidActor* actor0, const PxTransform& localFrame0, PxRigidActor* actor1,
                                 const PxTransform& localFrame1)
{
    return bt::CreateJoint<bt::FixedJoint>("PxFixedJointCreate", actor0, localFrame0, actor1, localFrame1);
}

PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics&, PxRigidActor* actor0, const PxTransform& localFrame0, PxRigidActor* actor1,
                                       const PxTransform& localFrame1)
{
    return bt::CreateJoint<bt::RevoluteJoint>("PxRevoluteJointCreate", actor0, localFrame0, actor1, localFrame1);
}

PxD6Joint* PxD6JointCreate(PxPhysics&, PxRigidActor* actor0, const PxTransform& localFrame0, PxRigidActor* actor1,
                           const PxTransform& localFrame1)
{
    return bt::CreateJoint<bt::D6Joint>("PxD6JointCreate", actor0, localFrame0, actor1, localFrame1);
}

PxDistanceJoint* PxDistanceJointCreate(PxPhysics&, PxRigidActor* actor0, const PxTransform& localFrame0, PxRigidActor* actor1,
                                       const PxTransform& localFrame1)
{
    return bt::CreateJoint<bt::DistanceJoint>("PxDistanceJointCreate", actor0, localFrame0, actor1, localFrame1);
}

// Counts the joints created and not yet released, including those that are broken or in no scene.
PxU32 PxGetNbJoints()
{
    return static_cast<PxU32>(bt::LiveJoints().size());
}
}  // namespace physx
