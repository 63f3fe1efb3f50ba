// Callbacks the layer runs off the main thread: the read callback of a user
// stream (read ahead into a buffer of its own, never under the system lock) and
// the read callback of a unit that is being released.
#include <gtest/gtest.h>

#include "Tests/Audio/FMOD/LayerTestSupport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace layertest;

namespace
{
using SteadyClock = std::chrono::steady_clock;
// How long a test waits for something that happens within a block or two when
// nothing is wrong: only a fault takes this long.
const auto kPatience = std::chrono::seconds(20);

// A callback held inside itself until the test lets it go.
struct Gate
{
    std::mutex lock;
    std::condition_variable changed;
    bool armed = false;
    bool inside = false;
    bool open = false;

    // Called by the callback: waits while armed and shut.
    void Pass()
    {
        std::unique_lock<std::mutex> guard(lock);
        if (!armed)
            return;
        inside = true;
        changed.notify_all();
        changed.wait(guard, [this] { return open; });
        inside = false;
        changed.notify_all();
    }
    bool WaitUntilInside()
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, kPatience, [this] { return inside; });
    }
    bool IsInside()
    {
        std::lock_guard<std::mutex> guard(lock);
        return inside;
    }
    void Open()
    {
        std::lock_guard<std::mutex> guard(lock);
        open = true;
        changed.notify_all();
    }
};

// A ramp of frames, one per position, that the callback reads from where the
// last set-position left it.
const unsigned kStreamFrames = 10000;
float RampValue(uint64_t frame)
{
    return float(frame % kStreamFrames + 1) / 16384.0f;
}
struct RampReader
{
    uint64_t position = 0;
    Gate* gate = nullptr;
};
RampReader g_Ramp;

FMOD_RESULT F_CALLBACK ReadRamp(FMOD::Sound*, void* data, unsigned bytes)
{
    if (g_Ramp.gate)
        g_Ramp.gate->Pass();
    float* out = static_cast<float*>(data);
    for (unsigned i = 0; i < bytes / sizeof(float); ++i)
        out[i] = RampValue(g_Ramp.position++);
    return FMOD_OK;
}
FMOD_RESULT F_CALLBACK SetRampPosition(FMOD::Sound*, int, unsigned position, FMOD_TIMEUNIT)
{
    g_Ramp.position = position;
    return FMOD_OK;
}

FMOD::Sound* RampStream(FMOD::System* system)
{
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.length = kStreamFrames * sizeof(float);
    exinfo.numchannels = 1;
    exinfo.defaultfrequency = 48000;
    exinfo.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    exinfo.pcmreadcallback = ReadRamp;
    exinfo.pcmsetposcallback = SetRampPosition;
    FMOD::Sound* sound = nullptr;
    system->createSound(nullptr, FMOD_OPENUSER | FMOD_CREATESTREAM | FMOD_2D | FMOD_LOOP_NORMAL, &exinfo, &sound);
    return sound;
}

