// The client's life, its stream helpers, render states, matrices, frames,
// fences, thread ownership and statistics.
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxThreadableDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/GraphicsDevice/Device/GpuProgram.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramParameters.h"
#include "Runtime/GraphicsDevice/Programs/SubProgramAccess.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommands.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedDynamicVBO.h"

using namespace GfxStream;

namespace
{
    ClientDeviceRenderSurface* NewBackBufferRecord(bool color)
    {
        ClientDeviceRenderSurface* record = new ClientDeviceRenderSurface();
        record->depth = 0;
        record->samples = 1;
        record->isColor = color;
        record->isBackBuffer = true;
        return record;
    }
}

// ---- Creation ----

GfxDevice* CreateClientGfxDevice(GfxDeviceRenderer renderer, uint32_t flags)
{
    const bool forceSoftware = (flags & kGfxCreateForceSoftware) != 0;
    // Without a client the caller gets the real device itself, and the threading mode is left as
    // it was.
    if (flags & kGfxCreateNoClient)
        return CreateRealGfxDevice(renderer, forceSoftware);
    const bool threaded = (flags & kGfxCreateThreaded) != 0;
    printf_console("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    SetGfxThreadingMode(threaded ? kGfxThreadingModeThreaded : kGfxThreadingModeNonThreaded);
    GfxDeviceClient* client = VEZOD_NEW_ALIGNED(GfxDeviceClient, kMemGfxDevice, 32)(threaded, (flags & kGfxCreateNoWorker) != 0);
    // A client without a worker has no real device either: calls that are not written as commands
    // then do nothing or return a default.
    if (flags & kGfxCreateNoWorker)
    {
        client->SetRealGfxDevice(nullptr);
        return client;
    }
    // The client may write commands although the worker gets no thread of its own: the client was
    // built with threaded alone, while the worker is told to start a thread only if
    // kGfxCreateWorkerWithoutThread is absent.
    if (!client->StartWorker(renderer, threaded && !(flags & kGfxCreateWorkerWithoutThread), forceSoftware))
    {
        // The mode was set before the worker was started, so a failed start has to take it back
        // before the half-built client is deleted.
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        VezodDelete(client, kMemGfxDevice);
        return nullptr;
    }
    return client;
}

// Builds the client's shadow state, the ring (threaded only), the recording context and, unless
// noWorker is set, the worker object. No real device exists yet: StartWorker or SetRealGfxDevice
// attaches it. m_Serialize starts equal to threaded and decides from then on whether an operation
// becomes a command or a direct call. The scissor state starts at -1, which is neither of the
// values 0 (disabled) and 1 (rectangle set) that later calls store.
GfxDeviceClient::GfxDeviceClient(bool threaded, bool noWorker)
    : m_DeviceWorker(nullptr), m_RealDevice(nullptr), m_Threaded(threaded), m_Serialize(threaded), m_RecordDepth(0), m_RecordingContext(nullptr),
      m_SerializeBeforeRecording(threaded), m_CommandQueue(nullptr),
      m_MainCommandQueue(nullptr), m_MatrixDirty(7), m_Viewport(), m_ScissorRect(), m_ScissorState(-1), m_ActiveRenderDepthSurface(nullptr),
      m_ActiveRenderTargetCount(1), m_ThreadOwnershipCount(0), m_CurrentCPUFence(0), m_CurrentGPU(0), m_PresentFrameID(0), m_PresentPending(false),
      m_Wireframe(false), m_SRGBWrite(false), m_RoundTripCount(0)
{
    m_Renderer = kGfxRendererOpenGL;
    m_WorldMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldViewMatrix.SetIdentity();
    for (ClientDeviceRenderSurface*& surface : m_ActiveRenderColorSurfaces)
        surface = nullptr;
    for (bool& active : m_ShadersActive)
        active = false;
    if (threaded)
    {
        m_MainCommandQueue = VEZOD_NEW_ALIGNED(ThreadedStreamBuffer, kMemGfxThread, 64)(ThreadedStreamBuffer::kModeThreaded, kCommandQueueSize);
        // State commands are published in batches; a writer that must wait for
        // room publishes first, or the render thread could wait for commands the
        // main thread has not published while the main thread waits for room.
        m_MainCommandQueue->SetPublishWhenWriterBlocks(true);
        // A side that finds no data or no room looks again a few times (a few
        // microseconds) before it sleeps: a large upload moves through the ring
        // in 4 KiB pieces, and sleeping and waking for each piece costs more
        // than the piece.
        m_MainCommandQueue->SetSpinCount(kCommandQueueSpinCount);
    }
    // Unthreaded this stays null, so nothing may be written to it unless a recording has put its
    // own stream here.
    m_CommandQueue = m_MainCommandQueue;
    m_RecordingContext = VEZOD_NEW(DisplayListContext, kMemGfxThread)();
    m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatView).SetIdentity();
    m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj).SetIdentity();
    m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatViewProj).SetIdentity();
    // The worker is given the ring's address now, which is why the destructor frees the ring after
    // the worker.
    if (!noWorker)
        m_DeviceWorker = CreateGfxDeviceWorker(GfxDeviceWorker::kDefaultMaxCallDepth, m_CommandQueue);
    m_BackBufferColor = NewBackBufferRecord(true);
    m_BackBufferDepth = NewBackBufferRecord(false);
}

bool GfxDeviceClient::StartWorker(GfxDeviceRenderer renderer, bool threaded, bool forceSoftwareRenderer)
{
    // Without a worker, or when its start-up yields no device, the client is left unattached and
    // the caller has to dispose of it.
    GfxDevice* real = m_DeviceWorker ? m_DeviceWorker->Startup(renderer, threaded, forceSoftwareRenderer) : nullptr;
    if (!real)
        return false;
    m_RealDevice = m_DeviceWorker->GetRealDevice();
    m_Renderer = m_RealDevice->GetRenderer();
    m_MaxBufferedFrames = m_RealDevice->GetMaxBufferedFrames();
    m_BackBufferDepthFormat = m_RealDevice->GetBackBufferDepthFormat();
    m_CurrentGPU = m_RealDevice->GetCurrentGPU();
    // The client hands out its own records as back-buffer surfaces; linking them to the real
    // surfaces lets either side get from one to the other.
    static_cast<ClientDeviceRenderSurface*>(m_BackBufferColor)->realSurface = m_RealDevice->GetBackBufferColorSurface();
    static_cast<ClientDeviceRenderSurface*>(m_BackBufferDepth)->realSurface = m_RealDevice->GetBackBufferDepthSurface();
    // The device is borrowed for the set-up below, so the calls run on this thread. Unthreaded,
    // both ownership calls return at once.
    AcquireThreadOwnership();
    m_RealDevice->OnDeviceCreated(false);
    // The real dynamic buffer is made now, while this thread owns the device:
    // made later on the render thread, its creation would race with the chunk
    // records this thread reserves from it.
    m_RealDevice->GetDynamicVBO();
    ReleaseThreadOwnership();
    return true;
}

