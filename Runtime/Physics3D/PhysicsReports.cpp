// The manager's reports: the kit's event callbacks record during fetchResults,
// and the fixed step's delivery stages turn the records into messages (trigger
// enter and exit, trigger stays, collisions, joint breaks).
#include <algorithm>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/Joint.h"
#include "Runtime/Physics3D/PhysicsConversions.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"

namespace
{
// The same three values serve two tests: a trigger record's status is compared for equality, while
// a contact record's events are tested bit by bit, so events of 12 send both an enter and a stay.
constexpr physx::PxU32 kTouchFound = 4;
constexpr physx::PxU32 kTouchPersists = 8;
constexpr physx::PxU32 kTouchLost = 16;
// Caps the points kept for one contact pair and sizes the stack array in onContact; a pair with 20
// points is recorded with 16.
constexpr physx::PxU32 kMaxContactPoints = 16;
// Trigger-pair flags 1 and 2, contact-pair flags 1 and 2, header flags 1 and
// 2: a removed shape or a deleted actor.
constexpr physx::PxU32 kRemovedEither = 3;
constexpr physx::PxU32 kPairHasImpulses = 0x20;
// The bit of GetSupportedMessages that decides, when a pair enters, which of the two trigger maps
// holds it.
constexpr uint32_t kHandlesTriggerStay = 0x200;

// Relies on userData holding the owning Collider. The result can be null, so each user of a record
// checks it before use.
Collider* ColliderOf(const physx::PxShape* shape)
{
    return shape != nullptr ? static_cast<Collider*>(shape->userData) : nullptr;
}

// The order counts: the trigger's serial goes first, then the other shape's. The key follows the
// shapes, not the colliders, so a collider that has been given a shape with another serial no
// longer matches its old entry.
TriggerPairKey KeyOf(const physx::PxShape& trigger, const physx::PxShape& other)
{
    return TriggerPairKey(trigger.getCreationSerial(), other.getCreationSerial());
}

// The game object a side of a pair speaks for: its body's, or its own.
Vezod::GameObject& ReceiverOf(Collider& collider)
{
    Rigidbody* body = collider.GetRigidbody();
    return body != nullptr ? body->GetGameObject() : collider.GetGameObject();
}

// The payload carries the collider's address, not a copy, so the collider has to outlive the
// delivery.
void Send(Vezod::GameObject& receiver, const MessageIdentifier& message, Collider& data)
{
    MessageData payload;
    payload.SetPointer(&data, kColliderClassID);
    receiver.SendMessageAny(message, payload);
}
}  // namespace

// Runs inside fetchResults and sends nothing itself. Ordinary pairs are queued for
// ProcessTriggerEnterExits, while pairs with a removed shape only lose their map entries and cause
// no exit message.
void PhysicsManager::onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count)
{
    for (physx::PxU32 i = 0; i < count; ++i)
    {
        const physx::PxTriggerPair& pair = pairs[i];
        if ((pair.flags & kRemovedEither) != 0)
        {
            if (pair.triggerShape != nullptr && pair.otherShape != nullptr)
            {
                // CopyEnteredPairsToStays leaves the cached entry in place, so a pair can be in
                // both maps and has to be erased from both.
                m_TriggerStayStates.erase(KeyOf(*pair.triggerShape, *pair.otherShape));
                m_TriggerEnterCache.erase(KeyOf(*pair.triggerShape, *pair.otherShape));
            }
            continue;
        }
        m_RecordedTriggers.push_back(RecordedTrigger{static_cast<int>(pair.status), ColliderOf(pair.triggerShape), ColliderOf(pair.otherShape)});
    }
}

