/*
 * Opens FMOD sounds, hands them out through weak handles, starts voices on them and destroys them
 * once nothing needs them. A sound instance sits in one of three lists: loading, settled or
 * disposed. SoundManager::Update is the pump: it updates the voices, advances pending loads,
 * starts voices that waited for them, and destroys disposed instances. Handles do not own an
 * instance; they share its weak data, and the release of the last handle queues a settled instance
 * for disposal. Work is meant for the main thread, and loops that could hang carry a watchdog.
 */
#include "Runtime/Audio/sound/SoundManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Platform/Linux/SystemInfo/TimeSinceStartup.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Core/Logging/Debugger.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Threads/Thread.h"

#include <csignal>

// These strings are hashed into the type tags below, so a changed character changes the tag. The
// two texts must stay different for the tags to tell sounds and channels apart.
const char* const kSoundChannelInstanceUserDataString =
    "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";
const char* const kSoundInstanceUserDataString =
    "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";

namespace
{
const char* const kManagerFile = "Runtime/Audio/sound/SoundManager";

// Hashes the characters without the terminating zero, so the tag depends on the text alone and not
// on its address.
uint32_t TagOf(const char* text)
{
    return CRCDone(CRCFeed(CRCBegin(), text, std::strlen(text)));
}

// The clip's instance ID as the context of a log entry, when the clip is known.
int ContextOf(const SampleClip* clip)
{
    return clip ? clip->GetInstanceID() : 0;
}

// __FILE__ and __LINE__ expand here, so each entry logged this way carries this helper's position;
// the message and the context have to identify the case.
void LogWithContext(const std::string& text, int mode, int context)
{
    DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, mode, context);
}
}

uint32_t GetSoundChannelInstanceUserDataType()
{
    // Computed on the first call and then kept, so the text is hashed once per process.
    static const uint32_t tag = TagOf(kSoundChannelInstanceUserDataString);
    return tag;
}

uint32_t GetSoundInstanceUserDataType()
{
    static const uint32_t tag = TagOf(kSoundInstanceUserDataString);
    return tag;
}

// Reports a call from the wrong thread but does not stop it: without a debugger the caller simply
// carries on after the error is logged.
void __audio_mainthread_check_internal(const char* function)
{
    if (CurrentThread::IsMainThread())
        return;
    ErrorString(Format("Function %s may only be called from main thread!", function).c_str());
    // The trap is raised only under a debugger, because the default action of SIGTRAP would end
    // the process.
    if (IsDebuggerPresent())
        std::raise(SIGTRAP);
}

// The clock starts at construction, so a watchdog belongs directly before the loop it guards.
SoundManagerWatchDog::SoundManagerWatchDog() : m_Start(GetTimeSinceStartup()) {}

// The limit covers the whole loop and not a single pass: a loop of 2000 passes at 10 ms each would
// run for 20 seconds and be ended after 15.
void SoundManagerWatchDog::Update(const char* file, int line)
{
    if (GetTimeSinceStartup() - m_Start > 15.0)
    {
        std::string text = Format("Stuck in loop at %s line %d", file, line);
        printf_console("%s\n", text.c_str());
        ErrorString(text.c_str());
        // _Exit ends the process without running destructors or exit handlers, which could
        // otherwise enter the same stuck state again.
        std::_Exit(1);
    }
}

// Returns null when there is no audio manager, so callers have to test the result.
SoundManager* GetSoundManager()
{
    AUDIO_MAINTHREAD_CHECK("SoundManager *GetSoundManager()");
    AudioManager* manager = GetAudioManagerPtr();
    return manager ? manager->GetSoundManager() : nullptr;
}

// ---------------------------------------------------------------------------
// Handles

SoundHandleAPI::LoadState SoundHandleAPI::GetLoadState() const
{
    AUDIO_MAINTHREAD_CHECK("SoundHandleAPI::LoadState SoundHandleAPI::GetLoadState() const");
    return static_cast<const SoundHandle::Instance*>(this)->m_LoadState;
}

// Returns the raw pointer whatever the load state is. It is null while the container is still
// opening, and during kLoadStateLoadingSubSound it can name a sub-sound that is not ready yet.
FMOD::Sound* SoundHandleAPI::GetFMODSound() const
{
    return static_cast<const SoundHandle::Instance*>(this)->m_Sound;
}

