/*
 * Holds the device-independent half of a graphics device: shared state, identifier generation,
 * statistics, the lists of live buffers and do-nothing defaults for operations that a concrete
 * device supplies. OnCreate puts the shared state in place, and CleanupSharedBuffers must run
 * while the derived device still exists, because deleting buffers and unmapping them go through
 * that device's own methods. Geometry jobs pass through here to m_GeometryJobTasks, with a fence
 * identifier whose low bits choose the slot. Buffers report themselves to two circular lists when
 * created and deleted, and the count and byte totals are found by walking those lists. The dynamic
 * geometry buffer and the default vertex buffers are made on first use.
 */
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Buffers/DynamicVBO.h"
#include "Runtime/GraphicsDevice/Caches/TextureIdMap.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceServices.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceRecreation.h"
#include "Runtime/GraphicsDevice/Device/GpuProgram.h"
#include "Runtime/GraphicsDevice/Immediate/DrawImmediate.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramCreation.h"

// CreateTextureID adds 1 to the value it fetches, so the first texture identifier handed out is
// 11. The compute buffer counter below works the same way and starts with 1.
std::atomic<uint32_t> GfxDevice::ms_TextureIDGenerator{10};
std::atomic<uint32_t> GfxDevice::ms_ComputeBufferIDGenerator{0};
// Zero-filled static storage is an empty list before any static constructor runs.
CallbackArray<> GfxDevice::CleanupGfxDeviceResourcesCallbacks;
CallbackArray<> GfxDevice::InitializeGfxDeviceResourcesCallbacks;

// The pointers are set to null in the initializer list because OnCreate allocates the immediate
// drawer and the list heads only where it finds null.
GfxDevice::GfxDevice()
    : m_DrawImmediate(nullptr), m_GeometryJobFenceIDs(kMemDynamicArray), m_DynamicVBO(nullptr), m_LiveIndexBuffers(nullptr), m_LiveVertexBuffers(nullptr)
{
    m_Renderer = kGfxRendererNull;  // each device sets its own
    m_MaxBufferedFrames = 1;
    m_BackBufferColor = nullptr;
    m_BackBufferDepth = nullptr;
    // A call from a base constructor runs this class's OnCreate, whatever a derived device
    // defines, since the derived part does not exist yet.
    OnCreate();
}

// The derived part is already destroyed here, so calls to device methods reach the defaults in
// this class, where ending a buffer write does nothing. Mapped buffers and dynamic chunks
// therefore have to be finished earlier, through CleanupSharedBuffers.
GfxDevice::~GfxDevice()
{
    EndGeometryJobFrame();
    m_GeometryJobFenceIDs.DestroyAllIndices();
    // Normally gone already (CleanupSharedBuffers): its buffers can only be deleted
    // while the derived device still exists.
    DeleteDynamicVBO();
    VEZOD_DELETE(m_DrawImmediate, kMemGfxDevice);
    // A buffer still linked at this point would keep pointers to a freed head, and unlinking it
    // later would write through them. Buffers must leave their list before the device goes.
    VEZOD_DELETE(m_LiveIndexBuffers, kMemGfxDevice);
    VEZOD_DELETE(m_LiveVertexBuffers, kMemGfxDevice);
    m_GeometryJobFenceIDs.Cleanup();
}

// Returns the shared state to its defaults. The null checks further down let it run again on the
// same device without replacing the immediate drawer or the list heads.
void GfxDevice::OnCreate()
{
    m_Stats.ResetFrame();
    m_SavedStats.ResetFrame();
    for (RenderTexture*& texture : m_ActiveRenderTextures)
        texture = nullptr;
    // The pointers are only forgotten here. CleanupSharedBuffers is what deletes these buffers, so
    // it has to come first when a device that has used them is set up again.
    m_DefaultVertexBuffers[0] = m_DefaultVertexBuffers[1] = nullptr;
    m_GlobalDepthBias = 0.0f;
    m_GlobalSlopeDepthBias = 0.0f;
    m_StencilRefWhenStencilWasSkipped = 0;
    m_ActiveCubeFace = -1;
    m_InsideFrame = false;
    m_IsRecording = false;
    m_IsThreadable = false;
    m_InvertProjectionMatrix = false;
    m_UserBackfaceMode = false;
    m_BackBufferDepthFormat = kDepthFormatNone;
    m_ForceCullMode = kCullUnknown;
    // Each entry points at the default indices from the start, so code that reads an entry before
    // a shader has set it still finds a valid object.
    for (const BuiltinShaderParamIndices*& indices : m_BuiltinParamIndices)
        indices = &m_DefaultBuiltinParamIndices;
    if (!m_DrawImmediate)
        m_DrawImmediate = VEZOD_NEW(DrawImmediate, kMemGfxDevice)(*this);
    // An existing head is kept because live buffers may be linked to it. A new head points at
    // itself, which is how an empty list looks to ForEachBuffer.
    if (!m_LiveIndexBuffers)
    {
        m_LiveIndexBuffers = VEZOD_NEW(GfxBufferListNode, kMemGfxDevice)();
        m_LiveIndexBuffers->MakeEmptyListHead();
    }
    if (!m_LiveVertexBuffers)
    {
        m_LiveVertexBuffers = VEZOD_NEW(GfxBufferListNode, kMemGfxDevice)();
        m_LiveVertexBuffers->MakeEmptyListHead();
    }
}

