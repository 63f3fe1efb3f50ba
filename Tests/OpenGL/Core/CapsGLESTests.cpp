// Capability detection on Mesa's core, compatibility and ES contexts, with the
// driver's own glGetIntegerv and glGetStringi answers as the oracle, and faked
// driver texts and limits for GPUs and drivers this machine does not have.
#include <algorithm>
#include <set>
#include <string>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/CapsGLES.h"
#include "Tests/OpenGL/Support/GLCoreApiFixture.h"
#include "Tests/OpenGL/Support/SystemGLHeaders.h"

namespace captests
{
    // A rejected query leaves the value untouched, so -1 marks a limit the driver doesn't know. A
    // context must be current.
    GLint DriverInteger(GLenum pname)
    {
        auto getIntegerv = reinterpret_cast<PFNGLGETINTEGERVPROC>(glcoretest::DriverFunction("glGetIntegerv"));
        GLint value = -1;
        getIntegerv(pname, &value);
        return value;
    }

    // glGetString returns null on an error, which becomes an empty text here so that comparisons
    // fail cleanly instead of crashing.
    std::string DriverText(GLenum name)
    {
        auto getString = reinterpret_cast<PFNGLGETSTRINGPROC>(glcoretest::DriverFunction("glGetString"));
        const GLubyte* text = getString(name);
        return text ? reinterpret_cast<const char*>(text) : "";
    }

    // Walks the indexed list, since core contexts refuse glGetString(GL_EXTENSIONS). Whole names
    // are compared, so a name that merely begins like another doesn't match. If the count query
    // fails, the count is -1, the loop doesn't run and the answer is false.
    bool DriverHas(const char* extension)
    {
        auto getStringi = reinterpret_cast<PFNGLGETSTRINGIPROC>(glcoretest::DriverFunction("glGetStringi"));
        const GLint count = DriverInteger(GL_NUM_EXTENSIONS);
        for (GLint i = 0; i < count; ++i)
        {
            if (std::string(reinterpret_cast<const char*>(getStringi(GL_EXTENSIONS, static_cast<GLuint>(i)))) == extension)
                return true;
        }
        return false;
    }

    // Joined without a separator because each expected tag carries its own trailing space, as in
    // "glcore gles ". The order of the tags therefore matters in the comparisons.
    std::string Tags(const GraphicsCapsGLES& gles)
    {
        std::string joined;
        for (int i = 0; i < gles.programTagCount; ++i)
            joined += gles.programTags[i];
        return joined;
    }
}

using namespace captests;
using GLCoreCaps = GLCoreApiTest;

