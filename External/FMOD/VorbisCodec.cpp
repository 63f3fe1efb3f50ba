// Ogg Vorbis frames through libvorbisfile, read from bytes in memory.
#include "External/FMOD/Codecs.h"

#include <vorbis/vorbisfile.h>
#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace soundcodec
{
namespace
{
// The cursor borrows the bytes and never copies or frees them, so they must outlive the decoder
// reading through it. position stays between 0 and size: a read advances by no more than what is
// left, and a seek outside that range is refused.
struct MemoryCursor
{
    const uint8_t* bytes;
    size_t size;
    size_t position;
};

size_t ReadMemory(void* out, size_t size, size_t count, void* source)
{
    MemoryCursor* cursor = static_cast<MemoryCursor*>(source);
    if (size == 0)
        return 0;
    // Only whole items are delivered: with 10 bytes left, size 4 and count 5, this gives 2 items
    // and moves the position by 8. The subtraction cannot wrap because position never passes size.
    // At the end it gives 0, which libvorbisfile takes as end of data while errno is 0.
    size_t items = std::min(count, (cursor->size - cursor->position) / size);
    std::memcpy(out, cursor->bytes + cursor->position, items * size);
    cursor->position += items * size;
    return items;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence)
{
    MemoryCursor* cursor = static_cast<MemoryCursor*>(source);
    // Any whence other than SEEK_SET and SEEK_CUR counts from the end.
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(cursor->position) : ogg_int64_t(cursor->size);
    ogg_int64_t target = base + offset;
    // A target equal to size is valid: libvorbisfile seeks to the end to measure the stream. In
    // 100 bytes, SEEK_END with offset 0 gives 100, accepted, while offset 1 gives 101, refused
    // with the position unchanged.
    if (target < 0 || target > ogg_int64_t(cursor->size))
        return -1;
    cursor->position = size_t(target);
    return 0;
}

long TellMemory(void* source)
{
    return long(static_cast<MemoryCursor*>(source)->position);
}

// libvorbisfile's planar channels into interleaved frames; mono and stereo,
// the common streams, with the channel count known to the loop.
void Interleave(float** pcm, long frames, int channels, float* out)
{
    if (channels == 1)
    {
        std::memcpy(out, pcm[0], size_t(frames) * sizeof(float));
        return;
    }
    if (channels == 2)
    {
        const float* left = pcm[0];
        const float* right = pcm[1];
        long f = 0;
        // Four frames per step, with unaligned loads and stores because neither side promises
        // alignment. The low unpack gives l0 r0 l1 r1 and the high one l2 r2 l3 r3. For 10 frames
        // this loop covers 0 to 7 and the scalar loop below takes 8 and 9.
        for (; f + 4 <= frames; f += 4)
        {
            const __m128 l = _mm_loadu_ps(left + f);
            const __m128 r = _mm_loadu_ps(right + f);
            _mm_storeu_ps(out + 2 * f, _mm_unpacklo_ps(l, r));
            _mm_storeu_ps(out + 2 * f + 4, _mm_unpackhi_ps(l, r));
        }
        for (; f < frames; ++f)
        {
            out[2 * f] = left[f];
            out[2 * f + 1] = right[f];
        }
        return;
    }
    // Sample c of frame f lands at f * channels + c: with 6 channels, channel 1 of frame 2 goes to
    // index 13.
    for (long f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            out[size_t(f) * channels + c] = pcm[c][f];
}

// Decodes a stream whose bytes are all present, so it can seek and knows its length. The other
// methods need a successful Open first, since m_File is not initialised before it.
class VorbisDecoder : public FrameDecoder
{
public:
    VorbisDecoder(const uint8_t* bytes, size_t size) : m_Cursor{bytes, size, 0}, m_Open(false), m_Channels(0), m_Rate(0), m_Frames(0) {}
    ~VorbisDecoder() override
    {
        if (m_Open)
            ov_clear(&m_File);
    }

    bool Open()
    {
        // With no close callback, ov_clear leaves the borrowed bytes alone.
        ov_callbacks callbacks = {ReadMemory, SeekMemory, nullptr, TellMemory};
        if (ov_open_callbacks(&m_Cursor, &m_File, nullptr, 0, callbacks) != 0)
            return false;
        // Set before the format checks, so that a stream refused below is still cleared by the
        // destructor. After a failed ov_open_callbacks it stays false, as there is then nothing to
        // clear.
        m_Open = true;
        vorbis_info* info = ov_info(&m_File, -1);
        if (!info || info->channels < 1 || info->channels > kMaxChannels || info->rate < kMinRate || info->rate > kMaxRate)
            return false;
        m_Channels = info->channels;
        m_Rate = int(info->rate);
        ogg_int64_t total = ov_pcm_total(&m_File, -1);
        // ov_pcm_total reports failure as a negative number, which would become a huge length if
        // cast to unsigned.
        m_Frames = total > 0 ? uint64_t(total) : 0;
        return true;
    }

    size_t Read(float* out, size_t frames) override
    {
        size_t done = 0;
        while (done < frames)
        {
            float** pcm = nullptr;
            int link = 0;
            // One call may return fewer frames than asked, hence the loop. The cap also keeps the
            // size_t count within int. pcm points into libvorbisfile's own buffers, valid only
            // until the next call, so the frames are copied out at once.
            long got = ov_read_float(&m_File, &pcm, int(std::min<size_t>(frames - done, 4096)), &link);
            // A hole is a gap in the data, after which decoding can go on; other negative results
            // and 0 end the read with the frames gathered so far.
            if (got == OV_HOLE)
                continue;
            if (got <= 0)
                break;
            // A chained file whose later link changes the channel count ends here.
            vorbis_info* info = ov_info(&m_File, link);
            if (!info || info->channels != m_Channels)
                break;
            Interleave(pcm, got, m_Channels, out + done * size_t(m_Channels));
            done += size_t(got);
        }
        return done;
    }

    bool Seek(uint64_t frame) override
    {
        return ov_pcm_seek(&m_File, ogg_int64_t(frame)) == 0;
    }

    int Channels() const override { return m_Channels; }
    int Rate() const override { return m_Rate; }
    uint64_t Frames() const override { return m_Frames; }

private:
    MemoryCursor m_Cursor;
    OggVorbis_File m_File;
    bool m_Open;
    int m_Channels;
    int m_Rate;
    uint64_t m_Frames;
};

// A source that still grows is read from the front without seeking: the
// decoder neither looks for the stream's end nor skips ahead of the bytes.
struct GrowingCursor
{
    // Not owned here; the decoder's shared_ptr keeps the source alive.
    ByteSource* source;
    uint64_t position;
    bool ranOut;  // a read stopped at the bytes received while more may come
};

size_t ReadGrowing(void* out, size_t size, size_t count, void* data)
{
    GrowingCursor* cursor = static_cast<GrowingCursor*>(data);
    // libvorbisfile takes a short read with errno set for a failure; ours is
    // only the end of what has arrived.
    errno = 0;
    if (size == 0 || count == 0)
        return 0;
    const size_t wanted = size * count;
    const size_t got = cursor->source->ReadAt(cursor->position, static_cast<uint8_t*>(out), wanted);
    // A short read from a complete source is the real end, so it does not set the flag.
    if (got < wanted && !cursor->source->Complete())
        cursor->ranOut = true;
    const size_t items = got / size;
    cursor->position += items * size;
    return items;
}

// Decodes while the bytes are still arriving. Read reports a shortage through Starving, so a short
// count alone does not mean the stream has ended.
class GrowingVorbisDecoder : public FrameDecoder
{
public:
    explicit GrowingVorbisDecoder(const std::shared_ptr<ByteSource>& source)
        : m_Source(source), m_Cursor{source.get(), 0, false}, m_Open(false), m_Channels(0), m_Rate(0), m_Decoded(0), m_Starving(false)
    {
    }
    ~GrowingVorbisDecoder() override { Close(); }

    // Opens from the first byte; needMore tells a stream whose headers have
    // not all arrived from bytes that are no Vorbis stream.
    bool Open(bool& needMore)
    {
        // Seek calls this again on an open stream, so the old state is released and the cursor
        // goes back to the first byte.
        Close();
        needMore = false;
        m_Cursor.position = 0;
        m_Cursor.ranOut = false;
        m_Decoded = 0;
        m_Starving = false;
        // A null seek callback makes libvorbisfile treat the source as unseekable and read it
        // strictly forward.
        ov_callbacks callbacks = {ReadGrowing, nullptr, nullptr, nullptr};
        if (ov_open_callbacks(&m_Cursor, &m_File, nullptr, 0, callbacks) != 0)
        {
            needMore = m_Cursor.ranOut && !m_Source->Complete();
            return false;
        }
        m_Open = true;
        vorbis_info* info = ov_info(&m_File, -1);
        if (!info || info->channels < 1 || info->channels > kMaxChannels || info->rate < kMinRate || info->rate > kMaxRate)
            return false;
        // A reopened stream must keep what the sound announced.
        if (m_Channels != 0 && (info->channels != m_Channels || int(info->rate) != m_Rate))
            return false;
        m_Channels = info->channels;
        m_Rate = int(info->rate);
        return true;
    }

    size_t Read(float* out, size_t frames) override
    {
        m_Starving = false;
        if (!m_Open)
            return 0;
        size_t done = 0;
        while (done < frames)
        {
            float** pcm = nullptr;
            int link = 0;
            // Cleared before each decode call, so that the starving test below judges this call
            // and not an earlier one.
            m_Cursor.ranOut = false;
            long got = ov_read_float(&m_File, &pcm, int(std::min<size_t>(frames - done, 4096)), &link);
            if (got == OV_HOLE)
                continue;
            if (got <= 0)
            {
                // Out of bytes before the source is complete: the rest comes later.
                m_Starving = got == 0 && m_Cursor.ranOut && !m_Source->Complete();
                break;
            }
            vorbis_info* info = ov_info(&m_File, link);
            if (!info || info->channels != m_Channels)
                break;
            Interleave(pcm, got, m_Channels, out + done * size_t(m_Channels));
            done += size_t(got);
        }
        m_Decoded += done;
        return done;
    }

    // Without seeking in the source, a seek decodes again from the front and
    // skips the frames before the target.
    bool Seek(uint64_t frame) override
    {
        // A stream just opened with nothing decoded is already at frame 0 and is used as it is;
        // otherwise even a forward seek starts over.
        if (!(m_Open && m_Decoded == 0))
        {
            bool needMore = false;
            if (!Open(needMore))
                return false;
        }
        std::vector<float> scratch(size_t(4096) * size_t(m_Channels));
        // Read advances m_Decoded, which ends the loop. Seeking to 5000 reads 4096 frames, then
        // 904. If the bytes run out first, the seek fails short of the target and Starving tells
        // that more may come; the next Seek then reopens if any frames were decoded.
        while (m_Decoded < frame)
        {
            const size_t got = Read(scratch.data(), size_t(std::min<uint64_t>(frame - m_Decoded, 4096)));
            if (got == 0)
                return false;
        }
        return true;
    }

    int Channels() const override { return m_Channels; }
    int Rate() const override { return m_Rate; }
    // The total length cannot be measured without seeking to the end.
    uint64_t Frames() const override { return 0; }
    bool Starving() const override { return m_Starving; }

private:
    void Close()
    {
        if (m_Open)
            ov_clear(&m_File);
        m_Open = false;
    }

    std::shared_ptr<ByteSource> m_Source;
    GrowingCursor m_Cursor;
    OggVorbis_File m_File;
    bool m_Open;
    int m_Channels;
    int m_Rate;
    uint64_t m_Decoded;
    // Atomic because the query may come from another thread while Read updates it.
    std::atomic<bool> m_Starving;  // also read by the sound's open-state query
};
}

// A null result with needMore true can be tried again once more bytes have arrived; with needMore
// false, the source was null or its data was refused. Each attempt builds a new decoder that
// starts at the first byte.
std::unique_ptr<FrameDecoder> CreateGrowingVorbisDecoder(const std::shared_ptr<ByteSource>& source, bool& needMore)
{
    needMore = false;
    if (!source)
        return nullptr;
    std::unique_ptr<GrowingVorbisDecoder> decoder(new GrowingVorbisDecoder(source));
    if (!decoder->Open(needMore))
        return nullptr;
    return std::unique_ptr<FrameDecoder>(decoder.release());
}

// Returns null when the bytes do not open as Vorbis or their channel count or rate is out of
// range. The bytes are not copied, so the caller keeps them alive as long as the decoder.
std::unique_ptr<FrameDecoder> CreateVorbisDecoder(const uint8_t* bytes, size_t size)
{
    std::unique_ptr<VorbisDecoder> decoder(new VorbisDecoder(bytes, size));
    if (!decoder->Open())
        return nullptr;
    return std::unique_ptr<FrameDecoder>(decoder.release());
}
}
