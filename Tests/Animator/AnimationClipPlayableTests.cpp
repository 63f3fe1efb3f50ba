// The clip node: its time under the director and the state machine (with
// what is not finite refused), its binding to the Animator's clip table, its
// unbound evaluation, and the event windows it reports, on clips of the
// shared animation scene.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationClips/GenericBinding.h"
#include "Runtime/AnimationRuntime/Clips/ClipMuscleConstant.h"
#include "Runtime/AnimationRuntime/StateMachine/StateMachine.h"
#include "Runtime/Animator/AnimationClipPlayable.h"
#include "Runtime/Animator/AnimationMixerPlayables.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Tests/AnimationClips/AnimationTestSupport.h"
#include "Tests/AnimationRuntime/Support/ClipBuilder.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Shared by the clip node tests: it builds clips through the inherited scene, and hand-made frame
// data takes the director's place.
class ClipPlayable : public AnimationTest
{
protected:
    // A two-second clip with one event at the given time.
    AnimationClip& ClipWithEvent(float eventTime)
    {
        // The speed curve is flat at 1, so its two keys serve only to make the clip two seconds
        // long. The tests that turn normalized times into seconds depend on that length.
        AnimationClip& clip = scene.MakeClip("Walk", 0, true);
        AddFloatCurve(clip, "", 0, "speed", {FlatKey(0.0f, 1.0f), FlatKey(2.0f, 1.0f)});
        AnimationEvent event;
        event.time = eventTime;
        event.functionName = "Step";
        // The event goes straight into the clip's own list, with no further call on the clip. A
        // playable learns of it when it is given the clip.
        clip.GetEvents().push_back(event);
        return clip;
    }
    // The id tells one frame from the next, while the step a playable advances by comes from the
    // two times.
    static FrameData Frame(uint32_t id, double last, double now)
    {
        FrameData frame;
        frame.m_FrameID = id;
        frame.m_LastTime = last;
        frame.m_Time = now;
        return frame;
    }
};

// Each step is the frame's time difference times the playable's speed: 0.25 seconds at speed 2
// gives 0.5. Sending frame 1 twice shows that the repeat moves neither the time nor the previous
// time.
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
    // The time that passed during the pause is not caught up. Frame 3 adds only its own 0.25 * 2
    // to the 0.5 held since frame 1, and that 0.5 becomes the previous time.
    playable.PrepareFrame(Frame(3, 0.5, 0.75), nullptr);
    EXPECT_EQ(playable.GetTime(), 1.0);
    EXPECT_EQ(playable.GetPreviousTime(), 0.5f);
}

