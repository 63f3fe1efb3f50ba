#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/AnimationClips/AnimatorAccess.h"
#include "Runtime/AnimationClips/HierarchyOptimization.h"
#include "Runtime/AnimationClips/HierarchySampling.h"
#include "Runtime/AnimationRuntime/Avatar/AvatarObjects.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Tests/AnimationClips/AnimationTestSupport.h"

namespace
{
uint32_t Hash(const char* path)
{
    return CRCDone(CRCFeed(CRCBegin(), path, std::strlen(path)));
}

using HierarchyOptimization = AnimationTest;

void ExpectNear(const Vector3f& a, const Vector3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// Root -> Hips -> (Spine -> Hand -> Sword, Leg), and Body with the skinned
// mesh; Sword carries a component of its own.
TEST_F(HierarchyOptimization, OptimisingFlattensKeepsWhatIsNeededAndDeoptimisingRebuilds)
{
    Vezod::GameObject& root = scene.MakeObject("Root");
    Vezod::GameObject& hips = scene.MakeObject("Hips", &root, Vector3f(0, 1, 0));
    Vezod::GameObject& spine = scene.MakeObject("Spine", &hips, Vector3f(0, 0.5f, 0));
    QueryTransform(spine)->SetLocalRotation(Quaternionf(0.0f, 0.0f, 0.3826834f, 0.9238795f));
    Vezod::GameObject& hand = scene.MakeObject("Hand", &spine, Vector3f(0, 0.5f, 0));
    Vezod::GameObject& leg = scene.MakeObject("Leg", &hips, Vector3f(0.2f, -0.5f, 0));
    // The avatar's skeleton is the hierarchy so far: neither the sword nor
    // the body are its nodes.
    Animator& animator = scene.AddGenericAnimator(root);
    Vezod::GameObject& sword = scene.MakeObject("Sword", &hand, Vector3f(0, 0, 0.3f));
    sword.AddComponentInternal(static_cast<Vezod::Component*>(Object::Produce(kFieldProbeClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    Vezod::GameObject* body = CreateGameObject("Body", "Transform", "SkinnedMeshRenderer", nullptr);
    QueryTransform(*body)->SetParent(QueryTransform(root), Transform::kKeepLocalValues);
    SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(body->QueryComponentExactTypeImplementation(kSkinnedMeshRendererClassID));
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    const uint32_t boneHashes[3] = {Hash("Hips"), Hash("Hips/Spine/Hand"), Hash("Nowhere")};
    mesh->SetBoneNameHashes(boneHashes, 3);
    mesh->SetRootBoneNameHash(Hash("Hips"));
    renderer->SetMesh(mesh);
    dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
    bones.push_back(PPtr<Transform>(QueryTransform(hips)));
    renderer->SetBones(bones);
    renderer->SetRootBone(PPtr<Transform>(QueryTransform(hips)));

    const Vector3f handWorld = QueryTransform(hand)->GetPosition();
    const Vector3f swordWorld = QueryTransform(sword)->GetPosition();
    const Vector3f legWorld = QueryTransform(leg)->GetPosition();
    const int hipsID = hips.GetInstanceID(), spineID = spine.GetInstanceID();

    const std::string exposed[1] = {"Hips/Leg"};
    OptimizeTransformHierarchy(root, exposed, 1);
    EXPECT_FALSE(animator.GetHasTransformHierarchy());
    // The renderer moved onto its root bone and lost its bones.
    ExpectNear(QueryTransform(*body)->GetPosition(), Vector3f(0, 1, 0));
    EXPECT_EQ(static_cast<Transform*>(renderer->GetRootBone()), nullptr);
    EXPECT_TRUE(renderer->GetBones().empty());
    // Leg (exposed) and Hand (the Sword's parent) are children of the root
    // with their world poses; Sword stays under Hand; Hips and Spine are gone.
    Transform& rootTransform = *QueryTransform(root);
    EXPECT_EQ(QueryTransform(leg)->GetParent(), &rootTransform);
    EXPECT_EQ(QueryTransform(hand)->GetParent(), &rootTransform);
    EXPECT_EQ(QueryTransform(sword)->GetParent(), QueryTransform(hand));
    ExpectNear(QueryTransform(hand)->GetPosition(), handWorld);
    ExpectNear(QueryTransform(sword)->GetPosition(), swordWorld);
    ExpectNear(QueryTransform(leg)->GetPosition(), legWorld);
    EXPECT_EQ(Object::IDToPointer(hipsID), nullptr);
    EXPECT_EQ(Object::IDToPointer(spineID), nullptr);
    EXPECT_EQ(rootTransform.GetChildrenCount(), 3);
    // A second call changes nothing.
    OptimizeTransformHierarchy(root, exposed, 1);
    EXPECT_EQ(rootTransform.GetChildrenCount(), 3);

    DeoptimizeTransformHierarchy(root);
    EXPECT_TRUE(animator.GetHasTransformHierarchy());
    Transform* newHips = FindRelativeTransformWithPath(rootTransform, "Hips");
    Transform* newSpine = FindRelativeTransformWithPath(rootTransform, "Hips/Spine");
    ASSERT_TRUE(newHips != nullptr && newSpine != nullptr);
    // Existing Transforms are re-used and put back with the default pose.
    EXPECT_EQ(FindRelativeTransformWithPath(rootTransform, "Hips/Spine/Hand"), QueryTransform(hand));
    EXPECT_EQ(FindRelativeTransformWithPath(rootTransform, "Hips/Leg"), QueryTransform(leg));
    ExpectNear(QueryTransform(hand)->GetLocalPosition(), Vector3f(0, 0.5f, 0));
    ExpectNear(QueryTransform(hand)->GetPosition(), handWorld);
    ExpectNear(QueryTransform(sword)->GetPosition(), swordWorld);
    EXPECT_NEAR(newSpine->GetLocalRotation().z, 0.3826834f, 1e-6f);
    EXPECT_EQ(QueryTransform(hand)->GetPendingChangeMask() & 0x0B, 0x0B);
    // The renderer is bound again from the mesh's hashes.
    EXPECT_EQ(static_cast<Transform*>(renderer->GetRootBone()), newHips);
    ASSERT_EQ(renderer->GetBones().size(), 3u);
    EXPECT_EQ(static_cast<Transform*>(renderer->GetBones()[0]), newHips);
    EXPECT_EQ(static_cast<Transform*>(renderer->GetBones()[1]), QueryTransform(hand));
    EXPECT_EQ(static_cast<Transform*>(renderer->GetBones()[2]), nullptr);
    // Body and Hips under the root again; de-optimising a full hierarchy
    // does nothing.
    EXPECT_EQ(rootTransform.GetChildrenCount(), 2);
    DeoptimizeTransformHierarchy(root);
    EXPECT_EQ(rootTransform.GetChildrenCount(), 2);
    renderer->SetMesh(nullptr);
    DestroySingleObject(mesh);
}

// Repeated bone names: each node re-uses the first Transform of its name, so
// with two "Hand"s the one found first ends under the later parent and the
// other branch keeps none.
TEST_F(HierarchyOptimization, DeoptimisingRepeatedNamesReusesTheFirstMatch)
{
    Vezod::GameObject& root = scene.MakeObject("Root");
    Vezod::GameObject& a = scene.MakeObject("A", &root);
    Vezod::GameObject& b = scene.MakeObject("B", &root);
    Vezod::GameObject& hand = scene.MakeObject("Hand", &a);
    scene.MakeObject("Hand", &b);
    Animator& animator = scene.AddGenericAnimator(root);
    animator.SetHasTransformHierarchy(false);
    DeoptimizeTransformHierarchy(root);
    EXPECT_EQ(QueryTransform(hand)->GetParent(), QueryTransform(b));
    EXPECT_EQ(FindRelativeTransformWithPath(*QueryTransform(root), "A/Hand"), nullptr);
    EXPECT_EQ(QueryTransform(b)->GetChildrenCount(), 2);
}
}  // namespace
