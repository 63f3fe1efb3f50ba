#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/Terrain/Heightmap.h"
#include "Tests/Terrain/HeightmapTestSupport.h"
#include "Tests/Serialization/StreamedTransferSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// World height of a sample with clamped coordinates, straight from the stored samples.
double Sample(const Heightmap& map, int x, int y)
{
    x = std::max(0, std::min(x, map.GetWidth() - 1));
    y = std::max(0, std::min(y, map.GetHeight() - 1));
    return double(map.GetRawHeights()[size_t(x) * map.GetHeight() + y]) * map.GetScale().y / 32766.0;
}

// The largest vertical distance between the full grid and the patch drawn at its
// level, by interpolating each fine sample inside its coarse cell directly.
double ReferenceError(const Heightmap& map, int px, int py, int level)
{
    const int step = 1 << level;
    const int x0 = px * 16 * step;
    const int y0 = py * 16 * step;
    double worst = 0.0;
    for (int i = 0; i <= 16 * step; ++i)
    {
        for (int j = 0; j <= 16 * step; ++j)
        {
            const int ca = std::min(i / step, 15);
            const int cb = std::min(j / step, 15);
            const double fa = double(i - ca * step) / step;
            const double fb = double(j - cb * step) / step;
            const double h00 = Sample(map, x0 + ca * step, y0 + cb * step);
            const double h10 = Sample(map, x0 + (ca + 1) * step, y0 + cb * step);
            const double h01 = Sample(map, x0 + ca * step, y0 + (cb + 1) * step);
            const double h11 = Sample(map, x0 + (ca + 1) * step, y0 + (cb + 1) * step);
            const double coarse = (1 - fb) * ((1 - fa) * h00 + fa * h10) + fb * ((1 - fa) * h01 + fa * h11);
            worst = std::max(worst, std::fabs(Sample(map, x0 + i, y0 + j) - coarse));
        }
    }
    return worst;
}
}  // namespace

TEST(HeightmapTest, ResolutionRoundsToPatchGridAndClearsEverything)
{
    struct Case
    {
        int resolution;
        int size;
        int levels;
        int patches;
    };
    const Case cases[] = {{513, 513, 5, 1365}, {500, 513, 5, 1365}, {1000, 1025, 6, 5461}, {65, 65, 2, 21}, {64, 65, 2, 21},
                          {33, 33, 1, 5},      {17, 33, 1, 5},      {0, 33, 1, 5},        {-5, 33, 1, 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.resolution);
        Heightmap map;
        map.SetResolution(c.resolution);
        EXPECT_EQ(c.size, map.GetWidth());
        EXPECT_EQ(c.size, map.GetHeight());
        EXPECT_EQ(c.levels, map.GetMipLevels());
        EXPECT_EQ(size_t(c.size) * c.size, map.GetRawHeights().size());
        EXPECT_EQ(size_t(c.patches), map.GetPrecomputedErrors().size());
        EXPECT_EQ(size_t(c.patches) * 2, map.GetMinMaxPatchHeights().size());
        EXPECT_EQ(c.patches - 1, map.GetPatchIndex(0, 0, c.levels));
        for (int16_t sample : map.GetRawHeights())
            ASSERT_EQ(0, sample);
    }
    EXPECT_EQ(513, Heightmap::GetAdjustedSize(513));
    EXPECT_EQ(33, Heightmap::GetAdjustedSize(40));
    // No upper clamp here: 70000 / 17 = 4117 rounds up to 2^13.
    EXPECT_EQ(131073, Heightmap::GetAdjustedSize(70000));
}

TEST(HeightmapTest, WrittenHeightsEncodeAndSaturate)
{
    struct Case
    {
        float value;
        int sample;
    };
    const Case cases[] = {{1.0f, 32766},
                          {-0.2f, 0},
                          {1.5f, 32766},
                          {0.5f, 16383},
                          {1.0f / 32766.0f, 1},
                          {std::numeric_limits<float>::quiet_NaN(), 0},
                          {1e30f, 32766},
                          {-1e30f, 0}};
    Heightmap map;
    map.SetResolution(33);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        map.SetHeights(3, 4, 1, 1, &c.value, false);
        EXPECT_EQ(c.sample, map.GetRawHeights()[3 * 33 + 4]);
        float back = -1.0f;
        map.GetHeights(3, 4, 1, 1, &back);
        EXPECT_FLOAT_EQ(c.sample / 32766.0f, back);
    }
    // A block reaching past the grid clamps to the last sample instead of writing beyond it.
    std::vector<float> block(40 * 40, 0.25f);
    map.SetHeights(20, 20, 40, 40, block.data(), false);
    EXPECT_EQ(int(0.25f * 32766 + 0.5f), map.GetRawHeights().back());
    // Negative bases clamp at the corner.
    const float one = 1.0f;
    map.SetHeights(-7, -7, 1, 1, &one, false);
    EXPECT_EQ(32766, map.GetRawHeights()[0]);
}

