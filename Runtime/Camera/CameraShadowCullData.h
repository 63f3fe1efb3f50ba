// A camera's shadow cull record, filled from the camera component: what the
// record reads of it (matrices refreshed, so main thread only), and the
// set-up the camera's cull runs when it culls lights.
#pragma once

#include "Runtime/Camera/ShadowCullSetup.h"

class Camera;

ShadowCullCamera MakeShadowCullCamera(Camera& camera);
void SetupShadowCullData(Camera& camera, const Vector3f& eyePos, const ShaderReplaceData& shaderReplaceData,
                         const SceneCullingParameters* sceneCullParameters, ShadowCullData& data);
