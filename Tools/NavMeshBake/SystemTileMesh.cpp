/*
 * Loads navigation tiles into a Detour mesh and runs nearest-polygon, path, ray and wall queries
 * on it. Tiles arrive either as the voxel builder's arrays, which Detour serialises itself, or as
 * engine blobs, which are rearranged into Detour's layout. Both constructors stop at the first
 * failure and leave Ok() false, so check it before querying. The queries share one Detour query
 * object and one output buffer, even though they are const, so calls on the same instance must not
 * overlap.
 */
#include "Tools/NavMeshBake/SystemTileMesh.h"

#include <cstring>
#include <utility>

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>

namespace NavBuild
{
namespace
{
// Size of the search's node pool. A search that exhausts it can still succeed with a partial path.
const int kMaxNodes = 4096;
// Caps both the polygons in a path and the points in a straightened path.
const int kMaxPath = 1024;
}  // namespace

// Holds the Detour objects and tile memory as raw pointers. State does not free them itself; the
// SystemTileMesh destructor does.
struct SystemTileMesh::State
{
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    // The default filter accepts a polygon only if it has at least one flag bit set.
    dtQueryFilter filter;
    bool ok = false;
    // Tiles currently attached to the mesh, which drops to 0 after RemoveTiles while the blobs
    // remain.
    int tiles = 0;
    // The tiles' blobs, kept by this object so they can be added again.
    std::vector<std::pair<unsigned char*, int>> blobs;
    // The search's output, sized once so a search allocates nothing.
    std::vector<dtPolyRef> found = std::vector<dtPolyRef>(kMaxPath);
};

// An early return leaves whatever was already created in State, where the destructor releases it.
SystemTileMesh::SystemTileMesh(const BakeResult& bake, const BakeSettings& s) : m_State(new State)
{
    State& st = *m_State;
    st.mesh = dtAllocNavMesh();
    st.query = dtAllocNavMeshQuery();
    if (st.mesh == nullptr || st.query == nullptr)
        return;
    dtNavMeshParams params;
    std::memset(&params, 0, sizeof(params));
    // Tiles carry world grid positions (tile x starts at x times the tile size).
    params.orig[0] = 0.0f;
    params.orig[1] = bake.origin[1];
    params.orig[2] = 0.0f;
    params.tileWidth = bake.tileSize;
    params.tileHeight = bake.tileSize;
    // These limits set how a polygon reference is divided. In 32 bits, 256 tiles take 8 and 1024
    // polygons take 10, leaving 14 for the salt that exposes stale references; Detour's init
    // refuses fewer than 10 salt bits.
    params.maxTiles = 256;
    params.maxPolys = 1024;
    if (dtStatusFailed(st.mesh->init(&params)))
        return;
    for (const BakedTile& baked : bake.tiles)
    {
        const BuilderTile& b = baked.built;
        dtNavMeshCreateParams p;
        std::memset(&p, 0, sizeof(p));
        p.verts = b.verts.data();
        p.vertCount = static_cast<int>(b.verts.size() / 3);
        p.polys = b.polys.data();
        p.polyFlags = b.flags.data();
        p.polyAreas = b.areas.data();
        // Counted from the areas, which have one entry per polygon; the polygon array has twelve,
        // six vertices and six neighbours.
        p.polyCount = static_cast<int>(b.areas.size());
        p.nvp = 6;
        p.detailMeshes = b.detailMeshes.data();
        p.detailVerts = b.detailVerts.data();
        p.detailVertsCount = static_cast<int>(b.detailVerts.size() / 3);
        p.detailTris = b.detailTris.data();
        p.detailTriCount = static_cast<int>(b.detailTris.size() / 4);
        p.walkableHeight = s.agentHeight;
        p.walkableRadius = s.agentRadius;
        p.walkableClimb = s.agentClimb;
        p.tileX = baked.tile.x;
        p.tileY = baked.tile.y;
        // Builder vertices are voxel coordinates, turned into world positions from this corner and
        // the cell sizes below. At a cell size of 0.25, an x of 8 lies 2 units from the corner, so
        // the settings must be those used for the bake.
        std::memcpy(p.bmin, b.bmin, sizeof(p.bmin));
        std::memcpy(p.bmax, b.bmax, sizeof(p.bmax));
        p.cs = s.cellSize;
        p.ch = s.cellHeight;
        p.buildBvTree = true;
        unsigned char* data = nullptr;
        int size = 0;
        if (!dtCreateNavMeshData(&p, &data, &size))
            return;
        // Recorded before the tile is added, so the destructor frees the memory even if addTile
        // fails.
        st.blobs.push_back({data, size});
        // The zero flags leave out DT_TILE_FREE_DATA, so the mesh only borrows the blob and
        // removing a tile does not free it.
        if (dtStatusFailed(st.mesh->addTile(data, size, 0, 0, nullptr)))
            return;
        ++st.tiles;
    }
    // The engine's areas cost 1 unless changed; the system's filter likewise.
    st.ok = !dtStatusFailed(st.query->init(st.mesh, kMaxNodes));
}

namespace
{
// Detour pads each section of a tile to four bytes: 13 becomes 16, and 16 stays 16.
int Align4(int x)
{
    return (x + 3) & ~3;
}

// Copies the value out because the offset may not be aligned for T. The caller must keep the whole
// value inside the blob.
template<class T>
T ReadAt(const unsigned char* blob, size_t offset)
{
    T value;
    std::memcpy(&value, blob + offset, sizeof(T));
    return value;
}

// The engine's tile blob (72-byte header of 18 words, then vertices, 32-byte
// polygons, 12-byte detail records, detail vertices, 8-byte detail triangles)
// in the system's tile layout. Null when a count does not fit.
unsigned char* ConvertTile(const std::vector<unsigned char>& blob, const BakeSettings& s, int& outSize)
{
    const unsigned char* b = blob.data();
    const int x = ReadAt<int>(b, 8), y = ReadAt<int>(b, 12);
    const int polyCount = ReadAt<int>(b, 20), vertCount = ReadAt<int>(b, 24), detailCount = ReadAt<int>(b, 28);
    const int detailVertCount = ReadAt<int>(b, 32), detailTriCount = ReadAt<int>(b, 36), nodes = ReadAt<int>(b, 40);
    // Each offset is the previous one plus that section's size. A full 4 x 4 grid tile has 25
    // vertices, 16 polygons and no detail vertices: polygons start at 72 + 300 = 372, detail
    // records at 372 + 512 = 884, and triangles at 884 + 192 = 1076.
    const size_t vertsAt = 72, polysAt = vertsAt + 12 * size_t(vertCount), detailsAt = polysAt + 32 * size_t(polyCount);
    const size_t detailVertsAt = detailsAt + 12 * size_t(detailCount), trisAt = detailVertsAt + 12 * size_t(detailVertCount);
    // The tree nodes count towards the size check but are not copied. The new header keeps a node
    // count of zero, so Detour tests the tile's polygons one by one instead.
    if (detailCount != polyCount || trisAt + 8 * size_t(detailTriCount) + 16 * size_t(nodes) > blob.size())
        return nullptr;
    // Room for two links per edge slot, as a border edge can touch more than one polygon across
    // the border. With six slots, 16 polygons get 192 links.
    const int maxLinks = polyCount * DT_VERTS_PER_POLYGON * 2;
    // The sections must follow the order in which addTile slices the buffer: header, vertices,
    // polygons, links, detail records, detail vertices, detail triangles. The links are only
    // reserved here; addTile fills them in.
    const int headerSize = Align4(sizeof(dtMeshHeader)), vertsSize = Align4(12 * vertCount), polysSize = Align4(int(sizeof(dtPoly)) * polyCount);
    const int linksSize = Align4(int(sizeof(dtLink)) * maxLinks), detailMeshesSize = Align4(int(sizeof(dtPolyDetail)) * polyCount);
    const int detailVertsSize = Align4(12 * detailVertCount), detailTrisSize = Align4(4 * detailTriCount);
    const int size = headerSize + vertsSize + polysSize + linksSize + detailMeshesSize + detailVertsSize + detailTrisSize;
    // Comes from Detour's allocator because the destructor releases it with dtFree.
    unsigned char* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
    if (data == nullptr)
        return nullptr;
    std::memset(data, 0, static_cast<size_t>(size));
    dtMeshHeader* header = reinterpret_cast<dtMeshHeader*>(data);
    dtPoly* polys = reinterpret_cast<dtPoly*>(data + headerSize + vertsSize);
    dtPolyDetail* details = reinterpret_cast<dtPolyDetail*>(data + headerSize + vertsSize + polysSize + linksSize);
    unsigned char* tris = data + headerSize + vertsSize + polysSize + linksSize + detailMeshesSize + detailVertsSize;
    header->magic = DT_NAVMESH_MAGIC;
    header->version = DT_NAVMESH_VERSION;
    header->x = x;
    header->y = y;
    header->polyCount = polyCount;
    header->vertCount = vertCount;
    header->maxLinkCount = maxLinks;
    header->detailMeshCount = polyCount;
    header->detailVertCount = detailVertCount;
    header->detailTriCount = detailTriCount;
    // Off-mesh connections would be numbered after the ground polygons; this tile has none.
    header->offMeshBase = polyCount;
    header->walkableHeight = s.agentHeight;
    header->walkableRadius = s.agentRadius;
    header->walkableClimb = s.agentClimb;
    std::memcpy(header->bmin, b + 44, 12);
    std::memcpy(header->bmax, b + 56, 12);
    header->bvQuantFactor = 1.0f / s.cellSize;
    std::memcpy(data + headerSize, b + vertsAt, 12 * size_t(vertCount));
    for (int p = 0; p < polyCount; ++p)
    {
        const unsigned char* source = b + polysAt + 32 * size_t(p);
        dtPoly& poly = polys[p];
        std::memcpy(poly.verts, source, 12);
        // Copied unchanged because both layouts encode an edge alike: 0 for a wall, index + 1 for
        // an inner neighbour, 0x8000 | side for a portal.
        std::memcpy(poly.neis, source + 12, 12);
        // One common bit lets every polygon pass the default filter. The engine's flags are 32
        // bits wide and Detour's 16, so a flag such as 1 << 20 would not fit.
        poly.flags = 1;
        poly.vertCount = source[28];
        // Detour packs the area into six bits beside the two-bit polygon type.
        poly.setArea(static_cast<unsigned char>(source[29] & 0x3f));
        poly.setType(DT_POLYTYPE_GROUND);
        const unsigned char* detail = b + detailsAt + 12 * size_t(p);
        const uint16_t dv = ReadAt<uint16_t>(detail, 8), dt = ReadAt<uint16_t>(detail, 10);
        // Detour stores these counts in a byte. A larger one rejects the tile, since a cast would
        // turn 256 into 0.
        if (dv > 255 || dt > 255)
        {
            dtFree(data);
            return nullptr;
        }
        details[p].vertBase = ReadAt<uint32_t>(detail, 0);
        details[p].triBase = ReadAt<uint32_t>(detail, 4);
        details[p].vertCount = static_cast<unsigned char>(dv);
        details[p].triCount = static_cast<unsigned char>(dt);
    }
    std::memcpy(data + headerSize + vertsSize + polysSize + linksSize + detailMeshesSize, b + detailVertsAt, 12 * size_t(detailVertCount));
    for (int t = 0; t < detailTriCount; ++t)
        for (int k = 0; k < 4; ++k)
        {
            const uint16_t value = ReadAt<uint16_t>(b, trisAt + 8 * size_t(t) + 2 * size_t(k));
            // Triangle indices shrink from 16 bits to 8, so the same limit applies, and the buffer
            // must be freed before leaving.
            if (value > 255)
            {
                dtFree(data);
                return nullptr;
            }
            tris[4 * t + k] = static_cast<unsigned char>(value);
        }
    // The system's nearest-point search walks the boundary edges the flags
    // mark and finds nothing without them: a triangle edge joining two
    // consecutive polygon vertices is on the boundary (the grid tiles of the
    // tests leave their flags 0).
    for (int p = 0; p < polyCount; ++p)
    {
        const int n = polys[p].vertCount;
        for (unsigned t = 0; t < details[p].triCount; ++t)
        {
            unsigned char* tri = &tris[4 * (details[p].triBase + t)];
            for (int e = 0; e < 3; ++e)
            {
                const int a = tri[e], c = tri[(e + 1) % 3];
                // Edge e uses bit 2 * e of the flag byte. In a four-sided polygon, triangle 0, 1,
                // 2 has boundary edges 0-1 and 1-2 but not the diagonal 2-0, giving 1 | 4 = 5. An
                // index of n or more is an added detail vertex, so its edges are not marked here,
                // and bits already set are kept.
                if (a < n && c < n && ((a + 1) % n == c || (c + 1) % n == a))
                    tri[3] = static_cast<unsigned char>(tri[3] | (DT_DETAIL_EDGE_BOUNDARY << (2 * e)));
            }
        }
    }
    outSize = size;
    return data;
}
}  // namespace

// The grid origin stays at zero, so a tile's x and y times tileSize must give its world corner.
SystemTileMesh::SystemTileMesh(const std::vector<std::vector<unsigned char>>& tiles, float tileSize, const BakeSettings& s) : m_State(new State)
{
    State& st = *m_State;
    st.mesh = dtAllocNavMesh();
    st.query = dtAllocNavMeshQuery();
    if (st.mesh == nullptr || st.query == nullptr)
        return;
    dtNavMeshParams params;
    std::memset(&params, 0, sizeof(params));
    params.tileWidth = tileSize;
    params.tileHeight = tileSize;
    params.maxTiles = 256;
    params.maxPolys = 1024;
    if (dtStatusFailed(st.mesh->init(&params)))
        return;
    for (const std::vector<unsigned char>& tile : tiles)
    {
        int size = 0;
        unsigned char* data = ConvertTile(tile, s, size);
        if (data == nullptr)
            return;
        st.blobs.push_back({data, size});
        if (dtStatusFailed(st.mesh->addTile(data, size, 0, 0, nullptr)))
            return;
        ++st.tiles;
    }
    // Reached only after every tile has been added, so Ok() also means that none was left out.
    st.ok = !dtStatusFailed(st.query->init(st.mesh, kMaxNodes));
}

// The query points to the mesh and the mesh's tiles point into the blobs, so they are released in
// that order.
SystemTileMesh::~SystemTileMesh()
{
    dtFreeNavMeshQuery(m_State->query);
    dtFreeNavMesh(m_State->mesh);
    for (const std::pair<unsigned char*, int>& blob : m_State->blobs)
        dtFree(blob.first);
}

// Detaches the tiles but keeps their blobs, so the headers read here stay valid and AddTiles can
// attach them again. Removal changes a tile's salt and so invalidates old polygon references;
// carry a polygon across with Key and Ref.
void SystemTileMesh::RemoveTiles()
{
    State& st = *m_State;
    for (const std::pair<unsigned char*, int>& blob : st.blobs)
    {
        const dtMeshHeader* header = reinterpret_cast<const dtMeshHeader*>(blob.first);
        st.mesh->removeTile(st.mesh->getTileRefAt(header->x, header->y, 0), nullptr, nullptr);
    }
    st.tiles = 0;
}

// Expects RemoveTiles to have run. Detour refuses a tile whose grid position is taken, so a
// repeated call does not count tiles twice. The links inside each blob are rebuilt as it is added.
int SystemTileMesh::AddTiles()
{
    State& st = *m_State;
    for (const std::pair<unsigned char*, int>& blob : st.blobs)
        if (!dtStatusFailed(st.mesh->addTile(blob.first, blob.second, 0, 0, nullptr)))
            ++st.tiles;
    return st.tiles;
}

bool SystemTileMesh::Ok() const { return m_State->ok; }
int SystemTileMesh::TileCount() const { return m_State->tiles; }

// Returns 0 both when the query fails and when no polygon lies in the box; nearest is not written
// if nothing is found.
unsigned int SystemTileMesh::FindNearest(const float centre[3], const float extents[3], float nearest[3]) const
{
    dtPolyRef ref = 0;
    if (dtStatusFailed(m_State->query->findNearestPoly(centre, extents, &m_State->filter, &ref, nearest)))
        return 0;
    return ref;
}

// True does not prove that endRef was reached: Detour also succeeds with a path to the closest
// polygon it could reach. Compare the last entry with endRef to tell.
bool SystemTileMesh::FindPath(unsigned int startRef, unsigned int endRef, const float start[3], const float end[3],
                              std::vector<unsigned int>& path) const
{
    int count = 0;
    const dtStatus status = m_State->query->findPath(startRef, endRef, start, end, &m_State->filter, m_State->found.data(),
                                                     &count, kMaxPath);
    path.assign(m_State->found.begin(), m_State->found.begin() + count);
    return !dtStatusFailed(status) && count > 0;
}

bool SystemTileMesh::StraightPath(const float start[3], const float end[3], const std::vector<unsigned int>& path,
                                  std::vector<float>& points) const
{
    // Grown to the full capacity for the call, then cut to the points written: five points leave
    // 15 floats.
    points.resize(kMaxPath * 3);
    int count = 0;
    const dtStatus status = m_State->query->findStraightPath(start, end, path.data(), static_cast<int>(path.size()),
                                                             points.data(), nullptr, nullptr, &count, kMaxPath);
    points.resize(static_cast<size_t>(count) * 3);
    return !dtStatusFailed(status);
}

// True means that the query ran, not that it hit something. t is the fraction of the way to the
// wall, or FLT_MAX when the ray reaches end unobstructed. The visited polygons go into the shared
// buffer and are not returned.
bool SystemTileMesh::Raycast(unsigned int startRef, const float start[3], const float end[3], float& t, float normal[3]) const
{
    int count = 0;
    return !dtStatusFailed(m_State->query->raycast(startRef, start, end, &m_State->filter, &t, normal, m_State->found.data(),
                                                   &count, kMaxPath));
}

// With no wall inside maxRadius the call still succeeds, and distance comes back as maxRadius.
bool SystemTileMesh::DistanceToWall(unsigned int ref, const float centre[3], float maxRadius, float& distance, float point[3],
                                    float normal[3]) const
{
    return !dtStatusFailed(m_State->query->findDistanceToWall(ref, centre, maxRadius, &m_State->filter, &distance, point, normal));
}

// Translates a reference into a tile position and polygon index, which do not depend on the tile's
// slot or salt. A stale or invalid reference yields a default PolyKey.
PolyKey SystemTileMesh::Key(unsigned int ref) const
{
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    PolyKey key;
    if (dtStatusFailed(m_State->mesh->getTileAndPolyByRef(ref, &tile, &poly)))
        return key;
    key.tileX = tile->header->x;
    key.tileY = tile->header->y;
    key.index = static_cast<int>(poly - tile->polys);
    return key;
}

// The reverse of Key. The base reference has its polygon bits clear, so OR puts the index in
// place; the index must belong to the tile, as only the tile's presence is checked.
unsigned int SystemTileMesh::Ref(const PolyKey& key) const
{
    const dtMeshTile* tile = m_State->mesh->getTileAt(key.tileX, key.tileY, 0);
    if (tile == nullptr)
        return 0;
    return m_State->mesh->getPolyRefBase(tile) | static_cast<dtPolyRef>(key.index);
}
}  // namespace NavBuild