namespace
{
// The downcast relies on each SoundHandleAPI being the base part of a SoundHandle::Instance; an
// API object made in another way would be read as the wrong type.
const SoundHandle::Instance& InstanceOf(const SoundHandleAPI* api)
{
    return *static_cast<const SoundHandle::Instance*>(api);
}

// The decoded formats whose samples scripts read and write; every other one
// (PCM32 among them) counts as compressed.
bool IsAccessibleFormat(FMOD_SOUND_FORMAT format)
{
    return format == FMOD_SOUND_FORMAT_PCM8 || format == FMOD_SOUND_FORMAT_PCM16 || format == FMOD_SOUND_FORMAT_PCM24 ||
           format == FMOD_SOUND_FORMAT_PCMFLOAT;
}

// Prefers the resolved clip and falls back to the stored instance ID, so a log entry still has a
// context when no clip pointer is held.
int ClipContext(const SoundHandle::Instance& instance)
{
    return instance.m_PreResolvedSampleClip ? instance.m_PreResolvedSampleClip->GetInstanceID() : instance.m_SampleClip;
}

std::string ClipName(const SoundHandle::Instance& instance)
{
    return instance.m_PreResolvedSampleClip ? instance.m_PreResolvedSampleClip->GetName() : std::string();
}

// Float to stored: x times 128 or 32768 truncated towards zero, the low bits
// kept (so 1.0 in 16 bits wraps to -32768), floats copied; 24-bit samples are
// written as the inverse of their read rule, times 8388608.
int64_t ScaledSample(float value, double scale)
{
    // A script's NaN or 1e30 is not a number the conversion may see.
    double scaled = double(value) * scale;
    // Only NaN compares unequal to itself; it is stored as silence.
    if (!(scaled == scaled))
        return 0;
    // The bounds lie just inside the 64-bit range of about 9.22e18, so the conversion is defined
    // for infinities too. The callers then keep only the low 8, 16 or 24 bits.
    return int64_t(std::max(-9.0e18, std::min(scaled, 9.0e18)));
}

// Writes one sample of one channel. For 0.5 the stored values are 64 in 8 bits, 16384 in 16 bits
// and 4194304 in 24 bits. The memcpy calls avoid assuming that out is aligned.
void WriteSample(FMOD_SOUND_FORMAT format, float value, uint8_t* out)
{
    switch (format)
    {
    case FMOD_SOUND_FORMAT_PCM8: out[0] = uint8_t(ScaledSample(value, 128.0)); break;
    case FMOD_SOUND_FORMAT_PCM16:
    {
        uint16_t v = uint16_t(ScaledSample(value, 32768.0));
        std::memcpy(out, &v, 2);
        break;
    }
    case FMOD_SOUND_FORMAT_PCM24:
    {
        // The three bytes go out lowest first: 0.5 gives 0x400000, stored as 00 00 40.
        uint32_t v = uint32_t(ScaledSample(value, 8388608.0));
        out[0] = uint8_t(v);
        out[1] = uint8_t(v >> 8);
        out[2] = uint8_t(v >> 16);
        break;
    }
    default: std::memcpy(out, &value, 4); break;
    }
}

// The factors are 1/128, 1/32768 and 1/8388608, the reverse of the scales in WriteSample. An 8-bit
// byte of 0xC0 is -64 and reads as -0.5.
float ReadSample(FMOD_SOUND_FORMAT format, const uint8_t* in)
{
    switch (format)
    {
    case FMOD_SOUND_FORMAT_PCM8: return float(int8_t(in[0])) * 0.0078125f;
    case FMOD_SOUND_FORMAT_PCM16:
    {
        int16_t v;
        std::memcpy(&v, in, 2);
        return float(v) * 0.000030517578125f;
    }
    case FMOD_SOUND_FORMAT_PCM24:
    {
        // The three bytes are placed in the top of the word so that the shift back by 8 copies the
        // sign down. Bytes 00 00 C0 become 0xC0000000, then -4194304, which reads as -0.5.
        int32_t v = int32_t(uint32_t(in[0]) << 8 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 24) >> 8;
        return float(v) * 0.00000011920928955078125f;
    }
    default:
    {
        float v;
        std::memcpy(&v, in, 4);
        return v;
    }
    }
}

// The held format of a sample scripts may read or write, with its channels,
// bits and length in frames; false, with the refusal logged, for any other.
bool AccessibleSample(FMOD::Sound* sound, const char* refusal, int context, FMOD_SOUND_FORMAT& format, int& channels, int& bits, unsigned int& length)
{
    FMOD_CHECKED(kManagerFile, sound->getFormat(nullptr, &format, &channels, &bits));
    // A channel count of zero is refused along with the format, since the byte counts derived from
    // it would be meaningless.
    if (!IsAccessibleFormat(format) || channels <= 0)
    {
        LogWithContext(refusal, kError, context);
        return false;
    }
    FMOD_CHECKED(kManagerFile, sound->getLength(&length, FMOD_TIMEUNIT_PCM));
    return true;
}

// A range of frames locked in the decoded sample, in the two regions the
// lock gives when it wraps past the end.
struct LockedFrames
{
    FMOD::Sound* sound = nullptr;
    void* first = nullptr;
    void* second = nullptr;
    unsigned int firstBytes = 0, secondBytes = 0;
    uint64_t lengthBytes = 0;
    size_t sampleBytes = 0;
    // Never more samples than the caller's count, whatever the regions hold.
    size_t firstSamples = 0, secondSamples = 0;

    bool Lock(FMOD::Sound* locked, int channels, int bits, unsigned int frames, unsigned int offset)
    {
        sound = locked;
        // Byte counts in 64 bits: the script's counts times channels times
        // bytes pass 32 bits long before the sample's size does.
        sampleBytes = size_t(bits / 8);
        // Offset and length arrive in frames and FMOD locks bytes. For 16-bit stereo an offset of
        // 100 frames is 100 * 2 * 2 = 400 bytes.
        uint64_t offsetBytes = uint64_t(offset) * uint64_t(channels) * sampleBytes;
        lengthBytes = uint64_t(frames) * uint64_t(channels) * sampleBytes;
        // FMOD's lock takes 32-bit byte counts, so a larger value is refused here instead of being
        // cut to its low bits.
        if (offsetBytes > 0xFFFFFFFFu || lengthBytes > 0xFFFFFFFFu)
            return false;
        FMOD_RESULT result = sound->lock(unsigned(offsetBytes), unsigned(lengthBytes), &first, &second, &firstBytes, &secondBytes);
        if (result != FMOD_OK)
        {
            LogFMODCallFailure(result, kManagerFile, __LINE__, "sound->lock(offsetBytes, lengthBytes, &ptr1, &ptr2, &len1, &len2)");
            // Cleared so that the destructor does not unlock a range FMOD refused to lock.
            sound = nullptr;
            return false;
        }
        // Samples here are single-channel values. With 10 frames of 16-bit stereo wanted is 20;
        // regions of 24 and 16 bytes then give 12 samples in the first and 8 in the second.
        size_t wanted = size_t(lengthBytes / sampleBytes);
        firstSamples = std::min(size_t(firstBytes / sampleBytes), wanted);
        secondSamples = std::min(size_t(secondBytes / sampleBytes), wanted - firstSamples);
        return true;
    }
    // Maps one running index onto both regions. With 12 samples in the first, index 11 is its last
    // and index 12 the start of the second. The index is not checked and must stay below
    // firstSamples + secondSamples.
    uint8_t* At(size_t sample) const
    {
        return sample < firstSamples ? static_cast<uint8_t*>(first) + sample * sampleBytes
                                     : static_cast<uint8_t*>(second) + (sample - firstSamples) * sampleBytes;
    }
    // Unlocking needs the same pointers and byte counts that the lock returned, which is why they
    // are kept as fields. The sample pointers are invalid once this has run.
    ~LockedFrames()
    {
        if (sound)
            FMOD_CHECKED(kManagerFile, sound->unlock(first, second, firstBytes, secondBytes));
    }
};
}

// Length in frames, not in single-channel samples. Zero also stands for a sound that is not
// loaded, so a caller who must tell the two apart has to ask for the load state.
unsigned int SoundHandleAPI::GetLengthPCM() const
{
    AUDIO_MAINTHREAD_CHECK("unsigned int SoundHandleAPI::GetLengthPCM() const");
    const SoundHandle::Instance& instance = InstanceOf(this);
    unsigned int length = 0;
    if (instance.m_LoadState == kLoadStateLoaded && instance.m_Sound)
        FMOD_CHECKED(kManagerFile, instance.m_Sound->getLength(&length, FMOD_TIMEUNIT_PCM));
    return length;
}

// Follows the same rule as GetLengthPCM: a sound that has not reached kLoadStateLoaded reports 0
// and FMOD is not asked.
float SoundHandleAPI::GetLengthMS() const
{
    const SoundHandle::Instance& instance = InstanceOf(this);
    unsigned int length = 0;
    if (instance.m_LoadState == kLoadStateLoaded && instance.m_Sound)
        FMOD_CHECKED(kManagerFile, instance.m_Sound->getLength(&length, FMOD_TIMEUNIT_MS));
    return float(length);
}

