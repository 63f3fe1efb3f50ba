/*
 * Lays out vertex channels in the streams of a single memory block, and allocates, resizes,
 * copies, converts and remaps that block. UpdateStreams works out offsets, strides and the block
 * size first; VertexData then allocates from that size, and CopyChannels carries data from one
 * layout to another, a channel at a time. A layout can be valid while m_Data is null, after a
 * failed allocation or with zero vertices, so code that touches the data tests the pointer first.
 */
#include "Runtime/Meshes/Vertex/VertexData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Textures/Image/HalfFloat.h"

namespace
{
    // Stream offsets are multiples of 16 inside a block aligned to 32, so each stream starts on at
    // least a 16-byte boundary.
    constexpr int kVertexBlockAlignment = 32;
    // Zero bytes behind the last vertex, for vector reads past the end.
    constexpr size_t kVertexBlockPadding = 16;

    // Rounds up to a multiple of 16: 100 becomes 112, and 96 stays 96. The cast loses nothing
    // because UpdateStreams has already checked that the stream's end fits in 32 bits.
    uint32_t AlignStreamOffset(uint64_t offset) { return static_cast<uint32_t>((offset + 15) & ~uint64_t(15)); }

    // Compares stream offsets too, and these depend on the vertex count. With a first stream of
    // stride 12, 3 and 4 vertices both put the second stream at 48, but 5 vertices put it at 64
    // and the layouts differ. The pointers must lead to full channel and stream arrays.
    bool SameLayout(const VertexDataInfo& a, const ChannelInfo* channels, const StreamInfo* streams)
    {
        return memcmp(a.m_Channels, channels, sizeof(a.m_Channels)) == 0 && memcmp(a.m_Streams, streams, sizeof(a.m_Streams)) == 0;
    }

    // One channel of a block as the copy loops read or write it.
    struct ChannelCursor
    {
        const uint8_t* data = nullptr;   // element of vertex 0; null when absent
        uint32_t stride = 0;
        uint8_t format = 0;
        uint8_t dimension = 0;
    };

    // Gives a cursor with null data for a missing block or channel, which callers test before
    // using the other fields. The stream index is checked before it is used to read the stream
    // array.
    ChannelCursor CursorOf(const StreamInfo* streams, const ChannelInfo* channels, const uint8_t* data, int channel)
    {
        ChannelCursor cursor;
        const ChannelInfo& info = channels[channel];
        if (data == nullptr || info.dimension == 0 || info.stream >= kMaxVertexStreams)
            return cursor;
        const StreamInfo& stream = streams[info.stream];
        cursor.data = data + stream.offset + info.offset;
        cursor.stride = stream.stride;
        cursor.format = info.format;
        cursor.dimension = info.dimension;
        return cursor;
    }

    // The element size is a template argument so that the memcpy of each element has a constant
    // length, which compilers can turn into a few plain moves.
    template<size_t kBytes>
    void CopyFixedElements(uint32_t count, const uint8_t* source, uint32_t sourceStride, uint8_t* destination, uint32_t destinationStride)
    {
        // Packed on both sides (a channel alone in its stream, or an array of
        // elements): one copy.
        if (sourceStride == kBytes && destinationStride == kBytes)
        {
            memcpy(destination, source, static_cast<size_t>(count) * kBytes);
            return;
        }
        for (uint32_t v = 0; v < count; ++v, source += sourceStride, destination += destinationStride)
            memcpy(destination, source, kBytes);
    }

