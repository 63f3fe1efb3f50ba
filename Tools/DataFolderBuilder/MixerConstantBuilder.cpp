/*
 * Collects groups, effects, snapshots and exposed parameters in vectors, then lays them out as one
 * AudioMixerConstant with its arrays in blocks from the caller's allocator. What ties the parts
 * together is the slot number: groups, effects, transitions and exposed names hold slots, and each
 * snapshot holds one value per slot. The Add methods return positions that the setters and later
 * Add calls take, without range checks, so a thing must be added before it is referred to. Build
 * only reads the collected state, so each call makes a separate blob.
 */
#include "Tools/DataFolderBuilder/MixerConstantBuilder.h"

#include <cstring>
#include <new>

using namespace audio::mixer;

namespace
{
// Returns null for a count of zero, so an empty list becomes a zero count beside a null pointer.
// Otherwise the bytes are cleared, padding included, before each element is constructed in place.
template<class T>
T* Block(kinetra::memory::Allocator& allocator, size_t count)
{
    if (count == 0)
        return nullptr;
    void* block = allocator.Allocate(static_cast<unsigned long>(count * sizeof(T)), alignof(T));
    std::memset(block, 0, count * sizeof(T));
    T* elements = static_cast<T*>(block);
    for (size_t i = 0; i < count; ++i)
        new (&elements[i]) T();
    return elements;
}

template<class T>
void Link(OffsetPtr<T>& pointer, T* block)
{
    pointer.Set(block);
}

// Joins the names in order, each closed by a zero byte: "Master" and "SFX" give 7 + 4 = 11 bytes.
// An empty name still takes its one byte, which keeps the later names at their positions.
void Names(const std::vector<std::string>& names, OffsetPtr<char>& buffer, uint32_t& size, kinetra::memory::Allocator& allocator)
{
    std::string joined;
    for (const std::string& name : names)
    {
        joined += name;
        joined += '\0';
    }
    size = uint32_t(joined.size());
    char* block = Block<char>(allocator, joined.size());
    if (block)
        std::memcpy(block, joined.data(), joined.size());
    Link(buffer, block);
}

// Depends on kind and position alone, so the same description gives the same GUIDs on every run.
// Groups use kind 1, effects 2 and snapshots 3, which keeps equal positions apart; the second
// effect gets 2 as its third word and 0x5eed0002 as its fourth.
VezodGUID MakeGUID(uint32_t kind, size_t index)
{
    return VezodGUID(0x6d697872u, kind, uint32_t(index) + 1, 0x5eed0000u + kind);
}
}

uint32_t MixerConstantBuilder::AddSlot(float value)
{
    // Snapshots that already exist get the value too, so their value arrays stay as long as
    // m_Defaults and a slot number is valid in all of them, whatever the order of calls.
    m_Defaults.push_back(value);
    for (Snapshot& snapshot : m_Snapshots)
        snapshot.values.push_back(value);
    return uint32_t(m_Defaults.size() - 1);
}

int MixerConstantBuilder::AddGroup(const std::string& name, int parent, float volumeDecibels, float pitch)
{
    Group group;
    group.name = name;
    group.parent = parent;
    // Volume takes the slot before pitch: in a new builder the first group gets slots 0 and 1, the
    // second 2 and 3.
    group.volume = AddSlot(volumeDecibels);
    group.pitch = AddSlot(pitch);
    group.guid = MakeGUID(1, m_Groups.size());
    m_Groups.push_back(group);
    return int(m_Groups.size() - 1);
}

void MixerConstantBuilder::SetGroupFlags(int group, bool mute, bool solo, bool bypassEffects)
{
    Group& g = m_Groups[size_t(group)];
    g.mute = mute;
    g.solo = solo;
    g.bypass = bypassEffects;
}

