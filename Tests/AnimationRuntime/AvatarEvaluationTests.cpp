// The avatar evaluation steps. The humanoid steps run on an avatar around the
// reference humanoid whose human root hangs under a turned "Armature" node:
// the body's mass centre lands where the pose's root is placed, goals asked
// for after the retarget are reached in the avatar skeleton's pose, hints
// sit at the elbows, and the final pose (rebuilt in double with GLM) puts
// every human bone where the human skeleton had it while every other node
// keeps its bind pose. The feet pivot, the avatar transform, the parameter
// copy and the conversions between clips, values and poses are checked
// against values worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "Runtime/AnimationRuntime/Animation/AnimationSet.h"
#include "Runtime/AnimationRuntime/Animation/MotionOutput.h"
#include "Runtime/AnimationRuntime/Avatar/AvatarEvaluation.h"
#include "Runtime/AnimationRuntime/Controller/Controller.h"
#include "Runtime/AnimationRuntime/Human/HumanRetarget.h"
#include "Tests/AnimationRuntime/Support/HumanoidAvatar.h"
#include "Tests/AnimationRuntime/Support/HumanoidOracle.h"
#include "Tests/AnimationRuntime/Support/TestAllocator.h"

namespace
{
using namespace kinetra;
using namespace kinetra::animation;
using namespace kinetratest;
using math::float4;
using math::float4Make;

// An ordered comparison with NaN is false, so a range test such as "x < 0 or x >= count" lets it
// through. The pivot and integer-curve cases use this value to show that NaN has to be caught by
// itself.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// w is set to 0, which matters because positions are later compared with all four components, w
// included.
float4 P(float x, float y, float z)
{
    return float4Make(x, y, z, 0.0f);
}

// Exact equality is meant: it suits values that are copied from a curve or an array. Results that
// go through arithmetic are compared with a tolerance instead.
void ExpectF4(const float4& got, float x, float y, float z, float w)
{
    EXPECT_EQ(got.x, x);
    EXPECT_EQ(got.y, y);
    EXPECT_EQ(got.z, z);
    EXPECT_EQ(got.w, w);
}

// Built in double, so expected values carry no float rounding of their own; F4 narrows the result
// where the runtime's type is needed. A positive quarter turn takes +x to -z, which several of the
// hand-worked numbers below rest on.
glm::dquat AboutY(double degrees)
{
    return glm::angleAxis(glm::radians(degrees), glm::dvec3(0, 1, 0));
}

// The Animator's objects for one avatar.
struct AvatarObjects
{
    // Held by reference and used again in the destructor, so the allocator has to outlive this
    // object.
    memory::Allocator& alloc;
    AvatarInput* input;
    AvatarMemory* memory;
    AvatarWorkspace* workspace;
    AvatarOutput* output;
    // Stored by value and lent to the output by address. A copy of this struct would still point
    // at the first one's motion and would destroy the same four objects twice, so it must stay
    // where it was built.
    MotionOutput motion;

    AvatarObjects(const AvatarConstant* avatar, memory::Allocator& allocator) : alloc(allocator)
    {
        input = CreateAvatarInput(avatar, alloc);
        memory = CreateAvatarMemory(avatar, alloc);
        workspace = CreateAvatarWorkspace(avatar, alloc);
        output = CreateAvatarOutput(avatar, false, alloc);
        output->m_Motion = &motion;
    }
    ~AvatarObjects()
    {
        // motion is a member and did not come from the allocator, so the borrowed pointer is taken
        // back first: the destroy step then meets null and not an address it has no claim to.
        output->m_Motion = nullptr;
        DestroyAvatarOutput(output, alloc);
        DestroyAvatarWorkspace(workspace, alloc);
        DestroyAvatarMemory(memory, alloc);
        DestroyAvatarInput(input, alloc);
    }
};

// Muscles inside the model's range and a body root above the ground.
human::HumanPose RandomPose(std::mt19937& rng, float spread)
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    human::HumanPose pose;
    // Muscles end up within plus or minus spread; 0.5 keeps them inside half of the -1 to 1 range.
    for (float& m : pose.m_DoFArray)
        m = spread * u(rng);
    for (hand::HandPose* h : {&pose.m_LeftHandPose, &pose.m_RightHandPose})
        for (float& m : h->m_DoFArray)
            m = spread * u(rng);
    // The height lies between 0.95 and 1.05 and the sideways offsets within 0.2, all before the
    // human's scale is applied.
    pose.m_RootX.t = P(0.2f * u(rng), 1.0f + 0.05f * u(rng), 0.2f * u(rng));
    // The turn is about the vertical axis alone, at most 40 degrees either way, so the body stays
    // upright.
    pose.m_RootX.q = F4(AboutY(40.0 * u(rng)));
    return pose;
}

class HumanoidAvatarEvaluation : public testing::Test
{
protected:
    // The avatar is put away from the origin and turned by 70 degrees. With an identity transform,
    // a step that ignored the avatar's placement would still give the expected numbers.
    HumanoidAvatarEvaluation() : character(alloc), objects(character.avatar, alloc)
    {
        avatarX.t = P(1.5f, 0.0f, -2.0f);
        avatarX.q = F4(AboutY(70.0));
        // The steps take the avatar transform from the memory object, so it is stored before a
        // test runs its first step.
        objects.memory->m_AvatarX = avatarX;
    }
    const AvatarConstant* Avatar() const { return character.avatar; }
    const human::Human* Human() const { return character.rig.human; }
    // The pose is worked on in place: the retarget reads it and clears its goal weights, and the
    // IK step reads and changes its goals. A test that needs the clip afterwards keeps its own
    // copy.
    human::HumanPose& Pose() { return *objects.output->m_HumanPose; }
    // The global pose of the avatar skeleton's local pose, in double.
    PoseD AvatarGlobal() const { return GlobalD(character.skeleton, ToD(objects.output->m_SkeletonPose)); }
    // Rebuilt from the workspace at the time of the call, so it shows the state after the last
    // step that ran. Take it before IK to keep the unsolved pose.
    PoseD HumanGlobal() const { return GlobalD(character.rig.skeleton, ToD(objects.workspace->m_HumanSkeletonLocal)); }
    // The result indexes the human skeleton. The avatar skeleton has other nodes and another
    // numbering, so going across takes AvatarNodeOfHumanNode or AvatarNodeOfBone.
    int32_t HumanNode(int32_t bone) const { return Human()->m_HumanBoneIndex[bone]; }
    // With noBasePose true the output's pose also becomes the base pose; with false,
    // m_BaseHumanPose is used as the caller left it and must be filled in beforehand.
    void Retarget(bool noBasePose) { EvaluateAvatarRetarget(Avatar(), objects.input, objects.output, objects.memory, objects.workspace, noBasePose); }
    // Works on the human pose left in the workspace by Retarget, so it has to follow it. Goals are
    // set between the two calls, since Retarget zeroes their weights.
    void IK(bool setHints) { EvaluateAvatarIK(Avatar(), objects.input, objects.output, objects.memory, objects.workspace, setHints); }
    // Carries the workspace's human pose over to the output's avatar skeleton pose; it comes last,
    // after the retarget and an optional solve.
    void End() { EvaluateAvatarEnd(Avatar(), objects.input, objects.output, objects.memory, objects.workspace); }

