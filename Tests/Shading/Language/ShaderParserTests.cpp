// Driving a parse: the root state, the byte-order mark, the platform check of
// named sub-programs, texts too large for the scanner, and parses from several
// threads at once, which the parse lock serialises.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Tests/Shading/Language/ParserTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/RizuzevDump/RizuzevDump.h"
#include "Tools/RizuzevDump/SampleShaderText.h"

using namespace Rizuzev;

namespace
{
    // A valid text that touches properties, tags, LOD, pass state, a program with a keyword and a
    // parameter, a texture combiner and the fallback. The tests below expect it to parse without a
    // message and look for its name in the dump, so a change here must keep both true.
    const char* const kParserTestShader = R"(Shader "Threads/One" {
Properties { _Color ("c", Color) = (1, 1, 1, 1) }
SubShader { Tags { "Queue"="Transparent" } LOD 100
  Pass { Name "main" Blend SrcAlpha OneMinusSrcAlpha ZWrite Off
    Program "vp" { SubProgram "opengl " { Keywords { "SPOT" } Vector 0 [_Color] "!!GLSL" } }
    SetTexture [_MainTex] { Combine Texture * Primary }
  }
}
Fallback "Other"
})";

    // Reduces a parse to one string, with "no tree" for a null result. Two parses can then be
    // compared by their dumps, and a failed parse needs no null check in the caller.
    std::string DumpOf(const std::string& text, ShaderErrors& errors)
    {
        ParsedShaderPtr shader = ParseShaderText(text, errors);
        return shader ? DumpParsedShader(*shader) : std::string("no tree");
    }

    // A FloatVal can hold a number or refer to a property by name. Testing the name as well proves
    // that the default is a plain number and not one looked up at draw time.
    void ExpectFloat(const FloatVal& value, float expected, const char* what)
    {
        EXPECT_EQ(value.value, expected) << what;
        EXPECT_EQ(value.name.index, FastPropertyName::kInvalid) << what;
    }
}

// These are the values a pass has when its text sets nothing, so a changed default alters shaders
// that never mention the state. The comparisons are exact because the defaults are assigned, not
// calculated.
TEST(RizuzevShaderParser, RootState)
{
    ParserShaderState state;
    CreateDefaultShaderState(state);
    EXPECT_EQ(state.name, "");
    ExpectFloat(state.zTest, 4, "depth test");
    ExpectFloat(state.zWrite, 1, "depth write");
    EXPECT_EQ(state.alphaTest, 0);
    ExpectFloat(state.alphaTestReference, 0, "alpha reference");
    ExpectFloat(state.shininess, 0, "shininess");
    ExpectFloat(state.cull, 2, "cull");
    ExpectFloat(state.offsetFactor, 0, "offset factor");
    ExpectFloat(state.offsetUnits, 0, "offset units");
    EXPECT_FALSE(state.lighting);
    ExpectFloat(state.alphaToMask, 0, "alpha to mask");
    ExpectFloat(state.srcBlend, 1, "source");
    ExpectFloat(state.destBlend, 0, "destination");
    ExpectFloat(state.srcBlendAlpha, 1, "source alpha");
    ExpectFloat(state.destBlendAlpha, 0, "destination alpha");
    ExpectFloat(state.blendOp, 0, "blend op");
    ExpectFloat(state.blendOpAlpha, 0, "blend op alpha");
    ExpectFloat(state.colorMask, 15, "colour mask");
    // The fixed-function colour starts with alpha 1.1, unlike the material colours below, whose
    // alpha is 1.
    ExpectFloat(state.color.w, 1.1f, "fixed-function colour alpha");
    ExpectFloat(state.color.x, 0, "fixed-function colour red");
    // The four material colours share one default. Pointers are used so that the loop reads the
    // state's own members without copying them.
    for (const VectorVal* colour : {&state.matDiffuse, &state.matAmbient, &state.matSpecular, &state.matEmission})
    {
        ExpectFloat(colour->x, 0, "material red");
        ExpectFloat(colour->w, 1, "material alpha");
    }
    EXPECT_FALSE(state.separateSpecular);
    ExpectFloat(state.stencilRef, 0, "stencil reference");
    ExpectFloat(state.stencilReadMask, 255, "read mask");
    ExpectFloat(state.stencilWriteMask, 255, "write mask");
    // Front and back faces have their own comparison and operations beside the common ones, and
    // all of them must start out alike.
    for (const FloatVal* comparison : {&state.stencilComp, &state.stencilCompFront, &state.stencilCompBack})
        ExpectFloat(*comparison, 8, "stencil comparison");
    for (const FloatVal* operation : {&state.stencilOp, &state.stencilFailOp, &state.stencilZFailOp, &state.stencilOpFront,
                                      &state.stencilFailOpFront, &state.stencilZFailOpFront, &state.stencilOpBack, &state.stencilFailOpBack,
                                      &state.stencilZFailOpBack})
        ExpectFloat(*operation, 0, "stencil operation");
    // The fog values are the exception to ExpectFloat: they refer to properties by name, so the
    // names are tested instead of numbers.
    const struct
    {
        FastPropertyName name;
        const char* property;
    } fog[] = {{state.fogStart.name, "vezod_FogStart"}, {state.fogEnd.name, "vezod_FogEnd"}, {state.fogDensity.name, "vezod_FogDensity"},
               {state.fogColor.name, "vezod_FogColor"}};
    for (const auto& f : fog)
        EXPECT_STREQ(f.name.GetName(), f.property);
    // For the fog mode and the program ID the default is -1, not 0.
    EXPECT_EQ(state.fogMode, -1);
    EXPECT_EQ(state.gpuProgramID, -1);
    EXPECT_EQ(state.colorMaterial, 0);
    EXPECT_EQ(state.lod, 0);
    EXPECT_EQ(state.channels.m_BoundComponents, 0u);
    EXPECT_TRUE(state.tags.empty());
}

