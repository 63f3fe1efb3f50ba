// A camera's light culling: the main directional light, the lights gathering
// leaves out, local lights against a brute-force sphere test in double with
// 0, 1 and several workers, off-screen fades up to twice the radius, screen
// rectangles against GLM projections, the entry order, shadow-range flags and
// the lists the jobs write into.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#define GLM_FORCE_CTOR_INIT
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "Runtime/Camera/ShadowCullSetup.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Math/FrustumGeometry.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Lighting/LightingTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// A camera view with its scene culling planes and shadow cull record.
struct CullTestView
{
    // The steps build on each other: the planes come from the camera's worldToClip, and Setup()
    // reads both camera and parameters, so it has to run last. The view is 60 degrees at 640 by
    // 480 with the near plane at 0.3; tests that compute their own projection must repeat these
    // numbers.
    CullTestView(const Vector3f& position, const Vector3f& forward, float farClip = 100.0f, float shadowDistance = 40.0f)
    {
        camera = MakePerspectiveShadowCullCamera(position, forward, 60.0f, 0.3f, farClip, 640.0f, 480.0f, shadowDistance);
        float baseFar;
        CalculateCameraFrustumPlanes(camera, camera.worldToClip, farClip, parameters.cullingPlanes, baseFar);
        parameters.cullingPlaneCount = 6;
        // With all layers on, no light is left out for its layer unless a test narrows the mask.
        parameters.cullingMask = ~0u;
        Setup();
    }

    // Hands over the address of parameters. The gathering test changes cullingMask after this has
    // run and then passes only data on, so its expectations rely on data still reaching this
    // view's parameters. Keep a view where it was built instead of copying it.
    void Setup() { SetupShadowCullData(camera, camera.position, ShaderReplaceData(), &parameters, data); }

    // Runs the whole cull on the lights that exist at this moment. The sphere list is scratch
    // space for the call. The entries returned point at the Light objects, so read them before
    // destroying the lights.
    ActiveLights Cull()
    {
        ActiveLights lights;
        dynamic_array<Vector4f> spheres;
        CullLightsForView(parameters, data, lights, spheres);
        return lights;
    }

    ShadowCullCamera camera;
    SceneCullingParameters parameters;
    ShadowCullData data;
};

// Keeps the order of the entries, so comparing two results also compares how the culling sorted
// them.
std::vector<std::string> CullNames(const ActiveLights& lights)
{
    std::vector<std::string> names;
    for (const ActiveLight& light : lights.lights)
        names.push_back(light.light->GetName());
    return names;
}

// Builders for the three light kinds these tests cull. A cull sees every light still alive, so
// tests that loop over cases destroy each case's light before the next one is made.
class LightCullingTest : public LightTestFixture
{
protected:
    // Precalc comes after the setters here and in Spot; a new setter belongs before it.
    Light& Point(const char* name, const Vector3f& position, float range)
    {
        Light& light = MakeLight(kLightPoint, position, name);
        light.SetRange(range);
        light.Precalc();
        return light;
    }

    // The angle is the full cone angle in degrees; the tests halve it when they work out the
    // cone's radius or width.
    Light& Spot(const char* name, const Vector3f& position, const Vector3f& forward, float range, float angle)
    {
        Light& light = MakeLight(kLightSpot, position, name);
        Aim(light, forward);
        light.SetRange(range);
        light.SetSpotAngle(angle);
        light.Precalc();
        return light;
    }

    // The light's height of 10 plays no part in the expectations, which treat a directional light
    // as reaching everywhere. A non-zero shadows value makes it a shadowed light; the tests use 2.
    Light& Directional(const char* name, const ColorRGBAf& color, float intensity, int shadows = 0,
                       LightRenderMode mode = kLightRenderModeAuto)
    {
        Light& light = MakeLight(kLightDirectional, Vector3f(0, 10, 0), name);
        Aim(light, Vector3f(0.3f, -1.0f, 0.2f));
        light.SetColor(color);
        light.SetIntensity(intensity);
        light.SetShadows(shadows);
        light.SetRenderMode(mode);
        return light;
    }

    // Turns local +z onto forward by the shortest rotation: the axis is z cross f, the angle the
    // arc cosine of z dot f. The forward vector must not be zero.
    static void Aim(Light& light, const Vector3f& forward)
    {
        const Vector3f f = Normalize(forward);
        const Vector3f z(0, 0, 1);
        Vector3f axis = Cross(z, f);
        const float length = Magnitude(axis);
        // For a forward along z the cross product vanishes and gives no axis, so y stands in. With
        // (0, 0, -1), used by many tests, the angle is pi and the half turn about y gives -z; with
        // +z the angle is 0 and the axis does not matter.
        axis = length > 1e-6f ? axis / length : Vector3f(0, 1, 0);
        // Rounding can push the dot product of two unit vectors slightly past 1, where acos
        // returns NaN; the clamp prevents that.
        const float angle = std::acos(std::max(-1.0f, std::min(1.0f, Dot(z, f))));
        QueryTransform(light.GetGameObject())->SetLocalRotation(AxisAngleToQuaternion(axis, angle));
    }
};
}  // namespace