// Attaches an existing device, or none, without starting the worker. With null the client falls
// back to the OpenGL renderer value, one buffered frame and GPU 0, and the back-buffer records
// keep the surfaces they had.
void GfxDeviceClient::SetRealGfxDevice(GfxThreadableDevice* device)
{
    m_RealDevice = device;
    m_Renderer = device ? device->GetRenderer() : kGfxRendererOpenGL;
    m_MaxBufferedFrames = device ? device->GetMaxBufferedFrames() : 1;
    m_CurrentGPU = device ? device->GetCurrentGPU() : 0;
    if (!device)
        return;
    m_BackBufferDepthFormat = device->GetBackBufferDepthFormat();
    // Made before any chunk record is reserved from it (see StartWorker).
    device->GetDynamicVBO();
    static_cast<ClientDeviceRenderSurface*>(m_BackBufferColor)->realSurface = device->GetBackBufferColorSurface();
    static_cast<ClientDeviceRenderSurface*>(m_BackBufferDepth)->realSurface = device->GetBackBufferDepthSurface();
}

GfxDeviceClient::~GfxDeviceClient()
{
    // Buffer deletions of the shared buffers pass through the client's own
    // operations, so they are written as commands.
    CleanupSharedBuffers();
    // With no real device attached, as after a failed start or without a worker, no quit command
    // is written and nothing is waited for.
    if (m_Threaded && m_RealDevice)
    {
        WriteCommand(kGfxCmd_Quit);
        // Everything written earlier lies before the quit command in the ring, so it is consumed
        // first; the wait ends when the worker signals.
        SubmitAndWait();
    }
    delete static_cast<ClientDeviceRenderSurface*>(m_BackBufferColor);
    delete static_cast<ClientDeviceRenderSurface*>(m_BackBufferDepth);
    m_BackBufferColor = m_BackBufferDepth = nullptr;
    m_VertexDeclCache.Clear();
    m_CommandQueue = nullptr;
    // Joins the render thread and destroys the real device.
    VEZOD_DELETE(m_DeviceWorker, kMemGfxThread);
    m_RealDevice = nullptr;
    // Freed after the worker, which reads from this ring until it is destroyed.
    VEZOD_DELETE(m_MainCommandQueue, kMemGfxThread);
    VEZOD_DELETE(m_RecordingContext, kMemGfxThread);
}

// ---- Display-list recording ----

bool GfxDeviceClient::BeginRecording()
{
    // Recordings do not nest: the depth is 0 or 1, and a second begin leaves the running one
    // untouched.
    if (m_RecordDepth != 0)
    {
        ErrorString("BeginRecording: a display list is already being recorded");
        return false;
    }
    m_RecordDepth = 1;
    m_IsRecording = true;
    DisplayListContext& context = *m_RecordingContext;
    // Clears only flags and the stencil value; the stream and the patch records were already
    // emptied by the Reset at the end of the previous recording.
    context.ClearState();
    // The recording starts from the stages active right now, so a list that sets no shaders still
    // carries the correct activity flags.
    memcpy(context.m_ShadersActive, m_ShadersActive, sizeof(m_ShadersActive));
    // Remembered because recording forces m_Serialize on, even for an unthreaded client or while
    // the device is lent to this thread; EndRecording puts this value back.
    m_SerializeBeforeRecording = m_Serialize;
    m_CommandQueue = context.m_CommandStream;
    m_Serialize = true;
    return true;
}

// Closes the recorded stream, turns it into a list, returns the client to its normal queue and
// then calls the list once. The commands therefore take effect even if the recording failed; a
// failure merely means that the caller gets false and no list. With a null outDisplayList the list
// is called and released, and the result is still true.
bool GfxDeviceClient::EndRecording(GfxDisplayList** outDisplayList, const Rizuzev::ShaderPassContext& passContext)
{
    if (outDisplayList)
        *outDisplayList = nullptr;
    if (m_RecordDepth == 0)
    {
        ErrorString("EndRecording without BeginRecording");
        return false;
    }
    DisplayListContext& context = *m_RecordingContext;
    // Written while the recording stream is still the current queue, so the end marker lands in
    // the list and not in the ring.
    WriteCommand(kGfxCmd_DisplayListEnd);
    // Read before context.Reset, which clears the flag.
    const bool failed = context.m_RecordFailed;
    ThreadedStreamBuffer& recorded = *context.m_CommandStream;
    // Built before context.Reset as well, since it takes the recorded bytes, the patch records and
    // the shadow state from the context that Reset empties.
    ThreadedDisplayList* list = VEZOD_NEW(ThreadedDisplayList, kMemGfxThread)(recorded.GetBuffer(), recorded.GetCurrentSize(), context);
    context.Reset();
    m_RecordDepth = 0;
    m_IsRecording = false;
    // Queue and mode must be back to normal before the list is called; otherwise the call itself
    // would go into the recording stream.
    m_Serialize = m_SerializeBeforeRecording;
    m_CommandQueue = m_MainCommandQueue;
    // Recording ran nothing: this call performs the recorded commands.
    list->Call(const_cast<Rizuzev::ShaderPassContext&>(passContext));
    if (failed)
    {
        // Deleted once no command still refers to it.
        list->Release();
        return false;
    }
    if (outDisplayList)
        *outDisplayList = list;
    else
        list->Release();
    return true;
}

// Suspends a running recording for the lifetime of the scope, so that commands go to the main
// queue or straight to the device and waiting for an answer is possible. Outside a recording it
// does nothing, which also makes nested scopes harmless: the inner one finds depth 0 and leaves
// the restoring to the outer one. failRecording marks the recording as not replayable, for work
// that a list cannot hold.
GfxDeviceClient::RealQueueScope::RealQueueScope(GfxDeviceClient& client, bool failRecording) : m_Client(client), m_Suspended(false)
{
    if (client.m_RecordDepth == 0)
        return;
    if (failRecording)
        client.MarkRecordFailed();
    m_Suspended = true;
    client.m_RecordDepth = 0;
    client.m_IsRecording = false;
    client.m_Serialize = client.m_SerializeBeforeRecording;
    client.m_CommandQueue = client.m_MainCommandQueue;
}

