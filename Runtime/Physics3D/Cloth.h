// The component that makes the mesh of the SkinnedMeshRenderer on its game
// object a simulated cloth. It owns one cloth of the kit and its fabric, cooked
// from the mesh's welded vertices; the renderer's skinned vertices drive the
// cloth every frame (target pose, motion and separation constraints, collision
// spheres) and the simulated positions go back into the renderer's CPU copy.
// The cloth lives in the frame of the renderer's actual root bone. Main thread
// only; the cloth scene is stepped in the frame's skinned-cloth step.
#pragma once

#include <vector>

#include "External/PxBullet/PxBullet.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class CapsuleCollider;
class Mesh;
class SphereCollider;
class SkinnedMeshRenderer;
class Transform;

// Per particle: how far it may leave its skinned position, and how far behind
// the skinned surface its separation sphere sits (3.4028235e38: no constraint).
struct ClothConstrainCoefficients
{
    float maxDistance = 3.4028235e38f;
    float collisionSphereDistance = 3.4028235e38f;

    static const char* GetTypeString() { return "ClothConstrainCoefficients"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxDistance, "maxDistance");
        transfer.Transfer(collisionSphereDistance, "collisionSphereDistance");
    }
};

// One sphere (second null or the same) or a tapered capsule between two spheres.
struct ClothSphereColliderPair
{
    PPtr<SphereCollider> first;
    PPtr<SphereCollider> second;

    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

namespace Vezod
{
class Cloth : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(Cloth, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr float kUnlimited = 3.4028235e38f;

    Cloth(MemLabelId label, ObjectCreationMode mode);
    ~Cloth() override;
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    // A cloth destroyed while it is in the cloth scene leaves it first: the
    // scene's read-back would otherwise reach the freed component.
    void MainThreadCleanup() override;
    void ResetConfiguration();
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Vezod::DeactivateOperation operation) override;
    void LateUpdate() override;
    void SetEnabled(bool enabled) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Settings: each stores its checked value and passes it on to a live cloth.
    void SetBendingStiffness(float value);
    float GetBendingStiffness() const { return m_BendingStiffness; }
    void SetStretchingStiffness(float value);
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    void SetUseTethers(bool value);
    bool GetUseTethers() const { return m_UseTethers; }
    void SetUseGravity(bool value);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetDamping(float value);
    float GetDamping() const { return m_Damping; }
    void SetExternalAcceleration(const Vector3f& value);
    const Vector3f& GetExternalAcceleration() const { return m_ExternalAcceleration; }
    void SetRandomAcceleration(const Vector3f& value);
    const Vector3f& GetRandomAcceleration() const { return m_RandomAcceleration; }
    void SetWorldVelocityScale(float value);
    float GetWorldVelocityScale() const { return m_WorldVelocityScale; }
    void SetWorldAccelerationScale(float value);
    float GetWorldAccelerationScale() const { return m_WorldAccelerationScale; }
    void SetFriction(float value);
    float GetFriction() const { return m_Friction; }
    void SetCollisionMassScale(float value);
    float GetCollisionMassScale() const { return m_CollisionMassScale; }
    void SetUseContinuousCollision(bool value);
    bool GetUseContinuousCollision() const { return m_UseContinuousCollision; }
    void SetUseVirtualParticles(bool value);
    bool GetUseVirtualParticles() const { return m_UseVirtualParticles; }
    void SetSolverFrequency(uint32_t value);
    uint32_t GetSolverFrequency() const { return m_SolverFrequency; }
    void SetSleepThreshold(float value);
    float GetSleepThreshold() const { return m_SleepThreshold; }
    // Copies as many entries as the coefficients hold (the caller checks the count).
    void SetCoefficients(const ClothConstrainCoefficients* coefficients);
    const std::vector<ClothConstrainCoefficients>& GetCoefficients() const { return m_Coefficients; }
    // The stored coefficients as data writers fill them (no checks, no cloth).
    std::vector<ClothConstrainCoefficients>& StoredCoefficients() { return m_Coefficients; }
    std::vector<PPtr<CapsuleCollider>>& GetCapsuleColliders() { return m_CapsuleColliders; }
    std::vector<ClothSphereColliderPair>& GetSphereColliders() { return m_SphereColliders; }
    void ApplyConfiguration();

    // Building and the collision shapes.
    void Create();
    void Cleanup();
    void SetupColliders();
    void UpdateColliders();
    void UpdateNormals();

    void SetEnabledFading(bool enabled, float interpolationTime);
    void SetSuspended(bool suspended);
    void ClearTransformMotion();

    // The exchange with the renderer (see ClothUpdate.cpp).
    void SetUpSkinnedBuffers(void* positions, void* normals, void* tangents, size_t stride);
    void ReadBackSkinnedBuffers();

