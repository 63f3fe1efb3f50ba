/*
 * Gives a game object a Box2D body and keeps the body, the stored settings and the transform in
 * step. Create builds the body from the fields and the transform's pose; Cleanup detaches
 * colliders and joints before destroying it. In between, most setters store a field and pass it on
 * if a body exists, and TransformChanged carries outside pose changes to the body. Changes of
 * mass, centre or type meet in ResetMassData, which refreshes mass, freeze joints and springs in
 * that order. While m_MovementState has a move active, damping, gravity and velocity on the body
 * are left to it.
 */
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/RootMotionData.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(Rigidbody2D, kObjectClassSealed)

namespace
{
constexpr TransferMetaFlags kConstraintsFlags = static_cast<TransferMetaFlags>(0x400001);
constexpr float kMaxDrag = 1000000.0f;
constexpr float kMaxGravityScale = 1000000.0f;

void OnTransformChangedMessage(void* receiver, int, MessageData& data)
{
    // The void pointer is turned back into an Object first, and the step down to Rigidbody2D is
    // left to the compiler, which can adjust the address if the base does not sit at the start.
    static_cast<Rigidbody2D*>(static_cast<Object*>(receiver))->TransformChanged(data.GetInt());
}

void OnAnimatorMoveMessage(void* receiver, int, MessageData& data)
{
    static_cast<Rigidbody2D*>(static_cast<Object*>(receiver))->ApplyRootMotionBuiltin(data.GetPointer<RootMotionData>());
}

// A shape's mass at density 1 with its inertia about its own centroid. The
// library answers the inertia about the body origin, which for a small shape
// far out is almost all offset: taking the offset back out leaves nothing of
// the shape's own share. Here the shape is weighed where it sits at the
// origin, so its own share survives.
b2MassData CentredShapeMass(const b2Shape& shape)
{
    // For scale: a circle of radius 0.5 has a mass of about 0.785 and an own inertia of about
    // 0.098. At x = 10000 the offset adds some 7.85e7, where neighbouring floats are 8 apart, so
    // the 0.098 would be lost.
    b2MassData mass;
    if (shape.GetType() == b2Shape::e_circle)
    {
        const b2CircleShape& circle = static_cast<const b2CircleShape&>(shape);
        b2CircleShape atOrigin = circle;
        atOrigin.m_p.SetZero();
        atOrigin.ComputeMass(&mass, 1.0f);
        // The copy was weighed at the origin, so the real centre is put back for the caller, who
        // needs it for the arm to the common centre.
        mass.center = circle.m_p;
    }
    else if (shape.GetType() == b2Shape::e_polygon)
    {
        const b2PolygonShape& polygon = static_cast<const b2PolygonShape&>(shape);
        b2PolygonShape atOrigin = polygon;
        for (int i = 0; i < atOrigin.m_count; ++i)
            atOrigin.m_vertices[i] -= polygon.m_centroid;
        atOrigin.m_centroid.SetZero();
        atOrigin.ComputeMass(&mass, 1.0f);
        // Added rather than assigned: the moved copy's centre is close to zero but may keep a
        // rounding remainder.
        mass.center += polygon.m_centroid;
    }
    else
    {
        shape.ComputeMass(&mass, 1.0f);
        // Other shape types have no centred copy here, so the offset's share is subtracted from
        // the library's figure.
        mass.I -= mass.mass * b2Dot(mass.center, mass.center);
    }
    return mass;
}

// Only NaN takes the fallback; infinities end at the nearer bound. Without the first test NaN
// would turn into low, since std::max keeps its first argument when a comparison fails.
float ClampFinite(float value, float low, float high, float fallback)
{
    if (std::isnan(value))
        return fallback;
    return std::min(high, std::max(low, value));
}

template<class TransferFunction>
void ReadFixedAngle(TransferFunction&, int&)
{
}

// Version 1 data held a single flag in place of the rotation bit. It is folded into constraints
// without touching the position bits; newer data and other transfer types leave constraints as
// read.
void ReadFixedAngle(SafeBinaryRead& transfer, int& constraints)
{
    if (!transfer.IsOldVersion(1))
        return;
    bool fixedAngle = false;
    transfer.Transfer(fixedAngle, "m_FixedAngle");
    if (!transfer.DidReadLastProperty())
        return;
    if (fixedAngle)
        constraints |= Rigidbody2D::kFreezeRotation;
    else
        constraints &= ~Rigidbody2D::kFreezeRotation;
}
}  // namespace

float ZAngleOf(const Quaternionf& rotation)
{
    // For a turn by a about z the quaternion has z = sin(a/2) and w = cos(a/2), so 90 degrees,
    // with both at 0.7071, gives pi/2. The x and y parts are ignored. The result is in radians and
    // can reach two pi either way, so a quaternion and its negative, the same rotation, may give
    // angles a full turn apart.
    return 2.0f * std::atan2(rotation.z, rotation.w);
}