void GfxDevice::CleanupSharedBuffers()
{
    // Geometry jobs still writing into mapped buffers or a dynamic chunk are
    // waited for and finished while the buffers exist.
    m_GeometryJobTasks.EndGeometryJobFrame(*this);
    VEZOD_DELETE(m_DrawImmediate, kMemGfxDevice);
    // The loop variable is a reference, so the null is stored in the member itself.
    // GetDefaultVertexBuffer then creates a new buffer if it is asked again.
    for (VertexBuffer*& buffer : m_DefaultVertexBuffers)
    {
        if (buffer)
            DeleteVertexBuffer(buffer);
        buffer = nullptr;
    }
    DeleteDynamicVBO();
}

// ---- Lifetime, frame-level state, render states ----

void GfxDevice::InvalidateState()
{
    // Only the tracked values are forgotten. With the cull override back at unknown and the
    // immediate drawer invalidated, later code does not rely on state that someone else may have
    // changed.
    m_UserBackfaceMode = false;
    m_ForceCullMode = kCullUnknown;
    if (m_DrawImmediate)
        m_DrawImmediate->Invalidate();
}

// Plugin code can change the underlying API's state without this class noticing, so the tracked
// state is dropped both before and after it runs.
void GfxDevice::BeforePluginRender()
{
    InvalidateState();
}

void GfxDevice::AfterPluginRender()
{
    InvalidateState();
}

int GfxDevice::GetDeviceLevel() const
{
    return 0;
}

void GfxDevice::SetMaxBufferedFrames(int frameCount)
{
    m_MaxBufferedFrames = frameCount;
}

void GfxDevice::SetInvertProjectionMatrix(bool invert)
{
    // The change below is a negation, not an assignment, so a repeated call with the same value
    // would undo it. With 1.5 at (1, 1), the first call with true gives -1.5, and a second one
    // must leave it there.
    if (invert == m_InvertProjectionMatrix)
        return;
    m_InvertProjectionMatrix = invert;
    m_BuiltinParamValues.GetWritableVectorParam(kShaderVecProjectionParams).x = invert ? -1.0f : 1.0f;
    Matrix4x4f& projection = m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj);
    projection.Get(1, 1) = -projection.Get(1, 1);
    projection.Get(1, 3) = -projection.Get(1, 3);
}

void GfxDevice::RenderTargetBarrier()
{
}

void GfxDevice::SetStencilRefWhenStencilWasSkipped(int stencilRef)
{
    m_StencilRefWhenStencilWasSkipped = stencilRef;
}

// ---- Matrices ----

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, TransformType type)
{
    SetWorldMatrix(matrix);
    SetBackfaceMode((type & kOddNegativeScaleTransform) != 0);
}

// Converts a projection in place. With keepAsIs nothing is changed, not even when invertY is set.
// The flip negates the whole of row 1, and the depth step mixes row 3 into row 2: for w = 2, a
// depth of -2 becomes -1 + 1 = 0 and a depth of 2 becomes 1 + 1 = 2.
void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool keepAsIs, bool invertY) const
{
    if (keepAsIs)
        return;
    if (invertY)
        for (int column = 0; column < 4; ++column)
            matrix.Get(1, column) = -matrix.Get(1, column);
    // Depth range -w..w becomes 0..w.
    for (int column = 0; column < 4; ++column)
        matrix.Get(2, column) = matrix.Get(2, column) * 0.5f + matrix.Get(3, column) * 0.5f;
}

