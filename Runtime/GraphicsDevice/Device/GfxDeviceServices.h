// Services of other subsystems that the device base calls: the native plug-ins'
// render events, the VR device's frame operations, and the resource reloads a
// reset device asks for. The subsystems that provide them install their functions
// at start-up; a service nobody installed does nothing.
#pragma once

struct RenderSurfaceBase;

struct GfxDeviceServices
{
    // The render-event entry points of the loaded native plug-ins.
    void (*pluginsRenderMarker)(int eventID) = nullptr;
    // The VR device's begin-frame, end-frame and end-eye operations (none without a VR device).
    void (*vrBeginFrame)(int value) = nullptr;
    void (*vrEndFrame)(int value) = nullptr;
    void (*vrEndEye)(int value) = nullptr;
    // The VR device asks for no antialiasing on the back buffer.
    bool (*vrDisableBackBufferMSAA)() = nullptr;
    // The VR device supplies the storage of an eye texture's surface itself
    // (true) or leaves it to the device; it is told when such a surface goes.
    bool (*vrCreateEyeTexture)(unsigned glTexture, RenderSurfaceBase* surface) = nullptr;
    void (*vrReleaseEyeTexture)(RenderSurfaceBase* surface) = nullptr;
    // Tells the loaded native plug-ins that a device was made (event 0) or is
    // going (event 1): (native device or null, renderer, event).
    void (*pluginsSetGraphicsDevice)(void* device, int deviceType, int eventType) = nullptr;
    // Reload every texture (unload from the device, upload again, third flag),
    // every shader, and release every render texture.
    void (*reloadAllTextures)(bool unload, bool upload, bool flag) = nullptr;
    void (*reloadAllShaders)() = nullptr;
    void (*releaseAllRenderTextures)() = nullptr;
};

// The process-wide table; installed on the main thread before the device is made.
GfxDeviceServices& GetGfxDeviceServices();
