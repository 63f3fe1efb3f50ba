/*
 * Carries one play of a sound from its creation to the end of its FMOD channel. Create makes the
 * voice without a channel; values set before SetFMODChannel wait in m_Buffer with dirty flags, and
 * binding sends them on, followed by volume, pitch and pause state, which live in members of the
 * voice. Once bound, a setter talks to the channel at once and the buffer keeps a copy. The end
 * callback of the channel deletes the voice, and its destructor unbinds the source and empties the
 * weak handles, so a voice pointer must not be kept across a stop.
 */
#include "Runtime/Audio/sound/SoundChannel.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
const char* const kChannelFile = "Runtime/Audio/sound/SoundChannel";
}

#define CHANNEL_CHECKED(call) FMOD_CHECKED(kChannelFile, call)

// The pointer reads empty once the voice has been deleted, which a stop or the natural end of the
// sound can cause, so test the handle before going through it.
SoundChannelInstance* SoundChannel::operator->() const
{
    AUDIO_MAINTHREAD_CHECK("SoundChannelInstance *SoundChannel::operator->() const");
    return GetRaw();
}

SoundChannel SoundChannel::Create(const SoundHandle& handle, bool paused)
{
    // The voice is allocated under kMemAudio, the same label the end callback deletes it with; the
    // two must stay the same. Dropping the returned handle does not end the voice.
    SoundChannelInstance* voice = VEZOD_NEW(SoundChannelInstance, kMemAudio)(handle, paused);
    return SoundChannel(voice->m_WeakData);
}

SoundChannelInstance::SoundChannelInstance(const SoundHandle& handle, bool paused)
    : m_FMODChannel(nullptr), m_Handle(handle), m_InstanceNode(this), m_PendingNode(this), m_ManagerNode(this), m_SourceVolume(1.0f),
      m_OneShotVolume(1.0f), m_Pitch(1.0f), m_BaseFrequency(1.0f), m_Paused(paused), m_StopRequested(false), m_AudioSource(nullptr),
      m_IsOneShot(false), m_WeakData(WeakPtr<SoundChannelInstance>::CreateSharedData(this))
{
    // Zeroing clears all dirty flags, so binding sends just what was set explicitly and leaves the
    // channel's own defaults alone for the rest. Until then the getters that read the buffer
    // answer 0.
    std::memset(&m_Buffer, 0, sizeof(m_Buffer));
    // The type tag and the owner let the end callback recognise its own user data before it casts
    // the owner back to a voice.
    m_UserData.m_Type = GetSoundChannelInstanceUserDataType();
    m_UserData.m_Owner = this;
    m_UserData.m_TypeString = kSoundChannelInstanceUserDataString;
    AUDIO_MAINTHREAD_CHECK("SoundChannelInstance::SoundChannelInstance(const SoundHandle &, bool)");
    if (SoundManager* manager = GetSoundManager())
        manager->GetAllChannelInstances().PushBack(m_ManagerNode);
}

SoundChannelInstance::~SoundChannelInstance()
{
    AUDIO_MAINTHREAD_CHECK("SoundChannelInstance::~SoundChannelInstance()");
    if (AudioSource* source = m_AudioSource)
    {
        // Cleared before the call, so that anything the source does to this voice while unbinding
        // finds it already detached. The weak data still points at the voice here, which lets the
        // source match the handle against its own.
        m_AudioSource = nullptr;
        source->UnbindFromChannelInstance(SoundChannel(m_WeakData));
    }
    m_InstanceNode.RemoveFromList();
    m_PendingNode.RemoveFromList();
    m_ManagerNode.RemoveFromList();
    // Handles can outlive the voice and share this block. The raw pointer is emptied first, while
    // the voice still holds its reference; after Release the block may no longer exist.
    m_WeakData->m_Raw = nullptr;
    m_WeakData->Release();
    m_WeakData = nullptr;
    m_Handle.Release();
}

void SoundChannelInstance::SetFMODChannel(FMOD::Channel* channel)
{
    // Passing null just forgets the channel: nothing is sent, and the buffered values stay for a
    // later one.
    m_FMODChannel = channel;
    if (!channel)
        return;
    // User data goes in before the callback, because the callback finds its voice through it. FMOD
    // keeps the address of a member, so the voice must stay where it is while the channel is
    // bound.
    CHANNEL_CHECKED(channel->setUserData(&m_UserData));
    CHANNEL_CHECKED(channel->setCallback(FMODChannelCallback));
    // Must come before the parameters are applied: UpdatePitch multiplies by this rate, and with
    // the initial 1.0 the channel would be set to about 1 Hz.
    CHANNEL_CHECKED(channel->getFrequency(&m_BaseFrequency));
    ApplyBufferedParameters();
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    if (!m_FMODChannel)
        return;
    // The pause state goes last, so that a channel held paused until now is heard with its volume,
    // pitch and buffered values already in place. These three are sent each time, dirty or not.
    m_Buffer.Apply(m_FMODChannel);
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
}

