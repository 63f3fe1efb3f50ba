// The 2D queries: rays and lines, circle and box casts, point, circle and
// rectangle overlaps, and a 3D ray against the colliders at their depths.
// Each query is a stack object that serves as the callback of one broad-phase
// query of the world; the world is only read.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include <box2d/b2_distance.h>
#include <box2d/b2_time_of_impact.h>

#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Core/Math/Plane.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
// Stands in for an infinite distance, so the products and squares computed from it stay finite.
// ScaleFractions multiplies by the same number afterwards, so the two uses must stay equal.
constexpr float kInfiniteQueryDistance = 100000.0f;
// Compared with a squared length: a segment of about 1.2e-7 units or shorter counts as a point.
constexpr float kZeroSegmentSquared = 1.4210855e-14f;  // 2^-46
// Two shapes overlap when b2Distance puts them closer than this, so shapes that just touch count
// as overlapping.
constexpr float kOverlapDistance = 1.1920929e-6f;
// Exclusive lower limit for a cast circle's radius and for each side of a cast box.
constexpr float kMinCastSize = 0.0001f;

bool FiniteVector(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// A zero vector gives zero instead of a division by zero. A NaN length fails the comparison and
// gives zero too, so a ray with such a direction shrinks to its origin.
Vector2f Normalized(const Vector2f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? Vector2f(v.x / length, v.y / length) : Vector2f(0.0f, 0.0f);
}

bool HitTriggers()
{
    // Without a settings object the answer is false, so sensor fixtures are left out of the
    // queries.
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    return settings != nullptr && settings->GetQueriesHitTriggers();
}

bool StartInColliders()
{
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    return settings != nullptr && settings->GetQueriesStartInColliders();
}

// The depth range, with infinite ends made finite and the ends in order.
void OrderDepths(float& minimum, float& maximum)
{
    // With the ends at 5 and 2 the swap makes the range 2 to 5. A 3D ray travelling towards lower
    // z relies on this, as it passes its origin's depth first. A NaN end survives, and the range
    // test in QualifyingCollider then rejects every collider.
    if (minimum <= -INFINITY)
        minimum = -FLT_MAX;
    if (maximum >= INFINITY)
        maximum = FLT_MAX;
    if (!(minimum < maximum))
        std::swap(minimum, maximum);
}

float DepthOf(const Collider2D& collider)
{
    return collider.GetTransform().GetPosition().z;
}

// The collider of a fixture when a query may report it; else null.
Collider2D* QualifyingCollider(b2Fixture* fixture, int layerMask, float minimum, float maximum, bool hitTriggers)
{
    // The cheap sensor test comes first. The fixture's user data holds the collider's address,
    // which is how each query here gets from the library's object back to the engine's.
    if (fixture->IsSensor() && !hitTriggers)
        return nullptr;
    Collider2D* collider = reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
    if (collider == nullptr)
        return nullptr;
    const Vezod::GameObject* object = collider->GetGameObjectPtr();
    // The mask with 31 keeps the shift count within 0 to 31. For layer 8 and mask 256 the bit 1 <<
    // 8 is set, so the collider passes; with mask 255 it does not.
    if (object == nullptr || (layerMask & (1 << (object->GetLayer() & 31))) == 0)
        return nullptr;
    const float z = DepthOf(*collider);
    // Both ends are inclusive. The test is negated so that a NaN depth or range end fails it and
    // rejects the collider.
    if (!(minimum <= z && z <= maximum))
        return nullptr;
    return collider;
}

// Answers the number copied, not the number found. The hits arrive sorted, so a short buffer keeps
// the first ones of that order. A negative capacity would be returned as it is, which is why the
// callers turn away capacities of zero or less beforehand.
int CopyHits(const dynamic_array<RaycastHit2D>& hits, RaycastHit2D* buffer, int capacity)
{
    const int count = std::min<int>(capacity, static_cast<int>(hits.size()));
    for (int i = 0; i < count; ++i)
        buffer[i] = hits[i];
    return count;
}

struct RaycastHitsByFractionComparitor
{
    // Strictly less, as std::sort needs. Hits with equal fractions may come out in either order,
    // since the sort is not stable.
    bool operator()(const RaycastHit2D& a, const RaycastHit2D& b) const { return a.fraction < b.fraction; }
};

struct RayHitsByDepthComparitor
{
    // Reads the depth through the collider, so each hit sorted with this must have one.
    bool operator()(const RaycastHit2D& a, const RaycastHit2D& b) const { return DepthOf(*a.collider) < DepthOf(*b.collider); }
};

struct RayHitsByInverseDepthComparitor
{
    bool operator()(const RaycastHit2D& a, const RaycastHit2D& b) const { return DepthOf(*a.collider) > DepthOf(*b.collider); }
};

struct ColliderHitsByDepthComparitor
{
    bool operator()(const Collider2D* a, const Collider2D* b) const { return DepthOf(*a) < DepthOf(*b); }
};

// Keeps one hit a collider, the one nearest the start; linear, as a collider
// rarely has many hits in one query.
void AddOrReplaceHit(dynamic_array<RaycastHit2D>& results, size_t first, size_t last, const RaycastHit2D& hit)
{
    // Only the range from first up to last is searched, so hits of earlier queries in the same
    // array stay untouched, and an empty range is a plain append. If a collider is held at 0.6, a
    // hit at 0.4 replaces it in place, while one at 0.6 or 0.8 is dropped.
    for (size_t i = first; i < last; ++i)
    {
        RaycastHit2D& existing = results[i];
        if (existing.collider == hit.collider)
        {
            if (hit.fraction < existing.fraction)
                existing = hit;
            return;
        }
    }
    results.push_back(hit);
}

bool ListedCollider(const dynamic_array<Collider2D*>& results, const Collider2D* collider)
{
    return std::find(results.begin(), results.end(), collider) != results.end();
}

// ---------------------------------------------------------------------------
// Overlaps

class OverlapPointQuery2D : public b2QueryCallback
{
public:
    // Keeps the address of the results, so the caller's array must outlive the query object.
    OverlapPointQuery2D(const Vector2f& point, int layerMask, float minimum, float maximum, dynamic_array<Collider2D*>& results)
        : m_Point(point.x, point.y), m_LayerMask(layerMask), m_MinDepth(minimum), m_MaxDepth(maximum), m_Results(&results)
    {
    }

    bool ReportFixture(b2Fixture* fixture) override
    {
        Collider2D* collider = QualifyingCollider(fixture, m_LayerMask, m_MinDepth, m_MaxDepth, m_HitTriggers);
        // The list is searched before the geometry test because a collider can be reported several
        // times, once for each proxy in the box. TestPoint is false for the library's edge and
        // chain shapes, which have no interior, so a point query does not find them.
        if (collider != nullptr && !ListedCollider(*m_Results, collider) && fixture->TestPoint(m_Point))
            m_Results->push_back(collider);
        // True tells the broad phase to go on; false would end the query at this fixture.
        return true;
    }

    int RunQuery()
    {
        // Cleared before the checks, so a point that is not finite leaves an empty array and no
        // stale entries.
        m_Results->clear();
        if (!std::isfinite(m_Point.x) || !std::isfinite(m_Point.y))
            return 0;
        OrderDepths(m_MinDepth, m_MaxDepth);
        b2AABB box;
        // A box without extent is enough here: the tree compares it with enlarged proxy boxes and
        // reports candidates, and TestPoint then decides exactly.
        box.lowerBound = m_Point;
        box.upperBound = m_Point;
        GetPhysicsWorld2D()->QueryAABB(this, box);
        // Lowest z first. The single-result OverlapPoint depends on this when it takes element 0.
        std::sort(m_Results->begin(), m_Results->end(), ColliderHitsByDepthComparitor());
        return static_cast<int>(m_Results->size());
    }

private:
    b2Vec2 m_Point;
    int m_LayerMask;
    float m_MinDepth;
    float m_MaxDepth;
    // Read once when the query object is built, so one query applies the same trigger rule to all
    // its fixtures.
    bool m_HitTriggers = HitTriggers();
    dynamic_array<Collider2D*>* m_Results;
};

// The overlap queries with a shape (circle or rectangle) at the origin frame.
class ShapeOverlapQuery2D : public b2QueryCallback
{
public:
    // The shape is held by reference and must outlive the query; the callers keep both on their
    // stack.
    ShapeOverlapQuery2D(const b2Shape& shape, int layerMask, float minimum, float maximum, dynamic_array<Collider2D*>& results)
        : m_Shape(shape), m_LayerMask(layerMask), m_MinDepth(minimum), m_MaxDepth(maximum), m_Results(&results)
    {
        // The shape's own coordinates are already world coordinates, so its transform stays the
        // identity both for the query box and for the overlap test.
        m_Identity.SetIdentity();
    }

    bool ReportFixture(b2Fixture* fixture) override
    {
        Collider2D* collider = QualifyingCollider(fixture, m_LayerMask, m_MinDepth, m_MaxDepth, m_HitTriggers);
        // TestShapeOverlap covers every child of a chain in one call, so the proxy that led here
        // does not matter. The listed check keeps the result at one entry a collider.
        if (collider != nullptr && !ListedCollider(*m_Results, collider) &&
            TestShapeOverlap(&m_Shape, fixture->GetShape(), m_Identity, fixture->GetBody()->GetTransform()))
            m_Results->push_back(collider);
        return true;
    }

    int RunQuery()
    {
        m_Results->clear();
        OrderDepths(m_MinDepth, m_MaxDepth);
        b2AABB box;
        // Child 0 is the whole shape, as circles and polygons have a single child.
        m_Shape.ComputeAABB(&box, m_Identity, 0);
        GetPhysicsWorld2D()->QueryAABB(this, box);
        std::sort(m_Results->begin(), m_Results->end(), ColliderHitsByDepthComparitor());
        return static_cast<int>(m_Results->size());
    }

private:
    const b2Shape& m_Shape;
    b2Transform m_Identity;
    int m_LayerMask;
    float m_MinDepth;
    float m_MaxDepth;
    bool m_HitTriggers = HitTriggers();
    dynamic_array<Collider2D*>* m_Results;
};

// ---------------------------------------------------------------------------
// Rays and lines

class Raycast2DQuery : public b2RayCastCallback
{
public:
    Raycast2DQuery(const Vector2f& start, const Vector2f& end, int layerMask, float minimum, float maximum, dynamic_array<RaycastHit2D>& results)
        : m_LayerMask(layerMask), m_MinDepth(minimum), m_MaxDepth(maximum), m_Start(start), m_End(end), m_Results(&results)
    {
    }

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        Collider2D* collider = QualifyingCollider(fixture, m_LayerMask, m_MinDepth, m_MaxDepth, m_HitTriggers);
        // A negative answer makes the ray cast ignore this fixture and go on at its present
        // length, where 0 would end the cast.
        if (collider == nullptr)
            return -1.0f;
        RaycastHit2D hit;
        hit.centroid = hit.point = Vector2f(point.x, point.y);
        hit.normal = Vector2f(normal.x, normal.y);
        hit.fraction = fraction;
        const float dx = point.x - m_Start.x, dy = point.y - m_Start.y;
        hit.distance = fraction > 0.0f ? std::sqrt(dx * dx + dy * dy) : 0.0f;
        hit.collider = collider;
        // A collider with one proxy crosses the ray at most once, so only the
        // start-inside hits can hold it already; one of several fixtures or a
        // chain's edges may be met again.
        const bool singleProxy = collider->GetShapeCount() == 1 && fixture->GetShape()->GetChildCount() == 1;
        AddOrReplaceHit(*m_Results, m_First, singleProxy ? m_First + m_InsideCount : m_Results->size(), hit);
        // Not clipped: every collider on the whole segment is reported.
        return 1.0f;
    }

    // Appends to the results; answers the hits this query added.
    int RunQuery(bool forceStartInside)
    {
        // The array may already hold hits of the caller. Everything below counts, searches and
        // sorts from here on: with 3 old hits and 2 start-inside hits, m_First is 3, m_InsideCount
        // is 2, and a single-proxy collider is looked up only in elements 3 and 4.
        m_First = m_Results->size();
        if (!FiniteVector(m_Start) || !FiniteVector(m_End))
            return 0;
        OrderDepths(m_MinDepth, m_MaxDepth);
        const Vector2f segment(m_End.x - m_Start.x, m_End.y - m_Start.y);
        // Decided before the broad phase is used, because the library's tree ray cast asserts that
        // the segment has a length.
        const bool zeroLength = segment.x * segment.x + segment.y * segment.y <= kZeroSegmentSquared;
        // The 3D ray forces this on, since a ray straight along z projects to a single point and
        // can only find colliders through this branch.
        if (forceStartInside || StartInColliders())
        {
            dynamic_array<Collider2D*> inside(kMemTempAlloc);
            // Needs an array of its own, as the overlap query clears the one it is given and
            // m_Results may hold earlier hits. The depths are in order by now, and ordering them
            // again changes nothing.
            OverlapPointQuery2D(m_Start, m_LayerMask, m_MinDepth, m_MaxDepth, inside).RunQuery();
            // A ray that starts inside crosses no surface there, so the normal points back along
            // the ray: a ray towards (1, 0) reports (-1, 0). A zero-length ray has no direction
            // and reports a zero normal.
            const Vector2f back = zeroLength ? Vector2f(0.0f, 0.0f) : Normalized(Vector2f(-segment.x, -segment.y));
            for (Collider2D* collider : inside)
            {
                RaycastHit2D hit;
                hit.centroid = hit.point = m_Start;
                hit.normal = back;
                hit.collider = collider;
                m_Results->push_back(hit);
            }
        }
        // Taken after the overlap hits and before the first ray hit; ReportFixture uses it as the
        // end of the range it searches.
        m_InsideCount = m_Results->size() - m_First;
        if (zeroLength)
            return static_cast<int>(m_Results->size() - m_First);
        b2RayCastInput input;
        input.p1.Set(m_Start.x, m_Start.y);
        input.p2.Set(m_End.x, m_End.y);
        input.maxFraction = 1.0f;
        // Must be set before the cast, because RayCastCallback looks up each proxy through it.
        // Going to the broad phase directly, instead of through the world's ray cast, is what lets
        // that callback choose how chains are tested.
        m_BroadPhase = &GetPhysicsWorld2D()->GetContactManager().m_broadPhase;
        m_BroadPhase->RayCast(this, input);
        // The tree meets proxies in no useful order, so the hits are sorted nearest first, and
        // only from m_First on, to leave earlier hits in place.
        std::sort(m_Results->begin() + m_First, m_Results->end(), RaycastHitsByFractionComparitor());
        return static_cast<int>(m_Results->size() - m_First);
    }

    // The world's ray cast, but with chain edges met from both sides.
    float RayCastCallback(const b2RayCastInput& input, int32 proxyId)
    {
        // The user data of a broad-phase proxy is the fixture proxy, which names both the fixture
        // and the child, such as one edge of a chain.
        const b2FixtureProxy* proxy = static_cast<const b2FixtureProxy*>(m_BroadPhase->GetUserData(proxyId));
        b2Fixture* fixture = proxy->fixture;
        const b2Shape* shape = fixture->GetShape();
        b2RayCastOutput output;
        bool hit;
        if (shape->GetType() == b2Shape::e_chain)
        {
            b2EdgeShape edge;
            GetTwoSidedChainEdge(*static_cast<const b2ChainShape*>(shape), proxy->childIndex, edge);
            hit = edge.RayCast(&output, input, fixture->GetBody()->GetTransform(), 0);
        }
        else
        {
            hit = fixture->RayCast(&output, input, proxy->childIndex);
        }
        // Answering the present maximum leaves the ray's length as it was. Zero here would stop
        // the cast at the first near miss.
        if (!hit)
            return input.maxFraction;
        const float fraction = output.fraction;
        const b2Vec2 point = (1.0f - fraction) * input.p1 + fraction * input.p2;
        return ReportFixture(fixture, point, output.normal, fraction);
    }

private:
    int m_LayerMask;
    float m_MinDepth;
    float m_MaxDepth;
    bool m_HitTriggers = HitTriggers();
    Vector2f m_Start;
    Vector2f m_End;
    dynamic_array<RaycastHit2D>* m_Results;
    // Where this query's hits start in the results (the All forms append).
    size_t m_First = 0;
    size_t m_InsideCount = 0;
    const b2BroadPhase* m_BroadPhase = nullptr;
};

