// The one object through which the GL core / ES device talks to GL: the table
// of entry points, the translator, the debug aids, a shadow of the GL state
// that lets every wrapper skip a call that would change nothing, and the
// wrappers that create, bind, update, draw with and delete GL objects.
//
// The cache is trusted only after Invalidate (which every GfxContextGLES::
// MakeCurrent ends with) has put GL into a known state; until then every
// wrapper issues its call. State changed behind the layer's back must be
// followed by an Invalidate. Entries that hold kInvalidValue match no real
// name, so the first request after a reset reaches GL.
//
// Not thread-safe: used only by the thread that owns the GL context. gGL is
// the instance initialised last; code without a device at hand uses it.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"
#include "Runtime/OpenGL/Context/GfxDeviceLevelGL.h"
#include "Runtime/OpenGL/Core/ApiFuncGLES.h"
#include "Runtime/OpenGL/Core/GLESEnums.h"

class TranslateGLES;
class DebugGLES;
class GfxContextGLES;
struct ColorRGBAf;

// One attachment of a framebuffer made by ApiGLES::CreateFramebuffer.
struct AttachmentDescGLES
{
    GLenum attachment;   // GL attachment point
    GLenum kind;         // GL_RENDERBUFFER, or the texture target
    GLuint name;
    GLint level;
    GLint samples;
};

// What the current framebuffer is made of (ApiGLES::GetFramebufferInfo).
struct FramebufferInfoGLES
{
    GLint redBits = 0;
    GLint greenBits = 0;
    GLint blueBits = 0;
    GLint alphaBits = 0;
    GLint depthBits = 0;
    GLint stencilBits = 0;
    GLint samples = 0;
    GLint sampleBuffers = 0;
    GLint coverageSamples = 0;
    GLint coverageBuffers = 0;
};

class ApiGLES : public ApiFuncGLES
{
public:
    static constexpr GLuint kInvalidValue = 0xFFFFFFFF;
    // Neither 0 nor kInvalidValue: a name GL made that can be deleted.
    static bool IsDeletableName(GLuint name) { return name != 0 && name != kInvalidValue; }

    static constexpr int kMaxTextureUnits = 32;
    static constexpr int kMaxVertexAttribs = 11;
    static constexpr int kMaxUniformBufferBindings = 64;
    static constexpr int kMaxTransformFeedbackBindings = 4;
    static constexpr int kMaxShaderStorageBindings = 24;
    static constexpr int kMaxAtomicCounterBindings = 8;
    // Cache slots of the buffer bindings: one per single-binding target, then
    // the indexed binding points of each indexed target.
    static constexpr int kUniformBufferSlot = gl::kBufferTargetSingleCount;
    static constexpr int kTransformFeedbackSlot = kUniformBufferSlot + kMaxUniformBufferBindings;
    static constexpr int kShaderStorageSlot = kTransformFeedbackSlot + kMaxTransformFeedbackBindings;
    static constexpr int kAtomicCounterSlot = kShaderStorageSlot + kMaxShaderStorageBindings;
    static constexpr int kBufferBindingCount = kAtomicCounterSlot + kMaxAtomicCounterBindings;

    // The value record of one vertex attribute binding; two bindings are the
    // same when all four fields are equal.
    struct VertexArray
    {
        const void* pointer = nullptr;   // client pointer or buffer offset
        GLuint stride = 0;
        GLuint buffer = 0;
        uint8_t format = 0;              // kind | component count | VertexChannelFormat bits

        bool operator==(const VertexArray& o) const { return pointer == o.pointer && stride == o.stride && buffer == o.buffer && format == o.format; }
        bool operator!=(const VertexArray& o) const { return !(*this == o); }
    };

    ApiGLES();
    ~ApiGLES();
    ApiGLES(const ApiGLES&) = delete;
    ApiGLES& operator=(const ApiGLES&) = delete;

