// The skinned mesh renderer on the recording device: the frame update with 0, 1
// and 3 workers against the scalar reference (and equal across worker
// counts), the active list, drawing with the skinned buffer, immediate
// skinning, rigid meshes, bone-based bounds, the skinning matrices against
// Eigen, baking, blend-shape weights, the GPU choice, the cloth pass through
// its hooks, device recreation, the stored form, and the bad inputs.
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Math/FloatToHalf.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedResources.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Tests/GraphicsDevice/Support/RecordingDeviceCreators.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tests/Renderers/RendererTestSupport.h"
#include "Tests/Renderers/Support/SkinnedArm.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The tolerance of a frame against the scalar reference; both compute in the
// same order, so in practice they agree bit for bit.
constexpr float kFrameTolerance = 1e-5f;

// Gives each test a recording device, a job queue and lists of the arms and meshes to clean up.
// The device keeps buffers, draws and calls in plain memory, which lets tests compare skinned
// bytes directly with the scalar reference.
class SkinnedRendererTest : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        // Saved before a test can touch them; some tests switch single capabilities on, and
        // TearDown puts the whole set back.
        m_SavedCaps = gGraphicsCaps;
        m_Device.reset(new RecordingGfxDevice());
        SetGfxDevice(m_Device.get());
        // A queue may already exist from elsewhere in the process. Only one made here is destroyed
        // in TearDown, which the ownership flag remembers.
        if (!JobQueueCreated())
        {
            CreateJobQueue(Workers());
            m_OwnsQueue = true;
        }
    }

    void TearDown() override
    {
        // The order matters: renderers go before the meshes they use, both go before the vertex
        // formats, and the device goes last, since buffers and formats were made by it.
        for (skinnedarm::Arm& arm : m_Arms)
            skinnedarm::DestroyArm(arm);
        m_Arms.clear();
        // Ids are kept in place of pointers, so a mesh that a test has already destroyed resolves
        // to null and is skipped, not destroyed twice.
        for (int id : m_Meshes)
            if (Object* mesh = Object::IDToPointer(id))
                DestroySingleObject(mesh);
        m_Meshes.clear();
        m_Device->EndGeometryJobFrame();
        GetMeshVertexFormatManager().ReleaseAll();
        SetGfxDevice(nullptr);
        m_Device.reset();
        gGraphicsCaps = m_SavedCaps;
        if (m_OwnsQueue)
            DestroyJobQueue();
        m_OwnsQueue = false;
        // The cloth tests install physics objects that live on their own stack. The global hook
        // would otherwise still point at them after the test body has returned.
        SetSkinnedClothPhysics(nullptr);
        RendererTest::TearDown();
    }

    // Called from SetUp and not from a constructor, so an override in a derived fixture takes
    // effect.
    virtual int Workers() const { return 2; }

    Mesh& MakeArmMesh(const skinnedarm::ArmShape& shape = skinnedarm::ArmShape())
    {
        Mesh* mesh = skinnedarm::MakeArmMesh(shape);
        m_Meshes.push_back(mesh->GetInstanceID());
        return *mesh;
    }

    skinnedarm::Arm& MakeArm(Mesh& mesh)
    {
        m_Arms.push_back(skinnedarm::MakeArm(&mesh));
        return m_Arms.back();
    }

    // Ends the renderer's skinning first, because a worker may still be writing the buffer. A
    // renderer without a buffer gives an empty vector, which callers use to tell "never skinned"
    // from "skinned".
    static std::vector<uint8_t> SkinnedBytes(SkinnedMeshRenderer& renderer)
    {
        renderer.EndCurrentSkinningInstance();
        const RecordingVertexBuffer* buffer = static_cast<const RecordingVertexBuffer*>(renderer.GetSkinnedVertexBuffer());
        return buffer != nullptr ? buffer->data : std::vector<uint8_t>();
    }

    // Returns the largest difference between the renderer's buffer and what the scalar code
    // computes from the current pose and weights, so it must be called before the bones move
    // again.
    static float DifferenceFromReference(SkinnedMeshRenderer& renderer)
    {
        const std::vector<uint8_t> bytes = SkinnedBytes(renderer);
        return skinnedarm::MaxDifference(skinnedarm::ReferenceSkinnedStream(renderer), bytes.data(), bytes.size());
    }

    // Counts recorded calls whose text begins with the prefix, since an entry may carry arguments
    // after the name. The count covers everything since the call list was last cleared, not just
    // the latest frame.
    int CountCalls(const char* prefix) const
    {
        int count = 0;
        for (const std::string& call : m_Device->calls)
            count += call.compare(0, strlen(prefix), prefix) == 0;
        return count;
    }

    std::unique_ptr<RecordingGfxDevice> m_Device;
    std::deque<skinnedarm::Arm> m_Arms;   // references to arms stay valid as more are made
    std::vector<int> m_Meshes;
    GraphicsCaps m_SavedCaps;
    bool m_OwnsQueue = false;
};

class SkinnedFrameTest : public SkinnedRendererTest, public ::testing::WithParamInterface<int>
{
protected:
    int Workers() const override { return GetParam(); }
};

// Hashes of every frame's skinned buffers, per worker count, to compare the runs.
std::map<int, uint64_t>& FrameHashes()
{
    static std::map<int, uint64_t> s_Hashes;
    return s_Hashes;
}

// Folds the bytes into a running hash. Each step depends on the one before, so the order of
// renderers and frames counts as well as their content; overflow wraps, as unsigned arithmetic
// defines.
uint64_t Fnv(uint64_t hash, const std::vector<uint8_t>& bytes)
{
    for (uint8_t b : bytes)
        hash = (hash ^ b) * 1099511628211ull;
    return hash;
}
}

TEST_P(SkinnedFrameTest, EveryFrameEqualsTheScalarReferenceWithAnyWorkerCount)
{
    // SetUp leaves an existing queue as it is, so the count is checked: with another one the run
    // would be filed under the wrong number of workers.
    ASSERT_EQ(GetParam(), GetJobQueue()->GetWorkerCount());
    // 30 renderers: more instructions than fit the 2000-byte stack array, each
    // quality, blend weights on some, tangents and normals on most.
    Mesh& full = MakeArmMesh();
    skinnedarm::ArmShape bare;
    bare.tangents = false;
    bare.blendShape = false;
    Mesh& noTangents = MakeArmMesh(bare);
    for (int i = 0; i < 30; ++i)
    {
        skinnedarm::Arm& arm = MakeArm(i % 5 == 4 ? noTangents : full);
        // The quality cycles through 1, 2 and 4 bones per vertex. As 3 and 5 share no factor, the
        // mesh without tangents also meets all three.
        arm.renderer->SetQuality(i % 3 == 0 ? 1 : i % 3 == 1 ? 2 : 4);
        // Arms with i % 5 == 4 use the mesh without blend shapes and are left out. Of the others,
        // i = 1 gets 25, i = 13 gets 75 and i = 17 gets 50, while i = 5 gets an explicit 0.
        if (i % 4 == 1 && i % 5 != 4)
            arm.renderer->SetBlendShapeWeight(0, 25.0f * float(i % 5));
        // A different root position for each arm makes a mix-up of two renderers' matrices
        // visible.
        arm.root->SetLocalPosition(Vector3f(float(i), 0.0f, 0.0f));
    }
    uint64_t hash = 1469598103934665603ull;
    constexpr int kFrames = 4;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        for (skinnedarm::Arm& arm : m_Arms)
            skinnedarm::Pose(arm, frame, kFrames);
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth);
        for (skinnedarm::Arm& arm : m_Arms)
        {
            // With workers a job is still writing the buffer; with none the
            // frame has written it already and left no job behind.
            EXPECT_EQ(GetParam() != 0, arm.renderer->GetCurrentSkinningJob() != 0);
            // Reading the buffer ends the job, so the check for a running job has to come before
            // this line.
            EXPECT_LE(DifferenceFromReference(*arm.renderer), kFrameTolerance) << "frame " << frame;
            hash = Fnv(hash, SkinnedBytes(*arm.renderer));
        }
        // Closes the frame's geometry jobs before the next frame poses the arms and maps the same
        // buffers again.
        m_Device->EndGeometryJobFrame();
    }
    EXPECT_EQ(0, m_Device->invalidBufferAccesses);
    FrameHashes()[GetParam()] = hash;
    // The first run compares its hash with itself. Later ones compare with the lowest worker count
    // run so far, so every run that passes has produced the same bytes.
    EXPECT_EQ(FrameHashes().begin()->second, hash) << "workers " << FrameHashes().begin()->first << " and " << GetParam() << " differ";
}

