// The animation module's interfaces: bone indices of an optimised
// Animator, the skeleton-pose fence, the legacy network state provider, and
// the skin matrices of optimised Animators against GLM.
#include <cmath>
#include <cstring>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include "Runtime/AnimationClips/Animation.h"
#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationClips/AnimationState.h"
#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"
#include "Runtime/Animator/AnimationModuleInterfaces.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Animator/AnimatorSkinMatrices.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Meshes/Mesh/SharedMeshData.h"
#include "Runtime/Serialization/KinetraAllocator.h"
#include "Tests/AnimationClips/AnimationTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Hashes the characters of the path without the terminating zero. The path starts below the
// Animator's object, so the root's own name is not part of it.
uint32_t Hash(const char* path)
{
    return CRCDone(CRCFeed(CRCBegin(), path, std::strlen(path)));
}

// Gives the tests a small animated hierarchy and the module object whose interface they call.
class ModuleInterfacesTest : public AnimationTest
{
protected:
    // An Animator on root over a generic avatar of Hips and Hips/Spine.
    Vezod::GameObject& MakeAnimated()
    {
        Vezod::GameObject& root = scene.MakeObject("Root");
        // These offsets matter to the skin matrix test: Hips at height 1 and Spine 0.5 above it
        // put Spine at 1.5 in the default pose.
        Vezod::GameObject& hips = scene.MakeObject("Hips", &root, Vector3f(0, 1, 0));
        scene.MakeObject("Spine", &hips, Vector3f(0, 0.5f, 0));
        m_Animator = &scene.AddGenericAnimator(root);
        return root;
    }

    Animator* m_Animator = nullptr;
    KinetraAnimation m_Module;
};
}  // namespace

TEST_F(ModuleInterfacesTest, PathHashesToIndicesFindsSkeletonNodesOfOptimisedAnimatorsOnly)
{
    Vezod::GameObject& root = MakeAnimated();
    Transform& animator = *QueryTransform(root);
    const uint32_t hashes[] = {Hash("Hips/Spine"), Hash("Tail"), Hash("Hips")};
    // 7 is no valid index in this three-node skeleton, so an entry that still holds 7 was not
    // written.
    uint16_t indices[3] = {7, 7, 7};
    {
        // With its Transforms present the bones are Transforms: false, silently.
        LogCapture log;
        EXPECT_FALSE(m_Module.PathHashesToIndices(animator, hashes, 1, indices));
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_EQ(indices[0], 7);
    }
    // From here the Animator counts as optimised, so bones are looked up in its skeleton and no
    // longer left to Transforms.
    m_Animator->SetHasTransformHierarchy(false);
    // No hashes means nothing can fail: the call succeeds and leaves the output alone.
    EXPECT_TRUE(m_Module.PathHashesToIndices(animator, hashes, 0, indices));
    EXPECT_EQ(indices[0], 7);

    LogCapture log;
    // The search stops at the first hash it cannot find. Spine gives 2, Tail gives 0xFFFF and ends
    // the call with one error, and the valid Hips hash after it is never looked up. After a false
    // result a caller cannot count on the later entries.
    EXPECT_FALSE(m_Module.PathHashesToIndices(animator, hashes, 3, indices));
    EXPECT_EQ(indices[0], 2);
    EXPECT_EQ(indices[1], 0xFFFF);
    EXPECT_EQ(indices[2], 7);   // not reached
    ASSERT_EQ(log.Errors().size(), 1u);
    // rfind with position 0 equals 0 only if the message starts with this text, so whatever
    // follows the first line is left open.
    EXPECT_EQ(log.Errors()[0].rfind("The input bones do not match the skeleton of the Avatar(Generic).\n", 0), 0u) << log.Errors()[0];

    // A hash of 0 finds node 0, the skeleton's root, and Hips is node 1.
    const uint32_t found[] = {Hash("Hips"), 0};
    EXPECT_TRUE(m_Module.PathHashesToIndices(animator, found, 2, indices));
    EXPECT_EQ(indices[0], 1);
    EXPECT_EQ(indices[1], 0);

    // A component without an Animator has no skeleton to search.
    Vezod::GameObject& other = scene.MakeObject("Other");
    EXPECT_FALSE(m_Module.PathHashesToIndices(*QueryTransform(other), found, 2, indices));
}

