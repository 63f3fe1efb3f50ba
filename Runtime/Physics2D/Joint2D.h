// The 2D joints: the base that connects the own rigid body (body A) with a
// connected one or the world's ground body (body B) and owns one Box2D joint,
// rebuilt whenever what shapes it changes; the anchored base; and the five
// kinds (distance, spring, hinge, slider and wheel). Joints never break.
// Angles are degrees here and radians inside the library. Main thread only.
#pragma once

#include <box2d/box2d.h>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics2D/Physics2DStoredForm.h"

class Rigidbody2D;

// The limit state of a hinge or slider.
enum JointLimitState2D
{
    kJointLimitInactive = 0,
    kJointLimitLower = 1,
    kJointLimitUpper = 2,
    kJointLimitEqual = 3
};

class Joint2D : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(Joint2D, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    Joint2D(MemLabelId label, ObjectCreationMode mode);
    ~Joint2D() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Vezod::DeactivateOperation operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Builds this kind's joint; only ever called right after Cleanup.
    virtual void Create() = 0;
    // destroying: torn down for good (the hinge and slider then forget their
    // reference angle).
    virtual void Cleanup(bool destroying);
    virtual void SetAnchor(const Vector2f& anchor) = 0;
    virtual void SetConnectedAnchor(const Vector2f& anchor) = 0;
    // A body's mass changed: springs recompute their stiffness.
    virtual void BodyMassChanged() {}

    void ReCreate(bool destroying);
    b2Joint* GetJoint() const { return m_Joint; }

    bool GetEnableCollision() const { return m_EnableCollision; }
    void SetEnableCollision(bool enable);
    PPtr<Rigidbody2D> GetConnectedBody() const { return m_ConnectedRigidBody; }
    void SetConnectedBody(PPtr<Rigidbody2D> body);

    // Zero without a joint or for a time step below 0.0001.
    Vector2f GetReactionForce(float timeStep) const;
    float GetReactionTorque(float timeStep) const;

protected:
    bool CanCreate() const;
    // The connected-body check every kind makes first: false when the
    // connected rigid body resolves but its game object is missing or
    // inactive. connected: the resolved rigid body, or null.
    bool CheckConnectedBody(Rigidbody2D*& connected) const;
    b2Body* FetchBodyA() const;
    b2Body* FetchBodyB() const;
    void FinalizeCreateJoint(b2JointDef& definition);
    static bool ValidTimeStep(float timeStep) { return timeStep >= 0.0001f; }

    b2Joint* m_Joint = nullptr;

private:
    bool m_EnableCollision;
    PPtr<Rigidbody2D> m_ConnectedRigidBody;
};

class AnchoredJoint2D : public Joint2D
{
    VEZOD_DECLARE_OBJECT_CLASS(AnchoredJoint2D, Joint2D)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    AnchoredJoint2D(MemLabelId label, ObjectCreationMode mode);
    ~AnchoredJoint2D() override;

    void Reset() override;
    void CheckConsistency() override;
    void SetAnchor(const Vector2f& anchor) override;
    void SetConnectedAnchor(const Vector2f& anchor) override;
    const Vector2f& GetAnchor() const { return m_Anchor; }
    const Vector2f& GetConnectedAnchor() const { return m_ConnectedAnchor; }

protected:
    // The anchors scaled by the lossy world scales (not rotated).
    b2Vec2 LocalAnchorA() const;
    b2Vec2 LocalAnchorB(const Rigidbody2D* connected) const;
    // The hinge's and slider's reference angle: the kept one, else body B's
    // angle less body A's; false without a body A.
    bool ReferenceAngle(bool kept, float keptAngle, float& angle) const;
    void KeepReferenceAngle(bool destroying, float liveAngle, bool& kept, float& keptAngle) const;

private:
    Vector2f m_Anchor;
    Vector2f m_ConnectedAnchor;
};

class DistanceJoint2D : public AnchoredJoint2D
{
    VEZOD_DECLARE_OBJECT_CLASS(DistanceJoint2D, AnchoredJoint2D)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    DistanceJoint2D(MemLabelId label, ObjectCreationMode mode);
    ~DistanceJoint2D() override;

    void Reset() override;
    void CheckConsistency() override;
    void Create() override;

    float GetDistance() const { return m_Distance; }
    void SetDistance(float distance);
    bool GetMaxDistanceOnly() const { return m_MaxDistanceOnly; }
    void SetMaxDistanceOnly(bool maxOnly);
    void AutoCalculateDistance();

private:
    float m_Distance;
    bool m_MaxDistanceOnly;
};

