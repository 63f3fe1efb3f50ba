// The mixer runtime and asset in the engine, on the not-real-time output: the
// graph's output against a reference of its units in double precision,
// snapshot transitions and their curves, weighted mixes, exposed parameters,
// mute and solo, group searches, suspension, and the asset's messages and
// routing rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/mixer/AudioMixer.h"
#include "Tests/Audio/Mixer/MixerTestSupport.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Player/Support/PlayerTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tools/DataFolderBuilder/AudioWriter.h"
#include "Tools/DataFolderBuilder/MixerConstantBuilder.h"
#include "External/FMOD/Units.h"

using namespace audio::mixer;

namespace
{
const float kNotSet = -std::numeric_limits<float>::infinity();

template<class T>
T* ProduceAsset(int classID, const char* name)
{
    T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    object->SetName(name);
    return object;
}

// A mixer asset with its group objects, made from a builder's constant.
struct TestMixer
{
    AudioMixer* mixer = nullptr;
    std::vector<AudioMixerGroup*> groups;
    std::vector<AudioMixerSnapshot*> snapshots;

    // The group objects' children follow parents (every group below the master
    // when none are given).
    TestMixer(const MixerConstantBuilder& builder, const std::vector<std::string>& groupNames, const std::vector<std::string>& snapshotNames,
              bool suspend = false, std::vector<int> parents = {})
    {
        mixer = ProduceAsset<AudioMixer>(kAudioMixerClassID, "TestMixer");
        mixer->m_EnableSuspend = suspend;
        for (size_t g = 0; g < groupNames.size(); ++g)
        {
            AudioMixerGroup* group = ProduceAsset<AudioMixerGroup>(kAudioMixerGroupClassID, groupNames[g].c_str());
            group->m_AudioMixer = mixer;
            group->m_GroupID = builder.GroupGUID(int(g));
            groups.push_back(group);
        }
        for (size_t g = 1; g < groups.size(); ++g)
            groups[parents.empty() ? 0 : size_t(parents[g])]->m_Children.push_back(PPtr<AudioMixerGroup>(groups[g]));
        mixer->m_MasterGroup = groups[0];
        for (const std::string& name : snapshotNames)
        {
            AudioMixerSnapshot* snapshot = ProduceAsset<AudioMixerSnapshot>(kAudioMixerSnapshotClassID, name.c_str());
            snapshot->m_AudioMixer = mixer;
            snapshots.push_back(snapshot);
            mixer->m_Snapshots.push_back(PPtr<AudioMixerSnapshot>(snapshot));
        }
        if (!snapshots.empty())
            mixer->m_StartSnapshot = snapshots[0];
        mixer->SetMixerConstant(builder.Build(mixer->GetAllocator()));
        mixer->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    ~TestMixer()
    {
        DestroySingleObject(mixer);
        for (AudioMixerGroup* group : groups)
            DestroySingleObject(group);
        for (AudioMixerSnapshot* snapshot : snapshots)
            DestroySingleObject(snapshot);
    }
    AudioMixerMemory& Memory() { return *mixer->GetMixerMemory(); }
    const AudioMixerConstant& Constant() { return *mixer->GetMixerConstant(); }
};

// A unit played as a channel that writes a signal of its own.
struct Generator
{
    FMOD::DSP* dsp = nullptr;
    FMOD::Channel* channel = nullptr;
    float (*signal)(uint64_t frame, int channel) = nullptr;
    uint64_t frame = 0;

    static FMOD_RESULT F_CALLBACK Read(FMOD_DSP_STATE* state, float*, float* out, unsigned int length, int, int channels)
    {
        void* data = nullptr;
        state->instance->getUserData(&data);
        Generator* self = static_cast<Generator*>(data);
        for (unsigned f = 0; f < length; ++f, ++self->frame)
            for (int c = 0; c < channels; ++c)
                out[f * unsigned(channels) + unsigned(c)] = self->signal(self->frame, c);
        return FMOD_OK;
    }
    Generator(FMOD::System* system, float (*s)(uint64_t, int), FMOD::ChannelGroup* group) : signal(s)
    {
        FMOD_DSP_DESCRIPTION description{};
        std::snprintf(description.name, sizeof(description.name), "%s", "Generator");
        description.read = Read;
        description.userdata = this;
        EXPECT_EQ(system->createDSP(&description, &dsp), FMOD_OK);
        EXPECT_EQ(system->playDSP(FMOD_CHANNEL_FREE, dsp, false, &channel), FMOD_OK);
        EXPECT_EQ(channel->setChannelGroup(group), FMOD_OK);
    }
    ~Generator() { dsp->release(); }
};

float MusicSignal(uint64_t frame, int channel) { return 0.3f * std::sin(0.02f * float(frame) + float(channel)); }
float EffectsSignal(uint64_t frame, int) { return ((frame / 40) % 2 ? 0.6f : -0.6f) * float((frame % 97) + 3) / 100.0f; }

// The graph below in double precision: Music [duck, VU fader], Effects
// [distortion and echo, each with a wet level, the echo after the distortion;
// the send into the duck; VU fader], Master [VU fader]. A dry path carries the
// output of the unit below the effect it goes round, so the echo's dry path
// carries the distortion's whole output.
struct GraphReference
{
    double musicGain = 0, effectsGain = 0, sendLevel = 0, duckLevel = 0;
    bool firstBlock = true;
    std::vector<double> side;
    static const size_t kEchoFrames = 480;    // 10 ms at 48 kHz
    std::vector<double> echoLine = std::vector<double>(kEchoFrames * 2, 0.0);
    size_t echoPosition = 0;

