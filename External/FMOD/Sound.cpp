// Sounds: opening (files through the file callbacks, memory, user sounds), the
// container and codec detection, decoding of samples, banks and their
// sub-sounds, and the loader thread of non-blocking opens.
#include "External/FMOD/Internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace FMOD
{
namespace
{
// The largest resource the layer reads into memory, and the most decoded
// samples a sound may hold: beyond them the data is refused, not allocated.
const uint64_t kMaxResourceBytes = uint64_t(1) << 31;
// Counted over all channels: 2^29 floats take 2 GiB, which is 268,435,456 frames of a stereo
// sound.
const uint64_t kMaxDecodedSamples = uint64_t(1) << 29;

// Only a format mismatch keeps its own code; the other codec failures are all reported as a bad
// file.
FMOD_RESULT FromCodec(soundcodec::Result result)
{
    switch (result)
    {
    case soundcodec::kOk: return FMOD_OK;
    case soundcodec::kFormat: return FMOD_ERR_FORMAT;
    default: return FMOD_ERR_FILE_BAD;
    }
}

// A file read through the system's (or the ex-info's) callbacks, or stdio.
struct FileReader
{
    // One reader owns one open file and closes it in its destructor. The open callback gets the
    // address of userData, so a value it stores there is what read, seek and close receive
    // afterwards.
    FMOD_FILE_OPENCALLBACK open = nullptr;
    FMOD_FILE_CLOSECALLBACK close = nullptr;
    FMOD_FILE_READCALLBACK read = nullptr;
    FMOD_FILE_SEEKCALLBACK seek = nullptr;
    void* handle = nullptr;
    void* userData = nullptr;
    FILE* file = nullptr;

    // The sound's own file callbacks get the name as the caller gave it: it
    // may be a pointer to anything of the caller's, not text.
    FMOD_RESULT OpenRaw(const char* name, unsigned int& size) { return open(name, 0, &size, &handle, &userData); }
    FMOD_RESULT Open(const std::string& name, unsigned int& size)
    {
        if (open)
            return open(name.c_str(), 0, &size, &handle, &userData);
        // The stdio path finds the size by seeking to the end and then returns to the start, where
        // the first read expects to be. Sizes are 32-bit throughout, so a longer file is refused
        // and not cut.
        file = std::fopen(name.c_str(), "rb");
        if (!file)
            return FMOD_ERR_FILE_NOTFOUND;
        if (std::fseek(file, 0, SEEK_END) != 0)
            return FMOD_ERR_FILE_BAD;
        long end = std::ftell(file);
        if (end < 0 || uint64_t(end) > 0xFFFFFFFFu)
            return FMOD_ERR_FILE_BAD;
        size = unsigned(end);
        return std::fseek(file, 0, SEEK_SET) == 0 ? FMOD_OK : FMOD_ERR_FILE_BAD;
    }
    FMOD_RESULT Seek(unsigned int position)
    {
        if (seek)
            return seek(handle, position, userData);
        return std::fseek(file, long(position), SEEK_SET) == 0 ? FMOD_OK : FMOD_ERR_FILE_COULDNOTSEEK;
    }
    FMOD_RESULT Read(uint8_t* out, unsigned int bytes, unsigned int& got)
    {
        if (read)
            return read(handle, out, bytes, &got, userData);
        got = unsigned(std::fread(out, 1, bytes, file));
        // A short stdio read counts as the end of the file, whatever made it short; the bytes that
        // did arrive are in got.
        return got == bytes ? FMOD_OK : FMOD_ERR_FILE_EOF;
    }
    ~FileReader()
    {
        // A null handle means the open callback produced nothing, so there is nothing to close.
        if (open && handle)
            close(handle, userData);
        if (file)
            std::fclose(file);
    }
};
}

namespace
{
// A stream's file read through callbacks that may answer "not ready" (a
// download that is still arriving): the bytes read so far, read on as the
// decoder asks for more. It is complete once a read at its end gives nothing
// and reports the end of the file; a file that fails ends where it failed.
class GrowingFile : public soundcodec::ByteSource
{
public:
    FileReader reader;

    // Returns what is there, possibly fewer bytes than asked or none. A short answer is final only
    // when Complete() is true; otherwise the same position can be asked for again later. The bytes
    // are copied out under the lock, because another read may resize the array.
    size_t ReadAt(uint64_t position, uint8_t* out, size_t size) override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (position + size > m_Bytes.Size())
            PumpLocked(position + size);
        if (position >= m_Bytes.Size())
            return 0;
        const size_t count = size_t(std::min<uint64_t>(size, m_Bytes.Size() - position));
        std::memcpy(out, m_Bytes.Data() + position, count);
        return count;
    }
    bool Complete() const override { return m_Complete.load(); }

    // Reads everything the file has for now.
    void PumpAll()
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        PumpLocked(kMaxResourceBytes);
    }
    // The bytes read so far, for the thread that opens the sound (before any
    // decoder reads).
    const uint8_t* Data() const { return m_Bytes.Data(); }
    size_t Size() const { return m_Bytes.Size(); }

private:
    // The caller holds m_Lock. The array is grown by a whole chunk, read into, then cut to what
    // arrived: with 16384 bytes held and 5000 received it goes to 32768 and back to 21384. It may
    // end past upTo, as reads are always whole chunks.
    void PumpLocked(uint64_t upTo)
    {
        const unsigned kChunk = 16384;
        while (!m_Complete && m_Bytes.Size() < upTo)
        {
            const size_t at = m_Bytes.Size();
            if (at >= kMaxResourceBytes || !m_Bytes.Resize(at + kChunk))
            {
                // Beyond what the layer holds in memory the stream ends.
                m_Bytes.Resize(at);
                m_Complete = true;
                break;
            }
            unsigned int got = 0;
            const FMOD_RESULT result = reader.Read(m_Bytes.Data() + at, kChunk, got);
            // A callback may report more than it was asked for; the count is clipped so the size
            // never covers bytes outside the chunk.
            got = std::min(got, kChunk);
            // The size is settled before the result is looked at, so bytes delivered together with
            // "not ready" are kept.
            m_Bytes.Resize(at + got);
            if (result == FMOD_ERR_NOTREADY || (result == FMOD_OK && got == 0))
                break;
            // An error other than the end of the file completes the stream at once, while the end
            // of the file does so only when no bytes came with it.
            if ((result == FMOD_ERR_FILE_EOF && got == 0) || (result != FMOD_OK && result != FMOD_ERR_FILE_EOF))
                m_Complete = true;
            // A short read that reports the end of the file with bytes is only
            // what has arrived: the next read tells whether more is coming.
        }
    }

    std::mutex m_Lock;
    LayerArray<uint8_t> m_Bytes{FMOD_MEMORY_STREAM_FILE};
    // Atomic because Complete() reads it without the lock.
    std::atomic<bool> m_Complete{false};
};
}  // namespace

