/*
 * Combines per-frame motion data: velocities, root, target and foot transforms, gravity weight and
 * foot speeds. A blend runs MotionOutputBlendBegin to zero the accumulator, MotionOutputBlendNode
 * per weighted input, then MotionOutputBlendEnd with the sum of those weights, and
 * MotionAddOverrideLayer can mix a further layer over the result. The motion and human flags plus
 * the mask choose which fields each step touches, so they should be the same throughout one blend.
 * The delta accessors at the end convert between stored per-second velocities and per-frame deltas
 * through the output's m_DeltaTime.
 */
#include "Runtime/AnimationRuntime/Animation/MotionOutput.h"

#include <algorithm>
#include <cmath>

#include "Runtime/AnimationRuntime/Human/Human.h"

namespace kinetra
{
namespace animation
{
using namespace math;

namespace
{
const float4 kZero = float4Make(0.0f, 0.0f, 0.0f, 0.0f);

// Which parts of an output the two flags and the mask select.
struct Selection
{
    bool motion;        // the motion transforms
    bool motionOrRoot;  // velocities and gravity weight
    bool root;          // the previous root and the target
    bool leftFoot;
    bool rightFoot;
    bool human;  // root-XZ weight and feet speeds

    // The mask counts only when the human flag is set. With human on, motion off and the root bit
    // set, velocities and gravity weight are selected but the motion transforms are not.
    Selection(bool motionFlag, bool humanFlag, const human::HumanPoseMask& mask)
        : motion(motionFlag),
          motionOrRoot(motionFlag || (humanFlag && mask.test(human::kMaskRootIndex))),
          root(humanFlag && mask.test(human::kMaskRootIndex)),
          leftFoot(humanFlag && human::MaskHasLeftFootGoal(mask)),
          rightFoot(humanFlag && human::MaskHasRightFootGoal(mask)),
          human(humanFlag)
    {
    }
};

// Calls op on every transform of the two outputs that the selection holds.
template<class Op>
void ForEachSelectedTransform(MotionOutput& a, const MotionOutput& b, const Selection& s, Op op)
{
    // m_PrevMotionX is not visited, so copying, blending and layering leave the destination's own
    // value in place.
    if (s.motion)
    {
        op(a.m_MotionX, b.m_MotionX);
        op(a.m_MotionStartX, b.m_MotionStartX);
        op(a.m_MotionStopX, b.m_MotionStopX);
    }
    if (s.root)
    {
        op(a.m_PrevRootX, b.m_PrevRootX);
        op(a.m_TargetX, b.m_TargetX);
    }
    if (s.leftFoot)
        op(a.m_PrevLeftFootX, b.m_PrevLeftFootX);
    if (s.rightFoot)
        op(a.m_PrevRightFootX, b.m_PrevRightFootX);
}

// Keeps the larger speed whatever the blend weights: 0.2 and 1.5 give 1.5 even if the second input
// weighs little. The result doesn't depend on input order.
void MaxFeetSpeeds(MotionOutput& a, const MotionOutput& b)
{
    a.m_LeftFootSpeedT = std::max(a.m_LeftFootSpeedT, b.m_LeftFootSpeedT);
    a.m_LeftFootSpeedQ = std::max(a.m_LeftFootSpeedQ, b.m_LeftFootSpeedQ);
    a.m_RightFootSpeedT = std::max(a.m_RightFootSpeedT, b.m_RightFootSpeedT);
    a.m_RightFootSpeedQ = std::max(a.m_RightFootSpeedQ, b.m_RightFootSpeedQ);
}

void CopyFeetSpeeds(MotionOutput& a, const MotionOutput& b)
{
    a.m_LeftFootSpeedT = b.m_LeftFootSpeedT;
    a.m_LeftFootSpeedQ = b.m_LeftFootSpeedQ;
    a.m_RightFootSpeedT = b.m_RightFootSpeedT;
    a.m_RightFootSpeedQ = b.m_RightFootSpeedQ;
}

// b on a's hemisphere.
float4 SameHemisphere(const float4& a, const float4& b)
{
    // q and -q are the same rotation, but summing them cancels out, so one is flipped before
    // mixing. A dot of exactly zero keeps b as it is.
    return dot4(a, b) < 0.0f ? b * -1.0f : b;
}
}  // namespace

float4 DivideByDeltaTime(const float4& d, float dt)
{
    // A zero time step yields zero velocity instead of infinities or NaN; the delta itself is then
    // lost.
    if (dt == 0.0f)
        return kZero;
    const float r = 1.0f / dt;
    return float4Make(d.x * r, d.y * r, d.z * r, 0.0f);
}

float4 QuatToRotationVector(const float4& q)
{
    const float4 n = quatNormalize(q);
    const float4 v = float4Make(n.x, n.y, n.z, 0.0f);
    const float len = std::sqrt(dot3(v, v));
    // Written as a negated test so that a NaN length also returns zero, and the division below
    // never sees a zero length.
    if (!(len > 0.0f))
        return kZero;
    // The vector part's length is the sine of half the angle. For 90 degrees about y it is 0.7071,
    // asin gives pi/4, and the result is (0, 1.5708, 0). The min keeps rounding just above 1 from
    // making asin return NaN.
    const float angle = 2.0f * std::asin(std::min(len, 1.0f));
    return v * (angle / len);
}

float4 RotationVectorToQuat(const float4& v)
{
    const float a = std::sqrt(dot3(v, v));
    // No rotation has no axis, so return the identity rather than divide by zero.
    if (!(a > 0.0f))
        return quatIdentity();
    const float s = std::sin(0.5f * a) / a;
    return float4Make(v.x * s, v.y * s, v.z * s, std::cos(0.5f * a));
}

void MotionOutputClear(MotionOutput& output)
{
    // The previous motion transform and the foot speeds survive the clear; everything else,
    // m_DeltaTime included, returns to its default.
    const xform keep = output.m_PrevMotionX;
    const float feet[4] = {output.m_LeftFootSpeedT, output.m_LeftFootSpeedQ, output.m_RightFootSpeedT, output.m_RightFootSpeedQ};
    output = MotionOutput();
    output.m_PrevMotionX = keep;
    output.m_LeftFootSpeedT = feet[0];
    output.m_LeftFootSpeedQ = feet[1];
    output.m_RightFootSpeedT = feet[2];
    output.m_RightFootSpeedQ = feet[3];
}

void MotionOutputCopy(MotionOutput& dst, const MotionOutput& src, bool motion, bool human, const human::HumanPoseMask& mask)
{
    const Selection s(motion, human, mask);
    if (s.motionOrRoot)
    {
        dst.m_Velocity = src.m_Velocity;
        dst.m_AngularVelocity = src.m_AngularVelocity;
        dst.m_GravityWeight = src.m_GravityWeight;
    }
    ForEachSelectedTransform(dst, src, s, [](xform& a, const xform& b) { a = b; });
    if (s.human)
    {
        dst.m_RootXZWeight = src.m_RootXZWeight;
        CopyFeetSpeeds(dst, src);
    }
}

void MotionOutputBlendBegin(MotionOutput& output, bool /*motion*/, bool /*human*/)
{
    // Both flags are ignored: every blended field is reset, selected or not.
    output.m_Velocity = kZero;
    output.m_AngularVelocity = kZero;
    xform* transforms[] = {&output.m_MotionX,   &output.m_MotionStartX,  &output.m_MotionStopX,    &output.m_PrevRootX,
                           &output.m_TargetX,   &output.m_PrevLeftFootX, &output.m_PrevRightFootX};
    for (xform* x : transforms)
    {
        x->t = kZero;
        // An all-zero quaternion, not the identity, so that the sum holds only weighted inputs. It
        // also gives a zero dot product, so the first input keeps its sign.
        x->q = kZero;
        // MotionOutputBlendNode never accumulates scale, so this unit scale is what the blend ends
        // with.
        x->s = float4Make(1.0f, 1.0f, 1.0f, 1.0f);
    }
    output.m_GravityWeight = 0.0f;
    output.m_RootXZWeight = 0.0f;
    output.m_LeftFootSpeedT = output.m_LeftFootSpeedQ = output.m_RightFootSpeedT = output.m_RightFootSpeedQ = 0.0f;
}

void MotionOutputBlendNode(MotionOutput& acc, const MotionOutput& input, float weight, bool motion, bool human,
                           const human::HumanPoseMask& mask)
{
    if (!motion && !human)
        return;
    const Selection s(motion, human, mask);
    if (s.motionOrRoot)
    {
        acc.m_Velocity = acc.m_Velocity + input.m_Velocity * weight;
        acc.m_AngularVelocity = acc.m_AngularVelocity + input.m_AngularVelocity * weight;
        acc.m_GravityWeight += input.m_GravityWeight * weight;
    }
    ForEachSelectedTransform(acc, input, s, [weight](xform& a, const xform& b) {
        a.t = a.t + b.t * weight;
        a.q = a.q + SameHemisphere(a.q, b.q) * weight;
    });
    if (s.human)
    {
        acc.m_RootXZWeight += input.m_RootXZWeight * weight;
        MaxFeetSpeeds(acc, input);
    }
}

void MotionOutputBlendEnd(MotionOutput& acc, bool motion, bool human, const human::HumanPoseMask& mask, float weightSum)
{
    const Selection s(motion, human, mask);
    // Turns the two scalar sums into averages: inputs of 1 and 0 at weights 0.25 and 0.25 sum to
    // 0.25 and become 0.5. Velocities and translations stay plain weighted sums. A zero sum skips
    // the division.
    if (weightSum > 0.0f)
    {
        if (s.motionOrRoot)
            acc.m_GravityWeight /= weightSum;
        if (s.human)
            acc.m_RootXZWeight /= weightSum;
    }
    // Weight missing from the sum blends the rotations toward the identity.
    const float rest = std::min(std::max(1.0f - weightSum, 0.0f), 1.0f);
    // The accumulator is passed as both arguments because only the first is used. With no inputs
    // the quaternion is zero and rest is 1, so normalizing gives the identity instead of dividing
    // by zero.
    ForEachSelectedTransform(acc, acc, s, [rest](xform& a, const xform&) {
        a.q.w += rest;
        a.q = quatNormalize(a.q);
    });
}

void MotionAddOverrideLayer(MotionOutput& base, const MotionOutput& layer, float weight, bool motion, bool human,
                            const human::HumanPoseMask& mask)
{
    const Selection s(motion, human, mask);
    // At full weight the layer replaces the selected fields exactly, foot speeds included, whereas
    // a partial weight keeps the larger foot speeds.
    if (weight >= 1.0f)
    {
        MotionOutputCopy(base, layer, motion, human, mask);
        return;
    }
    auto lerp = [weight](const float4& a, const float4& b) { return a + (b - a) * weight; };
    if (s.motionOrRoot)
    {
        base.m_Velocity = lerp(base.m_Velocity, layer.m_Velocity);
        base.m_AngularVelocity = lerp(base.m_AngularVelocity, layer.m_AngularVelocity);
        base.m_GravityWeight += (layer.m_GravityWeight - base.m_GravityWeight) * weight;
    }
    ForEachSelectedTransform(base, layer, s, [&](xform& a, const xform& b) {
        a.t = lerp(a.t, b.t);
        a.s = lerp(a.s, b.s);
        // A straight lerp shortens the quaternion, so it is normalized again; matching hemispheres
        // first makes it take the shorter way round.
        a.q = quatNormalize(lerp(a.q, SameHemisphere(a.q, b.q)));
    });
    if (s.human)
    {
        base.m_RootXZWeight += (layer.m_RootXZWeight - base.m_RootXZWeight) * weight;
        MaxFeetSpeeds(base, layer);
    }
}

float4 MotionOutputGetDeltaPosition(const MotionOutput& output)
{
    const float4 v = output.m_Velocity * output.m_DeltaTime;
    return float4Make(v.x, v.y, v.z, 0.0f);
}

float4 MotionOutputGetDeltaRotation(const MotionOutput& output)
{
    // Angular velocity is an axis scaled by radians per second, so multiplying by the time step
    // gives this frame's rotation vector.
    return RotationVectorToQuat(output.m_AngularVelocity * output.m_DeltaTime);
}

xform MotionOutputGetDeltaTransform(const MotionOutput& output)
{
    xform x;
    x.t = MotionOutputGetDeltaPosition(output);
    x.q = MotionOutputGetDeltaRotation(output);
    return x;
}

void MotionOutputSetDeltaPosition(MotionOutput& output, const float4& delta)
{
    output.m_Velocity = DivideByDeltaTime(delta, output.m_DeltaTime);
}

void MotionOutputSetDeltaRotation(MotionOutput& output, const float4& rotation)
{
    output.m_AngularVelocity = DivideByDeltaTime(QuatToRotationVector(rotation), output.m_DeltaTime);
}

// Set m_DeltaTime first, since both setters divide by it. The scale of delta is ignored.
void MotionOutputSetDeltaTransform(MotionOutput& output, const xform& delta)
{
    MotionOutputSetDeltaPosition(output, delta.t);
    MotionOutputSetDeltaRotation(output, delta.q);
}
}  // namespace animation
}  // namespace kinetra
