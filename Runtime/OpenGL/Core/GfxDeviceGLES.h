// The GL core / ES graphics device (renderers 8 "OpenGL ES 2", 11 "OpenGL ES
// 3" and 17 "OpenGL Core"). All GL calls go through its ApiGLES; render
// targets through the framebuffer manager of the current context; the render
// state it caches lives in its DeviceStateGLES, which sends GL only what changes.
//
// It runs on one thread at a time (the main thread, or the render thread
// behind the recording client). GL-internal header; the engine makes the
// device through CreateGLESGfxDevice.
#pragma once

#include <map>

#include "Runtime/GraphicsDevice/Device/GfxThreadableDevice.h"
#include "Runtime/OpenGL/Context/GfxDeviceLevelGL.h"
#include "Runtime/OpenGL/Core/ApiGLES.h"
#include "Runtime/OpenGL/Core/BuffersGLES.h"
#include "Runtime/OpenGL/Core/DeviceStateGLES.h"

// Forward declarations are enough for these four, because the header only passes them by pointer
// or reference. The types behind m_ApiGLES, m_DeviceState and m_VertexDeclCache are held by value,
// so their full definitions have to be included above.
class GfxContextGLES;
class GfxFramebufferGLES;
struct GLESTexture;
struct ComputeBufferGLES;

// Null (after the console says why) when no GL context of the level can be had.
GfxThreadableDevice* CreateGLESGfxDevice(int32_t level);

// Lifetime runs in two steps, construction and then Init with the wanted level. The device is
// handled through base pointers afterwards, so a method added to the interface must be declared
// here with override to take effect.
class GfxDeviceGLES : public GfxThreadableDevice
{
public:
    GfxDeviceGLES();
    // Runs when the device is deleted through the GfxThreadableDevice pointer that
    // CreateGLESGfxDevice returns. The value members are destroyed after the body, last declared
    // first, so the body can still make GL calls through m_ApiGLES.
    ~GfxDeviceGLES() override;

