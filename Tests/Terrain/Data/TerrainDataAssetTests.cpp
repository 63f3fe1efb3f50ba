// The terrain data asset: its class, its stored form read back through both
// streamed byte orders and the tolerant reader, what its users hear when it
// loads and when it goes, and stored forms that disagree with themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Terrain/Data/TerrainDataTestSupport.h"
#include "Tools/TerrainData/TerrainDataBuilder.h"

namespace
{
// A detail prototype as stored before the mesh flag existed.
struct OldDetailPrototype
{
    // An instance of this type is written wherever the layout's detail version is 1. No field here
    // says whether a mesh is used, so whoever reads it has to work that out from the prototype
    // reference.
    PPtr<Vezod::GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    // These values run parallel to the names array in Transfer: widths 1 to 2, heights 1 to 2,
    // noise spread 10, bend factor 1. Reorder both together, or a value is stored under another
    // field's name.
    float sizes[6] = {1, 2, 1, 2, 10, 1};
    ColorRGBAf healthy = ColorRGBAf(1, 1, 1, 1), dry = ColorRGBAf(1, 1, 1, 1);
    float lightmapFactor = 1;
    int renderMode = 2;

    // The stored node carries the current prototype's type name, so a reader tells the two apart
    // by version and fields, not by type.
    static const char* GetTypeString() { return "DetailPrototype"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(1);
        t.Transfer(prototype, "prototype");
        t.Transfer(prototypeTexture, "prototypeTexture");
        // Each size is stored as a float field of its own, not as an array, so the loop gives six
        // sibling nodes in this order.
        const char* names[6] = {"minWidth", "maxWidth", "minHeight", "maxHeight", "noiseSpread", "bendFactor"};
        for (int i = 0; i < 6; ++i)
            t.Transfer(sizes[i], names[i]);
        t.Transfer(healthy, "healthyColor");
        t.Transfer(dry, "dryColor");
        t.Transfer(lightmapFactor, "lightmapFactor");
        t.Transfer(renderMode, "renderMode");
    }
};

// The asset's stored fields as plain members, in its stored order, so that a
// test can write a form the asset itself would never write.
struct StoredTerrainLayout
{
    std::string name = "Stored";
    // Splat database.
    std::vector<SplatPrototype> splats;
    std::vector<PPtr<Texture2D>> alphaTextures;
    int alphamapResolution = 16, baseMapResolution = 16, colorSpace = -1;
    bool requiresMetallic = true, requiresSmoothness = true;
    // Detail database, with the trees inside it.
    int detailVersion = 2;
    // With the default version of 2, detailPrototypes is stored and oldPrototypes is ignored.
    // Filling the list that does not match the version has no effect on the stored form.
    std::vector<DetailPatch> patches;
    std::vector<DetailPrototype> detailPrototypes;
    std::vector<OldDetailPrototype> oldPrototypes;  // stored instead when the detail version is 1
    // Both numbers count along one side. A count of 2 means 2 x 2 = 4 entries in patches, and 8
    // samples mean 8 x 8 = 64 object counts for each layer of a patch.
    int patchCount = 0, patchSamples = 8;
    std::vector<Vector3f> randomRotations;
    ColorRGBAf tint = ColorRGBAf(0.7f, 0.6f, 0.5f, 0.0f);
    float strength = 0.5f, amount = 0.5f, speed = 0.5f;
    std::vector<TreeInstance> trees;
    std::vector<TreePrototype> treePrototypes;
    std::vector<PPtr<Texture2D>> preload;
    // Heightmap.
    std::vector<int16_t> heights;
    // Each heightmap patch has one error but two bounds, so the bounds list must be twice as long
    // as the error list.
    std::vector<float> errors, bounds;
    // Left at zero together with the empty lists above, these describe an empty heightmap. A test
    // that needs samples calls Grid first.
    int width = 0, height = 0;
    float thickness = 1.0f;
    int levels = 0;
    Vector3f scale = Vector3f(1, 1, 1);

