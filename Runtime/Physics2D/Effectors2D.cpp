// The four effector kinds: area and point (forces and drag on what is inside
// their triggers, every step), platform (one-way surfaces, decided when a
// contact begins) and surface (a conveyor impulse every step).
#include <algorithm>
#include <cmath>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(AreaEffector2D, kObjectClassSealed)
VEZOD_IMPLEMENT_OBJECT_CLASS(PointEffector2D, kObjectClassSealed)
VEZOD_IMPLEMENT_OBJECT_CLASS(PlatformEffector2D, kObjectClassSealed)
VEZOD_IMPLEMENT_OBJECT_CLASS(SurfaceEffector2D, kObjectClassSealed)

namespace
{
constexpr float kEffectorDegreesToRadians = 0.0174532924f;
// Bounds more than forces: speeds, drags and the distance scale share it as their upper limit.
constexpr float kMaxForce = 1000000.0f;
// Just short of a full turn. Angles are clamped, not wrapped, so 400 is stored as 359.9999 and not
// as 40.
constexpr float kMaxAngle = 359.9999f;
// A margin on the cosine compared in CalculateContactState, not an angle. Around a vertical side
// it amounts to about 0.29 degrees.
constexpr float kSideBand = 0.005f;

// A setter's value: clamped into the range; one that is not a number is
// refused (the old value stays), since no bound is nearest to it.
void SetClamped(float& member, float value, float low, float high)
{
    if (std::isnan(value))
        return;
    // Infinities get past the test above and land on a bound: a drag of minus infinity becomes 0.
    member = std::min(std::max(value, low), high);
}

// A loaded value: clamped; one that is not a number takes the default.
void RepairClamped(float& member, float low, float high, float fallback)
{
    if (std::isnan(member))
        member = fallback;
    // The fallback passes through the clamp as well, so the result lies in the range whichever way
    // it came.
    member = std::min(std::max(member, low), high);
}

Transform& EffectorTransformOf(const Effector2D& effector)
{
    // Dereferenced without a test, so the effector must be attached to a game object that has a
    // transform.
    return *static_cast<Transform*>(effector.GetGameObject().QueryComponentTransform());
}

float MixedFriction(const b2Contact* contact)
{
    // The library's own rule, the square root of the product: 0.4 and 0.9 mix to 0.6. Used to undo
    // a friction that an effector has overridden.
    return b2MixFriction(contact->GetFixtureA()->GetFriction(), contact->GetFixtureB()->GetFriction());
}

float MixedRestitution(const b2Contact* contact)
{
    // Box2D takes the larger of the two, so one bouncy fixture is enough for a bounce.
    return b2MixRestitution(contact->GetFixtureA()->GetRestitution(), contact->GetFixtureB()->GetRestitution());
}
}  // namespace

