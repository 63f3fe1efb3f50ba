#include "Runtime/GraphicsDevice/Helpers/GraphicsHelper.h"

#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"

namespace
{
    ScreenClearShaderQuery* s_ScreenClearShaderQuery = nullptr;
    // One pass per combination of the colour, depth and stencil flags.
    constexpr int kScreenClearPassCount = 8;

    // The surface's pending actions move into the setup's slot.
    void TakeActions(RenderSurfaceHandle surface, uint8_t& load, uint8_t& store)
    {
        if (!surface.IsValid())
            return;
        load = surface.object->loadAction;
        store = surface.object->storeAction;
        surface.object->loadAction = 0;
        surface.object->storeAction = 0;
    }
}

void SetScreenClearShaderQuery(ScreenClearShaderQuery* query)
{
    s_ScreenClearShaderQuery = query;
}

void GraphicsHelper::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil, Rizuzev::ShaderPassContext&)
{
    GetGfxDevice()->Clear(clearFlags, color, depth, stencil);
}

void GraphicsHelper::ClearByDrawingQuad(uint32_t clearFlags, const ColorRGBAf& color, float, uint32_t, Rizuzev::ShaderPassContext& context)
{
    ScreenClearShader* shader = s_ScreenClearShaderQuery ? s_ScreenClearShaderQuery() : nullptr;
    if (!shader || shader->GetPassCount() != kScreenClearPassCount)
        return;
    const ChannelAssigns channels = shader->ApplyPass(static_cast<int>(clearFlags & 7), context);
    GfxDevice& device = *GetGfxDevice();
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    {
        DeviceMVPMatricesState savedMatrices(device);
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
        // The depth and stencil values are the pass's business: it was chosen by
        // the flags and writes them itself.
        device.ImmediateBegin(kPrimitiveQuads, &channels);
        device.ImmediateColor(color.r, color.g, color.b, color.a);
        device.ImmediateVertex(0.0f, 0.0f, -100.0f);
        device.ImmediateVertex(0.0f, 1.0f, -100.0f);
        device.ImmediateVertex(1.0f, 1.0f, -100.0f);
        device.ImmediateVertex(1.0f, 0.0f, -100.0f);
        device.ImmediateEnd();
        device.SetWireframe(wireframe);
    }
}

void GraphicsHelper::DrawQuad(GfxDevice& device, const ChannelAssigns* channels, bool flip, float u, float v)
{
    const float bottom = flip ? v : 0.0f;
    const float top = flip ? 0.0f : v;
    device.ImmediateBegin(kPrimitiveQuads, channels);
    device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    device.ImmediateTexCoordAll(0.0f, bottom, 0.0f);
    device.ImmediateVertex(0.0f, 0.0f, 0.1f);
    device.ImmediateTexCoordAll(0.0f, top, 0.0f);
    device.ImmediateVertex(0.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(u, top, 0.0f);
    device.ImmediateVertex(1.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(u, bottom, 0.0f);
    device.ImmediateVertex(1.0f, 0.0f, 0.1f);
    device.ImmediateEnd();
}

void GraphicsHelper::SetRenderTargets(GfxDevice& device, int colorCount, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                                      CubemapFace face, int depthSlice)
{
    GfxRenderTargetSetup setup;
    if (colorCount < 0)
        colorCount = 0;
    if (colorCount > GfxRenderTargetSetup::kMaxColorSurfaces)
        colorCount = GfxRenderTargetSetup::kMaxColorSurfaces;
    setup.colorCount = colorCount;
    for (int i = 0; i < colorCount; ++i)
    {
        setup.color[i] = colors[i];
        TakeActions(colors[i], setup.colorLoadAction[i], setup.colorStoreAction[i]);
    }
    setup.depth = depth;
    TakeActions(depth, setup.depthLoadAction, setup.depthStoreAction);
    setup.mipLevel = mipLevel;
    setup.cubemapFace = face;
    setup.depthSlice = depthSlice;
    device.SetRenderTargets(setup);
}
