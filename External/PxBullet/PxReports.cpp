// Contact and trigger reports from Bullet's manifolds, and the materials of
// each contact point.
//
// After every step the manifolds give the touching shape pairs: a contact pair
// touches while a point lies within the two shapes' contact offsets, a trigger
// pair while a point has no separation. Comparing with the last step gives
// found, persisting and lost touches, reported as the pair's filter flags ask.
// Pairs are keyed by the two shapes' serials; records follow the manifold order.
#include <algorithm>

#include "External/PxBullet/PxBulletInternal.h"

namespace physx
{
namespace bt
{
namespace
{
constexpr PxU16 kPairHasImpulses = 0x20;
// Below this sliding speed a contact point holds with the static friction.
constexpr float kStaticSlidingSpeed = 1e-3f;

float Combine(PxCombineMode::Enum mode, float a, float b)
{
    switch (mode)
    {
        case PxCombineMode::eMIN: return std::min(a, b);
        case PxCombineMode::eMULTIPLY: return a * b;
        case PxCombineMode::eMAX: return std::max(a, b);
        default: return (a + b) * 0.5f;
    }
}

btVector3 VelocityAt(const btCollisionObject* object, const btVector3& point)
{
    const btRigidBody* body = btRigidBody::upcast(object);
    if (body == nullptr)
        return btVector3(0, 0, 0);
    return body->getVelocityInLocalPoint(point - body->getCenterOfMassPosition());
}
}  // namespace

void Scene::PlaceTriggers()
{
    for (Shape* shape : m_Triggers)
        shape->TriggerObject().setWorldTransform(ToBt(shape->actor->Px().getGlobalPose() * shape->getLocalPose()));
}

void Scene::ApplyMaterials()
{
    btDispatcher* dispatcher = m_World->getDispatcher();
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i)
    {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        for (int p = 0; p < manifold->getNumContacts(); ++p)
        {
            btManifoldPoint& point = manifold->getContactPoint(p);
            const Shape* shape0 = ShapeOfObject(manifold->getBody0(), point.m_index0);
            const Shape* shape1 = ShapeOfObject(manifold->getBody1(), point.m_index1);
            const Material* m0 = shape0 != nullptr ? shape0->FirstMaterial() : nullptr;
            const Material* m1 = shape1 != nullptr ? shape1->FirstMaterial() : nullptr;
            if (m0 == nullptr || m1 == nullptr)
                continue;
            // Static against dynamic friction by the sliding speed at the point.
            const btVector3& normal = point.m_normalWorldOnB;
            const btVector3 relative = VelocityAt(manifold->getBody0(), point.getPositionWorldOnA()) -
                                       VelocityAt(manifold->getBody1(), point.getPositionWorldOnB());
            const btVector3 sliding = relative - normal * relative.dot(normal);
            const bool holding = sliding.length() < kStaticSlidingSpeed;
            const PxCombineMode::Enum frictionMode = std::max(m0->getFrictionCombineMode(), m1->getFrictionCombineMode());
            float friction = holding ? Combine(frictionMode, m0->getStaticFriction(), m1->getStaticFriction())
                                     : Combine(frictionMode, m0->getDynamicFriction(), m1->getDynamicFriction());
            if (((m0->getFlags() | m1->getFlags()) & PxMaterialFlag::eDISABLE_FRICTION) != 0)
                friction = 0.0f;
            const PxCombineMode::Enum bounceMode = std::max(m0->getRestitutionCombineMode(), m1->getRestitutionCombineMode());
            const float restitution = Combine(bounceMode, m0->getRestitution(), m1->getRestitution());
            // Values from files are clamped here, never where they are stored.
            point.m_combinedFriction = std::isfinite(friction) ? std::max(0.0f, friction) : 0.0f;
            point.m_combinedRestitution = std::isfinite(restitution) ? std::min(1.0f, std::max(0.0f, restitution)) : 0.0f;
        }
    }
}

void Scene::ComputeReports()
{
    m_ContactReports.clear();
    m_TriggerReports.clear();
    for (auto& entry : m_Touching)
        entry.second.seen = false;
    std::map<std::pair<uint32_t, uint32_t>, size_t> reportOf;
    btDispatcher* dispatcher = m_World->getDispatcher();
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i)
    {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        if (manifold->getNumContacts() == 0)
            continue;
        const btManifoldPoint& first = manifold->getContactPoint(0);
        Shape* shape0 = ShapeOfObject(manifold->getBody0(), first.m_index0);
        Shape* shape1 = ShapeOfObject(manifold->getBody1(), first.m_index1);
        if (shape0 == nullptr || shape1 == nullptr || shape0->actor == nullptr || shape1->actor == nullptr)
            continue;
        const bool trigger = shape0->IsTriggerShape() || shape1->IsTriggerShape();
        const float reach = trigger ? 0.0f : shape0->getContactOffset() + shape1->getContactOffset();
        bool touching = false;
        for (int p = 0; p < manifold->getNumContacts() && !touching; ++p)
            touching = manifold->getContactPoint(p).getDistance() <= reach;
        if (!touching)
            continue;
        const std::pair<uint32_t, uint32_t> key = shape0->serial < shape1->serial ? std::make_pair(shape0->serial, shape1->serial)
                                                                                  : std::make_pair(shape1->serial, shape0->serial);
        auto touch = m_Touching.find(key);
        const bool found = touch == m_Touching.end();
        if (found)
            touch = m_Touching.emplace(key, Touch{{shape0, shape1}, trigger, false}).first;
        else if (touch->second.seen && !trigger)
        {
            // Another manifold of a pair already met this step: its points join.
            auto report = reportOf.find(key);
            if (report != reportOf.end())
            {
                ContactReport& record = m_ContactReports[report->second];
                for (int p = 0; p < manifold->getNumContacts(); ++p)
                {
                    const btManifoldPoint& point = manifold->getContactPoint(p);
                    const bool same = record.pair.shapes[0] == shape0;
                    PxContactPairPoint out;
                    out.position = ToPx(same ? point.getPositionWorldOnB() : point.getPositionWorldOnA());
                    out.separation = point.getDistance();
                    out.normal = ToPx(same ? point.m_normalWorldOnB : -point.m_normalWorldOnB);
                    out.impulse = out.normal * point.getAppliedImpulse();
                    record.points.push_back(out);
                }
            }
            continue;
        }
        touch->second.seen = true;
        const PxPairFlags flags = PairFlagsOf(*shape0, *shape1);
        if (trigger)
        {
            if (found && (flags & PxPairFlag::eNOTIFY_TOUCH_FOUND) != 0)
            {
                PxTriggerPair pair;
                pair.triggerShape = shape0->IsTriggerShape() ? shape0 : shape1;
                pair.otherShape = shape0->IsTriggerShape() ? shape1 : shape0;
                pair.status = PxPairFlag::eNOTIFY_TOUCH_FOUND;
                m_TriggerReports.push_back(pair);
            }
            continue;
        }
        const PxU16 event = found ? PxPairFlag::eNOTIFY_TOUCH_FOUND : PxPairFlag::eNOTIFY_TOUCH_PERSISTS;
        if ((flags & event) == 0)
            continue;
        ContactReport record;
        record.header.actors[0] = &shape0->actor->Px();
        record.header.actors[1] = &shape1->actor->Px();
        record.pair.shapes[0] = shape0;
        record.pair.shapes[1] = shape1;
        record.pair.events = event;
        if ((flags & PxPairFlag::eNOTIFY_CONTACT_POINTS) != 0)
        {
            record.pair.flags = kPairHasImpulses;
            for (int p = 0; p < manifold->getNumContacts(); ++p)
            {
                const btManifoldPoint& point = manifold->getContactPoint(p);
                PxContactPairPoint out;
                // Bullet's normal on B points from shape 1 towards shape 0.
                out.position = ToPx(point.getPositionWorldOnB());
                out.separation = point.getDistance();
                out.normal = ToPx(point.m_normalWorldOnB);
                out.impulse = out.normal * point.getAppliedImpulse();
                record.points.push_back(out);
            }
        }
        reportOf.emplace(key, m_ContactReports.size());
        m_ContactReports.push_back(std::move(record));
    }
    // Pairs no manifold touched this step are lost.
    for (auto entry = m_Touching.begin(); entry != m_Touching.end();)
    {
        if (entry->second.seen)
        {
            ++entry;
            continue;
        }
        Shape* shape0 = entry->second.shapes[0];
        Shape* shape1 = entry->second.shapes[1];
        const PxPairFlags flags = PairFlagsOf(*shape0, *shape1);
        if ((flags & PxPairFlag::eNOTIFY_TOUCH_LOST) != 0)
        {
            if (entry->second.trigger)
            {
                PxTriggerPair pair;
                pair.triggerShape = shape0->IsTriggerShape() ? shape0 : shape1;
                pair.otherShape = shape0->IsTriggerShape() ? shape1 : shape0;
                pair.status = PxPairFlag::eNOTIFY_TOUCH_LOST;
                m_TriggerReports.push_back(pair);
            }
            else
            {
                ContactReport record;
                record.header.actors[0] = &shape0->actor->Px();
                record.header.actors[1] = &shape1->actor->Px();
                record.pair.shapes[0] = shape0;
                record.pair.shapes[1] = shape1;
                record.pair.events = PxPairFlag::eNOTIFY_TOUCH_LOST;
                m_ContactReports.push_back(std::move(record));
            }
        }
        entry = m_Touching.erase(entry);
    }
}

void Scene::DeliverReports()
{
    if (m_Callback == nullptr)
        return;
    for (ContactReport& record : m_ContactReports)
    {
        record.pair.points = record.points.data();
        record.pair.contactCount = static_cast<PxU32>(record.points.size());
        m_Callback->onContact(record.header, &record.pair, 1);
    }
    if (!m_TriggerReports.empty())
        m_Callback->onTrigger(m_TriggerReports.data(), static_cast<PxU32>(m_TriggerReports.size()));
}
}  // namespace bt
}  // namespace physx
