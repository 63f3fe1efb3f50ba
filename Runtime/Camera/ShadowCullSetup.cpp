/*
 * Turns a camera description into the matrices, planes and sphere that shadow culling tests
 * against, and into the centre and fade vectors of a light's shadow. SetupShadowCullData drives
 * the first part: it picks the real or the implicit projection, builds the frustum planes from
 * that choice, then adds the shadow sphere. The light functions reuse the same sphere calculation,
 * so culling and fading agree on where shadows end. Nothing is cached: results depend on the
 * arguments and, for the choice of sphere or close fit, on the current quality settings.
 */
#include "Runtime/Camera/ShadowCullSetup.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Core/Math/FrustumGeometry.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"

namespace
{
// A fraction of the shadow distance, reached by orthographic cameras and approached as the field
// of view nears zero.
const float kMaxSphereOffset = 0.4f;
// A projection counts as an ordinary perspective seen from the eye while every
// far corner lies within a tenth of the corner edge of where the near corner
// predicts it.
const float kProjectionTolerance = 0.01f;

Vector3f SafeNormalize(const Vector3f& v)
{
    // Vectors too short to give a direction become zero rather than infinities or NaN.
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

Matrix4x4f CameraToWorld(const ShadowCullCamera& camera)
{
    Matrix4x4f cameraToWorld;
    InvertMatrix4x4_Full(camera.worldToCamera.GetPtr(), cameraToWorld.GetPtr());
    return cameraToWorld;
}

// The camera-to-world image of (0, 0, -1).
Vector3f ViewDirection(const ShadowCullCamera& camera)
{
    return SafeNormalize(-CameraToWorld(camera).GetAxisZ());
}

// By similar triangles, a far corner lies far / near times as far from the eye as its near corner.
// An orthographic box breaks this: with near 1, far 100 and half size 5, corner (5, 5, -1)
// predicts (500, 500, -100), while the real far corner is (5, 5, -100).
bool IsPerspectiveSeenFromEye(const Matrix4x4f& clipToWorld, const Vector3f& eye, float ratio)
{
    Vector3f corners[8];
    GetFrustumPoints(clipToWorld, corners);
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& nearCorner = corners[i];
        const Vector3f& farCorner = corners[i + 4];
        const Vector3f predicted = eye + (nearCorner - eye) * ratio;
        // Both sides are squared lengths, so the tolerance of 0.01 is the square of one tenth.
        if (SqrMagnitude(predicted - farCorner) > kProjectionTolerance * SqrMagnitude(farCorner - nearCorner))
            return false;
    }
    return true;
}

bool UsesStableShadowProjection()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality settings, the default of a freshly constructed quality level decides.
    const int projection = quality != nullptr ? quality->GetCurrent().shadowProjection : QualitySettings::QualitySetting().shadowProjection;
    return projection != 0;
}
}  // namespace

ShadowCullCamera MakePerspectiveShadowCullCamera(const Vector3f& position, const Vector3f& forward, float fieldOfView, float nearClip,
                                                 float farClip, float width, float height, float shadowDistance)
{
    ShadowCullCamera camera;
    const Vector3f f = Normalize(forward);
    // Looking almost straight up or down, the cross product with +y would shrink towards zero and
    // leave no usable right vector.
    const Vector3f worldUp = std::fabs(f.y) > 0.999f ? Vector3f(0.0f, 0.0f, 1.0f) : Vector3f(0.0f, 1.0f, 0.0f);
    const Vector3f right = Normalize(Cross(f, worldUp));
    const Vector3f up = Cross(right, f);
    Matrix4x4f cameraToWorld;
    cameraToWorld.SetPositionAndOrthoNormalBasis(position, right, up, -f);
    InvertMatrix4x4_Full(cameraToWorld.GetPtr(), camera.worldToCamera.GetPtr());
    const float aspect = height > 0.0f ? width / height : 1.0f;
    camera.implicitProjection.SetPerspective(fieldOfView, aspect, nearClip, farClip);
    camera.projection = camera.implicitProjection;
    camera.worldToClip = camera.implicitProjection * camera.worldToCamera;
    camera.position = position;
    camera.nearClip = camera.projectionNear = nearClip;
    camera.farClip = camera.projectionFar = farClip;
    camera.fieldOfView = fieldOfView;
    camera.shadowDistance = shadowDistance < farClip ? shadowDistance : farClip;
    camera.pixelRect = Rectf(0.0f, 0.0f, width, height);
    return camera;
}

void CalculateCameraFrustumPlanes(const ShadowCullCamera& camera, const Matrix4x4f& worldToClip, float farDistance, Plane planes[6],
                                  float& baseFarDistance)
{
    ExtractProjectionPlanes(worldToClip, planes);
    const Matrix4x4f cameraToWorld = CameraToWorld(camera);
    const Vector3f back = SafeNormalize(cameraToWorld.GetAxisZ());
    const Vector3f position = cameraToWorld.GetPosition();
    // A point is inside where dot(normal, point) + distance is not negative. At z = 10 looking
    // along +z, back is (0, 0, -1): a near clip of 0.3 gives distance -10.3, baseFarDistance is
    // 10, and a far distance of 50 gives 60, which puts the far plane at z = 60.
    planes[kPlaneFrustumNear] = Plane(-back, Dot(back, position) - camera.nearClip);
    baseFarDistance = -Dot(back, position);
    planes[kPlaneFrustumFar] = Plane(back, baseFarDistance + farDistance);
}

