#include "Runtime/Bindings/Native/RenderBufferCheck.h"

#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"

namespace
{
Bindings::RenderTextureOwnsSurface* s_RenderTextureCheck = nullptr;
}

namespace Bindings
{
void SetRenderTextureSurfaceCheck(RenderTextureOwnsSurface* check)
{
    s_RenderTextureCheck = check;
}

RenderSurfaceBase* FindLiveRenderSurface(int renderTextureInstanceID, void* surface)
{
    if (surface == nullptr)
        return nullptr;
    RenderSurfaceBase* candidate = static_cast<RenderSurfaceBase*>(surface);
    if (renderTextureInstanceID == 0)
    {
        if (!IsGfxDevice())
            return nullptr;
        GfxDevice& device = *GetGfxDevice();
        return candidate == device.GetBackBufferColorSurface() || candidate == device.GetBackBufferDepthSurface() ? candidate : nullptr;
    }
    if (s_RenderTextureCheck == nullptr || !s_RenderTextureCheck(renderTextureInstanceID, candidate))
        return nullptr;
    return candidate;
}
}  // namespace Bindings
