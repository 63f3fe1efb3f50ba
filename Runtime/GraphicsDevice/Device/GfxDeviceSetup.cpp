/*
 * Keeps the process-wide device pointers, the real device's owning thread and the threading mode
 * in separate atomics. Accesses are relaxed, so storing a pointer here does not publish the
 * device's contents to another thread; that ordering has to come from the callers.
 */
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"

#include <atomic>
#include <pthread.h>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"

namespace
{
    std::atomic<GfxDevice*> gfxDevice{nullptr};
    std::atomic<GfxDevice*> realGfxDevice{nullptr};
    std::atomic<pthread_t> realGfxDeviceThreadId{pthread_t()};
    std::atomic<GfxThreadingMode> gfxThreadingMode{kGfxThreadingModeDirect};

    const char* const kGfxDeviceTypeNames[kGfxRendererCount] = {
        "OpenGL", "Direct3D 9", "Direct3D 11", "PS3", "Null", "", "Xbox 360", "", "OpenGL ES 2", "", "",
        "OpenGL ES 3", "PS Vita", "PS4", "Xbox One", "PSM", "Metal", "OpenGL Core", "Direct3D 12", "Nintendo 3DS", "Wii U"};

    // Bit n set: renderer n can run behind the render thread.
    constexpr uint32_t kThreadableGfxDeviceMask = 0x147047;
}

GfxDevice* GetGfxDevice()
{
    return gfxDevice.load(std::memory_order_relaxed);
}

GfxDevice* GetUncheckedGfxDevice()
{
    return gfxDevice.load(std::memory_order_relaxed);
}

bool IsGfxDevice()
{
    return gfxDevice.load(std::memory_order_relaxed) != nullptr;
}

void SetGfxDevice(GfxDevice* device)
{
    gfxDevice.store(device, std::memory_order_relaxed);
}

GfxDevice* GetRealGfxDevice()
{
    GfxDevice* real = realGfxDevice.load(std::memory_order_relaxed);
    // Without a separately registered real device, the main-thread device stands in for it.
    return real ? real : gfxDevice.load(std::memory_order_relaxed);
}

GfxDevice* GetUncheckedRealGfxDevice()
{
    return GetRealGfxDevice();
}

void SetRealGfxDevice(GfxDevice* device)
{
    // Registering also claims ownership for the calling thread, so call this on the thread that
    // will drive the device.
    realGfxDevice.store(device, std::memory_order_relaxed);
    SetRealGfxDeviceThreadOwnership();
}

void SetRealGfxDeviceThreadOwnership()
{
    realGfxDeviceThreadId.store(pthread_self(), std::memory_order_relaxed);
}

bool IsRealGfxDeviceThreadOwner()
{
    // With no separate real device, every thread counts as owner and the stored id is ignored.
    if (!realGfxDevice.load(std::memory_order_relaxed))
        return true;
    return pthread_equal(realGfxDeviceThreadId.load(std::memory_order_relaxed), pthread_self()) != 0;
}

void DestroyRealGfxDevice()
{
    // The slot is emptied before deletion, so lookups during destruction no longer find this
    // device.
    GfxDevice* device = realGfxDevice.exchange(nullptr, std::memory_order_relaxed);
    VezodDelete(device, kMemGfxDevice);
}

void SetGfxThreadingMode(GfxThreadingMode mode)
{
    gfxThreadingMode.store(mode, std::memory_order_relaxed);
}

GfxThreadingMode GetGfxThreadingMode()
{
    return gfxThreadingMode.load(std::memory_order_relaxed);
}

const char* GetGfxDeviceTypeName(GfxDeviceRenderer renderer)
{
    // Negative values wrap to large ones, so -1 fails the range check below.
    const uint32_t index = static_cast<uint32_t>(renderer);
    return index < kGfxRendererCount ? kGfxDeviceTypeNames[index] : "Unknown device type";
}

bool IsThreadableGfxDevice(GfxDeviceRenderer renderer)
{
    const uint32_t index = static_cast<uint32_t>(renderer);
    // The range check also keeps the shift below 32. Renderer 18 tests 0x40000, which is set; 17
    // tests 0x20000, which is not.
    return index < kGfxRendererCount && (kThreadableGfxDeviceMask & (1u << index)) != 0;
}
