// The demo with the headset, as a user starts it: -vrmode oculus with the
// substitute headset plug-in in the bundle's Contents/Plugins (the build puts it
// there). The player creates the headset device before the graphics device,
// and the demo's VR watcher reads both tracked eyes through the scripting API.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "Tests/Platform/Player/PlayerProcessSupport.h"

namespace demovrtest
{
// A bundle with the demo as shipped and the headset plug-in the build put beside it.
void AddDemoWithHeadset(const PlayerBundle& bundle)
{
    bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data", true);
    const std::string plugin = ReadPlayerFile(std::string(VEZOD_DEMO_DATA_DIR) + "/../../Plugins/libOVRPlugin.so");
    ASSERT_FALSE(plugin.empty()) << "the build puts the headset plug-in into the demo's bundle";
    bundle.WriteFile(bundle.Path() + "/Contents/Plugins/libOVRPlugin.so", plugin);
}

TEST(DemoVRProcess, WithVrModeOculusThePlayerCreatesTheHeadsetAndTheDemoReadsTheEyes)
{
    PlayerBundle bundle("DemoVR");
    ASSERT_NO_FATAL_FAILURE(AddDemoWithHeadset(bundle));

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
// Rendered off screen, as the screenshot run renders it, every camera of the
// demo draws both eyes from one cull, its pictures included, and the game runs
// to its end. The eyes' shared cull holds the meshes scripts draw; these lived
// only until the first eye had rendered, and the second eye's depth pass read
// freed renderers.
TEST(DemoVRProcess, TheDemoRendersBothEyesOfEveryCameraToItsEnd)
{
    PlayerBundle bundle("DemoVRRendered");
    ASSERT_NO_FATAL_FAILURE(AddDemoWithHeadset(bundle));
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("VEZOD_DEMO_SCREENSHOT", "shot.png", 1);
    PlayerProcess player(bundle, {"-vrmode", "oculus"});
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("VEZOD_DEMO_SCREENSHOT");
    ASSERT_TRUE(player.Started());
    ASSERT_TRUE(player.WaitForExit(kPlayerRunTimeout)) << EndOfOutputFirst(player.Output());
    const std::string output = player.Output();
    EXPECT_EQ(player.TermSignal(), 0) << EndOfOutputFirst(output);
    EXPECT_EQ(player.ExitCode(), 0) << EndOfOutputFirst(output);
    EXPECT_NE(output.find("[VRDevice] Successfully created device oculus.\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Camera: screenshot once the movie shows, frame "), std::string::npos) << output;
    EXPECT_NE(output.find("Lifecycle: quitting\n"), std::string::npos) << EndOfOutputFirst(output);
    // The screen keeps the demo's 320 x 240 (the PNG header's big-endian width
    // and height). The headset's start turns vsync off while graphics start,
    // which asks for the screen's mode again before it has one; that request
    // once shrank the screen to the placeholder mode a frame later.
    const std::string shot = ReadPlayerFile(bundle.Path() + "/Contents/Resources/Data/shot.png");
    ASSERT_GE(shot.size(), 24u) << output;
    const auto word = [&shot](size_t at) {
        return (uint32_t(uint8_t(shot[at])) << 24) | (uint32_t(uint8_t(shot[at + 1])) << 16) | (uint32_t(uint8_t(shot[at + 2])) << 8) |
               uint32_t(uint8_t(shot[at + 3]));
    };
    EXPECT_EQ(word(16), 320u);
    EXPECT_EQ(word(20), 240u);
}
}  // namespace demovrtest