void RegisterClass_Rigidbody2D()
{
    RegisterInitializeClassCallback(kRigidbody2DClassID, &Rigidbody2D::RegisterClass, &Rigidbody2D::InitializeClass, nullptr,
                                    &Rigidbody2D::CleanupClass);
}

void Rigidbody2D::InitializeClass()
{
    Vezod::GameObject::RegisterMessageHandler(kRigidbody2DClassID, kTransformChanged, &OnTransformChangedMessage, kMessageParameterInt);
    Vezod::GameObject::RegisterMessageHandler(kRigidbody2DClassID, kAnimatorMoveBuiltin, &OnAnimatorMoveMessage, kMessageParameterRootMotion);
}

Rigidbody2D::Rigidbody2D(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode)
{
    // Only the defaults are set here. The body comes later, from Create, once an active game
    // object is known.
    m_MovementState.m_Owner = this;
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_IsKinematic = false;
    m_Interpolate = kRigidbodyInterpolation2DNone;
    m_SleepingMode = kRigidbodySleepMode2DStartAwake;
    m_CollisionDetection = 0;
    m_Constraints = 0;
}

Rigidbody2D::~Rigidbody2D() = default;

template<class TransferFunction>
void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_GravityScale, "m_GravityScale");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Transfer(m_SleepingMode, "m_SleepingMode");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    // Closes the run of small fields so that the integer after it starts aligned. The order of
    // these calls is the stored layout.
    transfer.Align();
    transfer.Transfer(m_Constraints, "m_Constraints", kConstraintsFlags);
    // Has to follow the read of m_Constraints, which would otherwise overwrite the bit it sets.
    ReadFixedAngle(transfer, m_Constraints);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Rigidbody2D)

void Rigidbody2D::Reset()
{
    Super::Reset();
    // The same defaults as in the constructor. A body that already exists is not touched here;
    // ApplyFields hands the values over.
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_IsKinematic = false;
    m_Interpolate = kRigidbodyInterpolation2DNone;
    m_SleepingMode = kRigidbodySleepMode2DStartAwake;
    m_CollisionDetection = 0;
    m_Constraints = 0;
}

void Rigidbody2D::CheckConsistency()
{
    Super::CheckConsistency();
    // A stored mass of 0 would give the body an infinite inverse mass; NaN
    // takes the default.
    m_Mass = ClampFinite(m_Mass, kMinMass, kMaxMass, 1.0f);
    m_LinearDrag = ClampFinite(m_LinearDrag, 0.0f, kMaxDrag, 0.0f);
    m_AngularDrag = ClampFinite(m_AngularDrag, 0.0f, kMaxDrag, 0.05f);
    m_GravityScale = ClampFinite(m_GravityScale, -kMaxGravityScale, kMaxGravityScale, 1.0f);
    // Stored modes are not trusted to be in range: the valid ones are 0 to 2 here and 0 or 1 for
    // collision detection, so a 7 falls back to the default.
    if (m_Interpolate >= 3)
        m_Interpolate = kRigidbodyInterpolation2DNone;
    if (m_SleepingMode >= 3)
        m_SleepingMode = kRigidbodySleepMode2DStartAwake;
    if (m_CollisionDetection >= 2)
        m_CollisionDetection = 0;
}

Transform& Rigidbody2D::GetTransform() const
{
    return *static_cast<Transform*>(GetGameObject().QueryComponentTransform());
}

void Rigidbody2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Vezod::GameObject* gameObject = GetGameObjectPtr();
    // An inactive object gets no body here, and an existing body is kept rather than made twice.
    if (gameObject != nullptr && gameObject->IsActive() && m_Body == nullptr)
        Create();
    // After a load or a creation from code, the body made above has already read these fields. In
    // other modes the fields may have changed under a living body, so they are pushed to it again.
    if ((mode & (kDidLoadFromDisk | kInstantiateOrCreateFromCodeAwakeFromLoad)) == 0)
        ApplyFields();
    // A body created from code may arrive after its colliders, which are then attached elsewhere
    // and have to be claimed.
    if ((mode & kInstantiateOrCreateFromCodeAwakeFromLoad) != 0)
        InformCollidersOfNewBody();
}

