// The substance system with its thread over a recording device: materials
// linked and generated on "VezodSubstanceThread" and uploaded by the update,
// their pixels against the reference loops of the tests' graph (exact for raw
// outputs; DXT equal to libsquish compressing the reference pixels); the
// message and counter traces of duplicate requests, stopped queues, the upload
// pacing with its one fence, baked-only materials and the pending-generation
// count; linking batches; image inputs served by the main thread; texture
// cache files byte by byte; errors reported with their material.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <squish.h>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/WebStreams/CachingManager.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Substance/SubstanceSystem.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Files/FilesTestSupport.h"
#include "Tests/Substance/SubstanceTestSupport.h"

using namespace substancetest;

namespace
{
// Counts the CPU fences (the worker waits on them) and keeps the bytes of
// every texture upload by texture.
class FenceCountingDevice : public RecordingGfxDevice
{
public:
    uint32_t InsertCPUFence() override { return static_cast<uint32_t>(++inserted); }
    void WaitOnCPUFence(uint32_t fence) override
    {
        waitedFor.store(fence);
        ++waits;
    }
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int dataSize, int width, int height, TextureFormat format,
                         int mipCount, uint32_t uploadFlags, TextureUsageMode usageMode, TextureColorSpace colorSpace) override
    {
        RecordingGfxDevice::UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount, uploadFlags, usageMode, colorSpace);
        if (data != nullptr && dataSize > 4)
        {
            uploaded[texture.m_ID].assign(data, data + dataSize);
            ++uploadCount;
        }
    }

    std::atomic<int> inserted{0};
    std::atomic<int> waits{0};
    std::atomic<uint32_t> waitedFor{0};
    std::map<uint32_t, std::vector<uint8_t>> uploaded;
    int uploadCount = 0;
};

std::vector<SubstanceInput> GraphInputs(bool withIndices = true)
{
    std::vector<SubstanceInput> inputs(3);
    const char* names[] = {"$outputsize", "$randomseed", "tint"};
    const int internalTypes[] = {8, 4, 3};
    for (size_t i = 0; i < 3; ++i)
    {
        inputs[i].name = names[i];
        inputs[i].internalType = internalTypes[i];
        inputs[i].internalIdentifier = withIndices ? static_cast<uint32_t>(i + 1) : 0;
        inputs[i].internalIndex = static_cast<uint32_t>(i);
        inputs[i].flags = kSubstanceInputForceApply;
    }
    inputs[0].value.scalar[0] = inputs[0].value.scalar[1] = 4;
    inputs[1].value.scalar[0] = 7;
    inputs[2].type = 6;
    const float tint[4] = {0.9f, 0.5f, 0.2f, 1.0f};
    std::copy(tint, tint + 4, inputs[2].value.scalar);
    inputs[2].alteredTexturesUID = {kDiffuseUID, kDiffuseDXT1UID};
    return inputs;
}

class SubstanceSystemTest : public SubstanceClassTest
{
protected:
    void SetUp() override
    {
        SubstanceClassTest::SetUp();
        m_Fences = new FenceCountingDevice();
        m_Device.reset(m_Fences);
        SetGfxDevice(m_Device.get());
        SetIsWorldPlaying(true);
        SubstanceSystem::Initialize();
        ASSERT_NE(nullptr, SubstanceSystem::Get());
        EXPECT_EQ(SubstanceSystem::Get(), GetSubstanceSystemPtr());
    }
    void TearDown() override
    {
        EXPECT_TRUE(RunUntilIdle());
        SubstanceClassTest::TearDown();
        SubstanceSystem::Shutdown();
        EXPECT_EQ(nullptr, GetSubstanceSystemPtr());
        SetIsWorldPlaying(true);
    }

    SubstanceSystem& System() { return *SubstanceSystem::Get(); }

    // Frames until the system has no work left (false after 30 s).
    bool RunUntilIdle()
    {
        for (int i = 0; i < 30000; ++i)
        {
            System().Update(false);
            if (!System().IsProcessing())
                return true;
            Thread::Sleep(0.001);
        }
        return false;
    }

    // Until the worker has taken and finished what was handed to it, without
    // updating (false after 30 s).
    bool WaitForWorker()
    {
        for (int i = 0; i < 30000 && System().IsWorkerBusy(); ++i)
            Thread::Sleep(0.001);
        return !System().IsWorkerBusy();
    }

    // mipmaps: 0 the full chain, else that many levels.
    ProceduralTexture* GeneratedTexture(const char* name, uint32_t uid, int outputFormat, int usage, int mipmaps = 0)
    {
        ProceduralTexture* texture = Make<ProceduralTexture>(name);
        texture->GetTextureRecord().outputFormat = outputFormat;
        texture->GetTextureRecord().SetSubstanceTextureUID((uint64_t(uid) << 32) | uid);
        texture->GetTextureRecord().usage = usage;
        texture->GetTextureRecord().mipmaps = mipmaps;
        // Its alpha is its own (a grey alpha source would take the red).
        texture->GetTextureRecord().alphaSourceIsGrayscale = false;
        texture->AwakeFromLoad(kDidLoadFromDisk);
        return texture;
    }

    // A material of the tests' graph with its inputs, woken as read from a file.
    ProceduralMaterial* GeneratingMaterial(const std::vector<ProceduralTexture*>& textures, SubstanceArchive* archive, int behavior = kLoadGenerate,
                                           uint32_t flags = 0, bool awake = true)
    {
        ProceduralMaterial* material = MakeMaterial(textures, archive, behavior, flags);
        material->GetInputs() = GraphInputs();
        if (awake)
            material->AwakeFromLoad(kDidLoadFromDisk);
        return material;
    }

    const std::vector<uint8_t>& Uploaded(const ProceduralTexture* texture) { return m_Fences->uploaded[texture->GetTextureID().m_ID]; }

    FenceCountingDevice* m_Fences = nullptr;
};

// The instance IDs that logged messages name, while alive.
struct AttributedLog
{
    static std::vector<std::pair<std::string, int>>& Entries()
    {
        static std::vector<std::pair<std::string, int>> s_Entries;
        return s_Entries;
    }
    static void Hook(const char* message, int, const char*, int, int, int instanceID, int, LogEntryCallback)
    {
        Entries().push_back({message != nullptr ? message : "", instanceID});
    }
    AttributedLog()
    {
        Entries().clear();
        RegisterLogToConsole(&Hook);
    }
    ~AttributedLog() { UnregisterLogToConsole(&Hook); }
    // The instance ID of the first message containing the text; -1 for none.
    int InstanceOf(const std::string& text) const
    {
        for (const auto& entry : Entries())
            if (entry.first.find(text) != std::string::npos)
                return entry.second;
        return -1;
    }
};