class SpringJoint2D : public AnchoredJoint2D
{
    VEZOD_DECLARE_OBJECT_CLASS(SpringJoint2D, AnchoredJoint2D)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    SpringJoint2D(MemLabelId label, ObjectCreationMode mode);
    ~SpringJoint2D() override;

    void Reset() override;
    void CheckConsistency() override;
    void Create() override;
    void BodyMassChanged() override;

    float GetDistance() const { return m_Distance; }
    void SetDistance(float distance);
    float GetDampingRatio() const { return m_DampingRatio; }
    void SetDampingRatio(float ratio);
    float GetFrequency() const { return m_Frequency; }
    void SetFrequency(float frequency);

private:
    void ApplySpring();

    float m_Distance;
    float m_DampingRatio;
    float m_Frequency;
};

class HingeJoint2D : public AnchoredJoint2D
{
    VEZOD_DECLARE_OBJECT_CLASS(HingeJoint2D, AnchoredJoint2D)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    HingeJoint2D(MemLabelId label, ObjectCreationMode mode);
    ~HingeJoint2D() override;

    void Reset() override;
    void CheckConsistency() override;
    void Create() override;
    void Cleanup(bool destroying) override;

    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool use);
    bool GetUseLimits() const { return m_UseLimits; }
    void SetUseLimits(bool use);
    const JointMotor2D& GetMotor() const { return m_Motor; }
    void SetMotor(const JointMotor2D& motor);
    const JointAngleLimits2D& GetLimits() const { return m_AngleLimits; }
    void SetLimits(const JointAngleLimits2D& limits);
    int GetLimitState() const;
    float GetReferenceAngle() const;
    float GetJointAngle() const;
    float GetJointSpeed() const;
    float GetMotorTorque(float timeStep) const;

private:
    b2RevoluteJoint* Revolute() const { return static_cast<b2RevoluteJoint*>(m_Joint); }

    bool m_UseMotor;
    JointMotor2D m_Motor;
    bool m_UseLimits;
    JointAngleLimits2D m_AngleLimits;
    bool m_HasReferenceAngle = false;
    float m_ReferenceAngle = 0.0f;
};

class SliderJoint2D : public AnchoredJoint2D
{
    VEZOD_DECLARE_OBJECT_CLASS(SliderJoint2D, AnchoredJoint2D)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    SliderJoint2D(MemLabelId label, ObjectCreationMode mode);
    ~SliderJoint2D() override;

    void Reset() override;
    void CheckConsistency() override;
    void Create() override;
    void Cleanup(bool destroying) override;

    float GetAngle() const { return m_Angle; }
    void SetAngle(float angle);
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool use);
    bool GetUseLimits() const { return m_UseLimits; }
    void SetUseLimits(bool use);
    const JointMotor2D& GetMotor() const { return m_Motor; }
    void SetMotor(const JointMotor2D& motor);
    const JointTranslationLimits2D& GetLimits() const { return m_TranslationLimits; }
    void SetLimits(const JointTranslationLimits2D& limits);
    int GetLimitState() const;
    float GetReferenceAngle() const;
    float GetJointTranslation() const;
    float GetJointSpeed() const;
    float GetMotorForce(float timeStep) const;

private:
    b2PrismaticJoint* Prismatic() const { return static_cast<b2PrismaticJoint*>(m_Joint); }

    float m_Angle;
    bool m_UseMotor;
    JointMotor2D m_Motor;
    bool m_UseLimits;
    JointTranslationLimits2D m_TranslationLimits;
    bool m_HasReferenceAngle = false;
    float m_ReferenceAngle = 0.0f;
};

class WheelJoint2D : public AnchoredJoint2D
{
    VEZOD_DECLARE_OBJECT_CLASS(WheelJoint2D, AnchoredJoint2D)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    WheelJoint2D(MemLabelId label, ObjectCreationMode mode);
    ~WheelJoint2D() override;

    void Reset() override;
    void CheckConsistency() override;
    void Create() override;
    void BodyMassChanged() override;

    const JointSuspension2D& GetSuspension() const { return m_Suspension; }
    // Stored as given; the library gets clamped values.
    void SetSuspension(const JointSuspension2D& suspension);
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool use);
    const JointMotor2D& GetMotor() const { return m_Motor; }
    void SetMotor(const JointMotor2D& motor);
    float GetJointTranslation() const;
    float GetJointSpeed() const;
    float GetMotorTorque(float timeStep) const;

private:
    b2WheelJoint* Wheel() const { return static_cast<b2WheelJoint*>(m_Joint); }
    void ApplySuspension();
    void ApplyMotor();

    JointSuspension2D m_Suspension;
    bool m_UseMotor;
    JointMotor2D m_Motor;
};
