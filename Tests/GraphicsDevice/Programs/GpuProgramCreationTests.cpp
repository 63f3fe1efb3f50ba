#include <string>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Device/GpuProgram.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramCreation.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramParameters.h"
#include "Tests/GraphicsDevice/Support/GfxDeviceTestFixture.h"
#include "Tests/Support/LogCapture.h"

namespace
{
    // What the factories were handed, and a program that records nothing else.
    std::string g_CreationSource;
    // 1 is written by the legacy factory and 2 by the GLES one; 0 means neither ran since the last
    // reset.
    int g_CreationFamily = 0;

    // Overrides nothing but the apply call, so the kind, level and support flag read from it later
    // are the base class defaults.
    class CreationTestProgram : public GpuProgram
    {
    public:
        void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
    };

    // Copies the text into a std::string, so a test can still compare it after the device call has
    // returned. The source must not be null.
    GpuProgram* MakeLegacyProgram(const char* source, CreateGpuProgramOutput&)
    {
        g_CreationSource = source;
        g_CreationFamily = 1;
        return new CreationTestProgram();
    }

    GpuProgram* MakeGLESProgram(const char* source, CreateGpuProgramOutput&)
    {
        g_CreationSource = source;
        g_CreationFamily = 2;
        return new CreationTestProgram();
    }

    struct UsableCase
    {
        GfxDeviceRenderer renderer;
        int level;
        bool es2, es3, es31;
        const char* text;
        // The expected result of CheckGpuProgramUsable, where 0 means the text is not refused and
        // 1 means this renderer cannot use it. "!!GLSL..." gives 0 on the legacy renderer, which
        // does create it. A 0 does not promise a program: "agal_vs", "!!error" and the empty text
        // also give 0, yet creation yields nothing for them.
        int usable;
    };

    class ProgramCreationTest : public GfxDeviceTest
    {
    protected:
        void SetUp() override
        {
            GfxDeviceTest::SetUp();
            // Saved before the two assignments below, as the table is shared and TearDown has to
            // put back the original entries.
            m_SavedFactories = GetGpuProgramFactories();
            GetGpuProgramFactories().legacyGLSL = MakeLegacyProgram;
            GetGpuProgramFactories().glesGLSL = MakeGLESProgram;
            g_CreationSource.clear();
            g_CreationFamily = 0;
        }
        void TearDown() override
        {
            // Without this, tests that run later in the process would still get the recording
            // factories.
            GetGpuProgramFactories() = m_SavedFactories;
            GfxDeviceTest::TearDown();
        }

        // The four capability fields are written after MakeDevice, so they hold whatever making
        // the device leaves there. All four are set on each call, so a table row inherits no flag
        // from the row before it.
        void UseDevice(GfxDeviceRenderer renderer, int level, bool es2 = false, bool es3 = false, bool es31 = false)
        {
            RecordingGfxDevice::Options options;
            options.renderer = renderer;
            MakeDevice(options);
            gGraphicsCaps.gles.featureLevel = level;
            gGraphicsCaps.gles.hasES2Compatibility = es2;
            gGraphicsCaps.gles.hasES3Compatibility = es3;
            gGraphicsCaps.gles.hasES31Compatibility = es31;
        }

        // Creates a program for the text and answers the factory family that made
        // it (0 none); the program is destroyed.
        int Create(const std::string& text)
        {
            CreateGpuProgramOutput output;
            // Cleared so that the family of an earlier call cannot be returned. The recorded
            // source is not cleared: after a result of 0 it still holds the text of the last
            // program made.
            g_CreationFamily = 0;
            GpuProgram* program = Device().CreateGpuProgram(text.c_str(), output);
            const int family = program ? g_CreationFamily : 0;
            // Reached with a null program too, when the device created nothing.
            Device().DestroyGpuProgram(program);
            return family;
        }

        // A copy, not a reference, so overwriting the shared table leaves it intact.
        GpuProgramFactories m_SavedFactories;
    };
}

