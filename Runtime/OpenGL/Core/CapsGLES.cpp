/*
 * Fills the capability record that the GL device consults, from the context level, the driver's
 * strings, its extension list and its numeric limits. InitCaps runs first and works in numbered
 * steps where later steps read flags set by earlier ones, so their order matters. Many features
 * follow one pattern: granted when the level guarantees them, otherwise granted by an extension
 * unless the "force-clamped" argument is given. InitRenderTextureFormatSupport follows and reads
 * the finished record, then asks the driver about render texture formats by building small test
 * framebuffers. Both query GL through the ApiGLES object, so the context must be current.
 */
#include "Runtime/OpenGL/Core/CapsGLES.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/ApiGLES.h"
#include "Runtime/OpenGL/Core/FormatUtilsGLES.h"
#include "Runtime/OpenGL/Core/GLESConstants.h"
#include "Runtime/OpenGL/Core/TranslateGLES.h"

// Set by InitCaps to point inside the caller's GraphicsCaps, which must therefore outlive every
// use of this pointer.
GraphicsCapsGLES* g_GraphicsCapsGLES = nullptr;

namespace
{
    // The level classes detection decides by.
    struct Levels
    {
        // The numbered core flags are cumulative: a core 4.3 context sets core33, core40, core41,
        // core42 and core43, but not core44. Likewise es31 implies es3, and aep implies both. The
        // flags es2 and level13 each match a single level.
        bool es2, es3, es31, aep, es, core, core33, core40, core41, core42, core43, core44, level13;

        explicit Levels(GfxDeviceLevelGL level)
        {
            es2 = level == kGfxLevelES2;
            // The range tests here and below depend on the order of the level enumeration, so a
            // new level has to be inserted in its proper place.
            es3 = level >= kGfxLevelES3 && level <= kGfxLevelES31AEP;
            es31 = level == kGfxLevelES31 || level == kGfxLevelES31AEP;
            aep = level == kGfxLevelES31AEP;
            es = IsGfxLevelES(level);
            core = IsGfxLevelCore(level);
            core33 = core && level >= kGfxLevelCore33;
            core40 = core && level >= kGfxLevelCore40;
            core41 = core && level >= kGfxLevelCore41;
            core42 = core && level >= kGfxLevelCore42;
            core43 = core && level >= kGfxLevelCore43;
            core44 = core && level >= kGfxLevelCore44;
            level13 = level == kGfxLevelCore45;
        }
    };

    // The driver's version text split at blanks into at most four parts, the
    // fourth keeping the rest of the text.
    std::vector<std::string> SplitVersion(const std::string& version)
    {
        // "OpenGL ES 3.1 build 7 x" becomes "OpenGL", "ES", "3.1" and "build 7 x". A text with
        // fewer words gives fewer parts, and an empty text gives none, so callers must check the
        // count before indexing.
        std::vector<std::string> parts;
        size_t at = 0;
        while (at < version.size() && parts.size() < 4)
        {
            // Runs of blanks count as one separator, which keeps empty parts out of the result.
            while (at < version.size() && version[at] == ' ')
                ++at;
            // Reached when the text ends in blanks.
            if (at >= version.size())
                break;
            // Three parts are done, so everything left is taken as the fourth, inner blanks
            // included.
            if (parts.size() == 3)
            {
                parts.push_back(version.substr(at));
                break;
            }
            const size_t end = version.find(' ', at);
            parts.push_back(version.substr(at, end == std::string::npos ? std::string::npos : end - at));
            at = end == std::string::npos ? version.size() : end;
        }
        return parts;
    }

    // Drivers may report more slots than ApiGLES has a maximum for; 192 texture units against a
    // maximum of 32, for instance, would give 32.
    int ClampLimit(int value, int maximum) { return std::min(value, maximum); }

    bool Contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }
}

namespace gles
{
    // Groups the levels into three shader targets. The highest group starts at ES 3.1 and core
    // 4.3, the levels at which InitCaps takes compute shaders for granted. ES 2 and any level not
    // listed get the lowest target.
    int GetShaderTargetLevel(GfxDeviceLevelGL level)
    {
        switch (level)
        {
        case kGfxLevelES31:
        case kGfxLevelES31AEP:
        case kGfxLevelCore43:
        case kGfxLevelCore44:
        case kGfxLevelCore45:
            return 50;
        case kGfxLevelES3:
        case kGfxLevelCore32:
        case kGfxLevelCore33:
        case kGfxLevelCore40:
        case kGfxLevelCore41:
        case kGfxLevelCore42:
            return 40;
        default:
            return 30;
        }
    }

