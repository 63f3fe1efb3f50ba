// Vertex layouts as geometry producers hand them to the device, and the cache of
// device vertex declarations made for them.
//
// A declaration depends on the layout, on the channels the shader wants and on an
// optional second format whose streams follow the first one's; each distinct
// combination is asked of the device once and kept in a small sorted vector. The
// declarations belong to the device (its vertex declaration cache destroys them),
// so a format only forgets them (ReleaseDeclarations) when device resources go.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"
#include "Runtime/Objects/LabelAllocator.h"

class VertexDeclaration;

class MeshVertexFormat
{
public:
    // id is 0 for formats made outside the manager. With useRealDevice the
    // declarations are made on the real device (the one that executes on the
    // graphics API) rather than on the main-thread device.
    MeshVertexFormat(uint32_t id, const VertexChannelsInfo& channels, bool useRealDevice);
    MeshVertexFormat(const MeshVertexFormat&) = delete;
    MeshVertexFormat& operator=(const MeshVertexFormat&) = delete;

    uint32_t GetID() const { return m_ID; }
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    const VertexChannelsInfo& GetChannels() const { return m_Channels; }
    // Largest stream of the present channels plus one; 0 without channels.
    int GetUsedStreamCount() const;

    // The device declaration for the wanted channels; null when there is no device
    // or the device made none.
    VertexDeclaration* GetVertexDeclaration(uint32_t wantedChannels, const MeshVertexFormat* second = nullptr);
    // The channel table GetVertexDeclaration asks the device for (no caching):
    // missing texture coordinates take the nearest lower set, other missing channels
    // the device requires get default streams.
    VertexChannelsInfo BuildDeclarationChannels(uint32_t keyChannels, const MeshVertexFormat* second) const;
    void ReleaseDeclarations();

private:
    struct CachedDeclaration
    {
        uint64_t key;
        VertexDeclaration* declaration;
    };

    uint32_t m_ID;
    uint32_t m_ChannelMask;
    VertexChannelsInfo m_Channels;
    dynamic_array<CachedDeclaration> m_Declarations;  // sorted by key
    bool m_UseRealDevice;
};

// The process's formats, one per distinct channel table; formats never move once made.
class MeshVertexFormatManager
{
public:
    MeshVertexFormatManager() = default;
    MeshVertexFormatManager(const MeshVertexFormatManager&) = delete;
    MeshVertexFormatManager& operator=(const MeshVertexFormatManager&) = delete;

    MeshVertexFormat* GetMeshVertexFormat(const VertexChannelsInfo& channels);
    // One packed stream with the default formats of the channels of the mask.
    MeshVertexFormat* GetDefault(uint32_t channelMask);
    // Forgets every cached declaration (the device destroys its declarations itself).
    void ReleaseAll();

private:
    typedef std::map<VertexChannelsInfo, MeshVertexFormat, std::less<VertexChannelsInfo>,
                     LabelAllocator<std::pair<const VertexChannelsInfo, MeshVertexFormat>, kMemGeometryId> >
        FormatMap;
    FormatMap m_Formats;
    uint32_t m_IssuedIDs = 0;
};

// Made by the ordered static initialisers; null before them and after the cleanup.
MeshVertexFormatManager& GetMeshVertexFormatManager();
