// The lightmap settings manager: defaults, the texture-ID tables, lightmap runs
// per scene with the list's limit, decode vectors, and its stored form through
// the engine's own writer, read back with and without a type tree, including
// the conversions of older files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Tests/Lighting/LightingTestSupport.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Serialization/SerializedFileTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataFolderBuilder/LightingWriter.h"

namespace
{
// Adds nothing to LightingFixture and exists to give the suite its name. State such as m_Textures
// and m_Made is inherited, so a change to the base fixture reaches every test below.
class LightmapSettingsTest : public LightingFixture
{
};

// Flattens each range into three ints, handle, start and size, so a whole range table compares
// against one literal. {1, 0, 4, 2, 4, 3} reads as scene 1 with 4 lightmaps from index 0, then
// scene 2 with 3 lightmaps from index 4.
std::vector<int> SettingsRanges(const dynamic_array<SceneRange>& ranges)
{
    std::vector<int> flat;
    for (const SceneRange& range : ranges)
    {
        flat.push_back(range.sceneHandle);
        flat.push_back(range.startIndex);
        flat.push_back(range.size);
    }
    return flat;
}

// Collects the ID of m_Lightmap only. The Lightmaps helper spaces its IDs two apart, the odd one
// going to the indirect lightmap: a first ID of 500 gives 500 and 502 here, and 503 is the second
// entry's m_IndirectLightmap.
std::vector<int> LightmapIDs(const LightmapSettings& settings)
{
    std::vector<int> ids;
    for (const LightmapData& data : settings.GetLightmaps())
        ids.push_back(data.m_Lightmap.GetInstanceID());
    return ids;
}

// Version 3 of the stored layout: the lightmaps mode was still stored, the GI
// settings kept the old environment flag (version 1).
struct SettingsLayoutV3
{
    // The values differ from the defaults of the current GISettings (2 and 3 against 1), so a test
    // can tell a value that came from the file from one that was never read.
    struct OldGISettings
    {
        float bounce = 2.0f;
        float indirect = 3.0f;
        bool dynamicEnvironment = false;

        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(bounce, "m_BounceScale");
            transfer.Transfer(indirect, "m_IndirectOutputScale");
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
            // Pads after the one-byte bool, so the int stored next, m_RuntimeCPUUsage, starts on
            // an aligned position.
            transfer.Align();
        }
        // Carries the type name of the current class, because the stored tree has to show
        // m_GISettings as a GISettings for the old data to be matched with today's field.
        static const char* GetTypeString() { return "GISettings"; }
    };

    // A member rather than a constant, so that tests can label the same fields as version 1, 3, 4
    // or 5 and see which conversions depend on the outer version alone.
    int version = 3;
    int lightmapsMode = 2;
    OldGISettings gi;
    int cpuUsage = 50;

    // Writes only three fields. Scene mapping, light probes and lightmaps are absent, so a read of
    // this layout has to cope with missing fields as well as with old ones.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(lightmapsMode, "m_LightmapsMode");
        transfer.Transfer(gi, "m_GISettings");
        transfer.Transfer(cpuUsage, "m_RuntimeCPUUsage");
    }
};
}  // namespace

// Checks the constructed values first, then moves settings off their defaults before Reset, so
// that a value Reset failed to restore would show.
TEST_F(LightmapSettingsTest, ConstructionAndResetGiveTheDefaults)
{
    LightmapSettings* settings = MakeSettings();
    EXPECT_EQ(LightmapSettings::kGIWorkflowOnDemand, settings->GetGIWorkflowMode());
    EXPECT_EQ(1, settings->GetLightmapsMode());
    EXPECT_EQ(25, settings->GetRuntimeCPUUsage());
    const GISettings& gi = settings->GetGISettings();
    EXPECT_EQ(1.0f, gi.m_BounceScale);
    EXPECT_EQ(1.0f, gi.m_IndirectOutputScale);
    EXPECT_EQ(1.0f, gi.m_AlbedoBoost);
    EXPECT_EQ(1.0f, gi.m_TemporalCoherenceThreshold);
    EXPECT_EQ(0u, gi.m_EnvironmentLightingMode);
    EXPECT_TRUE(gi.m_EnableBakedLightmaps);
    EXPECT_TRUE(gi.m_EnableRealtimeLightmaps);

    // Reset restores the mode, CPU usage and GI settings, and leaves the rest.
    settings->SetLightmaps(Lightmaps(2));
    settings->SetLightmapsMode(0);
    settings->SetRuntimeCPUUsage(75);
    settings->GetGISettings().m_IndirectOutputScale = 4.0f;
    settings->SetGIWorkflowMode(LightmapSettings::kGIWorkflowIterative);
    settings->Reset();
    EXPECT_EQ(1, settings->GetLightmapsMode());
    EXPECT_EQ(25, settings->GetRuntimeCPUUsage());
    EXPECT_EQ(1.0f, settings->GetGISettings().m_IndirectOutputScale);
    // The workflow mode is outside what Reset covers: it stays iterative instead of going back to
    // the on-demand value given by construction.
    EXPECT_EQ(LightmapSettings::kGIWorkflowIterative, settings->GetGIWorkflowMode());
    EXPECT_EQ(2u, settings->GetLightmaps().size());
}

