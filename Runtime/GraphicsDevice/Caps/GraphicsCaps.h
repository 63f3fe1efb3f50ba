// What the graphics device can do: names and IDs, limits, supported formats,
// rendering features and driver problems to work around.
//
// One process-wide record, gGraphicsCaps. The device fills it when it is created
// (and it is reset to a newly constructed one before a recreated device fills it
// again); afterwards it is only read, from any thread, without locking. Devices
// add the fields their detection needs to this one record; nothing redefines it.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/GraphicsDevice/Caps/GraphicsCapsGLES.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"

struct GraphicsCaps
{
    static constexpr int kTextureFormatCount = 62;        // TextureFormat 0..61
    static constexpr int kRenderTextureFormatCount = 22;  // RenderTextureFormat 0..21
    static constexpr int kDepthFormatCount = 3;           // DepthBufferFormat 0..2

    GraphicsCaps();

    // Empties the six strings and frees their storage.
    void ClearMemory();
    // Derives the pre-pass and deferred rendering-path flags once the device has
    // filled the record; physicalMemoryMB 0 means unknown (counts as enough).
    void SharedCapsPostInitialize();
    void SharedCapsPostInitialize(int physicalMemoryMB);
    // Empty when the device is good enough, else the message for the user.
    std::string CheckGPUSupported() const;  // for the current device's renderer
    std::string CheckGPUSupported(GfxDeviceRenderer renderer) const;

    // The legacy desktop GL device's detection (defined with that device): fills
    // the record from the current GL context; the version correction for drivers
    // known to report a wrong one; the workarounds for known drivers.
    void InitGL();
    void AdjustBuggyVersionGL(int& version, int& major, int& minor) const;
    void DetectDriverBugsGL();

    // Names and identification.
    std::string rendererString;
    std::string vendorString;
    std::string driverVersionString;
    std::string fixedVersionString;
    std::string driverLibraryString;
    std::string versionString;                // the driver's version text as reported
    int vendorID = 0;
    int rendererID = 0;

    // Limits.
    int shaderCaps = 20;                      // 20, 30, 40 or 50
    uint32_t requiredShaderChannels = 4;      // channels served by default streams when a mesh lacks them
    float videoMemoryMB = 16.0f;
    bool usesOpenGLTextureCoords = false;
    bool usesHalfTexelOffset = false;
    int maxVSyncCount = 0;
    int maxAnisoLevel = 1;
    int maxTexImageUnits = 8;
    int maxTexCoords = 1;
    int maxTexUnits = 1;
    int maxTextureSize = 256;
    int maxCubeMapSize = 64;
    int maxRenderTextureSize = 128;
    int maxMRTs = 1;

