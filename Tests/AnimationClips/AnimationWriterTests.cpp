/*
 * Takes text statements for clips and animation components through their parsers and, when they
 * are valid, through the functions that build the objects. One test feeds broken statements and
 * looks for the reason in the error text; the other plays a built clip on a scene object and
 * compares the transform with worked positions and turns. The clip is built first, because the
 * component refers to it by instance ID.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "Runtime/AnimationClips/Animation.h"
#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/AnimationClips/AnimationTestSupport.h"
#include "Tools/DataFolderBuilder/AnimationWriter.h"

namespace
{
class WriterTest : public AnimationTest
{
};

TEST_F(WriterTest, BadClipAndComponentStatementsAreRefusedWithTheirReason)
{
    struct Case
    {
        bool clip;
        const char* words;
        const char* reason;
    };
    // A position key needs a time and three numbers, so "0 1 2" is one short. Times must increase
    // within one kind of key: the valid statement in the next test starts its rotation keys at 0
    // after a position key at 3.
    const Case cases[] = {
        {true, "", "needs a path and a wrap mode"},
        {true, "A/B", "needs a path and a wrap mode"},
        {true, "A/B sometimes position 0 1 2 3", "unknown wrap mode \"sometimes\""},
        {true, "A/B loop", "needs at least one key"},
        {true, "A/B loop scale 0 1 1 1", "bad or unknown key \"scale\""},
        {true, "A/B loop position 0 1 2", "bad or unknown key \"position\""},
        {true, "A/B loop position 0 1 2 nan", "bad or unknown key \"position\""},
        {true, "A/B loop position 1 0 0 0 position 1 1 1 1", "position keys must come in increasing time"},
        {true, "A/B loop rotation 1 0 0 0 rotation 0.5 0 0 0", "rotation keys must come in increasing time"},
        {false, "", "needs an object and a clip path"},
        {false, "A/B culling 2", "bad or unknown setting \"culling\""},
        {false, "A/B physics", "bad or unknown setting \"physics\""},
    };
    for (const Case& c : cases)
    {
        std::istringstream words(c.words);
        std::string error;
        AnimationClipSpec clip;
        AnimationSpec animation;
        const bool read = c.clip ? ParseAnimationClipStatement(words, clip, error) : ParseAnimationStatement(words, animation, error);
        EXPECT_FALSE(read) << c.words;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.words << ": " << error;
    }
}

// The written clip, played by the written component on a scene object,
// follows straight lines between its keys; the rotation keys go the short
// way, whatever sign their quaternions came with.
TEST_F(WriterTest, AWrittenClipPlaysStraightLinesAndShortTurns)
{
    // 300 degrees about y is the same turn as -60, but its quaternion has w = cos(150) = -0.87, so
    // blending towards it as it stands would go the long way round.
    std::istringstream clipWords("Animations/Line pingpong position 0 0 0 0 position 1 2 4 0 position 3 2 4 -6 rotation 0 0 0 0 rotation 2 0 300 0");
    AnimationClipSpec clipSpec;
    std::string error;
    ASSERT_TRUE(ParseAnimationClipStatement(clipWords, clipSpec, error)) << error;
    AnimationClip& clip = *static_cast<AnimationClip*>(MakeLegacyClip(clipSpec, 0));
    EXPECT_STREQ(clip.GetName(), "Line");
    EXPECT_TRUE(clip.IsLegacy());
    EXPECT_EQ(clip.GetWrapMode(), kWrapModePingPong);

    std::istringstream componentWords("Animations/Line culling 1");
    AnimationSpec spec;
    ASSERT_TRUE(ParseAnimationStatement(componentWords, spec, error)) << error;
    Animation& animation = *static_cast<Animation*>(MakeAnimationComponent(spec, 0, clip.GetInstanceID()));
    EXPECT_EQ(animation.GetCullingType(), Animation::kCullingBasedOnRenderers);
    EXPECT_TRUE(animation.GetPlayAutomatically());
    EXPECT_EQ(animation.GetClip(), &clip);
    ASSERT_EQ(animation.GetClipCount(), 1);

    Vezod::GameObject& object = scene.MakeObject("Mover");
    Vezod::GameObject::AddComponentInternal(object, animation);
    // The parsed culling type has been checked by now; left in place, it could make the sampling
    // depend on renderers.
    animation.SetCullingType(Animation::kCullingAlwaysAnimate);
    animation.Play("Line", Animation::kPlayModeStopSameLayer);
    struct Case
    {
        double time;
        Vector3f position;
        float turn;  // degrees about y
    };
    // At 2.5 the position is three quarters of the way from the key at 1 to the key at 3, so z =
    // -4.5, while the rotation stays at its last key from time 2.
    const Case cases[] = {{0.5, {1, 2, 0}, -15}, {1.0, {2, 4, 0}, -30}, {2.0, {2, 4, -3}, -60}, {2.5, {2, 4, -4.5}, -60}};
    for (const Case& c : cases)
    {
        animation.UpdateAnimation(c.time);
        const Transform& transform = *QueryTransform(object);
        const Vector3f p = transform.GetLocalPosition();
        EXPECT_NEAR(p.x, c.position.x, 1e-5f) << c.time;
        EXPECT_NEAR(p.y, c.position.y, 1e-5f) << c.time;
        EXPECT_NEAR(p.z, c.position.z, 1e-5f) << c.time;
        // The normalised straight line between the two keys' quaternions.
        const double s = std::min(c.time, 2.0) / 2.0, half = 150.0 * M_PI / 180.0;
        // The second key is used with its sign turned, y = -0.5 and w = 0.87. At time 0.5, s is
        // 0.25, y = -0.125 and w = 0.967, about -14.7 degrees. This blend does not turn at an even
        // rate, hence the tolerance of 3 against the listed -15. The ratio is enough for atan2, so
        // nothing is normalised.
        const double y = s * -std::sin(half), w = (1.0 - s) + s * -std::cos(half);
        const double expected = 2.0 * std::atan2(y, w) * 180.0 / M_PI;
        const Quaternionf q = transform.GetLocalRotation();
        EXPECT_NEAR(2.0 * std::atan2(double(q.y), double(q.w)) * 180.0 / M_PI, expected, 1e-3) << c.time;
        EXPECT_LT(expected, 0.0);
        EXPECT_NEAR(expected, c.turn, 3.0) << c.time;
    }
    // The object goes first and takes the component with it, so the clip is not destroyed while a
    // component still refers to it.
    scene.Destroy(object);
    DestroySingleObject(&clip);
}
}  // namespace