    // ---- GfxDevice ----
    using GfxThreadableDevice::PresentFrame;
    // The state cache skips values it believes GL already has. Once code outside the device
    // changes GL state, that belief is wrong and a needed call could be left out, so the cached
    // values can't be relied on after such code has run.
    void InvalidateState() override;
    void BeforePluginRender() override;
    void AfterPluginRender() override;
    int GetDeviceLevel() const override;
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil) override;
    // The flag is dropped, so calling this changes nothing on this device.
    void SetInvertProjectionMatrix(bool) override {}
    void RenderTargetBarrier() override;
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    // The reference value travels beside the state object rather than inside it. One object can
    // therefore serve draws that differ only there: setting it with 1 and later with 2 needs no
    // second CreateStencilState.
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(CullMode mode) override;
    // Wireframe requests are ignored and the getter is fixed, so GetWireframe still returns false
    // straight after SetWireframe(true).
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    // The matrix getters return copies. A matrix fetched before a later SetWorldMatrix or
    // SetViewMatrix keeps its old values and must be fetched again.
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
    void SetConstantBufferInfo(int id, int size) override;
    // Takes no size or data: both arrive with UpdateIndexBuffer, so a new buffer has no contents
    // to draw from until then. Vertex buffers follow the same pattern.
    IndexBuffer* CreateIndexBuffer() override;
    void UpdateIndexBuffer(IndexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data, uint32_t flags) override;
    // Opens a write that EndWriteIndices closes. The size given here is the room asked for, while
    // bytesWritten at the end says how much was really filled, so the second may be smaller than
    // the first.
    void* BeginWriteIndices(IndexBuffer* buffer, size_t offset, size_t size) override;
    void EndWriteIndices(IndexBuffer* buffer, size_t bytesWritten) override;
    void DeleteIndexBuffer(IndexBuffer* buffer) override;
    VertexBuffer* CreateVertexBuffer() override;
    void UpdateVertexBuffer(VertexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data, uint32_t flags) override;
    void* BeginWriteVertices(VertexBuffer* buffer, size_t offset, size_t size) override;
    void EndWriteVertices(VertexBuffer* buffer, size_t bytesWritten) override;
    void DeleteVertexBuffer(VertexBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    // All the ranges of one call share the same index buffer, vertex streams and declaration, so a
    // change to any of these needs a separate call. The vertexStreams and drawRanges arrays must
    // hold at least as many entries as their counts say.
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int vertexStreamCount, const DrawBuffersRange* drawRanges,
                     int drawRangeCount, VertexDeclaration* vertexDecl, const ChannelAssigns& channels) override;
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer) override;
    // The bone matrices have to be in the pose buffer before SkinOnGPU is called with it, since
    // that call takes the buffer alone and no matrices.
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const Matrix4x4f* boneMatrices, int boneCount) override;
    void SkinOnGPU(const VertexStreamSource& source, VertexBuffer* skinData, GPUSkinPoseBuffer* poseBuffer, VertexBuffer* destination, int vertexCount,
                   int bonesPerVertex, uint32_t channelMask, bool flush) override;
    void SetRenderTargets(const GfxRenderTargetSetup& setup) override;
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int slices, TextureDimension dimension,
                                                 RenderTextureFormat format, uint32_t createFlags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, TextureDimension dimension,
                                                 DepthBufferFormat format, uint32_t createFlags) override;
    // The handle comes by non-const reference, so the caller's own variable can be changed by the
    // call. Other copies of the same handle are not updated and must not be used afterwards.
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;
    int GetActiveRenderTargetCount() const override;
    RenderSurfaceBase* AllocRenderSurface(bool colorSurface) override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    // Gets only the base pointer, without the colorSurface flag that AllocRenderSurface had, so
    // the kind of surface has to be known from the surface itself.
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    void SetSurfaceFlags(RenderSurfaceHandle, uint32_t, uint32_t) override {}
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int dataSize, int width, int height, TextureFormat format,
                         int mipCount, uint32_t uploadFlags, TextureUsageMode usageMode, TextureColorSpace colorSpace) override;
    // Replaces a rectangle within one mip level. GL accepts such an update only for a level whose
    // storage already exists, so the texture must have been uploaded or allocated in full first.
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y, int width, int height,
                                TextureFormat format, TextureColorSpace colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size, TextureFormat format, int mipCount,
                           uint32_t uploadFlags, TextureColorSpace colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth, TextureFormat format, int mipCount,
                         uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    // GL identifies a texture by an integer name, not by an address, so the value carried in the
    // intptr_t is a number and must not be dereferenced.
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    intptr_t GetNativeTextureID(TextureID texture) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetVertexBufferName(VertexBuffer* buffer, const char* name) override;
    void SetIndexBufferName(IndexBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    PresentMode GetPresentMode() override { return kPresentBeforeUpdate; }
    void BeginFrame() override;
    void EndFrame() override;
    // Declaring this overload hides the base class's other PresentFrame overloads. The
    // using-declaration at the head of this section makes them callable again on this type.
    void PresentFrame() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void FinishRendering() override;
    // A GL context can be current on only one thread at a time. The thread giving up the device
    // must therefore call ReleaseThreadOwnership before another one calls this.
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    // The rectangle is given from the bottom left, matching GL's window origin. At four bytes a
    // pixel the caller's buffer must hold width * height * 4 bytes, so a 4 by 2 capture needs 32.
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width, int height) override;
    void BeforeDrawCall() override;
    void SetActiveContext(void* context) override;
    void SetStereoTarget(StereoscopicEye eye) override;
    RenderTextureFormat GetDefaultRTFormat() const override;
    RenderTextureFormat GetDefaultHDRRTFormat() const override;
    // Extra displays are refused: both this and SetDisplayTarget return false whatever index is
    // passed, so callers must cope with that answer.
    bool ActivateDisplay(uint32_t) override { return false; }
    bool SetDisplayTarget(uint32_t) override { return false; }
    DynamicVBO* CreateDynamicVBO() override;
    void CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID buffer) override;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t destinationOffset) override;
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t codeSize) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    // The arrays run in parallel: entry i of textures, textureDimensions and textureBindings
    // describes one texture, so each needs textureCount entries. The three buffer arrays go with
    // bufferCount in the same way, and the five randomWrite arrays with randomWriteCount.
    void UpdateComputeResources(unsigned textureCount, const TextureID* textures, const TextureDimension* textureDimensions, const int* textureBindings,
                                unsigned samplerCount, const uint32_t* samplers, unsigned bufferCount, const ComputeBufferID* buffers,
                                const int* bufferBindings, const int* bufferCounterBindings, unsigned randomWriteCount,
                                const ComputeBufferID* randomWriteBuffers, const TextureID* randomWriteTextures,
                                const TextureDimension* randomWriteDimensions, const uint32_t* randomWriteBindings,
                                const int* randomWriteCounterBindings) override;
    // The arguments count groups, not threads; the threads in a group are fixed by the shader.
    // With a local size of 8 x 8 x 1, a dispatch of 4, 2, 1 runs 8 groups and so 512 invocations.
    void DispatchComputeProgram(ComputeProgramHandle program, unsigned threadGroupsX, unsigned threadGroupsY, unsigned threadGroupsZ) override;
    // These slots serve draws. Compute kernels get their writable resources through the
    // randomWrite arrays of UpdateComputeResources instead.
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    // The kernel, constant buffers and uniforms come by non-const reference, so what is resolved
    // lands in the caller's own objects.
    void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeShaderKernel& kernel, std::vector<ComputeShaderCB>& constantBuffers,
                                        std::vector<ComputeShaderParam>& uniforms, bool bindingsOnly) override;
    void CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ConstantBufferHandle* outBuffers) override;
    void DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers) override;
    void SetComputeUniform(ComputeProgramHandle program, const ComputeShaderParam& uniform, size_t byteCount, const void* data) override;
    // The mask has one bit per buffer, which limits a call to 32 buffers. A dirtyMask of 5, binary
    // 101, marks buffers 0 and 2. Entry i of sizes and offsets locates buffer i's bytes within
    // data.
    void UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, uint32_t dirtyMask, size_t totalSize, const uint8_t* data,
                                      const uint32_t* sizes, const uint32_t* offsets, const int* bindPoints) override;
    // No vertex buffer or declaration is passed, so the vertex shader must build its output from
    // the vertex and instance indices. With 3 vertices and 10 instances it has 30 vertices to
    // produce.
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    // The counts come from the buffer instead of the caller. GL requires the byte offset of
    // indirect draw arguments to be a multiple of 4.
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID bufferWithArgs, uint32_t argsOffset) override;

    // ---- GfxThreadableDevice ----
    void SetShadersThreadable(GpuProgram* programs[kShaderTypeCount], const GpuProgramParameters* params[kShaderTypeCount],
                              uint8_t const* const paramsBuffer[kShaderTypeCount]) override;

    // ---- Its own ----
    virtual bool Init(GfxDeviceLevelGL level);
    virtual int GetCurrentTargetAA() const;
    virtual void ReloadResources();
    virtual void SetAntiAliasFlag(bool enable);

    // Returns a reference, so a missing context can't be reported as null here; GetContext is the
    // accessor that can show it.
    GfxFramebufferGLES& GetFramebuffer();
    // State set directly through this bypasses m_DeviceState. The cache then keeps the old value,
    // and a later request for that value may be skipped although GL holds another. Change cached
    // state through GetState.
    ApiGLES& GetApi() { return m_ApiGLES; }
    DeviceStateGLES& GetState() { return m_DeviceState; }
    GfxContextGLES* GetContext() { return m_GfxContext; }
    // Binds a compute buffer as a storage buffer (and its counter), with the barrier checks its use needs.
    void SetComputeBuffer(ComputeBufferID buffer, int binding, int counterBinding, bool resetCounter, bool rendered, bool written);
    ComputeBufferGLES* FindComputeBuffer(ComputeBufferID buffer);
    // Binds a render texture as a write-only image of its colour format (a
    // warning and nothing bound when that format cannot be an image).
    void SetImageTexture(TextureID texture, int unit);

