/*
 * Shared base of the 2D effectors: it turns each Box2D contact into a record seen from the
 * effector's side and passes it to the effector of either collider. A contact goes through the
 * filter first, then begin, pre-solve and end, and each of these looks at both colliders because
 * either one, or both, may be used by an effector. Records are kept only for kinds with per-step
 * updates; they hold raw Box2D pointers, so every ending contact has to reach EndContact. A
 * changed mask takes effect by asking the colliders to recalculate their contacts. The list of
 * live effectors is unlocked and belongs to the main thread.
 */
#include "Runtime/Physics2D/Effector2D.h"

#include <algorithm>
#include <vector>

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(Effector2D, kObjectClassAbstract)

namespace
{
// Passed with both of this class's own fields, but not with those that Super transfers.
constexpr TransferMetaFlags kEffectorFieldFlag = static_cast<TransferMetaFlags>(1);
// The awake-mode bit of an object rebuilt by its owner.
constexpr int kEffectorAwakeRecreateBit = 0x10;

// Every live effector. A contact's records are removed from each effector
// that holds one: a collider's cache can move to a second effector added to
// its object, and the first must not keep records of contacts Box2D frees.
std::vector<Effector2D*>& LiveEffectors()
{
    // Built on first use, so the list exists before the first constructor adds to it, whatever the
    // order of static initialisation.
    static std::vector<Effector2D*> s_Effectors;
    return s_Effectors;
}

Collider2D* EffectorColliderOf(b2Fixture* fixture)
{
    // The fixture's user data holds the collider's address as an integer. Zero becomes a null
    // collider, which the Process functions below test for.
    return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}

// Sorts the contact's A and B sides into the effector's own and the other. With colliderIsB true,
// fixture B and its child index become the effector's, fixture A's become the other's, and
// colliderIsA is false, which later tells ContactNormal to flip the normal.
Effector2D::EffectorContact MakeRecord(bool colliderIsB, Collider2D* collider, Collider2D* other, b2Contact* contact)
{
    Effector2D::EffectorContact record;
    b2Fixture* own = colliderIsB ? contact->GetFixtureB() : contact->GetFixtureA();
    b2Fixture* theirs = colliderIsB ? contact->GetFixtureA() : contact->GetFixtureB();
    record.effectorCollider = collider;
    record.effectorFixture = own;
    record.effectorBody = own->GetBody();
    record.effectorChildIndex = colliderIsB ? contact->GetChildIndexB() : contact->GetChildIndexA();
    record.otherCollider = other;
    record.otherFixture = theirs;
    record.otherBody = theirs->GetBody();
    record.otherChildIndex = colliderIsB ? contact->GetChildIndexA() : contact->GetChildIndexB();
    record.contact = contact;
    record.colliderIsA = !colliderIsB;
    return record;
}
}  // namespace

void RegisterClass_Effector2D()
{
    RegisterInitializeClassCallback(kEffector2DClassID, &Effector2D::RegisterClass, nullptr, nullptr, nullptr);
}

Effector2D::Effector2D(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Contacts(kMemPhysics2D), m_UseColliderMask(true)
{
    // All 32 bits set: every layer is let through until a mask is chosen.
    m_ColliderMask.m_Bits = 0xFFFFFFFFu;
    LiveEffectors().push_back(this);
}

Effector2D::~Effector2D()
{
    // Unconditional, unlike RemoveFromManager: UseContactUpdate is pure virtual here and the
    // derived part is already destroyed, so it can't be asked. The manager therefore also gets
    // this call for effectors that were never added to it.
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->RemoveEffectorUpdates(this);
    std::vector<Effector2D*>& live = LiveEffectors();
    // Without this, EndContact would call into a destroyed effector.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

template<class TransferFunction>
void Effector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_UseColliderMask, "m_UseColliderMask", kEffectorFieldFlag);
    // Pads after the single-byte flag so the mask starts aligned. The order of these calls is the
    // stored layout, so moving one changes how existing data is read.
    transfer.Align();
    transfer.Transfer(m_ColliderMask, "m_ColliderMask", kEffectorFieldFlag);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Effector2D)