void RegisterClass_AreaEffector2D()
{
    RegisterInitializeClassCallback(kAreaEffector2DClassID, &AreaEffector2D::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_PointEffector2D()
{
    RegisterInitializeClassCallback(kPointEffector2DClassID, &PointEffector2D::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_PlatformEffector2D()
{
    RegisterInitializeClassCallback(kPlatformEffector2DClassID, &PlatformEffector2D::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_SurfaceEffector2D()
{
    RegisterInitializeClassCallback(kSurfaceEffector2DClassID, &SurfaceEffector2D::RegisterClass, nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Area effector

AreaEffector2D::AreaEffector2D(MemLabelId label, ObjectCreationMode mode)
    : Effector2D(label, mode), m_Random(0), m_ForceAngle(0.0f), m_ForceMagnitude(10.0f), m_ForceVariation(0.0f), m_Drag(0.0f), m_AngularDrag(0.0f),
      m_ForceTarget(0), m_UseGlobalAngle(false)
{
}

AreaEffector2D::~AreaEffector2D() = default;

template<class TransferFunction>
void AreaEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Has to come before IsOldVersion is asked below. That test sits after the fields, so that for
    // old data the value it sets is the one that stays, whatever the transfer left in the flag.
    transfer.SetVersion(2);
    transfer.Transfer(m_UseGlobalAngle, "m_UseGlobalAngle");
    transfer.Align();
    transfer.Transfer(m_ForceAngle, "m_ForceAngle");
    transfer.Transfer(m_ForceMagnitude, "m_ForceMagnitude");
    transfer.Transfer(m_ForceVariation, "m_ForceVariation");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_ForceTarget, "m_ForceTarget");
    transfer.Align();
    // Before the flag existed every angle was a world angle.
    if (transfer.IsOldVersion(1))
        m_UseGlobalAngle = true;
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(AreaEffector2D)

void AreaEffector2D::Reset()
{
    // Repeats the constructor's defaults; a default changed in one place must be changed in the
    // other.
    Super::Reset();
    m_ForceAngle = 0.0f;
    m_ForceMagnitude = 10.0f;
    m_ForceVariation = 0.0f;
    m_Drag = 0.0f;
    m_AngularDrag = 0.0f;
    m_ForceTarget = 0;
    m_UseGlobalAngle = false;
}

void AreaEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Loaded values bypass the setters, so the same ranges are enforced again here.
    RepairClamped(m_ForceAngle, -kMaxAngle, kMaxAngle, 0.0f);
    RepairClamped(m_ForceMagnitude, -kMaxForce, kMaxForce, 10.0f);
    RepairClamped(m_ForceVariation, -kMaxForce, kMaxForce, 0.0f);
    RepairClamped(m_Drag, 0.0f, kMaxForce, 0.0f);
    RepairClamped(m_AngularDrag, 0.0f, kMaxForce, 0.0f);
    // Only 0 and 1 name a selection. The field is unsigned, so one comparison is enough, and
    // anything else falls back to the body.
    if (m_ForceTarget >= 2)
        m_ForceTarget = 0;
}

void AreaEffector2D::SetForceAngle(float angle)
{
    SetClamped(m_ForceAngle, angle, -kMaxAngle, kMaxAngle);
}

void AreaEffector2D::SetForceMagnitude(float magnitude)
{
    SetClamped(m_ForceMagnitude, magnitude, -kMaxForce, kMaxForce);
}

void AreaEffector2D::SetForceVariation(float variation)
{
    SetClamped(m_ForceVariation, variation, -kMaxForce, kMaxForce);
}

void AreaEffector2D::SetDrag(float drag)
{
    SetClamped(m_Drag, drag, 0.0f, kMaxForce);
}

void AreaEffector2D::SetAngularDrag(float drag)
{
    SetClamped(m_AngularDrag, drag, 0.0f, kMaxForce);
}

void AreaEffector2D::ContactUpdateCallback(float timeStep)
{
    // One draw per step, shared by all contacts, so everything inside feels the same gust.
    const float r = m_Random.GetFloat();
    float angle = m_ForceAngle * kEffectorDegreesToRadians;
    if (!m_UseGlobalAngle)
        angle += ZAngleOf(EffectorTransformOf(*this).GetRotation());
    // With magnitude 10, variation 4 and a draw of 0.5 the strength is 12. A negative variation
    // weakens the force, or turns it round if it is large enough.
    const float strength = m_ForceMagnitude + m_ForceVariation * r;
    // Angle 0 pushes along +x and 90 degrees along +y. Unless the angle is global, the object's
    // own rotation has been added, so the push turns with the object.
    const b2Vec2 force(strength * std::cos(angle), strength * std::sin(angle));
    // Drag 2 over a step of 0.02 gives 1 / 1.04, about 0.96. The factor stays positive, so drag
    // slows a body but never reverses it.
    const float linearFactor = DragFactor(m_Drag, timeStep);
    const float angularFactor = DragFactor(m_AngularDrag, timeStep);
    const bool atCollider = m_ForceTarget == kEffectorSelectionCollider;
    for (const EffectorContact& record : m_Contacts)
    {
        // There is one record per contact, not per body: a body with two shapes inside gets the
        // force and the drag twice.
        b2Body* body = record.otherBody;
        // The force isn't multiplied by the time step, since Box2D integrates it during the step
        // that follows. Applied at the collider's centre it can also spin the body; at the centre
        // of mass it can't.
        ApplyForce(body, force, atCollider ? ShapeCenter(record.otherFixture, record.otherChildIndex) : body->GetWorldCenter());
        ApplyDrag(body, linearFactor, angularFactor);
    }
}

// ---------------------------------------------------------------------------
// Point effector

PointEffector2D::PointEffector2D(MemLabelId label, ObjectCreationMode mode)
    : Effector2D(label, mode), m_Random(0), m_ForceMagnitude(-10.0f), m_ForceVariation(0.0f), m_DistanceScale(1.0f), m_Drag(0.0f), m_AngularDrag(0.0f),
      m_ForceSource(0), m_ForceTarget(0), m_ForceMode(0)
{
}

PointEffector2D::~PointEffector2D() = default;

template<class TransferFunction>
void PointEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_ForceMagnitude, "m_ForceMagnitude");
    transfer.Transfer(m_ForceVariation, "m_ForceVariation");
    transfer.Transfer(m_DistanceScale, "m_DistanceScale");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_ForceSource, "m_ForceSource");
    transfer.Transfer(m_ForceTarget, "m_ForceTarget");
    transfer.Transfer(m_ForceMode, "m_ForceMode");
    transfer.Align();
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(PointEffector2D)

void PointEffector2D::Reset()
{
    Super::Reset();
    // Negative means attraction: the direction used in the update runs from the source to the
    // target.
    m_ForceMagnitude = -10.0f;
    m_ForceVariation = 0.0f;
    m_DistanceScale = 1.0f;
    m_Drag = 0.0f;
    m_AngularDrag = 0.0f;
    m_ForceSource = 0;
    m_ForceTarget = 0;
    m_ForceMode = 0;
}

void PointEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    RepairClamped(m_ForceMagnitude, -kMaxForce, kMaxForce, -10.0f);
    RepairClamped(m_ForceVariation, -kMaxForce, kMaxForce, 0.0f);
    // The lower bound is above zero, so distance always keeps some influence on the two fall-off
    // modes.
    RepairClamped(m_DistanceScale, 0.0001f, kMaxForce, 1.0f);
    RepairClamped(m_Drag, 0.0f, kMaxForce, 0.0f);
    RepairClamped(m_AngularDrag, 0.0f, kMaxForce, 0.0f);
    if (m_ForceSource >= 2)
        m_ForceSource = 0;
    if (m_ForceTarget >= 2)
        m_ForceTarget = 0;
    // Agrees with FalloffForce, which also treats an unknown mode as inverse squared.
    if (m_ForceMode >= 3)
        m_ForceMode = kEffectorForceModeInverseSquared;
}

void PointEffector2D::SetForceMagnitude(float magnitude)
{
    SetClamped(m_ForceMagnitude, magnitude, -kMaxForce, kMaxForce);
}

void PointEffector2D::SetForceVariation(float variation)
{
    SetClamped(m_ForceVariation, variation, -kMaxForce, kMaxForce);
}

void PointEffector2D::SetDistanceScale(float scale)
{
    SetClamped(m_DistanceScale, scale, 0.0001f, kMaxForce);
}

void PointEffector2D::SetDrag(float drag)
{
    SetClamped(m_Drag, drag, 0.0f, kMaxForce);
}

void PointEffector2D::SetAngularDrag(float drag)
{
    SetClamped(m_AngularDrag, drag, 0.0f, kMaxForce);
}

b2Vec2 PointEffector2D::FalloffForce(const b2Vec2& direction, float distance, float strength, float distanceScale, int mode)
{
    // Never below 1, so the fall-off never amplifies the strength.
    const float scaled = std::max(distance * distanceScale, 1.0f);
    // Traced with distance 4, scale 0.5 and strength 10: scaled is 2, so the force is 10 constant,
    // 5 inverse linear and 2.5 inverse squared. At distance 1 scaled would be 0.5 and is raised to
    // 1, so all three give 10.
    if (mode == kEffectorForceModeConstant)
        return strength * direction;
    if (mode == kEffectorForceModeInverseLinear)
        return (strength / scaled) * direction;
    // A mode the setter stored unchecked counts as the last one, as a loaded
    // one does: the force stays bounded by the strength.
    return (strength / (scaled * scaled)) * direction;
}

void PointEffector2D::ContactUpdateCallback(float timeStep)
{
    // A single draw for the step: the contacts differ only by their source, target and distance.
    const float r = m_Random.GetFloat();
    const float strength = m_ForceMagnitude + m_ForceVariation * r;
    const float linearFactor = DragFactor(m_Drag, timeStep);
    const float angularFactor = DragFactor(m_AngularDrag, timeStep);
    for (const EffectorContact& record : m_Contacts)
    {
        b2Vec2 source;
        if (m_ForceSource == kEffectorSelectionCollider)
        {
            // Worked out for each record, because an effector with several colliders has a
            // separate centre for each.
            source = ShapeCenter(record.effectorFixture, record.effectorChildIndex);
        }
        else if (record.effectorBody->GetType() != b2_staticBody)
        {
            // The body's origin, not its centre of mass, which is what the target side uses.
            source = record.effectorBody->GetPosition();
        }
        else
        {
            // For a static body the source is the position of the effector's own transform, with z
            // dropped.
            const Vector3f position = EffectorTransformOf(*this).GetPosition();
            source = b2Vec2(position.x, position.y);
        }
        b2Body* body = record.otherBody;
        const b2Vec2 target = m_ForceTarget == kEffectorSelectionCollider ? ShapeCenter(record.otherFixture, record.otherChildIndex) : body->GetWorldCenter();
        b2Vec2 direction = target - source;
        float distance = direction.Length();
        // Avoids dividing by a length of practically zero when source and target coincide. The
        // direction is left unnormalised and tiny, so the resulting force is negligible instead of
        // infinite or not a number.
        if (distance < 1.1920929e-07f)
            distance = 0.0f;
        else
            direction *= 1.0f / distance;
        // The point the distance was measured to is also where the force acts, so aiming at a
        // collider away from the centre of mass can turn the body.
        ApplyForce(body, FalloffForce(direction, distance, strength, m_DistanceScale, m_ForceMode), target);
        ApplyDrag(body, linearFactor, angularFactor);
    }
}

// ---------------------------------------------------------------------------
// Platform effector

PlatformEffector2D::PlatformEffector2D(MemLabelId label, ObjectCreationMode mode) : Effector2D(label, mode) {}

PlatformEffector2D::~PlatformEffector2D() = default;

template<class TransferFunction>
void PlatformEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The flags are split around the arc, each group followed by its own alignment; this order is
    // the stored layout and must stay.
    transfer.Transfer(m_UseOneWay, "m_UseOneWay");
    transfer.Align();
    transfer.Transfer(m_SurfaceArc, "m_SurfaceArc");
    transfer.Transfer(m_UseSideFriction, "m_UseSideFriction");
    transfer.Transfer(m_UseSideBounce, "m_UseSideBounce");
    transfer.Align();
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(PlatformEffector2D)

void PlatformEffector2D::Reset()
{
    Super::Reset();
    m_UseOneWay = true;
    m_UseSideFriction = false;
    m_UseSideBounce = false;
    m_SurfaceArc = 180.0f;
}

void PlatformEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    // 0 leaves only normals straight along the platform's up direction, 360 takes in every
    // direction.
    RepairClamped(m_SurfaceArc, 0.0f, 360.0f, 180.0f);
}

void PlatformEffector2D::SetUseOneWay(bool use)
{
    m_UseOneWay = use;
    RecalculateContacts();
}

void PlatformEffector2D::SetUseSideFriction(bool use)
{
    m_UseSideFriction = use;
    RecalculateContacts();
}

void PlatformEffector2D::SetUseSideBounce(bool use)
{
    m_UseSideBounce = use;
    RecalculateContacts();
}

void PlatformEffector2D::SetSurfaceArc(float arc)
{
    // The recalculation below follows even if the value was refused or is unchanged.
    SetClamped(m_SurfaceArc, arc, 0.0f, 360.0f);
    RecalculateContacts();
}

void PlatformEffector2D::RecalculateContacts()
{
    // Contacts that still pass the filter keep the state decided when they
    // began; the new settings apply to contacts that begin afterwards.
    Effector2D::RecalculateContacts();
}

void PlatformEffector2D::CalculateContactState(EffectorContact& record) const
{
    // With one-way off and side friction and bounce both allowed, nothing below could alter the
    // contact.
    if (!m_UseOneWay && m_UseSideFriction && m_UseSideBounce)
        return;
    b2WorldManifold manifold;
    b2Vec2 normal;
    // A trigger's contact has no points and so no normal: left alone.
    if (!ContactNormal(record, manifold, normal))
        return;
    float s;
    float k;
    if (record.effectorBody->GetType() != b2_staticBody)
    {
        // A moving platform takes its rotation from the simulated body; a static one takes it from
        // the transform. Either way s and k end up as the sine and cosine of the platform's angle.
        const b2Rot rotation = record.effectorBody->GetTransform().q;
        s = rotation.s;
        k = rotation.c;
    }
    else
    {
        const float phi = QuaternionToEuler(EffectorTransformOf(*this).GetRotation()).z;
        s = std::sin(phi);
        k = std::cos(phi);
    }
    // The dot product of the normal with the platform's up direction (-s, k). On a level platform
    // that is simply normal.y: 1 for a body resting on top, 0 at a vertical side, -1 for one
    // underneath.
    const float d = -s * normal.x + k * normal.y;
    // The cosine of half the arc, so comparing it with d compares angles from the up direction
    // without an arc cosine. An arc of 180 gives 0, 90 gives about 0.707 and 360 gives -1.
    const float h = std::cos(m_SurfaceArc * 0.5f * kEffectorDegreesToRadians);
    b2Contact* contact = record.contact;
    // A smaller cosine means a wider angle, so this is a normal outside the arc. A body jumping up
    // from below a level platform with arc 180 has d = -1, and 0 > -1 lets it through; landing on
    // top has d = 1 and stays solid.
    if (m_UseOneWay && h > d)
    {
        // Box2D enables a contact again at each update, so this call alone would hold only until
        // the next one. That is why the contact is also given to the collision listener.
        contact->SetEnabled(false);
        if (g_Physics2DState != nullptr)
            g_Physics2DState->collisionListener.SetKeepDisabled(contact);
        return;
    }
    if (m_UseSideFriction && m_UseSideBounce)
        return;
    // For arcs up to 180 the limit is 0, the vertical side. A wider arc moves it down with the
    // edge of the arc: 270 gives about -0.707, so slopes leaning under the platform still count as
    // surface.
    const float limit = std::min(0.0f, h);
    // Above the limit by more than the band it is surface, otherwise side. A vertical wall with
    // arc 180 has d = 0: it isn't above the edge, so it isn't passed through, but 0 > 0.005 fails
    // and it is treated as a side.
    if (d - limit > kSideBand)
    {
        // The same contact object can stop touching and begin again, so it may still carry zeros
        // from an earlier touch at the side. Both values are put back to the mix.
        contact->SetFriction(MixedFriction(contact));
        contact->SetRestitution(MixedRestitution(contact));
        return;
    }
    // Each value is zeroed on its own flag. Without friction a body pressed against the side
    // slides down instead of hanging there.
    if (!m_UseSideFriction)
        contact->SetFriction(0.0f);
    if (!m_UseSideBounce)
        contact->SetRestitution(0.0f);
}

// ---------------------------------------------------------------------------
// Surface effector

SurfaceEffector2D::SurfaceEffector2D(MemLabelId label, ObjectCreationMode mode)
    : Effector2D(label, mode), m_Random(0), m_Speed(1.0f), m_SpeedVariation(0.0f), m_ForceScale(0.1f), m_UseContactForce(false), m_UseFriction(true),
      m_UseBounce(true)
{
}

SurfaceEffector2D::~SurfaceEffector2D() = default;

template<class TransferFunction>
void SurfaceEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_SpeedVariation, "m_SpeedVariation");
    transfer.Transfer(m_ForceScale, "m_ForceScale");
    transfer.Transfer(m_UseContactForce, "m_UseContactForce");
    transfer.Transfer(m_UseFriction, "m_UseFriction");
    transfer.Transfer(m_UseBounce, "m_UseBounce");
    transfer.Align();
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(SurfaceEffector2D)

void SurfaceEffector2D::Reset()
{
    Super::Reset();
    m_Speed = 1.0f;
    m_SpeedVariation = 0.0f;
    m_ForceScale = 0.1f;
    m_UseContactForce = false;
    m_UseFriction = true;
    m_UseBounce = true;
}

void SurfaceEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    RepairClamped(m_Speed, -kMaxForce, kMaxForce, 1.0f);
    RepairClamped(m_SpeedVariation, -kMaxForce, kMaxForce, 0.0f);
    // The scale is the share of the speed difference made up by one impulse, hence 0 to 1.
    RepairClamped(m_ForceScale, 0.0f, 1.0f, 0.1f);
}

