// The audio source in space: the per-voice 3D update (position, velocity,
// distance-driven low-pass, spatial blend, spread, pan, reverb send), rolloff,
// the two groups of every source and the filter chain of its game object, and
// the output taps.
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioEffectInternal.h"
#include "Runtime/Audio/mixer/AudioMixer.h"

#include <cmath>

#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioUtility.h"
#include "Runtime/Audio/Filters/AudioFilter.h"
#include "Runtime/Audio/Scripting/AudioCustomFilter.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace
{
const char* const kSource3DFile = "Runtime/Audio/AudioSource";

FMOD_VECTOR ToFMOD(const Vector3f& v)
{
    return FMOD_VECTOR{v.x, v.y, v.z};
}
}

// An empty curve has to be caught first, because the next test reads key 0. Otherwise the curve's
// time is a fraction of the maximum distance: 25 of 100 evaluates at 0.25. Beyond the maximum the
// time passes 1, where the curve's own wrap mode decides.
float EvaluateDistanceCurve(const AnimationCurve& curve, float distance, float maxDistance)
{
    if (curve.GetKeyCount() == 0)
        return 0.0f;
    // Written as a negated comparison so that a NaN maximum distance also takes the constant path
    // instead of reaching the division.
    if (curve.GetKeyCount() == 1 || !(maxDistance > 0.0f))
        return curve.GetKey(0).value;
    return curve.Evaluate(distance / maxDistance);
}

// Gives 0 when there is no manager or no listener, so the distance curves are then read at their
// start.
float AudioSource::ListenerDistance(const Vector3f& position) const
{
    AudioManager* manager = GetAudioManagerPtr();
    AudioListener* listener = manager ? manager->GetAudioListener() : nullptr;
    return listener ? Magnitude(position - listener->GetPosition()) : 0.0f;
}

void AudioSource::Update()
{
    // Mode 0 means undecided. The manager's choice for this game object is stored, so it is asked
    // for once and not each frame, until SetVelocityUpdateMode puts 0 back. Mode 2 then moves the
    // voices here and mode 1 in FixedUpdate, so a source is not moved by both.
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = GetAudioManager().GetAutomaticUpdateMode(&GetGameObject());
    if (m_VelocityUpdateMode == 2 && IsAddedToManager())
        UpdateParameters();
}

void AudioSource::FixedUpdate()
{
    // Resolved here as well as in Update, since either may run first on a new source.
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = GetAudioManager().GetAutomaticUpdateMode(&GetGameObject());
    if (m_VelocityUpdateMode == 1 && IsAddedToManager())
        UpdateParameters();
}

// Reads m_LastPosition but does not move it on. UpdateParameters() does that after all voices are
// served, while the single-voice overload leaves it, so the next full update still measures the
// whole movement.
Vector3f AudioSource::CurrentVelocity(const Vector3f& position) const
{
    // A source on a rigid body moves at the body's velocity, as physics reports
    // it; any other source measures its velocity from its positions.
    Vezod::GameObject* object = GetGameObjectPtr();
    if (IPhysics* physics = GetIPhysics())
        if (Component* body = object ? object->QueryComponentExactTypeImplementation(kRigidbodyClassID) : nullptr)
            return physics->GetRigidBodyVelocity(*reinterpret_cast<Rigidbody*>(body));
    // Distance moved times the inverse time step: 0.5 units at an inverse step of 50 is a velocity
    // of 25 units per second.
    return (position - m_LastPosition) * AudioInverseDeltaTime();
}

void AudioSource::UpdateParameters()
{
    if (!GetGameObjectPtr())
        return;
    // Every voice of one update moves at the velocity measured once: measuring
    // per voice would leave the voices after the first with no velocity (and no
    // doppler), since each measurement moves the last position on.
    Vector3f position = GetTransform().GetPosition();
    Vector3f velocity = CurrentVelocity(position);
    for (AudioListNode<OneShot>* node = m_OneShots.First(); node; node = m_OneShots.Next(node))
        UpdateVoice(node->GetData()->channel, position, velocity);
    UpdateVoice(m_Channel, position, velocity);
    // Must follow CurrentVelocity: stored any earlier, the difference of positions would be zero.
    m_LastPosition = position;
    // The value is unchanged; going through the setter applies it again to the live voices.
    SetVolume(m_AudioParameters.volume);
}

