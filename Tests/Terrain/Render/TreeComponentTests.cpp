// The tree component: zone wind as "_Wind" in the tree's own space, the tree
// wind path with its material gate, the LOD group's leader advancing the
// wind once per frame time for every renderer that shares its asset, and the
// clean-up when the component goes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindManager.h"
#include "Runtime/Terrain/Wind/WindZone.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Terrain/Data/TerrainDataTestSupport.h"

namespace
{
// Gives the key that both a material's saved floats and a property block's FindVector are looked
// up by, so a test can plant or read a property by its text alone.
Rizuzev::FastPropertyName PropertyName(const char* text)
{
    Rizuzev::FastPropertyName name;
    name.Init(text);
    return name;
}

class TreeComponentTest : public TerrainDataTest
{
protected:
    void SetUp() override
    {
        TerrainDataTest::SetUp();
        m_Time = Track(static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault)));
        m_Time->Reset();
        // The manager context is where the time manager is looked up, so this test's own clock,
        // moved by Frame(), becomes the frame time.
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        m_Wind = SpeedTreeWindManager::GetInstance();
        ASSERT_NE(nullptr, m_Wind);
        // Frame() calls this hook without a check. A fatal failure in SetUp keeps the test body
        // from running, so a missing hook is reported here and is not called as a null pointer.
        ASSERT_NE(nullptr, gPlayerLoopCallbacks.WindUpdate) << "the tree wind manager hooks the frame";
    }
    void TearDown() override
    {
        TerrainDataTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        // The wind lists are looked at only after the base tear-down, so anything still in them is
        // a wind that has outlived its test. The manager is a single instance, and such a leftover
        // would be carried into the next test.
        EXPECT_TRUE(m_Wind->GetLocalWinds().empty());
        EXPECT_TRUE(m_Wind->GetGlobalWinds().empty());
    }

    // A frame: the clock moves on and the player loop's wind step runs.
    void Frame()
    {
        // An eighth is exact in binary, so 100.125, 100.25 and so on convert to float without
        // rounding. The exact comparisons of the clock with GetLastWindTime() depend on that.
        m_Clock += 0.125;
        // The time has to be set before the wind step runs; in the other order the step would
        // still see the previous frame's time.
        m_Time->SetTime(m_Clock);
        gPlayerLoopCallbacks.WindUpdate();
    }

    ::Tree& AddTree(Vezod::GameObject& object, SpeedTreeWindAsset* asset = nullptr)
    {
        std::string error;
        ::Tree* tree = static_cast<::Tree*>(AddComponent(object, kTreeClassID, nullptr, &error));
        EXPECT_NE(nullptr, tree) << error;
        // A null asset leaves the tree on the zone wind path, where it gets only "_Wind". With an
        // asset it takes the tree wind path and its material gate.
        tree->SetSpeedTreeWindAsset(PPtr<SpeedTreeWindAsset>(asset));
        return *tree;
    }
    Vezod::GameObject& MeshTree(const char* name, Vezod::Material* material, const Vector3f& position = Vector3f(0, 0, 0))
    {
        Vezod::GameObject& object = MakeMeshObject(name, &MakeBoxMesh(Vector3f(0, 2, 0), Vector3f(1, 2, 1)), {material});
        QueryTransform(object)->SetPosition(position);
        return object;
    }
    Vezod::Material& WindMaterial(float quality)
    {
        Vezod::Material& material = MakeMaterial(nullptr);
        // The value goes straight into the saved properties, because the material is made without
        // a shader that could declare it.
        material.GetSavedProperties().m_Floats[PropertyName("_WindQuality")] = quality;
        return material;
    }
    SpeedTreeWindAsset& LoadedAsset()
    {
        SpeedTreeWindAsset* asset = Track(static_cast<SpeedTreeWindAsset*>(Object::Produce(kSpeedTreeWindAssetClassID, 0, kMemBaseObject, kCreateObjectDefault)));
        // With every sample at 1 the curves are flat, so they give 1 wherever they are read, and
        // an oscillation time grows by just the frame time. The 0.125 step expected in the leader
        // test rests on this. The curves are filled before AwakeFromLoad, so the asset wakes with
        // its final parameters.
        for (int c = 0; c < SpeedTreeWind::kOscillationChannels; ++c)
            for (int s = 0; s < SpeedTreeWind::kCurveSamples; ++s)
                asset->GetWind().m_sParams.m_afOscillation[c][s] = 1.0f;
        asset->AwakeFromLoad(kDidLoadFromDisk);
        return *asset;
    }
    WindZone& Zone(int mode, const Vector3f& position, const Quaternionf& rotation)
    {
        Vezod::GameObject& object = MakeGameObject("zone");
        QueryTransform(object)->SetPosition(position);
        QueryTransform(object)->SetRotation(rotation);
        std::string error;
        WindZone* zone = static_cast<WindZone*>(AddComponent(object, kWindZoneClassID, nullptr, &error));
        EXPECT_NE(nullptr, zone) << error;
        zone->SetMode(mode);
        return *zone;
    }
    static MeshRenderer& MeshRendererOf(Vezod::GameObject& object)
    {
        return *static_cast<MeshRenderer*>(object.QueryComponentExactTypeImplementation(kMeshRendererClassID));
    }
    static const float* Block(Vezod::GameObject& object)
    {
        // Points into the renderer's own block and is no copy. The tests fetch it anew for each
        // check, since drawing the tree rewrites the block.
        return MeshRendererOf(object).GetPropertyBlockRememberToUpdateHash().GetBufferBegin();
    }
    static size_t BlockSize(Vezod::GameObject& object)
    {
        return MeshRendererOf(object).GetPropertyBlockRememberToUpdateHash().GetBufferSize();
    }
    LODGroup& Group(const std::vector<std::vector<Renderer*>>& lods)
    {
        Vezod::GameObject& root = MakeGameObject("group");
        std::string error;
        LODGroup* group = static_cast<LODGroup*>(AddComponent(root, "LODGroup", &error));
        EXPECT_NE(nullptr, group) << error;
        LODGroup::LODArray array;
        for (const std::vector<Renderer*>& renderers : lods)
        {
            LODGroup::LOD lod;
            // The size is read before the push, so the heights fall from level to level: 0.5 for
            // the first, 0.25 for the second. The order of the outer list therefore decides which
            // level is nearest, and with it which mesh renderer comes first and leads.
            lod.screenRelativeHeight = 0.5f / float(array.size() + 1);
            for (Renderer* renderer : renderers)
            {
                LODGroup::LODRenderer entry;
                entry.renderer = renderer;
                lod.renderers.push_back(entry);
            }
            array.push_back(lod);
        }
        // The renderers belong to the group through this array alone; their objects are not made
        // children of the group's root.
        group->SetLODArray(array);
        return *group;
    }

    TimeManager* m_Time = nullptr;
    SpeedTreeWindManager* m_Wind = nullptr;
    // Starts well away from zero and from -1, the value GetLastWindTime() has before any advance,
    // so a stamped time can't be mistaken for an unset one.
    double m_Clock = 100.0;
};
}  // namespace

