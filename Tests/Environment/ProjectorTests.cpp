// The projector: its four matrices against GLM, the consistency clamps, its
// order among the camera renderables, and a projection drawn onto a cube by
// a camera on the GL core device (layers and shaders that refuse it left
// out), read back and written to PNG.
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Environment/Projector.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Tests/Environment/EffectsTestSupport.h"
#include "Tools/DataFolderBuilder/MeshWriter.h"

using envtest::Pixel;

namespace
{
// Draws red where the vertex falls inside the projector's [0, 1] square, added
// to what is there.
const char* const kProjectionShader = R"(Shader "Test/Projection" {
SubShader {
    Pass {
        ZWrite Off Cull Off
        Blend One One
        Program "vp" {
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Matrix 0 [glstate_matrix_mvp]
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Projector;
in vec4 in_POSITION0;
out vec4 projected;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; projected = _Projector * in_POSITION0; }
#endif
#ifdef FRAGMENT
in vec4 projected;
out vec4 color;
void main() { vec2 uv = projected.xy / projected.w; bool inside = all(greaterThan(uv, vec2(0.0))) && all(lessThan(uv, vec2(1.0)));
  color = inside ? vec4(1.0, 0.0, 0.0, 0.0) : vec4(0.0); }
#endif
"
            }
        }
        Program "fp" {
            SubProgram "glcore " { "!!GL4x" }
        }
    }
}
Fallback Off
}
)";

class ProjectorTest : public EffectsGLTest
{
protected:
    // The pose is set before the component is added, and the projector's own settings are left at
    // their defaults for the test to change. A failed creation is reported with EXPECT because
    // gtest's ASSERT macros return void and cannot stand in a function with a result.
    Projector& MakeProjector(const Vector3f& position, const Quaternionf& rotation)
    {
        Vezod::GameObject& object = MakeGameObject("Transform", nullptr);
        QueryTransform(object)->SetPosition(position);
        QueryTransform(object)->SetRotation(rotation);
        std::string error;
        Projector* projector = static_cast<Projector*>(AddComponent(object, kProjectorClassID, nullptr, &error));
        EXPECT_NE(nullptr, projector) << error;
        return *projector;
    }

    // Scans the pairs of queue number and renderable; casting to the Renderable base gives both
    // sides of the comparison the same pointer type. A result of -1 means the projector is not
    // registered, which the check after disabling relies on.
    static int QueueOf(const Projector& projector)
    {
        for (const auto& entry : GetRenderManager().GetRenderables())
            if (entry.second == static_cast<const Renderable*>(&projector))
                return entry.first;
        return -1;
    }
};

TEST_F(ProjectorTest, MatricesMatchGLM)
{
    const Vector3f position(1.0f, 2.0f, -3.0f);
    const Quaternionf rotation = EulerToQuaternion(Vector3f(0.3f, -0.7f, 0.2f));
    Projector& projector = MakeProjector(position, rotation);
    // GLM's quaternion constructor takes w first. The pose has no scale, and its inverse W takes
    // world points into the projector's space.
    const glm::mat4 world = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, -3)) *
                            glm::mat4_cast(glm::quat(rotation.w, rotation.x, rotation.y, rotation.z));
    const glm::mat4 W = glm::inverse(world);
    // The projector looks along positive z and GLM's projections along negative z, so F flips z
    // between W and P.
    const glm::mat4 F = glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1));
    glm::mat4 X(1.0f);
    // GLM indexes by column, then row. These two changes make the result's x the input's z, so
    // depth lands in the coordinate that the distance and clip checks read.
    X[0][0] = 0.0f;
    X[2][0] = 1.0f;  // column 2, row 0: x takes z
    for (bool orthographic : {false, true})
    {
        projector.SetOrthographic(orthographic);
        projector.SetNearClipPlane(0.5f);
        projector.SetFarClipPlane(40.0f);
        projector.SetFieldOfView(35.0f);
        projector.SetAspectRatio(1.5f);
        projector.SetOrthographicSize(3.0f);
        // The orthographic size is half the height, so 3 spans -3 to 3, and the aspect of 1.5
        // makes the half width 3 × 1.5 = 4.5.
        const glm::mat4 P = orthographic ? glm::ortho(-4.5f, 4.5f, -3.0f, 3.0f, 0.5f, 40.0f)
                                         : glm::perspective(glm::radians(35.0f), 1.5f, 0.5f, 40.0f);
        cameratest::ExpectMatrixNear(projector.CalculateProjectionMatrix(), P, 1e-5f);
        ProjectorRenderSettings settings;
        projector.SetupProjectorSettings(nullptr, settings);
        // Halving x and y and adding 0.5 turns the range -1 to 1 into 0 to 1. The shift comes
        // after P, so in perspective it adds 0.5 × w and is 0.5 again after the divide. In the
        // orthographic case x = 4.5 gives 0.5 × 1 + 0.5 = 1.
        const glm::mat4 projectorMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0.5f, 0)) * P * F *
                                          glm::scale(glm::mat4(1.0f), glm::vec3(0.5f, 0.5f, 1.0f)) * W;
        cameratest::ExpectMatrixNear(settings.projectorMatrix, projectorMatrix, 1e-4f);
        cameratest::ExpectMatrixNear(settings.distanceMatrix, X * glm::scale(glm::mat4(1.0f), glm::vec3(1.0f / 40.0f)) * W, 1e-5f);
        // Depth counted from the near plane over the length 40 - 0.5 = 39.5: z = 0.5 gives 0 and z
        // = 40 gives 1.
        cameratest::ExpectMatrixNear(settings.clipMatrix,
                                     X * glm::scale(glm::mat4(1.0f), glm::vec3(1.0f / 39.5f)) * glm::translate(glm::mat4(1.0f), glm::vec3(-0.5f)) * W,
                                     1e-5f);
        cameratest::ExpectMatrixNear(settings.frustumMatrix, P * F * W, 1e-4f);
        // The product includes W, so this matrix too starts from world space and not from the
        // projector's own.
        cameratest::ExpectMatrixNear(projector.GetProjectorToPerspectiveMatrix(), P * F * W, 1e-4f);
        // A point on the axis at the far plane is at distance 1 and clip 1.
        const Vector3f far = position + RotateVectorByQuat(rotation, Vector3f(0, 0, 40.0f));
        EXPECT_NEAR(1.0f, settings.distanceMatrix.MultiplyPoint3(far).x, 1e-4f);
        EXPECT_NEAR(1.0f, settings.clipMatrix.MultiplyPoint3(far).x, 1e-4f);
        EXPECT_EQ(0, settings.passCount);
    }
}

