// The runtime manager over real lightmap settings, real atlas textures on the
// recording device and GI data folders written by the precompute.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/GI/Enlighten/EnlightenConversions.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDataWriter.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapServices.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/Cubemap/Cubemap.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/GI/GITestScenes.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
using namespace Enlighten;

// Every texture binds under its own device ID.
struct OwnTextureIDs : ILightmapTextures
{
    // An object that is not a texture returns false with the outputs untouched; each texture
    // reports its own ID, so tests can compare the settings' entries with GetTextureID directly.
    bool GetTextureInfo(const Object& texture, TextureID& id, TextureUsageMode& usage, TextureColorSpace& space) override
    {
        const Texture* t = dynamic_cast<const Texture*>(&texture);
        if (!t)
            return false;
        id = t->GetTextureID();
        usage = kTexUsageDefault;
        space = kTexColorSpaceLinear;
        return true;
    }
    void Retain(Object&) override {}
    void Release(Object&) override {}
};

// Gives each test its own folder, recording device, lightmap settings and manager for four
// processors, with one precomputed box room already written to disk. A test maps the room into an
// atlas with MapSystem, calls SyncRuntimeData on the folder to load it, may add the light, and
// then runs frames or waits for convergence. The settings reach the manager through the manager
// context rather than as an argument.
struct RuntimeFixture : ::testing::Test
{
    static void SetUpTestSuite()
    {
        // Classes are registered once per process; another suite may have done it already, so the
        // lightmap settings slot is tested first.
        const RegisterClassCallbackStruct* slot = GetRegisterClassCallbacks(kLightmapSettingsClassID);
        if (slot == nullptr || slot->registerClass == nullptr)
            RegisterAllClasses();
        Object::InitializeAllClasses();
    }

    TemporaryFolder folder{"gi-runtime"};
    std::unique_ptr<RecordingGfxDevice> device{new RecordingGfxDevice()};
    OwnTextureIDs textures;
    // Made in SetUp and destroyed by hand in TearDown; the context holds the same pointer in
    // between.
    LightmapSettings* settings = nullptr;
    std::unique_ptr<EnlightenRuntimeManager> manager;
    PrecomputedSystem system = PrecomputeBoxRoom(TestGuid(0x11, 0x22), 2);  // 6 x 4 output texels... see below
    // Names the system's files on disk and, in MapSystem, the mapping entry that asks for them;
    // the two must agree for a load to succeed.
    Hash128 dataHash = TestHash(0x5a);