// The end of a ray: infinite distances are 100000 units long.
bool RayEnd(const Vector2f& origin, const Vector2f& direction, float distance, Vector2f& end, bool& infinite)
{
    // From (2, 3) along (4, 0) with distance 5 the unit is (1, 0) and the end is (7, 3). An
    // infinite distance must not be multiplied in directly, since a zero component times infinity
    // is NaN.
    infinite = distance >= INFINITY;
    const float length = infinite ? kInfiniteQueryDistance : distance;
    const Vector2f unit = Normalized(direction);
    end = Vector2f(origin.x + unit.x * length, origin.y + unit.y * length);
    const float dx = end.x - origin.x, dy = end.y - origin.y;
    // Catches lengths whose square overflows a float: 1e30 squared does not fit, so the end moves
    // to 100000 units along the direction. The final check then covers origins and directions that
    // are not finite.
    if (!std::isfinite(std::sqrt(dx * dx + dy * dy)))
        end = Vector2f(origin.x + unit.x * kInfiniteQueryDistance, origin.y + unit.y * kInfiniteQueryDistance);
    return FiniteVector(origin) && FiniteVector(end);
}

void ScaleFractions(RaycastHit2D* hits, int count)
{
    // After an infinite ray a fraction is relative to 100000 units; this turns it into units. A
    // hit 25 units away has fraction 0.00025, which becomes 25.
    for (int i = 0; i < count; ++i)
        hits[i].fraction *= kInfiniteQueryDistance;
}