// Growing reads need the sound's own open and read callbacks and a file used whole from its start.
// With an offset or a length given, ReadSourceBytes reads the range instead.
bool SoundImpl::ReadsGrowingFile() const
{
    return IsStream() && hasExinfo && exinfo.useropen && exinfo.userread && !(mode & (FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_OPENUSER)) &&
           exinfo.fileoffset == 0 && exinfo.length == 0;
}

// Success has two forms. With wholeFile false the stream is ready to play and Load has nothing
// left to do. With wholeFile true the data is in bytes, and Load goes on to detect its format as
// for an ordinary file.
FMOD_RESULT SoundImpl::OpenGrowingStream(bool& wholeFile)
{
    wholeFile = false;
    std::shared_ptr<GrowingFile> file = std::make_shared<GrowingFile>();
    file->reader.open = exinfo.useropen;
    file->reader.close = exinfo.userclose;
    file->reader.read = exinfo.userread;
    file->reader.seek = exinfo.userseek;
    file->reader.userData = exinfo.userdata;
    unsigned int fileSize = 0;
    FMOD_RESULT result = file->reader.OpenRaw(userFileName, fileSize);
    if (result != FMOD_OK)
        return result;
    // Takes all that has arrived so far, so that the magic and the headers can be examined.
    file->PumpAll();
    if (!file->Complete() && soundcodec::HasOggMagic(file->Data(), file->Size()))
    {
        // Ogg Vorbis plays while it arrives, once its headers are there.
        bool needMore = false;
        std::unique_ptr<soundcodec::FrameDecoder> decoder = soundcodec::CreateGrowingVorbisDecoder(file, needMore);
        // Headers that have not fully arrived give "not ready", which tells the caller that a
        // later open may succeed; headers that are wrong give a format error.
        if (!decoder)
            return needMore ? FMOD_ERR_NOTREADY : FMOD_ERR_FORMAT;
        info = soundcodec::StreamInfo();
        info.encoding = soundcodec::kEncodingVorbis;
        info.channels = decoder->Channels();
        info.rate = decoder->Rate();
        info.bitsPerSample = 16;
        // The length is not known before the last byte: the stream plays until
        // its decoder ends.
        info.frames = kGrowingStreamFrames;
        type = FMOD_SOUND_TYPE_OGGVORBIS;
        defaultFrequency = float(info.rate);
        streamDecoder = std::move(decoder);
        growingFile = file;
        return FMOD_OK;
    }
    // Anything else (or a file already complete) is read whole, as far as the
    // file says it goes.
    const size_t length = file->Complete() ? file->Size() : fileSize;
    if (length == 0 || file->Size() < length)
        return FMOD_ERR_FILE_EOF;
    if (!bytes.Resize(length))
        return FMOD_ERR_MEMORY;
    std::memcpy(bytes.Data(), file->Data(), length);
    wholeFile = true;
    return FMOD_OK;
}

// Fills bytes from the ex-info's callbacks if there are any, else from the system's, else through
// stdio. For a memory open the data has to be in bytes before Load runs, since Load takes its
// encoded pointer from there in either case.
FMOD_RESULT SoundImpl::ReadSourceBytes()
{
    if (mode & FMOD_OPENMEMORY)
        return FMOD_OK;
    FileReader reader;
    if (hasExinfo && exinfo.useropen)
    {
        reader.open = exinfo.useropen;
        reader.close = exinfo.userclose;
        reader.read = exinfo.userread;
        reader.seek = exinfo.userseek;
        reader.userData = exinfo.userdata;
    }
    else if (system->fileOpen)
    {
        reader.open = system->fileOpen;
        reader.close = system->fileClose;
        reader.read = system->fileRead;
        reader.seek = system->fileSeek;
    }
    unsigned int fileSize = 0;
    FMOD_RESULT result = hasExinfo && exinfo.useropen ? reader.OpenRaw(userFileName, fileSize) : reader.Open(name, fileSize);
    if (result != FMOD_OK)
        return result;
    uint64_t offset = hasExinfo ? exinfo.fileoffset : 0;
    // With no length given the rest of the file is taken: a file of 1000 bytes with offset 200
    // gives 800. An offset past the end gives 0 here instead of wrapping, and the next test
    // refuses it.
    uint64_t length = hasExinfo && exinfo.length ? exinfo.length : (offset <= fileSize ? fileSize - offset : 0);
    // A range past the file's end is refused before anything is read.
    if (offset > fileSize || length > fileSize - offset)
        return FMOD_ERR_FILE_BAD;
    if (length == 0)
        return FMOD_ERR_FILE_EOF;
    if (length > kMaxResourceBytes)
        return FMOD_ERR_MEMORY;
    if (!bytes.Resize(size_t(length)))
        return FMOD_ERR_MEMORY;
    if (offset && (result = reader.Seek(unsigned(offset))) != FMOD_OK)
        return result;
    size_t done = 0;
    // Reading in pieces of at most 1 MiB gives CancelLoad a point to stop a long read. A short
    // piece ends the read as an early end of file even when the callback reports success, because
    // the range was checked against the announced size.
    while (done < length)
    {
        if (cancelled)
            return FMOD_ERR_FILE_BAD;
        unsigned int chunk = unsigned(std::min<uint64_t>(length - done, 1 << 20));
        unsigned int got = 0;
        result = reader.Read(bytes.Data() + done, chunk, got);
        done += std::min(got, chunk);
        if (got < chunk)
            return result == FMOD_OK || result == FMOD_ERR_FILE_EOF ? FMOD_ERR_FILE_EOF : result;
    }
    return FMOD_OK;
}


