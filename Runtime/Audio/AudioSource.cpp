// The audio source's playback: play, one-shots, stop, pause, scheduling,
// positions and the setters that fan out to every voice.
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioPluginInterface.h"
#include "Runtime/Audio/Video/MoviePlayback.h"
#include "Runtime/Audio/mixer/AudioMixer.h"

#include <cmath>
#include <limits>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioUtility.h"
#include "Runtime/Audio/Filters/AudioFilter.h"
#include "Runtime/Audio/Scripting/AudioCustomFilter.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/Transform.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(AudioSource, kObjectClassFlagsNone)

namespace
{
const char* const kAudioSourceFile = "Runtime/Audio/AudioSource";

// The context is the instance ID of the source the warning is about, which ties the message to
// that object.
void LogWarningWithContext(const std::string& text, int context)
{
    DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kWarning, context);
}

// Runs when a component is added to the source's game object, so that a new filter joins the chain
// without a restart of the sound. The receiver arrives as an Object, so it is cast to that type
// before the cast down to the source.
void OnSourceDidAddComponent(void* receiver, int, MessageData&)
{
    static_cast<AudioSource*>(static_cast<Object*>(receiver))->ApplyFilters();
}

// The voices of a source gathered before any is stopped: a stopped voice unbinds
// itself, which removes its record from the list being walked.
class SoundChannelStopList
{
public:
    // The stopping happens here, when the list goes out of scope. By then the walk over the
    // source's one-shots has ended, and this loop runs over its own handles, so records may vanish
    // from the source meanwhile. A handle whose voice is already gone gives null and is skipped.
    ~SoundChannelStopList()
    {
        for (SoundChannel& voice : m_Voices)
            if (SoundChannelInstance* instance = voice.GetRaw())
                instance->Stop();
    }
    // Holds each voice once, compared by instance, so that no voice is stopped twice.
    void Add(const SoundChannel& voice)
    {
        for (const SoundChannel& held : m_Voices)
            if (held.GetRaw() == voice.GetRaw())
                return;
        m_Voices.push_back(voice);
    }

private:
    std::vector<SoundChannel> m_Voices;
};
}

void RegisterClass_AudioSource()
{
    RegisterInitializeClassCallback(kAudioSourceClassID, &AudioSource::RegisterClass, &AudioSource::InitializeClass, &AudioSource::CleanupClass,
                                    nullptr);
}

// The three curves set in the body start with a single key, which is what the matching getters
// read back. The rolloff curve gets no key here.
AudioSource::AudioParameters::AudioParameters(MemLabelId label)
    : panLevelCustomCurve(label), reverbZoneMixCustomCurve(label), spreadCustomCurve(label), rolloffCustomCurve(label), priority(128),
      dopplerLevel(1.0f), minDistance(1.0f), maxDistance(500.0f), pan(0.0f), pitch(1.0f), volume(1.0f), rolloffMode(kRolloffLogarithmic),
      loop(false), mute(false), spatialize(false), bypassEffects(false), bypassListenerEffects(false), bypassReverbZones(false),
      ignoreListenerPause(false)
{
    ReplaceOrAddSingleCurveValue(1.0f, panLevelCustomCurve);
    ReplaceOrAddSingleCurveValue(0.0f, spreadCustomCurve);
    ReplaceOrAddSingleCurveValue(1.0f, reverbZoneMixCustomCurve);
}

// A new source starts with m_Pause set, and Play or PlayOneShot clears it. A zero
// m_PausedAtDSPClock means that no pause by the manager is being timed.
AudioSource::AudioSource(MemLabelId label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_ManagerNode(this), m_ScheduledNode(this), m_ScheduledTime(0.0), m_HasScheduledStartTime(false),
      m_HasScheduledEndTime(false), m_AudioParameters(kMemAudio), m_dryGroup(nullptr), m_wetGroup(nullptr), m_IgnoreListenerVolume(false),
      m_PlayOnAwake(true), m_VelocityUpdateMode(0), m_LastPosition(0.0f, 0.0f, 0.0f), m_PausedAtDSPClock(0), m_SamplePosition(0),
      m_Pause(true), m_PlayingDSP(nullptr), m_SpatializerDSP(nullptr), m_SpatializerData(nullptr), m_LoadedFromOldVersion(false)
{
}

// Voices may outlive the source, so each back pointer is cleared before its handle is dropped;
// otherwise a voice ending later would call into freed memory. The loop takes the first one-shot
// anew each round, so it relies on a deleted record leaving the list.
AudioSource::~AudioSource()
{
    m_ScheduledNode.RemoveFromList();
    m_ManagerNode.RemoveFromList();
    if (SoundChannelInstance* voice = m_Channel.GetRaw())
        voice->m_AudioSource = nullptr;
    m_Channel = SoundChannel();
    // Empty by now (leaving the manager stopped every voice); a voice still
    // bound forgets this source.
    while (AudioListNode<OneShot>* node = m_OneShots.First())
    {
        OneShot* shot = node->GetData();
        if (SoundChannelInstance* voice = shot->channel.GetRaw())
            voice->m_AudioSource = nullptr;
        VezodDelete(shot, kMemAudio);
    }
}

void AudioSource::InitializeClass()
{
    Vezod::GameObject::RegisterMessageHandler(kAudioSourceClassID, kDidAddComponent, OnSourceDidAddComponent, kDidAddComponent.parameterClassId);
}

Transform& AudioSource::GetTransform() const
{
    return *static_cast<Transform*>(GetGameObject().QueryComponentTransform());
}

AudioClip* AudioSource::GetAudioClip() const
{
    return m_audioClip;
}

void AudioSource::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Loaded values are pushed only for a source that is in use; the others get theirs from
    // AssignProps when they play.
    if (IsAddedToManager())
    {
        AssignProps();
        if (mode & 0xd)
            m_LastPosition = GetTransform().GetPosition();
    }
    AudioBehaviour::AwakeFromLoad(mode);
}