    // ---- Set-up ----
    // Loads the entry points, detects the capabilities into gGraphicsCaps,
    // builds the translation tables and tries the render-texture formats. The
    // cache stays untrusted until the first Invalidate.
    void Init(const GfxContextGLES& context, GfxDeviceLevelGL level);
    void Load(GfxDeviceLevelGL level);
    // Puts GL into the reset state and trusts the cache from then on.
    void Invalidate(const GfxContextGLES& context);

    // Whether the driver reports the extension ("no-extensions" makes every answer false).
    bool QueryExtension(const char* name) const;
    // Every extension name, each preceded by one space.
    std::string GetExtensionString() const;
    std::string GetDriverString(gl::DriverQuery query) const;
    GLint QueryCap(GLenum cap) const;
    FramebufferInfoGLES GetFramebufferInfo() const;
    // Entries of the table that Load filled.
    int GetLoadedEntryPointCount() const;
    GfxDeviceLevelGL GetLevel() const { return m_Level; }
    bool IsCacheValid() const { return m_CacheValid; }
    void* GetCurrentContext() const { return m_Context; }

    // ---- Fixed-function state ----
    void Enable(gl::EnabledCap cap);
    void Disable(gl::EnabledCap cap);
    // From the cache, never from GL.
    bool IsEnabled(gl::EnabledCap cap) const;
    // Compared by address (the device keeps one object per distinct record) and reference.
    void BindStencilState(const GfxStencilState* state, int reference);
    void SetCullMode(CullMode mode);
    void SetPolygonMode(bool wireframe);
    // Reads every enable capability of the level; always true (a hook for a debugger).
    bool Verify() const;

    // ---- Drawing ----
    void DrawArrays(GfxPrimitiveType topology, GLint first, GLsizei count, GLsizei instanceCount);
    // 16-bit indices; indexOffset is in bytes into the bound index buffer.
    void DrawElements(GfxPrimitiveType topology, uintptr_t indexOffset, GLsizei indexCount, GLint baseVertex, GLsizei instanceCount);
    void DrawCapture(GfxPrimitiveType topology, GLsizei count);
    void DrawIndirect(GfxPrimitiveType topology, GLintptr offset);
    void Dispatch(GLuint x, GLuint y, GLuint z);
    // flags are GL clear bits.
    void Clear(GLbitfield flags, const ColorRGBAf& color, float depth, int stencil);

    // ---- Shaders and programs ----
    GLuint CreateShader(gl::ShaderStage stage, const char* source);
    // On failure: report, delete, name := kInvalidValue, false.
    bool CheckShader(GLuint& shader);
    bool CheckProgram(GLuint& program);
    void DeleteShader(GLuint& shader);
    GLuint CreateProgram();
    // Attaches the non-zero stages; does not link.
    GLuint CreateGraphicsProgram(GLuint vertex, GLuint tessControl, GLuint tessEvaluation, GLuint geometry, GLuint fragment);
    GLuint CreateComputeProgram(GLuint compute);
    void LinkProgram(GLuint program);
    void BindProgram(GLuint program, bool usesTessellation);
    void DeleteProgram(GLuint& program);
    GLuint GetCurrentProgram() const { return m_Program; }

    // ---- Framebuffers and renderbuffers ----
    GLuint CreateFramebuffer();
    // A complete framebuffer of the attachments, or kInvalidValue.
    GLuint CreateFramebuffer(int count, const AttachmentDescGLES* attachments);
    GLuint GetFramebufferBinding(gl::FramebufferTarget target) const;
    void BindFramebuffer(gl::FramebufferTarget target, GLuint framebuffer);
    void BindFramebufferDrawBuffers(GLsizei count, const GLenum* buffers);
    bool CheckFramebuffer(GLuint framebuffer, bool reportErrors);
    void DeleteFramebuffer(GLuint& framebuffer);
    void BlitFramebuffer(GLuint source, gl::FramebufferRead read, GLuint destination, GLuint intermediate, GLint srcX, GLint srcY, GLint srcWidth,
                         GLint srcHeight, GLint dstX, GLint dstY, GLint dstWidth, GLint dstHeight, gl::FramebufferMask mask);
    void BlitFramebuffer(GLuint source, gl::FramebufferRead read, GLuint destination, GLint width, GLint height, gl::FramebufferMask mask);
    GLuint CreateRenderbuffer(int samples, GLenum internalFormat, GLsizei width, GLsizei height);
    void DeleteRenderbuffer(GLuint& renderbuffer);
    void CheckTextureRenderable();

