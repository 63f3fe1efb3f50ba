/*
 * Checks editing of animation clips: cutting frames out of a clip, setting, reading and removing
 * single curve channels, clearing curves, and holding duplicate float curves. Each test builds
 * small clips through the shared scene, edits them, and inspects the resulting key lists and the
 * clip's time range. The linear clip used for cutting is laid out so that x equals the frame
 * number, which lets expected values be read straight off the frame arguments. Refused edits are
 * checked from two sides: the message captured in the log and the unchanged curve lists.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/AnimationClips/Animation.h"
#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationClips/AnimationClipEditing.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Tests/AnimationClips/AnimationTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class ClipEditingTest : public AnimationTest
{
};

// Builds a straight two-key segment by giving both keys the slope of the chord, so evaluation
// between them stays linear. Line(0, 1, 2, 3) gets slope (3 - 1) / (2 - 0) = 1. The two times must
// differ, since their difference is the divisor.
AnimationCurve Line(float t0, float v0, float t1, float v1)
{
    const float slope = (v1 - v0) / (t1 - t0);
    KeyframeFloat keys[2];
    keys[0].time = t0;
    keys[0].value = v0;
    keys[0].inSlope = keys[0].outSlope = slope;
    keys[1].time = t1;
    keys[1].value = v1;
    keys[1].inSlope = keys[1].outSlope = slope;
    AnimationCurve curve;
    curve.Assign(keys, 2);
    return curve;
}

// A 30-fps clip moving x from 0 to 30 in one second.
AnimationClip& MakeLinearClip(AnimationScene& scene, const char* name)
{
    AnimationClip& clip = scene.MakeClip(name, kWrapModeLoop);
    clip.SetSampleRate(30.0f);
    // Both tangents are 30 units per second, the same as the overall rise, so x(t) = 30t without
    // easing. At 30 fps frame n lies at n / 30 s and therefore has x = n.
    AddPositionCurve(clip, "Arm", {MakeKey(0.0f, Vector3f(0, 0, 0), Vector3f(30, 0, 0), Vector3f(30, 0, 0)),
                                   MakeKey(1.0f, Vector3f(30, 0, 0), Vector3f(30, 0, 0), Vector3f(30, 0, 0))});
    // A constant second curve of another kind, there to show that an edit reaches float curves as
    // well as position curves.
    AddFloatCurve(clip, "Light", kMaterialClassID, "_Glow", {FlatKey(0.0f, 1.0f), FlatKey(1.0f, 1.0f)});
    return clip;
}

TEST_F(ClipEditingTest, AddClipCutsTheFramesAtTheSourceRate)
{
    struct Case
    {
        bool loopFrame;
        int keys;
    };
    // Without the loop frame only the two window ends become keys; with it a third key closes the
    // loop.
    const Case cases[] = {{false, 2}, {true, 3}};
    for (const Case& c : cases)
    {
        AnimationClip& source = MakeLinearClip(scene, "Walk");
        Vezod::GameObject& actor = scene.MakeObject("Actor");
        Animation& animation = scene.AddAnimation(actor, {&source});
        animation.AddClip(source, "Stride", 6, 15, c.loopFrame);
        AnimationClip* cut = animation.GetClipWithNameSerialized("Stride");
        ASSERT_NE(cut, nullptr);
        // The cut has to be a clip of its own, because the source's key count is checked further
        // down and must still be 2.
        ASSERT_NE(cut, &source);
        ASSERT_EQ(cut->GetPositionCurves().size(), 1u);
        const AnimationCurveVec3& curve = cut->GetPositionCurves()[0].curve;
        ASSERT_EQ(curve.GetKeyCount(), c.keys) << c.loopFrame;
        // Frames 6 and 15 of 30 fps: 0.2 s and 0.5 s, moved to start at 0.
        EXPECT_NEAR(curve.GetKey(0).time, 0.0f, 1e-6);
        EXPECT_NEAR(curve.GetKey(0).value.x, 6.0f, 1e-4);
        EXPECT_NEAR(curve.GetKey(1).time, 0.3f, 1e-6);
        EXPECT_NEAR(curve.GetKey(1).value.x, 15.0f, 1e-4);
        if (c.loopFrame)
        {
            // One frame later the first key again.
            EXPECT_NEAR(curve.GetKey(2).time, 0.3f + 1.0f / 30.0f, 1e-6);
            EXPECT_NEAR(curve.GetKey(2).value.x, 6.0f, 1e-4);
        }
        EXPECT_EQ(cut->GetFloatCurves().size(), 1u);
        EXPECT_EQ(cut->GetFloatCurves()[0].attribute, "_Glow");
        // The source keeps its keys.
        EXPECT_EQ(source.GetPositionCurves()[0].curve.GetKeyCount(), 2);
        // The range must follow the cut keys and not the source's one second: 15 - 6 = 9 frames
        // give 0.3 s, and the loop frame makes it 10 frames, about 0.333 s.
        EXPECT_NEAR(cut->GetRange().second, c.loopFrame ? 0.3f + 1.0f / 30.0f : 0.3f, 1e-5);
    }
}

TEST_F(ClipEditingTest, AReversedWindowCutsTheSameCurves)
{
    AnimationClip& source = MakeLinearClip(scene, "Source");
    AnimationClip& forward = scene.MakeClip("Forward");
    AnimationClip& backward = scene.MakeClip("Backward");
    // The two calls differ only in the order of the window's ends. Neither end falls on a source
    // key, so the boundary keys have to be made from the curve between its keys.
    ClipAnimation(source, forward, 0.25f, 0.75f, false);
    ClipAnimation(source, backward, 0.75f, 0.25f, false);
    ASSERT_EQ(forward.GetPositionCurves().size(), 1u);
    ASSERT_EQ(backward.GetPositionCurves().size(), 1u);
    const AnimationCurveVec3& a = forward.GetPositionCurves()[0].curve;
    const AnimationCurveVec3& b = backward.GetPositionCurves()[0].curve;
    ASSERT_EQ(a.GetKeyCount(), b.GetKeyCount());
    for (int i = 0; i < a.GetKeyCount(); ++i)
    {
        // Compared exactly, without a tolerance: swapping the ends must lead to the same
        // arithmetic, not just to a close result.
        EXPECT_EQ(a.GetKey(i).time, b.GetKey(i).time);
        EXPECT_EQ(a.GetKey(i).value, b.GetKey(i).value);
    }
}

TEST_F(ClipEditingTest, SetCurveWritesOneChannelOfATransformCurve)
{
    AnimationClip& clip = scene.MakeClip("Edited");
    AnimationCurve height = Line(0.0f, 1.0f, 2.0f, 3.0f);
    // The path names one component, yet the clip stores whole vectors. The call creates a Vector3
    // curve whose y takes the given values while x and z are 0, hence (0, 3, 0) at the second key.
    clip.SetCurve("", kTransformClassID, PPtr<MonoScript>(), "m_LocalPosition.y", &height, false, true);
    ASSERT_EQ(clip.GetPositionCurves().size(), 1u);
    EXPECT_EQ(clip.GetPositionCurves()[0].path, "");
    const AnimationCurveVec3& curve = clip.GetPositionCurves()[0].curve;
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(1).value, Vector3f(0, 3, 0));
    EXPECT_EQ(clip.GetRange(), std::make_pair(0.0f, 2.0f));
    // The channel reads back.
    AnimationCurve read;
    ASSERT_TRUE(clip.GetCurve("", kTransformClassID, PPtr<MonoScript>(), "m_LocalPosition.y", &read));
    EXPECT_EQ(read.GetKeyCount(), 2);
    EXPECT_EQ(read.GetKey(1).value, 3.0f);

    {
        // Removing one component is refused with an error; the whole property
        // removes the curve.
        LogCapture log;
        clip.SetCurve("", kTransformClassID, PPtr<MonoScript>(), "m_LocalPosition.x", nullptr, false, true);
        EXPECT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(clip.GetPositionCurves().size(), 1u);
        clip.SetCurve("", kTransformClassID, PPtr<MonoScript>(), "m_LocalPosition", nullptr, false, true);
        EXPECT_TRUE(clip.GetPositionCurves().empty());
    }
    {
        // The last argument makes the clip non-legacy. SetCurve must then report the error and
        // leave the curve list empty, although the same arguments worked on the legacy clip above.
        AnimationClip& modern = scene.MakeClip("Modern", 0, false);
        LogCapture log;
        modern.SetCurve("", kTransformClassID, PPtr<MonoScript>(), "m_LocalPosition.y", &height, false, true);
        EXPECT_TRUE(log.Contains("Can't use AnimationClip::SetCurve at Runtime on non Legacy AnimationClips"));
        EXPECT_TRUE(modern.GetPositionCurves().empty());
    }
}

TEST_F(ClipEditingTest, ClearCurvesKeepsTheEventsAndTheirRange)
{
    AnimationClip& clip = MakeLinearClip(scene, "Cleared");
    AnimationEvent event;
    event.time = 0.4f;
    event.functionName = "Step";
    clip.SetRuntimeEvents({event});
    // The event at 0.4 s lies inside the curves' one second, so the curves decide the end here.
    // Once they are gone the event alone spans the range, which shrinks to the single point 0.4 to
    // 0.4.
    EXPECT_EQ(clip.GetRange().second, 1.0f);
    clip.ClearCurves();
    EXPECT_TRUE(clip.GetPositionCurves().empty());
    EXPECT_TRUE(clip.GetFloatCurves().empty());
    ASSERT_EQ(clip.GetEvents().size(), 1u);
    EXPECT_EQ(clip.GetRange(), std::make_pair(0.4f, 0.4f));
}

TEST_F(ClipEditingTest, TwoFloatCurvesOfOneAttributeAreKeptAndTheFirstIsUsed)
{
    AnimationClip& clip = scene.MakeClip("Twice");
    // Adding never replaces: both curves share path, class and attribute and still make two
    // entries. Lookup returns the first match, so the value read is 1 and not 5; the order of
    // these two calls matters.
    clip.AddFloatCurve(Line(0, 1, 1, 1), "Light", kMaterialClassID, "_Glow");
    clip.AddFloatCurve(Line(0, 5, 1, 5), "Light", kMaterialClassID, "_Glow");
    EXPECT_EQ(clip.GetFloatCurves().size(), 2u);
    AnimationCurve read;
    ASSERT_TRUE(clip.GetCurve("Light", kMaterialClassID, PPtr<MonoScript>(), "_Glow", &read));
    EXPECT_EQ(read.GetKey(0).value, 1.0f);
}
}  // namespace
