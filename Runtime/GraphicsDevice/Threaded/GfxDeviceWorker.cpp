/*
 * Runs the render side of a threaded graphics device: it reads command ids and their operands from
 * a stream and makes the matching calls on the real device. Client code refers to objects through
 * records; creation commands fill in a record's real pointer and later commands look it up, which
 * works because commands run in stream order. A display list puts its own read-only stream in
 * place of the main one until it ends. Callers that need an answer wait on one shared reply
 * semaphore, signalled after the result is written. With a thread running, a quit command must
 * precede destruction.
 */
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceWorker.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GraphicsDevice/Device/GfxBatchingTypes.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxSharedData.h"
#include "Runtime/GraphicsDevice/Device/GfxThreadableDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommands.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedDynamicVBO.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedResources.h"

using namespace GfxStream;

const char* const GfxDeviceWorker::kThreadName = "VezodGfxDeviceWorker";

namespace
{
    // Commands whose stream space the worker hands back right after their call;
    // the others leave it to the next of these, so the writer sees room freed in
    // batches rather than after every small command.
    struct ReleaseTable
    {
        // Indexed by the command id minus kGfxCmdFirst; a flag stays false unless one of the
        // ranges in the constructor sets it.
        bool releases[kGfxCmdCount] = {};

        // Marks the ids from first to last, both included: Range(10009, 10012) sets four flags and
        // Range(10004, 10004) sets one. The table is a constexpr object, so an id outside the flag
        // array stops the build instead of writing past the array at run time.
        constexpr void Range(uint32_t first, uint32_t last)
        {
            for (uint32_t id = first; id <= last; ++id)
                releases[id - kGfxCmdFirst] = true;
        }
        constexpr ReleaseTable()
        {
            // The ranges are plain numbers and do not follow the command enumeration by
            // themselves. Renumbering or inserting commands changes which of them hand their space
            // back, so the two must be edited together.
            Range(10004, 10004);
            Range(10009, 10012);
            Range(10027, 10027);
            Range(10029, 10029);
            Range(10033, 10033);
            Range(10035, 10036);
            Range(10038, 10043);
            Range(10051, 10059);
            Range(10062, 10068);
            Range(10071, 10071);
            Range(10075, 10079);
            Range(10081, 10081);
            Range(10084, 10084);
            Range(10105, 10108);
            Range(10117, 10119);
            Range(10134, 10134);
            Range(10141, 10142);
            Range(10145, 10145);
            Range(10147, 10147);
        }
    };
    constexpr ReleaseTable kReleaseTable;

    // RunCommand asks this after its default case as well, so the id may be one that no case
    // knows. The two bounds keep the subtraction from wrapping and the index inside the table.
    bool ReleasesAfterCall(uint32_t command)
    {
        return command >= kGfxCmdFirst && command <= kGfxCmdLast && kReleaseTable.releases[command - kGfxCmdFirst];
    }

    // At most 16 compute constant buffers per command, the size of the handle
    // arrays on both sides.
    constexpr uint32_t kMaxConstantBuffersPerCommand = 16;

    // Takes the real object out of a client record, with the return type following the record's
    // realBuffer member, so one template serves index, vertex and skinning buffers. A null record
    // gives null. The lookup has to happen while the command runs, because an earlier creation
    // command in the same stream is what fills the member in.
    template<class Record>
    auto RealOf(const Record* record) -> decltype(record->realBuffer)
    {
        return record ? record->realBuffer : nullptr;
    }

    RenderSurfaceBase* RealSurface(const ClientDeviceRenderSurface* record)
    {
        return record ? record->realSurface : nullptr;
    }

    // Packs the looked-up surface into the handle type the device calls take; a null record, or
    // one without a real surface, ends up as a handle around null.
    RenderSurfaceHandle RealSurfaceHandle(const ClientDeviceRenderSurface* record)
    {
        return RenderSurfaceHandle(RealSurface(record));
    }

    VertexDeclaration* RealDeclaration(const ThreadedVertexDeclaration* record)
    {
        return record ? record->realDeclaration : nullptr;
    }

    // Stream sources carry the base type VertexBuffer, but on the client side the pointer is
    // really a ThreadedVertexBuffer. The cast is unchecked, so passing a buffer that already came
    // from the real device would read the wrong object.
    VertexBuffer* RealVertexBuffer(VertexBuffer* record)
    {
        return record ? static_cast<ThreadedVertexBuffer*>(record)->realBuffer : nullptr;
    }

    // Rounds up to a multiple of four: 5 becomes 8, while 0 and 8 stay as they are. Adding three
    // first carries a partial word over, then the mask clears the two low bits.
    uint32_t RoundUp4(uint32_t size)
    {
        return (size + 3u) & ~3u;
    }

    // Reads count records of a compute constant-buffer command; false (logged)
    // for a count the handle arrays cannot hold: its records are still read, so
    // the stream stays in step, but none is touched.
    bool ReadConstantBufferRecords(ThreadedStreamBuffer& stream, uint32_t count, ClientConstantBuffer* (&records)[kMaxConstantBuffersPerCommand])
    {
        // For a count of 20, twenty pointers are taken from the stream, the first sixteen are
        // stored and the result is false. Stopping at sixteen would leave four pointers to be read
        // as the next command id.
        for (uint32_t i = 0; i < count; ++i)
        {
            ClientConstantBuffer* record = ReadValue<ClientConstantBuffer*>(stream);
            if (i < kMaxConstantBuffersPerCommand)
                records[i] = record;
        }
        if (count <= kMaxConstantBuffersPerCommand)
            return true;
        ErrorString(Format("Compute constant-buffer command names %u buffers; at most %u are allowed", count, kMaxConstantBuffersPerCommand).c_str());
        return false;
    }
}

// Only builds the object; the device and the thread come later from Startup. The memory is taken
// under the kMemGfxThread label, and the command stream stays the property of the caller.
GfxDeviceWorker* CreateGfxDeviceWorker(int maxCallDepth, ThreadedStreamBuffer* commandStream)
{
    return VEZOD_NEW(GfxDeviceWorker, kMemGfxThread)(maxCallDepth, commandStream);
}

// The main stream is also the current stream at first, as no display list is open. A negative
// maximum depth is turned into 0, which makes PushCallLevel refuse each list it is given.
GfxDeviceWorker::GfxDeviceWorker(int maxCallDepth, ThreadedStreamBuffer* commandStream)
    : m_ScratchBuffer(nullptr), m_ScratchSize(0), m_Device(nullptr), m_WorkerThread(nullptr), m_CurrentStream(commandStream),
      m_MainStream(commandStream), m_CallDepth(0), m_MaxCallDepth(maxCallDepth > 0 ? maxCallDepth : 0), m_CPUFence(0), m_PresentedFrame(0),
      m_Quit(false), m_LastCommand(0)
{
    for (PlatformSemaphore& semaphore : m_EventSemaphores)
        semaphore.Create();
    m_CPUFenceSemaphore.Create();
    m_ReplySemaphore.Create();
    // One entry more than the depth keeps both requests above zero bytes when the maximum depth is
    // 0. Valid levels run from 0 to m_MaxCallDepth - 1.
    m_CallStreams = static_cast<ThreadedStreamBuffer**>(VEZOD_MALLOC_ALIGNED(kMemGfxThread, sizeof(ThreadedStreamBuffer*) * (m_MaxCallDepth + 1), 16));
    m_CallStack = static_cast<ThreadedDisplayList**>(VEZOD_MALLOC_ALIGNED(kMemGfxThread, sizeof(ThreadedDisplayList*) * (m_MaxCallDepth + 1), 16));
    // The stream objects for nested lists are made once here and pointed at a new recording by
    // each PushCallLevel, so calling a list allocates no stream object. The null entries let the
    // destructor tell open levels from closed ones.
    for (int level = 0; level < m_MaxCallDepth; ++level)
    {
        m_CallStreams[level] = VEZOD_NEW_ALIGNED(ThreadedStreamBuffer, kMemGfxThread, 64)();
        m_CallStack[level] = nullptr;
    }
}

// Tears down in dependency order: first the thread, which uses everything else, then the device,
// then the list levels and the scratch memory. The main stream is left alone because it was passed
// in from outside.
GfxDeviceWorker::~GfxDeviceWorker()
{
    // The thread leaves its loop only after running kGfxCmd_Quit, so that command must have been
    // queued before this wait. Destroying the device earlier would take it away under a running
    // command.
    if (m_WorkerThread)
    {
        m_WorkerThread->WaitForExit(false);
        delete m_WorkerThread;
        m_WorkerThread = nullptr;
    }
    if (m_Device)
    {
        // The render thread let go of the device's context when it ended; the
        // destroying thread takes it through the same ownership calls.
        m_Device->AcquireThreadOwnership();
        SetRealGfxDeviceThreadOwnership();
        // A device that is registered as the global real device goes through the global destroy
        // call; one that is no longer registered is deleted directly. Doing both would destroy it
        // twice.
        if (GetUncheckedRealGfxDevice() == m_Device)
            DestroyRealGfxDevice();
        else
            VezodDelete(m_Device, kMemGfxDevice);
        m_Device = nullptr;
    }
    // A level that is still open, for example because the loop quit inside a display list, holds a
    // reference to its list that PopCallLevel did not get to drop.
    for (int level = 0; level < m_MaxCallDepth; ++level)
    {
        if (m_CallStack[level])
            m_CallStack[level]->Release();
        VezodDelete(m_CallStreams[level], kMemGfxThread);
    }
    VEZOD_FREE(kMemGfxThread, m_CallStreams);
    VEZOD_FREE(kMemGfxThread, m_CallStack);
    ReadBufferDataComplete();
}

// Creates the real device and, when threaded is set, the thread that will own it. Null means
// failure, either of the device or of the thread; in the second case m_Device stays set and the
// destructor cleans it up. Without threading the device stays owned by the calling thread and no
// command loop is started.
GfxDevice* GfxDeviceWorker::Startup(GfxDeviceRenderer renderer, bool threaded, bool forceSoftwareRenderer)
{
    GfxThreadableDevice* device = CreateRealGfxDevice(renderer, forceSoftwareRenderer);
    if (!device)
        return nullptr;
    // Stored and registered before the thread starts, because the thread's first action is to use
    // m_Device.
    m_Device = device;
    SetRealGfxDevice(device);
    if (!threaded)
        return device;
    m_WorkerThread = new Thread();
    m_WorkerThread->SetName(kThreadName);
    // Ownership must be dropped before the thread runs: RunGfxDeviceWorker acquires it at once,
    // and the two threads would otherwise both claim the device.
    device->ReleaseThreadOwnership();
    if (!m_WorkerThread->Run(RunGfxDeviceWorker, this, 0, GetDeviceWorkerProcessor()))
    {
        // No render thread: the device goes back to this thread and is destroyed
        // with the worker by the caller.
        delete m_WorkerThread;
        // Cleared so that the destructor does not wait for a thread that did not start or delete
        // it a second time.
        m_WorkerThread = nullptr;
        device->AcquireThreadOwnership();
        SetRealGfxDeviceThreadOwnership();
        return nullptr;
    }
    m_WorkerThread->SetPriority(GetDeviceWorkerPriority());
    return device;
}

// Entry point of the render thread; userData is the worker that Startup passed in. It holds
// ownership of the device from before the creation callback until the loop ends, then lets go so
// that the destroying thread can take over.
void* GfxDeviceWorker::RunGfxDeviceWorker(void* userData)
{
    GfxDeviceWorker& worker = *static_cast<GfxDeviceWorker*>(userData);
    worker.m_Device->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership();
    worker.m_Device->OnDeviceCreated(true);
    worker.Run();
    worker.m_Device->ReleaseThreadOwnership();
    return nullptr;
}

