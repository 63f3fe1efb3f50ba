// Tiles, references, the link pool and the box search of the tiled mesh. The
// tile border links are in DetourNavMeshLinks.cpp and the off-mesh connections
// in DetourOffMesh.cpp.
#include "Runtime/AI/Detour/DetourNavMesh.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/AI/Detour/DetourAlloc.h"
#include "Runtime/AI/Detour/DetourCommon.h"

namespace Nav
{
namespace
{
// Must stay a power of two, because the constructor derives the hash mask as this value minus one:
// 1024 gives mask 1023.
const int kTileLookupSize = 1024;
// This is 2 to the power 24, up to which a float holds every whole number exactly, so the clamped
// quotient converts to int without overflow.
const float kGridLimit = 16777216.0f;

// Maps a world coordinate to a tile index by rounding down, so cells are contiguous across zero:
// with tile size 10, a value of 25 gives 2 and -5 gives -1, where a plain cast would give 0.
int GridCoordinate(float v, float tileSize)
{
    float q = v / tileSize;
    // Only NaN compares unequal to itself. It has to go before the clamp, since comparisons with
    // NaN are false and converting it to int is undefined.
    if (!(q == q))
        q = 0.0f;
    q = dtClamp(q, -kGridLimit, kGridLimit);
    return static_cast<int>(std::floor(q));
}

// Grows a pool of elements to 4, then double, refusing an overflowing size.
bool GrowCapacity(int capacity, size_t elementSize, int& newCapacity)
{
    newCapacity = capacity == 0 ? 4 : capacity * 2;
    if (capacity >= INT_MAX / 2 + 1 || newCapacity <= capacity)
        return false;
    // The callers cast the byte count to int for dtRealloc, so the product is formed in 64 bits
    // and must fit an int.
    return static_cast<int64_t>(newCapacity) * static_cast<int64_t>(elementSize) <= INT_MAX;
}

// The cell beside (x, y) on a side; a tile on the edge of the coordinate range
// has no cell beyond it.
bool NeighbourCell(int x, int y, int side, int& nx, int& ny)
{
    // Sides run round the cell in eight steps, so the opposite of a side is (side + 4) & 7: side 1
    // is (+1, +1) and side 5 is (-1, -1). addTile depends on this when it links a neighbour back.
    static const int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static const int kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    const int64_t wx = static_cast<int64_t>(x) + kDx[side & 7];
    const int64_t wy = static_cast<int64_t>(y) + kDy[side & 7];
    if (wx < INT_MIN || wx > INT_MAX || wy < INT_MIN || wy > INT_MAX)
        return false;
    nx = static_cast<int>(wx);
    ny = static_cast<int>(wy);
    return true;
}
}  // namespace

// The object is built by placement new in dtAlloc memory, so it must be released through
// dtFreeNavMesh and not with delete. Returns null when the allocation fails.
dtNavMesh* dtAllocNavMesh()
{
    void* memory = dtAlloc(static_cast<int>(sizeof(dtNavMesh)));
    return memory != nullptr ? new (memory) dtNavMesh() : nullptr;
}

void dtFreeNavMesh(dtNavMesh* navmesh)
{
    if (navmesh == nullptr)
        return;
    navmesh->~dtNavMesh();
    dtFree(navmesh);
}

// Index -1 ends every free list and chain. The tile range starts inverted, minimum above maximum,
// so queryPolygons on an empty mesh finds no cells and the first addTile sets all four limits.
dtNavMesh::dtNavMesh()
    : m_tileLutSize(kTileLookupSize),
      m_tileLutMask(kTileLookupSize - 1),
      m_posLookup(nullptr),
      m_nextFreeTile(-1),
      m_tileCapacity(0),
      m_tiles(nullptr),
      m_tileCount(0),
      m_nextFreeLink(-1),
      m_linkCapacity(0),
      m_links(nullptr),
      m_nextFreeOffMesh(-1),
      m_offMeshCapacity(0),
      m_offMesh(nullptr),
      m_firstOffMesh(-1),
      m_timestamp(1),
      m_minTileX(INT_MAX),
      m_minTileY(INT_MAX),
      m_maxTileX(INT_MIN),
      m_maxTileY(INT_MIN)
{
    memset(&m_params, 0, sizeof(m_params));
}

dtNavMesh::~dtNavMesh()
{
    // Walks the capacity and not the tile count, because removals leave used slots scattered among
    // free ones. A null header marks a free slot.
    for (int i = 0; i < m_tileCapacity; ++i)
    {
        dtMeshTile& tile = m_tiles[i];
        if (tile.header == nullptr)
            continue;
        // Without this flag the buffer still belongs to whoever passed it to addTile, and the mesh
        // leaves it alone.
        if (tile.flags & DT_TILE_FREE_DATA)
            dtFree(tile.data);
        dtFree(tile.linkHeads);
    }
    dtFree(m_posLookup);
    dtFree(m_offMesh);
    dtFree(m_links);
    dtFree(m_tiles);
}

// Has to succeed before the first addTile, which fails while the lookup table is null; lookups by
// cell then simply find nothing.
dtStatus dtNavMesh::init(const dtNavMeshParams* params)
{
    m_params = *params;
    dtFree(m_posLookup);
    m_posLookup = static_cast<int32_t*>(dtAlloc(static_cast<int>(sizeof(int32_t) * kTileLookupSize)));
    if (m_posLookup == nullptr)
        return DT_FAILURE | DT_OUT_OF_MEMORY;
    for (int i = 0; i < kTileLookupSize; ++i)
        m_posLookup[i] = -1;
    return DT_SUCCESS;
}

// Unsigned arithmetic makes the products wrap in a defined way and accepts negative coordinates.
// Different cells can land in one bucket, so every walk along a chain must still compare x and y.
int dtNavMesh::cellHash(int x, int y) const
{
    const uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u + static_cast<uint32_t>(y) * 0xD8163841u;
    return static_cast<int>(h & static_cast<uint32_t>(m_tileLutMask));
}

void dtNavMesh::calcTileLoc(const float* pos, int* tx, int* ty) const
{
    *tx = GridCoordinate(pos[0], m_params.tileSize);
    *ty = GridCoordinate(pos[2], m_params.tileSize);
}

// ---------------------------------------------------------------------------
// Pools

bool dtNavMesh::growTiles()
{
    // The pool may move here, which makes every dtMeshTile pointer taken earlier stale. References
    // survive because they hold a slot index. If growth fails, m_tiles and the capacity keep their
    // old values.
    int capacity;
    if (!GrowCapacity(m_tileCapacity, sizeof(dtMeshTile), capacity))
        return false;
    dtMeshTile* tiles = static_cast<dtMeshTile*>(dtRealloc(m_tiles, static_cast<int>(capacity * sizeof(dtMeshTile))));
    if (tiles == nullptr)
        return false;
    m_tiles = tiles;
    for (int i = m_tileCapacity; i < capacity; ++i)
    {
        memset(&m_tiles[i], 0, sizeof(dtMeshTile));
        // Salts start at 1, and removeTile skips 0 when they wrap, because a reference of 0 means
        // no tile.
        m_tiles[i].salt = 1;
        // Chains the new slots in ascending order and hangs the old free list behind the last one.
        // Growing from 4 to 8 gives 4, 5, 6, 7 and then the old head, which is -1 when addTile
        // calls this.
        m_tiles[i].next = i + 1 < capacity ? i + 1 : m_nextFreeTile;
    }
    m_nextFreeTile = m_tileCapacity;
    m_tileCapacity = capacity;
    return true;
}

bool dtNavMesh::growLinks()
{
    // Works as growTiles does, so any dtLink pointer or reference held across this call may
    // dangle; indices stay good.
    int capacity;
    if (!GrowCapacity(m_linkCapacity, sizeof(dtLink), capacity))
        return false;
    dtLink* links = static_cast<dtLink*>(dtRealloc(m_links, static_cast<int>(capacity * sizeof(dtLink))));
    if (links == nullptr)
        return false;
    m_links = links;
    for (int i = m_linkCapacity; i < capacity; ++i)
    {
        memset(&m_links[i], 0, sizeof(dtLink));
        m_links[i].next = i + 1 < capacity ? i + 1 : m_nextFreeLink;
    }
    m_nextFreeLink = m_linkCapacity;
    m_linkCapacity = capacity;
    return true;
}

int dtNavMesh::allocLink()
{
    // Takes the head of the free list and grows the pool only when the list is empty. Apart from
    // next, the link still holds whatever its last user left, so the caller has to fill in every
    // field.
    if (m_nextFreeLink == -1 && !growLinks())
        return -1;
    const int index = m_nextFreeLink;
    m_nextFreeLink = m_links[index].next;
    m_links[index].next = -1;
    return index;
}

void dtNavMesh::freeLink(int index)
{
    // Reuses next for the free list. The link must already be out of its polygon's list, and a
    // caller walking that list must have read next beforehand.
    m_links[index].next = m_nextFreeLink;
    m_nextFreeLink = index;
}

// ---------------------------------------------------------------------------
// Tiles

const dtMeshTile* dtNavMesh::getTileAt(int surfaceID, int x, int y) const
{
    if (m_posLookup == nullptr)
        return nullptr;
    // One cell can hold several tiles with different surface ids, so the id is part of the match.
    // addTile refuses a second tile with the same id and cell, which makes the first hit the sole
    // one.
    for (int i = m_posLookup[cellHash(x, y)]; i != -1; i = m_tiles[i].next)
    {
        const dtMeshTile& tile = m_tiles[i];
        if (tile.header != nullptr && tile.surfaceID == surfaceID && tile.header->x == x && tile.header->y == y)
            return &tile;
    }
    return nullptr;
}

dtTileRef dtNavMesh::getTileRefAt(int surfaceID, int x, int y) const
{
    return getTileRef(getTileAt(surfaceID, x, y));
}

int dtNavMesh::getTilesAt(int x, int y, const dtMeshTile** tiles, int maxTiles) const
{
    int n = 0;
    if (m_posLookup == nullptr)
        return 0;
    // Collects the tiles of the cell whatever their surface, and stops quietly at maxTiles.
    for (int i = m_posLookup[cellHash(x, y)]; i != -1 && n < maxTiles; i = m_tiles[i].next)
    {
        const dtMeshTile& tile = m_tiles[i];
        if (tile.header != nullptr && tile.header->x == x && tile.header->y == y)
            tiles[n++] = &tile;
    }
    return n;
}

int dtNavMesh::getNeighbourTilesAt(int x, int y, int side, const dtMeshTile** tiles, int maxTiles) const
{
    int nx, ny;
    if (!NeighbourCell(x, y, side, nx, ny))
        return 0;
    return getTilesAt(nx, ny, tiles, maxTiles);
}

dtTileRef dtNavMesh::getTileRef(const dtMeshTile* tile) const
{
    if (tile == nullptr)
        return 0;
    // The index comes from pointer subtraction, so the tile must be an element of m_tiles and not
    // a copy. The polygon part is 0, which makes this the base reference of the tile.
    const unsigned int index = static_cast<unsigned int>(tile - m_tiles);
    return encodePolyId(tile->salt, index, 0);
}

const dtMeshTile* dtNavMesh::getTileByRef(dtTileRef ref) const
{
    if (ref == 0)
        return nullptr;
    const unsigned int index = decodePolyIdTile(ref);
    // The range test must come first, as it guards the array access. The salt test rejects
    // references to a removed tile, since removeTile changes the salt of its slot.
    if (index >= static_cast<unsigned int>(m_tileCapacity) || m_tiles[index].salt != decodePolyIdSalt(ref))
        return nullptr;
    return &m_tiles[index];
}

void dtNavMesh::unlinkFromChain(int slot)
{
    // Reads the cell from the header, so it has to run while the tile data is alive and before
    // next is reused for the free list.
    const dtMeshTile& tile = m_tiles[slot];
    // Points at the index that names the current tile, first in the bucket and then in the
    // previous tile's next, so removing the head needs no special case.
    int* head = &m_posLookup[cellHash(tile.header->x, tile.header->y)];
    while (*head != -1)
    {
        if (*head == slot)
        {
            *head = tile.next;
            return;
        }
        head = &m_tiles[*head].next;
    }
}

void dtNavMesh::connectIntLinks(dtMeshTile* tile, bool& failed)
{
    const dtPolyRef base = getPolyRefBase(tile);
    for (int i = 0; i < tile->header->polyCount && !failed; ++i)
    {
        const dtPoly& poly = tile->polys[i];
        // Each link is pushed at the front of the list, so going through the edges backwards
        // leaves them in ascending order: pushing 2, 1, 0 gives 0, 1, 2.
        for (int j = poly.vertCount - 1; j >= 0; --j)
        {
            // Neighbours inside the tile are stored plus one, with 0 for no neighbour: a value of
            // 5 means polygon 4. Values with DT_EXT_LINK set are tile borders and are left to
            // connectExtLinks.
            const uint16_t nei = poly.edgeNeighbours[j];
            // A polygon named as its own neighbour (only a damaged tile does
            // that) would hand walks and rays back to where they stand.
            if (nei == 0 || (nei & DT_EXT_LINK) != 0 || nei - 1 == i)
                continue;
            const int index = allocLink();
            if (index == -1)
            {
                failed = true;
                return;
            }
            // The reference may be taken only after allocLink, which can move the whole pool.
            dtLink& link = m_links[index];
            link.ref = base | static_cast<dtPolyRef>(nei - 1);
            link.edge = static_cast<uint8_t>(j);
            link.side = DT_LINK_INTERNAL_SIDE;
            link.bmin = link.bmax = 0;
            link.next = tile->linkHeads[i];
            tile->linkHeads[i] = index;
        }
    }
}

// Takes the tile in place: the pointers set below lead into `data`, which is not copied and must
// outlive the tile. On any failure the buffer remains the caller's, even with DT_TILE_FREE_DATA
// set, since no failure path frees it.
dtStatus dtNavMesh::addTile(unsigned char* data, int dataSize, int flags, int surfaceID, dtTileRef* result)
{
    // The size is checked before the header is read, and the 4-byte alignment is needed because
    // floats and 32-bit integers are read straight from the buffer.
    if (data == nullptr || dataSize < static_cast<int>(sizeof(dtTileHeader)) || (reinterpret_cast<uintptr_t>(data) & 3) != 0 ||
        m_posLookup == nullptr)
        return DT_FAILURE;
    dtTileHeader* header = reinterpret_cast<dtTileHeader*>(data);
    if (header->magic != DT_NAVMESH_MAGIC)
        return DT_FAILURE | DT_WRONG_MAGIC;
    if (header->version != DT_NAVMESH_VERSION)
        return DT_FAILURE | DT_WRONG_VERSION;
    if (getTileAt(surfaceID, header->x, header->y) != nullptr)
        return DT_FAILURE;
    // Must precede the pointer setup below, which takes the counts in the header at face value.
    if (dtValidateTileData(data, dataSize) != DT_SUCCESS)
        return DT_FAILURE;
    // Growing may move m_tiles, so it happens before a tile pointer is taken. Doing all the plain
    // allocations before the slot leaves its free list also means a failure up to here has nothing
    // to undo.
    if (m_nextFreeTile == -1 && !growTiles())
        return DT_FAILURE | DT_OUT_OF_MEMORY;

    const int polyCount = header->polyCount;
    // A tile without polygons still asks for one element, since a null result is read as out of
    // memory.
    int32_t* linkHeads = static_cast<int32_t*>(dtAlloc(static_cast<int>(sizeof(int32_t) * (polyCount > 0 ? polyCount : 1))));
    if (linkHeads == nullptr)
        return DT_FAILURE | DT_OUT_OF_MEMORY;
    for (int i = 0; i < polyCount; ++i)
        linkHeads[i] = -1;

    const int slot = m_nextFreeTile;
    dtMeshTile* tile = &m_tiles[slot];
    // The same next field serves the free list and the bucket chain, so the free list head has to
    // move on before next is overwritten.
    m_nextFreeTile = tile->next;
    const int cell = cellHash(header->x, header->y);
    tile->next = m_posLookup[cell];
    m_posLookup[cell] = slot;

    // The sections follow the header without gaps, in this order, with the strides written below.
    // With 4 vertices and 2 polygons, the polygons start 48 bytes after the header and the detail
    // meshes at 48 + 64 = 112.
    unsigned char* p = data + sizeof(dtTileHeader);
    tile->surfaceID = surfaceID;
    tile->header = header;
    tile->linkHeads = linkHeads;
    tile->verts = reinterpret_cast<float*>(p);
    p += 12 * static_cast<size_t>(header->vertCount);
    tile->polys = reinterpret_cast<dtPoly*>(p);
    tile->polyCount = header->polyCount;
    p += 32 * static_cast<size_t>(header->polyCount);
    tile->detailMeshes = reinterpret_cast<dtDetailMesh*>(p);
    p += 12 * static_cast<size_t>(header->detailMeshCount);
    tile->detailVerts = reinterpret_cast<float*>(p);
    p += 12 * static_cast<size_t>(header->detailVertCount);
    tile->detailTris = reinterpret_cast<uint16_t*>(p);
    p += 8 * static_cast<size_t>(header->detailTriCount);
    // Null when the tile has no tree, in which case QueryTile tests the polygons one by one.
    tile->bvTree = header->bvNodeCount > 0 ? reinterpret_cast<dtBoundsNode*>(p) : nullptr;
    tile->data = data;
    tile->dataSize = dataSize;
    tile->flags = flags;

    // Links come in pairs: when one cannot be allocated the whole tile goes back
    // out, since a half-linked tile would leave dangling links at removal.
    bool failed = false;
    connectIntLinks(tile, failed);
    for (int side = 0; side < 8 && !failed; ++side)
    {
        const dtMeshTile* neighbours[DT_MAX_TILES_PER_CELL];
        const int count = getNeighbourTilesAt(header->x, header->y, side, neighbours, DT_MAX_TILES_PER_CELL);
        for (int k = 0; k < count && !failed; ++k)
        {
            // Goes through the index to get a writable tile from the const pointer. The tile pool
            // does not grow in this loop, so both pointers stay good.
            dtMeshTile* neighbour = &m_tiles[neighbours[k] - m_tiles];
            connectExtLinks(tile, neighbour, side, failed);
            // The neighbour sees the shared border from the opposite side: side 2 here is side 6
            // there.
            if (!failed)
                connectExtLinks(neighbour, tile, (side + 4) & 7, failed);
        }
    }
    if (!failed && !connectOffMeshConnectionsToTile(tile))
        failed = true;
    if (failed)
    {
        // Both calls read tile->header, so they must come before the memset.
        unlinkTileLinks(tile);
        unlinkFromChain(slot);
        dtFree(tile->linkHeads);
        // The salt outlives the memset so the slot remains usable. It need not change, because no
        // reference to this tile was returned.
        const unsigned int salt = tile->salt;
        memset(tile, 0, sizeof(dtMeshTile));
        tile->salt = salt;
        tile->next = m_nextFreeTile;
        m_nextFreeTile = slot;
        return DT_FAILURE | DT_OUT_OF_MEMORY;
    }

    if (result != nullptr)
        *result = getTileRef(tile);
    ++m_tileCount;
    // The range grows here and removeTile does not shrink it, so it may be wider than the tiles
    // present. That costs queryPolygons some empty cells but hides no tile.
    m_minTileX = dtMin(m_minTileX, static_cast<int>(header->x));
    m_minTileY = dtMin(m_minTileY, static_cast<int>(header->y));
    m_maxTileX = dtMax(m_maxTileX, static_cast<int>(header->x));
    m_maxTileY = dtMax(m_maxTileY, static_cast<int>(header->y));
    return DT_SUCCESS;
}

// Removes every link of the tile's polygons together with the link pointing
// back, and detaches off-mesh end points that were attached to this tile.
void dtNavMesh::unlinkTileLinks(dtMeshTile* tile)
{
    const dtPolyRef base = getPolyRefBase(tile);
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        int index = tile->linkHeads[i];
        while (index != -1)
        {
            // Read before freeLink, which overwrites next with the free list.
            const int next = m_links[index].next;
            // Links between this tile's own polygons are all freed by this
            // loop; removing their mirror here as well would free a link of a
            // list being walked a second time.
            const dtPolyRef target = m_links[index].ref;
            if (isOffMeshRef(target) || decodePolyIdTile(target) != static_cast<unsigned int>(tile - m_tiles))
                removeLinkBetween(target, base | static_cast<dtPolyRef>(i));
            freeLink(index);
            index = next;
        }
        tile->linkHeads[i] = -1;
    }
    // Border matching is not always symmetric (a polygon keeps at most four
    // links per edge), so neighbours may hold links into this tile that have
    // no mirror here: clear those as well.
    const unsigned int slot = static_cast<unsigned int>(tile - m_tiles);
    for (int side = 0; side < 8; ++side)
    {
        const dtMeshTile* neighbours[DT_MAX_TILES_PER_CELL];
        const int count = getNeighbourTilesAt(tile->header->x, tile->header->y, side, neighbours, DT_MAX_TILES_PER_CELL);
        for (int k = 0; k < count; ++k)
            removeLinksInto(&m_tiles[neighbours[k] - m_tiles], slot);
    }
    // One-way connections link to a polygon without a link back.
    for (int c = m_firstOffMesh; c != -1; c = m_offMesh[c].next)
    {
        dtOffMeshConnection& con = m_offMesh[c];
        int* prev = &con.firstLink;
        while (*prev != -1)
        {
            dtLink& link = m_links[*prev];
            if (!isOffMeshRef(link.ref) && decodePolyIdTile(link.ref) == slot)
            {
                const int index = *prev;
                // The low bit of the edge says which of the connection's two end points the link
                // serves. It is read before the link goes back to the pool.
                con.endPoints[link.edge & 1].attached = 0;
                *prev = link.next;
                freeLink(index);
                // prev stays put, because the index it points at already names the following link;
                // advancing would skip that one.
                continue;
            }
            prev = &link.next;
        }
    }
}

