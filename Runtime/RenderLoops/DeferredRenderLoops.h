// The two deferred rendering paths: deferred shading (a four-target G-buffer,
// stencil-tagged lights and reflection probes accumulated into the light
// buffer, then the final pass) and the light pre-pass (normals and specular,
// a light buffer, then every object again with its final pass). Objects
// without a subshader for the path come back as leftovers for the forward
// path. Main thread, except the sort jobs.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/RenderLoops/RenderLoop.h"

class RenderTexture;
class ReflectionProbe;
struct ActiveLights;

// The queue order of both paths: layering, queue, optionally a coarse
// front-to-back bucket, lightmap, static batch, material, then nearest first
// (the pre-pass breaking the last tie by distance-sort priority).
struct RenderDeferredObjectSorter
{
    bool coarseDistance;
    bool operator()(const RenderObjectData& a, const RenderObjectData& b) const;
};
struct RenderPrePassObjectSorter
{
    bool coarseDistance;
    bool operator()(const RenderObjectData& a, const RenderObjectData& b) const;
};
// The flat ambient colour of a linear-space project: sRGB to linear below 1,
// a 2.2 power above.
float DeferredAmbientToLinear(float x);
// Whether the camera's opaque sort mode asks for the coarse bucket.
bool DeferredCoarseDistance(int opaqueSortMode);
class GfxDevice;
// Whether the lights read the camera's depth from a texture: a native depth
// texture, or the copy the GL devices resolve (they claim no native ones).
bool DeferredLightsReadDepthTexture(GfxDevice& device);

// Least important first; with equal importance the larger box first. A null
// probe counts as importance 1 and zero extents; NaN extents sort last.
bool ReflProbeOrder(int importanceA, float squaredExtentA, int importanceB, float squaredExtentB);
struct ReflProbeSorter
{
    bool operator()(const ReflectionProbe* a, const ReflectionProbe* b) const;
};

// Stencil reference of one G-buffer or base-pass object.
int DeferredStencilReference(uint32_t lightmapIndex, bool usesLightProbes, bool withinShadowDistance, int layerBit);
// Whether the object (by its view distance and bounds) reaches into the shadow distance.
bool IsWithinShadowDistance(float distanceAlongView, const AABB& bounds, const Matrix4x4f& worldToCamera, float shadowDistance);

void DoDeferredRenderLoop(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects, dynamic_array<RenderObjectData>& leftovers,
                          RenderTexture*& depthTexture, RenderTexture*& depthNormalsTexture, const ActiveLights& activeLights, bool& depthResolved);
void DoPrePassRenderLoop(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects, dynamic_array<RenderObjectData>& leftovers,
                         RenderTexture*& depthTexture, RenderTexture*& depthNormalsTexture, const ActiveLights& activeLights, bool& depthResolved);

class Camera;
class BuiltinShaderParamValues;
// The camera's shadow centre-and-type and fade vectors at full strength.
void CalculateDeferredShadowFade(Camera& camera, Vector4f& centerAndType, Vector4f& fade);
void SetDeferredBuiltinVector(BuiltinShaderParamValues& values, const char* name, const Vector4f& value);
// Sets the shadow centre-and-type and the flat ambient (in the active colour
// space) that both deferred paths hand their passes; answers the fade vector.
Vector4f SetDeferredShadowFadeAndAmbient(Camera& camera, BuiltinShaderParamValues& values);
class BaseRenderer;
class RenderSettings;
struct SphericalHarmonicsL2;
// An object's ambient coefficients: its light probes' where they are baked
// and resolve, else the render settings' final ambient probe (zero without).
SphericalHarmonicsL2 DeferredObjectAmbientSH(const RenderSettings* settings, bool probesBaked, BaseRenderer& renderer, const AABB& worldAABB);

// Test-only: when set, each deferred path calls it once the lights are in
// the light buffer (before the final pass), with the camera target's depth
// and stencil still bound, so a test can read back its buffers.
struct DeferredBuffersDump
{
    // 3: deferred shading, 2: light pre-pass.
    int path = 0;
    RenderTexture* gbuffer[4] = {nullptr, nullptr, nullptr, nullptr};
    RenderTexture* normalsSpec = nullptr;
    RenderTexture* lightBuffer = nullptr;
    RenderTexture* cameraTarget = nullptr;
};
typedef void (*DeferredBuffersDumpFunc)(const DeferredBuffersDump& buffers);
extern DeferredBuffersDumpFunc g_DeferredBuffersDump;