GfxDeviceClient::RealQueueScope::~RealQueueScope()
{
    if (!m_Suspended)
        return;
    // An ownership change inside the scope is what the end of the recording
    // must return to.
    m_Client.m_SerializeBeforeRecording = m_Client.m_Serialize;
    // Sets again exactly what BeginRecording had set; bytes already in the recording stream were
    // not touched, so recording goes on behind them.
    m_Client.m_RecordDepth = 1;
    m_Client.m_IsRecording = true;
    m_Client.m_Serialize = true;
    m_Client.m_CommandQueue = m_Client.m_RecordingContext->m_CommandStream;
}

void GfxDeviceClient::SetStencilRefWhenStencilWasSkipped(int stencilRef)
{
    GfxDevice::SetStencilRefWhenStencilWasSkipped(stencilRef);
    // A list has to know the value it leaves behind, so a recording keeps a copy of its own beside
    // the one in the base class.
    if (m_RecordDepth > 0)
        m_RecordingContext->m_StencilRefWhenSkipped = stencilRef;
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    return VEZOD_NEW(ThreadedDynamicVBO, kMemGfxDevice)(*this);
}

// ---- Stream helpers ----

void GfxDeviceClient::WriteCommand(uint32_t command)
{
    // Goes to the current queue, which is the recording stream during a recording and the ring
    // otherwise. Writing does not publish: the reader may see the command only after a later
    // submit, or when the writer runs out of room.
    Write<uint32_t>(*m_CommandQueue, command);
}

void GfxDeviceClient::SubmitCommands()
{
    // The queue is null for an unthreaded client outside a recording; there is then nothing to
    // publish.
    if (m_CommandQueue)
        m_CommandQueue->WriteSubmitData();
}

void GfxDeviceClient::WakeRenderThread()
{
    SubmitCommands();
}

void GfxDeviceClient::WaitForSignal()
{
    if (m_DeviceWorker)
        m_DeviceWorker->WaitForSignal();
}

// One full round trip: publishes all that was written, then blocks until the worker signals. The
// command written last has to be one that the worker answers with a signal, or the wait would not
// end. A caller that may be inside a recording opens a RealQueueScope first, because a recorded
// command is not run here and so is not answered.
void GfxDeviceClient::SubmitAndWait()
{
    SubmitCommands();
    ++m_RoundTripCount;
    WaitForSignal();
    // Makes results that the worker stored through pointers, such as the program in
    // CreateGpuProgram, visible to this thread before they are read.
    std::atomic_thread_fence(std::memory_order_acquire);
}

bool GfxDeviceClient::ArgumentsFit(uint64_t bytes, const char* operation) const
{
    return CheckArrayFits(*m_CommandQueue, bytes, operation);
}

// Sends the bytes behind a buffer or texture command in one of three forms: just their address, a
// streamed block of chunks, or one plain item. The reader has to choose the same form from the
// command's flags and size, because the stream itself does not say which one follows.
void GfxDeviceClient::WriteBufferData(const void* data, uint32_t size, bool byPointer)
{
    ThreadedStreamBuffer& queue = Queue();
    if (byPointer)
    {
        // Only the address is written, so the caller has to keep the bytes alive until the command
        // has run.
        Write<const void*>(queue, data);
        queue.WriteSubmitData();
        return;
    }
    // A block above the ring's limit for one item cannot be reserved at once and goes through in
    // 4096-byte chunks; 10000 bytes would need three. A recording grows instead, so there any size
    // stays one item.
    if (size > queue.GetMaxNonStreamSize() && !m_IsRecording)
    {
        queue.WriteStreamingData(data, size, 4, kStreamChunkSize);
        return;
    }
    // Publishes the command header first, so the render thread can get on with earlier work while
    // the bytes are being copied.
    queue.WriteSubmitData();
    // Zero bytes write no item at all, and the reader must not ask for one.
    if (size != 0)
    {
        void* destination = queue.GetWriteDataPointer(size, 4);
        if (destination)
            memcpy(destination, data, size);
    }
    queue.WriteSubmitData();
}

void GfxDeviceClient::UpdateShadersActive(const bool active[kShaderTypeCount])
{
    memcpy(m_ShadersActive, active, sizeof(m_ShadersActive));
}

// ---- Render states ----

void GfxDeviceClient::InvalidateState()
{
    GfxDevice::InvalidateState();
    // The client's copies go back to identity together with the device's state, so the getters
    // keep answering without asking the render thread.
    m_WorldMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldViewMatrix.SetIdentity();
    m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatView).SetIdentity();
    m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj).SetIdentity();
    m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatViewProj).SetIdentity();
    // Sets every dirty bit, so the next GetWorldViewMatrix computes its product anew.
    m_MatrixDirty = 7;
    // The choice made by most operations below: with m_Serialize set the call becomes a command;
    // otherwise it goes directly to the real device, and without one only the client's copy
    // changes.
    if (m_Serialize)
        WriteCommand(kGfxCmd_InvalidateState);
    else if (m_RealDevice)
        m_RealDevice->InvalidateState();
}

void GfxDeviceClient::SetMaxBufferedFrames(int frameCount)
{
    GfxDevice::SetMaxBufferedFrames(frameCount);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetMaxBufferedFrames);
        WriteItem<int32_t>(frameCount);
    }
    else if (m_RealDevice)
        m_RealDevice->SetMaxBufferedFrames(frameCount);
}

void GfxDeviceClient::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil)
{
    if (m_Serialize)
    {
        GfxCmd::Clear clear = MakeItem<GfxCmd::Clear>();
        clear.flags = clearFlags;
        clear.color = color;
        clear.depth = depth;
        clear.stencil = stencil;
        WriteCommand(kGfxCmd_Clear);
        WriteItem(clear);
        // Published at once, so the render thread can start on the clear while this thread
        // prepares the draws that follow.
        SubmitCommands();
    }
    else if (m_RealDevice)
        m_RealDevice->Clear(clearFlags, color, depth, stencil);
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool invert)
{
    // A repeated value costs no command.
    if (invert == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(invert);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetInvertProjectionMatrix);
        WriteItem<uint32_t>(invert ? 1 : 0);
    }
    else if (m_RealDevice)
        m_RealDevice->SetInvertProjectionMatrix(invert);
}

void GfxDeviceClient::RenderTargetBarrier()
{
    if (m_Serialize)
        WriteCommand(kGfxCmd_RenderTargetBarrier);
    else if (m_RealDevice)
        m_RealDevice->RenderTargetBarrier();
}

