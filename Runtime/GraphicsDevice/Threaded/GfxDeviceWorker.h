// The reading end of the threaded graphics device.
//
// The recording client writes every device call as a command into a
// ThreadedStreamBuffer; the worker owns the real device, reads the commands in
// order and performs them on it, replacing the client's records by the real
// objects stored in them. With threading the worker runs the render thread and
// from then on only that thread calls the real device, except while the main
// thread has borrowed it (the ownership commands). Without a thread the client
// calls the real device itself and the worker only replays display lists on the
// calling thread.
//
// Besides replaying, the worker answers the client's synchronous requests (the
// reply semaphore), counts CPU fences, signals presents, keeps a snapshot of the
// render side's statistics and holds a stack of display-list levels.
//
// Threads: the command stream is single-writer single-reader; the worker's
// counters are written by the render thread and read by waiting threads after
// each wake-up; the statistics snapshot is guarded by its lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/PlatformSemaphore.h"
#include "Runtime/Core/Threads/PlatformThread.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/GraphicsDevice/Stats/GfxDeviceStats.h"

class GfxDevice;
class GfxThreadableDevice;
class Thread;
class ThreadedDisplayList;
class ThreadedStreamBuffer;

class GfxDeviceWorker
{
public:
    enum EventType
    {
        kEventTypePresent = 0,
        kEventTypeCount = 1
    };

    // The client's call depth.
    static constexpr int kDefaultMaxCallDepth = 4;
    // The render thread's name; the system sees it shortened to 15 characters.
    static const char* const kThreadName;

    GfxDeviceWorker(int maxCallDepth, ThreadedStreamBuffer* commandStream);
    // Joins the render thread (after the quit command) and destroys the real device.
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    // Creates the real device and, when threaded, the render thread; null (and
    // nothing started) when the device cannot be created.
    GfxDevice* Startup(GfxDeviceRenderer renderer, bool threaded, bool forceSoftwareRenderer);

    // The render thread's loop: commands until the quit command.
    virtual void Run();
    // Reads and performs one command.
    void RunCommand(ThreadedStreamBuffer& stream);
    // Identifiers without a case: logs "Gfx command not handled" and reads nothing.
    virtual void RunCommandExt(int lastCommand, int command, ThreadedStreamBuffer& stream);

    // A data block of the given size: its address in the caller's memory, in the
    // stream, or in the worker's scratch buffer when it was streamed.
    const void* ReadBufferData(ThreadedStreamBuffer& stream, uint32_t size, bool byPointer);
    // Gives the scratch buffer's storage back.
    void ReadBufferDataComplete();

    void WaitForSignal();
    void Signal();
    void WaitForEvent(EventType type);
    void SignalEvent(EventType type);
    // Blocks until the worker has passed the fence (32-bit counters that may wrap).
    void WaitOnCPUFence(uint32_t fence);
    bool DidPresentFrame(uint32_t frame) const;
    void GetLastFrameStats(GfxDeviceStats& stats);
    // Replays a display list on the calling thread (no render thread).
    void CallImmediate(ThreadedDisplayList* displayList);

    virtual int GetDeviceWorkerProcessor() const { return -1; }
    virtual ThreadPriority GetDeviceWorkerPriority() const { return kNormalPriority; }

    GfxThreadableDevice* GetRealDevice() const { return m_Device; }
    bool IsThreaded() const { return m_WorkerThread != nullptr; }
    int GetCallDepth() const { return m_CallDepth; }
    uint32_t GetPassedCPUFence() const { return m_CPUFence.load(std::memory_order_acquire); }
    // Sets the fence count the worker has passed; only while no command is in
    // flight (tests use it to bring the counters near their wrap).
    void SetPassedCPUFence(uint32_t fence) { m_CPUFence.store(fence, std::memory_order_release); }

private:
    static void* RunGfxDeviceWorker(void* worker);

    bool PushCallLevel(ThreadedDisplayList* displayList);
    void PopCallLevel();
    void GrowScratch(uint32_t size);
    void ReleaseIfHoldingTooMuch(ThreadedStreamBuffer& stream);

    // Families of commands, each reading its arguments and calling the real device.
    void RunStateCommand(uint32_t command, ThreadedStreamBuffer& stream);
    void RunGeometryCommand(uint32_t command, ThreadedStreamBuffer& stream);
    void RunSurfaceCommand(uint32_t command, ThreadedStreamBuffer& stream);
    void RunTextureCommand(uint32_t command, ThreadedStreamBuffer& stream);
    void RunFrameCommand(uint32_t command, ThreadedStreamBuffer& stream);
    void RunBufferCommand(uint32_t command, ThreadedStreamBuffer& stream);
    void RunComputeCommand(uint32_t command, ThreadedStreamBuffer& stream);

    // The arguments of a resource update, gathered from their separate items.
    struct ComputeResources
    {
        dynamic_array<TextureID> textures{kMemGfxThread};
        dynamic_array<TextureDimension> textureDimensions{kMemGfxThread};
        dynamic_array<int> textureBindings{kMemGfxThread};
        dynamic_array<uint32_t> samplers{kMemGfxThread};
        dynamic_array<ComputeBufferID> buffers{kMemGfxThread};
        dynamic_array<int> bufferBindings{kMemGfxThread};
        dynamic_array<int> bufferCounterBindings{kMemGfxThread};
        dynamic_array<ComputeBufferID> targetBuffers{kMemGfxThread};
        dynamic_array<TextureID> targetTextures{kMemGfxThread};
        dynamic_array<TextureDimension> targetDimensions{kMemGfxThread};
        dynamic_array<uint32_t> targetBindings{kMemGfxThread};
        dynamic_array<int> targetCounterBindings{kMemGfxThread};

        void Clear()
        {
            textures.clear(), textureDimensions.clear(), textureBindings.clear(), samplers.clear();
            buffers.clear(), bufferBindings.clear(), bufferCounterBindings.clear();
            targetBuffers.clear(), targetTextures.clear(), targetDimensions.clear(), targetBindings.clear(), targetCounterBindings.clear();
        }
    };

    uint8_t* m_ScratchBuffer;
    uint32_t m_ScratchSize;
    PlatformSemaphore m_EventSemaphores[kEventTypeCount];
    PlatformSemaphore m_CPUFenceSemaphore;
    PlatformSemaphore m_ReplySemaphore;
    Mutex m_StatsMutex;
    GfxDeviceStats m_FrameStats;
    GfxThreadableDevice* m_Device;
    Thread* m_WorkerThread;
    ThreadedStreamBuffer* m_CurrentStream;
    ThreadedStreamBuffer* m_MainStream;
    ThreadedStreamBuffer** m_CallStreams;
    ThreadedDisplayList** m_CallStack;
    int m_CallDepth;
    int m_MaxCallDepth;
    std::atomic<uint32_t> m_CPUFence;
    std::atomic<uint32_t> m_PresentedFrame;
    bool m_Quit;
    uint32_t m_LastCommand;   // the identifier read before the current one
    // The real vertex buffers of a draw's streams.
    dynamic_array<VertexStreamSource> m_StreamScratch{kMemGfxThread};
    ComputeResources m_ComputeResources;
    // Copies of a material property block's records and values.
    dynamic_array<MaterialPropertyBlock::Property> m_PropertyScratch{kMemGfxThread};
    dynamic_array<float> m_ValueScratch{kMemGfxThread};
};

GfxDeviceWorker* CreateGfxDeviceWorker(int maxCallDepth, ThreadedStreamBuffer* commandStream);
