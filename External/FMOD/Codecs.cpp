/*
 * Turns untrusted WAV or bank bytes into stream descriptions, and those into interleaved float
 * frames. The parsers fill a StreamInfo with the encoding, the layout and the byte range, and
 * refuse what does not add up. The decoder factory checks that description again before it builds
 * a decoder, because the decoder divides by, and sizes its buffer from, those fields. Integer and
 * float PCM is converted straight from the caller's bytes, while IMA ADPCM goes through one cached
 * decoded block. The bank writer produces the layout that the bank parser reads.
 */
#include "External/FMOD/Codecs.h"

#include <algorithm>
#include <cstring>

namespace soundcodec
{
namespace
{
// Bytes are combined one at a time, so the readers work at any alignment and on any host byte
// order. They check no length: the caller must have done so.
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint64_t Read64(const uint8_t* p) { return uint64_t(Read32(p)) | (uint64_t(Read32(p + 4)) << 32); }
void Write32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void Write64(std::vector<uint8_t>& out, uint64_t v)
{
    // Low half first, which keeps all eight bytes little-endian as Read64 expects.
    Write32(out, uint32_t(v));
    Write32(out, uint32_t(v >> 32));
}

// Step sizes of the IMA ADPCM standard. The index must stay within 0 to 88, which the block
// decoder ensures by clamping it.
const int kImaStepTable[89] = {
    7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45,
    50, 55, 60, 66, 73, 80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307,
    337, 371, 408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066,
    2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899,
    15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Index change per 4-bit code: small differences (0 to 3) move to a finer step, large ones (4 to
// 7) to a coarser one. The second half repeats the first because bit 3 is only the sign.
const int kImaIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

bool ChannelsAndRateValid(int channels, int rate)
{
    return channels >= 1 && channels <= kMaxChannels && rate >= kMinRate && rate <= kMaxRate;
}

// Checks the block layout of IMA ADPCM: a 4-byte header per channel, then whole
// groups of 4 bytes per channel.
bool ImaLayoutValid(uint32_t blockAlign, int channels)
{
    uint32_t header = 4u * uint32_t(channels);
    // The cap bounds the buffer a decoder allocates, since a bank stores this field as 32 bits.
    // For stereo the header is 8 bytes, so 1024 passes (1016 is 127 groups of 8) and 1020 does
    // not.
    return blockAlign > header && blockAlign <= 65536 && (blockAlign - header) % header == 0;
}

// Counts whole blocks, then what a short last block holds. Mono with 512-byte blocks has 1017
// frames per block, so 1036 bytes give 2 * 1017, plus 1 + 8 / 4 * 8 = 17 from the last 12 bytes:
// 2051. The layout must have been validated first, as blockAlign is a divisor.
uint64_t ImaFramesInBytes(uint64_t bytes, uint32_t blockAlign, int channels)
{
    uint64_t perBlock = ImaAdpcmFramesPerBlock(blockAlign, channels);
    uint64_t frames = bytes / blockAlign * perBlock;
    uint64_t rest = bytes % blockAlign;
    uint32_t header = 4u * uint32_t(channels);
    if (rest >= header)
        frames += 1 + (rest - header) / header * 8;
    return frames;
}

// Checks the fields against each other, not dataOffset and dataSize against the container: callers
// do that themselves. The order matters, since the channel count must be known to be non-zero
// before the divisions below.
Result CheckStream(const StreamInfo& info)
{
    if (!ChannelsAndRateValid(info.channels, info.rate))
        return kCorrupt;
    switch (info.encoding)
    {
    case kEncodingPCM8: case kEncodingPCM16: case kEncodingPCM24: case kEncodingPCM32: case kEncodingFloat:
    {
        uint64_t frameBytes = uint64_t(BytesPerSample(info.encoding)) * info.channels;
        // Dividing the size, instead of multiplying the frame count, keeps a huge 64-bit count
        // from overflowing and passing.
        if (info.frames > info.dataSize / frameBytes)
            return kTruncated;
        break;
    }
    case kEncodingImaAdpcm:
        if (!ImaLayoutValid(info.blockAlign, info.channels))
            return kCorrupt;
        if (info.frames > ImaFramesInBytes(info.dataSize, info.blockAlign, info.channels))
            return kTruncated;
        break;
    // The frame count of Vorbis cannot be derived from its byte size, so none is checked here.
    case kEncodingVorbis:
        break;
    default:
        return kFormat;
    }
    // loopEnd is a frame index, so with 100 frames the highest accepted value is 99. A frame count
    // of 0 means the length is unknown here, and the upper bound is skipped.
    if (info.loopEnd != 0 && (info.loopStart > info.loopEnd || (info.frames != 0 && info.loopEnd >= info.frames)))
        return kCorrupt;
    return kOk;
}
}

int BytesPerSample(Encoding encoding)
{
    switch (encoding)
    {
    case kEncodingPCM8: return 1;
    case kEncodingPCM16: return 2;
    case kEncodingPCM24: return 3;
    case kEncodingPCM32: return 4;
    case kEncodingFloat: return 4;
    default: return 0;
    }
}

void ConvertPcmToFloat(Encoding encoding, const uint8_t* in, size_t samples, float* out)
{
    switch (encoding)
    {
    case kEncodingPCM8:
        // Unsigned samples are centred on 128: 0 becomes -1.0, 128 becomes 0.0 and 255 becomes
        // 0.9921875.
        for (size_t i = 0; i < samples; ++i)
            out[i] = float(int(in[i]) - 128) * (1.0f / 128.0f);
        break;
    case kEncodingPCM16:
        for (size_t i = 0; i < samples; ++i)
            out[i] = float(int16_t(Read16(in + 2 * i))) * (1.0f / 32768.0f);
        break;
    case kEncodingPCM24:
        for (size_t i = 0; i < samples; ++i)
        {
            const uint8_t* p = in + 3 * i;
            // The three bytes go into the top of the word so that the shift back down extends the
            // sign: 00 00 80 becomes 0x80000000, then -8388608, which scales to -1.0.
            int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
            out[i] = float(v) * (1.0f / 8388608.0f);
        }
        break;
    case kEncodingPCM32:
        for (size_t i = 0; i < samples; ++i)
            out[i] = float(int32_t(Read32(in + 4 * i))) * (1.0f / 2147483648.0f);
        break;
    case kEncodingFloat:
        // Floats are copied as they are, without clamping, so values beyond 1.0 reach the caller.
        std::memcpy(out, in, samples * sizeof(float));
        break;
    default:
        // Encodings without a fixed sample size give silence, so the output is filled in every
        // case.
        std::fill(out, out + samples, 0.0f);
        break;
    }
}

// Walks the chunks and returns at the first "data" chunk, so a "fmt " chunk has to come before it.
// The info is filled along the way and is complete only when the result is kOk.
Result ParseWav(const uint8_t* bytes, size_t size, StreamInfo& info)
{
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return kFormat;
    bool haveFormat = false;
    uint16_t tag = 0;
    size_t pos = 12;
    while (pos + 8 <= size)
    {
        const uint8_t* chunk = bytes + pos;
        uint64_t chunkSize = Read32(chunk + 4);
        size_t body = pos + 8;
        uint64_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            if (chunkSize < 16 || chunkSize > available)
                return kTruncated;
            tag = Read16(bytes + body);
            info.channels = Read16(bytes + body + 2);
            // Capped before the cast so that a large value cannot turn negative; the rate check
            // refuses it later.
            info.rate = int(std::min<uint32_t>(Read32(bytes + body + 4), 0x7FFFFFFF));
            info.blockAlign = Read16(bytes + body + 12);
            info.bitsPerSample = Read16(bytes + body + 14);
            // The extensible format keeps the real format tag in the first two bytes of its
            // sub-format GUID, at offset 24 of a chunk of at least 40 bytes.
            if (tag == 0xFFFE)
            {
                if (chunkSize < 40)
                    return kTruncated;
                tag = Read16(bytes + body + 24);
            }
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            if (!haveFormat)
                return kCorrupt;
            // A data chunk that claims more than the file holds (a recording cut
            // short, or a size left at its maximum by a streaming writer) plays what
            // is there.
            info.dataOffset = body;
            info.dataSize = std::min<uint64_t>(chunkSize, available);
            if (!ChannelsAndRateValid(info.channels, info.rate))
                return kCorrupt;
            // The cast relies on the enum values of integer PCM being its bytes per sample: 24
            // bits gives 3, kEncodingPCM24. Renumbering the enum would break it.
            if (tag == 1 && (info.bitsPerSample == 8 || info.bitsPerSample == 16 || info.bitsPerSample == 24 || info.bitsPerSample == 32))
                info.encoding = Encoding(info.bitsPerSample / 8);
            else if (tag == 3 && info.bitsPerSample == 32)
                info.encoding = kEncodingFloat;
            else if (tag == 0x11 && info.bitsPerSample == 4)
                info.encoding = kEncodingImaAdpcm;
            else
                return kFormat;
            if (info.encoding == kEncodingImaAdpcm)
            {
                if (!ImaLayoutValid(info.blockAlign, info.channels))
                    return kCorrupt;
                info.frames = ImaFramesInBytes(info.dataSize, info.blockAlign, info.channels);
            }
            else
            {
                uint32_t frameBytes = uint32_t(BytesPerSample(info.encoding)) * uint32_t(info.channels);
                // Only tightly packed samples are accepted: 16-bit stereo must state 4. The
                // decoder steps by this computed size, not by blockAlign.
                if (info.blockAlign != frameBytes)
                    return kCorrupt;
                info.frames = info.dataSize / frameBytes;
            }
            info.loopStart = 0;
            info.loopEnd = 0;
            return kOk;
        }
        if (chunkSize > available)
            return kTruncated;
        // Chunks are padded to an even length that their size field leaves out: a 5-byte body
        // advances by 6.
        pos = body + size_t(chunkSize) + size_t(chunkSize & 1);
    }
    return haveFormat ? kTruncated : kCorrupt;
}

uint32_t ImaAdpcmFramesPerBlock(uint32_t blockAlign, int channels)
{
    uint32_t header = 4u * uint32_t(channels);
    if (channels <= 0 || blockAlign <= header)
        return 0;
    // Each channel's header carries one whole sample, hence the 1; each further 4 bytes per
    // channel carry 8 samples. Mono with 512 bytes: 508 / 4 * 8 + 1 = 1017.
    return (blockAlign - header) / header * 8 + 1;
}

// Each block starts from its own predictor and index, so it decodes without the blocks before it.
// The out buffer must hold 1 + groups * 8 frames for all channels; bytes after the last whole
// group are ignored.
uint32_t DecodeImaAdpcmBlock(const uint8_t* block, size_t blockBytes, int channels, int16_t* out)
{
    size_t header = 4u * size_t(channels);
    if (channels <= 0 || channels > kMaxChannels || blockBytes < header)
        return 0;
    uint32_t groups = uint32_t((blockBytes - header) / header);
    uint32_t frames = 1 + groups * 8;
    for (int c = 0; c < channels; ++c)
    {
        const uint8_t* h = block + 4 * c;
        int predictor = int16_t(Read16(h));
        int index = std::min<int>(h[2], 88);
        out[c] = int16_t(predictor);
        for (uint32_t g = 0; g < groups; ++g)
        {
            // Channels alternate in runs of 4 bytes after the headers. In stereo, group 2 of
            // channel 1 starts at 8 + 2 * 8 + 4 = 28.
            const uint8_t* data = block + header + size_t(g) * header + 4 * size_t(c);
            for (int k = 0; k < 8; ++k)
            {
                // The low half of each byte is the earlier sample.
                int code = (data[k / 2] >> ((k & 1) * 4)) & 0xF;
                int step = kImaStepTable[index];
                // Adds up the step's fractions chosen by the code's bits. With step 7 (index 0),
                // code 7 gives 0 + 1 + 3 + 7 = 11, and the index then rises by 8, making the next
                // step 16.
                int diff = step >> 3;
                if (code & 1) diff += step >> 2;
                if (code & 2) diff += step >> 1;
                if (code & 4) diff += step;
                if (code & 8) diff = -diff;
                predictor = std::min(32767, std::max(-32768, predictor + diff));
                index = std::min(88, std::max(0, index + kImaIndexTable[code]));
                out[size_t(1 + g * 8 + k) * channels + c] = int16_t(predictor);
            }
        }
    }
    return frames;
}

bool HasBankMagic(const uint8_t* bytes, size_t size)
{
    return size >= 4 && std::memcmp(bytes, "VZSB", 4) == 0;
}

bool HasOggMagic(const uint8_t* bytes, size_t size)
{
    return size >= 4 && std::memcmp(bytes, "OggS", 4) == 0;
}

// One bad entry refuses the whole bank, yet entries read before it stay in the vector, so use it
// only on kOk.
Result ParseBank(const uint8_t* bytes, size_t size, std::vector<StreamInfo>& entries)
{
    entries.clear();
    if (!HasBankMagic(bytes, size))
        return kFormat;
    if (size < kBankHeaderSize)
        return kTruncated;
    if (Read32(bytes + 4) != kBankVersion)
        return kFormat;
    uint32_t count = Read32(bytes + 8);
    if (count == 0 || count > kMaxBankSubSounds)
        return kCorrupt;
    // The table must fit in the bytes before the reserve, so a false count cannot cause a large
    // allocation. The product is 64-bit to avoid wrapping.
    if (uint64_t(count) * kBankEntrySize > size - kBankHeaderSize)
        return kTruncated;
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* e = bytes + kBankHeaderSize + size_t(i) * kBankEntrySize;
        StreamInfo info;
        uint32_t encoding = Read32(e);
        // Checked while still a plain integer, before the cast to the enum; tracker modules fall
        // outside the range.
        if (encoding < kEncodingPCM8 || encoding > kEncodingVorbis)
            return kFormat;
        info.encoding = Encoding(encoding);
        info.channels = int(std::min<uint32_t>(Read32(e + 4), 0x7FFFFFFF));
        info.rate = int(std::min<uint32_t>(Read32(e + 8), 0x7FFFFFFF));
        info.blockAlign = Read32(e + 12);
        info.frames = Read64(e + 16);
        info.loopStart = Read32(e + 24);
        info.loopEnd = Read32(e + 28);
        info.dataOffset = Read64(e + 32);
        info.dataSize = Read64(e + 40);
        info.bitsPerSample = info.encoding == kEncodingImaAdpcm ? 4 : info.encoding == kEncodingVorbis ? 16 : 8 * BytesPerSample(info.encoding);
        // Comparing the offset first keeps the subtraction from wrapping, and adding the two
        // 64-bit fields could overflow.
        if (info.dataOffset > size || info.dataSize > size - info.dataOffset)
            return kTruncated;
        Result check = CheckStream(info);
        if (check != kOk)
            return check;
        entries.push_back(info);
    }
    return kOk;
}

// Offsets and sizes come from the data vectors; those in each info are ignored. Nothing is
// validated, and an empty list gives a bare header that ParseBank refuses, as its count is 0.
std::vector<uint8_t> WriteBank(const std::vector<BankEntryData>& entries)
{
    std::vector<uint8_t> out;
    out.insert(out.end(), {'V', 'Z', 'S', 'B'});
    Write32(out, kBankVersion);
    Write32(out, uint32_t(entries.size()));
    Write32(out, 0);
    // Data follows the table without padding, in entry order. With two entries the first starts at
    // 16 + 2 * 48 = 112; if it has 100 bytes, the second starts at 212.
    uint64_t offset = kBankHeaderSize + entries.size() * kBankEntrySize;
    for (const BankEntryData& entry : entries)
    {
        const StreamInfo& info = entry.info;
        Write32(out, uint32_t(info.encoding));
        Write32(out, uint32_t(info.channels));
        Write32(out, uint32_t(info.rate));
        Write32(out, info.blockAlign);
        Write64(out, info.frames);
        Write32(out, info.loopStart);
        Write32(out, info.loopEnd);
        Write64(out, offset);
        Write64(out, entry.data.size());
        offset += entry.data.size();
    }
    for (const BankEntryData& entry : entries)
        out.insert(out.end(), entry.data.begin(), entry.data.end());
    return out;
}

namespace
{
// Relies on a StreamInfo that passed CheckStream, and borrows the data pointer without owning it.
class PcmDecoder : public FrameDecoder
{
public:
    PcmDecoder(const StreamInfo& info, const uint8_t* data)
        : m_Info(info), m_Data(data), m_Position(0), m_BlockFirstFrame(UINT64_MAX), m_BlockFrames(0)
    {
        if (info.encoding == kEncodingImaAdpcm)
            m_Block.resize(size_t(ImaAdpcmFramesPerBlock(info.blockAlign, info.channels)) * info.channels);
    }

