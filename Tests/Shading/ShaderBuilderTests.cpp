// Runtime shaders built from shader texts on the recording device: fallback
// and use-pass resolution, dropped passes and subshaders with their messages,
// the state values the builder adjusts, variants left out for the device, and
// constant buffer sizes.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramParameters.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Shading/GpuProgramVariants.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Language/ShaderErrors.h"
#include "Runtime/Shading/ShaderBuilder.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Runtime/Shading/ShaderTags.h"
#include "Tests/GraphicsDevice/Support/GfxDeviceTestFixture.h"
#include "Tests/Support/LogCapture.h"

namespace
{
    // Borrowed, not owned: the fixture's m_Made deletes the shader, so a test that sets this
    // pointer puts it back to null at its end.
    Rizuzev::IntShader* s_Other = nullptr;
    // Finds s_Other by the name "Other", no other shader.
    class OtherShaderFinder : public Rizuzev::IRuntimeShaderFinder
    {
    public:
        Rizuzev::IntShader* FindRuntimeShader(const std::string& name) override { return name == "Other" ? s_Other : nullptr; }
    };
    OtherShaderFinder s_FindOther;

    class ShaderBuilder : public GfxDeviceTest
    {
    protected:
        // Build hands the device's renderer to the parser, so a device has to exist before the
        // first Build. A test that needs another renderer calls MakeDevice again.
        void SetUp() override
        {
            GfxDeviceTest::SetUp();
            RecordingGfxDevice::Options options;
            options.renderer = kGfxRendererNull;
            MakeDevice(options);
        }
        void TearDown() override
        {
            // The finder goes first, so no lookup can reach a shader that the loop below deletes.
            Rizuzev::SetRuntimeShaderFinder(nullptr);
            // Shaders are deleted in the order they were built, so one whose passes are shared
            // goes before its users; the passes carry a reference count for that. All of it
            // happens before the base class takes its own setup down.
            for (Rizuzev::IntShader* shader : m_Made)
                VEZOD_DELETE(shader, kMemShader);
            GfxDeviceTest::TearDown();
        }

        // Parses the text for the current device and returns null when no shader comes out. The
        // fixture owns what is returned, so tests must not delete it. The error list starts fresh
        // on every call, which means HasMessage and m_Errors speak of the latest Build only.
        Rizuzev::IntShader* Build(const std::string& text)
        {
            m_Errors = ShaderErrors();
            Rizuzev::IntShader* shader = ParseShader(text.c_str(), text.size(), nullptr, m_Errors, Device().GetRenderer(), nullptr);
            if (shader)
                m_Made.push_back(shader);
            return shader;
        }

        // The whole text must be equal, and the severity too: a warning does not count when an
        // error is asked for.
        bool HasMessage(const std::string& text, bool warning) const
        {
            for (const ShaderErrors::ShaderError& error : m_Errors.GetErrors())
                if (error.message == text && error.warning == warning)
                    return true;
            return false;
        }

        ShaderErrors m_Errors;
        std::vector<Rizuzev::IntShader*> m_Made;
    };

    // One vertex and one fragment variant without keywords, the programs that PassText gives to
    // each pass.
    const char* const kProgram = R"(Program "vp" { SubProgram "opengl " { "!!GLSL" } } Program "fp" { SubProgram "opengl " { "!!GLSL" } })";

    // The body stands ahead of the programs and carries the name, tags and render states; an empty
    // body gives a pass with default state.
    std::string PassText(const std::string& body)
    {
        return "Pass { " + body + " " + kProgram + " }";
    }
}