// Passes on the exact fade and the same fade rounded down to sixteenths. A value of 0.5 gives 8
// steps and 0.5; a value of 1.0 gives 16 steps, which is capped to 15/16 = 0.9375. There is no
// lower cap, so -0.1 gives -2 steps and -0.125.
void GfxDevice::SetLODFade(float value)
{
    float steps = std::floor(16.0f * value);
    const float quantized = steps > 15.0f ? 0.9375f : steps / 16.0f;
    m_BuiltinParamValues.SetVectorParam(kShaderVecLODFade, Vector4f(value, quantized, 0.0f, 0.0f));
}

// ---- Textures, material properties, GPU programs ----

GpuProgram* GfxDevice::CreateGpuProgram(const char* source, CreateGpuProgramOutput& output)
{
    // The leading :: selects the free function; without it the call would find this member again
    // and recurse. A null source is compiled as an empty string.
    return ::CreateGpuProgram(source ? source : "", output);
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    delete program;
}

void GfxDevice::SetConstantBufferInfo(int, int)
{
}

// ---- Buffers and drawing ----

IndexBuffer* GfxDevice::CreateIndexBuffer()
{
    // A null result means the device has no such buffer, and callers have to expect it.
    return nullptr;
}

void GfxDevice::UpdateIndexBuffer(IndexBuffer*, GfxBufferMode, GfxBufferLabel, size_t, const void*, uint32_t)
{
}

void* GfxDevice::BeginWriteIndices(IndexBuffer*, size_t, size_t)
{
    // ScheduleGeometryJobs takes null as a failed mapping: it records nothing to unmap, and the
    // job still runs with a null data pointer.
    return nullptr;
}

void GfxDevice::EndWriteIndices(IndexBuffer*, size_t)
{
}

void GfxDevice::DeleteIndexBuffer(IndexBuffer*)
{
}

VertexBuffer* GfxDevice::CreateVertexBuffer()
{
    return nullptr;
}

void GfxDevice::UpdateVertexBuffer(VertexBuffer*, GfxBufferMode, GfxBufferLabel, size_t, const void*, uint32_t)
{
}

void* GfxDevice::BeginWriteVertices(VertexBuffer*, size_t, size_t)
{
    return nullptr;
}

void GfxDevice::EndWriteVertices(VertexBuffer*, size_t)
{
}

void GfxDevice::DeleteVertexBuffer(VertexBuffer*)
{
}

VertexDeclaration* GfxDevice::GetVertexDeclaration(const VertexChannelsInfo&)
{
    return nullptr;
}

void GfxDevice::DrawBuffers(IndexBuffer*, const VertexStreamSource*, int, const DrawBuffersRange*, int, VertexDeclaration*, const ChannelAssigns&)
{
}

// ---- Geometry jobs, statistics, shared data, GPU skinning ----

void GfxDevice::ScheduleGeometryJobsInternal(GeometryJobFunc* function, GeometryJobInstruction* instructions, uint32_t count)
{
    // The final false says that the instructions name this device's own buffers, not a recording
    // client's records that would first have to be resolved to real ones.
    m_GeometryJobTasks.ScheduleGeometryJobs(*this, function, instructions, count, false);
}

void GfxDevice::ScheduleDynamicVBOGeometryJobsInternal(GeometryJobFunc* function, GeometryJobInstruction* instructions, uint32_t count,
                                                       GfxPrimitiveType topology, DynamicVBOChunkHandle* chunk)
{
    m_GeometryJobTasks.ScheduleDynamicVBOGeometryJobs(*this, function, instructions, count, topology, chunk);
}

// Finishes one job slot early, before the frame ends. The existence test makes it harmless to put
// a fence that has already been put. Once this returns, the slot's jobs are done and the caller
// may free their job data.
void GfxDevice::PutGeometryJobFence(UniqueSmallID fence)
{
    if (!m_GeometryJobFenceIDs.Exists(fence))
        return;
    m_GeometryJobFenceIDs.DestroyID(fence);
    m_GeometryJobTasks.PutGeometryJobFence(*this, fence & UniqueIDGenerator::kIndexMask);
}

// The slots are finished before the identifiers are given up, so no identifier becomes free for
// reuse while its slot still has running jobs or mapped buffers.
void GfxDevice::EndGeometryJobFrame()
{
    m_GeometryJobTasks.EndGeometryJobFrame(*this);
    m_GeometryJobFenceIDs.DestroyAllIndices();
}

void GfxDevice::AddStaticBatchStats(int primitives, int vertices, int pieces)
{
    // The counts are converted to unsigned, so they must not be negative: -1 would be added as
    // 4294967295.
    m_Stats.AddStaticBatch(static_cast<uint32_t>(primitives), static_cast<uint32_t>(vertices), static_cast<uint32_t>(pieces));
}

