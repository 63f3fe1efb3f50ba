// User sounds: frames pulled from the read callback of the ex-info. A sample
// takes all its frames when it opens; a stream reads ahead into a buffer of its
// own, on the stream thread (on the not-real-time output, on the mixing thread
// before it takes the system lock), and the mixer takes its frames from there.
// A callback thus never runs while the system lock is held: one that blocks or
// takes long only starves its own voice, and the main thread's calls into the
// layer go on.
#include "External/FMOD/Internal.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace FMOD
{
namespace
{
// A script's reader fills an array of at most this many samples per call.
const size_t kMaxSamplesPerRead = 4096;

int SampleBytes(FMOD_SOUND_FORMAT format)
{
    return format == FMOD_SOUND_FORMAT_PCM8 ? 1 : format == FMOD_SOUND_FORMAT_PCM16 ? 2 : format == FMOD_SOUND_FORMAT_PCM24 ? 3 : 4;
}
}

UserPcmReader::UserPcmReader(const SoundImpl* sound)
    : m_Sound(const_cast<SoundImpl*>(sound)), m_Channels(sound->info.channels), m_Format(sound->exinfo.format),
      m_Read(sound->exinfo.pcmreadcallback), m_SetPosition(sound->exinfo.pcmsetposcallback), m_SampleBytes(SampleBytes(sound->exinfo.format))
{
}

size_t UserPcmReader::MaxPieceFrames() const
{
    return std::max<size_t>(1, kMaxSamplesPerRead / size_t(m_Channels));
}

bool UserPcmReader::ReadPiece(float* out, size_t frames)
{
    const size_t samples = frames * size_t(m_Channels);
    // Zeroed before each call: a callback that writes nothing gives silence.
    m_Buffer.assign(samples * size_t(m_SampleBytes), 0);
    const FMOD_RESULT result = m_Read(m_Sound, m_Buffer.data(), unsigned(m_Buffer.size()));
    if (result == FMOD_ERR_NOTREADY)
        return false;
    if (result != FMOD_OK)
        std::fill(out, out + samples, 0.0f);
    else
        Convert(out, samples);
    return true;
}

void UserPcmReader::SetPosition(uint64_t frame)
{
    if (m_SetPosition)
        m_SetPosition(m_Sound, 0, unsigned(frame), FMOD_TIMEUNIT_PCM);
}

void UserPcmReader::Convert(float* out, size_t samples) const
{
    const uint8_t* in = m_Buffer.data();
    for (size_t i = 0; i < samples; ++i)
    {
        switch (m_SampleBytes)
        {
        case 1: out[i] = (float(in[i]) - 128.0f) / 128.0f; break;
        case 2:
        {
            int16_t value;
            std::memcpy(&value, in + 2 * i, 2);
            out[i] = float(value) / 32768.0f;
            break;
        }
        case 3:
        {
            const int32_t value = int32_t(uint32_t(in[3 * i]) << 8 | uint32_t(in[3 * i + 1]) << 16 | uint32_t(in[3 * i + 2]) << 24) >> 8;
            out[i] = float(value) / 8388608.0f;
            break;
        }
        default:
            if (m_Format == FMOD_SOUND_FORMAT_PCMFLOAT)
                std::memcpy(out + i, in + 4 * i, 4);
            else
            {
                int32_t value;
                std::memcpy(&value, in + 4 * i, 4);
                out[i] = float(double(value) / 2147483648.0);
            }
        }
    }
}

namespace
{
// The frames of a user sample, pulled straight from its callback in pieces;
// a piece that is not ready is silence.
class UserSampleDecoder : public soundcodec::FrameDecoder
{
public:
    explicit UserSampleDecoder(const SoundImpl* sound)
        : m_Reader(sound), m_Channels(sound->info.channels), m_Rate(sound->info.rate), m_Frames(sound->info.frames)
    {
    }
    size_t Read(float* out, size_t frames) override
    {
        frames = size_t(std::min<uint64_t>(frames, m_Frames - std::min(m_Position, m_Frames)));
        m_Position += frames;
        const size_t channels = size_t(m_Channels);
        for (size_t done = 0; done < frames;)
        {
            const size_t n = std::min(m_Reader.MaxPieceFrames(), frames - done);
            float* target = out + done * channels;
            if (!m_Reader.ReadPiece(target, n))
                std::fill(target, target + n * channels, 0.0f);
            done += n;
        }
        return frames;
    }
    bool Seek(uint64_t frame) override
    {
        m_Position = frame;
        m_Reader.SetPosition(frame);
        return true;
    }
    int Channels() const override { return m_Channels; }
    int Rate() const override { return m_Rate; }
    uint64_t Frames() const override { return m_Frames; }

private:
    UserPcmReader m_Reader;
    int m_Channels;
    int m_Rate;
    uint64_t m_Frames;
    uint64_t m_Position = 0;
};
}  // namespace

std::unique_ptr<soundcodec::FrameDecoder> CreateUserSampleDecoder(const SoundImpl* sound)
{
    return std::unique_ptr<soundcodec::FrameDecoder>(new UserSampleDecoder(sound));
}

UserStreamBuffer::UserStreamBuffer(SoundImpl* sound, size_t capacityFrames)
    : m_System(sound->system), m_Reader(sound), m_Channels(sound->info.channels), m_Rate(sound->info.rate), m_Frames(sound->info.frames),
      m_Capacity(std::max<size_t>(capacityFrames, 1)),
      m_PieceFrames(std::max<size_t>(1, std::min<size_t>(m_Reader.MaxPieceFrames(), sound->system->bufferLength)))
{
    m_Ring.assign(m_Capacity * size_t(m_Channels), 0.0f);
    m_Piece.resize(m_PieceFrames * size_t(m_Channels));
    m_System->AddUserStream(this);
}

UserStreamBuffer::~UserStreamBuffer()
{
    Detach();
}

void UserStreamBuffer::Detach()
{
    if (m_System)
        m_System->RemoveUserStream(this);
    m_System = nullptr;
}

void UserStreamBuffer::FlushLocked(uint64_t frame)
{
    m_Runs.clear();
    m_Head = 0;
    m_Count = 0;
    m_SeekPending = true;
    m_SeekTo = frame;
    m_ReadPosition = frame;
    ++m_Generation;
}

size_t UserStreamBuffer::Read(float* out, size_t frames)
{
    const size_t channels = size_t(m_Channels);
    size_t got = 0;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // Frames read ahead from somewhere the voice is not (a loop it no
        // longer takes) are of no use: read again from where it is.
        if (!m_Runs.empty() && m_Runs.front().position != m_ReadPosition)
            FlushLocked(m_ReadPosition);
        while (got < frames && !m_Runs.empty() && m_Runs.front().position == m_ReadPosition)
        {
            Run& run = m_Runs.front();
            const size_t n = std::min(run.frames, frames - got);
            for (size_t f = 0; f < n; ++f)
            {
                std::memcpy(out + (got + f) * channels, m_Ring.data() + m_Head * channels, channels * sizeof(float));
                m_Head = (m_Head + 1) % m_Capacity;
            }
            m_Count -= n;
            run.position += n;
            run.frames -= n;
            m_ReadPosition += n;
            got += n;
            if (run.frames == 0)
                m_Runs.pop_front();
        }
        // Short only because the callback has not caught up: the stream goes on.
        const bool ended = m_Runs.empty() && !m_SeekPending && m_FillPosition >= m_Frames && !m_Loop;
        m_Starving = got < frames && !ended;
    }
    if (m_System)
        m_System->WakeStreamThread();
    return got;
}

