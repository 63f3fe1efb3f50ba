// VezodEngine.Camera from a script: the conversions, matrices and rays of a
// camera set up through its properties, against the same camera built with
// GLM; the oblique projection against the formula on GLM's matrix; the camera
// lists and the refused or logged arguments; a camera whose component is gone.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class CameraBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }

    // At (1, 2, 3), turned 0.5 radians about the vertical axis.
    static Camera& NewCamera()
    {
        Vezod::GameObject& object = NewGameObject("Viewer");
        QueryTransform(object)->SetPosition(Vector3f(1, 2, 3));
        QueryTransform(object)->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.5f));
        std::string error;
        Camera* camera = static_cast<Camera*>(AddComponent(object, kCameraClassID, nullptr, &error));
        EXPECT_NE(nullptr, camera) << error;
        return *camera;
    }
};

// The groups of numbers a probe prints, split at " | ".
std::vector<std::vector<float>> Groups(const std::string& text)
{
    std::vector<std::vector<float>> groups(1);
    std::istringstream stream(text);
    for (std::string word; stream >> word;)
    {
        if (word == "|")
            groups.emplace_back();
        else
            groups.back().push_back(std::stof(word));
    }
    return groups;
}

void ExpectNear(const std::vector<float>& actual, const std::vector<float>& expected, float tolerance, const char* what)
{
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << what << " [" << i << "]";
}

// The camera of NewCamera with a field of view of 45 degrees, clip planes 0.5
// and 200 and a 200 x 100 target, as GLM builds it.
struct GLMCamera
{
    glm::mat4 cameraToWorld = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)) * glm::rotate(glm::mat4(1.0f), 0.5f, glm::vec3(0, 1, 0)) *
                              glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1));
    glm::mat4 view = glm::inverse(cameraToWorld);
    glm::mat4 projection = glm::perspective(glm::radians(45.0f), 2.0f, 0.5f, 200.0f);
    float width = 200.0f, height = 100.0f;

    glm::vec3 WorldToScreen(const glm::vec3& world) const
    {
        const glm::vec3 projected = glm::project(world, view, projection, glm::vec4(0, 0, width, height));
        return glm::vec3(projected.x, projected.y, -(view * glm::vec4(world, 1.0f)).z);
    }
    // The world point at a depth in front of the camera through a viewport point.
    glm::vec3 ViewportToWorld(float x, float y, float depth) const
    {
        const float tanHalf = std::tan(glm::radians(45.0f) * 0.5f);
        const glm::vec4 camera((2 * x - 1) * depth * tanHalf * 2.0f, (2 * y - 1) * depth * tanHalf, -depth, 1.0f);
        return glm::vec3(cameraToWorld * camera);
    }
};

std::vector<float> Flat(const glm::vec3& v)
{
    return {v.x, v.y, v.z};
}

