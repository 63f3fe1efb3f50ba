// The clips fed at run time: downloads read through the sound layer's file
// callbacks, movies whose decoded sound waits in a locked queue until the
// sound layer's stream thread pulls it, and clips whose samples scripts
// supply through PCM callbacks.
#include <algorithm>
#include <cstring>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Scripting/AudioScriptBufferManager.h"
#include "Runtime/Audio/Video/MoviePlayback.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingMethods.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/WebStreams/WWW.h"

// One lock serves the queues of all clips: QueueAudioData, GetQueuedAudioData and ClearQueue each
// hold it while they touch m_AudioQueue. Without it the stream thread could copy from the buffer
// while a producer's resize moves it.
std::mutex AudioClip::LegacyData::m_AudioQueueMutex;

namespace
{
// Only reports the mistake. The caller still has to return its own failure value, because clips
// without LegacyData have no queue, movie or callbacks to work on.
void NonLegacyError(const char* signature)
{
    ErrorString(Format("Trying to call %s on non-legacy AudioClip!", signature).c_str());
}

// One opened download sound: the download, the read position and the size
// estimated when it was opened.
struct DownloadReadState
{
    uint32_t unused;
    // Points at the download that the file callbacks read. WWWClose frees this struct but leaves
    // the download alone.
    WWW* www;
    // Byte offset of the next read. WWWSeek refuses offsets beyond the received bytes and WWWRead
    // advances only by what it copied.
    uint32_t position;
    // Reported to the sound layer as the file size and used by WWWSeek as an upper limit. It is
    // fixed at opening and does not follow the download's later progress.
    uint32_t estimatedSize;
};

// Changes only the letters A to Z, so the result does not depend on the locale. The text is taken
// by value, which leaves the caller's string as it was.
std::string LowerCaseASCII(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// Lets InitStream refuse to stream these formats, which it accepts only as complete downloads.
bool IsTrackerType(FMOD_SOUND_TYPE type)
{
    return type == FMOD_SOUND_TYPE_IT || type == FMOD_SOUND_TYPE_MOD || type == FMOD_SOUND_TYPE_S3M || type == FMOD_SOUND_TYPE_XM;
}
}  // namespace

// Calling this again keeps the existing data, so InitStream, SetMoviePlayback, CreateUserSound and
// CreateScriptCallback can each call it without losing what another one stored.
void AudioClip::EnableLegacyMode()
{
    if (m_LegacyData == nullptr)
        m_LegacyData = VEZOD_NEW(LegacyData, kMemAudio)();
}

// Expects the extension without its dot: "OGG" is lowered to "ogg" and gives OGGVORBIS, while
// ".ogg" matches nothing and gives UNKNOWN.
FMOD_SOUND_TYPE AudioClip::GetFormatFromExtension(const std::string& extension)
{
    const std::string ext = LowerCaseASCII(extension);
    if (ext == "ogg")
        return FMOD_SOUND_TYPE_OGGVORBIS;
    if (ext == "mp2" || ext == "mp3")
        return FMOD_SOUND_TYPE_MPEG;
    if (ext == "wav")
        return FMOD_SOUND_TYPE_WAV;
    if (ext == "it")
        return FMOD_SOUND_TYPE_IT;
    if (ext == "xm")
        return FMOD_SOUND_TYPE_XM;
    if (ext == "s3m")
        return FMOD_SOUND_TYPE_S3M;
    if (ext == "mod")
        return FMOD_SOUND_TYPE_MOD;
    return FMOD_SOUND_TYPE_UNKNOWN;
}

// MPEG has a mapping but still counts as unsupported, in line with InitStream, which refuses it.
// So "wav" gives true, while "mp3" and an unlisted extension give false.
bool AudioClip::IsFormatSupportedByPlatform(const std::string& extension)
{
    const FMOD_SOUND_TYPE type = GetFormatFromExtension(extension);
    return type != FMOD_SOUND_TYPE_UNKNOWN && type != FMOD_SOUND_TYPE_MPEG;
}

// Attaches a download, a movie or both. Each refusal happens before m_StreamData is set, so a
// false result leaves no new reference on the download. True means the source was accepted, not
// that a sound exists: a download that is not streamed may still be incomplete.
bool AudioClip::InitStream(WWW* www, MoviePlayback* movie, bool stream, bool compressed, FMOD_SOUND_TYPE type)
{
    EnableLegacyMode();
    if (www != nullptr)
    {
        // A null URL becomes empty text, which yields no known type. Such a download is accepted
        // only if the caller names the type.
        const std::string url = www->GetUrl() ? www->GetUrl() : "";
        const std::string extension = LowerCaseASCII(GetPathNameExtension(url));
        // A type given by the caller wins over the extension: WAV passed with a URL ending in
        // ".ogg" stays WAV.
        if (type == FMOD_SOUND_TYPE_UNKNOWN)
            type = GetFormatFromExtension(extension);
        m_LegacyData->m_Type = type;
        if (type == FMOD_SOUND_TYPE_UNKNOWN)
        {
            ErrorString(Format("Unable to determine the audio type from the URL (%s) . Please specify the type.", url.c_str()).c_str());
            return false;
        }
        if (stream && IsTrackerType(type))
        {
            ErrorString("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play.");
            return false;
        }
        // This also catches an MPEG type the caller passed explicitly, and it applies whether or
        // not the clip is to be streamed.
        if (type == FMOD_SOUND_TYPE_MPEG)
        {
            ErrorString(Format("Streaming of '%s' on this platform is not supported", extension.c_str()).c_str());
            return false;
        }
        // The clip keeps a plain pointer to the download, and the Retain below holds it alive for
        // the file callbacks. SetMoviePlayback gives that reference back when a movie takes the
        // download's place.
        m_LegacyData->m_StreamData = www;
        www->SetAudioClip(this);
        www->Retain();
        // These flags must be stored before the sound is made, since CreateLegacySound reads
        // m_Stream and m_Compressed to choose how and when to open the download.
        m_LegacyData->m_ExternalStream = true;
        m_LegacyData->m_Stream = stream;
        m_LegacyData->m_Compressed = compressed;
        // The sound now, so that a clip played at once sounds (a download that
        // is not streamed gets one only once it is complete).
        RecreateLegacySound();
    }
    // Stored even when null, so a call without a movie drops an earlier one. If both sources are
    // set, CreateLegacySound takes the download first.
    m_LegacyData->m_MoviePlayback = movie;
    if (movie != nullptr)
    {
        m_LegacyData->m_ExternalStream = true;
        RecreateLegacySound();
    }
    return true;
}

// Replaces the clip's sound with one made from the current source.
void AudioClip::RecreateLegacySound()
{
    if (IsAudioDisabled())
        return;
    // The old handle is given up before the new sound is requested, so a failed attempt leaves the
    // clip without its earlier sound.
    m_Sound.Release();
    m_Sound = CreateSound();
    // The state is reset only when there is a sound; otherwise m_OpenState keeps its previous
    // value.
    if (m_Sound.IsValid())
        m_LegacyData->m_OpenState = 0;
}

// Makes a movie the clip's source and takes over its audio layout, without creating a sound here.
// Passing null only clears the pointer and leaves format, channels and rate as they were.
void AudioClip::SetMoviePlayback(MoviePlayback* movie)
{
    if (IsAudioDisabled())
        return;
    EnableLegacyMode();
    m_LegacyData->m_MoviePlayback = movie;
    if (movie == nullptr)
        return;
    m_LegacyData->m_ExternalStream = true;
    // CreateLegacySound looks at the download before the movie, so one left in place would hide
    // the movie. Its reference, taken in InitStream, is dropped here.
    if (m_LegacyData->m_StreamData != nullptr)
    {
        m_LegacyData->m_StreamData->Release();
        m_LegacyData->m_StreamData = nullptr;
    }
    m_Channels = movie->GetMovieAudioChannelCount();
    m_Frequency = movie->GetMovieAudioRate();
    // Sixteen bits and PCM16 match the format CreateFMODSoundFromMovie requests. The bytes queued
    // for this clip have to be in that layout, as pcmread hands them on without conversion.
    m_BitsPerSample = 16;
    m_LegacyData->m_Format = FMOD_SOUND_FORMAT_PCM16;
    m_LegacyData->m_Type = FMOD_SOUND_TYPE_RAW;
    m_LegacyData->m_OpenState = 3;
}

MoviePlayback* AudioClip::GetMoviePlayback() const
{
    if (m_LegacyData == nullptr)
    {
        NonLegacyError("MoviePlayback *AudioClip::GetMoviePlayback() const");
        return nullptr;
    }
    return m_LegacyData->m_MoviePlayback;
}

// Appends a copy of the decoded bytes, all or nothing: if the block would push the queue past
// kMaxQueuedAudioBytes, nothing is stored and false comes back, so the caller still holds the
// data. A block that fills the queue exactly is accepted.
bool AudioClip::QueueAudioData(void* data, unsigned length)
{
    if (m_LegacyData == nullptr)
    {
        NonLegacyError("bool AudioClip::QueueAudioData(void *, unsigned int)");
        return false;
    }
    std::lock_guard<std::mutex> lock(LegacyData::m_AudioQueueMutex);
    dynamic_array<uint8_t>& queue = m_LegacyData->m_AudioQueue;
    if (size_t(queue.size()) + length > kMaxQueuedAudioBytes)
        return false;
    // The old size is the write offset and must be read before the resize. With 1000 bytes queued
    // and 24 added, the queue grows to 1024 and the copy starts at byte 1000.
    const size_t at = queue.size();
    queue.resize_uninitialized(at + length);
    std::memcpy(queue.data() + at, data, length);
    return true;
}

// Takes exactly length bytes from the front, or none. When too little is queued it returns false
// and leaves both the queue and the caller's buffer untouched, so those bytes are still there for
// a later request.
bool AudioClip::GetQueuedAudioData(void** data, unsigned length)
{
    if (m_LegacyData == nullptr)
    {
        NonLegacyError("bool AudioClip::GetQueuedAudioData(void **, unsigned int)");
        return false;
    }
    std::lock_guard<std::mutex> lock(LegacyData::m_AudioQueueMutex);
    dynamic_array<uint8_t>& queue = m_LegacyData->m_AudioQueue;
    if (queue.size() < length)
        return false;
    std::memcpy(*data, queue.data(), length);
    // Closes the gap at the front so the oldest byte is again at offset 0. From 10000 queued bytes
    // a request for 4096 leaves 5904 to move down; source and destination overlap then, which
    // memmove allows and memcpy does not.
    std::memmove(queue.data(), queue.data() + length, queue.size() - length);
    queue.resize_uninitialized(queue.size() - length);
    return true;
}

// Drops sound that is queued but not yet pulled. Bytes already handed to the sound layer are not
// affected.
void AudioClip::ClearQueue()
{
    if (m_LegacyData == nullptr)
    {
        NonLegacyError("void AudioClip::ClearQueue()");
        return;
    }
    std::lock_guard<std::mutex> lock(LegacyData::m_AudioQueueMutex);
    m_LegacyData->m_AudioQueue.clear();
}

// Feeds a movie's stream from the queue. It reads the sound's user data as the clip itself, the
// pointer CreateFMODSoundFromMovie puts in exinfo.userdata, whereas the script callbacks go
// through ClipOfSound. Too little queued data gives NOTREADY and consumes nothing.
FMOD_RESULT F_CALLBACK AudioClip::pcmread(FMOD::Sound* sound, void* data, unsigned int dataLength)
{
    void* userData = nullptr;
    if (sound == nullptr || sound->getUserData(&userData) != FMOD_OK || userData == nullptr)
        return FMOD_ERR_FILE_NOTFOUND;
    AudioClip* clip = static_cast<AudioClip*>(userData);
    if (clip->m_LegacyData == nullptr)
    {
        NonLegacyError("static FMOD_RESULT AudioClip::pcmread(FMOD_SOUND *, void *, unsigned int)");
        return FMOD_ERR_FILE_NOTFOUND;
    }
    return clip->GetQueuedAudioData(&data, dataLength) ? FMOD_OK : FMOD_ERR_NOTREADY;
}

// ---- Download callbacks (the sound layer's file and stream threads) ----

FMOD_RESULT F_CALLBACK AudioClip::WWWOpen(const char* name, int, unsigned int* fileSize, void** handle, void** userData)
{
    if (name == nullptr || fileSize == nullptr || handle == nullptr || userData == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // The name is not text: CreateFMODSoundFromWWW passes the download's address in its place, and
    // this cast turns it back.
    WWW* www = reinterpret_cast<WWW*>(const_cast<char*>(name));
    // The lock covers the size and the progress together, so the estimate is made while the
    // partial data is held. Each path out below has to unlock.
    www->LockPartialData();
    const size_t received = www->GetPartialSize();
    // Nothing has arrived to detect a format from. The state is not yet allocated, so this path
    // leaves nothing for WWWClose to free.
    if (received == 0)
    {
        www->UnlockPartialData();
        return FMOD_ERR_NOTREADY;
    }
    // A download that does not know its progress yet is taken at what arrived.
    const double progress = www->GetProgress();
    // Scales the received bytes up to the whole: 250,000 bytes at progress 0.25 give 4 × 250,000 =
    // 1,000,000.
    double estimate = progress > 0.0 ? (1.0 / progress) * double(received) : double(received);
    // The size is reported in 32 bits, and converting a larger double to uint32_t would be
    // undefined, so it is capped first.
    estimate = std::min(estimate, double(0xFFFFFFFFu));
    DownloadReadState* state = VEZOD_NEW(DownloadReadState, kMemAudio)();
    state->unused = 0;
    state->www = www;
    state->position = 0;
    state->estimatedSize = uint32_t(estimate);
    *fileSize = state->estimatedSize;
    *handle = www;
    *userData = state;
    www->UnlockPartialData();
    return FMOD_OK;
}

// Frees the state WWWOpen allocated. The download stays as it is, because the clip holds the
// reference to it, not the opened file.
FMOD_RESULT F_CALLBACK AudioClip::WWWClose(void* handle, void* userData)
{
    if (handle == nullptr || userData == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    DownloadReadState* state = static_cast<DownloadReadState*>(userData);
    VEZOD_DELETE(state, kMemAudio);
    return FMOD_OK;
}

// Copies from the received part at the current position and advances it. On a finished download of
// 5000 bytes with the position at 4000, a request for 4096 copies 1000, reports 1000 and returns
// EOF.
FMOD_RESULT F_CALLBACK AudioClip::WWWRead(void* handle, void* buffer, unsigned int sizeBytes, unsigned int* bytesRead, void* userData)
{
    if (handle == nullptr || userData == nullptr || bytesRead == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    WWW* www = static_cast<WWW*>(handle);
    DownloadReadState* state = static_cast<DownloadReadState*>(userData);
    *bytesRead = 0;
    www->LockPartialData();
    const size_t received = www->GetPartialSize();
    // At the received end of a download still running the bytes are not
    // there yet: that is not the end of the file.
    if (state->position > received || (state->position == received && !www->IsDownloadingDone()))
    {
        www->UnlockPartialData();
        return FMOD_ERR_NOTREADY;
    }
    // The check above has ruled out a position beyond the received bytes, so this unsigned
    // subtraction cannot wrap.
    const size_t count = std::min<size_t>(received - state->position, sizeBytes);
    if (count > 0)
        std::memcpy(buffer, www->GetPartialData() + state->position, count);
    state->position += uint32_t(count);
    *bytesRead = unsigned(count);
    www->UnlockPartialData();
    return count < sizeBytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

// Moves to an absolute offset, which may equal the received size. With 250,000 of an estimated
// 1,000,000 bytes received, a seek to 300,000 fails and leaves the old position in place.
FMOD_RESULT F_CALLBACK AudioClip::WWWSeek(void* handle, unsigned int position, void* userData)
{
    if (handle == nullptr || userData == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    WWW* www = static_cast<WWW*>(handle);
    DownloadReadState* state = static_cast<DownloadReadState*>(userData);
    www->LockPartialData();
    const size_t received = www->GetPartialSize();
    if (position > received || position > state->estimatedSize)
    {
        www->UnlockPartialData();
        return FMOD_ERR_FILE_COULDNOTSEEK;
    }
    state->position = position;
    www->UnlockPartialData();
    return FMOD_OK;
}

// ---- Sounds of run-time clips ----

FMOD::Sound* AudioManager::CreateFMODSoundFromWWW(WWW* www, FMOD_SOUND_TYPE type, FMOD_SOUND_FORMAT format, int frequency, int channels,
                                                  bool stream, bool compressed)
{
    // Without a sound system or a download the result is null, which CreateLegacySound turns into
    // an empty handle.
    if (m_FMODSystem == nullptr || www == nullptr)
        return nullptr;
    FMOD_CREATESOUNDEXINFO exinfo;
    // Fields not set below must be zero for FMOD to treat them as unused, and cbsize tells it
    // which layout of the struct it is given.
    std::memset(&exinfo, 0, sizeof(exinfo));
    exinfo.cbsize = int(sizeof(exinfo));
    exinfo.decodebuffersize = 16384;
    exinfo.suggestedsoundtype = type;
    exinfo.format = format;
    exinfo.defaultfrequency = frequency;
    exinfo.numchannels = channels;
    // These four replace FMOD's own file access for this sound, so it takes its bytes from the
    // download's memory.
    exinfo.useropen = &AudioClip::WWWOpen;
    exinfo.userclose = &AudioClip::WWWClose;
    exinfo.userread = &AudioClip::WWWRead;
    exinfo.userseek = &AudioClip::WWWSeek;
    FMOD_MODE mode = FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_NORMAL;
    mode |= type == FMOD_SOUND_TYPE_MPEG ? FMOD_MPEGSEARCH : FMOD_IGNORETAGS;
    // Streaming takes precedence: compressed matters only for a sound that is loaded whole.
    mode |= stream ? FMOD_CREATESTREAM : compressed ? FMOD_CREATECOMPRESSEDSAMPLE : FMOD_CREATESAMPLE;
    // Raw data has no header, so FMOD must be told to take format, rate and channels from exinfo.
    if (type == FMOD_SOUND_TYPE_RAW)
        mode |= FMOD_OPENRAW;
    FMOD::Sound* sound = nullptr;
    const FMOD_RESULT result = m_FMODSystem->createSound(reinterpret_cast<const char*>(www), mode, &exinfo, &sound);
    // An open refused by WWWOpen, for instance because no byte has arrived, ends up here as well.
    if (result != FMOD_OK)
    {
        LogFMODCallFailure(result, "Runtime/Audio/AudioManager", 0, "m_FMODSystem->createSound((const char*)www, mode, &exinfo, &sound)");
        return nullptr;
    }
    // The sound is created with the looping flag and then switched to play once.
    sound->setMode(FMOD_LOOP_OFF);
    return sound;
}

// Opens an endless user stream that pulls its samples through pcmread. A clip without a movie, or
// a movie without sound, gives null.
FMOD::Sound* AudioManager::CreateFMODSoundFromMovie(AudioClip* clip)
{
    if (m_FMODSystem == nullptr || clip == nullptr)
        return nullptr;
    MoviePlayback* movie = clip->GetMoviePlaybackIfLegacy();
    if (movie == nullptr || !movie->MovieHasAudio())
        return nullptr;
    FMOD_CREATESOUNDEXINFO exinfo;
    std::memset(&exinfo, 0, sizeof(exinfo));
    exinfo.cbsize = int(sizeof(exinfo));
    // The largest 32-bit length, as no total size is taken from the movie.
    exinfo.length = 0xFFFFFFFFu;
    exinfo.decodebuffersize = 4096;
    exinfo.format = FMOD_SOUND_FORMAT_PCM16;
    exinfo.defaultfrequency = movie->GetMovieAudioRate();
    exinfo.numchannels = movie->GetMovieAudioChannelCount();
    exinfo.pcmreadcallback = &AudioClip::pcmread;
    // pcmread finds its clip only through this pointer, so the clip has to outlive the stream.
    exinfo.userdata = clip;
    // OPENUSER makes the callback the only source of samples, which is why the name passed to
    // createSound can be null.
    const FMOD_MODE mode = FMOD_IGNORETAGS | FMOD_OPENUSER | FMOD_CREATESTREAM | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_NORMAL;
    FMOD::Sound* sound = nullptr;
    const FMOD_RESULT result = m_FMODSystem->createSound(nullptr, mode, &exinfo, &sound);
    if (result != FMOD_OK)
    {
        LogFMODCallFailure(result, "Runtime/Audio/AudioManager", 0, "m_FMODSystem->createSound(0, mode, &exinfo, &sound)");
        return nullptr;
    }
    sound->setMode(FMOD_LOOP_OFF);
    return sound;
}

// Chooses the source: the download, then the movie, otherwise the sound the clip already has.
// LegacyData must exist, since it is dereferenced at once. An empty handle means that no sound
// could be made now.
SoundHandle AudioClip::CreateLegacySound()
{
    LegacyData& legacy = *m_LegacyData;
    AudioManager* manager = GetAudioManagerPtr();
    SoundManager* sounds = manager ? manager->GetSoundManager() : nullptr;
    if (manager == nullptr || sounds == nullptr)
        return SoundHandle();
    FMOD::Sound* sound = nullptr;
    if (legacy.m_StreamData != nullptr)
    {
        // A download that is not streamed opens only once it is complete.
        if (!legacy.m_Stream && legacy.m_StreamData->GetProgress() != 1.0f)
            return SoundHandle();
        sound = manager->CreateFMODSoundFromWWW(legacy.m_StreamData, legacy.m_Type, legacy.m_Format, m_Frequency, m_Channels, legacy.m_Stream,
                                                legacy.m_Compressed);
    }
    else if (legacy.m_MoviePlayback != nullptr)
        sound = manager->CreateFMODSoundFromMovie(this);
    else
        return m_Sound;
    if (sound == nullptr)
        return SoundHandle();
    // Wraps the raw sound in a handle tied to this clip, so that the sound manager handles it from
    // here on.
    return sounds->GetHandleFromFMODSound(sound, 0, this);
}

// ---- Script clips ----

namespace
{
// The clip a sound of the sound manager belongs to, or null.
AudioClip* ClipOfSound(FMOD::Sound* sound)
{
    void* userData = nullptr;
    if (sound == nullptr || sound->getUserData(&userData) != FMOD_OK || userData == nullptr)
        return nullptr;
    const SoundUserDataGeneric* tagged = static_cast<const SoundUserDataGeneric*>(userData);
    // The type tag is checked before m_Owner is cast, since user data of another kind would be
    // misread as a sound instance.
    if (tagged->m_Type != GetSoundInstanceUserDataType() || tagged->m_Owner == nullptr)
        return nullptr;
    SampleClip* clip = static_cast<SoundHandle::Instance*>(tagged->m_Owner)->m_PreResolvedSampleClip;
    return clip != nullptr && clip->IsDerivedFrom(kAudioClipClassID) ? static_cast<AudioClip*>(clip) : nullptr;
}
}  // namespace

// Looks up the managed methods that the two PCM callbacks invoke. Without a managed object the
// lookup is skipped and the callbacks stay as they were; a null reader makes ScriptPCMReadCallback
// deliver silence.
void AudioClip::CreateScriptCallback()
{
    if (IsAudioDisabled() || GetCachedScriptingObject() == nullptr)
        return;
    EnableLegacyMode();
    m_LegacyData->m_PCMReaderCallback = Scripting::GetMethod("VezodEngine.dll", "VezodEngine", "AudioClip", "InvokePCMReaderCallback_Internal");
    m_LegacyData->m_PCMSetPositionCallback =
        Scripting::GetMethod("VezodEngine.dll", "VezodEngine", "AudioClip", "InvokePCMSetPositionCallback_Internal");
}

// Turns the clip into one whose samples come from script. True says the clip has been set up;
// whether a sound came of it is to be seen from m_Sound.
bool AudioClip::CreateUserSound(const std::string& name, uint32_t lengthSamples, short channels, uint32_t frequency, bool stream)
{
    if (IsAudioDisabled())
        return false;
    EnableLegacyMode();
    m_Sound.Release();
    m_Channels = int(channels);
    m_Frequency = int(frequency);
    m_BitsPerSample = 32;
    m_LegacyData->m_UserGenerated = true;
    m_LegacyData->m_UserLengthSamples = lengthSamples;
    m_LegacyData->m_UserIsStream = stream;
    // The length is in sample frames, so the channel count does not enter: 88,200 frames at 44,100
    // Hz last 2 seconds. A frequency of 0 gives length 0 instead of a division by zero.
    m_Length = frequency > 0 ? float(double(lengthSamples) / double(frequency)) : 0.0f;
    m_LegacyData->m_Format = FMOD_SOUND_FORMAT_PCMFLOAT;
    SetName(name.c_str());
    // The methods must be known before the sound is made, because FMOD can ask for samples while
    // it is still creating it.
    CreateScriptCallback();
    m_Sound = CreateSound();
    return true;
}

SoundHandle AudioClip::CreateUserGeneratedSound()
{
    LegacyData& legacy = *m_LegacyData;
    SoundManager* sounds = GetSoundManager();
    if (sounds == nullptr)
        return SoundHandle();
    // The byte length comes from a script's arguments: it must fit the 32 bits
    // the sound layer takes.
    const uint64_t bytes = uint64_t(m_Channels > 0 ? m_Channels : 0) * uint64_t(legacy.m_UserLengthSamples) * 4u;
    // Two channels of 48,000 frames take 2 × 48,000 × 4 = 384,000 bytes. Two of 600,000,000 would
    // need 4,800,000,000, more than 32 bits hold, and are refused, as are zero frames or no
    // channels.
    if (bytes == 0 || bytes > 0xFFFFFFFFu)
    {
        ErrorString(Format("AudioClip '%s': %d channels of %u sample frames do not make a sound", GetName(), m_Channels, legacy.m_UserLengthSamples)
                        .c_str());
        return SoundHandle();
    }
    FMOD_CREATESOUNDEXINFO exinfo;
    std::memset(&exinfo, 0, sizeof(exinfo));
    exinfo.cbsize = int(sizeof(exinfo));
    exinfo.length = unsigned(bytes);
    exinfo.numchannels = m_Channels;
    exinfo.defaultfrequency = m_Frequency;
    // CreateUserSound sets this to PCMFLOAT, which is what the factor of 4 bytes in the length
    // relies on.
    exinfo.format = legacy.m_Format;
    exinfo.suggestedsoundtype = legacy.m_Type;
    exinfo.pcmreadcallback = &AudioClip::ScriptPCMReadCallback;
    exinfo.pcmsetposcallback = &AudioClip::ScriptPCMSetPositionCallback;
    // A streamed clip asks the script for samples as it plays; the other kind has its buffer
    // filled when the sound is created.
    const FMOD_MODE mode = legacy.m_UserIsStream ? (FMOD_OPENUSER | FMOD_CREATESTREAM | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_NORMAL)
                                                 : (FMOD_OPENUSER | FMOD_CREATESAMPLE | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_NORMAL);
    const FMOD_RESULT result = sounds->createSound(GetName(), mode, &exinfo, m_Sound, 0, this);
    if (result != FMOD_OK)
        LogFMODCallFailure(result, "Runtime/Audio/AudioClip", 846, "GetSoundManager()->createSound(GetName(), mode, &exinfo, m_Sound, 0, this)");
    return m_Sound;
}

// Fills the buffer from the script's reader. A sound without a usable clip ends with EOF, while a
// missing managed object, reader or thread attachment returns OK with silence, so playback goes
// on.
FMOD_RESULT F_CALLBACK AudioClip::ScriptPCMReadCallback(FMOD::Sound* sound, void* data, unsigned int dataLength)
{
    // A reader that throws, or none at all, leaves silence rather than
    // whatever the buffer held.
    if (data != nullptr)
        std::memset(data, 0, dataLength);
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr)
        return FMOD_ERR_FILE_EOF;
    if (clip->m_LegacyData == nullptr)
    {
        NonLegacyError("static FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND *, void *, unsigned int)");
        return FMOD_ERR_FILE_EOF;
    }
    MonoObject* wrapper = clip->GetCachedScriptingObject();
    AudioManager* manager = GetAudioManagerPtr();
    if (wrapper == nullptr || manager == nullptr || clip->m_LegacyData->m_PCMReaderCallback.IsNull() || data == nullptr)
        return FMOD_OK;
    AudioScriptBufferManager& buffers = manager->GetScriptBufferManager();
    // A domain reload waits for the stream thread to leave the domain it goes
    // with.
    buffers.DetachFilterThreadIfNecessary();
    if (!buffers.AttachFilterThread())
        return FMOD_OK;
    // Held from fetching the array to the final copy, so that another callback taking this mutex
    // cannot refill the array in between.
    AutoLock lock(buffers.GetPCMReadMutex());
    const uint32_t capacity = AudioScriptBufferManager::kPCMReadArrayCapacity;
    // The length is in bytes and a float takes 4, so 4096 bytes mean 1024 samples if the capacity
    // allows. Whatever exceeds the capacity stays silent from the memset above.
    const uint32_t count = std::min(dataLength / 4, capacity);
    MonoArray* array = nullptr;
    buffers.GetPCMReadArray(count, array);
    if (array == nullptr)
        return FMOD_OK;
    ScriptingInvocation invocation(clip->m_LegacyData->m_PCMReaderCallback);
    invocation.object = wrapper;
    invocation.objectInstanceIDContextForException = clip->GetInstanceID();
    invocation.arguments.AddArray(array);
    MonoException* exception = nullptr;
    invocation.Invoke(&exception);
    // After an exception the array may be only partly written, so nothing is copied and the
    // silence remains.
    if (exception == nullptr)
        std::memcpy(data, scripting_array_element_ptr(array, 0, sizeof(float)), size_t(count) * 4);
    return FMOD_OK;
}

// Tells the script that the play position changed, passing the position on as an int without its
// time unit. An exception in the script is not passed to the sound layer, which still gets OK.
FMOD_RESULT F_CALLBACK AudioClip::ScriptPCMSetPositionCallback(FMOD::Sound* sound, int, unsigned int position, FMOD_TIMEUNIT)
{
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    if (clip->m_LegacyData == nullptr)
    {
        NonLegacyError("static FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND *, int, unsigned int, FMOD_TIMEUNIT)");
        return FMOD_ERR_FILE_COULDNOTSEEK;
    }
    MonoObject* wrapper = clip->GetCachedScriptingObject();
    AudioManager* manager = GetAudioManagerPtr();
    if (wrapper == nullptr || manager == nullptr || clip->m_LegacyData->m_PCMSetPositionCallback.IsNull())
        return FMOD_OK;
    AudioScriptBufferManager& buffers = manager->GetScriptBufferManager();
    // As in the read callback, the thread must be attached before managed code runs. The read
    // mutex is not needed here, because the shared sample array is not used.
    buffers.DetachFilterThreadIfNecessary();
    if (!buffers.AttachFilterThread())
        return FMOD_OK;
    ScriptingInvocation invocation(clip->m_LegacyData->m_PCMSetPositionCallback);
    invocation.object = wrapper;
    invocation.objectInstanceIDContextForException = clip->GetInstanceID();
    invocation.arguments.AddInt(int(position));
    MonoException* exception = nullptr;
    invocation.Invoke(&exception);
    return FMOD_OK;
}
