// The decoders of the sound layer, free of the mixer so that they can be fuzzed on
// their own: RIFF WAV (PCM 8/16/24/32, float, IMA ADPCM), our sound bank container
// and the frame decoders the mixer pulls from. Ogg Vorbis is in VorbisCodec.cpp.
//
// Every reader takes the bytes and their length and answers a result code; nothing
// is read outside the given bytes, and sizes from the data are checked against
// them before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace soundcodec
{
enum Result
{
    kOk = 0,
    kFormat,      // not this container, or a field our decoders do not read
    kTruncated,   // a chunk, table or block passes the end of the bytes
    kCorrupt      // inconsistent fields (zero channels, absurd sizes, ...)
};

// Encodings of a frame stream.
enum Encoding
{
    kEncodingPCM8 = 1,     // unsigned 8-bit
    kEncodingPCM16 = 2,
    kEncodingPCM24 = 3,
    kEncodingPCM32 = 4,
    kEncodingFloat = 5,
    kEncodingImaAdpcm = 6, // WAV's IMA ADPCM blocks
    kEncodingVorbis = 7,   // one Ogg Vorbis stream
    kEncodingTracker = 8   // a tracker module (never inside a bank)
};

// The rate tracker modules are rendered at.
const int kTrackerRate = 44100;

// Limits our decoders accept: beyond them the data is refused as corrupt.
const int kMaxChannels = 16;
const int kMinRate = 1000;
const int kMaxRate = 384000;

// Where a stream of frames lies and how it is encoded.
struct StreamInfo
{
    Encoding encoding = kEncodingPCM16;
    int channels = 0;
    int rate = 0;
    int bitsPerSample = 0;
    uint32_t blockAlign = 0;      // IMA ADPCM: bytes per block (all channels)
    uint64_t dataOffset = 0;      // of the encoded bytes, from the start of the container
    uint64_t dataSize = 0;
    uint64_t frames = 0;          // 0 for Vorbis until decoded
    uint32_t loopStart = 0;       // frames; loopEnd 0 means the last frame
    uint32_t loopEnd = 0;
};

// Parses a RIFF WAVE file: the "fmt " and "data" chunks (others are skipped).
Result ParseWav(const uint8_t* bytes, size_t size, StreamInfo& info);

// IMA ADPCM as WAV stores it: frames held by one block of blockAlign bytes.
uint32_t ImaAdpcmFramesPerBlock(uint32_t blockAlign, int channels);
// Decodes one block into framesPerBlock interleaved 16-bit frames; a block shorter
// than blockAlign (the last one of a file) decodes the frames it holds and
// returns their number, 0 when even the header is missing.
uint32_t DecodeImaAdpcmBlock(const uint8_t* block, size_t blockBytes, int channels, int16_t* out);

// Converts count samples of a PCM encoding to floats: the integers divided by
// 2^(bits - 1) (8-bit samples are offset by 128 first).
void ConvertPcmToFloat(Encoding encoding, const uint8_t* in, size_t samples, float* out);
int BytesPerSample(Encoding encoding);

// Our sound bank container. Little-endian:
//   "VZSB" magic, uint32 version (1), uint32 sub-sound count, uint32 reserved;
//   per sub-sound 48 bytes: uint32 encoding, channels, rate, blockAlign,
//   uint64 frames, uint32 loopStart, loopEnd, uint64 dataOffset (from the start of
//   the bank), uint64 dataSize;
//   then the data. Sub-sound names are not stored.
const uint32_t kBankVersion = 1;
const size_t kBankHeaderSize = 16;
const size_t kBankEntrySize = 48;
const uint32_t kMaxBankSubSounds = 65536;
bool HasBankMagic(const uint8_t* bytes, size_t size);
Result ParseBank(const uint8_t* bytes, size_t size, std::vector<StreamInfo>& entries);

// A sub-sound to write: its stream description (offset and size are filled in by
// the writer) and its encoded bytes.
struct BankEntryData
{
    StreamInfo info;
    std::vector<uint8_t> data;
};
std::vector<uint8_t> WriteBank(const std::vector<BankEntryData>& entries);

// A decoder of interleaved float frames.
class FrameDecoder
{
public:
    virtual ~FrameDecoder() {}
    // Decodes up to frames frames; fewer at the end of the stream (0 after it).
    virtual size_t Read(float* out, size_t frames) = 0;
    // Moves to a frame from the start; false when the decoder cannot.
    virtual bool Seek(uint64_t frame) = 0;
    virtual int Channels() const = 0;
    virtual int Rate() const = 0;
    // Total frames; 0 when the stream does not say.
    virtual uint64_t Frames() const = 0;
    // Whether the last Read gave fewer frames than asked only because its bytes
    // have not arrived yet (a file that still grows): not the end of the stream.
    virtual bool Starving() const { return false; }
    // Where the reader of the frames loops (from loopEnd on to loopStart): a
    // decoder that reads ahead of it goes there too.
    virtual void SetLoop(bool loop, uint64_t loopStart, uint64_t loopEnd)
    {
        (void)loop;
        (void)loopStart;
        (void)loopEnd;
    }
};

// Bytes that may still be arriving, such as a file being downloaded.
class ByteSource
{
public:
    virtual ~ByteSource() {}
    // Copies up to size bytes from position and returns how many; fewer than
    // asked when the bytes are not there yet or the file ends before.
    virtual size_t ReadAt(uint64_t position, uint8_t* out, size_t size) = 0;
    // Whether every byte is there: a read past what arrived will never give more.
    virtual bool Complete() const = 0;
};

// PCM and IMA ADPCM frames of a StreamInfo over bytes that outlive the decoder.
std::unique_ptr<FrameDecoder> CreatePcmDecoder(const StreamInfo& info, const uint8_t* containerBytes, size_t containerSize);
// Ogg Vorbis frames (libvorbisfile's float output); null when the bytes are no
// Vorbis stream. frames is set from the stream's own length.
std::unique_ptr<FrameDecoder> CreateVorbisDecoder(const uint8_t* bytes, size_t size);
bool HasOggMagic(const uint8_t* bytes, size_t size);
// Ogg Vorbis frames decoded from a source that still grows, as its bytes
// arrive: null with needMore set while the headers are not all there yet, null
// with needMore clear when the bytes are no Vorbis stream. The stream's length
// is unknown (Frames() is 0); a Read that catches up with the bytes received
// gives what it has and reports Starving() until more arrive, and ends the
// stream only once the source is complete.
std::unique_ptr<FrameDecoder> CreateGrowingVorbisDecoder(const std::shared_ptr<ByteSource>& source, bool& needMore);
// Tracker modules through libopenmpt (TrackerCodec.cpp): whether the bytes
// begin like a module it reads, and its stereo frames at kTrackerRate; null
// when the bytes are no module or it has no length.
bool HasTrackerHeader(const uint8_t* bytes, size_t size);
std::unique_ptr<FrameDecoder> CreateTrackerDecoder(const uint8_t* bytes, size_t size);
}
