/*
 * Plays an Ogg movie held in memory or still downloading: Theora pictures go into the texture's
 * CPU buffer and Vorbis sound into the audio clip's queue. LoadMovieData reads the headers and
 * sets up the decoders; Update then runs MovieStreamImage, which moves bytes through the
 * demultiplexer to the decoders. Playback normally starts once a picture and a full sound buffer
 * are ready, and from then on GetMovieTime decides when a picture is due or too late. At the end
 * of the data Update either rewinds, which reloads the movie, or lets PlayOutAudio finish the
 * sound.
 */
#include "Runtime/Audio/Video/MoviePlayback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/Video/BaseVideoTexture.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Files/WebStreams/WWW.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"

namespace
{
// The largest frame side a movie may have when no device says otherwise.
const int kFallbackTextureLimit = 16384;

// Monotonic, so a change of the system's date cannot move the movie. The origin is arbitrary,
// which is enough because readings are compared with one another.
double FallbackClock()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
}  // namespace

// The sample buffer and the demultiplexer state last as long as the object; Cleanup frees neither,
// so a movie can be reloaded without making them again. The duration stays -1 until a DURATION
// comment is read.
MoviePlayback::MoviePlayback()
    : m_PlaybackStarted(false), m_VideoBufferReady(false), m_VideoBufferTime(0.0), m_AudioBufferFill(0), m_AudioBufferReady(false),
      m_AudioBuffer(static_cast<uint8_t*>(VEZOD_MALLOC(kMemAudioData, kAudioBufferSize))), m_AudioBufferGranulePos(-1), m_LastAudioTime(0.0),
      m_NoMoreData(false), m_Data(nullptr), m_DataSize(0), m_DataReadPos(0), m_StartTime(0.0), m_LastMovieTime(0.0), m_IsPlaying(false),
      m_Loop(false), m_Initialized(false), m_HasAudio(false), m_VorbisStreamFound(false), m_HasVideo(false), m_TheoraStreamFound(false),
      m_Duration(-1.0f), m_Texture(nullptr), m_AudioClip(nullptr), m_DataStream(nullptr), m_TheoraHeaders(0), m_VorbisHeaders(0),
      m_TheoraDecoderReady(false), m_VorbisDecoderReady(false), m_AudioTrackEnded(false), m_AudioBufferPadding(0),
      m_AudioVoiceFrames(0), m_AudioPlayingOut(false)
{
    ogg_sync_init(&m_OggSync);
    std::memset(&m_OggPage, 0, sizeof(m_OggPage));
}

MoviePlayback::~MoviePlayback()
{
    Cleanup();
    if (m_AudioClip != nullptr && m_AudioClip->GetMoviePlaybackIfLegacy() == this)
        m_AudioClip->SetMoviePlayback(nullptr);
    VEZOD_FREE(kMemAudioData, m_AudioBuffer);
    ogg_sync_clear(&m_OggSync);
    if (m_DataStream != nullptr)
        m_DataStream->Release();
    m_AudioChannel = SoundChannel();
}

double MoviePlayback::RealTime() const
{
    if (TimeManager* time = GetTimeManagerPtr())
        return time->GetRealtime();
    return FallbackClock();
}

double MoviePlayback::Now() const
{
    TimeManager* time = GetTimeManagerPtr();
    // While frames are captured at a fixed rate, the engine's time is used, so a movie without
    // sound advances with the captured frames and not with the time they take to render.
    if (time != nullptr && time->GetCaptureFramerate() > 0)
        return time->GetCurTime();
    return RealTime();
}

int MoviePlayback::ReadChunk()
{
    // Zero means the end of what is there now: for a download m_DataSize can grow between calls of
    // Update, and later reads can succeed.
    if (m_Data == nullptr || m_DataReadPos >= m_DataSize)
        return 0;
    const int bytes = std::min<int>(m_DataSize - m_DataReadPos, kChunkSize);
    char* buffer = ogg_sync_buffer(&m_OggSync, kChunkSize);
    std::memcpy(buffer, m_Data + m_DataReadPos, size_t(bytes));
    ogg_sync_wrote(&m_OggSync, bytes);
    m_DataReadPos += bytes;
    return bytes;
}