void dtNavMesh::removeLinksInto(dtMeshTile* from, unsigned int slot)
{
    // The tile being removed is passed over because unlinkTileLinks is dealing with its lists
    // itself.
    if (from->header == nullptr || static_cast<unsigned int>(from - m_tiles) == slot)
        return;
    for (int i = 0; i < from->header->polyCount; ++i)
    {
        int* prev = &from->linkHeads[i];
        while (*prev != -1)
        {
            dtLink& link = m_links[*prev];
            if (!isOffMeshRef(link.ref) && decodePolyIdTile(link.ref) == slot)
            {
                const int index = *prev;
                *prev = link.next;
                freeLink(index);
                continue;
            }
            prev = &link.next;
        }
    }
}

// If the tile owns its data, the buffer is freed and the outputs become null and 0. Otherwise the
// buffer is handed back through `data`, and a caller that passes null there must already know the
// pointer. A stale reference fails on its salt.
dtStatus dtNavMesh::removeTile(dtTileRef ref, unsigned char** data, int* dataSize)
{
    if (ref == 0 || isOffMeshRef(ref))
        return DT_FAILURE | DT_INVALID_PARAM;
    const unsigned int slot = decodePolyIdTile(ref);
    if (slot >= static_cast<unsigned int>(m_tileCapacity) || m_tiles[slot].salt != decodePolyIdSalt(ref) ||
        m_tiles[slot].header == nullptr)
        return DT_FAILURE | DT_INVALID_PARAM;
    dtMeshTile* tile = &m_tiles[slot];
    // These three steps need the header, which lies inside the tile data, so they must all finish
    // before that data is freed.
    unlinkFromChain(static_cast<int>(slot));
    unlinkTileLinks(tile);
    unconnectOffMeshConnectionsToTile(tile);

    if (tile->flags & DT_TILE_FREE_DATA)
    {
        dtFree(tile->data);
        if (data != nullptr)
            *data = nullptr;
        if (dataSize != nullptr)
            *dataSize = 0;
    }
    else
    {
        if (data != nullptr)
            *data = tile->data;
        if (dataSize != nullptr)
            *dataSize = tile->dataSize;
    }
    dtFree(tile->linkHeads);
    // The new salt makes every reference to the removed tile fail. Salts are 16 bits wide: after
    // 65535 the sum masks to 0, which is replaced by 1.
    unsigned int salt = (tile->salt + 1) & 0xffff;
    if (salt == 0)
        salt = 1;
    const int32_t surface = tile->surfaceID;
    memset(tile, 0, sizeof(dtMeshTile));
    tile->surfaceID = surface;
    tile->salt = salt;
    tile->next = m_nextFreeTile;
    m_nextFreeTile = static_cast<int>(slot);
    --m_tileCount;
    return DT_SUCCESS;
}

