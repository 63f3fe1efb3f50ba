// The forward path's shadows: per shadowed light the bounds of the objects
// that receive its shadows, its shadow map (from the camera's cache, or
// prepared on a job and drawn when drawing starts), the main directional
// light's map collected into a screen-space mask, and the shadow values a
// draw with that light loads. One instance lives for one forward call.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/RenderLoops/ShadowMaps.h"

struct ActiveLight;
struct ForwardLightsBlock;
struct RenderLoopContext;

struct ForwardShadowMap
{
    ActiveLight* light = nullptr;
    RenderTexture* texture = nullptr;
    Matrix4x4f shadowMatrix = Matrix4x4f::identity;
    MinMaxAABB receiverBounds;
    ShadowCachingData* cachedData = nullptr;
    ShadowMapJobHeader* jobHeader = nullptr;
    bool ownsTexture = false;
};

// Grows the light's map by the bounds, or appends one unless a local light
// lies wholly beyond the shadow distance.
void PutAdditionalShadowLight(const AABB& bounds, ActiveLight& light, const Matrix4x4f& worldToCamera, float shadowDistance,
                              dynamic_array<ForwardShadowMap>& maps);

// "_World2Shadow", "_ShadowMapTexture", the fade and the sampling offsets.
void SetLightShadowProps(const Camera& camera, const Light& light, RenderTexture* texture, const Matrix4x4f& worldToShadow,
                         Rizuzev::ShaderPassContext& context);

class ForwardShadows
{
public:
    ForwardShadows();
    ~ForwardShadows();

    // One receiver of this call's shadows: its main light's, and its additive
    // lights' when the subshader's additive passes draw shadows.
    void CollectReceiver(const AABB& bounds, const ForwardLightsBlock& block, const RenderLoopContext& context, bool additionalShadows);
    // After all objects: cache look-ups and preparation jobs.
    void Prepare(const RenderLoopContext& context);
    // When drawing starts: the maps, the screen-space mask, the cache.
    void RenderMaps(const RenderLoopContext& context, Rizuzev::ShaderPassContext& passContext);
    // Releases owned textures and the job headers.
    void Cleanup();
    const ForwardShadowMap* Find(const ActiveLight* light) const;
    // Whether this call draws any light's shadows (after Prepare).
    bool Any() const { return m_Enabled && (m_HasMain || !m_Additional.empty()); }

    // The screen-space shadow texture of a light from shadow data in hand (a
    // cache entry: its map and matrices), as a forward call makes it when
    // drawing starts: the data's own texture when it is a mono camera's mask
    // already or the light is not directional (the shadow keywords then
    // cleared), else a mask collected from the data's cascaded map, which the
    // data keeps. ownsTexture tells whether the caller releases the result.
    static RenderTexture* CollectShadows(const ShadowCachingData& data, const Light& light, bool soft, const RenderLoopContext& context,
                                         Rizuzev::ShaderPassContext& passContext, bool& ownsTexture);

    ForwardShadowMap m_Main;
    bool m_HasMain = false;
    bool m_MainScreenSpace = false;
    dynamic_array<ForwardShadowMap> m_Additional;

private:
    void RenderLightShadowMaps(ForwardShadowMap& map, bool soft, const RenderLoopContext& context, Rizuzev::ShaderPassContext& passContext);
    // From the map's data on: its texture, the screen-space mask of a
    // directional light, the keywords. Returns whether a mask was made.
    static bool UseShadowData(ForwardShadowMap& map, const Light& light, ShadowCachingData& data, bool fromCache, bool collect, bool soft,
                              const RenderLoopContext& context, Rizuzev::ShaderPassContext& passContext);
    bool m_Enabled = false;
};
