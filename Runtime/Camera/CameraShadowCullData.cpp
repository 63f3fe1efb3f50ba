/*
 * Copies what shadow culling reads of a camera into a plain record, so that the general set-up,
 * called by the camera overload below, works from that record.
 */
#include "Runtime/Camera/CameraShadowCullData.h"

#include <cstring>

#include "Runtime/Camera/Camera.h"

ShadowCullCamera MakeShadowCullCamera(Camera& camera)
{
    ShadowCullCamera view;
    view.camera = &camera;
    view.worldToClip = camera.GetWorldToClipMatrix();
    view.worldToCamera = camera.GetWorldToCameraMatrix();
    view.projection = camera.GetProjectionMatrix();
    // Written straight into the record through the output argument, for the same near and far
    // planes stored below.
    camera.GetImplicitProjectionMatrix(camera.GetNear(), camera.GetFar(), view.implicitProjection);
    view.position = camera.GetPosition();
    view.nearClip = camera.GetNear();
    view.farClip = camera.GetFar();
    view.projectionNear = camera.GetProjectionNear();
    view.projectionFar = camera.GetProjectionFar();
    view.fieldOfView = camera.GetFov();
    view.orthographic = camera.GetOrthographic();
    view.shadowDistance = camera.CalculateShadowDistance();
    view.pixelRect = camera.GetCameraRect(true);
    // The size is that of the record's array, so the camera's array must hold at least as many
    // entries.
    std::memcpy(view.layerCullDistances, camera.GetLayerCullDistances(), sizeof(view.layerCullDistances));
    view.layerCullSpherical = camera.GetLayerCullSpherical();
    return view;
}

void SetupShadowCullData(Camera& camera, const Vector3f& eyePos, const ShaderReplaceData& shaderReplaceData,
                         const SceneCullingParameters* sceneCullParameters, ShadowCullData& data)
{
    SetupShadowCullData(MakeShadowCullCamera(camera), eyePos, shaderReplaceData, sceneCullParameters, data);
}
