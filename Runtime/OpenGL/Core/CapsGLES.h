// Capability detection of the GL core / ES device: fills the process-wide
// capability record and its GL core part from the driver strings, the version,
// the extension list and the GL limits, once per device creation, on the
// thread that creates the device.
//
// "force-clamped" makes detection ignore most extensions beyond what the level
// guarantees; "no-extensions" makes every extension query answer no.
#pragma once

#include "Runtime/OpenGL/Context/GfxDeviceLevelGL.h"

class ApiGLES;
struct GraphicsCaps;
struct GraphicsCapsGLES;

// The GL core part of the record detection filled last; null before.
extern GraphicsCapsGLES* g_GraphicsCapsGLES;

namespace gles
{
    void InitCaps(ApiGLES* api, GraphicsCaps* caps, GfxDeviceLevelGL level);
    // Tries each render-texture format by rendering into it; needs the
    // translation tables of api.
    void InitRenderTextureFormatSupport(ApiGLES* api, GraphicsCaps* caps);
    // 50, 40 or 30.
    int GetShaderTargetLevel(GfxDeviceLevelGL level);
}
