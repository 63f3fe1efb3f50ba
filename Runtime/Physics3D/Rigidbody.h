// The component that makes a game object a simulated rigid body. It owns one
// dynamic actor of the kit; the colliders of its game object and of descendants
// without a nearer body put their shapes onto it.
//
// Before the first awake there is no actor: setters then store the component's
// value and getters answer the stored values, so script calls on such a body
// are harmless. Main thread only.
#pragma once

#include "External/PxBullet/PxBullet.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/RootMotionData.h"
#include "Runtime/Physics3D/PhysicsLists.h"

struct BodyInterpolationNode;


// Force modes as scripts pass them: 0 force, 1 impulse, 2 velocity change,
// 5 acceleration; any other value acts as a force.
enum ForceMode
{
    kForceModeForce = 0,
    kForceModeImpulse = 1,
    kForceModeVelocityChange = 2,
    kForceModeAcceleration = 5
};

enum RigidbodyInterpolation : uint8_t
{
    kNoInterpolation = 0,
    kInterpolate = 1,
    kExtrapolate = 2
};

enum RigidbodyConstraints
{
    kFreezeNone = 0,
    kFreezePositionX = 2,
    kFreezePositionY = 4,
    kFreezePositionZ = 8,
    kFreezeRotationX = 16,
    kFreezeRotationY = 32,
    kFreezeRotationZ = 64,
    kFreezePosition = 14,
    kFreezeRotation = 112
};

class Rigidbody : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(Rigidbody, Vezod::Component)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr float kMinMass = 1e-7f;
    static constexpr float kMaxMass = 1e9f;

    Rigidbody(MemLabelId label, ObjectCreationMode mode);
    ~Rigidbody() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SupportedMessagesDidChange(int mask) override;
    void Deactivate(Vezod::DeactivateOperation operation) override;

    void Create(bool addToScene);
    void CleanupInternal(bool recreateColliders);
    void UpdateInterpolationNode();
    void UpdateSortedBody();
    void FetchPoseFromTransform();
    void TransformChanged(int mask);

    // Settings.
    void SetMass(float mass);
    float GetMass() const;
    void SetDrag(float drag);
    float GetDrag() const;
    void SetAngularDrag(float drag);
    float GetAngularDrag() const;
    void SetUseGravity(bool use);
    bool GetUseGravity() const;
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetCollisionDetectionMode(int mode);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetDetectCollisions(bool detect);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetSolverIterationCount(int count);
    int GetSolverIterationCount() const;
    void SetSleepThreshold(float threshold);
    float GetSleepThreshold() const;
    void SetMaxAngularVelocity(float velocity);
    float GetMaxAngularVelocity() const;
    void SetMaxDepenetrationVelocity(float velocity);
    float GetMaxDepenetrationVelocity() const;
    void SetSleepVelocity(float) {}
    void SetSleepAngularVelocity(float) {}
    float GetSleepVelocity() const { return 0.0f; }
    float GetSleepAngularVelocity() const { return 0.0f; }
    void SetUseConeFriction(bool) {}
    bool GetUseConeFriction() const { return false; }
    void SetInterpolation(RigidbodyInterpolation interpolation);
    RigidbodyInterpolation GetInterpolation() const { return m_Interpolate; }
    bool IsSleeping() const;
    void Sleep();
    void WakeUp();
    static void WakeupPxActorIfPossible(physx::PxActor* actor);

    // Mass distribution and freeze constraints.
    void SetCenterOfMass(const Vector3f& center);
    Vector3f GetCenterOfMass() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    Quaternionf GetInertiaTensorRotation() const;
    void SetInertiaTensor(const Vector3f& tensor);
    Vector3f GetInertiaTensor() const;
    Vector3f GetWorldCenterOfMass() const;
    void SetConstraints(int constraints);
    int GetConstraints() const { return m_Constraints; }
    void SetFreezeRotation(bool freeze);
    bool GetFreezeRotation() const { return (m_Constraints & kFreezeRotation) == kFreezeRotation; }
    void UpdateMassDistribution();
    void ApplyConstraints();
    bool HasAutomaticMassDistribution() const { return m_AutoMassDistribution; }

    // Physics pose and velocities (the actor's; the Transform's before the first awake).
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    Vector3f GetVelocity() const;
    Vector3f GetAngularVelocity() const;

    // Motion, forces and queries.
    void SetVelocity(const Vector3f& velocity);
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetPointVelocity(const Vector3f& worldPoint) const;
    Vector3f GetRelativePointVelocity(const Vector3f& offset) const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    void Move(const Vector3f& position, const Quaternionf& rotation);
    void UpdateKinematicTarget(const physx::PxTransform& pose);
    void UpdateKinematicTarget(const Quaternionf& rotation);
    void UpdateKinematicTarget(const Vector3f& position);
    void AddForce(const Vector3f& force, int mode);
    void AddRelativeForce(const Vector3f& force, int mode);
    void AddTorque(const Vector3f& torque, int mode);
    void AddRelativeTorque(const Vector3f& torque, int mode);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode);
    void AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int mode);
    void SetDensity(float density);
    void ClosestPointOnBounds(const Vector3f& point, Vector3f& closest, float& sqrDistance) const;
    void ApplyRootMotionBuiltin(RootMotionData* data);

    physx::PxRigidDynamic* GetActor() const { return m_Actor; }
    bool IsAddedToScene() const { return m_AddedToScene; }
    bool IsPoseFromTransform() const { return m_PoseFromTransform; }
    BodyInterpolationNode* GetInterpolationNode() const { return m_InterpolationNode; }
    PhysicsListNode<Rigidbody>& GetDepthNode() { return m_DepthNode; }
    // Flags the body's vehicle, so that new shapes receive its stamp.
    void InvalidateAssociatedVehicle();
    // The vehicle its wheels drive, with its registry index and one query
    // result per slot (owned by the body).
    physx::PxVehicleNoDrive* GetVehicle() const { return m_Vehicle; }
    void SetVehicle(physx::PxVehicleNoDrive* vehicle) { m_Vehicle = vehicle; }
    int GetVehicleIndex() const { return m_VehicleIndex; }
    void SetVehicleIndex(int index) { m_VehicleIndex = index; }
    physx::PxWheelQueryResult* GetWheelQueryResults() const { return m_WheelQueryResults; }
    void SetWheelQueryResults(physx::PxWheelQueryResult* results) { m_WheelQueryResults = results; }
    // The registry freed the vehicle with the scene.
    void ForgetVehicle()
    {
        m_Vehicle = nullptr;
        m_VehicleIndex = -1;
    }