// Starts the sound only when the world is playing, so a source enabled outside play stays silent.
// The source is not listed with the audio manager here: Play hands it over through ScheduleSource
// and PlayOneShot through AddAudioSource.
void AudioSource::AddToManager()
{
    if (m_PlayOnAwake && IsWorldPlaying())
        Play(0.0);
}

void AudioSource::RemoveFromManager()
{
    Stop(true);
    Cleanup();
}

// The back pointer lets a voice that ends report to UnbindFromChannelInstance. It has to be
// cleared again before the source lets go of a voice that still lives.
void AudioSource::BindVoice(SoundChannel& voice)
{
    if (SoundChannelInstance* instance = voice.GetRaw())
        instance->m_AudioSource = this;
}

// Plays a source without a clip by using its first filter as the generator of the sound. Returns
// true only when m_Channel holds a bound voice. That filter must be a custom one, recognised by
// the AudioCustomFilter in its user data, and must not already belong to a listener.
bool AudioSource::PlayGenerator()
{
    std::vector<FMOD::DSP*> filters;
    if (!GetFilterComponents(filters, true) || filters.empty())
        return false;
    FMOD::DSP* dsp = filters.front();
    void* userData = nullptr;
    dsp->getUserData(&userData);
    AudioCustomFilter* custom = static_cast<AudioCustomFilter*>(userData);
    if (!custom)
    {
        WarningString(Format("Only custom filters can be played. Please add a custom filter or an audioclip to the audiosource (%s).",
                             GetGameObjectPtr() ? GetGameObject().GetName() : "")
                          .c_str());
        return false;
    }
    if (custom->m_Listener)
    {
        LogWarningWithContext("GameObject has both an AudioSource and an AudioListener attached. While built-in filters like lowpass are "
                              "instantiated separately, the custom script DSP filter components may only be used by either the AudioSource or "
                              "AudioListener at a time. In this case it was attached to the AudioListener first, so it remains connected to this.",
                              GetInstanceID());
        return false;
    }
    // Both links are set so that Stop can find the unit again, take it out and clear the filter's
    // hold on this source.
    custom->m_PlayingSource = this;
    m_PlayingDSP = dsp;
    // The unit may sit in a filter chain; it is taken out before it is played as the start of a
    // channel.
    FMOD_CHECKED(kAudioSourceFile, dsp->remove());
    FMOD::System* system = GetAudioManager().GetFMODSystem();
    FMOD::Channel* channel = nullptr;
    // Starts paused, so that mode, rate, group and volume can be set before the first sample is
    // heard.
    FMOD_RESULT result = system->playDSP(FMOD_CHANNEL_FREE, dsp, true, &channel);
    if (result == FMOD_ERR_CHANNEL_ALLOC)
    {
        LogWarningWithContext("Ran out of virtual channels. Sound will not be played.", GetInstanceID());
        return false;
    }
    if (result != FMOD_OK)
    {
        ErrorString(Format("Sound could not be played. FMOD Error: %s", FMOD_ErrorString(result)).c_str());
        return false;
    }
    FMOD_CHECKED(kAudioSourceFile, channel->setMode(FMOD_LOOP_NORMAL | FMOD_3D | FMOD_SOFTWARE));
    // A generator has no sample rate of its own, so its channel runs at the mixer's output rate.
    int rate = 0;
    FMOD_CHECKED(kAudioSourceFile, system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr));
    FMOD_CHECKED(kAudioSourceFile, channel->setFrequency(float(rate)));
    // Wraps the raw channel in a voice with no sound behind it, so that the rest of the source
    // treats a generator like a clip's voice.
    m_Channel = SoundChannel::Create(SoundHandle(), true);
    m_Channel->SetFMODChannel(channel);
    BindVoice(m_Channel);
    return true;
}

