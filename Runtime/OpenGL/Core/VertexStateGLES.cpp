/*
 * Points GL's vertex attribute arrays at the streams of one draw. For each component in the
 * channel assignments' target map, SetVertexStateGLES finds the source channel, its stream and its
 * GL buffer, then takes the location and kind from VertexComponentLocationGLES. A component
 * without a channel, buffer or usable location is passed over, so its location counts as unused
 * when leftover arrays are disabled at the end.
 */
#include "Runtime/OpenGL/Core/VertexStateGLES.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/OpenGL/Core/ApiGLES.h"
#include "Runtime/OpenGL/Core/BuffersGLES.h"
#include "Runtime/OpenGL/Core/GfxDeviceGLES.h"

int VertexComponentLocationGLES(int component, int* kind)
{
    *kind = gl::kVertexArrayAttribFloat;
    if (component == kVertexCompVertex)
        return 0;
    if (component == kVertexCompColor)
    {
        *kind = gl::kVertexArrayAttribNormalized;
        return 1;
    }
    if (component == kVertexCompNormal)
        return 2;
    // Components 4 to 11 take locations 3 to 10, so component 4 follows directly after the normal.
    if (component >= 4 && component <= 11)
        return component - 1;
    // Generic attributes start again at location 0: component 12 shares it with the position, and
    // 15 shares location 3 with component 4. If one draw targets both, the later component sets
    // the location last.
    if (component >= 12 && component < kVertexCompCount)
    {
        *kind = gl::kVertexArrayAttribNormalized;
        return component - 12;
    }
    return -1;
}

void SetVertexStateGLES(const ChannelAssigns& channels, const VertexDeclarationGLES& declaration, const VertexStreamSource* streams, int firstVertex,
                        int streamCount, int defaultVertexCount)
{
    ApiGLES& api = *gGL;
    const int maxAttribs = gGraphicsCaps.gles.maxVertexAttribs;
    uint32_t used = 0;
    const uint32_t targets = channels.GetTargetMap();
    for (int component = 0; component < kVertexCompCount && (targets >> component) != 0; ++component)
    {
        if ((targets & (1u << component)) == 0)
            continue;
        const ShaderChannel channel = channels.GetSourceForTarget(static_cast<VertexComponent>(component));
        if (channel < 0 || channel >= kShaderChannelCount)
            continue;
        const ChannelInfo& info = declaration.GetChannels().channels[channel];
        if (info.dimension == 0)
            continue;
        VertexStreamSource stream;
        if (info.stream < streamCount)
            stream = streams[info.stream];
        else if (info.stream == streamCount && defaultVertexCount != 0)
        {
            const bool signedKind = channel == kShaderChannelNormal || channel == kShaderChannelTangent;
            stream = gles::GetRealDevice().GetDefaultVertexBuffer(signedKind ? 1 : 0, defaultVertexCount);
        }
        if (stream.buffer == nullptr)
            continue;
        int kind = 0;
        const int location = VertexComponentLocationGLES(component, &kind);
        if (location < 0)
        {
            printf_console("Warning: unspecified texcoord bound\n");
            continue;
        }
        if (location >= maxAttribs)
        {
            printf_console("Warning: Exceeds maximum vertex attributes.\n");
            continue;
        }
        const DataBufferGLES* data = static_cast<VertexBufferGLES*>(stream.buffer)->GetDataBuffer();
        if (data == nullptr)
            continue;
        int dimension = info.dimension;
        // The channel's format overrides the component's kind, so 32-bit integers are bound as
        // integer attributes.
        if (info.format == kChannelFormatUInt32)
            kind = gl::kVertexArrayAttribInteger;
        if (info.format == kChannelFormatColor)
            dimension = 4;
        // The first vertex is folded into the offset: channel offset 12, stride 32 and firstVertex
        // 10 give byte 332.
        const uintptr_t offset = info.offset + static_cast<uintptr_t>(firstVertex) * stream.stride;
        api.EnableVertexArrayAttrib(static_cast<GLuint>(location), data->GetBuffer(), static_cast<gl::VertexArrayAttribKind>(kind), dimension,
                                    static_cast<VertexChannelFormat>(info.format), static_cast<GLsizei>(stream.stride), reinterpret_cast<const void*>(offset));
        used |= 1u << location;
    }
    // The used mask has 32 bits, which bounds the shift. Location 0 is outside this loop and keeps
    // its state.
    for (int location = 1; location < maxAttribs && location < 32; ++location)
        if ((used & (1u << location)) == 0)
            api.DisableVertexArrayAttrib(static_cast<GLuint>(location));
}
