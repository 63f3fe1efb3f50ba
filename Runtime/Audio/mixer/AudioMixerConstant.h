// The compiled description of one audio mixer: its group tree, the effect
// units of every group, its snapshots (one value per parameter slot) and the
// parameters scripts drive by name. A blob: every variable-length part is a
// count and an OffsetPtr to a block allocated through the owning asset's
// allocator (OffsetPtrArrayTransfer), stored as the mixer asset's field
// "m_MixerConstant".
//
// A constant read from data is checked once (ValidateAudioMixerConstant)
// before anything indexes with its values; one that fails is refused whole.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Misc/VezodGUID.h"
#include "Runtime/Serialization/OffsetPtrArrayTransfer.h"
#include "Runtime/Serialization/VezodGUIDTransfer.h"

namespace audio
{
namespace mixer
{
const uint32_t kNoIndex = 0xFFFFFFFFu;

// Effect types below 1: the mixer's own units.
enum
{
    kEffectTypeDuckVolume = -5,
    kEffectTypeReceive = -4,
    kEffectTypeSend = -3,
    kEffectTypeEmbeddedFader = -2,
    kEffectTypeFirstPlugin = 1000
};

struct GroupConstant
{
    int32_t parentConstantIndex = -1;
    uint32_t volumeIndex = 0;
    uint32_t pitchIndex = 0;
    bool mute = false;
    bool solo = false;
    bool bypassEffects = false;

    static const char* GetTypeString() { return "GroupConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(parentConstantIndex, "parentConstantIndex");
        transfer.Transfer(volumeIndex, "volumeIndex");
        transfer.Transfer(pitchIndex, "pitchIndex");
        transfer.Transfer(mute, "mute");
        transfer.Transfer(solo, "solo");
        transfer.Transfer(bypassEffects, "bypassEffects");
        transfer.Align();
    }
};

struct EffectConstant
{
    int32_t type = 0;
    uint32_t groupConstantIndex = 0;
    uint32_t sendTargetEffectIndex = kNoIndex;
    uint32_t wetMixLevelIndex = kNoIndex;
    uint32_t prevEffectIndex = kNoIndex;
    bool bypass = false;
    uint32_t parameterCount = 0;
    OffsetPtr<uint32_t> parameterIndices;

    static const char* GetTypeString() { return "EffectConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(type, "type");
        transfer.Transfer(groupConstantIndex, "groupConstantIndex");
        transfer.Transfer(sendTargetEffectIndex, "sendTargetEffectIndex");
        transfer.Transfer(wetMixLevelIndex, "wetMixLevelIndex");
        transfer.Transfer(prevEffectIndex, "prevEffectIndex");
        transfer.Transfer(bypass, "bypass");
        transfer.Align();
        OffsetPtrArrayTransfer<uint32_t> parameters(parameterIndices, parameterCount, BlobAllocator(transfer));
        transfer.Transfer(parameters, "parameterIndices");
    }
};

// Frees both blocks of a pair of parallel arrays whose stored counts differ and
// empties them; true when they did differ.
template<class A, class B>
bool RefuseParallelArrays(OffsetPtr<A>& a, uint32_t countA, OffsetPtr<B>& b, uint32_t countB, uint32_t& shared,
                          kinetra::memory::Allocator* allocator)
{
    shared = countA;
    if (countA == countB)
        return false;
    OffsetPtrArrayTransfer<A>::Release(a, allocator);
    OffsetPtrArrayTransfer<B>::Release(b, allocator);
    shared = 0;
    return true;
}

struct SnapshotConstant
{
    uint32_t nameHash = 0;
    uint32_t valueCount = 0;
    OffsetPtr<float> values;
    uint32_t transitionCount = 0;
    OffsetPtr<uint32_t> transitionTypes;
    OffsetPtr<uint32_t> transitionIndices;
    // Ours, not stored: the two transition arrays were stored with different counts.
    bool parallelCountsDiffer = false;

    static const char* GetTypeString() { return "SnapshotConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        kinetra::memory::Allocator* allocator = BlobAllocator(transfer);
        transfer.Transfer(nameHash, "nameHash");
        OffsetPtrArrayTransfer<float> valueArray(values, valueCount, allocator);
        transfer.Transfer(valueArray, "values");
        uint32_t typeCount = transitionCount, indexCount = transitionCount;
        OffsetPtrArrayTransfer<uint32_t> types(transitionTypes, typeCount, allocator);
        transfer.Transfer(types, "transitionTypes");
        OffsetPtrArrayTransfer<uint32_t> indices(transitionIndices, indexCount, allocator);
        transfer.Transfer(indices, "transitionIndices");
        if (transfer.IsReading())
            parallelCountsDiffer |= RefuseParallelArrays(transitionTypes, typeCount, transitionIndices, indexCount, transitionCount, allocator);
    }
};

struct AudioMixerConstant
{
    uint32_t groupCount = 0;
    OffsetPtr<GroupConstant> groups;
    OffsetPtr<VezodGUID> groupGUIDs;
    uint32_t effectCount = 0;
    OffsetPtr<EffectConstant> effects;
    OffsetPtr<VezodGUID> effectGUIDs;
    uint32_t numSideChainBuffers = 0;
    uint32_t snapshotCount = 0;
    OffsetPtr<SnapshotConstant> snapshots;
    OffsetPtr<VezodGUID> snapshotGUIDs;
    uint32_t groupNameBufferSize = 0;
    OffsetPtr<char> groupNameBuffer;
    uint32_t snapshotNameBufferSize = 0;
    OffsetPtr<char> snapshotNameBuffer;
    uint32_t pluginEffectNameBufferSize = 0;
    OffsetPtr<char> pluginEffectNameBuffer;
    uint32_t exposedParameterCount = 0;
    OffsetPtr<uint32_t> exposedParameterNames;
    OffsetPtr<uint32_t> exposedParameterIndices;
    // Ours, not stored: some pair of parallel arrays was stored with different counts.
    bool parallelCountsDiffer = false;