// ---------------------------------------------------------------------------
// References

bool dtNavMesh::isValidPolyRef(dtPolyRef ref) const
{
    // A ground reference holds if its slot exists, its salt is current, the slot is in use and the
    // polygon index is in range. The slot test comes before the array access.
    if (ref == 0)
        return false;
    const unsigned int kind = decodePolyIdType(ref);
    if (kind == DT_POLYTYPE_OFFMESH_CONNECTION)
        return offMeshByRef(ref) != nullptr;
    if (kind != DT_POLYTYPE_GROUND)
        return false;
    const unsigned int slot = decodePolyIdTile(ref);
    if (slot >= static_cast<unsigned int>(m_tileCapacity))
        return false;
    const dtMeshTile& tile = m_tiles[slot];
    return tile.salt == decodePolyIdSalt(ref) && tile.header != nullptr &&
           decodePolyIdPoly(ref) < static_cast<unsigned int>(tile.header->polyCount);
}

dtStatus dtNavMesh::getTileAndPolyByRef(dtPolyRef ref, const dtMeshTile** tile, const dtPoly** poly) const
{
    if (ref == 0)
        return DT_FAILURE;
    // Off-mesh connections have no tile or polygon, so success can come with two null outputs,
    // which callers must expect. The connection itself is not checked here. On failure the outputs
    // are left untouched.
    if (isOffMeshRef(ref))
    {
        *tile = nullptr;
        *poly = nullptr;
        return DT_SUCCESS;
    }
    if (!isValidPolyRef(ref))
        return DT_FAILURE | DT_INVALID_PARAM;
    const dtMeshTile* t = &m_tiles[decodePolyIdTile(ref)];
    *tile = t;
    *poly = &t->polys[decodePolyIdPoly(ref)];
    return DT_SUCCESS;
}

