// Feeds arbitrary bytes to the WAV parser, the bank reader and the IMA ADPCM
// decoder, and decodes every stream they accept to its end, so that a size or
// offset taken from the data can never reach outside the bytes.
#include "External/FMOD/Codecs.h"

#include <cstdlib>
#include <vector>

namespace
{
void DecodeAll(const soundcodec::StreamInfo& info, const uint8_t* data, size_t size)
{
    std::unique_ptr<soundcodec::FrameDecoder> decoder = soundcodec::CreatePcmDecoder(info, data, size);
    if (!decoder)
        return;
    std::vector<float> frames(size_t(1024) * size_t(decoder->Channels()));
    size_t total = 0;
    while (size_t got = decoder->Read(frames.data(), 1024))
    {
        total += got;
        if (total > decoder->Frames())
            std::abort();
    }
    if (decoder->Frames() > 2)
    {
        decoder->Seek(decoder->Frames() / 2);
        decoder->Read(frames.data(), 1024);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    soundcodec::StreamInfo wav;
    if (soundcodec::ParseWav(data, size, wav) == soundcodec::kOk)
        DecodeAll(wav, data, size);

    std::vector<soundcodec::StreamInfo> entries;
    if (soundcodec::ParseBank(data, size, entries) == soundcodec::kOk)
        for (const soundcodec::StreamInfo& entry : entries)
            if (entry.encoding != soundcodec::kEncodingVorbis)
                DecodeAll(entry, data, size);

    // The first byte picks a channel count, the rest is one block.
    if (size > 1)
    {
        int channels = 1 + data[0] % 8;
        std::vector<int16_t> out(size_t(soundcodec::ImaAdpcmFramesPerBlock(uint32_t(size - 1), channels) + 1) * size_t(channels));
        uint32_t frames = soundcodec::DecodeImaAdpcmBlock(data + 1, size - 1, channels, out.data());
        if (size_t(frames) * size_t(channels) > out.size())
            std::abort();
    }
    return 0;
}