TEST_F(GLCoreCaps, CoreContextAgreesWithTheDriversOwnAnswers)
{
    const GraphicsCaps& caps = gGraphicsCaps;
    const GraphicsCapsGLES& gles = caps.gles;
    // The global pointer must lead into gGraphicsCaps itself, so that code using either one sees
    // the same values.
    EXPECT_EQ(g_GraphicsCapsGLES, &gGraphicsCaps.gles);
    EXPECT_EQ(gles.featureLevel, kGfxLevelCore45);
    EXPECT_EQ(gles.majorVersion, DriverInteger(GL_MAJOR_VERSION));
    EXPECT_EQ(gles.minorVersion, DriverInteger(GL_MINOR_VERSION));
    EXPECT_EQ(caps.rendererString, DriverText(GL_RENDERER));
    EXPECT_EQ(caps.vendorString, DriverText(GL_VENDOR));
    EXPECT_EQ(caps.versionString, DriverText(GL_VERSION));
    EXPECT_EQ(caps.shaderCaps, 50);

    // Limits: the driver's, cut to what the state cache has room for.
    EXPECT_EQ(caps.maxTextureSize, DriverInteger(GL_MAX_TEXTURE_SIZE));
    EXPECT_EQ(caps.maxCubeMapSize, DriverInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE));
    EXPECT_EQ(caps.maxRenderTextureSize, DriverInteger(GL_MAX_RENDERBUFFER_SIZE));
    // The smaller of the two wins: the state cache can't track units beyond its table, and the
    // driver can't offer more than it has.
    EXPECT_EQ(caps.maxTexImageUnits, std::min(DriverInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), ApiGLES::kMaxTextureUnits));
    EXPECT_EQ(gles.maxVertexAttribs, std::min(DriverInteger(GL_MAX_VERTEX_ATTRIBS), ApiGLES::kMaxVertexAttribs));
    // Held between 1 and 8: a driver with 16 attachments gives 8, and one answering 0 gives 1.
    EXPECT_EQ(caps.maxMRTs, std::max(1, std::min(DriverInteger(GL_MAX_COLOR_ATTACHMENTS), 8)));
    EXPECT_EQ(gles.maxSamples, DriverInteger(GL_MAX_SAMPLES));
    EXPECT_EQ(gles.maxVertexUniformComponents, DriverInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS));
    EXPECT_EQ(gles.maxTransformFeedbackBuffers, std::min(DriverInteger(GL_MAX_TRANSFORM_FEEDBACK_BUFFERS), ApiGLES::kMaxTransformFeedbackBindings));
    const bool anisotropic = DriverHas("GL_EXT_texture_filter_anisotropic");
    // The anisotropy limit may be queried only where the extension exists. Without it the level is
    // 1, which means no anisotropic filtering.
    EXPECT_EQ(caps.maxAnisoLevel, anisotropic ? DriverInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT) : 1);
    EXPECT_EQ(gles.hasUniformBuffer, DriverHas("GL_ARB_uniform_buffer_object"));
    // Without uniform buffers the block size has no driver answer to be compared with.
    if (gles.hasUniformBuffer)
    {
        EXPECT_EQ(gles.maxUniformBlockSize, DriverInteger(GL_MAX_UNIFORM_BLOCK_SIZE));
    }

    // What level 13 guarantees, whatever the extension list says.
    EXPECT_EQ(gles.directStateAccess, 2);
    EXPECT_TRUE(caps.supportsComputeShaders);
    EXPECT_TRUE(gles.hasBlitFramebuffer && gles.hasReadDrawFramebuffers);
    EXPECT_TRUE(gles.hasTextureStorage && gles.hasInvalidateFramebuffer && gles.hasSamplerObjects);
    EXPECT_EQ(gles.textureSwizzleMode, 2);
    EXPECT_FALSE(gles.hasAlphaTextures);
    EXPECT_EQ(caps.isGLESLevel, false);
    // Debugging is dormant in the player.
    EXPECT_FALSE(gles.hasKHRDebug || gles.debugOutputEnabled || gles.hasDebugAnnotations);
    EXPECT_EQ(gles.hasDebugLabel, DriverHas("GL_EXT_debug_label"));

    // Built in the order detection adds the tags: the core one first, then the ES ones if the
    // driver has the matching compatibility extension.
    std::string tags = "glcore ";
    if (DriverHas("GL_ARB_ES2_compatibility"))
        tags += "gles ";
    if (DriverHas("GL_ARB_ES3_compatibility"))
        tags += "gles3 ";
    EXPECT_EQ(Tags(gles), tags);

    // The desktop version text gets the API name in front; the driver part is ES-only.
    EXPECT_EQ(caps.fixedVersionString, "OpenGL " + caps.versionString);
    EXPECT_EQ(caps.driverVersionString, "n/a");
    EXPECT_EQ(gles.esMajorVersion, 0);

    // Render-texture formats tried by rendering into them.
    EXPECT_TRUE(caps.supportsRenderTextureFormat[0]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[2]);    // half-float RGBA
    EXPECT_TRUE(caps.supportsRenderTextureFormat[11]);   // float RGBA
    EXPECT_FALSE(caps.supportsRenderTextureFormat[10]);
    // Index 10 here belongs to the texture format table, which is separate from the render-texture
    // table above. This entry follows the S3TC extension, while render-texture entry 10 is refused
    // outright.
    EXPECT_EQ(caps.supportsTextureFormat[10], DriverHas("GL_EXT_texture_compression_s3tc"));
}

