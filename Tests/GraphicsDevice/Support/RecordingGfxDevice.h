// A graphics device for tests, benchmarks and the table printer: buffers live in
// system memory and every draw is logged with the geometry it reads, so tests can
// check what the device layer asked for without a graphics API. Reads outside a
// buffer are counted instead of performed.
//
// Every operation is also written to a call log, one line per call with its
// arguments; the objects the device made are named by kind and creation order
// ("vb1", "surf2"), so two runs of the same calls, direct or behind the
// threaded client, give equal logs. The device tracks which thread owns it
// (ownership moves through Acquire/ReleaseThreadOwnership) and counts
// operations made from any other thread.
//
// Test double only: it is never linked into the player.
#pragma once

#include <cstdint>
#include <cstring>
#include <atomic>
#include <map>
#include <pthread.h>
#include <string>
#include <memory>
#include <vector>

#include "Runtime/GraphicsDevice/Caches/VertexDeclarationCache.h"
#include "Runtime/GraphicsDevice/Device/GfxBuffer.h"
#include "Runtime/GraphicsDevice/Device/GfxThreadableDevice.h"
#include "Runtime/GraphicsDevice/Device/VertexDeclaration.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"

// System-memory storage of a vertex or index buffer, with what was done to it.
template<class BufferBase>
class RecordingBuffer : public BufferBase
{
public:
    std::vector<uint8_t> data;
    GfxBufferMode mode = kGfxBufferModeImmutable;
    int updateCount = 0;
    int beginWriteCount = 0;
    int endWriteCount = 0;
    bool mapped = false;
};
typedef RecordingBuffer<VertexBuffer> RecordingVertexBuffer;
typedef RecordingBuffer<IndexBuffer> RecordingIndexBuffer;

class RecordingVertexDeclaration : public VertexDeclaration
{
public:
    explicit RecordingVertexDeclaration(const VertexChannelsInfo& c) : channels(c) {}
    VertexChannelsInfo channels;
};

struct RecordedDraw
{
    IndexBuffer* indexBuffer = nullptr;
    std::vector<VertexStreamSource> streams;
    std::vector<DrawBuffersRange> ranges;
    VertexDeclaration* declaration = nullptr;
    ChannelAssigns channels;
    // Geometry of every range in draw order: the indices read (indexed draws) and the
    // stream-0 bytes of every vertex the draw reads, one stride per element.
    std::vector<uint16_t> indices;
    std::vector<uint8_t> vertexBytes;
    int outOfBoundsReads = 0;

    // Element i of the expanded vertices as a T at byte offset inside its vertex.
    template<class T>
    T VertexAttribute(size_t element, size_t offset) const
    {
        T value;
        memcpy(&value, vertexBytes.data() + element * streams[0].stride + offset, sizeof(T));
        return value;
    }
    size_t VertexCount() const { return streams.empty() || streams[0].stride == 0 ? 0 : vertexBytes.size() / streams[0].stride; }
};

class RecordingGfxDevice : public GfxThreadableDevice
{
public:
    struct Options
    {
        GfxBufferMode dynamicBufferMode = kGfxBufferModeStream;
        GfxDeviceRenderer renderer = kGfxRendererOpenGL;
        // Draws copy the geometry they read; benchmarks turn it off.
        bool captureGeometry = true;
        // Operations are written to the call log; benchmarks turn it off.
        bool logCalls = true;
        // Compute buffer data is kept for GetComputeBufferData; benchmarks of
        // the stream turn it off, so that only the stream copies the bytes.
        bool keepComputeData = true;
        // Busy time of every draw, standing in for a graphics driver's own cost in
        // benchmarks (0: none).
        double drawCostMicroseconds = 0.0;
        // The size CreateBackBufferSurfaces gives the back buffer.
        int backBufferWidth = 0;
        int backBufferHeight = 0;
    };

    RecordingGfxDevice();
    explicit RecordingGfxDevice(const Options& options);
    ~RecordingGfxDevice() override;

    // Test controls and records.
    std::vector<RecordedDraw> draws;
    std::vector<bool> backfaceModes;
    std::vector<std::string> calls;
    int drawCallCount = 0;
    int presentCount = 0;
    int invalidBufferAccesses = 0;   // BeginWrite ranges outside a buffer
    int createdVertexBuffers = 0;
    int createdIndexBuffers = 0;
    // Operations called by a thread that did not own the device.
    std::atomic<int> foreignThreadCalls{0};
    int acquireCount = 0;
    int releaseCount = 0;
    // Pixels CaptureScreenshot writes: each RGBA byte is this value plus the
    // byte's index, so a read-back shows it went to the right memory.
    uint8_t screenshotSeed = 7;
    // When not 0, CreateSparseTexture answers tiles of this size (else the base's 1 by 1).
    int sparseTileSize = 0;
    // When set, the next buffer creations fail.
    bool failBufferCreation = false;
    // Layouts for which GetVertexDeclaration answers null.
    std::vector<VertexChannelsInfo> undeclarableLayouts;
    int CreatedDeclarationCount() const;
    int DestroyedDeclarationCount() const;
    VertexDeclarationCache& GetDeclarationCache();
    // The name the call log gives an object ("null" for none, "?" for one the
    // device did not make).
    std::string NameOf(const void* object) const;
    // Lines of the call log that begin with the text.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;