TEST_F(ProgramCreationTest, UsabilityByRendererLevelAndCompatibility)
{
    const GfxDeviceRenderer legacy = kGfxRendererOpenGL, core = kGfxRendererOpenGLCore, es3 = kGfxRendererOpenGLES3x;
    // Rows differ in one input where possible, to show what decides. On the core renderer
    // "!!GL4x..." gives 1 at level 10 and 0 at level 11, and "!!GLES..." at level 13 turns from 1
    // to 0 once the ES 2.0 flag is set.
    const UsableCase cases[] = {
        {legacy, 5, false, false, false, "!!GLSL...", 0},
        {legacy, 5, false, false, false, "!!GLES...", 1},
        {core, 13, false, false, false, "!!GLSL...", 1},
        {core, 13, false, false, false, "!!GLES...", 1},
        {core, 13, true, false, false, "!!GLES...", 0},
        {core, 13, false, false, false, "!!GL4x...", 0},
        {core, 11, false, false, false, "!!GL4x...", 0},
        {core, 10, false, false, false, "!!GL4x...", 1},
        {core, 6, false, false, false, "!!GL3x...", 0},
        {core, 13, false, false, false, "!!GL3x...", 0},
        {es3, 3, false, false, false, "!!GLES31AEP", 1},
        {es3, 3, false, false, true, "!!GLES31AEP", 0},
        {es3, 3, false, false, false, "!!GLES31...", 0},
        // "!!GLES3" but not "!!GLES31" is an ES 3.0 text: the ES 2.0 flag does not help.
        {core, 13, true, false, false, "!!GLES3...", 1},
        {core, 13, false, true, false, "!!GLES3...", 0},
        {kGfxRendererNull, 0, false, false, false, "vs_3_0", 0},
        {legacy, 5, false, false, false, "vs_3_0", 1},
        {legacy, 5, false, false, false, "3.0-!!ARBfp1.0", 1},
        {legacy, 5, false, false, false, "agal_vs", 0},
        {legacy, 5, false, false, false, "!!error", 0},
        {legacy, 5, false, false, false, "", 0},
    };
    for (const UsableCase& c : cases)
    {
        // The renderer is fixed when a device is made, so each row needs a new one.
        UseDevice(c.renderer, c.level, c.es2, c.es3, c.es31);
        EXPECT_EQ(CheckGpuProgramUsable(c.text), c.usable) << c.text << " on renderer " << c.renderer << " level " << c.level;
    }
}

TEST_F(ProgramCreationTest, CreationHandsTheTextWithoutItsPrefixToTheFamily)
{
    UseDevice(kGfxRendererOpenGL, 5);
    EXPECT_EQ(Create("!!GLSL#version 120\nvoid main(){}"), 1);
    EXPECT_EQ(g_CreationSource, "#version 120\nvoid main(){}");
    EXPECT_EQ(Create("!!GLSL"), 1);   // a prefix alone: an empty program
    EXPECT_EQ(g_CreationSource, "");
    // The legacy device turns the text down before a factory runs, so the family stays 0.
    EXPECT_EQ(Create("!!GLES3body"), 0);

    UseDevice(kGfxRendererOpenGLCore, 13, true, true, true);
    // The longest matching prefix has to be removed. Stripping just "!!GLES3" would hand over
    // "1AEPbody", and "!!GLES31" would leave "AEPbody".
    EXPECT_EQ(Create("!!GLES31AEPbody"), 2);
    EXPECT_EQ(g_CreationSource, "body");
    EXPECT_EQ(Create("!!GLES3x"), 2);
    EXPECT_EQ(g_CreationSource, "x");
    EXPECT_EQ(Create("!!GLSLbody"), 0);
}

