// The sound manager: it owns every sound the audio system opens for clips, opens
// them synchronously or in the background, polls background loads once a frame,
// starts the voices asked for while their sound loaded, shares loaded sounds when
// the caller allows it, gives streamed clips a fresh sound for every overlapping
// play, and destroys sounds nobody refers to any more. Main thread only.
#pragma once

#include <string>

#include "External/FMOD/fmod.hpp"
#include "Runtime/Audio/sound/SoundTypes.h"
#include "Runtime/Files/StreamedResource.h"

class SampleClip;
class SoundChannelInstance;
class SoundChannel;
class SoundManager;

enum SoundFlags : uint32_t
{
    kSoundFlagShared = 1,
    kSoundFlagInstancePerPlay = 2
};

// The queries on a loaded sound; a null one reports nothing loaded.
class SoundHandleAPI
{
public:
    enum LoadState
    {
        kLoadStateNone = 0,
        kLoadStateLoading = 1,
        kLoadStateLoadingSubSound = 2,
        kLoadStateLoaded = 3,
        kLoadStateFailed = 4
    };
    LoadState GetLoadState() const;
    FMOD::Sound* GetFMODSound() const;
    // Lengths and format; 0 unless the sound is loaded.
    unsigned int GetLengthPCM() const;
    float GetLengthMS() const;
    int GetNumChannels() const;
    int GetBitsPerSample() const;
    float GetFrequency() const;
    int GetMusicChannelCount() const;
    // The bytes of this instance, or of every instance of its ring.
    unsigned int GetMemoryInfo(bool wholeRing) const;
    // The sample data as floats, in place in the decoded sample: count frames
    // from a frame offset (a range past the end continues from the start).
    bool SetData(const float* data, unsigned int frames, unsigned int offset);
    bool GetData(float* data, unsigned int frames, unsigned int offset) const;

protected:
    SoundHandleAPI() {}
    ~SoundHandleAPI() {}
};

class SoundHandle
{
public:
    class Instance;

    SoundHandle() {}
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other) : m_Ptr(other.m_Ptr) {}
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();

    void Release();
    bool IsValid() const { return m_Ptr.IsValid(); }
    SoundHandleAPI* operator->() const;
    // The instance's load state; kLoadStateNone for an empty handle.
    SoundHandleAPI::LoadState GetLoadState() const;
    Instance* GetInstance() const { return m_Ptr.GetRaw(); }
    // A voice of the sound (empty when it failed or is gone); the instance may
    // rebind this very handle to a fresh instance of the same resource.
    SoundChannel CreateChannel(bool paused);

private:
    void ReleaseInstance(Instance* previous);
    WeakPtr<Instance> m_Ptr;
};

class SoundHandle::Instance : public SoundHandleAPI
{
public:
    Instance(SoundManager& manager);
    ~Instance();

    void UpdateLoadState();
    SoundChannel CreateChannel(SoundHandle& handle, bool paused);
    void Dispose();
    void ReleaseIfNotReferenced();
    void InsertIntoRingAfter(Instance* previous);
    void LeaveRing();

    SoundManager& m_Manager;
    AudioListNode<Instance> m_Node;
    SoundUserDataGeneric m_UserData;
    int m_SubSoundIndex;
    AudioList<SoundChannelInstance> m_ChannelInstances;
    FMOD::Sound* m_FSB;
    FMOD::Sound* m_Sound;
    LoadState m_LoadState;
    FMOD_MODE m_Mode;
    int m_SampleClip;               // instance ID
    SampleClip* m_PreResolvedSampleClip;
    uint32_t m_SoundFlags;
    StreamedResource m_Resource;
    AudioList<SoundChannelInstance> m_PendingChannelInstances;
    Instance* m_PrevInstance;
    Instance* m_NextInstance;
    bool m_Disposed;
    WeakPtr<Instance>::SharedData* m_WeakData;

    // Starts a waiting voice on the loaded sound, logging a refusal as its result says.
    bool PlayInto(SoundChannelInstance& voice, bool onRequest);
};

class SoundManager
{
public:
    SoundManager();
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    SoundHandle GetHandle(const StreamedResource& resource, int subSoundIndex, FMOD_MODE mode, uint32_t flags, SampleClip* clip, bool forceNew);
    FMOD_RESULT createSound(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, SoundHandle& handle, uint32_t flags, SampleClip* clip);
    SoundHandle GetHandleFromFMODSound(FMOD::Sound* sound, uint32_t flags, SampleClip* clip);
    bool AwaitLoading(SoundHandle::Instance& instance);
    void Update();
    void UpdateChannels();
    void DisposeSound(SoundHandle::Instance* instance);
    void FlushDisposedSounds();
    void UnloadSound(SoundHandle::Instance* instance);
    void UnloadSound(const SoundHandle& handle);
    void DynamicUnload(SoundHandle::Instance* instance);
    void SetLoopPointsForClip(SampleClip* clip, FMOD::Sound* sound);

    // For the voices: every voice of the manager.
    AudioList<SoundChannelInstance>& GetAllChannelInstances() { return m_AllChannelInstances; }
    // Lengths of the lists, for tests and statistics.
    size_t GetLoadingCount() const { return m_LoadingSounds.Size(); }
    size_t GetLoadedCount() const { return m_Sounds.Size(); }
    size_t GetDisposedCount() const { return m_DisposedSounds.Size(); }

    FMOD::System* GetSystem() const;

private:
    friend class SoundHandle::Instance;
    void DestroyInstance(SoundHandle::Instance* instance);

    AudioList<SoundChannelInstance> m_AllChannelInstances;
    AudioList<SoundHandle::Instance> m_LoadingSounds;
    AudioList<SoundHandle::Instance> m_Sounds;
    AudioList<SoundHandle::Instance> m_DisposedSounds;
};

SoundManager* GetSoundManager();