TEST_F(ShaderBuilder, FallbackToItselfIsRefused)
{
    Rizuzev::IntShader* shader = Build("Shader \"Self\" { SubShader { " + PassText("") + " } Fallback \"Self\" }");
    ASSERT_NE(nullptr, shader);
    // Only the fallback is dropped. The shader itself is still built, and the message is a
    // warning.
    EXPECT_TRUE(shader->m_FallbackName.empty());
    EXPECT_TRUE(HasMessage("can't fallback to the same shader name 'Self'", true));
    // No finder is registered in this test, so "Diffuse" is not resolved to a shader, yet its name
    // is kept: a fallback that can't be found is not treated like one that names the shader
    // itself.
    LogCapture console;
    Rizuzev::IntShader* other = Build("Shader \"Self\" { SubShader { " + PassText("") + " } Fallback \"Diffuse\" }");
    ASSERT_NE(nullptr, other);
    EXPECT_EQ("Diffuse", other->m_FallbackName);
}

TEST_F(ShaderBuilder, ShadersWithoutUsableSubShaders)
{
    // The builder reads this capability while it drops passes, so it has to be set before Build;
    // changing it later would not alter a finished shader.
    gGraphicsCaps.hasDeferredRenderLoop = false;
    // The only pass is deferred: the subshader has no pass left.
    const std::string deferred = "SubShader { " + PassText("Tags { \"LightMode\" = \"Deferred\" }") + " }";
    LogCapture console;
    EXPECT_EQ(nullptr, Build("Shader \"A\" { " + deferred + " }"));
    // The message is a warning although Build returned null, so a null shader alone does not mean
    // that the text had errors.
    EXPECT_TRUE(HasMessage("Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)", true));
    // "Fallback Off" accepts that nothing may be left: the result is null again, but this time
    // without a message.
    EXPECT_EQ(nullptr, Build("Shader \"A\" { " + deferred + " Fallback Off }"));
    EXPECT_TRUE(m_Errors.IsEmpty());
    // With deferred shading the pass stays.
    gGraphicsCaps.hasDeferredRenderLoop = true;
    Rizuzev::IntShader* shader = Build("Shader \"A\" { " + deferred + " }");
    ASSERT_NE(nullptr, shader);
    EXPECT_EQ(1, shader->GetSubShader(0).GetPassCount());
    // Syntax errors give no shader.
    EXPECT_EQ(nullptr, Build("Shader \"A\" { SubShader { Pass { Cull Sideways } } }"));
    // Here the list holds real errors, which tells a malformed text from the unsupported shader
    // above.
    EXPECT_TRUE(m_Errors.HasErrors());
}

TEST_F(ShaderBuilder, UsePassesShareTheNamedPassesOfTheOtherShader)
{
    // Built before the finder is registered, because the finder hands out whatever s_Other holds
    // at the time of the lookup.
    s_Other = Build("Shader \"Other\" { SubShader { " + PassText("Name \"BASE\" Cull Front") + " " + PassText("Name \"ADD\"") + " } }");
    ASSERT_NE(nullptr, s_Other);
    Rizuzev::SetRuntimeShaderFinder(&s_FindOther);

    Rizuzev::IntShader* user =
        Build("Shader \"User\" { SubShader { UsePass \"Other/BASE\" " + PassText("Name \"OWN\"") + " } SubShader { " + PassText("") + " } }");
    ASSERT_NE(nullptr, user);
    ASSERT_EQ(2, user->GetSubShader(0).GetPassCount());
    // The used pass is the same object, not a copy. Its count is 2, one for the subshader of
    // "Other" and one for that of "User", so either shader can be deleted first.
    Rizuzev::Pass* shared = user->GetSubShader(0).GetPass(0);
    EXPECT_EQ(s_Other->GetSubShader(0).GetPass(0), shared);
    EXPECT_EQ(2, shared->GetRefCount());
    // Passes keep the order of the text: the used pass takes index 0 and the subshader's own pass
    // index 1.
    EXPECT_EQ("OWN", user->GetSubShader(0).GetPass(1)->GetName());

    // The first two texts split well but lead nowhere: "Other" has no pass MISSING, and the finder
    // returns null for "Unknown". The last two can't be split into a shader and a pass name, since
    // one lacks the slash and the other has nothing before it. Only these two report the error.
    struct Case
    {
        const char* use;
        bool error;
    } cases[] = {{"Other/MISSING", false}, {"Unknown/BASE", false}, {"NoSlash", true}, {"/BASE", true}};
    for (const Case& c : cases)
    {
        // The failed UsePass costs the whole first subshader, so the second moves up to index 0
        // and is known by its pass name KEPT. The shader is built even when an error was reported.
        Rizuzev::IntShader* dropped = Build(std::string("Shader \"User\" { SubShader { UsePass \"") + c.use + "\" } SubShader { " + PassText("Name \"KEPT\"") + " } }");
        ASSERT_NE(nullptr, dropped) << c.use;
        ASSERT_EQ(1, dropped->GetSubShaderCount()) << c.use;
        EXPECT_EQ("KEPT", dropped->GetSubShader(0).GetPass(0)->GetName()) << c.use;
        EXPECT_EQ(c.error, HasMessage(std::string("UsePass: unable to separate shader/passname part in '") + c.use + "'", false)) << c.use;
    }
    // A shader name of 256 characters is not looked up.
    const std::string longName(256, 'O');
    // The finder would not know this name either, so what counts is that the build copes with the
    // length and drops just that subshader.
    Rizuzev::IntShader* tooLong = Build("Shader \"User\" { SubShader { UsePass \"" + longName + "/BASE\" } SubShader { " + PassText("") + " } }");
    ASSERT_NE(nullptr, tooLong);
    EXPECT_EQ(1, tooLong->GetSubShaderCount());
    s_Other = nullptr;
}