const float kDefaultTint[4] = {0.9f, 0.5f, 0.2f, 1.0f};

std::vector<uint8_t> Dxt(const std::vector<uint8_t>& rgba, int side, int flags)
{
    std::vector<uint8_t> blocks(static_cast<size_t>(squish::GetStorageRequirements(side, side, flags)));
    squish::CompressImage(rgba.data(), side, side, blocks.data(), flags);
    return blocks;
}
}  // namespace

// ---- Generation ----

TEST_F(SubstanceSystemTest, AMaterialIsLinkedGeneratedAtLoadAndRegeneratedWithANewTint)
{
    ProceduralTexture* diffuse = GeneratedTexture("Bricks_Diffuse", kDiffuseUID, kSubstanceOutputRawAlpha, 1);
    ProceduralTexture* flat = GeneratedTexture("Bricks_Flat", kDiffuseDXT1UID, kSubstanceOutputCompressed, 3, 1);
    SubstanceArchive* archive = MakeArchive();
    ProceduralMaterial* material = GeneratingMaterial({diffuse, flat}, archive);
    // Awake asked for a link: one message, counted once.
    EXPECT_EQ(1, material->GetPendingRebuilds());
    EXPECT_EQ(1u, System().CountQueuedMessages(kSubstanceQueueForIntegration));
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(0, material->GetPendingRebuilds());
    EXPECT_NE(nullptr, material->GetSubstanceHandle());
    EXPECT_EQ(0u, material->GetProceduralFlags() & (kProceduralFlagBroken | kProceduralFlagLoadingCounted));
    EXPECT_EQ(kProceduralUploadGenerated, diffuse->GetUploadState());
    EXPECT_EQ(kProceduralUploadGenerated, flat->GetUploadState());
    EXPECT_EQ(Chain(ReferenceDiffuse(16, 16, 7, kDefaultTint), 16), Uploaded(diffuse));
    // The DXT1 output is one level: libsquish's blocks of the reference pixels.
    EXPECT_EQ(Dxt(ReferenceDiffuse(16, 16, 7, kDefaultTint), 16, squish::kDxt1), Uploaded(flat));
    // The uploads were followed by one fence, which the worker waited on.
    EXPECT_EQ(1, m_Fences->inserted.load());
    EXPECT_EQ(1, m_Fences->waits.load());

    // A script's new tint and an immediate rebuild: both textures follow it
    // (the tint alters both outputs).
    const int uploadsBefore = m_Fences->uploadCount;
    material->SetSubstanceColor("tint", ColorRGBAf(0.2f, 0.8f, 0.4f, 1.0f));
    material->RebuildTexturesImmediately();
    EXPECT_EQ(0, material->GetPendingRebuilds());
    const float tint[4] = {0.2f, 0.8f, 0.4f, 1.0f};
    EXPECT_EQ(Chain(ReferenceDiffuse(16, 16, 7, tint), 16), Uploaded(diffuse));
    EXPECT_EQ(Dxt(ReferenceDiffuse(16, 16, 7, tint), 16, squish::kDxt1), Uploaded(flat));
    EXPECT_EQ(uploadsBefore + 2, m_Fences->uploadCount);
    // Nothing changed since: a rebuild computes nothing and uploads nothing.
    material->RebuildTexturesImmediately();
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(uploadsBefore + 2, m_Fences->uploadCount);
    EXPECT_EQ(0, material->GetPendingRebuilds());
}

TEST_F(SubstanceSystemTest, EngineErrorsAreLoggedOnTheMainThreadWithTheMaterial)
{
    ProceduralTexture* diffuse = GeneratedTexture("Bricks_Diffuse", kDiffuseUID, kSubstanceOutputRawAlpha, 1);
    ProceduralMaterial* material = GeneratingMaterial({diffuse}, MakeArchive());
    ASSERT_TRUE(RunUntilIdle());
    // An input of a type the engine has no values for.
    SubstanceInput odd;
    odd.name = "odd";
    odd.internalType = 6;
    odd.flags = kSubstanceInputForceApply;
    material->GetInputs().push_back(odd);
    AttributedLog attributed;
    LogCapture log;
    material->RebuildTexturesImmediately();
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(1u, CountContaining(log, "Unsupported substance input type Material(Bricks) Error Code (0)"));
    EXPECT_EQ(material->GetInstanceID(), attributed.InstanceOf("Unsupported substance input type"));
}

// ---- Message and counter traces ----

TEST_F(SubstanceSystemTest, RequestsWaitingInTheQueueAreFoldedAndTheCountFallsBackToZero)
{
    // Not linked yet: the awake's link request and a rebuild before the
    // hand-over queue one link, counted twice.
    ProceduralTexture* diffuse = GeneratedTexture("Bricks_Diffuse", kDiffuseUID, kSubstanceOutputRawAlpha, 1);
    ProceduralMaterial* material = GeneratingMaterial({diffuse}, MakeArchive());
    material->RebuildTextures();
    EXPECT_EQ(1u, System().CountQueuedMessages(kSubstanceQueueForIntegration));
    EXPECT_EQ(2, material->GetPendingRebuilds());
    EXPECT_TRUE(material->IsProcessing());
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(0, material->GetPendingRebuilds());
    EXPECT_FALSE(material->IsProcessing());
    const int uploads = m_Fences->uploadCount;

    // Linked: two rebuilds before the hand-over leave one generation and a
    // count of 1, which its upload takes to 0.
    material->SetSubstanceColor("tint", ColorRGBAf(0, 0, 1, 1));
    material->RebuildTextures();
    material->RebuildTextures();
    EXPECT_EQ(1u, System().CountQueuedMessages(kSubstanceGenerateTextures));
    EXPECT_EQ(1, material->GetPendingRebuilds());
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(0, material->GetPendingRebuilds());
    EXPECT_EQ(uploads + 1, m_Fences->uploadCount);
}

