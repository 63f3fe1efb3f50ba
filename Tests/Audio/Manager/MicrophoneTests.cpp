// Microphones: devices through SDL's capture drivers, a recording from the disk
// driver's input file compared with that file sample for sample, looping
// positions, the refused lengths and frequencies, and the caps table.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
// The amplitudes add up to 0.8, so the signal stays within -1 and 1. The two tones together repeat
// only every two seconds, so a one-second recording that starts at the wrong frame cannot match by
// chance.
std::vector<float> MicrophoneSignal(size_t frames, int rate)
{
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i)
        out[i] = float(0.6 * std::sin(2 * M_PI * 440.0 * double(i) / rate) + 0.2 * std::sin(2 * M_PI * 1234.5 * double(i) / rate));
    return out;
}

// Writes bare floats in the machine's byte order with no header. The stream closes on return, so
// the file is complete before a driver opens it.
std::string WriteMicrophoneInput(const std::string& directory, const std::vector<float>& samples)
{
    std::string path = directory + "/microphone-in.raw";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
    return path;
}

// Tests the condition before the deadline, so one that already holds succeeds even with no time
// left. The steady clock keeps changes of the system time from shortening or stretching the wait.
template<class Done>
bool WaitFor(Done done, double seconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
}  // namespace

// One second at 44100 Hz makes the input exactly as long as the clip, so each recorded sample has
// one partner in the file.
TEST(Microphone, RecordsTheDiskDriversInputFileSampleForSample)
{
    TemporaryFolder directory("vezod-microphone");
    const int rate = 44100;
    std::vector<float> input = MicrophoneSignal(size_t(rate), rate);
    std::string file = WriteMicrophoneInput(directory.Path(), input);
    // The variables are set before the manager is made, so they are in place when SDL picks its
    // driver. The manager is declared after them and the folder, so it is destroyed first.
    ScopedEnvironmentVariable driver("SDL_AUDIODRIVER", "disk"), in("SDL_DISKAUDIOFILEIN", file),
        out("SDL_DISKAUDIOFILE", directory.Path() + "/out.raw");
    TestAudioManager manager;

    std::vector<std::string> devices = manager->GetRecordDevices();
    ASSERT_EQ(1u, devices.size());
    EXPECT_EQ(0, manager->GetMicrophoneDeviceIDFromName(devices[0]));
    // An unknown name also answers 0, so the result cannot tell a missing device from the first
    // one.
    EXPECT_EQ(0, manager->GetMicrophoneDeviceIDFromName("no such microphone"));
    int minFrequency = 0, maxFrequency = 0;
    manager->GetDeviceCaps(0, &minFrequency, &maxFrequency);
    EXPECT_GT(minFrequency, 0);
    EXPECT_GE(maxFrequency, 96000);

    // The result is the clip's instance ID, with 0 for failure, and it is turned into a pointer
    // through PPtr.
    int id = manager->StartRecord(0, false, 1, rate);
    ASSERT_NE(0, id);
    AudioClip* clip = PPtr<AudioClip>(id);
    ASSERT_NE(nullptr, clip);
    EXPECT_STREQ("Microphone", clip->GetName());
    EXPECT_EQ(1, clip->GetChannelCount());
    EXPECT_EQ(rate, clip->GetFrequencyPublic());
    EXPECT_EQ(rate, clip->GetSampleCount());
    EXPECT_TRUE(clip->ReadyToPlay());
    // Without looping the recording ends when the clip is full.
    ASSERT_TRUE(WaitFor([&] { return !manager->IsRecording(0); }, 20.0));
    // A full clip reports its length, 44100, one past the last frame.
    EXPECT_EQ(unsigned(rate), manager->GetRecordPosition(0));
    // The fill lies outside the signal's range, so a sample that GetData left unwritten counts as
    // a difference.
    std::vector<float> recorded(size_t(rate), -9.0f);
    ASSERT_TRUE(clip->GetData(recorded.data(), unsigned(rate), 0));
    // Counting gives one failure with a total instead of up to 44100 messages. The comparison is
    // exact, so resampling or a shift by one frame would show.
    size_t differences = 0;
    for (size_t i = 0; i < recorded.size(); ++i)
        differences += recorded[i] != input[i];
    EXPECT_EQ(0u, differences);
    // Ending succeeds even though the recording has already stopped by itself.
    EXPECT_TRUE(manager->EndRecord(0));
    DestroySingleObject(clip);
}

TEST(Microphone, ALoopingRecordingWrapsWithinTheClipAndStopsOnRequest)
{
    TemporaryFolder directory("vezod-microphone");
    std::vector<float> input = MicrophoneSignal(8000 * 3, 8000);
    std::string file = WriteMicrophoneInput(directory.Path(), input);
    // Without a delay between blocks the disk driver is not held to real time. At real speed the
    // 200 ms below would pass only 1600 frames, too few to wrap a clip of 8000.
    ScopedEnvironmentVariable driver("SDL_AUDIODRIVER", "disk"), in("SDL_DISKAUDIOFILEIN", file), delay("SDL_DISKAUDIODELAY", "0"),
        out("SDL_DISKAUDIOFILE", directory.Path() + "/out.raw");
    TestAudioManager manager;
    int id = manager->StartRecord(manager->GetMicrophoneDeviceIDFromName(""), true, 1, 8000);
    ASSERT_NE(0, id);
    // Three seconds of input pass through a one-second clip: the position
    // stays below its length while it keeps recording.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(manager->IsRecording(0));
    EXPECT_LT(manager->GetRecordPosition(0), 8000u);
    EXPECT_TRUE(manager->EndRecord(0));
    EXPECT_FALSE(manager->IsRecording(0));
    // Ending the recording puts the position back to 0, whereas a clip that has just filled up
    // still reports its length.
    EXPECT_EQ(0u, manager->GetRecordPosition(0));
    DestroySingleObject(PPtr<AudioClip>(id));
}