// Makes a new decoder over the sound's current info and encoded data, so both have to be set
// first. SetUpStream uses it to probe and to stream, DecodeAll to decode. The callback test comes
// first because a user sound has no encoded bytes.
std::unique_ptr<soundcodec::FrameDecoder> SoundImpl::CreateDecoder() const
{
    if ((mode & FMOD_OPENUSER) && exinfo.pcmreadcallback)
        return CreateUserSampleDecoder(this);
    if (info.encoding == soundcodec::kEncodingVorbis)
        return soundcodec::CreateVorbisDecoder(encoded + info.dataOffset, size_t(info.dataSize));
    if (info.encoding == soundcodec::kEncodingTracker)
        return soundcodec::CreateTrackerDecoder(encoded + info.dataOffset, size_t(info.dataSize));
    return soundcodec::CreatePcmDecoder(info, encoded, encodedSize);
}

// Decodes the sound from its first frame into samples and replaces the announced length with the
// count really decoded. The decoder has to fill each request until its end, as a short read ends
// the loop: 10,000 frames arrive as 4096, 4096 and 1808, and 8192 frames as two full reads and an
// empty one.
FMOD_RESULT SoundImpl::DecodeAll()
{
    std::unique_ptr<soundcodec::FrameDecoder> decoder = CreateDecoder();
    if (!decoder)
        return FMOD_ERR_FORMAT;
    size_t channels = size_t(info.channels);
    size_t frames = 0;
    const size_t chunk = 4096;
    // The length the stream announces sizes the buffer once: growing it would copy
    // and touch every page again, which costs more than the decoding itself for
    // long sounds. Tonal or quiet Vorbis data easily compresses a hundredfold, so
    // any announced length up to kTrustedDecodedBytes is believed; beyond it the
    // length must also be plausible for the encoded bytes. A hostile length thus
    // reserves at most that much address space (untouched, and given back below),
    // or only makes the buffer grow as the frames come.
    const uint64_t kTrustedDecodedBytes = uint64_t(96) << 20;
    uint64_t announced = decoder->Frames();
    // Three minutes of 44.1 kHz stereo are 7,938,000 frames or 63,504,000 bytes, below the 96 MiB,
    // so they are reserved outright. Ten minutes are 211,680,000 bytes and need at least 3,291,116
    // encoded bytes behind them to be reserved. The extra chunk in the reservation covers the
    // loop, which always makes room for a full chunk before it reads.
    uint64_t announcedBytes = announced * channels * sizeof(float);
    if (announced > 0 && announced * channels <= kMaxDecodedSamples &&
        (announcedBytes <= kTrustedDecodedBytes || announcedBytes <= uint64_t(encodedSize) * 64 + (1u << 20)))
        samples.Reserve(size_t(announced + chunk) * channels);
    while (true)
    {
        if (cancelled)
            return FMOD_ERR_FILE_BAD;
        // The limit includes the chunk about to be read, so a sound can be refused up to one chunk
        // short of it.
        if ((frames + chunk) * channels > kMaxDecodedSamples)
            return FMOD_ERR_MEMORY;
        if (!samples.Resize((frames + chunk) * channels))
            return FMOD_ERR_MEMORY;
        size_t got = decoder->Read(samples.Data() + frames * channels, chunk);
        frames += got;
        if (got < chunk)
            break;
    }
    if (frames == 0)
        return FMOD_ERR_FILE_EOF;
    // Drops the unused part of the last chunk, so that the array's size is exactly frames times
    // channels; lock derives the sound's byte length from it.
    samples.Resize(frames * channels);
    samples.ShrinkToFit();
    info.frames = frames;
    return FMOD_OK;
}

// Load calls this once per sound or bank entry, with encoded already set. It ends in one of three
// ways: a stream with its decoder, a sound that stays encoded, or samples decoded in full.
FMOD_RESULT SoundImpl::SetUpStream(const soundcodec::StreamInfo& stream, FMOD_SOUND_TYPE soundType)
{
    info = stream;
    type = soundType;
    defaultFrequency = float(info.rate);
    if (info.encoding == soundcodec::kEncodingVorbis || info.encoding == soundcodec::kEncodingTracker)
    {
        // The stream's own length decides; the container's count is a hint.
        std::unique_ptr<soundcodec::FrameDecoder> probe = CreateDecoder();
        if (!probe)
            return FMOD_ERR_FORMAT;
        // Only a bank entry is checked against its container: a count that differs from the
        // stream's own means damaged data, while a count of 0 means none was given.
        if (probe->Channels() != info.channels && info.channels != 0 && parent)
            return FMOD_ERR_FILE_BAD;
        info.channels = probe->Channels();
        info.rate = probe->Rate();
        info.frames = probe->Frames();
        defaultFrequency = float(info.rate);
    }
    if (KeepsEncoded())
    {
        // A sound that stays encoded has to know its length here, because no decoding follows that
        // would find an empty one.
        if (info.frames == 0)
            return FMOD_ERR_FILE_EOF;
        if (IsStream())
            streamDecoder = CreateDecoder();
        return FMOD_OK;
    }
    return DecodeAll();
}

