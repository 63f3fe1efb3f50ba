/*
 * Gives a humanoid foot's IK goal full weight, optionally limits how far the foot moves in one
 * step, then shifts it sideways. SetIKOnFeet runs the sequence and StabilizeFoot does the
 * limiting, with the foot transform in AvatarMemory as the state carried between evaluations. The
 * order matters: the foot is stored before the sideways shift, so the spacing is not part of the
 * transform the next step starts from.
 */
#include "Runtime/AnimationRuntime/Avatar/FootIK.h"

#include <cmath>

#include "Runtime/AnimationRuntime/Animation/MotionOutput.h"
#include "Runtime/AnimationRuntime/Human/Human.h"
#include "Runtime/AnimationRuntime/Math/XformMath.h"

namespace kinetra
{
namespace animation
{
namespace
{
constexpr float kDivisionGuard = 1e-6f;
// A speed limit at or below its threshold becomes 0 and locks the foot; one above its boost value
// is doubled. Linear values are distance per second, angular ones radians per second.
constexpr float kLinearThreshold = 0.1f;
constexpr float kLinearBoost = 1.0f;
constexpr float kAngularThreshold = 0.17453292f;
constexpr float kAngularBoost = 1.7453293f;
constexpr float kHalfAngleClamp = 1.5707954f;
constexpr float kFootIKPi = 3.14159265358979f;

float FootLength3(const math::float4& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

math::float4 FootMinus3(const math::float4& a, const math::float4& b)
{
    return math::float4Make(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f);
}

math::float4 FootScale3(const math::float4& v, float s)
{
    return math::float4Make(v.x * s, v.y * s, v.z * s, 0.0f);
}

math::float4 FootRotate(const math::float4& q, const math::float4& v)
{
    return math::quatMulVec(q, math::float4Make(v.x, v.y, v.z, 0.0f));
}

// Into [-π, π) by the absolute value, the sign kept; then halved and kept
// just below a quarter turn so that its tangent stays finite.
float FootHalfAngle(float angle)
{
    // An angle of 4 gives fmod(7.1416, 6.2832) - 3.1416 = -2.2832, the same turn the short way
    // round, and so a half angle of -1.1416.
    const float magnitude = std::fmod(std::fabs(angle) + kFootIKPi, 2.0f * kFootIKPi) - kFootIKPi;
    const float half = 0.5f * (angle < 0.0f ? -magnitude : magnitude);
    return half < -kHalfAngleClamp ? -kHalfAngleClamp : (half > kHalfAngleClamp ? kHalfAngleClamp : half);
}

void StabilizeFoot(bool left, const AvatarInput& input, AvatarMemory& memory, const AvatarWorkspace& workspace, const MotionOutput* motion,
                   human::HumanGoal& goal)
{
    // Must be above 0, since the speeds below divide by it; SetIKOnFeet checks this before the
    // call.
    const float dt = input.m_DeltaTime;
    const math::xform& avatarX = memory.m_AvatarX;
    const math::xform& predictedX = workspace.m_PredictedAvatarX;
    const math::float4 avatarTurn = math::quatNormalize(math::quatMul(math::quatConj(avatarX.q), predictedX.q));
    const float avatarAngularSpeed = FootLength3(FootRotationVector(avatarTurn)) / dt;
    const math::float4 displacement = FootMinus3(predictedX.t, avatarX.t);

    const float animationLinearSpeed = motion == nullptr ? 0.0f : (left ? motion->m_LeftFootSpeedT : motion->m_RightFootSpeedT);
    const float animationAngularSpeed = motion == nullptr ? 0.0f : (left ? motion->m_LeftFootSpeedQ : motion->m_RightFootSpeedQ);
    float angularLimit = avatarAngularSpeed + animationAngularSpeed;

    // A reference into memory: the writes at the end are what the next evaluation measures from.
    math::xform& foot = left ? memory.m_LeftFootX : memory.m_RightFootX;
    math::float4 d = FootRotate(math::quatConj(foot.q), FootMinus3(goal.m_X.t, foot.t));
    const float distance = FootLength3(d);
    if (distance > 0.0f)
    {
        float linearLimit = FootLength3(FootRotate(math::quatConj(avatarX.q), displacement)) / dt + animationLinearSpeed;
        // Written as a negated test so that a NaN limit also locks the foot.
        if (!(linearLimit > kLinearThreshold))
            linearLimit = 0.0f;
        // Non-zero distance keeps the ratio below from becoming 0/0. With dt 0.02 and distance 0.1
        // the foot wants speed 5; a limit of 1.5 is doubled to 3, so it covers 3/5 of the way,
        // 0.06.
        const float footSpeed = distance / dt;
        if (linearLimit > kLinearBoost)
            linearLimit *= 2.0f;
        d = FootScale3(d, std::fmin(linearLimit, footSpeed) / footSpeed);
    }

    math::float4 e = math::quatNormalize(math::quatMul(math::quatConj(foot.q), goal.m_X.q));
    math::float4 rho = FootRotationVector(e);
    const float angle = FootLength3(rho);
    if (angle > 0.0f)
    {
        if (!(angularLimit > kAngularThreshold))
            angularLimit = 0.0f;
        const float angularSpeed = angle / dt;
        if (angularLimit > kAngularBoost)
            angularLimit *= 2.0f;
        rho = FootScale3(rho, std::fmin(angularLimit, angularSpeed) / angularSpeed);
        // Undoes FootRotationVector component by component: the tangent of half the angle is the
        // vector part over w, so w is 1 before normalizing. An unscaled rho gives the same turn
        // back.
        e = math::quatNormalize(math::float4Make(std::tan(FootHalfAngle(rho.x)), std::tan(FootHalfAngle(rho.y)), std::tan(FootHalfAngle(rho.z)), 1.0f));
    }

    const math::float4 step = math::float4Make(foot.s.x * d.x, foot.s.y * d.y, foot.s.z * d.z, 0.0f);
    const math::float4 moved = FootRotate(foot.q, step);
    foot.t = math::float4Make(foot.t.x + moved.x, foot.t.y + moved.y, foot.t.z + moved.z, foot.t.w);
    foot.q = math::quatNormalize(math::quatMul(foot.q, e));
    goal.m_X = foot;
}
}  // namespace

// Dividing by w makes q and -q give the same vector, so the measured angle does not depend on the
// quaternion's sign.
math::float4 FootRotationVector(const math::float4& q)
{
    const float w = q.w == 0.0f ? kDivisionGuard : q.w;
    return math::float4Make(2.0f * std::atan(q.x / w), 2.0f * std::atan(q.y / w), 2.0f * std::atan(q.z / w), 0.0f);
}

void SetIKOnFeet(bool left, const AvatarConstant& avatar, const AvatarInput& input, AvatarMemory& memory, AvatarWorkspace& workspace,
                 AvatarOutput& output)
{
    const human::Human* human = avatar.m_Human.Get();
    if (output.m_HumanPose == nullptr || human == nullptr)
        return;
    human::HumanGoal& goal = output.m_HumanPose->m_GoalArray[left ? 0 : 1];
    goal.m_WeightT = 1.0f;
    goal.m_WeightR = 1.0f;

    // A speed per zero (or NaN) seconds means nothing: the foot stays where
    // the retarget put the goal, and memory keeps last frame's foot.
    if (input.m_StabilizeFeet && memory.m_FirstEval == 0 && input.m_DeltaTime > 0.0f)
        StabilizeFoot(left, input, memory, workspace, output.m_Motion, goal);

    const float side = left ? -1.0f : 1.0f;
    const math::float4 offset = math::float4Make(0.0f, 0.0f, side * human->m_Scale * human->m_FeetSpacing, 0.0f);
    // Uses the goal's rotation after stabilisation. Clearing y afterwards keeps a tilted foot from
    // being raised or lowered by its spacing.
    math::float4 sideways = FootRotate(goal.m_X.q, offset);
    sideways.y = 0.0f;
    const math::float4& s = memory.m_AvatarX.s;
    goal.m_X.t = math::float4Make(goal.m_X.t.x + s.x * sideways.x, goal.m_X.t.y + s.y * sideways.y, goal.m_X.t.z + s.z * sideways.z,
                                  goal.m_X.t.w);
}
}  // namespace animation
}  // namespace kinetra
