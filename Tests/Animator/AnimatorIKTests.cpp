// IK goals, hints and look-at as a humanoid's "OnAnimatorIK" sets them: no
// effect outside the callback, refused goal indices, rotations read back as
// set, the solve reaching a hand goal; and the human bone queries.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/AnimationRuntime/Human/Human.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Animator/Assets/AnimatorController.h"
#include "Runtime/Animator/Assets/Avatar.h"
#include "Runtime/Animator/Assets/HumanTrait.h"
#include "Tests/Animator/Support/AnimatorTestFixture.h"
#include "Tests/Animator/Support/HumanoidRig.h"

using namespace animatortest;

namespace
{
// The trait's number of a bone by its name.
int Bone(const char* name)
{
    // Names are compared exactly, and one the trait lacks gives -1, which GetBoneTransform answers
    // with null just as it answers for a bone the avatar lacks.
    const std::vector<std::string> names = HumanTrait::GetBoneName();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return int(i);
    return -1;
}

class AnimatorIKTest : public AnimatorTest
{
protected:
    void SetUp() override
    {
        // Humanoid sets avatar through its argument, so it has to run before AddAnimator reads
        // that pointer.
        rig = &Humanoid(avatar);
        animator = &AddAnimator(*rig, &OneClip(Walk("Walk", 0.0f, true)), avatar);
        probe = &AddProbe(*rig, false, true, false);
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can use the
        // avatar constant without checking it again.
        ASSERT_TRUE(animator->IsInitialized());
        ASSERT_TRUE(animator->GetAvatarDataSet().m_AvatarConstant->IsHuman());
    }
    Transform& Joint(const char* name) { return *QueryTransform(*FindJoint(*rig, name)); }

