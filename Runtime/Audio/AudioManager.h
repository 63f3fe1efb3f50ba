// The audio manager: the global manager (context slot 3) that owns the sound
// system. Its stored settings decide how the system is brought up; it keeps the
// master group, the four routing groups below it, the master unit that counts DSP
// ticks and the sound manager, runs the audio part of every frame, keeps the
// listener and application pauses and turns the DSP clock into the scripts' DSP
// time.
//
// Main thread only, except the master unit's callback (mixer thread) and the
// memory and file callbacks (any thread of the sound layer).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "External/FMOD/fmod.hpp"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/VezodGUID.h"
#include "Runtime/Audio/sound/SoundTypes.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/GameManager.h"

class AudioListener;
class AudioMixer;
class AudioReverbZone;
class AudioScriptBufferManager;
class AudioSource;
class SoundManager;
struct AudioEffectInternalDefinition;
namespace Vezod { class GameObject; }

// What the scripts' AudioSettings exchange, in this order.
struct AudioConfigurationScripting
{
    int speakerMode;
    int dspBufferSize;
    int sampleRate;
    int numRealVoices;
    int numVirtualVoices;
};

// The record the master unit shares with native effects: the DSP tick count
// (written by the mixer thread only), flags (bit 0 playing, bit 1 paused), the
// output rate and the configured DSP buffer size (main thread).
struct AudioMasterDSPInternal
{
    std::atomic<uint64_t> dspTick{0};
    std::atomic<uint32_t> flags{0};
    std::atomic<int> sampleRate{0};
    std::atomic<int> dspBufferSize{0};
    // Ours, for the logs: the largest absolute sample the master unit passed, as float bits.
    std::atomic<uint32_t> peakBits{0};
};
extern AudioMasterDSPInternal g_AudioMasterDSPInternal;

class AudioClip;
class WWW;

class AudioManager : public GlobalGameManager
{
    VEZOD_DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

    // The five values a running system was started with.
    struct Configuration
    {
        int speakerMode = 2;
        int sampleRate = 0;
        int dspBufferSize = 0;
        int virtualVoiceCount = 512;
        int realVoiceCount = 32;
        bool operator==(const Configuration& o) const
        {
            return speakerMode == o.speakerMode && sampleRate == o.sampleRate && dspBufferSize == o.dspBufferSize &&
                   virtualVoiceCount == o.virtualVoiceCount && realVoiceCount == o.realVoiceCount;
        }
        bool operator!=(const Configuration& o) const { return !(*this == o); }
    };

    AudioManager(MemLabelId label, ObjectCreationMode mode);
    ~AudioManager() override;

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    // Bring-up and shut-down of the sound system.
    bool InitFMOD();
    void CloseFMOD();
    void ShutdownReinitializeAndReload();
    AudioConfigurationScripting GetConfiguration() const;
    bool SetConfiguration(const AudioConfigurationScripting& config);
    // True for FMOD_OK; otherwise records the error and logs the message followed by its text.
    bool ValidateFMODResult(FMOD_RESULT result, const char* message);
    void ReportError(const char* text, FMOD_RESULT result);

    // The frame's and the fixed step's audio work.
    void Update();
    void FixedUpdate();

    // Pauses and time.
    void SetListenerPause(bool pause);
    bool GetListenerPause() const { return m_ListenerPause; }
    void SetApplicationPause(bool pause);
    bool GetApplicationPause() const { return m_ApplicationPause; }
    void UpdatePauseState();
    bool ShouldSourcePause(bool ignoreListenerPause) const;
    double GetDSPTime() const;
    uint64_t GetRealDSPTime() const;
    // The DSP tick at which a scheduled time starts: a positive time is absolute
    // audio time, a negative one a delay from clock; the product is clamped into
    // the 64-bit range first (NaN gives clock).
    uint64_t ScheduledStartTick(double time, uint64_t clock) const;