TEST_F(SubstanceSystemTest, GenerationsQueuedBeforeAStopAreDroppedUntilTheWorkerResumes)
{
    ProceduralTexture* diffuse = GeneratedTexture("Bricks_Diffuse", kDiffuseUID, kSubstanceOutputRawAlpha, 1);
    ProceduralMaterial* material = GeneratingMaterial({diffuse}, MakeArchive());
    ASSERT_TRUE(RunUntilIdle());
    const int uploads = m_Fences->uploadCount, fences = m_Fences->inserted.load();
    material->SetSubstanceColor("tint", ColorRGBAf(0, 0, 1, 1));
    material->RebuildTextures();
    ProceduralMaterial::StopProcessing(false);
    EXPECT_EQ(1u, System().CountQueuedMessages(kSubstanceGenerateTextures));
    EXPECT_EQ(1u, System().CountQueuedMessages(kSubstanceResumeProcessing));
    ASSERT_TRUE(RunUntilIdle());
    // Dropped and reported: nothing generated or uploaded, the count back at 0.
    EXPECT_EQ(0, material->GetPendingRebuilds());
    EXPECT_EQ(uploads, m_Fences->uploadCount);
    EXPECT_EQ(fences, m_Fences->inserted.load());
    // Later requests run normally; the dropped one left its input changed.
    material->RebuildTexturesImmediately();
    EXPECT_EQ(0, material->GetPendingRebuilds());
    EXPECT_EQ(uploads + 1, m_Fences->uploadCount);
    const float blue[4] = {0, 0, 1, 1};
    EXPECT_EQ(Chain(ReferenceDiffuse(16, 16, 7, blue), 16), Uploaded(diffuse));
}

TEST_F(SubstanceSystemTest, AHundredReadyMaterialsUploadFortyFortyAndTwentyWithOneFence)
{
    SubstanceArchive* archive = MakeArchive();
    std::vector<ProceduralMaterial*> materials;
    for (int i = 0; i < 100; ++i)
        materials.push_back(GeneratingMaterial({GeneratedTexture("Bricks_Diffuse", kDiffuseUID, kSubstanceOutputRawAlpha, 1)}, archive));
    ASSERT_TRUE(RunUntilIdle());
    for (ProceduralMaterial* material : materials)
    {
        ASSERT_EQ(0u, material->GetProceduralFlags() & kProceduralFlagBroken);
        material->SetSubstanceColor("tint", ColorRGBAf(0, 1, 0, 1));
        material->RebuildTextures();
    }
    EXPECT_EQ(100u, System().CountQueuedMessages(kSubstanceGenerateTextures));
    // Handed over in one batch; the worker generates all before the next update.
    System().Update(false);
    ASSERT_TRUE(WaitForWorker());
    const int uploads = m_Fences->uploadCount, fences = m_Fences->inserted.load();
    std::vector<int> ids;
    for (ProceduralMaterial* material : materials)
        ids.push_back(material->GetInstanceID());
    std::sort(ids.begin(), ids.end());
    const int steps[] = {40, 40, 20};
    int done = 0;
    for (int step = 0; step < 3; ++step)
    {
        System().Update(false);
        done += steps[step];
        EXPECT_EQ(uploads + done, m_Fences->uploadCount) << step;
        // The smallest instance IDs first.
        for (ProceduralMaterial* material : materials)
        {
            const size_t rank = static_cast<size_t>(std::find(ids.begin(), ids.end(), material->GetInstanceID()) - ids.begin());
            EXPECT_EQ(rank < static_cast<size_t>(done) ? 0 : 1, material->GetPendingRebuilds()) << step << " " << rank;
        }
        EXPECT_EQ(100 - done, System().GetTexturesWaiting());
        // Only the update that leaves nothing waiting inserts the fence.
        EXPECT_EQ(fences + (step == 2 ? 1 : 0), m_Fences->inserted.load()) << step;
    }
    EXPECT_EQ(1, System().GetFencesPending());
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(0, System().GetFencesPending());
    EXPECT_EQ(static_cast<uint32_t>(fences + 1), m_Fences->waitedFor.load());
}

TEST_F(SubstanceSystemTest, BakedOnlyMaterialsAreNeverQueuedWhileTheWorldPlays)
{
    ProceduralMaterial* material = MakeMaterial({MakeBakedTexture()}, nullptr, kLoadBakedOnly);
    material->GetInputs() = GraphInputs();
    material->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(0u, material->GetProceduralFlags() & kProceduralFlagBroken);
    material->RebuildTextures();
    material->RebuildTexturesImmediately();
    System().QueueSubstance(material, false);
    System().QueueLoading(material);
    EXPECT_EQ(0, System().GetPendingMessages());
    EXPECT_EQ(0, material->GetPendingRebuilds());
    EXPECT_FALSE(System().IsProcessing());
}

TEST_F(SubstanceSystemTest, ARelinkAndABrokenLinkLeaveNothingCounted)
{
    // A material that keeps its size and seed fixed: both are constants of the
    // link, without engine indices.
    ProceduralTexture* diffuse = GeneratedTexture("Bricks_Diffuse", kDiffuseUID, kSubstanceOutputRawAlpha, 1);
    ProceduralMaterial* material = GeneratingMaterial({diffuse}, MakeArchive(), kLoadGenerate, kProceduralFlagConstSizeAndSeed);
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_EQ(0u, material->GetProceduralFlags() & kProceduralFlagBroken);
    EXPECT_EQ(0xFFFFFFFFu, material->FindSubstanceInput("$outputsize")->internalIndex);
    EXPECT_EQ(0xFFFFFFFFu, material->FindSubstanceInput("$randomseed")->internalIndex);
    EXPECT_EQ(0u, material->FindSubstanceInput("tint")->internalIndex);
    // A new seed relinks (not a counted request); the generation the link
    // asks for is counted when it comes back and uploads the new seed's noise.
    material->SetSubstanceFloat("$randomseed", 3);
    EXPECT_EQ(1u, System().CountQueuedMessages(kSubstanceQueueForIntegration));
    EXPECT_EQ(0, material->GetPendingRebuilds());
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(0, material->GetPendingRebuilds());
    EXPECT_EQ(Chain(ReferenceDiffuse(16, 16, 3, kDefaultTint), 16), Uploaded(diffuse));
    EXPECT_EQ(1u, material->FindSubstanceInput("$randomseed")->internalIndex);

    // An archive whose bytes are no package: the counted awake request ends
    // with the material broken by its link, and nothing left counted.
    SubstanceArchive* junk = Make<SubstanceArchive>("Junk.sbsar");
    const uint8_t bytes[20] = {'V', 'S', 'B', 'P', 9};
    junk->SetPackageData(bytes, sizeof(bytes));
    junk->AwakeFromLoad(kDidLoadFromDisk);
    AttributedLog attributed;
    LogCapture log;
    ProceduralMaterial* broken = GeneratingMaterial({GeneratedTexture("Junk_Diffuse", kDiffuseUID, kSubstanceOutputRawAlpha, 1)}, junk);
    EXPECT_EQ(1, broken->GetPendingRebuilds());
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_NE(0u, broken->GetProceduralFlags() & kProceduralFlagBroken);
    EXPECT_EQ(0, broken->GetPendingRebuilds());
    EXPECT_EQ(broken->GetInstanceID(), attributed.InstanceOf("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)"));
    broken->RebuildTexturesImmediately();
    EXPECT_EQ(0, broken->GetPendingRebuilds());
}

