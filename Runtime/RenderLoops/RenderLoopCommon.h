// What the forward and vertex-lit paths share: the camera renderables drawn
// as the queue passes their render queue, the LOD fade equality of the draw
// states, the shader's batching switch, the render options, the lightmap
// scale-offset cache and the shadow keywords. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Math/Vector4.h"

class BaseRenderer;
class BatchRenderer;
class GfxDevice;
class Shader;
struct RenderLoopContext;
struct RenderPathStats;
namespace Rizuzev
{
class ShaderPassContext;
}

// Walks the render manager's camera renderables once per path call.
class RenderableCursor
{
public:
    explicit RenderableCursor(const RenderLoopContext& context);
    // Draws the renderables up to and including the queue.
    void DrawUpTo(int queue);
    // After the queue: skips those below the range start, draws those below its end.
    void DrawRest();

private:
    const RenderLoopContext& m_Context;
    RenderManager::Renderables::const_iterator m_Position;
    RenderManager::Renderables::const_iterator m_End;
    bool m_Enabled;
};

// Same sign class (zero, negative, positive); negative fades within 1e-6,
// others in the same sixteenth.
bool LODFadesEqual(float a, float b);
// The shader asks for no batching, always or while LOD-fading.
bool ShaderDisablesBatching(const Shader* shader, float lodFade);
// Bit 0: soft vegetation.
int GetCurrentRenderOptions();
// The device decodes RGBM lightmaps.
bool UsesRGBMLightmaps();
int RendererPropertyBlockHash(const BaseRenderer& renderer);

class LightmapSTCache
{
public:
    LightmapSTCache(BatchRenderer& batch, RenderPathStats& stats);
    void ApplyIdentity();
    void Apply(const BaseRenderer& renderer, int staticBatched);
    void ApplyLegacyVertexLitMatrix(const BaseRenderer& renderer, GfxDevice& device, int staticBatched);

private:
    void Write(const Vector4f& baked, const Vector4f& realtime);

    bool m_Identity;
    BatchRenderer& m_Batch;
    RenderPathStats& m_Stats;
};

// The shadow keywords of the shared pass context: "SHADOWS_OFF" alone, or the
// keywords of one shadowed light.
void SetNoShadowsKeywords(Rizuzev::ShaderPassContext& context);
void SetShadowsKeywords(Rizuzev::ShaderPassContext& context, int lightType, int shadowType, bool screenSpace, bool soft);
// "SHADOWS_SINGLE_CASCADE" on or off.
void SetShadowCascadeKeyword(Rizuzev::ShaderPassContext& context, bool singleCascade);
// The collect pass of screen-space shadows reads the depth map.
void SetCollectShadowsKeywords(Rizuzev::ShaderPassContext& context, bool splitSpheres, bool native);
// The lighting pass after it reads the screen-space mask.
void SetScreenShadowsKeywords(Rizuzev::ShaderPassContext& context, bool soft, bool splitSpheres);
