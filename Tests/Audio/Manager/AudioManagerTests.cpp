// The audio manager: its stored settings and their ranges, the bring-up with its
// group tree, master unit and fallbacks, disabled audio, the DSP time across
// pauses and resets, and scheduled start ticks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Player/Support/PlayerTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Needs a non-null group, so callers check the pointer before asking for its name.
std::string GroupName(FMOD::ChannelGroup* group)
{
    // The buffer starts zeroed and the result of getName is not looked at, so a call that writes
    // nothing gives an empty string and the name comparison fails cleanly.
    char name[64] = {};
    group->getName(name, sizeof(name));
    return name;
}

// Each row runs on its own manager in a fixed order: Reset, the row's change, CheckConsistency,
// then the row's expectations. A new range needs only a new row.
TEST(AudioManagerSettings, DefaultsAndEveryRangeAfterTheConsistencyCheck)
{
    // The two steps are plain function pointers, which lambdas convert to only when they capture
    // nothing.
    struct Case
    {
        const char* name;
        void (*set)(AudioManager&);
        void (*check)(const AudioManager&);
    };
    // Values outside a range move to its nearest end: 1000 real voices become 255 and 0 virtual
    // voices become 1. NaN has no nearest end and becomes 0. Speaker mode 7 passes here although
    // bring-up later replaces it with stereo, so this check alone does not prove that a mode can
    // be used.
    const Case cases[] = {
        {"defaults", [](AudioManager&) {},
         [](const AudioManager& m) {
             EXPECT_EQ(m.m_Volume, 1.0f); EXPECT_EQ(m.m_RolloffScale, 1.0f); EXPECT_EQ(m.m_DopplerFactor, 1.0f);
             EXPECT_EQ(m.m_DefaultSpeakerMode, 2); EXPECT_EQ(m.m_SampleRate, 0); EXPECT_EQ(m.m_DSPBufferSize, 0);
             EXPECT_EQ(m.m_VirtualVoiceCount, 512); EXPECT_EQ(m.m_RealVoiceCount, 32); EXPECT_FALSE(m.m_DisableAudio);
         }},
        {"voices 0 and 1000", [](AudioManager& m) { m.m_VirtualVoiceCount = 0; m.m_RealVoiceCount = 1000; },
         [](const AudioManager& m) { EXPECT_EQ(m.m_VirtualVoiceCount, 1); EXPECT_EQ(m.m_RealVoiceCount, 255); }},
        {"rate 96001, buffer 9000", [](AudioManager& m) { m.m_SampleRate = 96001; m.m_DSPBufferSize = 9000; },
         [](const AudioManager& m) { EXPECT_EQ(m.m_SampleRate, 96000); EXPECT_EQ(m.m_DSPBufferSize, 8192); }},
        {"speaker modes", [](AudioManager& m) { m.m_DefaultSpeakerMode = 0; },
         [](const AudioManager& m) { EXPECT_EQ(m.m_DefaultSpeakerMode, 1); }},
        {"speaker mode 7 kept", [](AudioManager& m) { m.m_DefaultSpeakerMode = 7; },
         [](const AudioManager& m) { EXPECT_EQ(m.m_DefaultSpeakerMode, 7); }},
        {"volumes and factors", [](AudioManager& m) { m.m_Volume = 1.5f; m.m_RolloffScale = -1.0f; m.m_DopplerFactor = std::nanf(""); },
         [](const AudioManager& m) { EXPECT_EQ(m.m_Volume, 1.0f); EXPECT_EQ(m.m_RolloffScale, 0.0f); EXPECT_EQ(m.m_DopplerFactor, 0.0f); }},
    };
    EnsurePlayerClasses();
    for (const Case& c : cases)
    {
        // The expectations sit in the table's lambdas, so the trace is what ties a failure to its
        // row.
        SCOPED_TRACE(c.name);
        ScopedManager<AudioManager> manager;
        // Starting from the defaults keeps the row's own change as the only difference that
        // CheckConsistency sees.
        manager->Reset();
        c.set(*manager);
        manager->CheckConsistency();
        c.check(*manager);
    }
}

