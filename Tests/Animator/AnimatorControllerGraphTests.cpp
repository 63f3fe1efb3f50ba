// The controller's subgraph as an Animator plays it: the layer mixer, one
// motion-set mixer per layer with the current and the next state, the
// states' mixers and clip nodes the state machine makes and rewires, and the
// pose those nodes evaluate, against the clips sampled by the runtime itself
// at the times and weights the state machine's memory holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationRuntime/Clips/ClipMuscle.h"
#include "Runtime/AnimationRuntime/Clips/ClipMuscleConstant.h"
#include "Runtime/AnimationRuntime/Clips/ClipSampling.h"
#include "Runtime/Animator/AnimationClipPlayable.h"
#include "Runtime/Animator/AnimationMixerPlayables.h"
#include "Runtime/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animator/Assets/AnimatorController.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Misc/CRC32.h"
#include "Tests/Animator/Support/AnimatorTestFixture.h"

using namespace animatortest;
using namespace VezodEngine::Animation;

namespace
{
// Two layers over one machine: the base and a synced override at half
// weight, each with its own clip per state; Go cross-fades Idle into Move,
// Stop cuts to Hold, a state with nothing to play that writes no defaults.
const char* const kTwoLayers = R"(
param Go trigger
param Stop trigger
motionsets 2
clip 1
clip 1
clip 1
clip 1
state Idle
  tree 0
    leaf 0
  end
  tree 1
    leaf 2
  end
state Move
  tree 0
    leaf 1
  end
  tree 1
    leaf 3
  end
state Hold nowritedefaults
transition Idle Move duration 0.5 if Go
transition Move Hold duration 0 if Stop
default Idle
layer Arm synced 1 weight 0.5
)";

int NameHash(const char* name)
{
    return static_cast<int>(kinetra::processCRC32(name));
}

// The x of the hip a clip gives at a normalized time, sampled by the runtime
// on the clip's own constant with a memory of this call's own.
double SampleX(AnimationClip& clip, float normalizedTime)
{
    const kinetra::animation::ClipMuscleConstant& blob = *clip.GetRuntimeAsset();
    float position = 0.0f, cycles = 0.0f;
    const float time = kinetra::animation::ComputeClipTime(normalizedTime, blob.m_StartTime, blob.m_StopTime, blob.m_CycleOffset,
                                                           blob.m_LoopTime, 1.0f, position, cycles, normalizedTime < 0.0f);
    kinetra::memory::KinetraAllocator alloc(kMemTempAlloc);
    const kinetra::animation::Clip& curves = *blob.m_Clip.Get();
    kinetra::animation::ClipMemory* memory = kinetra::animation::CreateClipMemory(curves, alloc);
    kinetra::animation::ClipOutput* output = kinetra::animation::CreateClipOutput(curves, alloc);
    kinetra::animation::ClipInput input;
    input.m_Time = time;
    kinetra::animation::EvaluateClip(curves, input, *memory, *output);
    const double x = output->m_Values[0];
    kinetra::animation::DestroyClipOutput(output, alloc);
    kinetra::animation::DestroyClipMemory(memory, alloc);
    return x;
}

class ControllerGraphTest : public AnimatorTest
{
protected:
    void SetUp() override
    {
        root = &Object("Walker");
        hip = &Object("Hip", root, Vector3f(0, 1, 0));
        const std::vector<GenericBinding> bindings = {TransformCurve("Hip", kBindTransformPosition)};
        clips = {&Clip("IdleBase", {{0, 1}, {1, 1}, {0, 0}}, {}, bindings), &Clip("MoveBase", {{1, 0}, {1, 1}, {0, 0}}, {}, bindings),
                 &Clip("IdleArm", {{0.2f, 0.6f}, {1, 1}, {0, 0}}, {}, bindings),
                 &Clip("MoveArm", {{0.8f, 0.4f}, {1, 1}, {0, 0}}, {}, bindings)};
        controller = &MakeTextController(scene, kTwoLayers, clips);
        animator = &AddAnimator(*root, controller);
        ASSERT_TRUE(animator->IsInitialized());
        playable = animator->GetControllerPlayable();
        ASSERT_NE(playable, nullptr);
    }

    // The clip node playing a state of a layer's slot, after checking the
    // state's mixer above it: one input, the clip of that state and layer.
    const AnimationClipPlayable* StateClip(const AnimationMixerPlayable& motionSetMixer, int slot, AnimationClip* expected)
    {
        const AnimationMixerPlayable* state = dynamic_cast<const AnimationMixerPlayable*>(motionSetMixer.GetAnimationInput(slot));
        EXPECT_NE(state, nullptr) << "slot " << slot << " holds a state's mixer";
        if (state == nullptr)
            return nullptr;
        EXPECT_EQ(state->GetInputCount(), 1) << "one input per leaf";
        const AnimationClipPlayable* clip = dynamic_cast<const AnimationClipPlayable*>(state->GetAnimationInput(0));
        EXPECT_NE(clip, nullptr);
        if (clip != nullptr)
        {
            EXPECT_EQ(clip->GetClip(), expected) << "slot " << slot;
        }
        EXPECT_EQ(state->GetInputWeight(0), 1.0f);
        return clip;
    }