// Calls AddDirectionalLights with its own list, so the list order, which decides ties, is under
// the test's control. With the factor of 16, a shadowed light of intensity 0.25 scores 0.25 * 16 =
// 4 against 1 for an unshadowed light of intensity 1.
TEST_F(LightCullingTest, MainDirectionalLightIsTheBrightestWithShadowsCountingSixteenfold)
{
    struct Spec
    {
        const char* name;
        float gray;
        float intensity;
        int shadows;
        LightRenderMode mode;
    };
    struct Case
    {
        std::vector<Spec> lights;
        bool hasMain;
        // Expected entry order: the main light moves to the front and the others follow. Without a
        // main light the given order stays.
        std::vector<std::string> order;
        bool shadowed;
    };
    const ColorRGBAf white(1, 1, 1, 1);
    const Case cases[] = {
        // Equally bright: the earlier one wins.
        {{{"A", 1, 1, 0, kLightRenderModeAuto}, {"B", 1, 1, 0, kLightRenderModeAuto}}, true, {"A", "B"}, false},
        // A quarter of the brightness with shadows still wins.
        {{{"A", 1, 1, 0, kLightRenderModeAuto}, {"B", 1, 0.25f, 2, kLightRenderModeAuto}}, true, {"B", "A"}, true},
        // A not-important light never wins, even alone, but stays active.
        {{{"A", 1, 1, 0, kLightRenderModeNotImportant}}, false, {"A"}, false},
        {{{"A", 1, 2, 0, kLightRenderModeNotImportant}, {"B", 1, 0.5f, 0, kLightRenderModeImportant}}, true, {"B", "A"}, false},
        // A black light beats the start value.
        {{{"A", 0, 1, 0, kLightRenderModeAuto}}, true, {"A"}, false},
    };
    for (const Case& c : cases)
    {
        std::vector<const Light*> lights;
        for (const Spec& s : c.lights)
            lights.push_back(&Directional(s.name, ColorRGBAf(s.gray, s.gray, s.gray, 1), s.intensity, s.shadows, s.mode));
        ActiveLights active;
        AddDirectionalLights(lights.data(), lights.size(), active);
        EXPECT_EQ(c.hasMain, active.hasMainLight) << c.order[0];
        EXPECT_EQ(c.order, CullNames(active));
        EXPECT_EQ(static_cast<int>(lights.size()), active.numDirLights);
        EXPECT_EQ(c.shadowed, active.hasShadowedDirectionalLight);
        // A directional light has no place in the scene, so each entry must cover the full view
        // unfaded, inside the shadow range and with an unbounded box, whether or not it is the
        // main light.
        for (const ActiveLight& a : active.lights)
        {
            EXPECT_TRUE(a.visibleOnScreen && a.insideShadowRange && !a.isOffscreen);
            EXPECT_EQ(Rectf(0, 0, 1, 1), a.screenRect);
            EXPECT_EQ(1.0f, a.fade);
            EXPECT_EQ(std::numeric_limits<float>::infinity(), a.boundingBox.GetExtent().x);
        }
        // Lights left over would still exist during the next case. The const_cast is needed
        // because the list holds pointers to const, as AddDirectionalLights takes them.
        for (const Light* light : lights)
            DestroyGameObjectHierarchy(const_cast<Light*>(light)->GetGameObject());
    }
}

