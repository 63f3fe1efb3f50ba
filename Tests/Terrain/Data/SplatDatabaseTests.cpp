// The splat database: layers and alphamaps, block reads and writes of the
// weights, the resolutions, and the base and specular-metallic maps against
// an oracle that recomputes them in double from the layer texels.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Shading/FixedColorSpace.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Terrain/Data/TerrainDataTestSupport.h"

namespace
{
// The base map recomputed from the layers' texels: each base texel's layer
// texel found from its own index (not by stepping), the weight texel the
// nearest one, the blend summed in double and floored per layer.
struct SplatOracle
{
    // The defaults describe a single texel tiled once, which is what a layer without a texture
    // needs: each lookup then wraps to texel 0.
    struct Layer
    {
        std::vector<ColorRGBA32> texels;  // at the chosen mip level
        int width = 1, height = 1;
        double tilesX = 1, tilesZ = 1, offsetX = 0, offsetY = 0;
    };
    std::vector<Layer> layers;
    std::vector<uint8_t> weights;  // A² × layers
    int alphamapResolution = 0;

    // Chooses the mip whose texels come closest to base texels without falling below them in
    // number. A 64 x 64 texture tiled 64 / 15 times over R = 64 covers 15 x 15 base texels per
    // tile: 4096 / 225 is 18 in integers, half of log2(18) is 2.08, so mip 2.
    static int MipFor(int w, int h, int mipCount, int R, double tilesX, double tilesZ)
    {
        // A tile smaller than one base texel would round to 0, and the next line divides by the
        // product.
        const int bx = std::max(1, int(R / tilesX)), bz = std::max(1, int(R / tilesZ));
        // Halving the logarithm turns a ratio of areas into a ratio of sides. When the tile covers
        // more base texels than the texture has, the integer quotient is 0, its logarithm is minus
        // infinity, and the next line returns mip 0.
        const double level = 0.5 * std::log2(double((w * h) / (bx * bz)));
        return level <= 0 ? 0 : std::min(int(level), mipCount - 1);
    }

    // The layer texel under base texel (x, y) of an R × R map.
    static const ColorRGBA32& Texel(const Layer& layer, int x, int y, int R)
    {
        // Steps are cut to 16 fractional bits, as in 16.16 fixed point, because the lost fraction
        // can move a lookup to the neighbouring texel. A 32-texel layer tiled once over R = 32
        // steps by 65536, exactly one texel.
        const double stepX = std::trunc(layer.tilesX * layer.width / R * 65536.0);
        const double stepY = std::trunc(layer.tilesZ * layer.height / R * 65536.0);
        // Half a step is added so that a base texel samples at its middle. The offset is a
        // fraction of the terrain, and multiplying by the tile count turns it into tiles.
        const double startX = std::trunc(layer.offsetX * layer.tilesX * layer.width * 65536.0) + std::trunc(stepX / 2);
        const double startY = std::trunc(layer.offsetY * layer.tilesZ * layer.height * 65536.0) + std::trunc(stepY / 2);
        const long long column = (long long)std::floor((startX + x * stepX) / 65536.0);
        const long long row = (long long)std::floor((startY + y * stepY) / 65536.0);
        // The % operator keeps the sign of a negative column, so the width is added and the
        // remainder taken again: column -9 of 16 gives -9, then 7.
        const long long c = ((column % layer.width) + layer.width) % layer.width;
        const long long r = ((row % layer.height) + layer.height) % layer.height;
        return layer.texels[size_t(r * layer.width + c)];
    }