TEST(HeightmapTest, BlockLayoutIsXMajorInStorageAndRowMajorInBlocks)
{
    Heightmap map;
    map.SetResolution(33);
    // A 3-wide, 2-high block: value k * 3 + i goes to sample (1 + i, 2 + k).
    const float block[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    map.SetHeights(1, 2, 3, 2, block, false);
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(int(block[k * 3 + i] * 32766 + 0.5f), map.GetRawHeights()[(1 + i) * 33 + 2 + k]) << i << "," << k;
    float out[6] = {};
    map.GetHeights(1, 2, 3, 2, out);
    for (int n = 0; n < 6; ++n)
        EXPECT_NEAR(block[n], out[n], 1.0f / 32766);
}

TEST(HeightmapTest, PatchErrorsAndBoundsMatchIndependentLoops)
{
    Heightmap map;
    map.SetResolution(65);
    map.SetScale(Vector3f(2.0f, 30.0f, 0.5f));
    FillRandomHeights(map, 7);
    for (int level = 0; level <= map.GetMipLevels(); ++level)
    {
        const int along = 1 << (map.GetMipLevels() - level);
        for (int py = 0; py < along; ++py)
        {
            for (int px = 0; px < along; ++px)
            {
                SCOPED_TRACE(testing::Message() << px << "," << py << " level " << level);
                EXPECT_NEAR(ReferenceError(map, px, py, level), map.GetMaximumHeightError(px, py, level), 1e-3);
                double low = 1e9, high = -1e9;
                const int step = 1 << level;
                for (int i = 0; i <= 16; ++i)
                    for (int j = 0; j <= 16; ++j)
                    {
                        const double h = Sample(map, (px * 16 + i) * step, (py * 16 + j) * step);
                        low = std::min(low, h);
                        high = std::max(high, h);
                    }
                const HeightmapBounds bounds = map.GetBounds(px, py, level);
                EXPECT_NEAR((low + high) / 2, bounds.center.y, 1e-3);
                EXPECT_NEAR((high - low) / 2, bounds.extent.y, 1e-3);
                EXPECT_FLOAT_EQ((px + 0.5f) * 16 * step * 2.0f, bounds.center.x);
                EXPECT_FLOAT_EQ((py + 0.5f) * 16 * step * 0.5f, bounds.center.z);
            }
        }
    }
    const HeightmapBounds whole = map.GetBounds();
    EXPECT_FLOAT_EQ(64.0f, whole.center.x);
    EXPECT_FLOAT_EQ(64.0f, whole.extent.x);
    EXPECT_FLOAT_EQ(16.0f, whole.extent.z);
}

TEST(HeightmapTest, FlatGridHasNoErrorAndThinBounds)
{
    Heightmap map;
    map.SetResolution(65);
    map.SetScale(Vector3f(1.0f, 100.0f, 1.0f));
    std::vector<float> flat(65 * 65, 0.5f);
    map.SetHeights(0, 0, 65, 65, flat.data(), false);
    for (float error : map.GetPrecomputedErrors())
        EXPECT_EQ(0.0f, error);
    EXPECT_FLOAT_EQ(0.0001f, map.GetBounds().extent.y);
    EXPECT_FLOAT_EQ(0.0001f, map.GetBounds(1, 1, 0).extent.y);
    EXPECT_NEAR(50.0f, map.GetBounds().center.y, 1e-3);
}

TEST(HeightmapTest, DelayedErrorsStayPendingUntilRecomputed)
{
    Heightmap map;
    map.SetResolution(65);
    const float peak = 1.0f;
    // Sample (40, 5) lies in level-0 patch (2, 0) only: patch column 1 reaches
    // x 33, one step beyond its last sample, which is still short of 40.
    map.SetHeights(40, 5, 1, 1, &peak, true);
    std::vector<int> pending;
    for (int level = 0; level <= map.GetMipLevels(); ++level)
    {
        const int along = 1 << (map.GetMipLevels() - level);
        for (int py = 0; py < along; ++py)
            for (int px = 0; px < along; ++px)
                if (std::isinf(map.GetMaximumHeightError(px, py, level)))
                    pending.push_back(map.GetPatchIndex(px, py, level));
    }
    const std::vector<int> expected = {map.GetPatchIndex(2, 0, 0), map.GetPatchIndex(1, 0, 1), map.GetPatchIndex(0, 0, 2)};
    EXPECT_EQ(expected, pending);
    // Bounds are current at once even though the errors wait.
    EXPECT_NEAR(1.0f, map.GetMinMaxPatchHeights()[size_t(map.GetPatchIndex(2, 0, 0)) * 2 + 1], 1e-6);
    std::vector<int> recomputed = {99};
    map.RecomputeInvalidPatches(recomputed);
    EXPECT_EQ(expected, recomputed);
    for (float error : map.GetPrecomputedErrors())
        EXPECT_FALSE(std::isinf(error));
    EXPECT_NEAR(ReferenceError(map, 1, 0, 1), map.GetMaximumHeightError(1, 0, 1), 1e-4);
    map.RecomputeInvalidPatches(recomputed);
    EXPECT_TRUE(recomputed.empty());
}

TEST(HeightmapTest, InterpolatedHeightFollowsTheCellTriangles)
{
    Heightmap map;
    map.SetResolution(33);
    map.SetScale(Vector3f(1.0f, 10.0f, 1.0f));
    FillRandomHeights(map, 3);
    EXPECT_FLOAT_EQ(float(Sample(map, 16, 16)), map.GetInterpolatedHeight(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(float(Sample(map, 0, 32)), map.GetInterpolatedHeight(-1.0f, 2.0f));
    EXPECT_FLOAT_EQ(float(Sample(map, 32, 0)), map.GetInterpolatedHeight(2.0f, -1.0f));
    EXPECT_FLOAT_EQ(float(Sample(map, 0, 0)), map.GetInterpolatedHeight(std::nanf(""), std::nanf("")));
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int n = 0; n < 200; ++n)
    {
        const float u = unit(random), v = unit(random);
        const double fx = 32.0 * u, fy = 32.0 * v;
        const int ix = int(fx), iy = int(fy);
        const double tx = fx - ix, ty = fy - iy;
        // The cell's two triangles split along the diagonal from (ix, iy) to (ix + 1, iy + 1).
        const double h00 = Sample(map, ix, iy), h11 = Sample(map, ix + 1, iy + 1);
        const double corner = tx > ty ? Sample(map, ix + 1, iy) : Sample(map, ix, iy + 1);
        const double a = tx > ty ? tx - ty : ty - tx;
        const double expected = h00 + (h11 - h00) * std::min(tx, ty) + (corner - h00) * a;
        EXPECT_NEAR(expected, map.GetInterpolatedHeight(u, v), 1e-4) << u << "," << v;
    }
}

namespace
{
// A 33 x 33 heightmap of the given steps and a height scale of 32.766 m,
// rising the given metres a sample along x and along z.
void MakePlane(Heightmap& map, float stepX, float stepZ, float riseX, float riseZ)
{
    map.SetResolution(33);
    map.SetScale(Vector3f(stepX, 32.766f, stepZ));
    std::vector<float> heights(33 * 33);
    for (int k = 0; k < 33; ++k)
        for (int i = 0; i < 33; ++i)
            heights[k * 33 + i] = (i * riseX + k * riseZ) * 1000.0f / 32766.0f;
    map.SetHeights(0, 0, 33, 33, heights.data(), false);
}
}  // namespace

TEST(HeightmapTest, NormalsAndSteepnessOfASlope)
{
    Heightmap map;
    // Height rising 1 m per sample along X: slope 0.5 in world units.
    MakePlane(map, 2.0f, 2.0f, 1.0f, 0.0f);
    const Vector3f normal = map.GetInterpolatedNormal(0.4f, 0.6f);
    // Slope s gives the normal (-s, 1, 0) normalized.
    const float s = 0.5f;
    const float length = std::sqrt(1.0f + s * s);
    EXPECT_NEAR(-s / length, normal.x, 1e-4);
    EXPECT_NEAR(1.0f / length, normal.y, 1e-4);
    EXPECT_NEAR(0.0f, normal.z, 1e-4);
    EXPECT_NEAR(std::atan(s) * 180.0 / M_PI, map.GetSteepness(0.4f, 0.6f), 1e-2);
    // At the border the missing neighbour repeats the border sample: half the slope.
    const Vector3f border = map.CalculateNormalSobel(0, 10);
    EXPECT_NEAR(-0.25f / std::sqrt(1.0f + 0.0625f), border.x, 1e-4);
    // A zero sample step, as a stored scale may carry, gives up, not NaN.
    map.SetScale(Vector3f(0.0f, 32.766f, 2.0f));
    const Vector3f flat = map.GetInterpolatedNormal(0.4f, 0.6f);
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), flat);
    EXPECT_FLOAT_EQ(0.0f, map.GetSteepness(0.4f, 0.6f));
}

