// Vertex channels of a mesh: resizing, the per-channel setters, raw stream
// access and extraction into the caller's arrays.
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/MessageIdentifier.h"

namespace
{
    // The size is a template argument so that each memcpy has a constant length, which compilers
    // can turn into plain moves.
    template<size_t kBytes>
    void WriteElements(uint8_t* destination, uint32_t stride, const uint8_t* source, uint32_t count)
    {
        for (uint32_t v = 0; v < count; ++v, source += kBytes, destination += stride)
            memcpy(destination, source, kBytes);
    }

    // Writes count tightly packed elements of a channel into its strided place.
    void WriteChannel(VertexDataInfo& data, ShaderChannel channel, const void* elements, size_t elementSize, uint32_t count)
    {
        // A channel the mesh does not have gives a null pointer here, and the write is skipped
        // without an error.
        uint8_t* destination = data.GetChannelDataPtr(channel);
        if (destination == nullptr || elements == nullptr)
            return;
        const uint32_t stride = data.GetChannelStride(channel);
        const uint8_t* source = static_cast<const uint8_t*>(elements);
        // A channel alone in its stream takes the elements in one copy.
        if (stride == elementSize)
        {
            memcpy(destination, source, elementSize * count);
            return;
        }
        // One to four floats, or one packed 4-byte colour, take the fixed-size loops; other sizes
        // fall through to the general loop below.
        switch (elementSize)
        {
        case 4: WriteElements<4>(destination, stride, source, count); return;
        case 8: WriteElements<8>(destination, stride, source, count); return;
        case 12: WriteElements<12>(destination, stride, source, count); return;
        case 16: WriteElements<16>(destination, stride, source, count); return;
        default: break;
        }
        for (uint32_t v = 0; v < count; ++v, source += elementSize, destination += stride)
            memcpy(destination, source, elementSize);
    }

    // The defaults with a single entry replaced, so that the format asked for affects this channel
    // and no other.
    VertexChannelsLayout DefaultLayoutWith(ShaderChannel channel, uint8_t format, uint8_t dimension)
    {
        VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
        layout.channels[channel].format = format;
        layout.channels[channel].dimension = dimension;
        return layout;
    }
}

VertexStreamsLayout Mesh::CalculateStreamsLayout() const
{
    // Skin weights or blend shapes force the fixed skinned split, whatever layout the vertices
    // have now.
    if (!m_SharedData->m_Skinning.m_Skin.empty() || !m_Shapes.channels.empty())
        return VertexLayouts::kVertexStreamsSkinnedHotColdSplit;
    VertexStreamsLayout layout = m_SharedData->m_VertexData.GetStreamsLayout();
    // Stream 0 takes whatever streams 1 to 3 do not claim, so a newly added channel lands there.
    // If stream 1 holds colour alone and the others are empty, stream 0 claims everything but
    // colour.
    layout.channelMasks[0] = kShaderChannelMaskAll & ~(layout.channelMasks[1] | layout.channelMasks[2] | layout.channelMasks[3]);
    return layout;
}

bool Mesh::ResizeVertices(uint32_t count, uint32_t channels)
{
    // No channel is reformatted: those already present keep their formats, and the default layout
    // serves the added ones.
    return ResizeVertices(count, channels, 0, VertexLayouts::kVertexChannelsDefault, CalculateStreamsLayout());
}

bool Mesh::ResizeVertices(uint32_t count, uint32_t channels, uint32_t reformatChannels, const VertexChannelsLayout& channelsLayout)
{
    return ResizeVertices(count, channels, reformatChannels, channelsLayout, CalculateStreamsLayout());
}