TEST_F(TreeComponentTest, ZoneWindIsTheForceInTheTreesOwnSpace)
{
    Vezod::GameObject& object = MeshTree("tree", &MakeMaterial(nullptr));
    ::Tree& tree = AddTree(object);
    EXPECT_EQ(16u, tree.CalculateSupportedMessages());
    const Rizuzev::FastPropertyName wind = PropertyName("_Wind");

    // No zones: a zero "_Wind", and the renderer may be batched.
    MeshRendererOf(object).SetBatchingDisabled(true);
    // Batching was disabled just above, so finding it allowed afterwards shows that this call
    // switched it back on.
    tree.OnWillRenderObject();
    const float* none = MeshRendererOf(object).GetPropertyBlockRememberToUpdateHash().FindVector(wind);
    ASSERT_NE(nullptr, none);
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), std::vector<float>(none, none + 4));
    EXPECT_TRUE(MeshRendererOf(object).AllowsBatching());
    EXPECT_EQ(1u, MeshRendererOf(object).GetPropertyBlockRememberToUpdateHash().GetPropertyCount());

    // A steady force (1, 0, 0, 0.5) on a tree turned a quarter about y (its
    // local z is world x): (0, 0, 1, 0.5).
    WindZone& zone = Zone(WindZone::Directional, Vector3f(0, 0, 0), AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707964f));
    // Turbulence is the fourth component of "_Wind", which is where the 0.5 below comes from.
    zone.SetWindTurbulence(0.5f);
    // Without a pulse the force doesn't vary with time, so the components can be compared with
    // fixed numbers.
    zone.SetWindPulseMagnitude(0.0f);
    // A quaternion holds the sine and cosine of half the angle, so a quarter turn uses 45 degrees,
    // about 0.7071 for both.
    const float s = std::sin(3.14159265f / 4.0f), c = std::cos(3.14159265f / 4.0f);
    QueryTransform(object)->SetRotation(Quaternionf(0.0f, s, 0.0f, c));
    tree.OnWillRenderObject();
    const float* local = MeshRendererOf(object).GetPropertyBlockRememberToUpdateHash().FindVector(wind);
    ASSERT_NE(nullptr, local);
    EXPECT_NEAR(0.0f, local[0], 1e-5f);
    EXPECT_NEAR(0.0f, local[1], 1e-5f);
    EXPECT_NEAR(1.0f, local[2], 1e-5f);
    // Compared exactly, unlike the three components above: the turbulence is no direction, so the
    // turn into the tree's space leaves it as it was.
    EXPECT_EQ(0.5f, local[3]);
    EXPECT_TRUE(MeshRendererOf(object).AllowsBatching());
    // The handler is the one the camera's culling sends.
    QueryTransform(object)->SetRotation(Quaternionf(0, 0, 0, 1));
    MessageData data;
    object.SendMessageAny(kOnWillRenderObject, data);
    const float* world = MeshRendererOf(object).GetPropertyBlockRememberToUpdateHash().FindVector(wind);
    // With the rotation reset, the tree's space is world space again and the 1 moves from z back
    // to x. The block held 0 in x before, so the message must have reached the component and
    // rewritten it.
    EXPECT_NEAR(1.0f, world[0], 1e-5f);
}