TEST_F(ShaderBuilder, StateValuesTheBuilderAdjusts)
{
    Rizuzev::IntShader* shader = Build("Shader \"S\" { SubShader { " + PassText("Lighting On") + " " +
                                       PassText("Tags { \"LightMode\" = \"ShadowCaster\" } Offset 1, 1") + " " +
                                       PassText("Tags { \"LightMode\" = \"ShadowCaster\" } Offset 1, 2") + " " +
                                       PassText("Offset 1, 1 Stencil { Ref [_Ref] }") + " } }");
    ASSERT_NE(nullptr, shader);
    const Rizuzev::SubShader& sub = shader->GetSubShader(0);
    ASSERT_EQ(4, sub.GetPassCount());
    // The first pass has no tags in its text; the builder gave it the LightMode of vertex
    // lighting.
    EXPECT_EQ(shadertag::kVertex, sub.GetPass(0)->GetTags().at(shadertag::kLightMode));
    // An offset of exactly 1, 1 in a ShadowCaster pass is reset to 0, 0. Pass 2 is also a shadow
    // caster but keeps 1, 2, and pass 3 keeps 1, 1 because it is no shadow caster.
    const struct
    {
        int pass;
        float factor, units;
    } offsets[] = {{1, 0.0f, 0.0f}, {2, 1.0f, 2.0f}, {3, 1.0f, 1.0f}};
    for (const auto& o : offsets)
    {
        const Rizuzev::ShaderState& state = sub.GetPass(o.pass)->GetState();
        EXPECT_EQ(o.factor, state.m_Raster.slopeScaledDepthBias.value) << o.pass;
        EXPECT_EQ(o.units, state.m_Raster.depthBias.value) << o.pass;
        // The builder made the key-0 device states.
        EXPECT_EQ(1u, state.GetDeviceStates().size());
    }
    Rizuzev::FastPropertyName ref;
    ref.Init("_Ref");
    // A property read by a render state counts among the pass's properties, just like those the
    // programs read.
    EXPECT_TRUE(sub.GetPass(3)->GetPropertyNames().contains(ref));
    // With a property in brackets the literal part stays 0; the real reference value comes from
    // the property later.
    EXPECT_EQ(0.0f, sub.GetPass(3)->GetState().m_StencilRef.value);
}

