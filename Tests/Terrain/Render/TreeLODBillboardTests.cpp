// LOD-group trees with a billboard level and with tree wind: the billboard
// asset registered with the batch manager while the renderers live, one
// billboard renderer per tree on the group's last level (scaled, turned and
// placed as its tree, disabled without a batch material or a width), and
// the tree wind ticked once a collection for the trees a camera sees, into
// the mesh and billboard blocks the renderers then draw with.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GraphicsDevice/Batching/RenderMultipleMeshes.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/SceneNode.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Sprites/BillboardAsset.h"
#include "Runtime/Sprites/BillboardBatchManager.h"
#include "Runtime/Sprites/BillboardRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainObjects.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindManager.h"
#include "Tests/Terrain/Data/TerrainDataTestSupport.h"
#include "Tests/Terrain/Render/TerrainRenderTestSupport.h"

namespace
{
TreeInstance Instance(float x, float z, float ws, float hs, float rotation)
{
    TreeInstance tree;
    tree.position = Vector3f(x, 0.0f, z);
    tree.widthScale = ws;
    tree.heightScale = hs;
    tree.rotation = rotation;
    tree.color = ColorRGBA32(255, 255, 255, 255);
    tree.lightmapColor = ColorRGBA32(255, 255, 255, 255);
    tree.index = 0;
    return tree;
}

// The tests share one order of steps: build the prefab with Pine(), hand it to UsePrototype(),
// fill the database's instances, and only then make the TreeRenderer, which builds its nodes from
// what the database holds at that moment. Later changes to the instances have to be announced
// through TreeUpdated(), InjectTree() or ReloadTrees().
class TreeLODBillboardTest : public TerrainRenderTest
{
protected:
    void SetUp() override
    {
        TerrainRenderTest::SetUp();
        // Flat ground at height 0 puts each tree's root at y = 0, so the expected world positions
        // follow from x and z alone.
        SetHeights(33, Vector3f(100, 10, 100), [](double, double) { return 0.0; });
    }