// Makes one Collision record per usable pair, with bodies, colliders, points, summed impulse and
// relative velocity, for ProcessContacts to deliver later. Headers or pairs with a removed side
// leave no record.
void PhysicsManager::onContact(const physx::PxContactPairHeader& header, const physx::PxContactPair* pairs, physx::PxU32 count)
{
    if ((header.flags & kRemovedEither) != 0 || count == 0)
        return;
    // A side without a dynamic actor gets a null body; ProcessContacts then sends that side's
    // message through its collider instead.
    auto bodyOf = [](physx::PxRigidActor* actor) -> Object* {
        return actor != nullptr && actor->getType() == physx::PxActorType::eRIGID_DYNAMIC ? static_cast<Rigidbody*>(actor->userData) : nullptr;
    };
    // Anything but a dynamic actor counts as standing still, so a body that moves at (0, -3, 0)
    // onto static ground as actor 0 gives a relative velocity of (0, -3, 0).
    auto velocityOf = [](physx::PxRigidActor* actor) {
        return actor != nullptr && actor->getType() == physx::PxActorType::eRIGID_DYNAMIC
                   ? ToVector3f(static_cast<physx::PxRigidDynamic*>(actor)->getLinearVelocity())
                   : Vector3f(0.0f, 0.0f, 0.0f);
    };
    for (physx::PxU32 i = 0; i < count; ++i)
    {
        const physx::PxContactPair& pair = pairs[i];
        if ((pair.flags & kRemovedEither) != 0)
            continue;
        physx::PxContactPairPoint points[kMaxContactPoints];
        // A pair without contact data, or one from which nothing is extracted, still becomes a
        // record, just with no points and no block space taken.
        const physx::PxU32 extracted = pair.contactCount != 0 ? pair.extractContacts(points, kMaxContactPoints) : 0;
        // Taken before the record is added: with no record left the blocks start over.
        Collision::Contact* contacts = extracted != 0 ? TakeRecordedContacts(extracted) : nullptr;
        m_RecordedCollisions.emplace_back();
        Collision& record = m_RecordedCollisions.back();
        record.events = pair.events;
        record.flipped = false;
        record.body[0] = bodyOf(header.actors[0]);
        record.body[1] = bodyOf(header.actors[1]);
        record.collider[0] = ColliderOf(pair.shapes[0]);
        record.collider[1] = ColliderOf(pair.shapes[1]);
        for (physx::PxU32 p = 0; p < extracted; ++p)
        {
            Collision::Contact& contact = contacts[p];
            contact.collider[0] = record.collider[0];
            contact.collider[1] = record.collider[1];
            contact.point = ToVector3f(points[p].position);
            contact.normal = ToVector3f(points[p].normal);
            // The pair's impulse is the vector sum over its extracted points, so opposite parts
            // cancel; without the flag nothing is added.
            if ((pair.flags & kPairHasImpulses) != 0)
                record.impulse += ToVector3f(points[p].impulse);
        }
        // The record refers to entries in the manager's contact blocks, so these must not be
        // handed out again until the records are cleared.
        if (extracted != 0)
            record.contacts.assign_external(contacts, contacts + extracted);
        record.reserved = Vector3f(0.0f, 0.0f, 0.0f);
        record.relativeVelocity = velocityOf(header.actors[0]) - velocityOf(header.actors[1]);
    }
}

// Hands out a run of contacts from fixed-size blocks by moving a cursor. The blocks never move
// when the list of blocks grows, so pointers given to earlier records stay valid. The count must
// not exceed one block.
Collision::Contact* PhysicsManager::TakeRecordedContacts(size_t count)
{
    static_assert(kContactBlockSize >= kMaxContactPoints, "a record's points fit in one block");
    // No records means nothing refers to the blocks any more, so the cursor returns to the first
    // one. Blocks already allocated are kept and reused in later steps.
    if (m_RecordedCollisions.empty())
    {
        m_ContactBlock = 0;
        m_ContactBlockUsed = 0;
    }
    // A run is never split over two blocks: with 3 entries left and 5 asked for, the 3 stay unused
    // and the run starts the next block.
    if (m_ContactBlock < m_ContactBlocks.size() && m_ContactBlockUsed + count > kContactBlockSize)
    {
        ++m_ContactBlock;
        m_ContactBlockUsed = 0;
    }
    // The cursor is at most one past the last block, as it only advances from an existing one, so
    // adding a single block is enough.
    if (m_ContactBlock == m_ContactBlocks.size())
        m_ContactBlocks.emplace_back(new Collision::Contact[kContactBlockSize]);
    Collision::Contact* contacts = m_ContactBlocks[m_ContactBlock].get() + m_ContactBlockUsed;
    m_ContactBlockUsed += count;
    return contacts;
}

