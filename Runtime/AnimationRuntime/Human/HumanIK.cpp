#include "Runtime/AnimationRuntime/Human/HumanIK.h"

#include <algorithm>
#include <cmath>

#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"

namespace kinetra
{
namespace human
{
using namespace math;
using skeleton::Skeleton;
using skeleton::SkeletonPose;

namespace
{
const float4 kUp = float4Make(0.0f, 1.0f, 0.0f, 0.0f);

float Clamp01(float w)
{
    return std::min(std::max(w, 0.0f), 1.0f);
}

float4 Position(const float4& v)
{
    return float4Make(v.x, v.y, v.z, 0.0f);
}

// The node's global rotation in its axes frame.
float4 Frame(const Skeleton* skel, const SkeletonPose* global, int32_t node)
{
    const int32_t axes = skel->m_Node[node].m_AxesId;
    const float4 q = global->m_X[node].q;
    return axes < 0 ? q : quatNormalize(quatMul(q, skel->m_AxesArray[axes].m_PostQ));
}

struct GoalChain
{
    int32_t top, middle, end;
};
const GoalChain kGoalChains[kLastGoal] = {{kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
                                          {kRightUpperLeg, kRightLowerLeg, kRightFoot},
                                          {kLeftUpperArm, kLeftLowerArm, kLeftHand},
                                          {kRightUpperArm, kRightLowerArm, kRightHand}};

// Bones 0 to 16 and their children; the others have none.
const int32_t kBoneChildren[17][4] = {{3, kLeftUpperLeg, kRightUpperLeg, kSpine},
                                      {1, kLeftLowerLeg, 0, 0},
                                      {1, kRightLowerLeg, 0, 0},
                                      {1, kLeftFoot, 0, 0},
                                      {1, kRightFoot, 0, 0},
                                      {1, kLeftToes, 0, 0},
                                      {1, kRightToes, 0, 0},
                                      {1, kChest, 0, 0},
                                      {3, kNeck, kLeftShoulder, kRightShoulder},
                                      {1, kHead, 0, 0},
                                      {3, kLeftEye, kRightEye, kJaw},
                                      {1, kLeftUpperArm, 0, 0},
                                      {1, kRightUpperArm, 0, 0},
                                      {1, kLeftLowerArm, 0, 0},
                                      {1, kRightLowerArm, 0, 0},
                                      {1, kLeftHand, 0, 0},
                                      {1, kRightHand, 0, 0}};

// The point between the eyes from the head's present global transform, or
// the head itself without both eyes.
float4 EyeCentre(const Human* human, const SkeletonPose* global, int32_t head)
{
    const int32_t left = human->m_HumanBoneIndex[kLeftEye], right = human->m_HumanBoneIndex[kRightEye];
    const xform& h = global->m_X[head];
    if (left < 0 || right < 0)
        return Position(h.t);
    const SkeletonPose* reference = human->m_SkeletonPose.Get();
    const float4 mid = (reference->m_X[left].t + reference->m_X[right].t) * 0.5f;
    return Position(h.t + quatMulVec(h.q, Position(mid) * h.s));
}

// Turns a node's global rotation by delta and takes its local rotation back
// from the parent.
void TurnGlobal(const Skeleton* skel, SkeletonPose* local, SkeletonPose* global, int32_t node, const float4& delta)
{
    global->m_X[node].q = quatNormalize(quatMul(delta, global->m_X[node].q));
    skeleton::SkeletonPoseComputeLocalQ(skel, global, local, node, node);
}

void LookAt(const Human* human, const HumanPose* pose, SkeletonPose* local, SkeletonPose* global)
{
    const Skeleton* skel = human->m_Skeleton.Get();
    const int32_t head = human->m_HumanBoneIndex[kHead], neck = human->m_HumanBoneIndex[kNeck];
    const int32_t spine = human->m_HumanBoneIndex[kSpine], chest = human->m_HumanBoneIndex[kChest];
    if (head < 0 || spine < 0)
        return;
    float4 target = Position(pose->m_LookAtPosition);
    const float clampWeight = Clamp01(pose->m_LookAtWeight.x), bodyWeight = Clamp01(pose->m_LookAtWeight.y);
    const float headWeight = Clamp01(pose->m_LookAtWeight.z), eyesWeight = Clamp01(pose->m_LookAtWeight.w);

    if (clampWeight > 0.0f)
    {
        // The target pulled into a cone about the head's forward direction.
        const float4 eye = EyeCentre(human, global, head);
        const float4 toTarget = target - eye;
        const float d = std::sqrt(dot3(toTarget, toTarget));
        if (d > 0.0f)
        {
            const float4 f = quatMulVec(Frame(skel, global, head), float4Make(0.0f, -d, 0.0f, 0.0f));
            float4 r = quatArcRotate(f, toTarget);
            if (r.w < 0.0f)
                r = r * -1.0f;
            const float m = std::cos((1.0f - clampWeight) * 1.5707964f);
            if (r.w < m && m > 0.0f)
            {
                const float k = (m - r.w) / m;
                r = float4Make(r.x * (1.0f - k), r.y * (1.0f - k), r.z * (1.0f - k), m + (1.0f - m) * k);
            }
            target = Position(eye + quatMulVec(r, f));
        }
    }
    if (bodyWeight > 0.0f)
    {
        const float4 d = GetLookAtDeltaQ(global->m_X[spine].t, global->m_X[head].t, Frame(skel, global, head), kUp, target,
                                         chest >= 0 ? bodyWeight * 0.5f : bodyWeight);
        TurnGlobal(skel, local, global, spine, d);
        if (chest >= 0)
        {
            skeleton::SkeletonPoseComputeGlobal(skel, local, global, head, spine);
            const float4 dc =
                GetLookAtDeltaQ(global->m_X[chest].t, global->m_X[head].t, Frame(skel, global, head), kUp, target, bodyWeight);
            TurnGlobal(skel, local, global, chest, dc);
        }
    }
    if (headWeight > 0.0f)
    {
        skeleton::SkeletonPoseComputeGlobal(skel, local, global, head, spine);
        if (neck >= 0)
        {
            const float4 d = GetLookAtDeltaQ(global->m_X[neck].t, EyeCentre(human, global, head), Frame(skel, global, head), kUp, target,
                                             headWeight * 0.5f);
            TurnGlobal(skel, local, global, neck, d);
        }
        // The first pass starts from the head as it was before the neck
        // turned; each pass then refreshes it.
        for (int pass = 0; pass < 3; ++pass)
        {
            const float4 d = GetLookAtDeltaQ(global->m_X[head].t, EyeCentre(human, global, head), Frame(skel, global, head), kUp, target,
                                             headWeight * headWeight);
            TurnGlobal(skel, local, global, head, d);
            skeleton::SkeletonPoseComputeGlobal(skel, local, global, head, head);
        }
    }
    if (eyesWeight > 0.0f)
        for (int32_t bone : {int32_t(kLeftEye), int32_t(kRightEye)})
        {
            const int32_t eye = human->m_HumanBoneIndex[bone];
            if (eye < 0)
                continue;
            skeleton::SkeletonPoseComputeGlobal(skel, local, global, eye, spine);
            const float4 at = Position(global->m_X[eye].t);
            const float4 d = GetLookAtDeltaQ(at, at, Frame(skel, global, eye), float4Make(-1.0f, 0.0f, 0.0f, 0.0f), target, eyesWeight);
            TurnGlobal(skel, local, global, eye, d);
        }
}

void ReachGoals(const Human* human, const HumanPose* pose, SkeletonPose* local, SkeletonPose* global)
{
    const Skeleton* skel = human->m_Skeleton.Get();
    const int32_t hips = human->m_HumanBoneIndex[kHips];
    if (hips < 0)
        return;
    for (int g = 0; g < kLastGoal; ++g)
    {
        const HumanGoal& goal = pose->m_GoalArray[g];
        const int32_t top = human->m_HumanBoneIndex[kGoalChains[g].top], middle = human->m_HumanBoneIndex[kGoalChains[g].middle];
        const int32_t end = human->m_HumanBoneIndex[kGoalChains[g].end];
        if (top < 0 || middle < 0 || end < 0)
            continue;
        if (goal.m_WeightT > 0.0f)
        {
            skeleton::SkeletonPoseComputeGlobal(skel, local, global, end, hips);
            const float w = Clamp01(goal.m_WeightT);
            const float4 at = Position(global->m_X[end].t);
            const float4 position = Position(goal.m_X.t);
            const float4 target = at + (position - at) * w;
            const float stretch = w * (g < 2 ? human->m_LegStretch : human->m_ArmStretch);
            skeleton::Skeleton2BoneAdjustLength(skel, top, middle, end, target, stretch, local, global);
            skeleton::SkeletonPoseComputeGlobal(skel, local, global, end, top);
            skeleton::Skeleton2BoneIK(skel, top, middle, end, position, w, local, global);
        }
        if (goal.m_HintWeightT > 0.0f)
        {
            skeleton::SkeletonPoseComputeGlobal(skel, local, global, end, top);
            skeleton::Skeleton2BoneAdjustHint(skel, top, middle, end, Position(goal.m_HintT), Clamp01(goal.m_HintWeightT), local, global,
                                              0.05f);
        }
    }
    for (int g = 0; g < kLastGoal; ++g)
    {
        const HumanGoal& goal = pose->m_GoalArray[g];
        const int32_t end = human->m_HumanBoneIndex[kGoalChains[g].end];
        if (end < 0 || !(goal.m_WeightR > 0.0f))
            continue;
        skeleton::SkeletonPoseComputeGlobal(skel, local, global, end, hips);
        const float4 current = Frame(skel, global, end);
        float4 wanted = quatNormalize(goal.m_X.q);
        if (dot4(wanted, current) < 0.0f)
            wanted = wanted * -1.0f;
        const float4 q = quatNormalize(current + (wanted - current) * Clamp01(goal.m_WeightR));
        // Goal rotations are in the end bone's axes frame.
        const int32_t axes = skel->m_Node[end].m_AxesId;
        const float4 bone = axes < 0 ? q : quatNormalize(quatMul(q, quatConj(skel->m_AxesArray[axes].m_PostQ)));
        const int32_t parent = skel->m_Node[end].m_ParentId;
        local->m_X[end].q = quatNormalize(quatMul(quatConj(global->m_X[parent].q), bone));
        // The end bone keeps the twist the goal gives it: handing it on to
        // the middle bone is the limb chain's end correction, not built yet.
    }
}
}  // namespace

float4 GetLookAtDeltaQ(const float4& pivot, const float4& origin, const float4& q, const float4& axis, const float4& target, float weight)
{
    const float4 toTarget = Position(target - origin);
    const float d = std::sqrt(dot3(toTarget, toTarget));
    const float4 look = Position(origin - quatMulVec(q, Position(axis) * d));
    const float4 e1 = look - Position(pivot), e2 = Position(target - pivot);
    // A target (or look point) on the pivot has no direction to turn to.
    const float tiny = 1e-12f;
    if (!(dot3(e1, e1) > tiny) || !(dot3(e2, e2) > tiny))
        return quatIdentity();
    float4 r = quatArcRotate(e1, e2);
    r.x *= weight;
    r.y *= weight;
    r.z *= weight;
    return quatNormalize(r);
}

void FullBodySolve(const Human* human, const HumanPose* pose, SkeletonPose* local, SkeletonPose* global, SkeletonPose* /*work*/)
{
    if (human == nullptr || pose == nullptr || local == nullptr || global == nullptr || human->m_Skeleton.IsNull())
        return;
    LookAt(human, pose, local, global);
    ReachGoals(human, pose, local, global);
}

float ComputeHierarchicMass(int32_t bone, float* mass)
{
    mass[bone] = BoneDefaultMass(uint32_t(bone));
    if (bone <= 16)
        for (int32_t i = 1; i <= kBoneChildren[bone][0]; ++i)
            mass[bone] += ComputeHierarchicMass(kBoneChildren[bone][i], mass);
    return mass[bone];
}

float DeltaPoseQuality(const HumanPose& pose, float tolerance)
{
    float mass[kLastBone];
    ComputeHierarchicMass(kHips, mass);
    float total = 0.0f, quality = 0.0f;
    for (int32_t k = 0; k < kLastDoF; ++k)
    {
        const float m = mass[BoneFromMuscle(k)];
        total += m;
        quality += m * Clamp01((tolerance - std::fabs(pose.m_DoFArray[k])) / tolerance);
    }
    return total > 0.0f ? quality / total : 0.0f;
}
}  // namespace human
}  // namespace kinetra