INSTANTIATE_TEST_SUITE_P(Workers, SkinnedFrameTest, ::testing::Values(0, 1, 3), [](const auto& info) { return std::to_string(info.param); });

// Every kind of renderer a frame meets, skinned with no workers (the kernels
// run in the frame's own loop) and with 1 and 4 (one geometry job each): each
// buffer must hold the same bytes, the device must see the same writes, and a
// renderer destroyed or given another mesh between the frame's skinning and
// its end must leave the others' vertices alone.
TEST_F(SkinnedRendererTest, EveryKindOfRendererGetsTheSameVerticesWithAndWithoutWorkers)
{
    Mesh& full = MakeArmMesh();
    Mesh& rigid = MakeArmMesh();
    // Removing the bone weights is what makes a mesh rigid for the renderer; its vertices and bind
    // poses stay.
    rigid.SetBoneWeights(nullptr, 0);
    skinnedarm::ArmShape bare;
    bare.tangents = false;
    bare.blendShape = false;
    Mesh& noTangents = MakeArmMesh(bare);
    enum Mesh_ { kFull, kRigid, kNoTangents, kNoMesh };
    struct Case
    {
        const char* name;
        Mesh_ mesh;
        int quality;
        float blend;
        bool enabled;
    };
    const Case cases[] = {
        {"no bones", kRigid, 4, 0.0f, true},
        {"one bone per vertex", kFull, 1, 0.0f, true},
        {"two bones per vertex", kFull, 2, 0.0f, true},
        {"four bones per vertex", kFull, 4, 0.0f, true},
        {"four bones and a blend shape", kFull, 4, 60.0f, true},
        {"no tangents and no blend shape", kNoTangents, 4, 0.0f, true},
        {"no mesh", kNoMesh, 4, 0.0f, true},
        {"disabled after its first frame", kFull, 4, 0.0f, false},
        {"destroyed before the frame's end", kFull, 4, 0.0f, true},
        {"given another mesh before the frame's end", kFull, 2, 0.0f, true},
    };
    // These are positions in the case table, as are the 6 and 7 used in the checks further down.
    // Inserting or moving a case means adjusting them all.
    const size_t kDestroyed = 8, kRemeshed = 9;
    // -1 records that there was no queue, which differs from a queue with 0 workers.
    const int savedWorkers = JobQueueCreated() ? GetJobQueue()->GetWorkerCount() : -1;

    struct Run
    {
        std::vector<std::vector<uint8_t>> bytes;  // per case; empty: no buffer
        int beginWrites = 0, endWrites = 0;
    };
    std::map<int, Run> runs;
    // One worker comes first, but order does not matter for the comparison: the runs are kept by
    // worker count and compared after all three are done.
    for (int workers : {1, 0, 4})
    {
        if (JobQueueCreated())
            DestroyJobQueue();
        CreateJobQueue(workers);
        // Clears the calls of the previous run, so the begin and end writes counted below belong
        // to this worker count alone.
        m_Device->calls.clear();
        std::vector<skinnedarm::Arm> arms;
        for (const Case& c : cases)
        {
            Mesh* mesh = c.mesh == kFull ? &full : c.mesh == kRigid ? &rigid : c.mesh == kNoTangents ? &noTangents : nullptr;
            // Every arm starts on the full mesh and is then switched, so the cases with another
            // mesh or none also go through a change of mesh.
            arms.push_back(skinnedarm::MakeArm(&full, c.name));
            if (mesh != &full)
                arms.back().renderer->SetMesh(mesh);
            arms.back().renderer->SetQuality(c.quality);
            if (c.blend != 0.0f)
                arms.back().renderer->SetBlendShapeWeight(0, c.blend);
        }
        for (int frame = 0; frame < 3; ++frame)
        {
            // Adding the case index gives each arm its own pose in a frame, while every run
            // repeats the same sequence; otherwise the bytes could not be compared between runs.
            for (size_t i = 0; i < arms.size(); ++i)
                if (arms[i].renderer != nullptr)
                    skinnedarm::Pose(arms[i], frame + int(i), 7);
            SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth);
            // The frame's jobs have been issued but the geometry frame is not closed, so with
            // workers these two changes can meet jobs that are still running.
            if (frame == 1)
            {
                skinnedarm::DestroyArm(arms[kDestroyed]);
                // The entry stays in the vector with a null renderer, because the positions in
                // arms and cases have to keep matching.
                arms[kDestroyed].renderer = nullptr;
                arms[kRemeshed].renderer->SetMesh(&noTangents);
            }
            m_Device->EndGeometryJobFrame();
            if (frame == 0)
            {
                for (size_t i = 0; i < arms.size(); ++i)
                    if (!cases[i].enabled)
                    {
                        // Disabled, and so not seen by the next frame's cull.
                        arms[i].renderer->SetEnabled(false);
                        arms[i].renderer->BecameInvisible();
                        EXPECT_FALSE(arms[i].renderer->IsInActiveList()) << cases[i].name;
                    }
            }
        }
        Run& run = runs[workers];
        for (size_t i = 0; i < arms.size(); ++i)
        {
            // The destroyed renderer adds an empty entry, which keeps the positions equal in all
            // runs.
            run.bytes.push_back(arms[i].renderer != nullptr ? SkinnedBytes(*arms[i].renderer) : std::vector<uint8_t>());
            // The remeshed renderer's buffer holds the old mesh's frame; the
            // disabled one the frame before it was disabled.
            if (cases[i].mesh == kRigid)
            {
                // A mesh without bone weights is copied unchanged.
                const std::vector<uint8_t>& copied = run.bytes.back();
                // Stride times vertex count is the whole first stream. The size is compared before
                // the bytes, so a short buffer fails instead of being read past its end.
                const size_t size = size_t(rigid.GetVertexData().GetStream(0).stride) * rigid.GetVertexCount();
                EXPECT_TRUE(copied.size() == size && memcmp(rigid.GetVertexData().GetStreamDataPtr(0), copied.data(), size) == 0)
                    << "workers " << workers;
            }
            else if (arms[i].renderer != nullptr && cases[i].enabled && i != kRemeshed && cases[i].mesh != kNoMesh)
            {
                EXPECT_LE(DifferenceFromReference(*arms[i].renderer), kFrameTolerance) << cases[i].name << ", workers " << workers;
            }
        }
        EXPECT_TRUE(run.bytes[6].empty()) << "a renderer with no mesh got a buffer";
        EXPECT_FALSE(run.bytes[7].empty());
        run.beginWrites = CountCalls("BeginWriteVertices");
        run.endWrites = CountCalls("EndWriteVertices");
        // Each mapped buffer must be unmapped again, including that of the renderer destroyed
        // while its frame was still open.
        EXPECT_EQ(run.beginWrites, run.endWrites) << "workers " << workers;
        EXPECT_EQ(0, m_Device->invalidBufferAccesses) << "workers " << workers;
        // These arms live in a local vector that TearDown does not know about, so they are
        // destroyed here, while this run's queue still exists.
        for (skinnedarm::Arm& arm : arms)
            if (arm.renderer != nullptr)
                skinnedarm::DestroyArm(arm);
    }
    // Puts back a queue like the one the test found. TearDown destroys it if the fixture made the
    // first one.
    DestroyJobQueue();
    if (savedWorkers >= 0)
        CreateJobQueue(savedWorkers);
    else
        CreateJobQueue(Workers());

    const Run& jobs = runs[1];
    for (int workers : {0, 4})
    {
        const Run& run = runs[workers];
        // The number of mapped buffers may not depend on how the work is split: skinning in the
        // frame's own loop maps as many as one job per renderer does.
        EXPECT_EQ(jobs.beginWrites, run.beginWrites) << "workers " << workers;
        for (size_t i = 0; i < std::size(cases); ++i)
            EXPECT_TRUE(jobs.bytes[i] == run.bytes[i]) << cases[i].name << ": workers " << workers << " differ from 1";
    }
}

