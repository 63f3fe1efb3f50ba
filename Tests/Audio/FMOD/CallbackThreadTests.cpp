// Callbacks the layer runs off the main thread: the read callback of a unit
// that is being released.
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
