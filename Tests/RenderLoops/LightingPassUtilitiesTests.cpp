// The deferred paths' CPU rules: lighting layers and light masks, the light
// mesh choice and the meshes' coverage of the unit sphere and pyramid, the
// stencil reference of an object, the shadow-distance test, the queue
// orders and the reflection probe order (NaN extents last).
#include <cmath>
#include <limits>

#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/RenderLoops/DeferredRenderLoops.h"
#include "Runtime/RenderLoops/LightingPassUtilities.h"
#include "Tools/DataFolderBuilder/MeshWriter.h"
#include "Tests/Renderers/RendererTestSupport.h"
#include "gtest/gtest.h"

namespace
{
TEST(LightingLayers, LayersFiveAndNineGetBitsThreeAndTwo)
{
    const LightingLayers layers((1u << 5) | (1u << 9));
    EXPECT_EQ(2, layers.lightingLayerCount);
    EXPECT_EQ(3, layers.layerToLightingLayer[5]);
    EXPECT_EQ(2, layers.layerToLightingLayer[9]);
    EXPECT_EQ(8, layers.StencilBitOfLayer(5));
    EXPECT_EQ(4, layers.StencilBitOfLayer(9));
    EXPECT_EQ(0, layers.StencilBitOfLayer(0));
    EXPECT_EQ(0b1100, LightMask(~((1u << 5) | (1u << 9)), layers));
    EXPECT_EQ(0b1000, LightMask(~(1u << 5), layers));
    // A light of every layer leaves nothing out.
    EXPECT_EQ(0, LightMask(~0u, layers));
}

TEST(LightingLayers, OnlyTheLowestFourOfSixLayersGetBits)
{
    const uint32_t mask = (1u << 1) | (1u << 3) | (1u << 4) | (1u << 8) | (1u << 20) | (1u << 31);
    const LightingLayers layers(mask);
    EXPECT_EQ(6, layers.lightingLayerCount);
    const int expected[][2] = {{1, 3}, {3, 2}, {4, 1}, {8, 0}, {20, -1}, {31, -1}};
    for (const auto& row : expected)
        EXPECT_EQ(row[1], layers.layerToLightingLayer[row[0]]) << "layer " << row[0];
    // Leaving out only the fifth and sixth layer gives no bit: such a light lights every stencil class.
    EXPECT_EQ(0, LightMask(~((1u << 20) | (1u << 31)), layers));
}

TEST(LightingPass, PointLightsTallerThanAQuarterOfTheScreenUseTheIcosphere)
{
    Light light(kMemBaseObject, kCreateObjectDefault);
    ActiveLight active;
    active.light = &light;
    light.SetType(kLightPoint);
    const struct
    {
        float height;
        int mesh;
    } cases[] = {{0.1f, kLightMeshIcosahedron}, {0.25f, kLightMeshIcosahedron}, {0.26f, kLightMeshIcosphere}, {1.0f, kLightMeshIcosphere}};
    for (const auto& c : cases)
    {
        active.screenRect = RectT<float>(0.0f, 0.0f, 0.5f, c.height);
        EXPECT_EQ(c.mesh, ChooseLightMesh(active, false)) << c.height;
    }
    EXPECT_EQ(-1, ChooseLightMesh(active, true));
    light.SetType(kLightSpot);
    EXPECT_EQ(kLightMeshPyramid, ChooseLightMesh(active, false));
    light.SetType(kLightDirectional);
    EXPECT_EQ(-1, ChooseLightMesh(active, false));
}

// Meshes need the registered classes.
class LightMeshTest : public RendererTest
{
};

// Every face plane of the sphere volumes lies at least one unit out; the
// pyramid's corners are where the spot cone's box is.
TEST_F(LightMeshTest, LightMeshesEncloseTheUnitSphereAndPyramid)
{
    for (const char* shape : {"icosahedron", "icosphere"})
    {
        MeshSpec spec;
        spec.shape = shape;
        std::string error;
        Mesh* mesh = static_cast<Mesh*>(MakeShapeMesh(spec, error));
        ASSERT_NE(nullptr, mesh) << error;
        std::vector<Vector3f> positions(mesh->GetVertexCount());
        mesh->ExtractVertexArray(positions.data());
        MeshIndexList indices;
        mesh->GetTriangles(indices, 0);
        ASSERT_GE(indices.size(), 60u);
        for (size_t i = 0; i < indices.size(); i += 3)
        {
            const Vector3f a = positions[indices[i]], b = positions[indices[i + 1]], c = positions[indices[i + 2]];
            const Vector3f n = Normalize(Cross(b - a, c - a));
            EXPECT_GE(Dot(n, a), 1.0f) << shape;
        }
        DestroySingleObject(mesh);
    }
    MeshSpec spec;
    spec.shape = "pyramid";
    std::string error;
    Mesh* pyramid = static_cast<Mesh*>(MakeShapeMesh(spec, error));
    ASSERT_NE(nullptr, pyramid) << error;
    const AABB bounds = pyramid->GetBounds();
    EXPECT_FLOAT_EQ(-1.0f, bounds.GetMin().x);
    EXPECT_FLOAT_EQ(1.0f, bounds.GetMax().y);
    EXPECT_FLOAT_EQ(0.0f, bounds.GetMin().z);
    EXPECT_FLOAT_EQ(1.0f, bounds.GetMax().z);
    DestroySingleObject(pyramid);
}

TEST(DeferredStencil, ReferenceCombinesCoverageLightmapShadowAndLayer)
{
    const struct
    {
        uint32_t lightmap;
        bool probes;
        bool within;
        int layerBit;
        int expected;
    } cases[] = {
        {0xFFFF, false, true, 0, 128 | 64},
        {0xFFFE, false, true, 8, 128 | 64 | 8},
        {0x0003, false, true, 0, 128},
        {0xFFFF, true, true, 0, 128},
        {0xFFFF, false, false, 4, 128 | 64 | 32 | 4},
        // Only the baked half of the word counts.
        {0x0002FFFF, false, true, 0, 128 | 64},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, DeferredStencilReference(c.lightmap, c.probes, c.within, c.layerBit)) << std::hex << c.lightmap;
}

// An object beyond the shadow distance whose bounds reach into it still counts as within.
TEST(DeferredStencil, BoundsReachingIntoTheShadowDistanceCountAsWithin)
{
    Matrix4x4f worldToCamera;
    worldToCamera.SetIdentity();
    AABB small(Vector3f(0, 0, 52), Vector3f(1, 1, 1));
    AABB large(Vector3f(0, 0, 52), Vector3f(1, 1, 3));
    EXPECT_FALSE(IsWithinShadowDistance(52.0f, small, worldToCamera, 50.0f));
    EXPECT_TRUE(IsWithinShadowDistance(52.0f, large, worldToCamera, 50.0f));
    EXPECT_TRUE(IsWithinShadowDistance(49.0f, small, worldToCamera, 50.0f));
}

RenderObjectData Record(float distance, int16_t priority, Vezod::Material* material)
{
    RenderObjectData data{};
    data.material = material;
    data.distance = distance;
    data.distanceSortPriority = priority;
    return data;
}

TEST(DeferredSort, NearestFirstAndPriorityBreaksTiesOnlyInThePrePass)
{
    // One material: nearer (larger distance) first; equal distances by priority in the pre-pass.
    const RenderObjectData far = Record(-100.0f, 0, nullptr), near = Record(-1.0f, 0, nullptr);
    const RenderObjectData low = Record(-4.0f, 1, nullptr), high = Record(-4.0f, 7, nullptr);
    for (bool coarse : {false, true})
    {
        RenderDeferredObjectSorter deferred{coarse};
        RenderPrePassObjectSorter prePass{coarse};
        EXPECT_TRUE(deferred(near, far));
        EXPECT_FALSE(deferred(far, near));
        EXPECT_TRUE(prePass(high, low));
        EXPECT_FALSE(prePass(low, high));
        EXPECT_FALSE(deferred(high, low));
        EXPECT_FALSE(deferred(low, high));
    }
    // Sort mode 2 turns the coarse bucket off; mode 1 forces it.
    EXPECT_FALSE(DeferredCoarseDistance(2));
    EXPECT_TRUE(DeferredCoarseDistance(1));
    // A NaN distance is never before anything.
    const RenderObjectData nan = Record(std::numeric_limits<float>::quiet_NaN(), 0, nullptr);
    EXPECT_FALSE(RenderDeferredObjectSorter{false}(nan, near));
    EXPECT_FALSE(RenderDeferredObjectSorter{false}(near, nan));
}

TEST(DeferredReflections, ProbesSortByImportanceThenLargerBoxWithNaNLast)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // (importance, squared extents) pairs in the order they must come out.
    const std::pair<int, float> sorted[] = {{0, 9.0f}, {1, 100.0f}, {1, 4.0f}, {1, 0.0f}, {1, nan}, {3, 1.0f}};
    const int count = sizeof(sorted) / sizeof(sorted[0]);
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < count; ++j)
            EXPECT_EQ(i < j, ReflProbeOrder(sorted[i].first, sorted[i].second, sorted[j].first, sorted[j].second)) << i << " before " << j;
    // Null probes count as importance 1 and zero extents: never before each other.
    EXPECT_FALSE(ReflProbeSorter()(nullptr, nullptr));
}
}  // namespace

namespace
{
// The flat ambient of a linear-space project: the sRGB curve below 1, a 2.2
// power from 1 on (an HDR ambient keeps growing).
TEST(DeferredAmbient, FlatAmbientGoesToLinearSpaceAsTheCurveSays)
{
    const struct
    {
        float in, out;
    } cases[] = {{0.0f, 0.0f}, {0.04f, 0.04f / 12.92f}, {0.5f, 0.21404f}, {1.0f, 1.0f}, {2.0f, 4.59479f}};
    for (const auto& c : cases)
        EXPECT_NEAR(c.out, DeferredAmbientToLinear(c.in), 1e-4f) << c.in;
}
}  // namespace
