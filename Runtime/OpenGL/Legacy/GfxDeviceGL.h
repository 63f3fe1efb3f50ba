// The legacy desktop GL device (renderer 0, "OpenGL"): fixed-function matrices
// and client arrays beside GLSL programs, framebuffer objects through the EXT
// entry points. It keeps a shadow of the GL state (DeviceStateGL) so that a
// state change equal to what GL already has is dropped, and deduplicates state
// objects by description so that setters compare pointers.
//
// It runs on exactly one thread at a time: the main thread when direct, the
// render thread behind the threaded client. All GL calls, the shadow and the
// caches belong to that thread; no locks are taken. GL-internal header; the
// rest of the engine makes the device through CreateGLGfxDevice.h.
#pragma once

#include "Runtime/GraphicsDevice/Device/GfxThreadableDevice.h"
#include "Runtime/OpenGL/Legacy/DeviceStateGL.h"
#include "Runtime/OpenGL/Legacy/GLBuffersGL.h"

namespace glcontext
{
    struct Context;
}

class GfxDeviceGL : public GfxThreadableDevice
{
public:
    GfxDeviceGL();
    ~GfxDeviceGL() override;

    // ---- GfxDevice ----
    using GfxThreadableDevice::PresentFrame;
    void InvalidateState() override;
    int GetDeviceLevel() const override;
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil) override;
    void SetInvertProjectionMatrix(bool invert) override;
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(CullMode mode) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    Matrix4x4f GetWorldViewMatrix() const override;
    Matrix4x4f GetWorldMatrix() const override;
    Matrix4x4f GetViewMatrix() const override;
    Matrix4x4f GetProjectionMatrix() const override;
    Matrix4x4f GetDeviceProjectionMatrix() const override;
    void SetBackfaceMode(bool backface) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override;
    RectInt GetScissorRect() const override;
    void SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures) override;
    void SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter, TextureWrapMode wrap, int anisoLevel, float mipBias,
                          bool hasMipMaps, TextureColorSpace colorSpace) override;
    void SetMaterialProperties(const MaterialPropertyBlock& block) override;
    bool IsShaderActive(ShaderType shaderType) const override;
    void DestroySubProgram(Rizuzev::SubProgram* subProgram) override;
    IndexBuffer* CreateIndexBuffer() override;
    void UpdateIndexBuffer(IndexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data, uint32_t flags) override;
    void* BeginWriteIndices(IndexBuffer* buffer, size_t offset, size_t size) override;
    void EndWriteIndices(IndexBuffer* buffer, size_t bytesWritten) override;
    void DeleteIndexBuffer(IndexBuffer* buffer) override;
    VertexBuffer* CreateVertexBuffer() override;
    void UpdateVertexBuffer(VertexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data, uint32_t flags) override;
    void* BeginWriteVertices(VertexBuffer* buffer, size_t offset, size_t size) override;
    void EndWriteVertices(VertexBuffer* buffer, size_t bytesWritten) override;
    void DeleteVertexBuffer(VertexBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int vertexStreamCount, const DrawBuffersRange* drawRanges,
                     int drawRangeCount, VertexDeclaration* vertexDecl, const ChannelAssigns& channels) override;
    void SetRenderTargets(const GfxRenderTargetSetup& setup) override;
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int slices, TextureDimension dimension,
                                                 RenderTextureFormat format, uint32_t createFlags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, TextureDimension dimension,
                                                 DepthBufferFormat format, uint32_t createFlags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;
    int GetActiveRenderTargetCount() const override;
    RenderSurfaceBase* AllocRenderSurface(bool colorSurface) override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    void SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t keepFlags) override;
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int dataSize, int width, int height, TextureFormat format,
                         int mipCount, uint32_t uploadFlags, TextureUsageMode usageMode, TextureColorSpace colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y, int width, int height,
                                TextureFormat format, TextureColorSpace colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size, TextureFormat format, int mipCount,
                           uint32_t uploadFlags, TextureColorSpace colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth, TextureFormat format, int mipCount,
                         uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format, int mipCount, TextureColorSpace colorSpace,
                             int* tileWidth, int* tileHeight) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, int dataSize, int rowPitch) override;
    PresentMode GetPresentMode() override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override;
    void FinishRendering() override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width, int height) override;
    void BeforeDrawCall() override;
    void SetActiveContext(void* context) override;
    // A GL context is current on at most one thread: giving ownership up
    // clears the calling thread's context (after a flush), taking it makes the
    // context given up current on the calling thread (the main context the
    // first time). A thread that owns the device already (the direct device, or
    // the main thread activating a context while it holds the device) only
    // counts the pair.
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void UnbindObjects() override;
    RenderTextureFormat GetDefaultRTFormat() const override;
    RenderTextureFormat GetDefaultHDRRTFormat() const override;
    void* GetNativeTexturePointer(TextureID texture) override;
    intptr_t GetNativeTextureID(TextureID texture) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture) override;
    void UnregisterNativeTexture(TextureID texture) override;
    bool ActivateDisplay(uint32_t displayIndex) override;
    bool SetDisplayTarget(uint32_t displayIndex) override;
    DynamicVBO* CreateDynamicVBO() override;

    // ---- GfxThreadableDevice ----
    void OnDeviceCreated(bool callingFromRenderThread) override;
    void SetShadersThreadable(GpuProgram* programs[kShaderTypeCount], const GpuProgramParameters* params[kShaderTypeCount],
                              uint8_t const* const paramsBuffer[kShaderTypeCount]) override;

    // Outside a frame both buffer bindings become unknown, so buffers made or
    // updated between frames (where other code may bind buffers) always rebind.
    virtual void ExecWorkaroundBufferBindingTracking();

    DeviceStateGL& GetDeviceStateGL() { return m_State; }
    const DeviceStateGL& GetDeviceStateGL() const { return m_State; }
    // A GL buffer was deleted: GL unbound it, so the shadows forget it.
    void OnGLBufferDeleted(uint32_t buffer);

private:
    void ApplyFrontFace();
    // Whether a draw with the current depth and stencil state may test or
    // write either buffer.
    bool DrawMayTouchDepthOrStencil() const;
    void InvalidateDeviceState();
    void EnsureRenderTargetFBO();
    void EnsureCopyFBO();

    DeviceStateGL m_State;
    VertexDeclarationCacheGL m_VertexDeclarations;
    // Written by the thread that owns the device only; ownership changes hands
    // behind the threaded client's reply semaphore.
    int m_NestedOwnership = 0;
    glcontext::Context* m_HandedOverContext = nullptr;
};

// GL texture targets by TextureDimension 0-5 (0 for none and any).
const uint32_t* GetGLTextureDimensionTable();
