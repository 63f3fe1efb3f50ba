// The GL core / ES device's own small enumerations (namespace gl): the values
// its pieces pass around instead of GL enums, translated to GL by
// TranslateGLES. Their numbers index the translation tables, so they are fixed.
#pragma once

#include <cstdint>

namespace gl
{
    enum FramebufferTarget : int32_t
    {
        kDrawFramebuffer = 0,
        kReadFramebuffer = 1,
        kFramebufferTargetCount = 2
    };

    // Targets 0 to 9 bind one buffer; 10 to 13 have indexed binding points.
    enum BufferTarget : int32_t
    {
        kElementArrayBuffer = 0,
        kArrayBuffer = 1,
        kCopyWriteBuffer = 2,
        kCopyReadBuffer = 3,
        kPixelPackBuffer = 4,
        kPixelUnpackBuffer = 5,
        kDispatchIndirectBuffer = 6,
        kDrawIndirectBuffer = 7,
        kParameterBuffer = 8,
        kQueryBuffer = 9,
        kUniformBuffer = 10,
        kTransformFeedbackBuffer = 11,
        kShaderStorageBuffer = 12,
        kAtomicCounterBuffer = 13,
        kBufferTargetSingleCount = 10,
        kBufferTargetCount = 14
    };

    enum ObjectType : int32_t
    {
        kBuffer = 0,
        kShader = 1,
        kProgram = 2,
        kVertexArray = 3,
        kQuery = 4,
        kProgramPipeline = 5,
        kTransformFeedback = 6,
        kSampler = 7,
        kTexture = 8,
        kRenderbuffer = 9,
        kFramebuffer = 10,
        kObjectTypeCount = 11
    };

    enum EnabledCap : int32_t
    {
        kBlend = 0,
        kColorLogicOp = 1,
        kCullFace = 2,
        kDebugOutput = 3,
        kDebugOutputSynchronous = 4,
        kDepthClamp = 5,
        kDepthTest = 6,
        kDither = 7,
        kFramebufferSRGB = 8,
        kLineSmooth = 9,
        kMultisample = 10,
        kPolygonOffsetFill = 11,
        kPolygonOffsetLine = 12,
        kPolygonOffsetPoint = 13,
        kPolygonSmooth = 14,
        kPrimitiveRestart = 15,
        kPrimitiveRestartFixedIndex = 16,
        kRasterizerDiscard = 17,
        kSampleAlphaToCoverage = 18,
        kSampleAlphaToOne = 19,
        kSampleCoverage = 20,
        kSampleShading = 21,
        kSampleMask = 22,
        kScissorTest = 23,
        kStencilTest = 24,
        kTextureCubeMapSeamless = 25,
        kProgramPointSize = 26,
        kEnabledCapCount = 27
    };

    enum ShaderStage : int32_t
    {
        kVertexShaderStage = 0,
        kTessControlShaderStage = 1,
        kTessEvaluationShaderStage = 2,
        kGeometryShaderStage = 3,
        kFragmentShaderStage = 4,
        kComputeShaderStage = 5,
        kShaderStageCount = 6
    };

    // How an attribute's components reach the shader.
    enum VertexArrayAttribKind : int32_t
    {
        kVertexArrayAttribFloat = 0,       // converted to float
        kVertexArrayAttribNormalized = 1,  // fixed point normalised to float
        kVertexArrayAttribInteger = 2,     // kept integer
        kVertexArrayAttribLong = 3,        // 64-bit components kept double
        kVertexArrayAttribKindCount = 4
    };

    enum MemoryBarrierType : int32_t
    {
        kBarrierVertexAttribArray = 0,
        kBarrierElementArray = 1,
        kBarrierUniform = 2,
        kBarrierTextureFetch = 3,
        kBarrierShaderImageAccess = 4,
        kBarrierCommand = 5,
        kBarrierPixelBuffer = 6,
        kBarrierTextureUpdate = 7,
        kBarrierBufferUpdate = 8,
        kBarrierFramebuffer = 9,
        kBarrierTransformFeedback = 10,
        kBarrierAtomicCounter = 11,
        kBarrierShaderStorage = 12,
        kMemoryBarrierTypeCount = 13
    };

    // Which source each of red, green, blue and alpha reads.
    enum TextureSwizzleFunc : int32_t
    {
        kTextureSwizzleZZZO = 0,   // 0, 0, 0, 1
        kTextureSwizzleRZZO = 1,   // r, 0, 0, 1
        kTextureSwizzleRGZO = 2,   // r, g, 0, 1
        kTextureSwizzleRGBO = 3,   // r, g, b, 1
        kTextureSwizzleRGBA = 4,   // identity
        kTextureSwizzleBGRO = 5,   // b, g, r, 1
        kTextureSwizzleBGRA = 6,   // b, g, r, a
        kTextureSwizzleZZZR = 7,   // alpha from red
        kTextureSwizzleARGB = 8,   // a, r, g, b
        kTextureSwizzleFuncCount = 9
    };

    enum FramebufferRead : int32_t
    {
        kReadNone = 0,
        kReadKeep = 1,   // the read buffer is left as it is; never translated
        kReadBack = 2,
        kReadColor0 = 3, // up to kReadColor0 + 7
        kFramebufferReadCount = 11
    };

    enum FramebufferMask : int32_t
    {
        kMaskColor = 0,
        kMaskDepth = 1,
        kMaskStencil = 2,
        kMaskColorDepth = 3,
        kFramebufferMaskCount = 4
    };

    enum DriverQuery : int32_t
    {
        kDriverVendor = 0,
        kDriverRenderer = 1,
        kDriverVersion = 2
    };
}
