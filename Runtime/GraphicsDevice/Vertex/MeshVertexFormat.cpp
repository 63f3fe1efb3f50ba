/*
 * Turns a vertex layout and the channels a shader wants into a device vertex declaration, and
 * remembers the answer. The manager keeps one format per distinct channel table, and that format's
 * ID becomes part of the cache key when it is drawn as the second format of another.
 * GetVertexDeclaration reduces the request to a key, searches the sorted cache and, on a miss,
 * passes the table from BuildDeclarationChannels to the device. The cached pointers are not owned,
 * so ReleaseAll has to run before any format is used again after the device has destroyed its
 * declarations.
 */
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"

#include <algorithm>
#include <tuple>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Startup/RuntimeStatic.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"

MeshVertexFormat::MeshVertexFormat(uint32_t id, const VertexChannelsInfo& channels, bool useRealDevice)
    : m_ID(id), m_ChannelMask(channels.GetChannelMask()), m_Channels(channels), m_Declarations(kMemGeometry), m_UseRealDevice(useRealDevice)
{
}

int MeshVertexFormat::GetUsedStreamCount() const
{
    // Counts up to the highest stream, gaps included: channels in streams 0 and 2 give 3.
    int count = 0;
    for (const ChannelInfo& channel : m_Channels.channels)
        if (channel.IsValid() && channel.stream + 1 > count)
            count = channel.stream + 1;
    return count;
}

static bool IsTexCoordChannel(int channel)
{
    return channel >= kShaderChannelTexCoord0 && channel <= kShaderChannelTexCoord3;
}

VertexChannelsInfo MeshVertexFormat::BuildDeclarationChannels(uint32_t keyChannels, const MeshVertexFormat* second) const
{
    // The second format's streams follow this one's in the draw's stream list.
    int streamCount = GetUsedStreamCount();
    VertexChannelsInfo secondChannels;
    if (second)
    {
        secondChannels = second->m_Channels;
        // If this format uses streams 0 and 1, the second's stream 0 becomes 2. Absent channels
        // are left alone because they must stay all zero for the table to compare correctly.
        for (ChannelInfo& channel : secondChannels.channels)
            if (channel.IsValid())
                channel.stream = static_cast<uint8_t>(channel.stream + streamCount);
        streamCount += second->GetUsedStreamCount();
    }
    // Where both formats supply a channel, the second one wins.
    auto sourceOf = [&](int channel) -> const ChannelInfo& {
        if (second && secondChannels.channels[channel].IsValid())
            return secondChannels.channels[channel];
        return m_Channels.channels[channel];
    };

    const uint32_t required = gGraphicsCaps.requiredShaderChannels;
    // Streams for default values, numbered on first need: index 1 serves normal and tangent, index
    // 0 the other channels. Both come after the real streams, so the draw must bind them in that
    // same order.
    int defaultStream[2] = {-1, -1};
    VertexChannelsInfo result;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (!(keyChannels & (1u << channel)))
            continue;
        const ChannelInfo& source = sourceOf(channel);
        if (source.IsValid())
        {
            result.channels[channel] = source;
            continue;
        }
        if (IsTexCoordChannel(channel))
        {
            // A shader reading a texture coordinate set the mesh lacks reads the
            // nearest lower set instead.
            bool found = false;
            // With only set 0 present, a request for set 2 tries set 1, then copies the entry of
            // set 0, so both channels read the same bytes.
            for (int lower = channel - 1; lower >= kShaderChannelTexCoord0 && !found; --lower)
            {
                if (sourceOf(lower).IsValid())
                {
                    result.channels[channel] = sourceOf(lower);
                    found = true;
                }
            }
            if (found)
                continue;
        }
        // A wanted channel that has no source and is not required stays all zero, that is, absent
        // from the declaration. A texture coordinate set gets here only when no lower set exists.
        if (required & (1u << channel))
        {
            const int kind = (channel == kShaderChannelNormal || channel == kShaderChannelTangent) ? 1 : 0;
            if (defaultStream[kind] < 0)
                defaultStream[kind] = streamCount++;
            ChannelInfo& entry = result.channels[channel];
            entry.stream = static_cast<uint8_t>(defaultStream[kind]);
            // Each default stream holds two four-byte values: normal then tangent in one, and
            // colour then the value shared by position and texture coordinates in the other.
            entry.offset = (channel == kShaderChannelNormal || channel == kShaderChannelColor) ? 0 : 4;
            entry.format = kChannelFormatColor;
            entry.dimension = 4;
        }
    }
    return result;
}

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(uint32_t wantedChannels, const MeshVertexFormat* second)
{
    // Texture coordinate bits are always in the key: missing sets are served by
    // present lower ones. The second format's channels are in it too, or a
    // channel only the additional streams supply would never be declared.
    const uint32_t secondChannels = second ? second->m_ChannelMask : 0;
    // Masking with the wanted channels lets shaders that differ only in channels nobody supplies
    // or requires share one entry.
    const uint32_t keyChannels =
        (m_ChannelMask | secondChannels | gGraphicsCaps.requiredShaderChannels | kShaderChannelMaskTexCoords) & wantedChannels;
    // The second format's ID fills the high half: channels 0x7B with ID 5 give 0x000000050000007B.
    // IDs from the manager start at 1, which leaves 0 to mean no second format.
    const uint64_t key = static_cast<uint64_t>(keyChannels) | (static_cast<uint64_t>(second ? second->m_ID : 0) << 32);

    CachedDeclaration* found = std::lower_bound(m_Declarations.begin(), m_Declarations.end(), key,
                                                [](const CachedDeclaration& entry, uint64_t k) { return entry.key < k; });
    if (found != m_Declarations.end() && found->key == key)
        return found->declaration;

    GfxDevice* device = m_UseRealDevice ? GetRealGfxDevice() : GetGfxDevice();
    if (!device)
    {
        // Nothing is cached on this path, so a later call can succeed once a device exists.
        ErrorString("A vertex declaration was requested while no graphics device exists");
        return nullptr;
    }
    VertexDeclaration* declaration = device->GetVertexDeclaration(BuildDeclarationChannels(keyChannels, second));
    CachedDeclaration entry = {key, declaration};
    // The search stopped at the first larger key, so inserting there keeps the order the binary
    // search relies on. A null answer from the device is cached like any other, until
    // ReleaseDeclarations.
    m_Declarations.insert(found, entry);
    return declaration;
}