void dtNavMesh::getTileAndPolyByRefUnsafe(dtPolyRef ref, const dtMeshTile** tile, const dtPoly** poly) const
{
    // Does no range or salt check, so the caller must hold a reference already known to be valid;
    // a stale one would index whatever now sits in the slot.
    if (isOffMeshRef(ref))
    {
        *tile = nullptr;
        *poly = nullptr;
        return;
    }
    const dtMeshTile* t = &m_tiles[decodePolyIdTile(ref)];
    *tile = t;
    *poly = &t->polys[decodePolyIdPoly(ref)];
}

void dtNavMesh::getPolyFlagsAndArea(dtPolyRef ref, unsigned int* flags, unsigned char* area) const
{
    // The outputs are cleared first, so an invalid reference reads as flags 0 and area 0.
    // getPolyFlags and getPolyArea rely on this, as they pass uninitialised locals. Either pointer
    // may be null.
    if (flags != nullptr)
        *flags = 0;
    if (area != nullptr)
        *area = 0;
    if (!isValidPolyRef(ref))
        return;
    if (isOffMeshRef(ref))
    {
        const dtOffMeshConnection* con = offMeshByRef(ref);
        if (flags != nullptr)
            *flags = con->flags;
        if (area != nullptr)
            *area = con->area;
        return;
    }
    const dtPoly& poly = m_tiles[decodePolyIdTile(ref)].polys[decodePolyIdPoly(ref)];
    if (flags != nullptr)
        *flags = poly.flags;
    if (area != nullptr)
        *area = poly.area;
}