// Every value written here differs from the default checked above, such as 5 against 2 for the
// speaker mode, so a field that the reader skipped would not pass by still holding its default.
TEST(AudioManagerSettings, StoredFormRoundTripsInBothByteOrders)
{
    for (bool bigEndian : {false, true})
    {
        ScopedManager<AudioManager> written, read;
        written->Reset();
        written->m_Volume = 0.25f;
        written->m_DefaultSpeakerMode = 5;
        written->m_SampleRate = 22050;
        written->m_RealVoiceCount = 7;
        written->m_SpatializerPlugin = "odd";
        written->m_DisableAudio = true;
        std::vector<uint8_t> bytes = WriteStored(*written, bigEndian);
        StreamedReadOutcome outcome = ReadStored(*read, bytes, bigEndian);
        EXPECT_FALSE(outcome.outOfBounds);
        // Equal sizes mean that reader and writer agree on the whole layout; a field that only one
        // of them knew would leave bytes over or run past the end.
        EXPECT_EQ(outcome.consumed, bytes.size());
        EXPECT_EQ(read->m_Volume, 0.25f);
        EXPECT_EQ(read->m_DefaultSpeakerMode, 5);
        EXPECT_EQ(read->m_SampleRate, 22050);
        EXPECT_EQ(read->m_RealVoiceCount, 7);
        EXPECT_EQ(read->m_SpatializerPlugin, "odd");
        EXPECT_TRUE(read->m_DisableAudio);
        // Truncated data is read as far as it goes, never past it.
        for (size_t cut : {size_t(3), bytes.size() / 2, bytes.size() - 1})
        {
            // A new manager for each cut, so nothing read from a longer piece can hide what a
            // shorter one leaves out.
            ScopedManager<AudioManager> partial;
            LogCapture log;
            std::vector<uint8_t> shorter(bytes.begin(), bytes.begin() + long(cut));
            EXPECT_TRUE(ReadStored(*partial, shorter, bigEndian).outOfBounds) << cut;
        }
    }
}

TEST(AudioManagerBringUp, BuildsTheGroupTreeAndCountsTicksInTheMasterUnit)
{
    TestAudioManager manager;
    FMOD::System* system = manager->GetFMODSystem();
    ASSERT_NE(system, nullptr);
    ASSERT_NE(manager->GetSoundManager(), nullptr);
    FMOD::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    // Two chains hang from the master group: FX_IgnoreVol holds FX_UseVol, and NoFX_IgnoreVol
    // holds NoFX_UseVol. Parents are compared as pointers, so a second group with the right name
    // would still fail.
    struct { FMOD::ChannelGroup* group; const char* name; FMOD::ChannelGroup* parent; } expected[] = {
        {manager->GetChannelGroup_FX_IgnoreVolume(), "FX_IgnoreVol", master},
        {manager->GetChannelGroup_FX_UseVolume(), "FX_UseVol", manager->GetChannelGroup_FX_IgnoreVolume()},
        {manager->GetChannelGroup_NoFX_IgnoreVolume(), "NoFX_IgnoreVol", master},
        {manager->GetChannelGroup_NoFX_UseVolume(), "NoFX_UseVol", manager->GetChannelGroup_NoFX_IgnoreVolume()},
    };
    for (const auto& e : expected)
    {
        // This has to stop the test, because the next lines call through the pointer.
        ASSERT_NE(e.group, nullptr) << e.name;
        EXPECT_EQ(GroupName(e.group), e.name);
        FMOD::ChannelGroup* parent = nullptr;
        e.group->getParentGroup(&parent);
        EXPECT_EQ(parent, e.parent) << e.name;
    }
    char name[32];
    manager->GetMasterDSP()->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "MasterDSP");
    // The counter is a global that may already hold ticks from an earlier manager, so only its
    // growth is compared.
    uint64_t before = g_AudioMasterDSPInternal.dspTick.load();
    manager.Mix(4096);
    // The unit counts sample frames: counting the samples of both stereo channels would give 8192,
    // and counting blocks of 1024 would give 4.
    EXPECT_EQ(g_AudioMasterDSPInternal.dspTick.load() - before, 4096u);
    EXPECT_EQ(manager->GetRealDSPTime(), 4096u);
    // The configuration gives the figures in use rather than the stored ones: the default rate and
    // buffer size are stored as 0, but 48000 and 1024 come back.
    AudioConfigurationScripting config = manager->GetConfiguration();
    EXPECT_EQ(config.speakerMode, 2);
    EXPECT_EQ(config.sampleRate, 48000);
    EXPECT_EQ(config.dspBufferSize, 1024);
    EXPECT_EQ(config.numRealVoices, 32);
    EXPECT_EQ(config.numVirtualVoices, 512);
    EXPECT_EQ(manager->GetSpeakerCount(), 2);
}