    Avatar* avatar = nullptr;
    Vezod::GameObject* rig = nullptr;
    Animator* animator = nullptr;
    AnimatorProbe* probe = nullptr;
};

TEST_F(AnimatorIKTest, GoalsOutsideTheIKCallbackDoNothing)
{
    // The frame is over before the setters run, so the callback has ended although the Animator
    // has already played.
    scene.RunDirectorFrame();
    animator->SetGoalPosition(2, Vector3f(1, 2, 3));
    animator->SetGoalWeightPosition(2, 1.0f);
    EXPECT_EQ(Vector3f(0, 0, 0), animator->GetGoalPosition(2));
    EXPECT_EQ(0.0f, animator->GetGoalWeightPosition(2));
    EXPECT_FALSE(animator->IsInIKPass());
}

TEST_F(AnimatorIKTest, InsideTheCallbackGoalsReadBackAndBadIndicesAreRefused)
{
    // The expectations in the lambda count only if it is called; this flag fails the test when the
    // frame never gets there.
    bool checked = false;
    probe->onIK = [&](int) {
        EXPECT_TRUE(animator->IsInIKPass());
        // 45 degrees about y: sin(22.5) = 0.38268343 and cos(22.5) = 0.92387953.
        const Quaternionf turn(0.0f, 0.38268343f, 0.0f, 0.92387953f);
        animator->SetGoalRotation(3, turn);
        const Quaternionf read = animator->GetGoalRotation(3);
        EXPECT_NEAR(read.y, turn.y, 1e-5f);
        EXPECT_NEAR(read.w, turn.w, 1e-5f);
        // Index 3 was accepted just above, so 4 is the first one past the goals. The hint getter
        // must refuse the same three values.
        for (int bad : {4, -1, 100})
        {
            animator->SetGoalPosition(bad, Vector3f(1, 1, 1));
            EXPECT_EQ(Vector3f(0, 0, 0), animator->GetGoalPosition(bad)) << bad;
            EXPECT_EQ(0.0f, animator->GetHintWeightPosition(bad)) << bad;
        }
        animator->SetHintPosition(0, Vector3f(0, 0.5f, 0.3f));
        EXPECT_EQ(Vector3f(0, 0.5f, 0.3f), animator->GetHintPosition(0));
        kinetra::human::HumanPose& pose = *animator->GetAvatarDataSet().m_AvatarOutput->m_HumanPose;
        // This has to be a copy: pose is the live output, and a reference would follow the setter,
        // so that comparing x, y and z would prove nothing.
        const math::float4 before = pose.m_LookAtWeight;
        animator->SetLookAtEyesWeight(0.7f);
        EXPECT_EQ(before.x, pose.m_LookAtWeight.x);
        EXPECT_EQ(before.y, pose.m_LookAtWeight.y);
        EXPECT_EQ(before.z, pose.m_LookAtWeight.z);
        EXPECT_EQ(0.7f, pose.m_LookAtWeight.w);
        checked = true;
    };
    scene.RunDirectorFrame();
    EXPECT_TRUE(checked);
}

TEST_F(AnimatorIKTest, TheSolveBringsTheHandToItsGoal)
{
    scene.RunDirectorFrame();
    Transform& hand = Joint("rig_RightHand");
    // The offset starts from the hand's place after a played frame. Its smallest part, 0.05, is 25
    // times the tolerance of 0.002, so a hand left where it was would fail on each axis.
    const Vector3f target = hand.GetPosition() + Vector3f(0.05f, -0.1f, 0.08f);
    probe->onIK = [&](int) {
        animator->SetGoalPosition(3, target);
        animator->SetGoalWeightPosition(3, 1.0f);
    };
    scene.RunDirectorFrame();
    const Vector3f reached = hand.GetPosition();
    EXPECT_NEAR(reached.x, target.x, 2e-3f);
    EXPECT_NEAR(reached.y, target.y, 2e-3f);
    EXPECT_NEAR(reached.z, target.z, 2e-3f);
}

TEST_F(AnimatorIKTest, HumanBonesAnswerWithTheirTransforms)
{
    Transform* hips = animator->GetBoneTransform(Bone("Hips"));
    ASSERT_NE(nullptr, hips);
    EXPECT_STREQ("rig_Hips", hips->GetName());
    EXPECT_TRUE(animator->IsBoneTransform(hips));
    // Every node of the avatar's skeleton counts (the root among them); a
    // Transform the avatar does not know does not.
    EXPECT_TRUE(animator->IsBoneTransform(QueryTransform(*rig)));
    // The prop is a child of the rig, so being in the hierarchy is not enough to count as a bone.
    Vezod::GameObject& prop = Object("Prop", rig);
    EXPECT_FALSE(animator->IsBoneTransform(QueryTransform(prop)));
    EXPECT_EQ(nullptr, animator->GetBoneTransform(-1));
    EXPECT_EQ(nullptr, animator->GetBoneTransform(1000));
    // A generic avatar has no human bones.
    Vezod::GameObject& machine = Object("Machine");
    Object("Arm", &machine);
    Avatar& generic = MakeGenericAvatar(scene, machine, "");
    Animator& other = AddAnimator(machine, &OneClip(Walk("Slide", 1.0f, false)), &generic);
    EXPECT_EQ(nullptr, other.GetBoneTransform(Bone("Hips")));
}

TEST_F(AnimatorIKTest, ABoneRotationGoesIntoThePoseTheIKStartsFrom)
{
    // GetBoneId turns the trait's number into the index this avatar's skeleton uses, with which
    // m_X is read below. A negative one must stop the test before that read.
    const int spine = HumanTrait::GetBoneId(*avatar, Bone("Spine"));
    ASSERT_GE(spine, 0);
    const Quaternionf bend(0.0f, 0.0f, 0.25881905f, 0.96592583f);
    animator->SetBoneLocalRotation(Bone("Spine"), bend);
    // No frame runs between the call and this read: the rotation reaches the workspace at once,
    // and outside the callback, where goals are refused.
    const math::xform& x = animator->GetAvatarDataSet().m_AvatarWorkspace->m_HumanSkeletonLocal->m_X[spine];
    EXPECT_EQ(bend.z, x.q.z);
    EXPECT_EQ(bend.w, x.q.w);
    // A bone the trait does not know changes nothing and does not fault.
    animator->SetBoneLocalRotation(-5, bend);
}
}  // namespace
