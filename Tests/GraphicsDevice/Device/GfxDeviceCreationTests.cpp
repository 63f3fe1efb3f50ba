// Device choice and creation: the graphics options, the creation flags for a
// renderer on this machine, the renderer search, start-up and shutdown, and the
// order of device recreation.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/GraphicsDevice/Caches/TextureIdMap.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceRecreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"
#include "Tests/GraphicsDevice/Support/RecordingDeviceCreators.h"
#include "Tests/Support/LogCapture.h"

namespace DeviceCreation
{
    // -1 means that no renderer is forced; 0 would not do, as it is the number of the OpenGL
    // renderer.
    void ResetForcedOptions()
    {
        g_ForcedGfxRenderer = -1;
        g_ForcedGfxThreadingMode = kForcedThreadingModeNone;
        g_ForcedGLLevel = 0;
    }

    // Chooses and creates with the forced options, then reports and frees what was made.
    struct Choice
    {
        bool made = false;
        // True when the device is a GfxDeviceClient, whether or not that client runs a render
        // thread. The next field tells those two apart.
        bool client = false;
        bool threaded = false;
        GfxThreadingMode mode = kGfxThreadingModeDirect;
        // One entry per creation attempt, in order: the renderer number, or -1 for an attempt that
        // failed.
        std::vector<int> created;
        std::vector<int> levels;
        std::string console;
    };

    // failGL makes the legacy OpenGL creator fail and failGLES the one used for OpenGL Core, so
    // tests can block either step of the search. Everything of interest is copied out before the
    // device is deleted, and the result stays valid after the recorder has gone.
    Choice Choose(const GfxDeviceChoiceInputs& inputs, bool failGL = false, bool failGLES = false)
    {
        Choice choice;
        // Takes effect by existing, as it is not passed on. It has to be in place before the
        // choice is made and outlive the device.
        RecordingDeviceCreators creators;
        creators.failGL = failGL;
        creators.failGLES = failGLES;
        // A known starting mode, so that the mode read below comes from this call and not from an
        // earlier one. A search that makes nothing leaves it direct.
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        LogCapture log;
        GfxDevice* device = ChooseAndCreateGfxDevice(inputs);
        choice.made = device != nullptr;
        choice.mode = GetGfxThreadingMode();
        // Gives null for a device made without a client and also when no device was made, which is
        // why the threaded test below checks the pointer first.
        GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(device);
        choice.client = client != nullptr;
        choice.threaded = client && client->IsThreaded();
        choice.created = creators.created;
        choice.levels = creators.glesLevels;
        choice.console = log.Console();
        VezodDelete(device, kMemGfxDevice);
        return choice;
    }

    // Shared by the callbacks and the resource owners, so one list shows how their steps
    // interleave. Clear it before each phase that is to be checked.
    std::vector<std::string> s_Order;
    void Note(const char* step) { s_Order.push_back(step); }
}

// Creation fills and clears the process's capability record: tests put it back.
class GfxDeviceCreation : public ::testing::Test
{
protected:
    void SetUp() override { m_SavedCaps = gGraphicsCaps; }
    // Runs even when a failed ASSERT has left the test early, so forced options and capabilities
    // do not leak into the next test.
    void TearDown() override
    {
        gGraphicsCaps = m_SavedCaps;
        DeviceCreation::ResetForcedOptions();
    }

private:
    GraphicsCaps m_SavedCaps;
};

