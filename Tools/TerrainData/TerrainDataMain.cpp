// vezod-terrain-data: builds a terrain data asset through the object model,
// stores it and loads it back as the player would (read, consistency check,
// awake), and prints what it holds: the heightmap's patches with their errors
// and bounds, the splat layers with the base-map hashes, the detail grid and
// the trees.
//
//   vezod-terrain-data [demo]        the bundled demo's terrain
//   vezod-terrain-data flat <n>      a flat terrain of resolution n, one layer
//   vezod-terrain-data corrupt       the demo's stored form damaged in each of
//                                    the ways a file can be, each loaded in turn;
//                                    the engine's messages are printed as they come
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tools/DataFolderBuilder/MeshWriter.h"
#include "Tools/TerrainData/TerrainDataBuilder.h"

Vezod::GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...);

namespace
{
void StartEngine()
{
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    FileSystem::Start();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    ManagerContextInitializeClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    Vezod::GameObject::InitializeMessageHandlers();
}

std::vector<uint8_t> Store(TerrainData& data)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter cacher(bytes);
    StreamedBinaryWrite<false> writer;
    writer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    data.VirtualRedirectTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Read, checked and awoken as a load does; false when the reader ran past the bytes.
bool Load(TerrainData& data, const std::vector<uint8_t>& stored)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(stored.begin(), stored.end());
    MemoryCacheReader cacher(bytes);
    StreamedBinaryRead<false> reader;
    reader.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
    data.VirtualRedirectTransfer(reader);
    reader.GetCachedReader().End();
    if (reader.GetCachedReader().IsOutOfBounds())
        return false;
    data.CheckConsistency();
    data.AwakeFromLoad(kDidLoadFromDisk);
    return true;
}

struct DemoParts
{
    Texture2D* layers[4] = {};
    Texture2D* grass = nullptr;
    Vezod::GameObject* tree = nullptr;
};

DemoParts MakeDemoParts()
{
    DemoParts parts;
    const ColorRGBA32 colors[4][2] = {{ColorRGBA32(60, 140, 40, 255), ColorRGBA32(80, 160, 50, 255)},
                                      {ColorRGBA32(110, 100, 90, 255), ColorRGBA32(140, 130, 120, 255)},
                                      {ColorRGBA32(210, 190, 140, 255), ColorRGBA32(190, 170, 120, 255)},
                                      {ColorRGBA32(240, 240, 250, 255), ColorRGBA32(220, 225, 235, 255)}};
    const char* names[4] = {"Grass", "Rock", "Sand", "Snow"};
    for (int i = 0; i < 4; ++i)
        parts.layers[i] = TerrainBuild::MakeCheckerTexture(names[i], 32, colors[i][0], colors[i][1], 4);
    parts.grass = TerrainBuild::MakeCheckerTexture("GrassBlade", 16, ColorRGBA32(70, 150, 40, 255), ColorRGBA32(90, 170, 60, 0), 2);
    parts.tree = CreateGameObject("Tree", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    MeshSpec spec;
    spec.name = "Trunk";
    spec.shape = "cube";
    std::string error;
    Object* mesh = MakeShapeMesh(spec, error);
    if (parts.tree != nullptr && mesh != nullptr)
    {
        static_cast<MeshFilter*>(parts.tree->QueryComponentImplementation(kMeshFilterClassID))->SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
        Renderer* renderer = static_cast<Renderer*>(parts.tree->QueryComponentImplementation(kRendererClassID));
        Object* material = Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault);
        material->Reset();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(MaterialReference(material->GetInstanceID()), 0);
    }
    return parts;
}

TerrainData* BuildDemo(const DemoParts& parts)
{
    TerrainData* data = TerrainBuild::MakeTerrainData("DemoTerrain");
    TerrainBuild::BuildDemoTerrain(*data, parts.layers, parts.grass, parts.tree);
    return data;
}

// Reads a stored copy back into a fresh asset and prints it.
int PrintLoaded(TerrainData& source)
{
    const std::vector<uint8_t> stored = Store(source);
    TerrainData* loaded = TerrainBuild::MakeTerrainData("Loaded");
    if (!Load(*loaded, stored))
    {
        std::fprintf(stderr, "vezod-terrain-data: the stored asset does not read back\n");
        return 1;
    }
    std::printf("stored %u bytes\n%s", unsigned(stored.size()), TerrainBuild::DescribeTerrain(*loaded).c_str());
    DestroySingleObject(loaded);
    return 0;
}

// One way a stored asset can be damaged: its change to the source before it is
// stored.
struct Damage
{
    const char* name;
    std::function<void(TerrainData&)> apply;
};

template<class T>
void Poke(T& field, T value)
{
    field = value;
}

int RunCorrupt(const DemoParts& parts)
{
    // The heightmap's arrays are private: a damaged copy is made by reading a
    // stream whose fields were written from a changed asset.
    const Damage damages[] = {
        {"tree prototype index 2^31 - 1", [](TerrainData& d) { d.GetTreeDatabase().GetInstances()[0].index = 2147483647; }},
        {"tree at a NaN position", [](TerrainData& d) { d.GetTreeDatabase().GetInstances()[1].position = Vector3f(NAN, NAN, 2.0f); }},
        {"tile size 0", [](TerrainData& d) {
             std::vector<SplatPrototype> layers = d.GetSplatDatabase().GetSplatPrototypes();
             layers[0].tileSize = Vector2f(0.0f, 0.0f);
             d.GetSplatDatabase().SetSplatPrototypes(layers);
         }},
        {"base-map resolution 10^6", [](TerrainData& d) { d.GetSplatDatabase().Init(64, 1000000); }},
        {"detail resolution per patch 0", [](TerrainData& d) { d.GetDetailDatabase().SetDetailResolution(64, 0); }},
        {"detail layer of a missing prototype", [](TerrainData& d) { d.GetDetailDatabase().SetDetailPrototypes(std::vector<DetailPrototype>()); }},
    };
    for (const Damage& damage : damages)
    {
        std::printf("== %s\n", damage.name);
        std::fflush(stdout);
        TerrainData* source = BuildDemo(parts);
        damage.apply(*source);
        const int result = PrintLoaded(*source);
        DestroySingleObject(source);
        if (result != 0)
            return result;
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "demo";
    if (mode != "demo" && mode != "flat" && mode != "corrupt")
    {
        std::fprintf(stderr, "usage: vezod-terrain-data [demo | flat <resolution> | corrupt]\n");
        return 2;
    }
    StartEngine();
    const DemoParts parts = MakeDemoParts();
    if (mode == "corrupt")
        return RunCorrupt(parts);
    TerrainData* data = nullptr;
    if (mode == "flat")
    {
        const int resolution = argc > 2 ? std::atoi(argv[2]) : 513;
        data = TerrainBuild::MakeTerrainData("Flat");
        TerrainBuild::SetFormulaHeights(*data, resolution, Vector3f(1000.0f, 600.0f, 1000.0f), [](double, double) { return 0.0; });
        std::vector<SplatPrototype> layers(1);
        layers[0].texture = parts.layers[0];
        data->GetSplatDatabase().SetSplatPrototypes(layers);
    }
    else
        data = BuildDemo(parts);
    const int result = PrintLoaded(*data);
    DestroySingleObject(data);
    return result;
}
