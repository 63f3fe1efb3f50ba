// The 2D effectors: a behaviour that acts on whatever touches the colliders
// of its own game object that are marked as used by effector. The colliders
// route every Box2D contact to the effector they cache; the effector records
// the contacts (the kinds that act every step), hears their begin and
// pre-solve, and through its collider mask decides which colliders may touch
// its colliders at all. The four kinds: the area and point effectors push what
// is inside their triggers, the platform makes one-way surfaces and the
// surface drives touching bodies along it. Main thread only: the callbacks and
// the filter run inside the world step, the per-step update just before it.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Rand.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BitField.h"

class Collider2D;

// Where an effector's force acts or comes from: the body (its centre of mass,
// or its origin for a source) or the centre of the collider shape.
enum EffectorSelection2D
{
    kEffectorSelectionRigidbody = 0,
    kEffectorSelectionCollider = 1
};

// The fall-off of a point effector's strength with distance.
enum EffectorForceMode2D
{
    kEffectorForceModeConstant = 0,
    kEffectorForceModeInverseLinear = 1,
    kEffectorForceModeInverseSquared = 2
};

class Effector2D : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(Effector2D, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    // One Box2D contact as seen from one effector.
    struct EffectorContact
    {
        b2Body* effectorBody;
        Collider2D* effectorCollider;
        b2Fixture* effectorFixture;
        int32_t effectorChildIndex;
        b2Body* otherBody;
        Collider2D* otherCollider;
        b2Fixture* otherFixture;
        int32_t otherChildIndex;
        b2Contact* contact;
        // The effector's collider is fixture A of the contact.
        bool colliderIsA;
    };

    Effector2D(MemLabelId label, ObjectCreationMode mode);
    ~Effector2D() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    virtual void BeginContactCallback(EffectorContact& contact) = 0;
    virtual void PreSolveContactCallback(EffectorContact& contact) = 0;
    virtual void ContactUpdateCallback(float timeStep) = 0;
    virtual bool UseContactUpdate() const = 0;
    virtual bool IgnoreContacts() const { return false; }
    virtual bool RequiresCollider() const { return true; }
    virtual bool DesignedForTrigger() const = 0;
    virtual bool DesignedForNonTrigger() const = 0;
    virtual void RecalculateContacts();

    // From the contact listener and the contact filter, for every contact of
    // the world whichever colliders it joins.
    static void BeginContact(b2Contact* contact);
    static void ProcessBeginContact(bool colliderIsB, Collider2D* collider, Collider2D* other, b2Contact* contact);
    static void PreSolveContact(b2Contact* contact);
    static void ProcessPreSolveContact(bool colliderIsB, Collider2D* collider, Collider2D* other, b2Contact* contact);
    static void EndContact(b2Contact* contact);
    static void ProcessEndContact(Collider2D* collider, b2Contact* contact);
    static bool CheckEffectorColliderMask(Collider2D* a, Collider2D* b);
    static bool ProcessCheckEffectorColliderMask(Collider2D* collider, Collider2D* other);

    void RemoveContact(b2Contact* contact);
    const dynamic_array<EffectorContact>& GetContacts() const { return m_Contacts; }

    bool GetUseColliderMask() const { return m_UseColliderMask; }
    void SetUseColliderMask(bool use);
    int GetColliderMask() const { return static_cast<int>(m_ColliderMask.m_Bits); }
    void SetColliderMask(int mask);

    // The manager's list of effectors with contact updates.
    bool IsListed() const { return m_Listed; }
    void SetListed(bool listed) { m_Listed = listed; }

protected:
    // The contact's world manifold and the normal from the effector's collider
    // towards the other; false for a contact without manifold points (a
    // trigger's), which has no normal.
    static bool ContactNormal(const EffectorContact& record, b2WorldManifold& manifold, b2Vec2& normal);
    // Wakes a dynamic body and adds the force at the point (to both
    // accumulators).
    static void ApplyForce(b2Body* body, const b2Vec2& force, const b2Vec2& point)
    {
        if (body->GetType() == b2_dynamicBody)
            body->ApplyForce(force, point, true);
    }
    // The centre of the bounding box of a fixture's child under its body's pose.
    static b2Vec2 ShapeCenter(b2Fixture* fixture, int32_t child);
    // The factor a drag scales a velocity by over a step; 1 for no drag.
    static float DragFactor(float drag, float timeStep) { return drag > 0.0f ? 1.0f / (1.0f + drag * timeStep) : 1.0f; }
    // Scales a non-static body's velocities by factors from DragFactor.
    static void ApplyDrag(b2Body* body, float linearFactor, float angularFactor)
    {
        if (body->GetType() == b2_staticBody)
            return;
        // The library wakes the body for a non-zero velocity.
        if (linearFactor != 1.0f)
            body->SetLinearVelocity(linearFactor * body->GetLinearVelocity());
        if (angularFactor != 1.0f && !body->IsFixedRotation())
            body->SetAngularVelocity(angularFactor * body->GetAngularVelocity());
    }

    dynamic_array<EffectorContact> m_Contacts;

private:
    bool m_UseColliderMask;
    BitField m_ColliderMask;
    bool m_Listed = false;
};

