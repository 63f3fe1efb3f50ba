// Feeds tile blobs to the tiled mesh's reader beside a valid neighbour tile,
// and when one is taken runs every query over it, so whatever the reader lets
// through is read the way queries read it. The first input byte chooses
// whether the blob is byte-swapped first and where the neighbour lies.
// Seeds (valid blobs and their half-swapped, truncated and over-counted
// variants) go to VEZOD_FUZZ_SEED_DIR when it is set.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/AI/Detour/DetourAlloc.h"
#include "Runtime/AI/Detour/DetourNavMesh.h"
#include "Runtime/AI/Detour/DetourNavMeshQuery.h"
#include "Tools/NavMeshBake/NavMeshTileBuilder.h"

using namespace Nav;

namespace
{
// Sizes of zero or less become one byte, so a bad count neither yields the null malloc(0) may
// return nor wraps to a huge size_t.
void* Alloc(int size) { return malloc(static_cast<size_t>(size > 0 ? size : 1)); }
void* Realloc(void* p, int size) { return realloc(p, static_cast<size_t>(size > 0 ? size : 1)); }
void Free(void* p) { free(p); }

std::vector<unsigned char> Tile(int x, int cells, bool tree)
{
    NavBuild::GridTileSpec spec;
    spec.tileX = x;
    spec.cells = cells;
    spec.buildTree = tree;
    spec.height = [](float px, float pz) { return 0.05f * px + 0.02f * pz; };
    // The grid is cells by cells, so index cells + 1 is the second cell of the second row: 5 in a
    // grid of 4. With more than two cells a side that hole is interior, which gives the tile inner
    // walls.
    spec.holes.assign(cells * cells, false);
    if (cells > 2)
        spec.holes[cells + 1] = true;
    return NavBuild::WriteTileBlob(NavBuild::MakeGridTile(spec));
}

void WriteSeed(const char* folder, const char* name, unsigned char control, const std::vector<unsigned char>& blob)
{
    const std::string path = std::string(folder) + "/" + name;
    if (FILE* out = fopen(path.c_str(), "wb"))
    {
        fwrite(&control, 1, 1, out);
        fwrite(blob.data(), 1, blob.size(), out);
        fclose(out);
    }
}

// Runs on whatever tiles the mesh holds at the time, so it must cope with finding no polygon at
// either end. It makes its own query each time and frees it before returning, while the mesh is
// still alive.
void Exercise(dtNavMesh& nav)
{
    dtNavMeshQuery* query = dtAllocNavMeshQuery(&nav, 128);
    if (query == nullptr)
        return;
    dtQueryFilter filter;
    filter.areaCost[3] = -1.0f;
    const float ext[3] = {4, 4, 4};
    // The ends lie 13 units apart in x, so with two tiles side by side the path has to cross from
    // one to the other.
    float a[3] = {1, 0, 1}, b[3] = {14, 0, 6}, pa[3], pb[3];
    dtPolyRef ra = 0, rb = 0;
    query->findNearestPoly(a, ext, &filter, &ra, pa);
    query->findNearestPoly(b, ext, &filter, &rb, pb);
    dtPolyRef polys[64];
    int count = 0;
    query->queryPolygons(a, ext, &filter, polys, &count, 64);
    // A reference still 0 means no polygon was found near that end, and the queries below need a
    // real one to start from.
    if (ra != 0 && rb != 0)
    {
        dtStatus status = query->initSlicedFindPath(ra, rb, pa, pb, &filter);
        // At most 50 rounds of 8 steps, so 400 in all: links that form a loop in a malformed tile
        // cannot keep the run going. Finalizing follows even if the search is unfinished.
        for (int i = 0; i < 50 && dtStatusInProgress(status); ++i)
            status = query->updateSlicedFindPath(8, nullptr);
        int n = 0;
        query->finalizeSlicedFindPath(&n);
        dtPolyRef path[32];
        if (dtStatusSucceed(query->getPath(path, &n, 32)) && n > 0)
        {
            float corners[16 * 3];
            unsigned char flags[16];
            dtPolyRef refs[16];
            int nc = 0;
            query->findStraightPath(pa, pb, path, n, corners, flags, refs, &nc, 16);
        }
        dtRaycastResult hit;
        dtPolyRef visited[16];
        query->raycast(ra, pa, pb, &filter, &hit, visited, &count, 16);
        float result[3];
        query->moveAlongSurface(ra, pa, pb, &filter, result, visited, &count, 16);
        dtPolyRef parents[16];
        query->findLocalNeighbourhood(ra, pa, 5.0f, &filter, visited, parents, &count, 16);
        float segs[32 * 6];
        query->getPolyWallSegments(ra, &filter, segs, visited, &count, 16);
        float dist, hitPos[3], normal[3];
        query->findDistanceToWall(ra, pa, &filter, &dist, hitPos, normal, nullptr);
        float h;
        // pb was found on the other end's polygon, so this usually asks for a height at a point
        // outside ra.
        query->getPolyHeight(ra, pb, &h);
        query->closestPointOnPolyBoundary(rb, pa, result);
    }
    for (int i = 0; i < count; ++i)
    {
        float verts[18];
        dtPolyRef neis[24];
        nav.getPolyGeometry(polys[i], verts, neis, 4);
    }
    dtFreeNavMeshQuery(query);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    dtAllocSetCustom(&Alloc, &Free, &Alloc, &Free, &Realloc);
    if (const char* folder = getenv("VEZOD_FUZZ_SEED_DIR"))
    {
        // The control bytes place the neighbour beside each blob: 0 puts it in column 1 next to
        // this tile, and 2 puts it in column 0 next to the plain one.
        const std::vector<unsigned char> tree = Tile(0, 4, true);
        const std::vector<unsigned char> plain = Tile(1, 3, false);
        WriteSeed(folder, "seed-tree", 0, tree);
        WriteSeed(folder, "seed-plain", 2, plain);
        // Only the header is swapped and control 0 leaves it so, which means the reader meets
        // foreign counts over native data.
        std::vector<unsigned char> half = tree;
        dtNavMeshHeaderSwapEndian(half.data());
        WriteSeed(folder, "seed-half-swapped", 0, half);
        std::vector<unsigned char> swapped = tree;
        // Data before header here, because swapping the data needs native counts. Reading does the
        // reverse.
        dtNavMeshDataSwapEndian(swapped.data(), static_cast<int>(swapped.size()));
        dtNavMeshHeaderSwapEndian(swapped.data());
        WriteSeed(folder, "seed-other-order", 1, swapped);
        // Ten bytes short, so the header's counts promise more than the blob holds.
        WriteSeed(folder, "seed-truncated", 0, std::vector<unsigned char>(tree.begin(), tree.end() - 10));
        std::vector<unsigned char> over = tree;
        reinterpret_cast<dtTileHeader*>(over.data())->polyCount += 1000;
        WriteSeed(folder, "seed-over-counted", 0, over);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const unsigned char control = data[0];
    // The reader needs a 4-byte aligned blob; vectors are.
    std::vector<unsigned char> blob(data + 1, data + size);
    // The header swap touches the whole header, so the size is checked first. The data swap then
    // reads the counts just made native, and is left out if the header is refused.
    if ((control & 1) != 0 && blob.size() >= sizeof(dtTileHeader) && dtNavMeshHeaderSwapEndian(blob.data()))
        dtNavMeshDataSwapEndian(blob.data(), static_cast<int>(blob.size()));
    dtNavMesh* nav = dtAllocNavMesh();
    const dtNavMeshParams params = {8.0f, 2.0f, 0.5f, 0.4f, 0.2f};
    nav->init(&params);
    std::vector<unsigned char> neighbour = Tile((control & 2) != 0 ? 0 : 1, 4, (control & 4) == 0);
    // Added first, so that the tile under test is joined to one already in place.
    nav->addTile(neighbour.data(), static_cast<int>(neighbour.size()), 0, 1, nullptr);
    dtOffMeshConnectionParams link = {};
    link.startPos[0] = 7.5f;
    link.startPos[2] = 2.0f;
    link.endPos[0] = 9.0f;
    link.endPos[2] = 2.0f;
    link.costModifier = -1.0f;
    link.direction = control >> 7;
    link.flags = 1;
    // The link is also in place before the blob, so addTile meets a connection that may end on the
    // new tile.
    const dtPolyRef con = nav->addOffMeshConnection(link);
    dtTileRef ref = 0;
    // The neighbour is on surface 1, so bit 3 decides whether the two tiles share a surface or
    // not.
    const int surface = (control & 8) != 0 ? 2 : 1;
    if (blob.size() <= 0x7fffffff && dtStatusSucceed(nav->addTile(blob.data(), static_cast<int>(blob.size()), 0, surface, &ref)))
    {
        Exercise(*nav);
        nav->removeTile(ref, nullptr, nullptr);
        // The second run would reach any link or neighbour reference still leading to the removed
        // tile.
        Exercise(*nav);
    }
    nav->removeOffMeshConnection(con);
    dtFreeNavMesh(nav);
    return 0;
}
