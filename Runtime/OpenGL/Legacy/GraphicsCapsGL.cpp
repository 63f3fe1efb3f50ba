// The legacy desktop GL device's capability detection: identification,
// version, IDs and video memory, limits and features from the extension
// string, texture and render-texture formats, and the workarounds for named
// drivers.
#include "Runtime/OpenGL/Legacy/GraphicsCapsGL.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "External/GLContext/GLContextLayer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/SystemInfo.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Legacy/GLIncludes.h"

namespace
{
    // GL owns the returned text, so it must not be freed. It is null when GL raises an error, for
    // example with no context current, which is why InitGL tests each string before building a
    // std::string from it.
    const char* GLString(GLenum name)
    {
        return reinterpret_cast<const char*>(glGetString(name));
    }

    // The search respects case: "NVIDIA Corporation" does not hold "ATI" although it holds "ati",
    // and InitGL has to look for "NVIDIA" and "Nvidia" separately.
    bool Contains(const std::string& text, const char* part)
    {
        return text.find(part) != std::string::npos;
    }

    // The starting 0 is what callers see when GL refuses the name, because glGetIntegerv then
    // writes nothing. Where InitGL passes the answer through Clamp, the lower bound becomes the
    // result in that case.
    int GetInteger(GLenum name)
    {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }

    int Clamp(int value, int low, int high)
    {
        return value < low ? low : (value > high ? high : value);
    }

    // Every format of the list (ended by -1) is among the driver's compressed formats.
    bool HasCompressedFormats(const GLint* required)
    {
        const int count = GetInteger(GL_NUM_COMPRESSED_TEXTURE_FORMATS);
        if (count <= 0)
            return false;
        // The second query writes as many values as GL_NUM_COMPRESSED_TEXTURE_FORMATS announced,
        // so the buffer must have that size before its address is handed to GL.
        std::vector<GLint> formats(static_cast<size_t>(count));
        glGetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, formats.data());
        // One missing format settles the answer as false. The -1 entry is what stops the walk, so
        // a list without it would be read past its end.
        for (; *required != -1; ++required)
        {
            bool found = false;
            for (GLint format : formats)
                found = found || format == *required;
            if (!found)
                return false;
        }
        return true;
    }

    // Texture formats: 6 ARGB float, 15-20 the R, RG and RGBA half and float formats.
    void DetectTextureFormats(GraphicsCaps& caps, bool hasFloat, bool hasRG)
    {
        // Indices 0 to 21 start as supported and the float ones are overwritten afterwards, so the
        // order counts. With float textures but no RG extension, 6, 17 and 20 stay true while 15,
        // 16, 18 and 19 become false.
        for (int format = 0; format <= 21; ++format)
            caps.supportsTextureFormat[format] = true;
        caps.supportsTextureFormat[6] = hasFloat;
        caps.supportsTextureFormat[17] = hasFloat;
        caps.supportsTextureFormat[20] = hasFloat;
        for (int format : {15, 16, 18, 19})
            caps.supportsTextureFormat[format] = hasFloat && hasRG;
    }

    // Reads hasRenderToTexture, which InitGL must set before the call. The indices are the numbers
    // GetRenderColorFormatGL switches on. Entries 1, 3 and 8 do not depend on framebuffer objects
    // here, but CreateRenderColorSurfaceGL tests hasRenderToTexture itself before it looks at this
    // table.
    void DetectRenderTextureFormats(GraphicsCaps& caps, bool hasFloat, bool hasRG)
    {
        const bool fbo = caps.hasRenderToTexture;
        const bool halfPixel = hasFloat && QueryExtensionGL("GL_ARB_half_float_pixel");
        const bool colorFloat = hasFloat && (QueryExtensionGL("GL_ARB_color_buffer_float") || QueryExtensionGL("GL_APPLE_float_pixels"));
        const bool depthTexture = QueryExtensionGL("GL_ARB_depth_texture");
        bool* rt = caps.supportsRenderTextureFormat;
        rt[0] = fbo;
        rt[1] = depthTexture;
        rt[3] = depthTexture;
        rt[2] = fbo && halfPixel;
        if (fbo)
            rt[4] = rt[5] = rt[6] = true;
        rt[7] = fbo;
        rt[8] = true;
        rt[10] = false;
        rt[11] = fbo && colorFloat;
        rt[12] = colorFloat && hasRG && fbo;
        rt[13] = halfPixel && hasRG && fbo;
        rt[14] = colorFloat && hasRG && fbo;
        rt[15] = halfPixel && hasRG && fbo;
        rt[16] = hasRG && fbo;
    }

    bool DetectTimerQuery(int glVersion)
    {
        // Versions are major * 10 + minor, so "<= 32" lets GL 3.3 (33) pass without either
        // extension, as timer queries are core from there on.
        if (!QueryExtensionGL("GL_EXT_timer_query") && !QueryExtensionGL("GL_ARB_timer_query") && glVersion <= 32)
            return false;
        GLint bits = 0;
        glGetQueryiv(GL_TIME_ELAPSED, GL_QUERY_COUNTER_BITS, &bits);
        // The counter holds nanoseconds: 30 bits reach about 1.07 seconds before wrapping, 29 bits
        // only about 0.54. A driver that reports 0 bits has the entry point but no usable counter,
        // and bits also stays 0 if the query fails.
        return bits > 29;
    }

    void DetectVideoMemory(GraphicsCaps& caps, const glcontext::RendererInfo& info)
    {
        // A figure from the context layer wins, and its source is recorded beside it. Zero or a
        // negative value means nothing was reported, and the estimate from physical memory is used
        // instead.
        if (info.videoMemoryMB > 0)
        {
            caps.videoMemoryMB = static_cast<float>(info.videoMemoryMB);
            caps.glVideoMemorySource = info.source == glcontext::kRendererInfoDriverQuery ? kVideoMemoryDriverQuery : kVideoMemoryDRMDevice;
            return;
        }
        // The factor is widened before multiplying: 8192 MB is 8589934592 bytes, which does not
        // fit 32 bits. The helper turns that back into megabytes and halves it, giving 4096.
        const unsigned long long physical = static_cast<unsigned long long>(systeminfo::GetPhysicalMemoryMB()) * 1024ull * 1024ull;
        caps.videoMemoryMB = VideoMemoryFromPhysicalMemoryMB(physical);
        caps.glVideoMemorySource = kVideoMemoryPhysicalMemory;
    }
}