    // ---- Textures and samplers ----
    void ActiveTextureUnit(int unit);
    void BindTexture(int unit, GLuint texture, TextureDimension dimension);
    void BindTexture(GLuint texture, TextureDimension dimension);
    GLuint GenTexture(TextureDimension dimension);
    GLuint CreateTexture(TextureDimension dimension, int mipCount, TextureFormat format, bool sRGB, int samples, GLsizei width, GLsizei height,
                         GLsizei depth, bool generateMips);
    void CreateTexture(GLuint texture, TextureDimension dimension, int mipCount, TextureFormat format, bool sRGB, int samples, GLsizei width,
                       GLsizei height, GLsizei depth, bool generateMips);
    // Sampling parameters of the texture bound on the active unit.
    void TextureSampler(GLuint texture, TextureDimension dimension, TextureFilterMode filter, TextureWrapMode wrap, int anisotropy, float mipBias,
                        bool hasMipmaps);
    void TextureSwizzle(GLuint texture, TextureDimension dimension, gl::TextureSwizzleFunc swizzle);
    // One region of a level; the unit's previous binding is restored.
    void TextureSubImage(GLuint texture, TextureDimension dimension, int level, TextureFormat format, bool sRGB, GLint x, GLint y, GLint z,
                         GLsizei width, GLsizei height, GLsizei depth, GLsizei imageSize, const void* data);
    // One region of an explicit target (a cube face, or the texture's own) of the bound texture.
    void TextureSubImage(GLuint texture, TextureDimension dimension, GLenum target, TextureFormat format, bool sRGB, int level, GLint x, GLint y,
                         GLint z, GLsizei width, GLsizei height, GLsizei depth, const void* data);
    void GenerateMipmap(GLuint texture, TextureDimension dimension);
    void DeleteTexture(GLuint& texture);
    GLuint CreateSampler(TextureFilterMode filter, TextureWrapMode wrap, int anisotropy);
    void BindSampler(int unit, GLuint sampler);
    void DeleteSampler(GLuint& sampler);
    int GetActiveTextureUnit() const { return m_ActiveTextureUnit; }
    GLuint GetTextureBinding(int unit) const;

    // ---- Buffers ----
    // The GL target the buffer was bound to (the staging target unless buffer targets are honoured).
    GLenum BindMemoryBuffer(GLuint buffer, gl::BufferTarget target);
    void UnbindMemoryBuffer(gl::BufferTarget target);
    void BindElementArrayBuffer(GLuint buffer);
    void BindArrayBuffer(GLuint buffer);
    void BindReadBuffer(GLuint buffer);
    void BindDrawIndirectBuffer(GLuint buffer);
    void BindUniformBuffer(int index, GLuint buffer);
    void BindTransformFeedbackBuffer(int index, GLuint buffer);
    void BindShaderStorageBuffer(int index, GLuint buffer);
    void BindAtomicCounterBuffer(int index, GLuint buffer);
    GLuint CreateBuffer(gl::BufferTarget target, GLsizeiptr size, const void* data, GLenum usage);
    void RecreateBuffer(GLuint buffer, gl::BufferTarget target, GLsizeiptr size, const void* data, GLenum usage);
    void UploadBufferSubData(GLuint buffer, gl::BufferTarget target, GLintptr offset, GLsizeiptr size, const void* data);
    void* MapBuffer(GLuint buffer, gl::BufferTarget target, GLintptr offset, GLsizeiptr size, GLbitfield access);
    void UnmapBuffer(GLuint buffer, gl::BufferTarget target);
    void FlushBuffer(GLuint buffer, gl::BufferTarget target, GLintptr offset, GLsizeiptr size);
    void CopyBufferSubData(GLuint source, GLuint destination, GLintptr sourceOffset, GLintptr destinationOffset, GLsizeiptr size);
    // Unbinds the buffer everywhere it is bound, then deletes it.
    void DeleteBuffer(GLuint& buffer);
    // The cached binding of a slot (kUniformBufferSlot + index and so on).
    GLuint GetBufferBinding(int slot) const;