    ColorRGBA32 Base(int x, int y, int R) const
    {
        const int A = alphamapResolution;
        // Several base texels share one weight texel when R is larger than A: with A = 16 and R =
        // 64, x from 4 to 7 reads weight column 1.
        const size_t weightTexel = size_t(std::floor(double(y) * A / R)) * size_t(A) + size_t(std::floor(double(x) * A / R));
        double sum[4] = {0, 0, 0, 0};
        for (size_t l = 0; l < layers.size(); ++l)
        {
            const ColorRGBA32& v = Texel(layers[l], x, y, R);
            const double a = weights[weightTexel * layers.size() + l];
            // Dividing by 256 while full weight is 255 means a fully painted layer loses a little:
            // 255 * 255 / 256 floors to 254. Flooring each layer before the sum matters, as
            // flooring the total could come out higher.
            for (int c = 0; c < 4; ++c)
                sum[c] += std::floor(v[c] * a / 256.0);
        }
        return ColorRGBA32(uint8_t(std::min(sum[0], 255.0)), uint8_t(std::min(sum[1], 255.0)), uint8_t(std::min(sum[2], 255.0)),
                           uint8_t(std::min(sum[3], 255.0)));
    }
};

// Sets up a flat terrain and compares the splat database's base map with SplatOracle. Layers come
// first, because Paint sizes its block by their number, and Oracle has to be taken after the last
// change, since it copies layers, resolutions and weights as they stand.
class SplatDatabaseTest : public TerrainDataTest
{
protected:
    void SetUp() override
    {
        TerrainDataTest::SetUp();
        // The 64 x 64 ground size is repeated as 64.0 in Oracle, so the two have to change
        // together.
        SetHeights(33, Vector3f(64.0f, 10.0f, 64.0f), [](double, double) { return 0.0; });
    }
    SplatDatabase& Splats() { return Data().GetSplatDatabase(); }

    Texture2D& PatternTexture(int size, int seed, TextureFormat format = kTexFormatRGBA32)
    {
        // Red and green differ by column and row, so a swapped or shifted lookup shows; values
        // past 255 wrap in the byte. Alpha stays between 200 and 207 and so differs from a
        // filled-in 255.
        return MakeTexture(
            size, size, [seed](int x, int y) { return ColorRGBA32(uint8_t(x * 7 + seed), uint8_t(y * 5 + 3 * seed), uint8_t((x ^ y) * 3), uint8_t(200 + (x & 7))); },
            format);
    }

    // Weights of texel (x, y) for layer l by a function, painted as floats.
    void Paint(const std::function<int(int x, int y, int layer)>& weight)
    {
        // Both sizes are read at the time of the call, so a later change of layers or resolution
        // needs a new Paint.
        const int A = Splats().GetAlphamapResolution();
        const int layers = int(Splats().GetSplatPrototypes().size());
        std::vector<float> block(size_t(A) * A * layers);
        // Dividing by 255 lets a byte weight survive the trip through float: 170 becomes 0.6667
        // and is stored as 170 again.
        for (int y = 0; y < A; ++y)
            for (int x = 0; x < A; ++x)
                for (int l = 0; l < layers; ++l)
                    block[(size_t(y) * A + x) * layers + l] = weight(x, y, l) / 255.0f;
        Splats().SetAlphamaps(0, 0, A, A, block.data());
    }

    SplatOracle Oracle()
    {
        SplatOracle oracle;
        oracle.alphamapResolution = Splats().GetAlphamapResolution();
        const int R = Splats().GetBaseMapResolution();
        for (const SplatPrototype& layer : Splats().GetSplatPrototypes())
        {
            SplatOracle::Layer sampled;
            Texture2D* texture = layer.texture;
            // A layer without a texture keeps the 1 x 1 defaults and paints with one white texel,
            // whatever its tile size.
            if (texture != nullptr)
            {
                // Tile size and offset come in world units. A tile of 16 repeats 64 / 16 = 4
                // times, and an offset of 3 is 3 / 64 of the terrain, which Texel multiplies by 4
                // to get 3 / 16 of a tile.
                sampled.tilesX = 64.0 / layer.tileSize.x;
                sampled.tilesZ = 64.0 / layer.tileSize.y;
                sampled.offsetX = layer.tileOffset.x / 64.0;
                sampled.offsetY = layer.tileOffset.y / 64.0;
                const int mip = SplatOracle::MipFor(texture->GetDataWidth(), texture->GetDataHeight(), texture->CountDataMipmaps(), R,
                                                    sampled.tilesX, sampled.tilesZ);
                // Each mip halves the sides, and the floor of 1 keeps a narrow texture from
                // reaching size 0.
                sampled.width = std::max(texture->GetDataWidth() >> mip, 1);
                sampled.height = std::max(texture->GetDataHeight() >> mip, 1);
                sampled.texels = Texels(*texture, mip);
            }
            else
                sampled.texels.assign(1, ColorRGBA32(255, 255, 255, 255));
            oracle.layers.push_back(sampled);
        }
        dynamic_array<uint8_t> weights(kMemTempAlloc);
        // The weights come interleaved by layer, the order in which Base indexes them.
        Splats().GetAlphamaps(weights, true);
        oracle.weights.assign(weights.begin(), weights.end());
        return oracle;
    }