// Fetches the extension string anew on each call and keeps nothing, so the answer belongs to
// whichever context is current at that moment.
bool QueryExtensionGL(const char* name)
{
    return HasExtensionName(GLString(GL_EXTENSIONS), name);
}

bool HasExtensionName(const char* extensions, const char* name)
{
    // Whole names only: "GL_EXT_framebuffer_multisample" must not be found in
    // "GL_EXT_framebuffer_multisample_blit_scaled" when the driver lacks it.
    return glcontext::ListHasName(extensions, name);
}

// "2.1 Mesa 20.3" gives 21, since the space ends the scan. "4.6.0" gives 46, because the second
// '.' ends it too. "3.10" gives 31, as digits after the first minor one are passed over. A text
// that starts with a letter gives 0.
int ParseGLVersionString(const char* text, int* major, int* minor)
{
    int majorNumber = 0, minorNumber = 0;
    bool inMinor = false, minorTaken = false;
    for (const char* at = text; at && *at; ++at)
    {
        const char c = *at;
        if (c >= '0' && c <= '9')
        {
            if (!inMinor)
                majorNumber = majorNumber * 10 + (c - '0');
            else if (!minorTaken)
            {
                minorNumber = c - '0';
                minorTaken = true;
            }
        }
        else if (c == '.' && !inMinor)
            inMinor = true;
        else
            break;
        // A huge digit run is no version; stop before the number overflows.
        if (majorNumber > 100000)
            break;
    }
    if (major)
        *major = majorNumber;
    if (minor)
        *minor = minorNumber;
    // The cut-off in the loop leaves the major number at 1000009 at most, so multiplying it by ten
    // still fits an int.
    return majorNumber * 10 + minorNumber;
}

const char* GetVideoMemorySourceName(int source)
{
    switch (source)
    {
    case kVideoMemoryDriverQuery: return "renderer query";
    case kVideoMemoryDRMDevice: return "DRM device";
    case kVideoMemoryPhysicalMemory: return "physical memory";
    default: return "default";
    }
}

