// The grammar: the tree a text parses into (properties, subshaders, passes and
// the state each pass takes, texture stages, programs and sub-programs), the
// block and tag rules, the warnings and errors, and the texts that stop a parse.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/Shading/ShaderTags.h"
#include "Tests/Shading/Language/ParserTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace Rizuzev;

namespace
{
    // A shader whose one subshader holds the given passes (and commands).
    std::string InSubShader(const std::string& body) { return "Shader \"G\" { SubShader { " + body + " } }"; }
    std::string InPass(const std::string& body) { return InSubShader("Pass { " + body + " }"); }

    // The state of the first pass of a text that must parse without messages.
    ParserShaderState PassState(const std::string& passBody)
    {
        // Fresh for each call, so a message from an earlier text cannot fail a later one.
        ShaderErrors errors;
        ParsedShaderPtr shader = ParseShaderText(InPass(passBody), errors);
        EXPECT_TRUE(shader) << passBody;
        EXPECT_EQ(DescribeMessages(errors), "") << passBody;
        // EXPECT_TRUE does not leave the function, so a failed parse must return here before the
        // tree is touched. The caller's checks then run against a default state.
        if (!shader)
            return ParserShaderState();
        // Returned by value because the tree, and the state inside it, is destroyed with the local
        // pointer.
        return FirstPass(*shader).state;
    }

    // Property names are compared by their index: looking up the same name here gives the number
    // the parser stored.
    int PropertyIndex(const char* name)
    {
        FastPropertyName property;
        property.Init(name);
        return property.index;
    }

    int TagID(const char* text) { return shadertag::GetShaderTagID(text); }

    // Returns the ID of the tag's value, or -1 if the map has no such key, which lets a test check
    // for absence without a separate lookup.
    int TagValue(const ParserTagMap& tags, const char* key)
    {
        const auto it = tags.find(TagID(key));
        return it == tags.end() ? -1 : it->second;
    }

    // A literal has no property name, so the invalid index is checked as well as the number. The
    // comparison is exact, which works because the values used here, such as 0.25 and 0.5, have
    // exact float forms.
    void ExpectLiteral(const FloatVal& value, float expected, const std::string& what)
    {
        EXPECT_EQ(value.name.index, FastPropertyName::kInvalid) << what;
        EXPECT_EQ(value.value, expected) << what;
    }

    // A reference keeps 0 beside the property's index. Checking both shows that no number from the
    // text or from an outer state was left behind.
    void ExpectReference(const FloatVal& value, const char* property, const std::string& what)
    {
        EXPECT_EQ(value.name.index, PropertyIndex(property)) << what;
        EXPECT_EQ(value.value, 0.0f) << what;
    }
}

// Pins down the defaults that the other tests rely on when they check that a command did not reach
// a pass.
TEST(RizuzevGrammar, AnEmptyPassTakesTheRootState)
{
    ShaderErrors errors;
    ParsedShaderPtr shader = ParseShaderText("Shader \"A\" { SubShader { Pass { } } }", errors);
    ASSERT_TRUE(shader);
    EXPECT_TRUE(errors.IsEmpty());
    EXPECT_EQ(shader->m_Name, "A");
    ASSERT_EQ(shader->m_SubShaders.size(), 1u);
    ASSERT_EQ(shader->m_SubShaders[0]->m_Passes.size(), 1u);
    // The type is checked before FirstPass is used, since the passes are held by their base type.
    ASSERT_EQ(shader->m_SubShaders[0]->m_Passes[0]->type, ParserBasePass::kNormalPass);
    const ParserShaderState& state = FirstPass(*shader).state;
    // 4 is also what "ZTest On" gives in ValueForms.
    ExpectLiteral(state.zTest, 4, "depth test");
    ExpectLiteral(state.zWrite, 1, "depth write");
    ExpectLiteral(state.cull, 2, "cull");
    ExpectLiteral(state.srcBlend, 1, "source");
    ExpectLiteral(state.destBlend, 0, "destination");
    ExpectLiteral(state.srcBlendAlpha, 1, "source alpha");
    ExpectLiteral(state.destBlendAlpha, 0, "destination alpha");
    // One bit per channel, with alpha lowest: 15 is all four, and "ColorMask RGB" gives 14.
    ExpectLiteral(state.colorMask, 15, "colour mask");
    // The fog start is a property reference by default, not a literal like the values above.
    EXPECT_EQ(state.fogStart.name.index, PropertyIndex("vezod_FogStart"));
    EXPECT_TRUE(state.tags.empty());
    for (int slot = 0; slot < kShaderTypeCount; ++slot)
        EXPECT_FALSE(FirstPass(*shader).programs[slot]) << slot;
}

