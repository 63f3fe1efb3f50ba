// Pixel-space helpers against GLM: rounding, projection and unprojection
// through camera matrices, and frustum planes.
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Tests/Camera/Support/CameraTestSupport.h"

using cameratest::ToGLM;

namespace
{
struct RectCase
{
    Rectf input;
    RectInt expected;
};

// The size comes from the rounded edges, not from rounding the width. For x 10.4 and width 0.2 the
// edges 10.4 and 10.6 round to 10 and 11, so the width is 1; for y 20.6 both edges round to 21 and
// the height is 0. Rectangles that share an edge therefore still meet after rounding. Halves go
// up: 0.5 becomes 1.
TEST(RectfToRectIntTest, RoundsOriginAndFarEdges)
{
    const RectCase cases[] = {
        {Rectf(-0.6f, 0.5f, 1.0f, 1.0f), RectInt(-1, 1, 1, 1)},
        {Rectf(0.5f, 0.5f, 10.0f, 10.0f), RectInt(1, 1, 10, 10)},
        {Rectf(0.0f, 0.0f, 640.0f, 480.0f), RectInt(0, 0, 640, 480)},
        // Negative origins are floored.
        {Rectf(-2.3f, -0.2f, 3.0f, 3.0f), RectInt(-2, 0, 3, 3)},
        {Rectf(10.4f, 20.6f, 0.2f, 0.2f), RectInt(10, 21, 1, 0)},
    };
    for (const RectCase& c : cases)
    {
        const RectInt r = RectfToRectInt(c.input);
        EXPECT_EQ(c.expected, r) << c.input.x << "," << c.input.y << " " << c.input.width << "x" << c.input.height << " -> " << r.x << ","
                                 << r.y << " " << r.width << "x" << r.height;
    }
}

// Holds one perspective view twice, as GLM matrices for the reference and as engine matrices for
// the calls under test, both made from the same numbers.
class ProjectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_View = glm::lookAt(glm::vec3(1.0f, 2.0f, 3.0f), glm::vec3(-2.0f, 0.5f, -7.0f), glm::vec3(0.0f, 1.0f, 0.0f));
        m_Projection = glm::perspective(glm::radians(50.0f), 1.5f, 0.3f, 100.0f);
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
            {
                // GLM indexes by column and then row, Get by row and then column. Without the swap
                // the engine would receive the transposed matrix.
                m_WorldToClip.Get(r, c) = (m_Projection * m_View)[c][r];
                m_CameraToWorld.Get(r, c) = glm::inverse(m_View)[c][r];
            }
        // A projection's last row is not 0, 0, 0, 1, so the inverse has to be the general one and
        // not one meant for affine matrices.
        InvertMatrix4x4_Full(m_WorldToClip.GetPtr(), m_ClipToWorld.GetPtr());
    }

    glm::mat4 m_View, m_Projection;
    Matrix4x4f m_WorldToClip, m_CameraToWorld, m_ClipToWorld;
    // The origin is not zero, so a helper that left out the viewport offset would miss by 10 and
    // 20 pixels.
    const RectInt m_Viewport = RectInt(10, 20, 600, 400);
};

TEST_F(ProjectionTest, ProjectMatchesGLM)
{
    const glm::vec4 viewport(10, 20, 600, 400);
    // The first point is the one the view looks at, so it lands in the middle of the viewport, at
    // 10 + 300 = 310 and 20 + 200 = 220.
    for (const glm::vec3 p : {glm::vec3(-2, 0.5f, -7), glm::vec3(0, 0, -1), glm::vec3(-4, 3, -20)})
    {
        Vector3f out;
        ASSERT_TRUE(CameraProject(Vector3f(p.x, p.y, p.z), m_CameraToWorld, m_WorldToClip, m_Viewport, out));
        const glm::vec3 expected = glm::project(p, m_View, m_Projection, viewport);
        EXPECT_NEAR(out.x, expected.x, 1e-3f);
        EXPECT_NEAR(out.y, expected.y, 1e-3f);
        // z is the distance in front of the camera.
        EXPECT_NEAR(out.z, -(m_View * glm::vec4(p, 1.0f)).z, 1e-4f);
    }
}

