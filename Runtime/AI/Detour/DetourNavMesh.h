// The tiled navigation mesh: tile blobs ("DNAV" version 16) loaded in place on
// one square grid, the links between their polygons (inside a tile, across tile
// borders along the detail edge profiles, and to off-mesh connections), and
// 64-bit references naming polygons and connections with salts.
//
// Several surfaces (one per registered navigation asset) may share grid cells;
// only tiles of the same surface link to each other. The mesh changes on the
// main thread only; queries on other threads read it while nothing changes it.
#pragma once

#include <cstdint>

#include "Runtime/AI/Detour/DetourStatus.h"

namespace Nav
{
typedef uint64_t dtPolyRef;
typedef uint64_t dtTileRef;

const uint32_t DT_NAVMESH_MAGIC = 0x444E4156u;  // "DNAV" read as a big-endian number
const int DT_NAVMESH_VERSION = 16;
const int DT_VERTS_PER_POLYGON = 6;
const unsigned short DT_EXT_LINK = 0x8000;
const unsigned char DT_LINK_INTERNAL_SIDE = 0xff;
const unsigned char DT_OFFMESH_CON_BIDIR = 1;
const int DT_MAX_AREAS = 32;
// The tiles of every surface gathered at one grid cell.
const int DT_MAX_TILES_PER_CELL = 32;

// Reference kinds in bits 16-19.
const unsigned int DT_POLYTYPE_GROUND = 0;
const unsigned int DT_POLYTYPE_OFFMESH_CONNECTION = 1;

enum dtTileFlags
{
    DT_TILE_FREE_DATA = 1
};

struct dtTileHeader
{
    uint32_t magic;
    int32_t version;
    int32_t x;
    int32_t y;
    uint32_t reserved;
    int32_t polyCount;
    int32_t vertCount;
    int32_t detailMeshCount;
    int32_t detailVertCount;
    int32_t detailTriCount;
    int32_t bvNodeCount;
    float bmin[3];
    float bmax[3];
    float treeQuantFactor;
};

struct dtPoly
{
    uint16_t verts[DT_VERTS_PER_POLYGON];
    uint16_t edgeNeighbours[DT_VERTS_PER_POLYGON];
    uint32_t flags;
    uint8_t vertCount;
    uint8_t area;
    uint8_t spare[2];
};

struct dtDetailMesh
{
    uint32_t firstDetailVert;
    uint32_t firstDetailTri;
    uint16_t vertCount;
    uint16_t triCount;
};

struct dtBoundsNode
{
    uint16_t bmin[3];
    uint16_t bmax[3];
    int32_t i;
};

static_assert(sizeof(dtTileHeader) == 72, "the stored tile header is 72 bytes");
static_assert(sizeof(dtPoly) == 32, "a stored polygon is 32 bytes");
static_assert(sizeof(dtDetailMesh) == 12, "a stored detail mesh is 12 bytes");
static_assert(sizeof(dtBoundsNode) == 16, "a stored tree node is 16 bytes");

struct dtLink
{
    dtPolyRef ref;
    int32_t next;
    uint8_t edge;
    uint8_t side;
    uint8_t bmin;
    uint8_t bmax;
};

struct dtMeshTile
{
    int32_t surfaceID;
    uint32_t salt;
    dtTileHeader* header;
    int32_t* linkHeads;
    dtPoly* polys;
    float* verts;
    dtDetailMesh* detailMeshes;
    float* detailVerts;
    uint16_t* detailTris;
    dtBoundsNode* bvTree;
    unsigned char* data;
    int32_t dataSize;
    int32_t flags;
    int32_t next;
    // The header's polygon count, 0 while the slot is free: reference checks
    // read it here rather than in the blob's header, a cache line apart.
    int32_t polyCount;
};

struct dtNavMeshParams
{
    float tileSize;
    float walkableHeight;
    float walkableRadius;
    float walkableClimb;
    float cellSize;
};

struct dtOffMeshConnectionParams
{
    float startPos[3];
    float endPos[3];
    float radius;
    float costModifier;
    unsigned char direction;
    unsigned int flags;
    unsigned char area;
    unsigned short linkType;
    unsigned int userId;
};

struct dtOffMeshEndPoint
{
    float pos[3];
    float attachedPos[3];
    int32_t tileX;
    int32_t tileY;
    uint8_t attached;
};

struct dtOffMeshConnection
{
    dtOffMeshEndPoint endPoints[2];
    float radius;
    float costModifier;
    unsigned char direction;
    unsigned int flags;
    unsigned char area;
    unsigned short linkType;
    unsigned int userId;
    int32_t firstLink;
    unsigned int salt;
    int32_t next;
};

// Receives the polygons a box search finds, at most 32 of one tile at a time.
class dtQueryCallback
{
public:
    virtual ~dtQueryCallback() {}
    virtual void processPolygons(const dtMeshTile* tile, const dtPolyRef* refs, const dtPoly** polys, int count) = 0;
};

class dtNavMesh
{
public:
    dtNavMesh();
    ~dtNavMesh();
    dtNavMesh(const dtNavMesh&) = delete;
    dtNavMesh& operator=(const dtNavMesh&) = delete;