private:
    // The common checks of the force calls: in the scene, non-zero, not kinematic.
    bool AcceptsForce(const Vector3f& vector) const;
    void WakeUpIfPossible();
    void ApplyVehicleUpdate();
    void BroadcastForceRecreateCollider();
    void SetInertiaTensorChecked(const Vector3f& tensor);

    PhysicsListNode<Rigidbody> m_DepthNode;
    physx::PxRigidDynamic* m_Actor = nullptr;
    physx::PxVehicleNoDrive* m_Vehicle = nullptr;
    physx::PxWheelQueryResult* m_WheelQueryResults = nullptr;
    int m_VehicleIndex = -1;
    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    bool m_AddedToScene = false;
    bool m_AutoMassDistribution = true;
    bool m_UseGravity;
    bool m_IsKinematic;
    int m_Constraints;
    int m_CollisionDetection = 0;
    int m_AppliedCollisionDetection = 0;
    bool m_DetectCollisions = true;
    bool m_AppliedDetectCollisions = true;
    RigidbodyInterpolation m_Interpolate;
    bool m_PoseFromTransform = false;
    BodyInterpolationNode* m_InterpolationNode = nullptr;
    // What scripts set before the first awake, answered by the getters then.
    int m_StoredSolverIterations = 6;
    float m_StoredSleepThreshold = 0.005f;
    float m_StoredMaxAngularVelocity = 7.0f;
    float m_StoredMaxDepenetration = 1e32f;
    Vector3f m_StoredCenterOfMass = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf m_StoredInertiaRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Vector3f m_StoredInertia = Vector3f(1.0f, 1.0f, 1.0f);
};

// Depth of a transform: the number of its ancestors.
int GetRigidbodyTransformDepth(const Vezod::Component& component);
