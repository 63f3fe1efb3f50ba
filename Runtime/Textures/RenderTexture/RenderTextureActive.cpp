// The active render target: the three SetActive forms (a texture, a set of
// surfaces, a ready description) and what they do around the device's
// SetRenderTargets: resolving multisampled targets that are switched away
// from, the active-texture slots, the viewport and the projection flip.
#include <algorithm>

#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/Textures/Base/TextureErrors.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

namespace rendertextureactive
{
// Moves the surface's pending load and store actions into the setup and zeroes them, so they count
// for one activation only; the next one starts from 0 unless they are set again. The dontLoad
// override touches the load action alone, and the store action passes through as it was. The
// surface must not be null, which callers check through the handle.
void TakeActions(RenderSurfaceBase* surface, uint8_t& load, uint8_t& store, bool dontLoad)
{
    load = surface->loadAction;
    store = surface->storeAction;
    surface->loadAction = 0;
    surface->storeAction = 0;
    if (dontLoad)
        load = kSurfaceLoadActionDontCare;
}

// Prefers the current camera's screen rectangle, then the whole screen, and gives an empty
// rectangle when there is neither a camera nor a screen manager.
RectInt BackBufferViewport()
{
    CurrentCameraInfo camera;
    if (GetCurrentCamera(camera))
        return camera.screenViewport;
    if (ScreenManager* screen = GetScreenManagerPtr())
        return RectInt(0, 0, screen->GetWidth(), screen->GetHeight());
    return RectInt(0, 0, 0, 0);
}
}  // namespace rendertextureactive

using namespace rendertextureactive;

// Reads slot 0 of the device's array, which the last SetActive form fills, so with several targets
// only the first is reported. Null also comes back when there is no device.
RenderTexture* RenderTexture::GetActive()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    return device != nullptr ? device->GetActiveRenderTextures()[0] : nullptr;
}

bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, CubemapFace face, uint32_t flags)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return false;
    // The switch is tested first, so nothing is created while render textures are off. If Create
    // fails, control falls through to the back buffer and the result can still be true: true does
    // not prove that this texture is active.
    if (IsEnabled() && texture != nullptr && texture->Create())
    {
        RenderSurfaceHandle color = texture->m_ColorHandle;
        // A texture without mips is forced to level 0 here because the next form limits the level
        // by the surface's size alone and cannot tell that the smaller levels are absent.
        return SetActive(1, &color, texture->m_DepthHandle, &texture, texture->HasMipMap() ? mipLevel : 0, face, flags);
    }
    RenderSurfaceHandle color(device->GetBackBufferColorSurface());
    RenderTexture* none = nullptr;
    return SetActive(1, &color, RenderSurfaceHandle(device->GetBackBufferDepthSurface()), &none, 0, face, flags);
}