// ---------------------------------------------------------------------------
// Casts

class Cast2DQueryBase : public b2QueryCallback
{
public:
    // Starts as a candidate from the broad phase and becomes a contact once an impact is found.
    // The two transforms record the poses at the impact, from which ConvertToRaycastHit builds the
    // contact.
    struct FixtureContact
    {
        b2Fixture* fixture;
        int32 childIndex;
        float fraction;
        float distance;
        b2Transform castTransform;
        b2Transform bodyTransform;
    };

    // The angle is in radians and stays the same for the whole cast. The cast shape is not
    // requested here, because a virtual call in this constructor could not reach the derived
    // class.
    Cast2DQueryBase(const Vector2f& start, const Vector2f& end, float angle, int layerMask, float minimum, float maximum, dynamic_array<RaycastHit2D>& results)
        : m_Start(start), m_End(end), m_Angle(angle), m_LayerMask(layerMask), m_MinDepth(minimum), m_MaxDepth(maximum), m_Results(&results),
          m_Candidates(kMemTempAlloc)
    {
    }
    virtual ~Cast2DQueryBase() {}

    bool ReportFixture(b2Fixture* fixture) override
    {
        // Only gathers candidates. The costly time-of-impact work waits until RunQuery has removed
        // the duplicates.
        if (QualifyingCollider(fixture, m_LayerMask, m_MinDepth, m_MaxDepth, m_HitTriggers) == nullptr)
            return true;
        FixtureContact candidate = {};
        candidate.fixture = fixture;
        // Minus one marks a candidate that has not been hit; RunQuery drops those that still have
        // it after their children are tested.
        candidate.childIndex = -1;
        m_Candidates.push_back(candidate);
        return true;
    }

