// An Animator's bindings over a whole humanoid model: a Transform hierarchy
// shaped as the avatar around the reference humanoid (root, a turned
// "Armature" carrying the human root, 24 body bones, 30 finger bones and a
// "Prop" in the right hand). Every node of the human and its ancestors binds,
// the prop does not; generic Transform curves on human nodes are dropped and
// the prop's binds. Then one frame's humanoid pose is evaluated, written
// through the bindings and notified, and every Transform's world position is
// held to the avatar pose rebuilt in double with GLM.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationRuntime/Animation/MotionOutput.h"
#include "Runtime/AnimationRuntime/Avatar/AvatarEvaluation.h"
#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/AnimatorBindingConstants.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/AnimationClips/AnimationTestSupport.h"
#include "Tests/AnimationRuntime/Support/HumanoidAvatar.h"
#include "Tests/AnimationRuntime/Support/HumanoidOracle.h"
#include "Tools/AnimTool/BoundClip.h"

using namespace VezodEngine::Animation;

namespace
{
using kinetratest::HumanoidAvatar;
using kinetratest::PoseD;
using kinetratest::XformD;

// Describes a curve on a Transform property. The node is named by the hash of its path and not by
// the text, so a binding can later be matched to a node only by hashing that node's path in the
// same way.
GenericBinding TransformCurve(const std::string& path, int kind)
{
    GenericBinding binding;
    binding.path = kinetratest::PathHash(path);
    binding.classID = kTransformClassID;
    binding.attribute = static_cast<uint32_t>(kind);
    return binding;
}

// Builds the character as scene objects that mirror the avatar's skeleton node for node, and
// places the root away from the origin so that local and world values differ.
class HumanoidAvatarBinding : public AnimationTest
{
protected:
    void SetUp() override
    {
        character.reset(new HumanoidAvatar(m_Alloc));
        // Indexed by avatar node, so objects[j], names[j], paths[j] and the pose entry j all speak
        // of the same node.
        objects.resize(character->nodeCount);
        objects[0] = &scene.MakeObject("Character");
        // Node 0 is the character object made above. The loop needs parents to have lower indices
        // than their children: a later parent would still be a null pointer when its child is
        // made.
        for (uint32_t j = 1; j < character->nodeCount; ++j)
        {
            const math::xform& x = character->bindPose->m_X[j];
            const int32_t parent = character->skeleton->m_Node[j].m_ParentId;
            objects[j] = &scene.MakeObject(character->names[j].c_str(), objects[size_t(parent)], Vector3f(x.t.x, x.t.y, x.t.z));
            // The bind pose holds local values, so position and rotation are set relative to the
            // parent. MakeObject takes the position, and the rotation is added here.
            QueryTransform(*objects[j])->SetLocalRotation(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w));
        }
        // The root is moved once the hierarchy stands, and the children go with it. The quaternion
        // is a turn of 60 degrees about y, as sin 30 = 0.5 and cos 30 = 0.8660254.
        Root().SetPosition(Vector3f(2.0f, 0.0f, -1.0f));
        Root().SetRotation(Quaternionf(0.0f, 0.5f, 0.0f, 0.8660254f));
    }
    // Releases the character while the allocator it was built on and the scene objects still
    // exist.
    void TearDown() override { character.reset(); }
    Transform& Root() { return *QueryTransform(*objects[0]); }
    Transform& Node(int32_t j) { return *QueryTransform(*objects[size_t(j)]); }
    // Returns a reference into the character's own path list, so it must not be kept past
    // TearDown.
    const std::string& HandPath() { return character->paths[size_t(character->AvatarNodeOfBone(kinetra::human::kRightHand))]; }

    // Stands before character, so that it is constructed first and outlives it.
    kinetra::memory::KinetraAllocator m_Alloc{kMemAnimation};
    std::unique_ptr<HumanoidAvatar> character;
    std::vector<Vezod::GameObject*> objects;
};
}  // namespace