TEST_F(LightmapSettingsTest, TheManagerIsReachedThroughSlot23)
{
    EXPECT_EQ(nullptr, GetLightmapSettingsPtr());
    // Unlike MakeSettings, this also puts the object in the manager slot, which is what the free
    // functions look in.
    LightmapSettings* settings = MakeActiveSettings();
    EXPECT_EQ(settings, GetLightmapSettingsPtr());
    EXPECT_EQ(settings, &GetLightmapSettings());
    // Written through the free function and read through the object, which shows that both reach
    // the same GISettings and not a copy.
    GetGISettings().m_TemporalCoherenceThreshold = 0.25f;
    EXPECT_EQ(0.25f, settings->GetGISettings().m_TemporalCoherenceThreshold);
    // Another class in the slot is not taken for the lightmap settings.
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, MakeRenderer(0, 0));
    EXPECT_EQ(nullptr, GetLightmapSettingsPtr());
}

// Separates two fallbacks: a reference that does not resolve gives the black texture's ID, while
// an index outside the table gives a zero ID. The black ID and the texture table are both in place
// before SetLightmaps, so they are ready whenever IDs are resolved.
TEST_F(LightmapSettingsTest, TexturesThatDoNotResolveBindTheBlackTexture)
{
    builtintex::gBlackTextureID = TextureID(77);
    SetLightmapTextures(&m_Textures);
    Object* texture = MakeObject(kGameObjectClassID);  // any object the texture table names
    m_Textures.textures[texture->GetInstanceID()] = {TextureID(41), kTexUsageRGBM, kTexColorSpaceSRGB, 0};
    LightmapSettings* settings = MakeSettings();

    dynamic_array<LightmapData> lightmaps = Lightmaps(3);
    // One reference out of six resolves. In the resulting pair, first comes from m_Lightmap and
    // falls back to black (77), while second comes from m_IndirectLightmap and gives the real ID
    // (41), so each half is resolved on its own.
    lightmaps[1].m_IndirectLightmap.SetInstanceID(texture->GetInstanceID());
    settings->SetLightmaps(lightmaps);
    ASSERT_EQ(3u, settings->GetLightmapTextureCount());
    EXPECT_EQ(TextureID(77), settings->GetLightmapTexture(0).first);
    EXPECT_EQ(TextureID(77), settings->GetLightmapTexture(1).first);
    EXPECT_EQ(TextureID(41), settings->GetLightmapTexture(1).second);
    // Past the table: the zero spare pair.
    EXPECT_EQ(TextureID(), settings->GetLightmapTexture(3).first);
    // 65535 is the largest 16-bit index. It gets the same zero pair as index 3, the first one past
    // the end, and is not clamped to the last entry.
    EXPECT_EQ(TextureID(), settings->GetLightmapTexture(65535).second);

    // Retain and release count only what resolves.
    LightmapSettings::RetainLightmaps(lightmaps[1]);
    // The count is exactly 1 because the entry's m_Lightmap does not resolve and so adds nothing.
    // Release has to skip the same reference for the count to come back to 0.
    EXPECT_EQ(1, m_Textures.textures[texture->GetInstanceID()].references);
    LightmapSettings::ReleaseLightmaps(lightmaps[1]);
    EXPECT_EQ(0, m_Textures.textures[texture->GetInstanceID()].references);

    // List, ID table and scene ranges have to be emptied together, since the table and the ranges
    // are both addressed by positions in the list.
    settings->ClearLightmaps();
    EXPECT_EQ(0u, settings->GetLightmapTextureCount());
    EXPECT_TRUE(settings->GetLightmaps().empty());
    EXPECT_TRUE(settings->GetLightmapSceneRanges().empty());
}

