// The base of the 2D colliders: owns the Box2D fixtures of its shape, puts them
// on the body of the nearest active 2D rigid body on its object or above it
// (else on the world's ground body), expresses the shape in that body's frame,
// applies material, trigger flag and offset, and rebuilds the fixtures when
// something that shapes them changes. Main thread only.
#pragma once

#include <box2d/box2d.h>

#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class Effector2D;
class PhysicsMaterial2D;
class Rigidbody2D;
class Transform;

// World-space bounds of a collider.
struct Bounds2D
{
    Vector3f center;
    Vector3f extents;
};

class Collider2D : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(Collider2D, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    enum ErrorState
    {
        kErrorNone = 0,
        kErrorNoShape = 1,
        kErrorRemovedShapes = 2
    };

    Collider2D(MemLabelId label, ObjectCreationMode mode);
    ~Collider2D() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Vezod::DeactivateOperation operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Builds the shape(s) and calls FinalizeCreate; ignore must not own them.
    virtual void CreateInternal(Rigidbody2D* ignore) = 0;

    void RecreateCollider(bool recreating, Rigidbody2D* ignore);
    void Cleanup(bool recreating);
    // The owning body and the collider-to-body matrix; false when the
    // collider's matrix is not finite (the shape cannot be built).
    bool CalculateColliderTransformation(b2Body** body, Matrix4x4f& matrix, Rigidbody2D* ignore) const;
    // The start of every CreateInternal: false when the collider builds
    // nothing, inactive or (error state 1) with a matrix that is not finite.
    bool BeginCreate(b2Body** body, Matrix4x4f& matrix, Rigidbody2D* ignore);
    void FinalizeCreate(const Matrix4x4f& matrix, b2FixtureDef& definition, b2Body* body, const std::vector<b2Shape*>* shapes);

    void GetColliderMaterialState(float& friction, float& bounciness) const;
    void UpdateColliderMaterialState();
    PPtr<PhysicsMaterial2D> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<PhysicsMaterial2D> material);
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    bool GetUsedByEffector() const { return m_UsedByEffector; }
    void SetUsedByEffector(bool used) { m_UsedByEffector = used; }
    const Vector2f& GetOffset() const { return m_Offset; }
    void SetOffset(const Vector2f& offset);
    // For the readers and the smart resets, which rebuild nothing.
    void SetOffsetWithoutRebuild(const Vector2f& offset) { m_Offset = offset; }

    Rigidbody2D* GetRigidbody() const;
    b2Body* GetBody() const;
    int GetShapeCount() const { return static_cast<int>(m_Fixtures.size()); }
    const std::vector<b2Fixture*>& GetFixtures() const { return m_Fixtures; }
    int GetErrorState() const { return m_ErrorState; }
    Effector2D* GetEffector() const { return m_Effector; }
    bool OverlapPoint(const Vector2f& point) const;
    Bounds2D GetBounds() const;
    bool IsTouching(Collider2D* other) const;
    bool IsTouchingLayers(int layerMask) const;
    void RecalculateContacts();
    void TransformChanged(int flags);
    // An effector added to or removed from the object.
    void OnAddComponent(Vezod::Component* component);
    void OnRemoveComponent(Vezod::Component* component);

    Transform& GetTransform() const;
    bool IsGameObjectActiveAndPresent() const;

protected:
    // Maps a collider-local point (z 0) through the x and y rows of a matrix.
    static b2Vec2 MapPoint(const Matrix4x4f& matrix, float x, float y);
    void SetErrorState(int state) { m_ErrorState = state; }

private:
    PPtr<PhysicsMaterial2D> m_Material;
    Vector2f m_Offset;
    bool m_IsTrigger;
    bool m_UsedByEffector;
    int m_ErrorState = kErrorNone;
    std::vector<b2Fixture*> m_Fixtures;
    Matrix4x4f m_ColliderTransformation;
    Vector3f m_BodyScale = Vector3f(0.0f, 0.0f, 0.0f);
    // The effector on the same game object, kept by AwakeFromLoad and the
    // component added and removed messages.
    Effector2D* m_Effector = nullptr;
};