// Sharing rests on the group: the first mesh renderer's tree owns the advancing times, and the
// other tree only copies the finished block. The test draws the follower first to show that the
// draw order doesn't choose the leader.
TEST_F(TreeComponentTest, TheLeaderAdvancesTheSharedWindOncePerTimeAndTheOthersCopyItsBlock)
{
    SpeedTreeWindAsset& asset = LoadedAsset();
    Zone(WindZone::Directional, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1));
    Vezod::Material& material = WindMaterial(1.0f);
    Vezod::GameObject& near = MeshTree("near", &material);
    Vezod::GameObject& far = MeshTree("far", &material);
    ::Tree& leader = AddTree(near, &asset);
    ::Tree& follower = AddTree(far, &asset);
    // The near renderer stands in the first level, which makes its tree the leader.
    Group({{&MeshRendererOf(near)}, {&MeshRendererOf(far)}});
    Frame();

    // Whichever is drawn first, the leader (the first mesh renderer) advances.
    follower.OnWillRenderObject();
    EXPECT_EQ(static_cast<float>(m_Clock), leader.GetLastWindTime());
    // The follower was the one drawn, yet its own stamp keeps the value for never advanced; the
    // work was done on the leader's state.
    EXPECT_EQ(-1.0f, follower.GetLastWindTime());
    ASSERT_EQ(61u, BlockSize(near));
    EXPECT_EQ(1.0f, Block(near)[0]);
    EXPECT_EQ(std::vector<float>(Block(near), Block(near) + 61), std::vector<float>(Block(far), Block(far) + 61));
    EXPECT_FALSE(MeshRendererOf(near).AllowsBatching() && MeshRendererOf(far).AllowsBatching());
    EXPECT_FALSE(MeshRendererOf(far).AllowsBatching()) << "wind on: never batched";

    // A second camera in the same frame advances nothing.
    const SpeedTreeWindTimes times = leader.GetWindTimes();
    // No Frame() comes between these calls and the last draw, so the leader's stamp already equals
    // the current time. The times kept above are a copy, which makes the comparison below one of
    // before and after.
    leader.OnWillRenderObject();
    follower.OnWillRenderObject();
    EXPECT_EQ(0, std::memcmp(times.m_Times, leader.GetWindTimes().m_Times, sizeof(times.m_Times)));
    // The follower's times still equal freshly made ones bit for bit, so it has never advanced a
    // wind of its own.
    EXPECT_EQ(0, std::memcmp(follower.GetWindTimes().m_Times, SpeedTreeWindTimes().m_Times, sizeof(times.m_Times)));

    // The next frame advances once: one frame's increments in the leader's times.
    Frame();
    leader.OnWillRenderObject();
    follower.OnWillRenderObject();
    // The curves are all 1, so one frame adds 0.125. Had both trees advanced the wind, the sum
    // would be 0.25.
    EXPECT_NEAR(times.Oscillations()[0] + 0.125f, leader.GetWindTimes().Oscillations()[0], 1e-5f);
    // The index steps over the leading float and the four floats after it. The follower's block
    // must hold the leader's newest time, not the one from the frame before.
    EXPECT_EQ(leader.GetWindTimes().Oscillations()[0], Block(far)[1 + 4]) << "the global time in the copy";
}