// Runs on the loader thread for a non-blocking open. The steps depend on their order: fetch the
// bytes, point encoded at them, detect the format, set up the stream, drop bytes no longer needed.
// openState turns ready last, since other threads take it as the sign that the remaining fields
// are filled in.
FMOD_RESULT SoundImpl::Load()
{
    if (mode & FMOD_OPENUSER)
    {
        // A user sound: silent frames in the format the ex-info gives.
        int sampleBytes = exinfo.format == FMOD_SOUND_FORMAT_PCM8 ? 1 : exinfo.format == FMOD_SOUND_FORMAT_PCM16 ? 2 :
                          exinfo.format == FMOD_SOUND_FORMAT_PCM24 ? 3 : 4;
        if (exinfo.numchannels < 1 || exinfo.numchannels > soundcodec::kMaxChannels || exinfo.defaultfrequency < soundcodec::kMinRate ||
            exinfo.defaultfrequency > soundcodec::kMaxRate)
            return openResult = FMOD_ERR_INVALID_PARAM;
        if (exinfo.pcmreadcallback)
        {
            // Frames come from the callback: a stream pulls them as it plays
            // (an endless one announces the most its length can hold), a
            // sample takes them all now.
            info.encoding = soundcodec::kEncodingFloat;
            info.channels = exinfo.numchannels;
            info.rate = exinfo.defaultfrequency;
            info.bitsPerSample = sampleBytes * 8;
            // The length is in bytes of the requested format: 176,400 bytes of 16-bit stereo are
            // 176,400 / (2 * 2) = 44,100 frames. A remainder smaller than a frame is dropped.
            info.frames = exinfo.length / unsigned(sampleBytes * exinfo.numchannels);
            if (info.frames == 0)
                return openResult = FMOD_ERR_INVALID_PARAM;
            type = FMOD_SOUND_TYPE_USER;
            defaultFrequency = float(info.rate);
            if (IsStream())
            {
                // The buffer the callback is read ahead into: the decode buffer
                // the ex-info asks for (else 400 ms), and at least a few blocks.
                const size_t decodeFrames = exinfo.decodebuffersize ? size_t(exinfo.decodebuffersize) : size_t(info.rate) * 2 / 5;
                // At 44.1 kHz the default is 44,100 * 2 / 5 = 17,640 frames, and a mixer block of
                // 1024 frames asks for at least 4096, so 17,640 wins. streamDecoder owns the
                // buffer; userStream is a second pointer to it that FreeSound uses to detach the
                // callback.
                userStream = new UserStreamBuffer(this, std::max<size_t>(decodeFrames, size_t(system->bufferLength) * 4));
                streamDecoder.reset(userStream);
            }
            else
            {
                // Only a sample is held to this limit, as a stream never has all its frames in
                // memory.
                if (info.frames * info.channels > kMaxDecodedSamples)
                    return openResult = FMOD_ERR_MEMORY;
                FMOD_RESULT decoded = DecodeAll();
                if (decoded != FMOD_OK)
                    return openResult = decoded;
            }
            openState = FMOD_OPENSTATE_READY;
            return openResult = FMOD_OK;
        }
        info.encoding = soundcodec::kEncodingFloat;
        info.channels = exinfo.numchannels;
        info.rate = exinfo.defaultfrequency;
        info.bitsPerSample = sampleBytes * 8;
        info.frames = exinfo.length / unsigned(sampleBytes * exinfo.numchannels);
        if (info.frames == 0 || info.frames * info.channels > kMaxDecodedSamples || !samples.Resize(size_t(info.frames) * info.channels))
            return openResult = FMOD_ERR_MEMORY;
        // The sound has to be silent until the program writes to it through lock and unlock or
        // records into it.
        std::fill(samples.Data(), samples.Data() + samples.Size(), 0.0f);
        type = FMOD_SOUND_TYPE_USER;
        defaultFrequency = float(info.rate);
        // Without a callback there is nothing to pull frames from, so the sound is held whole in
        // samples even when a stream was asked for.
        mode &= ~FMOD_CREATESTREAM;
        openState = FMOD_OPENSTATE_READY;
        return openResult = FMOD_OK;
    }

    FMOD_RESULT result = FMOD_OK;
    bool wholeFile = true;
    if (ReadsGrowingFile())
    {
        result = OpenGrowingStream(wholeFile);
        if (result != FMOD_OK)
            return openResult = result;
        if (!wholeFile)
        {
            openState = FMOD_OPENSTATE_READY;
            return openResult = FMOD_OK;
        }
    }
    else if ((result = ReadSourceBytes()) != FMOD_OK)
        return openResult = result;
    // encoded points into bytes, and bank entries share the pointer. From here on bytes may not be
    // resized while anything still reads through it, and the parent has to outlive its sub-sounds.
    encoded = bytes.Data();
    encodedSize = bytes.Size();
    FMOD_SOUND_TYPE suggested = hasExinfo ? exinfo.suggestedsoundtype : FMOD_SOUND_TYPE_UNKNOWN;
    bool bank = soundcodec::HasBankMagic(encoded, encodedSize);
    // Other suggested types are only hints, but a sound announced as a bank has to be one.
    if (suggested == FMOD_SOUND_TYPE_FSB && !bank)
        return openResult = FMOD_ERR_FORMAT;

    if (bank)
    {
        std::vector<soundcodec::StreamInfo> entries;
        result = FromCodec(soundcodec::ParseBank(encoded, encodedSize, entries));
        if (result != FMOD_OK)
            return openResult = result;
        type = FMOD_SOUND_TYPE_FSB;
        for (const soundcodec::StreamInfo& entry : entries)
        {
            SoundImpl* sub = new SoundImpl();
            sub->system = system;
            sub->parent = this;
            // The entries are set up within this call, so the non-blocking bit does not apply to
            // them.
            sub->mode = mode & ~FMOD_NONBLOCKING;
            sub->encoded = encoded;
            sub->encodedSize = encodedSize;
            sub->userData = nullptr;
            // Listed before it is set up, so that the parent already owns it when an entry fails.
            // One bad entry fails the whole bank, and FreeSound later deletes those made so far.
            subSounds.push_back(sub);
            result = sub->SetUpStream(entry, FMOD_SOUND_TYPE_FSB);
            if (result != FMOD_OK)
                return openResult = result;
            sub->openState = FMOD_OPENSTATE_READY;
        }
        openState = FMOD_OPENSTATE_READY;
        // The bank returns before the release of bytes further down, so its data stays in place
        // for the entries that point into it.
        return openResult = FMOD_OK;
    }

    soundcodec::StreamInfo stream;
    // The data's own marks are tested first. The raw format of the ex-info applies only to data
    // with neither an Ogg nor a RIFF mark, and the tracker test comes last.
    if (soundcodec::HasOggMagic(encoded, encodedSize))
    {
        stream.encoding = soundcodec::kEncodingVorbis;
        stream.dataOffset = 0;
        stream.dataSize = encodedSize;
        stream.bitsPerSample = 16;
        result = SetUpStream(stream, FMOD_SOUND_TYPE_OGGVORBIS);
    }
    else if (encodedSize >= 12 && std::memcmp(encoded, "RIFF", 4) == 0)
    {
        result = FromCodec(soundcodec::ParseWav(encoded, encodedSize, stream));
        if (result == FMOD_OK)
            result = SetUpStream(stream, FMOD_SOUND_TYPE_WAV);
    }
    else if ((mode & FMOD_OPENRAW) && hasExinfo)
    {
        // A format not listed here is read as 16-bit.
        stream.encoding = exinfo.format == FMOD_SOUND_FORMAT_PCM8 ? soundcodec::kEncodingPCM8 : exinfo.format == FMOD_SOUND_FORMAT_PCM24 ? soundcodec::kEncodingPCM24 :
                          exinfo.format == FMOD_SOUND_FORMAT_PCM32 ? soundcodec::kEncodingPCM32 : exinfo.format == FMOD_SOUND_FORMAT_PCMFLOAT ? soundcodec::kEncodingFloat :
                          soundcodec::kEncodingPCM16;
        stream.channels = exinfo.numchannels;
        stream.rate = exinfo.defaultfrequency;
        stream.bitsPerSample = 8 * soundcodec::BytesPerSample(stream.encoding);
        stream.dataSize = encodedSize;
        // Checked before the division below, which needs a channel count above zero.
        if (stream.channels < 1 || stream.channels > soundcodec::kMaxChannels || stream.rate < soundcodec::kMinRate || stream.rate > soundcodec::kMaxRate)
            return openResult = FMOD_ERR_INVALID_PARAM;
        // Only whole frames count: 1000 bytes of 24-bit mono give 333 frames, and the last byte is
        // left out.
        stream.frames = encodedSize / (size_t(soundcodec::BytesPerSample(stream.encoding)) * stream.channels);
        result = SetUpStream(stream, FMOD_SOUND_TYPE_RAW);
    }
    else if (suggested == FMOD_SOUND_TYPE_IT || suggested == FMOD_SOUND_TYPE_XM || suggested == FMOD_SOUND_TYPE_S3M || suggested == FMOD_SOUND_TYPE_MOD ||
             soundcodec::HasTrackerHeader(encoded, encodedSize))
    {
        stream.encoding = soundcodec::kEncodingTracker;
        stream.dataOffset = 0;
        stream.dataSize = encodedSize;
        stream.bitsPerSample = 16;
        // A module recognised by its header alone is reported as MOD.
        result = SetUpStream(stream, suggested != FMOD_SOUND_TYPE_UNKNOWN ? suggested : FMOD_SOUND_TYPE_MOD);
    }
    else
        result = FMOD_ERR_FORMAT;
    if (result != FMOD_OK)
        return openResult = result;
    // The decoded samples now stand on their own, so the file's bytes are given back. encoded is
    // cleared with them, as it would point into freed memory.
    if (!KeepsEncoded())
    {
        bytes.Reset();
        encoded = nullptr;
        encodedSize = 0;
    }
    openState = FMOD_OPENSTATE_READY;
    return openResult = FMOD_OK;
}