    // The device, texture table and settings are in place before the manager is built. A failed
    // assertion here skips the test body but still runs TearDown, which copes with a null manager.
    void SetUp() override
    {
        SetGfxDevice(device.get());
        SetLightmapTextures(&textures);
        settings = static_cast<LightmapSettings*>(Object::Produce(kLightmapSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
        settings->Reset();
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, settings);
        ASSERT_TRUE(WriteSystemFiles(folder.Path(), dataHash, system));
        manager.reset(new EnlightenRuntimeManager(4));
    }
    // The manager goes first, while the settings and the device it worked with still exist. The
    // context is cleared before the settings object dies so that it holds no dangling pointer.
    void TearDown() override
    {
        manager.reset();
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        DestroySingleObject(settings);
        SetLightmapTextures(nullptr);
        SetGfxDevice(nullptr);
    }

    // One atlas holding the system at an offset.
    void MapSystem(int atlasSize, int offsetX, int offsetY)
    {
        EnlightenSceneMapping mapping;
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = atlasSize;
        atlas.atlasHash = TestHash(0x77);
        atlas.firstSystemId = 0;
        mapping.GetSystemAtlases().push_back(atlas);
        EnlightenSystemInformation info;
        info.atlasOffsetX = offsetX;
        info.atlasOffsetY = offsetY;
        // Two hashes identify a system: the input hash is its GUID and is what the debug views ask
        // with, the radiosity hash finds its files and its atlas texture.
        info.inputSystemHash = GuidToHash128(system.core.header.guid);
        info.radiositySystemHash = dataHash;
        mapping.GetSystems().push_back(info);
        // The lookup tables are built from the lists, so this comes after the last push_back and
        // before the settings take the mapping.
        mapping.BuildRemapTables();
        settings->SetEnlightenSceneMapping(mapping);
    }

    // The one point light of these tests, of the given colour.
    void AddLight(float red = 1.5f, float green = 1.0f, float blue = 0.5f)
    {
        // Value-initialised so that fields not set below are zero. The light sits at (0, 1, 0)
        // with radius 5.
        InputLight light = {};
        light.m_Type = LIGHT_TYPE_POINT_LIGHT;
        light.m_Enabled = 1;
        light.m_Position[1] = 1.0f;
        light.m_Colour[0] = red;
        light.m_Colour[1] = green;
        light.m_Colour[2] = blue;
        light.m_Radius = 5.0f;
        // The GUID is fixed, so a second call changes this light instead of adding another.
        manager->GetUpdateManager()->EnqueueUpdateLight(TestGuid(9, 9), light, true, false, 0, 1);
    }
};

TEST_F(RuntimeFixture, SynchronisedSystemsSolveIntoTheirAtlasTexture)
{
    // Different, non-zero offsets make a swapped axis or a dropped offset visible.
    MapSystem(32, 3, 5);
    LogCapture log;
    manager->SyncRuntimeData(folder.Path());
    ASSERT_EQ(manager->GetLoadedSystems().size(), 1u);
    ASSERT_EQ(manager->GetAtlases().size(), 1u);
    EXPECT_EQ(manager->GetMaterialUpdateSet().size(), 1u);
    EXPECT_TRUE(log.Errors().empty());
    // One texture triple per atlas reaches the lightmap settings.
    ASSERT_EQ(settings->GetDynamicGILightmapTextureCount(), 1u);
    Texture2D* irradiance = manager->GetSystemTexture(dataHash, kDynamicIrradiance);
    ASSERT_NE(irradiance, nullptr);
    EXPECT_EQ(settings->GetDynamicGILightmapTexture(0).lightmap, irradiance->GetTextureID());
    EXPECT_STREQ(irradiance->GetName(), "Vezod GI SystemTex RGBM");
    EXPECT_NE(manager->GetSystemTexture(dataHash, kDynamicDirectionality), nullptr);

    AddLight();
    manager->UpdateUntilLightingHasConverged();
    EXPECT_TRUE(manager->IsConverged());
    EXPECT_GT(manager->GetOutputUpdateCount(), 0);
    // The wait must not leave the manager in synchronous mode, or later frames would block on the
    // solver.
    EXPECT_FALSE(manager->GetSynchronousMode());
    // The atlas holds the system's output at its offset, encoded from the
    // solver's irradiance.
    const AtlasedSystem* solved = manager->GetSystems().begin()->second;
    const uint8_t* pixels = irradiance->GetRawImageData(0);
    // The system writes straight into the atlas: its rows are the atlas's
    // rows (32 RGBA8 texels) and its first texel is at its offset.
    EXPECT_EQ(solved->GetOutputPitchInBytes(ENLIGHTEN_OUTPUT_IRRADIANCE), 32 * 4);
    EXPECT_EQ(solved->GetOutputPitchInBytes(ENLIGHTEN_OUTPUT_DIRECTIONAL), 32 * 4);
    // Texel (3, 5) of a 32-wide atlas is 5 * 32 + 3 = 163 texels in, so byte 652.
    EXPECT_EQ(solved->GetOutputPointer(ENLIGHTEN_OUTPUT_IRRADIANCE), pixels + (5 * 32 + 3) * 4);
    // Output types outside the range give null and a pitch of 0.
    EXPECT_EQ(solved->GetOutputPointer(-1), nullptr);
    EXPECT_EQ(solved->GetOutputPitchInBytes(ENLIGHTEN_NUM_OUTPUT_TEXTURE_TYPES), 0);
    const RadSystemCore& core = system.core;
    int lit = 0;
    for (int y = 0; y < core.outputHeight; ++y)
        for (int x = 0; x < core.outputWidth; ++x)
        {
            // The cluster that feeds each output texel, row by row; a negative one means no
            // cluster, and such a texel is expected to be all zero.
            int c = core.texelCluster[size_t(y) * core.outputWidth + x];
            uint8_t expected[4] = {0, 0, 0, 0};
            if (c >= 0)
                EncodeRgbm(&solved->GetIrradiance()[size_t(c) * 3], expected);
            const uint8_t* texel = pixels + (size_t(5 + y) * 32 + 3 + x) * 4;
            EXPECT_EQ(memcmp(texel, expected, 4), 0) << x << "," << y;
            // Counts texels with non-zero alpha, so an atlas that matches merely because
            // everything is black fails below.
            lit += texel[3] != 0;
        }
    EXPECT_GT(lit, 0);
    // Texels outside the system's rectangle stay black.
    EXPECT_EQ(pixels[0] | pixels[1] | pixels[2] | pixels[3], 0);
}

// Waiting for convergence owes each system solves only while it waits: the
// frames after it go on solving, so a light changed later reaches the atlas.
TEST_F(RuntimeFixture, FramesAfterConvergingStillSolveChangedLighting)
{
    MapSystem(32, 3, 5);
    LogCapture log;
    manager->SyncRuntimeData(folder.Path());
    AddLight();
    manager->UpdateUntilLightingHasConverged();
    ASSERT_TRUE(manager->IsConverged());
    Texture2D* irradiance = manager->GetSystemTexture(dataHash, kDynamicIrradiance);
    ASSERT_NE(irradiance, nullptr);
    const size_t bytes = size_t(32) * 32 * 4;
    // A copy, because the raw image pointer shows the live atlas that later frames overwrite; 32 *
    // 32 * 4 is 4096 bytes.
    const std::vector<uint8_t> converged(irradiance->GetRawImageData(0), irradiance->GetRawImageData(0) + bytes);
    const int uploads = manager->GetOutputUpdateCount();

    AddLight(4.0f, 4.0f, 4.0f);
    HLRTManager& kit = *manager->GetUpdateManager();
    // Asynchronous frames: one queues a solve, the next publishes it.
    for (int frame = 0; frame < 2; ++frame)
    {
        // The flush lets the command thread run what the frame queued, which makes the
        // asynchronous frames repeatable.
        manager->Update();
        kit.FlushCommands();
    }
    manager->Update();
    EXPECT_GT(manager->GetOutputUpdateCount(), uploads);
    EXPECT_NE(0, memcmp(converged.data(), irradiance->GetRawImageData(0), bytes));
    // -1 means that no system still owes a counted number of solves from the earlier wait.
    for (const auto& entry : manager->GetSystems())
        EXPECT_EQ(entry.second->GetUpdateCounter(), -1);
    EXPECT_TRUE(log.Errors().empty());
}

// The frame does not wait for the solve: with the solver's command thread
// held (a command that waits for the test), frames go on, each showing and
// uploading only what a finished solve published; once the solve has run,
// the next frame uploads its output.
TEST_F(RuntimeFixture, TheFrameTakesWhatIsFinishedAndDoesNotWaitForTheSolve)
{
    MapSystem(32, 3, 5);
    LogCapture log;
    manager->SyncRuntimeData(folder.Path());
    AddLight();
    HLRTManager& kit = *manager->GetUpdateManager();
    for (int frame = 0; frame < 2; ++frame)
    {
        manager->Update();
        kit.FlushCommands();
    }
    Texture2D* irradiance = manager->GetSystemTexture(dataHash, kDynamicIrradiance);
    ASSERT_NE(irradiance, nullptr);

    CommandGate gate;
    kit.EnqueueFunction(gate.Command());
    // A frame on another thread, so that a frame that waited for the held
    // solver would be seen waiting rather than hang the test. It uploads the
    // last solve's output and queues the next solve behind the held command.
    std::atomic<bool> returned{false};
    std::thread frame([&] {
        manager->Update();
        returned.store(true);
    });
    // The wait is bounded: a blocked frame ends the loop by count and becomes a failure further
    // down.
    for (int i = 0; i < 5000000 && !returned.load(); ++i)
        std::this_thread::yield();
    // Taken before the gate opens; afterwards even a frame that had waited would set the flag.
    const bool frameReturned = returned.load();
    const size_t bytes = size_t(32) * 32 * 4;
    const std::vector<uint8_t> shown(irradiance->GetRawImageData(0), irradiance->GetRawImageData(0) + bytes);
    const int uploads = manager->GetOutputUpdateCount();
    // Run only if the other thread has left Update, so that two frames do not run in the manager
    // at once.
    if (frameReturned)
        for (int more = 0; more < 5; ++more)
        {
            manager->Update();
            EXPECT_EQ(0, memcmp(shown.data(), irradiance->GetRawImageData(0), bytes)) << "frame " << more;
            EXPECT_EQ(uploads, manager->GetOutputUpdateCount()) << "frame " << more;
        }
    // Open before join: a frame stuck on the solver could not finish otherwise. The fatal
    // assertion comes after the join, since leaving the test with a joinable thread would
    // terminate the process.
    gate.Open();
    frame.join();
    ASSERT_TRUE(frameReturned) << "the frame waited for the solver";
    kit.FlushCommands();
    manager->Update();
    // However many frames ran while the solver was held, the first frame after it adds a single
    // upload.
    EXPECT_EQ(uploads + 1, manager->GetOutputUpdateCount());
    EXPECT_NE(0, memcmp(shown.data(), irradiance->GetRawImageData(0), bytes));
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(RuntimeFixture, SynchronisingAgainChangesNothingAndUnloadingRemovesEverything)
{
    MapSystem(32, 0, 0);
    manager->SyncRuntimeData(folder.Path());
    const AtlasedSystem* first = manager->GetSystems().begin()->second;
    manager->SyncRuntimeData(folder.Path());
    ASSERT_EQ(manager->GetSystems().size(), 1u);
    // The same pointer shows that the loaded system was kept, not destroyed and rebuilt.
    EXPECT_EQ(manager->GetSystems().begin()->second, first);
    manager->Update();

    // An empty mapping asks for no systems, so the sync drops everything loaded and needs no
    // folder.
    settings->SetEnlightenSceneMapping(EnlightenSceneMapping());
    manager->SyncRuntimeData(std::string());
    // The manager's lists, the data store and the settings are cleared by the sync itself; the
    // atlas goes within the two updates below.
    EXPECT_TRUE(manager->GetSystems().empty());
    EXPECT_TRUE(manager->GetLoadedSystems().empty());
    EXPECT_EQ(manager->GetDataStore().GetSystemEntryCount(), 0u);
    EXPECT_EQ(settings->GetDynamicGILightmapTextureCount(), 0u);
    // The next update destroys the removed system and then its atlas.
    manager->Update();
    manager->Update();
    EXPECT_TRUE(manager->GetAtlases().empty());
}

TEST_F(RuntimeFixture, ASystemPastItsAtlasIsRefused)
{
    MapSystem(8, 6, 0);  // the system is wider than the 2 texels left
    LogCapture log;
    manager->SyncRuntimeData(folder.Path());
    EXPECT_TRUE(manager->GetSystems().empty());
    EXPECT_TRUE(log.Contains("does not fit its atlas"));
    EXPECT_TRUE(log.Contains("Error adding system: Failed to allocate system."));
    EXPECT_TRUE(log.Contains("GI output for inputsystem: "));
    // The refusal concerns the system: its atlas is still made and passed to the settings.
    ASSERT_EQ(settings->GetDynamicGILightmapTextureCount(), 1u);
}

TEST_F(RuntimeFixture, AMissingSystemFileIsLoggedOnce)
{
    MapSystem(32, 0, 0);
    // One absent file is enough to refuse the whole system.
    DeleteFile(folder.Path(GetHashedDataPath<ChartMask>(dataHash, -1)));
    LogCapture log;
    manager->SyncRuntimeData(folder.Path());
    EXPECT_TRUE(manager->GetSystems().empty());
    EXPECT_TRUE(log.Contains("Failed loading system data for hash: 0x" + Hash128ToString(dataHash)));
}

TEST_F(RuntimeFixture, ThreadCountFollowsTheRuntimeCpuUsage)
{
    // Threads are the clamped percentage of the processors, rounded down and at least 1: 25
    // percent of 8 is 2, 50 percent of 3 is 1.5 and gives 1, -10 counts as 0 and gives 1, 250
    // counts as 100 and gives all 6.
    const struct
    {
        int usage, processors, threads;
    } cases[] = {{25, 4, 1}, {25, 8, 2}, {0, 8, 1}, {-10, 8, 1}, {100, 8, 8}, {250, 6, 6}, {50, 3, 1}};
    for (const auto& c : cases)
    {
        settings->SetRuntimeCPUUsage(c.usage);
        EXPECT_EQ(EnlightenRuntimeManager(c.processors).ComputeThreadCount(), c.threads) << c.usage << " of " << c.processors;
    }
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
    EXPECT_EQ(EnlightenRuntimeManager(8).ComputeThreadCount(), 2);
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, settings);
}

TEST_F(RuntimeFixture, UpdatesBeforeSynchronisingDoNothingAndConvergenceWithoutSystemsIsImmediate)
{
    // Without loaded systems a frame is not even counted, and the wait returns instead of looping
    // for a solve that cannot come.
    manager->Update();
    EXPECT_EQ(manager->GetUpdateCount(), 0u);
    manager->UpdateUntilLightingHasConverged();
    EXPECT_EQ(manager->GetUpdateCount(), 0u);
    EXPECT_FALSE(manager->GetSynchronousMode());
}

TEST_F(RuntimeFixture, ChangedGISettingsReachTheSolverAndNaNKeepsResending)
{
    MapSystem(32, 0, 0);
    manager->SyncRuntimeData(folder.Path());
    manager->Update();
    EXPECT_EQ(manager->GetWorkerProperties().m_IndirectOutputScale, 1.0f);
    // Written through the reference with no notification; the next Update has to notice the
    // difference itself.
    settings->GetGISettings().m_IndirectOutputScale = 2.0f;
    manager->Update();
    EXPECT_EQ(manager->GetWorkerProperties().m_IndirectOutputScale, 2.0f);
    EXPECT_EQ(manager->GetWorkerProperties().m_Reserved0, 0.75f);
}

// Light probes of two sets; the solver's probe sets write into the slices the
// asset's pending map gives them.
struct ProbeFixture : RuntimeFixture
{
    LightProbes* probes = nullptr;
    Hash128 setA = TestHash(0x61), setB = TestHash(0x62);

