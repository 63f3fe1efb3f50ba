// What the camera tests share: the renderer tests' environment (class
// registry, the test box renderer) with the display table the player builds
// at start-up, cameras made on game objects, and GLM conversions for oracles.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Runtime/Camera/Camera.h"
#include "Tests/Camera/Support/CallbackRecorder.h"
#include "Tests/Renderers/RendererTestSupport.h"

namespace cameratest
{
// The display table as the player builds it with the off-screen video driver.
void EnsureDisplayTable();
// The renderer tests' environment with the recorder class and the display table.
void EnsureCameraTestEnvironment();
// Message handlers of further classes a binary's tests need, registered with
// the camera's once the message identifiers exist; call before the first test.
void AddCameraTestHandlerRegistration(void (*registerHandlers)());

inline glm::mat4 ToGLM(const Matrix4x4f& m)
{
    glm::mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            r[c][row] = m.Get(row, c);
    return r;
}

inline void ExpectMatrixNear(const Matrix4x4f& actual, const glm::mat4& expected, float tolerance)
{
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(actual.Get(row, c), expected[c][row], tolerance) << "row " << row << " column " << c;
}
}  // namespace cameratest

class CameraTest : public RendererTest
{
protected:
    static void SetUpTestSuite()
    {
        cameratest::EnsureCameraTestEnvironment();
    }
    void TearDown() override;

    // A camera on its own game object at the position, looking along +Z.
    Camera& MakeCamera(const Vector3f& position = Vector3f(0, 0, 0));
    void SetUp() override;
    CallbackRecorder& AddRecorder(Vezod::GameObject& gameObject);
    TestBoxRenderer& MakeBox(const Vector3f& position, int layer = 0, const Vector3f& extent = Vector3f(0.5f, 0.5f, 0.5f));
};