int MixerConstantBuilder::AddEffect(int type, int group, const std::vector<float>& parameters, const float* wetDecibels)
{
    Effect effect;
    effect.type = type;
    effect.group = group;
    // The wet slot comes before the parameters. With four slots in use, a wet level and two
    // parameters take slot 4 and then 5 and 6; without a wet level the index stays kNoIndex.
    if (wetDecibels)
        effect.wet = AddSlot(*wetDecibels);
    for (float value : parameters)
        effect.parameters.push_back(AddSlot(value));
    effect.guid = MakeGUID(2, m_Effects.size());
    m_Effects.push_back(effect);
    return int(m_Effects.size() - 1);
}

// A plug-in's number is its position in m_Plugins, and a name used again keeps its first number.
// Build writes the names in that same order, so the type minus kEffectTypeFirstPlugin is the
// position of the name in the buffer.
int MixerConstantBuilder::AddPluginEffect(const std::string& pluginName, int group, const std::vector<float>& parameters, const float* wetDecibels)
{
    int number = -1;
    for (size_t i = 0; i < m_Plugins.size(); ++i)
        if (m_Plugins[i] == pluginName)
            number = int(i);
    if (number < 0)
    {
        m_Plugins.push_back(pluginName);
        number = int(m_Plugins.size() - 1);
    }
    return AddEffect(kEffectTypeFirstPlugin + number, group, parameters, wetDecibels);
}

void MixerConstantBuilder::SetSendTarget(int send, int target) { m_Effects[size_t(send)].sendTarget = uint32_t(target); }
void MixerConstantBuilder::SetPreviousEffect(int effect, int previous) { m_Effects[size_t(effect)].previous = uint32_t(previous); }
void MixerConstantBuilder::SetEffectBypass(int effect, bool bypass) { m_Effects[size_t(effect)].bypass = bypass; }

int MixerConstantBuilder::AddSnapshot(const std::string& name)
{
    Snapshot snapshot;
    snapshot.name = name;
    // Starts from the values the slots were added with; changes made to other snapshots by
    // SetSnapshotValue are not carried over.
    snapshot.values = m_Defaults;
    m_Snapshots.push_back(snapshot);
    return int(m_Snapshots.size() - 1);
}

void MixerConstantBuilder::SetSnapshotValue(int snapshot, uint32_t slot, float value) { m_Snapshots[size_t(snapshot)].values[slot] = value; }

// Types and indices grow together, entry by entry; Build relies on this when it copies both in one
// loop. A slot added twice gives two entries.
void MixerConstantBuilder::AddTransition(int snapshot, uint32_t slot, uint32_t kind)
{
    m_Snapshots[size_t(snapshot)].types.push_back(kind);
    m_Snapshots[size_t(snapshot)].indices.push_back(slot);
}

// Only the hash of the name is kept, so the text of an exposed name does not reach the blob.
void MixerConstantBuilder::Expose(const std::string& name, uint32_t slot) { m_Exposed.push_back({MixerNameHash(name.c_str()), slot}); }

