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
