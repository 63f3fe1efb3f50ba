// Ogg Vorbis frames through libvorbisfile, read from bytes in memory.
#include "External/FMOD/Codecs.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace soundcodec
{
namespace
{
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
    size_t items = std::min(count, (cursor->size - cursor->position) / size);
    std::memcpy(out, cursor->bytes + cursor->position, items * size);
    cursor->position += items * size;
    return items;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence)
{
    MemoryCursor* cursor = static_cast<MemoryCursor*>(source);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(cursor->position) : ogg_int64_t(cursor->size);
    ogg_int64_t target = base + offset;
    if (target < 0 || target > ogg_int64_t(cursor->size))
        return -1;
    cursor->position = size_t(target);
    return 0;
}

long TellMemory(void* source)
{
    return long(static_cast<MemoryCursor*>(source)->position);
}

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
        ov_callbacks callbacks = {ReadMemory, SeekMemory, nullptr, TellMemory};
        if (ov_open_callbacks(&m_Cursor, &m_File, nullptr, 0, callbacks) != 0)
            return false;
        m_Open = true;
        vorbis_info* info = ov_info(&m_File, -1);
        if (!info || info->channels < 1 || info->channels > kMaxChannels || info->rate < kMinRate || info->rate > kMaxRate)
            return false;
        m_Channels = info->channels;
        m_Rate = int(info->rate);
        ogg_int64_t total = ov_pcm_total(&m_File, -1);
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
            long got = ov_read_float(&m_File, &pcm, int(std::min<size_t>(frames - done, 4096)), &link);
            if (got == OV_HOLE)
                continue;
            if (got <= 0)
                break;
            // A chained file whose later link changes the channel count ends here.
            vorbis_info* info = ov_info(&m_File, link);
            if (!info || info->channels != m_Channels)
                break;
            for (long f = 0; f < got; ++f)
                for (int c = 0; c < m_Channels; ++c)
                    out[(done + size_t(f)) * m_Channels + c] = pcm[c][f];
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
}

std::unique_ptr<FrameDecoder> CreateVorbisDecoder(const uint8_t* bytes, size_t size)
{
    std::unique_ptr<VorbisDecoder> decoder(new VorbisDecoder(bytes, size));
    if (!decoder->Open())
        return nullptr;
    return std::unique_ptr<FrameDecoder>(decoder.release());
}
}
