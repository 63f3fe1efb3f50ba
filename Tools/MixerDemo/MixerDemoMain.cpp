// vezod-mixer-demo: brings the sound system up as the player does, builds a
// mixer (groups Master, Music and Effects; a duck on Music fed by a send on
// Effects; an echo on Effects; the exposed parameter "MusicVolume"; snapshots
// "Calm" and "Busy"), plays a tone into Music and pulses into Effects, and
// runs a timed transition, an override of the exposed volume, a weighted mix
// and the end of both sources, printing the groups' meters on the way and the
// suspension of the idle mixer at the end. The mixer's time follows the
// output's DSP clock, at most 50 ms per update, so that a run through SDL's
// disk driver at full speed takes every step in order.
// Exit status: 0 when every step ran and the mixer suspended, 1 otherwise.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/mixer/AudioMixer.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Objects/GameManager.h"
#include "Tools/DataFolderBuilder/MixerConstantBuilder.h"
#include "Tools/DataFolderBuilder/ToolRuntime.h"

using namespace audio::mixer;

namespace
{
// The tool has no company or product names and no data folder.
class ToolApplicationFolderHost : public IApplicationFolderHost
{
public:
    std::string GetCompanyName() override { return std::string(); }
    std::string GetProductName() override { return std::string(); }
    std::string SelectDataFolder() override { return std::string(); }
};
// Static, because the engine is given its address and may ask it at any time until the program
// ends.
ToolApplicationFolderHost s_ApplicationFolderHost;

template<class T>
T* Make(int classID, const char* name)
{
    // The cast is not checked, so classID has to be the class of T.
    T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    object->SetName(name);
    return object;
}

// A unit played as a channel: a tone, or pulses of noise-like clicks.
struct Source
{
    FMOD::DSP* dsp = nullptr;
    FMOD::Channel* channel = nullptr;
    bool pulses = false;
    // Counts on from one callback to the next, so the wave has no jump where two blocks meet.
    uint64_t frame = 0;
    static FMOD_RESULT F_CALLBACK Read(FMOD_DSP_STATE* state, float*, float* out, unsigned int length, int, int channels)
    {
        void* data = nullptr;
        // The callback is a static function and finds its object through the user data that Start
        // stored. The Source must therefore stay at its address until Stop has released the unit.
        state->instance->getUserData(&data);
        Source* self = static_cast<Source*>(data);
        for (unsigned f = 0; f < length; ++f, ++self->frame)
        {
            // A pulse sounds for 2400 of every 12000 frames, which at 48 kHz is 50 ms four times a
            // second, with silence between. The tone is a 220 Hz sine at that rate.
            float value = self->pulses ? ((self->frame % 12000) < 2400 ? 0.5f * std::sin(0.9f * float(self->frame)) : 0.0f)
                                       : 0.4f * std::sin(2.0f * 3.14159265f * 220.0f * float(self->frame) / 48000.0f);
            // The samples are interleaved, and each channel of a frame gets the same value.
            for (int c = 0; c < channels; ++c)
                out[f * unsigned(channels) + unsigned(c)] = value;
        }
        return FMOD_OK;
    }
    bool Start(FMOD::System* system, FMOD::ChannelGroup* group)
    {
        FMOD_DSP_DESCRIPTION description{};
        std::snprintf(description.name, sizeof(description.name), "%s", pulses ? "Pulses" : "Tone");
        description.read = Read;
        description.userdata = this;
        // The steps run in this order and stop at the first failure. The channel starts unpaused
        // and is then moved into the mixer group.
        return system->createDSP(&description, &dsp) == FMOD_OK && system->playDSP(FMOD_CHANNEL_FREE, dsp, false, &channel) == FMOD_OK &&
               channel->setChannelGroup(group) == FMOD_OK;
    }
    void Stop()
    {
        // The pointer is cleared after the release, so a second call does nothing.
        if (dsp)
            dsp->release();
        dsp = nullptr;
    }
};
}

