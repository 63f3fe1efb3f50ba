// The tree database: runtime prototypes from mesh and LOD-group prefabs with
// their warnings, the material copies, instance matrices and representations,
// validation, placement on the ground, removal, and the stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Serialization/StreamedTransferSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Terrain/Data/TerrainDataTestSupport.h"

namespace
{
// Drives the tree database inside a terrain's data through prefabs built in memory, and reads back
// what it derives from them. A test makes prefabs with the fixture's helpers and hands them to
// SetPrototypes, which stores them and leaves the runtime prototypes ready to inspect; the
// placement, removal and validation tests then work on the instance list, whose entries refer to
// prototypes by index. Prototypes therefore come before instances wherever indices are checked.
// Outcomes that are not return values are observed through a log capture and a recorder of terrain
// change notices, both started after the set-up whose messages should not count.
const char* const kProgram = R"(Program "vp" { SubProgram "opengl " { "!!GLSL" } } Program "fp" { SubProgram "opengl " { "!!GLSL" } })";

// The _Cutoff default of 0.25 is what later gives the half-over-cutoff value of 2, so changing it
// here changes that expectation. The extra text lands after the SubShader block, at shader level,
// which is where a Dependency line belongs.
std::string TreeShaderText(const char* name, const char* extra)
{
    return std::string("Shader \"") + name +
           "\" { Properties { _Color (\"Colour\", Color) = (1, 1, 1, 1) _Cutoff (\"Cut\", Float) = 0.25 } SubShader { Pass { " + kProgram +
           " } } " + extra + " }";
}

class TreeDatabaseTest : public TerrainDataTest
{
protected:
    void SetUp() override
    {
        TerrainDataTest::SetUp();
        // Made before the bark shader, whose dependency list has to point at it.
        m_Billboard = &MakeShader(TreeShaderText("Test/TreeBillboard", ""));
        // A built shader finds its dependencies among those stored with it.
        m_Bark = Track(static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault)));
        m_Bark->Reset();
        m_Bark->SetShaderIsBaked(true);
        // The baked flag and this list are filled in before SetScript, so that the name
        // "Test/TreeBillboard" in the script has a stored shader to match. The plain shader below
        // gets no such dependency, which is what the billboard shader warning is tested with.
        m_Bark->GetDependencies().push_back(PPtr<Shader>(m_Billboard));
        m_Bark->SetScript(TreeShaderText("Test/Bark", "Dependency \"BillboardShader\" = \"Test/TreeBillboard\""));
        m_Plain = &MakeShader(TreeShaderText("Test/Plain", ""));
    }

public:
    // The helpers from here on are public because the case lambdas of the warnings test call them
    // through a TreeDatabaseTest reference; the derived test class could not reach protected
    // members that way.
    TreeDatabase& Trees() { return Data().GetTreeDatabase(); }

    // A mesh prefab over the box centre ± extent with the given materials.
    Vezod::GameObject& MeshTree(const char* name, const Vector3f& center, const Vector3f& extent, const std::vector<Vezod::Material*>& materials)
    {
        return MakeMeshObject(name, &MakeBoxMesh(center, extent), materials);
    }
    // The box spans x from -2 to 2, y from 0 to 10 and z from -1 to 1, so the tree stands on its
    // origin. The expected heights, widths and bounds further down are worked out from these
    // numbers.
    Vezod::GameObject& BarkTree(const char* name = "Oak")
    {
        return MeshTree(name, Vector3f(0, 5, 0), Vector3f(2, 5, 1), {&MakeMaterial(m_Bark)});
    }
    Renderer& AddBillboard(Vezod::GameObject& object)
    {
        std::string error;
        Vezod::Component* component = AddComponent(object, "BillboardRenderer", &error);
        EXPECT_NE(component, nullptr) << error;
        return *static_cast<Renderer*>(component);
    }
    // A LOD-group prefab whose LOD i holds the renderers of lods[i].
    Vezod::GameObject& LODTree(const std::vector<std::vector<Renderer*>>& lods)
    {
        // The root is named "Pine", and the expected LOD warnings quote that name.
        Vezod::GameObject& root = MakeGameObject("Pine");
        std::string error;
        LODGroup* group = static_cast<LODGroup*>(AddComponent(root, "LODGroup", &error));
        EXPECT_NE(group, nullptr) << error;
        LODGroup::LODArray array;
        for (const std::vector<Renderer*>& renderers : lods)
        {
            LODGroup::LOD lod;
            // The size is read before the push, so the levels get 0.5, 0.25, 0.1667 and so on:
            // strictly falling screen heights, from the nearest level to the farthest.
            lod.screenRelativeHeight = 0.5f / float(array.size() + 1);
            for (Renderer* renderer : renderers)
            {
                LODGroup::LODRenderer entry;
                // A null renderer is passed on as it is; one of the warning cases depends on that.
                entry.renderer = renderer;
                lod.renderers.push_back(entry);
            }
            array.push_back(lod);
        }
        group->SetLODArray(array);
        return root;
    }
    void SetPrototypes(std::initializer_list<Vezod::GameObject*> prefabs)
    {
        std::vector<TreePrototype> prototypes;
        for (Vezod::GameObject* prefab : prefabs)
        {
            TreePrototype prototype;
            prototype.prefab = prefab;
            // Differs from the default of 1, so a prototype that shows 0.75 must have taken the
            // value from here.
            prototype.bendFactor = 0.75f;
            prototypes.push_back(prototype);
        }
        Trees().SetTreePrototypes(prototypes);
    }
    // Asks for the base renderer class, so the concrete renderer type does not matter. The result
    // is dereferenced at once, so the object must already have a renderer.
    Renderer& RendererOf(Vezod::GameObject& object) { return *static_cast<Renderer*>(object.QueryComponentImplementation(kRendererClassID)); }

    Shader* m_Billboard = nullptr;
    Shader* m_Bark = nullptr;
    Shader* m_Plain = nullptr;
};