// Looks up m_CurrentStream afresh for each command, since a display list call or end may have
// replaced it. m_Quit is set by a command on this same thread, so it is noticed as soon as that
// command returns.
void GfxDeviceWorker::Run()
{
    while (!m_Quit)
        RunCommand(*m_CurrentStream);
}

// ---- Replies, events, fences, statistics ----

void GfxDeviceWorker::WaitForSignal()
{
    // Blocks until a command has answered. One semaphore serves all replies, so each queued
    // command that signals needs exactly one wait; a missed wait would let a later caller go on
    // before its own result is there.
    m_ReplySemaphore.WaitForSignal();
}

// The answering commands call this last, after writing their result, because the woken caller may
// then read the result and let its memory go.
void GfxDeviceWorker::Signal()
{
    m_ReplySemaphore.Signal();
}

// Each event type has a semaphore of its own, so waiting for one kind of event is not ended by
// another, nor by a command reply.
void GfxDeviceWorker::WaitForEvent(EventType type)
{
    m_EventSemaphores[type].WaitForSignal();
}

void GfxDeviceWorker::SignalEvent(EventType type)
{
    m_EventSemaphores[type].Signal();
}

// Returns once the counter has reached the fence: with fence 5 and counter 3 the difference is 2
// and the caller waits, at 5 it is 0 and the caller goes on. The loop is needed because the
// semaphore may hold signals of earlier fences, which only cause another look at the counter. The
// comparison holds while the two lie less than 2^31 apart.
void GfxDeviceWorker::WaitOnCPUFence(uint32_t fence)
{
    // Signed difference: the counters may wrap past 2^32.
    while (static_cast<int32_t>(fence - m_CPUFence.load(std::memory_order_acquire)) > 0)
        m_CPUFenceSemaphore.WaitForSignal();
}

// Tests for equality with the most recent frame, not for having passed it: once frame 8 is
// presented the answer for frame 7 is false again.
bool GfxDeviceWorker::DidPresentFrame(uint32_t frame) const
{
    return m_PresentedFrame.load(std::memory_order_acquire) == frame;
}

// Hands out the copy made by the last kGfxCmd_SynchronizeStats, not the device's running counters.
// The mutex is the one that command holds, so a caller cannot see a half-copied set of figures.
void GfxDeviceWorker::GetLastFrameStats(GfxDeviceStats& stats)
{
    AutoLock lock(m_StatsMutex);
    stats.CopyAllDrawStats(m_FrameStats);
}

// ---- Data blocks ----

void GfxDeviceWorker::GrowScratch(uint32_t size)
{
    // The block only grows here, so a request for 100 bytes with 400 at hand keeps the present
    // block. A size of 0 returns at once too, possibly with no block allocated.
    if (size <= m_ScratchSize)
        return;
    // The old contents are dropped, not moved over, so growing is allowed only before a new block
    // is read. It also invalidates a pointer that ReadBufferData returned earlier from scratch
    // memory.
    ReadBufferDataComplete();
    m_ScratchBuffer = static_cast<uint8_t*>(VEZOD_MALLOC_ALIGNED(kMemDynamicArray, size, 16));
    // A failed allocation leaves size 0 with the null pointer, so the next request tries again
    // instead of trusting a size that has no memory behind it.
    m_ScratchSize = m_ScratchBuffer ? size : 0;
}

// Frees the scratch block and ends the life of a pointer into it. Texture uploads call this after
// the device call; buffer and compute commands leave the block in place, so the next large
// transfer can reuse it.
void GfxDeviceWorker::ReadBufferDataComplete()
{
    if (m_ScratchBuffer)
        VEZOD_FREE(kMemDynamicArray, m_ScratchBuffer);
    m_ScratchBuffer = nullptr;
    m_ScratchSize = 0;
}

// Gets a data block in one of three ways: through a pointer sent in place of the bytes, copied in
// pieces into scratch memory, or used directly where it lies in the stream. The result may be
// null, for instance when scratch memory cannot be had. Earlier stream space may be released on
// the way, so callers keep their header as a copy rather than a reference.
const void* GfxDeviceWorker::ReadBufferData(ThreadedStreamBuffer& stream, uint32_t size, bool byPointer)
{
    // The stream holds just the address here and the size is not used. The pointed-to memory
    // belongs to the client and has to stay valid until the device call is done.
    if (byPointer)
    {
        const void* data = ReadValue<const void*>(stream);
        stream.ReadReleaseData();
        return data;
    }
    // A block this large cannot be taken from the ring as one piece, so it arrives in chunks.
    // Inside a display list the recording already lies whole in memory and is read in place
    // whatever the size of the block.
    if (size > stream.GetMaxNonStreamSize() && m_CallDepth == 0)
    {
        GrowScratch(size);
        // Without scratch memory the pieces are still consumed, so the stream stays in step.
        stream.ReadStreamingData(m_ScratchBuffer, size, 4, kStreamChunkSize);
        return m_ScratchBuffer;
    }
    // What precedes the block is no longer needed: the writer may reuse it while
    // the block is used in place.
    stream.ReadReleaseData();
    // The pointer returned lies in stream space and holds until the next release on this stream,
    // so the caller must finish with it within the current command.
    uint32_t count = size;
    return ReadArray<uint8_t>(stream, count);
}

// ---- Display-list levels ----

bool GfxDeviceWorker::PushCallLevel(ThreadedDisplayList* displayList)
{
    // Makes the list's recording the current stream. The caller hands over one reference: it is
    // kept while the level is open and dropped by PopCallLevel, or dropped right here when the
    // call is refused, so the caller must not release it again in either case.
    if (!displayList)
        return false;
    // With a maximum of 2, lists at depth 0 and 1 can still call another, and a call at depth 2 is
    // refused. This check is what keeps the two level arrays from being written past their end.
    if (m_CallDepth >= m_MaxCallDepth)
    {
        ErrorString(Format("Display list nested %d levels deep; at most %d levels are allowed, the call is skipped", m_CallDepth + 1, m_MaxCallDepth).c_str());
        displayList->Release();
        return false;
    }
    // The level about to be opened has the index of the present depth, and the depth goes up only
    // after both arrays and the current stream are set.
    m_CallStack[m_CallDepth] = displayList;
    m_CallStreams[m_CallDepth]->CreateReadOnly(displayList->GetData(), displayList->GetSize());
    m_CurrentStream = m_CallStreams[m_CallDepth];
    ++m_CallDepth;
    return true;
}

// Returns to whatever was being read before the list was called. The outer stream kept its own
// read position, so reading goes on right after the call command.
void GfxDeviceWorker::PopCallLevel()
{
    if (m_CallDepth == 0)
    {
        ErrorString("End of a display list outside of any display list");
        return;
    }
    --m_CallDepth;
    ThreadedDisplayList* displayList = m_CallStack[m_CallDepth];
    m_CallStack[m_CallDepth] = nullptr;
    // Level n reads from stream n - 1: going from depth 2 to 1 returns to m_CallStreams[0], going
    // from 1 to 0 returns to the main stream.
    m_CurrentStream = m_CallDepth > 0 ? m_CallStreams[m_CallDepth - 1] : m_MainStream;
    // Released last, once the current stream no longer points at the recording, because this may
    // be the final reference and the level's stream reads the list's own memory.
    displayList->Release();
}

// Runs a whole list before returning, unlike kGfxCmd_DisplayListCall, which only switches streams
// and leaves the commands to the loop in Run.
void GfxDeviceWorker::CallImmediate(ThreadedDisplayList* displayList)
{
    if (!displayList)
        return;
    // PushCallLevel consumes a reference, also when it refuses the call, so one is added here and
    // the caller's own reference stays untouched.
    displayList->AddRef();
    const int outerDepth = m_CallDepth;
    if (!PushCallLevel(displayList))
        return;
    // Lists called from within this one raise the depth further and come back on their own.
    // Comparing with the depth at entry, and not with 0, makes this work when the caller is itself
    // inside a list.
    while (m_CallDepth > outerDepth)
        RunCommand(*m_CurrentStream);
}

// ---- Commands ----

void GfxDeviceWorker::ReleaseIfHoldingTooMuch(ThreadedStreamBuffer& stream)
{
    // Between commands nothing read in place is in use any more. Hand the space
    // back when the writer would otherwise wait for it: when there is nothing
    // more to read (we are about to wait for the writer, which may itself wait
    // for room), or when an eighth of the ring is held, so that a writer blocked
    // in the middle of a command always finds room for the rest of it.
    const uint64_t held = stream.GetReadPosition() - stream.GetPublishedReadPosition();
    // With nothing held there is nothing to hand back, and the writer's position need not be
    // looked at. Otherwise the limit is an eighth of the ring: for a ring of 65536 bytes, holding
    // 8193 bytes releases at once, while holding 8192 or less releases only if no more data is
    // waiting.
    if (held == 0)
        return;
    // The writer's position is only looked at once what is known to be there
    // has been read: looking at it after every command would pull its cache
    // line away from the writer each time it publishes.
    if (held > stream.GetBufferSize() / 8 || (!stream.HasKnownDataToRead() && !stream.HasDataToRead()))
        stream.ReadReleaseData();
}

// Logs both ids and reads nothing more from the stream, as the operands of an unknown command have
// no known length. A command that carries operands therefore needs a case of its own for the
// stream to stay in step.
void GfxDeviceWorker::RunCommandExt(int lastCommand, int command, ThreadedStreamBuffer&)
{
    ErrorString(Format("Gfx command not handled: %d (Last command: %d)", command, lastCommand).c_str());
}

