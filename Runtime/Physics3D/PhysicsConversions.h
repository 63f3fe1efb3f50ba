// Conversions between the engine's math types and the kit's.
#pragma once

#include "External/PxBullet/PxBullet.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

// These conversions copy components one for one, without changing axes, scale or normalisation.
// Both quaternion types take x, y, z, w in that order, with w last.
inline physx::PxVec3 ToPxVec3(const Vector3f& v) { return physx::PxVec3(v.x, v.y, v.z); }
inline physx::PxQuat ToPxQuat(const Quaternionf& q) { return physx::PxQuat(q.x, q.y, q.z, q.w); }
inline Vector3f ToVector3f(const physx::PxVec3& v) { return Vector3f(v.x, v.y, v.z); }
inline Quaternionf ToQuaternionf(const physx::PxQuat& q) { return Quaternionf(q.x, q.y, q.z, q.w); }
