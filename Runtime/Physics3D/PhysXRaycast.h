// The 3D physics implementation of the raycast interface other subsystems use
// (flares, camera mouse events, particle collisions): single rays through the
// physics manager, and batches of short segments tested with one broadphase
// overlap for the batch and exact ray tests against the candidate shapes.
#pragma once

#include "External/PxBullet/PxBullet.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Physics3D/Collider.h"

class PhysXRaycast : public IRaycast
{
public:
    // The physics manager's class initialisation and cleanup register and clear it.
    static void InitializeClass();
    static void CleanupClass();

    uint32_t BatchIntersect(const dynamic_array<BatchedRaycast>& rays, dynamic_array<BatchedRaycastResult>& results, uint32_t layerMask,
                            bool staticOnly, int triggers) const override;
    bool Raycast(const Ray& ray, float distance, int layerMask, int triggers, RaycastHit& out) override;
    void RaycastAll(const Ray& ray, float distance, int layerMask, int triggers, dynamic_array<RaycastHit>& out) override;
    Vezod::GameObject* GetGameObjectForRaycastHit(const RaycastHit& hit) override;

    // The candidate cap of one batch.
    static constexpr physx::PxU32 kMaxCandidates = 256;

private:
    physx::PxU32 GetShapes(const AABB& box, uint32_t layerMask, physx::PxOverlapHit* buffer, physx::PxU32 capacity, bool staticOnly,
                           int triggers) const;
    void GetAABB(AABB& out, const physx::PxOverlapHit& hit) const;
    bool Intersect(const Ray& ray, float length, const physx::PxOverlapHit* hits, const AABB* boxes, physx::PxU32 count,
                   BatchedRaycastResult& out) const;
};
