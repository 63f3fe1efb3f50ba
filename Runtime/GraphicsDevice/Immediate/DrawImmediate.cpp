/*
 * Collects vertices given one at a time into mapped buffer space and draws them when the space is
 * full or the primitive ends. Begin obtains the space and sets m_Write, which is non-null exactly
 * while a primitive is open; Vertex writes through it, and Flush clears it after drawing. Normal,
 * Color and the texture coordinate calls change only m_Current, which Vertex copies whole, so they
 * must come before the vertex they apply to. The space comes from the device's dynamic buffer or
 * from a private vertex buffer, chosen once at construction.
 */
#include "Runtime/GraphicsDevice/Immediate/DrawImmediate.h"

#include <cstring>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"

namespace
{
    VertexChannelsInfo MakeImmediateChannels()
    {
        // The offsets are byte positions in ImmediateVert and must follow its layout: the colour
        // takes 16 bytes from 24, so the texture coordinates start at 40 and step by 12, and the
        // last one ends at 76 + 12 = 88, the vertex stride.
        VertexChannelsInfo info;
        auto set = [&](ShaderChannel channel, uint8_t offset, uint8_t dimension) {
            info.channels[channel].stream = 0;
            info.channels[channel].offset = offset;
            info.channels[channel].format = kChannelFormatFloat;
            info.channels[channel].dimension = dimension;
        };
        set(kShaderChannelVertex, 0, 3);
        set(kShaderChannelNormal, 12, 3);
        set(kShaderChannelColor, 24, 4);
        set(kShaderChannelTexCoord0, 40, 3);
        set(kShaderChannelTexCoord1, 52, 3);
        set(kShaderChannelTexCoord2, 64, 3);
        set(kShaderChannelTexCoord3, 76, 3);
        return info;
    }
}

DrawImmediate::DrawImmediate(GfxDevice& device)
    : m_Device(device), m_VertexFormat(nullptr), m_VertexBuffer(nullptr), m_QuadsIB(nullptr), m_Write(nullptr), m_Mode(kPrimitiveTriangles),
      m_NumVertices(0), m_UseDynamicVBO(gGraphicsCaps.immediateUsesDynamicVBO)
{
    // The immediate vertices are drawn by the device that executes on the graphics
    // API, so their declarations are made on the real device.
    m_VertexFormat = VEZOD_NEW(MeshVertexFormat, kMemGfxDevice)(0, MakeImmediateChannels(), true);
    m_DefaultChannels.Bind(kShaderChannelVertex, kVertexCompVertex);
    m_DefaultChannels.Bind(kShaderChannelNormal, kVertexCompNormal);
    m_DefaultChannels.Bind(kShaderChannelColor, kVertexCompColor);
    m_DefaultChannels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    m_DefaultChannels.Bind(kShaderChannelTexCoord1, kVertexCompTexCoord1);
    m_DefaultChannels.Bind(kShaderChannelTexCoord2, kVertexCompTexCoord2);
    m_DefaultChannels.Bind(kShaderChannelTexCoord3, kVertexCompTexCoord3);
    m_Channels = m_DefaultChannels;
    Invalidate();
    m_SavedVertex = m_Current;
}

DrawImmediate::~DrawImmediate()
{
    // Both buffers are made on first need, so either can still be null here; the dynamic path
    // makes neither.
    VEZOD_DELETE(m_VertexFormat, kMemGfxDevice);
    if (m_VertexBuffer)
        m_Device.DeleteVertexBuffer(m_VertexBuffer);
    if (m_QuadsIB)
        m_Device.DeleteIndexBuffer(m_QuadsIB);
}

void DrawImmediate::Invalidate()
{
    memset(static_cast<void*>(&m_Current), 0, sizeof(m_Current));
    m_Current.color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}

void DrawImmediate::CreateVertexBuffer()
{
    m_VertexBuffer = m_Device.CreateVertexBuffer();
    if (m_VertexBuffer)
        m_Device.UpdateVertexBuffer(m_VertexBuffer, kGfxBufferModeDynamic, kGfxBufferLabelInternal, kBufferBytes, nullptr, 0);
}

void DrawImmediate::BuildQuadBuffer()
{
    m_QuadsIB = m_Device.CreateIndexBuffer();
    if (!m_QuadsIB)
        return;
    // 192 quads of six indices give 1152 entries; quad 1 starts at entry 6 with base vertex 4. The
    // highest vertex number is 767, so 16 bits are enough.
    uint16_t indices[kQuadIndexCount];
    for (uint32_t quad = 0; quad < kMaxVertices / 4; ++quad)
        WriteQuadAsTriangles(indices + quad * 6, static_cast<uint16_t>(quad * 4));
    m_Device.UpdateIndexBuffer(m_QuadsIB, kGfxBufferModeImmutable, kGfxBufferLabelInternal, sizeof(indices), indices, 0);
}

