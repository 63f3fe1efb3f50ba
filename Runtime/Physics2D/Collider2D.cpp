/*
 * Carries a collider's Box2D fixtures through their life. Messages, loading and setters lead to
 * RecreateCollider, which tears the old fixtures down in Cleanup and calls the derived class's
 * CreateInternal. That builds its shapes between BeginCreate, which picks the body and the matrix,
 * and FinalizeCreate, which makes the fixtures and caches the matrix and the body's scale.
 * TransformChanged compares fresh values with this cache to skip rebuilds that would change
 * nothing. m_Fixtures is the state they share: empty means no shape exists, and its entries all
 * sit on one body.
 */
#include "Runtime/Physics2D/Collider2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(Collider2D, kObjectClassAbstract)

namespace
{
constexpr TransferMetaFlags kColliderVectorFlag = static_cast<TransferMetaFlags>(0x200000);
// Used squared against squared lengths (offset, body scale) and as it is against single matrix
// elements.
constexpr float kTolerance = 1e-5f;
// The awake-mode bit of an object rebuilt by its owner.
constexpr int kAwakeRecreateBit = 0x10;

// The void pointer is read back as Object* before the downcast; a direct cast to Collider2D* would
// skip any pointer adjustment between the two classes.
Collider2D* ReceiverOf(void* receiver)
{
    return static_cast<Collider2D*>(static_cast<Object*>(receiver));
}

void OnTransformChanged(void* receiver, int, MessageData& data)
{
    ReceiverOf(receiver)->TransformChanged(data.GetInt());
}

// A new layer changes what may collide, not the shape, so contacts are refiltered and the fixtures
// stay.
void OnLayerChanged(void* receiver, int, MessageData&)
{
    ReceiverOf(receiver)->RecalculateContacts();
}

void OnDidAddComponent(void* receiver, int, MessageData& data)
{
    ReceiverOf(receiver)->OnAddComponent(data.GetPointer<Vezod::Component>());
}

void OnDidRemoveComponent(void* receiver, int, MessageData& data)
{
    ReceiverOf(receiver)->OnRemoveComponent(data.GetPointer<Vezod::Component>());
}

// Rotation about z by -theta, theta being the transform's world z angle.
Matrix4x4f InverseZRotation(const Transform& transform)
{
    const float theta = ZAngleOf(transform.GetRotation());
    Matrix4x4f matrix;
    // A quaternion holds the half angle, and the minus on z turns the rotation backwards. For
    // theta = 90 degrees it is (0, 0, -0.707, 0.707), which takes the point (0, 1) to (1, 0).
    QuaternionToMatrix(Quaternionf(-0.0f, -0.0f, -std::sin(theta * 0.5f), std::cos(theta * 0.5f)), matrix);
    return matrix;
}

bool MatrixIsFinite(const Matrix4x4f& matrix)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            if (!std::isfinite(matrix.Get(row, column)))
                return false;
        }
    }
    return true;
}
}  // namespace

void RegisterClass_Collider2D()
{
    RegisterInitializeClassCallback(kCollider2DClassID, &Collider2D::RegisterClass, &Collider2D::InitializeClass, nullptr,
                                    &Collider2D::CleanupClass);
}

void Collider2D::InitializeClass()
{
    Vezod::GameObject::RegisterMessageHandler(kCollider2DClassID, kTransformChanged, &OnTransformChanged, kMessageParameterInt);
    Vezod::GameObject::RegisterMessageHandler(kCollider2DClassID, kLayerChanged, &OnLayerChanged, kMessageParameterNone);
    Vezod::GameObject::RegisterMessageHandler(kCollider2DClassID, kDidAddComponent, &OnDidAddComponent, kDidAddComponent.parameterClassId);
    Vezod::GameObject::RegisterMessageHandler(kCollider2DClassID, kDidRemoveComponent, &OnDidRemoveComponent, kDidRemoveComponent.parameterClassId);
}

