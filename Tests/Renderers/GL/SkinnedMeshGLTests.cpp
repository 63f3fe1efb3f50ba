// Skinned mesh renderers on both GL devices on Mesa, as the player makes them:
// the CPU path's geometry jobs writing into mapped GL buffers from job
// workers, and on the GL core device the GPU path through transform feedback,
// each read back from GL against the scalar reference and against each other.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Tests/Meshes/GL/MeshGLFixture.h"
#include "Tests/Renderers/Support/SkinnedArm.h"

namespace
{
// The tolerance of the GPU against the CPU: the same products, summed by the
// shader in its own order.
constexpr float kGPUTolerance = 1e-5f;

class SkinnedMeshGLTest : public meshgl::MeshGLTest
{
protected:
    void SetUp() override
    {
        MeshGLTest::SetUp();
        if (!JobQueueCreated())
        {
            CreateJobQueue(2);
            m_OwnsQueue = true;
        }
        m_Settings = static_cast<PlayerSettings*>(Object::Produce(kPlayerSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->Reset();
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, m_Settings);
    }

    void TearDown() override
    {
        skinnedarm::DestroyArm(m_Arm);
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
        DestroySingleObject(m_Settings);
        if (m_OwnsQueue)
            DestroyJobQueue();
        MeshGLTest::TearDown();
    }

    // One frame's skinning, read back from the skinned buffer.
    std::vector<uint8_t> SkinFrame(bool gpu)
    {
        m_Settings->gpuSkinning = gpu;
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth);
        // With no workers the CPU kernels have written the buffer already.
        EXPECT_EQ(!gpu && GetJobQueueThreadCount() != 0, m_Arm.renderer->GetCurrentSkinningJob() != 0);
        m_Arm.renderer->EndCurrentSkinningInstance();
        const Mesh& mesh = *m_Arm.renderer->GetMesh();
        return ReadBack(m_Arm.renderer->GetSkinnedVertexBuffer(), size_t(mesh.GetVertexData().GetStream(0).stride) * mesh.GetVertexCount());
    }

    PlayerSettings* m_Settings = nullptr;
    skinnedarm::Arm m_Arm;
    bool m_OwnsQueue = false;
};
}

TEST_P(SkinnedMeshGLTest, BothPathsEqualTheReferenceReadBackFromGL)
{
    Mesh* arm = skinnedarm::MakeArmMesh(skinnedarm::ArmShape());
    m_Made.push_back(arm->GetInstanceID());
    m_Arm = skinnedarm::MakeArm(arm);
    for (int frame = 0; frame < 3; ++frame)
    {
        skinnedarm::Pose(m_Arm, frame, 3);
        const std::vector<uint8_t> reference = skinnedarm::ReferenceSkinnedStream(*m_Arm.renderer);
        const std::vector<uint8_t> cpu = SkinFrame(false);
        EXPECT_LE(skinnedarm::MaxDifference(reference, cpu.data(), cpu.size()), 1e-6f) << "frame " << frame;
        if (!gGraphicsCaps.hasTransformFeedback)
            continue;
        ASSERT_NE(nullptr, m_Arm.renderer->GetGPUSkinPoseBuffer());
        const std::vector<uint8_t> gpu = SkinFrame(true);
        EXPECT_LE(skinnedarm::MaxDirectionDifference(cpu, gpu), kGPUTolerance) << "frame " << frame;
    }
    // The GL core device on Mesa offers transform feedback; the legacy device has no GPU path.
    EXPECT_EQ(m_Renderer == kGfxRendererOpenGLCore, m_Arm.renderer->GetGPUSkinPoseBuffer() != nullptr);
}

// With no workers the kernels write straight into the GL buffer the frame maps
// for them, without a geometry job: the draw must read what a job would have
// written, bit for bit.
TEST_P(SkinnedMeshGLTest, WithNoWorkersTheBufferGetsTheBytesOfTheJobs)
{
    Mesh* arm = skinnedarm::MakeArmMesh(skinnedarm::ArmShape());
    m_Made.push_back(arm->GetInstanceID());
    m_Arm = skinnedarm::MakeArm(arm);
    const int savedWorkers = GetJobQueueThreadCount();
    for (int frame = 0; frame < 3; ++frame)
    {
        skinnedarm::Pose(m_Arm, frame, 3);
        // No workers first: a frame that wrote nothing would leave the last
        // pose's bytes, which differ.
        DestroyJobQueue();
        CreateJobQueue(0);
        const std::vector<uint8_t> direct = SkinFrame(false);
        DestroyJobQueue();
        CreateJobQueue(2);
        const std::vector<uint8_t> jobs = SkinFrame(false);
        ASSERT_FALSE(jobs.empty());
        EXPECT_TRUE(jobs == direct) << "frame " << frame;
    }
    DestroyJobQueue();
    CreateJobQueue(savedWorkers);
}

INSTANTIATE_TEST_SUITE_P(BothDevices, SkinnedMeshGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore),
                         [](const ::testing::TestParamInfo<int32_t>& info) { return info.param == kGfxRendererOpenGL ? "Legacy" : "Core"; });