// Runs exactly one command: tidy up the stream, read the id, call the device directly or through a
// group helper, then release space for the ids in the table. The stream reference stays the one
// passed in even if the command switches m_CurrentStream, so the release concerns the stream the
// command came from.
void GfxDeviceWorker::RunCommand(ThreadedStreamBuffer& stream)
{
    // Handing space back and fetching ahead only make sense for the ring shared with a writer; a
    // recording is plain memory with no one waiting for room.
    if (stream.GetMode() == ThreadedStreamBuffer::kModeThreaded)
    {
        ReleaseIfHoldingTooMuch(stream);
        stream.PrefetchKnownData(kCommandPrefetchDistance);
    }
    else if (m_CallDepth > 0 && &stream == m_CurrentStream && !stream.HasDataToRead())
    {
        // A recording always ends with its end command; one that does not would
        // otherwise be read past its end for ever.
        ErrorString("Display list ends without its end command");
        // Closes the level just as the missing end command would have done, so the outer stream
        // continues and the list's reference is dropped.
        PopCallLevel();
        return;
    }

    // Each case below must consume exactly the operands written for its id, in the written order
    // and width. One value too many or too few makes the next id come out of the middle of some
    // operand.
    const uint32_t command = ReadValue<uint32_t>(stream);
    switch (command)
    {
    case kGfxCmd_InvalidateState:
        m_Device->InvalidateState();
        break;
    case kGfxCmd_SetMaxBufferedFrames:
        m_Device->SetMaxBufferedFrames(ReadValue<int32_t>(stream));
        break;
    case kGfxCmd_Clear:
    {
        const GfxCmd::Clear& clear = Read<GfxCmd::Clear>(stream);
        m_Device->Clear(clear.flags, clear.color, clear.depth, clear.stencil);
        break;
    }
    case kGfxCmd_SetUserBackfaceMode:
        m_Device->SetUserBackfaceMode(ReadValue<uint32_t>(stream) != 0);
        break;
    case kGfxCmd_SetForceCullMode:
        m_Device->SetForceCullMode(ReadValue<CullMode>(stream));
        break;
    case kGfxCmd_SetInvertProjectionMatrix:
        m_Device->SetInvertProjectionMatrix(ReadValue<uint32_t>(stream) != 0);
        break;
    case kGfxCmd_RenderTargetBarrier:
        m_Device->RenderTargetBarrier();
        break;
    case kGfxCmd_SetSRGBWrite:
        m_Device->SetSRGBWrite(ReadValue<uint32_t>(stream) != 0);
        break;
    case kGfxCmd_SetWorldMatrix:
        m_Device->SetWorldMatrix(Read<Matrix4x4f>(stream));
        break;
    case kGfxCmd_SetViewMatrix:
        m_Device->SetViewMatrix(Read<Matrix4x4f>(stream));
        break;
    case kGfxCmd_SetProjectionMatrix:
        m_Device->SetProjectionMatrix(Read<Matrix4x4f>(stream));
        break;
    case kGfxCmd_SetLODFade:
        m_Device->SetLODFade(ReadValue<float>(stream));
        break;
    case kGfxCmd_SetBackfaceMode:
        // Read as a single byte, while the neighbouring on/off commands read 32 bits; the width
        // has to agree with what is written.
        m_Device->SetBackfaceMode(ReadValue<uint8_t>(stream) != 0);
        break;
    case kGfxCmd_SetViewport:
        m_Device->SetViewport(Read<RectInt>(stream));
        break;
    case kGfxCmd_SetScissorRect:
        m_Device->SetScissorRect(Read<RectInt>(stream));
        break;
    case kGfxCmd_DisableScissor:
        m_Device->DisableScissor();
        break;
    case kGfxCmd_SetGlobalDepthBias:
    {
        // The first value is read in a statement of its own because C++ does not fix the order in
        // which function arguments are evaluated. Two reads inside one call could swap the
        // operands; the same pattern is used in many cases further down.
        const float bias = ReadValue<float>(stream);
        m_Device->SetGlobalDepthBias(bias, ReadValue<float>(stream));
        break;
    }
    case kGfxCmd_SetWireframe:
        m_Device->SetWireframe(ReadValue<uint32_t>(stream) != 0);
        break;
    // The grouped ids are listed here and again in their helper, and both places are needed. An id
    // missing here ends up in the default case; an id listed here but missing in the helper is
    // dropped without a message and its operands stay unread.
    case kGfxCmd_CreateBlendState:
    case kGfxCmd_CreateDepthState:
    case kGfxCmd_CreateStencilState:
    case kGfxCmd_CreateRasterState:
    case kGfxCmd_SetBlendState:
    case kGfxCmd_SetDepthState:
    case kGfxCmd_SetStencilState:
    case kGfxCmd_SetRasterState:
    case kGfxCmd_SetTextures:
    case kGfxCmd_SetTextureParams:
    case kGfxCmd_SetMaterialProperties:
    case kGfxCmd_CreateGpuProgram:
    case kGfxCmd_SetShadersMainThread:
    case kGfxCmd_DestroySubProgram:
    case kGfxCmd_SetConstantBufferInfo:
        RunStateCommand(command, stream);
        break;
    case kGfxCmd_EndGeometryJobFrame:
    case kGfxCmd_PutGeometryJobFence:
    case kGfxCmd_ScheduleGeometryJobs:
    case kGfxCmd_ScheduleDynamicVBOGeometryJobs:
    case kGfxCmd_BeginDynamicBatching:
    case kGfxCmd_AddStaticBatchStats:
    case kGfxCmd_DynamicBatchMesh:
    case kGfxCmd_DynamicBatchBillboards:
    case kGfxCmd_DynamicBatchSprite:
    case kGfxCmd_EndDynamicBatching:
    case kGfxCmd_AddBatchingStats:
    case kGfxCmd_AddSetPassStat:
    case kGfxCmd_ReleaseSharedMeshData:
    case kGfxCmd_ReleaseSharedTextureData:
    case kGfxCmd_ReleaseAsyncCommandHeader:
    case kGfxCmd_CreateGPUSkinPoseBuffer:
    case kGfxCmd_DeleteGPUSkinPoseBuffer:
    case kGfxCmd_UpdateSkinPoseBuffer:
    case kGfxCmd_SkinOnGPU:
    case kGfxCmd_GetVertexDeclaration:
    case kGfxCmd_DrawBuffers:
    case kGfxCmd_DynamicVBOReleaseChunk:
    case kGfxCmd_DynamicVBODrawChunk:
    case kGfxCmd_SwapDynamicVBOBuffers:
    case kGfxCmd_DrawNullGeometry:
    case kGfxCmd_DrawNullGeometryIndirect:
        RunGeometryCommand(command, stream);
        break;
    case kGfxCmd_CreateRenderColorSurface:
    case kGfxCmd_CreateRenderDepthSurface:
    case kGfxCmd_DestroyRenderSurface:
    case kGfxCmd_DiscardContents:
    case kGfxCmd_SetRenderTargets:
    case kGfxCmd_ResolveColorSurface:
    case kGfxCmd_ResolveDepthIntoTexture:
    case kGfxCmd_SetSurfaceFlags:
    case kGfxCmd_GrabIntoRenderTexture:
    case kGfxCmd_AllocRenderSurface:
    case kGfxCmd_CopyRenderSurfaceDesc:
    case kGfxCmd_DeallocRenderSurface:
    case kGfxCmd_SetRenderSurfaceName:
        RunSurfaceCommand(command, stream);
        break;
    case kGfxCmd_RegisterNativeTexture:
    case kGfxCmd_UnregisterNativeTexture:
    case kGfxCmd_UploadTexture2D:
    case kGfxCmd_UploadTextureSubData2D:
    case kGfxCmd_UploadTextureCube:
    case kGfxCmd_UploadTexture3D:
    case kGfxCmd_DeleteTexture:
    case kGfxCmd_CreateSparseTexture:
    case kGfxCmd_UploadSparseTextureTile:
    case kGfxCmd_SetTextureName:
        RunTextureCommand(command, stream);
        break;
    case kGfxCmd_BeginFrame:
    case kGfxCmd_EndFrame:
    case kGfxCmd_PresentFrame:
    case kGfxCmd_HandleInvalidState:
    case kGfxCmd_FinishRendering:
    case kGfxCmd_InsertCPUFence:
    case kGfxCmd_ImmediateVertex:
    case kGfxCmd_ImmediateNormal:
    case kGfxCmd_ImmediateColor:
    case kGfxCmd_ImmediateTexCoordAll:
    case kGfxCmd_ImmediateTexCoord:
    case kGfxCmd_ImmediateBegin:
    case kGfxCmd_ImmediateEnd:
    case kGfxCmd_CaptureScreenshot:
    case kGfxCmd_ReadbackImage:
    case kGfxCmd_SetActiveContext:
    case kGfxCmd_ResetFrameStats:
    case kGfxCmd_BeginFrameStats:
    case kGfxCmd_EndFrameStats:
    case kGfxCmd_SaveDrawStats:
    case kGfxCmd_RestoreDrawStats:
    case kGfxCmd_SynchronizeStats:
    case kGfxCmd_Quit:
    case kGfxCmd_DisplayListCall:
    case kGfxCmd_DisplayListEnd:
    case kGfxCmd_ReleaseThreadOwnership:
    case kGfxCmd_AcquireThreadOwnership:
    case kGfxCmd_InsertCustomMarker:
    case kGfxCmd_InsertCustomMarkerCallback:
    case kGfxCmd_SetStereoTarget:
    case kGfxCmd_BeginFrameVR:
    case kGfxCmd_EndFrameVR:
    case kGfxCmd_EndEyeVR:
    case kGfxCmd_SetDisplayTarget:
        RunFrameCommand(command, stream);
        break;
    case kGfxCmd_CreateIndexBuffer:
    case kGfxCmd_UpdateIndexBuffer:
    case kGfxCmd_EndWriteIndices:
    case kGfxCmd_DeleteIndexBuffer:
    case kGfxCmd_CreateVertexBuffer:
    case kGfxCmd_UpdateVertexBuffer:
    case kGfxCmd_EndWriteVertices:
    case kGfxCmd_DeleteVertexBuffer:
    case kGfxCmd_SetVertexBufferName:
    case kGfxCmd_SetIndexBufferName:
    case kGfxCmd_SetGpuProgramName:
        RunBufferCommand(command, stream);
        break;
    case kGfxCmd_SetComputeBufferData:
    case kGfxCmd_GetComputeBufferData:
    case kGfxCmd_CopyComputeBufferCount:
    case kGfxCmd_SetRandomWriteTargetTexture:
    case kGfxCmd_SetRandomWriteTargetBuffer:
    case kGfxCmd_ClearRandomWriteTargets:
    case kGfxCmd_CreateComputeProgram:
    case kGfxCmd_DestroyComputeProgram:
    case kGfxCmd_CreateComputeConstantBuffers:
    case kGfxCmd_DestroyComputeConstantBuffers:
    case kGfxCmd_CreateComputeBuffer:
    case kGfxCmd_DestroyComputeBuffer:
    case kGfxCmd_UpdateComputeConstantBuffers:
    case kGfxCmd_SetComputeProgram:
    case kGfxCmd_UpdateComputeResources:
    case kGfxCmd_DispatchComputeProgram:
        RunComputeCommand(command, stream);
        break;
    // m_LastCommand still names the command before this one, as it is updated only at the very
    // end, so the log shows what led up to the unknown id.
    default:
        // Reserved identifiers and anything outside the table.
        RunCommandExt(static_cast<int>(m_LastCommand), static_cast<int>(command), stream);
        break;
    }
    // Comes after the device call, since operands may have been used in place until then. Commands
    // that have no flag leave their space held for a later release or for ReleaseIfHoldingTooMuch.
    if (ReleasesAfterCall(command))
        stream.ReadReleaseDataLazyWake(kLazyWakeBytes);
    m_LastCommand = command;
}