void Effector2D::Reset()
{
    Super::Reset();
    m_UseColliderMask = true;
    m_ColliderMask.m_Bits = 0xFFFFFFFFu;
}

void Effector2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    const int bits = static_cast<int>(mode);
    // The default mode is compared as a whole value, while the other two are tested as bits that
    // may be combined with more.
    if (bits == kDefaultAwakeFromLoad || (bits & kInstantiateOrCreateFromCodeAwakeFromLoad) != 0 || (bits & kEffectorAwakeRecreateBit) != 0)
        RecalculateContacts();
}

void Effector2D::MainThreadCleanup()
{
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->RemoveEffectorUpdates(this);
    Super::MainThreadCleanup();
}

void Effector2D::AddToManager()
{
    // The kinds answer with a constant, so adding and removing agree for the life of the object.
    if (!UseContactUpdate())
        return;
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->AddEffectorUpdates(this);
}

void Effector2D::RemoveFromManager()
{
    if (!UseContactUpdate())
        return;
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->RemoveEffectorUpdates(this);
}

void Effector2D::SetUseColliderMask(bool use)
{
    m_UseColliderMask = use;
    RecalculateContacts();
}

void Effector2D::SetColliderMask(int mask)
{
    // A plain reinterpretation of the bits: -1 selects all 32 layers, 0 selects none.
    m_ColliderMask.m_Bits = static_cast<uint32_t>(mask);
    RecalculateContacts();
}

void Effector2D::RecalculateContacts()
{
    // A disabled effector leaves its colliders' contacts as they are, so a mask set meanwhile is
    // only stored by this call.
    if (!GetEnabled())
        return;
    Vezod::GameObject* object = GetGameObjectPtr();
    if (object == nullptr)
        return;
    // Gathered first: re-filtering touches no component list, but the
    // colliders are visited as they stood when asked.
    std::vector<Collider2D*> colliders;
    for (int i = 0; i < object->GetComponentCount(); ++i)
    {
        Vezod::Component* component = object->GetComponentPtrAtIndex(i);
        if (component != nullptr && component->IsDerivedFrom(kCollider2DClassID))
            colliders.push_back(static_cast<Collider2D*>(component));
    }
    for (Collider2D* collider : colliders)
    {
        // Colliders that are disabled, not marked for the effector or without shapes are passed
        // over.
        if (collider->GetEnabled() && collider->GetUsedByEffector() && collider->GetShapeCount() > 0)
            collider->RecalculateContacts();
    }
}