Collider2D::Collider2D(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Offset(0.0f, 0.0f), m_IsTrigger(false), m_UsedByEffector(false)
{
    m_ColliderTransformation.SetIdentity();
}

Collider2D::~Collider2D() = default;

template<class TransferFunction>
void Collider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.TransferWithTypeString(m_Material, "m_Material", "PPtr<PhysicsMaterial2D>");
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_UsedByEffector, "m_UsedByEffector");
    // Pads the stream after the two bools so that the floats of the offset start aligned. The
    // order of the fields is the serialized layout.
    transfer.Align();
    transfer.Transfer(m_Offset, "m_Offset", kColliderVectorFlag);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Collider2D)

void Collider2D::Reset()
{
    Super::Reset();
    // These assignments touch the fields alone; fixtures that already exist keep their old
    // settings until the next rebuild.
    m_Material = PPtr<PhysicsMaterial2D>();
    m_Offset = Vector2f(0.0f, 0.0f);
    m_IsTrigger = false;
    m_UsedByEffector = false;
}

// Needs a game object with a transform, as the result is dereferenced unchecked. Callers that may
// run without one ask IsGameObjectActiveAndPresent first.
Transform& Collider2D::GetTransform() const
{
    return *static_cast<Transform*>(GetGameObject().QueryComponentTransform());
}

bool Collider2D::IsGameObjectActiveAndPresent() const
{
    Vezod::GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive();
}

void Collider2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (!IsGameObjectActiveAndPresent())
        return;
    const int bits = static_cast<int>(mode);
    // The default mode is matched by equality, the other two as bits that may come combined. Other
    // modes leave the fixtures alone and only refresh the effector below.
    if (bits == kDefaultAwakeFromLoad || (bits & kInstantiateOrCreateFromCodeAwakeFromLoad) != 0 || (bits & kAwakeRecreateBit) != 0)
        RecreateCollider((bits & kAwakeRecreateBit) != 0, nullptr);
    m_Effector = static_cast<Effector2D*>(GetGameObject().QueryComponentImplementation(kEffector2DClassID));
}

void Collider2D::OnAddComponent(Vezod::Component* component)
{
    if (component != nullptr && component->IsDerivedFrom(kEffector2DClassID))
        m_Effector = static_cast<Effector2D*>(component);
}

void Collider2D::OnRemoveComponent(Vezod::Component* component)
{
    if (m_Effector != nullptr && component != nullptr && component->IsDerivedFrom(kEffector2DClassID))
        m_Effector = nullptr;
}

void Collider2D::AddToManager()
{
    // AwakeFromLoad may already have built the fixtures; without this test a second set would be
    // appended to the body.
    if (m_Fixtures.empty())
        CreateInternal(nullptr);
}

void Collider2D::RemoveFromManager()
{
    Cleanup(false);
}

void Collider2D::Deactivate(Vezod::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // The fixtures go first: destroying one ends its touching contacts, which calls back into the
    // contact listener. Only then are the manager's collision records and ignored pairs for this
    // collider dropped.
    Cleanup(false);
    if (Physics2DManager* manager = GetPhysicsManager2D())
    {
        manager->DestroyColliderCollisions(this);
        manager->DestroyColliderIgnoreCollisions(this);
    }
}

// Leaves the collider with fixtures only if it is active and enabled. A rigid body passed as
// ignore is passed over in the search for an owner, so the shape lands on the next one up or on
// the ground body.
void Collider2D::RecreateCollider(bool recreating, Rigidbody2D* ignore)
{
    if (!IsGameObjectActiveAndPresent())
    {
        Cleanup(false);
        return;
    }
    // Collisions are marked as recreating only if new fixtures are to follow; a disabled collider
    // ends them for good.
    Cleanup(recreating && GetEnabled());
    if (GetEnabled())
        CreateInternal(ignore);
}

