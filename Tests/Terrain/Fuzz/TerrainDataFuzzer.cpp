// Reads arbitrary bytes as a stored terrain data asset through the class's own
// transfer on the real object model (either streamed byte order, or the
// tolerant reader over the class's own stored tree), then loads it as the
// player does (consistency check, loading-thread awake, main-thread awake) and
// works it the way the terrain and scripts do: every patch's error and bounds,
// heights through the terrain manager, weight and detail reads and writes,
// tree edits, and destruction. Whatever the bytes, nothing reads or writes
// outside what the asset holds.
//
// Input: a header byte (bits 0-1 choose the reader: native, swapped,
// tolerant; bit 2 skips the loading-thread awake), then the stored fields. The
// demo's terrain and a flat one go to VEZOD_FUZZ_SEED_DIR as seeds when it is set.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Tests/Particles/Legacy/LegacyStreamedObject.h"
#include "Tests/Serialization/Fuzz/EngineFuzzSupport.h"
#include "Tools/TerrainData/TerrainDataBuilder.h"

using EngineFuzz::Check;

namespace
{
struct State
{
    Texture2D* layers[4] = {};
    Texture2D* grass = nullptr;
    TerrainManager manager;
    std::vector<uint8_t> seeds[2];
};
State* s_State;

void StartRuntime()
{
    EngineFuzz::StartClasses(false);
    Vezod::GameObject::InitializeMessageIdentifiers();
    Vezod::GameObject::InitializeMessageHandlers();
    Check(Object::IsClassIDProducible(kTerrainDataClassID), "the terrain data class is not registered");
    s_State = new State();
    State& s = *s_State;
    for (int i = 0; i < 4; ++i)
        s.layers[i] = TerrainBuild::MakeCheckerTexture("Layer", 16, ColorRGBA32(uint8_t(60 * i), 90, 30, 255), ColorRGBA32(200, 100, 50, 255), 2);
    s.grass = TerrainBuild::MakeCheckerTexture("Blade", 8, ColorRGBA32(40, 160, 40, 255), ColorRGBA32(60, 180, 60, 0), 2);
    TerrainData* demo = TerrainBuild::MakeTerrainData("Demo");
    TerrainBuild::BuildDemoTerrain(*demo, s.layers, s.grass, nullptr);
    s.seeds[0] = WriteStreamed<false>(*demo);
    DestroySingleObject(demo);
    TerrainData* flat = TerrainBuild::MakeTerrainData("Flat");
    TerrainBuild::SetFormulaHeights(*flat, 33, Vector3f(10, 5, 10), [](double x, double z) { return 0.1 * x * z; });
    s.seeds[1] = WriteStreamed<true>(*flat);
    DestroySingleObject(flat);
    SetITerrainManager(&s.manager);
}

void WriteSeeds(const char* folder)
{
    for (int which = 0; which < 2; ++which)
        EngineFuzz::WriteSeed(folder, "seed-" + std::to_string(which), static_cast<uint8_t>(which), s_State->seeds[which], 0);  // native, then swapped
}

// Inputs are small, but a stored count of layers times a stored base-map
// resolution can still ask for billions of blended texels: such work is
// legal and merely slow, so the harness keeps it small.
void KeepTheWorkSmall(TerrainData& data)
{
    SplatDatabase& splats = data.GetSplatDatabase();
    // The check after the load makes the alphamaps the layers lack, and the
    // weights are read as one byte per texel and layer.
    const double layers = double(splats.GetSplatPrototypes().size());
    const double alphamaps = std::max(double(splats.GetAlphaTextureCount()), std::ceil(layers / 4.0));
    const double base = double(splats.GetBaseMapResolution()) * splats.GetBaseMapResolution();
    const double weights = double(splats.GetAlphamapResolution()) * splats.GetAlphamapResolution();
    const double texels = base * (layers + 1) + weights * (alphamaps + layers + 1);
    if (texels > 1 << 22)
        splats.Init(16, 16);
}

void Work(TerrainData& data)
{
    (void)TerrainBuild::DescribeTerrain(data);
    Heightmap& heightmap = data.GetHeightmap();
    const Vector3f size = heightmap.GetSize();
    const float probes[] = {-1.0f, 0.0f, 0.5f, 1.0f, 1e30f, NAN};
    for (float u : probes)
    {
        float height = 0;
        if (s_State->manager.GetInterpolatedHeight(&data, Vector3f(0, 0, 0), Vector3f(u * size.x, 0, u * size.z), height))
            Check(!std::isnan(height) || std::isnan(heightmap.GetScale().y), "a height query on the terrain answered NaN");
    }
    SplatDatabase& splats = data.GetSplatDatabase();
    const int layers = int(splats.GetSplatPrototypes().size());
    if (layers > 0 && layers < 64)
    {
        std::vector<float> block(size_t(2 * 2 * layers), 0.5f);
        splats.SetAlphamaps(1, 1, 2, 2, block.data());
        splats.GetAlphamaps(0, 0, 2, 2, block.data());
        splats.RecalculateBasemapIfDirty();
    }
    DetailDatabase& details = data.GetDetailDatabase();
    const int resolution = details.GetResolution();
    if (resolution > 0 && resolution <= 256 && !details.GetDetailPrototypes().empty())
    {
        std::vector<int> counts(size_t(resolution) * resolution, 300);
        details.SetLayer(0, 0, resolution, resolution, 0, counts.data());
        details.GetLayer(-3, -3, resolution, resolution, 0, counts.data());
        int supported[256];
        (void)details.GetSupportedLayers(0, 0, resolution, resolution, details.GetDetailPrototypes().size() <= 256 ? supported : nullptr);
    }
    details.ValidateDetails();
    TreeDatabase& trees = data.GetTreeDatabase();
    if (!trees.GetTreePrototypes().empty())
    {
        TreeInstance tree;
        tree.position = Vector3f(0.5f, 0, 0.5f);
        trees.AddTree(tree);
        trees.RemoveTrees(Vector2f(0.5f, 0.5f), 0.1f, -1);
    }
    trees.RecalculateTreePositions();
    for (const TreeInstance& tree : trees.GetInstances())
    {
        Check(tree.index >= 0 && size_t(tree.index) < trees.GetTreePrototypes().size(), "a tree kept an invalid prototype");
        Check(tree.position.x >= 0 && tree.position.x <= 1 && tree.position.z >= 0 && tree.position.z <= 1, "a tree left the terrain");
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EngineFuzz::SetName("FuzzTerrainData");
    StartRuntime();
    if (const char* folder = std::getenv("VEZOD_FUZZ_SEED_DIR"))
        WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1 << 16))
        return 0;
    const int reader = (data[0] & 3) % 3;
    const bool threaded = (data[0] & 4) == 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    TerrainData* terrain = TerrainBuild::MakeTerrainData("Fuzzed");
    if (reader == 0)
        ReadStreamed<false>(*terrain, bytes);
    else if (reader == 1)
        ReadStreamed<true>(*terrain, bytes);
    else
        EngineFuzz::ReadTolerant(*terrain, bytes, false);
    KeepTheWorkSmall(*terrain);
    terrain->CheckConsistency();
    if (threaded)
        terrain->AwakeFromLoadThreaded();
    terrain->AwakeFromLoad(threaded ? kDidLoadThreaded : kDidLoadFromDisk);
    Work(*terrain);
    // The alphamaps the asset made are assets of their own, which outlive it
    // as they would in a file: each input's go with it (the resident
    // textures, which a stored reference may name, stay).
    std::vector<int> alphamaps;
    for (const PPtr<Texture2D>& alphamap : terrain->GetSplatDatabase().GetAlphaTextures())
        alphamaps.push_back(alphamap.GetInstanceID());
    DestroySingleObject(terrain);
    for (int id : alphamaps)
    {
        Object* object = Object::IDToPointer(id);
        bool resident = object == s_State->grass;
        for (Texture2D* layer : s_State->layers)
            resident = resident || object == layer;
        if (object != nullptr && !resident && object->IsDerivedFrom(kTexture2DClassID))
            DestroySingleObject(object);
    }
    return 0;
}
