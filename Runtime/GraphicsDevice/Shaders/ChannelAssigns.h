// Which vertex-program input each mesh channel feeds.
//
// 36 bytes of plain data: the recording client copies it into its command stream
// and devices compare it byte by byte, so it has no padding.
#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"

// Vertex-program input components. Fixed-function numbering: 0 position, 1 colour,
// 2 normal, 4-7 texture coordinates 0-3; generic attribute numbering: 12-18 for
// position, normal, colour and texture coordinates 0-3. Program reflection fills in
// the rest of the 28 components.
enum VertexComponent : int32_t
{
    kVertexCompNone = -1,
    kVertexCompVertex = 0,
    kVertexCompColor = 1,
    kVertexCompNormal = 2,
    kVertexCompTexCoord0 = 4,
    kVertexCompTexCoord1 = 5,
    kVertexCompTexCoord2 = 6,
    kVertexCompTexCoord3 = 7,
    kVertexCompAttrib0 = 12,
    kVertexCompAttrib1 = 13,
    kVertexCompAttrib2 = 14,
    kVertexCompAttrib3 = 15,
    kVertexCompAttrib4 = 16,
    kVertexCompAttrib5 = 17,
    kVertexCompAttrib6 = 18,
    kVertexCompCount = 28
};

class ChannelAssigns
{
public:
    // Both masks 0, every component unbound.
    ChannelAssigns();

    // Unless the component is kVertexCompNone, the channel feeds it; the channel is
    // flagged as used either way. A channel or component outside the enumerations
    // is refused with an error.
    void Bind(ShaderChannel source, VertexComponent target);
    // The component is unbound; the source mask keeps the channel's bit.
    void Unbind(VertexComponent target);
    // Takes every component the other one binds.
    void MergeWith(const ChannelAssigns& other);

    uint32_t GetTargetMap() const { return m_TargetMap; }
    uint32_t GetSourceMap() const { return m_SourceMap; }
    bool IsEmpty() const { return m_TargetMap == 0; }
    // The channel feeding the component, or kShaderChannelNone.
    ShaderChannel GetSourceForTarget(VertexComponent target) const;

    bool operator==(const ChannelAssigns& other) const;
    bool operator!=(const ChannelAssigns& other) const { return !(*this == other); }

private:
    uint32_t m_TargetMap;   // bit n: component n is bound
    uint32_t m_SourceMap;   // bit k: channel k is used
    int8_t m_Channels[kVertexCompCount];
};
static_assert(sizeof(ChannelAssigns) == 36, "ChannelAssigns is copied and compared as 36 bytes");

// Upper-cases a-z, then compares with "VERTEX", "NORMAL", "COLOR", "TEXCOORD",
// "TEXCOORD1" .. "TEXCOORD3" and "TANGENT"; kShaderChannelNone when none matches.
ShaderChannel GetShaderChannelFromName(const char* name);
