// The script buffer manager with the managed runtime (built into the scripting
// host's test binary, which starts it): the pinned arrays scripts receive, and
// the domain-reload protocol between the main thread and an attached audio
// thread; and the configuration callback to the scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "External/FMOD/fmod.hpp"
#include "Runtime/Audio/Scripting/AudioScriptBufferManager.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Mono/MonoTestSupport.h"
#include "Runtime/Mono/Invocation/ScriptingArguments.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class AudioScriptBufferTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        StartMonoForTests();
        FMOD_SetDefaultOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
    }
};
}  // namespace

// A filter array above the large-object size (a block of 1024 frames of the
// most channels the format takes) is one array whose visible length follows
// each call; a small one is one array per length, never resized (the
// collector sizes it by its length).
TEST_F(AudioScriptBufferTest, ArraysTakeTheLengthOfEachCall)
{
    TestAudioManager manager;
    AudioScriptBufferManager& buffers = manager->GetScriptBufferManager();
    unsigned block = 0;
    int outputs = 0, inputs = 0;
    manager->GetFMODSystem()->getDSPBufferSize(&block, nullptr);
    manager->GetFMODSystem()->getSoftwareFormat(nullptr, nullptr, &outputs, &inputs, nullptr, nullptr);
    const uint32_t capacity = block * uint32_t(std::max(outputs, inputs));
    EXPECT_EQ(buffers.GetDSPFilterArrayCapacity(), capacity);
    ASSERT_GT(capacity * sizeof(float), 8000u);
    MonoArray* first = nullptr;
    MonoArray* second = nullptr;
    EXPECT_EQ(buffers.GetDSPFilterArray(1024, first), capacity) << "the length it had before";
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(scripting_array_length(first), 1024u);
    EXPECT_EQ(buffers.GetDSPFilterArray(2048, second), 1024u);
    EXPECT_EQ(second, first) << "one large array, its length changed in place";
    EXPECT_EQ(scripting_array_length(second), 2048u);
    EXPECT_EQ(buffers.GetDSPFilterArray(capacity + 1, second), 2048u);
    EXPECT_EQ(scripting_array_length(second), capacity) << "never beyond the capacity";

    // The scripted clips' array of 4096 samples is large too.
    MonoArray* pcm = nullptr;
    buffers.GetPCMReadArray(300, pcm);
    ASSERT_NE(pcm, nullptr);
    EXPECT_EQ(scripting_array_length(pcm), 300u);
    // Collections do not move or take what the mixer copies into.
    float* samples = reinterpret_cast<float*>(mono_array_addr_with_size(pcm, sizeof(float), 0));
    samples[299] = 0.25f;
    mono_gc_collect(mono_gc_max_generation());
    MonoArray* again = nullptr;
    buffers.GetPCMReadArray(300, again);
    EXPECT_EQ(again, pcm);
    EXPECT_EQ(reinterpret_cast<float*>(mono_array_addr_with_size(again, sizeof(float), 0))[299], 0.25f);
}

// A reload clears the domain and waits while an audio thread is attached; that
// thread leaves at its next callback and cannot attach again until the arrays
// are made in the reloaded domain. A thread that never comes back holds the
// reload up for a bounded time only.
TEST_F(AudioScriptBufferTest, ADomainReloadWaitsForTheAttachedAudioThread)
{
    TestAudioManager manager;
    AudioScriptBufferManager& buffers = manager->GetScriptBufferManager();
    std::atomic<bool> stop(false), refused(false);
    std::atomic<int> callbacks(0);
    std::thread mixer([&] {
        // Each pass stands for one block's read callback.
        while (!stop)
        {
            buffers.DetachFilterThreadIfNecessary();
            if (buffers.AttachFilterThread())
            {
                MonoArray* array = nullptr;
                buffers.GetDSPFilterArray(2048, array);
                if (array && mono_object_get_domain(reinterpret_cast<MonoObject*>(array)) != mono_domain_get())
                    ADD_FAILURE() << "an array of another domain";
            }
            else
                refused = true;
            ++callbacks;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        buffers.DetachFilterThread();
    });
    while (!buffers.IsThreadAttached())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    {
        // The thread left at its next callback, not at the end of the bound.
        LogCapture log;
        buffers.ReleaseBeforeDomainUnload();
        EXPECT_FALSE(buffers.IsThreadAttached()) << "the audio thread left the domain";
        EXPECT_FALSE(log.Contains("did not leave the managed domain"));
    }
    int before = callbacks;
    while (callbacks < before + 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(refused) << "no attach while the reload is pending";
    EXPECT_FALSE(buffers.IsThreadAttached());

    buffers.DidReloadDomain();
    while (!buffers.IsThreadAttached())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    mixer.join();
    EXPECT_FALSE(buffers.IsThreadAttached());

    // An attached thread that never runs another callback.
    std::atomic<bool> attached(false), release(false);
    std::thread stuck([&] {
        attached = buffers.AttachFilterThread();
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        buffers.DetachFilterThread();
    });
    while (!attached)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    LogCapture log;
    const auto started = std::chrono::steady_clock::now();
    buffers.BeforeDomainReload();
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Two seconds of real time, however long each of the wait's sleeps takes
    // on a loaded machine (where counting them took several times as long):
    // the upper bound leaves room for the last sleep's overrun.
    EXPECT_GE(waited, 1.9);
    EXPECT_LT(waited, 10.0);
    EXPECT_TRUE(log.Contains("did not leave the managed domain")) << "the bounded wait says so";
    release = true;
    stuck.join();
    buffers.DidReloadDomain();
}

// The scripts hear of every restart of the sound system through
// AudioSettings.OnAudioConfigurationChanged: after a reset with the device
// unchanged, and after a frame that follows a change of the device list with
// the device changed.
TEST_F(AudioScriptBufferTest, ScriptsAreToldOfEachNewConfiguration)
{
    LoadTestScripts();
    ScriptingArguments none;
    InvokeGameInt("AudioConfigurationProbe", "Subscribe", none);
    const int before = InvokeGameInt("AudioConfigurationProbe", "Calls", none);
    TestAudioManager manager;
    EXPECT_EQ(InvokeGameInt("AudioConfigurationProbe", "Calls", none), before) << "bringing the system up is no change";
    manager->ShutdownReinitializeAndReload();
    EXPECT_EQ(InvokeGameInt("AudioConfigurationProbe", "Calls", none), before + 1);
    EXPECT_EQ(InvokeGameInt("AudioConfigurationProbe", "LastDeviceChanged", none), 0);

    LogCapture log;
    AudioManager::systemCallback(manager->GetFMODSystem(), FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr);
    EXPECT_EQ(InvokeGameInt("AudioConfigurationProbe", "Calls", none), before + 1) << "told at the end of the frame";
    manager->Update();
    EXPECT_EQ(InvokeGameInt("AudioConfigurationProbe", "Calls", none), before + 2);
    EXPECT_EQ(InvokeGameInt("AudioConfigurationProbe", "LastDeviceChanged", none), 1);
    manager->Update();
    EXPECT_EQ(InvokeGameInt("AudioConfigurationProbe", "Calls", none), before + 2) << "once per change";
}
