// A humanoid Animator on a controller of two layers whose avatar masks leave
// out the hands or the body: the controller's graph is
// evaluated as the Animator's job does it, and its pose and base pose are
// held against the runtime's human pose functions called directly on the
// two layers' kept states of that same evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/AnimationRuntime/Animation/MotionOutput.h"
#include "Runtime/AnimationRuntime/Human/Human.h"
#include "Runtime/AnimationRuntime/Human/HumanPoseArithmetic.h"
#include "Runtime/Animator/AnimationMixerPlayables.h"
#include "Runtime/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Animator/Assets/AnimatorController.h"
#include "Runtime/Animator/Assets/Avatar.h"
#include "Tests/Animator/Support/AnimatorTestFixture.h"
#include "Tests/Animator/Support/ControllerText.h"

using namespace animatortest;

namespace
{
using kinetra::human::HumanPose;
using kinetra::human::HumanPoseMask;

// Muscle slots: the root's x, a spine muscle, a left and a right finger.
constexpr int kSlots[] = {7, 42, 94, 114};

struct LayerMaskCase
{
    const char* name;
    HumanPoseMask baseMask;
    HumanPoseMask upperMask;
};

// Only the two hand bits are cleared, so a layer with this mask still moves the root and takes
// part in the base pose.
HumanPoseMask WithoutHands()
{
    HumanPoseMask mask = kinetra::human::FullBodyMask();
    mask.reset(kinetra::human::kMaskLeftHand);
    mask.reset(kinetra::human::kMaskRightHand);
    return mask;
}

// The range is half open: the bits from kMaskRootIndex up to, but not including,
// kMaskGoalStartIndex are cleared, while the goals and the hands stay. Without the root bit the
// layer does not enter the base pose.
HumanPoseMask WithoutBody()
{
    HumanPoseMask mask = kinetra::human::FullBodyMask();
    for (int bit = kinetra::human::kMaskRootIndex; bit < kinetra::human::kMaskGoalStartIndex; ++bit)
        mask.reset(size_t(bit));
    return mask;
}

class HumanControllerLayers : public AnimatorTest
{
protected:
    // A humanoid clip moving the four slots from their first values to their
    // second over its second, the motion transform held still.
    AnimationClip& Muscles(const char* name, const float (&from)[4], const float (&to)[4])
    {
        std::vector<animtool::DenseCurve> dense;
        std::vector<VezodEngine::Animation::GenericBinding> bindings;
        std::vector<std::pair<int, int>> muscles;
        // The position of a curve ties the three lists together: the dense curves take indices 0
        // to 3 in the order of kSlots, and each muscle pair names its slot and that index.
        for (int i = 0; i < 4; ++i)
        {
            dense.push_back({from[i], to[i]});
            bindings.push_back(MuscleCurve(kSlots[i]));
            muscles.push_back({kSlots[i], i});
        }
        // Seven constant curves follow the dense ones: a zero translation and the identity
        // rotation with w last.
        const std::vector<float> constants = {0, 0, 0, 0, 0, 0, 1};
        for (int slot = 0; slot < 7; ++slot)
        {
            bindings.push_back(MuscleCurve(slot));
            // Constant curves are numbered after the four dense ones, so slot 0 reads curve 4 and
            // slot 6 reads curve 10, whose value is the 1 of the rotation. These slots end at 6
            // and do not overlap kSlots, which begins at 7.
            muscles.push_back({slot, 4 + slot});
        }
        return Clip(name, dense, constants, bindings, muscles, true);
    }

