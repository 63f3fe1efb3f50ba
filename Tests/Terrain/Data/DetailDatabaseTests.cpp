// The detail database: resolutions, rectangle edits against a plain grid of
// counts, what its users hear, validation, prototypes with their geometry and
// atlas (on the main and the loading thread), and stored patches that
// disagree with the grid.
#include <gtest/gtest.h>

#include <random>

#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Terrain/Data/TerrainDataTestSupport.h"

namespace
{
class DetailDatabaseTest : public TerrainDataTest
{
protected:
    DetailDatabase& Details() { return Data().GetDetailDatabase(); }

    // An 8 x 8 texture whose red is the same in each texel, so a test can recognise it by its
    // shade after packing, even through a filtered read. Green and blue grow with x and y, up to 7
    // * 30 = 210.
    Texture2D& Blade(uint8_t shade)
    {
        return MakeTexture(8, 8, [shade](int x, int y) { return ColorRGBA32(shade, uint8_t(x * 30), uint8_t(y * 30), 255); });
    }
    // Replaces the whole prototype list with count textures of red 0, 40, 80 and so on. Counts
    // already painted in the patches stay, even for prototypes that are gone, until
    // ValidateDetails runs.
    void TexturePrototypes(int count)
    {
        std::vector<DetailPrototype> prototypes(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            prototypes[size_t(i)].prototypeTexture = &Blade(uint8_t(40 * i));
        Details().SetDetailPrototypes(prototypes);
    }
    // The whole map of one prototype, through GetLayer.
    std::vector<int> Map(int prototype)
    {
        const int n = Details().GetResolution();
        // The zeros matter: GetLayer writes nothing for a patch that does not list the prototype,
        // so those cells keep what the buffer held.
        std::vector<int> map(size_t(n) * n, 0);
        Details().GetLayer(0, 0, n, n, prototype, map.data());
        return map;
    }
};
}  // namespace

TEST_F(DetailDatabaseTest, ResolutionsAndTheirClamps)
{
    // What a database holds before any resolution is set: no patches, but already a sample count
    // of 8.
    EXPECT_EQ(Details().GetPatchCount(), 0);
    EXPECT_EQ(Details().GetPatchSamples(), 8);
    EXPECT_EQ(Details().GetWavingGrassTint(), ColorRGBAf(0.7f, 0.6f, 0.5f, 0.0f));
    EXPECT_EQ(Details().GetWavingGrassSpeed(), 0.5f);
    // Seeded with 0: 0, 1, then each word 1812433253 times the last plus 1.
    EXPECT_EQ(Details().GetRandom().x, 0u);
    EXPECT_EQ(Details().GetRandom().y, 1u);
    // 1 * 1812433253 + 1 is 1812433254, or 0x6C078966. The next word keeps the low 32 bits of its
    // product.
    EXPECT_EQ(Details().GetRandom().z, 0x6C078966u);
    EXPECT_EQ(Details().GetRandom().w, 0x714ACB3Fu);
    struct Case
    {
        int resolution, perPatch, patches, samples;
    };
    // The patch count divides by the per-patch value as it was asked for, while the sample count
    // is held within 8 to 1000: 2048 / 2000 gives 1 patch of 1000 samples, and 512 / 4 gives 128
    // patches of 8. A negative resolution gives no patches, like 0.
    const Case cases[] = {{1024, 16, 64, 16}, {0, 16, 0, 16}, {2048, 2000, 1, 1000}, {-64, 16, 0, 16}, {512, 4, 128, 8}};
    for (const Case& c : cases)
    {
        Details().SetDetailResolution(c.resolution, c.perPatch);
        EXPECT_EQ(Details().GetPatchCount(), c.patches) << c.resolution << " / " << c.perPatch;
        EXPECT_EQ(Details().GetPatchSamples(), c.samples) << c.resolution << " / " << c.perPatch;
        // The patch count is per side, so 64 stands for 64 * 64 = 4096 patches.
        EXPECT_EQ(Details().GetPatches().size(), size_t(c.patches) * c.patches);
    }
    // A per-patch resolution of 0 keeps what there is.
    Details().SetDetailResolution(64, 8);
    LogCapture log;
    Details().SetDetailResolution(64, 0);
    // The refused call logs one error, and the grid of 64 / 8 = 8 patches a side survives it.
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(Details().GetPatchCount(), 8);
    // With no patches, the rectangle operations refuse.
    Details().SetDetailResolution(0, 16);
    // With one prototype set, index 0 is in range, so the errors below come from the missing
    // patches and not from the index.
    TexturePrototypes(1);
    log.Clear();
    int buffer[4] = {1, 2, 3, 4};
    EXPECT_EQ(Details().GetSupportedLayers(0, 0, 2, 2, buffer), 0);
    Details().GetLayer(0, 0, 2, 2, 0, buffer);
    Details().SetLayer(0, 0, 2, 2, 0, buffer);
    // One error from each of the three calls.
    EXPECT_EQ(log.Errors(), std::vector<std::string>(3, "Terrain has zero detail resolution"));
}

TEST_F(DetailDatabaseTest, RectangleEditsAgreeWithAPlainGrid)
{
    Details().SetDetailResolution(40, 8);  // 5 x 5 patches of 8
    TexturePrototypes(3);
    const int n = Details().GetResolution();
    std::vector<std::vector<int>> model(3, std::vector<int>(size_t(n) * n, 0));
    // A fixed seed gives the same 60 edits on each run, so a mismatch can be repeated.
    std::mt19937 random(7);
    for (int edit = 0; edit < 60; ++edit)
    {
        const int prototype = int(random() % 3);
        // From -3 to n + 2 = 42, so that rectangles hang over the near and the far edges or miss
        // the map. The declarators are evaluated in order, x before y, which keeps the sequence
        // fixed.
        const int x = int(random() % (n + 6)) - 3, y = int(random() % (n + 6)) - 3;
        // From 0 to 13: empty rectangles occur, and wide ones reach into three patches along an
        // axis.
        const int w = int(random() % 14), h = int(random() % 14);
        std::vector<int> values(size_t(w) * h);
        for (int& v : values)
            v = int(random() % 12) == 0 ? 300 : int(random() % 5) - 1;  // 300 stores 255, -1 stores 0
        Details().SetLayer(x, y, w, h, prototype, values.data());
        // The model clips cell by cell but still reads the source from the unclipped corner with
        // stride w. With x = -3, column 0 of the map takes values[j * w + 3], so an edit that
        // clipped without skipping those source columns would differ here.
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                if (x + i >= 0 && x + i < n && y + j >= 0 && y + j < n)
                    model[size_t(prototype)][size_t(y + j) * n + size_t(x + i)] = std::min(std::max(values[size_t(j) * w + i], 0), 255);
    }
    for (int prototype = 0; prototype < 3; ++prototype)
        EXPECT_EQ(Map(prototype), model[size_t(prototype)]) << "prototype " << prototype;
    // A patch lists a prototype exactly when it has a count of it; the
    // supported layers of a rectangle are those its patches list.
    for (int py = 0; py < 5; ++py)
        for (int px = 0; px < 5; ++px)
        {
            // Built in ascending order, so the comparison below also needs the supported layers to
            // come back sorted by prototype.
            std::vector<int> expected;
            for (int prototype = 0; prototype < 3; ++prototype)
            {
                bool any = false;
                for (int sy = 0; sy < 8; ++sy)
                    for (int sx = 0; sx < 8; ++sx)
                        any = any || model[size_t(prototype)][size_t(py * 8 + sy) * n + size_t(px * 8 + sx)] != 0;
                if (any)
                    expected.push_back(prototype);
            }
            int buffer[3] = {-1, -1, -1};
            // 7 x 7 samples from the patch's first one stay inside that patch, so the answer is
            // this patch's own list and not its neighbours'.
            const int count = Details().GetSupportedLayers(px * 8, py * 8, 7, 7, buffer);
            EXPECT_EQ(std::vector<int>(buffer, buffer + count), expected) << px << ", " << py;
            // A patch whose counts were all edited back to zero has to drop its layers; one kept
            // with zeros would make it count as not empty.
            EXPECT_EQ(Details().IsPatchEmpty(px, py), expected.empty());
        }
}

TEST_F(DetailDatabaseTest, UsersHearDirtyPatchesBeforeTheFlagsClear)
{
    Details().SetDetailResolution(32, 8);  // 4 x 4
    TexturePrototypes(2);
    TerrainChangeRecorder& recorder = Listen(MakeGameObject("Terrain"));
    std::vector<std::pair<int, int>> dirtyWhenTold;
    // The callback looks at the flags during the notification itself. Once SetLayer has returned
    // they are clear, so a user that looked later would find nothing to rebuild.
    recorder.onChange = [&](int) {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                if (Details().IsPatchDirty(x, y))
                    dirtyWhenTold.emplace_back(x, y);
    };
    // A rectangle across the borders of four patches.
    std::vector<int> ones(6 * 4, 1);
    // Covers x 5 to 10 and y 6 to 9. Both ranges cross the border at 8, so patches 0 and 1 are
    // touched on each axis.
    Details().SetLayer(5, 6, 6, 4, 1, ones.data());
    // One message for the whole edit, not one per patch.
    EXPECT_EQ(recorder.heard, std::vector<int>{TerrainData::kChangedDirtyDetailsNow});
    // The callback walks x inside y, which is why {1, 0} comes before {0, 1}.
    EXPECT_EQ(dirtyWhenTold, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_FALSE(Details().IsPatchDirty(x, y));
    // Zeros of a prototype a patch does not list: no layer, nothing dirty.
    dirtyWhenTold.clear();
    std::vector<int> zeros(8 * 8, 0);
    // Sample 16 with 8 samples per patch is patch 2 on each axis, which has no layers yet.
    Details().SetLayer(16, 16, 8, 8, 0, zeros.data());
    EXPECT_TRUE(dirtyWhenTold.empty());
    EXPECT_TRUE(Details().GetPatch(2, 2).layerIndices.empty());
    // A prototype absent from a patch leaves the caller's values there.
    std::vector<int> read(8 * 8, 42);
    // 42 is no count in this map, so a patch that filled in zeros for an absent prototype would
    // show.
    Details().GetLayer(16, 16, 8, 8, 1, read.data());
    EXPECT_EQ(read, std::vector<int>(64, 42));
}

TEST_F(DetailDatabaseTest, BadIndicesAndRectanglesBeyondTheMap)
{
    Details().SetDetailResolution(16, 8);
    TexturePrototypes(2);
    LogCapture log;
    int one = 1;
    // Just below the range, just past the two prototypes, a value that would become the valid
    // index 0 if cut to the byte a patch stores, and the largest int.
    for (int index : {-1, 2, 256, 2147483647})
        Details().SetLayer(0, 0, 1, 1, index, &one);
    EXPECT_EQ(log.Errors(), std::vector<std::string>(4, "Detail index out of bounds in DetailDatabase.SetLayers"));
    // At and beyond the far edge, and before the near one: nothing is touched.
    log.Clear();
    // A rectangle of 8 from -9 ends at -2, one short of the map. From 2147483640 the far end,
    // start + 8, does not fit an int, so clipping must not rely on that sum.
    for (const std::pair<int, int>& at : {std::make_pair(16, 0), std::make_pair(0, 16), std::make_pair(40, 40), std::make_pair(-9, -9),
                                          std::make_pair(2147483640, 3)})
    {
        // A non-zero value, so a sample written by mistake would add a layer and fail the check at
        // the end.
        std::vector<int> values(8 * 8, 9);
        Details().SetLayer(at.first, at.second, 8, 8, 1, values.data());
        Details().GetLayer(at.first, at.second, 8, 8, 1, values.data());
    }
    // Missing the map is not an error, unlike a bad prototype index.
    EXPECT_TRUE(log.Errors().empty());
    for (const DetailPatch& patch : Details().GetPatches())
        EXPECT_TRUE(patch.layerIndices.empty());
}

TEST_F(DetailDatabaseTest, ValidationRemovesLayersOfMissingPrototypes)
{
    Details().SetDetailResolution(16, 8);
    TexturePrototypes(4);
    std::vector<int> ones(16 * 16, 1);
    for (int prototype = 0; prototype < 4; ++prototype)
        Details().SetLayer(0, 0, 16, 16, prototype, ones.data());
    // Shrinking the list leaves layers 2 and 3 in the four patches, and they now name prototypes
    // that do not exist.
    TexturePrototypes(2);
    LogCapture log;
    Details().ValidateDetails();
    // Four patches hold each bad layer, yet each layer is reported once.
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Detail removed: invalid detail layer 2", "Detail removed: invalid detail layer 3"}));
    for (const DetailPatch& patch : Details().GetPatches())
    {
        EXPECT_EQ(patch.layerIndices, (std::vector<uint8_t>{0, 1}));
        // The counts are stored layer after layer, 8 * 8 = 64 for each, so removing a layer must
        // remove its block of counts too.
        EXPECT_EQ(patch.numberOfObjects.size(), 2u * 64u);
    }
    // The counts of a layer that stays must not shift when others are cut out.
    EXPECT_EQ(Map(1), ones);
}

TEST_F(DetailDatabaseTest, PrototypesBecomeGeometryAndShareOneAtlas)
{
    Texture2D& blade = Blade(200);
    Mesh& stone = MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {0, 1, 2});
    Mesh& bare = MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {0, 1, 2}, false);
    Vezod::Material& stoneMaterial = MakeMaterial(&MakeShader(
        R"(Shader "Test/Stone" { Properties { _MainTex ("Albedo", 2D) = "white" {} } SubShader { Pass { Program "vp" { SubProgram "opengl " { "!!GLSL" } } Program "fp" { SubProgram "opengl " { "!!GLSL" } } } } })"));
    // The mesh prototype brings its texture through its material's _MainTex; this is the second 8
    // x 8 source in the atlas.
    stoneMaterial.SetTexture(Vezod::Material::Name(Rizuzev::GetFastPropertyIndexByName("_MainTex")), &Blade(90));
    std::vector<DetailPrototype> prototypes(5);
    prototypes[0].prototypeTexture = &blade;
    prototypes[1].usePrototypeMesh = 1;
    prototypes[1].prototype = &MakeMeshObject("Stone", &stone, {&stoneMaterial});
    prototypes[2].usePrototypeMesh = 1;
    prototypes[2].prototype = &MakeMeshObject("NoUVs", &bare, {&stoneMaterial});
    prototypes[3].usePrototypeMesh = 1;
    prototypes[3].prototype = &MakeMeshObject("TwoMaterials", &stone, {&stoneMaterial, &stoneMaterial});
    // prototypes[4]: no texture, no mesh.
    TerrainChangeRecorder& recorder = Listen(MakeGameObject("Terrain"));
    Details().SetDetailPrototypes(prototypes);
    // Five prototypes set in one call give one rebuild message.
    EXPECT_EQ(recorder.heard, std::vector<int>{TerrainData::kChangedRebuildAll});
    EXPECT_FALSE(Details().IsPrototypesDirty());