unsigned int dtNavMesh::getPolyFlags(dtPolyRef ref) const
{
    unsigned int flags;
    getPolyFlagsAndArea(ref, &flags, nullptr);
    return flags;
}

unsigned char dtNavMesh::getPolyArea(dtPolyRef ref) const
{
    unsigned char area;
    getPolyFlagsAndArea(ref, nullptr, &area);
    return area;
}

// Returns the address of the list head and not its value, so removeLinkBetween can unlink the
// first link like any other. The address leads into storage that can be freed or moved and should
// not be kept.
int* dtNavMesh::linkHeadOf(dtPolyRef ref)
{
    if (!isValidPolyRef(ref))
        return nullptr;
    if (isOffMeshRef(ref))
        return &m_offMesh[decodePolyIdPoly(ref)].firstLink;
    return &m_tiles[decodePolyIdTile(ref)].linkHeads[decodePolyIdPoly(ref)];
}

const dtLink* dtNavMesh::getFirstLink(dtPolyRef ref) const
{
    // The cast only lets a const method share linkHeadOf; the head is read and not changed.
    int* head = const_cast<dtNavMesh*>(this)->linkHeadOf(ref);
    return head != nullptr ? getLink(*head) : nullptr;
}

// Returns the corner count, or 0 for an off-mesh or invalid reference. `verts` needs three floats
// per corner, and `neighbours`, which may be null, needs neighboursPerEdge entries per edge.
int dtNavMesh::getPolyGeometry(dtPolyRef ref, float* verts, dtPolyRef* neighbours, int neighboursPerEdge) const
{
    if (isOffMeshRef(ref) || !isValidPolyRef(ref))
        return 0;
    const dtMeshTile& tile = m_tiles[decodePolyIdTile(ref)];
    const dtPoly& poly = tile.polys[decodePolyIdPoly(ref)];
    const int nv = poly.vertCount;
    for (int i = 0; i < nv; ++i)
        dtVcopy(&verts[i * 3], &tile.verts[poly.verts[i] * 3]);
    if (neighbours != nullptr)
    {
        for (int i = 0; i < nv * neighboursPerEdge; ++i)
            neighbours[i] = 0;
        for (int index = tile.linkHeads[decodePolyIdPoly(ref)]; index != -1; index = m_links[index].next)
        {
            const dtLink& link = m_links[index];
            if (isOffMeshRef(link.ref) || link.edge >= nv)
                continue;
            // Each edge has its own row: with 4 entries per edge, edge 2 owns entries 8 to 11.
            // Zero marks an unused entry, since it is no valid reference, and links beyond a full
            // row are dropped.
            dtPolyRef* row = &neighbours[link.edge * neighboursPerEdge];
            for (int k = 0; k < neighboursPerEdge; ++k)
            {
                if (row[k] == 0)
                {
                    row[k] = link.ref;
                    break;
                }
            }
        }
    }
    return nv;
}

