// Conversions between the engine's vectors and the runtime's four-float
// records, and the change bits an "OnTransformChanged" message carries, for
// the Animator's files.
#pragma once

#include "Runtime/AnimationRuntime/Math/XformMath.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

namespace animatormath
{
// The four-float record lives outside the math namespace, so its operators
// are not found by argument lookup.
using math::operator+;
using math::operator-;
using math::operator*;

constexpr int kPositionChanged = 1;
constexpr int kRotationChanged = 2;
constexpr int kScaleChanged = 8;

inline math::float4 ToFloat4(const Vector3f& v, float w)
{
    return math::float4Make(v.x, v.y, v.z, w);
}
inline math::float4 ToFloat4(const Quaternionf& q)
{
    return math::float4Make(q.x, q.y, q.z, q.w);
}
inline Vector3f ToVector3(const math::float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}
inline Quaternionf ToQuaternion(const math::float4& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}
// Hamilton product, b applied first.
inline math::float4 QuatMul(const math::float4& a, const math::float4& b)
{
    return math::quatMul(a, b);
}
inline math::float4 Rotate(const math::float4& q, const math::float4& v)
{
    return math::quatMulVec(q, v);
}
inline math::float4 Normalized(const math::float4& q)
{
    return math::quatNormalize(q);
}
}  // namespace animatormath