TEST_F(LightmapSettingsTest, RealtimeAtlasTablesAreCopiedAndCountZeroLeavesNone)
{
    LightmapSettings* settings = MakeSettings();
    RealtimeLightmapIDData atlases[2] = {{TextureID(20), TextureID(21), TextureID(22)}, {TextureID(30), TextureID(31), TextureID(32)}};
    settings->SetDynamicGILightmapTextures(atlases, 2);
    // Changes the caller's array after the call. The getter still returns 30, so the manager holds
    // its own copy and the caller's array need not outlive the call.
    atlases[1].lightmap = TextureID(99);
    ASSERT_EQ(2u, settings->GetDynamicGILightmapTextureCount());
    EXPECT_EQ(TextureID(30), settings->GetDynamicGILightmapTexture(1).lightmap);
    EXPECT_EQ(TextureID(32), settings->GetDynamicGILightmapTexture(1).normal);

    // A count of zero discards the earlier two atlases even though the pointer is valid. Index 0
    // is then already past the end and falls to the zero IDs.
    settings->SetDynamicGILightmapTextures(atlases, 0);
    EXPECT_EQ(0u, settings->GetDynamicGILightmapTextureCount());
    EXPECT_EQ(TextureID(), settings->GetDynamicGILightmapTexture(0).lightmap) << "every atlas index binds the zero spare";
    EXPECT_EQ(TextureID(), settings->GetDynamicGILightmapTexture(0).directionality);

    settings->SetDynamicGILightmapTextures(atlases, 1);
    // Clearing the lightmaps also drops the realtime atlases, although they were set through a
    // separate call.
    settings->ClearLightmaps();
    EXPECT_EQ(0u, settings->GetDynamicGILightmapTextureCount());
}

// Follows the range table through appends and removals. RemoveLightmaps returns a pair telling how
// indices held elsewhere must change: the first index affected and the offset to add, or -1 and 0
// when no index moves.
TEST_F(LightmapSettingsTest, LightmapRunsPerSceneAndTheirRemoval)
{
    LightmapSettings* settings = MakeSettings();
    settings->SetLightmaps(Lightmaps(4, 100));
    // Has to follow SetLightmaps, which drops all ranges. Setting the handle turns the four
    // lightmaps already present into the run (1, 0, 4), and the append for scene 2 then starts at
    // 4.
    settings->SetSceneHandle(1);
    settings->AppendLightmaps(2, Lightmaps(3, 200));
    EXPECT_EQ((std::vector<int>{1, 0, 4, 2, 4, 3}), SettingsRanges(settings->GetLightmapSceneRanges()));
    EXPECT_EQ(7u, settings->GetLightmapTextureCount());
    settings->AppendLightmaps(3, dynamic_array<LightmapData>(kMemTempAlloc));
    EXPECT_EQ(2u, settings->GetLightmapSceneRanges().size()) << "nothing to append adds no range";

    // The last range: nothing after it moves.
    EXPECT_EQ(RemapLightmapIndex(-1, 0), settings->RemoveLightmaps(2));
    EXPECT_EQ((std::vector<int>{100, 102, 104, 106}), LightmapIDs(*settings));
    EXPECT_EQ(RemapLightmapIndex(-1, 0), settings->RemoveLightmaps(42)) << "an unknown scene";

    // (A, 0, 2), (B, 2, 3), (C, 5, 1) without B.
    settings->SetLightmaps(Lightmaps(2, 100));
    settings->SetSceneHandle(10);
    settings->AppendLightmaps(11, Lightmaps(3, 200));
    settings->AppendLightmaps(12, Lightmaps(1, 300));
    // Scene 11 holds indices 2 to 4, so what lay at 5 and above moves down by 3. The lightmap of
    // scene 12 goes from index 5 to 2, which is also the new start of its range.
    EXPECT_EQ(RemapLightmapIndex(5, -3), settings->RemoveLightmaps(11));
    EXPECT_EQ((std::vector<int>{10, 0, 2, 12, 2, 1}), SettingsRanges(settings->GetLightmapSceneRanges()));
    EXPECT_EQ((std::vector<int>{100, 102, 300}), LightmapIDs(*settings));
    EXPECT_EQ(3u, settings->GetLightmapTextureCount());

    // SetLightmaps drops the ranges; a handle with no lightmaps keeps them as they are.
    LightmapSettings* empty = MakeSettings();
    // With an empty list there is no run to record, so setting a handle creates no range of size
    // zero.
    empty->SetSceneHandle(5);
    EXPECT_TRUE(empty->GetLightmapSceneRanges().empty());
    // The manager is handed its own list back. All three lightmaps survive this, while the two
    // ranges left from the removal above are dropped.
    settings->SetLightmaps(settings->GetLightmaps());
    EXPECT_TRUE(settings->GetLightmapSceneRanges().empty());
    EXPECT_EQ(3u, settings->GetLightmaps().size());
}

