// Where the physics manager and the rigid body reach parts of the subsystem that
// are not in this player yet: each call is an empty seam that answers as the
// part does when it has nothing to do (no vehicles, no cloth).
#pragma once

#include "External/PxBullet/PxBullet.h"

namespace VehicleSeam
{
inline void CreateSceneResources() {}
inline void ReleaseSceneResources() {}
inline void UpdateVehicles(float) {}
// Wheel queries that touch a collider being cleaned up are reset; with no
// vehicles registered there are none.
inline void ResetWheelQueriesTouchingCollider(const class Collider*) {}
}  // namespace VehicleSeam

namespace ClothSeam
{
inline void SkinnedClothUpdate() {}
}  // namespace ClothSeam