bool RenderTexture::SetActive(int count, const RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface, RenderTexture* const* textures,
                              int mipLevel, CubemapFace face, uint32_t flags)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return false;
    if (count < 1 || count > GfxRenderTargetSetup::kMaxColorSurfaces || colorSurfaces == nullptr || textures == nullptr)
    {
        ErrorString("RenderTexture.SetActive: between 1 and 8 colour surfaces can be active at once");
        return false;
    }
    const RenderSurfaceHandle backColor(device->GetBackBufferColorSurface());
    const RenderSurfaceHandle backDepth(device->GetBackBufferDepthSurface());
    GfxRenderTargetSetup setup;
    if (!IsEnabled())
    {
        setup.colorCount = 1;
        for (RenderSurfaceHandle& color : setup.color)
            color = backColor;
        setup.depth = backDepth;
    }
    else
    {
        setup.colorCount = count;
        for (int i = 0; i < count; ++i)
            setup.color[i] = colorSurfaces[i].IsValid() ? colorSurfaces[i] : backColor;
        setup.depth = depthSurface.IsValid() ? depthSurface : backDepth;
    }
    for (int i = 0; i < setup.colorCount; ++i)
    {
        if (setup.color[i].IsValid())
            TakeActions(setup.color[i].object, setup.colorLoadAction[i], setup.colorStoreAction[i], (flags & kRTActiveDontLoadColor) != 0);
    }
    if (setup.depth.IsValid())
        TakeActions(setup.depth.object, setup.depthLoadAction, setup.depthStoreAction, (flags & kRTActiveDontLoadDepth) != 0);

    // Slot 0 alone sets the level limit. Negative levels become 0 and levels past the end become
    // the last one.
    RenderSurfaceBase* first = setup.color[0].object;
    // Level 0 always exists: only a higher level needs the surface's count.
    if (first == nullptr || first->isBackBuffer || mipLevel <= 0)
        setup.mipLevel = 0;
    else
        setup.mipLevel = std::min(std::max(mipLevel, 0), CalculateMipMapCount3D(first->width, first->height, 1) - 1);
    setup.cubemapFace = face;
    // The setup has its own bit layout: 4 becomes 1, 8 becomes 2, 2 becomes 8 and 0x10 stays.
    // Flags of 0xC therefore give 3. The viewport flag is not carried over, which is why flags is
    // also passed on.
    setup.flags = 0;
    if (flags & kRTActiveDontLoadColor)
        setup.flags |= 1;
    if (flags & kRTActiveDontLoadDepth)
        setup.flags |= 2;
    if (flags & kRTActiveSetupFlag8)
        setup.flags |= 8;
    if (flags & kRTActiveSetupFlag10)
        setup.flags |= 0x10;
    return SetActive(setup, textures, flags);
}

bool RenderTexture::SetActive(const GfxRenderTargetSetup& setup, RenderTexture* const* textures, uint32_t flags)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || textures == nullptr)
        return false;
    if (textures[0] != nullptr && textures[0]->GetDimension() == kTexDim3D)
        return false;
    const int count = std::min(std::max(setup.colorCount, 0), GfxRenderTargetSetup::kMaxColorSurfaces);
    // This is the device's own array, still holding the outgoing textures until the loop after
    // SetRenderTargets overwrites it.
    RenderTexture** active = device->GetActiveRenderTextures();

    // A multisampled texture that stops being a target has its image resolved
    // for sampling.
    const int activeCount = std::min(device->GetActiveRenderTargetCount(), static_cast<int>(GfxDevice::kMaxActiveRenderTextures));
    for (int i = 0; i < activeCount; ++i)
    {
        // Only a multisampled texture with a resolve target has anything to resolve.
        RenderTexture* previous = active[i];
        if (previous == nullptr || previous->m_AntiAliasing < 2 || !previous->m_ResolvedColorHandle.IsValid())
            continue;
        const RenderSurfaceHandle current = device->GetActiveRenderColorSurface(i);
        const bool staysBound = std::find(setup.color, setup.color + count, current) != setup.color + count;
        // A surface that remains bound, even in another slot, is left unresolved unless setup bit
        // 2 asks for it.
        if (staysBound && !(setup.flags & 2))
            continue;
        device->ResolveColorSurface(previous->m_ColorHandle, previous->m_ResolvedColorHandle);
    }

    device->SetRenderTargets(setup);
    // Slots past count are cleared, so going from four targets to one leaves no old pointers in
    // slots 1 to 3.
    for (int i = 0; i < GfxDevice::kMaxActiveRenderTextures; ++i)
        active[i] = i < count ? textures[i] : nullptr;

    RenderSurfaceBase* first = setup.color[0].object;
    const bool backBuffer = first == nullptr || first->isBackBuffer;
    if (!(flags & kRTActiveKeepViewport))
    {
        // Each side is halved per mip level but kept at 1 or more: 256 by 64 at level 7 gives 2 by
        // 1.
        if (backBuffer)
            device->SetViewport(BackBufferViewport());
        else
            device->SetViewport(RectInt(0, 0, std::max(first->width >> setup.mipLevel, 1), std::max(first->height >> setup.mipLevel, 1)));
    }
    // Updated even when the caller keeps its viewport, since the flip depends on the kind of
    // target: never for the back buffer, and for textures only where the device lacks OpenGL
    // texture coordinates.
    device->SetInvertProjectionMatrix(backBuffer ? false : !gGraphicsCaps.usesOpenGLTextureCoords);
    return true;
}
