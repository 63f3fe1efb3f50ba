// Clearing, full-screen quads and render targets on a device.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"

class GfxDevice;

namespace Rizuzev
{
    class PropertySheet;
    class ShaderPassContext;
    class SubProgram;
}

// The built-in shader that clears by drawing: its active subshader has one pass
// per combination of the three clear flags. The shader code provides it.
class ScreenClearShader
{
public:
    virtual ~ScreenClearShader() = default;
    // Passes of the active subshader.
    virtual int GetPassCount() const = 0;
    // Sets the pass's render state and programs; answers the channel assigns of
    // its vertex program.
    virtual ChannelAssigns ApplyPass(int pass, Rizuzev::ShaderPassContext& context) = 0;
};
// The shader code's screen-clear shader, set while the default shaders are
// loaded; without it a clear by drawing does nothing.
class IScreenClearShaderQuery
{
public:
    virtual ~IScreenClearShaderQuery() {}
    // The screen-clear shader, or null when it is absent.
    virtual ScreenClearShader* QueryScreenClearShader() = 0;
};
IScreenClearShaderQuery* GetScreenClearShaderQuery();
void SetScreenClearShaderQuery(IScreenClearShaderQuery* query);

namespace GraphicsHelper
{
    // Binds the chosen variants of the six stages (null where a stage has none):
    // on a device that takes threadable set-up, their programs and parameter
    // records with the values prepared for the sheet and the context through
    // SetShadersThreadable; on any other, through its SetShadersMainThread.
    void SetShaders(GfxDevice& device, Rizuzev::SubProgram* const programs[kShaderTypeCount], const Rizuzev::PropertySheet* sheet,
                    Rizuzev::ShaderPassContext& context);
    // The main-thread device's Clear; the pass context is not used.
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil, Rizuzev::ShaderPassContext& context);
    // Draws a full-screen quad with pass (clearFlags & 7) of the screen-clear
    // shader, which does the clearing; nothing without that shader or when its
    // subshader does not have 8 passes.
    void ClearByDrawingQuad(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil, Rizuzev::ShaderPassContext& context);
    // A quad over the unit square at z 0.1 in white, with texture coordinates
    // 0..u by 0..v (v flipped when asked).
    void DrawQuad(GfxDevice& device, const ChannelAssigns* channels, bool flip, float u, float v);
    // Sets the targets; each surface's pending load and store actions move into
    // the setup and are cleared on the surface.
    void SetRenderTargets(GfxDevice& device, int colorCount, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                          CubemapFace face, int depthSlice);
}
