// The single 2D world: its process-wide state (world, ground body, contact
// listener and filter), and the manager that steps it once per fixed step,
// writes the moved bodies back to their transforms in hierarchy order and
// interpolates them between steps. Main thread only.
#pragma once

#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"

class Collider2D;
class Rigidbody2D;
class Effector2D;
struct RigidbodyMovementState2D;

// The key of a pair of colliders, ordered by instance ID.
typedef std::pair<Collider2D*, Collider2D*> ColliderPairKey;
ColliderPairKey MakeColliderPairKey(Collider2D* a, Collider2D* b);

struct ColliderPairHashFunctor
{
    size_t operator()(const ColliderPairKey& key) const;
};
// The hash of two instance IDs (32-bit wrapping arithmetic).
uint32_t HashColliderPairIDs(uint32_t a, uint32_t b);

// One pair of touching colliders as reported to scripts.
class Collision2D
{
public:
    enum ContactMode
    {
        None = 0,
        Enter = 1,
        Exit = 2,
        Stay = 3,
        Recreating = 4
    };

    Rigidbody2D* m_Rigidbody = nullptr;
    Rigidbody2D* m_OtherRigidbody = nullptr;
    Collider2D* m_Collider = nullptr;
    Collider2D* m_OtherCollider = nullptr;
    int32_t m_ContactCount = 0;
    int32_t m_TouchingContacts = 0;
    b2WorldManifold m_ContactManifold = {};
    Vector2f m_RelativeVelocity = Vector2f(0.0f, 0.0f);
    int32_t m_ContactMode = None;
    bool m_Flipped = false;
    bool m_Trigger = false;
    bool m_Reported = false;
    bool m_Enabled = false;
};

// The contact listener of the world. Box2D's own events for non-sensor
// contacts arrive through the b2ContactListener slots; sensor pairs are decided
// by our own pass after every step (UpdateSensorContacts), which also covers
// the static and kinematic pairs the library never pairs up. That pass also
// updates every enabled sensor contact again, so the effectors hear a
// trigger's begin and end through the slots in the step that caused them.
class CollisionListener2D : public b2ContactListener
{
public:
    typedef std::unordered_map<ColliderPairKey, Collision2D, ColliderPairHashFunctor> RecordMap;

    CollisionListener2D();
    ~CollisionListener2D() override;

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

    // The record-keeping core, shared by Box2D's callbacks and the sensor pass.
    void BeginPair(b2Fixture* fixtureA, b2Fixture* fixtureB, bool enabled);
    void EndPair(b2Fixture* fixtureA, b2Fixture* fixtureB);

    void ReportCollisions();
    void SetColliderCollisions(Collider2D* collider, Collision2D::ContactMode mode);
    void DestroyColliderCollisions(Collider2D* collider);
    void DestroyRigidbodyCollisions(Rigidbody2D* body);
    bool IsTouching(Collider2D* a, Collider2D* b) const;
    bool IsTouchingLayers(Collider2D* collider, int layerMask) const;

    // Sensor pairs, evaluated with the poses after the solve.
    void UpdateSensorContacts(b2World& world);
    // Ends the sensor pairs of a fixture about to be destroyed.
    void ForgetFixture(b2Fixture* fixture);

    // The keep-disabled side table (a contact the platform effector turned off).
    void SetKeepDisabled(b2Contact* contact);
    bool IsKeepDisabled(b2Contact* contact) const;

