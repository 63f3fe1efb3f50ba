// The stored forms of lighting, environment and culling: projectors, light
// probes and probe groups, reflection probes, flares, halos, lens flares and
// their layers, skyboxes, the render, lightmap and graphics settings, the
// scene's occlusion data, occlusion portals and areas and LOD groups, each
// transcribed from its class's field list.
#include <gtest/gtest.h>

#include "Runtime/Objects/ClassIDs.h"
#include "Tests/Serialization/StoredForms/StoredFormLayout.h"

using namespace StoredForm;

namespace
{
// Builds, for each lighting, environment or culling class, a list of named, typed fields holding
// sample values, in the order the class stores them. Each builder starts from shared base fields
// where the class has them, appends its own, and asks the context for an ID wherever a reference
// should point at an object. Aligned() marks the places where padding follows a field, so its
// position matters as much as the field order. The table at the end pairs each class name and
// class ID with its builder, and the closing macro takes that table.
const uint8_t kHashA[16] = {0xA0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// The two hashes differ in their first four bytes and in the last one, so an entry that carries
// the wrong hash, or one cut short at either end, does not compare equal to the other.
const uint8_t kHashB[16] = {0xB0, 0xB1, 0xB2, 0xB3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xBF};

// Version 2: the clip planes, field of view and aspect, the orthographic flag
// and alignment, the size, the material and the ignored layers.
std::vector<Field> ProjectorFields(Context& context)
{
    // The base fields have to come first, because the joined vector is the stored order. The flag
    // alone carries an alignment mark, which keeps the float after it off an odd offset. The layer
    // mask 0x104 has bits 2 and 8 set, so it reads differently when its bytes are reversed.
    return BehaviourFields(0, true) + std::vector<Field>{Leaf("m_NearClipPlane", "float", 0.5f),  Leaf("m_FarClipPlane", "float", 40),
                                                         Leaf("m_FieldOfView", "float", 35),      Leaf("m_AspectRatio", "float", 1.5f),
                                                         Leaf("m_Orthographic", "bool", true).Aligned(), Leaf("m_OrthographicSize", "float", 4),
                                                         Ref("m_Material", "Material", context.MakeID(kMaterialClassID)), Mask("m_IgnoreLayers", 0x00000104u)};
}

// Makes 27 separately named leaves inside a struct rather than an Array. Coefficient i holds base
// + 0.125 * i, so base 1 runs from 1 to 4.25. These steps are exact in binary floating point, and
// a shifted or skipped coefficient shows up as a wrong value.
Field SphericalHarmonics(const char* name, float base)
{
    std::vector<Field> coefficients;
    for (int i = 0; i < 27; ++i)
    {
        // The longest key, such as "sh[26]", takes six characters and a terminator, which fits in
        // eight bytes. An index of three digits would need all eight.
        char key[8];
        // The width of two pads single digits with a space, so index 3 gives "sh[ 3]" and index 12
        // gives "sh[12]". The space is part of the field name.
        snprintf(key, sizeof(key), "sh[%2d]", i);
        coefficients.push_back(Leaf(key, "float", base + 0.125f * i));
    }
    return Struct(name, "SphericalHarmonicsL2", coefficients);
}

// No version, no alignment: the tetrahedralisation (cells and hull rays),
// the probe sets, the positions, the map of the sets outside it, then the
// baked coefficients.
std::vector<Field> LightProbesFields(Context&)
{
    // Builds one tetrahedron: four point indices, four neighbours, then twelve matrix entries. The
    // first three indices are fixed at 0, 1 and 2, so only the fourth tells the cells apart. The
    // name table is static, which lets the lambda read it without a capture.
    auto cell = [](int32_t fourth, int32_t neighbour) {
        static const char* const kMatrix[12] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13", "e20", "e21", "e22", "e23"};
        std::vector<Field> fields;
        const int32_t indices[4] = {0, 1, 2, fourth};
        // Each array slot is a leaf of its own with the index in its name, as in "indices[2]". The
        // four indices must all come before the first neighbour, which is why there are two loops
        // and not one.
        for (int i = 0; i < 4; ++i)
            fields.push_back(Leaf("indices[" + std::to_string(i) + "]", "int", indices[i]));
        for (int i = 0; i < 4; ++i)
            fields.push_back(Leaf("neighbors[" + std::to_string(i) + "]", "int", neighbour));
        // The entries go row by row, from e00 = 0 in steps of 0.25 up to e23 = 2.75, so a
        // transposed matrix would give different values.
        std::vector<Field> matrix;
        for (int i = 0; i < 12; ++i)
            matrix.push_back(Leaf(kMatrix[i], "float", 0.25f * i));
        fields.push_back(Struct("matrix", "Matrix3x4f", matrix));
        return Struct("data", "Tetrahedron", fields);
    };
    // Taking the hash as a reference to an array of 16 keeps its length in the type, so passing an
    // array of another length does not compile.
    auto set = [](const uint8_t (&hash)[16], int32_t offset, int32_t size) {
        return Struct("data", "ProbeSetIndex", {Hash("m_Hash", hash), Leaf("m_Offset", "int", offset), Leaf("m_Size", "int", size)});
    };
    const uint8_t zero[16] = {};
    // The third argument is a zeroed element that gives the element's form, and the braces after
    // it hold the actual elements. The same pattern is used for the other arrays here.
    const Field positions = Array("m_Positions", "vector", Vector3("data", 0, 0, 0),
                                  {Vector3("data", 0, 0, 0), Vector3("data", 1, 0, 0), Vector3("data", 0, 1, 0), Vector3("data", 0, 0, 1)});
    // The parts agree with each other. The first cell uses points 0 to 3 and names cell 1 as its
    // neighbour; the second has -1 as its fourth index and names cell 0. Set kHashA covers offset
    // 0, size 4, which is all four positions, while kHashB starts at 4 with size 0. The map then
    // gives kHashB the value 1, its index in m_ProbeSets. Change the positions and these numbers
    // must follow.
    const Field data = Struct("m_Data", "LightProbeData",
                              {Struct("m_Tetrahedralization", "ProbeSetTetrahedralization",
                                      {Array("m_Tetrahedra", "vector", cell(0, 0), {cell(3, 1), cell(-1, 0)}),
                                       Array("m_HullRays", "vector", Vector3("data", 0, 0, 0),
                                             {Vector3("data", 0, -1, 0), Vector3("data", 1, 0, 0), Vector3("data", 0, 0, -1), Vector3("data", 0, 0, 0)})}),
                               Array("m_ProbeSets", "vector", set(zero, 0, 0), {set(kHashA, 0, 4), set(kHashB, 4, 0)}), positions,
                               Array("m_NonTetrahedralizedProbeSetIndexMap", "map", Struct("data", "pair", {Hash("first", zero), Leaf("second", "int", 0)}),
                                     {Struct("data", "pair", {Hash("first", kHashB), Leaf("second", "int", 1)})})});
    // There are four coefficient sets, one for each position. Their bases 1 to 4 differ, so sets
    // stored in the wrong order can be told apart.
    return NamedObjectFields("Probes") + std::vector<Field>{
                                             data,
                                             Array("m_BakedCoefficients", "vector", SphericalHarmonics("data", 0),
                                                   {SphericalHarmonics("data", 1), SphericalHarmonics("data", 2), SphericalHarmonics("data", 3),
                                                    SphericalHarmonics("data", 4)}),
                                         };
}

// Only the behaviour's fields.
std::vector<Field> BehaviourOnlyFields(Context&)
{
    // Shared by the table rows for LightProbeGroup, HaloLayer and FlareLayer. A field added here
    // would appear in all three.
    return BehaviourFields(0, true);
}

// Version 2: the modes and sizes, the box, the capture settings, four flags
// and alignment, the two textures.
std::vector<Field> ReflectionProbeFields(Context& context)
{
    // The four flags sit next to each other and only the last is marked, so no padding may come
    // between them. The culling mask has every bit set except bit 3. The custom texture is
    // declared as Texture but refers to a cubemap object, since the field names the base type; the
    // baked texture is given 0 instead of an object.
    return BehaviourFields(0, true) + std::vector<Field>{
                                          Leaf("m_Type", "int", 0),
                                          Leaf("m_Mode", "int", 2),
                                          Leaf("m_RefreshMode", "int", 1),
                                          Leaf("m_TimeSlicingMode", "int", 2),
                                          Leaf("m_Resolution", "int", 64),
                                          Leaf("m_UpdateFrequency", "int", 3),
                                          Leaf("m_Importance", "int", 2),
                                          Vector3("m_BoxSize", 20, 10, 5),
                                          Vector3("m_BoxOffset", 0, 1, 0),
                                          Leaf("m_NearClip", "float", 0.5f),
                                          Leaf("m_FarClip", "float", 500),
                                          Leaf("m_ShadowDistance", "float", 50),
                                          Leaf("m_ClearFlags", "unsigned int", 2),
                                          Color("m_BackGroundColor", 0.25f, 0.5f, 0.75f, 0),
                                          Mask("m_CullingMask", 0xFFFFFFF7u),
                                          Leaf("m_IntensityMultiplier", "float", 1.5f),
                                          Leaf("m_BlendDistance", "float", 2),
                                          Leaf("m_HDR", "bool", false),
                                          Leaf("m_BoxProjection", "bool", true),
                                          Leaf("m_RenderDynamicObjects", "bool", true),
                                          Leaf("m_UseOcclusionCulling", "bool", false).Aligned(),
                                          Ref("m_CustomBakedTexture", "Texture", context.MakeID(kCubemapClassID)),
                                          Ref("m_BakedTexture", "Texture", 0),
                                      };
}

// One argument drives both m_UseLightColor and m_Fade. With true the four flags read true, false,
// true, true; with false they read false, false, true, false. None of them is marked as aligned,
// so an element ends right after its last flag.
Field FlareElement(uint32_t image, float position, bool light)
{
    return Struct("data", "FlareElement",
                  {Leaf("m_ImageIndex", "unsigned int", image), Leaf("m_Position", "float", position), Leaf("m_Size", "float", 0.5f),
                   Color("m_Color", 1, 0.75f, 0.5f, 0.25f), Leaf("m_UseLightColor", "bool", light), Leaf("m_Rotate", "bool", false), Leaf("m_Zoom", "bool", true),
                   Leaf("m_Fade", "bool", light)});
}

// No version: the texture, the layout, the elements and the fog flag, not
// followed by padding.
std::vector<Field> FlareFields(Context& context)
{
    // The two elements differ in image, position and flags, so their order in the vector can be
    // seen. The fog flag stays unmarked because nothing pads the end of this form.
    return NamedObjectFields("Sun") + std::vector<Field>{Ref("m_FlareTexture", "Texture", context.MakeID(kTexture2DClassID)), Leaf("m_TextureLayout", "int", 1),
                                                         Array("m_Elements", "vector", FlareElement(0, 0, false), {FlareElement(0, 0, true), FlareElement(3, 0.75f, false)}),
                                                         Leaf("m_UseFog", "bool", false)};
}

// The colour (bytes r, g, b, a in either byte order), then the size.
std::vector<Field> HaloFields(Context&)
{
    // The four bytes of the packed colour, FF, 80, 40 and C0, are all different, so any exchange
    // of channels changes the value.
    return BehaviourFields(0, true) + std::vector<Field>{Color32("m_Color", 0xFF8040C0u), Leaf("m_Size", "float", 3)};
}

// No alignment: the directional flag is the last byte.
std::vector<Field> LensFlareFields(Context& context)
{
    // The mask 6 has bits 1 and 2 set. Adding an alignment mark to the final flag would lengthen
    // the stored form.
    return BehaviourFields(0, true) + std::vector<Field>{Ref("m_Flare", "Flare", context.MakeID(kFlareClassID)), Color("m_Color", 1, 0.5f, 0, 1),
                                                         Leaf("m_Brightness", "float", 2), Leaf("m_FadeSpeed", "float", 5), Mask("m_IgnoreLayers", 6),
                                                         Leaf("m_Directional", "bool", true)};
}

// Adds a single material reference to the behaviour's fields, with nothing to align after it.
std::vector<Field> SkyboxFields(Context& context)
{
    return BehaviourFields(0, true) + std::vector<Field>{Ref("m_CustomSkybox", "Material", context.MakeID(kMaterialClassID))};
}

// Version 6: fog (its flag followed by alignment), ambient (its mode
// followed by alignment), sky, halo and flare, reflection, probes and sun.
std::vector<Field> RenderSettingsFields(Context& context)
{
    // No base fields are put in front, so the fog flag opens the form. Braced lists are evaluated
    // left to right, so the context hands out IDs in field order: material, texture, cubemap,
    // light. The two probes use bases 0.5 and -0.5, giving 0.5 to 3.75 and -0.5 to 2.75, which
    // keeps them distinguishable although they share a type.
    return {
        Leaf("m_Fog", "bool", true).Aligned(),
        Color("m_FogColor", 0.5f, 0.5f, 0.6f, 1),
        Leaf("m_FogMode", "int", 2),
        Leaf("m_FogDensity", "float", 0.02f),
        Leaf("m_LinearFogStart", "float", 5),
        Leaf("m_LinearFogEnd", "float", 150),
        Color("m_AmbientSkyColor", 0.2f, 0.3f, 0.4f, 1),
        Color("m_AmbientEquatorColor", 0.1f, 0.2f, 0.3f, 1),
        Color("m_AmbientGroundColor", 0.05f, 0.05f, 0.05f, 1),
        Leaf("m_AmbientIntensity", "float", 1.25f),
        Leaf("m_AmbientMode", "int", 1).Aligned(),
        Ref("m_SkyboxMaterial", "Material", context.MakeID(kMaterialClassID)),
        Leaf("m_HaloStrength", "float", 0.5f),
        Leaf("m_FlareStrength", "float", 0.75f),
        Leaf("m_FlareFadeSpeed", "float", 3),
        Ref("m_HaloTexture", "Texture2D", 0),
        Ref("m_SpotCookie", "Texture2D", context.MakeID(kTexture2DClassID)),
        Leaf("m_DefaultReflectionMode", "int", 1),
        Leaf("m_DefaultReflectionResolution", "int", 64),
        Leaf("m_ReflectionBounces", "int", 2),
        Leaf("m_ReflectionIntensity", "float", 0.75f),
        Ref("m_CustomReflection", "Cubemap", context.MakeID(kCubemapClassID)),
        SphericalHarmonics("m_AmbientProbe", 0.5f),
        SphericalHarmonics("m_AmbientProbeInGamma", -0.5f),
        Ref("m_GeneratedSkyboxReflection", "Cubemap", 0),
        Ref("m_Sun", "Light", context.MakeID(kLightClassID)),
    };
}

// Version 5: the realtime-GI mapping, the probes, the lightmaps, the mode and
// alignment, the GI settings (its two flags followed by alignment) and the CPU
// usage.
std::vector<Field> LightmapSettingsFields(Context& context)
{
    // Made once and kept, because three lightmap references below must name the same object.
    const int32_t texture = context.MakeID(kTexture2DClassID);
    const uint8_t zero[16] = {};
    auto rendererInfo = [](int32_t renderer, int32_t system, const uint8_t (&hash)[16]) {
        return Struct("data", "EnlightenRendererInformation",
                      {Ref("renderer", "Object", renderer), Vector4("dynamicLightmapSTInSystem", 0.5f, 0.5f, 0, 0.5f), Leaf("systemId", "int", system),
                       Hash("instanceHash", hash)});
    };
    // Here first and count describe a run of entries in m_Renderers: 0 and 1 select the single
    // renderer added below. The one hash argument fills both hash fields.
    auto systemInfo = [](uint32_t first, uint32_t count, const uint8_t (&hash)[16]) {
        return Struct("data", "EnlightenSystemInformation",
                      {Leaf("rendererIndex", "unsigned int", first), Leaf("rendererSize", "unsigned int", count), Leaf("atlasIndex", "int", 0),
                       Leaf("atlasOffsetX", "int", 16), Leaf("atlasOffsetY", "int", 32), Hash("inputSystemHash", hash), Hash("radiositySystemHash", hash)});
    };
    auto atlasInfo = [](int32_t size, const uint8_t (&hash)[16]) {
        return Struct("data", "EnlightenSystemAtlasInformation", {Leaf("atlasSize", "int", size), Hash("atlasHash", hash), Leaf("firstSystemId", "int", 0)});
    };
    auto chunks = [](int32_t first, int32_t x, int32_t y) {
        return Struct("data", "EnlightenTerrainChunksInformation", {Leaf("firstSystemId", "int", first), Leaf("numChunksInX", "int", x), Leaf("numChunksInY", "int", y)});
    };
    auto lightmap = [](int32_t color, int32_t indirect) {
        return Struct("data", "LightmapData", {Ref("m_Lightmap", "Texture2D", color), Ref("m_IndirectLightmap", "Texture2D", indirect)});
    };
    // Each array has one real element, and their indices meet: the renderer names system 0, the
    // system names atlas 0, and the atlas and terrain chunks both start at system 0. Adding or
    // moving an element means updating the indices that point to it.
    const Field mapping = Struct("m_EnlightenSceneMapping", "EnlightenSceneMapping",
                                 {Array("m_Renderers", "vector", rendererInfo(0, 0, zero), {rendererInfo(context.MakeID(kMeshRendererClassID), 0, kHashA)}),
                                  Array("m_Systems", "vector", systemInfo(0, 0, zero), {systemInfo(0, 1, kHashB)}),
                                  Array("m_SystemAtlases", "vector", atlasInfo(0, zero), {atlasInfo(256, kHashA)}),
                                  Array("m_TerrainChunks", "vector", chunks(0, 0, 0), {chunks(0, 1, 1)})});
    // The two flags are adjacent and the mark is on the second, so the padding comes after both.
    const Field gi = Struct("m_GISettings", "GISettings",
                            {Leaf("m_BounceScale", "float", 1.5f), Leaf("m_IndirectOutputScale", "float", 2), Leaf("m_AlbedoBoost", "float", 1.25f),
                             Leaf("m_TemporalCoherenceThreshold", "float", 0.5f), Leaf("m_EnvironmentLightingMode", "unsigned int", 1),
                             Leaf("m_EnableBakedLightmaps", "bool", true), Leaf("m_EnableRealtimeLightmaps", "bool", false).Aligned()});
    // The first lightmap has only its main texture and the second has both, which covers a pair
    // with and without an indirect map.
    return {mapping,
            Ref("m_LightProbes", "LightProbes", context.MakeID(kLightProbesClassID)),
            Array("m_Lightmaps", "vector", lightmap(0, 0), {lightmap(texture, 0), lightmap(texture, texture)}),
            Leaf("m_LightmapsMode", "int", 2).Aligned(),
            gi,
            Leaf("m_RuntimeCPUUsage", "int", 50)};
}

// Version 4: three built-in shader settings (mode before shader), then the
// two lists.
std::vector<Field> GraphicsSettingsFields(Context& context)
{
    // Shared by two of the settings and the always-included list, so that all three refer to one
    // object.
    const int32_t shader = context.MakeID(kShaderClassID);
    // The parameter named shader hides the local of the same name. The lambda captures nothing, so
    // the reference is whatever the caller passes, including 0.
    auto setting = [](const char* name, int32_t mode, int32_t shader) {
        return Struct(name, "BuiltinShaderSettings", {Leaf("m_Mode", "int", mode), Ref("m_Shader", "Shader", shader)});
    };
    // The settings cover modes 1, 2 and 0, the second with no shader. The first list also ends
    // with a 0 entry, which keeps its place and counts as an element.
    return {setting("m_Deferred", 1, shader), setting("m_DeferredReflections", 2, 0), setting("m_LegacyDeferred", 0, shader),
            References("m_AlwaysIncludedShaders", "Shader", {shader, 0}),
            References("m_PreloadedShaders", "ShaderVariantCollection", {context.MakeID(kShaderVariantCollectionClassID)})};
}

// Version 1: the tome's bytes (an empty tome: no occlusion data), aligned
// after, then the renderers and portals it was baked from.
std::vector<Field> SceneSettingsFields(Context& context)
{
    Field tome = Bytes("m_PVSData", {});
    // Marks the field in place. This has to happen before the return statement, which copies the
    // field into the list.
    tome.Aligned();
    return {tome, References("m_PVSObjectsArray", "Renderer", {context.MakeID(kMeshRendererClassID), 0}),
            References("m_PVSPortalsArray", "OcclusionPortal", {context.MakeID(kOcclusionPortalClassID)})};
}

// Version 1: the open flag and alignment, then the centre and size.
std::vector<Field> OcclusionPortalFields(Context&)
{
    // The flag comes before the vectors, so its alignment mark is what puts the centre at an
    // aligned offset.
    return ComponentFields(0) + std::vector<Field>{Leaf("m_Open", "bool", false).Aligned(), Vector3("m_Center", 0, 1, 0), Vector3("m_Size", 2, 3, 0.5f)};
}

// Version 2: the size, the centre and the view flag, then alignment.
std::vector<Field> OcclusionAreaFields(Context&)
{
    // The size comes before the centre here, the reverse of the portal's order. The flag is the
    // last field and is still followed by padding.
    return ComponentFields(0) + std::vector<Field>{Vector3("m_Size", 10, 4, 10), Vector3("m_Center", 0, 2, 0), Leaf("m_IsViewVolume", "bool", false).Aligned()};
}

// Version 2: the reference point, the size, the fade mode, the cross-fade
// flag and alignment, the levels, the enabled flag and alignment.
std::vector<Field> LODGroupFields(Context& context)
{
    // Held in locals because the near renderer is used in both levels, and so that the IDs are
    // requested near first, whatever order the levels list them in.
    const int32_t near = context.MakeID(kMeshRendererClassID);
    const int32_t far = context.MakeID(kMeshRendererClassID);
    // Wraps each renderer ID in a one-field struct. With no renderers the loop adds nothing, but
    // the array still gets its element form, which the empty level passed to m_LODs relies on.
    auto lod = [](float height, float fade, const std::vector<int32_t>& renderers) {
        std::vector<Field> entries;
        for (int32_t renderer : renderers)
            entries.push_back(Struct("data", "LODRenderer", {Ref("renderer", "Renderer", renderer)}));
        return Struct("data", "LOD",
                      {Leaf("screenRelativeHeight", "float", height), Leaf("fadeTransitionWidth", "float", fade),
                       Array("renderers", "vector", Struct("data", "LODRenderer", {Ref("renderer", "Renderer", 0)}), entries)});
    };
    // The second level lists the far renderer before the near one, so sorting the references would
    // change the form. This class starts from the component's fields and stores its own m_Enabled
    // at the very end, after the levels, with padding behind it.
    return ComponentFields(0) + std::vector<Field>{Vector3("m_LocalReferencePoint", 0, 1, 0),
                                                   Leaf("m_Size", "float", 4),
                                                   Leaf("m_FadeMode", "int", 1),
                                                   Leaf("m_AnimateCrossFading", "bool", true).Aligned(),
                                                   Array("m_LODs", "vector", lod(0, 0, {}), {lod(0.5f, 0.25f, {near}), lod(0.1f, 0.5f, {far, near})}),
                                                   Leaf("m_Enabled", "bool", false).Aligned()};
}

// Each builder has the same signature, which is why those that need no objects still take a
// context. A builder is reached only through its row here, so a new class needs both a function
// and an entry.
const StoredFormClass kLightingLayouts[] = {
    {"Projector", kProjectorClassID, ProjectorFields},
    {"LightProbes", kLightProbesClassID, LightProbesFields},
    {"LightProbeGroup", kLightProbeGroupClassID, BehaviourOnlyFields},
    {"ReflectionProbe", kReflectionProbeClassID, ReflectionProbeFields},
    {"Flare", kFlareClassID, FlareFields},
    {"Halo", kHaloClassID, HaloFields},
    {"HaloLayer", kHaloLayerClassID, BehaviourOnlyFields},
    {"LensFlare", kLensFlareClassID, LensFlareFields},
    {"FlareLayer", kFlareLayerClassID, BehaviourOnlyFields},
    {"Skybox", kSkyboxClassID, SkyboxFields},
    {"RenderSettings", kRenderSettingsClassID, RenderSettingsFields},
    {"LightmapSettings", kLightmapSettingsClassID, LightmapSettingsFields},
    {"GraphicsSettings", kGraphicsSettingsClassID, GraphicsSettingsFields},
    {"SceneSettings", kSceneSettingsClassID, SceneSettingsFields},
    {"OcclusionPortal", kOcclusionPortalClassID, OcclusionPortalFields},
    {"OcclusionArea", kOcclusionAreaClassID, OcclusionAreaFields},
    {"LODGroup", kLODGroupClassID, LODGroupFields},
};
VEZOD_STORED_FORM_CLASSES(kLightingLayouts);
}  // namespace