// The screen z from CameraProject is the distance CameraUnProject expects, so the output goes back
// in unchanged.
TEST_F(ProjectionTest, UnprojectInvertsProject)
{
    const Vector3f world(-1.5f, 1.0f, -5.0f);
    Vector3f screen, back;
    ASSERT_TRUE(CameraProject(world, m_CameraToWorld, m_WorldToClip, m_Viewport, screen));
    ASSERT_TRUE(CameraUnProject(screen, m_CameraToWorld, m_ClipToWorld, m_Viewport, back));
    EXPECT_NEAR(back.x, world.x, 1e-3f);
    EXPECT_NEAR(back.y, world.y, 1e-3f);
    EXPECT_NEAR(back.z, world.z, 1e-3f);
}

TEST_F(ProjectionTest, DegenerateInputsFailWithTheZeroVector)
{
    // Starts away from zero, so the zero vector found after a failure must have been written by
    // the call.
    Vector3f out(7, 7, 7);
    // A point in the camera's own plane has w = 0.
    EXPECT_FALSE(CameraProject(Vector3f(1.0f, 2.0f, 3.0f), m_CameraToWorld, m_WorldToClip, m_Viewport, out));
    EXPECT_EQ(Vector3f(0, 0, 0), out);
    // Depth 0 on a perspective camera is the camera position.
    ASSERT_TRUE(CameraUnProject(Vector3f(300, 200, 0), m_CameraToWorld, m_ClipToWorld, m_Viewport, out));
    EXPECT_NEAR(out.x, 1.0f, 1e-4f);
    EXPECT_NEAR(out.y, 2.0f, 1e-4f);
    EXPECT_NEAR(out.z, 3.0f, 1e-4f);
    // With an all-zero matrix the resulting w is 0 whatever the point, and there is nothing to
    // divide by.
    Matrix4x4f zero;
    std::fill(zero.m_Data, zero.m_Data + 16, 0.0f);
    out = Vector3f(7, 7, 7);
    EXPECT_FALSE(CameraUnProject(Vector3f(1, 1, 1), m_CameraToWorld, zero, m_Viewport, out));
    EXPECT_EQ(Vector3f(0, 0, 0), out);
}

// Planes come as left, right, bottom, top, near, far, with normals pointing inwards. The first,
// (1, 0, 0, 1), gives x + 1: zero on the face x = -1 and positive inside.
TEST(ExtractProjectionPlanesTest, IdentityGivesTheUnitCubeFacingIn)
{
    Plane planes[6];
    ExtractProjectionPlanes(Matrix4x4f::identity, planes);
    const Plane expected[6] = {Plane(1, 0, 0, 1), Plane(-1, 0, 0, 1), Plane(0, 1, 0, 1), Plane(0, -1, 0, 1), Plane(0, 0, 1, 1), Plane(0, 0, -1, 1)};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(expected[i].normal, planes[i].normal) << i;
        EXPECT_EQ(expected[i].distance, planes[i].distance) << i;
    }
}

TEST(ExtractProjectionPlanesTest, PerspectivePlanesBoundTheFrustum)
{
    const glm::mat4 projection = glm::perspective(glm::radians(60.0f), 2.0f, 1.0f, 50.0f);
    Matrix4x4f m;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            m.Get(r, c) = projection[c][r];
    Plane planes[6];
    ExtractProjectionPlanes(m, planes);
    // Unit normals make the plane distances real lengths, which the tolerances below rely on.
    for (const Plane& plane : planes)
        EXPECT_NEAR(Magnitude(plane.normal), 1.0f, 1e-5f);
    // A point just inside the near plane on the axis, one past the far plane.
    EXPECT_NEAR(planes[4].GetDistanceToPoint(Vector3f(0, 0, -1)), 0.0f, 1e-4f);
    EXPECT_NEAR(planes[5].GetDistanceToPoint(Vector3f(0, 0, -50)), 0.0f, 1e-3f);
    for (const Plane& plane : planes)
        EXPECT_GT(plane.GetDistanceToPoint(Vector3f(0, 0, -10)), 0.0f);
    // The right plane passes through the frustum's corner direction.
    const float halfWidth = std::tan(glm::radians(30.0f)) * 2.0f * 10.0f;
    // The half width at depth 10 is tan 30 times the aspect 2 times 10, about 11.55, so the point
    // lies on the right plane itself.
    EXPECT_NEAR(planes[1].GetDistanceToPoint(Vector3f(halfWidth, 0, -10)), 0.0f, 1e-3f);
    Plane nearPlane;
    ExtractProjectionNearPlane(m, &nearPlane);
    EXPECT_EQ(planes[4].normal, nearPlane.normal);
}
}  // namespace
