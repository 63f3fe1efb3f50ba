// Shadows under awkward settings on both GL devices, read back: a corrupt
// cascade count, a sun along an edge of the view frustum, lamps a hair outside
// a frustum plane, a caster with NaN bounds, a device without cube render
// textures or without a cube format, a spot lamp of 179 degrees, ranges of
// 1e-8 and a scene where nothing receives shadows. Every case renders the
// same light once without and once with shadows: the shadowed picture must be
// the plain one darkened where the cube's shadow falls and nowhere brighter,
// or the plain one itself when the light gets no map, with nothing logged as
// an error.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/Math/FrustumGeometry.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderLoops/ShadowMaps.h"
#include "Tests/RenderLoops/Support/ShadowSceneFixture.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const float kBadShadowPi = 3.14159265f;

// Puts the caps a case forces back as they were.
struct SavedCubeCaps
{
    SavedCubeCaps() : renderToCube(gGraphicsCaps.hasRenderToCubemap)
    {
        for (int f = 0; f < kRTFormatCount; ++f)
            formats[f] = gGraphicsCaps.supportsRenderTextureFormat[f];
    }
    ~SavedCubeCaps()
    {
        gGraphicsCaps.hasRenderToCubemap = renderToCube;
        for (int f = 0; f < kRTFormatCount; ++f)
            gGraphicsCaps.supportsRenderTextureFormat[f] = formats[f];
    }
    bool renderToCube;
    bool formats[kRTFormatCount];
};

// What a shadowed render must look like next to the plain one.
enum class BadShadowOutcome
{
    // A map drawn, the floor under the cube darker, the rest as plain.
    kShadowsTheFloor,
    // A map drawn, too coarse to say where the cube's shadow lands.
    kCoarseMap,
    // No map for the light; the picture is the plain one.
    kNoMap,
};

struct BadShadowScene
{
    Camera* camera = nullptr;
    Light* light = nullptr;
    // The cube's centre and the camera's frustum (world planes and corners).
    Vector3f cube;
    Plane planes[6];
    Vector3f corners[8];
    // Filled by the case: a floor point in the cube's shadow from the light
    // (for kShadowsTheFloor) and the cascade count the map must have.
    Vector3f under;
    int cascades = 1;
};

struct BadShadowCase
{
    const char* name;
    LightType type;
    BadShadowOutcome outcome;
    // Places the light, and forces what the case is about; run before both renders.
    std::function<void(BadShadowScene&)> setup;
    // Undoes what setup forced beyond the light; may be empty.
    std::function<void(BadShadowScene&)> undo;
};

// The floor point on the line from p through q: p a lamp, or a point far
// back along the sun's rays.
Vector3f FloorBehind(const Vector3f& p, const Vector3f& q)
{
    return p + (q - p) * (p.y / (p.y - q.y));
}

class ShadowBadInputGLTest : public ShadowSceneFixture
{
};
}  // namespace

