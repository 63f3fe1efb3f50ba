// The root motion of one evaluated clip, or of a blend of clips, on its way
// from the clip evaluation through mixers and layers to the avatar: the step's
// elapsed time and velocities, the motion, root and feet transforms the avatar
// corrects with, the gravity weight and the feet speeds.
//
// Blending follows the human pose's rules: a motion flag selects the motion
// part, a human flag with the 66-bit human pose mask the root (bit 0) and feet
// (goal bits) parts, and the human flag alone the root-XZ weight and the feet
// speeds.
#pragma once

#include "Runtime/AnimationRuntime/Clips/MuscleClipTables.h"
#include "Runtime/AnimationRuntime/Math/XformMath.h"

namespace kinetra
{
namespace animation
{
struct alignas(16) MotionOutput
{
    // Negative when the clip plays backwards.
    float m_DeltaTime = 0.0f;
    // In the frame of the previous motion transform, per second.
    math::float4 m_Velocity = math::float4Make(0.0f, 0.0f, 0.0f, 0.0f);
    // A rotation vector (axis times radians) per second.
    math::float4 m_AngularVelocity = math::float4Make(0.0f, 0.0f, 0.0f, 0.0f);
    math::xform m_PrevMotionX;
    math::xform m_MotionX;
    math::xform m_MotionStartX;
    math::xform m_MotionStopX;
    math::xform m_PrevRootX;
    math::xform m_PrevLeftFootX;
    math::xform m_PrevRightFootX;
    // The match target at the target time, relative to the current motion.
    math::xform m_TargetX;
    float m_GravityWeight = 0.0f;
    float m_RootXZWeight = 0.0f;
    float m_LeftFootSpeedT = 0.0f;
    float m_LeftFootSpeedQ = 0.0f;
    float m_RightFootSpeedT = 0.0f;
    float m_RightFootSpeedQ = 0.0f;
};

void MotionOutputClear(MotionOutput& output);
void MotionOutputCopy(MotionOutput& dst, const MotionOutput& src, bool motion, bool human, const human::HumanPoseMask& mask);
void MotionOutputBlendBegin(MotionOutput& output, bool motion, bool human);
void MotionOutputBlendNode(MotionOutput& acc, const MotionOutput& input, float weight, bool motion, bool human,
                           const human::HumanPoseMask& mask);
void MotionOutputBlendEnd(MotionOutput& acc, bool motion, bool human, const human::HumanPoseMask& mask, float weightSum);
void MotionAddOverrideLayer(MotionOutput& base, const MotionOutput& layer, float weight, bool motion, bool human,
                            const human::HumanPoseMask& mask);

math::float4 MotionOutputGetDeltaPosition(const MotionOutput& output);
math::float4 MotionOutputGetDeltaRotation(const MotionOutput& output);
math::xform MotionOutputGetDeltaTransform(const MotionOutput& output);
void MotionOutputSetDeltaPosition(MotionOutput& output, const math::float4& delta);
void MotionOutputSetDeltaRotation(MotionOutput& output, const math::float4& rotation);
void MotionOutputSetDeltaTransform(MotionOutput& output, const math::xform& delta);

// The rotation vector of a unit quaternion: the direction of its x, y, z and
// the length 2 asin |(x, y, z)|; zero for the identity.
math::float4 QuatToRotationVector(const math::float4& q);
// Its inverse: (v / a sin(a / 2), cos(a / 2)) with a = |v|; identity for 0.
math::float4 RotationVectorToQuat(const math::float4& v);
// d / dt, or zero when dt is 0.
math::float4 DivideByDeltaTime(const math::float4& d, float dt);
}  // namespace animation
}  // namespace kinetra
