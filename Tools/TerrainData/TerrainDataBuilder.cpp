/*
 * Builds terrain assets in code and prints what an asset holds. BuildDemoTerrain runs the steps in
 * a fixed order: heights from a formula, then layer weights, grass counts and a ring of trees,
 * since the painting and the grass both ask the finished heightmap for height and slope. The
 * generic helpers under it size their blocks from what the databases report, so resolutions and
 * prototypes have to be set before samples are written. DescribeTerrain reads the same databases
 * back as text, with HashTexture standing in for the derived maps' pixels.
 */
#include "Tools/TerrainData/TerrainDataBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

namespace TerrainBuild
{
// The Y value is the divisor that turns DemoHeight's metres into stored samples, so the formula
// has to stay below 8.
const Vector3f kDemoTerrainSize(64.0f, 8.0f, 64.0f);

// Pairs of a file name and the name the shader goes by. ReadTerrainShader opens the first;
// vezod-terrain-view uses the second in its messages.
const TerrainShaderFile kTerrainShaderFiles[] = {
    {"Diffuse.shader", "Diffuse"},
    {"Diffuse-AddPass.shader", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
    {"Nature-Terrain-Diffuse.shader", "Nature/Terrain/Diffuse"},
    {"Standard-AddPass.shader", "Hidden/TerrainEngine/Splatmap/Standard-AddPass"},
    {"Nature-Terrain-Standard.shader", "Nature/Terrain/Standard"},
    {"Specular-AddPass.shader", "Hidden/TerrainEngine/Splatmap/Specular-AddPass"},
    {"Specular-Base.shader", "Hidden/TerrainEngine/Splatmap/Specular-Base"},
    {"Nature-Terrain-Specular.shader", "Nature/Terrain/Specular"},
    {"Details-BillboardWavingDoublePass.shader", "Hidden/TerrainEngine/Details/BillboardWavingDoublePass"},
    {"Details-Vertexlit.shader", "Hidden/TerrainEngine/Details/Vertexlit"},
    {"Details-WavingDoublePass.shader", "Hidden/TerrainEngine/Details/WavingDoublePass"},
    {"BillboardTree.shader", "Hidden/TerrainEngine/BillboardTree"},
};
// Taken from the array itself, so a new row is picked up by loops over the table.
const int kTerrainShaderFileCount = int(sizeof(kTerrainShaderFiles) / sizeof(kTerrainShaderFiles[0]));

// Returns false with a message in error, leaving text as it was. Without VEZOD_TERRAIN_SHADERS_DIR
// the function still compiles but fails on each call.
bool ReadTerrainShader(const TerrainShaderFile& shader, std::string& text, std::string& error)
{
#ifndef VEZOD_TERRAIN_SHADERS_DIR
    // A build of these sources of its own (the fuzzers) names no folder.
    error = std::string("no terrain shader folder to read ") + shader.file + " from";
    (void)text;
    return false;
#else
    const std::string path = std::string(VEZOD_TERRAIN_SHADERS_DIR) + "/" + shader.file;
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot read " + path;
        return false;
    }
    // The whole file is copied unchanged, as binary. An empty file still returns true, with empty
    // text.
    std::ostringstream contents;
    contents << file.rdbuf();
    text = contents.str();
    return true;
#endif
}

// Null when the object cannot be produced. The asset comes back reset and named but not awoken; a
// caller that needs the awake runs it later, as vezod-terrain-data does on its loaded copy.
TerrainData* MakeTerrainData(const char* name)
{
    TerrainData* data = static_cast<TerrainData*>(Object::Produce(kTerrainDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (data == nullptr)
        return nullptr;
    data->Reset();
    data->SetName(name);
    return data;
}

void SetFormulaHeights(TerrainData& data, int resolution, const Vector3f& size, const HeightFunction& height)
{
    SetFormulaHeights(data.GetHeightmap(), resolution, size, height);
}

void SetFormulaHeights(Heightmap& heightmap, int resolution, const Vector3f& size, const HeightFunction& height)
{
    // The heightmap may round the resolution, so the width and height are read back afterwards and
    // the block is sized from them, not from the argument.
    heightmap.SetResolution(resolution);
    heightmap.SetSize(size);
    const int w = heightmap.GetWidth(), h = heightmap.GetHeight();
    // Dividing by w − 1 puts the first and last samples exactly on the terrain's edges: with 65
    // samples over 64 m they lie 1 m apart and the last is at 64 m. Values are stored as fractions
    // of size.y, so 4 m on an 8 m terrain becomes 0.5.
    std::vector<float> samples(size_t(w) * size_t(h));
    // The block is row by row: sample (x, y) at y · w + x, x along the terrain's X.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            samples[size_t(y) * size_t(w) + size_t(x)] =
                float(height(double(x) * size.x / (w - 1), double(y) * size.z / (h - 1)) / double(size.y));
    heightmap.SetHeights(0, 0, w, h, samples.data(), false);
}

// Null when the object cannot be produced. The size is in pixels, and the pixels are given as
// 32-bit colours whatever the format.
Texture2D* MakeCheckerTexture(const char* name, int size, ColorRGBA32 first, ColorRGBA32 second, int cells, TextureFormat format, int instanceID)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, instanceID, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->SetName(name);
    texture->InitTexture(size, size, format, Texture2D::kMipmapMask);
    std::vector<ColorRGBA32> pixels(size_t(size) * size_t(size));
    // Pixels along one square: 32 pixels in 4 cells gives 8. The division rounds down, so 10
    // pixels in 4 cells gives squares of 2 and five of them across. The two limits keep the
    // divisor and the result at 1 or more, also for zero cells or more cells than pixels.
    const int cell = std::max(1, size / std::max(cells, 1));
    // The parity of column plus row picks the colour: with squares of 8, pixel (8, 0) is in an odd
    // square and gets the second colour, (8, 8) the first.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels[size_t(y) * size_t(size) + size_t(x)] = ((x / cell + y / cell) & 1) ? second : first;
    texture->SetPixels32(0, pixels.data(), int(pixels.size()));
    // Comes after level 0 is filled, because the smaller mip levels are made from it.
    texture->Apply(true, false);
    return texture;
}

// The alphamap resolution and the splat prototypes must be set first, since they give the block
// its size. Weights are passed on as the function returns them, without being scaled to a sum of
// 1.
void PaintWeights(TerrainData& data, const WeightFunction& weight)
{
    SplatDatabase& splats = data.GetSplatDatabase();
    const int a = splats.GetAlphamapResolution();
    const int layers = int(splats.GetSplatPrototypes().size());
    // The layers of one texel lie next to each other: with 64 texels a side and 4 layers, layer 2
    // of texel (1, 0) is at (0 · 64 + 1) · 4 + 2 = 6.
    std::vector<float> block(size_t(a) * size_t(a) * size_t(layers));
    for (int y = 0; y < a; ++y)
        for (int x = 0; x < a; ++x)
            for (int l = 0; l < layers; ++l)
                block[(size_t(y) * size_t(a) + size_t(x)) * size_t(layers) + size_t(l)] = weight((x + 0.5) / a, (y + 0.5) / a, l);
    splats.SetAlphamaps(0, 0, a, a, block.data());
}

// Over the demo's 64 m the result stays between 1 and 6.28 m (3 ± 2, plus at most 1.28 from the
// tilt along X), which fits the 8 m height.
double DemoHeight(double x, double z)
{
    return 3.0 + 2.0 * std::sin(x * 0.1) * std::cos(z * 0.15) + 0.02 * x;
}

namespace
{
// Grass, rock on slopes above 20 degrees, sand below 1.5 m, snow above 5 m.
int DemoLayer(const Heightmap& heightmap, double u, double v)
{
    const float height = heightmap.GetInterpolatedHeight(float(u), float(v));
    // Height is tested before slope, so a steep face above 5 m is snow, not rock. The numbers
    // returned are indices into the layers array given to BuildDemoTerrain.
    if (height > 5.0f)
        return 3;
    if (heightmap.GetSteepness(float(u), float(v)) > 20.0f)
        return 1;
    // Reached on gentle slopes alone; a steep face below 1.5 m has already become rock.
    return height < 1.5f ? 2 : 0;
}
}  // namespace

// The tree prefab may be null, as vezod-terrain-view passes it; the eight tree instances are added
// all the same.
void BuildDemoTerrain(TerrainData& data, Texture2D* const layers[4], Texture2D* grass, Vezod::GameObject* treePrefab)
{
    SetFormulaHeights(data, 65, kDemoTerrainSize, &DemoHeight);

    SplatDatabase& splats = data.GetSplatDatabase();
    // The first number is the alphamap's resolution, the second the base map's.
    splats.Init(64, 64);
    std::vector<SplatPrototype> splatLayers(4);
    for (int i = 0; i < 4; ++i)
    {
        splatLayers[i].texture = layers[i];
        splatLayers[i].tileSize = Vector2f(8.0f, 8.0f);
        // Gives 0, 0.25, 0.5 and 0.75, so the layers can be told apart in the specular-metallic
        // map.
        splatLayers[i].smoothness = 0.25f * i;
    }
    splats.SetSplatPrototypes(splatLayers);
    const Heightmap& heightmap = data.GetHeightmap();
    // Each texel gets weight 1 for the layer DemoLayer picks and 0 for the other three, so its
    // weights sum to 1. The prototypes set above are what make PaintWeights ask for four layers.
    PaintWeights(data, [&](double u, double v, int layer) { return DemoLayer(heightmap, u, v) == layer ? 1.0f : 0.0f; });
    // Has to follow the painting, or the base map would not show the new weights.
    splats.RecalculateBasemapIfDirty();

    DetailDatabase& details = data.GetDetailDatabase();
    // 64 samples a side in patches of 8, which makes 8 × 8 patches.
    details.SetDetailResolution(64, 8);
    DetailPrototype blade;
    blade.prototypeTexture = grass;
    blade.renderMode = kDetailRenderWaving;
    // Short blades: the trunks of the ring (1 m cubes) stay in sight above them.
    blade.minWidth = 0.3f;
    blade.maxWidth = 0.5f;
    blade.minHeight = 0.2f;
    blade.maxHeight = 0.35f;
    details.SetDetailPrototypes(std::vector<DetailPrototype>(1, blade));
    const int resolution = details.GetResolution();
    // Grass grows where DemoLayer gives layer 0, with 1 to 3 blades a sample in diagonal stripes:
    // (0, 0) gets 1, (1, 1) gets 3 and (3, 0) gets 1 again.
    std::vector<int> counts(size_t(resolution) * size_t(resolution));
    for (int y = 0; y < resolution; ++y)
        for (int x = 0; x < resolution; ++x)
            counts[size_t(y) * size_t(resolution) + size_t(x)] =
                DemoLayer(heightmap, (x + 0.5) / resolution, (y + 0.5) / resolution) == 0 ? 1 + (x + y) % 3 : 0;
    details.SetLayer(0, 0, resolution, resolution, 0, counts.data());

    // The stored list only: the runtime prototypes are the loaded asset's (its
    // awake refreshes them), and a builder's prefab may not resolve yet.
    TreeDatabase& trees = data.GetTreeDatabase();
    trees.GetTreePrototypes().assign(1, TreePrototype());
    trees.GetTreePrototypes()[0].prefab = treePrefab;
    // Eight trees 45 degrees apart. Positions are fractions of the terrain, so the radius of 0.35
    // is 22.4 m and the first tree stands at x = 0.85, or 54.4 m. Heights grow from 1.0 to 1.7,
    // which makes the instances distinguishable.
    for (int i = 0; i < 8; ++i)
    {
        const double angle = i * 0.25 * 3.14159265358979;
        TreeInstance tree;
        tree.position = Vector3f(float(0.5 + 0.35 * std::cos(angle)), 0.0f, float(0.5 + 0.35 * std::sin(angle)));
        tree.widthScale = 1.0f;
        tree.heightScale = 1.0f + 0.1f * i;
        tree.color = ColorRGBA32(255, 255, 255, 255);
        tree.lightmapColor = ColorRGBA32(255, 255, 255, 255);
        trees.AddTree(tree);
    }
}

// Also 0 when the texture has no pixels or they cannot be read. The size is not part of the hash,
// which is why DescribeTerrain prints it alongside.
uint64_t HashTexture(Texture2D* texture)
{
    if (texture == nullptr)
        return 0;
    const int w = texture->GetDataWidth(), h = texture->GetDataHeight();
    std::vector<ColorRGBA32> pixels(size_t(w) * size_t(h));
    if (pixels.empty() || !texture->GetPixels32(0, pixels.data(), int(pixels.size())))
        return 0;
    // The exclusive-or comes before the multiplication, as FNV-1a requires, and the product is
    // meant to wrap at 64 bits. Pixel and channel order both affect the result.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const ColorRGBA32& pixel : pixels)
        for (int c = 0; c < 4; ++c)
            hash = (hash ^ pixel[c]) * 0x100000001b3ull;
    return hash;
}

namespace
{
// Returns a temporary string; the callers use its c_str() inside the same Format call, while it is
// still alive.
std::string Vector(const Vector3f& v)
{
    return Format("(%.4f, %.4f, %.4f)", v.x, v.y, v.z);
}

const char* TreeTypeName(TreeDatabase::Prototype::Type type)
{
    switch (type)
    {
        case TreeDatabase::Prototype::kMesh:
            return "mesh";
        case TreeDatabase::Prototype::kLODGroup:
            return "LOD group";
        default:
            return "invalid";
    }
}
}  // namespace

std::string DescribeTerrain(TerrainData& data)
{
    std::string out;
    Heightmap& heightmap = data.GetHeightmap();
    out += Format("heightmap %d x %d, levels %d, %d patches, size %s\n", heightmap.GetWidth(), heightmap.GetHeight(), heightmap.GetMipLevels(),
                  heightmap.GetTotalPatchCount(), Vector(heightmap.GetSize()).c_str());
    const HeightmapBounds all = heightmap.GetBounds();
    out += Format("bounds centre %s extent %s\n", Vector(all.center).c_str(), Vector(all.extent).c_str());
    // An asset without heights has no patches to ask for.
    if (heightmap.GetWidth() > 0)
    {
        // Runs from the single coarsest patch down to level 0, which makes GetMipLevels() + 1
        // levels. The patches along a side double at each step: with 2 mip levels, level 2 has 1 ×
        // 1, level 1 has 2 × 2 and level 0 has 4 × 4.
        for (int level = heightmap.GetMipLevels(); level >= 0; --level)
        {
            const int along = 1 << (heightmap.GetMipLevels() - level);
            for (int py = 0; py < along; ++py)
                for (int px = 0; px < along; ++px)
                {
                    const HeightmapBounds bounds = heightmap.GetBounds(px, py, level);
                    out += Format("patch %d level %d (%d, %d): error %.5f, centre %s, extent %s\n", heightmap.GetPatchIndex(px, py, level), level, px,
                                  py, heightmap.GetMaximumHeightError(px, py, level), Vector(bounds.center).c_str(), Vector(bounds.extent).c_str());
                }
        }
    }
    SplatDatabase& splats = data.GetSplatDatabase();
    out += Format("splat layers %d, alphamaps %d of %d x %d\n", int(splats.GetSplatPrototypes().size()), splats.GetAlphaTextureCount(),
                  splats.GetAlphamapResolution(), splats.GetAlphamapResolution());
    // Either map may be null; it then prints as 0 x 0 with hash 0.
    Texture2D* base = splats.GetBasemap();
    Texture2D* specular = splats.GetSpecularMetallicMap();
    out += Format("base map %d x %d hash %016llx\n", base != nullptr ? base->GetDataWidth() : 0, base != nullptr ? base->GetDataHeight() : 0,
                  (unsigned long long)HashTexture(base));
    out += Format("specular-metallic map %d x %d hash %016llx\n", specular != nullptr ? specular->GetDataWidth() : 0,
                  specular != nullptr ? specular->GetDataHeight() : 0, (unsigned long long)HashTexture(specular));
    DetailDatabase& details = data.GetDetailDatabase();
    // Adds up the layers stored per patch, so a patch holding two detail layers counts twice.
    int layersInPatches = 0;
    for (const DetailPatch& patch : details.GetPatches())
        layersInPatches += int(patch.layerIndices.size());
    Texture2D* atlas = details.GetAtlasTexture();
    out += Format("details %d x %d patches of %d samples, %d prototypes, %d patch layers, atlas %d x %d\n", details.GetPatchCount(),
                  details.GetPatchCount(), details.GetPatchSamples(), int(details.GetDetailPrototypes().size()), layersInPatches,
                  atlas != nullptr ? atlas->GetDataWidth() : 0, atlas != nullptr ? atlas->GetDataHeight() : 0);
    const TreeDatabase& trees = data.GetTreeDatabase();
    // This is the runtime list, not the stored one BuildDemoTerrain fills through
    // GetTreePrototypes(), so it reflects what the awake made of the prefabs.
    for (size_t i = 0; i < trees.GetPrototypes().size(); ++i)
    {
        const TreeDatabase::Prototype& prototype = trees.GetPrototypes()[i];
        out += Format("tree prototype %d: %s, height %.3f, top %.3f, width %.3f\n", int(i), TreeTypeName(prototype.type), prototype.treeHeight,
                      prototype.treeTop, prototype.treeWidth);
    }
    out += Format("trees %d\n", int(trees.GetInstances().size()));
    for (const TreeInstance& tree : trees.GetInstances())
        out += Format("tree %d at %s\n", tree.index, Vector(tree.position).c_str());
    return out;
}
}  // namespace TerrainBuild
