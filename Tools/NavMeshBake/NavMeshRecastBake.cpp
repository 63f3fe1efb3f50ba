/*
 * Turns triangles into navigation mesh tiles with Recast, one tile at a time on a grid fixed to
 * world multiples of the tile size. BakeTiles marks the walkable triangles once, then takes each
 * tile through heightfield, regions, contours and polygon meshes, and Convert copies the outcome
 * into plain vectors before the Recast objects are freed. AddQuad and AddBox append to shared
 * vertex, index and area arrays that must stay in step, with one area per triangle. The scene
 * functions at the end use them to build the test inputs.
 */
#include "Tools/NavMeshBake/NavMeshRecastBake.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <Recast.h>

namespace NavBuild
{
namespace
{
// Also fixes the layout of the polygon array: each polygon takes twelve values, six corner indices
// and then six neighbours.
const int kMaxVertsPerPoly = 6;

// Recast's objects must go back through its own free functions. As deleters of unique_ptr these
// run on every early return and continue in BakeTiles.
struct FreeHeightfield { void operator()(rcHeightfield* p) const { rcFreeHeightField(p); } };
struct FreeCompact { void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); } };
struct FreeContours { void operator()(rcContourSet* p) const { rcFreeContourSet(p); } };
struct FreePolyMesh { void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); } };
struct FreeDetail { void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); } };

// The tile builder's side of a border edge from the voxel builder's direction
// (0 towards -x, 1 towards +z, 2 towards +x, 3 towards -z).
uint16_t BorderNeighbour(uint16_t stored)
{
    // Indexed by direction: 0x8001 (towards +z) becomes 0x8002. An edge with no neighbour at all
    // is stored as 0xffff, whose low bits give 15, so it becomes 0, the tile builder's value for a
    // wall.
    static const uint16_t kSide[4] = {4, 2, 0, 6};
    const uint16_t dir = stored & 0xf;
    return dir < 4 ? static_cast<uint16_t>(0x8000 | kSide[dir]) : 0;
}

// Turns one tile's polygon and detail meshes into a tile description, keeping
// the builder's arrays beside it.
BakedTile Convert(const rcPolyMesh& pmesh, const rcPolyMeshDetail& dmesh, int tx, int tz)
{
    // Fills two forms of the same tile: built keeps the arrays in grid units as Recast made them,
    // tile holds positions in metres. Both are copies, as the meshes are freed once the caller's
    // loop moves on.
    BakedTile out;
    BuilderTile& b = out.built;
    const int nvp = pmesh.nvp;
    b.verts.assign(pmesh.verts, pmesh.verts + pmesh.nverts * 3);
    b.polys.assign(pmesh.polys, pmesh.polys + pmesh.npolys * nvp * 2);
    b.areas.assign(pmesh.areas, pmesh.areas + pmesh.npolys);
    b.detailMeshes.assign(dmesh.meshes, dmesh.meshes + dmesh.nmeshes * 4);
    b.detailVerts.assign(dmesh.verts, dmesh.verts + dmesh.nverts * 3);
    b.detailTris.assign(dmesh.tris, dmesh.tris + dmesh.ntris * 4);
    for (int i = 0; i < 3; ++i)
    {
        b.bmin[i] = pmesh.bmin[i];
        b.bmax[i] = pmesh.bmax[i];
    }

    TileSource& t = out.tile;
    t.x = tx;
    t.y = tz;
    for (int i = 0; i < 3; ++i)
    {
        // These are the bounds of the tile proper: Recast takes the border padding off again when
        // it builds the contours.
        t.bmin[i] = pmesh.bmin[i];
        t.bmax[i] = pmesh.bmax[i];
    }
    t.quantFactor = 1.0f / pmesh.cs;
    t.verts.resize(static_cast<size_t>(pmesh.nverts) * 3);
    for (int i = 0; i < pmesh.nverts; ++i)
    {
        const unsigned short* v = &pmesh.verts[i * 3];
        // Vertices are stored as whole cells from the tile's corner, with a separate cell size for
        // height. With cells of 0.25 m, a stored x of 10 lies 2.5 m from bmin.
        t.verts[i * 3 + 0] = pmesh.bmin[0] + v[0] * pmesh.cs;
        t.verts[i * 3 + 1] = pmesh.bmin[1] + v[1] * pmesh.ch;
        t.verts[i * 3 + 2] = pmesh.bmin[2] + v[2] * pmesh.cs;
    }
    for (int i = 0; i < pmesh.npolys; ++i)
    {
        // Walkable triangles were marked with their navigation area + 1.
        const uint8_t area = static_cast<uint8_t>(pmesh.areas[i] - 1);
        // One bit per area: area 0 gives 1, area 3 gives 8. BakeTiles caps areas at 31, so the
        // shift stays within 32 bits.
        b.flags.push_back(static_cast<uint16_t>(1u << area));
        const unsigned short* p = &pmesh.polys[i * nvp * 2];
        TilePolygon poly;
        poly.area = area;
        poly.flags = 1u << area;
        // A polygon with fewer than six corners is padded with the null index, so the first one
        // ends it.
        for (int j = 0; j < nvp && p[j] != RC_MESH_NULL_IDX; ++j)
        {
            poly.verts.push_back(p[j]);
            const unsigned short n = p[nvp + j];
            // Inner neighbours are stored one higher, since 0 has to mean none: polygon 0 becomes
            // 1.
            poly.neighbours.push_back((n & 0x8000) != 0 ? BorderNeighbour(n) : static_cast<uint16_t>(n + 1));
        }
        const int nv = static_cast<int>(poly.verts.size());
        // Four numbers per polygon: first detail vertex, vertex count, first triangle, triangle
        // count.
        const unsigned int* m = &dmesh.meshes[i * 4];
        TileDetail detail;
        // The first nv detail vertices repeat the polygon's own corners, so only those after them
        // are kept. With a first vertex of 40, a count of 7 and 5 corners, vertices 45 and 46 are
        // copied.
        detail.verts.assign(dmesh.verts + (m[0] + nv) * 3, dmesh.verts + (m[0] + m[1]) * 3);
        for (unsigned int k = 0; k < m[3]; ++k)
        {
            const unsigned char* tri = &dmesh.tris[(m[2] + k) * 4];
            // The indices count from the polygon's own first vertex, corners before extras, so
            // they stay valid without renumbering. The fourth byte holds the edge flags.
            detail.tris.push_back({tri[0], tri[1], tri[2], tri[3]});
        }
        t.polys.push_back(std::move(poly));
        t.details.push_back(std::move(detail));
    }
    return out;
}
}  // namespace