// Of several threading options one wins by a fixed priority, not by its place on the command line.
// Forcing OpenGL also sets the legacy level, and options match regardless of case. An option that
// is absent leaves its value at none, -1 or 0.
TEST_F(GfxDeviceCreation, GraphicsOptionsForceTheThreadingModeAndTheRenderer)
{
    struct Row
    {
        std::vector<const char*> arguments;
        int32_t mode;
        int32_t renderer;
        int32_t level;
    };
    const Row rows[] = {
        {{}, kForcedThreadingModeNone, -1, 0},
        {{"-force-gfx-mt"}, 1, -1, 0},
        {{"-force-gfx-st"}, 2, -1, 0},
        {{"-force-gfx-direct"}, 0, -1, 0},
        // The direct option is tested first, then single-threaded, then multi-threaded.
        {{"-force-gfx-mt", "-force-gfx-direct"}, 0, -1, 0},
        {{"-force-gfx-mt", "-force-gfx-st"}, 2, -1, 0},
        {{"-force-opengl"}, kForcedThreadingModeNone, 0, kGfxLevelLegacyGL},
        {{"-FORCE-GFX-ST", "-force-opengl"}, 2, 0, kGfxLevelLegacyGL},
    };
    for (const Row& row : rows)
    {
        // The first argument is the program name, so the options begin at index 1.
        std::vector<const char*> argv = {"player"};
        argv.insert(argv.end(), row.arguments.begin(), row.arguments.end());
        SCOPED_TRACE(argv.size() > 1 ? argv[1] : "(none)");
        // Starts each row from the unforced state, so that a value set by the row before cannot
        // pass for this row's result.
        DeviceCreation::ResetForcedOptions();
        SetupArgv(static_cast<int>(argv.size()), argv.data());
        ParseGfxDeviceArgs();
        EXPECT_EQ(row.mode, g_ForcedGfxThreadingMode);
        EXPECT_EQ(row.renderer, g_ForcedGfxRenderer);
        EXPECT_EQ(row.level, g_ForcedGLLevel);
    }
    // Each row's argument vector ended with its loop pass, so the command line is emptied before
    // other tests run.
    SetupArgv(0, nullptr);
    DeviceCreation::ResetForcedOptions();
}

// Bit 1 asks for a render thread and bit 4 for a device without a client. Bit 1 needs a human and
// at least two processors unless a forced mode of 1 or 2 decides it. Forcing direct only adds bit
// 4: 1 + 4 = 5 on an interactive machine, 4 in batch mode. The OpenGL Core and GLES 3 renderers
// add bit 4 whatever the option, so even a forced mode of 1 gives 5.
TEST_F(GfxDeviceCreation, CreationFlagsFollowTheMachineTheOptionsAndTheRenderer)
{
    struct Row
    {
        bool human;
        int processors;
        int32_t forcedMode;
        GfxDeviceRenderer renderer;
        uint32_t flags;
    };
    const Row rows[] = {
        {true, 4, kForcedThreadingModeNone, kGfxRendererOpenGL, 1},   // interactive, several processors: render thread
        {true, 2, kForcedThreadingModeNone, kGfxRendererOpenGL, 1},
        {false, 4, kForcedThreadingModeNone, kGfxRendererOpenGL, 0},  // batch mode or "automated"
        {true, 1, kForcedThreadingModeNone, kGfxRendererOpenGL, 0},   // one processor
        {true, 4, 2, kGfxRendererOpenGL, 0},                          // "force-gfx-st"
        {false, 1, 1, kGfxRendererOpenGL, 1},                         // "force-gfx-mt" wins over the machine
        {true, 4, 0, kGfxRendererOpenGL, 5},                          // "force-gfx-direct": no client
        {false, 4, 0, kGfxRendererOpenGL, 4},
        {true, 4, kForcedThreadingModeNone, kGfxRendererD3D11, 1},    // threadable renderers get the base flags
        {true, 4, kForcedThreadingModeNone, kGfxRendererOpenGLCore, 5}, // never behind a client
        {true, 4, 1, kGfxRendererOpenGLCore, 5},
        {false, 1, 2, kGfxRendererOpenGLES3x, 4},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << row.human << " " << row.processors << " " << row.forcedMode << " " << row.renderer);
        DeviceCreation::ResetForcedOptions();
        g_ForcedGfxThreadingMode = row.forcedMode;
        GfxDeviceChoiceInputs inputs;
        inputs.humanControllingUs = row.human;
        inputs.processorCount = row.processors;
        EXPECT_EQ(row.flags, GetGfxDeviceCreationFlags(inputs, row.renderer));
    }
    DeviceCreation::ResetForcedOptions();
}