// A block starts from a copy of the enclosing state as it stands when the block opens, and its own
// commands end with it. The text puts commands before, between and inside passes to show each
// case.
TEST(RizuzevGrammar, StateCommandsApplyToTheBlocksThatOpenAfterThem)
{
    ShaderErrors errors;
    ParsedShaderPtr shader = ParseShaderText("Shader \"A\" { Category { ZWrite Off SubShader { Cull Off Pass { } Cull Front LOD 300 "
                                             "Pass { Cull Back Material { Shininess 3 } } Pass { } } } SubShader { Pass { } } }",
                                             errors);
    ASSERT_TRUE(shader);
    ASSERT_EQ(shader->m_SubShaders.size(), 2u);
    const ParserSubShader& first = *shader->m_SubShaders[0];
    ASSERT_EQ(first.m_Passes.size(), 3u);
    // The downcasts rely on the text having plain Pass blocks only; a GrabPass or UsePass would be
    // another type.
    const ParserShaderState& pass0 = static_cast<const ParserPass&>(*first.m_Passes[0]).state;
    const ParserShaderState& pass1 = static_cast<const ParserPass&>(*first.m_Passes[1]).state;
    const ParserShaderState& pass2 = static_cast<const ParserPass&>(*first.m_Passes[2]).state;
    ExpectLiteral(pass0.cull, 0, "before the first pass");
    ExpectLiteral(pass1.cull, 2, "the pass's own command");
    ExpectLiteral(pass1.shininess, 3, "a Material block in the pass");
    // Cull Front stands before the second pass, which overrides it with Cull Back. Once that pass
    // closes, Front is in force again, so the third pass gets 1 and not 2.
    ExpectLiteral(pass2.cull, 1, "between the passes");
    ExpectLiteral(pass2.shininess, 0, "a block closes with its pass");
    // The category's command reaches every subshader inside it, not the one after.
    ExpectLiteral(pass2.zWrite, 0, "category");
    ExpectLiteral(FirstPass(*shader).state.zWrite, 0, "category, first subshader");
    ExpectLiteral(static_cast<const ParserPass&>(*shader->m_SubShaders[1]->m_Passes[0]).state.zWrite, 1, "after the category");
    // The subshader's LOD is its state's at the closing brace, also when set between passes.
    EXPECT_EQ(first.m_LOD, 300);
    // The first pass had already copied the state when LOD 300 was read.
    EXPECT_EQ(pass0.lod, 0);
}

// Two rules meet here: between blocks the first value of a key wins, while inside one block the
// last one does. A pass starts with its subshader's tags, which therefore count as the earlier
// block.
TEST(RizuzevGrammar, TagsKeepTheirFirstValueAcrossBlocks)
{
    ShaderErrors errors;
    ParsedShaderPtr shader = ParseShaderText(InSubShader("Tags { \"A\"=\"1\" } Tags { \"A\"=\"2\" \"B\"=\"1\" \"B\"=\"2\" } "
                                                         "Tags { LightMode = Vertex } Pass { Tags { \"LightMode\"=\"ShadowCaster\" \"C\"=\"3\" } }"),
                                             errors);
    ASSERT_TRUE(shader);
    const ParserSubShader& subShader = *shader->m_SubShaders[0];
    EXPECT_EQ(TagValue(subShader.m_Tags, "A"), TagID("1"));
    // Both values of B stand in the same Tags block, so the later one is kept.
    EXPECT_EQ(TagValue(subShader.m_Tags, "B"), TagID("2"));
    // A pass never replaces what its subshader set.
    const ParserTagMap& passTags = FirstPass(*shader).state.tags;
    // The pass asked for ShadowCaster, but the subshader had already set Vertex. The lookup also
    // shows that tag names ignore case, as the text spells the key "LightMode".
    EXPECT_EQ(TagValue(passTags, "LIGHTMODE"), shadertag::kVertex);
    EXPECT_EQ(TagValue(passTags, "C"), TagID("3"));
    // Inherited from the subshader, although the pass has a Tags block of its own.
    EXPECT_EQ(TagValue(passTags, "A"), TagID("1"));
    // Tags do not travel outwards: what a pass adds stays out of its subshader's map.
    EXPECT_EQ(TagValue(subShader.m_Tags, "C"), -1);
}