    // Copies the components both sides have and zeroes the rest of the destination element. Two
    // floats into three copy 8 bytes and zero 4; four floats into three copy 12 and drop the last.
    // The formats must already be equal, as one component size serves both sides.
    void CopySameFormat(uint32_t count, const ChannelCursor& source, const ChannelCursor& destination, uint8_t* destinationData)
    {
        const size_t componentSize = GetChannelFormatSize(destination.format);
        const size_t destinationBytes = componentSize * destination.dimension;
        const size_t copied = std::min(destinationBytes, componentSize * source.dimension);
        const size_t zeroed = destinationBytes - copied;
        const uint8_t* in = source.data;
        uint8_t* out = destinationData;
        if (zeroed == 0)
        {
            // Element sizes outside these cases, such as three 16-bit floats at 6 bytes, fall
            // through to the general loop below.
            switch (copied)
            {
            case 4: CopyFixedElements<4>(count, in, source.stride, out, destination.stride); return;
            case 8: CopyFixedElements<8>(count, in, source.stride, out, destination.stride); return;
            case 12: CopyFixedElements<12>(count, in, source.stride, out, destination.stride); return;
            case 16: CopyFixedElements<16>(count, in, source.stride, out, destination.stride); return;
            default: break;
            }
        }
        for (uint32_t v = 0; v < count; ++v, out += destination.stride)
        {
            if (copied != 0)
            {
                memcpy(out, in, copied);
                in += source.stride;
            }
            if (zeroed != 0)
                memset(out + copied, 0, zeroed);
        }
    }

    // Multi-byte components are read with memcpy because an element inside a vertex need not be
    // aligned for its type. A format without a case of its own is read as a 32-bit float.
    float ReadAsFloat(uint8_t format, const uint8_t* component)
    {
        switch (format)
        {
        case kChannelFormatFloat16:
        {
            uint16_t half;
            memcpy(&half, component, sizeof(half));
            return HalfToFloat(half);
        }
        case kChannelFormatColor: return static_cast<float>(*component) / 255.0f;
        // The factor is about 1/127, so 127 maps to about 1 and -128 to about -1.008, slightly
        // outside the unit range.
        case kChannelFormatByte: return static_cast<float>(static_cast<int8_t>(*component)) * 0.007874016f;
        default:
        {
            float value;
            memcpy(&value, component, sizeof(value));
            return value;
        }
        }
    }

    // Written so that NaN ends up at 0 instead of reaching an out-of-range cast.
    uint8_t FloatToColorByte(float value)
    {
        const float clamped = value > 1.0f ? 1.0f : (value >= 0.0f ? value : 0.0f);
        // Adding a half before the cast rounds to nearest: 0.5 becomes 127.5, then 128.
        return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
    }

    // Results lie between -127 and 127; -128 is not produced.
    int8_t FloatToSignedByte(float value)
    {
        float clamped = value > 1.0f ? 1.0f : (value >= -1.0f ? value : -1.0f);
        // A NaN fails both comparisons above and lands on -1, so it is moved to 0 here.
        if (value != value)
            clamped = 0.0f;
        // Floor is needed for negative values, as the cast alone truncates towards zero: -0.3
        // gives -37.6 after the half is added, which floors to -38 but would truncate to -37.
        return static_cast<int8_t>(std::floor(clamped * 127.0f + 0.5f));
    }

    // One side of a conversion must be a 32-bit float. Writing 16-bit floats and going directly
    // between colour and signed byte are refused.
    bool IsSupportedConversion(uint8_t from, uint8_t to)
    {
        if (to == kChannelFormatFloat)
            return from == kChannelFormatFloat16 || from == kChannelFormatColor || from == kChannelFormatByte;
        return from == kChannelFormatFloat && (to == kChannelFormatColor || to == kChannelFormatByte);
    }

    // Relies on IsSupportedConversion having accepted the pair: a destination that is neither
    // float nor colour is written as a signed byte. Components missing from the source become 0,
    // so three floats written to a four-component colour give a fourth byte of 0.
    void ConvertElements(uint32_t count, const ChannelCursor& source, const ChannelCursor& destination, uint8_t* destinationData)
    {
        const size_t sourceSize = GetChannelFormatSize(source.format);
        const size_t destinationSize = GetChannelFormatSize(destination.format);
        const int converted = std::min(source.dimension, destination.dimension);
        const size_t zeroed = destinationSize * (destination.dimension - converted);
        const uint8_t* in = source.data;
        uint8_t* out = destinationData;
        for (uint32_t v = 0; v < count; ++v, in += source.stride, out += destination.stride)
        {
            for (int c = 0; c < converted; ++c)
            {
                const float value = ReadAsFloat(source.format, in + c * sourceSize);
                uint8_t* target = out + c * destinationSize;
                if (destination.format == kChannelFormatFloat)
                    memcpy(target, &value, sizeof(value));
                else if (destination.format == kChannelFormatColor)
                    *target = FloatToColorByte(value);
                else
                    *target = static_cast<uint8_t>(FloatToSignedByte(value));
            }
            if (zeroed != 0)
                memset(out + converted * destinationSize, 0, zeroed);
        }
    }