    // A consistent 33 x 33 grid (one level, five patches) rising along x.
    void Grid()
    {
        width = height = 33;
        levels = 1;
        heights.resize(33 * 33);
        // x is the major index, so the 33 samples of one x lie together: sample (2, 5) is entry 2
        // * 33 + 5 = 71 and holds 2000. The largest value is 32 * 1000 = 32000, just within the
        // 32767 an int16_t can hold, so a wider grid needs a smaller step.
        for (int x = 0; x < 33; ++x)
            for (int y = 0; y < 33; ++y)
                heights[size_t(x) * 33 + y] = int16_t(x * 1000);
        // Five patches take five errors and, at two bounds each, ten bounds. These counts turn up
        // again in the expected error texts of the damaged cases below.
        errors.assign(5, 0.0f);
        bounds.assign(10, 0.0f);
        scale = Vector3f(1, 100, 1);
    }

    // One of three views that give the flat members their nesting. Each holds a reference to the
    // layout instead of a copy, so it writes the values as they stand at the time of the transfer
    // and must not outlive the layout.
    struct Splats
    {
        StoredTerrainLayout& l;
        static const char* GetTypeString() { return "SplatDatabase"; }
        template<class T>
        void Transfer(T& t)
        {
            t.Transfer(l.splats, "m_Splats");
            t.Transfer(l.alphaTextures, "m_AlphaTextures");
            t.Transfer(l.alphamapResolution, "m_AlphamapResolution");
            t.Transfer(l.baseMapResolution, "m_BaseMapResolution");
            t.Transfer(l.colorSpace, "m_ColorSpace");
            t.Transfer(l.requiresMetallic, "m_MaterialRequiresMetallic");
            t.Transfer(l.requiresSmoothness, "m_MaterialRequiresSmoothness");
            // The two bools can leave the stream off a word boundary. The padding has to be part
            // of the written form, because a streamed read goes by position and a missing pad
            // would shift everything after it.
            t.Align();
        }
    };
    struct Details
    {
        StoredTerrainLayout& l;
        static const char* GetTypeString() { return "DetailDatabase"; }
        template<class T>
        void Transfer(T& t)
        {
            // The version belongs to this node and not to the whole asset. It is set before any
            // field so that it describes all of them.
            t.SetVersion(l.detailVersion);
            t.Transfer(l.patches, "m_Patches");
            // Both lists go under the same field name, so the old and the new form differ only in
            // the version and in the element's layout. Exactly one of them is written.
            if (l.detailVersion == 1)
                t.Transfer(l.oldPrototypes, "m_DetailPrototypes");
            else
                t.Transfer(l.detailPrototypes, "m_DetailPrototypes");
            t.Transfer(l.patchCount, "m_PatchCount");
            t.Transfer(l.patchSamples, "m_PatchSamples");
            t.Transfer(l.randomRotations, "m_RandomRotations");
            t.Transfer(l.tint, "WavingGrassTint");
            t.Transfer(l.strength, "m_WavingGrassStrength");
            t.Transfer(l.amount, "m_WavingGrassAmount");
            t.Transfer(l.speed, "m_WavingGrassSpeed");
            // Trees and their prototypes are stored inside the detail node although the asset
            // offers them through a separate tree database. Their place between the wind settings
            // and the atlas textures is part of the format.
            t.Transfer(l.trees, "m_TreeInstances");
            t.Transfer(l.treePrototypes, "m_TreePrototypes");
            t.Transfer(l.preload, "m_PreloadTextureAtlasData");
        }
    };
    struct Heights
    {
        StoredTerrainLayout& l;
        static const char* GetTypeString() { return "Heightmap"; }
        template<class T>
        void Transfer(T& t)
        {
            t.Transfer(l.heights, "m_Heights");
            // Samples take two bytes each, so an odd number of them ends off a four-byte boundary:
            // 33 x 33 = 1089 samples are 2178 bytes, two more than a multiple of four. The floats
            // that follow need the padding.
            t.Align();
            t.Transfer(l.errors, "m_PrecomputedError");
            t.Transfer(l.bounds, "m_MinMaxPatchHeights");
            t.Transfer(l.width, "m_Width");
            t.Transfer(l.height, "m_Height");
            t.Transfer(l.thickness, "m_Thickness");
            t.Transfer(l.levels, "m_Levels");
            t.Transfer(l.scale, "m_Scale");
        }
    };

    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(name, "m_Name", static_cast<TransferMetaFlags>(1));
        // The nodes are named locals because Transfer takes its argument by reference. Each is
        // bound to this layout, so changes a test made to the members beforehand are what gets
        // stored.
        Splats splatNode{*this};
        Details detailNode{*this};
        Heights heightNode{*this};
        // The order of these three calls is the order of the stored bytes. Swapping two of them
        // would still give a readable type tree but would break the streamed read.
        t.Transfer(splatNode, "m_SplatDatabase", static_cast<TransferMetaFlags>(1));
        t.Transfer(detailNode, "m_DetailDatabase", static_cast<TransferMetaFlags>(1));
        t.Transfer(heightNode, "m_Heightmap", static_cast<TransferMetaFlags>(1));
    }
};

