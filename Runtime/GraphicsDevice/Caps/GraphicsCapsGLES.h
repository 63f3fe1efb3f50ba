// The GL core / ES device's part of the capability record. Its capability
// detection fills it once when the device is created; every GL core code path
// is chosen by these flags, never by whether an entry point was found.
// The feature level comes first and the version numbers last.
#pragma once

#include <cstdint>

struct GraphicsCapsGLES
{
    static constexpr int kMaxProgramTags = 10;

    int32_t featureLevel = 0;   // the device's GL level (GfxDeviceLevelGL)
    bool isClamped = false;     // "force-clamped": extensions beyond the level are ignored
    int32_t maxVertexAttribs = 0;
    int32_t maxSamples = 1;
    int32_t hasVertexTextures = 0;
    int32_t maxUniformBufferBindings = 0;
    int32_t maxTransformFeedbackBuffers = 0;
    int32_t maxShaderStorageBufferBindings = 0;
    int32_t maxAtomicCounterBufferBindings = 0;
    int32_t maxUniformBlockSize = 0;
    int32_t maxVertexUniformComponents = 0;
    int32_t esMajorVersion = 0;
    int32_t directStateAccess = 0;   // 0 none, 1 the extension's form, 2 full
    // GLSL program tags the device accepts, in preference order.
    const char* programTags[kMaxProgramTags] = {};
    int32_t programTagCount = 0;
    int32_t framebufferColorFormat = 0;   // RenderTextureFormat of the default framebuffer
    uint32_t maxSamplesQuery = 0;         // the GL limit that gives maxSamples
    uint32_t halfFloatType = 0;
    uint32_t srgbAlphaFormat = 0;
    int32_t bufferCopyMode = 1;           // 2 with buffer-to-buffer copies, else 1
    bool isPowerVR = false;
    bool isMali = false;
    bool isAdreno = false;
    bool isTegra = false;
    bool isIntel = false;
    bool isAMD = false;
    bool isVivante = false;
    bool invalidateDontCareLoads = false;
    bool clearDontCareLoads = false;
    bool hasTextureSRGB = false;
    bool hasTextureSRGBDecode = false;
    bool hasS3TCSRGB = false;
    bool hasPVRTCSRGB = false;
    bool hasES2Compatibility = false;
    bool hasES3Compatibility = false;
    bool hasES31Compatibility = false;
    bool hasProgramBinary = false;
    bool hasGeometryShader = false;
    bool hasTessellationShader = false;
    bool hasUniformBuffer = false;
    bool useUniformBufferSkinning = false;
    bool hasKHRDebug = false;
    bool debugOutputEnabled = false;
    bool hasDebugAnnotations = false;
    bool hasDebugLabel = false;
    bool hasBlitFramebuffer = false;
    bool hasReadDrawFramebuffers = false;
    bool hasSRGBWriteControl = false;
    bool hasScaledMultisampleBlit = false;
    bool hasInvalidateFramebuffer = false;
    bool hasDrawBuffers = false;
    bool drawBufferNoneForEmptySlot = false;
    bool hasDepth24 = false;
    int32_t textureSwizzleMode = 0;   // 2 swizzle parameters, 1 BGRA formats only, 0 neither
    bool hasTextureStorage = false;
    bool hasAlphaTextures = false;
    bool hasHalfFloatLinearFilter = false;
    bool hasFloatLinearFilter = false;
    bool hasMultisampleTextures = false;
    bool desktopGLContext = false;
    bool hasAlphaTextureStorage = false;
    bool hasSamplerObjects = false;
    bool hasMapBuffer = false;
    bool hasMapBufferRange = false;
    bool hasQueryBufferObject = false;
    bool hasCopyBuffer = false;
    bool hasIndirectParameters = false;
    bool hasVertexArrayObject = false;
    bool hasDrawIndirect = false;
    bool hasMultiDrawIndirect = false;
    bool hasDrawBaseVertex = false;
    bool hasStencilTexturing = false;
    bool hasHighPrecisionFragment = false;
    // Driver workarounds; detection sets none of them.
    bool adrenoTextureUploadWorkaround = false;
    bool blendInsteadOfColorMask = false;
    bool prepareOnRenderTargetChange = false;
    bool buggyTexStorageETC = false;        // ETC and EAC textures are specified level by level
    bool unbindBufferAfterUpdate = false;   // each buffer update ends by binding 0
    bool useRealBufferTargets = false;
    bool hasPolygonMode = false;
    bool hasClearDepthf = false;
    bool hasDisjointTimerQuery = false;
    bool hasImplementationReadFormat = false;
    bool hasInternalFormatQuery2 = false;
    bool hasNVDepthNonlinear = false;
    bool hasNVCoverageSample = false;
    bool renderToMipLevels = false;
    // API version the driver reports; 0 and 0 when unknown.
    int32_t majorVersion = 0;
    int32_t minorVersion = 0;
};
