// Root motion and target matching: the clip's motion summed over frames and
// loops against its analytic walk, a script's "OnAnimatorMove" and a body's
// built-in motion taking the move over, the match windows, refused targets,
// and a humanoid's root reaching its match target.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Animator/Assets/AnimatorController.h"
#include "Runtime/Animator/Assets/Avatar.h"
#include "Tests/Animator/Support/AnimatorTestFixture.h"
#include "Tests/Animator/Support/HumanoidRig.h"

using namespace animatortest;
using namespace VezodEngine::Animation;

namespace
{
class AnimatorRootMotionTest : public AnimatorTest
{
};

TEST_F(AnimatorRootMotionTest, SummedRootMotionFollowsTheClipsWalkAcrossLoops)
{
    // Two units a second along x; frames of 0.02 s, some runs crossing the
    // clip's one-second loop once or twice.
    for (int frames : {10, 49, 50, 51, 120})
    {
        Vezod::GameObject& root = Object("Walker");
        Animator& animator = AddAnimator(root, &OneClip(Walk("Walk", 2.0f, false)));
        animator.SetApplyRootMotion(true);
        float summed = 0.0f;
        for (int frame = 0; frame < frames; ++frame)
        {
            scene.RunDirectorFrame();
            summed += animator.GetDeltaPosition().x;
            ASSERT_NEAR(animator.GetVelocity().x, 2.0f, 1e-3f) << "frame " << frame;
        }
        const float analytic = 2.0f * 0.02f * float(frames);
        EXPECT_NEAR(summed, analytic, 2e-4f) << frames << " frames";
        EXPECT_NEAR(T(root).GetPosition().x, analytic, 2e-4f) << frames << " frames";
        EXPECT_NEAR(animator.GetAvatarPosition().x, analytic, 2e-4f);
    }
}

TEST_F(AnimatorRootMotionTest, WithoutApplyingRootMotionTheTransformStays)
{
    Vezod::GameObject& root = Object("Walker");
    Animator& animator = AddAnimator(root, &OneClip(Walk("Walk", 2.0f, false)));
    for (int frame = 0; frame < 10; ++frame)
        scene.RunDirectorFrame();
    EXPECT_NEAR(animator.GetDeltaPosition().x, 0.04f, 1e-4f);
    EXPECT_EQ(0.0f, T(root).GetPosition().x);
}

TEST_F(AnimatorRootMotionTest, AScriptsOnAnimatorMoveReplacesBuiltinRootMotion)
{
    Vezod::GameObject& root = Object("Walker");
    Animator& animator = AddAnimator(root, &OneClip(Walk("Walk", 2.0f, false)));
    animator.SetApplyRootMotion(true);
    AnimatorProbe& probe = AddProbe(root, true, false, false);
    // The script moves the object half the way up instead.
    probe.onMove = [&]() { T(root).SetPosition(T(root).GetPosition() + Vector3f(0, animator.GetDeltaPosition().x * 0.5f, 0)); };
    for (int frame = 0; frame < 10; ++frame)
        scene.RunDirectorFrame();
    EXPECT_EQ(10, probe.moves);
    EXPECT_NEAR(T(root).GetPosition().x, 0.0f, 1e-6f);
    EXPECT_NEAR(T(root).GetPosition().y, 0.2f, 1e-4f);
    // What the script did is where the avatar stands.
    EXPECT_NEAR(animator.GetAvatarPosition().y, 0.2f, 1e-4f);
}

TEST_F(AnimatorRootMotionTest, ABodyThatAppliesTheBuiltinMotionLeavesTheTransformToItself)
{
    Vezod::GameObject& root = Object("Walker");
    Animator& animator = AddAnimator(root, &OneClip(Walk("Walk", 2.0f, false)));
    animator.SetApplyRootMotion(true);
    AnimatorProbe& body = AddProbe(root, false, false, true);
    scene.RunDirectorFrame();
    scene.RunDirectorFrame();
    ASSERT_EQ(2u, body.builtin.size());
    EXPECT_NEAR(body.builtin[1].deltaPosition.x, 0.04f, 1e-4f);
    EXPECT_NEAR(body.builtin[1].targetRotation.w, 1.0f, 1e-6f);
    EXPECT_EQ(0.0f, T(root).GetPosition().x);
    // Outside the move step the built-in motion does nothing.
    animator.ApplyBuiltinRootMotion();
    EXPECT_EQ(2u, body.builtin.size());
}

// ---------------------------------------------------------------------------
// Target matching

class TargetMatchTest : public AnimatorTest
{
protected:
    // An Animator on the walk, its layer-0 state put at a normalized time.
    Animator& At(float normalizedTime, bool loop = true)
    {
        Vezod::GameObject& root = Object("Walker");
        AnimatorController& controller = OneClip(Walk("Walk", 1.0f, false));
        if (!loop)
        {
            // The controller's own copy of its blob: the state loops no more.
            kinetra::animation::ControllerConstant* constant = const_cast<kinetra::animation::ControllerConstant*>(controller.GetAsset());
            const_cast<kinetra::statemachine::StateConstant&>(constant->m_StateMachineArray.Get()[0].Get()->State(0)).m_Loop = false;
        }
        Animator& animator = AddAnimator(root, &controller);
        animator.GetControllerPlayable()->GetStateMachineMemory(0)->m_CurrentStatePreviousTime = normalizedTime;
        return animator;
    }
};

TEST_F(TargetMatchTest, TheMatchWindowFollowsTheStatesTime)
{
    struct Case
    {
        float now;
        bool loop;
        float start, target;
        bool taken;
        float expectedStart, expectedEnd;
    };
    const Case cases[] = {
        {1.7f, true, 0.2f, 0.5f, true, 2.2f, 2.5f},  // the window passed in this cycle: the next one
        {1.3f, true, 0.2f, 0.5f, true, 1.3f, 1.5f},  // inside the window: from now
        {1.1f, true, 0.2f, 0.5f, true, 1.2f, 1.5f},  // before it: as asked in this cycle
        {0.8f, false, 0.2f, 0.5f, false, 0, 0},      // a state that does not loop cannot wait for the next cycle
        {0.1f, false, 0.2f, 0.5f, true, 0.2f, 0.5f},
    };
    for (const Case& c : cases)
    {
        Animator& animator = At(c.now, c.loop);
        animator.MatchTarget(Vector3f(1, 0, 0), Quaternionf(0, 0, 0, 1), 0, MatchTargetWeightMask(), c.start, c.target);
        EXPECT_EQ(c.taken, animator.IsMatchingTarget()) << "now " << c.now;
        if (!c.taken)
            continue;
        EXPECT_NEAR(animator.GetMatchStartTime(), c.expectedStart, 1e-5f) << "now " << c.now;
        EXPECT_NEAR(animator.GetAvatarDataSet().m_AvatarInput->m_TargetTime, c.expectedEnd, 1e-5f) << "now " << c.now;
        EXPECT_TRUE(animator.IsInMatchTargetState());
    }
}

TEST_F(TargetMatchTest, TargetsOutsideTheBodyPartsAndASecondMatchAreIgnored)
{
    for (int target : {6, -1, 1000})
    {
        Animator& animator = At(0.0f);
        animator.MatchTarget(Vector3f(1, 0, 0), Quaternionf(0, 0, 0, 1), target, MatchTargetWeightMask(), 0.1f, 0.5f);
        EXPECT_FALSE(animator.IsMatchingTarget()) << target;
        animator.SetTarget(target, 0.5f);
        EXPECT_EQ(0, animator.GetAvatarDataSet().m_AvatarInput->m_TargetIndex) << target;
    }
    Animator& animator = At(0.0f);
    animator.MatchTarget(Vector3f(1, 0, 0), Quaternionf(0, 0, 0, 1), 3, MatchTargetWeightMask(), 0.1f, 0.5f);
    animator.MatchTarget(Vector3f(2, 0, 0), Quaternionf(0, 0, 0, 1), 1, MatchTargetWeightMask(), 0.2f, 0.6f);
    EXPECT_NEAR(animator.GetMatchStartTime(), 0.1f, 1e-6f);
    EXPECT_EQ(3, animator.GetAvatarDataSet().m_AvatarInput->m_TargetIndex);
    // Cancelled, a new one is taken.
    animator.InterruptMatchTarget(false);
    EXPECT_FALSE(animator.IsMatchingTarget());
    animator.MatchTarget(Vector3f(2, 0, 0), Quaternionf(0, 0, 0, 0), 1, MatchTargetWeightMask(), 0.2f, 0.6f);
    EXPECT_TRUE(animator.IsMatchingTarget());
}

TEST_F(TargetMatchTest, AHumanoidsRootReachesTheMatchAtTheTargetTime)
{
    Avatar* avatar = nullptr;
    Vezod::GameObject& rig = Humanoid(avatar);
    Animator& animator = AddAnimator(rig, &OneClip(Walk("Walk", 1.0f, true)), avatar);
    animator.SetApplyRootMotion(true);
    scene.RunDirectorFrame();
    const Vector3f target(0.4f, 0.0f, 0.3f);
    animator.MatchTarget(target, Quaternionf(0, 0, 0, 1), 0, MatchTargetWeightMask(Vector3f(1, 0, 1), 0.0f), 0.0f, 0.5f);
    ASSERT_TRUE(animator.IsMatchingTarget());
    int frames = 0;
    while (animator.IsMatchingTarget() && frames < 100)
    {
        scene.RunDirectorFrame();
        ++frames;
    }
    EXPECT_FALSE(animator.IsMatchingTarget());
    // The last correction leaves the clip's own motion of the frames that
    // remain to bring the root there: it stands on the target at the target
    // time.
    const auto now = [&]() { return animator.GetControllerPlayable()->GetStateMachineMemory(0)->m_CurrentStatePreviousTime; };
    while (now() < 0.5f - 1e-4f && frames < 100)
    {
        scene.RunDirectorFrame();
        ++frames;
    }
    EXPECT_NEAR(now(), 0.5f, 1e-4f);
    EXPECT_NEAR(T(rig).GetPosition().x, target.x, 1e-4f);
    EXPECT_NEAR(T(rig).GetPosition().z, target.z, 1e-4f);
}

TEST_F(TargetMatchTest, InterruptingWithCompletionSnapsOnTheNextPass)
{
    Avatar* avatar = nullptr;
    Vezod::GameObject& rig = Humanoid(avatar);
    Animator& animator = AddAnimator(rig, &OneClip(Walk("Walk", 1.0f, true)), avatar);
    animator.SetApplyRootMotion(true);
    scene.RunDirectorFrame();
    const Vector3f target(-0.25f, 0.0f, 0.6f);
    animator.MatchTarget(target, Quaternionf(0, 0, 0, 1), 0, MatchTargetWeightMask(Vector3f(1, 0, 1), 0.0f), 0.0f, 0.9f);
    animator.InterruptMatchTarget(true);
    scene.RunDirectorFrame();
    EXPECT_FALSE(animator.IsMatchingTarget());
    EXPECT_FALSE(animator.GetMatchComplete());
    EXPECT_NEAR(T(rig).GetPosition().x, target.x, 1e-4f);
    EXPECT_NEAR(T(rig).GetPosition().z, target.z, 1e-4f);
}
}  // namespace
