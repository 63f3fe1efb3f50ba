/*
 * Drives a single animation state by hand and checks its clock, its weight fade and its choice of
 * transforms, after a table test of WrapTime. The state comes from MakeState or Playing, is pushed
 * on with UpdateAnimationState, which takes an absolute global time, and is then read back. That
 * call and UpdateFading return true when the state has stopped. The wrapped time is the position
 * inside the clip's range, while the plain time runs on without wrapping.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "Runtime/AnimationClips/Animation.h"
#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationClips/AnimationState.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Tests/AnimationClips/AnimationTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(WrapTime, MapsTimesIntoTheRangeByMode)
{
    struct Case
    {
        float t, start, stop;
        int mode;
        float expected;
    };
    // A ping-pong cycle is twice the range: 2.5 is 0.5 into its second cycle, and 1.5 is on the
    // way back at 2 - 1.5 = 0.5. In (1, 3) a loop takes 3.25 - 1 = 2.25, leaves 0.25 after one
    // length of 2 and adds the start again, 1.25. The end itself is kept by once and default but
    // wraps to the start in a loop.
    const Case cases[] = {
        {2.5f, 0, 1, kWrapModeLoop, 0.5f},
        {2.5f, 0, 1, kWrapModePingPong, 0.5f},
        {1.5f, 0, 1, kWrapModePingPong, 0.5f},
        {-0.25f, 0, 1, kWrapModeLoop, 0.75f},
        {3.0f, 0, 1, kWrapModeOnce, 1.0f},
        {-3.0f, 0, 1, kWrapModeOnce, 0.0f},
        {1.0f, 0, 1, kWrapModeDefault, 1.0f},
        {1.0f, 0, 1, kWrapModeLoop, 0.0f},
        {7.0f, 0, 1, kWrapModeClampForever, 1.0f},
        {0.25f, 0, 1, kWrapModePingPong, 0.25f},
        {3.25f, 1, 3, kWrapModeLoop, 1.25f},
        // A point range repeats its start: nothing is divided by its length.
        {3.0f, 1, 1, kWrapModeLoop, 1.0f},
        {-3.0f, 1, 1, kWrapModePingPong, 1.0f},
        {5.0f, 2, 1, kWrapModeLoop, 2.0f},
        {0.5f, 2, 1, kWrapModePingPong, 2.0f},
        {0.5f, 1, 1, kWrapModeOnce, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(WrapTime(c.t, std::make_pair(c.start, c.stop), c.mode), c.expected)
            << c.t << " in (" << c.start << ", " << c.stop << ") mode " << c.mode;
}

class StateTest : public AnimationTest
{
protected:
    // A state of its own on a one-second clip (range (0, length)).
    AnimationState& MakeState(int wrapMode, float length = 1.0f)
    {
        AnimationClip& clip = scene.MakeClip("Clip", wrapMode);
        AddPositionCurve(clip, "", {FlatKey(0.0f, Vector3f(0, 0, 0)), FlatKey(length, Vector3f(1, 0, 0))});
        // Frees the state of an earlier call, so a reference returned before must not be used once
        // MakeState or Playing has run again.
        m_State.reset(new AnimationState());
        m_State->Init("Clip", &clip, 0.0, wrapMode, false);
        return *m_State;
    }
    // Plays the state from global time 0 at full weight as a cross-fade does.
    AnimationState& Playing(int wrapMode, float fadeLength)
    {
        AnimationState& state = MakeState(wrapMode);
        state.SetEnabled(true);
        state.SetWeightTargetImmediate(1.0f, false);
        state.SetupFadeout(fadeLength);
        return state;
    }
    // Made on first use and kept for the rest of the test; the scene holds the object, so the
    // plain pointer is not deleted here.
    Vezod::GameObject& Owner() { return m_Owner != nullptr ? *m_Owner : *(m_Owner = &scene.MakeObject("Owner")); }
    Vezod::Component& OwnerComponent() { return *QueryTransform(Owner()); }

    std::unique_ptr<AnimationState> m_State;
    Vezod::GameObject* m_Owner = nullptr;
};

TEST_F(StateTest, FadesTowardsTheTargetAndKeepAFasterFade)
{
    AnimationState& state = MakeState(kWrapModeLoop);
    // From weight 0 to 1 in 0.5 seconds is a delta of 2 per second, so 0.25 seconds bring it to
    // 0.5. A further 0.3 would reach 1.1, which is held at the target 1.
    state.SetWeightTarget(1.0f, 0.5f, false);
    EXPECT_FLOAT_EQ(state.GetWeightDelta(), 2.0f);
    state.SetWeightTarget(1.0f, 1.0f, false);
    EXPECT_FLOAT_EQ(state.GetWeightDelta(), 2.0f) << "a slower fade to the same target keeps the faster delta";
    EXPECT_FALSE(state.UpdateFading(0.25f));
    EXPECT_FLOAT_EQ(state.GetWeight(), 0.5f);
    EXPECT_FALSE(state.UpdateFading(0.3f));
    EXPECT_FLOAT_EQ(state.GetWeight(), 1.0f);
    EXPECT_FALSE(state.IsFading());

    // To the current weight, not fading: a delta that ends the fade at once.
    state.SetWeightTarget(1.0f, 0.5f, false);
    EXPECT_FLOAT_EQ(state.GetWeightDelta(), 100000.0f);
    // Instant fades (0.001 and below) move by 100000 per second.
    state.SetWeightTarget(0.0f, 0.001f, true);
    EXPECT_FLOAT_EQ(state.GetWeightDelta(), -100000.0f);
    state.SetEnabled(true);
    // At 100000 per second even 0.0001 seconds amount to 10, more than the whole weight, so this
    // single step ends the fade and disables the state.
    EXPECT_TRUE(state.UpdateFading(0.0001f)) << "faded out with stopWhenFadedOut";
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_EQ(state.GetWeight(), 0.0f);
}

TEST_F(StateTest, AStateThatEndsFadesOutOverItsFadeLengthAndShowsItsLastTime)
{
    // The clip lasts one second, so a fade-out of 0.3 is due from 1 - 0.3 = 0.7.
    AnimationState& state = Playing(kWrapModeOnce, 0.3f);
    double t = 0.0;
    bool stopped = false;
    float shownAtStop = -1.0f;
    // The bound of 2 ends the loop should the state never stop; the check after it then fails.
    while (!stopped && t < 2.0)
    {
        t += 0.05;
        const double before = state.GetTime();
        stopped = state.UpdateAnimationState(t, OwnerComponent());
        // 0.7 itself is left out: the stop time and fade length are floats.
        if (before + 0.05 < 0.7 - 1e-6)
        {
            EXPECT_FALSE(state.GetAutoFadeOutStarted()) << "no fade-out before 0.7, t " << t;
        }
        if (stopped)
        {
            // The state is already disabled here. Setup gives it kUnstoppedWeight and the time it
            // stopped at, and Cleanup must follow to bring both back to 0, as the checks after the
            // loop show.
            state.SetupUnstoppedState();
            shownAtStop = state.GetWrappedTime();
            EXPECT_FLOAT_EQ(state.GetWeight(), AnimationState::kUnstoppedWeight);
            state.CleanupUnstoppedState();
        }
    }
    ASSERT_TRUE(stopped);
    EXPECT_GT(t, 0.7);
    EXPECT_LE(t, 1.0 + 1e-6);
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_EQ(state.GetWeight(), 0.0f);
    EXPECT_NEAR(shownAtStop, float(t), 1e-4) << "the wrapped time it stopped at is shown once more";
    EXPECT_EQ(state.GetWrappedTime(), 0.0f);
}

TEST_F(StateTest, WithoutAFadeAStateStopsWhenItsTimePassesTheEnd)
{
    AnimationState& state = Playing(kWrapModeOnce, 0.0f);
    for (double t : {0.3, 0.6, 0.9, 0.999})
        EXPECT_FALSE(state.UpdateAnimationState(t, OwnerComponent())) << t;
    EXPECT_TRUE(state.UpdateAnimationState(1.05, OwnerComponent()));
    EXPECT_FALSE(state.GetEnabled());

    AnimationState& looping = Playing(kWrapModeLoop, 0.0f);
    for (double t = 0.25; t < 10.0; t += 0.25)
        ASSERT_FALSE(looping.UpdateAnimationState(t, OwnerComponent())) << "a loop never stops by itself";
    EXPECT_FLOAT_EQ(looping.GetWrappedTime(), 0.75f);
}

TEST_F(StateTest, WrapModesAdvanceTheWrappedTime)
{
    struct Case
    {
        int mode;
        double at;
        float wrapped;
    };
    const Case cases[] = {{kWrapModeLoop, 2.25, 0.25f}, {kWrapModePingPong, 1.25, 0.75f}, {kWrapModePingPong, 2.25, 0.25f},
                          {kWrapModeClampForever, 3.0, 1.0f}, {kWrapModeDefault, 0.5, 0.5f}};
    for (const Case& c : cases)
    {
        AnimationState& state = Playing(c.mode, 0.0f);
        state.UpdateAnimationState(c.at, OwnerComponent());
        EXPECT_FLOAT_EQ(state.GetWrappedTime(), c.wrapped) << "mode " << c.mode << " at " << c.at;
        // The plain time neither wraps nor clamps: in the clamped case it is 3.0 while the wrapped
        // time stays at 1.0.
        EXPECT_DOUBLE_EQ(state.GetTime(), c.at);
    }
}

TEST_F(StateTest, NegativeSpeedStopsAtTheStartAndReseeks)
{
    AnimationState& state = Playing(kWrapModeOnce, 0.0f);
    state.SetTime(0.5f);
    // A negative speed moves the stop time to the start of the range and sets the event cursor to
    // be sought again. From 0.5 the state is at 0.25 after 0.25 seconds and would be at -0.1 after
    // 0.6, past the start, so it stops.
    state.SetSpeed(-1.0f);
    EXPECT_EQ(state.GetStopTime(), 0.0f);
    EXPECT_EQ(state.GetEventCursor(), AnimationState::kEventCursorSeek);
    EXPECT_FALSE(state.UpdateAnimationState(0.25, OwnerComponent()));
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.25f);
    EXPECT_TRUE(state.UpdateAnimationState(0.6, OwnerComponent()));
}

TEST_F(StateTest, EnablingDoesNotJumpByTheTimeSinceTheStateLastPlayed)
{
    AnimationState& state = MakeState(kWrapModeLoop);
    // The global clock has to stand at 40 before the state is enabled, because enabling counts the
    // state's progress from that moment.
    scene.Time().SetTime(40.0);
    state.SetEnabled(true);
    state.UpdateAnimationState(40.0, OwnerComponent());
    // The unwrapped time is checked: a jump of 40 seconds on a one-second loop would also wrap to
    // 0 and go unseen.
    EXPECT_NEAR(state.GetTime(), 0.0, 1e-6);
}

TEST_F(StateTest, NotANumberSpeedsAndHugeTimesLeaveAStateThatPlaysAgain)
{
    for (int mode : {kWrapModeDefault, kWrapModeOnce, kWrapModeLoop, kWrapModePingPong, kWrapModeClampForever})
    {
        AnimationState& state = Playing(mode, 0.2f);
        state.SetSpeed(kNaN);
        state.UpdateAnimationState(0.5, OwnerComponent());
        state.SetTime(kNaN);
        state.SetSpeed(-2.0f);
        state.UpdateAnimationState(1.0, OwnerComponent());
        // Times far beyond an int's range: the ping-pong cycle is not made an
        // integer from them, and the wrapped time stays in the range.
        state.SetTime(3.0e38f);
        state.SetSpeed(1.0f);
        // The state may have stopped during the steps above, so it is enabled again before the
        // huge time is tried.
        state.SetEnabled(true);
        state.UpdateAnimationState(2.0, OwnerComponent());
        if (mode == kWrapModeLoop || mode == kWrapModePingPong || mode == kWrapModeClampForever)
        {
            EXPECT_GE(state.GetWrappedTime(), 0.0f) << mode;
            EXPECT_LE(state.GetWrappedTime(), 1.0f) << mode;
        }
        // Enabling again at global time 2.0 restarts the count there, so the update at 2.25 adds
        // 0.25 to the time 0.25. The sum of 0.5 lies before the end and before the fade-out at
        // 0.8, so the same result holds in each mode.
        scene.Time().SetTime(2.0);
        state.SetEnabled(false);
        state.SetEnabled(true);
        state.SetSpeed(1.0f);
        state.SetTime(0.25f);
        state.UpdateAnimationState(2.25, OwnerComponent());
        EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.5f) << "mode " << mode << " plays on from a time set again";
    }
}

TEST_F(StateTest, AnUnknownWrapModeIsReportedOnce)
{
    // Started before the state is made, so a report from Init would be counted as well.
    LogCapture log;
    AnimationState& state = Playing(99, 0.0f);
    for (double t = 0.1; t < 1.0; t += 0.1)
        state.UpdateAnimationState(t, OwnerComponent());
    int reports = 0;
    for (const CapturedLog& entry : log.Entries())
        reports += entry.message.find("Unknown wrapMode") != std::string::npos ? 1 : 0;
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(state.GetEnabled());
}

TEST_F(StateTest, MixingTransformsSelectTransformsAndTheirChildren)
{
    Vezod::GameObject& root = scene.MakeObject("Root");
    Vezod::GameObject& arm = scene.MakeObject("Arm", &root);
    Vezod::GameObject& hand = scene.MakeObject("Hand", &arm);
    AnimationState& state = MakeState(kWrapModeLoop);
    EXPECT_TRUE(state.ShouldMixTransform(*QueryTransform(root))) << "no mixing transforms: everything";
    state.AddMixingTransform(*QueryTransform(arm), false);
    EXPECT_TRUE(state.ShouldMixTransform(*QueryTransform(arm)));
    EXPECT_FALSE(state.ShouldMixTransform(*QueryTransform(hand)));
    state.AddMixingTransform(*QueryTransform(arm), true);
    state.RemoveMixingTransform(*QueryTransform(arm));
    state.AddMixingTransform(*QueryTransform(arm), true);
    // The last add takes the children along, so Hand is selected through its parent Arm, while
    // Root, above Arm, stays out.
    EXPECT_TRUE(state.ShouldMixTransform(*QueryTransform(hand)));
    EXPECT_FALSE(state.ShouldMixTransform(*QueryTransform(root)));
    LogCapture log;
    state.RemoveMixingTransform(*QueryTransform(root));
    EXPECT_TRUE(log.Contains("RemoveMixingTransform couldn't find transform 'Root' in a list of mixing transforms."));
}
}  // namespace