    // The registries. The current listener is the last one added.
    void AddAudioSource(AudioSource* source);
    void RemoveAudioSource(AudioSource* source);
    void ScheduleSource(AudioSource* source, double time);
    void UnScheduleSource(AudioSource* source);
    void ProcessScheduledSources();
    void AddAudioListener(AudioListener* listener);
    void RemoveAudioListener(AudioListener* listener);
    AudioListener* GetAudioListener() const;
    void AddAudioMixer(AudioMixer* mixer);
    void RemoveAudioMixer(AudioMixer* mixer);
    // Cleans up every listed mixer whose output group belongs to the mixer.
    void CleanupDependentMixers(AudioMixer* mixer);
    bool GroupGUIDHasDependentMixers(const VezodGUID& group);
    // Sources re-resolve their output groups, mixers re-route their master groups.
    void OnMixerChanged();
    void OnEnterPlayModePreStart();
    void OnExitPlayMode();
    void AddAudioReverbZone(AudioReverbZone* zone);
    void RemoveAudioReverbZone(AudioReverbZone* zone);
    size_t GetPlayingSourceCount() const;
    void StopSources();
    // Listener 0 of the sound layer.
    void UpdateListener(const Vector3f& position, const Vector3f& velocity, const Vector3f& up, const Vector3f& forward);
    // 1 (fixed) when the object or an ancestor has a Rigidbody, else 2 (dynamic).
    int GetAutomaticUpdateMode(Vezod::GameObject* gameObject) const;
    // The spatializer effect named in the settings, or null.
    AudioEffectInternalDefinition* GetCurrentSpatializerDefinition() const;
    // The native effect definitions known to the system (filled by the scans of
    // the plug-ins, destroyed when the system closes).
    dynamic_array<AudioEffectInternalDefinition*>& GetAudioEffectInternalDefinitions();
    void DestroyAudioEffectDefinitions();
    // Moves the system reverb below the master unit; the reverb zones call it
    // again after they make their reverbs.
    void FixMasterGroupRouting();

    // The script filters' buffers, made on first use.
    AudioScriptBufferManager& GetScriptBufferManager();
    AudioScriptBufferManager* GetScriptBufferManagerPtr() { return &GetScriptBufferManager(); }
    bool ScriptBufferManagerIsInitialized() const { return m_ScriptBufferManager != nullptr; }
    void InitScriptBufferManager() { GetScriptBufferManager(); }
    void BeforeDomainUnload();
    static void DidReloadDomain();
    static void DomainWillUnload();

    // Listener volume on the two "UseVol" groups.
    void SetVolume(float volume);
    float GetVolume() const { return m_ActiveVolume; }
    int GetSpeakerCount() const;

    // The sounds of clips fed at run time: a download read through the clip's
    // file callbacks (the download pointer is the sound's name), and a movie's
    // endless 16-bit stream pulled from the clip's queue. Null on failure.
    FMOD::Sound* CreateFMODSoundFromWWW(WWW* www, FMOD_SOUND_TYPE type, FMOD_SOUND_FORMAT format, int frequency, int channels, bool stream,
                                        bool compressed);
    FMOD::Sound* CreateFMODSoundFromMovie(AudioClip* clip);

    // Microphones: the input devices by display name (duplicates numbered),
    // recording into new clips named "Microphone", and the device queries.
    std::vector<std::string> GetRecordDevices();
    int GetMicrophoneDeviceIDFromName(const std::string& name);
    int StartRecord(int deviceID, bool loop, int lengthSec, int frequency);
    bool EndRecord(int deviceID);
    bool IsRecording(int deviceID);
    unsigned GetRecordPosition(int deviceID);
    void GetDeviceCaps(int deviceID, int* minFreq, int* maxFreq);
    int GetMicAudioClip(int deviceID);
    bool HasMicrophoneAuthorization() const;
    static void CapsToSoundFormat(FMOD_CAPS caps, FMOD_SOUND_FORMAT* format, short* sampleSize);

