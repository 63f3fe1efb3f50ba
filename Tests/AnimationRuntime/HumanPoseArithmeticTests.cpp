// Human pose arithmetic: mirroring twice, subtracting then adding, masked
// copies and clears, weighting, the weighted blend and the override and
// additive layers (worked by hand in double), on random poses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Runtime/AnimationRuntime/Human/HumanPoseArithmetic.h"
#include "Tests/AnimationRuntime/Support/GenericRig.h"

using namespace kinetra;
using namespace kinetra::human;
using math::float4;
using math::float4Make;
using math::operator*;

namespace
{
// Every value comes from one seeded generator, so within a build the same seed gives the same pose
// again; the masked copy test relies on this when it builds seed 6 twice. Look-at position and
// goal rotation weights are not drawn and stay as a new HumanPose has them.
HumanPose RandomPose(uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const auto x = [&] {
        math::xform r;
        r.t = float4Make(u(rng), u(rng), u(rng), 0.0f);
        // The angle is in degrees and stays within 170 either way, so w does not fall below about
        // cos 85 = 0.087. That keeps rotations clear of the half turn, where scaling in tangent
        // space (xyz over w) breaks down.
        r.q = kinetratest::AxisAngle(u(rng), u(rng), u(rng), 170.0f * u(rng));
        return r;
    };
    HumanPose p;
    p.m_RootX = x();
    for (HumanGoal& g : p.m_GoalArray)
    {
        g.m_X = x();
        // A fixed weight, so the mirror and clear tests can check it against a known 0.5
        // afterwards.
        g.m_WeightT = 0.5f;
    }
    for (float& v : p.m_DoFArray)
        v = u(rng);
    for (int i = 0; i < hand::kLastDoF; ++i)
    {
        p.m_LeftHandPose.m_DoFArray[i] = u(rng);
        p.m_RightHandPose.m_DoFArray[i] = u(rng);
    }
    for (float4& t : p.m_TDoFArray)
        t = float4Make(u(rng), u(rng), u(rng), 0.0f);
    p.m_LookAtWeight = float4Make(0.25f, 0, 0, 0);
    return p;
}

// Rotations are compared by the absolute dot product, so q and -q count as equal. The dot is flat
// near 1: a tolerance of 1e-6 still admits a turn of about 0.16 degrees. Scale is not compared.
void ExpectSameX(const math::xform& a, const math::xform& b, float tol, const char* what)
{
    EXPECT_NEAR(a.t.x, b.t.x, tol) << what;
    EXPECT_NEAR(a.t.y, b.t.y, tol) << what;
    EXPECT_NEAR(a.t.z, b.t.z, tol) << what;
    EXPECT_NEAR(std::fabs(math::dot4(a.q, b.q)), 1.0f, tol) << what;
}

// Goal weights and look-at values are outside this comparison; a test that cares about them has to
// read them itself.
void ExpectSamePose(const HumanPose& a, const HumanPose& b, float tol)
{
    ExpectSameX(a.m_RootX, b.m_RootX, tol, "root");
    for (int g = 0; g < kLastGoal; ++g)
        ExpectSameX(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X, tol, "goal");
    for (int m = 0; m < kLastDoF; ++m)
        EXPECT_NEAR(a.m_DoFArray[m], b.m_DoFArray[m], tol) << m;
    for (int i = 0; i < hand::kLastDoF; ++i)
    {
        EXPECT_NEAR(a.m_LeftHandPose.m_DoFArray[i], b.m_LeftHandPose.m_DoFArray[i], tol);
        EXPECT_NEAR(a.m_RightHandPose.m_DoFArray[i], b.m_RightHandPose.m_DoFArray[i], tol);
    }
    for (int t = 0; t < kLastTDoF; ++t)
    {
        EXPECT_NEAR(a.m_TDoFArray[t].x, b.m_TDoFArray[t].x, tol);
        EXPECT_NEAR(a.m_TDoFArray[t].z, b.m_TDoFArray[t].z, tol);
    }
}
}  // namespace

