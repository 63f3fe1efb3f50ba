/*
 * Turns Box2D contacts and sensor overlaps into one record per collider pair, and the records into
 * enter, stay and exit messages for both sides. Solid contacts arrive through BeginContact,
 * PreSolve and EndContact; sensor pairs are found by UpdateSensorContacts, which compares each
 * pass with the one before. Both paths lead to BeginPair and EndPair, which count touching
 * contacts and set the record's mode. ReportCollisions then advances or drops the records and
 * sends messages from copies. m_RecordsOf lists the record keys per collider and per body and has
 * to change together with m_Records.
 */
#include <algorithm>
#include <functional>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
Collider2D* ColliderOf(const b2Fixture* fixture)
{
    return fixture != nullptr ? reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer) : nullptr;
}

bool ActiveAndEnabled(const Collider2D* collider)
{
    if (collider == nullptr || !collider->GetEnabled())
        return false;
    Vezod::GameObject* gameObject = collider->GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive();
}

bool NamesCollider(const Collision2D& record, const Collider2D* collider)
{
    return record.m_Collider == collider || record.m_OtherCollider == collider;
}

bool NamesRigidbody(const Collision2D& record, const Rigidbody2D* body)
{
    return record.m_Rigidbody == body || record.m_OtherRigidbody == body;
}

// A body's velocity at a world point.
b2Vec2 PointVelocity(const b2Body* body, const b2Vec2& point)
{
    // Linear velocity plus spin times the arm from the centre of mass, the arm turned a quarter
    // left. With v = (1, 0), w = 2 and a point 3 to the right of the centre, the result is (1 - 2
    // * 0, 0 + 2 * 3) = (1, 6).
    const b2Vec2 v = body->GetLinearVelocity();
    const float w = body->GetAngularVelocity();
    const b2Vec2 c = body->GetWorldCenter();
    return b2Vec2(v.x - w * (point.y - c.y), v.y + w * (point.x - c.x));
}

// Falls back to the ground body when there is no rigidbody or it has no simulation body, so
// PreSolve needs no special case.
const b2Body* SimulationBodyOf(const Collider2D* collider)
{
    Rigidbody2D* body = collider != nullptr ? collider->GetRigidbody() : nullptr;
    if (body != nullptr && body->GetBody() != nullptr)
        return body->GetBody();
    return GetPhysicsGroundBody2D();
}

// The library's own contact update (protected in b2Contact), reached through a
// pointer to member formed in a derived class. The sensor pass runs it so that
// a trigger's begin and end reach the effectors in the step whose solve made
// them, and so that the library's touching flag agrees with what the effectors
// hold: a contact destroyed later (a fixture or body removed, a refilter, a
// teleport out of the broad-phase pair) then ends through EndContact as every
// touching contact does, and no effector keeps a record of a freed contact.
struct ContactUpdate : b2Contact
{
    static void Run(b2Contact* contact, b2ContactListener* listener)
    {
        void (b2Contact::*update)(b2ContactListener*) = &ContactUpdate::Update;
        (contact->*update)(listener);
    }
};

// The library's contact factory (protected in b2Contact), for the sensor pairs
// the library never makes a contact for. The contact is of the kind the
// library would make (ours for chains), never enters the world's list and is
// never updated: it stands for the pair in the effectors' records, which find
// and remove records by contact, and in what their callbacks ask of a contact
// (a sensor pair has no manifold points).
struct ContactFactory : b2Contact
{
    static b2Contact* Make(b2Fixture* a, int32 childA, b2Fixture* b, int32 childB, b2BlockAllocator* allocator)
    {
        return Create(a, childA, b, childB, allocator);
    }
    static void Free(b2Contact* contact, b2BlockAllocator* allocator) { Destroy(contact, allocator); }
};
}  // namespace

CollisionListener2D::CollisionListener2D() = default;
CollisionListener2D::~CollisionListener2D() = default;

