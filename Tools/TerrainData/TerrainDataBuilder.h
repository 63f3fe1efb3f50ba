// Terrain data made through the object model, shared by the terrain tests,
// the benchmarks, vezod-terrain-data and the demo's builder: heights from a
// formula, generated layer textures and painted weights, detail layers, tree
// prototypes and instances, and a printed record of what an asset holds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Textures/Image/TextureFormat.h"

class TerrainData;
class Texture2D;
namespace Vezod
{
class GameObject;
}

namespace TerrainBuild
{
// A height in world units above the terrain's base at a point given in the
// terrain's own frame (x and z from 0 to its size).
typedef std::function<double(double x, double z)> HeightFunction;

TerrainData* MakeTerrainData(const char* name);

// Resolution (33 ... 32769 after the heightmap's rounding), size, and the
// samples at x · size.x / (w − 1), z · size.z / (h − 1) from the formula.
void SetFormulaHeights(TerrainData& data, int resolution, const Vector3f& size, const HeightFunction& height);

// A square texture of cells × cells checker squares of two colours, readable,
// with mip maps, in RGBA 32 bit or RGB 24 bit; made with the given instance ID
// (a new one for 0).
Texture2D* MakeCheckerTexture(const char* name, int size, ColorRGBA32 first, ColorRGBA32 second, int cells,
                              TextureFormat format = kTexFormatRGBA32, int instanceID = 0);

// Weights from a function of the alphamap texel (its centre, normalised) and
// the layer; written through the database's own block write.
typedef std::function<float(double u, double v, int layer)> WeightFunction;
void PaintWeights(TerrainData& data, const WeightFunction& weight);

// The bundled demo's terrain: 64 × 8 × 64 m, 65² samples of DemoHeight, four
// layers painted by height and slope over the given textures (grass, rock,
// sand, snow), a grass detail layer of the given texture, and trees of the
// given prefab on a ring away from the rays the demo casts. The tree
// prototypes are stored, not refreshed: the loaded asset's awake does that.
double DemoHeight(double x, double z);
extern const Vector3f kDemoTerrainSize;
void BuildDemoTerrain(TerrainData& data, Texture2D* const layers[4], Texture2D* grass, Vezod::GameObject* treePrefab);

// FNV-1a over a texture's mip-0 pixels (as 8-bit colours); 0 without one.
uint64_t HashTexture(Texture2D* texture);

// What the asset holds, one fact a line: the heightmap with every patch's
// error and bounds, the splat layers and derived-map hashes, the detail grid
// and prototypes, the tree prototypes and instances.
std::string DescribeTerrain(TerrainData& data);
}  // namespace TerrainBuild
