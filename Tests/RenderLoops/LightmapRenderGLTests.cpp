// Lightmaps in the forward and vertex-lit paths on the GL devices off screen:
// a lightmapped cube draws its shader's "LIGHTMAP_ON" variant sampling the
// lightmap settings' texture at the renderer's scale and offset, a cube
// without a lightmap the "LIGHTMAP_OFF" variant; the keywords and texture
// slots chosen per object for each mix of static and realtime indices.
#include <cmath>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/LightmapSetup.h"
#include "Runtime/RenderLoops/RenderLoopCommon.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/RenderLoops/Support/GLRenderFixture.h"

namespace
{
// One pass of |lightMode| in two variants: "LIGHTMAP_ON" draws the lightmap at
// the renderer's scale and offset times _Color, "LIGHTMAP_OFF" _Color alone.
std::string LightmapPass(const char* lightMode)
{
    // The pass is built as shader text: a "vp" program, closed further down, then an "fp" one.
    // Each holds four subprograms, two lightmap keywords times two devices, so whichever device
    // runs finds both variants.
    std::string pass = std::string("    Pass {\n        Tags { \"LightMode\" = \"") + lightMode + "\" }\n        Program \"vp\" {\n";
    // The unmapped variant is written first (on = 0), the lightmapped one second. They differ only
    // in their keyword and in the expression that gives the fragment colour.
    for (int on = 0; on < 2; ++on)
    {
        const char* const keyword = on ? "LIGHTMAP_ON" : "LIGHTMAP_OFF";
        // Scale is in xy and offset in zw, so with an ST of (0.5, 0.5, 0.5, 0.5) the uv (0.5, 0.5)
        // samples at (0.75, 0.75). There is no decoding step: the texel reaches the target as
        // stored, times the tint, and the tests can compare raw bytes.
        const std::string result = on ? "texture2D(vezod_Lightmap, uv * vezod_LightmapST.xy + vezod_LightmapST.zw) * _Color" : "_Color";
        // One GLSL text carries both stages, told apart by VERTEX and FRAGMENT. At version 120 the
        // built-in vertex attributes and matrix are still there, so only the varying and the
        // uniforms are declared. The texture binding stands in both variants, although the
        // unmapped one never samples.
        pass += std::string("            SubProgram \"opengl \" {\n                Keywords { \"") + keyword +
                "\" }\n                Bind \"vertex\" Vertex\n                Bind \"texcoord\" TexCoord0\n"
                "                SetTexture 0 [vezod_Lightmap] 2D 0\n                \"!!GLSL\n#version 120\nvarying vec2 uv;\n"
                "#ifdef VERTEX\nvoid main() { uv = gl_MultiTexCoord0.xy; gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n#endif\n"
                "#ifdef FRAGMENT\nuniform vec4 _Color;\nuniform vec4 vezod_LightmapST;\nuniform sampler2D vezod_Lightmap;\n"
                "void main() { gl_FragColor = " +
                result + "; }\n#endif\n\"\n            }\n";
        // The core profile expression is made from the one above, so that the two devices cannot
        // drift apart in the scale and offset arithmetic.
        std::string core = result;
        // Nine characters are the length of "texture2D", which version 410 core replaces with
        // "texture". In the unmapped variant the string is only "_Color": replace clamps the count
        // to its six characters and leaves it empty, which is why it is assigned again below. A
        // change to the start of the lightmapped expression must keep this count in step.
        core.replace(0, 9, on ? "texture" : "");
        if (!on)
            core = "_Color";
        // The core profile has no built-in attributes, matrix stack or gl_FragColor, so this
        // variant declares its own inputs, its matrix uniform and its output colour. Apart from
        // that it computes the same as the version 120 text.
        pass += std::string("            SubProgram \"glcore \" {\n                Keywords { \"") + keyword +
                "\" }\n                Bind \"vertex\" Vertex\n                Bind \"texcoord\" TexCoord0\n"
                "                SetTexture 0 [vezod_Lightmap] 2D 0\n                \"!!GL4x\n#version 410\n"
                "#ifdef VERTEX\nuniform mat4 glstate_matrix_mvp;\nin vec4 in_POSITION0;\nin vec2 in_TEXCOORD0;\nout vec2 uv;\n"
                "void main() { uv = in_TEXCOORD0; gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                "#ifdef FRAGMENT\nin vec2 uv;\nout vec4 color;\nuniform vec4 _Color;\nuniform vec4 vezod_LightmapST;\n"
                "uniform sampler2D vezod_Lightmap;\nvoid main() { color = " +
                core + "; }\n#endif\n\"\n            }\n";
    }
    // The fragment programs are bare headers because the "vp" texts above already hold the
    // fragment stage. They repeat the same keywords, so that both programs offer the same set of
    // variants.
    pass += "        }\n        Program \"fp\" {\n";
    for (int on = 0; on < 2; ++on)
    {
        const char* const keyword = on ? "LIGHTMAP_ON" : "LIGHTMAP_OFF";
        pass += std::string("            SubProgram \"opengl \" { Keywords { \"") + keyword + "\" } \"!!GLSL\" }\n";
        pass += std::string("            SubProgram \"glcore \" { Keywords { \"") + keyword + "\" } \"!!GL4x\" }\n";
    }
    return pass + "        }\n    }\n";
}

// A forward subshader, then a vertex-lit one: unmapped, and both lightmap encodings.
std::string LightmapShaderText()
{
    // All four passes come from the same generator and differ only in their LightMode tag. A pixel
    // therefore cannot tell which pass drew it, so the vertex-lit test reads the pass from the
    // draw log instead. With the fallback off, no other shader can fill in for a missing pass.
    return "Shader \"Tests/Lightmapped\" {\nProperties {\n    _Color (\"Tint\", Color) = (1, 1, 1, 1)\n}\n"
           "SubShader {\n" +
           LightmapPass("ForwardBase") + "}\nSubShader {\n" + LightmapPass("Vertex") + LightmapPass("VertexLM") + LightmapPass("VertexLMRGBM") +
           "}\nFallback Off\n}\n";
}

// Holds a shader with both lightmap variants and a fresh LightmapSettings that is installed in the
// manager context while a test runs. The tests fill the tables of that object themselves.
class LightmapRenderGLTest : public GLRenderFixture
{
protected:
    void SetUp() override
    {
        GLRenderFixture::SetUp();
        // A fatal assertion in the base set-up returns only from that function, so it has to be
        // asked for here; otherwise the shader would be loaded on a fixture that is not ready.
        if (HasFatalFailure())
            return;
        m_Shader = LoadShader(LightmapShaderText());
        ASSERT_NE(nullptr, m_Shader);
        MakeCubeMesh(2.0f);
        m_Settings = static_cast<LightmapSettings*>(Object::Produce(kLightmapSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->Reset();
        Track(m_Settings->GetInstanceID());
        // Installed last, after Reset, so that code reaching the settings through the context
        // finds them initialised.
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, m_Settings);
    }

    void TearDown() override
    {
        // Cleared before the base teardown, so nothing that runs there can reach the settings
        // through the context. This also runs after a failed set-up, when m_Settings may still be
        // null.
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        GLRenderFixture::TearDown();
    }

    // 2 x 2 texels, point-sampled: red, green / blue, (200, 100, 50).
    Texture2D& MakeLightmap()
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->InitTexture(2, 2, kTexFormatRGBA32, 0);
        // The texel at column x and row y is entry y * 2 + x, so (1, 1) is the last one. Its three
        // channels all differ, which shows up swapped channels as well as a wrong texel.
        const ColorRGBA32 texels[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255), ColorRGBA32(0, 0, 255, 255),
                                       ColorRGBA32(200, 100, 50, 255)};
        texture->SetPixels32(0, texels, 4);
        // Without point sampling the neighbouring red, green and blue texels would bleed into the
        // sampled one, and the checks within one step of 255 would fail.
        texture->SetFilterMode(0);
        texture->Apply(false, false);
        Track(texture->GetInstanceID());
        return *texture;
    }

