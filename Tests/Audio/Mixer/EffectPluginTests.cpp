// The native effect wrapper with a real plug-in library: the scan of the
// loaded plug-ins, descriptions from definitions, built-in types and unit
// descriptions, the seven callbacks (parameters, results, side-chain clearing
// after a gap in the clock), spatializer records, the master unit behind the
// wrapper, and plug-in effects inside a mixer.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <vector>

#include "Runtime/Audio/AudioEffectInternal.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/mixer/AudioMixer.h"
#include "Runtime/Engine/Plugins/NativePlugins.h"
#include "Tests/Audio/Mixer/MixerTestSupport.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataFolderBuilder/MixerConstantBuilder.h"

namespace
{
// The test library, registered with the plug-in loader for one test. The
// loader closes the handle it holds when it unloads its plug-ins, so every
// registration opens the library once more; one reference of the process
// keeps its code mapped while units made from it live on.
class TestPluginLibrary
{
public:
    TestPluginLibrary()
    {
        // Opened once for the whole process and not closed again. The function pointers taken
        // below therefore stay callable after the loader has closed its own handle, and some tests
        // do call liveInstances after UnloadAllPlugins.
        static void* s_Kept = dlopen(VEZOD_TEST_AUDIO_PLUGIN, RTLD_NOW);
        EXPECT_NE(s_Kept, nullptr) << dlerror();
        // dlopen counts references, so this returns the same library with one more reference. That
        // reference passes to the plug-in loader through RegisterPlugin and is not closed here.
        void* handle = dlopen(VEZOD_TEST_AUDIO_PLUGIN, RTLD_NOW);
        VezodPluginFunctions functions;
        functions.getAudioEffectDefinitions =
            reinterpret_cast<VezodPluginFunctions::GetAudioEffectDefinitionsFunc>(dlsym(handle, "VezodGetAudioEffectDefinitions"));
        lastSideChainSum = reinterpret_cast<float (*)()>(dlsym(handle, "TestPluginLastSideChainSum"));
        liveInstances = reinterpret_cast<int (*)()>(dlsym(handle, "TestPluginLiveInstances"));
        setDefinitionCount = reinterpret_cast<void (*)(int)>(dlsym(handle, "TestPluginSetDefinitionCount"));
        // The library stays mapped between tests and so keeps its variables. Without this reset, a
        // test that lowered the count to 1 would leave the next one with too few effects.
        setDefinitionCount(3);
        RegisterPlugin(handle, functions);
    }
    // Also runs after a test that has already unloaded the plug-ins itself, so a second
    // UnloadAllPlugins must do no harm.
    ~TestPluginLibrary() { UnloadAllPlugins(); }
    float (*lastSideChainSum)() = nullptr;
    int (*liveInstances)() = nullptr;
    void (*setDefinitionCount)(int) = nullptr;
};

// The wrapper's callbacks find their unit through the state's instance field. Filling in just that
// field lets a test call them directly, without a mixer run. The state does not own the unit and
// must not be used after the unit's release.
FMOD_DSP_STATE StateOf(FMOD::DSP* dsp)
{
    FMOD_DSP_STATE state{};
    state.instance = dsp;
    return state;
}

TEST(EffectPluginScan, FindsTheLibrarysEffectsKeepsThemAcrossScansAndDropsThemWhenTheyGo)
{
    TestAudioManager manager;
    TestPluginLibrary library;
    int count = 0;
    AudioEffectInternalDefinition** definitions = GetAudioEffectDefinitions(count);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(definitions[0]->GetName(), "Test Sidechain Mix");
    EXPECT_STREQ(definitions[1]->GetName(), "Test Spatializer");
    // A name filling all 32 bytes is copied and cut to 31 characters.
    EXPECT_EQ(std::string(definitions[2]->GetName()), std::string(31, 'N'));
    // Kept to compare addresses after the second scan: units and callers hold pointers to
    // definitions, so a rescan must not replace one whose name is still reported.
    AudioEffectInternalDefinition* first = definitions[0];

    // A second scan finds the same names and keeps the definitions.
    definitions = GetAudioEffectDefinitions(count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(definitions[0], first);
    EXPECT_EQ(GetAudioEffectDefinition("Test Spatializer"), definitions[1]);
    // The lookup is case-sensitive: one small letter in place of a capital finds nothing.
    EXPECT_EQ(GetAudioEffectDefinition("Test spatializer"), nullptr);
    dynamic_array<AudioEffectInternalDefinition*> spatializers(kMemTempAlloc);
    GetAudioSpatializerDefinitions(spatializers);
    ASSERT_EQ(spatializers.size(), 1u);

    // Units made from a definition live until the library stops reporting it.
    float side[2048] = {};
    FMOD::DSP* dsp = first->CreateDSP(manager->GetFMODSystem(), nullptr, side);
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(first->GetInstanceCount(), 1);
    EXPECT_EQ(library.liveInstances(), 1);
    // The library now reports just its first effect. The definition in use is that one, so its
    // unit survives this scan while the other two definitions are dropped.
    library.setDefinitionCount(1);
    GetAudioEffectDefinitions(count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(library.liveInstances(), 1);
    // Nothing is reported from here on, so the next scan drops the last definition and ends its
    // unit with it. That is why the test does not release dsp: the live count falls to 0 without
    // it.
    UnloadAllPlugins();
    EXPECT_EQ(GetAudioEffectDefinitions(count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(library.liveInstances(), 0);
}

TEST(EffectPluginCallbacks, ParametersResultsAndSideChainClearingAfterAClockGap)
{
    TestAudioManager manager;
    TestPluginLibrary library;
    AudioEffectInternalDefinition* definition = GetAudioEffectDefinition("Test Sidechain Mix");
    ASSERT_NE(definition, nullptr);
    const unsigned frames = 100;
    // 100 stereo frames, 200 floats. The unit works on this memory directly, so the vector must
    // keep its size and outlive the unit.
    std::vector<float> side(frames * 2, 0.0f);
    FMOD::DSP* dsp = definition->CreateDSP(manager->GetFMODSystem(), nullptr, side.data());
    ASSERT_NE(dsp, nullptr);
    AudioEffectInternalState* record = GetAudioEffectState(dsp);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state.structSize, sizeof(VezodAudioEffectState));
    EXPECT_EQ(record->state.hostAPIVersion, 0x10300u);
    // Having been given a side-chain buffer is what marks the unit as a target.
    EXPECT_TRUE(AudioEffectStateGetFlags(record->state) & kVezodAudioEffectStateIsSideChainTarget);

    // Parameters through the unit and its description.
    char name[16] = {}, label[16] = {};
    float low = 0, high = 0;
    ASSERT_EQ(dsp->getParameterInfo(1, name, label, nullptr, 0, &low, &high), FMOD_OK);
    EXPECT_STREQ(name, "Side Gain");
    EXPECT_EQ(high, 4.0f);
    EXPECT_EQ(dsp->setParameter(0, 2.0f), FMOD_OK);
    float value = 0.0f;
    EXPECT_EQ(dsp->getParameter(0, &value, nullptr, 0), FMOD_OK);
    EXPECT_EQ(value, 2.0f);
    FMOD_DSP_STATE state = StateOf(dsp);
    // The effect has no parameter 5, and the wrapper must pass that refusal on as an FMOD error.
    EXPECT_EQ(VezodAudioEffect_InternalSetFloatParameterCallback(&state, 5, 1.0f), FMOD_ERR_UNSUPPORTED);

    // Blocks at consecutive ticks see what the sends left; after a gap they see zeros.
    std::vector<float> in(frames * 2, 0.5f), out(frames * 2);
    // Plays the part of the mixer for one block: a send fills the side-chain buffer, the master
    // clock is set, and the unit is read. The buffer is filled anew each time, so a sum of 0 means
    // that the wrapper cleared it and not that nothing was sent.
    auto block = [&](uint64_t tick) {
        std::fill(side.begin(), side.end(), 0.25f);
        g_AudioMasterDSPInternal.dspTick = tick;
        EXPECT_EQ(VezodAudioEffect_InternalReadCallback(&state, in.data(), out.data(), frames, 2, 2), FMOD_OK);
    };
    block(1000);                       // the first block follows no block
    EXPECT_EQ(library.lastSideChainSum(), 0.0f);
    // 1000 + 100 frames = 1100, so this block follows directly on the last one and its side chain
    // counts: 200 samples of 0.25 add up to 50.
    block(1100);
    EXPECT_FLOAT_EQ(library.lastSideChainSum(), 0.25f * float(frames * 2));
    // Input 0.5 times the gain of 2 set above, plus the side chain's 0.25, makes 1.25.
    EXPECT_FLOAT_EQ(out[0], 0.5f * 2.0f + 0.25f);
    EXPECT_EQ(side[0], 0.0f);          // consumed
    // The next block was due at 1200. The 0.25 in the buffer is treated as left over and cleared,
    // so the output is 0.5 * 2 = 1.
    block(1300);                       // a block was skipped
    EXPECT_EQ(library.lastSideChainSum(), 0.0f);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_EQ(record->state.previousDSPTick, 1300u);
    // The clock is a global that outlives this test, so it is put back instead of leaving 1300
    // behind.
    g_AudioMasterDSPInternal.dspTick = 0;
    dsp->release();
}

TEST(EffectPluginCallbacks, NullCallbacksAndMissingRecords)
{
    TestAudioManager manager;
    TestPluginLibrary library;
    // This definition stands for a plug-in that leaves its callbacks null. The wrapper must treat
    // each absent callback as a success that does nothing.
    AudioEffectInternalDefinition* empty = GetAudioEffectDefinition(std::string(31, 'N').c_str());
    ASSERT_NE(empty, nullptr);
    FMOD::DSP* dsp = empty->CreateDSP(manager->GetFMODSystem(), nullptr, nullptr);
    ASSERT_NE(dsp, nullptr);
    FMOD_DSP_STATE state = StateOf(dsp);
    // -7 is a value that the mix of ones cannot leave by chance, so finding it again shows that
    // the output was not touched.
    std::vector<float> in(64, 1.0f), out(64, -7.0f);
    EXPECT_EQ(VezodAudioEffect_InternalReadCallback(&state, in.data(), out.data(), 32, 2, 2), FMOD_OK);
    EXPECT_EQ(out[0], -7.0f);          // nothing written
    EXPECT_EQ(VezodAudioEffect_InternalResetCallback(&state), FMOD_OK);
    EXPECT_EQ(VezodAudioEffect_InternalSetPositionCallback(&state, 10), FMOD_OK);
    EXPECT_EQ(VezodAudioEffect_InternalSetFloatParameterCallback(&state, 0, 1.0f), FMOD_OK);
    float value = 3.0f;
    EXPECT_EQ(VezodAudioEffect_InternalGetFloatParameterCallback(&state, 0, &value, nullptr), FMOD_OK);
    dsp->release();

    // A unit of the layer without a state record.
    FMOD_DSP_DESCRIPTION plain{};
    FMOD::DSP* other = nullptr;
    ASSERT_EQ(manager->GetFMODSystem()->createDSP(&plain, &other), FMOD_OK);
    FMOD_DSP_STATE otherState = StateOf(other);
    // Without a record there is no effect to ask, which is an error, unlike the null callbacks
    // above that give FMOD_OK.
    EXPECT_EQ(VezodAudioEffect_InternalReadCallback(&otherState, in.data(), out.data(), 32, 2, 2), FMOD_ERR_INVALID_HANDLE);
    other->release();
}

TEST(EffectPluginDescriptions, BuiltInTypesAndUnitDescriptions)
{
    TestAudioManager manager;
    AudioEffectInternalDefinition echo(manager->GetFMODSystem(), FMOD_DSP_TYPE_ECHO);
    EXPECT_FALSE(echo.m_Failed);
    EXPECT_STREQ(echo.GetName(), "Echo");          // "FMOD " stripped
    // A reference into the description held by echo, so it is valid as long as echo is.
    const VezodAudioEffectDefinition& d = echo.m_Description->definition;
    EXPECT_EQ(d.structSize, sizeof(VezodAudioEffectDefinition));
    EXPECT_EQ(d.parameterStructSize, sizeof(VezodAudioEffectParameterDefinition));
    ASSERT_EQ(d.numParameters, 5u);
    EXPECT_STREQ(d.parameterDefinitions[0].unit, "ms");
    // A parameter in "ms" gets the display exponent 3, as one in "hz" does further down; the next
    // parameter stays at 1.
    EXPECT_EQ(d.parameterDefinitions[0].displayExponent, 3.0f);
    EXPECT_EQ(d.parameterDefinitions[0].defaultValue, 500.0f);
    EXPECT_EQ(d.parameterDefinitions[1].displayExponent, 1.0f);
    // A built-in definition makes plain units of its type, with no record.
    FMOD::DSP* dsp = echo.CreateDSP(manager->GetFMODSystem(), nullptr, nullptr);
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(GetAudioEffectState(dsp), nullptr);
    dsp->release();

    AudioEffectInternalDefinition lowpass(manager->GetFMODSystem(), FMOD_DSP_TYPE_LOWPASS);
    EXPECT_STREQ(lowpass.m_Description->definition.parameterDefinitions[0].unit, "Hz");
    EXPECT_STREQ(lowpass.m_Description->fmod.paramdesc[0].label, "Hz");
    {
        LogCapture log;
        // A type that cannot be made does not stop the constructor. The definition remains as an
        // object with m_Failed set and an empty name, so its state has to be checked before it is
        // used.
        AudioEffectInternalDefinition unknown(manager->GetFMODSystem(), FMOD_DSP_TYPE(2));
        EXPECT_TRUE(unknown.m_Failed);
        EXPECT_TRUE(log.Contains("Instantiation of FMOD effect type 2 failed"));
        EXPECT_STREQ(unknown.GetName(), "");
    }

    // From a unit description: "%" with maximum 1 shows 100 times, with 100 once;
    // "hz" becomes "Hz" in the copied unit record but not in the definition.
    FMOD_DSP_PARAMETERDESC parameters[3] = {{0, 1, 0.5f, "Mix", "%", "a mix"}, {0, 100, 50, "Amount", "%", "an amount"}, {20, 20000, 440, "Pitch", "hz", "f"}};
    FMOD_DSP_DESCRIPTION unit{};
    // The name begins with "FMOD" but has no space after it, so it must be kept whole, unlike the
    // echo's prefix.
    std::strcpy(unit.name, "FMODlike");
    unit.numparameters = 3;
    unit.paramdesc = parameters;
    AudioEffectInternalDescription* description = CreateAudioEffectDescription(unit);
    // The test takes its own reference and gives it back with Release at the end; the description
    // must not be read after that.
    description->Retain();
    EXPECT_STREQ(description->definition.name, "FMODlike");
    // With a maximum of 1 a value of 0.5 is shown as 50 %. The second parameter already runs to
    // 100, so its 50 is shown unscaled.
    EXPECT_EQ(description->definition.parameterDefinitions[0].displayScale, 100.0f);
    EXPECT_EQ(description->definition.parameterDefinitions[1].displayScale, 1.0f);
    EXPECT_STREQ(description->definition.parameterDefinitions[2].unit, "hz");
    EXPECT_EQ(description->definition.parameterDefinitions[2].displayExponent, 3.0f);
    EXPECT_STREQ(description->fmod.paramdesc[2].label, "Hz");
    // The text is equal but the address differs: the description owns a copy and does not depend
    // on the caller's parameter array.
    EXPECT_NE(description->fmod.paramdesc[0].description, parameters[0].description);
    EXPECT_STREQ(description->fmod.paramdesc[0].description, "a mix");
    EXPECT_EQ(description->fmod.read, VezodAudioEffect_InternalReadCallback);
    description->Release();
}

TEST(EffectPluginSpatializer, InstancesGetARecordWithIdentityMatrices)
{
    TestAudioManager manager;
    TestPluginLibrary library;
    AudioEffectInternalDefinition* definition = GetAudioEffectDefinition("Test Spatializer");
    ASSERT_NE(definition, nullptr);
    VezodAudioSpatializerData* data = nullptr;
    FMOD::DSP* dsp = definition->CreateDSP(manager->GetFMODSystem(), nullptr, nullptr, &data);
    ASSERT_NE(dsp, nullptr);
    ASSERT_NE(data, nullptr);
    // In a 4x4 matrix stored as 16 floats the diagonal lies at 0, 5, 10 and 15, the multiples of
    // 5.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(data->listenerMatrix[i], i % 5 == 0 ? 1.0f : 0.0f);
    ASSERT_NE(data->distanceAttenuationCallback, nullptr);
    float attenuation = 0.0f;
    // Called as the host would call it, with the unit's own state. The test effect halves the
    // attenuation it is given, 0.8 to 0.4, which shows that its callback was stored and reached.
    EXPECT_EQ(data->distanceAttenuationCallback(&GetAudioEffectState(dsp)->state, 10.0f, 0.8f, &attenuation), 0);
    EXPECT_EQ(attenuation, 0.4f);
    dsp->release();
}

TEST(EffectPluginMixer, PluginUnitsJoinTheirGroupsAndFollowTheMuteState)
{
    TestAudioManager manager;
    TestPluginLibrary library;
    MixerConstantBuilder builder;
    // Parent -1 makes this the root group.
    int master = builder.AddGroup("Master", -1);
    // Effects are numbered in the order they are added: the plug-in is 0, the send 1 and the
    // effect that is not installed 2, the index used further down. The two values are the effect's
    // parameters, gain and side gain.
    int plugin = builder.AddPluginEffect("Test Sidechain Mix", master, {1.0f, 0.5f});
    float sendLevel = 0.0f;
    int send = builder.AddEffect(audio::mixer::kEffectTypeSend, master, {}, &sendLevel);
    builder.SetSendTarget(send, plugin);
    builder.AddPluginEffect("Not Installed", master);
    builder.AddSideChainBuffers(1);
    builder.AddSnapshot("A");
    kinetra::memory::KinetraAllocator allocator(kMemAudio);
    audio::mixer::AudioMixerConstant* constant = builder.Build(allocator);
    audio::mixer::AudioMixerMemory* memory = nullptr;
    {
        LogCapture log;
        // An effect that cannot be found costs one log line and leaves its unit null; the mixer is
        // still built around it.
        memory = audio::mixer::CreateAudioMixerMemory(*constant, manager->GetFMODSystem(), allocator, 0, false);
        ASSERT_NE(memory, nullptr);
        EXPECT_TRUE(log.Contains("Audio effect Not Installed could not be found."));
        EXPECT_FALSE(log.Contains("Instantiation of DSP effect"));
    }
    ASSERT_NE(memory->effects[plugin].dsp, nullptr);
    EXPECT_NE(memory->effects[plugin].sideChainBuffer, nullptr);
    // Sender and receiver must hold the same pointer: what the send writes is what the plug-in
    // reads as its side chain.
    EXPECT_EQ(memory->effects[send].sideChainBuffer, memory->effects[plugin].sideChainBuffer);
    EXPECT_EQ(memory->effects[2].dsp, nullptr);
    float value = 0.0f;
    memory->effects[plugin].dsp->getParameter(1, &value, nullptr, 0);
    EXPECT_EQ(value, 0.5f);   // the snapshot's value reached the plug-in
    AudioEffectInternalState* record = GetAudioEffectState(memory->effects[plugin].dsp);
    // Muting the group has to reach the state record of the plug-in inside it, and unmuting has to
    // clear the flag again.
    audio::mixer::SetResultingMuteState(*constant, *memory, master, true);
    EXPECT_TRUE(AudioEffectStateGetFlags(record->state) & kVezodAudioEffectStateIsMuted);
    audio::mixer::SetResultingMuteState(*constant, *memory, master, false);
    EXPECT_FALSE(AudioEffectStateGetFlags(record->state) & kVezodAudioEffectStateIsMuted);
    // The memory goes first because its destruction still reads the constant. Both come from the
    // allocator, which therefore has to outlive them.
    audio::mixer::DestroyAudioMixerMemory(memory, *constant, manager->GetFMODSystem(), allocator);
    audio::mixer::DestroyAudioMixerConstant(constant, allocator);
    EXPECT_EQ(library.liveInstances(), 0);
}

TEST(EffectPluginMasterUnit, TheMasterUnitCountsTicksThroughTheWrapper)
{
    TestAudioManager manager;
    FMOD::DSP* master = manager->GetMasterDSP();
    ASSERT_NE(master, nullptr);
    AudioEffectInternalState* record = GetAudioEffectState(master);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->description->definition.name, "MasterDSP");
    // The counter is a global shared by the tests of the process, so the test compares the
    // difference and not the value itself.
    uint64_t before = g_AudioMasterDSPInternal.dspTick.load();
    manager.Mix(4096);
    // The clock counts sample frames, not blocks or single samples: mixing 4096 frames moves it by
    // 4096, whatever the number of channels.
    EXPECT_EQ(g_AudioMasterDSPInternal.dspTick.load() - before, 4096u);
}
}