// Removes the first link of `from` that reaches `to`; a connection's end point
// named by that link becomes unattached.
void dtNavMesh::removeLinkBetween(dtPolyRef from, dtPolyRef to)
{
    int* prev = linkHeadOf(from);
    if (prev == nullptr)
        return;
    while (*prev != -1)
    {
        dtLink& link = m_links[*prev];
        if (link.ref == to)
        {
            // The index is copied because the next assignment overwrites *prev, and freeLink still
            // needs it.
            const int index = *prev;
            if (isOffMeshRef(from))
                m_offMesh[decodePolyIdPoly(from)].endPoints[link.edge & 1].attached = 0;
            *prev = link.next;
            freeLink(index);
            return;
        }
        prev = &link.next;
    }
}

// ---------------------------------------------------------------------------
// Box search

void dtNavMesh::closestPointOnPolyInTile(const dtMeshTile* tile, const dtPoly* poly, const float* pos, float* closest) const
{
    // Detail meshes run parallel to the polygons, so the position of `poly` within tile->polys
    // selects its mesh; a copy of the polygon would not work.
    const int ip = static_cast<int>(poly - tile->polys);
    const dtDetailMesh& dm = tile->detailMeshes[ip];
    float best = 3.4028235e38f;
    bool found = false;
    for (int j = 0; j < dm.triCount; ++j)
    {
        // Triangles take four 16-bit values each, of which three are corner indices. An index
        // below vertCount names a polygon corner, a higher one a detail vertex: with 5 corners,
        // index 7 means detail vertex firstDetailVert + 2.
        const uint16_t* t = &tile->detailTris[(dm.firstDetailTri + j) * 4];
        const float* v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = t[k] < poly->vertCount ? &tile->verts[poly->verts[t[k]] * 3]
                                          : &tile->detailVerts[(dm.firstDetailVert + (t[k] - poly->vertCount)) * 3];
        float pt[3];
        dtClosestPtPointTriangle(pt, pos, v[0], v[1], v[2]);
        const float d = dtVdistSqr(pos, pt);
        // The first triangle is accepted whatever its distance, so `closest` is set whenever there
        // is a triangle. With none, the position itself is returned.
        if (!found || d < best)
        {
            dtVcopy(closest, pt);
            best = d;
            found = true;
        }
    }
    if (!found)
        dtVcopy(closest, pos);
}

