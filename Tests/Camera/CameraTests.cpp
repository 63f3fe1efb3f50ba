// The camera component: defaults and consistency, the matrix caches against
// GLM, rectangles, conversions, the script-set targets and HDR without a
// graphics device.
#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Camera/Support/CameraTestSupport.h"
#include "Tests/Support/LogCapture.h"

using cameratest::ExpectMatrixNear;
using cameratest::ToGLM;

namespace
{
// Drives a camera through its setters and checks what it derives from them: clamped values,
// matrices, rectangles, rays, plane widths, accepted targets and HDR state. Each test makes its
// own camera and then changes it step by step, so later expectations depend on the earlier
// setters. Expected values come from GLM, from hand-worked numbers or from a second route through
// the camera's own methods.
TEST_F(CameraTest, ConsistencyClampsStoredValues)
{
    // Inputs come first, then the values expected once CheckConsistency has run.
    struct Case
    {
        int eye, path;
        float nearClip, farClip;
        bool orthographic;
        int expectedEye, expectedPath;
        float expectedNear, expectedFar;
    };
    // Row one pulls path 7 down to 3 and turns eye 0 into 3. Row two raises path -5 to -1 and a
    // perspective near of 0.001 to 0.01, then puts far 0.01 beyond it at 0.02. Row three shows
    // that an orthographic near may stay negative: -4 is kept, and the equal far moves to -3.99.
    const Case cases[] = {
        {0, 7, 0.3f, 1000.0f, false, 3, 3, 0.3f, 1000.0f},
        {2, -5, 0.001f, 0.005f, false, 2, -1, 0.01f, 0.02f},
        {1, 2, -4.0f, -4.0f, true, 1, 2, -4.0f, -3.99f},
    };
    Camera& camera = MakeCamera();
    for (const Case& c : cases)
    {
        camera.SetTargetEye(c.eye);
        camera.SetRenderingPath(c.path);
        camera.SetNear(c.nearClip);
        camera.SetFar(c.farClip);
        camera.SetOrthographic(c.orthographic);
        camera.CheckConsistency();
        EXPECT_EQ(c.expectedEye, camera.GetTargetEye());
        EXPECT_EQ(c.expectedPath, camera.GetRenderingPath());
        EXPECT_FLOAT_EQ(c.expectedNear, camera.GetNear());
        EXPECT_NEAR(c.expectedFar, camera.GetFar(), 1e-5f);
    }
}

TEST_F(CameraTest, ImplicitMatricesMatchGLM)
{
    Camera& camera = MakeCamera(Vector3f(1, 2, 3));
    // The pose is set through the Transform, not the camera, so the matrices below also prove that
    // the camera reads its object's transform.
    Transform& transform = *QueryTransform(camera.GetGameObject());
    transform.SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.5f));
    camera.SetAspect(1.6f);
    camera.SetFov(45.0f);
    camera.SetNear(0.5f);
    camera.SetFar(200.0f);
    const glm::mat4 rotation = glm::rotate(glm::mat4(1.0f), 0.5f, glm::vec3(0, 1, 0));
    // The transform looks down +Z; camera space looks down -Z.
    const glm::mat4 view = glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::inverse(glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)) * rotation);
    const glm::mat4 projection = glm::perspective(glm::radians(45.0f), 1.6f, 0.5f, 200.0f);
    ExpectMatrixNear(camera.GetWorldToCameraMatrix(), view, 1e-5f);
    ExpectMatrixNear(camera.GetProjectionMatrix(), projection, 1e-5f);
    // Clip space is projection times view in GLM's column-vector order; swapping the factors would
    // give a different matrix.
    ExpectMatrixNear(camera.GetWorldToClipMatrix(), projection * view, 1e-4f);
    ExpectMatrixNear(camera.GetCameraToWorldMatrix(), glm::inverse(view), 1e-4f);

    // Moving the transform dirties the view and the world-to-clip caches.
    transform.SetPosition(Vector3f(-4, 0, 0));
    // Only the position changed, so the expected view reuses the earlier rotation and projection.
    // A stale cache would still answer for (1, 2, 3).
    const glm::mat4 moved = glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::inverse(glm::translate(glm::mat4(1.0f), glm::vec3(-4, 0, 0)) * rotation);
    ExpectMatrixNear(camera.GetWorldToClipMatrix(), projection * moved, 1e-4f);

    camera.SetOrthographic(true);
    camera.SetOrthographicSize(3.0f);
    // The size is half the view height, so the vertical edges are at -3 and 3. The explicit aspect
    // of 1.6 still applies and puts the horizontal edges at 3 * 1.6 = 4.8.
    ExpectMatrixNear(camera.GetProjectionMatrix(), glm::ortho(-4.8f, 4.8f, -3.0f, 3.0f, 0.5f, 200.0f), 1e-5f);
}