bool Mesh::ResizeVertices(uint32_t count, uint32_t channels, uint32_t reformatChannels, const VertexChannelsLayout& channelsLayout,
                          const VertexStreamsLayout& streamsLayout)
{
    // The channels argument is the full set wanted afterwards, not an addition. With position and
    // normal present, asking for position and uv adds uv and removes normal.
    const uint32_t present = GetAvailableChannels();
    // Reformatted channels count as added even when present, which makes Resize lay them out in
    // the new format.
    const uint32_t add = (channels & ~present) | reformatChannels;
    const uint32_t remove = present & ~channels;
    // Returns before unsharing, so a call that changes nothing neither copies the payload nor
    // causes an upload.
    if (count == GetVertexCount() && add == 0 && remove == 0)
        return true;
    UnshareMeshData();
    // Has to happen before Resize, while the colours are still bytes: afterwards the exchanged red
    // and blue would be fixed in the new format.
    if ((present & reformatChannels & kShaderChannelMaskColor) && channelsLayout.channels[kShaderChannelColor].format != kChannelFormatColor)
        UnswizzleVertexColors(true);
    if (!m_SharedData->m_VertexData.Resize(count, add, remove, streamsLayout, channelsLayout))
        return false;
    // The flag describes stored bytes, so it must not outlive the colour channel.
    if (remove & kShaderChannelMaskColor)
        SetVertexColorsSwizzled(false);
    dynamic_array<BoneInfluence>& skin = m_SharedData->m_Skinning.m_Skin;
    if (!skin.empty())
    {
        BoneInfluence none = {};
        // Keeps one influence per vertex. Added vertices get zeroed influences, and shrinking cuts
        // the tail.
        skin.resize_initialized(count, none);
    }
    m_Flags |= kVerticesDirty;
    return true;
}

bool Mesh::CreateDefaultFormatChannel(ShaderChannel channel)
{
    UnshareMeshData();
    m_Flags |= kVerticesDirty;
    // The vertex count stays and nothing is removed. Unlike ResizeVertices, this does not test
    // first whether the channel is there already.
    return m_SharedData->m_VertexData.Resize(GetVertexCount(), 1u << channel, 0, CalculateStreamsLayout(), VertexLayouts::kVertexChannelsDefault);
}

bool Mesh::CreateCustomFormatChannel(ShaderChannel channel, uint8_t format, uint8_t dimension)
{
    UnshareMeshData();
    m_Flags |= kVerticesDirty;
    // The default layout is overridden for this one channel; the stream it goes to still comes
    // from CalculateStreamsLayout.
    return m_SharedData->m_VertexData.Resize(GetVertexCount(), 1u << channel, 0, CalculateStreamsLayout(), DefaultLayoutWith(channel, format, dimension));
}

bool Mesh::RemoveChannel(ShaderChannel channel)
{
    UnshareMeshData();
    m_Flags |= kVerticesDirty;
    if (channel == kShaderChannelColor)
        SetVertexColorsSwizzled(false);
    return m_SharedData->m_VertexData.Resize(GetVertexCount(), 0, 1u << channel, CalculateStreamsLayout(), VertexLayouts::kVertexChannelsDefault);
}

void Mesh::InitChannelsToDefaultValues(uint32_t firstVertex, uint32_t count, uint32_t channelMask)
{
    UnshareMeshData();
    // Resets the named channels within the given vertex range. The dirty flags are left as they
    // are.
    ClearVertexDataChannels(firstVertex, count, channelMask, m_SharedData->m_VertexData);
}

void Mesh::SetVertexColorsSwizzled(bool swizzled)
{
    // Records the order of the stored bytes without touching them; SwapRedAndBlue does the
    // exchange.
    m_Flags = swizzled ? (m_Flags | kVertexColorsSwizzled) : (m_Flags & ~kVertexColorsSwizzled);
}

// ---- Setters ----