// Keeps instance IDs instead of pointers, because a joint may be destroyed between this callback
// and ProcessJointBreaks, which looks each ID up again.
void PhysicsManager::onConstraintBreak(physx::PxConstraintInfo* constraints, physx::PxU32 count)
{
    for (physx::PxU32 i = 0; i < count; ++i)
    {
        const physx::PxJoint* joint = static_cast<const physx::PxJoint*>(constraints[i].externalReference);
        const Vezod::Joint* component = joint != nullptr ? static_cast<const Vezod::Joint*>(joint->userData) : nullptr;
        const PPtr<Vezod::Joint> reference(component != nullptr ? component->GetInstanceID() : 0);
        if (reference.GetIfLoaded() != nullptr)
            m_BrokenJoints.push_back(reference.GetInstanceID());
    }
}

// Tells both sides of a pair, each with the opposite collider as data. A trigger on a child of a
// body that meets a collider without a body sends three messages: to the child, to the other's
// object and to the trigger's body.
void PhysicsManager::SendTriggerEvent(Collider& trigger, Collider& other, const MessageIdentifier& message)
{
    // Both bodies are read before the first message, so a handler that changes a collider's body
    // doesn't change which bodies are told.
    Rigidbody* triggerBody = trigger.GetRigidbody();
    Rigidbody* otherBody = other.GetRigidbody();
    Send(trigger.GetGameObject(), message, other);
    Send(otherBody != nullptr ? otherBody->GetGameObject() : other.GetGameObject(), message, trigger);
    // The other side's own object is told besides its body only if it is a different object and
    // the collider is itself a trigger. A plain child collider is reported through its body alone.
    if (otherBody != nullptr && &otherBody->GetGameObject() != &other.GetGameObject() && other.GetIsTrigger())
        Send(other.GetGameObject(), message, trigger);
    // The trigger's own object was told first; the comparison of objects keeps it from getting the
    // same message twice when it also holds the body.
    if (triggerBody != nullptr && &triggerBody->GetGameObject() != &trigger.GetGameObject())
        Send(triggerBody->GetGameObject(), message, other);
}

void PhysicsManager::ProcessTriggerEnterExits()
{
    // The buffer is read again after every message: handlers may add to it.
    for (size_t i = 0; i < m_RecordedTriggers.size(); ++i)
    {
        // A copy, since a handler that adds to the buffer can make the vector reallocate and leave
        // a reference dangling.
        const RecordedTrigger record = m_RecordedTriggers[i];
        // Without both shapes no key can be built, so the record is passed over with no message.
        if (record.trigger == nullptr || record.other == nullptr || record.trigger->GetShape() == nullptr || record.other->GetShape() == nullptr)
            continue;
        const TriggerPairKey key = KeyOf(*record.trigger->GetShape(), *record.other->GetShape());
        if (record.status == static_cast<int>(kTouchLost))
        {
            // The entries go before the exit message is sent, so a handler already finds the pair
            // gone from both maps.
            m_TriggerStayStates.erase(key);
            m_TriggerEnterCache.erase(key);
            SendTriggerEvent(*record.trigger, *record.other, kExitTrigger);
        }
        else if (record.status == static_cast<int>(kTouchFound))
        {
            // Stays are tracked if the receiver on either side handles them, where the receiver is
            // the body's object if there is one. Other pairs go to the enter cache, which
            // ProcessTriggerStays doesn't visit.
            const bool stays = (ReceiverOf(*record.other).GetSupportedMessages() & kHandlesTriggerStay) != 0 ||
                               (ReceiverOf(*record.trigger).GetSupportedMessages() & kHandlesTriggerStay) != 0;
            TriggerStayState& entry = stays ? m_TriggerStayStates[key] : m_TriggerEnterCache[key];
            entry.entered = true;
            entry.trigger = record.trigger;
            entry.other = record.other;
            SendTriggerEvent(*record.trigger, *record.other, kEnterTrigger);
        }
    }
    m_RecordedTriggers.clear();
}

