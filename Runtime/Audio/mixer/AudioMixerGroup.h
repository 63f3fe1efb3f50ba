// The small assets that stand for one snapshot and one group of a mixer:
// scripts hold them as handles, sources and other mixers name a group as
// their output. A group is found in its mixer by its GUID, a snapshot by its
// name. A clone gets a fresh identity.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/VezodGUID.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class AudioMixer;

class AudioMixerSnapshot : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(AudioMixerSnapshot, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    AudioMixerSnapshot(MemLabelId label, ObjectCreationMode mode);
    ~AudioMixerSnapshot() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    PPtr<AudioMixer> m_AudioMixer;
    VezodGUID m_SnapshotID;
};

class AudioMixerGroup : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(AudioMixerGroup, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    AudioMixerGroup(MemLabelId label, ObjectCreationMode mode);
    ~AudioMixerGroup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Appends this group once for every entry of the list equal to its GUID,
    // then does the same for its children, depth first. A child list that leads
    // back to a group already on the way down is not followed again, and the
    // walk visits at most the square of the number of group objects (stored
    // data could make a shared child's subtree repeat without end).
    void GetGroupInGUIDListRecursive(const dynamic_array<VezodGUID>& list, dynamic_array<PPtr<AudioMixerGroup>>& out);

    dynamic_array<PPtr<AudioMixerGroup>> m_Children;
    PPtr<AudioMixer> m_AudioMixer;
    VezodGUID m_GroupID;

private:
    void CollectRecursive(const dynamic_array<VezodGUID>& list, dynamic_array<PPtr<AudioMixerGroup>>& out, dynamic_array<AudioMixerGroup*>& path,
                          size_t& budget);
};