// Adds two ways to fill an asset: BuildDemo makes a complete, sound terrain, and LoadLayout brings
// in a hand-made stored form that may be damaged.
class TerrainDataAssetTest : public TerrainDataTest
{
protected:
    // The demo's terrain over generated textures and a tree prefab.
    void BuildDemo(TerrainData& data)
    {
        // The colour formulas stay within a byte: the last layer's corner texel (15, 15) is red 60
        // * 3 + 15 = 195, green 15 * 9 = 135 and blue 3 * 40 = 120. More layers or larger textures
        // could wrap around.
        Texture2D* layers[4];
        for (int i = 0; i < 4; ++i)
            layers[i] = &MakeTexture(16, 16, [i](int x, int y) { return ColorRGBA32(uint8_t(60 * i + x), uint8_t(y * 9), uint8_t(i * 40), 255); });
        Texture2D& grass = MakeTexture(8, 8, [](int x, int) { return ColorRGBA32(40, uint8_t(100 + x * 10), 30, 255); });
        // The box is centred at height 2 with a half-height of 2, so the tree reaches from 0 to 4
        // and stands on its own origin.
        Vezod::GameObject& tree = MakeMeshObject("Tree", &MakeBoxMesh(Vector3f(0, 2, 0), Vector3f(0.5f, 2, 0.5f)), {&MakeMaterial(nullptr)});
        // The capture lasts until the end of the function, so it covers the prototype refresh as
        // well as the build.
        LogCapture quiet;  // the material has no billboard shader
        TerrainBuild::BuildDemoTerrain(data, layers, &grass, &tree);
        data.GetTreeDatabase().RefreshPrototypes();
    }
    // Reads a layout into a fresh asset as a load does: read, check, awake.
    TerrainData& LoadLayout(StoredTerrainLayout& layout)
    {
        StoredObject stored = StoreLayout(layout, "TerrainData");
        TerrainData& loaded = MakeData();
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
        // returning void and this one returns a reference. After a failed read the remaining steps
        // still run.
        EXPECT_TRUE(ReadStreamed(loaded, stored.bytes));
        // The check has to come before the awake: it empties or trims parts whose sizes disagree,
        // and the awake then works on what is left.
        loaded.CheckConsistency();
        loaded.AwakeFromLoad(kDidLoadFromDisk);
        return loaded;
    }
};
}  // namespace

TEST_F(TerrainDataAssetTest, TheModuleRegistersTheClass)
{
    EXPECT_TRUE(Object::IsClassIDProducible(kTerrainDataClassID));
    // Written as a number and not as the constant, so that renumbering the constant by accident
    // fails here.
    EXPECT_EQ(Data().GetClassIDVirtualInternal(), 156);
    EXPECT_TRUE(Data().IsDerivedFrom(kNamedObjectClassID));
    EXPECT_STREQ(Object::ClassIDToString(kTerrainDataClassID), "TerrainData");
    // Made by a script: empty databases and a 0 x 0 heightmap.
    EXPECT_EQ(Data().GetHeightmap().GetWidth(), 0);
    EXPECT_TRUE(Data().GetHeightmap().GetRawHeights().empty());
    EXPECT_TRUE(Data().GetTreeDatabase().GetInstances().empty());
}

