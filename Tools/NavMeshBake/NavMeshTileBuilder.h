// Writes navigation tile blobs ("DNAV" version 16, with their bounding-volume
// trees) from a plain description of a tile's polygons and detail triangles,
// and makes grid-shaped tiles for tests and benchmarks. Shared by the bake tool,
// the navigation tests and the benchmarks, so benchmark content is tested
// content.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace NavBuild
{
struct TilePolygon
{
    std::vector<uint16_t> verts;
    // One per edge: 0 wall, index + 1 of a polygon of the tile, 0x8000 | side.
    std::vector<uint16_t> neighbours;
    uint32_t flags = 1;
    uint8_t area = 0;
};

struct TileDetail
{
    // The detail vertices the polygon adds after its own vertices.
    std::vector<float> verts;
    // Indices below the polygon's vertex count name its own vertices.
    std::vector<std::array<uint16_t, 4>> tris;
};

struct TileSource
{
    int x = 0;
    int y = 0;
    uint32_t reserved = 0;
    float bmin[3] = {0, 0, 0};
    float bmax[3] = {0, 0, 0};
    float quantFactor = 1.0f;
    std::vector<float> verts;
    std::vector<TilePolygon> polys;
    std::vector<TileDetail> details;
    bool buildTree = true;
};

// The blob of a tile; its storage is 16-byte aligned as addTile requires.
std::vector<unsigned char> WriteTileBlob(const TileSource& tile);

struct GridTileSpec
{
    int tileX = 0;
    int tileY = 0;
    float tileSize = 8.0f;
    // Square cells per tile side.
    int cells = 4;
    // Ground height at a grid point.
    std::function<float(float x, float z)> height;
    // Optional per cell (i + j * cells, i along x): true leaves the cell out.
    std::vector<bool> holes;
    // Optional per cell navigation area (flags are 1 << area).
    std::vector<uint8_t> areas;
    bool buildTree = true;
    float yOffset = 0.0f;
};

// A tile of square polygons; border edges are portals towards the
// neighbouring tiles, inner edges link neighbouring cells.
TileSource MakeGridTile(const GridTileSpec& spec);
}  // namespace NavBuild
