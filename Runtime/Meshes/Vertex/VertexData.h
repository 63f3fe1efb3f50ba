// The vertex block of a mesh: up to four interleaved streams in one allocation,
// described by eight ChannelInfo and four StreamInfo entries (VertexLayout.h).
//
// Layout rules, kept by VertexDataInfo::UpdateStreams:
// - a channel is present exactly when its dimension is not 0, and then it is in
//   the channel mask of the stream its entry names;
// - inside a stream the channels follow in ascending channel order without gaps,
//   so a channel's offset is the size of the lower channels of its stream;
// - non-empty streams follow in stream order, each starting at the end of the
//   previous one rounded up to 16 bytes; empty streams are all zero;
// - the data size is the end of the last non-empty stream.
//
// A block is allocated with 16 spare zero bytes behind the data, 32-byte
// aligned, so vector code may read past the last vertex. A VertexData may lose
// only its memory (Deallocate) and keep describing its vertices: every reader of
// the bytes tests the block pointer for null first.
//
// Layouts come from files and scripts, so a layout whose formats, dimensions or
// strides do not fit the entries is refused with a logged error before anything
// changes, instead of wrapping an 8-bit offset or stride.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"

class VertexDataInfo
{
public:
    VertexDataInfo();

    // Lays the block out anew for the vertex count, adding and removing channels
    // and placing them by the streams layout; added channels (also present ones)
    // take the channels layout's format and dimension, the others keep theirs,
    // and a channel no stream mask holds is dropped. Touches no memory. False,
    // with an error and nothing changed, for a layout that cannot be described.
    bool UpdateStreams(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels, const VertexStreamsLayout& streams,
                       const VertexChannelsLayout& channels);

    VertexChannelsLayout GetChannelsLayout() const;
    VertexStreamsLayout GetStreamsLayout() const;
    // Streams with a non-zero channel mask.
    int GetActiveStreamCount() const;
    // The first stream whose mask holds the channel, or -1.
    int GetStreamIndex(ShaderChannel channel) const;
    // Describes an external, tightly packed array of one channel (stream 0,
    // offset 0), on a zeroed info; the info does not own the array.
    void SetAsSingleChannel(void* data, uint32_t vertexCount, ShaderChannel channel, ChannelFormatDimension format);

    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    uint32_t GetVertexSize() const { return m_VertexSize; }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint8_t* GetDataPtr() { return m_Data; }
    const uint8_t* GetDataPtr() const { return m_Data; }
    bool HasChannel(ShaderChannel channel) const { return (m_CurrentChannels & (1u << channel)) != 0; }
    const ChannelInfo& GetChannel(ShaderChannel channel) const { return m_Channels[channel]; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    // The channel's element of vertex 0 and the bytes to the next vertex; null
    // when the channel is absent or the block has no memory.
    uint8_t* GetChannelDataPtr(ShaderChannel channel);
    const uint8_t* GetChannelDataPtr(ShaderChannel channel) const;
    uint32_t GetChannelStride(ShaderChannel channel) const { return m_Streams[m_Channels[channel].stream & 3].stride; }
    // The stream's first vertex; null for an empty stream or a block without memory.
    uint8_t* GetStreamDataPtr(int stream);
    const uint8_t* GetStreamDataPtr(int stream) const;

    ChannelInfo m_Channels[kShaderChannelCount];
    StreamInfo m_Streams[kMaxVertexStreams];
    uint32_t m_VertexSize;        // sum of the four strides
    uint8_t* m_Data;              // not owned by a plain VertexDataInfo
    uint32_t m_CurrentChannels;   // mask of the present channels
    uint32_t m_VertexCount;
    uint32_t m_DataSize;          // end of the last non-empty stream
};

// A VertexDataInfo that owns its block (label kMemVertexData).
class VertexData : public VertexDataInfo
{
public:
    VertexData() = default;
    // A block with the given layouts holding the given channels of the source's
    // vertices, filled from the source (converting formats where they differ).
    VertexData(const VertexDataInfo& source, uint32_t copyChannels, const VertexStreamsLayout& streams, const VertexChannelsLayout& channels);
    // The same with the source's own streams and channels layouts.
    VertexData(const VertexDataInfo& source, uint32_t copyChannels);
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    // Relayouts the block (UpdateStreams) and keeps the channels present before
    // and after for the smaller vertex count, converting formats; new channels and
    // vertices are zero. A count of 0 frees the block but keeps the layout. False,
    // with an error and nothing changed, for a layout UpdateStreams refuses.
    bool Resize(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels, const VertexStreamsLayout& streams,
                const VertexChannelsLayout& channels);
    // Lays out an empty VertexData (no block yet) and allocates its block
    // without zeroing the channels: for a decoder that writes every present
    // channel of every vertex itself. The gaps between streams and the spare
    // bytes behind the data are zero, so the whole block stays defined. False,
    // with an error and nothing changed, as Resize.
    bool ResizeForOverwrite(uint32_t vertexCount, uint32_t channels, const VertexStreamsLayout& streams, const VertexChannelsLayout& layout);
    // Exchanges everything, block pointers included.
    void Swap(VertexData& other);
    // Reverses the bytes of Float and Float16 components (blocks written with the
    // other byte order); colour, byte and integer channels stay as they are.
    void SwapEndianess();
    // Frees the memory and keeps every other member.
    void Deallocate();
    // Size + 16 bytes, 32-byte aligned, zero-filled; null when memory is short.
    static uint8_t* AllocateMemory(size_t size);
    // The old six-entry channel table (tangent in entry legacyCount) to the eight
    // entries; a Color-format colour gets four components.
    void ConvertLegacyShaderChannels(const ChannelInfo* legacyChannels, int legacyCount);

    // The stored form (VertexDataTransfer.h).
    static const char* GetTypeString() { return "VertexData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

void swap(VertexData& a, VertexData& b);

// Copies and converts the channels of the mask for the first vertexCount
// vertices (the smaller of both counts), through CopyChannels.
void CopyVertexDataChannels(uint32_t vertexCount, uint32_t channelMask, const VertexDataInfo& source, VertexDataInfo& destination);
// Fills the channels of the mask of a vertex range with their defaults: 0xFF
// bytes for Color-format channels (white), zeros otherwise.
void ClearVertexDataChannels(uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask, VertexDataInfo& data);
// Rebuilds the block in a new vertex order: new vertex i is old vertex
// oldIndexOfNew[i]; an entry past the old count logs an error and leaves vertex i zero.
void RemapVertexDataChannels(const uint32_t* oldIndexOfNew, uint32_t newVertexCount, VertexData& data);

// The per-channel copy behind all of the above. Same formats copy bytes (the
// shorter element, the rest zero); Float16, Color and Byte convert to Float and
// Float converts to Color and Byte; every other pair logs "Unsupported conversion
// of vertex formats" once for the channel and leaves it untouched. An absent
// source channel, or a source without memory, gives zeros.
void CopyChannels(uint32_t vertexCount, uint32_t channelMask, const StreamInfo* sourceStreams, const ChannelInfo* sourceChannels,
                  const uint8_t* sourceData, const StreamInfo* destinationStreams, const ChannelInfo* destinationChannels, uint8_t* destinationData);