void GfxDevice::AddBatchingStats(int primitives, int vertices, int objects)
{
    m_Stats.AddDynamicBatch(static_cast<uint32_t>(primitives), static_cast<uint32_t>(vertices), static_cast<uint32_t>(objects));
}

void GfxDevice::AddSetPassStat()
{
    m_Stats.AddSetPassCall();
}

void GfxDevice::ReleaseSharedMeshData(SharedGeometryData* data)
{
    if (data)
        data->Release();
}

void GfxDevice::ReleaseSharedTextureData(SharedTextureData* data)
{
    if (data)
        data->Release();
}

void GfxDevice::ReleaseAsyncCommandHeader(GfxDeviceAsyncCommand::Arg* header)
{
    if (header)
        header->Release();
}

GPUSkinPoseBuffer* GfxDevice::CreateGPUSkinPoseBuffer()
{
    return nullptr;
}

void GfxDevice::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer*)
{
}

void GfxDevice::UpdateSkinPoseBuffer(GPUSkinPoseBuffer*, const Matrix4x4f*, int)
{
}

void GfxDevice::SkinOnGPU(const VertexStreamSource&, VertexBuffer*, GPUSkinPoseBuffer*, VertexBuffer*, int, int, uint32_t, bool)
{
}

// ---- Render targets and surfaces ----

void GfxDevice::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle)
{
}

void GfxDevice::IgnoreNextUnresolveOnCurrentRenderTarget()
{
}

void GfxDevice::IgnoreNextUnresolveOnRS(RenderSurfaceHandle)
{
}

// Looks at colour target 0 alone and gives 0 when that surface is not valid, so callers that
// divide by the size must check it.
int GfxDevice::GetActiveRenderSurfaceWidth() const
{
    RenderSurfaceHandle surface = GetActiveRenderColorSurface(0);
    return surface.IsValid() ? surface.object->width : 0;
}

int GfxDevice::GetActiveRenderSurfaceHeight() const
{
    RenderSurfaceHandle surface = GetActiveRenderColorSurface(0);
    return surface.IsValid() ? surface.object->height : 0;
}

RenderSurfaceBase* GfxDevice::GetBackBufferColorSurface()
{
    return m_BackBufferColor;
}

RenderSurfaceBase* GfxDevice::GetBackBufferDepthSurface()
{
    return m_BackBufferDepth;
}

// The description is copied into the existing back buffer object and the pointer stays the same,
// so pointers obtained from GetBackBufferColorSurface remain current. Nothing happens when either
// side is null.
void GfxDevice::SetBackBufferColorSurface(RenderSurfaceBase* surface)
{
    if (m_BackBufferColor && surface)
        CopyRenderSurfaceDesc(m_BackBufferColor, surface);
}

void GfxDevice::SetBackBufferDepthSurface(RenderSurfaceBase* surface)
{
    if (m_BackBufferDepth && surface)
        CopyRenderSurfaceDesc(m_BackBufferDepth, surface);
}

// Tests the size only; both formats are ignored. With a limit of 4096, 4096 by 4096 passes and
// 4097 by 1 does not. A limit of zero or less counts as 0, which lets through only a size of 0 by
// 0.
bool GfxDevice::IsRenderTargetConfigValid(uint32_t width, uint32_t height, RenderTextureFormat, DepthBufferFormat)
{
    const uint32_t maximum = static_cast<uint32_t>(gGraphicsCaps.maxRenderTextureSize > 0 ? gGraphicsCaps.maxRenderTextureSize : 0);
    return width <= maximum && height <= maximum;
}

// ---- Texture objects, frames, fences, threading ----

TextureID GfxDevice::CreateTextureID()
{
    // The atomic addition alone makes identifiers distinct across threads. Relaxed order is enough
    // because no other data is published through the counter.
    return TextureID(ms_TextureIDGenerator.fetch_add(1, std::memory_order_relaxed) + 1);
}

void GfxDevice::FreeTextureID(TextureID)
{
}

void GfxDevice::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    TextureIdMap::UpdateTexture(texture, nativeTexture);
}

void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    TextureIdMap::RemoveTexture(texture);
}

// Both outputs are optional. They are set to 1 even though no texture is made, so a caller that
// divides by the tile size does not divide by zero.
void GfxDevice::CreateSparseTexture(TextureID, int, int, TextureFormat, int, TextureColorSpace, int* tileWidth, int* tileHeight)
{
    if (tileWidth)
        *tileWidth = 1;
    if (tileHeight)
        *tileHeight = 1;
}