// Every group of commands is parsed as a new shader, so a value not named in one text is back at
// its default, whatever an earlier text set.
TEST(RizuzevGrammar, ValueForms)
{
    ParserShaderState state = PassState("Blend SrcAlpha OneMinusSrcAlpha ZTest [_ZTest] Cull [_Cull] ColorMask RGB Offset -1, [_Units]");
    // A Blend with two factors sets the alpha pair as well, so SrcAlpha is expected in both source
    // fields.
    ExpectLiteral(state.srcBlend, 5, "Blend a b: source");
    ExpectLiteral(state.srcBlendAlpha, 5, "Blend a b: source alpha");
    ExpectLiteral(state.destBlend, 10, "Blend a b: destination");
    ExpectLiteral(state.destBlendAlpha, 10, "Blend a b: destination alpha");
    ExpectReference(state.zTest, "_ZTest", "ZTest [_ZTest]");
    ExpectReference(state.cull, "_Cull", "Cull [_Cull]");
    // All channels but alpha: 15 - 1 = 14.
    ExpectLiteral(state.colorMask, 14, "ColorMask RGB");
    // The two numbers of Offset are independent, so a literal and a property can be mixed.
    ExpectLiteral(state.offsetFactor, -1, "Offset factor");
    ExpectReference(state.offsetUnits, "_Units", "Offset units");

    // The factors after the comma go to alpha alone, and BlendOp splits its two operations in the
    // same way.
    state = PassState("Blend One One, Zero [_DA] BlendOp Sub, Max ZTest Off ColorMask Off AlphaToMask On ZWrite [_ZW]");
    ExpectLiteral(state.srcBlend, 1, "separate: source");
    ExpectLiteral(state.destBlend, 1, "separate: destination");
    ExpectLiteral(state.srcBlendAlpha, 0, "separate: source alpha");
    ExpectReference(state.destBlendAlpha, "_DA", "separate: destination alpha");
    ExpectLiteral(state.blendOp, 1, "BlendOp colour");
    ExpectLiteral(state.blendOpAlpha, 4, "BlendOp alpha");
    ExpectLiteral(state.zTest, 0, "ZTest Off");
    ExpectLiteral(state.colorMask, 0, "ColorMask Off");
    ExpectLiteral(state.alphaToMask, 1, "AlphaToMask On");
    ExpectReference(state.zWrite, "_ZW", "ZWrite [_ZW]");

    state = PassState("Blend One One Blend Off BlendOp RevSub ZTest On Cull Off AlphaTest Greater [_Cutoff] LOD 2.9 GpuProgramID 7 "
                      "Lighting On SeparateSpecular On ColorMaterial AmbientAndDiffuse");
    // Blend Off has to undo the One One before it, which shows in the destination going from 1
    // back to 0.
    ExpectLiteral(state.srcBlend, 1, "Blend Off: source");
    ExpectLiteral(state.destBlend, 0, "Blend Off: destination");
    // A single operation after BlendOp covers alpha too.
    ExpectLiteral(state.blendOpAlpha, 2, "BlendOp a: alpha");
    ExpectLiteral(state.zTest, 4, "ZTest On");
    ExpectLiteral(state.cull, 0, "Cull Off");
    EXPECT_EQ(state.alphaTest, 5);
    ExpectReference(state.alphaTestReference, "_Cutoff", "AlphaTest reference");
    // The fraction is cut off and not rounded: 2.9 gives 2.
    EXPECT_EQ(state.lod, 2);
    EXPECT_EQ(state.gpuProgramID, 7);
    EXPECT_TRUE(state.lighting);
    EXPECT_TRUE(state.separateSpecular);
    EXPECT_EQ(state.colorMaterial, 2);

    state = PassState("AlphaTest On 0.5 Color (1, 2, 3) Stencil { Ref [_Ref] ReadMask 3 Comp Equal PassBack IncrSat ZFailFront [_ZF] } "
                      "Fog { Mode Linear Color [_FC] Density 0.25 Range 1, 9 } Material { Emission (1, 1, 1, 0) }");
    // On differs from the comparison named in the previous text: it gives 4 where Greater gives 5,
    // and the number after it is still read as the reference.
    EXPECT_EQ(state.alphaTest, 4);
    ExpectLiteral(state.alphaTestReference, 0.5f, "AlphaTest On");
    // The vector was written with three numbers, and the missing fourth is filled with 1.
    ExpectLiteral(state.color.w, 1, "three-component vector");
    ExpectLiteral(state.color.z, 3, "vector z");
    ExpectReference(state.stencilRef, "_Ref", "Stencil Ref");
    ExpectLiteral(state.stencilReadMask, 3, "Stencil ReadMask");
    // Not mentioned in the Stencil block, so it keeps its default although ReadMask beside it was
    // set.
    ExpectLiteral(state.stencilWriteMask, 255, "Stencil WriteMask");
    ExpectLiteral(state.stencilComp, 3, "Stencil Comp");
    // PassBack sets the back face by itself; 3 is the value of IncrSat.
    ExpectLiteral(state.stencilOpBack, 3, "Stencil PassBack");
    ExpectReference(state.stencilZFailOpFront, "_ZF", "Stencil ZFailFront");
    EXPECT_EQ(state.fogMode, 1);
    // A colour given as a property is one reference for the whole vector, so the name is on the
    // vector and not on its components.
    EXPECT_EQ(state.fogColor.name.index, PropertyIndex("_FC"));
    ExpectLiteral(state.fogDensity, 0.25f, "Fog Density");
    // Range takes the start first and the end second, so 9 is the end.
    ExpectLiteral(state.fogEnd, 9, "Fog Range");
    // The 0 written for the fourth component is kept and not replaced by the 1 that a three-number
    // vector would get.
    ExpectLiteral(state.matEmission.w, 0, "Material Emission");
    ExpectLiteral(state.matDiffuse.w, 1, "Material Diffuse stays");
}

// Pass and GrabPass names are stored in upper case, while a UsePass path keeps the case it was
// written in.
TEST(RizuzevGrammar, NamesAreUpperCased)
{
    ShaderErrors errors;
    ParsedShaderPtr shader = ParseShaderText(InSubShader("Pass { Name \"base\" } GrabPass { Name \"grab it\" \"_Grab\" Tags { \"A\"=\"1\" } "
                                                         "Tags { \"A\"=\"2\" } } GrabPass { } UsePass \"Other/base\""),
                                             errors);
    ASSERT_TRUE(shader);
    const auto& passes = shader->m_SubShaders[0]->m_Passes;
    // Passes of every type share one list in text order. The type checks below must come before
    // the downcasts.
    ASSERT_EQ(passes.size(), 4u);
    EXPECT_EQ(FirstPass(*shader).state.name, "BASE");
    ASSERT_EQ(passes[1]->type, ParserBasePass::kGrabPass);
    const ParserGrabPass& grab = static_cast<const ParserGrabPass&>(*passes[1]);
    EXPECT_EQ(grab.name, "GRAB IT");
    // The bare string in a GrabPass is its texture, kept apart from Name and left in its own case.
    EXPECT_EQ(grab.textureName, "_Grab");
    // The rule for repeated Tags blocks holds in a GrabPass too: the first block's value stays.
    EXPECT_EQ(TagValue(grab.tags, "A"), TagID("1"));
    // Without a string the texture name is empty, and the block still counts as a pass.
    EXPECT_EQ(static_cast<const ParserGrabPass&>(*passes[2]).textureName, "");
    ASSERT_EQ(passes[3]->type, ParserBasePass::kUsePass);
    EXPECT_EQ(static_cast<const ParserUsePass&>(*passes[3]).name, "Other/base");
}

