#include "Runtime/GraphicsDevice/Helpers/GraphicsHelper.h"

#include <cstring>

#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxThreadableDevice.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramParameters.h"
#include "Runtime/GraphicsDevice/Programs/SubProgramAccess.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"

VEZOD_INTERFACE_SLOT(IScreenClearShaderQuery, s_ScreenClearShaderQuery, GetScreenClearShaderQuery, SetScreenClearShaderQuery);

namespace
{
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

void GraphicsHelper::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil, Rizuzev::ShaderPassContext&)
{
    GetGfxDevice()->Clear(clearFlags, color, depth, stencil);
}

void GraphicsHelper::ClearByDrawingQuad(uint32_t clearFlags, const ColorRGBAf& color, float, uint32_t, Rizuzev::ShaderPassContext& context)
{
    ScreenClearShader* shader = s_ScreenClearShaderQuery != nullptr ? s_ScreenClearShaderQuery->QueryScreenClearShader() : nullptr;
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

void GraphicsHelper::SetShaders(GfxDevice& device, Rizuzev::SubProgram* const programs[kShaderTypeCount], const Rizuzev::PropertySheet* sheet,
                                Rizuzev::ShaderPassContext& context)
{
    if (!device.IsThreadable())
    {
        device.SetShadersMainThread(programs, sheet, context);
        return;
    }
    GpuProgram* gpuPrograms[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    const uint8_t* buffers[kShaderTypeCount] = {};
    // One 16-byte aligned block per stage that has values: on the stack while
    // it fits, as it does for nearly every program, since a heap block per
    // stage and draw costs more than preparing the values. The stages that do
    // not fit share one heap block, so a draw builds at most one array.
    constexpr int kInlineValues = 1024;
    alignas(16) uint8_t inlineValues[kShaderTypeCount][kInlineValues];
    GpuProgramParameters* oversized[kShaderTypeCount] = {};
    size_t overflow = 0;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        if (!programs[stage])
            continue;
        const SubProgramFields fields = ReadSubProgram(programs[stage]);
        gpuPrograms[stage] = fields.program;
        GpuProgramParameters* parameters = fields.params;
        params[stage] = parameters;
        if (!parameters)
            continue;
        if (!parameters->IsReady())
            parameters->MakeReady();
        const int size = parameters->GetValuesSize();
        if (size <= 0)
            continue;
        if (size > kInlineValues)
        {
            oversized[stage] = parameters;
            overflow += (static_cast<size_t>(size) + 15) & ~size_t(15);
            continue;
        }
        // The size is hidden from the optimiser on purpose: knowing it is at
        // most 1 KB, it would inline a "rep stos", whose start-up costs more
        // than the library memset of the few dozen bytes a stage has.
        size_t length = static_cast<size_t>(size);
        asm("" : "+r"(length));
        uint8_t* values = inlineValues[stage];
        std::memset(values, 0, length);
        parameters->PrepareValues(sheet, context, values, values, nullptr, nullptr);
        buffers[stage] = values;
    }
    dynamic_array<uint8_t> storage;
    // Zeroed by resize_initialized. Without the block the stages get no
    // values rather than a write through a null pointer.
    if (overflow > 0 && storage.resize_initialized(overflow + 16))
    {
        uint8_t* next = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t(15));
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
        {
            if (!oversized[stage])
                continue;
            oversized[stage]->PrepareValues(sheet, context, next, next, nullptr, nullptr);
            buffers[stage] = next;
            next += (static_cast<size_t>(oversized[stage]->GetValuesSize()) + 15) & ~size_t(15);
        }
    }
    static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(gpuPrograms, params, buffers);
}
