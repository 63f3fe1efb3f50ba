// The stored forms of the edge collider, the constant force and the joints:
// each class's own fields in stored order, the joints' value records, and the
// repairs a loaded object gets before any value reaches the library. Kept free
// of the object model so that a reader fuzzer can drive the very same
// transfers and repairs over stand-ins of the members.
#pragma once

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/Transfer/TransferMetaFlags.h"

class SafeBinaryRead;

struct JointMotor2D
{
    float m_MotorSpeed = 0.0f;
    float m_MaximumMotorForce = 10000.0f;

    static const char* GetTypeString() { return "JointMotor2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_MotorSpeed, "m_MotorSpeed");
        transfer.Transfer(m_MaximumMotorForce, "m_MaximumMotorForce");
    }
};

struct JointAngleLimits2D
{
    float m_LowerAngle = 0.0f;
    float m_UpperAngle = 359.0f;

    static const char* GetTypeString() { return "JointAngleLimits2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerAngle, "m_LowerAngle");
        transfer.Transfer(m_UpperAngle, "m_UpperAngle");
    }
};

struct JointTranslationLimits2D
{
    float m_LowerTranslation = 0.0f;
    float m_UpperTranslation = 0.0f;

    static const char* GetTypeString() { return "JointTranslationLimits2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerTranslation, "m_LowerTranslation");
        transfer.Transfer(m_UpperTranslation, "m_UpperTranslation");
    }
};

struct JointSuspension2D;

namespace Physics2DStoredForm
{
// Old files only come through the tolerant reader; the other readers have no
// versions to convert. The tolerant forms live beside the joints.
template<class TransferFunction>
void ReadOldSuspensionAxis(TransferFunction&, JointSuspension2D&)
{
}
void ReadOldSuspensionAxis(SafeBinaryRead& transfer, JointSuspension2D& suspension);

template<class TransferFunction>
void ConvertOldSlider(TransferFunction&, float&, JointMotor2D&)
{
}
void ConvertOldSlider(SafeBinaryRead& transfer, float& angle, JointMotor2D& motor);
}  // namespace Physics2DStoredForm

struct JointSuspension2D
{
    float m_DampingRatio = 0.7f;
    float m_Frequency = 2.0f;
    float m_Angle = 90.0f;

    static const char* GetTypeString() { return "JointSuspension2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_DampingRatio, "m_DampingRatio");
        transfer.Transfer(m_Frequency, "m_Frequency");
        transfer.Transfer(m_Angle, "m_Angle");
        Physics2DStoredForm::ReadOldSuspensionAxis(transfer, *this);
    }
};

