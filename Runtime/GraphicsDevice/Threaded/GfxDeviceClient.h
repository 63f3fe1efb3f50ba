// The main-thread device that stands in front of the real device.
//
// Threaded, the client never touches the graphics API: it writes every
// operation as a command into the command ring and the worker replays the
// commands on the real device on the render thread. Without a render thread it
// forwards every operation at once to the real device. Both modes run the same
// code: each operation first updates what the client keeps for reading back
// (matrices, viewport, scissor, wireframe and sRGB flags, active targets,
// statistics), then either writes its command or calls the real device with the
// client's records replaced by the real objects they hold.
//
// Device objects (state objects, buffers, surfaces, declarations, pose buffers,
// compute records) are client records made on the calling thread and returned
// at once, so creating an object never waits for the render thread. Only the
// operations that must return what the real device alone knows wait (program
// creation, read-backs, finishing, ownership changes, the present throttle and
// CPU fences); the client counts these round trips.
//
// Threads: one thread uses the client at a time (the main thread, or the thread
// that took ownership). While that thread has borrowed the real device
// (AcquireThreadOwnership), every operation that would touch the real device
// goes to it directly, also those otherwise recorded whenever threaded: the
// worker must not use the device while it is lent.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Threaded/DisplayListContext.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedResources.h"

class GfxDeviceWorker;

class GfxThreadableDevice;
class ThreadedStreamBuffer;

class GfxDeviceClient : public GfxDevice
{
public:
    // The main command ring.
    static constexpr uint32_t kCommandQueueSize = 8 * 1024 * 1024;
    // Re-checks of the ring before a side waits on its semaphore.
    static constexpr uint32_t kCommandQueueSpinCount = 64;

    GfxDeviceClient(bool threaded, bool noWorker);
    ~GfxDeviceClient() override;

    // Creation steps of CreateClientGfxDevice.
    bool StartWorker(GfxDeviceRenderer renderer, bool threaded, bool forceSoftwareRenderer);
    // Attaches a real device after the fact (null: renderer 0, one frame, GPU 0).
    void SetRealGfxDevice(GfxThreadableDevice* device);

    // Publishes what has been written.
    void SubmitCommands();
    void WaitForSignal();
    // Writes a data block: by pointer, streamed in pieces, or inline.
    void WriteBufferData(const void* data, uint32_t size, bool byPointer);
    void UpdateShadersActive(const bool active[kShaderTypeCount]);
    void WaitForPendingPresent();

    bool IsThreaded() const { return m_Threaded; }
    bool IsSerializing() const { return m_Serialize; }
    GfxDeviceWorker* GetDeviceWorker() const { return m_DeviceWorker; }
    GfxThreadableDevice* GetRealDevice() const { return m_RealDevice; }
    ThreadedStreamBuffer* GetCommandQueue() const { return m_CommandQueue; }
    // Waits for the render thread, counted since creation.
    uint64_t GetRoundTripCount() const { return m_RoundTripCount; }
    // Sets both fence counters (the client's and the worker's) to the same
    // value; only while nothing is in flight. Tests use it to reach the 32-bit wrap.
    void SetCPUFenceCounters(uint32_t fence);