// Brings a single voice up to date without touching the others' 3D state. m_LastPosition stays as
// it is, so this call does not shorten the movement that the next full update measures.
void AudioSource::UpdateParameters(const SoundChannel& voice)
{
    if (!GetGameObjectPtr())
        return;
    Vector3f position = GetTransform().GetPosition();
    UpdateVoice(voice, position, CurrentVelocity(position));
    SetVolume(m_AudioParameters.volume);
}

void AudioSource::UpdateVoice(const SoundChannel& voice, const Vector3f& position, const Vector3f& velocity)
{
    SoundChannelInstance* instance = voice.GetRaw();
    if (!instance)
        return;
    bool playing = false;
    // Only the handle's validity matters here, and the playing flag is not read. A voice whose
    // channel the sound layer has already given up is skipped, while a paused one is still moved.
    if (instance->isPlaying(&playing) == FMOD_ERR_INVALID_HANDLE)
        return;
    FMOD_VECTOR at = ToFMOD(position), moving = ToFMOD(velocity);
    instance->set3DAttributes(&at, &moving);
    float distance = ListenerDistance(position);
    // The low-pass filter belongs to the game object and not to the voice. With several voices it
    // is set once for each, to the same value, because they share one position.
    UpdateLowpassFilter(distance);
    Update3DPanParameters(voice, distance);
    UpdateReverbZoneMix(voice, distance);
    UpdateSpatializer(voice);
}

void AudioSource::UpdateLowpassFilter(float distance)
{
    Vezod::GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject)
        return;
    Vezod::Component* component = gameObject->QueryComponentImplementation(kAudioLowPassFilterClassID);
    if (!component)
        return;
    AudioLowPassFilter* lowpass = static_cast<AudioLowPassFilter*>(component);
    float level = ClampAudioValue(EvaluateDistanceCurve(lowpass->GetCustomLowpassLevelCurve(), distance, m_AudioParameters.maxDistance), 0.0f, 1.0f);
    // Level 0 leaves the filter open at 22000 Hz, 0.5 gives 11005 Hz and 1 closes it to 10 Hz. The
    // factor 21990 keeps the lowest cutoff at 10 and not 0.
    lowpass->SetCutoffFrequencyInternal(22000.0f - 21990.0f * level);
}

// Works out blend, spread and pan once, then hands them either to the sound layer or to the
// spatializer's data. A spread curve value of 0.25, for example, becomes 90 degrees.
void AudioSource::Update3DPanParameters(const SoundChannel& voice, float distance)
{
    SoundChannelInstance* instance = voice.GetRaw();
    if (!instance)
        return;
    const float maxDistance = m_AudioParameters.maxDistance;
    float blend = ClampAudioValue(EvaluateDistanceCurve(m_AudioParameters.panLevelCustomCurve, distance, maxDistance), 0.0f, 1.0f);
    // A curve key read as NaN evaluates to NaN, which no comparison catches.
    float spread = 360.0f * ClampAudioValue(EvaluateDistanceCurve(m_AudioParameters.spreadCustomCurve, distance, maxDistance), 0.0f, 1.0f);
    float pan = ClampAudioValue(m_AudioParameters.pan, -1.0f, 1.0f);
    if (m_SpatializerDSP)
    {
        // The plug-in places the sound: the layer's own panning is off.
        instance->set3DPanLevel(0.0f);
        instance->set3DSpread(180.0f);
        instance->setPan(0.0f);
        // The data block belongs to the source's one spatializer unit, so all voices of the source
        // share these values.
        if (m_SpatializerData)
        {
            m_SpatializerData->spatialBlend = blend;
            m_SpatializerData->spread = spread;
            m_SpatializerData->stereoPan = pan;
        }
    }
    else
    {
        // These calls also undo the fixed values of the other branch once spatialization is
        // switched off, which is why CreateFMODGroups ends with an update.
        instance->set3DPanLevel(blend);
        instance->set3DSpread(spread);
        instance->setPan(pan);
    }
}

void AudioSource::UpdateReverbZoneMix(const SoundChannel& voice, float distance)
{
    SoundChannelInstance* instance = voice.GetRaw();
    if (!instance)
        return;
    // Bypassing the reverb zones leaves the mix at 0, which ends as the lowest send level, -10000,
    // below.
    float mix = 0.0f;
    if (!m_AudioParameters.bypassReverbZones)
        mix = ClampAudioValue(EvaluateDistanceCurve(m_AudioParameters.reverbZoneMixCustomCurve, distance, m_AudioParameters.maxDistance), 0.0f, 1.1f);
    FMOD_REVERB_CHANNELPROPERTIES properties{0, 0, 0, nullptr};
    // The current properties are read first so that only Room changes and the other fields are
    // written back as they were. A mix of 0.5 gives a Room of -602 and a mix of 1 gives 0. Zero
    // has its own branch because its logarithm is minus infinity, which cannot be converted to an
    // int.
    instance->getReverbProperties(&properties);
    // Millibels: above 1 linearly (1.1 is +1000), below it as a level.
    if (mix > 1.0f)
        properties.Room = int((mix - 1.0f) * 10000.0f);
    else if (mix > 0.0f)
        properties.Room = int(2000.0f * std::log10(mix));
    else
        properties.Room = -10000;
    instance->setReverbProperties(&properties);
}

