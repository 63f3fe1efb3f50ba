// Shadow caster tests over real renderers: the common caster rules, the point
// light's sphere and the spot light's two-stage test with an oriented stick
// beside the cone.
#include <cmath>

#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Core/Math/FrustumGeometry.h"
#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/Culling/ShadowCullData.h"
#include "Tests/Camera/Support/CameraTestSupport.h"

namespace
{
class ShadowCasterTest : public CameraTest
{
protected:
    struct Scene
    {
        std::vector<SceneNode> nodes;
        std::vector<AABB> bounds;
        std::vector<uint32_t> storage;
        IndexList All()
        {
            storage.resize(nodes.size());
            for (size_t i = 0; i < nodes.size(); ++i)
                storage[i] = static_cast<uint32_t>(i);
            IndexList list;
            list.indices = storage.data();
            list.size = list.reservedSize = static_cast<int>(storage.size());
            return list;
        }
    };

    TestBoxRenderer& Add(Scene& scene, const Vector3f& position, uint32_t layer, uint8_t castShadows = 1, uint16_t lightmap = 0xFFFF)
    {
        TestBoxRenderer& box = MakeBox(position, static_cast<int>(layer & 31));
        box.SetCastShadows(castShadows);
        box.SetLightmapIndexRaw(kStaticLightmap, lightmap);
        SceneNode node;
        node.renderer = &box;
        node.layer = layer;
        AABB world;
        box.GetWorldAABB(world);
        box.GetTransformInfo();
        scene.nodes.push_back(node);
        scene.bounds.push_back(world);
        return box;
    }

    static std::vector<uint32_t> Indices(const IndexList& list) { return std::vector<uint32_t>(list.indices, list.indices + list.size); }

    ShadowCullData m_Data = ShadowCullData();
};

TEST_F(ShadowCasterTest, CommonCasterRules)
{
    m_Data.eyePos = Vector3f(0, 0, 0);
    m_Data.layerCullSpherical = true;
    m_Data.layerCullDistances[3] = 20.0f;
    Scene scene;
    Add(scene, Vector3f(0, 0, 5), 0, 0);           // 0: casts no shadows
    Add(scene, Vector3f(0, 0, 5), 0, 1, 0);        // 1: lightmapped
    Add(scene, Vector3f(0, 0, 5), 0, 1, 0xFFFF);   // 2: no lightmap
    Add(scene, Vector3f(0, 0, 5), 5);              // 3: layer not in the mask
    Add(scene, Vector3f(0, 0, 30), 3);             // 4: beyond layer 3's 20
    Add(scene, Vector3f(0, 0, 15), 3);             // 5: within it
    Add(scene, Vector3f(0, 0, 500), 0);            // 6: layer 0 has no distance
    Add(scene, Vector3f(0, 0, 30), 35);            // 7: layer 35 is layer 3
    DirectionalCullContext context;
    context.shadowCullData = &m_Data;
    context.casterCullingMask = ~(1u << 5);
    context.excludeLightmappedCasters = true;
    IndexList list = scene.All();
    CullDirectionalShadows(list, scene.nodes.data(), scene.bounds.data(), context);
    EXPECT_EQ(Indices(list), (std::vector<uint32_t>{2, 5, 6}));

    context.excludeLightmappedCasters = false;
    m_Data.layerCullSpherical = false;
    // Planar: the plane with the camera's far normal at distance + base.
    m_Data.cameraCullPlanes[5] = Plane(Vector3f(0, 0, -1), 0.0f);
    m_Data.baseFarDistance = 0.0f;
    list = scene.All();
    CullDirectionalShadows(list, scene.nodes.data(), scene.bounds.data(), context);
    EXPECT_EQ(Indices(list), (std::vector<uint32_t>{1, 2, 5, 6}));
}

TEST_F(ShadowCasterTest, PointLightsKeepBoxesTouchingTheirSphere)
{
    Scene scene;
    for (float z : {2.0f, 10.4f, 10.6f, 30.0f})
        Add(scene, Vector3f(0, 0, z), 0);
    PointCullContext context;
    context.shadowCullData = &m_Data;
    context.lightSphere = Sphere(Vector3f(0, 0, 0), 10.0f);
    IndexList list = scene.All();
    CullPointShadows(list, scene.nodes.data(), scene.bounds.data(), context);
    EXPECT_EQ(Indices(list), (std::vector<uint32_t>{0, 1}));
}

TEST_F(ShadowCasterTest, SpotLightsDropOrientedBoxesBesideTheCone)
{
    // A light at the origin looking along +z with a 30-degree cone and range 20.
    SpotCullContext context;
    context.shadowCullData = &m_Data;
    context.worldToLightMatrix.SetScale(Vector3f(1, 1, -1));
    context.lightProjectionMatrix.SetPerspective(30.0f, 1.0f, 0.1f, 20.0f);
    ExtractProjectionPlanes(context.lightProjectionMatrix * context.worldToLightMatrix, context.lightFrustumPlanes);
    const float half = 15.0f * 3.14159265f / 180.0f;
    const Vector3f along(std::sin(half), 0, std::cos(half));
    const Vector3f outward(std::cos(half), 0, -std::sin(half));
    const Vector3f onEdge(10.0f * std::tan(half), 0, 10.0f);
    Scene scene;
    // Long thin sticks parallel to the cone's right edge, one unit out and in.
    for (float offset : {1.0f, -1.0f})
    {
        TestBoxRenderer& stick = Add(scene, onEdge + outward * offset, 0);
        stick.localBox = AABB(Vector3f(0, 0, 0), Vector3f(8.0f, 0.05f, 0.05f));
        QueryTransform(stick.GetGameObject())->SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), -75.0f * 3.14159265f / 180.0f));
        stick.GetWorldAABB(scene.bounds.back());
        stick.GetTransformInfo();
    }
    Add(scene, Vector3f(0, 0, 40), 0);  // beyond the range
    // Both sticks' world boxes touch the cone's volume.
    EXPECT_TRUE(IntersectAABBFrustumFull(scene.bounds[0], context.lightFrustumPlanes));
    IndexList list = scene.All();
    CullSpotShadows(list, scene.nodes.data(), scene.bounds.data(), context);
    EXPECT_EQ(Indices(list), (std::vector<uint32_t>{1}));
}