TEST_F(GfxDeviceCreation, TheRendererSearchTriesTheForcedOneTheBuildsListThenOpenGL)
{
    using DeviceCreation::Choose;
    DeviceCreation::ResetForcedOptions();
    GfxDeviceChoiceInputs interactive;
    interactive.processorCount = 4;

    // No forced renderer and no list, so the search goes straight to its last resort, renderer 0.
    const DeviceCreation::Choice plain = Choose(interactive);
    EXPECT_EQ(std::vector<int>{0}, plain.created);
    EXPECT_TRUE(plain.threaded);
    EXPECT_EQ(kGfxThreadingModeThreaded, plain.mode);
    EXPECT_NE(std::string::npos, plain.console.find("GfxDevice: creating device client; threaded=1\n"));

    // Without a human the client is still there but has no render thread, which is flag value 0
    // and not the direct mode.
    GfxDeviceChoiceInputs batch = interactive;
    batch.humanControllingUs = false;
    const DeviceCreation::Choice batchMode = Choose(batch);
    EXPECT_TRUE(batchMode.client);
    EXPECT_FALSE(batchMode.threaded);
    EXPECT_EQ(kGfxThreadingModeNonThreaded, batchMode.mode);
    EXPECT_NE(std::string::npos, batchMode.console.find("GfxDevice: creating device client; threaded=0\n"));

    // Direct 11 cannot be made here; OpenGL follows it in the list.
    const int32_t d3dThenGL[] = {2, 0};
    GfxDeviceChoiceInputs withList = interactive;
    withList.graphicsAPIs = d3dThenGL;
    withList.graphicsAPICount = 2;
    // Only 0 is noted: the attempt at renderer 2 ends before it reaches a recorded creator.
    const DeviceCreation::Choice fromList = Choose(withList);
    EXPECT_EQ(std::vector<int>{0}, fromList.created);
    EXPECT_TRUE(fromList.threaded);

    // "OpenGL Core" is made directly at the highest core level, whatever the threading option.
    const int32_t core[] = {17};
    withList.graphicsAPIs = core;
    withList.graphicsAPICount = 1;
    // Asks for threading to show that the option cannot put this renderer behind a client.
    g_ForcedGfxThreadingMode = kGfxThreadingModeThreaded;
    const DeviceCreation::Choice coreDevice = Choose(withList);
    EXPECT_EQ(std::vector<int>{17}, coreDevice.created);
    EXPECT_EQ(std::vector<int>{kGfxLevelCoreGL45}, coreDevice.levels);
    EXPECT_FALSE(coreDevice.client);
    EXPECT_EQ(kGfxThreadingModeDirect, coreDevice.mode);
    DeviceCreation::ResetForcedOptions();

    // An unknown renderer, then nothing that can be made at all.
    const int32_t unknown[] = {99};
    withList.graphicsAPIs = unknown;
    // 99 is skipped without an attempt being noted, and the search still goes on to OpenGL.
    EXPECT_EQ(std::vector<int>{0}, Choose(withList).created);
    withList.graphicsAPIs = core;
    const DeviceCreation::Choice nothing = Choose(withList, true, true);
    EXPECT_FALSE(nothing.made);
    // Two failed attempts: the core renderer from the list, then the final OpenGL one.
    EXPECT_EQ((std::vector<int>{-1, -1}), nothing.created);
    EXPECT_EQ(kGfxThreadingModeDirect, nothing.mode);
}