// Sends a stay for each tracked pair that still holds. As it runs after ProcessTriggerEnterExits,
// a pair that has just entered gets its enter and its first stay in the same delivery.
void PhysicsManager::ProcessTriggerStays()
{
    for (auto entry = m_TriggerStayStates.begin(); entry != m_TriggerStayStates.end();)
    {
        entry->second.entered = false;
        Collider* trigger = entry->second.trigger;
        Collider* other = entry->second.other;
        // The key is built again from the current shapes; an entry whose collider has lost its
        // shape or has one with another serial is dropped without an exit message.
        const bool valid = trigger != nullptr && other != nullptr && trigger->GetShape() != nullptr && other->GetShape() != nullptr &&
                           KeyOf(*trigger->GetShape(), *other->GetShape()) == entry->first;
        if (!valid)
        {
            entry = m_TriggerStayStates.erase(entry);
            continue;
        }
        // A handler may change the map: carry on from the key, not the iterator.
        const TriggerPairKey key = entry->first;
        SendTriggerEvent(*trigger, *other, kStayTrigger);
        // Finds the first key greater than the one just handled, which works even if the handler
        // erased that entry or its successor. Pairs added with smaller keys wait for the next
        // call.
        entry = m_TriggerStayStates.upper_bound(key);
    }
}

// Delivers each record to side 0 and then side 1. Both get the same Collision object by address,
// and its flipped flag tells which side is being served.
void PhysicsManager::ProcessContacts()
{
    auto sendToSide = [](Collision& record, int side, const MessageIdentifier& message) {
        // Set anew before every send, because the previous send left it at the other side's value.
        record.flipped = side == 1;
        Vezod::Component* receiver = static_cast<Vezod::Component*>(record.body[side] != nullptr ? record.body[side] : record.collider[side]);
        if (receiver == nullptr || receiver->GetGameObjectPtr() == nullptr)
            return;
        MessageData data;
        data.SetPointer(&record, kMessageParameterCollision);
        receiver->SendMessageAny(message, data);
    };
    // Records are only added inside fetchResults, never while they are
    // delivered; the buffer's size is read again after each record.
    for (size_t i = 0; i < m_RecordedCollisions.size(); ++i)
    {
        Collision& record = m_RecordedCollisions[i];
        // The three tests are independent and run in the order enter, exit, stay: events of 20
        // send an enter and then an exit to both sides.
        if ((record.events & kTouchFound) != 0)
        {
            sendToSide(record, 0, kEnterContact);
            sendToSide(record, 1, kEnterContact);
        }
        if ((record.events & kTouchLost) != 0)
        {
            sendToSide(record, 0, kExitContact);
            sendToSide(record, 1, kExitContact);
        }
        if ((record.events & kTouchPersists) != 0)
        {
            sendToSide(record, 0, kStayContact);
            sendToSide(record, 1, kStayContact);
        }
    }
    // The empty list is also what lets the next TakeRecordedContacts start over at the first
    // block.
    m_RecordedCollisions.clear();
}

// For each broken joint, first tells its game object and then destroys the component.
void PhysicsManager::ProcessJointBreaks()
{
    // Handlers may break or destroy joints: the buffer is read again each time.
    for (size_t i = 0; i < m_BrokenJoints.size(); ++i)
    {
        const PPtr<Vezod::Joint> reference(m_BrokenJoints[i]);
        Vezod::Joint* joint = reference.GetIfLoaded();
        if (joint == nullptr)
            continue;
        // These conditions guard only the message; a joint on an inactive object gets no message
        // but is still destroyed below.
        if (joint->GetGameObjectPtr() != nullptr && joint->GetGameObject().IsActive() && joint->GetPxJoint() != nullptr)
        {
            Vector3f force, torque;
            joint->GetCurrentForces(force, torque);
            MessageData data;
            // The message carries the length of the force alone: a force of (3, 0, 4) is sent as
            // 5.
            data.SetFloat(Magnitude(force));
            joint->GetGameObject().SendMessageAny(kJointBreak, data);
        }
        // Looked up again because the handler may have destroyed the joint, which would leave the
        // earlier pointer stale.
        joint = reference.GetIfLoaded();
        if (joint != nullptr && joint->GetGameObjectPtr() != nullptr)
        {
            // ProcessRecordedReports holds immediate destruction off for the whole delivery; it is
            // allowed just for this call and held off again before the next handler runs.
            SetDisableImmediateDestruction(false);
            DestroyObjectHighLevel(joint, true);
            SetDisableImmediateDestruction(true);
        }
    }
    m_BrokenJoints.clear();
}

