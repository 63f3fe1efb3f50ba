// The demo with the headset, as a user starts it: -vrmode oculus with the
// substitute headset plug-in in the bundle's Contents/Plugins (the build puts it
// there). The player creates the headset device before the graphics device,
// and the demo's VR watcher reads both tracked eyes through the scripting API.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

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

// A PNG as RGBA rows, top row first.
bool ReadRgba(const std::string& path, std::vector<uint8_t>& pixels, int& width, int& height)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    width = int(image.width);
    height = int(image.height);
    return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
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
    // The headset's eyes as large as the window asked for, so that the window
    // mirrors eye 0 uncropped; the headset writes each frame's eye 0 as the
    // reference for the mirror.
    setenv("OVRSUB_EYE_TEXTURE_SIZE", "320x240", 1);
    setenv("OVRSUB_EYE_PNG", (bundle.Root() + "/eye").c_str(), 1);
    std::vector<std::string> arguments = DemoPictureScreen();
    arguments.insert(arguments.end(), {"-vrmode", "oculus"});
    PlayerProcess player(bundle, arguments);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("VEZOD_DEMO_SCREENSHOT");
    unsetenv("OVRSUB_EYE_TEXTURE_SIZE");
    unsetenv("OVRSUB_EYE_PNG");
    ASSERT_TRUE(player.Started());
    ASSERT_TRUE(player.WaitForExit(kPlayerRunTimeout)) << EndOfOutputFirst(player.Output());
    const std::string output = player.Output();
    EXPECT_EQ(player.TermSignal(), 0) << EndOfOutputFirst(output);
    EXPECT_EQ(player.ExitCode(), 0) << EndOfOutputFirst(output);
    EXPECT_NE(output.find("[VRDevice] Successfully created device oculus.\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Lifecycle: quitting\n"), std::string::npos) << EndOfOutputFirst(output);
    // The screen keeps the 320 x 240 asked for. The headset's start turns vsync
    // off while graphics start, which asks for the screen's mode again before
    // it has one; that request once shrank the screen to the placeholder mode
    // a frame later.
    std::vector<uint8_t> shot, eye;
    int width = 0, height = 0, eyeWidth = 0, eyeHeight = 0;
    ASSERT_TRUE(ReadRgba(bundle.Path() + "/Contents/Resources/Data/shot.png", shot, width, height)) << output;
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);

    // The screenshot is the window's mirror of eye 0 in the frame it names:
    // the eye's picture, within 1/255, wherever the eye is opaque (elsewhere
    // the mirror blends the eye over what the window held).
    std::smatch match;
    ASSERT_TRUE(std::regex_search(output, match, std::regex("Camera: screenshot once the movie shows, frame ([0-9]+), into shot.png\n"))) << output;
    const std::string reference = bundle.Root() + "/eye-" + match[1].str() + ".png";
    ASSERT_TRUE(ReadRgba(reference, eye, eyeWidth, eyeHeight)) << reference;
    ASSERT_EQ(eyeWidth, width);
    ASSERT_EQ(eyeHeight, height);
    int opaque = 0, different = 0;
    std::string first;
    for (int i = 0; i < width * height; ++i)
    {
        const uint8_t* s = &shot[size_t(i) * 4];
        const uint8_t* e = &eye[size_t(i) * 4];
        if (e[3] != 255)
            continue;
        ++opaque;
        const bool off = std::abs(s[0] - e[0]) > 1 || std::abs(s[1] - e[1]) > 1 || std::abs(s[2] - e[2]) > 1;
        if (off && first.empty())
            first = "(" + std::to_string(i % width) + ", " + std::to_string(i / width) + "): window " + std::to_string(s[0]) + " " +
                    std::to_string(s[1]) + " " + std::to_string(s[2]) + ", eye " + std::to_string(e[0]) + " " + std::to_string(e[1]) + " " +
                    std::to_string(e[2]);
        different += off;
    }
    EXPECT_EQ(different, 0) << "first at " << first;
    // Most of the eye is opaque: the comparison covers the picture.
    EXPECT_GT(opaque, width * height / 2);
}
}  // namespace demovrtest
