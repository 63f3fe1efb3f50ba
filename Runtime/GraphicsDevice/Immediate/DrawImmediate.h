// Begin / vertex / end drawing for code that draws a few primitives directly.
//
// Vertices are written straight into mapped buffer space (a chunk of the device's
// dynamic geometry buffer, or a vertex buffer of its own) with no intermediate
// array, and drawn when 768 have been written or the primitive ends. 768 is a
// whole number of triangles, quads and lines, so a full buffer ends on a primitive
// boundary; a triangle strip continues into the next piece by repeating its last
// two vertices.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GraphicsDevice/Buffers/DynamicVBO.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"

class GfxDevice;
class MeshVertexFormat;
class VertexBuffer;
class IndexBuffer;

class DrawImmediate
{
public:
    struct ImmediateVert
    {
        Vector3f vertex;
        Vector3f normal;
        ColorRGBAf color;
        Vector3f texCoords[4];
    };

    static constexpr uint32_t kMaxVertices = 768;
    static constexpr uint32_t kVertexStride = sizeof(ImmediateVert);
    static constexpr uint32_t kBufferBytes = kMaxVertices * kVertexStride;
    static constexpr uint32_t kQuadIndexCount = kMaxVertices / 4 * 6;

    // The vertex format and the default channel bindings are made here; whether the
    // device's dynamic geometry buffer is used is read from the capabilities now.
    explicit DrawImmediate(GfxDevice& device);
    ~DrawImmediate();
    DrawImmediate(const DrawImmediate&) = delete;
    DrawImmediate& operator=(const DrawImmediate&) = delete;

    // Resets the current vertex (every value 0, colour white).
    void Invalidate();
    // Nothing when a primitive is already open. Null channels take the defaults.
    void Begin(GfxPrimitiveType type, const ChannelAssigns* channels);
    // Dropped unless a primitive is open. Inline: it runs once per vertex, and only
    // the last two vertices of a buffer take the out-of-line path.
    void Vertex(float x, float y, float z)
    {
        if (!m_Write)
            return;
        m_Current.vertex.Set(x, y, z);
        *m_Write++ = m_Current;
        if (++m_NumVertices >= kMaxVertices - 1)
            EndOfBufferReached();
    }
    void Normal(float x, float y, float z);
    void Color(float r, float g, float b, float a);
    void TexCoordAll(float x, float y, float z);
    // Units above 3 are ignored.
    void TexCoord(int unit, float x, float y, float z);
    void End();

    bool IsPrimitiveOpen() const { return m_Write != nullptr; }
    bool UsesDynamicVBO() const { return m_UseDynamicVBO; }
    const ChannelAssigns& GetDefaultChannels() const { return m_DefaultChannels; }
    const MeshVertexFormat& GetVertexFormat() const { return *m_VertexFormat; }

private:
    // Gets write space for up to kMaxVertices vertices; false when none can be had.
    bool BeginBuffer();
    // At the 767th vertex a strip keeps it; at the 768th the buffer is drawn and
    // the primitive continues in new space.
    void EndOfBufferReached();
    void Flush();
    void CreateVertexBuffer();
    void BuildQuadBuffer();

    GfxDevice& m_Device;
    ChannelAssigns m_Channels;
    ChannelAssigns m_DefaultChannels;
    MeshVertexFormat* m_VertexFormat;
    VertexBuffer* m_VertexBuffer;
    IndexBuffer* m_QuadsIB;
    ImmediateVert* m_Write;
    DynamicVBOChunkHandle m_Chunk;
    ImmediateVert m_Current;
    ImmediateVert m_SavedVertex;
    GfxPrimitiveType m_Mode;
    uint32_t m_NumVertices;
    bool m_UseDynamicVBO;
};
static_assert(sizeof(DrawImmediate::ImmediateVert) == 88, "immediate vertices are 88 bytes");
