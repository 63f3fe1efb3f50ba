// Reads arbitrary bytes as a stored navigation data asset or a scene's
// navigation settings through the classes' own transfers on the real object
// model (either streamed byte order, or the tolerant reader over the class's
// own stored tree), then loads what was read into the navigation manager as a
// scene load does (beside a layer already loaded, so a refused tile meets
// another layer), asks the queries of it and unloads it again. Whatever the
// bytes, the reads stay inside them, the load either gives a layer or leaves
// the other layer as it was, and unloading leaves that layer alone.
//
// Input: a header byte (bits 0-1 choose the reader: native, swapped, tolerant;
// bit 2 the settings rather than the asset), then the object's stored fields.
// The asset's and the settings' own records go to VEZOD_FUZZ_SEED_DIR as seeds
// when it is set.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshSettings.h"
#include "Runtime/Objects/GameManager.h"
#include "Tests/Particles/Legacy/LegacyStreamedObject.h"
#include "Tests/Serialization/Fuzz/EngineFuzzSupport.h"
#include "Tools/NavMeshBake/NavMeshTileBuilder.h"

using EngineFuzz::Check;

namespace
{
struct State
{
    NavMeshData* other = nullptr;  // the layer that is always loaded
    int otherLayer = 0;
    NavMeshData* data = nullptr;
    NavMeshSettings* settings = nullptr;
    std::vector<uint8_t> seeds[2][2];
};
State s_State;

std::vector<uint8_t> Blob(int x, int y)
{
    NavBuild::GridTileSpec spec;
    spec.tileX = x;
    spec.tileY = y;
    spec.cells = 2;
    spec.height = [](float, float) { return 0.0f; };
    return NavBuild::WriteTileBlob(NavBuild::MakeGridTile(spec));
}

void Fill(NavMeshData& data, std::initializer_list<int> tiles)
{
    NavMeshData::Fields& fields = data.GetFieldsForWriting();
    fields.m_NavMeshParams = NavMeshParams{8.0f, 2.0f, 0.5f, 0.4f, 0.2f};
    for (int x : tiles)
    {
        const std::vector<uint8_t> blob = Blob(x, 0);
        fields.m_NavMeshTiles.emplace_back();
        fields.m_NavMeshTiles.back().m_MeshData.assign(blob.begin(), blob.end());
    }
    AutoOffMeshLinkData link;
    link.m_Start = Vector3f(1, 0, 1);
    link.m_End = Vector3f(5, 0, 5);
    link.m_Radius = 0.5f;
    link.m_Area = 2;
    fields.m_OffMeshLinks.push_back(link);
}

void StartRuntime()
{
    EngineFuzz::StartClasses(false);
    Check(GetNavMeshManagerPtr() != nullptr, "the navigation manager was not started");
    State& s = s_State;
    s.other = static_cast<NavMeshData*>(Object::Produce(kNavMeshDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
    s.data = static_cast<NavMeshData*>(Object::Produce(kNavMeshDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
    s.settings = static_cast<NavMeshSettings*>(Object::Produce(kNavMeshSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Check(s.other && s.data && s.settings, "the navigation objects could not be made");
    Fill(*s.other, {0});
    Fill(*s.data, {0, 1, 2});
    s.settings->SetNavMeshData(s.data);
    s.seeds[0][0] = WriteStreamed<false>(*s.data);
    s.seeds[0][1] = WriteStreamed<true>(*s.data);
    s.seeds[1][0] = WriteStreamed<false>(*s.settings);
    s.seeds[1][1] = WriteStreamed<true>(*s.settings);
    s.otherLayer = GetNavMeshManager().LoadData(s.other);
    Check(s.otherLayer != 0, "the resident layer did not load");
}

void WriteSeeds(const char* folder)
{
    for (int which = 0; which < 2; ++which)
        for (int swap = 0; swap < 2; ++swap)
            EngineFuzz::WriteSeed(folder, "seed-" + std::to_string(which) + "-" + std::to_string(swap), static_cast<uint8_t>(swap | (which << 2)),
                                  s_State.seeds[which][swap], 0);
}

void Read(int reader, Object& object, const std::vector<uint8_t>& bytes)
{
    if (reader == 0)
        ReadStreamed<false>(object, bytes);
    else if (reader == 1)
        ReadStreamed<true>(object, bytes);
    else
        EngineFuzz::ReadTolerant(object, bytes, false);
}

void Query(NavMeshManager& manager)
{
    Nav::dtQueryFilter filter;
    NavMeshHit hit;
    manager.SamplePosition(&hit, Vector3f(3, 0, 3), filter, 2.0f);
    manager.Raycast(&hit, Vector3f(1, 0, 1), Vector3f(20, 0, 3), filter);
    manager.DistanceToEdge(&hit, Vector3f(9, 0, 3), filter);
    NavMeshPath path;
    if (manager.CalculatePolygonPath(&path, Vector3f(1, 0, 1), Vector3f(22, 0, 5), filter) > 0)
    {
        Vector3f corners[32];
        manager.CalculatePathCorners(corners, 32, path);
    }
    NavMeshManager::Triangulation triangulation;
    manager.Triangulate(triangulation);
    Check(triangulation.indices.size() == 3 * triangulation.areas.size(), "a triangle without its area");
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EngineFuzz::SetName("FuzzNavMeshLoad");
    StartRuntime();
    if (const char* folder = std::getenv("VEZOD_FUZZ_SEED_DIR"))
        WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    State& s = s_State;
    NavMeshManager& manager = GetNavMeshManager();
    const int reader = (data[0] & 3) % 3;
    const bool settings = (data[0] & 4) != 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    const int otherTiles = manager.GetInternalNavMesh()->getTileCount();

    if (settings)
    {
        // The reference read names whatever object has that ID, often none.
        Read(reader, *s.settings, bytes);
        s.settings->LoadNavMeshData(100, PPtr<NavMeshData>(s.settings->GetNavMeshData()));
        Query(manager);
        s.settings->UnloadNavMeshData();
        s.settings->SetNavMeshData(s.data);
    }
    else
    {
        s.data->GetFieldsForWriting() = NavMeshData::Fields();
        Read(reader, *s.data, bytes);
        const int layer = manager.LoadData(s.data);
        Check(manager.GetInternalNavMesh() != nullptr, "the resident layer was dropped");
        if (layer == 0)
            Check(manager.GetInternalNavMesh()->getTileCount() == otherTiles, "a refused asset left tiles behind");
        Query(manager);
        manager.UnloadData(layer);
    }
    Check(manager.GetLayers().size() == 1 && manager.GetLayers().count(s.otherLayer) == 1, "the resident layer changed");
    Check(manager.GetInternalNavMesh()->getTileCount() == otherTiles, "an unloaded layer left tiles behind");
    return 0;
}
