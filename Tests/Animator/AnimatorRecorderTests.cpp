// The recorder: its ring of at most 10,000 frames and its unbounded form,
// the frame played for a time, recording without a start, and an Animator
// recorded and played back, with the modes' refusals and the speed's rules.
#include <gtest/gtest.h>

#include <limits>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Animator/Animator/AvatarPlayback.h"
#include "Runtime/Animator/Assets/AnimatorController.h"
#include "Tests/Animator/Support/AnimatorTestFixture.h"
#include "Tests/Support/LogCapture.h"

using namespace animatortest;
using namespace VezodEngine::Animation;

namespace
{
// Writes the frame's index into the root's x, so a test can tell from x which frame it was given.
// One AvatarMemory serves all the frames, so the recorder has to copy it: keeping the pointer
// would make each frame read as the last one.
void Record(AvatarPlayback& recorder, int frames, float step)
{
    kinetra::animation::AvatarMemory memory;
    for (int i = 0; i < frames; ++i)
    {
        memory.m_AvatarX.t.x = float(i);
        recorder.RecordFrame(step, &memory, nullptr);
    }
}

TEST(AvatarPlaybackTest, ARingKeepsAtMostTenThousandFramesAndOverwritesTheOldest)
{
    AvatarPlayback recorder(kMemAnimation);
    {
        LogCapture log;
        // Asking for more than the limit is not refused: the ring is cut to 10,000 frames and a
        // warning says so.
        recorder.Init(20000);
        EXPECT_TRUE(log.Contains("Could not allocate requested frameCount for Animator Recording. 10000 frames where allocated."));
    }
    EXPECT_EQ(10000, recorder.GetFrameCount());
    // Fills the ring exactly without wrapping. The first frame stands at time 0 whatever its step,
    // so the start is still index 0 at 0.0.
    Record(recorder, 10000, 0.1f);
    EXPECT_EQ(0, recorder.GetStartIndex());
    EXPECT_EQ(9999, recorder.GetStopIndex());
    EXPECT_EQ(0.0f, recorder.StartTime());
    // The 10,001st frame takes the first one's place and moves the start on.
    kinetra::animation::AvatarMemory memory;
    memory.m_AvatarX.t.x = 10000.0f;
    recorder.RecordFrame(0.1f, &memory, nullptr);
    // The ring has wrapped: the newest frame sits in slot 0 and the oldest is now in slot 1, so
    // the stop index is below the start index.
    EXPECT_EQ(1, recorder.GetStartIndex());
    EXPECT_EQ(0, recorder.GetStopIndex());
    EXPECT_EQ(10000u, recorder.GetFrameSlots());
    // Frame times add each step to the previous frame's time, in float.
    float stop = 0.0f;
    // After the first frame at 0, the other 10,000 each add a step. The sum is repeated here
    // instead of multiplying, because 10000 * 0.1f rounds differently and the comparison below is
    // exact.
    for (int i = 0; i < 10000; ++i)
        stop += 0.1f;
    EXPECT_EQ(stop, recorder.StopTime());
    EXPECT_EQ(0.1f, recorder.StartTime());
}

TEST(AvatarPlaybackTest, ZeroFramesRecordWithoutALimit)
{
    AvatarPlayback recorder(kMemAnimation);
    recorder.Init(0);
    // The frame count is the limit asked for, so it stays 0 here, while GetFrameSlots tells how
    // many frames are held.
    EXPECT_EQ(0, recorder.GetFrameCount());
    // 12,000 is more than the ring's limit of 10,000, so a cap still in force would show.
    Record(recorder, 12000, 0.01f);
    EXPECT_EQ(12000u, recorder.GetFrameSlots());
    EXPECT_EQ(0, recorder.GetStartIndex());
    EXPECT_EQ(11999, recorder.GetStopIndex());
    // The - 1 turns "greater than" into "at least": a full AvatarMemory for each frame.
    EXPECT_GT(recorder.GetMemorySize(), 12000u * sizeof(kinetra::animation::AvatarMemory) - 1);
}

TEST(AvatarPlaybackTest, PlayingATimeGivesTheLastFrameNotAfterIt)
{
    AvatarPlayback recorder(kMemAnimation);
    recorder.Init(4);
    // Six frames a quarter second apart in a ring of four: times 0.5 to 1.25 remain.
    Record(recorder, 6, 0.25f);
    struct Case
    {
        float time;
        float frameTime;
        float x;
    };
    // Frames 2 to 5 remain. 1.24 gives frame 4 at 1.0 although frame 5 at 1.25 is nearer, so the
    // choice goes backwards and not to the nearest. Times outside the range get the end frames: -1
    // the oldest, 7 the newest.
    const Case cases[] = {{-1.0f, 0.5f, 2}, {0.5f, 0.5f, 2}, {0.6f, 0.5f, 2}, {1.0f, 1.0f, 4}, {1.24f, 1.0f, 4}, {7.0f, 1.25f, 5}};
    for (const Case& c : cases)
    {
        kinetra::animation::AvatarMemory* avatar = nullptr;
        kinetra::animation::ControllerMemory* controller = nullptr;
        EXPECT_NEAR(recorder.PlayFrame(c.time, avatar, controller), c.frameTime, 1e-5f) << c.time;
        ASSERT_NE(nullptr, avatar);
        EXPECT_EQ(c.x, avatar->m_AvatarX.t.x) << c.time;
        // The cursor takes the time of the frame found, not the time asked for: 1.24 leaves it at
        // 1.0.
        EXPECT_NEAR(recorder.CursorTime(), c.frameTime, 1e-5f);
    }
}

TEST(AvatarPlaybackTest, NothingRecordedGivesNothingAndAnUnstartedRecorderWarns)
{
    AvatarPlayback recorder(kMemAnimation);
    kinetra::animation::AvatarMemory* avatar = nullptr;
    kinetra::animation::ControllerMemory* controller = nullptr;
    EXPECT_EQ(0.0f, recorder.PlayFrame(1.0f, avatar, controller));
    EXPECT_EQ(nullptr, avatar);
    // -1 stands for no cursor, since 0 is a valid frame time.
    EXPECT_EQ(-1.0f, recorder.CursorTime());
    LogCapture log;
    kinetra::animation::AvatarMemory memory;
    // Init has not been called, so there is no room for a frame: it is dropped with a warning and
    // the recorder stays empty.
    recorder.RecordFrame(0.1f, &memory, nullptr);
    EXPECT_TRUE(log.Contains("Could not record Animator. Frame allocation has failed."));
    EXPECT_EQ(0u, recorder.GetFrameSlots());
}

class AnimatorRecorderTest : public AnimatorTest
{
protected:
    void SetUp() override
    {
        root = &Object("Walker");
        animator = &AddAnimator(*root, &OneClip(Walk("Walk", 2.0f, false)));
        // Without root motion the Transform would stay at the origin, and the tests that tell the
        // frame played by the root's x would have nothing to compare.
        animator->SetApplyRootMotion(true);
    }
    Vezod::GameObject* root = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorRecorderTest, ARecordedWalkPlaysBackAtTheRecordedTimes)
{
    animator->StartRecording(0);
    ASSERT_EQ(Animator::kRecorderRecord, animator->GetRecorderMode());
    std::vector<float> positions;
    for (int frame = 0; frame < 25; ++frame)
    {
        scene.RunDirectorFrame();
        positions.push_back(T(*root).GetPosition().x);
    }
    animator->StopRecording();
    EXPECT_EQ(0.0f, animator->GetRecorderStartTime());
    // 25 frames with the first at 0 make 24 steps of 0.02 s: 0.48, not 0.5.
    EXPECT_NEAR(animator->GetRecorderStopTime(), 0.48f, 1e-5f);
    animator->StartPlayback();
    ASSERT_EQ(Animator::kRecorderPlayback, animator->GetRecorderMode());
    // Frame 10 (recorded 0.2 s after the first) replayed: the Transform
    // stands where it stood then, whatever time runs meanwhile.
    animator->SetPlaybackTime(0.2f);
    EXPECT_EQ(0.2f, animator->GetPlaybackTime());
    scene.RunDirectorFrame();
    EXPECT_NEAR(T(*root).GetPosition().x, positions[10], 1e-4f);
    // A second frame without a new playback time: game time goes on, but the walker must not.
    scene.RunDirectorFrame();
    EXPECT_NEAR(T(*root).GetPosition().x, positions[10], 1e-4f);
    animator->SetPlaybackTime(0.0f);
    scene.RunDirectorFrame();
    EXPECT_NEAR(T(*root).GetPosition().x, positions[0], 1e-4f);
    animator->StopPlayback();
    EXPECT_EQ(-1.0f, animator->GetPlaybackTime());
}

TEST_F(AnimatorRecorderTest, ModesRefuseEachOther)
{
    animator->StartRecording(10);
    animator->StartPlayback();
    EXPECT_EQ(Animator::kRecorderRecord, animator->GetRecorderMode()) << "no playback while recording";
    animator->SetPlaybackTime(0.5f);
    // The time set while recording is ignored, and -1 is what an Animator that is not playing back
    // reports.
    EXPECT_EQ(-1.0f, animator->GetPlaybackTime());
    animator->StopRecording();
    animator->StartPlayback();
    animator->StartRecording(10);
    EXPECT_EQ(Animator::kRecorderPlayback, animator->GetRecorderMode()) << "no recording while playing back";
    // Playing back with nothing in range falls back to no step.
    animator->SetPlaybackTime(3.0f);
    animator->SetSpeed(-2.0f);
    EXPECT_EQ(-2.0f, animator->GetSpeed());
    EXPECT_TRUE(animator->IsPlayingBack());
    // The -2 was kept only because playback can run backwards. Leaving playback applies the
    // ordinary rule again, which has no negative speeds.
    animator->StopPlayback();
    EXPECT_EQ(0.0f, animator->GetSpeed()) << "a negative speed ends with the playback";
}

TEST_F(AnimatorRecorderTest, SpeedsOfflineAndNotANumber)
{
    struct Case
    {
        float speed;
        float expected;
        bool warns;
    };
    // Neither recording nor playing back, a negative speed becomes 0 in silence, while NaN and
    // infinity become 0 with a warning.
    const Case cases[] = {{1.5f, 1.5f, false},
                          {-1.0f, 0.0f, false},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f, true},
                          {std::numeric_limits<float>::infinity(), 0.0f, true}};
    for (const Case& c : cases)
    {
        // A new capture for each case, so a warning from an earlier speed cannot count for a later
        // one.
        LogCapture log;
        animator->SetSpeed(c.speed);
        EXPECT_EQ(c.expected, animator->GetSpeed()) << c.speed;
        EXPECT_EQ(c.warns, log.Contains("Animator.speed")) << c.speed;
        // The controller's input must hold the corrected value too, not just the getter.
        EXPECT_EQ(c.expected, animator->GetControllerInput()->m_Speed);
    }
    // A stopped Animator keeps its pose; a NaN never reaches the pose.
    for (int frame = 0; frame < 3; ++frame)
        scene.RunDirectorFrame();
    EXPECT_FALSE(std::isnan(T(*root).GetPosition().x));
    // No frame ran before the last case had set the speed to 0, so the walker has never left the
    // origin.
    EXPECT_EQ(0.0f, T(*root).GetPosition().x);
}

TEST_F(AnimatorRecorderTest, ANegativeSpeedWhileRecordingRewindsThroughTheRecording)
{
    animator->StartRecording(0);
    std::vector<float> positions;
    for (int frame = 0; frame < 20; ++frame)
    {
        scene.RunDirectorFrame();
        positions.push_back(T(*root).GetPosition().x);
    }
    // While recording, a negative speed is not cut to 0 as it is otherwise: it switches the
    // Animator to playing its own recording backwards.
    animator->SetSpeed(-1.0f);
    EXPECT_TRUE(animator->IsAutoPlayingBack());
    for (int frame = 0; frame < 5; ++frame)
        scene.RunDirectorFrame();
    // Five frames back from the last recorded one.
    EXPECT_NEAR(T(*root).GetPosition().x, positions[14], 1e-4f);
}
}  // namespace
