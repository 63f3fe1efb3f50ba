/*
 * Flattens a plain tile description into one contiguous byte blob, and generates square-celled
 * sample tiles in that same description. MakeGridTile fills a TileSource that WriteTileBlob can
 * serialise directly. WriteTileBlob first builds the bounding-volume tree, because the header
 * needs its node count, and then appends each section without gaps. A reader therefore finds a
 * section only by adding up the header's counts, so the order of the appends is part of the
 * format.
 */
#include "Tools/NavMeshBake/NavMeshTileBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/AI/Detour/DetourNavMesh.h"

namespace NavBuild
{
namespace
{
// One polygon's box in quantised tile units. BuildTree reorders these items while sorting, so each
// carries its polygon index along.
struct TreeItem
{
    uint16_t bmin[3];
    uint16_t bmax[3];
    int poly;
};

uint16_t QuantiseDown(float v)
{
    // Lower bounds round down here and upper bounds round up in QuantiseUp, so the integer box
    // never shrinks inside the range: 3.2 becomes 3 as a minimum and 4 as a maximum. The clamp
    // comes before the cast because converting an out-of-range float to an integer is undefined.
    return static_cast<uint16_t>(std::min(65535.0f, std::max(0.0f, std::floor(v))));
}

uint16_t QuantiseUp(float v)
{
    return static_cast<uint16_t>(std::min(65535.0f, std::max(0.0f, std::ceil(v))));
}

// Appends the subtree for items [imin, imax) in depth-first order: a node, its left half, then its
// right half. The range must not be empty, since an empty one would never reach the leaf case;
// WriteTileBlob calls this only when the tile has polygons.
void BuildTree(std::vector<TreeItem>& items, int imin, int imax, std::vector<Nav::dtBoundsNode>& nodes)
{
    const int index = static_cast<int>(nodes.size());
    // Reserves the parent's place ahead of its children. The node is filled in a local and stored
    // by index, as the recursion grows the vector and would invalidate a reference.
    nodes.push_back(Nav::dtBoundsNode());
    Nav::dtBoundsNode node;
    for (int k = 0; k < 3; ++k)
    {
        node.bmin[k] = 0xffff;
        node.bmax[k] = 0;
    }
    for (int i = imin; i < imax; ++i)
    {
        for (int k = 0; k < 3; ++k)
        {
            node.bmin[k] = std::min(node.bmin[k], items[i].bmin[k]);
            node.bmax[k] = std::max(node.bmax[k], items[i].bmax[k]);
        }
    }
    if (imax - imin == 1)
    {
        // A leaf holds a polygon index, zero or above; inner nodes hold a negative number, so the
        // sign tells them apart.
        node.i = items[imin].poly;
        nodes[index] = node;
        return;
    }
    int axis = 0;
    int extent = node.bmax[0] - node.bmin[0];
    for (int k = 1; k < 3; ++k)
    {
        if (node.bmax[k] - node.bmin[k] > extent)
        {
            axis = k;
            extent = node.bmax[k] - node.bmin[k];
        }
    }
    // The sum of minimum and maximum is twice the box's centre, which orders the same as the
    // centre. The 16-bit values are promoted to int, so the sum cannot wrap.
    std::sort(items.begin() + imin, items.begin() + imax, [axis](const TreeItem& a, const TreeItem& b) {
        return a.bmin[axis] + a.bmax[axis] < b.bmin[axis] + b.bmax[axis];
    });
    const int mid = imin + (imax - imin) / 2;
    BuildTree(items, imin, mid, nodes);
    BuildTree(items, mid, imax, nodes);
    // The negated size of the whole subtree, which lets a traversal that misses this box skip past
    // it. With three polygons the root is node 0 and the right half is node 2; five nodes exist at
    // the end, so the root stores -5 and node 2 stores -(5 - 2) = -3.
    node.i = -(static_cast<int>(nodes.size()) - index);
    nodes[index] = node;
}

// Copies the object's raw bytes, padding included, in native byte order, so T must be trivially
// copyable.
template<class T>
void Append(std::vector<unsigned char>& out, const T& value)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&value);
    out.insert(out.end(), p, p + sizeof(T));
}
}  // namespace