TEST_F(GLCoreCaps, RendererReportListsTheDriverTextsAndExtensions)
{
    EXPECT_NE(report().find("Renderer: " + DriverText(GL_RENDERER) + "\n"), std::string::npos) << report();
    EXPECT_NE(report().find("Vendor:   " + DriverText(GL_VENDOR) + "\n"), std::string::npos);
    EXPECT_NE(report().find("Version:  " + DriverText(GL_VERSION) + "\n"), std::string::npos);
    EXPECT_NE(report().find("GLES:     0\n"), std::string::npos);
    EXPECT_NE(report().find("GL_ARB_direct_state_access"), std::string::npos);
    EXPECT_EQ(report().find("glGetString(GL_EXTENSIONS) - failure"), std::string::npos);

    // An empty extension list makes the report print its failure line. The fakes must be set
    // before Restart, because the report is written while the device starts.
    glcorecount::ScopedFakes fakes;
    glcorecount::FakeExtensions({});
    Restart(kGfxLevelCore45);
    EXPECT_NE(report().find("glGetString(GL_EXTENSIONS) - failure\n"), std::string::npos) << report();
}

// The version text as ES drivers write it ("OpenGL ES <major.minor> <build>")
// and as desktop drivers do; odd texts must not break the split.
TEST_F(GLCoreCaps, VersionTextSplitting)
{
    struct Case
    {
        const char* version;
        int esMajor;
        const char* driver;
        const char* fixed;
    };
    // The ES major number is read only after "OpenGL ES", and what follows the version number is
    // the driver part, or "n/a" if nothing does. Repeated spaces before a word are skipped, but
    // those inside the driver part stay, as in "build  7 (x)". The fixed text gets "OpenGL " in
    // front only if it doesn't begin with "OpenGL" already, so an empty version gives "OpenGL "
    // and "OpenGL 4.1" stays as it is.
    const Case cases[] = {
        {"OpenGL ES 3.2 Mesa 22.3.6", 3, "Mesa 22.3.6", "OpenGL ES 3.2 Mesa 22.3.6"},
        {"OpenGL ES 2.0", 2, "n/a", "OpenGL ES 2.0"},
        {"OpenGL ES", 0, "n/a", "OpenGL ES"},
        {"OpenGL  ES   3.1   build  7 (x)", 3, "build  7 (x)", "OpenGL  ES   3.1   build  7 (x)"},
        {"4.6.0 Vendor 535.1", 0, "n/a", "OpenGL 4.6.0 Vendor 535.1"},
        {"OpenGL 4.1", 0, "n/a", "OpenGL 4.1"},
        {"", 0, "n/a", "OpenGL "},
        {"   ", 0, "n/a", "OpenGL    "},
    };
    glcorecount::ScopedFakes fakes;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        glcorecount::FakeString(GL_VERSION, c.version);
        // The level stays at core 4.5 even when the faked text is an ES one, so these results
        // depend on the text alone.
        Restart(kGfxLevelCore45);
        EXPECT_EQ(gGraphicsCaps.versionString, c.version);
        EXPECT_EQ(gGraphicsCaps.gles.esMajorVersion, c.esMajor);
        EXPECT_EQ(gGraphicsCaps.driverVersionString, c.driver);
        EXPECT_EQ(gGraphicsCaps.fixedVersionString, c.fixed);
    }
}

