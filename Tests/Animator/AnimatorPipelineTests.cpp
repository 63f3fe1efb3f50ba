// The batched update: the stages each update mode asks for, the batch's step,
// the first-evaluation flag, culling by pose, the IK layers a humanoid's
// scripts hear of, and the same poses whatever number of workers run the
// jobs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Animator/Assets/AnimatorController.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/PlayableController.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Tests/Animator/Support/AnimatorTestFixture.h"
#include "Tests/Animator/Support/HumanoidRig.h"

using namespace animatortest;
using namespace VezodEngine::Animation;

namespace
{
// The rig and the clip agree only through the name "Hip": Walker gives the child that name and
// HipSlide binds its curve to that path. Rename one without the other and the curve no longer
// finds its Transform.
class AnimatorPipelineTest : public AnimatorTest
{
protected:
    // Returns the root, which is where the Animator goes, and hands the child back through hip.
    // The child's start at (0, 1, 0) is what the culling test compares with, so changing it
    // changes that test too.
    Vezod::GameObject& Walker(Vezod::GameObject*& hip, const char* name = "Walker")
    {
        Vezod::GameObject& root = Object(name);
        hip = &Object("Hip", &root, Vector3f(0, 1, 0));
        return root;
    }
    // The fixed-step test compares the hip's local x with the state time itself, so the slide has
    // to keep moving one unit for each unit of that time.
    AnimationClip& HipSlide() { return Clip("Slide", {{0, 1}, {1, 1}, {0, 0}}, {}, {TransformCurve("Hip", kBindTransformPosition)}); }
};

TEST_F(AnimatorPipelineTest, EachUpdateModeAsksForItsStages)
{
    struct Case
    {
        int mode;
        DirectorStage forward;
        DirectorStage ik;
        DirectorStage prepare;
        DirectorUpdateMode time;
    };
    // The last row passes a bare 7 as the mode. It expects both passes in FixedUpdate but the
    // prepare in Update, unlike kUpdateFixed, whose IK pass waits for PostPhysics and whose
    // prepare is in FixedUpdate.
    const Case cases[] = {
        {Animator::kUpdateNormal, kDirectorStageAnimationBegin, kDirectorStageAnimationEnd, kDirectorStageUpdate, kDirectorUpdateModeGameTime},
        {Animator::kUpdateFixed, kDirectorStageFixedUpdate, kDirectorStageFixedUpdatePostPhysics, kDirectorStageFixedUpdate,
         kDirectorUpdateModeGameTime},
        {Animator::kUpdateUnscaled, kDirectorStageAnimationBegin, kDirectorStageAnimationEnd, kDirectorStageUpdate,
         kDirectorUpdateModeUnscaledGameTime},
        {7, kDirectorStageFixedUpdate, kDirectorStageFixedUpdate, kDirectorStageUpdate, kDirectorUpdateModeGameTime},
    };
    AnimationClip& slide = HipSlide();
    AnimatorController& controller = OneClip(slide);
    for (const Case& c : cases)
    {
        Vezod::GameObject* hip = nullptr;
        Animator& animator = AddAnimator(Walker(hip), &controller, nullptr, 0, c.mode);
        dynamic_array<StageDesc> stages(kMemTempAlloc);
        animator.GetStages(stages);
        // An assert rather than an expectation, because the lines below index both entries. The
        // forward pass must come first.
        ASSERT_EQ(2u, stages.size());
        EXPECT_EQ(&Animator::BatchedFKPass, stages[0].m_Function);
        EXPECT_EQ(c.forward, stages[0].m_Stage) << "mode " << c.mode;
        EXPECT_EQ(&Animator::BatchedIKPass, stages[1].m_Function);
        EXPECT_EQ(c.ik, stages[1].m_Stage) << "mode " << c.mode;
        ASSERT_NE(nullptr, animator.GetPlayableController());
        EXPECT_EQ(c.prepare, animator.GetPlayableController()->GetPrepareStage()) << "mode " << c.mode;
        EXPECT_EQ(c.time, animator.GetTimeUpdateMode()) << "mode " << c.mode;
    }
}

TEST_F(AnimatorPipelineTest, FixedUpdateAnimatesInTheFixedSteps)
{
    Vezod::GameObject* hip = nullptr;
    Animator& animator = AddAnimator(Walker(hip), &OneClip(HipSlide()), nullptr, 0, Animator::kUpdateFixed);
    scene.RunDirectorFrame();
    DirectorManager& manager = GetDirectorManager();
    bool inFixed = false;
    // Player and function are checked on the same job: finding the Animator in this stage under
    // another function would not show that its forward pass runs here.
    for (const ProcessFrameJobGroup& group : manager.GetProcessGroups(kDirectorStageFixedUpdate))
        for (const DirectorJob& job : group.m_Jobs)
            inFixed = inFixed || (job.m_Player == &animator && group.m_Function == &Animator::BatchedFKPass);
    EXPECT_TRUE(inFixed);
    // The other half of the check: an Animator registered here as well would be evaluated in both
    // stages.
    for (const ProcessFrameJobGroup& group : manager.GetProcessGroups(kDirectorStageAnimationBegin))
        for (const DirectorJob& job : group.m_Jobs)
            EXPECT_NE(&animator, job.m_Player);
    // Counts from 1 because one frame has already run above, so ten frames of 0.02 s make the 0.2
    // s expected below.
    for (int frame = 1; frame < 10; ++frame)
        scene.RunDirectorFrame();
    // The state advanced by whole fixed steps of 0.02 s, and the pose with it.
    const float stateTime = animator.GetControllerPlayable()->GetStateMachineMemory(0)->m_CurrentStatePreviousTime;
    // The 0.001 keeps rounding from wrapping the remainder. A time of 0.19999 would leave 0.01999
    // by itself, far from 0; with the offset it leaves 0.00099, within the tolerance of 0.001.
    EXPECT_NEAR(std::fmod(stateTime + 0.001f, 0.02f), 0.001f, 1e-4f);
    EXPECT_GE(stateTime, 0.2f - 1e-4f);
    EXPECT_NEAR(T(*hip).GetLocalPosition().x, stateTime, 1e-5f);
}

// The step of a batch is its first Animator's: a player whose time a script
// moves between the director's clock and the animation stages does not give
// the others its jump, nor does it take it for its own avatar.
TEST_F(AnimatorPipelineTest, TheBatchStepIsTheFirstJobs)
{
    AnimationClip& slide = HipSlide();
    AnimatorController& controller = OneClip(slide);
    Vezod::GameObject* hipA = nullptr;
    Vezod::GameObject* hipB = nullptr;
    Animator& a = AddAnimator(Walker(hipA, "A"), &controller);
    Animator& b = AddAnimator(Walker(hipB, "B"), &controller);
    TimeManager& time = scene.Time();
    // The frame is run by hand instead of with RunDirectorFrame, because the jump has to fall
    // after the clock has advanced and before DirectorUpdate.
    time.Update();
    gPlayerLoopCallbacks.DirectorAdvanceTime();
    b.GetPlayableController()->SetTime(b.GetPlayableController()->GetTime() + 0.5);
    gPlayerLoopCallbacks.DirectorUpdate();
    gPlayerLoopCallbacks.DirectorUpdateAnimationBegin();
    gPlayerLoopCallbacks.DirectorUpdateAnimationEnd();
    EXPECT_NEAR(a.GetAvatarDataSet().m_AvatarInput->m_DeltaTime, 0.02f, 1e-6f);
    // Had B measured its own step, this would read 0.52: the frame's 0.02 and the jump of 0.5.
    EXPECT_NEAR(b.GetAvatarDataSet().m_AvatarInput->m_DeltaTime, 0.02f, 1e-6f);
    // The state machine of B, which its own graph advances, took the jump.
    EXPECT_NEAR(b.GetControllerPlayable()->GetStateMachineMemory(0)->m_CurrentStatePreviousTime, 0.52f, 1e-5f);
    EXPECT_NEAR(a.GetControllerPlayable()->GetStateMachineMemory(0)->m_CurrentStatePreviousTime, 0.02f, 1e-5f);
}

TEST_F(AnimatorPipelineTest, AStillFrameKeepsTheFirstEvaluation)
{
    Vezod::GameObject* hip = nullptr;
    Animator& animator = AddAnimator(Walker(hip), &OneClip(HipSlide()));
    // Set before the first frame, so that neither of the next two has a step. The flag has to
    // outlive both and fall only with the first frame in which time moves.
    scene.Time().SetTimeScale(0.0f);
    scene.RunDirectorFrame();
    scene.RunDirectorFrame();
    EXPECT_EQ(1, animator.GetAvatarDataSet().m_AvatarMemory->m_FirstEval);
    scene.Time().SetTimeScale(1.0f);
    scene.RunDirectorFrame();
    EXPECT_EQ(0, animator.GetAvatarDataSet().m_AvatarMemory->m_FirstEval);
}

TEST_F(AnimatorPipelineTest, CullingThePoseStillMovesTheRootButNotTheHierarchy)
{
    Vezod::GameObject* hip = nullptr;
    Vezod::GameObject& root = Walker(hip);
    AnimationClip& walk = Walk("Walk", 2.0f, false);
    Animator& animator = AddAnimator(root, &OneClip(walk), nullptr, Animator::kCullingPose);
    animator.SetApplyRootMotion(true);
    // The culling mode matters only while the Animator is not visible, so the checks below would
    // prove nothing without this.
    ASSERT_FALSE(animator.IsVisible());
    for (int frame = 0; frame < 10; ++frame)
        scene.RunDirectorFrame();
    // Ten frames of 0.02 s at two units a second: 10 * 0.02 * 2 = 0.4.
    EXPECT_NEAR(T(root).GetPosition().x, 0.4f, 1e-4f);
    EXPECT_EQ(Vector3f(0, 1, 0), T(*hip).GetLocalPosition());
}

TEST_F(AnimatorPipelineTest, AHumanoidHearsOnAnimatorIKOnlyForLayersWithTheirIKPassOn)
{
    Avatar* avatar = nullptr;
    Vezod::GameObject& rig = Humanoid(avatar);
    AnimationClip& walk = Walk("Walk", 1.0f, true);
    // Three layers with the IK pass on, off and on. The gap in the middle tells a filter by layer
    // apart from one that stops at the first layer without the pass.
    AnimatorController& controller =
        MakeLayeredController(scene, "clip 1\nstate Walk\n  tree 0\n    leaf 0\n  end\ndefault Walk\n", {&walk}, {true, false, true});
    Animator& animator = AddAnimator(rig, &controller, avatar);
    AnimatorProbe& probe = AddProbe(rig, false, true, false);
    ASSERT_TRUE(animator.IsInitialized());
    ASSERT_TRUE(animator.GetAvatarDataSet().m_AvatarConstant->IsHuman());
    scene.RunDirectorFrame();
    // A single frame has run, so this also checks that a layer is announced once and in layer
    // order.
    EXPECT_EQ((std::vector<int>{0, 2}), probe.ikLayers);
    // The flag belongs to the callbacks alone and must be down again once the frame is over.
    EXPECT_FALSE(animator.IsInIKPass());
}

// The same scene run with no worker, one and four gives the same Transforms
// bit for bit. 37 Animators: with workers the batches are cut into ranges
// that do not divide them evenly.
uint32_t RunWalkers(int workers)
{
    // With 0 no queue is created at all, so the baseline runs without one instead of with an empty
    // one.
    if (workers > 0)
        CreateJobQueue(workers);
    uint32_t hash = CRCBegin();
    {
        // The inner block destroys the scene, and its Animators with it, before DestroyJobQueue
        // below takes the queue away.
        AnimationScene scene;
        std::vector<Vezod::GameObject*> hips;
        std::string error;
        AnimationClip* slide = animtool::MakeBoundClip(scene, "Slide", {{0, 1}, {1, 1}, {0, 0.5f}}, {},
                                                       {TransformCurve("Hip", kBindTransformPosition)}, error, {}, true);
        AnimatorController& controller =
            MakeTextController(scene, "clip 1\nstate Play speed 1.3\n  tree 0\n    leaf 0\n  end\ndefault Play\n", {slide});
        // Speeds run from 0.5 to 4.1 and no two are alike, so a pose written to the wrong walker
        // changes the hash.
        for (int i = 0; i < 37; ++i)
        {
            Vezod::GameObject& root = scene.MakeObject("Walker");
            hips.push_back(&scene.MakeObject("Hip", &root));
            AddAnimator(root, &controller).SetSpeed(0.5f + 0.1f * float(i));
        }
        for (int frame = 0; frame < 30; ++frame)
            scene.RunDirectorFrame();
        // Hashed in the order of creation, not the order in which jobs finish, so the scheduling
        // of the workers cannot change the result by itself.
        for (Vezod::GameObject* hip : hips)
        {
            const Vector3f p = QueryTransform(*hip)->GetLocalPosition();
            // The raw bytes are fed, with no tolerance: a difference in the last bit of one
            // coordinate gives another hash.
            hash = CRCFeed(hash, &p, sizeof(p));
        }
    }
    // The queue is global, so it has to go before the next run creates its own with another number
    // of workers.
    if (workers > 0)
        DestroyJobQueue();
    return CRCDone(hash);
}

TEST(AnimatorWorkersTest, ZeroOneAndFourWorkersGiveTheSamePoses)
{
    // This test has no fixture and RunWalkers builds its own scene, so the engine has to be
    // brought up here first.
    EnsureAnimatorTestEngine();
    const uint32_t none = RunWalkers(0);
    EXPECT_EQ(none, RunWalkers(1));
    EXPECT_EQ(none, RunWalkers(4));
}
}  // namespace
