// What other threads do with the player's shared state: native plug-ins looked
// up (and registered) by scripts on any thread while the main thread sends
// device events, and the start-up clock read from worker threads. Run under
// ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Linux/SystemInfo/TimeSinceStartup.h"
#include "Runtime/Engine/Plugins/NativePlugins.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/FileSystem.h"
#include "Tests/Engine/Plugins/PluginTestSupport.h"

TEST(PlayerThreads, PluginLookupsFromManyThreads)
{
    PluginTestBundle bundle("threads");
    ASSERT_TRUE(bundle.Add(VEZOD_RECORDING_PLUGIN_A, "libRecorderA.so"));
    ASSERT_TRUE(bundle.Add(VEZOD_RECORDING_PLUGIN_B, "libRecorderB.so"));
    // Registers a device-event callback from its load entry point, on whichever
    // thread loads it, while the main thread sends events.
    ASSERT_TRUE(bundle.Add(VEZOD_GRAPHICS_EVENTS_PLUGIN, "libGraphicsEvents.so"));

    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    const char* names[] = {"RecorderA", "RecorderB", "NoSuchPlugin", "RecorderA", "GraphicsEvents"};
    for (const char* name : names)
    {
        threads.emplace_back([name]() {
            for (int i = 0; i < 50; ++i)
                FindAndLoadVezodPlugin(name);
        });
    }
    std::thread clockReader([&stop]() {
        double last = 0;
        while (!stop.load())
        {
            double now = GetTimeSinceStartup();
            EXPECT_GE(now, last);
            last = now;
        }
    });
    for (int i = 0; i < 200; ++i)
    {
        PluginsSetGraphicsDevice(nullptr, 17, i % 2);
        PluginsRenderMarker(i);
        GetTimeSinceStartup();
    }
    for (std::thread& thread : threads)
        thread.join();
    stop = true;
    clockReader.join();

    EXPECT_EQ(PluginsGetCount(), 3);
    UnloadAllPlugins();
}
