/*
 * Converts between the 20 finger muscles of a hand pose and a skeleton's local pose, and sets up,
 * copies and measures the finger axes. The work goes finger by finger through Node, which turns a
 * finger and a phalange into a skeleton node, or -1 when that phalange is missing. Missing
 * phalanges are skipped, not treated as errors. HandSetupAxes or HandCopyAxes fills the axes, in
 * which the muscle conversions then express their degrees of freedom; the lengths, tips and finger
 * IK work on the same nodes.
 */
#include "Runtime/AnimationRuntime/Hand/Hand.h"

#include <cassert>

#include "Runtime/AnimationRuntime/Memory/RecordAllocation.h"

namespace kinetra
{
namespace hand
{
namespace
{
const char* const kPhalangeNames[kLastPhalange] = {"Proximal", "Intermediate", "Distal"};

// Indexed by phalange and (2 - degree of freedom): the muscle k, or -1.
const int32_t kPhalange2DoF[kLastPhalange][3] = {{0, 1, -1}, {2, -1, -1}, {3, -1, -1}};
// The way back from muscle to bone. A finger fills four entries and names its proximal bone twice,
// because that bone carries two muscles: finger 1 has muscles 4 to 7 on bones 3, 3, 4 and 5. It
// must stay the inverse of kPhalange2DoF.
const int32_t kDoF2Bone[kLastDoF] = {0, 0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12, 12, 13, 14};

// Rows in bone order; the stored w of m_Sgn is -1 and never read.
const skeleton::SetupAxesInfo kThumbProximal = {{0, 0.125f, 0.125f, 1}, {0, 1, 0, 0}, {0, -25, -20, 0}, {0, 25, 20, 0}, {-1, -1, 1, -1}, 1, 0};
const skeleton::SetupAxesInfo kThumbOuter = {{0, -0.2f, 0, 1}, {0, 1, 0, 0}, {0, 0, -40, 0}, {0, 0, 35, 0}, {-1, 1, 1, -1}, 1, 0};
const skeleton::SetupAxesInfo kFingerOuter = {{0, 0, 0.33f, 1}, {0, 0, 1, 0}, {0, 0, -45, 0}, {0, 0, 45, 0}, {-1, 1, -1, -1}, 1, 0};
// Fingers 1 to 4 share kFingerOuter for both outer phalanges and differ only in their proximal
// row, where the second number runs 0.08, 0.04, -0.04, -0.08 and the y sign flips along with it.
const skeleton::SetupAxesInfo kSetupAxesInfoArray[kLastBone] = {
    kThumbProximal, kThumbOuter, kThumbOuter,
    {{0, 0.08f, 0.3f, 1}, {0, 0, 1, 0}, {0, -20, -50, 0}, {0, 20, 50, 0}, {-1, -1, -1, -1}, 1, 0}, kFingerOuter, kFingerOuter,
    {{0, 0.04f, 0.3f, 1}, {0, 0, 1, 0}, {0, -7.5f, -50, 0}, {0, 7.5f, 50, 0}, {-1, -1, -1, -1}, 1, 0}, kFingerOuter, kFingerOuter,
    {{0, -0.04f, 0.3f, 1}, {0, 0, 1, 0}, {0, -7.5f, -50, 0}, {0, 7.5f, 50, 0}, {-1, 1, -1, -1}, 1, 0}, kFingerOuter, kFingerOuter,
    {{0, -0.08f, 0.3f, 1}, {0, 0, 1, 0}, {0, -20, -50, 0}, {0, 20, 50, 0}, {-1, 1, -1, -1}, 1, 0}, kFingerOuter, kFingerOuter,
};

// Finger 2, phalange 1 reads slot 2 * 3 + 1 = 7. The result can be -1, so callers test it before
// indexing a skeleton with it.
inline int32_t Node(const Hand* hand, uint32_t finger, uint32_t phalange)
{
    return hand->m_HandBoneIndex[finger * kLastPhalange + phalange];
}
}  // namespace

const char* PhalangeName(uint32_t phalange)
{
    assert(phalange < kLastPhalange);
    return kPhalangeNames[phalange];
}
const skeleton::SetupAxesInfo& GetAxeInfo(uint32_t bone)
{
    assert(bone < kLastBone);
    return kSetupAxesInfoArray[bone];
}

// Splits the bone into finger and phalange, then offsets the muscle within the finger by four per
// finger. Bone 7 with dof 2 is phalange 1 of finger 2: the table gives 2, so the muscle is 2 + 4 *
// 2 = 10, which BoneFromMuscle maps back to 7. Both arguments index the table directly, so bone
// must not be negative and dof must be 0 to 2.
int32_t MuscleFromBone(int32_t bone, int32_t dof)
{
    const int32_t k = kPhalange2DoF[bone % kLastPhalange][2 - dof];
    return k == -1 ? -1 : k + kLastFingerDoF * (bone / kLastPhalange);
}

int32_t BoneFromMuscle(int32_t muscle)
{
    return kDoF2Bone[muscle];
}

// The hand starts with no phalange bound, so the functions here skip all its fingers until nodes
// are assigned. Returns null when the record could not be allocated.
Hand* CreateHand(memory::Allocator& alloc)
{
    Hand* hand = memory::NewRecord<Hand>(alloc);
    if (hand != nullptr)
        for (int32_t& index : hand->m_HandBoneIndex)
            index = -1;
    return hand;
}

void DestroyHand(Hand* hand, memory::Allocator& alloc)
{
    memory::DeleteRecord(hand, alloc);
}

// Copies the 20 muscles only; the override, close-open and in-out values of dst stay as they were.
void HandPoseCopy(const HandPose* src, HandPose* dst)
{
    for (uint32_t i = 0; i < kLastDoF; ++i)
        dst->m_DoFArray[i] = src->m_DoFArray[i];
}

// Each phalange is aimed at a neighbouring joint, so the order of preference matters when some are
// missing. The proximal is always given the intermediate, even when that is -1.
void HandSetupAxes(const Hand* hand, const skeleton::SkeletonPose* global, skeleton::Skeleton* skeleton, bool left)
{
    for (uint32_t f = 0; f < kLastFinger; ++f)
    {
        const int32_t p = Node(hand, f, 0), i = Node(hand, f, 1), d = Node(hand, f, 2);
        const uint32_t bone = f * kLastPhalange;
        if (p != -1)
            skeleton::SetupAxes(skeleton, global, kSetupAxesInfoArray[bone], p, i, left, 1.0f);
        if (i != -1)
        {
            // Aim at the distal joint if there is one; otherwise use the proximal joint with a
            // negative factor, which points the bone away from it. With neither neighbour, -1 is
            // passed as the joint.
            if (d != -1)
                skeleton::SetupAxes(skeleton, global, kSetupAxesInfoArray[bone + 1], i, d, left, 1.0f);
            else if (p != -1)
                skeleton::SetupAxes(skeleton, global, kSetupAxesInfoArray[bone + 1], i, p, left, -0.75f);
            else
                skeleton::SetupAxes(skeleton, global, kSetupAxesInfoArray[bone + 1], i, -1, left, 1.0f);
        }
        // The distal bone points away from the intermediate joint, three
        // quarters as long as the intermediate bone.
        if (d != -1)
            skeleton::SetupAxes(skeleton, global, kSetupAxesInfoArray[bone + 2], d, i, left, i != -1 ? -0.75f : 1.0f);
    }
}

// Pairs the two hands by hand bone, not by node, so the skeletons may number their nodes
// differently. A bone is copied only when both hands have it and both nodes own axes; otherwise
// the destination axes stay as they are.
void HandCopyAxes(const Hand* srcHand, const skeleton::Skeleton* srcSkeleton, const Hand* dstHand, skeleton::Skeleton* dstSkeleton)
{
    for (uint32_t b = 0; b < kLastBone; ++b)
    {
        const int32_t s = srcHand->m_HandBoneIndex[b], d = dstHand->m_HandBoneIndex[b];
        if (s == -1 || d == -1)
            continue;
        const int32_t sa = srcSkeleton->m_Node[s].m_AxesId, da = dstSkeleton->m_Node[d].m_AxesId;
        if (sa != -1 && da != -1)
            dstSkeleton->m_AxesArray[da] = srcSkeleton->m_AxesArray[sa];
    }
}

// Scales each muscle by 1 - m_Override and adds one hand-wide value: m_InOut for the spread muscle
// (k 1) and m_CloseOpen for the other three. That value is not scaled: with an override of 0.25, a
// muscle at 0.8 and a close-open of 0.1 the result is 0.75 * 0.8 + 0.1 = 0.7. Nothing is clamped,
// and in and out may be the same pose.
void HandPoseSolve(const HandPose* in, HandPose* out)
{
    const float keep = 1.0f - in->m_Override;
    for (uint32_t i = 0; i < kLastDoF; ++i)
        out->m_DoFArray[i] = keep * in->m_DoFArray[i] + (i % kLastFingerDoF == 1 ? in->m_InOut : in->m_CloseOpen);
}

// The vector handed over is (x, y, z), so the proximal takes m[1] as y and m[0] as z. Axes without
// a muscle are written as 0, not left alone.
void Hand2SkeletonPose(const Hand* hand, const skeleton::Skeleton* skeleton, const HandPose* pose, skeleton::SkeletonPose* local)
{
    for (uint32_t f = 0; f < kLastFinger; ++f)
    {
        const float* m = pose->m_DoFArray + f * kLastFingerDoF;
        const int32_t p = Node(hand, f, 0), i = Node(hand, f, 1), d = Node(hand, f, 2);
        if (p != -1)
            skeleton::SkeletonSetDoF(skeleton, local, math::float4Make(0.0f, m[1], m[0], 0.0f), p);
        if (i != -1)
            skeleton::SkeletonSetDoF(skeleton, local, math::float4Make(0.0f, 0.0f, m[2], 0.0f), i);
        if (d != -1)
            skeleton::SkeletonSetDoF(skeleton, local, math::float4Make(0.0f, 0.0f, m[3], 0.0f), d);
    }
}

// The reverse of Hand2SkeletonPose, with offset added to every muscle read. Muscles of a missing
// phalange keep their old value, so the caller has to fill the pose beforehand if it needs all 20.
void Skeleton2HandPose(const Hand* hand, const skeleton::Skeleton* skeleton, const skeleton::SkeletonPose* local, HandPose* pose,
                       float offset)
{
    for (uint32_t f = 0; f < kLastFinger; ++f)
    {
        float* m = pose->m_DoFArray + f * kLastFingerDoF;
        const int32_t p = Node(hand, f, 0), i = Node(hand, f, 1), d = Node(hand, f, 2);
        if (p != -1)
        {
            const math::float4 dof = skeleton::SkeletonGetDoF(skeleton, local, p);
            m[0] = dof.z + offset;
            m[1] = dof.y + offset;
        }
        if (i != -1)
            m[2] = skeleton::SkeletonGetDoF(skeleton, local, i).z + offset;
        if (d != -1)
            m[3] = skeleton::SkeletonGetDoF(skeleton, local, d).z + offset;
    }
}

// Adds up the axes lengths of the phalanges present. A phalange without a node or without axes
// counts as 0, so a finger with none gives 0.
void FingerLengths(const Hand* hand, const skeleton::Skeleton* skeleton, float* lengths)
{
    for (uint32_t f = 0; f < kLastFinger; ++f)
    {
        lengths[f] = 0.0f;
        for (uint32_t ph = 0; ph < kLastPhalange; ++ph)
        {
            const int32_t node = Node(hand, f, ph);
            if (node == -1)
                continue;
            const int32_t axesId = skeleton->m_Node[node].m_AxesId;
            if (axesId != -1)
                lengths[f] += skeleton->m_AxesArray[axesId].m_Length;
        }
    }
}

// Entries of fingers without a proximal bone are not written, unlike in FingerLengths; the caller
// initialises them.
void FingerBaseFromPose(const Hand* hand, const skeleton::SkeletonPose* global, math::float4* bases)
{
    for (uint32_t f = 0; f < kLastFinger; ++f)
        if (Node(hand, f, 0) != -1)
            bases[f] = global->m_X[Node(hand, f, 0)].t;
}

// The tip is the end point of the distal bone, not its joint. Without a distal bone the entry is
// left unwritten.
void FingerTipsFromPose(const Hand* hand, const skeleton::Skeleton* skeleton, const skeleton::SkeletonPose* global, math::float4* tips)
{
    for (uint32_t f = 0; f < kLastFinger; ++f)
        if (Node(hand, f, 2) != -1)
            tips[f] = skeleton::SkeletonNodeEndPoint(skeleton, Node(hand, f, 2), global);
}

// The solver needs a full chain of three bones, so a finger missing any of them keeps its pose.
// Goals and weights are indexed by finger, with skipped fingers still taking up their slot.
void FingersIKSolve(const Hand* hand, const skeleton::Skeleton* skeleton, const math::float4* goals, const float* weights,
                    skeleton::SkeletonPose* local, skeleton::SkeletonPose* global)
{
    for (uint32_t f = 0; f < kLastFinger; ++f)
    {
        const int32_t p = Node(hand, f, 0), i = Node(hand, f, 1), d = Node(hand, f, 2);
        if (p != -1 && i != -1 && d != -1)
            skeleton::Skeleton3BoneIK(skeleton, p, i, d, goals[f], weights[f], local, global);
    }
}
}  // namespace hand
}  // namespace kinetra