// Render states, textures bound by programs, material properties, programs.
void GfxDeviceWorker::RunStateCommand(uint32_t command, ThreadedStreamBuffer& stream)
{
    switch (command)
    {
    case kGfxCmd_CreateBlendState:
    {
        // The client made the record with the wanted state in it; the device's object goes into
        // the same record. No reply is sent: a command that uses the state comes later in the
        // stream and finds realState filled in by then.
        ClientDeviceBlendState* record = ReadValue<ClientDeviceBlendState*>(stream);
        if (record)
            record->realState = m_Device->CreateBlendState(record->sourceState);
        break;
    }
    case kGfxCmd_CreateDepthState:
    {
        ClientDeviceDepthState* record = ReadValue<ClientDeviceDepthState*>(stream);
        if (record)
            record->realState = m_Device->CreateDepthState(record->sourceState);
        break;
    }
    case kGfxCmd_CreateStencilState:
    {
        ClientDeviceStencilState* record = ReadValue<ClientDeviceStencilState*>(stream);
        if (record)
            record->realState = m_Device->CreateStencilState(record->sourceState);
        break;
    }
    case kGfxCmd_CreateRasterState:
    {
        ClientDeviceRasterState* record = ReadValue<ClientDeviceRasterState*>(stream);
        if (record)
            record->realState = m_Device->CreateRasterState(record->sourceState);
        break;
    }
    case kGfxCmd_SetBlendState:
    {
        // No record means no state object: null is passed on to the device rather than the command
        // being dropped.
        const ClientDeviceBlendState* record = ReadValue<const ClientDeviceBlendState*>(stream);
        m_Device->SetBlendState(record ? record->realState : nullptr);
        break;
    }
    case kGfxCmd_SetDepthState:
    {
        const ClientDeviceDepthState* record = ReadValue<const ClientDeviceDepthState*>(stream);
        m_Device->SetDepthState(record ? record->realState : nullptr);
        break;
    }
    case kGfxCmd_SetStencilState:
    {
        // Both operands are taken from the stream before the device call, the record first and
        // then the reference value.
        const ClientDeviceStencilState* record = ReadValue<const ClientDeviceStencilState*>(stream);
        const int32_t reference = ReadValue<int32_t>(stream);
        m_Device->SetStencilState(record ? record->realState : nullptr, reference);
        break;
    }
    case kGfxCmd_SetRasterState:
    {
        const ClientDeviceRasterState* record = ReadValue<const ClientDeviceRasterState*>(stream);
        m_Device->SetRasterState(record ? record->realState : nullptr);
        break;
    }
    case kGfxCmd_SetTextures:
    {
        const GfxCmd::TexturesHeader header = ReadValue<GfxCmd::TexturesHeader>(stream);
        // The header is copied: what precedes the array can go back to the writer
        // while the array is used in place.
        stream.ReadReleaseData();
        // A negative count is treated as 0. A plain cast would turn -1 into 4294967295 and make
        // the reader ask for that many entries.
        uint32_t count = header.count > 0 ? static_cast<uint32_t>(header.count) : 0;
        const GfxTextureParam* textures = ReadArray<GfxTextureParam>(stream, count);
        m_Device->SetTextures(header.shaderType, static_cast<int>(count), textures);
        break;
    }
    case kGfxCmd_SetTextureParams:
    {
        const GfxCmd::TextureParams& p = Read<GfxCmd::TextureParams>(stream);
        m_Device->SetTextureParams(p.texture, p.dimension, p.filter, p.wrap, p.anisoLevel, p.mipBias, p.hasMipMaps, p.colorSpace);
        break;
    }
    case kGfxCmd_SetMaterialProperties:
    {
        const GfxCmd::MaterialPropertiesHeader header = ReadValue<GfxCmd::MaterialPropertiesHeader>(stream);
        stream.ReadReleaseData();
        uint32_t propertyCount = header.propertyCount > 0 ? static_cast<uint32_t>(header.propertyCount) : 0;
        uint32_t valueCount = header.valueCount > 0 ? static_cast<uint32_t>(header.valueCount) : 0;
        // The two arrays follow each other in this order, properties first and then the float
        // values. Both are read before the copies are made, and no release comes between, so both
        // pointers are still good.
        const MaterialPropertyBlock::Property* properties = ReadArray<MaterialPropertyBlock::Property>(stream, propertyCount);
        const float* values = ReadArray<float>(stream, valueCount);
        // The device gets a block over copies of the two arrays, so nothing it
        // is handed lies in stream space the writer will reuse.
        m_PropertyScratch.assign(properties, properties + propertyCount);
        m_ValueScratch.assign(values, values + valueCount);
        // The block is a local over the two scratch arrays, which the next command of this kind
        // overwrites; it is meant for this one call.
        MaterialPropertyBlock block(m_PropertyScratch.data(), propertyCount, m_ValueScratch.data(), valueCount);
        m_Device->SetMaterialProperties(block);
        break;
    }
    case kGfxCmd_CreateGpuProgram:
    {
        const GfxCmd::CreateGpuProgram create = ReadValue<GfxCmd::CreateGpuProgram>(stream);
        // The text lies in the waiting caller's memory; the program gets its own copy.
        const std::string source(create.source ? create.source : "");
        // Without an output object the device is not asked at all and the caller gets a null
        // program.
        GpuProgram* program = create.output ? m_Device->CreateGpuProgram(source.c_str(), *create.output) : nullptr;
        // Makes the writes that built the program visible before the pointer to it is stored; the
        // signal comes after that, when the caller may read the pointer.
        std::atomic_thread_fence(std::memory_order_release);
        if (create.result)
            *create.result = program;
        Signal();
        break;
    }
    case kGfxCmd_SetShadersMainThread:
    {
        // A copy, so the header's space can go back to the writer before the value arrays are
        // read. The program and parameter arrays passed to the device lie in this local.
        GfxCmd::SetShaders shaders = ReadValue<GfxCmd::SetShaders>(stream);
        stream.ReadReleaseData();
        const uint8_t* valueBuffers[kShaderTypeCount] = {};
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
        {
            // A stage without values takes no room in the stream and keeps its null pointer.
            // Reading even an empty item for it would shift the stages that follow.
            if (shaders.valueSizes[stage] <= 0)
                continue;
            // The values of a stage are read as whole 32-bit words: a size of 10 bytes takes 12
            // from the stream. Reading 10 would leave two bytes of padding in front of the next
            // stage.
            uint32_t size = RoundUp4(static_cast<uint32_t>(shaders.valueSizes[stage]));
            valueBuffers[stage] = ReadArray<uint8_t>(stream, size);
        }
        // The value pointers still refer to stream space at this point, so no release may be put
        // between the loop and this call.
        m_Device->SetShadersThreadable(shaders.programs, shaders.params, valueBuffers);
        break;
    }
    case kGfxCmd_DestroySubProgram:
        m_Device->DestroySubProgram(ReadValue<Rizuzev::SubProgram*>(stream));
        break;
    case kGfxCmd_SetConstantBufferInfo:
    {
        const int32_t id = ReadValue<int32_t>(stream);
        m_Device->SetConstantBufferInfo(id, ReadValue<int32_t>(stream));
        break;
    }
    default:
        break;
    }
}

