// A camera's shadow cull record filled from the camera component: the same
// matrices, side planes and near plane as the camera's own culling, the far
// plane at its shadow distance, and the pixel size of its viewport.
#include <gtest/gtest.h>

#include "Runtime/Camera/CameraShadowCullData.h"
#include "Runtime/Core/Math/FrustumGeometry.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/Culling/CullingParameters.h"
#include "Tests/Camera/Support/CameraTestSupport.h"

namespace
{
// Configures one camera, runs its own culling calculation and the shadow cull setup on it, then
// compares the two results field by field. The fixture adds nothing to CameraTest beyond a
// separate suite name. The camera must be fully configured before either calculation, since both
// read its current lens and pose.
class CameraShadowCullDataTest : public CameraTest
{
};
}  // namespace

TEST_F(CameraShadowCullDataTest, TheRecordMatchesTheCamerasOwnCulling)
{
    Camera& camera = MakeCamera(Vector3f(1, 2, 3));
    camera.SetFov(50.0f);
    camera.SetNear(0.5f);
    camera.SetFar(80.0f);
    CullingParameters culling;
    camera.CalculateCullingParameters(culling);

    ShadowCullData data;
    SetupShadowCullData(camera, camera.GetPosition(), ShaderReplaceData(), nullptr, data);
    // Zero tolerance: with no override in play, both matrices have to equal the camera's
    // world-to-clip matrix exactly.
    cameratest::ExpectMatrixNear(data.actualWorldToClip, cameratest::ToGLM(camera.GetWorldToClipMatrix()), 0.0f);
    cameratest::ExpectMatrixNear(data.cameraWorldToClip, cameratest::ToGLM(camera.GetWorldToClipMatrix()), 0.0f);
    EXPECT_EQ(Vector3f(1, 2, 3), data.eyePos);
    EXPECT_NEAR(1.0f, data.viewDir.z, 1e-6f) << "the camera looks along +Z";
    // The inclusive bound takes in the side planes and the near plane but leaves out the far
    // plane, which is checked on its own below.
    for (int i = 0; i <= kPlaneFrustumNear; ++i)
    {
        EXPECT_NEAR(culling.cullingPlanes[i].normal.x, data.cameraCullPlanes[i].normal.x, 1e-6f) << i;
        EXPECT_NEAR(culling.cullingPlanes[i].normal.y, data.cameraCullPlanes[i].normal.y, 1e-6f) << i;
        EXPECT_NEAR(culling.cullingPlanes[i].normal.z, data.cameraCullPlanes[i].normal.z, 1e-6f) << i;
        EXPECT_NEAR(culling.cullingPlanes[i].distance, data.cameraCullPlanes[i].distance, 1e-5f) << i;
    }
    EXPECT_NEAR(culling.cullingPlanes[kPlaneFrustumFar].distance, data.cameraCullPlanes[kPlaneFrustumFar].distance, 1e-4f);
    EXPECT_EQ(camera.CalculateShadowDistance(), data.shadowDistance);
    // The shadow planes end at the shadow distance, measured from the base far distance, while the
    // camera planes above keep the camera's own far distance.
    EXPECT_NEAR(data.baseFarDistance + data.shadowDistance, data.shadowCullPlanes[kPlaneFrustumFar].distance, 1e-4f);
    EXPECT_EQ(camera.GetCameraRect(true).width, data.viewWidth);
    EXPECT_EQ(camera.GetCameraRect(true).height, data.viewHeight);
    EXPECT_EQ(0.5f, data.projectionNear);
    EXPECT_EQ(80.0f, data.projectionFar);
}
