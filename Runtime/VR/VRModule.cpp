/*
 * Owns the single VR device and connects it to the player loop, the engine callbacks and the
 * graphics device. InitializeVRModule only registers hooks; the device is created just before
 * engine graphics starts and gets its graphics resources once graphics is up. Later changes of
 * device type are recorded as a request and carried out by VREarlyUpdate. The hooks all reach the
 * device through s_Device, which RegisterDevice keeps in step with the engine's IVRDevice slot.
 */
#include "Runtime/VR/VRModule.h"

#include <cstdint>

#include "Runtime/VR/Generated/ExportVRBindings.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Engine/Loop/PlayerState.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceServices.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/VR/VRDevice.h"


namespace
{
// Set by RequestRecreateVRDevice and cleared by VREarlyUpdate once the new device is running;
// s_RequestedDevice has meaning only while this is true.
bool s_RecreateRequested = false;
VRDeviceType s_RequestedDevice = kVRDeviceNone;
// The registered device as the module's class; the module owns it.
VRDevice* s_Device = nullptr;

void VRBeginFrame()
{
    if (s_Device != nullptr)
        s_Device->BeginFrame();
}

void VRUpdate()
{
    if (s_Device != nullptr)
        s_Device->Update();
}

void VREndFrame()
{
    if (s_Device != nullptr)
        s_Device->EndFrame();
}

void CreateDeviceBeforeGraphics()
{
    CreateVRModule(VRDevice::DetermineWhichVRDeviceIsRequested());
}

void InitializeGfxResourcesAfterGraphics()
{
    if (s_Device != nullptr)
        s_Device->InitializeGfxResources();
}

void CleanupGfxResourcesAtQuit()
{
    if (s_Device != nullptr)
        s_Device->CleanupGfxResources();
}

void RegisterDevice(VRDevice* device)
{
    s_Device = device;
    SetIVRDevice(device);
}

// The label must match the one the device was allocated with, as in CreateNullVRDevice.
void DestroyDevice(VRDevice* device)
{
    VezodDelete(device, kMemVR);
}

// The graphics device's VR calls, on the thread that owns the real device.
class GfxDeviceVR : public IGfxDeviceVR
{
public:
    void BeginFrame(int value) override
    {
        if (s_Device != nullptr)
            s_Device->BeginFrameGfxThread(static_cast<unsigned int>(value));
    }

    void EndFrame(int value) override
    {
        if (s_Device != nullptr)
            s_Device->EndFrameGfxThread(static_cast<unsigned int>(value));
    }

    void EndEye(int value) override
    {
        if (s_Device != nullptr)
            s_Device->EndEyeGfxThread(value);
    }

    bool DisableBackBufferMSAA() override { return s_Device != nullptr && s_Device->GetDisableBackBufferMSAA(); }

    bool CreateEyeTexture(unsigned glTexture, RenderSurfaceBase* surface) override
    {
        // The GL texture name is an integer, widened to pointer size first so that it can travel
        // through the device's void* native texture parameter.
        return s_Device != nullptr && s_Device->CreateEyeTexture(reinterpret_cast<void*>(static_cast<uintptr_t>(glTexture)), surface, nullptr, nullptr);
    }

    void ReleaseEyeTexture(RenderSurfaceBase* surface) override
    {
        // No native texture is passed here, so the device has only the surface to tell which eye
        // texture is meant.
        if (s_Device != nullptr)
            s_Device->ReleaseEyeTexture(nullptr, surface);
    }
};
GfxDeviceVR s_GfxDeviceVR;

// Uninstalling clears the slot only while it still holds this object, so services installed by
// someone else stay in place.
void InstallGfxDeviceVR(bool install)
{
    if (install)
        SetGfxDeviceVR(&s_GfxDeviceVR);
    else if (GetGfxDeviceVR() == &s_GfxDeviceVR)
        SetGfxDeviceVR(nullptr);
}

}  // namespace

VRDevice* GetVRDevice()
{
    // Only the module registers devices; anything else in the slot is not ours.
    return GetIVRDevice() == s_Device ? s_Device : nullptr;
}

VRDevice* CreateNullVRDevice()
{
    return VEZOD_NEW(VRDeviceNull, kMemVR)();
}

// Leaves no device registered and may be called again without effect. The order matters: loop
// hooks go first so that no new frame work starts, then the render thread is drained, and only
// then is the device destroyed.
void CleanupVRModule()
{
    if (s_Device == nullptr)
    {
        SetIVRDevice(nullptr);
        return;
    }
    gPlayerLoopCallbacks.VRBeginFrame = nullptr;
    gPlayerLoopCallbacks.VRUpdate = nullptr;
    gPlayerLoopCallbacks.VREndFrame = nullptr;
    // The render thread may still hold commands that reach the device.
    if (IsGfxDevice())
    {
        GfxDevice* device = GetUncheckedGfxDevice();
        // The fence is queued behind the commands already issued, so waiting on it means the
        // render thread has finished with them.
        device->WaitOnCPUFence(device->InsertCPUFence());
    }
    // Still registered while it goes: its eye textures' surfaces reach it
    // through the graphics device's services as they are destroyed.
    DestroyDevice(s_Device);
    RegisterDevice(nullptr);
}

