// A set of render targets as SetRenderTargets takes it: up to eight colour
// surfaces and a depth surface with the mip level, cube face and depth slice to
// render into, and each surface's load and store actions.
#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"

// Cube-map face; -1 when the target is not a cube face.
enum CubemapFace : int32_t
{
    kCubeFaceUnknown = -1,
    kCubeFacePX = 0,
    kCubeFaceNX = 1,
    kCubeFacePY = 2,
    kCubeFaceNY = 3,
    kCubeFacePZ = 4,
    kCubeFaceNZ = 5
};

struct GfxRenderTargetSetup
{
    static constexpr int kMaxColorSurfaces = 8;

    RenderSurfaceHandle color[kMaxColorSurfaces];
    RenderSurfaceHandle depth;
    int32_t colorCount = 0;
    int32_t mipLevel = 0;
    CubemapFace cubemapFace = kCubeFaceUnknown;
    int32_t depthSlice = 0;
    uint8_t colorLoadAction[kMaxColorSurfaces] = {};
    uint8_t colorStoreAction[kMaxColorSurfaces] = {};
    uint8_t depthLoadAction = 0;
    uint8_t depthStoreAction = 0;
    // 1 colour contents not loaded, 2 depth contents not loaded (targets that
    // stay bound are resolved too), 8 and 0x10 passed through for the device.
    uint32_t flags = 0;
};
