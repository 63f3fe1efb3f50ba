// The mixer's own units, written against the native effect interface and run
// inside its wrapper: the fader that applies a group's volume (and meters it
// and watches it for silence), the ducking compressor fed by a side-chain, the
// send into a side-chain buffer and the receive that mixes one back in.
//
// The callbacks run on the mixer thread. What the mixer runtime shares with
// them (the target gain, the send levels, the suspend countdown; the meters
// and the silence level it reads) are single 32-bit words, read once per block.
#pragma once

#include <cstdint>

#include "Runtime/Audio/AudioPluginInterface.h"

namespace audio
{
namespace mixer
{
struct ChannelGroupChannel
{
    float peak;
    float heldPeak;
    float meanSquare;
    float heldMeanSquare;
    int32_t peakHoldCounter;
    int32_t meanSquareHoldCounter;
};

enum
{
    kChannelGroupApplyGain = 1 << 0,
    kChannelGroupMeasureLevels = 1 << 1,
    kChannelGroupDetectSilence = 1 << 2
};

const int kMaxMeteredChannels = 8;

// Single words shared between the main and the mixer thread, without a lock.
template<class T>
inline T LoadShared(const T& word)
{
    T value;
    __atomic_load(&word, &value, __ATOMIC_RELAXED);
    return value;
}
template<class T>
inline void StoreShared(T& word, T value)
{
    __atomic_store(&word, &value, __ATOMIC_RELAXED);
}

struct ChannelGroupData
{
    float targetGain;
    float currentGain;
    float meanSquareCoefficient;
    float peakRelease;
    float holdDecay;
    float silenceLevel;
    int32_t holdSamples;
    uint32_t flags;
    int32_t suspendCountdown;
    ChannelGroupChannel channels[kMaxMeteredChannels];
    // The maxima over the channels, read as channel 8.
    float maxPeak;
    float maxHeldPeak;
    float maxMeanSquare;
    float maxHeldMeanSquare;

    // Channel 0 to 8 (8: the maxima); RMS amplitude and the held level.
    float GetMeasuredVULevel(int channel) const;
    float GetMeasuredPeakLevel(int channel) const;
    // The fader's time constants at the output rate.
    void SetTimeConstants(float sampleRate);
};

// The ducking unit's data: the detector's power, the last gain, the seven parameters.
struct DuckingData
{
    float level;
    float gain;
    float threshold;
    float ratio;
    float attackTime;
    float releaseTime;
    float makeUpGain;
    float knee;
    float sidechainMix;
};

// What the runtime keeps per effect; the send unit reads its target level and
// ramps its current level.
struct EffectMemory;

// The definitions the runtime builds the units from.
const VezodAudioEffectDefinition& GetEmbeddedFaderDefinition();
const VezodAudioEffectDefinition& GetVUFaderDefinition();
const VezodAudioEffectDefinition& GetDuckVolumeDefinition();
const VezodAudioEffectDefinition& GetSendDefinition();
const VezodAudioEffectDefinition& GetReceiveDefinition();

int AudioMixerFaderProcessCallback(VezodAudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int outChannels);
int AudioMixerDuckingCreateCallback(VezodAudioEffectState* state);
int AudioMixerDuckingDestroyCallback(VezodAudioEffectState* state);
int AudioMixerDuckingProcessCallback(VezodAudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int outChannels);
int AudioMixerDuckingSetParameterCallback(VezodAudioEffectState* state, int index, float value);
int AudioMixerDuckingGetFloatBufferCallback(VezodAudioEffectState* state, const char* name, float* buffer, int count);
int AudioMixerSendProcessCallback(VezodAudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int outChannels);
int AudioMixerReceiveProcessCallback(VezodAudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int outChannels);
}
}
