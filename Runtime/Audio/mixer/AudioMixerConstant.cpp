/*
 * Checks, reads and frees the compiled mixer record. ValidateAudioMixerConstant runs from coarse
 * to fine: it first establishes that the arrays are present, then that the indices stored in them
 * fall inside the arrays they refer to, and stops at the first failure with a reason. The release
 * functions mirror the nesting of the record, freeing the arrays owned by elements before the
 * block that holds those elements.
 */
#include "Runtime/Audio/mixer/AudioMixerConstant.h"

#include <cstring>

#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Core/Strings/Format.h"

namespace audio
{
namespace mixer
{
namespace
{
// The number of terminated names in a buffer; false when its last byte is no
// terminator (an unterminated name would be read past the block).
bool CountNames(const char* buffer, uint32_t size, uint32_t& names)
{
    names = 0;
    // An empty buffer is valid and holds no names, even when its pointer is null.
    if (size == 0)
        return true;
    if (!buffer || buffer[size - 1] != '\0')
        return false;
    for (uint32_t i = 0; i < size; ++i)
        if (buffer[i] == '\0')
            ++names;
    return true;
}

// Stores the reason and returns false, so that a failed check can be a single return statement.
bool Fail(std::string& reason, const std::string& text)
{
    reason = text;
    return false;
}
}

uint32_t MixerNameHash(const char* name)
{
    // The terminator is not part of the hash, and a null name is hashed as zero bytes.
    return CRCDone(CRCFeed(CRCBegin(), name, name ? std::strlen(name) : 0));
}

const char* GetNameFromBuffer(const char* buffer, uint32_t size, uint32_t index)
{
    // With the last byte known to be a terminator, a name returned from here ends inside the
    // buffer.
    if (!buffer || size == 0 || buffer[size - 1] != '\0')
        return nullptr;
    uint32_t at = 0;
    // Skips index names. In the six bytes "ab\0cd\0", index 1 finds the terminator at 2 and
    // returns the text at 3, "cd"; index 2 moves on to position 6, which equals the size, and
    // yields null.
    for (uint32_t n = 0; n < index; ++n)
    {
        const void* end = std::memchr(buffer + at, '\0', size - at);
        if (!end)
            return nullptr;
        at = uint32_t(static_cast<const char*>(end) - buffer) + 1;
        if (at >= size)
            return nullptr;
    }
    return buffer + at;
}

bool ValidateAudioMixerConstant(const AudioMixerConstant& c, std::string& reason)
{
    // Set while reading, when a pair of parallel arrays disagreed in length. Those arrays have
    // been released by then, so this is tested before the counts are looked at.
    if (c.parallelCountsDiffer)
        return Fail(reason, "parallel arrays stored with different counts");
    if (c.groupCount == 0 || c.groups.IsNull() || c.groupGUIDs.IsNull())
        return Fail(reason, "no master group");
    if (c.snapshotCount == 0 || c.snapshots.IsNull() || c.snapshotGUIDs.IsNull())
        return Fail(reason, "no snapshot");
    if (c.effectCount > 0 && (c.effects.IsNull() || c.effectGUIDs.IsNull()))
        return Fail(reason, "effect arrays missing");
    if (c.exposedParameterCount > 0 && (c.exposedParameterNames.IsNull() || c.exposedParameterIndices.IsNull()))
        return Fail(reason, "exposed parameter arrays missing");
    // The first snapshot sets the number of value slots for the whole mixer. Reading it relies on
    // the check above that at least one snapshot exists. Groups, effects and exposed parameters
    // are measured against the same number, which lets one slot index serve for whichever snapshot
    // is active.
    const uint32_t values = c.snapshots[0].valueCount;
    for (uint32_t s = 0; s < c.snapshotCount; ++s)
    {
        const SnapshotConstant& snapshot = c.snapshots[s];
        if (snapshot.parallelCountsDiffer)
            return Fail(reason, Format("snapshot %u: transition arrays stored with different counts", s));
        if (snapshot.valueCount != values || (values > 0 && snapshot.values.IsNull()))
            return Fail(reason, Format("snapshot %u: %u values where the first has %u", s, snapshot.valueCount, values));
        if (snapshot.transitionCount > 0 && (snapshot.transitionTypes.IsNull() || snapshot.transitionIndices.IsNull()))
            return Fail(reason, Format("snapshot %u: transition arrays missing", s));
        for (uint32_t k = 0; k < snapshot.transitionCount; ++k)
            if (snapshot.transitionIndices[k] >= values)
                return Fail(reason, Format("snapshot %u: transition slot %u out of range", s, snapshot.transitionIndices[k]));
    }
    uint32_t names = 0;
    // Names are found by position, so there must be at least one per group; surplus names are
    // accepted.
    if (!CountNames(c.groupNameBuffer.Get(), c.groupNameBufferSize, names) || names < c.groupCount)
        return Fail(reason, "group name buffer unterminated or short");
    if (!CountNames(c.snapshotNameBuffer.Get(), c.snapshotNameBufferSize, names))
        return Fail(reason, "snapshot name buffer unterminated");
    uint32_t pluginNames = 0;
    if (!CountNames(c.pluginEffectNameBuffer.Get(), c.pluginEffectNameBufferSize, pluginNames))
        return Fail(reason, "plug-in name buffer unterminated");
    for (uint32_t g = 0; g < c.groupCount; ++g)
    {
        const GroupConstant& group = c.groups[g];
        // As there is at least one group, a constant whose snapshots hold no values fails here.
        if (group.volumeIndex >= values || group.pitchIndex >= values)
            return Fail(reason, Format("group %u: slot out of range", g));
        // Holds in both directions: group 0 must have parent -1, and a later group must not.
        if ((g == 0) != (group.parentConstantIndex == -1))
            return Fail(reason, Format("group %u: only the master group has no parent", g));
        if (g == 0)
            continue;
        if (group.parentConstantIndex < 0 || uint32_t(group.parentConstantIndex) >= c.groupCount)
            return Fail(reason, Format("group %u: parent %d out of range", g, group.parentConstantIndex));
        // Every chain of parents ends at the master group.
        uint32_t at = g, steps = 0;
        while (at != 0 && steps++ <= c.groupCount)
            at = uint32_t(c.groups[at].parentConstantIndex);
        if (at != 0)
            return Fail(reason, Format("group %u: its parents form a cycle", g));
    }
    for (uint32_t e = 0; e < c.effectCount; ++e)
    {
        const EffectConstant& effect = c.effects[e];
        if (effect.groupConstantIndex >= c.groupCount)
            return Fail(reason, Format("effect %u: group out of range", e));
        // kNoIndex means "none" and is the largest 32-bit value, so it has to be excluded before
        // the range test, which it would fail.
        if (effect.sendTargetEffectIndex != kNoIndex && effect.sendTargetEffectIndex >= c.effectCount)
            return Fail(reason, Format("effect %u: send target out of range", e));
        if (effect.prevEffectIndex != kNoIndex && effect.prevEffectIndex >= c.effectCount)
            return Fail(reason, Format("effect %u: previous effect out of range", e));
        if (effect.wetMixLevelIndex != kNoIndex && effect.wetMixLevelIndex >= values)
            return Fail(reason, Format("effect %u: wet level slot out of range", e));
        if (effect.parameterCount > 0 && effect.parameterIndices.IsNull())
            return Fail(reason, Format("effect %u: parameters missing", e));
        for (uint32_t k = 0; k < effect.parameterCount; ++k)
            if (effect.parameterIndices[k] >= values)
                return Fail(reason, Format("effect %u: parameter slot out of range", e));
        // Plug-in types count up from kEffectTypeFirstPlugin, and the difference is the position
        // in the plug-in name buffer. Type 1002 is name 2 and needs a buffer of at least three
        // names.
        if (effect.type >= kEffectTypeFirstPlugin && uint32_t(effect.type - kEffectTypeFirstPlugin) >= pluginNames)
            return Fail(reason, Format("effect %u: plug-in name %d out of range", e, effect.type - kEffectTypeFirstPlugin));
    }
    if (c.numSideChainBuffers > c.effectCount)
        return Fail(reason, "more side-chain buffers than effects");
    for (uint32_t p = 0; p < c.exposedParameterCount; ++p)
        if (c.exposedParameterIndices[p] >= values)
            return Fail(reason, Format("exposed parameter %u: slot out of range", p));
    return true;
}

// Frees the parameter list of each record but not the record block, which the caller releases
// afterwards. A null block is accepted. During a read, count has to be the stored length, because
// the constant's own count is not settled yet.
void ReleaseEffectArrays(EffectConstant* effects, uint32_t count, kinetra::memory::Allocator* allocator)
{
    for (uint32_t i = 0; effects && i < count; ++i)
        OffsetPtrArrayTransfer<uint32_t>::Release(effects[i].parameterIndices, allocator);
}

void ReleaseSnapshotArrays(SnapshotConstant* snapshots, uint32_t count, kinetra::memory::Allocator* allocator)
{
    for (uint32_t i = 0; snapshots && i < count; ++i)
    {
        OffsetPtrArrayTransfer<float>::Release(snapshots[i].values, allocator);
        OffsetPtrArrayTransfer<uint32_t>::Release(snapshots[i].transitionTypes, allocator);
        OffsetPtrArrayTransfer<uint32_t>::Release(snapshots[i].transitionIndices, allocator);
    }
}

// The allocator must be the one the blocks were allocated from. A null constant is ignored.
void DestroyAudioMixerConstant(AudioMixerConstant* c, kinetra::memory::Allocator& allocator)
{
    if (!c)
        return;
    kinetra::memory::Allocator* a = &allocator;
    OffsetPtrArrayTransfer<GroupConstant>::Release(c->groups, a);
    // Must come before the effects block is released, since the pointers to the parameter lists
    // are stored inside it. The snapshots below follow the same order.
    ReleaseEffectArrays(c->effects.Get(), c->effectCount, a);
    OffsetPtrArrayTransfer<EffectConstant>::Release(c->effects, a);
    OffsetPtrArrayTransfer<VezodGUID>::Release(c->effectGUIDs, a);
    OffsetPtrArrayTransfer<VezodGUID>::Release(c->groupGUIDs, a);
    ReleaseSnapshotArrays(c->snapshots.Get(), c->snapshotCount, a);
    OffsetPtrArrayTransfer<SnapshotConstant>::Release(c->snapshots, a);
    OffsetPtrArrayTransfer<char>::Release(c->groupNameBuffer, a);
    OffsetPtrArrayTransfer<char>::Release(c->pluginEffectNameBuffer, a);
    OffsetPtrArrayTransfer<uint32_t>::Release(c->exposedParameterNames, a);
    OffsetPtrArrayTransfer<uint32_t>::Release(c->exposedParameterIndices, a);
    OffsetPtrArrayTransfer<char>::Release(c->snapshotNameBuffer, a);
    OffsetPtrArrayTransfer<VezodGUID>::Release(c->snapshotGUIDs, a);
    // The record was constructed in place in raw allocator memory, so its destructor is called by
    // hand before the memory is returned.
    c->~AudioMixerConstant();
    allocator.Deallocate(c);
}
}
}