// Sets both scales because a default instance has them at zero. The position is in fractions of
// the terrain's size: x = 0.25 on a terrain 32 wide is 8 units from its corner. Rotation, colours
// and the temporary value keep their defaults.
TreeInstance Tree(const Vector3f& position, int index)
{
    TreeInstance tree;
    tree.position = position;
    tree.index = index;
    tree.widthScale = 1.0f;
    tree.heightScale = 1.0f;
    return tree;
}
}  // namespace

TEST_F(TreeDatabaseTest, StoredDefaultsAreThoseOfTheScripts)
{
    const TreeInstance tree;
    EXPECT_EQ(tree.position, Vector3f(0, 0, 0));
    EXPECT_EQ(tree.widthScale + tree.heightScale + tree.rotation, 0.0f);
    EXPECT_EQ(tree.color, ColorRGBA32(0, 0, 0, 0));
    EXPECT_EQ(tree.index, 0);
    EXPECT_EQ(TreePrototype().bendFactor, 1.0f);
    const TreeDatabase::Prototype runtime;
    // A runtime prototype counts as invalid until a build succeeds, and its scale and height start
    // at 1, unlike the zero scales of a stored instance.
    EXPECT_EQ(runtime.type, TreeDatabase::Prototype::kInvalid);
    EXPECT_EQ(runtime.scale, Vector3f(1, 1, 1));
    EXPECT_EQ(runtime.treeHeight, 1.0f);
}