// Ends with a device registered in every case: a null device stands in when another type is asked
// for, or when creation or Initialize fails. Callers such as VREarlyUpdate rely on this and use
// s_Device without a check.
void CreateVRModule(VRDeviceType type)
{
    CleanupVRModule();
    if (type == kVRDeviceOculus)
    {
        const std::string name = VRDevice::GetDeviceName(type);
        if (VRDevice* device = CreateOculusVRDevice())
        {
            // The device is not registered until Initialize succeeds, so graphics-thread calls
            // arriving through GfxDeviceVR during it find s_Device null and do nothing.
            if (device->Initialize())
            {
                printf_console("[VRDevice] Successfully created device %s.\n", name.c_str());
                gPlayerLoopCallbacks.VRBeginFrame = &VRBeginFrame;
                gPlayerLoopCallbacks.VRUpdate = &VRUpdate;
                gPlayerLoopCallbacks.VREndFrame = &VREndFrame;
                RegisterDevice(device);
                return;
            }
            printf_console("[VRDevice] Initialization of device %s failed.\n", name.c_str());
            DestroyDevice(device);
        }
    }
    RegisterDevice(CreateNullVRDevice());
}

// Only records the wish, so the current device stays valid for the caller, as VRLoadScene needs. A
// later request replaces an earlier one that has not been served.
void RequestRecreateVRDevice(VRDeviceType type)
{
    s_RecreateRequested = true;
    s_RequestedDevice = type;
}

bool IsVRDeviceRecreateRequested()
{
    return s_RecreateRequested;
}

void VREarlyUpdate()
{
    // While the player is paused the request is kept and served by the first call after the pause.
    if (!s_RecreateRequested || GetPlayerPause() == kPlayerPaused)
        return;
    if (s_Device != nullptr)
    {
        // The old device leaves play mode and frees its graphics resources while it is still
        // registered; CreateVRModule then destroys it, and the new one goes through the opposite
        // steps.
        s_Device->ExitPlayMode();
        s_Device->CleanupGfxResources();
    }
    CreateVRModule(s_RequestedDevice);
    s_Device->InitializeGfxResources();
    s_Device->EnterPlayMode();
    s_RecreateRequested = false;
}

void VRLoadScene(int, AwakeFromLoadQueue&, int mode)
{
    if (s_Device == nullptr)
        return;
    switch (mode)
    {
        case 0:
            s_Device->InitializePoses();
            break;
        case 2:
        case 4:
        {
            if (IsVirtualRealitySupported())
                s_Device->SetEnabled(true);
            const VRDeviceType wanted = VRDevice::DetermineWhichVRDeviceIsRequested();
            if (wanted != s_Device->GetDeviceType())
                RequestRecreateVRDevice(wanted);
            // On a type mismatch the current device still enters play mode; VREarlyUpdate takes it
            // out again when it makes the replacement.
            s_Device->EnterPlayMode();
            break;
        }
        case 3:
            s_Device->ExitPlayMode();
            break;
        default:
            break;
    }
}

// Drops the graphics resources but keeps the device object, so VRInitializeGfxResources can
// rebuild them on the same device.
void VRCleanupGfxResources()
{
    if (s_Device != nullptr)
        s_Device->CleanupGfxResources();
}

void VRInitializeGfxResources()
{
    if (s_Device != nullptr)
        s_Device->InitializeGfxResources();
}

void InitializeVRModule()
{
    GfxDevice::CleanupGfxDeviceResourcesCallbacks.Register(&VRCleanupGfxResources);
    GfxDevice::InitializeGfxDeviceResourcesCallbacks.Register(&VRInitializeGfxResources);
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.beforeInitializeEngineGraphics.Register(&CreateDeviceBeforeGraphics);
    callbacks.initializedEngineGraphics.Register(&InitializeGfxResourcesAfterGraphics);
    callbacks.playerQuit.Register(&CleanupGfxResourcesAtQuit);
    // This hook is not among those CleanupVRModule clears, so a switch away from the null device
    // is still noticed.
    gPlayerLoopCallbacks.VREarlyUpdate = &VREarlyUpdate;
    callbacks.afterSceneAwake.Register(&VRLoadScene);
    InstallGfxDeviceVR(true);
}

void RegisterModuleICalls_VR()
{
    ExportVRBindings();
}

namespace
{
// The module registers no classes.
void RegisterModuleClasses_VR(ClassRegistrationContext&) {}
void InitializeModule_VR() { InitializeVRModule(); }
void CleanupModule_VR()
{
    // The device goes before the services are uninstalled, because its eye surfaces call back
    // through them while being destroyed.
    CleanupVRModule();
    InstallGfxDeviceVR(false);
}

void RegisterModule_VR()
{
    ModuleManager::Get().AddModule(&RegisterModuleClasses_VR, &RegisterModuleICalls_VR, &InitializeModule_VR, &CleanupModule_VR);
}

StaticModuleRegistration s_VRModuleRegistration(kModuleVR, &RegisterModule_VR);
}  // namespace