// Drawing, batching, geometry jobs, skinning, shared data.
void GfxDeviceWorker::RunGeometryCommand(uint32_t command, ThreadedStreamBuffer& stream)
{
    // The reference is fetched from the device for each command of this group, although only the
    // geometry job commands use it.
    GeometryJobTasks& jobs = m_Device->GetGeometryJobTasks();
    switch (command)
    {
    case kGfxCmd_EndGeometryJobFrame:
        jobs.EndGeometryJobFrame(*m_Device);
        break;
    case kGfxCmd_PutGeometryJobFence:
        jobs.PutGeometryJobFence(*m_Device, ReadValue<uint32_t>(stream));
        break;
    case kGfxCmd_ScheduleGeometryJobs:
    case kGfxCmd_ScheduleDynamicVBOGeometryJobs:
    {
        GeometryJobFunc* function = ReadValue<GeometryJobFunc*>(stream);
        uint32_t count = ReadValue<uint32_t>(stream);
        stream.ReadReleaseData();
        // The array is used where it lies in the stream. The cast takes away the const of
        // ReadArray because the schedule calls want modifiable instructions.
        GeometryJobInstruction* instructions = const_cast<GeometryJobInstruction*>(ReadArray<GeometryJobInstruction>(stream, count));
        // Both commands start with the function, the count and the instructions. The plain one
        // ends there, so it has to leave before the reads below, which would otherwise eat into
        // the next command.
        if (command == kGfxCmd_ScheduleGeometryJobs)
        {
            jobs.ScheduleGeometryJobs(*m_Device, function, instructions, count, true);
            break;
        }
        const GfxPrimitiveType topology = ReadValue<GfxPrimitiveType>(stream);
        // Copied to a local because the call takes an address; that address is good for the
        // duration of the call only.
        DynamicVBOChunkHandle chunk = ReadValue<DynamicVBOChunkHandle>(stream);
        jobs.ScheduleDynamicVBOGeometryJobs(*m_Device, function, instructions, count, topology, &chunk);
        break;
    }
    case kGfxCmd_BeginDynamicBatching:
    {
        const GfxCmd::BeginDynamicBatching& b = Read<GfxCmd::BeginDynamicBatching>(stream);
        // The declaration is the one operand here that has to be translated from a client record;
        // the other fields go to the device as they came.
        m_Device->BeginDynamicBatching(b.channels, b.channelMask, b.stride, RealDeclaration(b.declaration), b.vertexCount, b.indexCount, b.topology);
        break;
    }
    case kGfxCmd_AddStaticBatchStats:
    case kGfxCmd_AddBatchingStats:
    {
        // Both statistics commands share one operand layout, and the id decides which counter of
        // the device gets it.
        const GfxCmd::BatchStats& stats = Read<GfxCmd::BatchStats>(stream);
        if (command == kGfxCmd_AddStaticBatchStats)
            m_Device->AddStaticBatchStats(stats.primitives, stats.vertices, stats.count);
        else
            m_Device->AddBatchingStats(stats.primitives, stats.vertices, stats.count);
        break;
    }
    case kGfxCmd_DynamicBatchMesh:
    {
        const GfxCmd::DynamicBatchMesh& m = Read<GfxCmd::DynamicBatchMesh>(stream);
        m_Device->DynamicBatchMesh(m.matrix, m.vertices, m.firstVertex, m.vertexCount, m.indices, m.indexCount,
                                   static_cast<GfxTransformVerticesFlags>(m.transformFlags));
        break;
    }
    case kGfxCmd_DynamicBatchBillboards:
    {
        TransformBillboardsFunction* writer = ReadValue<TransformBillboardsFunction*>(stream);
        const int32_t descriptorCount = ReadValue<int32_t>(stream);
        stream.ReadReleaseData();
        // The count is sent as a signed number, so a negative one becomes 0 before it is used as
        // an array length.
        uint32_t count = descriptorCount > 0 ? static_cast<uint32_t>(descriptorCount) : 0;
        const BillboardDescriptor* descriptors = ReadArray<BillboardDescriptor>(stream, count);
        // The floats carry their own count and stand between the descriptors and the two final
        // totals, so the reads must keep this order. Both arrays are used in place up to the
        // device call.
        uint32_t floatCount = ReadValue<uint32_t>(stream);
        const float* floats = ReadArray<float>(stream, floatCount);
        const uint32_t vertexCount = ReadValue<uint32_t>(stream);
        const uint32_t indexCount = ReadValue<uint32_t>(stream);
        m_Device->DynamicBatchBillboards(writer, descriptors, static_cast<int>(count), floats, static_cast<int>(floatCount), static_cast<int>(vertexCount),
                                         static_cast<int>(indexCount));
        break;
    }
    case kGfxCmd_DynamicBatchSprite:
    {
        const GfxCmd::DynamicBatchSprite& s = Read<GfxCmd::DynamicBatchSprite>(stream);
        m_Device->DynamicBatchSprite(&s.matrix, static_cast<const SpriteVertex*>(s.vertices), s.vertexCount, s.indices, s.indexCount, s.color);
        break;
    }
    case kGfxCmd_EndDynamicBatching:
        m_Device->EndDynamicBatching(static_cast<TransformType>(ReadValue<int32_t>(stream)));
        break;
    case kGfxCmd_AddSetPassStat:
        m_Device->AddSetPassStat();
        break;
    case kGfxCmd_ReleaseSharedMeshData:
    case kGfxCmd_ReleaseSharedTextureData:
    case kGfxCmd_ReleaseAsyncCommandHeader:
    {
        // The three carry one reference of an object shared by both threads.
        ThreadSharedObject* shared = ReadValue<ThreadSharedObject*>(stream);
        // The release runs in stream order, so commands queued ahead of it are done with the
        // object by now. If this was the last reference, the object ends here on the render
        // thread.
        if (shared)
            shared->Release();
        break;
    }
    case kGfxCmd_CreateGPUSkinPoseBuffer:
    {
        ThreadedGPUSkinPoseBuffer* record = ReadValue<ThreadedGPUSkinPoseBuffer*>(stream);
        if (record)
            record->realBuffer = m_Device->CreateGPUSkinPoseBuffer();
        break;
    }
    case kGfxCmd_DeleteGPUSkinPoseBuffer:
    {
        ThreadedGPUSkinPoseBuffer* record = ReadValue<ThreadedGPUSkinPoseBuffer*>(stream);
        // A record may have no real buffer, for example when the device could not create one, and
        // then there is nothing for the device to delete.
        if (record && record->realBuffer)
            m_Device->DeleteGPUSkinPoseBuffer(record->realBuffer);
        // The record is freed here and not by the client because commands queued earlier may still
        // have pointed at it. Once this command is queued the client must no longer use the
        // record.
        VezodDelete(record, kMemGfxThread);
        break;
    }
    case kGfxCmd_UpdateSkinPoseBuffer:
    {
        ThreadedGPUSkinPoseBuffer* record = ReadValue<ThreadedGPUSkinPoseBuffer*>(stream);
        // A negative bone count becomes 0, which also keeps the byte size below from turning into
        // a huge unsigned number.
        const int32_t boneCount = std::max(ReadValue<int32_t>(stream), 0);
        // The size is the bone count times the matrix size: with 64-byte matrices, 30 bones make
        // 1920 bytes. Whether that is read in place or through scratch memory is left to
        // ReadBufferData.
        const void* matrices = ReadBufferData(stream, static_cast<uint32_t>(boneCount) * sizeof(Matrix4x4f), false);
        m_Device->UpdateSkinPoseBuffer(RealOf(record), static_cast<const Matrix4x4f*>(matrices), boneCount);
        break;
    }
    case kGfxCmd_SkinOnGPU:
    {
        const GfxCmd::SkinOnGPU& s = Read<GfxCmd::SkinOnGPU>(stream);
        // The client's stream source names a client buffer, so a new source is built around the
        // real buffer with the same stride.
        const VertexStreamSource source(RealVertexBuffer(s.source.buffer), s.source.stride);
        m_Device->SkinOnGPU(source, RealOf(s.skinData), RealOf(s.poseBuffer), RealOf(s.destination), s.vertexCount, s.bonesPerVertex,
                            s.channelMask, s.flush);
        break;
    }
    case kGfxCmd_GetVertexDeclaration:
    {
        // The channel description is read even when there is no record to fill, so the stream
        // stays in step.
        ThreadedVertexDeclaration* record = ReadValue<ThreadedVertexDeclaration*>(stream);
        const VertexChannelsInfo& channels = Read<VertexChannelsInfo>(stream);
        if (record)
            record->realDeclaration = m_Device->GetVertexDeclaration(channels);
        break;
    }
    case kGfxCmd_DrawBuffers:
    {
        // Kept as a copy because the release below may hand the header's space back to the writer
        // before the draw call uses its fields.
        const GfxCmd::DrawBuffers draw = ReadValue<GfxCmd::DrawBuffers>(stream);
        uint32_t streamCount = draw.streamCount > 0 ? static_cast<uint32_t>(draw.streamCount) : 0;
        uint32_t rangeCount = draw.rangeCount > 0 ? static_cast<uint32_t>(draw.rangeCount) : 0;
        // A writer waiting for room to write the arrays needs what we hold back
        // now, but only then: the arrays nearly always came with their header.
        // (Padding of both arrays included.)
        const uint64_t arrayBytes = uint64_t(streamCount) * sizeof(VertexStreamSource) + uint64_t(rangeCount) * sizeof(DrawBuffersRange) + 16;
        // If a stream source took 16 bytes and a range 24, two streams and one range would give 32
        // + 24 + 16 = 72 bytes to look for. The comparison with the ring size comes first, so the
        // cast to 32 bits is made only for a sum that fits the ring.
        if (arrayBytes > stream.GetBufferSize() || !stream.HasKnownDataToRead(static_cast<uint32_t>(arrayBytes)))
            stream.ReadReleaseData();
        const VertexStreamSource* clientStreams = ReadArray<VertexStreamSource>(stream, streamCount);
        const DrawBuffersRange* ranges = ReadArray<DrawBuffersRange>(stream, rangeCount);
        // The sources in the stream name client buffers, so a translated array is built beside
        // them. Its entries start uninitialised, which is fine because the loop writes each one.
        // The ranges need no translation and are passed where they lie.
        m_StreamScratch.resize_uninitialized(streamCount);
        for (uint32_t i = 0; i < streamCount; ++i)
            m_StreamScratch[i] = VertexStreamSource(RealVertexBuffer(clientStreams[i].buffer), clientStreams[i].stride);
        m_Device->DrawBuffers(RealOf(draw.indexBuffer), m_StreamScratch.data(), static_cast<int>(streamCount), ranges, static_cast<int>(rangeCount),
                              RealDeclaration(draw.declaration), draw.channels);
        break;
    }
    case kGfxCmd_DynamicVBOReleaseChunk:
        // The operands are read by ThreadedDynamicVBO itself, which is why the stream is passed
        // on; what it reads must match what its recording side writes.
        ThreadedDynamicVBO::ReplayChunkData(*m_Device, stream);
        break;
    case kGfxCmd_DynamicVBODrawChunk:
        ThreadedDynamicVBO::ReplayChunkDraw(*m_Device, stream);
        break;
    case kGfxCmd_SwapDynamicVBOBuffers:
        m_Device->SwapDynamicVBOBuffers();
        break;
    case kGfxCmd_DrawNullGeometry:
    {
        const GfxPrimitiveType topology = ReadValue<GfxPrimitiveType>(stream);
        const int32_t vertexCount = ReadValue<int32_t>(stream);
        m_Device->DrawNullGeometry(topology, vertexCount, ReadValue<int32_t>(stream));
        break;
    }
    case kGfxCmd_DrawNullGeometryIndirect:
    {
        const GfxPrimitiveType topology = ReadValue<GfxPrimitiveType>(stream);
        const ComputeBufferID buffer = ReadValue<ComputeBufferID>(stream);
        m_Device->DrawNullGeometryIndirect(topology, buffer, ReadValue<uint32_t>(stream));
        break;
    }
    default:
        break;
    }
}

// Render surfaces and targets.
void GfxDeviceWorker::RunSurfaceCommand(uint32_t command, ThreadedStreamBuffer& stream)
{
    switch (command)
    {
    case kGfxCmd_CreateRenderColorSurface:
    {
        ClientDeviceRenderSurface* record = ReadValue<ClientDeviceRenderSurface*>(stream);
        const GfxCmd::CreateColorSurface& c = Read<GfxCmd::CreateColorSurface>(stream);
        RenderSurfaceHandle real =
            m_Device->CreateRenderColorSurface(c.texture, c.width, c.height, c.samples, c.depth, c.dimension, c.format, c.createFlags);
        // The surface is created in either case; the record is where later commands look for it.
        if (record)
            record->realSurface = real.object;
        break;
    }
    case kGfxCmd_CreateRenderDepthSurface:
    {
        ClientDeviceRenderSurface* record = ReadValue<ClientDeviceRenderSurface*>(stream);
        const GfxCmd::CreateDepthSurface& c = Read<GfxCmd::CreateDepthSurface>(stream);
        RenderSurfaceHandle real = m_Device->CreateRenderDepthSurface(c.texture, c.width, c.height, c.samples, c.dimension, c.format, c.createFlags);
        if (record)
            record->realSurface = real.object;
        break;
    }
    case kGfxCmd_DestroyRenderSurface:
    {
        ClientDeviceRenderSurface* record = ReadValue<ClientDeviceRenderSurface*>(stream);
        // The real surface is taken out of the record first, destroyed if there is one, and the
        // record goes last.
        RenderSurfaceHandle real = RealSurfaceHandle(record);
        if (real.IsValid())
            m_Device->DestroyRenderSurface(real);
        // Surface records are freed with plain delete, unlike the buffer records, which use
        // VezodDelete, so they have to be allocated with plain new.
        delete record;
        break;
    }
    case kGfxCmd_DiscardContents:
    {
        RenderSurfaceHandle real = RealSurfaceHandle(ReadValue<ClientDeviceRenderSurface*>(stream));
        m_Device->DiscardContents(real);
        break;
    }
    case kGfxCmd_SetRenderTargets:
    {
        // A private copy, because the client records in it are replaced one by one with real
        // surfaces before the device sees it.
        GfxRenderTargetSetup setup = ReadValue<GfxRenderTargetSetup>(stream);
        // A client record without a real surface (or none at all) stands for the
        // back buffer.
        const int colorCount = std::min(std::max(setup.colorCount, 0), GfxRenderTargetSetup::kMaxColorSurfaces);
        for (int i = 0; i < colorCount; ++i)
        {
            // The handle holds a client record at this point although its type is that of any
            // surface, hence the cast. After the next line it holds a real surface, so a slot must
            // not go through this twice.
            RenderSurfaceBase* real = RealSurface(static_cast<ClientDeviceRenderSurface*>(setup.color[i].object));
            setup.color[i] = RenderSurfaceHandle(real ? real : m_Device->GetBackBufferColorSurface());
        }
        RenderSurfaceBase* realDepth = RealSurface(static_cast<ClientDeviceRenderSurface*>(setup.depth.object));
        setup.depth = RenderSurfaceHandle(realDepth ? realDepth : m_Device->GetBackBufferDepthSurface());
        m_Device->SetRenderTargets(setup);
        break;
    }
    case kGfxCmd_ResolveColorSurface:
    {
        // The source comes first in the stream and the destination second; the separate statement
        // keeps that order.
        const RenderSurfaceHandle source = RealSurfaceHandle(ReadValue<ClientDeviceRenderSurface*>(stream));
        m_Device->ResolveColorSurface(source, RealSurfaceHandle(ReadValue<ClientDeviceRenderSurface*>(stream)));
        break;
    }
    case kGfxCmd_ResolveDepthIntoTexture:
    {
        const GfxCmd::SurfacePair& pair = Read<GfxCmd::SurfacePair>(stream);
        m_Device->ResolveDepthIntoTexture(RealSurfaceHandle(pair.color), RealSurfaceHandle(pair.depth));
        break;
    }
    case kGfxCmd_SetSurfaceFlags:
    {
        const GfxCmd::SurfaceFlags& f = Read<GfxCmd::SurfaceFlags>(stream);
        m_Device->SetSurfaceFlags(RealSurfaceHandle(f.surface), f.flags, f.keepFlags);
        break;
    }
    case kGfxCmd_GrabIntoRenderTexture:
    {
        const GfxCmd::GrabIntoRenderTexture& g = Read<GfxCmd::GrabIntoRenderTexture>(stream);
        m_Device->GrabIntoRenderTexture(RealSurfaceHandle(g.color), RealSurfaceHandle(g.depth), g.x, g.y, g.width, g.height);
        break;
    }
    case kGfxCmd_AllocRenderSurface:
    {
        ClientDeviceRenderSurface* record = ReadValue<ClientDeviceRenderSurface*>(stream);
        RenderSurfaceBase* real = m_Device->AllocRenderSurface(ReadValue<uint8_t>(stream) != 0);
        if (record)
            record->realSurface = real;
        break;
    }
    case kGfxCmd_CopyRenderSurfaceDesc:
    {
        RenderSurfaceBase* destination = RealSurface(ReadValue<ClientDeviceRenderSurface*>(stream));
        const RenderSurfaceBase* source = RealSurface(ReadValue<ClientDeviceRenderSurface*>(stream));
        // Both pointers have already been read, so skipping the copy does not disturb the stream.
        // A description needs two real surfaces, and without either of them nothing is changed.
        if (destination && source)
            m_Device->CopyRenderSurfaceDesc(destination, source);
        break;
    }
    case kGfxCmd_DeallocRenderSurface:
    {
        ClientDeviceRenderSurface* record = ReadValue<ClientDeviceRenderSurface*>(stream);
        if (record && record->realSurface)
            m_Device->DeallocRenderSurface(record->realSurface);
        // Runs whether or not a real surface was there, so a record whose allocation gave nothing
        // is freed as well.
        delete record;
        break;
    }
    case kGfxCmd_SetRenderSurfaceName:
    {
        const GfxCmd::ObjectName<ClientDeviceRenderSurface> name = ReadValue<GfxCmd::ObjectName<ClientDeviceRenderSurface> >(stream);
        uint32_t length = name.length;
        const char* text = ReadArray<char>(stream, length);
        // With a length of 0 there is no text in the stream to point at, so an empty string is
        // passed. The device gets no length, so the characters written must include the
        // terminating zero.
        m_Device->SetRenderSurfaceName(RealSurface(name.object), length ? text : "");
        break;
    }
    default:
        break;
    }
}