TEST_F(SkinnedRendererTest, OnlyVisibleEnabledActiveRenderersAreSkinned)
{
    Mesh& mesh = MakeArmMesh();
    skinnedarm::Arm& shown = MakeArm(mesh);
    skinnedarm::Arm& hidden = MakeArm(mesh);
    skinnedarm::Arm& disabled = MakeArm(mesh);
    skinnedarm::Arm& inactive = MakeArm(mesh);
    // A new arm is already in the active list, as the untouched one shows, so only the other three
    // need a call to leave it.
    hidden.renderer->BecameInvisible();
    disabled.renderer->SetEnabled(false);
    disabled.renderer->BecameInvisible();
    inactive.gameObject->Deactivate(Vezod::kNormalDeactivate);
    EXPECT_TRUE(shown.renderer->IsInActiveList());
    EXPECT_FALSE(hidden.renderer->IsInActiveList());
    EXPECT_FALSE(disabled.renderer->IsInActiveList());
    EXPECT_FALSE(inactive.renderer->IsInActiveList());
    // Bounds that follow the bones do not make an invisible renderer skin.
    hidden.renderer->SetUpdateWhenOffscreen(true);

    dynamic_array<SkinnedMeshRenderer*> skinned(kMemTempAlloc);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth, &skinned);
    ASSERT_EQ(1u, skinned.size());
    EXPECT_EQ(shown.renderer, skinned[0]);
    // The hidden renderer was never skinned, so not even its buffer has been made.
    EXPECT_EQ(nullptr, hidden.renderer->GetSkinnedVertexBuffer());
    EXPECT_EQ(0u, hidden.renderer->GetCurrentSkinningJob());

    // The cloth pass takes only renderers with a cloth: none here.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateCloth, &skinned);
    // The list held one renderer from the pass before; a pass empties the list before filling it.
    EXPECT_TRUE(skinned.empty());
}

TEST_F(SkinnedRendererTest, AnEmptyActiveListTouchesNothing)
{
    ASSERT_TRUE(SkinnedMeshRenderer::GetActiveSkinnedMeshes().empty());
    const size_t calls = m_Device->calls.size();
    dynamic_array<SkinnedMeshRenderer*> skinned(kMemTempAlloc);
    // A stale entry in the list shows that it is emptied even when the pass has nothing to do, so
    // a caller never sees the previous frame's renderers.
    skinned.push_back(nullptr);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth, &skinned);
    EXPECT_TRUE(skinned.empty());
    EXPECT_EQ(calls, m_Device->calls.size());
}

TEST_F(SkinnedRendererTest, DrawsUseTheSkinnedBufferAndSkinFirstWhenNeeded)
{
    Mesh& mesh = MakeArmMesh();
    skinnedarm::Arm& arm = MakeArm(mesh);
    // The pose is set but no frame update follows, so the draw finds no skinned vertices for it.
    skinnedarm::Pose(arm, 2, 3);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    // Became visible after the frame's skinning: the draw skins it now.
    ASSERT_TRUE(arm.renderer->NeedsImmediateSkin());
    arm.renderer->Render(0, channels);
    EXPECT_FALSE(arm.renderer->NeedsImmediateSkin());
    ASSERT_EQ(1u, m_Device->draws.size());
    const RecordedDraw& draw = m_Device->draws[0];
    ASSERT_FALSE(draw.streams.empty());
    EXPECT_EQ(arm.renderer->GetSkinnedVertexBuffer(), draw.streams[0].buffer);
    // Skinning for a draw is finished before the draw is issued; a job left behind would mean the
    // draw could read a half-written buffer.
    EXPECT_EQ(0u, arm.renderer->GetCurrentSkinningJob());
    const std::vector<uint8_t> reference = skinnedarm::ReferenceSkinnedStream(*arm.renderer);
    const int stride = mesh.GetVertexData().GetStream(0).stride;
    for (size_t i = 0; i < draw.indices.size(); ++i)
    {
        // The recorded bytes are laid out per drawn element, not per vertex, so each element is
        // looked up in the reference through its index.
        const size_t v = draw.indices[i];
        EXPECT_EQ(0, memcmp(reference.data() + v * stride, draw.vertexBytes.data() + i * stride, size_t(stride))) << "element " << i;
    }
    // A subset the mesh lacks draws nothing.
    arm.renderer->Render(1, channels);
    EXPECT_EQ(1u, m_Device->draws.size());
}

TEST_F(SkinnedRendererTest, TheSkinningMatricesAreRootTimesPoseTimesBindPose)
{
    Mesh& mesh = MakeArmMesh();
    skinnedarm::Arm& arm = MakeArm(mesh);
    arm.root->SetLocalPositionAndRotation(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.7f));
    arm.root->SetLocalScale(Vector3f(2, 2, 2));
    skinnedarm::Pose(arm, 1, 3);
    Matrix4x4f matrices[2];
    // Both sides use the root's inverse without scale. The root is scaled by 2 here, so a matrix
    // that included the scale would miss the expected values.
    const Matrix4x4f root = arm.root->GetWorldToLocalMatrixNoScale();
    ASSERT_TRUE(arm.renderer->CalculateSkinningMatrices(root, matrices, 2));
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth);
    // Both matrix types hold their elements column by column, so the memory can be viewed
    // directly. Doubles keep rounding in the expected product small, and eval returns a real
    // matrix instead of an expression that refers to temporaries.
    auto eigen = [](const Matrix4x4f& m) { return Eigen::Map<const Eigen::Matrix4f>(m.GetPtr()).cast<double>().eval(); };
    // Listed in the order of the bind poses; matrix b is built from bone b and bind pose b.
    Transform* bones[2] = {arm.shoulder, arm.elbow};
    for (int b = 0; b < 2; ++b)
    {
        const Eigen::Matrix4d expected = eigen(root) * eigen(bones[b]->GetLocalToWorldMatrix()) * eigen(mesh.GetBindposes()[b]);
        EXPECT_LT((eigen(matrices[b]) - expected).cwiseAbs().maxCoeff(), 1e-5) << "bone " << b;
    }
    // The root's scale stays out: the skinned vertices are in its space without it.
    EXPECT_LE(DifferenceFromReference(*arm.renderer), kFrameTolerance);
}

