// How vertices are described: the eight shader channels, their component
// formats and the per-channel placement table that keys vertex declarations.
//
// VertexChannelsInfo is compared and ordered as its 32 raw bytes (ordered maps
// of vertex formats and declarations key on it, and the recording client copies
// it whole), so every ChannelInfo is four plain bytes and an absent channel is
// all zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

enum ShaderChannel : int32_t
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTexCoord2 = 5,
    kShaderChannelTexCoord3 = 6,
    kShaderChannelTangent = 7,
    kShaderChannelCount = 8
};

// A set of channels: bit k for channel k.
enum ShaderChannelMask : uint32_t
{
    kShaderChannelMaskVertex = 1u << kShaderChannelVertex,
    kShaderChannelMaskNormal = 1u << kShaderChannelNormal,
    kShaderChannelMaskColor = 1u << kShaderChannelColor,
    kShaderChannelMaskTexCoord0 = 1u << kShaderChannelTexCoord0,
    kShaderChannelMaskTexCoord1 = 1u << kShaderChannelTexCoord1,
    kShaderChannelMaskTexCoord2 = 1u << kShaderChannelTexCoord2,
    kShaderChannelMaskTexCoord3 = 1u << kShaderChannelTexCoord3,
    kShaderChannelMaskTangent = 1u << kShaderChannelTangent,
    kShaderChannelMaskTexCoords = 0x78u,
    kShaderChannelMaskAll = 0xFFu
};

// Lower-case channel names used in messages ("vertex", "normal", ..., "tangent").
extern const char* const kShaderChannelNames[kShaderChannelCount];

enum VertexChannelFormat : uint8_t
{
    kChannelFormatFloat = 0,    // 32-bit float
    kChannelFormatFloat16 = 1,  // 16-bit IEEE half float
    kChannelFormatColor = 2,    // unsigned byte normalised to 0..1
    kChannelFormatByte = 3,     // signed byte normalised to -1..1
    kChannelFormatUInt32 = 4,
    kChannelFormatCount = 5
};

// Bytes per component; 0 for a value outside the enumeration.
size_t GetChannelFormatSize(uint8_t format);

struct ChannelInfo
{
    uint8_t stream = 0;     // 0..3
    uint8_t offset = 0;     // byte offset inside one vertex of the stream
    uint8_t format = 0;     // VertexChannelFormat
    uint8_t dimension = 0;  // components; 0 means absent (all four bytes 0)

    bool IsValid() const { return dimension != 0; }
    size_t GetElementSize() const { return GetChannelFormatSize(format) * dimension; }
};
static_assert(sizeof(ChannelInfo) == 4, "ChannelInfo is four bytes");

struct VertexChannelsInfo
{
    ChannelInfo channels[kShaderChannelCount];

    VertexChannelsInfo() = default;
    explicit VertexChannelsInfo(const ChannelInfo (&source)[kShaderChannelCount]) { memcpy(channels, source, sizeof(channels)); }

    // The channels whose dimension is not 0.
    uint32_t GetChannelMask() const;

    bool operator==(const VertexChannelsInfo& o) const { return memcmp(channels, o.channels, sizeof(channels)) == 0; }
    bool operator!=(const VertexChannelsInfo& o) const { return !(*this == o); }
    // The 32 bytes as unsigned bytes in memory order; the first differing byte decides.
    bool operator<(const VertexChannelsInfo& o) const { return memcmp(channels, o.channels, sizeof(channels)) < 0; }
};
static_assert(sizeof(VertexChannelsInfo) == 32, "VertexChannelsInfo is compared as 32 bytes");

// Where one of the four streams of a vertex block lies and how its vertices are laid out.
struct StreamInfo
{
    uint32_t channelMask = 0;   // the channels stored in the stream
    uint32_t offset = 0;        // of its first vertex in the block; a multiple of 16
    uint16_t reserved0 = 0;
    uint8_t stride = 0;         // bytes per vertex
    uint8_t reserved1 = 0;
};
static_assert(sizeof(StreamInfo) == 12, "StreamInfo is twelve bytes");

// The description and bytes of a mesh's vertex block, as the mesh fills it for
// dynamic batching. Plain data: the recording client copies it whole into its
// command stream; the block itself stays the mesh's.
struct VertexBufferData
{
    ChannelInfo channels[kShaderChannelCount];
    StreamInfo streams[4];
    const uint8_t* buffer = nullptr;
    uint32_t bufferSize = 0;
    uint32_t vertexCount = 0;
};

// A channel's format and dimension; as one 16-bit value the format is the low byte.
struct ChannelFormatDimension
{
    uint8_t format;
    uint8_t dimension;
};

struct VertexChannelsLayout
{
    ChannelFormatDimension channels[kShaderChannelCount];
};

// A vertex block holds up to four interleaved streams; each stream's first vertex
// starts on a 16-byte boundary so that it can be uploaded or skinned on its own.
constexpr int kMaxVertexStreams = 4;
// Limits of one channel and one stream: dimensions are 1..4 components, and a
// stream's stride (and so every offset inside it) is one byte.
constexpr int kMaxChannelDimension = 4;
constexpr uint32_t kMaxVertexStreamStride = 255;

// The channels of each of the four streams.
struct VertexStreamsLayout
{
    uint32_t channelMasks[kMaxVertexStreams];

    bool operator==(const VertexStreamsLayout& o) const { return memcmp(channelMasks, o.channelMasks, sizeof(channelMasks)) == 0; }
    bool operator!=(const VertexStreamsLayout& o) const { return !(*this == o); }
};

namespace VertexLayouts
{
    // Float x 3 position, Float x 3 normal, Color x 4, Float x 2 for each texture
    // coordinate, Float x 4 tangent.
    extern const VertexChannelsLayout kVertexChannelsDefault;
    // Every channel in stream 0.
    extern const VertexStreamsLayout kVertexStreamsDefault;
    // Skinned meshes: what skinning rewrites (position, normal, tangent) in stream
    // 0, colour and texture coordinates in stream 1, so the skinned copy holds
    // only the hot stream.
    extern const VertexStreamsLayout kVertexStreamsSkinnedHotColdSplit;
}

// Whether a format and dimension can describe a present channel.
inline bool IsValidChannelFormatDimension(uint8_t format, uint8_t dimension)
{
    return format < kChannelFormatCount && dimension >= 1 && dimension <= kMaxChannelDimension;
}

// Packed size of one vertex holding the channels of the mask with the layout's
// formats; writes each channel's offset to offsets[channel] when given.
uint32_t CalculateVertexSize(uint32_t channelMask, const VertexChannelsLayout& layout, uint8_t* offsets = nullptr);

// Writes {stream 0, running offset, format, dimension} for the channels of the mask
// in ascending order into out (other entries are not written; callers pass a zeroed
// table) and returns the stride.
uint32_t BuildSingleStreamChannelInfo(uint32_t channelMask, const VertexChannelsLayout& layout, ChannelInfo (&out)[kShaderChannelCount]);
// The same over maskA | maskB, with the formats of layoutA for the channels of
// maskA and those of layoutB for the others, all in stream 0.
uint32_t BuildSingleStreamChannelInfo(uint32_t maskA, const VertexChannelsLayout& layoutA, uint32_t maskB, const VertexChannelsLayout& layoutB,
                                      ChannelInfo (&out)[kShaderChannelCount]);

// Old files keep the tangent in channel bit 5: bits 0-4 stay, bit 5 moves to
// bit 7 (0x21 becomes 0x81).
uint32_t ConvertLegacyShaderChannelMask(uint32_t legacyMask);