TEST_F(TerrainDataAssetTest, TheStoredFormReadsBackWhole)
{
    BuildDemo(Data());
    // The description taken before storing is the reference. Both readers have to arrive at the
    // same text, which compares whole terrains without listing every field.
    const std::string original = TerrainBuild::DescribeTerrain(Data());
    StoredObject stored = StoreObject(Data());
    // The layout: the name, then the three parts, each under meta flag 1;
    // the trees inside the detail database between the grass settings and
    // the atlas textures.
    const TypeTreeIterator root = stored.tree.Root();
    std::vector<std::string> fields;
    for (TypeTreeIterator child = root.Children(); !child.IsNull(); child = child.Next())
        fields.push_back(child.Name());
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Name", "m_SplatDatabase", "m_DetailDatabase", "m_Heightmap"}));
    std::vector<std::string> detail;
    // Children() stands on the name, and two steps of Next() lead to the detail database. This
    // relies on the field order compared just above.
    for (TypeTreeIterator child = root.Children().Next().Next().Children(); !child.IsNull(); child = child.Next())
        detail.push_back(child.Name());
    EXPECT_EQ(detail, (std::vector<std::string>{"m_Patches", "m_DetailPrototypes", "m_PatchCount", "m_PatchSamples", "m_RandomRotations",
                                                "WavingGrassTint", "m_WavingGrassStrength", "m_WavingGrassAmount", "m_WavingGrassSpeed",
                                                "m_TreeInstances", "m_TreePrototypes", "m_PreloadTextureAtlasData"}));

    TerrainData& streamed = MakeData();
    ASSERT_TRUE(ReadStreamed(streamed, stored.bytes));
    streamed.CheckConsistency();
    streamed.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(TerrainBuild::DescribeTerrain(streamed), original);
    // The tolerant reader gets the whole stored object, with its type tree, where the streamed one
    // gets the bytes alone. It reads into a fresh asset, so nothing left by the first read can
    // hide a missing field.
    TerrainData& tolerant = MakeData();
    ASSERT_TRUE(ReadTolerantly(tolerant, stored));
    tolerant.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(TerrainBuild::DescribeTerrain(tolerant), original);
    // Data stored in the current version must leave this flag off. The next test covers version 1,
    // where it is turned on.
    EXPECT_FALSE(tolerant.GetTreeDatabase().GetIgnorePrefabScale());
}

TEST_F(TerrainDataAssetTest, OldDetailDataIgnoresPrefabScaleAndDerivesTheMeshFlag)
{
    StoredTerrainLayout layout;
    layout.detailVersion = 1;
    // The three entries cover the ways a prefab reference can turn out: 0 points to a live object,
    // 1 stays null, and 2 holds an ID that leads to no object.
    layout.oldPrototypes.resize(3);
    layout.oldPrototypes[0].prototype = &MakeGameObject("Stone");
    layout.oldPrototypes[2].prototype = PPtr<Vezod::GameObject>(987654321);  // in no file
    StoredObject stored = StoreLayout(layout, "TerrainData");
    TerrainData& loaded = MakeData();
    // No awake follows, so the flags checked below must already be right after the read alone.
    ASSERT_TRUE(ReadTolerantly(loaded, stored));
    EXPECT_TRUE(loaded.GetTreeDatabase().GetIgnorePrefabScale());
    const std::vector<DetailPrototype>& prototypes = loaded.GetDetailDatabase().GetDetailPrototypes();
    ASSERT_EQ(prototypes.size(), 3u);
    EXPECT_EQ(prototypes[0].usePrototypeMesh, 1) << "its prefab is there";
    EXPECT_EQ(prototypes[1].usePrototypeMesh, 0) << "no prefab";
    EXPECT_EQ(prototypes[2].usePrototypeMesh, 0) << "a prefab that cannot be had";

    // Streamed data is always the current layout.
    StoredTerrainLayout current;
    TerrainData& streamed = MakeData();
    ASSERT_TRUE(ReadStreamed(streamed, StoreLayout(current, "TerrainData").bytes));
    EXPECT_FALSE(streamed.GetTreeDatabase().GetIgnorePrefabScale());
}