void GfxDevice::UploadSparseTextureTile(TextureID, int, int, int, const uint8_t*, int, int)
{
}

void GfxDevice::PresentFrame(const ChannelAssigns*)
{
    PresentFrame();
}

void GfxDevice::SwapDynamicVBOBuffers()
{
    // GetDynamicVBO creates the buffer when there is none, so a swap before any dynamic drawing
    // also brings it into being.
    GetDynamicVBO().SwapBuffers();
}

bool GfxDevice::HandleInvalidState()
{
    return true;
}

void GfxDevice::ResetDynamicResources()
{
}

uint32_t GfxDevice::InsertCPUFence()
{
    // The constant 0 fits WaitOnCPUFence below, which returns at once: a device without CPU fences
    // has nothing to wait for.
    return 0;
}

uint32_t GfxDevice::GetNextCPUFence()
{
    return 0;
}

void GfxDevice::WaitOnCPUFence(uint32_t)
{
}

void GfxDevice::AcquireThreadOwnership()
{
}

void GfxDevice::ReleaseThreadOwnership()
{
}

// ---- Recording, read-back, statistics ----

bool GfxDevice::BeginRecording()
{
    return false;
}

bool GfxDevice::EndRecording(GfxDisplayList**, const Rizuzev::ShaderPassContext&)
{
    return false;
}

void GfxDevice::AfterDrawCall()
{
}

void GfxDevice::SetActiveContext(void*)
{
}

void GfxDevice::ResetFrameStats()
{
    m_Stats.ResetFrame();
}

void GfxDevice::BeginFrameStats()
{
    m_Stats.BeginFrameStats();
}

void GfxDevice::EndFrameStats()
{
    m_Stats.EndClientFrameStats();
}

// Keeps a copy of the draw and client statistics, so that work done before RestoreDrawStats can be
// left out of the frame's figures. There is one copy, so a second save overwrites the first and
// pairs cannot be nested.
void GfxDevice::SaveDrawStats()
{
    m_SavedStats.CopyAllDrawStats(m_Stats);
    m_SavedStats.CopyClientStats(m_Stats);
}

// Must copy back the same two groups that SaveDrawStats stored. Without an earlier save it brings
// in the reset values from OnCreate.
void GfxDevice::RestoreDrawStats()
{
    m_Stats.CopyAllDrawStats(m_SavedStats);
    m_Stats.CopyClientStats(m_SavedStats);
}

void GfxDevice::SynchronizeStats()
{
}

void GfxDevice::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_GlobalDepthBias = bias;
    m_GlobalSlopeDepthBias = slopeBias;
}

void GfxDevice::SetTextureName(TextureID, const char*)
{
}

void GfxDevice::SetRenderSurfaceName(RenderSurfaceBase*, const char*)
{
}

void GfxDevice::SetVertexBufferName(VertexBuffer*, const char*)
{
}

void GfxDevice::SetIndexBufferName(IndexBuffer*, const char*)
{
}

void GfxDevice::SetGpuProgramName(GpuProgram*, const char*)
{
}

void GfxDevice::UnbindObjects()
{
}

void GfxDevice::WakeRenderThread()
{
}

RenderTextureFormat GfxDevice::GetDefaultRTFormat() const
{
    return static_cast<RenderTextureFormat>(0);
}

RenderTextureFormat GfxDevice::GetDefaultHDRRTFormat() const
{
    return static_cast<RenderTextureFormat>(2);
}

void* GfxDevice::GetNativeGfxDevice()
{
    return nullptr;
}

void* GfxDevice::GetNativeTexturePointer(TextureID)
{
    return nullptr;
}

intptr_t GfxDevice::GetNativeTextureID(TextureID texture)
{
    // Finds what RegisterNativeTexture stored for this identifier, so the answer depends on the
    // texture having been registered and not yet unregistered.
    return TextureIdMap::QueryNativeTexture(texture);
}

void GfxDevice::InsertCustomMarker(int eventID)
{
    if (IGfxDevicePlugins* plugins = GetGfxDevicePlugins())
        plugins->RenderMarker(eventID);
}

void GfxDevice::InsertCustomMarkerCallback(void (*callback)(int), int eventID)
{
    // The callback may issue its own API calls, so the tracked state is dropped on both sides of
    // it. This happens even when the callback is null.
    BeforePluginRender();
    if (callback)
        callback(eventID);
    AfterPluginRender();
}

