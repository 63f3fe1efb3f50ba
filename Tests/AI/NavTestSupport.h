// Helpers of the navigation tests: the memory hooks installed around each test,
// a mesh built from grid tiles that keeps their blobs alive, and hooks that
// fail after a given number of allocations.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/AI/Detour/DetourNavMesh.h"
#include "Runtime/AI/Detour/DetourNavMeshQuery.h"
#include "Runtime/AI/NavMeshData.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/GameObject.h"
#include "Tools/NavMeshBake/NavMeshRecastBake.h"
#include "Tools/NavMeshBake/NavMeshTileBuilder.h"

class NavMeshManager;
class TimeManager;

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

// The navigation module as the player starts it, once per process: the
// classes, the message tables with the components' handlers, and the
// navigation manager with its hooks (the settings' class initialisation).
void EnsureNavigationRuntime();

// Long-lived allocations fail once `remaining` reaches 0 (-1: never).
void InstallFailingHooks(int remaining);

// The components on the global manager: the world playing, a time manager
// whose frames the test steps, assets loaded into the manager and game objects
// made with components, all gone again at the end.
class ComponentFixture : public NavFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An asset of the given tiles (blob per tile) with the grid's bake
    // settings unless others are given.
    NavMeshData& Asset(const std::vector<std::vector<uint8_t>>& blobs, const NavMeshParams* params = nullptr);
    // An asset of tiles baked by the shared bake.
    NavMeshData& Baked(const NavBuild::BakeResult& bake, const NavBuild::BakeSettings& settings);
    int Load(NavMeshData& data);
    // A game object at the position with the named components added as a
    // script's AddComponent adds them (null-terminated list).
    Vezod::GameObject& Make(const char* name, const Vector3f& position, const char* firstComponent, ...);
    template<class T>
    T& Get(Vezod::GameObject& gameObject);
    // One frame of the given time step: the manager's update before the
    // scripts, then the one after them.
    void Frame(float dt = 0.02f);
    void Frames(int count, float dt = 0.02f);
    NavMeshManager& Manager();

    TimeManager* time = nullptr;
    std::vector<NavMeshData*> assets;
    std::vector<Vezod::GameObject*> gameObjects;
};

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

template<class T>
T& ComponentFixture::Get(Vezod::GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (gameObject.GetComponentPtrAtIndex(i)->Is<T>())
            return *static_cast<T*>(gameObject.GetComponentPtrAtIndex(i));
    ADD_FAILURE() << gameObject.GetName() << " has no such component";
    return *static_cast<T*>(nullptr);
}

NavBuild::TileSource FlatTile(int x, int y, int cells = 4, float tileSize = 8.0f, float height = 0.0f);

// Every polygon reference of the mesh, tile slot order then polygon order.
std::vector<Nav::dtPolyRef> AllPolys(const Nav::dtNavMesh& nav);
}  // namespace NavTest
