#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationClips/AnimationState.h"
#include "Runtime/AnimationClips/AnimatorAccess.h"
#include "Runtime/AnimationClips/HierarchySampling.h"
#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/AnimationClips/AnimationTestSupport.h"
#include "Tests/AnimationRuntime/Support/TestAllocator.h"

namespace
{
uint32_t Crc(const std::string& text)
{
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size())));
}

TEST(PathHash, SeparatorsFollowTheFirstName)
{
    kinetra::crc32 fresh;
    EXPECT_EQ(fresh.checksum(), 0u);
    const kinetra::crc32 hips = AppendPathToHash(fresh, "Hips");
    EXPECT_EQ(hips.checksum(), Crc("Hips"));
    EXPECT_EQ(AppendPathToHash(hips, "Spine").checksum(), Crc("Hips/Spine"));
}

// A skeleton of path hashes: root (0), Hips, Hips/Spine, Hips/Spine/Chest,
// Hips/LeftLeg; its name ids the last names.
struct SkeletonFixture
{
    kinetratest::TestAllocator alloc;
    kinetra::skeleton::Skeleton* skeleton = nullptr;
    uint32_t names[5];

    SkeletonFixture()
    {
        const char* paths[5] = {"", "Hips", "Hips/Spine", "Hips/Spine/Chest", "Hips/LeftLeg"};
        const char* last[5] = {"", "Hips", "Spine", "Chest", "LeftLeg"};
        const int32_t parents[5] = {-1, 0, 1, 2, 1};
        skeleton = kinetra::skeleton::CreateSkeleton(5, 0, alloc);
        for (int i = 0; i < 5; ++i)
        {
            skeleton->m_Node[i].m_ParentId = parents[i];
            skeleton->m_ID[i] = Crc(paths[i]);
            names[i] = Crc(last[i]);
        }
    }
    ~SkeletonFixture() { kinetra::skeleton::DestroySkeleton(skeleton, alloc); }
};

class HierarchySampling : public AnimationTest
{
};

TEST_F(HierarchySampling, FindAvatarRootPicksTheBestMatchInDepthFirstOrder)
{
    SkeletonFixture fixture;
    // Root -> Armature -> Hips -> (LeftLeg, Spine -> Chest); a second
    // Armature2 holding only Hips scores less; Root scores 0.
    Vezod::GameObject& root = scene.MakeObject("Root");
    Vezod::GameObject& armature = scene.MakeObject("Armature", &root);
    Vezod::GameObject& hips = scene.MakeObject("Hips", &armature);
    scene.MakeObject("LeftLeg", &hips);
    Vezod::GameObject& spine = scene.MakeObject("Spine", &hips);
    scene.MakeObject("Chest", &spine);
    Vezod::GameObject& other = scene.MakeObject("Armature2", &root);
    scene.MakeObject("Hips", &other);
    Transform& rootTransform = *QueryTransform(root);
    EXPECT_EQ(HiearchyMatches(&rootTransform, fixture.skeleton, 0, kinetra::crc32()), 0);
    EXPECT_EQ(HiearchyMatches(QueryTransform(armature), fixture.skeleton, 0, kinetra::crc32()), 4);
    EXPECT_EQ(FindAvatarRoot(fixture.skeleton, fixture.names, rootTransform, true), QueryTransform(armature));

    // A missing Spine drops its whole subtree.
    fixture.skeleton->m_ID[2] = Crc("Hips/Missing");
    EXPECT_EQ(HiearchyMatches(QueryTransform(armature), fixture.skeleton, 0, kinetra::crc32()), 2);
    // Equal scores: the earlier candidate wins.
    EXPECT_EQ(FindAvatarRoot(fixture.skeleton, fixture.names, rootTransform, true), QueryTransform(armature));

    // Flattened: direct children named like nodes. Hips has LeftLeg and
    // Spine (2); Armature has Hips (1); Spine has Chest (1).
    EXPECT_EQ(HiearchyMatchesOpt(QueryTransform(hips), fixture.skeleton, fixture.names), 2);
    EXPECT_EQ(HiearchyMatchesOpt(QueryTransform(spine), fixture.skeleton, fixture.names), 1);
    EXPECT_EQ(FindAvatarRoot(fixture.skeleton, fixture.names, rootTransform, false), QueryTransform(hips));
    // Nothing matches under a lone object.
    Vezod::GameObject& lone = scene.MakeObject("Lone");
    EXPECT_EQ(FindAvatarRoot(fixture.skeleton, fixture.names, *QueryTransform(lone), true), nullptr);
    EXPECT_EQ(FindAvatarRoot(fixture.skeleton, fixture.names, *QueryTransform(lone), false), nullptr);
}

TEST_F(HierarchySampling, FindChildWithIDProbesFromTheStartRoundTheList)
{
    Vezod::GameObject& root = scene.MakeObject("Root");
    scene.MakeObject("A", &root);
    scene.MakeObject("B", &root);
    scene.MakeObject("C", &root);
    Transform& t = *QueryTransform(root);
    for (int start = 0; start < 5; ++start)
    {
        kinetra::crc32 found;
        Transform* child = FindChildWithID(&t, kinetra::crc32(), Crc("A"), found, start);
        ASSERT_NE(child, nullptr) << start;
        EXPECT_STREQ(child->GetName(), "A");
        EXPECT_EQ(found.checksum(), Crc("A"));
    }
    kinetra::crc32 found;
    EXPECT_EQ(FindChildWithID(&t, kinetra::crc32(), Crc("D"), found, 0), nullptr);
}

TEST_F(HierarchySampling, SampleAnimationWritesTheWrappedLegacyValuesOnce)
{
    Vezod::GameObject& root = scene.MakeObject("Root");
    Vezod::GameObject& arm = scene.MakeObject("Arm", &root);
    AnimationClip& clip = scene.MakeClip("Wave", kWrapModeLoop);
    // A straight line from 0 to 4 over two seconds; a curve without keys
    // and one whose path names nothing are passed over.
    const Vector3f slope(2, 0, 0);
    AddPositionCurve(clip, "Arm", {MakeKey(0.0f, Vector3f(0, 0, 0), slope, slope), MakeKey(2.0f, Vector3f(4, 0, 0), slope, slope)});
    AddPositionCurve(clip, "Arm", {});
    AddScaleCurve(clip, "Missing", {FlatKey(0.0f, Vector3f(9, 9, 9))});
    // A zero rotation writes the identity.
    AddRotationCurve(clip, "", {FlatKey(0.0f, Quaternionf(0, 0, 0, 0)), FlatKey(2.0f, Quaternionf(0, 0, 0, 0))});
    // 2.5 on a 2-second looping clip samples 0.5.
    QueryTransform(root)->SetLocalRotation(Quaternionf(0.0f, 0.7071068f, 0.0f, 0.7071068f));
    SampleAnimation(root, clip, 2.5f, kWrapModeLoop);
    const Vector3f position = QueryTransform(arm)->GetLocalPosition();
    EXPECT_NEAR(position.x, 1.0f, 1e-5f);
    const Quaternionf q = QueryTransform(root)->GetLocalRotation();
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.y, 0.0f);

    // An Animator declines a legacy clip: the legacy path still writes it.
    // (An Animator sampling its own kind of clip is the Animator's tests'.)
    scene.AddGenericAnimator(root);
    QueryTransform(arm)->SetLocalPosition(Vector3f(7, 7, 7));
    SampleAnimation(root, clip, 2.5f, kWrapModeLoop);
    EXPECT_NEAR(QueryTransform(arm)->GetLocalPosition().x, 1.0f, 1e-5f);
}
}  // namespace