bool DrawImmediate::BeginBuffer()
{
    // m_Mode must be set before this runs, because the chunk is requested for it. On failure
    // m_Write stays null, which makes Vertex drop its input.
    if (m_UseDynamicVBO)
    {
        if (m_Device.GetDynamicVBO().GetChunk(kVertexStride, kMaxVertices, 0, m_Mode, &m_Chunk))
            m_Write = static_cast<ImmediateVert*>(m_Chunk.vbPtr);
        else
            m_Chunk.Reset();
    }
    else if (m_VertexBuffer)
        m_Write = static_cast<ImmediateVert*>(m_Device.BeginWriteVertices(m_VertexBuffer, 0, kBufferBytes));
    return m_Write != nullptr;
}

void DrawImmediate::Begin(GfxPrimitiveType type, const ChannelAssigns* channels)
{
    if (m_Write)
        return;
    if (!m_UseDynamicVBO && !m_VertexBuffer)
        CreateVertexBuffer();
    m_Channels = channels ? *channels : m_DefaultChannels;
    m_Mode = type;
    m_NumVertices = 0;
    BeginBuffer();
    // Each primitive starts from a zeroed white vertex, so a normal or colour set before Begin has
    // no effect on it.
    Invalidate();
}

void DrawImmediate::EndOfBufferReached()
{
    // Vertex calls this at counts 767 and 768. A strip of 769 vertices is drawn as 768 (766
    // triangles), then as vertices 767, 768 and 769 (one more). Since 768 is even, the continued
    // strip keeps its winding.
    if (m_Mode == kPrimitiveTriangleStrip && m_NumVertices == kMaxVertices - 1)
        m_SavedVertex = m_Current;
    if (m_NumVertices == kMaxVertices)
    {
        Flush();
        if (BeginBuffer() && m_Mode == kPrimitiveTriangleStrip)
        {
            *m_Write++ = m_SavedVertex;
            *m_Write++ = m_Current;
            m_NumVertices = 2;
        }
    }
}

void DrawImmediate::Normal(float x, float y, float z)
{
    m_Current.normal.Set(x, y, z);
}

void DrawImmediate::Color(float r, float g, float b, float a)
{
    m_Current.color = ColorRGBAf(r, g, b, a);
}

void DrawImmediate::TexCoordAll(float x, float y, float z)
{
    for (Vector3f& texCoord : m_Current.texCoords)
        texCoord.Set(x, y, z);
}

void DrawImmediate::TexCoord(int unit, float x, float y, float z)
{
    if (unit < 0 || unit > 3)
        return;
    m_Current.texCoords[unit].Set(x, y, z);
}

void DrawImmediate::End()
{
    if (m_Write)
        Flush();
}

void DrawImmediate::Flush()
{
    // Too few vertices for one primitive give 0; the buffer space is still given back below, and
    // only the draw is skipped.
    const uint32_t primitives = GetPrimitiveCount(m_Mode, m_NumVertices);
    VertexDeclaration* declaration = m_VertexFormat->GetVertexDeclaration(m_Channels.GetSourceMap());
    if (m_UseDynamicVBO)
    {
        DynamicVBO& vbo = m_Device.GetDynamicVBO();
        vbo.ReleaseChunk(m_Chunk, m_NumVertices, 0);
        if (primitives > 0)
            vbo.DrawChunk(m_Chunk, m_Channels, declaration);
        m_Chunk.Reset();
    }
    else
    {
        m_Device.EndWriteVertices(m_VertexBuffer, static_cast<size_t>(m_NumVertices) * kVertexStride);
        if (primitives > 0)
        {
            DrawBuffersRange range;
            range.topology = m_Mode;
            range.vertexCount = m_NumVertices;
            IndexBuffer* indexBuffer = nullptr;
            const bool drawQuadsAsTriangles = m_Mode == kPrimitiveQuads && !gGraphicsCaps.hasNativeQuad;
            if (drawQuadsAsTriangles)
            {
                if (!m_QuadsIB)
                    BuildQuadBuffer();
                indexBuffer = m_QuadsIB;
                range.topology = kPrimitiveTriangles;
                // Integer division drops an incomplete quad: 10 vertices give 2 quads and 12
                // indices.
                range.indexCount = m_NumVertices / 4 * 6;
            }
            VertexStreamSource stream(m_VertexBuffer, kVertexStride);
            // Without the quad index buffer the quads cannot be drawn.
            if (!drawQuadsAsTriangles || indexBuffer)
                m_Device.DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, m_Channels);
        }
    }
    // A null m_Write marks the primitive as closed; EndOfBufferReached has to call BeginBuffer
    // again to continue it.
    m_Write = nullptr;
    m_NumVertices = 0;
}
