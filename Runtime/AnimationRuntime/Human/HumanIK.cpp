/*
 * Turns a humanoid's spine, head and eyes toward a look-at target, then brings hands and feet to
 * their goals, with a global pose supplying the positions and frames that the local pose is
 * corrected from. FullBodySolve runs the look-at first because turning the spine carries the arms
 * along and would pull hands off goals already reached. Steps write the local pose and rebuild
 * only the stretch of the global pose about to be read, so the local pose holds the result.
 * TwistSolve and the mass-weighted pose rating are separate entry points that do not touch the
 * global pose.
 */
#include "Runtime/AnimationRuntime/Human/HumanIK.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "Runtime/AnimationRuntime/Human/HumanFrames.h"
#include "Runtime/AnimationRuntime/Human/HumanLimbFix.h"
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
// GetLookAtDeltaQ looks along the negative of its axis, so with this one a bone looks down -Y of
// its axes frame.
const float4 kUp = float4Make(0.0f, 1.0f, 0.0f, 0.0f);

float Clamp01(float w)
{
    // A NaN fails both comparisons and comes out as NaN; the look-at blocks then skip it because
    // it is not above 0.
    return std::min(std::max(w, 0.0f), 1.0f);
}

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
        return AsPosition(h.t);
    const SkeletonPose* reference = human->m_SkeletonPose.Get();
    // The eyes' reference translations serve as offsets in the head's space, so the midpoint
    // follows the head's scale, rotation and position below without needing current eye
    // transforms.
    const float4 mid = (reference->m_X[left].t + reference->m_X[right].t) * 0.5f;
    return AsPosition(h.t + quatMulVec(h.q, AsPosition(mid) * h.s));
}

// Turns a node's global rotation by delta and takes its local rotation back
// from the parent.
void TurnGlobal(const Skeleton* skel, SkeletonPose* local, SkeletonPose* global, int32_t node, const float4& delta)
{
    // The delta is in global space, hence on the left. Nodes below keep their old global
    // transforms until SkeletonPoseComputeGlobal is run over them.
    global->m_X[node].q = quatNormalize(quatMul(delta, global->m_X[node].q));
    skeleton::SkeletonPoseComputeLocalQ(skel, global, local, node, node);
}

