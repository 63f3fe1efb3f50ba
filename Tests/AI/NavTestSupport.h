// Helpers of the navigation tests: the memory hooks installed around each test,
// a mesh built from grid tiles that keeps their blobs alive, and hooks that
// fail after a given number of allocations.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/AI/Detour/DetourNavMesh.h"
#include "Runtime/AI/Detour/DetourNavMeshQuery.h"
#include "Tools/NavMeshBake/NavMeshTileBuilder.h"

namespace NavTest
{
// Installs the engine's navigation hooks for the test's lifetime.
class NavFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};

// Registers every class of the player once per process (the navigation
// module's among them).
void EnsureClassesRegistered();

// Long-lived allocations fail once `remaining` reaches 0 (-1: never).
void InstallFailingHooks(int remaining);

struct Mesh
{
    Mesh(float tileSize = 8.0f, float cellSize = 0.2f, float radius = 0.5f, float climb = 0.4f);
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Adds a blob kept alive by the mesh object; the add's status.
    Nav::dtStatus Add(const NavBuild::TileSource& tile, int surface = 1, Nav::dtTileRef* ref = nullptr);
    Nav::dtStatus AddBlob(std::vector<unsigned char> blob, int surface = 1, Nav::dtTileRef* ref = nullptr);

    Nav::dtNavMesh* nav = nullptr;
    std::vector<std::unique_ptr<std::vector<unsigned char>>> blobs;
};

struct QueryDeleter
{
    void operator()(Nav::dtNavMeshQuery* q) const { Nav::dtFreeNavMeshQuery(q); }
};
using QueryPtr = std::unique_ptr<Nav::dtNavMeshQuery, QueryDeleter>;

NavBuild::TileSource FlatTile(int x, int y, int cells = 4, float tileSize = 8.0f, float height = 0.0f);

// Every polygon reference of the mesh, tile slot order then polygon order.
std::vector<Nav::dtPolyRef> AllPolys(const Nav::dtNavMesh& nav);
}  // namespace NavTest
