// A pass's render state applied on both GL devices and a triangle drawn into an
// off-screen target: the variant follows the enabled keywords and reads its
// values from the sheet, device states come from the state's values (also for a
// key never built), a state reading an undeclared global keeps a bounded set of
// device states, and a state whose variants all fail draws with the error
// shader's programs after ten retries. Last, a shader text with variants for
// both renderers is parsed and built, its GLSL checked by glslangValidator, and
// its pass drawn with each keyword set.
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "Runtime/Audio/Video/MovieTexture.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/GraphicsDevice/Helpers/GraphicsHelper.h"
#include "Runtime/GraphicsDevice/Properties/PropertyNamesSet.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"
#include "Runtime/Shading/GpuProgramVariants.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Language/ParserRecords.h"
#include "Runtime/Shading/Language/ShaderErrors.h"
#include "Runtime/Shading/ShaderBuilder.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderState.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Runtime/OpenGL/Legacy/GLIncludes.h"
#include "Tools/MovieEncoder/MovieOracle.h"
#include "Tests/Shading/Asset/ShaderAssetTestSupport.h"
#include "Tests/Shading/GL/ShaderGLTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"

using namespace shadergl;
using Rizuzev::FloatVal;

namespace
{
    Rizuzev::FastPropertyName ApplyName(const char* text)
    {
        Rizuzev::FastPropertyName name;
        name.Init(text);
        return name;
    }

    // What the error shader host of these tests saw and hand out.
    Rizuzev::ShaderState* s_ErrorState = nullptr;
    int s_NotSupportedReports = 0;
    int s_ErrorReports = 0;

    class CountingErrorShaderHost : public Rizuzev::IErrorShaderHost
    {
    public:
        Rizuzev::ShaderState* GetErrorShaderState() override { return s_ErrorState; }
        void MarkShaderStateNotSupported(const Shader*) override { ++s_NotSupportedReports; }
        void MarkShaderHasErrors(const Shader*) override { ++s_ErrorReports; }
    };
    CountingErrorShaderHost s_CountingHost;

    class ShaderStateGL : public TargetDeviceTest
    {
    protected:
        void SetUp() override
        {
            TargetDeviceTest::SetUp();
            if (HasFatalFailure())
                return;
            s_ErrorState = nullptr;
            s_NotSupportedReports = s_ErrorReports = 0;
            m_InstalledHost = Rizuzev::GetErrorShaderHost();
            Rizuzev::SetErrorShaderHost(&s_CountingHost);
        }

        void TearDown() override
        {
            Rizuzev::SetErrorShaderHost(m_InstalledHost);
            m_States.clear();
            if (GetGfxDevice())
                SubProgramsOff();
            TargetDeviceTest::TearDown();
        }

        void SubProgramsOff()
        {
            Rizuzev::SubProgram* none[kShaderTypeCount] = {};
            GraphicsHelper::SetShaders(*GetGfxDevice(), none, &m_Sheet, m_Context);
        }

        // A state whose vertex slot holds a program with the given variants; the
        // key-0 device states are built from the sheet, as the builder does.
        Rizuzev::ShaderState& MakeState(const std::vector<std::pair<ShaderKeywordSet, std::string>>& variants)
        {
            m_States.emplace_back(new Rizuzev::ShaderState());
            Rizuzev::ShaderState& state = *m_States.back();
            // What a pass without state statements gets from the builder: opaque,
            // all channels, depth test less-equal with writes, back faces culled.
            state.m_Blend.srcBlend = state.m_Blend.srcBlendAlpha = FloatVal(1.0f);
            state.m_Blend.colMask = FloatVal(15.0f);
            state.m_Depth.depthWrite = FloatVal(1.0f);
            state.m_Depth.depthFunc = FloatVal(4.0f);
            state.m_Raster.cullMode = FloatVal(2.0f);
            Rizuzev::Program* program = VEZOD_NEW(Rizuzev::Program, kMemShader)(static_cast<int>(variants.size()), kShaderVertex);
            for (const auto& variant : variants)
            {
                Rizuzev::SubProgram* sub = VEZOD_NEW(Rizuzev::SubProgram, kMemShader)(variant.second, &m_Names);
                sub->SetKeywords(variant.first);
                program->AddSubProgram(sub);
            }
            state.SetProgram(kShaderVertex, program, nullptr);
            program->Release();
            return state;
        }

        Pixel Draw(Rizuzev::ShaderState& state, uint32_t key)
        {
            return DrawWith([&]() { return state.ApplyShaderState(key, &m_Sheet, m_Context, nullptr, nullptr); });
        }