// Items may stand before or after the subshaders. With two Fallback lines the later one wins, and
// the number after its comma is accepted.
TEST(RizuzevGrammar, ShaderLevelItems)
{
    ShaderErrors errors;
    ParsedShaderPtr shader = ParseShaderText("Shader \"S\" { Fallback \"First\" Dependency \"Base\" = \"Other/Base\" SubShader { Pass { } } "
                                             "CustomEditor \"Ed\" Fallback \"Later\", 2 }",
                                             errors);
    ASSERT_TRUE(shader);
    EXPECT_EQ(shader->m_FallbackName, "Later");
    EXPECT_FALSE(shader->m_FallbackOff);
    EXPECT_EQ(shader->m_CustomEditorName, "Ed");
    ASSERT_EQ(shader->m_Dependencies.size(), 1u);
    EXPECT_EQ(shader->m_Dependencies[0].first, "Base");
    EXPECT_EQ(shader->m_Dependencies[0].second, "Other/Base");
    // Assigning the new tree frees the first one, so nothing taken from it may be used after this.
    shader = ParseShaderText("Shader \"S\" { Fallback Off }", errors);
    ASSERT_TRUE(shader);
    EXPECT_TRUE(shader->m_FallbackOff);
    // A shader without subshaders parses, unlike a subshader without passes, which
    // TextsThatDoNotParse lists as an error.
    EXPECT_TRUE(shader->m_SubShaders.empty());
}

// Attributes take two routes: those known to the parser turn into flags, and the others are kept
// as text. The type can follow the default value instead of the declared word, as _V4 shows.
TEST(RizuzevGrammar, Properties)
{
    ShaderErrors errors;
    ParsedShaderPtr shader = ParseShaderText(R"(Shader "P" { Properties {
        [HideInInspector] [Header(Foo)] _Color ("Main", Color) = (1, 0.5, 0.25, 0.75)
        _V4 ("v", Float) = (1, 2, 3, 4)
        [hdr] [sRGB] _V3 ("v3", Vector) = (1, 2, 3)
        _F ("f", Int) = 2.5
        [Toggle] _R ("r", Range(-1, 4)) = 0.5
        [NoScaleOffset] _MainTex ("t", 2D) = "white" { TexGen CubeReflect Matrix [_M] LightmapMode 3D }
        _Cube ("c", Cube) = "" {}
    } })",
                                             errors);
    ASSERT_TRUE(shader);
    EXPECT_EQ(DescribeMessages(errors), "warning 7: Fixed function TexGen used; it doesn't do anything now\n"
                                        "warning 7: Fixed function texture matrix '_M' used; they don't do anything now\n");
    const std::vector<ParserProperty>& p = shader->m_Properties.m_Props;
    ASSERT_EQ(p.size(), 7u);
    const struct
    {
        const char* name;
        ParserProperty::Type type;
        int flags;
        // What the four numbers mean depends on the type. A range holds its default, minimum and
        // maximum, so Range(-1, 4) = 0.5 is {0.5, -1, 4, 0}. A three-number vector ends in 1, and
        // _F keeps its 2.5 although it is declared Int.
        float defaults[4];
    } cases[] = {
        {"_Color", ParserProperty::kColor, ParserProperty::kHideInInspector, {1, 0.5f, 0.25f, 0.75f}},
        {"_V4", ParserProperty::kVector, 0, {1, 2, 3, 4}},
        {"_V3", ParserProperty::kVector, ParserProperty::kHDR | ParserProperty::kGamma, {1, 2, 3, 1}},
        {"_F", ParserProperty::kFloat, 0, {2.5f, 0, 0, 0}},
        {"_R", ParserProperty::kRange, 0, {0.5f, -1, 4, 0}},
        {"_MainTex", ParserProperty::kTexture, ParserProperty::kNoScaleOffset, {0, 0, 0, 0}},
        {"_Cube", ParserProperty::kTexture, 0, {0, 0, 0, 0}},
    };
    // Properties are compared by position, so this also checks that they keep the order of the
    // text.
    for (size_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(p[i].name, cases[i].name);
        EXPECT_EQ(p[i].type, cases[i].type) << cases[i].name;
        EXPECT_EQ(p[i].flags, cases[i].flags) << cases[i].name;
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(p[i].defaults[c], cases[i].defaults[c]) << cases[i].name << " " << c;
    }
    // HideInInspector is missing from the list because it became a flag, while Header is kept
    // together with its argument.
    EXPECT_EQ(p[0].attributes, std::vector<std::string>{"Header(Foo)"});
    EXPECT_EQ(p[0].description, "Main");
    EXPECT_EQ(p[4].attributes, std::vector<std::string>{"Toggle"});
    EXPECT_EQ(p[5].defaultTextureName, "white");
    EXPECT_EQ(p[5].textureDimension, kTexDim2D);
    EXPECT_EQ(p[6].textureDimension, kTexDimCUBE);
    // A property that is not a texture keeps the "any" dimension.
    EXPECT_EQ(p[0].textureDimension, kTexDimAny);
}

