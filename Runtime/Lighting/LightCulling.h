// A camera's light culling: from the light manager's list to the camera's
// ActiveLights. Directional lights that may light something come first (the
// main one leading), then the spot and point lights whose volume meets the
// view, each with its screen rectangle, bounds, shadow-range flags and a fade
// for lights just outside the view.
//
// Order within one cull (the camera's light culling drives it): reserve the
// arrays for the manager's light count; FindActiveLights; AddDirectionalLights;
// CullLocalLights (jobs); complete its fence; AddActiveLocalLights. The
// gathering, the directional set-up and AddActiveLocalLights run on the main
// thread; the range jobs only read lights, spheres and the cull record while
// the main thread waits, and each writes its own slots of the output arrays.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Renderers/Culling/CullingParameters.h"
#include "Runtime/Renderers/Culling/ShadowCullData.h"
#include "Runtime/Renderers/SceneNode.h"

class Light;

// Written by the range job for each local light.
struct LightScreenInfo
{
    // Viewport units.
    Rectf screenRect;
    // The light's hull projects to a non-empty rectangle.
    bool isVisible;
};

struct LocalLightCullingParameters
{
    // Normal the camera's view direction, through the eye.
    Plane eyePlane;
    float farClip;
    // The shadow distance lies beyond the near clip distance.
    bool shadowsEnabled;
    // Carried for the occlusion module.
    uint32_t cullingMask;
};

// One per cull, from the job-temporary allocator; the combine job frees it.
struct LocalLightCullJobData
{
    const SceneCullingParameters* cullingParameters;
    const Vector4f* spheres;
    const int* shadowFlags;
    const Light* const* lights;
    const ShadowCullData* shadowCullData;
    IndexList* visibleLights;
    IndexList* offscreenLights;
    float* offscreenFades;
    LightScreenInfo* screenInfos;
    BlockRange blockRanges[kMaximumBlockRangeCount];
    int offscreenCounts[kMaximumBlockRangeCount];
    int rangeCount;
};

// Local lights are culled in ranges of at least this many.
const int kMinLocalLightsPerJob = 16;

// The camera's culling mask is read through the cull record's scene culling
// parameters (all layers when it has none). Spheres are (cached position,
// radius); a spot light's radius is its range over the cosine of half its
// angle. A shadow flag is 1 when the light casts shadows.
void FindActiveLights(dynamic_array<const Light*>& directionalLights, dynamic_array<const Light*>& localLights,
                      dynamic_array<Vector4f>& spheres, dynamic_array<int>& shadowFlags, const ShadowCullData& cullData);
void AddDirectionalLights(const Light* const* lights, size_t count, ActiveLights& activeLights);
void SetupActiveDirectionalLight(const Light& light, ActiveLight& activeLight);

// Schedules the range jobs after dependsOn (nothing without local lights). The
// index lists must have room for one entry per local light; the fades and the
// screen infos are sized here.
void CullLocalLights(JobFence& fence, const JobFence& dependsOn, const SceneCullingParameters& cullingParameters,
                     const dynamic_array<Vector4f>& spheres, const dynamic_array<int>& shadowFlags, IndexList& visibleLights,
                     IndexList& offscreenLights, dynamic_array<float>& offscreenFades, dynamic_array<LightScreenInfo>& screenInfos,
                     const Light* const* localLights, const ShadowCullData& cullData);
void FrustumAndOcculusionCullLocalLightsJob(LocalLightCullJobData* data, unsigned rangeIndex);
void FrustumAndOcculusionCullLocalLightsCombineJob(LocalLightCullJobData* data);

// The rectangle in viewport units of the light's hull (the cube of a point
// light, the pyramid of a spot light) clipped just in front of the near plane;
// lightToWorld is the light transform without scale. True when it has an extent.
bool CalculateLightScreenBounds(const ShadowCullData& cullData, const Light& light, const Matrix4x4f& lightToWorld, Rectf& rect);

LocalLightCullingParameters MakeLocalLightCullingParameters(const ShadowCullData& cullData);
// Appends the on-screen spot and point lights, then the off-screen ones (the
// jobs' entries first, then visible lights whose hull projected to nothing).
void AddActiveLocalLights(const ShadowCullData& cullData, const Light* const* localLights, const Vector4f* spheres,
                          const IndexList& visibleLights, float* offscreenFades, IndexList& offscreenLights, ActiveLights& activeLights,
                          const LightScreenInfo* screenInfos);
void AddActiveLocalLights(const LocalLightCullingParameters& parameters, const ShadowCullData& cullData, const Vector4f* spheres,
                          const Light* const* localLights, const IndexList& visibleLights, float* offscreenFades,
                          IndexList& offscreenLights, ActiveLights& activeLights, const LightScreenInfo* screenInfos);
void SetupActiveLocalLight(const LocalLightCullingParameters& parameters, const ShadowCullData& cullData, const Light& light,
                           Matrix4x4f lightToWorld, const Vector4f& sphere, Rectf screenRect, bool onScreen, float fade, int localIndex,
                           ActiveLight& activeLight);

// Whether world bounds lie within the camera's shadow range: inside or meeting
// the shadow sphere when one is used, else not wholly beyond the shadow far plane.
bool IsObjectWithinShadowRange(const ShadowCullData& cullData, const AABB& bounds);

// The whole of one camera's light culling in the order above, for callers that
// cull lights without a scene cull around them. The jobs run on the job queue
// (inline without one) and are complete on return.
void CullLightsForView(const SceneCullingParameters& cullingParameters, const ShadowCullData& cullData, ActiveLights& activeLights,
                       dynamic_array<Vector4f>& localLightSpheres);