    void Block(uint64_t start, unsigned frames, std::vector<float>& out, float musicTarget, float effectsTarget, float distortionWet,
               float echoWet, float sendTarget, const DuckingData& duck, double rate)
    {
        const int channels = 2;
        const size_t n = size_t(frames) * channels;
        side.assign(n, 0.0);
        out.assign(n, 0.0f);
        std::vector<double> effects(n);
        double sendStep = (double(sendTarget) - sendLevel) / double(n);
        for (size_t k = 0; k < n; ++k)
        {
            const int c = int(k % channels);
            double x = EffectsSignal(start + k / channels, c);
            double distorted = 3.0 * x / (1.0 + 2.0 * std::fabs(x));
            double echoIn = double(distortionWet) * distorted + (1.0 - double(distortionWet)) * x;
            double& slot = echoLine[echoPosition * channels + size_t(c)];
            double delayed = slot;
            slot = echoIn + 0.5 * delayed;
            double echoed = echoIn + delayed;
            if (c == channels - 1 && ++echoPosition >= kEchoFrames)
                echoPosition = 0;
            double mixed = double(echoWet) * echoed + (1.0 - double(echoWet)) * distorted;
            side[k] += mixed * sendLevel;
            sendLevel += sendStep;
            effects[k] = mixed;
        }
        Fade(effects, effectsGain, effectsTarget, frames);
        // Music: the duck reads the side-chain, except in its first block, when the
        // buffer holds nothing from before (the clock shows no previous block).
        std::vector<double> music(n);
        auto coefficient = [](double samples) { return samples > 0 ? 1.0 - std::pow(double(0.009999990463256836f), 1.0 / samples) : 1.0; };
        double attack = coefficient(duck.attackTime * rate * channels), release = coefficient(duck.releaseTime * rate * channels);
        double thresholdFactor = std::pow(10.0, -0.1 * duck.threshold), kneeLow = std::pow(10.0, -0.1 * duck.knee), kneeHigh = 1.0 / kneeLow;
        double exponent = (1.0 / duck.ratio - 1.0) * 0.5, kneeScale = 0.025 * exponent / (duck.knee > 0 ? duck.knee : 1.0);
        double makeUp = std::pow(10.0, 0.05 * duck.makeUpGain);
        for (size_t k = 0; k < n; ++k)
        {
            double x = MusicSignal(start + k / channels, int(k % channels));
            double s = firstBlock ? 0.0 : side[k];
            double d = x + (s - x) * duck.sidechainMix;
            double p = d * d + double(1e-11f);
            duckLevel += (p - duckLevel) * (p > duckLevel ? attack : release) + 1e-16;
            double r = duckLevel * thresholdFactor, gain;
            if (r < kneeLow)
                gain = makeUp;
            else if (r < kneeHigh)
            {
                double e = 10.0 * std::log10(r) + duck.knee;
                gain = std::pow(10.0, kneeScale * e * e) * makeUp;
            }
            else
                gain = std::pow(r, exponent) * makeUp;
            music[k] = x * gain;
        }
        firstBlock = false;
        Fade(music, musicGain, musicTarget, frames);
        // The master group at 0 dB: its fader copies.
        for (size_t k = 0; k < n; ++k)
            out[k] = float(music[k] + effects[k]);
    }
    static void Fade(std::vector<double>& signal, double& gain, float target, unsigned frames)
    {
        if (std::fabs(double(target) - 1.0) < 0.001)
            return;
        double step = (double(target) - gain) / double(frames);
        for (unsigned f = 0; f < frames; ++f)
        {
            signal[f * 2] *= gain;
            signal[f * 2 + 1] *= gain;
            gain += step;
        }
    }
};

TEST(MixerRuntimeGraph, OutputMatchesTheReferenceOfItsUnits)
{
    TestAudioManager manager;
    MixerConstantBuilder builder;
    int master = builder.AddGroup("Master", -1, 0.0f);
    int music = builder.AddGroup("Music", master, -6.0f);
    int effects = builder.AddGroup("Effects", master, -3.0f);
    int duck = builder.AddEffect(kEffectTypeDuckVolume, music, {-20.0f, 4.0f, 0.01f, 0.1f, 0.0f, 6.0f, 1.0f});
    float wetDecibels = -6.0f, echoDecibels = -3.0f;
    int distortion = builder.AddEffect(FMOD_DSP_TYPE_DISTORTION, effects, {0.5f}, &wetDecibels);
    int echo = builder.AddEffect(FMOD_DSP_TYPE_ECHO, effects, {10.0f, 0.5f, 0.0f, 1.0f, 1.0f}, &echoDecibels);
    builder.SetPreviousEffect(echo, distortion);
    float sendDecibels = 0.0f;
    int send = builder.AddEffect(kEffectTypeSend, effects, {}, &sendDecibels);
    builder.SetSendTarget(send, duck);
    builder.AddSnapshot("Default");
    TestMixer mixer(builder, {"Master", "Music", "Effects"}, {"Default"});
    ASSERT_TRUE(mixer.mixer->EnsureValidRuntime());

    FMOD::System* system = manager->GetFMODSystem();
    Generator musicSource(system, MusicSignal, mixer.mixer->GetFMODChannelGroup(builder.GroupGUID(music)));
    Generator effectsSource(system, EffectsSignal, mixer.mixer->GetFMODChannelGroup(builder.GroupGUID(effects)));
    mixer.mixer->Update(0.0f);

    unsigned block = 0;
    system->getDSPBufferSize(&block, nullptr);
    const DuckingData duckParameters{0, 0, -20.0f, 4.0f, 0.01f, 0.1f, 0.0f, 6.0f, 1.0f};
    GraphReference reference;
    std::vector<float> out(block * 2), expected;
    double worst = 0.0;
    for (int b = 0; b < 24; ++b)
    {
        manager.Mix(block, out.data());
        reference.Block(uint64_t(b) * block, block, expected, DecibelsToGain(-6.0f), DecibelsToGain(-3.0f), DecibelsToGain(-6.0f),
                        DecibelsToGain(-3.0f), DecibelsToGain(0.0f), duckParameters, 48000.0);
        for (size_t k = 0; k < out.size(); ++k)
            worst = std::max(worst, std::fabs(double(out[k]) - double(expected[k])));
    }
    EXPECT_LT(worst, 1e-5);
    // The duck really ducks: the music's level falls under the send's signal.
    float buffer[2] = {};
    EXPECT_TRUE(GetFloatBuffer(mixer.Constant(), mixer.Memory(), builder.EffectGUID(duck), "", buffer, 2));
    EXPECT_LT(buffer[1], -1.0f);
}

TEST(MixerRuntimeSnapshots, TransitionCurvesWeightedMixesAndOverrides)
{
    TestAudioManager manager;
    MixerConstantBuilder builder;
    builder.AddGroup("Master", -1);
    uint32_t slots[6];
    for (uint32_t k = 0; k < 6; ++k)
        slots[k] = builder.AddSlot(0.0f);
    uint32_t steady = builder.AddSlot(5.0f);
    builder.AddSnapshot("Quiet");
    int loud = builder.AddSnapshot("Loud");
    for (uint32_t k = 0; k < 6; ++k)
    {
        builder.SetSnapshotValue(loud, slots[k], 8.0f);
        if (k > 0)
            builder.AddTransition(loud, slots[k], k);
    }
    builder.Expose("Steady", steady);
    TestMixer mixer(builder, {"Master"}, {"Quiet", "Loud"});
    ASSERT_TRUE(mixer.mixer->EnsureValidRuntime());
    AudioMixerMemory& memory = mixer.Memory();

    mixer.mixer->TransitionToSnapshot(PPtr<AudioMixerSnapshot>(mixer.snapshots[1]), 2.0f);
    mixer.mixer->Update(0.5f);   // t = 0.25
    const float t = 0.25f;
    const float expected[6] = {8.0f * t, 8.0f * (3 * t * t - 2 * t * t * t), 8.0f * t * t, 8.0f * std::sqrt(t), 8.0f, 0.0f};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(memory.currentValues[slots[k]], expected[k], 1e-5f) << "curve " << k;
    EXPECT_EQ(memory.currentValues[steady], 5.0f);
    mixer.mixer->Update(1.5f);   // done
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(memory.currentValues[slots[k]], 8.0f);

    // Time 0 lands at the next update; an unknown snapshot name goes to snapshot 0.
    mixer.mixer->TransitionToSnapshot(PPtr<AudioMixerSnapshot>(mixer.snapshots[0]), 0.0f);
    mixer.mixer->Update(0.0f);
    EXPECT_EQ(memory.currentValues[slots[0]], 0.0f);
    {
        LogCapture log;
        mixer.snapshots[0]->SetName("Renamed");
        mixer.mixer->TransitionToSnapshot(PPtr<AudioMixerSnapshot>(mixer.snapshots[0]), 0.0f);
        EXPECT_TRUE(log.Contains("Snapshot name does not exist: Renamed"));
        EXPECT_EQ(memory.snapshotIndex, 0);
        // A weighted mix naming it changes nothing.
        dynamic_array<PPtr<AudioMixerSnapshot>> both(kMemTempAlloc);
        both.push_back(PPtr<AudioMixerSnapshot>(mixer.snapshots[1]));
        both.push_back(PPtr<AudioMixerSnapshot>(mixer.snapshots[0]));
        const float weights[2] = {1.0f, 1.0f};
        log.Clear();
        mixer.mixer->SetWeightedMix(both, weights, 0.0f);
        EXPECT_TRUE(log.Contains("Snapshot name does not exist: Renamed"));
        EXPECT_FALSE(memory.weightedMixActive);
        mixer.snapshots[0]->SetName("Quiet");
    }

    // Weights are clamped at 0 and scaled to sum 1; none above 0 moves everything to 0.
    dynamic_array<PPtr<AudioMixerSnapshot>> both(kMemTempAlloc);
    both.push_back(PPtr<AudioMixerSnapshot>(mixer.snapshots[0]));
    both.push_back(PPtr<AudioMixerSnapshot>(mixer.snapshots[1]));
    const float weights[2] = {-3.0f, 2.0f};
    mixer.mixer->SetWeightedMix(both, weights, 0.0f);
    mixer.mixer->Update(0.0f);
    EXPECT_EQ(memory.currentValues[slots[0]], 8.0f);
    const float none[2] = {0.0f, -1.0f};
    mixer.mixer->SetWeightedMix(both, none, 1.0f);
    mixer.mixer->Update(1.0f);
    EXPECT_EQ(memory.currentValues[slots[0]], 0.0f);
    EXPECT_EQ(memory.currentValues[steady], 0.0f);

    // An exposed override holds until cleared; -inf behaves as cleared.
    mixer.mixer->SetCurrentSnapshot(PPtr<AudioMixerSnapshot>(mixer.snapshots[0]));
    EXPECT_TRUE(mixer.mixer->SetFloat("Steady", 3.0f));
    mixer.mixer->Update(0.0f);
    float value = 0.0f;
    EXPECT_TRUE(mixer.mixer->GetFloat("Steady", &value));
    EXPECT_EQ(value, 3.0f);
    EXPECT_TRUE(mixer.mixer->SetFloat("Steady", kNotSet));
    mixer.mixer->Update(0.0f);
    EXPECT_TRUE(mixer.mixer->GetFloat("Steady", &value));
    EXPECT_EQ(value, 5.0f);
    EXPECT_TRUE(mixer.mixer->SetFloat("Steady", 3.0f));
    EXPECT_TRUE(mixer.mixer->ClearFloat("Steady"));
    mixer.mixer->Update(0.0f);
    EXPECT_TRUE(mixer.mixer->GetFloat("Steady", &value));
    EXPECT_EQ(value, 5.0f);
    {
        LogCapture log;
        EXPECT_FALSE(mixer.mixer->SetFloat("Nope", 1.0f));
        EXPECT_FALSE(mixer.mixer->ClearFloat("Nope"));
        EXPECT_EQ(log.Entries().size(), 2u);
        EXPECT_TRUE(log.Contains("Exposed name does not exist: Nope"));
    }
    float values[1] = {0.0f};
    EXPECT_FALSE(CopyExposedParameterValues(mixer.Constant(), memory, values, 2));
    EXPECT_TRUE(CopyExposedParameterValues(mixer.Constant(), memory, values, 1));
    EXPECT_EQ(values[0], kNotSet);
}

TEST(MixerRuntimeGroups, SearchesPathsMuteSoloAndStartIndex)
{
    TestAudioManager manager;
    MixerConstantBuilder builder;
    int master = builder.AddGroup("Master", -1);
    int music = builder.AddGroup("Music", master);
    builder.AddGroup("Drums", music);
    builder.AddGroup("Voice", master);
    builder.AddSnapshot("A");
    builder.AddSnapshot("B");
    TestMixer mixer(builder, {"Master", "Music", "Drums", "Voice"}, {"A", "B"}, false, {-1, 0, 1, 0});
    ASSERT_TRUE(mixer.mixer->EnsureValidRuntime());
    const AudioMixerConstant& c = mixer.Constant();

    EXPECT_EQ(GetGroupPathFromGUID(c, builder.GroupGUID(2)), "/Master/Music/Drums");
    EXPECT_EQ(GetGroupNameFromGUID(c, builder.GroupGUID(3)), "Voice");
    EXPECT_EQ(GetGroupPathFromGUID(c, VezodGUID(1, 1, 1, 1)), "");
    std::vector<VezodGUID> found;
    GetGroupGUIDsContainingSubString(c, "", found);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[1], builder.GroupGUID(1));
    EXPECT_EQ(found[2], builder.GroupGUID(2));
    EXPECT_EQ(found[3], builder.GroupGUID(3));
    GetGroupGUIDsContainingSubString(c, "Music", found);
    EXPECT_EQ(found.size(), 2u);
    dynamic_array<PPtr<AudioMixerGroup>> groups(kMemTempAlloc);
    mixer.mixer->FindGroupsWithPartialPath("Mus", groups);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(static_cast<AudioMixerGroup*>(groups[0]), mixer.groups[1]);
    EXPECT_EQ(static_cast<AudioMixerGroup*>(groups[1]), mixer.groups[2]);
    // A child list that leads back to an ancestor is not followed again.
    mixer.groups[2]->m_Children.push_back(PPtr<AudioMixerGroup>(mixer.groups[1]));
    mixer.groups[3]->m_Children.push_back(PPtr<AudioMixerGroup>(mixer.groups[3]));
    mixer.mixer->FindGroupsWithPartialPath("", groups);
    EXPECT_EQ(groups.size(), 4u);
    // A child listed many times over is visited within the bound.
    for (int copies = 0; copies < 20; ++copies)
        mixer.groups[0]->m_Children.push_back(PPtr<AudioMixerGroup>(mixer.groups[1]));
    mixer.mixer->FindGroupsWithPartialPath("Drums", groups);
    EXPECT_LE(groups.size(), 16u);
    EXPECT_GE(groups.size(), 1u);