    // ---- Vertex arrays and attributes ----
    GLuint CreateVertexArray();
    void DeleteVertexArray(GLuint& vertexArray);
    void BindVertexArray(GLuint vertexArray);
    void EnableVertexArrayAttrib(GLuint index, GLuint buffer, gl::VertexArrayAttribKind kind, GLint componentCount, VertexChannelFormat format,
                                 GLsizei stride, const void* pointer);
    void DisableVertexArrayAttrib(GLuint index);
    void SetPatchVertices(int count);

    // ---- Debug annotations ----
    void DebugPushMarker(const char* marker);
    void DebugPopMarker();
    void DebugLabel(gl::ObjectType type, GLuint object, GLsizei length, const char* label);
    void GetDebugLabel(gl::ObjectType type, GLuint object, GLsizei bufferSize, GLsizei* length, char* label);

private:
    friend class DebugGLES;

    TranslateGLES* m_Translator;
    DebugGLES* m_Debugger;

public:
    // Every call goes through these two.
    TranslateGLES& translate;
    DebugGLES& debug;

private:
    bool HasDriverExtension(const char* name) const;
    // The target a buffer operation binds to, and its cache slot.
    gl::BufferTarget RedirectBufferTarget(gl::BufferTarget target) const;
    void BindBufferCached(gl::BufferTarget target, GLuint buffer);
    void UnbindAfterUpdate(gl::BufferTarget target);
    void BindIndexedBufferCached(GLenum glTarget, int slot, int index, int count, GLuint buffer);
    void SetCapability(gl::EnabledCap cap, bool enabled);
    GLenum DrawMode(GfxPrimitiveType topology) const;
    void ApplyTextureDefaultState(GLuint texture, GLenum target, int mipCount, bool named);
    void AllocateTextureLevels(GLenum target, TextureDimension dimension, int mipCount, TextureFormat format, GLenum internalFormat, GLsizei width,
                               GLsizei height, GLsizei depth);
    void ReportFramebufferStatus(GLuint framebuffer, GLenum status);
    void LoadCoreNames(GfxDeviceLevelGL level);
    void LoadFallbackNames(GfxDeviceLevelGL level);

    GfxDeviceLevelGL m_Level = kGfxLevelNone;

    // Cached state.
    GLuint m_Program = 0;
    bool m_ProgramTessellation = false;
    GLuint m_Framebuffers[gl::kFramebufferTargetCount] = {};
    GLuint m_Buffers[kBufferBindingCount] = {};
    GLuint m_VertexArray = 0;
    VertexArray m_VertexAttribs[kMaxVertexAttribs];
    GLuint m_DefaultVertexArray = 0;
    uint32_t m_EnabledAttribs = 0;
    CullMode m_CullMode = kCullOff;
    GLuint m_PatchVertices = 0;
    const GfxStencilState* m_StencilState = nullptr;
    int m_StencilReference = 0;
    bool m_StencilStateKnown = false;
    uint64_t m_EnabledCaps = 0;
    bool m_Wireframe = false;
    int m_ActiveTextureUnit = 0;
    GLuint m_TextureBindings[kMaxTextureUnits] = {};
    TextureDimension m_TextureDimensions[kMaxTextureUnits];
    GLuint m_SamplerBindings[kMaxTextureUnits] = {};

    void* m_Context = nullptr;
    bool m_CacheValid = false;
};

static_assert(ApiGLES::kBufferBindingCount == 110, "110 buffer binding slots");

// The ApiGLES initialised last; null before the first device.
extern ApiGLES* gGL;