TEST_F(CameraTest, ExplicitProjectionNearAndFar)
{
    Camera& camera = MakeCamera();
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 2.0f, 300.0f);
    camera.SetProjectionMatrix(projection);
    EXPECT_NEAR(2.0f, camera.GetProjectionNear(), 1e-3f);
    // The looser tolerance is needed because far depends on the small gap between the depth scale
    // and 1: 302 / 298 is about 1.0134, so float rounding in that gap is greatly magnified.
    EXPECT_NEAR(300.0f, camera.GetProjectionFar(), 0.5f);
    // An off-centre term: the stored fields answer.
    projection.Get(0, 2) = 0.25f;
    camera.SetProjectionMatrix(projection);
    EXPECT_FLOAT_EQ(camera.GetNear(), camera.GetProjectionNear());
    EXPECT_FLOAT_EQ(camera.GetFar(), camera.GetProjectionFar());
}

TEST_F(CameraTest, SkyboxProjectionKeepsTheLastNonObliqueFrustum)
{
    Camera& camera = MakeCamera();
    Matrix4x4f frustum;
    // The edges are deliberately uneven. An off-centre frustum is not oblique, so this is the one
    // that has to be remembered.
    frustum.SetFrustum(-1.0f, 2.0f, -0.5f, 1.5f, camera.GetNear(), camera.GetFar());
    camera.SetProjectionMatrix(frustum);
    Matrix4x4f oblique = frustum;
    // Row 2 produces clip-space depth. A nonzero x term there tilts the near plane, which makes
    // the matrix oblique.
    oblique.Get(2, 0) = 0.3f;
    camera.SetProjectionMatrix(oblique);
    Matrix4x4f skybox;
    camera.GetSkyboxProjectionMatrix(1.0f, skybox);
    // The same frustum, moved to near 1: edges scale by 1 / 0.3.
    const float s = 1.0f / camera.GetNear();
    // Scaling the edges along with the near plane keeps the view angles: left goes from -1 to
    // about -3.33 and right from 2 to about 6.67. The far plane stays where it was.
    ExpectMatrixNear(skybox, glm::frustum(-1.0f * s, 2.0f * s, -0.5f * s, 1.5f * s, 1.0f, camera.GetFar()), 1e-4f);
}

TEST_F(CameraTest, RectanglesAndAspect)
{
    Camera& camera = MakeCamera();
    const Rectf target = GetCameraTargetRect(camera);
    // An empty target would let the proportional checks below pass with zeros, so the test stops
    // here.
    ASSERT_GT(target.width, 0.0f);
    // The bottom edge is at 0.5 and the height 0.75, so the top would reach 1.25. Cutting it at 1
    // leaves a height of 0.5.
    camera.SetNormalizedViewportRect(Rectf(0.25f, 0.5f, 0.5f, 0.75f));
    const Rectf rect = camera.GetCameraRect();
    EXPECT_FLOAT_EQ(target.width * 0.25f, rect.x);
    EXPECT_FLOAT_EQ(target.height * 0.5f, rect.y);
    EXPECT_FLOAT_EQ(target.width * 0.5f, rect.width);
    // Clamped to the target.
    EXPECT_FLOAT_EQ(target.height * 0.5f, rect.height);
    // No aspect was set by hand, so it follows the clamped pixel rectangle and not the requested
    // one.
    EXPECT_FLOAT_EQ(rect.width / rect.height, camera.GetAspect());
    // A viewport of height 0 gives aspect 1 while the aspect is implicit.
    camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 0));
    EXPECT_FLOAT_EQ(1.0f, camera.GetAspect());
    camera.SetScreenViewportRect(Rectf(0, 0, target.width * 0.5f, target.height));
    // Setting the rectangle in pixels also updates the normalized one: half the target width reads
    // back as 0.5.
    EXPECT_FLOAT_EQ(0.5f, camera.GetNormalizedViewportRect().width);
}

