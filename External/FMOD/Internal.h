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
#include "External/FMOD/Units.h"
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
class ChannelImpl;

// The most input channels a voice's matrix maps and output channels it feeds.
const int kMatrixInputs = soundcodec::kMaxChannels;
const int kMatrixOutputs = 8;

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
    // The stream decoder of a user stream, else null.
    class UserStreamBuffer* userStream = nullptr;
    class ChannelImpl* streamChannel = nullptr;
    // The file a stream decodes while it still arrives (its decoder reads it).
    std::shared_ptr<soundcodec::ByteSource> growingFile;
    // What such a stream announces as its length: it ends when its decoder does.
    static constexpr uint64_t kGrowingStreamFrames = 0xFFFFFFFFu;

    // Sound::lock: the locked range in the reported format, written back by unlock.
    std::vector<uint8_t> lockRegions[2];
    uint64_t lockOffsets[2] = {0, 0};
    bool locked = false;

    // What a background open needs, copied when it was asked for.
    std::string name;
    // The name as given, for the sound's own file callbacks.
    const char* userFileName = nullptr;
    FMOD_CREATESOUNDEXINFO exinfo{};
    bool hasExinfo = false;
    std::atomic<bool> cancelled{false};

    bool IsStream() const { return (mode & FMOD_CREATESTREAM) != 0; }
    // The format of what the sound holds (what getFormat reports and lock hands
    // out) and its bits per sample.
    FMOD_SOUND_FORMAT HeldFormat() const;
    int HeldBits() const;
    bool KeepsEncoded() const { return (mode & (FMOD_CREATESTREAM | FMOD_CREATECOMPRESSEDSAMPLE)) != 0; }
    // Opens, parses and (for samples) decodes; runs on the caller's or the loader thread.
    FMOD_RESULT Load();
    std::unique_ptr<soundcodec::FrameDecoder> CreateDecoder() const;
    uint64_t Frames() const { return info.frames; }

private:
    FMOD_RESULT ReadSourceBytes();
    // A stream read through user file callbacks is decoded as its file grows.
    bool ReadsGrowingFile() const;
    FMOD_RESULT OpenGrowingStream(bool& wholeFile);
    FMOD_RESULT SetUpStream(const soundcodec::StreamInfo& stream, FMOD_SOUND_TYPE soundType);
    FMOD_RESULT DecodeAll();
};

// The read callback of a user sound: pieces of frames of at most 4096 samples
// (what a script reader's array holds), converted to floats.
class UserPcmReader
{
public:
    explicit UserPcmReader(const SoundImpl* sound);
    size_t MaxPieceFrames() const;
    // One call for frames (at most MaxPieceFrames): false when the callback
    // answers that nothing is ready yet, else the frames (silence when it
    // failed).
    bool ReadPiece(float* out, size_t frames);
    void SetPosition(uint64_t frame);

private:
    void Convert(float* out, size_t samples) const;

    SoundImpl* m_Sound;
    int m_Channels;
    FMOD_SOUND_FORMAT m_Format;
    FMOD_SOUND_PCMREADCALLBACK m_Read;
    FMOD_SOUND_PCMSETPOSCALLBACK m_SetPosition;
    int m_SampleBytes;
    std::vector<uint8_t> m_Buffer;
};

// A user sample's frames, straight from its callback (when it opens).
std::unique_ptr<soundcodec::FrameDecoder> CreateUserSampleDecoder(const SoundImpl* sound);