namespace Physics2DStoredForm
{
// The shortest joint distance and the largest magnitude of any joint value the
// library is given.
constexpr float kMinJointDistance = 0.005f;
constexpr float kMaxJointValue = 1000000.0f;

// NaN takes the low bound (every range here has one the library accepts).
inline float ClampJoint(float value, float low, float high)
{
    return std::isnan(value) ? low : std::min(high, std::max(low, value));
}

inline bool FiniteVector(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// The motor as the library may take it.
inline JointMotor2D ClampMotor(const JointMotor2D& motor)
{
    JointMotor2D clamped;
    clamped.m_MotorSpeed = ClampJoint(motor.m_MotorSpeed, -kMaxJointValue, kMaxJointValue);
    clamped.m_MaximumMotorForce = ClampJoint(motor.m_MaximumMotorForce, 0.0f, kMaxJointValue);
    return clamped;
}

// The edge collider's points, stored with this flag.
constexpr TransferMetaFlags kMetaFlagEdgePoints = static_cast<TransferMetaFlags>(0x10);

// One float step below the float nearest 5.025e-5; stricter than the
// library's own spacing check (the linear slop squared), which aborts.
constexpr float kEdgeWeldSquared = 5.0249997e-5f;

// Keeps a chain point unless it is not finite (the library's spacing check
// would abort on it) or lies within the weld distance of the last one kept.
// Point: any type with x and y. Returns the new count.
template<class Point>
int WeldEdgePoint(const Point& point, Point* kept, int count)
{
    if (!std::isfinite(point.x) || !std::isfinite(point.y))
        return count;
    if (count > 0)
    {
        const float dx = point.x - kept[count - 1].x, dy = point.y - kept[count - 1].y;
        if (!(dx * dx + dy * dy > kEdgeWeldSquared))
            return count;
    }
    kept[count] = point;
    return count + 1;
}

// An open chain's ghost vertices: they continue the end edges straight on, so
// the ends behave as plain segment ends. False when either is not finite (the
// chain is then not built). count: at least 2 welded points.
template<class Point>
bool EdgeGhostPoints(const Point* points, int count, Point& previous, Point& next)
{
    previous.x = 2.0f * points[0].x - points[1].x;
    previous.y = 2.0f * points[0].y - points[1].y;
    next.x = 2.0f * points[count - 1].x - points[count - 2].x;
    next.y = 2.0f * points[count - 1].y - points[count - 2].y;
    return std::isfinite(previous.x) && std::isfinite(previous.y) && std::isfinite(next.x) && std::isfinite(next.y);
}

template<class TransferFunction, class Points>
void TransferEdgeFields(TransferFunction& transfer, Points& points)
{
    transfer.SetVersion(1);
    transfer.Transfer(points, "m_Points", kMetaFlagEdgePoints);
}

template<class TransferFunction>
void TransferConstantForceFields(TransferFunction& transfer, Vector2f& force, Vector2f& relativeForce, float& torque)
{
    transfer.Transfer(force, "m_Force");
    transfer.Transfer(relativeForce, "m_RelativeForce");
    transfer.Transfer(torque, "m_Torque");
}

inline void RepairConstantForce(Vector2f& force, Vector2f& relativeForce, float& torque)
{
    if (!FiniteVector(force))
        force = Vector2f(0.0f, 0.0f);
    if (!FiniteVector(relativeForce))
        relativeForce = Vector2f(0.0f, 0.0f);
    if (!std::isfinite(torque))
        torque = 0.0f;
}

// The joint base's fields (after the behaviour's) and the anchored base's.
template<class TransferFunction, class BodyReference>
void TransferJointFields(TransferFunction& transfer, bool& enableCollision, BodyReference& connectedBody)
{
    transfer.SetVersion(3);
    transfer.Transfer(enableCollision, "m_EnableCollision");
    transfer.Align();
    transfer.Transfer(connectedBody, "m_ConnectedRigidBody");
}

template<class TransferFunction>
void TransferAnchoredFields(TransferFunction& transfer, Vector2f& anchor, Vector2f& connectedAnchor)
{
    transfer.Transfer(anchor, "m_Anchor");
    transfer.Transfer(connectedAnchor, "m_ConnectedAnchor");
}

inline void RepairAnchors(Vector2f& anchor, Vector2f& connectedAnchor)
{
    if (!FiniteVector(anchor))
        anchor = Vector2f(0.0f, 0.0f);
    if (!FiniteVector(connectedAnchor))
        connectedAnchor = Vector2f(0.0f, 0.0f);
}

template<class TransferFunction>
void TransferDistanceFields(TransferFunction& transfer, float& distance, bool& maxDistanceOnly)
{
    transfer.Transfer(distance, "m_Distance");
    transfer.Transfer(maxDistanceOnly, "m_MaxDistanceOnly");
    transfer.Align();
}

inline void RepairDistance(float& distance)
{
    distance = ClampJoint(distance, kMinJointDistance, kMaxJointValue);
}

template<class TransferFunction>
void TransferSpringFields(TransferFunction& transfer, float& distance, float& dampingRatio, float& frequency)
{
    transfer.Transfer(distance, "m_Distance");
    transfer.Transfer(dampingRatio, "m_DampingRatio");
    transfer.Transfer(frequency, "m_Frequency");
}

inline void RepairSpring(float& distance, float& dampingRatio, float& frequency)
{
    distance = ClampJoint(distance, kMinJointDistance, kMaxJointValue);
    dampingRatio = ClampJoint(dampingRatio, 0.0f, 1.0f);
    frequency = ClampJoint(frequency, 0.0f, kMaxJointValue);
}

template<class TransferFunction>
void TransferHingeFields(TransferFunction& transfer, bool& useMotor, JointMotor2D& motor, bool& useLimits, JointAngleLimits2D& limits)
{
    transfer.Transfer(useMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(motor, "m_Motor");
    transfer.Transfer(useLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(limits, "m_AngleLimits");
}

inline void RepairHinge(JointMotor2D& motor, JointAngleLimits2D& limits)
{
    motor = ClampMotor(motor);
    limits.m_LowerAngle = ClampJoint(limits.m_LowerAngle, -kMaxJointValue, kMaxJointValue);
    limits.m_UpperAngle = ClampJoint(limits.m_UpperAngle, -kMaxJointValue, kMaxJointValue);
}

template<class TransferFunction>
void TransferSliderFields(TransferFunction& transfer, float& angle, bool& useMotor, JointMotor2D& motor, bool& useLimits,
                          JointTranslationLimits2D& limits)
{
    transfer.Transfer(angle, "m_Angle");
    transfer.Transfer(useMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(motor, "m_Motor");
    transfer.Transfer(useLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(limits, "m_TranslationLimits");
    ConvertOldSlider(transfer, angle, motor);
}

inline void RepairSlider(float& angle, JointMotor2D& motor, JointTranslationLimits2D& limits)
{
    motor = ClampMotor(motor);
    limits.m_LowerTranslation = ClampJoint(limits.m_LowerTranslation, -kMaxJointValue, kMaxJointValue);
    limits.m_UpperTranslation = std::max(limits.m_LowerTranslation, ClampJoint(limits.m_UpperTranslation, -kMaxJointValue, kMaxJointValue));
    angle = ClampJoint(angle, -kMaxJointValue, kMaxJointValue);
}

template<class TransferFunction>
void TransferWheelFields(TransferFunction& transfer, JointSuspension2D& suspension, bool& useMotor, JointMotor2D& motor)
{
    transfer.Transfer(suspension, "m_Suspension");
    transfer.Transfer(useMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(motor, "m_Motor");
}

inline void RepairWheel(JointSuspension2D& suspension, JointMotor2D& motor)
{
    motor = ClampMotor(motor);
    suspension.m_DampingRatio = ClampJoint(suspension.m_DampingRatio, 0.0f, 1.0f);
    suspension.m_Frequency = ClampJoint(suspension.m_Frequency, 0.0f, kMaxJointValue);
    suspension.m_Angle = ClampJoint(suspension.m_Angle, -kMaxJointValue, kMaxJointValue);
}
}  // namespace Physics2DStoredForm