void Collider2D::Cleanup(bool recreating)
{
    if (!m_Fixtures.empty() && g_Physics2DState != nullptr)
    {
        // Marked before the loop, because DestroyFixture below ends the contacts these collisions
        // stand for.
        g_Physics2DState->collisionListener.SetColliderCollisions(this, recreating ? Collision2D::Recreating : Collision2D::None);
        // One body serves for the whole list, since FinalizeCreate puts all fixtures of a collider
        // on the same one. It is fetched now because the fixtures are gone after the loop.
        b2Body* body = m_Fixtures.front()->GetBody();
        for (b2Fixture* fixture : m_Fixtures)
        {
            // The listener must let go of the pointer while it is still valid; DestroyFixture
            // frees the fixture.
            g_Physics2DState->collisionListener.ForgetFixture(fixture);
            body->DestroyFixture(fixture);
        }
        m_Fixtures.clear();
        // The library recomputed the mass data from what is left.
        if (Rigidbody2D* owner = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer))
            owner->ResetMassData();
    }
    // Also reached when the physics state no longer exists: the pointers are then dropped without
    // a call into Box2D.
    m_Fixtures.clear();
    // Each build starts without an error; BeginCreate or FinalizeCreate may set one again.
    m_ErrorState = kErrorNone;
    m_ColliderTransformation.SetIdentity();
}

b2Vec2 Collider2D::MapPoint(const Matrix4x4f& matrix, float x, float y)
{
    // With a scale of 2 and a translation of (3, 0), the point (1, 1) becomes (5, 2).
    return b2Vec2(matrix.Get(0, 0) * x + matrix.Get(0, 1) * y + matrix.Get(0, 3), matrix.Get(1, 0) * x + matrix.Get(1, 1) * y + matrix.Get(1, 3));
}

bool Collider2D::BeginCreate(b2Body** body, Matrix4x4f& matrix, Rigidbody2D* ignore)
{
    if (!IsGameObjectActiveAndPresent())
        return false;
    if (CalculateColliderTransformation(body, matrix, ignore))
        return true;
    SetErrorState(kErrorNoShape);
    return false;
}

// Looks for a usable rigid body on the object itself, then up the parents, and falls back to the
// ground body. It changes nothing in the collider, so TransformChanged can call it just to
// compare.
bool Collider2D::CalculateColliderTransformation(b2Body** body, Matrix4x4f& matrix, Rigidbody2D* ignore) const
{
    Transform& transform = GetTransform();
    const Matrix4x4f local = transform.GetLocalToWorldMatrix();
    // A rigid body counts only if it is not the ignored one, its object is active and its Box2D
    // body already exists; otherwise the search goes on.
    auto usable = [ignore](Vezod::Component* component) -> Rigidbody2D* {
        if (component == nullptr || component == ignore)
            return nullptr;
        Rigidbody2D* rigidbody = static_cast<Rigidbody2D*>(component);
        Vezod::GameObject* owner = rigidbody->GetGameObjectPtr();
        return owner != nullptr && owner->IsActive() && rigidbody->GetBody() != nullptr ? rigidbody : nullptr;
    };
    if (Rigidbody2D* own = usable(GetGameObject().QueryComponentExactTypeImplementation(kRigidbody2DClassID)))
    {
        // The body shares this object's position and z angle, so both are taken out and the scale
        // remains. An unparented object at (5, 3), turned by 90 degrees and scaled by 2, maps its
        // local point (1, 0) to (2, 0) wherever it stands.
        Matrix4x4f withoutTranslation = local;
        withoutTranslation.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
        matrix = InverseZRotation(transform) * withoutTranslation;
        *body = own->GetBody();
        return MatrixIsFinite(matrix);
    }
    for (Transform* parent = transform.GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        Vezod::GameObject* object = parent->GetGameObjectPtr();
        if (object == nullptr)
            continue;
        if (Rigidbody2D* ancestor = usable(object->QueryComponentExactTypeImplementation(kRigidbody2DClassID)))
        {
            Matrix4x4f inverse = InverseZRotation(*parent);
            const Vector3f p = parent->GetPosition();
            // The matrix is still a pure rotation when it maps p, so the result is R⁻¹(x - p).
            // With the parent at (10, 0) turned by 90 degrees, p maps to (0, -10) and the
            // translation becomes (0, 10); a world point (10, 2) then lands at (2, 0) in the
            // body's frame.
            inverse.SetPosition(-inverse.MultiplyPoint3(p));
            // Only the ancestor's position and z angle are undone. Its scale stays in the matrix
            // and so goes into the shape, as a Box2D body has no scale.
            matrix = inverse * local;
            *body = ancestor->GetBody();
            return MatrixIsFinite(matrix);
        }
    }
    // Without a rigid body the shape is expressed in world coordinates, so any move of the object
    // changes this matrix.
    matrix = local;
    *body = GetPhysicsGroundBody2D();
    return MatrixIsFinite(matrix);
}