// The common gate of Play and PlayOneShot. Disabled audio fails silently, a disabled source with a
// warning. On success the channel groups have been asked for and the output mixer is running, so
// voices can be attached.
bool AudioSource::PrepareToPlay()
{
    if (IsAudioDisabled())
        return false;
    if (!IsAddedToManager())
    {
        LogWarningWithContext("Can not play a disabled audio source", GetInstanceID());
        return false;
    }
    CreateFMODGroups();
    // A suspended mixer would take the first blocks of the sound silently.
    if (AudioMixerGroup* group = static_cast<AudioMixerGroup*>(PPtr<AudioMixerGroup>(m_OutputAudioMixerGroup.GetInstanceID())))
        if (AudioMixer* mixer = group->m_AudioMixer)
            mixer->ResumeProcessing();
    return true;
}

// Either resumes a paused main voice or builds a new one. A new voice is fully set up before
// ScheduleSource receives it together with the start time. One-shots already sounding are left
// alone. On a resume the time is not used, as the voice has its place already.
void AudioSource::Play(double time)
{
    if (!PrepareToPlay())
        return;
    AudioClip* clip = m_audioClip;
    // Loading is requested only from state 0, so a clip in another state is not asked again.
    if (clip && clip->GetLoadState() == 0)
        clip->LoadAudioData();
    if (m_Channel.IsValid())
    {
        m_Channel->setChannelGroup(m_dryGroup);
        if (m_Channel->m_Paused)
        {
            // A resume: the same voice goes on from where it stopped.
            AssignProps();
            m_Pause = false;
            UpdatePauseState();
            return;
        }
        // Restarting replaces the main voice only. Passing false keeps the one-shots, and
        // m_Channel is empty afterwards, so the next test creates a new voice.
        Stop(false);
    }
    if (!m_Channel.IsValid())
    {
        if (clip)
        {
            m_Channel = clip->AllocateChannel(true, 0);
            BindVoice(m_Channel);
        }
        else
            PlayGenerator();
    }
    MoviePlayback* movie = clip ? clip->GetMoviePlaybackIfLegacy() : nullptr;
    if (movie)
    {
        // A movie's sound: a fresh stream of the clip's queue for every play.
        // Its voice is this source's main voice, so that it sounds through the
        // source's groups, filters, volume, pitch and 3D settings (and the
        // source plays while it does); the movie holds it too, and pauses,
        // unpauses and stops it with the pictures.
        Stop(false);
        clip->ReplaceSound(clip->CreateSound());
        SoundHandle sound = clip->GetSoundHandle();
        m_Channel = sound.CreateChannel(m_Pause);
        if (m_Channel.IsValid())
        {
            BindVoice(m_Channel);
            movie->SetAudioChannel(m_Channel);
        }
    }
    // Without a voice nothing is scheduled, whether the clip gave none or the generator could not
    // be played.
    if (!m_Channel.IsValid())
        return;
    // Group, filters and properties are in place before the scheduling below, so the first block
    // already has the right routing and volume.
    m_Channel->setChannelGroup(m_dryGroup);
    ApplyFilters();
    AssignProps();
    m_Pause = false;
    // A movie's sound is a queue that plays from what the movie decodes next.
    if (!movie)
        m_Channel->SetPositionPCM(m_SamplePosition);
    GetAudioManager().ScheduleSource(this, time);
}

// Plays a clip on a voice of its own next to the main one, so calls can overlap and the source's
// clip is not changed. The record in m_OneShots lives until its voice ends and unbinds. The
// source's volume, pitch and distances apply to it as well.
void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    if (!PrepareToPlay())
        return;
    if (clip.GetLoadState() == 0)
        clip.LoadAudioData();
    OneShot* shot = VEZOD_NEW(OneShot, kMemAudio)();
    shot->channel = clip.AllocateChannel(true, 0);
    // The record is dropped before it reaches the list. Code that walks m_OneShots uses each voice
    // without a null test, so only records with a valid voice may be added.
    if (!shot->channel.IsValid())
    {
        VezodDelete(shot, kMemAudio);
        return;
    }
    SoundChannelInstance& voice = *shot->channel.GetRaw();
    // The scale is not clamped: 10 plays ten times louder.
    voice.m_IsOneShot = true;
    voice.m_OneShotVolume = volumeScale;
    voice.UpdateVolume();
    voice.SetLoop(false);
    BindVoice(shot->channel);
    ApplyFilters();
    if (m_dryGroup)
        voice.setChannelGroup(m_dryGroup);
    // Placed before the pause state is updated, so that the sound is not first heard from some
    // other position. No velocity is given.
    Vector3f position = GetTransform().GetPosition();
    FMOD_VECTOR at = {position.x, position.y, position.z};
    voice.set3DAttributes(&at, nullptr);
    // Must come before AssignProps, which reaches one-shots by walking this list.
    m_OneShots.PushBack(shot->node);
    AssignProps();
    UpdateParameters(shot->channel);
    // Has the manager list the source, which matters when no main voice was ever scheduled. Stop
    // takes it off again once no one-shot is left.
    GetAudioManager().AddAudioSource(this);
    m_Pause = false;
    UpdatePauseState();
}

