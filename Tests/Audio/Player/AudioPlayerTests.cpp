// The sound system in the real player, heard through SDL's disk driver (raw
// 32-bit float stereo frames at 48000 Hz, paced in real time): the demo's chime
// found in the file it writes, and C# script filters on the mixer's thread
// compared sample by sample with the clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Platform/Player/PlayerProcessSupport.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"
#include "Tools/DataFolderBuilder/AudioWriter.h"

namespace
{
struct DiskRun
{
    std::string output;
    std::vector<float> frames;  // interleaved stereo
};

// Runs the bundle in batch mode until it quits, its sound in a file.
DiskRun RunWithDiskOutput(const PlayerBundle& bundle)
{
    const std::string file = bundle.Root() + "/sound.raw";
    DiskRun run;
    {
        ScopedEnvironmentVariable driver("SDL_AUDIODRIVER", "disk"), path("SDL_DISKAUDIOFILE", file);
        PlayerProcess player(bundle, {"-batchmode"});
        EXPECT_TRUE(player.Started());
        EXPECT_TRUE(player.WaitForExit(kPlayerRunTimeout)) << player.Output();
        run.output = player.Output();
        EXPECT_EQ(player.TermSignal(), 0) << run.output;
        EXPECT_EQ(player.ExitCode(), 0) << run.output;
    }
    const std::string bytes = ReadPlayerFile(file);
    run.frames.resize(bytes.size() / sizeof(float));
    std::memcpy(run.frames.data(), bytes.data(), run.frames.size() * sizeof(float));
    return run;
}

// The builder's chime as the player holds it (16-bit samples over 32768).
std::vector<float> Chime()
{
    AudioClipSpec spec;
    spec.source = "chime";
    std::vector<int16_t> samples;
    int rate = 0, channels = 0;
    std::string error;
    EXPECT_TRUE(MakeClipSamples(spec, samples, rate, channels, error)) << error;
    EXPECT_EQ(rate, 48000);
    std::vector<float> out;
    for (int16_t s : samples)
        out.push_back(float(s) / 32768.0f);
    return out;
}

// The frame where the clip starts in the channel: the first that is not
// silent, less the clip's own leading zeros (the chime starts at sin 0).
size_t Onset(const std::vector<float>& frames, int channel, const std::vector<float>& clip)
{
    size_t leading = 0;
    while (leading < clip.size() && clip[leading] == 0.0f)
        ++leading;
    for (size_t f = leading; f * 2 < frames.size(); ++f)
        if (std::fabs(frames[f * 2 + size_t(channel)]) > 1e-7f)
            return f - leading;
    return frames.size() / 2;
}

std::string LineAfter(const std::string& output, const std::string& prefix)
{
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        if (line.compare(0, prefix.size(), prefix) == 0)
            return line.substr(prefix.size());
    return std::string();
}
}  // namespace