TEST_F(ShadowCasterTest, PlaneTestWritesTheRangeInOrder)
{
    Scene scene;
    for (float z : {5.0f, -5.0f, 6.0f, 7.0f, -8.0f})
        Add(scene, Vector3f(0, 0, z), 0);
    SceneCullingParameters p;
    const Plane front(Vector3f(0, 0, 1), 0.0f);
    SetCullingPlanes(p, &front, 1);
    std::vector<uint32_t> storage(5);
    IndexList list;
    list.indices = storage.data();
    list.reservedSize = 5;
    CullShadowCastersWithoutUmbra(list, p, scene.bounds.data(), 1, 5);
    EXPECT_EQ(Indices(list), (std::vector<uint32_t>{2, 3}));
}
}  // namespace

// ---------------------------------------------------------------------------
// Caster volumes against a brute-force sweep: a box outside the volume must
// never reach the view frustum when moved along the light.
namespace
{
struct CasterFrustum
{
    Matrix4x4f worldToClip;
    Matrix4x4f clipToWorld;
    Plane planes[6];
    Vector3f eye;
};

CasterFrustum MakeCasterFrustum()
{
    CasterFrustum f;
    Matrix4x4f projection, view;
    projection.SetPerspective(60.0f, 1.5f, 0.5f, 40.0f);
    // Camera at (0, 2, 10) looking down -z (world to camera keeps axes).
    view.SetTranslate(Vector3f(0.0f, -2.0f, -10.0f));
    f.worldToClip = projection * view;
    InvertMatrix4x4_Full(f.worldToClip.GetPtr(), f.clipToWorld.GetPtr());
    ExtractProjectionPlanes(f.worldToClip, f.planes);
    f.eye = Vector3f(0.0f, 2.0f, 10.0f);
    return f;
}

bool InsideAll(const Plane* planes, int count, const Vector3f& p)
{
    for (int i = 0; i < count; ++i)
        if (planes[i].GetDistanceToPoint(p) < -1e-3f)
            return false;
    return true;
}

// Some point of the box (corners and centre) swept along the light's travel
// (directional) or away from the light (local) enters the frustum.
bool SweepReachesFrustum(const CasterFrustum& f, const AABB& box, LightType type, const Vector3f& lightVector)
{
    for (int k = 0; k < 9; ++k)
    {
        Vector3f p = box.GetCenter();
        if (k < 8)
            p = Vector3f((k & 1) ? box.GetMax().x : box.GetMin().x, (k & 2) ? box.GetMax().y : box.GetMin().y,
                         (k & 4) ? box.GetMax().z : box.GetMin().z);
        const Vector3f dir = type == kLightDirectional ? lightVector : Normalize(p - lightVector);
        for (float t = 0.0f; t < 120.0f; t += 0.25f)
            if (InsideAll(f.planes, 6, p + dir * t))
                return true;
    }
    return false;
}
}  // namespace