void SurfaceEffector2D::SetSpeed(float speed)
{
    SetClamped(m_Speed, speed, -kMaxForce, kMaxForce);
}

void SurfaceEffector2D::SetSpeedVariation(float variation)
{
    SetClamped(m_SpeedVariation, variation, -kMaxForce, kMaxForce);
}

void SurfaceEffector2D::SetForceScale(float scale)
{
    SetClamped(m_ForceScale, scale, 0.0f, 1.0f);
}

void SurfaceEffector2D::SetUseFriction(bool use)
{
    m_UseFriction = use;
    // Rewrites the recorded contacts directly, so bodies already on the surface feel the change
    // without having to touch it anew.
    UpdateFrictionBounceContacts();
}

void SurfaceEffector2D::SetUseBounce(bool use)
{
    m_UseBounce = use;
    UpdateFrictionBounceContacts();
}

void SurfaceEffector2D::BeginContactCallback(EffectorContact& record)
{
    // Box2D gives a new contact the mixed values, so only a switched-off property needs writing
    // here.
    if (!m_UseFriction)
        record.contact->SetFriction(0.0f);
    if (!m_UseBounce)
        record.contact->SetRestitution(0.0f);
}

void SurfaceEffector2D::UpdateFrictionBounceContacts()
{
    for (const EffectorContact& record : m_Contacts)
    {
        b2Contact* contact = record.contact;
        // Both values are worked out again whichever flag changed. This replaces any friction or
        // restitution set on the contact by other code.
        contact->SetFriction(m_UseFriction ? MixedFriction(contact) : 0.0f);
        contact->SetRestitution(m_UseBounce ? MixedRestitution(contact) : 0.0f);
    }
}