// Child indices count because a chain can hold several pairs with the same fixture. Swapping the
// fixtures generally gives another hash, so a pair has to be presented in the same order in every
// pass.
size_t CollisionListener2D::SensorPairHash::operator()(const SensorPairKey& key) const
{
    size_t hash = std::hash<const void*>()(key.fixtureA);
    hash = hash * 31u + std::hash<const void*>()(key.fixtureB);
    return hash * 31u + static_cast<size_t>(key.childA) * 7u + static_cast<size_t>(key.childB);
}

CollisionListener2D::SensorPairKey CollisionListener2D::MakeSensorKey(b2Fixture* a, int32_t childA, b2Fixture* b, int32_t childB)
{
    return SensorPairKey{a, childA, b, childB};
}

// ---------------------------------------------------------------------------
// Box2D's callbacks (non-sensor contacts)

void CollisionListener2D::BeginContact(b2Contact* contact)
{
    // The effectors hear every contact first (a platform may switch it off).
    Effector2D::BeginContact(contact);
    // Sensor pairs get their records from VisitSensorPair in the sensor pass. Letting them through
    // here too would count the same overlap twice.
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
        return;
    BeginPair(contact->GetFixtureA(), contact->GetFixtureB(), contact->IsEnabled());
}

void CollisionListener2D::EndContact(b2Contact* contact)
{
    Effector2D::EndContact(contact);
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
        return;
    // The list holds bare addresses, and the library may give a freed contact's memory to a new
    // one. An entry left behind would keep that unrelated contact disabled.
    m_KeepDisabled.erase(std::remove(m_KeepDisabled.begin(), m_KeepDisabled.end(), contact), m_KeepDisabled.end());
    contact->SetEnabled(true);
    EndPair(contact->GetFixtureA(), contact->GetFixtureB());
}

// Settles whether a touching solid contact acts in this step, then stores that and the contact
// geometry in the pair's record. With several contacts in one pair, the last one visited
// overwrites the others' data.
void CollisionListener2D::PreSolve(b2Contact* contact, const b2Manifold*)
{
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    auto found = m_Records.find(MakeColliderPairKey(a, b));
    // The library enables a contact again at every update, so one marked by SetKeepDisabled has to
    // be switched off here in each step. The effectors are not asked about it.
    if (IsKeepDisabled(contact))
        contact->SetEnabled(false);
    else
        Effector2D::PreSolveContact(contact);
    if (found == m_Records.end())
        return;
    Collision2D& record = found->second;
    record.m_Enabled = contact->IsEnabled();
    if (record.m_ContactMode != Collision2D::Enter && record.m_ContactMode != Collision2D::Stay && record.m_ContactMode != Collision2D::Recreating)
        return;
    const b2Manifold* manifold = contact->GetManifold();
    record.m_ContactCount = manifold->pointCount;
    const b2Fixture* fixtureA = contact->GetFixtureA();
    const b2Fixture* fixtureB = contact->GetFixtureB();
    record.m_ContactManifold.Initialize(manifold, fixtureA->GetBody()->GetTransform(), fixtureA->GetShape()->m_radius,
                                        fixtureB->GetBody()->GetTransform(), fixtureB->GetShape()->m_radius);
    // The library calls PreSolve only for touching contacts, so the manifold has a first point.
    // The result is b's velocity minus a's: a at rest and b falling at 5 gives (0, -5).
    const b2Vec2 point = record.m_ContactManifold.points[0];
    const b2Vec2 relative = PointVelocity(SimulationBodyOf(b), point) - PointVelocity(SimulationBodyOf(a), point);
    record.m_RelativeVelocity = Vector2f(relative.x, relative.y);
}

// ---------------------------------------------------------------------------
// Records