template<class Record, class Map, class State>
Record* GfxDeviceClient::CreateState(Map& map, const State& state, uint32_t command)
{
    // Keys compare as whole records byte by byte; a record once made is returned
    // for every equal request and never moves (map nodes are stable).
    auto inserted = map.emplace(state, Record());
    // The address of the map's node serves as the handle. It may be given to the render thread
    // before the real state exists, because later insertions do not move it.
    Record* record = &inserted.first->second;
    // A known state writes no command and makes no device call.
    if (!inserted.second)
        return record;
    record->sourceState = state;
    if (m_Serialize)
    {
        WriteCommand(command);
        // The worker gets the record's address and can read the description from sourceState, so
        // that field has to be filled before the command is published.
        WriteItem<Record*>(record);
        SubmitCommands();
    }
    else if (m_RealDevice)
    {
        // Picks the matching creation call at compile time from the key type; raster states take
        // the last branch.
        if constexpr (std::is_same<State, GfxBlendState>::value)
            record->realState = m_RealDevice->CreateBlendState(state);
        else if constexpr (std::is_same<State, GfxDepthState>::value)
            record->realState = m_RealDevice->CreateDepthState(state);
        else if constexpr (std::is_same<State, GfxStencilState>::value)
            record->realState = m_RealDevice->CreateStencilState(state);
        else
            record->realState = m_RealDevice->CreateRasterState(state);
    }
    return record;
}

DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    return CreateState<ClientDeviceBlendState>(m_BlendStateMap, state, kGfxCmd_CreateBlendState);
}

DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    return CreateState<ClientDeviceDepthState>(m_DepthStateMap, state, kGfxCmd_CreateDepthState);
}

DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    return CreateState<ClientDeviceStencilState>(m_StencilStateMap, state, kGfxCmd_CreateStencilState);
}

DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    return CreateState<ClientDeviceRasterState>(m_RasterStateMap, state, kGfxCmd_CreateRasterState);
}

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    const ClientDeviceBlendState* record = static_cast<const ClientDeviceBlendState*>(state);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetBlendState);
        // The record travels, not its realState: the render thread may not have created the real
        // state yet, and by the time it reaches this command the earlier creation command has run.
        // Null travels as null.
        WriteItem(record);
    }
    else if (m_RealDevice)
        m_RealDevice->SetBlendState(record ? record->realState : nullptr);
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    const ClientDeviceDepthState* record = static_cast<const ClientDeviceDepthState*>(state);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetDepthState);
        WriteItem(record);
    }
    else if (m_RealDevice)
        m_RealDevice->SetDepthState(record ? record->realState : nullptr);
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const ClientDeviceStencilState* record = static_cast<const ClientDeviceStencilState*>(state);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetStencilState);
        WriteItem(record);
        // A second item of its own: the reader must take the pointer and then the reference value,
        // in this order and with these types.
        WriteItem<int32_t>(stencilRef);
    }
    else if (m_RealDevice)
        m_RealDevice->SetStencilState(record ? record->realState : nullptr, stencilRef);
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    const ClientDeviceRasterState* record = static_cast<const ClientDeviceRasterState*>(state);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetRasterState);
        WriteItem(record);
    }
    else if (m_RealDevice)
        m_RealDevice->SetRasterState(record ? record->realState : nullptr);
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetSRGBWrite);
        WriteItem<uint32_t>(enable ? 1 : 0);
    }
    else if (m_RealDevice)
        m_RealDevice->SetSRGBWrite(enable);
}

void GfxDeviceClient::SetUserBackfaceMode(bool enable)
{
    m_UserBackfaceMode = enable;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetUserBackfaceMode);
        WriteItem<uint32_t>(enable ? 1 : 0);
    }
    else if (m_RealDevice)
        m_RealDevice->SetUserBackfaceMode(enable);
}

void GfxDeviceClient::SetForceCullMode(CullMode mode)
{
    m_ForceCullMode = mode;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetForceCullMode);
        WriteItem(mode);
    }
    else if (m_RealDevice)
        m_RealDevice->SetForceCullMode(mode);
}

void GfxDeviceClient::SetWireframe(bool wire)
{
    m_Wireframe = wire;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetWireframe);
        WriteItem<uint32_t>(wire ? 1 : 0);
    }
    else if (m_RealDevice)
        m_RealDevice->SetWireframe(wire);
}

// ---- Matrices, viewport, scissor ----

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    // Bit 1 marks a changed world matrix. The product with the view is not computed here but on
    // demand in GetWorldViewMatrix.
    m_MatrixDirty |= 1;
    m_WorldMatrix = matrix;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetWorldMatrix);
        WriteItem(matrix);
    }
    else if (m_RealDevice)
        m_RealDevice->SetWorldMatrix(matrix);
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    // 3 sets the world and the view bit, because the world matrix is reset below as well.
    m_MatrixDirty |= 3;
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, matrix);
    Matrix4x4f viewProjection = m_BuiltinParamValues.GetMatrixParam(kShaderMatProj);
    // Projection times view, using the device projection stored by the last SetProjectionMatrix
    // call.
    viewProjection *= matrix;
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, viewProjection);
    // A new view starts with an identity world matrix, so callers set the world matrix after the
    // view, not before.
    m_WorldMatrix.SetIdentity();
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetViewMatrix);
        WriteItem(matrix);
    }
    else if (m_RealDevice)
        m_RealDevice->SetViewMatrix(matrix);
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    // Two versions are kept: the matrix as the caller gave it, and below a copy adjusted to the
    // device's conventions, which GetDeviceProjectionMatrix returns.
    m_ProjectionMatrix = matrix;
    Matrix4x4f& projection = m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj);
    projection = matrix;
    // Allowed on the main thread while the render thread owns the device: it
    // only computes.
    const GfxDevice& adjuster = m_RealDevice ? static_cast<const GfxDevice&>(*m_RealDevice) : static_cast<const GfxDevice&>(*this);
    adjuster.CalculateDeviceProjectionMatrix(projection, gGraphicsCaps.usesGLProjectionConventions, m_InvertProjectionMatrix);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetProjectionMatrix);
        // The unadjusted matrix is sent; the adjusted copy is for the client's own use.
        WriteItem(matrix);
    }
    else if (m_RealDevice)
        m_RealDevice->SetProjectionMatrix(matrix);
}

Matrix4x4f GfxDeviceClient::GetWorldViewMatrix() const
{
    // Computed lazily, so a run of SetWorldMatrix calls with no reader costs no multiplication.
    // The cached matrix and the dirty bits change although the method is const.
    if (m_MatrixDirty & 3)
    {
        m_WorldViewMatrix = m_BuiltinParamValues.GetMatrixParam(kShaderMatView);
        m_WorldViewMatrix *= m_WorldMatrix;
        // Clears the two bits used here and keeps the third: 7 becomes 4.
        m_MatrixDirty &= ~3u;
    }
    return m_WorldViewMatrix;
}

Matrix4x4f GfxDeviceClient::GetViewMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatView);
}

Matrix4x4f GfxDeviceClient::GetDeviceProjectionMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatProj);
}