    // Clears just this channel's bytes in each vertex and steps by the stride, so channels
    // interleaved in the same stream keep their data.
    void ZeroElements(uint32_t count, const ChannelCursor& destination, uint8_t* destinationData)
    {
        const size_t bytes = GetChannelFormatSize(destination.format) * destination.dimension;
        for (uint32_t v = 0; v < count; ++v, destinationData += destination.stride)
            memset(destinationData, 0, bytes);
    }

    const char* ChannelName(int channel) { return channel >= 0 && channel < kShaderChannelCount ? kShaderChannelNames[channel] : "?"; }
}

// ---- VertexDataInfo ----

VertexDataInfo::VertexDataInfo() : m_Channels(), m_Streams(), m_VertexSize(0), m_Data(nullptr), m_CurrentChannels(0), m_VertexCount(0), m_DataSize(0) {}

// Works out the layout for a vertex count and set of channels. Added channels take their format
// from the argument, kept ones from the current layout. On refusal the object is unchanged; on
// success m_Data still points to the old block, so the caller must replace or free it.
bool VertexDataInfo::UpdateStreams(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels, const VertexStreamsLayout& streams,
                                   const VertexChannelsLayout& channels)
{
    // The new layout is built aside and only committed when every entry fits.
    ChannelInfo newChannels[kShaderChannelCount] = {};
    StreamInfo newStreams[kMaxVertexStreams] = {};
    // Adding wins over removing when a channel is in both masks. With current 0011, removed 0010
    // and added 0100, the wanted set is 0101.
    const uint32_t wanted = ((m_CurrentChannels & ~removeChannels) | addChannels) & kShaderChannelMaskAll;
    uint32_t placed = 0;
    uint32_t vertexSize = 0;
    uint64_t end = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const uint32_t mask = streams.channelMasks[s] & wanted;
        if (mask == 0)
            continue;
        // A channel has one entry for stream and offset, so a second placement would overwrite the
        // first.
        if (mask & placed)
        {
            ErrorString(Format("Vertex layout refused: a channel is in more than one stream (stream %d)", s).c_str());
            return false;
        }
        // Channels are packed in index order without gaps. SwapEndianess and ResizeForOverwrite
        // depend on this packing.
        uint32_t stride = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            const uint32_t bit = 1u << c;
            if (!(mask & bit))
                continue;
            ChannelInfo& entry = newChannels[c];
            if (addChannels & bit)
            {
                entry.format = channels.channels[c].format;
                entry.dimension = channels.channels[c].dimension;
            }
            else
            {
                entry.format = m_Channels[c].format;
                entry.dimension = m_Channels[c].dimension;
            }
            if (!IsValidChannelFormatDimension(entry.format, entry.dimension))
            {
                ErrorString(Format("Vertex layout refused: channel %s has format %d and dimension %d", ChannelName(c), entry.format, entry.dimension)
                                .c_str());
                return false;
            }
            entry.stream = static_cast<uint8_t>(s);
            // The offset is the stride reached so far: after a channel of three floats at 0, the
            // next one starts at 12. The clamp keeps the value within a byte.
            entry.offset = static_cast<uint8_t>(std::min<uint32_t>(stride, 255));
            stride += static_cast<uint32_t>(GetChannelFormatSize(entry.format) * entry.dimension);
            if (stride > kMaxVertexStreamStride)
            {
                ErrorString(Format("Vertex layout refused: stream %d needs more than %u bytes per vertex", s, kMaxVertexStreamStride).c_str());
                return false;
            }
        }
        StreamInfo& stream = newStreams[s];
        stream.channelMask = mask;
        stream.stride = static_cast<uint8_t>(stride);
        // With 5 vertices and strides 12 and 8, the first stream covers 0 to 59, the second starts
        // at 64, and the end is 104.
        const uint64_t offset = (end + 15) & ~uint64_t(15);
        end = offset + uint64_t(stride) * vertexCount;
        // Leaves room below the 32-bit limit for the padding and for rounding up the next stream.
        // The sum is kept in 64 bits so that it can be compared before it wraps.
        if (end > 0xFFFFFFFFull - kVertexBlockPadding - 15)
        {
            ErrorString(Format("Vertex layout refused: %u vertices do not fit in one vertex block", vertexCount).c_str());
            return false;
        }
        stream.offset = AlignStreamOffset(offset);
        vertexSize += stride;
        placed |= mask;
    }
    memcpy(m_Channels, newChannels, sizeof(m_Channels));
    memcpy(m_Streams, newStreams, sizeof(m_Streams));
    m_VertexCount = vertexCount;
    // Holds the channels that got a place, not those wanted: a kept or added channel that is in no
    // stream mask drops out of the layout.
    m_CurrentChannels = placed;
    m_VertexSize = vertexSize;
    m_DataSize = static_cast<uint32_t>(end);
    return true;
}