// A system whose output mixes on its own thread at the pace of a device.
struct RealTimeSystem
{
    FMOD::System* system = nullptr;
    RealTimeSystem()
    {
        FMOD_System_Create(&system);
        system->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
        system->setSoftwareFormat(48000, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 8, FMOD_DSP_RESAMPLER_LINEAR);
        system->setSpeakerMode(FMOD_SPEAKERMODE_MONO);
        system->setDSPBufferSize(256, 4);
        system->init(32, FMOD_INIT_NORMAL, nullptr);
    }
    ~RealTimeSystem() { system->release(); }
    uint64_t Clock()
    {
        unsigned hi = 0, lo = 0;
        system->getDSPClock(&hi, &lo);
        return (uint64_t(hi) << 32) | lo;
    }
    // Whether the clock gets frames past where it is now (within the patience).
    bool ClockAdvances(uint64_t frames)
    {
        const uint64_t from = Clock();
        const auto deadline = SteadyClock::now() + kPatience;
        while (Clock() < from + frames)
        {
            if (SteadyClock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};
}  // namespace

// The stream plays the callback's frames in order from its buffer: across the
// loop back to the start, and from a position set while it plays.
TEST(UserStreams, PlayTheCallbacksFramesInOrderAcrossTheLoopAndAfterASetPosition)
{
    g_Ramp = RampReader();
    TestSystem test(48000, 64, 128, FMOD_SPEAKERMODE_MONO, 256);
    FMOD::Sound* sound = RampStream(test.system);
    ASSERT_NE(sound, nullptr);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(test.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    std::vector<float> out = test.Mix(25000);
    size_t wrong = 0;
    for (size_t i = 0; i < out.size(); ++i)
        wrong += out[i] != RampValue(i);
    EXPECT_EQ(wrong, 0u);
    ASSERT_EQ(channel->setPosition(3000, FMOD_TIMEUNIT_PCM), FMOD_OK);
    out = test.Mix(9000);
    wrong = 0;
    for (size_t i = 0; i < out.size(); ++i)
        wrong += out[i] != RampValue(3000 + i);
    EXPECT_EQ(wrong, 0u);
    sound->release();
}

// A read callback that blocks holds up only its own voice: the mixer goes on
// and the main thread's calls into the layer return meanwhile.
TEST(UserStreams, ABlockedReadCallbackStallsNeitherTheMixerNorTheMainThread)
{
    Gate gate;
    g_Ramp = RampReader();
    g_Ramp.gate = &gate;
    RealTimeSystem test;
    FMOD::Sound* sound = RampStream(test.system);
    ASSERT_NE(sound, nullptr);
    FMOD::Channel* channel = nullptr;
    {
        std::lock_guard<std::mutex> guard(gate.lock);
        gate.armed = true;
    }
    ASSERT_EQ(test.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    ASSERT_TRUE(gate.WaitUntilInside());
    const bool mixerGoesOn = test.ClockAdvances(4 * 256);
    std::atomic<bool> setterReturned{false};
    std::thread setter([&] {
        channel->setVolume(0.5f);
        int playing = 0;
        test.system->getChannelsPlaying(&playing);
        setterReturned = true;
    });
    const auto deadline = SteadyClock::now() + kPatience;
    while (!setterReturned.load() && SteadyClock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(mixerGoesOn);
    EXPECT_TRUE(setterReturned.load());
    EXPECT_TRUE(gate.IsInside());
    gate.Open();
    setter.join();
    sound->release();
    g_Ramp.gate = nullptr;
}

namespace
{
Gate* g_UnitGate = nullptr;
std::atomic<bool> g_FreedWhileInside{false};
std::atomic<int> g_UnitFrees{0};

FMOD_RESULT F_CALLBACK StallingRead(FMOD_DSP_STATE*, float* in, float* out, unsigned length, int channels, int)
{
    g_UnitGate->Pass();
    std::copy(in, in + size_t(length) * size_t(channels), out);
    return FMOD_OK;
}
FMOD_RESULT F_CALLBACK RecordFree(FMOD_DSP_STATE*)
{
    g_FreedWhileInside = g_FreedWhileInside.load() || g_UnitGate->IsInside();
    ++g_UnitFrees;
    return FMOD_OK;
}
}  // namespace

// Releasing a unit whose callback a block is still inside returns only once
// that callback returned, however long it takes (its owner frees what the
// callback works on next); the unit is freed after it too.
TEST(UnitRelease, WaitsForTheCallbackInProgressHoweverLongItTakes)
{
    Gate gate;
    g_UnitGate = &gate;
    g_FreedWhileInside = false;
    g_UnitFrees = 0;
    RealTimeSystem test;
    FMOD_DSP_DESCRIPTION description{};
    std::snprintf(description.name, sizeof(description.name), "stalling");
    description.read = StallingRead;
    description.release = RecordFree;
    FMOD::DSP* unit = nullptr;
    ASSERT_EQ(test.system->createDSP(&description, &unit), FMOD_OK);
    FMOD::ChannelGroup* master = nullptr;
    test.system->getMasterChannelGroup(&master);
    {
        std::lock_guard<std::mutex> guard(gate.lock);
        gate.armed = true;
    }
    ASSERT_EQ(master->addDSP(unit, nullptr), FMOD_OK);
    ASSERT_TRUE(gate.WaitUntilInside());
    std::atomic<bool> releasing{false}, released{false};
    std::thread releaser([&] {
        releasing = true;
        unit->release();
        released = true;
    });
    while (!releasing.load())
        std::this_thread::yield();
    // Longer than any deadline a release might keep: a release that gives up
    // waiting returns within it (on a slow machine this only tests less).
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_FALSE(released.load());
    gate.Open();
    releaser.join();
    EXPECT_TRUE(released.load());
    EXPECT_FALSE(g_FreedWhileInside.load());
    // The unit goes at the latest with the system.
    test.system->close();
    EXPECT_EQ(g_UnitFrees.load(), 1);
}