// Texture objects and uploads.
void GfxDeviceWorker::RunTextureCommand(uint32_t command, ThreadedStreamBuffer& stream)
{
    switch (command)
    {
    case kGfxCmd_RegisterNativeTexture:
    {
        const GfxCmd::RegisterNativeTexture& r = Read<GfxCmd::RegisterNativeTexture>(stream);
        m_Device->RegisterNativeTexture(r.texture, r.nativeTexture);
        break;
    }
    case kGfxCmd_UnregisterNativeTexture:
        m_Device->UnregisterNativeTexture(ReadValue<TextureID>(stream));
        break;
    case kGfxCmd_UploadTexture2D:
    {
        // The header must be a copy: ReadBufferData may release the space it came from, and its
        // fields are still needed for the device call.
        const GfxCmd::UploadTexture2D u = ReadValue<GfxCmd::UploadTexture2D>(stream);
        // The flag in the upload flags decides whether the pixels follow in the stream or only
        // their address does. Reader and writer must agree on it, as the two forms take different
        // amounts of stream space.
        const void* data = ReadBufferData(stream, static_cast<uint32_t>(u.dataSize), (u.uploadFlags & kDataByPointer) != 0);
        m_Device->UploadTexture2D(u.texture, u.dimension, static_cast<const uint8_t*>(data), u.dataSize, u.width, u.height, u.format, u.mipCount,
                                  u.uploadFlags, u.usageMode, u.colorSpace);
        // Frees scratch memory right after the upload, so one large texture does not keep its size
        // allocated. The data pointer must not be used beyond this line; for data that did not go
        // through scratch memory nothing changes for it.
        ReadBufferDataComplete();
        break;
    }
    case kGfxCmd_UploadTextureSubData2D:
    {
        const GfxCmd::UploadTextureSubData2D u = ReadValue<GfxCmd::UploadTextureSubData2D>(stream);
        // A partial update has no by-pointer form: the pixels always follow in the stream,
        // directly or in chunks.
        const void* data = ReadBufferData(stream, static_cast<uint32_t>(u.dataSize), false);
        m_Device->UploadTextureSubData2D(u.texture, static_cast<const uint8_t*>(data), u.dataSize, u.mipLevel, u.x, u.y, u.width, u.height, u.format,
                                         u.colorSpace);
        ReadBufferDataComplete();
        break;
    }
    case kGfxCmd_UploadTextureCube:
    {
        const GfxCmd::UploadTextureCube u = ReadValue<GfxCmd::UploadTextureCube>(stream);
        const void* data = ReadBufferData(stream, static_cast<uint32_t>(u.dataSize), (u.uploadFlags & kDataByPointer) != 0);
        m_Device->UploadTextureCube(u.texture, static_cast<const uint8_t*>(data), u.dataSize, u.faceDataSize, u.size, u.format, u.mipCount,
                                    u.uploadFlags, u.colorSpace);
        ReadBufferDataComplete();
        break;
    }
    case kGfxCmd_UploadTexture3D:
    {
        const GfxCmd::UploadTexture3D u = ReadValue<GfxCmd::UploadTexture3D>(stream);
        const void* data = ReadBufferData(stream, static_cast<uint32_t>(u.dataSize), (u.uploadFlags & kDataByPointer) != 0);
        m_Device->UploadTexture3D(u.texture, static_cast<const uint8_t*>(data), u.dataSize, u.width, u.height, u.depth, u.format, u.mipCount,
                                  u.uploadFlags);
        ReadBufferDataComplete();
        break;
    }
    case kGfxCmd_DeleteTexture:
        m_Device->DeleteTexture(ReadValue<TextureID>(stream));
        break;
    case kGfxCmd_CreateSparseTexture:
    {
        const GfxCmd::CreateSparseTexture c = ReadValue<GfxCmd::CreateSparseTexture>(stream);
        // Starts at a tile size of 1 by 1, so the caller gets that and not uninitialised numbers
        // if the device leaves the outputs unset.
        GfxCmd::SparseTextureResult result = {1, 1};
        m_Device->CreateSparseTexture(c.texture, c.width, c.height, c.format, c.mipCount, c.colorSpace, &result.tileWidth, &result.tileHeight);
        // The result lies in memory of the caller waiting for the signal below, so it must be
        // written before that signal and not touched afterwards.
        if (c.result)
            *c.result = result;
        stream.ReadReleaseData();
        Signal();
        break;
    }
    case kGfxCmd_UploadSparseTextureTile:
    {
        const GfxCmd::UploadSparseTextureTile t = ReadValue<GfxCmd::UploadSparseTextureTile>(stream);
        // A tile without data is sent as size 0 with no block behind it, and the device is called
        // with a null pointer.
        const void* data = t.dataSize != 0 ? ReadBufferData(stream, t.dataSize, false) : nullptr;
        m_Device->UploadSparseTextureTile(t.texture, t.tileX, t.tileY, t.mipLevel, static_cast<const uint8_t*>(data), static_cast<int>(t.dataSize),
                                          t.rowPitch);
        ReadBufferDataComplete();
        break;
    }
    case kGfxCmd_SetTextureName:
    {
        const GfxCmd::TextureName name = ReadValue<GfxCmd::TextureName>(stream);
        uint32_t length = name.length;
        const char* text = ReadArray<char>(stream, length);
        m_Device->SetTextureName(name.texture, length ? text : "");
        break;
    }
    default:
        break;
    }
}

// Frames, immediate mode, read-back, statistics, fences, ownership, lists.
void GfxDeviceWorker::RunFrameCommand(uint32_t command, ThreadedStreamBuffer& stream)
{
    switch (command)
    {
    case kGfxCmd_BeginFrame:
        m_Device->BeginFrame();
        break;
    case kGfxCmd_EndFrame:
        m_Device->EndFrame();
        break;
    case kGfxCmd_PresentFrame:
    {
        const GfxCmd::PresentFrame present = ReadValue<GfxCmd::PresentFrame>(stream);
        // The channel assignment follows in the stream only when the lowest bit is set, so it may
        // be read only in this branch. The copy lives until the call returns.
        if (present.hasChannels & 1)
        {
            const ChannelAssigns channels = ReadValue<ChannelAssigns>(stream);
            m_Device->PresentFrame(&channels);
        }
        else
            m_Device->PresentFrame();
        // The event is raised on request only: a signal nobody waits for would stay in the
        // semaphore and end a later wait too early.
        if (present.signalPresent & 1)
            SignalEvent(kEventTypePresent);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        // Pairs with the acquire load in DidPresentFrame: a thread that sees this frame number
        // also sees what was done before it, the present call included.
        m_PresentedFrame.store(present.frame, std::memory_order_release);
        break;
    }
    case kGfxCmd_HandleInvalidState:
    {
        bool* result = ReadValue<bool*>(stream);
        const bool valid = m_Device->HandleInvalidState();
        // Written before the signal, because the caller reads it as soon as it wakes up.
        if (result)
            *result = valid;
        Signal();
        break;
    }
    case kGfxCmd_FinishRendering:
        // The signal below comes only when this call has returned, so a waiting caller knows that
        // the device has finished it.
        m_Device->FinishRendering();
        Signal();
        break;
    case kGfxCmd_InsertCPUFence:
        // Gives the space back before the fence is announced, so a client that waited for the
        // fence finds the room as well.
        stream.ReadReleaseData();
        // The counter has to go up before the semaphore is signalled. In the other order
        // WaitOnCPUFence could wake, still see the old value and go back to sleep with no further
        // signal to come.
        m_CPUFence.fetch_add(1, std::memory_order_acq_rel);
        m_CPUFenceSemaphore.Signal();
        break;
    case kGfxCmd_ImmediateVertex:
    case kGfxCmd_ImmediateNormal:
    case kGfxCmd_ImmediateTexCoordAll:
    {
        // Three commands share this layout of three floats, and the id selects the device call
        // they go to.
        const GfxCmd::Vector3& v = Read<GfxCmd::Vector3>(stream);
        if (command == kGfxCmd_ImmediateVertex)
            m_Device->ImmediateVertex(v.x, v.y, v.z);
        else if (command == kGfxCmd_ImmediateNormal)
            m_Device->ImmediateNormal(v.x, v.y, v.z);
        else
            m_Device->ImmediateTexCoordAll(v.x, v.y, v.z);
        break;
    }
    case kGfxCmd_ImmediateColor:
    {
        const ColorRGBAf& c = Read<ColorRGBAf>(stream);
        m_Device->ImmediateColor(c.r, c.g, c.b, c.a);
        break;
    }
    case kGfxCmd_ImmediateTexCoord:
    {
        const GfxCmd::TexCoord& t = Read<GfxCmd::TexCoord>(stream);
        m_Device->ImmediateTexCoord(t.unit, t.x, t.y, t.z);
        break;
    }
    case kGfxCmd_ImmediateBegin:
    {
        const GfxCmd::ImmediateBegin begin = ReadValue<GfxCmd::ImmediateBegin>(stream);
        if (begin.hasChannels)
        {
            // Present only if the header says so; without channels the device gets a null pointer
            // and no further operand is read.
            const ChannelAssigns channels = ReadValue<ChannelAssigns>(stream);
            m_Device->ImmediateBegin(begin.topology, &channels);
        }
        else
            m_Device->ImmediateBegin(begin.topology, nullptr);
        break;
    }
    case kGfxCmd_ImmediateEnd:
        m_Device->ImmediateEnd();
        break;
    case kGfxCmd_CaptureScreenshot:
    {
        const GfxCmd::CaptureScreenshot c = ReadValue<GfxCmd::CaptureScreenshot>(stream);
        const bool ok = m_Device->CaptureScreenshot(c.left, c.bottom, c.width, c.height, c.rgba32);
        if (c.result)
            *c.result = ok;
        stream.ReadReleaseData();
        Signal();
        break;
    }
    case kGfxCmd_ReadbackImage:
    {
        const GfxCmd::ReadbackImage r = ReadValue<GfxCmd::ReadbackImage>(stream);
        // The image is checked before it is dereferenced; without one the device is not called and
        // the caller is told false. The reply is still sent, since the caller waits in either
        // case.
        const bool ok = r.image && m_Device->ReadbackImage(*r.image, r.left, r.bottom, r.width, r.height, r.destX, r.destY);
        if (r.result)
            *r.result = ok;
        Signal();
        break;
    }
    case kGfxCmd_SetActiveContext:
        // Answered only after the switch, so the caller does not go on while the previous context
        // is still the active one.
        m_Device->SetActiveContext(ReadValue<void*>(stream));
        Signal();
        break;
    case kGfxCmd_ResetFrameStats:
        m_Device->ResetFrameStats();
        break;
    case kGfxCmd_BeginFrameStats:
        m_Device->GetFrameStats().BeginFrameStats();
        // Restarts the waiting time together with the frame, so that kGfxCmd_EndFrameStats
        // subtracts only the waits that fell inside this frame.
        stream.ResetReaderWaitTime();
        break;
    case kGfxCmd_EndFrameStats:
        // Time spent waiting for commands is not render time.
        m_Device->GetFrameStats().EndRenderFrameStats();
        // If 16 ms passed between begin and end and the reader spent 5 ms of them waiting, 11 ms
        // are left as render time. The subtraction needs the frame time that the call above has
        // just closed.
        m_Device->GetFrameStats().SubtractRenderFrameTime(stream.GetReaderWaitTime());
        break;
    case kGfxCmd_SaveDrawStats:
        m_Device->SaveDrawStats();
        break;
    case kGfxCmd_RestoreDrawStats:
        m_Device->RestoreDrawStats();
        break;
    case kGfxCmd_SynchronizeStats:
    {
        AutoLock lock(m_StatsMutex);
        // Texture usage is added up before the copy so that the published figures include it. The
        // lock is shared with GetLastFrameStats, which reads the copy from another thread.
        m_Device->GetFrameStats().AccumulateUsedTextureUsage();
        m_FrameStats.CopyAllDrawStats(m_Device->GetFrameStats());
        break;
    }
    case kGfxCmd_Quit:
        // Ends the loop in Run after this command. The signal wakes the caller while this thread
        // still has to finish RunCommand and release the device, so the worker must not be freed
        // on the strength of the reply alone; the destructor waits for the thread itself.
        m_Quit = true;
        Signal();
        break;
    case kGfxCmd_DisplayListCall:
    {
        ThreadedDisplayList* displayList = ReadValue<ThreadedDisplayList*>(stream);
        if (!displayList)
            break;
        // Gets the calling stream, not the list's own, and so has to run before the level is
        // pushed. It also runs before the depth check, so whatever it takes from the stream is
        // taken even if the call is then refused.
        displayList->Patch(stream);
        // The command's own reference to the list passes to the level here, which is why none is
        // added, in contrast to CallImmediate. The list's commands are not run yet; the next turn
        // of the loop picks them up.
        PushCallLevel(displayList);
        break;
    }
    case kGfxCmd_DisplayListEnd:
        PopCallLevel();
        break;
    case kGfxCmd_ReleaseThreadOwnership:
        // The caller gave the device back: the render thread takes it again.
        m_Device->AcquireThreadOwnership();
        SetRealGfxDeviceThreadOwnership();
        // Sent only when the device is owned here again, so the caller cannot queue further work
        // on the assumption of a handover that is still going on.
        Signal();
        break;
    case kGfxCmd_AcquireThreadOwnership:
        // The caller borrows the device: the render thread lets go of it.
        m_Device->ReleaseThreadOwnership();
        // The caller may take the device only after this signal. Until it is given back, device
        // commands in the stream would run on a thread that does not own the device.
        Signal();
        break;
    case kGfxCmd_InsertCustomMarker:
        m_Device->InsertCustomMarker(ReadValue<int32_t>(stream));
        break;
    case kGfxCmd_InsertCustomMarkerCallback:
    {
        // The function pointer comes first and its argument second; both go to the device, and the
        // callback is not called here.
        void (*callback)(int) = ReadValue<void (*)(int)>(stream);
        m_Device->InsertCustomMarkerCallback(callback, ReadValue<int32_t>(stream));
        break;
    }
    case kGfxCmd_SetStereoTarget:
        m_Device->SetStereoTarget(ReadValue<StereoscopicEye>(stream));
        break;
    case kGfxCmd_BeginFrameVR:
        m_Device->BeginFrameVR(static_cast<int>(ReadValue<uint32_t>(stream)));
        break;
    case kGfxCmd_EndFrameVR:
        m_Device->EndFrameVR(static_cast<int>(ReadValue<uint32_t>(stream)));
        break;
    case kGfxCmd_EndEyeVR:
        m_Device->EndEyeVR(static_cast<int>(ReadValue<uint32_t>(stream)));
        break;
    case kGfxCmd_SetDisplayTarget:
        m_Device->SetDisplayTarget(ReadValue<uint32_t>(stream));
        break;
    default:
        break;
    }
}