TEST_F(TreeDatabaseTest, AMeshPrefabGivesItsDimensionsAndScaledBounds)
{
    Vezod::GameObject& oak = BarkTree();
    // Set before the prototypes are built, since the build reads the prefab's scale.
    QueryTransform(oak)->SetLocalScale(Vector3f(2, 2, 2));
    LogCapture log;
    SetPrototypes({&oak});
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
    const TreeDatabase::Prototype& prototype = Trees().GetPrototypes().at(0);
    EXPECT_EQ(prototype.type, TreeDatabase::Prototype::kMesh);
    // The dimensions stay in the mesh's own units in spite of the prefab scale of 2: height 2 · 5
    // = 10 and top 5 + 5 = 10. The aspect ratio agrees with width over height, 3.8 / 10 = 0.38.
    EXPECT_FLOAT_EQ(prototype.treeHeight, 10.0f);
    EXPECT_FLOAT_EQ(prototype.treeTop, 10.0f);
    EXPECT_FLOAT_EQ(prototype.treeWidth, 3.8f);
    EXPECT_FLOAT_EQ(prototype.treeAspectRatio, 0.38f);
    EXPECT_FLOAT_EQ(prototype.bendFactor, 0.75f);
    // The bounds do take the scale: centre y 5 · 2 = 10, and extent (2, 5, 1) · 2 = (4, 10, 2).
    EXPECT_EQ(prototype.bounds.m_Center, Vector3f(0, 10, 0));
    EXPECT_EQ(prototype.bounds.m_Extent, Vector3f(4, 10, 2));
    // Owned copies: hidden, the imposter's drawing with the billboard shader.
    ASSERT_EQ(prototype.materials.size(), 1u);
    ASSERT_NE(prototype.materials[0], nullptr);
    EXPECT_EQ(prototype.materials[0]->GetHideFlags(), 61);
    EXPECT_EQ(prototype.materials[0]->GetShader(), m_Bark);
    ASSERT_NE(prototype.imposterMaterials[0], nullptr);
    EXPECT_EQ(prototype.imposterMaterials[0]->GetShader(), m_Billboard);
    EXPECT_FLOAT_EQ(prototype.halfOverCutoff[0], 2.0f) << "0.5 / _Cutoff 0.25";
    // The cutoff value is held twice, in the prototype's array and as a property of the imposter
    // material, and the two must agree.
    EXPECT_FLOAT_EQ(prototype.imposterMaterials[0]->GetFloat(Vezod::Material::Name(Rizuzev::GetFastPropertyIndexByName("_HalfOverCutoff"))), 2.0f);

    // The scale ignored for old data, and the upgrade question.
    EXPECT_FALSE(Trees().NeedUpgradeScaledPrototypes()) << "any scale while the flag is clear";
    // With the flag set, a prefab whose scale is not 1 raises the question. The bounds are checked
    // after the refresh that follows, where the extent returns to the mesh's own (2, 5, 1).
    Trees().SetIgnorePrefabScale(true);
    EXPECT_TRUE(Trees().NeedUpgradeScaledPrototypes());
    Trees().RefreshPrototypes();
    // Looked up again rather than through the earlier reference, because a rebuild may replace the
    // elements it refers to.
    EXPECT_EQ(Trees().GetPrototypes()[0].bounds.m_Extent, Vector3f(2, 5, 1));

    // Rebuilding destroys the copies it made.
    const int copy = Trees().GetPrototypes()[0].materials[0]->GetInstanceID();
    Trees().RefreshPrototypes();
    EXPECT_EQ(Object::IDToPointer(copy), nullptr);
}

TEST_F(TreeDatabaseTest, PrefabsThatCannotBeTreesAreWarnedAbout)
{
    struct Case
    {
        const char* name;
        // A function rather than a finished prefab, so that the objects are made when the case
        // runs and belong to the running fixture.
        std::function<Vezod::GameObject*(TreeDatabaseTest&)> prefab;
        std::string warning;
        // A warning does not by itself rule a tree out: the one without a billboard shader is
        // still built as a mesh tree.
        TreeDatabase::Prototype::Type type;
    };
    const Case cases[] = {
        {"no material", [](TreeDatabaseTest& t) { return &t.MeshTree("Bare", Vector3f(0, 1, 0), Vector3f(1, 1, 1), {}); },
         "The tree Bare couldn't be instanced because it has no material.", TreeDatabase::Prototype::kInvalid},
        {"a missing material", [](TreeDatabaseTest& t) { return &t.MeshTree("Holed", Vector3f(0, 1, 0), Vector3f(1, 1, 1), {nullptr}); },
         "The tree Holed couldn't be instanced because one of the materials is missing.", TreeDatabase::Prototype::kInvalid},
        {"no mesh renderer", [](TreeDatabaseTest& t) { return &t.MakeGameObject("Empty"); },
         "The tree Empty couldn't be instanced because the prefab contains no valid mesh renderer.", TreeDatabase::Prototype::kInvalid},
        {"no billboard shader",
         [](TreeDatabaseTest& t) { return &t.MeshTree("Plain", Vector3f(0, 1, 0), Vector3f(1, 1, 1), {&t.MakeMaterial(t.m_Plain)}); },
         "The tree Plain must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will not work correctly.",
         TreeDatabase::Prototype::kMesh},
        {"a billboard before the last LOD",
         [](TreeDatabaseTest& t) {
             // The mesh level is placed after the billboard level, the reverse of the order that
             // is accepted.
             Vezod::GameObject& leaves = t.BarkTree("Leaves");
             return &t.LODTree({{&t.AddBillboard(t.MakeGameObject("Card"))}, {&t.RendererOf(leaves)}});
         },
         "The tree Pine couldn't be instanced because billboard can only appear as the last LOD.", TreeDatabase::Prototype::kInvalid},
        {"a null renderer in a LOD", [](TreeDatabaseTest& t) { return &t.LODTree({{nullptr}}); },
         "The tree Pine couldn't be instanced because one of its LODs contains renderer of type other than MeshRenderer and BillboardRenderer.",
         TreeDatabase::Prototype::kInvalid},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vezod::GameObject* prefab = c.prefab(*this);
        // Capturing starts after the prefab is made, so the count of one covers just the messages
        // from building the prototypes.
        LogCapture log;
        SetPrototypes({prefab});
        // Stops the test on a wrong count, since the lines below read entry 0.
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].type, LogType_Warning);
        EXPECT_EQ(log.Entries()[0].message, c.warning);
        EXPECT_EQ(Trees().GetPrototypes()[0].type, c.type);
    }
}