    void ExpectBaseMapMatchesOracle()
    {
        Texture2D* base = Splats().GetBasemap();
        ASSERT_NE(base, nullptr);
        const int R = Splats().GetBaseMapResolution();
        ASSERT_EQ(base->GetDataWidth(), R);
        const std::vector<ColorRGBA32> texels = Texels(*base);
        const SplatOracle oracle = Oracle();
        int wrong = 0;
        // The counter goes up on each mismatch, but just the first five are printed; the final
        // check still reports the full number.
        for (int y = 0; y < R; ++y)
            for (int x = 0; x < R; ++x)
                if (texels[size_t(y) * R + x] != oracle.Base(x, y, R) && ++wrong <= 5)
                    ADD_FAILURE() << "base texel (" << x << ", " << y << ")";
        EXPECT_EQ(wrong, 0);
    }
};

// Tile size and offset stay at their defaults. The same texture may be given more than once and
// then makes separate layers.
std::vector<SplatPrototype> Layers(std::initializer_list<Texture2D*> textures)
{
    std::vector<SplatPrototype> layers;
    for (Texture2D* texture : textures)
    {
        SplatPrototype layer;
        layer.texture = texture;
        layers.push_back(layer);
    }
    return layers;
}
}  // namespace

TEST_F(SplatDatabaseTest, ANewDatabaseAndItsFirstLayer)
{
    EXPECT_EQ(Splats().GetAlphamapResolution(), 512);
    EXPECT_EQ(Splats().GetBaseMapResolution(), 512);
    EXPECT_TRUE(Splats().GetSplatPrototypes().empty());
    EXPECT_EQ(Splats().GetAlphaTextureCount(), 0);
    EXPECT_EQ(Splats().GetBasemap(), nullptr) << "not computed yet";

    // The arguments are the alphamap resolution and then the base map resolution.
    Splats().Init(32, 64);
    Texture2D& layer = PatternTexture(64, 1);
    // No recalculation is asked for before the base map is compared, so setting the layers has to
    // leave it up to date.
    Splats().SetSplatPrototypes(Layers({&layer}));
    ASSERT_EQ(Splats().GetAlphaTextureCount(), 1);
    Texture2D* alphamap = Splats().GetAlphaTexture(0);
    ASSERT_NE(alphamap, nullptr);
    EXPECT_STREQ(alphamap->GetName(), "SplatAlpha 0");
    EXPECT_EQ(alphamap->GetDataFormat(), kTexFormatARGB32);
    for (const ColorRGBA32& texel : Texels(*alphamap))
        ASSERT_EQ(texel, ColorRGBA32(255, 0, 0, 0)) << "an unpainted terrain shows layer 0";
    // Tiled 64 / 15 times over 64 texels: read at mip 2 (bx = 15), each
    // channel v · 255 / 256 floored.
    ExpectBaseMapMatchesOracle();
    Texture2D* base = Splats().GetBasemap();
    EXPECT_EQ(base->GetHideFlags(), 61);
    EXPECT_NE(base->GetInstanceID(), 0);
    EXPECT_FALSE(Splats().IsBaseMapDirty());
}

