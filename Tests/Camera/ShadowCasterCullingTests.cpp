// Shadow caster tests over real renderers: the common caster rules, the point
// light's sphere and the spot light's two-stage test with an oriented stick
// beside the cone.
#include <cmath>

#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Camera/ShadowCullData.h"
#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/Objects/Transform.h"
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