void MoviePlayback::QueuePage()
{
    // The page is offered to both streams without looking at its owner: ogg_stream_pagein refuses
    // a page whose serial number is not the stream's own.
    if (m_TheoraStreamFound)
        ogg_stream_pagein(&m_TheoraStream, &m_OggPage);
    if (m_VorbisStreamFound)
        ogg_stream_pagein(&m_VorbisStream, &m_OggPage);
}

const char* MoviePlayback::QueryVorbisComment(const vorbis_comment* comment, const char* tag, int index)
{
    if (comment == nullptr || tag == nullptr)
        return nullptr;
    const size_t length = std::strlen(tag);
    int found = 0;
    for (int i = 0; i < comment->comments; ++i)
    {
        const char* text = comment->user_comments[i];
        // The text must hold at least the tag and the '=' sign, so text[length] can be read:
        // DURATION needs 9 characters. For DURATION=12.5 the answer points at 12.5, inside memory
        // that the comment structure owns.
        if (text == nullptr || comment->comment_lengths[i] < int(length) + 1)
            continue;
        if (std::strncmp(text, tag, length) == 0 && text[length] == '=')
        {
            if (found == index)
                return text + length + 1;
            ++found;
        }
    }
    return nullptr;
}

int16_t MoviePlayback::FloatToPCM16(float value)
{
    // Rounds to the nearest integer although the conversion below cuts toward zero: a scaled
    // sample of -2.7 becomes -2.2, then about -3.2, and ends as -3, while 2.7 becomes 3.2 and ends
    // as 3.
    float scaled = value * 32767.0f + 0.5f;
    if (scaled < 0.0f)
        scaled -= 0.99999994f;
    // Clamp before the conversion: a float outside the int range would be undefined.
    if (scaled > 32767.0f)
        return 32767;
    if (scaled < -32768.0f)
        return -32768;
    return int16_t(int(scaled));
}

void MoviePlayback::Cleanup()
{
    if (!m_Initialized)
        return;
    // The flags tell how far loading got: after a failed header search stream states may exist
    // while the decoders do not. Decoders go before the info structures they were built from, and
    // the Vorbis block before its DSP state.
    if (m_HasAudio)
    {
        vorbis_block_clear(&m_VorbisBlock);
        vorbis_dsp_clear(&m_VorbisDSP);
    }
    if (m_VorbisStreamFound)
        ogg_stream_clear(&m_VorbisStream);
    if (m_HasVideo)
        theora_clear(&m_TheoraState);
    if (m_TheoraStreamFound)
        ogg_stream_clear(&m_TheoraStream);
    theora_comment_clear(&m_TheoraComment);
    theora_info_clear(&m_TheoraInfo);
    vorbis_comment_clear(&m_VorbisComment);
    vorbis_info_clear(&m_VorbisInfo);
    m_TheoraStreamFound = false;
    m_VorbisStreamFound = false;
    m_HasVideo = false;
    m_HasAudio = false;
    m_Initialized = false;
}

bool MoviePlayback::FrameFitsTexture()
{
    // YuvToRgb uses one chroma sample for each 2 x 2 block of luma, so another layout would be
    // read at the wrong positions.
    if (m_TheoraInfo.pixelformat != OC_PF_420)
    {
        ErrorString(Format("Movie refused: its Theora pictures use chroma layout %d; only 4:2:0 pictures are supported", int(m_TheoraInfo.pixelformat))
                        .c_str());
        return false;
    }
    const int limit = gGraphicsCaps.maxTextureSize > 0 ? gGraphicsCaps.maxTextureSize : kFallbackTextureLimit;
    if (m_TheoraInfo.frame_width > uint32_t(limit) || m_TheoraInfo.frame_height > uint32_t(limit))
    {
        ErrorString(Format("Movie refused: its frame of %u x %u exceeds the texture size limit of %d", unsigned(m_TheoraInfo.frame_width),
                           unsigned(m_TheoraInfo.frame_height), limit)
                        .c_str());
        return false;
    }
    return true;
}