void MeshVertexFormat::ReleaseDeclarations()
{
    m_Declarations.clear_dealloc();
}

MeshVertexFormat* MeshVertexFormatManager::GetMeshVertexFormat(const VertexChannelsInfo& channels)
{
    FormatMap::iterator it = m_Formats.find(channels);
    if (it == m_Formats.end())
    {
        ++m_IssuedIDs;
        // A format can be neither copied nor moved, so it is built in place inside its map node.
        // Map nodes stay put when others are added, which keeps the returned pointers valid.
        it = m_Formats
                 .emplace(std::piecewise_construct, std::forward_as_tuple(channels), std::forward_as_tuple(m_IssuedIDs, channels, false))
                 .first;
    }
    return &it->second;
}

MeshVertexFormat* MeshVertexFormatManager::GetDefault(uint32_t channelMask)
{
    // The table must start zeroed: the builder skips channels outside the mask, and stray bytes in
    // them would make a different map key.
    ChannelInfo channels[kShaderChannelCount] = {};
    BuildSingleStreamChannelInfo(channelMask, VertexLayouts::kVertexChannelsDefault, channels);
    return GetMeshVertexFormat(VertexChannelsInfo(channels));
}

void MeshVertexFormatManager::ReleaseAll()
{
    for (FormatMap::value_type& entry : m_Formats)
        entry.second.ReleaseDeclarations();
}

static RuntimeStatic<MeshVertexFormatManager> s_MeshVertexFormatManager(kMemDefault, "MeshVertexFormatManager");

MeshVertexFormatManager& GetMeshVertexFormatManager()
{
    return *s_MeshVertexFormatManager.GetOrCreate();
}
