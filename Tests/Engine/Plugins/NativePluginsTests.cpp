#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Plugins/NativePlugins.h"
#include "Runtime/Engine/Settings/BuildSettings.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Tests/Engine/Plugins/PluginTestSupport.h"
#include "Tests/Engine/Plugins/RecordingPlugin.h"
#include "Tests/Player/Support/PlayerLoopTestSupport.h"
#include "Tests/Player/Support/PlayerTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
int s_DeviceEvents;
void CountDeviceEvent(int) { ++s_DeviceEvents; }

class NativePluginsTest : public ::testing::Test
{
protected:
    NativePluginsTest() : m_Bundle(::testing::UnitTest::GetInstance()->current_test_info()->name()), m_Plugins(m_Bundle.Plugins()) {}

    void SetUp() override
    {
        ASSERT_TRUE(m_Bundle.Add(VEZOD_RECORDING_PLUGIN_A, "libRecorderA.so"));
        ASSERT_TRUE(m_Bundle.Add(VEZOD_RECORDING_PLUGIN_B, "libRecorderB.so"));
        ASSERT_TRUE(m_Bundle.Add(VEZOD_MINIMAL_PLUGIN, "libMinimal.so"));
        std::ofstream(m_Plugins + "/libBroken.so") << "not a library";
    }
    void TearDown() override { UnloadAllPlugins(); }

    // The record of a loaded recording plug-in (looked up without loading it again).
    const RecordingPluginLog* Log(const std::string& library)
    {
        std::string path = m_Plugins + "/" + library;
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle == nullptr)
            return nullptr;
        RecordingPluginGetLogFunc get = reinterpret_cast<RecordingPluginGetLogFunc>(dlsym(handle, "RecordingPluginGetLog"));
        dlclose(handle);
        return get != nullptr ? get() : nullptr;
    }

    PluginTestBundle m_Bundle;
    std::string m_Plugins;
};
}

TEST_F(NativePluginsTest, LoadsOncePerNameAndRegistersOnce)
{
    LogCapture log;
    std::string path = FindAndLoadVezodPlugin("RecorderA");
    EXPECT_EQ(path, m_Plugins + "/libRecorderA.so");
    EXPECT_EQ(PluginsGetCount(), 1);
    const RecordingPluginLog* recorder = Log("libRecorderA.so");
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->loads, 1);
    EXPECT_TRUE(recorder->loadedWithInterfaces);
    // Without a graphics device the plug-in hears of none when it registers.
    EXPECT_EQ(recorder->deviceEventCount, 0);

    // The disk is searched once: the second call finds the name in the map even
    // with the file gone, opens the same library again and registers nothing new.
    unlink((m_Plugins + "/libRecorderA.so").c_str());
    EXPECT_EQ(std::string(FindAndLoadVezodPlugin("RecorderA")), path);
    EXPECT_EQ(PluginsGetCount(), 1);
    EXPECT_EQ(recorder->loads, 1);
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(NativePluginsTest, RefusedAndUnknownNames)
{
    struct Case
    {
        const char* name;
        bool refused;
    };
    const Case cases[] = {
        {"../RecorderA", true}, {"Plugins/RecorderA", true}, {"a..b", true}, {"/usr/lib/libc.so", true},
        {"", true},             {"NoSuchPlugin", false},     {"c", false},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_STREQ(FindAndLoadVezodPlugin(c.name), "") << c.name;
        EXPECT_EQ(log.Errors().size(), c.refused ? 1u : 0u) << c.name;
        // Asked again, the answer comes from the map: no second message.
        EXPECT_STREQ(FindAndLoadVezodPlugin(c.name), "");
        EXPECT_EQ(log.Errors().size(), c.refused ? 1u : 0u) << c.name;
    }
    EXPECT_EQ(PluginsGetCount(), 0);
}

TEST_F(NativePluginsTest, LibraryThatCannotBeOpened)
{
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        LogCapture log;
        EXPECT_EQ(std::string(FindAndLoadVezodPlugin("Broken")), m_Plugins + "/libBroken.so");
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(log.Errors()[0].find("Couldn't open " + m_Plugins + "/libBroken.so, error: "), 0u) << log.Errors()[0];
    }
    EXPECT_EQ(PluginsGetCount(), 0);

    LogCapture log;
    std::ofstream(m_Plugins + "/libOVRPlugin.so") << "not a library either";
    EXPECT_EQ(GetOVRPluginHandle(), nullptr);
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(NativePluginsTest, PluginWithoutEntryPoints)
{
    FindAndLoadVezodPlugin("Minimal");
    ASSERT_EQ(PluginsGetCount(), 1);
    void** definitions = reinterpret_cast<void**>(0x1234);
    EXPECT_EQ(GetAudioEffectDefinitions(0, reinterpret_cast<VezodAudioEffectDefinition***>(&definitions)), 0);
    EXPECT_EQ(definitions, reinterpret_cast<void**>(0x1234));
    // Events go nowhere and nothing breaks.
    PluginsSetGraphicsDevice(nullptr, 0, kGfxDeviceEventInitialize);
    PluginsRenderMarker(1);
}

