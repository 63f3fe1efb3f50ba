// The static audio calls that need no managed receiver, called as the runtime
// calls them: the settings with audio disabled or running, the deprecated
// setters, and the microphone calls with a null device name.
#include <gtest/gtest.h>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Generated/ExportAudioBindings.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Support/LogCapture.h"

// Calls the exported binding functions directly and reads their effect from return values, out
// parameters and the captured log. The manager is made first in each test, because the bindings
// take no manager argument and answer for the one that is running. The first test has audio
// disabled and expects neutral answers with a logged reason for the settings queries; the second
// changes a running system step by step, so its later expectations depend on the earlier calls.
TEST(AudioSettingsBindings, DisabledAudioAnswersZeroAndSaysWhy)
{
    TestAudioManager manager([](AudioManager& m) { m.m_DisableAudio = true; });
    LogCapture log;
    EXPECT_EQ(0, AudioSettings_Get_Custom_PropOutputSampleRate());
    EXPECT_TRUE(log.Contains("Audio system is disabled, so AudioSettings.outputSampleRate cannot be queried. Please check the audio project settings."));
    // Neither out parameter may be written when audio is disabled; -7 would show even a write of
    // 0.
    int length = -7, count = -7;
    AudioSettings_CUSTOM_GetDSPBufferSize(&length, &count);
    EXPECT_EQ(-7, length);
    EXPECT_EQ(-7, count);
    EXPECT_TRUE(log.Contains("Audio system is disabled, so AudioSettings.GetDSPBufferSize cannot be called. Please check the audio project settings."));
    AudioListener_CUSTOM_GetSpectrumDataHelper(nullptr, 0, 0);
    EXPECT_TRUE(log.Contains("Audio system is disabled, so AudioSettings.GetSpectrumData cannot be called. Please check the audio project settings."));
    EXPECT_EQ(0, Microphone_CUSTOM_GetPosition(ICallString()));
    EXPECT_FALSE(Microphone_CUSTOM_IsRecording(ICallString()));
}

TEST(AudioSettingsBindings, RunningSettingsAndTheDeprecatedSetters)
{
    TestAudioManager manager;
    EXPECT_EQ(48000, AudioSettings_Get_Custom_PropOutputSampleRate());
    int length = 0, count = 0;
    AudioSettings_CUSTOM_GetDSPBufferSize(&length, &count);
    EXPECT_EQ(1024, length);
    // The number of buffers is only required to be positive, while the length is checked exactly.
    EXPECT_GT(count, 0);
    AudioConfigurationScripting config{};
    AudioSettings_CUSTOM_GetConfiguration(config);
    EXPECT_EQ(2, config.speakerMode);
    EXPECT_EQ(32, config.numRealVoices);
    EXPECT_EQ(512, config.numVirtualVoices);

    LogCapture log;
    // Deprecated but still at work: besides the warning, the new length must reach both the
    // configuration and the buffer query below.
    AudioSettings_CUSTOM_SetDSPBufferSize(512, 9);
    EXPECT_TRUE(log.Contains("SetDSPBufferSize is deprecated and has been replaced by audio project settings and the "
                             "AudioSettings.GetConfiguration/AudioSettings.Reset API."));
    AudioSettings_CUSTOM_GetConfiguration(config);
    EXPECT_EQ(512, config.dspBufferSize);
    AudioSettings_CUSTOM_GetDSPBufferSize(&length, &count);
    EXPECT_EQ(512, length);
    AudioSettings_Set_Custom_PropOutputSampleRate(44100);
    // Only the start of the message is matched.
    EXPECT_TRUE(log.Contains("Setting AudioSettings.outputSampleRate is deprecated"));
    EXPECT_EQ(44100, AudioSettings_Get_Custom_PropOutputSampleRate());
    // The configuration was read before the rate setter ran. Setting the rate here makes the reset
    // move the system from 44100 back to 48000, while the other fields keep what was read.
    config.sampleRate = 48000;
    EXPECT_TRUE(AudioSettings_CUSTOM_INTERNAL_CALL_Reset(config));
    EXPECT_EQ(48000, AudioSettings_Get_Custom_PropOutputSampleRate());
    EXPECT_GE(AudioSettings_Get_Custom_PropDspTime(), 0.0);
}