// Ends the main voice and, if asked, the one-shots, then frees what playing had taken. Calling it
// on a silent source is allowed, and other methods do so as a precaution.
void AudioSource::Stop(bool stopOneShots)
{
    m_HasScheduledStartTime = false;
    m_HasScheduledEndTime = false;
    // Tests the shared data and not the voice, so a handle whose voice is already gone is cleared
    // too.
    if (m_Channel.GetSharedData())
    {
        // Stopping can call back into UnbindFromChannelInstance, which empties m_Channel. For that
        // reason the voice is fetched again below and the old pointer is not reused.
        if (SoundChannelInstance* voice = m_Channel.GetRaw())
            voice->Stop();
        // A voice that outlives its stop (one waiting for its sound) is let go:
        // it must not call back into this source later.
        if (SoundChannelInstance* voice = m_Channel.GetRaw())
            voice->m_AudioSource = nullptr;
        m_Channel = SoundChannel();
    }
    if (stopOneShots)
    {
        // Lives in this block only: its destructor stops the voices at the closing brace, so the
        // list of one-shots can be empty by the test further down.
        SoundChannelStopList stopping;
        for (AudioListNode<OneShot>* node = m_OneShots.First(); node; node = m_OneShots.Next(node))
            stopping.Add(node->GetData()->channel);
    }
    // A generator's unit is taken out of the chain and its filter is told that no source plays it
    // any more.
    if (m_PlayingDSP)
    {
        FMOD_CHECKED(kAudioSourceFile, m_PlayingDSP->remove());
        void* userData = nullptr;
        if (m_PlayingDSP->getUserData(&userData) == FMOD_OK && userData)
            static_cast<AudioCustomFilter*>(userData)->m_PlayingSource = nullptr;
        m_PlayingDSP = nullptr;
    }
    // Filters and the manager's listing are shared by all voices of the source. After Stop(false)
    // with a one-shot still sounding, both therefore stay.
    if (m_OneShots.Empty())
    {
        std::vector<FMOD::DSP*> filters;
        GetFilterComponents(filters, false);
        for (FMOD::DSP* dsp : filters)
            FMOD_CHECKED(kAudioSourceFile, dsp->remove());
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->RemoveAudioSource(this);
    }
}

// Called for a voice that has ended. Handles are matched by their shared data. The main voice also
// loses its schedule, while a one-shot loses its record, which is deleted here.
void AudioSource::UnbindFromChannelInstance(const SoundChannel& voice)
{
    if (voice.GetSharedData() && voice.GetSharedData() == m_Channel.GetSharedData())
    {
        m_Channel = SoundChannel();
        m_HasScheduledStartTime = false;
        m_HasScheduledEndTime = false;
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->UnScheduleSource(this);
        return;
    }
    for (AudioListNode<OneShot>* node = m_OneShots.First(); node;)
    {
        // The next node is read first, because deleting the record destroys the node it contains.
        AudioListNode<OneShot>* next = m_OneShots.Next(node);
        OneShot* shot = node->GetData();
        if (shot->channel.GetSharedData() == voice.GetSharedData())
        {
            node->RemoveFromList();
            VezodDelete(shot, kMemAudio);
        }
        node = next;
    }
}

// Pauses the whole source, one-shots included. Scheduled times are not moved by this pause; only
// one by the manager does that.
void AudioSource::Pause()
{
    m_Pause = true;
    UpdatePauseState();
}

void AudioSource::UnPause()
{
    m_Pause = false;
    UpdatePauseState();
}

// Works out one pause state from the source's own flag and the manager's, and writes it to every
// voice. It also times a pause by the manager, so that scheduled starts and ends are put off by as
// long as it lasted.
void AudioSource::UpdatePauseState()
{
    AudioManager* manager = GetAudioManagerPtr();
    bool managerPause = manager && manager->ShouldSourcePause(m_AudioParameters.ignoreListenerPause);
    if (manager)
    {
        // The clock is noted only on the first call of a pause, while the stored value is still 0.
        // Later calls during the same pause must not move it, or the correction would be too
        // short.
        if (managerPause && m_PausedAtDSPClock == 0)
            m_PausedAtDSPClock = manager->GetRealDSPTime();
        else if (!managerPause && m_PausedAtDSPClock != 0)
        {
            // Paused at tick 48000 and resumed at 96000, a start due at 60000 moves by 48000 to
            // 108000 and keeps its distance from the present.
            if (m_HasScheduledStartTime || m_HasScheduledEndTime)
                CorrectScheduledTimeAfterUnpause(manager->GetRealDSPTime() - m_PausedAtDSPClock);
            m_PausedAtDSPClock = 0;
        }
    }
    // Either reason is enough, so UnPause during a pause by the manager clears the flag but keeps
    // the voices silent.
    bool paused = m_Pause || managerPause;
    if (SoundChannelInstance* voice = m_Channel.GetRaw())
    {
        voice->m_Paused = paused;
        voice->UpdatePauseState();
    }
    for (AudioListNode<OneShot>* node = m_OneShots.First(); node; node = m_OneShots.Next(node))
    {
        SoundChannelInstance* voice = node->GetData()->channel.GetRaw();
        voice->m_Paused = paused;
        voice->UpdatePauseState();
    }
}