namespace
{
// How far from its body's origin any part of a shape may reach, in metres.
// Past it the library's continuous collision runs out of float precision and
// asserts (a box a million metres wide, 1e19 metres out); a collider that asks
// for more gets no shape, as one that cannot be built.
constexpr float kMaxShapeReach = 1000000.0f;

bool ShapeWithinReach(const b2Shape& shape)
{
    // Under the identity transform the bounds are relative to the body's origin, which is the
    // distance that matters here. A chain has one child per edge, hence the loop.
    b2Transform local;
    local.SetIdentity();
    for (int child = 0; child < shape.GetChildCount(); ++child)
    {
        b2AABB bounds;
        shape.ComputeAABB(&bounds, local, child);
        const float reach = std::max(std::max(std::fabs(bounds.lowerBound.x), std::fabs(bounds.lowerBound.y)),
                                     std::max(std::fabs(bounds.upperBound.x), std::fabs(bounds.upperBound.y)));
        // The negated test also refuses a NaN reach, which "reach > limit" would let pass. A box
        // 20 m wide centred at x = 999995 reaches 1000005 and is refused.
        if (!(reach <= kMaxShapeReach))
            return false;
    }
    return true;
}
}  // namespace

// Takes either a list of shapes or, with shapes null, the single shape already set in the
// definition. Fixtures are appended, so the collider must have none when this is called.
void Collider2D::FinalizeCreate(const Matrix4x4f& matrix, b2FixtureDef& definition, b2Body* body, const std::vector<b2Shape*>* shapes)
{
    if (!IsGameObjectActiveAndPresent() || !GetEnabled() || body == nullptr)
        return;
    // All shapes are checked before the first fixture is made, so one that is out of reach leaves
    // the collider with no fixtures instead of a part of them.
    const bool withinReach = shapes != nullptr ? std::all_of(shapes->begin(), shapes->end(), [](const b2Shape* shape) { return ShapeWithinReach(*shape); })
                                               : ShapeWithinReach(*definition.shape);
    if (!withinReach)
    {
        SetErrorState(kErrorNoShape);
        return;
    }
    float friction, bounciness;
    GetColliderMaterialState(friction, bounciness);
    definition.friction = friction;
    definition.restitution = bounciness;
    definition.restitutionThreshold = GetPhysics2DVelocityThreshold();
    // The library's fixtures carry no density: the body's mass data is ours
    // (Rigidbody2D::ApplyMassData), and the library's own pass over dense
    // fixtures, which runs on every fixture added or removed, asserts when a
    // small shape far from the body's origin cancels its inertia in floats (a
    // 1 mm circle 10 m out).
    definition.density = 0.0f;
    // Leads from a fixture back to its collider; the body's user data leads to the Rigidbody2D in
    // the same way.
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);
    definition.isSensor = m_IsTrigger;
    if (shapes != nullptr)
    {
        m_Fixtures.reserve(shapes->size());
        for (b2Shape* shape : *shapes)
        {
            b2FixtureDef copy = definition;
            copy.shape = shape;
            // Box2D clones the shape into the fixture, so the caller keeps ownership of its own
            // shapes.
            m_Fixtures.push_back(body->CreateFixture(&copy));
        }
    }
    else
    {
        m_Fixtures.push_back(body->CreateFixture(&definition));
    }
    // Matrix and scale are kept as the state these fixtures were built for; TransformChanged
    // measures later changes against them.
    m_ColliderTransformation = matrix;
    Rigidbody2D* owner = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer);
    m_BodyScale = owner != nullptr ? owner->GetTransform().GetLocalScale() : Vector3f(1.0f, 1.0f, 1.0f);
    // The library recomputed the mass data from the densities alone.
    if (owner != nullptr)
        owner->ResetMassData();
}