void LookAt(const Human* human, const HumanPose* pose, SkeletonPose* local, SkeletonPose* global)
{
    const Skeleton* skel = human->m_Skeleton.Get();
    const int32_t head = human->m_HumanBoneIndex[kHead], neck = human->m_HumanBoneIndex[kNeck];
    const int32_t spine = human->m_HumanBoneIndex[kSpine], chest = human->m_HumanBoneIndex[kChest];
    // Head and spine are required because each block measures from one or both; neck, chest and
    // eyes are optional and tested where they are used.
    if (head < 0 || spine < 0)
        return;
    float4 target = AsPosition(pose->m_LookAtPosition);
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
            // The forward vector gets the target's distance as its length, so the rotated vector
            // added back to the eye gives a point just as far away.
            const float4 f = quatMulVec(BoneFrame(skel, global, head), float4Make(0.0f, -d, 0.0f, 0.0f));
            float4 r = quatArcRotate(f, toTarget);
            // Both signs are the same rotation; with w at or above 0 it is the cosine of half the
            // shorter angle and can be compared with the cone's limit.
            if (r.w < 0.0f)
                r = r * -1.0f;
            // The limit is also a half-angle cosine: a clamp weight of 0.5 gives cos(45 degrees),
            // about 0.707, so targets up to 90 degrees off forward pass unchanged. For a tiny
            // weight the rounded cosine can fall to 0 or below, and the test on m keeps it out of
            // the division.
            const float m = std::cos((1.0f - clampWeight) * 1.5707964f);
            if (r.w < m && m > 0.0f)
            {
                // Past the limit the turn shrinks again instead of sticking to the cone's edge. At
                // the edge k is 0 and nothing changes; for a target straight behind, r.w is 0, k
                // is 1 and the rotation becomes the identity, so the gaze returns to straight
                // ahead.
                const float k = (m - r.w) / m;
                r = float4Make(r.x * (1.0f - k), r.y * (1.0f - k), r.z * (1.0f - k), m + (1.0f - m) * k);
            }
            target = AsPosition(eye + quatMulVec(r, f));
        }
    }
    if (bodyWeight > 0.0f)
    {
        // With a chest the spine takes half the weight and the chest then corrects what is left at
        // the full weight; without one the spine does all of it.
        const float4 d = GetLookAtDeltaQ(global->m_X[spine].t, global->m_X[head].t, BoneFrame(skel, global, head), kUp, target,
                                         chest >= 0 ? bodyWeight * 0.5f : bodyWeight);
        TurnGlobal(skel, local, global, spine, d);
        if (chest >= 0)
        {
            // The spine's turn moved the chest and head, and the chest's step measures from both.
            skeleton::SkeletonPoseComputeGlobal(skel, local, global, head, spine);
            const float4 dc =
                GetLookAtDeltaQ(global->m_X[chest].t, global->m_X[head].t, BoneFrame(skel, global, head), kUp, target, bodyWeight);
            TurnGlobal(skel, local, global, chest, dc);
        }
    }
    if (headWeight > 0.0f)
    {
        // The body block leaves the head's global transform behind its last turn, so the chain is
        // rebuilt before the neck reads it.
        skeleton::SkeletonPoseComputeGlobal(skel, local, global, head, spine);
        if (neck >= 0)
        {
            const float4 d = GetLookAtDeltaQ(global->m_X[neck].t, EyeCentre(human, global, head), BoneFrame(skel, global, head), kUp, target,
                                             headWeight * 0.5f);
            TurnGlobal(skel, local, global, neck, d);
        }
        // The first pass starts from the head as it was before the neck
        // turned; each pass then refreshes it.
        for (int pass = 0; pass < 3; ++pass)
        {
            // Moving the head also moves the eye centre, so one turn only comes near the target
            // and the passes close in on it. Squaring makes low weights gentler: 0.5 gives 0.25 in
            // each pass, while 1 stays 1.
            const float4 d = GetLookAtDeltaQ(global->m_X[head].t, EyeCentre(human, global, head), BoneFrame(skel, global, head), kUp, target,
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
            // The body and head blocks may have moved the eye's parents, so its chain is refreshed
            // from the spine down.
            skeleton::SkeletonPoseComputeGlobal(skel, local, global, eye, spine);
            const float4 at = AsPosition(global->m_X[eye].t);
            // Pivot and origin coincide because an eye turns about its own centre. The axis is -X,
            // so the eye looks along +X of its axes frame, unlike the head.
            const float4 d = GetLookAtDeltaQ(at, at, BoneFrame(skel, global, eye), float4Make(-1.0f, 0.0f, 0.0f, 0.0f), target, eyesWeight);
            TurnGlobal(skel, local, global, eye, d);
        }
}

void ReachGoals(const Human* human, const HumanPose* pose, SkeletonPose* local, SkeletonPose* global, SkeletonPose* work)
{
    const Skeleton* skel = human->m_Skeleton.Get();
    const int32_t hips = human->m_HumanBoneIndex[kHips];
    if (hips < 0)
        return;
    for (int g = 0; g < kLastGoal; ++g)
    {
        const HumanGoal& goal = pose->m_GoalArray[g];
        const int32_t top = human->m_HumanBoneIndex[s_HumanGoalInfo[g].m_Top], middle = human->m_HumanBoneIndex[s_HumanGoalInfo[g].m_Middle];
        const int32_t end = human->m_HumanBoneIndex[s_HumanGoalInfo[g].m_End];
        if (top < 0 || middle < 0 || end < 0)
            continue;
        if (goal.m_WeightT > 0.0f)
        {
            // The look-at may have turned the spine, so the whole chain from the hips is refreshed
            // before the end bone's position is read.
            skeleton::SkeletonPoseComputeGlobal(skel, local, global, end, hips);
            const float w = Clamp01(goal.m_WeightT);
            const float4 at = AsPosition(global->m_X[end].t);
            const float4 position = AsPosition(goal.m_X.t);
            // The length adjustment aims at the blended point, a quarter of the way for a weight
            // of 0.25, while Skeleton2BoneIK below gets the full goal position and the weight
            // separately.
            const float4 target = at + (position - at) * w;
            const float stretch = w * (g < 2 ? human->m_LegStretch : human->m_ArmStretch);
            skeleton::Skeleton2BoneAdjustLength(skel, top, middle, end, target, stretch, local, global);
            skeleton::SkeletonPoseComputeGlobal(skel, local, global, end, top);
            skeleton::Skeleton2BoneIK(skel, top, middle, end, position, w, local, global);
        }
        // The hint has its own weight, so it can act on a limb whose position weight is 0.
        if (goal.m_HintWeightT > 0.0f)
        {
            skeleton::SkeletonPoseComputeGlobal(skel, local, global, end, top);
            skeleton::Skeleton2BoneAdjustHint(skel, top, middle, end, AsPosition(goal.m_HintT), Clamp01(goal.m_HintWeightT), local, global,
                                              0.05f);
        }
    }
    // Rotations wait until the limbs are bent, since bending turns the bones above the hand or
    // foot. Turning the end bone about its own joint leaves its position alone.
    for (int g = 0; g < kLastGoal; ++g)
    {
        const HumanGoal& goal = pose->m_GoalArray[g];
        const int32_t end = human->m_HumanBoneIndex[s_HumanGoalInfo[g].m_End];
        // HumanFixEndDoF asserts that both its bones are mapped, so the middle bone is tested here
        // too. The negated comparison also skips a NaN weight.
        if (end < 0 || human->m_HumanBoneIndex[s_HumanGoalInfo[g].m_Middle] < 0 || !(goal.m_WeightR > 0.0f))
            continue;
        skeleton::SkeletonPoseComputeGlobal(skel, local, global, end, hips);
        const float4 current = BoneFrame(skel, global, end);
        float4 wanted = quatNormalize(goal.m_X.q);
        // Opposite signs describe the same rotation; flipping makes the blend below take the
        // shorter way.
        if (dot4(wanted, current) < 0.0f)
            wanted = wanted * -1.0f;
        const float4 q = quatNormalize(current + (wanted - current) * Clamp01(goal.m_WeightR));
        // Goal rotations are in the end bone's axes frame.
        const int32_t axes = skel->m_Node[end].m_AxesId;
        // BoneFrame multiplied the post-rotation on the right, so its conjugate on the right takes
        // it off and leaves the node's own global rotation.
        const float4 bone = axes < 0 ? q : quatNormalize(quatMul(q, quatConj(skel->m_AxesArray[axes].m_PostQ)));
        const int32_t parent = skel->m_Node[end].m_ParentId;
        local->m_X[end].q = quatNormalize(quatMul(quatConj(global->m_X[parent].q), bone));
        // The hand or foot has no twist muscle: the middle bone takes the
        // twist the goal gives it.
        HumanFixEndDoF(human, local, work, s_HumanGoalInfo[g].m_Middle, s_HumanGoalInfo[g].m_End, 0.05f, 1);
    }
}
}  // namespace