// Each bring-up has its own block, so one manager is gone before the next is made.
TEST(AudioManagerBringUp, RefusedRatesAndSpeakerModesFallBack)
{
    {
        // 4000 Hz is refused by the layer: the driver's rate is used, with no error.
        LogCapture log;
        TestAudioManager manager([](AudioManager& m) { m.m_SampleRate = 4000; });
        EXPECT_EQ(manager->GetConfiguration().sampleRate, 48000);
        EXPECT_TRUE(log.Errors().empty());
    }
    {
        // The capture has to exist before the manager, since the message is logged while the
        // manager is being constructed.
        LogCapture log;
        TestAudioManager manager([](AudioManager& m) { m.m_DefaultSpeakerMode = 7; });
        EXPECT_TRUE(log.Contains("FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo."));
        int channels = 0;
        // Asks FMOD itself for its output channels, so the fallback is proved in the mixer and not
        // only in what the manager reports.
        manager->GetFMODSystem()->getSoftwareFormat(nullptr, nullptr, &channels, nullptr, nullptr, nullptr);
        EXPECT_EQ(channels, 2);
        EXPECT_EQ(manager->GetSpeakerCount(), 2);
    }
    {
        TestAudioManager manager([](AudioManager& m) { m.m_SampleRate = 22050; m.m_DSPBufferSize = 256; m.m_DefaultSpeakerMode = 1; });
        AudioConfigurationScripting config = manager->GetConfiguration();
        EXPECT_EQ(config.sampleRate, 22050);
        EXPECT_EQ(config.dspBufferSize, 256);
        // The driver reports stereo: mono is below it and kept.
        EXPECT_EQ(config.speakerMode, 1);
        EXPECT_EQ(manager->GetSpeakerCount(), 1);
    }
}

TEST(AudioManagerBringUp, DisabledAudioMakesNothingAndAnswersNeutralValues)
{
    TestAudioManager manager([](AudioManager& m) { m.m_DisableAudio = true; });
    EXPECT_EQ(manager->GetFMODSystem(), nullptr);
    EXPECT_EQ(manager->GetSoundManager(), nullptr);
    AudioConfigurationScripting config = manager->GetConfiguration();
    // The bitwise or is 0 only when each of the five fields is 0.
    EXPECT_EQ(config.speakerMode | config.sampleRate | config.dspBufferSize | config.numRealVoices | config.numVirtualVoices, 0);
    EXPECT_FALSE(manager->SetConfiguration(AudioConfigurationScripting{2, 512, 44100, 8, 16}));
    EXPECT_EQ(manager->GetSpeakerCount(), 2);
    manager->SetVolume(0.5f);
    // The new volume is dropped without a sound system, and the getter keeps answering 1.
    EXPECT_EQ(manager->GetVolume(), 1.0f);
    EXPECT_EQ(manager->GetDSPTime(), 0.0);
    // The pause flag, unlike the volume, is kept without a sound system.
    manager->SetListenerPause(true);
    EXPECT_TRUE(manager->GetListenerPause());
    manager->Update();
    EXPECT_EQ(GetSoundManager(), nullptr);
}