VertexChannelsLayout VertexDataInfo::GetChannelsLayout() const
{
    VertexChannelsLayout layout;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        layout.channels[c].format = m_Channels[c].format;
        layout.channels[c].dimension = m_Channels[c].dimension;
    }
    return layout;
}

VertexStreamsLayout VertexDataInfo::GetStreamsLayout() const
{
    VertexStreamsLayout layout;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        layout.channelMasks[s] = m_Streams[s].channelMask;
    return layout;
}

// Empty streams may lie between used ones, so the count is not an upper bound for the indices of
// active streams.
int VertexDataInfo::GetActiveStreamCount() const
{
    int count = 0;
    for (const StreamInfo& stream : m_Streams)
        count += stream.channelMask != 0 ? 1 : 0;
    return count;
}

int VertexDataInfo::GetStreamIndex(ShaderChannel channel) const
{
    const uint32_t bit = 1u << channel;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_Streams[s].channelMask & bit)
            return s;
    return -1;
}

// Describes an array the caller provides, without copying it. Other channels and streams, and the
// offset of stream 0, keep their values, so this expects a freshly constructed info.
void VertexDataInfo::SetAsSingleChannel(void* data, uint32_t vertexCount, ShaderChannel channel, ChannelFormatDimension format)
{
    const uint32_t stride = static_cast<uint32_t>(GetChannelFormatSize(format.format) * format.dimension);
    m_Data = static_cast<uint8_t*>(data);
    m_VertexCount = vertexCount;
    m_Streams[0].stride = static_cast<uint8_t>(stride);
    m_Streams[0].channelMask = 1u << channel;
    m_VertexSize = stride;
    m_DataSize = stride * vertexCount;
    m_CurrentChannels = 1u << channel;
    m_Channels[channel].stream = 0;
    m_Channels[channel].offset = 0;
    m_Channels[channel].format = format.format;
    m_Channels[channel].dimension = format.dimension;
}

uint8_t* VertexDataInfo::GetChannelDataPtr(ShaderChannel channel)
{
    return const_cast<uint8_t*>(static_cast<const VertexDataInfo*>(this)->GetChannelDataPtr(channel));
}

// Points to the channel's element in vertex 0; later vertices follow at the stride of its stream.
// Null when there is no block or the channel is absent.
const uint8_t* VertexDataInfo::GetChannelDataPtr(ShaderChannel channel) const
{
    const ChannelInfo& info = m_Channels[channel];
    if (m_Data == nullptr || info.dimension == 0 || info.stream >= kMaxVertexStreams)
        return nullptr;
    return m_Data + m_Streams[info.stream].offset + info.offset;
}