void Effector2D::RemoveContact(b2Contact* contact)
{
    for (auto it = m_Contacts.begin(); it != m_Contacts.end(); ++it)
    {
        // Matched by address alone. The function returns right after the erase, so the loop never
        // goes on with an iterator into the changed array. A contact that isn't held is no error;
        // EndContact relies on that, as it asks every live effector.
        if (it->contact == contact)
        {
            m_Contacts.erase(it);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// The world's contacts

void Effector2D::BeginContact(b2Contact* contact)
{
    Collider2D* a = EffectorColliderOf(contact->GetFixtureA());
    Collider2D* b = EffectorColliderOf(contact->GetFixtureB());
    // Two colliders may each have an effector, so each side gets its own turn with the roles
    // swapped.
    ProcessBeginContact(false, a, b, contact);
    ProcessBeginContact(true, b, a, contact);
}

void Effector2D::ProcessBeginContact(bool colliderIsB, Collider2D* collider, Collider2D* other, b2Contact* contact)
{
    if (collider == nullptr || !collider->GetUsedByEffector())
        return;
    Effector2D* effector = collider->GetEffector();
    if (effector == nullptr)
        return;
    EffectorContact record = MakeRecord(colliderIsB, collider, other, contact);
    // Recorded while disabled too, so that enabling again acts on what still
    // touches.
    if (effector->UseContactUpdate())
        effector->m_Contacts.push_back(record);
    // The callback gets the local record, not the stored copy, so changes it makes to the fields
    // don't reach m_Contacts.
    if (effector->GetEnabled())
        effector->BeginContactCallback(record);
}

void Effector2D::PreSolveContact(b2Contact* contact)
{
    Collider2D* a = EffectorColliderOf(contact->GetFixtureA());
    Collider2D* b = EffectorColliderOf(contact->GetFixtureB());
    ProcessPreSolveContact(false, a, b, contact);
    ProcessPreSolveContact(true, b, a, contact);
}

void Effector2D::ProcessPreSolveContact(bool colliderIsB, Collider2D* collider, Collider2D* other, b2Contact* contact)
{
    if (collider == nullptr || !collider->GetUsedByEffector())
        return;
    Effector2D* effector = collider->GetEffector();
    // Nothing is recorded at this stage, so a disabled effector can be left before the record is
    // built.
    if (effector == nullptr || !effector->GetEnabled())
        return;
    EffectorContact record = MakeRecord(colliderIsB, collider, other, contact);
    effector->PreSolveContactCallback(record);
}

void Effector2D::EndContact(b2Contact* contact)
{
    // Every holder, not only the colliders' cached effectors (see LiveEffectors).
    for (Effector2D* effector : LiveEffectors())
        effector->RemoveContact(contact);
}

void Effector2D::ProcessEndContact(Collider2D* collider, b2Contact* contact)
{
    if (collider != nullptr && collider->GetEffector() != nullptr)
        collider->GetEffector()->RemoveContact(contact);
}

bool Effector2D::CheckEffectorColliderMask(Collider2D* a, Collider2D* b)
{
    if (!a->GetEnabled() || !b->GetEnabled())
        return false;
    // Both sides must agree: an effector on either collider can refuse the pair. A collider not
    // used by an effector has no objection.
    return ProcessCheckEffectorColliderMask(a, b) && ProcessCheckEffectorColliderMask(b, a);
}

bool Effector2D::ProcessCheckEffectorColliderMask(Collider2D* collider, Collider2D* other)
{
    if (!collider->GetUsedByEffector())
        return true;
    Effector2D* effector = collider->GetEffector();
    // A collider marked for an effector but with none cached touches nothing at all.
    if (effector == nullptr || effector->IgnoreContacts())
        return false;
    Vezod::GameObject* object = other->GetGameObjectPtr();
    // The remainder keeps the shift below 32, and a collider without a game object counts as layer
    // 0. Layer 5, for instance, tests bit 0x20.
    const int layer = object != nullptr ? object->GetLayer() % 32 : 0;
    if ((effector->m_ColliderMask.m_Bits & (1u << layer)) == 0)
        return false;
    b2Body* body = other->GetBody();
    // Colliders on static bodies are refused whatever the mask says; one without a body passes.
    return body == nullptr || body->GetType() != b2_staticBody;
}

// ---------------------------------------------------------------------------
// Helpers of the kinds

bool Effector2D::ContactNormal(const EffectorContact& record, b2WorldManifold& manifold, b2Vec2& normal)
{
    const b2Manifold* local = record.contact->GetManifold();
    if (local->pointCount <= 0)
        return false;
    const b2Fixture* fixtureA = record.contact->GetFixtureA();
    const b2Fixture* fixtureB = record.contact->GetFixtureB();
    // The stored manifold is in local coordinates, so both poses and shape radii are needed to get
    // world points and the normal.
    manifold.Initialize(local, fixtureA->GetBody()->GetTransform(), fixtureA->GetShape()->m_radius, fixtureB->GetBody()->GetTransform(),
                        fixtureB->GetShape()->m_radius);
    // Box2D's normal runs from fixture A to fixture B, so it is negated when the effector's
    // collider is B. The manifold itself isn't flipped: callers must use the normal returned here,
    // not manifold.normal.
    normal = record.colliderIsA ? manifold.normal : -manifold.normal;
    return true;
}

b2Vec2 Effector2D::ShapeCenter(b2Fixture* fixture, int32_t child)
{
    b2AABB box;
    // The child index matters for chains, where each segment has its own box. The result is the
    // middle of the box, not the centroid: a triangle (0,0), (3,0), (0,3) gives (1.5, 1.5), while
    // its centroid is (1, 1).
    fixture->GetShape()->ComputeAABB(&box, fixture->GetBody()->GetTransform(), child);
    return box.GetCenter();
}