namespace
{
// Float to a quantised tree coordinate without overflowing the conversion.
int Quantise(float v)
{
    // Written as a negated test so that NaN gives 0 along with negative values.
    if (!(v > 0.0f))
        return 0;
    return v > 65535.0f ? 65535 : static_cast<int>(v);
}

// Keeps the closest polygon over all batches and tiles of one query. Distances are squared, and on
// a tie the polygon seen first stays. The centre is held by pointer and must outlive the query.
class NearestPolyCallback : public dtQueryCallback
{
public:
    NearestPolyCallback(const dtNavMesh& mesh, const float* center) : m_mesh(mesh), m_center(center) {}
    void processPolygons(const dtMeshTile* tile, const dtPolyRef* refs, const dtPoly** polys, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            float closest[3];
            m_mesh.closestPointOnPolyInTile(tile, polys[i], m_center, closest);
            const float d = dtVdistSqr(m_center, closest);
            // A zero reference means nothing was found yet, so the starting distance of 0 is not
            // compared against.
            if (m_ref == 0 || d < m_distance)
            {
                m_ref = refs[i];
                m_distance = d;
                dtVcopy(m_point, closest);
            }
        }
    }
    const dtNavMesh& m_mesh;
    const float* m_center;
    dtPolyRef m_ref = 0;
    float m_distance = 0.0f;
    float m_point[3] = {0.0f, 0.0f, 0.0f};
};