    dtStatus init(const dtNavMeshParams* params);
    const dtNavMeshParams* getParams() const { return &m_params; }

    // Tiles. The blob must stay in place and unchanged while its tile is loaded.
    dtStatus addTile(unsigned char* data, int dataSize, int flags, int surfaceID, dtTileRef* result);
    dtStatus removeTile(dtTileRef ref, unsigned char** data, int* dataSize);
    const dtMeshTile* getTileAt(int surfaceID, int x, int y) const;
    dtTileRef getTileRefAt(int surfaceID, int x, int y) const;
    int getTilesAt(int x, int y, const dtMeshTile** tiles, int maxTiles) const;
    int getNeighbourTilesAt(int x, int y, int side, const dtMeshTile** tiles, int maxTiles) const;
    dtTileRef getTileRef(const dtMeshTile* tile) const;
    dtPolyRef getPolyRefBase(const dtMeshTile* tile) const { return getTileRef(tile); }
    const dtMeshTile* getTileByRef(dtTileRef ref) const;
    int getMaxTiles() const { return m_tileCapacity; }
    int getTileCount() const { return m_tileCount; }
    const dtMeshTile* getTile(int index) const { return &m_tiles[index]; }
    void calcTileLoc(const float* pos, int* tx, int* ty) const;

    // References.
    bool isValidPolyRef(dtPolyRef ref) const;
    // The polygon of a ground reference the mesh holds, with its tile; null
    // for any other reference (the checks of isValidPolyRef). Inline: the path
    // search looks up every polygon it reaches and every neighbour it tries.
    const dtPoly* getGroundPoly(dtPolyRef ref, const dtMeshTile** tile) const
    {
        const unsigned int slot = decodePolyIdTile(ref);
        if (ref == 0 || decodePolyIdType(ref) != DT_POLYTYPE_GROUND || slot >= static_cast<unsigned int>(m_tileCapacity))
            return nullptr;
        const dtMeshTile* t = &m_tiles[slot];
        const unsigned int index = decodePolyIdPoly(ref);
        if (t->salt != decodePolyIdSalt(ref) || index >= static_cast<unsigned int>(t->polyCount))
            return nullptr;
        *tile = t;
        return &t->polys[index];
    }
    dtStatus getTileAndPolyByRef(dtPolyRef ref, const dtMeshTile** tile, const dtPoly** poly) const;
    void getTileAndPolyByRefUnsafe(dtPolyRef ref, const dtMeshTile** tile, const dtPoly** poly) const;
    unsigned int getPolyFlags(dtPolyRef ref) const;
    unsigned char getPolyArea(dtPolyRef ref) const;
    void getPolyFlagsAndArea(dtPolyRef ref, unsigned int* flags, unsigned char* area) const;
    int getPolyGeometry(dtPolyRef ref, float* verts, dtPolyRef* neighbours, int neighboursPerEdge) const;
    const dtLink* getFirstLink(dtPolyRef ref) const;
    const dtLink* getLink(int index) const { return index >= 0 && index < m_linkCapacity ? &m_links[index] : nullptr; }
    const dtLink* getNextLink(const dtLink* link) const { return getLink(link->next); }

    // Polygon search in a box.
    dtStatus queryPolygons(const float* center, const float* extents, dtQueryCallback* callback) const;
    dtPolyRef findNearestPoly(const float* center, const float* extents, float* nearestPt) const;
    // The nearest point of the polygon's detail triangles to pos (3D).
    void closestPointOnPolyInTile(const dtMeshTile* tile, const dtPoly* poly, const float* pos, float* closest) const;

    // Off-mesh connections.
    dtPolyRef addOffMeshConnection(const dtOffMeshConnectionParams& params);
    dtStatus removeOffMeshConnection(dtPolyRef ref);
    const dtOffMeshConnection* getOffMeshConnection(dtPolyRef ref) const;
    dtOffMeshConnection* getOffMeshConnectionUnsafe(dtPolyRef ref);
    dtStatus getOffMeshConnectionEndPoints(dtPolyRef prevRef, dtPolyRef conRef, float* startPos, float* endPos) const;
    dtStatus setOffMeshConnectionCostModifier(dtPolyRef ref, float costModifier);
    dtStatus setOffMeshConnectionFlags(dtPolyRef ref, unsigned int flags);
    dtStatus getOffMeshConnectionUserId(dtPolyRef ref, unsigned int* userId) const;
    const dtOffMeshConnection* getFirstOffMeshConnection() const;
    const dtOffMeshConnection* getNextOffMeshConnection(const dtOffMeshConnection* con) const;
    void clearAllOffMeshConnection();