// The voice is not used: the matrices describe the source and its listener, and are the same for
// all its voices.
void AudioSource::UpdateSpatializer(const SoundChannel&)
{
    if (!m_SpatializerDSP || !m_SpatializerData || !GetGameObjectPtr())
        return;
    Matrix4x4f source = GetTransform().GetLocalToWorldMatrix();
    std::memcpy(m_SpatializerData->sourceMatrix, source.m_Data, sizeof(m_SpatializerData->sourceMatrix));
    AudioManager* manager = GetAudioManagerPtr();
    AudioListener* listener = manager ? manager->GetAudioListener() : nullptr;
    // Without a listener the source's own matrix fills the slot, so the plug-in does not keep
    // working from the matrix of a listener that is gone.
    if (listener)
        std::memcpy(m_SpatializerData->listenerMatrix, listener->GetListenerMatrix().m_Data, sizeof(m_SpatializerData->listenerMatrix));
    else
        std::memcpy(m_SpatializerData->listenerMatrix, source.m_Data, sizeof(m_SpatializerData->listenerMatrix));
}

// Turns a distance into a gain from 0 to 1 by the rolloff mode. An unknown mode, which
// SetRolloffMode stores unchecked, leaves the gain at 1.
float AudioSource::EvaluateAttenuationCurve(float distance) const
{
    const float low = m_AudioParameters.minDistance, high = m_AudioParameters.maxDistance;
    float attenuation = 1.0f;
    switch (m_AudioParameters.rolloffMode)
    {
    case kRolloffLogarithmic:
    {
        AudioManager* manager = GetAudioManagerPtr();
        float scale = manager ? manager->m_RolloffScale : 1.0f;
        // The scale stretches only the part beyond the minimum distance, so the full-volume zone
        // keeps its size. With minimum 1, distance 4 and scale 2 the distance becomes 7 and the
        // gain about 0.14, against 0.25 at scale 1.
        if (distance > low && scale != 1.0f)
            distance = scale * (distance - low) + low;
        // The small floor avoids a division by zero when the listener is at the source. Inside the
        // minimum distance the quotient exceeds 1 and the final clamp brings it back.
        attenuation = low / std::max(0.000001f, distance);
        break;
    }
    case kRolloffLinear:
    {
        float range = high - low;
        // With minimum 1 and maximum 11, distance 6 gives 0.5. An empty or reversed range would
        // divide by zero or turn the slope round, so it counts as full volume.
        attenuation = range <= 0.0f ? 1.0f : (high - distance) / range;
        break;
    }
    case kRolloffCustom:
        attenuation = high > 0.0f ? m_AudioParameters.rolloffCustomCurve.Evaluate(distance / high) : 1.0f;
        break;
    default: break;
    }
    return ClampAudioValue(attenuation, 0.0f, 1.0f);
}

// The curve's gain is the default, and a spatializer with its own attenuation callback may replace
// it. The callback's answer counts only when it returns 0; on any other result, or without an
// effect record, the curve's gain stands.
float AudioSource::CalculateDistanceAttenuation() const
{
    if (!GetGameObjectPtr())
        return 1.0f;
    float distance = ListenerDistance(GetTransform().GetPosition());
    float attenuation = EvaluateAttenuationCurve(distance);
    if (m_SpatializerDSP && m_SpatializerData && m_SpatializerData->distanceAttenuationCallback)
    {
        AudioEffectInternalState* record = GetAudioEffectState(m_SpatializerDSP);
        // Starts at the curve's gain, so a callback that succeeds without writing a result changes
        // nothing.
        float out = attenuation;
        if (record && m_SpatializerData->distanceAttenuationCallback(&record->state, distance, attenuation, &out) == 0)
            return out;
    }
    return attenuation;
}