    size_t Read(float* out, size_t frames) override
    {
        // Cannot wrap, because Read and Seek both keep the position at or below the frame count.
        frames = size_t(std::min<uint64_t>(frames, m_Info.frames - m_Position));
        if (m_Info.encoding != kEncodingImaAdpcm)
        {
            size_t frameBytes = size_t(BytesPerSample(m_Info.encoding)) * m_Info.channels;
            ConvertPcmToFloat(m_Info.encoding, m_Data + m_Position * frameBytes, frames * m_Info.channels, out);
            m_Position += frames;
            return frames;
        }
        size_t done = 0;
        while (done < frames)
        {
            if (!LoadBlockFor(m_Position))
                break;
            uint64_t inBlock = m_Position - m_BlockFirstFrame;
            size_t n = size_t(std::min<uint64_t>(frames - done, m_BlockFrames - inBlock));
            const int16_t* src = m_Block.data() + inBlock * m_Info.channels;
            for (size_t i = 0; i < n * size_t(m_Info.channels); ++i)
                out[done * m_Info.channels + i] = float(src[i]) * (1.0f / 32768.0f);
            done += n;
            m_Position += n;
        }
        return done;
    }

    // Only moves the position; the next Read loads the block if needed. Seeking to exactly the
    // frame count is allowed and makes Read return 0.
    bool Seek(uint64_t frame) override
    {
        if (frame > m_Info.frames)
            return false;
        m_Position = frame;
        return true;
    }

