// A camera's light culling inside its cull: no lights, the shadowed lights,
// each visible node's lights by importance (shadowed directional lights
// first, local lights only where they reach, the node offsets over several
// jobs), baked lights left out of lightmapped objects, and the spot light's
// frustum test against a brute-force cone test.
#include <algorithm>
#include <cmath>
#include <string>
#include <random>

#include "Runtime/Camera/CameraLightCulling.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Camera/Support/CameraTestSupport.h"

namespace
{
class CameraLightCullingTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // The player makes the registry with the render settings' class.
        if (GetLightManagerPtr() == nullptr)
            LightManager::InitializeClass();
    }

    Light& AddLight(LightType type, const Vector3f& position, int shadows = 0, const ColorRGBAf& color = ColorRGBAf(1, 1, 1, 1))
    {
        Vezod::GameObject& gameObject = MakeGameObject("Light", nullptr);
        QueryTransform(gameObject)->SetPosition(position);
        Light& light = *static_cast<Light*>(gameObject.QueryComponentImplementation(kLightClassID));
        light.SetType(type);
        light.SetColor(color);
        light.SetRange(6.0f);
        light.SetShadows(shadows);
        // Caches the moved transform (the tests deliver no transform messages).
        light.AwakeFromLoad(kDefaultAwakeFromLoad);
        return light;
    }

    // The lights of each visible node, by light name, in list order.
    static std::vector<std::vector<std::string>> NodeLights(const CullResults& results)
    {
        std::vector<std::vector<std::string>> out;
        EXPECT_EQ(results.visibleNodes.size() + 1, results.perObjectLightOffsets.size());
        for (size_t n = 0; n + 1 < results.perObjectLightOffsets.size(); ++n)
        {
            std::vector<std::string> names;
            for (uint32_t i = results.perObjectLightOffsets[n]; i < results.perObjectLightOffsets[n + 1]; ++i)
                names.push_back(results.activeLights.lights[results.perObjectLights[i].lightIndex].light->GetName());
            out.push_back(names);
        }
        return out;
    }
};

TEST_F(CameraLightCullingTest, ASceneWithoutLightsHasNoActiveShadowedOrPerObjectLights)
{
    Camera& camera = MakeCamera();
    MakeBox(Vector3f(0, 0, 5));
    CullResults results;
    results.activeLights.hasMainLight = true;
    camera.Cull(results);
    SyncFenceCullResults(results);
    ASSERT_EQ(1u, results.visibleNodes.size());
    EXPECT_TRUE(results.activeLights.lights.empty());
    EXPECT_FALSE(results.activeLights.hasMainLight);
    EXPECT_FALSE(results.activeLights.hasShadowedDirectionalLight);
    EXPECT_TRUE(results.shadowedLights.empty());
    EXPECT_TRUE(results.perObjectLights.empty());
    EXPECT_TRUE(results.perObjectLightOffsets.empty());
}

TEST_F(CameraLightCullingTest, NodesGetTheLightsThatReachThemByImportance)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, -10));
    Light& plain = AddLight(kLightDirectional, Vector3f(0, 10, 0));
    plain.GetGameObject().SetName("plain sun");
    Light& shadowed = AddLight(kLightDirectional, Vector3f(0, 10, 0), 2);
    shadowed.GetGameObject().SetName("shadowed sun");
    Light& lamp = AddLight(kLightPoint, Vector3f(-4, 0, 5), 0, ColorRGBAf(1, 0, 0, 1));
    lamp.GetGameObject().SetName("lamp");
    MakeBox(Vector3f(-4, 0, 6));
    MakeBox(Vector3f(6, 0, 6));
    CullResults results;
    camera.Cull(results);
    SyncFenceCullResults(results);
    ASSERT_EQ(3u, results.activeLights.lights.size());
    // Both suns are visible and in range: the shadowed one gets a record.
    ASSERT_EQ(1u, results.shadowedLights.size());
    const ShadowedLight& record = results.shadowedLights[0];
    EXPECT_EQ(&shadowed, results.activeLights.lights[record.lightIndex].light);
    EXPECT_EQ(&record, results.activeLights.lights[record.lightIndex].shadowedLight);
    // Equal suns: the one with shadows counts 16 times; the lamp's red has
    // luminance 0.3 and reaches only the box beside it.
    const std::vector<std::vector<std::string>> expected = {{"shadowed sun", "plain sun", "lamp"}, {"shadowed sun", "plain sun"}};
    EXPECT_EQ(expected, NodeLights(results));
    for (const VisibleNode& node : results.visibleNodes)
        EXPECT_FALSE(node.litByExtraLights);
}