int SoundHandleAPI::GetNumChannels() const
{
    const SoundHandle::Instance& instance = InstanceOf(this);
    int channels = 0;
    if (instance.m_LoadState == kLoadStateLoaded && instance.m_Sound)
        FMOD_CHECKED(kManagerFile, instance.m_Sound->getFormat(nullptr, nullptr, &channels, nullptr));
    return channels;
}

int SoundHandleAPI::GetBitsPerSample() const
{
    const SoundHandle::Instance& instance = InstanceOf(this);
    int bits = 0;
    if (instance.m_LoadState == kLoadStateLoaded && instance.m_Sound)
        FMOD_CHECKED(kManagerFile, instance.m_Sound->getFormat(nullptr, nullptr, nullptr, &bits));
    return bits;
}

// Reads the default playback rate stored with the sound, not the rate of a voice that is playing
// it.
float SoundHandleAPI::GetFrequency() const
{
    const SoundHandle::Instance& instance = InstanceOf(this);
    float frequency = 0.0f;
    if (instance.m_LoadState == kLoadStateLoaded && instance.m_Sound)
        FMOD_CHECKED(kManagerFile, instance.m_Sound->getDefaults(&frequency, nullptr, nullptr, nullptr));
    return frequency;
}

// Unlike the getters above it does not look at the load state, and a failing FMOD call is turned
// into 0 without a log entry.
int SoundHandleAPI::GetMusicChannelCount() const
{
    const SoundHandle::Instance& instance = InstanceOf(this);
    int channels = 0;
    if (instance.m_Sound && instance.m_Sound->getMusicNumChannels(&channels) != FMOD_OK)
        channels = 0;
    return channels;
}

// Adds the size of the instance object to what FMOD reports for its sound. With wholeRing the sum
// covers the instances that were created for overlapping plays as well.
unsigned int SoundHandleAPI::GetMemoryInfo(bool wholeRing) const
{
    auto one = [](const SoundHandle::Instance& instance) {
        unsigned int bytes = unsigned(sizeof(SoundHandle::Instance));
        // The container is measured when one is held; otherwise the sound stands alone and is
        // measured itself.
        FMOD::Sound* sound = instance.m_FSB ? instance.m_FSB : instance.m_Sound;
        unsigned int used = 0;
        if (instance.m_LoadState == kLoadStateLoaded && sound)
            FMOD_CHECKED(kManagerFile, sound->getMemoryInfo(FMOD_MEMORY_ALL, 0, &used, nullptr));
        return bytes + used;
    };
    const SoundHandle::Instance& start = InstanceOf(this);
    unsigned int total = one(start);
    if (!wholeRing)
        return total;
    SoundManagerWatchDog watchdog;
    // The ring is circular, so the walk ends when it is back at the start. An instance on its own
    // links to itself and the loop body does not run.
    for (const SoundHandle::Instance* at = start.m_NextInstance; at != &start; at = at->m_NextInstance)
    {
        SOUND_WATCHDOG_UPDATE(watchdog);
        total += one(*at);
    }
    return total;
}

// Takes interleaved floats, so data must hold frames times channels values. Streams, shared sounds
// and formats outside IsAccessibleFormat are refused with a logged error, and false means that
// nothing was written.
bool SoundHandleAPI::SetData(const float* data, unsigned int frames, unsigned int offset)
{
    AUDIO_MAINTHREAD_CHECK("bool SoundHandleAPI::SetData(const float *, unsigned int, unsigned int)");
    const SoundHandle::Instance& instance = InstanceOf(this);
    FMOD::Sound* sound = instance.m_Sound;
    if (!sound)
        return false;
    int context = ClipContext(instance);
    if (instance.m_Mode & FMOD_CREATESTREAM)
    {
        LogWithContext("Cannot set data on streamed samples. If the AudioClip was created via AudioClip.Create and no PCM read callback was provided, "
                       "the 'stream' argument must be false. For a disk-based AudioClip changing the load type to DecompressOnLoad on the AudioClip "
                       "will allow modification of the data.",
                       kError, context);
        return false;
    }
    // GetHandle can give a shared instance to several users, so a write would change the sound for
    // all of them.
    if (instance.m_SoundFlags & kSoundFlagShared)
    {
        LogWithContext("Cannot set data on shared sample", kError, context);
        return false;
    }
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    int channels = 0, bits = 0;
    unsigned int length = 0;
    if (!AccessibleSample(sound, "Cannot set data on compressed samples. Changing the load type to DecompressOnLoad on the AudioClip will fix this.",
                          context, format, channels, bits, length))
        return false;
    // Both counts are in frames: 1200 frames offered to a clip of 1000 are cut to 1000 and the
    // warning reports 200.
    if (frames > length)
    {
        WarningString(Format("Data too long to fit the audioclip: %s. %i sample(s) discarded", ClipName(instance).c_str(), int(frames - length)).c_str());
        frames = length;
    }
    LockedFrames locked;
    if (!locked.Lock(sound, channels, bits, frames, offset))
        return false;
    // The index runs over single-channel samples, in step with the interleaved input, and crosses
    // from the first region to the second inside At.
    for (size_t i = 0; i < locked.firstSamples + locked.secondSamples; ++i)
        WriteSample(format, data[i], locked.At(i));
    return true;
}

// The read side of SetData, with the same needs: data must have room for frames times channels
// floats. Shared sounds are allowed here because reading leaves them unchanged.
bool SoundHandleAPI::GetData(float* data, unsigned int frames, unsigned int offset) const
{
    AUDIO_MAINTHREAD_CHECK("bool SoundHandleAPI::GetData(float *, unsigned int, unsigned int) const");
    const SoundHandle::Instance& instance = InstanceOf(this);
    FMOD::Sound* sound = instance.m_Sound;
    if (!sound)
        return false;
    int context = ClipContext(instance);
    if (instance.m_Mode & FMOD_CREATESTREAM)
    {
        LogWithContext("Cannot get data from streamed samples. If the AudioClip was created via AudioClip.Create and no PCM read callback was "
                       "provided, the 'stream' argument must be false. For a disk-based AudioClip changing the load type to DecompressOnLoad on the "
                       "AudioClip will allow modification of the data.",
                       kError, context);
        return false;
    }
    // These are filled by AccessibleSample, which also logs the refusal when the samples cannot be
    // read directly.
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    int channels = 0, bits = 0;
    unsigned int length = 0;
    if (!AccessibleSample(sound, "Cannot get data on compressed samples. Changing the load type to DecompressOnLoad on the AudioClip will fix this.",
                          context, format, channels, bits, length))
        return false;
    if (frames > length)
    {
        WarningString(Format("Data longer than the AudioClip: %s. %i sample(s) copied", ClipName(instance).c_str(), int(length)).c_str());
        frames = length;
    }
    LockedFrames locked;
    if (!locked.Lock(sound, channels, bits, frames, offset))
        return false;
    uint64_t held = uint64_t(locked.firstBytes) + locked.secondBytes;
    if (locked.second && held > locked.lengthBytes)
        WarningString(Format("Array can not hold the number of samples (%d)", int(held - locked.lengthBytes)).c_str());
    else
    {
        for (size_t i = 0; i < locked.firstSamples + locked.secondSamples; ++i)
            data[i] = ReadSample(format, locked.At(i));
    }
    return true;
}