bool MoviePlayback::ReadHeaders()
{
    // Stream discovery: every beginning-of-stream page at the front.
    m_DataReadPos = 0;
    bool discovering = true;
    while (discovering)
    {
        if (ReadChunk() == 0)
            return false;
        while (ogg_sync_pageout(&m_OggSync, &m_OggPage) > 0)
        {
            // The first page that does not begin a stream ends the discovery. It already belongs
            // to the material after the beginning pages, so it is queued and not dropped.
            if (!ogg_page_bos(&m_OggPage))
            {
                QueuePage();
                discovering = false;
                break;
            }
            ogg_stream_state test;
            if (ogg_stream_init(&test, ogg_page_serialno(&m_OggPage)) != 0)
                return false;
            ogg_packet packet;
            // A beginning page must hold exactly one complete packet; none, or a second one, ends
            // the load.
            if (ogg_stream_pagein(&test, &m_OggPage) != 0 || ogg_stream_packetout(&test, &packet) != 1)
            {
                ogg_stream_clear(&test);
                return false;
            }
            ogg_packet extra;
            if (ogg_stream_packetpeek(&test, &extra) != 0)
            {
                ogg_stream_clear(&test);
                return false;
            }
            // The first Theora and the first Vorbis stream are taken; a further one, or one of
            // another kind, is dropped and its pages are later refused in QueuePage.
            if (!m_TheoraStreamFound && theora_decode_header(&m_TheoraInfo, &m_TheoraComment, &packet) >= 0)
            {
                // The structure copy hands over the buffers that test points to, so test is not
                // cleared here or in the Vorbis branch.
                std::memcpy(&m_TheoraStream, &test, sizeof(test));
                m_TheoraStreamFound = true;
                m_TheoraHeaders = 1;
            }
            else if (!m_VorbisStreamFound && vorbis_synthesis_headerin(&m_VorbisInfo, &m_VorbisComment, &packet) >= 0)
            {
                std::memcpy(&m_VorbisStream, &test, sizeof(test));
                m_VorbisStreamFound = true;
                m_VorbisHeaders = 1;
            }
            else
                ogg_stream_clear(&test);
        }
    }
    // The remaining headers of each stream.
    while ((m_TheoraStreamFound && m_TheoraHeaders < 3) || (m_VorbisStreamFound && m_VorbisHeaders < 3))
    {
        // Each codec has three header packets. The counters stop at 3, so the first data packet
        // stays in the stream for the decoder.
        ogg_packet packet;
        while (m_TheoraStreamFound && m_TheoraHeaders < 3)
        {
            const int result = ogg_stream_packetout(&m_TheoraStream, &packet);
            if (result == 0)
                break;
            if (result < 0 || theora_decode_header(&m_TheoraInfo, &m_TheoraComment, &packet) < 0)
            {
                printf_console("Error parsing Theora stream headers; corrupt stream?\n");
                return false;
            }
            ++m_TheoraHeaders;
        }
        while (m_VorbisStreamFound && m_VorbisHeaders < 3)
        {
            const int result = ogg_stream_packetout(&m_VorbisStream, &packet);
            if (result == 0)
                break;
            if (result < 0 || vorbis_synthesis_headerin(&m_VorbisInfo, &m_VorbisComment, &packet) < 0)
            {
                printf_console("Error parsing Vorbis stream headers; corrupt stream?\n");
                return false;
            }
            ++m_VorbisHeaders;
        }
        if ((!m_TheoraStreamFound || m_TheoraHeaders >= 3) && (!m_VorbisStreamFound || m_VorbisHeaders >= 3))
            break;
        if (ogg_sync_pageout(&m_OggSync, &m_OggPage) > 0)
            QueuePage();
        else if (ReadChunk() == 0)
        {
            std::fprintf(stderr, "End of file while searching for codec headers.\n");
            return false;
        }
    }
    return true;
}