// Each body is parsed as a single texture stage, and its two packed combiner words are compared
// whole. Without a comma, one Combine expression gives both the colour and the alpha word.
TEST(RizuzevGrammar, TextureStagesAndCombiners)
{
    const struct
    {
        const char* body;
        uint32_t color;
        uint32_t alpha;
        // An empty string means that the parse must be silent. Removed operators still parse and
        // leave a usable word behind: "* Primary +- Constant" gives 0x0101A302, the same as the
        // plain "* Primary + Constant".
        const char* warning;
    } cases[] = {
        {"", ParserSetTexture::kDefaultColorCombiner, ParserSetTexture::kDefaultAlphaCombiner, ""},
        {"Combine Texture * Primary, Texture", 0x01010103, 0x01050004, ""},
        {"Combine Previous + Texture Double", 0x02000201, 0x02000201, ""},
        {"Combine Texture - Constant Quad", 0x04010402, 0x04010402, ""},
        {"Combine Texture Lerp(Texture Alpha) Previous", 0x01018500, 0x01018500, ""},
        {"Combine Texture * Primary + Constant", 0x0101A302, 0x0101A302, ""},
        {"Combine One - Texture Alpha, One - Primary", 0x010D0000, 0x010F0004, ""},
        {"Combine Texture +- Primary", 0x01010203, 0x01010203, "Support for SetTexture combiner +- has been removed"},
        {"Combine Texture * Primary +- Constant", 0x0101A302, 0x0101A302, "Support for SetTexture combiner *+- has been removed"},
        {"Combine Texture * Primary - Constant", 0x0101A302, 0x0101A302, "Support for SetTexture combiner *- has been removed"},
        {"Combine Texture Dot3 Primary", 0x01010203, 0x01010203, "Support for SetTexture combiner dot3 has been removed"},
        {"Combine Texture Dot3rgba Primary", 0x01010203, 0x01010203, "Support for SetTexture combiner dot3rgba has been removed"},
        {"Matrix [_TexMatrix]", ParserSetTexture::kDefaultColorCombiner, ParserSetTexture::kDefaultAlphaCombiner,
         "Fixed function texture matrix '_TexMatrix' used; they don't do anything now"},
    };
    for (const auto& c : cases)
    {
        ShaderErrors errors;
        ParsedShaderPtr shader = ParseShaderText(InPass(std::string("SetTexture [_MainTex] { ") + c.body + " }"), errors);
        ASSERT_TRUE(shader) << c.body;
        // The stage must exist before it is indexed; a warning about its combiner or matrix does
        // not remove it from the pass.
        ASSERT_EQ(FirstPass(*shader).textures.size(), 1u) << c.body;
        const ParserSetTexture& stage = FirstPass(*shader).textures[0];
        EXPECT_EQ(stage.textureName.index, PropertyIndex("_MainTex")) << c.body;
        EXPECT_EQ(stage.colorCombiner, c.color) << std::hex << c.body;
        EXPECT_EQ(stage.alphaCombiner, c.alpha) << std::hex << c.body;
        EXPECT_EQ(DescribeMessages(errors), *c.warning ? std::string("warning 1: ") + c.warning + "\n" : "") << c.body;
    }

    ShaderErrors errors;
    // The first stage has no block at all, which is allowed. The second uses the lightmap matrix,
    // the one matrix name here that sets a flag and brings no warning.
    ParsedShaderPtr shader = ParseShaderText(InPass("SetTexture [_A] SetTexture [_B] { ConstantColor (1, 0, 0, 1) Matrix [vezod_LightmapMatrix] }"), errors);
    ASSERT_TRUE(shader);
    EXPECT_TRUE(errors.IsEmpty());
    const std::vector<ParserSetTexture>& stages = FirstPass(*shader).textures;
    ASSERT_EQ(stages.size(), 2u);
    // The constant colour belongs to the second stage and must not reach its neighbour.
    EXPECT_FALSE(stages[0].hasConstantColor);
    EXPECT_TRUE(stages[1].hasConstantColor);
    EXPECT_EQ(stages[1].constantColor.x.value, 1.0f);
    EXPECT_TRUE(stages[1].usesLightmapMatrix);
}

// One refused binding among good ones: normal to color is reported and skipped, while the bindings
// after it still take effect and the parse still gives a tree.
TEST(RizuzevGrammar, ChannelBindings)
{
    ShaderErrors errors;
    ParsedShaderPtr shader = ParseShaderText(
        InPass("BindChannels { Bind \"vertex\", vertex Bind \"normal\", color Bind \"texcoord1\", texcoord0 Bind \"tangent\", Attr3 }"), errors);
    ASSERT_TRUE(shader);
    EXPECT_EQ(DescribeMessages(errors), "error 0: Invalid channel binding (1 to 1)\n");
    const ParserBindChannels& channels = FirstPass(*shader).state.channels;
    EXPECT_EQ(channels.m_Channels[kVertexCompVertex], kShaderChannelVertex);
    // The refused binding leaves no trace here, nor in the two masks below.
    EXPECT_EQ(channels.m_Channels[kVertexCompColor], kShaderChannelNone);
    EXPECT_EQ(channels.m_Channels[kVertexCompTexCoord0], kShaderChannelTexCoord1);
    EXPECT_EQ(channels.m_Channels[kVertexCompAttrib3], kShaderChannelTangent);
    // Bits are numbered by component: vertex 0, first texture coordinate 4, attribute 3 at 15. Bit
    // 1, the colour, stays clear.
    EXPECT_EQ(channels.m_BoundComponents, (1u << 0) | (1u << 4) | (1u << 15));
    // This mask is numbered by source channel instead: vertex 0, second texture coordinate 4,
    // tangent 7. The two masks share bit 4 here by coincidence, as it means something different in
    // each.
    EXPECT_EQ(channels.m_UsedChannels, (1u << 0) | (1u << 4) | (1u << 7));
}

