// The GL core / ES device's translation of engine enumerations (texture and
// render-texture formats, dimensions, vertex component formats, render-state
// codes, primitive types, filter and wrap modes) and of its own gl::
// enumerations into GL enum values, and a few of them back.
//
// The record is filled by Init once the device's capabilities are known and
// is read-only afterwards: every lookup is an array read. Each device builds
// its tables from its own capabilities (a device recreated at another level,
// or a second device, never sees the tables of an earlier one). Values outside
// an enumeration translate to kInvalidEnum rather than reading past a table.
#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"
#include "Runtime/OpenGL/Context/GfxDeviceLevelGL.h"
#include "Runtime/OpenGL/Core/GLESEnums.h"
#include "Runtime/OpenGL/Core/GLESTypes.h"

struct GraphicsCaps;

// Render-state codes of the shader pass state (defined with the shader code;
// their definitions keep these 32-bit underlying types): compare 0 disabled,
// 1 never to 8 always; stencil operations 0 to 7; blend factors 0 to 10;
// blend operations 0 to 4, logical 5 to 20, advanced 21 to 35.
enum CompareFunction : int32_t;
enum StencilOp : int32_t;
enum BlendMode : int32_t;
enum BlendOp : int32_t;

// Flags of a texture format row.
enum FormatDescFlagsGLES : uint32_t
{
    kFormatCompressed = 1,
    kFormatETCFamily = 2,        // ETC, ETC2 and EAC
    kFormatTextureStorage = 4    // may be allocated with texture storage
};

// How one TextureFormat is stored and uploaded.
struct FormatDescGLES
{
    GLenum sizedFormat;           // the key of the reverse lookups
    GLenum linearInternalFormat;  // unsized at ES 2.0 without texture storage
    GLenum sRGBInternalFormat;
    GLenum externalFormat;        // 0 for compressed formats
    GLenum type;                  // 0 for compressed formats
    uint32_t flags;               // FormatDescFlagsGLES
    gl::TextureSwizzleFunc swizzle;
};

class TranslateGLES
{
public:
    static constexpr GLenum kInvalidEnum = 0xBEEFBEEF;
    static constexpr int kTextureFormatCount = 62;
    static constexpr int kRenderTextureFormatCount = 22;
    static constexpr int kDepthFormatCount = 3;
    static constexpr int kVertexFormatCount = 5;
    static constexpr int kTextureTargetCount = 3;   // TextureDimension 2, 3, 4
    // The answer of the reverse texture-target lookup when nothing matches.
    static constexpr int32_t kUnknownTextureDimension = -1;

    TranslateGLES();

    // Fills every capability-dependent table from caps for the level.
    void Init(const GraphicsCaps& caps, GfxDeviceLevelGL level);
    void InitTextureTarget(const GraphicsCaps& caps, GfxDeviceLevelGL level);
    void InitTextureFormat(const GraphicsCaps& caps, GfxDeviceLevelGL level);
    void InitRenderFormat(const GraphicsCaps& caps, GfxDeviceLevelGL level);
    void InitDepthFormat(const GraphicsCaps& caps, GfxDeviceLevelGL level);
    void InitVertexType(const GraphicsCaps& caps, GfxDeviceLevelGL level);
    void InitBufferTarget(const GraphicsCaps& caps, GfxDeviceLevelGL level);
    void InitObjectType(const GraphicsCaps& caps, GfxDeviceLevelGL level);
    void InitFramebufferTarget(const GraphicsCaps& caps, GfxDeviceLevelGL level);

    // ---- Record lookups ----
    GLenum GetTextureTarget(TextureDimension dimension) const;
    // 2, 3 or 4 for the first dimension whose target is glTarget, else kUnknownTextureDimension.
    int32_t GetTextureTarget(GLenum glTarget) const;
    const FormatDescGLES& GetTextureFormatGLES(TextureFormat format) const;
    // The lowest-numbered row whose sized format is glFormat, else row 0.
    const FormatDescGLES& GetTextureFormatGLES(GLenum glFormat) const;
    // That row's format value, else kInvalidEnum.
    GLenum GetTextureFormatVezod(GLenum glFormat) const;
    GLenum GetRenderFormat(RenderTextureFormat format) const;
    GLenum GetRenderFormat(DepthBufferFormat format) const;
    // The first render-texture format whose internal format is glFormat, else kInvalidEnum.
    GLenum GetRenderFormat(GLenum glFormat) const;
    GLenum GetBufferTarget(gl::BufferTarget target) const;
    GLenum VertexType(VertexChannelFormat format) const;
    GLenum ObjectType(gl::ObjectType type) const;
    GLenum FramebufferTarget(gl::FramebufferTarget target) const;

    // ---- Constant translations ----
    static GLenum Func(CompareFunction function);
    static GLenum StencilOperation(StencilOp operation);
    static GLenum BlendFactor(BlendMode factor);
    static GLenum BlendEquation(BlendOp operation);
    static GLenum Topology(GfxPrimitiveType type);
    static GLenum GetShaderStage(gl::ShaderStage stage);
    static gl::ShaderStage GetShaderStage(GLenum glStage);   // kInvalidEnum (as a stage) when unknown
    static const char* GetShaderTitle(gl::ShaderStage stage);
    static GLenum FramebufferRead(gl::FramebufferRead read);
    static GLenum FilterMin(TextureFilterMode filter, bool hasMipmaps);
    static GLenum FilterMag(TextureFilterMode filter);
    static GLenum Wrap(TextureWrapMode wrap);
    static GLbitfield FramebufferMask(gl::FramebufferMask mask);
    static GLenum Enable(gl::EnabledCap cap);
    static GLbitfield MemoryBarrierBits(gl::MemoryBarrierType type);
    // The red, green, blue and alpha sources; the identity for a value outside the enumeration.
    static const GLint* GetTextureSwizzle(gl::TextureSwizzleFunc swizzle);

    // ---- The packed format byte of a vertex attribute binding ----
    static uint8_t VertexArrayKindBitfield(gl::VertexArrayAttribKind kind);
    static uint8_t VertexArraySizeBitfield(int componentCount);
    static uint8_t VertexArrayTypeBitfield(VertexChannelFormat format);

private:
    GLenum m_FramebufferTargets[gl::kFramebufferTargetCount];
    GLenum m_TextureTargets[kTextureTargetCount];
    FormatDescGLES m_TextureFormats[kTextureFormatCount];
    GLenum m_RenderFormats[kRenderTextureFormatCount];
    GLenum m_DepthFormats[kDepthFormatCount];
    GLenum m_VertexTypes[kVertexFormatCount];
    GLenum m_BufferTargets[gl::kBufferTargetCount];
    GLenum m_ObjectTypes[gl::kObjectTypeCount];
};

// The binding query of a buffer target (the debug consistency checks read it).
GLenum GetBufferTargetBindingQueryGLES(gl::BufferTarget target);