// The forced level belongs to the forced renderer. Here the legacy level goes with renderer 0, and
// the test checks that it does not travel along when the search moves on to another renderer.
TEST_F(GfxDeviceCreation, AForcedRendererIsAnnouncedAndItsLegacyLevelStaysItsOwn)
{
    using DeviceCreation::Choose;
    DeviceCreation::ResetForcedOptions();
    g_ForcedGfxRenderer = kGfxRendererOpenGL;
    g_ForcedGLLevel = kGfxLevelLegacyGL;
    g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
    GfxDeviceChoiceInputs inputs;
    inputs.processorCount = 4;
    const DeviceCreation::Choice forced = Choose(inputs);
    EXPECT_NE(std::string::npos, forced.console.find("Forcing GfxDevice: OpenGL\n"));
    EXPECT_EQ(std::vector<int>{0}, forced.created);
    EXPECT_FALSE(forced.client);

    // When the forced legacy device fails, a GL core device from the list is
    // made at its own level, not at the legacy level forced for renderer 0.
    const int32_t core[] = {17};
    inputs.graphicsAPIs = core;
    inputs.graphicsAPICount = 1;
    const DeviceCreation::Choice fallback = Choose(inputs, true, false);
    EXPECT_EQ((std::vector<int>{-1, 17}), fallback.created);
    EXPECT_EQ(std::vector<int>{kGfxLevelCoreGL45}, fallback.levels);
    // A forced level other than the legacy one is honoured for the core device, so 9 takes the
    // place of its default highest level.
    g_ForcedGLLevel = 9;
    EXPECT_EQ(std::vector<int>{9}, Choose(inputs, true, false).levels);
    DeviceCreation::ResetForcedOptions();
}

namespace DeviceCreation
{
    bool s_BeforeGraphicsCalled = false;
    void BeforeGraphics() { s_BeforeGraphicsCalled = true; }
}

TEST_F(GfxDeviceCreation, InitializeInstallsTheDeviceAndDestroyRemovesIt)
{
    DeviceCreation::ResetForcedOptions();
    RecordingDeviceCreators creators;
    // Shows that the engine's hook runs during start-up. It is removed right after the first
    // start, so the later failing one does not call it.
    GlobalCallbacks::Get().beforeInitializeEngineGraphics.Register(DeviceCreation::BeforeGraphics);
    DeviceCreation::s_BeforeGraphicsCalled = false;
    ASSERT_TRUE(InitializeGfxDevice());
    GlobalCallbacks::Get().beforeInitializeEngineGraphics.Unregister(DeviceCreation::BeforeGraphics);
    EXPECT_TRUE(DeviceCreation::s_BeforeGraphicsCalled);
    ASSERT_NE(nullptr, GetUncheckedGfxDevice());
    EXPECT_TRUE(TextureIdMap::IsInitialized());
    // The test runner is no human at the keyboard only in batch mode; either way
    // renderer 0 sits behind a client.
    EXPECT_NE(nullptr, dynamic_cast<GfxDeviceClient*>(GetUncheckedGfxDevice()));
    EXPECT_EQ(kGfxRendererOpenGL, GetGfxDevice()->GetRenderer());
    DestroyGfxDevice();
    EXPECT_EQ(nullptr, GetUncheckedGfxDevice());
    EXPECT_FALSE(TextureIdMap::IsInitialized());
    // A second shutdown finds no device and must do nothing.
    DestroyGfxDevice();

    // No renderer is forced or listed, so blocking OpenGL leaves nothing to make. Start-up has to
    // return false and install no device.
    creators.failGL = true;
    EXPECT_FALSE(InitializeGfxDevice());
    EXPECT_EQ(nullptr, GetUncheckedGfxDevice());
    // DestroyGfxDevice is not called after the failed start, so the test clears the map itself.
    TextureIdMap::Cleanup();
}

namespace DeviceCreation
{
    // Notes each step of the owners, and whether a device is there for it.
    class RecordingOwners : public IGfxDeviceResourceOwners
    {
    public:
        void ReleaseRenderTextures() override { NoteWithDevice("render textures"); }
        void ReleaseResources() override { NoteWithDevice("release"); }
        void ReleaseLastResources() override { NoteWithDevice("release last"); }
        void RecreateResources() override { NoteWithDevice("recreate"); }
        void ReloadTextures() override { NoteWithDevice("reload textures"); }
        void ReloadSkinnedMeshRenderers() override { NoteWithDevice("reload skinned"); }

