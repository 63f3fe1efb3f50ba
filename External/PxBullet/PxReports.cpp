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
        shape->TriggerObject().setWorldTransform(ToBt(shape->actor->Px().getGlobalPose() * shape->getLocalPose()) * shape->BulletOffset());
}

// The two shapes of a manifold that holds points, found from its first point
// (a compound's child or a height field's triangle is named by the point).
static bool ShapesOfManifold(const btPersistentManifold& manifold, Shape*& shape0, Shape*& shape1)
{
    if (manifold.getNumContacts() == 0)
        return false;
    const btManifoldPoint& first = manifold.getContactPoint(0);
    shape0 = ShapeOfObject(manifold.getBody0(), first.m_index0);
    shape1 = ShapeOfObject(manifold.getBody1(), first.m_index1);
    return shape0 != nullptr && shape1 != nullptr;
}

// The solve changes no manifold and no point's distance, so the pass that
// gives the points their materials also gathers the step's touches: the
// reports after the step need no second pass over every manifold.
void Scene::ApplyMaterials()
{
    m_NewTouches.clear();
    const int manifoldCount = m_Dispatcher->getNumManifolds();
    btPersistentManifold** manifolds = m_Dispatcher->getInternalManifoldPointer();
    for (int i = 0; i < manifoldCount; ++i)
    {
        btPersistentManifold* manifold = manifolds[i];
        // A manifold holds the points of one pair of shapes; a height field's
        // points each lie on a triangle of their own (its part id).
        Shape* shape0 = nullptr;
        Shape* shape1 = nullptr;
        if (!ShapesOfManifold(*manifold, shape0, shape1))
            continue;
        GatherTouch(*manifold, shape0, shape1);
        const bool perPoint = shape0->getGeometryType() == PxGeometryType::eHEIGHTFIELD || shape1->getGeometryType() == PxGeometryType::eHEIGHTFIELD;
        const Material* last0 = nullptr;
        const Material* last1 = nullptr;
        float holding = 0.0f, sliding = 0.0f, combinedRestitution = 0.0f;
        bool noFriction = false;
        for (int p = 0; p < manifold->getNumContacts(); ++p)
        {
            btManifoldPoint& point = manifold->getContactPoint(p);
            const Material* m0 = perPoint ? shape0->MaterialAt(point.m_partId0) : shape0->FirstMaterial();
            const Material* m1 = perPoint ? shape1->MaterialAt(point.m_partId1) : shape1->FirstMaterial();
            if (m0 == nullptr || m1 == nullptr)
                continue;
            if (m0 != last0 || m1 != last1)
            {
                last0 = m0;
                last1 = m1;
                const PxCombineMode::Enum frictionMode = std::max(m0->getFrictionCombineMode(), m1->getFrictionCombineMode());
                noFriction = ((m0->getFlags() | m1->getFlags()) & PxMaterialFlag::eDISABLE_FRICTION) != 0;
                holding = Combine(frictionMode, m0->getStaticFriction(), m1->getStaticFriction());
                sliding = Combine(frictionMode, m0->getDynamicFriction(), m1->getDynamicFriction());
                const PxCombineMode::Enum bounceMode = std::max(m0->getRestitutionCombineMode(), m1->getRestitutionCombineMode());
                const float restitution = Combine(bounceMode, m0->getRestitution(), m1->getRestitution());
                // Values from files are clamped here, never where they are stored.
                combinedRestitution = std::isfinite(restitution) ? std::min(1.0f, std::max(0.0f, restitution)) : 0.0f;
            }
            float friction = sliding;
            // Static against dynamic friction by the sliding speed at the point.
            if (!noFriction && holding != sliding)
            {
                const btVector3& normal = point.m_normalWorldOnB;
                const btVector3 relative = VelocityAt(manifold->getBody0(), point.getPositionWorldOnA()) -
                                           VelocityAt(manifold->getBody1(), point.getPositionWorldOnB());
                const btVector3 tangential = relative - normal * relative.dot(normal);
                if (tangential.length() < kStaticSlidingSpeed)
                    friction = holding;
            }
            if (noFriction)
                friction = 0.0f;
            point.m_combinedFriction = std::isfinite(friction) ? std::max(0.0f, friction) : 0.0f;
            point.m_combinedRestitution = combinedRestitution;
        }
    }
    m_TouchesGathered = manifoldCount;
}

