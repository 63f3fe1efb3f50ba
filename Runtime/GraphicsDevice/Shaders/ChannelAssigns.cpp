/*
 * Records which mesh channel feeds each vertex input, in a byte table with two bit masks kept
 * beside it. Bind and MergeWith set table and masks together, while Unbind clears only the target
 * side, so the source mask can name channels that no longer feed anything. Equality compares all
 * three.
 */
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"

#include <cstring>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"

// memset works because each entry is a single byte.
ChannelAssigns::ChannelAssigns() : m_TargetMap(0), m_SourceMap(0)
{
    memset(m_Channels, kShaderChannelNone, sizeof(m_Channels));
}

static bool IsValidChannel(ShaderChannel channel)
{
    return channel >= 0 && channel < kShaderChannelCount;
}

static bool IsValidComponent(VertexComponent component)
{
    return component >= 0 && component < kVertexCompCount;
}

void ChannelAssigns::Bind(ShaderChannel source, VertexComponent target)
{
    // Bindings come from program reflection of asset programs: a value outside the
    // tables would index past the component bytes or shift past the masks.
    if (!IsValidChannel(source) || (target != kVertexCompNone && !IsValidComponent(target)))
    {
        ErrorString(Format("Invalid vertex channel binding: channel %d to input %d", static_cast<int>(source), static_cast<int>(target)).c_str());
        return;
    }
    // Binding channel 3 to component 4 stores 3 in entry 4 and sets target bit 0x10 and source bit
    // 0x8. Rebinding a component replaces its channel, but the old source bit stays.
    if (target != kVertexCompNone)
    {
        m_Channels[target] = static_cast<int8_t>(source);
        m_TargetMap |= 1u << target;
    }
    m_SourceMap |= 1u << source;
}

void ChannelAssigns::Unbind(VertexComponent target)
{
    if (!IsValidComponent(target))
        return;
    // The source bit is left alone because the same channel may still feed another component.
    m_TargetMap &= ~(1u << target);
    m_Channels[target] = kShaderChannelNone;
}

// On a conflict the other object's channel wins. Source bits are derived from its bindings, so a
// channel it only flagged through kVertexCompNone is not carried over.
void ChannelAssigns::MergeWith(const ChannelAssigns& other)
{
    for (int i = 0; i < kVertexCompCount; ++i)
    {
        const int8_t channel = other.m_Channels[i];
        if (channel == kShaderChannelNone)
            continue;
        m_Channels[i] = channel;
        m_TargetMap |= 1u << i;
        m_SourceMap |= 1u << channel;
    }
}

ShaderChannel ChannelAssigns::GetSourceForTarget(VertexComponent target) const
{
    return IsValidComponent(target) ? static_cast<ShaderChannel>(m_Channels[target]) : kShaderChannelNone;
}

// Leftover source bits count: an object after Bind and Unbind differs from a fresh one.
bool ChannelAssigns::operator==(const ChannelAssigns& other) const
{
    return m_SourceMap == other.m_SourceMap && m_TargetMap == other.m_TargetMap && memcmp(m_Channels, other.m_Channels, sizeof(m_Channels)) == 0;
}

ShaderChannel GetShaderChannelFromName(const char* name)
{
    // The order must match ShaderChannel, as the position is returned: "texcoord1" gives 4.
    // "TEXCOORD0" is not listed and gives kShaderChannelNone.
    static const char* const kNames[kShaderChannelCount] = {
        "VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TEXCOORD2", "TEXCOORD3", "TANGENT"};
    if (!name)
        return kShaderChannelNone;
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    for (int i = 0; i < kShaderChannelCount; ++i)
        if (upper == kNames[i])
            return static_cast<ShaderChannel>(i);
    return kShaderChannelNone;
}
