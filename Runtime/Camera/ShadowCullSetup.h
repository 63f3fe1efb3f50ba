// Filling the shadow cull record of a camera (ShadowCullData): its matrices,
// its frustum planes at the far and at the shadow distance, the spherical
// shadow range and its per-layer cull distances. Light culling, shadow caster
// culling, shadow-map preparation and the render loops read the record, also
// from jobs, without locks: it is written only on the main thread before any
// of them starts.
//
// Also here: the shadow sphere and the shadow fade values the render loops put
// into a light's shadow properties.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Plane.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Renderers/Culling/ShadowCullData.h"

// What the shadow cull record reads of the culling camera, taken from it in
// one place (MakeShadowCullCamera, Runtime/Camera/CameraShadowCullData.h) so
// the record's rules do not depend on how the camera stores them. Matrices are
// the camera's as it renders this frame.
struct ShadowCullCamera
{
    Camera* camera = nullptr;
    Matrix4x4f worldToClip;
    // The view matrix (camera looking down -z).
    Matrix4x4f worldToCamera;
    // The projection the camera renders with (a custom one when it has one).
    Matrix4x4f projection;
    // The projection the camera would have from its field of view (or
    // orthographic size), aspect and clip distances, ignoring a custom one.
    Matrix4x4f implicitProjection;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float projectionNear = 0.3f;
    float projectionFar = 1000.0f;
    // Vertical, in degrees.
    float fieldOfView = 60.0f;
    bool orthographic = false;
    // The quality level's shadow distance, at most the far clip distance.
    float shadowDistance = 0.0f;
    // The pixel rectangle clipped to the target.
    Rectf pixelRect;
    float layerCullDistances[kCullingLayerCount] = {};
    bool layerCullSpherical = false;
};

// A perspective view at position looking along forward (world up +y, or +z
// when looking straight up or down) over a width x height pixel rectangle:
// what light culling reads of a camera, for views without a camera component.
ShadowCullCamera MakePerspectiveShadowCullCamera(const Vector3f& position, const Vector3f& forward, float fieldOfView, float nearClip,
                                                 float farClip, float width, float height, float shadowDistance);

// The radius of the shadow range when no sphere bounds it.
const float kNoShadowSphereRadius = 1e15f;

void SetupShadowCullData(const ShadowCullCamera& camera, const Vector3f& eyePos, const ShaderReplaceData& shaderReplaceData,
                         const SceneCullingParameters* sceneCullParameters, ShadowCullData& data);

// The camera's six planes of worldToClip with its near and far planes rebuilt
// from its view: near at the near clip distance, far facing back at farDistance.
// baseFarDistance receives dot(position, forward).
void CalculateCameraFrustumPlanes(const ShadowCullCamera& camera, const Matrix4x4f& worldToClip, float farDistance, Plane planes[6],
                                  float& baseFarDistance);

// The fraction of the shadow distance by which the shadow sphere's centre lies
// ahead of the camera.
float CalculateShadowSphereOffset(const ShadowCullCamera& camera);
// With a spherical (stable) shadow projection, the shadow sphere; false and the
// outputs untouched with the close-fit projection.
bool CalculateSphericalShadowRange(const ShadowCullCamera& camera, Vector3f& center, float& radius);
// (centre, 1 for a sphere else 0); shadowDistance and shadowRange receive the
// camera's shadow distance, the range then the sphere's radius.
bool CalculateLightShadowCenterAndType(const ShadowCullCamera& camera, Vector4f& centerAndType, float& shadowDistance, float& shadowRange);
// (1 - strength, far / distance, 1 / fade length, -fade start / fade length),
// fading over the last fifth of the shadow distance; (1 - strength, +inf, 0, 1)
// without a range.
void CalculateLightShadowFade(const ShadowCullCamera& camera, float shadowStrength, float shadowDistance, float shadowRange, Vector4f& fade);
