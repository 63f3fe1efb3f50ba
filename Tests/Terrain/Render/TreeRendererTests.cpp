// The tree renderer of one-mesh trees: the culling tree's shapes, which trees
// a fixed camera draws as meshes or puts in the billboard range against a
// model that only measures each tree's distance, the per-tree properties in
// the cross-fade band, and the changes the terrain passes on (added, moved,
// removed trees, unusable prototypes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainObjects.h"
#include "Runtime/Terrain/TreeBinaryTree.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Tests/Terrain/Data/TerrainDataTestSupport.h"

namespace
{
class TreeRendererTest : public TerrainDataTest
{
protected:
    void SetUp() override
    {
        TerrainDataTest::SetUp();
        SetHeights(33, Vector3f(100, 10, 100), [](double, double) { return 0.0; });
        m_Shader = &MakeShader(R"(Shader "Test/Bark" { SubShader { Pass { Program "vp" { SubProgram "opengl " { "!!GLSL" } } Program "fp" { SubProgram "opengl " { "!!GLSL" } } } } })");
    }
    TreeDatabase& Trees() { return Data().GetTreeDatabase(); }
    // A trunk 2 m wide and 4 m high standing on its pivot.
    void UseMeshPrototype()
    {
        Vezod::GameObject& prefab = MakeMeshObject("Trunk", &MakeBoxMesh(Vector3f(0, 2, 0), Vector3f(1, 2, 1)), {&MakeMaterial(m_Shader)});
        TreePrototype prototype;
        prototype.prefab = &prefab;
        Trees().SetTreePrototypes({prototype});
    }
    void Add(float x, float z, float width = 1.0f, float height = 1.0f)
    {
        TreeInstance tree;
        tree.position = Vector3f(x, 0.0f, z);
        tree.widthScale = width;
        tree.heightScale = height;
        tree.color = ColorRGBA32(200, 100, 50, 255);
        tree.lightmapColor = ColorRGBA32(255, 127, 255, 255);
        Trees().GetInstances().push_back(tree);
    }
    Shader* m_Shader = nullptr;
};

int LeafCount(const TreeBinaryTree* node)
{
    return node == nullptr ? 0 : node->IsLeaf() ? 1 : LeafCount(node->left) + LeafCount(node->right);
}

// Looking straight down from high above the middle: every tree is inside the
// frustum, so only distances decide.
Matrix4x4f TopDownOrtho()
{
    Matrix4x4f m = Matrix4x4f::identity;
    // x -> x / 200, z -> y / 200, y -> depth across -1000 .. 1000.
    for (float& v : m.m_Data)
        v = 0.0f;
    m.m_Data[0] = 1.0f / 200.0f;
    m.m_Data[9] = 1.0f / 200.0f;
    m.m_Data[6] = 1.0f / 1000.0f;
    m.m_Data[15] = 1.0f;
    m.m_Data[12] = -0.25f;
    m.m_Data[13] = -0.25f;
    return m;
}
}  // namespace