// Tests both sides of the limit: 65530 + 4 = 65534 is refused, 65530 + 3 = 65533 is accepted, so
// the limit itself is a legal size.
TEST_F(LightmapSettingsTest, AppendingStopsAtTheLightmapLimit)
{
    LightmapSettings* settings = MakeSettings();
    settings->SetLightmaps(Lightmaps(65530));
    settings->SetSceneHandle(1);
    {
        // Lives in its own block so that this capture has ended before the second one begins,
        // which must see no error.
        LogCapture log;
        settings->AppendLightmaps(2, Lightmaps(4));
        ASSERT_EQ(1u, log.Errors().size());
        EXPECT_EQ("Can't append 4 lightmaps, since that would exceed the 65533 lightmaps limit. ", log.Errors()[0]);
        // A refused append is refused whole: no lightmap is added up to the limit, and scene 2
        // gets no range.
        EXPECT_EQ(65530u, settings->GetLightmaps().size());
        EXPECT_EQ(1u, settings->GetLightmapSceneRanges().size());
    }
    LogCapture log;
    settings->AppendLightmaps(2, Lightmaps(3));
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(65533u, settings->GetLightmaps().size());
    EXPECT_EQ(65533u, settings->GetLightmapTextureCount());
}

// Covers the realtime decode vector, the fallback used without lightmaps, and the vector taken
// from the first lightmap's texture.
TEST_F(LightmapSettingsTest, DecodeVectorsFollowTheColourSpace)
{
    LightmapSettings* settings = MakeSettings();
    struct Case
    {
        bool linear;
        // Only the second component depends on the colour space: 1 in linear rendering, and 1/2.2
        // rounded to a float in gamma rendering.
        Vector4f realtime;
    };
    for (const Case& c : {Case{false, Vector4f(5.0f, 0.45454547f, 0, 0)}, Case{true, Vector4f(5.0f, 1.0f, 0, 0)}})
    {
        SetLinear(c.linear);
        EXPECT_EQ(c.realtime, settings->GetRealtimeLightmapDecodeValues()) << c.linear;
        // No lightmaps are set yet, so the answer is the default encoding in both colour spaces.
        EXPECT_EQ(GetTextureDecodeValues(kTexUsageDefault, kTexColorSpaceLinear), settings->GetLightmapDecodeValues()) << c.linear;
    }

    // The first lightmap's own encoding, its colour space only in linear rendering.
    SetLightmapTextures(&m_Textures);
    Object* texture = MakeObject(kGameObjectClassID);
    m_Textures.textures[texture->GetInstanceID()] = {TextureID(41), kTexUsageRGBM, kTexColorSpaceSRGB, 0};
    dynamic_array<LightmapData> lightmaps = Lightmaps(1);
    lightmaps[0].m_Lightmap.SetInstanceID(texture->GetInstanceID());
    settings->SetLightmaps(lightmaps);
    SetLinear(true);
    EXPECT_EQ(GetTextureDecodeValues(kTexUsageRGBM, kTexColorSpaceSRGB), settings->GetLightmapDecodeValues());
    // Switching the colour space changes the answer without another SetLightmaps call, so the
    // vector follows the colour space current at the time of the query.
    SetLinear(false);
    EXPECT_EQ(GetTextureDecodeValues(kTexUsageRGBM, kTexColorSpaceLinear), settings->GetLightmapDecodeValues());
    // Guards the checks above: if both encodings decoded alike, they could not tell the texture's
    // own encoding from the fallback.
    EXPECT_NE(GetTextureDecodeValues(kTexUsageRGBM, kTexColorSpaceLinear), GetTextureDecodeValues(kTexUsageDefault, kTexColorSpaceLinear));
}

// The setter takes any object and keeps its ID; the class is checked when the reference is
// resolved. A null pointer is stored as ID 0.
TEST_F(LightmapSettingsTest, LightProbesAreKeptButResolveOnlyToTheLightProbesClass)
{
    LightmapSettings* settings = MakeSettings();
    Object* notProbes = MakeObject(kGameObjectClassID);
    settings->SetLightProbes(notProbes);
    EXPECT_EQ(notProbes->GetInstanceID(), settings->GetLightProbesInstanceID());
    EXPECT_EQ(nullptr, settings->GetLightProbes());
    settings->SetLightProbes(nullptr);
    EXPECT_EQ(0, settings->GetLightProbesInstanceID());
}

