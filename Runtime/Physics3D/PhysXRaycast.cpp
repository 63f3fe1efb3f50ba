/*
 * Answers engine raycasts with the physics scene. Single rays are passed to the physics manager,
 * and without a manager they report no hit. A batch goes through narrowing stages: one overlap of
 * the box around all segments collects candidate shapes, their world boxes are computed once, and
 * each segment is tested against those boxes before any exact ray test. Poses and shapes are read
 * straight from the overlap hits, so the scene must not change while a batch runs.
 */
#include "Runtime/Physics3D/PhysXRaycast.h"

#include <cmath>
#include <vector>

#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/PhysicsConversions.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PhysicsQueries.h"
#include "Runtime/Physics3D/Rigidbody.h"

using namespace physx;

namespace
{
// Added to half sizes so that flat shapes and axis-aligned segments still have a box with some
// thickness.
constexpr float kBoxMargin = 1e-5f;

// Boxes are apart as soon as one axis separates them. Contact counts as touching: centres 3 apart
// with half sizes 1 and 2 give 3 > 3, which is false.
bool BoxesTouch(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
    {
        if (std::fabs(a.GetCenter()[i] - b.GetCenter()[i]) > a.GetExtent()[i] + b.GetExtent()[i])
            return false;
    }
    return true;
}

PxTransform WorldPose(const PxOverlapHit& hit)
{
    // The shape's pose is relative to its actor, so the actor's pose must be the left factor.
    return hit.actor->getGlobalPose() * hit.shape->getLocalPose();
}
}  // namespace

void PhysXRaycast::InitializeClass()
{
    SetRaycastInterface(new PhysXRaycast());
}

void PhysXRaycast::CleanupClass()
{
    delete GetRaycastInterface();
    SetRaycastInterface(nullptr);
}

bool PhysXRaycast::Raycast(const Ray& ray, float distance, int layerMask, int triggers, RaycastHit& out)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr && manager->Raycast(ray, distance, out, layerMask, triggers);
}

void PhysXRaycast::RaycastAll(const Ray& ray, float distance, int layerMask, int triggers, dynamic_array<RaycastHit>& out)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr)
        return;
    // Hits are appended; whatever the caller already has in out stays.
    for (const RaycastHit& hit : manager->RaycastAll(ray, distance, layerMask, triggers))
        out.push_back(hit);
}

Vezod::GameObject* PhysXRaycast::GetGameObjectForRaycastHit(const RaycastHit& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    // A collider attached to a rigidbody reports the body's object, which may be a parent of the
    // collider's own.
    if (Rigidbody* body = hit.collider->GetRigidbody())
        return body->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}

PxU32 PhysXRaycast::GetShapes(const AABB& box, uint32_t layerMask, PxOverlapHit* buffer, PxU32 capacity, bool staticOnly,
                              int triggers) const
{
    PxScene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return 0;
    // Without ePREFILTER the kit would not call the filter's pre-filter, and the layer mask and
    // trigger setting would have no effect.
    const PxQueryFlags flags = staticOnly ? (PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER)
                                          : (PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER);
    CastFilter filter(PxQueryHitType::eTOUCH, nullptr, static_cast<int>(layerMask), ResolveQueryHitTriggers(triggers));
    PxOverlapBuffer result(buffer, capacity);
    scene->overlap(PxBoxGeometry(ToPxVec3(box.GetExtent())), PxTransform(ToPxVec3(box.GetCenter())), result,
                   PxQueryFilterData(PxFilterData(), flags), &filter);
    return result.getNbTouches() + (result.hasBlock ? 1 : 0);
}

void PhysXRaycast::GetAABB(AABB& out, const PxOverlapHit& hit) const
{
    // An inflation of 1.0 replaces the kit's default growth by a percentage; the fixed margin
    // below pads the box instead.
    const PxBounds3 bounds = PxGeometryQuery::getWorldBounds(hit.shape->getGeometry().any(), WorldPose(hit), 1.0f);
    out.SetCenterAndExtent(ToVector3f((bounds.minimum + bounds.maximum) * 0.5f),
                           ToVector3f((bounds.maximum - bounds.minimum) * 0.5f) + Vector3f(kBoxMargin, kBoxMargin, kBoxMargin));
}