    // Declaration order is construction order: the character needs the allocator, and the objects
    // need the character's avatar. Destruction runs the other way, so the allocator goes last.
    TestAllocator alloc;
    HumanoidAvatar character;
    AvatarObjects objects;
    math::xform avatarX;
};
}  // namespace

// The mass centre is rebuilt in double from the retargeted bones and compared with the place
// worked out from the clip's root.
TEST_F(HumanoidAvatarEvaluation, RetargetPlacesTheBodyAndDropsEveryIKRequest)
{
    std::string problem;
    ASSERT_TRUE(ValidateAvatarConstant(*Avatar(), problem)) << problem;
    std::mt19937 rng(92);
    const human::HumanPose clip = RandomPose(rng, 0.5f);
    Pose() = clip;
    for (human::HumanGoal& goal : Pose().m_GoalArray)
    {
        // Weights that start above zero make the zeros checked below proof that the retarget
        // cleared them.
        goal.m_WeightT = goal.m_WeightR = goal.m_HintWeightT = 0.7f;
    }
    Pose().m_LookAtWeight = float4Make(1, 1, 1, 1);
    Retarget(true);

    // The body's mass centre is the clip's root, scaled and carried by the
    // avatar transform.
    XformD root = XD(clip.m_RootX);
    // Scale acts on the root's position and leaves its rotation alone: with a scale of 2, a root
    // at height 1 would stand at height 2 before the avatar transform is applied.
    root.t *= double(Human()->m_Scale);
    // The avatar transform is the left factor, the parent, so the root's offset is turned by the
    // avatar's 70 degrees before the avatar's position is added.
    const XformD placed = MulD(XD(avatarX), root);
    EXPECT_LT(glm::length(MassCenterD(Human(), HumanGlobal()) - placed.t), 1e-5);
    // The base pose is the clip's; the output keeps its muscles.
    EXPECT_EQ(std::memcmp(objects.output->m_BaseHumanPose->m_DoFArray, clip.m_DoFArray, sizeof(clip.m_DoFArray)), 0);
    EXPECT_EQ(std::memcmp(Pose().m_DoFArray, clip.m_DoFArray, sizeof(clip.m_DoFArray)), 0);
    for (const human::HumanGoal& goal : Pose().m_GoalArray)
    {
        EXPECT_EQ(goal.m_WeightT, 0.0f);
        EXPECT_EQ(goal.m_WeightR, 0.0f);
        EXPECT_EQ(goal.m_HintWeightT, 0.0f);
    }
    EXPECT_EQ(Pose().m_LookAtWeight.w, 0.0f);
}

// Three runs are compared: the base alone, the layered pose alone, and both together. The hips of
// the combined run must match the first and the other bones' local rotations the second.
TEST_F(HumanoidAvatarEvaluation, WithABasePoseTheBaseDecidesTheBodyAndTheLayersTheMuscles)
{
    std::mt19937 rng(7);
    const human::HumanPose base = RandomPose(rng, 0.4f);
    const human::HumanPose layered = RandomPose(rng, 0.4f);
    // The base alone, and the layered pose alone with the base's root.
    Pose() = base;
    Retarget(true);
    const PoseD baseOnly = ToD(objects.workspace->m_HumanSkeletonLocal);
    Pose() = layered;
    // Sharing the root puts both mass centres in the same place, so any difference between the two
    // hips comes from the muscles alone.
    Pose().m_RootX = base.m_RootX;
    Retarget(true);
    const PoseD layeredOnly = ToD(objects.workspace->m_HumanSkeletonLocal);

    *objects.output->m_BaseHumanPose = base;
    Pose() = layered;
    Retarget(false);
    const PoseD both = ToD(objects.workspace->m_HumanSkeletonLocal);
    const int32_t hips = HumanNode(human::kHips);
    EXPECT_LT(glm::length(both[size_t(hips)].t - baseOnly[size_t(hips)].t), 1e-6);
    EXPECT_LT(AngleDegrees(both[size_t(hips)].q, baseOnly[size_t(hips)].q), 1e-3);
    // Guards the check on the hips: if both poses put them in the same place, that check would
    // pass whichever pose had decided the body.
    EXPECT_GT(glm::length(layeredOnly[size_t(hips)].t - baseOnly[size_t(hips)].t), 1e-4) << "the two bodies differ";
    // Local rotations are compared because the hips come from the base: in global space their turn
    // would be carried into the bones below and hide that the muscles are the layered ones.
    for (int32_t bone = human::kLeftUpperLeg; bone < human::kLastBone; ++bone)
    {
        const size_t node = size_t(HumanNode(bone));
        EXPECT_LT(AngleDegrees(both[node].q, layeredOnly[node].q), 1e-3) << human::BoneName(uint32_t(bone));
    }
    EXPECT_EQ(std::memcmp(Pose().m_DoFArray, layered.m_DoFArray, sizeof(layered.m_DoFArray)), 0);
}