TEST(HumanPoseArithmetic, MirrorExchangesSidesAndTwiceIsTheIdentity)
{
    const HumanPose original = RandomPose(1);
    HumanPose p = original;
    // Output and input are the same object, so an exchange between sides must not read a value it
    // has already overwritten.
    HumanPoseMirror(p, p);
    EXPECT_EQ(p.m_DoFArray[1], -original.m_DoFArray[1]);
    EXPECT_EQ(p.m_DoFArray[13], -original.m_DoFArray[13]);  // an eye's in-out: negated, not exchanged
    EXPECT_EQ(p.m_DoFArray[12], original.m_DoFArray[12]);
    // Paired muscles trade places with their sign kept: 18 takes the value of 26, and 51 that of
    // 42.
    EXPECT_EQ(p.m_DoFArray[18], original.m_DoFArray[26]);
    EXPECT_EQ(p.m_DoFArray[51], original.m_DoFArray[42]);
    EXPECT_EQ(p.m_LeftHandPose.m_DoFArray[3], original.m_RightHandPose.m_DoFArray[3]);
    // The mirror plane is x = 0. A paired translation takes the other side's value with x negated,
    // while an unpaired one such as 0 negates its own x. Goals follow the same rule and keep y.
    EXPECT_EQ(p.m_TDoFArray[3].x, -original.m_TDoFArray[4].x);
    EXPECT_EQ(p.m_TDoFArray[0].x, -original.m_TDoFArray[0].x);
    EXPECT_EQ(p.m_GoalArray[0].m_X.t.x, -original.m_GoalArray[1].m_X.t.x);
    EXPECT_EQ(p.m_GoalArray[2].m_X.t.y, original.m_GoalArray[3].m_X.t.y);
    EXPECT_EQ(p.m_RootX.t.x, -original.m_RootX.t.x);
    EXPECT_EQ(p.m_LookAtWeight.x, 0.25f);
    EXPECT_EQ(p.m_GoalArray[0].m_WeightT, 0.5f);
    HumanPoseMirror(p, p);
    ExpectSamePose(p, original, 1e-6f);

    // Unturned goals come back turned a half turn: feet about Y, hands about Z.
    HumanPose unturned;
    HumanPoseMirror(unturned, unturned);
    // A half turn about Y is the quaternion (0, 1, 0, 0) or its negative, hence the absolute
    // value.
    EXPECT_NEAR(std::fabs(unturned.m_GoalArray[0].m_X.q.y), 1.0f, 1e-6);
    EXPECT_NEAR(std::fabs(unturned.m_GoalArray[1].m_X.q.y), 1.0f, 1e-6);
    EXPECT_NEAR(std::fabs(unturned.m_GoalArray[2].m_X.q.z), 1.0f, 1e-6);
    EXPECT_NEAR(std::fabs(unturned.m_GoalArray[3].m_X.q.z), 1.0f, 1e-6);
}

TEST(HumanPoseArithmetic, SubtractThenAddGivesThePoseBack)
{
    const HumanPose a = RandomPose(2), b = RandomPose(3);
    HumanPose d, back;
    HumanPoseSub(d, a, b);
    // The difference carries a unit scale, not a difference of scales.
    EXPECT_EQ(d.m_RootX.s.x, 1.0f);
    // The base comes first and the difference second. Rotations do not commute, so the order of
    // the arguments matters.
    HumanPoseAdd(back, b, d);
    ExpectSamePose(back, a, 2e-6f);
    // In place: the output may be an input.
    HumanPose inPlace = a;
    HumanPoseSub(inPlace, inPlace, b);
    // Here the output is the second input, whereas the subtraction above wrote over its first, so
    // both kinds of overlap are covered.
    HumanPoseAdd(inPlace, b, inPlace);
    ExpectSamePose(inPlace, a, 2e-6f);
}