// Clamps the stored fields and pushes them to the body. The fields are corrected even without a
// body, so a later Create starts from valid values.
void Rigidbody2D::ApplyFields()
{
    m_Mass = ClampFinite(m_Mass, kMinMass, kMaxMass, 1.0f);
    if (m_Body != nullptr)
        ResetMassData();
    m_LinearDrag = ClampFinite(m_LinearDrag, 0.0f, kMaxDrag, 0.0f);
    // During a linear move the body's damping is left alone and only the field changes; SetDrag
    // and SetGravityScale follow the same rule.
    if (m_Body != nullptr && !m_MovementState.m_LinearMoveActive)
        m_Body->SetLinearDamping(m_LinearDrag);
    m_AngularDrag = ClampFinite(m_AngularDrag, 0.0f, kMaxDrag, 0.05f);
    if (m_Body != nullptr && !m_MovementState.m_AngularMoveActive)
        m_Body->SetAngularDamping(m_AngularDrag);
    m_GravityScale = ClampFinite(m_GravityScale, -kMaxGravityScale, kMaxGravityScale, 1.0f);
    if (m_Body != nullptr && !m_MovementState.m_LinearMoveActive)
    {
        m_Body->SetGravityScale(m_GravityScale);
        // Box2D does not integrate sleeping bodies, so one at rest would not feel the new gravity
        // until woken.
        if (m_GravityScale != 0.0f)
            m_Body->SetAwake(true);
    }
    // Called with the field's own value for its side effects: it switches the body type if needed,
    // stops a kinematic body and wakes the body in either case.
    SetIsKinematic(m_IsKinematic);
    m_MovementState.ResetInterpolationState(false);
    if (m_Body != nullptr)
    {
        m_Body->SetBullet(m_CollisionDetection == 1);
        m_Body->SetSleepingAllowed(m_SleepingMode != kRigidbodySleepMode2DNeverSleep);
        if (m_SleepingMode == kRigidbodySleepMode2DNeverSleep)
            m_Body->SetAwake(true);
    }
}

void Rigidbody2D::Deactivate(Vezod::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    Cleanup(operation);
}

void Rigidbody2D::Create()
{
    // Returns quietly when a body exists or the physics world is not there, so m_Body may still be
    // null after the call.
    if (m_Body != nullptr || g_Physics2DState == nullptr || g_Physics2DState->world == nullptr)
        return;
    b2BodyDef definition;
    definition.type = m_IsKinematic ? b2_kinematicBody : b2_dynamicBody;
    definition.linearDamping = m_LinearDrag;
    definition.angularDamping = m_AngularDrag;
    definition.gravityScale = m_GravityScale;
    definition.allowSleep = m_SleepingMode != kRigidbodySleepMode2DNeverSleep;
    definition.awake = m_SleepingMode != kRigidbodySleepMode2DStartAsleep;
    definition.fixedRotation = (m_Constraints & kFreezeRotation) != 0;
    definition.bullet = m_CollisionDetection == 1;
    definition.enabled = true;
    // Lets code that holds only the b2Body find this component. The address must therefore stay
    // valid until Cleanup destroys the body.
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);
    Vezod::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActive())
    {
        Vector3f position;
        Quaternionf rotation;
        GetTransform().GetPositionAndRotation(position, rotation);
        m_MovementState.SetTransformPose(position, rotation);
        const float angle = ZAngleOf(rotation);
        // The library aborts on a non-finite pose: such a transform starts its
        // body at the origin.
        if (IsFinite2D(position.x) && IsFinite2D(position.y) && IsFinite2D(angle))
        {
            definition.position.Set(position.x, position.y);
            definition.angle = angle;
        }
        m_MovementState.m_StepPosition = position;
        m_MovementState.m_StepRotation = rotation;
    }
    m_Body = g_Physics2DState->world->CreateBody(&definition);
    // There are no fixtures yet, so the body gets m_Mass with an inertia of 1 unless custom values
    // are set. For a dynamic body the call also makes the freeze joints, which the body definition
    // cannot express.
    ResetMassData();
    m_MovementState.ResetInterpolationState(false);
    GetPhysicsManager2D()->AddRigidbodyUpdates(this);
}

// Safe to call twice, as the second call finds no body. The order matters: colliders leave first,
// then the freeze joints and joint components, and only then is the body destroyed, because Box2D
// frees the fixtures and joints still attached to it.
void Rigidbody2D::Cleanup(int operation)
{
    if (m_Body == nullptr)
        return;
    if (m_Body->GetFixtureList() != nullptr)
    {
        std::vector<Collider2D*> colliders;
        // A copy of the list is needed, because moving or cleaning a collider changes the fixture
        // list it was read from.
        GetAttachedColliders(colliders);
        Vezod::GameObject* gameObject = GetGameObjectPtr();
        const bool active = gameObject != nullptr && gameObject->IsActive();
        for (Collider2D* collider : colliders)
        {
            // Passing this component makes the search for a new body skip the one going away, so
            // the collider can settle on a parent's body. On an inactive object the collider is
            // only cleaned up.
            if (active)
                collider->RecreateCollider(false, this);
            else
                collider->Cleanup(false);
        }
    }
    Physics2DManager* manager = GetPhysicsManager2D();
    manager->DestroyRigidbodyCollisions(this);
    // Must run while m_Body is still set, as it returns early without one. Otherwise the body
    // would take the freeze joints with it and leave their two pointers dangling.
    UpdateConstraints(true);
    // The joint components lose their Box2D joints before the library frees
    // them with the body; they stay without one until they are rebuilt.
    std::vector<Joint2D*> joints;
    // Collected first and cleaned up afterwards, since destroying a joint frees the edge this loop
    // stands on.
    for (b2JointEdge* edge = m_Body->GetJointList(); edge != nullptr; edge = edge->next)
    {
        if (Joint2D* joint = reinterpret_cast<Joint2D*>(edge->joint->GetUserData().pointer))
            joints.push_back(joint);
    }
    for (Joint2D* joint : joints)
        joint->Cleanup(operation == 1 || operation == 2);
    // The member is cleared before the body dies. Box2D ends contacts while destroying a body, and
    // code reached from there then sees a component without a body instead of one half destroyed.
    b2Body* body = m_Body;
    m_Body = nullptr;
    // Any fixture still on the body (a collider that could not move) has its
    // sensor pairs ended before the library frees it.
    for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
        g_Physics2DState->collisionListener.ForgetFixture(fixture);
    g_Physics2DState->world->DestroyBody(body);
    manager->RemoveRigidbodyUpdates(this);
}