// GPU families come from the renderer text, case-sensitively; each brings its
// workarounds and load-action choices.
TEST_F(GLCoreCaps, GPUFamiliesFromTheRendererText)
{
    struct Case
    {
        const char* renderer;
        bool adreno, mali, powerVR, amd, intel, tileBased;
    };
    // The flags follow the order of the fields above. "ATI" counts as AMD, and "mali-g78 adreno"
    // matches no family because of its lower case. Of these families, only Adreno, Mali and
    // PowerVR are tile-based.
    const Case cases[] = {
        {"Adreno (TM) 640", true, false, false, false, false, true},
        {"Mali-G78 MC20", false, true, false, false, false, true},
        {"PowerVR Rogue GE8320", false, false, true, false, false, true},
        {"AMD Radeon RX 6600", false, false, false, true, false, false},
        {"ATI Radeon HD", false, false, false, true, false, false},
        {"Intel(R) UHD Graphics 620", false, false, false, false, true, false},
        {"mali-g78 adreno", false, false, false, false, false, false},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", false, false, false, false, false, false},
    };
    glcorecount::ScopedFakes fakes;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.renderer);
        glcorecount::FakeString(GL_RENDERER, c.renderer);
        Restart(kGfxLevelCore45);
        const GraphicsCaps& caps = gGraphicsCaps;
        const GraphicsCapsGLES& gles = caps.gles;
        EXPECT_EQ(caps.rendererString, c.renderer);
        EXPECT_EQ(gles.isAdreno, c.adreno);
        EXPECT_EQ(gles.isMali, c.mali);
        EXPECT_EQ(gles.isPowerVR, c.powerVR);
        EXPECT_EQ(caps.isPowerVRGPU, c.powerVR);
        EXPECT_EQ(gles.isAMD, c.amd);
        EXPECT_EQ(gles.isIntel, c.intel);
        EXPECT_EQ(caps.isTileBasedGPU, c.tileBased);
        // A load whose old contents don't matter is invalidated on Adreno but cleared on PowerVR
        // and Mali. The other families do neither.
        EXPECT_EQ(gles.invalidateDontCareLoads, c.adreno);
        EXPECT_EQ(gles.clearDontCareLoads, c.powerVR || c.mali);
        EXPECT_EQ(gles.useRealBufferTargets, c.mali);
        // Needs uniform buffers from the driver as well, so the expected value follows the
        // detected capability and only Adreno switches it off.
        EXPECT_EQ(gles.useUniformBufferSkinning, gles.hasUniformBuffer && !c.adreno);
        // ETC2 and EAC are refused on AMD drivers even where the level has them.
        EXPECT_EQ(caps.supportsTextureFormat[41], !c.amd);
        EXPECT_EQ(gles.hasImplementationReadFormat, !c.intel);
        // The conditional takes the whole && expression as its test. With the ES2 compatibility
        // extension and no Intel GPU, the answer is true only for AMD; on Intel or without the
        // extension it is always true. A Mali text on a driver with the extension thus expects
        // false.
        EXPECT_EQ(gles.drawBufferNoneForEmptySlot, DriverHas("GL_ARB_ES2_compatibility") && !c.intel ? c.amd : true);
    }
}

// Driver limits beyond the state cache's tables are cut to them; a driver
// answering 0 colour attachments still gets one.
TEST_F(GLCoreCaps, LimitsAreCutToTheCacheTables)
{
    struct Case
    {
        GLenum pname;
        GLint driver;
        // A plain function pointer, filled by lambdas without captures. It reads the global when
        // called, so it sees the values detected after that row's Restart.
        int (*read)();
        int expected;
    };
    // The faked answers lie outside the allowed range on purpose: 1000 texture units must come out
    // as the table size, 16 colour attachments as 8, and 0 as 1. The texture unit limit appears
    // twice because two fields are filled from it.
    const Case cases[] = {
        {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 1000, [] { return gGraphicsCaps.maxTexImageUnits; }, ApiGLES::kMaxTextureUnits},
        {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 1000, [] { return gGraphicsCaps.maxTexUnits; }, ApiGLES::kMaxTextureUnits},
        {GL_MAX_VERTEX_ATTRIBS, 64, [] { return static_cast<int>(gGraphicsCaps.gles.maxVertexAttribs); }, ApiGLES::kMaxVertexAttribs},
        {GL_MAX_COLOR_ATTACHMENTS, 16, [] { return gGraphicsCaps.maxMRTs; }, 8},
        {GL_MAX_COLOR_ATTACHMENTS, 0, [] { return gGraphicsCaps.maxMRTs; }, 1},
        {GL_MAX_UNIFORM_BUFFER_BINDINGS, 500, [] { return static_cast<int>(gGraphicsCaps.gles.maxUniformBufferBindings); },
         ApiGLES::kMaxUniformBufferBindings},
        {GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, 99, [] { return static_cast<int>(gGraphicsCaps.gles.maxShaderStorageBufferBindings); },
         ApiGLES::kMaxShaderStorageBindings},
        {GL_MAX_TRANSFORM_FEEDBACK_BUFFERS, 9, [] { return static_cast<int>(gGraphicsCaps.gles.maxTransformFeedbackBuffers); },
         ApiGLES::kMaxTransformFeedbackBindings},
    };
    glcorecount::ScopedFakes fakes;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.pname << " = " << std::dec << c.driver);
        // Removes the previous row's limit, so each row changes just one driver answer.
        glcorecount::ClearFakes();
        glcorecount::FakeInteger(c.pname, c.driver);
        Restart(kGfxLevelCore45);
        EXPECT_EQ(c.read(), c.expected);
    }
}