bool MoviePlayback::LoadMovieData(unsigned char* data, long size)
{
    // Runs even for null data, so after a failed load no decoder is left and Update finds nothing
    // to decode.
    Cleanup();
    if (data == nullptr)
    {
        ErrorString("LoadMoveData got NULL!");
        return false;
    }
    theora_info_init(&m_TheoraInfo);
    theora_comment_init(&m_TheoraComment);
    vorbis_info_init(&m_VorbisInfo);
    vorbis_comment_init(&m_VorbisComment);
    m_Initialized = true;
    // The pointer is kept, not the bytes: the caller's memory must outlive playback, or, for a
    // download, the pointer must be set anew under its lock as Update and Rewind do.
    m_Data = data;
    m_DataSize = int32_t(std::min<long>(size, 0x7FFFFFFF));
    m_TheoraHeaders = m_VorbisHeaders = 0;
    if (!ReadHeaders())
    {
        Cleanup();
        return false;
    }
    if (m_TheoraStreamFound)
    {
        // The check runs first, so a refused movie gets no decoder.
        if (!FrameFitsTexture() || theora_decode_init(&m_TheoraState, &m_TheoraInfo) != 0)
        {
            Cleanup();
            return false;
        }
        // The cast works because the two comment structures have the same layout. If both streams
        // carry a DURATION, the Vorbis one is read last and wins.
        if (const char* value = QueryVorbisComment(reinterpret_cast<const vorbis_comment*>(&m_TheoraComment), "DURATION", 0))
            std::sscanf(value, "%f", &m_Duration);
        m_HasVideo = true;
    }
    else
    {
        // Without a Theora stream the structures go back to their initial state, since Cleanup
        // clears them whether or not a stream was found.
        theora_info_clear(&m_TheoraInfo);
        theora_comment_clear(&m_TheoraComment);
        theora_info_init(&m_TheoraInfo);
        theora_comment_init(&m_TheoraComment);
    }
    if (m_VorbisStreamFound)
    {
        vorbis_synthesis_init(&m_VorbisDSP, &m_VorbisInfo);
        vorbis_block_init(&m_VorbisDSP, &m_VorbisBlock);
        if (const char* value = QueryVorbisComment(&m_VorbisComment, "DURATION", 0))
            std::sscanf(value, "%f", &m_Duration);
        m_HasAudio = true;
    }
    else
    {
        vorbis_comment_clear(&m_VorbisComment);
        vorbis_info_clear(&m_VorbisInfo);
        vorbis_info_init(&m_VorbisInfo);
        vorbis_comment_init(&m_VorbisComment);
    }
    m_PlaybackStarted = false;
    m_VideoBufferReady = false;
    m_AudioBufferReady = false;
    m_AudioBufferFill = 0;
    m_AudioBufferGranulePos = -1;
    m_VideoBufferTime = 0.0;
    m_NoMoreData = false;
    m_LastMovieTime = 0.0;
    m_LastAudioTime = 0.0;
    m_AudioTrackEnded = false;
    m_AudioBufferPadding = 0;
    if (m_AudioClip != nullptr && m_AudioChannel.IsValid())
    {
        m_AudioClip->SetMoviePlayback(this);
        return m_AudioClip->ReadyToPlay();
    }
    return true;
}

bool MoviePlayback::LoadMovieData(WWW* download)
{
    if (download != m_DataStream)
    {
        if (download != nullptr)
            download->Retain();
        if (m_DataStream != nullptr)
            m_DataStream->Release();
        m_DataStream = download;
    }
    if (download == nullptr)
        return false;
    download->LockPartialData();
    bool result = false;
    if (download->GetPartialSize() >= kMinimumDownloadBytes)
        result = LoadMovieData(const_cast<unsigned char*>(download->GetPartialData()), long(download->GetPartialSize()));
    download->UnlockPartialData();
    return result;
}

int MoviePlayback::GetMovieWidth() const
{
    return m_HasVideo ? int(m_TheoraInfo.frame_width) : 0;
}

int MoviePlayback::GetMovieHeight() const
{
    return m_HasVideo ? int(m_TheoraInfo.frame_height) : 0;
}

int MoviePlayback::GetMovieBitrate() const
{
    int bitrate = 0;
    // Without a stated target the video counts as 500000; with sound at a nominal 128000 the
    // answer is 628000. A negative upper rate is unset and adds nothing.
    if (m_HasVideo)
        bitrate += m_TheoraInfo.target_bitrate != 0 ? m_TheoraInfo.target_bitrate : 500000;
    if (m_HasAudio)
    {
        if (m_VorbisInfo.bitrate_nominal > 0)
            bitrate += int(m_VorbisInfo.bitrate_nominal);
        else if (m_VorbisInfo.bitrate_upper >= 0)
            bitrate += int(m_VorbisInfo.bitrate_upper);
    }
    return bitrate;
}