    unsigned int getTimestamp() const { return m_timestamp; }

    // Reference layout.
    static dtPolyRef encodePolyId(unsigned int salt, unsigned int tileIndex, unsigned int polyIndex)
    {
        return (static_cast<dtPolyRef>(salt) << 48) | (static_cast<dtPolyRef>(tileIndex) << 20) | polyIndex;
    }
    static dtPolyRef encodeOffMeshId(unsigned int salt, unsigned int index)
    {
        return (static_cast<dtPolyRef>(salt) << 48) | (static_cast<dtPolyRef>(DT_POLYTYPE_OFFMESH_CONNECTION) << 16) | index;
    }
    static unsigned int decodePolyIdSalt(dtPolyRef ref) { return static_cast<unsigned int>((ref >> 48) & 0xffff); }
    static unsigned int decodePolyIdTile(dtPolyRef ref) { return static_cast<unsigned int>((ref >> 20) & 0xfffffff); }
    static unsigned int decodePolyIdPoly(dtPolyRef ref) { return static_cast<unsigned int>(ref & 0xffff); }
    static unsigned int decodePolyIdType(dtPolyRef ref) { return static_cast<unsigned int>((ref >> 16) & 0xf); }
    static bool isOffMeshRef(dtPolyRef ref) { return decodePolyIdType(ref) == DT_POLYTYPE_OFFMESH_CONNECTION; }

    // Tile border links, exposed for the link tests.
    void connectExtLinks(dtMeshTile* tile, dtMeshTile* target, int side, bool& failed);
    int findConnectingPolys(const float* profile, int npoints, const dtMeshTile* tile, int side, dtPolyRef* con, float* conarea,
                            int maxcon) const;
    dtStatus getPolyEdgeDetailPoints(const dtMeshTile* tile, int polyIndex, int edge, float* points, int* count, int maxPoints) const;

private:
    int allocLink();
    void freeLink(int index);
    bool growTiles();
    bool growLinks();
    bool growOffMesh();
    int cellHash(int x, int y) const;
    void unlinkFromChain(int slot);
    void connectIntLinks(dtMeshTile* tile, bool& failed);
    void removeLinkBetween(dtPolyRef from, dtPolyRef to);
    void unlinkTileLinks(dtMeshTile* tile);
    void releaseSlot(int slot, dtMeshTile* tile);
    bool connectOffMeshConnection(int index);
    bool connectOffMeshConnectionsToTile(const dtMeshTile* tile);
    void removeLinksInto(dtMeshTile* from, unsigned int slot);
    void unconnectOffMeshConnectionsToTile(const dtMeshTile* tile);
    void unconnectOffMeshConnection(int index);
    void bumpTimestamp();
    int* linkHeadOf(dtPolyRef ref);
    const dtOffMeshConnection* offMeshByRef(dtPolyRef ref) const;

    int m_tileLutSize;
    int m_tileLutMask;
    int32_t* m_posLookup;
    int m_nextFreeTile;
    int m_tileCapacity;
    dtMeshTile* m_tiles;
    int m_tileCount;
    int m_nextFreeLink;
    int m_linkCapacity;
    dtLink* m_links;
    int m_nextFreeOffMesh;
    int m_offMeshCapacity;
    dtOffMeshConnection* m_offMesh;
    int m_firstOffMesh;
    unsigned int m_timestamp;
    int m_minTileX, m_minTileY, m_maxTileX, m_maxTileY;
    dtNavMeshParams m_params;
};

dtNavMesh* dtAllocNavMesh();
void dtFreeNavMesh(dtNavMesh* navmesh);

// Byte-order conversion of a blob written on a machine of the other order: the
// header first (either direction), then the arrays (header already native).
bool dtNavMeshHeaderSwapEndian(unsigned char* data);
bool dtNavMeshDataSwapEndian(unsigned char* data, int dataSize);
// The blob size the header's counts call for, computed in 64 bits; -1 when a
// count is negative.
int64_t dtNavMeshDataSize(const dtTileHeader& header);
// Every check addTile applies to a blob's content besides its magic, version and
// place: counts, sizes, indices, tree skips and detail meshes. DT_SUCCESS or
// DT_FAILURE.
dtStatus dtValidateTileData(const unsigned char* data, int dataSize);
}  // namespace Nav
