// The abstract graphics device through which the whole engine draws.
//
// A virtual destructor and 198 operations in a fixed order: the legacy desktop GL
// device, the GL core / ES device and the recording client implement the same
// operations in the same order, and the client records each under a command
// identifier of its own, so an operation is never inserted or moved. Operations
// without a base implementation are pure; the rest have the shared behaviour of
// every device (or do nothing and answer null, 0 or false).
//
// The base part also carries what every device needs: the current built-in shader
// values, frame statistics, render-state flags, the back-buffer surfaces, immediate
// drawing, geometry jobs, the dynamic geometry buffer and the lists of live
// buffers. Everything here belongs to the thread that owns the device, except the
// texture and compute-buffer ID counters (atomic).
//
// No graphics API header is included: devices keep their API types in their own
// files.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Misc/UniqueIDGenerator.h"
#include "Runtime/Core/Startup/CallbackArray.h"
#include "Runtime/GraphicsDevice/Batching/DynamicBatching.h"
#include "Runtime/GraphicsDevice/Device/GeometryJobTasks.h"
#include "Runtime/GraphicsDevice/Device/GfxBuffer.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/GfxSharedData.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/Stats/GfxDeviceStats.h"
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"

class ChannelAssigns;
class DrawImmediate;
class DynamicVBO;
struct DynamicVBOChunkHandle;
class VertexDeclaration;
class GpuProgram;
class GpuProgramParameters;
struct CreateGpuProgramOutput;
struct GfxTextureParam;
class MaterialPropertyBlock;
class RenderTexture;
struct GfxRenderTargetSetup;
class ImageReference;
class GfxDisplayList;
class GPUSkinPoseBuffer;
struct VertexBufferData;
struct BillboardDescriptor;
struct SpriteVertex;
struct ColorRGBA32;
struct ComputeShaderKernel;
struct ComputeShaderCB;
struct ComputeShaderParam;
// Flags of the CPU vertex transforms; defined with dynamic batching.
enum GfxTransformVerticesFlags : uint32_t;

namespace Rizuzev
{
    class SubProgram;
    class PropertySheet;
    class ShaderPassContext;
}

class GfxDevice
{
public:
    enum ImmediateShapeType : int32_t
    {
        kShapeCube = 0,
        kShapeSphere = 1
    };

    // When the device presents relative to the frame.
    enum PresentMode : int32_t
    {
        kPresentBeforeUpdate = 0,   // at the start of the next frame
        kPresentAfterDraw = 1       // right after drawing
    };

    GfxDevice();
    // Devices call CleanupSharedBuffers in their own destructors, while they can
    // still delete buffers.
    virtual ~GfxDevice();