// Runs the full chain of retarget, goal, solve and final pose, and checks the hand's target twice:
// in the human skeleton after the solve and in the avatar skeleton after the last step.
TEST_F(HumanoidAvatarEvaluation, IKEndAndTheAvatarPoseAgreeWithADoubleRebuild)
{
    std::mt19937 rng(3);
    Pose() = RandomPose(rng, 0.3f);
    Retarget(true);
    // A script's IK callback: the right hand reaches a little past where it is.
    const PoseD before = HumanGlobal();
    const int32_t hand = HumanNode(human::kRightHand);
    // The offset is about 0.11 long, the root of 0.0025 + 0.0064 + 0.0036, so an unsolved hand
    // would miss the 2e-3 tolerance by far.
    const glm::dvec3 target = before[size_t(hand)].t + glm::dvec3(0.05, -0.08, 0.06);
    Pose().m_GoalArray[human::kRightHandGoal].m_X.t = F4(target);
    // Position alone is asked for; the rotation weight stays at the zero the retarget left. The
    // request has to come after Retarget or it would be cleared too.
    Pose().m_GoalArray[human::kRightHandGoal].m_WeightT = 1.0f;
    IK(true);

    // Hints: the elbows of the pose before the solve.
    for (int32_t goal : {int32_t(human::kLeftHandGoal), int32_t(human::kRightHandGoal)})
    {
        // The elbow is the joint where the lower arm starts, so the lower arm's node gives its
        // position.
        const int32_t elbow = HumanNode(goal == human::kLeftHandGoal ? human::kLeftLowerArm : human::kRightLowerArm);
        // Both elbows are checked although one hand alone was given a goal: asking for hints sets
        // them whether or not the arm is solved.
        EXPECT_LT(glm::length(VD(Pose().m_GoalArray[goal].m_HintT) - before[size_t(elbow)].t), 1e-5) << goal;
    }
    // The foot goal is kept in memory even though no foot was asked for, here bit for bit.
    EXPECT_EQ(std::memcmp(&objects.memory->m_RightFootX, &Pose().m_GoalArray[human::kRightFootGoal].m_X, sizeof(math::xform)), 0);
    // The solve uses up the request: the weight is back at zero, so a goal that should hold for
    // another step has to be asked for again.
    EXPECT_EQ(Pose().m_GoalArray[human::kRightHandGoal].m_WeightT, 0.0f);
    const PoseD solved = HumanGlobal();
    // This measures how closely the solver reaches the goal, not float rounding, hence a tolerance
    // a hundred times that of the joint comparison below.
    EXPECT_LT(glm::length(solved[size_t(hand)].t - target), 2e-3);

    End();
    const PoseD avatar = AvatarGlobal();
    // Every human bone where the solved human skeleton has it (twist moves
    // no joint), hands and feet turned as it has them.
    for (int32_t bone = 0; bone < human::kLastBone; ++bone)
    {
        const int32_t node = HumanNode(bone);
        // One bone has two indices: node finds it in the human skeleton, at finds it in the
        // avatar's.
        const size_t at = size_t(HumanoidAvatar::AvatarNodeOfHumanNode(node));
        EXPECT_LT(glm::length(avatar[at].t - solved[size_t(node)].t), 2e-5) << human::BoneName(uint32_t(bone));
        if (bone == human::kLeftHand || bone == human::kRightHand || bone == human::kLeftFoot || bone == human::kRightFoot)
        {
            EXPECT_LT(AngleDegrees(avatar[at].q, solved[size_t(node)].q), 1e-2) << human::BoneName(uint32_t(bone));
        }
    }
    EXPECT_LT(glm::length(avatar[size_t(character.AvatarNodeOfBone(human::kRightHand))].t - target), 2e-3);
    // Everything else is the bind pose under the avatar transform.
    const skeleton::SkeletonPose& local = *objects.output->m_SkeletonPose;
    // The root and the prop must match bit for bit, while node 1 gets a tolerance. The root's
    // local transform is the avatar transform itself, so the whole character moves through node 0.
    EXPECT_EQ(std::memcmp(&local.m_X[0], &avatarX, sizeof(math::xform)), 0);
    EXPECT_LT(glm::length(VD(local.m_X[1].t) - VD(character.bindPose->m_X[1].t)), 1e-6);
    EXPECT_LT(AngleDegrees(QD(local.m_X[1].q), QD(character.bindPose->m_X[1].q)), 1e-3);
    EXPECT_EQ(std::memcmp(&local.m_X[character.propNode], &character.bindPose->m_X[character.propNode], sizeof(math::xform)), 0);
    // The hips hang under the Armature node: their local transform is theirs
    // in world space seen from the Armature.
    const XformD armature = MulD(XD(avatarX), XD(character.bindPose->m_X[1]));
    const XformD hips = InvMulD(armature, solved[size_t(HumanNode(human::kHips))]);
    const math::xform& hipsLocal = local.m_X[character.AvatarNodeOfBone(human::kHips)];
    EXPECT_LT(glm::length(VD(hipsLocal.t) - hips.t), 1e-5);
    EXPECT_LT(AngleDegrees(QD(hipsLocal.q), hips.q), 1e-3);
}

// Uses a marked global pose to tell that the solve is skipped, then checks that the foot goals are
// stored regardless.
TEST_F(HumanoidAvatarEvaluation, IKWithNothingAskedSolvesNothingYetKeepsTheFeet)
{
    Pose() = human::HumanPose();
    Retarget(true);
    skeleton::SkeletonPose* global = objects.workspace->m_HumanSkeletonGlobal;
    // The marker 9 is far outside the body's range. If the solve recomputed the global pose it
    // would overwrite it, so a surviving 9 shows that this work was not done.
    for (uint32_t i = 0; i < global->m_Count; ++i)
        global->m_X[i].t = P(9, 9, 9);
    const PoseD localBefore = ToD(objects.workspace->m_HumanSkeletonLocal);
    // The goal's transform is changed but its weight stays zero: it has to be remembered without
    // pulling the leg.
    Pose().m_GoalArray[human::kLeftFootGoal].m_X.t = P(0.3f, 0.1f, 0.2f);
    IK(false);
    for (uint32_t i = 0; i < global->m_Count; ++i)
        EXPECT_EQ(global->m_X[i].t.x, 9.0f) << "node " << i << ": the global pose was recomputed";
    for (uint32_t i = 1; i < global->m_Count; ++i)
        EXPECT_LT(glm::length(VD(objects.workspace->m_HumanSkeletonLocal->m_X[i].t) - localBefore[i].t), 1e-7) << i;
    EXPECT_EQ(objects.memory->m_LeftFootX.t.x, 0.3f);
    EXPECT_EQ(objects.memory->m_LeftFootX.t.z, 0.2f);
}

