/*
 * Carries one avatar through a step: the root motion moves the avatar, and the human pose becomes
 * transforms for its skeleton's nodes. EvaluateAvatarDX corrects the motion output that
 * EvaluateAvatarX then adds to the avatar transform in AvatarMemory. EvaluateAvatarRetarget reads
 * that transform and works on the human skeleton's local pose in the workspace, EvaluateAvatarIK
 * solves on it, and EvaluateAvatarEnd lays it over the avatar skeleton, so these steps need this
 * order. The memory also keeps the foot pivot that the next step compares against. A step that
 * lacks something it needs returns before it changes anything.
 */
#include "Runtime/AnimationRuntime/Avatar/AvatarEvaluation.h"

#include <cmath>

#include "Runtime/AnimationRuntime/Animation/MotionOutput.h"
#include "Runtime/AnimationRuntime/Avatar/FootIK.h"
#include "Runtime/AnimationRuntime/Controller/Controller.h"
#include "Runtime/AnimationRuntime/Human/HumanIK.h"
#include "Runtime/AnimationRuntime/Human/HumanPoseArithmetic.h"
#include "Runtime/AnimationRuntime/Human/HumanRetarget.h"
#include "Runtime/AnimationRuntime/Human/HumanSetup.h"
#include "Runtime/AnimationRuntime/Math/XformMath.h"

