// Scene queries: candidates from Bullet's broadphase, then for each candidate
// shape the query flags, the pre-filter, the exact single-shape test, the
// post-filter and the hit collection (block, touches handed over in batches).
//
// Rays are tested analytically on the primitive geometries (PxGeometryQuery).
// Sweeps first test the start pose for overlap (Bullet's casts report nothing
// for shapes they start inside) and then cast with Bullet's convex cast over
// the part of the path that can reach the candidate's box, which keeps the cast
// short and precise even for unbounded distances. Overlaps are Bullet's contact
// test between the query geometry and the shape.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "External/PxBullet/PxBulletInternal.h"

namespace physx
{
namespace bt
{
namespace
{
// Farther than any scene reaches: rays and sweeps are cut here for the broadphase.
constexpr float kBroadphaseReach = 1e18f;

// The local pose is relative to the actor, so it goes on the right of the product. The shape must
// belong to an actor; callers check that first.
PxTransform WorldPoseOf(const Shape& shape)
{
    return shape.actor->Px().getGlobalPose() * shape.getLocalPose();
}

// The shape's world transform read from Bullet's objects: a trigger's own
// object, the held shape's object, or the compound child's place in it (the
// child transforms hold the mass frame, so this equals the actor pose times
// the local pose) without converting through the kit's rotations.
btTransform BulletWorldTransformOf(const Shape& shape)
{
    // A trigger's object follows its actor only when PlaceTriggersForQueries runs. Sweep and
    // overlap gather their candidates first, which does this, so the transform read here is
    // current for them.
    if (shape.triggerInWorld && shape.TriggerObjectIfMade() != nullptr)
        return shape.TriggerObjectIfMade()->getWorldTransform();
    const btCollisionObject* object = shape.actor->Object();
    const btCollisionShape* held = object != nullptr ? object->getCollisionShape() : nullptr;
    // An object that holds the shape directly has the shape's own world transform, with no child
    // placement to add.
    if (held == shape.BulletShape())
        return object->getWorldTransform();
    if (held != nullptr && held->isCompound())
    {
        const btCompoundShape* compound = static_cast<const btCompoundShape*>(held);
        // Children are matched by pointer, so the cost grows with the number of shapes in the
        // compound.
        for (int i = 0; i < compound->getNumChildShapes(); ++i)
        {
            if (compound->getChildShape(i) == shape.BulletShape())
                return object->getWorldTransform() * compound->getChildTransform(i);
        }
    }
    // Reached when the actor has no Bullet object or its object does not hold this shape; the pose
    // is then worked out from the actor and local poses.
    return ToBt(WorldPoseOf(shape)) * shape.BulletOffset();
}

// Translates one broadphase object into the shapes it stands for. An actor has one object for its
// simulation shapes, so all of them become candidates when its box is met, and the exact tests
// later drop those that are not touched.
void ShapesOfObject(const btCollisionObject* object, std::vector<Shape*>& out)
{
    // The tag must be read before the user pointer is cast: on a trigger's object the pointer is a
    // Shape, on others it is a RigidActor.
    if (object->getUserIndex() == kTriggerObjectTag)
    {
        out.push_back(static_cast<Shape*>(object->getUserPointer()));
        return;
    }
    const RigidActor* actor = static_cast<const RigidActor*>(object->getUserPointer());
    if (actor == nullptr)
        return;
    for (Shape* shape : actor->shapes)
    {
        if (shape->IsSimulationShape())
            out.push_back(shape);
    }
}

// The broadphase reports objects in the order of its tree, which depends on its internal state.
// Sorting by serial makes results repeatable, because the order decides which hit ends an any-hit
// query, which of two equally distant blocks is kept, and how touches are listed.
void SortBySerial(std::vector<Shape*>& shapes)
{
    std::sort(shapes.begin(), shapes.end(), [](const Shape* a, const Shape* b) { return a->serial < b->serial; });
}

struct RayCandidates : btBroadphaseRayCallback
{
    RayCandidates(const btVector3& from, const btVector3& to, std::vector<Shape*>& shapes) : out(shapes)
    {
        // Fills in what Bullet's ray traversal reads from its callback: the inverse direction, its
        // signs and the ray's length. They must be set before rayTest is called.
        btVector3 direction = to - from;
        // Even a path cut at 1e18 can be measured here: its square, 1e36, still fits a float.
        const btScalar length = direction.length();
        if (length > 0)
            direction /= length;
        // A zero component gets a huge inverse instead of a division by zero. A direction of (0,
        // 0, -1) gives (large, large, -1) and the signs (0, 0, 1).
        for (int i = 0; i < 3; ++i)
            m_rayDirectionInverse[i] = direction[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / direction[i];
        m_signs[0] = m_rayDirectionInverse[0] < 0.0;
        m_signs[1] = m_rayDirectionInverse[1] < 0.0;
        m_signs[2] = m_rayDirectionInverse[2] < 0.0;
        // The direction was normalized above, so the ray parameter is a distance and its upper
        // limit is the length itself.
        m_lambda_max = length;
    }
    bool process(const btBroadphaseProxy* proxy) override
    {
        ShapesOfObject(static_cast<const btCollisionObject*>(proxy->m_clientObject), out);
        return true;
    }
    std::vector<Shape*>& out;
};

struct BoxCandidates : btBroadphaseAabbCallback
{
    explicit BoxCandidates(std::vector<Shape*>& shapes) : out(shapes) {}
    bool process(const btBroadphaseProxy* proxy) override
    {
        ShapesOfObject(static_cast<const btCollisionObject*>(proxy->m_clientObject), out);
        return true;
    }
    std::vector<Shape*>& out;
};

// The query geometry as a Bullet convex shape, made on the caller's stack.
struct QueryShape
{
    // Leaves the shape null for an invalid geometry or a kind not listed here, such as a triangle
    // mesh. Callers must test for null before using it.
    explicit QueryShape(const PxGeometry& geometry)
    {
        switch (geometry.getType())
        {
            case PxGeometryType::eBOX:
                if (static_cast<const PxBoxGeometry&>(geometry).isValid())
                    shape = new (storage) btBoxShape(ToBt(static_cast<const PxBoxGeometry&>(geometry).halfExtents));
                break;
            case PxGeometryType::eSPHERE:
                if (static_cast<const PxSphereGeometry&>(geometry).isValid())
                    shape = new (storage) btSphereShape(static_cast<const PxSphereGeometry&>(geometry).radius);
                break;
            case PxGeometryType::eCAPSULE:
            {
                const PxCapsuleGeometry& capsule = static_cast<const PxCapsuleGeometry&>(geometry);
                // Bullet's capsule takes the full length between the cap centres, so a half height
                // of 1 is passed as 2. The X variant matches the kit's capsule, which lies along
                // its local x axis.
                if (capsule.isValid())
                    shape = new (storage) btCapsuleShapeX(capsule.radius, 2.0f * capsule.halfHeight);
                break;
            }
            case PxGeometryType::eCONVEXMESH:
            {
                const PxConvexMeshGeometry& convex = static_cast<const PxConvexMeshGeometry&>(geometry);
                if (convex.isValid())
                {
                    // Bullet copies the points into the hull. The cast reads the kit's vertices as
                    // btScalar, so btScalar must be the same type as PxVec3's components; the last
                    // argument is the step from one vertex to the next.
                    hull.reset(new btConvexHullShape(reinterpret_cast<const btScalar*>(convex.convexMesh->getVertices()),
                                                     static_cast<int>(convex.convexMesh->getNbVertices()), sizeof(PxVec3)));
                    // Bullet gives convex shapes a collision margin by default, which would make
                    // the hull larger than the mesh.
                    hull->setMargin(0.0f);
                    hull->setLocalScaling(ToBt(convex.scale.scale));
                    shape = hull.get();
                }
                break;
            }
            default:
                break;
        }
    }
    ~QueryShape()
    {
        // Shapes built in the storage need an explicit destructor call and no delete. The hull is
        // on the heap and belongs to the unique_ptr, so destroying it here as well would destroy
        // it twice.
        if (shape != nullptr && shape != hull.get())
            shape->~btConvexShape();
    }
    // The shape pointer can point into this object's own storage, so a copy would refer to the
    // source's memory.
    QueryShape(const QueryShape&) = delete;
    QueryShape& operator=(const QueryShape&) = delete;

