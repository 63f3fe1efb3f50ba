// The clip node: its time under the director and the state machine (with
// what is not finite refused), its binding to the Animator's clip table, its
// unbound evaluation, and the event windows it reports, on clips of the
// shared animation scene.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationRuntime/StateMachine/StateMachine.h"
#include "Runtime/Animator/AnimationClipPlayable.h"
#include "Runtime/Animator/AnimationMixerPlayables.h"
#include "Tests/AnimationClips/AnimationTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class ClipPlayable : public AnimationTest
{
protected:
    // A two-second clip with one event at the given time.
    AnimationClip& ClipWithEvent(float eventTime)
    {
        AnimationClip& clip = scene.MakeClip("Walk", 0, true);
        AddFloatCurve(clip, "", 0, "speed", {FlatKey(0.0f, 1.0f), FlatKey(2.0f, 1.0f)});
        AnimationEvent event;
        event.time = eventTime;
        event.functionName = "Step";
        clip.GetEvents().push_back(event);
        return clip;
    }
    static FrameData Frame(uint32_t id, double last, double now)
    {
        FrameData frame;
        frame.m_FrameID = id;
        frame.m_LastTime = last;
        frame.m_Time = now;
        return frame;
    }
};

TEST_F(ClipPlayable, TheDirectorAdvancesItOncePerFrameWhilePlaying)
{
    AnimationClipPlayable playable;
    ASSERT_TRUE(playable.SetPlayableSpeed(2.0f));
    playable.PrepareFrame(Frame(1, 0.0, 0.25), nullptr);
    playable.PrepareFrame(Frame(1, 0.0, 0.25), nullptr);
    EXPECT_EQ(playable.GetTime(), 0.5) << "the same frame counter advances once";
    EXPECT_EQ(playable.GetPreviousTime(), 0.0f);
    playable.SetPlayState(kPlayStatePaused);
    playable.PrepareFrame(Frame(2, 0.25, 0.5), nullptr);
    EXPECT_EQ(playable.GetTime(), 0.5) << "paused";
    playable.SetPlayState(kPlayStatePlaying);
    playable.PrepareFrame(Frame(3, 0.5, 0.75), nullptr);
    EXPECT_EQ(playable.GetTime(), 1.0);
    EXPECT_EQ(playable.GetPreviousTime(), 0.5f);
}

TEST_F(ClipPlayable, TimesAndSpeedsThatAreNotFiniteAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    AnimationClipPlayable playable;
    playable.SetTime(0.5);
    ASSERT_TRUE(playable.SetClipSpeed(-1.0f));
    for (float bad : {nan, inf, -inf})
    {
        LogCapture log;
        playable.SetTime(bad);
        EXPECT_FALSE(playable.SetClipTimes(bad, 0.0f));
        EXPECT_FALSE(playable.SetClipSpeed(bad));
        EXPECT_FALSE(playable.SetPlayableSpeed(bad));
        EXPECT_TRUE(log.Contains("not a finite number"));
        EXPECT_EQ(playable.GetTime(), 0.5);
        EXPECT_EQ(playable.GetPreviousTime(), 0.0f);
        EXPECT_EQ(playable.GetClipSpeed(), -1.0f);
    }
    // A frame whose times overflow the clock leaves the time as it was.
    LogCapture log;
    playable.PrepareFrame(Frame(7, 0.0, 1e300), nullptr);
    EXPECT_EQ(playable.GetTime(), 0.5);
}