uint8_t* VertexDataInfo::GetStreamDataPtr(int stream)
{
    return const_cast<uint8_t*>(static_cast<const VertexDataInfo*>(this)->GetStreamDataPtr(stream));
}

// Accepts any stream number, including the -1 that GetStreamIndex gives for an absent channel, and
// answers null for it.
const uint8_t* VertexDataInfo::GetStreamDataPtr(int stream) const
{
    if (m_Data == nullptr || stream < 0 || stream >= kMaxVertexStreams || m_Streams[stream].channelMask == 0)
        return nullptr;
    return m_Data + m_Streams[stream].offset;
}

// ---- VertexData ----

VertexData::VertexData(const VertexDataInfo& source, uint32_t copyChannels, const VertexStreamsLayout& streams, const VertexChannelsLayout& channels)
{
    // A refused layout or an empty source leaves m_Data null, as the base constructor set it.
    if (!UpdateStreams(source.m_VertexCount, copyChannels, 0, streams, channels) || m_VertexCount == 0)
        return;
    m_Data = AllocateMemory(m_DataSize);
    if (m_Data == nullptr)
        return;
    // With the same channels, offsets and strides the bytes mean the same on both sides, so the
    // block is copied whole. Otherwise each channel is moved, and converted if needed.
    if (m_DataSize == source.m_DataSize && source.m_CurrentChannels == copyChannels && source.m_Data != nullptr &&
        SameLayout(source, m_Channels, m_Streams))
        memcpy(m_Data, source.m_Data, m_DataSize);
    else
        CopyChannels(m_VertexCount, m_CurrentChannels, source.m_Streams, source.m_Channels, source.m_Data, m_Streams, m_Channels, m_Data);
}

// Copies a subset of channels in the source's own stream order and formats. Dropping one packs the
// others closer: two channels of three floats in a stream have stride 24, and one alone has 12.
VertexData::VertexData(const VertexDataInfo& source, uint32_t copyChannels)
{
    if (!UpdateStreams(source.m_VertexCount, copyChannels, 0, source.GetStreamsLayout(), source.GetChannelsLayout()) || m_VertexCount == 0)
        return;
    m_Data = AllocateMemory(m_DataSize);
    if (m_Data == nullptr)
        return;
    // The layouts are the source's own, so equal sizes mean an equal block.
    if (m_DataSize == source.m_DataSize && source.m_Data != nullptr)
        memcpy(m_Data, source.m_Data, m_DataSize);
    else
        CopyChannels(m_VertexCount, m_CurrentChannels, source.m_Streams, source.m_Channels, source.m_Data, m_Streams, m_Channels, m_Data);
}

VertexData::~VertexData()
{
    Deallocate();
}

// Takes the size without padding and adds the padding itself. The whole block is zeroed, so new
// channels, gaps between streams and the tail have defined contents.
uint8_t* VertexData::AllocateMemory(size_t size)
{
    uint8_t* block = static_cast<uint8_t*>(
        malloc_internal(size + kVertexBlockPadding, kVertexBlockAlignment, kMemVertexData, kAllocateOptionNone, __FILE__, __LINE__));
    if (block != nullptr)
        memset(block, 0, size + kVertexBlockPadding);
    return block;
}

// Clearing the pointer makes a second call do nothing. The layout and the vertex count stay as
// they were.
void VertexData::Deallocate()
{
    if (m_Data != nullptr)
        free_alloc_internal(m_Data, kMemVertexData);
    m_Data = nullptr;
}