TEST(Microphone, RefusedLengthsAndFrequenciesMakeNoClip)
{
    TestAudioManager manager;
    struct Case
    {
        int length, frequency;
        const char* error;
    };
    // The 14400-second row has 1382400000 samples, which fit in 32 bits, but at 4 bytes each they
    // need 5529600000 bytes, which do not. In the last row even the sample count passes 32 bits,
    // and its byte count lies just under 2^64, beyond a signed 64-bit integer.
    const Case cases[] = {
        {0, 44100, "Length of the recording must be greater than zero (0)"},
        {-5, 44100, "Length of the recording must be greater than zero (0)"},
        {1, 0, "Frequency must be greater than zero (0)"},
        {1, -1, "Frequency must be greater than zero (0)"},
        // Four hours of float samples at 96 kHz pass 32 bits of bytes.
        {14400, 96000, "more than a sound can hold"},
        {2147483647, 2147483647, "more than a sound can hold"},
    };
    for (const Case& c : cases)
    {
        // Clips are counted before and after each call, so a refusal that came after a clip had
        // been made would show as one left behind.
        dynamic_array<int> before;
        Object::FindInstanceIDsOfType(kAudioClipClassID, before);
        LogCapture log;
        EXPECT_EQ(0, manager->StartRecord(0, false, c.length, c.frequency)) << c.length << " " << c.frequency;
        EXPECT_TRUE(log.Contains(c.error)) << c.error;
        dynamic_array<int> after;
        Object::FindInstanceIDsOfType(kAudioClipClassID, after);
        EXPECT_EQ(before.size(), after.size());
    }
    EXPECT_FALSE(manager->IsRecording(0));
}

TEST(Microphone, WithoutASoundSystemEveryCallAnswersItsNeutralValue)
{
    TestAudioManager manager([](AudioManager& m) { m.m_DisableAudio = true; });
    LogCapture log;
    EXPECT_TRUE(manager->GetRecordDevices().empty());
    EXPECT_EQ(0, manager->GetMicrophoneDeviceIDFromName("anything"));
    // Length and frequency are both 0, which a running system refuses with a message. The empty
    // error log at the end shows that the missing sound system is answered first.
    EXPECT_EQ(0, manager->StartRecord(0, false, 0, 0));
    EXPECT_FALSE(manager->EndRecord(0));
    EXPECT_FALSE(manager->IsRecording(0));
    EXPECT_EQ(0u, manager->GetRecordPosition(0));
    EXPECT_TRUE(log.Errors().empty());
}

TEST(Microphone, CapsChooseTheFirstFormatOfTheTable)
{
    struct Case
    {
        FMOD_CAPS caps;
        FMOD_SOUND_FORMAT format;
        short bytes;
    };
    // The rows with two formats fix the order of choice: PCM16, PCM8, PCM24, PCM32, then float.
    // PCM24 with PCM8 gives PCM8, so the order is not by size. Caps that name no format, including
    // multichannel alone, give PCM16.
    const Case cases[] = {
        {0, FMOD_SOUND_FORMAT_PCM16, 2},
        {FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT, FMOD_SOUND_FORMAT_PCMFLOAT, 4},
        {FMOD_CAPS_OUTPUT_FORMAT_PCM8 | FMOD_CAPS_OUTPUT_FORMAT_PCM16, FMOD_SOUND_FORMAT_PCM16, 2},
        {FMOD_CAPS_OUTPUT_FORMAT_PCM24 | FMOD_CAPS_OUTPUT_FORMAT_PCM8, FMOD_SOUND_FORMAT_PCM8, 1},
        {FMOD_CAPS_OUTPUT_FORMAT_PCM32 | FMOD_CAPS_OUTPUT_FORMAT_PCM24, FMOD_SOUND_FORMAT_PCM24, 3},
        {FMOD_CAPS_OUTPUT_FORMAT_PCM32 | FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT, FMOD_SOUND_FORMAT_PCM32, 4},
        {FMOD_CAPS_OUTPUT_MULTICHANNEL, FMOD_SOUND_FORMAT_PCM16, 2},
    };
    for (const Case& c : cases)
    {
        // No row expects these starting values, so an output that the call does not write fails.
        FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
        short bytes = 0;
        AudioManager::CapsToSoundFormat(c.caps, &format, &bytes);
        EXPECT_EQ(c.format, format) << c.caps;
        EXPECT_EQ(c.bytes, bytes) << c.caps;
    }
}
