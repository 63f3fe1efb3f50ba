// The decoder of an Ogg movie held in memory: one Theora video stream and one
// Vorbis audio stream. It owns the demultiplexer and both decoders, runs the
// movie clock (driven by the sound when a voice plays it, else by game or real
// time in steps of at most 0.1 s), converts each due frame into its video
// texture and hands the sound, as 16-bit PCM in blocks of 16384 bytes, to the
// movie's audio clip, from whose queue the sound layer pulls it.
//
// Main thread only; the sound reaches the stream thread only through the
// clip's locked queue. With a download the download's partial-data lock is
// held around each load and each decoding pass.
#pragma once

#include <cstdint>

#include <ogg/ogg.h>
#include <theora/theora.h>
#include <vorbis/codec.h>

#include "Runtime/Audio/sound/SoundChannel.h"

class AudioClip;
class BaseVideoTexture;
class WWW;

class MoviePlayback
{
public:
    static constexpr int kAudioBufferSize = 16384;
    static constexpr int kChunkSize = 4096;
    // What a download must hold before the movie loads from it.
    static constexpr size_t kMinimumDownloadBytes = 16384;

    MoviePlayback();
    ~MoviePlayback();
    MoviePlayback(const MoviePlayback&) = delete;
    MoviePlayback& operator=(const MoviePlayback&) = delete;

    bool LoadMovieData(unsigned char* data, long size);
    bool LoadMovieData(WWW* download);
    bool Update();
    void Play();
    void Pause();
    void PauseAudio();
    void Stop();
    void Rewind();
    void SetLoop(bool loop);
    bool GetLoop() const { return m_Loop; }
    void SetAudioChannel(SoundChannel channel);
    const SoundChannel& GetAudioChannel() const { return m_AudioChannel; }
    double GetMovieTime(bool audioPlaying);
    bool MovieStreamImage();
    void Cleanup();
    void ChangeMovieData(unsigned char* data, long size)
    {
        m_Data = data;
        m_DataSize = int32_t(size);
    }

    int GetMovieWidth() const;
    int GetMovieHeight() const;
    int GetMovieAudioRate() const { return m_HasAudio ? int(m_VorbisInfo.rate) : 0; }
    int GetMovieAudioChannelCount() const { return m_HasAudio ? m_VorbisInfo.channels : 0; }
    bool MovieHasAudio() const { return m_HasAudio; }
    bool MovieHasVideo() const { return m_HasVideo; }
    int GetMovieBitrate() const;
    float GetMovieDuration() const { return m_Duration; }
    void SetMovieDuration(float duration) { m_Duration = duration; }
    bool IsPlaying() const { return m_IsPlaying; }

    void SetMovieTexture(BaseVideoTexture* texture) { m_Texture = texture; }
    BaseVideoTexture* GetMovieTexture() const { return m_Texture; }
    void SetMovieAudioClip(AudioClip* clip) { m_AudioClip = clip; }
    AudioClip* GetMovieAudioClip() const { return m_AudioClip; }
    WWW* GetDataStream() const { return m_DataStream; }

    // The audio buffer's state, for the clip and for tests.
    int GetAudioBufferFill() const { return m_AudioBufferFill; }
    int64_t GetAudioBufferGranulePos() const { return m_AudioBufferGranulePos; }
    bool IsPlaybackStarted() const { return m_PlaybackStarted; }
    bool NoMoreData() const { return m_NoMoreData; }
    // The movie has ended without looping and its voice still plays the
    // sound queued before the end; it pauses once that has been heard.
    bool IsAudioPlayingOut() const { return m_AudioPlayingOut; }

    // One decoded Vorbis sample as the queue holds it: scaled by 32767,
    // rounded half away from zero (almost), clamped to 16 bits.
    static int16_t FloatToPCM16(float value);
    // The comment value after "tag=" of the n-th comment that starts so
    // (case-sensitive), or null.
    static const char* QueryVorbisComment(const vorbis_comment* comment, const char* tag, int index);

private:
    int ReadChunk();
    void QueuePage();
    bool ReadHeaders();
    bool FrameFitsTexture();
    bool TextureKeepsFrameBuffer() const;
    double Now() const;
    double RealTime() const;
    bool AudioTrackEnded() const;
    void EndAudioTrack();
    bool OfferAudioBuffer();
    void PlayOutAudio();

    ogg_sync_state m_OggSync;
    ogg_page m_OggPage;
    ogg_stream_state m_TheoraStream;
    theora_info m_TheoraInfo;
    theora_comment m_TheoraComment;
    theora_state m_TheoraState;
    ogg_stream_state m_VorbisStream;
    vorbis_info m_VorbisInfo;
    vorbis_comment m_VorbisComment;
    vorbis_dsp_state m_VorbisDSP;
    vorbis_block m_VorbisBlock;

    bool m_PlaybackStarted;
    bool m_VideoBufferReady;
    double m_VideoBufferTime;
    int32_t m_AudioBufferFill;
    bool m_AudioBufferReady;
    uint8_t* m_AudioBuffer;
    int64_t m_AudioBufferGranulePos;
    double m_LastAudioTime;
    bool m_NoMoreData;
    unsigned char* m_Data;
    int32_t m_DataSize;
    int32_t m_DataReadPos;
    double m_StartTime;
    double m_LastMovieTime;
    bool m_IsPlaying;
    bool m_Loop;
    bool m_Initialized;
    bool m_HasAudio;
    bool m_VorbisStreamFound;
    bool m_HasVideo;
    bool m_TheoraStreamFound;
    float m_Duration;
    BaseVideoTexture* m_Texture;
    AudioClip* m_AudioClip;
    WWW* m_DataStream;
    SoundChannel m_AudioChannel;
    int m_TheoraHeaders;
    int m_VorbisHeaders;
    bool m_TheoraDecoderReady;
    bool m_VorbisDecoderReady;
    // The end of the sound track. Its last block is rarely full: it is padded
    // with silence to a whole block, because the stream reads the queue in
    // whole pieces (of a size that divides the block), and a piece reaching
    // past the queued bytes is never taken: the last samples would never be
    // heard.
    bool m_AudioTrackEnded;
    int32_t m_AudioBufferPadding;   // bytes of silence at the end of the buffer
    // Frames of sound (silence not counted) queued for the current voice: the
    // voice's position once it has played them all.
    uint64_t m_AudioVoiceFrames;
    bool m_AudioPlayingOut;
};