void CollisionListener2D::BeginPair(b2Fixture* fixtureA, b2Fixture* fixtureB, bool enabled)
{
    // Counts a new touching contact into the pair's record, or starts the record. A collider with
    // several shapes or chain edges can touch the other through several contacts at once, and
    // together they make a single pair with a single enter.
    Collider2D* a = ColliderOf(fixtureA);
    Collider2D* b = ColliderOf(fixtureB);
    auto found = m_Records.find(MakeColliderPairKey(a, b));
    int mode = Collision2D::Enter;
    bool reported = false;
    if (found != m_Records.end())
    {
        Collision2D& record = found->second;
        record.m_Enabled = enabled;
        // The pair is already live, so only the count grows. Two contacts give 1, then 2, and
        // EndPair has to bring it back to 0 before the pair ends.
        if (record.m_ContactMode == Collision2D::Enter || record.m_ContactMode == Collision2D::Stay)
        {
            ++record.m_TouchingContacts;
            return;
        }
        // A pair waiting for new contacts goes on as Stay with m_Reported carried over, which
        // spares the receivers an exit and a second enter. If no contact returns, ReportCollisions
        // turns it into an exit.
        if (record.m_ContactMode == Collision2D::Recreating)
        {
            mode = Collision2D::Stay;
            reported = record.m_Reported;
        }
    }
    else
    {
        found = m_Records.emplace(MakeColliderPairKey(a, b), Collision2D()).first;
    }
    Collision2D& record = found->second;
    // A record made again keeps its index entries unless its bodies changed.
    const bool indexed = record.m_Collider != nullptr || record.m_OtherCollider != nullptr;
    Rigidbody2D* const oldBody = record.m_Rigidbody;
    Rigidbody2D* const oldOtherBody = record.m_OtherRigidbody;
    record = Collision2D();
    record.m_Rigidbody = a != nullptr ? a->GetRigidbody() : nullptr;
    record.m_OtherRigidbody = b != nullptr ? b->GetRigidbody() : nullptr;
    record.m_Collider = a;
    record.m_OtherCollider = b;
    record.m_TouchingContacts = 1;
    record.m_Trigger = fixtureA->IsSensor() || fixtureB->IsSensor();
    record.m_Enabled = enabled;
    record.m_ContactMode = mode;
    record.m_Reported = reported;
    if (!indexed)
    {
        IndexRecord(found->first, record, true);
    }
    else if (oldBody != record.m_Rigidbody || oldOtherBody != record.m_OtherRigidbody)
    {
        // Only the bodies differ, so a copy carrying the old ones takes the key out of their
        // lists. A key left there would outlive its record, and DestroyRigidbodyCollisions looks
        // keys up without a test for a miss.
        Collision2D old = record;
        old.m_Rigidbody = oldBody;
        old.m_OtherRigidbody = oldOtherBody;
        IndexRecord(found->first, old, false);
        IndexRecord(found->first, record, true);
    }
}

// Takes one contact off the pair and settles its fate when the last one goes. Shapes that parted
// lead to Exit; a collider switched off leads to None, which ReportCollisions drops without a
// message.
void CollisionListener2D::EndPair(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    Collider2D* a = ColliderOf(fixtureA);
    Collider2D* b = ColliderOf(fixtureB);
    auto found = m_Records.find(MakeColliderPairKey(a, b));
    // A record already dropped (its collider deactivated) ends as nothing.
    if (found == m_Records.end())
        return;
    Collision2D& record = found->second;
    if (--record.m_TouchingContacts > 0)
        return;
    if (ActiveAndEnabled(a) && ActiveAndEnabled(b))
    {
        // Recreating is left alone so that BeginPair can still pick the pair up before the next
        // report.
        if (record.m_ContactMode == Collision2D::None || record.m_ContactMode == Collision2D::Recreating)
            return;
        // A pair that began and ended between two reports has sent no enter yet, so it disappears
        // without enter or exit.
        if (record.m_Reported)
            record.m_ContactMode = Collision2D::Exit;
        else
            EraseRecord(found);
        return;
    }
    record.m_ContactMode = Collision2D::None;
}