TEST_F(ProjectorTest, ConsistencyRepairsDegenerateVolumes)
{
    struct Case
    {
        bool orthographic;
        float nearIn, farIn, fovIn;
        float nearOut, farOut, fovOut;
    };
    // Far is kept at least 0.01 from near, on the side it was on: 5.005 becomes 5.01 but 4.995
    // becomes 4.99. In perspective a near plane of 0 becomes 0.01 and far follows to 0.02. A field
    // of view too close to zero is pushed out to 1e-8 with its sign kept, while the planes at 1
    // and 50 pass unchanged.
    const Case cases[] = {
        {true, 5.0f, 5.005f, 60.0f, 5.0f, 5.01f, 60.0f},
        {true, 5.0f, 4.995f, 60.0f, 5.0f, 4.99f, 60.0f},
        {false, 0.0f, 0.0f, 0.0f, 0.01f, 0.02f, 1e-8f},
        {false, 1.0f, 50.0f, -1e-9f, 1.0f, 50.0f, -1e-8f},
    };
    Projector& projector = MakeProjector(Vector3f(0, 0, 0), Quaternionf::identity());
    for (const Case& c : cases)
    {
        projector.SetOrthographic(c.orthographic);
        projector.SetNearClipPlane(c.nearIn);
        projector.SetFarClipPlane(c.farIn);
        projector.SetFieldOfView(c.fovIn);
        projector.SetAspectRatio(0.0f);
        projector.SetOrthographicSize(-0.0f);
        projector.CheckConsistency();
        EXPECT_FLOAT_EQ(c.nearOut, projector.GetNearClipPlane());
        EXPECT_FLOAT_EQ(c.farOut, projector.GetFarClipPlane());
        EXPECT_FLOAT_EQ(c.fovOut, projector.GetFieldOfView());
        EXPECT_FLOAT_EQ(1e-8f, projector.GetAspectRatio());
        // Negative zero went in, and the positive result shows that it is treated as zero and not
        // as a negative size.
        EXPECT_FLOAT_EQ(1e-8f, projector.GetOrthographicSize());
    }
}

TEST_F(ProjectorTest, OrderedByItsMaterialsQueueWithGeometryMovedAfterTheOpaques)
{
    Vezod::Material& material = MakeMaterial(kProjectionShader);
    Projector& projector = MakeProjector(Vector3f(0, 0, 0), Quaternionf::identity());
    EXPECT_EQ(2501, QueueOf(projector));
    projector.SetMaterial(&material);
    for (const auto& c : {std::make_pair(2000, 2501), std::make_pair(3000, 3000), std::make_pair(1500, 1500)})
    {
        // 2000 is moved to 2501, the place a projector without a material also gets, so the opaque
        // surfaces are there before the projection is blended over them. The row with 1500 shows
        // that this is no lower limit.
        material.SetCustomRenderQueue(c.first);
        // The queue changed on the material, so the projector is registered again before its place
        // is read.
        projector.AddToManager();
        EXPECT_EQ(c.second, QueueOf(projector));
    }
    projector.SetEnabled(false);
    EXPECT_EQ(-1, QueueOf(projector));
}