    // A muted group hands out the mute group, and again its own when unmuted.
    FMOD::ChannelGroup* own = FindChannelGroup(c, mixer.Memory(), builder.GroupGUID(1));
    SetResultingMuteState(c, mixer.Memory(), 1, true);
    EXPECT_EQ(FindChannelGroup(c, mixer.Memory(), builder.GroupGUID(1)), mixer.Memory().muteGroup);
    SetResultingMuteState(c, mixer.Memory(), 1, false);
    EXPECT_EQ(FindChannelGroup(c, mixer.Memory(), builder.GroupGUID(1)), own);

    // Start indices clamp into the snapshots.
    CountingAllocator allocator;
    AudioMixerConstant* copy = builder.Build(allocator);
    for (int start : {-1, 99})
    {
        AudioMixerMemory* memory = CreateAudioMixerMemory(*copy, manager->GetFMODSystem(), allocator, start, false);
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(memory->snapshotIndex, start < 0 ? 0 : 1);
        DestroyAudioMixerMemory(memory, *copy, manager->GetFMODSystem(), allocator);
    }
    DestroyAudioMixerConstant(copy, allocator);
    EXPECT_EQ(allocator.outstanding, 0);
}

TEST(MixerRuntimeGroups, SoloMutesEveryGroupOutsideTheSoloedBranch)
{
    TestAudioManager manager;
    MixerConstantBuilder builder;
    int master = builder.AddGroup("Master", -1);
    int music = builder.AddGroup("Music", master);
    int drums = builder.AddGroup("Drums", music);
    int voice = builder.AddGroup("Voice", master);
    builder.SetGroupFlags(music, false, true, false);
    builder.SetGroupFlags(voice, true, false, false);
    builder.AddSnapshot("A");
    TestMixer mixer(builder, {"Master", "Music", "Drums", "Voice"}, {"A"});
    ASSERT_TRUE(mixer.mixer->EnsureValidRuntime());
    const uint8_t* muted = mixer.Memory().groupMuted;
    EXPECT_EQ(muted[master], 1);   // above the solo: muted
    EXPECT_EQ(muted[music], 0);
    EXPECT_EQ(muted[drums], 0);    // below the solo
    EXPECT_EQ(muted[voice], 1);
}

float Tone(uint64_t frame, int) { return 0.5f * std::sin(0.05f * float(frame)); }

TEST(MixerRuntimeSuspension, SuspendsAfterASecondOfSilenceAndResumesWhenSomethingPlays)
{
    TestAudioManager manager;
    MixerConstantBuilder builder;
    int master = builder.AddGroup("Master", -1);
    builder.AddSnapshot("A");
    TestMixer mixer(builder, {"Master"}, {"A"}, true);
    ASSERT_TRUE(mixer.mixer->EnsureValidRuntime());
    // Nothing plays at creation: suspended at once.
    EXPECT_TRUE(mixer.mixer->IsSuspended());
    VUInfo info{};
    ASSERT_EQ(mixer.mixer->GetGroupVUInfo(builder.GroupGUID(master), false, &info), 2);
    for (int k = 0; k < 9; ++k)
        EXPECT_TRUE(info.level[k] == -80.0f && info.peak[k] == -80.0f);

    FMOD::System* system = manager->GetFMODSystem();
    unsigned block = 0;
    system->getDSPBufferSize(&block, nullptr);
    auto run = [&](double seconds) {
        for (double t = 0; t < seconds; t += double(block) / 48000.0)
        {
            manager.Mix(block);
            mixer.mixer->Update(float(block) / 48000.0f);
        }
    };
    {
        Generator tone(system, Tone, mixer.mixer->GetFMODChannelGroup(builder.GroupGUID(master)));
        mixer.mixer->Update(0.0f);
        EXPECT_FALSE(mixer.mixer->IsSuspended());
        run(0.25);
        EXPECT_FALSE(mixer.mixer->IsSuspended());
        ASSERT_EQ(mixer.mixer->GetGroupVUInfo(builder.GroupGUID(master), false, &info), 2);
    }
    // The countdown from the resume (a second of samples) runs out first; then
    // the level must fall under -80 dB.
    run(0.6);
    EXPECT_FALSE(mixer.mixer->IsSuspended());
    run(1.0);
    EXPECT_TRUE(mixer.mixer->IsSuspended());
    // Waking a suspended mixer, then asking again while it runs, which restarts
    // the second of samples that must pass before the next suspension.
    mixer.mixer->ResumeProcessing();
    EXPECT_FALSE(mixer.mixer->IsSuspended());
    mixer.mixer->ResumeProcessing();
    EXPECT_EQ(mixer.Memory().vuData[0].suspendCountdown, 48000);
}

TEST(MixerAsset, RoutingRulesCyclesAndDependentCleanup)
{
    TestAudioManager manager;
    MixerConstantBuilder first, second;
    first.AddGroup("Master", -1);
    first.AddGroup("Bus", 0);
    first.AddSnapshot("A");
    second.AddGroup("Master", -1);
    second.AddSnapshot("A");
    second.SetGroupGUID(0, VezodGUID(7, 7, 7, 7));
    TestMixer a(first, {"Master", "Bus"}, {"A"});
    TestMixer b(second, {"Master"}, {"A"});
    b.groups[0]->m_GroupID = VezodGUID(7, 7, 7, 7);
    ASSERT_TRUE(a.mixer->EnsureValidRuntime());
    ASSERT_TRUE(b.mixer->EnsureValidRuntime());

    // b plays into a's bus.
    b.mixer->SetOutputAudioMixerGroup(PPtr<AudioMixerGroup>(a.groups[1]));
    FMOD::ChannelGroup* parent = nullptr;
    b.Memory().channelGroups[0]->getParentGroup(&parent);
    EXPECT_EQ(parent, a.Memory().channelGroups[1]);
    // a into b's master would close a cycle: refused, nothing changes.
    {
        LogCapture log;
        a.mixer->SetOutputAudioMixerGroup(PPtr<AudioMixerGroup>(b.groups[0]));
        EXPECT_TRUE(log.Contains("Cannot set Output Mixer for AudioMixer: TestMixer, creates curcular routing."));
        EXPECT_EQ(a.mixer->m_OutputGroup.GetInstanceID(), 0);
    }
    a.Memory().channelGroups[0]->getParentGroup(&parent);
    EXPECT_EQ(parent, manager->GetChannelGroup_FX_UseVolume());
    // A stored cycle among other mixers ends the walks.
    a.mixer->m_OutputGroup = b.groups[0];
    AudioMixer* outsider = ProduceAsset<AudioMixer>(kAudioMixerClassID, "Outsider");
    EXPECT_FALSE(AudioMixer::CheckForCyclicReferences(outsider, a.groups[0]));
    DestroySingleObject(outsider);
    a.mixer->ResumeProcessing();
    a.mixer->m_OutputGroup = PPtr<AudioMixerGroup>();

    // Cleaning up a cleans up b, which then has no runtime to rebuild from.
    a.mixer->Cleanup();
    EXPECT_EQ(b.mixer->GetMixerMemory(), nullptr);
    EXPECT_EQ(b.mixer->GetMixerConstant(), nullptr);
    LogCapture log;
    b.mixer->Update(0.0f);
    EXPECT_TRUE(log.Contains("Mixer is not initialized"));
}

TEST(MixerAsset, DisabledAudioAnswersNeutrallyWithoutMessages)
{
    TestAudioManager manager([](AudioManager& m) { m.m_DisableAudio = true; });
    MixerConstantBuilder builder;
    builder.AddGroup("Master", -1);
    builder.Expose("V", builder.GroupVolumeSlot(0));
    builder.AddSnapshot("A");
    LogCapture log;
    TestMixer mixer(builder, {"Master"}, {"A"}, true);
    float value = 1.0f;
    EXPECT_FALSE(mixer.mixer->SetFloat("V", 0.0f));
    EXPECT_FALSE(mixer.mixer->ClearFloat("V"));
    EXPECT_FALSE(mixer.mixer->GetFloat("V", &value));
    EXPECT_EQ(mixer.mixer->GetFMODChannelGroup(builder.GroupGUID(0)), nullptr);
    EXPECT_TRUE(mixer.mixer->IsSuspended());
    mixer.mixer->Update(0.1f);
    EXPECT_TRUE(log.Entries().empty());
}

TEST(MixerAsset, InvalidConstantIsRefusedWithOneLine)
{
    TestAudioManager manager;
    MixerConstantBuilder builder;
    builder.AddGroup("Master", -1);
    builder.AddSnapshot("A");
    LogCapture log;
    TestMixer mixer(builder, {"Master"}, {"A"});
    AudioMixerConstant* c = const_cast<AudioMixerConstant*>(mixer.mixer->GetMixerConstant());
    c->groups[0].volumeIndex = 1234;
    EXPECT_FALSE(mixer.mixer->EnsureValidRuntime());
    EXPECT_FALSE(mixer.mixer->EnsureValidRuntime());
    size_t refusals = 0;
    for (const CapturedLog& entry : log.Entries())
        refusals += entry.message.find("is invalid") != std::string::npos;
    EXPECT_EQ(refusals, 1u);
    c->groups[0].volumeIndex = 0;
}
}