namespace kinetra
{
namespace animation
{
using math::operator+;
using math::operator-;
using math::operator*;

namespace
{
using math::float4;
using math::xform;

// What the humanoid steps work on; null when any of it is missing.
struct HumanParts
{
    const human::Human* human = nullptr;
    const skeleton::Skeleton* skeleton = nullptr;
    human::HumanPose* pose = nullptr;
};

// The parts are set together or not at all. A non-null human also shows that output and the three
// workspace poses exist, which is why callers test it first and then use those without further
// checks.
HumanParts HumanOf(const AvatarConstant* constant, AvatarOutput* output, const AvatarWorkspace* workspace)
{
    HumanParts parts;
    if (constant == nullptr || !constant->IsHuman() || output == nullptr || output->m_HumanPose == nullptr || workspace == nullptr ||
        workspace->m_HumanSkeletonLocal == nullptr || workspace->m_HumanSkeletonGlobal == nullptr ||
        workspace->m_HumanSkeletonScratch == nullptr)
        return parts;
    parts.human = constant->m_Human.Get();
    parts.skeleton = parts.human->m_Skeleton.Get();
    parts.pose = output->m_HumanPose;
    return parts;
}

float Length3(const float4& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// A point carried by x: x.t + x.q·(x.s ⊙ p).
float4 Carry(const xform& x, const float4& p)
{
    return x.t + math::quatMulVec(x.q, x.s * math::float4Make(p.x, p.y, p.z, 0.0f));
}

// The point in x's space: conj(x.q)·(p − x.t), divided by x.s.
float4 Uncarry(const xform& x, const float4& p)
{
    // Undoes Carry in reverse order. With no rotation, x.t = (1, 0, 0) and a scale of 2, the point
    // (5, 0, 0) becomes (2, 0, 0), and Carry takes it back to 1 + 2 · 2 = 5.
    const float4 r = math::quatMulVec(math::quatConj(x.q), math::float4Make(p.x - x.t.x, p.y - x.t.y, p.z - x.t.z, 0.0f));
    // A flattened foot (a scale of 0) measures nothing along that axis.
    return math::float4Make(math::safeDivide(r.x, x.s.x, 0.0f), math::safeDivide(r.y, x.s.y, 0.0f), math::safeDivide(r.z, x.s.z, 0.0f), 0.0f);
}

// Only the weights go to 0; the goal transforms and hint positions stay readable.
void ClearIKRequests(human::HumanPose& pose)
{
    for (human::HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_WeightT = 0.0f;
        goal.m_WeightR = 0.0f;
        goal.m_HintWeightT = 0.0f;
    }
    pose.m_LookAtWeight = math::float4Make(0.0f, 0.0f, 0.0f, 0.0f);
}

// Only a weight above 0 is a request: negative and NaN weights fail the comparisons and ask for
// nothing.
bool NeedsSolve(const human::HumanPose& pose)
{
    const float4& w = pose.m_LookAtWeight;
    if (w.x > 0.0f || w.y > 0.0f || w.z > 0.0f || w.w > 0.0f)
        return true;
    for (const human::HumanGoal& goal : pose.m_GoalArray)
        if (goal.m_WeightT > 0.0f || goal.m_WeightR > 0.0f || goal.m_HintWeightT > 0.0f)
            return true;
    return false;
}

// The avatar's parameter map is usable against this controller memory: one
// entry per controller value, each naming an animated value or none.
bool ParameterMapFits(const AnimationSet& set, const ValueArrayConstant& animated, const ValueArrayConstant& parameters)
{
    if (set.m_ParameterCurveIndex == nullptr || set.m_ParameterCount < parameters.m_Count)
        return false;
    for (uint32_t p = 0; p < parameters.m_Count; ++p)
    {
        const int32_t k = set.m_ParameterCurveIndex[p];
        if (k < -1 || (k >= 0 && static_cast<uint32_t>(k) >= animated.m_Count))
            return false;
    }
    return true;
}
}  // namespace

void EvaluateAvatarAdditionalValues(const ControllerBindingConstant* constant, const AvatarInput*, AvatarMemory*,
                                    ControllerMemory* controllerMemory, AvatarWorkspace*, AvatarOutput* output)
{
    if (constant == nullptr || constant->m_ControllerConstant == nullptr || constant->m_AnimationSet == nullptr ||
        constant->m_DynamicValuesConstant == nullptr || controllerMemory == nullptr || output == nullptr || output->m_Values == nullptr)
        return;
    const ValueArrayConstant* parameters = constant->m_ControllerConstant->m_Values.Get();
    ValueArray* parameterValues = controllerMemory->m_Values.Get();
    // ValueArrayCopy gets the map as a bare pointer without a length, so the map is held against
    // both value counts first.
    if (parameters == nullptr || parameterValues == nullptr ||
        !ParameterMapFits(*constant->m_AnimationSet, *constant->m_DynamicValuesConstant, *parameters))
        return;
    ValueArrayCopy(*constant->m_DynamicValuesConstant, *output->m_Values, *parameters, *parameterValues,
                   constant->m_AnimationSet->m_ParameterCurveIndex);
}

// Steadies the root motion about a pivot between the feet. The feet's speeds over the step place
// the pivot nearer the slower foot, and the gap between the pivot stored last time and the same
// point between the motion's previous feet is added to the step's translation. It runs once per
// step and before EvaluateAvatarX, which reads the corrected motion.
void EvaluateAvatarDX(const ControllerBindingConstant* constant, const AvatarInput* input, AvatarMemory* memory, AvatarWorkspace* workspace,
                      AvatarOutput* output)
{
    const AvatarConstant* avatar = constant != nullptr ? constant->m_AvatarConstant : nullptr;
    if (avatar == nullptr || !avatar->IsHuman() || input == nullptr || memory == nullptr || workspace == nullptr || output == nullptr ||
        output->m_Motion == nullptr || output->m_HumanPose == nullptr)
        return;
    MotionOutput& motion = *output->m_Motion;
    const human::HumanPose& pose = *output->m_HumanPose;
    xform delta = MotionOutputGetDeltaTransform(motion);
    const xform& left = motion.m_PrevLeftFootX;
    const xform& right = motion.m_PrevRightFootX;
    const float dt = motion.m_DeltaTime;
    const float4& leftGoal = pose.m_GoalArray[human::kLeftFootGoal].m_X.t;
    const float4& rightGoal = pose.m_GoalArray[human::kRightFootGoal].m_X.t;

    float leftSpeed = 0.0f;
    float rightSpeed = 0.0f;
    // A NaN time is "not 0" here: its speeds are NaN, and the weight below
    // then falls back to the middle.
    if (dt != 0.0f)
    {
        // The foot goal, carried by the step's motion, is seen from the foot's previous transform:
        // a planted foot lands on its old place and gets speed 0.
        rightSpeed = Length3(Uncarry(right, Carry(delta, rightGoal))) / dt;
        leftSpeed = Length3(Uncarry(left, Carry(delta, leftGoal))) / dt;
    }

    const float pivotFactor = motion.m_RootXZWeight;
    if (memory->m_FirstEval == 0)
    {
        // m_Pivot and m_PivotWeight still hold the last step's values here, so this block must
        // come before they are overwritten below. When the previous feet agree with the last
        // step's goals, e is 0 and nothing is corrected. On the first evaluation there is no
        // earlier pivot to compare with.
        const float k = input->m_FeetPivotActive * pivotFactor;
        const float4 previousPivot = left.t + (right.t - left.t) * memory->m_PivotWeight;
        const float4 e = memory->m_Pivot - previousPivot;
        // The vertical component never moves the root.
        const float4 correction = math::float4Make(k * e.x, 0.0f, k * e.z, e.w);
        // The step's rotation turns the correction before it is added. With k = 1, e = (0.1, 0.2,
        // 0), no rotation and a scale of 1, a step of (1, 0, 0) becomes (1.1, 0, 0).
        delta.t = Carry(delta, correction);
        MotionOutputSetDeltaPosition(motion, delta.t);
    }

    const float sum = leftSpeed + rightSpeed;
    // The weight stays at 0.5 when neither foot moves, and also when the clip runs backwards,
    // where a negative dt makes the sum negative.
    float w = 0.5f;
    if (sum > 0.0f)
    {
        // The left foot's share of the speed is the way to go from left to right: speeds of 0.5
        // and 1.5 give 0.25, a quarter of the way from the slower left foot.
        w = leftSpeed / sum;
        // Two infinite speeds have no share: the middle, as for no speed. A
        // NaN kept here would reach the root through next frame's pivot.
        w = std::isnan(w) ? 0.5f : (w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w));
    }
    // A small root-XZ weight pulls the pivot to the middle: w = 0.25 with a factor of 0.5 gives
    // 0.375, and a factor of 0 gives 0.5. Weight and pivot are stored on the first evaluation too,
    // so the next one has something to compare with.
    memory->m_PivotWeight = 0.5f + (w - 0.5f) * pivotFactor;
    memory->m_Pivot = leftGoal + (rightGoal - leftGoal) * memory->m_PivotWeight;