TEST_F(TreeDatabaseTest, AMissingPrefabLeavesItsPrototypeInvalidAndTheOthersBuilt)
{
    Vezod::GameObject& oak = BarkTree();
    LogCapture log;
    SetPrototypes({nullptr, &oak});
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"A tree couldn't be loaded because the prefab is missing."});
    // The missing prefab keeps its slot. Instances refer to prototypes by index, so dropping it
    // would make index 1 point past the end instead of at the oak.
    ASSERT_EQ(Trees().GetPrototypes().size(), 2u);
    EXPECT_EQ(Trees().GetPrototypes()[0].type, TreeDatabase::Prototype::kInvalid);
    EXPECT_EQ(Trees().GetPrototypes()[1].type, TreeDatabase::Prototype::kMesh);
}

TEST_F(TreeDatabaseTest, LODGroupTreesTurnAndShowTheLevelBeforeTheirBillboard)
{
    Vezod::GameObject& near = BarkTree("Near");
    Vezod::GameObject& far = BarkTree("Far");
    // The far level is raised by one unit so that its matrix can be told from that of the near
    // level, which stays at the origin.
    QueryTransform(far)->SetLocalPosition(Vector3f(0, 1, 0));
    Vezod::GameObject& card = MakeGameObject("Card");
    Vezod::GameObject& pine = LODTree({{&RendererOf(near)}, {&RendererOf(far)}, {&AddBillboard(card)}});
    Vezod::GameObject& single = LODTree({{&AddBillboard(MakeGameObject("Lonely"))}});
    LogCapture log;
    SetPrototypes({&pine, &single, &BarkTree()});
    EXPECT_TRUE(log.Entries().empty());
    const TreeDatabase::Prototype& lod = Trees().GetPrototypes()[0];
    EXPECT_EQ(lod.type, TreeDatabase::Prototype::kLODGroup);
    EXPECT_NE(static_cast<Renderer*>(lod.billboardRenderer), nullptr);
    EXPECT_TRUE(lod.materials.empty()) << "LOD trees keep no material copies";
    EXPECT_EQ(lod.treeHeight, 1.0f) << "nor billboard dimensions";

    dynamic_array<std::pair<Mesh*, Matrix4x4f>> parts(kMemTempAlloc);
    lod.GetRepresentation(parts);
    ASSERT_EQ(parts.size(), 1u) << "the second-to-last level";
    // The mesh identifies the level, and the matrix, which takes the origin to (0, 1, 0), shows
    // that the renderer's place within the prefab is kept.
    EXPECT_EQ(parts[0].first, static_cast<Mesh*>(static_cast<MeshRenderer&>(RendererOf(far)).GetSharedMesh()));
    EXPECT_EQ(parts[0].second.MultiplyPoint3(Vector3f(0, 0, 0)), Vector3f(0, 1, 0));
    // Emptied so that the next check sees just what the lone billboard adds.
    parts.clear();
    Trees().GetPrototypes()[1].GetRepresentation(parts);
    EXPECT_TRUE(parts.empty()) << "a billboard alone has no level before it";
    Trees().GetPrototypes()[2].GetRepresentation(parts);
    ASSERT_EQ(parts.size(), 1u);

    TreeInstance tree = Tree(Vector3f(0.5f, 0, 0.5f), 0);
    tree.rotation = 3.14159265f;
    tree.widthScale = 2.0f;
    tree.heightScale = 3.0f;
    Matrix4x4f matrix;
    // The place comes from the vector argument, not from the instance's own (0.5, 0, 0.5). The
    // point (1, 1, 0) is scaled to (2, 3, 0), turned to about (-2, 3, 0) and moved by 10, giving x
    // = 8. The angle is a rounded pi, hence the tolerance.
    lod.GetTreeInstanceMatrix(matrix, Vector3f(10, 0, 0), tree);
    const Vector3f turned = matrix.MultiplyPoint3(Vector3f(1, 1, 0));
    EXPECT_NEAR(turned.x, 10.0f - 2.0f, 1e-5f) << "half a turn about y";
    EXPECT_NEAR(turned.y, 3.0f, 1e-5f);
    Trees().GetPrototypes()[2].GetTreeInstanceMatrix(matrix, Vector3f(10, 0, 0), tree);
    // The same instance without the turn: 10 + 2 = 12 and 1 · 3 = 3, with no rounding, so the
    // comparison is exact.
    EXPECT_EQ(matrix.MultiplyPoint3(Vector3f(1, 1, 0)), Vector3f(12, 3, 0)) << "mesh trees do not turn";
}