void Rigidbody2D::InformCollidersOfNewBody()
{
    Vezod::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive() || m_Body == nullptr)
        return;
    // Colliders on this object and below that resolve to this body but are not
    // on it yet move onto it.
    std::vector<Collider2D*> colliders;
    // An explicit stack walks this object and its descendants. Subtrees with a body of their own
    // are visited too; the test in the last loop sorts their colliders out.
    std::vector<Transform*> pending(1, &GetTransform());
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        Vezod::GameObject& object = transform->GetGameObject();
        for (int i = 0; i < object.GetComponentCount(); ++i)
        {
            Vezod::Component* component = object.GetComponentPtrAtIndex(i);
            if (component != nullptr && component->IsDerivedFrom(kCollider2DClassID))
                colliders.push_back(static_cast<Collider2D*>(component));
        }
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            pending.push_back(&transform->GetChild(i));
    }
    // Rebuilding starts only after the walk is done, so it cannot disturb the components and
    // children being listed.
    for (Collider2D* collider : colliders)
    {
        // FindRigidbody returns the nearest body, so a collider under a child with its own active
        // Rigidbody2D resolves to that child and is left alone.
        if (collider->GetBody() != m_Body && FindRigidbody(collider->GetGameObjectPtr(), nullptr) == this)
            collider->RecreateCollider(true, nullptr);
    }
}

// Looks on the object itself, then up through its parents, and returns the nearest match. A body
// that is ignored or sits on an inactive object does not end the search; the next parent is tried.
// Null means that no body applies.
Rigidbody2D* Rigidbody2D::FindRigidbody(const Vezod::GameObject* gameObject, const Rigidbody2D* ignore)
{
    if (gameObject == nullptr)
        return nullptr;
    auto qualifies = [ignore](const Vezod::GameObject& object) -> Rigidbody2D* {
        // An exact type match is enough because the class is sealed.
        Vezod::Component* component = object.QueryComponentExactTypeImplementation(kRigidbody2DClassID);
        if (component == nullptr || component == ignore)
            return nullptr;
        Vezod::GameObject* owner = component->GetGameObjectPtr();
        return owner != nullptr && owner->IsActive() ? static_cast<Rigidbody2D*>(component) : nullptr;
    };
    if (Rigidbody2D* own = qualifies(*gameObject))
        return own;
    const Transform* transform = static_cast<const Transform*>(gameObject->QueryComponentTransform());
    for (const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr; parent = parent->GetParent())
    {
        Vezod::GameObject* object = parent->GetGameObjectPtr();
        if (object == nullptr)
            continue;
        if (Rigidbody2D* found = qualifies(*object))
            return found;
    }
    return nullptr;
}

// Appends to out without clearing it and returns how many were added. The list is a snapshot and
// stays usable while colliders leave the body.
int Rigidbody2D::GetAttachedColliders(std::vector<Collider2D*>& out) const
{
    if (m_Body == nullptr || m_Body->GetFixtureList() == nullptr)
        return 0;
    std::vector<Collider2D*> gathered;
    for (const b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
        gathered.push_back(reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer));
    // A collider appears once per fixture, so a polygon of three pieces plus a box gives four
    // entries for two colliders. Sorting brings repeats together for std::unique; the resulting
    // order is by address and means nothing.
    std::sort(gathered.begin(), gathered.end());
    gathered.erase(std::unique(gathered.begin(), gathered.end()), gathered.end());
    gathered.erase(std::remove(gathered.begin(), gathered.end(), nullptr), gathered.end());
    out.insert(out.end(), gathered.begin(), gathered.end());
    return static_cast<int>(gathered.size());
}