TEST_F(LightmapSettingsTest, LightProbeQueriesGoToTheResolvedAssetWithTheIndirectScale)
{
    // Must be the active settings, because the free GetLightProbes and the renderer form at the
    // end find them through the manager slot.
    LightmapSettings* settings = MakeActiveSettings();
    settings->GetGISettings().m_IndirectOutputScale = 3.0f;
    SphericalHarmonicsL2 probe;
    probe.SetZero();
    // This value and the hint of 4 are markers: a failed query that wrote to either output would
    // change them.
    probe.sh[7] = 5.0f;
    int hint = 4;
    // Nothing resolves: false, output and hint untouched.
    EXPECT_FALSE(settings->AreLightProbesBaked());
    EXPECT_FALSE(settings->HasLightProbeTetrahedra());
    EXPECT_FALSE(settings->GetInterpolatedLightProbeInActiveSpace(Vector3f(0, 0, 0), hint, probe));
    EXPECT_FALSE(settings->GetNonInterpolatedLightProbeInActiveSpace(0, probe));
    EXPECT_EQ(4, hint);
    EXPECT_EQ(5.0f, probe.sh[7]);
    EXPECT_EQ(nullptr, GetLightProbes());

    // Probes without cells are baked but cannot be interpolated.
    LightProbes* loose = static_cast<LightProbes*>(MakeObject(kLightProbesClassID));
    LightProbeData data;
    // One position and no tetrahedra is enough to count as baked, but gives interpolation no cell
    // to search.
    data.m_Positions.push_back(Vector3f(1, 2, 3));
    loose->SetLightProbeData(data);
    settings->SetLightProbes(loose);
    EXPECT_EQ(loose, GetLightProbes());
    EXPECT_TRUE(settings->AreLightProbesBaked());
    EXPECT_FALSE(settings->HasLightProbeTetrahedra());

    LightProbeSetSpec set;
    // The four corners span a single tetrahedron, so the only cell a query can find has index 0.
    set.positions = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    std::string error;
    LightProbes* probes = MakeLightProbes("Corners", {set}, PositionFieldProbe, error);
    ASSERT_NE(nullptr, probes) << error;
    m_Made.push_back(probes->GetInstanceID());
    // One entry per probe, all with the same sh[0] of 0.5. Interpolation leaves equal values
    // unchanged, so the realtime share is 3 * 0.5 = 1.5 at any point inside the cell.
    dynamic_array<SphericalHarmonicsL1> realtime(4, kMemTempAlloc);
    for (SphericalHarmonicsL1& entry : realtime)
    {
        entry.SetZero();
        entry.sh[0] = 0.5f;
    }
    probes->SetRealtimeCoefficients(&realtime);
    settings->SetLightProbes(probes);
    EXPECT_TRUE(settings->HasLightProbeTetrahedra());
    // Linear rendering returns coefficients unconverted, so the sums can be checked directly: 0.25
    // baked + 1.5 realtime = 1.75 at the interpolated point, and 1 + 1.5 = 2.5 at probe 1.
    SetLinear(true);
    hint = -1;
    ASSERT_TRUE(settings->GetInterpolatedLightProbeInActiveSpace(Vector3f(0.25f, 0.25f, 0.25f), hint, probe));
    EXPECT_EQ(0, hint) << "the cell found becomes the next walk's start";
    EXPECT_FLOAT_EQ(0.25f + 3.0f * 0.5f, probe.sh[0]);
    ASSERT_TRUE(settings->GetNonInterpolatedLightProbeInActiveSpace(1, probe));
    EXPECT_FLOAT_EQ(1.0f + 3.0f * 0.5f, probe.sh[0]);
    SetLinear(false);
    ASSERT_TRUE(settings->GetNonInterpolatedLightProbeInActiveSpace(1, probe));
    SphericalHarmonicsL2 gamma;
    // Builds the expected value by the same steps, combining first and converting to gamma space
    // afterwards. Conversion is not linear, so converting the parts before adding them would give
    // another result.
    probes->GetCombinedProbe(1, 3.0f, gamma);
    gamma.LinearToGammaSpace();
    EXPECT_EQ(gamma.sh[0], probe.sh[0]);

    // The renderer form takes the current settings' scale.
    SphericalHarmonicsL2 fromRenderer;
    SetLinear(true);
    probes->GetInterpolatedLightProbe(Vector3f(0.25f, 0.25f, 0.25f), nullptr, fromRenderer);
    EXPECT_FLOAT_EQ(0.25f + 3.0f * 0.5f, fromRenderer.sh[0]);
}

