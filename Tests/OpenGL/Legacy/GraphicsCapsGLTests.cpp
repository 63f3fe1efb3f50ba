// The legacy GL capability detection: the version parser, the workarounds for
// named drivers (fed with the strings of those drivers), the values read from
// Mesa against direct queries, and driver variables that change what Mesa
// reports (tried in child processes, since Mesa reads them once per process).
#include <cstdio>
#include <cstdlib>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/SystemInfo.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Legacy/GfxDeviceGL.h"
#include "Runtime/OpenGL/Legacy/GraphicsCapsGL.h"
#include "Tests/OpenGL/Support/GLTestDevice.h"
#include "Tests/Support/LogCapture.h"

namespace capstests
{
    // The result packs the version as major * 10 plus one minor digit, so "10.2" becomes 102.
    // Digits must start at the first character: "Mesa 4.5" gives 0 just as an empty or null string
    // does.
    TEST(GraphicsCapsGLVersionTest, ParsesTheVersionFromTheStartOfTheString)
    {
        struct Case
        {
            const char* text;
            int version, major, minor;
        };
        const Case cases[] = {
            {"1.5.2", 15, 1, 5},
            {"10.2", 102, 10, 2},
            {"2.1 NVIDIA-1.2.3", 21, 2, 1},
            {"4.5 (Compatibility Profile) Mesa 22.3.6", 45, 4, 5},
            // Only the first digit after the point counts.
            {"3.15", 31, 3, 1},
            {"4", 40, 4, 0},
            {"", 0, 0, 0},
            {"Mesa 4.5", 0, 0, 0},
            {nullptr, 0, 0, 0},
        };
        for (const Case& c : cases)
        {
            // One row has a null text, so the trace gets a printable label instead of the pointer.
            SCOPED_TRACE(c.text ? c.text : "(null)");
            // Both start at -1 so that the rows expecting 0 also prove that the parser writes its
            // outputs when it finds no version.
            int major = -1, minor = -1;
            EXPECT_EQ(ParseGLVersionString(c.text, &major, &minor), c.version);
            EXPECT_EQ(major, c.major);
            EXPECT_EQ(minor, c.minor);
        }
    }

    // The list is one space-separated string, so a plain substring search would accept the shorter
    // names rejected below.
    TEST(GraphicsCapsGLVersionTest, ExtensionsMatchAsWholeNames)
    {
        const char* list = "GL_ARB_multisample GL_EXT_framebuffer_multisample_blit_scaled GL_EXT_blend_minmax";
        EXPECT_TRUE(HasExtensionName(list, "GL_ARB_multisample"));
        EXPECT_TRUE(HasExtensionName(list, "GL_EXT_blend_minmax"));
        EXPECT_TRUE(HasExtensionName(list, "GL_EXT_framebuffer_multisample_blit_scaled"));
        // A name inside a longer one is no match.
        EXPECT_FALSE(HasExtensionName(list, "GL_EXT_framebuffer_multisample"));
        // This is the beginning of GL_EXT_blend_minmax, and the next name is the end of
        // GL_ARB_multisample; a match needs a name boundary on both sides.
        EXPECT_FALSE(HasExtensionName(list, "GL_EXT_blend"));
        EXPECT_FALSE(HasExtensionName(list, "ARB_multisample"));
        EXPECT_FALSE(HasExtensionName(nullptr, "GL_ARB_multisample"));
        // An empty name is found at position 0 by a substring search, so it needs its own answer:
        // no match.
        EXPECT_FALSE(HasExtensionName(list, ""));
    }