// A user stream's frames, read ahead from its callback without the system
// lock (UserStream.cpp): the mixer takes what was read and hears silence,
// without the voice ending, while the callback has not caught up.
//
// Threads: Read, Seek and SetLoop come from the mixer or under the system lock,
// FillOnce from the one thread that fills (the stream thread, or the mixing
// thread of the not-real-time output). m_Lock guards the fields below and is
// never held while the callback runs; a seek during a callback discards what
// it gave.
class UserStreamBuffer : public soundcodec::FrameDecoder
{
public:
    UserStreamBuffer(SoundImpl* sound, size_t capacityFrames);
    ~UserStreamBuffer() override;
    // Leaves the system's streams, once a callback in progress returned.
    void Detach();
    size_t Read(float* out, size_t frames) override;
    bool Seek(uint64_t frame) override;
    void SetLoop(bool loop, uint64_t loopStart, uint64_t loopEnd) override;
    int Channels() const override { return m_Channels; }
    int Rate() const override { return m_Rate; }
    uint64_t Frames() const override { return m_Frames; }
    bool Starving() const override { return m_Starving.load(); }
    // Whether a channel plays the stream: only then is its callback read (a
    // stream made but not played takes nothing from a source it may share).
    void SetPlaying(bool playing);
    // One call of the callback into the free room; false when nothing was added.
    bool FillOnce();
    // Fills until the buffer is full or the callback gives nothing more.
    void Fill();

private:
    // Frames of the stream from position on, in the ring in this order.
    struct Run
    {
        uint64_t position;
        size_t frames;
    };
    void FlushLocked(uint64_t frame);

    SystemImpl* m_System;
    UserPcmReader m_Reader;       // the filling thread's only
    std::vector<float> m_Piece;   // the filling thread's only
    const int m_Channels;
    const int m_Rate;
    const uint64_t m_Frames;
    const size_t m_Capacity;      // frames
    // Frames asked for per call: a block's worth, so a source that holds a
    // block (a movie's queue) is read as soon as it has one.
    const size_t m_PieceFrames;
    std::mutex m_Lock;
    std::vector<float> m_Ring;
    size_t m_Head = 0;            // the first frame held
    size_t m_Count = 0;           // frames held
    std::deque<Run> m_Runs;
    uint64_t m_ReadPosition = 0;  // of the next frame Read gives
    uint64_t m_FillPosition = 0;  // of the next frame the callback gives
    bool m_SeekPending = false;
    uint64_t m_SeekTo = 0;
    uint64_t m_Generation = 0;
    bool m_Filling = false;
    bool m_Playing = false;
    bool m_Loop = false;
    uint64_t m_LoopStart = 0;
    uint64_t m_LoopEnd = 0;
    std::atomic<bool> m_Starving{false};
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
    // Computed on the main thread from the channel's and the listener's 3D
    // attributes (System::update and the 3D setters), read by the mixer.
    float attenuation = 1.0f;             // distance and cone attenuation
    float azimuth = 0.0f;                 // direction in listener space, radians, 0 ahead, positive to the right
    float doppler = 1.0f;                 // frequency ratio of the doppler shift

    // playDSP: the unit that generates this channel's frames (sound is null).
    DSPImpl* dspSource = nullptr;

    // Source position in frames of the sound, and the resampler's state.
    uint64_t sourcePosition = 0;
    uint32_t phase = 0;                   // fraction of a frame, 32 bits
    bool sourceDone = false;
    std::unique_ptr<soundcodec::FrameDecoder> ownDecoder;
    std::vector<float> input;             // the resampler's window: frames from the integer position on
    size_t inputFrames = 0;
    // The voice's frames of a block before its pan matrix: kept between blocks,
    // so a voice that plays on is neither reallocated nor cleared per block.
    std::vector<float> blockFrames;