// "force-clamped" keeps to what the level guarantees; "no-extensions" makes
// every extension absent. Level 9 (4.1) leaves room for both to matter.
TEST_F(GLCoreCaps, ForceClampedAndNoExtensions)
{
    Restart(kGfxLevelCore41);
    // A copy, not a reference: the restarts below overwrite gGraphicsCaps, and these values are
    // compared with the clamped ones later.
    const GraphicsCaps full = gGraphicsCaps;
    EXPECT_FALSE(full.gles.isClamped);
    // Level 4.1 doesn't include direct state access, so it depends on the extension here, unlike
    // at level 4.5, where it is guaranteed.
    EXPECT_EQ(full.gles.directStateAccess, DriverHas("GL_ARB_direct_state_access") ? 2 : 0);
    EXPECT_EQ(full.gles.hasScaledMultisampleBlit, DriverHas("GL_EXT_framebuffer_multisample_blit_scaled"));
    EXPECT_EQ(full.hasS3TCCompression, DriverHas("GL_EXT_texture_compression_s3tc"));
    EXPECT_EQ(full.gles.hasTextureStorage, DriverHas("GL_ARB_texture_storage"));
    // Below the level that includes compute shaders, all three extensions are needed; one missing
    // turns support off.
    EXPECT_EQ(full.supportsComputeShaders, DriverHas("GL_ARB_compute_shader") && DriverHas("GL_ARB_shader_image_load_store") &&
                                              DriverHas("GL_ARB_shader_storage_buffer_object"));
    // If the driver lacked these features, finding them absent under the options below would prove
    // nothing, so the test stops here.
    ASSERT_TRUE(full.supportsComputeShaders && full.gles.directStateAccess == 2) << "the checks below need a 4.5 driver";

    {
        // The option holds for this block only. Restart has to come after it, since detection
        // reads the command line as the device starts.
        glcoretest::ScopedCommandLine options({"-force-clamped"});
        Restart(kGfxLevelCore41);
        const GraphicsCaps& clamped = gGraphicsCaps;
        EXPECT_TRUE(clamped.gles.isClamped);
        EXPECT_EQ(clamped.gles.directStateAccess, 0);
        EXPECT_FALSE(clamped.gles.hasScaledMultisampleBlit);
        EXPECT_FALSE(clamped.hasS3TCCompression);
        EXPECT_FALSE(clamped.supportsTextureFormat[10]);
        EXPECT_FALSE(clamped.gles.hasTextureStorage);
        EXPECT_FALSE(clamped.supportsComputeShaders);
        EXPECT_EQ(clamped.maxAnisoLevel, 1);
        // What the level itself brings stays.
        EXPECT_TRUE(clamped.gles.hasBlitFramebuffer);
        EXPECT_TRUE(clamped.gles.hasTextureSRGB);
        EXPECT_TRUE(clamped.gles.hasClearDepthf);
        // Clamping takes away optional features but leaves the driver's numeric limits alone.
        EXPECT_EQ(clamped.maxTextureSize, full.maxTextureSize);
        // Extension-named programs still follow the driver list.
        EXPECT_EQ(Tags(clamped.gles), Tags(full.gles));
    }
    {
        glcoretest::ScopedCommandLine options({"-no-extensions"});
        Restart(kGfxLevelCore41);
        const GraphicsCaps& none = gGraphicsCaps;
        EXPECT_FALSE(none.gles.isClamped);
        EXPECT_EQ(none.gles.directStateAccess, 0);
        EXPECT_FALSE(none.gles.hasDebugLabel);
        EXPECT_FALSE(none.gles.hasES2Compatibility);
        EXPECT_FALSE(none.supportsComputeShaders);
        // With every extension absent, the ES tags go too and only the core one is left. Clamping
        // differs here, as it keeps the tags.
        EXPECT_EQ(Tags(none.gles), "glcore ");
        EXPECT_TRUE(none.gles.hasBlitFramebuffer);
    }
    // Detection reads the options again for each device.
    Restart(kGfxLevelCore41);
    EXPECT_EQ(gGraphicsCaps.gles.directStateAccess, 2);
    EXPECT_FALSE(gGraphicsCaps.gles.isClamped);
}