// Works in two passes: the first moves each record's mode on and copies what is to be told, the
// second sends. Receivers may end or erase records, and no iterator into m_Records is held by
// then.
void CollisionListener2D::ReportCollisions()
{
    m_Reports.clear();
    for (auto it = m_Records.begin(); it != m_Records.end();)
    {
        Collision2D& record = it->second;
        switch (record.m_ContactMode)
        {
            case Collision2D::None:
                it = EraseRecord(it);
                continue;
            case Collision2D::Exit:
                m_Reports.push_back(record);
                it = EraseRecord(it);
                continue;
            case Collision2D::Recreating:
                record.m_ContactMode = Collision2D::Exit;
                m_Reports.push_back(record);
                it = EraseRecord(it);
                continue;
            default:
            {
                record.m_Reported = true;
                // A resting pair is silent only when both sides have a rigidbody and both sleep;
                // against a collider with no rigidbody, stay goes on being sent. An Enter is
                // copied even when both sleep.
                const bool bothAsleep = record.m_ContactMode == Collision2D::Stay && record.m_Rigidbody != nullptr &&
                                        record.m_OtherRigidbody != nullptr && record.m_Rigidbody->IsSleeping() &&
                                        record.m_OtherRigidbody->IsSleeping();
                if (!bothAsleep)
                    m_Reports.push_back(record);
                // The copy above was taken first, so it still says Enter while the record already
                // says Stay for the next step.
                record.m_ContactMode = Collision2D::Stay;
                ++it;
                continue;
            }
        }
    }

    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    const bool changeStops = settings != nullptr && settings->GetChangeStopsCallbacks();
    // Callbacks may end records (the copies then turn None) but never add
    // copies, so the array keeps its storage while it is walked by index.
    for (size_t i = 0; i < m_Reports.size(); ++i)
    {
        const int mode = m_Reports[i].m_ContactMode;
        if (mode == Collision2D::None)
            continue;
        const bool trigger = m_Reports[i].m_Trigger;
        const MessageIdentifier& message = mode == Collision2D::Enter
                                               ? (trigger ? kTriggerEnter2D : kCollisionEnter2D)
                                               : (mode == Collision2D::Exit ? (trigger ? kTriggerExit2D : kCollisionExit2D)
                                                                            : (trigger ? kTriggerStay2D : kCollisionStay2D));
        Vezod::Component* recipients[4];
        recipients[0] = m_Reports[i].m_Rigidbody;
        recipients[1] = m_Reports[i].m_Collider;
        // A game object that carries both the body and the collider hears the message once,
        // through the body. When the collider sits on another object, both objects hear it.
        if (m_Reports[i].m_Rigidbody != nullptr && m_Reports[i].m_Collider != nullptr &&
            m_Reports[i].m_Rigidbody->GetGameObjectPtr() == m_Reports[i].m_Collider->GetGameObjectPtr())
            recipients[1] = nullptr;
        recipients[2] = m_Reports[i].m_OtherRigidbody;
        recipients[3] = m_Reports[i].m_OtherCollider;
        if (m_Reports[i].m_OtherRigidbody != nullptr && m_Reports[i].m_OtherCollider != nullptr &&
            m_Reports[i].m_OtherRigidbody->GetGameObjectPtr() == m_Reports[i].m_OtherCollider->GetGameObjectPtr())
            recipients[3] = nullptr;
        bool sentAny = false;
        for (int r = 0; r < 4; ++r)
        {
            if (recipients[r] == nullptr || recipients[r]->GetGameObjectPtr() == nullptr)
                continue;
            if (sentAny && changeStops &&
                (m_Reports[i].m_ContactMode == Collision2D::None || m_Reports[i].m_ContactMode == Collision2D::Recreating))
                break;
            const bool firstSide = r < 2;
            MessageData data;
            if (trigger)
            {
                data.SetPointer(firstSide ? m_Reports[i].m_OtherCollider : m_Reports[i].m_Collider, kCollider2DClassID);
            }
            else
            {
                // Both sides get a pointer to the same copy, so the flag is set afresh before each
                // send. The pointer serves only during the report, as the array is emptied
                // afterwards.
                m_Reports[i].m_Flipped = firstSide;
                data.SetPointer(&m_Reports[i], kMessageParameterCollision2D);
            }
            sentAny = true;
            recipients[r]->SendMessageAny(message, data);
        }
    }
    // Emptied, its storage kept for the next step's copies.
    m_Reports.clear();
}