// Takes bytes and answers megabytes. Both divisions are on integers, so fractions are dropped:
// 8191 MB of memory gives 4095, not 4095.5.
float VideoMemoryFromPhysicalMemoryMB(unsigned long long physicalMemoryBytes)
{
    return static_cast<float>(physicalMemoryBytes / (1024ull * 1024ull) / 2ull);
}

bool AreGraphicsDriverWorkaroundsDisabled()
{
    // getenv answers null for an unset variable, so the pointer is tested before strcasecmp reads
    // it. Values such as "1" or "true" do not count as "yes".
    const char* value = getenv("VEZOD_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS");
    return value && strcasecmp(value, "yes") == 0;
}

// Changes the combined number and both parts together so that they keep agreeing. InitGL must call
// it before it stores glVersion and formats fixedVersionString, because later feature tests
// compare against glVersion.
void GraphicsCaps::AdjustBuggyVersionGL(int& version, int& major, int& minor) const
{
    if (AreGraphicsDriverWorkaroundsDisabled())
    {
        printf_console("GL: disabling graphics workarounds\n");
        return;
    }
    const bool sisVendor = vendorString.compare(0, 3, "SiS") == 0;
    const bool sisRenderer = Contains(rendererString, "Compatible VGA") || Contains(rendererString, "630/730");
    if (sisVendor && sisRenderer && version >= 20)
    {
        printf_console("GL: Wrong GL version reported, treating as GL 1.1\n");
        version = 11;
        major = 1;
        minor = 1;
    }
}

// Overrides flags and limits that InitGL has already detected, so it has to run after them; called
// earlier, its changes to hasPackedDepthStencil or hasAutoMipMapGeneration would be overwritten
// again.
void GraphicsCaps::DetectDriverBugsGL()
{
    // Both flags are cleared ahead of the early return, so switching the workarounds off leaves
    // them false instead of at an older value.
    glUseRenderbufferDepth = false;
    glBuggyPackedDepthStencil = false;
    if (AreGraphicsDriverWorkaroundsDisabled())
    {
        printf_console("GL: disabling graphics workarounds\n");
        return;
    }
    // The timer-query rule for NVIDIA concerns system versions below 10.8;
    // Linux counts as later, so it never applies here.
    if (rendererString == "NVIDIA GeForce 8600M GT OpenGL Engine")
    {
        printf_console("GL: disabling mip map calculation on Render Textures due to memory leak on NVIDIA GeForce 8600 graphics drivers.\n");
        hasAutoMipMapGeneration = false;
    }
    if (rendererString == "NVIDIA GeForce GT 650M OpenGL Engine")
        maxTextureSize = 4096;
    // With this flag, CreateRenderDepthSurfaceGL gives 24-bit depth textures a format without
    // stencil, and AttachDepth attaches no stencil from a depth texture.
    if (hasPackedDepthStencil && glIsAMD)
    {
        printf_console("GL: buggy packed depth stencil; Deferred rendering will use slower rendering path\n");
        glBuggyPackedDepthStencil = true;
        buggyPackedDepthStencil = true;
    }
    if (glIsAMD)
        buggyGBufferReadWrite = true;
    srgbOffDuringBlit = true;
    srgbWriteOnlyToSRGBTargets = true;
    glUseRenderbufferDepth = true;
    // The whole renderer string must match. Clearing hasPackedDepthStencil also makes later 24-bit
    // depth surfaces plain depth, without a stencil part.
    if (rendererString == "Intel GMA 950 OpenGL Engine")
    {
        printf_console("GL: Disabling soft shadows because of GMA950 driver bugs\n");
        buggySoftShadows = true;
        printf_console("GL: disabling mip map calculation on Render Textures due to GMA950 driver bugs\n");
        hasAutoMipMapGeneration = false;
        hasPackedDepthStencil = false;
        buggyPackedDepthStencil = true;
    }
    printf_console("GL: Detected %.0f MB VRAM\n", videoMemoryMB);
    // The figure is logged before it is raised, so the console shows what was detected: a reading
    // of 16 is printed as 16 and kept as 32.
    if (videoMemoryMB < 32.0f)
    {
        printf_console("GL: VRAM amount suspiciously low (less than 32MB for fragment program card)\n");
        videoMemoryMB = 32.0f;
    }
}

