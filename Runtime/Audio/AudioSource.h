// The audio source: the component that plays sound at its game object's place.
// It plays its clip on one main voice, further clips once each on one-shot
// voices, and, without a clip, the first script filter of its game object as a
// generator. The main voice is made paused and handed to the audio manager,
// which starts it at its next update (at once or at a point of the DSP clock);
// every later frame the source moves its voices in 3D and routes them through
// its two groups ("ASrcDryGroup" in "ASrcWetGroup") and the filter units of its
// game object.
//
// AudioSource.cpp holds playback, AudioSource3D.cpp the 3D update, rolloff and
// routing, AudioSourceSerialization.cpp the stored form and validation. Main
// thread only; the rolloff callback runs there too (inside the sound layer's
// update and 3D setters).
#pragma once

#include <vector>

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"

class AudioClip;
struct VezodAudioSpatializerData;
class Transform;

// The stored reference to a mixer group ("PPtr<AudioMixerGroup>"): a source
// plays into the group's channel group of its mixer when it resolves, else
// through the audio manager's groups.
class MixerGroupReference
{
public:
    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    static const char* GetTypeString() { return "PPtr<AudioMixerGroup>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(*this); }

private:
    int m_InstanceID = 0;
};

class AudioSource : public AudioBehaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    enum RolloffMode
    {
        kRolloffLogarithmic = 0,
        kRolloffLinear = 1,
        kRolloffCustom = 2
    };

    // The settings every voice carries. Curves are over distance / MaxDistance;
    // a curve of one key is a constant.
    struct AudioParameters
    {
        explicit AudioParameters(MemLabelId label);
        AnimationCurve panLevelCustomCurve;       // spatial blend, 0 (2D) to 1 (3D)
        AnimationCurve reverbZoneMixCustomCurve;  // 0 to 1.1
        AnimationCurve spreadCustomCurve;         // 0 to 1 for 0 to 360 degrees
        AnimationCurve rolloffCustomCurve;
        int priority;
        float dopplerLevel;
        float minDistance;
        float maxDistance;
        float pan;
        float pitch;
        float volume;
        int rolloffMode;
        bool loop, mute, spatialize, bypassEffects, bypassListenerEffects, bypassReverbZones;
        bool ignoreListenerPause;
    };

    struct OneShot
    {
        OneShot() : node(this) {}
        AudioListNode<OneShot> node;
        SoundChannel channel;
    };

    AudioSource(MemLabelId label, ObjectCreationMode mode);
    ~AudioSource() override;