// Keeps m_RecordsOf in step with m_Records: a key listed under an owner must have a record,
// because SetColliderCollisions and the destroy methods use the looked-up record unchecked.
void CollisionListener2D::IndexRecord(const ColliderPairKey& key, const Collision2D& record, bool add)
{
    const void* owners[4] = {key.first, key.second, record.m_Rigidbody, record.m_OtherRigidbody};
    for (int i = 0; i < 4; ++i)
    {
        // Skips null owners and repeats. For two colliders on one body the owners are {A, B, R,
        // R}, and R lists the key once. Listed twice, DestroyRigidbodyCollisions would try to
        // erase the same record again.
        if (owners[i] == nullptr || std::find(owners, owners + i, owners[i]) != owners + i)
            continue;
        std::vector<ColliderPairKey>& keys = m_RecordsOf[owners[i]];
        if (add)
        {
            keys.push_back(key);
            continue;
        }
        // An emptied list stays (records come and go all the time in a heap);
        // its owner's entry goes when the owner does.
        auto found = std::find(keys.begin(), keys.end(), key);
        if (found != keys.end())
        {
            *found = keys.back();
            keys.pop_back();
        }
    }
}

// Records leave m_Records only through here, so that no key stays behind in the index. The index
// goes first, as it reads the key and bodies that the erase frees.
CollisionListener2D::RecordMap::iterator CollisionListener2D::EraseRecord(RecordMap::iterator record)
{
    IndexRecord(record->first, record->second, false);
    return m_Records.erase(record);
}

// Returns a copy because the destroy methods erase records while walking it, and each erase takes
// a key out of the stored list.
std::vector<ColliderPairKey> CollisionListener2D::RecordsOf(const void* owner) const
{
    auto found = m_RecordsOf.find(owner);
    return found != m_RecordsOf.end() ? found->second : std::vector<ColliderPairKey>();
}

// Records already None stay None, so a dropped pair is not revived. Copies waiting in m_Reports
// become None whatever the mode, which cancels their messages when this is called from a callback.
void CollisionListener2D::SetColliderCollisions(Collider2D* collider, Collision2D::ContactMode mode)
{
    auto found = m_RecordsOf.find(collider);
    if (found != m_RecordsOf.end())
    {
        for (const ColliderPairKey& key : found->second)
        {
            Collision2D& record = m_Records.find(key)->second;
            if (record.m_ContactMode != Collision2D::None)
                record.m_ContactMode = mode;
        }
    }
    for (Collision2D& copy : m_Reports)
    {
        if (NamesCollider(copy, collider))
            copy.m_ContactMode = Collision2D::None;
    }
}

void CollisionListener2D::DestroyColliderCollisions(Collider2D* collider)
{
    for (const ColliderPairKey& key : RecordsOf(collider))
        EraseRecord(m_Records.find(key));
    m_RecordsOf.erase(collider);
    for (Collision2D& copy : m_Reports)
    {
        if (NamesCollider(copy, collider))
            copy.m_ContactMode = Collision2D::None;
    }
}

// The body's own list is erased after its records, since IndexRecord would otherwise create it
// again as an empty one.
void CollisionListener2D::DestroyRigidbodyCollisions(Rigidbody2D* body)
{
    for (const ColliderPairKey& key : RecordsOf(body))
        EraseRecord(m_Records.find(key));
    m_RecordsOf.erase(body);
    for (Collision2D& copy : m_Reports)
    {
        if (NamesRigidbody(copy, body))
        {
            copy.m_ContactMode = Collision2D::None;
            // The copy must not reach the body once it is gone.
            if (copy.m_Rigidbody == body)
                copy.m_Rigidbody = nullptr;
            if (copy.m_OtherRigidbody == body)
                copy.m_OtherRigidbody = nullptr;
        }
    }
}