TEST_F(SplatDatabaseTest, BaseMapsAgainstTheOracle)
{
    struct Case
    {
        const char* name;
        int layers;
        int textureSize;
        Vector2f tileSize;
        Vector2f tileOffset;
        int alphamap, base;
    };
    // Between them the cases reach a negative offset, which makes rows wrap from below 0, a base
    // map eight times as fine as the weights, and a fifth layer, which needs a second alphamap.
    const Case cases[] = {
        {"one layer, no tiling", 1, 32, Vector2f(64, 64), Vector2f(0, 0), 16, 32},
        {"two layers, tiled and offset", 2, 64, Vector2f(16, 8), Vector2f(3, -5), 32, 64},
        {"three layers, base finer than the weights", 3, 16, Vector2f(10, 30), Vector2f(0.5f, 0), 16, 128},
        {"five layers over two alphamaps", 5, 32, Vector2f(5, 5), Vector2f(0, 1), 16, 64},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Splats().Init(c.alphamap, c.base);
        std::vector<SplatPrototype> layers;
        for (int i = 0; i < c.layers; ++i)
        {
            SplatPrototype layer;
            layer.texture = &PatternTexture(c.textureSize, 11 * i);
            layer.tileSize = c.tileSize;
            layer.tileOffset = c.tileOffset;
            layers.push_back(layer);
        }
        Splats().SetSplatPrototypes(layers);
        // Every texel's weights split between two layers (adding up to 255).
        Paint([&](int x, int y, int l) {
            // With five layers, texel (4, 2) has first = (1 + 2) % 5 = 3 and share = (148 + 22) %
            // 256 = 170, so layer 3 gets 170 and layer 4 gets 85. With one layer both indices are
            // 0 and it gets the share alone.
            const int first = (x / 3 + y) % c.layers, second = (first + 1) % c.layers;
            const int share = (x * 37 + y * 11) % 256;
            return l == first ? share : (l == second ? 255 - share : 0);
        });
        // Painting marks the base map dirty without computing it, so the comparison has to wait
        // for the recalculation.
        EXPECT_TRUE(Splats().IsBaseMapDirty());
        Splats().RecalculateBasemapIfDirty();
        EXPECT_FALSE(Splats().IsBaseMapDirty());
        ExpectBaseMapMatchesOracle();
    }
}

TEST_F(SplatDatabaseTest, WeightBlocksAndTheAlphamapsOfFiveLayers)
{
    Splats().Init(16, 16);
    Texture2D& texture = PatternTexture(16, 0);
    Splats().SetSplatPrototypes(Layers({&texture, &texture, &texture, &texture, &texture}));
    ASSERT_EQ(Splats().GetAlphaTextureCount(), 2);
    // A 3 x 2 block at (4, 5), layer fastest.
    std::vector<float> block(3 * 2 * 5);
    // The values step through 0 to 16 sixteenths and do not add up to 1 per texel, so reading them
    // back also shows that the block is not normalised.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = float(i % 17) / 16.0f;
    Splats().SetAlphamaps(4, 5, 3, 2, block.data());
    // Starting from -1, a weight outside the valid range, makes an entry that was never written
    // fail the check.
    std::vector<float> read(block.size(), -1.0f);
    Splats().GetAlphamaps(4, 5, 3, 2, read.data());
    // Rounding to a byte is off by at most half a step of 1 / 255; the extra 0.001 allows for
    // float error.
    for (size_t i = 0; i < block.size(); ++i)
        EXPECT_NEAR(read[i], block[i], 0.501f / 255.0f) << i;
    // Layers 5 to 7 do not exist: the second alphamap's G, B and A are 0.
    const std::vector<ColorRGBA32> second = Texels(*Splats().GetAlphaTexture(1));
    for (int y = 5; y < 7; ++y)
        for (int x = 4; x < 7; ++x)
        {
            const ColorRGBA32& texel = second[size_t(y) * 16 + x];
            // Each alphamap holds four layers, so layer 4 sits in the red channel of the second
            // one. Texel (5, 6) takes block[24] = 7 / 16, and 111.56 + 0.5 is cut to 112.
            EXPECT_EQ(texel.r, uint8_t(block[((y - 5) * 3 + (x - 4)) * 5 + 4] * 255.0f + 0.5f));
            EXPECT_EQ(texel.g + texel.b + texel.a, 0);
        }
    // The bytes of every texel, layers interleaved.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    Splats().GetAlphamaps(bytes, true);
    ASSERT_EQ(bytes.size(), 16u * 16u * 5u);
    // This is layer 1 of texel (4, 5), the first texel of the block; 1 / 16 is stored as 16.
    EXPECT_EQ(bytes[(5 * 16 + 4) * 5 + 1], uint8_t(block[1] * 255.0f + 0.5f));

    // Down to three layers: the second alphamap is destroyed.
    const int secondID = Splats().GetAlphaTextures()[1].GetInstanceID();
    Splats().SetSplatPrototypes(Layers({&texture, &texture, &texture}));
    EXPECT_EQ(Splats().GetAlphaTextureCount(), 1);
    EXPECT_EQ(Object::IDToPointer(secondID), nullptr);
}

