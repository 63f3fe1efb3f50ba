// The mixer asset: references to its master group, snapshots, start snapshot
// and the group of another mixer it plays into, its suspend settings and the
// compiled constant. At run time it owns the runtime built from the constant
// (lazily), is updated by the audio manager every frame, routes its master
// group into the manager's "FX_UseVol" group or another mixer's group, and
// answers the scripts' exposed parameters, snapshot transitions and searches.
//
// A constant read from data is validated once when the runtime is first
// built; one that fails is refused with one logged line and the mixer stays
// without a runtime ("Mixer is not initialized" from then on).
//
// Main thread, except Transfer (the loading thread may read the asset).
#pragma once

#include <string>
#include <vector>

#include "External/FMOD/fmod.hpp"
#include "Runtime/Audio/mixer/AudioMixerGroup.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Audio/sound/SoundTypes.h"
#include "Runtime/Serialization/KinetraAllocator.h"

class AudioMixer : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(AudioMixer, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    AudioMixer(MemLabelId label, ObjectCreationMode mode);
    ~AudioMixer() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;

    virtual void UpdateCurrentSnapshot(PPtr<AudioMixerSnapshot>) {}
    virtual bool SetFloat(const char* name, float value);
    virtual bool ClearFloat(const char* name);
    virtual bool AllowSnapshotTransitionsFromAPI() { return true; }
    virtual int GetInitialSnapshotIndex();
    virtual void OnRuntimeChanged() {}
    virtual void OnEnterPlayModePreStart();
    virtual void OnExitPlayMode();
    // A constant comes only from the file.
    virtual audio::mixer::AudioMixerConstant* BuildMixerConstant() { return nullptr; }

    bool EnsureValidRuntime();
    bool EnsureValidConstant();
    void Update(float deltaTime);
    void SetupGroups();
    FMOD::ChannelGroup* GetFMODChannelGroup(const VezodGUID& group);
    void ResumeProcessing();
    bool IsSuspended();
    bool GetFloat(const char* name, float* value);
    void TransitionToSnapshot(PPtr<AudioMixerSnapshot> snapshot, float seconds);
    void SetWeightedMix(const dynamic_array<PPtr<AudioMixerSnapshot>>& snapshots, const float* weights, float seconds);
    void SetCurrentSnapshot(PPtr<AudioMixerSnapshot> snapshot);
    int GetSnapshotIndex(AudioMixerSnapshot* snapshot);
    PPtr<AudioMixerSnapshot> FindSnapshotFromName(const char* name);
    void FindGroupsWithPartialPath(const char* text, dynamic_array<PPtr<AudioMixerGroup>>& out);
    void SetOutputAudioMixerGroup(PPtr<AudioMixerGroup> group);
    static bool CheckForCyclicReferences(AudioMixer* mixer, AudioMixerGroup* group);
    void UpdateMuteSolo();
    void UpdateBypass();
    int GetGroupVUInfo(const VezodGUID& group, bool fader, audio::mixer::VUInfo* info);
    std::string GetGroupNameFromGUID(const VezodGUID& group);
    std::string GetGroupPathFromGUID(const VezodGUID& group);
    static void ReassignAllChannelGroups();
    bool PatchLiveLinkValue(int snapshot, int slot, float value);
    void Cleanup();
    void CleanupMemory();

    const audio::mixer::AudioMixerConstant* GetMixerConstant() const { return m_MixerConstant; }
    audio::mixer::AudioMixerMemory* GetMixerMemory() const { return m_MixerMemory; }
    kinetra::memory::KinetraAllocator& GetAllocator() { return m_Allocator; }
    // Takes a constant made elsewhere (from m_Allocator); the old one goes.
    void SetMixerConstant(audio::mixer::AudioMixerConstant* constant);

    kinetra::memory::KinetraAllocator m_Allocator;
    PPtr<AudioMixerGroup> m_MasterGroup;
    dynamic_array<PPtr<AudioMixerSnapshot>> m_Snapshots;
    PPtr<AudioMixerSnapshot> m_StartSnapshot;
    AudioListNode<AudioMixer> m_ManagerNode;
    PPtr<AudioMixerGroup> m_OutputGroup;
    float m_SuspendThreshold;
    bool m_EnableSuspend;

private:
    audio::mixer::AudioMixerConstant* m_MixerConstant;
    audio::mixer::AudioMixerMemory* m_MixerMemory;
    bool m_ConstantChecked;
    bool m_ConstantRefused;
};