bool UserStreamBuffer::Seek(uint64_t frame)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // A loop the reader took ahead of the voice, or a position where it
    // already is, keeps the frames read.
    if (!m_Runs.empty() && m_Runs.front().position == frame)
    {
        m_ReadPosition = frame;
        return true;
    }
    if (m_Runs.empty() && !m_SeekPending && m_FillPosition == frame)
    {
        m_ReadPosition = frame;
        return true;
    }
    FlushLocked(frame);
    m_Starving = false;
    return true;
}

void UserStreamBuffer::SetLoop(bool loop, uint64_t loopStart, uint64_t loopEnd)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Loop = loop && loopEnd > loopStart;
    m_LoopStart = loopStart;
    m_LoopEnd = loopEnd;
}

void UserStreamBuffer::SetPlaying(bool playing)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Playing = playing;
}

bool UserStreamBuffer::FillOnce()
{
    std::unique_lock<std::mutex> guard(m_Lock);
    if (!m_Playing || m_Filling || m_Count >= m_Capacity)
        return false;
    bool seek = false;
    if (m_SeekPending)
    {
        m_SeekPending = false;
        m_FillPosition = m_SeekTo;
        seek = true;
    }
    uint64_t end = m_Loop ? std::min(m_LoopEnd, m_Frames) : m_Frames;
    if (m_FillPosition >= end)
    {
        // The end of the stream: a looping voice goes on at the loop's start,
        // which is read ahead like the rest.
        if (!m_Loop || m_LoopStart >= end)
            return false;
        m_FillPosition = m_LoopStart;
        seek = true;
    }
    const uint64_t position = m_FillPosition;
    const size_t n = size_t(std::min<uint64_t>({uint64_t(m_Capacity - m_Count), uint64_t(m_PieceFrames), end - position}));
    const uint64_t generation = m_Generation;
    m_Filling = true;
    guard.unlock();

    if (seek)
        m_Reader.SetPosition(position);
    const bool ready = m_Reader.ReadPiece(m_Piece.data(), n);

    guard.lock();
    m_Filling = false;
    // A seek while the callback ran: what it gave belongs to the old position.
    if (generation != m_Generation || !ready)
        return false;
    const size_t channels = size_t(m_Channels);
    for (size_t f = 0; f < n; ++f)
        std::memcpy(m_Ring.data() + ((m_Head + m_Count + f) % m_Capacity) * channels, m_Piece.data() + f * channels, channels * sizeof(float));
    m_Count += n;
    if (!m_Runs.empty() && m_Runs.back().position + m_Runs.back().frames == position)
        m_Runs.back().frames += n;
    else
        m_Runs.push_back(Run{position, n});
    m_FillPosition = position + n;
    return true;
}

