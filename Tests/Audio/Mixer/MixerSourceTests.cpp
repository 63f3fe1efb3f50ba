// Sources with the mixer and the native effects: a source plays into its
// output mixer group (and wakes the mixer, as a one-shot does), a group's
// pitch changes what it plays, a resumed mixer wakes the mixers its output
// goes into, and a spatializer plug-in chosen in the settings takes over the
// source's distance attenuation.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>

#include "Runtime/Audio/AudioEffectInternal.h"
#include "Runtime/Audio/AudioPluginInterface.h"
#include "Runtime/Audio/mixer/AudioMixer.h"
#include "Runtime/Engine/Plugins/NativePlugins.h"
#include "Tests/Audio/Support/AudioSceneSupport.h"
#include "Tools/DataFolderBuilder/MixerConstantBuilder.h"

using namespace audio::mixer;

namespace
{
double Energy(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (float s : samples)
        sum += double(s) * double(s);
    return sum;
}

// The amplitude of a frequency in the left channel of stereo frames at 48 kHz.
double LeftAmplitude(const std::vector<float>& frames, double hertz)
{
    double re = 0.0, im = 0.0;
    const size_t count = frames.size() / 2;
    for (size_t i = 0; i < count; ++i)
    {
        const double phase = 2.0 * M_PI * hertz * double(i) / 48000.0;
        re += frames[i * 2] * std::cos(phase);
        im -= frames[i * 2] * std::sin(phase);
    }
    return 2.0 * std::sqrt(re * re + im * im) / double(count);
}

std::vector<float> Tone(size_t frames, double hertz)
{
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i)
        out[i] = float(0.5 * std::sin(2.0 * M_PI * hertz * double(i) / 48000.0));
    return out;
}

template<class T>
T* MakeAsset(int classID, const char* name)
{
    T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    object->SetName(name);
    return object;
}