TEST_F(SplatDatabaseTest, ResolutionsClampAndResetThePainting)
{
    Texture2D& texture = PatternTexture(16, 0);
    Splats().Init(16, 16);
    Splats().SetSplatPrototypes(Layers({&texture, &texture}));
    // All weight goes to layer 1, so that falling back to layer 0 can be told from keeping the
    // painting.
    Paint([](int, int, int l) { return l == 1 ? 255 : 0; });
    struct Case
    {
        int requested, alphamap;
    };
    // Requests are held between 16 and 2048, and 100 passes unchanged, so there is no rounding to
    // a power of two.
    for (const Case& c : {Case{5000, 2048}, Case{0, 16}, Case{-3, 16}, Case{100, 100}})
    {
        Splats().SetAlphamapResolution(c.requested);
        EXPECT_EQ(Splats().GetAlphamapResolution(), c.alphamap) << c.requested;
        Texture2D* alphamap = Splats().GetAlphaTexture(0);
        EXPECT_EQ(alphamap->GetDataWidth(), c.alphamap);
        for (const ColorRGBA32& texel : Texels(*alphamap))
            ASSERT_EQ(texel, ColorRGBA32(255, 0, 0, 0)) << "all weights back on layer 0";
    }
    Splats().SetAlphamapResolution(16);
    // The base map has the same limits: 1 becomes 16 and 4000 becomes 2048.
    for (int requested : {1, 4000})
    {
        Splats().SetBaseMapResolution(requested);
        EXPECT_EQ(Splats().GetBasemap()->GetDataWidth(), requested < 16 ? 16 : 2048);
    }
    // The specular-metallic map is a quarter of the base map, or the alphamap
    // resolution when that is smaller.
    struct Size
    {
        int alphamap, base, specular;
    };
    // A quarter of 512 is 128, which alphamap 512 allows and alphamap 64 cuts to 64. With both at
    // 16 the quarter, 4, is the smaller one.
    for (const Size& s : {Size{512, 512, 128}, Size{64, 512, 64}, Size{16, 16, 4}})
    {
        Splats().SetAlphamapResolution(s.alphamap);
        Splats().SetBaseMapResolution(s.base);
        EXPECT_EQ(Splats().GetSpecularMetallicMap()->GetDataWidth(), s.specular) << s.alphamap << ", " << s.base;
    }
}

TEST_F(SplatDatabaseTest, NoLayersMakeAWhiteBaseMapAndNoSpecular)
{
    Splats().Init(16, 32);
    // With no layers set, the test asks for the computation itself.
    Splats().RecalculateBasemap(false);
    // The white is a full 255 here, because no weight is applied; a white layer would come out as
    // 254.
    for (const ColorRGBA32& texel : Texels(*Splats().GetBasemap()))
        ASSERT_EQ(texel, ColorRGBA32(255, 255, 255, 255));
    for (const ColorRGBA32& texel : Texels(*Splats().GetSpecularMetallicMap()))
        ASSERT_EQ(texel, ColorRGBA32(0, 0, 0, 0));
}