    // ---- GfxDevice ----
    using GfxDevice::PresentFrame;
    void InvalidateState() override;
    void BeforePluginRender() override {}
    void AfterPluginRender() override {}
    void SetMaxBufferedFrames(int frameCount) override;
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil) override;
    void SetInvertProjectionMatrix(bool invert) override;
    void RenderTargetBarrier() override;
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(CullMode mode) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override { return m_Wireframe; }

    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    Matrix4x4f GetWorldViewMatrix() const override;
    Matrix4x4f GetWorldMatrix() const override { return m_WorldMatrix; }
    Matrix4x4f GetViewMatrix() const override;
    Matrix4x4f GetProjectionMatrix() const override { return m_ProjectionMatrix; }
    Matrix4x4f GetDeviceProjectionMatrix() const override;
    void SetLODFade(float value) override;
    void SetBackfaceMode(bool backface) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorState == 1; }
    RectInt GetScissorRect() const override { return m_ScissorRect; }

    void SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures) override;
    void SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter, TextureWrapMode wrap, int anisoLevel, float mipBias,
                          bool hasMipMaps, TextureColorSpace colorSpace) override;
    void SetMaterialProperties(const MaterialPropertyBlock& block) override;
    GpuProgram* CreateGpuProgram(const char* source, CreateGpuProgramOutput& output) override;
    void SetShadersMainThread(Rizuzev::SubProgram* const programs[kShaderTypeCount], const Rizuzev::PropertySheet* properties,
                              Rizuzev::ShaderPassContext& passContext) override;
    bool IsShaderActive(ShaderType shaderType) const override;
    void DestroySubProgram(Rizuzev::SubProgram* subProgram) override;
    void SetConstantBufferInfo(int id, int size) override;
    // Writes or forwards a program set-up whose parameter values are already
    // prepared: the programs, their parameter records and the size of each
    // stage's value block, with a filler that writes each block in place.
    typedef void (*ShaderValueFiller)(int stage, uint8_t* destination, uint32_t size, void* userData);
    void SetShadersPrepared(GpuProgram* const programs[kShaderTypeCount], const GpuProgramParameters* const params[kShaderTypeCount],
                            const int32_t valueSizes[kShaderTypeCount], ShaderValueFiller filler, void* userData);
    // The same with each stage's values prepared from the material's sheet and
    // the pass context by its parameter records. While recording, the places of
    // global and built-in values are noted for replays, and a texture found
    // nowhere marks the recording failed.
    void SetShadersPrepared(GpuProgram* const programs[kShaderTypeCount], const GpuProgramParameters* const params[kShaderTypeCount],
                            const Rizuzev::PropertySheet* sheet, const Rizuzev::ShaderPassContext& passContext);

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

    void ScheduleGeometryJobsInternal(GeometryJobFunc* function, GeometryJobInstruction* instructions, uint32_t count) override;
    void ScheduleDynamicVBOGeometryJobsInternal(GeometryJobFunc* function, GeometryJobInstruction* instructions, uint32_t count,
                                                GfxPrimitiveType topology, DynamicVBOChunkHandle* chunk) override;
    void PutGeometryJobFence(UniqueSmallID fence) override;
    void EndGeometryJobFrame() override;
    void AddStaticBatchStats(int primitives, int vertices, int pieces) override;
    void BeginDynamicBatching(const ChannelAssigns& shaderChannels, uint32_t channelsInVertexBuffer, size_t stride, VertexDeclaration* vertexDecl,
                              size_t vertexCount, size_t indexCount, GfxPrimitiveType topology) override;
    void DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices, uint32_t firstVertex, uint32_t vertexCount,
                          const uint16_t* indices, uint32_t indexCount, GfxTransformVerticesFlags transformFlags) override;
    void EndDynamicBatching(TransformType transformType) override;
    void DynamicBatchBillboards(TransformBillboardsFunction* writer, const BillboardDescriptor* descriptors, int count, const float* instanceFloats,
                                int valueCount, int vertexCount, int indexCount) override;
    void DynamicBatchSprite(const Matrix4x4f* matrix, const SpriteVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                            uint32_t indexCount, const ColorRGBA32& color) override;
    void AddBatchingStats(int primitives, int vertices, int objects) override;
    void AddSetPassStat() override;
    void ReleaseSharedMeshData(SharedGeometryData* data) override;
    void ReleaseSharedTextureData(SharedTextureData* data) override;
    void ReleaseAsyncCommandHeader(GfxDeviceAsyncCommand::Arg* header) override;
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const Matrix4x4f* boneMatrices, int boneCount) override;
    void SkinOnGPU(const VertexStreamSource& source, VertexBuffer* skinData, GPUSkinPoseBuffer* poseBuffer, VertexBuffer* destination,
                   int vertexCount, int bonesPerVertex, uint32_t channelMask, bool flush) override;

    void SetRenderTargets(const GfxRenderTargetSetup& setup) override;
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int slices, TextureDimension dimension,
                                                 RenderTextureFormat format, uint32_t createFlags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, TextureDimension dimension,
                                                 DepthBufferFormat format, uint32_t createFlags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    void IgnoreNextUnresolveOnCurrentRenderTarget() override {}
    void IgnoreNextUnresolveOnRS(RenderSurfaceHandle) override {}
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override { return RenderSurfaceHandle(m_ActiveRenderDepthSurface); }
    int GetActiveRenderTargetCount() const override { return m_ActiveRenderTargetCount; }
    int GetActiveRenderSurfaceWidth() const override;
    int GetActiveRenderSurfaceHeight() const override;
    RenderSurfaceBase* AllocRenderSurface(bool colorSurface) override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    bool IsRenderTargetConfigValid(uint32_t width, uint32_t height, RenderTextureFormat colorFormat, DepthBufferFormat depthFormat) override;
    void SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t keepFlags) override;
    // Repeats the check of colour against depth size of the current targets.
    void AfterRenderTargetChange();

    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int dataSize, int width, int height, TextureFormat format,
                         int mipCount, uint32_t uploadFlags, TextureUsageMode usageMode, TextureColorSpace colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y, int width, int height,
                                TextureFormat format, TextureColorSpace colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size, TextureFormat format, int mipCount,
                           uint32_t uploadFlags, TextureColorSpace colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth, TextureFormat format, int mipCount,
                         uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format, int mipCount, TextureColorSpace colorSpace, int* tileWidth,
                             int* tileHeight) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, int dataSize, int rowPitch) override;
    PresentMode GetPresentMode() override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void PresentFrame(const ChannelAssigns* channels) override;
    void SwapDynamicVBOBuffers() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void ResetDynamicResources() override;
    void FinishRendering() override;
    uint32_t InsertCPUFence() override;
    uint32_t GetNextCPUFence() override;
    void WaitOnCPUFence(uint32_t fence) override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;

    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels) override;
    void ImmediateEnd() override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width, int height) override;
    void BeforeDrawCall() override {}
    void SetActiveContext(void* context) override;
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveDrawStats() override;
    void RestoreDrawStats() override;
    void SynchronizeStats() override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetVertexBufferName(VertexBuffer* buffer, const char* name) override;
    void SetIndexBufferName(IndexBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void WakeRenderThread() override;
    RenderTextureFormat GetDefaultRTFormat() const override;
    RenderTextureFormat GetDefaultHDRRTFormat() const override;
    void* GetNativeGfxDevice() override;
    void* GetNativeTexturePointer(TextureID texture) override;
    intptr_t GetNativeTextureID(TextureID texture) override;
    void InsertCustomMarker(int eventID) override;
    void InsertCustomMarkerCallback(void (*callback)(int), int eventID) override;

    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t destinationOffset) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t codeSize) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ConstantBufferHandle* outBuffers) override;
    void DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers) override;
    void CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID buffer) override;
    void UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, uint32_t dirtyMask, size_t totalSize, const uint8_t* data,
                                      const uint32_t* sizes, const uint32_t* offsets, const int* bindPoints) override;
    void UpdateComputeResources(unsigned textureCount, const TextureID* textures, const TextureDimension* textureDimensions, const int* textureBindings,
                                unsigned samplerCount, const uint32_t* samplers, unsigned bufferCount, const ComputeBufferID* buffers,
                                const int* bufferBindings, const int* bufferCounterBindings, unsigned randomWriteCount,
                                const ComputeBufferID* randomWriteBuffers, const TextureID* randomWriteTextures,
                                const TextureDimension* randomWriteDimensions, const uint32_t* randomWriteBindings,
                                const int* randomWriteCounterBindings) override;
    void SetComputeProgram(ComputeProgramHandle program) override;
    void DispatchComputeProgram(ComputeProgramHandle program, unsigned threadGroupsX, unsigned threadGroupsY, unsigned threadGroupsZ) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID bufferWithArgs, uint32_t argsOffset) override;
    void SetStereoTarget(StereoscopicEye eye) override;
    void BeginFrameVR(int value) override;
    void EndFrameVR(int value) override;
    void EndEyeVR(int value) override;
    int GetMultiGPUCount() override;
    int GetCurrentGPU() override { return m_CurrentGPU; }
    bool SetDisplayTarget(uint32_t displayIndex) override;
    DynamicVBO* CreateDynamicVBO() override;
    // Display lists: while recording every serialisable operation is written into
    // the recording stream; ending the recording makes the list and runs it once.
    // One recording at a time.
    bool BeginRecording() override;
    bool EndRecording(GfxDisplayList** outDisplayList, const Rizuzev::ShaderPassContext& passContext) override;
    void SetStencilRefWhenStencilWasSkipped(int stencilRef) override;
    // The recording level's state (null while not recording).
    DisplayListContext* GetRecordingContext() const { return m_RecordDepth > 0 ? m_RecordingContext : nullptr; }

    // Resource work cannot be replayed: a recording that contains it keeps no list.
    void MarkRecordFailed()
    {
        if (m_RecordDepth > 0)
            m_RecordingContext->m_RecordFailed = true;
    }