TEST_F(CameraLightCullingTest, OffsetsJoinInNodeOrderOverSeveralJobs)
{
    CreateJobQueue(3);
    Camera& camera = MakeCamera(Vector3f(0, 0, -30));
    camera.SetFar(200.0f);
    for (int i = 0; i < 4; ++i)
        AddLight(kLightPoint, Vector3f(-12.0f + 8.0f * i, 0, 10)).GetGameObject().SetName(std::to_string(i).c_str());
    // 400 boxes by 4 lights: several jobs of about 500 pairs.
    std::vector<float> xs;
    for (int i = 0; i < 400; ++i)
    {
        const float x = -16.0f + 0.08f * i;
        xs.push_back(x);
        MakeBox(Vector3f(x, 0, 10), 0, Vector3f(0.01f, 0.01f, 0.01f));
    }
    CullResults results;
    camera.Cull(results);
    SyncFenceCullResults(results);
    ASSERT_EQ(400u, results.visibleNodes.size());
    const auto lists = NodeLights(results);
    for (size_t n = 0; n < lists.size(); ++n)
    {
        const float x = results.visibleNodes[n].worldAABB.GetCenter().x;
        // Reference: every lamp whose range (6) holds the box, nearest first.
        std::vector<std::pair<float, std::string>> near;
        for (int i = 0; i < 4; ++i)
        {
            const float d = std::fabs(x - (-12.0f + 8.0f * i));
            if (d < 6.0f - 0.02f)
                near.push_back({d, std::to_string(i)});
        }
        std::sort(near.begin(), near.end());
        std::vector<std::string> names;
        for (const auto& entry : near)
            names.push_back(entry.second);
        // Boxes at the very edge of a range may or may not touch it.
        const float phase = std::fmod(std::fabs(x + 12.0f), 8.0f);
        if (std::fabs(phase - 6.0f) > 0.05f && std::fabs(phase - 2.0f) > 0.05f)
        {
            EXPECT_EQ(names, lists[n]) << "box at " << x;
        }
    }
    DestroyJobQueue();
}

