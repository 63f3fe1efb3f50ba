// The system's tile mesh and path search built from the same bake as the
// engine's mesh, for comparing the two. Its types stay inside the source file:
// its headers share names with the engine's navigation kit.
#pragma once

#include <memory>
#include <vector>

#include "Tools/NavMeshBake/NavMeshRecastBake.h"

namespace NavBuild
{
// A polygon named by its tile's grid cell and its index in the tile, the same
// in both meshes.
struct PolyKey
{
    int tileX = 0;
    int tileY = 0;
    int index = 0;
    bool operator==(const PolyKey& o) const { return tileX == o.tileX && tileY == o.tileY && index == o.index; }
};

class SystemTileMesh
{
public:
    // Writes every baked tile with the system's tile writer and adds it.
    SystemTileMesh(const BakeResult& bake, const BakeSettings& settings);
    // Tiles in the engine's format ("DNAV" version 16, carved ones among
    // them), converted field by field into the system's own tile layout with
    // float vertices kept as they are, walkable polygons of flag 1 and no
    // tree. Tiles of more than 255 detail vertices or triangles a polygon are
    // refused (the system's counts are bytes).
    SystemTileMesh(const std::vector<std::vector<unsigned char>>& tiles, float tileSize, const BakeSettings& settings);
    ~SystemTileMesh();
    SystemTileMesh(const SystemTileMesh&) = delete;
    SystemTileMesh& operator=(const SystemTileMesh&) = delete;

    bool Ok() const;
    int TileCount() const;
    // Takes every tile out, and adds the same blobs again (the tile count).
    void RemoveTiles();
    int AddTiles();
    // 0 when nothing is within the box.
    unsigned int FindNearest(const float centre[3], const float extents[3], float nearest[3]) const;
    // The corridor between two polygons with the default filter; false when the
    // search fails.
    bool FindPath(unsigned int startRef, unsigned int endRef, const float start[3], const float end[3],
                  std::vector<unsigned int>& path) const;
    // The straight path's points (x, y, z each) along a corridor.
    bool StraightPath(const float start[3], const float end[3], const std::vector<unsigned int>& path,
                      std::vector<float>& points) const;
    // The ray along the surface from start (on startRef) towards end: the
    // fraction where it leaves the surface (FLT_MAX when it reaches end) and
    // the wall's normal (x, y, z); false when the query fails.
    bool Raycast(unsigned int startRef, const float start[3], const float end[3], float& t, float normal[3]) const;
    // The nearest wall within maxRadius of centre (on ref): its distance,
    // point and normal (x, y, z); false when the query fails.
    bool DistanceToWall(unsigned int ref, const float centre[3], float maxRadius, float& distance, float point[3],
                        float normal[3]) const;
    PolyKey Key(unsigned int ref) const;
    unsigned int Ref(const PolyKey& key) const;

private:
    struct State;
    std::unique_ptr<State> m_State;
};
}  // namespace NavBuild