// The mark is the three UTF-8 bytes EF BB BF. A text with it must give the same tree as one
// without it, and no message.
TEST(RizuzevShaderParser, AByteOrderMarkIsSkipped)
{
    ShaderErrors plainErrors, markedErrors;
    const std::string plain = DumpOf(kParserTestShader, plainErrors);
    EXPECT_EQ(DumpOf(std::string("\xEF\xBB\xBF") + kParserTestShader, markedErrors), plain);
    EXPECT_TRUE(plainErrors.IsEmpty());
    EXPECT_TRUE(markedErrors.IsEmpty());
    // Guards against two equal failures: if both parses gave "no tree", the comparison above would
    // pass as well.
    EXPECT_NE(plain.find("Shader \"Threads/One\""), std::string::npos);
    // Only the whole mark; a part of it is a high byte, which ends the text.
    LogCapture log;
    ShaderErrors errors;
    EXPECT_EQ(DumpOf(std::string("\xEF\xBB") + kParserTestShader, errors), "no tree");
    EXPECT_EQ(DescribeMessages(errors), "error 1: Parse error: syntax error\n");
    // The failed parse also writes a log entry, in addition to the record in the error list.
    EXPECT_EQ(log.Entries().size(), 1u);
}

// The renderer decides which sub-program names are kept; a result of true means that the
// sub-program is skipped. For the GLES and core OpenGL renderers, the accepted names come from the
// tag table in the graphics caps.
TEST(RizuzevShaderParser, PlatformNamesOfSubPrograms)
{
    // The caps are global, so the GLES part is copied and put back at the end. The loop uses
    // EXPECT and not ASSERT, so a failing row cannot jump over the restoring line.
    const GraphicsCapsGLES saved = gGraphicsCaps.gles;
    // Two tags are in force, "glcore " and "gles ". That is why core OpenGL also keeps "gles " but
    // ignores "gles3 ".
    gGraphicsCaps.gles.programTagCount = 2;
    gGraphicsCaps.gles.programTags[0] = "glcore ";
    gGraphicsCaps.gles.programTags[1] = "gles ";
    // Names match exactly, with case and trailing space: "OpenGL" is ignored where "opengl " is
    // kept, and "glcore" without its space fails against the tag "glcore ". A null name is not
    // ignored, and the null renderer keeps even "anything".
    const struct
    {
        GfxDeviceRenderer renderer;
        const char* name;
        bool ignored;
    } cases[] = {
        {kGfxRendererOpenGL, nullptr, false}, {kGfxRendererOpenGL, "opengl ", false}, {kGfxRendererOpenGL, "OpenGL", true},
        {kGfxRendererOpenGL, "d3d9 ", true},  {kGfxRendererD3D9, "d3d9 ", false},     {kGfxRendererD3D11, "d3d11_9x ", false},
        {kGfxRendererPS3, "ps3", false},      {kGfxRendererXbox360, "xbox360", false}, {kGfxRendererPSVita, "psp2", false},
        {kGfxRendererPS4, "ps4 ", false},     {kGfxRendererXboxOne, "opengl", true},  {kGfxRendererOpenGLCore, "glcore ", false},
        {kGfxRendererOpenGLCore, "gles ", false}, {kGfxRendererOpenGLCore, "gles3 ", true}, {kGfxRendererOpenGLCore, "glcore", true},
        {kGfxRendererOpenGLES20, "gles ", false}, {kGfxRendererOpenGLES3x, "opengl ", true},
        {kGfxRendererNull, "anything", false}, {kGfxRendererMetal, "metal", false}, {kGfxRendererPSM, "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputeIgnoreCurrentSubProgram(c.renderer, c.name), c.ignored) << c.renderer << " " << (c.name ? c.name : "null");
    gGraphicsCaps.gles = saved;
}

TEST(RizuzevShaderParser, TextsTooLargeForTheScannerAreRefused)
{
    // The length is refused before the scanner reads the text.
    const char text[] = "Shader \"Big\" { }";
    ShaderErrors errors;
    // 0x80000000 is 2147483648, one more than a signed 32-bit int can hold. The array is far
    // shorter than that, so the parser must refuse on the number alone; reading up to the stated
    // length would run off its end.
    EXPECT_EQ(PreParseShader(text, 0x80000000ul, kGfxRendererOpenGL, errors), nullptr);
    EXPECT_EQ(DescribeMessages(errors), "error 1: Parse error: shader text too large\n");
    // The parse state is clean again afterwards.
    ShaderErrors again;
    // The same array is now parsed with its true length and gives a tree, so the refusal left
    // nothing behind that blocks the next parse.
    EXPECT_NE(DumpOf(text, again), "no tree");
}

// The threads run good and broken parses against each other. State leaking from one parse into
// another would show as a different dump, a stray message or a broken text that gets through.
TEST(RizuzevShaderParser, ParsesFromSeveralThreadsAreSerialised)
{
    ShaderErrors expectedErrors;
    // Made on this thread before the others start, so they have a fixed result to compare with and
    // only read it.
    const std::string expected = DumpOf(kParserTestShader, expectedErrors);
    ASSERT_NE(expected, "no tree");
    constexpr int kThreads = 4;
    constexpr int kParsesPerThread = 25;
    // One int for each thread. The threads write to different elements, so the counting needs no
    // lock.
    std::vector<int> matching(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // The thread number is captured by value because the loop goes on changing t while the
        // thread runs. The captured references stay valid because the threads are joined before
        // the test ends.
        threads.emplace_back([t, &expected, &matching] {
            // Every other parse fails on purpose, so failed parses interleave too.
            for (int i = 0; i < kParsesPerThread; ++i)
            {
                ShaderErrors errors;
                if (i % 2 == 1)
                {
                    // "Cull" without a value is a syntax error, so this parse must give no tree
                    // and at least one error.
                    ParsedShaderPtr broken = ParseShaderText("Shader \"Broken\" { SubShader { Pass { Cull } } }", errors);
                    matching[t] += !broken && errors.HasErrors();
                    continue;
                }
                // Counts 1 for a dump equal to the expected one with an empty message list. With
                // 25 parses, i = 0, 2, ... 24 makes 13 good ones and the odd values make 12 broken
                // ones.
                matching[t] += DumpOf(kParserTestShader, errors) == expected && errors.IsEmpty();
            }
        });
    }
    // The counts may be read only after every thread has been joined.
    for (std::thread& thread : threads)
        thread.join();
    // A full count needs both kinds right: 13 matching dumps and 12 expected failures.
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(matching[t], kParsesPerThread) << "thread " << t;
}

// Covers the generated sample texts in both kinds, so that a run over them works on real parses
// and not on early failures.
TEST(RizuzevShaderParser, TheSampleTextsOfTheMeasurementsParseCleanly)
{
    for (SampleShaderKind kind : {SampleShaderKind::kProgramHeavy, SampleShaderKind::kTokenDense})
    {
        const std::string text = MakeSampleShaderText(64 * 1024, kind);
        // The requested size is a lower bound: the text has 65536 bytes or more.
        EXPECT_GE(text.size(), 64u * 1024u);
        ShaderErrors errors;
        ParsedShaderPtr shader = ParseShaderText(text, errors);
        ASSERT_TRUE(shader);
        EXPECT_TRUE(errors.IsEmpty()) << DescribeMessages(errors);
        size_t passes = 0;
        for (const auto& subShader : shader->m_SubShaders)
            passes += subShader->m_Passes.size();
        // Eight passes for each subshader, taken over the whole tree. Fewer would mean that part
        // of the text was dropped without a message.
        EXPECT_EQ(passes, 8 * shader->m_SubShaders.size());
        const ParserPass& pass = FirstPass(*shader);
        // The kinds differ in what fills a pass: the program-heavy one has a vertex program with
        // two sub-programs, the token-dense one a texture stage.
        if (kind == SampleShaderKind::kProgramHeavy)
        {
            ASSERT_TRUE(pass.programs[kShaderVertex]);
            EXPECT_EQ(pass.programs[kShaderVertex]->m_SubPrograms.size(), 2u);
        }
        else
            EXPECT_EQ(pass.textures.size(), 1u);
    }
}
