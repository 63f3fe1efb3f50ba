// The audio mixer beside its anchors in the same run:
// - one mixer update with 32 groups and 64 effects during a transition (every
//   value changes and is pushed) against a plain loop over the same values
//   (the blend, the change test and the decibel conversions);
// - the fader and the duck over one 1024-frame stereo block against plain
//   loops of the same arithmetic;
// - one block of a plug-in effect through the wrapper's read callback against
//   calling the plug-in's process callback directly (and of a side-chain
//   target, whose buffer the wrapper also clears);
// - the demo mixer of vezod-mixer-demo (three groups, a duck fed by a send, an
//   echo) with two sources: the time of one 1024-frame block over the 21.33 ms
//   it lasts is its share of one core at 48 kHz, beside the same two sources
//   without a mixer, and while a looping recording writes a clip from SDL's
//   capture device (the dummy driver's, at real-time pace) under the same lock.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "External/FMOD/fmod.hpp"
#include "Runtime/Audio/AudioEffectInternal.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioUtility.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Tools/DataFolderBuilder/MixerConstantBuilder.h"

using namespace audio::mixer;

namespace
{
// Pairs mixer work with hand-written loops or direct calls doing comparable arithmetic, so that
// two timings from one run can be set side by side. Benchmarks that need FMOD take a system from
// MakeMixerSystem, and the mixer ones build a constant with MixerConstantBuilder, create runtime
// memory from it and tear down in the order memory, constant, system. The fader and duck cases
// skip FMOD and call the process callbacks on a hand-made effect state with sine blocks from
// Signal. Setup and teardown stay outside the timed loops. SourceRead's static frame counter and
// the global DSP tick keep their values from one benchmark to the next.
const int kRate = 48000;
const unsigned kBlock = 1024;

FMOD::System* MakeMixerSystem()
{
    // FMOD takes memory callbacks only while no system object exists, so they go in before
    // FMOD_System_Create.
    InstallFMODMemoryCallbacks();
    FMOD::System* system = nullptr;
    FMOD_System_Create(&system);
    // The non-realtime output opens no audio device and leaves the pace of mixing to the caller.
    // Output, format and buffer size have to be set before init, which fixes them.
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
    system->setSoftwareFormat(kRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 8, FMOD_DSP_RESAMPLER_LINEAR);
    system->setDSPBufferSize(kBlock, 4);
    system->init(64, FMOD_INIT_NORMAL, nullptr);
    return system;
}

// 32 groups, each with two effects: a low-pass (two parameters) and an echo
// with a wet level (five parameters), in two snapshots that differ everywhere.
MixerConstantBuilder LargeMixer()
{
    MixerConstantBuilder builder;
    builder.AddGroup("Master", -1);
    // Four children per parent: groups 1 to 4 sit under 0, 5 to 8 under 1, and 31 under (31 - 1) /
    // 4 = 7. Parents are therefore added before their children. The volume argument cycles from 0
    // down to -6.
    for (int g = 1; g < 32; ++g)
        builder.AddGroup("Group" + std::to_string(g), (g - 1) / 4, -float(g % 7));
    float wet = -6.0f;
    for (int g = 0; g < 32; ++g)
    {
        builder.AddEffect(FMOD_DSP_TYPE_LOWPASS, g, {5000.0f, 1.0f});
        builder.AddEffect(FMOD_DSP_TYPE_ECHO, g, {200.0f, 0.3f, 0.0f, 1.0f, 1.0f}, &wet);
    }
    builder.AddSnapshot("A");
    int b = builder.AddSnapshot("B");
    // Two values per group plus eight per pair of effects (two low-pass parameters, five echo
    // parameters, one wet level) make 64 + 256 = 320 slots. The values cycle from -10 to -6, so
    // slot 7 gets 7 % 5 - 10 = -8. A change to the effects above has to be carried into this
    // count.
    for (uint32_t slot = 0; slot < 32 * 2 + 32 * 8; ++slot)
        builder.SetSnapshotValue(b, slot, float(slot % 5) - 10.0f);
    return builder;
}

void BM_MixerUpdate32Groups64Effects(benchmark::State& state)
{
    FMOD::System* system = MakeMixerSystem();
    kinetra::memory::KinetraAllocator allocator(kMemAudio);
    AudioMixerConstant* constant = LargeMixer().Build(allocator);
    AudioMixerMemory* memory = CreateAudioMixerMemory(*constant, system, allocator, 0, false);
    int target = 1;
    for (auto _ : state)
    {
        // A long transition: every update moves every value a little.
        TransitionToSnapshot(*memory, target, 1000.0f);
        UpdateAudioMixerMemory(*constant, *memory, 0.016f, system, 0.0f);
        // Goes 1, 0, 1, 0, so each pass heads for the other snapshot and no transition gets to
        // finish and leave the update idle.
        target = 1 - target;
    }
    // The memory is destroyed while the constant it was made from, the system and the allocator
    // still exist, because the call takes all three.
    DestroyAudioMixerMemory(memory, *constant, system, allocator);
    DestroyAudioMixerConstant(constant, allocator);
    system->release();
}
BENCHMARK(BM_MixerUpdate32Groups64Effects)->Unit(benchmark::kMicrosecond);

void BM_PlainLoopMixerValues(benchmark::State& state)
{
    kinetra::memory::KinetraAllocator allocator(kMemAudio);
    AudioMixerConstant* constant = LargeMixer().Build(allocator);
    const uint32_t n = constant->snapshots[0].valueCount;
    // applied starts at 1 so the first pass finds differences. source stays at zero during the
    // run, so current is 1.6 percent of the goal: a goal of -10 gives -0.16.
    std::vector<float> source(n, 0.0f), current(n), applied(n, 1.0f), gains(constant->groupCount), levels(constant->effectCount);
    std::vector<uint8_t> changed(n);
    int target = 1;
    for (auto _ : state)
    {
        const float* goal = constant->snapshots[target].values.Get();
        for (uint32_t i = 0; i < n; ++i)
        {
            current[i] = source[i] + (goal[i] - source[i]) * 0.016f;
            changed[i] = applied[i] != current[i];
            applied[i] = current[i];
        }
        // The blended array is flat; groups and effects hold indices into it, so this loop pays
        // for the same indirection as well as the conversion.
        for (uint32_t g = 0; g < constant->groupCount; ++g)
            gains[g] = DecibelsToGain(current[constant->groups[g].volumeIndex]);
        // An effect without a wet level, such as the low-passes here, carries kNoIndex, which must
        // not be used as an array index. Its entry in levels stays 0.
        for (uint32_t e = 0; e < constant->effectCount; ++e)
            if (constant->effects[e].wetMixLevelIndex != kNoIndex)
                levels[e] = DecibelsToGain(current[constant->effects[e].wetMixLevelIndex]);
        // Nothing reads these arrays afterwards, so without these calls the compiler could drop
        // the loops that fill them.
        benchmark::DoNotOptimize(gains.data());
        benchmark::DoNotOptimize(levels.data());
        benchmark::DoNotOptimize(changed.data());
        target = 1 - target;
    }
    DestroyAudioMixerConstant(constant, allocator);
}
BENCHMARK(BM_PlainLoopMixerValues)->Unit(benchmark::kMicrosecond);

// Returns a sine of amplitude 0.5 that advances per sample, not per frame. Read as interleaved
// stereo, left and right are neighbouring points of one wave.
std::vector<float> Signal(size_t samples)
{
    std::vector<float> out(samples);
    for (size_t i = 0; i < samples; ++i)
        out[i] = 0.5f * std::sin(0.013f * float(i));
    return out;
}

void BM_FaderBlock(benchmark::State& state)
{
    ChannelGroupData data{};
    data.SetTimeConstants(float(kRate));
    data.flags = kChannelGroupApplyGain | kChannelGroupDetectSilence;
    VezodAudioEffectState unit{};
    // The state only points at data, so data must outlive the last callback call. Both live on
    // this stack frame.
    unit.effectData = &data;
    std::vector<float> in = Signal(kBlock * 2), out(kBlock * 2);
    float gains[2] = {0.5f, 0.25f};
    int which = 0;
    for (auto _ : state)
    {
        // The index flips before use: the first block aims at 0.25, the next at 0.5, and so on. A
        // constant target would let the gain settle and leave no change to work through.
        data.targetGain = gains[which ^= 1];
        AudioMixerFaderProcessCallback(&unit, in.data(), out.data(), kBlock, 2, 2);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FaderBlock)->Unit(benchmark::kMicrosecond);

void BM_PlainLoopFader(benchmark::State& state)
{
    std::vector<float> in = Signal(kBlock * 2), out(kBlock * 2);
    float gain = 0.0f, level = 0.0f;
    const float coefficient = 0.0003f;
    float gains[2] = {0.5f, 0.25f};
    int which = 0;
    for (auto _ : state)
    {
        const float target = gains[which ^= 1];
        // Spreads the change over the block so that gain arrives at the target at its end. From 0
        // to 0.25 the step is 0.25 / 1024, about 0.000244 per frame. gain carries over, so the
        // next block starts where this one stopped.
        const float step = (target - gain) / float(kBlock);
        for (unsigned f = 0; f < kBlock; ++f)
        {
            out[f * 2] = in[f * 2] * gain;
            out[f * 2 + 1] = in[f * 2 + 1] * gain;
            gain += step;
            float m = std::max(std::fabs(out[f * 2]), std::fabs(out[f * 2 + 1]));
            // A one-pole average of the squared louder channel: each frame moves level 0.03
            // percent of the way to the new square.
            level += (m * m - level) * coefficient;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(level);
    }
}
BENCHMARK(BM_PlainLoopFader)->Unit(benchmark::kMicrosecond);

void BM_DuckBlock(benchmark::State& state)
{
    VezodAudioEffectState unit{};
    // The rate is in place before the create callback runs, and the parameters are set after it,
    // once the effect has its data.
    unit.sampleRate = kRate;
    AudioMixerDuckingCreateCallback(&unit);
    const float values[7] = {-20.0f, 4.0f, 0.01f, 0.2f, 0.0f, 6.0f, 1.0f};
    for (int i = 0; i < 7; ++i)
        AudioMixerDuckingSetParameterCallback(&unit, i, values[i]);
    // The side signal has 77 extra samples and is read from sample 77 on. That leaves exactly the
    // 2048 samples of one stereo block and puts it out of phase with the input.
    std::vector<float> in = Signal(kBlock * 2), side = Signal(kBlock * 2 + 77), out(kBlock * 2);
    unit.sideChainBuffer = side.data() + 77;
    for (auto _ : state)
    {
        AudioMixerDuckingProcessCallback(&unit, in.data(), out.data(), kBlock, 2, 2);
        benchmark::DoNotOptimize(out.data());
    }
    AudioMixerDuckingDestroyCallback(&unit);
}
BENCHMARK(BM_DuckBlock)->Unit(benchmark::kMicrosecond);

void BM_PlainLoopDuck(benchmark::State& state)
{
    std::vector<float> in = Signal(kBlock * 2), side = Signal(kBlock * 2 + 77), out(kBlock * 2);
    const float* s = side.data() + 77;
    // thresholdFactor makes r equal 1 at a power of 0.01, which is -20 dB. The three gain pieces
    // below meet at the knee's edges: at r = 4, e is about 12.02 and the middle piece gives
    // 10^(-0.2258), about 0.595, the same as 4^(-0.375). Changing one constant alone would open a
    // step in the curve.
    const float attack = 0.001f, release = 0.0001f, thresholdFactor = 100.0f, kneeLow = 0.25f, kneeHigh = 4.0f, exponent = -0.375f,
                kneeScale = -0.0015625f;
    float level = 0.0f;
    for (auto _ : state)
    {
        for (size_t k = 0; k < in.size(); ++k)
        {
            float d = s[k];
            // The small offset keeps p above zero, so in silence level settles near 1e-11 instead
            // of decaying into slow denormal numbers.
            float p = d * d + 1e-11f;
            // A rising power uses the attack coefficient, a falling one the release coefficient,
            // which is ten times smaller here, so the level climbs faster than it drops.
            level += (p - level) * (p > level ? attack : release);
            float r = level * thresholdFactor, gain;
            if (r < kneeLow)
                gain = 1.0f;
            else if (r < kneeHigh)
            {
                float e = 10.0f * std::log10(r) + 6.0f;
                gain = std::pow(10.0f, kneeScale * e * e);
            }
            else
                gain = std::pow(r, exponent);
            out[k] = in[k] * gain;
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PlainLoopDuck)->Unit(benchmark::kMicrosecond);

int GainProcess(VezodAudioEffectState*, float* in, float* out, unsigned int length, int inChannels, int)
{
    // The output is taken to have as many channels as the input. For the blocks used here that is
    // 1024 * 2 = 2048 samples in both buffers.
    const unsigned n = length * unsigned(inChannels);
    for (unsigned k = 0; k < n; ++k)
        out[k] = in[k] * 0.7f;
    return 0;
}

VezodAudioEffectDefinition GainDefinition(bool sideChainTarget)
{
    // Zeroing leaves the callbacks that are not assigned below null.
    VezodAudioEffectDefinition d{};
    d.structSize = sizeof(d);
    std::strcpy(d.name, "Bench Gain");
    d.flags = sideChainTarget ? kVezodAudioEffectFlagSideChainTarget : 0;
    d.process = GainProcess;
    return d;
}

// The wrapper's read callback; a side-chain target also has its buffer cleared
// after every block, which the direct call does not do.
void PluginBlockThroughWrapper(benchmark::State& state, bool sideChainTarget)
{
    FMOD::System* system = MakeMixerSystem();
    std::vector<float> side(kBlock * 2, 0.0f);
    AudioEffectInternalDefinition definition(GainDefinition(sideChainTarget), false);
    // The effect gets a pointer to side's storage, so the vector must outlive the DSP and must not
    // be resized.
    FMOD::DSP* dsp = definition.CreateDSP(system, nullptr, side.data());
    // The read callback is called by hand, without a mix, so the state FMOD would pass is built
    // here with just the instance filled in.
    FMOD_DSP_STATE dspState{};
    dspState.instance = dsp;
    std::vector<float> in = Signal(kBlock * 2), out(kBlock * 2);
    // Counts frames. The loop writes 1024, 2048, 3072 and so on into the global tick, since no mix
    // is running to advance it.
    uint64_t tick = 0;
    for (auto _ : state)
    {
        // Consecutive blocks: the side-chain is cleared after each one.
        g_AudioMasterDSPInternal.dspTick = tick += kBlock;
        VezodAudioEffect_InternalReadCallback(&dspState, in.data(), out.data(), kBlock, 2, 2);
        benchmark::DoNotOptimize(out.data());
    }
    // The DSP goes before the system that created it. definition and side are destroyed at the end
    // of the scope, after both.
    dsp->release();
    system->release();
}
void BM_PluginBlockThroughWrapper(benchmark::State& state) { PluginBlockThroughWrapper(state, false); }
BENCHMARK(BM_PluginBlockThroughWrapper)->Unit(benchmark::kMicrosecond);
void BM_SideChainTargetBlockThroughWrapper(benchmark::State& state) { PluginBlockThroughWrapper(state, true); }
BENCHMARK(BM_SideChainTargetBlockThroughWrapper)->Unit(benchmark::kMicrosecond);

void BM_PluginBlockDirect(benchmark::State& state)
{
    VezodAudioEffectDefinition definition = GainDefinition(false);
    VezodAudioEffectState unit{};
    std::vector<float> side(kBlock * 2, 0.0f);
    unit.sideChainBuffer = side.data();
    std::vector<float> in = Signal(kBlock * 2), out(kBlock * 2);
    for (auto _ : state)
    {
        definition.process(&unit, in.data(), out.data(), kBlock, 2, 2);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PluginBlockDirect)->Unit(benchmark::kMicrosecond);

FMOD_RESULT F_CALLBACK SourceRead(FMOD_DSP_STATE*, float*, float* out, unsigned int length, int, int channels)
{
    // One counter serves all sources using this callback. With two playing, one call gets frames 0
    // to 1023 and the next 1024 to 2047, so neither hears a continuous sine, which matters little
    // for timing.
    static uint64_t frame = 0;
    for (unsigned f = 0; f < length; ++f, ++frame)
        for (int c = 0; c < channels; ++c)
            out[f * unsigned(channels) + unsigned(c)] = 0.3f * std::sin(0.02f * float(frame));
    return FMOD_OK;
}

FMOD::DSP* PlaySource(FMOD::System* system, FMOD::ChannelGroup* group)
{
    FMOD_DSP_DESCRIPTION description{};
    description.read = SourceRead;
    FMOD::DSP* dsp = nullptr;
    FMOD::Channel* channel = nullptr;
    system->createDSP(&description, &dsp);
    system->playDSP(FMOD_CHANNEL_FREE, dsp, false, &channel);
    // The channel starts unpaused in the default group and is moved here. The caller owns the
    // returned DSP and has to release it.
    channel->setChannelGroup(group);
    return dsp;
}

void DemoMixerBlock(benchmark::State& state, bool withMixer, bool recording = false)
{
    FMOD::System* system = MakeMixerSystem();
    FMOD::Sound* recordSound = nullptr;
    if (recording)
    {
        int devices = 0;
        system->getRecordNumDrivers(&devices);
        FMOD_CREATESOUNDEXINFO exinfo{};
        exinfo.cbsize = int(sizeof(exinfo));
        // Length in bytes: 48000 samples * 10 seconds * 4 bytes = 1,920,000 for mono float.
        exinfo.length = unsigned(kRate) * 10u * 4u;
        exinfo.numchannels = 1;
        exinfo.defaultfrequency = kRate;
        exinfo.format = FMOD_SOUND_FORMAT_PCMFLOAT;
        // The order matters: the sound is created only if a device exists, and recording starts
        // only if the sound was created. The last argument makes the recording loop, so a long run
        // does not come to the clip's end and stop.
        if (devices == 0 || system->createSound(nullptr, FMOD_OPENUSER | FMOD_SOFTWARE, &exinfo, &recordSound) != FMOD_OK ||
            system->recordStart(0, recordSound, true) != FMOD_OK)
        {
            system->release();
            return state.SkipWithError("no capture device to record from");
        }
    }
    FMOD::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    kinetra::memory::KinetraAllocator allocator(kMemAudio);
    MixerConstantBuilder builder;
    int top = builder.AddGroup("Master", -1);
    int music = builder.AddGroup("Music", top, -3.0f);
    int effects = builder.AddGroup("Effects", top, -6.0f);
    int duck = builder.AddEffect(kEffectTypeDuckVolume, music, {-30.0f, 6.0f, 0.005f, 0.25f, 0.0f, 6.0f, 1.0f});
    float echoWet = -10.0f, sendLevel = 0.0f;
    builder.AddEffect(FMOD_DSP_TYPE_ECHO, effects, {180.0f, 0.45f, 0.0f, 1.0f, 1.0f}, &echoWet);
    int send = builder.AddEffect(kEffectTypeSend, effects, {}, &sendLevel);
    // The send sits in the effects group and feeds the duck in the music group, so the second
    // source turns the first one down.
    builder.SetSendTarget(send, duck);
    builder.AddSnapshot("Calm");
    // Built in both modes, although only the mixer mode uses it. That keeps the teardown the same,
    // and the cost falls outside the timed loop.
    AudioMixerConstant* constant = builder.Build(allocator);
    AudioMixerMemory* memory = nullptr;
    FMOD::DSP* sources[2];
    if (withMixer)
    {
        memory = CreateAudioMixerMemory(*constant, system, allocator, 0, false);
        // The mixer's output has to be joined to the system's master group for its sources to
        // reach the mixed block.
        AssignOutputGroup(*constant, *memory, master);
        sources[0] = PlaySource(system, FindChannelGroup(*constant, *memory, builder.GroupGUID(music)));
        sources[1] = PlaySource(system, FindChannelGroup(*constant, *memory, builder.GroupGUID(effects)));
    }
    else
    {
        sources[0] = PlaySource(system, master);
        sources[1] = PlaySource(system, master);
    }
    std::vector<float> out(kBlock * 2);
    for (auto _ : state)
        system->mixForTest(kBlock, out.data());
    // The block's time over the time it lasts.
    state.counters["share_of_core"] =
        benchmark::Counter(double(kBlock) / double(kRate), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The sources are released before the groups they play into are destroyed.
    for (FMOD::DSP* dsp : sources)
        dsp->release();
    if (recordSound)
    {
        // Recording stops first, because the capture writes into this sound until then.
        system->recordStop(0);
        recordSound->release();
    }
    if (memory)
        DestroyAudioMixerMemory(memory, *constant, system, allocator);
    DestroyAudioMixerConstant(constant, allocator);
    system->release();
}

void BM_DemoMixerBlock(benchmark::State& state) { DemoMixerBlock(state, true); }
BENCHMARK(BM_DemoMixerBlock)->Unit(benchmark::kMicrosecond);
void BM_DemoSourcesWithoutMixerBlock(benchmark::State& state) { DemoMixerBlock(state, false); }
BENCHMARK(BM_DemoSourcesWithoutMixerBlock)->Unit(benchmark::kMicrosecond);
void BM_DemoMixerBlockWhileRecording(benchmark::State& state) { DemoMixerBlock(state, true, true); }
BENCHMARK(BM_DemoMixerBlockWhileRecording)->Unit(benchmark::kMicrosecond);
}
