// Native audio effects as units of the sound layer. Every effect written
// against the plug-in records of AudioPluginInterface.h (the effects of native
// libraries, the mixer's own units, the master unit, spatializers) gets one
// description: a unit description whose seven callbacks forward to the
// effect's callbacks with a per-instance state the host keeps up to date.
// Descriptions are also built around a built-in unit type or an existing unit
// description, so that such units expose the same parameter metadata.
//
// Main thread, except the read callback (mixer thread). The state's flags word
// has two writers (the read callback sets bits 0 and 1, the mixer's mute state
// bit 2); both change it with atomic or/and, so neither overwrites the other.
#pragma once

#include <cstdint>

#include "External/FMOD/fmod.hpp"
#include "Runtime/Audio/AudioPluginInterface.h"
#include "Runtime/Core/Containers/dynamic_array.h"

struct AudioEffectInternalDescription;

// The state record of one instance: the interface part the effect sees, then
// the host's own fields.
struct AudioEffectInternalState
{
    VezodAudioEffectState state;
    AudioEffectInternalState* ringPrevious;
    AudioEffectInternalState* ringNext;
    AudioEffectInternalDescription* description;
    FMOD::DSP* dsp;
};

// Atomic changes of the state's flags word.
void AudioEffectStateSetFlags(VezodAudioEffectState& state, uint32_t bits);
void AudioEffectStateClearFlags(VezodAudioEffectState& state, uint32_t bits);
uint32_t AudioEffectStateGetFlags(const VezodAudioEffectState& state);

struct AudioEffectInternalDescription
{
    FMOD_DSP_DESCRIPTION fmod;
    VezodAudioEffectDefinition definition;   // the copy; its name is terminated
    int32_t referenceCount;

    void Retain() { ++referenceCount; }
    // Frees the description with its last reference.
    void Release();
};

// Builds a description (reference count 0) under kMemAudio.
AudioEffectInternalDescription* CreateAudioEffectDescription(const VezodAudioEffectDefinition& definition);
// From a built-in unit type, made once on the system to read its name and
// parameters; failed is set (and the description left without name or
// parameters) when the type cannot be made.
AudioEffectInternalDescription* CreateAudioEffectDescription(FMOD::System* system, FMOD_DSP_TYPE type, bool& failed);
AudioEffectInternalDescription* CreateAudioEffectDescription(const FMOD_DSP_DESCRIPTION& description);

// One known effect.
struct AudioEffectInternalDefinition
{
    AudioEffectInternalDefinition(const VezodAudioEffectDefinition& definition, bool keepInstances);
    AudioEffectInternalDefinition(FMOD::System* system, FMOD_DSP_TYPE type);
    ~AudioEffectInternalDefinition();
    AudioEffectInternalDefinition(const AudioEffectInternalDefinition&) = delete;
    AudioEffectInternalDefinition& operator=(const AudioEffectInternalDefinition&) = delete;

    // A unit of the effect; null when the sound layer refuses it (no state
    // record is then left behind). spatializerData receives the instance's
    // spatializer record when the effect is a spatializer.
    FMOD::DSP* CreateDSP(FMOD::System* system, void* effectData, float* sideChainBuffer, VezodAudioSpatializerData** spatializerData = nullptr);
    const char* GetName() const { return m_Description ? m_Description->definition.name : ""; }
    uint64_t GetFlags() const { return m_Description ? m_Description->definition.flags : 0; }
    int GetInstanceCount() const;

    AudioEffectInternalDescription* m_Description;
    bool m_Failed;
    bool m_Present;
    FMOD_DSP_TYPE m_BuiltinType;
    AudioEffectInternalState* m_Instances;
};

// The audio manager's definitions after a rescan of the loaded plug-ins
// (definitions no library reports any more are destroyed, with their units);
// null with count 0 while audio is disabled or when none is known.
AudioEffectInternalDefinition** GetAudioEffectDefinitions(int& count);
// The first definition with exactly that name, in the given array or, without
// one, in a fresh scan.
AudioEffectInternalDefinition* GetAudioEffectDefinition(const char* name, AudioEffectInternalDefinition** definitions = nullptr, int count = 0);
void GetAudioSpatializerDefinitions(dynamic_array<AudioEffectInternalDefinition*>& out);
// The state record a unit made by CreateDSP carries, or null.
AudioEffectInternalState* GetAudioEffectState(FMOD::DSP* dsp);

// The seven callbacks every description installs.
FMOD_RESULT F_CALLBACK VezodAudioEffect_InternalCreateCallback(FMOD_DSP_STATE* dspState);
FMOD_RESULT F_CALLBACK VezodAudioEffect_InternalReleaseCallback(FMOD_DSP_STATE* dspState);
FMOD_RESULT F_CALLBACK VezodAudioEffect_InternalResetCallback(FMOD_DSP_STATE* dspState);
FMOD_RESULT F_CALLBACK VezodAudioEffect_InternalReadCallback(FMOD_DSP_STATE* dspState, float* in, float* out, unsigned int length, int inChannels, int outChannels);
FMOD_RESULT F_CALLBACK VezodAudioEffect_InternalSetPositionCallback(FMOD_DSP_STATE* dspState, unsigned int position);
FMOD_RESULT F_CALLBACK VezodAudioEffect_InternalSetFloatParameterCallback(FMOD_DSP_STATE* dspState, int index, float value);
FMOD_RESULT F_CALLBACK VezodAudioEffect_InternalGetFloatParameterCallback(FMOD_DSP_STATE* dspState, int index, float* value, char* valueText);
