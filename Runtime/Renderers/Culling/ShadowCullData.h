// What shadow code needs of the culling camera (made once per cull and freed
// with the culling results) and the record of one shadowed light for one view.
#pragma once

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Renderers/Culling/CullingOutput.h"
#include "Runtime/Renderers/Culling/CullingParameters.h"

namespace Umbra { class ShadowCullerExt; }

// A plain record: culling allocates it from temporary memory and frees it
// without running a destructor.
struct ShadowCullData
{
    Camera* camera;
    Matrix4x4f cameraClipToWorld;
    Matrix4x4f cameraWorldToClip;
    Matrix4x4f actualWorldToClip;
    Vector3f eyePos;
    Vector3f viewDir;
    float viewWidth;
    float viewHeight;
    float layerCullDistances[kCullingLayerCount];
    bool layerCullSpherical;
    float baseFarDistance;
    Plane cameraCullPlanes[6];
    Plane shadowCullPlanes[6];
    Vector3f shadowCullCenter;
    float shadowCullRadius;
    float shadowCullSquareRadius;
    bool useSphereCulling;
    float shadowDistance;
    float projectionNear;
    float projectionFar;
    float farPlaneScale;
    const SceneCullingParameters* sceneCullParameters;
    ShaderReplaceData shaderReplaceData;
    // The view and projection the camera was culled with. A stereo camera
    // renders its shadow maps with these (the view both eyes share), not with
    // the eye it happens to be rendering.
    Matrix4x4f cameraWorldToCamera;
    Matrix4x4f cameraProjection;
};

struct alignas(16) ShadowedLight
{
    // Index of the light in the culling results' active lights.
    int lightIndex;
    // Shadow casters, one index list per renderer list.
    CullingOutput visibleCasters;
    JobFence cullFence;
    // A copy of the camera's parameters with the light's planes.
    SceneCullingParameters cullParameters;
    Umbra::ShadowCullerExt* umbraShadowCuller;
};