TEST_F(GLCoreCaps, CompatibilityContextAtTheCoreLevel)
{
    // Changes to a compatibility context while keeping the core feature level. The checks below
    // query whichever context is current, so a failed start has to end the test.
    ASSERT_TRUE(Start(glcoretest::kCompatContext, kGfxLevelCore45));
    EXPECT_EQ(gGraphicsCaps.gles.majorVersion, DriverInteger(GL_MAJOR_VERSION));
    EXPECT_EQ(gGraphicsCaps.gles.framebufferColorFormat, 0);
    EXPECT_EQ(gGraphicsCaps.maxTexImageUnits, std::min(DriverInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), ApiGLES::kMaxTextureUnits));
    // Entry 2 is half-float RGBA, which must be renderable on this context as it is on the core
    // one.
    EXPECT_TRUE(gGraphicsCaps.supportsRenderTextureFormat[2]);
}

TEST_F(GLCoreCaps, ES2LevelOnAnESContext)
{
    ASSERT_TRUE(Start(glcoretest::kESContext, kGfxLevelES2));
    const GraphicsCaps& caps = gGraphicsCaps;
    const GraphicsCapsGLES& gles = caps.gles;
    // ES 2.0 has no version query: the numbers are fixed.
    EXPECT_EQ(gles.majorVersion, 2);
    EXPECT_EQ(gles.minorVersion, 0);
    EXPECT_EQ(caps.shaderCaps, 30);
    EXPECT_TRUE(caps.isGLESLevel);
    // ES 2.0 takes half-floats from an extension whose constant has a different value from the
    // core GL_HALF_FLOAT, so the type can't be shared between levels.
    EXPECT_EQ(gles.halfFloatType, GLenum(GL_HALF_FLOAT_OES));
    EXPECT_EQ(gles.srgbAlphaFormat, GLenum(GL_SRGB_ALPHA_EXT));
    EXPECT_TRUE(gles.hasAlphaTextures);
    EXPECT_TRUE(gles.hasImplementationReadFormat);
    // Asked through the API object because DriverHas relies on glGetStringi, which is not part of
    // ES 2.0.
    EXPECT_EQ(gles.hasVertexArrayObject, api().QueryExtension("GL_OES_vertex_array_object"));
    EXPECT_EQ(Tags(gles), "gles ");
    // Mesa answers "OpenGL ES 3.x Mesa ..." whatever version was asked for.
    const std::string version = caps.versionString;
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // It also makes the next index valid: "OpenGL ES " is ten characters long, so version[10] is
    // the major digit, and '3' - '0' gives 3.
    ASSERT_EQ(version.rfind("OpenGL ES ", 0), 0u) << version;
    EXPECT_EQ(gles.esMajorVersion, version[10] - '0');
    EXPECT_EQ(caps.fixedVersionString, version);
    // The report shows the major number from the driver's text, which can be 3 here although
    // majorVersion is fixed at 2 for this level.
    EXPECT_EQ(report().find("GLES:     " + std::to_string(gles.esMajorVersion) + "\n") != std::string::npos, true) << report();
}