    int RunQuery(bool forceStartInside)
    {
        // Unlike the ray query, a cast replaces the contents of the results.
        m_Results->clear();
        m_Candidates.clear();
        if (!FiniteVector(m_Start) || !FiniteVector(m_End) || !std::isfinite(m_Angle))
            return 0;
        InitializeQuery();
        GetPhysicsWorld2D()->QueryAABB(this, m_QueryBox);
        // A chain reports one proxy an edge: one candidate a fixture.
        std::sort(m_Candidates.begin(), m_Candidates.end(), [](const FixtureContact& a, const FixtureContact& b) { return a.fixture < b.fixture; });
        // std::unique removes only neighbours, so the sort by fixture address has to come first.
        // The address order has no other meaning and is replaced by the order of fractions later.
        m_Candidates.erase(std::unique(m_Candidates.begin(), m_Candidates.end(),
                                       [](const FixtureContact& a, const FixtureContact& b) { return a.fixture == b.fixture; }),
                           m_Candidates.end());
        const bool acceptOverlap = forceStartInside || StartInColliders();
        // Hit candidates are moved to the front of the same array. The write index cannot pass the
        // read index, and each candidate is worked on as a copy, so no unread entry is
        // overwritten.
        size_t kept = 0;
        for (size_t i = 0; i < m_Candidates.size(); ++i)
        {
            FixtureContact candidate = m_Candidates[i];
            const b2Body* body = candidate.fixture->GetBody();
            candidate.bodyTransform = body->GetTransform();
            b2TOIInput input;
            input.proxyA = m_CastProxy;
            input.sweepA = m_CastSweep;
            input.sweepB.localCenter = body->GetLocalCenter();
            // Equal start and end values make the target stand still during the sweep, so the
            // impact time is purely the fraction of the cast's path. The sweep follows the centre
            // of mass, which is why the local centre is passed with it.
            input.sweepB.c0 = input.sweepB.c = body->GetWorldCenter();
            input.sweepB.a0 = input.sweepB.a = body->GetAngle();
            input.sweepB.alpha0 = 0.0f;
            input.tMax = 1.0f;
            const b2Shape* shape = candidate.fixture->GetShape();
            for (int32 child = 0; child < shape->GetChildCount(); ++child)
            {
                input.proxyB.Set(shape, child);
                b2TOIOutput output;
                b2TimeOfImpact(&output, &input);
                // Touching means an impact along the way; overlapped means the shapes already
                // intersect at the start, which counts only when start-inside hits are wanted.
                // Separated and failed children are passed over.
                const bool accepted = output.state == b2TOIOutput::e_touching || (output.state == b2TOIOutput::e_overlapped && acceptOverlap);
                if (!accepted)
                    continue;
                const float t = output.t;
                // The impact time turned into a pose: from x = 0 to x = 10 with t = 0.25, the
                // shape stands at x = 2.5 and has travelled 2.5 units.
                candidate.castTransform.Set(b2Vec2(m_Start.x * (1.0f - t) + m_End.x * t, m_Start.y * (1.0f - t) + m_End.y * t), m_Angle);
                const float dx = candidate.castTransform.p.x - m_Start.x, dy = candidate.castTransform.p.y - m_Start.y;
                candidate.distance = std::sqrt(dx * dx + dy * dy);
                candidate.fraction = t;
                candidate.childIndex = child;
                // The earliest child wins.
                input.tMax = t;
            }
            if (candidate.childIndex >= 0)
                m_Candidates[kept++] = candidate;
        }
        m_Candidates.resize_initialized(kept);
        if (kept == 0)
            return 0;
        // In ascending order the first contact that converts is the earliest for its collider, and
        // the results come out nearest first without another sort.
        std::sort(m_Candidates.begin(), m_Candidates.end(), [](const FixtureContact& a, const FixtureContact& b) { return a.fraction < b.fraction; });
        for (const FixtureContact& candidate : m_Candidates)
        {
            Collider2D* collider = reinterpret_cast<Collider2D*>(candidate.fixture->GetUserData().pointer);
            RaycastHit2D* existing = nullptr;
            for (RaycastHit2D& hit : *m_Results)
                existing = hit.collider == collider ? &hit : existing;
            if (existing != nullptr && !(candidate.fraction < existing->fraction))
                continue;
            RaycastHit2D hit;
            // A failed conversion drops only this candidate; a later fixture of the same collider
            // can still supply the hit.
            if (!ConvertToRaycastHit(candidate, hit))
                continue;
            if (existing != nullptr)
                *existing = hit;
            else
                m_Results->push_back(hit);
        }
        return static_cast<int>(m_Results->size());
    }

protected:
    // Called once a query, from RunQuery. The base keeps the shape's address, and the distance
    // proxy points into its vertices, so the returned shape must be a member that lives as long as
    // the query and stays unchanged during it.
    virtual const b2Shape& InitializeCastShape() = 0;

private:
    void InitializeQuery()
    {
        OrderDepths(m_MinDepth, m_MaxDepth);
        const b2Shape& shape = InitializeCastShape();
        m_CastShape = &shape;
        b2Transform startTransform(b2Vec2(m_Start.x, m_Start.y), b2Rot(m_Angle));
        b2Transform endTransform(b2Vec2(m_End.x, m_End.y), b2Rot(m_Angle));
        b2AABB startBox, endBox;
        shape.ComputeAABB(&startBox, startTransform, 0);
        shape.ComputeAABB(&endBox, endTransform, 0);
        // With a fixed angle the box around the start and end boxes encloses the whole sweep. A
        // diagonal cast also gathers fixtures off its path, which the time-of-impact test then
        // rejects.
        m_QueryBox.Combine(startBox, endBox);
        m_CastProxy.Set(&shape, 0);
        // With a zero local centre the sweep moves the shape's own origin, so m_Start and m_End
        // are positions of that origin.
        m_CastSweep.localCenter.SetZero();
        m_CastSweep.c0.Set(m_Start.x, m_Start.y);
        m_CastSweep.c.Set(m_End.x, m_End.y);
        m_CastSweep.a0 = m_CastSweep.a = m_Angle;
        m_CastSweep.alpha0 = 0.0f;
    }