    // Features and format tables.
    bool supportsHDRDeferred = false;
    bool usesGLProjectionConventions = false;   // projection matrices reach the device in GL conventions
    bool hasAnisoFilter = false;
    bool hasMipMaxLevel = false;
    bool hasMultiSample = false;
    bool hasMultiSampleAutoResolve = false;
    bool supportsMSAAImageEffects = false;
    bool hasBlendSquare = false;
    bool hasSeparateAlphaBlend = false;
    bool hasBlendSub = false;
    bool hasBlendMinMax = false;
    bool hasBlendLogicOps = false;
    bool hasBlendAdvanced = false;
    bool hasBlendAdvancedCoherent = false;
    bool hasS3TCCompression = false;
    bool hasTimerQuery = false;
    bool hasAutoMipMapGeneration = false;
    bool supportsTextureFormat[kTextureFormatCount];
    bool supportsRenderTextureFormat[kRenderTextureFormatCount];
    bool supportsRandomWriteRenderTextureFormat[kRenderTextureFormatCount];
    uint32_t msaaSampleCountMask[kRenderTextureFormatCount];
    uint32_t msaaSampleCountMaskSRGB[kRenderTextureFormatCount];
    uint32_t msaaSampleCountMaskDepth[kDepthFormatCount];
    bool hasNativeQuad = false;               // otherwise dynamic geometry turns quads into triangles
    bool has3DTextures = false;
    int npot = 0;                             // 0 none, 1 restricted, 2 full
    int npotRT = 0;
    bool npotRestrictedNoCompressed = false;
    bool hasSRGBReadWrite = false;
    bool supportsComputeShaders = false;
    bool supportsInstancing = false;
    bool presentUsesScreenBlit = false;
    bool hasRenderToTexture = false;
    bool hasRenderToCubemap = false;
    bool hasRenderTo3D = false;
    bool hasStencil = false;
    bool supportsShadows = true;
    bool hasPackedDepthStencil = false;
    bool hasRenderToDepthTexture = false;
    bool hasRenderTargetStencil = false;
    bool hasNativeShadowMap = false;
    bool supportsShadowCascades = true;
    bool preferFullClear = false;
    bool hasTwoSidedStencil = false;
    bool allowForwardMultiStage = true;
    bool hasTransformFeedback = false;
    bool has16BitFloatVertex = false;
    bool hasSignedByteVertex = false;         // normalised signed byte vertex components (GL_BYTE attributes)
    bool needsToSwizzleVertexColors = false;  // vertex colours stored blue, green, red, alpha
    bool fontCacheUsesReadableTexture = false;
    bool needsCubemapFaceClear = false;
    bool supportsGrabPass = true;
    // Point-light shadow cube maps hold distances encoded in eight-bit
    // colour, for devices that cannot render into float cube maps.
    bool needsColorEncodedPointShadows = false;
    bool immediateUsesDynamicVBO = false;     // immediate drawing writes into the dynamic geometry buffer
    bool hasPrePassRenderLoop = false;
    bool hasDeferredRenderLoop = false;
    int hasSparseTextures = 0;
    bool hasMixedBitDepthMRTs = false;        // render targets of one setup may differ in bit depth
    bool hasMipLevelBias = false;
    bool coreProfileLighting = false;         // read by deferred and forward light and shadow rendering
    bool coreProfileForwardLoop = false;      // read by the forward render loops
    bool hasStereo = false;
    bool hasNativeDepthTexture = false;
    bool hasDepthTextureRendering = false;
    bool hasStencilInDepthTexture = false;
    bool isTileBasedGPU = false;
    bool isPowerVRGPU = false;                // read by the render loops
    bool isGLESLevel = false;                 // read by shadow-map preparation
    // The device decodes RGBM textures in shaders (when it has enough texture
    // units); otherwise uploads decode them on the CPU.
    bool hasGPURGBMDecode = true;

    // Driver problems.
    bool buggySoftShadows = false;
    bool buggyPackedDepthStencil = false;
    bool buggyMipmappedCubemaps = false;
    bool buggyMipmapped3DTextures = false;
    bool buggyShadowMapBilinear = false;
    bool buggyGBufferReadWrite = false;
    bool srgbOffDuringBlit = false;
    bool srgbWriteOnlyToSRGBTargets = false;
    bool nativeShadowMapAlwaysBilinear = false;
    bool buggyDepthResolve = false;
    bool srgbWriteFollowsTarget = false;

    // Legacy desktop GL device part.
    int glVersion = 0;                        // major * 10 + minor
    int glMaxVertexAttribs = 0;
    int glMaxSamples = 0;
    bool glHasMapBufferRange = false;
    bool glHasAppleFence = false;
    bool glHasFramebufferBlit = false;
    bool glHasSeamlessCubeMap = false;
    bool glNoUniformCache = false;
    bool glIsAMD = false;
    bool glIsNVIDIA = false;
    bool glUseRenderbufferDepth = false;
    bool glBuggyPackedDepthStencil = false;
    bool glHasMipLevelBias = false;           // texture LOD bias can be set
    bool glHasInvalidateSubData = false;      // buffer contents can be invalidated before writing
    bool glHasFlushBufferRangeApple = false;
    bool glHasSync = false;                   // fence sync objects: present throttling without the APPLE fence
    // Where videoMemoryMB came from: 0 the constructor's default, 1 the driver's
    // renderer query, 2 the DRM device, 3 derived from physical memory.
    int glVideoMemorySource = 0;

    // GL core / ES device part.
    GraphicsCapsGLES gles;
};

extern GraphicsCaps gGraphicsCaps;

// Frees the strings of gGraphicsCaps; the device shutdown calls it.
void CleanupGraphicsCapsMemory();