    FMOD::System* GetFMODSystem() const { return m_FMODSystem; }
    SoundManager* GetSoundManager() const { return m_SoundManager; }
    FMOD::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }
    FMOD::DSP* GetMasterDSP() const { return m_MasterDSP; }
    const Configuration& GetActiveConfiguration() const { return m_ActiveConfiguration; }
    bool IsAudioDisabled() const { return m_DisableAudio; }
    // The speaker mode the output driver reported at start-up.
    int GetDriverSpeakerMode() const { return m_DriverSpeakerMode; }
    const std::string& GetLastErrorString() const { return m_LastErrorString; }
    int GetLastErrorResult() const { return m_LastErrorResult; }

    // The stored settings.
    float m_Volume;
    float m_RolloffScale;
    float m_DopplerFactor;
    int m_DefaultSpeakerMode;
    int m_SampleRate;
    int m_DSPBufferSize;
    int m_VirtualVoiceCount;
    int m_RealVoiceCount;
    std::string m_SpatializerPlugin;
    bool m_DisableAudio;

    // The smoothing coefficient reaching the accuracy after sampleCount samples.
    static float AudioMeasurement_GetTimeConstant(float accuracy, float sampleCount);

    static FMOD_RESULT F_CALLBACK systemCallback(FMOD::System* system, FMOD_SYSTEM_CALLBACKTYPE type, void* data1, void* data2);

private:
    bool InitNormal();
    void HandlePendingAudioConfigurationCallback();
    void ReleaseGroups();

    float m_ActiveVolume;
    bool m_ListenerPause;
    bool m_ApplicationPause;
    FMOD::System* m_FMODSystem;
    FMOD::ChannelGroup* m_ChannelGroup_FMODMaster;
    FMOD::ChannelGroup* m_ChannelGroup_FX_IgnoreVolume;
    FMOD::ChannelGroup* m_ChannelGroup_FX_UseVolume;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_UseVolume;
    FMOD_CAPS m_DriverCaps;
    int m_DriverSpeakerMode;
    Configuration m_ActiveConfiguration;
    std::string m_LastErrorString;
    int m_LastErrorResult;
    uint64_t m_PauseTicksTotal;
    uint64_t m_PauseStartTick;
    bool m_PauseStarted;
    SoundManager* m_SoundManager;
    bool m_ConfigurationChangedPending;
    bool m_DeviceWasChanged;
    bool m_ResetPending;
    int m_ConfigurationCallbackDepth;
    FMOD::DSP* m_MasterDSP;
    dynamic_array<AudioEffectInternalDefinition*> m_EffectDefinitions;
    AudioList<AudioSource> m_Sources;
    AudioList<AudioSource> m_ScheduledSources;
    AudioList<AudioListener> m_Listeners;
    AudioList<AudioReverbZone> m_ReverbZones;
    AudioList<AudioMixer> m_Mixers;
    AudioScriptBufferManager* m_ScriptBufferManager;
    FMOD::Sound* CreateRecordSound(int deviceID, int lengthSec, int frequency);
    std::map<std::string, int> m_MicrophoneNameToID;
    std::map<int, int> m_MicrophoneClips;
    // The DSP clock when the system came up, for the frames mixed at shutdown.
    uint64_t m_StartTick;
};

AudioManager& GetAudioManager();
AudioManager* GetAudioManagerPtr();

// Routes the sound layer's memory to the labelled allocator (streams, samples,
// DSP buffers and the rest under their labels), as the bring-up does.
void InstallFMODMemoryCallbacks();

// Logs a failed call of the sound layer as "<file>(<line>) : Error executing <call> (<text>)".
void LogFMODCallFailure(FMOD_RESULT result, const char* file, int line, const char* call);
#define FMOD_CHECKED(file, call)                                   \
    do {                                                           \
        FMOD_RESULT checkedResult_ = (call);                       \
        if (checkedResult_ != FMOD_OK)                             \
            LogFMODCallFailure(checkedResult_, file, __LINE__, #call); \
    } while (0)