    // ---- Lifetime, frame-level state, render states ----
    virtual void InvalidateState();
    virtual void BeforePluginRender();
    virtual void AfterPluginRender();
    virtual int GetDeviceLevel() const;
    virtual void SetMaxBufferedFrames(int frameCount);
    virtual void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil) = 0;
    virtual void SetInvertProjectionMatrix(bool invert);
    virtual void RenderTargetBarrier();
    virtual DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;
    virtual void SetBlendState(const DeviceBlendState* state) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
    virtual void SetStencilRefWhenStencilWasSkipped(int stencilRef);
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetUserBackfaceMode(bool enable) = 0;
    virtual void SetForceCullMode(CullMode mode) = 0;
    virtual void SetWireframe(bool wire) = 0;
    virtual bool GetWireframe() const = 0;

    // ---- Matrices, viewport, scissor ----
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, TransformType type);
    virtual void SetWorldMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetViewMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix) = 0;
    virtual Matrix4x4f GetWorldViewMatrix() const = 0;
    virtual Matrix4x4f GetWorldMatrix() const = 0;
    virtual Matrix4x4f GetViewMatrix() const = 0;
    virtual Matrix4x4f GetProjectionMatrix() const = 0;
    virtual Matrix4x4f GetDeviceProjectionMatrix() const = 0;
    // With keepAsIs the matrix is left unchanged; otherwise row 1 is negated when
    // invertY is set and the depth range -w..w becomes 0..w.
    virtual void CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool keepAsIs, bool invertY) const;
    virtual void SetLODFade(float value);
    virtual void SetBackfaceMode(bool backface) = 0;
    virtual void SetViewport(const RectInt& rect) = 0;
    virtual RectInt GetViewport() const = 0;
    virtual void SetScissorRect(const RectInt& rect) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual RectInt GetScissorRect() const = 0;

    // ---- Textures, material properties, GPU programs ----
    virtual void SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures) = 0;
    virtual void SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter, TextureWrapMode wrap, int anisoLevel,
                                  float mipBias, bool hasMipMaps, TextureColorSpace colorSpace) = 0;
    virtual void SetMaterialProperties(const MaterialPropertyBlock& block) = 0;
    // The program factory of the running renderer (CreateGpuProgram of the program
    // creation code).
    virtual GpuProgram* CreateGpuProgram(const char* source, CreateGpuProgramOutput& output);
    virtual void SetShadersMainThread(Rizuzev::SubProgram* const programs[kShaderTypeCount], const Rizuzev::PropertySheet* properties,
                                      Rizuzev::ShaderPassContext& passContext) = 0;
    virtual bool IsShaderActive(ShaderType shaderType) const = 0;
    virtual void DestroySubProgram(Rizuzev::SubProgram* subProgram) = 0;
    // Programs are made with new.
    virtual void DestroyGpuProgram(GpuProgram* program);
    virtual void SetConstantBufferInfo(int id, int size);

    // ---- Buffers and drawing (base versions do nothing and answer null) ----
    virtual IndexBuffer* CreateIndexBuffer();
    virtual void UpdateIndexBuffer(IndexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data, uint32_t flags);
    virtual void* BeginWriteIndices(IndexBuffer* buffer, size_t offset, size_t size);
    virtual void EndWriteIndices(IndexBuffer* buffer, size_t bytesWritten);
    virtual void DeleteIndexBuffer(IndexBuffer* buffer);
    virtual VertexBuffer* CreateVertexBuffer();
    virtual void UpdateVertexBuffer(VertexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data, uint32_t flags);
    virtual void* BeginWriteVertices(VertexBuffer* buffer, size_t offset, size_t size);
    virtual void EndWriteVertices(VertexBuffer* buffer, size_t bytesWritten);
    virtual void DeleteVertexBuffer(VertexBuffer* buffer);
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels);
    virtual void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int vertexStreamCount, const DrawBuffersRange* drawRanges,
                             int drawRangeCount, VertexDeclaration* vertexDecl, const ChannelAssigns& channels);

    // ---- Geometry jobs, batching, shared data, GPU skinning ----
    virtual void ScheduleGeometryJobsInternal(GeometryJobFunc* function, GeometryJobInstruction* instructions, uint32_t count);
    virtual void ScheduleDynamicVBOGeometryJobsInternal(GeometryJobFunc* function, GeometryJobInstruction* instructions, uint32_t count,
                                                        GfxPrimitiveType topology, DynamicVBOChunkHandle* chunk);
    virtual void PutGeometryJobFence(UniqueSmallID fence);
    virtual void EndGeometryJobFrame();
    virtual void AddStaticBatchStats(int primitives, int vertices, int pieces);
    virtual void BeginDynamicBatching(const ChannelAssigns& shaderChannels, uint32_t channelsInVertexBuffer, size_t stride,
                                      VertexDeclaration* vertexDecl, size_t vertexCount, size_t indexCount, GfxPrimitiveType topology);
    virtual void DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices, uint32_t firstVertex, uint32_t vertexCount,
                                  const uint16_t* indices, uint32_t indexCount, GfxTransformVerticesFlags transformFlags);
    virtual void EndDynamicBatching(TransformType transformType);
    // The writer fills the batch with the billboards (on the render thread when
    // the device records threaded).
    virtual void DynamicBatchBillboards(TransformBillboardsFunction* writer, const BillboardDescriptor* descriptors, int count, const float* instanceFloats,
                                        int vertexCount, int indexCount, int primitiveCount);
    virtual void DynamicBatchSprite(const Matrix4x4f* matrix, const SpriteVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                                    uint32_t indexCount, const ColorRGBA32& color);
    virtual void AddBatchingStats(int primitives, int vertices, int objects);
    virtual void AddSetPassStat();
    virtual void ReleaseSharedMeshData(SharedGeometryData* data);
    virtual void ReleaseSharedTextureData(SharedTextureData* data);
    virtual void ReleaseAsyncCommandHeader(GfxDeviceAsyncCommand::Arg* header);
    virtual GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer();
    virtual void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer);
    virtual void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const Matrix4x4f* boneMatrices, int boneCount);
    virtual void SkinOnGPU(const VertexStreamSource& source, VertexBuffer* skinData, GPUSkinPoseBuffer* poseBuffer, VertexBuffer* destination,
                           int vertexCount, int bonesPerVertex, uint32_t channelMask, bool flush);

    // ---- Render targets and surfaces ----
    virtual void SetRenderTargets(const GfxRenderTargetSetup& setup) = 0;
    virtual RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int slices, TextureDimension dimension,
                                                         RenderTextureFormat format, uint32_t createFlags) = 0;
    virtual RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, TextureDimension dimension,
                                                         DepthBufferFormat format, uint32_t createFlags) = 0;
    virtual void DestroyRenderSurface(RenderSurfaceHandle& surface) = 0;
    virtual void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) = 0;
    virtual void ResolveDepthIntoTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle);
    virtual void DiscardContents(RenderSurfaceHandle& surface) = 0;
    virtual void IgnoreNextUnresolveOnCurrentRenderTarget();
    virtual void IgnoreNextUnresolveOnRS(RenderSurfaceHandle surface);
    virtual RenderSurfaceHandle GetActiveRenderColorSurface(int index) const = 0;
    virtual RenderSurfaceHandle GetActiveRenderDepthSurface() const = 0;
    virtual int GetActiveRenderTargetCount() const = 0;
    virtual int GetActiveRenderSurfaceWidth() const;
    virtual int GetActiveRenderSurfaceHeight() const;
    virtual RenderSurfaceBase* GetBackBufferColorSurface();
    virtual RenderSurfaceBase* GetBackBufferDepthSurface();
    virtual void SetBackBufferColorSurface(RenderSurfaceBase* surface);
    virtual void SetBackBufferDepthSurface(RenderSurfaceBase* surface);
    virtual RenderSurfaceBase* AllocRenderSurface(bool colorSurface) = 0;
    virtual void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) = 0;
    virtual void DeallocRenderSurface(RenderSurfaceBase* surface) = 0;
    // Both sizes within the maximum render-texture size; the formats are not looked at.
    virtual bool IsRenderTargetConfigValid(uint32_t width, uint32_t height, RenderTextureFormat colorFormat, DepthBufferFormat depthFormat);
    virtual void SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t keepFlags) = 0;

    // ---- Texture objects, frames, fences, threading ----
    virtual TextureID CreateTextureID();
    virtual void FreeTextureID(TextureID texture);
    virtual void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture);
    virtual void UnregisterNativeTexture(TextureID texture);
    virtual void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int dataSize, int width, int height,
                                 TextureFormat format, int mipCount, uint32_t uploadFlags, TextureUsageMode usageMode, TextureColorSpace colorSpace) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y, int width, int height,
                                        TextureFormat format, TextureColorSpace colorSpace) = 0;
    virtual void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size, TextureFormat format,
                                   int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace) = 0;
    virtual void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth, TextureFormat format,
                                 int mipCount, uint32_t uploadFlags) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;
    // Tile width and height; 1 by 1 when sparse textures are not supported.
    virtual void CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format, int mipCount, TextureColorSpace colorSpace,
                                     int* tileWidth, int* tileHeight);
    virtual void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, int dataSize, int rowPitch);
    virtual PresentMode GetPresentMode() = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrame() = 0;
    virtual void PresentFrame(const ChannelAssigns* channels);
    virtual void SwapDynamicVBOBuffers();
    virtual bool IsValidState() = 0;
    virtual bool HandleInvalidState();
    virtual void ResetDynamicResources();
    virtual void FinishRendering() = 0;
    virtual uint32_t InsertCPUFence();
    virtual uint32_t GetNextCPUFence();
    virtual void WaitOnCPUFence(uint32_t fence);
    virtual void AcquireThreadOwnership();
    virtual void ReleaseThreadOwnership();

    // ---- Immediate mode, recording, read-back, statistics ----
    virtual void ImmediateShape(float x, float y, float z, float size, ImmediateShapeType shape);
    virtual void ImmediateVertex(float x, float y, float z);
    virtual void ImmediateNormal(float x, float y, float z);
    virtual void ImmediateColor(float r, float g, float b, float a);
    virtual void ImmediateTexCoordAll(float x, float y, float z);
    virtual void ImmediateTexCoord(int unit, float x, float y, float z);
    virtual void ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels);
    virtual void ImmediateEnd();
    virtual bool BeginRecording();
    virtual bool EndRecording(GfxDisplayList** outDisplayList, const Rizuzev::ShaderPassContext& passContext);
    virtual bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) = 0;
    virtual bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) = 0;
    virtual void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width, int height) = 0;
    virtual void BeforeDrawCall() = 0;
    virtual void AfterDrawCall();
    virtual void SetActiveContext(void* context);
    virtual void ResetFrameStats();
    virtual void BeginFrameStats();
    virtual void EndFrameStats();
    virtual void SaveDrawStats();
    virtual void RestoreDrawStats();
    virtual void SynchronizeStats();
    virtual void SetGlobalDepthBias(float bias, float slopeBias);
    virtual void SetTextureName(TextureID texture, const char* name);
    virtual void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name);
    virtual void SetVertexBufferName(VertexBuffer* buffer, const char* name);
    virtual void SetIndexBufferName(IndexBuffer* buffer, const char* name);
    virtual void SetGpuProgramName(GpuProgram* program, const char* name);
    virtual void UnbindObjects();
    virtual void WakeRenderThread();
    virtual RenderTextureFormat GetDefaultRTFormat() const;
    virtual RenderTextureFormat GetDefaultHDRRTFormat() const;
    virtual void* GetNativeGfxDevice();
    virtual void* GetNativeTexturePointer(TextureID texture);
    virtual intptr_t GetNativeTextureID(TextureID texture);
    virtual void InsertCustomMarker(int eventID);
    virtual void InsertCustomMarkerCallback(void (*callback)(int), int eventID);

    // ---- Compute, stereo, VR, displays, dynamic geometry ----
    virtual ComputeBufferID CreateComputeBufferID();
    virtual void FreeComputeBufferID(ComputeBufferID buffer);
    virtual void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size);
    virtual void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size);
    virtual void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t destinationOffset);
    virtual void SetRandomWriteTargetTexture(int index, TextureID texture);
    virtual void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer);
    virtual void ClearRandomWriteTargets();
    virtual ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t codeSize);
    virtual void DestroyComputeProgram(ComputeProgramHandle& program);
    virtual void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeShaderKernel& kernel, std::vector<ComputeShaderCB>& constantBuffers,
                                                std::vector<ComputeShaderParam>& uniforms, bool bindingsOnly);
    virtual void CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ConstantBufferHandle* outBuffers);
    virtual void DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers);
    virtual void CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags);
    virtual void DestroyComputeBuffer(ComputeBufferID buffer);
    virtual void SetComputeUniform(ComputeProgramHandle program, const ComputeShaderParam& uniform, size_t byteCount, const void* data);
    virtual void UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, uint32_t dirtyMask, size_t totalSize, const uint8_t* data,
                                              const uint32_t* sizes, const uint32_t* offsets, const int* bindPoints);
    virtual void UpdateComputeResources(unsigned textureCount, const TextureID* textures, const TextureDimension* textureDimensions,
                                        const int* textureBindings, unsigned samplerCount, const uint32_t* samplers, unsigned bufferCount,
                                        const ComputeBufferID* buffers, const int* bufferBindings, const int* bufferCounterBindings,
                                        unsigned randomWriteCount, const ComputeBufferID* randomWriteBuffers, const TextureID* randomWriteTextures,
                                        const TextureDimension* randomWriteDimensions, const uint32_t* randomWriteBindings,
                                        const int* randomWriteCounterBindings);
    virtual void SetComputeProgram(ComputeProgramHandle program);
    virtual void DispatchComputeProgram(ComputeProgramHandle program, unsigned threadGroupsX, unsigned threadGroupsY, unsigned threadGroupsZ);
    virtual void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount);
    virtual void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID bufferWithArgs, uint32_t argsOffset);
    virtual void SetStereoTarget(StereoscopicEye eye);
    virtual void BeginFrameVR(int value);
    virtual void EndFrameVR(int value);
    virtual void EndEyeVR(int value);
    virtual int GetMultiGPUCount();
    virtual int GetCurrentGPU();
    virtual bool ActivateDisplay(uint32_t displayIndex);
    virtual bool SetDisplayTarget(uint32_t displayIndex);
    // Allocated under kMemGfxDevice: the base deletes it.
    virtual DynamicVBO* CreateDynamicVBO() = 0;

    // ---- Non-virtual members ----
    DynamicVBO& GetDynamicVBO();
    void DeleteDynamicVBO();
    // A shared buffer of at least vertexCount 8-byte default vertices (type 0: white
    // colour then zero; type 1: normal and tangent), with its stride 8. Null (with an
    // error) for another type or a size that does not fit in 32 bits.
    VertexStreamSource GetDefaultVertexBuffer(int type, int vertexCount);
    // Finishes every geometry-job slot, then deletes immediate drawing, both
    // default vertex buffers and the dynamic geometry buffer.
    void CleanupSharedBuffers();
    void OnCreateIndexBuffer(IndexBuffer* buffer);
    void OnDeleteIndexBuffer(IndexBuffer* buffer);
    void OnCreateVertexBuffer(VertexBuffer* buffer);
    void OnDeleteVertexBuffer(VertexBuffer* buffer);
    int GetTotalVBOCount() const;
    int GetTotalIndexBufferCount(GfxBufferLabel label) const;
    int GetTotalVertexBufferCount(GfxBufferLabel label) const;
    uint64_t GetTotalVBOBytes() const;
    uint64_t GetTotalIndexBufferBytes(GfxBufferLabel label) const;
    uint64_t GetTotalVertexBufferBytes(GfxBufferLabel label) const;
    int GetMaxStaticBatchIndices() const { return 32000; }
    // A rectangle measured from the top into one measured from the bottom of a
    // target of the given height, clipped at 0.
    static RectInt FlipRectForViewport(const RectInt& rect, int targetHeight);
    // Flag 4 reloads every texture, 1 releases every render texture; 2 (every
    // shader) has no reload and does nothing.
    void CommonReloadResources(uint32_t flags);

    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParamValues; }
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const GfxDeviceStats& GetFrameStats() const { return m_Stats; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    bool IsRecording() const { return m_IsRecording; }
    bool IsThreadable() const { return m_IsThreadable; }
    bool GetInvertProjectionMatrix() const { return m_InvertProjectionMatrix; }
    bool GetUserBackfaceMode() const { return m_UserBackfaceMode; }
    CullMode GetForceCullMode() const { return m_ForceCullMode; }
    int GetMaxBufferedFrames() const { return m_MaxBufferedFrames; }
    int GetStencilRefWhenStencilWasSkipped() const { return m_StencilRefWhenStencilWasSkipped; }
    float GetGlobalDepthBias() const { return m_GlobalDepthBias; }
    float GetGlobalSlopeDepthBias() const { return m_GlobalSlopeDepthBias; }
    DepthBufferFormat GetBackBufferDepthFormat() const { return m_BackBufferDepthFormat; }
    // A render target supports stencil when the window's depth buffer has it.
    bool HasStencilInBackBufferDepth() const { return m_BackBufferDepthFormat > kDepthFormat16; }
    RenderTexture** GetActiveRenderTextures() { return m_ActiveRenderTextures; }
    int GetActiveCubeFace() const { return m_ActiveCubeFace; }
    void SetActiveCubeFace(int face) { m_ActiveCubeFace = face; }
    const BuiltinShaderParamIndices* GetBuiltinParamIndices(ShaderType stage) const { return m_BuiltinParamIndices[stage]; }
    void SetBuiltinParamIndices(ShaderType stage, const BuiltinShaderParamIndices* indices)
    {
        m_BuiltinParamIndices[stage] = indices ? indices : &m_DefaultBuiltinParamIndices;
    }
    // Identifiers of geometry-job fences: callers create one per batch of jobs.
    UniqueIDGenerator& GetGeometryJobFenceIDs() { return m_GeometryJobFenceIDs; }
    GeometryJobTasks& GetGeometryJobTasks() { return m_GeometryJobTasks; }

    static constexpr int kMaxActiveRenderTextures = 8;

    // Device recreation calls these in slot order: other subsystems append the
    // release and the re-creation of their own device resources.
    static CallbackArray<> CleanupGfxDeviceResourcesCallbacks;
    static CallbackArray<> InitializeGfxDeviceResourcesCallbacks;

protected:
    // Resets the base state (run by the constructor; devices may run it again when
    // they reinitialise).
    void OnCreate();

    BuiltinShaderParamValues m_BuiltinParamValues;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    bool m_InsideFrame;
    bool m_IsRecording;
    bool m_IsThreadable;
    RenderTexture* m_ActiveRenderTextures[kMaxActiveRenderTextures];
    int m_ActiveCubeFace;
    VertexBuffer* m_DefaultVertexBuffers[2];
    const BuiltinShaderParamIndices* m_BuiltinParamIndices[kShaderTypeCount];
    BuiltinShaderParamIndices m_DefaultBuiltinParamIndices;
    float m_GlobalDepthBias;
    float m_GlobalSlopeDepthBias;
    int m_StencilRefWhenStencilWasSkipped;
    bool m_InvertProjectionMatrix;
    bool m_UserBackfaceMode;
    CullMode m_ForceCullMode;
    GfxDeviceRenderer m_Renderer;
    int m_MaxBufferedFrames;
    DepthBufferFormat m_BackBufferDepthFormat;
    RenderSurfaceBase* m_BackBufferColor;
    RenderSurfaceBase* m_BackBufferDepth;
    DrawImmediate* m_DrawImmediate;
    GeometryJobTasks m_GeometryJobTasks;
    UniqueIDGenerator m_GeometryJobFenceIDs;
    DynamicVBO* m_DynamicVBO;
    GfxBufferListNode* m_LiveIndexBuffers;
    GfxBufferListNode* m_LiveVertexBuffers;

    static std::atomic<uint32_t> ms_TextureIDGenerator;        // starts at 10: the first ID is 11
    static std::atomic<uint32_t> ms_ComputeBufferIDGenerator;  // starts at 0

private:
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;
};