// Gets from the layer's channel back to the source through the channel's user data. The distance
// passed in is ignored; CalculateDistanceAttenuation measures its own from the game object, so
// main voice and one-shots fade alike. Each broken link on the way gives full volume.
float F_CALLBACK AudioSource::rolloffCallback(FMOD::Channel* channel, float)
{
    void* data = nullptr;
    if (!channel || channel->getUserData(&data) != FMOD_OK || !data)
        return 1.0f;
    SoundUserDataGeneric* userData = static_cast<SoundUserDataGeneric*>(data);
    // The type tag must be checked before the cast below, as the owner is an untyped pointer.
    if (userData->m_Type != GetSoundChannelInstanceUserDataType() || !userData->m_Owner)
        return 1.0f;
    AudioSource* source = static_cast<SoundChannelInstance*>(userData->m_Owner)->m_AudioSource;
    return source ? source->CalculateDistanceAttenuation() : 1.0f;
}

// Writes each voice's cone orientation back unchanged. Nothing is meant to turn: the 3D setter
// makes the sound layer call the rolloff callback again, so a changed curve is heard without the
// source moving.
void AudioSource::ForceRolloffCurveEvaluation()
{
    auto touch = [](SoundChannelInstance* voice) {
        if (!voice)
            return;
        FMOD_VECTOR orientation{0, 0, 1};
        FMOD_CHECKED(kSource3DFile, voice->get3DConeOrientation(&orientation));
        FMOD_CHECKED(kSource3DFile, voice->set3DConeOrientation(&orientation));
    };
    for (AudioListNode<OneShot>* node = m_OneShots.First(); node; node = m_OneShots.Next(node))
        touch(node->GetData()->channel.GetRaw());
    touch(m_Channel.GetRaw());
}

// Can be called repeatedly: groups and spatializer unit are made only where they are missing, then
// routing and voices are brought up to date.
void AudioSource::CreateFMODGroups()
{
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager ? manager->GetFMODSystem() : nullptr;
    if (!system)
        return;
    if (!m_dryGroup)
        FMOD_CHECKED(kSource3DFile, system->createChannelGroup("ASrcDryGroup", &m_dryGroup));
    if (!m_wetGroup)
        FMOD_CHECKED(kSource3DFile, system->createChannelGroup("ASrcWetGroup", &m_wetGroup));
    if (m_AudioParameters.spatialize && !m_SpatializerDSP)
    {
        AudioEffectInternalDefinition* definition = manager->GetCurrentSpatializerDefinition();
        // With no plug-in chosen the unit stays null, so the voices keep the layer's own panning
        // and the next call tries again.
        if (!definition)
            WarningString("Failed to initialize spatializer. No plugin has been selected. Please check that the project audio settings and the "
                          "plugin importer settings have been set up correctly.");
        else
        {
            m_SpatializerDSP = definition->CreateDSP(system, nullptr, nullptr, &m_SpatializerData);
            if (m_SpatializerDSP)
                m_dryGroup->addDSP(m_SpatializerDSP, NULL);
        }
    }
    if (!m_AudioParameters.spatialize)
    {
        // Cleared together with the unit it came from, so that later updates do not write through
        // a pointer to a released unit's data.
        m_SpatializerData = nullptr;
        if (m_SpatializerDSP)
            FMOD_CHECKED(kSource3DFile, m_SpatializerDSP->release());
        m_SpatializerDSP = nullptr;
    }
    // Routing comes after the groups exist, and the voice update after the spatializer is settled,
    // because Update3DPanParameters chooses its branch by m_SpatializerDSP.
    ConfigureFMODGroups();
    UpdateParameters();
}

