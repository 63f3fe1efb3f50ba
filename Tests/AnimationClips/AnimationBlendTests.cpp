/*
 * Checks how an Animation blends its states into the values of game objects: weights across
 * layers, synchronised layers, masks, rotations, additive states, key interpolation, and targets
 * or clips that vanish around a pass. A test builds clips and objects in the fixture's scene, adds
 * an Animation, and gets its states through BuildAnimationStates or Play before it looks one up by
 * name. It then sets weights or times, runs Sample or UpdateAnimation, and reads the outcome back
 * from the Transform or a FieldProbe. Expected values are worked by hand or computed separately in
 * double, apart from the runtime's float arithmetic.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Runtime/AnimationClips/Animation.h"
#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/AnimationClips/AnimationTestSupport.h"

namespace
{
// The held clips keep one value over their whole length, so a blended result depends on weights,
// layers and masks and not on the time at which a state happens to be sampled.
class BlendTest : public AnimationTest
{
protected:
    // A looping clip holding the root's local position at the value.
    AnimationClip& Hold(const std::string& name, const Vector3f& value, const char* path = "")
    {
        AnimationClip& clip = scene.MakeClip(name.c_str(), kWrapModeLoop);
        AddPositionCurve(clip, path, {FlatKey(0.0f, value), FlatKey(1.0f, value)});
        return clip;
    }
    AnimationClip& HoldRotation(const std::string& name, const Quaternionf& value)
    {
        AnimationClip& clip = scene.MakeClip(name.c_str(), kWrapModeLoop);
        AddRotationCurve(clip, "", {FlatKey(0.0f, value), FlatKey(1.0f, value)});
        return clip;
    }
    // Enables the state with the weight and layer as a script sets them.
    static void Set(Animation& animation, const std::string& name, float weight, int layer = 0)
    {
        // The state must exist already: GetState gives null for an unknown name, and the result is
        // dereferenced unchecked. Leaving out the layer puts the state on layer 0, so a repeated
        // call for a state on an upper layer has to pass its layer again.
        AnimationState& state = *animation.GetState(name);
        state.SetEnabled(true);
        state.SetWeight(weight);
        state.SetLayer(layer);
        // The evaluation order depends on the layers, so the states are marked for sorting again
        // after the layer was set.
        state.AddDirtyMask(kDirtySortStates);
    }
    static Vector3f Position(Vezod::GameObject& object) { return QueryTransform(object)->GetLocalPosition(); }
    static Quaternionf Rotation(Vezod::GameObject& object) { return QueryTransform(object)->GetLocalRotation(); }
};

// Layers are served from the highest number down. A layer takes its weight sum, at most 1, of what
// the layers above left over, and the lowest one gets the remainder. With 0.5, 0.5 and 1 on layers
// 2, 1 and 0, the top takes 0.5, the next 0.5 * 0.5 = 0.25 and the last 0.25. Within a layer whose
// sum exceeds 1 the weights are divided by the sum: 0.6 and 0.6 become 0.5 each.
TEST_F(BlendTest, LayersTakeTheirWeightFromTheTopAndTheResultSumsToOne)
{
    struct Entry
    {
        float weight;
        int layer;
    };
    struct Case
    {
        std::vector<Entry> states;  // states A, B, C write x, y, z
        Vector3f expected;
        const char* why;
    };
    const Case cases[] = {
        {{{0.5f, 0}}, Vector3f(1, 0, 0), "a single state of 0.5 gets it all"},
        {{{0.3f, 1}, {1.0f, 0}}, Vector3f(0.3f, 0.7f, 0), "the upper layer 0.3, the lower the rest"},
        {{{1.0f, 0}, {1.0f, 0}}, Vector3f(0.5f, 0.5f, 0), "one layer, 1 and 1"},
        {{{0.2f, 0}, {0.2f, 0}}, Vector3f(0.5f, 0.5f, 0), "one layer, 0.2 and 0.2 normalised"},
        {{{0.5f, 2}, {0.5f, 1}, {1.0f, 0}}, Vector3f(0.5f, 0.25f, 0.25f), "three layers"},
        {{{0.6f, 1}, {0.6f, 1}, {1.0f, 0}}, Vector3f(0.5f, 0.5f, 0), "a full upper layer leaves nothing below"},
        {{{0.00005f, 1}, {1.0f, 0}}, Vector3f(0, 1, 0), "a weight below the threshold takes no part"},
    };
    // State i holds the unit vector of axis i, so the components of the blended position are the
    // effective weights themselves. This allows for three states per case at most.
    const Vector3f axes[] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    for (const Case& c : cases)
    {
        Vezod::GameObject& object = scene.MakeObject("Actor");
        std::vector<AnimationClip*> clips;
        for (size_t i = 0; i < c.states.size(); ++i)
            clips.push_back(&Hold(std::string(1, char('A' + i)), axes[i]));
        Animation& animation = scene.AddAnimation(object, clips);
        animation.BuildAnimationStates();
        for (size_t i = 0; i < c.states.size(); ++i)
            Set(animation, std::string(1, char('A' + i)), c.states[i].weight, c.states[i].layer);
        // Sample runs without a time update before it, which is enough because the held values do
        // not change with time.
        animation.Sample();
        const Vector3f position = Position(object);
        EXPECT_NEAR(position.x, c.expected.x, 1e-5f) << c.why;
        EXPECT_NEAR(position.y, c.expected.y, 1e-5f) << c.why;
        EXPECT_NEAR(position.z, c.expected.z, 1e-5f) << c.why;
    }
}

// A synchronised layer keeps one normalised time and one normalised speed,
// the averages weighted by the states' weights, before the states advance;
// other layers keep their own, and a layer of zero weights is left alone.
TEST_F(BlendTest, ASynchronisedLayerKeepsItsStatesTimesAndSpeedsInStep)
{
    Vezod::GameObject& object = scene.MakeObject("Actor");
    const auto clipOfLength = [&](const char* name, float length) -> AnimationClip& {
        AnimationClip& clip = scene.MakeClip(name, kWrapModeLoop);
        AddPositionCurve(clip, "", {FlatKey(0.0f, Vector3f(0, 0, 0)), FlatKey(length, Vector3f(1, 0, 0))});
        return clip;
    };
    Animation& animation = scene.AddAnimation(object, {&clipOfLength("Walk", 1), &clipOfLength("Run", 2), &clipOfLength("Wave", 2),
                                                       &clipOfLength("Idle", 1), &clipOfLength("Rest", 2)});
    animation.BuildAnimationStates();
    // The clock stands at 0 while the states are enabled, so that the update at 0.25 advances them
    // by 0.25 s, as the expected times assume.
    scene.Time().SetTime(0.0);
    Set(animation, "Walk", 0.75f);
    Set(animation, "Run", 0.25f);
    Set(animation, "Wave", 1.0f, 1);
    Set(animation, "Idle", 0.0f, 2);
    Set(animation, "Rest", 0.0f, 2);
    AnimationState& walk = *animation.GetState("Walk");
    AnimationState& run = *animation.GetState("Run");
    AnimationState& wave = *animation.GetState("Wave");
    AnimationState& idle = *animation.GetState("Idle");
    // The times are set after the states are enabled and before the layers are synchronised. Walk
    // and Run start out of step on purpose: 0.5 / 1 = 0.5 against 0.25 / 2 = 0.125 in normalised
    // time.
    walk.SetTime(0.5f);
    run.SetTime(0.25f);
    wave.SetTime(0.25f);
    idle.SetTime(0.5f);
    // Layer 1 is left out, so Wave serves as the control. Layer 2 is synchronised too, but its
    // weights sum to 0 and give no average.
    animation.SyncLayer(0);
    animation.SyncLayer(2);

    scene.Time().SetTime(0.25);
    animation.UpdateAnimation(0.25);
    // Normalised times 0.5 and 0.125, speeds 1 and 0.5: T = 0.40625 and
    // S = 0.875, then 0.25 s at the synced speeds.
    EXPECT_EQ(0.875f, walk.GetSyncedSpeed());
    EXPECT_EQ(1.75f, run.GetSyncedSpeed());
    EXPECT_EQ(0.625, walk.GetTime());
    EXPECT_EQ(1.25, run.GetTime());
    EXPECT_EQ(1.0f, wave.GetSyncedSpeed()) << "a layer that is not synchronised";
    EXPECT_EQ(0.5, wave.GetTime());
    EXPECT_EQ(1.0f, idle.GetSyncedSpeed()) << "a synchronised layer of zero weights is left alone";
    EXPECT_EQ(0.75, idle.GetTime());

    // They stay in step frame after frame.
    for (double t = 0.5; t < 2.0; t += 0.25)
    {
        scene.Time().SetTime(t);
        animation.UpdateAnimation(t);
        // Dividing by the clip lengths 1 and 2 compares normalised times. The frames cross the
        // loop end: at t = 0.75 Walk reaches 1.0625 and Run 2.125, and both wrap to a normalised
        // 0.0625.
        EXPECT_FLOAT_EQ(walk.GetWrappedTime() / 1.0f, run.GetWrappedTime() / 2.0f) << t;
    }
}

// Runs the same blend on both sides of the slot limit. The formula for the result is the same for
// 32 and 33 states, so a difference between the two ways of blending shows up as a wrong position;
// the active state count tells which way was taken.
TEST_F(BlendTest, ThirtyThreeStatesBlendGenericallyAndThirtyTwoOptimised)
{
    for (int count : {32, 33})
    {
        Vezod::GameObject& object = scene.MakeObject("Crowd");
        // State 0 alone writes x, with the value count, so a weight of 1/count brings x to 1 for
        // either count. Numbering from 100 keeps the names equally long, so their text order is
        // also their number order.
        std::vector<AnimationClip*> clips;
        for (int i = 0; i < count; ++i)
            clips.push_back(&Hold("S" + std::to_string(100 + i), i == 0 ? Vector3f(float(count), 0, 0) : Vector3f(0, 1, 0)));
        Animation& animation = scene.AddAnimation(object, clips);
        animation.BuildAnimationStates();
        for (int i = 0; i < count; ++i)
            Set(animation, "S" + std::to_string(100 + i), 1.0f);
        animation.Sample();
        // Every state gets 1/count: x = count / count, y = (count - 1) / count.
        EXPECT_NEAR(Position(object).x, 1.0f, 1e-5f) << count;
        EXPECT_NEAR(Position(object).y, float(count - 1) / float(count), 1e-5f) << count;
        EXPECT_EQ(animation.GetActiveStateCount(), count == 32 ? 32 : 0) << "the optimised slots hold at most 32";
    }
}

// A mixing transform limits a state to part of the hierarchy. For curves outside it the state must
// take no share of the weight, or the layers below would lose theirs.
TEST_F(BlendTest, MaskedStatesLeaveTheCurvesTheyDoNotAnimate)
{
    Vezod::GameObject& root = scene.MakeObject("Root");
    Vezod::GameObject& arm = scene.MakeObject("Arm", &root);
    AnimationClip& body = scene.MakeClip("Body", kWrapModeLoop);
    AddPositionCurve(body, "", {FlatKey(0.0f, Vector3f(0, 4, 0))});
    AddPositionCurve(body, "Arm", {FlatKey(0.0f, Vector3f(0, 2, 0))});
    AnimationClip& wave = scene.MakeClip("Wave", kWrapModeLoop);
    // The large value makes a leak through the mask obvious: at Wave's weight of 0.25 the root
    // would stand at 0.25 * 100 + 0.75 * 4 = 28 instead of 4.
    AddPositionCurve(wave, "", {FlatKey(0.0f, Vector3f(0, 100, 0))});
    AddPositionCurve(wave, "Arm", {FlatKey(0.0f, Vector3f(0, 8, 0))});
    Animation& animation = scene.AddAnimation(root, {&body, &wave});
    animation.BuildAnimationStates();
    // The mask belongs to the state and not to the clip, so it can be added only once the states
    // are built.
    animation.GetState("Wave")->AddMixingTransform(*QueryTransform(arm), true);
    Set(animation, "Body", 1.0f);
    Set(animation, "Wave", 1.0f, 1);
    animation.Sample();
    // The root is Body's alone (Wave has no curve for it); the arm is Wave's
    // (upper layer, full weight).
    EXPECT_FLOAT_EQ(Position(root).y, 4.0f);
    EXPECT_FLOAT_EQ(Position(arm).y, 8.0f);
    Set(animation, "Wave", 0.25f, 1);
    animation.Sample();
    // Wave takes 0.25 on the upper layer and Body gets the remaining 0.75: 2 + 1.5 = 3.5.
    EXPECT_FLOAT_EQ(Position(arm).y, 0.25f * 8.0f + 0.75f * 2.0f);
    EXPECT_FLOAT_EQ(Position(root).y, 4.0f);
}

glm::dquat ToGLM(const Quaternionf& q)
{
    // The glm constructor takes w first, so the components must not be passed in x, y, z, w order.
    return glm::dquat(q.w, q.x, q.y, q.z);
}

// q and -q are the same rotation, but the components are compared one by one. The oracle must
// therefore add the states in the same order as the blend, because the first one added decides the
// sign of the result.
TEST_F(BlendTest, RotationsBlendAsNormalisedSignCorrectedSums)
{
    const Quaternionf a = Normalize(Quaternionf(0.1f, 0.7f, -0.2f, 0.6f));
    const Quaternionf b = Normalize(Quaternionf(-0.5f, 0.1f, 0.4f, -0.3f));
    struct Case
    {
        Quaternionf first, second;
        float weightFirst, weightSecond;
    };
    // Opposite rotations (a and -a) must not cancel out.
    const Case cases[] = {{a, b, 1.0f, 1.0f}, {a, b, 0.3f, 0.7f}, {a, -a, 1.0f, 1.0f}, {b, a, 0.9f, 0.1f}};
    for (const Case& c : cases)
    {
        Vezod::GameObject& object = scene.MakeObject("Turner");
        Animation& animation = scene.AddAnimation(object, {&HoldRotation("P", c.first), &HoldRotation("Q", c.second)});
        animation.BuildAnimationStates();
        Set(animation, "P", c.weightFirst);
        Set(animation, "Q", c.weightSecond);
        animation.Sample();
        // The oracle: the normalised weights, the second flipped towards the
        // first when they point apart ("Q" sorts first: greater name).
        const double total = double(c.weightFirst) + double(c.weightSecond);
        glm::dquat accumulator(0, 0, 0, 0);
        // The sign is judged against the sum so far. The first quaternion meets a zero sum, so the
        // dot product is 0 and it goes in unflipped. For a and -a with equal weights the sum is
        // -0.5a after Q; a then points away, is flipped, and the total is -a instead of 0.
        const auto add = [&accumulator](const glm::dquat& q, double w) {
            accumulator = accumulator + (glm::dot(accumulator, q) < 0.0 ? -q : q) * w;
        };
        add(ToGLM(c.second), c.weightSecond / total);
        add(ToGLM(c.first), c.weightFirst / total);
        const glm::dquat expected = glm::normalize(accumulator);
        const Quaternionf actual = Rotation(object);
        EXPECT_NEAR(actual.x, expected.x, 1e-6);
        EXPECT_NEAR(actual.y, expected.y, 1e-6);
        EXPECT_NEAR(actual.z, expected.z, 1e-6);
        EXPECT_NEAR(actual.w, expected.w, 1e-6);
    }
    // Nothing to normalise: the identity.
    Vezod::GameObject& object = scene.MakeObject("Zero");
    Animation& animation = scene.AddAnimation(object, {&HoldRotation("Z", Quaternionf(0, 0, 0, 0))});
    animation.BuildAnimationStates();
    Set(animation, "Z", 1.0f);
    animation.Sample();
    // Dividing by a length of 0 would produce NaN components, so this case needs a result of its
    // own.
    EXPECT_EQ(Rotation(object), Quaternionf::identity());
}

// An additive state contributes the difference between its sample and its first key, on top of
// what the ordinary states produce. The case with weight 1.5 at time 1 shows the clamp: x is 1 + 2
// * 1 = 3, not 1 + 2 * 1.5 = 4.
TEST_F(BlendTest, AdditiveStatesAddTheirChangeFromKeyZeroWithAClampedWeight)
{
    Vezod::GameObject& object = scene.MakeObject("Layered");
    AnimationClip& base = Hold("Base", Vector3f(1, 1, 1));
    AddRotationCurve(base, "", {FlatKey(0.0f, AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.5f))});
    AnimationClip& extra = scene.MakeClip("Extra", kWrapModeLoop);
    const Quaternionf reference = AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.2f);
    const Quaternionf later = AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.9f);
    const Vector3f slope(2, 0, 0);
    AddPositionCurve(extra, "", {MakeKey(0.0f, Vector3f(5, 0, 0), slope, slope), MakeKey(1.0f, Vector3f(7, 0, 0), slope, slope)});
    AddRotationCurve(extra, "", {FlatKey(0.0f, reference), FlatKey(1.0f, later)});
    Animation& animation = scene.AddAnimation(object, {&base, &extra});
    animation.BuildAnimationStates();
    Set(animation, "Base", 1.0f);
    AnimationState& additive = *animation.GetState("Extra");
    additive.SetBlendMode(kBlendModeAdditive);
    // Clamp-forever keeps the end of the range (a loop would wrap 1 to 0).
    additive.SetWrapMode(kWrapModeClampForever);
    struct Case
    {
        float weight, time;
    };
    const Case cases[] = {{1.5f, 1.0f}, {1.0f, 0.5f}, {0.5f, 0.5f}, {1.0f, 0.0f}};
    for (const Case& c : cases)
    {
        // Extra stays on layer 1, above Base, so the layer is passed again for each case.
        Set(animation, "Extra", c.weight, 1);
        additive.SetTime(c.time);
        animation.Sample();
        const double w = std::min(1.0, double(c.weight));
        // Position: the line from 5 to 7 minus key 0 (5), times the weight.
        EXPECT_NEAR(Position(object).x, 1.0 + 2.0 * c.time * w, 1e-5) << c.weight << " at " << c.time;
        // Rotation: the base, then the identity moved towards the change by w.
        const glm::dquat baseRotation = glm::angleAxis(0.5, glm::dvec3(0, 1, 0));
        // The rotation keys are flat, so the curve eases in and out and the value at 0.5 comes
        // from the curve itself. The check is about the additive blend and not about the
        // interpolation.
        const glm::dquat sample = ToGLM(extra.GetRotationCurves()[0].curve.EvaluateClamp(c.time));
        // For a unit quaternion the conjugate is the inverse, so this is the rotation that leads
        // from key 0 to the sample. At time 0 it is the identity.
        glm::dquat delta = glm::conjugate(ToGLM(reference)) * sample;
        // Of the two signs, the one with w >= 0 lies nearer to the identity. Without the flip, a
        // partial weight could blend the long way round.
        if (delta.w < 0)
            delta = -delta;
        // A linear step from the identity (w = 1, x = y = z = 0) to the change: weight 0 gives the
        // identity and weight 1 the change itself. In between the length falls below 1, hence the
        // normalisation.
        const glm::dquat toward = glm::normalize(glm::dquat((delta.w - 1.0) * w + 1.0, delta.x * w, delta.y * w, delta.z * w));
        // The change is multiplied on the right, so it acts in the frame of the base rotation.
        // Swapping the factors gives another result, since the two axes differ.
        const glm::dquat expected = glm::normalize(baseRotation * toward);
        const Quaternionf actual = Rotation(object);
        EXPECT_NEAR(actual.x, expected.x, 1e-6) << c.weight << " at " << c.time;
        EXPECT_NEAR(actual.w, expected.w, 1e-6);
        if (c.time == 0.0f)
        {
            // A turn of 0.5 about y has sin(0.5 / 2) as its y component, so this is the base
            // rotation alone.
            EXPECT_NEAR(actual.y, std::sin(0.25), 1e-6) << "at key 0 the additive state changes nothing";
        }
    }
}

// The keys evaluated in double: cubic Hermite between the two keys around t.
double Hermite(const std::vector<KeyframeTpl<float> >& keys, double t)
{
    size_t i = 0;
    // Stopping at i + 2 keeps keys[i + 1] inside the vector, so the end time is evaluated in the
    // last segment with u = 1. At least two keys are needed, in rising order of time.
    while (i + 2 < keys.size() && t >= keys[i + 1].time)
        ++i;
    const KeyframeTpl<float>& a = keys[i];
    const KeyframeTpl<float>& b = keys[i + 1];
    // The slopes are per second while u runs from 0 to 1, so they are multiplied by dt below. Two
    // keys at the same time would make dt 0 and the division invalid.
    const double dt = double(b.time) - a.time;
    const double u = (t - a.time) / dt;
    const double u2 = u * u, u3 = u2 * u;
    // With the keys of the test below, t = 0.1 lies in the segment from 0 to 0.4, so u = 0.25:
    // 0.84375 * 1 + 0.140625 * 0.4 * 3 + 0.15625 * 2.5 - 0.046875 * 0.4 * -1 = 1.421875.
    return (2 * u3 - 3 * u2 + 1) * a.value + (u3 - 2 * u2 + u) * dt * a.outSlope + (-2 * u3 + 3 * u2) * b.value + (u3 - u2) * dt * b.inSlope;
}

TEST_F(BlendTest, SampledValuesAreTheKeysHermiteCurve)
{
    // The gaps between the keys are uneven and most keys have different slopes on their two sides,
    // so mixing up the in and out slopes, or leaving out the scaling by dt, changes the values.
    const std::vector<KeyframeTpl<float> > keys = {MakeKey(0.0f, 1.0f, 0.0f, 3.0f), MakeKey(0.4f, 2.5f, -1.0f, -1.0f),
                                                   MakeKey(1.5f, -0.5f, 4.0f, 0.5f), MakeKey(2.0f, 0.25f, 2.0f, 0.0f)};
    Vezod::GameObject& object = scene.MakeObject("Curve");
    // The last sample is at the clip's end, 2.0, where a loop would wrap to the first key and
    // yield 1 instead of 0.25.
    AnimationClip& clip = scene.MakeClip("Curve", kWrapModeClampForever);
    AddFloatCurve(clip, "", kTransformClassID, "m_LocalScale.y", keys);
    // The same keys once more as a Vector3 curve with y negated, so that the float and the vector
    // evaluation are held against one expected value.
    std::vector<KeyframeTpl<Vector3f> > vectorKeys;
    for (const KeyframeTpl<float>& key : keys)
        vectorKeys.push_back(
            MakeKey(key.time, Vector3f(key.value, -key.value, 0), Vector3f(key.inSlope, -key.inSlope, 0), Vector3f(key.outSlope, -key.outSlope, 0)));
    AddPositionCurve(clip, "", vectorKeys);
    Animation& animation = scene.AddAnimation(object, {&clip});
    animation.Play("Curve", Animation::kPlayModeStopSameLayer);
    for (double t : {0.0, 0.1, 0.25, 0.4, 0.77, 1.2, 1.5, 1.9, 2.0})
    {
        animation.GetState("Curve")->SetTime(float(t));
        animation.Sample();
        const double expected = Hermite(keys, t);
        EXPECT_NEAR(QueryTransform(object)->GetLocalScale().y, expected, 1e-5) << t;
        EXPECT_NEAR(Position(object).x, expected, 1e-5) << t;
        EXPECT_NEAR(Position(object).y, -expected, 1e-5) << t;
    }
}

// Two curves write to the same component, which must hear of it once per pass and not once per
// field. A second pass tells it again although the values are the same.
TEST_F(BlendTest, FieldsOfOneComponentAreFollowedByOneAwake)
{
    Vezod::GameObject& object = scene.MakeObject("Probe");
    std::string error;
    FieldProbe* added = static_cast<FieldProbe*>(AddComponent(object, kFieldProbeClassID, nullptr, &error));
    ASSERT_NE(added, nullptr) << error;
    FieldProbe& probe = *added;
    AnimationClip& clip = scene.MakeClip("Fields", kWrapModeLoop);
    AddFloatCurve(clip, "", kFieldProbeClassID, "m_Speed", {FlatKey(0.0f, 2.5f)});
    AddFloatCurve(clip, "", kFieldProbeClassID, "m_Flag", {FlatKey(0.0f, 1.0f)});
    Animation& animation = scene.AddAnimation(object, {&clip});
    animation.Play("Fields", Animation::kPlayModeStopSameLayer);
    // Reset just before sampling, so that awakes from adding the component or starting the clip
    // are not counted.
    probe.awakes = 0;
    animation.Sample();
    EXPECT_EQ(probe.speed, 2.5f);
    EXPECT_TRUE(probe.flag);
    EXPECT_EQ(probe.awakes, 1);
    animation.Sample();
    EXPECT_EQ(probe.awakes, 2);
}

// A written component's awake may remove the clip being sampled: in a pass
// of a playing state, and in the pass that shows a stopping state's last
// pose. The awake comes when the pass moves on to the next component: that
// one has its value already and is told too, and the third is not written.
// The pass forgets the destroyed state.
TEST_F(BlendTest, AnAwakeThatRemovesTheSampledClipEndsThePass)
{
    // The clip plays once and is 1 s long: 0.5 falls inside it, while 1.5 lies past the end and
    // reaches the pass for the last pose.
    for (const double removedAt : {0.5, 1.5})
    {
        Vezod::GameObject& root = scene.MakeObject("Root");
        AnimationClip& clip = scene.MakeClip("Ends", kWrapModeOnce);
        std::vector<FieldProbe*> probes;
        for (const char* name : {"A", "B", "C"})
        {
            std::string error;
            probes.push_back(static_cast<FieldProbe*>(AddComponent(scene.MakeObject(name, &root), kFieldProbeClassID, nullptr, &error)));
            ASSERT_NE(probes.back(), nullptr) << error;
            AddFloatCurve(clip, name, kFieldProbeClassID, "m_Speed", {FlatKey(0.0f, 1.0f), FlatKey(1.0f, 2.0f)});
        }
        Animation& animation = scene.AddAnimation(root, {&clip});
        animation.Play("Ends", Animation::kPlayModeStopSameLayer);
        // A first pass at time 0 runs before the callbacks are installed. The counters and speeds
        // are reset after it, so the checks see the second pass alone.
        animation.UpdateAnimation(0.0);
        // Counts the awakes that reach a callback, not the removals: RemoveClip runs for the first
        // one, and the second probe told raises the count to 2. The callbacks hold references to
        // locals of this round, so the objects are destroyed before it ends.
        int removals = 0;
        for (FieldProbe* probe : probes)
        {
            probe->awakes = 0;
            probe->speed = 0.0f;
            probe->onAwake = [&]() {
                if (removals++ == 0)
                    animation.RemoveClip(clip);
            };
        }
        animation.UpdateAnimation(removedAt);
        int told = 0, untouched = 0;
        for (FieldProbe* probe : probes)
        {
            told += probe->awakes;
            // The curve runs from 1 to 2, so a speed still at 0 proves that nothing was written.
            // Counting the probes avoids assuming in which order they are bound.
            untouched += probe->awakes == 0 && probe->speed == 0.0f ? 1 : 0;
        }
        EXPECT_EQ(told, 2) << removedAt;
        EXPECT_EQ(untouched, 1) << removedAt;
        EXPECT_EQ(animation.GetState("Ends"), nullptr) << removedAt;
        EXPECT_EQ(animation.GetClipCount(), 0) << removedAt;
        animation.UpdateAnimation(removedAt + 0.5);
        EXPECT_EQ(removals, 2) << removedAt << ": nothing is sampled any more";
        scene.Destroy(root);
    }
}

TEST_F(BlendTest, AFloatCurveWithATransformValueNameWritesNothingThroughIt)
{
    // A float curve named like the Transform's position would bind to the
    // Vector3 target: read as a Vector3 curve it would read past its keys.
    Vezod::GameObject& object = scene.MakeObject("Confused");
    AnimationClip& floats = scene.MakeClip("Floats", kWrapModeLoop);
    AddFloatCurve(floats, "", kTransformClassID, "m_LocalPosition", {FlatKey(0.0f, 9.0f), FlatKey(1.0f, 9.0f)});
    AddFloatCurve(floats, "", kTransformClassID, "m_LocalRotation", {FlatKey(0.0f, 9.0f)});
    Animation& animation = scene.AddAnimation(object, {&floats});
    animation.Play("Floats", Animation::kPlayModeStopSameLayer);
    // Set after Play and before Sample, so the position can stay (1, 2, 3) only if the pass writes
    // nothing to it.
    QueryTransform(object)->SetLocalPosition(Vector3f(1, 2, 3));
    animation.Sample();
    EXPECT_EQ(Position(object), Vector3f(1, 2, 3));
    EXPECT_EQ(Rotation(object), Quaternionf::identity());

    // Beside a Vector3 curve of the same name, the Vector3 curve animates it.
    AnimationClip& both = Hold("Both", Vector3f(4, 5, 6));
    AddFloatCurve(both, "", kTransformClassID, "m_LocalPosition", {FlatKey(0.0f, 9.0f)});
    animation.AddClip(both);
    animation.Play("Both", Animation::kPlayModeStopAll);
    animation.Sample();
    EXPECT_EQ(Position(object), Vector3f(4, 5, 6));
}

// Destroying a bound target must not leave its pointer among the bindings, nor stop the remaining
// targets from being animated.
TEST_F(BlendTest, DestroyedTargetsAreNoticedAndTheRestIsBoundAgain)
{
    Vezod::GameObject& root = scene.MakeObject("Root");
    Vezod::GameObject& arm = scene.MakeObject("Arm", &root);
    AnimationClip& clip = Hold("Both", Vector3f(0, 3, 0));
    AddPositionCurve(clip, "Arm", {FlatKey(0.0f, Vector3f(0, 7, 0))});
    Animation& animation = scene.AddAnimation(root, {&clip});
    animation.Play("Both", Animation::kPlayModeStopSameLayer);
    animation.Sample();
    ASSERT_EQ(Position(arm).y, 7.0f);
    // A second pass over the same live targets: the one after the
    // destruction must still look them up.
    QueryTransform(arm)->SetLocalPosition(Vector3f(0, 0, 0));
    animation.Sample();
    ASSERT_EQ(Position(arm).y, 7.0f);
    // Kept for comparing addresses alone; it must not be dereferenced once the arm is destroyed.
    const Object* armTransform = QueryTransform(arm);
    scene.Destroy(arm);
    // Moved away from the animated value, so that y = 3 afterwards proves a new write and not a
    // leftover.
    QueryTransform(root)->SetLocalPosition(Vector3f(0, 0, 0));
    animation.Sample();
    EXPECT_EQ(Position(root).y, 3.0f);
    EXPECT_EQ(animation.GetAffectedRoots().size(), 1u);
    for (const BoundCurveDeprecated& bound : animation.GetBoundCurves())
        EXPECT_NE(bound.targetObject, armTransform);
    // A new object of the same name is found at the next rebuild.
    Vezod::GameObject& again = scene.MakeObject("Arm", &root);
    // Taking the clip out and adding it again brings about the rebuild that looks up the paths
    // anew. The state goes with the clip, so Play has to be called again.
    animation.RemoveClip(clip);
    animation.AddClip(clip);
    animation.Play("Both", Animation::kPlayModeStopSameLayer);
    animation.Sample();
    EXPECT_EQ(Position(again).y, 7.0f);
}

TEST_F(BlendTest, ActiveFlagWritesWaitUntilTheValuesAreWritten)
{
    // The clip deactivates the component's own game object while it also
    // moves it and its child and sets a field of a component bound after the
    // flag: the deactivation drops the bindings, which the pass must not be
    // reading any more, and must not cut the pass short.
    Vezod::GameObject& root = scene.MakeObject("Root");
    Vezod::GameObject& child = scene.MakeObject("Child", &root);
    std::string error;
    FieldProbe* probe = static_cast<FieldProbe*>(AddComponent(root, kFieldProbeClassID, nullptr, &error));
    ASSERT_NE(probe, nullptr) << error;
    AnimationClip& clip = scene.MakeClip("Vanish", kWrapModeLoop);
    // A key value of 0 means inactive. This curve comes before the one for m_Speed, as the case
    // needs a field that is bound after the flag.
    AddFloatCurve(clip, "", kGameObjectClassID, "m_IsActive", {FlatKey(0.0f, 0.0f)});
    AddFloatCurve(clip, "", kFieldProbeClassID, "m_Speed", {FlatKey(0.0f, 2.5f)});
    AddPositionCurve(clip, "", {FlatKey(0.0f, Vector3f(1, 0, 0))});
    AddPositionCurve(clip, "Child", {FlatKey(0.0f, Vector3f(2, 0, 0))});
    Animation& animation = scene.AddAnimation(root, {&clip});
    animation.Play("Vanish", Animation::kPlayModeStopSameLayer);
    animation.Sample();
    // The flag did take effect, so the values checked next were written in the same pass that
    // deactivated the object.
    EXPECT_FALSE(root.IsSelfActive());
    EXPECT_EQ(Position(root).x, 1.0f);
    EXPECT_EQ(Position(child).x, 2.0f);
    EXPECT_EQ(probe->speed, 2.5f) << "the field bound after the flag is written too";
    EXPECT_TRUE(animation.GetBoundCurves().empty()) << "the deactivation dropped the bindings after the pass";
}
}  // namespace