// The digits of each height name its corner, x first: y10 belongs to (x1, z0). The corners are
// laid out around the quad, so y11 is stored before y01.
void BakeGeometry::AddQuad(float x0, float z0, float x1, float z1, float y00, float y10, float y01, float y11, uint8_t area)
{
    const int base = static_cast<int>(verts.size() / 3);
    const float corners[12] = {x0, y00, z0, x1, y10, z0, x1, y11, z1, x0, y01, z1};
    verts.insert(verts.end(), corners, corners + 12);
    // Wound so the face's normal points up (+y), as the walkable test expects.
    const int idx[6] = {base, base + 2, base + 1, base, base + 3, base + 2};
    tris.insert(tris.end(), idx, idx + 6);
    // Once for each of the two triangles, as BakeTiles looks areas up by triangle index.
    areas.push_back(area);
    areas.push_back(area);
}

// Adds eight shared corners, 0 to 3 around the bottom and 4 to 7 above them in the same order, and
// ten triangles. The walls are too steep to walk on but are still rasterised, so they block the
// way.
void BakeGeometry::AddBox(const float bmin[3], const float bmax[3], uint8_t area)
{
    const float x0 = bmin[0], y0 = bmin[1], z0 = bmin[2], x1 = bmax[0], y1 = bmax[1], z1 = bmax[2];
    const int base = static_cast<int>(verts.size() / 3);
    const float c[24] = {x0, y0, z0, x1, y0, z0, x1, y0, z1, x0, y0, z1,
                         x0, y1, z0, x1, y1, z0, x1, y1, z1, x0, y1, z1};
    verts.insert(verts.end(), c, c + 24);
    // Top, then the four walls (the bottom is never walked on).
    const int faces[5][4] = {{4, 7, 6, 5}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const auto& f : faces)
    {
        // Splits each face along the diagonal from its first corner to its third.
        const int idx[6] = {base + f[0], base + f[1], base + f[2], base + f[0], base + f[2], base + f[3]};
        tris.insert(tris.end(), idx, idx + 6);
        areas.push_back(area);
        areas.push_back(area);
    }
}