void MoviePlayback::Play()
{
    m_IsPlaying = true;
    m_AudioPlayingOut = false;
    if (m_AudioClip != nullptr && m_AudioChannel.IsValid())
    {
        m_AudioChannel->m_Paused = false;
        m_AudioChannel->UpdatePauseState();
    }
}

void MoviePlayback::PauseAudio()
{
    if (m_AudioChannel.IsValid())
    {
        m_AudioChannel->m_Paused = true;
        m_AudioChannel->UpdatePauseState();
    }
}

void MoviePlayback::Pause()
{
    // A movie without sound needs no correction for the pause: GetMovieTime cuts a longer gap to
    // 0.1 seconds.
    m_IsPlaying = false;
    PauseAudio();
}

void MoviePlayback::Stop()
{
    m_IsPlaying = false;
    m_AudioPlayingOut = false;
    m_AudioVoiceFrames = 0;
    if (m_AudioChannel.IsValid())
    {
        m_AudioChannel->Stop();
        // Every holder of the voice (the audio source too) sees it gone.
        if (SoundChannelInstance* voice = m_AudioChannel.GetRaw())
            voice->m_AudioSource = nullptr;
    }
    m_AudioChannel = SoundChannel();
    if (m_AudioClip != nullptr)
        m_AudioClip->ClearQueue();
    Rewind();
}

void MoviePlayback::Rewind()
{
    Cleanup();
    // Bytes left from the old position would otherwise be read ahead of the first page.
    ogg_sync_reset(&m_OggSync);
    if (m_DataStream != nullptr)
    {
        // The lock spans the reload, because LoadMovieData reads the headers straight from the
        // download's buffer.
        m_DataStream->LockPartialData();
        m_Data = const_cast<unsigned char*>(m_DataStream->GetPartialData());
        m_DataSize = int32_t(std::min<size_t>(m_DataStream->GetPartialSize(), 0x7FFFFFFF));
    }
    if (m_Data != nullptr)
        LoadMovieData(m_Data, m_DataSize);
    if (m_DataStream != nullptr)
        m_DataStream->UnlockPartialData();
    TimeManager* time = GetTimeManagerPtr();
    m_StartTime = time != nullptr ? time->GetCurTime() : 0.0;
}

void MoviePlayback::SetLoop(bool loop)
{
    m_Loop = loop;
    if (m_AudioChannel.IsValid())
        m_AudioChannel->SetLoop(loop);
}

void MoviePlayback::SetAudioChannel(SoundChannel channel)
{
    // PlayOutAudio compares this count with the position of the voice, so another voice starts
    // from zero while the same voice keeps its count.
    if (channel.GetRaw() != m_AudioChannel.GetRaw())
        m_AudioVoiceFrames = 0;
    m_AudioChannel = channel;
    if (m_AudioChannel.IsValid())
        m_AudioChannel->SetLoop(m_Loop);
}

double MoviePlayback::GetMovieTime(bool audioPlaying)
{
    if (m_HasAudio && audioPlaying)
    {
        if (!m_PlaybackStarted)
            return 0.0;
        const double rate = double(m_VorbisInfo.rate), channels = double(m_VorbisInfo.channels);
        const double decoded = std::max(0.0, double(m_AudioBufferGranulePos) / rate);
        // Time since the last decoding plus the position decoded, less the playing time of 65536
        // bytes of 16-bit samples. For 44100 Hz stereo that is 65536 / 176400, about 0.37 seconds,
        // so the movie time runs that far behind what has been decoded.
        m_LastMovieTime = (RealTime() - m_StartTime - m_LastAudioTime) + decoded - 65536.0 / (2.0 * rate * channels);
        return m_LastMovieTime;
    }
    double t = Now() - m_StartTime;
    // A step of more than 0.1 seconds, or one backwards, moves the origin so that the movie
    // advances by 0.1: with a last time of 2.0 and t = 5.0, m_StartTime grows by 2.9 and t becomes
    // 2.1. A long stall thus does not skip a stretch of the movie.
    if (t > m_LastMovieTime + 0.1 || t < m_LastMovieTime)
    {
        m_StartTime += t - m_LastMovieTime - 0.1;
        t = m_LastMovieTime + 0.1;
    }
    m_LastMovieTime = t;
    return t;
}