// A mixer of a master group and an "Sfx" group at -6 dB (its pitch exposed as
// "SfxPitch"), suspended (nothing plays into it yet).
struct SfxMixer
{
    MixerConstantBuilder builder;
    AudioMixer* mixer = MakeAsset<AudioMixer>(kAudioMixerClassID, "SourceMixer");
    AudioMixerGroup* master = MakeAsset<AudioMixerGroup>(kAudioMixerGroupClassID, "Master");
    AudioMixerGroup* sfx = MakeAsset<AudioMixerGroup>(kAudioMixerGroupClassID, "Sfx");
    SfxMixer()
    {
        builder.AddGroup("Master", -1);
        builder.AddGroup("Sfx", 0, -6.0f);
        builder.AddSnapshot("A");
        builder.Expose("SfxPitch", builder.GroupPitchSlot(1));
        master->m_AudioMixer = mixer;
        master->m_GroupID = builder.GroupGUID(0);
        master->m_Children.push_back(PPtr<AudioMixerGroup>(sfx));
        sfx->m_AudioMixer = mixer;
        sfx->m_GroupID = builder.GroupGUID(1);
        mixer->m_MasterGroup = master;
        mixer->SetMixerConstant(builder.Build(mixer->GetAllocator()));
        mixer->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    ~SfxMixer()
    {
        DestroySingleObject(mixer);
        DestroySingleObject(master);
        DestroySingleObject(sfx);
    }
};

TEST(MixerSources, ASourcePlaysIntoItsOutputGroupAndWakesTheMixer)
{
    AudioScene scene;
    SfxMixer m;
    ASSERT_TRUE(m.mixer->EnsureValidRuntime());
    EXPECT_TRUE(m.mixer->IsSuspended());

    scene.MakeListener();
    const std::vector<float> signal = MakeTestSignal(48000, 1, 48000);
    AudioClip* clip = scene.MakeClip(signal, 1, 48000);
    AudioSource* direct = scene.MakeSource(Vector3f(0, 0, 0), clip);
    AudioSource* routed = scene.MakeSource(Vector3f(0, 0, 0), clip);
    direct->SetSpatialBlendMix(0.0f);
    routed->SetSpatialBlendMix(0.0f);
    routed->SetOutputAudioMixerGroup(m.sfx->GetInstanceID());
    routed->Play();
    EXPECT_FALSE(m.mixer->IsSuspended());
    ASSERT_NE(routed->GetWetGroup(), nullptr);
    FMOD::ChannelGroup* parent = nullptr;
    routed->GetWetGroup()->getParentGroup(&parent);
    EXPECT_EQ(parent, m.mixer->GetFMODChannelGroup(m.builder.GroupGUID(1)));
    scene.Frame();
    scene.Mix(2048);                            // the fader's first ramp
    const double routedEnergy = Energy(scene.Mix(8192));
    routed->Stop(true);
    direct->Play();
    scene.Frame();
    scene.Mix(2048);
    const double directEnergy = Energy(scene.Mix(8192));
    ASSERT_GT(directEnergy, 0.0);
    // -6 dB through the group's fader, as a power ratio.
    const double gain = DecibelsToGain(-6.0f);
    EXPECT_NEAR(routedEnergy / directEnergy, gain * gain, 0.02 * gain * gain);
    direct->Stop(true);
}

// A one-shot wakes the suspended mixer of its source's group as a play does:
// its very first block is heard, before any update of the manager.
TEST(MixerSources, AOneShotIntoASuspendedMixerIsHeardFromItsFirstBlock)
{
    AudioScene scene;
    SfxMixer m;
    ASSERT_TRUE(m.mixer->EnsureValidRuntime());
    scene.MakeListener();
    AudioClip* clip = scene.MakeClip(MakeTestSignal(48000, 1, 48000), 1, 48000);
    AudioSource* source = scene.MakeSource(Vector3f(0, 0, 0), clip);
    source->SetSpatialBlendMix(0.0f);
    source->SetOutputAudioMixerGroup(m.sfx->GetInstanceID());
    ASSERT_TRUE(m.mixer->IsSuspended());
    source->PlayOneShot(*clip, 1.0f);
    EXPECT_FALSE(m.mixer->IsSuspended());
    EXPECT_GT(Energy(scene.Mix(1024)), 0.0);
    source->Stop(true);
}

// A group's pitch changed on its own, its volume as it was, changes what the
// group plays: a 440 Hz tone through it sounds at 880 Hz.
TEST(MixerSources, AGroupsPitchAloneChangesWhatItPlays)
{
    AudioScene scene;
    SfxMixer m;
    ASSERT_TRUE(m.mixer->EnsureValidRuntime());
    scene.MakeListener();
    AudioSource* source = scene.MakeSource(Vector3f(0, 0, 0), scene.MakeClip(Tone(4 * 48000, 440.0), 1, 48000));
    source->SetSpatialBlendMix(0.0f);
    source->SetOutputAudioMixerGroup(m.sfx->GetInstanceID());
    source->Play();
    scene.Frame();
    scene.Mix(2048);  // the fader's first ramp
    const std::vector<float> before = scene.Mix(9600);
    const double level = LeftAmplitude(before, 440.0);
    ASSERT_GT(level, 0.05);
    EXPECT_LT(LeftAmplitude(before, 880.0), 0.01 * level);
    ASSERT_TRUE(m.mixer->SetFloat("SfxPitch", 2.0f));
    scene.Frame();
    scene.Mix(2048);
    const std::vector<float> after = scene.Mix(9600);
    EXPECT_NEAR(LeftAmplitude(after, 880.0), level, 0.02 * level);
    EXPECT_LT(LeftAmplitude(after, 440.0), 0.01 * level);
    source->Stop(true);
}

// Resuming a mixer wakes the mixers its output goes into, down the chain: a
// mixer whose output goes into a group of a second, which goes into a third.
// A mixer downstream wakes no mixer upstream.
TEST(MixerSources, ResumingAMixerWakesTheMixersItsOutputGoesInto)
{
    AudioScene scene;
    SfxMixer first, second, third;
    for (SfxMixer* m : {&first, &second, &third})
        ASSERT_TRUE(m->mixer->EnsureValidRuntime());
    first.mixer->SetOutputAudioMixerGroup(PPtr<AudioMixerGroup>(second.sfx));
    second.mixer->SetOutputAudioMixerGroup(PPtr<AudioMixerGroup>(third.sfx));
    for (SfxMixer* m : {&first, &second, &third})
        ASSERT_TRUE(m->mixer->IsSuspended());
    second.mixer->ResumeProcessing();
    EXPECT_TRUE(first.mixer->IsSuspended());
    EXPECT_FALSE(second.mixer->IsSuspended());
    EXPECT_FALSE(third.mixer->IsSuspended());
    SfxMixer lone;
    ASSERT_TRUE(lone.mixer->EnsureValidRuntime());
    first.mixer->ResumeProcessing();
    EXPECT_FALSE(first.mixer->IsSuspended());
    EXPECT_TRUE(lone.mixer->IsSuspended());
}

void ChooseTestSpatializer(AudioManager& manager) { manager.m_SpatializerPlugin = "Test Spatializer"; }

TEST(MixerSources, TheChosenSpatializerTakesOverTheDistanceAttenuation)
{
    static void* s_Kept = dlopen(VEZOD_TEST_AUDIO_PLUGIN, RTLD_NOW);
    ASSERT_NE(s_Kept, nullptr);
    VezodPluginFunctions functions;
    void* handle = dlopen(VEZOD_TEST_AUDIO_PLUGIN, RTLD_NOW);
    functions.getAudioEffectDefinitions =
        reinterpret_cast<VezodPluginFunctions::GetAudioEffectDefinitionsFunc>(dlsym(handle, "VezodGetAudioEffectDefinitions"));
    RegisterPlugin(handle, functions);
    {
        AudioScene scene(ChooseTestSpatializer);
        ASSERT_NE(scene.Manager().GetCurrentSpatializerDefinition(), nullptr);
        scene.MakeListener();
        AudioClip* clip = scene.MakeClip(MakeTestSignal(4800, 1, 48000), 1, 48000);
        AudioSource* source = scene.MakeSource(Vector3f(0, 0, 4), clip);
        const float plain = source->CalculateDistanceAttenuation();
        EXPECT_NEAR(plain, 0.25f, 1e-6f);           // min 1 over 4 m
        source->SetSpatialize(true);
        ASSERT_NE(source->GetSpatializerDSP(), nullptr);
        ASSERT_NE(source->GetSpatializerData(), nullptr);
        EXPECT_NEAR(source->CalculateDistanceAttenuation(), 0.125f, 1e-6f);   // the plug-in halves it
        source->SetSpatialBlendMix(0.75f);
        source->Play();
        scene.Frame();
        // The source fills the record: the source matrix carries its position.
        EXPECT_EQ(source->GetSpatializerData()->sourceMatrix[14], 4.0f);
        EXPECT_EQ(source->GetSpatializerData()->spatialBlend, 0.75f);
        source->SetSpatialize(false);
        EXPECT_EQ(source->GetSpatializerDSP(), nullptr);
        EXPECT_NEAR(source->CalculateDistanceAttenuation(), 0.25f, 1e-6f);
    }
    UnloadAllPlugins();
}
}
