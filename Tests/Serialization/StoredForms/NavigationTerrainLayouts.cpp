// The stored forms of navigation and terrain: agents, obstacles, off-mesh
// links, the navigation areas, navigation data and the scene's navigation
// settings; terrains with their data (heightmap, splats, details and trees),
// terrain trees, wind zones and tree wind assets, each transcribed from its
// class's field list.
#include <gtest/gtest.h>

#include "Runtime/Objects/ClassIDs.h"
#include "Tests/Serialization/StoredForms/StoredFormLayout.h"

using namespace StoredForm;

namespace
{
// No version: the sizes and speeds, three flags and alignment, the height,
// the offset, the area mask and the avoidance type.
std::vector<Field> NavMeshAgentFields(Context&)
{
    return BehaviourFields(0, true) + std::vector<Field>{
                                          Leaf("m_Radius", "float", 0.4f),
                                          Leaf("m_Speed", "float", 5),
                                          Leaf("m_Acceleration", "float", 10),
                                          Leaf("avoidancePriority", "int", 30),
                                          Leaf("m_AngularSpeed", "float", 240),
                                          Leaf("m_StoppingDistance", "float", 0.5f),
                                          Leaf("m_AutoTraverseOffMeshLink", "bool", false),
                                          Leaf("m_AutoBraking", "bool", true),
                                          Leaf("m_AutoRepath", "bool", false).Aligned(),
                                          Leaf("m_Height", "float", 1.8f),
                                          Leaf("m_BaseOffset", "float", 0.1f),
                                          Leaf("m_WalkableMask", "unsigned int", 0xFFFFFFFBu),
                                          Leaf("m_ObstacleAvoidanceType", "int", 3),
                                      };
}

// Version 3: the shape, the extents, the threshold, two flags and alignment,
// the centre and the time to stationary.
std::vector<Field> NavMeshObstacleFields(Context&)
{
    return BehaviourFields(0, true) + std::vector<Field>{Leaf("m_Shape", "int", 1),          Vector3("m_Extents", 1, 2, 0.5f),
                                                         Leaf("m_MoveThreshold", "float", 0.2f), Leaf("m_Carve", "bool", true),
                                                         Leaf("m_CarveOnlyStationary", "bool", false).Aligned(), Vector3("m_Center", 0, 1, 0),
                                                         Leaf("m_TimeToStationary", "float", 1)};
}

// Version 3: the area, the two ends, the cost, alignment, three flags not
// followed by padding.
std::vector<Field> OffMeshLinkFields(Context& context)
{
    return BehaviourFields(0, true) + std::vector<Field>{Leaf("m_AreaIndex", "unsigned int", 2),
                                                         Ref("m_Start", "Transform", context.MakeID(kTransformClassID)),
                                                         Ref("m_End", "Transform", context.MakeID(kTransformClassID)),
                                                         Leaf("m_CostOverride", "float", 2.5f).Aligned(),
                                                         Leaf("m_BiDirectional", "bool", false),
                                                         Leaf("m_Activated", "bool", true),
                                                         Leaf("m_AutoUpdatePositions", "bool", true)};
}

// Version 2: the 32 areas, each a name and a cost.
std::vector<Field> NavMeshAreasFields(Context&)
{
    auto area = [](const char* name, float cost) { return Struct("data", "NavMeshAreaData", {String("name", name), Leaf("cost", "float", cost)}); };
    std::vector<Field> areas{area("Walkable", 1), area("Not Walkable", 1), area("Jump", 2), area("Water", 4.5f)};
    while (areas.size() < 32)
        areas.push_back(area("", 1));
    return {Array("areas", "vector", area("", 1), areas)};
}

// Version 1: the tiles (each tile's bytes padded after them), the bake
// parameters, the heightmaps, the height meshes and the generated links.
std::vector<Field> NavMeshDataFields(Context& context)
{
    // A tile's bytes are stored as they are; the test only needs their framing.
    auto tile = [](const std::vector<uint8_t>& bytes) {
        Field data = Bytes("m_MeshData", bytes);
        data.Aligned();
        return Struct("data", "NavMeshTileData", {data});
    };
    auto node = [](int32_t i, int32_t n) {
        return Struct("data", "HeightMeshBVNode", {Vector3("min", 0, 0, 0), Vector3("max", 1, 1, 1), Leaf("i", "int", i), Leaf("n", "int", n)});
    };
    const Field heightMesh = Struct("data", "HeightMeshData",
                                    {Array("m_Vertices", "vector", Vector3("data", 0, 0, 0), {Vector3("data", 0, 0, 0), Vector3("data", 1, 0, 0), Vector3("data", 0, 0, 1)}),
                                     Ints("m_Indices", {0, 1, 2}),
                                     Struct("m_Bounds", "AABB", {Vector3("m_Center", 0.5f, 0, 0.5f), Vector3("m_Extent", 0.5f, 0, 0.5f)}),
                                     Array("m_Nodes", "vector", node(0, 0), {node(0, 1)})});
    const Field emptyHeightMesh = Struct("data", "HeightMeshData",
                                         {Array("m_Vertices", "vector", Vector3("data", 0, 0, 0), {}), Ints("m_Indices", {}),
                                          Struct("m_Bounds", "AABB", {Vector3("m_Center", 0, 0, 0), Vector3("m_Extent", 0, 0, 0)}),
                                          Array("m_Nodes", "vector", node(0, 0), {})});
    auto link = [](float x, uint8_t area) {
        return Struct("data", "AutoOffMeshLinkData",
                      {Vector3("m_Start", x, 0, 0), Vector3("m_End", x, 1, 2), Leaf("m_Radius", "float", 0.5f), Leaf("m_LinkType", "UInt16", 1),
                       Leaf("m_Area", "UInt8", area), Leaf("m_LinkDirection", "UInt8", 1)});
    };
    auto heightmap = [](int32_t terrain) { return Struct("data", "HeightmapData", {Vector3("position", -10, 0, -10), Ref("terrainData", "Object", terrain)}); };
    return NamedObjectFields("NavMesh") + std::vector<Field>{
                                              Array("m_NavMeshTiles", "vector", tile({}), {tile({'D', 'N', 'A', 'V', 16}), tile({})}),
                                              Struct("m_NavMeshParams", "NavMeshParams",
                                                     {Leaf("tileSize", "float", 256), Leaf("walkableHeight", "float", 2), Leaf("walkableRadius", "float", 0.5f),
                                                      Leaf("walkableClimb", "float", 0.4f), Leaf("cellSize", "float", 0.1666f)}),
                                              Array("m_Heightmaps", "vector", heightmap(0), {heightmap(context.MakeID(kTerrainDataClassID))}),
                                              Array("m_HeightMeshes", "vector", emptyHeightMesh, {heightMesh}),
                                              Array("m_OffMeshLinks", "vector", link(0, 0), {link(1, 2), link(3, 0)}),
                                          };
}

// The retired navigation mesh stores its name alone.
std::vector<Field> NavMeshObsoleteFields(Context&)
{
    return NamedObjectFields("Old");
}

// Version 2: the navigation data.
std::vector<Field> NavMeshSettingsFields(Context& context)
{
    return {Ref("m_NavMeshData", "NavMeshData", context.MakeID(kNavMeshDataClassID))};
}

// Ten floats named prefix_0 to prefix_9.
std::vector<Field> Run(const std::string& prefix, float base)
{
    std::vector<Field> fields;
    for (int i = 0; i < 10; ++i)
        fields.push_back(Leaf(prefix + "_" + std::to_string(i), "float", base + i));
    return fields;
}

// No version, no meta flags: the 333 wind parameters, the anchor, the
// longest branch and the 28 option flags (28 bytes, no padding after them).
std::vector<Field> SpeedTreeWindAssetFields(Context&)
{
    std::vector<Field> params{Leaf("m_fStrengthResponse", "float", 5), Leaf("m_fDirectionResponse", "float", 2.5f), Leaf("m_fAnchorOffset", "float", 0.25f),
                              Leaf("m_fAnchorDistanceScale", "float", 1)};
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            params.push_back(Leaf("Oscillation" + std::to_string(i) + "_" + std::to_string(j), "float", 0.01f * (10 * i + j)));
    params = params + std::vector<Field>{Leaf("m_fGlobalHeight", "float", 50), Leaf("m_fGlobalHeightExponent", "float", 2)} + Run("m_afGlobalDistance", 0) +
             Run("m_afGlobalDirectionAdherence", 10);
    auto branch = [](const char* name, float base) {
        return Struct(name, "SBranchWindLevel",
                      Run("m_afDistance", base) + Run("m_afDirectionAdherence", base + 10) + Run("m_afWhip", base + 20) +
                          std::vector<Field>{Leaf("m_fTurbulence", "float", 0.3f), Leaf("m_fTwitch", "float", 0.75f), Leaf("m_fTwitchFreqScale", "float", 0.3f)});
    };
    auto leaves = [](const char* name, float base) {
        return Struct(name, "SWindGroup",
                      Run("m_afRippleDistance", base) + Run("m_afTumbleFlip", base + 10) + Run("m_afTumbleTwist", base + 20) +
                          Run("m_afTumbleDirectionAdherence", base + 30) + Run("m_afTwitchThrow", base + 40) +
                          std::vector<Field>{Leaf("m_fTwitchSharpness", "float", 20), Leaf("m_fRollMaxScale", "float", 1), Leaf("m_fRollMinScale", "float", 1),
                                             Leaf("m_fRollSpeed", "float", 0.3f), Leaf("m_fRollSeparation", "float", 0.005f), Leaf("m_fLeewardScalar", "float", 1)});
    };
    params = params + std::vector<Field>{branch("BranchLevel1", 100), branch("BranchLevel2", 200), leaves("LeafGroup1", 300), leaves("LeafGroup2", 400)} +
             Run("m_afFrondRippleDistance", 500) +
             std::vector<Field>{Leaf("m_fFrondRippleTile", "float", 10),          Leaf("m_fFrondRippleLightingScalar", "float", 1),
                                Leaf("m_fRollingNoiseSize", "float", 0.005f),      Leaf("m_fRollingNoiseTwist", "float", 9),
                                Leaf("m_fRollingNoiseTurbulence", "float", 32),    Leaf("m_fRollingNoisePeriod", "float", 0.4f),
                                Leaf("m_fRollingNoiseSpeed", "float", 0.05f),      Leaf("m_fRollingBranchFieldMin", "float", 0.5f),
                                Leaf("m_fRollingBranchLightingAdjust", "float", 0.5f), Leaf("m_fRollingBranchVerticalOffset", "float", -0.5f),
                                Leaf("m_fRollingLeafRippleMin", "float", 0.5f),    Leaf("m_fRollingLeafTumbleMin", "float", 0.5f),
                                Leaf("m_fGustFrequency", "float", 0.25f),          Leaf("m_fGustStrengthMin", "float", 0.5f),
                                Leaf("m_fGustStrengthMax", "float", 1),            Leaf("m_fGustDurationMin", "float", 1),
                                Leaf("m_fGustDurationMax", "float", 4),            Leaf("m_fGustRiseScalar", "float", 1),
                                Leaf("m_fGustFallScalar", "float", 1)};
    static const char* const kOptions[28] = {"GLOBAL_WIND",
                                             "GLOBAL_PRESERVE_SHAPE",
                                             "BRANCH_SIMPLE_1",
                                             "BRANCH_DIRECTIONAL_1",
                                             "BRANCH_DIRECTIONAL_FROND_1",
                                             "BRANCH_TURBULENCE_1",
                                             "BRANCH_WHIP_1",
                                             "BRANCH_OSC_COMPLEX_1",
                                             "BRANCH_SIMPLE_2",
                                             "BRANCH_DIRECTIONAL_2",
                                             "BRANCH_DIRECTIONAL_FROND_2",
                                             "BRANCH_TURBULENCE_2",
                                             "BRANCH_WHIP_2",
                                             "BRANCH_OSC_COMPLEX_2",
                                             "LEAF_RIPPLE_VERTEX_NORMAL_1",
                                             "LEAF_RIPPLE_COMPUTED_1",
                                             "LEAF_TUMBLE_1",
                                             "LEAF_TWITCH_1",
                                             "LEAF_OCCLUSION_1",
                                             "LEAF_RIPPLE_VERTEX_NORMAL_2",
                                             "LEAF_RIPPLE_COMPUTED_2",
                                             "LEAF_TUMBLE_2",
                                             "LEAF_TWITCH_2",
                                             "LEAF_OCCLUSION_2",
                                             "FROND_RIPPLE_ONE_SIDED",
                                             "FROND_RIPPLE_TWO_SIDED",
                                             "FROND_RIPPLE_ADJUST_LIGHTING",
                                             "ROLLING"};
    std::vector<Field> wind{Struct("m_sParams", "SParams", params), Leaf("BranchWindAnchor0", "float", 0.5f), Leaf("BranchWindAnchor1", "float", 6),
                            Leaf("BranchWindAnchor2", "float", -0.25f), Leaf("m_fMaxBranchLevel1Length", "float", 3)};
    for (int i = 0; i < 28; ++i)
        wind.push_back(Leaf(kOptions[i], "bool", i % 3 == 0));
    return NamedObjectFields("Oak") + std::vector<Field>{Struct("m_Wind", "SpeedTreeWind", wind)};
}

std::vector<Field> TreeFields(Context& context)
{
    return ComponentFields(0) + std::vector<Field>{Ref("m_SpeedTreeWindAsset", "SpeedTreeWindAsset", context.MakeID(kSpeedTreeWindAssetClassID))};
}

// No version: the mode, then five floats.
std::vector<Field> WindZoneFields(Context&)
{
    return BehaviourFields(0, true) + std::vector<Field>{Leaf("m_Mode", "int", 1),           Leaf("m_Radius", "float", 30),
                                                         Leaf("m_WindMain", "float", 0.75f),    Leaf("m_WindTurbulence", "float", 0.5f),
                                                         Leaf("m_WindPulseMagnitude", "float", 0.25f), Leaf("m_WindPulseFrequency", "float", 0.02f)};
}

// Version 3: the data, the distances, the pixel error, the splat distance,
// the maximum level, three flags and alignment, the material settings, the
// lightmap settings, the probe flag and alignment, the realtime-GI rectangles.
std::vector<Field> TerrainFields(Context& context)
{
    return BehaviourFields(0, true) + std::vector<Field>{
                                          Ref("m_TerrainData", "TerrainData", context.MakeID(kTerrainDataClassID)),
                                          Leaf("m_TreeDistance", "float", 2000),
                                          Leaf("m_TreeBillboardDistance", "float", 60),
                                          Leaf("m_TreeCrossFadeLength", "float", 10),
                                          Leaf("m_TreeMaximumFullLODCount", "int", 40),
                                          Leaf("m_DetailObjectDistance", "float", 60),
                                          Leaf("m_DetailObjectDensity", "float", 0.5f),
                                          Leaf("m_HeightmapPixelError", "float", 8),
                                          Leaf("m_SplatMapDistance", "float", 500),
                                          Leaf("m_HeightmapMaximumLOD", "int", 1),
                                          Leaf("m_CastShadows", "bool", false),
                                          Leaf("m_DrawHeightmap", "bool", true),
                                          Leaf("m_DrawTreesAndFoliage", "bool", false).Aligned(),
                                          Leaf("m_ReflectionProbeUsage", "int", 2),
                                          Leaf("m_MaterialType", "int", 1),
                                          Color32("m_LegacySpecular", 0xFF7F7F7Fu),
                                          Leaf("m_LegacyShininess", "float", 0.25f),
                                          Ref("m_MaterialTemplate", "Material", 0),
                                          Leaf("m_LightmapIndex", "UInt16", 2),
                                          Leaf("m_LightmapIndexDynamic", "UInt16", 0xFFFF),
                                          Vector4("m_LightmapTilingOffset", 0.5f, 0.5f, 0, 0.5f),
                                          Vector4("m_LightmapTilingOffsetDynamic", 1, 1, 0, 0),
                                          Leaf("m_BakeLightProbesForTrees", "bool", false).Aligned(),
                                          Vector4("m_DynamicUVST", 1, 1, 0, 0),
                                          Vector4("m_ChunkDynamicUVST", 0.5f, 0.5f, 0.5f, 0),
                                      };
}

// No version: the splat, detail (with the tree database inside it) and
// heightmap blocks. A 33 x 33 heightmap of one level.
std::vector<Field> TerrainDataFields(Context& context)
{
    const int32_t texture = context.MakeID(kTexture2DClassID);
    const int32_t prefab = context.MakeID(kGameObjectClassID);
    auto splat = [](int32_t texture) {
        return Struct("data", "SplatPrototype",
                      {Ref("texture", "Texture2D", texture), Ref("normalMap", "Texture2D", 0), Vector2("tileSize", 15, 15), Vector2("tileOffset", 0, 0),
                       Vector4("specularMetallic", 0, 0, 0, 0), Leaf("smoothness", "float", 0.25f)});
    };
    const Field splats = Struct("m_SplatDatabase", "SplatDatabase",
                                {Array("m_Splats", "vector", splat(0), {splat(texture)}), References("m_AlphaTextures", "Texture2D", {texture}),
                                 Leaf("m_AlphamapResolution", "int", 64), Leaf("m_BaseMapResolution", "int", 256), Leaf("m_ColorSpace", "int", 1),
                                 Leaf("m_MaterialRequiresMetallic", "bool", false), Leaf("m_MaterialRequiresSmoothness", "bool", true).Aligned()});
    auto bytes = [](const char* name, const std::vector<uint8_t>& values) { return Bytes(name, values).Aligned(); };
    auto patch = [&](const std::vector<uint8_t>& layers, const std::vector<uint8_t>& counts) {
        return Struct("data", "DetailPatch",
                      {Struct("bounds", "AABB", {Vector3("m_Center", 0, 0, 0), Vector3("m_Extent", 0, 0, 0)}), bytes("layerIndices", layers),
                       bytes("numberOfObjects", counts)});
    };
    auto prototype = [](int32_t texture, int32_t mode) {
        return Struct("data", "DetailPrototype",
                      {Ref("prototype", "GameObject", 0), Ref("prototypeTexture", "Texture2D", texture), Leaf("minWidth", "float", 1), Leaf("maxWidth", "float", 2),
                       Leaf("minHeight", "float", 1), Leaf("maxHeight", "float", 2), Leaf("noiseSpread", "float", 10), Leaf("bendFactor", "float", 1),
                       Color("healthyColor", 0.25f, 1, 0.125f, 1), Color("dryColor", 0.75f, 0.75f, 0.125f, 1), Leaf("lightmapFactor", "float", 1),
                       Leaf("renderMode", "int", mode), Leaf("usePrototypeMesh", "int", 0)});
    };
    auto tree = [](float x, int32_t index) {
        return Struct("data", "TreeInstance",
                      {Vector3("position", x, 0, 0.5f), Leaf("widthScale", "float", 1), Leaf("heightScale", "float", 1.25f), Leaf("rotation", "float", 0.5f),
                       Color32("color", 0xFFFFFFFFu), Color32("lightmapColor", 0xFF808080u), Leaf("index", "int", index)});
    };
    auto treePrototype = [](int32_t prefab) { return Struct("data", "TreePrototype", {Ref("prefab", "GameObject", prefab), Leaf("bendFactor", "float", 0.5f)}); };
    // One patch of 8 x 8 samples in one layer.
    std::vector<uint8_t> counts;
    for (uint8_t i = 0; i < 64; ++i)
        counts.push_back(static_cast<uint8_t>(i % 5));
    const Field details = Struct("m_DetailDatabase", "DetailDatabase",
                                 {Array("m_Patches", "vector", patch({}, {}), {patch({0}, counts)}),
                                  Array("m_DetailPrototypes", "vector", prototype(0, 0), {prototype(texture, 1)}),
                                  Leaf("m_PatchCount", "int", 1),
                                  Leaf("m_PatchSamples", "int", 8),
                                  Array("m_RandomRotations", "vector", Vector3("data", 0, 0, 0), {Vector3("data", 0, 1, 0)}),
                                  Color("WavingGrassTint", 0.7f, 0.6f, 0.5f, 0),
                                  Leaf("m_WavingGrassStrength", "float", 0.5f),
                                  Leaf("m_WavingGrassAmount", "float", 0.25f),
                                  Leaf("m_WavingGrassSpeed", "float", 0.75f),
                                  Array("m_TreeInstances", "vector", tree(0, 0), {tree(0.25f, 0), tree(0.75f, 0)}),
                                  Array("m_TreePrototypes", "vector", treePrototype(0), {treePrototype(prefab)}),
                                  References("m_PreloadTextureAtlasData", "Texture2D", {texture})});
    // 33 x 33 samples (an odd count, followed by padding); one level: 1 + 4
    // patches, their errors and the minimum and maximum of each.
    std::vector<Field> samples;
    for (int i = 0; i < 33 * 33; ++i)
        samples.push_back(Leaf("data", "SInt16", (i * 97) % 32767));
    Field heights = Array("m_Heights", "vector", Leaf("data", "SInt16", 0), samples);
    heights.Aligned();
    const Field heightmap = Struct("m_Heightmap", "Heightmap",
                                   {heights, Floats("m_PrecomputedError", {0, 0.5f, 0.25f, 0.125f, 0}),
                                    Floats("m_MinMaxPatchHeights", {0, 1, 0, 0.5f, 0.25f, 1, 0, 0.75f, 0.5f, 1}), Leaf("m_Width", "int", 33),
                                    Leaf("m_Height", "int", 33), Leaf("m_Thickness", "float", 1), Leaf("m_Levels", "int", 1), Vector3("m_Scale", 2, 60, 2)});
    return NamedObjectFields("Island") + std::vector<Field>{splats, details, heightmap};
}

const StoredFormClass kNavigationTerrainLayouts[] = {
    {"NavMeshAgent", kNavMeshAgentClassID, NavMeshAgentFields},
    {"NavMeshObstacle", kNavMeshObstacleClassID, NavMeshObstacleFields},
    {"OffMeshLink", kOffMeshLinkClassID, OffMeshLinkFields},
    {"NavMeshAreas", kNavMeshAreasClassID, NavMeshAreasFields},
    // A tile's bytes keep their order in either byte order, which the table's
    // scalars do not describe.
    {"NavMeshData", kNavMeshDataClassID, NavMeshDataFields, nullptr, nullptr, false},
    {"NavMeshSettings", kNavMeshSettingsClassID, NavMeshSettingsFields},
    {"NavMeshObsolete", kNavMeshObsoleteClassID, NavMeshObsoleteFields},
    {"SpeedTreeWindAsset", kSpeedTreeWindAssetClassID, SpeedTreeWindAssetFields},
    {"Tree", kTreeClassID, TreeFields},
    {"WindZone", kWindZoneClassID, WindZoneFields},
    {"Terrain", kTerrainClassID, TerrainFields},
    {"TerrainData", kTerrainDataClassID, TerrainDataFields},
};
VEZOD_STORED_FORM_CLASSES(kNavigationTerrainLayouts);
}  // namespace