TEST_F(ShaderBuilder, ConstantBuffersAndVariantsForTheDevice)
{
    // Vector 0 follows the ConstBuffer statement and so becomes a member of PerDraw, while BindCB
    // finds the buffer by its name and gives it slot 3.
    Rizuzev::IntShader* shader = Build(R"(Shader "S" { SubShader { Pass {
        Program "vp" {
            SubProgram "opengl " { ConstBuffer "PerDraw" 52 Vector 0 [_Color] BindCB "PerDraw" 3 "!!GLSL" }
            SubProgram "opengl " { Keywords { "SHADOWS_NATIVE" } "!!GLSL" }
        }
        Program "fp" { SubProgram "opengl " { "!!GLSL" } }
    } } })");
    ASSERT_NE(nullptr, shader);
    Rizuzev::Program* vertex = shader->GetSubShader(0).GetPass(0)->GetState().GetProgram(kShaderVertex);
    ASSERT_NE(nullptr, vertex);
    // The null device keeps the SHADOWS_NATIVE variant.
    ASSERT_EQ(2, vertex->GetSubProgramCount());
    const GpuProgramParameters& params = vertex->GetSubProgram(0)->GetParameters();
    ASSERT_EQ(1u, params.GetConstantBuffers().size());
    // The declared 52 bytes become 64, the next multiple of 16.
    EXPECT_EQ(64, params.GetConstantBuffers()[0].m_Size);
    EXPECT_EQ(3, params.GetConstantBuffers()[0].m_BindIndex);
    EXPECT_EQ(1u, params.GetConstantBuffers()[0].m_ValueParams.size());
}

TEST_F(ShaderBuilder, NativeShadowVariantsNeedNativeShadowMaps)
{
    // Replaces the null device from SetUp, which keeps the native shadow variant and so could not
    // show the difference.
    RecordingGfxDevice::Options options;
    options.renderer = kGfxRendererOpenGL;
    MakeDevice(options);
    const std::string text = R"(Shader "S" { SubShader { Pass {
        Program "vp" {
            SubProgram "opengl " { "!!GLSL" }
            SubProgram "opengl " { Keywords { "SHADOWS_NATIVE" } "!!GLSL" }
        }
        Program "fp" { SubProgram "opengl " { "!!GLSL" } }
    } } })";
    // Variants are chosen during the build, so the shader is built anew after each change of the
    // capability. Without native shadow maps only the plain variant is left, with them both are.
    for (bool native : {false, true})
    {
        gGraphicsCaps.hasNativeShadowMap = native;
        LogCapture quiet;
        Rizuzev::IntShader* shader = Build(text);
        ASSERT_NE(nullptr, shader);
        Rizuzev::Program* vertex = shader->GetSubShader(0).GetPass(0)->GetState().GetProgram(kShaderVertex);
        ASSERT_NE(nullptr, vertex);
        EXPECT_EQ(native ? 2 : 1, vertex->GetSubProgramCount()) << native;
    }
}

TEST_F(ShaderBuilder, FallbackSubShadersShareTheFallbacksPasses)
{
    s_Other = Build("Shader \"Other\" { SubShader { LOD 100 " + PassText("Name \"BASE\"") + " } }");
    ASSERT_NE(nullptr, s_Other);
    Rizuzev::SetRuntimeShaderFinder(&s_FindOther);
    // Has to be in place before the builds below, since the message about a missing fallback is
    // read from the console and not from m_Errors.
    LogCapture console;
    Rizuzev::IntShader* shader = Build("Shader \"User\" { SubShader { LOD 300 " + PassText("") + " } Fallback \"Other\" }");
    ASSERT_NE(nullptr, shader);
    ASSERT_EQ(2, shader->GetSubShaderCount());
    // The fallback's subshaders come after the shader's own and bring their LOD with them, while
    // their passes are shared by pointer as with UsePass.
    EXPECT_EQ(100, shader->GetSubShader(1).m_LOD);
    EXPECT_EQ(s_Other->GetSubShader(0).GetPass(0), shader->GetSubShader(1).GetPass(0));
    // The limit 200 rules out the shader's own subshader with LOD 300, so the first one that fits
    // is the fallback's, LOD 100 at index 1.
    shader->SetMaximumShaderLOD(200);
    EXPECT_EQ(1, shader->GetActiveSubShaderIndex());

    // A fallback that can't be found does not fail the build; the shader keeps just its own
    // subshader.
    Rizuzev::IntShader* missing = Build("Shader \"User\" { SubShader { " + PassText("") + " } Fallback \"Gone\" }");
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(1, missing->GetSubShaderCount());
    EXPECT_NE(std::string::npos, console.Console().find("Shader 'User': fallback shader 'Gone' not found"));
    s_Other = nullptr;
}

