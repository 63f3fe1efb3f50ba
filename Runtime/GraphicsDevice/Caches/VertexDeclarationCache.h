// One device vertex declaration per distinct vertex layout, made on first request
// by the device's own subclass and kept (a null answer too, so a layout the device
// cannot declare is asked for once). Belongs to one device and its thread.
#pragma once

#include <map>

#include "Runtime/GraphicsDevice/Device/VertexDeclaration.h"
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"
#include "Runtime/Objects/LabelAllocator.h"

class VertexDeclarationCache
{
public:
    VertexDeclarationCache() = default;
    // Frees the map's nodes only: owners run Clear first, while the device can
    // still destroy declarations.
    virtual ~VertexDeclarationCache() = default;
    VertexDeclarationCache(const VertexDeclarationCache&) = delete;
    VertexDeclarationCache& operator=(const VertexDeclarationCache&) = delete;

    VertexDeclaration* GetVertexDecl(const VertexChannelsInfo& channels);
    // Destroys every cached declaration (not the cached nulls) in ascending key
    // order and empties the cache.
    void Clear();
    size_t GetCount() const { return m_Declarations.size(); }

protected:
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) = 0;
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

private:
    typedef std::map<VertexChannelsInfo, VertexDeclaration*, std::less<VertexChannelsInfo>,
                     LabelAllocator<std::pair<const VertexChannelsInfo, VertexDeclaration*>, kMemVertexDataId> >
        DeclarationMap;
    DeclarationMap m_Declarations;
};