    // A negative quality saves no "_WindQuality" at all, which is not the same as saving 0: the
    // first leaves the property missing, the second states that the wind is off.
    Vezod::Material& Bark(float windQuality)
    {
        Vezod::Material& material = MakeMaterial(&MakeShader(TestShaderText("Test/Bark")));
        if (windQuality >= 0.0f)
            material.GetSavedProperties().m_Floats[TerrainPropertyName("_WindQuality")] = windQuality;
        return material;
    }
    Renderer& Part(const char* name, const Vector3f& place, float windQuality)
    {
        Mesh& mesh = MakeBoxMesh(Vector3f(0, 2, 0), Vector3f(1, 2, 1));
        Vezod::GameObject& object = MakeMeshObject(name, &mesh, {&Bark(windQuality)});
        // The place is local, so it becomes an offset from the tree's root once Pine() has hung
        // the part under it.
        QueryTransform(object)->SetLocalPosition(place);
        // The renderer learns its mesh as a load would tell it, so that the
        // group has bounds.
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(object.QueryComponentImplementation(kMeshRendererClassID));
        renderer.SetSharedMesh(PPtr<Mesh>(&mesh));
        return renderer;
    }
    // A billboard asset of one quad cut-out and one image, drawn with the
    // material given (none for null).
    BillboardAsset& MakeBillboardAsset(Vezod::Material* material)
    {
        BillboardAsset* asset = static_cast<BillboardAsset*>(Object::Produce(kBillboardAssetClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Produce() gives a bare object, so the reset and the wake-up are called by hand before
        // the setters are used.
        asset->Reset();
        asset->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        Track(asset);
        dynamic_array<Vector4f> uv(kMemTempAlloc);
        dynamic_array<uint8_t> rotated(kMemTempAlloc);
        uv.push_back(Vector4f(0.0f, 0.0f, 1.0f, 1.0f));
        rotated.push_back(0);
        asset->SetImages(uv, rotated);
        dynamic_array<Vector2f> cut(kMemTempAlloc);
        for (const Vector2f& corner : {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)})
            cut.push_back(corner);
        asset->SetVertices(cut);
        dynamic_array<uint16_t> list(kMemTempAlloc);
        // Two triangles, 0 1 2 and 0 2 3, share the diagonal from corner 0 to corner 2 and cover
        // the quad.
        for (uint16_t index : {0, 1, 2, 0, 2, 3})
            list.push_back(index);
        asset->SetIndices(list);
        asset->SetWidth(2);
        asset->SetHeight(4);
        asset->SetBottom(0);
        // Without a material the reference stays unset. The asset can still be registered, but no
        // batch material comes of it, and the disabled-billboard test relies on that.
        if (material != nullptr)
            asset->SetMaterial(MaterialReference(material->GetInstanceID()));
        return *asset;
    }
    BillboardRenderer& MakeBillboard(BillboardAsset* asset)
    {
        Vezod::GameObject& object = MakeGameObject("Far");
        std::string error;
        BillboardRenderer* renderer = static_cast<BillboardRenderer*>(AddComponent(object, "BillboardRenderer", &error));
        EXPECT_NE(renderer, nullptr) << error;
        renderer->SetBillboard(asset);
        return *renderer;
    }
    // Level 0: trunk and crown; level 1: the crown and a low trunk; level 2:
    // the billboard when given.
    Vezod::GameObject& Pine(Renderer*& trunk, Renderer*& crown, Renderer*& low, BillboardRenderer* billboard, float windQuality = -1.0f)
    {
        // The three parts get materials of the same wind quality; the default of -1 leaves the
        // property out of them.
        trunk = &Part("Trunk", Vector3f(0, 0, 0), windQuality);
        crown = &Part("Crown", Vector3f(0, 4, 0), windQuality);
        low = &Part("Low", Vector3f(0, 0, 0), windQuality);
        Vezod::GameObject& root = MakeGameObject("Pine");
        std::string error;
        LODGroup* group = static_cast<LODGroup*>(AddComponent(root, "LODGroup", &error));
        EXPECT_NE(group, nullptr) << error;
        LODGroup::LODArray array;
        array.resize_initialized(billboard != nullptr ? 3 : 2);
        array[0].screenRelativeHeight = 0.5f;
        array[1].screenRelativeHeight = 0.1f;
        for (Renderer* r : {trunk, crown})
            array[0].renderers.push_back(LODGroup::LODRenderer{r});
        // The crown is listed in levels 0 and 1 as the same renderer. The tree renderer makes a
        // single node of it with both level bits set, not one node per level.
        for (Renderer* r : {crown, low})
            array[1].renderers.push_back(LODGroup::LODRenderer{r});
        if (billboard != nullptr)
        {
            // The heights fall from 0.5 through 0.1 to 0.01, so the billboard takes over when the
            // tree is smallest on screen.
            array[2].screenRelativeHeight = 0.01f;
            array[2].renderers.push_back(LODGroup::LODRenderer{billboard});
        }
        group->SetLODArray(array);
        // The parts hang under the root, as in a prefab, so that the group
        // has bounds.
        for (Renderer* r : {trunk, crown, low})
            QueryTransform(r->GetGameObject())->SetParent(QueryTransform(root));
        if (billboard != nullptr)
            QueryTransform(billboard->GetGameObject())->SetParent(QueryTransform(root));
        return root;
    }
    void UsePrototype(Vezod::GameObject& prefab, const Vector3f& scale = Vector3f(1, 1, 1))
    {
        // The prototype takes the prefab's scale.
        QueryTransform(prefab)->SetLocalScale(scale);
        TreePrototype prototype;
        prototype.prefab = &prefab;
        // Replaces the whole prototype list, so index 0, which Instance() writes, is the prefab
        // given here.
        Data().GetTreeDatabase().SetTreePrototypes({prototype});
        // The tests read LOD nodes, which this prefab yields only when the database takes it as a
        // LOD group.
        ASSERT_EQ(Data().GetTreeDatabase().GetPrototypes().at(0).type, TreeDatabase::Prototype::kLODGroup);
    }
    SpeedTreeWindAsset& LoadedWindAsset()
    {
        SpeedTreeWindAsset* asset =
            static_cast<SpeedTreeWindAsset*>(Object::Produce(kSpeedTreeWindAssetClassID, 0, kMemBaseObject, kCreateObjectDefault));
        Track(asset);
        // Flat curves of 1 give the same value wherever they are read, so the oscillation times
        // move on with the frame time. They are filled before the asset wakes.
        for (int c = 0; c < SpeedTreeWind::kOscillationChannels; ++c)
            for (int s = 0; s < SpeedTreeWind::kCurveSamples; ++s)
                asset->GetWind().m_sParams.m_afOscillation[c][s] = 1.0f;
        asset->AwakeFromLoad(kDidLoadFromDisk);
        return *asset;
    }
    ::Tree& AddTreeComponent(Renderer& renderer, SpeedTreeWindAsset* asset)
    {
        std::string error;
        ::Tree* tree = static_cast<::Tree*>(AddComponent(renderer.GetGameObject(), kTreeClassID, nullptr, &error));
        EXPECT_NE(tree, nullptr) << error;
        tree->SetSpeedTreeWindAsset(PPtr<SpeedTreeWindAsset>(asset));
        return *tree;
    }
    // Every node as the camera's culling found it visible: each tree's
    // renderers prepare their wind once.
    static void SeeAll(TreeRenderer& renderer, dynamic_array<SceneNode>& nodes)
    {
        dynamic_array<AABB> bounds(kMemTempAlloc);
        // Emptied first, so one array can serve for several collections in a test.
        nodes.resize_uninitialized(0);
        // Collecting also clears the ticked marks of the trees' wind data, so the WillRenderTrees
        // below ticks each visible tree's wind anew.
        renderer.CollectTreeRenderers(nodes, bounds);
        std::vector<uint32_t> indices(nodes.size());
        // The list names each node by its own position, which stands for a culling that rejected
        // nothing.
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = uint32_t(i);
        IndexList visible;
        visible.indices = indices.data();
        visible.size = visible.reservedSize = int(indices.size());
        // The trailing parentheses set the flags to false, one for each node; without them their
        // values would be undefined.
        std::unique_ptr<bool[]> flags(new bool[nodes.size()]());
        renderer.WillRenderTrees(visible, nodes.data(), flags.get());
    }
};
}  // namespace

TEST_F(TreeLODBillboardTest, TheBillboardLevelIsOneRendererPerTreeOnTheLastLevelWhileItsAssetIsRegistered)
{
    Vezod::Material& far = Bark(1.0f);
    BillboardAsset& asset = MakeBillboardAsset(&far);
    BillboardRenderer& billboard = MakeBillboard(&asset);
    Renderer *trunk = nullptr, *crown = nullptr, *low = nullptr;
    // The prototype's scale differs between width and height, so a mix-up of the two would show in
    // the sizes checked below.
    UsePrototype(Pine(trunk, crown, low, &billboard), Vector3f(2, 3, 2));
    // The first tree has a scale and a turn to follow through to its billboard. The second has a
    // width of 0, which must disable its nodes.
    TreeInstance a = Instance(0.5f, 0.5f, 2.0f, 1.0f, float(M_PI / 2)), b = Instance(0.25f, 0.75f, 0.0f, 1.0f, 0.0f);
    Data().GetTreeDatabase().GetInstances() = {a, b};
    BillboardBatchManager& manager = GetBillboardBatchManager();
    // The billboard renderer may itself be a user of the asset, so the count before the tree
    // renderer exists is kept as the base, and the later checks are relative to it. An index below
    // 0 means the asset isn't registered yet and counts as no users.
    const int users = billboard.GetAssetIndex() >= 0 ? manager.GetAssetData(billboard.GetAssetIndex()).referenceCount : 0;
    // Declared outside the block so that the count can still be looked up after the tree renderer
    // has been destroyed.
    int batchIndex = -1;
    {
        TreeRenderer renderer(Data().GetTreeDatabase(), Vector3f(0, 0, 0));
        ASSERT_EQ(renderer.GetBillboardRegistrations().size(), 1u);
        const TreeRenderer::BillboardRegistration& registration = renderer.GetBillboardRegistrations()[0];
        batchIndex = registration.batchIndex;
        ASSERT_GE(batchIndex, 0);
        EXPECT_EQ(registration.asset.GetInstanceID(), asset.GetInstanceID());
        EXPECT_EQ(manager.GetAssetData(batchIndex).referenceCount, users + 1) << "the tree renderer is one more user";
        ASSERT_NE(registration.material, 0);
        // The material in the registration is the batch manager's own intermediate one, not the
        // material set on the asset.
        EXPECT_EQ(registration.material, manager.GetMaterialIntermediate(batchIndex)->GetInstanceID());

        // Per tree: trunk, crown and low (levels 0, both, 1), then the billboard on level 2.
        const dynamic_array<SceneNode>& nodes = renderer.GetLODNodes();
        ASSERT_EQ(nodes.size(), 8u);
        // Each tree adds four nodes with the billboard last, so the billboards are at 3 and 4 + 3
        // = 7.
        EXPECT_EQ(std::vector<uint32_t>(registration.rendererNodes.begin(), registration.rendererNodes.end()), (std::vector<uint32_t>{3, 7}));
        // Bit n stands for level n: the trunk has 1, the crown 1 + 2 = 3, the low trunk 2 and the
        // billboard 4.
        const uint32_t masks[4] = {1u, 3u, 2u, 4u};
        for (size_t i = 0; i < 8; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(nodes[i].lodMask, masks[i % 4]);
            // i - i % 4 is the first node of the same tree, for example 4 for node 6. The four
            // nodes must share one LOD group, or their levels would be chosen separately.
            EXPECT_EQ(nodes[i].lodGroupIndex, nodes[i - i % 4].lodGroupIndex);
            // The missing width disables the mesh nodes of the second tree as well as its
            // billboard.
            EXPECT_EQ(nodes[i].disabled, i >= 4) << "the second tree has no width";
            EXPECT_EQ(static_cast<TreeIntermediateRenderer*>(nodes[i].renderer)->GetKind(),
                      i % 4 == 3 ? TreeIntermediateRenderer::kBillboardTree : TreeIntermediateRenderer::kLODTree);
        }
        // The first tree's billboard: its scales times the prototype's, its
        // rotation, at its root (50, 0, 50) without turning or scaling.
        const BillboardTreeInstanceRenderer& far0 = *static_cast<BillboardTreeInstanceRenderer*>(nodes[3].renderer);
        EXPECT_EQ(far0.GetBatchIndex(), batchIndex);
        // Width is 2 x 2 = 4 and height 1 x 3 = 3, the tree's scale times the prototype's. The
        // asset's own size of 2 by 4 doesn't enter into these values.
        EXPECT_FLOAT_EQ(far0.GetWidth(), 4.0f);
        EXPECT_FLOAT_EQ(far0.GetHeight(), 3.0f);
        EXPECT_FLOAT_EQ(far0.GetRotation(), float(M_PI / 2));
        EXPECT_EQ(far0.GetLODDataIndex(), -1) << "no wind asset";
        EXPECT_EQ(far0.GetMaterial(0).GetInstanceID(), registration.material);
        EXPECT_FALSE(far0.IsWindDisabled()) << "the batch material keeps the asset material's wind quality";
        EXPECT_TRUE(far0.AllowsBatching());
        // Compared by address: the billboard uses the manager's shared properties and holds no
        // copy of them.
        EXPECT_EQ(far0.GetCustomProperties(), &manager.GetCameraProperties());
        EXPECT_EQ(far0.GetCastShadows(), 0);
        const Matrix4x4f& m = far0.GetCachedTransformInfo().worldMatrix;
        // The point (1, 1, 1) lands on (51, 1, 51), which only a plain move gives. The tree's
        // quarter turn would put x or z at 49, and the prototype's scale would put x at 52. Turn
        // and size travel apart from the matrix, through GetRotation(), GetWidth() and
        // GetHeight().
        const Vector3f corner = m.MultiplyPoint3(Vector3f(1, 1, 1));
        EXPECT_NEAR(corner.x, 51.0f, 1e-4f);
        EXPECT_NEAR(corner.y, 1.0f, 1e-4f);
        EXPECT_NEAR(corner.z, 51.0f, 1e-4f);
        // Without wind data the batch manager's own properties stay.
        dynamic_array<SceneNode> seen(kMemTempAlloc);
        // Even a tree that was seen gets no wind block here: without a wind asset the billboard
        // has no wind entry to ask, so its index is -1 and its wind time stays 0.
        SeeAll(renderer, seen);
        EXPECT_EQ(far0.GetCustomProperties(), &manager.GetCameraProperties());
        EXPECT_EQ(far0.GetWindTime(), 0.0f);

        // A moved tree's billboard follows it; the tree given a width is drawn.
        Data().GetTreeDatabase().GetInstances()[1].widthScale = 1.0f;
        Data().GetTreeDatabase().GetInstances()[1].position = Vector3f(0.1f, 0.0f, 0.1f);
        // The instance is changed in the database first, and the call then brings the nodes of
        // that one tree up to date. Its new x is 0.1 x 100 = 10.
        renderer.TreeUpdated(1);
        EXPECT_FALSE(renderer.GetLODNodes()[7].disabled);
        EXPECT_NEAR(renderer.GetLODNodes()[7].renderer->GetCachedTransformInfo().worldMatrix.MultiplyPoint3(Vector3f(0, 0, 0)).x, 10.0f, 1e-4f);

        // A rebuild registers afresh and lets go of the old registration.
        renderer.ReloadTrees();
        // The registrations are looked at only after this call, once the trees asked for by
        // ReloadTrees() have been built again.
        renderer.RenderFrom(Vector3f(0, 10, 0), Vector3f(0, 0, 1), Matrix4x4f::identity, 10.0f, 5.0f, 0.0f, 0);
        ASSERT_EQ(renderer.GetBillboardRegistrations().size(), 1u);
        // Still one more than the base. If the rebuild had kept its old registration, the count
        // would be users + 2.
        EXPECT_EQ(manager.GetAssetData(renderer.GetBillboardRegistrations()[0].batchIndex).referenceCount, users + 1);
    }
    EXPECT_EQ(manager.GetAssetData(batchIndex).referenceCount, users) << "the tree renderer let go of the asset";
}

// The two cases part at different points. An asset without a material is still registered and
// still gets its node, which is then disabled. A billboard renderer without an asset gets neither,
// although the LOD group has its third level in both cases.
TEST_F(TreeLODBillboardTest, ABillboardWithoutABatchMaterialIsDisabledAndOneWithoutAnAssetIsNotMade)
{
    struct Case
    {
        const char* what;
        bool asset;
        size_t nodes;
        size_t registrations;
    };
    const Case cases[] = {{"an asset without a material", true, 4, 1}, {"no asset", false, 3, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BillboardRenderer& billboard = MakeBillboard(c.asset ? &MakeBillboardAsset(nullptr) : nullptr);
        Renderer *trunk = nullptr, *crown = nullptr, *low = nullptr;
        UsePrototype(Pine(trunk, crown, low, &billboard));
        Data().GetTreeDatabase().GetInstances() = {Instance(0.5f, 0.5f, 1.0f, 1.0f, 0.0f)};
        TreeRenderer renderer(Data().GetTreeDatabase(), Vector3f(0, 0, 0));
        ASSERT_EQ(renderer.GetLODNodes().size(), c.nodes);
        EXPECT_EQ(renderer.GetBillboardRegistrations().size(), c.registrations);
        // Node 3 exists only when there is an asset; in the other case the tree ends at node 2.
        if (c.asset)
        {
            EXPECT_EQ(renderer.GetBillboardRegistrations()[0].material, 0);
            EXPECT_TRUE(renderer.GetLODNodes()[3].disabled);
            // With no batch material there is no wind quality to read, and that counts as wind
            // off.
            EXPECT_TRUE(static_cast<BillboardTreeInstanceRenderer*>(renderer.GetLODNodes()[3].renderer)->IsWindDisabled());
        }
    }
}

// The wind lives in one entry per tree, and the tree's renderers point at the blocks in that
// entry. The test follows the entry's flags through their cycle: 0 after building, ticked and
// active once the tree is seen, unchanged when asked again, and 0 after the next collection.
TEST_F(TreeLODBillboardTest, TreeWindIsTickedOnceACollectionForSeenTreesIntoTheMeshAndBillboardBlocks)
{
    SpeedTreeWindAsset& wind = LoadedWindAsset();
    // A directional zone keeps the global wind from idling.
    std::string error;
    ASSERT_NE(AddComponent(MakeGameObject("Zone"), kWindZoneClassID, nullptr, &error), nullptr) << error;
    // A frame's wind step: the zones are summed afresh for the new time.
    SpeedTreeWindManager& winds = *SpeedTreeWindManager::GetInstance();
    // The step counts from the manager's own current time. The manager is a single instance that
    // outlives each test, so a fixed time could lie behind the one an earlier test left.
    winds.Update(winds.GetCurrentTime() + 0.125f);
    Vezod::Material& far = Bark(1.0f);
    BillboardRenderer& billboard = MakeBillboard(&MakeBillboardAsset(&far));
    Renderer *trunk = nullptr, *crown = nullptr, *low = nullptr;
    Vezod::GameObject& pine = Pine(trunk, crown, low, &billboard, 2.0f);
    // The first level's first tree has no asset: the search goes on with level 1.
    AddTreeComponent(*trunk, nullptr);
    // The low trunk is only in level 1. In level 0 the trunk's tree has no asset and the crown has
    // no tree, so the search reaches this asset only if it doesn't stop at the first tree it
    // meets.
    AddTreeComponent(*low, &wind);
    UsePrototype(pine);
    Data().GetTreeDatabase().GetInstances() = {Instance(0.5f, 0.5f, 1.0f, 1.0f, 0.0f), Instance(0.2f, 0.2f, 1.0f, 2.0f, 0.0f)};
    TreeRenderer renderer(Data().GetTreeDatabase(), Vector3f(0, 0, 0));
    ASSERT_EQ(renderer.GetLODTreeInstanceDataCount(), 2u);
    // A reference into the renderer's own entry. It is read again after each step below, so the
    // checks see what the step did to it.
    const TreeRenderer::LODTreeInstanceData& data = renderer.GetLODTreeInstanceData(0);
    EXPECT_EQ(data.windAsset, &wind);
    // Building prepares the blocks but ticks nothing; that waits until a camera sees the tree.
    EXPECT_EQ(data.flags, 0);
    EXPECT_NE(data.meshWindProperties.GetPropertyCount(), 0u) << "prepared: the group has mesh levels";
    EXPECT_NE(data.billboardWindProperties.GetPropertyCount(), 0u) << "prepared: the billboard is usable";
    // -1 is the index of a renderer without wind data, and asking with it must give no properties.
    EXPECT_EQ(renderer.ComputeWindProperties(-1, false).properties, nullptr);

    dynamic_array<SceneNode> nodes(kMemTempAlloc);
    SeeAll(renderer, nodes);
    ASSERT_EQ(nodes.size(), 8u);
    EXPECT_EQ(data.flags, TreeRenderer::LODTreeInstanceData::kTicked | TreeRenderer::LODTreeInstanceData::kWindActive);
    const float* enabled = data.meshWindProperties.FindFloat(TerrainPropertyName("_WindEnabled"));
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(*enabled, 1.0f);
    const LODTreeInstanceRenderer& trunk0 = *static_cast<LODTreeInstanceRenderer*>(nodes[0].renderer);
    // Compared by address: the trunk draws with the entry's block itself, so one tick reaches all
    // the tree's mesh renderers without copies. The entry therefore has to stay in place while its
    // renderers use it.
    EXPECT_EQ(trunk0.GetCustomProperties(), &data.meshWindProperties);
    EXPECT_TRUE(trunk0.IsWindActive());
    EXPECT_FALSE(trunk0.AllowsBatching()) << "a renderer with wind is drawn alone";
    const BillboardTreeInstanceRenderer& far0 = *static_cast<BillboardTreeInstanceRenderer*>(nodes[3].renderer);
    EXPECT_EQ(far0.GetCustomProperties(), &data.billboardWindProperties);
    // The billboard is also handed the first oscillation time as a number of its own, beside the
    // block it shares.
    EXPECT_EQ(far0.GetWindTime(), data.windTimes.Oscillations()[0]);
    // The second tree's renderers use their own entry.
    EXPECT_EQ(static_cast<LODTreeInstanceRenderer*>(nodes[4].renderer)->GetCustomProperties(),
              &renderer.GetLODTreeInstanceData(1).meshWindProperties);

    // Asked again before the next collection, the wind is not ticked again;
    // a collection clears the mark.
    const float before = data.windTimes.m_Times[0];
    // The ticked mark is still set, so this call must return without moving the times. Without the
    // mark, each renderer of the tree would advance the wind again and it would run too fast.
    renderer.ComputeWindProperties(0, false);
    EXPECT_EQ(data.windTimes.m_Times[0], before);
    dynamic_array<AABB> bounds(kMemTempAlloc);
    nodes.resize_uninitialized(0);
    renderer.CollectTreeRenderers(nodes, bounds);
    // With the mark gone, the next time the tree is seen its wind will be ticked again.
    EXPECT_EQ(data.flags, 0);
}

TEST_F(TreeLODBillboardTest, AMaterialWithoutWindQualityNeverAsksForWind)
{
    EXPECT_STREQ("_WindQuality", TreeIntermediateRenderer_Static::zOVIdavWindQuality.GetName()) << "interned at start-up";
    SpeedTreeWindAsset& wind = LoadedWindAsset();
    Renderer *trunk = nullptr, *crown = nullptr, *low = nullptr;
    Vezod::GameObject& pine = Pine(trunk, crown, low, nullptr, 0.0f);
    // The tree does have a wind asset, so the material's quality of 0 is the one thing that keeps
    // the wind off.
    AddTreeComponent(*trunk, &wind);
    UsePrototype(pine);
    Data().GetTreeDatabase().GetInstances() = {Instance(0.5f, 0.5f, 1.0f, 1.0f, 0.0f)};
    TreeRenderer renderer(Data().GetTreeDatabase(), Vector3f(0, 0, 0));
    // The entry depends on the wind asset and not on the materials, so it is made here although
    // nothing will ask for it.
    ASSERT_EQ(renderer.GetLODTreeInstanceDataCount(), 1u);
    EXPECT_EQ(renderer.GetLODTreeInstanceData(0).billboardWindProperties.GetPropertyCount(), 0u) << "no billboard level";
    dynamic_array<SceneNode> nodes(kMemTempAlloc);
    SeeAll(renderer, nodes);
    const LODTreeInstanceRenderer& trunk0 = *static_cast<LODTreeInstanceRenderer*>(nodes[0].renderer);
    EXPECT_TRUE(trunk0.IsWindDisabled());
    // A mesh renderer without wind has no custom properties at all, while a billboard without wind
    // keeps the batch manager's.
    EXPECT_EQ(trunk0.GetCustomProperties(), nullptr);
    EXPECT_TRUE(trunk0.AllowsBatching());
    EXPECT_EQ(renderer.GetLODTreeInstanceData(0).flags, 0) << "never ticked";
}

TEST_F(TreeLODBillboardTest, ATreeAddedToARendererWithoutTreesGetsItsBillboardToo)
{
    BillboardRenderer& billboard = MakeBillboard(&MakeBillboardAsset(&Bark(0.0f)));
    Renderer *trunk = nullptr, *crown = nullptr, *low = nullptr;
    UsePrototype(Pine(trunk, crown, low, &billboard));
    // The prototype is set but there are no instances, so the renderer starts with nothing built,
    // and the registration has to come with the first injected tree.
    TreeRenderer renderer(Data().GetTreeDatabase(), Vector3f(0, 0, 0));
    EXPECT_TRUE(renderer.GetBillboardRegistrations().empty()) << "nothing is made before the first tree";
    Data().GetTreeDatabase().GetInstances().push_back(Instance(0.5f, 0.5f, 1.0f, 1.0f, 0.0f));
    // The instance is put into the database first and passed from there. The reference to the last
    // element stays good because nothing is added to the list during this use.
    renderer.InjectTree(Data().GetTreeDatabase().GetInstances().back());
    ASSERT_EQ(renderer.GetLODNodes().size(), 4u);
    ASSERT_EQ(renderer.GetBillboardRegistrations().size(), 1u);
    EXPECT_EQ(static_cast<TreeIntermediateRenderer*>(renderer.GetLODNodes()[3].renderer)->GetKind(), TreeIntermediateRenderer::kBillboardTree);
    EXPECT_FALSE(renderer.GetLODNodes()[3].disabled);
    EXPECT_TRUE(static_cast<BillboardTreeInstanceRenderer*>(renderer.GetLODNodes()[3].renderer)->IsWindDisabled()) << "wind quality 0";
}

// Runs of tree billboards: cut before an instance would take the run past
// 65,535 vertices or to 32,001 indices, a run of one drawn alone, and every
// instance alone without dynamic batching.
TEST_F(TreeLODBillboardTest, BillboardRunsAreCutBeforeEitherLimitAndSingleOnesDrawAlone)
{
    struct Case
    {
        const char* what;
        int vertices;
        int indices;
        uint32_t instances;
        bool batching;
        // The number of indices in each expected draw, in drawing order.
        std::vector<size_t> drawnIndices;
    };
    // With 8 vertices each, 8,191 instances make 65,528 and one more would make 65,536; the other
    // 9 form a second run of 27 indices. With 6 indices each, 5,333 instances make 31,998 and one
    // more 32,004; the other 7 make 42. Each case stays well below the limit it doesn't test: the
    // first run of the first case has 24,573 indices, that of the second 21,332 vertices.
    const Case cases[] = {
        {"8,192 instances would make 65,536 vertices", 8, 3, 8200, true, {8191 * 3, 9 * 3}},
        {"the 5,334th instance would reach 32,004 indices", 4, 6, 5340, true, {5333 * 6, 7 * 6}},
        {"a run of one", 4, 6, 1, true, {6}},
        {"three without batching", 4, 6, 3, false, {6, 6, 6}},
    };
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    channels.Bind(kShaderChannelTexCoord1, kVertexCompTexCoord1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BillboardAsset& asset = MakeBillboardAsset(&Bark(0.0f));
        dynamic_array<Vector2f> cut(kMemTempAlloc);
        // The remainder and the whole-number division place the points in pairs going upwards:
        // (0,0), (1,0), (0,1), (1,1). Only their number matters here, not the shape.
        for (int i = 0; i < c.vertices; ++i)
            cut.push_back(Vector2f(float(i % 2), float(i / 2)));
        asset.SetVertices(cut);
        dynamic_array<uint16_t> list(kMemTempAlloc);
        // The remainder keeps each index within the cut-out's vertices: six indices over four
        // vertices are 0, 1, 2, 3, 0, 1.
        for (int i = 0; i < c.indices; ++i)
            list.push_back(uint16_t(i % c.vertices));
        // The quad from MakeBillboardAsset() has to be replaced before the TreeRenderer below
        // registers the asset, so that the runs are built from the new counts.
        asset.SetIndices(list);
        BillboardRenderer& billboard = MakeBillboard(&asset);
        Renderer *trunk = nullptr, *crown = nullptr, *low = nullptr;
        UsePrototype(Pine(trunk, crown, low, &billboard));
        // One tree is enough, because every batch instance below points at its one billboard
        // renderer; thousands of real trees would add only time.
        Data().GetTreeDatabase().GetInstances() = {Instance(0.5f, 0.5f, 1.0f, 1.0f, 0.0f)};
        TreeRenderer renderer(Data().GetTreeDatabase(), Vector3f(0, 0, 0));
        ASSERT_EQ(renderer.GetLODNodes().size(), 4u);
        BillboardTreeInstanceRenderer& far = *static_cast<BillboardTreeInstanceRenderer*>(renderer.GetLODNodes()[3].renderer);
        // A billboard without a batch material is disabled, so the draw counts below would say
        // nothing about the limits.
        ASSERT_NE(far.GetMaterial(0).GetInstanceID(), 0);
        std::vector<BatchInstanceData> instances(c.instances);
        for (uint32_t i = 0; i < c.instances; ++i)
        {
            instances[i].world = Matrix4x4f::identity;
            instances[i].world.SetTranslate(Vector3f(float(i), 0, 0));
            instances[i].renderer = &far;
            instances[i].subMeshIndex = 0;
            // Fits the matrices above, which only move their instance along x.
            instances[i].transformType = kNoScaleTransform;
        }
        RenderMultipleMeshData data;
        data.instances = instances.data();
        data.count = c.instances;
        data.allowDynamicBatching = c.batching;
        // Forgets the draws made earlier, so that only those of this RenderMultiple call are
        // counted.
        Device().draws.clear();
        far.RenderMultiple(data, channels);
        std::vector<size_t> drawn;
        for (const RecordedDraw& draw : Device().draws)
        {
            drawn.push_back(draw.indices.size());
            // Each run has vertices of its own, so its indices must start again from them. A
            // second run still counting from the first one's vertices would read past its end.
            EXPECT_EQ(draw.outOfBoundsReads, 0);
        }
        EXPECT_EQ(drawn, c.drawnIndices);
        // Swaps the dynamic buffers after each case, so the next one doesn't go on filling the
        // buffer that the thousands of instances here have used.
        Device().SwapDynamicVBOBuffers();
    }
}
