/*
 * Turns a clip's stored description into an FMOD sound held in m_Sound, and answers queries about
 * it. AwakeFromLoad calls CreateSound, which chooses between a download or movie, a script-made
 * sound and the stored resource; for the last, LoadBaseSound asks ComputeMode for the FMOD flags
 * and the sound manager for a handle. A clip without preloading stays silent until LoadAudioData
 * sets m_AudioDataLoaded, the flag LoadBaseSound checks. With audio disabled the loading and
 * playing calls return early, with a result that differs from call to call.
 */
#include "Runtime/Audio/AudioClip.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Video/MoviePlayback.h"
#include "Runtime/Audio/Video/MovieTexture.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Files/WebStreams/WWW.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/TransferCoreTypes.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(SampleClip, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_CLASS(AudioClip, kObjectClassFlagsNone)

void RegisterClass_SampleClip()
{
    RegisterInitializeClassCallback(kSampleClipClassID, &SampleClip::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_AudioClip()
{
    RegisterInitializeClassCallback(kAudioClipClassID, &AudioClip::RegisterClass, nullptr, nullptr, nullptr);
}

namespace
{
// The clip's resource in its stored form: the three fields with meta flag 0x1.
struct StoredResource
{
    // A reference, so reading fills the clip's own m_Resource and nothing has to be copied back.
    StreamedResource& resource;
    // The stored type carries this name rather than that of the wrapper.
    static const char* GetTypeString() { return "StreamedResource"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        const TransferMetaFlags flags = static_cast<TransferMetaFlags>(StreamedResource::kFieldMetaFlags);
        transfer.Transfer(resource.m_Source, "m_Source", flags);
        transfer.Transfer(resource.m_Offset, "m_Offset", flags);
        transfer.Transfer(resource.m_Size, "m_Size", flags);
    }
};
}

bool IsAudioDisabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager == nullptr || manager->IsAudioDisabled();
}

SampleClip::SampleClip(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_Frequency(0), m_Channels(0), m_BitsPerSample(0), m_IsTrackerFormat(false), m_Length(0.0f), m_LoadType(0),
      m_SubsoundIndex(0), m_PreloadAudioData(true), m_LoadInBackground(false), m_Legacy3D(false), m_CompressionFormat(0),
      m_AudioDataLoaded(false)
{
}

SampleClip::~SampleClip() {}

void SampleClip::MainThreadCleanup()
{
    Super::MainThreadCleanup();
}

template<class TransferFunction>
void SampleClip::Transfer(TransferFunction& transfer)
{
    // Adds no field of its own: AudioClip::Transfer handles the description fields declared in
    // this base.
    Super::Transfer(transfer);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(SampleClip)

int SampleClip::GetLoadState() const
{
    if (IsAudioDisabled())
        return 0;
    return m_Sound.GetLoadState();
}

bool SampleClip::ComputeMode(FMOD_MODE& mode, uint32_t& flags) const
{
    bool hardware = m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8;
    mode = FMOD_LOOP_NORMAL | FMOD_3D | (hardware ? FMOD_HARDWARE : FMOD_SOFTWARE);
    flags = 0;
    // The tracker case comes first, so a tracker clip does not get FMOD_NONBLOCKING even when
    // background loading is set. LoadBaseSound reports that combination.
    if (m_IsTrackerFormat)
    {
        mode |= FMOD_ACCURATETIME;
        flags = m_LoadType == kCompressedInMemory ? 2 : 0;
    }
    else if (m_LoadInBackground)
        mode |= FMOD_NONBLOCKING;
    // Only this copy is adjusted; the stored load type stays. A compressed 6-channel clip set to
    // compressed in memory is streamed instead, and a stereo clip of 0.3 s set to streaming
    // becomes a compressed sample. At exactly 0.5 s it still streams.
    int loadType = m_LoadType;
    if (m_Channels >= 3)
    {
        if (m_CompressionFormat != 0 && loadType == kCompressedInMemory)
            loadType = kStreaming;
    }
    else if (m_Length < 0.5f && loadType == kStreaming)
        loadType = kCompressedInMemory;
    switch (loadType)
    {
    case kDecompressOnLoad: mode |= FMOD_CREATESAMPLE; break;
    case kCompressedInMemory: mode |= FMOD_CREATECOMPRESSEDSAMPLE; break;
    case kStreaming: mode |= FMOD_CREATESTREAM; flags = 2; break;
    // Mode and flags are already partly written here, so the caller must not use them after false.
    default: return false;
    }
    return true;
}

void SampleClip::LoadBaseSound()
{
    // Each early return leaves m_Sound as it was, so a caller that wants a fresh sound must
    // release the old one first.
    if (IsAudioDisabled() || (!m_PreloadAudioData && !m_AudioDataLoaded) || m_Resource.m_Source.empty())
        return;
    // This only reports; the load goes on and blocks.
    if (m_IsTrackerFormat && m_LoadInBackground)
        ErrorString("At present background loading of tracked music files is not supported and will therefore block the system. Consider changing the load type of the AudioClip such that it is loaded when the scene is initialized.");
    FMOD_MODE mode;
    uint32_t flags;
    if (!ComputeMode(mode, flags))
        return;
    SoundManager* manager = GetSoundManager();
    if (!manager)
        return;
    m_Sound = manager->GetHandle(m_Resource, m_SubsoundIndex, mode, flags, this, false);
}

bool SampleClip::LoadAudioData()
{
    if (IsAudioDisabled())
        return true;
    if (m_AudioDataLoaded || m_PreloadAudioData)
        return false;
    // Must be set before the call below, since LoadBaseSound refuses a clip without preloading
    // while the flag is false. The true returned afterwards means the load was requested, not that
    // it succeeded.
    m_AudioDataLoaded = true;
    LoadBaseSound();
    return true;
}

bool SampleClip::UnloadAudioData()
{
    if (IsAudioDisabled())
        return true;
    if (m_PreloadAudioData)
    {
        ErrorString("Currently only clips that are not pre-loaded can be unloaded via UnloadAudioData().");
        return false;
    }
    if (!m_AudioDataLoaded)
        return false;
    int state = m_Sound.GetLoadState();
    // Only a warning: a sound still loading is unloaded all the same.
    if (m_Sound.IsValid() && state != SoundHandleAPI::kLoadStateLoaded && state != SoundHandleAPI::kLoadStateFailed)
        WarningString("Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, some scripts may be doing too many dynamic load/unload operations which will negatively affect performance.");
    // With the flag cleared, AllocateChannel cannot bring the sound back until LoadAudioData is
    // called again.
    m_AudioDataLoaded = false;
    // The instance is reached through the handle, so this has to run before the Release below.
    if (SoundManager* manager = GetSoundManager())
        if (SoundHandle::Instance* instance = m_Sound.GetInstance())
            manager->DynamicUnload(instance);
    m_Sound.Release();
    return true;
}

SoundChannel SampleClip::AllocateChannel(bool paused, uint64_t startTime)
{
    if (IsAudioDisabled())
        return SoundChannel();
    // Loads again a sound that was released, for example by Cleanup. A clip without preloading
    // still needs LoadAudioData first.
    if (!m_Sound.IsValid())
        LoadBaseSound();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    if (channel.IsValid() && startTime != 0)
    {
        // The 64-bit DSP clock goes in as high and low halves: 0x100000002 gives 1 and 2. A start
        // time of zero sets no delay, and a failure is logged but the channel is still returned.
        FMOD_RESULT result = channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, unsigned(startTime >> 32), unsigned(startTime));
        if (result != FMOD_OK)
            LogFMODCallFailure(result, "Runtime/Audio/AudioClip", 151,
                               "channel->setDelay (FMOD_DELAYTYPE_DSPCLOCK_START, Vezod_HiWord(startTime), Vezod_LoWord(startTime))");
    }
    return channel;
}

AudioClip::AudioClip(MemLabelId label, ObjectCreationMode mode) : Super(label, mode) {}

AudioClip::~AudioClip()
{
    if (m_LegacyData != nullptr)
    {
        // MainThreadCleanup clears this pointer after its own Release, so the download is not
        // released twice.
        if (m_LegacyData->m_StreamData != nullptr)
            m_LegacyData->m_StreamData->Release();
        VEZOD_DELETE(m_LegacyData, kMemAudio);
    }
}

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout, so moving one changes how existing data is
    // read. Align follows the bools to bring the next field back to an aligned position.
    Super::Transfer(transfer);
    transfer.Transfer(m_LoadType, "m_LoadType");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
    transfer.Align();
    transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
    transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
    transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
    transfer.Transfer(m_Legacy3D, "m_Legacy3D");
    transfer.Align();
    StoredResource resource{m_Resource};
    transfer.Transfer(resource, "m_Resource");
    transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
    transfer.Align();
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

void AudioClip::MainThreadCleanup()
{
    // The sound goes first, as it may draw its data from the download or movie unlinked below.
    m_Sound.Release();
    if (m_LegacyData != nullptr)
    {
        if (WWW* www = m_LegacyData->m_StreamData)
        {
            // The back link is cleared while the clip still holds its reference; after Release the
            // download may be gone.
            www->SetAudioClip(nullptr);
            www->Release();
            m_LegacyData->m_StreamData = nullptr;
        }
        if (MoviePlayback* movie = m_LegacyData->m_MoviePlayback)
        {
            // The movie may have been given another clip since, and that link must stay.
            if (movie->GetMovieAudioClip() == this)
                movie->SetMovieAudioClip(nullptr);
            m_LegacyData->m_MoviePlayback = nullptr;
        }
    }
    Super::MainThreadCleanup();
}

void AudioClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & 0x20) || IsAudioDisabled())
        return;
    // CreateSound can return m_Sound itself. Without this release, a LoadBaseSound that leaves
    // early would hand back the old sound as if it were new.
    m_Sound.Release();
    m_Sound = CreateSound();
    // A movie whose asset awoke before this clip was read links it only now.
    MovieTexture::LinkClipAwakenedLate(*this);
}