TEST_F(SubstanceSystemTest, BudgetLevelsAndTheHardResourcesTheEngineGets)
{
    const struct
    {
        int level;
        uint32_t budget;
    } levels[] = {{0, 134217728u}, {1, 268435456u}, {2, 536870912u}, {3, 0u}, {4, 1u}, {100, 1u}};
    for (const auto& level : levels)
        EXPECT_EQ(level.budget, SubstanceSystem::GetProceduralMemoryBudget(level.level)) << level.level;
    // Eight logical processors: four cores.
    const struct
    {
        ProceduralProcessorUsage usage;
        int nines;
    } usages[] = {{kProceduralProcessorUsageAllQuiet, 32}, {kProceduralProcessorUsageOne, 1}, {kProceduralProcessorUsageHalf, 4}, {kProceduralProcessorUsageAll, 32}};
    for (const auto& usage : usages)
    {
        uint8_t record[kSubstanceHardResourcesSize];
        SubstanceSystem::BuildHardResources(record, usage.usage, 268435456u, 8);
        EXPECT_EQ(0, record[0] | record[1] | record[2] | record[3]);
        for (int core = 0; core < 32; ++core)
            EXPECT_EQ(core < usage.nines ? 9 : 1, record[kSubstanceHardResourcesCores + core]) << usage.usage << " " << core;
        uint32_t budget = 0;
        std::memcpy(&budget, record + kSubstanceHardResourcesBudget, 4);
        EXPECT_EQ(268435456u, budget);
    }
    // After a generation the engine keeps the budget of the cache size (4:
    // one byte, nothing kept between generations).
    ProceduralMaterial* material = GeneratingMaterial({GeneratedTexture("Bricks_Diffuse", kDiffuseUID, kSubstanceOutputRawAlpha, 1)}, MakeArchive());
    ASSERT_TRUE(RunUntilIdle());
    material->GetMaterialData().GetSubstanceData()->SetProceduralMemoryBudget(4);
    material->ClearCache();
    ASSERT_TRUE(RunUntilIdle());
    uint8_t kept[kSubstanceHardResourcesSize];
    ASSERT_EQ(0, substanceHandleGetHardResources(material->GetSubstanceHandle(), kept));
    uint32_t budget = 0;
    std::memcpy(&budget, kept + kSubstanceHardResourcesBudget, 4);
    EXPECT_EQ(1u, budget);
    // The class each cache size gives.
    SubstanceData data;
    const int classes[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 3}, {4, 0}, {-1, 0}};
    for (const auto& pair : classes)
    {
        data.SetProceduralMemoryBudget(pair[0]);
        EXPECT_EQ(pair[1], data.m_BudgetClass) << pair[0];
    }
}

TEST_F(SubstanceSystemTest, AnimatedMaterialsThatAreGoneLeaveTheListOnTheNextPlayingFrame)
{
    ProceduralMaterial* material = GeneratingMaterial({GeneratedTexture("Bricks_Diffuse", kDiffuseUID, kSubstanceOutputRawAlpha, 1)}, MakeArchive(),
                                                      kLoadGenerate, kProceduralFlagAnimated);
    ASSERT_TRUE(RunUntilIdle());
    System().NotifySubstanceCreation(material);
    EXPECT_EQ(std::vector<int32_t>{material->GetInstanceID()}, System().GetAnimatedMaterials());
    DestroySingleObject(material);
    System().Update(true);
    EXPECT_EQ(1u, System().GetAnimatedMaterials().size());
    System().Update(false);
    EXPECT_TRUE(System().GetAnimatedMaterials().empty());
}

// ---- Linking batches ----

namespace
{
// Records of materials as the substance system queues them.
std::vector<ProceduralMaterialData*> Records(const std::vector<ProceduralMaterial*>& materials)
{
    std::vector<ProceduralMaterialData*> records;
    for (ProceduralMaterial* material : materials)
    {
        records.push_back(new ProceduralMaterialData());
        records.back()->CopyFromMaterial(*material);
    }
    return records;
}

void Free(std::vector<ProceduralMaterialData*>& records)
{
    for (ProceduralMaterialData* record : records)
        delete record;
    records.clear();
}

// The second graph of a two-graph archive: a plain colour driven by "shade",
// with UIDs of its own.
substance::Graph ShadeGraph()
{
    substance::Graph graph;
    graph.name = "Shade";
    substance::Input size;
    size.name = "$outputsize";
    size.internalType = 8;
    size.uid = 21;
    size.defaultValue[0] = size.defaultValue[1] = 2;
    substance::Input shade;
    shade.name = "shade";
    shade.internalType = 3;
    shade.uid = 22;
    graph.inputs = {size, shade};
    substance::Node colour;
    colour.kind = substance::kNodeColor;
    for (uint32_t c = 0; c < 4; ++c)
        colour.bindings.push_back({c, 1, c});
    graph.nodes = {colour};
    graph.outputs = {{201, 0, 1, substance::kOutputRGBA8, 1}};
    return graph;
}
}  // namespace