bool CollisionListener2D::IsTouching(Collider2D* a, Collider2D* b) const
{
    if (a == b)
        return false;
    auto found = m_Records.find(MakeColliderPairKey(a, b));
    return found != m_Records.end() && found->second.m_Enabled;
}

bool CollisionListener2D::IsTouchingLayers(Collider2D* collider, int layerMask) const
{
    for (const auto& entry : m_Records)
    {
        if (!entry.second.m_Enabled)
            continue;
        const Collider2D* other = entry.first.first == collider ? entry.first.second : (entry.first.second == collider ? entry.first.first : nullptr);
        if (other == nullptr || other->GetGameObjectPtr() == nullptr)
            continue;
        // The layer picks one bit: layer 9 tests 1 << 9 = 512, so a mask of 512 matches it and 256
        // does not.
        if ((static_cast<uint32_t>(layerMask) & (1u << (other->GetGameObject().GetLayer() % 32))) != 0)
            return true;
    }
    return false;
}

// Switches the contact off now and, through PreSolve, in each later step until the contact ends.
void CollisionListener2D::SetKeepDisabled(b2Contact* contact)
{
    if (!IsKeepDisabled(contact))
        m_KeepDisabled.push_back(contact);
    contact->SetEnabled(false);
}

bool CollisionListener2D::IsKeepDisabled(b2Contact* contact) const
{
    return std::find(m_KeepDisabled.begin(), m_KeepDisabled.end(), contact) != m_KeepDisabled.end();
}

// ---------------------------------------------------------------------------
// Sensor pairs

void CollisionListener2D::VisitSensorPair(b2Fixture* a, int32_t childA, b2Fixture* b, int32_t childB, bool ownContact)
{
    // A pair that no longer overlaps keeps its old stamp, and UpdateSensorContacts then ends it.
    if (!b2TestOverlap(a->GetShape(), childA, b->GetShape(), childB, a->GetBody()->GetTransform(), b->GetBody()->GetTransform()))
        return;
    const SensorPairKey key = MakeSensorKey(a, childA, b, childB);
    auto found = m_SensorPairs.find(key);
    if (found != m_SensorPairs.end())
    {
        found->second.pass = m_SensorPass;
        return;
    }
    // A zone on a static or kinematic body acts on kinematic bodies too (drag
    // slows them): the effectors hear this pair's begin as they hear the
    // library's, through a contact of its own.
    b2Contact* contact = ownContact ? ContactFactory::Make(a, childA, b, childB, &m_ContactAllocator) : nullptr;
    // The contact is null when the library owns one: the effectors hear that contact's begin and
    // end through the library's update, and EndSensorPair must neither repeat the end nor free it.
    m_SensorPairs.emplace(key, SensorPair{m_SensorPass, contact});
    if (contact != nullptr)
        Effector2D::BeginContact(contact);
    BeginPair(a, b, true);
}

// Undoes VisitSensorPair. The effectors must hear the end before the contact is freed, because
// they find their records by it. Both fixtures still have to exist, as EndPair reads their
// colliders.
void CollisionListener2D::EndSensorPair(b2Fixture* a, b2Fixture* b, b2Contact* contact)
{
    if (contact != nullptr)
    {
        Effector2D::EndContact(contact);
        m_KeepDisabled.erase(std::remove(m_KeepDisabled.begin(), m_KeepDisabled.end(), contact), m_KeepDisabled.end());
        ContactFactory::Free(contact, &m_ContactAllocator);
    }
    EndPair(a, b);
}

// Finds partners for one child shape of a sensor on a static or kinematic body. The library
// reports a fixture once per child proxy, so a chain may come up several times; the repeats only
// refresh the stamp in VisitSensorPair.
class SensorQuery : public b2QueryCallback
{
public:
    SensorQuery(CollisionListener2D& listener, ContactFilter2D& filter, b2Fixture* sensor, int32_t child)
        : m_Listener(listener), m_Filter(filter), m_Sensor(sensor), m_Child(child)
    {
    }