    int Channels() const override { return m_Info.channels; }
    int Rate() const override { return m_Info.rate; }
    uint64_t Frames() const override { return m_Info.frames; }

private:
    bool LoadBlockFor(uint64_t frame)
    {
        uint32_t perBlock = ImaAdpcmFramesPerBlock(m_Info.blockAlign, m_Info.channels);
        // For mono with 512-byte blocks, frame 2000 lies in block 1, which starts at frame 1017
        // and byte 512; Read then skips 983 frames into it.
        uint64_t first = frame / perBlock * perBlock;
        // Reads and seeks within the cached block decode nothing again. A short last block may
        // still end before the wanted frame, hence the comparison.
        if (first == m_BlockFirstFrame)
            return m_BlockFrames > frame - first;
        uint64_t offset = frame / perBlock * m_Info.blockAlign;
        if (offset >= m_Info.dataSize)
            return false;
        size_t bytes = size_t(std::min<uint64_t>(m_Info.blockAlign, m_Info.dataSize - offset));
        m_BlockFrames = DecodeImaAdpcmBlock(m_Data + offset, bytes, m_Info.channels, m_Block.data());
        m_BlockFirstFrame = first;
        return m_BlockFrames > frame - first;
    }

    StreamInfo m_Info;
    const uint8_t* m_Data;
    uint64_t m_Position;
    std::vector<int16_t> m_Block;
    // First frame of the block held in m_Block; UINT64_MAX until one is loaded, so the first
    // lookup decodes.
    uint64_t m_BlockFirstFrame;
    uint32_t m_BlockFrames;
};
}

std::unique_ptr<FrameDecoder> CreatePcmDecoder(const StreamInfo& info, const uint8_t* containerBytes, size_t containerSize)
{
    // CheckStream accepts Vorbis, so it has to be refused separately here; tracker modules already
    // fail that check.
    if (info.encoding == kEncodingVorbis || CheckStream(info) != kOk)
        return nullptr;
    if (info.dataOffset > containerSize || info.dataSize > containerSize - info.dataOffset)
        return nullptr;
    return std::unique_ptr<FrameDecoder>(new PcmDecoder(info, containerBytes + info.dataOffset));
}
}