TEST_F(ProgramCreationTest, TextsNobodyServesAreReported)
{
    UseDevice(kGfxRendererOpenGL, 5);
    // Starts after the device is made, so messages from that step are not captured and the check
    // for an empty log covers the two Create calls alone.
    LogCapture log;
    EXPECT_EQ(Create("agal_vs whatever"), 0);
    EXPECT_EQ(Create("ps_5_0 whatever"), 0);
    // Must stay ahead of the failing texts below, since the entries add up. These two kinds are
    // skipped silently.
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(Create("!!error"), 0);
    EXPECT_NE(log.Console().find("Shader had programs with errors, disabling subshader\n"), std::string::npos);
    EXPECT_EQ(Create(""), 0);
    EXPECT_TRUE(log.Contains("GpuProgram creation error: empty shader string"));
    EXPECT_EQ(Create("abc"), 0);
    EXPECT_TRUE(log.Contains("Failed to create a shader variant (starts with 'abc'). You probably have precompiled shader asset from an old "
                             "Vezod version."));
    // The message quotes just the start of a long text, here the ten characters "!!ARBvp1.0",
    // while the three of "abc" were quoted whole.
    EXPECT_EQ(Create("!!ARBvp1.0 long program text"), 0);
    EXPECT_TRUE(log.Contains("(starts with '!!ARBvp1.0')"));
    for (const CapturedLog& entry : log.Entries())
        EXPECT_EQ(entry.type, LogType_Warning) << entry.message;
}

TEST_F(ProgramCreationTest, OutputOwnsWhatTheProgramCreated)
{
    CreateGpuProgramOutput output;
    // Neither pointer made through output is deleted here, because output keeps ownership.
    GpuProgramParameters* params = output.CreateParams();
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->GetState(), GpuProgramParameters::kStateNew);
    // An index of -1 marks a built-in matrix that the program does not use.
    EXPECT_EQ(params->GetBuiltinParams().mat[kShaderInstanceMatMVP].gpuIndex, -1);
    EXPECT_NE(output.CreateChannelAssigns(), nullptr);
    CreationTestProgram program;
    EXPECT_EQ(program.GetProgramKind(), -1);
    EXPECT_EQ(program.GetProgramLevel(), 0);
    EXPECT_TRUE(program.IsSupported());
}

namespace
{
    struct DefineBlockCase
    {
        const char* source;
        const char* block;
        const char* rest;
    };
}

TEST(GlslDefineBlocks, ExtractsBlocksAndTheRest)
{
    // A block starts right after the name, so it keeps the newline or space found there. The
    // single character after "#endif" is dropped whatever it is: in the fourth row the newline
    // goes after the first block and the "!" after the second, which leaves "mid\n" and "tail".
    const DefineBlockCase cases[] = {
        {"#ifdef VERTEX\nv\n#endif\n#ifdef FRAGMENT\nf\n#endif\n", "\nv\n", "#ifdef FRAGMENT\nf\n#endif\n"},
        // A longer name is not the block.
        {"#ifdef VERTEXLONG\nx\n#endif\n", "", "#ifdef VERTEXLONG\nx\n#endif\n"},
        // A nested conditional with its own "#endif" stays inside.
        {"a\n#ifdef VERTEX\n#if X\ny\n#endif\nz\n#endif\nb", "\n#if X\ny\n#endif\nz\n", "a\nb"},
        // Two blocks are concatenated; the text between them is rest.
        {"#ifdef VERTEX 1\n#endif\nmid\n#ifdef VERTEX\t2\n#endif!tail", " 1\n\t2\n", "mid\ntail"},
        // Unterminated: nothing extracted.
        {"#ifdef VERTEX\nno end", "", "#ifdef VERTEX\nno end"},
        // A block ending the text, with nothing after its "#endif".
        {"x#ifdef VERTEX v#endif", " v", "x"},
        // The opening at the very end has no separator.
        {"#ifdef VERTEX", "", "#ifdef VERTEX"},
        {"", "", ""},
    };
    for (const DefineBlockCase& c : cases)
    {
        // Starts with other text to show that the rest is overwritten, even when the source is
        // empty.
        std::string rest = "stale";
        EXPECT_EQ(glsl::ExtractDefineBlock("VERTEX", c.source, &rest), c.block) << c.source;
        EXPECT_EQ(rest, c.rest) << c.source;
    }
    // The rest may be null when the caller wants the block alone, and the block need not come
    // first in the text.
    EXPECT_EQ(glsl::ExtractDefineBlock("FRAGMENT", cases[0].source, nullptr), "\nf\n");
}
