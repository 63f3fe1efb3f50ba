/*
 * Converts between muscle values and the bones of one skeleton, in both directions. Going to the
 * skeleton, the muscles are laid over the set-up pose, the hips are measured against the resulting
 * body root, and that root is stored in node 0 at the end. Going back, the source's global pose is
 * kept as a fixed target while a second pair of local and global poses is repeatedly reduced to
 * muscles, rebuilt and corrected toward it. The steps pass their results through these shared
 * poses, so their order matters: a step that reads global transforms needs an earlier one to have
 * refreshed them.
 */
#include "Runtime/AnimationRuntime/Human/HumanRetarget.h"

#include <cassert>
#include <cmath>

#include "Runtime/AnimationRuntime/Human/HumanFrames.h"
#include "Runtime/AnimationRuntime/Human/HumanLimbFix.h"
#include "Runtime/AnimationRuntime/Human/HumanSetup.h"

namespace kinetra
{
namespace human
{
using namespace math;
using skeleton::Skeleton;
using skeleton::SkeletonPose;

namespace
{
// Negative when the human has no node for the bone; callers test for that before indexing a pose.
inline int32_t NodeOf(const Human* human, int32_t bone)
{
    return human->m_HumanBoneIndex[bone];
}

// The foot's axes length: the height of the sole below the ankle in the
// set-up pose, which is how far foot goals sit from the ankle.
inline float FootLength(const Human* human, int32_t footBone)
{
    const int32_t node = NodeOf(human, footBone);
    // A missing foot, like a node without axes, gives length 0, which puts the goal at the ankle
    // itself.
    if (node < 0)
        return 0.0f;
    const Axes* axes = SkeletonNodeAxes(human->m_Skeleton.Get(), node);
    return axes == nullptr ? 0.0f : axes->m_Length;
}

// Dividing by the human's scale: a scale of 0 reads every position as 0
// rather than as an infinity.
inline float4 DivideByScale(const float4& v, float scale)
{
    return scale != 0.0f ? v * (1.0f / scale) : float4Make(0.0f, 0.0f, 0.0f, 0.0f);
}

// Takes the parent's scale out axis by axis, the reverse of the multiplication in RetargetToTDoF,
// and clears the fourth component.
inline float4 DivideByParentScale(const float4& v, const float4& s)
{
    return float4Make(safeDivide(v.x, s.x, 0.0f), safeDivide(v.y, s.y, 0.0f), safeDivide(v.z, s.z, 0.0f), 0.0f);
}

// x · {k × v.t, v.q, v.s}: a root or goal transform given in units of the
// human's scale placed into x.
inline xform Place(const xform& x, const xform& v, float k)
{
    // Only the position is in units of the human's scale: a height of 1.0 with k = 0.9 becomes 0.9
    // before x is applied.
    xform scaled = v;
    scaled.t = AsPosition(v.t) * k;
    xform r = xformMul(x, scaled);
    r.t = AsPosition(r.t);
    return r;
}

// The mass-weighted centre of the present bones and the body orientation.
xform BodyRoot(const Human* human, const SkeletonPose* global)
{
    xform r;
    r.t = AsPosition(HumanComputeMassCenter(human, global));
    r.q = HumanComputeOrientation(human, global);
    return r;
}

// Leaves the root and goals out, which lets RetargetTo bring in the second pose's muscles without
// losing the root and goals it has already placed.
void CopyMuscles(HumanPose* dst, const HumanPose* src)
{
    for (int32_t i = 0; i < kLastDoF; ++i)
        dst->m_DoFArray[i] = src->m_DoFArray[i];
    hand::HandPoseCopy(&src->m_LeftHandPose, &dst->m_LeftHandPose);
    hand::HandPoseCopy(&src->m_RightHandPose, &dst->m_RightHandPose);
    for (int32_t i = 0; i < kLastTDoF; ++i)
        dst->m_TDoFArray[i] = src->m_TDoFArray[i];
}
}  // namespace

void RetargetTo(const Human* human, const HumanPose* in, const HumanPose* in2, const xform& x, HumanPose* out, SkeletonPose* local,
                SkeletonPose* global)
{
    // The second pose is read after the output is written: the same record
    // would silently hand back the new values.
    assert(in2 != out);
    const Skeleton* skel = human->m_Skeleton.Get();
    const float k = human->m_Scale;

    // In-place use skips the copy, since the values are already there.
    if (out != in)
    {
        out->m_RootX = in->m_RootX;
        for (int32_t g = 0; g < kLastGoal; ++g)
            out->m_GoalArray[g].m_X = in->m_GoalArray[g].m_X;
        CopyMuscles(out, in);
    }
    // From here the root in `out` is in the space of x and no longer in units of the human's
    // scale.
    out->m_RootX = Place(x, out->m_RootX, k);
    // The goals of `in` are in `out` by now.
    const HumanPose* goals = in2 != nullptr ? in2 : out;
    for (int32_t g = 0; g < kLastGoal; ++g)
    {
        // When the goals come from `out` itself, a goal is read here before its own slot is
        // overwritten, and no goal depends on another.
        xform goal = Place(x, goals->m_GoalArray[g].m_X, k);
        if (g == kLeftFootGoal || g == kRightFootGoal)
        {
            // Foot goals are stored at the sole; the limb reaches for the ankle.
            const float length = FootLength(human, s_HumanGoalInfo[g].m_Bone);
            // With a foot length of 0.1 and scale 1 the goal moves 0.1 back along its own x axis.
            // RetargetFrom adds the same length when it stores a foot goal.
            goal.t = goal.t + quatMulVec(goal.q, float4Make(-goal.s.x * length, 0.0f, 0.0f, 0.0f));
        }
        out->m_GoalArray[g].m_X = goal;
    }

    // Starting from the set-up pose gives a defined transform to nodes that no muscle drives.
    skeleton::SkeletonPoseCopy(human->m_SkeletonPose.Get(), local);
    HumanPoseAdjustForMissingBones(human, out);
    Human2SkeletonPose(human, out, local);
    skeleton::SkeletonPoseComputeGlobal(skel, local, global);

    // The hips hang under the body root at the offset the body's muscles give.
    const int32_t hips = NodeOf(human, kHips);
    if (hips >= 0)
    {
        // The root is measured on the pose just built, because the centre of mass and the
        // orientation depend on where the muscles put the limbs.
        const xform root = BodyRoot(human, global);
        const float4 inverse = quatConj(root.q);
        const xform& h = global->m_X[hips];
        // Expressed relative to the body root because node 0 receives that root at the end; the
        // two together put the hips back where the muscles had them.
        local->m_X[hips].t = quatMulVec(inverse, AsPosition(h.t - root.t));
        local->m_X[hips].q = quatNormalize(quatMul(inverse, h.q));
        local->m_X[hips].s = h.s;
    }

    // The hips are already placed from the first pose, so the second pose's muscles now replace
    // the first's without the root being measured again.
    if (in2 != nullptr)
    {
        CopyMuscles(out, in2);
        // The copy brought in unadjusted values, so the adjustment for missing bones has to be
        // repeated before the bones are rebuilt.
        HumanPoseAdjustForMissingBones(human, out);
        Human2SkeletonPose(human, out, local);
    }
    // Uses the global pose as its work space and overwrites parts of it, so it has to come after
    // the hips have been measured.
    if (human->m_HasTDoF)
        RetargetToTDoF(human, out, local, global);
    if (local->m_Count > 0)
        local->m_X[0] = out->m_RootX;
}

// Works one degree at a time: the chain from the parent bone down to the bone is evaluated, the
// bone is shifted in the parent's bone frame, and its local transform is derived again.
void RetargetToTDoF(const Human* human, const HumanPose* pose, SkeletonPose* local, SkeletonPose* work)
{
    const Skeleton* skel = human->m_Skeleton.Get();
    for (int32_t i = 0; i < kLastTDoF; ++i)
    {
        const int32_t nb = NodeOf(human, BoneFromTDoF(i)), np = NodeOf(human, BoneParentFromTDoF(i));
        if (nb < 0 || np < 0)
            continue;
        // The chain evaluated in the frame of the parent bone's parent.
        const int32_t above = skel->m_Node[np].m_ParentId;
        // With the frame above set to the identity, the parent bone's local transform is also its
        // global one, so nothing higher up needs to be evaluated.
        if (above != -1)
            work->m_X[above] = xformIdentity();
        work->m_X[np] = local->m_X[np];
        skeleton::SkeletonPoseComputeGlobal(skel, local, work, nb, np);
        // The value is in units of the human's scale and of the parent bone's: 0.1 with a human
        // scale of 0.9 and a parent scale of 2 is a shift of 0.18.
        const float4 offset = AsPosition(pose->m_TDoFArray[i]) * human->m_Scale * work->m_X[np].s;
        work->m_X[nb].t = work->m_X[nb].t + quatMulVec(BoneFrame(skel, work, np), offset);
        // Only the bone itself is converted back; the bones between it and the parent keep their
        // local transforms.
        skeleton::SkeletonPoseComputeLocal(skel, work, local, nb, nb);
    }
}

// Depends on nothing but the human, so one result can serve many RetargetFrom calls. The offsets
// have the parent's scale removed but not the human's, which is the form RetargetFromTDoF
// subtracts them in.
void RetargetFromTDoFBase(const Human* human, SkeletonPose* work, float4* base)
{
    const Skeleton* skel = human->m_Skeleton.Get();
    const SkeletonPose* reference = human->m_SkeletonPose.Get();
    for (int32_t i = 0; i < kLastTDoF; ++i)
    {
        base[i] = float4Make(0.0f, 0.0f, 0.0f, 0.0f);
        const int32_t nb = NodeOf(human, BoneFromTDoF(i)), np = NodeOf(human, BoneParentFromTDoF(i));
        if (nb < 0 || np < 0)
            continue;
        const int32_t above = skel->m_Node[np].m_ParentId;
        if (above != -1)
            work->m_X[above] = xformIdentity();
        work->m_X[np] = reference->m_X[np];
        skeleton::SkeletonPoseComputeGlobal(skel, reference, work, nb, np);
        // Turning the difference back by the parent's bone frame makes the offset independent of
        // how the parent is oriented.
        const float4 d = quatMulVec(quatConj(BoneFrame(skel, work, np)), AsPosition(work->m_X[nb].t - work->m_X[np].t));
        base[i] = DivideByParentScale(d, work->m_X[np].s);
    }
}

// A translation value is how far the source moves the bone away from its reference offset. With a
// measured offset of 0.25, a base of 0.2 and a human scale of 0.5, it is (0.25 - 0.2) / 0.5 = 0.1.
void RetargetFromTDoF(const Human* human, const SkeletonPose* source, const float4* base, HumanPose* out, SkeletonPose* local,
                      SkeletonPose* global)
{
    const Skeleton* skel = human->m_Skeleton.Get();
    for (int32_t i = 0; i < kLastTDoF; ++i)
    {
        // Cleared before the test below, so a degree with a missing bone reads 0 rather than a
        // value from an earlier use.
        out->m_TDoFArray[i] = float4Make(0.0f, 0.0f, 0.0f, 0.0f);
        const int32_t nb = NodeOf(human, BoneFromTDoF(i)), np = NodeOf(human, BoneParentFromTDoF(i));
        if (nb < 0 || np < 0)
            continue;
        // The chain from the root, with the bone where the source has it.
        skeleton::SkeletonPoseComputeGlobal(skel, local, global, nb, -1);
        global->m_X[nb] = source->m_X[nb];
        // Storing the bone's new place in the local pose means later degrees start from a chain
        // that already includes it.
        skeleton::SkeletonPoseComputeLocal(skel, global, local, nb, -1);
        const float4 d = DivideByParentScale(
            quatMulVec(quatConj(BoneFrame(skel, global, np)), AsPosition(global->m_X[nb].t - global->m_X[np].t)), global->m_X[np].s);
        out->m_TDoFArray[i] = DivideByScale(d - base[i], human->m_Scale);
    }
}

void HumanAlignSkeletonPose(const Human* human, const SkeletonPose* source, HumanPose* pose, SkeletonPose* global, SkeletonPose* local,
                            int32_t bone, int32_t topBone)
{
    assert(bone > kHips && bone < kLastBone && topBone >= 0 && topBone < kLastBone);
    const Skeleton* skel = human->m_Skeleton.Get();
    const int32_t n = NodeOf(human, bone), top = NodeOf(human, topBone);
    // With asserts compiled out, a missing bone returns quietly and leaves the poses as they are.
    assert(n >= 0 && top >= 0);
    if (n < 0 || top < 0)
        return;
    // The local pose keeps only what the muscles can express.
    Skeleton2HumanPose(human, local, pose, bone);
    Human2SkeletonPose(human, pose, local, bone);
    // Only rotations are refreshed, from the top bone down to this one, so whatever lies above the
    // top bone must already be up to date in the global pose.
    skeleton::SkeletonPoseComputeGlobalQ(skel, local, global, n, top);
    skeleton::SkeletonAlign(skel, source, global, n);
    // Written back so that the next alignment down the limb starts from the corrected rotation.
    skeleton::SkeletonPoseComputeLocalQ(skel, global, local, n, top);
}

void Human2LimbAlign(const Human* human, const SkeletonPose* source, SkeletonPose* global, SkeletonPose* local, int32_t endBone,
                     int32_t topBone)
{
    assert(endBone >= 0 && endBone < kLastBone && topBone >= 0 && topBone < kLastBone);
    const Skeleton* skel = human->m_Skeleton.Get();
    const int32_t end = NodeOf(human, endBone), top = NodeOf(human, topBone);
    assert(end >= 0 && top >= 0);
    if (end < 0 || top < 0)
        return;
    // Both directions start at the working pose's top joint, so only the swing is corrected and a
    // difference in limb length remains.
    const float4 e1 = AsPosition(global->m_X[end].t - global->m_X[top].t);
    const float4 e2 = AsPosition(source->m_X[end].t - global->m_X[top].t);
    // The shortest arc; an end on the top joint or straight behind it has no
    // unique one, and the zero quaternion it gives normalises to no turn.
    const float4 c = cross3(e1, e2);
    // Vector part e1 x e2, scalar part |e1||e2| + e1 . e2, so the inputs need not be unit length.
    // For (1, 0, 0) and (0, 1, 0) this is (0, 0, 1, 1), which normalises to a quarter turn about
    // z.
    const float4 arc = float4Make(c.x, c.y, c.z, std::sqrt(dot3(e1, e1) * dot3(e2, e2)) + dot3(e1, e2));
    global->m_X[top].q = quatNormalize(quatMul(quatNormalize(arc), global->m_X[top].q));
    // The top joint's local transform has to be stored before the chain below is recomputed from
    // local values, or the swing would be lost.
    skeleton::SkeletonPoseComputeLocal(skel, global, local, top, top);
    skeleton::SkeletonPoseComputeGlobal(skel, local, global, end, top);
}

void HumanFixEndPointsSkeletonPose(const Human* human, const SkeletonPose* source, const HumanPose* /*pose*/, SkeletonPose* global,
                                   SkeletonPose* local, const SkeletonPose* /*unused*/, int32_t bone)
{
    assert(bone >= 0 && bone < kLastBone);
    const int32_t n = NodeOf(human, bone);
    assert(n >= 0);
    if (n < 0)
        return;
    // The local rotation is then taken against the parent's global rotation, so the limb must
    // already have its final swing when this runs.
    global->m_X[n].q = source->m_X[n].q;
    skeleton::SkeletonPoseComputeLocalQ(human->m_Skeleton.Get(), global, local, n, n);
}

void ReachGoalRotation(const Human* human, const float4& rotation, int32_t goal, SkeletonPose* local, SkeletonPose* global,
                       SkeletonPose* work)
{
    assert(goal >= 0 && goal < kLastGoal);
    const HumanGoalInfo& info = s_HumanGoalInfo[goal];
    const Skeleton* skel = human->m_Skeleton.Get();
    const int32_t n = NodeOf(human, info.m_Bone);
    assert(n >= 0);
    if (n < 0)
        return;
    const int32_t parent = skel->m_Node[n].m_ParentId;
    // A bone without a parent has its global rotation as its local one.
    const float4 parentQ = parent == -1 ? quatIdentity() : global->m_X[parent].q;
    // The parent's turn is taken out: with the parent at 30 degrees and the target at 50 about the
    // same axis, the local turn is 20. The global pose is only read here, so a caller that needs
    // it current must recompute it.
    local->m_X[n].q = quatNormalize(quatMul(quatConj(parentQ), rotation));
    HumanFixEndDoF(human, local, work, info.m_Middle, info.m_End, 0.05f, 1);
}

// S holds the source's global pose and is only read once filled. G and L are the working global
// and local poses that the steps keep correcting, and W is scratch for the twist steps.
void RetargetFrom(const Human* human, const SkeletonPose* in, HumanPose* out, SkeletonPose* S, SkeletonPose* G, SkeletonPose* L,
                  SkeletonPose* W, const float4* tdofBase)
{
    const Skeleton* skel = human->m_Skeleton.Get();
    const SkeletonPose* reference = human->m_SkeletonPose.Get();
    const int32_t hips = NodeOf(human, kHips);
    assert(hips >= 0);
    // `out` is left untouched on this exit.
    if (hips < 0 || skel->m_Count == 0)
        return;

    skeleton::SkeletonPoseComputeGlobal(skel, in, S);
    skeleton::SkeletonPoseCopy(S, G);
    skeleton::SkeletonPoseCopy(in, L);

    // Nodes without human axes take their reference orientation; human
    // bones keep their source world rotations.
    for (uint32_t i = 1; i < skel->m_Count; ++i)
        if (skel->m_Node[i].m_AxesId == -1)
            G->m_X[i].q = quatNormalize(quatMul(G->m_X[skel->m_Node[i].m_ParentId].q, reference->m_X[i].q));
    // Human bones keep their world rotations, so where a parent has just changed, the difference
    // goes into the child's local rotation.
    skeleton::SkeletonPoseComputeLocalQ(skel, G, L);

    if (human->m_HasTDoF)
    {
        L->m_X[0] = xformIdentity();
        // With node 0 at the identity, the source's global hips can serve as the local hips.
        L->m_X[hips] = S->m_X[hips];
        RetargetFromTDoF(human, S, tdofBase, out, L, G);
    }
    else
        for (float4& t : out->m_TDoFArray)
            t = float4Make(0.0f, 0.0f, 0.0f, 0.0f);

    // Limb directions, shoulders first so an upper arm's chain starts at its
    // shoulder when there is one.
    const bool leftShoulder = NodeOf(human, kLeftShoulder) >= 0, rightShoulder = NodeOf(human, kRightShoulder) >= 0;
    if (leftShoulder)
        HumanAlignSkeletonPose(human, S, out, G, L, kLeftShoulder, kLeftShoulder);
    if (rightShoulder)
        HumanAlignSkeletonPose(human, S, out, G, L, kRightShoulder, kRightShoulder);
    HumanAlignSkeletonPose(human, S, out, G, L, kLeftUpperArm, leftShoulder ? kLeftShoulder : kLeftUpperArm);
    HumanAlignSkeletonPose(human, S, out, G, L, kRightUpperArm, rightShoulder ? kRightShoulder : kRightUpperArm);
    HumanAlignSkeletonPose(human, S, out, G, L, kLeftUpperLeg, kLeftUpperLeg);
    HumanAlignSkeletonPose(human, S, out, G, L, kRightUpperLeg, kRightUpperLeg);
    // Lower limbs follow the upper ones because their chain starts at the upper bone, whose
    // aligned rotation must already be in L.
    HumanAlignSkeletonPose(human, S, out, G, L, kLeftLowerArm, kLeftUpperArm);
    HumanAlignSkeletonPose(human, S, out, G, L, kRightLowerArm, kRightUpperArm);
    HumanAlignSkeletonPose(human, S, out, G, L, kLeftLowerLeg, kLeftUpperLeg);
    HumanAlignSkeletonPose(human, S, out, G, L, kRightLowerLeg, kRightUpperLeg);

    // The elbows' and knees' left-right rotation becomes upper-limb twist.
    HumanFixMidDoF(human, L, W, kLeftUpperArm, kLeftLowerArm, 0.1f, 10);
    HumanFixMidDoF(human, L, W, kRightUpperArm, kRightLowerArm, 0.1f, 10);
    HumanFixMidDoF(human, L, W, kLeftUpperLeg, kLeftLowerLeg, 0.1f, 10);
    HumanFixMidDoF(human, L, W, kRightUpperLeg, kRightLowerLeg, 0.1f, 10);

    Skeleton2HumanPose(human, L, out);
    Human2SkeletonPose(human, out, L);
    // The alignments refreshed rotations alone. The limb swings below compare joint positions, so
    // the full global pose is needed here.
    skeleton::SkeletonPoseComputeGlobal(skel, L, G);

    for (int32_t g = 0; g < kLastGoal; ++g)
        Human2LimbAlign(human, S, G, L, s_HumanGoalInfo[g].m_End, s_HumanGoalInfo[g].m_Top);
    // Follows the swings, which turn the bones above the hands and feet and would otherwise carry
    // these orientations away from the source.
    for (int32_t bone : {int32_t(kLeftHand), int32_t(kRightHand), int32_t(kLeftFoot), int32_t(kRightFoot), int32_t(kHead)})
        HumanFixEndPointsSkeletonPose(human, S, out, G, L, nullptr, bone);

    // The hands' and feet's twist becomes lower-limb twist.
    HumanFixEndDoF(human, L, W, kLeftLowerArm, kLeftHand, 0.1f, 5);
    HumanFixEndDoF(human, L, W, kRightLowerArm, kRightHand, 0.1f, 5);
    HumanFixEndDoF(human, L, W, kLeftLowerLeg, kLeftFoot, 0.1f, 5);
    HumanFixEndDoF(human, L, W, kRightLowerLeg, kRightFoot, 0.1f, 5);

    // The final muscles, and the pose they alone rebuild.
    Skeleton2HumanPose(human, L, out);
    // L still holds rotations that the muscles cannot express; starting again from the reference
    // leaves only what `out` can reproduce.
    skeleton::SkeletonPoseCopy(reference, L);
    Human2SkeletonPose(human, out, L);
    skeleton::SkeletonPoseComputeGlobal(skel, L, G);

    // The body root of the rebuilt pose, carried to where the source has
    // its hips.
    xform root = BodyRoot(human, G);
    // The root is first expressed relative to the rebuilt hips, then applied to the source's hips.
    // If the rebuilt root lies 0.1 above its hips, it ends 0.1 above the source's hips when both
    // have the same rotation and unit scale.
    root = xformMul(S->m_X[hips], xformInvMul(G->m_X[hips], root));
    root.t = AsPosition(root.t);
    // Resets whatever scale the hips' transforms brought into the product.
    root.s = float4Make(1.0f, 1.0f, 1.0f, 1.0f);

    const float4 inverse = quatConj(root.q);
    for (int32_t g = 0; g < kLastGoal; ++g)
    {
        const int32_t n = NodeOf(human, s_HumanGoalInfo[g].m_Bone);
        xform goal;
        if (n >= 0)
        {
            // Read from the source's global pose, so the goals record where the hands and feet
            // really were even if the muscles fall short of it.
            goal.t = AsPosition(S->m_X[n].t);
            goal.q = BoneFrame(skel, S, n);
            if (g == kLeftFootGoal || g == kRightFootGoal)
                goal.t = goal.t + quatMulVec(goal.q, float4Make(FootLength(human, s_HumanGoalInfo[g].m_Bone), 0.0f, 0.0f, 0.0f));
        }
        goal.q = quatNormalize(quatMul(inverse, goal.q));
        // Relative to the root first, then divided by the scale: a hand 1.8 away with a scale of
        // 0.9 is stored at 2.0. The root position used here must still be undivided.
        goal.t = DivideByScale(quatMulVec(inverse, goal.t - root.t), human->m_Scale);
        out->m_GoalArray[g].m_X = goal;
    }
    out->m_RootX = root;
    out->m_RootX.t = DivideByScale(root.t, human->m_Scale);
}
}  // namespace human
}  // namespace kinetra