TEST_F(HumanoidAvatarEvaluation, FeetAskedForByTheStateMachinesAreSetDuringTheRetarget)
{
    Pose() = human::HumanPose();
    Pose().m_GoalArray[human::kLeftFootGoal].m_X.t = P(0.1f, 0.0f, 0.0f);
    // Set before the retarget because that is the step which reads it. It raises the foot weights
    // to 1 while the hands stay at zero, as the checks below sample on both feet and the left
    // hand.
    objects.input->m_IKOnFeet = true;
    Retarget(true);
    EXPECT_EQ(Pose().m_GoalArray[human::kLeftFootGoal].m_WeightT, 1.0f);
    EXPECT_EQ(Pose().m_GoalArray[human::kRightFootGoal].m_WeightR, 1.0f);
    EXPECT_EQ(Pose().m_GoalArray[human::kLeftHandGoal].m_WeightT, 0.0f);
    // The IK step then pins them and keeps them for the next frame.
    const math::xform leftGoal = Pose().m_GoalArray[human::kLeftFootGoal].m_X;
    IK(false);
    EXPECT_EQ(std::memcmp(&objects.memory->m_LeftFootX, &leftGoal, sizeof(math::xform)), 0);
}

namespace
{
// Compares member by member, so padding bytes do not count. The transforms and the pivot are
// compared as bits, which is stricter than ==: 0 and -0 differ there.
void ExpectSameMemory(const AvatarMemory& a, const AvatarMemory& b)
{
    EXPECT_EQ(std::memcmp(&a.m_AvatarX, &b.m_AvatarX, sizeof(math::xform)), 0);
    EXPECT_EQ(std::memcmp(&a.m_LeftFootX, &b.m_LeftFootX, sizeof(math::xform)), 0);
    EXPECT_EQ(std::memcmp(&a.m_RightFootX, &b.m_RightFootX, sizeof(math::xform)), 0);
    EXPECT_EQ(std::memcmp(&a.m_Pivot, &b.m_Pivot, sizeof(float4)), 0);
    EXPECT_EQ(a.m_PivotWeight, b.m_PivotWeight);
    EXPECT_EQ(a.m_FirstEval, b.m_FirstEval);
    EXPECT_EQ(a.m_SkeletonPoseOutputReady, b.m_SkeletonPoseOutputReady);
}
}  // namespace

// The humanoid steps run first and must leave the memory as it was; the step that moves the avatar
// then runs on that same state.
TEST(AvatarEvaluation, AGenericAvatarIsLeftAloneByTheHumanoidStepsAndMovesUnscaled)
{
    TestAllocator alloc;
    skeleton::Skeleton* skel = skeleton::CreateSkeleton(2, 0, alloc);
    skel->m_Node[1].m_ParentId = 0;
    skeleton::SkeletonPose* bind = skeleton::CreateSkeletonPose(skel, alloc);
    AvatarConstant* avatar = CreateAvatarConstant(skel, bind, bind, nullptr, nullptr, -1, math::xform(), alloc);
    {
        // Lives in its own scope so that the four objects are destroyed before the avatar and the
        // skeleton they were created from.
        AvatarObjects objects(avatar, alloc);
        objects.memory->m_AvatarX.t = P(1, 2, 3);
        objects.memory->m_AvatarX.q = F4(AboutY(90.0));
        // A scale other than 1 is needed to see that the root motion is not multiplied by it.
        objects.memory->m_AvatarX.s = float4Make(2, 2, 2, 1);
        objects.memory->m_FirstEval = 0;
        const AvatarMemory memoryBefore = *objects.memory;
        // Asks for the feet although there is no human pose: m_HumanPose is null here, so the
        // retarget must not act on the flag.
        objects.input->m_IKOnFeet = true;
        ControllerBindingConstant binding;
        binding.m_AvatarConstant = avatar;
        EvaluateAvatarDX(&binding, objects.input, objects.memory, objects.workspace, objects.output);
        EvaluateAvatarRetarget(avatar, objects.input, objects.output, objects.memory, objects.workspace, true);
        EvaluateAvatarIK(avatar, objects.input, objects.output, objects.memory, objects.workspace, true);
        EvaluateAvatarEnd(avatar, objects.input, objects.output, objects.memory, objects.workspace);
        ExpectSameMemory(memoryBefore, *objects.memory);
        EXPECT_EQ(objects.output->m_HumanPose, nullptr);

        // Root motion of (1, 0, 0) and a quarter turn in half a second.
        objects.motion.m_DeltaTime = 0.5f;
        objects.motion.m_Velocity = float4Make(2, 0, 0, 0);
        objects.motion.m_AngularVelocity = float4Make(0, 3.14159265f, 0, 0);
        EvaluateAvatarX(avatar, objects.input, objects.output, objects.memory, objects.workspace);
        XformD delta;
        delta.t = glm::dvec3(1, 0, 0);
        delta.q = AboutY(90.0);
        // The delta is the right factor, so it is read in the avatar's own axes. The avatar's
        // quarter turn takes (1, 0, 0) to (0, 0, -1), which moves it from (1, 2, 3) to (1, 2, 2);
        // counting the scale would give (1, 2, 1).
        const XformD want = MulD(XD(memoryBefore.m_AvatarX), delta);
        EXPECT_LT(glm::length(VD(objects.memory->m_AvatarX.t) - want.t), 1e-5);
        EXPECT_LT(AngleDegrees(QD(objects.memory->m_AvatarX.q), want.q), 1e-3);
        EXPECT_EQ(objects.memory->m_AvatarX.s.x, 2.0f);
    }
    DestroyAvatarConstant(avatar, alloc);
    skeleton::DestroySkeletonPose(bind, alloc);
    skeleton::DestroySkeleton(skel, alloc);
}

namespace
{
// The smallest humanoid the root-motion steps need: a human with a skeleton
// of one node and a scale.
struct PivotScene
{
    // Wires members together by address, so the scene must not be copied or moved. The one-node
    // skeleton is the sole allocation made here, and the destructor returns it.
    explicit PivotScene(memory::Allocator& a) : alloc(a)
    {
        humanSkeleton = skeleton::CreateSkeleton(1, 0, alloc);
        human.m_Skeleton.Set(humanSkeleton);
        // A scale other than 1 separates the motion output's delta from the predicted avatar
        // position, which is twice as large.
        human.m_Scale = 2.0f;
        avatar.m_Human.Set(&human);
        binding.m_AvatarConstant = &avatar;
        output.m_HumanPose = &pose;
        output.m_Motion = &motion;
    }
    ~PivotScene() { skeleton::DestroySkeleton(humanSkeleton, alloc); }
    void Run() { EvaluateAvatarDX(&binding, &input, &memory, &workspace, &output); }

