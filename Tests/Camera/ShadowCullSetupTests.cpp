// The shadow cull record of a camera: matrices and planes against GLM, the
// fall-back to the implicit projection for projections not seen from the eye,
// the shadow sphere of the stable and close-fit projections, and the shadow
// fade values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#define GLM_FORCE_CTOR_INIT
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "Runtime/Camera/ShadowCullSetup.h"
#include "Runtime/Core/Math/FrustumGeometry.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Tests/Renderers/RendererTestSupport.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"

namespace
{
// GLM indexes a matrix as m[column][row], while Get takes the row first, so the indices swap here.
// The translation held in m[3][0] to m[3][2] ends up in column 3, rows 0 to 2.
Matrix4x4f FromGlm(const glm::mat4& m)
{
    Matrix4x4f out;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            out.Get(row, column) = m[column][row];
    return out;
}

// Walks the 16 elements by flat index, so a failure reports a storage position rather than a row
// and column. A tolerance of 0 demands equal values, which the tests use where a matrix must pass
// through unchanged.
void ExpectMatrixNear(const Matrix4x4f& expected, const Matrix4x4f& actual, float tolerance, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << what << " element " << i;
}

// A plane of a GLM world-to-clip matrix in double: row 3 plus or minus a row, normalised.
Plane GlmPlane(const glm::mat4& m, int axis, int sign)
{
    // A point is inside when w + sign * axis is at least 0, so axis 0 with sign 1 keeps x >= -w,
    // the left plane, and sign -1 keeps x <= w, the right one. Normals therefore point into the
    // frustum. All four terms are divided by the normal's length, which makes the distance a
    // world-space length.
    double p[4];
    for (int c = 0; c < 4; ++c)
        p[c] = double(m[c][3]) + sign * double(m[c][axis]);
    const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    return Plane(float(p[0] / length), float(p[1] / length), float(p[2] / length), float(p[3] / length));
}

void ExpectPlaneNear(const Plane& expected, const Plane& actual, const char* what)
{
    EXPECT_NEAR(expected.normal.x, actual.normal.x, 1e-5f) << what;
    EXPECT_NEAR(expected.normal.y, actual.normal.y, 1e-5f) << what;
    EXPECT_NEAR(expected.normal.z, actual.normal.z, 1e-5f) << what;
    EXPECT_NEAR(expected.distance, actual.distance, 1e-3f) << what;
}

class ShadowCullSetupTest : public ::testing::Test
{
protected:
    // The classes are registered once for the whole binary, with the other
    // render-loop tests' environment.
    static void SetUpTestSuite() { EnsureRendererTestEnvironment(); }

    void TearDown() override
    {
        // Only tests that called UseShadowProjection own a manager. The context entry has to be
        // cleared along with it, or later tests in the same binary would find a pointer to a
        // destroyed object.
        if (m_Quality != nullptr)
        {
            DestroySingleObject(m_Quality);
            SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
        }
    }

