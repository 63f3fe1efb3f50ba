// A stage of a camera's image effects as the render loop runs it: the
// camera's command buffers around it, the screen grab for cameras that
// composite over what is already on the screen, and the camera's target for
// the transparent queue after the opaque stage.
#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/RenderLoops/ImageFilters.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/Renderers/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

namespace
{

void GrabScreen(Camera& camera, RenderTexture& target)
{
    GfxDevice& device = *GetGfxDevice();
    device.IgnoreNextUnresolveOnCurrentRenderTarget();
    RectInt rect = RectfToRectInt(camera.GetCameraRect(true));
    ApplyViewportOffsetIfNeeded(device, rect);
    rect.width = std::min(rect.width, target.GetWidth());
    rect.height = std::min(rect.height, target.GetHeight());
    target.GrabPixels(rect.x, rect.y, rect.width, rect.height);
    target.CorrectVerticalTexelSize(false);
}
}  // namespace

ImageFilters& GetRenderLoopImageFilters(RenderLoop& loop)
{
    return loop.m_ImageFilters;
}

void RenderImageFilters(RenderLoop& loop, RenderTexture* targetTexture, bool afterOpaque)
{
    Camera& camera = *loop.m_Context.m_Camera;
    Rizuzev::ShaderPassContext& context = *Rizuzev::g_SharedPassContext;
    RenderEventsContext& events = camera.GetRenderEventsContext();
    events.ExecuteCommandBuffers(afterOpaque ? kCameraEventBeforeImageEffectsOpaque : kCameraEventBeforeImageEffects, context, nullptr, &camera);

    ImageFilters& filters = loop.m_ImageFilters;
    const bool needsRT = camera.CalculateNeedsToRenderIntoRT();
    const bool usesScreen = filters.HasFilters() && camera.GetUsesScreenForCompositing(needsRT);
    if (usesScreen)
    {
        RenderTexture* grabTarget = afterOpaque ? (filters.HasAfterOpaqueFilters() ? filters.GetTargetBeforeOpaque() : nullptr)
                                                : filters.GetTargetAfterOpaque(needsRT, true);
        if (grabTarget != nullptr)
            GrabScreen(camera, *grabTarget);
    }
    filters.DoRender(targetTexture, needsRT, afterOpaque, usesScreen, camera.GetUsingHDR());
    if (afterOpaque && !usesScreen)
    {
        // Without filters before the transparent queue it draws into the
        // camera's own target, not the screen.
        RenderTexture* afterOpaqueTarget = filters.GetTargetAfterOpaque(needsRT, false);
        camera.SetCurrentTargetTexture(afterOpaqueTarget != nullptr ? afterOpaqueTarget : targetTexture);
    }

    events.ExecuteCommandBuffers(afterOpaque ? kCameraEventAfterImageEffectsOpaque : kCameraEventAfterImageEffects, context, nullptr, &camera);
}
