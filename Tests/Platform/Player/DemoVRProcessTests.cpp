// The demo with the headset, as a user starts it: -vrmode oculus with the
// substitute headset plug-in in the bundle's Contents/Plugins (the build puts it
// there). The player creates the headset device before the graphics device,
// and the demo's VR watcher reads both tracked eyes through the scripting API.
#include <gtest/gtest.h>

#include <string>

#include "Tests/Platform/Player/PlayerProcessSupport.h"

namespace demovrtest
{
TEST(DemoVRProcess, WithVrModeOculusThePlayerCreatesTheHeadsetAndTheDemoReadsTheEyes)
{
    PlayerBundle bundle("DemoVR");
    bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data", true);
    const std::string plugin = ReadPlayerFile(std::string(VEZOD_DEMO_DATA_DIR) + "/../../Plugins/libOVRPlugin.so");
    ASSERT_FALSE(plugin.empty()) << "the build puts the headset plug-in into the demo's bundle";
    bundle.WriteFile(bundle.Path() + "/Contents/Plugins/libOVRPlugin.so", plugin);

    PlayerProcess player(bundle, {"-batchmode", "-vrmode", "oculus"});
    ASSERT_TRUE(player.Started());
    ASSERT_TRUE(player.WaitForExit(kPlayerRunTimeout)) << EndOfOutputFirst(player.Output());
    EXPECT_EQ(player.TermSignal(), 0);
    EXPECT_EQ(player.ExitCode(), 0) << EndOfOutputFirst(player.Output());
    const std::string output = player.Output();
    EXPECT_NE(output.find("[VRDevice] Successfully created device oculus.\n"), std::string::npos) << output;
    // The substitute's scripted eyes stand 32 mm either side of the head.
    EXPECT_NE(output.find("Demo: VR device oculus Substitute Headset, eye separation 0.064 m\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Lifecycle: quitting\n"), std::string::npos) << "the demo runs to its end with the headset";
}
}  // namespace demovrtest