    bool Looping() const { return (mode & (FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) != 0 && !(mode & FMOD_LOOP_OFF); }
    int SourceChannels() const;
    int SourceRate() const;
    uint64_t SourceFrames() const;
    float Audibility() const;
    // The gain of every input channel into every output channel: the 2D pan and
    // the 3D direction blended by the pan level, times volume, mute and the 3D
    // attenuation blended the same way.
    void ComputeMatrix(int inChannels, int outChannels, float matrix[kMatrixInputs][kMatrixOutputs]) const;
    // Reads frames of the sound at its own rate, looping as the mode says.
    size_t ReadSource(float* out, size_t frames);
    void SeekSource(uint64_t frame);
    soundcodec::FrameDecoder* Decoder();
    // Renders count frames into an interleaved buffer of outChannels (added), and
    // times send into the second buffer when it is given; or only advances when mix
    // is false. Returns false once the sound has ended.
    bool Render(float* mixInto, float* sendInto, float send, size_t count, int outChannels, int outputRate, bool mix, std::vector<float>& scratch);

private:
    size_t ProduceFrames(float* scratch, size_t count, size_t channels, uint64_t increment);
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
    // The two values a game's mixer sets for every group on every update: each
    // stands alone, so they are stored without taking the system lock the
    // mixer thread holds for a whole block.
    std::atomic<float> pitch{1.0f};
    std::atomic<float> audibilityFactor{1.0f};
    bool mute = false;
    bool paused = false;
    std::vector<float> buffer;            // the mixer's sum for this group
    // The graph's view of the group: its head unit and the unit of its sum.
    DSPImpl* head = nullptr;
    DSPImpl* sum = nullptr;
    // The output history of getWaveData and getSpectrum, kept from the group's
    // creation: a ring of kHistoryFrames frames, written by the mixer under the
    // system lock.
    std::vector<float> history;
    int mixIndex = 0;                     // its place in the mixer's copy of the tree
    size_t historyPosition = 0;
    uint64_t historyWritten = 0;
    ~GroupImpl();
};

const size_t kHistoryFrames = 16384;

class DSPConnectionImpl : public DSPConnection
{
public:
    DSPImpl* owner = nullptr;             // the unit whose connection it is
    bool dry = false;                     // the dry connection around owner, else owner's output
    std::atomic<float> mix{1.0f};
};

class DSPImpl : public DSP
{
public:
    // What the unit is: a custom unit (callbacks), a built-in unit, or one of the
    // graph's fixed nodes (a group's head and sum, the output, the system reverb).
    enum Role
    {
        kCustom,
        kBuiltin,
        kHead,
        kSum,
        kSoundcard,
        kSystemReverb
    };
    SystemImpl* system = nullptr;
    Role role = kCustom;
    FMOD_DSP_DESCRIPTION description{};
    FMOD_DSP_STATE state{};
    std::unique_ptr<BuiltinUnit> builtin;
    GroupImpl* group = nullptr;           // the group whose chain holds it; for a head or sum, its group
    ChannelImpl* playingChannel = nullptr; // playDSP's channel
    std::atomic<bool> bypass{false};
    std::atomic<bool> active{true};
    void* userData = nullptr;
    // The connection from this unit to the one above it, and the dry connection
    // around it (from the unit below it to the one above) once addInput made it.
    DSPConnectionImpl output;
    DSPConnectionImpl dryPath;
    std::atomic<bool> hasDryPath{false};
    std::atomic<unsigned> cpuUsage{0};
    // Set by release: the mixer runs the unit no more, and a second release of
    // it is refused.
    std::atomic<bool> released{false};
    // Callbacks of the unit in progress: release returns only once there are
    // none, since its owner then frees what the callbacks work on.
    std::atomic<int> running{0};
    DSPImpl()
    {
        output.owner = this;
        dryPath.owner = this;
        dryPath.dry = true;
    }
    // Runs the unit over one block: out starts as a copy of in, so a callback
    // that writes nothing passes the sound on. False when nothing ran (also
    // once the unit is released).
    bool Process(float* in, float* out, unsigned frames, int channels);
    // Whether the calling thread is inside the unit's own callback.
    bool RunningOnThisThread() const;
};

// A 3D reverb of createReverb.
class ReverbImpl : public Reverb
{
public:
    SystemImpl* system = nullptr;
    FMOD_VECTOR position{0, 0, 0};
    float minDistance = 0, maxDistance = 0;
    FMOD_REVERB_PROPERTIES properties{};
    bool active = false;
};

// The properties of "no reverb" (Room -10000), which a blend fades towards.
FMOD_REVERB_PROPERTIES ReverbOff();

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
    // The system reverb: a reverb unit fed by the channels' reverb sends. It
    // joins the output ("Soundcard") until the routing moves it into a group's
    // sum; it runs while a 3D reverb weighs in.
    DSPImpl* soundcard = nullptr;
    DSPImpl* systemReverb = nullptr;
    GroupImpl* reverbTarget = nullptr;    // null: the output
    bool reverbConnected = true;
    std::vector<ReverbImpl*> reverbs;
    FMOD_REVERB_PROPERTIES reverbBlend{};
    std::atomic<bool> reverbActive{false};
    bool reverbWasActive = false;         // mixer thread only
    std::vector<float> reverbBus;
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