// At 48000 Hz the two overlapping pauses cover 24000 + 24000 ticks. They are taken out once, not
// once per pause: 108000 real ticks less 48000 leave 60000, which is 1.25 seconds.
TEST(AudioManagerTime, PausesTakeOneSpanOutAndTimeContinuesWithoutAJump)
{
    TestAudioManager manager;
    manager.Mix(48000);
    EXPECT_DOUBLE_EQ(manager->GetDSPTime(), 1.0);
    manager->SetListenerPause(true);
    manager->SetApplicationPause(true);
    manager.Mix(24000);
    EXPECT_DOUBLE_EQ(manager->GetDSPTime(), 1.0);
    // The application pause still holds, so the time must stay frozen through the next 24000
    // ticks.
    manager->SetListenerPause(false);
    manager.Mix(24000);
    EXPECT_DOUBLE_EQ(manager->GetDSPTime(), 1.0);
    manager->SetApplicationPause(false);
    // Read before any further mixing: the moment the last pause ends must not add the paused span
    // to the time.
    EXPECT_DOUBLE_EQ(manager->GetDSPTime(), 1.0);
    manager.Mix(12000);
    EXPECT_DOUBLE_EQ(manager->GetDSPTime(), 1.25);
    // The real clock runs on through pauses: 48000 + 24000 + 24000 + 12000.
    EXPECT_EQ(manager->GetRealDSPTime(), 108000u);
    // The listener pause spares sources that ignore it; the application pause does not.
    manager->SetListenerPause(true);
    EXPECT_FALSE(manager->ShouldSourcePause(true));
    EXPECT_TRUE(manager->ShouldSourcePause(false));
    manager->SetListenerPause(false);
}

TEST(AudioManagerTime, APauseFromClockZeroCountsAndAResetClearsPausedTicks)
{
    TestAudioManager manager;
    manager->SetListenerPause(true);
    manager.Mix(4800);
    manager->SetListenerPause(false);
    EXPECT_DOUBLE_EQ(manager->GetDSPTime(), 0.0);
    manager.Mix(4800);
    EXPECT_DOUBLE_EQ(manager->GetDSPTime(), 0.1);
    // A reset restarts the clock: the old paused span must not make the time wrap.
    ASSERT_TRUE(manager->SetConfiguration(AudioConfigurationScripting{2, 1024, 48000, 16, 64}));
    // With the clock back at 0, a paused span of 4800 left over would be subtracted from 0 in
    // unsigned arithmetic and give a huge time.
    EXPECT_EQ(manager->GetRealDSPTime(), 0u);
    EXPECT_DOUBLE_EQ(manager->GetDSPTime(), 0.0);
    manager.Mix(2400);
    EXPECT_DOUBLE_EQ(manager->GetDSPTime(), 0.05);
    // The fourth and fifth values of the braced configuration are the real and the virtual voices,
    // in that order.
    EXPECT_EQ(manager->GetConfiguration().numRealVoices, 16);
    EXPECT_EQ(manager->GetConfiguration().numVirtualVoices, 64);
}

