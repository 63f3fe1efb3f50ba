// The tile blob's layout checks and its byte-order conversion.
#include <cmath>
#include <cstring>

#include "Runtime/AI/Detour/DetourNavMesh.h"

namespace Nav
{
namespace
{
void Swap16(void* p)
{
    unsigned char* b = static_cast<unsigned char*>(p);
    const unsigned char t = b[0];
    b[0] = b[1];
    b[1] = t;
}

// Exchanges bytes 0 with 3 and 1 with 2, so a second call restores the value. Working on bytes
// means the address needs no alignment.
void Swap32(void* p)
{
    unsigned char* b = static_cast<unsigned char*>(p);
    unsigned char t = b[0];
    b[0] = b[3];
    b[3] = t;
    t = b[1];
    b[1] = b[2];
    b[2] = t;
}

// Copies through memcpy because the blob may start at an address where a direct 32-bit load is not
// allowed.
uint32_t Read32(const unsigned char* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// What a native read yields when the header is in the opposite byte order: 0x10000000 is 16 with
// its bytes reversed. This pair has to change together with the native constants.
const uint32_t kSwappedMagic = 0x56414E44u;
const uint32_t kSwappedVersion = 0x10000000u;

// Pointers into the caller's blob; they own nothing and last only as long as it does.
struct TileArrays
{
    float* verts;
    dtPoly* polys;
    dtDetailMesh* detailMeshes;
    float* detailVerts;
    uint16_t* detailTris;
    dtBoundsNode* bvTree;
};

// The arrays lie back to back after the header, so each start depends on all counts before it.
// Order and strides must match dtNavMeshDataSize and dtNavMeshDataSwapEndian. Counts must already
// be known non-negative, since a negative one would turn into a huge size_t.
TileArrays LocateArrays(unsigned char* data, const dtTileHeader& h)
{
    TileArrays a;
    unsigned char* p = data + sizeof(dtTileHeader);
    a.verts = reinterpret_cast<float*>(p);
    p += 12 * static_cast<size_t>(h.vertCount);
    a.polys = reinterpret_cast<dtPoly*>(p);
    p += 32 * static_cast<size_t>(h.polyCount);
    a.detailMeshes = reinterpret_cast<dtDetailMesh*>(p);
    p += 12 * static_cast<size_t>(h.detailMeshCount);
    a.detailVerts = reinterpret_cast<float*>(p);
    p += 12 * static_cast<size_t>(h.detailVertCount);
    a.detailTris = reinterpret_cast<uint16_t*>(p);
    p += 8 * static_cast<size_t>(h.detailTriCount);
    a.bvTree = reinterpret_cast<dtBoundsNode*>(p);
    return a;
}
}  // namespace

// Sums in 64 bits so that large counts cannot wrap into a plausible size. The -1 for a negative
// count never equals a real blob size, so callers need just one comparison.
int64_t dtNavMeshDataSize(const dtTileHeader& h)
{
    if (h.polyCount < 0 || h.vertCount < 0 || h.detailMeshCount < 0 || h.detailVertCount < 0 || h.detailTriCount < 0 ||
        h.bvNodeCount < 0)
        return -1;
    return static_cast<int64_t>(sizeof(dtTileHeader)) + 12 * static_cast<int64_t>(h.vertCount) + 32 * static_cast<int64_t>(h.polyCount) +
           12 * static_cast<int64_t>(h.detailMeshCount) + 12 * static_cast<int64_t>(h.detailVertCount) +
           8 * static_cast<int64_t>(h.detailTriCount) + 16 * static_cast<int64_t>(h.bvNodeCount);
}

// Converts in either direction and leaves the data untouched on false. It needs 72 readable and
// writable bytes, 18 words of 4. For a foreign blob call this before dtNavMeshDataSwapEndian; to
// produce a foreign blob call it afterwards, because the body swap reads its counts from a native
// header.
bool dtNavMeshHeaderSwapEndian(unsigned char* data)
{
    const uint32_t magic = Read32(data);
    const uint32_t version = Read32(data + 4);
    const bool native = magic == DT_NAVMESH_MAGIC && version == static_cast<uint32_t>(DT_NAVMESH_VERSION);
    const bool swapped = magic == kSwappedMagic && version == kSwappedVersion;
    if (!native && !swapped)
        return false;
    for (int i = 0; i < 18; ++i)
        Swap32(data + 4 * i);
    return true;
}

bool dtNavMeshDataSwapEndian(unsigned char* data, int dataSize)
{
    dtTileHeader h;
    if (dataSize < static_cast<int>(sizeof(dtTileHeader)))
        return false;
    memcpy(&h, data, sizeof(h));
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION)
        return false;
    if (dtNavMeshDataSize(h) != dataSize)
        return false;
    // Element by element through byte pointers: the blob need not be aligned here.
    unsigned char* p = data + sizeof(dtTileHeader);
    for (int i = 0; i < h.vertCount * 3; ++i, p += 4)
        Swap32(p);
    // Bytes 0 to 23 hold twelve 16-bit values and bytes 24 to 27 one 32-bit value; the last four
    // bytes keep their order.
    for (int i = 0; i < h.polyCount; ++i, p += 32)
    {
        for (int k = 0; k < 12; ++k)
            Swap16(p + 2 * k);
        Swap32(p + 24);
    }
    for (int i = 0; i < h.detailMeshCount; ++i, p += 12)
    {
        Swap32(p);
        Swap32(p + 4);
        Swap16(p + 8);
        Swap16(p + 10);
    }
    for (int i = 0; i < h.detailVertCount * 3; ++i, p += 4)
        Swap32(p);
    for (int i = 0; i < h.detailTriCount * 4; ++i, p += 2)
        Swap16(p);
    for (int i = 0; i < h.bvNodeCount; ++i, p += 16)
    {
        for (int k = 0; k < 6; ++k)
            Swap16(p + 2 * k);
        Swap32(p + 12);
    }
    return true;
}

// Queries read these arrays without checks, so everything they index is checked
// once here: stored data may be hostile.
dtStatus dtValidateTileData(const unsigned char* data, int dataSize)
{
    // The arrays are later read in place as floats and 32-bit integers, hence the 4-byte
    // alignment.
    if (data == nullptr || dataSize < static_cast<int>(sizeof(dtTileHeader)) || (reinterpret_cast<uintptr_t>(data) & 3) != 0)
        return DT_FAILURE;
    const dtTileHeader& h = *reinterpret_cast<const dtTileHeader*>(data);
    if (dtNavMeshDataSize(h) != dataSize)
        return DT_FAILURE;
    // Polygon indices live in 16 bits of a reference.
    if (h.polyCount > 0x10000 || h.detailMeshCount != h.polyCount)
        return DT_FAILURE;
    for (int i = 0; i < 3; ++i)
    {
        if (!std::isfinite(h.bmin[i]) || !std::isfinite(h.bmax[i]) || h.bmin[i] > h.bmax[i])
            return DT_FAILURE;
    }
    // Written as a negated >= so that NaN, which fails every comparison, is rejected too.
    if (h.bvNodeCount > 0 && !(h.treeQuantFactor >= 0.0f && std::isfinite(h.treeQuantFactor)))
        return DT_FAILURE;
    const TileArrays a = LocateArrays(const_cast<unsigned char*>(data), h);
    for (int i = 0; i < h.polyCount; ++i)
    {
        const dtPoly& poly = a.polys[i];
        // The corner count is checked first because it bounds the loop over the fixed-size verts
        // and edgeNeighbours.
        if (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON || poly.area >= DT_MAX_AREAS)
            return DT_FAILURE;
        for (int k = 0; k < poly.vertCount; ++k)
        {
            if (poly.verts[k] >= h.vertCount)
                return DT_FAILURE;
            const uint16_t nei = poly.edgeNeighbours[k];
            // An external edge carries a value from 0 to 7 in its low 15 bits. Otherwise polyCount
            // itself is allowed: with 10 polygons, 10 passes and 11 fails.
            if ((nei & DT_EXT_LINK) != 0 ? (nei & 0x7fff) > 7 : nei > h.polyCount)
                return DT_FAILURE;
        }
        const dtDetailMesh& dm = a.detailMeshes[i];
        // Widened to 64 bits so that a huge first index plus the count cannot wrap below the
        // limit.
        if (dm.triCount == 0 || static_cast<int64_t>(dm.firstDetailVert) + dm.vertCount > h.detailVertCount ||
            static_cast<int64_t>(dm.firstDetailTri) + dm.triCount > h.detailTriCount)
            return DT_FAILURE;
        for (int t = 0; t < dm.triCount; ++t)
        {
            const uint16_t* tri = &a.detailTris[(dm.firstDetailTri + t) * 4];
            for (int k = 0; k < 3; ++k)
            {
                // Corner indices run over the polygon's own vertices and its detail vertices
                // together: with 4 and 2 of them, 0 to 5 are valid.
                if (tri[k] >= poly.vertCount + dm.vertCount)
                    return DT_FAILURE;
            }
        }
    }
    for (int i = 0; i < h.bvNodeCount; ++i)
    {
        const int64_t v = a.bvTree[i].i;
        // A non-negative value is a polygon index; a negative one is a forward jump that may land
        // just past the last node, but no further. With 10 nodes, node 7 may hold -3 (7 + 3 = 10)
        // but not -4.
        if (v >= 0 ? v >= h.polyCount : static_cast<int64_t>(i) - v > h.bvNodeCount)
            return DT_FAILURE;
    }
    return DT_SUCCESS;
}
}  // namespace Nav