TEST_F(CameraTest, ConversionsRoundTripAndRays)
{
    Camera& camera = MakeCamera(Vector3f(0, 1, -10));
    const Vector3f world(0.5f, 1.5f, 0.0f);
    bool ok = false;
    const Vector3f screen = camera.WorldToScreenPoint(world, &ok);
    ASSERT_TRUE(ok);
    // Screen z is the distance along the view direction in world units, here from -10 to 0.
    // ScreenToWorldPoint needs that same depth to find the point again.
    EXPECT_NEAR(10.0f, screen.z, 1e-4f);
    const Vector3f back = camera.ScreenToWorldPoint(screen);
    EXPECT_NEAR(world.x, back.x, 1e-3f);
    EXPECT_NEAR(world.y, back.y, 1e-3f);
    EXPECT_NEAR(world.z, back.z, 1e-3f);
    const Vector3f viewport = camera.WorldToViewportPoint(world);
    EXPECT_NEAR(viewport.x, camera.ScreenToViewportPoint(screen).x, 1e-6f);
    // The depth of 7 passes through unchanged; only x and y are converted.
    EXPECT_FLOAT_EQ(7.0f, camera.ViewportToCameraPoint(Vector3f(0.2f, 0.3f, 7.0f)).z);

    const Ray centre = camera.ViewportPointToRay(Vector2f(0.5f, 0.5f));
    EXPECT_NEAR(1.0f, centre.GetDirection().z, 1e-4f);
    // Orthographic rays are parallel to the view direction.
    camera.SetOrthographic(true);
    const Ray a = camera.ScreenPointToRay(Vector2f(10, 10));
    const Ray b = camera.ScreenPointToRay(Vector2f(200, 100));
    // Two well-separated pixels are used because perspective rays through them would diverge,
    // giving a dot product below 1.
    EXPECT_NEAR(1.0f, Dot(a.GetDirection(), b.GetDirection()), 1e-6f);
    EXPECT_NEAR(1.0f, a.GetDirection().z, 1e-6f);
}

// The near and far plane widths are the distance between the rectangle's two
// lower corners as ScreenToWorldPoint finds them, to the bit, whatever the
// projection, viewport and pose.
TEST_F(CameraTest, PlaneWidthsAreTheDistanceBetweenTheLowerCornersOnThatPlane)
{
    Camera& camera = MakeCamera(Vector3f(3, 1, -10));
    // Reads the camera's current rectangle on each call, so it has to be called after the case's
    // setters. Both corners share one y and one depth, which leaves only the width between them.
    auto width = [&](float depth) {
        const Rectf q = camera.GetCameraRect();
        return Magnitude(camera.ScreenToWorldPoint(Vector3f(q.x, q.y, depth)) -
                         camera.ScreenToWorldPoint(Vector3f(q.x + q.width, q.y, depth)));
    };
    struct Case
    {
        bool orthographic;
        float fov;
        Rectf viewport;
    };
    // The cases cover a full and a partial viewport under both projections. Every row sets all
    // three properties, so nothing carries over from the row before.
    const Case cases[] = {{false, 60.0f, Rectf(0, 0, 1, 1)}, {false, 17.0f, Rectf(0.25f, 0.5f, 0.5f, 0.5f)},
                          {true, 60.0f, Rectf(0, 0, 1, 1)}, {true, 60.0f, Rectf(0.1f, 0.2f, 0.3f, 0.6f)}};
    for (const Case& c : cases)
    {
        camera.SetOrthographic(c.orthographic);
        camera.SetFov(c.fov);
        camera.SetNormalizedViewportRect(c.viewport);
        // Exact equality is intended: computing the width by another formula, such as from the
        // field of view, could differ in the last bits and fail here.
        EXPECT_EQ(width(camera.GetNear()), camera.CalculateNearPlaneWorldSpaceLength()) << c.orthographic << " " << c.fov;
        EXPECT_EQ(width(camera.GetFar()), camera.CalculateFarPlaneWorldSpaceLength()) << c.orthographic << " " << c.fov;
        // Guards against both sides agreeing on a width of zero.
        EXPECT_GT(camera.CalculateFarPlaneWorldSpaceLength(), 0.0f);
    }
}