// A handle that is empty or whose instance is gone reports kLoadStateNone, so this can be called
// without testing the handle first.
SoundHandleAPI::LoadState SoundHandle::GetLoadState() const
{
    SoundHandleAPI* api = operator->();
    return api ? api->GetLoadState() : SoundHandleAPI::kLoadStateNone;
}

// A null instance and one whose weak data was already dropped by Dispose both give an empty
// handle.
SoundHandle::SoundHandle(Instance* instance) : m_Ptr(instance ? instance->m_WeakData : nullptr) {}

// The old instance is released only after m_Ptr has changed, because ReleaseIfNotReferenced counts
// the remaining references and this handle must no longer be among them. Assigning a handle to the
// same instance releases nothing.
SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    Instance* previous = m_Ptr.GetRaw();
    m_Ptr = other.m_Ptr;
    if (previous && previous != m_Ptr.GetRaw())
        ReleaseInstance(previous);
    return *this;
}

// The reference is dropped before the release test for the same reason as in the assignment;
// otherwise the last handle would still count itself and the sound would not be queued.
SoundHandle::~SoundHandle()
{
    Instance* previous = m_Ptr.GetRaw();
    m_Ptr = WeakPtr<Instance>();
    if (previous)
        ReleaseInstance(previous);
}

void SoundHandle::ReleaseInstance(Instance* previous)
{
    AUDIO_MAINTHREAD_CHECK("void SoundHandle::ReleaseInstance(SoundHandle::Instance *)");
    previous->ReleaseIfNotReferenced();
}

// Goes through the assignment, so an explicit release follows the same path as replacing the
// handle. The handle is empty afterwards.
void SoundHandle::Release()
{
    *this = SoundHandle();
}

// Returns null when the handle is empty or the instance is gone, so callers have to check before
// using the arrow on a handle that may have expired.
SoundHandleAPI* SoundHandle::operator->() const
{
    AUDIO_MAINTHREAD_CHECK("SoundHandleAPI *SoundHandle::operator->() const");
    return m_Ptr.GetRaw();
}

// Passes the handle itself on by reference, because the instance may redirect it to a newly
// created one. An empty result means that no voice was made.
SoundChannel SoundHandle::CreateChannel(bool paused)
{
    Instance* instance = m_Ptr.GetRaw();
    if (!instance || instance->m_LoadState == SoundHandleAPI::kLoadStateFailed)
        return SoundChannel();
    return instance->CreateChannel(*this, paused);
}

// Starts as a ring of one, linked to itself, so ring operations need no null checks. The weak data
// created here holds one reference for the instance itself, which is the count
// ReleaseIfNotReferenced compares with.
SoundHandle::Instance::Instance(SoundManager& manager)
    : m_Manager(manager), m_Node(this), m_SubSoundIndex(-1), m_FSB(nullptr), m_Sound(nullptr), m_LoadState(kLoadStateNone), m_Mode(0),
      m_SampleClip(0), m_PreResolvedSampleClip(nullptr), m_SoundFlags(0), m_PrevInstance(this), m_NextInstance(this), m_Disposed(false),
      m_WeakData(WeakPtr<Instance>::CreateSharedData(this))
{
    // FMOD is given the address of m_UserData, so the block has to live as long as the sound does.
    // The tag tells a reader which kind of owner the pointer leads to.
    m_UserData.m_Type = GetSoundInstanceUserDataType();
    m_UserData.m_Owner = this;
    m_UserData.m_TypeString = kSoundInstanceUserDataString;
}

// Ends the voices first, then empties the handles, and releases the FMOD sound last, so that no
// voice is left playing a released sound.
SoundHandle::Instance::~Instance()
{
    // Voices that never started are freed here; the others end their channel, whose
    // end callback (issued inside stop) destroys them and unlinks them.
    SoundManagerWatchDog watchdog;
    while (AudioListNode<SoundChannelInstance>* node = m_ChannelInstances.First())
    {
        SOUND_WATCHDOG_UPDATE(watchdog);
        SoundChannelInstance* voice = node->GetData();
        if (voice->m_StopRequested || voice->m_FMODChannel == nullptr)
            VezodDelete(voice, kMemAudio);
        else
        {
            voice->Stop();
            // The end callback destroyed the voice (and its node) inside Stop; a voice
            // still first in the list was not reached by it.
            if (m_ChannelInstances.First() == node)
                VezodDelete(voice, kMemAudio);
        }
    }
    // Handles may outlive the instance. Clearing m_Raw makes them read null, and only then does
    // the instance give up its own reference.
    if (m_WeakData)
    {
        m_WeakData->m_Raw = nullptr;
        m_WeakData->Release();
        m_WeakData = nullptr;
    }
    LeaveRing();
    // Sub-sounds belong to their container and go with it, so m_Sound is released only when no
    // container is held. Releasing both would free the sub-sound twice.
    if (m_FSB)
        FMOD_CHECKED(kManagerFile, m_FSB->release());
    else if (m_Sound)
        FMOD_CHECKED(kManagerFile, m_Sound->release());
    m_Node.RemoveFromList();
    m_PendingChannelInstances.Clear();
    m_ChannelInstances.Clear();
}

// Leaves the current ring first so that its old neighbours stay linked to each other. Inserting C
// after A in the ring A, B gives A, C, B.
void SoundHandle::Instance::InsertIntoRingAfter(Instance* previous)
{
    LeaveRing();
    m_PrevInstance = previous;
    m_NextInstance = previous->m_NextInstance;
    previous->m_NextInstance->m_PrevInstance = this;
    previous->m_NextInstance = this;
}

// Does nothing on a ring of one, so it can run in Dispose and again in the destructor.
void SoundHandle::Instance::LeaveRing()
{
    m_PrevInstance->m_NextInstance = m_NextInstance;
    m_NextInstance->m_PrevInstance = m_PrevInstance;
    m_PrevInstance = m_NextInstance = this;
}

