/*
 * Does arithmetic on whole human poses, working on muscle values rather than bone transforms.
 * Apart from mirroring, the operations hand three small lambdas, for transforms, floats and
 * vectors, to one walker that visits the parts of a pose in a fixed order together with their mask
 * bits. A part is read and written before the walk moves on, which lets the output share storage
 * with an input. Mirroring is written out by hand because it exchanges parts with one another. A
 * blend keeps unnormalised rotation sums between its begin and end calls, so the accumulator is
 * not a usable pose until the end call has run.
 */
#include "Runtime/AnimationRuntime/Human/HumanPoseArithmetic.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kinetra
{
namespace human
{
using namespace math;

namespace
{
const float4 kZero = float4Make(0.0f, 0.0f, 0.0f, 0.0f);

// Walks every part of the output with the matching parts of up to two inputs
// (null when absent) and the part's mask bit.
template<class TransformOp, class FloatOp, class VectorOp>
void ForEachPart(HumanPose& out, const HumanPose* a, const HumanPose* b, TransformOp onX, FloatOp onF, VectorOp onV)
{
    // An absent input reaches the lambda as a null pointer, so a lambda may read only the inputs
    // its caller passed in.
    onX(out.m_RootX, a ? &a->m_RootX : nullptr, b ? &b->m_RootX : nullptr, kMaskRootIndex);
    for (int g = 0; g < kLastGoal; ++g)
        onX(out.m_GoalArray[g].m_X, a ? &a->m_GoalArray[g].m_X : nullptr, b ? &b->m_GoalArray[g].m_X : nullptr, kMaskGoalStartIndex + g);
    // Body muscles have one bit apiece: muscle 10 is tested at kMaskDoFStartIndex + 10.
    for (int m = 0; m < kLastDoF; ++m)
        onF(out.m_DoFArray[m], a ? &a->m_DoFArray[m] : nullptr, b ? &b->m_DoFArray[m] : nullptr, kMaskDoFStartIndex + m);
    // The finger muscles of one hand share a single bit, so a mask takes or leaves a hand's
    // fingers as a whole.
    for (int m = 0; m < hand::kLastDoF; ++m)
    {
        onF(out.m_LeftHandPose.m_DoFArray[m], a ? &a->m_LeftHandPose.m_DoFArray[m] : nullptr,
            b ? &b->m_LeftHandPose.m_DoFArray[m] : nullptr, kMaskLeftHand);
        onF(out.m_RightHandPose.m_DoFArray[m], a ? &a->m_RightHandPose.m_DoFArray[m] : nullptr,
            b ? &b->m_RightHandPose.m_DoFArray[m] : nullptr, kMaskRightHand);
    }
    for (int t = 0; t < kLastTDoF; ++t)
        onV(out.m_TDoFArray[t], a ? &a->m_TDoFArray[t] : nullptr, b ? &b->m_TDoFArray[t] : nullptr, kMaskTDoFStartIndex + t);
}

// All four signs flipped when the sign bit of s is set: a dot product of +0
// counts as positive, -0 as negative.
inline float4 ChgSign(const float4& v, float s)
{
    return std::signbit(s) ? v * -1.0f : v;
}

// Reflection in the plane x = 0: (0.3, 1, 2) becomes (-0.3, 1, 2).
inline float4 MirrorT(const float4& v)
{
    return float4Make(-v.x, v.y, v.z, v.w);
}
// The same reflection for a rotation: a turn about x keeps its sense, while turns about y and z
// reverse, so +20 degrees about y becomes -20.
inline float4 MirrorQ(const float4& q)
{
    return float4Make(q.x, -q.y, -q.z, q.w);
}
}  // namespace

void HumanPoseClear(HumanPose& pose)
{
    ForEachPart(
        pose, nullptr, nullptr, [](xform& x, const xform*, const xform*, int) { x = xformIdentity(); },
        [](float& v, const float*, const float*, int) { v = 0.0f; }, [](float4& v, const float4*, const float4*, int) { v = kZero; });
}

// The set bits name what survives, not what is cleared: a part is reset when its bit is off.
void HumanPoseClear(HumanPose& pose, const HumanPoseMask& mask)
{
    ForEachPart(
        pose, nullptr, nullptr,
        [&](xform& x, const xform*, const xform*, int bit) {
            if (!mask.test(size_t(bit)))
                x = xformIdentity();
        },
        [&](float& v, const float*, const float*, int bit) {
            if (!mask.test(size_t(bit)))
                v = 0.0f;
        },
        [&](float4& v, const float4*, const float4*, int bit) {
            if (!mask.test(size_t(bit)))
                v = kZero;
        });
}

// With musclesOnly the root and goal transforms of dst stay as they were, while finger and
// translation values are still copied.
void HumanPoseCopy(HumanPose& dst, const HumanPose& src, bool musclesOnly)
{
    ForEachPart(
        dst, &src, nullptr,
        [&](xform& x, const xform* s, const xform*, int) {
            if (!musclesOnly)
                x = *s;
        },
        [](float& v, const float* s, const float*, int) { v = *s; }, [](float4& v, const float4* s, const float4*, int) { v = *s; });
}

// Unselected parts are reset rather than left alone, so the earlier contents of dst do not show
// through in the parts walked.
void HumanPoseCopy(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask)
{
    // A full mask selects every part, so the plain copy gives the same result without testing
    // bits.
    if (mask.all())
    {
        HumanPoseCopy(dst, src, false);
        return;
    }
    ForEachPart(
        dst, &src, nullptr,
        [&](xform& x, const xform* s, const xform*, int bit) { x = mask.test(size_t(bit)) ? *s : xformIdentity(); },
        [&](float& v, const float* s, const float*, int bit) { v = mask.test(size_t(bit)) ? *s : 0.0f; },
        [&](float4& v, const float4* s, const float4*, int bit) { v = mask.test(size_t(bit)) ? *s : kZero; });
}

// Transforms are composed rather than added: b is applied in the frame of a, so exchanging the two
// inputs changes the result. Muscle values are summed without a clamp: 0.75 + 0.5 gives 1.25.
void HumanPoseAdd(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    ForEachPart(
        out, &a, &b,
        [](xform& x, const xform* p, const xform* q, int) {
            // The offset's fourth component takes no part in the rotation.
            xform qt = *q;
            qt.t.w = 0.0f;
            x = xformMul(*p, qt);
        },
        [](float& v, const float* p, const float* q, int) { v = *p + *q; },
        [](float4& v, const float4* p, const float4* q, int) { v = *p + *q; });
}

// The transform result is the offset from b to a, seen in b's frame. With b at (1, 0, 0) turned 90
// degrees about z and a at (1, 2, 0), the difference (0, 2, 0) turns back to (2, 0, 0). The scales
// of the inputs do not enter.
void HumanPoseSub(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    ForEachPart(
        out, &a, &b,
        [](xform& x, const xform* p, const xform* q, int) {
            const float4 inv = quatConj(q->q);
            xform r;
            r.t = quatMulVec(inv, float4Make(p->t.x - q->t.x, p->t.y - q->t.y, p->t.z - q->t.z, 0.0f));
            r.q = quatNormalize(quatMul(inv, p->q));
            x = r;
        },
        [](float& v, const float* p, const float* q, int) { v = *p - *q; },
        [](float4& v, const float4* p, const float4* q, int) { v = *p - *q; });
}

void HumanPoseWeight(HumanPose& out, const HumanPose& src, float weight)
{
    ForEachPart(
        out, &src, nullptr,
        [&](xform& x, const xform* s, const xform*, int) {
            xform r;
            r.t = s->t * weight;
            // The angle has to be weighted by a function of its own: multiplying all four
            // components by a positive factor would still stand for the same rotation.
            r.q = valuemath::QuatWeight(s->q, weight);
            x = r;
        },
        [&](float& v, const float* s, const float*, int) { v = *s * weight; },
        [&](float4& v, const float4* s, const float4*, int) { v = *s * weight; });
}

void HumanPoseMirror(HumanPose& pose, const HumanPose& /*src*/)
{
    float* m = pose.m_DoFArray;
    // Muscles 0 to 17 have no partner on the other side. The listed ones change sign; the rest of
    // that range, such as 0 and 3, stay as they are.
    for (int i : {1, 2, 4, 5, 7, 8, 10, 11, 13, 15, 17})
        m[i] = -m[i];
    // Paired muscles trade places with their signs kept: 18 to 25 with 26 to 33, then 34 to 42
    // with 43 to 51.
    for (int i = 0; i < 8; ++i)
        std::swap(m[18 + i], m[26 + i]);
    for (int i = 0; i < 9; ++i)
        std::swap(m[34 + i], m[43 + i]);

    // All four goals are read before any is written.
    xform goals[kLastGoal];
    for (int g = 0; g < kLastGoal; ++g)
        goals[g] = pose.m_GoalArray[g].m_X;
    // Half turns about y and z. Multiplied on the right below, they act about the goal's own axes.
    const float4 footTurn = float4Make(0.0f, 1.0f, 0.0f, 0.0f), handTurn = float4Make(0.0f, 0.0f, 1.0f, 0.0f);
    for (int g = 0; g < kLastGoal; ++g)
    {
        // Flipping the lowest bit pairs goal 0 with 1 and goal 2 with 3; the first pair takes the
        // foot turn, the second the hand turn.
        const xform& from = goals[g ^ 1];
        xform& to = pose.m_GoalArray[g].m_X;
        to.t = MirrorT(from.t);
        to.s = from.s;
        to.q = quatNormalize(quatMul(MirrorQ(from.q), g < 2 ? footTurn : handTurn));
    }

    // The root has no partner, so it is reflected in place and needs no extra turn.
    pose.m_RootX.t = MirrorT(pose.m_RootX.t);
    pose.m_RootX.q = MirrorQ(pose.m_RootX.q);

    for (int i = 0; i < hand::kLastDoF; ++i)
        std::swap(pose.m_LeftHandPose.m_DoFArray[i], pose.m_RightHandPose.m_DoFArray[i]);

    for (float4& t : pose.m_TDoFArray)
        t.x = -t.x;
    // Entries 0 to 2 have no partner and only had x negated; the two remaining pairs also change
    // sides.
    std::swap(pose.m_TDoFArray[3], pose.m_TDoFArray[4]);
    std::swap(pose.m_TDoFArray[5], pose.m_TDoFArray[6]);
}

void HumanPoseBlendBegin(HumanPose& acc)
{
    // An empty accumulator, not the identity: the first node's rotation is
    // what the blend starts from.
    ForEachPart(
        acc, nullptr, nullptr,
        [](xform& x, const xform*, const xform*, int) {
            x.t = kZero;
            x.q = kZero;
            // No later blend step touches the scale, so blended transforms end with scale 1
            // whatever the inputs had.
            x.s = float4Make(1.0f, 1.0f, 1.0f, 1.0f);
        },
        [](float& v, const float*, const float*, int) { v = 0.0f; }, [](float4& v, const float4*, const float4*, int) { v = kZero; });
}

// A quaternion and its negative are the same rotation, so one pointing away from the running sum
// is negated before it is added; otherwise the two would partly cancel.
void HumanPoseBlendNode(HumanPose& acc, const HumanPose& pose, float weight)
{
    ForEachPart(
        acc, &pose, nullptr,
        [&](xform& x, const xform* p, const xform*, int) {
            x.t = x.t + p->t * weight;
            // Each rotation joins in the hemisphere of what has been
            // accumulated so far.
            x.q = x.q + ChgSign(p->q * weight, dot4(p->q, x.q));
        },
        [&](float& v, const float* p, const float*, int) { v += *p * weight; },
        [&](float4& v, const float4* p, const float4*, int) { v = v + *p * weight; });
}

void HumanPoseBlendEnd(HumanPose& acc, const float& weightSum)
{
    // Weights 0.3 and 0.5 leave a rest of 0.2 for the identity; a sum of 1.4 would give -0.4 and
    // is clamped to 0. With no nodes at all the rest is 1, so the zero sum becomes the identity.
    const float rest = std::min(1.0f, std::max(0.0f, 1.0f - weightSum));
    const float4 identityRest = float4Make(0.0f, 0.0f, 0.0f, rest);
    ForEachPart(
        acc, nullptr, nullptr, [&](xform& x, const xform*, const xform*, int) { x.q = quatNormalize(x.q + identityRest); },
        [](float&, const float*, const float*, int) {}, [](float4&, const float4*, const float4*, int) {});
}

void HumanPoseAddOverrideLayer(HumanPose& base, const HumanPose& layer, float weight, const HumanPoseMask& mask)
{
    // Written as a negation because NaN fails every ordered comparison; testing weight <= 0 would
    // let it through.
    if (!(weight > 0.0f))
        return;
    // Weights above 1 stop at the layer's own values instead of running past them.
    if (weight >= 1.0f)
    {
        ForEachPart(
            base, &layer, nullptr,
            [&](xform& x, const xform* l, const xform*, int bit) {
                if (mask.test(size_t(bit)))
                    x = *l;
            },
            [&](float& v, const float* l, const float*, int bit) {
                if (mask.test(size_t(bit)))
                    v = *l;
            },
            [&](float4& v, const float4* l, const float4*, int bit) {
                if (mask.test(size_t(bit)))
                    v = *l;
            });
        return;
    }
    // A value of 0.2 under a layer of 0.6 at weight 0.25 becomes 0.75 * 0.2 + 0.25 * 0.6 = 0.3.
    const float keep = 1.0f - weight;
    ForEachPart(
        base, &layer, nullptr,
        [&](xform& x, const xform* l, const xform*, int bit) {
            if (!mask.test(size_t(bit)))
                return;
            x.t = x.t + (l->t - x.t) * weight;
            x.s = x.s + (l->s - x.s) * weight;
            // A straight interpolation of the components, then normalised. Flipping the layer into
            // the base's hemisphere first makes the turn take the shorter way.
            x.q = quatNormalize(x.q + (ChgSign(l->q, dot4(x.q, l->q)) - x.q) * weight);
        },
        [&](float& v, const float* l, const float*, int bit) {
            if (mask.test(size_t(bit)))
                v = v * keep + *l * weight;
        },
        [&](float4& v, const float4* l, const float4*, int bit) {
            if (mask.test(size_t(bit)))
                v = v * keep + *l * weight;
        });
}

void HumanPoseAddAdditiveLayer(HumanPose& base, const HumanPose& layer, float weight, const HumanPoseMask& mask)
{
    if (!(weight > 0.0f))
        return;
    ForEachPart(
        base, &layer, nullptr,
        [&](xform& x, const xform* l, const xform*, int bit) {
            if (!mask.test(size_t(bit)))
                return;
            // The offset lives in the base's scaled frame: 0.4 at weight 0.5 under a base scale of
            // 2 moves the part by 0.4. The base scale itself is left unchanged.
            const float4 offset = l->t * weight;
            // Placed with the base rotation as it was before this layer.
            x.t = x.t + quatMulVec(x.q, x.s * float4Make(offset.x, offset.y, offset.z, 0.0f));
            // Multiplied on the right, so the added turn is about the base's own axes. It has to
            // follow the position step, which needs the old rotation.
            x.q = quatNormalize(quatMul(x.q, valuemath::QuatWeight(l->q, weight)));
        },
        [&](float& v, const float* l, const float*, int bit) {
            if (mask.test(size_t(bit)))
                v += *l * weight;
        },
        [&](float4& v, const float4* l, const float4*, int bit) {
            if (mask.test(size_t(bit)))
                v = v + *l * weight;
        });
}
}  // namespace human
}  // namespace kinetra