TEST_F(CameraTest, ScriptTargetBuffersRefuseMixes)
{
    Camera& camera = MakeCamera();
    RenderSurfaceBase colorA, colorB, depth;
    colorA.width = colorB.width = depth.width = 64;
    colorA.height = colorB.height = depth.height = 64;
    // Half the width of the other surfaces, which gives the size check something to refuse.
    colorB.width = 32;
    const RenderSurfaceHandle colors[2] = {RenderSurfaceHandle(&colorA), RenderSurfaceHandle(&colorB)};
    // A null texture entry means the buffer belongs to the screen.
    const RenderTexture* screen[2] = {nullptr, nullptr};
    const RenderTexture* fake = reinterpret_cast<const RenderTexture*>(&colorA);
    const RenderTexture* mixed[2] = {nullptr, fake};
    // The capture has to exist before the calls, since their messages are checked afterwards.
    LogCapture log;
    // In order, the calls mix a screen colour with a texture colour, pair a screen colour with a
    // texture depth, and pass screen buffers whose widths are 64 and 32.
    EXPECT_FALSE(camera.SetTargetBuffersScript(2, mixed, colors, nullptr, RenderSurfaceHandle(&depth)));
    EXPECT_FALSE(camera.SetTargetBuffersScript(1, screen, colors, fake, RenderSurfaceHandle(&depth)));
    EXPECT_FALSE(camera.SetTargetBuffersScript(2, screen, colors, nullptr, RenderSurfaceHandle(&depth)));
    EXPECT_TRUE(log.Contains("You're trying to mix color buffers from RenderTexture and from screen."));
    EXPECT_TRUE(log.Contains("You're trying to mix color and depth buffers from RenderTexture and from screen."));
    EXPECT_TRUE(log.Contains("Camera.SetTargetBuffers can only accept RenderBuffers with same size."));
    // The targets were kept.
    EXPECT_EQ(1, camera.GetTargetColorBufferCount());
}

// Before the device is made, or while it is made again, HDR is off and the
// reason is the missing HDR format, on every rendering path.
TEST_F(CameraTest, HDRWithoutADeviceIsOffWithTheFormatReason)
{
    // The rest of the test holds only without a device, so it stops if one exists.
    ASSERT_EQ(nullptr, GetGfxDevice());
    Camera& camera = MakeCamera();
    // HDR is requested explicitly, so the false answer below cannot come from the camera's own
    // switch being off.
    camera.SetHDR(true);
    for (int path : {kRenderPathForward, kRenderPathDeferred, kRenderPathPrePass, kRenderPathVertex})
    {
        camera.SetRenderingPath(path);
        EXPECT_FALSE(camera.CalculateUsingHDR()) << path;
        const std::vector<std::string> warnings = camera.GetHDRWarnings();
        // The message must start a warning, but other warnings may accompany it, in any order.
        EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(),
                                [](const std::string& w) { return w.find("HDR RenderTexture format is not supported on this platform.") == 0; }))
            << path;
    }
}
}  // namespace
