// The splat database's base map of 8 layers at 512 x 512 against a plain loop
// doing the same (the same texture reads and writes, one blend loop), and the
// heightmap's physics height field of 513 x 513 samples against Bullet's own
// height-field shape over a copy of the same samples.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include "Runtime/Physics3D/PhysicsModule.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"
#include "Tools/TerrainData/TerrainDataBuilder.h"

namespace
{
constexpr int kLayers = 8;
constexpr int kResolution = 512;

// Eight tiled layers of 256² textures over a 1000 m terrain, painted in
// pairs of weights that add up to 255.
struct SplatFixture
{
    PhysicsScene scene;  // the classes and the physics module
    TerrainData* data = nullptr;
    std::vector<Texture2D*> textures;

    SplatFixture()
    {
        // The physics module builds the heightmap's height field.
        InitializePhysicsModule();
        data = TerrainBuild::MakeTerrainData("Bench");
        TerrainBuild::SetFormulaHeights(*data, 513, Vector3f(1000, 600, 1000), [](double x, double z) { return 100 + 50 * std::sin(x * 0.01) * std::cos(z * 0.013); });
        std::vector<SplatPrototype> layers(kLayers);
        for (int i = 0; i < kLayers; ++i)
        {
            textures.push_back(TerrainBuild::MakeCheckerTexture("Layer", 256, ColorRGBA32(uint8_t(30 * i), 120, 200, 255), ColorRGBA32(90, uint8_t(20 * i), 40, 255), 8));
            layers[size_t(i)].texture = textures.back();
            layers[size_t(i)].tileSize = Vector2f(10.0f + 7.0f * i, 12.0f + 5.0f * i);
        }
        SplatDatabase& splats = data->GetSplatDatabase();
        splats.Init(kResolution, kResolution);
        splats.SetSplatPrototypes(layers);
        TerrainBuild::PaintWeights(*data, [](double u, double v, int layer) {
            const int first = int(u * 7 + v * 5) % kLayers;
            const float share = float(0.5 + 0.5 * std::sin(u * 40.0));
            return layer == first ? share : (layer == (first + 1) % kLayers ? 1.0f - share : 0.0f);
        });
        splats.RecalculateBasemapIfDirty();
    }
};

SplatFixture& Splats()
{
    static SplatFixture* s_Fixture = new SplatFixture();
    return *s_Fixture;
}

void BM_RecalculateBasemap512Of8Layers(benchmark::State& state)
{
    SplatDatabase& splats = Splats().data->GetSplatDatabase();
    for (auto _ : state)
    {
        splats.RecalculateBasemap(false);
        benchmark::DoNotOptimize(splats.GetBasemap());
    }
}
BENCHMARK(BM_RecalculateBasemap512Of8Layers)->Unit(benchmark::kMillisecond);

// The same work written out plainly: every layer's texels read at the level
// whose texel matches a base-map texel, the weights read from the alphamaps,
// one loop blending in 8 bits with 16.16 steps, the two maps written and their
// mip maps rebuilt.
void BM_PlainLoopBasemap512Of8Layers(benchmark::State& state)
{
    SplatFixture& fixture = Splats();
    SplatDatabase& splats = fixture.data->GetSplatDatabase();
    const int R = kResolution, A = kResolution, S = std::min(R / 4, A);
    Texture2D* base = splats.GetBasemap();
    Texture2D* specular = splats.GetSpecularMetallicMap();
    struct Layer
    {
        std::vector<ColorRGBA32> texels;
        int width, height, mip, stepX, stepY;
    };
    std::vector<Layer> layers(kLayers);
    for (int i = 0; i < kLayers; ++i)
    {
        const SplatPrototype& prototype = splats.GetSplatPrototypes()[size_t(i)];
        const double tilesX = 1000.0 / prototype.tileSize.x, tilesZ = 1000.0 / prototype.tileSize.y;
        const int bx = std::max(1, int(R / tilesX)), bz = std::max(1, int(R / tilesZ));
        Layer& layer = layers[size_t(i)];
        layer.mip = std::min(std::max(int(0.5f * std::log2(float((256 * 256) / (bx * bz)))), 0), fixture.textures[size_t(i)]->CountDataMipmaps() - 1);
        layer.width = std::max(256 >> layer.mip, 1);
        layer.height = layer.width;
        layer.stepX = int(tilesX * layer.width / R * 65536.0);
        layer.stepY = int(tilesZ * layer.height / R * 65536.0);
        layer.texels.resize(size_t(layer.width) * layer.height);
    }
    std::vector<ColorRGBA32> alpha[2] = {std::vector<ColorRGBA32>(size_t(A) * A), std::vector<ColorRGBA32>(size_t(A) * A)};
    std::vector<ColorRGBA32> out(size_t(R) * R), outSpecular(size_t(S) * S);
    ColorRGBA32 specularColors[kLayers];
    for (int i = 0; i < kLayers; ++i)
        specularColors[i] = ColorRGBA32(0, 0, 0, 255);
    for (auto _ : state)
    {
        for (int i = 0; i < kLayers; ++i)
            fixture.textures[size_t(i)]->GetPixels32(layers[size_t(i)].mip, layers[size_t(i)].texels.data(), int(layers[size_t(i)].texels.size()));
        for (int k = 0; k < 2; ++k)
            splats.GetAlphaTexture(k)->GetPixels32(0, alpha[k].data(), int(alpha[k].size()));
        int rows[kLayers];
        for (int i = 0; i < kLayers; ++i)
            rows[i] = (layers[size_t(i)].stepY / 2) & ((layers[size_t(i)].height << 16) - 1);
        for (int y = 0; y < R; ++y)
        {
            int columns[kLayers];
            for (int i = 0; i < kLayers; ++i)
                columns[i] = (layers[size_t(i)].stepX / 2) & ((layers[size_t(i)].width << 16) - 1);
            for (int x = 0; x < R; ++x)
            {
                const size_t w = size_t(y) * A + size_t(x);
                int sum[4] = {0, 0, 0, 0};
                for (int i = 0; i < kLayers; ++i)
                {
                    const Layer& layer = layers[size_t(i)];
                    const ColorRGBA32& v = layer.texels[size_t(rows[i] >> 16) * layer.width + size_t(columns[i] >> 16)];
                    const int a = alpha[i / 4][w][i % 4];
                    for (int c = 0; c < 4; ++c)
                        sum[c] += (v[c] * a) >> 8;
                    columns[i] = (columns[i] + layer.stepX) & ((layer.width << 16) - 1);
                }
                out[size_t(y) * R + x] = ColorRGBA32(uint8_t(std::min(sum[0], 255)), uint8_t(std::min(sum[1], 255)), uint8_t(std::min(sum[2], 255)),
                                                     uint8_t(std::min(sum[3], 255)));
            }
            for (int i = 0; i < kLayers; ++i)
                rows[i] = (rows[i] + layers[size_t(i)].stepY) & ((layers[size_t(i)].height << 16) - 1);
        }
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x)
            {
                const size_t w = size_t(y * (A / S)) * A + size_t(x * (A / S));
                int sum[4] = {0, 0, 0, 0};
                for (int i = 0; i < kLayers; ++i)
                {
                    const int a = alpha[i / 4][w][i % 4];
                    for (int c = 0; c < 4; ++c)
                        sum[c] += (specularColors[i][c] * a) >> 8;
                }
                outSpecular[size_t(y) * S + x] = ColorRGBA32(uint8_t(std::min(sum[0], 255)), uint8_t(std::min(sum[1], 255)), uint8_t(std::min(sum[2], 255)),
                                                             uint8_t(std::min(sum[3], 255)));
            }
        base->SetPixels32(0, out.data(), int(out.size()));
        specular->SetPixels32(0, outSpecular.data(), int(outSpecular.size()));
        base->RebuildMipMap();
        specular->RebuildMipMap();
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PlainLoopBasemap512Of8Layers)->Unit(benchmark::kMillisecond);

// The terrain data's height field: the heightmap's samples turned into the
// physics layer's field and its Bullet shape, as a load does.
void BM_HeightFieldBuild513(benchmark::State& state)
{
    Heightmap& heightmap = Splats().data->GetHeightmap();
    for (auto _ : state)
    {
        heightmap.AwakeFromLoad();
        benchmark::DoNotOptimize(heightmap.GetPxHeightField());
    }
}
BENCHMARK(BM_HeightFieldBuild513)->Unit(benchmark::kMicrosecond);

// Bullet's own height-field shape over a copy of the same samples in the
// column order it reads (the shape does not own its data: a field of its own
// needs that copy), as the anchor of what a height field costs at least.
void BM_BulletHeightfieldShape513(benchmark::State& state)
{
    const Heightmap& heightmap = Splats().data->GetHeightmap();
    const std::vector<int16_t>& samples = heightmap.GetRawHeights();
    const int rows = heightmap.GetWidth(), columns = heightmap.GetHeight();
    for (auto _ : state)
    {
        std::vector<int16_t> copy(samples.size());
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                copy[size_t(c) * rows + r] = samples[size_t(r) * columns + c];
        btHeightfieldTerrainShape* shape = new btHeightfieldTerrainShape(rows, columns, copy.data(), heightmap.GetScale().y / 32766.0f, 0.0f,
                                                                          heightmap.GetScale().y, 1, PHY_SHORT, false);
        benchmark::DoNotOptimize(shape);
        delete shape;
    }
}
BENCHMARK(BM_BulletHeightfieldShape513)->Unit(benchmark::kMicrosecond);
}  // namespace