float4 GetLookAtDeltaQ(const float4& pivot, const float4& origin, const float4& q, const float4& axis, const float4& target, float weight)
{
    const float4 toTarget = AsPosition(target - origin);
    const float d = std::sqrt(dot3(toTarget, toTarget));
    // The point now looked at, placed at the target's distance from the origin. It is compared
    // with the target as seen from the pivot, since the pivot is what turns.
    const float4 look = AsPosition(origin - quatMulVec(q, AsPosition(axis) * d));
    const float4 e1 = look - AsPosition(pivot), e2 = AsPosition(target - pivot);
    // A target (or look point) on the pivot has no direction to turn to.
    const float tiny = 1e-12f;
    // The limit applies to squared lengths, so it stands for a distance of 1e-6. Written as a
    // negated test, it also returns the identity for NaN input.
    if (!(dot3(e1, e1) > tiny) || !(dot3(e2, e2) > tiny))
        return quatIdentity();
    float4 r = quatArcRotate(e1, e2);
    // Scaling x, y and z but not w scales the tangent of the half angle, not the angle: a 90
    // degree turn at weight 0.5 comes out near 53 degrees. Weights 0 and 1 are exact.
    r.x *= weight;
    r.y *= weight;
    r.z *= weight;
    return quatNormalize(r);
}

void FullBodySolve(const Human* human, const HumanPose* pose, SkeletonPose* local, SkeletonPose* global, SkeletonPose* work)
{
    assert(work != nullptr);
    if (human == nullptr || pose == nullptr || local == nullptr || global == nullptr || work == nullptr || human->m_Skeleton.IsNull())
        return;
    LookAt(human, pose, local, global);
    ReachGoals(human, pose, local, global, work);
}

void TwistSolve(const Human* human, SkeletonPose* local, SkeletonPose* work)
{
    if (human == nullptr || local == nullptr || work == nullptr || human->m_Skeleton.IsNull())
        return;
    struct Pair
    {
        // Human bone numbers, not node indices; the loop looks up their nodes only to skip pairs
        // with an unmapped bone, which HumanFixTwist would assert on.
        int32_t upper, lower;
        float share;
    };
    // The lower pair of each limb first, so the share the upper bone hands
    // on is not handed on again.
    const Pair pairs[] = {{kLeftLowerArm, kLeftHand, human->m_ForeArmTwist},   {kLeftUpperArm, kLeftLowerArm, human->m_ArmTwist},
                          {kRightLowerArm, kRightHand, human->m_ForeArmTwist}, {kRightUpperArm, kRightLowerArm, human->m_ArmTwist},
                          {kLeftLowerLeg, kLeftFoot, human->m_LegTwist},       {kLeftUpperLeg, kLeftLowerLeg, human->m_UpperLegTwist},
                          {kRightLowerLeg, kRightFoot, human->m_LegTwist},     {kRightUpperLeg, kRightLowerLeg, human->m_UpperLegTwist}};
    for (const Pair& p : pairs)
        if (human->m_HumanBoneIndex[p.upper] >= 0 && human->m_HumanBoneIndex[p.lower] >= 0)
            HumanFixTwist(human, local, work, p.upper, p.lower, p.share);
}

float ComputeHierarchicMass(int32_t bone, float* mass)
{
    mass[bone] = BoneDefaultMass(uint32_t(bone));
    // The child table has rows only for bones 0 to 16, with the child count in column 0. Higher
    // bones end the recursion and carry just their own mass.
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
        // The mass includes everything below the bone, so a muscle near the root weighs more than
        // one near a fingertip or toe. A bone with several muscles counts once for each.
        const float m = mass[BoneFromMuscle(k)];
        total += m;
        // With a tolerance of 0.2 a muscle at 0.05 or -0.05 scores 0.75, and one at 0.2 or beyond
        // scores 0 instead of going negative.
        quality += m * Clamp01((tolerance - std::fabs(pose.m_DoFArray[k])) / tolerance);
    }
    return total > 0.0f ? quality / total : 0.0f;
}
}  // namespace human
}  // namespace kinetra