class AreaEffector2D : public Effector2D
{
    VEZOD_DECLARE_OBJECT_CLASS(AreaEffector2D, Effector2D)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    AreaEffector2D(MemLabelId label, ObjectCreationMode mode);
    ~AreaEffector2D() override;

    void Reset() override;
    void CheckConsistency() override;
    void BeginContactCallback(EffectorContact&) override {}
    void PreSolveContactCallback(EffectorContact&) override {}
    void ContactUpdateCallback(float timeStep) override;
    bool UseContactUpdate() const override { return true; }
    bool DesignedForTrigger() const override { return true; }
    bool DesignedForNonTrigger() const override { return false; }

    float GetForceAngle() const { return m_ForceAngle; }
    void SetForceAngle(float angle);
    float GetForceMagnitude() const { return m_ForceMagnitude; }
    void SetForceMagnitude(float magnitude);
    float GetForceVariation() const { return m_ForceVariation; }
    void SetForceVariation(float variation);
    float GetDrag() const { return m_Drag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    int GetForceTarget() const { return m_ForceTarget; }
    void SetForceTarget(int target) { m_ForceTarget = static_cast<uint8_t>(target); }
    bool GetUseGlobalAngle() const { return m_UseGlobalAngle; }
    void SetUseGlobalAngle(bool global) { m_UseGlobalAngle = global; }

private:
    Rand m_Random;
    float m_ForceAngle;
    float m_ForceMagnitude;
    float m_ForceVariation;
    float m_Drag;
    float m_AngularDrag;
    uint8_t m_ForceTarget;
    bool m_UseGlobalAngle;
};

class PointEffector2D : public Effector2D
{
    VEZOD_DECLARE_OBJECT_CLASS(PointEffector2D, Effector2D)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    PointEffector2D(MemLabelId label, ObjectCreationMode mode);
    ~PointEffector2D() override;

    void Reset() override;
    void CheckConsistency() override;
    void BeginContactCallback(EffectorContact&) override {}
    void PreSolveContactCallback(EffectorContact&) override {}
    void ContactUpdateCallback(float timeStep) override;
    bool UseContactUpdate() const override { return true; }
    bool DesignedForTrigger() const override { return true; }
    bool DesignedForNonTrigger() const override { return false; }