namespace
{
    // The end of a begin-write / end-write pair: the client's bytes go into the
    // real buffer when the range lies inside it. Each bound is compared on its
    // own and the sum in 64 bits, so an offset near the top of the 32-bit range
    // cannot wrap past the check.
    template<class Real>
    bool WriteRangeFits(const Real* buffer, uint32_t offset, uint32_t size)
    {
        // The buffer must not be null; both callers test that first. With a size of 100, offset 60
        // and size 40 fit exactly, while offset 60 and size 41 add up to 101 and are refused.
        const uint64_t bufferSize = buffer->GetBufferSize();
        return offset <= bufferSize && size <= bufferSize && uint64_t(offset) + size <= bufferSize;
    }
}

// Vertex and index buffers, and the names of buffers and programs.
void GfxDeviceWorker::RunBufferCommand(uint32_t command, ThreadedStreamBuffer& stream)
{
    switch (command)
    {
    case kGfxCmd_CreateIndexBuffer:
    {
        ThreadedIndexBuffer* record = ReadValue<ThreadedIndexBuffer*>(stream);
        // The client already holds the record, so no reply is needed. Commands that use the buffer
        // come later in the stream and find the real pointer set.
        if (record)
            record->realBuffer = m_Device->CreateIndexBuffer();
        break;
    }
    case kGfxCmd_CreateVertexBuffer:
    {
        ThreadedVertexBuffer* record = ReadValue<ThreadedVertexBuffer*>(stream);
        if (record)
            record->realBuffer = m_Device->CreateVertexBuffer();
        break;
    }
    case kGfxCmd_UpdateIndexBuffer:
    {
        const GfxCmd::UpdateBuffer<ThreadedIndexBuffer> u = ReadValue<GfxCmd::UpdateBuffer<ThreadedIndexBuffer> >(stream);
        // Without data no block follows in the stream and the device gets the size with a null
        // pointer. Reading a block anyway would swallow the commands behind it.
        const void* data = u.hasData ? ReadBufferData(stream, u.size, (u.flags & kDataByPointer) != 0) : nullptr;
        m_Device->UpdateIndexBuffer(RealOf(u.buffer), u.mode, u.label, u.size, data, u.flags);
        break;
    }
    case kGfxCmd_UpdateVertexBuffer:
    {
        const GfxCmd::UpdateBuffer<ThreadedVertexBuffer> u = ReadValue<GfxCmd::UpdateBuffer<ThreadedVertexBuffer> >(stream);
        const void* data = u.hasData ? ReadBufferData(stream, u.size, (u.flags & kDataByPointer) != 0) : nullptr;
        m_Device->UpdateVertexBuffer(RealOf(u.buffer), u.mode, u.label, u.size, data, u.flags);
        break;
    }
    case kGfxCmd_EndWriteIndices:
    {
        const GfxCmd::EndWriteBuffer<ThreadedIndexBuffer> e = ReadValue<GfxCmd::EndWriteBuffer<ThreadedIndexBuffer> >(stream);
        // The bytes are taken from the stream before anything is checked, so each early exit below
        // leaves the stream at the next command.
        const void* data = ReadBufferData(stream, e.size, false);
        IndexBuffer* real = RealOf(e.buffer);
        if (!real || !data)
            break;
        if (!WriteRangeFits(real, e.offset, e.size))
        {
            ErrorString("Illegal offset/size in BeginWriteIndices()");
            break;
        }
        // The device's write call is closed only if it gave out memory; when it returns null the
        // bytes are dropped and no end call is made.
        if (void* destination = m_Device->BeginWriteIndices(real, e.offset, e.size))
        {
            memcpy(destination, data, e.size);
            m_Device->EndWriteIndices(real, e.size);
        }
        break;
    }
    case kGfxCmd_EndWriteVertices:
    {
        const GfxCmd::EndWriteBuffer<ThreadedVertexBuffer> e = ReadValue<GfxCmd::EndWriteBuffer<ThreadedVertexBuffer> >(stream);
        // Same order as for indices: the block is consumed first and judged afterwards.
        const void* data = ReadBufferData(stream, e.size, false);
        VertexBuffer* real = RealOf(e.buffer);
        if (!real || !data)
            break;
        // Tested before the device is asked for memory, because the copy below writes e.size bytes
        // without a check of its own.
        if (!WriteRangeFits(real, e.offset, e.size))
        {
            ErrorString("Illegal offset/size in BeginWriteVertices()");
            break;
        }
        if (void* destination = m_Device->BeginWriteVertices(real, e.offset, e.size))
        {
            memcpy(destination, data, e.size);
            m_Device->EndWriteVertices(real, e.size);
        }
        break;
    }
    case kGfxCmd_DeleteIndexBuffer:
    {
        ThreadedIndexBuffer* record = ReadValue<ThreadedIndexBuffer*>(stream);
        if (record && record->realBuffer)
            m_Device->DeleteIndexBuffer(record->realBuffer);
        // Goes after the real buffer, whose pointer is stored in the record. Deleting it on this
        // thread ensures that earlier commands naming the record have already run.
        VezodDelete(record, kMemGfxThread);
        break;
    }
    case kGfxCmd_DeleteVertexBuffer:
    {
        ThreadedVertexBuffer* record = ReadValue<ThreadedVertexBuffer*>(stream);
        if (record && record->realBuffer)
            m_Device->DeleteVertexBuffer(record->realBuffer);
        VezodDelete(record, kMemGfxThread);
        break;
    }
    case kGfxCmd_SetVertexBufferName:
    case kGfxCmd_SetIndexBufferName:
    case kGfxCmd_SetGpuProgramName:
    {
        // The three naming commands share one layout with an untyped object pointer, and only the
        // command id tells what it really is.
        const GfxCmd::ObjectName<void> name = ReadValue<GfxCmd::ObjectName<void> >(stream);
        uint32_t length = name.length;
        const char* text = ReadArray<char>(stream, length);
        if (!length)
            text = "";
        // Buffers are named through their client record and need the lookup. A program needs none,
        // as kGfxCmd_CreateGpuProgram gave the client the real pointer itself.
        if (command == kGfxCmd_SetVertexBufferName)
            m_Device->SetVertexBufferName(RealOf(static_cast<ThreadedVertexBuffer*>(name.object)), text);
        else if (command == kGfxCmd_SetIndexBufferName)
            m_Device->SetIndexBufferName(RealOf(static_cast<ThreadedIndexBuffer*>(name.object)), text);
        else
            m_Device->SetGpuProgramName(static_cast<GpuProgram*>(name.object), text);
        break;
    }
    default:
        break;
    }
}