    // Read by the renderer, the scripts and the tests.
    physx::PxCloth* GetPxCloth() const { return m_Cloth; }
    uint32_t GetParticleCount() const { return m_ParticleCount; }
    uint32_t GetMeshVertexCount() const { return m_MeshVertexCount; }
    const std::vector<uint16_t>& GetVertexRemap() const { return m_VertexRemap; }
    const std::vector<uint16_t>& GetTriangles() const { return m_Triangles; }
    const std::vector<Vector3f>& GetParticlePositions() const { return m_ParticlePositions; }
    const std::vector<Vector3f>& GetParticleNormals() const { return m_ParticleNormals; }
    const std::vector<Vector4f>& GetCollisionSpheres() const { return m_CollisionSpheres; }
    const Vector3f& GetWorldBoundsCenter() const { return m_BoundsCenter; }
    const Vector3f& GetWorldBoundsExtents() const { return m_BoundsExtents; }
    float GetCurrentFade() const { return m_CurrentFade; }
    float GetTargetFade() const { return m_TargetFade; }
    bool HasFixedParticles() const { return m_HasFixedParticles; }
    int GetSuspendCount() const { return m_SuspendCount; }
    bool HasStoredBuffers() const { return m_SkinnedPositions != nullptr; }
    // The renderer's buffers of the last frame are not to be written again.
    void ForgetSkinnedBuffers()
    {
        m_SkinnedPositions = m_SkinnedNormals = nullptr;
        m_SkinnedStride = 0;
    }

    // The cloths' shared random generator (xorshift128 seeded with 1).
    static uint32_t DrawRandom();
    static void ResetRandom();

private:
    SkinnedMeshRenderer* Renderer() const;
    Transform& RootBone() const;
    physx::PxTransform RootPose() const;
    void ReleaseCloth();
    void ApplySleepRule();
    void UpdateBounds();
    // Welds the mesh's vertices at equal positions and lists its triangles
    // over the welded indices; false for a mesh without usable data.
    bool ExtractMesh(::Mesh& mesh);
    void SetFloatChecked(float& member, float value, float low, float high);

    float m_BendingStiffness;
    float m_StretchingStiffness;
    bool m_UseTethers;
    bool m_UseGravity;
    float m_Damping;
    Vector3f m_ExternalAcceleration;
    Vector3f m_RandomAcceleration;
    float m_WorldVelocityScale;
    float m_WorldAccelerationScale;
    float m_Friction;
    float m_CollisionMassScale;
    bool m_UseContinuousCollision;
    bool m_UseVirtualParticles;
    Vector3f m_BoundsCenter;
    Vector3f m_BoundsExtents;
    uint32_t m_SolverFrequency;
    float m_SleepThreshold;
    std::vector<ClothConstrainCoefficients> m_Coefficients;
    std::vector<PPtr<CapsuleCollider>> m_CapsuleColliders;
    std::vector<ClothSphereColliderPair> m_SphereColliders;
    std::vector<int> m_SphereColliderList;
    std::vector<Vector4f> m_CollisionSpheres;
    // The capsules of the last set-up, as sphere index pairs, and the number of
    // spheres they were counted for (a different count repeats the set-up).
    std::vector<std::pair<uint32_t, uint32_t>> m_CapsulePairs;
    size_t m_SetUpSphereCount = 0;
    physx::PxCloth* m_Cloth = nullptr;
    physx::PxScene* m_ClothScene = nullptr;
    int m_MeshInstanceID = 0;
    uint32_t m_ParticleCount = 0;
    uint32_t m_MeshVertexCount = 0;
    std::vector<uint16_t> m_VertexRemap;
    std::vector<uint16_t> m_Triangles;
    std::vector<Vector3f> m_ParticlePositions;
    std::vector<Vector3f> m_ParticleNormals;
    uint8_t* m_SkinnedPositions = nullptr;
    uint8_t* m_SkinnedNormals = nullptr;
    size_t m_SkinnedStride = 0;
    float m_CurrentFade = 0.0f;
    float m_TargetFade = 1.0f;
    float m_FadeTime = 0.1f;
    int m_SuspendCount = 0;
    bool m_SleptBySuspend = false;
    bool m_WakeRequest = false;
    bool m_Teleport = true;
    bool m_HasFixedParticles = false;
    Vector3f m_PreviousRootPosition;
    BehaviourListNode m_LateUpdateNode;
};
}  // namespace Vezod

// The cloth scene: made on first use with the manager's gravity.
physx::PxScene* GetClothingScene();
// The frame's cloth step: skin, set up, simulate, read back, upload.
void SkinnedClothUpdate();