TEST_F(TerrainDataAssetTest, LoadingTellsTheUsersToRebuildAndDestroyingTellsThemFirst)
{
    BuildDemo(Data());
    StoredObject stored = StoreObject(Data());
    TerrainData& loaded = MakeData();
    Vezod::GameObject& user = MakeGameObject("Terrain");
    std::string error;
    TerrainChangeRecorder& recorder = *static_cast<TerrainChangeRecorder*>(AddComponent(user, kTerrainChangeRecorderClassID, nullptr, &error));
    // The user is added before the read so that it is there to hear the load. The stored form has
    // no field for users.
    loaded.AddUser(&user);
    ASSERT_TRUE(ReadStreamed(loaded, stored.bytes));
    // A loading-thread awake first: the base map and atlas wait for IDs.
    loaded.AwakeFromLoadThreaded();
    EXPECT_TRUE(loaded.GetSplatDatabase().DidCreateOnLoadingThread());
    // The second awake finishes on the main thread what the threaded one left open; the texture
    // checks below hold only after it.
    loaded.AwakeFromLoad(kDidLoadThreaded);
    // Once from refreshing the tree prototypes, once from the awake itself.
    EXPECT_EQ(recorder.heard, (std::vector<int>{TerrainData::kChangedRebuildAll, TerrainData::kChangedRebuildAll}));
    EXPECT_NE(loaded.GetSplatDatabase().GetBasemap(), nullptr);
    EXPECT_NE(loaded.GetDetailDatabase().GetAtlasTexture()->GetInstanceID(), 0);

    // Forgets the load's messages, so that the list compared below holds only what the destruction
    // sends.
    recorder.heard.clear();
    bool intact = false;
    // The callback runs inside DestroySingleObject and looks at the asset while it is being
    // destroyed. Since intact starts as false, the test also fails if the message never comes.
    recorder.onChange = [&](int flags) {
        if (flags == TerrainData::kChangedDestroying)
            intact = loaded.GetSplatDatabase().GetBasemap() != nullptr && loaded.GetDetailDatabase().GetAtlasTexture() != nullptr;
    };
    // The ID is taken now because the asset must not be touched once it is destroyed. Afterwards
    // the ID is looked up, and a null result shows the base map is gone without following a stale
    // pointer.
    const int baseID = loaded.GetSplatDatabase().GetBasemap()->GetInstanceID();
    DestroySingleObject(&loaded);
    EXPECT_EQ(recorder.heard, std::vector<int>{TerrainData::kChangedDestroying});
    EXPECT_TRUE(intact) << "told before any part is cleaned up";
    EXPECT_EQ(Object::IDToPointer(baseID), nullptr) << "the derived maps go with it";
}

