// The terrain manager as the rest of the engine meets it: height fields and
// sizes for the collider, heights for navigation (directly and through the
// navigation height query), and the lightmap index arithmetic.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/AI/HeightMeshQuery.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Tests/Terrain/Data/TerrainDataTestSupport.h"
#include "Tools/TerrainData/TerrainDataBuilder.h"

namespace
{
double Slope(double x, double z)
{
    return 2.0 + 0.25 * x + 0.125 * z;
}

class TerrainManagerTest : public TerrainDataTest
{
protected:
    void SetUp() override
    {
        TerrainDataTest::SetUp();
        SetHeights(33, Vector3f(32, 20, 32), &Slope);
        m_Previous = GetITerrainManager();
        SetITerrainManager(&m_Manager);
    }
    void TearDown() override
    {
        SetITerrainManager(m_Previous);
        TerrainDataTest::TearDown();
    }
    TerrainManager m_Manager;
    ITerrainManager* m_Previous = nullptr;
};
}  // namespace

TEST_F(TerrainManagerTest, HeightsUnderWorldPositions)
{
    EXPECT_EQ(m_Manager.Heightmap_GetSize(Data().GetHeightmap()), Vector3f(32, 20, 32));
    const Vector3f at(100, 5, -50);
    struct Case
    {
        Vector3f position;
        bool inside;
    };
    // The far edges are inside; one unit beyond either axis is not.
    const Case cases[] = {{Vector3f(116, 0, -34), true}, {Vector3f(100, 0, -50), true}, {Vector3f(132, 0, -18), true},
                          {Vector3f(133, 0, -34), false}, {Vector3f(116, 0, -51), false}, {Vector3f(NAN, 0, -34), false}};
    for (const Case& c : cases)
    {
        float height = -1.0f;
        EXPECT_EQ(m_Manager.GetInterpolatedHeight(&Data(), at, c.position, height), c.inside) << c.position.x << ", " << c.position.z;
        if (c.inside)
            EXPECT_NEAR(height, 5.0 + Slope(c.position.x - at.x, c.position.z - at.z), 2e-3);
        else
            EXPECT_EQ(height, -1.0f) << "untouched";
    }
    float height = 0;
    EXPECT_FALSE(m_Manager.GetInterpolatedHeight(nullptr, at, at, height));
    Texture2D& notTerrain = MakeTexture(2, 2, [](int, int) { return ColorRGBA32(); });
    EXPECT_FALSE(m_Manager.GetInterpolatedHeight(&notTerrain, at, at, height));
    // A terrain without samples covers no ground, not even at its corner
    // (its size along x and z is -1); one of size 0 gives NaN coordinates.
    TerrainData& empty = MakeData();
    EXPECT_FALSE(m_Manager.GetInterpolatedHeight(&empty, at, at, height));
    EXPECT_FALSE(m_Manager.GetInterpolatedHeight(&empty, at, at - Vector3f(0.5f, 0, 0.5f), height));
    TerrainData& flat = MakeData();
    TerrainBuild::SetFormulaHeights(flat, 33, Vector3f(0, 10, 0), [](double, double) { return 1.0; });
    EXPECT_FALSE(m_Manager.GetInterpolatedHeight(&flat, at, at, height));
}

TEST_F(TerrainManagerTest, TheNavigationHeightQueryFindsTheTerrainBelow)
{
    TerrainData& above = MakeData();
    TerrainBuild::SetFormulaHeights(above, 33, Vector3f(32, 20, 32), [](double, double) { return 10.0; });
    dynamic_array<HeightmapData> heightmaps(kMemTempAlloc);
    heightmaps.resize_initialized(3);
    heightmaps[0].terrainData = PPtr<Object>(&Data());
    heightmaps[1].terrainData = PPtr<Object>(&above);
    heightmaps[2].terrainData = PPtr<Object>(123456);  // not in memory
    HeightMeshQuery query;
    query.Init(0.0f, 0.5f);
    const std::vector<HeightMeshData> noMeshes;
    query.AddHeightData(1, &noMeshes, &heightmaps);
    float height = 0;
    // Above both terrains: the higher one; between them: the lower one.
    ASSERT_TRUE(query.GetTerrainHeight(Vector3f(8, 50, 8), height));
    EXPECT_NEAR(height, 10.0f, 1e-3f);
    ASSERT_TRUE(query.GetTerrainHeight(Vector3f(8, 9, 8), height));
    EXPECT_NEAR(height, Slope(8, 8), 2e-3);
    EXPECT_FALSE(query.GetTerrainHeight(Vector3f(8, 1, 8), height)) << "below both";
    EXPECT_EQ(height, 1.0f);
    SetITerrainManager(nullptr);
    EXPECT_FALSE(query.GetTerrainHeight(Vector3f(8, 50, 8), height)) << "no terrain module";
}

TEST(TerrainLightmapIndices, OffsetsAndRemapsKeepTheSpecialIndices)
{
    struct Case
    {
        uint32_t baked, realtime;
        int bakedOffset, realtimeOffset;
        uint32_t expectedBaked, expectedRealtime;
    };
    const Case offsets[] = {
        {2, 0xFFFF, 3, 5, 5, 0xFFFF},
        {0xFFFD, 7, 1, 1, 0xFFFE, 8},  // a real index becomes a special one (kept as specified)
        {0xFFFE, 0xFFFC, 9, 100, 0xFFFE, 0x60},
        {10, 20, -4, -30, 6, 0xFFF6},
    };
    for (const Case& c : offsets)
    {
        const uint32_t pair = OffsetLightmapIndexPair(c.baked | (c.realtime << 16), c.bakedOffset, c.realtimeOffset);
        EXPECT_EQ(pair & 0xFFFF, c.expectedBaked) << c.baked;
        EXPECT_EQ(pair >> 16, c.expectedRealtime) << c.realtime;
    }
    // After an unload: indices from the first removed one move down.
    EXPECT_EQ(RemapLightmapIndexPair(4 | (9u << 16), 3, -2, 10, -5), 2u | (9u << 16));
    EXPECT_EQ(RemapLightmapIndexPair(0xFFFF | (0xFFFEu << 16), 0, -1, 0, -1), 0xFFFFu | (0xFFFEu << 16));
}