    Vezod::Material& MakeMaterial(const ColorRGBAf& tint)
    {
        Vezod::Material* material = Vezod::Material::CreateMaterial(*m_Shader, 0);
        Rizuzev::FastPropertyName color;
        color.Init("_Color");
        material->SetColor(color, tint);
        Track(material->GetInstanceID());
        return *material;
    }

    Shader* m_Shader = nullptr;
    LightmapSettings* m_Settings = nullptr;
};

// Two cubes side by side, the left one on lightmap 0 with the scale and
// offset that map its whole face onto texel (1, 1), the right one without a
// lightmap; each camera path draws the left from the lightmap and the right
// in its tint.
TEST_P(LightmapRenderGLTest, ALightmappedCubeDrawsItsLightmapTexelAndAnUnmappedOneItsTint)
{
    Texture2D& lightmap = MakeLightmap();
    dynamic_array<LightmapData> lightmaps(kMemTempAlloc);
    LightmapData data;
    data.m_Lightmap = PPtr<Object>(&lightmap);
    lightmaps.push_back(data);
    m_Settings->SetLightmaps(lightmaps);
    // Shows first that index 0 resolves to this texture, so that a wrong colour later points at
    // the drawing and not at the table.
    ASSERT_EQ(lightmap.GetTextureID(), m_Settings->GetLightmapTexture(0).first);

    Vezod::Material& white = MakeMaterial(ColorRGBAf(1, 1, 1, 1));
    MeshRenderer& mapped = MakeCube(Vector3f(-1.5f, 0, 0), white);
    mapped.SetLightmapIndexIntNoDirty(0, kStaticLightmap);
    // Takes the face's uv range 0 to 1 to 0.5 to 1, the quarter covered by texel (1, 1): a uv of
    // 0.2 lands at 0.6. Were scale and offset ignored, the face would show all four texels.
    mapped.SetLightmapSTNoDirty(Vector4f(0.5f, 0.5f, 0.5f, 0.5f), kStaticLightmap);
    // This renderer is given no lightmap index. In bytes its tint is 0.2 * 255 = 51, 0.4 * 255 =
    // 102 and 0.6 * 255 = 153, the values checked below.
    MakeCube(Vector3f(1.5f, 0, 0), MakeMaterial(ColorRGBAf(0.2f, 0.4f, 0.6f, 1)));

    const int width = 96, height = 48;
    RenderTexture& target = MakeTarget(width, height);
    Camera& camera = MakeCamera(Vector3f(0, 0, -6));
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    for (int path : {kRenderPathForward, kRenderPathVertex})
    {
        camera.SetRenderingPath(path);
        dynamic_array<ForwardDrawRecord> draws;
        g_ForwardDrawLog = &draws;
        const std::vector<GLRenderPixel> pixels = Render(camera, target);
        // The log pointer is global and points at a local array. It is cleared before the first
        // assertion, since a failing ASSERT returns at once and would leave it dangling.
        g_ForwardDrawLog = nullptr;
        ASSERT_EQ(2u, draws.size()) << path;
        // In the forward path both cubes use the same pass and only the keyword separates them. In
        // the vertex-lit path the lightmapped cube has a pass of its own, chosen by the lightmap
        // encoding in use.
        const int wanted = path == kRenderPathForward ? Rizuzev::kPassForwardBase
                                                      : UsesRGBMLightmaps() ? Rizuzev::kPassVertexLMRGBM : Rizuzev::kPassVertexLM;
        // Columns 34 and 62 of row 24, one on each cube. In the row-by-row pixel array the left
        // sample is 24 * 96 + 34 = 2338.
        const int mappedColumn = width / 2 - 14, plainColumn = width / 2 + 14;
        const GLRenderPixel& left = pixels[size_t(height / 2) * width + mappedColumn];
        const GLRenderPixel& right = pixels[size_t(height / 2) * width + plainColumn];
        EXPECT_NEAR(200, left.r, 1) << path;
        EXPECT_NEAR(100, left.g, 1) << path;
        EXPECT_NEAR(50, left.b, 1) << path;
        EXPECT_NEAR(51, right.r, 1) << path;
        EXPECT_NEAR(102, right.g, 1) << path;
        EXPECT_NEAR(153, right.b, 1) << path;
        // The lightmapped cube never draws the unmapped pass, nor the other the lightmapped ones.
        const BaseRenderer* const mappedRenderer = &mapped;
        // Records are matched by renderer, so the test does not depend on which cube is drawn
        // first.
        for (const ForwardDrawRecord& draw : draws)
            EXPECT_EQ(draw.node->renderer == mappedRenderer ? wanted : path == kRenderPathForward ? Rizuzev::kPassForwardBase : Rizuzev::kPassVertex,
                      draw.lightMode)
                << path;
    }
}