bool MoviePlayback::TextureKeepsFrameBuffer() const
{
    return m_Texture != nullptr && m_Texture->GetImageBuffer() != nullptr;
}

bool MoviePlayback::MovieStreamImage()
{
    if (m_Data == nullptr && !m_HasAudio && !m_HasVideo)
        return false;
    // Asked once, so the whole pass uses one clock. Without a playing voice the sound is not
    // decoded and the silent clock applies.
    bool audioPlaying = false;
    if (m_AudioClip != nullptr && m_AudioChannel.IsValid())
        m_AudioChannel->isPlaying(&audioPlaying);
    bool shown = false;
    for (;;)
    {
        // Whether this round decoded sound or read data: see the end of the pass.
        bool progressed = false;
        // Sound: decode into the buffer until it is full.
        while (m_HasAudio && audioPlaying && !m_AudioBufferReady)
        {
            float** pcm = nullptr;
            const int available = vorbis_synthesis_pcmout(&m_VorbisDSP, &pcm);
            if (available > 0)
            {
                progressed = true;
                const int channels = m_VorbisInfo.channels;
                // Whole frames only: with 14 bytes left and 6 channels there is room for 7
                // samples, so 1 frame; the next round finds room for 0 and marks the buffer full.
                const int room = ((kAudioBufferSize - m_AudioBufferFill) / 2) / channels;
                const int frames = std::min(available, room);
                int16_t* out = reinterpret_cast<int16_t*>(m_AudioBuffer + m_AudioBufferFill);
                for (int i = 0; i < frames; ++i)
                    for (int c = 0; c < channels; ++c)
                        *out++ = FloatToPCM16(pcm[c][i]);
                // Only the frames copied are marked as read; the others wait in the decoder until
                // the buffer has been queued.
                vorbis_synthesis_read(&m_VorbisDSP, frames);
                m_AudioBufferFill += frames * channels * 2;
                if (m_AudioBufferFill == kAudioBufferSize)
                    m_AudioBufferReady = true;
                // The decoder's position is that of its last sample, so the ones not yet copied
                // are taken off: position 10000 with 1024 available and 600 copied gives 9576.
                // While the position is unknown, the copied frames are added up instead.
                if (m_VorbisDSP.granulepos >= 0)
                    m_AudioBufferGranulePos = m_VorbisDSP.granulepos - available + frames;
                else
                    m_AudioBufferGranulePos += frames;
                m_LastAudioTime = RealTime() - m_StartTime;
                // A buffer that cannot take one more frame counts as full.
                if (frames == 0)
                    m_AudioBufferReady = true;
                continue;
            }
            ogg_packet packet;
            if (ogg_stream_packetout(&m_VorbisStream, &packet) > 0)
            {
                progressed = true;
                if (vorbis_synthesis(&m_VorbisBlock, &packet) == 0)
                    vorbis_synthesis_blockin(&m_VorbisDSP, &m_VorbisBlock);
                continue;
            }
            if (AudioTrackEnded())
            {
                progressed = true;
                EndAudioTrack();
            }
            break;
        }
        // Pictures: decode until one is due, dropping late ones.
        while (m_HasVideo && !m_VideoBufferReady)
        {
            ogg_packet packet;
            if (ogg_stream_packetout(&m_TheoraStream, &packet) <= 0)
                break;
            // Late pictures are decoded as well, since later ones are built on them; they just do
            // not become ready. At movie time 1.0 a picture for 0.96 is passed over and one for
            // 1.04 is kept.
            const int result = theora_decode_packetin(&m_TheoraState, &packet);
            m_VideoBufferTime = theora_granule_time(&m_TheoraState, m_TheoraState.granulepos);
            if (result == 0 && m_VideoBufferTime >= GetMovieTime(audioPlaying))
                m_VideoBufferReady = true;
        }
        // More data.
        if (!m_VideoBufferReady && !(m_AudioBufferReady && audioPlaying) && m_DataReadPos >= m_DataSize)
        {
            // Pages the header search read ahead may still wait in the
            // demultiplexer: the data has ended only when none is left.
            bool queued = false;
            while (ogg_sync_pageout(&m_OggSync, &m_OggPage) > 0)
            {
                QueuePage();
                queued = true;
            }
            if (!queued)
            {
                // For a download this may mean that playback has caught up with it; Update
                // therefore also asks whether the download is done.
                m_NoMoreData = true;
                return false;
            }
            m_NoMoreData = false;
            continue;
        }
        if ((!m_VideoBufferReady && m_HasVideo) || (m_HasAudio && audioPlaying && !m_AudioBufferReady))
        {
            if (ReadChunk() > 0)
                progressed = true;
            while (ogg_sync_pageout(&m_OggSync, &m_OggPage) > 0)
            {
                QueuePage();
                m_NoMoreData = false;
                progressed = true;
            }
        }
        if (m_PlaybackStarted)
        {
            // A buffer that the queue refuses stays full and is offered again in a later round; no
            // more sound is decoded until then.
            if (audioPlaying && OfferAudioBuffer())
                progressed = true;
            if (m_VideoBufferReady && GetMovieTime(audioPlaying) >= m_VideoBufferTime)
            {
                if (TextureKeepsFrameBuffer())
                {
                    yuv_buffer yuv;
                    if (theora_decode_YUVout(&m_TheoraState, &yuv) == 0)
                    {
                        YuvFrame frame;
                        frame.y = yuv.y;
                        frame.u = yuv.u;
                        frame.v = yuv.v;
                        frame.width = int(m_TheoraInfo.frame_width);
                        frame.height = int(m_TheoraInfo.frame_height);
                        frame.y_stride = yuv.y_stride;
                        frame.uv_stride = yuv.uv_stride;
                        frame.offset_x = int(m_TheoraInfo.offset_x);
                        frame.offset_y = int(m_TheoraInfo.offset_y);
                        frame.uv_step = 1;
                        m_Texture->YuvToRgb(&frame);
                    }
                }
                // The picture counts as shown even without a texture to write to, so decoding goes
                // on to the next one.
                m_VideoBufferReady = false;
                shown = true;
            }
            const bool audioNeedsData = audioPlaying && m_HasAudio && !m_AudioBufferReady && !m_AudioTrackEnded;
            // A round that decoded, read and queued nothing leaves the next
            // one where it was (a sound track that ended before the pictures,
            // a full queue, the next picture not yet due): going round again
            // would only spin, holding the frame until that picture falls
            // due. The pass ends; the pass of the frame in which the picture
            // is due shows it.
            if (!progressed && !shown)
                return false;
            if ((audioNeedsData || (m_HasVideo && !m_VideoBufferReady)) && !shown)
                continue;
            return shown;
        }
        const bool videoPrimed = !m_HasVideo || m_VideoBufferReady;
        const bool audioPrimed = !(m_HasAudio && audioPlaying) || m_AudioBufferReady || m_AudioTrackEnded;
        // Starts when each stream in use has something ready, or when all data has been read, so
        // that a very short movie starts too.
        if ((videoPrimed && audioPrimed) || m_DataReadPos >= m_DataSize)
        {
            m_StartTime = RealTime();
            // The clock starts at the new origin: a reading taken while priming
            // would otherwise push it a step ahead and drop the second picture.
            m_LastMovieTime = 0.0;
            m_PlaybackStarted = true;
        }
        if (shown)
            return true;
    }
}