// Keeps the data of channels present before and after, for the vertices both counts cover; new
// ones read as zero. False means the layout was refused and nothing changed. A failed allocation
// still answers true, with the new layout in place and m_Data null, so callers must check the
// pointer.
bool VertexData::Resize(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels, const VertexStreamsLayout& streams,
                        const VertexChannelsLayout& channels)
{
    // Held as the base type, so it keeps the old pointer and layout for the copy below without
    // VertexData's destructor freeing the block.
    VertexDataInfo old = *this;
    if (!UpdateStreams(vertexCount, addChannels, removeChannels, streams, channels))
        return false;
    if (vertexCount == 0)
    {
        Deallocate();
        return true;
    }
    // Stream offsets are part of the comparison, so a new count takes this path when it moves no
    // stream, as with a single stream at offset 0.
    if (old.m_Data != nullptr && SameLayout(old, m_Channels, m_Streams))
    {
        // Only the count of a layout changed: the block grows or shrinks in place.
        uint8_t* grown = static_cast<uint8_t*>(realloc_internal(old.m_Data, size_t(m_DataSize) + kVertexBlockPadding, kVertexBlockAlignment,
                                                                 kMemVertexData, kAllocateOptionNone, __FILE__, __LINE__));
        // The old block is still allocated after a failed reallocation, so it is freed here before
        // its pointer is dropped.
        if (grown == nullptr)
        {
            free_alloc_internal(old.m_Data, kMemVertexData);
            m_Data = nullptr;
            return true;
        }
        // Growing zeroes the new vertices and the padding. Shrinking zeroes just the padding,
        // which would otherwise hold old vertex data: from 10 to 4 vertices of stride 12, bytes 48
        // to 63 are cleared.
        const size_t keep = std::min(old.m_DataSize, m_DataSize);
        memset(grown + keep, 0, size_t(m_DataSize) + kVertexBlockPadding - keep);
        m_Data = grown;
        return true;
    }
    // The new block is made before the old one is freed because the copy reads from one and writes
    // to the other.
    m_Data = AllocateMemory(m_DataSize);
    if (m_Data != nullptr && old.m_Data != nullptr)
        CopyChannels(std::min(old.m_VertexCount, m_VertexCount), old.m_CurrentChannels & m_CurrentChannels, old.m_Streams, old.m_Channels,
                     old.m_Data, m_Streams, m_Channels, m_Data);
    // Runs even when the new allocation failed, since m_Data no longer refers to the old block.
    if (old.m_Data != nullptr)
        free_alloc_internal(old.m_Data, kMemVertexData);
    return true;
}

// For callers about to write every channel of every vertex: a new block's channel bytes are left
// uninitialised, which saves clearing them. Like Resize, it answers true with a null m_Data when
// the allocation fails.
bool VertexData::ResizeForOverwrite(uint32_t vertexCount, uint32_t channels, const VertexStreamsLayout& streams, const VertexChannelsLayout& layout)
{
    // An existing block goes through Resize, which preserves its data.
    if (m_Data != nullptr)
        return Resize(vertexCount, channels, 0, streams, layout);
    if (!UpdateStreams(vertexCount, channels, 0, streams, layout))
        return false;
    if (vertexCount == 0)
        return true;
    m_Data = static_cast<uint8_t*>(
        malloc_internal(size_t(m_DataSize) + kVertexBlockPadding, kVertexBlockAlignment, kMemVertexData, kAllocateOptionNone, __FILE__, __LINE__));
    if (m_Data == nullptr)
        return true;
    // Channels follow one another without gaps inside a stream, so what no
    // channel covers is the rounding before each stream and the spare tail.
    size_t end = 0;
    // Offsets rise with the stream index, so each gap runs from the previous stream's end to this
    // one's start. With 5 vertices of stride 12 and a second stream at 64, bytes 60 to 63 are
    // zeroed.
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = m_Streams[s];
        if (stream.channelMask == 0)
            continue;
        memset(m_Data + end, 0, stream.offset - end);
        end = size_t(stream.offset) + size_t(stream.stride) * vertexCount;
    }
    memset(m_Data + end, 0, size_t(m_DataSize) + kVertexBlockPadding - end);
    return true;
}

