// What scripts may do to an Animator while it runs: destroy it or its game
// object from inside each of its callbacks, give it another avatar in the
// middle of a frame, play back what was never recorded. Each gets its result
// or its message, and the frame goes on for the others.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Animator/Assets/AnimatorController.h"
#include "Runtime/Animator/Assets/Avatar.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Tests/Animator/Support/AnimatorTestFixture.h"
#include "Tests/Support/LogCapture.h"

using namespace animatortest;
using namespace VezodEngine::Animation;

namespace
{
// The values index kCallbackNames, so both must keep the same order: kMove is 0, kIK is 1. A new
// value also needs a case in both switches below, or no hook is set for it.
enum Callback
{
    kMove,
    kIK
};

// SetUpScene can run several times within one test, overwriting the pointers below. A test that
// loops therefore destroys rig and other and empties m_Rigs before the next round.
class AnimatorBadInputTest : public AnimatorTest
{
protected:
    // A humanoid walking with the probe on it, and
    // a generic walker beside it in the same batch.
    void SetUpScene()
    {
        Avatar* avatar = nullptr;
        rig = &Humanoid(avatar);
        humanAvatar = avatar;
        AnimationClip& walk = Walk("Walk", 1.0f, true);
        AnimatorController& controller =
            MakeLayeredController(scene, "clip 1\nstate Walk\n  tree 0\n    leaf 0\n  end\ndefault Walk\n", {&walk}, {true});
        animator = &AddAnimator(*rig, &controller, avatar);
        animator->SetApplyRootMotion(true);
        probe = &AddProbe(*rig, true, true, false);

        other = &Object("Other");
        // Starts at x = 0, so its local x later reads directly as the distance the slide clip has
        // moved it: 0.02 a frame in the checks below.
        hip = &Object("Hip", other, Vector3f(0, 1, 0));
        AnimationClip& slide = Clip("Slide", {{0, 1}, {1, 1}, {0, 0}}, {}, {TransformCurve("Hip", kBindTransformPosition)});
        AddAnimator(*other, &OneClip(slide));
    }
    // The action runs at the callback's first call only.
    void On(Callback callback, const std::function<void()>& action)
    {
        // The count restarts here and goes on rising after the action has run, so a test can tell
        // that the callback was reached at all. Call this after SetUpScene, which creates the
        // probe.
        called = 0;
        // The action is captured by value because the probe keeps this function long after the
        // argument of On is gone. The count goes up before the action runs, so a callback
        // re-entered from inside the action finds 1 and does not repeat it.
        const std::function<void()> once = [this, action]() {
            if (called++ == 0)
                action();
        };
        switch (callback)
        {
            case kMove: probe->onMove = once; break;
            case kIK: probe->onIK = [once](int) { once(); }; break;
        }
    }

