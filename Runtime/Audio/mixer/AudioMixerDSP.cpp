/*
 * Implements the sample callbacks of the mixer's units and the definitions through which the
 * runtime creates them. Each definition getter fills a static record on first call and returns the
 * same one afterwards. A process callback takes its working data from state->effectData and
 * handles one block of interleaved samples; gains, detector levels and meters stay in that data
 * between blocks, so ramps and filters carry on where the last block ended. The send adds into
 * state->sideChainBuffer, which the receive mixes back in and the ducking unit can use as its
 * detector signal. The two metering getters read what the fader callback left in ChannelGroupData.
 */
#include "Runtime/Audio/mixer/AudioMixerDSP.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioUtility.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

namespace audio
{
namespace mixer
{
namespace
{
// Added at the recursive filter steps so that a decaying value settles at a tiny positive level,
// far above the denormal range where float arithmetic can become very slow.
const float kDenormalGuard = 1e-16f;

VezodAudioEffectDefinition MakeDefinition(const char* name, uint64_t flags)
{
    // Value initialisation leaves callbacks that a getter does not assign null. It also keeps the
    // name terminated, as strncpy below copies at most one character less than the array holds.
    VezodAudioEffectDefinition d{};
    d.structSize = kVezodAudioEffectDefinitionSize;
    d.parameterStructSize = kVezodAudioEffectParameterDefinitionSize;
    d.flags = flags;
    std::strncpy(d.name, name, sizeof(d.name) - 1);
    return d;
}

// The row order is the parameter index, and it has to match the order of the floats in DuckingData
// from threshold on, because the set callback uses the index as an offset there.
VezodAudioEffectParameterDefinition g_DuckingParameters[7] = {
    {"Threshold", "dB", "Sidechain threshold above which ducking is applied", -80.0f, 0.0f, -10.0f, 1.0f, 1.0f},
    {"Ratio", "%", "Ducking ratio", 0.2f, 10.0f, 2.0f, 1.0f, 1.0f},
    {"Attack Time", "s", "Attack time for sidechain level detector", 0.0f, 10.0f, 0.1f, 1.0f, 3.0f},
    {"Release Time", "s", "Release time for sidechain level detector", 0.0f, 10.0f, 0.3f, 1.0f, 3.0f},
    {"Make-up Gain", "dB", "Make-up gain", -80.0f, 40.0f, 0.0f, 1.0f, 1.0f},
    {"Knee", "dB", "Sharpness of compression curve knee", 0.0f, 50.0f, 10.0f, 1.0f, 1.0f},
    {"Sidechain Mix", "%", "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain signal.", 0.0f, 1.0f,
     1.0f, 100.0f, 1.0f}};

// Detector coefficient covering 99 % of a step in the given time.
float DetectorCoefficient(float samples)
{
    // After n steps of level += (input - level) * c the remaining gap is (1 - c)^n, here 1 %. For
    // 100 samples c is about 0.045. A time of zero gives 1, so the detector follows its input at
    // once and the division is never by zero.
    return samples > 0.0f ? 1.0f - std::pow(0.009999990463256836f, 1.0f / samples) : 1.0f;
}
}

float ChannelGroupData::GetMeasuredVULevel(int channel) const
{
    if (channel < 0 || channel > kMaxMeteredChannels)
        return 0.0f;
    // Both records start with the same four floats: peak, held peak, mean square, held mean
    // square. Index 2 is therefore the mean square in either, and reordering the fields of
    // ChannelGroupChannel or the maxima would change what is returned.
    const float* record = channel == kMaxMeteredChannels ? &maxPeak : &channels[channel].peak;
    return std::sqrt(std::max(record[2], 0.0f));
}

float ChannelGroupData::GetMeasuredPeakLevel(int channel) const
{
    if (channel < 0 || channel > kMaxMeteredChannels)
        return 0.0f;
    const float* record = channel == kMaxMeteredChannels ? &maxPeak : &channels[channel].peak;
    // Index 3 is the held mean square, so this is the highest recent RMS level and not the largest
    // sample value, which is kept in peak and heldPeak.
    return std::sqrt(std::max(record[3], 0.0f));
}

void ChannelGroupData::SetTimeConstants(float sampleRate)
{
    meanSquareCoefficient = AudioManager::AudioMeasurement_GetTimeConstant(0.99f, 0.3f * sampleRate);
    // The fader multiplies the peak by this value per sample, whereas meanSquareCoefficient is the
    // fraction of the gap closed per sample; hence the subtraction from 1.
    peakRelease = 1.0f - AudioManager::AudioMeasurement_GetTimeConstant(0.9f, 1.7f * sampleRate);
    // Equals 10^(-0.5 / sampleRate) per sample, a factor of about 0.316 per second. On the held
    // mean square, a power, that is a fall of 5 dB per second; on the held peak, an amplitude, 10
    // dB.
    holdDecay = FastExp2(kLog2Of10 * (-0.5f / sampleRate));
    // Two seconds of hold before the decay starts, 96000 samples at 48 kHz.
    holdSamples = int32_t(2.0f * sampleRate);
}

const VezodAudioEffectDefinition& GetEmbeddedFaderDefinition()
{
    static VezodAudioEffectDefinition d = [] {
        VezodAudioEffectDefinition made = MakeDefinition("EmbeddedFader", 0);
        made.process = AudioMixerFaderProcessCallback;
        return made;
    }();
    return d;
}

const VezodAudioEffectDefinition& GetVUFaderDefinition()
{
    // Shares its callback with the embedded fader. What a given unit does is decided by the flags
    // in the ChannelGroupData it is created with, not by its definition.
    static VezodAudioEffectDefinition d = [] {
        VezodAudioEffectDefinition made = MakeDefinition("VUFader", 0);
        made.process = AudioMixerFaderProcessCallback;
        return made;
    }();
    return d;
}

const VezodAudioEffectDefinition& GetDuckVolumeDefinition()
{
    static VezodAudioEffectDefinition d = [] {
        VezodAudioEffectDefinition made = MakeDefinition("Duck Volume", kVezodAudioEffectFlagSideChainTarget);
        made.create = AudioMixerDuckingCreateCallback;
        made.release = AudioMixerDuckingDestroyCallback;
        made.process = AudioMixerDuckingProcessCallback;
        made.setFloatParameter = AudioMixerDuckingSetParameterCallback;
        made.getFloatBuffer = AudioMixerDuckingGetFloatBufferCallback;
        // Has to agree with the length of g_DuckingParameters and with the highest index the set
        // callback accepts.
        made.numParameters = 7;
        made.parameterDefinitions = g_DuckingParameters;
        return made;
    }();
    return d;
}

const VezodAudioEffectDefinition& GetSendDefinition()
{
    static VezodAudioEffectDefinition d = [] {
        VezodAudioEffectDefinition made = MakeDefinition("Send", 0);
        made.process = AudioMixerSendProcessCallback;
        return made;
    }();
    return d;
}

const VezodAudioEffectDefinition& GetReceiveDefinition()
{
    static VezodAudioEffectDefinition d = [] {
        VezodAudioEffectDefinition made = MakeDefinition("Receive", kVezodAudioEffectFlagSideChainTarget);
        made.process = AudioMixerReceiveProcessCallback;
        return made;
    }();
    return d;
}

// The per-sample callbacks start on a cache line of their own: at our
// optimisation level the compiler aligns neither functions nor loops, and
// their inner loops ran a quarter slower or faster as unrelated code before
// them grew or shrank.
__attribute__((aligned(64))) int AudioMixerFaderProcessCallback(VezodAudioEffectState* state, float* in, float* out, unsigned int length, int,
                                                                int outChannels)
{
    ChannelGroupData* data = static_cast<ChannelGroupData*>(state->effectData);
    // A negative count is clamped first, since it would turn into a huge one as size_t.
    const size_t channels = size_t(std::max(outChannels, 0));
    const size_t samples = size_t(length) * channels;
    if (!data)
    {
        if (in != out)
            std::memcpy(out, in, samples * sizeof(float));
        return 0;
    }
    const float target = LoadShared(data->targetGain);
    if ((data->flags & kChannelGroupApplyGain) && std::fabs(target - 1.0f) >= 0.001f && length > 0)
    {
        float g = data->currentGain;
        // The ramp starts at the previous gain and arrives at the target as the block ends. From
        // 1.0 to 0.5 over 1024 frames the step is about -0.00049, too small to be heard as a
        // click. The channels of one frame share a gain.
        const float step = (target - g) / float(length);
        for (unsigned int f = 0; f < length; ++f)
        {
            for (size_t c = 0; c < channels; ++c)
                out[f * channels + c] = in[f * channels + c] * g;
            g += step;
        }
        // Keeps the accumulated value instead of the target, so the rounding error of this ramp is
        // absorbed by the next block's step.
        data->currentGain = g;
    }
    else if (in != out)
        std::memcpy(out, in, samples * sizeof(float));

    // Bounds the index into data->channels. Channels past the eighth are still amplified and still
    // count for the silence detection below.
    const size_t metered = std::min(channels, size_t(kMaxMeteredChannels));
    // The meters read out, after the gain has been applied, so they show the level behind the
    // fader.
    if (data->flags & kChannelGroupMeasureLevels)
    {
        const float coefficient = data->meanSquareCoefficient;
        for (unsigned int f = 0; f < length; ++f)
        {
            float maxMean = 0.0f, maxHeld = 0.0f;
            for (size_t c = 0; c < metered; ++c)
            {
                ChannelGroupChannel& ch = data->channels[c];
                float x = out[f * channels + c];
                ch.meanSquare += (x * x - ch.meanSquare) * coefficient + kDenormalGuard;
                if (ch.meanSquare > ch.heldMeanSquare)
                {
                    ch.heldMeanSquare = ch.meanSquare;
                    // A new maximum restarts the hold. While the level stays lower the counter
                    // runs down, and the held value starts to decay once it drops below zero.
                    ch.meanSquareHoldCounter = data->holdSamples;
                }
                else if (--ch.meanSquareHoldCounter < 0)
                    ch.heldMeanSquare = ch.heldMeanSquare * data->holdDecay + kDenormalGuard;
                maxMean = std::max(maxMean, ch.meanSquare);
                maxHeld = std::max(maxHeld, ch.heldMeanSquare);
            }
            // Overwritten per frame, so after the block the maxima are those of its last frame.
            data->maxMeanSquare = maxMean;
            data->maxHeldMeanSquare = maxHeld;
        }
        for (unsigned int f = 0; f < length; ++f)
        {
            float maxPeak = 0.0f, maxHeld = 0.0f;
            for (size_t c = 0; c < metered; ++c)
            {
                ChannelGroupChannel& ch = data->channels[c];
                float a = std::fabs(out[f * channels + c]);
                // A louder sample is taken over immediately; a quieter one lets the peak fall by
                // the release factor.
                ch.peak = a >= ch.peak ? a : ch.peak * data->peakRelease + kDenormalGuard;
                if (ch.peak > ch.heldPeak)
                {
                    ch.heldPeak = ch.peak;
                    ch.peakHoldCounter = data->holdSamples;
                }
                else if (--ch.peakHoldCounter < 0)
                    ch.heldPeak = ch.heldPeak * data->holdDecay + kDenormalGuard;
                maxPeak = std::max(maxPeak, ch.peak);
                maxHeld = std::max(maxHeld, ch.heldPeak);
            }
            data->maxPeak = maxPeak;
            data->maxHeldPeak = maxHeld;
        }
        // With no channels and an empty block the loops above write nothing, so old maxima would
        // stay on display.
        if (metered == 0)
            data->maxPeak = data->maxHeldPeak = data->maxMeanSquare = data->maxHeldMeanSquare = 0.0f;
    }
    if (data->flags & kChannelGroupDetectSilence)
    {
        const float coefficient = data->meanSquareCoefficient;
        float level = data->silenceLevel;
        for (unsigned int f = 0; f < length; ++f)
        {
            float m = 0.0f;
            for (size_t c = 0; c < channels; ++c)
                m = std::max(m, std::fabs(out[f * channels + c]));
            // The loudest channel's sample is squared, so silenceLevel is a smoothed power. The
            // update compares it with its suspend threshold.
            level += (m * m - level) * coefficient + kDenormalGuard;
        }
        StoreShared(data->silenceLevel, level);
        int32_t countdown = LoadShared(data->suspendCountdown);
        // The countdown is in frames and stops at 0, the value at which the update may suspend the
        // mixer. 48000 frames last 47 blocks of 1024. The -1 of a suspended mixer is left alone.
        if (countdown > 0)
            StoreShared(data->suspendCountdown, std::max<int32_t>(0, countdown - int32_t(length)));
    }
    return 0;
}

int AudioMixerDuckingCreateCallback(VezodAudioEffectState* state)
{
    void* memory = VEZOD_MALLOC_ALIGNED(kMemAudio, sizeof(DuckingData), 16);
    // A level of zero makes the detector start from silence.
    std::memset(memory, 0, sizeof(DuckingData));
    state->effectData = memory;
    return 0;
}

int AudioMixerDuckingDestroyCallback(VezodAudioEffectState* state)
{
    if (state->effectData)
        VEZOD_FREE(kMemAudio, state->effectData);
    // A second call then does nothing, and the process callback falls back to copying its input.
    state->effectData = nullptr;
    return 0;
}

int AudioMixerDuckingSetParameterCallback(VezodAudioEffectState* state, int index, float value)
{
    DuckingData* data = static_cast<DuckingData*>(state->effectData);
    // The index counts floats from threshold on: 0 is threshold, 3 releaseTime, 6 sidechainMix.
    // Others are ignored and still return 0.
    if (!data || index < 0 || index > 6)
        return 0;
    (&data->threshold)[index] = value;
    return 0;
}

int AudioMixerDuckingGetFloatBufferCallback(VezodAudioEffectState* state, const char*, float* buffer, int)
{
    DuckingData* data = static_cast<DuckingData*>(state->effectData);
    if (!data || !buffer)
        return 0;
    // The level is a power and takes a factor of 10, the gain an amplitude and takes 20. Two
    // floats are written whatever count was passed, so the buffer needs room for both.
    buffer[0] = 10.0f * std::log10(data->level);
    buffer[1] = 20.0f * std::log10(data->gain);
    return 0;
}

__attribute__((aligned(64))) int AudioMixerDuckingProcessCallback(VezodAudioEffectState* state, float* in, float* out, unsigned int length,
                                                                  int inChannels, int)
{
    DuckingData* data = static_cast<DuckingData*>(state->effectData);
    const size_t n = size_t(length) * size_t(std::max(inChannels, 0));
    if (!data)
    {
        if (in != out)
            std::memcpy(out, in, n * sizeof(float));
        return 0;
    }
    const float sr = float(state->sampleRate);
    // The detector advances once per interleaved sample, so the time is multiplied by the channel
    // count too: 0.1 s of stereo at 48 kHz is 9600 steps.
    const float attackCoefficient = DetectorCoefficient(data->attackTime * sr * float(inChannels));
    const float releaseCoefficient = DetectorCoefficient(data->releaseTime * sr * float(inChannels));
    // Turns the level into a power relative to the threshold. At -10 dB the factor is 10, so a
    // level of 0.1 gives r = 1.
    const float thresholdFactor = std::pow(10.0f, -0.1f * data->threshold);
    // The knee reaches this many decibels to either side of the threshold: 10 dB gives r from 0.1
    // to 10.
    const float kneeLow = std::pow(10.0f, -0.1f * data->knee);
    const float kneeHigh = 1.0f / kneeLow;
    const float makeUp = std::pow(10.0f, 0.05f * data->makeUpGain);
    // With a knee of 0 both limits are 1 and the middle branch is never taken; the width of 1 just
    // avoids a division by zero.
    const float kneeWidth = data->knee > 0.0f ? data->knee : 1.0f;
    // Halved because r is a power and the gain an amplitude. With ratio 2 the exponent is -0.25,
    // so a level 20 dB over the threshold (r = 100) gets a gain of 0.316, or -10 dB.
    const float exponent = (1.0f / data->ratio - 1.0f) * 0.5f;
    // Scaled so that the curves meet. At the upper limit e is twice the knee, and kneeScale * e *
    // e becomes 0.1 * exponent * knee, the power of ten that r^exponent gives there; at the lower
    // limit e is 0.
    const float kneeScale = 0.025f * exponent / kneeWidth;
    const float mix = data->sidechainMix;
    const float* side = state->sideChainBuffer;
    float level = data->level, gain = data->gain;
    for (size_t k = 0; k < n; ++k)
    {
        float x = in[k];
        // A mix of 0 detects the input itself, 1 the side-chain. Without a buffer the mix has no
        // effect.
        float d = x + ((side ? side[k] : x) - x) * mix;
        // The small offset keeps the detected power above zero, as the logarithm and the powers
        // below need.
        float p = d * d + 1e-11f;
        level += (p - level) * (p > level ? attackCoefficient : releaseCoefficient) + kDenormalGuard;
        float r = level * thresholdFactor;
        if (r < kneeLow)
            gain = makeUp;
        else if (r < kneeHigh)
        {
            float e = 10.0f * std::log10(r) + data->knee;
            gain = std::pow(10.0f, kneeScale * e * e) * makeUp;
        }
        else
            gain = std::pow(r, exponent) * makeUp;
        out[k] = x * gain;
    }
    data->level = level;
    data->gain = gain;
    return 0;
}

int AudioMixerSendProcessCallback(VezodAudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    EffectMemory* effect = static_cast<EffectMemory*>(state->effectData);
    const size_t n = size_t(length) * size_t(std::max(inChannels, 0));
    // Done before the early return, so the signal passes through unchanged even when there is
    // nowhere to send it.
    if (in != out)
        std::memcpy(out, in, n * sizeof(float));
    float* side = state->sideChainBuffer;
    if (!effect || !side || n == 0)
        return 0;
    float target = LoadShared(effect->level);
    float level = effect->currentLevel;
    // The ramp advances per interleaved sample, not per frame. An empty block has returned above,
    // so n is not zero here.
    const float step = (target - level) / float(n);
    for (size_t k = 0; k < n; ++k)
    {
        // Adds instead of assigning, so several sends can feed the same target.
        side[k] += in[k] * level;
        level += step;
    }
    effect->currentLevel = level;
    return 0;
}

int AudioMixerReceiveProcessCallback(VezodAudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    const size_t n = size_t(length) * size_t(std::max(inChannels, 0));
    const float* side = state->sideChainBuffer;
    // The side-chain is added at full strength, as its level was already applied by the send.
    // Without a buffer this is a plain copy.
    for (size_t k = 0; k < n; ++k)
        out[k] = in[k] + (side ? side[k] : 0.0f);
    return 0;
}
}
}