// A refused value must leave all of the node's earlier state in place, so the time and clip speed
// are first set to values that a reset to zero would change.
TEST_F(ClipPlayable, TimesAndSpeedsThatAreNotFiniteAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    AnimationClipPlayable playable;
    playable.SetTime(0.5);
    ASSERT_TRUE(playable.SetClipSpeed(-1.0f));
    for (float bad : {nan, inf, -inf})
    {
        // A new capture for each value means that NaN and both infinities must each be reported,
        // and one message cannot stand in for another.
        LogCapture log;
        playable.SetTime(bad);
        // The previous time passed here is valid, but one bad argument refuses the pair as a
        // whole.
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
    // 1e300 is finite as a double but far beyond the largest float, about 3.4e38. The test
    // therefore covers a time that passes a finite check as a double and still cannot be kept as a
    // float.
    playable.PrepareFrame(Frame(7, 0.0, 1e300), nullptr);
    EXPECT_EQ(playable.GetTime(), 0.5);
}

// Covers a clip that is listed in the table but has no run-time data. Such a node counts as
// allocated yet not bound, and its output then depends on whether it writes defaults.
TEST_F(ClipPlayable, ItBindsOnlyToItsOwnEntryOfTheClipTableAndUnboundKeepsOrDefaults)
{
    AnimationClip& clip = ClipWithEvent(0.5f);
    AnimationClip& other = scene.MakeClip("Other", 0, true);
    kinetra::memory::KinetraAllocator alloc(kMemAnimation);
    const uint32_t types[] = {kinetra::kFloatType};
    kinetra::ValueArrayConstant* layout = kinetra::CreateValueArrayConstant(types, 1, alloc);
    kinetra::ValueArray* kept = kinetra::CreateValueArray(layout, alloc);
    // A value that nothing else in the test produces, so finding 7 in the output proves that it
    // came from the kept values.
    kept->m_FloatValues[0] = 7.0f;
    kinetra::animation::AnimationNodeState* state = kinetra::animation::CreateAnimationNodeState(*layout, alloc);
    AnimationPlayableClipBinding table[2];
    // The other clip comes first, so a lookup that took the first entry without comparing clips
    // would choose the wrong one.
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
    // With defaults on, an unbound node leaves the mask clear, which tells the reader of the state
    // that this value was not written. With defaults off, the second call copies the kept value
    // and sets the mask.
    playable.ProcessAnimation(constant, input, output);
    EXPECT_FALSE(state->m_ValuesMask->m_FloatValues[0]) << "writes defaults: nothing written";
    playable.m_WriteDefaultValues = false;
    playable.ProcessAnimation(constant, input, output);
    EXPECT_TRUE(state->m_ValuesMask->m_FloatValues[0]);
    EXPECT_EQ(state->m_Values->m_FloatValues[0], 7.0f) << "no defaults: the layer's kept values";

    playable.ClearBindings();
    EXPECT_FALSE(playable.IsAllocated()) << "the next allocation binds again";
    playable.DeallocateResources();
    // The node state and the value array were made from the layout, so the layout is destroyed
    // last.
    kinetra::animation::DestroyAnimationNodeState(state, alloc);
    kinetra::DestroyValueArray(kept, alloc);
    kinetra::DestroyValueArrayConstant(layout, alloc);
}

// Here the clip does have run-time data, because it passes through storage and is read into a
// second clip. Binding then succeeds, and curve values arrive through the index table of the
// clip's entry.
TEST_F(ClipPlayable, AClipReadWithItsRunTimeDataBindsAndSamplesThroughItsEntry)
{
    // The runtime fixture's clip: 7 curves, the fourth a constant 7.
    AnimationClip& clip = scene.MakeClip("Muscled", 0, false);
    AddPositionCurve(clip, "Hip", {FlatKey(0.0f, Vector3f(1, 2, 3))});
    // One generic binding for each of the seven curves, told apart by their attributes 100 to 106.
    for (uint32_t i = 0; i < 7; ++i)
    {
        VezodEngine::Animation::GenericBinding binding;
        binding.path = 0;
        binding.attribute = 100u + i;
        binding.classID = kAnimatorClassID;
        clip.GetBindingConstant().genericBindings.push_back(binding);
    }
    AnimationClip& read = scene.MakeClip("Read", 0, false);
    ASSERT_TRUE(ReadStored<false>(WithFixtureMuscleClip(clip), read));
    ASSERT_NE(read.GetRuntimeAsset(), nullptr);

    kinetra::memory::KinetraAllocator alloc(kMemAnimation);
    const uint32_t types[] = {kinetra::kFloatType, kinetra::kFloatType};
    kinetra::ValueArrayConstant* layout = kinetra::CreateValueArrayConstant(types, 2, alloc);
    kinetra::ValueArray* defaults = kinetra::CreateValueArray(layout, alloc);
    // The unbound float has a recognisable default, but the node itself must not mark it as
    // written.
    defaults->m_FloatValues[1] = -5.0f;
    kinetra::animation::AnimationNodeState* state = kinetra::animation::CreateAnimationNodeState(*layout, alloc);
    // Indexed by the float's place in the layout and holding a curve number: float 0 reads curve
    // 3, the constant 7, and -1 leaves float 1 unbound.
    int16_t floatIndex[2] = {3, -1};
    AnimationPlayableClipBinding entry;
    entry.m_Clip = &read;
    // Matches the clip's seven curves, so curve 3 lies within the bound count that the constant
    // asks to be used.
    entry.m_CurveCount = 7;
    entry.m_Bindings.m_FloatIndex = floatIndex;
    AnimationPlayableEvaluationConstant constant;
    constant.valuesConstant = layout;
    constant.defaultValues = defaults;
    constant.clipBindings = &entry;
    constant.clipCount = 1;
    constant.useBoundCurveCount = true;

    AnimationClipPlayable playable;
    playable.SetClip(&read);
    playable.AnimationPlayableAllocate(constant);
    ASSERT_TRUE(playable.IsBound());
    // The current time comes first and the previous time second. The curve that is read is
    // constant, so the result of 7 does not depend on either.
    ASSERT_TRUE(playable.SetClipTimes(0.5f, 0.25f));
    AnimationPlayableEvaluationOutput output;
    output.nodeState = state;
    playable.ProcessAnimation(constant, AnimationPlayableEvaluationInput(), output);
    EXPECT_EQ(state->m_Values->m_FloatValues[0], 7.0f);
    EXPECT_TRUE(state->m_ValuesMask->m_FloatValues[0]);
    EXPECT_FALSE(state->m_ValuesMask->m_FloatValues[1]) << "unbound and writing defaults: left to the frame end";

    playable.ClearBindings();
    EXPECT_FALSE(playable.IsBound());
    playable.DeallocateResources();
    kinetra::animation::DestroyAnimationNodeState(state, alloc);
    kinetra::DestroyValueArray(defaults, alloc);
    kinetra::DestroyValueArrayConstant(layout, alloc);
}

// The reported window runs from lastTime to time. Its start is moved only for message 1 with a
// previous time of 0 or 1. At 0.5 with the same message, or at 0 with messages 4 and 128, the
// previous time is reported unchanged.
TEST_F(ClipPlayable, EventWindowsOpenBeforeAnEnteredStatesFirstTime)
{
    struct Case
    {
        const char* name;
        float previous, time;
        int message;
        float lastTime, expectedTime;
    };
    // Floats from 1 to 2 lie 2^-23 apart, about 1.19e-7. Eight such steps are what 1 + 1e-6 rounds
    // to, which lets the test compare exactly.
    const float justAfterOne = 1.0f + 8.0f * std::ldexp(1.0f, -23);
    const Case cases[] = {
        {"entering at 0", 0.0f, 0.5f, 1, -1e-6f, 0.5f},
        {"entering at 1 second", 1.0f, 1.5f, 1, justAfterOne, 1.5f},
        {"entering elsewhere", 0.5f, 0.75f, 1, 0.5f, 0.75f},
        {"playing on", 0.0f, 0.5f, 4, 0.0f, 0.5f},
        {"no message yet", 0.0f, 0.5f, 128, 0.0f, 0.5f},
    };
    // The event sits at 0, outside the 0.5 to 0.75 window of one case, and a window is still
    // reported there. The node hands over the span to search and does not itself decide whether an
    // event lies inside.
    AnimationClip& clip = ClipWithEvent(0.0f);
    for (const Case& c : cases)
    {
        AnimationClipPlayable playable;
        playable.SetClip(&clip);
        ASSERT_TRUE(playable.SetClipTimes(c.time, c.previous));
        playable.SetStateMachineMessage(c.message);
        // With the clip speed left alone, the reported speed is just this multiplier.
        playable.m_StateInfo.speedMultiplier = 0.5f;
        dynamic_array<AnimationClipEventInfo> events(kMemTempAlloc);
        // The weight passed in is handed on unchanged in the clip info, so the caller must already
        // have worked it out.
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

// The Animators skip the event walk of their graphs until some clip may
// have held an event. Each way a clip gets events must end the skip; each
// case runs in a fresh process (the notice never goes back).
TEST_F(ClipPlayable, EveryWayAClipGetsEventsEndsTheSkippedEventWalk)
{
    // In this style the child process starts the test program again and runs this test up to the
    // statement under test. The flag must be set before the first EXPECT_EXIT.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AnimationEvent event;
    event.time = 0.5f;
    event.functionName = "Step";
    struct Case
    {
        const char* name;
        std::function<void(AnimationClip&)> give;
        bool heard;
    };
    // The in-place edits are each paired with the call after which the notice must be up:
    // ClipWasModified in one, SetClip in the other. Setting an empty list must not raise it, since
    // that would end the skip for nothing.
    const Case cases[] = {
        {"added at run time", [&](AnimationClip& clip) { clip.AddRuntimeEvent(event); }, true},
        {"set at run time", [&](AnimationClip& clip) { clip.SetRuntimeEvents({event}); }, true},
        {"edited in place, then modified",
         [&](AnimationClip& clip) {
             clip.GetEvents().push_back(event);
             clip.ClipWasModified(false);
         },
         true},
        {"edited in place, then given to a playable",
         [&](AnimationClip& clip) {
             clip.GetEvents().push_back(event);
             AnimationClipPlayable playable;
             playable.SetClip(&clip);
         },
         true},
        {"set to no events", [&](AnimationClip& clip) { clip.SetRuntimeEvents({}); }, false},
    };
    for (const Case& c : cases)
    {
        // The exit code carries the result out of the child: 0 when the notice was raised, 1 when
        // it was not, and 2 when it was already up before the clip received anything. No case
        // expects 2, so a child that starts with the notice raised fails whatever its case. _Exit
        // leaves at once, without running destructors.
        EXPECT_EXIT(
            {
                AnimationClip& clip = scene.MakeClip("Late", 0, true);
                if (AnimationClip::EventsMayExist())
                    std::_Exit(2);
                c.give(clip);
                std::_Exit(AnimationClip::EventsMayExist() ? 0 : 1);
            },
            ::testing::ExitedWithCode(c.heard ? 0 : 1), "")
            << c.name;
    }
}

// Playing backwards, the window runs down the clip: lastTime is 1.75 and time is 1.5, so the start
// of the window is the larger number. Whoever reads the window needs the negative speed to know
// its direction.
TEST_F(ClipPlayable, ABackwardClipReportsItsWindowFromTheEnd)
{
    AnimationClip& clip = ClipWithEvent(1.0f);
    AnimationClipPlayable playable;
    playable.SetClip(&clip);
    ASSERT_TRUE(playable.SetClipSpeed(-1.0f));
    // Clip times count upwards even at speed -1. These are 0.5 and 0.25 seconds into playback, and
    // the mirroring happens only when the window is reported.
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

// A clip's run-time data built in memory: dense curves at frames 0, 1 and 2
// seconds (curve 0 a float, curves 1 to 3 a position), the start and stop
// values of each curve, laid onto an Animator layout of two floats and a
// position whose entry binds float 0 and the position.
class ClipSampling : public ::testing::Test
{
protected:
    // Indexed by frame, then by curve. Curves 0 and 1 rise by 1 in the first second and by 3 in
    // the next, so reading the wrong segment shows. Curves 2 and 3 are flat and give y = 2 and z =
    // 3.
    static constexpr float kSamples[3][4] = {{0.0f, 1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 2.0f, 3.0f}};

    void SetUp() override
    {
        kinetratest::ClipDescription d;
        d.denseFrames = 3;
        d.denseCurves = 4;
        // One sample a second puts the three frames at 0, 1 and 2 seconds, matching the stop time
        // of 2.
        d.sampleRate = 1.0f;
        for (const auto& frame : kSamples)
            d.samples.insert(d.samples.end(), frame, frame + 4);
        m_Clip = kinetratest::BuildClip(d, m_Alloc);
        m_Blob.m_Clip.Set(m_Clip);
        m_Blob.m_StartTime = 0.0f;
        m_Blob.m_StopTime = 2.0f;
        // The additive and loop-blend cases need these ends: curve 0 goes from 0 to 4 and curve 1
        // from 1 to 5, while the flat curves have equal ends.
        for (int c = 0; c < 4; ++c)
        {
            m_Deltas[c].m_Start = kSamples[0][c];
            m_Deltas[c].m_Stop = kSamples[2][c];
        }
        m_Blob.m_ValueArrayCount = 4;
        m_Blob.m_ValueArrayDelta.Set(m_Deltas);
        const uint32_t types[] = {kinetra::kFloatType, kinetra::kFloatType, kinetra::kPositionType};
        m_Layout = kinetra::CreateValueArrayConstant(types, 3, m_Alloc);
        m_Unanimated = kinetra::CreateValueArray(m_Layout, m_Alloc);
        // Marks the float that no curve drives, so a test can tell that its value came from this
        // array.
        m_Unanimated->m_FloatValues[1] = 42.0f;
        m_State = kinetra::animation::CreateAnimationNodeState(*m_Layout, m_Alloc);
        m_Memory = kinetra::animation::CreateClipMemory(*m_Clip, 4, m_Alloc);
        m_Bindings.m_Bindings.m_FloatIndex = m_FloatIndex;
        m_Bindings.m_Bindings.m_PositionIndex = m_PositionIndex;
    }
    // Everything goes before what it was created from: the clip memory before the clip, and the
    // state and values before the layout.
    void TearDown() override
    {
        kinetra::animation::DestroyClipMemory(m_Memory, m_Alloc);
        kinetra::animation::DestroyAnimationNodeState(m_State, m_Alloc);
        kinetra::DestroyValueArray(m_Unanimated, m_Alloc);
        kinetra::DestroyValueArrayConstant(m_Layout, m_Alloc);
        kinetra::animation::DestroyClip(m_Clip, m_Alloc);
    }
    // Curve c at t seconds, interpolated here in double.
    static double Curve(int c, double t)
    {
        const int a = t >= 1.0 ? 1 : 0;
        return kSamples[a][c] + (kSamples[a + 1][c] - kSamples[a][c]) * (t - a);
    }

    kinetra::memory::KinetraAllocator m_Alloc{kMemAnimation};
    kinetra::animation::Clip* m_Clip = nullptr;
    kinetra::animation::ClipMuscleConstant m_Blob;
    kinetra::animation::ValueDelta m_Deltas[4];
    kinetra::ValueArrayConstant* m_Layout = nullptr;
    kinetra::ValueArray* m_Unanimated = nullptr;
    kinetra::animation::AnimationNodeState* m_State = nullptr;
    kinetra::animation::ClipMemory* m_Memory = nullptr;
    int16_t m_FloatIndex[2] = {0, -1};
    // A position names only its first curve and takes the next two as well, so 1 means x, y and z
    // from curves 1, 2 and 3.
    int16_t m_PositionIndex[1] = {1};
    AnimationPlayableClipBinding m_Bindings;
};
// Before C++17 a static constexpr member that is used by reference, as the range loop in SetUp
// does, needs this definition outside the class. From C++17 on it is redundant but still allowed.
constexpr float ClipSampling::kSamples[3][4];

TEST_F(ClipSampling, ABoundClipWritesItsCurvesAtTheStatesClipTime)
{
    struct Case
    {
        const char* name;
        float normalized;
        float speed;
        bool loop, loopBlend, additive, writeDefaults;
        double clipTime;  // seconds the curves are read at
    };
    // The normalized time is clamped or wrapped, mirrored for a negative speed, then multiplied by
    // the two-second length. So 1.7 clamps to 1 and reads at 2 seconds, 1.25 wraps to 0.25 and
    // reads at 0.5, -0.25 wraps to 0.75 and reads at 1.5, and 0.75 backward becomes 0.25 and reads
    // at 0.5.
    const Case cases[] = {
        {"forward", 0.25f, 1.0f, false, false, false, true, 0.5},
        {"past the end, not looping", 1.7f, 1.0f, false, false, false, true, 2.0},
        {"past the end, looping", 1.25f, 1.0f, true, false, false, true, 0.5},
        {"before the start, looping", -0.25f, 1.0f, true, false, false, true, 1.5},
        {"backward", 0.75f, -1.0f, false, false, false, true, 0.5},
        {"additive", 0.75f, 1.0f, false, false, true, true, 1.5},
        {"loop blend", 0.75f, 1.0f, true, true, false, false, 1.5},
    };
    for (const Case& c : cases)
    {
        m_Blob.m_LoopTime = c.loop;
        m_Blob.m_LoopBlend = c.loopBlend;
        AnimationClipPlayable::SampleGenericValues(m_Blob, m_Bindings, *m_Memory, c.normalized, 0.0f, c.speed, c.writeDefaults,
                                                   *m_Unanimated, c.additive, *m_Layout, *m_State);
        const kinetra::ValueArray& v = *m_State->m_Values;
        const kinetra::ValueArrayMask& m = *m_State->m_ValuesMask;
        double expected = Curve(0, c.clipTime);
        double x = Curve(1, c.clipTime);
        // An additive sample is the difference from the clip's start. At 1.5 seconds curve 0 gives
        // 2.5 - 0 and curve 1 gives 3.5 - 1, both 2.5, while the flat y becomes 0.
        if (c.additive)
        {
            expected -= Curve(0, 0.0);
            x -= Curve(1, 0.0);
        }
        if (c.loopBlend)
        {
            // The start-to-stop difference spread over the cycle.
            const double u = c.clipTime / 2.0;
            // At 1.5 seconds u is 0.75, so curve 0 becomes 2.5 - 4 * 0.75 = -0.5. At the end of
            // the cycle u would be 1 and the value would equal the start, which removes the jump
            // when the clip wraps.
            expected += (Curve(0, 0.0) - Curve(0, 2.0)) * u;
            x += (Curve(1, 0.0) - Curve(1, 2.0)) * u;
        }
        EXPECT_NEAR(v.m_FloatValues[0], expected, 1e-5) << c.name;
        EXPECT_NEAR(v.m_PositionValues[0].x, x, 1e-5) << c.name;
        EXPECT_NEAR(v.m_PositionValues[0].y, c.additive ? 0.0 : 2.0, 1e-5) << c.name;
        EXPECT_EQ(v.m_PositionValues[0].w, 0.0f) << c.name;
        EXPECT_TRUE(m.m_FloatValues[0]) << c.name;
        EXPECT_TRUE(m.m_PositionValues[0]) << c.name;
        // The unbound float: the unanimated source, written only without defaults.
        EXPECT_EQ(m.m_FloatValues[1], !c.writeDefaults) << c.name;
        if (!c.additive && !c.loopBlend)
        {
            // In these cases the mask is clear and the value is still 42. Readers must therefore
            // go by the mask, not by the value, to tell whether the clip wrote it.
            EXPECT_EQ(v.m_FloatValues[1], 42.0f) << c.name;
        }
    }
}

// The clip has curves 0 to 3, and an index must fit together with all the curves that its value
// needs. A position that fits only in part is dropped whole, not filled with the components that
// exist.
TEST_F(ClipSampling, BindingsPastTheSampledCurvesCountAsUnbound)
{
    m_FloatIndex[0] = 3;  // the last curve: still inside
    m_PositionIndex[0] = 2;  // x, y, z would need curves 2 to 4
    AnimationClipPlayable::SampleGenericValues(m_Blob, m_Bindings, *m_Memory, 0.5f, 0.0f, 1.0f, true, *m_Unanimated, true, *m_Layout,
                                               *m_State);
    EXPECT_TRUE(m_State->m_ValuesMask->m_FloatValues[0]);
    EXPECT_NEAR(m_State->m_Values->m_FloatValues[0], 0.0, 1e-6) << "curve 3 is flat, less its start";
    EXPECT_FALSE(m_State->m_ValuesMask->m_PositionValues[0]);
    // The largest int16_t, far past the four curves. With defaults off and additive off, the float
    // takes the unanimated value, just as it would with an index of -1.
    m_FloatIndex[0] = 32767;
    AnimationClipPlayable::SampleGenericValues(m_Blob, m_Bindings, *m_Memory, 0.5f, 0.0f, 1.0f, false, *m_Unanimated, false, *m_Layout,
                                               *m_State);
    EXPECT_EQ(m_State->m_Values->m_FloatValues[0], m_Unanimated->m_FloatValues[0]);
}
}  // namespace