void SurfaceEffector2D::ContactUpdateCallback(float)
{
    for (const EffectorContact& record : m_Contacts)
    {
        b2WorldManifold manifold;
        b2Vec2 normal;
        // A trigger's contact has no points and so no surface to drive along.
        if (!ContactNormal(record, manifold, normal))
            continue;
        // Drawn for each contact, unlike the area and point kinds, so bodies on the same surface
        // may be driven at different speeds. The draw comes before the body type is tested, so
        // contacts with other bodies use one up too.
        const float speed = m_Speed + m_SpeedVariation * m_Random.GetFloat();
        b2Body* body = record.otherBody;
        // Static and kinematic bodies have no mass in Box2D, so an impulse would do nothing to
        // them.
        if (body->GetType() != b2_dynamicBody)
            continue;
        const b2Vec2 velocity = body->GetLinearVelocity();
        const float mass = body->GetMass();
        // On level ground, with normal (0, 1), speed 1, scale 0.1 and a mass of 2 at rest, the
        // impulse is (0.2, 0) and adds 0.1 to the velocity; the next step sees a difference of 0.9
        // and adds 0.09. Multiplying by the mass makes heavy and light bodies gain speed alike.
        // The time step plays no part, so more steps per second drive harder.
        const b2Vec2 impulse = (m_ForceScale * mass) * b2Vec2(normal.y * (speed - velocity.x), normal.x * (velocity.y - speed));
        // The first manifold point stands for the whole contact even if there are two. An impulse
        // there can also spin the body, while one at the centre of mass only moves it.
        const b2Vec2 point = m_UseContactForce ? manifold.points[0] : body->GetWorldCenter();
        body->ApplyLinearImpulse(impulse, point, true);
    }
}