    // The stream thread: it keeps the buffers of the user streams filled. The
    // not-real-time output has none; its mixing fills them before each block.
    std::thread streamThread;
    std::mutex streamLock;
    std::condition_variable streamWake, streamIdle;
    std::vector<UserStreamBuffer*> userStreams;
    UserStreamBuffer* streamFilling = nullptr;  // the buffer whose callback runs
    bool streamStop = false;
    void StartStreamThread();
    void StopStreamThread();
    void AddUserStream(UserStreamBuffer* stream);
    void RemoveUserStream(UserStreamBuffer* stream);
    void FillUserStreams();
    void WakeStreamThread();

    // The loader of non-blocking opens.
    std::thread loaderThread;
    std::mutex loaderLock;
    std::condition_variable loaderWake, loaderIdle;
    std::deque<SoundImpl*> loaderQueue;
    SoundImpl* loaderCurrent = nullptr;
    bool loaderStop = false;

    // The recordings running, one per capture device at most.
    struct Recording
    {
        SystemImpl* system = nullptr;
        int driver = 0;
        uint32_t device = 0;
        SoundImpl* sound = nullptr;
        bool loop = false;
        int channels = 1;
        std::atomic<uint64_t> position{0};
        std::atomic<bool> running{false};
    };
    std::vector<std::unique_ptr<Recording>> recordings;
    // Stops every recording into the sound (all of them for null); main thread.
    void StopRecordings(SoundImpl* sound);
    bool EnsureSdlAudio();

    int OutputChannels() const;
    FMOD_RESULT StartOutput();
    void StopOutput();
    // Mixes frames (any count) into out, block by block.
    void Mix(float* out, unsigned int frames);
    void MixBlock(float* out, unsigned int frames);
    void RunChain(const std::vector<DSPImpl*>& units, float sumMix, std::vector<float>& signal, unsigned frames, int channels);
    // RunChain's buffers, reused from block to block; only the thread that
    // mixes (one at a time) touches them.
    std::vector<float> chainScratch[4];
    void EndChannelLocked(ChannelImpl* channel);
    void FinishChannel(ChannelImpl* channel);
    // The 3D state of a channel (attenuation, direction, doppler) from its and the
    // listener's attributes; main thread.
    void UpdateAttenuation(ChannelImpl* channel);
    // The system reverb's properties from the active 3D reverbs and the listener.
    void UpdateReverbBlend();
    GroupImpl* CreateGroup(const char* name);
    DSPImpl* CreateNode(DSPImpl::Role role, GroupImpl* group, const char* name);
    // Appends a block to a group's history; called with the lock held.
    void RecordHistoryLocked(GroupImpl* group, const float* samples, unsigned frames);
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
inline DSPConnectionImpl* Impl(DSPConnection* c) { return static_cast<DSPConnectionImpl*>(c); }
inline ReverbImpl* Impl(Reverb* r) { return static_cast<ReverbImpl*>(r); }
}