TEST_F(TreeRendererTest, CullingTreeShapesFollowTheLeafSizeAndThePositionsExtent)
{
    UseMeshPrototype();
    const Vector3f origin(0, 0, 0), size(100, 10, 100);
    const auto build = [&]() { return TreeBinaryTreeBuilder::Build(Trees(), origin, size, TreeBinaryTreeBuilder::kLeafSize); };
    for (int i = 0; i < 500; ++i)
        Add(float(i % 25) / 25.0f, float(i / 25) / 25.0f);
    TreeBinaryTree* root = build();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->IsLeaf()) << "500 trees are one leaf";
    EXPECT_EQ(root->instances.size(), 500u);
    VEZOD_DELETE(root, kMemTerrain);

    // 501, wider in x (25 columns of 0.04 against 21 rows): split once on x at
    // the middle of the positions.
    Add(0.5f, 0.8f);
    root = build();
    ASSERT_NE(root, nullptr);
    ASSERT_FALSE(root->IsLeaf());
    EXPECT_EQ(LeafCount(root), 2);
    EXPECT_EQ(root->splittingPlane.normal, Vector3f(1, 0, 0));
    EXPECT_FLOAT_EQ(root->splittingPlane.distance, -48.0f);
    EXPECT_EQ(root->left->instances.size() + root->right->instances.size(), 501u);
    // The column at exactly x = 48 m lies on the plane: the negative side.
    for (uint32_t index : root->left->instances)
        EXPECT_GT(Trees().GetInstances()[index].position.x * 100.0f, 48.0f);
    // The leaves' boxes hold their trunks (2 m wide, 4 m high).
    EXPECT_FLOAT_EQ(root->right->bounds.m_Min.x, -1.0f);
    EXPECT_FLOAT_EQ(root->right->bounds.m_Max.y, 4.0f);
    VEZOD_DELETE(root, kMemTerrain);

    // Equal extents in x and z split on z.
    Trees().GetInstances().clear();
    for (int i = 0; i < 600; ++i)
        Add(float(i % 2), float((i / 2) % 2));
    root = build();
    ASSERT_NE(root, nullptr);
    ASSERT_FALSE(root->IsLeaf());
    EXPECT_EQ(root->splittingPlane.normal, Vector3f(0, 0, 1));
    VEZOD_DELETE(root, kMemTerrain);

    // 1,000 trees on one vertical line stay one leaf; a further tree added
    // there is refused (the caller rebuilds), the 1,000th was taken.
    Trees().GetInstances().clear();
    for (int i = 0; i < 999; ++i)
        Add(0.3f, 0.3f);
    root = build();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->IsLeaf());
    Add(0.3f, 0.3f);
    EXPECT_TRUE(TreeBinaryTreeBuilder::AddLastTree(*root, origin, size, TreeBinaryTreeBuilder::kLeafSize));
    EXPECT_EQ(root->instances.size(), 1000u);
    Add(0.3f, 0.3f);
    EXPECT_FALSE(TreeBinaryTreeBuilder::AddLastTree(*root, origin, size, TreeBinaryTreeBuilder::kLeafSize));
    VEZOD_DELETE(root, kMemTerrain);

    // No tree of a one-mesh prototype: no culling tree; an empty list's box.
    Trees().SetTreePrototypes({});
    EXPECT_EQ(build(), nullptr);
    const AABB empty = TreeBinaryTreeBuilder::CalculateBounds(Trees(), dynamic_array<uint32_t>(kMemTempAlloc), Vector3f(5, 6, 7), size);
    EXPECT_EQ(empty.m_Center, Vector3f(5, 6, 7));
    EXPECT_EQ(empty.m_Extent, Vector3f(0, 0, 0));
}

TEST_F(TreeRendererTest, FixedCamerasDrawTheTreesTheDistanceModelSays)
{
    UseMeshPrototype();
    // 2,025 trees on a jittered grid: several leaves.
    for (int i = 0; i < 45; ++i)
        for (int j = 0; j < 45; ++j)
            Add((float(i) + 0.5f + 0.3f * std::sin(float(i * 7 + j))) / 45.0f, (float(j) + 0.5f + 0.3f * std::cos(float(i + j * 3))) / 45.0f);
    TreeRenderer renderer(Trees(), Vector3f(0, 0, 0));
    ASSERT_NE(renderer.GetCullingTree(), nullptr);
    ASSERT_GT(LeafCount(renderer.GetCullingTree()), 4);

    struct Case
    {
        Vector3f camera;
        float tree, billboard, fade;
    } cases[] = {
        {Vector3f(50, 30, 50), 5000, 20, 5},    // middle: near meshes, billboards round them
        {Vector3f(-20, 10, 10), 60, 30, 10},    // off the corner: far trees beyond the tree distance
        {Vector3f(50, 30, 50), 30, 80, 5},      // billboard distance above the tree distance: no billboards
        {Vector3f(10, 5, 90), 70, 25, -3},      // negative cross-fade: none
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "camera " << c.camera.x << "," << c.camera.z << " T " << c.tree << " B " << c.billboard);
        renderer.RenderFrom(c.camera, Vector3f(0, -1, 0), TopDownOrtho(), c.tree, c.billboard, c.fade, 3);
        const float B = std::min(c.tree, c.billboard), S = B + (c.fade < 0 ? 0.0f : std::min(c.tree - B, c.fade));
        std::set<uint32_t> meshes, within;
        for (size_t i = 0; i < Trees().GetInstances().size(); ++i)
        {
            const TreeInstance& tree = Trees().GetInstances()[i];
            const double dx = double(tree.position.x) * 100.0 - c.camera.x, dz = double(tree.position.z) * 100.0 - c.camera.z;
            const double d2 = dx * dx + dz * dz;
            if (d2 < double(S) * S)
                meshes.insert(uint32_t(i));
            if (d2 < double(c.tree) * c.tree)
                within.insert(uint32_t(i));
        }
        const std::set<uint32_t> drawnMeshes(renderer.GetVisibleMeshTrees().begin(), renderer.GetVisibleMeshTrees().end());
        const std::set<uint32_t> billboards(renderer.GetBillboardTrees().begin(), renderer.GetBillboardTrees().end());
        EXPECT_EQ(drawnMeshes, meshes);
        EXPECT_FALSE(meshes.empty());
        EXPECT_EQ(billboards.size(), renderer.GetBillboardTrees().size()) << "no tree is listed twice";
        for (uint32_t index : billboards)
            EXPECT_EQ(meshes.count(index), 0u) << index;
        // Every tree within the tree distance is drawn one way or the other.
        for (uint32_t index : within)
            EXPECT_TRUE(meshes.count(index) + billboards.count(index) == 1) << index;
        if (c.billboard >= c.tree)
        {
            EXPECT_TRUE(billboards.empty());
        }
        // The camera's culling receives one node per mesh tree, on the layer.
        dynamic_array<SceneNode> nodes(kMemTempAlloc);
        dynamic_array<AABB> bounds(kMemTempAlloc);
        renderer.CollectTreeRenderers(nodes, bounds);
        ASSERT_EQ(nodes.size(), meshes.size());
        for (size_t k = 0; k < nodes.size(); ++k)
        {
            EXPECT_EQ(nodes[k].layer, 3u);
            EXPECT_EQ(nodes[k].renderer->GetLayer(), 3);
            const TreeInstance& tree = Trees().GetInstances()[renderer.GetVisibleMeshTrees()[k]];
            EXPECT_NEAR(bounds[k].m_Center.x, tree.position.x * 100.0f, 1e-3f);
            EXPECT_NEAR(bounds[k].m_Center.y, 2.0f, 1e-4f);
        }
    }
}

