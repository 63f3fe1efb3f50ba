// VezodEngine.TerrainData and VezodEngine.Terrain from a script: height
// regions at and past the heightmap's edge, negative sizes and short arrays
// refused, tree instances read and changed (the position and prototype kept),
// the terrain's settings, lightmap index and legacy specular colour, and a
// destroyed terrain data.
#include <gtest/gtest.h>

#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Bindings/BindingsTestSupport.h"

namespace
{
class TerrainBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }

    static TerrainData& NewData()
    {
        TerrainData* data = static_cast<TerrainData*>(Object::Produce(kTerrainDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
        data->Reset();
        data->GetHeightmap().SetResolution(33);
        data->GetHeightmap().SetSize(Vector3f(64, 10, 64));
        // Height (x + 2y) / 100 of the full range at sample (x, y).
        std::vector<float> heights(33 * 33);
        for (int y = 0; y < 33; ++y)
            for (int x = 0; x < 33; ++x)
                heights[size_t(y) * 33 + size_t(x)] = float(x + 2 * y) / 100.0f;
        data->GetHeightmap().SetHeights(0, 0, 33, 33, heights.data(), false);
        return *data;
    }
};

TEST_F(TerrainBindings, HeightRegionsAreCheckedAgainstTheHeightmapAndTheirArrays)
{
    TerrainData& data = NewData();
    const std::string out = CallProbe("TerrainHeights", Scripting::ScriptingWrapperFor(&data));
    const std::string outOfBounds = "ArgumentException:Trying to access out-of-bounds terrain height information.";
    // Sample (5, 2) holds (5 + 4) / 100; the block written at (4, 1) puts 0.5
    // of 10 m at (5, 3).
    EXPECT_EQ("33x33 ok 33,33 0.090 " + outOfBounds + " " + outOfBounds + " " + outOfBounds + " ok 5.000 " + outOfBounds +
                  " " + outOfBounds + " NullReferenceException:heights",
              out);
    // The refused writes changed nothing: (0, 0) still holds 0.
    EXPECT_EQ(0.0f, data.GetHeightmap().GetHeight(0, 0));
    EXPECT_NEAR(5.0f, data.GetHeightmap().GetHeight(4, 1), 1e-3f);
    DestroySingleObject(&data);
}

TEST_F(TerrainBindings, TreeInstancesAreReadAndChangedButKeepTheirPlaceAndKind)
{
    TerrainData& data = NewData();
    for (int i = 0; i < 3; ++i)
    {
        TreeInstance tree;
        tree.position = Vector3f(0.25f * float(i + 1), 0.0f, 0.5f);
        tree.widthScale = 1.0f + float(i);
        tree.heightScale = 1.0f;
        tree.color = ColorRGBA32(uint8_t(10 * i), 0, 0, 255);
        data.GetTreeDatabase().GetInstances().push_back(tree);
    }
    const std::string out = CallProbe("TerrainTrees", Scripting::ScriptingWrapperFor(&data));
    EXPECT_EQ("3 3 0.50 2 10 IndexOutOfRangeException:index IndexOutOfRangeException:index ok "
              "ArgumentException:Cannot change the tree position. ArgumentException:Cannot change the tree prototype. "
              "NullReferenceException:(null) 0",
              out);
    // The list set back (one tree) goes through the database's validation:
    // without a prototype of index 0 the tree is dropped.
    EXPECT_TRUE(data.GetTreeDatabase().GetInstances().empty());
    DestroySingleObject(&data);
}

TEST_F(TerrainBindings, TerrainSettingsLightmapIndexAndLegacySpecular)
{
    TerrainData& data = NewData();
    Vezod::GameObject& object = NewGameObject("Ground");
    std::string error;
    Terrain* terrain = static_cast<Terrain*>(AddComponent(object, kTerrainClassID, nullptr, &error));
    ASSERT_NE(nullptr, terrain) << error;
    terrain->SetTerrainData(PPtr<TerrainData>(&data));
    const std::string out = CallProbe("TerrainSettings", Scripting::ScriptingWrapperFor(terrain));
    // No lightmap reads -1; the specular (0.5, 1.2, -1, 1) stores 128, 255, 0, 255.
    EXPECT_EQ("-1 5000 True | 120 40 False 3 0.502 1 0 1 33", out);
    EXPECT_EQ(ColorRGBA32(128, 255, 0, 255), terrain->GetLegacySpecular());
    EXPECT_EQ(120.0f, terrain->GetTreeDistance());
    EXPECT_FALSE(terrain->GetDrawTreesAndFoliage());
    DestroyObjectHighLevel(&object);
    DestroySingleObject(&data);
}

TEST_F(TerrainBindings, SplatTexturesOutOfRangeRaiseAndAZeroPatchResolutionIsTheSmallest)
{
    TerrainData& data = NewData();
    for (float spot : {0.5f, 0.9f})
    {
        TreeInstance tree;
        tree.position = Vector3f(spot, 0.0f, spot);
        data.GetTreeDatabase().GetInstances().push_back(tree);
    }
    const int textures = data.GetSplatDatabase().GetAlphaTextureCount();
    const std::string out = CallProbe("TerrainDetailsAndSplats", Scripting::ScriptingWrapperFor(&data));
    EXPECT_EQ(std::to_string(data.GetSplatDatabase().GetSplatPrototypes().size()) + " " + std::to_string(textures) +
                  " IndexOutOfRangeException:index IndexOutOfRangeException:index ok 512 8 0.75 0.3 2 0",
              out);
    // The script's AddTree was refused (no prototype 0: still 2 trees); its
    // removal took the tree at the middle and the database's validation after
    // it the other, of the same missing prototype.
    EXPECT_EQ(64, data.GetDetailDatabase().GetPatchCount());
    DestroySingleObject(&data);
}

TEST_F(TerrainBindings, AlphamapRegionsMustLieInsideTheAlphamaps)
{
    TerrainData& data = NewData();
    const int layers = int(data.GetSplatDatabase().GetSplatPrototypes().size());
    const std::string invalid = "ArgumentException:Invalid argument for GetAlphaMaps";
    EXPECT_EQ(std::to_string(data.GetSplatDatabase().GetAlphamapResolution()) + " ok 2,3," + std::to_string(layers) + " " + invalid + " " + invalid +
                  " " + invalid + " ArgumentException:The map's third dimension must be the number of alphamap layers.",
              CallProbe("TerrainAlphamaps", Scripting::ScriptingWrapperFor(&data)));
    DestroySingleObject(&data);
}

TEST_F(TerrainBindings, LightmapScaleOffsetsAndNeighbours)
{
    Vezod::GameObject& object = NewGameObject("Ground");
    std::string error;
    Terrain* terrain = static_cast<Terrain*>(AddComponent(object, kTerrainClassID, nullptr, &error));
    ASSERT_NE(nullptr, terrain) << error;
    EXPECT_EQ("0.5 0.25 0.125 2 | 1 4 5", CallProbe("TerrainLightmapsAndNeighbours", Scripting::ScriptingWrapperFor(terrain)));
    EXPECT_EQ(terrain, terrain->GetTopNeighbor());
    EXPECT_EQ(nullptr, terrain->GetLeftNeighbor());
    terrain->SetNeighbors(nullptr, nullptr, nullptr, nullptr);
    DestroyObjectHighLevel(&object);
}

TEST_F(TerrainBindings, TreePrototypesAreNewObjectsAndANullElementChangesNothing)
{
    TerrainData& data = NewData();
    Vezod::GameObject& prefab = NewGameObject("Oak");
    // A null element at index 1 raises and leaves the two prototypes set before;
    // a null array removes them all.
    EXPECT_EQ("2 0.25 True True 0.25 NullReferenceException:Element 1 is null 2 0",
              CallProbe("TerrainTreePrototypes", Scripting::ScriptingWrapperFor(&data), Scripting::ScriptingWrapperFor(&prefab)));
    EXPECT_TRUE(data.GetTreeDatabase().GetTreePrototypes().empty());
    DestroyObjectHighLevel(&prefab);
    DestroySingleObject(&data);
}

TEST_F(TerrainBindings, ANewTerrainDataHasTheSmallestHeightmap)
{
    EXPECT_EQ("33 0 False True", CallProbe("NewTerrainData"));
}

TEST_F(TerrainBindings, ADestroyedTerrainDataStillRefusesANegativeRegionFirst)
{
    TerrainData& data = NewData();
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(&data);
    DestroySingleObject(&data);
    EXPECT_EQ("ArgumentException:Trying to access out-of-bounds terrain height information. NullReferenceException:", CallProbe("DestroyedTerrainData", wrapper));
}
}  // namespace