TEST_F(SkinnedRendererTest, BoundsFollowTheBonesOnlyWhenAsked)
{
    Mesh& mesh = MakeArmMesh();
    skinnedarm::Arm& arm = MakeArm(mesh);
    arm.root->SetLocalPosition(Vector3f(5, 0, 0));
    skinnedarm::Pose(arm, 2, 3);
    arm.renderer->SetLocalAABB(AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1)));
    AABB world;
    arm.renderer->GetWorldAABB(world);
    // The box centre (0, 1, 0) moved by the root's (5, 0, 0) gives (5, 1, 0). The bones are bent,
    // but without the setting they do not count.
    EXPECT_EQ(Vector3f(5, 1, 0), world.GetCenter());
    EXPECT_EQ(Vector3f(1, 1, 1), world.GetExtent());

    arm.renderer->SetUpdateWhenOffscreen(true);
    // The world box was cached by the read above, and this makes the next read work it out again,
    // now from the bones.
    arm.renderer->TransformChanged();
    arm.renderer->GetWorldAABB(world);
    // Every skinned vertex, carried back to the world, lies inside.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth);
    const std::vector<uint8_t> bytes = SkinnedBytes(*arm.renderer);
    const int stride = mesh.GetVertexData().GetStream(0).stride;
    Matrix4x4f toWorld;
    // Built from position and rotation only, because the skinned vertices are in the root's space
    // without its scale.
    toWorld.SetTR(arm.root->GetPosition(), arm.root->GetRotation());
    AABB grown = world;
    // A small margin for rounding, as a vertex may lie exactly on a face of the box.
    grown.Expand(1e-4f);
    for (uint32_t v = 0; v < mesh.GetVertexCount(); ++v)
    {
        Vector3f p;
        // The position is the first 12 bytes of every vertex in the stream.
        memcpy(&p, bytes.data() + size_t(v) * stride, 12);
        EXPECT_TRUE(grown.IsInside(toWorld.MultiplyPoint3(p))) << "vertex " << v;
    }
    AABB local;
    arm.renderer->GetSkinnedMeshLocalAABB(local);
    // The local box is in the root's space. The root stands at x = 5 without rotation, so taking 5
    // from the world centre must give the local one.
    EXPECT_NEAR(world.GetCenter().x - 5.0f, local.GetCenter().x, 1e-5f);
}

TEST_F(SkinnedRendererTest, AMeshWithoutBoneWeightsIsDrawnRigidly)
{
    Mesh& mesh = MakeArmMesh();
    mesh.SetBoneWeights(nullptr, 0);
    skinnedarm::Arm& arm = MakeArm(mesh);
    // The uneven scale sets the two kinds of mesh apart: a rigid one is drawn with the full matrix
    // including scale, while skinned vertices live in a space without it.
    arm.root->SetLocalScale(Vector3f(1, 3, 1));
    arm.renderer->TransformChanged();
    const TransformInfo& info = arm.renderer->GetTransformInfo();
    EXPECT_TRUE(CompareApproximately(arm.root->GetLocalToWorldMatrix(), info.worldMatrix));
    EXPECT_EQ(mesh.GetBounds(), arm.renderer->GetStoredLocalAABB());
    EXPECT_FALSE(arm.renderer->IsLocalAABBDirty());
    // It is still copied into the skinned buffer, unchanged.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth);
    const std::vector<uint8_t> bytes = SkinnedBytes(*arm.renderer);
    const uint8_t* source = mesh.GetVertexData().GetStreamDataPtr(0);
    ASSERT_EQ(size_t(mesh.GetVertexData().GetStream(0).stride) * mesh.GetVertexCount(), bytes.size());
    EXPECT_EQ(0, memcmp(source, bytes.data(), bytes.size()));
}

TEST_F(SkinnedRendererTest, BlendShapeWeightsKeepTheirBoundsAndCutoff)
{
    Mesh& mesh = MakeArmMesh();
    BlendShapeData four = mesh.GetBlendShapeData();
    // The arm's mesh comes with one channel, so three are added and given names of their own.
    four.channels.resize(4);
    for (int c = 1; c < 4; ++c)
        InitializeChannel(("Extra" + std::to_string(c)).c_str(), 0, 1, four.channels[c]);
    ASSERT_TRUE(mesh.SwapBlendShapeData(four));
    skinnedarm::Arm& arm = MakeArm(mesh);
    SkinnedMeshRenderer& renderer = *arm.renderer;
    renderer.UpdateCachedMesh();
    // Writing only weight 2 fills the list up to the mesh's four channels, with zeros for those
    // not written.
    renderer.SetBlendShapeWeight(2, 0.5f);
    EXPECT_EQ((std::vector<float>{0, 0, 0.5f, 0}), std::vector<float>(renderer.GetBlendShapeWeights().begin(), renderer.GetBlendShapeWeights().end()));
    {
        LogCapture log;
        renderer.SetBlendShapeWeight(4, 1.0f);
        renderer.SetBlendShapeWeight(-1, 1.0f);
        EXPECT_EQ((std::vector<std::string>{"Array index (4) is out of bounds (size=4)", "Array index (-1) is out of bounds (size=4)"}), log.Errors());
    }
    // The two refused writes must not have touched the weight set before.
    EXPECT_EQ(0.5f, renderer.GetBlendShapeWeight(2));
    // Reading out of range, above or below, answers 0.
    EXPECT_EQ(0.0f, renderer.GetBlendShapeWeight(4));
    EXPECT_EQ(0.0f, renderer.GetBlendShapeWeight(-3));
    // 0.5 is above the cutoff of 0.0001: three leading channels count; 0.0001 itself does not.
    EXPECT_EQ(3, renderer.GetValidBlendShapeWeightCount());
    // The comparison is strict, so a weight equal to the cutoff is inactive. No channel is above
    // it then, and the count falls from 3 to 0.
    renderer.SetBlendShapeWeight(2, 0.0001f);
    EXPECT_EQ(0, renderer.GetValidBlendShapeWeightCount());
}

TEST_F(SkinnedRendererTest, NewBlendShapesOfTheMeshAreSeenAtOnce)
{
    Mesh& mesh = MakeArmMesh();
    skinnedarm::Arm& arm = MakeArm(mesh);
    // Works on a copy and swaps it in, because the swap is the step that tells the mesh's users
    // about the change.
    BlendShapeData two = mesh.GetBlendShapeData();
    two.channels.resize(2);
    InitializeChannel("Second", 0, 1, two.channels[1]);
    // The mesh tells its users; the renderer's channel count follows without
    // the mesh being assigned again.
    ASSERT_TRUE(mesh.SwapBlendShapeData(two));
    LogCapture log;
    // With the single channel the arm was made with, index 1 would be out of range and logged as
    // an error.
    arm.renderer->SetBlendShapeWeight(1, 10.0f);
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(10.0f, arm.renderer->GetBlendShapeWeight(1));
}