// Every case starts from a sound grid, does one kind of damage and loads the result. A damaged
// part may be emptied, trimmed or clamped, but the load has to finish and the asset must still
// answer queries.
TEST_F(TerrainDataAssetTest, StoredFormsThatDisagreeWithThemselves)
{
    struct Case
    {
        const char* name;
        std::function<void(StoredTerrainLayout&)> damage;
        // The complete list of errors in the order they are logged. An empty list means the damage
        // must be put right silently.
        std::vector<std::string> errors;
        std::function<void(TerrainData&)> check;
    };
    const std::string emptied = "; the heightmap is emptied";
    const Case cases[] = {
        {"heights shorter than the grid", [](StoredTerrainLayout& l) { l.heights.resize(100); },
         {"Terrain heightmap data is inconsistent (width 33, height 33, levels 1, 100 samples, 5 patch errors, 10 patch bounds)" + emptied},
         [](TerrainData& d) { EXPECT_EQ(d.GetHeightmap().GetWidth(), 0); }},
        {"twelve levels", [](StoredTerrainLayout& l) { l.levels = 12; },
         {"Terrain heightmap data is inconsistent (width 33, height 33, levels 12, 1089 samples, 5 patch errors, 10 patch bounds)" + emptied},
         [](TerrainData& d) { EXPECT_EQ(d.GetHeightmap().GetInterpolatedHeight(0.5f, 0.5f), 0.0f); }},
        {"scale 0", [](StoredTerrainLayout& l) { l.scale = Vector3f(0, 0, 0); }, {},
         [](TerrainData& d) {
             // A zero scale is accepted without an error. Height queries must still give a finite
             // number, and the normal must come out as straight up.
             EXPECT_TRUE(std::isfinite(d.GetHeightmap().GetInterpolatedHeight(0.5f, 0.5f)));
             EXPECT_EQ(d.GetHeightmap().GetInterpolatedNormal(0.5f, 0.5f), Vector3f(0, 1, 0));
         }},
        {"three patches for a grid of two", [](StoredTerrainLayout& l) {
             // The count is per side, so 2 asks for 2 x 2 = 4 patches while three are stored. The
             // list as a whole cannot be matched to the grid, so all details go and not just one
             // patch.
             l.patchCount = 2;
             l.patches.resize(3);
         },
         {"Terrain detail data holds 3 patches for 2 x 2 patches of 8 samples; the details are removed"},
         [](TerrainData& d) { EXPECT_EQ(d.GetDetailDatabase().GetPatchCount(), 0); }},
        {"a patch whose counts miss a layer", [](StoredTerrainLayout& l) {
             l.patchCount = 1;
             l.patches.resize(1);
             // Two layers of 8 x 8 need 128 counts and 64 are given. Both layers name prototype 0,
             // which exists, so the size is the only thing wrong and just this patch is emptied.
             l.patches[0].layerIndices = {0, 0};
             l.patches[0].numberOfObjects.assign(64, 1);
             l.detailPrototypes.resize(1);
         },
         {"Terrain detail patch 0 holds 64 samples for 2 layers of 8 x 8; it is emptied"},
         [](TerrainData& d) { EXPECT_TRUE(d.GetDetailDatabase().IsPatchEmpty(0, 0)); }},
        {"a million samples per patch", [](StoredTerrainLayout& l) { l.patchSamples = 1000000; },
         {"Terrain detail data holds 0 patches for 0 x 0 patches of 1000000 samples; the details are removed"},
         [](TerrainData& d) { EXPECT_EQ(d.GetDetailDatabase().GetPatchSamples(), 1000); }},
        {"resolutions of a million", [](StoredTerrainLayout& l) {
             // One value is far too large and one is negative, to reach both ends of the allowed
             // range: the first comes back as 2048, the second as a base map 16 texels wide.
             l.alphamapResolution = 1000000;
             l.baseMapResolution = -1000000;
         },
         {},
         [](TerrainData& d) {
             EXPECT_EQ(d.GetSplatDatabase().GetAlphamapResolution(), 2048);
             EXPECT_EQ(d.GetSplatDatabase().GetBasemap()->GetDataWidth(), 16);
         }},
        {"trees of index 2^31 - 1 and at NaN", [](StoredTerrainLayout& l) {
             l.treePrototypes.resize(1);
             l.trees.resize(3);
             l.trees[0].index = 2147483647;
             l.trees[1].position = Vector3f(NAN, 0.5f, 7.0f);
             l.trees[2].index = -3;
         },
         // The check runs before the awake.
         {"Tree removed: invalid prototype 2147483647", "A tree couldn't be loaded because the prefab is missing."},
         [](TerrainData& d) {
             // ASSERT leaves only this lambda, which returns void. It guards the element access on
             // the next line, and the loop still goes on to the later cases.
             ASSERT_EQ(d.GetTreeDatabase().GetInstances().size(), 1u);
             // The surviving tree is the second one. Its coordinates are brought into the range 0
             // to 1 one by one: NaN becomes 0, 0.5 stays and 7 becomes 1.
             EXPECT_EQ(d.GetTreeDatabase().GetInstances()[0].position, Vector3f(0, 0.5f, 1));
         }},
        {"a detail layer naming prototype 200 of 1", [](StoredTerrainLayout& l) {
             l.patchCount = 1;
             l.patches.resize(1);
             // One layer with 64 counts is the right size for 8 x 8 samples, so only the prototype
             // index is out of range. The layer is dropped, which leaves the patch empty.
             l.patches[0].layerIndices = {200};
             l.patches[0].numberOfObjects.assign(64, 3);
             l.detailPrototypes.resize(1);
         },
         {"Detail removed: invalid detail layer 200"},
         [](TerrainData& d) { EXPECT_TRUE(d.GetDetailDatabase().IsPatchEmpty(0, 0)); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Layout, capture and asset are made anew for each case, so neither damage nor logged
        // errors carry over to the next.
        StoredTerrainLayout layout;
        layout.Grid();
        c.damage(layout);
        // Opened after the damage and before the load, so it collects what the read, the check and
        // the awake report.
        LogCapture log;
        TerrainData& loaded = LoadLayout(layout);
        EXPECT_EQ(log.Errors(), c.errors);
        c.check(loaded);
        // And whatever is left works.
        TerrainBuild::DescribeTerrain(loaded);
    }
}
