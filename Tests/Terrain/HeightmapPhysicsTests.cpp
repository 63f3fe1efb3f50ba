#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "External/PxBullet/PxBullet.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PhysicsModule.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Tests/Terrain/HeightmapTestSupport.h"

namespace
{
// The physics kit as the engine's class start-up makes it, and the module that
// builds height fields through it.
class HeightmapPhysicsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (gPhysicsSDK == nullptr)
            PhysicsManager::InitializeClass();
        InitializePhysicsModule();
    }
    static void TearDownTestSuite()
    {
        CleanupPhysicsModule();
        PhysicsManager::CleanupClass();
    }
};

// Rows run along the heightmap's x, columns along its y.
void ExpectFieldMatches(const Heightmap& map, const physx::PxHeightField& field)
{
    ASSERT_EQ(physx::PxU32(map.GetWidth()), field.getNbRows());
    ASSERT_EQ(physx::PxU32(map.GetHeight()), field.getNbColumns());
    for (int x = 0; x < map.GetWidth(); ++x)
        for (int y = 0; y < map.GetHeight(); ++y)
            ASSERT_EQ(map.GetRawHeights()[size_t(x) * map.GetHeight() + y], field.getSampleHeight(physx::PxU32(x), physx::PxU32(y))) << x << "," << y;
}
}  // namespace

TEST_F(HeightmapPhysicsTest, HeightFieldCarriesTheSamplesThroughBuildsAndBlockWrites)
{
    Heightmap map;
    map.SetResolution(33);
    map.SetScale(Vector3f(2.0f, 50.0f, 3.0f));
    FillRandomHeights(map, 21);
    physx::PxHeightField* field = map.GetPxHeightField();
    ASSERT_NE(nullptr, field);
    EXPECT_EQ(field, map.GetPxHeightField());
    ExpectFieldMatches(map, *field);
    EXPECT_FLOAT_EQ(-1.0f, field->getThickness());
    // Inside a cell the field's surface is the heightmap's: both split each
    // cell along the same diagonal.
    for (float u : {0.13f, 0.5f, 0.77f})
        for (float v : {0.21f, 0.64f})
            EXPECT_NEAR(map.GetInterpolatedHeight(u, v), field->getHeight(32.0f * u, 32.0f * v) * 50.0f / 32766.0f, 1e-3) << u << "," << v;

    // A block write inside the grid reaches the field in place.
    std::vector<float> block(5 * 7, 0.9f);
    block[0] = 0.1f;
    map.SetHeights(3, 4, 5, 7, block.data(), false);
    EXPECT_EQ(field, map.GetPxHeightField());
    ExpectFieldMatches(map, *field);
    // One running past the grid's end wraps into the next columns of the
    // samples; the field still ends up with exactly the samples.
    std::vector<float> past(5 * 40, 0.3f);
    map.SetHeights(30, 4, 5, 40, past.data(), false);
    ASSERT_NE(nullptr, map.GetPxHeightField());
    ExpectFieldMatches(map, *map.GetPxHeightField());

    // Thickness and resolution rebuild it.
    map.SetThickness(3.0f);
    physx::PxHeightField* thicker = map.GetPxHeightField();
    ASSERT_NE(nullptr, thicker);
    EXPECT_FLOAT_EQ(-3.0f, thicker->getThickness());
    ExpectFieldMatches(map, *thicker);
    map.SetResolution(65);
    ASSERT_NE(nullptr, map.GetPxHeightField());
    ExpectFieldMatches(map, *map.GetPxHeightField());
}

TEST_F(HeightmapPhysicsTest, NoGridNoHeightField)
{
    Heightmap map;
    EXPECT_EQ(nullptr, map.GetPxHeightField());
}