// Reports the polygons whose bounds overlap the box, in batches of up to 32, so a callback can run
// several times for one tile and must accumulate its result. The test is on bounds, so a reported
// polygon need not touch the box itself.
void QueryTile(const dtNavMesh& mesh, const dtMeshTile* tile, const float* qmin, const float* qmax, dtQueryCallback* callback)
{
    const int kBatch = 32;
    dtPolyRef refs[kBatch];
    const dtPoly* polys[kBatch];
    int n = 0;
    const dtPolyRef base = mesh.getPolyRefBase(tile);
    auto add = [&](int index) {
        refs[n] = base | static_cast<dtPolyRef>(index);
        polys[n] = &tile->polys[index];
        if (++n == kBatch)
        {
            callback->processPolygons(tile, refs, polys, n);
            n = 0;
        }
    };
    const dtTileHeader& h = *tile->header;
    if (tile->bvTree != nullptr)
    {
        const float qfac = h.treeQuantFactor;
        unsigned short bmin[3], bmax[3];
        for (int i = 0; i < 3; ++i)
        {
            // Clamping to the tile bounds keeps the offset within the range the tree was quantised
            // for.
            const float lo = dtClamp(qmin[i], h.bmin[i], h.bmax[i]) - h.bmin[i];
            const float hi = dtClamp(qmax[i], h.bmin[i], h.bmax[i]) - h.bmin[i];
            // The minimum is rounded down to even and the maximum up to odd, so rounding widens
            // the box and loses no overlap. With a factor of 10, a low offset of 0.57 gives 5 and
            // then 4, and a high offset of 1.13 gives 12 and then 13.
            bmin[i] = static_cast<unsigned short>(Quantise(qfac * lo) & 0xfffe);
            bmax[i] = static_cast<unsigned short>(dtMin(Quantise(qfac * hi + 1.0f) | 1, 0xffff));
        }
        const dtBoundsNode* node = tile->bvTree;
        const dtBoundsNode* end = tile->bvTree + h.bvNodeCount;
        while (node < end)
        {
            const bool overlap = dtOverlapQuantBounds(bmin, bmax, node->bmin, node->bmax);
            // Nodes are stored with each parent before its subtree. A leaf holds a polygon index;
            // an inner node holds minus the number of nodes to jump, so a missed node with -5
            // moves on by 5. Inner values are below zero, so each step advances.
            const bool leaf = node->i >= 0;
            if (leaf && overlap)
                add(node->i);
            if (overlap || leaf)
                ++node;
            else
                node += -node->i;
        }
    }
    else
    {
        for (int i = 0; i < h.polyCount; ++i)
        {
            const dtPoly& poly = tile->polys[i];
            float bmin[3], bmax[3];
            // The bounds come from the polygon corners alone; detail vertices are not considered.
            dtVcopy(bmin, &tile->verts[poly.verts[0] * 3]);
            dtVcopy(bmax, bmin);
            for (int k = 1; k < poly.vertCount; ++k)
            {
                dtVmin(bmin, &tile->verts[poly.verts[k] * 3]);
                dtVmax(bmax, &tile->verts[poly.verts[k] * 3]);
            }
            if (dtOverlapBounds(qmin, qmax, bmin, bmax))
                add(i);
        }
    }
    // Hands over the last, partly filled batch; a full one was already sent by `add`.
    if (n > 0)
        callback->processPolygons(tile, refs, polys, n);
}
}  // namespace

dtStatus dtNavMesh::queryPolygons(const float* center, const float* extents, dtQueryCallback* callback) const
{
    float qmin[3], qmax[3];
    dtVsub(qmin, center, extents);
    dtVadd(qmax, center, extents);
    int minx, miny, maxx, maxy;
    // Turns the box into a range of cells and trims it to the range tiles have occupied. An empty
    // mesh leaves the range inverted and ends the query. Finding nothing still counts as success,
    // so results are known through the callback.
    calcTileLoc(qmin, &minx, &miny);
    calcTileLoc(qmax, &maxx, &maxy);
    minx = dtMax(minx, m_minTileX);
    miny = dtMax(miny, m_minTileY);
    maxx = dtMin(maxx, m_maxTileX);
    maxy = dtMin(maxy, m_maxTileY);
    if (minx > maxx || miny > maxy)
        return DT_SUCCESS;
    // A box over more cells than there are tiles visits the tiles instead, so
    // tiles far apart on the grid do not make the walk over cells unbounded.
    const int64_t cells = (static_cast<int64_t>(maxx) - minx + 1) * (static_cast<int64_t>(maxy) - miny + 1);
    // A range of 1000 by 1000 cells over 16 slots scans the 16 slots. The count is 64-bit because
    // each axis can span about 2 to the power 25 cells, whose product would not fit an int.
    if (cells > static_cast<int64_t>(m_tileCapacity))
    {
        for (int i = 0; i < m_tileCapacity; ++i)
        {
            const dtMeshTile* tile = &m_tiles[i];
            if (tile->header != nullptr && tile->header->x >= minx && tile->header->x <= maxx &&
                tile->header->y >= miny && tile->header->y <= maxy)
                QueryTile(*this, tile, qmin, qmax, callback);
        }
        return DT_SUCCESS;
    }
    for (int64_t y = miny; y <= maxy; ++y)
    {
        for (int64_t x = minx; x <= maxx; ++x)
        {
            const dtMeshTile* tiles[DT_MAX_TILES_PER_CELL];
            const int count = getTilesAt(static_cast<int>(x), static_cast<int>(y), tiles, DT_MAX_TILES_PER_CELL);
            for (int k = 0; k < count; ++k)
                QueryTile(*this, tiles[k], qmin, qmax, callback);
        }
    }
    return DT_SUCCESS;
}

// Returns 0 when no polygon was found, and then nearestPt is set to the origin, so test the
// reference before using the point.
dtPolyRef dtNavMesh::findNearestPoly(const float* center, const float* extents, float* nearestPt) const
{
    NearestPolyCallback callback(*this, center);
    queryPolygons(center, extents, &callback);
    if (nearestPt != nullptr)
        dtVcopy(nearestPt, callback.m_point);
    return callback.m_ref;
}
}  // namespace Nav