TEST_F(ClipPlayable, ItBindsOnlyToItsOwnEntryOfTheClipTableAndUnboundKeepsOrDefaults)
{
    AnimationClip& clip = ClipWithEvent(0.5f);
    AnimationClip& other = scene.MakeClip("Other", 0, true);
    kinetra::memory::KinetraAllocator alloc(kMemAnimation);
    const uint32_t types[] = {kinetra::kFloatType};
    kinetra::ValueArrayConstant* layout = kinetra::CreateValueArrayConstant(types, 1, alloc);
    kinetra::ValueArray* kept = kinetra::CreateValueArray(layout, alloc);
    kept->m_FloatValues[0] = 7.0f;
    kinetra::animation::AnimationNodeState* state = kinetra::animation::CreateAnimationNodeState(*layout, alloc);
    AnimationPlayableClipBinding table[2];
    table[0].m_Clip = &other;
    table[1].m_Clip = &clip;
    AnimationPlayableEvaluationConstant constant;
    constant.valuesConstant = layout;
    constant.clipBindings = table;
    constant.clipCount = 2;

    AnimationClipPlayable playable;
    playable.SetClip(&clip);
    playable.AnimationPlayableAllocate(constant);
    EXPECT_TRUE(playable.IsAllocated());
    EXPECT_FALSE(playable.IsBound()) << "a clip without run-time data samples nothing";
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    playable.GetAnimationClips(clips);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0], &clip);
    EXPECT_EQ(playable.GetAsset(), &clip);

    AnimationPlayableEvaluationInput input;
    input.keepValues = kept;
    AnimationPlayableEvaluationOutput output;
    output.nodeState = state;
    playable.ProcessAnimation(constant, input, output);
    EXPECT_FALSE(state->m_ValuesMask->m_FloatValues[0]) << "writes defaults: nothing written";
    playable.m_WriteDefaultValues = false;
    playable.ProcessAnimation(constant, input, output);
    EXPECT_TRUE(state->m_ValuesMask->m_FloatValues[0]);
    EXPECT_EQ(state->m_Values->m_FloatValues[0], 7.0f) << "no defaults: the layer's kept values";

    playable.ClearBindings();
    EXPECT_FALSE(playable.IsAllocated()) << "the next allocation binds again";
    playable.DeallocateResources();
    kinetra::animation::DestroyAnimationNodeState(state, alloc);
    kinetra::DestroyValueArray(kept, alloc);
    kinetra::DestroyValueArrayConstant(layout, alloc);
}

TEST_F(ClipPlayable, EventWindowsOpenBeforeAnEnteredStatesFirstTime)
{
    struct Case
    {
        const char* name;
        float previous, time;
        int message;
        float lastTime, expectedTime;
    };
    const float justAfterOne = 1.0f + 8.0f * std::ldexp(1.0f, -23);
    const Case cases[] = {
        {"entering at 0", 0.0f, 0.5f, 1, -1e-6f, 0.5f},
        {"entering at 1 second", 1.0f, 1.5f, 1, justAfterOne, 1.5f},
        {"entering elsewhere", 0.5f, 0.75f, 1, 0.5f, 0.75f},
        {"playing on", 0.0f, 0.5f, 4, 0.0f, 0.5f},
        {"no message yet", 0.0f, 0.5f, 128, 0.0f, 0.5f},
    };
    AnimationClip& clip = ClipWithEvent(0.0f);
    for (const Case& c : cases)
    {
        AnimationClipPlayable playable;
        playable.SetClip(&clip);
        ASSERT_TRUE(playable.SetClipTimes(c.time, c.previous));
        playable.SetStateMachineMessage(c.message);
        playable.m_StateInfo.speedMultiplier = 0.5f;
        dynamic_array<AnimationClipEventInfo> events(kMemTempAlloc);
        playable.PrepareAnimationEvents(0.25f, events);
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0].lastTime, c.lastTime) << c.name;
        EXPECT_EQ(events[0].time, c.expectedTime) << c.name;
        EXPECT_EQ(events[0].clipInfo.clipInstanceID, clip.GetInstanceID());
        EXPECT_EQ(events[0].clipInfo.weight, 0.25f);
        EXPECT_EQ(events[0].speed, 0.5f);
    }
    AnimationClip& silent = scene.MakeClip("Silent", 0, true);
    AnimationClipPlayable playable;
    playable.SetClip(&silent);
    dynamic_array<AnimationClipEventInfo> events(kMemTempAlloc);
    playable.PrepareAnimationEvents(1.0f, events);
    EXPECT_TRUE(events.empty()) << "a clip without events reports no window";
}

TEST_F(ClipPlayable, ABackwardClipReportsItsWindowFromTheEnd)
{
    AnimationClip& clip = ClipWithEvent(1.0f);
    AnimationClipPlayable playable;
    playable.SetClip(&clip);
    ASSERT_TRUE(playable.SetClipSpeed(-1.0f));
    ASSERT_TRUE(playable.SetClipTimes(0.5f, 0.25f));
    playable.m_StateInfo.speedMultiplier = 1.0f;
    dynamic_array<AnimationClipEventInfo> events(kMemTempAlloc);
    playable.PrepareAnimationEvents(1.0f, events);
    ASSERT_EQ(events.size(), 1u);
    // Normalized 0.25 and 0.125 of a two-second clip, mirrored.
    EXPECT_FLOAT_EQ(events[0].time, 2.0f * (1.0f - 0.25f));
    EXPECT_FLOAT_EQ(events[0].lastTime, 2.0f * (1.0f - 0.125f));
    EXPECT_LT(events[0].speed, 0.0f);
}
}  // namespace