int main()
{
    StartEngineServicesForTools(false);
    SetApplicationFolderHost(&s_ApplicationFolderHost);
    AudioManager* manager = static_cast<AudioManager*>(Object::Produce(kAudioManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    manager->CheckConsistency();
    // The manager is entered in the context before it wakes, so code that looks it up there during
    // start-up finds it.
    SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    FMOD::System* system = manager->GetFMODSystem();
    if (!system)
    {
        std::fprintf(stderr, "vezod-mixer-demo: the sound system did not start\n");
        return 1;
    }
    // The default stays in place if the query does not deliver a rate; runUntil divides by this
    // value.
    int rate = 48000;
    system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);

    MixerConstantBuilder builder;
    // The builder hands back an index for everything added, and later calls refer to groups and
    // effects by it. -1 marks the group without a parent.
    int master = builder.AddGroup("Master", -1);
    int music = builder.AddGroup("Music", master, -3.0f);
    int effects = builder.AddGroup("Effects", master, -6.0f);
    int duck = builder.AddEffect(kEffectTypeDuckVolume, music, {-30.0f, 6.0f, 0.005f, 0.25f, 0.0f, 6.0f, 1.0f});
    float echoWet = -10.0f, sendLevel = 0.0f;
    int echo = builder.AddEffect(FMOD_DSP_TYPE_ECHO, effects, {180.0f, 0.45f, 0.0f, 1.0f, 1.0f}, &echoWet);
    int send = builder.AddEffect(kEffectTypeSend, effects, {}, &sendLevel);
    // Linked afterwards, because both effects must have their index first.
    builder.SetSendTarget(send, duck);
    builder.Expose("MusicVolume", builder.GroupVolumeSlot(music));
    builder.AddSnapshot("Calm");
    int busy = builder.AddSnapshot("Busy");
    // Only the values in which Busy differs are set here; Calm gets none of its own.
    builder.SetSnapshotValue(busy, builder.GroupVolumeSlot(music), -12.0f);
    builder.SetSnapshotValue(busy, builder.GroupVolumeSlot(effects), 0.0f);
    builder.SetSnapshotValue(busy, builder.EffectWetSlot(echo), -3.0f);
    builder.AddTransition(busy, builder.GroupVolumeSlot(music), 1);

    AudioMixer* mixer = Make<AudioMixer>(kAudioMixerClassID, "DemoMixer");
    const char* groupNames[] = {"Master", "Music", "Effects"};
    AudioMixerGroup* groups[3];
    // The loop counter serves as the builder's group index too, so groupNames must follow the
    // order of the AddGroup calls. The GUID is what ties each object to its group in the built
    // data.
    for (int g = 0; g < 3; ++g)
    {
        groups[g] = Make<AudioMixerGroup>(kAudioMixerGroupClassID, groupNames[g]);
        groups[g]->m_AudioMixer = mixer;
        groups[g]->m_GroupID = builder.GroupGUID(g);
        if (g > 0)
            groups[0]->m_Children.push_back(PPtr<AudioMixerGroup>(groups[g]));
    }
    AudioMixerSnapshot* snapshots[2] = {Make<AudioMixerSnapshot>(kAudioMixerSnapshotClassID, "Calm"),
                                        Make<AudioMixerSnapshot>(kAudioMixerSnapshotClassID, "Busy")};
    // The snapshots are added in the order the builder got them, Calm and then Busy.
    for (AudioMixerSnapshot* snapshot : snapshots)
    {
        snapshot->m_AudioMixer = mixer;
        mixer->m_Snapshots.push_back(PPtr<AudioMixerSnapshot>(snapshot));
    }
    mixer->m_MasterGroup = groups[0];
    mixer->m_StartSnapshot = snapshots[0];
    // The data is built with the mixer's own allocator, because the mixer keeps it from here on.
    mixer->SetMixerConstant(builder.Build(mixer->GetAllocator()));
    mixer->AwakeFromLoad(kDefaultAwakeFromLoad);
    if (!mixer->EnsureValidRuntime())
        return 1;

    Source tone, pulses;
    // Set before Start, which picks the unit's name by it, and before the callback can run.
    pulses.pulses = true;
    if (!tone.Start(system, mixer->GetFMODChannelGroup(builder.GroupGUID(music))) ||
        !pulses.Start(system, mixer->GetFMODChannelGroup(builder.GroupGUID(effects))))
        return 1;
    // Meters are read from the faders, which measure once asked to.
    for (uint32_t g = 0; g < 3; ++g)
        mixer->GetMixerMemory()->vuData[g].flags |= kChannelGroupMeasureLevels;

    uint64_t last = manager->GetRealDSPTime();
    double now = 0.0;
    auto runUntil = [&](double until) {
        while (now < until)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            uint64_t clock = manager->GetRealDSPTime();
            // Time missed beyond 50 ms is dropped, not caught up: a jump of 4800 frames at 48 kHz
            // is 0.1 s but moves the demo by 0.05 s. Hence now can fall behind the DSP clock, and
            // the steps below are timed by now.
            float elapsed = std::min(0.05f, float(double(clock - last) / double(rate)));
            last = clock;
            now += elapsed;
            manager->Update();
            mixer->Update(elapsed);
        }
    };
    auto meters = [&](const char* when) {
        std::printf("Mixer: %-26s", when);
        for (int g = 0; g < 3; ++g)
        {
            VUInfo info{};
            mixer->GetGroupVUInfo(builder.GroupGUID(g), false, &info);
            std::printf(" %s %6.1f dB", groupNames[g], double(info.level[8]));
        }
        float value = 0.0f;
        mixer->GetFloat("MusicVolume", &value);
        std::printf(", MusicVolume %.1f dB\n", double(value));
    };
    std::printf("Mixer: DemoMixer with %u groups, %u effects, %u snapshots at %d Hz\n", mixer->GetMixerConstant()->groupCount,
                mixer->GetMixerConstant()->effectCount, mixer->GetMixerConstant()->snapshotCount, rate);
    runUntil(1.0);
    meters("calm");
    mixer->TransitionToSnapshot(PPtr<AudioMixerSnapshot>(snapshots[1]), 1.0f);
    // The transition began at 1.0 s and takes 1 s, so this is its middle; by the next reading at
    // 2.5 s it has been over for half a second.
    runUntil(1.5);
    meters("half way to busy");
    runUntil(2.5);
    meters("busy");
    mixer->SetFloat("MusicVolume", 0.0f);
    runUntil(3.0);
    meters("music overridden to 0 dB");
    // Gives the parameter back to the snapshots, so that the weighted mix can move it again.
    mixer->ClearFloat("MusicVolume");
    dynamic_array<PPtr<AudioMixerSnapshot>> both(kMemTempAlloc);
    both.push_back(PPtr<AudioMixerSnapshot>(snapshots[0]));
    both.push_back(PPtr<AudioMixerSnapshot>(snapshots[1]));
    const float weights[2] = {0.5f, 0.5f};
    // Equal weights ask for the middle of the two snapshots. The change takes 0.5 s from 3.0 s, so
    // the reading at 3.75 s comes after its end.
    mixer->SetWeightedMix(both, weights, 0.5f);
    runUntil(3.75);
    meters("weighted mix 1:1");
    float duckOut[2] = {};
    GetFloatBuffer(*mixer->GetMixerConstant(), *mixer->GetMixerMemory(), builder.EffectGUID(duck), "", duckOut, 2);
    std::printf("Mixer: duck detector %.1f dB, gain %.1f dB\n", double(duckOut[0]), double(duckOut[1]));
    tone.Stop();
    pulses.Stop();
    double stopped = now;
    // The mixer has to be updated to notice the silence, so time runs on in steps of 0.05 s, for 5
    // s at most, until it suspends.
    while (!mixer->IsSuspended() && now < stopped + 5.0)
        runUntil(now + 0.05);
    bool suspended = mixer->IsSuspended();
    std::printf("Mixer: %s %.2f s after the sources stopped\n", suspended ? "suspended" : "still running", now - stopped);
    // The manager goes last because the sound system that the mixer's channel groups live in
    // belongs to it.
    for (AudioMixerSnapshot* snapshot : snapshots)
        DestroySingleObject(snapshot);
    DestroySingleObject(mixer);
    for (AudioMixerGroup* group : groups)
        DestroySingleObject(group);
    DestroySingleObject(manager);
    SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
    return suspended ? 0 : 1;
}