bool MoviePlayback::Update()
{
    if (!m_IsPlaying && m_AudioPlayingOut)
    {
        PlayOutAudio();
        return false;
    }
    if ((!m_HasAudio && !m_HasVideo) || !m_IsPlaying)
        return false;
    if (m_DataStream != nullptr)
    {
        // The download may have moved or enlarged its buffer since the last call, so pointer and
        // size are read again under the lock.
        m_DataStream->LockPartialData();
        m_Data = const_cast<unsigned char*>(m_DataStream->GetPartialData());
        m_DataSize = int32_t(std::min<size_t>(m_DataStream->GetPartialSize(), 0x7FFFFFFF));
    }
    const bool shown = MovieStreamImage() && TextureKeepsFrameBuffer();
    bool ended = m_NoMoreData;
    if (m_DataStream != nullptr)
    {
        // Unlocked before the end is handled, because Rewind takes the same lock.
        m_DataStream->UnlockPartialData();
        ended = ended && m_DataStream->IsDone();
    }
    if (ended)
    {
        if (m_Loop)
            Rewind();
        else
        {
            m_IsPlaying = false;
            if (m_AudioChannel.IsValid())
            {
                // The sound decoded before the end is still to be heard: the
                // voice pauses, and the queue empties, once it has played.
                if (m_HasAudio && m_AudioClip != nullptr)
                {
                    if (!m_AudioTrackEnded)
                        EndAudioTrack();  // a track cut short, without its last page
                    m_AudioPlayingOut = true;
                    PlayOutAudio();
                }
                else
                {
                    PauseAudio();
                    if (m_AudioClip != nullptr)
                        m_AudioClip->ClearQueue();
                }
            }
        }
    }
    return shown;
}