// ---- Compute, stereo, VR, displays ----

ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    // The first identifier is 1, so 0 is not handed out until the 32-bit counter wraps.
    return ComputeBufferID(ms_ComputeBufferIDGenerator.fetch_add(1, std::memory_order_relaxed) + 1);
}

void GfxDevice::FreeComputeBufferID(ComputeBufferID)
{
}

void GfxDevice::SetComputeBufferData(ComputeBufferID, const void*, size_t)
{
}

void GfxDevice::GetComputeBufferData(ComputeBufferID, void*, size_t)
{
}

void GfxDevice::CopyComputeBufferCount(ComputeBufferID, ComputeBufferID, uint32_t)
{
}

void GfxDevice::SetRandomWriteTargetTexture(int, TextureID)
{
}

void GfxDevice::SetRandomWriteTargetBuffer(int, ComputeBufferID)
{
}

void GfxDevice::ClearRandomWriteTargets()
{
}

ComputeProgramHandle GfxDevice::CreateComputeProgram(const uint8_t*, size_t)
{
    return ComputeProgramHandle();
}

void GfxDevice::DestroyComputeProgram(ComputeProgramHandle&)
{
}

void GfxDevice::ResolveComputeProgramResources(ComputeProgramHandle, ComputeShaderKernel&, std::vector<ComputeShaderCB>&, std::vector<ComputeShaderParam>&,
                                               bool)
{
}

void GfxDevice::CreateComputeConstantBuffers(unsigned, const uint32_t*, ConstantBufferHandle*)
{
}

void GfxDevice::DestroyComputeConstantBuffers(unsigned, ConstantBufferHandle*)
{
}

void GfxDevice::CreateComputeBuffer(ComputeBufferID, size_t, size_t, uint32_t)
{
}

void GfxDevice::DestroyComputeBuffer(ComputeBufferID)
{
}

void GfxDevice::SetComputeUniform(ComputeProgramHandle, const ComputeShaderParam&, size_t, const void*)
{
}

void GfxDevice::UpdateComputeConstantBuffers(unsigned, ConstantBufferHandle*, uint32_t, size_t, const uint8_t*, const uint32_t*, const uint32_t*, const int*)
{
}

void GfxDevice::UpdateComputeResources(unsigned, const TextureID*, const TextureDimension*, const int*, unsigned, const uint32_t*, unsigned,
                                       const ComputeBufferID*, const int*, const int*, unsigned, const ComputeBufferID*, const TextureID*,
                                       const TextureDimension*, const uint32_t*, const int*)
{
}

void GfxDevice::SetComputeProgram(ComputeProgramHandle)
{
}

void GfxDevice::DispatchComputeProgram(ComputeProgramHandle, unsigned, unsigned, unsigned)
{
}

void GfxDevice::DrawNullGeometry(GfxPrimitiveType, int, int)
{
}

void GfxDevice::DrawNullGeometryIndirect(GfxPrimitiveType, ComputeBufferID, uint32_t)
{
}

void GfxDevice::SetStereoTarget(StereoscopicEye)
{
}

void GfxDevice::BeginFrameVR(int value)
{
    // The VR interface is looked up at each call and may be absent, in which case the frame simply
    // goes on without it.
    if (IGfxDeviceVR* vr = GetGfxDeviceVR())
        vr->BeginFrame(value);
}

void GfxDevice::EndFrameVR(int value)
{
    if (IGfxDeviceVR* vr = GetGfxDeviceVR())
        vr->EndFrame(value);
}

void GfxDevice::EndEyeVR(int value)
{
    if (IGfxDeviceVR* vr = GetGfxDeviceVR())
        vr->EndEye(value);
}

// Goes together with GetCurrentGPU below: the current index, 0, has to stay below this count.
int GfxDevice::GetMultiGPUCount()
{
    return 1;
}

int GfxDevice::GetCurrentGPU()
{
    return 0;
}

bool GfxDevice::ActivateDisplay(uint32_t)
{
    return false;
}

bool GfxDevice::SetDisplayTarget(uint32_t)
{
    return false;
}

// ---- Non-virtual members ----

DynamicVBO& GfxDevice::GetDynamicVBO()
{
    // Creation waits for the first request because CreateDynamicVBO belongs to the concrete device
    // and could not be reached from the base constructor. It must return an object, since the
    // result is dereferenced without a check.
    if (!m_DynamicVBO)
        m_DynamicVBO = CreateDynamicVBO();
    return *m_DynamicVBO;
}