TEST_F(TreeRendererTest, ATreeExactlyAtTheBillboardStartIsABillboard)
{
    UseMeshPrototype();
    Add(0.5f, 0.5f);  // (50, 50)
    Add(0.25f, 0.5f);  // (25, 50): 25 m from the camera, exactly
    Add(0.45f, 0.5f);
    TreeRenderer renderer(Trees(), Vector3f(0, 0, 0));
    renderer.RenderFrom(Vector3f(50, 10, 50), Vector3f(0, -1, 0), TopDownOrtho(), 100, 20, 5, 0);
    EXPECT_EQ(std::vector<uint32_t>(renderer.GetVisibleMeshTrees().begin(), renderer.GetVisibleMeshTrees().end()), (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(std::vector<uint32_t>(renderer.GetBillboardTrees().begin(), renderer.GetBillboardTrees().end()), std::vector<uint32_t>{1});
}

TEST_F(TreeRendererTest, MeshTreesCarryTheirScaleColourAndSquashInTheCrossFadeBand)
{
    UseMeshPrototype();
    Add(0.5f, 0.5f, 2.0f, 3.0f);  // at the camera: no fade
    Add(0.5f, 0.72f, 1.0f, 1.0f); // 22 m: in the band from 20 to 25
    TreeRenderer renderer(Trees(), Vector3f(0, 0, 0));
    renderer.RenderFrom(Vector3f(50, 10, 50), Vector3f(0, 0, 1), TopDownOrtho(), 500, 20, 5, 0);
    ASSERT_EQ(renderer.GetVisibleMeshTrees().size(), 2u);
    const auto block = [&](int index) -> MaterialPropertyBlock& { return renderer.GetMeshTreeRenderer(index)->GetProperties(); };
    const float* scale = block(0).FindVector(TerrainPropertyName("_TreeInstanceScale"));
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(Vector4f(scale[0], scale[1], scale[2], scale[3]), Vector4f(2, 3, 2, 1));
    ColorRGBAf colour;
    ASSERT_TRUE(block(0).GetColor(TerrainPropertyName("_TreeInstanceColor"), colour));
    // (colour × (light + 1)) >> 8: 200 × 256 >> 8 = 200, 100 × 128 >> 8 = 50, 50.
    EXPECT_NEAR(colour.r, 200.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(colour.g, 50.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(colour.b, 50.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(*block(0).FindFloat(TerrainPropertyName("_SquashAmount")), 1.0f);
    EXPECT_EQ(renderer.GetMeshTreeRenderer(0)->GetCastShadows(), 1);
    // t = (25 - 22) / 5 = 0.6: fade = 3t² - 2t³ = 0.648.
    const float fade = 0.648f;
    EXPECT_NEAR(*block(1).FindFloat(TerrainPropertyName("_SquashAmount")), fade + 0.04f * (1 - fade), 1e-4f);
    EXPECT_EQ(renderer.GetMeshTreeRenderer(1)->GetCastShadows(), 0) << "a cross-fading tree casts no shadow";
    EXPECT_FALSE(renderer.GetMeshTreeRenderer(1)->GetReceiveShadows());
    const float* squash = block(1).FindVector(TerrainPropertyName("_SquashPlaneNormal"));
    ASSERT_NE(squash, nullptr);
    EXPECT_EQ(Vector3f(squash[0], squash[1], squash[2]), Vector3f(0, 0, 1));
    // No wind zone: no bend, the identity.
    const float* bend = block(1).FindMatrix(TerrainPropertyName("_TerrainEngineBendTree"));
    ASSERT_NE(bend, nullptr);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(bend[k], Matrix4x4f::identity.m_Data[k], 1e-6f);
}

TEST_F(TreeRendererTest, AddedMovedRemovedAndZeroScaleTreesAndUnusablePrototypes)
{
    // Only a prototype that makes no tree: inert, nothing ever drawn.
    {
        Vezod::GameObject& empty = MakeGameObject("Nothing");
        TreePrototype prototype;
        prototype.prefab = &empty;
        Trees().SetTreePrototypes({prototype});
        Add(0.5f, 0.5f);
        TreeRenderer inert(Trees(), Vector3f(0, 0, 0));
        EXPECT_EQ(inert.GetDatabase(), nullptr);
        inert.InjectTree(Trees().GetInstances().back());
        inert.RenderFrom(Vector3f(50, 10, 50), Vector3f(0, 0, 1), TopDownOrtho(), 500, 50, 5, 0);
        EXPECT_TRUE(inert.GetVisibleMeshTrees().empty());
        Trees().GetInstances().clear();
    }
    UseMeshPrototype();
    TreeRenderer renderer(Trees(), Vector3f(0, 0, 0));
    EXPECT_EQ(renderer.GetCullingTree(), nullptr) << "no trees yet";
    Add(0.5f, 0.5f);
    renderer.InjectTree(Trees().GetInstances().back());
    ASSERT_NE(renderer.GetCullingTree(), nullptr);
    Add(0.52f, 0.5f, 0.0f, 1.0f);
    renderer.InjectTree(Trees().GetInstances().back());
    renderer.RenderFrom(Vector3f(50, 10, 50), Vector3f(0, 0, 1), TopDownOrtho(), 500, 50, 5, 0);
    ASSERT_EQ(renderer.GetVisibleMeshTrees().size(), 2u);
    dynamic_array<SceneNode> nodes(kMemTempAlloc);
    dynamic_array<AABB> bounds(kMemTempAlloc);
    renderer.CollectTreeRenderers(nodes, bounds);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_FALSE(nodes[0].disabled);
    EXPECT_TRUE(nodes[1].disabled) << "width scale 0 is never drawn";

    // Moved 40 m away, past the billboard start: the culling tree meets it there.
    Trees().GetInstances()[0].position = Vector3f(0.9f, 0.0f, 0.5f);
    renderer.TreeUpdated(0);
    EXPECT_NEAR(renderer.GetMeshTreeRenderer(0)->GetCachedTransformInfo().worldAABB.m_Center.x, 90.0f, 1e-4f);
    renderer.RenderFrom(Vector3f(50, 10, 50), Vector3f(0, 0, 1), TopDownOrtho(), 500, 30, 5, 0);
    EXPECT_EQ(std::vector<uint32_t>(renderer.GetVisibleMeshTrees().begin(), renderer.GetVisibleMeshTrees().end()), std::vector<uint32_t>{1});
    EXPECT_EQ(std::vector<uint32_t>(renderer.GetBillboardTrees().begin(), renderer.GetBillboardTrees().end()), std::vector<uint32_t>{0});
    renderer.TreeUpdated(-1);
    renderer.TreeUpdated(99);

    // Removal rebuilds everything at the next render, whatever the arguments.
    Trees().GetInstances().erase(Trees().GetInstances().begin() + 1);
    renderer.RemoveTrees(Vector3f(1e30f, NAN, 0), -5.0f, 7);
    renderer.RenderFrom(Vector3f(50, 10, 50), Vector3f(0, 0, 1), TopDownOrtho(), 500, 50, 5, 0);
    EXPECT_EQ(std::vector<uint32_t>(renderer.GetVisibleMeshTrees().begin(), renderer.GetVisibleMeshTrees().end()), std::vector<uint32_t>{0});
    EXPECT_EQ(renderer.GetMeshTreeRenderer(1), nullptr);

    // NaN distances draw nothing.
    renderer.RenderFrom(Vector3f(50, 10, 50), Vector3f(0, 0, 1), TopDownOrtho(), NAN, NAN, NAN, 0);
    EXPECT_TRUE(renderer.GetVisibleMeshTrees().empty());
}