// The sound track has given all it has: its last page came and every packet
// and sample of it was taken.
bool MoviePlayback::AudioTrackEnded() const
{
    // Answers false once the end has been handled, so the decoding loop does not call
    // EndAudioTrack twice. e_o_s is set when the last page comes in, with packets perhaps still
    // queued; the peek looks without taking one.
    if (m_AudioTrackEnded || !m_VorbisStream.e_o_s)
        return false;
    ogg_packet packet;
    return ogg_stream_packetpeek(const_cast<ogg_stream_state*>(&m_VorbisStream), &packet) <= 0;
}

void MoviePlayback::EndAudioTrack()
{
    m_AudioTrackEnded = true;
    // The clip is given whole buffers, so a partly filled last one is completed with silence. The
    // size of that silence is remembered, because OfferAudioBuffer must not count it as sound.
    if (m_AudioBufferFill > 0 && !m_AudioBufferReady)
    {
        m_AudioBufferPadding = kAudioBufferSize - m_AudioBufferFill;
        std::memset(m_AudioBuffer + m_AudioBufferFill, 0, size_t(m_AudioBufferPadding));
        m_AudioBufferFill = kAudioBufferSize;
        m_AudioBufferReady = true;
    }
}

// Offers the full buffer to the clip's queue; true when it was taken.
bool MoviePlayback::OfferAudioBuffer()
{
    if (m_AudioClip == nullptr)
        return false;
    if (!m_AudioBufferReady || !m_AudioClip->QueueAudioData(m_AudioBuffer, unsigned(kAudioBufferSize)))
        return false;
    const int channels = std::max(1, m_VorbisInfo.channels);
    // Counts the real frames without the padding: 1000 bytes of stereo sound are 1000 / 2 / 2 =
    // 250 frames. This must come before the padding is reset.
    m_AudioVoiceFrames += uint64_t((kAudioBufferSize - m_AudioBufferPadding) / 2 / channels);
    m_AudioBufferFill = 0;
    m_AudioBufferPadding = 0;
    m_AudioBufferReady = false;
    return true;
}

// After the end: queues what is left of the track, and once the voice has
// played every frame queued for it, pauses it and empties the queue (the
// silence left in it).
void MoviePlayback::PlayOutAudio()
{
    if (!m_AudioChannel.IsValid() || m_AudioClip == nullptr)
    {
        m_AudioPlayingOut = false;
        return;
    }
    if (m_AudioBufferReady && !OfferAudioBuffer())
        return;
    bool playing = false;
    unsigned position = 0;
    m_AudioChannel->isPlaying(&playing);
    // Waits while the voice is behind the last real frame: with 100000 frames queued, position
    // 99000 waits and 100000 goes on. A stopped voice or a failed query counts as finished.
    if (playing && m_AudioChannel->GetPositionPCM(&position) == FMOD_OK && uint64_t(position) < m_AudioVoiceFrames)
        return;
    m_AudioPlayingOut = false;
    // Paused before the queue is emptied, so the voice is not left running on an empty queue.
    PauseAudio();
    m_AudioClip->ClearQueue();
}