void GfxDeviceClient::SetLODFade(float value)
{
    GfxDevice::SetLODFade(value);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetLODFade);
        WriteItem(value);
    }
    else if (m_RealDevice)
        m_RealDevice->SetLODFade(value);
}

void GfxDeviceClient::SetBackfaceMode(bool backface)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetBackfaceMode);
        // Written as one byte, unlike the uint32_t flags of the neighbouring commands; the item
        // still takes 4 bytes in the stream, and the reader has to read the same type.
        WriteItem<uint8_t>(backface ? 1 : 0);
    }
    else if (m_RealDevice)
        m_RealDevice->SetBackfaceMode(backface);
}

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetViewport);
        WriteItem(rect);
    }
    else if (m_RealDevice)
        m_RealDevice->SetViewport(rect);
}

void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    m_ScissorRect = rect;
    // 1 means a rectangle is in force; DisableScissor stores 0 and leaves the last rectangle in
    // m_ScissorRect.
    m_ScissorState = 1;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetScissorRect);
        WriteItem(rect);
    }
    else if (m_RealDevice)
        m_RealDevice->SetScissorRect(rect);
}

void GfxDeviceClient::DisableScissor()
{
    m_ScissorState = 0;
    if (m_Serialize)
        WriteCommand(kGfxCmd_DisableScissor);
    else if (m_RealDevice)
        m_RealDevice->DisableScissor();
}

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetGlobalDepthBias);
        WriteItem(bias);
        WriteItem(slopeBias);
    }
    else if (m_RealDevice)
        m_RealDevice->SetGlobalDepthBias(bias, slopeBias);
}

// ---- Textures bound by programs, material properties, programs ----

void GfxDeviceClient::SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures)
{
    if (!m_Serialize)
    {
        if (m_RealDevice)
            m_RealDevice->SetTextures(shaderType, count, textures);
        return;
    }
    // A negative count is treated as 0: the header is then written with 0 entries and no array
    // follows it.
    const uint32_t entries = count > 0 ? static_cast<uint32_t>(count) : 0;
    // Checked before the command identifier is written, so a refused call leaves no half command
    // that would put the reader out of step.
    if (!ArgumentsFit(uint64_t(entries) * sizeof(GfxTextureParam), "SetTextures"))
        return;
    GfxCmd::TexturesHeader header = MakeItem<GfxCmd::TexturesHeader>();
    header.shaderType = shaderType;
    header.count = static_cast<int32_t>(entries);
    WriteCommand(kGfxCmd_SetTextures);
    WriteItem(header);
    WriteArray(Queue(), textures, entries);
}

void GfxDeviceClient::SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter, TextureWrapMode wrap, int anisoLevel,
                                       float mipBias, bool hasMipMaps, TextureColorSpace colorSpace)
{
    if (!WritesTextureUploads())
    {
        if (m_RealDevice)
            m_RealDevice->SetTextureParams(texture, dimension, filter, wrap, anisoLevel, mipBias, hasMipMaps, colorSpace);
        return;
    }
    // MakeItem zeroes the padding too, for instance the bytes after hasMipMaps, before the fields
    // are set one by one.
    GfxCmd::TextureParams params = MakeItem<GfxCmd::TextureParams>();
    params.texture = texture;
    params.dimension = dimension;
    params.filter = filter;
    params.wrap = wrap;
    params.anisoLevel = anisoLevel;
    params.mipBias = mipBias;
    params.hasMipMaps = hasMipMaps;
    params.colorSpace = colorSpace;
    WriteCommand(kGfxCmd_SetTextureParams);
    WriteItem(params);
    SubmitCommands();
}

void GfxDeviceClient::SetMaterialProperties(const MaterialPropertyBlock& block)
{
    if (!m_Serialize)
    {
        if (m_RealDevice)
            m_RealDevice->SetMaterialProperties(block);
        return;
    }
    // Both arrays are checked as one sum, in 64 bits so that it cannot wrap. A value takes 4
    // bytes: 20 values add 80 bytes to the size of the property entries.
    const uint64_t bytes = uint64_t(block.GetPropertyCount()) * sizeof(MaterialPropertyBlock::Property) + uint64_t(block.GetBufferSize()) * 4;
    if (!ArgumentsFit(bytes, "SetMaterialProperties"))
        return;
    GfxCmd::MaterialPropertiesHeader header = MakeItem<GfxCmd::MaterialPropertiesHeader>();
    header.propertyCount = static_cast<int32_t>(block.GetPropertyCount());
    header.valueCount = static_cast<int32_t>(block.GetBufferSize());
    WriteCommand(kGfxCmd_SetMaterialProperties);
    // The header carries both counts, and the reader needs them to take the two arrays that
    // follow; an empty array writes no item.
    WriteItem(header);
    WriteArray(Queue(), block.GetPropertiesBegin(), block.GetPropertyCount());
    WriteArray(Queue(), block.GetBufferBegin(), block.GetBufferSize());
}

GpuProgram* GfxDeviceClient::CreateGpuProgram(const char* source, CreateGpuProgramOutput& output)
{
    // Always on the main queue: the program is shared, not part of a recording.
    RealQueueScope now(*this, false);
    if (!RecordsThreaded())
        return m_RealDevice ? m_RealDevice->CreateGpuProgram(source, output) : nullptr;
    // The worker copies the text and answers before this returns, so the caller's
    // text and output stay valid for as long as they are read.
    GpuProgram* program = nullptr;
    GfxCmd::CreateGpuProgram create = MakeItem<GfxCmd::CreateGpuProgram>();
    create.source = source;
    create.output = &output;
    // The address of a local variable travels in the command. That is valid because SubmitAndWait
    // does not return before the worker has answered.
    create.result = &program;
    ThreadedStreamBuffer& queue = *m_MainCommandQueue;
    Write<uint32_t>(queue, kGfxCmd_CreateGpuProgram);
    Write(queue, create);
    SubmitAndWait();
    return program;
}

void GfxDeviceClient::SetShadersPrepared(GpuProgram* const programs[kShaderTypeCount], const GpuProgramParameters* const params[kShaderTypeCount],
                                         const int32_t valueSizes[kShaderTypeCount], ShaderValueFiller filler, void* userData)
{
    bool active[kShaderTypeCount];
    // A stage counts as active here when it has a program, whether or not it has values.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        active[stage] = programs[stage] != nullptr;
    WriteOrApplyShaders(programs, params, valueSizes, active, filler, userData);
}