TEST_F(TreeDatabaseTest, ValidationClampsPositionsAndRemovesBadIndicesOnce)
{
    SetPrototypes({&BarkTree(), &BarkTree("Elm")});
    std::vector<TreeInstance>& trees = Trees().GetInstances();
    // Two prototypes make 0 and 1 the valid indices, so the first, third and last of these eight
    // trees stay. Index 7 appears three times, once after the largest int, which tests both the
    // single report and the ascending order.
    trees = {Tree(Vector3f(-0.5f, 2.0f, 0.3f), 0), Tree(Vector3f(0.1f, 0.1f, 0.1f), 7),     Tree(Vector3f(NAN, NAN, -INFINITY), 1),
             Tree(Vector3f(0.2f, 0.2f, 0.2f), 7),  Tree(Vector3f(0.3f, 0.3f, 0.3f), -4),    Tree(Vector3f(0.4f, 0.4f, 0.4f), 2147483647),
             Tree(Vector3f(0.5f, 0.5f, 0.5f), 7),  Tree(Vector3f(0.6f, 0.6f, 0.6f), 1)};
    // One marked tree is removed and the other moves from slot 7 to slot 2, so a 5 found there
    // shows that the value moved with its tree.
    trees[1].temporaryValue = 9.0f;
    trees[7].temporaryValue = 5.0f;
    LogCapture log;
    Trees().ValidateTrees();
    // Ascending, each bad non-negative index once; negative ones go silently.
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Tree removed: invalid prototype 7", "Tree removed: invalid prototype 2147483647"}));
    ASSERT_EQ(trees.size(), 3u);
    // x rises from -0.5 to 0, y drops from 2 to 1, and z, already within 0 to 1, is left alone.
    EXPECT_EQ(trees[0].position, Vector3f(0, 1, 0.3f));
    EXPECT_EQ(trees[1].position, Vector3f(0, 0, 0)) << "NaN and -inf clamp to 0";
    EXPECT_EQ(trees[2].position, Vector3f(0.6f, 0.6f, 0.6f));
    EXPECT_EQ(trees[2].temporaryValue, 5.0f) << "travels with its instance";
}