TEST_F(SubstanceSystemTest, BatchesLinkEachGraphUseWithItsOwnUIDsAndShareOneHandle)
{
    // One archive of two graphs, and the first graph used twice.
    substance::Package package;
    package.graphs = {MakeGraph(), ShadeGraph()};
    const std::vector<uint8_t> bytes = substance::WritePackage(package);
    SubstanceArchive* archive = Make<SubstanceArchive>("Two.sbsar");
    archive->SetPackageData(bytes.data(), bytes.size());
    archive->AwakeFromLoad(kDidLoadFromDisk);
    ProceduralMaterial* bricks = GeneratingMaterial({GeneratedTexture("A", kDiffuseUID, kSubstanceOutputRawAlpha, 1)}, archive, kLoadGenerate, 0, false);
    ProceduralMaterial* again = GeneratingMaterial({GeneratedTexture("B", kDiffuseUID, kSubstanceOutputRawAlpha, 1)}, archive, kLoadGenerate, 0, false);
    ProceduralMaterial* shade = MakeMaterial({GeneratedTexture("C", 201, kSubstanceOutputRawAlpha, 1)}, archive, kLoadGenerate);
    shade->SetPrototypeName("Shade");
    std::vector<SubstanceInput> shadeInputs = GraphInputs();
    shadeInputs.erase(shadeInputs.begin() + 1);
    shadeInputs[0].internalIdentifier = 21;
    shadeInputs[1].name = "shade";
    shadeInputs[1].internalIdentifier = 22;
    shade->GetInputs() = shadeInputs;
    for (ProceduralMaterial* material : {bricks, again, shade})
        material->AwakeDependencies(false);
    std::vector<ProceduralMaterialData*> records = Records({bricks, shade, again});
    ProceduralMaterial::PackSubstances(records);
    for (ProceduralMaterialData* record : records)
        ASSERT_EQ(0u, record->m_Flags & kProceduralFlagBroken) << record->m_PrototypeName;
    // One engine handle for the batch, each record counted as loading.
    SubstanceData* data = records[0]->GetSubstanceData();
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(data, records[1]->GetSubstanceData());
    EXPECT_EQ(data, records[2]->GetSubstanceData());
    EXPECT_EQ(3, data->m_LoadingMaterials.load());
    EXPECT_NE(0u, records[2]->m_Flags & kProceduralFlagLoadingCounted);
    // The first push brought both graphs with their own UIDs; the shade
    // material found its graph already there; the second bricks pushed the
    // assembly again and took the renewed UIDs of its copy.
    EXPECT_EQ(3u, records[0]->m_Inputs[2].linkIdentifier);
    EXPECT_EQ(22u, records[1]->m_Inputs[1].linkIdentifier);
    // Inputs 1-3 and 21-22 were taken: the copy's are 23, 24 and 25.
    EXPECT_EQ(25u, records[2]->m_Inputs[2].linkIdentifier);
    EXPECT_EQ(kDiffuseUID, records[0]->m_Textures[0].sourceUID);
    // Outputs 101-103 and 201 were taken: the copy's are 202, 203 and 204.
    EXPECT_EQ(204u, records[2]->m_Textures[0].sourceUID);
    // Each texture has an output of its own; every input found its index.
    std::set<uint32_t> outputs;
    for (ProceduralMaterialData* record : records)
    {
        outputs.insert(record->m_Textures[0].linkedUID);
        for (const SubstanceInput& input : record->m_Inputs)
            EXPECT_NE(0xFFFFFFFFu, input.internalIndex) << record->m_PrototypeName << " " << input.name;
    }
    EXPECT_EQ(3u, outputs.size());
    unsigned inputCount = 0, outputCount = 0;
    ASSERT_EQ(0, substanceHandleGetCounts(data->m_Handle, &inputCount, &outputCount));
    EXPECT_EQ(8u, inputCount);
    // The three created outputs and the three graph outputs they are built from.
    EXPECT_EQ(6u, outputCount);
    // The archive's per-link state is empty again.
    EXPECT_FALSE(archive->GetData()->m_AssemblyPushed);
    EXPECT_TRUE(archive->GetData()->m_PushedPrototypes.empty());
    Free(records);
}

TEST_F(SubstanceSystemTest, RecordAndBatchFailuresBreakWhatTheyConcern)
{
    SubstanceArchive* archive = MakeArchive();
    ProceduralMaterial* good = GeneratingMaterial({GeneratedTexture("Good", kDiffuseUID, kSubstanceOutputRawAlpha, 1)}, archive, kLoadGenerate, 0, false);
    ProceduralMaterial* pvrtc = GeneratingMaterial({GeneratedTexture("Pvrtc", kDiffuseUID, kSubstanceOutputRawAlpha, 1)}, archive, kLoadGenerate, 0, false);
    ProceduralMaterial* baked = GeneratingMaterial({MakeBakedTexture()}, archive, kLoadBakedOnly, 0, false);
    ProceduralMaterial* old = GeneratingMaterial({GeneratedTexture("Old", kDiffuseUID, kSubstanceOutputRawAlpha, 1)}, archive, kLoadGenerate, 0, false);
    old->GetInputs() = GraphInputs(false);
    for (ProceduralMaterial* material : {good, pvrtc, baked, old})
        material->AwakeDependencies(false);
    LogCapture log;
    {
        std::vector<ProceduralMaterialData*> records = Records({good, pvrtc, baked, old});
        // A texture format the engine has no code for here (4-bit PVRTC).
        records[1]->m_Textures[0].textureFormat = 32;
        ProceduralMaterial::PackSubstances(records);
        EXPECT_EQ(0u, records[0]->m_Flags & kProceduralFlagBroken);
        EXPECT_NE(0u, records[1]->m_Flags & kProceduralFlagBroken);
        EXPECT_EQ(1u, CountContaining(log, "Failed to pack substance (ShuffleOutputs, 1)"));
        // The baked-only record is passed over, neither linked nor broken.
        EXPECT_EQ(nullptr, records[2]->GetSubstanceData());
        EXPECT_EQ(0u, records[2]->m_Flags & kProceduralFlagBroken);
        // Inputs without stored UIDs took them from the assembly linked
        // alone; in the batch, the third push of the assembly renewed them.
        ASSERT_EQ(0u, records[3]->m_Flags & kProceduralFlagBroken);
        for (uint32_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(i + 1, records[3]->m_Inputs[i].internalIdentifier) << i;
            EXPECT_EQ(i + 7, records[3]->m_Inputs[i].linkIdentifier) << i;
        }
        Free(records);
    }
    // A batch whose only record is baked-only links nothing and says nothing.
    log.Clear();
    {
        std::vector<ProceduralMaterialData*> records = Records({baked});
        ProceduralMaterial::PackSubstances(records);
        EXPECT_TRUE(log.Entries().empty());
        Free(records);
    }
    // The link itself fails (nothing selected to keep): every linked record
    // is broken, no substance data remains, and the archive is clean again.
    {
        std::vector<ProceduralMaterialData*> records = Records({good, old});
        for (ProceduralMaterialData* record : records)
            record->m_Textures.clear();
        ProceduralMaterial::PackSubstances(records);
        EXPECT_EQ(1u, CountContaining(log, "Failed to pack substances (substanceLinkerHandleLink)"));
        for (ProceduralMaterialData* record : records)
        {
            EXPECT_NE(0u, record->m_Flags & kProceduralFlagBroken);
            EXPECT_EQ(nullptr, record->GetSubstanceData());
        }
        EXPECT_FALSE(archive->GetData()->m_AssemblyPushed);
        EXPECT_TRUE(archive->GetData()->m_PushedPrototypes.empty());
        Free(records);
    }
    // A record without archive data has nothing to push.
    {
        std::vector<ProceduralMaterialData*> records = Records({good});
        records[0]->SetArchiveData(nullptr);
        ProceduralMaterial::PackSubstances(records);
        EXPECT_NE(0u, records[0]->m_Flags & kProceduralFlagBroken);
        EXPECT_EQ(1u, CountContaining(log, "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)"));
        Free(records);
    }
}

