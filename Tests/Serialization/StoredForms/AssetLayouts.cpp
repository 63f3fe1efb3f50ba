// The stored forms of assets: script assets, audio clips, movie textures,
// materials and procedural materials, each transcribed from its class's field list.
#include <gtest/gtest.h>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/Video/MovieTexture.h"
#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Tests/Serialization/StoredForms/StoredFormLayout.h"

using namespace StoredForm;

namespace
{
const uint8_t kPropertiesHash[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Version 4: the name, then "m_ExecutionOrder", "m_PropertiesHash",
// "m_ClassName", "m_Namespace", "m_AssemblyName", "m_IsEditorScript"; each
// string is followed by alignment, the closing flag by none (a script of 89
// bytes is exactly 89 bytes).
std::vector<Field> MonoScriptFields(Context&)
{
    return NamedObjectFields("Walker") + std::vector<Field>{
                                              Leaf("m_ExecutionOrder", "int", -100),
                                              Hash("m_PropertiesHash", kPropertiesHash),
                                              String("m_ClassName", "Walker").Aligned(),
                                              String("m_Namespace", "Game").Aligned(),
                                              String("m_AssemblyName", "Assembly-CSharp.dll").Aligned(),
                                              Leaf("m_IsEditorScript", "bool", true),
                                          };
}

void CheckMonoScript(Object& object, Context&)
{
    MonoScript& script = static_cast<MonoScript&>(object);
    EXPECT_EQ("Walker", script.GetScriptClassName());
    EXPECT_EQ("Game", script.GetNameSpace());
    EXPECT_EQ("Assembly-CSharp.dll", script.GetAssemblyName());
    EXPECT_EQ(-100, script.GetExecutionOrder());
}

// No version; the tracker flag and the last of the three loading flags are
// followed by alignment, and so is the compression format.
std::vector<Field> AudioClipFields(Context&)
{
    return NamedObjectFields("Bell") + std::vector<Field>{
                                           Leaf("m_LoadType", "int", 1),
                                           Leaf("m_Channels", "int", 2),
                                           Leaf("m_Frequency", "int", 44100),
                                           Leaf("m_BitsPerSample", "int", 16),
                                           Leaf("m_Length", "float", 1.5f),
                                           Leaf("m_IsTrackerFormat", "bool", false).Aligned(),
                                           Leaf("m_SubsoundIndex", "int", 3),
                                           Leaf("m_PreloadAudioData", "bool", true),
                                           Leaf("m_LoadInBackground", "bool", true),
                                           Leaf("m_Legacy3D", "bool", true).Aligned(),
                                           Struct("m_Resource", "StreamedResource",
                                                  {String("m_Source", "sharedassets0.resource"), Leaf("m_Offset", "UInt64", 4096),
                                                   Leaf("m_Size", "UInt64", 77777)}),
                                           Leaf("m_CompressionFormat", "int", 5).Aligned(),
                                       };
}

// The fields the clip turns into its sound: read from the wrong bytes they
// name no resource, and the source plays nothing.
void CheckAudioClip(Object& object, Context&)
{
    AudioClip& clip = static_cast<AudioClip&>(object);
    EXPECT_TRUE(clip.GetPreloadAudioData());
    EXPECT_EQ("sharedassets0.resource", clip.GetResource().m_Source);
    EXPECT_EQ(4096u, clip.GetResource().m_Offset);
    EXPECT_EQ(77777u, clip.GetResource().m_Size);
    EXPECT_EQ(5, clip.GetCompressionFormat());
    EXPECT_EQ(44100, clip.GetFrequency());
}

// The texture part holds the name only; "m_Loop" is followed by alignment,
// the movie's bytes by padding inside their own field.
std::vector<Field> MovieTextureFields(Context& context)
{
    return NamedObjectFields("Intro") + std::vector<Field>{
                                            Leaf("m_Loop", "bool", true).Aligned(),
                                            Ref("m_AudioClip", "AudioClip", context.MakeID(kAudioClipClassID)),
                                            AlignedBytes("m_MovieData", {'O', 'g', 'g', 'S', 0}),
                                            Leaf("m_ColorSpace", "int", 1),
                                        };
}

void CheckMovieTexture(Object& object, Context&)
{
    MovieTexture& movie = static_cast<MovieTexture&>(object);
    EXPECT_EQ(5u, movie.GetMovieData().size());
}

Field Pair(Field first, Field second)
{
    first.name = "first";
    second.name = "second";
    return Struct("data", "pair", {first, second});
}

Field TexEnv(int32_t texture, float scale, float offset)
{
    return Struct("second", "VezodTexEnv",
                  {Ref("m_Texture", "Texture", texture), Vector2("m_Scale", scale, scale), Vector2("m_Offset", offset, -offset)});
}

// Version 6: the name, the shader, the keywords, the lightmap flags, the
// render queue, the tags, then the saved properties (version 2): the texture
// environments, floats and colours, each map sorted by property name.
std::vector<Field> MaterialFields(Context& context)
{
    const int32_t texture = context.MakeID(kTexture2DClassID);
    return NamedObjectFields("Brick") +
           std::vector<Field>{
               Ref("m_Shader", "Shader", 0),
               String("m_ShaderKeywords", "_EMISSION _NORMALMAP"),
               Leaf("m_LightmapFlags", "unsigned int", 2),
               Leaf("m_CustomRenderQueue", "int", 2450),
               Array("stringTagMap", "map", Pair(String("", ""), String("", "")), {Pair(String("", "RenderType"), String("", "Opaque"))}),
               Struct("m_SavedProperties", "VezodPropertySheet",
                      {
                          Array("m_TexEnvs", "map", Pair(PropertyName("first", ""), TexEnv(0, 1, 0)),
                                {Pair(PropertyName("first", "_BumpMap"), TexEnv(0, 1, 0)), Pair(PropertyName("first", "_MainTex"), TexEnv(texture, 2, 0.25f))}),
                          Array("m_Floats", "map", Pair(PropertyName("first", ""), Leaf("", "float", 0)),
                                {Pair(PropertyName("first", "_Cutoff"), Leaf("", "float", 0.5f)), Pair(PropertyName("first", "_Shininess"), Leaf("", "float", 0.078125f))}),
                          Array("m_Colors", "map", Pair(PropertyName("first", ""), Color("", 0, 0, 0, 0)),
                                {Pair(PropertyName("first", "_Color"), Color("", 1, 0.5f, 0.25f, 1))}),
                      }),
           };
}

// The material's fields, then the output size, the mipmap flag and
// alignment, the textures, the flags (neither the legacy load bit nor the
// changed-inputs bit, which reading drops), the loading behaviour, the
// archive, the inputs, the graph's name and alignment, the animation rate and
// the cache hash.
std::vector<Field> ProceduralMaterialFields(Context& context)
{
    auto floatsAsStrings = [](const std::vector<std::string>& texts) { return Strings("componentLabels", texts); };
    auto enumItem = [](int32_t value, const char* text) { return Struct("data", "SubstanceEnumItem", {Leaf("value", "int", value), String("text", text)}); };
    auto input = [&](const char* name, int32_t type, float scalar, uint32_t flags, std::vector<uint32_t> altered, std::vector<Field> items) {
        std::vector<Field> alteredFields;
        for (uint32_t uid : altered)
            alteredFields.push_back(Leaf("data", "unsigned int", uid));
        return Struct("data", "SubstanceInput",
                      {String("name", name), String("label", "Label"), String("group", ""), String("visibleIf", ""), Leaf("type", "int", type),
                       Struct("value", "SubstanceValue",
                              {Leaf("scalar[0]", "float", scalar), Leaf("scalar[1]", "float", 0), Leaf("scalar[2]", "float", 0), Leaf("scalar[3]", "float", 0),
                               Ref("texture", "Texture2D", 0)}),
                       Leaf("internalType", "int", 0), Leaf("internalIndex", "unsigned int", 3), Leaf("internalIdentifier", "unsigned int", 77),
                       floatsAsStrings({"X"}), Leaf("minimum", "float", 0), Leaf("maximum", "float", 1), Leaf("step", "float", 0.1f),
                       Leaf("flags", "unsigned int", flags), Array("alteredTexturesUID", "set", Leaf("data", "unsigned int", 0), alteredFields),
                       Array("enumValues", "vector", enumItem(0, ""), items)});
    };
    const uint8_t hash[16] = {0xC, 0xA, 0xC, 0xE, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Every input is read with the force-apply flag (8) and without the
    // cached flag (4).
    return MaterialFields(context) + std::vector<Field>{
                                         Leaf("m_Width", "int", 9),
                                         Leaf("m_Height", "int", 10),
                                         Leaf("m_GenerateMipmaps", "bool", false).Aligned(),
                                         References("m_Textures", "ProceduralTexture", {context.MakeID(kProceduralTextureClassID)}),
                                         Leaf("m_Flags", "unsigned int", 0x1024),
                                         Leaf("m_LoadingBehavior", "int", 2),
                                         Ref("m_SubstancePackage", "SubstanceArchive", context.MakeID(kSubstanceArchiveClassID)),
                                         Array("m_Inputs", "vector", input("", 1, 0, 8, {}, {}),
                                               {input("Roughness", 1, 0.5f, 8, {17, 42}, {}), input("Pattern", 3, 1, 0x18, {}, {enumItem(0, "Bricks"), enumItem(1, "Tiles")})}),
                                         String("m_PrototypeName", "Rock").Aligned(),
                                         Leaf("m_AnimationUpdateRate", "int", 40),
                                         Hash("m_Hash", hash),
                                     };
}

// The clip base stores the name alone.
std::vector<Field> SampleClipFields(Context&)
{
    return NamedObjectFields("Chime");
}

const StoredFormClass kAssetLayouts[] = {
    {"MonoScript", kMonoScriptClassID, MonoScriptFields, nullptr, CheckMonoScript},
    {"SampleClip", kSampleClipClassID, SampleClipFields},
    {"AudioClip", kAudioClipClassID, AudioClipFields, nullptr, CheckAudioClip},
    {"MovieTexture", kMovieTextureClassID, MovieTextureFields, nullptr, CheckMovieTexture},
    {"Material", kMaterialClassID, MaterialFields},
    {"ProceduralMaterial", kProceduralMaterialClassID, ProceduralMaterialFields},
};
VEZOD_STORED_FORM_CLASSES(kAssetLayouts);
}  // namespace
