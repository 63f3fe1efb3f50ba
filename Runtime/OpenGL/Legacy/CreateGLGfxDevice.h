// Making the legacy desktop GL device (renderer 0). No GL header is needed.
//
// The device is made on the master GL context (made on first need at the
// requested level, see Context/GraphicsContextGL.h): the master becomes the
// main context and current, GLEW loads the entry points, the capabilities are
// filled into gGraphicsCaps and the driver's debug output is installed; then
// the device is constructed (kMemGfxDevice). Null when no master context can
// be made (no GL on this machine, the dummy video driver, ...), after the
// context layer's messages and "GfxDevice: no OpenGL context could be made":
// the device choice then tries the next renderer. This is the device choice's
// creator of renderer 0 (IGfxDeviceFactory::CreateGL), run directly or behind
// the threaded client. Destroy it with DestroyRealGfxDevice /
// VEZOD_DELETE(..., kMemGfxDevice).
#pragma once

class GfxThreadableDevice;

GfxThreadableDevice* CreateGLGfxDevice();
