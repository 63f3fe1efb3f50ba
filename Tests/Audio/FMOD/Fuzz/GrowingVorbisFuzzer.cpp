// Feeds arbitrary bytes, a piece at a time, to the Ogg Vorbis decoder of files
// that still grow: it opens once it can, decodes what has arrived, starves at
// the received end and reads on as more comes, and seeks back; nothing is read
// past the bytes received. The first byte picks the piece size.
#include "External/FMOD/Codecs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
class PiecewiseSource : public soundcodec::ByteSource
{
public:
    PiecewiseSource(const uint8_t* bytes, size_t size) : m_Bytes(bytes), m_Size(size) {}
    size_t ReadAt(uint64_t position, uint8_t* out, size_t size) override
    {
        if (position > m_Received)
            std::abort();
        const size_t count = std::min<size_t>(size, m_Received - size_t(position));
        std::memcpy(out, m_Bytes + position, count);
        return count;
    }
    bool Complete() const override { return m_Received == m_Size; }
    void Arrive(size_t count) { m_Received = std::min(m_Size, m_Received + count); }

private:
    const uint8_t* m_Bytes;
    size_t m_Size;
    size_t m_Received = 0;
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t piece = 1 + size_t(data[0]) * 64;
    std::shared_ptr<PiecewiseSource> source = std::make_shared<PiecewiseSource>(data + 1, size - 1);
    std::unique_ptr<soundcodec::FrameDecoder> decoder;
    while (!decoder)
    {
        source->Arrive(piece);
        bool needMore = false;
        decoder = soundcodec::CreateGrowingVorbisDecoder(source, needMore);
        if (!decoder && (!needMore || source->Complete()))
            return 0;
    }
    std::vector<float> frames(size_t(1024) * size_t(decoder->Channels()));
    size_t total = 0;
    for (int round = 0; round < 100000; ++round)
    {
        const size_t got = decoder->Read(frames.data(), 1024);
        total += got;
        if (got < 1024 && !decoder->Starving())
            break;
        if (got < 1024)
            source->Arrive(piece);
    }
    if (total > 2)
    {
        decoder->Seek(total / 2);
        decoder->Read(frames.data(), 1024);
    }
    return 0;
}
