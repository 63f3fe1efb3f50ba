/*
 * Binds one Ogg decoder to a video texture and an audio clip, and feeds it either the object's own
 * bytes or a download. Loading reads the headers; once a sound or video track is known, the movie
 * counts as loaded and the frame memory is sized from it. After that, each update lets the decoder
 * advance and uploads the texture when it reports success. Clip and decoder point at each other,
 * and movies whose clip cannot be resolved yet wait in a shared map keyed by clip ID.
 */
#include "Runtime/Audio/Video/MovieTexture.h"

#include <algorithm>
#include <map>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Files/WebStreams/WWW.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(MovieTexture, kObjectClassFlagsNone)

namespace
{
const TransferMetaFlags kHideInEditor = static_cast<TransferMetaFlags>(1);
const TransferMetaFlags kStrongPPtr = static_cast<TransferMetaFlags>(16);

// Movie textures that awoke while their clip could not be reached yet, by the
// clip's instance ID (main thread only).
std::multimap<int, MovieTexture*>& ClipsAwaited()
{
    static std::multimap<int, MovieTexture*> awaited;
    return awaited;
}

void StopAwaitingClip(MovieTexture* movie)
{
    std::multimap<int, MovieTexture*>& awaited = ClipsAwaited();
    // Searches by movie rather than by key, because SetStoredAudioClip can change the reference
    // after the entry was made.
    for (auto it = awaited.begin(); it != awaited.end();)
        it = it->second == movie ? awaited.erase(it) : std::next(it);
}
}  // namespace

MovieTexture::MovieTexture(MemLabelId label, ObjectCreationMode mode) : Super(label, mode), m_StreamData(nullptr)
{
    m_MoviePlayback.SetMovieTexture(this);
    GetSettings().m_WrapMode = 1;
}

MovieTexture::~MovieTexture()
{
    // The map holds raw pointers, so an entry left behind would let LinkClipAwakenedLate follow a
    // pointer to a destroyed movie.
    StopAwaitingClip(this);
    if (m_StreamData != nullptr)
        m_StreamData->Release();
    m_StreamData = nullptr;
}

bool MovieTexture::LoadMovie()
{
    // A download takes precedence over stored bytes.
    if (m_StreamData != nullptr)
        return m_MoviePlayback.LoadMovieData(m_StreamData);
    return m_MoviePlayback.LoadMovieData(m_MovieData.empty() ? nullptr : m_MovieData.data(), long(m_MovieData.size()));
}

bool MovieTexture::TryLoadMovie()
{
    // The decoder's result is only passed on; whether frame memory is set up depends on a track
    // having been found.
    const bool loaded = LoadMovie();
    if (IsLoaded())
        InitVideoMemory(m_MoviePlayback.GetMovieWidth(), m_MoviePlayback.GetMovieHeight());
    return loaded;
}

void MovieTexture::LinkClip(AudioClip& clip)
{
    clip.SetMoviePlayback(&m_MoviePlayback);
    m_MoviePlayback.SetMovieAudioClip(&clip);
}

// Takes the waiting movies out of the map before linking any, so no iterator is live while
// LinkClip runs. The reference is checked again: if two movies wait for clip 40 and one has since
// been given clip 52, only the other is linked, and both entries go.
void MovieTexture::LinkClipAwakenedLate(AudioClip& clip)
{
    std::multimap<int, MovieTexture*>& awaited = ClipsAwaited();
    auto range = awaited.equal_range(clip.GetInstanceID());
    std::vector<MovieTexture*> movies;
    for (auto it = range.first; it != range.second; ++it)
        movies.push_back(it->second);
    awaited.erase(range.first, range.second);
    for (MovieTexture* movie : movies)
        if (movie->m_AudioClip.GetInstanceID() == clip.GetInstanceID())
            movie->LinkClip(clip);
}

void MovieTexture::AwakeFromLoad(AwakeFromLoadMode)
{
    // Awaking a second time must not leave two entries for the same movie.
    StopAwaitingClip(this);
    if (AudioClip* clip = m_AudioClip)
        LinkClip(*clip);
    else if (m_AudioClip.GetInstanceID() != 0)
        // Not read yet: the clip links itself when it awakes.
        ClipsAwaited().emplace(m_AudioClip.GetInstanceID(), this);
    // A movie texture without data (made by code, awaiting its bytes) has
    // nothing to load yet.
    if (m_StreamData == nullptr && m_MovieData.empty())
        return;
    LoadMovie();
    if (!IsLoaded())
        return;
    InitVideoMemory(m_MoviePlayback.GetMovieWidth(), m_MoviePlayback.GetMovieHeight());
    // The clip was linked before the headers were read: it takes the movie's
    // rate and channels now.
    if (AudioClip* clip = m_MoviePlayback.GetMovieAudioClip())
        clip->SetMoviePlayback(&m_MoviePlayback);
}

