// The movie asset (class 152): an Ogg Theora/Vorbis movie stored in the
// serialized asset or streamed from a download, played onto the frame buffer
// of its video texture base; its sound goes to an audio clip that an audio
// source plays. Main thread only.
#pragma once

#include <vector>

#include "Runtime/Audio/Video/BaseVideoTexture.h"
#include "Runtime/Audio/Video/MoviePlayback.h"
#include "Runtime/Objects/PPtr.h"

class AudioClip;
class WWW;

class MovieTexture : public BaseVideoTexture
{
    VEZOD_DECLARE_OBJECT_CLASS(MovieTexture, BaseVideoTexture)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    MovieTexture(MemLabelId label, ObjectCreationMode mode);
    ~MovieTexture() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return false; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    using BaseVideoTexture::UnloadFromGfxDevice;
    void Update() override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    // The playback's own flag, which turns false when a movie without looping ends.
    bool IsMoviePlaying() const { return IsLoaded() && m_MoviePlayback.IsPlaying(); }

    void InitStream(WWW* download);
    bool ReadyToPlay();
    void Rewind();
    void SetMovieAudioClip(AudioClip* clip);
    // The stored clip reference alone (tools writing assets).
    void SetStoredAudioClip(int clipInstanceID) { m_AudioClip = PPtr<AudioClip>(clipInstanceID); }
    AudioClip* GetMovieAudioClip() const;
    // A clip that awakes: the movie textures that awoke before it could be
    // reached (a scene's assets awake one by one while the rest is still being
    // read) link it now.
    static void LinkClipAwakenedLate(AudioClip& clip);
    void SetMovieData(const unsigned char* data, long size);
    const std::vector<uint8_t>& GetMovieData() const { return m_MovieData; }
    bool TryLoadMovie();
    bool IsLoaded() const { return m_MoviePlayback.MovieHasAudio() || m_MoviePlayback.MovieHasVideo(); }
    bool GetLoop() const { return m_MoviePlayback.GetLoop(); }
    void SetLoop(bool loop) { m_MoviePlayback.SetLoop(loop); }
    float GetMovieDuration() const { return m_MoviePlayback.GetMovieDuration(); }
    MoviePlayback& GetMoviePlayback() { return m_MoviePlayback; }
    WWW* GetStreamData() const { return m_StreamData; }

private:
    bool LoadMovie();
    void LinkClip(AudioClip& clip);

    std::vector<uint8_t> m_MovieData;
    MoviePlayback m_MoviePlayback;
    PPtr<AudioClip> m_AudioClip;
    WWW* m_StreamData;
};

void RegisterClass_MovieTexture();