TEST_F(SkinnedRendererTest, GPUSkinningIsChosenOnlyWithoutActiveWeights)
{
    // The choice depends on the player settings and on the device's capabilities, so both are set
    // before the arm is made and its pose buffer asked for.
    PlayerSettings* settings = static_cast<PlayerSettings*>(Object::Produce(kPlayerSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
    settings->Reset();
    settings->gpuSkinning = true;
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);
    gGraphicsCaps.hasTransformFeedback = true;
    Mesh& mesh = MakeArmMesh();
    skinnedarm::Arm& arm = MakeArm(mesh);
    ASSERT_NE(nullptr, arm.renderer->GetGPUSkinPoseBuffer());
    EXPECT_TRUE(arm.renderer->DoesQualifyForGPUSkinning());

    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth);
    // One frame on the GPU: a single skinning call, one upload of the bone matrices, and no CPU
    // job.
    EXPECT_EQ(1, CountCalls("SkinOnGPU"));
    EXPECT_EQ(1, CountCalls("UpdateSkinPoseBuffer"));
    EXPECT_EQ(0u, arm.renderer->GetCurrentSkinningJob());
    // One weight above the cutoff: blend shapes run on the CPU, so everything does.
    arm.renderer->SetBlendShapeWeight(0, 30.0f);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth);
    // The call list is not cleared between the frames, so a count still at 1 means the second
    // frame made no GPU skinning call.
    EXPECT_EQ(1, CountCalls("SkinOnGPU"));
    EXPECT_NE(0u, arm.renderer->GetCurrentSkinningJob());
    EXPECT_LE(DifferenceFromReference(*arm.renderer), kFrameTolerance);

    // The manager is unregistered before it is destroyed, so that nothing finds it through the
    // context. With no settings at all the renderer must fall back to the CPU.
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
    DestroySingleObject(settings);
    EXPECT_FALSE(arm.renderer->DoesQualifyForGPUSkinning());
}

TEST_F(SkinnedRendererTest, BakingGivesTheDeformedMeshRelativeToTheRenderer)
{
    Mesh& mesh = MakeArmMesh();
    skinnedarm::Arm& arm = MakeArm(mesh);
    skinnedarm::Pose(arm, 1, 2);
    arm.renderer->SetBlendShapeWeight(0, 100.0f);
    Mesh& baked = *static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // Registered by id, so TearDown destroys it even when an assertion ends the test early.
    m_Meshes.push_back(baked.GetInstanceID());
    arm.renderer->BakeMesh(baked);
    ASSERT_EQ(mesh.GetVertexCount(), baked.GetVertexCount());
    // The deformation is already in the vertices. If the weights came along, a renderer using the
    // baked mesh would deform it a second time.
    EXPECT_TRUE(baked.GetBoneWeights().empty());
    EXPECT_EQ(mesh.GetTotalIndexCount(), baked.GetTotalIndexCount());
    const std::vector<uint8_t> reference = skinnedarm::ReferenceSkinnedStream(*arm.renderer);
    const size_t bytes = size_t(baked.GetVertexData().GetStream(0).stride) * baked.GetVertexCount();
    // Only the first stream is compared with the reference, as that is the one skinning writes;
    // texture coordinates are checked separately below and must be identical bytes.
    EXPECT_LE(skinnedarm::MaxDifference(reference, baked.GetVertexData().GetStreamDataPtr(0), bytes), kFrameTolerance);
    std::vector<Vector2f> uvBaked(baked.GetVertexCount()), uvSource(mesh.GetVertexCount());
    baked.ExtractUvArray(0, &uvBaked[0].x, 2);
    mesh.ExtractUvArray(0, &uvSource[0].x, 2);
    EXPECT_EQ(0, memcmp(uvBaked.data(), uvSource.data(), uvBaked.size() * sizeof(Vector2f)));
    // The bounds come from the posed bones and hold every baked vertex.
    std::vector<Vector3f> positions(baked.GetVertexCount());
    baked.ExtractVertexArray(positions.data());
    AABB bounds = baked.GetBounds();
    bounds.Expand(1e-4f);
    for (const Vector3f& p : positions)
        EXPECT_TRUE(bounds.IsInside(p));
}

TEST_F(SkinnedRendererTest, TheClothPassHandsItsCopiesToTheClothAndUploadsWhatFits)
{
    // Stands in for the physics side: it records the stride of each set-up call, or -1 when no
    // vertices were given, and reports a fixed box as the cloth's bounds.
    struct RecordingCloth : ISkinnedClothPhysics
    {
        std::vector<int> strides;
        void SetUpSkinnedBuffers(Vezod::Cloth&, void* vertices, void*, void*, int stride, bool) override
        {
            strides.push_back(vertices != nullptr ? stride : -1);
        }
        AABB GetWorldBounds(const Vezod::Cloth&) override { return AABB(Vector3f(0, 1, 0), Vector3f(2, 2, 2)); }
    } physics;
    SetSkinnedClothPhysics(&physics);
    // The cloth is never looked into by the renderer; any address stands for it.
    alignas(16) static char s_FakeCloth[16];
    Vezod::Cloth* cloth = reinterpret_cast<Vezod::Cloth*>(s_FakeCloth);

    Mesh& large = MakeArmMesh();
    skinnedarm::ArmShape shape;
    // Fewer rings give fewer vertices in the same layout, so the strides match and only the
    // lengths differ.
    shape.rings = 3;
    Mesh& small = MakeArmMesh(shape);
    skinnedarm::Arm& arm = MakeArm(large);
    arm.renderer->SetCloth(cloth);
    dynamic_array<SkinnedMeshRenderer*> cloths(kMemTempAlloc);
    // The two passes divide the renderers between them: one with a cloth is left out here and
    // taken by the next call.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth, &cloths);
    EXPECT_TRUE(cloths.empty());
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateCloth, &cloths);
    ASSERT_EQ(1u, cloths.size());
    // 40 bytes are 12 for the position, 12 for the normal and 16 for the tangent.
    EXPECT_EQ((std::vector<int>{40}), physics.strides);
    const size_t largeBytes = arm.renderer->GetSkinnedVertexCopy().size();
    EXPECT_EQ(size_t(40) * large.GetVertexCount(), largeBytes);

    // A smaller mesh: the copy keeps its size, the buffer follows the mesh, and
    // the upload copies only what the buffer holds.
    arm.renderer->SetMesh(&small);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateCloth, &cloths);
    // The copy was not shrunk and is now longer than the mesh needs. An upload that went by the
    // length of the copy would write past the end of the smaller buffer.
    ASSERT_EQ(largeBytes, arm.renderer->GetSkinnedVertexCopy().size());
    SkinnedMeshRenderer::UploadCloths(cloths);
    EXPECT_EQ(0, m_Device->invalidBufferAccesses);
    const std::vector<uint8_t> uploaded = SkinnedBytes(*arm.renderer);
    ASSERT_EQ(size_t(40) * small.GetVertexCount(), uploaded.size());
    EXPECT_EQ(0, memcmp(uploaded.data(), arm.renderer->GetSkinnedVertexCopy().data(), uploaded.size()));
    // The bounds come from the cloth, in the root's space.
    EXPECT_EQ(Vector3f(0, 1, 0), arm.renderer->GetStoredLocalAABB().GetCenter());
    // The address is not a real cloth, so the renderer lets go of it before it is destroyed in
    // TearDown.
    arm.renderer->SetCloth(nullptr);
}