// The keywords and slots for each index mix: "DIRLIGHTMAP_OFF" without any
// lightmap or under the legacy workflow, else by the lightmaps mode; an index
// past the tables binds the zero spare entry.
TEST_P(LightmapRenderGLTest, ObjectLightmapsChooseKeywordsAndBindSlotsByIndexAndMode)
{
    Texture2D& lightmap = MakeLightmap();
    // A second texture with the same texels but its own ID: the slot checks compare IDs, so
    // binding one in place of the other is noticed.
    Texture2D& indirect = MakeLightmap();
    dynamic_array<LightmapData> lightmaps(kMemTempAlloc);
    LightmapData data;
    data.m_Lightmap = PPtr<Object>(&lightmap);
    data.m_IndirectLightmap = PPtr<Object>(&indirect);
    lightmaps.push_back(data);
    m_Settings->SetLightmaps(lightmaps);
    const RealtimeLightmapIDData atlas{lightmap.GetTextureID(), indirect.GetTextureID(), lightmap.GetTextureID()};
    // Both tables now have exactly one entry, so index 0 is the only valid one for static and
    // realtime lightmaps alike.
    m_Settings->SetDynamicGILightmapTextures(&atlas, 1);

    struct Case
    {
        uint16_t staticIndex, dynamicIndex;
        int mode;
        bool legacy;
        const char* directional;
        bool lightmapOn, dynamicOn;
        int boundLightmap;  // 0 unchecked, 1 the lightmap, 2 the zero spare
    };
    // The first two rows show that 0xFFFF and 0xFFFE both count as no lightmap. Rows three to five
    // walk through the modes: 1 is combined, 2 separate, 0 off. The row with a realtime index
    // alone shows that this is enough to pick a directional keyword. In the last row 7 and 3 lie
    // past the one-entry tables: the keywords are still on, as they follow the index, but the
    // slots stay empty.
    const Case cases[] = {
        {0xFFFF, 0xFFFF, 1, false, "DIRLIGHTMAP_OFF", false, false, 0},
        {0xFFFE, 0xFFFF, 2, false, "DIRLIGHTMAP_OFF", false, false, 0},
        {0, 0xFFFF, 1, false, "DIRLIGHTMAP_COMBINED", true, false, 1},
        {0, 0xFFFF, 2, false, "DIRLIGHTMAP_SEPARATE", true, false, 1},
        {0, 0xFFFF, 0, false, "DIRLIGHTMAP_OFF", true, false, 1},
        {0, 0xFFFF, 2, true, "DIRLIGHTMAP_OFF", true, false, 1},
        {0xFFFF, 0, 1, false, "DIRLIGHTMAP_COMBINED", false, true, 0},
        {7, 3, 1, false, "DIRLIGHTMAP_COMBINED", true, true, 2},
    };
    // The set is shared and not cleared between cases, so each call must also switch off what the
    // case before left on: the fourth row leaves "DIRLIGHTMAP_SEPARATE" enabled and the fifth
    // expects it gone. That is why both the ON and the OFF keyword of each pair are checked.
    ShaderKeywordSet& set = Rizuzev::g_SharedPassContext->GetKeywords();
    const BuiltinShaderParamValues& values = GetGfxDevice()->GetBuiltinParamValues();
    int slotLightmap = -1, slotIndirect = -1, slotDynamic = -1, slotDirectionality = -1, slotNormal = -1;
    // The lookups are fatal assertions because the slot numbers index the parameter values below,
    // and a failed one could leave -1 behind.
    ASSERT_TRUE(IsTexEnvBuiltinParam("vezod_Lightmap", &slotLightmap));
    ASSERT_TRUE(IsTexEnvBuiltinParam("vezod_LightmapInd", &slotIndirect));
    ASSERT_TRUE(IsTexEnvBuiltinParam("vezod_DynamicLightmap", &slotDynamic));
    ASSERT_TRUE(IsTexEnvBuiltinParam("vezod_DynamicDirectionality", &slotDirectionality));
    ASSERT_TRUE(IsTexEnvBuiltinParam("vezod_DynamicNormal", &slotNormal));
    for (const Case& c : cases)
    {
        // Mode and workflow have to be set before SetupObjectLightmaps, whose keyword choice
        // depends on them.
        m_Settings->SetLightmapsMode(c.mode);
        m_Settings->SetGIWorkflowMode(c.legacy ? LightmapSettings::kGIWorkflowLegacy : LightmapSettings::kGIWorkflowIterative);
        LightmapIndices indices;
        indices.staticIndex = c.staticIndex;
        indices.dynamicIndex = c.dynamicIndex;
        SetupObjectLightmaps(*m_Settings, indices);
        const std::string label = std::to_string(c.staticIndex) + "/" + std::to_string(c.dynamicIndex) + " mode " + std::to_string(c.mode);
        int directionalCount = 0;
        for (const char* name : {"DIRLIGHTMAP_OFF", "DIRLIGHTMAP_COMBINED", "DIRLIGHTMAP_SEPARATE"})
        {
            const bool on = set.IsEnabled(keywords::Create(name));
            directionalCount += on ? 1 : 0;
            EXPECT_EQ(std::string(name) == c.directional, on) << label << " " << name;
        }
        // Exactly one directional keyword may be on. The count also catches a misspelt name in the
        // table, for which three disabled keywords would pass the comparisons above.
        EXPECT_EQ(1, directionalCount) << label;
        EXPECT_EQ(c.lightmapOn, set.IsEnabled(keywords::Create("LIGHTMAP_ON"))) << label;
        EXPECT_EQ(!c.lightmapOn, set.IsEnabled(keywords::Create("LIGHTMAP_OFF"))) << label;
        EXPECT_EQ(c.dynamicOn, set.IsEnabled(keywords::Create("DYNAMICLIGHTMAP_ON"))) << label;
        EXPECT_EQ(!c.dynamicOn, set.IsEnabled(keywords::Create("DYNAMICLIGHTMAP_OFF"))) << label;
        if (c.boundLightmap == 1)
        {
            EXPECT_EQ(lightmap.GetTextureID(), values.GetTexEnvParam(slotLightmap).m_TextureID) << label;
            EXPECT_EQ(indirect.GetTextureID(), values.GetTexEnvParam(slotIndirect).m_TextureID) << label;
        }
        if (c.boundLightmap == 2)
        {
            EXPECT_FALSE(values.GetTexEnvParam(slotLightmap).m_TextureID.IsValid()) << label;
            EXPECT_FALSE(values.GetTexEnvParam(slotDynamic).m_TextureID.IsValid()) << label;
        }
    }
    // The realtime atlas 0 in mode 2: all three of its textures bound.
    m_Settings->SetLightmapsMode(2);
    m_Settings->SetGIWorkflowMode(LightmapSettings::kGIWorkflowIterative);
    LightmapIndices realtime;
    // The last case left the realtime slot empty, so the lightmap ID found there now must come
    // from this call. The static index keeps its default and its slots are not looked at.
    realtime.dynamicIndex = 0;
    SetupObjectLightmaps(*m_Settings, realtime);
    EXPECT_EQ(atlas.lightmap, values.GetTexEnvParam(slotDynamic).m_TextureID);
    EXPECT_EQ(atlas.directionality, values.GetTexEnvParam(slotDirectionality).m_TextureID);
    EXPECT_EQ(atlas.normal, values.GetTexEnvParam(slotNormal).m_TextureID);
    // The frame's decode vectors land in the shared sheet.
    SetupLightmaps(*m_Settings, *Rizuzev::g_SharedPassContext);
    const Rizuzev::FastPropertyName decode(Rizuzev::GetFastPropertyIndexByName("vezod_DynamicLightmap_HDR"));
    const Rizuzev::PropertySheet& sheet = Rizuzev::g_SharedPassContext->GetProperties();
    const int offset = sheet.FindValueOffset(Rizuzev::PropertySheet::kVector, decode);
    // A negative offset means that the sheet has no such vector, and reading a value at it would
    // be invalid, so the test stops here.
    ASSERT_GE(offset, 0);
    EXPECT_EQ(m_Settings->GetRealtimeLightmapDecodeValues(), *sheet.GetValueAt<Vector4f>(offset));
}

// Runs both tests on each of the two devices, four runs in all; they cover the "opengl" and the
// "glcore" subprograms in turn.
INSTANTIATE_TEST_SUITE_P(BothDevices, LightmapRenderGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), GLRendererName);
}  // namespace
