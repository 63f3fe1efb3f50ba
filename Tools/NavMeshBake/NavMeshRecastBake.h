// Bakes navigation tiles from triangle geometry with the system's voxel mesh
// builder: each tile is voxelised with a border, its walkable area eroded by
// the agent radius, split into regions, traced into contours and turned into
// polygons with a detail surface, then written in the tile builder's form. The
// builder's own arrays are kept beside each tile, so its output can be handed
// to another tile writer for comparison.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/NavMeshBake/NavMeshTileBuilder.h"

namespace NavBuild
{
struct BakeGeometry
{
    std::vector<float> verts;
    std::vector<int> tris;
    // One per triangle: the navigation area (0..31) a walkable triangle gives.
    std::vector<uint8_t> areas;

    // Two triangles facing up over the quad (x0, z0)-(x1, z1), its corners at
    // the heights y00 (x0, z0), y10 (x1, z0), y01 (x0, z1) and y11 (x1, z1).
    void AddQuad(float x0, float z0, float x1, float z1, float y00, float y10, float y01, float y11, uint8_t area = 0);
    // A closed box (walls and top).
    void AddBox(const float bmin[3], const float bmax[3], uint8_t area = 0);
};

struct BakeSettings
{
    float cellSize = 0.25f;
    float cellHeight = 0.1f;
    // Tile side in cells.
    int tileCells = 32;
    float agentHeight = 2.0f;
    float agentRadius = 0.5f;
    float agentClimb = 0.4f;
    float maxSlope = 45.0f;
    float edgeMaxLength = 12.0f;
    float edgeMaxError = 1.3f;
    int minRegionArea = 8;
    int mergeRegionArea = 20;
    float detailSampleDistance = 6.0f;
    float detailSampleMaxError = 1.0f;
};

// The voxel builder's arrays for one tile, as it made them.
struct BuilderTile
{
    std::vector<uint16_t> verts;
    // Six vertices then six neighbours per polygon.
    std::vector<uint16_t> polys;
    std::vector<uint8_t> areas;
    std::vector<uint16_t> flags;
    std::vector<uint32_t> detailMeshes;
    std::vector<float> detailVerts;
    std::vector<uint8_t> detailTris;
    float bmin[3] = {0, 0, 0};
    float bmax[3] = {0, 0, 0};
};

struct BakedTile
{
    TileSource tile;
    BuilderTile built;
};

struct BakeResult
{
    // The grid's corner: x and z at multiples of the tile size, at or below
    // the geometry; tiles carry their world grid positions.
    float origin[3] = {0, 0, 0};
    float tileSize = 0.0f;
    int tilesX = 0;
    int tilesZ = 0;
    // Tiles with at least one polygon.
    std::vector<BakedTile> tiles;
    std::string error;
};

// Bakes every tile over the geometry's bounds; error is set when the builder
// fails on a tile.
BakeResult BakeTiles(const BakeGeometry& geometry, const BakeSettings& settings);

// The scenes the bake tool, the tests and the benchmarks use.
// A 64 m square floor, 8 x 8 tiles at the default settings.
BakeGeometry FlatFloorScene();
// A floor with boxes standing on it and a ramp up to a raised deck, both
// crossing tile borders.
BakeGeometry RampsAndBoxesScene();
// A ground floor with a second floor 3 m above part of it, reached by a ramp.
BakeGeometry TwoFloorsScene();
}  // namespace NavBuild