TEST_F(ProjectorTest, ProjectsOntoReceiversButNotIgnoredLayersOrRefusingShaders)
{
    RenderTexture* target = nullptr;
    MakeTargetCamera(Vector3f(0, 0, 0), 64, target);
    std::string error;
    MeshSpec spec;
    spec.shape = "cube";
    spec.size = 2.0f;
    Object* mesh = MakeShapeMesh(spec, error);
    ASSERT_NE(nullptr, mesh) << error;
    Track(*mesh);
    Vezod::Material& grey = MakeMaterial(envtest::FlatPassesShader("Test/Grey", {ColorRGBAf(0.25f, 0.25f, 0.25f, 1.0f)}));
    std::string refusing = envtest::FlatPassesShader("Test/GreyRefusing", {ColorRGBAf(0.25f, 0.25f, 0.25f, 1.0f)});
    // Were the Tags text to change, find would return npos and replace would throw
    // std::out_of_range, rather than let the test go on with a shader that refuses nothing.
    refusing.replace(refusing.find("Tags {"), 6, "Tags { \"IgnoreProjector\" = \"True\"");
    Vezod::Material& greyRefusing = MakeMaterial(refusing);

    Vezod::GameObject& cube = MakeGameObject("MeshFilter", "MeshRenderer", nullptr);
    QueryTransform(cube)->SetPosition(Vector3f(0, 0, 5));
    static_cast<MeshFilter*>(cube.QueryComponentImplementation(kMeshFilterClassID))->SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(cube.QueryComponentImplementation(kMeshRendererClassID));
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(MaterialReference(grey.GetInstanceID()), 0);
    UpdatePass();

    Projector& projector = MakeProjector(Vector3f(0, 0, 0), Quaternionf::identity());
    projector.SetOrthographic(true);
    projector.SetOrthographicSize(0.5f);
    projector.SetMaterial(&MakeMaterial(kProjectionShader));
    projector.AddToManager();

    // The cube's face at depth 4 spans 14 pixels either side of the centre,
    // the projection (half a unit) 7.
    const Pixel lit{255, 64, 64, 255}, plain{64, 64, 64, 255};
    std::vector<Pixel> pixels = RenderAndRead(*target, "projector");
    // Grey 0.25 is 64 of 255. The projection adds 1 to red, which saturates, and 0 to the other
    // channels.
    EXPECT_TRUE(envtest::Near(lit, pixels[32 * 64 + 32], 2)) << pixels[32 * 64 + 32];
    // Column 42 is 10 pixels from the centre, on the cube but outside the projection.
    EXPECT_TRUE(envtest::Near(plain, pixels[32 * 64 + 42], 2)) << pixels[32 * 64 + 42];
    EXPECT_TRUE(envtest::Near(plain, pixels[42 * 64 + 32], 2)) << pixels[42 * 64 + 32];

    // Bit 0 is the layer the cube was left on. The cube itself is still drawn, so plain grey is
    // expected and not the background.
    projector.SetIgnoreLayers(1u << 0);
    pixels = RenderAndRead(*target, "projector-ignored-layer");
    EXPECT_TRUE(envtest::Near(plain, pixels[32 * 64 + 32], 2)) << pixels[32 * 64 + 32];

    // The layer mask is cleared first, so the shader's tag is the one reason left for the
    // projection to be missing.
    projector.SetIgnoreLayers(0);
    renderer.SetMaterial(MaterialReference(greyRefusing.GetInstanceID()), 0);
    pixels = RenderAndRead(*target, "projector-refused");
    EXPECT_TRUE(envtest::Near(plain, pixels[32 * 64 + 32], 2)) << pixels[32 * 64 + 32];

    // A projector on a layer the camera does not render draws nothing.
    renderer.SetMaterial(MaterialReference(grey.GetInstanceID()), 0);
    projector.GetGameObject().SetLayer(7);
    Camera* camera = GetRenderManager().GetOffscreenCameras().empty() ? nullptr : static_cast<Camera*>(GetRenderManager().GetOffscreenCameras().front());
    ASSERT_NE(nullptr, camera);
    // Clears bit 7 alone. The cube stays on layer 0, so the camera still draws it and the pixel is
    // plain grey.
    camera->SetCullingMask(~(1u << 7));
    pixels = RenderAndRead(*target, "projector-hidden-layer");
    EXPECT_TRUE(envtest::Near(plain, pixels[32 * 64 + 32], 2)) << pixels[32 * 64 + 32];
}
}  // namespace