// Two preloaded plug-ins: each hears of renderer 4 exactly once, when it loads
// (not again for every later name); the engine's device-event list runs once
// per newly loaded library.
TEST_F(NativePluginsTest, PreloadedPluginsHearOfTheRendererOnce)
{
    s_DeviceEvents = 0;
    GlobalCallbacks::Get().gfxDeviceEvent.Register(&CountDeviceEvent);
    PluginsLoadPreloadedPlugins({"RecorderA", "RecorderB", "NoSuchPlugin", "RecorderA"});
    GlobalCallbacks::Get().gfxDeviceEvent.Unregister(&CountDeviceEvent);
    EXPECT_EQ(PluginsGetCount(), 2);
    EXPECT_EQ(GetPluginGraphicsRenderer(), kPreloadedPluginRenderer);
    EXPECT_EQ(s_DeviceEvents, 2);
    for (const char* library : {"libRecorderA.so", "libRecorderB.so"})
    {
        const RecordingPluginLog* recorder = Log(library);
        ASSERT_NE(recorder, nullptr) << library;
        EXPECT_EQ(recorder->loads, 1) << library;
        ASSERT_EQ(recorder->deviceEventCount, 1) << library;
        EXPECT_EQ(recorder->deviceEvents[0].deviceType, 4);
        EXPECT_EQ(recorder->deviceEvents[0].eventType, 0);
        EXPECT_FALSE(recorder->deviceEvents[0].hadDevice);
    }
}

TEST_F(NativePluginsTest, DeviceEventsRenderMarkersAndAudioEffects)
{
    FindAndLoadVezodPlugin("RecorderA");
    PluginsSetGraphicsDevice(nullptr, 17, kGfxDeviceEventInitialize);
    PluginsSetGraphicsDevice(nullptr, 17, kGfxDeviceEventShutdown);
    EXPECT_EQ(GetPluginGraphicsRenderer(), 17);
    // No device: render markers go nowhere.
    PluginsRenderMarker(5);

    // The batch-mode device tells the plug-ins when it comes and goes; a plug-in
    // that loads while it exists hears of it at once.
    PlayerGraphicsServices& graphics = GetPlayerGraphicsServices();
    ASSERT_TRUE(graphics.InitializeGfxDevice());
    FindAndLoadVezodPlugin("RecorderB");
    PluginsRenderMarker(7);
    graphics.DestroyGfxDevice();

    const RecordingPluginLog* first = Log("libRecorderA.so");
    const RecordingPluginLog* second = Log("libRecorderB.so");
    ASSERT_TRUE(first != nullptr && second != nullptr);
    const RecordingPluginEvent expectedFirst[] = {{17, 0, false}, {17, 1, false}, {4, 0, false}, {4, 1, false}};
    const RecordingPluginEvent expectedSecond[] = {{4, 0, false}, {4, 1, false}};
    ASSERT_EQ(first->deviceEventCount, 4);
    ASSERT_EQ(second->deviceEventCount, 2);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(first->deviceEvents[i].deviceType, expectedFirst[i].deviceType) << i;
        EXPECT_EQ(first->deviceEvents[i].eventType, expectedFirst[i].eventType) << i;
    }
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(second->deviceEvents[i].deviceType, expectedSecond[i].deviceType) << i;
        EXPECT_EQ(second->deviceEvents[i].eventType, expectedSecond[i].eventType) << i;
    }
    for (const RecordingPluginLog* recorder : {first, second})
    {
        ASSERT_EQ(recorder->renderEventCount, 1);
        EXPECT_EQ(recorder->renderEvents[0], 7);
    }

    VezodAudioEffectDefinition** definitions = nullptr;
    EXPECT_EQ(GetAudioEffectDefinitions(1, &definitions), 2);
    EXPECT_NE(definitions, nullptr);
    EXPECT_EQ(second->audioQueries, 1);
    VezodAudioEffectDefinition** untouched = nullptr;
    EXPECT_EQ(GetAudioEffectDefinitions(2, &untouched), 0);
    EXPECT_EQ(untouched, nullptr);

    // Held open here so its record survives the registry's dlclose.
    void* keep = dlopen((m_Plugins + "/libRecorderA.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(first->unloads, 0);
    UnloadAllPlugins();
    EXPECT_EQ(PluginsGetCount(), 0);
    EXPECT_EQ(first->unloads, 1);
    dlclose(keep);
}

// The build settings' list, loaded when start-up runs the preloaded-plug-in
// callbacks (the build settings register them).
TEST_F(NativePluginsTest, BuildSettingsPreloadTheirPlugins)
{
    // What start-up installs (another test may have replaced it).
    SetPreloadedPluginsInitializer(&PluginsInitializePreloadedPlugins);
    PluginsInitializePreloadedPlugins();
    EXPECT_EQ(PluginsGetCount(), 0);  // no build settings yet
    EnsurePlayerClasses();
    ContextManager<BuildSettings> build(ManagerContext::kBuildSettings);
    build->m_PreloadedPlugins = {"RecorderB", "Minimal"};
    GlobalCallbacks::Get().initializedPreloadedPlugins.Invoke();
    EXPECT_EQ(PluginsGetCount(), 2);
    const RecordingPluginLog* recorder = Log("libRecorderB.so");
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->loads, 1);
    EXPECT_EQ(recorder->deviceEventCount, 1);
}