    const std::vector<DetailPrototype>& made = Details().GetDetailPrototypes();
    // The quad of a texture.
    ASSERT_EQ(made[0].vertices.size(), 4u);
    // The quad is one unit wide, centred on x = 0, with its foot at y = 0. Corners run foot, top,
    // top, foot, and the two triangles share the diagonal from 0 to 2.
    EXPECT_EQ(made[0].vertices[1], Vector3f(-0.5f, 1, 0));
    EXPECT_EQ(std::vector<uint16_t>(made[0].triangles.begin(), made[0].triangles.end()), (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
    // The foot of the quad is darker with alpha 0, the top white with alpha 255.
    EXPECT_EQ(made[0].colors[0], ColorRGBA32(160, 160, 160, 0));
    EXPECT_EQ(made[0].colors[1], ColorRGBA32(255, 255, 255, 255));
    // A mesh without colours or normals: opaque white, straight up.
    ASSERT_EQ(made[1].vertices.size(), 3u);
    EXPECT_EQ(made[1].colors[2], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(made[1].normals[2], Vector3f(0, 1, 0));
    EXPECT_EQ(made[1].triangles.size(), 3u);
    // No UVs, two materials, nothing to draw: empty.
    for (size_t i = 2; i < 5; ++i)
        EXPECT_TRUE(made[i].vertices.empty() && made[i].triangles.empty()) << i;

    Texture2D* atlas = Details().GetAtlasTexture();
    ASSERT_NE(atlas, nullptr);
    // A non-zero instance ID shows that the atlas is a registered object; one packed on the
    // loading thread has none until the main thread finishes it.
    EXPECT_NE(atlas->GetInstanceID(), 0);
    EXPECT_EQ(atlas->GetHideFlags(), 61);
    // Both sources are in it, and every UV was moved inside its rectangle: the
    // quad's corners span one 8 x 8 source.
    const float width = float(atlas->GetDataWidth()), height = float(atlas->GetDataHeight());
    // Two sources of 8 * 8 = 64 texels need at least 128.
    EXPECT_GE(width * height, 128.0f);
    // Corners 0 and 2 are opposite, so their UVs bound the rectangle of this source. The
    // difference times the atlas size gives its size in texels.
    const Vector2f low = made[0].uvs[0], high = made[0].uvs[2];
    EXPECT_NEAR((high.x - low.x) * width, 8.0f, 1e-3f);
    EXPECT_NEAR((high.y - low.y) * height, 8.0f, 1e-3f);
    // The middle of the rectangle, where a filtered read stays inside this source. Its red is 200
    // throughout, so filtering does not change it.
    EXPECT_NEAR(atlas->GetPixelBilinear(0, (low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f).r * 255.0f, 200.0f, 0.5f);
    for (const Vector2f& uv : made[1].uvs)
        EXPECT_TRUE(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1);
}

TEST_F(DetailDatabaseTest, MeshesPastSixteenBitIndicesAreRefused)
{
    std::vector<Vector3f> many(70000);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = Vector3f(float(i % 300), float(i / 300), 0);
    // One triangle that reaches the last vertex is enough: 69999 is above 65535, the largest
    // 16-bit index.
    Mesh& big = MakeMesh(many, {0, 1, 69999});
    std::vector<DetailPrototype> prototypes(1);
    prototypes[0].usePrototypeMesh = 1;
    // A single material, so the mesh is not refused for having two.
    prototypes[0].prototype = &MakeMeshObject("Boulder", &big, {&MakeMaterial(nullptr)});
    Details().SetDetailPrototypes(prototypes);
    EXPECT_TRUE(Details().GetDetailPrototypes()[0].triangles.empty()) << "index 69999 would wrap to 4463";
}

TEST_F(DetailDatabaseTest, TheLoadingThreadPacksTheAtlasAndTheMainThreadFinishesIt)
{
    Texture2D& first = Blade(10);
    Texture2D& second = Blade(250);
    std::vector<DetailPrototype> prototypes(2);
    prototypes[0].prototypeTexture = &first;
    prototypes[1].prototypeTexture = &second;
    Details().SetDetailPrototypes(prototypes);
    // Drops the atlas that SetDetailPrototypes has just built, so the one found below comes from
    // the threaded load.
    Details().MainThreadCleanup();
    // The loading thread takes its sources from this list, in the same order as the prototypes.
    Details().GetPreloadTextureAtlasData() = {PPtr<Texture2D>(&first), PPtr<Texture2D>(&second)};
    Details().AwakeFromLoadThreaded();
    // Packing does not finish the prototypes: they stay dirty until the main thread's part has
    // run.
    EXPECT_TRUE(Details().IsPrototypesDirty());
    ASSERT_TRUE(Details().DidThreadedLoadCreateTextureAtlas()) << "packed without an instance ID";
    // Must follow AwakeFromLoadThreaded. It takes over the packed atlas and gives it an instance
    // ID, after which the atlas no longer counts as a pending threaded one.
    Details().AwakeFromLoad(kDidLoadThreaded);
    EXPECT_FALSE(Details().DidThreadedLoadCreateTextureAtlas());
    Texture2D* atlas = Details().GetAtlasTexture();
    ASSERT_NE(atlas, nullptr);
    EXPECT_NE(atlas->GetInstanceID(), 0);
    for (int i = 0; i < 2; ++i)
    {
        const Vector2f low = Details().GetDetailPrototypes()[size_t(i)].uvs[0], high = Details().GetDetailPrototypes()[size_t(i)].uvs[2];
        // Shades 10 and 250 lie far apart, so UVs moved into the other prototype's rectangle would
        // fail.
        EXPECT_NEAR(atlas->GetPixelBilinear(0, (low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f).r * 255.0f, i == 0 ? 10.0f : 250.0f, 0.5f) << i;
    }
    // A preload texture that is not in memory leaves the atlas to the main thread.
    Details().MainThreadCleanup();
    // The second pointer is a bare instance ID with no loaded object behind it. One such entry is
    // enough for the thread to pack nothing, even though the first texture is there.
    Details().GetPreloadTextureAtlasData() = {PPtr<Texture2D>(&first), PPtr<Texture2D>(123456789)};
    Details().AwakeFromLoadThreaded();
    EXPECT_EQ(Details().GetAtlasTexture(), nullptr);
}