// Moves the main voice's scheduled ticks later by the length of the pause. One-shots are not
// scheduled and need no correction.
void AudioSource::CorrectScheduledTimeAfterUnpause(uint64_t ticks)
{
    SoundChannelInstance* voice = m_Channel.GetRaw();
    if (!voice)
        return;
    const struct
    {
        bool set;
        FMOD_DELAYTYPE type;
    } delays[] = {{m_HasScheduledStartTime, FMOD_DELAYTYPE_DSPCLOCK_START}, {m_HasScheduledEndTime, FMOD_DELAYTYPE_DSPCLOCK_END}};
    for (const auto& delay : delays)
    {
        // A delay that was never set is left alone; adding ticks to it would invent a start or an
        // end.
        if (!delay.set)
            continue;
        unsigned hi = 0, lo = 0;
        voice->getDelay(delay.type, &hi, &lo);
        // FMOD splits the 64-bit tick into two 32-bit halves. They are joined before adding so
        // that a carry is kept: high 0 and low 0xFFFFFFF0 plus 0x20 gives high 1 and low 0x10.
        uint64_t at = ((uint64_t(hi) << 32) | lo) + ticks;
        voice->setDelay(delay.type, unsigned(at >> 32), unsigned(at));
    }
}

namespace
{
void SetScheduledDelay(SoundChannelInstance& voice, FMOD_DELAYTYPE type, double time)
{
    AudioManager& manager = GetAudioManager();
    // The manager's conversion clamps what no tick count can hold.
    uint64_t at = manager.ScheduledStartTick(time > 0 ? time : 0.0, 0);
    voice.setDelay(type, unsigned(at >> 32), unsigned(at));
}
}

// Needs a main voice, so it has to follow Play; without one the call has no effect. The flag makes
// a later unpause shift this tick, and Stop clears it.
void AudioSource::SetScheduledStartTime(double time)
{
    SoundChannelInstance* voice = m_Channel.GetRaw();
    if (!voice)
        return;
    m_HasScheduledStartTime = true;
    SetScheduledDelay(*voice, FMOD_DELAYTYPE_DSPCLOCK_START, time);
}

// Follows the same rules as the start time: it acts on the main voice only and is forgotten when
// that voice stops or unbinds.
void AudioSource::SetScheduledEndTime(double time)
{
    SoundChannelInstance* voice = m_Channel.GetRaw();
    if (!voice)
        return;
    m_HasScheduledEndTime = true;
    SetScheduledDelay(*voice, FMOD_DELAYTYPE_DSPCLOCK_END, time);
}

// A scheduled source and one with one-shots count as playing as long as the source is not paused.
// Otherwise the main voice decides.
bool AudioSource::IsPlaying() const
{
    if (m_ScheduledNode.IsInList() && !m_Pause)
        return true;
    if (!m_OneShots.Empty() && !m_Pause)
        return true;
    SoundChannelInstance* voice = m_Channel.GetRaw();
    if (!voice)
        return false;
    bool playing = false;
    if (voice->isPlaying(&playing) != FMOD_OK)
        return false;
    // While the source is not paused, a voice that answers without an error is enough, even if it
    // reports that it is not sounding yet.
    if (!m_Pause)
        return true;
    return playing && !voice->m_Paused;
}

// Reads the voice's flag, which UpdatePauseState also sets for a pause by the manager. A source
// can therefore be paused here although Pause was never called.
bool AudioSource::IsPaused() const
{
    SoundChannelInstance* voice = m_Channel.GetRaw();
    return voice && voice->m_Paused;
}

bool AudioSource::AnyChannelPaused() const
{
    if (IsPaused())
        return true;
    // The casts are needed because the list is walked through non-const methods; nothing is
    // changed.
    for (const AudioListNode<OneShot>* node = const_cast<AudioList<OneShot>&>(m_OneShots).First(); node;
         node = const_cast<AudioList<OneShot>&>(m_OneShots).Next(const_cast<AudioListNode<OneShot>*>(node)))
        if (node->GetData()->channel.GetRaw()->m_Paused)
            return true;
    return false;
}