TEST_F(ShaderBuilder, PassValuesHashFollowsWhatThePassReads)
{
    // The plain variant reads _HashColor and the LIGHTMAP_ON variant reads _HashOther, so the
    // keyword set passed to the hash decides which value counts.
    Rizuzev::IntShader* shader = Build(R"(Shader "S" { SubShader { Pass {
        Program "vp" {
            SubProgram "opengl " { Vector 0 [_HashColor] "!!GLSL" }
            SubProgram "opengl " { Keywords { "LIGHTMAP_ON" } Vector 0 [_HashOther] "!!GLSL" }
        }
        Program "fp" { SubProgram "opengl " { "!!GLSL" } }
    } } })");
    ASSERT_NE(nullptr, shader);
    Rizuzev::Pass& pass = *shader->GetSubShader(0).GetPass(0);
    Rizuzev::PropertySheet sheet(kMemShader);
    Rizuzev::ShaderPassContext context;
    Rizuzev::FastPropertyName color, other;
    color.Init("_HashColor");
    other.Init("_HashOther");
    sheet.SetVector(color, Vector4f(1, 2, 3, 4));
    const ShaderKeywordSet none;
    ShaderKeywordSet lightmap;
    lightmap.Enable(keywords::kLightmapOn);

    const uint32_t first = pass.ComputePassValuesHash(none, &sheet, context, nullptr);
    EXPECT_EQ(first, pass.ComputePassValuesHash(none, &sheet, context, nullptr));
    // A value the chosen variant does not read leaves it; one it reads changes it.
    sheet.SetVector(other, Vector4f(5, 6, 7, 8));
    EXPECT_EQ(first, pass.ComputePassValuesHash(none, &sheet, context, nullptr));
    const uint32_t withLightmap = pass.ComputePassValuesHash(lightmap, &sheet, context, nullptr);
    EXPECT_NE(first, withLightmap);
    // Only the last component changes, 4 to 5. The plain hash must follow it, while the lightmap
    // hash stays because its variant reads _HashOther.
    sheet.SetVector(color, Vector4f(1, 2, 3, 5));
    EXPECT_NE(first, pass.ComputePassValuesHash(none, &sheet, context, nullptr));
    EXPECT_EQ(withLightmap, pass.ComputePassValuesHash(lightmap, &sheet, context, nullptr));
    // The hash covers the pass itself.
    Rizuzev::IntShader* twin = Build(R"(Shader "S" { SubShader { Pass {
        Program "vp" { SubProgram "opengl " { Vector 0 [_HashColor] "!!GLSL" } }
        Program "fp" { SubProgram "opengl " { "!!GLSL" } }
    } } })");
    ASSERT_NE(nullptr, twin);
    // Both hashes are computed now because first dates from the old color. Keywords, sheet and the
    // property read are the same, so the difference comes from the passes.
    EXPECT_NE(pass.ComputePassValuesHash(none, &sheet, context, nullptr),
              twin->GetSubShader(0).GetPass(0)->ComputePassValuesHash(none, &sheet, context, nullptr));
}