TEST_F(SkinnedRendererTest, AClothOfARigidMeshGetsItsPositionsInWorldScale)
{
    struct SilentCloth : ISkinnedClothPhysics
    {
        void SetUpSkinnedBuffers(Vezod::Cloth&, void*, void*, void*, int, bool) override {}
        AABB GetWorldBounds(const Vezod::Cloth&) override { return AABB(); }
    } physics;
    SetSkinnedClothPhysics(&physics);
    alignas(16) static char s_FakeCloth[16];
    skinnedarm::ArmShape shape;
    shape.blendShape = false;
    Mesh& mesh = MakeArmMesh(shape);
    mesh.SetBoneWeights(nullptr, 0);
    skinnedarm::Arm& arm = MakeArm(mesh);
    // Uneven factors, so that a mixed-up axis shows: a point (1, 1, 1) must arrive as (2, 3, 2).
    arm.root->SetLocalScale(Vector3f(2, 3, 2));
    arm.renderer->SetCloth(reinterpret_cast<Vezod::Cloth*>(s_FakeCloth));
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateCloth);
    const dynamic_array<uint8_t>& copy = arm.renderer->GetSkinnedVertexCopy();
    const VertexData& vertices = mesh.GetVertexData();
    const int stride = vertices.GetStream(0).stride;
    ASSERT_EQ(size_t(stride) * mesh.GetVertexCount(), copy.size());
    for (uint32_t v = 0; v < mesh.GetVertexCount(); ++v)
    {
        Vector3f in, out, normalIn, normalOut;
        memcpy(&in, vertices.GetStreamDataPtr(0) + size_t(v) * stride, 12);
        memcpy(&out, copy.data() + size_t(v) * stride, 12);
        // The normal follows the 12 bytes of the position. It has to arrive unchanged, because the
        // scale applies to positions alone.
        memcpy(&normalIn, vertices.GetStreamDataPtr(0) + size_t(v) * stride + 12, 12);
        memcpy(&normalOut, copy.data() + size_t(v) * stride + 12, 12);
        EXPECT_EQ(Vector3f(in.x * 2, in.y * 3, in.z * 2), out) << "vertex " << v;
        EXPECT_EQ(normalIn, normalOut) << "vertex " << v;
    }
    arm.renderer->SetCloth(nullptr);
}

TEST_F(SkinnedRendererTest, DeviceRecreationDropsAndRemakesTheDeviceData)
{
    Mesh& mesh = MakeArmMesh();
    skinnedarm::Arm& arm = MakeArm(mesh);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth);
    ASSERT_NE(nullptr, arm.renderer->GetSkinnedVertexBuffer());
    // Releases everything that belongs to the device while the renderer itself lives on, as
    // happens when the device has to be made anew.
    UnloadAllSkinnedMeshRenderers();
    EXPECT_EQ(nullptr, arm.renderer->GetSkinnedVertexBuffer());
    EXPECT_EQ(nullptr, arm.renderer->GetGPUSkinPoseBuffer());
    EXPECT_EQ(0u, arm.renderer->GetCurrentSkinningJob());
    ReloadAllSkinnedMeshRenderers();
    // Reloading makes the pose buffer again at once. The vertices are checked only after the next
    // frame, which skins them afresh.
    EXPECT_NE(nullptr, arm.renderer->GetGPUSkinPoseBuffer());
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth);
    EXPECT_LE(DifferenceFromReference(*arm.renderer), kFrameTolerance);
}

// ---------------------------------------------------------------------------
// Behind the recording client

namespace
{
// The device made as the player makes it, behind the client with and without
// its render thread: the geometry jobs name the client's buffer records and
// are mapped on the real device (on the render thread when there is one).
class SkinnedClientTest : public RendererTest, public ::testing::WithParamInterface<int32_t>
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        m_SavedThreading = g_ForcedGfxThreadingMode;
        // Set before the device is made, since the mode decides whether the client gets a render
        // thread.
        g_ForcedGfxThreadingMode = GetParam();
        m_Creators.reset(new RecordingDeviceCreators());
        ASSERT_TRUE(InitializeGfxDevice());
        if (!JobQueueCreated())
        {
            CreateJobQueue(2);
            m_OwnsQueue = true;
        }
    }
    void TearDown() override
    {
        // Everything that holds device resources goes before the device, and the creators go after
        // it. The previous threading mode comes back last, for later tests.
        skinnedarm::DestroyArm(m_Arm);
        // The id is 0 or no longer resolves if the mesh was never made or is already gone, and
        // nothing is destroyed then.
        if (Object* mesh = Object::IDToPointer(m_Mesh))
            DestroySingleObject(mesh);
        GetMeshVertexFormatManager().ReleaseAll();
        DestroyGfxDevice();
        m_Creators.reset();
        g_ForcedGfxThreadingMode = m_SavedThreading;
        if (m_OwnsQueue)
            DestroyJobQueue();
        RendererTest::TearDown();
    }

    std::unique_ptr<RecordingDeviceCreators> m_Creators;
    skinnedarm::Arm m_Arm;
    int m_Mesh = 0;
    int32_t m_SavedThreading = 0;
    bool m_OwnsQueue = false;
};
}

TEST_P(SkinnedClientTest, GeometryJobsWriteTheRealBuffersBehindTheClient)
{
    Mesh* mesh = skinnedarm::MakeArmMesh(skinnedarm::ArmShape());
    m_Mesh = mesh->GetInstanceID();
    m_Arm = skinnedarm::MakeArm(mesh);
    LogCapture log;
    for (int frame = 0; frame < 3; ++frame)
    {
        skinnedarm::Pose(m_Arm, frame, 3);
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth);
        // Two waits are needed before the real buffer can be read: this one ends the geometry job,
        // and the next lets the commands queued for the render thread run out.
        m_Arm.renderer->EndCurrentSkinningInstance();
        GetGfxDevice()->FinishRendering();
        // The renderer sees only the client's record. The recorded bytes sit in the real buffer
        // that the record points to once the device side has made it.
        const ThreadedVertexBuffer* record = static_cast<const ThreadedVertexBuffer*>(m_Arm.renderer->GetSkinnedVertexBuffer());
        ASSERT_NE(nullptr, record);
        const RecordingVertexBuffer* real = static_cast<const RecordingVertexBuffer*>(record->realBuffer);
        ASSERT_NE(nullptr, real);
        EXPECT_LE(skinnedarm::MaxDifference(skinnedarm::ReferenceSkinnedStream(*m_Arm.renderer), real->data.data(), real->data.size()),
                  kFrameTolerance)
            << "frame " << frame;
        // One finished write per frame, counted on the same real buffer: after frame 0 it is 1,
        // after frame 2 it is 3. A buffer made anew each frame would stay at 1.
        EXPECT_EQ(frame + 1, real->endWriteCount);
        GetGfxDevice()->EndGeometryJobFrame();
    }
    EXPECT_TRUE(log.Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(ClientModes, SkinnedClientTest, ::testing::Values(int32_t(kGfxThreadingModeNonThreaded), int32_t(kGfxThreadingModeThreaded)),
                         [](const auto& info) { return info.param == kGfxThreadingModeThreaded ? "RenderThread" : "NoRenderThread"; });

// ---------------------------------------------------------------------------
// Bad input

TEST_F(SkinnedRendererTest, InfluencesOfAMissingBoneAreRefused)
{
    Mesh& mesh = MakeArmMesh();
    dynamic_array<BoneInfluence> weights(kMemTempAlloc);
    weights.assign(mesh.GetBoneWeights().begin(), mesh.GetBoneWeights().end());
    weights[3].boneIndex[0] = 2;   // the bind-pose count
    // The mesh accepts the influence, as bone numbers are not checked here; it is the skinning
    // that has to refuse it before reading a matrix past the last one.
    ASSERT_TRUE(mesh.SetBoneWeights(weights.data(), static_cast<uint32_t>(weights.size())));
    skinnedarm::Arm& arm = MakeArm(mesh);
    LogCapture log;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth);
    EXPECT_EQ((std::vector<std::string>{"Bone influences do not match bones."}), log.Errors());
    EXPECT_EQ(0u, arm.renderer->GetCurrentSkinningJob());
    // The refusal comes before the buffer is mapped, so no write is left open.
    EXPECT_EQ(0, CountCalls("BeginWriteVertices"));
}