// The caller has to keep the sound alive until its load has ended or CancelLoad has returned.
void SystemImpl::QueueLoad(SoundImpl* sound)
{
    {
        std::lock_guard<std::mutex> guard(loaderLock);
        loaderQueue.push_back(sound);
    }
    loaderWake.notify_one();
}

// After this returns the loader no longer touches the sound, so it can be deleted. A sound still
// queued is simply taken out and never loaded; one being loaded is told to stop and waited for;
// for one already finished the wait ends at once.
void SystemImpl::CancelLoad(SoundImpl* sound)
{
    std::unique_lock<std::mutex> guard(loaderLock);
    auto queued = std::find(loaderQueue.begin(), loaderQueue.end(), sound);
    if (queued != loaderQueue.end())
    {
        loaderQueue.erase(queued);
        return;
    }
    // An open in progress stops at its next chunk.
    sound->cancelled = true;
    loaderIdle.wait(guard, [&] { return loaderCurrent != sound; });
}

void SystemImpl::LoaderMain()
{
    std::unique_lock<std::mutex> guard(loaderLock);
    while (true)
    {
        // A stop request wins over queued sounds, which then stay unloaded.
        loaderWake.wait(guard, [&] { return loaderStop || !loaderQueue.empty(); });
        if (loaderStop)
            return;
        SoundImpl* sound = loaderQueue.front();
        loaderQueue.pop_front();
        loaderCurrent = sound;
        // The lock is released during the load, so that other sounds can be queued and CancelLoad
        // can set its flag meanwhile.
        guard.unlock();
        FMOD_RESULT result = sound->Load();
        // The error state is written while loaderCurrent still names the sound, because
        // CancelLoad's caller may delete it as soon as that is cleared.
        if (result != FMOD_OK)
            sound->openState = FMOD_OPENSTATE_ERROR;
        guard.lock();
        loaderCurrent = nullptr;
        loaderIdle.notify_all();
    }
}

// Everything that may still use the sound is stopped before it is deleted: recordings, then
// channels, then the read callback. Call it without the system lock, which it takes itself and
// which a capture callback may need in order to finish.
void SystemImpl::FreeSound(SoundImpl* sound)
{
    StopRecordings(sound);
    StopChannelsOf(sound);
    // A read callback in progress gets the sound: it must return first.
    if (sound->userStream)
        sound->userStream->Detach();
    {
        std::lock_guard<std::mutex> guard(lock);
        sounds.erase(std::remove(sounds.begin(), sounds.end(), sound), sounds.end());
    }
    // Sub-sounds go first, as their encoded data lies in the parent's bytes.
    for (SoundImpl* sub : sound->subSounds)
        delete sub;
    delete sound;
}

