// vezod-audio-play through SDL's disk driver: the file it writes, aligned at the
// sound's onset, equals the clip as libsndfile and libvorbisfile decode it (bit
// for bit at unit gain and equal rates), or the reference pan law for mono.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Tests/Audio/FMOD/LayerTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"

using namespace layertest;

namespace
{
// The result of one run: status stays -1 if the shell could not be started and is otherwise what
// pclose reports, where 0 means a normal exit with code 0. The output holds stdout and stderr
// together.
struct ToolRun
{
    int status;
    std::string output;
};

// Runs the tool through the shell with SDL's settings as environment variables for that command
// only. The disk driver writes the device's samples to outFile, and the delay of 0 keeps it from
// pacing the writes. Paths stand in single quotes, so they may contain spaces but no single quote.
ToolRun RunTool(const std::string& dataFolder, const std::string& clip, const std::string& outFile, const std::string& driver = "disk")
{
    std::string command = "SDL_AUDIODRIVER=" + driver + " SDL_DISKAUDIODELAY=0 SDL_DISKAUDIOFILE='" + outFile + "' '" + std::string(VEZOD_AUDIO_PLAY) + "' '" +
                          dataFolder + "' '" + clip + "' 2>&1";
    ToolRun run{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t got;
    // Reads until end of file before closing; a tool with much to say would otherwise block on a
    // full pipe or be cut off while writing.
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run.output.append(buffer, got);
    run.status = pclose(pipe);
    return run;
}

// Reinterprets the raw file as native floats. The division drops an incomplete value at the end,
// so 10 bytes give 2 floats.
std::vector<float> ReadFloats(const std::string& path)
{
    std::vector<uint8_t> bytes = ReadBytes(path);
    std::vector<float> floats(bytes.size() / sizeof(float));
    std::memcpy(floats.data(), bytes.data(), floats.size() * sizeof(float));
    return floats;
}

// A signal whose first sample is clearly not silence, so the onset is exact.
std::vector<float> OnsetSignal(size_t frames, int channels)
{
    std::vector<float> signal = MakeSignal(frames, channels, 48000, 5);
    // The first frame occupies the first channels values of the interleaved signal, so this sets
    // every channel of it; frames must be at least 1.
    for (int c = 0; c < channels; ++c)
        signal[size_t(c)] = 0.5f;
    return signal;
}

// One clip format to play. The name becomes part of the test's name, so it must be unique and made
// of letters, digits or underscores; file is relative to the data folder.
struct ToolCase
{
    const char* name;
    int format;
    int channels;
    const char* file;
};

class AudioPlayToolTest : public testing::TestWithParam<ToolCase>
{
};

TEST_P(AudioPlayToolTest, TheDiskFileHoldsTheClipFromItsOnset)
{
    const ToolCase& c = GetParam();
    TemporaryFolder folder("audio-play");
    std::string data = folder.Path("Data");
    ASSERT_EQ(std::system(("mkdir -p '" + data + "/sounds'").c_str()), 0);
    std::string path = data + "/" + c.file;
    ASSERT_TRUE(WriteWithSndfile(path, c.format, c.channels, 48000, OnsetSignal(24000, c.channels)));
    // The reference is the decoded file, not the generated signal, because Vorbis and ADPCM are
    // lossy and 16-bit PCM rounds.
    std::vector<float> decoded = (c.format & SF_FORMAT_OGG) ? ReadWithVorbisfile(path) : ReadWithSndfile(path);
    ASSERT_FALSE(decoded.empty());

    ToolRun run = RunTool(data, c.file, folder.Path("out.raw"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Audio: output disk, 48000 Hz, 2 speakers, 1024 frames per block"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Audio: played"), std::string::npos) << run.output;

    std::vector<float> out = ReadFloats(folder.Path("out.raw"));
    // Counts values, not frames. The output may begin with silence of unknown length, and the
    // first sample of about 0.5 (about 0.35 after the mono pan) stands far above the threshold.
    size_t onset = 0;
    while (onset < out.size() && std::fabs(out[onset]) <= 1e-6f)
        ++onset;
    ASSERT_LT(onset, out.size());
    // The output is interleaved stereo, so the onset must fall on a left sample; an odd index
    // would mean that the left channel began in silence or the channels had shifted.
    ASSERT_EQ(onset % 2, 0u);
    size_t frames = decoded.size() / size_t(c.channels);
    ASSERT_GE(out.size() - onset, frames * 2);
    double worst = 0;
    size_t exactMismatches = 0;
    for (size_t f = 0; f < frames; ++f)
        for (int ch = 0; ch < 2; ++ch)
        {
            float got = out[onset + f * 2 + size_t(ch)];
            // Compares the bits, so even 0.0 against -0.0 counts as a mismatch. Stereo cases leave
            // worst at 0 and mono cases leave exactMismatches at 0, so both checks after the loop
            // hold for either kind.
            if (c.channels == 2)
                exactMismatches += std::memcmp(&got, &decoded[f * 2 + size_t(ch)], sizeof(float)) != 0;
            else
            {
                // Equal-power pan at the centre: both gains are about 0.7071, so a mono sample of
                // 0.5 is expected as about 0.3536 on each side. The product is rounded, hence a
                // tolerance instead of a bit comparison.
                double gain = ch == 0 ? std::cos(M_PI / 4) : std::sin(M_PI / 4);
                worst = std::max(worst, std::fabs(got - decoded[f] * gain));
            }
        }
    EXPECT_EQ(exactMismatches, 0u);
    EXPECT_LT(worst, 1e-6);
    // Silence after the clip.
    for (size_t i = onset + frames * 2; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
}

// The stereo cases check exact samples through two decoders; the mono one checks the pan and a
// clip in a subfolder.
const ToolCase kToolCases[] = {
    {"StereoWav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, "stereo.wav"},
    {"StereoOgg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, "stereo.ogg"},
    {"MonoAdpcm", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, "sounds/mono.wav"},
};

INSTANTIATE_TEST_SUITE_P(Clips, AudioPlayToolTest, testing::ValuesIn(kToolCases), [](const testing::TestParamInfo<ToolCase>& info) { return info.param.name; });

TEST(AudioPlayTool, RefusesClipsOutsideTheDataFolderAndBrokenFiles)
{
    TemporaryFolder folder("audio-play-refused");
    std::string data = folder.Path("Data");
    ASSERT_EQ(std::system(("mkdir -p '" + data + "'").c_str()), 0);
    // A valid file beside the data folder, so that only its location can be the reason for the
    // refusal.
    ASSERT_TRUE(WriteWithSndfile(folder.Path("outside.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, OnsetSignal(100, 1)));
    // Just the 12-byte RIFF/WAVE header, with no format or data chunk after it.
    ASSERT_TRUE(WriteBytes(data + "/broken.wav", std::vector<uint8_t>{'R', 'I', 'F', 'F', 1, 0, 0, 0, 'W', 'A', 'V', 'E'}));
    struct { const char* clip; const char* said; } cases[] = {
        {"../outside.wav", "refused"},
        {"broken.wav", "Cannot create FMOD::Sound instance"},
        {"missing.wav", "Cannot create FMOD::Sound instance"},
    };
    for (const auto& c : cases)
    {
        ToolRun run = RunTool(data, c.clip, folder.Path("out.raw"));
        // A shell that fails to start also gives a nonzero status, so the message is checked as
        // well to show that the tool ran and why it stopped.
        EXPECT_NE(run.status, 0) << c.clip;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << c.clip << ": " << run.output;
    }
}

// A machine whose audio layer offers no output device (SDL refuses the driver it is
// told to use) still plays: the no-sound output mixes in real time and the DSP
// clock advances.
TEST(AudioPlayTool, WithoutAnOutputDeviceTheNoSoundOutputRunsTheClock)
{
    TemporaryFolder folder("audio-play-nosound");
    std::string data = folder.Path("Data");
    ASSERT_EQ(std::system(("mkdir -p '" + data + "'").c_str()), 0);
    ASSERT_TRUE(WriteWithSndfile(data + "/short.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, OnsetSignal(4800, 2)));
    // The output file is only passed because RunTool needs one; the disk driver is not selected
    // here.
    ToolRun run = RunTool(data, "short.wav", folder.Path("unused.raw"), "no-such-driver");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Audio: output no sound, 48000 Hz, 2 speakers, 1024 frames per block"), std::string::npos) << run.output;
    size_t at = run.output.find("frames mixed since the start");
    ASSERT_NE(at, std::string::npos) << run.output;
    // Finds the number by searching back from the phrase to the nearest comma and space, then
    // skipping those two characters: ", 5120 frames mixed since the start" gives 5120.
    size_t digits = run.output.rfind(", ", at);
    unsigned long long mixed = std::strtoull(run.output.c_str() + digits + 2, nullptr, 10);
    // The clip has 4800 frames, so the clock must have covered at least its length; in blocks of
    // 1024 that takes five, or 5120 frames.
    EXPECT_GE(mixed, 4800u) << run.output;
}
}