AudioMixerConstant* MixerConstantBuilder::Build(kinetra::memory::Allocator& allocator) const
{
    void* memory = allocator.Allocate(sizeof(AudioMixerConstant), 4);
    std::memset(memory, 0, sizeof(AudioMixerConstant));
    AudioMixerConstant* c = new (memory) AudioMixerConstant();

    c->groupCount = uint32_t(m_Groups.size());
    GroupConstant* groups = Block<GroupConstant>(allocator, m_Groups.size());
    VezodGUID* groupGUIDs = Block<VezodGUID>(allocator, m_Groups.size());
    std::vector<std::string> groupNames;
    for (size_t i = 0; i < m_Groups.size(); ++i)
    {
        const Group& g = m_Groups[i];
        groups[i].parentConstantIndex = g.parent;
        groups[i].volumeIndex = g.volume;
        groups[i].pitchIndex = g.pitch;
        groups[i].mute = g.mute;
        groups[i].solo = g.solo;
        groups[i].bypassEffects = g.bypass;
        groupGUIDs[i] = g.guid;
        groupNames.push_back(g.name);
    }
    Link(c->groups, groups);
    Link(c->groupGUIDs, groupGUIDs);

    c->effectCount = uint32_t(m_Effects.size());
    EffectConstant* effects = Block<EffectConstant>(allocator, m_Effects.size());
    VezodGUID* effectGUIDs = Block<VezodGUID>(allocator, m_Effects.size());
    // Each duck volume or receive effect needs one side-chain buffer. Two receives, one duck
    // volume and one extra buffer asked for through AddSideChainBuffers make 4.
    uint32_t targets = 0;
    for (size_t i = 0; i < m_Effects.size(); ++i)
    {
        const Effect& e = m_Effects[i];
        EffectConstant& out = effects[i];
        out.type = e.type;
        out.groupConstantIndex = uint32_t(e.group);
        out.sendTargetEffectIndex = e.sendTarget;
        out.wetMixLevelIndex = e.wet;
        out.prevEffectIndex = e.previous;
        out.bypass = e.bypass;
        out.parameterCount = uint32_t(e.parameters.size());
        // Holds slot numbers, not values; the values are in the snapshots.
        uint32_t* parameters = Block<uint32_t>(allocator, e.parameters.size());
        for (size_t k = 0; k < e.parameters.size(); ++k)
            parameters[k] = e.parameters[k];
        Link(out.parameterIndices, parameters);
        effectGUIDs[i] = e.guid;
        if (e.type == kEffectTypeDuckVolume || e.type == kEffectTypeReceive)
            ++targets;
    }
    Link(c->effects, effects);
    Link(c->effectGUIDs, effectGUIDs);
    c->numSideChainBuffers = targets + m_ExtraSideChainBuffers;

    c->snapshotCount = uint32_t(m_Snapshots.size());
    SnapshotConstant* snapshots = Block<SnapshotConstant>(allocator, m_Snapshots.size());
    VezodGUID* snapshotGUIDs = Block<VezodGUID>(allocator, m_Snapshots.size());
    std::vector<std::string> snapshotNames;
    for (size_t i = 0; i < m_Snapshots.size(); ++i)
    {
        const Snapshot& s = m_Snapshots[i];
        SnapshotConstant& out = snapshots[i];
        out.nameHash = MixerNameHash(s.name.c_str());
        // The same count for each snapshot, as AddSlot extends them all.
        out.valueCount = uint32_t(s.values.size());
        float* values = Block<float>(allocator, s.values.size());
        if (values)
            std::memcpy(values, s.values.data(), s.values.size() * sizeof(float));
        Link(out.values, values);
        out.transitionCount = uint32_t(s.types.size());
        uint32_t* types = Block<uint32_t>(allocator, s.types.size());
        uint32_t* indices = Block<uint32_t>(allocator, s.indices.size());
        for (size_t k = 0; k < s.types.size(); ++k)
        {
            types[k] = s.types[k];
            indices[k] = s.indices[k];
        }
        Link(out.transitionTypes, types);
        Link(out.transitionIndices, indices);
        // Made from the position at this point, since a snapshot, unlike a group or an effect,
        // stores no GUID.
        snapshotGUIDs[i] = MakeGUID(3, i);
        snapshotNames.push_back(s.name);
    }
    Link(c->snapshots, snapshots);
    Link(c->snapshotGUIDs, snapshotGUIDs);

    // The names were gathered in array order, so the nth string belongs to the nth group or
    // snapshot.
    Names(groupNames, c->groupNameBuffer, c->groupNameBufferSize, allocator);
    Names(snapshotNames, c->snapshotNameBuffer, c->snapshotNameBufferSize, allocator);
    Names(m_Plugins, c->pluginEffectNameBuffer, c->pluginEffectNameBufferSize, allocator);

    // The pairs are split into two arrays of equal length: the hash at position i goes with the
    // slot at position i, in the order of the Expose calls.
    c->exposedParameterCount = uint32_t(m_Exposed.size());
    uint32_t* names = Block<uint32_t>(allocator, m_Exposed.size());
    uint32_t* slots = Block<uint32_t>(allocator, m_Exposed.size());
    for (size_t i = 0; i < m_Exposed.size(); ++i)
    {
        names[i] = m_Exposed[i].first;
        slots[i] = m_Exposed[i].second;
    }
    Link(c->exposedParameterNames, names);
    Link(c->exposedParameterIndices, slots);
    return c;
}
