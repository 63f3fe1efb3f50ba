// The registry of every body's vehicle and the per-step vehicle update: the
// vehicle stamp (index + 1) in the upper half of word2 of the query filter data
// of a vehicle's shapes and of its wheels' rays keeps a wheel's ray off its own
// body; one pass casts every wheel's suspension ray and then updates all
// vehicles before the scene is simulated. Main thread only.
#pragma once

#include "External/PxBullet/PxBullet.h"

class Collider;

// Refused beyond this count: the stamp has 16 bits.
constexpr unsigned kMaxVehicleCount = 65535;
constexpr unsigned kNoVehicle = 0xFFFFFFFFu;

// Appends the vehicle, flags it dirty and answers its index; past
// kMaxVehicleCount vehicles logs an error and answers kNoVehicle.
unsigned AddVehicle(physx::PxVehicleNoDrive* vehicle, unsigned resultCount, physx::PxWheelQueryResult* results);
void InvalidateVehicle(unsigned index);
// Moves the last vehicle into the index's place.
void RemoveVehicle(physx::PxVehicleNoDrive* vehicle, unsigned index);
void UpdateVehicles(float dt);
// The suspension rays' pre-filter: 0 (no hit) or 2 (blocking).
physx::PxU32 VehicleWheelRaycastPreFilter(const physx::PxFilterData& ray, const physx::PxFilterData& shape, const void* constantBlock,
                                          physx::PxU32 constantBlockSize, physx::PxU32& hitFlags);
// Made and released with the physics scene.
void CreateVehicleSceneResources();
void ReleaseVehicleSceneResources();
// Wheels standing on the collider's shape forget it until the next update.
void ResetWheelQueriesTouchingCollider(const Collider* collider);

// The closest blocking hit of one suspension ray. The scene's batch query can
// take its place: it tests every query shape with the pre-filter above (the
// shapes the update gathered in context, or the scene's without one).
bool CastSuspensionRay(void* context, const physx::PxVec3& origin, const physx::PxVec3& unitDir, physx::PxReal distance,
                       const physx::PxFilterData& filterData, physx::PxRaycastHit& hit);

// The update's ray pass alone: every registered wheel's suspension ray.
void CastAllSuspensionRays();

// What the registry holds, for tests and tools.
unsigned GetRegisteredVehicleCount();
physx::PxVehicleNoDrive* GetRegisteredVehicle(unsigned index);
unsigned GetNumVehicleWheels();
unsigned GetVehicleRayCapacity();