TEST_F(HumanoidAvatarBinding, TheHumanAndItsAncestorsBindAndGenericCurvesKeepOffItsBones)
{
    const kinetra::animation::AvatarConstant* avatar = character->avatar;
    AvatarBindingConstant* binding = CreateAvatarBindingConstant(Root(), avatar, m_Alloc);
    ASSERT_NE(binding, nullptr);
    // Asserted and not just expected, because the loop below indexes the bindings by node.
    ASSERT_EQ(binding->skeletonBindingsCount, int(character->nodeCount));
    for (int32_t j = 0; j < int32_t(character->nodeCount); ++j)
    {
        // The prop keeps its slot with a null Transform instead of being left out, so the slot
        // index remains the node index.
        Transform* want = j == character->propNode ? nullptr : &Node(j);
        EXPECT_EQ(binding->skeletonBindings[j], want) << character->paths[size_t(j)];
    }
    EXPECT_EQ(binding->transformChangedMask, 3u);
    // The binding's pose starts from the Transforms' local values.
    const int32_t hips = character->AvatarNodeOfBone(kinetra::human::kHips);
    EXPECT_EQ(binding->skeletonPose->m_X[hips].t.y, Node(hips).GetLocalPosition().y);
    EXPECT_EQ(binding->skeletonPose->m_X[1].q.y, Node(1).GetLocalRotation().y);

    // A clip moving the right hand, the prop and turning the Armature.
    std::string error;
    const std::string propPath = character->paths[size_t(character->propNode)];
    // The ten curves are used up by the bindings in order: three for the hand's position, three
    // for the prop's and four for the Armature's rotation.
    AnimationClip* clip = animtool::MakeBoundClip(scene, "Reach", {{0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 0}, {0, 0}, {1, 0}}, {},
                                                  {TransformCurve(HandPath(), kBindTransformPosition), TransformCurve(propPath, kBindTransformPosition),
                                                   TransformCurve("Armature", kBindTransformRotation)},
                                                  error);
    ASSERT_NE(clip, nullptr) << error;
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    clips.push_back(clip);
    AnimationSetBindings* set = CreateAnimationSetBindings(clips, m_Alloc);
    ASSERT_NE(set, nullptr);
    AnimatorGenericBindingConstant* generic = CreateAnimatorGenericBindings(*set, Root(), avatar, nullptr, false, m_Alloc);
    ASSERT_NE(generic, nullptr);
    // Dropped curves still count: their entries stay with a null target, so entry i here belongs
    // to entry i of the set's transformBindings.
    ASSERT_EQ(generic->transformBindingsCount, 3);
    int propCurves = 0;
    for (int i = 0; i < generic->transformBindingsCount; ++i)
    {
        // The prop is recognised by its path hash, so the test does not depend on the order in
        // which the set holds its bindings.
        const bool isProp = set->transformBindings[i].path == kinetratest::PathHash(propPath);
        EXPECT_EQ(generic->transformBindings[i].targetObject, isProp ? &Node(character->propNode) : nullptr) << i;
        propCurves += isProp ? 1 : 0;
    }
    // Guards the loop above. If no entry had the prop's hash, each one would be expected to be
    // null and the loop could pass without testing the prop at all.
    EXPECT_EQ(propCurves, 1);
    // Only the prop's node is driven by a value: the human's come from the pose.
    const kinetra::animation::SkeletonTQSMap* tqs = generic->controllerBindingConstant->m_SkeletonTQSMap;
    for (int32_t j = 0; j < int32_t(character->nodeCount); ++j)
    {
        const bool prop = j == character->propNode;
        EXPECT_EQ(tqs[j].m_TIndex != -1, prop) << character->paths[size_t(j)];
        // Expected for the prop too, which has a position curve but no rotation curve, and for the
        // Armature, whose rotation curve was dropped because it is an ancestor of the human.
        EXPECT_EQ(tqs[j].m_QIndex, -1) << character->paths[size_t(j)];
    }
    // Released in the reverse order of creation, the generic bindings before the set they were
    // made from.
    DestroyAnimatorGenericBindings(generic, m_Alloc);
    DestroyAnimationSetBindings(set, m_Alloc);
    DestroyAvatarBindingConstant(binding, m_Alloc);
}