void Scene::GatherTouch(btPersistentManifold& manifold, Shape* shape0, Shape* shape1)
{
    if (shape0->actor == nullptr || shape1->actor == nullptr)
        return;
    const bool trigger = shape0->IsTriggerShape() || shape1->IsTriggerShape();
    const float reach = trigger ? 0.0f : shape0->getContactOffset() + shape1->getContactOffset();
    bool touching = false;
    for (int p = 0; p < manifold.getNumContacts() && !touching; ++p)
        touching = manifold.getContactPoint(p).getDistance() <= reach;
    if (!touching)
        return;
    const uint64_t key = shape0->serial < shape1->serial ? (static_cast<uint64_t>(shape0->serial) << 32 | shape1->serial)
                                                        : (static_cast<uint64_t>(shape1->serial) << 32 | shape0->serial);
    m_NewTouches.push_back(Touch{key, {shape0, shape1}, &manifold, trigger, 0, 0});
}

namespace
{
PxContactPairPoint PointOf(const btManifoldPoint& point, bool sameOrder)
{
    // Bullet's normal on B points from shape 1 towards shape 0.
    PxContactPairPoint out;
    out.position = ToPx(sameOrder ? point.getPositionWorldOnB() : point.getPositionWorldOnA());
    out.separation = point.getDistance();
    out.normal = ToPx(sameOrder ? point.m_normalWorldOnB : -point.m_normalWorldOnB);
    out.impulse = out.normal * point.getAppliedImpulse();
    return out;
}

PxTriggerPair TriggerPairOf(Shape* shape0, Shape* shape1, PxU32 status)
{
    PxTriggerPair pair;
    pair.triggerShape = shape0->IsTriggerShape() ? shape0 : shape1;
    pair.otherShape = shape0->IsTriggerShape() ? shape1 : shape0;
    pair.status = status;
    return pair;
}
}  // namespace

Scene::ContactReport& Scene::AddContactReport(Shape* shape0, Shape* shape1, PxU16 events)
{
    if (m_ContactReportCount == m_ContactReports.size())
        m_ContactReports.emplace_back();
    ContactReport& record = m_ContactReports[m_ContactReportCount++];
    record.header = PxContactPairHeader();
    record.pair = PxContactPair();
    record.points.clear();
    record.header.actors[0] = &shape0->actor->Px();
    record.header.actors[1] = &shape1->actor->Px();
    record.pair.shapes[0] = shape0;
    record.pair.shapes[1] = shape1;
    record.pair.events = events;
    return record;
}