// Weighs the shapes by area, then scales the result so that the body has m_Mass in total. Areas
// thus decide only the centre and the spread of the mass. Bodies that are not dynamic are skipped,
// since Box2D gives them no mass.
void Rigidbody2D::ApplyMassData()
{
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody)
        return;
    float summedMass = 0.0f;
    b2Vec2 weightedCenter(0.0f, 0.0f);
    float summedInertia = 0.0f;
    for (const b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        const Collider2D* collider = reinterpret_cast<const Collider2D*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
        // Triggers add no weight; the second pass below must skip the same fixtures, or its
        // inertia would not match summedMass.
        if (collider != nullptr && collider->GetIsTrigger())
            continue;
        // Every collider weighs by its area alone (the fixtures' own density
        // stays zero, see Collider2D::FinalizeCreate).
        b2MassData shapeMass;
        fixture->GetShape()->ComputeMass(&shapeMass, 1.0f);
        summedMass += shapeMass.mass;
        // Each centre counts by its area: an area of 1 at x = 0 and one of 3 at x = 4 put the
        // common centre at x = 3.
        weightedCenter += shapeMass.mass * shapeMass.center;
        summedInertia += shapeMass.I;
    }
    b2Vec2 center(0.0f, 0.0f);
    // With nothing to weigh, the centre stays at the body origin and the sum becomes 1, which
    // keeps the division further down valid.
    if (summedMass > 0.0f)
        center = (1.0f / summedMass) * weightedCenter;
    else
        summedMass = 1.0f;
    float inertia;
    if (summedInertia > 0.0f)
    {
        // Moves the inertia from the body origin to the common centre. A unit box at x = 10 has
        // 100.17 - 100 = 0.17, well above the limit of 0.01, so it is kept. At x = 100 the same
        // 0.17 falls below the limit of 1, and the shapes are weighed again one by one.
        float centred = summedInertia - summedMass * b2Dot(center, center);
        // Shapes far out from the origin for their size cancel their own share
        // in that difference: then each is weighed about its own centroid and
        // moved to the common centre (the usual sum keeps its exact results
        // everywhere else).
        if (!(centred > summedInertia * 1e-4f))
        {
            centred = 0.0f;
            for (const b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
            {
                const Collider2D* collider = reinterpret_cast<const Collider2D*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
                if (collider != nullptr && collider->GetIsTrigger())
                    continue;
                const b2MassData own = CentredShapeMass(*fixture->GetShape());
                // The parallel axis rule: each shape adds its own inertia plus its mass times the
                // squared distance to the common centre. The arms are short, so little is lost to
                // rounding.
                const b2Vec2 arm = own.center - center;
                centred += own.I + own.mass * b2Dot(arm, arm);
            }
        }
        // Scales from area to real mass: a unit box has an area of 1 and an inertia of 1/6, so
        // m_Mass = 3 gives 0.5. A custom inertia is used as it stands, without scaling.
        inertia = m_UseCustomInertia ? m_CustomInertia : centred * m_Mass / summedMass;
    }
    else
    {
        inertia = m_UseCustomInertia ? m_CustomInertia : 1.0f;
    }
    // Replaced only now, because the sums above need the shapes' real centre. The inertia found
    // there is then used unchanged about the custom centre.
    if (m_UseCustomCenterOfMass)
        center.Set(m_CustomCenterOfMass.x, m_CustomCenterOfMass.y);
    // The library takes the inertia about the body origin; with fixed rotation
    // it keeps the inertia at zero itself.
    b2MassData data;
    data.mass = m_Mass;
    data.center = center;
    // With a mass of 3, an inertia of 0.5 and the centre at (10, 0) this is 0.5 + 300 = 300.5, and
    // Box2D subtracts the 300 again.
    data.I = inertia + m_Mass * b2Dot(center, center);
    // The library asserts that the centred inertia it takes back out stays
    // positive; far from the origin the float sum can cancel, so step up.
    for (int i = 0; i < 4 && !(data.I - data.mass * b2Dot(center, center) > 0.0f) && std::isfinite(data.I); ++i)
        data.I = std::nextafter(data.I, INFINITY);
    // Last resort when four steps did not help or the value overflowed: the centre moves to the
    // body origin, where nothing is subtracted. The mass is kept, but the body then turns about
    // its origin.
    if (!std::isfinite(data.I) || !(data.I - data.mass * b2Dot(center, center) > 0.0f))
    {
        data.center.SetZero();
        data.I = inertia > 0.0f ? inertia : 1.0f;
    }
    m_Body->SetMassData(&data);
}

// The full refresh after a change of mass, centre, inertia or type. UpdateConstraints calls only
// ApplyMassData in return, so the two cannot recurse.
void Rigidbody2D::ResetMassData()
{
    ApplyMassData();
    // Must follow the new mass data: the freeze joints are anchored at the centre of mass, which
    // may just have moved.
    if (m_Body != nullptr && m_Body->GetType() == b2_dynamicBody)
        UpdateConstraints(false);
    if (m_Body == nullptr)
        return;
    // Springs take their stiffness from the bodies' masses.
    for (b2JointEdge* edge = m_Body->GetJointList(); edge != nullptr; edge = edge->next)
    {
        // Freeze joints have no component in their user data, so this test passes over them.
        if (Joint2D* joint = reinterpret_cast<Joint2D*>(edge->joint->GetUserData().pointer))
            joint->BodyMassChanged();
    }
}