void AudioSource::ConfigureFMODGroups()
{
    if (!m_dryGroup || !m_wetGroup)
        return;
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager)
        return;
    FMOD::ChannelGroup* target = nullptr;
    // A resolved mixer group wins over the manager's groups, and the listener bypass and volume
    // flags are then not consulted. Otherwise those two flags pick one of four manager groups.
    if (AudioMixerGroup* group = static_cast<AudioMixerGroup*>(PPtr<AudioMixerGroup>(m_OutputAudioMixerGroup.GetInstanceID())))
        if (AudioMixer* mixer = group->m_AudioMixer)
            target = mixer->GetFMODChannelGroup(group->m_GroupID);
    if (target)
        ;
    else if (m_AudioParameters.bypassListenerEffects)
        target = m_IgnoreListenerVolume ? manager->GetChannelGroup_NoFX_IgnoreVolume() : manager->GetChannelGroup_NoFX_UseVolume();
    else
        target = m_IgnoreListenerVolume ? manager->GetChannelGroup_FX_IgnoreVolume() : manager->GetChannelGroup_FX_UseVolume();
    if (!target)
        return;
    FMOD::ChannelGroup* parent = nullptr;
    // With effects bypassed the dry group feeds the target directly and so goes round the wet
    // group, where the filters sit. Otherwise the chain is dry, wet, target. Comparing parents
    // first avoids attaching a group again where it already hangs.
    if (m_AudioParameters.bypassEffects)
    {
        FMOD_CHECKED(kSource3DFile, m_dryGroup->getParentGroup(&parent));
        if (parent != target)
            FMOD_CHECKED(kSource3DFile, target->addGroup(m_dryGroup));
    }
    else
    {
        FMOD_CHECKED(kSource3DFile, m_dryGroup->getParentGroup(&parent));
        if (parent != m_wetGroup)
            FMOD_CHECKED(kSource3DFile, m_wetGroup->addGroup(m_dryGroup));
        FMOD_CHECKED(kSource3DFile, m_wetGroup->getParentGroup(&parent));
        if (parent != target)
            FMOD_CHECKED(kSource3DFile, target->addGroup(m_wetGroup));
    }
    Vezod::GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject)
        return;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Vezod::Component* component = gameObject->GetComponentPtrAtIndex(i);
        if (!component->IsDerivedFrom(kAudioFilterClassID))
            continue;
        // Only units that already exist are switched; asking for one here must not create it.
        // Script filters are not of this class and are left alone.
        if (FMOD::DSP* dsp = static_cast<AudioFilter*>(component)->GetDSPIfCreated())
            FMOD_CHECKED(kSource3DFile, dsp->setActive(!m_AudioParameters.bypassEffects));
    }
}

// Appends to the list in component order without clearing it, and returns whether anything was
// added. The create flag concerns script filters only; built-in filters are asked for their unit
// in the same way either way.
bool AudioSource::GetFilterComponents(std::vector<FMOD::DSP*>& filters, bool create) const
{
    Vezod::GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject)
        return false;
    bool found = false;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Vezod::Component* component = gameObject->GetComponentPtrAtIndex(i);
        FMOD::DSP* dsp = nullptr;
        if (component->IsDerivedFrom(kAudioFilterClassID))
            dsp = static_cast<AudioFilter*>(component)->GetDSP();
        else if (component->GetClassID() == kMonoBehaviourClassID)
        {
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(component);
            dsp = static_cast<FMOD::DSP*>(create ? behaviour->GetOrCreateDSP() : behaviour->GetDSP());
        }
        if (dsp)
        {
            filters.push_back(dsp);
            found = true;
        }
    }
    return found;
}

void AudioSource::ApplyFilters()
{
    if (!m_wetGroup)
        return;
    std::vector<FMOD::DSP*> filters;
    GetFilterComponents(filters, true);
    for (FMOD::DSP* dsp : filters)
    {
        // The generator's unit is what the main voice plays, so it must not also be placed in the
        // chain as an effect.
        if (dsp == m_PlayingDSP)
            continue;
        // Each unit is taken out and added again in component order, so repeated calls rebuild the
        // chain in that order and do not depend on where a unit was before.
        FMOD_CHECKED(kSource3DFile, dsp->remove());
        FMOD_CHECKED(kSource3DFile, m_wetGroup->addDSP(dsp, 0));
    }
}

// Taps the dry group, which lies ahead of the filters that ApplyFilters puts on the wet group.
// Before the groups exist the buffer is filled with silence, and a negative count writes nothing.
void AudioSource::GetOutputData(float* samples, int count, int channelOffset)
{
    if (m_dryGroup)
        FMOD_CHECKED(kSource3DFile, m_dryGroup->getWaveData(samples, count, channelOffset));
    else
        std::fill(samples, samples + std::max(count, 0), 0.0f);
}

void AudioSource::GetSpectrumData(float* samples, int count, int channelOffset, FMOD_DSP_FFT_WINDOW window)
{
    if (m_dryGroup)
        FMOD_CHECKED(kSource3DFile, m_dryGroup->getSpectrum(samples, count, channelOffset, window));
    else
        std::fill(samples, samples + std::max(count, 0), 0.0f);
}

bool AudioSource::SetSpatializerFloat(int index, float value)
{
    return m_SpatializerDSP && m_SpatializerDSP->setParameter(index, value) == FMOD_OK;
}

// Returns false without a spatializer unit and then leaves the value untouched, so callers must
// check the result. The null and 0 arguments say that no text form of the parameter is wanted.
bool AudioSource::GetSpatializerFloat(int index, float* value) const
{
    return m_SpatializerDSP && m_SpatializerDSP->getParameter(index, value, nullptr, 0) == FMOD_OK;
}