    // A quality manager whose only level has the given shadow projection.
    void UseShadowProjection(int projection)
    {
        // A test may switch projections midway: the previous manager is destroyed here and the
        // context entry is overwritten at the end, so one manager at most belongs to the fixture.
        if (m_Quality != nullptr)
            DestroySingleObject(m_Quality);
        m_Quality = static_cast<QualitySettings*>(
            Object::Produce(QualitySettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Quality->Reset();
        // The fields are edited in a local copy and take effect only through SetStoredFields. With
        // a single level, index 0 is the only valid currentQuality, so both are set together.
        QualitySettings::StoredFields fields = m_Quality->GetStoredFields();
        fields.levels.assign(1, QualitySettings::QualitySetting());
        fields.levels[0].shadowProjection = projection;
        fields.currentQuality = 0;
        m_Quality->SetStoredFields(std::move(fields));
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_Quality);
    }

    QualitySettings* m_Quality = nullptr;
};

// The eye is off the origin and the direction is tilted on each axis, so a swapped axis or a wrong
// sign shows in the comparisons. kLook must be unit length, because the tests use eye + forward *
// d as the point at depth d.
const glm::vec3 kEye(1.0f, 2.0f, 3.0f);
const glm::vec3 kLook = glm::normalize(glm::vec3(0.3f, -0.2f, -1.0f));
}  // namespace

TEST_F(ShadowCullSetupTest, PerspectiveCameraPlanesLieAtTheShadowAndFarDistances)
{
    // The far clip (100) and the shadow distance (40) differ on purpose in the checks below: the
    // shadow planes must end at 40 and the camera planes at 100, so mixing them up fails.
    const ShadowCullCamera camera = MakePerspectiveShadowCullCamera(Vector3f(kEye.x, kEye.y, kEye.z), Vector3f(kLook.x, kLook.y, kLook.z),
                                                                    60.0f, 0.3f, 100.0f, 640.0f, 480.0f, 40.0f);
    const glm::mat4 view = glm::lookAt(kEye, kEye + kLook, glm::vec3(0, 1, 0));
    const glm::mat4 worldToClip = glm::perspective(glm::radians(60.0f), 640.0f / 480.0f, 0.3f, 100.0f) * view;
    ExpectMatrixNear(FromGlm(worldToClip), camera.worldToClip, 1e-4f, "world to clip");

    ShadowCullData data;
    SetupShadowCullData(camera, camera.position, ShaderReplaceData(), nullptr, data);
    ExpectMatrixNear(camera.worldToClip, data.actualWorldToClip, 0.0f, "actual");
    ExpectMatrixNear(camera.worldToClip, data.cameraWorldToClip, 0.0f, "an ordinary perspective culls with its own matrix");
    ExpectMatrixNear(Matrix4x4f::CreateIdentity(), data.cameraClipToWorld * data.cameraWorldToClip, 1e-4f, "inverse");

    const Vector3f forward(kLook.x, kLook.y, kLook.z);
    const Vector3f eye(kEye.x, kEye.y, kEye.z);
    EXPECT_NEAR(0.0f, Magnitude(data.viewDir - forward), 1e-5f);
    // This is the eye's own position along the view direction, here -3.1 / 1.063 = -2.916. Adding
    // a depth to it gives that depth's world-space offset along viewDir, so depth 40 lies at about
    // 37.08.
    EXPECT_NEAR(Dot(eye, forward), data.baseFarDistance, 1e-5f);
    const char* names[4] = {"left", "right", "bottom", "top"};
    for (int i = 0; i < 4; ++i)
    {
        // i / 2 picks the x or y row and even i takes the plus sign, so i = 0 to 3 gives left,
        // right, bottom, top, matching names. The side planes are shared by both sets; only depth
        // limits can differ.
        ExpectPlaneNear(GlmPlane(worldToClip, i / 2, i % 2 == 0 ? 1 : -1), data.shadowCullPlanes[i], names[i]);
        ExpectPlaneNear(data.shadowCullPlanes[i], data.cameraCullPlanes[i], names[i]);
    }
    // A point just inside each depth limit is inside, just outside is not.
    struct Depth
    {
        const Plane& plane;
        float depth;
        float side;
    };
    // The side is the direction in which depth moves inwards: 1 for the near plane, where 0.31 is
    // inside and 0.29 outside, and -1 for a far plane, where 39.99 is inside and 40.01 outside.
    const Depth depths[] = {{data.shadowCullPlanes[kPlaneFrustumNear], 0.3f, 1.0f},
                            {data.shadowCullPlanes[kPlaneFrustumFar], 40.0f, -1.0f},
                            {data.cameraCullPlanes[kPlaneFrustumFar], 100.0f, -1.0f}};
    for (const Depth& d : depths)
    {
        EXPECT_GT(d.plane.GetDistanceToPoint(eye + forward * (d.depth + d.side * 0.01f)), 0.0f) << d.depth;
        EXPECT_LT(d.plane.GetDistanceToPoint(eye + forward * (d.depth - d.side * 0.01f)), 0.0f) << d.depth;
    }

    EXPECT_EQ(640.0f, data.viewWidth);
    EXPECT_EQ(480.0f, data.viewHeight);
    EXPECT_FLOAT_EQ(0.4f, data.farPlaneScale);
    EXPECT_EQ(-1, data.shaderReplaceData.replacementTagID);
    // The stable projection (the default level's) bounds the range by a sphere
    // ahead of the camera.
    const float offset = 0.4f * (1.0f - 60.0f / 180.0f);
    // With a 60-degree field of view the offset is 0.4 * 2/3 = 0.2667. The centre then lies 10.667
    // ahead and the radius is 29.333, so the sphere's front just reaches the shadow distance of
    // 40.
    EXPECT_TRUE(data.useSphereCulling);
    EXPECT_NEAR(0.0f, Magnitude(data.shadowCullCenter - (eye + forward * (40.0f * offset))), 1e-4f);
    EXPECT_FLOAT_EQ((1.0f - offset) * 40.0f, data.shadowCullRadius);
    EXPECT_FLOAT_EQ(data.shadowCullRadius * data.shadowCullRadius, data.shadowCullSquareRadius);
}

TEST_F(ShadowCullSetupTest, ProjectionsNotSeenFromTheEyeCullWithTheImplicitOne)
{
    const ShadowCullCamera base = MakePerspectiveShadowCullCamera(Vector3f(kEye.x, kEye.y, kEye.z), Vector3f(kLook.x, kLook.y, kLook.z),
                                                                  60.0f, 0.3f, 100.0f, 640.0f, 480.0f, 40.0f);
    // An oblique near plane (a water reflection's clip plane) and an
    // orthographic projection.
    glm::mat4 oblique = glm::perspective(glm::radians(60.0f), 640.0f / 480.0f, 0.3f, 100.0f);
    const glm::vec4 clipPlane(0.0f, 0.6f, -0.8f, -2.0f);
    const glm::vec4 q(0.3f, -0.4f, 1.0f, 0.02f);
    // Only the clip-space z row is replaced, by c minus the w row. Where c dotted with a point is
    // 0 this gives z = -w, so the near plane falls on clipPlane, while x, y and w stay those of
    // the perspective.
    const glm::vec4 c = clipPlane * (2.0f / glm::dot(clipPlane, q));
    for (int column = 0; column < 4; ++column)
        oblique[column][2] = c[column] - oblique[column][3];
    const glm::mat4 ortho = glm::ortho(-5.0f, 5.0f, -3.75f, 3.75f, 0.3f, 100.0f);
    const glm::mat4 projections[] = {oblique, ortho};
    for (const glm::mat4& projection : projections)
    {
        ShadowCullCamera camera = base;
        // Only worldToClip changes; implicitProjection keeps the base camera's perspective. The
        // two results can thus be told apart: the actual matrix must follow the override and the
        // culling matrix must not.
        camera.worldToClip = FromGlm(projection) * camera.worldToCamera;
        ShadowCullData data;
        SetupShadowCullData(camera, camera.position, ShaderReplaceData(), nullptr, data);
        ExpectMatrixNear(camera.worldToClip, data.actualWorldToClip, 0.0f, "actual");
        ExpectMatrixNear(camera.implicitProjection * camera.worldToCamera, data.cameraWorldToClip, 1e-6f, "implicit");
        ExpectMatrixNear(Matrix4x4f::CreateIdentity(), data.cameraClipToWorld * data.cameraWorldToClip, 1e-4f, "its inverse");
    }
}

TEST_F(ShadowCullSetupTest, TheCloseFitProjectionUsesNoSphere)
{
    UseShadowProjection(0);
    const ShadowCullCamera camera = MakePerspectiveShadowCullCamera(Vector3f(1, 2, 3), Vector3f(0, 0, -1), 60.0f, 0.3f, 100.0f, 64.0f, 64.0f, 40.0f);
    ShadowCullData data;
    SetupShadowCullData(camera, camera.position, ShaderReplaceData(), nullptr, data);
    EXPECT_FALSE(data.useSphereCulling);
    EXPECT_EQ(Vector3f(0, 0, 0), data.shadowCullCenter);
    EXPECT_EQ(1e15f, data.shadowCullRadius);
    // The square is about 1e30, still finite in a float, so a squared-distance comparison against
    // it stays meaningful.
    EXPECT_EQ(1e15f * 1e15f, data.shadowCullSquareRadius);

    Vector4f centerAndType;
    float distance = 0.0f, range = 0.0f;
    // Without a sphere the function returns false, reports the camera position with w = 0 and
    // leaves the range at the full shadow distance.
    EXPECT_FALSE(CalculateLightShadowCenterAndType(camera, centerAndType, distance, range));
    EXPECT_EQ(Vector4f(1, 2, 3, 0), centerAndType);
    EXPECT_EQ(40.0f, distance);
    EXPECT_EQ(40.0f, range);

    // The same camera now gives another answer, since only the quality level changed. The centre
    // moves 10.667 along -z, from 3 to about -7.667, and w becomes 1.
    UseShadowProjection(1);
    EXPECT_TRUE(CalculateLightShadowCenterAndType(camera, centerAndType, distance, range));
    const float offset = 0.4f * (1.0f - 60.0f / 180.0f);
    EXPECT_NEAR(3.0f - 40.0f * offset, centerAndType.z, 1e-5f);
    EXPECT_EQ(1.0f, centerAndType.w);
    EXPECT_FLOAT_EQ((1.0f - offset) * 40.0f, range) << "the range becomes the sphere's radius";
}

TEST_F(ShadowCullSetupTest, SphereOffsetFollowsTheFieldOfView)
{
    struct Case
    {
        bool orthographic;
        float fieldOfView;
        float offset;
    };
    // The offset is 0.4 * (1 - fieldOfView / 180), so 90 degrees gives 0.2. An orthographic camera
    // ignores its field of view and takes the full 0.4. At 270 degrees the formula would give
    // -0.2, which must be clamped to 0.
    const Case cases[] = {{true, 60.0f, 0.4f}, {false, 90.0f, 0.2f}, {false, 0.0f, 0.4f}, {false, 180.0f, 0.0f}, {false, 270.0f, 0.0f}};
    for (const Case& c : cases)
    {
        ShadowCullCamera camera;
        camera.orthographic = c.orthographic;
        camera.fieldOfView = c.fieldOfView;
        EXPECT_FLOAT_EQ(c.offset, CalculateShadowSphereOffset(camera)) << c.fieldOfView << (c.orthographic ? " ortho" : "");
    }
}

TEST_F(ShadowCullSetupTest, ShadowFadeCoversTheLastFifthOfTheRange)
{
    ShadowCullCamera camera;
    camera.farClip = 100.0f;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float strength, distance, range;
        Vector4f fade;
    };
    // x is 1 - strength and y is farClip / distance, 100 / 40 = 2.5. The ramp z * d + w has z = 1
    // / (0.2 * distance) = 1/8 and w = 1 - range * z. It climbs from 0 at 32 to 1 at 40 in the
    // first case, and from 22 to 30 in the second, where the range is shorter. A range of 0 or
    // less gives a constant 1 and an infinite y.
    const Case cases[] = {
        {0.75f, 40.0f, 40.0f, Vector4f(0.25f, 2.5f, 0.125f, -4.0f)},
        {1.0f, 40.0f, 30.0f, Vector4f(0.0f, 2.5f, 0.125f, -2.75f)},
        {0.5f, 40.0f, 0.0f, Vector4f(0.5f, inf, 0.0f, 1.0f)},
        {0.5f, 40.0f, -3.0f, Vector4f(0.5f, inf, 0.0f, 1.0f)},
    };
    for (const Case& c : cases)
    {
        Vector4f fade;
        CalculateLightShadowFade(camera, c.strength, c.distance, c.range, fade);
        // EXPECT_FLOAT_EQ accepts two equal infinities, which the y component of the last two
        // cases relies on.
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(c.fade[i], fade[i]) << "range " << c.range << " component " << i;
    }
}
