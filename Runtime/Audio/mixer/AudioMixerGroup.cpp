/*
 * Implements the snapshot and group assets: their class registration, their stored fields, their
 * identity and the search of a group tree by GUID. Both classes draw a new GUID in AwakeFromLoad
 * when the object was instantiated or created from code. The search starts in
 * GetGroupInGUIDListRecursive, which sets up the path and the visit budget that CollectRecursive
 * shares over the whole descent.
 */
#include "Runtime/Audio/mixer/AudioMixerGroup.h"

#include <algorithm>

#include "Runtime/Audio/mixer/AudioMixer.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Serialization/TransferCoreTypes.h"
#include "Runtime/Serialization/VezodGUIDTransfer.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(AudioMixerSnapshot, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_CLASS(AudioMixerGroup, kObjectClassFlagsNone)

void RegisterClass_AudioMixerSnapshot()
{
    RegisterInitializeClassCallback(kAudioMixerSnapshotClassID, &AudioMixerSnapshot::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_AudioMixerGroup()
{
    RegisterInitializeClassCallback(kAudioMixerGroupClassID, &AudioMixerGroup::RegisterClass, nullptr, nullptr, nullptr);
}

AudioMixerSnapshot::AudioMixerSnapshot(MemLabelId label, ObjectCreationMode mode) : Super(label, mode) {}
AudioMixerSnapshot::~AudioMixerSnapshot() {}

void AudioMixerSnapshot::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // An object read from stored data keeps the ID that was transferred with it, so what refers to
    // it by GUID still finds it. The mode is tested as a bit mask.
    if (mode & kInstantiateOrCreateFromCodeAwakeFromLoad)
        m_SnapshotID.Init();
}

template<class TransferFunction>
void AudioMixerSnapshot::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    transfer.Transfer(m_SnapshotID, "m_SnapshotID");
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(AudioMixerSnapshot)

AudioMixerGroup::AudioMixerGroup(MemLabelId label, ObjectCreationMode mode) : Super(label, mode), m_Children(kMemDynamicArray) {}
AudioMixerGroup::~AudioMixerGroup() {}

void AudioMixerGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (mode & kInstantiateOrCreateFromCodeAwakeFromLoad)
        m_GroupID.Init();
}

template<class TransferFunction>
void AudioMixerGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    transfer.Transfer(m_GroupID, "m_GroupID");
    transfer.Transfer(m_Children, "m_Children");
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(AudioMixerGroup)

void AudioMixerGroup::GetGroupInGUIDListRecursive(const dynamic_array<VezodGUID>& list, dynamic_array<PPtr<AudioMixerGroup>>& out)
{
    dynamic_array<AudioMixerGroup*> path(kMemTempAlloc);
    dynamic_array<Object*> groups(kMemTempAlloc);
    Object::FindObjectsOfType(kAudioMixerGroupClassID, groups, false);
    // At least 1, so this group itself is visited even if the search returned no objects. Five
    // groups allow 25 visits.
    size_t budget = std::max<size_t>(groups.size(), 1) * std::max<size_t>(groups.size(), 1);
    CollectRecursive(list, out, path, budget);
}

void AudioMixerGroup::CollectRecursive(const dynamic_array<VezodGUID>& list, dynamic_array<PPtr<AudioMixerGroup>>& out,
                                       dynamic_array<AudioMixerGroup*>& path, size_t& budget)
{
    if (budget == 0)
        return;
    // Passed by reference, so the limit holds for the whole walk and not per branch.
    --budget;
    for (const VezodGUID& guid : list)
        if (guid == m_GroupID)
            out.push_back(PPtr<AudioMixerGroup>(this));
    path.push_back(this);
    for (const PPtr<AudioMixerGroup>& reference : m_Children)
    {
        AudioMixerGroup* child = reference;
        // Skips empty references and ancestors. The path holds just the groups from the start down
        // to this one, so a child listed by two different parents is still visited under both.
        if (!child || std::find(path.begin(), path.end(), child) != path.end())
            continue;
        child->CollectRecursive(list, out, path, budget);
    }
    // Siblings visited next must not see this group as an ancestor.
    path.pop_back();
}