// The collider's own material wins, then the default material of the settings, then the constants
// at the end, so both outputs are set on every path.
void Collider2D::GetColliderMaterialState(float& friction, float& bounciness) const
{
    if (PhysicsMaterial2D* material = m_Material)
    {
        friction = material->GetFriction();
        bounciness = material->GetBounciness();
        return;
    }
    if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())
    {
        if (PhysicsMaterial2D* material = settings->GetDefaultMaterial())
        {
            friction = material->GetFriction();
            bounciness = material->GetBounciness();
            return;
        }
    }
    friction = 0.4f;
    bounciness = 0.0f;
}

void Collider2D::UpdateColliderMaterialState()
{
    float friction, bounciness;
    GetColliderMaterialState(friction, bounciness);
    for (b2Fixture* fixture : m_Fixtures)
    {
        // Box2D mixes these values when a contact is created, so they apply to contacts made from
        // here on.
        fixture->SetFriction(friction);
        fixture->SetRestitution(bounciness);
    }
}

void Collider2D::SetMaterial(PPtr<PhysicsMaterial2D> material)
{
    if (material == m_Material)
        return;
    m_Material = material;
    if (!m_Fixtures.empty())
        UpdateColliderMaterialState();
}

void Collider2D::SetIsTrigger(bool trigger)
{
    if (trigger == m_IsTrigger)
        return;
    m_IsTrigger = trigger;
    // The trigger flag reaches Box2D through the fixture definition in FinalizeCreate, so the
    // fixtures are made anew.
    RecreateCollider(true, nullptr);
}

void Collider2D::SetOffset(const Vector2f& offset)
{
    if (!IsFinite2D(offset.x) || !IsFinite2D(offset.y))
        return;
    const float dx = offset.x - m_Offset.x, dy = offset.y - m_Offset.y;
    // Ignored calls leave m_Offset as it was, so small steps add up: from 0, an x of 0.000006 is
    // dropped, but a following 0.000012 exceeds the tolerance and rebuilds.
    if (dx * dx + dy * dy <= kTolerance * kTolerance)
        return;
    m_Offset = offset;
    RecreateCollider(true, nullptr);
}

Rigidbody2D* Collider2D::GetRigidbody() const
{
    if (m_Fixtures.empty())
        return nullptr;
    const b2Body* body = m_Fixtures.front()->GetBody();
    // A collider on a static body reports no rigid body, even if a Rigidbody2D owns that body.
    // GetBody returns the body in either case.
    if (body->GetType() == b2_staticBody)
        return nullptr;
    return reinterpret_cast<Rigidbody2D*>(const_cast<b2Body*>(body)->GetUserData().pointer);
}

b2Body* Collider2D::GetBody() const
{
    return m_Fixtures.empty() ? nullptr : m_Fixtures.front()->GetBody();
}

bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    if (!IsGameObjectActiveAndPresent() || !IsFinite2D(point.x) || !IsFinite2D(point.y))
        return false;
    for (const b2Fixture* fixture : m_Fixtures)
    {
        // The point is in world space. Box2D's edge and chain shapes have no inside, so they
        // contain no point.
        if (fixture->TestPoint(b2Vec2(point.x, point.y)))
            return true;
    }
    return false;
}

