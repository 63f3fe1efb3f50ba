// The audio clip: the asset of one piece of sound. SampleClip holds the stored
// description (rate, channels, bits, length, load type, compression) and the
// resource where the encoded data lies, and turns it into a sound of the sound
// manager; AudioClip adds the stored form and, later, the clips fed by downloads,
// movies, scripts and the microphone. Main thread only.
#pragma once

#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Files/StreamedResource.h"
#include "Runtime/Objects/NamedObject.h"

class SampleClip : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(SampleClip, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    enum LoadType
    {
        kDecompressOnLoad = 0,
        kCompressedInMemory = 1,
        kStreaming = 2
    };

    SampleClip(MemLabelId label, ObjectCreationMode mode);
    ~SampleClip() override;
    void MainThreadCleanup() override;

    virtual int GetLoadState() const;
    bool LoadAudioData();
    bool UnloadAudioData();
    bool GetPreloadAudioData() const { return m_PreloadAudioData; }
    const StreamedResource& GetResource() const { return m_Resource; }
    int GetCompressionFormat() const { return m_CompressionFormat; }
    int GetFrequency() const { return m_Frequency; }
    float GetLengthSec() const { return m_Length; }
    SoundChannel AllocateChannel(bool paused, uint64_t startTime);
    const SoundHandle& GetSoundHandle() const { return m_Sound; }
    // The mode and handle flags LoadBaseSound opens the sound with, or false when
    // the description gives no sound to load.
    bool ComputeMode(FMOD_MODE& mode, uint32_t& flags) const;

    int m_Frequency;
    int m_Channels;
    int m_BitsPerSample;
    bool m_IsTrackerFormat;
    float m_Length;
    int m_LoadType;
    int m_SubsoundIndex;
    bool m_PreloadAudioData;
    bool m_LoadInBackground;
    bool m_Legacy3D;
    StreamedResource m_Resource;
    int m_CompressionFormat;
    bool m_AudioDataLoaded;

protected:
    void LoadBaseSound();
    SoundHandle m_Sound;
};

class AudioClip : public SampleClip
{
    VEZOD_DECLARE_OBJECT_CLASS(AudioClip, SampleClip)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    AudioClip(MemLabelId label, ObjectCreationMode mode);
    ~AudioClip() override;
    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override {}

    SoundHandle CreateSound();
    bool ReadyToPlay();
    bool Reload();
    void Cleanup();

    int GetLength() const;
    float GetLengthSecPublic() const;
    int GetSampleCount() const;
    int GetChannelCount() const;
    int GetFrequencyPublic() const;
    int GetBitsPerSample() const;
    int GetBitRate() const;
    // The sample data of the loaded sound as floats (frames of every channel).
    bool GetData(float* data, unsigned int frames, unsigned int offset) const;
    bool SetData(const float* data, unsigned int frames, unsigned int offset);
};

// Whether the audio manager runs with audio disabled (no manager counts as disabled).
bool IsAudioDisabled();