    // The contact of the cast shape at its impact pose with the hit child, in
    // the fixture order the library's contacts use, so that the world normal
    // can be turned to point out of the hit collider.
    bool ConvertToRaycastHit(const FixtureContact& candidate, RaycastHit2D& hit) const
    {
        const b2Shape* target = candidate.fixture->GetShape();
        b2EdgeShape edge;
        // The collide functions take an edge and not a chain, so the hit child is copied into a
        // local edge. It is declared outside this block because target points to it until the end
        // of the method.
        if (target->GetType() == b2Shape::e_chain)
        {
            GetTwoSidedChainEdge(*static_cast<const b2ChainShape*>(target), candidate.childIndex, edge);
            target = &edge;
        }
        const b2Transform& castXf = candidate.castTransform;
        const b2Transform& targetXf = candidate.bodyTransform;
        const bool castIsCircle = m_CastShape->GetType() == b2Shape::e_circle;
        b2Manifold manifold;
        manifold.pointCount = 0;
        // The library offers the mixed pairs in one order only: polygon before circle, edge before
        // circle or polygon. Where that puts the target first this turns false, and the radii, the
        // transforms and the normal's sign below must follow it.
        bool castIsA = true;
        switch (target->GetType())
        {
        case b2Shape::e_circle:
            if (castIsCircle)
                b2CollideCircles(&manifold, static_cast<const b2CircleShape*>(m_CastShape), castXf, static_cast<const b2CircleShape*>(target), targetXf);
            else
                b2CollidePolygonAndCircle(&manifold, static_cast<const b2PolygonShape*>(m_CastShape), castXf, static_cast<const b2CircleShape*>(target),
                                          targetXf);
            break;
        case b2Shape::e_polygon:
            if (castIsCircle)
            {
                castIsA = false;
                b2CollidePolygonAndCircle(&manifold, static_cast<const b2PolygonShape*>(target), targetXf, static_cast<const b2CircleShape*>(m_CastShape),
                                          castXf);
            }
            else
            {
                b2CollidePolygons(&manifold, static_cast<const b2PolygonShape*>(m_CastShape), castXf, static_cast<const b2PolygonShape*>(target), targetXf);
            }
            break;
        case b2Shape::e_edge:
            castIsA = false;
            if (castIsCircle)
                b2CollideEdgeAndCircle(&manifold, static_cast<const b2EdgeShape*>(target), targetXf, static_cast<const b2CircleShape*>(m_CastShape), castXf);
            else
                b2CollideEdgeAndPolygon(&manifold, static_cast<const b2EdgeShape*>(target), targetXf, static_cast<const b2PolygonShape*>(m_CastShape),
                                        castXf);
            break;
        default:
            return false;
        }
        // The manifold is built from the pose at the impact, and it can come out empty; without a
        // point there is no position or normal to report.
        if (manifold.pointCount <= 0)
            return false;
        b2WorldManifold world;
        if (castIsA)
            world.Initialize(&manifold, castXf, m_CastShape->m_radius, targetXf, target->m_radius);
        else
            world.Initialize(&manifold, targetXf, target->m_radius, castXf, m_CastShape->m_radius);
        // The library's normal points from shape A to shape B. A box cast to the right against a
        // polygon is A and gets (1, 0), which is negated to (-1, 0). When the target is A, the
        // normal already points out of it.
        const b2Vec2 normal = castIsA ? -world.normal : world.normal;
        hit.collider = reinterpret_cast<Collider2D*>(candidate.fixture->GetUserData().pointer);
        // A face contact can have two points; the hit reports the first.
        hit.point = Vector2f(world.points[0].x, world.points[0].y);
        hit.normal = Vector2f(normal.x, normal.y);
        hit.fraction = candidate.fraction;
        hit.distance = candidate.distance;
        // The place of the cast shape's origin at the impact, as opposed to the contact point on
        // the surfaces.
        hit.centroid = Vector2f(castXf.p.x, castXf.p.y);
        return true;
    }