TEST_F(SkinnedRendererTest, FewerBonesThanBindPosesLeaveTheRendererUnskinnedWithOneError)
{
    Mesh& mesh = MakeArmMesh();
    skinnedarm::Arm& arm = MakeArm(mesh);
    dynamic_array<PPtr<Transform>> one(kMemTempAlloc);
    one.push_back(PPtr<Transform>(arm.shoulder));
    arm.renderer->SetBones(one);
    LogCapture log;
    // Three frames with the same mismatch must give one message, not one per frame.
    for (int frame = 0; frame < 3; ++frame)
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth);
    ASSERT_EQ(1u, log.Errors().size());
    EXPECT_EQ("The skinned mesh renderer has 1 bones but its mesh has 2 bind poses; it is not skinned.", log.Errors()[0]);
    EXPECT_EQ(0u, arm.renderer->GetCurrentSkinningJob());
}

TEST_F(SkinnedRendererTest, ABoneListThatIsEmptyNeedsNameHashesPerBindPose)
{
    Mesh& mesh = MakeArmMesh();
    const uint32_t hashes[1] = {42};
    // One hash for two bind poses: with an empty bone list the bones are bound through these
    // hashes, and the counts do not match.
    mesh.SetBoneNameHashes(hashes, 1);
    skinnedarm::Arm& arm = MakeArm(mesh);
    arm.renderer->SetBones(dynamic_array<PPtr<Transform>>(kMemTempAlloc));
    skinnedarm::Pose(arm, 1, 2);
    LogCapture log;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth);
    EXPECT_TRUE(log.Contains("Bones do not match bindpose."));
    // Unbound, it is drawn in its bind pose: the mesh's stream copied unchanged.
    const std::vector<uint8_t> bytes = SkinnedBytes(*arm.renderer);
    ASSERT_EQ(size_t(mesh.GetVertexData().GetStream(0).stride) * mesh.GetVertexCount(), bytes.size());
    EXPECT_EQ(0, memcmp(mesh.GetVertexData().GetStreamDataPtr(0), bytes.data(), bytes.size()));
}

TEST_F(SkinnedRendererTest, MissingBoneAndRootTransformsFallBack)
{
    Mesh& mesh = MakeArmMesh();
    skinnedarm::Arm& arm = MakeArm(mesh);
    // An id that resolves to nothing, so the renderer's own transform serves as the root bone.
    arm.renderer->SetRootBone(PPtr<Transform>(987654));
    EXPECT_EQ(arm.root, &arm.renderer->GetActualRootBone());
    // A bone that no longer exists poses as the identity; the other still counts.
    dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
    bones.push_back(PPtr<Transform>(arm.shoulder));
    bones.push_back(PPtr<Transform>(987655));
    arm.renderer->SetBones(bones);
    Matrix4x4f poses[2];
    ASSERT_TRUE(arm.renderer->CalculateAnimatedPoses(poses, 2));
    EXPECT_TRUE(poses[1].IsIdentity());
    // With both bones gone there is no pose left to work from, and the call reports failure
    // instead of filling in identities.
    bones[0] = PPtr<Transform>(987656);
    arm.renderer->SetBones(bones);
    EXPECT_FALSE(arm.renderer->CalculateAnimatedPoses(poses, 2));
}

TEST_F(SkinnedRendererTest, AStreamWiderThan48BytesIsNotSkinned)
{
    Mesh& mesh = MakeArmMesh();
    // Every channel in the first stream: 12 + 12 + 8 + 16 bytes and a colour.
    VertexStreamsLayout oneStream = {{kShaderChannelMaskAll, 0, 0, 0}};
    // The first four channels take exactly the 48 bytes allowed; the colour pushes the stride over
    // the limit.
    ASSERT_TRUE(mesh.ResizeVertices(mesh.GetVertexCount(), mesh.GetAvailableChannels() | kShaderChannelMaskColor, 0,
                                    VertexLayouts::kVertexChannelsDefault, oneStream));
    ASSERT_GT(mesh.GetVertexData().GetStream(0).stride, 48);
    skinnedarm::Arm& arm = MakeArm(mesh);
    LogCapture log;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth);
    ASSERT_EQ(1u, log.Errors().size());
    EXPECT_EQ("Mesh 'Arm' cannot be skinned: the skinned stream's stride is not between 12 and 48 bytes.", log.Errors()[0]);
    EXPECT_EQ(0u, arm.renderer->GetCurrentSkinningJob());
}

TEST_F(SkinnedRendererTest, HalfNormalsAreWidenedBeforeTheKernelsReadThem)
{
    // Turned on before the mesh is given half-precision channels; TearDown restores the saved
    // capabilities.
    gGraphicsCaps.has16BitFloatVertex = true;
    Mesh& mesh = MakeArmMesh();
    VertexChannelsLayout halves = mesh.GetVertexData().GetChannelsLayout();
    halves.channels[kShaderChannelNormal] = {kChannelFormatFloat16, 4};
    halves.channels[kShaderChannelTangent] = {kChannelFormatFloat16, 4};
    // The values are taken out first, because the change of layout does not carry the float data
    // over to the half channels.
    std::vector<Vector3f> positions(mesh.GetVertexCount()), normals(mesh.GetVertexCount());
    std::vector<Vector4f> tangents(mesh.GetVertexCount());
    mesh.ExtractVertexArray(positions.data());
    mesh.ExtractNormalArray(normals.data());
    mesh.ExtractTangentArray(tangents.data());
    {
        // Floats do not narrow to halves; the half stream is written below.
        LogCapture quiet;
        ASSERT_TRUE(mesh.ResizeVertices(mesh.GetVertexCount(), mesh.GetAvailableChannels(), kShaderChannelMaskNormal | kShaderChannelMaskTangent,
                                        halves, mesh.GetVertexData().GetStreamsLayout()));
    }
    ASSERT_EQ(kChannelFormatFloat16, mesh.GetVertexData().GetChannel(kShaderChannelNormal).format);
    // 12 bytes of position plus two channels of four halves, 8 bytes each.
    ASSERT_EQ(28, mesh.GetVertexData().GetStream(0).stride);
    // The conversion uses shared tables, which have to be filled before the first value goes
    // through.
    g_FloatToHalf.EnsureInitialized();
    std::vector<uint8_t> stream(size_t(28) * mesh.GetVertexCount());
    for (uint32_t v = 0; v < mesh.GetVertexCount(); ++v)
    {
        uint8_t* out = stream.data() + size_t(v) * 28;
        memcpy(out, &positions[v], 12);
        // The half channel has four components while a normal has three, so the fourth is padded
        // with 0.
        const float n[4] = {normals[v].x, normals[v].y, normals[v].z, 0.0f};
        const float t[4] = {tangents[v].x, tangents[v].y, tangents[v].z, tangents[v].w};
        for (int k = 0; k < 4; ++k)
        {
            const uint16_t hn = g_FloatToHalf.Convert(n[k]), ht = g_FloatToHalf.Convert(t[k]);
            // Normals take the bytes 12 to 19 and tangents 20 to 27, which fills the stride of 28
            // exactly.
            memcpy(out + 12 + 2 * k, &hn, 2);
            memcpy(out + 20 + 2 * k, &ht, 2);
        }
    }
    mesh.SetVertexData(stream.data(), 28, mesh.GetVertexCount(), 0, 0);
    skinnedarm::Arm& arm = MakeArm(mesh);
    skinnedarm::Pose(arm, 1, 2);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth);
    // The mesh's own data is converted, not a private copy: after the frame both channels are
    // floats and the stride has grown from 28 to 12 + 12 + 16 = 40.
    EXPECT_EQ(kChannelFormatFloat, mesh.GetVertexData().GetChannel(kShaderChannelNormal).format);
    EXPECT_EQ(kChannelFormatFloat, mesh.GetVertexData().GetChannel(kShaderChannelTangent).format);
    EXPECT_EQ(40, mesh.GetVertexData().GetStream(0).stride);
    EXPECT_LE(DifferenceFromReference(*arm.renderer), kFrameTolerance);
    std::vector<Vector4f> widened(mesh.GetVertexCount());
    mesh.ExtractTangentArray(widened.data());
    // The sign in w must come through the trip to halves and back without any change, so it is
    // compared exactly.
    for (size_t v = 0; v < widened.size(); ++v)
        EXPECT_EQ(tangents[v].w, widened[v].w) << "vertex " << v;
}