TEST(ShadowCasterCullPlanes, RejectedBoxesNeverCastIntoTheView)
{
    const CasterFrustum f = MakeCasterFrustum();
    const bool none[6] = {};
    struct Case
    {
        LightType type;
        Vector3f vector;
    };
    const Case cases[] = {
        {kLightDirectional, Normalize(Vector3f(0.3f, -1.0f, -0.4f))},
        {kLightDirectional, Normalize(Vector3f(-0.2f, -0.3f, 1.0f))},
        {kLightPoint, Vector3f(3.0f, 6.0f, -5.0f)},
        {kLightSpot, Vector3f(-4.0f, 1.0f, 20.0f)},
    };
    for (const Case& c : cases)
    {
        ShadowCasterCull cull;
        CalculateShadowCasterCull(false, f.planes, f.clipToWorld, f.eye, 1.0f, 1.0f, c.type, c.vector, cull, none);
        ASSERT_GT(cull.count, 0);
        ASSERT_LE(cull.count, 10);
        int rejected = 0, kept = 0;
        uint32_t seed = 12345;
        auto next = [&seed]() {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / 16777216.0f;
        };
        for (int i = 0; i < 400; ++i)
        {
            const AABB box(Vector3f(next() * 80.0f - 40.0f, next() * 40.0f - 20.0f, next() * 80.0f - 60.0f), Vector3f(0.5f, 0.5f, 0.5f));
            if (IntersectAABBPlaneBounds(box, cull.planes, cull.count))
            {
                ++kept;
                continue;
            }
            ++rejected;
            EXPECT_FALSE(SweepReachesFrustum(f, box, c.type, c.vector)) << "light type " << c.type << " box " << box.GetCenter().x << ", "
                                                                       << box.GetCenter().y << ", " << box.GetCenter().z;
        }
        // The volume must actually reject something and keep the view itself.
        EXPECT_GT(rejected, 20);
        EXPECT_GT(kept, 20);
        EXPECT_TRUE(IntersectAABBPlaneBounds(AABB(Vector3f(0.0f, 2.0f, -5.0f), Vector3f(0.1f, 0.1f, 0.1f)), cull.planes, cull.count));
    }
}

TEST(ShadowCasterCullPlanes, EdgeCases)
{
    const CasterFrustum f = MakeCasterFrustum();
    const bool none[6] = {};
    // A directional light along a side edge (the left and bottom planes meet
    // along the ray through clip (-1, -1)) makes no plane for that edge.
    Vector3f corners[8];
    GetFrustumPoints(f.clipToWorld, corners);
    const Vector3f along = Normalize(corners[4] - corners[0]);
    Plane plane;
    EXPECT_FALSE(AddShadowCasterCullPlane(false, f.planes, f.clipToWorld, f.eye, 1.0f, 1.0f, 0, 2, 5, kLightDirectional, along, plane));
    EXPECT_TRUE(AddShadowCasterCullPlane(false, f.planes, f.clipToWorld, f.eye, 1.0f, 1.0f, 0, 2, 5, kLightDirectional,
                                         Normalize(Vector3f(0.0f, -1.0f, 0.2f)), plane));

    // A point light 0.005 outside the near plane keeps that plane, moved to
    // pass through the light, and adds no silhouette plane with it.
    const Plane& nearPlane = f.planes[4];
    const Vector3f onNear = Vector3f(0.0f, 2.0f, 9.5f) - nearPlane.normal * 0.005f;
    ShadowCasterCull cull;
    CalculateShadowCasterCull(false, f.planes, f.clipToWorld, f.eye, 1.0f, 1.0f, kLightPoint, onNear, cull, none);
    bool foundMoved = false;
    for (int i = 0; i < cull.count; ++i)
        if (Dot(cull.planes[i].normal, nearPlane.normal) > 0.9999f)
        {
            EXPECT_NEAR(cull.planes[i].GetDistanceToPoint(onNear), 0.0f, 1e-4f);
            foundMoved = true;
        }
    EXPECT_TRUE(foundMoved);
    // The light inside the frustum: all six planes face it, none is valid
    // for silhouettes except those farther than 0.01, so only the six stay.
    CalculateShadowCasterCull(false, f.planes, f.clipToWorld, f.eye, 1.0f, 1.0f, kLightPoint, Vector3f(0.0f, 2.0f, 0.0f), cull, none);
    EXPECT_EQ(cull.count, 6);
    // Already-tested planes are not appended.
    const bool sides[6] = {true, true, true, true, false, false};
    CalculateShadowCasterCull(false, f.planes, f.clipToWorld, f.eye, 1.0f, 1.0f, kLightPoint, Vector3f(0.0f, 2.0f, 0.0f), cull, sides);
    EXPECT_EQ(cull.count, 2);
}