    // Fills caps from top to bottom. Fields that a branch does not reach keep the value they had
    // on entry, so the caller should pass a freshly initialized record. The clamped flag, the GPU
    // family flags, compute support, texture swizzling and the depth texture flags are all read
    // again after the step that sets them, so moving a step can change results further down.
    void InitCaps(ApiGLES* api, GraphicsCaps* caps, GfxDeviceLevelGL level)
    {
        GraphicsCapsGLES& gles = caps->gles;
        g_GraphicsCapsGLES = &gles;
        const Levels is(level);
        auto ext = [api](const char* name) { return api->QueryExtension(name); };
        auto query = [api](GLenum cap) { return api->QueryCap(cap); };

        // 1. Version numbers and fixed values.
        gles.featureLevel = level;
        // ES 2 has no query for the version numbers, so they are written in directly. Later levels
        // ask the driver, which may report a higher version than the level that was requested.
        if (is.es2)
        {
            gles.majorVersion = 2;
            gles.minorVersion = 0;
        }
        else
        {
            gles.majorVersion = query(glconst::MAJOR_VERSION);
            gles.minorVersion = query(glconst::MINOR_VERSION);
        }
        caps->requiredShaderChannels = 4;
        // GL's texture origin is the bottom-left corner on every profile: render
        // textures keep a positive texel height and blits copy them unflipped.
        caps->usesOpenGLTextureCoords = true;
        // Depends on the level alone, not on extensions: an older level that exposes compute
        // through extensions keeps its lower target.
        caps->shaderCaps = GetShaderTargetLevel(level);
        caps->vendorID = 0;
        caps->rendererID = 0;

        // 2. Driver strings.
        caps->vendorString = api->GetDriverString(gl::kDriverVendor);
        caps->rendererString = api->GetDriverString(gl::kDriverRenderer);
        caps->versionString = api->GetDriverString(gl::kDriverVersion);
        // Clamping hides most optional extensions, so that the record comes close to what the
        // level itself guarantees. It does not hide all of them: checks written without the flag,
        // such as the debug label below, still see the driver's list.
        const bool clamped = HasARGV("force-clamped");
        gles.isClamped = clamped;

        // 3. The version text: "OpenGL ES <major.minor> <driver build...>" on ES drivers.
        caps->driverVersionString = "n/a";
        gles.esMajorVersion = 0;
        // Desktop drivers begin the text with the number, so the test below fails for them,
        // esMajorVersion stays 0 and driverVersionString stays "n/a".
        const std::vector<std::string> parts = SplitVersion(caps->versionString);
        if (parts.size() >= 3 && parts[0] == "OpenGL" && parts[1] == "ES")
        {
            // atoi stops at the dot, so "3.2" gives 3.
            gles.esMajorVersion = atoi(parts[2].c_str());
            // A text without a fourth part leaves "n/a" in place.
            if (parts.size() == 4)
                caps->driverVersionString = parts[3];
        }
        // Makes the text start with "OpenGL" on every driver: "4.5.0 build 12" becomes "OpenGL
        // 4.5.0 build 12", while an ES text is kept as it is. The empty test must come first
        // because parts[0] does not exist for an empty version text.
        caps->fixedVersionString = parts.empty() || parts[0] != "OpenGL" ? "OpenGL " + caps->versionString : caps->versionString;

        // 4. Projection conventions and the default framebuffer's format.
        caps->usesGLProjectionConventions = true;
        auto framebufferColorFormat = [&]() {
            if (is.core)
                return 0;
            // Only non-core levels reach this query. Red, green and blue of 5, 6 and 5 bits answer
            // 4, and any other layout answers 0.
            const FramebufferInfoGLES info = api->GetFramebufferInfo();
            return info.redBits == 5 && info.greenBits == 6 && info.blueBits == 5 ? 4 : 0;
        };
        gles.framebufferColorFormat = framebufferColorFormat();

        // 5. GPU families from the renderer text (case-sensitive).
        const std::string& renderer = caps->rendererString;
        gles.isPowerVR = Contains(renderer, "PowerVR");
        gles.isMali = Contains(renderer, "Mali");
        gles.isAdreno = Contains(renderer, "Adreno");
        gles.isTegra = Contains(renderer, "Tegra");
        gles.isIntel = Contains(renderer, "Intel");
        gles.isAMD = Contains(renderer, "AMD") || Contains(renderer, "ATI");
        gles.isVivante = Contains(renderer, "Vivante");
        // Combines four of the family flags above, so it has to follow them. A family added above
        // does not count as tile-based until it is listed here too.
        caps->isTileBasedGPU = gles.isPowerVR || gles.isMali || gles.isAdreno || gles.isVivante;
        caps->isPowerVRGPU = gles.isPowerVR;
        // This flag and the next one split the tile-based families: Adreno invalidates contents it
        // need not load, PowerVR and Mali clear them. Vivante gets neither.
        gles.invalidateDontCareLoads = gles.isAdreno;
        gles.clearDontCareLoads = gles.isPowerVR || gles.isMali;
        gles.renderToMipLevels = true;
        caps->videoMemoryMB = 1024.0f;
        // The stereo query is made on core levels alone; the && keeps it away from ES contexts,
        // which do not know that name.
        caps->hasStereo = is.core && query(glconst::STEREO) == 1;

        // 6. Debugging stays off in the player.
        gles.hasKHRDebug = false;
        gles.debugOutputEnabled = false;
        gles.hasDebugAnnotations = false;
        gles.hasDebugLabel = ext("GL_EXT_debug_label");
        // The negated flag stands first, so a clamped run does not even look the extension up.
        gles.hasNVDepthNonlinear = !clamped && ext("GL_NV_depth_nonlinear");
        gles.hasNVCoverageSample = !clamped && ext("GL_NV_coverage_sample");

        // 7. Compute and draw calls.
        if (is.core43 || is.es31)
            caps->supportsComputeShaders = true;
        else
            caps->supportsComputeShaders = !clamped && ext("GL_ARB_compute_shader") && ext("GL_ARB_shader_image_load_store") &&
                                           ext("GL_ARB_shader_storage_buffer_object");
        // Both limits are asked for only when compute is available, because older contexts do not
        // know these names. Without compute the fields keep their previous values.
        if (caps->supportsComputeShaders)
        {
            gles.maxShaderStorageBufferBindings = ClampLimit(query(glconst::MAX_SHADER_STORAGE_BUFFER_BINDINGS), ApiGLES::kMaxShaderStorageBindings);
            gles.maxAtomicCounterBufferBindings = ClampLimit(query(glconst::MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), ApiGLES::kMaxAtomicCounterBindings);
        }
        // The usual pattern of this function: the level grants the feature outright, and the
        // extension counts only when the run is not clamped. Indirect draws come with core 4.0 and
        // ES 3.1, while the multi-draw form below needs core 4.3 or an extension, even on ES 3.1.
        gles.hasDrawIndirect = is.core40 || is.es31 || (!clamped && ext("GL_ARB_draw_indirect"));
        gles.hasMultiDrawIndirect = is.core43 || (!clamped && (ext("GL_EXT_multi_draw_indirect") || ext("GL_ARB_multi_draw_indirect")));
        gles.hasDrawBaseVertex = is.core || (!clamped && (ext("GL_EXT_draw_elements_base_vertex") || ext("GL_OES_draw_elements_base_vertex") ||
                                                          ext("GL_ARB_draw_elements_base_vertex")));
        caps->supportsInstancing =
            is.core || is.es3 || (!clamped && (ext("GL_NV_draw_instanced") || ext("GL_EXT_draw_instanced") || ext("GL_ARB_draw_instanced")));

        // 8. The renderer report.
        printf_console("Renderer: %s\n", caps->rendererString.c_str());
        printf_console("Vendor:   %s\n", caps->vendorString.c_str());
        printf_console("Version:  %s\n", caps->versionString.c_str());
        printf_console("GLES:     %d\n", gles.esMajorVersion);
        const std::string extensions = api->GetExtensionString();
        // An empty list is reported as a failure but does not stop detection; levels that
        // guarantee a feature still grant it.
        if (extensions.empty())
            printf_console("glGetString(GL_EXTENSIONS) - failure\n");
        else
            DebugTextLineByLine(extensions.c_str());

        // 9. State access, formats of the level, buffer copies, multisampling.
        if (is.level13)
            gles.directStateAccess = 2;
        else if (clamped)
            gles.directStateAccess = 0;
        else if (ext("GL_ARB_direct_state_access"))
            gles.directStateAccess = 2;
        else if (ext("GL_EXT_direct_state_access"))
            gles.directStateAccess = 1;
        else
            gles.directStateAccess = 0;
        // The ES 2 extension defines its own enum value for half floats, different from the one in
        // core GL and ES 3, so the two cannot be exchanged.
        gles.halfFloatType = is.es2 ? glconst::HALF_FLOAT_OES : glconst::HALF_FLOAT;
        // ES 2 takes the unsized format name, later levels the sized one.
        gles.srgbAlphaFormat = is.es2 ? glconst::SRGB_ALPHA_EXT : glconst::SRGB8_ALPHA8;
        // Looked up once and used three times below: for the name of the sample limit, for
        // automatic resolve and for multisampling on older levels. The choice of query name
        // ignores clamping.
        const bool imgMultisample = ext("GL_IMG_multisampled_render_to_texture");
        gles.maxSamplesQuery = imgMultisample ? glconst::MAX_SAMPLES_IMG : glconst::MAX_SAMPLES;
        // Feeds both bufferCopyMode and, further down, hasCopyBuffer, so the two fields cannot
        // disagree. DataBufferGLES chooses its binding target by the latter.
        const bool copyBuffer = is.core || is.es3 || (!clamped && ext("GL_ARB_copy_buffer"));
        gles.bufferCopyMode = copyBuffer ? 2 : 1;
        caps->hasMultiSampleAutoResolve = !clamped && (ext("GL_EXT_multisampled_render_to_texture") || imgMultisample);
        // Below core and ES 3, one of several extensions is enough, except for the NV pair: its
        // multisampled buffers count only together with its blit extension.
        if (is.core || is.es3)
            caps->hasMultiSample = true;
        else if (clamped)
            caps->hasMultiSample = false;
        else
            caps->hasMultiSample = ext("GL_EXT_multisampled_render_to_texture") || imgMultisample || ext("GL_ARB_framebuffer_object") ||
                                   ext("GL_APPLE_framebuffer_multisample") ||
                                   (ext("GL_NV_framebuffer_multisample") && ext("GL_NV_framebuffer_blit"));
        // maxSamples keeps its earlier value when no form of multisampling was found. The query
        // name was chosen above, so this must come after it.
        if (caps->hasMultiSample || caps->hasMultiSampleAutoResolve)
            gles.maxSamples = query(gles.maxSamplesQuery);

        // 10. Texturing.
        const bool s3tc = ext("GL_EXT_texture_compression_s3tc") || ext("WEBGL_compressed_texture_s3tc") || ext("WEBKIT_WEBGL_compressed_texture_s3tc");
        gles.hasTextureSRGB = is.core || is.es3 || (!clamped && (ext("GL_EXT_sRGB") || ext("GL_EXT_texture_sRGB")));
        gles.hasTextureSRGBDecode = !clamped && ext("GL_EXT_texture_sRGB_decode");
        // S3TC in sRGB needs a core level and no clamping, or the NV extension, which counts even
        // in a clamped run.
        gles.hasS3TCSRGB = (is.core && !clamped && s3tc) || ext("GL_NV_sRGB_formats");
        gles.hasPVRTCSRGB = is.es && ext("GL_EXT_pvrtc_sRGB");
        caps->buggyDepthResolve = true;
        caps->srgbWriteFollowsTarget = true;
        caps->hasMipLevelBias = is.core;
        caps->coreProfileLighting = is.core;
        caps->coreProfileForwardLoop = is.core;
        // ES 2 cannot limit the highest mip level without this extension; every later level can.
        caps->hasMipMaxLevel = is.es2 ? ext("GL_APPLE_texture_max_level") : true;
        // Core and ES 3 guarantee full support for sizes that are not powers of two. Below them
        // the value starts at 1, and either extension raises it to 2: the ARB one by way of 1 + 1.
        // A clamped run stays at 1.
        if (is.core || is.es3)
            caps->npot = 2;
        else if (clamped)
            caps->npot = 1;
        else if (ext("GL_OES_texture_npot"))
            caps->npot = 2;
        else
            caps->npot = 1 + (ext("GL_ARB_texture_non_power_of_two") ? 1 : 0);
        caps->npotRT = caps->npot;
        gles.hasTextureStorage = is.core42 || is.es3 || (!clamped && (ext("GL_ARB_texture_storage") || ext("GL_EXT_texture_storage")));
        gles.hasMultisampleTextures = is.core || is.es31 || (!clamped && ext("GL_ARB_texture_multisample"));
        // Set on ES 2 alone, and there by the same two extensions as hasTextureStorage.
        gles.hasAlphaTextureStorage = is.es2 && !clamped && (ext("GL_ARB_texture_storage") || ext("GL_EXT_texture_storage"));
        // Mode 2 means real channel swizzling, mode 1 that a BGRA extension is the best on offer,
        // and mode 0 neither. The texture format table in step 16 reads this mode, so it must be
        // settled first.
        if (is.core || is.es3)
            gles.textureSwizzleMode = 2;
        else if (clamped)
            gles.textureSwizzleMode = 0;
        else if (ext("GL_ARB_texture_swizzle") || ext("GL_EXT_texture_swizzle"))
            gles.textureSwizzleMode = 2;
        else if (ext("GL_APPLE_texture_format_BGRA8888") || ext("GL_EXT_texture_format_BGRA8888") || ext("GL_IMG_texture_format_BGRA8888"))
            gles.textureSwizzleMode = 1;
        else
            gles.textureSwizzleMode = 0;
        // The core profile removed alpha-only textures; the other levels still have them.
        gles.hasAlphaTextures = !is.core;
        caps->has3DTextures = is.es2 ? ext("GL_OES_texture_3D") : true;
        gles.hasHalfFloatLinearFilter = is.es2 ? ext("GL_OES_texture_half_float_linear") || ext("GL_ARB_texture_float") : true;
        gles.hasFloatLinearFilter = is.core || ext("GL_OES_texture_float_linear") || ext("GL_ARB_texture_float");
        gles.desktopGLContext = is.core || HasARGV("force-desktop-glcontext");
        caps->hasSparseTextures = 0;
        gles.hasStencilTexturing = is.core43 || is.es31 || (!clamped && ext("GL_ARB_stencil_texturing"));
        gles.hasSamplerObjects = is.core33 || is.es3 || (!clamped && ext("GL_ARB_sampler_objects"));
        gles.hasInternalFormatQuery2 = is.core43 || (!clamped && ext("GL_ARB_internalformat_query2"));

        // 11. Texture limits and render targets.
        const int textureUnits = ClampLimit(query(glconst::MAX_COMBINED_TEXTURE_IMAGE_UNITS), ApiGLES::kMaxTextureUnits);
        // One clamped figure fills all three fields, so units, coordinates and images cannot
        // exceed ApiGLES's maximum.
        caps->maxTexImageUnits = textureUnits;
        caps->maxTexCoords = textureUnits;
        caps->maxTexUnits = textureUnits;
        caps->maxTextureSize = query(glconst::MAX_TEXTURE_SIZE);
        caps->maxCubeMapSize = query(glconst::MAX_CUBE_MAP_TEXTURE_SIZE);
        // Drivers may report zero units for vertex shaders, which ES 2 allows. Any positive number
        // is reduced to 1.
        gles.hasVertexTextures = query(glconst::MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0 ? 1 : 0;
        const bool anisotropic = (ext("GL_EXT_texture_filter_anisotropic") && !clamped) || ext("WEBKIT_EXT_texture_filter_anisotropic");
        // The limit may be queried only where the extension exists; elsewhere the name would raise
        // a GL error. The fallback of 1 makes hasAnisoFilter false on the next line.
        caps->maxAnisoLevel = anisotropic ? query(glconst::MAX_TEXTURE_MAX_ANISOTROPY_EXT) : 1;
        caps->hasAnisoFilter = caps->maxAnisoLevel > 1;
        gles.framebufferColorFormat = framebufferColorFormat();
        caps->hasRenderToTexture = true;
        caps->hasAutoMipMapGeneration = true;
        caps->hasRenderToCubemap = true;
        // Rendering into a volume is offered only together with compute, so an ES 3.0 context with
        // 3D textures but no compute answers false.
        caps->hasRenderTo3D = caps->has3DTextures && caps->supportsComputeShaders;

        // 12. Stencil, depth and framebuffers.
        const bool packedDepthStencil = ext("GL_OES_packed_depth_stencil") || ext("GL_EXT_packed_depth_stencil");
        // Stencil inside a depth texture is guaranteed by core and ES 3. ES 2 needs a packed
        // depth-stencil extension, and on Adreno also GL_OES_depth_texture_cube_map: an Adreno
        // driver listing just the packed format gets false.
        if (is.core || is.es3)
            caps->hasStencilInDepthTexture = true;
        else
            caps->hasStencilInDepthTexture = is.es2 && packedDepthStencil && (!gles.isAdreno || ext("GL_OES_depth_texture_cube_map"));
        // The shared record's packed depth-stencil flag is what the deferred paths test.
        caps->hasPackedDepthStencil = caps->hasStencilInDepthTexture;
        // On ES 2 this follows the packed format extension, not a query of its own, and the render
        // target stencil flag copies it.
        caps->hasTwoSidedStencil = !is.es2 || packedDepthStencil;
        caps->hasRenderTargetStencil = caps->hasTwoSidedStencil;
        // The level tests come before the clamp test, so clamping cannot take away what core 4.3
        // and ES 3 guarantee.
        if (is.core43 || is.es3)
            gles.hasInvalidateFramebuffer = true;
        else if (clamped)
            gles.hasInvalidateFramebuffer = false;
        else
            gles.hasInvalidateFramebuffer = ext("GL_ARB_invalidate_subdata") || ext("GL_EXT_discard_framebuffer");
        // On older levels the NV blit counts only if the driver can also choose its read buffer;
        // the ARB extension is enough alone.
        if (is.core || is.es3)
            gles.hasBlitFramebuffer = true;
        else if (clamped)
            gles.hasBlitFramebuffer = false;
        else
            gles.hasBlitFramebuffer = (ext("GL_NV_framebuffer_blit") && ext("GL_NV_read_buffer")) || ext("GL_ARB_framebuffer_blit");
        // Separate read and draw bindings come with any blit support, or with the APPLE
        // multisample extension, which resolves between two framebuffers.
        gles.hasReadDrawFramebuffers = gles.hasBlitFramebuffer || ext("GL_APPLE_framebuffer_multisample");
        gles.hasScaledMultisampleBlit = !clamped && ext("GL_EXT_framebuffer_multisample_blit_scaled");
        // The conditional covers the whole && expression. With ES2 compatibility on a renderer
        // that is not Intel, the answer is isAMD: true on AMD, false on others. On Intel, or
        // without the extension, it is true.
        if (is.core)
            gles.drawBufferNoneForEmptySlot = ext("GL_ARB_ES2_compatibility") && !gles.isIntel ? gles.isAMD : true;
        else
            gles.drawBufferNoneForEmptySlot = false;
        gles.hasDrawBuffers = !is.es2 || ext("WEBGL_draw_buffers") || (ext("GL_NV_draw_buffers") && ext("GL_NV_fbo_color_attachments"));
        gles.hasDepth24 = is.es2 ? ext("GL_OES_depth24") : true;
        // Kept between 1 and 8: a driver reporting 16 gives 8 and one reporting 0 gives 1. Without
        // draw buffers the limit is not queried, since plain ES 2 lacks that name.
        caps->maxMRTs = gles.hasDrawBuffers ? std::max(1, std::min(query(glconst::MAX_COLOR_ATTACHMENTS), 8)) : 1;
        caps->hasMixedBitDepthMRTs = !is.es2;

        // 13. Shadows, read-back formats, sRGB, buffers and vertex input.
        caps->buggySoftShadows = is.es2;
        // Every ES level can name its preferred read-back format. Desktop GL gained this through
        // ES2 compatibility, part of core since 4.1, and there Intel renderers are excluded.
        if (is.es)
            gles.hasImplementationReadFormat = true;
        else if (is.core41 || (!clamped && ext("GL_ARB_ES2_compatibility")))
            gles.hasImplementationReadFormat = !gles.isIntel;
        else
            gles.hasImplementationReadFormat = false;
        gles.hasSRGBWriteControl = is.core || (!clamped && (ext("GL_EXT_sRGB_write_control") || ext("GL_ARB_framebuffer_sRGB")));
        caps->hasSRGBReadWrite = is.core || is.es3 || (!clamped && (ext("GL_EXT_sRGB") || ext("GL_ARB_framebuffer_sRGB")));
        // The float variant of the depth clear began in ES and reached desktop GL with ES2
        // compatibility, hence the same conditions as above without the Intel exception.
        gles.hasClearDepthf = is.es || is.core41 || (!clamped && ext("GL_ARB_ES2_compatibility"));
        caps->maxRenderTextureSize = query(glconst::MAX_RENDERBUFFER_SIZE);
        // Later levels guarantee depth textures; on ES 2 any of the listed extensions will do,
        // whether clamped or not. The result also drives the two fields after it, the shadow flag
        // and format 1 in InitRenderTextureFormatSupport.
        caps->hasNativeDepthTexture = !is.es2 || ext("GL_OES_depth_texture") || ext("GL_GOOGLE_depth_texture") || ext("WEBGL_depth_texture") ||
                                      ext("GL_WEBGL_depth_texture") || ext("GL_ARB_depth_texture");
        // A depth render texture then needs no colour storage: render
        // textures of the depth format are made as depth alone.
        caps->hasRenderToDepthTexture = caps->hasNativeDepthTexture;
        caps->hasDepthTextureRendering = caps->hasNativeDepthTexture && caps->hasStencilInDepthTexture;
        caps->hasNativeShadowMap = !is.es2 || ext("GL_EXT_shadow_samplers");
        // Shadows need either comparison sampling or a readable depth texture, so an ES 2 driver
        // without shadow samplers can still have them.
        caps->supportsShadows = caps->hasNativeShadowMap || caps->hasNativeDepthTexture;
        gles.hasMapBuffer = is.core || (!clamped && (ext("GL_OES_mapbuffer") || ext("GL_ARB_vertex_buffer_object")));
        // Decides how DrawBufferGLES writes: mapped directly when true, through CPU staging memory
        // when false. A whole-buffer mapping, as in hasMapBuffer, is not enough for that.
        gles.hasMapBufferRange = is.core || is.es3 || (!clamped && (ext("GL_EXT_map_buffer_range") || ext("GL_ARB_map_buffer_range")));
        gles.hasCopyBuffer = copyBuffer;
        caps->has16BitFloatVertex = is.core || is.es3 || (!clamped && ext("GL_OES_vertex_half_float"));
        // Every channel is a generic attribute here, and GL_BYTE attributes are core in GL and ES.
        caps->hasSignedByteVertex = true;
        gles.hasVertexArrayObject = is.core || is.es31 || ext("GL_ARB_vertex_array_object") || ext("GL_OES_vertex_array_object");
        gles.hasIndirectParameters = !clamped && ext("GL_ARB_indirect_parameters");
        gles.hasQueryBufferObject = is.core44 || (!clamped && (ext("GL_ARB_query_buffer_object") || ext("GL_AMD_query_buffer_object")));
        // The three compatibility flags describe desktop contexts that accept ES features, so they
        // stay false on ES levels even where a driver lists the names.
        gles.hasES2Compatibility = is.core && ext("GL_ARB_ES2_compatibility");
        gles.hasES3Compatibility = is.core && ext("GL_ARB_ES3_compatibility");
        gles.hasES31Compatibility = is.core && ext("GL_ARB_ES3_1_compatibility");
        // High precision in fragment shaders is optional on ES 2, where it is assumed for Tegra
        // and Adreno only.
        gles.hasHighPrecisionFragment = !is.es2 || gles.isTegra || gles.isAdreno;
        caps->isGLESLevel = is.es;

        // 14. The program texts this device runs.
        gles.programTagCount = 0;
        // Tags beyond the table's capacity are dropped silently, so the important ones must be
        // added first. The count was reset just above, so a second InitCaps call starts the list
        // anew.
        auto addTag = [&gles](const char* tag) {
            if (gles.programTagCount < GraphicsCapsGLES::kMaxProgramTags)
                gles.programTags[gles.programTagCount++] = tag;
        };
        // The context's own dialect is listed first. A core context adds the ES dialects its
        // compatibility extensions let it compile, so one with both ends up with "glcore ", "gles
        // " and "gles3 ". The trailing blank is part of each tag.
        if (is.core)
        {
            addTag("glcore ");
            if (ext("GL_ARB_ES2_compatibility"))
                addTag("gles ");
            if (ext("GL_ARB_ES3_compatibility"))
                addTag("gles3 ");
        }
        else if (is.es2)
        {
            addTag("gles ");
        }
        else if (is.es3)
        {
            addTag("gles3 ");
        }
        gles.hasProgramBinary = false;

        // 15. Shader stages, transform feedback, uniform buffers, vertex input, blending, timers.
        gles.hasGeometryShader = is.core || ((is.aep || !clamped) && (ext("GL_ARB_geometry_shader4") || ext("GL_OES_geometry_shader") ||
                                                                      ext("GL_EXT_geometry_shader")));
        // The aep test exempts that level from clamping, but the extension must still be listed;
        // the level alone does not grant the stage. Core 4.0 does.
        gles.hasTessellationShader = is.core40 || ((is.aep || !clamped) && (ext("GL_ARB_tessellation_shader") || ext("GL_OES_tessellation_shader") ||
                                                                            ext("GL_EXT_tessellation_shader")));
        // The number of buffers can be queried from core 4.0 on or with the ARB extension. Core
        // 3.2 and 3.3 without it, and ES 3, are given a single buffer, and ES 2 none.
        if (is.es2)
            gles.maxTransformFeedbackBuffers = 0;
        else if (is.core40 || (!clamped && ext("GL_ARB_transform_feedback3")))
            gles.maxTransformFeedbackBuffers = ClampLimit(query(glconst::MAX_TRANSFORM_FEEDBACK_BUFFERS), ApiGLES::kMaxTransformFeedbackBindings);
        else
            gles.maxTransformFeedbackBuffers = is.core || is.es3 ? 1 : 0;
        // Derived from the count, so the flag and the limit always agree.
        caps->hasTransformFeedback = gles.maxTransformFeedbackBuffers > 0;
        // ES 2 reports its limit in vectors of four components: 256 vectors become 1024, the unit
        // the other levels use.
        gles.maxVertexUniformComponents = is.es2 ? 4 * query(glconst::MAX_VERTEX_UNIFORM_VECTORS) : query(glconst::MAX_VERTEX_UNIFORM_COMPONENTS);
        gles.hasUniformBuffer = is.es3 || (!clamped && ext("GL_ARB_uniform_buffer_object"));
        // The limits are queried only behind the flag; otherwise the fields keep their previous
        // values.
        if (gles.hasUniformBuffer)
        {
            gles.maxUniformBufferBindings = ClampLimit(query(glconst::MAX_UNIFORM_BUFFER_BINDINGS), ApiGLES::kMaxUniformBufferBindings);
            gles.maxUniformBlockSize = query(glconst::MAX_UNIFORM_BLOCK_SIZE);
        }
        // Adreno renderers are kept off this skinning path although they may have uniform buffers.
        gles.useUniformBufferSkinning = gles.hasUniformBuffer && !gles.isAdreno;
        gles.maxVertexAttribs = ClampLimit(query(glconst::MAX_VERTEX_ATTRIBS), ApiGLES::kMaxVertexAttribs);
        // Read by DataBufferGLES::translateToBufferTarget, which then binds vertex and index data
        // to their own targets instead of the copy target.
        gles.useRealBufferTargets = gles.isMali;
        caps->hasBlendSquare = true;
        caps->hasSeparateAlphaBlend = true;
        caps->hasBlendSub = true;
        // Minimum and maximum blending is an extension on ES 2 and part of every later level.
        caps->hasBlendMinMax = is.es2 ? ext("GL_EXT_blend_minmax") : true;
        caps->hasBlendAdvanced = (is.aep || !clamped) && (ext("GL_KHR_blend_equation_advanced") || ext("GL_NV_blend_equation_advanced"));
        caps->hasBlendAdvancedCoherent =
            !clamped && (ext("GL_KHR_blend_equation_advanced_coherent") || ext("GL_NV_blend_equation_advanced_coherent"));
        caps->hasS3TCCompression = !clamped && s3tc;
        gles.hasPolygonMode = is.core;
        caps->hasTimerQuery = is.core33 || (!clamped && (ext("GL_ARB_timer_query") || ext("GL_NV_timer_query") ||
                                                         ext("GL_EXT_disjoint_timer_query") || ext("GL_INTEL_timer_query")));
        // Kept apart from hasTimerQuery, which this extension also satisfies, so that callers can
        // tell which kind of timer they have.
        gles.hasDisjointTimerQuery = !clamped && ext("GL_EXT_disjoint_timer_query");

        // 16. Texture formats; entries not named keep the record's value.
        bool rgTextures, halfTextures, floatTextures;
        // Three cases: core has all three groups; ES 3 has them too, clamped or not; a clamped
        // older level has none, as the same assignment of is.es3 yields false there. Otherwise
        // each group is looked up by itself, and GL_ARB_texture_float serves both the half and the
        // full float group.
        if (is.core)
            rgTextures = halfTextures = floatTextures = true;
        else if (is.es3 || clamped)
            rgTextures = halfTextures = floatTextures = is.es3;
        else
        {
            rgTextures = ext("GL_EXT_texture_rg") || ext("GL_ARB_texture_rg");
            floatTextures = ext("GL_OES_texture_float") || ext("GL_ARB_texture_float");
            halfTextures = ext("GL_OES_texture_half_float") || ext("GL_ARB_texture_float");
        }
        // The indices below are the engine's texture format numbers, so this table must change
        // together with that enumeration.
        bool* formats = caps->supportsTextureFormat;
        formats[2] = formats[5] = formats[6] = false;
        formats[8] = is.core;
        // Desktop GL has 16-bit normalized formats built in, while ES needs the extension.
        const bool norm16 = is.es ? ext("GL_EXT_texture_norm16") : true;
        // Requires real swizzling, mode 2; the BGRA fallback of mode 1 is not enough here, though
        // it is for format 14.
        formats[9] = norm16 && gles.textureSwizzleMode == 2;
        // Full S3TC grants formats 10, 11 and 12 together. A driver with only one of the narrower
        // extensions gets just the matching entry.
        formats[10] = !clamped && (s3tc || ext("GL_EXT_texture_compression_dxt1") || ext("GL_ANGLE_texture_compression_dxt1"));
        formats[11] = !clamped && (s3tc || ext("GL_CHROMIUM_texture_compression_dxt3") || ext("GL_ANGLE_texture_compression_dxt3"));
        formats[12] = !clamped && (s3tc || ext("GL_CHROMIUM_texture_compression_dxt5") || ext("GL_ANGLE_texture_compression_dxt5"));
        formats[14] = gles.textureSwizzleMode > 0;
        // These two need both conditions, the channel layout and the half float type; format 17
        // needs the type alone. The full float entries below repeat the scheme.
        formats[15] = formats[16] = rgTextures && halfTextures;
        formats[17] = halfTextures;
        formats[18] = formats[19] = rgTextures && floatTextures;
        formats[20] = floatTextures;
        const bool pvrtc = !clamped && (ext("GL_IMG_texture_compression_pvrtc") || ext("WEBGL_compressed_texture_pvrtc"));
        for (int i = 30; i <= 33; ++i)
            formats[i] = pvrtc;
        bool etc2;
        // The AMD test comes first and so overrides the level: even a core 4.3 context on such a
        // renderer answers false. The order of these branches must stay.
        if (gles.isAMD)
            etc2 = false;
        else if (is.core43 || is.es3)
            etc2 = true;
        else
            etc2 = !clamped && (ext("GL_ARB_ES3_compatibility") || ext("WEBGL_compressed_texture_es3"));
        // An ETC2 decoder also reads ETC1 data, so ETC2 support is enough here, with the ETC1
        // extensions as the alternative.
        formats[34] = etc2 || (!clamped && (ext("GL_OES_compressed_ETC1_RGB8_texture") || ext("WEBGL_compressed_texture_etc1")));
        formats[35] = formats[36] =
            !clamped && (ext("GL_AMD_compressed_ATC_texture") || ext("GL_ATI_texture_compression_atitc") || ext("WEBGL_compressed_texture_atc"));
        for (int i = 41; i <= 47; ++i)
            formats[i] = etc2;
        // As with tessellation, the aep level ignores clamping but still needs the extension
        // listed.
        const bool astc = (is.aep || !clamped) && (ext("GL_KHR_texture_compression_astc_ldr") || ext("WEBGL_compressed_texture_astc_ldr"));
        for (int i = 48; i <= 59; ++i)
            formats[i] = astc;

        // Formats usable as images (random-write targets).
        bool* images = caps->supportsRandomWriteRenderTextureFormat;
        // Clears the whole table first, so that a device without compute reports no image format
        // at all and entries from an earlier call cannot remain.
        for (int i = 0; i < GraphicsCaps::kRenderTextureFormatCount; ++i)
            images[i] = false;
        if (caps->supportsComputeShaders)
        {
            // Six formats come with any compute support; core contexts add six more below, twelve
            // in all.
            for (int i : {0, 2, 11, 14, 17, 19})
                images[i] = true;
            if (is.core)
            {
                for (int i : {8, 12, 13, 15, 16, 18})
                    images[i] = true;
            }
        }
    }

    namespace
    {
        // Renders into a 16 x 16 texture of the format to learn whether the driver can.
        bool CheckRTFormatRenderable(ApiGLES* api, GraphicsCaps* caps, RenderTextureFormat format)
        {
            // No pixel is drawn: the driver's completeness verdict on the framebuffer is the
            // answer. The new framebuffer has to be bound before the texture is attached, since
            // attaching acts on the current binding.
            GLuint framebuffer = api->CreateFramebuffer();
            api->BindFramebuffer(gl::kDrawFramebuffer, framebuffer);
            const GLenum internalFormat = api->translate.GetRenderFormat(format);
            // Both are derived from the one internal format, so that the three arguments of
            // glTexImage2D match; a mismatched set would raise an error and leave the texture
            // without storage.
            const GLenum type = DataTypeFromFullInternal(internalFormat);
            const GLenum pixelFormat = TextureFormatFromFullInternal(internalFormat);
            const GLenum baseFormat = BaseInternalFormatForTexImage(internalFormat, static_cast<GfxDeviceLevelGL>(caps->gles.featureLevel),
                                                                    caps->gles.hasTextureStorage);
            GLuint texture = api->GenTexture(kTexDim2D);
            api->BindTexture(texture, kTexDim2D);
            api->TextureSampler(texture, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 0, 0.0f, false);
            // The null pointer allocates the level without uploading anything, which is enough for
            // a completeness check.
            api->glTexImage2D(glconst::TEXTURE_2D, 0, static_cast<GLint>(baseFormat), 16, 16, 0, pixelFormat, type, nullptr);
            api->glFramebufferTexture2D(glconst::FRAMEBUFFER, glconst::COLOR_ATTACHMENT0, glconst::TEXTURE_2D, texture, 0);
            const bool complete = api->CheckFramebuffer(framebuffer, false);
            // Unbinds before deleting. Framebuffer 0 stays bound for drawing afterwards; the
            // caller's earlier binding is not restored.
            api->BindFramebuffer(gl::kDrawFramebuffer, 0);
            api->DeleteTexture(texture);
            api->DeleteFramebuffer(framebuffer);
            return complete;
        }
    }

    // Must run after InitCaps, whose level, clamp flag and depth and shadow flags it reads.
    // Entries of the table not assigned below keep their earlier value. Since each probe changes
    // framebuffer and texture bindings, this belongs to device start-up and not to the middle of
    // rendering.
    void InitRenderTextureFormatSupport(ApiGLES* api, GraphicsCaps* caps)
    {
        const Levels is(static_cast<GfxDeviceLevelGL>(caps->gles.featureLevel));
        const bool clamped = caps->gles.isClamped;
        auto ext = [api](const char* name) { return api->QueryExtension(name); };

        const bool rgRendering = is.core || is.es3 || (!clamped && (ext("GL_EXT_texture_rg") || ext("GL_ARB_texture_rg")));
        const bool floatBuffers =
            is.core || is.es3 || (!clamped && (ext("GL_EXT_color_buffer_float") || ext("GL_ARB_texture_float") || ext("WEBGL_color_buffer_float")));
        // GL_ARB_texture_float covers half and full floats, so it appears in both conditions; the
        // EXT extensions each cover one of them.
        const bool halfBuffers = is.core || is.es3 || (!clamped && (ext("GL_EXT_color_buffer_half_float") || ext("GL_ARB_texture_float")));
        const bool rgb10a2 = !is.es2 || ext("GL_EXT_texture_type_2_10_10_10_REV");

        bool* formats = caps->supportsRenderTextureFormat;
        // The && stops before the probe when the condition is false, so formats unknown to the
        // context are never sent to the driver. When it is true, the driver still has the last
        // word.
        auto tryFormat = [&](int format, bool condition) {
            formats[format] = condition && CheckRTFormatRenderable(api, caps, static_cast<RenderTextureFormat>(format));
        };
        // Taken as supported without a probe. The next two copy flags of InitCaps, because the
        // probe attaches a colour texture and could not test depth.
        formats[0] = true;
        formats[1] = caps->hasNativeDepthTexture;
        formats[3] = caps->hasNativeShadowMap;
        // With a condition of true, the probe alone decides for these three formats on every
        // level.
        tryFormat(4, true);
        tryFormat(5, true);
        tryFormat(6, true);
        // Two-channel and one-channel float formats need both the channel layout and float
        // rendering; format 11 needs float rendering alone. The half float group below follows the
        // same scheme.
        tryFormat(14, rgRendering && floatBuffers);
        tryFormat(12, rgRendering && floatBuffers);
        tryFormat(11, floatBuffers);
        tryFormat(15, rgRendering && halfBuffers);
        tryFormat(13, rgRendering && halfBuffers);
        tryFormat(2, halfBuffers);
        tryFormat(8, rgb10a2);
        tryFormat(17, !is.es2);
        tryFormat(18, !is.es2);
        tryFormat(19, !is.es2);
        // Follows the extension test directly, without a probe.
        formats[16] = rgRendering;
        formats[10] = false;
    }
}