// Takes at most one step per call: from loading to the sub-sound, or straight to loaded when there
// are no sub-sounds, and from the sub-sound to loaded. While FMOD is still busy the state stays as
// it is and the next call asks again.
void SoundHandle::Instance::UpdateLoadState()
{
    FMOD_OPENSTATE state;
    if (m_LoadState == kLoadStateLoading)
    {
        if (!m_FSB || m_FSB->getOpenState(&state, nullptr, nullptr) != FMOD_OK)
            return;
        if (state == FMOD_OPENSTATE_ERROR)
            m_LoadState = kLoadStateFailed;
        else if (state == FMOD_OPENSTATE_READY)
        {
            m_FSB->setUserData(&m_UserData);
            int subSounds = 0;
            m_FSB->getNumSubSounds(&subSounds);
            // Without sub-sounds the opened file is itself the sound. Moving the pointer from
            // m_FSB to m_Sound leaves a single owner, so the destructor releases it once.
            if (subSounds <= 0)
            {
                m_Sound = m_FSB;
                m_FSB = nullptr;
                m_LoadState = kLoadStateLoaded;
            }
            else if (m_FSB->getSubSound(m_SubSoundIndex, &m_Sound) == FMOD_OK)
                m_LoadState = kLoadStateLoadingSubSound;
        }
    }
    else if (m_LoadState == kLoadStateLoadingSubSound)
    {
        if (!m_Sound || m_Sound->getOpenState(&state, nullptr, nullptr) != FMOD_OK)
            return;
        if (state == FMOD_OPENSTATE_READY)
        {
            // The sub-sound is an FMOD object of its own and gets the user data separately from
            // its container.
            m_Sound->setUserData(&m_UserData);
            m_LoadState = kLoadStateLoaded;
        }
        else if (state == FMOD_OPENSTATE_ERROR)
            m_LoadState = kLoadStateFailed;
    }
}

// Starts a voice on the loaded sound; on failure logs as the result says. Returns
// whether the voice has a channel now.
bool SoundHandle::Instance::PlayInto(SoundChannelInstance& voice, bool onRequest)
{
    FMOD::Channel* channel = nullptr;
    // The third argument starts the channel paused, so nothing is heard before the voice has taken
    // the channel over.
    FMOD_RESULT result = m_Manager.GetSystem()->playSound(FMOD_CHANNEL_FREE, m_Sound, true, &channel);
    int context = ContextOf(m_PreResolvedSampleClip);
    if (result == FMOD_OK && channel)
    {
        voice.SetFMODChannel(channel);
        return true;
    }
    (void)onRequest;
    // The log level follows the cause: a lack of channels and a busy stream are warnings, other
    // results are errors. In each case Update keeps the voice pending when this returns false.
    if (result == FMOD_ERR_CHANNEL_ALLOC)
        LogWithContext("Ran out of virtual channels. Sound will not be played.", kWarning, context);
    else if (result == FMOD_ERR_NOTREADY)
        LogWithContext(Format("Streaming system overload -- deferring playback. FMOD Error: %s", FMOD_ErrorString(result)), kWarning, context);
    else
        LogWithContext(Format("Sound could not be played. FMOD Error: %s", FMOD_ErrorString(result)), kError, context);
    return false;
}

// Has three outcomes for a usable sound: a separate instance for an overlapping play, an immediate
// start when loaded, or a voice that waits for the load. The handle may point to another instance
// on return.
SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    AUDIO_MAINTHREAD_CHECK("SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle &, bool)");
    if (m_LoadState == kLoadStateFailed)
        return SoundChannel();
    if (m_Disposed)
    {
        ErrorString("Error: Trying to play disposed sound!\n");
        return SoundChannel();
    }
    // The first play uses this instance itself. A second play while a voice is still listed gets
    // an instance of its own, so the two do not share one FMOD sound.
    if ((m_SoundFlags & kSoundFlagInstancePerPlay) && !m_ChannelInstances.Empty())
    {
        // The final true skips the search for an existing instance, which could otherwise return a
        // sound that is already in use.
        SoundHandle fresh = m_Manager.GetHandle(m_Resource, m_SubSoundIndex, m_Mode, m_SoundFlags, m_PreResolvedSampleClip, true);
        Instance* instance = fresh.GetInstance();
        if (!instance)
            return SoundChannel();
        // Joining the ring lets DynamicUnload and GetMemoryInfo reach the new instance from the
        // original one.
        instance->InsertIntoRingAfter(this);
        if (instance->m_LoadState == kLoadStateFailed)
        {
            m_Manager.DisposeSound(instance);
            return SoundChannel();
        }
        // The caller's handle now refers to the new instance. If it was the last one on this
        // instance, the assignment only queues this for disposal, so the object still exists here.
        handle = fresh;
        // The new instance has no voices yet, so the call goes on to the loaded case and does not
        // branch into another instance.
        if (instance->m_LoadState == kLoadStateLoaded)
            return instance->CreateChannel(handle, paused);
        SoundChannel voice = SoundChannel::Create(handle, paused);
        // Still loading: the voice goes into two lists, one that Update works through once the
        // load is done and one that ties it to its instance for stopping and cleanup.
        instance->m_PendingChannelInstances.PushBack(voice->m_PendingNode);
        instance->m_ChannelInstances.PushBack(voice->m_InstanceNode);
        return voice;
    }
    if (m_LoadState == kLoadStateLoaded)
    {
        SoundChannel voice = SoundChannel::Create(handle, paused);
        FMOD::Channel* channel = nullptr;
        FMOD_RESULT result = m_Manager.GetSystem()->playSound(FMOD_CHANNEL_FREE, m_Sound, true, &channel);
        int context = ContextOf(m_PreResolvedSampleClip);
        if (result == FMOD_OK && channel)
        {
            voice->SetFMODChannel(channel);
            m_ChannelInstances.PushBack(voice->m_InstanceNode);
            return voice;
        }
        // The voice is kept and retried rather than dropped. Moving m_Node to the loading list
        // makes Update visit this sound again although it is already loaded; it returns to
        // m_Sounds when no voice is pending.
        if (result == FMOD_ERR_NOTREADY)
        {
            LogWithContext(Format("Streaming system overload -- deferring playback. FMOD Error: %s", FMOD_ErrorString(result)), kWarning, context);
            m_PendingChannelInstances.PushBack(voice->m_PendingNode);
            m_ChannelInstances.PushBack(voice->m_InstanceNode);
            // Retried every frame pass, also once this sound is loaded.
            if (!m_Disposed)
                m_Manager.m_LoadingSounds.PushBack(m_Node);
            return voice;
        }
        if (result == FMOD_ERR_CHANNEL_ALLOC)
            LogWithContext("Ran out of virtual channels. Sound will not be played.", kWarning, context);
        else
            LogWithContext(Format("Sound could not be played. FMOD Error: %s", FMOD_ErrorString(result)), kError, context);
        // The voice is not in m_ChannelInstances yet, so the instance's destructor would not find
        // it; it has to be freed here.
        VezodDelete(voice.GetRaw(), kMemAudio);
        return SoundChannel();
    }
    // The sound is still loading. The voice is returned at once without an FMOD channel, and
    // Update starts it when the load has finished.
    SoundChannel voice = SoundChannel::Create(handle, paused);
    m_PendingChannelInstances.PushBack(voice->m_PendingNode);
    m_ChannelInstances.PushBack(voice->m_InstanceNode);
    return voice;
}

