// The base of every collider component: at most one shape of the kit, on the
// actor of the nearest usable Rigidbody on the collider's game object or its
// ancestors, or on a static actor of the collider's own. The subclasses give
// the geometry, their world pose and their reaction to scale changes.
// Main thread only.
#pragma once

#include <vector>

#include "External/PxBullet/PxBullet.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Engine/Modules/RaycastHit.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"

class Rigidbody;
class Transform;

// Centre and half extents.
struct ColliderBounds
{
    Vector3f center;
    Vector3f extents;
};

// A collider's pose without scale.
struct ColliderPose
{
    Vector3f position;
    Quaternionf rotation;
};

class Collider : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(Collider, Vezod::Component)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    Collider(MemLabelId label, ObjectCreationMode mode);
    ~Collider() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void SupportedMessagesDidChange(int mask) override;
    void Deactivate(Vezod::DeactivateOperation operation) override;

    virtual void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled; }
    virtual bool SupportsMaterial() const { return true; }
    virtual bool SupportsTrigger() const { return true; }
    virtual void SetIsTrigger(bool trigger);
    virtual bool GetIsTrigger() const { return m_IsTrigger; }
    virtual Rigidbody* GetRigidbody() const;
    virtual ColliderBounds GetBounds() const;
    // Builds (or rebuilds) the shape; ignore is a body that must not be chosen.
    virtual void Create(const Rigidbody* ignore) = 0;
    virtual void ScaleChanged() = 0;
    // Takes the shape off its actor (releasing a static actor of its own).
    virtual void Cleanup();
    virtual void ReCreate();
    virtual void CreatePhysXObjIfNeeded();
    virtual ColliderPose GetPositionAndRotation(const Transform& transform) const;
    virtual void TransformChanged(int flags);
    virtual void FetchPoseFromTransform();
    // A collider whose surface spans its texture coordinates over its extent
    // (a terrain) gives those of a world point on it and answers true; the
    // rest answer false and hits on them take their coordinates elsewhere.
    virtual bool GetSpannedTexcoord(const Vector3f& point, Vector2f& texcoord) const
    {
        (void)point, (void)texcoord;
        return false;
    }

    void SetMaterial(PPtr<Object> material);
    PPtr<Object> GetMaterial() const { return m_Material; }
    physx::PxMaterial* GetPxMaterial() const;
    void SetContactOffset(float offset);
    float GetContactOffset() const { return m_ContactOffset; }
    void IgnoreCollision(Collider* other, bool ignore);
    bool ShouldIgnoreCollision(const Collider* other) const;
    void SetDisableCollision(bool disable);
    void SetupLayer();
    // Attaches again, to the nearest active body other than ignoreBody (or a
    // static actor of its own), when the game object is active and the collider enabled.
    void RecreateCollider(const Rigidbody* ignoreBody);
    void CreateWithoutIgnoreAttach();
    bool HasActorRigidbody() const;
    void RigidbodyMassDistributionChanged();
    Rigidbody* FindNewAttachedRigidbody(const Rigidbody* ignore) const;
    bool GetRelativePositionAndRotation(const Transform& bodyTransform, ColliderPose& pose) const;
    ColliderPose GetPositionAndRotationUtility(const Transform& transform, const Vector3f& center) const;
    void FetchPoseFromTransformUtility(const Vector3f& center);
    void ClosestPointOnBounds(const Vector3f& point, Vector3f& closest, float& sqrDistance) const;
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, RaycastHit& hit) const;
    physx::PxShape* GetShape() const { return m_Shape; }
    bool IsActiveAndEnabled() const;

    // The handle the filter words carry (0 before the first shape).
    uint32_t GetHandle() const { return m_Handle; }
    static void SelfPointerToWords(const Collider* collider, uint32_t& word1, uint32_t& word3);
    static Collider* WordsToPointer(uint32_t word1, uint32_t word3);

protected:
    void FinalizeCreate(const physx::PxGeometry& geometry, const Rigidbody* ignore);
    void CreateShapeInternal(const physx::PxGeometry& geometry, physx::PxRigidActor& actor, int ccdMode, bool disableCollision);
    void SetShapeLocalPoseAndWakeUpActor(const ColliderPose& pose);
    // After a transform change, for a collider with a shape: refit on a scale
    // change, then re-pose on the body (asking for its mass distribution when
    // the change moves the collider within it) or place the own static actor.
    void FollowTransformChange(int flags);
    Transform& GetTransform() const;

    // The handle the filter words carry, made on first use: taken for a shape
    // made outside CreateShapeInternal (the character controller's), or with no
    // shape at all (a wheel's suspension ray names it).
    uint32_t AcquireHandle();

    physx::PxShape* m_Shape = nullptr;
    // The stored enabled flag, for subclasses with a transfer of their own.
    bool& EnabledField() { return m_Enabled; }

private:
    void ApplyTriggerFlags();
    void ReleaseHandle();

    PPtr<Object> m_Material;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
    std::vector<Collider*> m_IgnoredColliders;  // sorted by address, no duplicates
    float m_ContactOffset;
    uint32_t m_Handle = 0;
};

// A ray hit of the kit as the record scripts get: the collider from the shape's
// user data, the barycentric coordinate of the ray hit; the location form
// leaves the barycentric coordinate alone.
void PxToRaycastHit(const physx::PxRaycastHit& rayHit, RaycastHit& hit);
void PxLocationHitToRaycastHit(const physx::PxLocationHit& location, RaycastHit& hit);

// The world bounds of one shape.
ColliderBounds GetShapeWorldBounds(const physx::PxShape& shape);
// The handle that filter words 1 and 3 carry for a collider.
uint32_t ColliderHandleOf(const Collider* collider);