// Exchanges the base parts, which hold the pointer and layout, so no vertex data is copied and no
// temporary VertexData frees a block on destruction.
void VertexData::Swap(VertexData& other)
{
    VertexDataInfo& mine = *this;
    VertexDataInfo& theirs = other;
    std::swap(mine, theirs);
}

void swap(VertexData& a, VertexData& b)
{
    a.Swap(b);
}

// Reverses the bytes of each float and 16-bit float component in place; calling it twice restores
// the data. Colour and signed byte components are skipped, being single bytes.
void VertexData::SwapEndianess()
{
    if (m_Data == nullptr)
        return;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = m_Streams[s];
        if (stream.channelMask == 0)
            continue;
        uint8_t* vertex = m_Data + stream.offset;
        for (uint32_t v = 0; v < m_VertexCount; ++v, vertex += stream.stride)
        {
            // The position within the vertex is rebuilt from formats and dimensions rather than
            // read from the channel's offset, so it must advance past skipped formats too.
            size_t offset = 0;
            for (int c = 0; c < kShaderChannelCount; ++c)
            {
                if (!(stream.channelMask & (1u << c)))
                    continue;
                const ChannelInfo& channel = m_Channels[c];
                const size_t componentSize = GetChannelFormatSize(channel.format);
                uint8_t* component = vertex + offset;
                if (channel.format == kChannelFormatFloat || channel.format == kChannelFormatFloat16)
                    for (int i = 0; i < channel.dimension; ++i, component += componentSize)
                        std::reverse(component, component + componentSize);
                offset += componentSize * channel.dimension;
            }
        }
    }
}

// The legacy array must hold legacyCount + 1 entries, the last being the tangent. With a count of
// 5, entries 0 to 4 keep their index and entry 5 moves to the tangent's place. Channel entries
// alone are rewritten; streams and channel masks are not.
void VertexData::ConvertLegacyShaderChannels(const ChannelInfo* legacyChannels, int legacyCount)
{
    if (legacyChannels == nullptr || legacyCount < 0 || legacyCount >= kShaderChannelCount)
        return;
    for (int c = 0; c < legacyCount; ++c)
        m_Channels[c] = legacyChannels[c];
    // Channels between the legacy ones and the tangent have no legacy entry, so they are reset
    // instead of keeping earlier values.
    for (int c = legacyCount; c < kShaderChannelTangent; ++c)
        m_Channels[c] = ChannelInfo();
    m_Channels[kShaderChannelTangent] = legacyChannels[legacyCount];
    // A colour channel that is present always gets four components, whatever dimension the legacy
    // entry gave.
    ChannelInfo& color = m_Channels[kShaderChannelColor];
    if (color.format == kChannelFormatColor && color.dimension != 0)
        color.dimension = 4;
}

// ---- Free functions ----

void CopyChannels(uint32_t vertexCount, uint32_t channelMask, const StreamInfo* sourceStreams, const ChannelInfo* sourceChannels,
                  const uint8_t* sourceData, const StreamInfo* destinationStreams, const ChannelInfo* destinationChannels, uint8_t* destinationData)
{
    // The two blocks must not overlap, since elements are moved with memcpy. Counts are not
    // checked here: both blocks must hold at least vertexCount vertices.
    if (destinationData == nullptr || vertexCount == 0)
        return;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(channelMask & (1u << c)))
            continue;
        // A requested channel that the destination lacks is skipped without an error.
        const ChannelCursor destination = CursorOf(destinationStreams, destinationChannels, destinationData, c);
        if (destination.data == nullptr)
            continue;
        // The cursor type is shared by both sides and holds a const pointer; this one came from
        // the writable destination, so the cast is valid.
        uint8_t* out = const_cast<uint8_t*>(destination.data);
        const ChannelCursor source = CursorOf(sourceStreams, sourceChannels, sourceData, c);
        // A channel missing from the source, or a null source block, gives zeros instead of
        // leaving old values. An unsupported pair of formats is logged and leaves the
        // destination's elements untouched.
        if (source.data == nullptr)
            ZeroElements(vertexCount, destination, out);
        else if (source.format == destination.format)
            CopySameFormat(vertexCount, source, destination, out);
        else if (IsSupportedConversion(source.format, destination.format))
            ConvertElements(vertexCount, source, destination, out);
        else
            ErrorString("Unsupported conversion of vertex formats");
    }
}