    // ---- GfxDevice ----
    using GfxThreadableDevice::PresentFrame;
    void InvalidateState() override;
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
    Matrix4x4f GetWorldMatrix() const override { return m_World; }
    Matrix4x4f GetViewMatrix() const override { return m_View; }
    Matrix4x4f GetProjectionMatrix() const override { return m_Projection; }
    Matrix4x4f GetDeviceProjectionMatrix() const override;
    void SetLODFade(float value) override;
    void SetBackfaceMode(bool backface) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    RectInt GetScissorRect() const override { return m_Scissor; }
    void SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures) override;
    void SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter, TextureWrapMode wrap, int anisoLevel, float mipBias,
                          bool hasMipMaps, TextureColorSpace colorSpace) override;
    void SetMaterialProperties(const MaterialPropertyBlock& block) override;
    GpuProgram* CreateGpuProgram(const char* source, CreateGpuProgramOutput& output) override;
    void SetShadersThreadable(GpuProgram* programs[kShaderTypeCount], const GpuProgramParameters* params[kShaderTypeCount],
                              uint8_t const* const paramsBuffer[kShaderTypeCount]) override;
    bool IsShaderActive(ShaderType) const override { return false; }
    void DestroySubProgram(Rizuzev::SubProgram* subProgram) override;
    void SetConstantBufferInfo(int id, int size) override;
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
    void AddStaticBatchStats(int primitives, int vertices, int pieces) override;
    void AddBatchingStats(int primitives, int vertices, int objects) override;
    void AddSetPassStat() override;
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
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override { return m_ActiveDepth; }
    int GetActiveRenderTargetCount() const override { return m_ActiveColor.IsValid() ? 1 : 0; }
    RenderSurfaceBase* AllocRenderSurface(bool colorSurface) override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    void SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t keepFlags) override;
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
    PresentMode GetPresentMode() override { return kPresentBeforeUpdate; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void PresentFrame(const ChannelAssigns* channels) override;
    void SwapDynamicVBOBuffers() override;
    bool IsValidState() override { return true; }
    void FinishRendering() override;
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
    void SaveDrawStats() override;
    void RestoreDrawStats() override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetVertexBufferName(VertexBuffer* buffer, const char* name) override;
    void SetIndexBufferName(IndexBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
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
    bool SetDisplayTarget(uint32_t displayIndex) override;
    DynamicVBO* CreateDynamicVBO() override;

    // Makes the surface the active colour target (for the active-size queries).
    void SetActiveColorSurface(RenderSurfaceHandle surface) { m_ActiveColor = surface; }
    // Installs back-buffer surfaces as a real device does at creation.
    void CreateBackBufferSurfaces();

private:
    class DeclarationCache;
    void CaptureGeometry(RecordedDraw& draw);
    // Appends a line to the call log and checks the calling thread.
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* Name(const void* object) const;
    const char* LookUpName(const void* object) const;
    // Argument texts of the log; empty (and not computed) while the log is off.
    std::string Hash(const void* data, size_t size) const;
    std::string MatrixText(const Matrix4x4f& matrix) const;
    void Named(const void* object, const char* kind);
    void Forget(const void* object);

    Options m_Options;
    std::unique_ptr<DeclarationCache> m_Declarations;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
    RectInt m_Viewport;
    RectInt m_Scissor;
    bool m_ScissorEnabled = false;
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
    const DeviceBlendState* m_BlendState = nullptr;
    const DeviceRasterState* m_RasterState = nullptr;
    const DeviceDepthState* m_DepthState = nullptr;
    const DeviceStencilState* m_StencilState = nullptr;
    // One state object per distinct record, compared byte by byte.
    std::map<GfxBlendState, std::unique_ptr<DeviceBlendState> > m_BlendStates;
    std::map<GfxDepthState, std::unique_ptr<DeviceDepthState> > m_DepthStates;
    std::map<GfxStencilState, std::unique_ptr<DeviceStencilState> > m_StencilStates;
    std::map<GfxRasterState, std::unique_ptr<DeviceRasterState> > m_RasterStates;
    RenderSurfaceHandle m_ActiveColor;
    RenderSurfaceHandle m_ActiveDepth;
    // Names of the objects the device made, and how many of each kind.
    std::map<const void*, std::string> m_Names;
    std::map<std::string, int> m_KindCounts;
    // The owning thread; none while the device is lent out.
    std::atomic<bool> m_Owned{true};
    std::atomic<pthread_t> m_Owner;
    std::map<uint32_t, std::vector<uint8_t> > m_ComputeBuffers;
    std::vector<std::unique_ptr<int> > m_ComputePrograms;
    std::vector<std::unique_ptr<int> > m_ConstantBuffers;
};