    static const char* GetTypeString() { return "AudioMixerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Releases the blocks of a record array's elements (their own arrays).
void ReleaseEffectArrays(EffectConstant* effects, uint32_t count, kinetra::memory::Allocator* allocator);
void ReleaseSnapshotArrays(SnapshotConstant* snapshots, uint32_t count, kinetra::memory::Allocator* allocator);

template<class TransferFunction>
void AudioMixerConstant::Transfer(TransferFunction& transfer)
{
    kinetra::memory::Allocator* allocator = BlobAllocator(transfer);
    const bool reading = transfer.IsReading();

    uint32_t groupsStored = groupCount, groupGUIDsStored = groupCount;
    OffsetPtrArrayTransfer<GroupConstant> groupArray(groups, groupsStored, allocator);
    transfer.Transfer(groupArray, "groups");
    OffsetPtrArrayTransfer<VezodGUID> groupGUIDArray(groupGUIDs, groupGUIDsStored, allocator);
    transfer.Transfer(groupGUIDArray, "groupGUIDs");
    if (reading)
        parallelCountsDiffer |= RefuseParallelArrays(groups, groupsStored, groupGUIDs, groupGUIDsStored, groupCount, allocator);

    uint32_t effectsStored = effectCount, effectGUIDsStored = effectCount;
    OffsetPtrArrayTransfer<EffectConstant> effectArray(effects, effectsStored, allocator);
    transfer.Transfer(effectArray, "effects");
    OffsetPtrArrayTransfer<VezodGUID> effectGUIDArray(effectGUIDs, effectGUIDsStored, allocator);
    transfer.Transfer(effectGUIDArray, "effectGUIDs");
    if (reading && effectsStored != effectGUIDsStored)
        ReleaseEffectArrays(effects.Get(), effectsStored, allocator);
    if (reading)
        parallelCountsDiffer |= RefuseParallelArrays(effects, effectsStored, effectGUIDs, effectGUIDsStored, effectCount, allocator);

    transfer.Transfer(numSideChainBuffers, "numSideChainBuffers");

    uint32_t snapshotsStored = snapshotCount, snapshotGUIDsStored = snapshotCount;
    OffsetPtrArrayTransfer<SnapshotConstant> snapshotArray(snapshots, snapshotsStored, allocator);
    transfer.Transfer(snapshotArray, "snapshots");
    OffsetPtrArrayTransfer<VezodGUID> snapshotGUIDArray(snapshotGUIDs, snapshotGUIDsStored, allocator);
    transfer.Transfer(snapshotGUIDArray, "snapshotGUIDs");
    if (reading && snapshotsStored != snapshotGUIDsStored)
        ReleaseSnapshotArrays(snapshots.Get(), snapshotsStored, allocator);
    if (reading)
        parallelCountsDiffer |= RefuseParallelArrays(snapshots, snapshotsStored, snapshotGUIDs, snapshotGUIDsStored, snapshotCount, allocator);

    OffsetPtrArrayTransfer<char> groupNames(groupNameBuffer, groupNameBufferSize, allocator);
    transfer.Transfer(groupNames, "groupNameBuffer");
    transfer.Align();
    OffsetPtrArrayTransfer<char> snapshotNames(snapshotNameBuffer, snapshotNameBufferSize, allocator);
    transfer.Transfer(snapshotNames, "snapshotNameBuffer");
    transfer.Align();
    OffsetPtrArrayTransfer<char> pluginNames(pluginEffectNameBuffer, pluginEffectNameBufferSize, allocator);
    transfer.Transfer(pluginNames, "pluginEffectNameBuffer");
    transfer.Align();

    uint32_t namesStored = exposedParameterCount, indicesStored = exposedParameterCount;
    OffsetPtrArrayTransfer<uint32_t> exposedNames(exposedParameterNames, namesStored, allocator);
    transfer.Transfer(exposedNames, "exposedParameterNames");
    OffsetPtrArrayTransfer<uint32_t> exposedIndices(exposedParameterIndices, indicesStored, allocator);
    transfer.Transfer(exposedIndices, "exposedParameterIndices");
    if (reading)
        parallelCountsDiffer |=
            RefuseParallelArrays(exposedParameterNames, namesStored, exposedParameterIndices, indicesStored, exposedParameterCount, allocator);
}

// The standard CRC-32 of a name's bytes.
uint32_t MixerNameHash(const char* name);

// Name number index of a buffer of terminated names, or null when the buffer
// holds fewer names.
const char* GetNameFromBuffer(const char* buffer, uint32_t size, uint32_t index);

// Checks every index, slot, count and name buffer against the invariants the
// runtime relies on. False with the reason when the constant must be refused.
bool ValidateAudioMixerConstant(const AudioMixerConstant& constant, std::string& reason);

// Gives back every block of the constant and the record itself.
void DestroyAudioMixerConstant(AudioMixerConstant* constant, kinetra::memory::Allocator& allocator);
}
}
