// vezod-mixer-demo through SDL's disk driver: every step of its run is
// printed, the meters follow the snapshots, and the idle mixer suspends.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "Tests/Support/TemporaryFolder.h"

namespace
{
// Finds the step's line, then the group after it, and returns the word behind the group's name: "
// Music -12.3 dB" gives "-12.3". A missing step gives an empty string, on which std::stod throws
// and so fails the test.
std::string MeterOf(const std::string& output, const std::string& step, const std::string& group)
{
    size_t line = output.find("Mixer: " + step);
    if (line == std::string::npos)
        return "";
    // The spaces on both sides keep "Music" from matching the "MusicVolume" that the lines also
    // print.
    size_t at = output.find(" " + group + " ", line);
    std::istringstream words(output.substr(at + group.size() + 2, 12));
    std::string value;
    words >> value;
    return value;
}

std::string Line(const std::string& output, const std::string& step)
{
    size_t at = output.find("Mixer: " + step);
    // A missing step gives a lone comma, so the callers' rfind and substr still work and the
    // comparison fails with the output printed.
    return at == std::string::npos ? std::string(",") : output.substr(at, output.find('\n', at) - at);
}

TEST(MixerDemoTool, RunsItsStepsAndSuspendsWhenTheSourcesStop)
{
    TemporaryFolder folder("mixer-demo");
    const std::string file = folder.Path() + "/mixer.raw";
    // Standard error joins the pipe, so the search for error text at the end covers both streams.
    std::string command = "SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=0 SDL_DISKAUDIOFILE='" + file + "' '" + std::string(VEZOD_MIXER_DEMO) + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    size_t got;
    // The output is read to its end before pclose, so the tool is never cut off while it still
    // writes.
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, got);
    EXPECT_EQ(pclose(pipe), 0) << output;
    EXPECT_NE(output.find("Mixer: DemoMixer with 3 groups, 3 effects, 2 snapshots at 48000 Hz"), std::string::npos) << output;
    for (const char* step : {"calm", "half way to busy", "busy ", "music overridden to 0 dB", "weighted mix 1:1"})
        EXPECT_NE(output.find(std::string("Mixer: ") + step), std::string::npos) << step << "\n" << output;
    // The exposed volume follows the snapshots, the override and the 1:1 mix;
    // the meters read levels (the pulses make them move with their phase).
    EXPECT_EQ(Line(output, "calm").substr(Line(output, "calm").rfind(',')), ", MusicVolume -3.0 dB") << output;
    EXPECT_EQ(Line(output, "busy ").substr(Line(output, "busy ").rfind(',')), ", MusicVolume -12.0 dB") << output;
    EXPECT_EQ(Line(output, "music overridden").substr(Line(output, "music overridden").rfind(',')), ", MusicVolume 0.0 dB") << output;
    // Equal weights give the mean of the two snapshots: (-3 - 12) / 2 = -7.5.
    EXPECT_EQ(Line(output, "weighted mix").substr(Line(output, "weighted mix").rfind(',')), ", MusicVolume -7.5 dB") << output;
    for (const char* group : {"Master", "Music", "Effects"})
        EXPECT_LT(std::stod(MeterOf(output, "busy ", group)), 0.0) << output;
    EXPECT_NE(output.find("Mixer: suspended"), std::string::npos) << output;
    // Leaving out the first letter matches both "Error" and "error".
    EXPECT_EQ(output.find("rror"), std::string::npos) << output;
}
}