TEST_F(ModuleInterfacesTest, TheFenceIsTheAnimatorsOwnField)
{
    Vezod::GameObject& root = MakeAnimated();
    JobFence& fence = m_Module.GetReadWriteGlobalSpaceSkeletonPoseFence(QueryTransform(root));
    // The addresses are compared because callers write through the reference. A copy of the fence
    // would not make the Animator wait for their work.
    EXPECT_EQ(&fence, &m_Animator->GetGlobalSpaceSkeletonPoseFence());
    // Without a Transform the call still returns a usable fence, one with no work to wait for.
    EXPECT_FALSE(m_Module.GetReadWriteGlobalSpaceSkeletonPoseFence(nullptr).HoldsWork());
}

// Entries match states by position, in the order in which the clips were added, so index 1 is Run.
// Both sides of a connection have to agree on that order.
TEST_F(ModuleInterfacesTest, NetworkStatesAreReadAndWrittenByIndex)
{
    Vezod::GameObject& root = scene.MakeObject("Root");
    AnimationClip& walk = scene.MakeClip("Walk", 2);
    AnimationClip& run = scene.MakeClip("Run", 2);
    Animation& animation = scene.AddAnimation(root, {&walk, &run});
    AnimationStateNetworkProvider provider;
    ASSERT_EQ(provider.GetNetworkAnimationStateCount(animation), 2);
    AnimationState& second = *animation.GetStateAtIndex(1);
    // The state must start disabled, or the later check could not show that the provider enabled
    // it.
    ASSERT_FALSE(second.GetEnabled());

    // The fields are enabled, weight and time. 0.5 and 1.25 are exact in binary, so the checks can
    // compare without a tolerance.
    const AnimationStateForNetwork in[2] = {{false, 0.0f, 0.0f}, {true, 0.5f, 1.25f}};
    provider.SetNetworkAnimationState(animation, in, 2);
    EXPECT_TRUE(second.GetEnabled());
    EXPECT_EQ(second.GetWeight(), 0.5f);   // set directly, no fade
    EXPECT_EQ(second.GetTime(), 1.25);

    AnimationStateForNetwork out[2];
    provider.GetNetworkAnimationState(animation, out, 2);
    EXPECT_FALSE(out[0].enabled);
    EXPECT_TRUE(out[1].enabled);
    EXPECT_EQ(out[1].weight, 0.5f);
    EXPECT_EQ(out[1].time, 1.25f);
}

// Starting the linked modules registers the animation module's provider,
// which legacy networking reaches through the module interface; cleaning them
// up takes it away again.
TEST_F(ModuleInterfacesTest, TheModulesStartAndStopTheNetworkStateProvider)
{
    ModuleManager& modules = ModuleManager::Get();
    if (!modules.IsLoaded())
        modules.Load();
    // The provider must be absent first, or its presence after the start would prove nothing.
    ASSERT_EQ(GetIAnimationStateNetworkProvider(), nullptr);
    modules.GetInitializeModuleList().Invoke();
    IAnimationStateNetworkProvider* registered = GetIAnimationStateNetworkProvider();
    ASSERT_NE(registered, nullptr);
    Vezod::GameObject& root = scene.MakeObject("Root");
    Animation& animation = scene.AddAnimation(root, {&scene.MakeClip("Walk", 2)});
    // Calls through the registered pointer with a real component, which shows that it is a working
    // provider and not just a non-null address.
    EXPECT_EQ(registered->GetNetworkAnimationStateCount(animation), 1);
    modules.GetCleanupModuleList().Invoke();
    EXPECT_EQ(GetIAnimationStateNetworkProvider(), nullptr);
}

// The component has one clip and so one state, while two entries are passed. The caller has to
// keep the count within GetNetworkAnimationStateCount, and going over it stops the program.
TEST(ModuleInterfacesDeathTest, MoreNetworkStatesThanTheComponentHoldsIsAsserted)
{
    EnsureAnimationTestEngine();
    AnimationScene scene;
    Animation& animation = scene.AddAnimation(scene.MakeObject("Root"), {&scene.MakeClip("Walk", 2)});
    AnimationStateNetworkProvider provider;
    const AnimationStateForNetwork in[2] = {{true, 1.0f, 0.0f}, {true, 1.0f, 0.0f}};
    EXPECT_DEATH(provider.SetNetworkAnimationState(animation, in, 2), "more network states");
}

// ---------------------------------------------------------------------------
// Skin matrices

