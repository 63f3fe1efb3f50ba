// Where the physics manager and the rigid body reach parts of the subsystem that
// are not in this player yet: each call is an empty seam that answers as the
// part does when it has nothing to do (no raycast interface registered, no
// controller manager).
#pragma once

#include "External/PxBullet/PxBullet.h"

namespace PhysXRaycast
{
inline void InitializeClass() {}
inline void CleanupClass() {}
}  // namespace PhysXRaycast

namespace CharacterControllerSeam
{
inline void CreateControllerManager() {}
inline void UpdateControllerManager() {}
inline void ReleaseControllerManager() {}
}  // namespace CharacterControllerSeam