std::vector<unsigned char> WriteTileBlob(const TileSource& tile)
{
    std::vector<Nav::dtBoundsNode> nodes;
    if (tile.buildTree && !tile.polys.empty())
    {
        std::vector<TreeItem> items(tile.polys.size());
        for (size_t p = 0; p < tile.polys.size(); ++p)
        {
            float mn[3] = {1e30f, 1e30f, 1e30f};
            float mx[3] = {-1e30f, -1e30f, -1e30f};
            auto grow = [&](const float* v) {
                for (int k = 0; k < 3; ++k)
                {
                    mn[k] = std::min(mn[k], v[k]);
                    mx[k] = std::max(mx[k], v[k]);
                }
            };
            for (uint16_t v : tile.polys[p].verts)
                grow(&tile.verts[v * 3]);
            // Detail vertices can lie above or below the polygon's flat outline, so the box must
            // cover them too. A tile may have fewer detail entries than polygons.
            if (p < tile.details.size())
            {
                for (size_t v = 0; v + 2 < tile.details[p].verts.size(); v += 3)
                    grow(&tile.details[p].verts[v]);
            }
            for (int k = 0; k < 3; ++k)
            {
                items[p].bmin[k] = QuantiseDown((mn[k] - tile.bmin[k]) * tile.quantFactor);
                items[p].bmax[k] = QuantiseUp((mx[k] - tile.bmin[k]) * tile.quantFactor);
            }
            items[p].poly = static_cast<int>(p);
        }
        BuildTree(items, 0, static_cast<int>(items.size()), nodes);
    }

    int detailVertCount = 0;
    int detailTriCount = 0;
    for (const TileDetail& d : tile.details)
    {
        detailVertCount += static_cast<int>(d.verts.size() / 3);
        detailTriCount += static_cast<int>(d.tris.size());
    }
    Nav::dtTileHeader header;
    // Clears padding as well as fields, so equal tiles give equal bytes.
    memset(&header, 0, sizeof(header));
    header.magic = Nav::DT_NAVMESH_MAGIC;
    header.version = Nav::DT_NAVMESH_VERSION;
    header.x = tile.x;
    header.y = tile.y;
    header.reserved = tile.reserved;
    header.polyCount = static_cast<int>(tile.polys.size());
    header.vertCount = static_cast<int>(tile.verts.size() / 3);
    header.detailMeshCount = static_cast<int>(tile.details.size());
    header.detailVertCount = detailVertCount;
    header.detailTriCount = detailTriCount;
    header.bvNodeCount = static_cast<int>(nodes.size());
    memcpy(header.bmin, tile.bmin, sizeof(header.bmin));
    memcpy(header.bmax, tile.bmax, sizeof(header.bmax));
    header.treeQuantFactor = tile.quantFactor;

    std::vector<unsigned char> out;
    Append(out, header);
    for (float v : tile.verts)
        Append(out, v);
    for (const TilePolygon& p : tile.polys)
    {
        Nav::dtPoly poly;
        memset(&poly, 0, sizeof(poly));
        // A polygon has six slots. Unused ones stay zero, and an edge without a neighbour entry
        // becomes a wall.
        for (size_t k = 0; k < p.verts.size() && k < 6; ++k)
        {
            poly.verts[k] = p.verts[k];
            poly.edgeNeighbours[k] = k < p.neighbours.size() ? p.neighbours[k] : 0;
        }
        poly.flags = p.flags;
        poly.vertCount = static_cast<uint8_t>(p.verts.size());
        poly.area = p.area;
        Append(out, poly);
    }
    uint32_t firstVert = 0;
    uint32_t firstTri = 0;
    for (const TileDetail& d : tile.details)
    {
        Nav::dtDetailMesh dm;
        // Running totals point each record at its slice of the shared arrays written below. With
        // two triangles per polygon, the third record starts at triangle 4.
        dm.firstDetailVert = firstVert;
        dm.firstDetailTri = firstTri;
        dm.vertCount = static_cast<uint16_t>(d.verts.size() / 3);
        dm.triCount = static_cast<uint16_t>(d.tris.size());
        Append(out, dm);
        firstVert += dm.vertCount;
        firstTri += dm.triCount;
    }
    for (const TileDetail& d : tile.details)
    {
        for (float v : d.verts)
            Append(out, v);
    }
    for (const TileDetail& d : tile.details)
    {
        for (const auto& t : d.tris)
            Append(out, t);
    }
    for (const Nav::dtBoundsNode& n : nodes)
        Append(out, n);
    return out;
}