// Finds the nearest accepted hit along one segment. The direction must be unit length, and out is
// written only when a hit is accepted, so its hit fields mean nothing when this returns false.
bool PhysXRaycast::Intersect(const Ray& ray, float length, const PxOverlapHit* hits, const AABB* boxes, PxU32 count,
                             BatchedRaycastResult& out) const
{
    // The segment's box is centred on its midpoint. From the origin along (0, 0, -1) with length
    // 4, half is (0, 0, -2): the centre is at z = -2 and the half size in z is 2 plus the margin.
    const Vector3f half = ray.GetDirection() * (length * 0.5f);
    const AABB segment(ray.GetOrigin() + half, Vector3f(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)) +
                                                   Vector3f(kBoxMargin, kBoxMargin, kBoxMargin));
    float best = INFINITY;
    for (PxU32 i = 0; i < count; ++i)
    {
        if (hits[i].shape == nullptr || !BoxesTouch(segment, boxes[i]))
            continue;
        PxRaycastHit hit;
        if (PxGeometryQuery::raycast(ToPxVec3(ray.GetOrigin()), ToPxVec3(ray.GetDirection()), hits[i].shape->getGeometry().any(),
                                     WorldPose(hits[i]), length, PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE, 1,
                                     &hit, false) == 0)
            continue;
        const float squared = SqrMagnitude(ToVector3f(hit.position) - ray.GetOrigin());
        // A ray that starts inside a solid shape gets distance 0 and is skipped. The negated
        // comparisons also turn away NaN.
        if (!(hit.distance > 0.0f) || !(squared < best))
            continue;
        // Triggers are dropped here whatever the triggers argument let through. As best is still
        // unchanged at this point, a trigger in front does not hide a solid collider behind it.
        const Collider* collider = static_cast<const Collider*>(hits[i].shape->userData);
        if (collider == nullptr || (collider->SupportsTrigger() && collider->GetIsTrigger()))
            continue;
        out.colliderID = collider->GetInstanceID();
        const Rigidbody* body = collider->GetRigidbody();
        out.bodyID = body != nullptr ? body->GetInstanceID() : collider->GetInstanceID();
        out.point = ToVector3f(hit.position);
        out.normal = ToVector3f(hit.normal);
        best = squared;
    }
    return best < INFINITY;
}

// The caller sizes results beforehand, and that size caps the output. Segments without a hit leave
// no gap: if only rays 0 and 2 of three hit, results[0] and results[1] carry rayIndex 0 and 2 and
// the return value is 2. Later entries are untouched.
uint32_t PhysXRaycast::BatchIntersect(const dynamic_array<BatchedRaycast>& rays, dynamic_array<BatchedRaycastResult>& results,
                                      uint32_t layerMask, bool staticOnly, int triggers) const
{
    if (rays.empty() || results.empty())
        return 0;
    const MinMaxAABB bounds = ComputeBatchAABB(rays.data(), rays.size());
    // The margin goes on the half size, not on the corners: added to a
    // coordinate far from the origin it would round away and leave a flat
    // box (vertical segments) that the overlap refuses.
    const Vector3f margin(kBoxMargin, kBoxMargin, kBoxMargin);
    const Vector3f centre = bounds.GetCenter();
    const Vector3f extent = (bounds.GetMax() - bounds.GetMin()) * 0.5f + margin;
    // Segments with a non-finite end make a box no overlap can answer.
    if (!std::isfinite(centre.x + centre.y + centre.z + extent.x + extent.y + extent.z))
        return 0;

    std::vector<PxOverlapHit> hits(kMaxCandidates);
    std::vector<AABB> boxes(kMaxCandidates);
    const PxU32 count = GetShapes(AABB(centre, extent), layerMask, hits.data(), kMaxCandidates, staticOnly, triggers);
    if (count == 0)
        return 0;
    for (PxU32 i = 0; i < count; ++i)
        GetAABB(boxes[i], hits[i]);

    uint32_t written = 0;
    for (size_t j = 0; j < rays.size() && written < results.size(); ++j)
    {
        const BatchedRaycast& segment = rays[j];
        if (!IntersectAny(segment, boxes.data(), count))
            continue;
        const Vector3f d = segment.to - segment.from;
        const float length = Magnitude(d);
        // The division below needs a real length; the negated test rejects zero-length and NaN
        // segments alike.
        if (!(length > 0.000001f))
            continue;
        BatchedRaycastResult result;
        result.rayIndex = static_cast<uint32_t>(j);
        if (Intersect(Ray(segment.from, d / length), length, hits.data(), boxes.data(), count, result))
            results[written++] = result;
    }
    return written;
}