    // Large enough for the biggest of the three primitive shapes, and aligned to 16 bytes because
    // Bullet's vector types may use SIMD registers.
    alignas(16) unsigned char storage[std::max(sizeof(btBoxShape), std::max(sizeof(btSphereShape), sizeof(btCapsuleShapeX)))];
    btConvexShape* shape = nullptr;
    std::unique_ptr<btConvexHullShape> hull;  // a convex mesh's hull
};

struct OverlapFound : btCollisionWorld::ContactResultCallback
{
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*, int,
                             int) override
    {
        // Bullet can also report points that are still slightly apart. Only a distance of zero or
        // less counts, so exact touching is an overlap.
        if (point.getDistance() <= 0)
            found = true;
        return 0;
    }
    bool found = false;
};

// Squared distance between the segments p1-q1 and p2-q2 (closest points by
// the clamped parameters of both).
float SegmentDistanceSquared(const btVector3& p1, const btVector3& q1, const btVector3& p2, const btVector3& q2)
{
    // Example: the segment (0,0,0)-(2,0,0) against (3,1,0)-(3,3,0) gives a = 4, e = 4, f = -2, c =
    // -6 and b = 0. Then s = 24 / 16 is clamped to 1, t = -0.5 is clamped to 0, and s is worked
    // out again as 1. The closest points are (2,0,0) and (3,1,0), so the result is 2.
    const btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    float s = 0.0f, t = 0.0f;
    // Squared lengths this small mean a point, as for a sphere. These branches keep a and e from
    // being divisors when they are close to zero.
    if (a <= 1e-12f && e <= 1e-12f)
        return r.length2();
    if (a <= 1e-12f)
    {
        t = btClamped(f / e, 0.0f, 1.0f);
    }
    else
    {
        const float c = d1.dot(r);
        if (e <= 1e-12f)
        {
            s = btClamped(-c / a, 0.0f, 1.0f);
        }
        else
        {
            const float b = d1.dot(d2), denom = a * e - b * b;
            // Zero means parallel segments, where no single s is closest. Starting from 0 works
            // because t is then derived from s, and s is corrected if t has to be clamped.
            s = denom != 0.0f ? btClamped((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0.0f)
            {
                // Once t is moved to an end of the second segment, the earlier s no longer belongs
                // to it and has to be found again for that end point.
                t = 0.0f;
                s = btClamped(-c / a, 0.0f, 1.0f);
            }
            else if (t > 1.0f)
            {
                t = 1.0f;
                s = btClamped((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    return ((p1 + d1 * s) - (p2 + d2 * t)).length2();
}

// A sphere or capsule as a segment with a radius (a sphere's segment is a point).
bool AsRoundedSegment(const PxGeometry& geometry, const btTransform& pose, btVector3& a, btVector3& b, float& radius)
{
    if (geometry.getType() == PxGeometryType::eSPHERE)
    {
        a = b = pose.getOrigin();
        radius = static_cast<const PxSphereGeometry&>(geometry).radius;
        return true;
    }
    if (geometry.getType() == PxGeometryType::eCAPSULE)
    {
        const PxCapsuleGeometry& capsule = static_cast<const PxCapsuleGeometry&>(geometry);
        // Column 0 is the capsule's local x axis in world space. The half height reaches only to
        // the cap centres; the caps themselves are covered by the radius.
        const btVector3 axis = pose.getBasis().getColumn(0) * capsule.halfHeight;
        a = pose.getOrigin() - axis;
        b = pose.getOrigin() + axis;
        radius = capsule.radius;
        return true;
    }
    return false;
}

// Exact answers for the round pairs (sphere or capsule against sphere or
// capsule, sphere against box); -1 when Bullet's test is needed.
int RoundOverlap(const PxGeometry& query, const btTransform& queryPose, const PxGeometry& candidate, const btTransform& candidatePose)
{
    btVector3 a1, b1, a2, b2;
    float r1 = 0.0f, r2 = 0.0f;
    // Only a round query is answered here. A box query against a sphere therefore goes to Bullet,
    // although the reverse pair is handled below.
    if (!AsRoundedSegment(query, queryPose, a1, b1, r1))
        return -1;
    // Comparing squares avoids a square root, and equality counts as overlap: spheres of radius 1
    // and 2 with centres 3 apart give 9 <= 9.
    if (AsRoundedSegment(candidate, candidatePose, a2, b2, r2))
        return SegmentDistanceSquared(a1, b1, a2, b2) <= (r1 + r2) * (r1 + r2) ? 1 : 0;
    if (candidate.getType() == PxGeometryType::eBOX && query.getType() == PxGeometryType::eSPHERE)
    {
        const PxVec3 e = static_cast<const PxBoxGeometry&>(candidate).halfExtents;
        // In the box's own space the closest point is just the centre clamped to the half extents.
        // With half extents of 1, a centre at (2, 0, 0) clamps to (1, 0, 0), so a radius of 1
        // still touches. A centre inside the box clamps to itself and overlaps at distance 0.
        const btVector3 local = candidatePose.invXform(a1);
        const btVector3 closest(btClamped(local.x(), -e.x, e.x), btClamped(local.y(), -e.y, e.y), btClamped(local.z(), -e.z, e.z));
        return (local - closest).length2() <= r1 * r1 ? 1 : 0;
    }
    return -1;
}

// Whether the query shape at its pose overlaps the candidate at its pose.
bool ShapesOverlap(btCollisionWorld& world, const PxGeometry& queryGeometry, const btCollisionShape& query, const btTransform& queryPose,
                   const Shape& candidate, const btTransform& candidatePose)
{
    const int round = RoundOverlap(queryGeometry, queryPose, candidate.Geometry(), candidatePose);
    if (round >= 0)
        return round == 1;
    // Reused: a collision object is costly to construct for every candidate.
    static thread_local btCollisionObject a, b;
    // Bullet's setter wants a non-const shape. The two objects are never added to the world; they
    // only carry a shape and a transform into the pair test.
    a.setCollisionShape(const_cast<btCollisionShape*>(&query));
    a.setWorldTransform(queryPose);
    b.setCollisionShape(candidate.BulletShape());
    b.setWorldTransform(candidatePose);
    OverlapFound result;
    world.contactPairTest(&a, &b, result);
    return result.found;
}

// The deepest point of a contact test between the query object and a shape,
// with the direction that moves the query object out of the shape.
struct DeepestPoint : btCollisionWorld::ContactResultCallback
{
    // The raised threshold asks Bullet to report contacts up to this far apart, so a query object
    // that only just touches the shape still yields a direction.
    explicit DeepestPoint(const btCollisionObject& query) : m_Query(query) { m_closestDistanceThreshold = kTouchReach; }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* first, int, int, const btCollisionObjectWrapper*, int,
                             int) override
    {
        // Penetration is negative, so the smallest distance is the deepest: -0.02 replaces -0.01.
        if (found && point.getDistance() >= distance)
            return 0;
        found = true;
        distance = point.getDistance();
        // Bullet's normal on the second object points towards the first.
        const bool queryFirst = first->getCollisionObject() == &m_Query;
        outward = queryFirst ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
        // Takes the contact point on the shape's surface, not the one on the query object,
        // whichever side the shape was reported on.
        onShape = queryFirst ? point.getPositionWorldOnB() : point.getPositionWorldOnA();
        return 0;
    }
    // Exact touches come out of Bullet's tests a rounding error apart.
    static constexpr float kTouchReach = 1e-4f;
    const btCollisionObject& m_Query;
    bool found = false;
    float distance = 0.0f;
    btVector3 outward, onShape;
};

// The interval of t in [0, distance] over which a box of the half extents,
// centred on origin + t·dir, can touch the box [lo, hi].
bool SlabInterval(const PxVec3& origin, const PxVec3& dir, float distance, const btVector3& lo, const btVector3& hi, float& t0, float& t1)
{
    // The origin is tested as a point, so the caller must already have grown the box by the moving
    // box's half extents. Example: a box from 4 to 6 on x, grown by 1 to 3 to 7, met by a path of
    // length 10 from 0 along +x, gives t0 = 3 and t1 = 7.
    t0 = 0.0f;
    t1 = distance;
    for (int i = 0; i < 3; ++i)
    {
        // Without movement on this axis the path is between the two planes for its whole length or
        // not at all, and dividing would give infinities or NaN.
        if (dir[i] == 0.0f)
        {
            if (origin[i] < lo[i] || origin[i] > hi[i])
                return false;
            continue;
        }
        float a = (lo[i] - origin[i]) / dir[i], b = (hi[i] - origin[i]) / dir[i];
        // Moving in the negative direction meets the upper plane first, so the two parameters
        // change places.
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        // The axes' intervals have nothing in common, so the path passes the box or ends before
        // it.
        if (t0 > t1)
            return false;
    }
    return true;
}

// Collects the hits of one query by the kit's rules and hands them over.
template<class HitType>
class Collector
{
public:
    // Clears what an earlier query left in the callback and in the thread's shared touch list.
    // linearSweepMultiple relies on this, as it runs several sweeps through one callback. The
    // filter data is held by reference and must outlive the collector.
    Collector(PxHitCallback<HitType>& callback, const PxQueryFilterData& filterData, PxQueryFilterCallback* filter)
        : m_Callback(callback), m_FilterData(filterData), m_Filter(filter)
    {
        m_Callback.hasBlock = false;
        m_Callback.nbTouches = 0;
        m_Touches.clear();
    }

    // Whether the shape is a candidate at all; sets the hit type the pre-filter gave.
    bool Admit(const Shape& shape, PxHitFlags& flags)
    {
        // Must be called for a shape before Add, which falls back on the hit type stored here.
        if ((shape.getFlags() & PxShapeFlag::eSCENE_QUERY_SHAPE) == 0 || shape.actor == nullptr)
            return false;
        // An actor is either dynamic or static, so filter data with neither flag set admits no
        // shape.
        const PxQueryFlags kind = shape.actor->IsDynamic() ? PxQueryFlag::eDYNAMIC : PxQueryFlag::eSTATIC;
        if ((m_FilterData.flags & kind) == 0)
            return false;
        m_Type = PxQueryHitType::eBLOCK;
        // The filter receives the flags by reference and may change them for this shape, which is
        // why the queries pass a fresh copy for each candidate.
        if ((m_FilterData.flags & PxQueryFlag::ePREFILTER) != 0 && m_Filter != nullptr)
            m_Type = m_Filter->preFilter(m_FilterData.data, &shape, &shape.actor->Px(), flags);
        return m_Type != PxQueryHitType::eNONE;
    }

    // Files one hit of the admitted shape; false when the query is over.
    bool Add(HitType& hit)
    {
        PxQueryHitType::Enum type = m_Type;
        // The post-filter's answer replaces the pre-filter's; the two are not combined.
        if ((m_FilterData.flags & PxQueryFlag::ePOSTFILTER) != 0 && m_Filter != nullptr)
            type = m_Filter->postFilter(m_FilterData.data, hit);
        if (type == PxQueryHitType::eNONE)
            return true;
        // The first hit that passes the filters ends the query and is stored as the block, even if
        // the filter called it a touch. It need not be the closest. This comes before the no-block
        // rule, so any-hit wins when both flags are set.
        if ((m_FilterData.flags & PxQueryFlag::eANY_HIT) != 0)
        {
            m_Callback.block = hit;
            m_Callback.hasBlock = true;
            return false;
        }
        if ((m_FilterData.flags & PxQueryFlag::eNO_BLOCK) != 0)
            type = PxQueryHitType::eTOUCH;
        if (type == PxQueryHitType::eBLOCK)
        {
            // The strict comparison keeps the earlier hit when distances are equal. Overlap hits
            // all have distance 0, so their first block stays.
            if (!m_Callback.hasBlock || Distance(hit) < Distance(m_Callback.block))
            {
                m_Callback.block = hit;
                m_Callback.hasBlock = true;
            }
        }
        else
        {
            m_Touches.push_back(hit);
        }
        return true;
    }

    // Called on every way out of a query, including invalid input, so that finalizeQuery runs even
    // when nothing was tested.
    bool Finish()
    {
        // Touches behind the closest block are not reported.
        if (m_Callback.hasBlock)
        {
            const float limit = Distance(m_Callback.block);
            // Touches at exactly the block's distance stay. For overlaps all distances are 0, so
            // none are dropped.
            m_Touches.erase(std::remove_if(m_Touches.begin(), m_Touches.end(), [&](const HitType& h) { return Distance(h) > limit; }),
                            m_Touches.end());
        }
        size_t next = 0;
        size_t delivered = 0;
        // With 70 touches and room for 32, the batches are 32, 32 and 6. A callback without a
        // touch buffer gets no touches, and the result then depends on the block alone.
        while (next < m_Touches.size() && m_Callback.touches != nullptr && m_Callback.maxNbTouches > 0)
        {
            const PxU32 count = static_cast<PxU32>(std::min<size_t>(m_Callback.maxNbTouches, m_Touches.size() - next));
            std::copy(m_Touches.begin() + static_cast<std::ptrdiff_t>(next), m_Touches.begin() + static_cast<std::ptrdiff_t>(next + count),
                      m_Callback.touches);
            // Set before processTouches so that the callback can read it. If the callback refuses
            // more, the count stays and describes the batch still in its buffer; otherwise it goes
            // back to 0 because that batch has been dealt with.
            m_Callback.nbTouches = count;
            next += count;
            delivered += count;
            if (!m_Callback.processTouches(m_Callback.touches, count))
                break;
            m_Callback.nbTouches = 0;
        }
        m_Callback.finalizeQuery();
        // A batch counts as delivered even when processTouches answered false to it.
        return m_Callback.hasBlock || delivered > 0;
    }

private:
    // Overlaps have no distance, so this overload lets the same block and touch rules serve all
    // three kinds of query.
    static float Distance(const PxOverlapHit&) { return 0.0f; }
    static float Distance(const PxLocationHit& hit) { return hit.distance; }

    PxHitCallback<HitType>& m_Callback;
    const PxQueryFilterData& m_FilterData;
    PxQueryFilterCallback* m_Filter;
    PxQueryHitType::Enum m_Type = PxQueryHitType::eBLOCK;
    // Reused by the queries of the thread, so a query allocates only when it
    // meets more touches than any before it.
    static thread_local std::vector<HitType> m_Touches;
};

template<class HitType>
thread_local std::vector<HitType> Collector<HitType>::m_Touches;

// One list for all queries of a thread, kept to reuse its memory. It is being walked while filter
// callbacks run, so such a callback must not start another scene query on the same thread.
thread_local std::vector<Shape*> t_Candidates;

bool FiniteRay(const PxVec3& origin, const PxVec3& unitDir, float distance)
{
    // An infinite distance is accepted, since the queries cut the broadphase path themselves; NaN
    // and negative values are not. Distances are measured along unitDir, which the caller must
    // pass with length 1.
    return origin.isFinite() && unitDir.isFinite() && !std::isnan(distance) && distance >= 0.0f && unitDir.magnitudeSquared() > 0.0f;
}
}  // namespace

// Brings the triggers' Bullet objects to their actors' current poses. Both candidate searches call
// it first, because the broadphase would otherwise look for a moved trigger at its old place.
void Scene::PlaceTriggersForQueries() const
{
    for (Shape* shape : m_Triggers)
    {
        if (shape->actor == nullptr)
            continue;
        const btTransform pose = ToBt(WorldPoseOf(*shape));
        btCollisionObject& object = shape->TriggerObject();
        // An exact comparison is enough: an unmoved trigger converts to the same values again, and
        // skipping it saves the box update.
        if (object.getWorldTransform().getOrigin() == pose.getOrigin() && object.getWorldTransform().getBasis() == pose.getBasis())
            continue;
        object.setWorldTransform(pose);
        // Setting the transform does not touch the broadphase; the object's box has to be
        // refreshed as well.
        m_World->updateSingleAabb(&object);
    }
}

void Scene::QueryCandidatesAlong(const PxVec3& from, const PxVec3& to, const PxVec3& halfExtents, std::vector<Shape*>& out) const
{
    out.clear();
    PlaceTriggersForQueries();
    RayCandidates candidates(ToBt(from), ToBt(to), out);
    // The half extents widen the ray into a moving box. A raycast passes zero, a sweep the half
    // size of its shape's bounds.
    m_World->getBroadphase()->rayTest(ToBt(from), ToBt(to), candidates, ToBt(-halfExtents), ToBt(halfExtents));
    SortBySerial(out);
}

void Scene::QueryCandidatesIn(const PxVec3& minimum, const PxVec3& maximum, std::vector<Shape*>& out) const
{
    out.clear();
    PlaceTriggersForQueries();
    BoxCandidates candidates(out);
    m_World->getBroadphase()->aabbTest(ToBt(minimum), ToBt(maximum), candidates);
    SortBySerial(out);
}

bool Scene::raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall, PxHitFlags hitFlags,
                    const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall, const void*) const
{
    Collector<PxRaycastHit> collector(hitCall, filterData, filterCall);
    if (!FiniteRay(origin, unitDir, distance))
    {
        PXB_INVALID_PARAMETER("PxScene::raycast: the ray is not valid.");
        return collector.Finish();
    }
    std::vector<Shape*>& candidates = t_Candidates;
    // Only the broadphase path is cut, which keeps its end point finite. The exact test below
    // still gets the caller's full distance.
    QueryCandidatesAlong(origin, origin + unitDir * std::min(distance, kBroadphaseReach), PxVec3(0.0f), candidates);
    for (Shape* shape : candidates)
    {
        PxHitFlags flags = hitFlags;
        if (!collector.Admit(*shape, flags))
            continue;
        PxRaycastHit hit;
        if (PxGeometryQuery::raycast(origin, unitDir, shape->Geometry(), WorldPoseOf(*shape), distance, flags, 1, &hit) == 0)
            continue;
        // The geometry test knows nothing of shapes and actors. They must be filled in before Add,
        // because the post-filter is given this hit.
        hit.shape = shape;
        hit.actor = &shape->actor->Px();
        hit.flags = flags;
        if (!collector.Add(hit))
            break;
    }
    return collector.Finish();
}

bool Scene::sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, PxReal distance, PxSweepCallback& hitCall,
                  PxHitFlags hitFlags, const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall, const void*, PxReal) const
{
    Collector<PxSweepHit> collector(hitCall, filterData, filterCall);
    QueryShape query(geometry);
    if (query.shape == nullptr || !pose.isValid() || !FiniteRay(pose.p, unitDir, distance))
    {
        PXB_INVALID_PARAMETER("PxScene::sweep: the geometry, the pose or the direction is not valid.");
        return collector.Finish();
    }
    const btTransform start = ToBt(pose);
    btVector3 lo, hi;
    // The bounds are taken at the start rotation and stay valid along the path, since a sweep only
    // translates.
    query.shape->getAabb(start, lo, hi);
    const PxVec3 half = ToPx((hi - lo) * 0.5f);
    const float reach = std::min(distance, kBroadphaseReach);
    std::vector<Shape*>& candidates = t_Candidates;
    QueryCandidatesAlong(pose.p, pose.p + unitDir * reach, half, candidates);
    for (Shape* shape : candidates)
    {
        PxHitFlags flags = hitFlags;
        if (!collector.Admit(*shape, flags))
            continue;
        const btTransform target = BulletWorldTransformOf(*shape);
        btVector3 targetLo, targetHi;
        shape->BulletShape()->getAabb(target, targetLo, targetHi);
        // The exact start-overlap test only where the start's box meets the shape's.
        const bool boxesMeet = lo.x() <= targetHi.x() && targetLo.x() <= hi.x() && lo.y() <= targetHi.y() && targetLo.y() <= hi.y() &&
                               lo.z() <= targetHi.z() && targetLo.z() <= hi.z();
        PxSweepHit hit;
        if (boxesMeet && ShapesOverlap(*m_World, geometry, *query.shape, start, *shape, target))
        {
            // An initial overlap has no point of impact, so it is reported at distance 0, at the
            // start position, with a normal straight against the movement.
            hit.distance = 0.0f;
            hit.position = pose.p;
            hit.normal = -unitDir;
        }
        else
        {
            float t0 = 0.0f, t1 = 0.0f;
            // Growing the target's box by the query's half extents lets the moving box be treated
            // as a point.
            if (!SlabInterval(pose.p, unitDir, reach, targetLo - ToBt(half), targetHi + ToBt(half), t0, t1))
                continue;
            btTransform from = start, to = start;
            from.setOrigin(ToBt(pose.p + unitDir * t0));
            to.setOrigin(ToBt(pose.p + unitDir * t1));
            btCollisionWorld::ClosestConvexResultCallback result(from.getOrigin(), to.getOrigin());
            // Tests this one shape instead of the whole world, so the filters and hit types stay
            // under the collector's control. The result object is new for each candidate, so an
            // earlier hit cannot shorten this cast.
            btCollisionWorld::objectQuerySingle(query.shape, from, to, shape->actor->Object(), shape->BulletShape(), target, result, 0.0f);
            if (!result.hasHit())
                continue;
            // The fraction refers to the shortened cast, not the full path: with t0 = 3, t1 = 7
            // and a fraction of 0.25 the distance is 4.
            hit.distance = t0 + result.m_closestHitFraction * (t1 - t0);
            if (hit.distance > distance)
                continue;
            btVector3 normal = result.m_hitNormalWorld;
            if (normal.length2() > 0)
                normal.normalize();
            // Turns the normal against the movement, in line with the one reported for an initial
            // overlap.
            if (normal.dot(ToBt(unitDir)) > 0)
                normal = -normal;
            hit.normal = ToPx(normal);
            hit.position = ToPx(result.m_hitPointWorld);
        }
        hit.shape = shape;
        hit.actor = &shape->actor->Px();
        hit.flags = flags;
        if (!collector.Add(hit))
            break;
    }
    return collector.Finish();
}

// Finds the unit direction that moves the geometry out of the shape, and a point on the shape's
// surface. It returns false, leaving both outputs untouched, when there is no contact or no usable
// direction.
bool Scene::PushOutOf(const PxGeometry& geometry, const PxTransform& pose, const Shape& shape, PxVec3& outward, PxVec3& position) const
{
    QueryShape query(geometry);
    if (query.shape == nullptr || !pose.isValid() || shape.actor == nullptr)
        return false;
    static thread_local btCollisionObject a, b;
    a.setCollisionShape(query.shape);
    a.setWorldTransform(ToBt(pose));
    b.setCollisionShape(shape.BulletShape());
    b.setWorldTransform(BulletWorldTransformOf(shape));
    // Must be built on the same object that is passed first below, since it tells the two sides
    // apart by address.
    DeepestPoint deepest(a);
    m_World->contactPairTest(&a, &b, deepest);
    // A normal of almost zero length cannot be normalized into a direction.
    if (!deepest.found || deepest.outward.length2() < 1e-12f)
        return false;
    outward = ToPx(deepest.outward.normalized());
    position = ToPx(deepest.onShape);
    return true;
}

bool Scene::overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall, const PxQueryFilterData& filterData,
                    PxQueryFilterCallback* filterCall) const
{
    Collector<PxOverlapHit> collector(hitCall, filterData, filterCall);
    QueryShape query(geometry);
    if (query.shape == nullptr || !pose.isValid())
    {
        PXB_INVALID_PARAMETER("PxScene::overlap: the geometry or the pose is not valid.");
        return collector.Finish();
    }
    const btTransform at = ToBt(pose);
    btVector3 lo, hi;
    query.shape->getAabb(at, lo, hi);
    std::vector<Shape*>& candidates = t_Candidates;
    QueryCandidatesIn(ToPx(lo), ToPx(hi), candidates);
    for (Shape* shape : candidates)
    {
        // Overlaps take no hit flags; this only gives the pre-filter something to write to.
        PxHitFlags flags = 0;
        if (!collector.Admit(*shape, flags))
            continue;
        if (!ShapesOverlap(*m_World, geometry, *query.shape, at, *shape, BulletWorldTransformOf(*shape)))
            continue;
        PxOverlapHit hit;
        hit.shape = shape;
        hit.actor = &shape->actor->Px();
        if (!collector.Add(hit))
            break;
    }
    return collector.Finish();
}
}  // namespace bt

namespace
{
// All words zero is taken to mean that the caller supplied no filter data of its own.
bool ZeroWords(const PxFilterData& data)
{
    return data.word0 == 0 && data.word1 == 0 && data.word2 == 0 && data.word3 == 0;
}

// The shape's geometry when it can be swept (every kind but triangle meshes
// and height fields).
bool ShapeGeometry(const PxShape& shape, PxGeometryHolder& holder)
{
    holder = shape.getGeometry();
    return holder.getType() != PxGeometryType::eINVALID && holder.getType() != PxGeometryType::eTRIANGLEMESH &&
           holder.getType() != PxGeometryType::eHEIGHTFIELD;
}

// Gathers the touches of every shape's sweep into the caller's buffer.
struct SweepTouches : PxSweepCallback
{
    // The scratch array is where the collector places each batch; processTouches then appends it
    // to the caller's buffer. The written count and the overflow mark carry over from sweep to
    // sweep, so one object gathers the touches of all shapes.
    SweepTouches(PxSweepHit* scratch, PxU32 size, PxSweepHit* out, PxU32* indices, PxU32 capacity)
        : PxSweepCallback(scratch, size), buffer(out), shapeIndices(indices), bufferSize(capacity)
    {
    }
    PxAgain processTouches(const PxSweepHit* hits, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
        {
            // Checked before writing, so filling the buffer exactly is no overflow. With room for
            // 40, a batch of 32 fits, and a second of 20 stores 8 before the mark is set and
            // delivery stops.
            if (written == bufferSize)
            {
                overflow = true;
                return false;
            }
            buffer[written] = hits[i];
            if (shapeIndices != nullptr)
                shapeIndices[written] = shapeIndex;
            ++written;
        }
        return true;
    }
    PxSweepHit* buffer;
    PxU32* shapeIndices;
    PxU32 bufferSize;
    PxU32 written = 0;
    PxU32 shapeIndex = 0;
    bool overflow = false;
};
}  // namespace

// Sweeps each shape from its own world pose and keeps the closest block. The two outputs are
// written only when something blocks, so they mean nothing if the result is false.
bool PxRigidBodyExt::linearSweepSingle(PxRigidBody& body, PxScene& scene, const PxVec3& unitDir, PxReal distance, PxHitFlags outputFlags,
                                       PxSweepHit& closestHit, PxU32& shapeIndex, const PxQueryFilterData& filterData,
                                       PxQueryFilterCallback* filterCall, const void* cache, PxReal inflation)
{
    bool found = false;
    const PxTransform pose = body.getGlobalPose();
    for (PxU32 i = 0; i < body.getNbShapes(); ++i)
    {
        PxShape* shape = nullptr;
        // Fetches a single pointer, starting at index i.
        body.getShapes(&shape, 1, i);
        if (shape == nullptr || (shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0)
            continue;
        PxGeometryHolder holder;
        if (!ShapeGeometry(*shape, holder))
            continue;
        // Points into the holder, which therefore has to live until the sweep is done.
        const PxGeometry* geometry = &holder.any();
        // A copy per shape, so that one shape's own filter words are not carried over to the next.
        PxQueryFilterData data = filterData;
        if (ZeroWords(data.data))
            data.data = shape->getSimulationFilterData();
        PxSweepBuffer result;
        if (!scene.sweep(*geometry, pose * shape->getLocalPose(), unitDir, distance, result, outputFlags, data, filterCall, cache, inflation) ||
            !result.hasBlock)
            continue;
        // The strict comparison lets the lower shape index win a tie.
        if (!found || result.block.distance < closestHit.distance)
        {
            closestHit = result.block;
            shapeIndex = i;
            found = true;
        }
    }
    return found;
}

PxI32 PxRigidBodyExt::linearSweepMultiple(PxRigidBody& body, PxScene& scene, const PxVec3& unitDir, PxReal distance, PxHitFlags outputFlags,
                                          PxSweepHit* touchHitBuffer, PxU32* touchHitShapeIndices, PxU32 touchHitBufferSize,
                                          PxSweepHit& block, PxI32& blockingShapeIndex, bool& overflow, const PxQueryFilterData& filterData,
                                          PxQueryFilterCallback* filterCall, const void* cache, PxReal inflation)
{
    // Stays -1 when no shape is blocked; the block output is then not written.
    blockingShapeIndex = -1;
    overflow = false;
    PxSweepHit scratch[32];
    SweepTouches touches(scratch, 32, touchHitBuffer, touchHitShapeIndices, touchHitBufferSize);
    const PxTransform pose = body.getGlobalPose();
    // Ends early once a touch did not fit, so later shapes are not swept and cannot contribute a
    // block.
    for (PxU32 i = 0; i < body.getNbShapes() && !touches.overflow; ++i)
    {
        PxShape* shape = nullptr;
        body.getShapes(&shape, 1, i);
        if (shape == nullptr || (shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0)
            continue;
        PxGeometryHolder holder;
        if (!ShapeGeometry(*shape, holder))
            continue;
        const PxGeometry* geometry = &holder.any();
        PxQueryFilterData data = filterData;
        if (ZeroWords(data.data))
            data.data = shape->getSimulationFilterData();
        // Must be set before the sweep, because processTouches runs inside it and stores this
        // index beside each touch.
        touches.shapeIndex = i;
        scene.sweep(*geometry, pose * shape->getLocalPose(), unitDir, distance, touches, outputFlags, data, filterCall, cache, inflation);
        // The collector resets hasBlock for every sweep, so it speaks only for the current shape.
        // The index is tested first so that the block output is not compared before it has been
        // filled.
        if (touches.hasBlock && (blockingShapeIndex < 0 || touches.block.distance < block.distance))
        {
            block = touches.block;
            blockingShapeIndex = static_cast<PxI32>(i);
        }
    }
    overflow = touches.overflow;
    // Counts only the touches stored in the buffer; the block is reported through its own outputs.
    return static_cast<PxI32>(touches.written);
}
}  // namespace physx