TEST(HumanPoseArithmetic, MaskedCopiesAndClears)
{
    const HumanPose src = RandomPose(4);
    // One part of each kind is selected, which leaves an unselected part of the same kind to check
    // against. Muscles, goals and translations have one bit each, at a start index plus their own
    // index; a hand has a single bit for all its muscles.
    HumanPoseMask mask;
    mask.set(kMaskRootIndex);
    mask.set(kMaskDoFStartIndex + 7);
    mask.set(kMaskGoalStartIndex + 2);
    mask.set(kMaskRightHand);
    mask.set(kMaskTDoFStartIndex + 6);
    // The destination starts out random, so a zero or identity found later was written by the copy
    // and was not there before.
    HumanPose dst = RandomPose(5);
    HumanPoseCopy(dst, src, mask);
    ExpectSameX(dst.m_RootX, src.m_RootX, 1e-6f, "root");
    ExpectSameX(dst.m_GoalArray[2].m_X, src.m_GoalArray[2].m_X, 1e-6f, "goal 2");
    // Parts outside the mask are reset to identity or zero; they do not keep the destination's old
    // values.
    EXPECT_EQ(dst.m_GoalArray[1].m_X.q.w, 1.0f);
    EXPECT_EQ(dst.m_DoFArray[7], src.m_DoFArray[7]);
    EXPECT_EQ(dst.m_DoFArray[8], 0.0f);
    EXPECT_EQ(dst.m_RightHandPose.m_DoFArray[19], src.m_RightHandPose.m_DoFArray[19]);
    EXPECT_EQ(dst.m_LeftHandPose.m_DoFArray[0], 0.0f);
    EXPECT_EQ(dst.m_TDoFArray[6].y, src.m_TDoFArray[6].y);
    EXPECT_EQ(dst.m_TDoFArray[5].y, 0.0f);

    // The full mask copies what the plain copy copies.
    HumanPose full = RandomPose(6), plain = full;
    HumanPoseCopy(full, src, FullBodyMask());
    // The bool overload selects by kind instead of by mask: false copies the transforms as well,
    // true copies the muscles and leaves root and goals alone.
    HumanPoseCopy(plain, src, false);
    ExpectSamePose(full, plain, 1e-6f);
    // Muscles only keeps the transforms.
    HumanPose muscles = RandomPose(6);
    const HumanPose before = muscles;
    HumanPoseCopy(muscles, src, true);
    ExpectSameX(muscles.m_RootX, before.m_RootX, 1e-6f, "root kept");
    EXPECT_EQ(muscles.m_DoFArray[30], src.m_DoFArray[30]);

    HumanPose cleared = src;
    // The mask names what survives: muscle 7 is selected and kept, muscle 0 is not and becomes
    // zero. Goal weights stay even where the goal's transform is cleared.
    HumanPoseClear(cleared, mask);
    EXPECT_EQ(cleared.m_DoFArray[7], src.m_DoFArray[7]);
    EXPECT_EQ(cleared.m_DoFArray[0], 0.0f);
    EXPECT_EQ(cleared.m_GoalArray[0].m_X.t.x, 0.0f);
    EXPECT_EQ(cleared.m_GoalArray[0].m_WeightT, 0.5f);
    HumanPoseClear(cleared);
    EXPECT_EQ(cleared.m_RootX.q.w, 1.0f);
    EXPECT_EQ(cleared.m_DoFArray[7], 0.0f);
}

TEST(HumanPoseArithmetic, WeightScalesValuesAndRotations)
{
    const HumanPose src = RandomPose(7);
    HumanPose out;
    HumanPoseWeight(out, src, 0.0f);
    EXPECT_NEAR(std::fabs(out.m_RootX.q.w), 1.0f, 1e-6);
    EXPECT_EQ(out.m_DoFArray[3], 0.0f);
    HumanPoseWeight(out, src, 0.5f);
    EXPECT_FLOAT_EQ(out.m_DoFArray[3], 0.5f * src.m_DoFArray[3]);
    EXPECT_FLOAT_EQ(out.m_TDoFArray[2].z, 0.5f * src.m_TDoFArray[2].z);
    // Half the tangent-space rotation: the same axis.
    const float4 q = out.m_GoalArray[1].m_X.q, q0 = src.m_GoalArray[1].m_X.q;
    // Scaling xyz by one factor and normalizing changes x and y alike, so their ratio depends on
    // the axis alone and not on the angle or the quaternion's sign.
    EXPECT_NEAR(q.x / q.y, q0.x / q0.y, 1e-4);
    HumanPoseWeight(out, src, 1.0f);
    ExpectSamePose(out, src, 1e-6f);
}