// Needs a current context, since every step below asks GL. The order matters: the version is
// corrected before features are derived from it, hasRenderToTexture is set before the
// render-texture table, and the driver workarounds come after the values they override.
void GraphicsCaps::InitGL()
{
    const char* version = GLString(GL_VERSION);
    const char* renderer = GLString(GL_RENDERER);
    const char* vendor = GLString(GL_VENDOR);
    driverVersionString = version ? version : "";
    driverLibraryString = driverVersionString;
    rendererString = renderer ? renderer : "";
    vendorString = vendor ? vendor : "";
    glIsNVIDIA = Contains(vendorString, "NVIDIA") || Contains(vendorString, "Nvidia");
    glIsAMD = Contains(vendorString, "ATI") || Contains(vendorString, "Advanced Micro Devices") || Contains(vendorString, "X.Org R300 Project");

    int major = 0, minor = 0;
    int versionNumber = ParseGLVersionString(version, &major, &minor);
    AdjustBuggyVersionGL(versionNumber, major, minor);
    glVersion = versionNumber;
    // The numbers are the corrected ones while the brackets keep the driver's own text, so a
    // version changed by AdjustBuggyVersionGL remains visible in the log.
    fixedVersionString = Format("OpenGL %d.%d [%s]", major, minor, driverVersionString.c_str());

    const glcontext::RendererInfo info = glcontext::QueryCurrentRendererInfo();
    vendorID = static_cast<int>(info.vendorID);
    rendererID = static_cast<int>(info.deviceID);
    DetectVideoMemory(*this, info);

    const char* extensions = GLString(GL_EXTENSIONS);
    printf_console("OpenGL:\n");
    printf_console("    Version:  %s\n", fixedVersionString.c_str());
    printf_console("    Renderer: %s\n", rendererString.c_str());
    printf_console("    Vendor:   %s\n", vendorString.c_str());
    printf_console("    VRAM:     %.0f MB\n", videoMemoryMB);
    printf_console("    Extensions: %s\n", extensions ? extensions : "");

    requiredShaderChannels = 0;
    usesOpenGLTextureCoords = true;
    // Projections reach this device as they are, in GL's depth range: the
    // built-in projection and view-projection that shaders read must not be
    // converted to a zero-to-one depth range the device never applies.
    usesGLProjectionConventions = true;
    maxVSyncCount = 4;
    hasAnisoFilter = QueryExtensionGL("GL_EXT_texture_filter_anisotropic");
    // The limit is an enumerant of the extension itself, so it is asked for only when the
    // extension is there; otherwise GL would raise an error.
    maxAnisoLevel = hasAnisoFilter ? GetInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT) : 1;
    maxTexImageUnits = Clamp(GetInteger(GL_MAX_TEXTURE_IMAGE_UNITS), 0, 32);
    maxTexCoords = Clamp(GetInteger(GL_MAX_TEXTURE_COORDS), 0, 8);
    maxTexUnits = Clamp(GetInteger(GL_MAX_TEXTURE_UNITS), 1, 32);
    maxTextureSize = GetInteger(GL_MAX_TEXTURE_SIZE);
    maxCubeMapSize = GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    maxRenderTextureSize = maxTextureSize;
    // A driver offering 16 draw buffers is held to 8, and one without the extension gets 1, which
    // makes SetRenderTargetGL use glDrawBuffer.
    maxMRTs = QueryExtensionGL("GL_ARB_draw_buffers") ? Clamp(GetInteger(GL_MAX_DRAW_BUFFERS), 1, 8) : 1;
    glMaxVertexAttribs = Clamp(GetInteger(GL_MAX_VERTEX_ATTRIBS), 0, 16);
    hasMultiSample = QueryExtensionGL("GL_ARB_multisample") && QueryExtensionGL("GL_EXT_framebuffer_multisample");
    // A maximum of 1 sends AllocateRenderbufferStorage straight to plain storage, so the
    // multisample entry point is not called without its extensions.
    glMaxSamples = hasMultiSample ? GetInteger(GL_MAX_SAMPLES) : 1;

    supportsHDRDeferred = true;
    glHasMipLevelBias = glVersion > 13;
    hasBlendSquare = QueryExtensionGL("GL_NV_blend_square");
    hasSeparateAlphaBlend = QueryExtensionGL("GL_EXT_blend_func_separate");
    const bool equationSeparate = QueryExtensionGL("GL_EXT_blend_equation_separate");
    // Where alpha can have its own blend factors, subtract and min/max also require separate
    // equations; lacking those, both are reported as unsupported.
    hasBlendSub = QueryExtensionGL("GL_EXT_blend_subtract") && (!hasSeparateAlphaBlend || equationSeparate);
    hasBlendMinMax = QueryExtensionGL("GL_EXT_blend_minmax") && (!hasSeparateAlphaBlend || equationSeparate);
    static const GLint kRequiredCompressedFormats[] = {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, -1};
    hasS3TCCompression = QueryExtensionGL("GL_EXT_texture_compression_s3tc") && HasCompressedFormats(kRequiredCompressedFormats);
    hasTimerQuery = DetectTimerQuery(glVersion);
    hasAutoMipMapGeneration = glVersion > 13 || QueryExtensionGL("GL_SGIS_generate_mipmap");

    const bool hasFloat = QueryExtensionGL("GL_ARB_texture_float") || glVersion > 29;
    const bool hasRG = QueryExtensionGL("GL_ARB_texture_rg");
    DetectTextureFormats(*this, hasFloat, hasRG);
    // Must come before DetectRenderTextureFormats, which reads this flag for its table.
    hasRenderToTexture = QueryExtensionGL("GL_EXT_framebuffer_object");
    hasRenderToCubemap = hasRenderToTexture;
    DetectRenderTextureFormats(*this, hasFloat, hasRG);

    hasNativeQuad = true;
    has3DTextures = QueryExtensionGL("GL_EXT_texture3D") || glVersion > 11;
    npot = npotRT = QueryExtensionGL("GL_ARB_texture_non_power_of_two") ? 2 : 0;
    hasSRGBReadWrite = QueryExtensionGL("GL_EXT_texture_sRGB") && QueryExtensionGL("GL_EXT_framebuffer_sRGB");
    presentUsesScreenBlit = true;
    hasRenderTargetStencil = true;
    hasTwoSidedStencil = true;
    hasRenderToDepthTexture = true;
    // The deferred paths resolve the depth they drew into the camera's depth
    // texture, so a deferred camera needs no depth pass of its own.
    hasDepthTextureRendering = true;
    supportsShadows = QueryExtensionGL("GL_ARB_depth_texture");
    hasNativeShadowMap = supportsShadows;
    hasPackedDepthStencil = QueryExtensionGL("GL_EXT_packed_depth_stencil");
    has16BitFloatVertex = QueryExtensionGL("GL_ARB_half_float_vertex");
    needsToSwizzleVertexColors = false;
    immediateUsesDynamicVBO = true;
    hasSparseTextures = QueryExtensionGL("GL_ARB_texture_storage") && QueryExtensionGL("GL_ARB_sparse_texture") && QueryExtensionGL("GL_ARB_internalformat_query");
    glHasMapBufferRange = QueryExtensionGL("GL_ARB_map_buffer_range");
    glHasInvalidateSubData = QueryExtensionGL("GL_ARB_invalidate_subdata");
    glHasFlushBufferRangeApple = QueryExtensionGL("GL_APPLE_flush_buffer_range");
    glHasAppleFence = QueryExtensionGL("GL_APPLE_fence");
    glHasSync = QueryExtensionGL("GL_ARB_sync") || glVersion >= 32;
    glHasFramebufferBlit = QueryExtensionGL("GL_EXT_framebuffer_blit");
    glHasSeamlessCubeMap = QueryExtensionGL("GL_ARB_seamless_cube_map");
    glNoUniformCache = false;

    DetectDriverBugsGL();
    // GL 1.5 (15) gives 20, while GL 2.0 (20) and later give 30.
    shaderCaps = glVersion < 20 ? 20 : 30;
}