// Compute buffers, programs, constant buffers and resources.
void GfxDeviceWorker::RunComputeCommand(uint32_t command, ThreadedStreamBuffer& stream)
{
    switch (command)
    {
    case kGfxCmd_SetComputeBufferData:
    {
        const ComputeBufferID buffer = ReadValue<ComputeBufferID>(stream);
        const uint32_t size = ReadValue<uint32_t>(stream);
        // Compute data goes through scratch memory in chunks whatever its size, without the
        // in-place path of ReadBufferData. The bytes are consumed even if no memory could be had.
        GrowScratch(size);
        stream.ReadStreamingData(m_ScratchBuffer, size, 4, kStreamChunkSize);
        // Without scratch memory the size passed is 0, so the device is not told of bytes that are
        // not there.
        m_Device->SetComputeBufferData(buffer, m_ScratchBuffer, m_ScratchBuffer ? size : 0);
        break;
    }
    case kGfxCmd_GetComputeBufferData:
    {
        const ComputeBufferID buffer = ReadValue<ComputeBufferID>(stream);
        const uint32_t size = ReadValue<uint32_t>(stream);
        void* destination = ReadValue<void*>(stream);
        // Writes straight into the caller's memory, which is why the caller has to stay waiting
        // until the signal below.
        m_Device->GetComputeBufferData(buffer, destination, size);
        stream.ReadReleaseData();
        Signal();
        break;
    }
    case kGfxCmd_CopyComputeBufferCount:
    {
        const ComputeBufferID source = ReadValue<ComputeBufferID>(stream);
        const ComputeBufferID destination = ReadValue<ComputeBufferID>(stream);
        m_Device->CopyComputeBufferCount(source, destination, ReadValue<uint32_t>(stream));
        break;
    }
    case kGfxCmd_SetRandomWriteTargetTexture:
    {
        const int32_t index = ReadValue<int32_t>(stream);
        m_Device->SetRandomWriteTargetTexture(index, ReadValue<TextureID>(stream));
        break;
    }
    case kGfxCmd_SetRandomWriteTargetBuffer:
    {
        const int32_t index = ReadValue<int32_t>(stream);
        m_Device->SetRandomWriteTargetBuffer(index, ReadValue<ComputeBufferID>(stream));
        break;
    }
    case kGfxCmd_ClearRandomWriteTargets:
        m_Device->ClearRandomWriteTargets();
        break;
    case kGfxCmd_CreateComputeProgram:
    {
        ClientComputeProgram* cell = ReadValue<ClientComputeProgram*>(stream);
        const uint32_t size = ReadValue<uint32_t>(stream);
        GrowScratch(size);
        stream.ReadStreamingData(m_ScratchBuffer, size, 4, kStreamChunkSize);
        // The device is asked even when the code could not be held in memory, then with a null
        // pointer and size 0; what it returns is stored in the cell like any other result.
        const ComputeProgramHandle program = m_Device->CreateComputeProgram(m_ScratchBuffer, m_ScratchBuffer ? size : 0);
        if (cell)
            cell->realProgram = program.object;
        break;
    }
    case kGfxCmd_DestroyComputeProgram:
    {
        ClientComputeProgram* cell = ReadValue<ClientComputeProgram*>(stream);
        if (!cell)
            break;
        // The real program is taken out of the cell before the cell is deleted. The client must
        // not use the cell once this command is queued.
        ComputeProgramHandle program(cell->realProgram);
        m_Device->DestroyComputeProgram(program);
        VezodDelete(cell, kMemGfxThread);
        break;
    }
    case kGfxCmd_CreateComputeConstantBuffers:
    {
        const uint32_t count = ReadValue<uint32_t>(stream);
        ClientConstantBuffer* records[kMaxConstantBuffersPerCommand] = {};
        if (!ReadConstantBufferRecords(stream, count, records))
            break;
        uint32_t sizes[kMaxConstantBuffersPerCommand] = {};
        ConstantBufferHandle handles[kMaxConstantBuffersPerCommand];
        // A missing record asks for size 0 and its handle is dropped in the loop below. Keeping
        // the slot leaves sizes, handles and records matched by index.
        for (uint32_t i = 0; i < count; ++i)
            sizes[i] = records[i] ? records[i]->size : 0;
        m_Device->CreateComputeConstantBuffers(count, sizes, handles);
        for (uint32_t i = 0; i < count; ++i)
            if (records[i])
                records[i]->realBuffer = handles[i].object;
        break;
    }
    case kGfxCmd_DestroyComputeConstantBuffers:
    {
        const uint32_t count = ReadValue<uint32_t>(stream);
        ClientConstantBuffer* records[kMaxConstantBuffersPerCommand] = {};
        if (!ReadConstantBufferRecords(stream, count, records))
            break;
        ConstantBufferHandle handles[kMaxConstantBuffersPerCommand];
        for (uint32_t i = 0; i < count; ++i)
        {
            // A skipped slot keeps its default handle, so the count passed to the device still
            // fits the positions in the array.
            if (!records[i])
                continue;
            // The real pointer is copied out first, which is what allows the record to be deleted
            // before the device destroys the buffers in one call.
            handles[i] = ConstantBufferHandle(records[i]->realBuffer);
            VezodDelete(records[i], kMemGfxThread);
        }
        m_Device->DestroyComputeConstantBuffers(count, handles);
        break;
    }
    case kGfxCmd_CreateComputeBuffer:
    {
        const ComputeBufferID buffer = ReadValue<ComputeBufferID>(stream);
        const uint32_t count = ReadValue<uint32_t>(stream);
        const uint32_t stride = ReadValue<uint32_t>(stream);
        m_Device->CreateComputeBuffer(buffer, count, stride, ReadValue<uint32_t>(stream));
        break;
    }
    case kGfxCmd_DestroyComputeBuffer:
        m_Device->DestroyComputeBuffer(ReadValue<ComputeBufferID>(stream));
        break;
    case kGfxCmd_UpdateComputeConstantBuffers:
    {
        const uint32_t count = ReadValue<uint32_t>(stream);
        const uint32_t dirtyMask = ReadValue<uint32_t>(stream);
        ConstantBufferHandle handles[kMaxConstantBuffersPerCommand];
        uint32_t sizes[kMaxConstantBuffersPerCommand] = {};
        uint32_t offsets[kMaxConstantBuffersPerCommand] = {};
        int bindings[kMaxConstantBuffersPerCommand] = {};
        for (uint32_t i = 0; i < count; ++i)
        {
            // For each buffer the stream holds four values in a row: record, size, offset and
            // binding. That is why the helper for plain record lists cannot be used here.
            const ClientConstantBuffer* record = ReadValue<const ClientConstantBuffer*>(stream);
            const uint32_t size = ReadValue<uint32_t>(stream);
            const uint32_t offset = ReadValue<uint32_t>(stream);
            const int32_t binding = ReadValue<int32_t>(stream);
            // Surplus entries have been read by now and are simply not stored. With a count of 18,
            // the last two pass through this branch and the arrays stay at sixteen.
            if (i >= kMaxConstantBuffersPerCommand)
                continue;
            handles[i] = ConstantBufferHandle(record ? record->realBuffer : nullptr);
            sizes[i] = size;
            offsets[i] = offset;
            bindings[i] = binding;
        }
        const uint32_t totalSize = ReadValue<uint32_t>(stream);
        // The contents of the buffers come as one block after the list; sizes and offsets go to
        // the device along with it.
        GrowScratch(totalSize);
        stream.ReadStreamingData(m_ScratchBuffer, totalSize, 4, kStreamChunkSize);
        // Tested only here because the data block had to be consumed first. Leaving earlier would
        // make the next command start inside that block.
        if (count > kMaxConstantBuffersPerCommand)
        {
            ErrorString(Format("Compute constant-buffer command names %u buffers; at most %u are allowed", count, kMaxConstantBuffersPerCommand).c_str());
            break;
        }
        m_Device->UpdateComputeConstantBuffers(count, handles, dirtyMask, m_ScratchBuffer ? totalSize : 0, m_ScratchBuffer, sizes, offsets, bindings);
        break;
    }
    case kGfxCmd_SetComputeProgram:
    {
        const ClientComputeProgram* cell = ReadValue<const ClientComputeProgram*>(stream);
        // No cell gives a handle around null, and the device is still called with it.
        m_Device->SetComputeProgram(ComputeProgramHandle(cell ? cell->realProgram : nullptr));
        break;
    }
    case kGfxCmd_DispatchComputeProgram:
    {
        const ClientComputeProgram* cell = ReadValue<const ClientComputeProgram*>(stream);
        // Read into locals one after the other, since reading them inside the call would leave
        // their order open.
        const uint32_t x = ReadValue<uint32_t>(stream);
        const uint32_t y = ReadValue<uint32_t>(stream);
        const uint32_t z = ReadValue<uint32_t>(stream);
        m_Device->DispatchComputeProgram(ComputeProgramHandle(cell ? cell->realProgram : nullptr), x, y, z);
        break;
    }
    case kGfxCmd_UpdateComputeResources:
    {
        // Every value is an item of its own; the counts come first of each group.
        ComputeResources& r = m_ComputeResources;
        // The member is reused from one command to the next. It has to be emptied first, because
        // the loops only append and old entries would otherwise stand in front of the new ones.
        r.Clear();
        // Groups come as textures, samplers, buffers and targets. Two textures, for example, take
        // seven items: the count and then an id, a dimension and a binding for each. Entry i of
        // each texture array belongs to the same texture, so every turn of the loop must add to
        // all three.
        const uint32_t textureCount = ReadValue<uint32_t>(stream);
        for (uint32_t i = 0; i < textureCount; ++i)
        {
            r.textures.push_back(ReadValue<TextureID>(stream));
            r.textureDimensions.push_back(ReadValue<TextureDimension>(stream));
            r.textureBindings.push_back(ReadValue<int32_t>(stream));
        }
        const uint32_t samplerCount = ReadValue<uint32_t>(stream);
        for (uint32_t i = 0; i < samplerCount; ++i)
            r.samplers.push_back(ReadValue<uint32_t>(stream));
        const uint32_t bufferCount = ReadValue<uint32_t>(stream);
        for (uint32_t i = 0; i < bufferCount; ++i)
        {
            r.buffers.push_back(ReadValue<ComputeBufferID>(stream));
            r.bufferBindings.push_back(ReadValue<int32_t>(stream));
            r.bufferCounterBindings.push_back(ReadValue<int32_t>(stream));
        }
        const uint32_t targetCount = ReadValue<uint32_t>(stream);
        // Each target is sent with both a buffer id and a texture id, so all five values are read
        // for it whichever of the two it uses.
        for (uint32_t i = 0; i < targetCount; ++i)
        {
            r.targetBuffers.push_back(ReadValue<ComputeBufferID>(stream));
            r.targetTextures.push_back(ReadValue<TextureID>(stream));
            r.targetDimensions.push_back(ReadValue<TextureDimension>(stream));
            r.targetBindings.push_back(ReadValue<uint32_t>(stream));
            r.targetCounterBindings.push_back(ReadValue<int32_t>(stream));
        }
        // The pointers are taken only now, when nothing more is appended, because an append may
        // move an array's storage. They hold until the member is cleared or grows again with the
        // next command of this kind.
        m_Device->UpdateComputeResources(textureCount, r.textures.data(), r.textureDimensions.data(), r.textureBindings.data(), samplerCount,
                                         r.samplers.data(), bufferCount, r.buffers.data(), r.bufferBindings.data(), r.bufferCounterBindings.data(),
                                         targetCount, r.targetBuffers.data(), r.targetTextures.data(), r.targetDimensions.data(),
                                         r.targetBindings.data(), r.targetCounterBindings.data());
        break;
    }
    default:
        break;
    }
}
