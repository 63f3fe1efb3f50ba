// Shader assets on the recording device: parsing on set-up with the declared
// name and the shadow-caster pass, unusable sources on the error shader (and
// without one), the stored form, look-ups among a baked shader's dependencies
// (former names, a two-shader cycle), the global maximum LOD, batching, and the
// per-frame handling of failed shaders.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Language/ParserGlobals.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Runtime/Shading/ShaderTags.h"
#include "Tests/GraphicsDevice/Support/GfxDeviceTestFixture.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Shading/Asset/ShaderAssetTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
    // The smallest vertex and fragment programs that let a pass parse and count as supported on
    // the recording device.
    const char* const kProgram = R"(Program "vp" { SubProgram "opengl " { "!!GLSL" } } Program "fp" { SubProgram "opengl " { "!!GLSL" } })";

    // The body goes in front of the programs, so it can hold a name, tags or render states such as
    // "BlendOp Sub".
    std::string PassText(const std::string& body = std::string())
    {
        return "Pass { " + body + " " + kProgram + " }";
    }

    std::string ShaderText(const std::string& name, const std::string& body)
    {
        return "Shader \"" + name + "\" { " + body + " }";
    }

    class ShaderAsset : public shaderasset::RecordingDeviceTest
    {
    protected:
        Shader* Make(const std::string& text) { return m_Files.MakeShader(text); }
    };

    // The resources file is written without shaders, so loading the default shaders finds neither
    // the error shader nor the clear shader.
    class ShaderAssetWithoutBuiltins : public ShaderAsset
    {
    protected:
        void SetUp() override { SetUpWith(false); }
    };
}

TEST_F(ShaderAsset, ParsesItsTextAndFindsTheShadowCasterPass)
{
    // Three subshaders: the first has no caster, the second has one as its second pass, and the
    // third forbids shadow casting by its tag.
    const std::string text = ShaderText("Test/Caster", "SubShader { Tags { \"RenderType\" = \"Opaque\" } " + PassText("Name \"BASE\"") +
                                                            " } SubShader { " + PassText() + " " +
                                                            PassText("Tags { \"LightMode\" = \"ShadowCaster\" }") +
                                                            " } SubShader { Tags { \"ForceNoShadowCasting\" = \"True\" } " + PassText() + " }");
    Shader* shader = Make(text);
    ASSERT_NE(nullptr, shader);
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_STREQ("Test/Caster", shader->GetName());
    EXPECT_EQ("Test/Caster", shader->GetScriptClassName());
    ASSERT_NE(nullptr, shader->GetRizuzevShader());
    ASSERT_EQ(3, shader->GetRizuzevShader()->GetSubShaderCount());
    Rizuzev::Pass* const caster = shader->GetRizuzevShader()->GetSubShader(1).GetPass(1);
    EXPECT_EQ(caster, shader->GetShadowCasterPass());

    struct Case
    {
        int subShader;
        Rizuzev::Pass* pass;
        int index;
    };
    // The index that comes back is the pass's place within the subshader that owns it. Subshader 0
    // therefore gets index 1, because the caster it borrows is the second pass of subshader 1.
    const Case cases[] = {
        {0, caster, 1},   // no caster of its own: the shader's first
        {1, caster, 1},   // its own
        {2, nullptr, 0},  // casts no shadows
        {7, nullptr, 0},  // no such subshader
    };
    for (const Case& c : cases)
    {
        // No case expects -5, so the check below also proves that the index is set to 0 when there
        // is no pass.
        int index = -5;
        EXPECT_EQ(c.pass, shader->GetShadowCasterPassToUse(c.subShader, index)) << c.subShader;
        EXPECT_EQ(c.index, index) << c.subShader;
    }
    // Tag names and tag values are both compared as IDs. The answer is the first matching
    // subshader's index, or -1 when none has the value.
    const int renderType = shadertag::GetShaderTagID("RenderType");
    EXPECT_EQ(0, shader->GetSubShaderWithTagValue(renderType, shadertag::GetShaderTagID("Opaque")));
    EXPECT_EQ(-1, shader->GetSubShaderWithTagValue(renderType, shadertag::GetShaderTagID("Transparent")));

    // New text replaces the runtime shader and the caster.
    EXPECT_TRUE(shader->SetScript(ShaderText("Test/Plain", "SubShader { " + PassText() + " }")));
    EXPECT_STREQ("Test/Plain", shader->GetName());
    EXPECT_EQ(nullptr, shader->GetShadowCasterPass());
}

