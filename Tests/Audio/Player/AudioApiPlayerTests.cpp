// The audio, mixer and webcam scripting API in the real player: a C# fixture
// records the disk driver's input file, plays it back, drives a source, its
// filters, a reverb zone and two mixers, reads the data taps against a DFT in
// double and reads a fake webcam; its "Api:" lines are held against a golden
// file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Platform/Player/PlayerProcessSupport.h"
#include "Tests/Player/Support/PlayerTestSupport.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"

namespace
{
std::vector<std::string> ApiLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (line.rfind("Api: ", 0) == 0)
            lines.push_back(line);
    return lines;
}

std::vector<std::string> GoldenLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}
}  // namespace

TEST(AudioApiPlayer, TheScriptingApiAnswersAsTheGoldenLogSays)
{
    PlayerBundle bundle("AudioApi");
    const std::string data = bundle.Path() + "/Contents/Resources/Data";
    bundle.AddDemoData(data);
    bundle.UseScriptAssembly(data, VEZOD_AUDIO_API_SCRIPTS);
    const std::string description = bundle.Root() + "/api.txt";
    bundle.WriteFile(description, "product Audio Api\n"
                                  "assembly Assembly-CSharp.dll\n"
                                  "audio-clip Sounds/Chime chime\n"
                                  // The data folder builder writes its resource list only
                                  // with a text resource described.
                                  "resource Texts/Note text notes\n"
                                  "audio-clip Sounds/BarsSound movie\n"
                                  "movie Movies/Bars bars sound Sounds/BarsSound\n"
                                  "object Ears\n"
                                  "listener Ears\n"
                                  "object Probe position 0 0 1\n"
                                  "object Other position 0 0 -1\n"
                                  "mixer ApiMixer nosuspend\n"
                                  "mixer-group ApiMixer Voice volume -3\n"
                                  "mixer-snapshot ApiMixer Dry start\n"
                                  "mixer-snapshot ApiMixer Wet Voice -12\n"
                                  "mixer OtherMixer nosuspend\n"
                                  "mixer-snapshot OtherMixer Calm start\n"
                                  "source Probe Sounds/Chime quiet output ApiMixer/Voice\n"
                                  "source Other Sounds/Chime quiet output OtherMixer/Master\n"
                                  "reverb-zone Probe preset 1 min 10 max 20\n"
                                  "lowpass Probe\n"
                                  "script Probe Assembly-CSharp.dll:Fixture:ApiProbe\n");
    ASSERT_EQ(RunDemoBuilder(description, data), 0);

    // One second of a tone with a little noise, as 32-bit floats at 48 kHz.
    std::vector<float> input(48000);
    uint32_t state = 7;
    for (size_t i = 0; i < input.size(); ++i)
    {
        state = state * 1664525u + 1013904223u;
        input[i] = float(0.4 * std::sin(2 * M_PI * 523.25 * double(i) / 48000.0) + (double(state >> 8) / double(1 << 24) - 0.5) * 0.01);
    }
    const std::string in = bundle.Root() + "/microphone.raw";
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size() * sizeof(float)));

    std::string output;
    {
        ScopedEnvironmentVariable driver("SDL_AUDIODRIVER", "disk"), out("SDL_DISKAUDIOFILE", bundle.Root() + "/sound.raw"), inFile("SDL_DISKAUDIOFILEIN", in),
            cams("VEZOD_FAKE_WEBCAMS", "Fake Cam,size=64x48");
        PlayerProcess player(bundle, {"-batchmode"});
        ASSERT_TRUE(player.Started());
        EXPECT_TRUE(player.WaitForExit(kPlayerRunTimeout)) << player.Output();
        output = player.Output();
        EXPECT_EQ(player.TermSignal(), 0) << output;
        EXPECT_EQ(player.ExitCode(), 0) << output;
    }
    EXPECT_EQ(GoldenLines(VEZOD_AUDIO_API_GOLDEN), ApiLines(output)) << output;
    // The refusals the fixture provokes are logged, not thrown.
    for (const char* text : {"Length of the recording must be greater than zero (0)", "Attempt to set pitch to NaN value from script ignored!",
                             "Attempt to set pitch to infinite value from script ignored!",
                             "AudioSource.SetCustomCurve must be passed an AnimationCurve with at least 1 element.",
                             "Unknown AudioSourceCurveType passed to AudioSource.GetCustomCurve.",
                             "Input color array length needs to match width * height, but 5 != 64 * 48", "Width and height must be positive",
                             "Cannot find webcam device No Such Cam.", "Cannot get pixels when webcam is not running"})
        EXPECT_NE(output.find(text), std::string::npos) << text;
}