private:
    void ApplySRGBWrite();
    // The record that receives an upload, its GL name made for the dimension
    // when it has none; the once-per-frame wait of the upload workaround.
    GLESTexture* PrepareTextureUpload(TextureID texture, TextureDimension dimension);
    // One built-in matrix: a plain uniform, or into the constant buffer its identifier names.
    void SendBuiltinMatrix(const BuiltinShaderParamIndices::MatrixParamData& entry, const Matrix4x4f& matrix);

    // Null until a context has been assigned, and GetContext passes that null on unchanged.
    GfxContextGLES* m_GfxContext = nullptr;
    // Declared ahead of the state and the caches, so it is constructed before them and destroyed
    // after them. Keep this order if any of them comes to use it while being built or torn down.
    ApiGLES m_ApiGLES;
    DeviceStateGLES m_DeviceState;
    VertexDeclarationCacheGLES m_VertexDeclCache;
    // Holds raw pointers, so erasing an entry or destroying the map does not delete the record it
    // points to. Look ids up with find: operator[] would insert a null record for an unknown id.
    std::map<uint32_t, ComputeBufferGLES*> m_ComputeBuffers;

    // Needed because the map's own destruction would leave its ComputeBufferGLES records
    // allocated.
    void FreeComputeBuffers();
    // The random-write slots of draws, bound before each draw.
    void BindRandomWriteTargets();
};

namespace gles
{
    // The GL core device that initialised last (the one the framebuffer code calls back).
    GfxDevice& GetRealDevice();
    // A program going away stops being the device's active one, so a later
    // program allocated at its address is never taken for it.
    void ForgetActiveProgram(const GpuProgram* program);
}