TEST_F(CameraBindings, ConversionsAndMatricesMatchGLM)
{
    Camera& camera = NewCamera();
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(&camera);
    const std::vector<std::vector<float>> groups = Groups(CallProbe("CameraConversions", wrapper));
    ASSERT_EQ(13u, groups.size()) << CallProbe("CameraConversions", wrapper);
    const GLMCamera glmCamera;
    const glm::vec3 world(0.5f, 1.5f, 10.0f);
    const glm::vec3 screen = glmCamera.WorldToScreen(world);
    ExpectNear(groups[0], Flat(screen), 1e-3f, "WorldToScreenPoint");
    ExpectNear(groups[1], {screen.x / 200.0f, screen.y / 100.0f, screen.z}, 1e-5f, "WorldToViewportPoint");
    ExpectNear(groups[2], Flat(world), 1e-3f, "ScreenToWorldPoint");
    ExpectNear(groups[3], Flat(glmCamera.ViewportToWorld(0.25f, 0.75f, 7.0f)), 1e-4f, "ViewportToWorldPoint");
    ExpectNear(groups[4], {0.25f, 0.25f, 3.0f}, 1e-6f, "ScreenToViewportPoint");
    ExpectNear(groups[5], {50.0f, 75.0f, 3.0f}, 1e-4f, "ViewportToScreenPoint");
    // The ray starts on the near plane and points away from the camera.
    const glm::vec3 origin = glmCamera.ViewportToWorld(0.25f, 0.25f, 0.5f);
    ExpectNear(groups[6], Flat(origin), 1e-4f, "ScreenPointToRay origin");
    ExpectNear(groups[7], Flat(glm::normalize(origin - glm::vec3(1, 2, 3))), 1e-4f, "ScreenPointToRay direction");
    ExpectNear(groups[8], Flat(glm::vec3(glmCamera.cameraToWorld * glm::vec4(0, 0, -1, 0))), 1e-4f, "ViewportPointToRay direction");
    const glm::mat4& v = glmCamera.view;
    ExpectNear(groups[9], {v[0][0], v[2][0], v[3][0], v[3][1], v[2][2], v[3][2]}, 1e-5f, "worldToCameraMatrix");
    const glm::mat4& p = glmCamera.projection;
    ExpectNear(groups[10], {p[0][0], p[1][1], p[2][2], p[3][2], p[2][3]}, 1e-5f, "projectionMatrix");
    ExpectNear(groups[11], {1, 2, 3}, 1e-5f, "cameraToWorldMatrix");
    ExpectNear(groups[12], {200, 100, 2}, 0.0f, "pixel size and aspect");

    // The oblique near plane, from GLM's matrix by the same formula.
    const glm::vec4 plane(0.0f, 0.6f, -0.8f, -2.0f);
    const glm::vec4 q = glm::inverse(p) * glm::vec4(0.0f, 1.0f, 1.0f, 1.0f);
    const float s = 2.0f / glm::dot(plane, q);
    const std::vector<std::vector<float>> matrices = Groups(CallProbe("CameraMatrices", wrapper));
    ASSERT_EQ(2u, matrices.size());
    ExpectNear(matrices[0], {plane.x * s - p[0][3], plane.y * s - p[1][3], plane.z * s - p[2][3], plane.w * s - p[3][3], p[2][2]}, 1e-4f,
               "CalculateObliqueMatrix");
    // A projection set by script is kept until reset.
    ExpectNear(matrices[1], {3.0f, p[0][0]}, 1e-5f, "projection set and reset");
    DestroyObjectHighLevel(camera.GetGameObjectPtr());
}

