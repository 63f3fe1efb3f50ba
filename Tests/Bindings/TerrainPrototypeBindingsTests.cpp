// VezodEngine.TerrainData's detail and splat prototypes and detail layers, and
// VezodEngine.Terrain's material template, closest reflection probes and
// terrain game object creation, from a script: prototypes as new objects each
// read, a null element that changes nothing, detail regions checked against the
// detail resolution, and the probe list's item array kept or replaced.
#include <gtest/gtest.h>

#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Bindings/BindingsTestSupport.h"

namespace
{
class TerrainPrototypeBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }

    static TerrainData& NewData()
    {
        TerrainData* data = static_cast<TerrainData*>(Object::Produce(kTerrainDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
        data->Reset();
        data->GetHeightmap().SetResolution(33);
        data->GetHeightmap().SetSize(Vector3f(64, 10, 64));
        // Eight patches of eight samples a side.
        data->GetDetailDatabase().SetDetailResolution(64, 8);
        return *data;
    }
};

TEST_F(TerrainPrototypeBindings, DetailPrototypesAreNewObjectsAndANullElementChangesNothing)
{
    TerrainData& data = NewData();
    Vezod::GameObject& prefab = NewGameObject("Fern");
    // Two set, read back (new objects), one recoloured and set back; a null
    // element at index 1 raises and leaves the two; removal only logs; null
    // removes them all.
    EXPECT_EQ("2 0.5 3 0.75 VertexLit True True 1 NullReferenceException:Element 1 is null 2 2 0",
              CallProbe("TerrainDetailPrototypes", Scripting::ScriptingWrapperFor(&data), Scripting::ScriptingWrapperFor(&prefab)));
    EXPECT_TRUE(data.GetDetailDatabase().GetDetailPrototypes().empty());
    DestroyObjectHighLevel(&prefab);
    DestroySingleObject(&data);
}

TEST_F(TerrainPrototypeBindings, ADetailPrototypeSetBackTakesTheNewLightmapFactor)
{
    TerrainData& data = NewData();
    std::vector<DetailPrototype> prototypes(2);
    prototypes[0].lightmapFactor = 0.5f;
    data.GetDetailDatabase().SetDetailPrototypes(prototypes);
    EXPECT_EQ("2 1", CallProbe("TerrainDetailRecolour", Scripting::ScriptingWrapperFor(&data)));
    // Scripts do not see the factor: whatever was stored, what they set back
    // carries a new prototype's 1.
    ASSERT_EQ(2u, data.GetDetailDatabase().GetDetailPrototypes().size());
    EXPECT_EQ(1.0f, data.GetDetailDatabase().GetDetailPrototypes()[0].lightmapFactor);
    EXPECT_EQ(1.0f, data.GetDetailDatabase().GetDetailPrototypes()[1].lightmapFactor);
    DestroySingleObject(&data);
}

TEST_F(TerrainPrototypeBindings, DetailLayersStayInsideTheDetailResolution)
{
    TerrainData& data = NewData();
    const std::string outside = "ArgumentException:Trying to access out-of-bounds terrain detail information.";
    // The block of 3 x 2 at (5, 9) of layer 1: (5, 9) holds 1 and (7, 10) 13;
    // only patch (0, 1) has the layer.
    EXPECT_EQ("64 ok 2,4 0 1 13 1:1 0 " + outside + " " + outside + " " + outside + " " + outside + " NullReferenceException:details",
              CallProbe("TerrainDetailLayers", Scripting::ScriptingWrapperFor(&data)));
    int sample = -1;
    data.GetDetailDatabase().GetLayer(6, 10, 1, 1, 1, &sample);
    EXPECT_EQ(12, sample);
    // The refused write at the right edge left its patches without the layer.
    EXPECT_EQ(0, data.GetDetailDatabase().GetSupportedLayers(56, 0, 8, 8, nullptr));
    DestroySingleObject(&data);
}

TEST_F(TerrainPrototypeBindings, SplatPrototypesRoundTripAndTheBaseMapFlagIsSet)
{
    TerrainData& data = NewData();
    Texture2D* texture = NewTexture2D("Rock");
    EXPECT_EQ("1 8 1 0.5 0.25 True True 1 NullReferenceException:Element 0 is null 1",
              CallProbe("TerrainSplatPrototypes", Scripting::ScriptingWrapperFor(&data), Scripting::ScriptingWrapperFor(texture)));
    ASSERT_EQ(1u, data.GetSplatDatabase().GetSplatPrototypes().size());
    const SplatPrototype& stored = data.GetSplatDatabase().GetSplatPrototypes()[0];
    EXPECT_EQ(texture->GetInstanceID(), stored.texture.GetInstanceID());
    EXPECT_EQ(Vector2f(4.0f, 8.0f), stored.tileSize);
    EXPECT_EQ(0.5f, stored.specularMetallic.w);
    EXPECT_FALSE(data.GetSplatDatabase().IsBaseMapDirty());
    DestroySingleObject(&data);
    DestroySingleObject(texture);
}

TEST_F(TerrainPrototypeBindings, UpgradingScaledPrototypesClearsTheFlag)
{
    TerrainData& data = NewData();
    data.GetTreeDatabase().SetIgnorePrefabScale(true);
    EXPECT_EQ("False", CallProbe("TerrainUpgradeFlag", Scripting::ScriptingWrapperFor(&data)));
    EXPECT_FALSE(data.GetTreeDatabase().GetIgnorePrefabScale());
    DestroySingleObject(&data);
}

TEST_F(TerrainPrototypeBindings, MaterialTemplateClosestProbesAndANewTerrainObject)
{
    TerrainData& data = NewData();
    Vezod::GameObject& ground = NewGameObject("Ground");
    std::string error;
    Terrain* terrain = static_cast<Terrain*>(AddComponent(ground, kTerrainClassID, nullptr, &error));
    ASSERT_NE(nullptr, terrain) << error;
    terrain->SetTerrainData(PPtr<TerrainData>(&data));
    terrain->SetReflectionProbeUsage(1);
    Vezod::GameObject& probeObject = NewGameObject("ProbeHolder");
    ASSERT_NE(nullptr, AddComponent(probeObject, kReflectionProbeClassID, nullptr, &error)) << error;
    Object* material = Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault);
    // The stale list keeps its three items' array (capacity 4), the empty one
    // gets an array of one. Without a terrain module interface no terrain
    // object is made; with one it is made and given the terrain data.
    const std::string probes = "True True 1/4 1/1 1 ArgumentNullException:Value cannot be null.\nParameter name: result ";
    ITerrainManager* before = GetITerrainManager();
    SetITerrainManager(nullptr);
    EXPECT_EQ(probes + "False",
              CallProbe("TerrainTemplateProbesAndCreation", Scripting::ScriptingWrapperFor(terrain), Scripting::ScriptingWrapperFor(material)));
    {
        TerrainManager manager;
        SetITerrainManager(&manager);
        EXPECT_EQ(probes + "True",
                  CallProbe("TerrainTemplateProbesAndCreation", Scripting::ScriptingWrapperFor(terrain), Scripting::ScriptingWrapperFor(material)));
        SetITerrainManager(before);
    }
    EXPECT_EQ(0, terrain->GetMaterialTemplate().GetInstanceID());
    DestroyObjectHighLevel(&probeObject, true);
    DestroyObjectHighLevel(&ground);
    DestroySingleObject(material);
    DestroySingleObject(&data);
}
}  // namespace
