// The asset one navigation bake produces: tile blobs, the bake parameters, the
// terrains that give ground height, the height meshes and the generated
// off-mesh links. A passive container: the scene's navigation settings hand it
// to the navigation manager, which reads its arrays in place, so they must not
// change while the asset is registered.
#pragma once

#include "Runtime/AI/NavMeshAreas.h"
#include "Runtime/AI/NavMeshDataStoredForm.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

typedef HeightmapDataT<PPtr<Object>> HeightmapData;

class NavMeshData : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(NavMeshData, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    typedef NavMeshDataFieldsT<NavMeshParams, PPtr<Object>> Fields;

    NavMeshData(MemLabelId label, ObjectCreationMode mode);
    ~NavMeshData() override;

    void AwakeFromLoad(AwakeFromLoadMode) override {}
    // Takes every layer made from this asset out of the navigation manager:
    // the mesh references the tile blobs in place.
    void MainThreadCleanup() override;

    const NavMeshParams& GetNavMeshParams() const { return m_Fields.m_NavMeshParams; }
    const std::vector<NavMeshTileData>& GetNavMeshTiles() const { return m_Fields.m_NavMeshTiles; }
    const dynamic_array<HeightmapData>& GetHeightmaps() const { return m_Fields.m_Heightmaps; }
    const std::vector<HeightMeshData>& GetHeightMeshes() const { return m_Fields.m_HeightMeshes; }
    const std::vector<AutoOffMeshLinkData>& GetOffMeshLinks() const { return m_Fields.m_OffMeshLinks; }
    // For the bake tool and tests, which fill an asset before writing it.
    Fields& GetFieldsForWriting() { return m_Fields; }

private:
    Fields m_Fields;
};
