// A skinned mesh renderer without bone Transforms under an optimised Animator:
// its mesh's bone name hashes become skeleton indices through the module, and
// its skinned vertices come from the Animator's pose, matching what the same
// pose gives through Transforms.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/AnimationClips/AnimatorAccess.h"
#include "Runtime/Animator/AnimationModuleInterfaces.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Animator/AnimatorSkinMatrices.h"
#include "Runtime/Core/Jobs/JobBatchDispatcher.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Meshes/Skinning/DeformSkinnedMesh.h"
#include "Runtime/Meshes/Skinning/SkinMeshInfo.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Tests/AnimationClips/AnimationTestSupport.h"
#include "Tests/Renderers/Support/SkinnedArm.h"
#include "Tests/Support/LogCapture.h"

namespace
{
uint32_t Hash(const char* path)
{
    return CRCDone(CRCFeed(CRCBegin(), path, std::strlen(path)));
}

constexpr float kSkinTolerance = 1e-5f;

// The animation module's skin matrices, as the module provides them.
class ModuleSkinMatrices : public IAnimatorSkinMatrices
{
public:
    void CalculateSkinMatrices(CalculateSkinMatricesTask* task) override { DoCalculateAnimatorSkinMatrices(task); }
};

class AnimatorSkinTest : public AnimationTest
{
protected:
    void SetUp() override
    {
        m_Previous = GetIAnimation();
        SetIAnimation(&m_Module);
        SetAnimatorSkinMatrices(&m_SkinMatrices);
        skinnedarm::ArmShape shape;
        shape.blendShape = false;
        m_Mesh = skinnedarm::MakeArmMesh(shape);
        const uint32_t hashes[2] = {Hash("Shoulder"), Hash("Shoulder/Elbow")};
        m_Mesh->SetBoneNameHashes(hashes, 2);
        m_Arm = skinnedarm::MakeArm(m_Mesh);
    }
    void TearDown() override
    {
        skinnedarm::DestroyArm(m_Arm);
        DestroySingleObject(m_Mesh);
        SetAnimatorSkinMatrices(nullptr);
        SetIAnimation(m_Previous);
    }

    // The arm's pose taken into the generic avatar of an Animator on the
    // arm's object whose hierarchy is optimised, and the renderer's bone list
    // emptied.
    void Optimise()
    {
        m_Animator = &scene.AddGenericAnimator(*m_Arm.gameObject, false);
        m_Arm.renderer->SetBones(dynamic_array<PPtr<Transform>>(kMemTempAlloc));
    }

    float BakedDifference(const std::vector<uint8_t>& reference)
    {
        Mesh& baked = *static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Arm.renderer->BakeMesh(baked);
        const size_t bytes = size_t(baked.GetVertexData().GetStream(0).stride) * baked.GetVertexCount();
        const float difference = skinnedarm::MaxDifference(reference, baked.GetVertexData().GetStreamDataPtr(0), bytes);
        DestroySingleObject(&baked);
        return difference;
    }

    KinetraAnimation m_Module;
    ModuleSkinMatrices m_SkinMatrices;
    IAnimation* m_Previous = nullptr;
    Mesh* m_Mesh = nullptr;
    Animator* m_Animator = nullptr;
    skinnedarm::Arm m_Arm;
};
}  // namespace

