// What a camera asks of the render loops that draw it: its render loop and
// shadow-map cache, its renders (through the render manager, stereo, stand-alone
// from scripts, into cube maps) and the set-up that puts a camera's target and
// matrices back on the device.
//
// The render loops implement it and set it at start-up. Without it (a program
// built without the loops) a camera still culls but draws nothing: it has no
// render loop or shadow-map cache, its renders return at once, a render into a
// cube map fails, and restoring the render state leaves the camera's own set-up
// out.
#pragma once

#include <string>

#include "Runtime/Renderers/Culling/CullingParameters.h"

class Camera;
class CullResults;
class RenderLoop;
class Shader;
class Texture;
struct ShadowMapCache;
namespace Rizuzev { class ShaderPassContext; }

class ICameraRenderer
{
public:
    virtual ~ICameraRenderer() {}
    virtual void CreateRenderLoopState(Camera& camera, RenderLoop*& loop, ShadowMapCache*& shadowMaps) = 0;
    virtual void DestroyRenderLoopState(RenderLoop* loop, ShadowMapCache* shadowMaps) = 0;
    // The loop's temporaries of one render go back to the pool.
    virtual void CleanupAfterRenderLoop(RenderLoop& loop) = 0;
    virtual void Render(Camera& camera, CullResults& results, Rizuzev::ShaderPassContext& context, int flags) = 0;
    virtual void RenderStereo(Camera& camera, int flags) = 0;
    virtual void StandaloneRender(Camera& camera, int flags, Shader* replacementShader, const std::string& replacementTag) = 0;
    virtual bool StandaloneRenderToCubemap(Camera& camera, Texture* texture, int faceMask, CustomCullCallback filter, void* userData) = 0;
    virtual void SetupRender(Camera& camera, Rizuzev::ShaderPassContext& context, int flags) = 0;
};

ICameraRenderer* GetICameraRenderer();
void SetICameraRenderer(ICameraRenderer* renderer);
