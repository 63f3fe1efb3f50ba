// A native audio effect library for the tests, built against the player's
// plug-in header: a side-chain target that mixes its side-chain in at a gain
// ("Test Sidechain Mix"), a spatializer whose distance callback halves the
// attenuation ("Test Spatializer"), and an effect with every callback null and
// a name that fills all 32 bytes without a terminator. Entry points beside the
// definitions let a test see what the library saw.
#include <cstring>

#include "Runtime/Audio/AudioPluginInterface.h"

namespace
{
struct SidechainMixData
{
    float gain;
    float sideGain;
};

// What the last process call of the side-chain effect found in its buffer
// before it read it.
float g_LastSideChainSum = 0.0f;
int g_Created = 0;
int g_Released = 0;
int g_DefinitionCount = 3;

int CreateSidechainMix(VezodAudioEffectState* state)
{
    SidechainMixData* data = new SidechainMixData{1.0f, 1.0f};
    state->effectData = data;
    ++g_Created;
    return 0;
}

int ReleaseSidechainMix(VezodAudioEffectState* state)
{
    delete static_cast<SidechainMixData*>(state->effectData);
    state->effectData = nullptr;
    ++g_Released;
    return 0;
}

int ProcessSidechainMix(VezodAudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    SidechainMixData* data = static_cast<SidechainMixData*>(state->effectData);
    const unsigned n = length * unsigned(inChannels);
    float sum = 0.0f;
    for (unsigned k = 0; k < n; ++k)
    {
        float side = state->sideChainBuffer ? state->sideChainBuffer[k] : 0.0f;
        sum += side < 0 ? -side : side;
        out[k] = in[k] * data->gain + side * data->sideGain;
    }
    g_LastSideChainSum = sum;
    return 0;
}

int SetSidechainMixParameter(VezodAudioEffectState* state, int index, float value)
{
    SidechainMixData* data = static_cast<SidechainMixData*>(state->effectData);
    if (index == 0)
        data->gain = value;
    else if (index == 1)
        data->sideGain = value;
    else
        return 1;
    return 0;
}

int GetSidechainMixParameter(VezodAudioEffectState* state, int index, float* value, char*)
{
    SidechainMixData* data = static_cast<SidechainMixData*>(state->effectData);
    if (index < 0 || index > 1)
        return 1;
    if (value)
        *value = index == 0 ? data->gain : data->sideGain;
    return 0;
}

int HalveAttenuation(VezodAudioEffectState*, float, float attenuationIn, float* attenuationOut)
{
    *attenuationOut = attenuationIn * 0.5f;
    return 0;
}

int CreateSpatializer(VezodAudioEffectState* state)
{
    if (state->spatializerData)
        state->spatializerData->distanceAttenuationCallback = HalveAttenuation;
    return 0;
}

VezodAudioEffectParameterDefinition g_MixParameters[2] = {
    {"Gain", "", "Gain of the input", 0.0f, 4.0f, 1.0f, 1.0f, 1.0f},
    {"Side Gain", "", "Gain of the side-chain", 0.0f, 4.0f, 1.0f, 1.0f, 1.0f},
};

VezodAudioEffectDefinition MakeDefinitions(int which)
{
    VezodAudioEffectDefinition d{};
    d.structSize = sizeof(VezodAudioEffectDefinition);
    d.parameterStructSize = sizeof(VezodAudioEffectParameterDefinition);
    d.apiVersion = VEZOD_AUDIO_HOST_API_VERSION;
    d.pluginVersion = 1;
    if (which == 0)
    {
        std::strcpy(d.name, "Test Sidechain Mix");
        d.flags = kVezodAudioEffectFlagSideChainTarget;
        d.create = CreateSidechainMix;
        d.release = ReleaseSidechainMix;
        d.process = ProcessSidechainMix;
        d.setFloatParameter = SetSidechainMixParameter;
        d.getFloatParameter = GetSidechainMixParameter;
        d.numParameters = 2;
        d.parameterDefinitions = g_MixParameters;
    }
    else if (which == 1)
    {
        std::strcpy(d.name, "Test Spatializer");
        d.flags = kVezodAudioEffectFlagSpatializer;
        d.create = CreateSpatializer;
    }
    else
        std::memset(d.name, 'N', sizeof(d.name));
    return d;
}

VezodAudioEffectDefinition g_Definitions[3] = {MakeDefinitions(0), MakeDefinitions(1), MakeDefinitions(2)};
VezodAudioEffectDefinition* g_DefinitionPointers[3] = {&g_Definitions[0], &g_Definitions[1], &g_Definitions[2]};
}

extern "C" __attribute__((visibility("default"))) int VezodGetAudioEffectDefinitions(VezodAudioEffectDefinition*** definitions)
{
    *definitions = g_DefinitionPointers;
    return g_DefinitionCount;
}

extern "C" __attribute__((visibility("default"))) float TestPluginLastSideChainSum() { return g_LastSideChainSum; }
extern "C" __attribute__((visibility("default"))) int TestPluginLiveInstances() { return g_Created - g_Released; }
// How many of the definitions the library reports (0 to 3, in order).
extern "C" __attribute__((visibility("default"))) void TestPluginSetDefinitionCount(int count) { g_DefinitionCount = count; }