// Stores settings whose fields mostly differ from the defaults, pins the stored layout, then reads
// the bytes back along both paths and from cut-off data.
TEST_F(LightmapSettingsTest, StoredFormAndReadsWithAndWithoutTheTypeTree)
{
    LightmapSettings* written = MakeSettings();
    written->SetLightmaps(Lightmaps(2, 500));
    written->SetLightmapsMode(2);
    written->SetRuntimeCPUUsage(60);
    written->SetLightProbes(MakeObject(kGameObjectClassID));
    GISettings& gi = written->GetGISettings();
    gi.m_BounceScale = 1.5f;
    gi.m_IndirectOutputScale = 2.5f;
    gi.m_AlbedoBoost = 3.5f;
    gi.m_TemporalCoherenceThreshold = 0.5f;
    gi.m_EnvironmentLightingMode = 1;
    // Baked lightmaps stay enabled while realtime ones are disabled, so a read that swapped the
    // two flags would be noticed.
    gi.m_EnableRealtimeLightmaps = false;
    EnlightenSceneMapping mapping;
    EnlightenSystemAtlasInformation atlas;
    mapping.GetSystemAtlases().push_back(atlas);
    EnlightenSystemInformation system;
    // Lets the single system cover the single renderer pushed below, whose ID 321 is looked up
    // after reading.
    system.rendererSize = 1;
    mapping.GetSystems().push_back(system);
    EnlightenRendererInformation renderer;
    renderer.renderer.SetInstanceID(321);
    mapping.GetRenderers().push_back(renderer);
    written->SetEnlightenSceneMapping(mapping);
    StoredObject stored = StoreObject(*written);

    std::vector<std::string> fields;
    for (TypeTreeIterator child = stored.tree.Root().Children(); !child.IsNull(); child = child.Next())
        fields.push_back(std::string(child.Name()) + ":" + child.Type());
    // Names, types and order together are the stored format. A read without a type tree relies on
    // this order, so a change here affects data already written. The workflow mode is not in the
    // list: it is not stored.
    EXPECT_EQ((std::vector<std::string>{"m_EnlightenSceneMapping:EnlightenSceneMapping", "m_LightProbes:PPtr<LightProbes>",
                                        "m_Lightmaps:vector", "m_LightmapsMode:int", "m_GISettings:GISettings", "m_RuntimeCPUUsage:int"}),
              fields);
    EXPECT_EQ(5, stored.tree.Root().GetNode()->m_Version);
    std::string lightmapTypes;
    for (size_t i = 0; i < stored.tree.GetNodes().size(); ++i)
    {
        TypeTreeIterator node = stored.tree.IteratorAt(i);
        if (strcmp(node.Name(), "m_GISettings") == 0)
        {
            EXPECT_EQ(2, node.GetNode()->m_Version);
        }
        // The tree describes the element type once, however many lightmaps are stored, so two
        // lightmaps still give one entry per field.
        if (strcmp(node.Name(), "m_Lightmap") == 0 || strcmp(node.Name(), "m_IndirectLightmap") == 0)
            lightmapTypes += std::string(node.Type()) + ";";
    }
    EXPECT_EQ("PPtr<Texture2D>;PPtr<Texture2D>;", lightmapTypes);

    for (bool tolerant : {false, true})
    {
        LightmapSettings* read = MakeSettings();
        // The streamed read gets the bytes alone and depends on the current layout; the tolerant
        // read also gets the tree stored with them.
        ASSERT_TRUE(tolerant ? ReadTolerantly(*read, stored) : ReadStreamed(*read, stored.bytes)) << tolerant;
        // The texture-ID table is not among the stored fields, so it has the right size only after
        // this call.
        read->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ((std::vector<int>{500, 502}), LightmapIDs(*read)) << tolerant;
        EXPECT_EQ(503, read->GetLightmaps()[1].m_IndirectLightmap.GetInstanceID()) << tolerant;
        EXPECT_EQ(2u, read->GetLightmapTextureCount()) << "rebuilt on awake; " << tolerant;
        EXPECT_EQ(2, read->GetLightmapsMode()) << tolerant;
        EXPECT_EQ(60, read->GetRuntimeCPUUsage()) << tolerant;
        EXPECT_EQ(written->GetLightProbesInstanceID(), read->GetLightProbesInstanceID()) << tolerant;
        const GISettings& back = read->GetGISettings();
        EXPECT_EQ(1.5f, back.m_BounceScale) << tolerant;
        EXPECT_EQ(2.5f, back.m_IndirectOutputScale) << tolerant;
        EXPECT_EQ(3.5f, back.m_AlbedoBoost) << tolerant;
        EXPECT_EQ(0.5f, back.m_TemporalCoherenceThreshold) << tolerant;
        EXPECT_EQ(1u, back.m_EnvironmentLightingMode) << tolerant;
        EXPECT_TRUE(back.m_EnableBakedLightmaps) << tolerant;
        EXPECT_FALSE(back.m_EnableRealtimeLightmaps) << tolerant;
        ASSERT_NE(nullptr, read->GetEnlightenSceneMapping().GetRendererInformation(321)) << tolerant;
    }

    // Cut short anywhere, the reader stops at the end of the data.
    for (size_t cut : {size_t(3), stored.bytes.size() / 3, stored.bytes.size() - 2})
    {
        std::vector<uint8_t> shortBytes(stored.bytes.begin(), stored.bytes.begin() + cut);
        LightmapSettings* read = MakeSettings();
        LogCapture log;
        EXPECT_FALSE(ReadStreamed(*read, shortBytes)) << cut;
        read->AwakeFromLoad(kDefaultAwakeFromLoad);
        // How many lightmaps a failed read leaves is not fixed; the rule is that the ID table
        // matches the list after awake.
        EXPECT_EQ(read->GetLightmaps().size(), read->GetLightmapTextureCount()) << cut;
    }
}