// Returns the tiles that have polygons, which can be fewer than tilesX times tilesZ. When a step
// fails, error names it and the tiles finished before it are still in the result, so callers test
// error first.
BakeResult BakeTiles(const BakeGeometry& geometry, const BakeSettings& s)
{
    BakeResult result;
    const int nverts = static_cast<int>(geometry.verts.size() / 3);
    const int ntris = static_cast<int>(geometry.tris.size() / 3);
    if (nverts == 0 || ntris == 0)
    {
        result.error = "no geometry";
        return result;
    }
    float gmin[3], gmax[3];
    rcCalcBounds(geometry.verts.data(), nverts, gmin, gmax);
    result.tileSize = s.tileCells * s.cellSize;
    // Tile (x, y) covers world x from x times the tile size on (the engine's
    // mesh finds tiles from world positions), so the grid starts at the
    // multiple of the tile size at or below the geometry, not at the geometry.
    const int firstX = static_cast<int>(std::floor(gmin[0] / result.tileSize));
    const int firstZ = static_cast<int>(std::floor(gmin[2] / result.tileSize));
    gmin[0] = static_cast<float>(firstX) * result.tileSize;
    gmin[2] = static_cast<float>(firstZ) * result.tileSize;
    for (int i = 0; i < 3; ++i)
        result.origin[i] = gmin[i];
    // The small slack absorbs rounding: an extent of four tiles computed as 4.00001 would
    // otherwise add an empty fifth column.
    result.tilesX = static_cast<int>(std::ceil((gmax[0] - gmin[0]) / result.tileSize - 1e-4f));
    result.tilesZ = static_cast<int>(std::ceil((gmax[2] - gmin[2]) / result.tileSize - 1e-4f));

    // Height and radius round up and climb rounds down, so the grid never grants more than the
    // agent can do. With cells 0.2 m high, a climb of 0.5 m becomes 2 cells.
    const int walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    const int walkableClimb = static_cast<int>(std::floor(s.agentClimb / s.cellHeight));
    const int walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    // Padding around the tile, wide enough that erosion at the edge of the field does not eat into
    // the tile itself, so neighbouring tiles meet at their border. With 64 cells and a radius of
    // 2, the border is 5 and the field 74 cells wide.
    const int border = walkableRadius + 3;
    const int size = s.tileCells + border * 2;

    // Walkable triangles take their navigation area + 1 (0 is the builder's
    // unwalkable area).
    std::vector<unsigned char> areas(static_cast<size_t>(ntris), 0);
    rcContext ctx(false);
    // Only sets triangles whose slope is within the limit; the others keep the 0 they were given
    // above.
    rcMarkWalkableTriangles(&ctx, s.maxSlope, geometry.verts.data(), nverts, geometry.tris.data(), ntris, areas.data());
    for (int i = 0; i < ntris; ++i)
        if (areas[i] != 0)
            areas[i] = static_cast<unsigned char>(std::min<int>(geometry.areas[i], 31) + 1);

    for (int tz = 0; tz < result.tilesZ; ++tz)
    {
        for (int tx = 0; tx < result.tilesX; ++tx)
        {
            // The height range is that of the whole geometry, so all tiles share the same vertical
            // steps and heights match across borders.
            float bmin[3] = {gmin[0] + tx * result.tileSize, gmin[1], gmin[2] + tz * result.tileSize};
            float bmax[3] = {bmin[0] + result.tileSize, gmax[1], bmin[2] + result.tileSize};
            bmin[0] -= border * s.cellSize;
            bmin[2] -= border * s.cellSize;
            bmax[0] += border * s.cellSize;
            bmax[2] += border * s.cellSize;

            std::unique_ptr<rcHeightfield, FreeHeightfield> hf(rcAllocHeightfield());
            if (!hf || !rcCreateHeightfield(&ctx, *hf, size, size, bmin, bmax, s.cellSize, s.cellHeight))
            {
                result.error = "heightfield";
                return result;
            }
            // Every triangle is offered to every tile and clipped to the padded bounds, so the
            // time grows with tiles times triangles.
            if (!rcRasterizeTriangles(&ctx, geometry.verts.data(), nverts, geometry.tris.data(), areas.data(), ntris, *hf,
                                      walkableClimb))
            {
                result.error = "rasterise";
                return result;
            }
            // This filter can turn spans walkable, such as a low kerb within the climb, so it runs
            // before the two that take walkability away at ledges and under low ceilings.
            rcFilterLowHangingWalkableObstacles(&ctx, walkableClimb, *hf);
            rcFilterLedgeSpans(&ctx, walkableHeight, walkableClimb, *hf);
            rcFilterWalkableLowHeightSpans(&ctx, walkableHeight, *hf);

            std::unique_ptr<rcCompactHeightfield, FreeCompact> chf(rcAllocCompactHeightfield());
            // The chain stops at the first failure and its order is needed: erosion changes the
            // walkable area the distance field is measured on, and the regions grow from that
            // field. The region limits are side lengths in cells, so 8 means 64 cells.
            if (!chf || !rcBuildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *hf, *chf) ||
                !rcErodeWalkableArea(&ctx, walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
                !rcBuildRegions(&ctx, *chf, border, s.minRegionArea * s.minRegionArea,
                                s.mergeRegionArea * s.mergeRegionArea))
            {
                result.error = "regions";
                return result;
            }
            std::unique_ptr<rcContourSet, FreeContours> cset(rcAllocContourSet());
            // The longest edge is set in metres and handed over in cells: 12 m with 0.25 m cells
            // is 48.
            if (!cset || !rcBuildContours(&ctx, *chf, s.edgeMaxError, static_cast<int>(s.edgeMaxLength / s.cellSize), *cset))
            {
                result.error = "contours";
                return result;
            }
            // Nothing walkable in this tile, which is not an error; it is left out of the result.
            if (cset->nconts == 0)
                continue;
            std::unique_ptr<rcPolyMesh, FreePolyMesh> pmesh(rcAllocPolyMesh());
            std::unique_ptr<rcPolyMeshDetail, FreeDetail> dmesh(rcAllocPolyMeshDetail());
            if (!pmesh || !dmesh || !rcBuildPolyMesh(&ctx, *cset, kMaxVertsPerPoly, *pmesh) ||
                !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, s.detailSampleDistance * s.cellSize,
                                       s.detailSampleMaxError * s.cellHeight, *dmesh))
            {
                result.error = "polygons";
                return result;
            }
            if (pmesh->npolys == 0)
                continue;
            // The grid offset is added so that a tile's number matches its world position; it can
            // be negative.
            result.tiles.push_back(Convert(*pmesh, *dmesh, firstX + tx, firstZ + tz));
        }
    }
    return result;
}