// Each case makes one light and changes what matters from a plain point light that is kept, so a
// failure names the property that caused it.
TEST_F(LightCullingTest, GatheringLeavesOutLightsThatLightNothingForTheCamera)
{
    struct Case
    {
        const char* what;
        LightType type;
        // The lightmapping value only counts when this flag is set: value 2 is dropped with it and
        // kept without it. With the flag set, value 1 is the only one of those tried that is kept.
        bool lightmapped;
        int lightmapping;
        uint32_t mask;
        float intensity;
        float range;
        float spotAngle;
        bool kept;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A single layer bit, so that a light mask of ~0u shares a layer with the camera while 1u << 4
    // shares none.
    const uint32_t cameraMask = 1u << 3;
    const Case cases[] = {
        {"point", kLightPoint, false, 4, ~0u, 1, 5, 30, true},
        {"area", kLightArea, false, 4, ~0u, 1, 5, 30, false},
        {"mixed, lightmapped", kLightPoint, true, 1, ~0u, 1, 5, 30, true},
        {"baked, lightmapped", kLightPoint, true, 2, ~0u, 1, 5, 30, false},
        {"realtime, lightmapped", kLightPoint, true, 4, ~0u, 1, 5, 30, false},
        {"baked, not lightmapped", kLightPoint, false, 2, ~0u, 1, 5, 30, true},
        {"lightmapping 3, lightmapped", kLightPoint, true, 3, ~0u, 1, 5, 30, false},
        {"lightmapping 8, lightmapped", kLightPoint, true, 8, ~0u, 1, 5, 30, false},
        {"no common layer", kLightPoint, false, 4, 1u << 4, 1, 5, 30, false},
        {"culling mask 0", kLightPoint, false, 4, 0u, 1, 5, 30, false},
        {"dim", kLightPoint, false, 4, ~0u, 0.0005f, 5, 30, false},
        {"range 0", kLightPoint, false, 4, ~0u, 1, 0, 30, false},
        {"range 1e-9", kLightPoint, false, 4, ~0u, 1, 1e-9f, 30, false},
        {"spot angle 0.0005", kLightSpot, false, 4, ~0u, 1, 5, 0.0005f, false},
        {"directional", kLightDirectional, false, 4, ~0u, 1, 5, 30, true},
    };
    CullTestView view(Vector3f(0, 0, 0), Vector3f(0, 0, -1));
    view.parameters.cullingMask = cameraMask;
    for (const Case& c : cases)
    {
        // Ten units straight ahead of the camera, so a light's position is never the reason it is
        // missing.
        Light& light = MakeLight(c.type, Vector3f(0, 0, -10), c.what);
        light.SetActuallyLightmapped(c.lightmapped);
        light.SetLightmapping(c.lightmapping);
        light.SetCullingMask(c.mask);
        light.SetIntensity(c.intensity);
        light.SetRange(c.range);
        light.SetSpotAngle(c.spotAngle);
        light.Precalc();
        dynamic_array<const Light*> directional, local;
        dynamic_array<Vector4f> spheres;
        dynamic_array<int> shadows;
        FindActiveLights(directional, local, spheres, shadows, view.data);
        // Directional and local lights go to separate lists; the sum shows that a kept light lands
        // in exactly one of them.
        EXPECT_EQ(c.kept ? 1u : 0u, directional.size() + local.size()) << c.what;
        // Spheres run parallel to the local list, one for each local light. The directional case
        // adds to neither.
        EXPECT_EQ(local.size(), spheres.size());
        DestroyGameObjectHierarchy(light.GetGameObject());
    }

    // A stored NaN range or angle passes the validity test but lights nothing
    // in view; an unknown type is reported.
    Point("nan range", Vector3f(0, 0, -10), nan);
    Spot("nan angle", Vector3f(0, 0, -10), Vector3f(0, 0, -1), 5, nan);
    // Created as a point light and changed afterwards, so that the builder only handles a known
    // type.
    Light& unknown = MakeLight(kLightPoint, Vector3f(0, 0, -10), "type 7");
    unknown.SetType(static_cast<LightType>(7));
    // Capturing starts after the lights are set up, so the comparison below sees what the cull
    // logs. Exactly one error is expected, which also means that the two NaN lights are dropped
    // silently.
    LogCapture log;
    const ActiveLights active = view.Cull();
    EXPECT_TRUE(active.lights.empty()) << CullNames(active).size();
    EXPECT_EQ(std::vector<std::string>{"Unsupported light type"}, log.Errors());
}

// Whether the hull's corners (all in front of the eye) project wholly outside
// the view on some axis.
bool HullProjectsBesideTheView(const CullTestView& view, const Light& light)
{
    std::vector<Vector3f> points;
    const Vector3f p = light.GetWorldPosition();
    const float range = light.GetRange();
    if (light.GetType() == kLightPoint)
    {
        // The three low bits of i choose the signs of x, y and z, giving the corners of the box
        // around the sphere: i = 5 is (+range, -range, +range).
        for (int i = 0; i < 8; ++i)
            points.push_back(p + Vector3f(i & 1 ? range : -range, i & 2 ? range : -range, i & 4 ? range : -range));
    }
    else
    {
        // The spot bounds are placed by a local-to-world matrix, which is obtained here by
        // inverting the light's world-to-local one. The five points are the apex and the four
        // corners of the base.
        Matrix4x4f lightToWorld;
        InvertMatrix4x4_Full(light.GetWorldToLocalMatrix().GetPtr(), lightToWorld.GetPtr());
        SpotLightBounds bounds;
        CalculateSpotLightBounds(range, light.GetCotanHalfSpotAngle(), lightToWorld, bounds);
        points.assign(bounds.points, bounds.points + 5);
    }
    // Starts inverted, so that the first point sets both ends.
    double lo[2] = {1e30, 1e30}, hi[2] = {-1e30, -1e30};
    for (const Vector3f& point : points)
    {
        const Vector4f clip = view.camera.worldToClip.MultiplyVector4(Vector4f(point, 1.0f));
        if (clip.w <= view.camera.nearClip)
            return true;  // reaches behind the near plane: left to the clipping tests above
        for (int axis = 0; axis < 2; ++axis)
        {
            lo[axis] = std::min(lo[axis], double(clip[axis]) / clip.w);
            hi[axis] = std::max(hi[axis], double(clip[axis]) / clip.w);
        }
    }
    // One axis is enough: the hull is convex, so if all its corners lie past one edge of the view,
    // so does the rest of it. Merely touching an edge counts as beside.
    return lo[0] >= 1.0 || hi[0] <= -1.0 || lo[1] >= 1.0 || hi[1] <= -1.0;
}

// Local lights against the same sphere tests in double: every light within
// twice its radius of the frustum is active, the rest culled, each off-screen
// light with its linear fade; the same for every worker count.
TEST_F(LightCullingTest, LocalLightsMatchABruteForceSphereTestForEveryWorkerCount)
{
    // A fixed seed repeats the same scene on every run of one build. The order in which the
    // arguments of a call are evaluated is not fixed by the language, so another compiler may
    // place the lights differently; checks must not depend on exact positions.
    std::mt19937 random(58);
    std::uniform_real_distribution<float> coordinate(-60.0f, 60.0f);
    std::uniform_real_distribution<float> rangeOf(0.5f, 12.0f);
    std::vector<Light*> lights;
    for (int i = 0; i < 400; ++i)
    {
        // Spans x from -60 to 60, y from -30 to 30 and z from -100 to 20, so lights fall inside,
        // beside, behind and beyond parts of the view.
        const Vector3f position(coordinate(random), coordinate(random) * 0.5f, coordinate(random) - 40.0f);
        // The number in the name is how a result entry is matched to its expectation later, so the
        // single leading letter must stay.
        const std::string name = "L" + std::to_string(i);
        // Every third light is a spot, with a full angle between 20 and 119 degrees.
        if (i % 3 == 0)
            lights.push_back(&Spot(name.c_str(), position, Vector3f(coordinate(random), coordinate(random), coordinate(random)),
                                   rangeOf(random), 20.0f + i % 100));
        else
            lights.push_back(&Point(name.c_str(), position, rangeOf(random)));
    }
    CullTestView view(Vector3f(1, 2, 3), Vector3f(0.2f, -0.1f, -1.0f));

    // Here d is how far the centre lies outside the planes, 0 when inside, and r is the radius of
    // the culling sphere.
    struct Expected
    {
        bool active;
        double d, r;
    };
    std::vector<Expected> expected;
    for (const Light* light : lights)
    {
        const Vector3f& p = light->GetWorldPosition();
        // A spot's sphere is centred on its apex and reaches the rim of the cone's base, at range
        // / cos(half angle). Multiplying by M_PI / 360 halves the angle and converts it to
        // radians: range 10 at 60 degrees gives 10 / cos 30 = 11.55.
        const double r = light->GetType() == kLightSpot ? double(light->GetRange()) / std::cos(light->GetSpotAngle() * M_PI / 360.0)
                                                        : light->GetRange();
        double d = 0.0;
        bool outside = false;
        for (int i = 0; i < 6; ++i)
        {
            const Plane& plane = view.parameters.cullingPlanes[i];
            const double s = double(plane.normal.x) * p.x + double(plane.normal.y) * p.y + double(plane.normal.z) * p.z + plane.distance;
            // Keeps the smallest distance among the planes the centre is behind: signed distances
            // of -3 and -5 give d = 3. The outside flag lets the first such plane set d, since no
            // positive distance is below the starting 0.
            if (s < 0.0 && (!outside || -s < d))
            {
                d = -s;
                outside = true;
            }
        }
        // The limit is strict: at exactly twice the radius the light is culled, where its fade
        // would have reached 0.
        expected.push_back({d < 2.0 * r, d, r});
    }

    std::vector<std::string> reference;
    for (int workers : {0, 1, 4})
    {
        // The queue exists only around the cull. The entries are complete when Cull returns, so
        // the checks run after the queue is gone.
        CreateJobQueue(workers);
        const ActiveLights active = view.Cull();
        DestroyJobQueue();
        std::vector<bool> seen(lights.size(), false);
        int onscreen = 0, offscreen = 0;
        for (const ActiveLight& a : active.lights)
        {
            const int index = std::stoi(a.light->GetName() + 1);
            const Expected& e = expected[index];
            seen[index] = true;
            // Lights within float rounding of a boundary are left to the float test.
            const bool nearBoundary = std::fabs(e.d - e.r) < 1e-3 || std::fabs(e.d - 2.0 * e.r) < 1e-3;
            if (a.isOffscreen)
            {
                ++offscreen;
                if (e.d > e.r && !nearBoundary)
                {
                    // Falls linearly from 1 at d = r to 0 at d = 2r; r = 4 and d = 5 give 1 - 1 /
                    // 4 = 0.75.
                    EXPECT_NEAR(1.0 - (e.d - e.r) / e.r, a.fade, 1e-4) << index;
                }
            }
            else
            {
                ++onscreen;
                EXPECT_EQ(1.0f, a.fade);
                if (!nearBoundary)
                {
                    EXPECT_LT(e.d, e.r) << index << " is on screen";
                }
            }
        }
        int dropped = 0;
        for (size_t i = 0; i < lights.size(); ++i)
        {
            // Catches both kinds of mismatch. A light that is listed but should not be has d >=
            // 2r, so it always fails the check below; only a missing light can use the exception.
            const bool nearBoundary = std::fabs(expected[i].d - 2.0 * expected[i].r) < 1e-3;
            if (nearBoundary || expected[i].active == seen[i])
                continue;
            // A sphere can pass every plane test near a corner of the view while
            // the light's hull projects wholly beside it; such lights are dropped.
            EXPECT_TRUE(expected[i].d < expected[i].r && HullProjectsBesideTheView(view, *lights[i]))
                << i << " d " << expected[i].d << " r " << expected[i].r;
            ++dropped;
        }
        // Caps the exception, so that a cull losing lights wholesale cannot pass as hull
        // rejection.
        EXPECT_LT(dropped, 100);
        // The scene has no directional lights, so the counts by type must add up to all entries.
        EXPECT_EQ(onscreen, active.numOnscreenSpotLights + active.numOnscreenPointLights);
        EXPECT_EQ(offscreen, active.numOffscreenSpotLights + active.numOffscreenPointLights);
        // Both paths need a fair number of lights, or the comparisons above would prove little.
        EXPECT_GT(onscreen, 20);
        EXPECT_GT(offscreen, 20);
        // The first run, with 0 workers, sets the order that 1 and 4 workers must reproduce
        // exactly.
        if (reference.empty())
            reference = CullNames(active);
        else
            EXPECT_EQ(reference, CullNames(active)) << workers << " workers give another order";
    }
}

// Uses axis-aligned planes so that distances can be read off the light's x coordinate.
TEST_F(LightCullingTest, OffscreenLightsFadeOutUpToTwiceTheirRadius)
{
    // Planes of a box |x|, |y|, |z + 20| <= 10 stand for the frustum.
    CullTestView view(Vector3f(0, 0, 0), Vector3f(0, 0, -1));
    // A point is inside a plane when normal dot point plus distance is not negative. For x = 12
    // the second plane gives -12 + 10 = -2, so the centre is 2 outside; z = -20 is 10 inside both
    // z planes.
    const Plane box[6] = {Plane(1, 0, 0, 10), Plane(-1, 0, 0, 10), Plane(0, 1, 0, 10), Plane(0, -1, 0, 10), Plane(0, 0, -1, -10),
                          Plane(0, 0, 1, 30)};
    for (int i = 0; i < 6; ++i)
        view.parameters.cullingPlanes[i] = box[i];
    struct Case
    {
        float x;
        bool active;
        float fade;
    };
    // Range 2: on the plane's far side by 2 (= r) fades from 1, by 3 to a half, by 4 (= 2r) is culled.
    const Case cases[] = {{12.0f, true, 1.0f}, {13.0f, true, 0.5f}, {13.5f, true, 0.25f}, {14.0f, false, 0.0f}, {20.0f, false, 0.0f}};
    for (const Case& c : cases)
    {
        Light& light = Point("P", Vector3f(c.x, 0, -20), 2.0f);
        const ActiveLights active = view.Cull();
        // Has to be fatal on a wrong count, because entry 0 is read next.
        ASSERT_EQ(c.active ? 1u : 0u, active.lights.size()) << c.x;
        if (c.active)
        {
            // Holds at x = 12 too, where the sphere only touches the plane: d = r already counts
            // as off screen, though still unfaded.
            EXPECT_TRUE(active.lights[0].isOffscreen);
            EXPECT_FALSE(active.lights[0].visibleOnScreen);
            EXPECT_EQ(Rectf(0, 0, 0, 0), active.lights[0].screenRect);
            EXPECT_FLOAT_EQ(c.fade, active.lights[0].fade) << c.x;
            EXPECT_EQ(1, active.numOffscreenPointLights);
        }
        DestroyGameObjectHierarchy(light.GetGameObject());
    }
}

TEST_F(LightCullingTest, RectanglesAreTheProjectionsOfTheLightHulls)
{
    // Computes the expected projection without the engine's own matrices. Field of view, aspect,
    // near and far must equal those CullTestView uses.
    const glm::mat4 worldToClip = glm::perspective(glm::radians(60.0f), 640.0f / 480.0f, 0.3f, 100.0f) *
                                  glm::lookAt(glm::vec3(0, 0, 0), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
    CullTestView view(Vector3f(0, 0, 0), Vector3f(0, 0, -1));
    struct Case
    {
        Vector3f position;
        float range;
    };
    // Wholly in view, and reaching over the left edge of the view.
    const Case cases[] = {{Vector3f(1.0f, 0.5f, -10.0f), 2.0f}, {Vector3f(-3.0f, -1.0f, -12.0f), 2.5f}, {Vector3f(-8.0f, 0.0f, -12.0f), 2.0f}};
    for (const Case& c : cases)
    {
        Light& light = Point("P", c.position, c.range);
        const ActiveLights active = view.Cull();
        ASSERT_EQ(1u, active.lights.size());
        float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
        for (int i = 0; i < 8; ++i)
        {
            const glm::vec3 corner(c.position.x + (i & 1 ? c.range : -c.range), c.position.y + (i & 2 ? c.range : -c.range),
                                   c.position.z + (i & 4 ? c.range : -c.range));
            const glm::vec4 clip = worldToClip * glm::vec4(corner, 1.0f);
            for (int axis = 0; axis < 2; ++axis)
            {
                // Clamping matters in the third case: the corner at x = -10, z = -10 projects to
                // about -1.30 and is held at -1, so the rectangle starts at x = 0 and covers only
                // the visible part.
                const float ndc = std::max(-1.0f, std::min(1.0f, clip[axis] / clip.w));
                lo[axis] = std::min(lo[axis], ndc);
                hi[axis] = std::max(hi[axis], ndc);
            }
        }
        const Rectf& rect = active.lights[0].screenRect;
        // Maps clip space from -1..1 to the 0..1 of the screen rectangle, with y counted upwards;
        // sizes are only halved, as the offset cancels out.
        EXPECT_NEAR((lo[0] + 1) * 0.5f, rect.x, 1e-5f);
        EXPECT_NEAR((lo[1] + 1) * 0.5f, rect.y, 1e-5f);
        EXPECT_NEAR((hi[0] - lo[0]) * 0.5f, rect.width, 1e-5f);
        EXPECT_NEAR((hi[1] - lo[1]) * 0.5f, rect.height, 1e-5f);
        EXPECT_TRUE(active.lights[0].visibleOnScreen);
        // The extent is half the box size, so it equals the range on each axis.
        EXPECT_EQ(AABB(c.position, Vector3f(c.range, c.range, c.range)).GetExtent(), active.lights[0].boundingBox.GetExtent());
        DestroyGameObjectHierarchy(light.GetGameObject());
    }

    // A camera inside a light sees it over the whole view, crossing the near plane.
    Light& around = Point("Around", Vector3f(0.5f, 0, 0), 5.0f);
    const ActiveLights active = view.Cull();
    ASSERT_EQ(1u, active.lights.size());
    // Some corners lie behind the eye, where dividing by w yields no usable position, so the whole
    // view is expected instead of a projection.
    EXPECT_EQ(Rectf(0, 0, 1, 1), active.lights[0].screenRect);
    EXPECT_TRUE(active.lights[0].intersectsNear);
    EXPECT_FALSE(active.lights[0].intersectsFar);
    DestroyGameObjectHierarchy(around.GetGameObject());

    // A spot light's pyramid: the apex and the four corners of the base at its
    // range, half as wide as the range over the cotangent of half its angle.
    const glm::vec3 apex(0.5f, 0.3f, -6.0f);
    const glm::vec3 forward = glm::normalize(glm::vec3(0.1f, 0.2f, -1.0f));
    Light& spot = Spot("S", Vector3f(apex.x, apex.y, apex.z), Vector3f(forward.x, forward.y, forward.z), 4.0f, 40.0f);
    const glm::vec3 z(0, 0, 1);
    const glm::vec3 axis = glm::normalize(glm::cross(z, forward));
    // Repeats the rotation Aim makes. The roll about the forward axis matters, because it decides
    // where the base's corners point; any other rotation onto the same forward would give another
    // rectangle.
    const glm::mat3 rotation = glm::mat3(glm::rotate(glm::mat4(1.0f), std::acos(glm::dot(z, forward)), axis));
    const glm::vec3 right = rotation * glm::vec3(1, 0, 0), up = rotation * glm::vec3(0, 1, 0);
    // Half the base's width: 4 * tan 20 = 1.456.
    const float half = 4.0f * std::tan(glm::radians(20.0f));
    const glm::vec3 points[5] = {apex, apex + 4.0f * forward - half * right - half * up, apex + 4.0f * forward + half * right - half * up,
                                 apex + 4.0f * forward + half * right + half * up, apex + 4.0f * forward - half * right + half * up};
    // No clamping in this loop: the whole pyramid lies inside the view.
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (const glm::vec3& point : points)
    {
        const glm::vec4 clip = worldToClip * glm::vec4(point, 1.0f);
        for (int a = 0; a < 2; ++a)
        {
            lo[a] = std::min(lo[a], clip[a] / clip.w);
            hi[a] = std::max(hi[a], clip[a] / clip.w);
        }
    }
    const ActiveLights lit = view.Cull();
    ASSERT_EQ(1u, lit.lights.size());
    const Rectf& rect = lit.lights[0].screenRect;
    EXPECT_NEAR((lo[0] + 1) * 0.5f, rect.x, 1e-4f);
    EXPECT_NEAR((lo[1] + 1) * 0.5f, rect.y, 1e-4f);
    EXPECT_NEAR((hi[0] - lo[0]) * 0.5f, rect.width, 1e-4f);
    EXPECT_NEAR((hi[1] - lo[1]) * 0.5f, rect.height, 1e-4f);
    DestroyGameObjectHierarchy(spot.GetGameObject());
}

// The lights are created in mixed order, so the expected grouping can only come from the cull:
// main light, other directional lights, on-screen spots, on-screen points, off-screen spots,
// off-screen points.
TEST_F(LightCullingTest, EntriesAreGroupedAndSpotConesBeyondTheFarPlaneAreNotOnScreen)
{
    CullTestView view(Vector3f(0, 0, 0), Vector3f(0, 0, -1), 20.0f, 15.0f);
    Point("P-off", Vector3f(0, 10, -10), 3.0f);
    Spot("S-on", Vector3f(1, 0, -8), Vector3f(0, 0, -1), 5.0f, 40.0f);
    Directional("D1", ColorRGBAf(1, 1, 1, 1), 0.5f);
    Point("P-on", Vector3f(-1, 0, -6), 2.0f);
    // The sphere reaches into the view, the cone points away beyond the far plane.
    Spot("S-far", Vector3f(0, 0, -25), Vector3f(0, 0, -1), 10.0f, 60.0f);
    // The centre is 10.5 * cos 30 - 10 * sin 30 = 4.09 outside the top plane. With a radius of 3 /
    // cos 15 = 3.11 that lies between one and two radii, so the light is kept as off screen.
    Spot("S-off", Vector3f(0, 10.5f, -10), Vector3f(0, 0, -1), 3.0f, 30.0f);
    Directional("D-main", ColorRGBAf(1, 1, 1, 1), 1.0f);
    const ActiveLights active = view.Cull();
    EXPECT_EQ((std::vector<std::string>{"D-main", "D1", "S-on", "S-far", "P-on", "S-off", "P-off"}), CullNames(active));
    EXPECT_TRUE(active.hasMainLight);
    EXPECT_EQ(2, active.numDirLights);
    // Includes S-far: its centre is 5 beyond the far plane but its radius is 10 / cos 30 = 11.55.
    // The group follows the sphere test, while visibleOnScreen also follows the hull, so an entry
    // in this group can still be invisible.
    EXPECT_EQ(2, active.numOnscreenSpotLights);
    EXPECT_EQ(1, active.numOnscreenPointLights);
    EXPECT_EQ(1, active.numOffscreenSpotLights);
    EXPECT_EQ(1, active.numOffscreenPointLights);
    const ActiveLight& far = active.lights[3];
    EXPECT_FALSE(far.visibleOnScreen);
    EXPECT_EQ(Rectf(0, 0, 0, 0), far.screenRect);
    EXPECT_FALSE(far.isOffscreen);
    EXPECT_TRUE(far.intersectsFar);
    EXPECT_FALSE(far.insideShadowRange) << "beyond the shadow distance";
    EXPECT_TRUE(active.lights[2].visibleOnScreen);
    EXPECT_TRUE(active.lights[2].insideShadowRange);
    // The entry's sphere holds the plain range of 5, not the wider 5 / cos 20 = 5.32 of the
    // culling sphere.
    EXPECT_EQ(Vector4f(1, 0, -8, 5), active.lights[2].lightSphere);
    EXPECT_LT(active.lights[2].screenRect.width, 1.0f);
}

// The mixed and the realtime light at z = -60 differ only in their lightmapping, which shows that
// being outside the shadow range hides a light only when it is mixed.
TEST_F(LightCullingTest, MixedLightsOutsideTheShadowRangeAreNotOnScreen)
{
    struct Case
    {
        const char* what;
        float z;
        int lightmapping;
        float shadowDistance;
        bool insideShadowRange;
        bool visibleOnScreen;
    };
    const Case cases[] = {
        {"mixed, near", -10.0f, 1, 40.0f, true, true},
        {"mixed, far", -60.0f, 1, 40.0f, false, false},
        {"realtime, far", -60.0f, 4, 40.0f, false, true},
        // Shadows are off when the shadow distance does not pass the near plane.
        {"mixed, no shadows", -10.0f, 1, 0.2f, false, false},
    };
    for (const Case& c : cases)
    {
        // The shadow distance is taken in by the constructor, so each case needs a view of its
        // own.
        CullTestView view(Vector3f(0, 0, 0), Vector3f(0, 0, -1), 100.0f, c.shadowDistance);
        Light& light = Point(c.what, Vector3f(0, 0, c.z), 3.0f);
        light.SetLightmapping(c.lightmapping);
        light.SetActuallyLightmapped(c.lightmapping == 1);
        const ActiveLights active = view.Cull();
        ASSERT_EQ(1u, active.lights.size()) << c.what;
        // Compares only whether the mode is 1, leaving open which other value a realtime light
        // carries.
        EXPECT_EQ(c.lightmapping == 1 ? 1 : 0, active.lights[0].lightmappedMode == 1 ? 1 : 0);
        EXPECT_EQ(c.insideShadowRange, active.lights[0].insideShadowRange) << c.what;
        EXPECT_EQ(c.visibleOnScreen, active.lights[0].visibleOnScreen) << c.what;
        DestroyGameObjectHierarchy(light.GetGameObject());
    }
}

// Cones at and past the limits of the stored angle never give a light that
// is not finite: they are culled or lit with a finite rectangle.
TEST_F(LightCullingTest, DegenerateSpotConesCullOrStayFinite)
{
    CullTestView view(Vector3f(0, 0, 0), Vector3f(0, 0, -1));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // At 180 degrees the half angle is 90, where the tangent is unbounded and the cosine 0; 0.002
    // is the opposite end, a cone with almost no width. NaN and 1e9 are no usable angles at all.
    for (float angle : {180.0f, 179.99f, 0.002f, nan, 1e9f})
    {
        Light& light = Spot("S", Vector3f(0, 0, -10), Vector3f(0, 0, -1), 5.0f, angle);
        const ActiveLights active = view.Cull();
        // An empty result passes, since culling such a light is acceptable; only entries that do
        // come back are checked.
        for (const ActiveLight& a : active.lights)
        {
            EXPECT_TRUE(std::isfinite(a.screenRect.x) && std::isfinite(a.screenRect.y) && std::isfinite(a.screenRect.width) &&
                        std::isfinite(a.screenRect.height))
                << angle;
            // The small slack covers rounding in the sum of x and width.
            EXPECT_TRUE(a.screenRect.x >= 0.0f && a.screenRect.x + a.screenRect.width <= 1.0f + 1e-6f) << angle;
            EXPECT_TRUE(std::isfinite(a.fade)) << angle;
        }
        DestroyGameObjectHierarchy(light.GetGameObject());
    }
}

TEST_F(LightCullingTest, JobsRunOnlyOnListsWithASlotForEveryLocalLight)
{
    CullTestView view(Vector3f(0, 0, 0), Vector3f(0, 0, -1));
    const Light* lights[3] = {&Point("A", Vector3f(0, 0, -5), 1), &Point("B", Vector3f(0, 1, -5), 1), &Point("C", Vector3f(1, 0, -5), 1)};
    dynamic_array<Vector4f> spheres;
    dynamic_array<int> flags;
    // One sphere and one flag for each light, in the order of the lights array, since an index
    // stands for the same light in all of them.
    for (const Light* light : lights)
    {
        spheres.push_back(Vector4f(light->GetWorldPosition(), light->GetRange()));
        flags.push_back(0);
    }
    // One slot for three lights makes this list too short, while room fits all three, so the
    // refusal can only be due to the visible list.
    uint32_t small[1];
    uint32_t room[3];
    IndexList visible, offscreen;
    visible.indices = small;
    visible.reservedSize = 1;
    offscreen.indices = room;
    offscreen.reservedSize = 3;
    dynamic_array<float> fades;
    dynamic_array<LightScreenInfo> infos;
    JobFence fence;
    {
        LogCapture log;
        // Expected to refuse before any job starts: one error, a fence without work and an
        // untouched list size. A job that ran anyway could write past the single slot.
        CullLocalLights(fence, JobFence(), view.parameters, spheres, flags, visible, offscreen, fades, infos, lights, view.data);
        EXPECT_EQ(1u, log.Errors().size());
    }
    EXPECT_FALSE(fence.HoldsWork());
    EXPECT_EQ(0, visible.size);

    // Without local lights nothing is scheduled and the local counts stay 0.
    dynamic_array<Vector4f> none;
    // The empty sphere list alone means there are no local lights; flags and lights still hold
    // three, and the visible list is still too short.
    CullLocalLights(fence, JobFence(), view.parameters, none, flags, visible, offscreen, fades, infos, lights, view.data);
    EXPECT_FALSE(fence.HoldsWork());
    // The full cull below gathers whatever lights exist, so the three points have to go first for
    // the local counts to be 0.
    for (const Light* light : lights)
        DestroyGameObjectHierarchy(const_cast<Light*>(light)->GetGameObject());
    Directional("D", ColorRGBAf(1, 1, 1, 1), 1.0f);
    const ActiveLights active = view.Cull();
    EXPECT_EQ(1u, active.lights.size());
    EXPECT_EQ(0, active.numOnscreenSpotLights + active.numOnscreenPointLights + active.numOffscreenSpotLights + active.numOffscreenPointLights);
}