TEST_F(ShaderAsset, UnusableSourcesDrawWithTheErrorShader)
{
    Shader* error = Shader::GetDefault();
    ASSERT_NE(nullptr, error);
    EXPECT_STREQ("Hidden/InternalErrorShader", error->GetName());
    ASSERT_NE(nullptr, Shader::GetDefaultRizuzevShader());
    // The default runtime shader is the error shader's own object, not a copy. Every unusable
    // shader points at this one, so ownership matters when any of them is destroyed or parsed
    // again.
    EXPECT_EQ(error->GetRizuzevShader(), Shader::GetDefaultRizuzevShader());
    ASSERT_NE(nullptr, Shader::GetScreenClearShader());
    EXPECT_STREQ("Hidden/Internal-Clear", Shader::GetScreenClearShader()->GetName());
    EXPECT_EQ(8, Shader::GetScreenClearShader()->GetRizuzevShader()->GetSubShader(0).GetPassCount());

    // Without a deferred render loop, a subshader whose only pass is for deferred lighting cannot
    // be used.
    gGraphicsCaps.hasDeferredRenderLoop = false;
    struct Case
    {
        const char* what;
        std::string text;
        const char* name;
    };
    // Three ways to end without a usable subshader: the text does not parse, its only subshader
    // does not suit the device, or it declares none and turns the fallback off.
    const Case cases[] = {
        {"syntax error", ShaderText("Test/Broken", "SubShader { Pass { Cull Sideways } }"), "Test/Broken"},
        {"only a deferred pass", ShaderText("Test/Deferred", "SubShader { " + PassText("Tags { \"LightMode\" = \"Deferred\" }") + " }"),
         "Test/Deferred"},
        {"no subshader", ShaderText("Test/Empty", "Fallback Off"), "Test/Empty"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // Each case starts from a shader that works, so the checks show that the new text takes
        // the old runtime shader away and does not merely leave a new shader unset.
        Shader* shader = m_Files.MakeShader(ShaderText("Test/Fine", "SubShader { " + PassText() + " }"));
        ASSERT_TRUE(shader->IsSupported());
        EXPECT_FALSE(shader->SetScript(c.text)) << c.what;
        EXPECT_FALSE(shader->IsSupported()) << c.what;
        EXPECT_EQ(Shader::GetDefaultRizuzevShader(), shader->GetRizuzevShader()) << c.what;
        EXPECT_EQ(nullptr, shader->GetShadowCasterPass()) << c.what;
        // The message carries the name declared in the failing text, not "Test/Fine". In the first
        // case the name is known although parsing stopped later on.
        EXPECT_NE(std::string::npos, log.Console().find(std::string("Unsupported: '") + c.name + "' - Setting to default shader."))
            << c.what << ": " << log.Console();
    }
    // The shared runtime shader is not freed through a shader that points at it.
    Shader* unusable = m_Files.MakeShader(cases[0].text);
    // Destroys a shader that points at the shared runtime shader. Reading a pass count from the
    // default afterwards would touch freed memory if the destruction had freed it.
    DestroySingleObject(unusable);
    ASSERT_NE(nullptr, Shader::GetDefaultRizuzevShader());
    EXPECT_EQ(1, Shader::GetDefaultRizuzevShader()->GetSubShader(0).GetPassCount());
}

// A shader with no usable subshader warns about the GPU when it came from a file,
// and about Material(string) when a script made it at run time.
TEST_F(ShaderAsset, TheUnsupportedWarningDependsOnWhereTheShaderCameFrom)
{
    // Makes the deferred pass below unusable, so that the text parses but leaves no subshader to
    // draw with.
    gGraphicsCaps.hasDeferredRenderLoop = false;
    const std::string deferredOnly = ShaderText("Test/DeferredOnly", "SubShader { " + PassText("Tags { \"LightMode\" = \"Deferred\" }") + " }");
    struct Case
    {
        bool persistent;
        const char* expected;
    };
    const Case cases[] = {
        {true, "Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)"},
        {false, "Shader is not supported. Are you creating a fixed function shader using Material(string) constructor?"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        Shader* shader = m_Files.MakeShader(ShaderText("Test/Fine", "SubShader { " + PassText() + " }"));
        // The warning is chosen while the text is being set, so the flag has to be in place before
        // SetScript().
        shader->SetIsPersistent(c.persistent);
        EXPECT_FALSE(shader->SetScript(deferredOnly));
        std::vector<std::string> messages;
        for (const ShaderErrors::ShaderError& error : shader->GetErrors().GetErrors())
            messages.push_back(error.message);
        // Exactly one message is expected, so the good text that was set first must not have left
        // any.
        ASSERT_EQ(1u, messages.size()) << c.persistent;
        EXPECT_EQ(c.expected, messages[0]);
        // Put back so that the tear-down destroys the shader as an ordinary object made at run
        // time.
        shader->SetIsPersistent(false);
    }
}

TEST_F(ShaderAssetWithoutBuiltins, WithoutAnErrorShaderUnusableShadersHaveNone)
{
    LogCapture log;
    EXPECT_EQ(nullptr, Shader::GetDefault());
    EXPECT_EQ(nullptr, Shader::GetScreenClearShader());
    Shader* shader = Make(ShaderText("Test/Broken", "SubShader { Pass { Cull Sideways } }"));
    EXPECT_FALSE(shader->IsSupported());
    // There is no error shader to fall back on, so the runtime shader is null. The calls below
    // must cope with that: the active index is 0, and there is neither a property sheet nor a
    // caster.
    EXPECT_EQ(nullptr, shader->GetRizuzevShader());
    EXPECT_EQ(0, shader->GetActiveSubShaderIndex());
    EXPECT_EQ(nullptr, shader->CreatePropertySheet());
    int index = -1;
    EXPECT_EQ(nullptr, shader->GetShadowCasterPassToUse(0, index));
    // A usable one is unaffected.
    EXPECT_TRUE(Make(ShaderText("Test/Fine", "SubShader { " + PassText() + " }"))->IsSupported());
}

TEST_F(ShaderAsset, StoredFormKeepsTextDependenciesAndBakedFlag)
{
    Shader* other = Make(ShaderText("Test/Other", "SubShader { " + PassText() + " }"));
    // Both values are stored, so that neither a flag that is always set nor one that is always
    // lost could pass.
    for (bool baked : {false, true})
    {
        Shader* shader = Make(ShaderText("Test/Stored", "SubShader { " + PassText() + " }"));
        // Differs from the name declared in the text, so the check on the copy shows which of the
        // two wins after loading.
        shader->SetName("stored");
        shader->GetDependencies().push_back(PPtr<Shader>(other));
        shader->SetShaderIsBaked(baked);
        StoredObject stored = StoreObject(*shader);

        Shader* copy = Make("");
        ASSERT_TRUE(ReadStreamed(*copy, stored.bytes));
        // Reading fills in the fields only. Waking the object is what parses the text, so the name
        // and the support are checked after it.
        copy->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(baked, copy->GetShaderIsBaked()) << "the flag is stored as it is";
        ASSERT_EQ(1u, copy->GetDependencies().size());
        EXPECT_EQ(other, static_cast<Shader*>(copy->GetDependencies()[0]));
        EXPECT_EQ(shader->GetScript(), copy->GetScript());
        EXPECT_STREQ("Test/Stored", copy->GetName()) << "known by its declared name";
        EXPECT_TRUE(copy->IsSupported());

        // This read gets the stored type tree as well as the bytes. The object is not woken, so
        // only stored fields are checked on it.
        Shader* tolerant = Make("");
        ASSERT_TRUE(ReadTolerantly(*tolerant, stored));
        EXPECT_EQ(baked, tolerant->GetShaderIsBaked());
        EXPECT_EQ(1u, tolerant->GetDependencies().size());
    }
    // The layout: the text asset's fields, the dependencies, the flag.
    StoredObject stored = StoreObject(*other);
    // Walks only the top level of the type tree. The order of the names matters as well as their
    // presence, because a streamed read takes the fields one after another without looking at
    // names.
    const TypeTreeIterator root = stored.tree.Root();
    std::vector<std::string> names;
    for (TypeTreeIterator child = root.Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    EXPECT_EQ((std::vector<std::string>{"m_Name", "m_Script", "m_PathName", "m_Dependencies", "m_ShaderIsBaked"}), names);
}

TEST_F(ShaderAsset, BakedShadersFindOnlyTheirDependenciesUnderFormerNames)
{
    // Registered under its present name, while the text below asks for "RenderFX/Skybox", a former
    // name of it.
    Shader* skybox = Make(ShaderText("Skybox/6 Sided", "SubShader { " + PassText("Name \"SKY\"") + " }"));
    const std::string text = ShaderText("Test/UsesOld", "SubShader { " + PassText() + " } Fallback \"RenderFX/Skybox\" "
                                                         "Dependency \"SkyShader\" = \"RenderFX/Skybox\" Dependency \"Gone\" = \"Test/Gone\"");

    LogCapture log;
    Shader* baked = m_Files.MakeShader("");
    // Setting the text looks up the fallback at once, so the flag and the dependencies have to be
    // in place before it.
    baked->SetShaderIsBaked(true);
    baked->GetDependencies().push_back(PPtr<Shader>());  // null entries are skipped
    baked->GetDependencies().push_back(PPtr<Shader>(skybox));
    ASSERT_TRUE(baked->SetScript(text));
    ASSERT_EQ(2, baked->GetRizuzevShader()->GetSubShaderCount()) << "its own and the fallback's";
    // The pass name exists only in the skybox shader, so it proves where the second subshader came
    // from.
    EXPECT_EQ("SKY", baked->GetRizuzevShader()->GetSubShader(1).GetPass(0)->GetName());
    struct Case
    {
        const char* dependency;
        Shader* found;
    };
    // "Gone" is declared, but its target is not among the dependencies. "skyshader" differs in
    // case from the declared key, and "Other" is not declared at all.
    for (const Case& c : {Case{"SkyShader", skybox}, Case{"Gone", nullptr}, Case{"skyshader", nullptr}, Case{"Other", nullptr}})
        EXPECT_EQ(c.found, baked->GetDependency(c.dependency)) << c.dependency;
    // The count is still the two entries pushed above, the null one included.
    EXPECT_EQ(2u, baked->GetDependencies().size()) << "a baked shader records nothing";

    // Not among the dependencies: not found.
    Shader* alone = m_Files.MakeShader("");
    alone->SetShaderIsBaked(true);
    // Drops what earlier parses logged, so the message found below can only come from this shader.
    log.Clear();
    ASSERT_TRUE(alone->SetScript(text));
    // The missing fallback is not an error: the text is accepted with its own subshader alone,
    // though the skybox shader still exists.
    EXPECT_EQ(1, alone->GetRizuzevShader()->GetSubShaderCount());
    EXPECT_NE(std::string::npos, log.Console().find("fallback shader 'RenderFX/Skybox' not found")) << log.Console();
}

TEST_F(ShaderAsset, TwoShadersFallingBackToEachOtherReparseAndStop)
{
    // Each shader names the other as its fallback, and the first is parsed before the second
    // exists. The cycle is closed only below, through the dependency lists.
    Shader* a = Make(ShaderText("Test/A", "SubShader { " + PassText("Name \"A\"") + " } Fallback \"Test/B\""));
    Shader* b = Make(ShaderText("Test/B", "SubShader { " + PassText("Name \"B\"") + " } Fallback \"Test/A\""));
    a->SetShaderIsBaked(true);
    b->SetShaderIsBaked(true);
    a->GetDependencies().push_back(PPtr<Shader>(b));
    b->GetDependencies().push_back(PPtr<Shader>(a));

    LogCapture log;
    dynamic_array<Shader*> all(kMemTempAlloc);
    // Frees the runtime shaders and marks the shaders as needing a parse, while the shader objects
    // themselves stay.
    Shader::DeleteAllShaders(all);
    EXPECT_TRUE(a->GetNeedsParsing());
    EXPECT_TRUE(b->GetNeedsParsing());
    EXPECT_EQ(nullptr, a->GetRizuzevShader());
    // The list is built by hand because the order decides the outcome: the error shader comes
    // first, since others may need it, then A before B. With B ahead of A the two subshader counts
    // below would change places.
    dynamic_array<Shader*> shaders(kMemTempAlloc);
    shaders.push_back(Shader::GetDefault());
    shaders.push_back(a);
    shaders.push_back(b);
    Shader::RecreateAllShaders(shaders);
    // A's parse parsed B, whose fallback found A in the middle of its parse
    // (no runtime shader yet): B has its own subshader, A its own and B's.
    ASSERT_NE(nullptr, a->GetRizuzevShader());
    ASSERT_NE(nullptr, b->GetRizuzevShader());
    EXPECT_FALSE(a->GetNeedsParsing());
    EXPECT_FALSE(b->GetNeedsParsing());
    EXPECT_EQ(2, a->GetRizuzevShader()->GetSubShaderCount());
    EXPECT_EQ(1, b->GetRizuzevShader()->GetSubShaderCount());
    EXPECT_STREQ("Test/A", a->GetName());
    EXPECT_STREQ("Test/B", b->GetName());
    // The error shader keeps its runtime shader through a reload.
    EXPECT_EQ(Shader::GetDefault()->GetRizuzevShader(), Shader::GetDefaultRizuzevShader());
    ASSERT_NE(nullptr, Shader::GetDefaultRizuzevShader());
}

TEST_F(ShaderAsset, GlobalMaximumLODChoosesSubShadersOfEveryShaderWhenItChanges)
{
    Shader* shader = Make(ShaderText("Test/LOD", "SubShader { LOD 300 " + PassText() + " } SubShader { LOD 100 " + PassText() + " }"));
    EXPECT_EQ(0, shader->GetActiveSubShaderIndex());
    // The subshader with LOD 300 is above 200, so the choice moves on to the one with LOD 100.
    Shader::SetGlobalMaximumShaderLOD(200);
    EXPECT_EQ(200, Shader::GetGlobalMaximumShaderLOD());
    EXPECT_EQ(1, shader->GetActiveSubShaderIndex());
    // An equal value post-loads nothing: the choice stays even though the value
    // underneath was changed behind the shader's back.
    Rizuzev::g_GlobalMaximumShaderLOD = INT_MAX;
    Shader::SetGlobalMaximumShaderLOD(INT_MAX);
    EXPECT_EQ(1, shader->GetActiveSubShaderIndex());
    // One less than the value already in place counts as a change, so the choice is made again.
    // LOD 300 fits once more, and index 0 comes back.
    Shader::SetGlobalMaximumShaderLOD(INT_MAX - 1);
    EXPECT_EQ(0, shader->GetActiveSubShaderIndex());
    // The shader's own maximum.
    shader->SetMaximumShaderLOD(150);
    EXPECT_EQ(150, shader->GetMaximumShaderLOD());
    // The global limit still admits LOD 300, so the shader's own limit of 150 is what rules it
    // out.
    EXPECT_EQ(1, shader->GetActiveSubShaderIndex());
}

TEST_F(ShaderAsset, BatchingIsDisabledByTheTagAndTheLODFade)
{
    struct Case
    {
        const char* tag;
        float fade;
        bool disables;
    };
    // "True" disables batching at any fade, and "LodFading" does so only while the fade is not 0.
    // "False" and a missing tag leave batching on even at 0.5.
    const Case cases[] = {
        {"", 0.0f, false},          {"", 0.5f, false},          {"True", 0.0f, true},
        {"True", 0.5f, true},       {"LodFading", 0.0f, false}, {"LodFading", 0.5f, true},
        {"False", 0.5f, false},
    };
    for (const Case& c : cases)
    {
        // The empty string stands for a subshader without a Tags block, not for a tag with an
        // empty value.
        const std::string tags = *c.tag ? std::string("Tags { \"DisableBatching\" = \"") + c.tag + "\" } " : std::string();
        Shader* shader = Make(ShaderText("Test/Batching", "SubShader { " + tags + PassText() + " }"));
        EXPECT_EQ(c.disables, ShaderDisablesBatching(*shader, c.fade)) << c.tag << " " << c.fade;
    }
}

TEST_F(ShaderAsset, FailedShadersGoToTheDefaultOnceAFrame)
{
    Shader* failing = Make(ShaderText("Test/Failing", "SubShader { " + PassText() + " }"));
    Shader* fine = Make(ShaderText("Test/Fine", "SubShader { " + PassText() + " }"));
    // Counts the requests to reset the materials' cached passes. The other two callbacks have to
    // exist but do nothing.
    struct CountingMaterials : IShaderMaterialHost
    {
        int resets = 0;
        void ResetAllMaterialsCachedPasses() override { ++resets; }
        void InvalidateStateHashes(Shader*) override {}
        void ReleasePropertySheets(Shader*) override {}
    };
    // Static because the host pointer stays set until the fixture's tear-down, after the test's
    // own locals are gone. It is assigned afresh below, so a repeated run starts from zero.
    static CountingMaterials s_Materials;
    s_Materials = CountingMaterials();
    // A reference, so each check sees the current count and not a copy taken here.
    const int& resets = s_Materials.resets;
    SetShaderMaterialHost(&s_Materials);
    Shader::HandleShadersWithErrors();
    EXPECT_EQ(0, resets) << "nothing listed: nothing done";

    // Listed three times (twice with errors, once with unsupported states, and
    // a null entry): replaced once, which the address sanitizer would catch.
    Shader::MarkShaderHasErrors(failing);
    Shader::MarkShaderStateNotSupported(failing);
    Shader::MarkShaderHasErrors(failing);
    Shader::MarkShaderHasErrors(nullptr);
    Shader::HandleShadersWithErrors();
    EXPECT_EQ(Shader::GetDefaultRizuzevShader(), failing->GetRizuzevShader());
    EXPECT_FALSE(failing->IsSupported());
    EXPECT_TRUE(fine->IsSupported());
    // Three marks and a null entry lead to a single reset for the whole call, not one for each
    // entry.
    EXPECT_EQ(1, resets);
    Shader::HandleShadersWithErrors();
    EXPECT_EQ(1, resets) << "the lists were emptied";

    // A shader whose subshaders all still run keeps its runtime shader.
    Rizuzev::IntShader* runtime = fine->GetRizuzevShader();
    // Being listed only asks for a check. The device supports all states of this shader, so the
    // same runtime object must still be there afterwards.
    Shader::MarkShaderStateNotSupported(fine);
    Shader::HandleShadersWithErrors();
    EXPECT_EQ(runtime, fine->GetRizuzevShader());
}

TEST_F(ShaderAsset, DeviceRecreationReparsesEveryShaderAndRebuildsTheErrorShader)
{
    Shader* fine = Make(ShaderText("Test/Fine", "SubShader { " + PassText() + " }"));
    Shader* unusable = Make(ShaderText("Test/Broken", "SubShader { Pass { Cull Sideways } }"));
    // Used only before the unload, which frees the object. Later checks ask for the default again.
    Rizuzev::IntShader* const oldDefault = Shader::GetDefaultRizuzevShader();
    ASSERT_EQ(oldDefault, unusable->GetRizuzevShader());
    LogCapture log;
    Shader::UnloadAllFromGfxDevice();
    // Nothing points at the freed default runtime shader any more.
    EXPECT_EQ(nullptr, Shader::GetDefaultRizuzevShader());
    // The error shader object itself stays alive and only loses its runtime shader.
    EXPECT_EQ(nullptr, Shader::GetDefault()->GetRizuzevShader());
    for (Shader* shader : {fine, unusable})
    {
        EXPECT_EQ(nullptr, shader->GetRizuzevShader()) << shader->GetName();
        EXPECT_TRUE(shader->GetNeedsParsing()) << shader->GetName();
    }
    Shader::ReloadAllToGfxDevice();
    // The error shader was parsed again first; the others after it (the
    // unusable one onto the new default, which it does not free when parsed).
    ASSERT_NE(nullptr, Shader::GetDefaultRizuzevShader());
    EXPECT_EQ(Shader::GetDefault()->GetRizuzevShader(), Shader::GetDefaultRizuzevShader());
    EXPECT_TRUE(fine->IsSupported());
    EXPECT_FALSE(fine->GetNeedsParsing());
    // The unusable shader is parsed again, fails again and lands on the newly built default.
    EXPECT_EQ(Shader::GetDefaultRizuzevShader(), unusable->GetRizuzevShader());
    // A new text replaces it without touching the shared one.
    EXPECT_TRUE(unusable->SetScript(ShaderText("Test/Mended", "SubShader { " + PassText() + " }")));
    // The unusable shader pointed at the default until its new text was set. Reading the default's
    // subshader count checks that the change of text did not free it.
    ASSERT_NE(nullptr, Shader::GetDefaultRizuzevShader());
    EXPECT_EQ(1, Shader::GetDefaultRizuzevShader()->GetSubShaderCount());
}

// Messages name the last shader parsed: once the shaders are cleaned up, none
// that is gone is named.
TEST_F(ShaderAsset, CleaningUpTheShadersForgetsTheLastParsedShader)
{
    // The name must be set first, or the empty string after the clean-up would prove nothing.
    ASSERT_NE(nullptr, Make(ShaderText("CleanUp/Named", "SubShader { " + PassText() + " }")));
    EXPECT_EQ("CleanUp/Named", g_LastParsedShaderName);
    // The fixture's tear-down calls this a second time, so it has to work again after the shaders
    // were already cleaned up.
    CleanupShaders();
    EXPECT_EQ("", g_LastParsedShaderName);
}

TEST_F(ShaderAsset, TrimmedShadersChooseTheirSubShaderAgain)
{
    // The chosen subshader subtracts when blending; the device then turns out
    // not to (its capabilities changed, as after a device switch).
    gGraphicsCaps.hasBlendSub = true;
    // The subshader that blends by subtraction is second and has the lower LOD. It is therefore
    // chosen only when a limit rules out the first.
    Shader* shader = Make(ShaderText("Test/Trimmed", "SubShader { LOD 300 " + PassText() + " } SubShader { LOD 200 " + PassText("BlendOp Sub") + " }"));
    Shader* alone = Make(ShaderText("Test/Alone", "SubShader { " + PassText("BlendOp Sub") + " }"));
    // 250 lies between the two LODs, so 300 is ruled out and index 1 becomes the active choice.
    Shader::SetGlobalMaximumShaderLOD(250);
    ASSERT_EQ(2, shader->GetRizuzevShader()->GetSubShaderCount());
    ASSERT_EQ(1, shader->GetActiveSubShaderIndex());
    ASSERT_TRUE(alone->IsSupported());
    // Changed only after both shaders were parsed as supported. The marks below are what make the
    // next handling call check their states against the new capabilities.
    gGraphicsCaps.hasBlendSub = false;
    Shader::MarkShaderStateNotSupported(shader);
    Shader::MarkShaderStateNotSupported(alone);
    LogCapture quiet;
    Shader::HandleShadersWithErrors();
    // The choice is made again: index 1 is past the end of the shortened list.
    ASSERT_EQ(1, shader->GetRizuzevShader()->GetSubShaderCount());
    // What is left is the subshader with LOD 300. It is above the limit of 250, yet the index is 0
    // and the shader still counts as supported.
    EXPECT_EQ(0, shader->GetActiveSubShaderIndex());
    // Each render path keeps a subshader index of its own. None of them may still point at the
    // removed second entry, so every slot must be below 1.
    for (int slot = 0; slot < Rizuzev::kRenderPathSlotCount; ++slot)
        EXPECT_LT(shader->GetRizuzevShader()->GetRenderPathSubShader(slot), 1) << slot;
    EXPECT_TRUE(shader->IsSupported());
    // Trimmed to nothing: the error shader.
    EXPECT_EQ(Shader::GetDefaultRizuzevShader(), alone->GetRizuzevShader());
}