FMOD_RESULT Sound::release()
{
    SoundImpl* self = Impl(this);
    // A sub-sound belongs to its bank and is deleted with it; deleting it alone would leave a
    // dangling pointer in the bank's list.
    if (self->parent)
        return FMOD_ERR_SUBSOUNDS;
    // The loader may be working on the sound, so it has to let go before the sound is freed.
    if (self->openState.load() == FMOD_OPENSTATE_LOADING && self->system->initialized)
        self->system->CancelLoad(self);
    self->system->FreeSound(self);
    return FMOD_OK;
}

FMOD_RESULT Sound::getOpenState(FMOD_OPENSTATE* openstate, unsigned int* percentbuffered, bool* starving)
{
    SoundImpl* self = Impl(this);
    if (openstate)
        *openstate = FMOD_OPENSTATE(self->openState.load());
    // There are no steps in between: 100 once the sound is ready, 0 before that or after an error.
    if (percentbuffered)
        *percentbuffered = self->openState.load() == FMOD_OPENSTATE_READY ? 100 : 0;
    if (starving)
        *starving = self->streamDecoder && self->streamDecoder->Starving();
    return FMOD_OK;
}

FMOD_RESULT Sound::getNumSubSounds(int* numsubsounds)
{
    SoundImpl* self = Impl(this);
    if (!numsubsounds)
        return FMOD_ERR_INVALID_PARAM;
    // Load fills the list while the sound is still loading, so it is read only once the sound is
    // ready.
    if (self->openState.load() != FMOD_OPENSTATE_READY)
        return FMOD_ERR_NOTREADY;
    *numsubsounds = int(self->subSounds.size());
    return FMOD_OK;
}

// The pointer stays owned by the parent: it is valid until the parent is released, and release
// refuses it.
FMOD_RESULT Sound::getSubSound(int index, Sound** subsound)
{
    SoundImpl* self = Impl(this);
    if (!subsound)
        return FMOD_ERR_INVALID_PARAM;
    *subsound = nullptr;
    if (self->openState.load() != FMOD_OPENSTATE_READY)
        return FMOD_ERR_NOTREADY;
    if (index < 0 || size_t(index) >= self->subSounds.size())
        return FMOD_ERR_INVALID_PARAM;
    *subsound = self->subSounds[size_t(index)];
    return FMOD_OK;
}

FMOD_RESULT Sound::getLength(unsigned int* length, FMOD_TIMEUNIT lengthtype)
{
    SoundImpl* self = Impl(this);
    if (!length)
        return FMOD_ERR_INVALID_PARAM;
    if (self->openState.load() != FMOD_OPENSTATE_READY)
        return FMOD_ERR_NOTREADY;
    uint64_t frames = self->info.frames;
    // Results too large for 32 bits are capped, not wrapped. Milliseconds multiply before dividing
    // to keep the fraction: 66,150 frames at 44.1 kHz give 1500. For bytes, a sample of fewer than
    // 8 bits counts as one byte.
    switch (lengthtype)
    {
    case FMOD_TIMEUNIT_PCM: *length = unsigned(std::min<uint64_t>(frames, 0xFFFFFFFFu)); break;
    case FMOD_TIMEUNIT_MS: *length = self->info.rate ? unsigned(std::min<uint64_t>(frames * 1000 / uint64_t(self->info.rate), 0xFFFFFFFFu)) : 0; break;
    case FMOD_TIMEUNIT_PCMBYTES: *length = unsigned(std::min<uint64_t>(frames * self->info.channels * uint64_t(std::max(self->info.bitsPerSample, 8) / 8), 0xFFFFFFFFu)); break;
    case FMOD_TIMEUNIT_RAWBYTES: *length = unsigned(std::min<uint64_t>(self->info.dataSize, 0xFFFFFFFFu)); break;
    default: return FMOD_ERR_INVALID_PARAM;
    }
    return FMOD_OK;
}

// Describes the samples as they are held, not as the file stored them: ADPCM decoded on load is
// reported as 16-bit.
FMOD_RESULT Sound::getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits)
{
    SoundImpl* self = Impl(this);
    if (type)
        *type = self->type;
    if (format)
        *format = self->HeldFormat();
    if (channels)
        *channels = self->info.channels;
    if (bits)
        *bits = self->HeldBits();
    return FMOD_OK;
}

// Volume and pan are the same for all sounds; only frequency and priority come from the sound
// itself.
FMOD_RESULT Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    SoundImpl* self = Impl(this);
    if (frequency)
        *frequency = self->defaultFrequency;
    if (volume)
        *volume = 1.0f;
    if (pan)
        *pan = 0.0f;
    if (priority)
        *priority = self->defaultPriority;
    return FMOD_OK;
}

FMOD_RESULT Sound::setMode(FMOD_MODE mode)
{
    SoundImpl* self = Impl(this);
    // Only loop and 2D/3D bits may change. The others decided how the sound was opened and what it
    // holds, which cannot be altered afterwards.
    if (mode & ~(kLoopModeBits | FMOD_2D | FMOD_3D))
        return FMOD_ERR_INVALID_PARAM;
    self->mode = MergeMode(self->mode, mode);
    return FMOD_OK;
}

FMOD_RESULT Sound::getMode(FMOD_MODE* mode)
{
    if (!mode)
        return FMOD_ERR_INVALID_PARAM;
    *mode = Impl(this)->mode;
    return FMOD_OK;
}

namespace
{
// Milliseconds are rounded down to whole frames: 1500 ms at 44.1 kHz are 66,150 frames. Units
// other than these two give false and leave frames untouched.
bool ToFrames(const SoundImpl* sound, unsigned int value, FMOD_TIMEUNIT unit, uint64_t& frames)
{
    if (unit == FMOD_TIMEUNIT_PCM)
        frames = value;
    else if (unit == FMOD_TIMEUNIT_MS)
        frames = uint64_t(value) * uint64_t(sound->info.rate) / 1000;
    else
        return false;
    return true;
}
}