// With a voice the answer has millisecond steps. Without one it comes from the stored sample
// position: 22050 at 44100 Hz gives 0.5. A clip with no frequency gives 0 instead of a division by
// zero.
float AudioSource::GetSecPosition() const
{
    if (SoundChannelInstance* voice = m_Channel.GetRaw())
    {
        unsigned ms = 0;
        voice->GetPositionMS(&ms);
        return float(ms) / 1000.0f;
    }
    if (AudioClip* clip = m_audioClip)
        return clip->GetFrequency() > 0 ? float(m_SamplePosition) / float(clip->GetFrequency()) : 0.0f;
    return 0.0f;
}

namespace
{
// A position in whole units of a 32-bit count: NaN and negative times give 0,
// beyond the count's range the last value.
uint32_t ToCount(double value)
{
    // Written as a negated test because NaN compares false with everything and so ends up here.
    if (!(value > 0.0))
        return 0;
    // The range is tested before the cast, since converting a double too large for the target type
    // is undefined behaviour.
    return value >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(value);
}
}

// Moves the playing voice and also stores the place for the next Play. At 44100 Hz, 1.5 seconds is
// 1500 ms for the voice and 66150 samples for the store. The arithmetic is in double because a
// float cannot hold every sample count above 16777216, about 380 seconds at that rate.
void AudioSource::SetSecPosition(float seconds)
{
    if (SoundChannelInstance* voice = m_Channel.GetRaw())
        voice->SetPositionMS(ToCount(double(seconds) * 1000.0));
    AudioClip* clip = m_audioClip;
    m_SamplePosition = clip ? ToCount(double(clip->GetFrequency()) * double(seconds)) : 0;
}

uint32_t AudioSource::GetSamplePosition() const
{
    if (SoundChannelInstance* voice = m_Channel.GetRaw())
    {
        // Starts from the stored position, which is also what is returned when the voice cannot
        // tell its own.
        unsigned position = m_SamplePosition;
        if (voice->GetPositionPCM(&position) == FMOD_OK)
            return position;
    }
    return m_SamplePosition;
}

// The value is not held to the clip's length here, and it is stored whether or not a voice takes
// it.
void AudioSource::SetSamplePosition(uint32_t samples)
{
    if (SoundChannelInstance* voice = m_Channel.GetRaw())
        voice->SetPositionPCM(samples);
    m_SamplePosition = samples;
}

// Setting the same clip again changes nothing, so a playing sound goes on. Another clip stops
// everything first, one-shots included, and does not start by itself. The stored sample position
// is kept.
void AudioSource::SetAudioClip(AudioClip* clip)
{
    int id = clip ? clip->GetInstanceID() : 0;
    if (id == m_audioClip.GetInstanceID())
        return;
    Stop(true);
    m_audioClip = PPtr<AudioClip>(id);
}

// Sends each stored parameter back through its setter, which bounds it and passes it on to the
// voices. It is used after loading and whenever a voice is new, since a new voice knows none of
// the source's settings.
void AudioSource::AssignProps()
{
    ConfigureFMODGroups();
    SetDopplerLevel(m_AudioParameters.dopplerLevel);
    SetPitch(m_AudioParameters.pitch);
    SetPriority(m_AudioParameters.priority);
    // The minimum goes first because the maximum is bounded below by it: a stored pair of 600 and
    // 500 ends as 600 and 600.
    SetMinDistance(m_AudioParameters.minDistance);
    SetMaxDistance(m_AudioParameters.maxDistance);
    m_AudioParameters.pan = ClampAudioValue(m_AudioParameters.pan, -1.0f, 1.0f);
    UpdateParameters();
    SetVolume(m_AudioParameters.volume);
    SetLoop(m_AudioParameters.loop);
    SetMute(m_AudioParameters.mute);
    // The presence of the spatializer unit shows what the groups were built for; they are set up
    // again only when that differs from the setting.
    if (m_AudioParameters.spatialize != (m_SpatializerDSP != nullptr))
        CreateFMODGroups();
}