TEST_F(AnimatorSkinTest, BonesNamedByHashAreSkinnedFromTheAnimatorsPose)
{
    skinnedarm::Pose(m_Arm, 2, 4);
    const std::vector<uint8_t> reference = skinnedarm::ReferenceSkinnedStream(*m_Arm.renderer);
    Optimise();
    LogCapture log;
    EXPECT_LE(BakedDifference(reference), kSkinTolerance);
    // The pose is the Animator's: moving the Transforms changes nothing.
    skinnedarm::Pose(m_Arm, 0, 4);
    EXPECT_LE(BakedDifference(reference), kSkinTolerance);
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(AnimatorSkinTest, WithADispatcherTheMatrixJobRunsBehindTheAnimatorsFence)
{
    skinnedarm::Pose(m_Arm, 1, 4);
    const std::vector<uint8_t> reference = skinnedarm::ReferenceSkinnedStream(*m_Arm.renderer);
    Optimise();
    const bool ownsQueue = !JobQueueCreated();
    if (ownsQueue)
        CreateJobQueue(2);
    JobBatchDispatcher dispatcher(kNormalJobPriority, JobBatchDispatcher::kKickManually);
    SkinMeshInfo* item = m_Arm.renderer->PrepareSkinCommon(SkinnedMeshRenderer::kPrepareNoDeviceBuffer, &dispatcher);
    ASSERT_NE(item, nullptr);
    // The Animator's next write waits for this renderer's matrices.
    const JobFence& fence = m_Module.GetReadWriteGlobalSpaceSkeletonPoseFence(m_Arm.root);
    EXPECT_TRUE(item->fence.HoldsWork());
    EXPECT_EQ(fence.id.group, item->fence.id.group);
    dispatcher.KickJobs();
    std::vector<uint8_t> out(size_t(item->vertexCount) * size_t(item->outStride));
    item->outVertices = out.data();
    DeformSkinnedMesh(*item);
    SkinMeshInfo::Deallocate(item);
    EXPECT_LE(skinnedarm::MaxDifference(reference, out.data(), out.size()), kSkinTolerance);
    m_Arm.renderer->ClearCachedAnimatorBinding();
    if (ownsQueue)
        DestroyJobQueue();
}

TEST_F(AnimatorSkinTest, AHashTheSkeletonLacksLeavesTheRendererUnboundWithTheModulesError)
{
    const uint32_t hashes[2] = {Hash("Shoulder"), Hash("Wrist")};
    m_Mesh->SetBoneNameHashes(hashes, 2);
    Optimise();
    LogCapture log;
    EXPECT_FALSE(m_Arm.renderer->CreateCachedAnimatorBinding());
    ASSERT_FALSE(log.Errors().empty());
    EXPECT_NE(log.Errors()[0].find("The input bones do not match the skeleton"), std::string::npos);
    // With its Transforms present the Animator binds no skeleton indices.
    m_Animator->SetHasTransformHierarchy(true);
    const uint32_t good[2] = {Hash("Shoulder"), Hash("Shoulder/Elbow")};
    m_Mesh->SetBoneNameHashes(good, 2);
    EXPECT_FALSE(m_Arm.renderer->CreateCachedAnimatorBinding());
}

TEST_F(AnimatorSkinTest, AnimatedPosesWithoutBonesAreTheAnimatorsBoneMatrices)
{
    skinnedarm::Pose(m_Arm, 3, 4);
    const Matrix4x4f shoulder = m_Arm.shoulder->GetLocalToWorldMatrix();
    const Matrix4x4f elbow = m_Arm.elbow->GetLocalToWorldMatrix();
    Optimise();
    skinnedarm::Pose(m_Arm, 0, 4);
    Matrix4x4f poses[2];
    ASSERT_TRUE(m_Arm.renderer->CalculateAnimatedPoses(poses, 2));
    // The arm's object stands at the origin: relative to it is world space.
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(poses[0].m_Data[i], shoulder.m_Data[i], 1e-5f) << i;
        EXPECT_NEAR(poses[1].m_Data[i], elbow.m_Data[i], 1e-5f) << i;
    }
    // More poses asked than the mesh has bones: none given.
    Matrix4x4f three[3];
    EXPECT_FALSE(m_Arm.renderer->CalculateAnimatedPoses(three, 3));
}

TEST_F(AnimatorSkinTest, TheBindingIsDroppedWhenTheAnimatorsDataGoes)
{
    Optimise();
    ASSERT_TRUE(m_Arm.renderer->CreateCachedAnimatorBinding());
    ASSERT_EQ(m_Arm.renderer->GetOptBones().size(), 2u);
    // A new avatar may number its nodes otherwise.
    Avatar* avatar = m_Animator->GetAvatar();
    m_Animator->SetAvatar(nullptr);
    EXPECT_TRUE(m_Arm.renderer->GetOptBones().empty());
    Matrix4x4f poses[2];
    EXPECT_FALSE(m_Arm.renderer->CalculateAnimatedPoses(poses, 2));

    // Destroyed, the Animator leaves the renderer unbound, not pointing at it.
    m_Animator->SetAvatar(avatar);
    ASSERT_TRUE(m_Arm.renderer->CreateCachedAnimatorBinding());
    scene.Destroy(*m_Animator);
    EXPECT_TRUE(m_Arm.renderer->GetOptBones().empty());
    EXPECT_FALSE(m_Arm.renderer->CalculateAnimatedPoses(poses, 2));
}