namespace
{
// GLM's constructor takes w first, while float4 holds it last.
glm::dquat Q(const float4& q)
{
    return glm::dquat(q.w, q.x, q.y, q.z);
}
glm::dvec3 V(const float4& v)
{
    return glm::dvec3(v.x, v.y, v.z);
}
// Components are compared with their sign, so unlike ExpectSameX this tells q from -q. The blend
// tests need that to see which hemisphere a sum ended in. The expected value may have any nonzero
// length.
void ExpectRotation(const float4& got, const glm::dquat& want, const char* what)
{
    const glm::dquat w = glm::normalize(want);
    EXPECT_NEAR(got.x, w.x, 2e-6) << what;
    EXPECT_NEAR(got.y, w.y, 2e-6) << what;
    EXPECT_NEAR(got.z, w.z, 2e-6) << what;
    EXPECT_NEAR(got.w, w.w, 2e-6) << what;
}
}  // namespace

TEST(HumanPoseArithmetic, BlendSumsWeightedPartsAndCompletesRotationsWithTheIdentity)
{
    const HumanPose a = RandomPose(11), b = RandomPose(12);
    HumanPose acc = RandomPose(13);
    // The accumulator holds a random pose at this point, so the sums below come out right only if
    // this call empties it.
    HumanPoseBlendBegin(acc);
    HumanPoseBlendNode(acc, a, 0.3f);
    HumanPoseBlendNode(acc, b, 0.3f);
    HumanPoseBlendEnd(acc, 0.6f);
    // By hand: each rotation joins in the hemisphere of the sum so far, the
    // missing 0.4 of weight is the identity, and values are plain sums.
    for (int g = -1; g < kLastGoal; ++g)
    {
        // Index -1 stands for the root, which follows the same rules as the goals.
        const math::xform& xa = g < 0 ? a.m_RootX : a.m_GoalArray[g].m_X;
        const math::xform& xb = g < 0 ? b.m_RootX : b.m_GoalArray[g].m_X;
        const math::xform& x = g < 0 ? acc.m_RootX : acc.m_GoalArray[g].m_X;
        const glm::dquat qa = 0.3 * Q(xa.q);
        // The second rotation is flipped against the first, not against the identity. The 0.4 that
        // completes the weights is then added to w as it is, and ExpectRotation normalizes the
        // sum.
        const glm::dquat qb = glm::dot(Q(xb.q), qa) < 0 ? -0.3 * Q(xb.q) : 0.3 * Q(xb.q);
        ExpectRotation(x.q, qa + qb + glm::dquat(0.4, 0, 0, 0), "rotation");
        // Translations get no completion: with weights summing to 0.6 the result is simply
        // shorter, pulled toward zero.
        EXPECT_LT(glm::length(V(x.t) - 0.3 * (V(xa.t) + V(xb.t))), 1e-6) << g;
        EXPECT_EQ(x.s.x, 1.0f);
    }
    for (int m = 0; m < kLastDoF; ++m)
        EXPECT_NEAR(acc.m_DoFArray[m], 0.3 * (a.m_DoFArray[m] + b.m_DoFArray[m]), 1e-6) << m;
    EXPECT_NEAR(acc.m_RightHandPose.m_DoFArray[5], 0.3 * (a.m_RightHandPose.m_DoFArray[5] + b.m_RightHandPose.m_DoFArray[5]), 1e-6);
    EXPECT_NEAR(acc.m_TDoFArray[4].y, 0.3 * (a.m_TDoFArray[4].y + b.m_TDoFArray[4].y), 1e-6);

    // A rotation and its negative are one rotation: the second joins flipped.
    HumanPose p = a, n = a;
    // Without the flip, 0.5q and -0.5q would cancel to a zero quaternion that has no direction to
    // normalize.
    n.m_RootX.q = n.m_RootX.q * -1.0f;
    HumanPoseBlendBegin(acc);
    HumanPoseBlendNode(acc, p, 0.5f);
    HumanPoseBlendNode(acc, n, 0.5f);
    HumanPoseBlendEnd(acc, 1.0f);
    ExpectRotation(acc.m_RootX.q, Q(a.m_RootX.q), "q and -q");
    // A first rotation with every component negative meets a dot product of
    // -0 with the empty sum and joins flipped.
    HumanPose negative;
    // Each product of 0 and -0.5 is -0, and four of them add up to -0, whose sign bit is set
    // although it does not compare below zero. A single positive component would make the sum +0
    // and leave the rotation unflipped.
    negative.m_RootX.q = float4Make(-0.5f, -0.5f, -0.5f, -0.5f);
    HumanPoseBlendBegin(acc);
    HumanPoseBlendNode(acc, negative, 1.0f);
    HumanPoseBlendEnd(acc, 1.0f);
    ExpectRotation(acc.m_RootX.q, glm::dquat(0.5, 0.5, 0.5, 0.5), "all negative");
    // Weights above 1 in sum add no identity; a NaN sum adds none either.
    HumanPoseBlendBegin(acc);
    // The sum is 2q, which normalizes back to q. Had the NaN entered the sum, the components would
    // be NaN and the comparisons would fail.
    HumanPoseBlendNode(acc, a, 2.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    HumanPoseBlendEnd(acc, nan);
    ExpectRotation(acc.m_RootX.q, Q(a.m_RootX.q), "NaN sum");
}

TEST(HumanPoseArithmetic, OverrideAndAdditiveLayersChangeOnlyTheMaskedParts)
{
    const HumanPose base = RandomPose(21), layer = RandomPose(22);
    HumanPoseMask mask;
    mask.set(kMaskRootIndex);
    mask.set(kMaskDoFStartIndex + 4);
    mask.set(kMaskGoalStartIndex + 3);
    mask.set(kMaskLeftHand);
    mask.set(kMaskTDoFStartIndex + 1);
    // Checks neighbours of the selected parts for exact equality, so even a harmless
    // renormalization of an unselected goal would show.
    const auto untouched = [&](const HumanPose& p, const char* what) {
        EXPECT_EQ(std::memcmp(&p.m_GoalArray[0].m_X, &base.m_GoalArray[0].m_X, sizeof(math::xform)), 0) << what;
        EXPECT_EQ(p.m_DoFArray[5], base.m_DoFArray[5]) << what;
        EXPECT_EQ(p.m_RightHandPose.m_DoFArray[2], base.m_RightHandPose.m_DoFArray[2]) << what;
        EXPECT_EQ(p.m_TDoFArray[0].x, base.m_TDoFArray[0].x) << what;
    };

    // Weights not above 0 (and NaN) change nothing.
    for (float w : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        HumanPose o = base, d = base;
        HumanPoseAddOverrideLayer(o, layer, w, mask);
        HumanPoseAddAdditiveLayer(d, layer, w, mask);
        // Comparing the whole struct also covers goal weights and look-at values.
        EXPECT_EQ(std::memcmp(&o, &base, sizeof(HumanPose)), 0) << w;
        EXPECT_EQ(std::memcmp(&d, &base, sizeof(HumanPose)), 0) << w;
    }

    // Override from weight 1 on copies the selected parts exactly.
    HumanPose over = base;
    // A weight of 1.5 acts as 1. Extrapolating would give base + 1.5 * (layer - base) instead of
    // the layer's own bytes.
    HumanPoseAddOverrideLayer(over, layer, 1.5f, mask);
    EXPECT_EQ(std::memcmp(&over.m_RootX, &layer.m_RootX, sizeof(math::xform)), 0);
    EXPECT_EQ(over.m_DoFArray[4], layer.m_DoFArray[4]);
    EXPECT_EQ(over.m_LeftHandPose.m_DoFArray[7], layer.m_LeftHandPose.m_DoFArray[7]);
    untouched(over, "override 1.5");

    // Below 1 it interpolates, rotations along the shorter arc.
    over = base;
    HumanPoseAddOverrideLayer(over, layer, 0.25f, mask);
    // With a base of 0.4 and a layer of -0.4, for example, a weight of 0.25 gives 0.3 - 0.1 = 0.2.
    EXPECT_NEAR(over.m_DoFArray[4], 0.75 * base.m_DoFArray[4] + 0.25 * layer.m_DoFArray[4], 1e-6);
    EXPECT_NEAR(over.m_TDoFArray[1].z, 0.75 * base.m_TDoFArray[1].z + 0.25 * layer.m_TDoFArray[1].z, 1e-6);
    const math::xform& bg = base.m_GoalArray[3].m_X;
    const math::xform& lg = layer.m_GoalArray[3].m_X;
    EXPECT_LT(glm::length(V(over.m_GoalArray[3].m_X.t) - (V(bg.t) + 0.25 * (V(lg.t) - V(bg.t)))), 1e-6);
    const glm::dquat lq = glm::dot(Q(bg.q), Q(lg.q)) < 0 ? -Q(lg.q) : Q(lg.q);
    // The rotation is interpolated linearly and then normalized, and the result stays in the
    // base's hemisphere because the layer is the one flipped.
    ExpectRotation(over.m_GoalArray[3].m_X.q, Q(bg.q) + 0.25 * (lq - Q(bg.q)), "override goal");
    untouched(over, "override 0.25");
    // Between q and -q the result is q.
    HumanPose flipped = base;
    flipped.m_RootX.q = base.m_RootX.q * -1.0f;
    over = base;
    // Halfway between q and -q the plain average is zero, so this holds only when the layer is
    // flipped first.
    HumanPoseAddOverrideLayer(over, flipped, 0.5f, mask);
    ExpectRotation(over.m_RootX.q, Q(base.m_RootX.q), "q and -q");

    // Additive: no upper limit; offsets placed with the base rotation from
    // before the layer.
    HumanPose add = base;
    HumanPoseAddAdditiveLayer(add, layer, 2.0f, mask);
    EXPECT_NEAR(add.m_DoFArray[4], base.m_DoFArray[4] + 2.0 * layer.m_DoFArray[4], 1e-6);
    EXPECT_NEAR(add.m_LeftHandPose.m_DoFArray[11], base.m_LeftHandPose.m_DoFArray[11] + 2.0 * layer.m_LeftHandPose.m_DoFArray[11], 1e-6);
    const math::xform& br = base.m_RootX;
    const math::xform& lr = layer.m_RootX;
    // The offset is weighted, scaled by the base scale and then turned by the base rotation. Since
    // the layer is added in place, the translation must be worked out before the root rotation
    // changes.
    EXPECT_LT(glm::length(V(add.m_RootX.t) - (V(br.t) + Q(br.q) * (V(br.s) * (2.0 * V(lr.t))))), 1e-5);
    // The weight multiplies xyz and leaves w, so it scales the tangent of the half angle, not the
    // angle: at weight 2 a 90 degree turn becomes 2 * atan(2), about 127 degrees, not 180.
    const glm::dquat lw = glm::normalize(glm::dquat(Q(lr.q).w, 2.0 * lr.q.x, 2.0 * lr.q.y, 2.0 * lr.q.z));
    // The weighted rotation multiplies on the right, so it turns about the base's own axes.
    ExpectRotation(add.m_RootX.q, Q(br.q) * lw, "additive root");
    EXPECT_EQ(std::memcmp(&add.m_RootX.s, &br.s, sizeof(float4)), 0);
    untouched(add, "additive 2");
}