namespace
{
TEST(MixerAsset, BuilderStatementsMakeAMixerWhoseStoredFormReadsBack)
{
    TestAudioManager manager;
    AudioDescription description;
    const char* statements[] = {"mixer Demo threshold -60", "mixer-group Demo Music volume -3", "mixer-group Demo Fx parent Music",
                                "mixer-duck Demo Music", "mixer-send Demo Fx Music level -6", "mixer-echo Demo Fx delay 100 wet -12",
                                "mixer-snapshot Demo Day", "mixer-snapshot Demo Night start Music -20 echo Fx -3"};
    for (const char* line : statements)
    {
        std::istringstream words(line);
        std::string statement, error;
        words >> statement;
        ASSERT_TRUE(IsAudioStatement(statement));
        ASSERT_TRUE(ParseAudioStatement(statement, words, "", [](const std::string&) { return true; }, description, error)) << error;
    }
    std::string error;
    std::istringstream bad("Demo Nowhere");
    EXPECT_FALSE(ParseAudioStatement("mixer-echo", bad, "", [](const std::string&) { return true; }, description, error));

    std::vector<int> groupIDs;
    std::vector<Object*> made = MakeMixerObjects(description.mixers[0], [] { return 0; }, groupIDs, error);
    ASSERT_EQ(made.size(), 1u + 3u + 2u) << error;
    AudioMixer* mixer = static_cast<AudioMixer*>(made[0]);
    StoredObject stored = StoreObject(*mixer);

    AudioMixer* read = ProduceAsset<AudioMixer>(kAudioMixerClassID, "");
    ASSERT_TRUE(ReadStreamed(*read, stored.bytes));
    const AudioMixerConstant& c = *read->GetMixerConstant();
    std::string reason;
    EXPECT_TRUE(ValidateAudioMixerConstant(c, reason)) << reason;
    EXPECT_EQ(read->m_SuspendThreshold, -60.0f);
    ASSERT_EQ(c.groupCount, 3u);
    EXPECT_EQ(c.groups[2].parentConstantIndex, 1);
    ASSERT_EQ(c.effectCount, 3u);
    EXPECT_EQ(c.effects[1].sendTargetEffectIndex, 0u);
    EXPECT_EQ(c.effects[2].type, int(FMOD_DSP_TYPE_ECHO));
    EXPECT_EQ(c.numSideChainBuffers, 1u);
    ASSERT_EQ(c.snapshotCount, 2u);
    EXPECT_EQ(c.snapshots[1].nameHash, MixerNameHash("Night"));
    EXPECT_EQ(c.snapshots[1].values[c.groups[1].volumeIndex], -20.0f);
    EXPECT_EQ(c.snapshots[0].values[c.groups[1].volumeIndex], -3.0f);
    EXPECT_EQ(c.snapshots[1].values[c.effects[2].wetMixLevelIndex], -3.0f);
    EXPECT_EQ(read->m_StartSnapshot.GetInstanceID(), mixer->m_Snapshots[1].GetInstanceID());
    // The tolerant reader sees the same.
    AudioMixer* tolerant = ProduceAsset<AudioMixer>(kAudioMixerClassID, "");
    ASSERT_TRUE(ReadTolerantly(*tolerant, stored));
    EXPECT_EQ(tolerant->GetMixerConstant()->effects[2].parameterCount, 5u);
    EXPECT_EQ(tolerant->GetMixerConstant()->snapshots[1].values[c.groups[1].volumeIndex], -20.0f);
    // Reading again replaces the constant (and the runtime built from it) whole.
    ASSERT_TRUE(read->EnsureValidRuntime());
    ASSERT_TRUE(ReadStreamed(*read, stored.bytes));
    EXPECT_EQ(read->GetMixerMemory(), nullptr);
    EXPECT_EQ(read->GetMixerConstant()->effects[2].parameterCount, 5u);
    ASSERT_TRUE(read->EnsureValidRuntime());
    DestroySingleObject(tolerant);
    DestroySingleObject(read);
    for (Object* object : made)
        DestroySingleObject(object);
}

// What a script or a snapshot sets reaches the units as it always has: a value
// that changes is pushed (clamped into the unit's range), one that stays is not
// pushed again, an override of NaN or -inf gives the snapshot's value back, a
// snapshot's NaN leaves a unit parameter and a pitch as they were and silences a
// volume, and each holds at the units' next block.
TEST(MixerRuntimePushes, ValuesThatChangeStayGoNaNOrOutOfRangeReachTheUnitsNextBlock)
{
    TestAudioManager manager;
    MixerConstantBuilder builder;
    builder.AddGroup("Master", -1);
    // Slots nothing reads put the child's volume and pitch among the first
    // sixteen values and its effects' values after them, where the update's
    // passes over four or sixteen values at a time leave the rest one by one.
    for (int k = 0; k < 12; ++k)
        builder.AddSlot(float(k));
    int child = builder.AddGroup("Child", 0, -3.0f, 1.0f);
    int lowpass = builder.AddEffect(FMOD_DSP_TYPE_LOWPASS, child, {5000.0f, 1.0f});
    float wet = -6.0f;
    int echo = builder.AddEffect(FMOD_DSP_TYPE_ECHO, child, {200.0f, 0.3f, 0.0f, 1.0f, 1.0f}, &wet);
    builder.AddSnapshot("Default");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int broken = builder.AddSnapshot("Broken");
    const uint32_t volumeSlot = 14, pitchSlot = 15, cutoffSlot = 16, wetSlot = 18, delaySlot = 19;
    for (uint32_t slot : {volumeSlot, pitchSlot, cutoffSlot, wetSlot, delaySlot})
        builder.SetSnapshotValue(broken, slot, nan);
    // Slots in the order the builder hands them out: two per group, then the
    // low-pass's two, the echo's wet level and its five.
    builder.Expose("Volume", volumeSlot);
    builder.Expose("Pitch", pitchSlot);
    builder.Expose("Cutoff", cutoffSlot);
    builder.Expose("Wet", wetSlot);
    builder.Expose("Delay", delaySlot);
    TestMixer mixer(builder, {"Master", "Child"}, {"Default", "Broken"});
    ASSERT_TRUE(mixer.mixer->EnsureValidRuntime());
    const AudioMixerConstant& constant = mixer.Constant();
    AudioMixerMemory& memory = mixer.Memory();
    ASSERT_EQ(constant.groups[child].volumeIndex, volumeSlot);
    ASSERT_EQ(constant.groups[child].pitchIndex, pitchSlot);
    ASSERT_EQ(constant.effects[lowpass].parameterIndices[0], cutoffSlot);
    ASSERT_EQ(constant.effects[echo].wetMixLevelIndex, wetSlot);
    ASSERT_EQ(constant.effects[echo].parameterIndices[0], delaySlot);
    FMOD::ChannelGroup* group = memory.channelGroups[child];
    EffectMemory& lowpassUnit = memory.effects[lowpass];
    EffectMemory& echoUnit = memory.effects[echo];
    ASSERT_TRUE(group && lowpassUnit.dsp && echoUnit.dsp && echoUnit.wetConnection && echoUnit.dryConnection);

    // What the units hold, worked out on their own: a unit parameter and a
    // pitch refuse NaN and clamp the rest, a volume in decibels becomes a gain.
    auto range = [](FMOD::DSP* dsp, int index) {
        float low = 0.0f, high = 0.0f;
        dsp->getParameterInfo(index, nullptr, nullptr, nullptr, 0, &low, &high);
        return std::make_pair(low, high);
    };
    const auto cutoffRange = range(lowpassUnit.dsp, 0), delayRange = range(echoUnit.dsp, 0);
    auto held = [](float before, float value, std::pair<float, float> limits) {
        return std::isnan(value) ? before : std::min(std::max(value, limits.first), limits.second);
    };
    float volume = -3.0f, pitch = 1.0f, cutoff = 5000.0f, wetLevel = -6.0f, delay = 200.0f;
    const float snapshotValues[2][5] = {{-3.0f, 1.0f, 5000.0f, -6.0f, 200.0f}, {nan, nan, nan, nan, nan}};
    const float inf = std::numeric_limits<float>::infinity();
    struct Step
    {
        const char* what;
        int snapshot;
        float volume, pitch, cutoff, wet, delay;
    };
    const Step steps[] = {
        {"every value changes", 0, -12.0f, 1.5f, 800.0f, -3.0f, 350.0f},
        {"every value stays", 0, -12.0f, 1.5f, 800.0f, -3.0f, 350.0f},
        {"overrides of NaN: the snapshot's values", 0, nan, nan, nan, nan, nan},
        {"back from NaN to the values before it", 0, -12.0f, 1.5f, 800.0f, -3.0f, 350.0f},
        {"above every range", 0, 40.0f, 50.0f, 1e9f, 30.0f, 1e7f},
        {"further above: the clamped values stay", 0, 41.0f, 60.0f, 2e9f, 31.0f, 2e7f},
        {"below every range", 0, -200.0f, -5.0f, -1e9f, -200.0f, -1.0f},
        {"infinities where a unit clamps or refuses them", 0, -200.0f, inf, inf, -200.0f, inf},
        {"one value changes, the rest stay", 0, -200.0f, 0.5f, inf, -200.0f, inf},
        {"cleared overrides: the snapshot's values come back", 0, -inf, -inf, -inf, -inf, -inf},
        {"inside the ranges", 0, -1.0f, 2.0f, 1234.5f, -0.5f, 777.0f},
        {"a snapshot of NaN under the overrides", 1, -1.0f, 2.0f, 1234.5f, -0.5f, 777.0f},
        {"a snapshot of NaN reaches the units", 1, -inf, -inf, -inf, -inf, -inf},
        {"and stays NaN", 1, -inf, -inf, -inf, -inf, -inf},
        {"one override over the NaN", 1, -inf, -inf, 3000.0f, -inf, -inf},
        // A transition ends on its snapshot's values, whatever it started
        // from: a NaN or an infinite value left by the last snapshot or an
        // override would otherwise stay NaN in the blend for good.
        {"back to the default snapshot from the NaN", 0, -inf, -inf, -inf, -inf, -inf},
        {"the NaN snapshot under infinite overrides", 1, -inf, inf, -inf, -inf, inf},
        {"back to the default snapshot from the infinities", 0, -inf, -inf, -inf, -inf, -inf},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        EXPECT_TRUE(mixer.mixer->SetFloat("Volume", step.volume));
        EXPECT_TRUE(mixer.mixer->SetFloat("Pitch", step.pitch));
        EXPECT_TRUE(mixer.mixer->SetFloat("Cutoff", step.cutoff));
        EXPECT_TRUE(mixer.mixer->SetFloat("Wet", step.wet));
        EXPECT_TRUE(mixer.mixer->SetFloat("Delay", step.delay));
        if (step.snapshot != memory.snapshotIndex)
            mixer.mixer->TransitionToSnapshot(PPtr<AudioMixerSnapshot>(mixer.snapshots[size_t(step.snapshot)]), 0.0f);
        mixer.mixer->Update(0.016f);
        // An override of -inf (the "not set" mark) or NaN leaves the snapshot's value.
        const float* fallback = snapshotValues[step.snapshot];
        auto live = [inf](float override, float snapshotValue) { return override > -inf ? override : snapshotValue; };
        volume = live(step.volume, fallback[0]);
        const float pitchValue = live(step.pitch, fallback[1]);
        pitch = std::isfinite(pitchValue) ? std::min(std::max(pitchValue, 0.0f), 10.0f) : pitch;
        cutoff = held(cutoff, live(step.cutoff, fallback[2]), cutoffRange);
        wetLevel = live(step.wet, fallback[3]);
        delay = held(delay, live(step.delay, fallback[4]), delayRange);
        const float gain = DecibelsToGain(volume), wetGain = DecibelsToGain(wetLevel);

        unsigned block = 0;
        manager->GetFMODSystem()->getDSPBufferSize(&block, nullptr);
        std::vector<float> out(size_t(block) * 2);
        manager.Mix(block, out.data());

        float value = 0.0f;
        EXPECT_EQ(LoadShared(memory.vuData[child].targetGain), gain);
        ASSERT_EQ(group->getAudibilityFactor(&value), FMOD_OK);
        EXPECT_EQ(value, std::min(gain, 1000.0f));
        ASSERT_EQ(group->getPitch(&value), FMOD_OK);
        EXPECT_EQ(value, pitch);
        ASSERT_EQ(lowpassUnit.dsp->getParameter(0, &value, nullptr, 0), FMOD_OK);
        EXPECT_EQ(value, cutoff);
        ASSERT_EQ(lowpassUnit.dsp->getParameter(1, &value, nullptr, 0), FMOD_OK);
        EXPECT_EQ(value, 1.0f);
        ASSERT_EQ(echoUnit.dsp->getParameter(0, &value, nullptr, 0), FMOD_OK);
        EXPECT_EQ(value, delay);
        EXPECT_EQ(LoadShared(echoUnit.level), wetGain);
        ASSERT_EQ(echoUnit.wetConnection->getMix(&value), FMOD_OK);
        EXPECT_EQ(value, wetGain);
        ASSERT_EQ(echoUnit.dryConnection->getMix(&value), FMOD_OK);
        EXPECT_EQ(value, 1.0f - wetGain);
    }
}
// Several parameters of one unit that change in one update reach it as single
// calls of the same values would, whether they lie in consecutive slots (and
// go to the unit as they lie when all of them changed) or not, for units of
// up to eight parameters and more, with NaN, values out of range, infinities
// and -0 among them; checked at the units' next block against units of the
// same type set one call per value.
TEST(MixerRuntimePushes, SeveralParametersOfAUnitChangingInOneUpdateAreSetAsSingleCallsWould)
{
    TestAudioManager manager;
    FMOD::System* system = manager->GetFMODSystem();
    MixerConstantBuilder builder;
    builder.AddGroup("Master", -1);
    const int child = builder.AddGroup("Child", 0);
    const int inOrder = builder.AddEffect(FMOD_DSP_TYPE_ECHO, child, {200.0f, 0.3f, 0.0f, 1.0f, 1.0f});
    const int reversed = builder.AddEffect(FMOD_DSP_TYPE_ECHO, child, {300.0f, 0.4f, 1.0f, 0.9f, 0.8f});
    const int lowpass = builder.AddEffect(FMOD_DSP_TYPE_LOWPASS, 0, {5000.0f, 1.0f});
    const int reverb = builder.AddEffect(FMOD_DSP_TYPE_SFXREVERB, 0,
                                         {0.0f, -1000.0f, -100.0f, 1.5f, 0.8f, -2000.0f, 0.01f, 0.0f, 0.02f, 100.0f, 100.0f, 5000.0f, 0.0f, 250.0f});
    const int units[] = {inOrder, reversed, lowpass, reverb};
    const int parameterCounts[] = {5, 5, 2, 14};
    const int kUnits = 4;
    builder.AddSnapshot("Default");
    const int broken = builder.AddSnapshot("Broken");
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Every parameter is exposed but the reverb's, of which only its decay time is.
    for (int u = 0; u < kUnits; ++u)
        for (int k = 0; k < parameterCounts[u]; ++k)
        {
            builder.SetSnapshotValue(broken, builder.EffectParameterSlot(units[u], k), nan);
            if (units[u] != reverb || k == FMOD::kReverbDecayTime)
                builder.Expose("P" + std::to_string(u) + "-" + std::to_string(k), builder.EffectParameterSlot(units[u], k));
        }
    CountingAllocator allocator;
    AudioMixerConstant* constant = builder.Build(allocator);
    ASSERT_NE(constant, nullptr);
    // The second echo reads its parameters from its slots in reverse.
    uint32_t* slots = constant->effects[reversed].parameterIndices.Get();
    std::reverse(slots, slots + 5);
    AudioMixerMemory* memory = CreateAudioMixerMemory(*constant, system, allocator, 0, false);
    ASSERT_NE(memory, nullptr);
    // Both ways of handing a unit its values are taken.
    EXPECT_NE(memory->effects[inOrder].firstParameterSlot, kNoIndex);
    EXPECT_EQ(memory->effects[reversed].firstParameterSlot, kNoIndex);

    FMOD::DSP* mixed[kUnits] = {};
    FMOD::DSP* reference[kUnits] = {};
    for (int u = 0; u < kUnits; ++u)
    {
        mixed[u] = memory->effects[units[u]].dsp;
        ASSERT_NE(mixed[u], nullptr);
        FMOD_DSP_TYPE type = FMOD_DSP_TYPE_UNKNOWN;
        mixed[u]->getType(&type);
        ASSERT_EQ(system->createDSPByType(type, &reference[u]), FMOD_OK);
    }
    // What single calls leave: every value the update works out, one call each
    // (one that stays sets the value the unit already holds).
    auto setReferences = [&] {
        for (int u = 0; u < kUnits; ++u)
            for (int k = 0; k < parameterCounts[u]; ++k)
                reference[u]->setParameter(k, memory->currentValues[constant->effects[units[u]].parameterIndices[k]]);
    };
    setReferences();

    const float K = kNotSet;  // no override: the snapshot's value
    struct Step
    {
        const char* what;
        int snapshot;
        // The in-order echo's five, the reversed echo's five, the low-pass's
        // two, the reverb's decay time.
        float overrides[13];
    };
    const Step steps[] = {
        {"the reverb's decay time alone changes", 0, {K, K, K, K, K, K, K, K, K, K, K, K, 3.0f}},
        {"every parameter changes, in range", 0, {40.0f, 0.25f, 2.0f, 0.6f, 0.3f, 60.0f, 0.5f, 1.0f, 0.2f, 0.9f, 900.0f, 2.0f, 2.0f}},
        {"every parameter changes, NaN and values out of range among them", broken,
         {1e6f, K, -3.0f, 0.7f, 2.0f, K, -1.0f, 20.0f, K, 0.1f, 30000.0f, K, 1e9f}},
        {"two of a unit's change, one to NaN, the rest stay", broken, {1e6f, K, -3.0f, 0.8f, 2.0f, 5.0f, -1.0f, 20.0f, K, 0.1f, 30000.0f, 3.0f, 1e9f}},
        {"every parameter set, NaN no more", broken, {11.0f, 0.5f, -3.0f, 0.8f, 2.0f, 5.0f, -1.0f, 20.0f, 0.5f, 0.1f, 30000.0f, 3.0f, -5.0f}},
        {"nothing changes", broken, {11.0f, 0.5f, -3.0f, 0.8f, 2.0f, 5.0f, -1.0f, 20.0f, 0.5f, 0.1f, 30000.0f, 3.0f, -5.0f}},
        {"infinities, and -0 at bounds of 0", 0, {inf, -0.0f, 1e30f, -0.0f, inf, inf, -0.0f, -0.0f, inf, -0.0f, inf, inf, inf}},
        {"one of a unit's changes", 0, {inf, -0.0f, 1e30f, -0.0f, 0.5f, inf, -0.0f, -0.0f, inf, -0.0f, inf, 4.0f, inf}},
        {"the snapshot's values back", 0, {K, K, K, K, K, K, K, K, K, K, K, K, K}},
    };
    unsigned block = 0;
    system->getDSPBufferSize(&block, nullptr);
    std::vector<float> out(size_t(block) * 8);
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        for (int p = 0; p < 13; ++p)
            SetExposedProperty(*memory, p, step.overrides[p]);
        if (step.snapshot != memory->snapshotIndex)
            TransitionToSnapshot(*memory, step.snapshot, 0.0f);
        UpdateAudioMixerMemory(*constant, *memory, 0.016f, system, 0.0f);
        setReferences();
        manager.Mix(block, out.data());
        for (int u = 0; u < kUnits; ++u)
            for (int k = 0; k < parameterCounts[u]; ++k)
            {
                SCOPED_TRACE(testing::Message() << "unit " << u << ", parameter " << k);
                float got = 0.0f, wanted = 0.0f;
                ASSERT_EQ(mixed[u]->getParameter(k, &got, nullptr, 0), FMOD_OK);
                ASSERT_EQ(reference[u]->getParameter(k, &wanted, nullptr, 0), FMOD_OK);
                EXPECT_EQ(std::memcmp(&got, &wanted, sizeof(float)), 0) << got << " against " << wanted;
            }
    }
    for (FMOD::DSP* unit : reference)
        unit->release();
    DestroyAudioMixerMemory(memory, *constant, system, allocator);
    DestroyAudioMixerConstant(constant, allocator);
    EXPECT_EQ(allocator.outstanding, 0);
}
}