// Ties the body to the ground with a wheel joint that leaves it free along axis and free to turn.
// The axis belongs to the first body, the ground, so it stays fixed in the world when this body
// rotates.
b2Joint* Rigidbody2D::MakeFreezeJoint(const b2Vec2& axis)
{
    b2WheelJointDef definition;
    // The anchor is the centre of mass at this moment, so the held position is wherever the body
    // is now. After a deliberate move the joint has to be made again.
    definition.Initialize(g_Physics2DState->groundBody, m_Body, m_Body->GetWorldCenter(), axis);
    // Jointed bodies do not collide by default in Box2D, which would switch off contacts with
    // anything attached to the ground body.
    definition.collideConnected = true;
    definition.enableMotor = false;
    definition.motorSpeed = 0.0f;
    definition.maxMotorTorque = 0.0f;
    // No spring: free along the axis, held rigidly across it.
    definition.stiffness = 0.0f;
    definition.damping = 0.0f;
    definition.enableLimit = false;
    return g_Physics2DState->world->CreateJoint(&definition);
}

// Brings the fixed rotation flag and the two freeze joints in line with m_Constraints. With
// removeOnly the joints go and are not replaced, as Cleanup needs.
void Rigidbody2D::UpdateConstraints(bool removeOnly)
{
    if (m_Body == nullptr)
        return;
    const bool fixed = (m_Constraints & kFreezeRotation) != 0;
    if (m_Body->IsFixedRotation() != fixed)
    {
        // The library recomputes the mass data when the flag changes.
        m_Body->SetFixedRotation(fixed);
        // The library's own recomputation uses the fixture densities, which are zero, and so
        // discards our mass; this puts it back.
        ApplyMassData();
    }
    b2World* world = g_Physics2DState->world;
    // Removed even if the constraints are unchanged, because a caller may have moved the body or
    // its centre and the old anchors would then be wrong.
    if (m_FreezePositionXJoint != nullptr)
        world->DestroyJoint(m_FreezePositionXJoint);
    if (m_FreezePositionYJoint != nullptr)
        world->DestroyJoint(m_FreezePositionYJoint);
    m_FreezePositionXJoint = nullptr;
    m_FreezePositionYJoint = nullptr;
    if (removeOnly)
        return;
    // The axis given is the one left free, so freezing x passes the y axis and freezing y the x
    // axis. With both set, the two joints together hold the position.
    if ((m_Constraints & kFreezePositionX) != 0)
        m_FreezePositionXJoint = MakeFreezeJoint(b2Vec2(0.0f, 1.0f));
    if ((m_Constraints & kFreezePositionY) != 0)
        m_FreezePositionYJoint = MakeFreezeJoint(b2Vec2(1.0f, 0.0f));
}

void Rigidbody2D::CorrectBodyState()
{
    if (m_Body == nullptr)
        return;
    // Only the body returns to the origin and comes to rest; the transform and m_MovementState are
    // not written here.
    m_Body->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
    if (m_Body->GetType() != b2_staticBody)
    {
        m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        if (!m_Body->IsFixedRotation())
            m_Body->SetAngularVelocity(0.0f);
    }
    // A velocity that poisoned the pose may have poisoned the sweep too.
    ApplyMassData();
}

// Carries a change of the transform over to the body. As used here, bit 1 of mask means the
// position changed and bit 2 the rotation; each part not flagged keeps the body's own value.
void Rigidbody2D::TransformChanged(int mask)
{
    if (m_Body == nullptr)
        return;
    Physics2DManager* manager = GetPhysicsManager2D();
    const bool messagesEnabled = manager->IsTransformMessageEnabled();
    // With messages off, two kinds of change are ignored: those made while m_WritingTransform is
    // set, and those to an awake dynamic body, whose pose comes from the simulation. Passing
    // either on would feed the body its own result.
    if (!messagesEnabled)
    {
        if (m_MovementState.m_WritingTransform)
            return;
        if (m_Body->GetType() == b2_dynamicBody && m_Body->IsAwake())
            return;
    }
    if ((mask & 0x20) != 0)
        manager->AddRigidbodyUpdates(this);
    Transform& transform = GetTransform();
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    bool positionMoved = (mask & 1) != 0;
    // With interpolation the transform can lag behind the body, so a flagged position counts as
    // moved only if it differs from the recorded one: 2.00005 against 2 does not, 2.001 does. This
    // must be tested before SetTransformPose records the new pose.
    if (positionMoved && m_MovementState.m_InterpolationValid && m_Interpolate == kRigidbodyInterpolation2DInterpolate)
        positionMoved = std::fabs(position.x - m_MovementState.m_TransformPosition.x) > 0.0001f ||
                        std::fabs(position.y - m_MovementState.m_TransformPosition.y) > 0.0001f;
    if ((mask & 3) != 0)
    {
        m_MovementState.SetTransformPose(position, rotation);
        // Starting from the body's pose matters when only the rotation changed: the transform may
        // show an interpolated position, and writing that back would shift the body.
        b2Vec2 target = m_Body->GetPosition();
        float angle = m_Body->GetAngle();
        if ((mask & 1) != 0)
            target.Set(position.x, position.y);
        if ((mask & 2) != 0)
            angle = ZAngleOf(rotation);
        if (((mask & 2) != 0 || positionMoved) && IsFinite2D(target.x) && IsFinite2D(target.y) && IsFinite2D(angle))
        {
            m_Body->SetTransform(target, angle);
            m_Body->SetAwake(true);
            // Makes the freeze joints again at the new place; the old ones would pull the body
            // back to where it was.
            UpdateConstraints(false);
        }
        RecreateJoints();
        // These resets belong to changes made while messages are on. A new position or rotation
        // then ends the matching move, so the move does not go on towards its earlier target.
        if (messagesEnabled)
        {
            if (positionMoved)
                m_MovementState.ResetInterpolationState(true);
            if ((mask & 1) != 0)
                m_MovementState.ResetLinearMoveState();
            if ((mask & 2) != 0)
                m_MovementState.ResetAngularMoveState();
        }
    }
    if ((mask & 3) == 0 && (mask & 0x08) != 0)
        RecreateJoints();
}