    Vector2f m_Start;
    Vector2f m_End;
    float m_Angle;
    int m_LayerMask;
    float m_MinDepth;
    float m_MaxDepth;
    bool m_HitTriggers = HitTriggers();
    const b2Shape* m_CastShape = nullptr;
    b2DistanceProxy m_CastProxy;
    b2AABB m_QueryBox;
    b2Sweep m_CastSweep;
    dynamic_array<RaycastHit2D>* m_Results;
    dynamic_array<FixtureContact> m_Candidates;
};

class CircleCast2DQuery : public Cast2DQueryBase
{
public:
    CircleCast2DQuery(const Vector2f& start, const Vector2f& end, float radius, int layerMask, float minimum, float maximum, dynamic_array<RaycastHit2D>& results)
        : Cast2DQueryBase(start, end, 0.0f, layerMask, minimum, maximum, results), m_Radius(radius)
    {
    }

protected:
    const b2Shape& InitializeCastShape() override
    {
        // The circle sits at its local origin because the start position comes in through the
        // transforms and the sweep; an offset here would be added to both.
        m_Circle.m_p.SetZero();
        m_Circle.m_radius = m_Radius;
        return m_Circle;
    }

private:
    b2CircleShape m_Circle;
    float m_Radius;
};

class BoxCast2DQuery : public Cast2DQueryBase
{
public:
    BoxCast2DQuery(const Vector2f& start, const Vector2f& end, const Vector2f& size, float angle, int layerMask, float minimum, float maximum,
                   dynamic_array<RaycastHit2D>& results)
        : Cast2DQueryBase(start, end, angle, layerMask, minimum, maximum, results), m_Size(size)
    {
    }

protected:
    const b2Shape& InitializeCastShape() override
    {
        // SetAsBox takes half extents: a size of (2, 1) becomes 1 and 0.5. The angle is left to
        // the cast transform.
        m_Box.SetAsBox(m_Size.x * 0.5f, m_Size.y * 0.5f);
        return m_Box;
    }

private:
    b2PolygonShape m_Box;
    Vector2f m_Size;
};

bool CastSizeValid(const Vector2f& size)
{
    // The comparisons also reject NaN, and the finite checks reject infinity, so SetAsBox gets
    // only usable extents.
    return size.x > kMinCastSize && size.y > kMinCastSize && std::isfinite(size.x) && std::isfinite(size.y);
}
}  // namespace

// ---------------------------------------------------------------------------
// Shape overlap