// Stops the voices, cuts off the handles and queues the instance. Destruction follows in a later
// step of Update, so the object itself is still there on return.
void SoundHandle::Instance::Dispose()
{
    AUDIO_MAINTHREAD_CHECK("void SoundHandle::Instance::Dispose()");
    // Keeps an extra reference during the loop, so that voices letting go of their handles do not
    // make this instance look unreferenced halfway through. When it goes out of scope the weak
    // data has been cleared and it releases nothing.
    SoundHandle self(this);
    SoundManagerWatchDog watchdog;
    for (AudioListNode<SoundChannelInstance>* node = m_ChannelInstances.First(); node;)
    {
        SOUND_WATCHDOG_UPDATE(watchdog);
        // Read before Stop, which can destroy the voice together with its list node.
        AudioListNode<SoundChannelInstance>* next = m_ChannelInstances.Next(node);
        node->GetData()->Stop();
        node = next;
    }
    if (m_WeakData)
    {
        m_WeakData->m_Raw = nullptr;
        m_WeakData->Release();
        m_WeakData = nullptr;
    }
    LeaveRing();
    m_Manager.DisposeSound(this);
}

void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    // A count of 1 is the instance's own reference, so no handle is left. An instance that is
    // still loading is not queued here, whatever its count.
    if (m_WeakData && m_WeakData->GetRefCount() == 1 && (m_LoadState == kLoadStateLoaded || m_LoadState == kLoadStateFailed))
        m_Manager.DisposeSound(this);
}

// ---------------------------------------------------------------------------
// The manager

SoundManager::SoundManager() {}

// Pending loads are finished first, because settled ones move on to m_Sounds or the disposed list,
// which are emptied afterwards. Both Update and the FMOD system have to be run for an open to make
// progress.
SoundManager::~SoundManager()
{
    SoundManagerWatchDog loading;
    while (!m_LoadingSounds.Empty())
    {
        SOUND_WATCHDOG_UPDATE(loading);
        Update();
        if (FMOD::System* system = GetSystem())
            system->update();
        if (!m_LoadingSounds.Empty())
            Thread::Sleep(0.01);
    }
    SoundManagerWatchDog loaded;
    // Dispose moves the node into the disposed list, so the first entry changes with each pass and
    // the loop comes to an end.
    while (AudioListNode<SoundHandle::Instance>* node = m_Sounds.First())
    {
        SOUND_WATCHDOG_UPDATE(loaded);
        node->GetData()->Dispose();
    }
    FlushDisposedSounds();
    m_AllChannelInstances.Clear();
}

FMOD::System* SoundManager::GetSystem() const
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager ? manager->GetFMODSystem() : nullptr;
}

// Returns an existing shared sound when resource, sub-sound and mode agree, or opens a new one.
// With FMOD_NONBLOCKING the handle comes back while the sound is still loading; without it the
// load is settled before the return. Failure gives an empty handle.
SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subSoundIndex, FMOD_MODE mode, uint32_t flags, SampleClip* clip, bool forceNew)
{
    AUDIO_MAINTHREAD_CHECK("SoundHandle SoundManager::GetHandle(const StreamedResource &, int, FMOD_MODE, UInt32, PPtr<SampleClip>, bool)");
    if (!forceNew)
    {
        SoundManagerWatchDog watchdog;
        for (AudioListNode<SoundHandle::Instance>* node = m_Sounds.First(); node; node = m_Sounds.Next(node))
        {
            SOUND_WATCHDOG_UPDATE(watchdog);
            SoundHandle::Instance* instance = node->GetData();
            // The flag tested is that of the existing instance; the flags asked for are not
            // compared. Only sounds in m_Sounds are candidates, not those in the loading list.
            if (instance->m_Resource == resource && instance->m_SubSoundIndex == subSoundIndex && instance->m_Mode == mode &&
                (instance->m_SoundFlags & kSoundFlagShared))
                return SoundHandle(instance);
        }
    }
    FMOD::System* system = GetSystem();
    if (!system)
        return SoundHandle();
    // Resources past 4 GB would be cut to their low 32 bits by the layer's ex-info.
    if (resource.m_Offset > 0xFFFFFFFFu || resource.m_Size > 0xFFFFFFFFu)
    {
        ErrorString(Format("Error: Cannot create FMOD::Sound instance for resource %s, (%s)", resource.m_Source.c_str(), FMOD_ErrorString(FMOD_ERR_FILE_BAD)).c_str());
        return SoundHandle();
    }
    SoundHandle::Instance* instance = VEZOD_NEW(SoundHandle::Instance, kMemAudio)(*this);
    instance->m_SubSoundIndex = subSoundIndex;
    instance->m_LoadState = SoundHandleAPI::kLoadStateLoading;
    instance->m_Mode = mode;
    instance->m_SoundFlags = flags;
    instance->m_Resource = resource;
    instance->m_SampleClip = clip ? clip->GetInstanceID() : 0;
    instance->m_PreResolvedSampleClip = clip;
    // Background opens go to the list Update polls. Blocking ones go directly to m_Sounds, since
    // AwaitLoading settles them further down.
    bool background = (mode & FMOD_NONBLOCKING) != 0;
    (background ? m_LoadingSounds : m_Sounds).PushBack(instance->m_Node);

    // The zeroed fields leave FMOD's defaults in place, and FMOD requires cbsize to be set to the
    // size of the structure. Offset and length select the clip's part of a larger file.
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.length = unsigned(resource.m_Size);
    exinfo.fileoffset = unsigned(resource.m_Offset);
    exinfo.userdata = &instance->m_UserData;
    if (!background)
        exinfo.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
    FMOD_RESULT result = system->createSound(resource.m_Source.c_str(), mode, &exinfo, &instance->m_FSB);
    // The suggested type makes FMOD try FSB first in a blocking open. If the format does not fit,
    // the second attempt lets FMOD work out the type itself.
    if (result == FMOD_ERR_FORMAT)
    {
        exinfo.suggestedsoundtype = FMOD_SOUND_TYPE_UNKNOWN;
        result = system->createSound(resource.m_Source.c_str(), mode, &exinfo, &instance->m_FSB);
    }
    if (result != FMOD_OK)
    {
        ErrorString(Format("Error: Cannot create FMOD::Sound instance for resource %s, (%s)", resource.m_Source.c_str(), FMOD_ErrorString(result)).c_str());
        // Cleared before the delete so that the destructor does not release a sound that was not
        // created. The destructor also takes the node out of its list.
        instance->m_FSB = nullptr;
        VezodDelete(instance, kMemAudio);
        return SoundHandle();
    }
    if (!background && !AwaitLoading(*instance))
    {
        VezodDelete(instance, kMemAudio);
        return SoundHandle();
    }
    if (clip && clip->GetCompressionFormat() == 7 && instance->m_FSB)
        SetLoopPointsForClip(clip, instance->m_FSB);
    return SoundHandle(instance);
}