void Scene::ComputeReports()
{
    m_ContactReportCount = 0;
    m_TriggerReports.clear();
    // The touches were gathered with the materials unless the step skipped its
    // solve or the manifolds changed since.
    const int manifoldCount = m_Dispatcher->getNumManifolds();
    if (m_TouchesGathered != manifoldCount)
    {
        m_NewTouches.clear();
        btPersistentManifold** manifolds = m_Dispatcher->getInternalManifoldPointer();
        for (int i = 0; i < manifoldCount; ++i)
        {
            btPersistentManifold* manifold = manifolds[i];
            Shape* shape0 = nullptr;
            Shape* shape1 = nullptr;
            if (ShapesOfManifold(*manifold, shape0, shape1))
                GatherTouch(*manifold, shape0, shape1);
        }
    }
    m_TouchesGathered = -1;

    // This step's touches by key, against the last step's (sorted by key): new
    // keys are found, shared ones persist, the last step's others are lost.
    const uint32_t count = static_cast<uint32_t>(m_NewTouches.size());
    // Sorted as (key, manifold index): equal keys keep their manifold order,
    // and the comparison reads the pairs themselves rather than the touches.
    m_TouchKeys.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        m_TouchKeys[i] = std::make_pair(m_NewTouches[i].key, i);
    std::sort(m_TouchKeys.begin(), m_TouchKeys.end());
    m_TouchOrder.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        m_TouchOrder[i] = m_TouchKeys[i].second;
    // Per touch in manifold order: 0 found, 1 persists, 2 a further manifold of
    // a pair already met (its points join the first's record).
    std::vector<uint8_t>& status = m_TouchStatus;
    std::vector<uint32_t>& primary = m_TouchPrimary;
    std::vector<Touch>& lost = m_LostTouches;
    status.assign(count, 0);
    primary.resize(count);
    lost.clear();
    size_t old = 0;
    for (uint32_t k = 0; k < count; ++k)
    {
        const uint32_t index = m_TouchOrder[k];
        const uint64_t key = m_NewTouches[index].key;
        if (k > 0 && m_NewTouches[m_TouchOrder[k - 1]].key == key)
        {
            status[index] = 2;
            primary[index] = primary[m_TouchOrder[k - 1]];
            continue;
        }
        primary[index] = index;
        while (old < m_Touching.size() && m_Touching[old].key < key)
            lost.push_back(m_Touching[old++]);
        if (old < m_Touching.size() && m_Touching[old].key == key)
        {
            status[index] = 1;
            m_NewTouches[index].flags = m_Touching[old].flags;
            m_NewTouches[index].flagsStamp = m_Touching[old].flagsStamp;
            ++old;
        }
    }
    while (old < m_Touching.size())
        lost.push_back(m_Touching[old++]);

    std::vector<int32_t>& reportOf = m_TouchReport;
    reportOf.assign(count, -1);
    for (uint32_t index = 0; index < count; ++index)
    {
        Touch& touch = m_NewTouches[index];
        Shape* shape0 = touch.shapes[0];
        Shape* shape1 = touch.shapes[1];
        if (status[index] == 2)
        {
            const int32_t report = reportOf[primary[index]];
            if (report < 0 || touch.trigger)
                continue;
            ContactReport& record = m_ContactReports[static_cast<size_t>(report)];
            if ((record.pair.flags & kPairHasImpulses) == 0)
                continue;
            const bool same = record.pair.shapes[0] == shape0;
            record.points.reserve(record.points.size() + static_cast<size_t>(touch.manifold->getNumContacts()));
            for (int p = 0; p < touch.manifold->getNumContacts(); ++p)
                record.points.push_back(PointOf(touch.manifold->getContactPoint(p), same));
            continue;
        }
        const PxPairFlags flags = FlagsOf(touch);
        if (touch.trigger)
        {
            if (status[index] == 0 && (flags & PxPairFlag::eNOTIFY_TOUCH_FOUND) != 0)
                m_TriggerReports.push_back(TriggerPairOf(shape0, shape1, PxPairFlag::eNOTIFY_TOUCH_FOUND));
            continue;
        }
        const PxU16 event = status[index] == 0 ? PxPairFlag::eNOTIFY_TOUCH_FOUND : PxPairFlag::eNOTIFY_TOUCH_PERSISTS;
        if ((flags & event) == 0)
            continue;
        reportOf[index] = static_cast<int32_t>(m_ContactReportCount);
        ContactReport& record = AddContactReport(shape0, shape1, event);
        if ((flags & PxPairFlag::eNOTIFY_CONTACT_POINTS) != 0)
        {
            record.pair.flags = kPairHasImpulses;
            record.points.reserve(static_cast<size_t>(touch.manifold->getNumContacts()));
            for (int p = 0; p < touch.manifold->getNumContacts(); ++p)
                record.points.push_back(PointOf(touch.manifold->getContactPoint(p), true));
        }
    }
    // Lost pairs follow, in key order.
    for (Touch& touch : lost)
    {
        Shape* shape0 = touch.shapes[0];
        Shape* shape1 = touch.shapes[1];
        if ((FlagsOf(touch) & PxPairFlag::eNOTIFY_TOUCH_LOST) == 0)
            continue;
        if (touch.trigger)
        {
            m_TriggerReports.push_back(TriggerPairOf(shape0, shape1, PxPairFlag::eNOTIFY_TOUCH_LOST));
            continue;
        }
        AddContactReport(shape0, shape1, PxPairFlag::eNOTIFY_TOUCH_LOST);
    }
    // This step's touches become the last step's, one per key, in key order.
    m_Touching.clear();
    for (uint32_t k = 0; k < count; ++k)
    {
        const Touch& touch = m_NewTouches[m_TouchOrder[k]];
        if (m_Touching.empty() || m_Touching.back().key != touch.key)
            m_Touching.push_back(touch);
    }
}

PxPairFlags Scene::FlagsOf(Touch& touch)
{
    const uint64_t stamp = m_FilterGeneration + 1;
    if (touch.flagsStamp != stamp)
    {
        touch.flags = PairFlagsOf(*touch.shapes[0], *touch.shapes[1]);
        touch.flagsStamp = stamp;
    }
    return touch.flags;
}

void Scene::DeliverReports()
{
    if (m_Callback == nullptr)
    {
        DropRemovedTriggerPairs();
        return;
    }
    for (size_t i = 0; i < m_ContactReportCount; ++i)
    {
        ContactReport& record = m_ContactReports[i];
        record.pair.points = record.points.data();
        record.pair.contactCount = static_cast<PxU32>(record.points.size());
        m_Callback->onContact(record.header, &record.pair, 1);
    }
    // Removals happened before this step: a shape that left and came back
    // has its pair found again after its removal is heard.
    if (!m_RemovedTriggerPairs.empty())
    {
        m_Callback->onTrigger(m_RemovedTriggerPairs.data(), static_cast<PxU32>(m_RemovedTriggerPairs.size()));
        DropRemovedTriggerPairs();
    }
    if (!m_TriggerReports.empty())
        m_Callback->onTrigger(m_TriggerReports.data(), static_cast<PxU32>(m_TriggerReports.size()));
}
}  // namespace bt
}  // namespace physx