TEST_F(SubstanceSystemTest, ALoneCloneLinkedTwiceReusesTheStoredLink)
{
    SubstanceArchive* archive = MakeArchive();
    ProceduralMaterial* source = GeneratingMaterial({GeneratedTexture("Bricks_Diffuse", kDiffuseUID, kSubstanceOutputRawAlpha, 1)}, archive);
    ASSERT_TRUE(RunUntilIdle());
    ProceduralMaterial* first = source->Clone();
    ProceduralMaterial* second = source->Clone();
    m_Made.push_back(first->GetInstanceID());
    m_Made.push_back(second->GetInstanceID());
    EXPECT_FALSE(archive->GetData()->IsCloneDataAvailable("Bricks"));
    first->RebuildTexturesImmediately();
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_TRUE(archive->GetData()->IsCloneDataAvailable("Bricks"));
    second->RebuildTexturesImmediately();
    ASSERT_TRUE(RunUntilIdle());
    for (ProceduralMaterial* clone : {first, second})
    {
        EXPECT_EQ(0, clone->GetPendingRebuilds());
        SubstanceData* data = clone->GetMaterialData().GetSubstanceData();
        ASSERT_NE(nullptr, data);
        // The stored link result, owned by the archive's data.
        EXPECT_TRUE(data->m_BorrowedData);
        EXPECT_EQ(archive->GetData()->GetLinkedBinaryData("Bricks"), data->m_LinkedData);
        ProceduralTexture* texture = clone->GetTextures()[0];
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(Chain(ReferenceDiffuse(16, 16, 7, kDefaultTint), 16), Uploaded(texture));
    }
    for (ProceduralTexture* texture : {static_cast<ProceduralTexture*>(first->GetTextures()[0]), static_cast<ProceduralTexture*>(second->GetTextures()[0])})
        m_Made.push_back(texture->GetInstanceID());
}

// ---- Image inputs ----

namespace
{
// A graph showing its image input as its one 4 x 4 output, in the layout its
// node asks for.
std::vector<uint8_t> PicturePackage(uint32_t layout)
{
    substance::Graph graph;
    graph.name = "Picture";
    substance::Input size;
    size.name = "$outputsize";
    size.internalType = 8;
    size.uid = 1;
    size.defaultValue[0] = size.defaultValue[1] = 2;
    substance::Input picture;
    picture.name = "picture";
    picture.internalType = 5;
    picture.uid = 2;
    graph.inputs = {size, picture};
    substance::Node image;
    image.kind = substance::kNodeImageInput;
    image.params[1] = static_cast<float>(layout);
    graph.nodes = {image};
    graph.outputs = {{50, 0, 1, substance::kOutputRGBA8, 1}};
    substance::Package package;
    package.graphs = {graph};
    return substance::WritePackage(package);
}
}  // namespace

class SubstanceImageInputTest : public SubstanceSystemTest
{
protected:
    // A material of the picture graph whose image input shows the texture
    // (or none).
    ProceduralMaterial* PictureMaterial(uint32_t layout, Texture2D* texture)
    {
        SubstanceArchive* archive = Make<SubstanceArchive>("Picture.sbsar");
        const std::vector<uint8_t> bytes = PicturePackage(layout);
        archive->SetPackageData(bytes.data(), bytes.size());
        archive->AwakeFromLoad(kDidLoadFromDisk);
        m_Output = GeneratedTexture("Picture_Out", 50, kSubstanceOutputRawAlpha, 1, 1);
        ProceduralMaterial* material = MakeMaterial({m_Output}, archive, kLoadGenerate);
        material->SetPrototypeName("Picture");
        std::vector<SubstanceInput> inputs = GraphInputs();
        inputs.resize(2);
        inputs[0].value.scalar[0] = inputs[0].value.scalar[1] = 2;
        inputs[1].name = "picture";
        inputs[1].type = kInputTexture;
        inputs[1].internalType = 5;
        inputs[1].internalIdentifier = 2;
        inputs[1].value.texture = texture;
        inputs[1].alteredTexturesUID = {50};
        material->GetInputs() = inputs;
        material->AwakeFromLoad(kDidLoadFromDisk);
        return material;
    }
    // A 2 x 2 texture of one colour.
    Texture2D* Uniform(uint8_t r, uint8_t g, uint8_t b)
    {
        Texture2D* texture = NewTexture2D("Source");
        EXPECT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, -1, 0));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                texture->SetPixel(0, x, y, ColorRGBAf(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f));
        return texture;
    }
    // Every texel of the output, which must all be the same.
    std::vector<int> OutputTexel()
    {
        const std::vector<uint8_t>& pixels = Uploaded(m_Output);
        EXPECT_EQ(64u, pixels.size());
        if (pixels.size() != 64)
            return {};
        for (size_t t = 1; t < 16; ++t)
            EXPECT_EQ(0, std::memcmp(&pixels[0], &pixels[t * 4], 4)) << t;
        return {pixels[0], pixels[1], pixels[2], pixels[3]};
    }
    ProceduralTexture* m_Output = nullptr;
};

TEST_F(SubstanceImageInputTest, TheMainThreadExtractsEachInputInTheLayoutTheEngineAsks)
{
    // (10, 20, 31): a grey of (10 + 20 + 31) / 3 = 20 with the fraction
    // dropped; 16-bit channels of v x 257 read back as v.
    const struct
    {
        uint32_t layout;
        std::vector<int> texel;
    } cases[] = {
        {substance::kImageRGBA8, {10, 20, 31, 255}}, {substance::kImageRGB8, {10, 20, 31, 255}}, {substance::kImageGray8, {20, 20, 20, 255}},
        {substance::kImageRGBA16, {10, 20, 31, 255}}, {substance::kImageRGB16, {10, 20, 31, 255}}, {substance::kImageGray16, {20, 20, 20, 255}},
    };
    for (const auto& c : cases)
    {
        ProceduralMaterial* material = PictureMaterial(c.layout, Uniform(10, 20, 31));
        ASSERT_TRUE(RunUntilIdle()) << c.layout;
        ASSERT_EQ(0u, material->GetProceduralFlags() & kProceduralFlagBroken);
        EXPECT_EQ(c.texel, OutputTexel()) << c.layout;
        // The generation noted the material among the image-input users of its handle.
        EXPECT_EQ(1u, System().GetImageInputMaterialCount(material->GetSubstanceHandle())) << c.layout;
    }
}