// Creates a sound directly from a name or from data, without a container or sub-sound. The result
// lands in m_Sound and the instance counts as loaded from the start, so UpdateLoadState leaves it
// alone.
FMOD_RESULT SoundManager::createSound(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, SoundHandle& handle, uint32_t flags, SampleClip* clip)
{
    AUDIO_MAINTHREAD_CHECK("FMOD_RESULT SoundManager::createSound(const char *, FMOD_MODE, FMOD_CREATESOUNDEXINFO *, SoundHandle &, UInt32, PPtr<SampleClip>)");
    // Emptied first, so each failing return leaves the caller with an empty handle. This also lets
    // go of the sound the handle referred to before.
    handle = SoundHandle();
    FMOD::System* system = GetSystem();
    if (!system)
        return FMOD_ERR_UNINITIALIZED;
    SoundHandle::Instance* instance = VEZOD_NEW(SoundHandle::Instance, kMemAudio)(*this);
    instance->m_LoadState = SoundHandleAPI::kLoadStateLoaded;
    instance->m_SoundFlags = flags;
    instance->m_SampleClip = clip ? clip->GetInstanceID() : 0;
    instance->m_PreResolvedSampleClip = clip;
    instance->m_Mode = mode;
    ((mode & FMOD_NONBLOCKING) ? m_LoadingSounds : m_Sounds).PushBack(instance->m_Node);
    // Writes into the caller's structure: a user data pointer set there before is replaced, and
    // the new one is valid only while the instance lives.
    if (exinfo)
        exinfo->userdata = &instance->m_UserData;
    FMOD_RESULT result = system->createSound(nameOrData, mode, exinfo, &instance->m_Sound);
    if (result != FMOD_OK)
    {
        instance->m_Sound = nullptr;
        VezodDelete(instance, kMemAudio);
        return result;
    }
    if (!(mode & FMOD_NONBLOCKING) && !AwaitLoading(*instance))
    {
        VezodDelete(instance, kMemAudio);
        return FMOD_ERR_FILE_NOTFOUND;
    }
    if (clip)
        SetLoopPointsForClip(clip, instance->m_Sound);
    handle = SoundHandle(instance);
    return FMOD_OK;
}

// Wraps a sound made elsewhere. A second call for the same sound returns the existing instance and
// ignores the flags and the clip passed in. A new instance takes over ownership, as its destructor
// releases the sound.
SoundHandle SoundManager::GetHandleFromFMODSound(FMOD::Sound* sound, uint32_t flags, SampleClip* clip)
{
    AUDIO_MAINTHREAD_CHECK("SoundHandle SoundManager::GetHandleFromFMODSound(FMOD::Sound *, UInt32, PPtr<SampleClip>)");
    if (!sound)
        return SoundHandle();
    SoundManagerWatchDog watchdog;
    for (AudioListNode<SoundHandle::Instance>* node = m_Sounds.First(); node; node = m_Sounds.Next(node))
    {
        SOUND_WATCHDOG_UPDATE(watchdog);
        if (node->GetData()->m_LoadState == SoundHandleAPI::kLoadStateLoaded && node->GetData()->m_Sound == sound)
            return SoundHandle(node->GetData());
    }
    SoundHandle::Instance* instance = VEZOD_NEW(SoundHandle::Instance, kMemAudio)(*this);
    instance->m_Sound = sound;
    instance->m_SoundFlags = flags;
    instance->m_SampleClip = clip ? clip->GetInstanceID() : 0;
    instance->m_PreResolvedSampleClip = clip;
    // The mode is read from the sound because SetData and GetData use it to recognise streams.
    FMOD_CHECKED(kManagerFile, sound->getMode(&instance->m_Mode));
    instance->m_LoadState = SoundHandleAPI::kLoadStateLoaded;
    m_Sounds.PushBack(instance->m_Node);
    return SoundHandle(instance);
}

// Two polls are enough for a blocking open, which has finished by the time createSound returns:
// one moves from the container to its sub-sound and one from there to loaded. Only
// kLoadStateFailed gives false.
bool SoundManager::AwaitLoading(SoundHandle::Instance& instance)
{
    auto settled = [&] { return instance.m_LoadState == SoundHandleAPI::kLoadStateLoaded || instance.m_LoadState == SoundHandleAPI::kLoadStateFailed; };
    if (settled())
        return instance.m_LoadState != SoundHandleAPI::kLoadStateFailed;
    instance.UpdateLoadState();
    if (settled())
        return instance.m_LoadState != SoundHandleAPI::kLoadStateFailed;
    instance.UpdateLoadState();
    return instance.m_LoadState != SoundHandleAPI::kLoadStateFailed;
}

void SoundManager::SetLoopPointsForClip(SampleClip* clip, FMOD::Sound* sound)
{
    if (!clip || !sound || clip->GetCompressionFormat() != 7)
        return;
    // Both loop ends are shifted by 2112 frames. A clip of 2 seconds at 44100 Hz gives 88200 +
    // 2112 = 90312, so the loop runs from 2112 to 90312.
    unsigned end = unsigned(float(clip->GetFrequency()) * clip->GetLengthSec() + 2112.0f);
    sound->setLoopPoints(2112, FMOD_TIMEUNIT_PCM, end, FMOD_TIMEUNIT_PCM);
}

void SoundManager::UpdateChannels()
{
    for (AudioListNode<SoundChannelInstance>* node = m_AllChannelInstances.First(); node;)
    {
        // Read before the voice is updated, so the walk can go on even if the voice leaves the
        // list during its update.
        AudioListNode<SoundChannelInstance>* next = m_AllChannelInstances.Next(node);
        node->GetData()->Update();
        node = next;
    }
}