    const RecordMap& GetRecords() const { return m_Records; }

private:
    struct SensorPairKey
    {
        b2Fixture* fixtureA;
        int32_t childA;
        b2Fixture* fixtureB;
        int32_t childB;
        bool operator==(const SensorPairKey& other) const
        {
            return fixtureA == other.fixtureA && childA == other.childA && fixtureB == other.fixtureB && childB == other.childB;
        }
    };
    struct SensorPairHash
    {
        size_t operator()(const SensorPairKey& key) const;
    };
    // A touching sensor pair: the pass that last saw it overlap, and for a pair
    // the library never pairs up (neither body dynamic) a contact of our own,
    // outside the world's list, through which the effectors record and hear
    // the pair as they do the library's contacts (null for the library's own
    // pairs and for shape pairs the library has no contact kind for).
    struct SensorPair
    {
        uint32_t pass;
        b2Contact* contact;
    };
    typedef std::unordered_map<SensorPairKey, SensorPair, SensorPairHash> SensorPairMap;
    static SensorPairKey MakeSensorKey(b2Fixture* a, int32_t childA, b2Fixture* b, int32_t childB);
    // ownContact: the pair comes from our query, not from a library contact.
    void VisitSensorPair(b2Fixture* a, int32_t childA, b2Fixture* b, int32_t childB, bool ownContact);
    // Ends a pair leaving the map: its own contact's effector records first.
    void EndSensorPair(b2Fixture* a, b2Fixture* b, b2Contact* contact);
    // Every change of the records goes through these, which keep the index.
    void IndexRecord(const ColliderPairKey& key, const Collision2D& record, bool add);
    RecordMap::iterator EraseRecord(RecordMap::iterator record);
    // A copy of the keys of the records a collider or a body takes part in.
    std::vector<ColliderPairKey> RecordsOf(const void* owner) const;

    RecordMap m_Records;
    // The keys of the records each collider and each body takes part in: a
    // collider or body that goes finds its own records, where a walk over
    // every record for each of them made a scene of many contacts take
    // minutes to unload.
    std::unordered_map<const void*, std::vector<ColliderPairKey>> m_RecordsOf;
    std::vector<Collision2D> m_Reports;
    std::vector<b2Contact*> m_KeepDisabled;
    // Touching sensor pairs and the pass that last saw them overlap.
    SensorPairMap m_SensorPairs;
    uint32_t m_SensorPass = 0;
    // Storage of the sensor pairs' own contacts.
    b2BlockAllocator m_ContactAllocator;
    friend class SensorQuery;
};

class ContactFilter2D : public b2ContactFilter
{
public:
    // The most contacts one world step may create. Bodies heaped at one point
    // pair with every other (ten thousand make fifty million contacts, and
    // their first step never ended): past the bound the step refuses new
    // pairs, which the broad phase hands over again as their bodies move (a
    // heap pushed apart by the contacts it has, or falling).
    static constexpr int kMaxContactsPerStep = 1 << 16;

    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
    // Around one world step: the bound holds only inside it (the sensor pass
    // after the step asks the same filter).
    void BeginStep();
    // After the step: logs the step's refusals, if any; answers their count.
    size_t EndStep();

private:
    bool ShouldCollideUnbounded(b2Fixture* fixtureA, b2Fixture* fixtureB);
    bool m_InStep = false;
    int m_Allowed = 0;
    size_t m_Refused = 0;
};

struct Physics2DState
{
    IPhysics2D* manager = nullptr;
    b2World* world = nullptr;
    b2Body* groundBody = nullptr;
    CollisionListener2D collisionListener;
    ContactFilter2D contactFilter;
};

extern Physics2DState* g_Physics2DState;

class Physics2DManager : public IPhysics2D
{
public:
    static constexpr int kDepthListCount = 64;

    Physics2DManager();
    ~Physics2DManager() override;

    void FixedUpdate() override;
    void DynamicUpdate() override;
    MonoObject* ConvertCollision2DToScripting(const Collision2D* collision) override;
    bool Raycast(const Ray& ray, float distance, int layerMask, RaycastHit2D& hit) override;
    Vezod::GameObject* GetGameObjectForRaycastHit(const RaycastHit2D& hit) override;