    // A copy is scaled, because the motion output keeps its unscaled translation and
    // EvaluateAvatarX applies m_Scale itself. Only the prediction is written; m_AvatarX does not
    // move here.
    xform scaled = delta;
    scaled.t = scaled.t * avatar->m_Human.Get()->m_Scale;
    workspace->m_PredictedAvatarX = math::xformMul(memory->m_AvatarX, scaled);
}

// Accumulates: a second call for the same step would move the avatar twice. The step is the
// right-hand factor of the product, so it is taken in the avatar's own frame.
void EvaluateAvatarX(const AvatarConstant* constant, const AvatarInput*, AvatarOutput* output, AvatarMemory* memory, AvatarWorkspace*)
{
    if (constant == nullptr || output == nullptr || output->m_Motion == nullptr || memory == nullptr)
        return;
    xform delta = MotionOutputGetDeltaTransform(*output->m_Motion);
    // Only a humanoid's translation is scaled, not its rotation: with m_Scale = 1.2 a step of 0.5
    // becomes 0.6.
    if (constant->IsHuman())
        delta.t = delta.t * constant->m_Human.Get()->m_Scale;
    memory->m_AvatarX = math::xformMul(memory->m_AvatarX, delta);
}

void EvaluateAvatarRetarget(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output, AvatarMemory* memory,
                            AvatarWorkspace* workspace, bool noBasePose)
{
    const HumanParts h = HumanOf(constant, output, workspace);
    if (h.human == nullptr || memory == nullptr || output->m_BaseHumanPose == nullptr)
        return;
    const xform x = memory->m_AvatarX;
    human::HumanPose& pose = *h.pose;
    human::HumanPose& base = *output->m_BaseHumanPose;
    if (noBasePose)
    {
        // RetargetTo reads base and writes pose, so the pose is copied into base first, and what
        // base held before is lost.
        human::HumanPoseCopy(base, pose, false);
        human::RetargetTo(h.human, &base, nullptr, x, &pose, workspace->m_HumanSkeletonLocal, workspace->m_HumanSkeletonGlobal);
    }
    else
    {
        // The base pose places the body; the copy brings the muscles, hands
        // and goals (it is read after the pose is written, so it cannot be the
        // pose itself).
        const human::HumanPose layered = pose;
        human::RetargetTo(h.human, &base, &layered, x, &pose, workspace->m_HumanSkeletonLocal, workspace->m_HumanSkeletonGlobal);
    }
    // Cleared after the retarget, since the pose may have taken over goals with weights, and
    // before the foot IK, whose requests would otherwise be wiped.
    ClearIKRequests(pose);
    if (input != nullptr && input->m_IKOnFeet)
    {
        SetIKOnFeet(true, *constant, *input, *memory, *workspace, *output);
        SetIKOnFeet(false, *constant, *input, *memory, *workspace, *output);
    }
}

void EvaluateAvatarIK(const AvatarConstant* constant, const AvatarInput*, AvatarOutput* output, AvatarMemory* memory, AvatarWorkspace* workspace,
                      bool setHints)
{
    const HumanParts h = HumanOf(constant, output, workspace);
    if (h.human == nullptr || memory == nullptr)
        return;
    human::HumanPose& pose = *h.pose;
    skeleton::SkeletonPose* local = workspace->m_HumanSkeletonLocal;
    skeleton::SkeletonPose* global = workspace->m_HumanSkeletonGlobal;
    const bool solve = NeedsSolve(pose);
    // The root is taken from the pose even when nothing is solved, because EvaluateAvatarEnd
    // starts from this local pose.
    local->m_X[0] = pose.m_RootX;
    if (solve || setHints)
    {
        skeleton::SkeletonPoseComputeGlobal(h.skeleton, local, global);
        // Hints are taken before the solve, so they show the limbs as they stood before it. Only
        // positions are set, not weights, so hints alone do not start a solve.
        if (setHints)
            for (int32_t goal = 0; goal < human::kLastGoal; ++goal)
                pose.m_GoalArray[goal].m_HintT = human::HumanGetHintPosition(h.human, global, goal);
        if (solve)
            human::FullBodySolve(h.human, &pose, local, global, workspace->m_HumanSkeletonScratch);
    }
    // Taken after the solve, which is given the pose and may change its goals.
    memory->m_LeftFootX = pose.m_GoalArray[human::kLeftFootGoal].m_X;
    memory->m_RightFootX = pose.m_GoalArray[human::kRightFootGoal].m_X;
    // Requests last for one evaluation; left in place, NeedsSolve would find them again.
    ClearIKRequests(pose);
}

void EvaluateAvatarEnd(const AvatarConstant* constant, const AvatarInput*, AvatarOutput* output, AvatarMemory* memory, AvatarWorkspace* workspace)
{
    const HumanParts h = HumanOf(constant, output, workspace);
    const skeleton::Skeleton* avatarSkeleton = constant != nullptr ? constant->m_AvatarSkeleton.Get() : nullptr;
    const skeleton::SkeletonPose* bindPose = constant != nullptr ? constant->m_AvatarSkeletonPose.Get() : nullptr;
    if (h.human == nullptr || memory == nullptr || output->m_SkeletonPose == nullptr || avatarSkeleton == nullptr || bindPose == nullptr ||
        constant->m_HumanSkeletonIndexArray.IsNull())
        return;
    skeleton::SkeletonPose& avatarPose = *output->m_SkeletonPose;
    skeleton::SkeletonPose* working = workspace->m_HumanSkeletonGlobal;
    const int32_t* index = constant->m_HumanSkeletonIndexArray.Get();
    const uint32_t humanCount = constant->m_HumanSkeletonIndexCount < working->m_Count ? constant->m_HumanSkeletonIndexCount : working->m_Count;
    const uint32_t avatarCount = avatarSkeleton->m_Count < avatarPose.m_Count ? avatarSkeleton->m_Count : avatarPose.m_Count;
    if (humanCount == 0 || avatarCount == 0)
        return;

    // The twist is solved on a copy, so the workspace's local pose stays as the IK left it.
    skeleton::SkeletonPoseCopy(workspace->m_HumanSkeletonLocal, working);
    human::TwistSolve(h.human, working, workspace->m_HumanSkeletonScratch);

    // The bind pose goes in first, so that nodes without a human node keep it; node 0 then takes
    // the avatar transform.
    skeleton::SkeletonPoseCopy(bindPose, &avatarPose);
    avatarPose.m_X[0] = memory->m_AvatarX;

    // The hips are re-expressed under the avatar node that carries the human
    // root: that node's global transform takes the human root's place.
    const int32_t n = index[0];
    if (n >= 0 && static_cast<uint32_t>(n) < avatarCount)
    {
        // The trip through global space keeps the hips in place under another parent. Along one
        // axis, a human root at 3 with hips at a local 1 puts them at 4; if the avatar node stands
        // at 2.5, their local value becomes 1.5.
        const bool hasHips = humanCount > 1;
        skeleton::SkeletonPoseComputeGlobal(avatarSkeleton, &avatarPose, &avatarPose, n, 0);
        if (hasHips)
            skeleton::SkeletonPoseComputeGlobal(h.skeleton, working, working, 1, 1);
        working->m_X[0] = avatarPose.m_X[n];
        // The avatar pose was changed in place, so the chain up to n must return to local
        // transforms before human nodes are written into it.
        skeleton::SkeletonPoseComputeLocal(avatarSkeleton, &avatarPose, &avatarPose, n, 0);
        if (hasHips)
            skeleton::SkeletonPoseComputeLocal(h.skeleton, working, working, 1, 1);
        // Now the node's local transform replaces the global one, so the copy below writes to n
        // what it already holds.
        working->m_X[0] = avatarPose.m_X[n];
    }

    for (uint32_t i = 0; i < humanCount; ++i)
        if (index[i] >= 0 && static_cast<uint32_t>(index[i]) < avatarCount)
            avatarPose.m_X[index[i]] = working->m_X[i];
}

void EvaluateAvatarSkeletonPoseOutput(const AvatarConstant* constant, const ControllerBindingConstant* binding, AvatarOutput* output,
                                      AvatarMemory* memory)
{
    const skeleton::Skeleton* avatarSkeleton = constant != nullptr ? constant->m_AvatarSkeleton.Get() : nullptr;
    const skeleton::SkeletonPose* bindPose = constant != nullptr ? constant->m_AvatarSkeletonPose.Get() : nullptr;
    if (avatarSkeleton == nullptr || bindPose == nullptr || output == nullptr || output->m_SkeletonPose == nullptr || memory == nullptr)
        return;
    // An Animator that animates no Transform value has no values: its other
    // nodes keep the bind pose.
    static const ValueArray kNoValues;
    const ValueArray& values = output->m_Values != nullptr ? *output->m_Values : kNoValues;
    skeleton::SkeletonPose& pose = *output->m_SkeletonPose;
    const bool human = constant->IsHuman();
    const int32_t* reverse = human ? constant->m_HumanSkeletonReverseIndexArray.Get() : nullptr;
    // The reverse index is looked up by avatar node, so one too short for the skeleton is dropped
    // whole.
    if (human && constant->m_HumanSkeletonReverseIndexCount < avatarSkeleton->m_Count)
        reverse = nullptr;
    SkeletonPoseFromValue(*avatarSkeleton, *bindPose, values, binding != nullptr ? binding->m_SkeletonTQSMap : nullptr, pose, reverse, true);
    // Set after the values, so the avatar transform wins over an animated node 0. For a humanoid,
    // EvaluateAvatarEnd puts that transform into the pose.
    if (!human && pose.m_Count > 0)
        pose.m_X[0] = memory->m_AvatarX;
    // The pose is both input and output, so its local transforms are replaced by global ones; this
    // needs a slot for every node of the skeleton.
    if (pose.m_Count >= avatarSkeleton->m_Count)
        skeleton::SkeletonPoseComputeGlobal(avatarSkeleton, &pose, &pose);
    memory->m_SkeletonPoseOutputReady = 1;
}
}  // namespace animation
}  // namespace kinetra