    bool ReportFixture(b2Fixture* other) override
    {
        const b2Body* body = other->GetBody();
        // Pairs with a dynamic body are the library's own contacts.
        if (body == m_Sensor->GetBody() || body->GetType() == b2_dynamicBody || !body->IsEnabled())
            return true;
        if (body->GetType() == b2_staticBody && m_Sensor->GetBody()->GetType() == b2_staticBody)
            return true;
        // Two sensors meet once, from the one with the lower address.
        if (other->IsSensor() && other < m_Sensor)
            return true;
        // The library asks its filter only for pairs it makes itself, so this pair has to ask
        // here.
        if (!m_Filter.ShouldCollide(m_Sensor, other))
            return true;
        const b2AABB& box = m_Sensor->GetAABB(m_Child);
        for (int32 child = 0; child < other->GetShape()->GetChildCount(); ++child)
        {
            if (b2TestOverlap(box, other->GetAABB(child)))
                m_Listener.VisitSensorPair(m_Sensor, m_Child, other, child, true);
        }
        return true;
    }

private:
    CollisionListener2D& m_Listener;
    ContactFilter2D& m_Filter;
    b2Fixture* m_Sensor;
    int32_t m_Child;
};

// Works as mark and sweep: a new pass number, a stamp on each pair still overlapping, then an end
// for those with an older stamp. A pair stamped 7 and not seen in pass 8 ends in pass 8.
void CollisionListener2D::UpdateSensorContacts(b2World& world)
{
    ++m_SensorPass;
    for (b2Contact* contact = world.GetContactList(); contact != nullptr; contact = contact->GetNext())
    {
        b2Fixture* a = contact->GetFixtureA();
        b2Fixture* b = contact->GetFixtureB();
        if (!contact->IsEnabled() || (!a->IsSensor() && !b->IsSensor()))
            continue;
        // A sensor's update only tests the overlap and calls begin or end; the
        // effectors hear them through BeginContact and EndContact.
        ContactUpdate::Run(contact, this);
        VisitSensorPair(a, contact->GetChildIndexA(), b, contact->GetChildIndexB(), false);
    }
    // The library never pairs two bodies that are not dynamic; their sensor
    // overlaps are found here.
    for (b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body->GetType() == b2_dynamicBody || !body->IsEnabled())
            continue;
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
        {
            if (!fixture->IsSensor())
                continue;
            for (int32 child = 0; child < fixture->GetShape()->GetChildCount(); ++child)
            {
                SensorQuery query(*this, g_Physics2DState->contactFilter, fixture, child);
                world.QueryAABB(&query, fixture->GetAABB(child));
            }
        }
    }
    for (auto it = m_SensorPairs.begin(); it != m_SensorPairs.end();)
    {
        if (it->second.pass == m_SensorPass)
        {
            ++it;
            continue;
        }
        b2Fixture* a = it->first.fixtureA;
        b2Fixture* b = it->first.fixtureB;
        b2Contact* contact = it->second.contact;
        it = m_SensorPairs.erase(it);
        EndSensorPair(a, b, contact);
    }
}

// Ends the fixture's sensor pairs at once instead of at the next pass, since the keys hold bare
// pointers. It must run while the fixture still exists, because EndPair reads the collider from
// it.
void CollisionListener2D::ForgetFixture(b2Fixture* fixture)
{
    for (auto it = m_SensorPairs.begin(); it != m_SensorPairs.end();)
    {
        if (it->first.fixtureA != fixture && it->first.fixtureB != fixture)
        {
            ++it;
            continue;
        }
        b2Fixture* a = it->first.fixtureA;
        b2Fixture* b = it->first.fixtureB;
        b2Contact* contact = it->second.contact;
        it = m_SensorPairs.erase(it);
        EndSensorPair(a, b, contact);
    }
}