FMOD_RESULT Sound::setLoopPoints(unsigned int loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int loopend, FMOD_TIMEUNIT loopendtype)
{
    SoundImpl* self = Impl(this);
    if (self->openState.load() != FMOD_OPENSTATE_READY)
        return FMOD_ERR_NOTREADY;
    uint64_t start = 0, end = 0;
    if (!ToFrames(self, loopstart, loopstarttype, start) || !ToFrames(self, loopend, loopendtype, end))
        return FMOD_ERR_INVALID_PARAM;
    // The end is the last frame played, not the one after it, so for 44,100 frames the highest
    // allowed end is 44,099. A loop has to span at least two frames.
    if (start >= end || end >= self->info.frames)
        return FMOD_ERR_INVALID_PARAM;
    // Both points change under the lock, so the mixer never sees a new start with an old end.
    std::lock_guard<std::mutex> guard(self->system->lock);
    self->info.loopStart = uint32_t(start);
    self->info.loopEnd = uint32_t(end);
    return FMOD_OK;
}

FMOD_RESULT Sound::getLoopPoints(unsigned int* loopstart, FMOD_TIMEUNIT, unsigned int* loopend, FMOD_TIMEUNIT)
{
    SoundImpl* self = Impl(this);
    if (loopstart)
        *loopstart = self->info.loopStart;
    // A loopEnd of 0 means no loop end is known, as setLoopPoints only stores ends above its
    // start. The last frame stands in for it: 44,099 for 44,100 frames, and 0 for an empty sound.
    if (loopend)
        *loopend = self->info.loopEnd ? self->info.loopEnd : unsigned(self->info.frames ? self->info.frames - 1 : 0);
    return FMOD_OK;
}