bool TestShapeOverlap(const b2Shape* a, const b2Shape* b, const b2Transform& transformA, const b2Transform& transformB)
{
    // Only the children of b are walked, and a is tested by its child 0, so a chain has to be
    // passed as b.
    const int children = b->GetType() == b2Shape::e_chain ? b->GetChildCount() : 1;
    // The radius is a circle's real size, so it must count when a circle takes part. Between two
    // shapes without a circle it is left out, so that the thin skin the library puts around
    // polygons does not create overlaps.
    const bool useRadii = a->GetType() == b2Shape::e_circle || b->GetType() == b2Shape::e_circle;
    for (int child = 0; child < children; ++child)
    {
        b2DistanceInput input;
        input.proxyA.Set(a, 0);
        input.proxyB.Set(b, child);
        input.transformA = transformA;
        input.transformB = transformB;
        input.useRadii = useRadii;
        b2SimplexCache cache;
        // An empty cache tells b2Distance to start afresh. The count has to be set before the
        // call, because the function reads the cache as well as writing it.
        cache.count = 0;
        b2DistanceOutput output;
        b2Distance(&output, &cache, &input);
        if (output.distance < kOverlapDistance)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Rays and lines

int Physics2DManager::LinecastAll(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth, float maxDepth, bool forceStartInside,
                                  dynamic_array<RaycastHit2D>& results)
{
    return Raycast2DQuery(start, end, layerMask, minDepth, maxDepth, results).RunQuery(forceStartInside);
}

int Physics2DManager::Linecast(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth, float maxDepth, bool forceStartInside,
                               RaycastHit2D* buffer, int capacity)
{
    if (capacity <= 0)
        return 0;
    // All hits are gathered and sorted before the buffer is filled; writing straight into it would
    // keep whichever hits the tree met first.
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    LinecastAll(start, end, layerMask, minDepth, maxDepth, forceStartInside, hits);
    return CopyHits(hits, buffer, capacity);
}

int Physics2DManager::RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, float minDepth, float maxDepth,
                                 bool forceStartInside, dynamic_array<RaycastHit2D>& results)
{
    Vector2f end;
    bool infinite = false;
    if (!RayEnd(origin, direction, distance, end, infinite))
        return 0;
    // The results may already hold hits, so only those from this position on are scaled. Scaling
    // from the beginning would change the fractions of earlier queries.
    const size_t before = results.size();
    const int count = Raycast2DQuery(origin, end, layerMask, minDepth, maxDepth, results).RunQuery(forceStartInside);
    if (infinite)
        ScaleFractions(results.begin() + before, count);
    return count;
}

int Physics2DManager::Raycast(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, float minDepth, float maxDepth,
                              bool forceStartInside, RaycastHit2D* buffer, int capacity)
{
    if (capacity <= 0)
        return 0;
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    RaycastAll(origin, direction, distance, layerMask, minDepth, maxDepth, forceStartInside, hits);
    return CopyHits(hits, buffer, capacity);
}

// ---------------------------------------------------------------------------
// Casts

int Physics2DManager::CircleCastAll(const Vector2f& origin, float radius, const Vector2f& direction, float distance, int layerMask, float minDepth,
                                    float maxDepth, dynamic_array<RaycastHit2D>& results)
{
    results.clear();
    Vector2f end;
    bool infinite = false;
    // The negated comparison rejects a NaN radius along with one that is too small. RayEnd comes
    // last and sets both end and infinite, which the lines below read.
    if (!(radius > kMinCastSize) || !std::isfinite(radius) || !RayEnd(origin, direction, distance, end, infinite))
        return 0;
    const int count = CircleCast2DQuery(origin, end, radius, layerMask, minDepth, maxDepth, results).RunQuery(false);
    if (infinite)
        ScaleFractions(results.begin(), count);
    return count;
}

int Physics2DManager::CircleCast(const Vector2f& origin, float radius, const Vector2f& direction, float distance, int layerMask, float minDepth,
                                 float maxDepth, RaycastHit2D* buffer, int capacity)
{
    if (capacity <= 0)
        return 0;
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    CircleCastAll(origin, radius, direction, distance, layerMask, minDepth, maxDepth, hits);
    return CopyHits(hits, buffer, capacity);
}

int Physics2DManager::BoxCastAll(const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction, float distance, int layerMask,
                                 float minDepth, float maxDepth, dynamic_array<RaycastHit2D>& results)
{
    results.clear();
    Vector2f end;
    bool infinite = false;
    if (!CastSizeValid(size) || !RayEnd(origin, direction, distance, end, infinite))
        return 0;
    // The box query works in radians, so the angle is converted here. The false leaves
    // start-inside hits to the settings alone.
    const int count = BoxCast2DQuery(origin, end, size, angle * kDegreesToRadians2D, layerMask, minDepth, maxDepth, results).RunQuery(false);
    if (infinite)
        ScaleFractions(results.begin(), count);
    return count;
}

int Physics2DManager::BoxCast(const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction, float distance, int layerMask,
                              float minDepth, float maxDepth, RaycastHit2D* buffer, int capacity)
{
    if (capacity <= 0)
        return 0;
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    BoxCastAll(origin, size, angle, direction, distance, layerMask, minDepth, maxDepth, hits);
    return CopyHits(hits, buffer, capacity);
}

// ---------------------------------------------------------------------------
// The 3D ray

int Physics2DManager::GetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask,
                                            dynamic_array<RaycastHit2D>& results)
{
    results.clear();
    const float length3 = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // A zero direction cannot be normalised, and a NaN or overflowing one gives no usable unit
    // vector. The unit length matters because t below is then a distance along the ray.
    if (!(length3 > 0.0f) || !std::isfinite(length3) || std::isnan(distance))
        return 0;
    const Vector3f unit(direction.x / length3, direction.y / length3, direction.z / length3);
    const bool infinite = distance >= INFINITY;
    const float length = infinite ? kInfiniteQueryDistance : distance;
    const float endZ = origin.z + unit.z * length;
    // Colliders are treated as flat at their depth, so a ray that hardly changes depth crosses no
    // such plane. The negated form rejects NaN as well.
    if (!(std::fabs(origin.z - endZ) > 1e-6f))
        return 0;
    const Vector2f start(origin.x, origin.y);
    const Vector2f end(origin.x + unit.x * length, origin.y + unit.y * length);
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    // The ray is flattened to x and y, and the depths it passes become the depth range. From (0,
    // 0, -10) along z for 20 units, start and end are both (0, 0) and the range is -10 to 10, so
    // the forced start-inside test supplies the hits.
    Raycast2DQuery(start, end, layerMask, origin.z, endZ, hits).RunQuery(true);
    // The flat query sorts by fraction in the plane, which says nothing about depth. Sorting by z
    // in the direction of travel gives the order in which the ray meets the colliders.
    const bool forward = endZ > origin.z;
    if (forward)
        std::sort(hits.begin(), hits.end(), RayHitsByDepthComparitor());
    else
        std::sort(hits.begin(), hits.end(), RayHitsByInverseDepthComparitor());
    const Ray ray(origin, unit);
    for (const RaycastHit2D& hit : hits)
    {
        const float z = DepthOf(*hit.collider);
        Plane plane;
        plane.SetNormalAndPosition(Vector3f(0.0f, 0.0f, forward ? 1.0f : -1.0f), Vector3f(0.0f, 0.0f, z));
        float t = 0.0f;
        if (!IntersectRayPlane(ray, plane, &t))
            continue;
        // A flat hit shows only that the path crosses the collider somewhere, not at its depth. A
        // ray from the origin towards (1, 0, 1) passes over a box spanning x from 1 to 2, but at
        // the box's depth of 5 it is at x = 5, so the hit is dropped.
        const Vector2f p(origin.x + unit.x * t, origin.y + unit.y * t);
        if (!hit.collider->OverlapPoint(p))
            continue;
        // The copy keeps the collider, normal and centroid of the flat hit; the point is replaced
        // by the place where the ray crosses the collider's depth.
        RaycastHit2D found = hit;
        found.point = p;
        found.distance = found.fraction = infinite ? t : t / distance;
        results.push_back(found);
    }
    return static_cast<int>(results.size());
}

