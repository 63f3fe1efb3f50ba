// The device-independent description of the render targets SetRenderTargets
// makes current: up to eight colour surfaces, a depth surface, the mip level,
// cube face and depth slice, and the load and store actions the surfaces carry
// until the setup consumes them.
//
// Plain data, copied whole into the command stream: construction zeroes every
// byte, padding included, so two equal setups are equal byte for byte.
#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"

struct GfxRenderTargetSetup
{
    static constexpr int kMaxColorSurfaces = 8;

    RenderSurfaceHandle color[kMaxColorSurfaces];
    RenderSurfaceHandle depth;
    int32_t colorCount;
    int32_t mipLevel;
    int32_t cubemapFace;   // -1: not a cube map face
    int32_t depthSlice;
    uint8_t colorLoadAction[kMaxColorSurfaces];
    uint8_t colorStoreAction[kMaxColorSurfaces];
    uint8_t depthLoadAction;
    uint8_t depthStoreAction;

    GfxRenderTargetSetup()
    {
        memset(static_cast<void*>(this), 0, sizeof(*this));
        cubemapFace = -1;
    }
};