TEST_F(SplatDatabaseTest, SpecularMetallicColoursAndSmoothness)
{
    Splats().Init(16, 64);
    Texture2D& rgb = MakeTexture(16, 16, [](int, int) { return ColorRGBA32(100, 150, 200, 255); }, kTexFormatRGB24);
    struct Case
    {
        bool metallic;
        ColorRGBA32 specular;
    };
    // In the metallic case the fourth component, 0.5, fills red, green and blue as 127. Otherwise
    // the first three are the colour, and red 1 weighted by 255 / 256 gives 254.
    for (const Case& c : {Case{true, ColorRGBA32(127, 127, 127, 254)}, Case{false, ColorRGBA32(254, 0, 0, 254)}})
    {
        SplatPrototype layer;
        layer.texture = &rgb;
        layer.specularMetallic = Vector4f(1.0f, 0.0f, 0.0f, 0.5f);
        layer.smoothness = 0.5f;
        // The flag is set before the layers because the maps are read straight after
        // SetSplatPrototypes.
        Splats().SetMaterialRequiresMetallic(c.metallic);
        Splats().SetSplatPrototypes(std::vector<SplatPrototype>(1, layer));
        for (const ColorRGBA32& texel : Texels(*Splats().GetSpecularMetallicMap()))
            ASSERT_EQ(texel, c.specular) << "metallic " << c.metallic;
        // No alpha in the layer's format: its texels take alpha 127 from the
        // smoothness, 126 once weighted by 255.
        for (const ColorRGBA32& texel : Texels(*Splats().GetBasemap()))
            ASSERT_EQ(texel, ColorRGBA32(99, 149, 199, 126));
    }
    // Without smoothness the missing alpha counts as 255, which the weight brings to 254. Changing
    // the flag just marks the map, so it has to be recalculated before it is read.
    Splats().SetMaterialRequiresSmoothness(false);
    EXPECT_TRUE(Splats().IsBaseMapDirty()) << "a change of either flag";
    Splats().RecalculateBasemapIfDirty();
    EXPECT_EQ(Texels(*Splats().GetBasemap())[0], ColorRGBA32(99, 149, 199, 254));
}

TEST_F(SplatDatabaseTest, AMissingLayerTextureIsReportedOnceAndPaintsWhite)
{
    Splats().Init(16, 32);
    SplatPrototype missing;  // no texture
    // Comparing the whole error list, and not searching it, is what catches a second report.
    LogCapture log;
    Splats().SetSplatPrototypes(std::vector<SplatPrototype>(1, missing));
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"TerrainData is missing splat texture 0."});
    for (const ColorRGBA32& texel : Texels(*Splats().GetBasemap()))
        ASSERT_EQ(texel, ColorRGBA32(254, 254, 254, 254));
}

TEST_F(SplatDatabaseTest, WeightsAddingUpPast255Saturate)
{
    Splats().Init(16, 16);
    Texture2D& grey = MakeTexture(16, 16, [](int, int) { return ColorRGBA32(200, 200, 200, 200); });
    Splats().SetSplatPrototypes(Layers({&grey, &grey}));
    // Both layers get full weight; SetAlphamaps does not scale them down, so the sum in the base
    // map has to be limited.
    Paint([](int, int, int) { return 255; });
    Splats().RecalculateBasemapIfDirty();
    // 199 + 199 would wrap to 142 in a byte.
    EXPECT_EQ(Texels(*Splats().GetBasemap())[0], ColorRGBA32(255, 255, 255, 255));
}