TEST_F(HumanoidAvatarBinding, AnEvaluatedPoseWrittenThroughTheBindingsPlacesEveryBone)
{
    using namespace kinetra;
    using namespace kinetra::animation;
    const AvatarConstant* avatar = character->avatar;
    AvatarBindingConstant* binding = CreateAvatarBindingConstant(Root(), avatar, m_Alloc);
    ASSERT_NE(binding, nullptr);
    AvatarInput* input = CreateAvatarInput(avatar, m_Alloc);
    AvatarMemory* memory = CreateAvatarMemory(avatar, m_Alloc);
    AvatarWorkspace* workspace = CreateAvatarWorkspace(avatar, m_Alloc);
    AvatarOutput* output = CreateAvatarOutput(avatar, true, m_Alloc);
    // Asserted because the pose is dereferenced further down, both when it is written to the
    // Transforms and when it is rebuilt.
    ASSERT_NE(output->m_SkeletonPose, nullptr);

    // The Animator's Transform is the avatar transform.
    const Vector3f rootPosition = Root().GetPosition();
    const Quaternionf rootRotation = Root().GetRotation();
    // The rebuilt pose is compared with world positions and the root's placement is not added
    // there, so it has to enter the evaluation here.
    memory->m_AvatarX.t = math::float4Make(rootPosition.x, rootPosition.y, rootPosition.z, 0.0f);
    memory->m_AvatarX.q = math::float4Make(rootRotation.x, rootRotation.y, rootRotation.z, rootRotation.w);
    // A fixed seed repeats the same muscle values from run to run, so a failure can be reproduced.
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(-0.4f, 0.4f);
    human::HumanPose& pose = *output->m_HumanPose;
    // The loop variable is a reference, so the random values land in the pose itself.
    for (float& m : pose.m_DoFArray)
        m = u(rng);
    pose.m_RootX.t = math::float4Make(0.1f, 1.0f, 0.05f, 0.0f);
    // The three stages run in this order on the same output, memory and workspace. The human pose
    // set above is their source; the skeleton pose is read after the last stage.
    EvaluateAvatarRetarget(avatar, input, output, memory, workspace, true);
    EvaluateAvatarIK(avatar, input, output, memory, workspace, true);
    EvaluateAvatarEnd(avatar, input, output, memory, workspace);

    // Writing and notifying are two steps. After this call the left foot must still have its two
    // lowest change bits pending; the apply call that follows has to bring the masks to zero,
    // which the loop below checks.
    SetHumanTransformPropertyValues(*binding, *output->m_SkeletonPose, true);
    EXPECT_EQ(Node(character->AvatarNodeOfBone(human::kLeftFoot)).GetPendingChangeMask() & 3, 3);
    // The generic bindings are a default-constructed constant, as no clip plays here and the
    // avatar binding alone supplies the Transforms.
    SetTransformPropertyApplyMainThread(Root(), AnimatorGenericBindingConstant(), *binding);

    // Chains the local pose from parent to child in double, giving a reference that does not use
    // the Transforms' own world positions.
    const PoseD want = kinetratest::GlobalD(character->skeleton, kinetratest::ToD(output->m_SkeletonPose));
    // The prop is included although it has no binding: it keeps its local placement and has to be
    // carried along by the right hand.
    for (int32_t j = 1; j < int32_t(character->nodeCount); ++j)
    {
        const Vector3f got = Node(j).GetPosition();
        // The small tolerance leaves room for float rounding in the Transforms against the
        // reference in double.
        EXPECT_LT(glm::length(glm::dvec3(got.x, got.y, got.z) - want[size_t(j)].t), 2e-5) << character->paths[size_t(j)];
        EXPECT_EQ(Node(j).GetPendingChangeMask(), 0) << character->paths[size_t(j)];
    }
    // The Transforms follow the human skeleton: the right hand where the
    // evaluation's human skeleton has it.
    const PoseD human = kinetratest::GlobalD(character->rig.skeleton, kinetratest::ToD(workspace->m_HumanSkeletonLocal));
    const Vector3f hand = Node(character->AvatarNodeOfBone(human::kRightHand)).GetPosition();
    // The human skeleton has its own node numbering, so the hand is found through m_HumanBoneIndex
    // here and through AvatarNodeOfBone on the Transform side. Using one index for both would
    // compare different bones.
    const glm::dvec3 humanHand = human[size_t(character->rig.human->m_HumanBoneIndex[human::kRightHand])].t;
    EXPECT_LT(glm::length(glm::dvec3(hand.x, hand.y, hand.z) - humanHand), 2e-5);

    // The workspace is released only now, because the human skeleton's pose was read from it just
    // above.
    DestroyAvatarOutput(output, m_Alloc);
    DestroyAvatarWorkspace(workspace, m_Alloc);
    DestroyAvatarMemory(memory, m_Alloc);
    DestroyAvatarInput(input, m_Alloc);
    DestroyAvatarBindingConstant(binding, m_Alloc);
}
