/*
 * Pins down what a clip derives from its curves and events, how the states playing it learn of a
 * change or of its destruction, how it survives being written and read, and how curve bindings are
 * ordered. Clips come from the scene helper and get their curves by hand. Wherever a test edits a
 * clip's containers directly it calls ClipWasModified before asking for the range, because a plain
 * container cannot tell the clip that it changed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/AnimationClips/Animation.h"
#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationClips/GenericBinding.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/AnimationClips/AnimationTestSupport.h"

namespace
{
using VezodEngine::Animation::GenericBinding;

class ClipTest : public AnimationTest
{
};

TEST_F(ClipTest, RangeSpansKeysAndEventsAndIsRecomputedAfterAChange)
{
    AnimationClip& clip = scene.MakeClip("Range");
    EXPECT_EQ(clip.GetRange(), std::make_pair(0.0f, 1.0f)) << "a clip without keys or events";
    AddPositionCurve(clip, "", {FlatKey(0.5f, Vector3f(0, 0, 0)), FlatKey(2.0f, Vector3f(1, 0, 0))});
    EXPECT_EQ(clip.GetRange(), std::make_pair(0.5f, 2.0f));
    // This curve moves just the start: the smaller of 0.5 and -1 is -1, while the end stays at 2
    // because its own last key lies at 0.
    AddFloatCurve(clip, "", kTransformClassID, "m_LocalScale.x", {FlatKey(-1.0f, 1.0f), FlatKey(0.0f, 2.0f)});
    EXPECT_EQ(clip.GetRange(), std::make_pair(-1.0f, 2.0f));
    AnimationEvent event;
    event.time = 3.0f;
    clip.GetEvents().push_back(event);
    clip.ClipWasModified();
    EXPECT_EQ(clip.GetRange(), std::make_pair(-1.0f, 3.0f));
    // The length is the end of the range, not its span: 3, where the span from -1 to 3 would be 4.
    EXPECT_EQ(clip.GetLength(), 3.0f);
}

TEST_F(ClipTest, AnObjectReferenceCurveLastsOneFrameOfAUsableRate)
{
    struct Case
    {
        float rate;
        float stop;
    };
    // NaN compares false with everything, so a check of the form rate <= 0 would let it through;
    // it needs a case of its own.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The last object shows for one frame; a rate that cannot divide counts as 60.
    const Case cases[] = {{30.0f, 1.0f + 1.0f / 30.0f}, {0.0f, 1.0f + 1.0f / 60.0f}, {-5.0f, 1.0f + 1.0f / 60.0f}, {nan, 1.0f + 1.0f / 60.0f}};
    for (const Case& c : cases)
    {
        AnimationClip& clip = scene.MakeClip("References");
        clip.SetSampleRate(c.rate);
        AnimationClip::PPtrCurve curve;
        curve.curve.resize(2);
        curve.curve[0].time = 0.0f;
        curve.curve[1].time = 1.0f;
        clip.GetPPtrCurves().push_back(curve);
        clip.ClipWasModified();
        EXPECT_FLOAT_EQ(clip.GetRange().second, c.stop) << "rate " << c.rate;
        EXPECT_TRUE(std::isfinite(clip.GetRange().second));
    }
}

TEST_F(ClipTest, AModifiedOrDestroyedClipReachesTheStatesPlayingIt)
{
    Vezod::GameObject& object = scene.MakeObject("Actor");
    AnimationClip& clip = scene.MakeClip("Walk", kWrapModeLoop);
    AddPositionCurve(clip, "", {FlatKey(0.0f, Vector3f(0, 0, 0)), FlatKey(1.0f, Vector3f(1, 0, 0))});
    Animation& animation = scene.AddAnimation(object, {&clip});
    AnimationState& state = *animation.GetState("Walk");
    EXPECT_EQ(state.GetRange(), std::make_pair(0.0f, 1.0f));
    // Clears the mask left over from building the state, so the bit found below can have come from
    // ClipWasModified alone.
    state.SetDirtyMask(0);
    clip.GetPositionCurves()[0].curve.AddKey(FlatKey(4.0f, Vector3f(2, 0, 0)));
    clip.ClipWasModified();
    EXPECT_EQ(state.GetRange(), std::make_pair(0.0f, 4.0f));
    EXPECT_NE(state.GetDirtyMask() & kDirtyRebuildCurves, 0);

    animation.Play("Walk", Animation::kPlayModeStopSameLayer);
    animation.UpdateAnimation(0.5);
    // Curves must be bound before the clip goes, otherwise the rest would pass without testing a
    // state that had used it.
    ASSERT_FALSE(animation.GetBoundCurves().empty());
    scene.Destroy(clip);
    EXPECT_EQ(state.GetClip(), nullptr);
    // Nothing of the destroyed clip is read again: the states rebind without
    // it and write nothing.
    QueryTransform(object)->SetLocalPosition(Vector3f(5, 5, 5));
    animation.UpdateAnimation(0.6);
    animation.Sample();
    // The clip holds y and z at 0, so a single write from its old curves would move the object off
    // (5, 5, 5).
    EXPECT_EQ(QueryTransform(object)->GetLocalPosition(), Vector3f(5, 5, 5));
}

TEST_F(ClipTest, TheStoredFormKeepsCurvesAndSettings)
{
    AnimationClip& clip = scene.MakeClip("Stored", kWrapModePingPong);
    clip.SetSampleRate(24.0f);
    AddRotationCurve(clip, "Arm", {FlatKey(0.0f, Quaternionf(0, 0, 0, 1)), FlatKey(1.0f, Quaternionf(0, 0.6f, 0, 0.8f))});
    // The in and out slopes differ in sign, so a reader that swapped them would be caught.
    AddPositionCurve(clip, "Arm/Hand", {MakeKey(0.5f, Vector3f(1, 2, 3), Vector3f(0, 1, 0), Vector3f(0, -1, 0))});
    AddScaleCurve(clip, "", {FlatKey(0.0f, Vector3f(1, 1, 1))});
    AddFloatCurve(clip, "Light", kMaterialClassID, "_Color.a", {FlatKey(0.0f, 0.25f), FlatKey(2.0f, 0.75f)});
    // A failed ASSERT leaves just the lambda, which is enough to protect the indexed reads after a
    // size check.
    const auto check = [](AnimationClip& read) {
        EXPECT_TRUE(read.IsLegacy());
        EXPECT_EQ(read.GetWrapMode(), kWrapModePingPong);
        EXPECT_EQ(read.GetSampleRate(), 24.0f);
        ASSERT_EQ(read.GetRotationCurves().size(), 1u);
        EXPECT_EQ(read.GetRotationCurves()[0].path, "Arm");
        EXPECT_EQ(read.GetRotationCurves()[0].curve.GetKey(1).value.y, 0.6f);
        ASSERT_EQ(read.GetPositionCurves().size(), 1u);
        EXPECT_EQ(read.GetPositionCurves()[0].path, "Arm/Hand");
        EXPECT_EQ(read.GetPositionCurves()[0].curve.GetKey(0).outSlope.y, -1.0f);
        ASSERT_EQ(read.GetScaleCurves().size(), 1u);
        ASSERT_EQ(read.GetFloatCurves().size(), 1u);
        EXPECT_EQ(read.GetFloatCurves()[0].attribute, "_Color.a");
        EXPECT_EQ(read.GetFloatCurves()[0].classID, kMaterialClassID);
        EXPECT_EQ(read.GetFloatCurves()[0].curve.GetKey(1).value, 0.75f);
        EXPECT_EQ(read.GetRange(), std::make_pair(0.0f, 2.0f));
    };
    // Starts with wrap mode 0 and not legacy, so the settings checked can come just from the
    // stored bytes.
    AnimationClip& read = scene.MakeClip("Read", 0, false);
    ASSERT_TRUE(ReadStored<false>(WriteStored<false>(clip), read));
    check(read);
}

TEST_F(ClipTest, TruncatedStoredClipsStayInsideTheirBytes)
{
    AnimationClip& clip = scene.MakeClip("Whole");
    AddPositionCurve(clip, "A", {FlatKey(0.0f, Vector3f(1, 2, 3)), FlatKey(1.0f, Vector3f(4, 5, 6))});
    AddFloatCurve(clip, "B", kTransformClassID, "m_LocalPosition.x", {FlatKey(0.0f, 1.0f)});
    const std::vector<uint8_t> bytes = WriteStored<false>(clip);
    // Seven shares no factor with four, so the cuts fall at varying offsets inside four-byte
    // values; the first cut leaves no bytes at all.
    for (size_t cut = 0; cut < bytes.size(); cut += 7)
    {
        AnimationClip& read = scene.MakeClip("Cut");
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        // The reader notices the missing bytes and never reads past them.
        EXPECT_FALSE(ReadStored<false>(part, read)) << "cut at " << cut;
        read.ClipWasModified();
        read.GetRange();
    }
}

TEST(GenericBindingOrder, TransformsFirstThenClassFlagTypePathScriptAttribute)
{
    const auto make = [](uint16_t classID, uint32_t path, uint32_t attribute, uint8_t customType = 0, uint8_t pptr = 0, int script = 0) {
        GenericBinding binding;
        binding.classID = classID;
        binding.path = path;
        binding.attribute = attribute;
        binding.customType = customType;
        binding.isPPtrCurve = pptr;
        binding.script = PPtr<Object>(script);
        return binding;
    };
    struct Case
    {
        GenericBinding less, more;
        const char* why;
    };
    // Later fields that differ point the other way, so the named field alone decides a row. The
    // large values catch a wrong sign: 200 as a signed byte is -56 and would sort before 3, and -3
    // as an unsigned number would sort after 2.
    const Case cases[] = {
        {make(4, 9, 1), make(4, 1, 2), "two Transforms: attribute first"},
        {make(4, 1, 2), make(4, 2, 2), "two Transforms: then path"},
        {make(4, 0xFFFFFFFF, 3), make(1, 0, 0), "a Transform before the GameObject's class 1"},
        {make(1, 5, 5), make(23, 0, 0), "class"},
        {make(23, 5, 5, 0, 0), make(23, 0, 0, 0, 1), "then the object-reference flag"},
        {make(23, 5, 5, 3), make(23, 0, 0, 200), "then the custom type, unsigned"},
        {make(23, 1, 9), make(23, 0x80000000u, 0), "then the path, unsigned"},
        {make(114, 1, 9, 0, 0, -3), make(114, 1, 0, 0, 0, 2), "then the script, signed"},
        {make(114, 1, 1, 0, 0, 2), make(114, 1, 0x90000000u, 0, 0, 2), "then the attribute, unsigned"},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(c.less < c.more) << c.why;
        // Checked in both directions, since an order that called both sides equal or both smaller
        // would break sorting.
        EXPECT_FALSE(c.more < c.less) << c.why;
    }
}
}  // namespace