void UserStreamBuffer::Fill()
{
    // Bounded: a callback that always answers at once never keeps the caller.
    for (size_t i = 0; i < m_Capacity && FillOnce(); ++i)
    {
    }
}

void SystemImpl::AddUserStream(UserStreamBuffer* stream)
{
    std::lock_guard<std::mutex> guard(streamLock);
    userStreams.push_back(stream);
}

void SystemImpl::RemoveUserStream(UserStreamBuffer* stream)
{
    std::unique_lock<std::mutex> guard(streamLock);
    userStreams.erase(std::remove(userStreams.begin(), userStreams.end(), stream), userStreams.end());
    // The callback may be running for it on the stream thread: it must return
    // before the sound that it was given goes.
    streamIdle.wait(guard, [&] { return streamFilling != stream; });
}

void SystemImpl::WakeStreamThread()
{
    streamWake.notify_one();
}

void SystemImpl::FillUserStreams()
{
    std::unique_lock<std::mutex> guard(streamLock);
    for (size_t i = 0; i < userStreams.size(); ++i)
    {
        UserStreamBuffer* stream = userStreams[i];
        streamFilling = stream;
        guard.unlock();
        stream->Fill();
        guard.lock();
        streamFilling = nullptr;
        streamIdle.notify_all();
    }
}

void SystemImpl::StartStreamThread()
{
    streamStop = false;
    streamThread = std::thread([this] {
        // A callback that answered "not ready" is asked again soon, without a
        // wake-up from the mixer.
        const auto retry = std::chrono::milliseconds(5);
        std::unique_lock<std::mutex> guard(streamLock);
        while (!streamStop)
        {
            guard.unlock();
            FillUserStreams();
            guard.lock();
            if (!streamStop)
                streamWake.wait_for(guard, retry);
        }
    });
}

void SystemImpl::StopStreamThread()
{
    {
        std::lock_guard<std::mutex> guard(streamLock);
        streamStop = true;
    }
    streamWake.notify_all();
    if (streamThread.joinable())
        streamThread.join();
}
}
