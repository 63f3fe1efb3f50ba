/*
 * Runs audio effects from native plugins as FMOD units and describes FMOD's own effects in the
 * same form. A definition owns a counted description, held both as FMOD's struct and as the
 * plugin's, and CreateDSP makes a record for each plugin unit that travels to the callbacks as the
 * unit's user data. The callbacks find the record, bring its clock up to date where needed and
 * forward to the plugin's function. Records hang in a ring owned by their definition, so
 * destroying it releases its units. GetAudioEffectDefinitions matches the manager's list with the
 * loaded plugins, and the lookups build on it.
 */
#include "Runtime/Audio/AudioEffectInternal.h"

#include <cstring>
#include <new>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Plugins/NativePlugins.h"

namespace
{
const uint32_t kStateStructSize = kVezodAudioEffectStateSize;

// The caller owns the copy. A null text becomes an allocated empty string, so descriptions made
// from it can be read without a null check.
char* CopyText(const char* text)
{
    size_t length = text ? std::strlen(text) : 0;
    char* copy = static_cast<char*>(VEZOD_MALLOC(kMemAudio, length + 1));
    if (length)
        std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// Copies a fixed field that need not be terminated into one that is.
template<size_t N, size_t M>
void CopyField(char (&out)[N], const char (&in)[M])
{
    size_t n = 0;
    // Stops at the source's end, its terminator or the last place but one in the target. Twenty
    // characters copied into a 16-byte field leave 15 and a zero. The bound is tested before
    // in[n], since the source may lack a terminator.
    while (n < M && n + 1 < N && in[n] != '\0')
        ++n;
    std::memcpy(out, in, n);
    std::memset(out + n, 0, N - n);
}

// The zeroed memory starts with a reference count of 0, so whoever keeps the description must
// Retain it. It comes from a raw allocation, and Release frees it the same way.
AudioEffectInternalDescription* NewDescription()
{
    void* memory = VEZOD_MALLOC_ALIGNED(kMemAudio, sizeof(AudioEffectInternalDescription), 16);
    std::memset(memory, 0, sizeof(AudioEffectInternalDescription));
    return static_cast<AudioEffectInternalDescription*>(memory);
}

// Every unit made from a description enters through these functions, which forward to the plugin.
// They are installed after the other fields, so that callbacks copied from a given description are
// replaced.
void InstallCallbacks(FMOD_DSP_DESCRIPTION& fmod)
{
    fmod.create = VezodAudioEffect_InternalCreateCallback;
    fmod.release = VezodAudioEffect_InternalReleaseCallback;
    fmod.reset = VezodAudioEffect_InternalResetCallback;
    fmod.read = VezodAudioEffect_InternalReadCallback;
    fmod.setposition = VezodAudioEffect_InternalSetPositionCallback;
    fmod.setparameter = VezodAudioEffect_InternalSetFloatParameterCallback;
    fmod.getparameter = VezodAudioEffect_InternalGetFloatParameterCallback;
}

bool EqualsIgnoringCase(const char* a, const char* b)
{
    // Setting bit 0x20 lowers ASCII letters: 'M' (0x4D) becomes 'm' (0x6D). The loop ends at the
    // shorter text, and the final comparison is true only if both ended there, so "ms" and "m"
    // differ.
    for (; *a && *b; ++a, ++b)
        if ((*a | 0x20) != (*b | 0x20))
            return false;
    return *a == *b;
}

// Creates two parallel arrays in which index i describes the same parameter for FMOD and for the
// plugin side.
void AllocateParameters(AudioEffectInternalDescription& d, int count)
{
    d.fmod.numparameters = count;
    d.definition.numParameters = uint32_t(count);
    // The description may hold a paramdesc pointer copied from its source. Clearing it keeps
    // Release from freeing an array that belongs to someone else, also when the count is 0.
    d.fmod.paramdesc = nullptr;
    d.definition.parameterDefinitions = nullptr;
    if (count <= 0)
        return;
    d.fmod.paramdesc = static_cast<FMOD_DSP_PARAMETERDESC*>(VEZOD_MALLOC(kMemAudio, sizeof(FMOD_DSP_PARAMETERDESC) * size_t(count)));
    std::memset(d.fmod.paramdesc, 0, sizeof(FMOD_DSP_PARAMETERDESC) * size_t(count));
    d.definition.parameterDefinitions =
        static_cast<VezodAudioEffectParameterDefinition*>(VEZOD_MALLOC(kMemAudio, sizeof(VezodAudioEffectParameterDefinition) * size_t(count)));
    std::memset(d.definition.parameterDefinitions, 0, sizeof(VezodAudioEffectParameterDefinition) * size_t(count));
}

// A parameter taken from a unit of the sound layer: the display rules.
void FillFromLayerParameter(VezodAudioEffectParameterDefinition& out, const FMOD_DSP_PARAMETERDESC& in, const char* unit)
{
    CopyField(out.name, in.name);
    std::memset(out.unit, 0, sizeof(out.unit));
    std::strncpy(out.unit, unit, sizeof(out.unit) - 1);
    // The text is shared with the FMOD entry and not copied; Release frees it through that entry
    // alone.
    out.description = in.description;
    out.min = in.min;
    out.max = in.max;
    out.defaultValue = in.defaultval;
    // A percentage stored as 0 to 1 is shown multiplied by 100, so 0.5 reads as 50. One that
    // already runs to 100 keeps scale 1.
    out.displayScale = std::strcmp(out.unit, "%") == 0 && out.max == 1.0f ? 100.0f : 1.0f;
    // Times and frequencies get a curved display scale; other units stay linear.
    out.displayExponent = EqualsIgnoringCase(out.unit, "ms") || EqualsIgnoringCase(out.unit, "Hz") ? 3.0f : 1.0f;
}

// Finds the record behind a callback. A null return always comes with an error in result, either
// FMOD's own or INVALID_HANDLE for a unit without user data, so callers can pass result straight
// on.
AudioEffectInternalState* StateOf(FMOD_DSP_STATE* dspState, FMOD_RESULT& result)
{
    void* data = nullptr;
    result = dspState && dspState->instance ? dspState->instance->getUserData(&data) : FMOD_ERR_INVALID_HANDLE;
    if (result != FMOD_OK)
        return nullptr;
    if (!data)
        result = FMOD_ERR_INVALID_HANDLE;
    return static_cast<AudioEffectInternalState*>(data);
}

// Copies the mixer's clock, rate and block size into the state that the plugin sees.
void RefreshFromMaster(VezodAudioEffectState& state)
{
    uint32_t master = g_AudioMasterDSPInternal.flags.load() & 3u;
    // Only the two lowest flags follow the master. With master 1, bit 2 is cleared and bit 1 set,
    // while higher flags such as those set at creation are kept.
    AudioEffectStateClearFlags(state, 3u & ~master);
    AudioEffectStateSetFlags(state, master);
    state.currentDSPTick = g_AudioMasterDSPInternal.dspTick.load();
    state.sampleRate = uint32_t(g_AudioMasterDSPInternal.sampleRate.load());
    state.dspBufferSize = uint32_t(g_AudioMasterDSPInternal.dspBufferSize.load());
}

// Plugin functions report success as 0; any other number becomes one FMOD error, and the number
// itself is lost.
FMOD_RESULT PluginResult(int result) { return result != 0 ? FMOD_ERR_UNSUPPORTED : FMOD_OK; }

void Unlink(AudioEffectInternalState* record)
{
    record->ringPrevious->ringNext = record->ringNext;
    record->ringNext->ringPrevious = record->ringPrevious;
    // Pointing the record at itself makes a second Unlink harmless. That happens when the
    // definition's destructor unlinks a record and the release callback later does so again.
    record->ringPrevious = record->ringNext = record;
}

// The sentinel carries no unit. An empty ring is a sentinel linked to itself, so inserting and
// removing need no null checks.
AudioEffectInternalState* NewSentinel()
{
    void* memory = VEZOD_MALLOC_ALIGNED(kMemAudio, sizeof(AudioEffectInternalState), 16);
    std::memset(memory, 0, sizeof(AudioEffectInternalState));
    AudioEffectInternalState* sentinel = static_cast<AudioEffectInternalState*>(memory);
    sentinel->ringPrevious = sentinel->ringNext = sentinel;
    return sentinel;
}
}

void AudioEffectStateSetFlags(VezodAudioEffectState& state, uint32_t bits)
{
    // An atomic update, so concurrent changes to other bits are not lost. Relaxed order means that
    // it publishes no other data to other threads.
    __atomic_fetch_or(&state.flags, bits, __ATOMIC_RELAXED);
}

void AudioEffectStateClearFlags(VezodAudioEffectState& state, uint32_t bits)
{
    // Takes the bits to remove, not the mask to keep.
    __atomic_fetch_and(&state.flags, ~bits, __ATOMIC_RELAXED);
}

uint32_t AudioEffectStateGetFlags(const VezodAudioEffectState& state)
{
    return __atomic_load_n(&state.flags, __ATOMIC_RELAXED);
}

void AudioEffectInternalDescription::Release()
{
    // Both the definition and each of its plugin records hold a reference, so the description
    // outlives the definition while units are still waiting for their release callback.
    if (--referenceCount > 0)
        return;
    // The texts are freed through FMOD's array only, because the plugin-side entries point at the
    // same strings and would free them twice.
    for (int i = 0; i < fmod.numparameters && fmod.paramdesc; ++i)
        VEZOD_FREE(kMemAudio, const_cast<char*>(fmod.paramdesc[i].description));
    VEZOD_FREE(kMemAudio, fmod.paramdesc);
    VEZOD_FREE(kMemAudio, definition.parameterDefinitions);
    VEZOD_FREE(kMemAudio, this);
}

// Copies a plugin's definition so that names, units, texts and parameter arrays no longer point
// into its memory. The function pointers are taken over as they are, so the plugin's code must
// stay loaded while the description is in use.
AudioEffectInternalDescription* CreateAudioEffectDescription(const VezodAudioEffectDefinition& definition)
{
    AudioEffectInternalDescription* d = NewDescription();
    d->definition = definition;
    CopyField(d->definition.name, definition.name);
    std::memcpy(d->fmod.name, d->definition.name, sizeof(d->fmod.name));
    // The count and the array come from another library: a null array has no parameters.
    int count = definition.parameterDefinitions ? int(std::min<uint32_t>(definition.numParameters, 4096)) : 0;
    // Replaces the array pointer and count taken over with the struct above, so from here on they
    // refer to the description's own storage.
    AllocateParameters(*d, count);
    for (int i = 0; i < count; ++i)
    {
        const VezodAudioEffectParameterDefinition& in = definition.parameterDefinitions[i];
        VezodAudioEffectParameterDefinition& copy = d->definition.parameterDefinitions[i];
        // Takes the ranges and display values at once; name, unit and description are then
        // replaced by terminated or owned copies.
        copy = in;
        CopyField(copy.name, in.name);
        CopyField(copy.unit, in.unit);
        FMOD_DSP_PARAMETERDESC& fmod = d->fmod.paramdesc[i];
        fmod.defaultval = in.defaultValue;
        fmod.description = CopyText(in.description);
        copy.description = fmod.description;
        CopyField(fmod.label, copy.unit);
        fmod.min = in.min;
        fmod.max = in.max;
        CopyField(fmod.name, copy.name);
    }
    InstallCallbacks(d->fmod);
    return d;
}

// Reads a built-in effect's name and parameters from a temporary unit. When that unit cannot be
// made, failed is set and a description without parameters is returned, so the caller gets an
// object to retain in either case.
AudioEffectInternalDescription* CreateAudioEffectDescription(FMOD::System* system, FMOD_DSP_TYPE type, bool& failed)
{
    AudioEffectInternalDescription* d = NewDescription();
    failed = false;
    FMOD::DSP* dsp = nullptr;
    if (!system || system->createDSPByType(type, &dsp) != FMOD_OK || !dsp)
    {
        failed = true;
        ErrorString(Format("Instantiation of FMOD effect type %d failed", int(type)).c_str());
        InstallCallbacks(d->fmod);
        return d;
    }
    int count = 0;
    dsp->getNumParameters(&count);
    dsp->getInfo(d->fmod.name, nullptr, nullptr, nullptr, nullptr);
    d->fmod.name[sizeof(d->fmod.name) - 1] = '\0';
    // "FMOD Echo" becomes "Echo"; a name without the prefix is kept.
    const char* name = std::strncmp(d->fmod.name, "FMOD ", 5) == 0 ? d->fmod.name + 5 : d->fmod.name;
    // The shortened name still points into d->fmod.name, so it goes through a separate buffer
    // before that field is overwritten.
    char stripped[32] = {};
    std::strncpy(stripped, name, 31);
    std::memcpy(d->definition.name, stripped, sizeof(stripped));
    std::memcpy(d->fmod.name, stripped, sizeof(stripped));
    d->definition.structSize = kVezodAudioEffectDefinitionSize;
    d->definition.parameterStructSize = kVezodAudioEffectParameterDefinitionSize;
    AllocateParameters(*d, count);
    for (int i = 0; i < count; ++i)
    {
        FMOD_DSP_PARAMETERDESC& fmod = d->fmod.paramdesc[i];
        char text[256] = {};
        dsp->getParameterInfo(i, fmod.name, fmod.label, text, 255, &fmod.min, &fmod.max);
        // The unit is fresh, so its current value serves as the default.
        dsp->getParameter(i, &fmod.defaultval, nullptr, 0);
        // Corrected before FillFromLayerParameter runs, so that both arrays get the same spelling
        // of the unit.
        if (std::strcmp(fmod.label, "hz") == 0)
            std::strcpy(fmod.label, "Hz");
        fmod.description = CopyText(text);
        FillFromLayerParameter(d->definition.parameterDefinitions[i], fmod, fmod.label);
    }
    // Everything needed has been copied out by now, so the temporary unit can go.
    dsp->release();
    InstallCallbacks(d->fmod);
    return d;
}

// Builds the plugin-side form from a ready FMOD description. The parameter array and its texts are
// copied, while the callbacks are exchanged for the ones in this file.
AudioEffectInternalDescription* CreateAudioEffectDescription(const FMOD_DSP_DESCRIPTION& description)
{
    AudioEffectInternalDescription* d = NewDescription();
    d->fmod = description;
    d->fmod.name[sizeof(d->fmod.name) - 1] = '\0';
    std::memcpy(d->definition.name, d->fmod.name, sizeof(d->definition.name));
    d->definition.structSize = kVezodAudioEffectDefinitionSize;
    d->definition.parameterStructSize = kVezodAudioEffectParameterDefinitionSize;
    // A null array or a negative count is treated as no parameters.
    int count = description.paramdesc ? std::max(description.numparameters, 0) : 0;
    AllocateParameters(*d, count);
    for (int i = 0; i < count; ++i)
    {
        const FMOD_DSP_PARAMETERDESC& given = description.paramdesc[i];
        FMOD_DSP_PARAMETERDESC& fmod = d->fmod.paramdesc[i];
        fmod = given;
        fmod.description = CopyText(given.description);
        // The 16-byte label may be full and lack a terminator; the extra zero byte makes it usable
        // as a string.
        char label[17] = {};
        std::memcpy(label, given.label, 16);
        FillFromLayerParameter(d->definition.parameterDefinitions[i], fmod, label);
        // The display curve is already right, as FillFromLayerParameter compares units without
        // regard to case. Only the FMOD label changes here.
        if (std::strcmp(label, "hz") == 0)
            std::strcpy(fmod.label, "Hz");
    }
    InstallCallbacks(d->fmod);
    return d;
}

// Takes the first reference to its description. Without keepInstances there is no ring: units then
// stay linked to themselves, and the destructor neither finds nor releases them.
AudioEffectInternalDefinition::AudioEffectInternalDefinition(const VezodAudioEffectDefinition& definition, bool keepInstances)
    : m_Description(CreateAudioEffectDescription(definition)), m_Failed(false), m_Present(true), m_BuiltinType(FMOD_DSP_TYPE_UNKNOWN),
      m_Instances(keepInstances ? NewSentinel() : nullptr)
{
    m_Description->Retain();
}

AudioEffectInternalDefinition::AudioEffectInternalDefinition(FMOD::System* system, FMOD_DSP_TYPE type)
    : m_Description(nullptr), m_Failed(false), m_Present(true), m_BuiltinType(type), m_Instances(NewSentinel())
{
    // m_Failed goes in by reference and tells afterwards whether the built-in effect could be
    // instantiated.
    m_Description = CreateAudioEffectDescription(system, type, m_Failed);
    m_Description->Retain();
}

// Releases the units still in the ring, then the sentinel, then its own reference to the
// description. The records themselves are freed by the release callback.
AudioEffectInternalDefinition::~AudioEffectInternalDefinition()
{
    if (m_Instances)
    {
        for (AudioEffectInternalState* record = m_Instances->ringNext; record != m_Instances;)
        {
            // Read before Unlink, which points the record's links back at itself and would end the
            // walk.
            AudioEffectInternalState* next = record->ringNext;
            // Out of the ring first: the unit's release callback, which frees the
            // record, may run after the block the mixer is in.
            Unlink(record);
            if (record->dsp)
                record->dsp->release();
            record = next;
        }
        VEZOD_FREE(kMemAudio, m_Instances);
    }
    if (m_Description)
        m_Description->Release();
}

// Counts the linked records. The result is 0 without a ring, and also for built-in effects, whose
// units CreateDSP does not link.
int AudioEffectInternalDefinition::GetInstanceCount() const
{
    int count = 0;
    if (m_Instances)
        for (const AudioEffectInternalState* r = m_Instances->ringNext; r != m_Instances; r = r->ringNext)
            ++count;
    return count;
}

// Makes one unit of this effect. For plugin effects the record has to be complete and linked
// before createDSP, because the create callback runs inside that call and already uses it.
FMOD::DSP* AudioEffectInternalDefinition::CreateDSP(FMOD::System* system, void* effectData, float* sideChainBuffer,
                                                    VezodAudioSpatializerData** spatializerData)
{
    if (!system)
        return nullptr;
    // Built-in effects need no record, so effectData, the side-chain buffer and spatializerData
    // are not used for them.
    if (m_BuiltinType != FMOD_DSP_TYPE_UNKNOWN)
    {
        FMOD::DSP* dsp = nullptr;
        return system->createDSPByType(m_BuiltinType, &dsp) == FMOD_OK ? dsp : nullptr;
    }
    void* memory = VEZOD_MALLOC_ALIGNED(kMemAudio, sizeof(AudioEffectInternalState), 16);
    std::memset(memory, 0, sizeof(AudioEffectInternalState));
    AudioEffectInternalState* record = static_cast<AudioEffectInternalState*>(memory);
    record->state.structSize = kStateStructSize;
    record->state.effectData = effectData;
    record->description = m_Description;
    // One reference for each record; the release callback, or the failure path below, gives it
    // back.
    m_Description->Retain();
    record->state.sideChainBuffer = sideChainBuffer;
    record->state.hostInternal = &g_AudioMasterDSPInternal;
    record->state.hostAPIVersion = VEZOD_AUDIO_HOST_API_VERSION;
    if (m_Description->definition.flags & kVezodAudioEffectFlagSideChainTarget)
        record->state.flags = kVezodAudioEffectStateIsSideChainTarget;
    if (m_Instances)
    {
        // Inserted just before the sentinel, so walking the ring meets records in the order of
        // their creation.
        record->ringNext = m_Instances;
        record->ringPrevious = m_Instances->ringPrevious;
        m_Instances->ringPrevious->ringNext = record;
        m_Instances->ringPrevious = record;
    }
    else
        record->ringPrevious = record->ringNext = record;
    // FMOD gives the new unit this pointer as its user data, which is where StateOf looks for it.
    // It is cleared again after the call because the description is shared by all units of the
    // effect.
    m_Description->fmod.userdata = record;
    FMOD::DSP* dsp = nullptr;
    FMOD_RESULT result = system->createDSP(&m_Description->fmod, &dsp);
    m_Description->fmod.userdata = nullptr;
    // Undoes the steps above, including spatializer data that the create callback may have
    // allocated before the failure.
    if (result != FMOD_OK || !dsp)
    {
        Unlink(record);
        if (record->state.spatializerData)
            VEZOD_FREE(kMemAudio, record->state.spatializerData);
        m_Description->Release();
        VEZOD_FREE(kMemAudio, record);
        return nullptr;
    }
    record->dsp = dsp;
    // Only spatializer effects have this data; for others the caller's pointer is left unchanged.
    // The block still belongs to the record and goes when the unit is released.
    if (spatializerData && record->state.spatializerData)
        *spatializerData = record->state.spatializerData;
    return dsp;
}

// The user data is cast without a check of its kind, so pass only units whose user data is a
// record or null.
AudioEffectInternalState* GetAudioEffectState(FMOD::DSP* dsp)
{
    void* data = nullptr;
    if (!dsp || dsp->getUserData(&data) != FMOD_OK)
        return nullptr;
    return static_cast<AudioEffectInternalState*>(data);
}

// Runs inside createDSP and completes the record before the plugin's own create function is
// called.
FMOD_RESULT F_CALLBACK VezodAudioEffect_InternalCreateCallback(FMOD_DSP_STATE* dspState)
{
    FMOD_RESULT result;
    AudioEffectInternalState* record = StateOf(dspState, result);
    if (!record)
        return result;
    // Done first, so that the plugin can size its buffers by the sample rate and block size.
    RefreshFromMaster(record->state);
    const VezodAudioEffectDefinition& definition = record->description->definition;
    if (definition.flags & kVezodAudioEffectFlagSpatializer)
    {
        void* memory = VEZOD_MALLOC_ALIGNED(kMemAudio, sizeof(VezodAudioSpatializerData), 16);
        std::memset(memory, 0, sizeof(VezodAudioSpatializerData));
        VezodAudioSpatializerData* data = static_cast<VezodAudioSpatializerData*>(memory);
        // Indices 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix, so both matrices start as
        // identity.
        for (int i = 0; i < 4; ++i)
            data->listenerMatrix[i * 5] = data->sourceMatrix[i * 5] = 1.0f;
        record->state.spatializerData = data;
    }
    result = definition.create ? PluginResult(definition.create(&record->state)) : FMOD_OK;
    dspState->plugindata = record;
    return result;
}

// Ends a record's life: after this its memory is gone, and the unit must not lead to it any more.
FMOD_RESULT F_CALLBACK VezodAudioEffect_InternalReleaseCallback(FMOD_DSP_STATE* dspState)
{
    FMOD_RESULT result;
    AudioEffectInternalState* record = StateOf(dspState, result);
    if (!record)
        return result;
    // Cleared first, so that StateOf and GetAudioEffectState give null for this unit from now on.
    dspState->instance->setUserData(nullptr);
    const VezodAudioEffectDefinition& definition = record->description->definition;
    // The plugin comes before the spatializer data is freed, since its release function still
    // receives the state that points to it.
    result = definition.release ? PluginResult(definition.release(&record->state)) : FMOD_OK;
    if (record->state.spatializerData)
        VEZOD_FREE(kMemAudio, record->state.spatializerData);
    Unlink(record);
    // The local definition is a reference into the description and may be dead after this call, so
    // nothing below may use it.
    record->description->Release();
    VEZOD_FREE(kMemAudio, record);
    return result;
}

FMOD_RESULT F_CALLBACK VezodAudioEffect_InternalResetCallback(FMOD_DSP_STATE* dspState)
{
    FMOD_RESULT result;
    AudioEffectInternalState* record = StateOf(dspState, result);
    if (!record)
        return result;
    const VezodAudioEffectDefinition& definition = record->description->definition;
    // A plugin without a reset function counts as success. The clock in the state is not refreshed
    // here, unlike in the read callback.
    return definition.reset ? PluginResult(definition.reset(&record->state)) : FMOD_OK;
}

// Processes one block: the state is brought up to the master clock, the side-chain buffer is
// checked for stale content, and the plugin's process function runs.
FMOD_RESULT F_CALLBACK VezodAudioEffect_InternalReadCallback(FMOD_DSP_STATE* dspState, float* in, float* out, unsigned int length, int inChannels, int outChannels)
{
    FMOD_RESULT result;
    AudioEffectInternalState* record = StateOf(dspState, result);
    if (!record)
        return result;
    VezodAudioEffectState& state = record->state;
    RefreshFromMaster(state);
    const VezodAudioEffectDefinition& definition = record->description->definition;
    // A side-chain target consumes its buffer once per block; after a gap in the
    // clock what the buffer holds is stale and is cleared before processing.
    bool clearAfter = false;
    const size_t sideChainFloats = size_t(length) * size_t(std::max(inChannels, 0));
    if (state.sideChainBuffer && (AudioEffectStateGetFlags(state) & kVezodAudioEffectStateIsSideChainTarget))
    {
        // Blocks follow each other when the clock moved by exactly one length. With 1024 samples,
        // going from 10240 to 11264 is continuous; 12288 is a gap of 2048 and clears the buffer
        // before processing.
        if (state.currentDSPTick - state.previousDSPTick != length)
            std::memset(state.sideChainBuffer, 0, sideChainFloats * sizeof(float));
        else
            clearAfter = true;
    }
    result = definition.process ? PluginResult(definition.process(&state, in, out, length, inChannels, outChannels)) : FMOD_OK;
    // Updated even if the plugin reported an error, so one failed block does not make the next
    // look like a gap.
    state.previousDSPTick = state.currentDSPTick;
    // Empties the buffer after use, so this block's signal is not heard again in the next one.
    if (clearAfter)
        std::memset(state.sideChainBuffer, 0, sideChainFloats * sizeof(float));
    return result;
}

FMOD_RESULT F_CALLBACK VezodAudioEffect_InternalSetPositionCallback(FMOD_DSP_STATE* dspState, unsigned int position)
{
    FMOD_RESULT result;
    AudioEffectInternalState* record = StateOf(dspState, result);
    if (!record)
        return result;
    const VezodAudioEffectDefinition& definition = record->description->definition;
    // The position goes to the plugin unchanged, and previousDSPTick stays as it is.
    return definition.setPosition ? PluginResult(definition.setPosition(&record->state, position)) : FMOD_OK;
}

// The index refers to the order of parameterDefinitions, which the FMOD array shares, so it can be
// passed to the plugin as it is.
FMOD_RESULT F_CALLBACK VezodAudioEffect_InternalSetFloatParameterCallback(FMOD_DSP_STATE* dspState, int index, float value)
{
    FMOD_RESULT result;
    AudioEffectInternalState* record = StateOf(dspState, result);
    if (!record)
        return result;
    const VezodAudioEffectDefinition& definition = record->description->definition;
    return definition.setFloatParameter ? PluginResult(definition.setFloatParameter(&record->state, index, value)) : FMOD_OK;
}

// Without a getter this reports success but writes neither value nor valueText, so a caller should
// initialise both.
FMOD_RESULT F_CALLBACK VezodAudioEffect_InternalGetFloatParameterCallback(FMOD_DSP_STATE* dspState, int index, float* value, char* valueText)
{
    FMOD_RESULT result;
    AudioEffectInternalState* record = StateOf(dspState, result);
    if (!record)
        return result;
    const VezodAudioEffectDefinition& definition = record->description->definition;
    return definition.getFloatParameter ? PluginResult(definition.getFloatParameter(&record->state, index, value, valueText)) : FMOD_OK;
}

// Brings the manager's list in line with the loaded plugins by marking and sweeping: plugin
// entries start as absent, each one found again is marked, and the rest are deleted. The returned
// array is the manager's own storage, so a later call can change or move it.
AudioEffectInternalDefinition** GetAudioEffectDefinitions(int& count)
{
    count = 0;
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || manager->IsAudioDisabled())
        return nullptr;
    dynamic_array<AudioEffectInternalDefinition*>& definitions = manager->GetAudioEffectInternalDefinitions();
    // Built-in effects belong to no plugin and would not be found below, so they start as present.
    for (AudioEffectInternalDefinition* definition : definitions)
        definition->m_Present = definition->m_BuiltinType != FMOD_DSP_TYPE_UNKNOWN;
    const int plugins = PluginsGetCount();
    for (int p = 0; p < plugins; ++p)
    {
        VezodAudioEffectDefinition** found = nullptr;
        int n = GetAudioEffectDefinitions(unsigned(p), &found);
        for (int i = 0; i < n && found; ++i)
        {
            if (!found[i])
                continue;
            char name[32];
            // Cut and terminated as the stored names are, so that an overlong plugin name still
            // matches its entry.
            CopyField(name, found[i]->name);
            AudioEffectInternalDefinition* known = nullptr;
            for (AudioEffectInternalDefinition* definition : definitions)
                if (std::strcmp(definition->GetName(), name) == 0)
                {
                    known = definition;
                    break;
                }
            // A known name keeps its existing definition and its units; the description is not
            // rebuilt. If two plugins offer the same name, the first one wins.
            if (known)
                known->m_Present = true;
            else
                definitions.push_back(VEZOD_NEW(AudioEffectInternalDefinition, kMemAudio)(*found[i], true));
        }
    }
    for (size_t i = 0; i < definitions.size();)
    {
        if (definitions[i]->m_Present)
        {
            ++i;
            continue;
        }
        // Deleting the definition also releases the units still linked to it.
        VEZOD_DELETE(definitions[i], kMemAudio);
        // The last entry fills the gap and i stays put, so that the moved entry is checked too.
        // Removing B from A, B, C, D leaves A, D, C, so the order is not stable.
        definitions[i] = definitions.back();
        definitions.pop_back();
    }
    count = int(definitions.size());
    return definitions.empty() ? nullptr : definitions.data();
}

// Returns the first definition whose name matches exactly, including case, or null.
AudioEffectInternalDefinition* GetAudioEffectDefinition(const char* name, AudioEffectInternalDefinition** definitions, int count)
{
    if (!name)
        return nullptr;
    // Without a usable list the manager's is fetched, which also updates it and sets the local
    // count.
    if (!definitions || count == 0)
        definitions = GetAudioEffectDefinitions(count);
    for (int i = 0; i < count && definitions; ++i)
        if (std::strcmp(definitions[i]->GetName(), name) == 0)
            return definitions[i];
    return nullptr;
}

// Appends to out without clearing it, so a caller that reuses an array has to empty it first. The
// pointers stay owned by the manager's list and end when a later update drops their plugin.
void GetAudioSpatializerDefinitions(dynamic_array<AudioEffectInternalDefinition*>& out)
{
    int count = 0;
    AudioEffectInternalDefinition** definitions = GetAudioEffectDefinitions(count);
    for (int i = 0; i < count; ++i)
        if (definitions[i]->GetFlags() & kVezodAudioEffectFlagSpatializer)
            out.push_back(definitions[i]);
}