    // Queries. Depths bound the z of the colliders' transforms; buffers get
    // at most their capacity, nearest first; the All forms of rays and lines
    // append, every other array is emptied first.
    int Linecast(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth, float maxDepth, bool forceStartInside, RaycastHit2D* buffer,
                 int capacity);
    int LinecastAll(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth, float maxDepth, bool forceStartInside,
                    dynamic_array<RaycastHit2D>& results);
    int Raycast(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, float minDepth, float maxDepth, bool forceStartInside,
                RaycastHit2D* buffer, int capacity);
    int RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, float minDepth, float maxDepth, bool forceStartInside,
                   dynamic_array<RaycastHit2D>& results);
    int CircleCast(const Vector2f& origin, float radius, const Vector2f& direction, float distance, int layerMask, float minDepth, float maxDepth,
                   RaycastHit2D* buffer, int capacity);
    int CircleCastAll(const Vector2f& origin, float radius, const Vector2f& direction, float distance, int layerMask, float minDepth, float maxDepth,
                      dynamic_array<RaycastHit2D>& results);
    // angle: degrees.
    int BoxCast(const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction, float distance, int layerMask, float minDepth,
                float maxDepth, RaycastHit2D* buffer, int capacity);
    int BoxCastAll(const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction, float distance, int layerMask, float minDepth,
                   float maxDepth, dynamic_array<RaycastHit2D>& results);
    int GetRayIntersection(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask, RaycastHit2D* buffer, int capacity);
    int GetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask, dynamic_array<RaycastHit2D>& results);
    Collider2D* OverlapPoint(const Vector2f& point, int layerMask, float minDepth, float maxDepth);
    int OverlapPointAll(const Vector2f& point, int layerMask, float minDepth, float maxDepth, dynamic_array<Collider2D*>& results);
    Collider2D* OverlapCircle(const Vector2f& center, float radius, int layerMask, float minDepth, float maxDepth);
    int OverlapCircleAll(const Vector2f& center, float radius, int layerMask, float minDepth, float maxDepth, dynamic_array<Collider2D*>& results);
    Collider2D* OverlapArea(const Vector2f& pointA, const Vector2f& pointB, int layerMask, float minDepth, float maxDepth);
    int OverlapAreaAll(const Vector2f& pointA, const Vector2f& pointB, int layerMask, float minDepth, float maxDepth, dynamic_array<Collider2D*>& results);

    void AddRigidbodyUpdates(Rigidbody2D* body);
    void RemoveRigidbodyUpdates(Rigidbody2D* body);
    void AddEffectorUpdates(Effector2D* effector);
    void RemoveEffectorUpdates(Effector2D* effector);
    void SetTransformMessageEnabled(bool enabled);
    bool IsTransformMessageEnabled() const { return m_TransformMessageEnabled; }

    bool IsTouching(Collider2D* a, Collider2D* b) const;
    bool IsTouchingLayers(Collider2D* collider, int layerMask) const;
    void SetColliderCollisions(Collider2D* collider, Collision2D::ContactMode mode);
    void DestroyColliderCollisions(Collider2D* collider);
    void DestroyRigidbodyCollisions(Rigidbody2D* body);

    void IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore);
    bool GetIgnoreCollision(Collider2D* a, Collider2D* b) const;
    void DestroyColliderIgnoreCollisions(Collider2D* collider);

    const std::vector<Rigidbody2D*>& GetDepthList(int depth) const { return m_DepthLists[depth]; }
    const std::vector<RigidbodyMovementState2D*>& GetInterpolationList() const { return m_InterpolationList; }

private:
    void SetColliderClassesMessage(bool enabled);
    void WriteBack(Rigidbody2D& body);

    std::unordered_map<ColliderPairKey, uint32_t, ColliderPairHashFunctor> m_IgnoredPairs;
    // Depth ascending, insertion order within a depth; list 63 takes every deeper body.
    std::vector<Rigidbody2D*> m_DepthLists[kDepthListCount];
    std::vector<RigidbodyMovementState2D*> m_InterpolationList;
    std::vector<Effector2D*> m_EffectorList;
    dynamic_array<int> m_ColliderClasses;
    bool m_TransformMessageEnabled = true;
    bool m_DepthListsChanged = true;
};

// Whether two shapes overlap (a chain edge by edge), closer than a few
// single-precision steps.
bool TestShapeOverlap(const b2Shape* a, const b2Shape* b, const b2Transform& transformA, const b2Transform& transformB);

void InitializePhysicsManager2D();
void CleanupPhysicsManager2D();
void RecreatePhysicsWorld2D();
b2World* GetPhysicsWorld2D();
b2Body* GetPhysicsGroundBody2D();
Physics2DManager* GetPhysicsManager2D();

// Float helpers shared by the 2D classes.
inline bool IsFinite2D(float value)
{
    return std::isfinite(value);
}
constexpr float kDegreesToRadians2D = 0.017453292f;
constexpr float kRadiansToDegrees2D = 57.29578f;
