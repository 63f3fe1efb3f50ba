// What the device base and the GL devices ask of the subsystems whose code they
// do not link: the loaded native plug-ins' render events and the VR device. Each sets its slot at start-up and
// clears it at shutdown; null means the subsystem is absent and nothing is done.
#pragma once

struct RenderSurfaceBase;

// The render-event entry points of the loaded native plug-ins. (The GL
// devices tell the plug-ins of a device made or going directly.)
class IGfxDevicePlugins
{
public:
    virtual ~IGfxDevicePlugins() {}
    virtual void RenderMarker(int eventID) = 0;
};
IGfxDevicePlugins* GetGfxDevicePlugins();
void SetGfxDevicePlugins(IGfxDevicePlugins* plugins);

// The VR device's part in drawing.
class IGfxDeviceVR
{
public:
    virtual ~IGfxDeviceVR() {}
    virtual void BeginFrame(int value) = 0;
    virtual void EndFrame(int value) = 0;
    virtual void EndEye(int value) = 0;
    // The VR device asks for no antialiasing on the back buffer.
    virtual bool DisableBackBufferMSAA() = 0;
    // The VR device supplies the storage of an eye texture's surface itself
    // (true) or leaves it to the device; it is told when such a surface goes.
    virtual bool CreateEyeTexture(unsigned glTexture, RenderSurfaceBase* surface) = 0;
    virtual void ReleaseEyeTexture(RenderSurfaceBase* surface) = 0;
};
IGfxDeviceVR* GetGfxDeviceVR();
void SetGfxDeviceVR(IGfxDeviceVR* vr);