void GfxDevice::DeleteDynamicVBO()
{
    VEZOD_DELETE(m_DynamicVBO, kMemGfxDevice);
}

// Gives the smallest power of two that is not below the value: 0 gives 1, 5 gives 8 and 8 stays 8.
// The value must not exceed 2^31, because the shift would then reach 0 and the loop would not end;
// the caller stops at 2^28.
static uint32_t NextPowerOfTwo(uint32_t value)
{
    uint32_t result = 1;
    while (result < value)
        result <<= 1;
    return result;
}

// Supplies constant data for vertex channels that a mesh lacks. One buffer is kept per type and
// grows on demand, and each vertex in it is the same 8 bytes. An unknown type, too large a count
// or a failed allocation gives an empty source, which callers must be ready for.
VertexStreamSource GfxDevice::GetDefaultVertexBuffer(int type, int vertexCount)
{
    if (type != 0 && type != 1)
    {
        ErrorString(Format("Unknown default vertex buffer type %d", type).c_str());
        return VertexStreamSource();
    }
    // 2^28 vertices of 8 bytes is the largest power-of-two buffer whose byte size fits in 32 bits.
    constexpr int kMaxDefaultVertices = 1 << 28;
    // Zero and negative counts are treated as 1, which also makes the conversion to unsigned
    // harmless.
    const uint32_t wanted = static_cast<uint32_t>(vertexCount > 1 ? vertexCount : 1);
    if (wanted > static_cast<uint32_t>(kMaxDefaultVertices))
    {
        ErrorString(Format("Default vertex buffer of %d vertices is too large", vertexCount).c_str());
        return VertexStreamSource();
    }
    // This is a reference to the member, so a buffer created below is kept for later calls.
    VertexBuffer*& buffer = m_DefaultVertexBuffers[type];
    if (!buffer)
        buffer = CreateVertexBuffer();
    if (!buffer)
        return VertexStreamSource();
    // A large enough buffer is reused as it is. A request for 100 vertices makes 128, or 1024
    // bytes; 120 vertices then need 960 bytes and change nothing, while 129 need 1032 and cause a
    // refill with 256. This relies on the device recording the size in UpdateVertexBuffer;
    // otherwise each call would fill the buffer again.
    if (buffer->GetBufferSize() < static_cast<size_t>(wanted) * 8)
    {
        const uint32_t count = NextPowerOfTwo(wanted);
        uint8_t pattern[8];
        if (type == 0)
        {
            // A white colour, then four zero bytes (texture coordinates).
            const uint8_t white[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
            memcpy(pattern, white, 8);
        }
        else if (!gGraphicsCaps.needsToSwizzleVertexColors)
        {
            // The normal (0, 0, 1), then the tangent (1, 0, 0, 0), as packed bytes.
            const uint8_t normalTangent[8] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00};
            memcpy(pattern, normalTangent, 8);
        }
        else
        {
            // The same normal and tangent with bytes 0 and 2 of each group of four exchanged: 00
            // 00 FF 00 becomes FF 00 00 00, and FF 00 00 00 becomes 00 00 FF 00. Type 0 needs no
            // such variant, because white and zero are unchanged by the exchange.
            const uint8_t swizzled[8] = {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00};
            memcpy(pattern, swizzled, 8);
        }
        dynamic_array<uint8_t> vertices(kMemTempAlloc);
        // If memory runs out, the buffer keeps its old size, so the next request that is too large
        // for it tries again.
        if (!vertices.resize_uninitialized(static_cast<size_t>(count) * 8))
            return VertexStreamSource();
        for (uint32_t i = 0; i < count; ++i)
            memcpy(vertices.data() + static_cast<size_t>(i) * 8, pattern, 8);
        // The array is freed at the end of this block, so the device must be finished with the
        // pointer when the call returns.
        UpdateVertexBuffer(buffer, kGfxBufferModeImmutable, kGfxBufferLabelInternal, vertices.size(), vertices.data(), 0);
    }
    return VertexStreamSource(buffer, 8);
}

// Inserting before the head appends to the end of the list. InsertBefore unlinks the node first,
// so reporting a buffer twice does not count it twice.
void GfxDevice::OnCreateIndexBuffer(IndexBuffer* buffer)
{
    if (buffer)
        buffer->InsertBefore(m_LiveIndexBuffers);
}

// Has to be called before the buffer's memory is freed, or its neighbours would keep pointing at
// it. A buffer that is not in a list is left alone.
void GfxDevice::OnDeleteIndexBuffer(IndexBuffer* buffer)
{
    if (buffer)
        buffer->RemoveFromList();
}