SoundHandle AudioClip::CreateSound()
{
    if (IsAudioDisabled())
        return SoundHandle();
    // An external stream wins over a script-made sound when both flags are set.
    if (m_LegacyData != nullptr && m_LegacyData->m_ExternalStream)
        return CreateLegacySound();
    if (m_LegacyData != nullptr && m_LegacyData->m_UserGenerated)
        return CreateUserGeneratedSound();
    LoadBaseSound();
    return m_Sound;
}

void AudioClip::InitWSound(FMOD::Sound* sound)
{
    // The old sound is dropped even when the new one is null, which leaves the clip empty but with
    // its former format and length.
    m_Sound.Release();
    SoundManager* manager = GetSoundManager();
    if (sound == nullptr || manager == nullptr)
        return;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    int channels = 0, bits = 0;
    float frequency = 0.0f;
    unsigned frames = 0;
    sound->getFormat(nullptr, &format, &channels, &bits);
    sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
    sound->getLength(&frames, FMOD_TIMEUNIT_PCM);
    m_Channels = channels;
    m_BitsPerSample = bits;
    m_Frequency = int(frequency);
    // 22050 frames at 44100 Hz give 0.5 s. A rate of zero gives length 0 instead of a division by
    // zero.
    m_Length = m_Frequency > 0 ? float(double(frames) / double(m_Frequency)) : 0.0f;
    m_AudioDataLoaded = true;
    m_Sound = manager->GetHandleFromFMODSound(sound, 0, this);
}

