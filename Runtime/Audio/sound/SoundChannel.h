// A voice: one play of a sound. It buffers every channel parameter until its
// channel of the sound layer exists, applies them in a fixed order when it is
// bound, and destroys itself when the layer ends the channel. Owners hold voices
// through SoundChannel, a weak handle that reads empty once the voice is gone.
// Main thread only.
#pragma once

#include "External/FMOD/fmod.hpp"
#include "Runtime/Audio/sound/SoundManager.h"

class SoundChannelInstance;
class AudioSource;

class SoundChannel : public WeakPtr<SoundChannelInstance>
{
public:
    SoundChannel() {}
    // Builds a handle on a voice's shared block; explicit, so that a raw block pointer never turns
    // into a handle unnoticed.
    explicit SoundChannel(WeakPtr<SoundChannelInstance>::SharedData* data) : WeakPtr<SoundChannelInstance>(data) {}
    SoundChannelInstance* operator->() const;
    // Allocates a voice for the sound and returns a handle to it.
    static SoundChannel Create(const SoundHandle& handle, bool paused);
};

class SoundChannelInstance
{
public:
    // The last values given to the setters, kept up to date after binding too. The flags say which
    // of them still have to reach the channel.
    struct ParameterBuffer
    {
        FMOD_VECTOR pos, vel, orientation;
        float insideconeangle, outsideconeangle, outsidevolume;
        float dopplerlevel, minDist, maxDist, panlevel, spread;
        FMOD_CHANNEL_CALLBACK callback;
        FMOD::ChannelGroup* group;
        // Indexed by delay type, as the high and low words of one value.
        unsigned int delayhi[FMOD_DELAYTYPE_MAX], delaylo[FMOD_DELAYTYPE_MAX];
        float pan;
        // Two separate values with no conversion between them; the dirty flag tells which one is
        // waiting.
        unsigned int position_pcm, position_ms;
        int priority;
        FMOD_REVERB_CHANNELPROPERTIES reverbproperties;
        bool mute, loop;

        // Values that FMOD takes in a single call still have a flag each, and their setters raise
        // those flags together.
        enum Dirty : uint32_t
        {
            kPosition = 1u << 0, kVelocity = 1u << 1, kOrientation = 1u << 2, kConeInside = 1u << 3, kConeOutside = 1u << 4,
            kConeVolume = 1u << 5, kDoppler = 1u << 6, kMinDistance = 1u << 7, kMaxDistance = 1u << 8, kPanLevel = 1u << 9,
            kSpread = 1u << 10, kCallback = 1u << 11, kGroup = 1u << 12, kPan = 1u << 13, kPositionPCM = 1u << 14,
            kPositionMS = 1u << 15, kPriority = 1u << 16, kReverb = 1u << 17, kMute = 1u << 18, kLoop = 1u << 19
        };
        uint32_t dirty;
        uint32_t delayHiDirty, delayLoDirty;  // one bit per delay type
        // A quick way out for Apply. It may be true with no flag left, for instance after Update
        // has sent a late seek; Apply then finds nothing to send.
        bool anyDirty;

        void Apply(FMOD::Channel* channel);
    };

    SoundChannelInstance(const SoundHandle& handle, bool paused);
    virtual ~SoundChannelInstance();

    void SetFMODChannel(FMOD::Channel* channel);
    FMOD::Channel* GetFMODChannel() const { return m_FMODChannel; }
    // Does nothing without a channel, and can be repeated: buffered values are sent once, volume,
    // pitch and pause state every time.
    void ApplyBufferedParameters();

    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel);
    FMOD_RESULT set3DPanLevel(float level);
    FMOD_RESULT set3DMinMaxDistance(float minDistance, float maxDistance);
    FMOD_RESULT set3DSpread(float angle);
    FMOD_RESULT set3DDopplerLevel(float level);
    FMOD_RESULT set3DConeOrientation(FMOD_VECTOR* orientation);
    FMOD_RESULT get3DConeOrientation(FMOD_VECTOR* orientation) const;
    FMOD_RESULT set3DConeSettings(float insideConeAngle, float outsideConeAngle, float outsideVolume);
    FMOD_RESULT setCallback(FMOD_CHANNEL_CALLBACK callback);
    FMOD_RESULT setChannelGroup(FMOD::ChannelGroup* group);
    FMOD_RESULT setDelay(FMOD_DELAYTYPE type, unsigned int hi, unsigned int lo);
    FMOD_RESULT getDelay(FMOD_DELAYTYPE type, unsigned int* hi, unsigned int* lo) const;
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT setPan(float pan);
    FMOD_RESULT setPriority(int priority);
    FMOD_RESULT setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* properties);
    FMOD_RESULT getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties) const;
    FMOD_RESULT SetPositionPCM(unsigned int position);
    FMOD_RESULT SetPositionMS(unsigned int position);
    FMOD_RESULT GetPositionPCM(unsigned int* position) const;
    FMOD_RESULT GetPositionMS(unsigned int* position) const;
    FMOD_RESULT getCurrentSound(FMOD::Sound** sound) const;
    FMOD_RESULT SetLoop(bool loop);
    FMOD_RESULT isPlaying(bool* playing) const;

    // This and the next two push the voice's own members to the channel. After changing one of
    // those members, call the matching function; before binding it is not needed, as binding runs
    // all three.
    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    // On a bound voice this deletes the object before it returns, so the caller must not use the
    // pointer afterwards; a SoundChannel handle can still be tested.
    void Stop();
    void Update();
    static FMOD_RESULT F_CALLBACK FMODChannelCallback(FMOD::Channel* channel, FMOD_CHANNEL_CALLBACKTYPE type, void* data1, void* data2);

    const ParameterBuffer& GetBuffer() const { return m_Buffer; }
    const SoundHandle& GetHandle() const { return m_Handle; }
    bool IsPending() const { return m_PendingNode.IsInList(); }

    ParameterBuffer m_Buffer;
    // FMOD holds the address of this member while the channel is bound.
    SoundUserDataGeneric m_UserData;
    FMOD::Channel* m_FMODChannel;
    SoundHandle m_Handle;
    AudioListNode<SoundChannelInstance> m_InstanceNode;
    AudioListNode<SoundChannelInstance> m_PendingNode;
    // Linked by the constructor if there is a sound manager. The destructor takes the voice out of
    // all three lists, so none is left with a dangling node.
    AudioListNode<SoundChannelInstance> m_ManagerNode;
    float m_SourceVolume;
    float m_OneShotVolume;
    float m_Pitch;
    // The channel's frequency as read at binding, 1.0 until then; m_Pitch is a factor on it.
    float m_BaseFrequency;
    bool m_Paused;
    bool m_StopRequested;
    // Not owned. It is set to null before the source is told to unbind, both in Stop and in the
    // destructor.
    AudioSource* m_AudioSource;
    bool m_IsOneShot;
    // The block shared with the handles; the voice holds one reference and empties the block's
    // pointer when it is destroyed.
    WeakPtr<SoundChannelInstance>::SharedData* m_WeakData;
};