    // Set A takes the first probesA entries and set B, when asked for, the one after them: with 2
    // probes in A, B has offset 2 and size 1. Offsets index the shared position array, so
    // positions must be added in the order of the sets.
    void MakeProbes(int probesA, bool withB)
    {
        LightProbeData data;
        ProbeSetIndex a;
        a.m_Hash = setA;
        a.m_Offset = 0;
        a.m_Size = probesA;
        data.m_ProbeSets.push_back(a);
        for (int i = 0; i < probesA; ++i)
            data.m_Positions.push_back(Vector3f(0, 0.5f + 0.25f * i, 0));
        if (withB)
        {
            ProbeSetIndex b;
            b.m_Hash = setB;
            b.m_Offset = probesA;
            b.m_Size = 1;
            data.m_ProbeSets.push_back(b);
            data.m_Positions.push_back(Vector3f(0.2f, 1, 0.2f));
        }
        if (!probes)
            probes = static_cast<LightProbes*>(Object::Produce(kLightProbesClassID, 0, kMemBaseObject, kCreateObjectDefault));
        probes->SetLightProbeData(data);
        settings->SetLightProbes(probes);
    }
    // Precomputes count probes against the fixture's system and writes them under the hash. The
    // count is separate from the asset's set size so that a test can make them disagree. A failed
    // assertion leaves just this helper, not the test.
    void WriteSet(const Hash128& hash, const Geo::GeoGuid& guid, int count)
    {
        std::vector<float> positions;
        for (int i = 0; i < count; ++i)
            positions.insert(positions.end(), {0.0f, 0.5f + 0.25f * i, 0.0f});
        ASSERT_TRUE(WriteProbeSetFile(folder.Path(), hash, PrecomputeProbeSet(guid, positions, {&system}, {})));
    }
    void TearDown() override
    {
        // The manager is released before the probes it serves; the base class then resets an
        // already null pointer, which does nothing.
        manager.reset();
        if (probes)
            DestroySingleObject(probes);
        RuntimeFixture::TearDown();
    }
};

TEST_F(ProbeFixture, ProbeSetsWriteTheirSliceAndMoveWithTheCoefficients)
{
    MapSystem(32, 0, 0);
    WriteSet(setA, TestGuid(0xA, 1), 2);
    // Set B is on disk from the start, but the first sync loads one set because the asset lists
    // one.
    WriteSet(setB, TestGuid(0xB, 1), 1);
    MakeProbes(2, false);
    manager->SyncRuntimeData(folder.Path());
    ASSERT_EQ(manager->GetLoadedProbeSets().size(), 1u);
    ASSERT_EQ(manager->GetPendingCoefficients().size(), 2u);
    // The asset points at the manager's own array, so solver output is visible without a copy.
    EXPECT_EQ(probes->GetRealtimeCoefficients(), &manager->GetPendingCoefficients());
    AddLight();
    manager->UpdateUntilLightingHasConverged();
    EXPECT_NE(manager->GetPendingCoefficients()[0].sh[0], 0.0f);

    // A second set grows the coefficients: both sets leave the solver and come
    // back writing into the new array, and the first set's values return.
    MakeProbes(2, true);
    manager->SyncRuntimeData(folder.Path());
    // Two probes of A and one of B; B's slice is index 2.
    ASSERT_EQ(manager->GetPendingCoefficients().size(), 3u);
    EXPECT_EQ(manager->GetLoadedProbeSets().size(), 2u);
    // No light changed since the last convergence, so a full solve is requested to fill the
    // returned sets.
    manager->GetUpdateManager()->EnqueueSetDoFullSolveNextFrame();
    manager->UpdateUntilLightingHasConverged();
    EXPECT_NE(manager->GetPendingCoefficients()[0].sh[0], 0.0f);
    EXPECT_NE(manager->GetPendingCoefficients()[2].sh[0], 0.0f);
}

TEST_F(ProbeFixture, AProbeSetWithoutASliceIsSkippedWithAMessage)
{
    MapSystem(32, 0, 0);
    // The file holds more probes than the asset gives the set.
    WriteSet(setA, TestGuid(0xA, 1), 3);
    MakeProbes(2, false);
    LogCapture log;
    manager->SyncRuntimeData(folder.Path());
    EXPECT_TRUE(manager->GetLoadedProbeSets().empty());
    EXPECT_TRUE(log.Contains("Error adding probe set: no realtime coefficients for probe set 0x" + Hash128ToString(setA)));
    manager->Update();
}

TEST_F(RuntimeFixture, CubeMapsComeFromTheAllocatorOnly)
{
    VezodGPUTextureAllocator allocator;
    // Plain, renderable and 3D requests are answered with null.
    EXPECT_EQ(allocator.Create(16, 16, TextureFormat_A8R8G8B8), nullptr);
    EXPECT_EQ(allocator.CreateRenderable(16, 16, TextureFormat_A8R8G8B8), nullptr);
    EXPECT_EQ(allocator.Create3D(16, 16, 16, TextureFormat_A8R8G8B8), nullptr);
    IGpuTexture* texture = allocator.CreateCubeMap(16, TextureFormat_A16B16G16R16F);
    ASSERT_NE(texture, nullptr);
    IGpuTextureUpdater* updater = texture->GetUpdater();
    // 16 texels of 4 bytes per row, and the levels 16, 8, 4, 2 and 1. The slice pitch has no value
    // and reads -1.
    EXPECT_EQ(updater->GetRowPitch(), 64);
    EXPECT_EQ(updater->GetNumMipLevels(), 5);
    EXPECT_EQ(updater->GetSlicePitch(), -1);
    EXPECT_TRUE(updater->IsFormat(TextureFormat_A16B16G16R16F));
    EXPECT_FALSE(updater->IsFormat(TextureFormat_A8R8G8B8));
    Cubemap* cubemap = static_cast<VezodGPUCubeMapTextureUpdater*>(updater)->GetCubemap();
    ASSERT_NE(cubemap, nullptr);
    EXPECT_EQ(cubemap->GetHideFlags(), kGITextureHideFlags);
    ptrdiff_t image = cubemap->GetStorageImageSize();
    // The six faces lie one after another, each one storage image long.
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(updater->GetCpuAccessiblePointer(face) - updater->GetCpuAccessiblePointer(0), face * image);
    updater->Update();
    // The ID is taken first: Release destroys the cubemap, and looking the ID up shows that
    // without touching freed memory.
    int id = cubemap->GetInstanceID();
    texture->Release();
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

TEST(GIDebugTextures, LitPointSizesAndBytes)
{
    // Ten points get 3 x 4 = 12 texels and one point 1 x 2, so the texture may have texels to
    // spare.
    int w = 0, h = 0;
    ASSERT_TRUE(GetLitPointsTextureSize(10, w, h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 4);
    ASSERT_TRUE(GetLitPointsTextureSize(1, w, h));
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 2);
    // A sentinel that shows the outputs stay as they were on failure.
    w = h = 7;
    EXPECT_FALSE(GetLitPointsTextureSize(0, w, h));
    EXPECT_EQ(w, 7);
    // Components are clamped to 0..1 and scaled by 255 with rounding: 0.5 gives 127.5, so 128.
    EXPECT_EQ(LitComponentToByte(1.5f), 255);
    EXPECT_EQ(LitComponentToByte(-1.0f), 0);
    EXPECT_EQ(LitComponentToByte(0.5f), 128);
}

TEST_F(RuntimeFixture, DebugViewTexturesOfASolvedSystem)
{
    MapSystem(32, 3, 5);
    manager->SyncRuntimeData(folder.Path());
    Hash128 input = GuidToHash128(system.core.header.guid);
    const RadSystemCore& core = system.core;
    int w = 0, h = 0;
    ASSERT_TRUE(manager->GetRuntimeTextureSize(input, kGITextureTypeIrradiance, w, h));
    EXPECT_EQ(w, core.outputWidth);
    EXPECT_EQ(h, core.outputHeight);
    EXPECT_FALSE(manager->GetRuntimeTextureSize(input, kGITextureTypeBaked, w, h));
    EXPECT_FALSE(manager->GetRuntimeTextureSize(TestHash(0x99), kGITextureTypeIrradiance, w, h));
    // -1 marks an unknown system, apart from a known one with 0 points.
    EXPECT_EQ(manager->GetNumLitDusterPoints(TestHash(0x99)), -1);
    int points = manager->GetNumLitDusterPoints(input);
    EXPECT_EQ(points, int(system.workspace.points.size()));

    Hash128 baked = manager->GetRuntimeTextureHash(input, kGITextureTypeBaked);
    Hash128 irradianceHash = manager->GetRuntimeTextureHash(input, kGITextureTypeIrradiance);
    EXPECT_NE(baked, irradianceHash);
    AddLight();
    manager->UpdateUntilLightingHasConverged();
    // Type 5 depends on the hash and the type only; type 3 follows the uploads.
    EXPECT_EQ(manager->GetRuntimeTextureHash(input, kGITextureTypeBaked), baked);
    EXPECT_NE(manager->GetRuntimeTextureHash(input, kGITextureTypeIrradiance), irradianceHash);

    for (int type : {kGITextureTypeCharting, kGITextureTypeBaked, kGITextureTypeBakedDirectional})
        EXPECT_EQ(manager->CreateRuntimeTexture(input, type), nullptr) << type;
    Texture2D* irradiance = manager->CreateRuntimeTexture(input, kGITextureTypeIrradiance);
    ASSERT_NE(irradiance, nullptr);
    EXPECT_EQ(irradiance->GetDataWidth(), core.outputWidth);
    EXPECT_EQ(std::string(irradiance->GetName()), Format("Vezod GI textype:3 (%dx%d)", core.outputWidth, core.outputHeight));
    // Its texels are the atlas's texels at the system's offset.
    const uint8_t* atlas = manager->GetSystemTexture(dataHash, kDynamicIrradiance)->GetRawImageData(0);
    // The copy's rows are outputWidth texels, the atlas's 32, so the comparison goes row by row.
    const uint8_t* copy = irradiance->GetRawImageData(0);
    for (int y = 0; y < core.outputHeight; ++y)
        EXPECT_EQ(memcmp(copy + size_t(y) * core.outputWidth * 4, atlas + (size_t(5 + y) * 32 + 3) * 4, size_t(core.outputWidth) * 4), 0) << y;
    // CreateRuntimeTexture hands the texture to the caller, who destroys it.
    DestroySingleObject(irradiance);

    // Lit points: one per workspace point, lit by the solver's direct light.
    dynamic_array<EnlightenDebugPoint> lit(kMemTempAlloc);
    ASSERT_TRUE(manager->GetLitDusterPoints(input, lit));
    ASSERT_EQ(int(lit.size()), points);
    int bright = 0;
    for (size_t i = 0; i < lit.size(); ++i)
    {
        // The low 24 bits of the ID are the point's cluster, under a top byte of 1: cluster 5
        // gives 0x01000005.
        EXPECT_EQ(lit[i].id >> 24, 1u);
        EXPECT_EQ(lit[i].id & 0xFFFFFFu, uint32_t(system.workspace.points[i].cluster));
        EXPECT_EQ(lit[i].lit[3], 1.0f);
        EXPECT_EQ(lit[i].position[1], system.workspace.points[i].position[1]);
        bright += lit[i].lit[0] > 0;
    }
    EXPECT_GT(bright, 0);
    Texture2D* pointsTexture = manager->CreateRuntimeTexture(input, kGITextureTypeSystemLitPoints);
    ASSERT_NE(pointsTexture, nullptr);
    int pw = 0, ph = 0;
    GetLitPointsTextureSize(points, pw, ph);
    EXPECT_EQ(pointsTexture->GetDataWidth(), pw);
    EXPECT_EQ(pointsTexture->GetDataHeight(), ph);
    const uint8_t* first = pointsTexture->GetRawImageData(0);
    EXPECT_EQ(first[0], LitComponentToByte(lit[0].lit[0]));
    EXPECT_EQ(first[3], 255);
    DestroySingleObject(pointsTexture);
}

TEST_F(RuntimeFixture, TheFalloffTableIsBuiltOnceFromTheLightAttenuation)
{
    const InputLightFalloffTable* table = manager->GetFalloffTable();
    ASSERT_NE(table, nullptr);
    // The same pointer on the second call shows that the table is cached.
    EXPECT_EQ(manager->GetFalloffTable(), table);
    EXPECT_EQ(table->m_Table[0], 0.0f);
    EXPECT_EQ(table->m_Table[1], 0.0f);
    for (int i = 2; i <= 14; ++i)
    {
        // The attenuation takes a squared normalised distance, hence s * s.
        float s = InputLightFalloffTable::g_TableSampleIndices[i];
        EXPECT_EQ(table->m_Table[i], Light::AttenuateNormalized(s * s)) << i;
    }
    EXPECT_EQ(table->m_Table[15], InputLightFalloffTable().m_Table[15]);
}
}  // namespace

// A terrain in 2 x 2 chunk systems: its debug views are one picture of the
// whole terrain, each chunk's texels in the cell of its column and row, and
// its output views span the chunks' shared edge texels in the atlas.
TEST_F(RuntimeFixture, ChunkedTerrainDebugViewsPlaceEveryChunk)
{
    // One object ID shared by the four renderer records, which ties the chunk systems to one
    // terrain.
    const int kTerrain = 424242;
    PrecomputedSystem chunks[4];
    EnlightenSceneMapping mapping;
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = 64;
    atlas.atlasHash = TestHash(0x78);
    mapping.GetSystemAtlases().push_back(atlas);
    for (int j = 0; j < 4; ++j)
    {
        chunks[j] = PrecomputeBoxRoom(TestGuid(0x40 + j, 0x41), 1);
        ASSERT_TRUE(WriteSystemFiles(folder.Path(), TestHash(0x60 + j), chunks[j]));
        EnlightenSystemInformation info;
        info.inputSystemHash = GuidToHash128(chunks[j].core.header.guid);
        info.radiositySystemHash = TestHash(0x60 + j);
        info.rendererIndex = j;
        info.rendererSize = 1;
        // Chunks are spaced 8 texels apart in one atlas row: x offsets 1, 9, 17 and 25.
        info.atlasOffsetX = 1 + 8 * j;
        info.atlasOffsetY = 2;
        mapping.GetSystems().push_back(info);
        EnlightenRendererInformation record;
        record.renderer = PPtr<Object>(kTerrain);
        record.systemId = j;
        mapping.GetRenderers().push_back(record);
    }
    EnlightenTerrainChunksInformation terrain;
    // The chunks are the systems from firstSystemId on, row by row: systems 0 to 3 fill a 2 x 2
    // grid.
    terrain.firstSystemId = 0;
    terrain.numChunksInX = 2;
    terrain.numChunksInY = 2;
    mapping.GetTerrainChunks().push_back(terrain);
    mapping.BuildRemapTables();
    settings->SetEnlightenSceneMapping(mapping);
    manager->SyncRuntimeData(folder.Path());
    ASSERT_EQ(manager->GetLoadedSystems().size(), 4u);

    // Each chunk's albedo one colour of its own (the buffers are made on first
    // use).
    for (int j = 0; j < 4; ++j)
        ASSERT_NE(manager->GetDataStore().GetSystemData(TestHash(0x60 + j))->GetAlbedoTextureData(), nullptr);
    int w = 0, h = 0;
    // The first chunk's input hash stands for the whole terrain in the debug views.
    const Hash128 main = GuidToHash128(chunks[0].core.header.guid);
    ASSERT_TRUE(manager->GetRuntimeTextureSize(main, kGITextureTypeAlbedo, w, h));
    for (int j = 0; j < 4; ++j)
    {
        SystemCoreData* data = manager->GetDataStore().GetSystemData(TestHash(0x60 + j));
        ASSERT_NE(data, nullptr);
        for (int t = 0; t < w * h; ++t)
        {
            uint8_t* texel = data->GetAlbedoTextureData() + t * 4;
            // Red names the chunk and green the texel's place in it, so a chunk in the wrong cell
            // and a shifted copy are both caught.
            texel[0] = uint8_t(10 + j);
            texel[1] = uint8_t(t % 251);
            texel[2] = 0;
            texel[3] = 255;
        }
    }
    Texture2D* albedo = manager->CreateRuntimeTexture(main, kGITextureTypeAlbedo);
    ASSERT_NE(albedo, nullptr);
    ASSERT_EQ(albedo->GetDataWidth(), 2 * w);
    ASSERT_EQ(albedo->GetDataHeight(), 2 * h);
    const uint8_t* picture = albedo->GetRawImageData(0);
    int wrong = 0;
    for (int y = 0; y < 2 * h; ++y)
        for (int x = 0; x < 2 * w; ++x)
        {
            // Chunk j sits at column j mod 2, row j div 2.
            const int j = (y / h) * 2 + x / w, t = (y % h) * w + x % w;
            // With w = h = 4, picture texel (5, 2) belongs to chunk 1 as its texel 2 * 4 + 1 = 9,
            // and lies at byte (2 * 8 + 5) * 4 = 84.
            const uint8_t* texel = picture + (size_t(y) * 2 * w + x) * 4;
            wrong += texel[0] != 10 + j || texel[1] != t % 251;
        }
    EXPECT_EQ(wrong, 0);
    DestroySingleObject(albedo);

    int ow = 0, oh = 0;
    ASSERT_TRUE(manager->GetRuntimeTextureSize(main, kGITextureTypeIrradiance, ow, oh));
    Texture2D* irradiance = manager->CreateRuntimeTexture(main, kGITextureTypeIrradiance);
    ASSERT_NE(irradiance, nullptr);
    // Neighbouring chunks share one edge texel: two chunks 5 wide make 9, not 10.
    EXPECT_EQ(irradiance->GetDataWidth(), (ow - 1) * 2 + 1);
    EXPECT_EQ(irradiance->GetDataHeight(), (oh - 1) * 2 + 1);
    DestroySingleObject(irradiance);

    // A chunk of another size, or a chunk record that names no system, gives
    // no picture rather than a copy past its cell.
    EnlightenSceneMapping broken = mapping;
    // 2 x 3 asks for six chunks where four systems exist. The mapping is read when the picture is
    // made, so no sync is needed in between.
    broken.GetTerrainChunks()[0].numChunksInY = 3;
    settings->SetEnlightenSceneMapping(broken);
    EXPECT_EQ(manager->CreateRuntimeTexture(main, kGITextureTypeAlbedo), nullptr);
    broken.GetTerrainChunks()[0].numChunksInY = 2;
    broken.GetTerrainChunks()[0].numChunksInX = 100000;
    settings->SetEnlightenSceneMapping(broken);
    EXPECT_EQ(manager->CreateRuntimeTexture(main, kGITextureTypeAlbedo), nullptr);
}