// Releases the source's FMOD objects in order: voices first, then the filters of the game object,
// the spatializer and last the groups they were attached to. The pointers are cleared, so a second
// call finds nothing to release, and PrepareToPlay asks for new groups on the next play.
void AudioSource::Cleanup()
{
    Stop(true);
    if (Vezod::GameObject* gameObject = GetGameObjectPtr())
    {
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Vezod::Component* component = gameObject->GetComponentPtrAtIndex(i);
            // Built-in filters share a base class and are cleaned up directly. A script is asked
            // for its unit, and only a unit with a custom filter in its user data has something to
            // clean.
            if (component->IsDerivedFrom(kAudioFilterClassID))
                static_cast<AudioFilter*>(component)->Cleanup();
            else if (component->GetClassID() == kMonoBehaviourClassID)
            {
                MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(component);
                if (FMOD::DSP* dsp = static_cast<FMOD::DSP*>(behaviour->GetDSP()))
                {
                    void* userData = nullptr;
                    if (dsp->getUserData(&userData) == FMOD_OK && userData)
                        static_cast<AudioCustomFilter*>(userData)->Cleanup();
                }
            }
        }
    }
    m_SpatializerData = nullptr;
    if (m_SpatializerDSP)
        FMOD_CHECKED(kAudioSourceFile, m_SpatializerDSP->release());
    m_SpatializerDSP = nullptr;
    if (m_dryGroup)
        FMOD_CHECKED(kAudioSourceFile, m_dryGroup->release());
    if (m_wetGroup)
        FMOD_CHECKED(kAudioSourceFile, m_wetGroup->release());
    m_dryGroup = nullptr;
    m_wetGroup = nullptr;
}

// ---------------------------------------------------------------------------
// Setters

void AudioSource::ApplyToVoices(void (*apply)(SoundChannelInstance& voice, const AudioSource& source))
{
    // The callback is a plain function pointer, so the lambdas passed in cannot capture and read
    // their values from the source instead. The setter must therefore store its value before
    // calling this.
    if (SoundChannelInstance* voice = m_Channel.GetRaw())
        apply(*voice, *this);
    for (AudioListNode<OneShot>* node = m_OneShots.First(); node; node = m_OneShots.Next(node))
        apply(*node->GetData()->channel.GetRaw(), *this);
}

void AudioSource::SetVolume(float volume)
{
    m_AudioParameters.volume = ClampAudioValue(volume, 0.0f, 1.0f);
    // With a spatializer the layer does not attenuate: the distance attenuation
    // is applied here, as much as the sound is spatialized.
    ApplyToVoices([](SoundChannelInstance& voice, const AudioSource& source) {
        // The factor blends between no attenuation and the full one. With an attenuation of 0.25
        // and a blend of 0.5 it is (0.25 - 1) * 0.5 + 1 = 0.625, so a volume of 0.8 reaches the
        // voice as 0.5. A blend of 0 gives 1.
        float factor = 1.0f;
        if (source.m_SpatializerData)
            factor = (source.CalculateDistanceAttenuation() - 1.0f) * source.m_SpatializerData->spatialBlend + 1.0f;
        voice.m_SourceVolume = source.m_AudioParameters.volume * factor;
        voice.UpdateVolume();
    });
}