// A 64 m square at height 0 with nothing on it, the plain case where a straight line should be
// free.
BakeGeometry FlatFloorScene()
{
    BakeGeometry g;
    g.AddQuad(0, 0, 64, 64, 0, 0, 0, 0);
    return g;
}

BakeGeometry RampsAndBoxesScene()
{
    // A 48 m floor with three boxes, each 2 m high. The ramp rises 2 m over 12 m, about 9.5
    // degrees, and ends level with the deck's top at x = 40.
    BakeGeometry g;
    g.AddQuad(0, 0, 48, 48, 0, 0, 0, 0);
    const float boxes[3][6] = {{10, 0, 6, 14, 2, 18}, {20, 0, 30, 30, 2, 33}, {40, 0, 2, 48, 2, 12}};
    // Each row is the lower corner followed by the upper one, so b + 3 points at the second.
    for (const auto& b : boxes)
        g.AddBox(b, b + 3);
    // Up from the floor onto the deck (the third box), across the border at x = 32.
    g.AddQuad(28, 4, 40, 10, 0, 2, 0, 2);
    return g;
}

BakeGeometry TwoFloorsScene()
{
    // The slab covers half of the ground with 3 m of space below it, so the same x and z can have
    // a floor at 0 and another at 3.2. The ramp drops 3.2 m over 12 m, about 15 degrees, and is
    // the only way between them.
    BakeGeometry g;
    g.AddQuad(0, 0, 32, 32, 0, 0, 0, 0);
    const float slab[6] = {0, 3, 0, 16, 3.2f, 32};
    g.AddBox(slab, slab + 3);
    // Down from the upper floor's edge at x = 16 to the ground.
    g.AddQuad(16, 12, 28, 16, 3.2f, 0, 3.2f, 0);
    return g;
}
}  // namespace NavBuild