FMOD_RESULT Sound::setUserData(void* userdata)
{
    Impl(this)->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT Sound::getUserData(void** userdata)
{
    if (!userdata)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = Impl(this)->userData;
    return FMOD_OK;
}

FMOD_RESULT Sound::getMemoryInfo(unsigned int, unsigned int, unsigned int* memoryused, void*)
{
    SoundImpl* self = Impl(this);
    if (!memoryused)
        return FMOD_ERR_INVALID_PARAM;
    // The bytes of a bank are counted once, with the parent; its entries add only their own
    // objects and decoded samples.
    size_t total = sizeof(SoundImpl) + self->bytes.Size() + self->samples.Size() * sizeof(float);
    for (SoundImpl* sub : self->subSounds)
        total += sizeof(SoundImpl) + sub->samples.Size() * sizeof(float);
    *memoryused = unsigned(std::min<size_t>(total, 0xFFFFFFFFu));
    return FMOD_OK;
}

// lock and unlock convert with this format, so it has to match what samples can be turned into.
// They meet only the PCM and float forms, since lock refuses a sound that stays encoded.
FMOD_SOUND_FORMAT SoundImpl::HeldFormat() const
{
    switch (info.encoding)
    {
    case soundcodec::kEncodingPCM8: return FMOD_SOUND_FORMAT_PCM8;
    case soundcodec::kEncodingPCM16: return FMOD_SOUND_FORMAT_PCM16;
    case soundcodec::kEncodingPCM24: return FMOD_SOUND_FORMAT_PCM24;
    case soundcodec::kEncodingPCM32: return FMOD_SOUND_FORMAT_PCM32;
    case soundcodec::kEncodingFloat: return FMOD_SOUND_FORMAT_PCMFLOAT;
    // Decoded on load, ADPCM is held as the 16-bit samples it decodes to and
    // Vorbis as the floats libvorbisfile gives; compressed and streamed, they
    // stay what they are.
    case soundcodec::kEncodingImaAdpcm: return KeepsEncoded() ? FMOD_SOUND_FORMAT_IMAADPCM : FMOD_SOUND_FORMAT_PCM16;
    case soundcodec::kEncodingVorbis: return KeepsEncoded() ? FMOD_SOUND_FORMAT_VORBIS : FMOD_SOUND_FORMAT_PCMFLOAT;
    case soundcodec::kEncodingTracker: return FMOD_SOUND_FORMAT_PCMFLOAT;
    }
    return FMOD_SOUND_FORMAT_NONE;
}

int SoundImpl::HeldBits() const
{
    switch (HeldFormat())
    {
    case FMOD_SOUND_FORMAT_PCM8: return 8;
    case FMOD_SOUND_FORMAT_PCM16: return 16;
    case FMOD_SOUND_FORMAT_PCM24: return 24;
    case FMOD_SOUND_FORMAT_PCM32:
    case FMOD_SOUND_FORMAT_PCMFLOAT: return 32;
    // Formats with no fixed sample size report the bits noted when the sound was opened.
    default: return info.bitsPerSample;
    }
}

namespace
{
// The held float samples in the reported format and back. The integer forms are
// exact for what their decoders produced (integers over 2^(bits - 1)).
void EncodeSample(FMOD_SOUND_FORMAT format, float value, uint8_t* out)
{
    switch (format)
    {
    // The upper clamp is 127 because full scale does not fit: 1.0 * 128 = 128 would wrap to -128
    // in a signed byte. 0.5 becomes 64, which DecodeSample turns back into 0.5.
    case FMOD_SOUND_FORMAT_PCM8: out[0] = uint8_t(int8_t(std::lround(std::min(std::max(value * 128.0f, -128.0f), 127.0f)))); break;
    case FMOD_SOUND_FORMAT_PCM16:
    {
        int16_t v = int16_t(std::lround(std::min(std::max(value * 32768.0f, -32768.0f), 32767.0f)));
        std::memcpy(out, &v, 2);
        break;
    }
    case FMOD_SOUND_FORMAT_PCM24:
    {
        int32_t v = int32_t(std::lround(std::min(std::max(double(value) * 8388608.0, -8388608.0), 8388607.0)));
        // Three bytes, lowest first: -2 is stored as FE FF FF.
        out[0] = uint8_t(v);
        out[1] = uint8_t(v >> 8);
        out[2] = uint8_t(v >> 16);
        break;
    }
    case FMOD_SOUND_FORMAT_PCM32:
    {
        // The clamp is done in double because a float cannot hold 2147483647: it would round up to
        // 2147483648, which overflows the integer.
        int32_t v = int32_t(std::llround(std::min(std::max(double(value) * 2147483648.0, -2147483648.0), 2147483647.0)));
        std::memcpy(out, &v, 4);
        break;
    }
    default: std::memcpy(out, &value, 4); break;
    }
}

float DecodeSample(FMOD_SOUND_FORMAT format, const uint8_t* in)
{
    switch (format)
    {
    case FMOD_SOUND_FORMAT_PCM8: return float(int8_t(in[0])) * (1.0f / 128.0f);
    case FMOD_SOUND_FORMAT_PCM16:
    {
        int16_t v;
        std::memcpy(&v, in, 2);
        return float(v) * (1.0f / 32768.0f);
    }
    case FMOD_SOUND_FORMAT_PCM24:
    {
        // The three bytes go into the top of the word so that the shift back extends the sign: FE
        // FF FF becomes FFFFFE00, and shifted right by 8 that is -2.
        int32_t v = int32_t(uint32_t(in[0]) << 8 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 24) >> 8;
        return float(double(v) / 8388608.0);
    }
    case FMOD_SOUND_FORMAT_PCM32:
    {
        int32_t v;
        std::memcpy(&v, in, 4);
        return float(double(v) / 2147483648.0);
    }
    default:
    {
        float v;
        std::memcpy(&v, in, 4);
        return v;
    }
    }
}
}

// Hands out copies of the held floats in the reported format, not the floats themselves, so
// changes are heard only after unlock. A range that runs past the end wraps: with 1000 bytes of
// 16-bit samples, offset 900 and length 301 give 100 bytes from 900 on and 200 bytes from the
// start.
FMOD_RESULT Sound::lock(unsigned int offset, unsigned int length, void** ptr1, void** ptr2, unsigned int* len1, unsigned int* len2)
{
    SoundImpl* self = Impl(this);
    if (!ptr1 || !ptr2 || !len1 || !len2)
        return FMOD_ERR_INVALID_PARAM;
    *ptr1 = *ptr2 = nullptr;
    *len1 = *len2 = 0;
    if (self->openState.load() != FMOD_OPENSTATE_READY)
        return FMOD_ERR_NOTREADY;
    // One lock at a time, because the sound has a single pair of regions; a second call would
    // overwrite the first one's copies.
    if (self->KeepsEncoded() || self->subSounds.size() > 0 || self->locked)
        return FMOD_ERR_UNSUPPORTED;
    const FMOD_SOUND_FORMAT format = self->HeldFormat();
    const uint64_t sampleBytes = uint64_t(self->HeldBits() / 8);
    const uint64_t total = uint64_t(self->samples.Size()) * sampleBytes;
    // A range that starts at or past the end would only wrap; it is refused.
    if (sampleBytes == 0 || offset >= total)
        return FMOD_ERR_INVALID_PARAM;
    // Offset and length are rounded down to whole samples, though not to whole frames: offset 5 in
    // 16-bit data becomes 4.
    uint64_t first = uint64_t(offset) / sampleBytes * sampleBytes;
    uint64_t bytes = std::min<uint64_t>(length, total) / sampleBytes * sampleBytes;
    uint64_t firstBytes = std::min(bytes, total - first);
    uint64_t secondBytes = bytes - firstBytes;
    std::lock_guard<std::mutex> guard(self->system->lock);
    const float* held = self->samples.Data();
    uint64_t starts[2] = {first, 0};
    uint64_t sizes[2] = {firstBytes, secondBytes};
    for (int region = 0; region < 2; ++region)
    {
        std::vector<uint8_t>& out = self->lockRegions[region];
        out.assign(size_t(sizes[region]), 0);
        for (uint64_t b = 0; b < sizes[region]; b += sampleBytes)
            EncodeSample(format, held[(starts[region] + b) / sampleBytes], out.data() + b);
        // Kept as an index into the held samples, so that unlock knows where the region came from
        // whatever its byte size.
        self->lockOffsets[region] = starts[region] / sampleBytes;
    }
    self->locked = true;
    *ptr1 = self->lockRegions[0].data();
    *len1 = unsigned(firstBytes);
    if (secondBytes > 0)
    {
        *ptr2 = self->lockRegions[1].data();
        *len2 = unsigned(secondBytes);
    }
    return FMOD_OK;
}

// Converts the regions back into the held samples under the lock, as the mixer may be reading
// them. Pointers that lock did not give are refused, and the sound then stays locked. With a null
// ptr2 the wrapped part is not written back.
FMOD_RESULT Sound::unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2)
{
    SoundImpl* self = Impl(this);
    if (!self->locked || ptr1 != static_cast<void*>(self->lockRegions[0].data()) ||
        (ptr2 && ptr2 != static_cast<void*>(self->lockRegions[1].data())))
        return FMOD_ERR_INVALID_PARAM;
    const FMOD_SOUND_FORMAT format = self->HeldFormat();
    const size_t sampleBytes = size_t(self->HeldBits() / 8);
    std::lock_guard<std::mutex> guard(self->system->lock);
    float* held = self->samples.Data();
    const unsigned lengths[2] = {len1, ptr2 ? len2 : 0u};
    for (int region = 0; region < 2; ++region)
    {
        const std::vector<uint8_t>& in = self->lockRegions[region];
        // The caller may pass a shorter length to write back only the beginning; a longer one is
        // clipped to the region. Bytes that do not fill a sample are ignored: 5 bytes of 16-bit
        // data write two samples.
        size_t bytes = std::min<size_t>(lengths[region], in.size());
        for (size_t b = 0; b + sampleBytes <= bytes; b += sampleBytes)
            held[self->lockOffsets[region] + b / sampleBytes] = DecodeSample(format, in.data() + b);
        // The regions are emptied here, so the pointers that lock gave may not be used after this
        // call.
        self->lockRegions[region].clear();
    }
    self->locked = false;
    return FMOD_OK;
}

FMOD_RESULT Sound::getMusicNumChannels(int* numchannels)
{
    if (!numchannels)
        return FMOD_ERR_INVALID_PARAM;
    *numchannels = 0;
    return FMOD_OK;
}
}