    // Layer 0 plays the base clip, layer 1 ("Upper", weight 0.6) the upper
    // clip under the given body mask.
    AnimatorController& TwoLayers(AnimationClip& base, AnimationClip& upper, const HumanPoseMask& baseMask, const HumanPoseMask& upperMask)
    {
        // One state holds a tree for each of the two motion sets. The second layer is synced and
        // plays set 1 of that state, so both layers are always in the same state.
        const std::string text = "motionsets 2\nclip 1\nclip 1\nstate A\n  tree 0\n    leaf 0\n  end\n  tree 1\n    leaf 1\n  end\n"
                                 "default A\nlayer Upper synced 1 weight 0.6\n";
        std::unique_ptr<TextController> made = ControllerFromText(text);
        // The text carries no body masks, so they are written into the constant here, before
        // SetRuntimeData hands it to the controller.
        made->constant->m_LayerArray.Get()[0].Get()->m_BodyMask = baseMask;
        made->constant->m_LayerArray.Get()[1].Get()->m_BodyMask = upperMask;
        AnimatorController* controller =
            static_cast<AnimatorController*>(Object::Produce(kAnimatorControllerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        controller->SetName("TwoLayers");
        // The order has to match the leaf numbers in the text: the base clip is leaf 0 and the
        // upper clip leaf 1.
        AnimationClipVector clips;
        clips.push_back(PPtr<AnimationClip>(&base));
        clips.push_back(PPtr<AnimationClip>(&upper));
        controller->SetRuntimeData(made->constant, made->tos, clips);
        controller->AwakeFromLoad(kDefaultAwakeFromLoad);
        scene.Keep(*controller);
        return *controller;
    }
};

// Root translation and rotation, body muscles and fingers are compared, each within an absolute
// 1e-6. Scale, goals and look-at are not. The rotation is compared by component, so a quaternion
// of opposite sign would fail although it means the same rotation.
void ExpectPosesNear(const HumanPose& actual, const HumanPose& expected, const char* what)
{
    const math::xform& a = actual.m_RootX;
    const math::xform& e = expected.m_RootX;
    const float av[] = {a.t.x, a.t.y, a.t.z, a.q.x, a.q.y, a.q.z, a.q.w};
    const float ev[] = {e.t.x, e.t.y, e.t.z, e.q.x, e.q.y, e.q.z, e.q.w};
    for (int c = 0; c < 7; ++c)
        EXPECT_NEAR(av[c], ev[c], 1e-6) << what << " root " << c;
    for (int d = 0; d < kinetra::human::kLastDoF; ++d)
        EXPECT_NEAR(actual.m_DoFArray[d], expected.m_DoFArray[d], 1e-6) << what << " muscle " << d;
    for (int d = 0; d < kinetra::hand::kLastDoF; ++d)
    {
        EXPECT_NEAR(actual.m_LeftHandPose.m_DoFArray[d], expected.m_LeftHandPose.m_DoFArray[d], 1e-6) << what << " left finger " << d;
        EXPECT_NEAR(actual.m_RightHandPose.m_DoFArray[d], expected.m_RightHandPose.m_DoFArray[d], 1e-6) << what << " right finger " << d;
    }
}

TEST_F(HumanControllerLayers, TheUpperLayersMaskDecidesWhatItMovesAndWhetherItPlacesTheBody)
{
    const float baseFrom[4] = {0.0f, 0.0f, 0.2f, -0.3f}, baseTo[4] = {0.4f, 0.5f, 0.6f, 0.1f};
    // The two clips cross on the way. At a fraction f of the second the left finger is 0.2 + 0.4f
    // in the base and -0.5 + 1.4f in the upper clip, equal at f = 0.7. The spine values 0.5f and
    // 0.3 - 0.7f meet at f = 0.25. Close to these times the layers could not be told apart, which
    // the last checks of the loop guard against.
    const float upperFrom[4] = {0.1f, 0.3f, -0.5f, 0.7f}, upperTo[4] = {-0.2f, -0.4f, 0.9f, 0.2f};
    const HumanPoseMask full = kinetra::human::FullBodyMask();
    const LayerMaskCase cases[] = {
        {"an upper layer without the hands", full, WithoutHands()},
        {"an upper layer without the body", full, WithoutBody()},
        // The hands then have only the upper layer's 0.6 over the neutral pose.
        {"a base layer without the hands", WithoutHands(), full},
    };
    for (const LayerMaskCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Humanoid fills in this pointer while building the rig. Each case gets its own rig, clips
        // and controller, so no state carries over from the case before.
        Avatar* avatar = nullptr;
        Vezod::GameObject& rig = Humanoid(avatar);
        AnimationClip& base = Muscles("Base", baseFrom, baseTo);
        AnimationClip& upper = Muscles("Upper", upperFrom, upperTo);
        Animator& animator = AddAnimator(rig, &TwoLayers(base, upper, c.baseMask, c.upperMask), avatar);
        ASSERT_TRUE(animator.IsInitialized());
        // The frames start the state machine and move the clips on before the graph is evaluated
        // by hand below.
        for (int frame = 0; frame < 5; ++frame)
            scene.RunDirectorFrame();

        const AnimationPlayableEvaluationConstant& constant = animator.GetEvaluationConstant();
        ASSERT_TRUE(constant.human);
        AnimatorControllerPlayable* playable = animator.GetControllerPlayable();
        ASSERT_NE(playable, nullptr);
        AnimationLayerMixerPlayable* mixer = playable->GetLayerMixer();
        ASSERT_NE(mixer, nullptr);
        ASSERT_EQ(mixer->GetInputCount(), 2);
        // This shows that the weight from the controller's text reached the mixer. The reference
        // below uses the same 0.6.
        EXPECT_EQ(mixer->GetParameters(1)->weight, 0.6f);

        // The graph evaluated as the Animator's job evaluates it.
        kinetra::memory::KinetraAllocator alloc(kMemAnimation);
        // The state is laid out by the Animator's own value constant, and it has to be released
        // with the same allocator at the end of the case.
        kinetra::animation::AnimationNodeState* out =
            kinetra::animation::CreateAnimationNodeState(*constant.valuesConstant, true, true, false, alloc);
        ASSERT_NE(out, nullptr);
        AnimationPlayableEvaluationInput input;
        AnimationPlayableEvaluationOutput output;
        output.nodeState = out;
        // The order matters: the pre-process step runs over the graph first, then the begin call
        // prepares input and output, and only then does ProcessAnimation write the pose into the
        // node state.
        playable->PreProcessAnimation(constant, nullptr);
        AnimationPlayableEvaluateBegin(constant, input, output);
        playable->ProcessAnimation(constant, input, output);

        // The same stack from the runtime's functions over the layers' kept
        // states of this evaluation.
        const kinetra::animation::AnimationNodeState* layer0 = mixer->GetLayerNodeState(0);
        // The kept states are read after ProcessAnimation, so they hold the poses that went into
        // this very result. States from another evaluation could belong to another clip time.
        const kinetra::animation::AnimationNodeState* layer1 = mixer->GetLayerNodeState(1);
        ASSERT_TRUE(layer0 != nullptr && layer1 != nullptr);
        const kinetra::human::Human& human = *constant.avatarConstant->m_Human.Get();
        // Both hands are required because the reference below uses the masks as they are. On an
        // avatar without a hand the layer mixer takes no layer's values for it, and the two would
        // differ.
        ASSERT_TRUE(human.m_HasLeftHand && human.m_HasRightHand);
        const HumanPoseMask masks[2] = {c.baseMask, c.upperMask};
        for (int l = 0; l < 2; ++l)
        {
            ASSERT_NE(mixer->GetParameters(l)->bodyMask, nullptr);
            // The masks are compared as strings so that a failure prints the bits that differ.
            EXPECT_EQ(mixer->GetParameters(l)->bodyMask->to_string(), masks[l].to_string()) << "layer " << l;
        }
        const float weights[2] = {1.0f, 0.6f};
        const HumanPose* poses[2] = {layer0->m_HumanPose, layer1->m_HumanPose};
        HumanPose pose, basePose;
        // Both poses start neutral, and the layers are then added from the bottom up. What no
        // layer's mask covers therefore stays neutral.
        kinetra::human::HumanPoseClear(pose);
        kinetra::human::HumanPoseClear(basePose);
        for (int l = 0; l < 2; ++l)
        {
            kinetra::human::HumanPoseAddOverrideLayer(pose, *poses[l], weights[l], masks[l]);
            // The base pose takes a layer only when its mask holds the root. For the upper layer
            // without the body it is thus built from layer 0 alone, while the hands of layer 1
            // still reach the pose.
            if (masks[l].test(kinetra::human::kMaskRootIndex))
                kinetra::human::HumanPoseAddOverrideLayer(basePose, *poses[l], weights[l], masks[l]);
        }
        ExpectPosesNear(*out->m_HumanPose, pose, "pose");
        ExpectPosesNear(*out->m_BaseHumanPose, basePose, "base pose");

        // What the masks mean, in the layers' own muscles: a part the upper
        // layer leaves out is the base layer's alone.
        if (!c.baseMask.test(kinetra::human::kMaskLeftHand))
        {
            // The neutral finger is 0 and the base layer adds nothing, so 0.6 of the upper layer's
            // value is what remains. An upper finger of 0.5 would give 0.3.
            EXPECT_NEAR(out->m_HumanPose->m_LeftHandPose.m_DoFArray[0], 0.6f * layer1->m_HumanPose->m_LeftHandPose.m_DoFArray[0], 1e-6);
        }
        if (!c.upperMask.test(kinetra::human::kMaskLeftHand))
        {
            // The upper layer's weight plays no part here: the base layer has weight 1 and its
            // finger comes through unchanged.
            EXPECT_NEAR(out->m_HumanPose->m_LeftHandPose.m_DoFArray[0], layer0->m_HumanPose->m_LeftHandPose.m_DoFArray[0], 1e-6);
        }
        if (!c.upperMask.test(kinetra::human::kMaskRootIndex))
        {
            // Both results are checked, because this mask keeps the upper layer out of the body
            // muscles of the pose and out of the base pose as a whole.
            EXPECT_NEAR(out->m_BaseHumanPose->m_DoFArray[0], layer0->m_HumanPose->m_DoFArray[0], 1e-6);
            EXPECT_NEAR(out->m_HumanPose->m_DoFArray[0], layer0->m_HumanPose->m_DoFArray[0], 1e-6);
        }
        // The layers differ where the test looks.
        EXPECT_GT(std::fabs(layer0->m_HumanPose->m_LeftHandPose.m_DoFArray[0] - layer1->m_HumanPose->m_LeftHandPose.m_DoFArray[0]), 0.05f);
        // If both layers held the same spine value, the checks above would pass even with the
        // masks ignored.
        EXPECT_GT(std::fabs(layer0->m_HumanPose->m_DoFArray[0] - layer1->m_HumanPose->m_DoFArray[0]), 0.05f);
        kinetra::animation::DestroyAnimationNodeState(out, alloc);
    }
}
}  // namespace
