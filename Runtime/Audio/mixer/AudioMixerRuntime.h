// The live form of a mixer: the channel groups and units of the sound layer
// built from its constant, and the parameter vector kept in step with the
// snapshots, their transitions and the scripts' overrides.
//
// Main thread; the units run on the mixer thread and share only the single
// words named in AudioMixerDSP.h and the send levels below.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "External/FMOD/fmod.hpp"
#include "Runtime/Audio/mixer/AudioMixerConstant.h"
#include "Runtime/Audio/mixer/AudioMixerDSP.h"

struct AudioEffectInternalDefinition;

namespace audio
{
namespace mixer
{
struct EffectMemory
{
    FMOD::DSP* dsp;
    FMOD::DSPConnection* wetConnection;
    FMOD::DSPConnection* dryConnection;
    float level;
    float currentLevel;
    float* sideChainBuffer;
    // The slot of the effect's first parameter when its parameters lie in
    // consecutive slots in their own order (no more of them than one list of
    // the update holds), else kNoIndex: the update can then set them straight
    // from the values.
    uint32_t firstParameterSlot;
};

struct VUInfo
{
    float level[9];
    float peak[9];
};

struct AudioMixerMemory
{
    FMOD::ChannelGroup** channelGroups;
    FMOD::DSP** vuFaderDSPs;
    ChannelGroupData* faderData;
    ChannelGroupData* vuData;
    EffectMemory* effects;
    uint32_t numValues;
    float* sourceValues;
    float* currentValues;
    float* appliedValues;
    uint8_t* valueChanged;
    float* exposedValues;
    float transitionProgress;
    float transitionTime;
    float* weightedMixValues;
    bool weightedMixActive;
    int32_t snapshotIndex;
    uint8_t* groupMuted;
    FMOD::ChannelGroup* muteGroup;
    float* sideChainBuffers;
    const AudioMixerConstant* constant;
};

// Decibels to an amplitude gain: 0 at -80 dB or less.
float DecibelsToGain(float decibels);

AudioMixerMemory* CreateAudioMixerMemory(const AudioMixerConstant& constant, FMOD::System* system, kinetra::memory::Allocator& allocator,
                                         int startSnapshot, bool autoSuspend);
void UpdateAudioMixerMemory(const AudioMixerConstant& constant, AudioMixerMemory& memory, float elapsed, FMOD::System* system, float suspendThreshold);
void DestroyAudioMixerMemory(AudioMixerMemory* memory, const AudioMixerConstant& constant, FMOD::System* system, kinetra::memory::Allocator& allocator);

int GetSnapshotIndex(const AudioMixerConstant& constant, const char* name);
bool ValidateSnapshotIndex(const AudioMixerConstant& constant, int index);
void TransitionToSnapshot(AudioMixerMemory& memory, int index, float seconds);
void SetWeightedMix(const AudioMixerConstant& constant, AudioMixerMemory& memory, const int* indices, const float* weights, int count, float seconds);

int GetExposedPropertyIndex(const AudioMixerConstant& constant, const char* name);
void SetExposedProperty(AudioMixerMemory& memory, int index, float value);
void ClearExposedProperty(AudioMixerMemory& memory, int index);
float GetExposedPropertyValue(const AudioMixerConstant& constant, const AudioMixerMemory& memory, int index);
bool CopyExposedParameterValues(const AudioMixerConstant& constant, const AudioMixerMemory& memory, float* destination, int count);
bool SetExposedParameterValues(const AudioMixerConstant& constant, const float* source, int count, AudioMixerMemory& memory);
void ClearExposedParameterValues(const AudioMixerConstant& constant, AudioMixerMemory& memory);
float GetLiveValue(const AudioMixerMemory& memory, uint32_t index);

int FindGroupIndex(const AudioMixerConstant& constant, const VezodGUID& guid);
int FindEffectIndex(const AudioMixerConstant& constant, const VezodGUID& guid);
std::string GetGroupNameFromGUID(const AudioMixerConstant& constant, const VezodGUID& guid);
std::string GetGroupPathFromGUID(const AudioMixerConstant& constant, const VezodGUID& guid);
void GetGroupGUIDsContainingSubString(const AudioMixerConstant& constant, const char* text, std::vector<VezodGUID>& out);
FMOD::ChannelGroup* FindChannelGroup(const AudioMixerConstant& constant, const AudioMixerMemory& memory, const VezodGUID& guid);
void AssignOutputGroup(const AudioMixerConstant& constant, AudioMixerMemory& memory, FMOD::ChannelGroup* output);
void SetResultingMuteState(const AudioMixerConstant& constant, AudioMixerMemory& memory, int groupIndex, bool muted);
void UpdateBypass(const AudioMixerConstant& constant, AudioMixerMemory& memory);
AudioEffectInternalDefinition* FindAudioEffectDefinition(const AudioMixerConstant& constant, int type);
bool GetFloatBuffer(const AudioMixerConstant& constant, AudioMixerMemory& memory, const VezodGUID& effect, const char* name, float* buffer, int count);
float GetCPUUsage(const AudioMixerConstant& constant, AudioMixerMemory& memory, const VezodGUID& effect);

void SetSuspended(AudioMixerMemory& memory, bool suspend);
bool IsSuspended(const AudioMixerMemory& memory);
int GetGroupVUInfo(const AudioMixerConstant& constant, const AudioMixerMemory& memory, const VezodGUID& group, bool fader, VUInfo& info);
}
}