    Vezod::GameObject* root = nullptr;
    Vezod::GameObject* hip = nullptr;
    std::vector<AnimationClip*> clips;
    AnimatorController* controller = nullptr;
    Animator* animator = nullptr;
    AnimatorControllerPlayable* playable = nullptr;
};

// Frame by frame through a cross-fade: the node types, input counts and
// weights of every level, the states' clips with their state fields, and
// the pose against the runtime's own sampling.
TEST_F(ControllerGraphTest, TheGraphFollowsTheStateMachineThroughATransition)
{
    bool sawTransition = false, sawEnd = false;
    const AnimationPlayable* movingState = nullptr;
    for (int frame = 0; frame < 60; ++frame)
    {
        if (frame == 5)
            animator->SetTrigger(NameHash("Go"));
        scene.RunDirectorFrame();
        SCOPED_TRACE(frame);
        const kinetra::statemachine::StateMachineMemory& memory = *playable->GetStateMachineMemory(0);

        ASSERT_EQ(playable->GetInputCount(), 1);
        AnimationLayerMixerPlayable* layers = dynamic_cast<AnimationLayerMixerPlayable*>(playable->GetAnimationInput(0));
        ASSERT_NE(layers, nullptr);
        ASSERT_EQ(layers->GetInputCount(), 2);
        EXPECT_EQ(layers->GetParameters(0)->weight, 1.0f);
        EXPECT_FLOAT_EQ(layers->GetParameters(1)->weight, 0.5f * memory.m_MotionSetAutoWeightArray[1]);
        EXPECT_FALSE(playable->ComputeNeedsBindingRebuilded()) << "the state machine's rewiring keeps the bindings";

        double expected = 0.0;
        for (int layer = 0; layer < 2; ++layer)
        {
            AnimationMixerPlayable* sets = dynamic_cast<AnimationMixerPlayable*>(layers->GetAnimationInput(layer));
            ASSERT_NE(sets, nullptr);
            ASSERT_EQ(sets, playable->GetStateMachineMixer(layer));
            ASSERT_EQ(sets->GetInputCount(), 2) << "the current and the next state";
            const bool inTransition = memory.m_InTransition;
            // A transition that completed this frame leaves its two states in
            // place at weights 0 and 1; the next frame moves the second into
            // the first slot.
            const bool justEnded = memory.m_EndOfTransition;
            const bool idleInSlot0 = memory.m_CurrentStateIndex == 0 || justEnded;
            AnimationClip* current = clips[(memory.m_CurrentStateIndex == 0 ? 0 : 1) + 2 * layer];
            const AnimationClipPlayable* clip = StateClip(*sets, 0, clips[(idleInSlot0 ? 0 : 1) + 2 * layer]);
            ASSERT_NE(clip, nullptr);
            EXPECT_EQ(clip->m_StateInfo.nameHash, NameHash(idleInSlot0 ? "Idle" : "Move"));
            EXPECT_EQ(clip->m_StateMachineMemory, &memory);
            double value;
            if (justEnded)
            {
                EXPECT_EQ(sets->GetInputWeight(0), 0.0f);
                EXPECT_EQ(sets->GetInputWeight(1), 1.0f);
                EXPECT_NE(StateClip(*sets, 1, current), nullptr);
                value = SampleX(*current, memory.m_CurrentStatePreviousTime);
            }
            else if (inTransition)
            {
                sawTransition = true;
                const float t = std::max(0.0f, std::min(memory.m_TransitionTime, 1.0f));
                EXPECT_FLOAT_EQ(sets->GetInputWeight(0), 1.0f - t);
                EXPECT_FLOAT_EQ(sets->GetInputWeight(1), t);
                const AnimationClipPlayable* next = StateClip(*sets, 1, clips[1 + 2 * layer]);
                ASSERT_NE(next, nullptr);
                EXPECT_EQ(next->m_StateInfo.nameHash, NameHash("Move"));
                if (layer == 0)
                    movingState = sets->GetAnimationInput(1);
                value = (1.0 - t) * SampleX(*current, memory.m_CurrentStatePreviousTime) +
                        t * SampleX(*clips[1 + 2 * layer], memory.m_NextStatePreviousTime);
            }
            else
            {
                EXPECT_EQ(sets->GetInput(1), nullptr) << "no next state";
                EXPECT_EQ(sets->GetInputWeight(0), 1.0f);
                if (memory.m_CurrentStateIndex == 1 && layer == 0)
                {
                    sawEnd = true;
                    EXPECT_EQ(sets->GetAnimationInput(0), movingState) << "the next state's subtree moved to the current slot";
                }
                value = SampleX(*current, memory.m_CurrentStatePreviousTime);
            }
            // The arm overrides the base by its layer's weight.
            const double w = 0.5 * memory.m_MotionSetAutoWeightArray[1];
            expected = layer == 0 ? value : expected + (value - expected) * w;
        }
        EXPECT_NEAR(T(*hip).GetLocalPosition().x, expected, 1e-6);
    }
    EXPECT_TRUE(sawTransition);
    EXPECT_TRUE(sawEnd);
}