// Vertices are laid out first, then cells are numbered, then polygons are linked. Cells must be at
// least 1, and holes and areas, when given, need cells * cells entries. Polygon numbers share 16
// bits with the 0x8000 portal mark, so the polygon count must stay below 0x8000.
TileSource MakeGridTile(const GridTileSpec& spec)
{
    TileSource tile;
    tile.x = spec.tileX;
    tile.y = spec.tileY;
    tile.buildTree = spec.buildTree;
    const int n = spec.cells;
    const float cell = spec.tileSize / static_cast<float>(n);
    const float x0 = spec.tileX * spec.tileSize;
    const float z0 = spec.tileY * spec.tileSize;
    auto height = [&](float x, float z) { return (spec.height ? spec.height(x, z) : 0.0f) + spec.yOffset; };
    float ymin = 1e30f, ymax = -1e30f;
    for (int j = 0; j <= n; ++j)
    {
        for (int i = 0; i <= n; ++i)
        {
            // Border coordinates come from the tile grid itself so that
            // neighbouring tiles share them bit for bit.
            const float x = i == n ? (spec.tileX + 1) * spec.tileSize : x0 + i * cell;
            const float z = j == n ? (spec.tileY + 1) * spec.tileSize : z0 + j * cell;
            const float y = height(x, z);
            tile.verts.insert(tile.verts.end(), {x, y, z});
            ymin = std::min(ymin, y);
            ymax = std::max(ymax, y);
        }
    }
    tile.bmin[0] = x0;
    // The margin gives even a perfectly flat tile bounds with some height.
    tile.bmin[1] = ymin - 0.1f;
    tile.bmin[2] = z0;
    tile.bmax[0] = (spec.tileX + 1) * spec.tileSize;
    tile.bmax[1] = ymax + 0.1f;
    tile.bmax[2] = (spec.tileY + 1) * spec.tileSize;
    // Eight quantised units per cell: the default 8-unit tile with 4 cells has cells of 2, giving
    // a factor of 4.
    tile.quantFactor = 1.0f / (cell / 8.0f);
    auto vertex = [&](int i, int j) { return static_cast<uint16_t>(i + j * (n + 1)); };
    auto isCell = [&](int i, int j) {
        return i >= 0 && j >= 0 && i < n && j < n && (spec.holes.empty() || !spec.holes[i + j * n]);
    };
    // All cells are numbered before any are linked, because a cell's +x and +z neighbours come
    // later in the order.
    std::vector<int> polyOfCell(n * n, -1);
    for (int j = 0; j < n; ++j)
    {
        for (int i = 0; i < n; ++i)
        {
            if (isCell(i, j))
            {
                polyOfCell[i + j * n] = static_cast<int>(tile.polys.size());
                tile.polys.push_back(TilePolygon());
            }
        }
    }
    auto neighbour = [&](int i, int j, uint16_t border) -> uint16_t {
        if (i < 0 || j < 0 || i >= n || j >= n)
            return border;
        return isCell(i, j) ? static_cast<uint16_t>(polyOfCell[i + j * n] + 1) : 0;
    };
    for (int j = 0; j < n; ++j)
    {
        for (int i = 0; i < n; ++i)
        {
            if (!isCell(i, j))
                continue;
            TilePolygon& p = tile.polys[polyOfCell[i + j * n]];
            // Edges: west (x const), north (z + 1), east, south.
            p.verts = {vertex(i, j), vertex(i, j + 1), vertex(i + 1, j + 1), vertex(i + 1, j)};
            // Entry k belongs to the edge from vertex k to vertex k + 1, so this order must follow
            // the vertex order above.
            p.neighbours = {neighbour(i - 1, j, 0x8000 | 4), neighbour(i, j + 1, 0x8000 | 2), neighbour(i + 1, j, 0x8000 | 0),
                            neighbour(i, j - 1, 0x8000 | 6)};
            p.area = spec.areas.empty() ? 0 : spec.areas[i + j * n];
            p.flags = 1u << p.area;
            TileDetail d;
            // Both triangles use only the polygon's own four corners, so no detail vertices are
            // added.
            d.tris.push_back({0, 1, 2, 0});
            d.tris.push_back({0, 2, 3, 0});
            tile.details.push_back(d);
        }
    }
    return tile;
}
}  // namespace NavBuild