// A rejected value leaves the previous pitch in force, both in the parameters and in the voices.
void AudioSource::SetPitch(float pitch)
{
    if (std::isinf(pitch))
    {
        LogWarningWithContext("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    if (std::isnan(pitch))
    {
        LogWarningWithContext("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    AudioClip* clip = m_audioClip;
    // Playing backwards needs samples that can be read in any order, which a stream still
    // compressed in memory does not offer. Without a clip a negative pitch is accepted.
    if (pitch < 0.0f && clip && clip->GetCompressionFormat() != 0 && clip->m_LoadType != SampleClip::kDecompressOnLoad)
    {
        LogWarningWithContext("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only supported for AudioClips "
                              "which are stored in an uncompressed format or will be decompressed at load time.",
                              GetInstanceID());
        return;
    }
    m_AudioParameters.pitch = pitch;
    ApplyToVoices([](SoundChannelInstance& voice, const AudioSource& source) {
        voice.m_Pitch = source.m_AudioParameters.pitch;
        voice.UpdatePitch();
    });
}

void AudioSource::SetPriority(int priority)
{
    // Held to 0 to 256, so 300 becomes 256 and -5 becomes 0.
    m_AudioParameters.priority = std::min(std::max(priority, 0), 256);
    ApplyToVoices([](SoundChannelInstance& voice, const AudioSource& source) { voice.setPriority(source.m_AudioParameters.priority); });
}

void AudioSource::SetDopplerLevel(float level)
{
    m_AudioParameters.dopplerLevel = ClampAudioValue(level, 0.0f, 5.0f);
    ApplyToVoices([](SoundChannelInstance& voice, const AudioSource& source) { voice.set3DDopplerLevel(source.m_AudioParameters.dopplerLevel); });
}

namespace
{
// FMOD takes both distances in one call, so the two setters share this function and each sends the
// pair.
void ApplyDistances(SoundChannelInstance& voice, const AudioSource& source)
{
    voice.set3DMinMaxDistance(source.GetMinDistance(), source.GetMaxDistance());
}
}

void AudioSource::SetMinDistance(float distance)
{
    m_AudioParameters.minDistance = ClampAudioValue(distance, 0.0f, std::numeric_limits<float>::infinity());
    ApplyToVoices(ApplyDistances);
}

// The maximum cannot fall below the current minimum: with a minimum of 10, asking for 5 gives 10.
void AudioSource::SetMaxDistance(float distance)
{
    m_AudioParameters.maxDistance = ClampAudioValue(distance, m_AudioParameters.minDistance, std::numeric_limits<float>::infinity());
    ApplyToVoices(ApplyDistances);
}

// Does not use ApplyToVoices, because the main voice and the one-shots get different values.
void AudioSource::SetLoop(bool loop)
{
    m_AudioParameters.loop = loop;
    if (SoundChannelInstance* voice = m_Channel.GetRaw())
        voice->SetLoop(loop);
    // A one-shot voice never loops.
    for (AudioListNode<OneShot>* node = m_OneShots.First(); node; node = m_OneShots.Next(node))
        node->GetData()->channel.GetRaw()->SetLoop(false);
}

// Mutes the voices without touching the stored volume, so unmuting needs no volume to be restored.
void AudioSource::SetMute(bool mute)
{
    m_AudioParameters.mute = mute;
    ApplyToVoices([](SoundChannelInstance& voice, const AudioSource& source) { voice.setMute(source.m_AudioParameters.mute); });
}

void AudioSource::SetStereoPan(float pan)
{
    m_AudioParameters.pan = ClampAudioValue(pan, -1.0f, 1.0f);
    UpdateParameters();
}

void AudioSource::SetSpatialize(bool spatialize)
{
    m_AudioParameters.spatialize = spatialize;
    // Setting the value already in force does not rebuild the groups.
    if (spatialize != (m_SpatializerDSP != nullptr))
        CreateFMODGroups();
}

void AudioSource::SetIgnoreListenerPause(bool ignore)
{
    if (m_AudioParameters.ignoreListenerPause == ignore)
        return;
    m_AudioParameters.ignoreListenerPause = ignore;
    // Applied at once, because the flag takes part in the manager's decision and a pause may be
    // running right now.
    UpdatePauseState();
}

void AudioSource::SetIgnoreListenerVolume(bool ignore)
{
    if (m_IgnoreListenerVolume == ignore)
        return;
    m_IgnoreListenerVolume = ignore;
    // The choice takes effect through the source's groups and not through each voice's volume.
    ConfigureFMODGroups();
}

// The three bypass switches only store their flag and have the groups configured again, so sounds
// already playing follow the change.
void AudioSource::SetBypassEffects(bool bypass)
{
    m_AudioParameters.bypassEffects = bypass;
    ConfigureFMODGroups();
}

void AudioSource::SetBypassListenerEffects(bool bypass)
{
    m_AudioParameters.bypassListenerEffects = bypass;
    ConfigureFMODGroups();
}

void AudioSource::SetBypassReverbZones(bool bypass)
{
    m_AudioParameters.bypassReverbZones = bypass;
    ConfigureFMODGroups();
}

void AudioSource::SetOutputAudioMixerGroup(int groupInstanceID)
{
    // Compares instance IDs, so the group object need not be loaded to find out that nothing
    // changes.
    if (m_OutputAudioMixerGroup.GetInstanceID() == groupInstanceID)
        return;
    m_OutputAudioMixerGroup.SetInstanceID(groupInstanceID);
    ConfigureFMODGroups();
}

// Stores the blend as a single curve key, held to 0 to 1. No voice is updated by this call itself.
void AudioSource::SetSpatialBlendMix(float blend)
{
    ReplaceOrAddSingleCurveValue(ClampAudioValue(blend, 0.0f, 1.0f), m_AudioParameters.panLevelCustomCurve);
}

float AudioSource::GetSpatialBlendMix() const
{
    const AnimationCurve& curve = m_AudioParameters.panLevelCustomCurve;
    // Reads the first key only, so for a curve with several keys this is its starting value. An
    // empty curve gives 0.
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

void AudioSource::SetReverbZoneMix(float mix)
{
    // The upper bound is 1.1 and not 1, so a mix slightly above full is kept.
    ReplaceOrAddSingleCurveValue(ClampAudioValue(mix, 0.0f, 1.1f), m_AudioParameters.reverbZoneMixCustomCurve);
}

float AudioSource::GetReverbZoneMix() const
{
    const AnimationCurve& curve = m_AudioParameters.reverbZoneMixCustomCurve;
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

void AudioSource::SetSpread(float degrees)
{
    // The curve holds the spread as a share of the full circle: 90 degrees is stored as 0.25, and
    // 400 is first cut to 360 and stored as 1.
    ReplaceOrAddSingleCurveValue(ClampAudioValue(degrees, 0.0f, 360.0f) / 360.0f, m_AudioParameters.spreadCustomCurve);
}

float AudioSource::GetSpread() const
{
    const AnimationCurve& curve = m_AudioParameters.spreadCustomCurve;
    // Turns the share back into degrees, so 0.25 reads as 90. It has to use the same factor as
    // SetSpread.
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value * 360.0f : 0.0f;
}