// The destination must already have its layout and block, as nothing is allocated here. Masked
// channels that the source lacks are zeroed in the destination.
void CopyVertexDataChannels(uint32_t vertexCount, uint32_t channelMask, const VertexDataInfo& source, VertexDataInfo& destination)
{
    // Never past either block's vertices.
    vertexCount = std::min(vertexCount, std::min(source.m_VertexCount, destination.m_VertexCount));
    CopyChannels(vertexCount, channelMask, source.m_Streams, source.m_Channels, source.m_Data, destination.m_Streams, destination.m_Channels,
                 destination.m_Data);
}

void ClearVertexDataChannels(uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask, VertexDataInfo& data)
{
    if (data.m_Data == nullptr || firstVertex >= data.m_VertexCount)
        return;
    // The check above ensures that the subtraction cannot wrap. For 10 vertices, clearing 5 from
    // vertex 8 clears 2.
    vertexCount = std::min(vertexCount, data.m_VertexCount - firstVertex);
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(channelMask & (1u << c)))
            continue;
        const ChannelCursor cursor = CursorOf(data.m_Streams, data.m_Channels, data.m_Data, c);
        if (cursor.data == nullptr)
            continue;
        // Colours are filled with 0xFF, which reads back as 1 in each component; zero bytes give 0
        // in the other formats.
        const uint8_t fill = cursor.format == kChannelFormatColor ? 0xFF : 0x00;
        const size_t bytes = GetChannelFormatSize(cursor.format) * cursor.dimension;
        uint8_t* element = const_cast<uint8_t*>(cursor.data) + size_t(firstVertex) * cursor.stride;
        for (uint32_t v = 0; v < vertexCount; ++v, element += cursor.stride)
            memset(element, fill, bytes);
    }
}

// Entry i of the table names the old vertex that becomes new vertex i. Old vertices may repeat or
// be left out: 2 0 2 makes three vertices, the first and last alike. Positions with an
// out-of-range entry stay zero, and so does everything when the table is null.
void RemapVertexDataChannels(const uint32_t* oldIndexOfNew, uint32_t newVertexCount, VertexData& data)
{
    VertexData remapped;
    // Using the data's own formats and stream masks lets elements be copied byte for byte; stream
    // offsets may still differ because they follow the new count. If the layout is refused, the
    // data is unchanged.
    if (!remapped.Resize(newVertexCount, data.m_CurrentChannels, 0, data.GetStreamsLayout(), data.GetChannelsLayout()))
        return;
    if (remapped.m_Data != nullptr && data.m_Data != nullptr && oldIndexOfNew != nullptr)
    {
        // Declared outside the channel loop so that a bad table logs one error, not one for each
        // entry and channel.
        bool reported = false;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            const ChannelCursor from = CursorOf(data.m_Streams, data.m_Channels, data.m_Data, c);
            const ChannelCursor to = CursorOf(remapped.m_Streams, remapped.m_Channels, remapped.m_Data, c);
            if (from.data == nullptr || to.data == nullptr)
                continue;
            const size_t bytes = GetChannelFormatSize(to.format) * to.dimension;
            for (uint32_t i = 0; i < newVertexCount; ++i)
            {
                const uint32_t old = oldIndexOfNew[i];
                if (old < data.m_VertexCount)
                    memcpy(const_cast<uint8_t*>(to.data) + size_t(i) * to.stride, from.data + size_t(old) * from.stride, bytes);
                else if (!reported)
                {
                    ErrorString("Index out of range in RemapVertexDataChannels()");
                    reported = true;
                }
            }
        }
    }
    // The data takes over the new block and the old one is freed with the local object. This also
    // happens after a failed allocation, which leaves the data with the new count and a null
    // block.
    data.Swap(remapped);
}
