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

#include <mutex>
#include <string>

#include "Runtime/Mono/Backend/ScriptingTypes.h"

class MoviePlayback;
class WWW;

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
    // Releases the clip's sound and keeps the given one in its place.
    void ReplaceSound(const SoundHandle& sound)
    {
        m_Sound.Release();
        m_Sound = sound;
    }
    bool ReadyToPlay();
    bool Reload();
    // Takes a sound made elsewhere (a recording's user sound): the clip's
    // format, length and handle come from it.
    void InitWSound(FMOD::Sound* sound);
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

    // ---- Clips fed at run time (downloads, movies) ----
    // What a legacy clip's samples come from and what the sound layer needs to
    // pull them.
    struct LegacyData
    {
        FMOD_SOUND_TYPE m_Type = FMOD_SOUND_TYPE_UNKNOWN;
        FMOD_SOUND_FORMAT m_Format = FMOD_SOUND_FORMAT_NONE;
        // Decoded movie sound waiting for the sound layer; at most 65535 bytes.
        dynamic_array<uint8_t> m_AudioQueue{kMemAudioData};
        bool m_UserGenerated = false;
        uint32_t m_UserLengthSamples = 0;
        bool m_UserIsStream = true;
        WWW* m_StreamData = nullptr;
        MoviePlayback* m_MoviePlayback = nullptr;
        bool m_ExternalStream = false;
        bool m_Stream = false;
        bool m_Compressed = false;
        int m_OpenState = 3;
        // The managed reader and position callbacks of a script clip.
        ScriptingMethodMono m_PCMReaderCallback;
        ScriptingMethodMono m_PCMSetPositionCallback;
        // One lock for the queues of all clips.
        static std::mutex m_AudioQueueMutex;
    };
    static constexpr size_t kMaxQueuedAudioBytes = 65535;

    void EnableLegacyMode();
    bool IsLegacy() const { return m_LegacyData != nullptr; }
    LegacyData* GetLegacyData() const { return m_LegacyData; }
    // Binds the clip to a download (and/or a movie); false, with the error
    // logged, for downloads whose type is unknown, streamed trackers and MPEG.
    bool InitStream(WWW* www, MoviePlayback* movie, bool stream, bool compressed, FMOD_SOUND_TYPE type);
    static FMOD_SOUND_TYPE GetFormatFromExtension(const std::string& extension);
    static bool IsFormatSupportedByPlatform(const std::string& extension);

    void SetMoviePlayback(MoviePlayback* movie);
    MoviePlayback* GetMoviePlayback() const;
    // The movie without the error for a clip that is not legacy.
    MoviePlayback* GetMoviePlaybackIfLegacy() const { return m_LegacyData ? m_LegacyData->m_MoviePlayback : nullptr; }
    bool QueueAudioData(void* data, unsigned length);
    bool GetQueuedAudioData(void** data, unsigned length);
    void ClearQueue();
    static FMOD_RESULT F_CALLBACK pcmread(FMOD::Sound* sound, void* data, unsigned int dataLength);

    // ---- Clips made by scripts, fed by their PCM callbacks ----
    bool CreateUserSound(const std::string& name, uint32_t lengthSamples, short channels, uint32_t frequency, bool stream);
    void CreateScriptCallback();
    static FMOD_RESULT F_CALLBACK ScriptPCMReadCallback(FMOD::Sound* sound, void* data, unsigned int dataLength);
    static FMOD_RESULT F_CALLBACK ScriptPCMSetPositionCallback(FMOD::Sound* sound, int subSound, unsigned int position, FMOD_TIMEUNIT positionType);

    // The download callbacks of the sound layer; the handle is the download.
    static FMOD_RESULT F_CALLBACK WWWOpen(const char* name, int unicode, unsigned int* fileSize, void** handle, void** userData);
    static FMOD_RESULT F_CALLBACK WWWClose(void* handle, void* userData);
    static FMOD_RESULT F_CALLBACK WWWRead(void* handle, void* buffer, unsigned int sizeBytes, unsigned int* bytesRead, void* userData);
    static FMOD_RESULT F_CALLBACK WWWSeek(void* handle, unsigned int position, void* userData);

private:
    // The sound of a download or a movie (empty while a download that is not
    // streamed is incomplete).
    SoundHandle CreateLegacySound();
    // Releases the sound and creates it again; a sound made marks the clip open.
    void RecreateLegacySound();
    SoundHandle CreateUserGeneratedSound();
    LegacyData* m_LegacyData = nullptr;
};

// Whether the audio manager runs with audio disabled (no manager counts as disabled).
bool IsAudioDisabled();