// The common end of the shader-setting paths. It fixes each stage's value size, updates the
// activity flags of the client and of a running recording, and then either fills temporary arrays
// for a direct device call or writes one command with the values behind it. The filler is called
// once per stage with a size above 0, on this thread, before the method returns, so userData may
// live on the caller's stack.
void GfxDeviceClient::WriteOrApplyShaders(GpuProgram* const programs[kShaderTypeCount], const GpuProgramParameters* const params[kShaderTypeCount],
                                          const int32_t valueSizes[kShaderTypeCount], const bool active[kShaderTypeCount], ShaderValueFiller filler,
                                          void* userData)
{
    GfxCmd::SetShaders shaders = MakeItem<GfxCmd::SetShaders>();
    uint64_t valueBytes = 0;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        shaders.programs[stage] = programs[stage];
        shaders.params[stage] = params[stage];
        // A stage without a program, or with a negative size, gets 0, so no values are prepared or
        // sent for it.
        shaders.valueSizes[stage] = programs[stage] && valueSizes[stage] > 0 ? valueSizes[stage] : 0;
        // Rounded up to 4 as the stream does for each item: sizes 10 and 16 count as 12 + 16 = 28
        // bytes.
        valueBytes += (uint64_t(shaders.valueSizes[stage]) + 3) & ~uint64_t(3);
        m_ShadersActive[stage] = active[stage];
    }
    if (m_RecordDepth > 0)
    {
        // The finished list then knows that it changes shaders, and which stages are active after
        // it.
        m_RecordingContext->m_ShadersChanged = true;
        memcpy(m_RecordingContext->m_ShadersActive, m_ShadersActive, sizeof(m_ShadersActive));
    }
    if (!m_Serialize)
    {
        if (!m_RealDevice)
            return;
        // These arrays have to outlive the SetShadersThreadable call, which reads them through
        // buffers; a stage without values passes null there.
        dynamic_array<uint8_t> values[kShaderTypeCount];
        const uint8_t* buffers[kShaderTypeCount] = {};
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
        {
            if (shaders.valueSizes[stage] == 0)
                continue;
            values[stage].resize_initialized(static_cast<size_t>(shaders.valueSizes[stage]));
            if (filler)
                filler(stage, values[stage].data(), static_cast<uint32_t>(shaders.valueSizes[stage]), userData);
            buffers[stage] = values[stage].data();
        }
        m_RealDevice->SetShadersThreadable(shaders.programs, shaders.params, buffers);
        return;
    }
    if (!ArgumentsFit(valueBytes, "SetShaders"))
        return;
    WriteCommand(kGfxCmd_SetShadersMainThread);
    // valueSizes inside this item tell the reader which value items follow: one per stage with a
    // size above 0, in stage order.
    WriteItem(shaders);
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        const uint32_t size = static_cast<uint32_t>(shaders.valueSizes[stage]);
        if (size == 0)
            continue;
        // The values are prepared straight into the stream.
        uint8_t* destination = static_cast<uint8_t*>(Queue().GetWriteDataPointer(size, 4));
        if (destination)
        {
            // Clears the rounded size, because the stream reserves whole groups of 4 bytes: for 10
            // bytes of values 12 are zeroed, so neither the padding nor a value the filler skips
            // carries old ring contents.
            memset(destination, 0, (size + 3) & ~3u);
            if (filler)
                filler(stage, destination, size, userData);
        }
    }
}

namespace
{
    // What ClientPrepareStageValues needs for each stage, passed through the filler's userData. It
    // lives on the stack of ApplyShadersFromSheet for the length of one WriteOrApplyShaders call,
    // and hands missingTexture back to it.
    struct ClientPreparedPass
    {
        const GpuProgramParameters* const* params;
        const Rizuzev::PropertySheet* sheet;
        const Rizuzev::ShaderPassContext* passContext;
        DisplayListContext* recording;   // null unless the values land in a recording
        bool missingTexture;
    };

    void ClientPrepareStageValues(int stage, uint8_t* destination, uint32_t, void* userData)
    {
        ClientPreparedPass& pass = *static_cast<ClientPreparedPass*>(userData);
        const GpuProgramParameters* params = pass.params[stage];
        if (!params)
            return;
        // Patch offsets count from the start of the recorded bytes, read here
        // because reserving the values may have moved a growable stream.
        GfxPatchInfo* patchInfo = pass.recording ? &pass.recording->m_PatchInfo : nullptr;
        const uint8_t* bufferStart =
            pass.recording ? reinterpret_cast<const uint8_t*>(pass.recording->m_CommandStream->GetBuffer()) : destination;
        // Writes the stage's values from the sheet and the pass context into destination. During a
        // recording it is also given the patch records, so that places to be filled again at
        // replay can be noted; otherwise patchInfo is null.
        const_cast<GpuProgramParameters*>(params)->PrepareValues(pass.sheet, *pass.passContext, destination, bufferStart, patchInfo,
                                                                 &pass.missingTexture);
    }
}

void GfxDeviceClient::SetShadersPrepared(GpuProgram* const programs[kShaderTypeCount], const GpuProgramParameters* const params[kShaderTypeCount],
                                         const Rizuzev::PropertySheet* sheet, const Rizuzev::ShaderPassContext& passContext)
{
    int32_t sizes[kShaderTypeCount] = {};
    bool active[kShaderTypeCount];
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        active[stage] = programs[stage] != nullptr;
        // A stage with a program but no parameter record stays active and keeps size 0.
        if (!programs[stage] || !params[stage])
            continue;
        // The render thread reads the records while the main thread goes on:
        // they are made ready before they are handed to the device, never here.
        if (!params[stage]->IsReady())
        {
            // Refuses the whole call before anything is written, so the shaders set earlier stay
            // in force.
            ErrorString("SetShadersPrepared: parameter records are not ready");
            return;
        }
        sizes[stage] = params[stage]->GetValuesSize();
    }
    ApplyShadersFromSheet(programs, params, sizes, active, sheet, passContext);
}

void GfxDeviceClient::ApplyShadersFromSheet(GpuProgram* const programs[kShaderTypeCount], const GpuProgramParameters* const params[kShaderTypeCount],
                                            const int32_t valueSizes[kShaderTypeCount], const bool active[kShaderTypeCount],
                                            const Rizuzev::PropertySheet* sheet, const Rizuzev::ShaderPassContext& passContext)
{
    // Patch records are collected only if the values really go into the recording stream.
    const bool recording = m_RecordDepth > 0 && m_Serialize;
    ClientPreparedPass pass = {params, sheet, &passContext, recording ? m_RecordingContext : nullptr, false};
    WriteOrApplyShaders(programs, params, valueSizes, active, ClientPrepareStageValues, &pass);
    // A list must not keep a texture that exists nowhere.
    if (recording && pass.missingTexture)
        m_RecordingContext->m_RecordFailed = true;
}