Bounds2D Collider2D::GetBounds() const
{
    Bounds2D bounds;
    const Vector3f position = GetTransform().GetPosition();
    // Without fixtures the bounds shrink to a point at the transform's position.
    if (m_Fixtures.empty())
    {
        bounds.center = position;
        bounds.extents = Vector3f(0.0f, 0.0f, 0.0f);
        return bounds;
    }
    // Inverted infinite bounds, so the first box replaces all four values.
    float minX = std::numeric_limits<float>::infinity(), minY = minX;
    float maxX = -minX, maxY = -minX;
    for (const b2Fixture* fixture : m_Fixtures)
    {
        const b2Shape* shape = fixture->GetShape();
        const b2Transform& xf = fixture->GetBody()->GetTransform();
        for (int32 child = 0; child < shape->GetChildCount(); ++child)
        {
            b2AABB box;
            shape->ComputeAABB(&box, xf, child);
            if (shape->GetType() == b2Shape::e_polygon || shape->GetType() == b2Shape::e_edge || shape->GetType() == b2Shape::e_chain)
            {
                // Takes the shape's skin radius off again: with a radius of 0.01, a 1 m box
                // reported as -0.51 to 0.51 becomes -0.5 to 0.5. A circle is left out because its
                // radius is its real size.
                const b2Vec2 radius(shape->m_radius, shape->m_radius);
                box.lowerBound += radius;
                box.upperBound -= radius;
            }
            minX = std::min(minX, box.lowerBound.x);
            minY = std::min(minY, box.lowerBound.y);
            maxX = std::max(maxX, box.upperBound.x);
            maxY = std::max(maxY, box.upperBound.y);
        }
    }
    // Extents are half sizes: x from 2 to 6 gives centre 4 and extent 2. Depth comes from the
    // transform, as Box2D knows none.
    bounds.center = Vector3f((minX + maxX) * 0.5f, (minY + maxY) * 0.5f, position.z);
    bounds.extents = Vector3f((maxX - minX) * 0.5f, (maxY - minY) * 0.5f, 0.0f);
    return bounds;
}

bool Collider2D::IsTouching(Collider2D* other) const
{
    if (other == nullptr || other == this)
        return false;
    Physics2DManager* manager = GetPhysicsManager2D();
    return manager != nullptr && manager->IsTouching(const_cast<Collider2D*>(this), other);
}

bool Collider2D::IsTouchingLayers(int layerMask) const
{
    Physics2DManager* manager = GetPhysicsManager2D();
    return manager != nullptr && manager->IsTouchingLayers(const_cast<Collider2D*>(this), layerMask);
}

void Collider2D::RecalculateContacts()
{
    // Has Box2D filter the existing contacts again and look for new pairs, without rebuilding the
    // fixtures.
    for (b2Fixture* fixture : m_Fixtures)
        fixture->Refilter();
}

void Collider2D::TransformChanged(int flags)
{
    if (!IsAddedToManager())
        return;
    Physics2DManager* manager = GetPhysicsManager2D();
    if (manager == nullptr || !manager->IsTransformMessageEnabled())
        return;
    // The collider may now belong to another rigid body, for which its fixtures have to be made
    // again; the matrix need not be compared then.
    if ((flags & 0x20) != 0 && GetRigidbody() != Rigidbody2D::FindRigidbody(GetGameObjectPtr(), nullptr))
    {
        RecreateCollider(true, nullptr);
        return;
    }
    if ((flags & (1 | 2 | 8)) == 0)
        return;
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    // Moving an object along with its own rigid body gives the same matrix as before, so the
    // fixtures stay. Moving a child by 0.5 under an ancestor's body changes the translation and
    // leads to a rebuild.
    const bool finite = CalculateColliderTransformation(&body, matrix, nullptr);
    Rigidbody2D* owner = body != nullptr ? reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer) : nullptr;
    const Vector3f scale = owner != nullptr ? owner->GetTransform().GetLocalScale() : Vector3f(1.0f, 1.0f, 1.0f);
    const Vector3f scaleDelta = scale - m_BodyScale;
    // A matrix that is not finite counts as a change, so the rebuild removes the old shape and
    // records the error. A collider without fixtures has a null body here, so it differs from the
    // one found and the build is tried again.
    bool unchanged = finite && SqrMagnitude(scaleDelta) <= kTolerance * kTolerance && body == GetBody();
    for (int row = 0; row < 4 && unchanged; ++row)
    {
        for (int column = 0; column < 4 && unchanged; ++column)
            unchanged = std::fabs(matrix.Get(row, column) - m_ColliderTransformation.Get(row, column)) <= kTolerance;
    }
    if (unchanged)
        return;
    RecreateCollider(true, nullptr);
}