void SoundChannelInstance::ParameterBuffer::Apply(FMOD::Channel* channel)
{
    if (!anyDirty)
        return;
    anyDirty = false;
    if (dirty & kMute)
        CHANNEL_CHECKED(channel->setMute(mute));
    if (dirty & kCallback)
        CHANNEL_CHECKED(channel->setCallback(callback));
    if (dirty & kLoop)
        channel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
    // At most one of the two position flags is set, since SetPosition clears both before it raises
    // one; the order of these two tests therefore does not matter.
    if (dirty & kPositionPCM)
        CHANNEL_CHECKED(channel->setPosition(position_pcm, FMOD_TIMEUNIT_PCM));
    if (dirty & kPositionMS)
        CHANNEL_CHECKED(channel->setPosition(position_ms, FMOD_TIMEUNIT_MS));
    if (dirty & kGroup)
        CHANNEL_CHECKED(channel->setChannelGroup(group));
    if (dirty & kPriority)
        CHANNEL_CHECKED(channel->setPriority(priority));
    if (dirty & kReverb)
        CHANNEL_CHECKED(channel->setReverbProperties(&reverbproperties));
    for (FMOD_DELAYTYPE type : {FMOD_DELAYTYPE_DSPCLOCK_START, FMOD_DELAYTYPE_DSPCLOCK_END, FMOD_DELAYTYPE_DSPCLOCK_PAUSE})
    {
        // The high word's flag decides for both halves, because setDelay raises the two bits
        // together and FMOD takes the halves in one call.
        uint32_t bit = 1u << type;
        if (delayHiDirty & bit)
            CHANNEL_CHECKED(channel->setDelay(type, delayhi[type], delaylo[type]));
        delayHiDirty &= ~bit;
        delayLoDirty &= ~bit;
    }
    if (dirty & kPan)
        CHANNEL_CHECKED(channel->setPan(pan));
    if (dirty & kPosition)
        CHANNEL_CHECKED(channel->set3DAttributes(&pos, &vel));
    if (dirty & kOrientation)
        CHANNEL_CHECKED(channel->set3DConeOrientation(&orientation));
    // FMOD takes the three cone values in one call, so a single flag is enough to send them all.
    if (dirty & (kConeInside | kConeOutside | kConeVolume))
        CHANNEL_CHECKED(channel->set3DConeSettings(insideconeangle, outsideconeangle, outsidevolume));
    if (dirty & kDoppler)
        CHANNEL_CHECKED(channel->set3DDopplerLevel(dopplerlevel));
    // kMaxDistance needs no test of its own: set3DMinMaxDistance raises it together with
    // kMinDistance.
    if (dirty & kMinDistance)
        CHANNEL_CHECKED(channel->set3DMinMaxDistance(minDist, maxDist));
    if (dirty & kPanLevel)
        CHANNEL_CHECKED(channel->set3DPanLevel(panlevel));
    if (dirty & kSpread)
        CHANNEL_CHECKED(channel->set3DSpread(spread));
    dirty = 0;
}

namespace
{
// The common rule of the buffered setters: without a channel the value waits with
// its flags set; with one it goes to the layer at once and the flags are clear.
template<class Call>
FMOD_RESULT Buffered(SoundChannelInstance& voice, uint32_t flags, Call call, const char* text)
{
    // Callers store the value in m_Buffer before they come here; this function deals with the
    // flags and the call. The voice's members are public so that this free template can reach
    // them.
    if (!voice.m_FMODChannel)
    {
        voice.m_Buffer.dirty |= flags;
        voice.m_Buffer.anyDirty = true;
        return FMOD_OK;
    }
    // The flags are dropped before the call and not raised again if it fails: the error is logged
    // and returned, but the value is not retried.
    voice.m_Buffer.dirty &= ~flags;
    FMOD_RESULT result = call(voice.m_FMODChannel);
    // The line number logged is the same for all setters that come through here, so the text is
    // what tells them apart.
    if (result != FMOD_OK)
        LogFMODCallFailure(result, kChannelFile, __LINE__, text);
    return result;
}
}

FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    AUDIO_MAINTHREAD_CHECK("FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR *, const FMOD_VECTOR *)");
    uint32_t flags = 0;
    // Either pointer may be null; that half keeps its buffered value and its flag is not raised.
    if (pos)
    {
        m_Buffer.pos = *pos;
        flags |= ParameterBuffer::kPosition;
    }
    if (vel)
    {
        m_Buffer.vel = *vel;
        flags |= ParameterBuffer::kVelocity;
    }
    return Buffered(*this, flags, [&](FMOD::Channel* c) { return c->set3DAttributes(pos, vel); }, "m_FMODChannel->set3DAttributes(pos, vel)");
}

FMOD_RESULT SoundChannelInstance::set3DPanLevel(float level)
{
    AUDIO_MAINTHREAD_CHECK("FMOD_RESULT SoundChannelInstance::set3DPanLevel(float)");
    m_Buffer.panlevel = level;
    // On a bound channel the level is clamped to 0..1, so 1.4 is sent as 1.0 and -0.2 as 0.
    return Buffered(*this, ParameterBuffer::kPanLevel, [&](FMOD::Channel* c) { return c->set3DPanLevel(std::min(std::max(level, 0.0f), 1.0f)); },
                    "m_FMODChannel->set3DPanLevel(level)");
}

FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    AUDIO_MAINTHREAD_CHECK("FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float, float)");
    m_Buffer.minDist = minDistance;
    m_Buffer.maxDist = maxDistance;
    return Buffered(*this, ParameterBuffer::kMinDistance | ParameterBuffer::kMaxDistance,
                    [&](FMOD::Channel* c) {
                        // The minimum is raised to 0 first and the maximum is then held at or
                        // above it, so the pair sent is never inverted: 5 and 2 are sent as 5 and
                        // 5, -1 and 10 as 0 and 10.
                        float low = std::max(minDistance, 0.0f);
                        return c->set3DMinMaxDistance(low, std::max(maxDistance, low));
                    },
                    "m_FMODChannel->set3DMinMaxDistance(minDistance, maxDistance)");
}

FMOD_RESULT SoundChannelInstance::set3DSpread(float angle)
{
    AUDIO_MAINTHREAD_CHECK("FMOD_RESULT SoundChannelInstance::set3DSpread(float)");
    m_Buffer.spread = angle;
    // The angle is clamped to 0..360 rather than wrapped: 400 is sent as 360, not 40.
    return Buffered(*this, ParameterBuffer::kSpread, [&](FMOD::Channel* c) { return c->set3DSpread(std::min(std::max(angle, 0.0f), 360.0f)); },
                    "m_FMODChannel->set3DSpread(angle)");
}

FMOD_RESULT SoundChannelInstance::set3DDopplerLevel(float level)
{
    AUDIO_MAINTHREAD_CHECK("FMOD_RESULT SoundChannelInstance::set3DDopplerLevel(float)");
    m_Buffer.dopplerlevel = level;
    return Buffered(*this, ParameterBuffer::kDoppler, [&](FMOD::Channel* c) { return c->set3DDopplerLevel(level); }, "m_FMODChannel->set3DDopplerLevel(level)");
}

FMOD_RESULT SoundChannelInstance::set3DConeOrientation(FMOD_VECTOR* orientation)
{
    AUDIO_MAINTHREAD_CHECK("FMOD_RESULT SoundChannelInstance::set3DConeOrientation(FMOD_VECTOR *)");
    // Null has nothing to buffer, so no flag is passed. A bound channel receives the null and its
    // result is returned; without one the call does nothing and reports FMOD_OK.
    if (!orientation)
        return Buffered(*this, 0, [&](FMOD::Channel* c) { return c->set3DConeOrientation(orientation); }, "m_FMODChannel->set3DConeOrientation(orientation)");
    m_Buffer.orientation = *orientation;
    return Buffered(*this, ParameterBuffer::kOrientation, [&](FMOD::Channel* c) { return c->set3DConeOrientation(orientation); },
                    "m_FMODChannel->set3DConeOrientation(orientation)");
}

