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
const int kMaxNodes = 4096;
const int kMaxPath = 1024;
}  // namespace

struct SystemTileMesh::State
{
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    bool ok = false;
    int tiles = 0;
    // The tiles' blobs, kept by this object so they can be added again.
    std::vector<std::pair<unsigned char*, int>> blobs;
    // The search's output, sized once so a search allocates nothing.
    std::vector<dtPolyRef> found = std::vector<dtPolyRef>(kMaxPath);
};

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
        std::memcpy(p.bmin, b.bmin, sizeof(p.bmin));
        std::memcpy(p.bmax, b.bmax, sizeof(p.bmax));
        p.cs = s.cellSize;
        p.ch = s.cellHeight;
        p.buildBvTree = true;
        unsigned char* data = nullptr;
        int size = 0;
        if (!dtCreateNavMeshData(&p, &data, &size))
            return;
        st.blobs.push_back({data, size});
        if (dtStatusFailed(st.mesh->addTile(data, size, 0, 0, nullptr)))
            return;
        ++st.tiles;
    }
    // The engine's areas cost 1 unless changed; the system's filter likewise.
    st.ok = !dtStatusFailed(st.query->init(st.mesh, kMaxNodes));
}

SystemTileMesh::~SystemTileMesh()
{
    dtFreeNavMeshQuery(m_State->query);
    dtFreeNavMesh(m_State->mesh);
    for (const std::pair<unsigned char*, int>& blob : m_State->blobs)
        dtFree(blob.first);
}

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

unsigned int SystemTileMesh::FindNearest(const float centre[3], const float extents[3], float nearest[3]) const
{
    dtPolyRef ref = 0;
    if (dtStatusFailed(m_State->query->findNearestPoly(centre, extents, &m_State->filter, &ref, nearest)))
        return 0;
    return ref;
}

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
    points.resize(kMaxPath * 3);
    int count = 0;
    const dtStatus status = m_State->query->findStraightPath(start, end, path.data(), static_cast<int>(path.size()),
                                                             points.data(), nullptr, nullptr, &count, kMaxPath);
    points.resize(static_cast<size_t>(count) * 3);
    return !dtStatusFailed(status);
}

bool SystemTileMesh::Raycast(unsigned int startRef, const float start[3], const float end[3], float& t, float normal[3]) const
{
    int count = 0;
    return !dtStatusFailed(m_State->query->raycast(startRef, start, end, &m_State->filter, &t, normal, m_State->found.data(),
                                                   &count, kMaxPath));
}

bool SystemTileMesh::DistanceToWall(unsigned int ref, const float centre[3], float maxRadius, float& distance, float point[3],
                                    float normal[3]) const
{
    return !dtStatusFailed(m_State->query->findDistanceToWall(ref, centre, maxRadius, &m_State->filter, &distance, point, normal));
}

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

unsigned int SystemTileMesh::Ref(const PolyKey& key) const
{
    const dtMeshTile* tile = m_State->mesh->getTileAt(key.tileX, key.tileY, 0);
    if (tile == nullptr)
        return 0;
    return m_State->mesh->getPolyRefBase(tile) | static_cast<dtPolyRef>(key.index);
}
}  // namespace NavBuild
