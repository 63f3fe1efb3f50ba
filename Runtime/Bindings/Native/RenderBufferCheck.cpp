/*
 * Confirms a surface pointer by comparing it with the surfaces of the named target and gives back
 * the same pointer or null. The instance ID decides where to look: 0 means the device's back
 * buffers, any other ID a render texture already in memory. Nothing is remembered between calls,
 * so an answer holds only as long as the target keeps that surface.
 */
#include "Runtime/Bindings/Native/RenderBufferCheck.h"

#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

namespace Bindings
{
RenderSurfaceBase* FindLiveRenderSurface(int renderTextureInstanceID, void* surface)
{
    if (surface == nullptr)
        return nullptr;
    // The cast changes only the type. Nothing in this function reads through the pointer; it is
    // only compared.
    RenderSurfaceBase* candidate = static_cast<RenderSurfaceBase*>(surface);
    if (renderTextureInstanceID == 0)
    {
        // This test must precede the dereference of GetGfxDevice below.
        if (!IsGfxDevice())
            return nullptr;
        GfxDevice& device = *GetGfxDevice();
        return candidate == device.GetBackBufferColorSurface() || candidate == device.GetBackBufferDepthSurface() ? candidate : nullptr;
    }
    // Only an object already in memory: a made-up ID must not load anything.
    Object* object = Object::IDToPointer(renderTextureInstanceID);
    // The ID may name an object of another class, so the check has to come before the cast to
    // RenderTexture.
    if (object == nullptr || !object->IsDerivedFrom(kRenderTextureClassID))
        return nullptr;
    const RenderTexture& texture = static_cast<const RenderTexture&>(*object);
    for (RenderSurfaceHandle owned : {texture.GetColorSurfaceHandle(), texture.GetResolvedColorSurfaceHandle(), texture.GetDepthSurfaceHandle()})
    {
        // Handles that are not valid are passed over before their surface is compared.
        if (owned.IsValid() && owned.object == candidate)
            return candidate;
    }
    return nullptr;
}
}  // namespace Bindings