    // Caps of a made-up driver; restores the process's record afterwards.
    class GraphicsCapsGLWorkaroundTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_Saved = gGraphicsCaps;
            // A value inherited from the shell would switch the workarounds off and fail the tests
            // that expect them. Tests that need the variable set it themselves.
            unsetenv("VEZOD_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS");
            // Neither string matches a named driver in these tests, so a test sees only the
            // workarounds it asks for by changing a field.
            caps.vendorString = "Mesa/X.org";
            caps.rendererString = "llvmpipe (LLVM 15.0.6, 256 bits)";
            // Well above the 32 MB floor, so the low memory correction stays out of the other
            // tests.
            caps.videoMemoryMB = 512.0f;
            caps.hasAutoMipMapGeneration = true;
            caps.maxTextureSize = 16384;
        }
        void TearDown() override
        {
            gGraphicsCaps = m_Saved;
            // TearDown also runs after a failed assertion, so a variable set by a test does not
            // reach the next one.
            unsetenv("VEZOD_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS");
        }

        // Tests run detection on this record, not on the global one. GoogleTest builds a new
        // fixture for each test, so flags set by one test are gone in the next.
        GraphicsCaps caps;

    private:
        GraphicsCaps m_Saved;
    };

    TEST_F(GraphicsCapsGLWorkaroundTest, EveryDriverGetsTheAlwaysOnWorkarounds)
    {
        // Packed depth-stencil alone must not raise the two buggy flags below; the AMD test adds
        // the vendor facts that do.
        caps.hasPackedDepthStencil = true;
        caps.DetectDriverBugsGL();
        EXPECT_TRUE(caps.srgbOffDuringBlit);
        EXPECT_TRUE(caps.srgbWriteOnlyToSRGBTargets);
        EXPECT_TRUE(caps.glUseRenderbufferDepth);
        EXPECT_FALSE(caps.glBuggyPackedDepthStencil);
        EXPECT_FALSE(caps.buggyPackedDepthStencil);
        EXPECT_FALSE(caps.buggySoftShadows);
        EXPECT_TRUE(caps.hasAutoMipMapGeneration);
        EXPECT_EQ(caps.maxTextureSize, 16384);
    }

    TEST_F(GraphicsCapsGLWorkaroundTest, NamedRenderersMatchOnlyTheWholeString)
    {
        struct Case
        {
            const char* renderer;
            // Also stands for the other effects expected of the same renderer: packed
            // depth-stencil lost, its buggy flag set and the driver bug message logged.
            bool softShadowsBroken;
            bool autoMips;
            int maxTextureSize;
        };
        // The second and last rows are near misses. Adding " v2" to the first name keeps soft
        // shadows and automatic mips, and dropping " OpenGL Engine" from the fourth leaves the
        // texture size at 16384 instead of 4096.
        const Case cases[] = {
            {"Intel GMA 950 OpenGL Engine", true, false, 16384},
            {"Intel GMA 950 OpenGL Engine v2", false, true, 16384},
            {"NVIDIA GeForce 8600M GT OpenGL Engine", false, false, 16384},
            {"NVIDIA GeForce GT 650M OpenGL Engine", false, true, 4096},
            {"NVIDIA GeForce GT 650M", false, true, 16384},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.renderer);
            // Detection changes the record in place, so each row gets a new one; otherwise a flag
            // set for one renderer could show up in the result of the next.
            GraphicsCaps record;
            record.rendererString = c.renderer;
            record.hasAutoMipMapGeneration = true;
            record.hasPackedDepthStencil = true;
            record.maxTextureSize = 16384;
            record.videoMemoryMB = 512.0f;
            // The capture must exist before detection runs, and one per row keeps the first row's
            // message from being found in later rows.
            LogCapture log;
            record.DetectDriverBugsGL();
            EXPECT_EQ(record.buggySoftShadows, c.softShadowsBroken);
            EXPECT_EQ(record.hasAutoMipMapGeneration, c.autoMips);
            EXPECT_EQ(record.maxTextureSize, c.maxTextureSize);
            // The GMA 950 also loses packed depth-stencil for its render textures.
            EXPECT_EQ(record.hasPackedDepthStencil, !c.softShadowsBroken);
            EXPECT_EQ(record.buggyPackedDepthStencil, c.softShadowsBroken);
            EXPECT_EQ(log.Contains("GMA950 driver bugs"), c.softShadowsBroken);
        }
    }

    // No context is needed, because the vendor facts are filled in by hand. The renderer stays the
    // fixture's, so the outcome does not depend on a renderer name.
    TEST_F(GraphicsCapsGLWorkaroundTest, AMDWithPackedDepthStencilTakesTheSlowerPath)
    {
        caps.vendorString = "ATI Technologies Inc.";
        caps.glIsAMD = true;
        caps.hasPackedDepthStencil = true;
        LogCapture log;
        caps.DetectDriverBugsGL();
        EXPECT_TRUE(caps.glBuggyPackedDepthStencil);
        EXPECT_TRUE(caps.buggyPackedDepthStencil);
        EXPECT_TRUE(caps.buggyGBufferReadWrite);
        EXPECT_TRUE(log.Contains("GL: buggy packed depth stencil; Deferred rendering will use slower rendering path"));
    }

    TEST_F(GraphicsCapsGLWorkaroundTest, LowVideoMemoryIsRaisedUnlessWorkaroundsAreDisabled)
    {
        caps.videoMemoryMB = 16.0f;
        {
            // The inner block ends this capture before the second one starts, so each half of the
            // test searches only its own messages. The log names the detected 16 MB although the
            // record now holds 32.
            LogCapture log;
            caps.DetectDriverBugsGL();
            EXPECT_EQ(caps.videoMemoryMB, 32.0f);
            EXPECT_TRUE(log.Contains("GL: Detected 16 MB VRAM"));
            EXPECT_TRUE(log.Contains("GL: VRAM amount suspiciously low (less than 32MB for fragment program card)"));
        }
        // A separate record is needed because the first was already raised to 32 MB. Its renderer
        // is one that matches by whole name, so the flags staying false show the effect of the
        // variable and not a missing match.
        GraphicsCaps disabled;
        disabled.videoMemoryMB = 16.0f;
        disabled.rendererString = "Intel GMA 950 OpenGL Engine";
        disabled.hasAutoMipMapGeneration = true;
        setenv("VEZOD_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS", "YES", 1);
        LogCapture log;
        disabled.DetectDriverBugsGL();
        EXPECT_EQ(disabled.videoMemoryMB, 16.0f);
        EXPECT_FALSE(disabled.buggySoftShadows);
        // The switch covers even the workarounds that otherwise apply to every driver.
        EXPECT_FALSE(disabled.srgbOffDuringBlit);
        EXPECT_FALSE(disabled.glUseRenderbufferDepth);
        EXPECT_TRUE(log.Contains("GL: disabling graphics workarounds"));
    }

    TEST_F(GraphicsCapsGLWorkaroundTest, SiSVersionFixNeedsTheVendorToBeginWithSiS)
    {
        struct Case
        {
            const char* vendor;
            const char* renderer;
            int version;
            int expected;
        };
        // The vendor is compared by its beginning, so "SiS Corp." counts and "XSiS" does not.
        // Vendor alone is not enough: the fourth row keeps 21 because of its renderer. The last
        // row shows that a reported 1.5 is left alone.
        const Case cases[] = {
            {"SiS", "SiS 630/730", 20, 11},
            {"SiS Corp.", "Compatible VGA", 21, 11},
            {"XSiS", "SiS 630/730", 21, 21},
            {"SiS", "SiS 661", 21, 21},
            {"SiS", "SiS 630/730", 15, 15},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.vendor);
            caps.vendorString = c.vendor;
            caps.rendererString = c.renderer;
            // Splits the packed number the way the parser builds it: 21 becomes major 2 and minor
            // 1.
            int version = c.version, major = c.version / 10, minor = c.version % 10;
            LogCapture log;
            caps.AdjustBuggyVersionGL(version, major, minor);
            EXPECT_EQ(version, c.expected);
            // All three values must change together. A corrected 20 has to end as version 11,
            // major 1 and minor 1, or later checks of major and minor would disagree with the
            // version.
            EXPECT_EQ(major * 10 + minor, c.expected);
            // The message is expected exactly when the version was changed.
            EXPECT_EQ(log.Contains("GL: Wrong GL version reported, treating as GL 1.1"), c.expected != c.version);
        }
        // The same variable also stops the version correction, here in lower case where the memory
        // test uses upper case. Without it these strings would turn 21 into 11.
        setenv("VEZOD_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS", "yes", 1);
        caps.vendorString = "SiS";
        caps.rendererString = "SiS 630/730";
        int version = 21, major = 2, minor = 1;
        caps.AdjustBuggyVersionGL(version, major, minor);
        EXPECT_EQ(version, 21);
    }

    // Needs a current context. A name the driver rejects leaves the value untouched, so the answer
    // is then 0.
    int QueryInteger(GLenum name)
    {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }

    TEST(GraphicsCapsGLTest, CapabilitiesAgreeWithDirectQueries)
    {
        // Must come first: the direct queries below need the device's context, and the global
        // record is compared with what that context reports.
        ASSERT_NE(gltest::Device(), nullptr);
        const GraphicsCaps& caps = gGraphicsCaps;
        EXPECT_EQ(caps.rendererString, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        EXPECT_EQ(caps.vendorString, reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
        const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        EXPECT_EQ(caps.driverVersionString, version);
        int major = 0, minor = 0;
        // These two queries exist from GL 3.0 on; an older context would leave both at 0 and the
        // comparison below would fail.
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        EXPECT_EQ(caps.glVersion, major * 10 + minor);
        EXPECT_EQ(caps.fixedVersionString, "OpenGL " + std::to_string(major) + "." + std::to_string(minor) + " [" + version + "]");
        EXPECT_EQ(caps.shaderCaps, caps.glVersion < 20 ? 20 : 30);
        EXPECT_EQ(caps.maxTextureSize, QueryInteger(GL_MAX_TEXTURE_SIZE));
        EXPECT_EQ(caps.maxRenderTextureSize, caps.maxTextureSize);
        EXPECT_EQ(caps.maxCubeMapSize, QueryInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE));
        // Clamped to 1 to 32: a driver answering 0 gives 1, and one answering 192 gives 32. The
        // limits below without an inner max are capped only from above.
        EXPECT_EQ(caps.maxTexUnits, std::min(std::max(QueryInteger(GL_MAX_TEXTURE_UNITS), 1), 32));
        EXPECT_EQ(caps.maxTexCoords, std::min(QueryInteger(GL_MAX_TEXTURE_COORDS), 8));
        EXPECT_EQ(caps.maxTexImageUnits, std::min(QueryInteger(GL_MAX_TEXTURE_IMAGE_UNITS), 32));
        EXPECT_EQ(caps.glMaxVertexAttribs, std::min(QueryInteger(GL_MAX_VERTEX_ATTRIBS), 16));
        EXPECT_EQ(caps.glMaxSamples, QueryInteger(GL_MAX_SAMPLES));
        EXPECT_EQ(caps.maxMRTs, std::min(std::max(QueryInteger(GL_MAX_DRAW_BUFFERS), 1), 8));
        EXPECT_EQ(caps.maxAnisoLevel, QueryInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT));
        GLint timerBits = 0;
        glGetQueryiv(GL_TIME_ELAPSED, GL_QUERY_COUNTER_BITS, &timerBits);
        // Timer results are in nanoseconds, so the 30 bits required here hold 2^30 ns, about 1.07
        // seconds, before the counter overflows.
        EXPECT_EQ(caps.hasTimerQuery, timerBits > 29);
        EXPECT_EQ(caps.maxVSyncCount, 4);
        EXPECT_EQ(caps.requiredShaderChannels, 0u);
        EXPECT_TRUE(caps.hasNativeQuad);
        EXPECT_TRUE(caps.immediateUsesDynamicVBO);
        EXPECT_FALSE(caps.needsToSwizzleVertexColors);
        // Mesa's compatibility profile: everything the device needs, no APPLE fence.
        EXPECT_TRUE(caps.hasRenderToTexture);
        EXPECT_TRUE(caps.hasMultiSample);
        EXPECT_TRUE(caps.hasSeparateAlphaBlend && caps.hasBlendSub && caps.hasBlendMinMax);
        EXPECT_TRUE(caps.glHasFramebufferBlit && caps.glHasMapBufferRange && caps.glHasInvalidateSubData);
        EXPECT_FALSE(caps.glHasAppleFence);
        EXPECT_TRUE(caps.glHasSync);
        EXPECT_EQ(caps.hasSparseTextures, 0);
        EXPECT_TRUE(caps.supportsRenderTextureFormat[0] && caps.supportsRenderTextureFormat[2]);
        EXPECT_FALSE(caps.supportsRenderTextureFormat[10]);
        EXPECT_EQ(caps.npot, 2);
    }

    TEST(GraphicsCapsGLTest, VideoMemoryComesFromTheDriverTheDRMDeviceOrPhysicalMemory)
    {
        ASSERT_NE(gltest::Device(), nullptr);
        const GraphicsCaps& caps = gGraphicsCaps;
        ASSERT_NE(caps.glVideoMemorySource, kVideoMemoryDefault);
        // Which source is found depends on the machine, so the exact amount is checked only for
        // this one. For the others just the 32 MB floor below is tested.
        if (caps.glVideoMemorySource == kVideoMemoryPhysicalMemory)
        {
            // Software renderers and GPUs that share system memory: half of it,
            // which keeps multisampling at 1080p within the budget.
            const float expected = VideoMemoryFromPhysicalMemoryMB(static_cast<unsigned long long>(systeminfo::GetPhysicalMemoryMB()) * 1024 * 1024);
            // The floor matters only below 64 MB of physical memory, where half would be less than
            // 32.
            EXPECT_EQ(caps.videoMemoryMB, std::max(expected, 32.0f));
            EXPECT_EQ(caps.vendorID, 0);
        }
        EXPECT_GE(caps.videoMemoryMB, 32.0f);
        EXPECT_STREQ(GetVideoMemorySourceName(kVideoMemoryPhysicalMemory), "physical memory");
        // The argument is in bytes and the answer in megabytes: 8 GB is 8192 MB, and half of that
        // is 4096. The ull suffix matters because 8 << 30 does not fit in 32 bits.
        EXPECT_EQ(VideoMemoryFromPhysicalMemoryMB(8ull << 30), 4096.0f);
    }

    // A device made in a child process under the variables; the child reports
    // on its standard error and ends with 0.
    void ReportCapsInChild()
    {
        // Started before the device is made, because the report searched for below is logged while
        // that happens.
        LogCapture log;
        if (!gltest::Device())
        {
            fprintf(stderr, "no device\n");
            // A code other than 0 fails the parent's ExitedWithCode(0), so a missing device cannot
            // pass as a result.
            exit(1);
        }
        const GraphicsCaps& caps = gGraphicsCaps;
        // The tests below match runs of neighbouring fields in this line, so the order, names and
        // spacing of the fields are part of what they expect.
        fprintf(stderr, "glVersion=%d shaderCaps=%d blendSub=%d blendMinMax=%d multiSample=%d maxSamples=%d sync=%d aniso=%d\n", caps.glVersion,
                caps.shaderCaps, caps.hasBlendSub, caps.hasBlendMinMax, caps.hasMultiSample, caps.glMaxSamples, caps.glHasSync, caps.maxAnisoLevel);
        fprintf(stderr, "report=%d\n", log.Contains("OpenGL:\n    Version:  " + caps.fixedVersionString + "\n"));
        // The child has to end through exit: EXPECT_EXIT counts a statement that simply returns as
        // a failure.
        exit(0);
    }

    TEST(GraphicsCapsGLDriverVariablesTest, VersionOverrideIsParsed)
    {
        // This style runs the test binary again for the child, so Mesa starts fresh and reads the
        // variable. A plain fork would inherit whatever Mesa state the parent already had.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        struct Case
        {
            const char* overrideVersion;
            const char* expected;
        };
        // Covers both sides of the GL 2.0 limit for the shader level: 1.5 gives 20, 2.1 gives 30.
        // The last row has a major version of two digits and a suffix after the minor digit.
        const Case cases[] = {
            {"2.1", "glVersion=21 shaderCaps=30"},
            {"1.5", "glVersion=15 shaderCaps=20"},
            {"3.0", "glVersion=30 shaderCaps=30"},
            {"10.2COMPAT", "glVersion=102 shaderCaps=30"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.overrideVersion);
            // Set before the child starts so that it inherits the value, and scoped to the loop
            // body so that each row runs under its own.
            gltest::ScopedEnvironment environment("MESA_GL_VERSION_OVERRIDE", c.overrideVersion);
            // The middle of the pattern skips the remaining fields and the line break up to the
            // second line the child prints, so one match checks both the caps and the logged
            // report.
            EXPECT_EXIT(ReportCapsInChild(), ::testing::ExitedWithCode(0), std::string(c.expected) + "(.|\n)*report=1");
        }
    }

    TEST(GraphicsCapsGLDriverVariablesTest, RemovedExtensionsTurnFeaturesOff)
    {
        // Mesa refuses to remove extensions its profile always has (it then
        // reports a reduced list), so only removable ones are tried.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        struct Case
        {
            const char* removed;
            const char* expected;
        };
        // Each expected text is only a part of the child's caps line. The newline after "aniso=1"
        // is needed, since without it a level of 16 would match too.
        const Case cases[] = {
            // Separate blending without separate equations: no subtract and no min/max.
            {"-GL_EXT_blend_equation_separate -GL_ATI_blend_equation_separate", "blendSub=0 blendMinMax=0 multiSample=1"},
            // Mesa keeps GL_EXT_framebuffer_multisample_blit_scaled, which must not count.
            {"-GL_EXT_framebuffer_multisample", "blendSub=1 blendMinMax=1 multiSample=0 maxSamples=1 sync=1"},
            // Without fence syncs Mesa reports GL 3.1: present goes unthrottled.
            {"-GL_ARB_sync", "glVersion=31 shaderCaps=30 blendSub=1 blendMinMax=1 multiSample=1 maxSamples=4 sync=0"},
            {"-GL_EXT_texture_filter_anisotropic", "sync=1 aniso=1\n"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.removed);
            gltest::ScopedEnvironment environment("MESA_EXTENSION_OVERRIDE", c.removed);
            // The pattern is searched for anywhere in the child's error output, so fields that a
            // row does not name are not checked.
            EXPECT_EXIT(ReportCapsInChild(), ::testing::ExitedWithCode(0), c.expected);
        }
    }
}