TEST_F(TreeComponentTest, AMaterialWithoutWindQualitySwitchesTheWindOff)
{
    SpeedTreeWindAsset& asset = LoadedAsset();
    Zone(WindZone::Directional, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1));
    struct Case
    {
        const char* what;
        bool hasQuality;
        float quality;
        bool expectWind;
    };
    // NaN compares false with every ordering, so a gate written as quality > 0 would switch it
    // off; the second case pins that it counts as on. The last case shows that a missing value is
    // treated like 0.
    const Case cases[] = {
        {"quality 1", true, 1.0f, true},
        {"NaN quality counts as on", true, NAN, true},
        {"quality 0", true, 0.0f, false},
        {"no quality saved", false, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        Vezod::Material& material = MakeMaterial(nullptr);
        if (c.hasQuality)
            material.GetSavedProperties().m_Floats[PropertyName("_WindQuality")] = c.quality;
        Vezod::GameObject& object = MeshTree(c.what, &material);
        ::Tree& tree = AddTree(object, &asset);
        Frame();
        // An unrelated property is put into the block first. An empty block afterwards then proves
        // that it was cleared, and one of 61 floats that the old content was replaced.
        MeshRendererOf(object).GetPropertyBlockRememberToUpdateHash().AddPropertyFloat(PropertyName("_Color"), 1.0f);
        // Batching starts as the opposite of what the case expects, so the component has to change
        // it for the check to pass.
        MeshRendererOf(object).SetBatchingDisabled(!c.expectWind);
        // Where the wind is on, this direct call already advances it for the frame; the
        // OnWillRenderObject that follows finds the same time and must leave the same result.
        EXPECT_EQ(c.expectWind, tree.ComputeSpeedTreeWindProperties(asset)) << c.what;
        tree.OnWillRenderObject();
        EXPECT_EQ(c.expectWind, !MeshRendererOf(object).AllowsBatching()) << c.what;
        if (c.expectWind)
        {
            EXPECT_EQ(static_cast<float>(m_Clock), tree.GetLastWindTime()) << c.what;
            EXPECT_EQ(61u, BlockSize(object)) << c.what;
        }
        else
        {
            EXPECT_EQ(-1.0f, tree.GetLastWindTime()) << c.what;
            // The block is left empty even though a directional zone is blowing: a tree with a
            // wind asset doesn't fall back to "_Wind" when its material switches the wind off.
            EXPECT_EQ(0u, BlockSize(object)) << c.what;
        }
        // The tree goes before the next case, so each case starts with no earlier tree using the
        // shared asset.
        DestroyObjectHighLevel(&tree);
    }
}

TEST_F(TreeComponentTest, DestroyingTheComponentClearsTheRendererAndFreesItsLocalWind)
{
    SpeedTreeWindAsset& asset = LoadedAsset();
    WindZone& sphere = Zone(WindZone::Spherical, Vector3f(0, 3, -5), Quaternionf(0, 0, 0, 1));
    // The tree stands at the origin, sqrt(9 + 25), or about 5.8, from the zone's centre. A radius
    // of 10 therefore reaches it, and it gets a local wind of its own.
    sphere.SetRadius(10.0f);
    Vezod::GameObject& object = MeshTree("tree", &WindMaterial(1.0f));
    ::Tree& tree = AddTree(object, &asset);
    Frame();
    tree.OnWillRenderObject();
    ASSERT_NE(nullptr, tree.GetLocalWind());
    // Checked before the component is destroyed, so that the empty list below means a wind was
    // freed and not that none was ever made.
    EXPECT_EQ(1u, m_Wind->GetLocalWinds().size());
    EXPECT_FALSE(MeshRendererOf(object).AllowsBatching());
    DestroyObjectHighLevel(&tree);
    EXPECT_TRUE(m_Wind->GetLocalWinds().empty());
    EXPECT_EQ(0u, BlockSize(object));
    EXPECT_TRUE(MeshRendererOf(object).AllowsBatching());
}

TEST_F(TreeComponentTest, StoredFormHoldsTheWindAssetReference)
{
    SpeedTreeWindAsset& asset = LoadedAsset();
    Vezod::GameObject& object = MeshTree("tree", &MakeMaterial(nullptr));
    ::Tree& tree = AddTree(object, &asset);
    const StoredObject stored = StoreObject(tree);
    // The reading trees are made without an asset, so the ID found afterwards can only have come
    // from the stored bytes.
    Vezod::GameObject& other = MeshTree("other", &MakeMaterial(nullptr));
    ::Tree& copy = AddTree(other);
    ASSERT_TRUE(ReadStreamed(copy, stored.bytes));
    EXPECT_EQ(asset.GetInstanceID(), copy.GetSpeedTreeWindAsset().GetInstanceID());
    ::Tree& tolerant = AddTree(MeshTree("third", &MakeMaterial(nullptr)));
    // The tolerant read is given the whole stored object, where the streamed one gets the bytes
    // alone; both must arrive at the same reference.
    ASSERT_TRUE(ReadTolerantly(tolerant, stored));
    EXPECT_EQ(asset.GetInstanceID(), tolerant.GetSpeedTreeWindAsset().GetInstanceID());
    // Three bytes short, the last value is incomplete, and the read has to report failure.
    std::vector<uint8_t> cut(stored.bytes.begin(), stored.bytes.end() - 3);
    ::Tree& shortRead = AddTree(MeshTree("fourth", &MakeMaterial(nullptr)));
    EXPECT_FALSE(ReadStreamed(shortRead, cut));
    // Only the wind asset was ever set on this tree, so its tree data stays null.
    EXPECT_EQ(nullptr, tree.GetTreeData());
}