    void MainThreadCleanup() override {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Playback (AudioSource.cpp).
    void Play(double time = 0.0);
    void PlayOneShot(AudioClip& clip, float volumeScale = 1.0f);
    void Stop(bool stopOneShots);
    void Pause();
    void UnPause();
    void UpdatePauseState();
    void SetScheduledStartTime(double time);
    void SetScheduledEndTime(double time);
    void CorrectScheduledTimeAfterUnpause(uint64_t ticks);
    bool IsPlaying() const;
    bool IsPlayingScripting() const { return IsPlaying(); }
    bool IsPaused() const;
    bool AnyChannelPaused() const;
    float GetSecPosition() const;
    void SetSecPosition(float seconds);
    uint32_t GetSamplePosition() const;
    void SetSamplePosition(uint32_t samples);
    void SetAudioClip(AudioClip* clip);
    AudioClip* GetAudioClip() const;
    // The stored reference alone, for writers of data (nothing plays or stops).
    void SetStoredClip(int clipInstanceID) { m_audioClip = PPtr<AudioClip>(clipInstanceID); }
    // Called by a voice that stops or is destroyed, with its weak handle.
    void UnbindFromChannelInstance(const SoundChannel& voice);
    void AssignProps();
    void Cleanup();

    // Setters store clamped values and reach every live voice.
    void SetVolume(float volume);
    float GetVolume() const { return m_AudioParameters.volume; }
    void SetPitch(float pitch);
    float GetPitch() const { return m_AudioParameters.pitch; }
    void SetPriority(int priority);
    int GetPriority() const { return m_AudioParameters.priority; }
    void SetDopplerLevel(float level);
    float GetDopplerLevel() const { return m_AudioParameters.dopplerLevel; }
    void SetMinDistance(float distance);
    float GetMinDistance() const { return m_AudioParameters.minDistance; }
    void SetMaxDistance(float distance);
    float GetMaxDistance() const { return m_AudioParameters.maxDistance; }
    void SetLoop(bool loop);
    bool GetLoop() const { return m_AudioParameters.loop; }
    void SetMute(bool mute);
    bool GetMute() const { return m_AudioParameters.mute; }
    void SetStereoPan(float pan);
    float GetStereoPan() const { return m_AudioParameters.pan; }
    void SetSpatialize(bool spatialize);
    bool GetSpatialize() const { return m_AudioParameters.spatialize; }
    void SetRolloffMode(int mode) { m_AudioParameters.rolloffMode = mode; }
    int GetRolloffMode() const { return m_AudioParameters.rolloffMode; }
    void SetPlayOnAwake(bool playOnAwake) { m_PlayOnAwake = playOnAwake; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetIgnoreListenerPause(bool ignore);
    bool GetIgnoreListenerPause() const { return m_AudioParameters.ignoreListenerPause; }
    void SetIgnoreListenerVolume(bool ignore);
    bool GetIgnoreListenerVolume() const { return m_IgnoreListenerVolume; }
    void SetBypassEffects(bool bypass);
    bool GetBypassEffects() const { return m_AudioParameters.bypassEffects; }
    void SetBypassListenerEffects(bool bypass);
    bool GetBypassListenerEffects() const { return m_AudioParameters.bypassListenerEffects; }
    void SetBypassReverbZones(bool bypass);
    bool GetBypassReverbZones() const { return m_AudioParameters.bypassReverbZones; }
    void SetOutputAudioMixerGroup(int groupInstanceID);
    int GetOutputAudioMixerGroup() const { return m_OutputAudioMixerGroup.GetInstanceID(); }
    void SetSpatialBlendMix(float blend);
    float GetSpatialBlendMix() const;
    void SetReverbZoneMix(float mix);
    float GetReverbZoneMix() const;
    void SetSpread(float degrees);
    float GetSpread() const;
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }

    // 3D, rolloff and routing (AudioSource3D.cpp).
    void UpdateParameters();
    void UpdateParameters(const SoundChannel& voice);
    void UpdateLowpassFilter(float distance);
    float EvaluateAttenuationCurve(float distance) const;
    float CalculateDistanceAttenuation() const;
    static float F_CALLBACK rolloffCallback(FMOD::Channel* channel, float distance);
    void ForceRolloffCurveEvaluation();
    void CreateFMODGroups();
    void ConfigureFMODGroups();
    bool GetFilterComponents(std::vector<FMOD::DSP*>& filters, bool create) const;
    void ApplyFilters();
    void GetOutputData(float* samples, int count, int channelOffset);
    void GetSpectrumData(float* samples, int count, int channelOffset, FMOD_DSP_FFT_WINDOW window);
    bool SetSpatializerFloat(int index, float value);
    bool GetSpatializerFloat(int index, float* value) const;
    FMOD::ChannelGroup* GetDryGroup() const { return m_dryGroup; }
    FMOD::ChannelGroup* GetWetGroup() const { return m_wetGroup; }
    FMOD::DSP* GetSpatializerDSP() const { return m_SpatializerDSP; }
    const VezodAudioSpatializerData* GetSpatializerData() const { return m_SpatializerData; }

    // Stored curves (AudioSourceSerialization.cpp). The setters normalise the
    // curve so its last key lies at 1.
    const AnimationCurve& GetCustomRolloffCurve() const { return m_AudioParameters.rolloffCustomCurve; }
    const AnimationCurve& GetCustomSpatialBlendCurve() const { return m_AudioParameters.panLevelCustomCurve; }
    const AnimationCurve& GetCustomReverbZoneMixCurve() const { return m_AudioParameters.reverbZoneMixCustomCurve; }
    const AnimationCurve& GetCustomSpreadCurve() const { return m_AudioParameters.spreadCustomCurve; }
    void SetCustomRolloffCurve(const AnimationCurve& curve);
    void SetCustomSpatialBlendCurve(const AnimationCurve& curve);
    void SetCustomReverbZoneMixCurve(const AnimationCurve& curve);
    void SetCustomSpreadCurve(const AnimationCurve& curve);
    AnimationCurve* GetCustomRolloffCurveCopy() const;
    AnimationCurve* GetCustomSpatialBlendCurveCopy() const;
    AnimationCurve* GetCustomReverbZoneMixCurveCopy() const;
    AnimationCurve* GetCustomSpreadCurveCopy() const;
    // The rolloff curve of version-1 data, from the inverse-distance model.
    void CreateOpenALRolloff(float rolloffFactor, float minVolume, float maxVolume);
    bool WasLoadedFromOldVersion() const { return m_LoadedFromOldVersion; }

    static void InitializeClass();
    static void CleanupClass() {}

    // The manager's registries.
    AudioListNode<AudioSource> m_ManagerNode;
    AudioListNode<AudioSource> m_ScheduledNode;
    double m_ScheduledTime;
    bool m_HasScheduledStartTime;
    bool m_HasScheduledEndTime;
    const SoundChannel& GetMainChannel() const { return m_Channel; }
    const AudioList<OneShot>& GetOneShots() const { return m_OneShots; }

private:
    Transform& GetTransform() const;
    float ListenerDistance(const Vector3f& position) const;
    void BindVoice(SoundChannel& voice);
    void ApplyToVoices(void (*apply)(SoundChannelInstance& voice, const AudioSource& source));
    void Update3DPanParameters(const SoundChannel& voice, float distance);
    void UpdateReverbZoneMix(const SoundChannel& voice, float distance);
    void UpdateSpatializer(const SoundChannel& voice);
    void UpdateVoice(const SoundChannel& voice, const Vector3f& position, const Vector3f& velocity);
    Vector3f CurrentVelocity(const Vector3f& position) const;
    bool PlayGenerator();
    // The checks and set-up both kinds of play share (the source's groups, a
    // suspended output mixer woken); false when nothing may play.
    bool PrepareToPlay();
    void ReplaceCurve(AnimationCurve& stored, const AnimationCurve& given, bool rolloff);
    void RepairCurves();
    template<class TransferFunction>
    void TransferVersion1(TransferFunction& transfer);

    AudioParameters m_AudioParameters;
    AudioList<OneShot> m_OneShots;
    PPtr<AudioClip> m_audioClip;
    MixerGroupReference m_OutputAudioMixerGroup;
    SoundChannel m_Channel;
    FMOD::ChannelGroup* m_dryGroup;
    FMOD::ChannelGroup* m_wetGroup;
    bool m_IgnoreListenerVolume;
    bool m_PlayOnAwake;
    int m_VelocityUpdateMode;
    Vector3f m_LastPosition;
    uint64_t m_PausedAtDSPClock;
    uint32_t m_SamplePosition;
    bool m_Pause;
    FMOD::DSP* m_PlayingDSP;
    FMOD::DSP* m_SpatializerDSP;
    VezodAudioSpatializerData* m_SpatializerData;
    bool m_LoadedFromOldVersion;
};

// Makes the curve exactly one key (time 0, the value, flat slopes), keeping its
// wrap modes.
void ReplaceOrAddSingleCurveValue(float value, AnimationCurve& curve);
// A distance curve's value: its first key when it has one key or the maximum
// distance is not above 0, else the curve at distance / maximum distance.
float EvaluateDistanceCurve(const AnimationCurve& curve, float distance, float maxDistance);