// Sets up the clip and keeps a reference to the download, but decodes nothing; ReadyToPlay, Play
// or TryLoadMovie loads the headers later.
void MovieTexture::InitStream(WWW* download)
{
    m_StreamData = download;
    if (download == nullptr)
    {
        m_AudioClip = PPtr<AudioClip>();
        m_MoviePlayback.SetMovieAudioClip(nullptr);
        return;
    }
    download->Retain();
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(kAudioClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
    clip->Reset();
    clip->AwakeFromLoad(kDefaultAwakeFromLoad);
    m_AudioClip = PPtr<AudioClip>(clip->GetInstanceID());
    clip->InitStream(nullptr, &m_MoviePlayback, false, false, FMOD_SOUND_TYPE_UNKNOWN);
    m_MoviePlayback.SetMovieAudioClip(clip);
}

// A movie from stored bytes is ready once loaded. A download must also be expected to finish
// before about 1.1 times the movie's length has passed.
bool MovieTexture::ReadyToPlay()
{
    if (!IsLoaded())
    {
        LoadMovie();
        if (!IsLoaded())
            return false;
        InitVideoMemory(m_MoviePlayback.GetMovieWidth(), m_MoviePlayback.GetMovieHeight());
    }
    if (m_StreamData == nullptr)
        return true;
    // The estimate is stored in the decoder, so later calls only compare it with the remaining
    // download time.
    float duration = m_MoviePlayback.GetMovieDuration();
    if (duration <= 0.0f)
    {
        // Without a progress yet the estimate waits; a bit rate of 0 is unknown.
        const float progress = m_StreamData->GetProgress();
        const int bitrate = m_MoviePlayback.GetMovieBitrate();
        if (progress <= 0.0f || bitrate <= 0)
            return false;
        m_StreamData->LockPartialData();
        const double received = double(m_StreamData->GetPartialSize());
        m_StreamData->UnlockPartialData();
        // The cap keeps the conversion to int in range: 30,000,000 bytes at progress 0.01 would
        // give 3,000,000,000, which an int cannot hold.
        const double total = std::min(received / double(progress), double(INT32_MAX));
        // The factor 0.125 turns bits into bytes. With 1,000,000 bytes at progress 0.25 the total
        // is 4,000,000; at 800,000 bits per second that is 100,000 bytes per second, so 40
        // seconds, and playback may start once the ETA is below 44.
        duration = float(double(int(total)) / (double(bitrate) * 0.125));
        m_MoviePlayback.SetMovieDuration(duration);
    }
    return duration * 1.1f > m_StreamData->GetETA();
}

// Loads on demand. If no track is found yet, it returns without setting the playing flag, so the
// caller has to call again.
void MovieTexture::Play()
{
    if (!IsLoaded())
    {
        LoadMovie();
        if (!IsLoaded())
            return;
        InitVideoMemory(m_MoviePlayback.GetMovieWidth(), m_MoviePlayback.GetMovieHeight());
    }
    m_MoviePlayback.Play();
    SetPlayingFlag(true);
}

void MovieTexture::Pause()
{
    if (!IsLoaded())
        return;
    m_MoviePlayback.Pause();
    SetPlayingFlag(false);
}

void MovieTexture::Stop()
{
    if (!IsLoaded())
        return;
    m_MoviePlayback.Stop();
    SetPlayingFlag(false);
}

void MovieTexture::Rewind()
{
    if (IsLoaded())
        m_MoviePlayback.Rewind();
}

void MovieTexture::Update()
{
    if (IsLoaded() && m_MoviePlayback.Update())
        UploadTextureData();
}

// Deletes only the device texture; the frame buffer in memory stays, which lets UploadToGfxDevice
// build the texture again from it.
void MovieTexture::UnloadFromGfxDevice(bool)
{
    if (!IsLoaded())
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->DeleteTexture(GetTextureID());
}

void MovieTexture::UploadToGfxDevice()
{
    if (!IsLoaded())
        return;
    // A buffer that still has the movie's size is kept and only the device texture is created.
    // Otherwise, say a 640x360 buffer for a 1280x720 movie, the memory is released and set up
    // anew.
    if (GetImageBuffer() != nullptr && GetDataWidth() == m_MoviePlayback.GetMovieWidth() && GetDataHeight() == m_MoviePlayback.GetMovieHeight())
        CreateGfxTextureAndUploadData();
    else
    {
        ReleaseVideoMemory();
        InitVideoMemory(m_MoviePlayback.GetMovieWidth(), m_MoviePlayback.GetMovieHeight());
    }
    UploadTextureData();
}

void MovieTexture::SetMovieAudioClip(AudioClip* clip)
{
    StopAwaitingClip(this);
    m_AudioClip = PPtr<AudioClip>(clip ? clip->GetInstanceID() : 0);
    if (clip != nullptr)
        LinkClip(*clip);
    else
        m_MoviePlayback.SetMovieAudioClip(nullptr);
}

AudioClip* MovieTexture::GetMovieAudioClip() const
{
    return m_AudioClip;
}

// Copies the bytes, so the caller keeps its own buffer. Null or a size of zero or less empties the
// store. Nothing is loaded here.
void MovieTexture::SetMovieData(const unsigned char* data, long size)
{
    if (data == nullptr || size <= 0)
    {
        m_MovieData.clear();
        return;
    }
    m_MovieData.assign(data, data + size);
}

template<class TransferFunction>
void MovieTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The decoder owns the loop setting, so it passes through a local; when writing, SetLoop just
    // puts the same value back.
    bool loop = m_MoviePlayback.GetLoop();
    transfer.Transfer(loop, "m_Loop");
    transfer.Align();
    m_MoviePlayback.SetLoop(loop);
    transfer.Transfer(m_AudioClip, "m_AudioClip", kStrongPPtr);
    // The movie's bytes end with the padding to 4 inside the field.
    AlignedArray<std::vector<uint8_t>> movieData{m_MovieData};
    transfer.Transfer(movieData, "m_MovieData", kHideInEditor);
    int colorSpace = int(GetStoredColorSpace());
    transfer.Transfer(colorSpace, "m_ColorSpace", kHideInEditor);
    // Only reading may change the texture's colour space; writing leaves it alone.
    if (transfer.IsReading())
        SetStoredColorSpaceNoDirtyNoApply(TextureColorSpace(colorSpace));
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(MovieTexture)

void RegisterClass_MovieTexture()
{
    RegisterInitializeClassCallback(kMovieTextureClassID, &MovieTexture::RegisterClass, nullptr, nullptr, nullptr);
}
