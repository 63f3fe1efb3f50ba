// One wheel of a vehicle. A wheel has no shape of its own: it owns one slot of
// the no-drive vehicle that its body (the nearest Rigidbody on its game object
// or above) carries, pushes its suspension, wheel and friction settings into
// that slot scaled by the transform, and reads the slot's state back for
// scripts. The vehicle registry and the per-step update are in Vehicles.h.
// Main thread only.
#pragma once

#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/JointRecords.h"

namespace physx
{
class PxVehicleNoDrive;
}

// A friction curve of the engine's tire function: a cubic rise to the extremum,
// a smooth fall to the asymptote, flat beyond it.
struct WheelFrictionCurve
{
    float m_ExtremumSlip = 1.0f;
    float m_ExtremumValue = 20000.0f;
    float m_AsymptoteSlip = 2.0f;
    float m_AsymptoteValue = 10000.0f;
    float m_Stiffness = 1.0f;

    // 0 forward, 1 sideways; other types change nothing.
    void SetToDefault(int curveType);
    bool operator==(const WheelFrictionCurve& other) const;
    bool operator!=(const WheelFrictionCurve& other) const { return !(*this == other); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        const TransferMetaFlags flags = static_cast<TransferMetaFlags>(0x800);
        transfer.Transfer(m_ExtremumSlip, "m_ExtremumSlip", flags);
        transfer.Transfer(m_ExtremumValue, "m_ExtremumValue", flags);
        transfer.Transfer(m_AsymptoteSlip, "m_AsymptoteSlip", flags);
        transfer.Transfer(m_AsymptoteValue, "m_AsymptoteValue", flags);
        transfer.Transfer(m_Stiffness, "m_Stiffness", flags);
    }
    static const char* GetTypeString() { return "WheelFrictionCurve"; }
};

// The ground under a wheel, as GetGroundHit fills it.
struct WheelHit
{
    Vector3f point;
    Vector3f normal;
    Vector3f forwardDir;
    Vector3f sidewaysDir;
    float force = 0.0f;
    float forwardSlip = 0.0f;
    float sidewaysSlip = 0.0f;
    Collider* collider = nullptr;
};

class WheelCollider : public Collider
{
    VEZOD_DECLARE_OBJECT_CLASS(WheelCollider, Collider)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int kMaxWheelsPerActor = 20;

    WheelCollider(MemLabelId label, ObjectCreationMode mode);
    static void InitializeClass();
    static void CleanupClass() {}

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SmartReset() override;
    void Deactivate(Vezod::DeactivateOperation operation) override;

    bool SupportsMaterial() const override { return false; }
    Rigidbody* GetRigidbody() const override { return m_AttachedRigidbody; }
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override {}
    void Cleanup() override;
    void CreatePhysXObjIfNeeded() override;
    void TransformChanged(int flags) override;

    // Settings.
    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetSuspensionSpring(const JointSpring& spring);
    const JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    void SetSuspensionDistance(float distance);
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    void SetForceAppPointDistance(float distance);
    float GetForceAppPointDistance() const { return m_ForceAppPointDistance; }
    void SetMass(float mass);
    float GetMass() const { return m_Mass; }
    void SetWheelDampingRate(float rate);
    float GetWheelDampingRate() const { return m_WheelDampingRate; }
    void SetForwardFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetForwardFriction() const { return m_ForwardFriction; }
    void SetSidewaysFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_SidewaysFriction; }

    // Drive and state.
    void SetMotorTorque(float torque);
    float GetMotorTorque() const;
    void SetBrakeTorque(float torque);
    float GetBrakeTorque() const;
    void SetSteerAngle(float degrees);
    float GetSteerAngle() const;
    bool IsGrounded() const;
    bool GetGroundHit(WheelHit& hit) const;
    float GetRpm() const;
    float GetSprungMass() const;
    // In the body's frame; nothing is written for a wheel that is not live.
    void GetLocalPose(Vector3f& position, Quaternionf& rotation) const;
    void GetWorldPose(Vector3f* position, Quaternionf* rotation) const;
    void ConfigureVehicleSubsteps(float speedThreshold, int stepsBelow, int stepsAbove);

    // Scaled values.
    float GetGlobalRadius() const;
    float GetGlobalSuspensionDistance() const;
    float GetGlobalForceAppPointDistance() const;
    float GetGlobalSpringTargetPosition() const;
    Vector3f GetGlobalCenter() const;

    // This wheel's centre and force points in its slot.
    void ComputeWheelCentreOfMassOffset();
    // Wheel centres and sprung masses of all enabled slots of the vehicle.
    static void UpdateVehicleSpringCMOffsetsAndMasses(Rigidbody* body, physx::PxVehicleNoDrive* vehicle, float mass);

    int GetWheelIndex() const { return m_WheelIndex; }
    bool IsInitialized() const;
    bool HasActorRigidBody() const { return GetRigidbody() != nullptr; }
    physx::PxVehicleNoDrive* GetVehicleNoDrive() const;
    int CreateWheelIfNeeded();
    void SetupLayer();

private:
    Rigidbody* FindNewAttachedRigidbody(const Rigidbody* ignore) const;
    void AddWheelToExistingVehicle(Rigidbody& body, physx::PxVehicleNoDrive& vehicle, int slot);
    void AddWheelToRecreatedVehicle(Rigidbody& body);
    // The slot's force points from its wheel centre offset.
    void UpdateForcePoints(physx::PxVehicleNoDrive& vehicle);
    void UpdateSuspensionTravel(physx::PxVehicleNoDrive& vehicle);
    void WakeVehicle() const;
    const physx::PxWheelQueryResult* QueryResult() const;

    Vector3f m_Center;
    float m_Radius = 0.5f;
    JointSpring m_SuspensionSpring;
    float m_SuspensionDistance = 0.3f;
    float m_ForceAppPointDistance = 0.0f;
    float m_Mass = 20.0f;
    float m_WheelDampingRate = 0.25f;
    // Adjacent: the tire function reads both curves from the first one's address.
    WheelFrictionCurve m_ForwardFriction;
    WheelFrictionCurve m_SidewaysFriction;
    Rigidbody* m_AttachedRigidbody = nullptr;
    int m_WheelIndex = -1;
};

// The engine's tire function, installed as every vehicle's tire shader; the
// shader data is the address of a wheel's forward curve, followed by its
// sideways curve.
void VehicleComputeTireForce(const void* shaderData, float tireFriction, float longSlip, float latSlip, float camber, float wheelOmega,
                             float wheelRadius, float recipWheelRadius, float restTireLoad, float normalisedTireLoad, float tireLoad,
                             float gravity, float recipGravity, float& wheelTorque, float& tireLongForceMag, float& tireLatForceMag,
                             float& tireAlignMoment);