void SetupShadowCullData(const ShadowCullCamera& camera, const Vector3f& eyePos, const ShaderReplaceData& shaderReplaceData,
                         const SceneCullingParameters* sceneCullParameters, ShadowCullData& data)
{
    data.camera = camera.camera;
    data.eyePos = eyePos;
    data.viewDir = ViewDirection(camera);

    data.shadowDistance = camera.shadowDistance;
    data.projectionNear = camera.projectionNear;
    data.projectionFar = camera.projectionFar;
    data.farPlaneScale = camera.shadowDistance / camera.projectionFar;
    data.viewWidth = camera.pixelRect.width;
    data.viewHeight = camera.pixelRect.height;

    data.actualWorldToClip = camera.worldToClip;
    // The inverse of the actual matrix is needed first for the eye test; the fallback below
    // overwrites it so that both culling matrices describe the same frustum.
    InvertMatrix4x4_Full(data.actualWorldToClip.GetPtr(), data.cameraClipToWorld.GetPtr());

    // Oblique, custom and orthographic projections cull shadows with the
    // camera's implicit perspective: the cascades and the shadow sphere assume
    // a frustum that widens from the eye.
    const float ratio = camera.projectionFar / camera.projectionNear;
    if (IsPerspectiveSeenFromEye(data.cameraClipToWorld, eyePos, ratio))
    {
        data.cameraWorldToClip = data.actualWorldToClip;
    }
    else
    {
        data.cameraWorldToClip = camera.implicitProjection * camera.worldToCamera;
        InvertMatrix4x4_Full(data.cameraWorldToClip.GetPtr(), data.cameraClipToWorld.GetPtr());
    }

    CalculateCameraFrustumPlanes(camera, data.cameraWorldToClip, camera.shadowDistance, data.shadowCullPlanes, data.baseFarDistance);
    // The two plane sets differ in the far distance alone, so the copy needs just that one value
    // replaced.
    std::memcpy(data.cameraCullPlanes, data.shadowCullPlanes, sizeof(data.cameraCullPlanes));
    data.cameraCullPlanes[kPlaneFrustumFar].distance = data.baseFarDistance + camera.farClip;

    data.shadowCullCenter = Vector3f(0.0f, 0.0f, 0.0f);
    // Stays in place when the close-fit projection leaves the outputs untouched. Its square, 1e30,
    // still fits in a float.
    float radius = kNoShadowSphereRadius;
    data.useSphereCulling = CalculateSphericalShadowRange(camera, data.shadowCullCenter, radius);
    data.shadowCullRadius = radius;
    data.shadowCullSquareRadius = radius * radius;

    std::memcpy(data.layerCullDistances, camera.layerCullDistances, sizeof(data.layerCullDistances));
    data.layerCullSpherical = camera.layerCullSpherical;
    data.sceneCullParameters = sceneCullParameters;
    data.shaderReplaceData = shaderReplaceData;
    data.cameraWorldToCamera = camera.worldToCamera;
    data.cameraProjection = camera.projection;
}

float CalculateShadowSphereOffset(const ShadowCullCamera& camera)
{
    if (camera.orthographic)
        return kMaxSphereOffset;
    // A wide view needs the sphere nearer the camera: 60 degrees gives 0.4 * 2/3, about 0.267, and
    // 90 degrees gives 0.2. Clamping keeps odd angles within 0 to 0.4.
    float fraction = 1.0f - camera.fieldOfView / 180.0f;
    fraction = fraction < 0.0f ? 0.0f : fraction > 1.0f ? 1.0f : fraction;
    return kMaxSphereOffset * fraction;
}

bool CalculateSphericalShadowRange(const ShadowCullCamera& camera, Vector3f& center, float& radius)
{
    if (!UsesStableShadowProjection())
        return false;
    const float distance = camera.shadowDistance;
    const float offset = CalculateShadowSphereOffset(camera);
    center = camera.position + ViewDirection(camera) * (distance * offset);
    // Offset and radius add up to the shadow distance, so the sphere touches it straight ahead.
    // With distance 150 and offset 0.2, the centre is 30 ahead and the radius is 120.
    radius = (1.0f - offset) * distance;
    return true;
}

bool CalculateLightShadowCenterAndType(const ShadowCullCamera& camera, Vector4f& centerAndType, float& shadowDistance, float& shadowRange)
{
    shadowDistance = camera.shadowDistance;
    shadowRange = camera.shadowDistance;
    // Range and centre get their close-fit values before the call, which changes them only for a
    // sphere.
    Vector3f center = camera.position;
    const bool isSphere = CalculateSphericalShadowRange(camera, center, shadowRange);
    centerAndType = Vector4f(center, isSphere ? 1.0f : 0.0f);
    return isSphere;
}

void CalculateLightShadowFade(const ShadowCullCamera& camera, float shadowStrength, float shadowDistance, float shadowRange, Vector4f& fade)
{
    fade.x = 1.0f - shadowStrength;
    if (shadowRange > 0.0f)
    {
        fade.y = camera.farClip / shadowDistance;
        // With range 120 and distance 150 the fade starts at 90, so z is 1/30 and w is -3: d * z +
        // w runs from 0 at 90 to 1 at 120.
        const float fadeStart = shadowRange - 0.2f * shadowDistance;
        fade.z = 1.0f / (shadowRange - fadeStart);
        fade.w = -fadeStart * fade.z;
    }
    else
    {
        fade.y = std::numeric_limits<float>::infinity();
        fade.z = 0.0f;
        fade.w = 1.0f;
    }
}
