/*
 * Builds and tears down the world the navigation tests run in: registered classes, message tables,
 * a time manager, assets, game objects and small hand-made meshes. Process-wide setup runs once
 * behind static flags, while hooks and fixture objects come and go with the test. ComponentFixture
 * lists what it makes in assets and gameObjects, and TearDown destroys from those lists. The
 * failing allocators share one counter, set by InstallFailingHooks.
 */
#include "Tests/AI/NavTestSupport.h"

#include <cstdlib>

#include <cstdarg>

#include "Runtime/AI/Detour/DetourAlloc.h"
#include "Runtime/AI/NavMeshAgent.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshMemory.h"
#include "Runtime/AI/NavMeshObstacle.h"
#include "Runtime/AI/NavMeshSettings.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"

namespace NavTest
{
namespace
{
// Allocations still allowed, shared by alloc and realloc; a negative value means no limit.
int s_Remaining = -1;

// Spends one allocation. From 2 the calls give true, true, false, and the counter then stays at 0,
// so later calls fail too; -1 passes both tests unchanged.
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
    // At least one byte is requested, since malloc(0) may return null and would look like a spent
    // counter.
    return Allowed() ? std::malloc(static_cast<size_t>(size > 0 ? size : 1)) : nullptr;
}

void* FailingRealloc(void* memory, int size)
{
    // A refusal leaves the old block untouched and still the caller's, as a failed realloc does.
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

void EnsureNavigationRuntime()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    EnsureClassesRegistered();
    Vezod::GameObject::InitializeMessageIdentifiers();
    NavMeshSettings::InitializeClass();
    NavMeshAgent::InitializeClass();
    NavMeshObstacle::InitializeClass();
    // Last, because the class initialisers above register the handlers these tables are built
    // from.
    Vezod::GameObject::InitializeMessageHandlers();
}

void ComponentFixture::SetUp()
{
    NavFixture::SetUp();
    EnsureNavigationRuntime();
    // The manager is global, so leftovers of an earlier test go first; the runtime has to be
    // started before it is asked for.
    Manager().Cleanup();
    time = static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    time->Reset();
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    SetIsWorldPlaying(true);
}

void ComponentFixture::TearDown()
{
    // By instance ID: destroying a parent destroys its children with it.
    std::vector<int> ids;
    for (Vezod::GameObject* gameObject : gameObjects)
        ids.push_back(gameObject->GetInstanceID());
    // Newest first; an object already gone with its parent resolves to null and is skipped.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it)
        if (Vezod::GameObject* gameObject = PPtr<Vezod::GameObject>(*it).GetIfLoaded())
            DestroyObjectHighLevel(gameObject);
    // Before the assets go, since the manager was given pointers to them.
    Manager().Cleanup();
    for (NavMeshData* data : assets)
        DestroySingleObject(data);
    SetIsWorldPlaying(false);
    // Clears the context pointer before the object behind it is destroyed.
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
    DestroySingleObject(time);
    NavFixture::TearDown();
}

NavMeshManager& ComponentFixture::Manager()
{
    return GetNavMeshManager();
}

NavMeshData& ComponentFixture::Asset(const std::vector<std::vector<uint8_t>>& blobs, const NavMeshParams* params)
{
    NavMeshData* data = static_cast<NavMeshData*>(Object::Produce(kNavMeshDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
    assets.push_back(data);
    NavMeshData::Fields& fields = data->GetFieldsForWriting();
    fields.m_NavMeshParams = params != nullptr ? *params : NavMeshParams{8.0f, 2.0f, 0.5f, 0.4f, 0.2f};
    for (const std::vector<uint8_t>& blob : blobs)
    {
        fields.m_NavMeshTiles.emplace_back();
        // The bytes are copied, so the caller's blobs may be temporaries.
        fields.m_NavMeshTiles.back().m_MeshData.assign(blob.begin(), blob.end());
    }
    return *data;
}

NavMeshData& ComponentFixture::Baked(const NavBuild::BakeResult& bake, const NavBuild::BakeSettings& settings)
{
    std::vector<std::vector<uint8_t>> blobs;
    for (const NavBuild::BakedTile& tile : bake.tiles)
        blobs.push_back(NavBuild::WriteTileBlob(tile.tile));
    const NavMeshParams params = {bake.tileSize, settings.agentHeight, settings.agentRadius, settings.agentClimb, settings.cellSize};
    // Asset copies both arguments before it returns, so locals are enough here.
    return Asset(blobs, &params);
}

int ComponentFixture::Load(NavMeshData& data)
{
    return Manager().LoadData(&data);
}

Vezod::GameObject& ComponentFixture::Make(const char* name, const Vector3f& position, const char* firstComponent, ...)
{
    Vezod::GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
    gameObjects.push_back(gameObject);
    // Placed before the components are added, so that an agent starts from this position.
    static_cast<Transform*>(gameObject->QueryComponentTransform())->SetPosition(position);
    va_list names;
    va_start(names, firstComponent);
    // A null first name skips the loop and leaves a bare transform.
    for (const char* component = firstComponent; component != nullptr; component = va_arg(names, const char*))
    {
        std::string error;
        EXPECT_NE(nullptr, AddComponent(*gameObject, component, &error)) << component << ": " << error;
    }
    va_end(names);
    return *gameObject;
}

void ComponentFixture::Frame(float dt)
{
    time->SetDeltaTimeHack(dt);
    Manager().Update();
    Manager().UpdatePostScript();
}

void ComponentFixture::Frames(int count, float dt)
{
    for (int i = 0; i < count; ++i)
        Frame(dt);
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
    // Set before the hooks go in, so the first allocation through them is already counted.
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
    // Runs before the blobs member is destroyed, so the tile data outlives the mesh that points
    // into it.
    Nav::dtFreeNavMesh(nav);
}

Nav::dtStatus Mesh::AddBlob(std::vector<unsigned char> blob, int surface, Nav::dtTileRef* ref)
{
    blobs.push_back(std::make_unique<std::vector<unsigned char>>(std::move(blob)));
    std::vector<unsigned char>& kept = *blobs.back();
    // Flags 0 leave the data owned by blobs; the mesh does not free it.
    return nav->addTile(kept.data(), static_cast<int>(kept.size()), 0, surface, ref);
}

Nav::dtStatus Mesh::Add(const NavBuild::TileSource& tile, int surface, Nav::dtTileRef* ref)
{
    return AddBlob(NavBuild::WriteTileBlob(tile), surface, ref);
}

// Tile x starts at x * tileSize: x = 2 with the default 8 covers 16 to 24.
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
        // The base reference has its polygon bits at 0, so OR-ing in the index gives the polygon's
        // own reference.
        for (int p = 0; p < tile->header->polyCount; ++p)
            refs.push_back(nav.getPolyRefBase(tile) | static_cast<Nav::dtPolyRef>(p));
    }
    return refs;
}
}  // namespace NavTest