// Copies the cached pairs that the predicate picks into the stay map, so that they get stay
// messages from then on. The cached entries remain. Colliders are checked for null before the
// predicate sees them.
template<class Names>
void PhysicsManager::CopyEnteredPairsToStays(Names names)
{
    for (const auto& entry : m_TriggerEnterCache)
    {
        Collider* trigger = entry.second.trigger;
        Collider* other = entry.second.other;
        if (trigger == nullptr || other == nullptr || !names(*trigger, *other))
            continue;
        if (trigger->GetShape() == nullptr || other->GetShape() == nullptr)
            continue;
        // Keyed by the current shapes and not by the cached key, as ProcessTriggerStays would drop
        // an entry whose key doesn't match them.
        TriggerStayState& state = m_TriggerStayStates[KeyOf(*trigger->GetShape(), *other->GetShape())];
        state.entered = true;
        state.trigger = trigger;
        state.other = other;
    }
}

// Stay handling is looked at only when a pair enters, so a pair cached at that time gets no stays
// until it is copied here. The body may be on either side.
void PhysicsManager::AddToTriggerStayStatesIfRequired(const Rigidbody* body)
{
    if (body != nullptr)
        CopyEnteredPairsToStays([body](Collider& trigger, Collider& other) { return trigger.GetRigidbody() == body || other.GetRigidbody() == body; });
}

void PhysicsManager::AddToTriggerStayStatesIfRequired(const Collider* collider)
{
    if (collider != nullptr)
        CopyEnteredPairsToStays([collider](Collider& trigger, Collider& other) { return &trigger == collider || &other == collider; });
}

// Matches by the body each collider reports now, so it has to run while the colliders still report
// this one. The stay map is left alone.
void PhysicsManager::RemoveFromTriggerEnterCacheIfRequired(const Rigidbody* body)
{
    if (body == nullptr)
        return;
    for (auto entry = m_TriggerEnterCache.begin(); entry != m_TriggerEnterCache.end();)
    {
        const Collider* trigger = entry->second.trigger;
        const Collider* other = entry->second.other;
        const bool named = (trigger != nullptr && trigger->GetRigidbody() == body) || (other != nullptr && other->GetRigidbody() == body);
        entry = named ? m_TriggerEnterCache.erase(entry) : std::next(entry);
    }
}

void PhysicsManager::RemoveFromTriggerEnterCacheIfRequired(const Collider* collider)
{
    if (collider == nullptr)
        return;
    for (auto entry = m_TriggerEnterCache.begin(); entry != m_TriggerEnterCache.end();)
    {
        const bool named = entry->second.trigger == collider || entry->second.other == collider;
        entry = named ? m_TriggerEnterCache.erase(entry) : std::next(entry);
    }
}

// Compares addresses only and doesn't look into the stored colliders. Clearing both maps of the
// collider keeps later stay deliveries from reaching it.
void PhysicsManager::RemoveFromTriggerMaps(const Collider* collider)
{
    if (collider == nullptr)
        return;
    for (TriggerStayMap* map : {&m_TriggerStayStates, &m_TriggerEnterCache})
    {
        for (auto entry = map->begin(); entry != map->end();)
        {
            const bool named = entry->second.trigger == collider || entry->second.other == collider;
            entry = named ? map->erase(entry) : std::next(entry);
        }
    }
}

// Forgets all pairs without sending exits; reports that are already queued are not touched.
void PhysicsManager::ClearTriggerMaps()
{
    m_TriggerStayStates.clear();
    m_TriggerEnterCache.clear();
}

// The order matters: enters and exits bring the stay map up to date before stays are sent from it,
// and joints are destroyed last, after the contact messages. Handlers run with immediate
// destruction held off, so objects named by later records aren't destroyed at once under the
// loops.
void PhysicsManager::ProcessRecordedReports()
{
    SetDisableImmediateDestruction(true);
    ProcessTriggerEnterExits();
    ProcessTriggerStays();
    ProcessContacts();
    ProcessJointBreaks();
    SetDisableImmediateDestruction(false);
}