TEST_F(SubstanceImageInputTest, NoTextureGivesZerosAndALostTextureOpaqueRed)
{
    PictureMaterial(substance::kImageRGBA8, nullptr);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), OutputTexel());
    PictureMaterial(substance::kImageGray8, nullptr);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ((std::vector<int>{0, 0, 0, 255}), OutputTexel());
    // A texture destroyed after the generation was asked for: the extraction
    // cannot find it.
    Texture2D* gone = Uniform(1, 2, 3);
    PictureMaterial(substance::kImageRGBA8, gone);
    DestroySingleObject(gone);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ((std::vector<int>{255, 0, 0, 255}), OutputTexel());
}

TEST_F(SubstanceImageInputTest, AHandleReleasedWhileTheWorkerRunsIsReleasedByTheWorker)
{
    Texture2D* source = Uniform(10, 20, 31);
    ProceduralMaterial* material = PictureMaterial(substance::kImageRGBA8, source);
    ASSERT_TRUE(RunUntilIdle());
    // A regeneration whose image input the worker waits for until the next
    // update. A worker that asked for the picture before the update's
    // extraction pass was served at once and may be done already: regenerate
    // until one is left waiting. On two loaded processors the worker often
    // wakes before the main thread reaches the pass (a hundred attempts in a
    // row were once all served at once), so the attempts are many; each takes
    // a millisecond or two.
    bool waiting = false;
    for (int attempt = 0; attempt < 2000 && !waiting; ++attempt)
    {
        material->SetSubstanceTexture("picture", source);
        material->RebuildTextures();
        System().Update(false);
        for (int i = 0; i < 30000 && System().IsWorkerBusy() && !System().IsWorkerWaitingForExtraction(); ++i)
            Thread::Sleep(0.001);
        waiting = System().IsWorkerWaitingForExtraction();
        if (!waiting)
        {
            ASSERT_TRUE(RunUntilIdle());
        }
    }
    ASSERT_TRUE(waiting);
    ASSERT_TRUE(System().IsWorkerBusy());
    const std::vector<uint8_t> bytes = PicturePackage(0);
    SubstanceHandle* handle = nullptr;
    ASSERT_EQ(0, substanceHandleInit(&handle, System().GetContext(), bytes.data(), bytes.size(), nullptr));
    System().ReleaseSubstanceHandle(handle);
    EXPECT_EQ(1u, System().CountQueuedMessages(kSubstanceReleaseHandle));
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(0u, System().CountQueuedMessages(kSubstanceReleaseHandle));
    EXPECT_EQ(0, material->GetPendingRebuilds());
}

// ---- Texture cache files ----

class SubstanceCacheTest : public SubstanceSystemTest
{
protected:
    SubstanceCacheTest() : m_Environment("XDG_CACHE_HOME", m_Folder.Path().c_str()) {}
    void SetUp() override
    {
        SubstanceSystemTest::SetUp();
        StartFileSystemForTests();
        GetCachingManager().Reset();
        ASSERT_NE(nullptr, GetCachingManager().GetCurrentCache());
    }
    void TearDown() override
    {
        SubstanceSystemTest::TearDown();
        // The cache of the scratch folder goes (its index thread with it).
        GetCachingManager().Dispose();
    }

    ProceduralMaterial* CachedMaterial(const std::vector<ProceduralTexture*>& textures, int behavior = kLoadGenerateCached)
    {
        ProceduralMaterial* material = GeneratingMaterial(textures, m_Archive != nullptr ? m_Archive : (m_Archive = MakeArchive()), behavior, 0, false);
        const uint8_t hash[16] = {1, 0, 255, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9};
        material->GetMaterialData().m_Hash = Hash128(hash, 16);
        material->AwakeFromLoad(kDidLoadFromDisk);
        return material;
    }
    static std::string FileOf(const ProceduralMaterial& material, uint32_t uid)
    {
        return material.GetMaterialData().GetCacheFolder() + "/" + std::to_string(uid) + ".cache";
    }

    ScratchFolder m_Folder;
    ScopedEnvironmentVariable m_Environment;
    SubstanceArchive* m_Archive = nullptr;
};

TEST_F(SubstanceCacheTest, AGeneratedTextureIsWrittenByteByByteAndListed)
{
    ProceduralTexture* diffuse = GeneratedTexture("Bricks_Diffuse", kDiffuseUID, kSubstanceOutputRawAlpha, 1);
    ProceduralMaterial* material = CachedMaterial({diffuse});
    ASSERT_TRUE(RunUntilIdle());
    const std::string folder = material->GetMaterialData().GetCacheFolder();
    // The hash's bytes 1, 0, 255, 7 ... 9 in decimal, joined.
    EXPECT_EQ("102557000000000009", folder.substr(folder.rfind('/') + 1));
    EXPECT_NE(0u, material->GetProceduralFlags() & kProceduralFlagCacheWritten);
    std::vector<std::string> listed;
    int64_t time = 0;
    ASSERT_TRUE(CachingManager::ReadInfoFile(folder, &time, &listed));
    EXPECT_EQ(std::vector<std::string>{FileOf(*material, kDiffuseUID)}, listed);
    const std::string bytes = ReadRawFile(FileOf(*material, kDiffuseUID));
    const std::vector<uint8_t> chain = Chain(ReferenceDiffuse(16, 16, 7, kDefaultTint), 16);
    ASSERT_EQ(16 + chain.size(), bytes.size());
    const uint8_t header[16] = {0, 0, 0, 0, 16, 0, 16, 0, 0, 0, 5, 0,
                                uint8_t(chain.size()), uint8_t(chain.size() >> 8), uint8_t(chain.size() >> 16), 0};
    EXPECT_EQ(0, std::memcmp(header, bytes.data(), 16));
    EXPECT_EQ(0, std::memcmp(chain.data(), bytes.data() + 16, chain.size()));
    EXPECT_TRUE(material->GetMaterialData().IsCachedDataAvailable());
    // A zero hash names a folder of sixteen zero digits.
    ProceduralMaterialData zero;
    const std::string zeroFolder = zero.GetCacheFolder();
    EXPECT_EQ("0000000000000000", zeroFolder.substr(zeroFolder.rfind('/') + 1));
    EXPECT_FALSE(zero.IsCachedDataAvailable());
}