    float GetForceMagnitude() const { return m_ForceMagnitude; }
    void SetForceMagnitude(float magnitude);
    float GetForceVariation() const { return m_ForceVariation; }
    void SetForceVariation(float variation);
    float GetDistanceScale() const { return m_DistanceScale; }
    void SetDistanceScale(float scale);
    float GetDrag() const { return m_Drag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    int GetForceSource() const { return m_ForceSource; }
    void SetForceSource(int source) { m_ForceSource = static_cast<uint8_t>(source); }
    int GetForceTarget() const { return m_ForceTarget; }
    void SetForceTarget(int target) { m_ForceTarget = static_cast<uint8_t>(target); }
    int GetForceMode() const { return m_ForceMode; }
    void SetForceMode(int mode) { m_ForceMode = static_cast<uint8_t>(mode); }

    // The force on a target at direction d (unit, or zero) and distance D.
    static b2Vec2 FalloffForce(const b2Vec2& direction, float distance, float strength, float distanceScale, int mode);

private:
    Rand m_Random;
    float m_ForceMagnitude;
    float m_ForceVariation;
    float m_DistanceScale;
    float m_Drag;
    float m_AngularDrag;
    uint8_t m_ForceSource;
    uint8_t m_ForceTarget;
    uint8_t m_ForceMode;
};

class PlatformEffector2D : public Effector2D
{
    VEZOD_DECLARE_OBJECT_CLASS(PlatformEffector2D, Effector2D)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    PlatformEffector2D(MemLabelId label, ObjectCreationMode mode);
    ~PlatformEffector2D() override;

    void Reset() override;
    void CheckConsistency() override;
    void BeginContactCallback(EffectorContact& contact) override { CalculateContactState(contact); }
    void PreSolveContactCallback(EffectorContact&) override {}
    void ContactUpdateCallback(float) override {}
    bool UseContactUpdate() const override { return false; }
    bool DesignedForTrigger() const override { return false; }
    bool DesignedForNonTrigger() const override { return true; }
    void RecalculateContacts() override;

    void CalculateContactState(EffectorContact& contact) const;

    bool GetUseOneWay() const { return m_UseOneWay; }
    void SetUseOneWay(bool use);
    bool GetUseSideFriction() const { return m_UseSideFriction; }
    void SetUseSideFriction(bool use);
    bool GetUseSideBounce() const { return m_UseSideBounce; }
    void SetUseSideBounce(bool use);
    float GetSurfaceArc() const { return m_SurfaceArc; }
    void SetSurfaceArc(float arc);

private:
    bool m_UseOneWay = true;
    bool m_UseSideFriction = false;
    bool m_UseSideBounce = false;
    float m_SurfaceArc = 180.0f;
};

class SurfaceEffector2D : public Effector2D
{
    VEZOD_DECLARE_OBJECT_CLASS(SurfaceEffector2D, Effector2D)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    SurfaceEffector2D(MemLabelId label, ObjectCreationMode mode);
    ~SurfaceEffector2D() override;

    void Reset() override;
    void CheckConsistency() override;
    void BeginContactCallback(EffectorContact& contact) override;
    void PreSolveContactCallback(EffectorContact&) override {}
    void ContactUpdateCallback(float timeStep) override;
    bool UseContactUpdate() const override { return true; }
    bool DesignedForTrigger() const override { return false; }
    bool DesignedForNonTrigger() const override { return true; }

    void UpdateFrictionBounceContacts();

    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed);
    float GetSpeedVariation() const { return m_SpeedVariation; }
    void SetSpeedVariation(float variation);
    float GetForceScale() const { return m_ForceScale; }
    void SetForceScale(float scale);
    bool GetUseContactForce() const { return m_UseContactForce; }
    void SetUseContactForce(bool use) { m_UseContactForce = use; }
    bool GetUseFriction() const { return m_UseFriction; }
    void SetUseFriction(bool use);
    bool GetUseBounce() const { return m_UseBounce; }
    void SetUseBounce(bool use);

private:
    Rand m_Random;
    float m_Speed;
    float m_SpeedVariation;
    float m_ForceScale;
    bool m_UseContactForce;
    bool m_UseFriction;
    bool m_UseBounce;
};