// The loading loop runs before the disposed loop, so a sound that fails or is given up in this
// pass can be destroyed in the same pass.
void SoundManager::Update()
{
    AUDIO_MAINTHREAD_CHECK("void SoundManager::Update()");
    UpdateChannels();
    SoundManagerWatchDog loadingWatch;
    for (AudioListNode<SoundHandle::Instance>* node = m_LoadingSounds.First(); node;)
    {
        SOUND_WATCHDOG_UPDATE(loadingWatch);
        AudioListNode<SoundHandle::Instance>* next = m_LoadingSounds.Next(node);
        SoundHandle::Instance* instance = node->GetData();
        instance->UpdateLoadState();
        if (instance->m_LoadState == SoundHandleAPI::kLoadStateLoaded)
        {
            // Taken before the loop empties the list, to tell a sound nobody tried to play from
            // one whose waiting voices were all stopped.
            bool hadPending = !instance->m_PendingChannelInstances.Empty();
            bool allStopped = true;
            SoundManagerWatchDog pendingWatch;
            for (AudioListNode<SoundChannelInstance>* voiceNode = instance->m_PendingChannelInstances.First(); voiceNode;)
            {
                SOUND_WATCHDOG_UPDATE(pendingWatch);
                AudioListNode<SoundChannelInstance>* nextVoice = instance->m_PendingChannelInstances.Next(voiceNode);
                SoundChannelInstance* voice = voiceNode->GetData();
                // A voice stopped while it waited is not started. It only leaves the pending list
                // here and stays in m_ChannelInstances for the cleanup.
                if (voice->m_StopRequested)
                    voiceNode->RemoveFromList();
                else
                {
                    allStopped = false;
                    if (instance->PlayInto(*voice, false))
                        voiceNode->RemoveFromList();
                }
                voiceNode = nextVoice;
            }
            // If three voices waited and all three were stopped, the sound is disposed. If one of
            // them was started, the list is empty and the sound moves to m_Sounds.
            if (hadPending && allStopped)
                instance->Dispose();
            else if (instance->m_PendingChannelInstances.Empty())
                m_Sounds.PushBack(instance->m_Node);
            // A voice deferred again stays pending here and is retried next pass.
        }
        else if (instance->m_LoadState == SoundHandleAPI::kLoadStateFailed)
            DisposeSound(instance);
        node = next;
    }
    // Instances whose load has settled are destroyed; those disposed while still
    // loading stay listed and are polled here until their open settles (their open
    // was cancelled by the release below if it had not).
    SoundManagerWatchDog disposedWatch;
    for (AudioListNode<SoundHandle::Instance>* node = m_DisposedSounds.First(); node;)
    {
        SOUND_WATCHDOG_UPDATE(disposedWatch);
        AudioListNode<SoundHandle::Instance>* next = m_DisposedSounds.Next(node);
        SoundHandle::Instance* instance = node->GetData();
        if (instance->m_LoadState != SoundHandleAPI::kLoadStateLoaded && instance->m_LoadState != SoundHandleAPI::kLoadStateFailed)
        {
            instance->UpdateLoadState();
            // Still loading: releasing the sound cancels its open, so it settles as failed.
            if (instance->m_LoadState == SoundHandleAPI::kLoadStateLoading && instance->m_FSB)
            {
                // The pointer is cleared after the release so that the destructor does not release
                // the container again, and the failed state makes the instance eligible for
                // deletion just below.
                instance->m_FSB->release();
                instance->m_FSB = nullptr;
                instance->m_LoadState = SoundHandleAPI::kLoadStateFailed;
            }
        }
        if (instance->m_LoadState == SoundHandleAPI::kLoadStateLoaded || instance->m_LoadState == SoundHandleAPI::kLoadStateFailed)
            VezodDelete(instance, kMemAudio);
        node = next;
    }
}

// Only moves the node and sets the flag, so it can be called while the instance is still in use
// further up the stack. A second call has no effect. Unlike Dispose it does not cut off handles,
// which keep resolving until the instance is destroyed.
void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    if (instance->m_Disposed)
        return;
    m_DisposedSounds.PushBack(instance->m_Node);
    instance->m_Disposed = true;
}

// Blocks until the disposed list is empty. Since it calls Update, voices and pending loads advance
// as well.
void SoundManager::FlushDisposedSounds()
{
    SoundManagerWatchDog watchdog;
    bool first = true;
    while (!m_DisposedSounds.Empty())
    {
        // The wait comes only between passes, so a list that empties in the first pass costs no
        // delay.
        if (!first)
            Thread::Sleep(0.01);
        first = false;
        SOUND_WATCHDOG_UPDATE(watchdog);
        Update();
        if (FMOD::System* system = GetSystem())
            system->update();
    }
}

// Destroys the sound before returning instead of queueing it. An unfinished load is polled to its
// end first, and the destructor then stops the voices and empties the handles. The pointer is
// invalid afterwards; null only flushes the disposed sounds.
void SoundManager::UnloadSound(SoundHandle::Instance* instance)
{
    AUDIO_MAINTHREAD_CHECK("void SoundManager::UnloadSound(SoundHandle::Instance *)");
    if (instance)
    {
        SoundManagerWatchDog watchdog;
        bool first = true;
        while (instance->m_LoadState != SoundHandleAPI::kLoadStateLoaded && instance->m_LoadState != SoundHandleAPI::kLoadStateFailed)
        {
            if (!first)
                Thread::Sleep(0.01);
            first = false;
            SOUND_WATCHDOG_UPDATE(watchdog);
            instance->UpdateLoadState();
            if (FMOD::System* system = GetSystem())
                system->update();
        }
        VezodDelete(instance, kMemAudio);
    }
    FlushDisposedSounds();
}

// An expired or empty handle passes null on, so the disposed sounds are flushed in that case too.
void SoundManager::UnloadSound(const SoundHandle& handle)
{
    UnloadSound(handle.GetInstance());
}

// Disposes the instance and the others in its ring. They are only queued here and are destroyed by
// the next Update.
void SoundManager::DynamicUnload(SoundHandle::Instance* instance)
{
    SoundManagerWatchDog watchdog;
    while (instance)
    {
        SOUND_WATCHDOG_UPDATE(watchdog);
        // Must be read before Dispose, which links the instance back to itself. For a ring A, B, C
        // the steps are A with next B, B with next C, then C, which is alone by then and ends the
        // loop.
        SoundHandle::Instance* next = instance->m_NextInstance;
        bool last = next == instance;
        instance->Dispose();
        instance = last ? nullptr : next;
    }
}