// GeometryUtility's planes of a camera are those of its projection times its
// world-to-camera matrix, here GLM's: each the sum or difference of the
// matrix's last row and one of the others, scaled to a unit normal (left,
// right, bottom, top, near, far), their normals pointing inwards. A null
// camera is refused.
TEST_F(CameraBindings, FrustumPlanesOfACameraAreThoseOfItsMatrices)
{
    Camera& camera = NewCamera();
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(&camera);
    const std::string text = CallProbe("CameraFrustumPlanes", wrapper);
    const std::string refused = text.substr(text.rfind(" | ") + 3);
    EXPECT_EQ("ArgumentNullException:Value cannot be null.\nParameter name: camera", refused);
    const std::vector<std::vector<float>> groups = Groups(text.substr(0, text.rfind(" | ")));
    ASSERT_EQ(7u, groups.size()) << text;
    ExpectNear(groups[0], {6.0f}, 0.0f, "plane count");
    const GLMCamera glmCamera;
    const glm::mat4 m = glmCamera.projection * glmCamera.view;
    const auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const glm::vec4 planes[6] = {row(3) + row(0), row(3) - row(0), row(3) + row(1), row(3) - row(1), row(3) + row(2), row(3) - row(2)};
    const char* names[6] = {"left", "right", "bottom", "top", "near", "far"};
    for (int i = 0; i < 6; ++i)
    {
        const glm::vec4 plane = planes[i] / glm::length(glm::vec3(planes[i]));
        ExpectNear(groups[i + 1], {plane.x, plane.y, plane.z, plane.w}, 1e-4f, names[i]);
    }
    // The camera's own position lies on the four sides, which meet there, and
    // 0.5 behind the near plane.
    const glm::vec4 eye(1, 2, 3, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(0.0f, groups[i + 1][0] * eye.x + groups[i + 1][1] * eye.y + groups[i + 1][2] * eye.z + groups[i + 1][3], 1e-4f) << names[i];
    EXPECT_NEAR(-0.5f, groups[5][0] * eye.x + groups[5][1] * eye.y + groups[5][2] * eye.z + groups[5][3], 1e-4f);
    DestroyObjectHighLevel(camera.GetGameObjectPtr());
}

TEST_F(CameraBindings, BadArgumentsRaiseOrLog)
{
    // The player always has a device when scripts run: the recording one here,
    // whose formats the capabilities do not list.
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    Camera& camera = NewCamera();
    // Without a display the camera turns itself off; the lists take it as they
    // take an enabled camera.
    GetRenderManager().AddCamera(&camera);
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(&camera);
    LogCapture log;
    const std::string text = CallProbe("CameraArguments", wrapper);
    std::vector<std::string> parts;
    std::istringstream stream(text);
    for (std::string part; std::getline(stream, part, ';');)
        parts.push_back(part.substr(part.find_first_not_of(' '), part.find_last_not_of(' ') - part.find_first_not_of(' ') + 1));
    ASSERT_EQ(10u, parts.size()) << text;
    EXPECT_EQ("VezodException: Array needs to contain exactly 32 floats for layerCullDistances.", parts[0]);
    EXPECT_EQ("VezodException: Array needs to contain exactly 32 floats for layerCullDistances.", parts[1]);
    EXPECT_EQ("NullReferenceException:(null)", parts[2]);
    // A fresh copy each time: writing into one read changes nothing.
    EXPECT_EQ("32 25", parts[3]);
    EXPECT_EQ(25.0f, camera.GetLayerCullDistances()[3]);
    EXPECT_EQ("ArgumentException:Passed in array to fill with cameras is to small to hold the number of cameras. Use "
              "Camera.allCamerasCount to get the needed size.",
              parts[4]);
    // Written, found among them, the surplus left null, and the same count as the property.
    EXPECT_EQ("True True True", parts[5]);
    EXPECT_EQ("ArgumentException:The RenderBuffer does not refer to a surface of a live render target.", parts[6]);
    EXPECT_EQ("False True 31", parts[7]);
    // Rays too short or without a direction hit nothing, and the 2D test has no physics to ask.
    EXPECT_EQ("True True True", parts[8]);
    // Without a device that can render HDR the camera says why and renders without.
    EXPECT_EQ("False True", parts[9]);
    EXPECT_TRUE(camera.GetHDR());
    EXPECT_EQ((std::vector<std::string>{"Camera to copy from must not be null", "Invalid color buffer count for SetTargetBuffers",
                                        "Invalid color buffer count for SetTargetBuffers", "Cubemap must not be null"}),
              log.Errors());
    EXPECT_EQ(1, camera.GetTargetColorBufferCount());

    GetRenderManager().RemoveCamera(&camera);
    DestroyObjectHighLevel(camera.GetGameObjectPtr());
    // The ray's length is checked before the camera; SetupCurrent resets to the
    // screen; CopyFrom's argument is checked first.
    EXPECT_EQ("NullReferenceException: ; True ; reset ; logged", CallProbe("DestroyedCamera", wrapper));
    EXPECT_EQ("Camera to copy from must not be null", log.Errors().back());
    SetGfxDevice(nullptr);
}

// With the physics module present the mouse ray asks it, with the layers the
// camera both draws and takes events from, never "Ignore Raycast".
TEST_F(CameraBindings, MouseRaysHitCollidersOnTheCamerasEventLayers)
{
    if (GetPhysicsManagerPtr() == nullptr)
    {
        PhysicsManager* physics = static_cast<PhysicsManager*>(Object::Produce(kPhysicsManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        physics->Reset();
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, physics);
        physics->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    ASSERT_NE(nullptr, GetRaycastInterface());
    std::string error;
    // Layers are given before the colliders, as a scene stores them.
    Vezod::GameObject& crate = NewGameObject("Crate");
    crate.SetLayer(5);
    QueryTransform(crate)->SetPosition(Vector3f(0, 0, 10));
    ASSERT_NE(nullptr, AddComponent(crate, "BoxCollider", &error)) << error;
    Vezod::GameObject& ignored = NewGameObject("Ignored");
    ignored.SetLayer(2);
    QueryTransform(ignored)->SetPosition(Vector3f(0, 0, 5));
    ASSERT_NE(nullptr, AddComponent(ignored, "BoxCollider", &error)) << error;
    Vezod::GameObject& viewer = NewGameObject("Eye");
    Camera* camera = static_cast<Camera*>(AddComponent(viewer, kCameraClassID, nullptr, &error));
    ASSERT_NE(nullptr, camera) << error;
    // Through the ignored box to the crate; the ray's own length (4) stops it
    // short; then the crate's layer left out of the event mask, kept in the
    // culling mask alone, and left out of the culling mask.
    EXPECT_EQ("Crate True none Crate none", CallProbe("CameraMouseRays", Scripting::ScriptingWrapperFor(camera)));
    DestroyObjectHighLevel(&viewer);
    DestroyObjectHighLevel(&crate);
    DestroyObjectHighLevel(&ignored);
}
}  // namespace