void Rigidbody2D::RecreateJoints()
{
    if (m_Body == nullptr)
        return;
    // Rebuilding takes the joint off this list: the next edge is taken first.
    // In the player the world plays, so the rebuild keeps reference angles.
    for (b2JointEdge* edge = m_Body->GetJointList(); edge != nullptr;)
    {
        // Only the next pointer is saved, so a rebuild must not remove the joint that follows this
        // one.
        b2JointEdge* next = edge->next;
        if (Joint2D* joint = reinterpret_cast<Joint2D*>(edge->joint->GetUserData().pointer))
            joint->ReCreate(false);
        edge = next;
    }
}

void Rigidbody2D::SetMass(float mass)
{
    // The setters ignore NaN and keep the old value, whereas CheckConsistency and ApplyFields have
    // no good value to keep and take the default.
    if (std::isnan(mass))
        return;
    // Clamped to the same range as stored data, so the body's inverse mass stays finite. The full
    // refresh follows because inertia and joint springs depend on the mass too.
    m_Mass = std::min(kMaxMass, std::max(kMinMass, mass));
    if (m_Body != nullptr)
        ResetMassData();
}

void Rigidbody2D::SetDrag(float drag)
{
    if (std::isnan(drag))
        return;
    m_LinearDrag = std::min(kMaxDrag, std::max(0.0f, drag));
    if (m_Body != nullptr && !m_MovementState.m_LinearMoveActive)
        m_Body->SetLinearDamping(m_LinearDrag);
}

void Rigidbody2D::SetAngularDrag(float drag)
{
    if (std::isnan(drag))
        return;
    m_AngularDrag = std::min(kMaxDrag, std::max(0.0f, drag));
    if (m_Body != nullptr && !m_MovementState.m_AngularMoveActive)
        m_Body->SetAngularDamping(m_AngularDrag);
}

void Rigidbody2D::SetGravityScale(float scale)
{
    if (std::isnan(scale))
        return;
    m_GravityScale = std::min(kMaxGravityScale, std::max(-kMaxGravityScale, scale));
    if (m_Body != nullptr && !m_MovementState.m_LinearMoveActive)
    {
        m_Body->SetGravityScale(m_GravityScale);
        if (m_GravityScale != 0.0f)
            m_Body->SetAwake(true);
    }
}

void Rigidbody2D::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Body == nullptr)
        return;
    const b2BodyType type = kinematic ? b2_kinematicBody : b2_dynamicBody;
    if (m_Body->GetType() != type)
    {
        // Box2D recomputes the mass from the zero fixture densities when the type changes, so ours
        // is applied again. A switch to dynamic also makes the freeze joints here.
        m_Body->SetType(type);
        ResetMassData();
    }
    m_Body->SetAwake(true);
    if (!kinematic)
        return;
    // While a move is active the getters answer with the saved velocities, so those are cleared
    // and the body keeps the velocity the move gave it. Otherwise the body itself is stopped, as a
    // kinematic body would keep its velocity for good.
    if (m_MovementState.m_LinearMoveActive || m_MovementState.m_AngularMoveActive)
    {
        m_MovementState.m_SavedLinearVelocity = Vector2f(0.0f, 0.0f);
        m_MovementState.m_SavedAngularVelocity = 0.0f;
    }
    else
    {
        m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        if (!m_Body->IsFixedRotation())
            m_Body->SetAngularVelocity(0.0f);
    }
}