TEST_F(SubstanceCacheTest, AValidFileGivesThePixelsWithoutTheEngineAndLyingFilesAreDropped)
{
    ProceduralTexture* diffuse = GeneratedTexture("Bricks_Diffuse", kDiffuseUID, kSubstanceOutputRawAlpha, 1);
    ProceduralMaterial* writer = CachedMaterial({diffuse});
    ASSERT_TRUE(RunUntilIdle());
    const std::string path = FileOf(*writer, kDiffuseUID);
    const std::string good = ReadRawFile(path);
    ASSERT_GT(good.size(), 16u);
    // A file marked in its first texel: what a new material uploads comes
    // from the file when it is taken.
    std::string marked = good;
    marked[16] = char(0x5A);
    struct Case
    {
        const char* what;
        std::string bytes;
        bool taken;
    };
    std::string shortBytes = marked;
    uint32_t n = 0;
    std::memcpy(&n, marked.data() + 12, 4);
    std::string wrongFormat = marked;
    wrongFormat[8] = 2;
    std::string pastEnd = marked;
    const uint32_t huge = 0x7FFFFFF0u;
    std::memcpy(&pastEnd[12], &huge, 4);
    std::string otherSize = marked;
    otherSize[4] = 8;  // 8 x 16 does not make N
    const Case cases[] = {
        {"the file as written, marked", marked, true},
        {"cut short", marked.substr(0, marked.size() - 3), false},
        {"a longer file", marked + "xyz", false},
        {"a DXT5 format byte", wrongFormat, false},
        {"N past the file", pastEnd, false},
        {"a width that does not make N", otherSize, false},
        {"the header alone", marked.substr(0, 16), false},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(WriteRawFile(path, c.bytes)) << c.what;
        ProceduralTexture* target = GeneratedTexture("Bricks_Diffuse", kDiffuseUID, kSubstanceOutputRawAlpha, 1);
        ProceduralMaterial* reader = CachedMaterial({target});
        EXPECT_EQ(c.taken, reader->GetMaterialData().IsCachedDataAvailable()) << c.what;
        ASSERT_TRUE(RunUntilIdle()) << c.what;
        const std::vector<uint8_t>& uploaded = Uploaded(target);
        ASSERT_EQ(good.size() - 16, uploaded.size()) << c.what;
        EXPECT_EQ(c.taken ? 0x5A : uint8_t(good[16]), uploaded[0]) << c.what;
        EXPECT_EQ(0, reader->GetPendingRebuilds()) << c.what;
        // A file not taken was deleted, and the generation wrote a sound one.
        EXPECT_EQ(c.taken ? marked : good, ReadRawFile(path)) << c.what;
    }
}

TEST_F(SubstanceCacheTest, OfTwoFilesTheCompleteOneIsReadAndOnlyTheOtherGenerated)
{
    ProceduralTexture* diffuse = GeneratedTexture("Bricks_Diffuse", kDiffuseUID, kSubstanceOutputRawAlpha, 1);
    ProceduralTexture* flat = GeneratedTexture("Bricks_Flat", kDiffuseDXT1UID, kSubstanceOutputCompressed, 3, 1);
    ProceduralMaterial* writer = CachedMaterial({diffuse, flat});
    ASSERT_TRUE(RunUntilIdle());
    const std::string diffusePath = FileOf(*writer, kDiffuseUID), flatPath = FileOf(*writer, kDiffuseDXT1UID);
    std::string marked = ReadRawFile(diffusePath);
    marked[16] = char(0x5A);
    ASSERT_TRUE(WriteRawFile(diffusePath, marked));
    const std::string flatBytes = ReadRawFile(flatPath);
    ASSERT_TRUE(WriteRawFile(flatPath, flatBytes.substr(0, flatBytes.size() - 1)));
    ProceduralMaterialData record(writer->GetMaterialData());
    std::set<uint32_t> cached;
    EXPECT_FALSE(record.PreProcess(cached));
    EXPECT_EQ(std::set<uint32_t>{kDiffuseUID}, cached);
    // The truncated file is gone and no longer listed.
    EXPECT_FALSE(RawExists(flatPath));
    std::vector<std::string> listed;
    int64_t time = 0;
    ASSERT_TRUE(CachingManager::ReadInfoFile(record.GetCacheFolder(), &time, &listed));
    EXPECT_EQ(std::vector<std::string>{diffusePath}, listed);
    // The complete one's pixels wait as results of the generation.
    ASSERT_EQ(1u, System().GetResults().count(diffuse->GetInstanceID()));
    SubstanceTexture_& result = System().GetResults()[diffuse->GetInstanceID()];
    EXPECT_EQ(0x5A, static_cast<uint8_t*>(result.buffer)[0]);
    EXPECT_EQ(16, result.level0Width);
    for (auto& entry : System().GetResults())
        VEZOD_FREE(kMemSubstance, entry.second.buffer);
    System().GetResults().clear();
    // A file of a texture uploaded already is kept as it is.
    std::string path;
    SubstanceTexture_ none{};
    ProceduralTextureData uploaded = record.m_Textures[0];
    uploaded.uploadState = kProceduralUploadGenerated;
    EXPECT_TRUE(record.WriteCachedTexture(path, record.GetCacheFolder(), uploaded, none));
    EXPECT_EQ(marked, ReadRawFile(diffusePath));
    // With no folder at all nothing is available.
    RawRemoveTree(record.GetCacheFolder());
    EXPECT_FALSE(writer->GetMaterialData().IsCachedDataAvailable());
}

TEST_F(SubstanceSystemTest, ReloadingEveryTextureRegeneratesTheUnloadedOnes)
{
    ProceduralTexture* diffuse = GeneratedTexture("Bricks_Diffuse", kDiffuseUID, kSubstanceOutputRawAlpha, 1);
    ProceduralMaterial* material = GeneratingMaterial({diffuse}, MakeArchive());
    ASSERT_TRUE(RunUntilIdle());
    // A second generation, after which the material's record knows its
    // texture has pixels.
    material->SetSubstanceColor("tint", ColorRGBAf(0.9f, 0.5f, 0.2f, 0.5f));
    material->RebuildTexturesImmediately();
    material->SetSubstanceColor("tint", ColorRGBAf(0.9f, 0.5f, 0.2f, 1.0f));
    material->RebuildTexturesImmediately();
    ASSERT_EQ(kProceduralUploadGenerated, diffuse->GetUploadState());
    const int uploads = m_Fences->uploadCount;
    ClearCalls();
    // A device change: the generated texture is unloaded and generated again,
    // although no input changed.
    Texture::ReloadAll(true, true);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(1u, Calls("DeleteTexture " + std::to_string(diffuse->GetTextureID().m_ID)).size());
    EXPECT_EQ(uploads + 1, m_Fences->uploadCount);
    EXPECT_EQ(kProceduralUploadGenerated, diffuse->GetUploadState());
    EXPECT_EQ(16, diffuse->GetDataWidth());
    EXPECT_EQ(Chain(ReferenceDiffuse(16, 16, 7, kDefaultTint), 16), Uploaded(diffuse));
    EXPECT_EQ(0, material->GetPendingRebuilds());
}
