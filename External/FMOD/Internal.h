// The objects behind the layer's handles, shared by its source files only.
//
// Locking: SystemImpl::lock guards every field below that the mixer reads (the
// channel slots and their parameters, the group tree, the unit lists). The mixer
// takes it to render the channels of a block and to copy the group tree, then
// releases it and runs the units and group volumes over that copy, so no lock is
// held while a unit's callback runs. A group or unit released meanwhile is freed
// only after the block in progress has finished (the graveyard below). End and
// system callbacks are issued without the lock, on the main thread.
#pragma once

#include "External/FMOD/Codecs.h"
#include "External/FMOD/fmod.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace FMOD
{
class SystemImpl;
class SoundImpl;
class GroupImpl;
class DSPImpl;

// Brings up SDL's audio subsystem (once per process is enough; SDL counts).
// SDL's own audio-category messages, such as the disk driver's notice of the
// file it writes, are printed as plain information lines rather than with
// SDL's "CRITICAL" label; other categories keep SDL's output.
bool InitSdlAudio();

// A mode after setMode: the loop bits and the 2D/3D bits given replace their
// group, every other bit of current stays.
const FMOD_MODE kLoopModeBits = FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI;
inline FMOD_MODE MergeMode(FMOD_MODE current, FMOD_MODE requested)
{
    if (requested & kLoopModeBits)
        current &= ~kLoopModeBits;
    if (requested & (FMOD_2D | FMOD_3D))
        current &= ~FMOD_MODE(FMOD_2D | FMOD_3D);
    return current | (requested & (kLoopModeBits | FMOD_2D | FMOD_3D));
}

// Allocation through the memory callbacks of FMOD_Memory_Initialize (or malloc).
void* LayerAlloc(size_t bytes, FMOD_MEMORY_TYPE type);
void* LayerRealloc(void* block, size_t bytes, FMOD_MEMORY_TYPE type);
void LayerFree(void* block, FMOD_MEMORY_TYPE type);

// A growable array of floats or bytes in layer memory.
template<class T>
class LayerArray
{
public:
    explicit LayerArray(FMOD_MEMORY_TYPE type) : m_Type(type) {}
    ~LayerArray() { Reset(); }
    LayerArray(const LayerArray&) = delete;
    LayerArray& operator=(const LayerArray&) = delete;
    bool Resize(size_t count)
    {
        if (count > m_Capacity)
        {
            size_t capacity = count > m_Capacity * 2 ? count : m_Capacity * 2;
            void* grown = LayerRealloc(m_Data, capacity * sizeof(T), m_Type);
            if (!grown)
                return false;
            m_Data = static_cast<T*>(grown);
            m_Capacity = capacity;
        }
        m_Size = count;
        return true;
    }
    // Room for count elements without changing the size.
    bool Reserve(size_t count)
    {
        if (count <= m_Capacity)
            return true;
        void* grown = LayerRealloc(m_Data, count * sizeof(T), m_Type);
        if (!grown)
            return false;
        m_Data = static_cast<T*>(grown);
        m_Capacity = count;
        return true;
    }
    // Gives back what a reservation held beyond the size (a length the data
    // announced but did not hold).
    void ShrinkToFit()
    {
        if (m_Size == 0 || m_Capacity - m_Size <= m_Size / 8)
            return;
        if (void* shrunk = LayerRealloc(m_Data, m_Size * sizeof(T), m_Type))
        {
            m_Data = static_cast<T*>(shrunk);
            m_Capacity = m_Size;
        }
    }
    void Reset()
    {
        if (m_Data)
            LayerFree(m_Data, m_Type);
        m_Data = nullptr;
        m_Size = m_Capacity = 0;
    }
    T* Data() { return m_Data; }
    const T* Data() const { return m_Data; }
    size_t Size() const { return m_Size; }

private:
    FMOD_MEMORY_TYPE m_Type;
    T* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};

class SoundImpl : public Sound
{
public:
    SystemImpl* system = nullptr;
    SoundImpl* parent = nullptr;          // the bank of a sub-sound
    std::vector<SoundImpl*> subSounds;
    FMOD_MODE mode = 0;
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    soundcodec::StreamInfo info;          // encoding, channels, rate, frames, loop
    float defaultFrequency = 0;
    int defaultPriority = 128;
    void* userData = nullptr;
    std::atomic<int> openState{FMOD_OPENSTATE_LOADING};
    FMOD_RESULT openResult = FMOD_OK;

    // The encoded bytes (compressed samples, streams and banks keep them; a
    // sub-sound points into its bank's), and the decoded frames of a sample.
    LayerArray<uint8_t> bytes{FMOD_MEMORY_STREAM_FILE};
    const uint8_t* encoded = nullptr;
    size_t encodedSize = 0;
    LayerArray<float> samples{FMOD_MEMORY_SAMPLEDATA};

    // A stream plays once at a time through its own decoder.
    std::unique_ptr<soundcodec::FrameDecoder> streamDecoder;
    class ChannelImpl* streamChannel = nullptr;

    // What a background open needs, copied when it was asked for.
    std::string name;
    FMOD_CREATESOUNDEXINFO exinfo{};
    bool hasExinfo = false;
    std::atomic<bool> cancelled{false};

    bool IsStream() const { return (mode & FMOD_CREATESTREAM) != 0; }
    bool KeepsEncoded() const { return (mode & (FMOD_CREATESTREAM | FMOD_CREATECOMPRESSEDSAMPLE)) != 0; }
    // Opens, parses and (for samples) decodes; runs on the caller's or the loader thread.
    FMOD_RESULT Load();
    std::unique_ptr<soundcodec::FrameDecoder> CreateDecoder() const;
    uint64_t Frames() const { return info.frames; }

private:
    FMOD_RESULT ReadSourceBytes();
    FMOD_RESULT SetUpStream(const soundcodec::StreamInfo& stream, FMOD_SOUND_TYPE soundType);
    FMOD_RESULT DecodeAll();
};

class ChannelImpl : public Channel
{
public:
    SystemImpl* system = nullptr;
    SoundImpl* sound = nullptr;
    GroupImpl* group = nullptr;
    bool paused = false;
    bool mute = false;
    bool isVirtual = false;
    bool ended = false;
    float volume = 1.0f;
    float frequency = 0.0f;
    float pan = 0.0f;
    int priority = 128;
    FMOD_MODE mode = 0;
    uint64_t delays[FMOD_DELAYTYPE_MAX] = {};
    unsigned int delayWords[FMOD_DELAYTYPE_MAX][2] = {};
    FMOD_CHANNEL_CALLBACK callback = nullptr;
    void* userData = nullptr;
    FMOD_REVERB_CHANNELPROPERTIES reverb{0, -10000, 0, nullptr};
    FMOD_VECTOR position{0, 0, 0}, velocity{0, 0, 0}, coneOrientation{0, 0, 1};
    float coneInside = 360, coneOutside = 360, coneOutsideVolume = 1;
    float dopplerLevel = 1, minDistance = 1, maxDistance = 10000, panLevel = 0, spread = 0;
    float attenuation = 1.0f;             // 3D attenuation, computed on the main thread

    // Source position in frames of the sound, and the resampler's state.
    uint64_t sourcePosition = 0;
    uint32_t phase = 0;                   // fraction of a frame, 32 bits
    bool sourceDone = false;
    std::unique_ptr<soundcodec::FrameDecoder> ownDecoder;
    std::vector<float> input;             // the resampler's window: frames from the integer position on
    size_t inputFrames = 0;

    bool Looping() const { return (mode & (FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) != 0 && !(mode & FMOD_LOOP_OFF); }
    float Audibility() const;
    // Reads frames of the sound at its own rate, looping as the mode says.
    size_t ReadSource(float* out, size_t frames);
    void SeekSource(uint64_t frame);
    soundcodec::FrameDecoder* Decoder();
    // Renders count frames into an interleaved buffer of outChannels (added), or only
    // advances when mix is false. Returns false once the sound has ended.
    bool Render(float* mixInto, size_t count, int outChannels, int outputRate, bool mix, std::vector<float>& scratch);
};

class GroupImpl : public ChannelGroup
{
public:
    SystemImpl* system = nullptr;
    std::string name;
    GroupImpl* parent = nullptr;
    std::vector<GroupImpl*> children;
    std::vector<DSPImpl*> units;          // in the order added: the first processes first
    float volume = 1.0f;
    bool mute = false;
    bool paused = false;
    std::vector<float> buffer;            // the mixer's sum for this group
};

class DSPImpl : public DSP
{
public:
    SystemImpl* system = nullptr;
    FMOD_DSP_DESCRIPTION description{};
    FMOD_DSP_STATE state{};
    GroupImpl* group = nullptr;
    std::atomic<bool> bypass{false};
    std::atomic<bool> active{true};
    void* userData = nullptr;
};

class SystemImpl : public System
{
public:
    SystemImpl();
    ~SystemImpl();

    std::mutex lock;

    // Configuration.
    FMOD_OUTPUTTYPE output;
    int driver = 0;
    FMOD_SPEAKERMODE speakerMode = FMOD_SPEAKERMODE_STEREO;
    unsigned int bufferLength = 1024;
    int numBuffers = 4;
    int sampleRate = 48000;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCMFLOAT;
    FMOD_DSP_RESAMPLER resampler = FMOD_DSP_RESAMPLER_LINEAR;
    int realChannels = 64;
    int maxChannels = 0;
    FMOD_FILE_OPENCALLBACK fileOpen = nullptr;
    FMOD_FILE_CLOSECALLBACK fileClose = nullptr;
    FMOD_FILE_READCALLBACK fileRead = nullptr;
    FMOD_FILE_SEEKCALLBACK fileSeek = nullptr;
    unsigned int streamBufferSize = 16384;
    FMOD_TIMEUNIT streamBufferUnit = FMOD_TIMEUNIT_RAWBYTES;
    FMOD_SYSTEM_CALLBACK systemCallback = nullptr;
    FMOD_3D_ROLLOFFCALLBACK rolloffCallback = nullptr;
    float dopplerScale = 1, distanceFactor = 1, rolloffScale = 1;
    FMOD_VECTOR listenerPosition{0, 0, 0}, listenerVelocity{0, 0, 0}, listenerForward{0, 0, 1}, listenerUp{0, 1, 0};
    bool initialized = false;
    bool sdlAudio = false;
    int lastDeviceCount = -1;

    GroupImpl* master = nullptr;
    std::vector<GroupImpl*> groups;       // every live group but the master
    std::vector<DSPImpl*> units;
    std::vector<SoundImpl*> sounds;       // every top-level sound
    std::vector<ChannelImpl*> slots;      // the virtual voices; null when free
    std::vector<ChannelImpl*> endedChannels;  // waiting for their end callback
    std::atomic<uint64_t> clock{0};
    int lastPlaying = 0, lastReal = 0;

    // Objects released while a block may still use them, freed by update() once
    // that block is done.
    std::atomic<uint64_t> blocksStarted{0}, blocksDone{0};
    std::vector<std::pair<uint64_t, std::function<void()>>> graveyard;

    // The output.
    uint32_t sdlDevice = 0;
    std::thread noSoundThread;
    std::atomic<bool> noSoundRunning{false};

    // The loader of non-blocking opens.
    std::thread loaderThread;
    std::mutex loaderLock;
    std::condition_variable loaderWake, loaderIdle;
    std::deque<SoundImpl*> loaderQueue;
    SoundImpl* loaderCurrent = nullptr;
    bool loaderStop = false;

    int OutputChannels() const;
    FMOD_RESULT StartOutput();
    void StopOutput();
    // Mixes frames (any count) into out, block by block.
    void Mix(float* out, unsigned int frames);
    void MixBlock(float* out, unsigned int frames);
    void EndChannelLocked(ChannelImpl* channel);
    void FinishChannel(ChannelImpl* channel);
    void UpdateAttenuation(ChannelImpl* channel);
    void Bury(std::function<void()> release);
    void CollectGraveyard(bool all);
    void QueueLoad(SoundImpl* sound);
    void CancelLoad(SoundImpl* sound);
    void LoaderMain();
    void FreeSound(SoundImpl* sound);
    void StopChannelsOf(SoundImpl* sound);
};

inline SystemImpl* Impl(System* s) { return static_cast<SystemImpl*>(s); }
inline SoundImpl* Impl(Sound* s) { return static_cast<SoundImpl*>(s); }
inline ChannelImpl* Impl(Channel* c) { return static_cast<ChannelImpl*>(c); }
inline GroupImpl* Impl(ChannelGroup* g) { return static_cast<GroupImpl*>(g); }
inline DSPImpl* Impl(DSP* d) { return static_cast<DSPImpl*>(d); }
}