// Takes the program and the parameter record out of each stage's sub-program, prepares the records
// and passes everything on to ApplyShadersFromSheet. A stage that lacks either of them is left
// empty, with size 0.
void GfxDeviceClient::SetShadersMainThread(Rizuzev::SubProgram* const subPrograms[kShaderTypeCount], const Rizuzev::PropertySheet* properties,
                                           Rizuzev::ShaderPassContext& passContext)
{
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    int32_t sizes[kShaderTypeCount] = {};
    bool active[kShaderTypeCount] = {};
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        const SubProgramFields fields = ReadSubProgram(subPrograms[stage]);
        if (!fields.program || !fields.params)
            continue;
        // Made ready here, before any command hands the records to the render thread.
        if (!fields.params->IsReady())
            fields.params->MakeReady();
        programs[stage] = fields.program;
        params[stage] = fields.params;
        sizes[stage] = fields.params->GetValuesSize();
        const int32_t kind = fields.program->GetProgramKind();
        // A program marks its stage active just when its kind matches that stage; a combined
        // program, handled below, marks both stages from whichever slot holds it.
        if (kind == stage)
            active[stage] = true;
        // One GLSL program serves the vertex and the fragment stage.
        if (kind == GpuProgram::kProgramKindVertexFragment)
            active[kShaderVertex] = active[kShaderFragment] = true;
    }
    ApplyShadersFromSheet(programs, params, sizes, active, properties, passContext);
}

bool GfxDeviceClient::IsShaderActive(ShaderType shaderType) const
{
    // The range check comes first, so a value outside the stages answers false instead of reading
    // beyond the array.
    return shaderType >= 0 && shaderType < kShaderTypeCount && m_ShadersActive[shaderType];
}

void GfxDeviceClient::DestroySubProgram(Rizuzev::SubProgram* subProgram)
{
    // Replaying the destruction would hit a sub-program that is already gone, so a recording that
    // contains it must not become a reusable list. The command still runs once, when EndRecording
    // calls the list.
    MarkRecordFailed();
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DestroySubProgram);
        WriteItem(subProgram);
    }
    else if (m_RealDevice)
        m_RealDevice->DestroySubProgram(subProgram);
}

void GfxDeviceClient::SetConstantBufferInfo(int id, int size)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetConstantBufferInfo);
        WriteItem<int32_t>(id);
        WriteItem<int32_t>(size);
    }
    else if (m_RealDevice)
        m_RealDevice->SetConstantBufferInfo(id, size);
}

// ---- Frames and presentation ----

GfxDevice::PresentMode GfxDeviceClient::GetPresentMode()
{
    // Threaded, the player loop presents right after drawing.
    if (m_Threaded)
        return kPresentAfterDraw;
    return m_RealDevice ? m_RealDevice->GetPresentMode() : kPresentAfterDraw;
}

void GfxDeviceClient::BeginFrame()
{
    // Set in both modes, because EndFrame and HandleInvalidState look at the client's flag and not
    // at the device's.
    m_InsideFrame = true;
    if (m_Serialize)
    {
        // At most one frame ahead of the render thread's presents. (No VR device
        // exists in this player, so nothing turns the wait off.)
        WaitForPendingPresent();
        WriteCommand(kGfxCmd_BeginFrame);
    }
    else if (m_RealDevice)
        m_RealDevice->BeginFrame();
    if (m_RealDevice)
        m_CurrentGPU = m_RealDevice->GetCurrentGPU();
}

void GfxDeviceClient::EndFrame()
{
    // An EndFrame without a BeginFrame, or a second one, is ignored and writes no command.
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    if (m_Serialize)
        WriteCommand(kGfxCmd_EndFrame);
    else if (m_RealDevice)
        m_RealDevice->EndFrame();
}

void GfxDeviceClient::PresentFrame()
{
    PresentFrame(nullptr);
}

void GfxDeviceClient::PresentFrame(const ChannelAssigns* channels)
{
    if (!m_Serialize)
    {
        if (m_RealDevice)
            m_RealDevice->PresentFrame(channels);
        return;
    }
    // Only the first present after the client last waited asks for the signal,
    // so the next BeginFrame waits exactly once.
    const bool wasPending = m_PresentPending;
    m_PresentPending = true;
    ++m_PresentFrameID;
    GfxCmd::PresentFrame present = MakeItem<GfxCmd::PresentFrame>();
    // Two presents without a BeginFrame between them send 1 and then 0, so one signal matches the
    // single wait.
    present.signalPresent = wasPending ? 0 : 1;
    present.hasChannels = channels ? 1 : 0;
    present.frame = m_PresentFrameID;
    WriteCommand(kGfxCmd_PresentFrame);
    WriteItem(present);
    // The optional second item; hasChannels tells the reader whether to expect it.
    if (channels)
        WriteItem(*channels);
    SubmitCommands();
}

void GfxDeviceClient::WaitForPendingPresent()
{
    // Nothing outstanding means no wait, which keeps the first frame from blocking.
    if (!m_PresentPending || !m_DeviceWorker)
        return;
    ++m_RoundTripCount;
    m_DeviceWorker->WaitForEvent(GfxDeviceWorker::kEventTypePresent);
    m_PresentPending = false;
}

// Without a real device the state counts as valid, so HandleInvalidState returns early.
bool GfxDeviceClient::IsValidState()
{
    return m_RealDevice ? m_RealDevice->IsValidState() : true;
}

bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    CommonReloadResources(1);
    const bool wasInsideFrame = m_InsideFrame;
    // The frame is closed while commands still go to the worker, before the device changes hands;
    // it is opened again only if the recovery succeeded.
    if (wasInsideFrame)
        EndFrame();
    // The recovery runs on this thread, which therefore has to hold the device. The release
    // follows on failure too, or the device would stay lent.
    AcquireThreadOwnership();
    const bool ok = m_RealDevice && m_RealDevice->HandleInvalidState();
    ReleaseThreadOwnership();
    if (ok && wasInsideFrame)
        BeginFrame();
    return ok;
}

void GfxDeviceClient::ResetDynamicResources()
{
    if (m_RealDevice)
        m_RealDevice->ResetDynamicResources();
}

void GfxDeviceClient::FinishRendering()
{
    // Waiting for the device cannot be part of a list: a running recording is marked failed, and
    // the command goes to the real queue.
    RealQueueScope now(*this, true);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_FinishRendering);
        SubmitAndWait();
    }
    else if (m_RealDevice)
        m_RealDevice->FinishRendering();
}

// ---- CPU fences ----