private:
    // Work that must happen now even while a display list is being recorded:
    // its caller waits for an answer the render thread gives (read-backs,
    // finishing, program creation, ownership changes), and a recording is
    // replayed by no one until it ends, so waiting on it would wait for ever.
    // For the scope's lifetime the client writes to the main queue (threaded)
    // or calls the real device, as it does outside a recording; with
    // failRecording the recording keeps no list, since a replay would redo the
    // work without anyone waiting for it.
    class RealQueueScope
    {
    public:
        RealQueueScope(GfxDeviceClient& client, bool failRecording);
        ~RealQueueScope();
        RealQueueScope(const RealQueueScope&) = delete;
        RealQueueScope& operator=(const RealQueueScope&) = delete;

    private:
        GfxDeviceClient& m_Client;
        bool m_Suspended;
    };

    // Whether operations of the family recorded whenever threaded go through the
    // stream now: not while the calling thread has borrowed the real device.
    bool RecordsThreaded() const { return m_Threaded && m_ThreadOwnershipCount == 0; }
    ThreadedStreamBuffer& Queue() { return *m_CommandQueue; }
    // The one path of every program set-up: records which stages are active
    // (per the caller's flags), then writes command 10030 with each stage's
    // values filled in place, or hands the filled values to the real device.
    void WriteOrApplyShaders(GpuProgram* const programs[kShaderTypeCount], const GpuProgramParameters* const params[kShaderTypeCount],
                             const int32_t valueSizes[kShaderTypeCount], const bool active[kShaderTypeCount], ShaderValueFiller filler,
                             void* userData);
    // Values prepared from the material's sheet and the pass context.
    void ApplyShadersFromSheet(GpuProgram* const programs[kShaderTypeCount], const GpuProgramParameters* const params[kShaderTypeCount],
                               const int32_t valueSizes[kShaderTypeCount], const bool active[kShaderTypeCount],
                               const Rizuzev::PropertySheet* sheet, const Rizuzev::ShaderPassContext& passContext);
    void WriteCommand(uint32_t command);
    template<class T>
    void WriteItem(const T& value)
    {
        GfxStream::Write<T>(*m_CommandQueue, value);
    }
    void WriteName(uint32_t command, const void* object, const char* name);
    // Publishes, waits for the worker's reply and counts the round trip.
    void SubmitAndWait();

    template<class Record, class Real>
    Record* CreateBuffer(uint32_t command);
    template<class Record>
    void UpdateBuffer(uint32_t command, Record* record, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data, uint32_t flags);
    template<class Record>
    void* BeginWriteBuffer(Record* record, size_t offset, size_t size);
    template<class Record>
    void EndWriteBuffer(uint32_t command, Record* record, size_t bytesWritten);
    template<class Record>
    void DeleteBuffer(uint32_t command, Record* record);
    template<class Record, class Map, class State>
    Record* CreateState(Map& map, const State& state, uint32_t command);
    // Records that are targets no more once they are destroyed.
    void ForgetActiveSurface(const ClientDeviceRenderSurface* record);
    // The record of a back buffer, or the real surface it stands for.
    RenderSurfaceBase* RealSurfaceOrBackBuffer(RenderSurfaceHandle handle, bool color) const;
    void DestroyClientSurface(ClientDeviceRenderSurface* record, bool deallocate);
    bool WritesTextureUploads() const { return RecordsThreaded() || m_Serialize; }
    // The stream can take an array argument of that many bytes (logged when not).
    bool ArgumentsFit(uint64_t bytes, const char* operation) const;

    GfxDeviceWorker* m_DeviceWorker;
    GfxThreadableDevice* m_RealDevice;
    bool m_Threaded;
    bool m_Serialize;
    int32_t m_RecordDepth;
    DisplayListContext* m_RecordingContext;
    bool m_SerializeBeforeRecording;
    ThreadedStreamBuffer* m_CommandQueue;
    ThreadedStreamBuffer* m_MainCommandQueue;
    std::map<GfxBlendState, ClientDeviceBlendState> m_BlendStateMap;
    std::map<GfxDepthState, ClientDeviceDepthState> m_DepthStateMap;
    std::map<GfxStencilState, ClientDeviceStencilState> m_StencilStateMap;
    std::map<GfxRasterState, ClientDeviceRasterState> m_RasterStateMap;
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldViewMatrix;
    mutable uint32_t m_MatrixDirty;
    RectInt m_Viewport;
    RectInt m_ScissorRect;
    int32_t m_ScissorState;
    ClientDeviceRenderSurface* m_ActiveRenderColorSurfaces[kMaxActiveRenderTextures];
    ClientDeviceRenderSurface* m_ActiveRenderDepthSurface;
    int32_t m_ActiveRenderTargetCount;
    int32_t m_ThreadOwnershipCount;
    uint32_t m_CurrentCPUFence;
    int m_CurrentGPU;
    uint32_t m_PresentFrameID;
    bool m_PresentPending;
    bool m_Wireframe;
    bool m_SRGBWrite;
    bool m_ShadersActive[kShaderTypeCount];
    ThreadedVertexDeclarationCache m_VertexDeclCache;
    uint64_t m_RoundTripCount;
};

// The main-thread device for a renderer: the real device itself (flag 4), or a
// client, threaded or not, in front of it; null when the real device cannot be made.
GfxDevice* CreateClientGfxDevice(GfxDeviceRenderer renderer, uint32_t flags);