FMOD_RESULT SoundChannelInstance::get3DConeOrientation(FMOD_VECTOR* orientation) const
{
    if (!orientation)
        return FMOD_ERR_INVALID_PARAM;
    *orientation = m_Buffer.orientation;
    // The caller's vector already holds the buffered orientation at this point; a bound channel is
    // then asked for its own.
    return m_FMODChannel ? m_FMODChannel->get3DConeOrientation(orientation) : FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::set3DConeSettings(float insideConeAngle, float outsideConeAngle, float outsideVolume)
{
    AUDIO_MAINTHREAD_CHECK("FMOD_RESULT SoundChannelInstance::set3DConeSettings(float, float, float)");
    m_Buffer.insideconeangle = insideConeAngle;
    m_Buffer.outsideconeangle = outsideConeAngle;
    m_Buffer.outsidevolume = outsideVolume;
    return Buffered(*this, ParameterBuffer::kConeInside | ParameterBuffer::kConeOutside | ParameterBuffer::kConeVolume,
                    [&](FMOD::Channel* c) { return c->set3DConeSettings(insideConeAngle, outsideConeAngle, outsideVolume); },
                    "m_FMODChannel->set3DConeSettings(insideconeangle, outsideconeangle, outsidevolume)");
}

FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties) const
{
    if (!properties)
        return FMOD_ERR_INVALID_PARAM;
    *properties = m_Buffer.reverbproperties;
    // The struct is handed to the channel already filled with the last values set here; without a
    // channel those values are the answer.
    return m_FMODChannel ? m_FMODChannel->getReverbProperties(properties) : FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::GetPositionMS(unsigned int* position) const
{
    if (!position)
        return FMOD_ERR_INVALID_PARAM;
    // A bound channel gives the live position. Without one the answer is the last position set in
    // milliseconds; a position set in samples is not converted.
    if (m_FMODChannel)
        return m_FMODChannel->getPosition(position, FMOD_TIMEUNIT_MS);
    *position = m_Buffer.position_ms;
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::getCurrentSound(FMOD::Sound** sound) const
{
    // Without a channel this is an error and the output is left untouched, whereas isPlaying
    // answers false with FMOD_OK.
    if (!m_FMODChannel)
        return FMOD_ERR_INVALID_HANDLE;
    return m_FMODChannel->getCurrentSound(sound);
}

FMOD_RESULT SoundChannelInstance::setCallback(FMOD_CHANNEL_CALLBACK callback)
{
    AUDIO_MAINTHREAD_CHECK("FMOD_RESULT SoundChannelInstance::setCallback(FMOD_CHANNEL_CALLBACK)");
    // A channel has one callback: another one would replace the voice's own, and the
    // voice would never learn that its channel ended. Refused.
    (void)callback;
    return FMOD_ERR_INVALID_PARAM;
}

FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup* group)
{
    AUDIO_MAINTHREAD_CHECK("FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup *)");
    m_Buffer.group = group;
    return Buffered(*this, ParameterBuffer::kGroup, [&](FMOD::Channel* c) { return c->setChannelGroup(group); }, "m_FMODChannel->setChannelGroup(group)");
}

FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE type, unsigned int hi, unsigned int lo)
{
    AUDIO_MAINTHREAD_CHECK("FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE, unsigned int, unsigned int)");
    // The range check guards both the array index and the shift that forms the flag, so it must
    // come before either.
    if (type < FMOD_DELAYTYPE_END_MS || type >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    m_Buffer.delayhi[type] = hi;
    m_Buffer.delaylo[type] = lo;
    if (!m_FMODChannel)
    {
        // Delay types have flag words of their own, one bit for each type, which is why this
        // setter does not go through Buffered.
        m_Buffer.delayHiDirty |= 1u << type;
        m_Buffer.delayLoDirty |= 1u << type;
        m_Buffer.anyDirty = true;
        return FMOD_OK;
    }
    m_Buffer.delayHiDirty &= ~(1u << type);
    m_Buffer.delayLoDirty &= ~(1u << type);
    FMOD_RESULT result = m_FMODChannel->setDelay(type, hi, lo);
    if (result != FMOD_OK)
        LogFMODCallFailure(result, kChannelFile, __LINE__, "m_FMODChannel->setDelay(type, hi, lo)");
    return result;
}

FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE type, unsigned int* hi, unsigned int* lo) const
{
    if (type < FMOD_DELAYTYPE_END_MS || type >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    // Answered from the buffer even when a channel is bound, as setDelay stores the words in both
    // cases. Either output may be null to ask for one half.
    if (hi)
        *hi = m_Buffer.delayhi[type];
    if (lo)
        *lo = m_Buffer.delaylo[type];
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::setMute(bool mute)
{
    AUDIO_MAINTHREAD_CHECK("FMOD_RESULT SoundChannelInstance::setMute(bool)");
    m_Buffer.mute = mute;
    return Buffered(*this, ParameterBuffer::kMute, [&](FMOD::Channel* c) { return c->setMute(mute); }, "channel->setMute(mute)");
}

FMOD_RESULT SoundChannelInstance::setPan(float pan)
{
    AUDIO_MAINTHREAD_CHECK("FMOD_RESULT SoundChannelInstance::setPan(float)");
    m_Buffer.pan = pan;
    return Buffered(*this, ParameterBuffer::kPan, [&](FMOD::Channel* c) { return c->setPan(pan); }, "m_FMODChannel->setPan(pan)");
}

FMOD_RESULT SoundChannelInstance::setPriority(int priority)
{
    AUDIO_MAINTHREAD_CHECK("FMOD_RESULT SoundChannelInstance::setPriority(int)");
    m_Buffer.priority = priority;
    return Buffered(*this, ParameterBuffer::kPriority, [&](FMOD::Channel* c) { return c->setPriority(priority); }, "m_FMODChannel->setPriority(priority)");
}

FMOD_RESULT SoundChannelInstance::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* properties)
{
    AUDIO_MAINTHREAD_CHECK("FMOD_RESULT SoundChannelInstance::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES *)");
    // Null is accepted and changes nothing, neither the buffer nor the channel.
    if (!properties)
        return FMOD_OK;
    m_Buffer.reverbproperties = *properties;
    return Buffered(*this, ParameterBuffer::kReverb, [&](FMOD::Channel* c) { return c->setReverbProperties(properties); },
                    "m_FMODChannel->setReverbProperties(properties)");
}

namespace
{
FMOD_RESULT SetPosition(SoundChannelInstance& voice, unsigned int position, FMOD_TIMEUNIT unit, uint32_t flag)
{
    // Both flags are dropped, whichever unit is used, so the last seek wins: SetPositionMS(500)
    // followed by SetPositionPCM(0) leaves just the sample position to be sent.
    voice.m_Buffer.dirty &= ~(SoundChannelInstance::ParameterBuffer::kPositionPCM | SoundChannelInstance::ParameterBuffer::kPositionMS);
    (unit == FMOD_TIMEUNIT_PCM ? voice.m_Buffer.position_pcm : voice.m_Buffer.position_ms) = position;
    if (!voice.m_FMODChannel)
    {
        voice.m_Buffer.dirty |= flag;
        voice.m_Buffer.anyDirty = true;
        return FMOD_OK;
    }
    // Callers get FMOD_OK whatever the outcome: a stream that is not ready stays flagged for
    // Update, and other failures are logged here.
    FMOD_RESULT result = voice.m_FMODChannel->setPosition(position, unit);
    if (result == FMOD_ERR_NOTREADY)
    {
        // A stream not ready to seek: retried by the per-frame update, not an error.
        voice.m_Buffer.dirty |= flag;
        voice.m_Buffer.anyDirty = true;
    }
    else if (result != FMOD_OK)
        LogFMODCallFailure(result, kChannelFile, __LINE__, "result");
    return FMOD_OK;
}
}

FMOD_RESULT SoundChannelInstance::SetPositionPCM(unsigned int position)
{
    AUDIO_MAINTHREAD_CHECK("FMOD_RESULT SoundChannelInstance::SetPositionPCM(unsigned int)");
    return SetPosition(*this, position, FMOD_TIMEUNIT_PCM, ParameterBuffer::kPositionPCM);
}

FMOD_RESULT SoundChannelInstance::SetPositionMS(unsigned int position)
{
    AUDIO_MAINTHREAD_CHECK("FMOD_RESULT SoundChannelInstance::SetPositionMS(unsigned int)");
    return SetPosition(*this, position, FMOD_TIMEUNIT_MS, ParameterBuffer::kPositionMS);
}

FMOD_RESULT SoundChannelInstance::GetPositionPCM(unsigned int* position) const
{
    if (!position)
        return FMOD_ERR_INVALID_PARAM;
    if (m_FMODChannel)
        return m_FMODChannel->getPosition(position, FMOD_TIMEUNIT_PCM);
    *position = m_Buffer.position_pcm;
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::SetLoop(bool loop)
{
    AUDIO_MAINTHREAD_CHECK("FMOD_RESULT SoundChannelInstance::SetLoop(bool)");
    m_Buffer.loop = loop;
    return Buffered(*this, ParameterBuffer::kLoop, [&](FMOD::Channel* c) { return c->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF); },
                    "m_FMODChannel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF)");
}

FMOD_RESULT SoundChannelInstance::isPlaying(bool* playing) const
{
    if (!playing)
        return FMOD_ERR_INVALID_PARAM;
    // A voice still waiting for its channel counts as not playing, so false does not by itself
    // mean that the sound has ended; IsPending tells the two cases apart for a voice in the
    // pending list.
    if (!m_FMODChannel)
    {
        *playing = false;
        return FMOD_OK;
    }
    return m_FMODChannel->isPlaying(playing);
}

void SoundChannelInstance::UpdateVolume()
{
    if (!m_FMODChannel)
        return;
    // The one-shot volume counts for one-shot voices alone: with a source volume of 0.5 and a
    // one-shot volume of 0.4, a one-shot gets 0.2 and any other voice 0.5.
    float mixVolume = m_SourceVolume * (m_IsOneShot ? m_OneShotVolume : 1.0f);
    CHANNEL_CHECKED(m_FMODChannel->setVolume(mixVolume));
}

void SoundChannelInstance::UpdatePitch()
{
    if (!m_FMODChannel)
        return;
    // Works from the rate read at binding, not from the channel's current one, so repeated calls
    // do not compound: pitch 1.5 on a 44100 Hz sound gives 66150 Hz each time.
    CHANNEL_CHECKED(m_FMODChannel->setFrequency(m_Pitch * m_BaseFrequency));
}

void SoundChannelInstance::UpdatePauseState()
{
    if (!m_FMODChannel)
        return;
    CHANNEL_CHECKED(m_FMODChannel->setPaused(m_Paused));
}

void SoundChannelInstance::Stop()
{
    AUDIO_MAINTHREAD_CHECK("void SoundChannelInstance::Stop()");
    // A pending voice is not deleted by this branch. It lets go of its source at once and records
    // the request in m_StopRequested.
    if (m_PendingNode.IsInList())
    {
        if (AudioSource* source = m_AudioSource)
        {
            // Cleared first, so that the destructor does not unbind the same source a second time.
            m_AudioSource = nullptr;
            source->UnbindFromChannelInstance(SoundChannel(m_WeakData));
        }
        m_StopRequested = true;
    }
    // This has to remain the last statement: once stop has run the callback, no member of the
    // voice may be read.
    if (FMOD::Channel* channel = m_FMODChannel)
        channel->stop();  // the end callback destroys this voice before stop returns
}

void SoundChannelInstance::Update()
{
    if (!m_FMODChannel)
        return;
    // A failed seek keeps its flag and is tried again on the next call, without a log entry;
    // success clears it. Only positions are retried this way.
    if ((m_Buffer.dirty & ParameterBuffer::kPositionPCM) && m_FMODChannel->setPosition(m_Buffer.position_pcm, FMOD_TIMEUNIT_PCM) == FMOD_OK)
        m_Buffer.dirty &= ~ParameterBuffer::kPositionPCM;
    if ((m_Buffer.dirty & ParameterBuffer::kPositionMS) && m_FMODChannel->setPosition(m_Buffer.position_ms, FMOD_TIMEUNIT_MS) == FMOD_OK)
        m_Buffer.dirty &= ~ParameterBuffer::kPositionMS;
}

FMOD_RESULT F_CALLBACK SoundChannelInstance::FMODChannelCallback(FMOD::Channel* channel, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
{
    AUDIO_MAINTHREAD_CHECK("static FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL *, FMOD_CHANNEL_CALLBACKTYPE, void *, void *)");
    void* data = nullptr;
    CHANNEL_CHECKED(channel->getUserData(&data));
    SoundUserDataGeneric* userData = static_cast<SoundUserDataGeneric*>(data);
    // Anything that is not a voice's own user data is ignored, as is a channel whose user data has
    // been cleared.
    if (!userData || userData->m_Type != GetSoundChannelInstanceUserDataType() || !userData->m_Owner)
        return FMOD_OK;
    if (type != FMOD_CHANNEL_CALLBACKTYPE_END)
        return FMOD_OK;
    // The user data lies inside the voice about to be deleted, so the channel must let go of it
    // first.
    CHANNEL_CHECKED(channel->setUserData(nullptr));
    SoundChannelInstance* voice = static_cast<SoundChannelInstance*>(userData->m_Owner);
    // With the channel forgotten before the delete, whatever the source calls on the voice while
    // the destructor unbinds it can no longer reach the ended channel.
    voice->m_FMODChannel = nullptr;
    VezodDelete(voice, kMemAudio);
    return FMOD_OK;
}
