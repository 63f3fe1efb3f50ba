// A graphics device for tests, benchmarks and the table printer: buffers live in
// system memory and every draw is logged with the geometry it reads, so tests can
// check what the device layer asked for without a graphics API. Reads outside a
// buffer are counted instead of performed.
//
// Test double only: it is never linked into the player.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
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
    };

    RecordingGfxDevice();
    explicit RecordingGfxDevice(const Options& options);
    ~RecordingGfxDevice() override;

    // Test controls and records.
    std::vector<RecordedDraw> draws;
    std::vector<bool> backfaceModes;
    int drawCallCount = 0;
    int presentCount = 0;
    int invalidBufferAccesses = 0;   // BeginWrite ranges outside a buffer
    int createdVertexBuffers = 0;
    int createdIndexBuffers = 0;
    // When set, the next buffer creations fail.
    bool failBufferCreation = false;
    // Layouts for which GetVertexDeclaration answers null.
    std::vector<VertexChannelsInfo> undeclarableLayouts;
    int CreatedDeclarationCount() const;
    int DestroyedDeclarationCount() const;
    VertexDeclarationCache& GetDeclarationCache();

    // ---- GfxDevice ----
    using GfxThreadableDevice::PresentFrame;
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil) override;
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override { m_BlendState = state; }
    void SetRasterState(const DeviceRasterState* state) override { m_RasterState = state; }
    void SetDepthState(const DeviceDepthState* state) override { m_DepthState = state; }
    void SetStencilState(const DeviceStencilState* state, int) override { m_StencilState = state; }
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool enable) override { m_UserBackfaceMode = enable; }
    void SetForceCullMode(CullMode mode) override { m_ForceCullMode = mode; }
    void SetWireframe(bool wire) override { m_Wireframe = wire; }
    bool GetWireframe() const override { return m_Wireframe; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override { m_World = matrix; }
    void SetViewMatrix(const Matrix4x4f& matrix) override { m_View = matrix; }
    void SetProjectionMatrix(const Matrix4x4f& matrix) override { m_Projection = matrix; }
    Matrix4x4f GetWorldViewMatrix() const override;
    Matrix4x4f GetWorldMatrix() const override { return m_World; }
    Matrix4x4f GetViewMatrix() const override { return m_View; }
    Matrix4x4f GetProjectionMatrix() const override { return m_Projection; }
    Matrix4x4f GetDeviceProjectionMatrix() const override;
    void SetBackfaceMode(bool backface) override { backfaceModes.push_back(backface); }
    void SetViewport(const RectInt& rect) override { m_Viewport = rect; }
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override { m_Scissor = rect; m_ScissorEnabled = true; }
    void DisableScissor() override { m_ScissorEnabled = false; }
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    RectInt GetScissorRect() const override { return m_Scissor; }
    void SetTextures(ShaderType, int, const GfxTextureParam*) override {}
    void SetTextureParams(TextureID, TextureDimension, TextureFilterMode, TextureWrapMode, int, float, bool, TextureColorSpace) override {}
    void SetMaterialProperties(const MaterialPropertyBlock&) override {}
    bool IsShaderActive(ShaderType) const override { return false; }
    void DestroySubProgram(Rizuzev::SubProgram*) override {}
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
    void SetRenderTargets(const GfxRenderTargetSetup&) override {}
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int slices, TextureDimension dimension,
                                                 RenderTextureFormat format, uint32_t createFlags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, TextureDimension dimension,
                                                 DepthBufferFormat format, uint32_t createFlags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void ResolveColorSurface(RenderSurfaceHandle, RenderSurfaceHandle) override {}
    void DiscardContents(RenderSurfaceHandle&) override {}
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override { return RenderSurfaceHandle(); }
    int GetActiveRenderTargetCount() const override { return m_ActiveColor.IsValid() ? 1 : 0; }
    RenderSurfaceBase* AllocRenderSurface(bool colorSurface) override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    void SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t keepFlags) override;
    void UploadTexture2D(TextureID, TextureDimension, const uint8_t*, int, int, int, TextureFormat, int, uint32_t, TextureUsageMode, TextureColorSpace) override {}
    void UploadTextureSubData2D(TextureID, const uint8_t*, int, int, int, int, int, int, TextureFormat, TextureColorSpace) override {}
    void UploadTextureCube(TextureID, const uint8_t*, int, int, int, TextureFormat, int, uint32_t, TextureColorSpace) override {}
    void UploadTexture3D(TextureID, const uint8_t*, int, int, int, int, TextureFormat, int, uint32_t) override {}
    void DeleteTexture(TextureID) override {}
    PresentMode GetPresentMode() override { return kPresentBeforeUpdate; }
    void BeginFrame() override { m_InsideFrame = true; }
    void EndFrame() override { m_InsideFrame = false; }
    void PresentFrame() override { ++presentCount; }
    bool IsValidState() override { return true; }
    void FinishRendering() override {}
    bool CaptureScreenshot(int, int, int, int, uint8_t*) override { return false; }
    bool ReadbackImage(ImageReference&, int, int, int, int, int, int) override { return false; }
    void GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int, int, int, int) override {}
    void BeforeDrawCall() override {}
    DynamicVBO* CreateDynamicVBO() override;

    // Makes the surface the active colour target (for the active-size queries).
    void SetActiveColorSurface(RenderSurfaceHandle surface) { m_ActiveColor = surface; }
    // Installs back-buffer surfaces as a real device does at creation.
    void CreateBackBufferSurfaces();

private:
    class DeclarationCache;
    void CaptureGeometry(RecordedDraw& draw);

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
};