TEST_F(HeightmapPhysicsTest, ModifySamplesClipsTheBlockToTheField)
{
    std::vector<physx::PxHeightFieldSample> samples(4 * 5);
    physx::PxHeightFieldDesc desc;
    desc.nbRows = 4;
    desc.nbColumns = 5;
    desc.samples.data = samples.data();
    desc.samples.stride = sizeof(physx::PxHeightFieldSample);
    physx::PxHeightField* field = gPhysicsSDK->createHeightField(desc);
    ASSERT_NE(nullptr, field);
    // A 3 x 3 block starting at row -1, column 3: only rows 0..1, columns 3..4 land.
    std::vector<physx::PxHeightFieldSample> block(9);
    for (int i = 0; i < 9; ++i)
        block[i].height = physx::PxI16(100 + i);
    physx::PxHeightFieldDesc sub;
    sub.nbRows = 3;
    sub.nbColumns = 3;
    sub.samples.data = block.data();
    sub.samples.stride = sizeof(physx::PxHeightFieldSample);
    EXPECT_TRUE(field->modifySamples(3, -1, sub, false));
    for (physx::PxU32 r = 0; r < 4; ++r)
    {
        for (physx::PxU32 c = 0; c < 5; ++c)
        {
            const int expected = (r <= 1 && c >= 3) ? 100 + int(r + 1) * 3 + int(c - 3) : 0;
            EXPECT_EQ(expected, field->getSampleHeight(r, c)) << r << "," << c;
        }
    }
    // The surface follows: the height range grew to the new samples.
    EXPECT_NEAR(104.0f, field->getHeight(0.0f, 4.0f), 1e-4);
    // Blocks that miss the field, and unusable descriptions, change nothing.
    EXPECT_FALSE(field->modifySamples(5, 0, sub, false));
    EXPECT_FALSE(field->modifySamples(-2147483647, -2147483647, sub, false));
    sub.samples.stride = 1;
    EXPECT_FALSE(field->modifySamples(0, 0, sub, false));
    EXPECT_EQ(0, field->getSampleHeight(3, 0));
    field->release();
}

// A description may stride its samples wider than a sample: the field holds
// the same heights and materials as from packed samples, over a field that
// ends in part tiles.
TEST_F(HeightmapPhysicsTest, WideSampleStridesGiveTheSameField)
{
    const physx::PxU32 rows = 70, columns = 67;
    struct WideSample
    {
        physx::PxHeightFieldSample sample;
        uint32_t other;
    };
    std::vector<physx::PxHeightFieldSample> packed(rows * columns);
    std::vector<WideSample> wide(rows * columns);
    std::mt19937 random(5);
    for (size_t i = 0; i < packed.size(); ++i)
    {
        packed[i].height = physx::PxI16(int(random() % 60001) - 30000);
        packed[i].materialIndex0 = physx::PxU8(random());
        packed[i].materialIndex1 = physx::PxU8(random());
        wide[i] = WideSample{packed[i], 0xDEADBEEFu};
    }
    physx::PxHeightFieldDesc desc;
    desc.nbRows = rows;
    desc.nbColumns = columns;
    desc.samples.data = packed.data();
    desc.samples.stride = sizeof(physx::PxHeightFieldSample);
    physx::PxHeightField* fromPacked = gPhysicsSDK->createHeightField(desc);
    desc.samples.data = wide.data();
    desc.samples.stride = sizeof(WideSample);
    physx::PxHeightField* fromWide = gPhysicsSDK->createHeightField(desc);
    ASSERT_NE(nullptr, fromPacked);
    ASSERT_NE(nullptr, fromWide);
    for (physx::PxHeightField* field : {fromPacked, fromWide})
    {
        for (physx::PxU32 r = 0; r < rows; ++r)
        {
            for (physx::PxU32 c = 0; c < columns; ++c)
            {
                const physx::PxHeightFieldSample& sample = packed[r * columns + c];
                ASSERT_EQ(sample.height, field->getSampleHeight(r, c)) << r << "," << c;
                const physx::PxU32 triangle = 2 * (r * columns + c);
                ASSERT_EQ(sample.materialIndex0 & 0x7F, field->getTriangleMaterialIndex(triangle)) << r << "," << c;
                ASSERT_EQ(sample.materialIndex1 & 0x7F, field->getTriangleMaterialIndex(triangle + 1)) << r << "," << c;
            }
        }
    }
    for (float row : {0.5f, 13.25f, 68.9f})
        for (float column : {0.1f, 40.5f, 65.75f})
            EXPECT_EQ(fromPacked->getHeight(row, column), fromWide->getHeight(row, column)) << row << "," << column;
    fromPacked->release();
    fromWide->release();
}