// The demo as shipped: its output line, the chime (a bell circling the listener
// at 3 m, through a low-pass filter, inside a reverb zone) in the file from its
// onset on, and the figures the manager prints at shutdown.
TEST(AudioPlayer, TheDemosChimeReachesTheDiskOutput)
{
    PlayerBundle bundle("AudioDemo");
    bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data", true);
    DiskRun run = RunWithDiskOutput(bundle);
    EXPECT_NE(run.output.find("Audio: output disk, 48000 Hz, 2 speakers, 1024 frames per block\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Demo: the bell's chime has been mixed\n"), std::string::npos) << run.output;
    unsigned long long mixed = 0;
    double peak = 0.0;
    ASSERT_EQ(std::sscanf(run.output.substr(run.output.rfind("Audio: ")).c_str(), "Audio: %llu frames mixed, peak %lf", &mixed, &peak), 2)
        << run.output;
    const std::vector<float> chime = Chime();
    EXPECT_GE(mixed, chime.size()) << "the demo quits only after the whole chime";
    EXPECT_EQ(mixed % 1024, 0u);

    // The file holds what was mixed: silence, then the chime at 1/3 (the
    // rolloff at 3 m) spread over both ears, fading into the reverb's tail.
    ASSERT_GE(run.frames.size() / 2, size_t(mixed) - 4096) << "the disk writer may lag the mixer by a few blocks";
    const size_t onset = std::min(Onset(run.frames, 0, chime), Onset(run.frames, 1, chime));
    ASSERT_LT(onset + chime.size(), run.frames.size() / 2) << "no chime in the file";
    float filePeak = 0.0f, chimePeak = 0.0f;
    for (size_t i = 0; i < run.frames.size(); ++i)
    {
        filePeak = std::max(filePeak, std::fabs(run.frames[i]));
        if (i / 2 >= onset && i / 2 < onset + chime.size())
            chimePeak = std::max(chimePeak, std::fabs(run.frames[i]));
    }
    EXPECT_NEAR(filePeak, peak, 1e-6) << "the printed peak is the loudest sample written";
    // The screen's movie plays its tone after the chime.
    EXPECT_GT(chimePeak, 0.1);
    EXPECT_LT(chimePeak, 0.5);
    // The bell moves on a circle round the listener, so neither distance nor
    // doppler changes: the ears' sum follows the chime closely over its first
    // 100 ms (normalised correlation at the best lag within a block).
    double best = 0.0;
    for (size_t lag = onset; lag < onset + 64 && lag + 4800 < run.frames.size() / 2; ++lag)
    {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (size_t n = 0; n < 4800; ++n)
        {
            double x = double(run.frames[(lag + n) * 2]) + double(run.frames[(lag + n) * 2 + 1]), y = chime[n];
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
        best = std::max(best, xy / std::sqrt(xx * yy));
    }
    EXPECT_GT(best, 0.9);
}

// The amplitude of a frequency in a channel over frames [first, first + count),
// by the Goertzel recurrence.
double Amplitude(const std::vector<float>& frames, int channel, size_t first, size_t count, double hertz)
{
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * hertz / 48000.0);
    double s1 = 0.0, s2 = 0.0;
    for (size_t f = first; f < first + count; ++f)
    {
        const double s = double(frames[f * 2 + size_t(channel)]) + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return 2.0 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coefficient * s1 * s2)) / double(count);
}

// The demo's screen plays the movie of the scene's own material once the
// chime has ended: its 440 Hz tone (amplitude 0.5 in both of the movie's
// channels, resampled from 44100 Hz to the output's 48000 Hz) reaches the disk
// output through the screen's 3D source, straight ahead of the listener and
// sqrt(20) m from it with a minimum distance of 1 m: each ear gets both
// channels at the centre's equal-power gain and the logarithmic roll-off,
// 0.707 / sqrt(20) = 0.158, and the listener's reverb zone adds some of the
// tone, a little more in one ear than in the other.
TEST(AudioPlayer, TheDemosMovieToneReachesTheDiskOutput)
{
    PlayerBundle bundle("MovieDemo");
    bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data", true);
    DiskRun run = RunWithDiskOutput(bundle);
    EXPECT_NE(run.output.find("Demo: the movie Bars (64 x 48, 2 s, loop True) played its first pictures on the screen, its sound BarsTone "
                              "started by the screen's source: True\n"),
              std::string::npos)
        << run.output;
    const std::vector<float> chime = Chime();
    const size_t onset = std::min(Onset(run.frames, 0, chime), Onset(run.frames, 1, chime));
    ASSERT_LT(onset + chime.size(), run.frames.size() / 2) << "no chime in the file";
    // Windows of 4800 frames (a whole number of the tone's periods) after the chime.
    size_t toneWindows = 0;
    for (size_t first = onset + chime.size(); first + 4800 <= run.frames.size() / 2; first += 4800)
    {
        bool tone = true;
        for (int channel = 0; channel < 2; ++channel)
        {
            const double a440 = Amplitude(run.frames, channel, first, 4800, 440.0);
            // The chime's echo and reverb may still ring faintly at 880 Hz.
            tone = tone && a440 > 0.08 && a440 < 0.2 && Amplitude(run.frames, channel, first, 4800, 880.0) < 0.03 &&
                   Amplitude(run.frames, channel, first, 4800, 660.0) < 0.01;
        }
        toneWindows += tone ? 1 : 0;
    }
    // The game quits 0.35 s after the movie starts: at least two whole windows.
    EXPECT_GE(toneWindows, 2u) << "of " << (run.frames.size() / 2 - onset - chime.size()) / 4800;
}