// A pass has one slot per program type. An unknown type such as "xp" is reported and fills no
// slot, and neither kind of error here stops the parse.
TEST(RizuzevGrammar, ProgramsFillThePassSlots)
{
    ShaderErrors errors;
    ParsedShaderPtr shader = ParseShaderText(InSubShader("Program \"fp\" { SubProgram { \"outside\" } } "
                                                         "Pass { Program \"vp\" { SubProgram { \"first\" } } Program \"xp\" { } "
                                                         "Program \"vp\" { SubProgram { \"second\" } SubProgram { } } Program \"dp\" { } }"),
                                             errors);
    ASSERT_TRUE(shader);
    // The messages follow the text: first the unknown "xp", then the second "vp".
    EXPECT_EQ(DescribeMessages(errors), "error 1: Shader program had errors\nerror 1: Shader program of type 'vp' already exists\n");
    const ParserPass& pass = FirstPass(*shader);
    // A Program command outside a pass is cleared when the pass opens.
    EXPECT_FALSE(pass.programs[kShaderFragment]);
    ASSERT_TRUE(pass.programs[kShaderVertex]);
    // The second "vp" replaces the first in spite of the error, so its two sub-programs are the
    // ones found. The empty SubProgram counts as one of them.
    ASSERT_EQ(pass.programs[kShaderVertex]->m_SubPrograms.size(), 2u);
    EXPECT_EQ(pass.programs[kShaderVertex]->m_SubPrograms[0]->programText, "second");
    // An empty Program block still fills its slot, with a program that has no sub-programs.
    ASSERT_TRUE(pass.programs[kShaderDomain]);
    EXPECT_TRUE(pass.programs[kShaderDomain]->m_SubPrograms.empty());
}

// One text is parsed for several renderers. A sub-program without a platform name is kept in each
// case; a named one must match the renderer or, for GL core, one of the tags in the capability
// record.
TEST(RizuzevGrammar, SubProgramsForOtherPlatformsAreReadAndDropped)
{
    // The d3d9 sub-program carries keywords and parameters, so dropping it means reading past all
    // of them without upsetting those that follow. Platform names end in a space, as do the tags.
    const std::string text = InPass("Program \"vp\" { SubProgram \"d3d9 \" { Keywords { \"A\" } Vector 0 [_X] SetTexture 0 [_T] 2D 1 \"vs_2_0\" } "
                                    "SubProgram \"opengl \" { \"gl\" } SubProgram \"glcore \" { \"core\" } SubProgram { \"any\" } }");
    const struct
    {
        GfxDeviceRenderer renderer;
        // The tags put into the capability record before the parse. GL core with no tags finds
        // just the untagged sub-program, and the null renderer keeps all four without needing a
        // tag.
        std::vector<const char*> tags;
        std::vector<std::string> texts;
    } cases[] = {
        {kGfxRendererOpenGL, {}, {"gl", "any"}},
        {kGfxRendererOpenGLCore, {"glcore "}, {"core", "any"}},
        {kGfxRendererOpenGLCore, {}, {"any"}},
        {kGfxRendererNull, {}, {"vs_2_0", "gl", "core", "any"}},
        {kGfxRendererD3D9, {}, {"vs_2_0", "any"}},
    };
    // The capability record is global to the process, so it is copied here and put back at the end
    // for the tests that run later.
    const GraphicsCapsGLES saved = gGraphicsCaps.gles;
    for (const auto& c : cases)
    {
        // Setting the count to 0 is enough to forget the previous case's tags, as the new ones are
        // written over them from the start.
        gGraphicsCaps.gles.programTagCount = 0;
        for (const char* tag : c.tags)
            gGraphicsCaps.gles.programTags[gGraphicsCaps.gles.programTagCount++] = tag;
        ShaderErrors errors;
        ParsedShaderPtr shader = ParseShaderText(text, errors, c.renderer);
        ASSERT_TRUE(shader) << c.renderer;
        std::vector<std::string> texts;
        for (const auto& subProgram : FirstPass(*shader).programs[kShaderVertex]->m_SubPrograms)
            texts.push_back(subProgram->programText);
        EXPECT_EQ(texts, c.texts) << c.renderer << " with " << c.tags.size() << " tags";
    }
    gGraphicsCaps.gles = saved;
}