    Vezod::GameObject* rig = nullptr;
    Avatar* humanAvatar = nullptr;
    Animator* animator = nullptr;
    AnimatorProbe* probe = nullptr;
    int called = 0;
    Vezod::GameObject* other = nullptr;
    Vezod::GameObject* hip = nullptr;
};

const char* const kCallbackNames[] = {"OnAnimatorMove", "OnAnimatorIK"};

TEST_F(AnimatorBadInputTest, DestroyingImmediatelyInsideACallbackIsRefusedAndTheFrameGoesOn)
{
    // Four rounds: both callbacks, each destroying first the Animator alone and then its whole
    // game object.
    for (Callback callback : {kMove, kIK})
        for (bool wholeObject : {false, true})
        {
            SetUpScene();
            // Taken before the frame, because an ID can still be looked up if the object is gone,
            // while the pointer could not be used.
            const int animatorID = animator->GetInstanceID();
            const int rigID = rig->GetInstanceID();
            On(callback, [&, wholeObject]() {
                if (wholeObject)
                    DestroyObjectHighLevel(rig);
                else
                    DestroyObjectHighLevel(animator);
            });
            LogCapture log;
            scene.RunDirectorFrame();
            const std::string what = std::string(kCallbackNames[callback]) + (wholeObject ? ", the game object" : ", the Animator");
            // Without this check a callback that never fired would look like a destruction that
            // was refused.
            ASSERT_GT(called, 0) << what;
            EXPECT_TRUE(log.Contains("immediately is not permitted")) << what;
            // Fatal on purpose: the animator pointer is used just after, which is valid only if
            // the object still exists.
            ASSERT_NE(nullptr, ::Object::IDToPointer(animatorID)) << what;
            ASSERT_NE(nullptr, ::Object::IDToPointer(rigID)) << what;
            EXPECT_TRUE(animator->IsInitialized()) << what;
            // The walker beside it had its whole frame.
            EXPECT_NEAR(0.02f, T(*hip).GetLocalPosition().x, 1e-5f) << what;
            // The hooks are emptied first, so that tearing down the rig cannot run this round's
            // action.
            probe->onMove = nullptr;
            probe->onIK = nullptr;
            scene.Destroy(*rig);
            m_Rigs.clear();
            scene.Destroy(*other);
        }
}

TEST_F(AnimatorBadInputTest, DestroyingLaterFromACallbackTakesTheAnimatorOutBeforeTheNextFrame)
{
    DelayedCallManager* delayed = static_cast<DelayedCallManager*>(::Object::Produce(kDelayedCallManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The test installs its own manager and calls Update by hand, so it decides at which point the
    // queued destruction happens.
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, delayed);
    for (Callback callback : {kMove, kIK})
        for (bool wholeObject : {false, true})
        {
            SetUpScene();
            const int animatorID = animator->GetInstanceID();
            const int rigID = rig->GetInstanceID();
            // The cast gives both branches one type, since a GameObject pointer and an Animator
            // pointer do not convert to each other. Even with a delay of 0 the object must outlive
            // the frame and go only in Update.
            On(callback, [&, wholeObject]() { DestroyObjectDelayed(wholeObject ? static_cast<::Object*>(rig) : animator, 0.0f); });
            LogCapture log;
            scene.RunDirectorFrame();
            ASSERT_GT(called, 0) << kCallbackNames[callback];
            EXPECT_TRUE(log.Errors().empty()) << kCallbackNames[callback];
            ASSERT_NE(nullptr, ::Object::IDToPointer(animatorID)) << "nothing goes inside the pass";
            delayed->Update(DelayedCallManager::kDelayedCallFrame);
            const std::string what = std::string(kCallbackNames[callback]) + (wholeObject ? ", the game object" : ", the Animator");
            EXPECT_EQ(nullptr, ::Object::IDToPointer(animatorID)) << what;
            // Destroying the component leaves its game object alive; destroying the game object
            // takes the Animator along with it.
            EXPECT_EQ(wholeObject, ::Object::IDToPointer(rigID) == nullptr) << what;
            // The walker beside it goes on without the one that went.
            scene.RunDirectorFrame();
            // Two frames at 0.02 each: the one with the callback and the one after the removal.
            EXPECT_NEAR(0.04f, T(*hip).GetLocalPosition().x, 1e-5f) << what;
            // With wholeObject the rig is already gone and its pointer dangles, so only the other
            // case destroys it here.
            if (!wholeObject)
                scene.Destroy(*rig);
            m_Rigs.clear();
            scene.Destroy(*other);
        }
    // Taken out of the context before it is destroyed, so the context never points to a dead
    // manager.
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
    DestroySingleObject(delayed);
}

TEST_F(AnimatorBadInputTest, AnAvatarChangedMidFrameTakesEffectWithoutBreakingThePasses)
{
    for (Callback callback : {kMove, kIK})
    {
        SetUpScene();
        // Generic in the callback, humanoid again in the next frame's.
        bool human = true;
        int swaps = 0;
        // Unlike the actions passed to On, this runs at every call. With one move callback a
        // frame, human reads false, true, false, true over the four frames.
        const auto swap = [&]() {
            ++swaps;
            human = !human;
            animator->SetAvatar(human ? humanAvatar : nullptr);
        };
        switch (callback)
        {
            case kMove: probe->onMove = swap; break;
            case kIK: probe->onIK = [swap](int) { swap(); }; break;
        }
        for (int frame = 0; frame < 4; ++frame)
        {
            LogCapture log;
            scene.RunDirectorFrame();
            EXPECT_TRUE(log.Errors().empty()) << kCallbackNames[callback] << " frame " << frame;
            ASSERT_TRUE(animator->IsInitialized()) << kCallbackNames[callback];
            // Compared right after the frame, so a swap made inside a callback must show by the
            // end of that same frame.
            EXPECT_EQ(human, animator->IsHuman()) << kCallbackNames[callback] << " frame " << frame;
        }
        // A generic avatar hears no OnAnimatorIK: that one swaps once only.
        EXPECT_GE(swaps, callback == kIK ? 1 : 2) << kCallbackNames[callback];
        // Four frames at 0.02 each: the swaps next to it cost the walker none of them.
        EXPECT_NEAR(0.08f, T(*hip).GetLocalPosition().x, 1e-5f) << kCallbackNames[callback];
        // Both hooks refer to human and swaps, which end with this round, so they must not outlive
        // it.
        probe->onMove = nullptr;
        probe->onIK = nullptr;
        scene.Destroy(*rig);
        m_Rigs.clear();
        scene.Destroy(*other);
    }
}

TEST_F(AnimatorBadInputTest, PlayingBackWithoutARecordingLeavesThePoseWhereItIs)
{
    SetUpScene();
    // Without a script taking it, the root motion moves the rig.
    probe->Handle(false, false, false);
    scene.RunDirectorFrame();
    scene.RunDirectorFrame();
    // The rig has to have left its start, or the later comparison could not tell a held pose from
    // one reset to the origin.
    ASSERT_GT(T(*rig).GetPosition().x, 0.0f);
    const Vector3f before = T(*rig).GetPosition();
    animator->StartPlayback();
    // Playback mode is entered even with nothing recorded; the start and stop times then both read
    // -1.
    EXPECT_EQ(Animator::kRecorderPlayback, animator->GetRecorderMode());
    EXPECT_EQ(-1.0f, animator->GetRecorderStartTime());
    EXPECT_EQ(-1.0f, animator->GetRecorderStopTime());
    animator->SetPlaybackTime(0.5f);
    EXPECT_EQ(0.0f, animator->GetPlaybackTime()) << "no frame to play: time 0";
    for (int frame = 0; frame < 3; ++frame)
        scene.RunDirectorFrame();
    // Exact equality, since three frames in playback must not move the rig at all, though root
    // motion moved it before.
    EXPECT_EQ(before, T(*rig).GetPosition());
    animator->StopPlayback();
    scene.RunDirectorFrame();
    EXPECT_GT(T(*rig).GetPosition().x, before.x) << "offline again, it walks";
}
}  // namespace