TEST_F(LightmapSettingsTest, OlderFilesAreConvertedOnATolerantRead)
{
    struct Case
    {
        int version;
        int expectedMode;
        LightmapSettings::GIWorkflowMode expectedWorkflow;
        bool expectedRealtime;
    };
    // The file holds mode 2 in each case. Version 4 keeps it, while 3 and 1 end up with mode 1.
    // Version 1 also changes the workflow to on-demand and turns realtime lightmaps off.
    const Case cases[] = {
        {3, 1, LightmapSettings::kGIWorkflowIterative, true},
        {4, 2, LightmapSettings::kGIWorkflowIterative, true},
        {1, 1, LightmapSettings::kGIWorkflowOnDemand, false},
    };
    for (const Case& c : cases)
    {
        SettingsLayoutV3 layout;
        layout.version = c.version;
        StoredObject stored = StoreLayout(layout, "LightmapSettings");
        LightmapSettings* read = MakeSettings();
        // Starts from a mode other than the on-demand default, so the change made for version 1 is
        // visible and the other versions can be seen to leave the mode alone.
        read->SetGIWorkflowMode(LightmapSettings::kGIWorkflowIterative);
        ASSERT_TRUE(ReadTolerantly(*read, stored)) << c.version;
        EXPECT_EQ(c.expectedMode, read->GetLightmapsMode()) << c.version;
        EXPECT_EQ(c.expectedWorkflow, read->GetGIWorkflowMode()) << c.version;
        EXPECT_EQ(c.expectedRealtime, read->GetGISettings().m_EnableRealtimeLightmaps) << c.version;
        EXPECT_EQ(2.0f, read->GetGISettings().m_BounceScale) << c.version;
        EXPECT_EQ(3.0f, read->GetGISettings().m_IndirectOutputScale) << c.version;
        EXPECT_EQ(50, read->GetRuntimeCPUUsage()) << c.version;
        EXPECT_EQ(1.0f, read->GetGISettings().m_AlbedoBoost) << "missing in the file: the default; " << c.version;
    }
}

TEST_F(LightmapSettingsTest, TheOldEnvironmentFlagBecomesTheEnvironmentMode)
{
    for (bool dynamicEnvironment : {false, true})
    {
        SettingsLayoutV3 layout;
        // With the outer version already current, the conversion can only come from the older
        // version of the nested m_GISettings.
        layout.version = 5;
        layout.gi.dynamicEnvironment = dynamicEnvironment;
        StoredObject stored = StoreLayout(layout, "LightmapSettings");
        LightmapSettings* read = MakeSettings();
        // 7 is neither of the two possible results, so the check passes only if the read really
        // sets the mode: 1 for a false flag, 0 for a true one.
        read->GetGISettings().m_EnvironmentLightingMode = 7;
        ASSERT_TRUE(ReadTolerantly(*read, stored));
        EXPECT_EQ(dynamicEnvironment ? 0u : 1u, read->GetGISettings().m_EnvironmentLightingMode) << dynamicEnvironment;
    }
}