TEST_P(ShadowBadInputGLTest, AwkwardSettingsLogOrRenderSanely)
{
    InstallCollectShader();
    const int size = 128;
    RenderTexture& target = MakeTarget(size, size);
    Camera& camera = MakeViewCamera(Vector3f(0, 8, -8));
    Vezod::Material& material = MakeLitMaterial(ColorRGBAf(0.9f, 0.8f, 0.7f, 1.0f));
    MeshRenderer& floor = MakeCube(Vector3f(0, -0.1f, 0), material);
    QueryTransform(floor.GetGameObject())->SetLocalScale(Vector3f(8.0f, 0.1f, 8.0f));
    MeshRenderer& cube = MakeCube(Vector3f(0, 1.5f, 0), material);
    MeshRenderer* const receivers[2] = {&floor, &cube};
    ShadowQuality quality;
    quality.shadows = 2;
    quality.shadowResolution = 2;
    UseQuality(quality);
    UpdatePass();
    // A first frame under a shadowed sun sets the camera's matrices up for the
    // target and makes what the shadows make once (the collect material:
    // a material made where the test runtime has no error shader logs so).
    {
        Light& warmUp = MakeLight(kLightDirectional, Vector3f(0, 10, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), kBadShadowPi * 0.75f));
        ShadowSettings shadows;
        shadows.m_Type = 1;
        warmUp.SetShadowSettings(shadows);
        Render(camera, target);
        warmUp.SetEnabled(false);
    }
    BadShadowScene scene;
    scene.camera = &camera;
    scene.cube = Vector3f(0, 1.5f, 0);
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), scene.planes);
    Matrix4x4f clipToWorld;
    InvertMatrix4x4_Full(camera.GetWorldToClipMatrix().GetPtr(), clipToWorld.GetPtr());
    GetFrustumPoints(clipToWorld, scene.corners);

    // A spot lamp above and behind the cube, and a point inside the cube near
    // its lower front edge: the floor behind that point from the lamp (or from
    // a sun behind the cube) lies in front of the cube, in the eye's sight.
    const Vector3f kSpotOverCube(0, 5, 2);
    const Vector3f kInsideCubeLow(0, 0.8f, -0.6f);
    auto pointDown = AxisAngleToQuaternion(Vector3f(1, 0, 0), kBadShadowPi * 0.5f);
    auto aimAlong = [](Light& light, const Vector3f& direction) {
        // The rotation taking +z onto the direction.
        const Vector3f z(0, 0, 1);
        const Vector3f axis = Cross(z, direction);
        const float angle = std::acos(std::min(1.0f, std::max(-1.0f, Dot(z, direction))));
        QueryTransform(light.GetGameObject())->SetLocalRotation(AxisAngleToQuaternion(Normalize(axis), angle));
    };
    std::vector<MeshRenderer*> broken;
    SavedCubeCaps savedCaps;

    const BadShadowCase cases[] = {
        {"shadowCascades 3 takes one cascade", kLightDirectional, BadShadowOutcome::kShadowsTheFloor,
         [&](BadShadowScene& s) {
             ShadowQuality q = quality;
             q.shadowCascades = 3;
             UseQuality(q);
             QueryTransform(s.light->GetGameObject())->SetLocalRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), kBadShadowPi * 0.75f));
             const Vector3f forward = RotateVectorByQuat(QueryTransform(s.light->GetGameObject())->GetRotation(), Vector3f(0, 0, 1));
             s.under = FloorBehind(kInsideCubeLow - forward * 10.0f, kInsideCubeLow);
             s.cascades = 1;
         },
         [&](BadShadowScene&) { UseQuality(quality); }},
        {"a sun along the view frustum's bottom left edge", kLightDirectional, BadShadowOutcome::kShadowsTheFloor,
         [&](BadShadowScene& s) {
             const Vector3f edge = Normalize(s.corners[4] - s.corners[0]);
             aimAlong(*s.light, edge);
             // The shadow falls left of the cube, behind its upper inner part.
             const Vector3f inside(-0.5f, 2.0f, 0.0f);
             s.under = FloorBehind(inside - edge * 10.0f, inside);
         },
         nullptr},
        {"a point lamp 0.005 outside the frustum's left plane", kLightPoint, BadShadowOutcome::kShadowsTheFloor,
         [&](BadShadowScene& s) {
             const Plane& left = s.planes[kPlaneFrustumLeft];
             const Vector3f guess(-3.0f, 4.0f, 0.0f);
             const Vector3f lamp = guess - left.normal * (left.GetDistanceToPoint(guess) + 0.005f);
             QueryTransform(s.light->GetGameObject())->SetPosition(lamp);
             s.light->SetRange(30.0f);
             s.under = FloorBehind(lamp, s.cube);
         },
         nullptr},
        {"a point lamp 0.005 outside the near plane", kLightPoint, BadShadowOutcome::kShadowsTheFloor,
         [&](BadShadowScene& s) {
             // Far to the left of the view, so the cube's shadow falls where the eye sees it.
             const Plane& nearPlane = s.planes[kPlaneFrustumNear];
             const Vector3f eye = QueryTransform(s.camera->GetGameObject())->GetPosition();
             const Vector3f aside = eye + Vector3f(-8.0f, 0.0f, 0.0f);
             const Vector3f lamp = aside - nearPlane.normal * (nearPlane.GetDistanceToPoint(aside) + 0.005f);
             QueryTransform(s.light->GetGameObject())->SetPosition(lamp);
             s.light->SetRange(40.0f);
             s.under = FloorBehind(lamp, s.cube);
         },
         nullptr},
        {"a sun over a caster whose bounds are NaN", kLightDirectional, BadShadowOutcome::kShadowsTheFloor,
         [&](BadShadowScene& s) {
             QueryTransform(s.light->GetGameObject())->SetLocalRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), kBadShadowPi * 0.75f));
             const Vector3f forward = RotateVectorByQuat(QueryTransform(s.light->GetGameObject())->GetRotation(), Vector3f(0, 0, 1));
             s.under = FloorBehind(kInsideCubeLow - forward * 10.0f, kInsideCubeLow);
             broken.push_back(&MakeCube(Vector3f(NAN, NAN, NAN), material));
             UpdatePass();
         },
         [&](BadShadowScene&) {
             broken.back()->SetEnabled(false);
             broken.pop_back();
             UpdatePass();
         }},
        {"a sun over a caster whose bounds are NaN and that receives no shadows", kLightDirectional, BadShadowOutcome::kShadowsTheFloor,
         [&](BadShadowScene& s) {
             QueryTransform(s.light->GetGameObject())->SetLocalRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), kBadShadowPi * 0.75f));
             const Vector3f forward = RotateVectorByQuat(QueryTransform(s.light->GetGameObject())->GetRotation(), Vector3f(0, 0, 1));
             s.under = FloorBehind(kInsideCubeLow - forward * 10.0f, kInsideCubeLow);
             broken.push_back(&MakeCube(Vector3f(NAN, NAN, NAN), material));
             broken.back()->SetReceiveShadows(false);
             UpdatePass();
         },
         [&](BadShadowScene&) {
             broken.back()->SetEnabled(false);
             broken.pop_back();
             UpdatePass();
         }},
        {"a spot lamp over a caster whose bounds are NaN", kLightSpot, BadShadowOutcome::kShadowsTheFloor,
         [&](BadShadowScene& s) {
             QueryTransform(s.light->GetGameObject())->SetPosition(kSpotOverCube);
             QueryTransform(s.light->GetGameObject())->SetLocalRotation(pointDown);
             s.light->SetRange(12.0f);
             s.light->SetSpotAngle(90.0f);
             s.under = FloorBehind(kSpotOverCube, kInsideCubeLow);
             broken.push_back(&MakeCube(Vector3f(NAN, 1.0f, NAN), material));
             UpdatePass();
         },
         [&](BadShadowScene&) {
             broken.back()->SetEnabled(false);
             broken.pop_back();
             UpdatePass();
         }},
        {"no cube render textures: no shadows at all", kLightPoint, BadShadowOutcome::kNoMap,
         [&](BadShadowScene& s) {
             QueryTransform(s.light->GetGameObject())->SetPosition(Vector3f(0, 4, 0));
             s.light->SetRange(12.0f);
             gGraphicsCaps.hasRenderToCubemap = false;
         },
         [&](BadShadowScene&) { gGraphicsCaps.hasRenderToCubemap = savedCaps.renderToCube; }},
        {"no cube render texture format for a point lamp", kLightPoint, BadShadowOutcome::kNoMap,
         [&](BadShadowScene& s) {
             QueryTransform(s.light->GetGameObject())->SetPosition(Vector3f(0, 4, 0));
             s.light->SetRange(12.0f);
             for (int f : {kRTFormatRFloat, kRTFormatRGFloat, kRTFormatRHalf})
                 gGraphicsCaps.supportsRenderTextureFormat[f] = false;
         },
         [&](BadShadowScene&) {
             for (int f : {kRTFormatRFloat, kRTFormatRGFloat, kRTFormatRHalf})
                 gGraphicsCaps.supportsRenderTextureFormat[f] = savedCaps.formats[f];
         }},
        // Its map spreads about 1.8 units of tangent per texel: the cube's
        // shadow lands within a texel or two, nowhere that can be asserted.
        {"a spot lamp of 179 degrees over the cube", kLightSpot, BadShadowOutcome::kCoarseMap,
         [&](BadShadowScene& s) {
             QueryTransform(s.light->GetGameObject())->SetPosition(kSpotOverCube);
             QueryTransform(s.light->GetGameObject())->SetLocalRotation(pointDown);
             s.light->SetRange(12.0f);
             s.light->SetSpotAngle(179.0f);
         },
         nullptr},
        {"a point lamp of range 1e-8", kLightPoint, BadShadowOutcome::kNoMap,
         [&](BadShadowScene& s) {
             QueryTransform(s.light->GetGameObject())->SetPosition(Vector3f(0, 4, 0));
             s.light->SetRange(1e-8f);
         },
         nullptr},
        {"a spot lamp of range 1e-8", kLightSpot, BadShadowOutcome::kNoMap,
         [&](BadShadowScene& s) {
             QueryTransform(s.light->GetGameObject())->SetPosition(Vector3f(0, 5, 0));
             QueryTransform(s.light->GetGameObject())->SetLocalRotation(pointDown);
             s.light->SetRange(1e-8f);
         },
         nullptr},
        {"nothing receives shadows", kLightDirectional, BadShadowOutcome::kNoMap,
         [&](BadShadowScene& s) {
             QueryTransform(s.light->GetGameObject())->SetLocalRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), kBadShadowPi * 0.75f));
             for (MeshRenderer* r : receivers)
                 r->SetReceiveShadows(false);
         },
         [&](BadShadowScene&) {
             for (MeshRenderer* r : receivers)
                 r->SetReceiveShadows(true);
         }},
    };

    for (const BadShadowCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Light& light = MakeLight(c.type, Vector3f(0, 10, 0), Quaternionf::identity(), 10.0f);
        scene.light = &light;
        scene.cascades = 1;
        scene.under = Vector3f(0, 0, 0);
        // Lamps bright enough at the floor that a shadow shows.
        light.SetIntensity(c.type == kLightDirectional ? 1.0f : 4.0f);
        c.setup(scene);
        // The light caches its transform; a move in a test has no message to tell it.
        light.TransformChanged();
        light.Precalc();
        std::vector<GLRenderPixel> plain, shadowed;
        dynamic_array<ShadowMapRecord> records;
        std::vector<std::string> errors;
        {
            LogCapture log;
            plain = Render(camera, target);
            ShadowSettings hard;
            hard.m_Type = 1;
            hard.m_Strength = 0.8f;
            light.SetShadowSettings(hard);
            ScopedShadowMapLog maps;
            shadowed = Render(camera, target);
            records = maps.records;
            errors = log.Errors();
        }
        if (c.undo)
            c.undo(scene);
        light.SetEnabled(false);
        std::string logged;
        for (const std::string& e : errors)
            logged += e + "\n";
        EXPECT_TRUE(errors.empty()) << logged;

        const ShadowMapRecord* drawn = nullptr;
        for (const ShadowMapRecord& r : records)
            if (r.lightInstanceID == light.GetInstanceID() && !r.fromCache)
                drawn = &r;
        // Shadows only darken: nowhere brighter than the plain picture.
        int brighter = 0, changed = 0;
        for (size_t i = 0; i < plain.size(); ++i)
        {
            const int d = std::max({shadowed[i].r - plain[i].r, shadowed[i].g - plain[i].g, shadowed[i].b - plain[i].b});
            const int m = std::max({std::abs(shadowed[i].r - plain[i].r), std::abs(shadowed[i].g - plain[i].g), std::abs(shadowed[i].b - plain[i].b)});
            brighter += d > 2;
            changed += m > 2;
        }
        EXPECT_EQ(0, brighter) << "pixels brighter with shadows";
        switch (c.outcome)
        {
            case BadShadowOutcome::kShadowsTheFloor:
            {
                ASSERT_NE(nullptr, drawn) << "no map drawn";
                EXPECT_GT(drawn->drawnParts, 0);
                EXPECT_EQ(scene.cascades, drawn->cascadeCount);
                EXPECT_EQ(scene.cascades == 1 ? 1 : 2, drawn->tilesX);
                EXPECT_EQ(scene.cascades == 4 ? 2 : 1, drawn->tilesY);
                const Vector3f seen = camera.WorldToViewportPoint(scene.under);
                ASSERT_TRUE(seen.x > 0.05f && seen.x < 0.95f && seen.y > 0.05f && seen.y < 0.95f && seen.z > 0.0f)
                    << "the shadowed point " << scene.under.x << ", " << scene.under.z << " is out of the picture";
                const GLRenderPixel lit = At(plain, camera, size, size, scene.under);
                const GLRenderPixel dark = At(shadowed, camera, size, size, scene.under);
                EXPECT_LT(dark.r, lit.r - 20) << "floor under the cube not shadowed";
                // Most of the picture is as plain: the shadow is the cube's, not a smear.
                EXPECT_LT(changed, static_cast<int>(plain.size()) / 3);
                break;
            }
            case BadShadowOutcome::kCoarseMap:
                ASSERT_NE(nullptr, drawn) << "no map drawn";
                EXPECT_GT(drawn->drawnParts, 0);
                break;
            case BadShadowOutcome::kNoMap:
                EXPECT_EQ(nullptr, drawn) << "a map was drawn";
                EXPECT_EQ(0, changed);
                break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothDevices, ShadowBadInputGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), GLRendererName);