// Script filters in the player: "Halve" on the left source (panned hard left,
// 2D) halves each block on the mixer's thread; on the right source "Thrower"
// throws from every block, so its blocks pass unchanged, and a disabled
// "Halve" is bypassed. Both ears are then the clip itself, sample by sample.
TEST(AudioPlayer, ScriptFiltersRunOnTheMixersThread)
{
    PlayerBundle bundle("AudioFilters");
    const std::string data = bundle.Path() + "/Contents/Resources/Data";
    bundle.AddDemoData(data);
    bundle.UseScriptAssembly(data, VEZOD_AUDIO_FILTER_SCRIPTS);
    const std::string description = bundle.Root() + "/filters.txt";
    bundle.WriteFile(description, "product Audio Filters\n"
                                  "assembly Assembly-CSharp.dll\n"
                                  "audio-clip Sounds/Chime chime\n"
                                  "object Ears\n"
                                  "listener Ears\n"
                                  "object Left position -2 0 0\n"
                                  "object Right position 2 0 0\n"
                                  "script Left Assembly-CSharp.dll:Fixture:Halve\n"
                                  "script Left Assembly-CSharp.dll:Fixture:Watch\n"
                                  "field Left label string left\n"
                                  "source Left Sounds/Chime spatial 0 pan -1\n"
                                  "script Right Assembly-CSharp.dll:Fixture:Thrower\n"
                                  "script Right Assembly-CSharp.dll:Fixture:Halve disabled\n"
                                  "script Right Assembly-CSharp.dll:Fixture:Watch\n"
                                  "field Right label string right\n"
                                  "source Right Sounds/Chime spatial 0 pan 1\n");
    ASSERT_EQ(RunDemoBuilder(description, data), 0);
    DiskRun run = RunWithDiskOutput(bundle);

    // The chime is 12000 frames: at least 12 blocks of 1024 went through Halve.
    const std::string left = LineAfter(run.output, "Watch: left played True halve blocks ");
    int blocks = 0, channels = 0;
    ASSERT_EQ(std::sscanf(left.c_str(), "%d channels %d", &blocks, &channels), 2) << run.output;
    EXPECT_GE(blocks, 12);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(LineAfter(run.output, "Watch: right played True halve blocks "), "0 channels 0") << run.output;
    EXPECT_NE(run.output.find("InvalidOperationException: the fixture's filter fails"), std::string::npos) << run.output;

    const std::vector<float> chime = Chime();
    const size_t onsetLeft = Onset(run.frames, 0, chime), onsetRight = Onset(run.frames, 1, chime);
    ASSERT_LT(onsetRight + chime.size(), run.frames.size() / 2) << "no chime in the file";
    EXPECT_EQ(onsetLeft, onsetRight) << "both sources start in the same block";
    size_t mismatches = 0;
    for (size_t n = 0; n < chime.size(); ++n)
    {
        mismatches += std::fabs(run.frames[(onsetLeft + n) * 2] - 0.5f * chime[n]) > 1e-6f;
        mismatches += std::fabs(run.frames[(onsetRight + n) * 2 + 1] - chime[n]) > 1e-6f;
    }
    EXPECT_EQ(mismatches, 0u);
}
