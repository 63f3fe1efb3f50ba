// The forward path's image of the demo's lit shader on the GL core device held
// against the reference renderer of plain GL and GLM matrices drawing the same
// boxes with the same GLSL: Mesa's llvmpipe is deterministic, so every pixel
// of the two images is equal.
#include <cmath>
#include <fstream>
#include <sstream>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/RenderLoops/Support/GLRenderFixture.h"
#include "Tests/RenderLoops/Support/RawGLBoxes.h"
#include "Tests/Support/BuildPaths.h"

namespace
{
// The directory comes from a macro set by the build. Both renderers get this same text, so a
// change to the demo's shader reaches both images together.
std::string LitShaderText()
{
    return ReadTextFile(std::string(VEZOD_DEMO_SHADERS) + "/Lit.shader");
}

class RawGLReferenceTest : public GLRenderFixture
{
protected:
    Vezod::Material& MakeLitMaterial(Shader& shader, const ColorRGBAf& tint)
    {
        return MakeTintedMaterial(shader, tint);
    }

};

// Three boxes of three tints under a sun turned 50 degrees down and 30
// degrees aside, seen from above and behind by a 96 x 64 camera.
TEST_P(RawGLReferenceTest, TheForwardImageEqualsTheRawGLImagePixelForPixel)
{
    const std::string text = LitShaderText();
    Shader* shader = LoadShader(text);
    ASSERT_NE(nullptr, shader);
    // Must be the same edge length as scene.boxSize below, or the two renderers draw different
    // boxes.
    MakeCubeMesh(1.5f);
    const int width = 96, height = 64;
    rawgl::BoxScene scene;
    scene.width = width;
    scene.height = height;
    scene.boxSize = 1.5f;
    scene.cameraPosition = glm::vec3(0.5f, 2.5f, -7.0f);
    // From height 2.5 and 7 units back, about 19.7 degrees down aims the view at height 0 in the
    // plane z = 0.
    const float pitch = std::atan2(2.5f, 7.0f);
    scene.cameraRotation = glm::angleAxis(pitch, glm::vec3(1, 0, 0));
    // The right-hand factor acts first: the light is tilted 50 degrees about x, then turned 30
    // degrees about y.
    scene.lightRotation = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)) * glm::angleAxis(glm::radians(50.0f), glm::vec3(1, 0, 0));
    const glm::vec3 sun(1.0f, 0.9f, 0.7f);
    const float intensity = 0.9f;
    // The reference takes colour and intensity already multiplied, while the Light below gets them
    // apart; both use the same two values.
    scene.lightColor = sun * intensity;
    scene.boxes = {{glm::vec3(-2.2f, 0, 0.5f), glm::vec4(0.8f, 0.6f, 0.4f, 1)},
                   {glm::vec3(0, 0.4f, 0), glm::vec4(0.3f, 0.7f, 0.9f, 1)},
                   {glm::vec3(2.1f, -0.3f, -1.0f), glm::vec4(1.0f, 1.0f, 1.0f, 1)}};

    // The cubes are made from the scene's own list, so positions and tints cannot drift apart
    // between the two images.
    for (const rawgl::Box& box : scene.boxes)
        MakeCube(Vector3f(box.position.x, box.position.y, box.position.z),
                 MakeLitMaterial(*shader, ColorRGBAf(box.color.r, box.color.g, box.color.b, box.color.a)));
    Vezod::GameObject& lightObject = MakeGameObject("Light", nullptr);
    // The components are passed by name as x, y, z, w because glm's own constructor takes w first.
    QueryTransform(lightObject)
        ->SetLocalRotation(Quaternionf(scene.lightRotation.x, scene.lightRotation.y, scene.lightRotation.z, scene.lightRotation.w));
    Light& light = *static_cast<Light*>(lightObject.QueryComponentImplementation(kLightClassID));
    light.SetType(kLightDirectional);
    light.SetColor(ColorRGBAf(sun.r, sun.g, sun.b, 1));
    light.SetIntensity(intensity);
    light.AwakeFromLoad(kDefaultAwakeFromLoad);
    Camera& camera = MakeCamera(Vector3f(scene.cameraPosition.x, scene.cameraPosition.y, scene.cameraPosition.z));
    QueryTransform(camera.GetGameObject())
        ->SetLocalRotation(Quaternionf(scene.cameraRotation.x, scene.cameraRotation.y, scene.cameraRotation.z, scene.cameraRotation.w));
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    camera.SetRenderingPath(kRenderPathForward);
    // The scene's projection values are left at their defaults here. They must match the camera's,
    // since another projection would move edges and fail the pixel comparison for the wrong
    // reason.
    ASSERT_FLOAT_EQ(scene.fieldOfView, camera.GetFov());
    ASSERT_FLOAT_EQ(scene.nearPlane, camera.GetNear());
    ASSERT_FLOAT_EQ(scene.farPlane, camera.GetFar());
    RenderTexture& target = MakeTarget(width, height);
    const std::vector<GLRenderPixel> ours = Render(camera, target);

    rawgl::BoxRenderer reference;
    std::string error;
    ASSERT_TRUE(reference.Init(rawgl::FirstCoreProgram(text), width, height, error)) << error;
    reference.Draw(scene);
    const std::vector<uint8_t> theirs = reference.ReadPixels();

    // first stays -1 until a pixel differs, then keeps the lowest differing index.
    int differing = 0, lit = 0, first = -1;
    for (size_t i = 0; i < ours.size(); ++i)
    {
        const GLRenderPixel& p = ours[i];
        // The raw image has four bytes a pixel, so pixel 100 starts at byte 400. Alpha is left out
        // of the comparison.
        const bool equal = p.r == theirs[i * 4] && p.g == theirs[i * 4 + 1] && p.b == theirs[i * 4 + 2];
        differing += equal ? 0 : 1;
        if (!equal && first < 0)
            first = static_cast<int>(i);
        // The background is cleared to black, so a pixel with any colour belongs to a box. More
        // than 307 of the 6,144 pixels must be lit.
        lit += p.r + p.g + p.b > 0 ? 1 : 0;
    }
    // The boxes cover a good part of the image, so equality says something.
    EXPECT_GT(lit, width * height / 20);
    // The pixel index is turned back into column and row: index 1000 at width 96 is reported as
    // 40,10.
    EXPECT_EQ(0, differing) << "first at " << first % width << "," << first / width << ": ours (" << ours[first < 0 ? 0 : first].r << ", "
                            << ours[first < 0 ? 0 : first].g << ", " << ours[first < 0 ? 0 : first].b << "), raw ("
                            << int(theirs[(first < 0 ? 0 : first) * 4]) << ", " << int(theirs[(first < 0 ? 0 : first) * 4 + 1]) << ", "
                            << int(theirs[(first < 0 ? 0 : first) * 4 + 2]) << ")";
}

INSTANTIATE_TEST_SUITE_P(CoreDevice, RawGLReferenceTest, ::testing::Values(kGfxRendererOpenGLCore), GLRendererName);
}  // namespace