// Each Sobel slope is divided by its own axis's sample step: a terrain 2 m
// a sample on x and 5 m on z, rising 0.6 m a sample along x and 0.3 m along
// z, has slopes 0.3 and 0.06 and the normal (-0.3, 1, -0.06) normalized.
TEST(HeightmapTest, SobelNormalsDivideEachSlopeByItsOwnStep)
{
    Heightmap map;
    MakePlane(map, 2.0f, 5.0f, 0.6f, 0.3f);
    const float length = std::sqrt(0.3f * 0.3f + 1.0f + 0.06f * 0.06f);
    const Vector3f expected(-0.3f / length, 1.0f / length, -0.06f / length);
    for (const Vector3f& normal : {map.CalculateNormalSobel(10, 20), map.GetInterpolatedNormal(0.4f, 0.6f)})
    {
        EXPECT_NEAR(expected.x, normal.x, 1e-4f);
        EXPECT_NEAR(expected.y, normal.y, 1e-4f);
        EXPECT_NEAR(expected.z, normal.z, 1e-4f);
    }
}

TEST(HeightmapTest, StoredFormRoundTripsAndInconsistentLoadsAreEmptied)
{
    Heightmap map;
    map.SetResolution(33);
    map.SetScale(Vector3f(3.0f, 40.0f, 5.0f));
    FillRandomHeights(map, 5);
    std::vector<uint8_t> bytes = WriteToBytes<false>(map);
    Heightmap loaded;
    ReadFromBytes<false>(bytes, loaded);
    loaded.CheckConsistencyAfterLoad();
    EXPECT_EQ(map.GetRawHeights(), loaded.GetRawHeights());
    EXPECT_EQ(map.GetPrecomputedErrors(), loaded.GetPrecomputedErrors());
    EXPECT_EQ(map.GetMinMaxPatchHeights(), loaded.GetMinMaxPatchHeights());
    EXPECT_EQ(40.0f, loaded.GetScale().y);
    EXPECT_EQ(1, loaded.GetMipLevels());

    // Each stored fault that would let a read index past an array.
    struct Fault
    {
        const char* name;
        void (*apply)(std::vector<uint8_t>&, size_t tail);
    };
    // The tail holds width, height, thickness, levels and the scale.
    const size_t tail = bytes.size() - 4 * 7;
    const Fault faults[] = {
        {"width larger than the samples", [](std::vector<uint8_t>& b, size_t t) { int v = 65; memcpy(&b[t], &v, 4); }},
        {"levels 12", [](std::vector<uint8_t>& b, size_t t) { int v = 12; memcpy(&b[t + 12], &v, 4); }},
        {"levels negative", [](std::vector<uint8_t>& b, size_t t) { int v = -3; memcpy(&b[t + 12], &v, 4); }},
        {"height disagrees", [](std::vector<uint8_t>& b, size_t t) { int v = 32; memcpy(&b[t + 4], &v, 4); }},
    };
    for (const Fault& fault : faults)
    {
        SCOPED_TRACE(fault.name);
        std::vector<uint8_t> broken = bytes;
        fault.apply(broken, tail);
        Heightmap bad;
        ReadFromBytes<false>(broken, bad);
        LogCapture log;
        bad.CheckConsistencyAfterLoad();
        EXPECT_TRUE(log.Contains("Terrain heightmap data is inconsistent"));
        EXPECT_EQ(0, bad.GetWidth());
        EXPECT_TRUE(bad.GetRawHeights().empty());
        // Reads of the emptied grid are safe and give 0.
        EXPECT_EQ(0.0f, bad.GetInterpolatedHeight(0.5f, 0.5f));
        EXPECT_EQ(0.0f, bad.GetMaximumHeightError(0, 0, 0));
        EXPECT_EQ(0.0f, bad.GetMaximumHeightError(0, 0, 4));
        EXPECT_FLOAT_EQ(0.0001f, bad.GetBounds(0, 0, 3).extent.y);
        float out = -1.0f;
        bad.GetHeights(0, 0, 1, 1, &out);
        EXPECT_EQ(0.0f, out);
    }
}