    private:
        // Looks at the installed device at the moment of the step and marks the entry when there
        // is none. An expected list without that mark therefore also checks that a device was
        // present.
        static void NoteWithDevice(const std::string& step)
        {
            s_Order.push_back(step + (GetUncheckedGfxDevice() != nullptr ? "" : " (no device)"));
        }
    };

    // Sets the owners for one test and puts back those there were.
    class ScopedOwners
    {
    public:
        // Does not take ownership. Declare it after the owners object: it is then destroyed first
        // and puts the old pointer back while the object still exists.
        explicit ScopedOwners(IGfxDeviceResourceOwners* owners) : m_Saved(GetGfxDeviceResourceOwners()) { SetGfxDeviceResourceOwners(owners); }
        ~ScopedOwners() { SetGfxDeviceResourceOwners(m_Saved); }

    private:
        IGfxDeviceResourceOwners* m_Saved;
    };
}

// Recreation runs in two halves. The owners release render textures, resources and last resources,
// and then the cleanup callbacks run; once the new device exists, the owners recreate and the
// initialize callbacks run. If creation fails, the second half must not happen.
TEST_F(GfxDeviceCreation, RecreationReleasesAndRebuildsInOrderAroundANewDevice)
{
    using DeviceCreation::Note;
    DeviceCreation::ResetForcedOptions();
    RecordingDeviceCreators creators;
    GfxDevice::CleanupGfxDeviceResourcesCallbacks.Register([] { Note("cleanup callback"); });
    GfxDevice::InitializeGfxDeviceResourcesCallbacks.Register([] { Note("initialize callback"); });

    // No owners: the device is destroyed and made again, and only the callback lists run.
    ASSERT_EQ(nullptr, GetGfxDeviceResourceOwners());
    ASSERT_TRUE(InitializeGfxDevice());
    // Drops whatever the start-up itself noted, so the list holds only the steps of the
    // recreation.
    DeviceCreation::s_Order.clear();
    RecreateGfxDevice();
    // With no owners installed this must add nothing, which the list of two callbacks confirms.
    RecreateSkinnedMeshResources();
    EXPECT_EQ((std::vector<std::string>{"cleanup callback", "initialize callback"}), DeviceCreation::s_Order);
    // One device from the start and one from the recreation; the next recreation makes it three.
    EXPECT_EQ(2u, creators.created.size());

    DeviceCreation::RecordingOwners owners;
    DeviceCreation::ScopedOwners scoped(&owners);
    DeviceCreation::s_Order.clear();
    RecreateGfxDevice();
    // The owners release while the old device is there, and load once the new one is.
    const std::vector<std::string> expected = {"render textures", "release", "release last", "cleanup callback", "recreate",
                                               "initialize callback"};
    EXPECT_EQ(expected, DeviceCreation::s_Order);
    EXPECT_EQ(3u, creators.created.size());
    ASSERT_NE(nullptr, GetUncheckedGfxDevice());

    // A device that cannot be made again reloads nothing into nothing.
    DeviceCreation::s_Order.clear();
    creators.failGL = true;
    {
        LogCapture log;
        RecreateGfxDevice();
        EXPECT_TRUE(log.Contains("Failed to recreate the graphics device"));
    }
    EXPECT_EQ(nullptr, GetUncheckedGfxDevice());
    // The cleanup callback being last proves that neither the owners' recreate step nor the
    // initialize callback followed the failure.
    EXPECT_EQ("cleanup callback", DeviceCreation::s_Order.back());

    DeviceCreation::s_Order.clear();
    // This call does not look for a device itself: the owners are asked even though none is
    // installed, and the entry carries the mark for that.
    RecreateSkinnedMeshResources();
    EXPECT_EQ((std::vector<std::string>{"reload skinned (no device)"}), DeviceCreation::s_Order);

    // Replacing the lists drops every callback in them, not just the two registered above. Left in
    // place, they would go on adding notes in later tests.
    GfxDevice::CleanupGfxDeviceResourcesCallbacks = CallbackArray<>();
    GfxDevice::InitializeGfxDeviceResourcesCallbacks = CallbackArray<>();
    TextureIdMap::Cleanup();
}