namespace
{
// Scales first, then rotates, then moves, since GLM multiplies column vectors from the right. The
// quaternion constructor takes w first, unlike the x, y, z, w order of the transform.
glm::dmat4 Trs(const math::xform& x, bool withScale)
{
    const glm::dquat q(x.q.w, x.q.x, x.q.y, x.q.z);
    glm::dmat4 m = glm::translate(glm::dmat4(1.0), glm::dvec3(x.t.x, x.t.y, x.t.z)) * glm::mat4_cast(q);
    if (withScale)
        m = m * glm::scale(glm::dmat4(1.0), glm::dvec3(x.s.x, x.s.y, x.s.z));
    return m;
}

glm::dmat4 ToGlm(const Matrix4x4f& m)
{
    glm::dmat4 r;
    // Copies element by element without transposing, which relies on both matrix types storing
    // their columns one after another.
    for (int i = 0; i < 16; ++i)
        glm::value_ptr(r)[i] = m.m_Data[i];
    return r;
}

// Compares bytes, so rounding error or a negative zero counts as a difference. It tells a written
// identity from a calculated result that is merely close to one.
bool IsIdentity(const Matrix4x4f& m)
{
    return std::memcmp(m.m_Data, Matrix4x4f::CreateIdentity().m_Data, sizeof(m.m_Data)) == 0;
}

void ExpectNear(const Matrix4x4f& actual, const glm::dmat4& expected, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m_Data[i], glm::value_ptr(expected)[i], 1e-6) << what << " element " << i;
}

// Halves the angle, as a unit quaternion needs. The axis has length 1 because 1 + 4 + 4 = 9 is the
// square of 3, so the quaternion is a unit one for any angle.
math::xform Xform(float tx, float ty, float tz, float angle, float sx, float sy, float sz)
{
    math::xform x;
    const float h = 0.5f * angle;
    // About the normalised axis (1, 2, 2) / 3.
    x.t = math::float4Make(tx, ty, tz, 0.0f);
    x.q = math::float4Make(std::sin(h) / 3.0f, 2.0f * std::sin(h) / 3.0f, 2.0f * std::sin(h) / 3.0f, std::cos(h));
    x.s = math::float4Make(sx, sy, sz, 1.0f);
    return x;
}

// Owns a three-node pose for one test. The allocator is declared first, so it exists before the
// constructor body uses it and outlives both objects.
struct PoseFixture
{
    PoseFixture()
    {
        skeleton = kinetra::skeleton::CreateSkeleton(3, 0, alloc);
        pose = kinetra::skeleton::CreateSkeletonPose(skeleton, alloc);
        pose->m_X[0] = Xform(0.5f, 1.0f, -0.25f, 0.3f, 1, 1, 1);
        // The root carries a non-unit scale, which must not reach the matrices.
        pose->m_X[1] = Xform(-1.0f, 0.25f, 2.0f, -1.1f, 2.0f, 3.0f, 0.5f);
        pose->m_X[2] = Xform(0.125f, -0.5f, 0.75f, 2.2f, 1.5f, 0.75f, 1.25f);
    }
    ~PoseFixture()
    {
        kinetra::skeleton::DestroySkeletonPose(pose, alloc);
        kinetra::skeleton::DestroySkeleton(skeleton, alloc);
    }
    kinetra::memory::KinetraAllocator alloc{kMemAnimation};
    kinetra::skeleton::Skeleton* skeleton;
    kinetra::skeleton::SkeletonPose* pose;
};
}  // namespace

// Checks each matrix against the same product worked out in double precision, with every node
// taking a turn as the root.
TEST(AnimatorSkinMatrices, RootInverseTimesBoneTimesBindPoseAgainstGlm)
{
    PoseFixture f;
    Matrix4x4f bind[3];
    bind[0].SetTRS(Vector3f(0.1f, 0.2f, 0.3f), Quaternionf(0, 0, 0.38268343f, 0.9238795f), Vector3f(1, 2, 1));
    bind[1].SetTR(Vector3f(-0.5f, 0, 0.5f), Quaternionf(0.5f, 0.5f, 0.5f, 0.5f));
    bind[2].SetIdentity();
    // The order differs from the node order on purpose. Bind poses and results follow the place in
    // this list, while the pose is read by the number stored there: slot 1 uses bind[1] but node
    // 2.
    const uint16_t bones[3] = {0, 2, 1};
    for (const int root : {0, 1, 2})
    {
        Matrix4x4f withBind[3], without[3];
        CalculateAnimatorSkinMatrices(*f.pose, root, bones, 3, bind, withBind);
        CalculateAnimatorSkinMatrices(*f.pose, root, bones, 3, nullptr, without);
        // The root is inverted without its scale, whereas each bone keeps its own. With root 1
        // this makes a difference, because that node's scale is (2, 3, 0.5).
        const glm::dmat4 rootInverse = glm::inverse(Trs(f.pose->m_X[root], false));
        for (int i = 0; i < 3; ++i)
        {
            const glm::dmat4 bone = Trs(f.pose->m_X[bones[i]], true);
            ExpectNear(withBind[i], rootInverse * bone * ToGlm(bind[i]), "with bind pose");
            ExpectNear(without[i], rootInverse * bone, "without bind pose");
        }
    }
}