TEST(AudioManagerTime, ScheduledTicksAreClampedBeforeConversion)
{
    TestAudioManager manager;
    manager.Mix(1000);
    const double inf = std::numeric_limits<double>::infinity();
    // A negative time is a delay from the given clock: -0.5 adds 24000 ticks to 1000. A positive
    // one is an absolute time: 2.0 is tick 96000 whatever the clock. Zero and NaN answer the clock
    // itself. Times too large stop near the top, where UINT64_MAX - 2047 is 2^64 - 2048, the
    // largest double below 2^64; converting a larger double to uint64_t is undefined in C++.
    struct { double time; uint64_t clock; uint64_t expected; } cases[] = {
        {-0.5, 1000, 1000 + 24000},
        {2.0, 1000, 96000},
        {0.0, 1000, 1000},
        {1e300, 0, UINT64_MAX - 2047},
        {inf, 0, UINT64_MAX - 2047},
        {-inf, 5, UINT64_MAX - 2047},
        {std::nan(""), 7, 7},
    };
    for (const auto& c : cases)
    {
        uint64_t tick = manager->ScheduledStartTick(c.time, c.clock);
        EXPECT_GE(tick, c.expected) << c.time;
        // The slack is 0 for ordinary rows, so both bounds together demand the exact tick. For
        // clamped rows it is 2047, which ends exactly at UINT64_MAX without overflowing.
        EXPECT_LE(tick, c.expected + 2047 * (c.expected >= UINT64_MAX - 2047 ? 1 : 0)) << c.time;
    }
}

TEST(AudioManagerVolume, ListenerVolumeGoesToBothUseVolGroups)
{
    TestAudioManager manager([](AudioManager& m) { m.m_Volume = 0.5f; });
    float fx = 0, nofx = 0;
    manager->GetChannelGroup_FX_UseVolume()->getVolume(&fx);
    manager->GetChannelGroup_NoFX_UseVolume()->getVolume(&nofx);
    EXPECT_EQ(fx, 0.5f);
    EXPECT_EQ(nofx, 0.5f);
    manager->SetVolume(0.2f);
    manager->GetChannelGroup_FX_UseVolume()->getVolume(&fx);
    EXPECT_EQ(fx, 0.2f);
    EXPECT_EQ(manager->GetVolume(), 0.2f);
    // SetVolume changes the volume in use but leaves the stored project setting alone.
    EXPECT_EQ(manager->m_Volume, 0.5f);
}

TEST(AudioManagerMeasurement, TimeConstant)
{
    // A sample count of zero or less answers 1.
    EXPECT_EQ(AudioManager::AudioMeasurement_GetTimeConstant(0.99f, 0.0f), 1.0f);
    EXPECT_EQ(AudioManager::AudioMeasurement_GetTimeConstant(0.99f, -3.0f), 1.0f);
    // The fast logarithm and power in double: 0.01 is 1.28 * 2^-7.
    struct { float accuracy, samples; double e, m; } cases[] = {{0.99f, 100.0f, -7.0, 0.28}, {0.5f, 10.0f, -1.0, 0.0}, {0.9f, 3.0f, -4.0, 0.6}};
    // In each row e and m write 1 - accuracy as (1 + m) * 2^e: 0.5 is 1.0 * 2^-1 and 0.1 is 1.6 *
    // 2^-4.
    for (const auto& c : cases)
    {
        // The polynomial stands in for log2(1 + m). For accuracy 0.99 it gives about -6.643, and
        // dividing by 100 samples makes y about -0.0664.
        double log2 = c.e + c.m * (1.4379071 + c.m * (-0.6322882 + c.m * 0.19438113));
        double y = std::max(log2 / c.samples, -127.0);
        // Floor rather than truncation, because y is negative and f must lie in [0, 1): -0.0664
        // splits into -1 and 0.9336, and the result is about 0.0431.
        double i = std::floor(y), f = y - i;
        double expected = 1.0 - std::ldexp(1.0, int(i)) * (1.0 + f * (0.6822701 + f * 0.31772992));
        EXPECT_NEAR(AudioManager::AudioMeasurement_GetTimeConstant(c.accuracy, c.samples), expected, 1e-6) << c.accuracy;
    }
    // Near the exact constant 1 - (1 - accuracy)^(1 / samples): within the approximations' few percent.
    EXPECT_NEAR(AudioManager::AudioMeasurement_GetTimeConstant(0.99f, 100.0f), 0.0450381, 0.003);
}
}