bool AudioClip::ReadyToPlay()
{
    if (IsAudioDisabled())
        return false;
    if (m_LegacyData != nullptr)
    {
        LegacyData& legacy = *m_LegacyData;
        // Nothing to wait for: no download or movie, a script-made sound, or a sound already
        // opened (state 0).
        if ((legacy.m_StreamData == nullptr && legacy.m_MoviePlayback == nullptr) || legacy.m_UserGenerated || legacy.m_OpenState == 0)
            return true;
        // Until the sound opens, each call releases it and tries again, so polling this method
        // does real work.
        m_Sound.Release();
        m_Sound = CreateSound();
        legacy.m_OpenState = m_Sound.IsValid() ? 0 : 3;
        return m_Sound.IsValid();
    }
    return m_Sound.IsValid() && m_Sound.GetLoadState() == SoundHandleAPI::kLoadStateLoaded;
}

bool AudioClip::Reload()
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    return persistent && persistent->ReloadFromDisk(*this);
}

void AudioClip::Cleanup()
{
    m_Sound.Release();
}

// Whole milliseconds, cut rather than rounded: 1.2345 s gives 1234.
int AudioClip::GetLength() const { return int(m_Length * 1000.0f); }
float AudioClip::GetLengthSecPublic() const { return m_Length; }
int AudioClip::GetSampleCount() const
{
    // A clip made by a script knows its length in frames; its length in
    // seconds would round.
    if (m_LegacyData != nullptr && m_LegacyData->m_UserGenerated)
        return int(m_LegacyData->m_UserLengthSamples);
    // 44100 Hz for 0.5 s gives 22050. The product is a float, so above 16777216 not every frame
    // count can be represented.
    return int(float(m_Frequency) * m_Length);
}
int AudioClip::GetChannelCount() const { return m_Channels; }
int AudioClip::GetFrequencyPublic() const { return m_Frequency; }
int AudioClip::GetBitsPerSample() const { return m_BitsPerSample; }
int AudioClip::GetBitRate() const { return m_BitsPerSample * m_Frequency; }

bool AudioClip::GetData(float* data, unsigned int frames, unsigned int offset) const
{
    if (IsAudioDisabled())
        return false;
    // Calling the operator by name yields the plain pointer, which can be tested for null before
    // use.
    SoundHandleAPI* sound = m_Sound.operator->();
    return sound && sound->GetData(data, frames, offset);
}

bool AudioClip::SetData(const float* data, unsigned int frames, unsigned int offset)
{
    if (IsAudioDisabled())
        return false;
    SoundHandleAPI* sound = m_Sound.operator->();
    return sound && sound->SetData(data, frames, offset);
}