void Rigidbody2D::SetInterpolation(int mode)
{
    m_Interpolate = static_cast<uint8_t>(mode);
    // Runs without a body too, since the state belongs to the component. Registering with the
    // manager can wait for one, as Create does that itself.
    m_MovementState.ResetInterpolationState(false);
    if (Physics2DManager* manager = GetPhysicsManager2D(); manager != nullptr && m_Body != nullptr)
        manager->AddRigidbodyUpdates(this);
}

void Rigidbody2D::SetSleepMode(int mode)
{
    m_SleepingMode = static_cast<uint8_t>(mode);
    if (m_Body == nullptr)
        return;
    // The modes for starting awake or asleep matter only when Create builds the body. A living one
    // just learns whether it may sleep, and forbidding sleep wakes it in Box2D.
    m_Body->SetSleepingAllowed(mode != kRigidbodySleepMode2DNeverSleep);
}

void Rigidbody2D::SetCollisionDetectionMode(int mode)
{
    m_CollisionDetection = static_cast<uint8_t>(mode);
    // A bullet gets continuous collision against other moving bodies as well, at extra cost.
    if (m_Body != nullptr)
        m_Body->SetBullet(mode == 1);
}

void Rigidbody2D::SetConstraints(int constraints)
{
    // An unchanged value returns early, so the freeze joints keep their anchors. Without a body
    // the value is only stored, and Create applies it.
    if (constraints == m_Constraints)
        return;
    m_Constraints = constraints;
    UpdateConstraints(false);
}

void Rigidbody2D::SetFreezeRotation(bool freeze)
{
    // Changes the rotation bit alone, so frozen axes stay frozen.
    const int constraints = freeze ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation);
    if (constraints == m_Constraints)
        return;
    m_Constraints = constraints;
    UpdateConstraints(false);
}

void Rigidbody2D::SetCenterOfMass(const Vector2f& center)
{
    // A non-finite centre would poison the sweep and reset the body every step.
    if (m_Body == nullptr || !IsFinite2D(center.x) || !IsFinite2D(center.y))
        return;
    // Unlike the mass, this value is dropped when there is no body. The flag has to be set before
    // the refresh, which would otherwise use the shapes' own centre; later refreshes keep using
    // the custom one.
    m_CustomCenterOfMass = center;
    m_UseCustomCenterOfMass = true;
    ResetMassData();
}

Vector2f Rigidbody2D::GetCenterOfMass() const
{
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    const b2Vec2 center = m_Body->GetLocalCenter();
    return Vector2f(center.x, center.y);
}

Vector2f Rigidbody2D::GetWorldCenterOfMass() const
{
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    const b2Vec2 center = m_Body->GetWorldCenter();
    return Vector2f(center.x, center.y);
}

void Rigidbody2D::SetInertia(float inertia)
{
    if (m_Body == nullptr || std::isnan(inertia))
        return;
    // Limited to the same range as the mass, so 0 becomes kMinMass and the inertia stays positive.
    m_CustomInertia = std::min(kMaxMass, std::max(kMinMass, inertia));
    m_UseCustomInertia = true;
    ResetMassData();
}

float Rigidbody2D::GetInertia() const
{
    if (m_Body == nullptr)
        return 0.0f;
    // The custom value is returned even while rotation is frozen, when the library itself would
    // answer 0. For the computed case, 300.5 about the origin with mass 3 and centre (10, 0) gives
    // 0.5.
    if (m_UseCustomInertia)
        return m_CustomInertia;
    // The library answers the inertia about the origin; ours is the centred one.
    return m_Body->GetInertia() - m_Body->GetMass() * b2Dot(m_Body->GetLocalCenter(), m_Body->GetLocalCenter());
}

void Rigidbody2D::SetSimulated(bool simulated)
{
    // The state lives on the body alone: without one the call does nothing, and a body made again
    // by Create starts enabled.
    if (m_Body != nullptr)
        m_Body->SetEnabled(simulated);
}

bool Rigidbody2D::GetSimulated() const
{
    return m_Body != nullptr && m_Body->IsEnabled();
}

bool Rigidbody2D::IsSleeping() const
{
    // No body counts as sleeping, just as GetSimulated answers false for it.
    return m_Body == nullptr || !m_Body->IsAwake();
}

Vector2f Rigidbody2D::GetVelocity() const
{
    // During a move the body's velocity serves to reach the target, so callers get the saved one,
    // even if the body is gone.
    if (m_MovementState.m_LinearMoveActive)
        return m_MovementState.m_SavedLinearVelocity;
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    const b2Vec2 velocity = m_Body->GetLinearVelocity();
    return Vector2f(velocity.x, velocity.y);
}

float Rigidbody2D::GetAngularVelocityRadians() const
{
    if (m_MovementState.m_AngularMoveActive)
        return m_MovementState.m_SavedAngularVelocity;
    // In radians per second, as Box2D keeps it; 0 without a body.
    return m_Body != nullptr ? m_Body->GetAngularVelocity() : 0.0f;
}