// The conversion is part of the transfer itself, so storing an object changes that object too:
// legacy becomes on-demand, with baked lightmaps on and realtime ones off.
TEST_F(LightmapSettingsTest, TheLegacyWorkflowModeNeverSurvivesATransfer)
{
    LightmapSettings* settings = MakeSettings();
    settings->SetGIWorkflowMode(LightmapSettings::kGIWorkflowLegacy);
    StoredObject stored = StoreObject(*settings);
    EXPECT_EQ(LightmapSettings::kGIWorkflowOnDemand, settings->GetGIWorkflowMode()) << "the writer converts too";
    EXPECT_TRUE(settings->GetGISettings().m_EnableBakedLightmaps);
    EXPECT_FALSE(settings->GetGISettings().m_EnableRealtimeLightmaps);

    for (bool tolerant : {false, true})
    {
        LightmapSettings* read = MakeSettings();
        // The mode is not in the stored data, so the reading object starts as legacy itself; only
        // the conversion during the read can change it.
        read->SetGIWorkflowMode(LightmapSettings::kGIWorkflowLegacy);
        ASSERT_TRUE(tolerant ? ReadTolerantly(*read, stored) : ReadStreamed(*read, stored.bytes));
        EXPECT_EQ(LightmapSettings::kGIWorkflowOnDemand, read->GetGIWorkflowMode()) << tolerant;
    }
}

// Takes the settings through a complete serialized file in both byte orders, with and without type
// trees, then reads a file in the old layout.
TEST_F(LightmapSettingsTest, AFileFromTheDataBuildersWriterReadsBackWithAndWithoutTypeTrees)
{
    LightmapSettings* written = MakeSettings();
    written->SetLightmaps(Lightmaps(3, 700));
    written->SetLightmapsMode(0);
    written->GetGISettings().m_IndirectOutputScale = 2.0f;
    written->GetGISettings().m_TemporalCoherenceThreshold = 0.5f;
    for (bool bigEndian : {false, true})
        for (bool typeTrees : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "big-endian " << bigEndian << ", type trees " << typeTrees);
            SerializedFileWriterOptions options;
            options.bigEndian = bigEndian;
            options.typeTrees = typeTrees;
            SerializedFileWriter writer(options);
            writer.AddObject(*written, 1);
            OpenedSerializedFile opened;
            // Created before the file is opened, so errors from opening are caught as well as
            // those from reading.
            LogCapture log;
            opened.OpenBuilt(writer);
            ASSERT_EQ(SerializedFile::kOpened, opened.result);
            LightmapSettings* read = MakeSettings();
            const TypeTree* stored = nullptr;
            // Starts as the opposite of what is expected, so ReadObject has to write it. The
            // result is false even with type trees, because a stored layout equal to the current
            // one needs no tolerant read.
            bool tolerant = true;
            opened.file->ReadObject(1, kCreateObjectDefault, true, &stored, &tolerant, *read);
            read->AwakeFromLoad(kDefaultAwakeFromLoad);
            EXPECT_FALSE(tolerant);
            // References travel as file and path identifiers, which only a
            // persistent manager turns into objects: here the slots read back empty.
            EXPECT_EQ(3u, read->GetLightmaps().size());
            EXPECT_EQ(3u, read->GetLightmapTextureCount());
            EXPECT_EQ(0, read->GetLightmapsMode());
            EXPECT_EQ(2.0f, read->GetGISettings().m_IndirectOutputScale);
            EXPECT_EQ(0.5f, read->GetGISettings().m_TemporalCoherenceThreshold);
            EXPECT_TRUE(log.Errors().empty()) << log.Console();
        }

    // A file of the version-3 layout with its type tree is read tolerantly.
    SettingsLayoutV3 layout;
    StoredObject old = StoreLayout(layout, "LightmapSettings");
    SerializedFileWriter writer;
    writer.AddType(kLightmapSettingsClassID, &old.tree);
    // Adds the old bytes as they are, under the old tree registered just above; passing a live
    // object would write the current layout instead.
    writer.AddObjectBytes(1, kLightmapSettingsClassID, kLightmapSettingsClassID, old.bytes.data(), old.bytes.size());
    OpenedSerializedFile opened;
    opened.OpenBuilt(writer);
    ASSERT_EQ(SerializedFile::kOpened, opened.result);
    LightmapSettings* read = MakeSettings();
    const TypeTree* stored = nullptr;
    bool tolerant = false;
    opened.file->ReadObject(1, kCreateObjectDefault, true, &stored, &tolerant, *read);
    EXPECT_TRUE(tolerant);
    // The stored mode 2 is replaced by 1, as for any version 3 data, and the false environment
    // flag becomes mode 1 below, so the conversions also hold when the data comes from a whole
    // file.
    EXPECT_EQ(1, read->GetLightmapsMode());
    EXPECT_EQ(50, read->GetRuntimeCPUUsage());
    EXPECT_EQ(1u, read->GetGISettings().m_EnvironmentLightingMode);
}