void GfxDevice::OnCreateVertexBuffer(VertexBuffer* buffer)
{
    if (buffer)
        buffer->InsertBefore(m_LiveVertexBuffers);
}

void GfxDevice::OnDeleteVertexBuffer(VertexBuffer* buffer)
{
    if (buffer)
        buffer->RemoveFromList();
}

namespace
{
    // Walks the circle from the node after the head until it is back at the head. The head is a
    // bare node and not a GfxBuffer, so it must not be passed to the visitor. The next link is
    // read after the visit, which means a visitor may not unlink or delete the buffer it is given.
    template<class Visit>
    void ForEachBuffer(const GfxBufferListNode* head, Visit visit)
    {
        for (const GfxBufferListNode* node = head->next; node != head; node = node->next)
            visit(*static_cast<const GfxBuffer*>(node));
    }
}

// Counts index buffers as well as vertex buffers, despite the name.
int GfxDevice::GetTotalVBOCount() const
{
    int count = 0;
    ForEachBuffer(m_LiveIndexBuffers, [&](const GfxBuffer&) { ++count; });
    ForEachBuffer(m_LiveVertexBuffers, [&](const GfxBuffer&) { ++count; });
    return count;
}

int GfxDevice::GetTotalIndexBufferCount(GfxBufferLabel label) const
{
    int count = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    ForEachBuffer(m_LiveIndexBuffers, [&](const GfxBuffer& buffer) { count += buffer.GetLabel() == label; });
    return count;
}

int GfxDevice::GetTotalVertexBufferCount(GfxBufferLabel label) const
{
    int count = 0;
    ForEachBuffer(m_LiveVertexBuffers, [&](const GfxBuffer& buffer) { count += buffer.GetLabel() == label; });
    return count;
}

// Adds up the sizes that devices recorded with SetBufferSize. The sum is 64 bits wide, so it can
// pass 4 GB even where size_t has 32 bits.
uint64_t GfxDevice::GetTotalVBOBytes() const
{
    uint64_t bytes = 0;
    ForEachBuffer(m_LiveIndexBuffers, [&](const GfxBuffer& buffer) { bytes += buffer.GetBufferSize(); });
    ForEachBuffer(m_LiveVertexBuffers, [&](const GfxBuffer& buffer) { bytes += buffer.GetBufferSize(); });
    return bytes;
}

uint64_t GfxDevice::GetTotalIndexBufferBytes(GfxBufferLabel label) const
{
    uint64_t bytes = 0;
    ForEachBuffer(m_LiveIndexBuffers, [&](const GfxBuffer& buffer) {
        if (buffer.GetLabel() == label)
            bytes += buffer.GetBufferSize();
    });
    return bytes;
}

uint64_t GfxDevice::GetTotalVertexBufferBytes(GfxBufferLabel label) const
{
    uint64_t bytes = 0;
    ForEachBuffer(m_LiveVertexBuffers, [&](const GfxBuffer& buffer) {
        if (buffer.GetLabel() == label)
            bytes += buffer.GetBufferSize();
    });
    return bytes;
}

// Changes a rectangle between top-based and bottom-based rows. For a target 100 high, y 10 and
// height 20 give edges 90 and 70, so y becomes 70 and the height stays 20. With y 90 the edges are
// 10 and -10: the part below 0 is cut off, leaving y 0 and height 10. A negative height is
// accepted because the edges are sorted. The upper edge is not limited to the target, and x and
// width pass through.
RectInt GfxDevice::FlipRectForViewport(const RectInt& rect, int targetHeight)
{
    const int a = targetHeight - rect.y;
    const int b = a - rect.height;
    RectInt flipped = rect;
    const int low = a < b ? a : b;
    const int high = a > b ? a : b;
    flipped.y = low > 0 ? low : 0;
    const int height = high - flipped.y;
    flipped.height = height > 0 ? height : 0;
    return flipped;
}

// The two bits are tested independently, so flags of 5 reload the textures and then release the
// render textures. Other bits have no effect here, and without registered owners the call does
// nothing.
void GfxDevice::CommonReloadResources(uint32_t flags)
{
    IGfxDeviceResourceOwners* owners = GetGfxDeviceResourceOwners();
    if (owners == nullptr)
        return;
    if (flags & 4)
        owners->ReloadTextures();
    if (flags & 1)
        owners->ReleaseRenderTextures();
}