TEST(AnimatorSkinMatrices, IndicesPastThePoseGiveIdentities)
{
    PoseFixture f;
    // 0xFFFF is also what PathHashesToIndices writes for a bone it cannot find, so such a bone
    // gets an identity and does not disturb its neighbour.
    const uint16_t bones[2] = {0xFFFF, 2};
    Matrix4x4f out[2];
    CalculateAnimatorSkinMatrices(*f.pose, 0, bones, 2, nullptr, out);
    EXPECT_TRUE(IsIdentity(out[0]));
    EXPECT_FALSE(IsIdentity(out[1]));
    // A root outside the pose affects every bone, so even the valid node 2 now gives an identity.
    CalculateAnimatorSkinMatrices(*f.pose, 0xFFFF, bones, 2, nullptr, out);
    EXPECT_TRUE(IsIdentity(out[0]));
    EXPECT_TRUE(IsIdentity(out[1]));
}

// Running a task also consumes it: the call gives up the task's mesh reference, and the test does
// not touch the task afterwards.
TEST_F(ModuleInterfacesTest, TheTaskUsesTheDefaultPoseBeforeTheFirstWriteAndReleasesWhatItHolds)
{
    Transform& root = *QueryTransform(MakeAnimated());
    // Only an optimised Animator holds a skeleton pose of its own.
    m_Animator->SetHasTransformHierarchy(false);
    SharedMeshData* mesh = VEZOD_NEW(SharedMeshData, kMemVertexData)();
    mesh->m_Skinning.m_BindPose.resize_initialized(2, Matrix4x4f::CreateIdentity());
    mesh->m_Skinning.m_BindPose[1].SetTR(Vector3f(0, -1.5f, 0), Quaternionf(0, 0, 0, 1));
    const uint16_t bones[2] = {1, 2};
    Matrix4x4f out[2];
    CalculateSkinMatricesTask* task = AllocateCalculateSkinMatricesTask();
    task->m_Animator = &root;
    task->m_BoneIndices = bones;
    task->m_RootBoneIndex = 0;
    task->m_BoneCount = 2;
    // This extra reference belongs to the task. Without it, the release made by the task would use
    // up the test's own reference, and the mesh could be gone before the checks below.
    mesh->AddRef();
    task->m_MeshData = mesh;
    task->m_OutMatrices = out;
    DoCalculateAnimatorSkinMatrices(task);
    EXPECT_EQ(mesh->GetRefCount(), 1);
    // Hips at (0, 1, 0), Spine 0.5 above it; Spine's bind pose brings it back.
    EXPECT_EQ(out[0].GetPosition(), Vector3f(0, 1, 0));
    // The default pose has Spine at 1 + 0.5 = 1.5, and the bind pose moves it by -1.5, which gives
    // 0.
    EXPECT_EQ(out[1].GetPosition(), Vector3f(0, 0, 0));
    mesh->Release();

    // No pose: identities and one error, however many tasks ask.
    LogCapture log;
    for (int round = 0; round < 2; ++round)
    {
        // Starts from a matrix that is not an identity, so the check passes only if the task
        // really writes one.
        out[0].SetTR(Vector3f(4, 4, 4), Quaternionf(0, 0, 0, 1));
        CalculateSkinMatricesTask* empty = AllocateCalculateSkinMatricesTask();
        empty->m_BoneIndices = bones;
        empty->m_BoneCount = 2;
        empty->m_OutMatrices = out;
        DoCalculateAnimatorSkinMatrices(empty);
        EXPECT_TRUE(IsIdentity(out[0]));
    }
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0], "no animated pose. thread failure.");

    // No bones: nothing written, the task and reference still released.
    SharedMeshData* held = VEZOD_NEW(SharedMeshData, kMemVertexData)();
    held->AddRef();
    CalculateSkinMatricesTask* none = AllocateCalculateSkinMatricesTask();
    none->m_Animator = &root;
    none->m_MeshData = held;
    DoCalculateAnimatorSkinMatrices(none);
    EXPECT_EQ(held->GetRefCount(), 1);
    held->Release();
}