// A state with nothing to play that writes no defaults is a pose node under
// its state's mixer; it holds the layers' last output from the frame before.
TEST_F(ControllerGraphTest, AStateWithoutClipsHoldsTheLastPose)
{
    animator->SetTrigger(NameHash("Go"));
    for (int frame = 0; frame < 50; ++frame)
        scene.RunDirectorFrame();
    ASSERT_EQ(playable->GetStateMachineMemory(0)->m_CurrentStateIndex, 1u);
    animator->SetTrigger(NameHash("Stop"));
    const float before = T(*hip).GetLocalPosition().x;
    for (int frame = 0; frame < 10; ++frame)
    {
        scene.RunDirectorFrame();
        SCOPED_TRACE(frame);
        ASSERT_EQ(playable->GetStateMachineMemory(0)->m_CurrentStateIndex, 2u);
        for (int layer = 0; layer < 2; ++layer)
        {
            AnimationMixerPlayable* sets = playable->GetStateMachineMixer(layer);
            ASSERT_NE(sets, nullptr);
            // The cut completes in its first frame, Hold still in the next
            // state's slot at full weight.
            const int slot = frame == 0 ? 1 : 0;
            EXPECT_EQ(sets->GetInputWeight(slot), 1.0f);
            const AnimationMixerPlayable* state = dynamic_cast<const AnimationMixerPlayable*>(sets->GetAnimationInput(slot));
            ASSERT_NE(state, nullptr);
            ASSERT_EQ(state->GetInputCount(), 1) << "one pose, not one per frame";
            EXPECT_NE(dynamic_cast<const AnimationPosePlayable*>(state->GetAnimationInput(0)), nullptr);
        }
        EXPECT_EQ(T(*hip).GetLocalPosition().x, before) << "the pose of the frame before Hold";
    }
}

// Animators on the two-layer controller through the cross-fade, with no
// worker, one and four: the same Transforms bit for bit every frame.
uint32_t RunCrossFades(int workers)
{
    if (workers > 0)
        CreateJobQueue(workers);
    uint32_t hash = CRCBegin();
    {
        AnimationScene scene;
        const std::vector<GenericBinding> bindings = {TransformCurve("Hip", kBindTransformPosition)};
        std::vector<AnimationClip*> clips = {
            &MakeClip(scene, "IdleBase", {{0, 1}, {1, 1}, {0, 0}}, {}, bindings), &MakeClip(scene, "MoveBase", {{1, 0}, {1, 2}, {0, 0}}, {}, bindings),
            &MakeClip(scene, "IdleArm", {{0.2f, 0.6f}, {1, 1}, {0, 1}}, {}, bindings),
            &MakeClip(scene, "MoveArm", {{0.8f, 0.4f}, {1, 1}, {0, -1}}, {}, bindings)};
        AnimatorController& controller = MakeTextController(scene, kTwoLayers, clips);
        std::vector<Vezod::GameObject*> hips;
        std::vector<Animator*> animators;
        for (int i = 0; i < 24; ++i)
        {
            Vezod::GameObject& root = scene.MakeObject("Walker");
            hips.push_back(&scene.MakeObject("Hip", &root));
            animators.push_back(&AddAnimator(root, &controller));
            animators.back()->SetSpeed(0.5f + 0.1f * float(i));
        }
        for (int frame = 0; frame < 40; ++frame)
        {
            if (frame == 3)
                for (Animator* animator : animators)
                    animator->SetTrigger(NameHash("Go"));
            scene.RunDirectorFrame();
            for (Vezod::GameObject* hip : hips)
            {
                const Vector3f p = QueryTransform(*hip)->GetLocalPosition();
                hash = CRCFeed(hash, &p, sizeof(p));
            }
        }
    }
    if (workers > 0)
        DestroyJobQueue();
    return CRCDone(hash);
}

TEST(ControllerGraphWorkersTest, ZeroOneAndFourWorkersGiveTheSamePoseBitsThroughACrossFade)
{
    EnsureAnimatorTestEngine();
    const uint32_t none = RunCrossFades(0);
    EXPECT_EQ(none, RunCrossFades(1));
    EXPECT_EQ(none, RunCrossFades(4));
}
}  // namespace