        PropertyNamesSet m_Names;
        Rizuzev::PropertySheet m_Sheet{kMemShader};
        Rizuzev::ShaderPassContext m_Context;
        std::vector<std::unique_ptr<Rizuzev::ShaderState>> m_States;
        // The shader assets' host, put back after each test.
        Rizuzev::IErrorShaderHost* m_InstalledHost = nullptr;
    };
}

TEST_P(ShaderStateGL, TheVariantFollowsTheKeywordsAndReadsTheSheet)
{
    Rizuzev::ShaderState& state = MakeState({
        {Keywords({}), Program("_Color.rgb, 1.0", false, "uniform vec4 _Color;\n")},
        {Keywords({keywords::kLightmapOn}), Program("0.0, 1.0, 0.0, 1.0")},
    });
    state.BuildDeviceStates(0, &m_Sheet, m_Context);
    m_Sheet.SetVector(ApplyName("_Color"), Vector4f(1.0f, 0.0f, 1.0f, 1.0f));

    EXPECT_EQ((Pixel{255, 0, 255, 255}), Draw(state, 0));
    m_Context.GetKeywords().Enable(keywords::kLightmapOn);
    EXPECT_EQ((Pixel{0, 255, 0, 255}), Draw(state, 0));
    m_Context.GetKeywords().Disable(keywords::kLightmapOn);
    m_Sheet.SetVector(ApplyName("_Color"), Vector4f(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ((Pixel{0, 0, 255, 255}), Draw(state, 0));
    EXPECT_EQ(0, s_ErrorReports + s_NotSupportedReports);
}

// A program whose values pass 1 KB (65 vectors) gets them from a heap block
// instead of the stack; what it draws is still the sheet's, from the first draw
// and after the sheet changes.
TEST_P(ShaderStateGL, AProgramWithMoreThanAKilobyteOfValuesReadsTheSheet)
{
    const int count = 65;
    std::string declarations, sum = "vec4(0.0)";
    for (int i = 0; i < count; ++i)
    {
        declarations += "uniform vec4 _Many" + std::to_string(i) + ";\n";
        sum += " + _Many" + std::to_string(i);
    }
    const std::string colour = "(" + sum + ").rgb, 1.0";
    Rizuzev::ShaderState& state = MakeState({{Keywords({}), Program(colour.c_str(), false, declarations.c_str())}});
    state.BuildDeviceStates(0, &m_Sheet, m_Context);
    for (int i = 0; i < count; ++i)
        m_Sheet.SetVector(ApplyName(("_Many" + std::to_string(i)).c_str()), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    // Only the first and the last count: a block cut short or handed to the
    // wrong stage loses one of them.
    m_Sheet.SetVector(ApplyName("_Many0"), Vector4f(1.0f, 0.0f, 0.0f, 0.0f));
    m_Sheet.SetVector(ApplyName("_Many64"), Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_EQ((Pixel{255, 0, 255, 255}), Draw(state, 0));
    m_Sheet.SetVector(ApplyName("_Many64"), Vector4f(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ((Pixel{255, 255, 0, 255}), Draw(state, 0));
    EXPECT_EQ(0, s_ErrorReports + s_NotSupportedReports);
}

TEST_P(ShaderStateGL, AKeyWithoutStatesGetsItsOwnNotKeyZeros)
{
    Rizuzev::ShaderState& state = MakeState({{Keywords({}), Program("1.0, 0.0, 0.0, 1.0")}});
    const Rizuzev::FastPropertyName mask = ApplyName("_StateMask");
    state.m_Blend.colMask = FloatVal(15.0f, mask);
    Rizuzev::PropertySheet defaults(kMemShader);
    defaults.SetFloat(mask, 15.0f);
    dynamic_array<int> shaderList(kMemTempAlloc);
    state.FindPropsAffectingStateBlocks(&defaults, shaderList);
    ASSERT_FALSE(state.HasUndeclaredStateProperties());

    m_Sheet.SetFloat(mask, 15.0f);
    state.BuildDeviceStates(0, &m_Sheet, m_Context);
    EXPECT_EQ((Pixel{255, 0, 0, 255}), Draw(state, 0));
    // A material whose mask is 0 comes with its own key: nothing is written.
    m_Sheet.SetFloat(mask, 0.0f);
    EXPECT_EQ((Pixel{0, 0, 0, 0}), Draw(state, 7));
    ASSERT_EQ(2u, state.GetDeviceStates().size());
    EXPECT_EQ(0u, state.GetDeviceStates()[1].blendDesc.renderTargetWriteMask);
    // Known keys are looked up, not rebuilt from the sheet.
    EXPECT_EQ((Pixel{255, 0, 0, 255}), Draw(state, 0));
    EXPECT_EQ(2u, state.GetDeviceStates().size());
}

TEST_P(ShaderStateGL, AnAnimatedUndeclaredGlobalKeepsABoundedSetOfStates)
{
    Rizuzev::ShaderState& state = MakeState({{Keywords({}), Program("1.0, 0.0, 0.0, 1.0")}});
    const Rizuzev::FastPropertyName mask = ApplyName("_GlobalStateMask");
    state.m_Blend.colMask = FloatVal(15.0f, mask);
    Rizuzev::PropertySheet defaults(kMemShader);
    dynamic_array<int> shaderList(kMemTempAlloc);
    state.FindPropsAffectingStateBlocks(&defaults, shaderList);
    ASSERT_TRUE(state.HasUndeclaredStateProperties());
    state.BuildDeviceStates(0, &m_Sheet, m_Context);

    // The global value moves every frame: 0, 0.25 ... 15.75. Masks 0 to 15 are
    // the only distinct results.
    for (int frame = 0; frame < 64; ++frame)
    {
        m_Context.GetProperties().SetFloat(mask, frame * 0.25f);
        Draw(state, 0);
    }
    EXPECT_LE(state.GetDeviceStates().size(), 17u);
    m_Context.GetProperties().SetFloat(mask, 15.0f);
    EXPECT_EQ((Pixel{255, 0, 0, 255}), Draw(state, 0));
    m_Context.GetProperties().SetFloat(mask, 2.0f);   // neither red nor alpha
    EXPECT_EQ((Pixel{0, 0, 0, 0}), Draw(state, 0));
}

TEST_P(ShaderStateGL, VariantsThatAllFailDrawWithTheErrorShaderAfterTenRetries)
{
    Rizuzev::ShaderState& error = MakeState({{Keywords({}), Program("1.0, 0.0, 1.0, 1.0")}});
    error.BuildDeviceStates(0, &m_Sheet, m_Context);
    s_ErrorState = &error;

    // Twelve variants that do not compile; each retry excludes the best one.
    std::vector<std::pair<ShaderKeywordSet, std::string>> variants;
    for (int i = 0; i < 12; ++i)
        variants.push_back({Keywords({40 + i}), Program("0.0, 1.0, 0.0, 1.0", true)});
    Rizuzev::ShaderState& broken = MakeState(variants);
    broken.BuildDeviceStates(0, &m_Sheet, m_Context);
    ASSERT_FALSE(broken.IsNotSupported());
    m_Context.GetKeywords().Enable(40);
    Pixel drawn;
    {
        LogCapture quiet;
        drawn = Draw(broken, 0);
    }
    EXPECT_EQ((Pixel{255, 0, 255, 255}), drawn);
    EXPECT_EQ(1, s_NotSupportedReports);
    EXPECT_EQ(0, s_ErrorReports);
    // Ten variants were dropped from the pass for good; two remain untried.
    EXPECT_EQ(2, broken.GetProgram(kShaderVertex)->GetSubProgramCount());

    // Without an error shader nothing is bound and nothing is drawn.
    s_ErrorState = nullptr;
    Rizuzev::ShaderState& alone = MakeState({{Keywords({}), Program("0.0, 1.0, 0.0, 1.0", true)}});
    alone.BuildDeviceStates(0, &m_Sheet, m_Context);
    {
        LogCapture quiet;
        EXPECT_EQ((Pixel{0, 0, 0, 0}), Draw(alone, 0));
    }
    EXPECT_TRUE(alone.IsNotSupported());
    EXPECT_EQ(2, s_NotSupportedReports);
}

INSTANTIATE_TEST_SUITE_P(BothDevices, ShaderStateGL, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), RendererName);

namespace
{
    // The stage texts of a program text (its marker line dropped, the stage
    // define after the #version line) through glslangValidator; its output when
    // either stage fails, else empty.
    std::string ValidateWithGlslang(const std::string& programText)
    {
        std::string text = programText.substr(programText.find('\n') + 1);
        size_t at = 0;
        if (text.compare(0, 8, "#version") == 0)
            at = text.find('\n') + 1;
        TemporaryFolder folder("shader-fixture-glsl");
        std::string vertex = text, fragment = text;
        vertex.insert(at, "#define VERTEX\n");
        fragment.insert(at, "#define FRAGMENT\n");
        std::ofstream(folder.Path("stage.vert")) << vertex;
        std::ofstream(folder.Path("stage.frag")) << fragment;
        std::string output;
        for (const char* stage : {"stage.vert", "stage.frag"})
        {
            const std::string command = "glslangValidator " + folder.Path(stage) + " 2>&1";
            FILE* pipe = popen(command.c_str(), "r");
            if (!pipe)
                return "glslangValidator could not be run";
            std::string lines;
            char line[512];
            while (fgets(line, sizeof(line), pipe))
                lines += line;
            if (pclose(pipe) != 0)
                output += lines.empty() ? std::string("glslangValidator (glslang-tools) failed on ") + stage : lines;
        }
        return output;
    }

    // Sub-programs for the two GL renderers; the keyword variant differs in colour
    // and in the property it reads.
    const char* const kTwoVariantShader = R"(Shader "Test/TwoVariants" {
Properties { _Color ("Colour", Color) = (1, 0, 1, 1) _Mask ("Mask", Float) = 15 }
SubShader {
    Tags { "Queue" = "Transparent+1" }
    Pass {
        Name "BASE"
        ColorMask [_Mask]
        Program "vp" {
            SubProgram "opengl " {
                Vector 0 [_Color]
                "!!GLSL
#version 120
#ifdef VERTEX
void main() { gl_Position = gl_Vertex; }
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
void main() { gl_FragColor = _Color; }
#endif
"
            }
            SubProgram "opengl " {
                Keywords { "LIGHTMAP_ON" }
                "!!GLSL
#version 120
#ifdef VERTEX
void main() { gl_Position = gl_Vertex; }
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }
#endif
"
            }
            SubProgram "glcore " {
                Vector 0 [_Color]
                "!!GL4x
#version 410
#ifdef VERTEX
in vec4 in_POSITION0;
void main() { gl_Position = in_POSITION0; }
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
out vec4 color;
void main() { color = _Color; }
#endif
"
            }
            SubProgram "glcore " {
                Keywords { "LIGHTMAP_ON" }
                "!!GL4x
#version 410
#ifdef VERTEX
in vec4 in_POSITION0;
void main() { gl_Position = in_POSITION0; }
#endif
#ifdef FRAGMENT
out vec4 color;
void main() { color = vec4(0.0, 1.0, 0.0, 1.0); }
#endif
"
            }
        }
        Program "fp" {
            SubProgram "opengl " { "!!GLSL" }
            SubProgram "glcore " { "!!GL4x" }
        }
    }
}
Fallback Off
})";
}

TEST_P(ShaderStateGL, AParsedShaderDrawsEachKeywordVariant)
{
    ShaderErrors errors;
    Rizuzev::IntShader* shader = nullptr;
    Rizuzev::ParserShader* parsed = nullptr;
    {
        LogCapture log;
        shader = ParseShader(kTwoVariantShader, strlen(kTwoVariantShader), &parsed, errors, static_cast<GfxDeviceRenderer>(m_Renderer), nullptr);
        for (const std::string& line : log.Errors())
            ADD_FAILURE() << line;
    }
    for (const ShaderErrors::ShaderError& error : errors.GetErrors())
        ADD_FAILURE() << error.line << ": " << error.message;
    ASSERT_NE(nullptr, parsed);
    // The texts this renderer took, checked apart from the driver.
    const auto& parsedPass = static_cast<const Rizuzev::ParserPass&>(*parsed->m_SubShaders[0]->m_Passes[0]);
    ASSERT_EQ(2u, parsedPass.programs[kShaderVertex]->m_SubPrograms.size());
    for (const auto& sub : parsedPass.programs[kShaderVertex]->m_SubPrograms)
        EXPECT_EQ("", ValidateWithGlslang(sub->programText));
    VEZOD_DELETE(parsed, kMemShader);
    ASSERT_NE(nullptr, shader);
    shader->PostLoad();
    EXPECT_EQ(3001, shader->GetRenderQueue());
    ASSERT_EQ(1, shader->GetSubShaderCount());
    ASSERT_EQ(1, shader->GetActiveSubShader().GetPassCount());
    Rizuzev::Pass& pass = *shader->GetActiveSubShader().GetPass(0);
    EXPECT_EQ("BASE", pass.GetName());
    ASSERT_EQ(1u, shader->GetStateBlockProperties().size());

    // The material's sheet is a copy of the defaults: magenta, every channel.
    Rizuzev::PropertySheet* material = shader->CreatePropertySheet(kMemShader);
    const uint32_t key = Rizuzev::ComputeStateBlockValuesHash(shader->GetStateBlockProperties(), material, m_Context);
    shader->CreateStateBlocksForKey(key, material, m_Context);
    auto drawPass = [&]() { return DrawWith([&]() { return pass.ApplyPass(key, material, m_Context, nullptr, 0); }); };
    EXPECT_EQ((Pixel{255, 0, 255, 255}), drawPass());
    m_Context.GetKeywords().Enable(keywords::kLightmapOn);
    EXPECT_EQ((Pixel{0, 255, 0, 255}), drawPass());
    m_Context.GetKeywords().Disable(keywords::kLightmapOn);
    SubProgramsOff();
    material->Release();
    VEZOD_DELETE(shader, kMemShader);
}

namespace
{
    // Shader assets on the GL devices, with the error and clear shaders loaded
    // from a built-in resources file the data-folder builder wrote.
    class ShaderAssetGL : public ShaderStateGL
    {
    protected:
        void SetUp() override
        {
            ShaderStateGL::SetUp();
            if (HasFatalFailure())
                return;
            Rizuzev::SetErrorShaderHost(m_InstalledHost);
            // The built-in shaders place vertices by the model-view-projection
            // matrix: identity keeps the triangle over the target.
            GfxDevice& device = *GetGfxDevice();
            Matrix4x4f identity;
            identity.SetIdentity();
            device.SetProjectionMatrix(identity);
            device.SetViewMatrix(identity);
            device.SetWorldMatrix(identity);
            m_Files.SetUp();
            Shader::LoadDefaultShaders();
            ASSERT_NE(nullptr, Shader::GetDefaultRizuzevShader());
        }
        void TearDown() override
        {
            Shader::SetGlobalMaximumShaderLOD(INT_MAX);
            m_Files.TearDown();
            ShaderStateGL::TearDown();
        }

        // Pass `pass` of the active subshader in the shader's default values.
        Pixel DrawShaderPass(Shader& shader, int pass)
        {
            Rizuzev::IntShader* runtime = shader.GetRizuzevShader();
            if (!runtime)
                return Pixel{-1, -1, -1, -1};
            Rizuzev::PropertySheet* sheet = shader.CreatePropertySheet();
            const uint32_t key = Rizuzev::ComputeStateBlockValuesHash(runtime->GetStateBlockProperties(), sheet, m_Context);
            runtime->CreateStateBlocksForKey(key, sheet, m_Context);
            const Pixel drawn =
                DrawWith([&]() { return runtime->GetActiveSubShader().GetPass(pass)->ApplyPass(key, sheet, m_Context, &shader, pass); });
            sheet->Release();
            return drawn;
        }

        // A vertex program block with one variant per renderer writing the colour.
        std::string BothRenderers(const char* colour, const char* keywords = "", bool broken = false, const char* declarations = "",
                                  const char* parameters = "") const
        {
            std::string text;
            for (int32_t renderer : {kGfxRendererOpenGL, kGfxRendererOpenGLCore})
                text += std::string("SubProgram \"") + (renderer == kGfxRendererOpenGL ? "opengl " : "glcore ") + "\" { " + keywords + " " +
                        parameters + " \"" + ColourProgram(renderer, colour, broken, declarations) + "\" }\n";
            return text;
        }
        std::string PassWith(const std::string& statements, const std::string& variants) const
        {
            return "Pass { " + statements + " Program \"vp\" { " + variants +
                   " } Program \"fp\" { SubProgram \"opengl \" { \"!!GLSL\" } SubProgram \"glcore \" { \"!!GL4x\" } } }";
        }

        shaderasset::Files m_Files;
    };
}

TEST_P(ShaderAssetGL, AShaderAssetDrawsItsVariantsItsUsePassAndItsFallback)
{
    Shader* base = m_Files.MakeShader("Shader \"Test/Base\" { SubShader { " + PassWith("Name \"BASE\"", BothRenderers("1.0, 0.0, 0.0, 1.0")) +
                                      " } SubShader { " + PassWith("Name \"SPARE\"", BothRenderers("0.0, 0.0, 1.0, 1.0")) + " } }");
    ASSERT_TRUE(base->IsSupported());
    const std::string variants = BothRenderers("_Color.rgb, 1.0", "", false, "uniform vec4 _Color;\n", "Vector 0 [_Color]") +
                                 BothRenderers("0.0, 1.0, 0.0, 1.0", "Keywords { \"LIGHTMAP_ON\" }");
    const std::string text = "Shader \"Test/Demo\" { Properties { _Color (\"Colour\", Color) = (1, 0, 1, 1) } SubShader { "
                             "Tags { \"Queue\" = \"Transparent+1\" } " +
                             PassWith("Name \"MAIN\"", variants) + " UsePass \"Test/Base/BASE\" } Fallback \"Test/Base\" }";
    Shader* demo = m_Files.MakeShader("");
    demo->SetShaderIsBaked(true);
    demo->GetDependencies().push_back(PPtr<Shader>(base));
    {
        LogCapture log;
        ASSERT_TRUE(demo->SetScript(text));
        for (const std::string& line : log.Errors())
            ADD_FAILURE() << line;
    }
    for (const ShaderErrors::ShaderError& error : demo->GetErrors().GetErrors())
        ADD_FAILURE() << error.line << ": " << error.message;
    Rizuzev::IntShader& runtime = *demo->GetRizuzevShader();
    EXPECT_EQ(3001, runtime.GetRenderQueue());
    // Its own subshader (its pass and the used one), then the fallback's two.
    ASSERT_EQ(3, runtime.GetSubShaderCount());
    ASSERT_EQ(2, runtime.GetSubShader(0).GetPassCount());
    EXPECT_EQ(base->GetRizuzevShader()->GetSubShader(0).GetPass(0), runtime.GetSubShader(0).GetPass(1)) << "the used pass is shared";
    EXPECT_EQ("SPARE", runtime.GetSubShader(2).GetPass(0)->GetName());
    EXPECT_EQ(1u, demo->GetDependencies().size()) << "a baked shader records nothing";

    EXPECT_EQ((Pixel{255, 0, 255, 255}), DrawShaderPass(*demo, 0));
    m_Context.GetKeywords().Enable(keywords::kLightmapOn);
    EXPECT_EQ((Pixel{0, 255, 0, 255}), DrawShaderPass(*demo, 0));
    m_Context.GetKeywords().Disable(keywords::kLightmapOn);
    EXPECT_EQ((Pixel{255, 0, 0, 255}), DrawShaderPass(*demo, 1));
    SubProgramsOff();
}

TEST_P(ShaderAssetGL, FailingProgramsDrawTheErrorShader)
{
    // Every variant fails: the first is compiled as the shader is built, so the
    // asset is on the error shader from the start.
    LogCapture quiet;
    Shader* broken = m_Files.MakeShader("Shader \"Test/Broken\" { SubShader { " + PassWith("", BothRenderers("0.0, 1.0, 0.0, 1.0", "", true)) + " } }");
    EXPECT_FALSE(broken->IsSupported());
    EXPECT_EQ(Shader::GetDefaultRizuzevShader(), broken->GetRizuzevShader());
    EXPECT_EQ((Pixel{255, 0, 255, 255}), DrawShaderPass(*broken, 0));

    // The first variant runs, twelve others fail when first drawn: the best
    // ten are tried, then the error shader is drawn and the shader reported.
    std::string variants = BothRenderers("0.0, 1.0, 0.0, 1.0", "Keywords { \"LIGHTMAP_ON\" }");
    for (int i = 0; i < 12; ++i)
    {
        const std::string keyword = "Keywords { \"FAILING_" + std::to_string(i) + "\" }";
        variants += BothRenderers("1.0, 0.0, 0.0, 1.0", keyword.c_str(), true);
        m_Context.GetKeywords().Enable(keywords::Create(("FAILING_" + std::to_string(i)).c_str()));
    }
    Shader* failing = m_Files.MakeShader("Shader \"Test/Failing\" { SubShader { " + PassWith("", variants) + " } }");
    ASSERT_TRUE(failing->IsSupported());
    Rizuzev::IntShader* runtime = failing->GetRizuzevShader();
    Rizuzev::Program& program = *runtime->GetSubShader(0).GetPass(0)->GetState().GetProgram(kShaderVertex);
    ASSERT_EQ(13, program.GetSubProgramCount());
    EXPECT_EQ((Pixel{255, 0, 255, 255}), DrawShaderPass(*failing, 0));
    EXPECT_EQ(3, program.GetSubProgramCount()) << "ten variants dropped";
    // The frame's handling keeps it (its pass still runs) and chooses again;
    // the next draw tries the last two and then draws the variant that runs.
    Shader::HandleShadersWithErrors();
    EXPECT_EQ(runtime, failing->GetRizuzevShader());
    EXPECT_EQ((Pixel{0, 255, 0, 255}), DrawShaderPass(*failing, 0));
    EXPECT_EQ(1, program.GetSubProgramCount());
    SubProgramsOff();
}

TEST_P(ShaderAssetGL, TheClearShaderClearsByDrawing)
{
    // The built-in texts' programs for this renderer, checked apart from the driver.
    for (const char* name : {"Internal-ErrorShader.shader", "Internal-Clear.shader"})
    {
        const std::string text = shaderasset::BuiltinShaderText(name);
        ShaderErrors errors;
        Rizuzev::ParserShader* parsed = nullptr;
        Rizuzev::IntShader* runtime = ParseShader(text.c_str(), text.size(), &parsed, errors, static_cast<GfxDeviceRenderer>(m_Renderer), nullptr);
        ASSERT_NE(nullptr, parsed) << name;
        EXPECT_NE(nullptr, runtime) << name;
        int checked = 0;
        for (const auto& subShader : parsed->m_SubShaders)
            for (const auto& pass : subShader->m_Passes)
                for (const auto& sub : static_cast<const Rizuzev::ParserPass&>(*pass).programs[kShaderVertex]->m_SubPrograms)
                {
                    EXPECT_EQ("", ValidateWithGlslang(sub->programText)) << name;
                    ++checked;
                }
        EXPECT_GT(checked, 0) << name;
        VEZOD_DELETE(parsed, kMemShader);
        VEZOD_DELETE(runtime, kMemShader);
    }
    GfxDevice& device = *GetGfxDevice();
    device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    SetScreenClearShaderQuery(nullptr);
    LoadDefaultShadersAndScreenClear();
    GraphicsHelper::ClearByDrawingQuad(kGfxClearColor, ColorRGBAf(0.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0, m_Context);
    EXPECT_EQ((Pixel{0, 255, 255, 255}), ReadCentre());
    SetScreenClearShaderQuery(nullptr);
    SubProgramsOff();
}

INSTANTIATE_TEST_SUITE_P(BothDevices, ShaderAssetGL, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), RendererName);

TEST_P(ShaderAssetGL, TheDemosShadersLoadFromItsDataFiles)
{
    // The demo's shaders and its floor's material, from its main data file as
    // the resource catalogue finds them.
    PersistentManager& manager = GetPersistentManager();
    const std::string mainData = std::string(VEZOD_DEMO_DATA_DIR) + "/mainData";
    Shader* unlit = dynamic_cast<Shader*>(ReadObjectFromPersistentManager(manager.GetInstanceIDFromPathAndFileID(mainData, 270000)));
    ASSERT_NE(nullptr, unlit);
    EXPECT_STREQ("Demo/Unlit", unlit->GetName());
    ASSERT_TRUE(unlit->IsSupported());
    EXPECT_EQ((Pixel{51, 153, 255, 255}), DrawShaderPass(*unlit, 0));
    // The built-in shaders of the demo's resources file, under their identifiers.
    const std::string resources = std::string(VEZOD_DEMO_DATA_DIR) + "/../vezod default resources";
    struct Case
    {
        int64_t local;
        const char* name;
        int passes;
    };
    for (const Case& c : {Case{17, "Hidden/InternalErrorShader", 1}, Case{62, "Hidden/Camera-DepthNormalTexture", 1},
                         Case{68, "Hidden/Internal-Clear", 8}})
    {
        Shader* shader = dynamic_cast<Shader*>(ReadObjectFromPersistentManager(manager.GetInstanceIDFromPathAndFileID(resources, c.local)));
        ASSERT_NE(nullptr, shader) << c.name;
        EXPECT_STREQ(c.name, shader->GetName());
        ASSERT_TRUE(shader->IsSupported()) << c.name;
        EXPECT_EQ(c.passes, shader->GetRizuzevShader()->GetActiveSubShader().GetPassCount()) << c.name;
        DestroySingleObject(shader);
    }
    // The floor's material: the checker tiled four times under a warm tint,
    // drawn through its textured shader (the centre samples (2.25, 2.25)).
    Object* floor = ReadObjectFromPersistentManager(manager.GetInstanceIDFromPathAndFileID(mainData, 280000));
    ASSERT_NE(nullptr, floor);
    ASSERT_TRUE(floor->IsDerivedFrom(kMaterialClassID));
    Vezod::Material& material = static_cast<Vezod::Material&>(*floor);
    EXPECT_STREQ("Demo/Textured", material.GetShader()->GetName());
    ASSERT_TRUE(material.GetShader()->IsSupported());
    Rizuzev::FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    Texture* checker = material.GetTexture(mainTex);
    ASSERT_NE(nullptr, checker);
    ASSERT_TRUE(checker->IsDerivedFrom(kTexture2DClassID));
    EXPECT_EQ(Vector2f(4, 4), material.GetTextureScale(mainTex));
    // A quarter of the way into the texture: the bilinear sample lies on the
    // corner of texels 3 and 4 both ways, so it is their mean.
    const Texture2D& texture = static_cast<Texture2D&>(*checker);
    ASSERT_EQ(16, texture.GetDataWidth());
    const ColorRGBAf texel = (texture.GetPixel(0, 3, 3) + texture.GetPixel(0, 4, 3) + texture.GetPixel(0, 3, 4) + texture.GetPixel(0, 4, 4)) * 0.25f;
    const ColorRGBAf expected = texel * ColorRGBAf(1.0f, 0.9f, 0.8f, 1.0f);
    const Pixel drawn = DrawWith([&]() { return material.SetPassSlow(0, m_Context, 0, true); });
    EXPECT_NEAR(expected.r * 255.0f, drawn.r, 2.0f) << drawn;
    EXPECT_NEAR(expected.g * 255.0f, drawn.g, 2.0f) << drawn;
    EXPECT_NEAR(expected.b * 255.0f, drawn.b, 2.0f) << drawn;
    SubProgramsOff();
    // What the material loaded goes with it: the next device uploads its own.
    Object* textured = material.GetShader();
    DestroySingleObject(floor);
    DestroySingleObject(checker);
    DestroySingleObject(textured);
    DestroySingleObject(unlit);
}

TEST_P(ShaderAssetGL, TheDemosScreenShowsAPictureOfItsBarsMovie)
{
    // The screen's material from the demo's main data file: its main texture is
    // the bars movie, which plays onto the device texture; the texels read back
    // hold the movie's first picture as the codec's own decoder gives it, and
    // the material draws them through the textured shader.
    PersistentManager& manager = GetPersistentManager();
    const std::string mainData = std::string(VEZOD_DEMO_DATA_DIR) + "/mainData";
    // Materials are numbered from 280000 in the order described.
    Object* object = nullptr;
    for (int64_t local = 280000; local < 281000 && object == nullptr; ++local)
    {
        Object* found = ReadObjectFromPersistentManager(manager.GetInstanceIDFromPathAndFileID(mainData, local));
        if (found == nullptr)
            break;
        if (std::string(found->GetName()) == "Screen")
            object = found;
        else
            DestroySingleObject(found);
    }
    ASSERT_NE(nullptr, object);
    ASSERT_TRUE(object->IsDerivedFrom(kMaterialClassID));
    Vezod::Material& material = static_cast<Vezod::Material&>(*object);
    Rizuzev::FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    Texture* texture = material.GetTexture(mainTex);
    ASSERT_NE(nullptr, texture);
    ASSERT_TRUE(texture->IsDerivedFrom(kMovieTextureClassID));
    MovieTexture& movie = static_cast<MovieTexture&>(*texture);
    EXPECT_STREQ("Bars", movie.GetName());
    ASSERT_TRUE(movie.IsLoaded());
    const std::vector<OracleFrame> pictures = DecodeMovieFrames(movie.GetMovieData());
    ASSERT_EQ(20u, pictures.size());
    movie.Play();
    // The first picture is due a tenth of a second after the start (real time).
    bool shown = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!shown && std::chrono::steady_clock::now() < deadline)
    {
        BaseVideoTexture::UpdateVideoTextures();
        shown = movie.DidUpdateThisFrame();
    }
    ASSERT_TRUE(shown);
    movie.Pause();
    const int width = movie.GetDataWidth(), height = movie.GetDataHeight();
    ASSERT_EQ(64, width);
    ASSERT_EQ(48, height);
    GetGfxDevice()->FinishRendering();
    std::vector<uint8_t> texels(size_t(width) * height * 4, 0);
    glBindTexture(GL_TEXTURE_2D, GLuint(movie.GetNativeTextureID()));
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    ASSERT_EQ(GLenum(GL_NO_ERROR), glGetError());
    // Rows bottom-up on the device, top-down in the reference.
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(texels[(size_t(height - 1 - y) * width + x) * 4 + c]) -
                                                 int(pictures[0].rgb[(size_t(y) * width + x) * 3 + c])));
    EXPECT_LE(worst, 2);
    // The centre of the target samples (0.5625, 0.5625): the corner of texels
    // 35 and 36 across and 26 and 27 up, so their mean.
    auto texel = [&](int x, int y, int c) { return double(texels[(size_t(y) * width + x) * 4 + c]); };
    const Pixel drawn = DrawWith([&]() { return material.SetPassSlow(0, m_Context, 0, true); });
    const uint8_t channels[3] = {uint8_t(drawn.r), uint8_t(drawn.g), uint8_t(drawn.b)};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR((texel(35, 26, c) + texel(36, 26, c) + texel(35, 27, c) + texel(36, 27, c)) / 4.0, channels[c], 2.0) << drawn;
    SubProgramsOff();
    Object* textured = material.GetShader();
    AudioClip* clip = movie.GetMovieAudioClip();
    DestroySingleObject(object);
    DestroySingleObject(texture);
    DestroySingleObject(textured);
    if (clip != nullptr)
        DestroySingleObject(reinterpret_cast<Object*>(clip));
}
