// The records a native audio effect library hands the player through its entry
// point "VezodGetAudioEffectDefinitions" (int (VezodAudioEffectDefinition***)):
// an array of effect definitions that the library keeps owning, each with its
// parameters and callbacks, and the per-instance state the player passes to
// every callback.
//
// Libraries built for this player include this header: the records have the
// natural layout of a 64-bit little-endian build (pointers are 8 bytes), which
// the static assertions below pin down. The player copies a definition and
// never writes to it; structSize, parameterStructSize, apiVersion,
// pluginVersion and channels are copied, never interpreted. Every callback may
// be null and returns 0 for success.
#pragma once

#include <cstddef>
#include <cstdint>

#define VEZOD_AUDIO_HOST_API_VERSION 0x10300

struct VezodAudioEffectState;

// Definition flags.
enum
{
    kVezodAudioEffectFlagSideChainTarget = 1 << 0,
    kVezodAudioEffectFlagSpatializer = 1 << 1
};

// State flags: bits 0 and 1 come from the host's master record before each
// create and process call, bit 2 from the mixer group holding the effect,
// bit 3 is set at creation.
enum
{
    kVezodAudioEffectStateIsPlaying = 1 << 0,
    kVezodAudioEffectStateIsPaused = 1 << 1,
    kVezodAudioEffectStateIsMuted = 1 << 2,
    kVezodAudioEffectStateIsSideChainTarget = 1 << 3
};

typedef int (*VezodAudioEffectCallback)(VezodAudioEffectState* state);
typedef int (*VezodAudioEffectProcessCallback)(VezodAudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int outChannels);
typedef int (*VezodAudioEffectSetPositionCallback)(VezodAudioEffectState* state, unsigned int position);
typedef int (*VezodAudioEffectSetFloatParameterCallback)(VezodAudioEffectState* state, int index, float value);
typedef int (*VezodAudioEffectGetFloatParameterCallback)(VezodAudioEffectState* state, int index, float* value, char* valueText);
typedef int (*VezodAudioEffectGetFloatBufferCallback)(VezodAudioEffectState* state, const char* name, float* buffer, int count);
typedef int (*VezodAudioEffectDistanceAttenuationCallback)(VezodAudioEffectState* state, float distanceIn, float attenuationIn, float* attenuationOut);

struct VezodAudioEffectParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float min;
    float max;
    float defaultValue;
    float displayScale;
    float displayExponent;
};

struct VezodAudioEffectDefinition
{
    uint32_t structSize;
    uint32_t parameterStructSize;
    uint32_t apiVersion;
    uint32_t pluginVersion;
    uint32_t channels;
    uint32_t numParameters;
    uint64_t flags;
    char name[32];                    // need not be terminated: the player copies and terminates it
    VezodAudioEffectCallback create;
    VezodAudioEffectCallback release;
    VezodAudioEffectCallback reset;
    VezodAudioEffectProcessCallback process;
    VezodAudioEffectSetPositionCallback setPosition;
    VezodAudioEffectParameterDefinition* parameterDefinitions;
    VezodAudioEffectSetFloatParameterCallback setFloatParameter;
    VezodAudioEffectGetFloatParameterCallback getFloatParameter;
    VezodAudioEffectGetFloatBufferCallback getFloatBuffer;
};

struct VezodAudioSpatializerData
{
    float listenerMatrix[16];
    float sourceMatrix[16];
    float spatialBlend;
    float reverbZoneMix;
    float spread;
    float stereoPan;
    VezodAudioEffectDistanceAttenuationCallback distanceAttenuationCallback;
};

// The part of the state a library sees; the host keeps fields of its own after it.
struct VezodAudioEffectState
{
    uint32_t structSize;
    uint32_t sampleRate;
    uint64_t currentDSPTick;
    uint64_t previousDSPTick;
    float* sideChainBuffer;
    void* effectData;
    uint32_t flags;
    void* hostInternal;
    VezodAudioSpatializerData* spatializerData;
    uint32_t dspBufferSize;
    uint32_t hostAPIVersion;
    uint8_t reserved[28];
};

// The sizes the host writes into structSize and parameterStructSize (the
// records' sizes in this layout).
const uint32_t kVezodAudioEffectDefinitionSize = 136;
const uint32_t kVezodAudioEffectParameterDefinitionSize = 64;
const uint32_t kVezodAudioEffectStateSize = 104;

static_assert(sizeof(void*) == 8, "the plug-in records are laid out for a 64-bit build");
static_assert(sizeof(VezodAudioEffectParameterDefinition) == 64, "parameter definition layout");
static_assert(offsetof(VezodAudioEffectParameterDefinition, min) == 40, "parameter definition layout");
static_assert(sizeof(VezodAudioEffectDefinition) == 136, "effect definition layout");
static_assert(offsetof(VezodAudioEffectDefinition, name) == 32 && offsetof(VezodAudioEffectDefinition, create) == 64,
              "effect definition layout");
static_assert(offsetof(VezodAudioEffectDefinition, getFloatBuffer) == 128, "effect definition layout");
static_assert(offsetof(VezodAudioEffectState, sideChainBuffer) == 24 && offsetof(VezodAudioEffectState, flags) == 40,
              "state layout");
static_assert(offsetof(VezodAudioEffectState, hostInternal) == 48 && offsetof(VezodAudioEffectState, dspBufferSize) == 64,
              "state layout");
static_assert(sizeof(VezodAudioEffectState) == 104, "state layout");
static_assert(sizeof(VezodAudioSpatializerData) == 152, "spatializer data layout");
static_assert(sizeof(VezodAudioEffectDefinition) == kVezodAudioEffectDefinitionSize && sizeof(VezodAudioEffectState) == kVezodAudioEffectStateSize &&
                  sizeof(VezodAudioEffectParameterDefinition) == kVezodAudioEffectParameterDefinitionSize,
              "the sizes the host writes");