void Mesh::SetVertices(const Vector3f* positions, uint32_t count)
{
    // 65535 vertices are the most 16-bit indices reach; the message keeps its
    // long-standing wording.
    if (count > kMaxVertexCount)
    {
        LogError("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        return;
    }
    // A null pointer is accepted with a count of 0, which empties the mesh.
    if (positions == nullptr && count > 0)
    {
        LogError(Format("Mesh.vertices: no positions were given for %u vertices.", count).c_str());
        return;
    }
    const uint32_t oldCount = GetVertexCount();
    // Only shrinking can leave indices pointing past the last vertex, so growing skips this test.
    // It runs before anything is changed, and a refused call leaves the mesh as it was.
    if (count < oldCount && !ValidateVertexCount(count))
    {
        LogError("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.");
        return;
    }
    UnshareMeshData();
    const bool countChanged = count != oldCount;
    if (countChanged)
    {
        const uint32_t present = GetAvailableChannels();
        // Keeps the channels there are and adds positions if the mesh had none.
        if (!ResizeVertices(count, present | kShaderChannelMaskVertex))
            return;
        // Gives the new vertices defaults in their other channels; positions are left out because
        // they are written below. Growing from 100 to 150 clears 50 vertices starting at 100.
        if (oldCount > 0 && count > oldCount)
            ClearVertexDataChannels(oldCount, count - oldCount, present & ~kShaderChannelMaskVertex, m_SharedData->m_VertexData);
    }
    VertexData& data = m_SharedData->m_VertexData;
    const ChannelInfo& position = data.GetChannel(kShaderChannelVertex);
    // WriteChannel copies raw bytes without converting, so the stored positions must be three
    // floats before the 12-byte elements go in.
    if (position.format != kChannelFormatFloat || position.dimension != 3)
        data.Resize(count, kShaderChannelMaskVertex, 0, CalculateStreamsLayout(), VertexLayouts::kVertexChannelsDefault);
    WriteChannel(data, kShaderChannelVertex, positions, sizeof(Vector3f), count);
    m_Flags |= kVerticesDirty;
    MarkGeometryChanged();
    NotifyObjectUsers(kDidModifyMesh);
    // With an unchanged count the bounds stay as they are, even if positions moved.
    if (countChanged)
        RecalculateBounds();
}

bool Mesh::ResizeChannel(ShaderChannel channel, uint8_t format, uint8_t dimension)
{
    const ChannelInfo& current = GetVertexData().GetChannel(channel);
    const uint32_t bit = 1u << channel;
    const bool present = (GetAvailableChannels() & bit) != 0;
    // Set only when the channel exists in another form: going from two to four floats reformats
    // it, while the same form gives 0 and lets ResizeVertices return early if the channel set is
    // unchanged.
    const uint32_t reformat = present && (current.format != format || current.dimension != dimension) ? bit : 0;
    return ResizeVertices(GetVertexCount(), GetAvailableChannels() | bit, reformat, DefaultLayoutWith(channel, format, dimension));
}

template<class T>
bool Mesh::SetChannelArray(ShaderChannel channel, uint8_t format, uint8_t dimension, const T* data, uint32_t count, const char* name)
{
    UnshareMeshData();
    // An empty array removes the channel and succeeds, so the callers still mark the mesh dirty
    // and notify its users.
    if (count == 0 || data == nullptr)
    {
        if (channel == kShaderChannelColor)
            SetVertexColorsSwizzled(false);
        return ResizeVertices(GetVertexCount(), GetAvailableChannels() & ~(1u << channel));
    }
    if (count != GetVertexCount())
    {
        ErrorString(Format("Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.", name).c_str());
        return false;
    }
    if (!ResizeChannel(channel, format, dimension))
        return false;
    // The element size comes from format and dimension, not from T, so data must be packed that
    // way: three floats make 12 bytes per vertex.
    WriteChannel(m_SharedData->m_VertexData, channel, data, GetChannelFormatSize(format) * dimension, count);
    return true;
}

void Mesh::SetNormals(const Vector3f* normals, uint32_t count)
{
    // A failure ends the setter here, with no notification sent. The other array setters follow
    // the same order.
    if (!SetChannelArray(kShaderChannelNormal, kChannelFormatFloat, 3, normals, count, "normals"))
        return;
    m_Flags |= kVerticesDirty;
    NotifyObjectUsers(kDidModifyMesh);
}

void Mesh::SetTangents(const Vector4f* tangents, uint32_t count)
{
    if (!SetChannelArray(kShaderChannelTangent, kChannelFormatFloat, 4, tangents, count, "tangents"))
        return;
    m_Flags |= kVerticesDirty;
    NotifyObjectUsers(kDidModifyMesh);
}

void Mesh::SetColors(const ColorRGBA32* colors, uint32_t count)
{
    if (!SetChannelArray(kShaderChannelColor, kChannelFormatColor, 4, colors, count, "colors"))
        return;
    // Skipped when the channel was just removed, since SetChannelArray has already cleared the
    // flag and there are no bytes to exchange.
    if (count != 0 && colors != nullptr)
    {
        // The device may want red and blue exchanged; the bytes are stored its way.
        SetVertexColorsSwizzled(gGraphicsCaps.needsToSwizzleVertexColors);
        // The caller's bytes arrive red first, so they are exchanged once here to match the flag
        // just set.
        if (GetVertexColorsSwizzled())
            SwapRedAndBlue();
    }
    m_Flags |= kVerticesDirty;
    NotifyObjectUsers(kDidModifyMesh);
}

void Mesh::SetColors(const ColorRGBAf* colors, uint32_t count)
{
    if (!SetChannelArray(kShaderChannelColor, kChannelFormatFloat, 4, colors, count, "colors"))
        return;
    // Any earlier byte colours are gone, and floats are stored red first on all devices.
    SetVertexColorsSwizzled(false);
    m_Flags |= kVerticesDirty;
    NotifyObjectUsers(kDidModifyMesh);
}

void Mesh::SetUv(int uvSet, const float* uvs, int dimension, uint32_t count)
{
    if (uvSet < 0 || uvSet > 3 || dimension < 1 || dimension > 4)
        return;
    const ShaderChannel channel = static_cast<ShaderChannel>(kShaderChannelTexCoord0 + uvSet);
    if (!SetChannelArray(channel, kChannelFormatFloat, static_cast<uint8_t>(dimension), uvs, count, uvSet == 1 ? "uv2" : "uv"))
        return;
    // Marks the vertices dirty and notifies users, but not the geometry, as no position bit is
    // set.
    SetChannelsDirty(1u << channel, false);
}

void Mesh::SetUv(int uvSet, const Vector2f* uvs, uint32_t count)
{
    // Relies on Vector2f being two packed floats.
    SetUv(uvSet, reinterpret_cast<const float*>(uvs), 2, count);
}

void Mesh::RemapVertices(const uint32_t* oldIndexOfNew, uint32_t newCount)
{
    UnshareMeshData();
    RemapVertexDataChannels(oldIndexOfNew, newCount, m_SharedData->m_VertexData);
    dynamic_array<BoneInfluence>& skin = m_SharedData->m_Skinning.m_Skin;
    if (!skin.empty())
    {
        // Influences are read in arbitrary order while the array is refilled, so the old ones are
        // copied out first.
        dynamic_array<BoneInfluence> old(kMemTempAlloc);
        old.assign(skin.begin(), skin.end());
        const BoneInfluence none = {};
        skin.clear();
        skin.resize_initialized(newCount, none);
        // An old vertex may be named more than once: with 2, 0, 2 new vertices 0 and 2 both take
        // old influence 2. An index past the old array leaves a zeroed influence.
        for (uint32_t i = 0; i < newCount; ++i)
            if (oldIndexOfNew[i] < old.size())
                skin[i] = old[oldIndexOfNew[i]];
    }
    // Cached skinning results belong to the old vertex order and count.
    ClearSkinCache();
    m_Flags |= kVerticesDirty;
    MarkGeometryChanged();
    NotifyObjectUsers(kDidModifyMesh);
}

void Mesh::SetChannelsDirty(uint32_t channelMask, bool indicesChanged)
{
    if (channelMask != 0)
        m_Flags |= kVerticesDirty;
    if (indicesChanged)
        m_Flags |= kIndicesDirty;
    // Moved positions and new indices alter the shape; other channels need just the upload.
    if ((channelMask & kShaderChannelMaskVertex) || indicesChanged)
        MarkGeometryChanged();
    NotifyObjectUsers(kDidModifyMesh);
}

// ---- Raw stream access ----

bool Mesh::CheckStreamAccess(int stream, size_t elementSize, const char* function) const
{
    // Both directions report a bad stream with the setter's text.
    if (stream < 0 || stream >= kMaxVertexStreams)
    {
        LogError("Invalid stream index in SetVertexData");
        return false;
    }
    const uint32_t stride = GetVertexData().GetStream(stream).stride;
    // An element is one vertex's whole share of the stream, all its channels together, so its size
    // has to equal the stride.
    if (elementSize != stride)
    {
        ErrorString(Format("Array in %s() has wrong element size. Got %zu but expected %d.", function, elementSize, static_cast<int>(stride)).c_str());
        return false;
    }
    return true;
}

void Mesh::SetVertexData(const void* data, size_t elementSize, size_t count, size_t destinationVertex, int stream)
{
    if (!CheckStreamAccess(stream, elementSize, "SetVertexData"))
        return;
    const size_t vertexCount = GetVertexCount();
    if (destinationVertex > vertexCount)
    {
        LogError("Invalid destOffset in SetVertexDataRange()");
        return;
    }
    // The subtraction cannot wrap, because destinationVertex was checked above, and it avoids an
    // overflowing sum. With 100 vertices and destination 90, a count of 20 exceeds the 10 left and
    // is refused.
    if (count > vertexCount - destinationVertex)
    {
        LogError("Invalid count in SetVertexDataRange()");
        return;
    }
    // Comes after the checks, so a refused call does not copy the payload. The target pointer is
    // fetched afterwards, because unsharing may replace the memory.
    UnshareMeshData();
    uint8_t* target = m_SharedData->m_VertexData.GetStreamDataPtr(stream);
    if (target != nullptr && data != nullptr && count != 0)
        memcpy(target + destinationVertex * elementSize, data, count * elementSize);
    SetChannelsDirty(m_SharedData->m_VertexData.GetStream(stream).channelMask, false);
}

void Mesh::GetVertexData(void* data, size_t elementSize, size_t count, int stream)
{
    if (!CheckStreamAccess(stream, elementSize, "GetVertexData"))
        return;
    const StreamInfo& info = GetVertexData().GetStream(stream);
    // Reads the whole stream or nothing, unlike SetVertexData, which accepts a range.
    if (count != GetVertexCount())
    {
        ErrorString(Format("Array in GetVertexData() has wrong size. Got %zu but expected %zu.", count, size_t(GetVertexCount())).c_str());
        return;
    }
    const uint8_t* source = GetVertexData().GetStreamDataPtr(stream);
    if (source != nullptr && data != nullptr)
        memcpy(data, source, count * elementSize);
    // The caller may write the array back; the stream counts as changed.
    SetChannelsDirty(info.channelMask, false);
}

// ---- Extraction ----

void Mesh::ExtractChannel(ShaderChannel channel, ChannelFormatDimension format, void* out) const
{
    if (out == nullptr)
        return;
    // The caller's array is described as vertex data with this one channel, so the general channel
    // copy can fill it. It must have room for GetVertexCount() elements.
    VertexDataInfo destination;
    destination.SetAsSingleChannel(out, GetVertexCount(), channel, format);
    CopyVertexDataChannels(GetVertexCount(), 1u << channel, GetVertexData(), destination);
}

void Mesh::ExtractVertexArray(Vector3f* out) const
{
    ExtractChannel(kShaderChannelVertex, {kChannelFormatFloat, 3}, out);
}

void Mesh::ExtractNormalArray(Vector3f* out) const
{
    ExtractChannel(kShaderChannelNormal, {kChannelFormatFloat, 3}, out);
}

void Mesh::ExtractTangentArray(Vector4f* out) const
{
    ExtractChannel(kShaderChannelTangent, {kChannelFormatFloat, 4}, out);
}

void Mesh::ExtractUvArray(int uvSet, float* out, int dimension) const
{
    if (uvSet < 0 || uvSet > 3 || dimension < 1 || dimension > 4)
        return;
    ExtractChannel(static_cast<ShaderChannel>(kShaderChannelTexCoord0 + uvSet), {kChannelFormatFloat, static_cast<uint8_t>(dimension)}, out);
}

void Mesh::ExtractColorArray(ColorRGBA32* out) const
{
    const VertexData& data = GetVertexData();
    const ChannelInfo& color = data.GetChannel(kShaderChannelColor);
    const uint8_t* source = data.GetChannelDataPtr(kShaderChannelColor);
    // The direct path needs four stored bytes per colour; the rest goes through the general copy.
    if (out == nullptr || source == nullptr || color.format != kChannelFormatColor || color.dimension < 4)
    {
        ExtractChannel(kShaderChannelColor, {kChannelFormatColor, 4}, out);
        return;
    }
    const uint32_t stride = data.GetChannelStride(kShaderChannelColor);
    const bool swizzled = GetVertexColorsSwizzled();
    for (uint32_t v = 0; v < data.GetVertexCount(); ++v, source += stride)
    {
        memcpy(&out[v], source, 4);
        // Undoes the device's order, so the caller gets red first either way.
        if (swizzled)
            std::swap(out[v].r, out[v].b);
    }
}

void Mesh::ExtractColorArray(ColorRGBAf* out) const
{
    const VertexData& data = GetVertexData();
    const ChannelInfo& color = data.GetChannel(kShaderChannelColor);
    const uint8_t* source = data.GetChannelDataPtr(kShaderChannelColor);
    if (out == nullptr || source == nullptr || color.format != kChannelFormatColor)
    {
        ExtractChannel(kShaderChannelColor, {kChannelFormatFloat, 4}, out);
        return;
    }
    const uint32_t stride = data.GetChannelStride(kShaderChannelColor);
    // Matches SwizzleVertexColorsIfNeeded, which exchanges bytes only when there are four
    // components but sets the flag regardless.
    const bool swizzled = GetVertexColorsSwizzled() && color.dimension >= 4;
    for (uint32_t v = 0; v < data.GetVertexCount(); ++v, source += stride)
    {
        float components[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // Maps 0 to 255 onto 0 to 1, so a byte of 51 gives 0.2. Components the channel does not
        // store stay 0.
        for (int c = 0; c < color.dimension && c < 4; ++c)
            components[c] = source[c] / 255.0f;
        if (swizzled)
            std::swap(components[0], components[2]);
        out[v] = ColorRGBAf(components);
    }
}

void Mesh::GetVertexBufferData(VertexBufferData& out) const
{
    const VertexData& data = GetVertexData();
    memcpy(out.channels, data.GetChannels(), sizeof(out.channels));
    memcpy(out.streams, data.GetStreams(), sizeof(out.streams));
    // A pointer into the payload, not a copy, so it must not be used once the vertex data has been
    // replaced or freed.
    out.buffer = data.GetDataPtr();
    out.bufferSize = data.GetDataSize();
    out.vertexCount = data.GetVertexCount();
}

const VertexBufferData* Mesh::GetVertexBufferData() const
{
    if (!HasVertexData())
        return nullptr;
    // Refills one member per mesh, so the result of an earlier call changes with the next one.
    GetVertexBufferData(m_VertexBufferData);
    return &m_VertexBufferData;
}
