#include "Tests/AI/NavTestSupport.h"

#include <cstdlib>

#include "Runtime/AI/Detour/DetourAlloc.h"
#include "Runtime/AI/NavMeshMemory.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Object.h"

namespace NavTest
{
namespace
{
int s_Remaining = -1;

bool Allowed()
{
    if (s_Remaining == 0)
        return false;
    if (s_Remaining > 0)
        --s_Remaining;
    return true;
}

void* FailingAlloc(int size)
{
    return Allowed() ? std::malloc(static_cast<size_t>(size > 0 ? size : 1)) : nullptr;
}

void* FailingRealloc(void* memory, int size)
{
    return Allowed() ? std::realloc(memory, static_cast<size_t>(size > 0 ? size : 1)) : nullptr;
}

void PlainFree(void* memory)
{
    std::free(memory);
}
}  // namespace

void EnsureClassesRegistered()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
}

void NavFixture::SetUp()
{
    InstallNavMeshMemoryHooks();
}

void NavFixture::TearDown()
{
    ClearNavMeshMemoryHooks();
}

void InstallFailingHooks(int remaining)
{
    s_Remaining = remaining;
    Nav::dtAllocSetCustom(&FailingAlloc, &PlainFree, &FailingAlloc, &PlainFree, &FailingRealloc);
}

Mesh::Mesh(float tileSize, float cellSize, float radius, float climb)
{
    nav = Nav::dtAllocNavMesh();
    Nav::dtNavMeshParams params = {tileSize, 2.0f, radius, climb, cellSize};
    EXPECT_EQ(Nav::DT_SUCCESS, nav->init(&params));
}

Mesh::~Mesh()
{
    Nav::dtFreeNavMesh(nav);
}

Nav::dtStatus Mesh::AddBlob(std::vector<unsigned char> blob, int surface, Nav::dtTileRef* ref)
{
    blobs.push_back(std::make_unique<std::vector<unsigned char>>(std::move(blob)));
    std::vector<unsigned char>& kept = *blobs.back();
    return nav->addTile(kept.data(), static_cast<int>(kept.size()), 0, surface, ref);
}

Nav::dtStatus Mesh::Add(const NavBuild::TileSource& tile, int surface, Nav::dtTileRef* ref)
{
    return AddBlob(NavBuild::WriteTileBlob(tile), surface, ref);
}

NavBuild::TileSource FlatTile(int x, int y, int cells, float tileSize, float height)
{
    NavBuild::GridTileSpec spec;
    spec.tileX = x;
    spec.tileY = y;
    spec.cells = cells;
    spec.tileSize = tileSize;
    spec.height = [height](float, float) { return height; };
    return NavBuild::MakeGridTile(spec);
}

std::vector<Nav::dtPolyRef> AllPolys(const Nav::dtNavMesh& nav)
{
    std::vector<Nav::dtPolyRef> refs;
    for (int i = 0; i < nav.getMaxTiles(); ++i)
    {
        const Nav::dtMeshTile* tile = nav.getTile(i);
        if (tile->header == nullptr)
            continue;
        for (int p = 0; p < tile->header->polyCount; ++p)
            refs.push_back(nav.getPolyRefBase(tile) | static_cast<Nav::dtPolyRef>(p));
    }
    return refs;
}
}  // namespace NavTest