TEST_F(CameraLightCullingTest, LightmappedObjectsLeaveOutBakedLightsAndLayersCount)
{
    // A spot light 5 in front of a box it shines on.
    Light& spot = AddLight(kLightSpot, Vector3f(0, 0, -5));
    spot.SetRange(10.0f);
    spot.Precalc();
    ActiveLight active;
    active.light = &spot;
    active.cullingMask = ~(1u << 4);
    active.boundingBox = AABB(Vector3f(0, 0, 0), Vector3f(20, 20, 20));
    struct Case
    {
        int mode;
        bool lightmapped;
        int layer;
        bool culled;
    };
    // Mode 1: the light's lighting of lightmapped objects is baked.
    const Case cases[] = {{1, true, 0, true}, {1, false, 0, false}, {0, true, 0, false}, {2, true, 0, false}, {0, false, 4, true}};
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    for (const Case& c : cases)
    {
        active.lightmappedMode = c.mode;
        EXPECT_EQ(c.culled, IsSpotLightCulled(active, 1u << c.layer, c.lightmapped, box, box, Matrix4x4f::identity))
            << c.mode << " " << c.lightmapped << " " << c.layer;
    }
    // Bounds that miss the light's box are culled before the frustum test.
    active.lightmappedMode = 0;
    active.boundingBox = AABB(Vector3f(50, 0, 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(IsSpotLightCulled(active, 1, false, box, box, Matrix4x4f::identity));
}

TEST_F(CameraLightCullingTest, SpotLightFrustumTestAgreesWithTheCone)
{
    Light& spot = AddLight(kLightSpot, Vector3f(0, 0, 0));
    spot.SetSpotAngle(40.0f);
    spot.SetRange(10.0f);
    spot.Precalc();
    ActiveLight active;
    active.light = &spot;
    active.cullingMask = ~0u;
    active.boundingBox = AABB(Vector3f(0, 0, 0), Vector3f(20, 20, 20));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-8.0f, 12.0f);
    const float halfAngle = 20.0f * 3.14159265f / 180.0f;
    int inside = 0, outside = 0;
    for (int i = 0; i < 6000; ++i)
    {
        const Vector3f p(coordinate(random), coordinate(random), coordinate(random));
        const AABB tiny(p, Vector3f(0.001f, 0.001f, 0.001f));
        // The light looks along +z; a point is lit inside the cone up to the range.
        const float along = p.z;
        const float across = std::sqrt(p.x * p.x + p.y * p.y);
        const float margin = 0.05f;
        const bool clearlyIn = along > margin && along < 10.0f - margin && across < along * std::tan(halfAngle) - margin;
        const bool clearlyOut = along < -margin || along > 10.0f + margin ||
                                (std::max(std::fabs(p.x), std::fabs(p.y)) > along * std::tan(halfAngle) + margin);
        Matrix4x4f matrix;
        matrix.SetTranslate(p);
        const AABB local(Vector3f(0, 0, 0), Vector3f(0.001f, 0.001f, 0.001f));
        const bool culled = IsSpotLightCulled(active, 1, false, tiny, local, matrix);
        if (clearlyIn)
        {
            ++inside;
            EXPECT_FALSE(culled) << p.x << " " << p.y << " " << p.z;
        }
        else if (clearlyOut)
        {
            ++outside;
            EXPECT_TRUE(culled) << p.x << " " << p.y << " " << p.z;
        }
    }
    EXPECT_GT(inside, 20);
    EXPECT_GT(outside, 200);
}
}  // namespace

namespace
{
std::vector<const BaseRenderer*> CastersOf(const CullResults& results, const ShadowedLight& light)
{
    std::vector<const BaseRenderer*> out;
    for (int j = 0; j < kVisibleListCount; ++j)
        for (int i = 0; i < light.visibleCasters.visible[j].size; ++i)
            out.push_back(results.sceneCullParameters.renderers[j].nodes[light.visibleCasters.visible[j].indices[i]].renderer);
    std::sort(out.begin(), out.end());
    return out;
}
}  // namespace

TEST_F(CameraLightCullingTest, AShadowedSunGetsTheCastersThatReachTheView)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, -10));
    Light& sun = AddLight(kLightDirectional, Vector3f(0, 10, 0), 2);
    // Straight down.
    QueryTransform(sun.GetGameObject())->SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), kPI * 0.5f));
    sun.AwakeFromLoad(kDefaultAwakeFromLoad);
    TestBoxRenderer& inView = MakeBox(Vector3f(0, 0, 0));
    TestBoxRenderer& above = MakeBox(Vector3f(0, 40, 0));     // out of view, its shadow falls into it
    MakeBox(Vector3f(0, 40, -40));                            // its shadow falls behind the camera
    MakeBox(Vector3f(60, 0, 0));                              // beside the view
    TestBoxRenderer& noShadows = MakeBox(Vector3f(1, 0, 0));
    noShadows.SetCastShadows(0);
    CullResults results;
    camera.Cull(results);
    SyncFenceCullResults(results);
    ASSERT_EQ(1u, results.shadowedLights.size());
    const ShadowedLight& record = results.shadowedLights[0];
    EXPECT_EQ(&sun, results.activeLights.lights[record.lightIndex].light);
    std::vector<const BaseRenderer*> expected = {&inView, &above};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, CastersOf(results, record));
    EXPECT_GT(record.cullParameters.cullingPlaneCount, 0);
    EXPECT_LE(record.cullParameters.cullingPlaneCount, 10);
    // Towards the light.
    EXPECT_NEAR(1.0f, record.cullParameters.lightDirection.y, 1e-5f);
}