// A single sub-program uses the parameter commands in their short and long forms, so the checks
// below show both the values read and the ones filled in when a number is left out.
TEST(RizuzevGrammar, SubProgramParameters)
{
    ShaderErrors errors;
    ParsedShaderPtr shader = ParseShaderText(InPass(R"(Program "vp" { SubProgram {
        Bind "vertex" Vertex
        Bind "normal" Color
        Keywords { "SPOT" "LIGHTMAP_ON" }
        Keywords { "LIGHTMAP_ON" "GRAMMAR_TEST_KEYWORD" }
        "first text" "program text"
        Float 1 [_F] Int 2 [_I]
        Vector 0 [_A] Vector 3 [_B] 2
        ScalarInt 4 [_SI] VectorInt 5 [_VI] 3
        ScalarBool 6 [_SB] VectorBool 7 [_VB] 2
        ScalarHalf 8 [_SH] VectorHalf 9 [_VH] 4
        ScalarShort 10 [_SS] VectorShort 11 [_VS] 1
        Matrix 12 [_M] MatrixHalf 16 [_MH] 3
        SetTexture 5 [_T0] 2D 7
        SetTexture 6 [_T1] Cube
        SetTexture [_T2] 3D
        SetBuffer 2 [_Buf]
        ConstBuffer "B" 52
        Vector 0 [_InB] Matrix 16 [_MInB]
        ConstBuffer "C" 16
        Vector 0 [_InC] 1
        BindCB "B" 1 BindCB "C" 2
    } })"),
                                             errors);
    ASSERT_TRUE(shader);
    EXPECT_TRUE(errors.IsEmpty()) << DescribeMessages(errors);
    const ParserSubProgram& sp = *FirstPass(*shader).programs[kShaderVertex]->m_SubPrograms.at(0);
    // Two strings stand in the block, and the later one becomes the program text.
    EXPECT_EQ(sp.programText, "program text");
    // The second Keywords line replaces the first.
    EXPECT_FALSE(sp.keywords.IsEnabled(keywords::kSpot));
    EXPECT_TRUE(sp.keywords.IsEnabled(keywords::kLightmapOn));
    EXPECT_TRUE(sp.keywords.IsEnabled(keywords::Create("GRAMMAR_TEST_KEYWORD")));
    // Two and not three: LIGHTMAP_ON is in both lines, and SPOT went with the first.
    EXPECT_EQ(sp.keywords.Count(), 2);
    // Sub-program bindings are not checked.
    EXPECT_EQ(sp.channels.m_Channels[kVertexCompColor], kShaderChannelNormal);

    const struct
    {
        const char* name;
        // The type follows the command: 0 for the plain forms, then 1 int, 2 bool, 3 half and 4
        // short. "Int 2 [_I]" is a plain form and gets 0, unlike ScalarInt. Vector without a
        // trailing number has dimension 4, the scalar forms 1.
        int type, index, dimension;
    } vectors[] = {
        {"_F", 0, 1, 1}, {"_I", 0, 2, 1}, {"_A", 0, 0, 4}, {"_B", 0, 3, 2}, {"_SI", 1, 4, 1}, {"_VI", 1, 5, 3}, {"_SB", 2, 6, 1},
        {"_VB", 2, 7, 2}, {"_SH", 3, 8, 1}, {"_VH", 3, 9, 4}, {"_SS", 4, 10, 1}, {"_VS", 4, 11, 1},
    };
    // The vectors written after the ConstBuffer lines must not be counted here.
    ASSERT_EQ(sp.vectorParams.size(), 12u);
    for (size_t i = 0; i < 12; ++i)
    {
        EXPECT_EQ(sp.vectorParams[i].name, vectors[i].name);
        EXPECT_EQ(sp.vectorParams[i].type, vectors[i].type) << vectors[i].name;
        EXPECT_EQ(sp.vectorParams[i].index, vectors[i].index) << vectors[i].name;
        EXPECT_EQ(sp.vectorParams[i].dimension, vectors[i].dimension) << vectors[i].name;
    }
    ASSERT_EQ(sp.matrixParams.size(), 2u);
    // Matrix without a row count gets 4 rows; MatrixHalf below names 3.
    EXPECT_EQ(sp.matrixParams[0].rowCount, 4);
    EXPECT_EQ(sp.matrixParams[1].type, kParserParamHalf);
    EXPECT_EQ(sp.matrixParams[1].rowCount, 3);

    ASSERT_EQ(sp.textureParams.size(), 3u);
    const struct
    {
        const char* name;
        // With no sampler given, the texture's index is used, so _T1 has 6 for both. _T2 gives no
        // index either and gets 2, which matches its place in the list.
        int index, sampler;
        TextureDimension dimension;
    } textures[] = {{"_T0", 5, 7, kTexDim2D}, {"_T1", 6, 6, kTexDimCUBE}, {"_T2", 2, 2, kTexDim3D}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(sp.textureParams[i].name, textures[i].name);
        EXPECT_EQ(sp.textureParams[i].index, textures[i].index) << textures[i].name;
        EXPECT_EQ(sp.textureParams[i].samplerIndex, textures[i].sampler) << textures[i].name;
        EXPECT_EQ(sp.textureParams[i].dimension, textures[i].dimension) << textures[i].name;
    }
    ASSERT_EQ(sp.bufferParams.size(), 1u);
    EXPECT_EQ(sp.bufferParams[0].name, "_Buf");
    EXPECT_EQ(sp.bufferParams[0].index, 2);

    // Parameters after a ConstBuffer line belong to the latest buffer.
    ASSERT_EQ(sp.constantBuffers.size(), 2u);
    EXPECT_EQ(sp.constantBuffers[0].name, "B");
    EXPECT_EQ(sp.constantBuffers[0].size, 52);
    ASSERT_EQ(sp.constantBuffers[0].vectorParams.size(), 1u);
    EXPECT_EQ(sp.constantBuffers[0].vectorParams[0].name, "_InB");
    // Vector 0 and Matrix 16 both follow the "B" line, so they land in that buffer together, each
    // in the list of its kind.
    ASSERT_EQ(sp.constantBuffers[0].matrixParams.size(), 1u);
    ASSERT_EQ(sp.constantBuffers[1].vectorParams.size(), 1u);
    EXPECT_EQ(sp.constantBuffers[1].vectorParams[0].dimension, 1);
    // BindCB fills a list of its own: the buffer's declaration gives name and size, and the
    // binding gives name and slot.
    ASSERT_EQ(sp.constantBufferBindings.size(), 2u);
    EXPECT_EQ(sp.constantBufferBindings[1].name, "C");
    EXPECT_EQ(sp.constantBufferBindings[1].index, 2);
}