uint32_t GfxDeviceClient::InsertCPUFence()
{
    // Fences stay in the stream while the device is lent: the worker only counts
    // them, without touching the device.
    if (!m_Threaded)
        return 0;
    // Written to the ring itself and not to the current queue, so a fence also counts during a
    // recording.
    ThreadedStreamBuffer& queue = *m_MainCommandQueue;
    Write<uint32_t>(queue, kGfxCmd_InsertCPUFence);
    queue.WriteSubmitData();
    // The count starts at 0, so the first fence is 1. The worker counts the same commands on its
    // side, and the two numbers agree as long as each increment here goes with exactly one
    // command.
    return ++m_CurrentCPUFence;
}

uint32_t GfxDeviceClient::GetNextCPUFence()
{
    // The number the next InsertCPUFence will return; nothing is inserted or reserved here.
    return m_Threaded ? m_CurrentCPUFence + 1 : 0;
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded || !m_DeviceWorker)
        return;
    // Signed difference, so the counters may wrap: a fence ahead of the last
    // one inserted (or more than 2^31 behind it) cannot be waited for.
    if (static_cast<int32_t>(fence - m_CurrentCPUFence) >= 1)
    {
        ErrorString("CPU fence is invalid or very old!");
        return;
    }
    // Only a fence the worker has not passed yet is counted as a round trip.
    if (static_cast<int32_t>(fence - m_DeviceWorker->GetPassedCPUFence()) > 0)
        ++m_RoundTripCount;
    m_DeviceWorker->WaitOnCPUFence(fence);
}

void GfxDeviceClient::SetCPUFenceCounters(uint32_t fence)
{
    // Drains the stream first; a fence command still on its way would otherwise advance the
    // worker's count after it had been set.
    FinishRendering();
    m_CurrentCPUFence = fence;
    if (m_DeviceWorker)
        m_DeviceWorker->SetPassedCPUFence(fence);
}

// ---- Thread ownership ----

void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return;
    // Acquisitions nest: only the outermost one talks to the worker, the others just count.
    if (m_ThreadOwnershipCount++ != 0)
        return;
    // Not device work of the recording: it stays valid.
    RealQueueScope now(*this, false);
    WriteCommand(kGfxCmd_AcquireThreadOwnership);
    // The wait is what makes the handover work: this thread may take the device only after the
    // worker has let go of it.
    SubmitAndWait();
    // The render thread let go of the device (and its context): this thread takes it.
    if (m_RealDevice)
        m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership();
    // From here on operations call the device directly. During a recording the scope's destructor
    // stores this value as the mode to return to and switches recording on again.
    m_Serialize = false;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (m_ThreadOwnershipCount == 0)
    {
        // A caller error; counting below 0 would keep the device lent for good.
        ErrorString("ReleaseThreadOwnership without AcquireThreadOwnership");
        return;
    }
    // Inner releases only count down; the outermost one gives the device back.
    if (--m_ThreadOwnershipCount != 0)
        return;
    RealQueueScope now(*this, false);
    // This thread has to let go before the command is published, because the render thread takes
    // the device when it reads it.
    if (m_RealDevice)
        m_RealDevice->ReleaseThreadOwnership();
    m_Serialize = true;
    WriteCommand(kGfxCmd_ReleaseThreadOwnership);
    SubmitAndWait();
}

void* GfxDeviceClient::GetNativeGfxDevice()
{
    // Borrows the device for the query: acquire, ask, release. In threaded use that costs two
    // round trips unless the caller already holds the ownership, so it is not meant for every
    // draw.
    AcquireThreadOwnership();
    void* native = m_RealDevice ? m_RealDevice->GetNativeGfxDevice() : nullptr;
    ReleaseThreadOwnership();
    return native;
}

void* GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    // Acquiring also waits until the commands written so far have run, so a texture created just
    // before is already known to the device.
    AcquireThreadOwnership();
    void* native = m_RealDevice ? m_RealDevice->GetNativeTexturePointer(texture) : nullptr;
    ReleaseThreadOwnership();
    return native;
}

intptr_t GfxDeviceClient::GetNativeTextureID(TextureID texture)
{
    AcquireThreadOwnership();
    // Without a real device the answer is 0.
    const intptr_t native = m_RealDevice ? m_RealDevice->GetNativeTextureID(texture) : 0;
    ReleaseThreadOwnership();
    return native;
}

// ---- Statistics ----

void GfxDeviceClient::ResetFrameStats()
{
    // Only the client's own counters and frame time are cleared here; the device's statistics are
    // reset by the command or the direct call.
    m_Stats.ResetClientStats();
    if (m_Serialize)
        WriteCommand(kGfxCmd_ResetFrameStats);
    else if (m_RealDevice)
        m_RealDevice->ResetFrameStats();
}

void GfxDeviceClient::BeginFrameStats()
{
    m_Stats.BeginFrameStats();
    if (m_Serialize)
    {
        // The wait time is counted from zero for this frame, since EndFrameStats subtracts the
        // whole of it.
        m_MainCommandQueue->ResetWriterWaitTime();
        WriteCommand(kGfxCmd_BeginFrameStats);
    }
    else if (m_RealDevice)
        m_RealDevice->BeginFrameStats();
}

void GfxDeviceClient::EndFrameStats()
{
    m_Stats.EndClientFrameStats();
    if (m_Serialize)
    {
        // Time spent waiting for room in the ring is not the client's own.
        m_Stats.SubtractClientFrameTime(m_MainCommandQueue->GetWriterWaitTime());
        WriteCommand(kGfxCmd_EndFrameStats);
    }
    else if (m_RealDevice)
        m_RealDevice->EndFrameStats();
}

void GfxDeviceClient::SaveDrawStats()
{
    // Each side saves its own part: the client its counters and frame time here, the device its
    // draw statistics through the command or call.
    m_SavedStats.CopyClientStats(m_Stats);
    if (m_Serialize)
        WriteCommand(kGfxCmd_SaveDrawStats);
    else if (m_RealDevice)
        m_RealDevice->SaveDrawStats();
}

void GfxDeviceClient::RestoreDrawStats()
{
    m_Stats.CopyClientStats(m_SavedStats);
    if (m_Serialize)
        WriteCommand(kGfxCmd_RestoreDrawStats);
    else if (m_RealDevice)
        m_RealDevice->RestoreDrawStats();
}

void GfxDeviceClient::SynchronizeStats()
{
    // The request must reach the worker and not a recording, where it would be repeated at each
    // replay.
    RealQueueScope now(*this, false);
    if (RecordsThreaded() && m_DeviceWorker)
    {
        // The snapshot the worker took at the previous request; this one asks for the next.
        m_DeviceWorker->GetLastFrameStats(m_Stats);
        WriteCommand(kGfxCmd_SynchronizeStats);
    }
    else if (m_RealDevice)
        m_Stats.CopyAllDrawStats(m_RealDevice->GetFrameStats());
}