TEST_F(TreeDatabaseTest, TreesArePlacedOnTheGroundAndRemovedByRadius)
{
    SetHeights(33, Vector3f(32, 10, 32), [](double x, double z) { return 1.0 + 0.1 * x + 0.05 * z; });
    SetPrototypes({&BarkTree(), &BarkTree("Elm")});
    // Registered after the heights and prototypes are set, so those changes are not among the
    // notices heard.
    TerrainChangeRecorder& recorder = Listen(MakeGameObject("Terrain"));

    LogCapture log;
    // Index 2 is the first one past the two prototypes. A refused tree must neither be added nor
    // cause a notice.
    EXPECT_FALSE(Trees().AddTree(Tree(Vector3f(0.5f, 0, 0.5f), 2)));
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Cannot add tree instance: invalid prototype index 2"});
    EXPECT_TRUE(recorder.heard.empty());
    // On a plane the interpolation is exact: (1 + 0.1 · 8 + 0.05 · 16) / 10.
    ASSERT_TRUE(Trees().AddTree(Tree(Vector3f(0.25f, 0.9f, 0.5f), 1)));
    // The 0.9 passed in is replaced by the ground height as a fraction of the terrain's height:
    // 2.6 / 10.
    EXPECT_NEAR(Trees().GetInstances()[0].position.y, 0.26f, 1e-4f);
    EXPECT_EQ(recorder.heard, std::vector<int>{TerrainData::kChangedTrees});

    // Positions and radii exact in binary, so "exactly on the radius" is.
    Trees().GetInstances() = {Tree(Vector3f(0.5f, 0, 0.5f), 0), Tree(Vector3f(0.75f, 0, 0.5f), 1), Tree(Vector3f(0.5f, 0, 0.75f), 0),
                              Tree(Vector3f(0.875f, 0, 0.875f), 1)};
    recorder.heard.clear();
    EXPECT_EQ(Trees().RemoveTrees(Vector2f(0.5f, 0.5f), 0.0f, -1), 1) << "radius 0: the tree on the point";
    // The remaining tree of kind 0 is 0.25 away, outside this radius. A kind of -1, as in the call
    // above, matches either prototype.
    EXPECT_EQ(Trees().RemoveTrees(Vector2f(0.5f, 0.5f), 0.125f, 0), 0);
    EXPECT_EQ(recorder.heard, std::vector<int>{TerrainData::kChangedTrees}) << "nothing removed, nothing told";
    EXPECT_EQ(Trees().RemoveTrees(Vector2f(0.5f, 0.5f), 0.25f, 1), 1) << "kind 1 only: the one exactly on the radius";
    // Takes the kind 0 tree that the previous call passed over, leaving the one at distance 0.53.
    EXPECT_EQ(Trees().RemoveTrees(Vector2f(0.5f, 0.5f), 0.25f, -1), 1);
    ASSERT_EQ(Trees().GetInstances().size(), 1u);
    EXPECT_EQ(Trees().GetInstances()[0].position.x, 0.875f);

    // Recalculating follows a changed heightmap; a terrain without height puts
    // every tree at its base.
    SetHeights(33, Vector3f(32, 10, 32), [](double, double) { return 5.0; });
    Trees().RecalculateTreePositions();
    // A ground height of 5 on a terrain 10 high is stored as 0.5.
    EXPECT_NEAR(Trees().GetInstances()[0].position.y, 0.5f, 1e-4f);
    // With a height of 0 there is nothing to divide by, so the stored fraction must come out as
    // exactly 0.
    Data().GetHeightmap().SetSize(Vector3f(32, 0, 32));
    Trees().RecalculateTreePositions();
    EXPECT_EQ(Trees().GetInstances()[0].position.y, 0.0f);
}

TEST_F(TreeDatabaseTest, OneChangedTreeIsToldAsATreeChange)
{
    SetPrototypes({&BarkTree()});
    Trees().GetInstances() = {Tree(Vector3f(0.5f, 0, 0.5f), 0)};
    TerrainChangeRecorder& recorder = Listen(MakeGameObject("Terrain"));
    // Same place and prototype as before, so the colour is the one difference the notice can be
    // about.
    TreeInstance changed = Tree(Vector3f(0.5f, 0, 0.5f), 0);
    changed.color = ColorRGBA32(1, 2, 3, 4);
    Trees().SetTree(0, changed);
    EXPECT_EQ(Trees().GetInstances()[0].color, ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(recorder.heard, std::vector<int>{TerrainData::kChangedTrees});
    LogCapture log;
    Trees().RemoveTreePrototype(0);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"only implemented in editor"});
}

TEST_F(TreeDatabaseTest, StoredInstancesKeepTheirColourBytesInFileOrder)
{
    TreeInstance tree = Tree(Vector3f(0.25f, 0.5f, 0.75f), 3);
    // Eight different byte values across the two colours, so a swapped byte or exchanged colours
    // would show.
    tree.color = ColorRGBA32(0x11, 0x22, 0x33, 0x44);
    tree.lightmapColor = ColorRGBA32(0xA1, 0xB2, 0xC3, 0xD4);
    tree.rotation = 1.5f;
    // Not zero, so that reading back 0 proves the field was left out of the stored form.
    tree.temporaryValue = 7.0f;
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap ? "swapped" : "native");
        // The byte order is a template argument, fixed at compile time, so the loop variable has
        // to choose between two instantiations.
        const std::vector<uint8_t> bytes = swap ? WriteToBytes<true>(tree) : WriteToBytes<false>(tree);
        // position, three floats, then the two colours: r, g, b, a whatever the byte order.
        ASSERT_EQ(bytes.size(), 36u);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 24, bytes.begin() + 32),
                  (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0xA1, 0xB2, 0xC3, 0xD4}));
        TreeInstance read;
        if (swap)
            ReadFromBytes<true>(bytes, read);
        else
            ReadFromBytes<false>(bytes, read);
        EXPECT_EQ(read.position, tree.position);
        EXPECT_EQ(read.color, tree.color);
        EXPECT_EQ(read.lightmapColor, tree.lightmapColor);
        EXPECT_EQ(read.index, 3);
        EXPECT_EQ(read.rotation, 1.5f);
        EXPECT_EQ(read.temporaryValue, 0.0f) << "not stored";
    }
}
