// The stand-in terrain system of the physics scenes, in a file of its own so
// that only the users of terrain data link the terrain.
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

#include <new>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Terrain/TerrainData.h"

// Pairs terrain data objects with their raw 16-bit height samples and turns the samples into a
// PhysX height field when one is first asked for. MakeTerrainData adds an entry without a field;
// Heightmap_GetPxHeightField finds the entry again by its heightmap, builds the field and keeps it
// there for later calls. Clear releases the fields and destroys the terrain data, which ends the
// references that MakeTerrainData returned.
TerrainData& StandInTerrainSystem::MakeTerrainData(int rows, int columns, const Vector3f& scale, std::vector<int16_t> samples)
{
    void* memory = VEZOD_MALLOC_ALIGNED(kMemBaseObject, sizeof(TerrainData), 16);
    TerrainData* data = new (memory) TerrainData(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(data);
    data->GetHeightmap().SetResolution(rows, columns);
    data->GetHeightmap().SetScale(scale);
    m_Terrains.push_back(Terrain{data, std::move(samples), nullptr});
    return *data;
}

void StandInTerrainSystem::Clear()
{
    for (Terrain& terrain : m_Terrains)
    {
        // Physics is looked up again because it may have gone since the field was built; the
        // terrain data is destroyed either way.
        if (terrain.field != nullptr && GetIPhysics() != nullptr)
            GetIPhysics()->ReleaseHeightField(terrain.field);
        DestroySingleObject(terrain.data);
    }
    m_Terrains.clear();
}

physx::PxHeightField* StandInTerrainSystem::Heightmap_GetPxHeightField(Heightmap& heightmap)
{
    for (Terrain& terrain : m_Terrains)
    {
        // Entries match by the heightmap's address, so an equal copy finds nothing and the result
        // is null.
        if (&terrain.data->GetHeightmap() != &heightmap)
            continue;
        // A width of 3 and a height of 2 need exactly 6 samples. Any other count, or no physics,
        // leaves the field null, and the next call tries again.
        if (terrain.field == nullptr && GetIPhysics() != nullptr && terrain.samples.size() == size_t(heightmap.GetWidth()) * size_t(heightmap.GetHeight()))
        {
            std::vector<physx::PxHeightFieldSample> samples(terrain.samples.size());
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i].height = terrain.samples[i];
            physx::PxHeightFieldDesc desc;
            // Width becomes rows and height columns, so PhysX takes the sample of (x, z) from x *
            // height + z.
            desc.nbRows = static_cast<physx::PxU32>(heightmap.GetWidth());
            desc.nbColumns = static_cast<physx::PxU32>(heightmap.GetHeight());
            desc.samples.data = samples.data();
            desc.samples.stride = sizeof(physx::PxHeightFieldSample);
            terrain.field = static_cast<physx::PxHeightField*>(GetIPhysics()->CreateNxHeightField(&desc));
        }
        return terrain.field;
    }
    return nullptr;
}

Vector3f StandInTerrainSystem::Heightmap_GetSize(Heightmap& heightmap)
{
    const Vector3f s = heightmap.GetScale();
    // Samples are the corners of cells: 5 of them with a scale of 2 span 4 cells, or 8 units. The
    // y scale is already the full height.
    return Vector3f((heightmap.GetWidth() - 1) * s.x, s.y, (heightmap.GetHeight() - 1) * s.z);
}

// Terrains of the stand-in have no lightmaps.
void StandInTerrainSystem::OffsetLightmapIndices(AwakeFromLoadQueue&, int, int) {}
void StandInTerrainSystem::OffsetLightmapIndices(RemapLightmapIndex, RemapLightmapIndex) {}

const Rizuzev::FastPropertyName& StandInTerrainSystem::GetSplatBaseMaterialTextureName()
{
    static const Rizuzev::FastPropertyName s_None;
    return s_None;
}