TEST(RizuzevGrammar, TextsThatDoNotParse)
{
    const struct
    {
        // Held as std::string because one text has a zero byte in the middle. Its length of 14
        // counts that byte and the brace after it; built as a plain C string it would end after 12
        // characters.
        std::string text;
        std::string messages;
    } cases[] = {
        {"", "error 1: Parse error: syntax error\n"},
        {"Shader \"A\" { SubShader { } }", "error 1: Parse error: syntax error\n"},
        {"Shader \"A\" {\n SubShader { Pass { } Cull Off }\n}", "error 2: Parse error: syntax error\n"},
        {"Shader \"A\" { } Shader", "error 1: Parse error: syntax error\n"},
        {"Shader \"A\" { Properties { _C (\"c\", Color) = (1, 2) } }", "error 1: Parse error: syntax error\n"},
        // The texture condition is still on for the next property's Color.
        {"Shader \"A\" { Properties { _T (\"t\", 2D) = \"white\"\n _C (\"c\", Color) = (1, 1, 1, 1) } }", "error 2: Parse error: syntax error\n"},
        {"Shader \"A\" { SubShader { Pass { Tags { A = \"B\" } } } }", "error 1: Parse error: syntax error\n"},
        {"Shader \"A\" {\n/* never closed", "error 2: Parse error: Block comment not closed (EOF in comment)\nerror 2: Parse error: syntax error\n"},
        {"Shader \"A\" {\n \"never closed }", "error 2: Parse error: syntax error\n"},
        {std::string("Shader \"A\" {\0}", 14), "error 1: Parse error: syntax error\n"},
        {"Shader \"A\" { #error bad\n }", "error 1: bad\n"},
    };
    for (const auto& c : cases)
    {
        ShaderErrors errors;
        ParsedShaderPtr shader = ParseShaderText(c.text, errors);
        // The #error row is the one text here that still gives a tree: its message is recorded but
        // the grammar carries on. The other rows must give null along with their message.
        EXPECT_EQ(shader != nullptr, c.messages == "error 1: bad\n") << c.text;
        EXPECT_EQ(DescribeMessages(errors), c.messages) << c.text;
    }
}

// Inside a quoted string the high bytes are ordinary characters. Outside one, the first such byte
// ends the text as if it stopped there, so the outcome depends on whether the shader was already
// complete.
TEST(RizuzevGrammar, AHighByteEndsTheTextWithAWarningNamingTheShader)
{
    // Must exist before the parse, because the warning goes to the log and not into the
    // ShaderErrors.
    LogCapture log;
    ShaderErrors errors;
    ParsedShaderPtr shader = ParseShaderText("Shader \"Accents\" {\n SubShader { Pass { Name \"\xC3\xA9\" } }\n}\n\xC3\xA9", errors);
    EXPECT_TRUE(shader);
    EXPECT_TRUE(errors.IsEmpty());
    // One entry for two stray bytes: reading ends at 0xC3, so 0xA9 is never reached.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("Shader 'Accents': the byte 0xC3 at line 4"), std::string::npos) << log.Entries()[0].message;

    // Here the text ends inside the subshader, so the missing rest is a syntax error on top of the
    // warning.
    shader = ParseShaderText("Shader \"Cut\" {\n SubShader { \xC3\xA9 Pass { } } }", errors);
    EXPECT_FALSE(shader);
    EXPECT_EQ(DescribeMessages(errors), "error 2: Parse error: syntax error\n");
    // The capture keeps the entry of the first parse, so the new one is the second.
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_NE(log.Entries()[1].message.find("Shader 'Cut': the byte 0xC3 at line 2"), std::string::npos);
}

TEST(RizuzevGrammar, NestingPastTheParseStackStops)
{
    // Each open Category holds five parse-stack entries (the word, the brace, the
    // copy of the state, the commands, the body): 1,900 of them stay below
    // 10,000, 2,100 go past it.
    const auto nested = [](int depth) {
        // The opening words are repeated without closing braces, a single subshader sits at the
        // deepest level, and as many braces then close the categories before the last one closes
        // the shader.
        std::string text = "Shader \"Deep\" { ";
        for (int i = 0; i < depth; ++i)
            text += "Category { ";
        text += "SubShader { Pass { } } ";
        for (int i = 0; i < depth; ++i)
            text += "} ";
        return text + "}";
    };
    ShaderErrors errors;
    // 1,900 times 5 is 9,500 entries, which leaves room for the shader, subshader and pass around
    // and inside them.
    ParsedShaderPtr shader = ParseShaderText(nested(1900), errors);
    ASSERT_TRUE(shader);
    EXPECT_EQ(shader->m_SubShaders.size(), 1u);
    // 2,100 times 5 is 10,500 entries, so the limit is reached while the categories are still
    // being opened.
    shader = ParseShaderText(nested(2100), errors);
    EXPECT_FALSE(shader);
    // The same ShaderErrors served both parses, so this single message also shows that the first
    // depth passed without one.
    EXPECT_EQ(DescribeMessages(errors), "error 1: Parse error: memory exhausted\n");
    // The parse state was torn down: the next parse starts from the root.
    ShaderErrors again;
    shader = ParseShaderText(InPass(""), again);
    ASSERT_TRUE(shader);
    // 2 is the root's default. The text sets no cull mode, so the value has to come from a freshly
    // made root state.
    ExpectLiteral(FirstPass(*shader).state.cull, 2, "after an exhausted parse");
}
