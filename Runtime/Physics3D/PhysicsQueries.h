// The scene queries' parts shared by the physics manager, the batched raycast
// interface and the character controller: the trigger choice, the filter every
// query installs, the multi-result hit callbacks, the capsule placement and the
// manager's reusable query storage.
#pragma once

#include <vector>

#include "External/PxBullet/PxBullet.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Physics3D/Collider.h"

// How a query treats trigger shapes.
enum QueryTriggerInteraction
{
    kQueryTriggersDefault = 0,  // as the physics manager's "m_QueriesHitTriggers" says
    kQueryTriggersIgnored = 1,
    kQueryTriggersHit = 2,
};

// The trigger choice as a flag; values outside 0 to 2 count as the default.
bool ResolveQueryHitTriggers(int choice);

// The filter of every query: the ignored actor (the swept body), the layer
// mask, triggers, and the querying collider's ignored pairs.
class CastFilter : public physx::PxQueryFilterCallback
{
public:
    CastFilter(physx::PxQueryHitType::Enum hitType, const physx::PxRigidActor* ignoredActor, int layerMask, bool hitTriggers)
        : m_HitType(hitType), m_IgnoredActor(ignoredActor), m_LayerMask(layerMask), m_HitTriggers(hitTriggers)
    {
    }
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape, const physx::PxRigidActor* actor,
                                          physx::PxHitFlags& queryFlags) override;
    // Hits at distance 0 (shapes that hold the query's start) are dropped.
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData& filterData, const physx::PxQueryHit& hit) override;

private:
    physx::PxQueryHitType::Enum m_HitType;
    const physx::PxRigidActor* m_IgnoredActor;
    int m_LayerMask;
    bool m_HitTriggers;
};

// Appends every touch of a ray query to the list, converted.
class RaycastCallback : public physx::PxRaycastCallback
{
public:
    RaycastCallback(physx::PxRaycastHit* touches, physx::PxU32 count, std::vector<RaycastHit>& results)
        : physx::PxRaycastCallback(touches, count), m_Results(results)
    {
    }
    physx::PxAgain processTouches(const physx::PxRaycastHit* hits, physx::PxU32 count) override;

private:
    std::vector<RaycastHit>& m_Results;
};

class SweepCallback : public physx::PxSweepCallback
{
public:
    SweepCallback(physx::PxSweepHit* touches, physx::PxU32 count, std::vector<RaycastHit>& results)
        : physx::PxSweepCallback(touches, count), m_Results(results)
    {
    }
    physx::PxAgain processTouches(const physx::PxSweepHit* hits, physx::PxU32 count) override;

private:
    std::vector<RaycastHit>& m_Results;
};

class OverlapCallback : public physx::PxOverlapCallback
{
public:
    OverlapCallback(physx::PxOverlapHit* touches, physx::PxU32 count, std::vector<Collider*>& results)
        : physx::PxOverlapCallback(touches, count), m_Results(results)
    {
    }
    physx::PxAgain processTouches(const physx::PxOverlapHit* hits, physx::PxU32 count) override;

private:
    std::vector<Collider*>& m_Results;
};

// The physics manager's touch buffers and result lists (128 entries each).
struct PhysicsQueryStorage
{
    static constexpr physx::PxU32 kTouchCount = 128;
    PhysicsQueryStorage();
    std::vector<physx::PxRaycastHit> raycastTouches;
    std::vector<physx::PxSweepHit> sweepTouches;
    std::vector<physx::PxOverlapHit> overlapTouches;
    std::vector<physx::PxU32> sweepShapeIndices;
    std::vector<RaycastHit> hits;
    std::vector<Collider*> colliders;
};

// The capsule between two points: the kit's capsule lies along x, so the pose
// turns x onto p2 − p1 by the shortest arc, at the midpoint.
void ToPxCapsule(const Vector3f& point1, const Vector3f& point2, float radius, physx::PxCapsuleGeometry& capsule, physx::PxTransform& pose);

// The texture coordinate of a hit on a mesh collider ((0, 0) for others).
Vector2f CalculateRaycastTexcoord(const Collider* collider, const Vector2f& barycentric, const Vector3f& point, uint32_t triangleIndex,
                                  int texcoordIndex);

// The sweep hit as the record scripts get (barycentric (0, 0)).
void PxToRaycastHit(const physx::PxSweepHit& sweepHit, RaycastHit& hit);