TEST_F(SkinnedRendererTest, ANaNWeightSpoilsOneVertexAndNotTheBounds)
{
    Mesh& mesh = MakeArmMesh();
    dynamic_array<BoneInfluence> weights(kMemTempAlloc);
    weights.assign(mesh.GetBoneWeights().begin(), mesh.GetBoneWeights().end());
    // The second influence of vertex 5. It counts only when more than one bone per vertex is used,
    // hence the quality of 4 below.
    weights[5].weight[1] = std::nanf("");
    ASSERT_TRUE(mesh.SetBoneWeights(weights.data(), static_cast<uint32_t>(weights.size())));
    skinnedarm::Arm& arm = MakeArm(mesh);
    arm.renderer->SetQuality(4);
    // Makes the bounds follow the bones. They are worked out without the blended vertices, so the
    // NaN must not reach them.
    arm.renderer->SetUpdateWhenOffscreen(true);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth);
    const std::vector<uint8_t> bytes = SkinnedBytes(*arm.renderer);
    const int stride = mesh.GetVertexData().GetStream(0).stride;
    float x5, x6;
    memcpy(&x5, bytes.data() + 5 * stride, 4);
    // The next vertex in the stream shows that the NaN does not spill over to a neighbour.
    memcpy(&x6, bytes.data() + 6 * stride, 4);
    EXPECT_TRUE(std::isnan(x5));
    EXPECT_TRUE(std::isfinite(x6));
    AABB world;
    arm.renderer->GetWorldAABB(world);
    EXPECT_TRUE(world.IsFinite());
}

// ---------------------------------------------------------------------------
// Stored form

namespace
{
SkinnedMeshRenderer& NewSkinnedMeshRenderer()
{
    return *static_cast<SkinnedMeshRenderer*>(Object::Produce(kSkinnedMeshRendererClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// The older layout with the mesh stored under "m_LodMesh" and a quality of 3.
struct OlderSkinnedLayout
{
    PPtr<Vezod::GameObject> gameObject;
    int32_t quality = 3;
    PPtr<Mesh> lodMesh;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(quality, "m_Quality");
        transfer.Transfer(lodMesh, "m_LodMesh");
    }
};
}

TEST_F(SkinnedRendererTest, TheStoredFormRoundTripsInFileOrder)
{
    SkinnedMeshRenderer& stored = NewSkinnedMeshRenderer();
    stored.SetQuality(2);
    stored.SetUpdateWhenOffscreen(true);
    dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
    // Ids that resolve to nothing are enough, as only the stored references are compared.
    bones.push_back(PPtr<Transform>(11));
    bones.push_back(PPtr<Transform>(12));
    stored.SetBones(bones);
    stored.SetRootBone(PPtr<Transform>(13));
    stored.SetLocalAABB(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    const StoredObject bytes = StoreObject(stored);

    SkinnedMeshRenderer& read = NewSkinnedMeshRenderer();
    ASSERT_TRUE(ReadStreamed(read, bytes.bytes));
    EXPECT_EQ(2, read.GetQuality());
    EXPECT_TRUE(read.GetUpdateWhenOffscreen());
    ASSERT_EQ(2u, read.GetBones().size());
    EXPECT_EQ(12, read.GetBones()[1].GetInstanceID());
    EXPECT_EQ(13, read.GetRootBone().GetInstanceID());
    EXPECT_EQ(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)), read.GetStoredLocalAABB());
    // The box was set by hand, so the stored flag says it is up to date; reading it back as dirty
    // would let the renderer replace the stored box.
    EXPECT_FALSE(read.IsLocalAABBDirty());

    std::vector<std::string> fields;
    bool seenMesh = false;
    for (TypeTreeIterator field = bytes.tree.Root().Children(); !field.IsNull(); field = field.Next())
    {
        const std::string name = field.Name();
        // The plain mesh renderer stores this field, as its own layout test shows; the skinned one
        // must not have it.
        seenMesh = seenMesh || name == "m_AdditionalVertexStreams";
        if (name == "m_Quality" || name == "m_UpdateWhenOffscreen")
        {
            // Only the one bit is compared, so a field may carry other flags without failing the
            // test.
            EXPECT_EQ(0x800u, field.GetNode()->m_MetaFlag & 0x800u) << name;
        }
        if (name == "m_AABB")
        {
            for (TypeTreeIterator part = field.Children(); !part.IsNull(); part = part.Next())
            {
                EXPECT_EQ(0x200000u, part.GetNode()->m_MetaFlag & 0x200000u) << part.Name();
            }
        }
        fields.push_back(name + ":" + field.Type());
    }
    EXPECT_FALSE(seenMesh);
    // The fields shared with other renderers come first; only the eight at the end belong to the
    // skinned renderer and are listed here.
    const std::vector<std::string> tail(fields.end() - 8, fields.end());
    EXPECT_EQ((std::vector<std::string>{"m_Quality:int", "m_UpdateWhenOffscreen:bool", "m_Mesh:PPtr<Mesh>", "m_Bones:vector", "m_BlendShapeWeights:vector",
                                        "m_RootBone:PPtr<Transform>", "m_AABB:AABB", "m_DirtyAABB:bool"}),
              tail);
    DestroySingleObject(&stored);
    DestroySingleObject(&read);
}

TEST_F(SkinnedRendererTest, AnOlderLayoutReadsItsMeshAndAQualityOfThreeReadsAsAutomatic)
{
    OlderSkinnedLayout layout;
    layout.lodMesh = PPtr<Mesh>(6161);
    SkinnedMeshRenderer& renderer = NewSkinnedMeshRenderer();
    ASSERT_TRUE(ReadTolerantly(renderer, StoreLayout(layout, "SkinnedMeshRenderer")));
    EXPECT_EQ(6161, renderer.GetMeshReference().GetInstanceID());
    // Only 1, 2 and 4 are fixed bone counts, so the stored 3 becomes 0, the automatic setting,
    // which resolves to four bones per vertex here.
    EXPECT_EQ(0, renderer.GetQuality());
    EXPECT_EQ(4, renderer.GetBonesPerVertexCount());
    DestroySingleObject(&renderer);
}