    memory::Allocator& alloc;
    skeleton::Skeleton* humanSkeleton;
    human::Human human;
    AvatarConstant avatar;
    ControllerBindingConstant binding;
    AvatarInput input;
    AvatarMemory memory;
    AvatarWorkspace workspace;
    AvatarOutput output;
    human::HumanPose pose;
    MotionOutput motion;
};
}  // namespace

// Expected values follow from foot speeds: the weight runs from 0 at the left foot to 1 at the
// right, and the faster one foot moves, the closer the pivot gets to the other.
TEST(AvatarEvaluation, TheFeetPivotFollowsTheFootThatMovesLess)
{
    struct Case
    {
        const char* what;
        float dt;
        float pivotFactor;
        bool firstEval;
    };
    const Case cases[] = {
        {"walking", 0.5f, 1.0f, false},
        {"half baked", 0.5f, 0.5f, false},
        {"first evaluation", 0.5f, 1.0f, true},
        {"zero delta time", 0.0f, 1.0f, false},
        {"NaN delta time", kNaN, 1.0f, false},
        {"horizontal motion baked", 0.5f, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        TestAllocator alloc;
        // A new scene for each case, because the step changes the motion, the memory and the
        // workspace.
        PivotScene s(alloc);
        // Root motion of (1, 0, 0) over the step; last frame's feet at the
        // origin and at (0.4, 0, 0); this frame's foot goals.
        s.motion.m_DeltaTime = c.dt;
        s.motion.m_Velocity = float4Make(2, 0, 0, 0);
        s.motion.m_PrevRightFootX.t = P(0.4f, 0, 0);
        // The factor acts in two places below: it scales how far the weight may leave 0.5 and how
        // much of the pivot correction is added.
        s.motion.m_RootXZWeight = c.pivotFactor;
        // Carried by the delta, goal 0 goes to (2, 0, 0), 2 away from the last left foot. Goal 1
        // goes to (1.4, 0, 0.5), which is (1, 0, 0.5) from the last right foot, or sqrt(1.25).
        s.pose.m_GoalArray[0].m_X.t = P(1, 0, 0);
        s.pose.m_GoalArray[1].m_X.t = P(0.4f, 0, 0.5f);
        s.memory.m_FirstEval = c.firstEval ? 1 : 0;
        // The height of 1 has to vanish from the correction; it is there to show that the
        // correction is horizontal.
        s.memory.m_Pivot = float4Make(0.3f, 1.0f, 0.2f, 0.0f);
        s.memory.m_PivotWeight = 0.25f;
        // Read before the step, which writes its correction back into the same motion output.
        const glm::dvec3 deltaBefore = VD(MotionOutputGetDeltaPosition(s.motion));
        s.Run();

        // By hand: the goals carried by the delta, seen from last frame's
        // feet, are 2 and sqrt(1.25) away.
        const bool moving = c.dt != 0.0f && !std::isnan(c.dt);
        // At 0.5 seconds the speeds are 4 and about 2.236. A zero or NaN time step counts as no
        // speed, which avoids a division that would spread into the pivot.
        const double left = moving ? 2.0 / c.dt : 0.0, right = moving ? std::sqrt(1.25) / c.dt : 0.0;
        // 4 / 6.236 is about 0.641: the left foot is faster, so the pivot leans to the right one.
        // Two feet at rest would give 0 / 0, so they share the weight at 0.5.
        const double w = left + right > 0.0 ? left / (left + right) : 0.5;
        // With a factor of 0.5, the 0.641 is pulled back to about 0.571; with a factor of 0 the
        // pivot stays midway between the feet.
        const double weight = 0.5 + (w - 0.5) * c.pivotFactor;
        EXPECT_NEAR(s.memory.m_PivotWeight, weight, 1e-6) << c.what;
        const glm::dvec3 pivot = glm::dvec3(1, 0, 0) + (glm::dvec3(0.4, 0, 0.5) - glm::dvec3(1, 0, 0)) * weight;
        EXPECT_LT(glm::length(VD(s.memory.m_Pivot) - pivot), 1e-6) << c.what;

        // The correction: the last pivot (0.3, 1, 0.2) against the one last
        // frame's feet give at weight 0.25, (0.1, 0, 0), horizontally only.
        glm::dvec3 delta = deltaBefore;
        // On a first evaluation there is no earlier pivot to hold on to, so the delta stays as it
        // was. The new pivot and weight are still stored, as checked above.
        if (!c.firstEval)
            delta += double(c.pivotFactor) * glm::dvec3(0.2, 0.0, 0.2);
        // The delta is velocity times time, so with a zero or NaN time step it cannot show a
        // correction; those cases check the pivot and its weight alone.
        if (moving)
        {
            EXPECT_LT(glm::length(VD(MotionOutputGetDeltaPosition(s.motion)) - delta), 1e-5) << c.what;
            // The prediction includes the human's scale of 2: for the walking case the delta (1.2,
            // 0, 0.2) becomes (2.4, 0, 0.4).
            EXPECT_LT(glm::length(VD(s.workspace.m_PredictedAvatarX.t) - 2.0 * delta), 1e-5) << c.what;
        }
    }
}

TEST(AvatarEvaluation, AnimatedValuesDriveTheParametersOfTheirOwnType)
{
    TestAllocator alloc;
    const uint32_t animatedTypes[3] = {kFloatType, kFloatType, kInt32Type};
    ValueArrayConstant* animated = CreateValueArrayConstant(animatedTypes, 3, alloc);
    // Values are stored in one array per type, so the third parameter is the second float:
    // parameter 2 is found at m_FloatValues[1], while the bool is at m_BoolValues[0].
    const uint32_t parameterTypes[3] = {kFloatType, kBoolType, kFloatType};
    ValueArrayConstant* parameters = CreateValueArrayConstant(parameterTypes, 3, alloc);
    ValueArray* values = CreateValueArray(animated, alloc);
    values->m_FloatValues[0] = 0.25f;
    values->m_FloatValues[1] = 0.75f;
    ValueArray* parameterValues = CreateValueArray(parameters, alloc);
    ControllerConstant controller;
    controller.m_Values.Set(parameters);
    ControllerMemory controllerMemory;
    controllerMemory.m_Values.Set(parameterValues);
    AnimationSet* set = CreateAnimationSet(0, 0, 3, alloc);
    ControllerBindingConstant binding;
    binding.m_DynamicValuesConstant = animated;
    binding.m_ControllerConstant = &controller;
    binding.m_AnimationSet = set;
    AvatarOutput output;
    output.m_Values = values;

    struct Case
    {
        // Indexed by parameter; an entry is the index of an animated value in the layout's order,
        // with -1 for none. In the second case both float parameters read animated value 0.
        int32_t map[3];
        float p0, p2;
        bool p1;
    };
    const Case cases[] = {
        // p0 from the second float; p1 (a bool) from a float: not its type.
        {{1, 0, -1}, 0.75f, -5.0f, false},
        {{0, -1, 0}, 0.25f, 0.25f, false},
        // A map entry past the animated values (damaged data): nothing moves.
        {{1, -1, 3}, -5.0f, -5.0f, false},
    };
    for (const Case& c : cases)
    {
        // -5 is none of the animated values, so it marks a parameter that was not written. It is
        // set again each round because the parameter values outlive the case.
        parameterValues->m_FloatValues[0] = parameterValues->m_FloatValues[1] = -5.0f;
        parameterValues->m_BoolValues[0] = false;
        // One entry per parameter. In the last case the entry 3 lies past the animated values 0 to
        // 2, and the copy is dropped as a whole: even parameter 0, whose entry is valid, keeps -5.
        std::memcpy(set->m_ParameterCurveIndex, c.map, sizeof(c.map));
        EvaluateAvatarAdditionalValues(&binding, nullptr, nullptr, &controllerMemory, nullptr, &output);
        EXPECT_EQ(parameterValues->m_FloatValues[0], c.p0) << c.map[0];
        EXPECT_EQ(parameterValues->m_FloatValues[1], c.p2) << c.map[2];
        EXPECT_EQ(parameterValues->m_BoolValues[0], c.p1);
    }
    // Without a controller nothing is asked.
    binding.m_ControllerConstant = nullptr;
    // There is no value to compare; the call has to return without reaching for the controller's
    // layout.
    EvaluateAvatarAdditionalValues(&binding, nullptr, nullptr, &controllerMemory, nullptr, &output);

    DestroyAnimationSet(set, alloc);
    DestroyValueArray(parameterValues, alloc);
    DestroyValueArray(values, alloc);
    DestroyValueArrayConstant(parameters, alloc);
    DestroyValueArrayConstant(animated, alloc);
}

namespace
{
// A value layout of one value of each kind but bool, a clip output of ten
// curves and an integer table of three records of two words (a stride of 8).
struct ClipValuesScene
{
    // Points the bindings at single members, each serving as an array of one, so a test rebinds a
    // value by assigning that member. For the same reason the scene has to stay at its address.
    explicit ClipValuesScene(memory::Allocator& a) : alloc(a)
    {
        const uint32_t types[5] = {kPositionType, kQuaternionType, kScaleType, kFloatType, kInt32Type};
        layout = CreateValueArrayConstant(types, 5, alloc);
        defaults = CreateValueArray(layout, alloc);
        out = CreateValueArray(layout, alloc);
        mask = CreateValueArrayMask(layout, alloc);
        defaults->m_PositionValues[0] = float4Make(-1, -2, -3, 0);
        defaults->m_QuaternionValues[0] = float4Make(0, 0, 0, 1);
        defaults->m_ScaleValues[0] = float4Make(5, 5, 5, 1);
        defaults->m_FloatValues[0] = -7.0f;
        defaults->m_IntValues[0] = 4242;
        // Curve i holds 10 + i, so a result names the curve it came from: 13 can only be curve 3.
        for (uint32_t i = 0; i < 10; ++i)
            curves[i] = 10.0f + float(i);
        sampled.m_Values = curves;
        sampled.m_Count = 10;
        bindings.m_PositionIndex = &position;
        bindings.m_QuaternionIndex = &rotation;
        bindings.m_ScaleIndex = &scale;
        bindings.m_FloatIndex = &number;
        bindings.m_IntIndex = &integer;
        bindings.m_IntegerTable = table;
        bindings.m_IntegerTableCount = 3;
    }
    ~ClipValuesScene()
    {
        DestroyValueArrayMask(mask, alloc);
        DestroyValueArray(out, alloc);
        DestroyValueArray(defaults, alloc);
        DestroyValueArrayConstant(layout, alloc);
    }
    void Run(bool unboundMask) { ValuesFromClip(*defaults, clip, sampled, bindings, 8, *out, *mask, unboundMask); }

    memory::Allocator& alloc;
    ValueArrayConstant* layout;
    ValueArray* defaults;
    ValueArray* out;
    ValueArrayMask* mask;
    float curves[10];
    ClipOutput sampled;
    ClipMuscleConstant clip;
    // These are first curves: the position takes 0 to 2, the rotation 3 to 6 and the scale 7 to 9.
    // The float shares curve 2 with the position and the integer shares curve 9 with the scale.
    int16_t position = 0, rotation = 3, scale = 7, number = 2, integer = 9;
    // Record r starts at word 2r. The -1 in the second word of a record would show up if the wrong
    // word or stride were used.
    int32_t table[6] = {100, -1, 200, -1, 300, -1};
    ClipBindings bindings;
};
}  // namespace

TEST(AvatarEvaluation, ValuesFromClipTakeTheirCurvesAndTheRestTheirDefaults)
{
    TestAllocator alloc;
    ClipValuesScene s(alloc);
    // Curve 9 (the integer's) selects record 1 of the table: its first word.
    s.curves[9] = 1.75f;
    s.Run(false);
    const ValueArray& out = *s.out;
    // Three curves fill x, y and z, and w is set to 0 instead of being read from curve 3, which
    // would give 13.
    ExpectF4(out.m_PositionValues[0], 10, 11, 12, 0);
    ExpectF4(out.m_QuaternionValues[0], 13, 14, 15, 16);
    // The scale's curves 7, 8, 9 end inside the ten; w is 1.
    ExpectF4(out.m_ScaleValues[0], 17, 18, 1.75f, 1);
    EXPECT_EQ(out.m_FloatValues[0], 12.0f);
    EXPECT_EQ(out.m_IntValues[0], 200);
    EXPECT_TRUE(s.mask->m_PositionValues[0] && s.mask->m_QuaternionValues[0] && s.mask->m_ScaleValues[0] && s.mask->m_FloatValues[0] &&
                s.mask->m_IntValues[0]);

    struct Case
    {
        const char* what;
        int16_t position, rotation, integer;
        float integerCurve;
        bool unboundMask;
    };
    // Each case leaves the position, the rotation and the integer to their
    // defaults; the mask then says what unboundMask says.
    const Case cases[] = {
        {"unbound", -1, -1, -1, 0.0f, false},
        {"unbound, marked", -1, -1, -1, 0.0f, true},
        {"curves past the sampled ones", 8, 7, 10, 0.0f, false},
        {"integer NaN", -1, -1, 9, kNaN, false},
        {"integer past the table", -1, -1, 9, 3.0f, false},
        {"negative integer", -1, -1, 9, -1.0f, true},
    };
    for (const Case& c : cases)
    {
        // In the case past the samples, the position at 8 would need curve 10 and the rotation at
        // 7 would too, but the curves end at 9. A value that does not fit is dropped whole, not
        // filled in part.
        s.position = c.position;
        s.rotation = c.rotation;
        s.integer = c.integer;
        // The integer's curve can be sampled and still select nothing: NaN, 3 and -1 match none of
        // the records 0 to 2. Such a value is treated like an unbound one, mask included.
        s.curves[9] = c.integerCurve;
        // The output still holds the clip values of the first run, so finding the defaults there
        // shows that they were written and not just left over.
        s.Run(c.unboundMask);
        EXPECT_EQ(std::memcmp(&out.m_PositionValues[0], &s.defaults->m_PositionValues[0], 16), 0) << c.what;
        EXPECT_EQ(std::memcmp(&out.m_QuaternionValues[0], &s.defaults->m_QuaternionValues[0], 16), 0) << c.what;
        EXPECT_EQ(out.m_IntValues[0], 4242) << c.what;
        EXPECT_EQ(s.mask->m_PositionValues[0], c.unboundMask) << c.what;
        EXPECT_EQ(s.mask->m_IntValues[0], c.unboundMask) << c.what;
        // The float stays bound to curve 2 throughout, so its mark is true whatever unboundMask
        // says.
        EXPECT_TRUE(s.mask->m_FloatValues[0]) << c.what;
    }
}

TEST(AvatarEvaluation, DeltasFromClipFillTheMarkedBoundValuesOnly)
{
    TestAllocator alloc;
    ClipValuesScene s(alloc);
    ValueDelta deltas[10];
    // Entry i starts at i and stops at 100 + i, so a number tells both the curve and the end it
    // was taken from.
    for (int i = 0; i < 10; ++i)
        deltas[i] = {float(i), float(100 + i)};
    // The clip refers to the local array, which has to stay alive for both calls below.
    s.clip.m_ValueArrayDelta.Set(deltas);
    s.clip.m_ValueArrayCount = 10;
    ValueArray* start = CreateValueArray(s.layout, alloc);
    ValueArray* stop = CreateValueArray(s.layout, alloc);
    start->m_FloatValues[0] = stop->m_FloatValues[0] = -1.0f;
    start->m_IntValues[0] = stop->m_IntValues[0] = 77;
    // Marks the whole mask first and then takes the float out; the other order would mark the
    // float again.
    SetValueMask(*s.mask, true);
    s.mask->m_FloatValues[0] = false;
    DeltasFromClip(s.clip, s.bindings, *s.mask, *start, *stop);
    // Curves 0 to 2 give the start position, and w is filled with 0. The stop values below come
    // from curves 3 to 6 for the rotation and 7 to 9 for the scale, whose w is 1.
    ExpectF4(start->m_PositionValues[0], 0, 1, 2, 0);
    ExpectF4(stop->m_QuaternionValues[0], 103, 104, 105, 106);
    ExpectF4(stop->m_ScaleValues[0], 107, 108, 109, 1);
    EXPECT_EQ(start->m_FloatValues[0], -1.0f) << "unmarked";
    EXPECT_EQ(start->m_IntValues[0], 77) << "integers are not looped";
    // A binding past the clip's deltas is left alone.
    s.scale = 8;
    start->m_ScaleValues[0] = float4Make(-1, -1, -1, -1);
    DeltasFromClip(s.clip, s.bindings, *s.mask, *start, *stop);
    EXPECT_EQ(start->m_ScaleValues[0].x, -1.0f);
    DestroyValueArray(stop, alloc);
    DestroyValueArray(start, alloc);
}

// Three numberings meet here: chain nodes, avatar nodes and values. The node map leads from the
// first to the second, and the TQS map from the second to the third.
TEST(AvatarEvaluation, OneChainOfTheRootMotionSkeletonGoesBetweenValuesAndPose)
{
    TestAllocator alloc;
    // The root-motion skeleton: 0 -> 1 -> 2, standing for avatar nodes 0, 2
    // and 3 (node 1 of the avatar is not part of it).
    skeleton::Skeleton* chain = skeleton::CreateSkeleton(3, 0, alloc);
    chain->m_Node[1].m_ParentId = 0;
    chain->m_Node[2].m_ParentId = 1;
    const int32_t nodeMap[3] = {0, 2, 3};
    skeleton::Skeleton* avatarSkeleton = skeleton::CreateSkeleton(4, 0, alloc);
    skeleton::SkeletonPose* defaults = skeleton::CreateSkeletonPose(avatarSkeleton, alloc);
    // The default x of a node is its avatar index, so a 3 in the result shows that avatar node 3's
    // default was read, not chain node 2's.
    for (uint32_t i = 0; i < 4; ++i)
        defaults->m_X[i].t = P(float(i), 0, 0);
    const uint32_t types[2] = {kPositionType, kPositionType};
    ValueArrayConstant* layout = CreateValueArrayConstant(types, 2, alloc);
    ValueArray* values = CreateValueArray(layout, alloc);
    values->m_PositionValues[0] = P(0, 7, 0);
    // Indexed by avatar node, hence four entries for a chain of three. Entries 0 and 1 are not
    // bound here.
    SkeletonTQSMap tqs[4];
    tqs[2].m_TIndex = 0;  // avatar node 2's position is value 0
    tqs[3].m_TIndex = 9;  // past the values: the default
    skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose(chain, alloc);
    for (uint32_t i = 0; i < 3; ++i)
        pose->m_X[i].t = P(-1, -1, -1);

    // Walks up the parents from chain node 2 and ends before node 0, writing nodes 2 and 1. Node 1
    // is avatar node 2 and takes value 0; node 2 is avatar node 3, whose index 9 is past the two
    // values, so it takes the default.
    SkeletonPoseFromValue(*chain, *defaults, *values, tqs, nodeMap, *pose, 2, 0);
    EXPECT_EQ(pose->m_X[0].t.x, -1.0f) << "the stop node is not written";
    EXPECT_EQ(pose->m_X[1].t.y, 7.0f);
    EXPECT_EQ(pose->m_X[2].t.x, 3.0f);
    // No node has the index -1, so the walk goes past the root, which now gets avatar node 0's
    // default in place of the marker.
    SkeletonPoseFromValue(*chain, *defaults, *values, tqs, nodeMap, *pose, 2, -1);
    EXPECT_EQ(pose->m_X[0].t.x, 0.0f) << "to the root";
    // The node itself as stop, or none: nothing.
    pose->m_X[2].t = P(-1, -1, -1);
    SkeletonPoseFromValue(*chain, *defaults, *values, tqs, nodeMap, *pose, 2, 2);
    SkeletonPoseFromValue(*chain, *defaults, *values, tqs, nodeMap, *pose, -1, 0);
    EXPECT_EQ(pose->m_X[2].t.x, -1.0f);

    pose->m_X[1].t = P(4, 5, 6);
    // Clears the 7 from before, so the numbers checked next must come from the pose.
    values->m_PositionValues[0] = P(0, 0, 0);
    // The same walk in the other direction. It also meets node 2, whose index 9 has no place among
    // the two values.
    ValueFromSkeletonPose(*chain, *pose, tqs, nodeMap, *values, 2, 0);
    ExpectF4(values->m_PositionValues[0], 4, 5, 6, 0);

    // The whole-skeleton form skipping the root of a one-node skeleton: nothing.
    skeleton::Skeleton* single = skeleton::CreateSkeleton(1, 0, alloc);
    skeleton::SkeletonPose* one = skeleton::CreateSkeletonPose(single, alloc);
    one->m_X[0].t = P(8, 8, 8);
    // This overload takes no chain ends. With the root skipped, a one-node skeleton has nothing
    // left to write and the 8 stays.
    SkeletonPoseFromValue(*single, *defaults, *values, tqs, *one, nullptr, true);
    EXPECT_EQ(one->m_X[0].t.x, 8.0f);

    skeleton::DestroySkeletonPose(one, alloc);
    skeleton::DestroySkeleton(single, alloc);
    skeleton::DestroySkeletonPose(pose, alloc);
    DestroyValueArray(values, alloc);
    DestroyValueArrayConstant(layout, alloc);
    skeleton::DestroySkeletonPose(defaults, alloc);
    skeleton::DestroySkeleton(avatarSkeleton, alloc);
    skeleton::DestroySkeleton(chain, alloc);
}

TEST(AvatarEvaluation, WithoutTransformsTheWriteStepMakesTheGlobalPoseForSkinning)
{
    TestAllocator alloc;
    // Root -> Arm -> Hand; the clip animates the hand's position only.
    skeleton::Skeleton* skel = skeleton::CreateSkeleton(3, 0, alloc);
    skel->m_Node[1].m_ParentId = 0;
    skel->m_Node[2].m_ParentId = 1;
    skeleton::SkeletonPose* bind = skeleton::CreateSkeletonPose(skel, alloc);
    bind->m_X[1].t = P(0, 1, 0);
    bind->m_X[1].q = F4(AboutY(90.0));
    // The hand's bind position is far from the animated one, so using it by mistake would be plain
    // in the result.
    bind->m_X[2].t = P(9, 9, 9);
    AvatarConstant* avatar = CreateAvatarConstant(skel, bind, bind, nullptr, nullptr, -1, math::xform(), alloc);
    {
        AvatarObjects objects(avatar, alloc);
        const uint32_t types[1] = {kPositionType};
        ValueArrayConstant* layout = CreateValueArrayConstant(types, 1, alloc);
        objects.output->m_Values = CreateValueArray(layout, alloc);
        objects.output->m_Values->m_PositionValues[0] = P(2, 0, 0);
        SkeletonTQSMap tqs[3];
        // The hand takes its position from value 0; the entries of the root and the arm are left
        // unbound, so the arm keeps its bind transform.
        tqs[2].m_TIndex = 0;
        ControllerBindingConstant binding;
        binding.m_SkeletonTQSMap = tqs;
        objects.memory->m_AvatarX.t = P(5, 0, 0);
        // The output pose holds global transforms after this call, not local ones: each checked
        // position below already includes its parents and the avatar transform.
        EvaluateAvatarSkeletonPoseOutput(avatar, &binding, objects.output, objects.memory);
        // By hand: the hand 2 along the arm's x, which the quarter turn
        // about y takes to -z; all under the avatar at (5, 0, 0).
        const math::xform* g = objects.output->m_SkeletonPose->m_X.Get();
        EXPECT_EQ(g[0].t.x, 5.0f);
        EXPECT_NEAR(g[1].t.y, 1.0f, 1e-6);
        EXPECT_NEAR(g[2].t.x, 5.0f, 1e-6);
        EXPECT_NEAR(g[2].t.y, 1.0f, 1e-6);
        EXPECT_NEAR(g[2].t.z, -2.0f, 1e-6);
        // The flag in the memory records that the output's skeleton pose has been produced.
        EXPECT_EQ(objects.memory->m_SkeletonPoseOutputReady, 1);
        DestroyValueArrayConstant(layout, alloc);
    }
    DestroyAvatarConstant(avatar, alloc);
    skeleton::DestroySkeletonPose(bind, alloc);
    skeleton::DestroySkeleton(skel, alloc);
}