TEST_F(SplatDatabaseTest, SRGBLayersBlendInFloatsInLinearSpace)
{
    FixedColorSpace linear;
    linear.space = kLinearColorSpace;
    // The source is passed by address and must be in place before the layers are set, so that
    // every later computation sees linear space.
    SetColorSpaceSource(&linear);
    Splats().Init(16, 16);
    Texture2D& a = MakeTexture(16, 16, [](int x, int) { return ColorRGBA32(uint8_t(x * 16), 40, 250, 255); });
    Texture2D& b = MakeTexture(16, 16, [](int, int y) { return ColorRGBA32(10, uint8_t(y * 16), 0, 128); });
    a.SetStoredColorSpaceNoDirtyNoApply(kTexColorSpaceSRGB);
    std::vector<SplatPrototype> layers = Layers({&a, &b});
    // One tile over the whole terrain with 16 texels on both sides puts layer texel (x, y) under
    // base texel (x, y), so the loop below needs no oracle.
    for (SplatPrototype& layer : layers)
        layer.tileSize = Vector2f(64, 64);
    Splats().SetSplatPrototypes(layers);
    // The two weights add up to 255 in each column, so no channel saturates.
    Paint([](int x, int, int l) { return l == 0 ? x * 16 : 255 - x * 16; });
    Splats().RecalculateBasemapIfDirty();
    Texture2D* base = Splats().GetBasemap();
    EXPECT_EQ(base->GetStoredColorSpace(), kTexColorSpaceSRGB);
    const std::vector<ColorRGBA32> texels = Texels(*base);
    const std::vector<ColorRGBA32> ta = Texels(a), tb = Texels(b);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 4; ++c)
            {
                const double wa = (x * 16) / 255.0, wb = (255 - x * 16) / 255.0;
                const double va = ta[size_t(y) * 16 + x][c] / 255.0, vb = tb[size_t(y) * 16 + x][c] / 255.0;
                // Values are squared, blended and rooted, an approximation of sRGB with exponent
                // 2. At x = 8 red blends 128 and 10 at weights 128 and 127 to 90, where a blend of
                // the stored bytes would give 69. The tolerance of 1 covers float error just
                // beside a truncation.
                const int expected = int(std::trunc(255.0 * std::sqrt(wa * va * va + wb * vb * vb)));
                EXPECT_NEAR(texels[size_t(y) * 16 + x][c], expected, 1) << x << ", " << y << " channel " << c;
            }
    // The source has to be withdrawn before linear goes out of scope. The checks above are
    // EXPECTs, so a failure does not return early and skip this line.
    ClearColorSpaceSource(&linear);
}

TEST_F(SplatDatabaseTest, TheLoadingThreadsMapsWaitForTheirInstanceIDs)
{
    Texture2D& texture = PatternTexture(16, 3);
    Splats().Init(16, 32);
    Splats().SetSplatPrototypes(Layers({&texture}));
    // Drops the maps made by SetSplatPrototypes, so those seen below come from the loading path.
    Splats().MainThreadCleanup();
    // On the loading thread: computed, but without instance IDs.
    Splats().AwakeFromLoadThreaded();
    EXPECT_TRUE(Splats().DidCreateOnLoadingThread());
    // A map made on the loading thread is withheld, with the getter returning null, until the main
    // thread has registered it.
    EXPECT_EQ(Splats().GetSpecularMetallicMap(), nullptr);
    // The main thread's awake gives them IDs instead of computing again.
    Splats().AwakeFromLoad(kDidLoadThreaded);
    EXPECT_FALSE(Splats().DidCreateOnLoadingThread());
    ASSERT_NE(Splats().GetBasemap(), nullptr);
    EXPECT_EQ(Splats().GetBasemap()->GetHideFlags(), 61);
    ExpectBaseMapMatchesOracle();
}

TEST_F(SplatDatabaseTest, ZeroTileAndTerrainSizesStayFinite)
{
    Splats().Init(16, 16);
    SplatPrototype layer;
    layer.texture = &PatternTexture(16, 5);
    // A tile size of 0 makes the tile count infinite, 1e-30 makes it huge, -4 makes it negative,
    // and NAN and INFINITY make it not a number and 0. SplatOracle cannot check these, because its
    // casts to integers are undefined for such values.
    for (const Vector2f& tile : {Vector2f(0, 0), Vector2f(-4, 1e-30f), Vector2f(NAN, INFINITY)})
    {
        layer.tileSize = tile;
        // A new capture for each tile size ties an error to the case that logged it.
        LogCapture log;
        Splats().SetSplatPrototypes(std::vector<SplatPrototype>(1, layer));
        EXPECT_TRUE(log.Errors().empty());
        EXPECT_NE(Splats().GetBasemap(), nullptr);
    }
}