int Physics2DManager::GetRayIntersection(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask, RaycastHit2D* buffer,
                                         int capacity)
{
    if (capacity <= 0)
        return 0;
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    GetRayIntersectionAll(origin, direction, distance, layerMask, hits);
    return CopyHits(hits, buffer, capacity);
}

bool Physics2DManager::Raycast(const Ray& ray, float distance, int layerMask, RaycastHit2D& hit)
{
    // The query goes through the world's pointer, so a missing state or world is answered here as
    // no hit.
    if (g_Physics2DState == nullptr || g_Physics2DState->world == nullptr)
        return false;
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    if (GetRayIntersectionAll(ray.GetOrigin(), ray.GetDirection(), distance, layerMask, hits) == 0)
        return false;
    // The first element is the collider the ray meets first. On every false return the caller's
    // hit is left as it was.
    hit = hits[0];
    return true;
}

// ---------------------------------------------------------------------------
// Overlaps

int Physics2DManager::OverlapPointAll(const Vector2f& point, int layerMask, float minDepth, float maxDepth, dynamic_array<Collider2D*>& results)
{
    return OverlapPointQuery2D(point, layerMask, minDepth, maxDepth, results).RunQuery();
}

Collider2D* Physics2DManager::OverlapPoint(const Vector2f& point, int layerMask, float minDepth, float maxDepth)
{
    dynamic_array<Collider2D*> results(kMemTempAlloc);
    // Of several colliders at the point, the one with the lowest z is returned, or null when there
    // is none.
    return OverlapPointAll(point, layerMask, minDepth, maxDepth, results) > 0 ? results[0] : nullptr;
}

int Physics2DManager::OverlapCircleAll(const Vector2f& center, float radius, int layerMask, float minDepth, float maxDepth,
                                       dynamic_array<Collider2D*>& results)
{
    results.clear();
    if (!FiniteVector(center) || std::isnan(radius) || !std::isfinite(radius))
        return 0;
    // Such a small circle, or a negative radius, is treated as a point, so the shape test below
    // only gets circles of a real size.
    if (radius < 0.00001f)
        return OverlapPointAll(center, layerMask, minDepth, maxDepth, results);
    b2CircleShape circle;
    // The centre goes into the shape itself because the overlap query uses the identity transform.
    circle.m_p.Set(center.x, center.y);
    circle.m_radius = radius;
    return ShapeOverlapQuery2D(circle, layerMask, minDepth, maxDepth, results).RunQuery();
}

Collider2D* Physics2DManager::OverlapCircle(const Vector2f& center, float radius, int layerMask, float minDepth, float maxDepth)
{
    dynamic_array<Collider2D*> results(kMemTempAlloc);
    return OverlapCircleAll(center, radius, layerMask, minDepth, maxDepth, results) > 0 ? results[0] : nullptr;
}

int Physics2DManager::OverlapAreaAll(const Vector2f& pointA, const Vector2f& pointB, int layerMask, float minDepth, float maxDepth,
                                     dynamic_array<Collider2D*>& results)
{
    results.clear();
    if (!FiniteVector(pointA) || !FiniteVector(pointB))
        return 0;
    // The two points may be any opposite corners: (3, 1) and (0, 4) give x from 0 to 3 and y from
    // 1 to 4, and the corners then run counter-clockwise from (0, 1).
    const float minX = std::min(pointA.x, pointB.x), maxX = std::max(pointA.x, pointB.x);
    const float minY = std::min(pointA.y, pointB.y), maxY = std::max(pointA.y, pointB.y);
    const b2Vec2 corners[4] = {b2Vec2(minX, minY), b2Vec2(maxX, minY), b2Vec2(maxX, maxY), b2Vec2(minX, maxY)};
    // A rectangle thinner than the library's weld would abort inside Set.
    b2Vec2 welded[b2_maxPolygonVertices];
    int weldedCount = 0;
    if (!(maxX - minX >= 0.0f) || !(maxY - minY >= 0.0f) || !PolygonCollider2D::ValidatePolygonShape(corners, 4, welded, &weldedCount))
        return 0;
    b2PolygonShape rectangle;
    // Built from the welded points and their count, not from the four corners, since these are
    // what the validation accepted.
    rectangle.Set(welded, weldedCount);
    return ShapeOverlapQuery2D(rectangle, layerMask, minDepth, maxDepth, results).RunQuery();
}

Collider2D* Physics2DManager::OverlapArea(const Vector2f& pointA, const Vector2f& pointB, int layerMask, float minDepth, float maxDepth)
{
    dynamic_array<Collider2D*> results(kMemTempAlloc);
    return OverlapAreaAll(pointA, pointB, layerMask, minDepth, maxDepth, results) > 0 ? results[0] : nullptr;
}
