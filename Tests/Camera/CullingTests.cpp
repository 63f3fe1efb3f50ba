// Camera culling: the node tests, scene culling against a brute-force
// reference in double precision (same order, any worker count), and the
// camera's culling entry (refusals, inactive cameras, layer distances,
// recursion, the callbacks and the transform copy).
#include <cmath>
#include <cstring>
#include <algorithm>
#include <random>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Tests/Camera/Support/CameraTestSupport.h"
#include "Tests/Camera/Support/CullingReference.h"
#include "Tests/Support/LogCapture.h"

namespace
{
using cullingref::BruteForceVisible;
using cullingref::SyntheticScene;

TEST_F(CameraTest, NodeFastTestRefusesMaskedNullDisabledAndLODMismatch)
{
    SceneCullingParameters p;
    // Every layer is on except 3.
    p.cullingMask = ~(1u << 3);
    // Indexed by LOD group: group 0 has no level active, group 1 has the level with bit 0x2.
    uint8_t masks[2] = {0, 0x2};
    LODDataArray lod;
    lod.lodMasks = masks;
    lod.count = 2;
    p.lodDataArray = &lod;
    p.lodDataArrayCount = 1;
    TestBoxRenderer& renderer = MakeBox(Vector3f(0, 0, 5));
    struct Case
    {
        uint32_t layer;
        bool nullRenderer, disabled;
        uint32_t lodMask;
        uint16_t lodGroup, lodManager;
        bool visible;
    };
    // A LOD mask of 0 skips the LOD test, so the first row is visible although group 0 has no
    // active level. Otherwise the node needs a bit in common with its group: 0x2 against 0x2
    // passes, 0x1 does not. Layer 35 is 35 - 32 = 3, the masked one. The last two rows index past
    // the one LOD array and the two groups and must be refused without a read.
    const Case cases[] = {
        {0, false, false, 0, 0, 0, true},
        {3, false, false, 0, 0, 0, false},
        // Layer bits are taken modulo 32, as in the distance lookup.
        {35, false, false, 0, 0, 0, false},
        {0, true, false, 0, 0, 0, false},
        {0, false, true, 0, 0, 0, false},
        {0, false, false, 0x2, 1, 0, true},
        {0, false, false, 0x1, 1, 0, false},
        // A LOD manager or group the arrays do not have.
        {0, false, false, 0x2, 1, 4, false},
        {0, false, false, 0x2, 9, 0, false},
    };
    for (const Case& c : cases)
    {
        SceneNode node;
        node.renderer = c.nullRenderer ? nullptr : &renderer;
        node.layer = c.layer;
        node.disabled = c.disabled;
        node.lodMask = c.lodMask;
        node.lodGroupIndex = c.lodGroup;
        node.lodDataIndex = c.lodManager;
        EXPECT_EQ(c.visible, IsNodeVisibleFast(node, p)) << "layer " << c.layer << " lod " << c.lodMask << " group " << c.lodGroup;
    }
}

// Scene culling with no job queue (-1) or a queue of this many workers, by a
// camera 120 units deep with layers 4 and 7 culled nearer and layer 2 masked.
class SceneCullingWorkersTest : public CameraTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        if (GetParam() >= 0)
            CreateJobQueue(GetParam());
    }
    // Undoes SetUp in reverse: the queue was made after the base fixture and goes before it.
    void TearDown() override
    {
        if (GetParam() >= 0)
            DestroyJobQueue();
        CameraTest::TearDown();
    }
    Camera& MakeCullingCamera()
    {
        Camera& camera = MakeCamera(Vector3f(0, 0, -5));
        camera.SetFar(120.0f);
        // Layers left at 0 have no nearer limit of their own.
        float distances[32] = {};
        distances[4] = 30.0f;
        distances[7] = 60.0f;
        camera.SetLayerCullDistances(distances);
        camera.SetCullingMask(~(1u << 2));
        return camera;
    }
};

// Synthetic lists: the same visible indices, in input order, as the reference.
TEST_P(SceneCullingWorkersTest, MatchesTheBruteForceReferenceInOrder)
{
    const int workers = GetParam();
    Camera& camera = MakeCullingCamera();
    TestBoxRenderer& renderer = MakeBox(Vector3f(0, 0, 0));
    for (bool spherical : {false, true})
    {
        camera.SetLayerCullSpherical(spherical);
        // The same seed in both passes, so planar and spherical culling see the same scene.
        SyntheticScene scene(5000, 1234u, &renderer);
        CullResults results;
        // The order matters. Preparing fills in the planes and layer distances, then the synthetic
        // list takes the place of the dynamic renderers, and only then can InitDynamic set up the
        // output for the lists that are really culled. The cull data points into the scene's
        // vectors, so the scene must stay alive until the fence has been waited on.
        camera.PrepareCullingParameters(CameraCullingParameters(camera, kCullLightsAndShadows), 1, results);
        SceneCullingParameters& p = results.sceneCullParameters;
        p.renderers[kDynamicRenderers] = RendererCullData(scene.bounds.data(), scene.nodes.data(), static_cast<int>(scene.nodes.size()));
        results.InitDynamic(p.renderers);
        CullScene(p, camera, results);
        SyncFenceCullResults(results);

        std::vector<uint32_t> expected = BruteForceVisible(camera, scene);
        std::vector<uint32_t> actual(results.cullingOutput.visible[kDynamicRenderers].indices,
                                     results.cullingOutput.visible[kDynamicRenderers].indices + results.cullingOutput.visible[kDynamicRenderers].size);
        // Boxes within rounding of a plane may go either way; the rest must agree.
        cullingref::DropAmbiguous(camera, scene, expected, actual);
        // Guards against a comparison that means little: over 100 boxes must be visible, and fewer
        // than half of them all.
        EXPECT_GT(actual.size(), 100u);
        EXPECT_LT(actual.size(), scene.nodes.size() / 2);
        EXPECT_EQ(expected, actual) << "spherical " << spherical << " workers " << workers;
        // One visible node is built for each visible index. This uses the full output, not the
        // list from which ambiguous boxes were dropped.
        EXPECT_EQ(static_cast<size_t>(results.cullingOutput.visible[kDynamicRenderers].size), results.visibleNodes.size());
    }
}

// Culling jobs test nodes several at a time and build the visible nodes and
// the callback lists on jobs: they must give what the one-node tests give,
// node by node, for boxes within rounding of every plane, every list length
// and every layer-distance mode, and the same nodes, transforms and callback
// lists, with no workers, one and several.
std::vector<BaseRenderer*>& TypeCulledRenderers()
{
    // The callback has no user data argument, so what it records has to live outside the test. It
    // keeps growing until a test clears it.
    static std::vector<BaseRenderer*> s_Renderers;
    return s_Renderers;
}

// Appends, so the renderers may arrive in one call or several; only their overall order counts.
void RecordTypeCulled(BaseRenderer* const* renderers, int count, Camera&)
{
    TypeCulledRenderers().insert(TypeCulledRenderers().end(), renderers, renderers + count);
}

// A box whose distance to the plane (normal n, distance d) is within a few
// units of rounding of zero, on a point of the view at the given depth.
AABB BoxOnPlane(std::mt19937& random, const Vector3f& n, float d, const Vector3f& eye, float depth)
{
    std::uniform_real_distribution<float> lateral(-0.6f, 0.6f), size(0.05f, 2.0f), slack(-1e-7f, 1e-7f);
    // A point in front of the eye along +z, spread sideways by up to 0.6 of the depth.
    const Vector3f x = eye + Vector3f(lateral(random) * depth, lateral(random) * depth, depth);
    // Moves the point along the normal onto the plane, which needs a unit normal. With n = (0, 0,
    // 1) and d = -5, a point at z = 8 is 3 in front and moves to z = 5.
    const Vector3f onPlane = x - n * (Dot(n, x) + d);
    const Vector3f extent(size(random), size(random), size(random));
    // How far the box extends along the normal. For n = (0.6, 0, 0.8) and extent (1, 1, 2) that is
    // 0.6 + 1.6 = 2.2.
    const float reach = std::fabs(n.x) * extent.x + std::fabs(n.y) * extent.y + std::fabs(n.z) * extent.z;
    // Placing the centre one reach behind the plane makes the box just touch it, the border
    // between kept and culled. The slack tips it to either side and grows with the size of the
    // numbers, as rounding does: for d = 100 and depth 50 it is at most 0.000015.
    return AABB(onPlane - n * (reach + slack(random) * (std::fabs(d) + depth)), extent);
}

// The reference here is the engine's own one-node tests, run one after the other, so no box needs
// to be dropped as ambiguous. Results must match exactly, including order and transform bytes.
TEST_P(SceneCullingWorkersTest, VisibleSetNodesAndCallbackListsAreTheOneNodeTests)
{
    Camera& camera = MakeCullingCamera();
    // Turned on every axis, so that every plane's normal has three components.
    QueryTransform(camera.GetGameObject())->SetLocalEulerAngles(Vector3f(11.0f, 23.0f, 7.0f));
    TestBoxRenderer* boxes[3] = {&MakeBox(Vector3f(0, 0, 10)), &MakeBox(Vector3f(2, 0, 10)), &MakeBox(Vector3f(-2, 1, 20))};
    GlobalCallbacks::Get().rendererTypeCulled[kRendererMesh].Register(RecordTypeCulled);
    // Entry i belongs to LOD group i: group 0 shows no level, group 1 the level 0x2 at fade 0.25,
    // group 2 the level 0x1 at fade 0.75.
    uint8_t lodMasks[3] = {0, 0x2, 0x1};
    float lodFades[3] = {0.0f, 0.25f, 0.75f};
    LODDataArray lod;
    lod.lodMasks = lodMasks;
    lod.lodFades = lodFades;
    lod.count = 3;

    struct Case
    {
        int layerCull;
        int counts[2];  // the dynamic list, the scene-intermediate list
    };
    // Short lists from 0 to 7 nodes cover incomplete groups when several nodes are tested at once.
    // The long ones sit just above 1024 and 2048, so a split into equal blocks of such a size
    // would leave a small remainder.
    const Case cases[] = {
        {kLayerCullPlanar, {1, 0}},     {kLayerCullPlanar, {3, 2}},   {kLayerCullPlanar, {4, 5}},
        {kLayerCullPlanar, {2051, 1030}}, {kLayerCullSpherical, {7, 1}}, {kLayerCullSpherical, {2050, 1029}},
        {kLayerCullNone, {6, 3}},       {kLayerCullNone, {2049, 1031}},
    };
    const int lists[2] = {kDynamicRenderers, kSceneIntermediateRenderers};
    // One generator runs through all cases, so the nodes of a case depend on the cases before it.
    // Adding or reordering cases changes the later ones.
    std::mt19937 random(77u);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "layer cull " << c.layerCull << " nodes " << c.counts[0] << " + " << c.counts[1]);
        CullResults results;
        camera.SetLayerCullSpherical(c.layerCull == kLayerCullSpherical);
        camera.PrepareCullingParameters(CameraCullingParameters(camera, kCullLightsAndShadows), 1, results);
        SceneCullingParameters& p = results.sceneCullParameters;
        // Set after preparing, since the camera's setter only chooses between spherical and not,
        // and cannot ask for kLayerCullNone.
        p.layerCull = c.layerCull;
        p.lodDataArray = &lod;
        p.lodDataArrayCount = 1;

        std::vector<SceneNode> nodes[2];
        std::vector<AABB> bounds[2];
        // The ranges reach past the valid ones on purpose of coverage: layers include the masked 2
        // and the limited 4 and 7, and LOD group 3 is one more than the array holds.
        std::uniform_int_distribution<int> odds(0, 99), layer(0, 9), plane(0, 7), lodGroup(0, 3);
        std::uniform_real_distribution<float> depth(0.5f, 110.0f), xy(-80.0f, 80.0f), z(-20.0f, 140.0f), size(0.1f, 3.0f);
        const Vector3f eye = camera.GetPosition();
        for (int list = 0; list < 2; ++list)
            for (int i = 0; i < c.counts[list]; ++i)
            {
                SceneNode node;
                // About two nodes in a hundred have no renderer. The others share three real ones,
                // so the same renderer turns up many times in the expected lists.
                node.renderer = odds(random) < 2 ? nullptr : boxes[odds(random) % 3];
                node.layer = static_cast<uint32_t>(layer(random));
                node.disabled = odds(random) < 2;
                node.needsCullCallback = odds(random) < 10;
                if (odds(random) < 15)
                {
                    node.lodMask = 1u + static_cast<uint32_t>(odds(random) % 3);
                    node.lodGroupIndex = static_cast<uint16_t>(lodGroup(random));
                    // Index 1 is past the single LOD data array, so such a node must be culled.
                    node.lodDataIndex = static_cast<uint16_t>(odds(random) < 10 ? 1 : 0);
                }
                // Most boxes sit on a frustum plane or on the node's layer distance.
                const int which = plane(random);
                // Planar layer culling acts like a far plane moved nearer, so the box is placed on
                // plane 5 with the layer's distance in place of the plane's own. Choice 7 keeps
                // the random box, as does choice 6 when no layer distance applies.
                const float layerDistance = p.layerFarCullDistances[node.layer & 31];
                AABB box(Vector3f(xy(random), xy(random), z(random)), Vector3f(size(random), size(random), size(random)));
                if (which < 6)
                    box = BoxOnPlane(random, p.cullingPlanes[which].normal, p.cullingPlanes[which].distance, eye, depth(random));
                else if (which == 6 && c.layerCull == kLayerCullPlanar)
                    box = BoxOnPlane(random, p.cullingPlanes[5].normal, layerDistance, eye, depth(random));
                else if (which == 6 && c.layerCull == kLayerCullSpherical && layerDistance > 0.0f)
                {
                    std::uniform_real_distribution<float> slack(-1e-7f, 1e-7f), direction(-0.5f, 0.5f);
                    const Vector3f towards = Normalize(Vector3f(direction(random), direction(random), 1.0f));
                    // The spherical test goes by the centre, so the centre is put on the sphere
                    // itself, give or take one part in ten million. The extent stays that of the
                    // random box.
                    box = AABB(p.position + towards * (layerDistance * (1.0f + slack(random))), box.GetExtent());
                }
                nodes[list].push_back(node);
                bounds[list].push_back(box);
            }
        // Pointers are taken only once both lists are complete, because push_back may move a
        // vector's storage.
        for (int list = 0; list < 2; ++list)
            p.renderers[lists[list]] = RendererCullData(bounds[list].data(), nodes[list].data(), c.counts[list]);
        results.InitDynamic(p.renderers);
        // One renderer moved since its transform was last taken.
        QueryTransform(boxes[1]->GetGameObject())->SetPosition(Vector3f(2.0f, 0.0f, 10.0f + float(c.counts[0])));
        // Without this the renderers of earlier cases would stand in front of this case's.
        TypeCulledRenderers().clear();
        CullScene(p, camera, results);
        SyncFenceCullResults(results);

        std::vector<BaseRenderer*> willRender, typeCulled;
        // Runs on across both lists: visibleNodes holds the dynamic list's nodes first and the
        // scene-intermediate ones after them.
        size_t visibleAt = 0;
        for (int list = 0; list < 2; ++list)
        {
            std::vector<uint32_t> expected;
            for (int i = 0; i < c.counts[list]; ++i)
                if (IsNodeVisible(nodes[list][i], bounds[list][i], p) &&
                    IntersectAABBPlaneBoundsOptimized(bounds[list][i], p.optimizedCullingPlanes, p.GetOptimizedPlaneCount()))
                    expected.push_back(static_cast<uint32_t>(i));
            const IndexList& visible = results.cullingOutput.visible[lists[list]];
            EXPECT_EQ(expected, std::vector<uint32_t>(visible.indices, visible.indices + visible.size)) << "list " << lists[list];
            // The long lists must leave enough visible nodes for the comparison to mean something;
            // the short ones may well come out empty.
            if (c.counts[list] > 1000)
            {
                EXPECT_GT(expected.size(), 100u);
            }
            for (uint32_t index : expected)
            {
                const SceneNode& node = nodes[list][index];
                // Only nodes that ask for it get the will-render callback, while the type callback
                // gets every visible renderer.
                if (node.needsCullCallback)
                    willRender.push_back(node.renderer);
                typeCulled.push_back(node.renderer);
                // Avoids reading past the end when too few nodes were built; the size check after
                // the loop then reports the shortage.
                if (visibleAt >= results.visibleNodes.size())
                    continue;
                const VisibleNode& built = results.visibleNodes[visibleAt++];
                ASSERT_EQ(node.renderer, built.renderer) << "visible node " << visibleAt - 1;
                // A node without a LOD mask must carry the disabled value. The others get the fade
                // worked out from their group's mask and fade.
                const float fade = node.lodMask == 0 || node.lodGroupIndex >= lod.count || node.lodDataIndex >= 1
                                       ? kLODFadeDisabled
                                       : LODGroupManager::CalculateLODFade(node.lodGroupIndex, node.lodMask, lodMasks, lodFades);
                EXPECT_EQ(fade, built.lodFade);
                EXPECT_FALSE(built.litByExtraLights);
                // Compares the node's TransformInfo part byte for byte with the renderer's current
                // one, so a transform copied before boxes[1] was moved would be caught.
                const TransformInfo& current = node.renderer->GetTransformInfo();
                EXPECT_EQ(0, std::memcmp(&current, static_cast<const TransformInfo*>(&built), sizeof(TransformInfo)))
                    << "transform of visible node " << visibleAt - 1;
            }
        }
        EXPECT_EQ(visibleAt, results.visibleNodes.size());
        EXPECT_EQ(willRender, std::vector<BaseRenderer*>(results.willRenderObjectRenderers.begin(), results.willRenderObjectRenderers.end()));
        EXPECT_EQ(typeCulled, TypeCulledRenderers());
    }
    // The callback table is shared by the whole program, so one left registered would go on
    // recording in later tests.
    GlobalCallbacks::Get().rendererTypeCulled[kRendererMesh].Unregister(RecordTypeCulled);
}

INSTANTIATE_TEST_SUITE_P(Workers, SceneCullingWorkersTest, ::testing::Values(-1, 0, 1, 4));

TEST_F(CameraTest, DegenerateViewsAreNotCulledAndSendNothing)
{
    struct Case
    {
        Rectf viewport;
        float nearClip, farClip, fov;
    };
    // In order: a viewport without width, one that starts at the right edge and lies outside the
    // screen, near equal to far, a field of view of 0, one that is NaN, and a perspective near
    // plane at 0.
    const Case cases[] = {
        {Rectf(0, 0, 0, 1), 0.3f, 100.0f, 60.0f},
        {Rectf(1.0f, 0, 1, 1), 0.3f, 100.0f, 60.0f},
        {Rectf(0, 0, 1, 1), 5.0f, 5.0f, 60.0f},
        {Rectf(0, 0, 1, 1), 0.3f, 100.0f, 0.0f},
        {Rectf(0, 0, 1, 1), 0.3f, 100.0f, std::nanf("")},
        {Rectf(0, 0, 1, 1), 0.0f, 100.0f, 60.0f},
    };
    Camera& camera = MakeCamera();
    // With a recorder on the camera, the empty log at the end proves that even OnPreCull is held
    // back for such views.
    AddRecorder(camera.GetGameObject());
    MakeBox(Vector3f(0, 0, 5));
    for (const Case& c : cases)
    {
        camera.SetNormalizedViewportRect(c.viewport);
        camera.SetNear(c.nearClip);
        camera.SetFar(c.farClip);
        camera.SetFov(c.fov);
        CullResults results;
        camera.Cull(results);
        EXPECT_FALSE(results.isValid);
        EXPECT_TRUE(results.visibleNodes.empty());
    }
    EXPECT_TRUE(CallbackRecorder::Log().empty());
}

TEST_F(CameraTest, HostileCameraValuesNeverCrashTheCull)
{
    Camera& camera = MakeCamera();
    // On layer 2, the layer whose distance the cases change.
    MakeBox(Vector3f(0, 0, 8), 2);
    enum Expect
    {
        kAnything,  // any visible set, but a valid cull
        kCulled,    // a valid cull that culls the box
        kNotCulled  // refused as a degenerate view
    };
    struct Case
    {
        Vector3f position;
        float layerDistance;
        bool spherical;
        bool orthographicZero;
        Expect expect;
    };
    const float nan = std::nanf("");
    // Where NaN has no sensible answer, the row only asks for a valid cull. A NaN radius has one:
    // no distance compares as within it, so the box is culled. An orthographic size of 0 leaves no
    // view at all and is refused.
    const Case cases[] = {
        {Vector3f(nan, 0, 0), 0.0f, false, false, kAnything},
        {Vector3f(0, 0, 0), -5.0f, false, false, kCulled},
        // A negative radius is a radius: 5 is short of the box at 8.
        {Vector3f(0, 0, 0), -5.0f, true, false, kCulled},
        {Vector3f(0, 0, 0), nan, false, false, kAnything},
        {Vector3f(0, 0, 0), nan, true, false, kCulled},
        {Vector3f(0, 0, 0), 0.0f, false, true, kNotCulled},
    };
    for (const Case& c : cases)
    {
        // Every setting is written again for each row because the camera is reused; otherwise the
        // NaN position of the first row would spoil those after it.
        QueryTransform(camera.GetGameObject())->SetPosition(c.position);
        float distances[32] = {};
        distances[2] = c.layerDistance;
        camera.SetLayerCullDistances(distances);
        camera.SetLayerCullSpherical(c.spherical);
        camera.SetOrthographic(c.orthographicZero);
        camera.SetOrthographicSize(c.orthographicZero ? 0.0f : 5.0f);
        CullResults results;
        camera.Cull(results);
        SyncFenceCullResults(results);
        EXPECT_EQ(c.expect != kNotCulled, results.isValid) << c.layerDistance << " spherical " << c.spherical;
        EXPECT_LE(results.visibleNodes.size(), 1u);
        if (c.expect == kCulled)
        {
            EXPECT_TRUE(results.visibleNodes.empty()) << c.layerDistance << " spherical " << c.spherical;
        }
    }
}

// A disabled camera still sends OnPreCull from Cull but ends with invalid results. StandaloneCull
// on the same camera, still disabled, does cull and finds the box.
TEST_F(CameraTest, InactiveCameraAnnouncesButCullsOnlyWhenForced)
{
    Camera& camera = MakeCamera();
    AddRecorder(camera.GetGameObject());
    MakeBox(Vector3f(0, 0, 5));
    camera.SetEnabled(false);
    CullResults normal;
    camera.Cull(normal);
    EXPECT_FALSE(normal.isValid);
    EXPECT_EQ(std::vector<std::string>{"OnPreCull"}, CallbackRecorder::Log());
    CullResults standalone;
    camera.StandaloneCull(nullptr, std::string(), standalone);
    SyncFenceCullResults(standalone);
    EXPECT_TRUE(standalone.isValid);
    EXPECT_EQ(1u, standalone.visibleNodes.size());
}

TEST_F(CameraTest, LayerDistanceZeroCullsAtFarPlaneOrNever)
{
    Camera& camera = MakeCamera();
    camera.SetFar(50.0f);
    MakeBox(Vector3f(0, 0, 10), 5);
    MakeBox(Vector3f(0, 0, 40), 5);
    float distances[32] = {};
    distances[6] = 20.0f;
    camera.SetLayerCullDistances(distances);
    // Culls afresh on each call, so it picks up the camera's settings at that moment, and returns
    // the renderers in visible order.
    const auto visible = [&]() {
        CullResults results;
        camera.Cull(results);
        SyncFenceCullResults(results);
        std::vector<BaseRenderer*> out;
        for (const VisibleNode& node : results.visibleNodes)
            out.push_back(node.renderer);
        return out;
    };
    TestBoxRenderer& nearBox = MakeBox(Vector3f(0, 0, 11), 6);
    MakeBox(Vector3f(0, 0, 41), 6);
    // Layer 5 has distance 0: planar culls at the far plane, spherical never;
    // layer 6 at 20 keeps only the near box.
    std::vector<BaseRenderer*> planar = visible();
    // Both boxes of layer 5, at 10 and 40, and the one of layer 6 at 11. The box at 41 is beyond
    // the 20 of its layer. The near box was made after the two others and so comes last.
    EXPECT_EQ(3u, planar.size());
    EXPECT_EQ(&nearBox, planar.back());
    camera.SetLayerCullSpherical(true);
    EXPECT_EQ(3u, visible().size());
    // Leaves the boxes at 10 and 11; the one at 40 has no spherical limit, but the frustum still
    // ends at 30.
    camera.SetFar(30.0f);
    // The far box of layer 5 is now beyond the far plane: frustum-culled.
    EXPECT_EQ(2u, visible().size());
}

TEST_F(CameraTest, RecursiveCullOfTheSameCameraIsRefused)
{
    Camera& camera = MakeCamera();
    Camera& other = MakeCamera();
    AddRecorder(camera.GetGameObject());
    MakeBox(Vector3f(0, 0, 5));
    // Both flags start at the wrong value, so the test also fails if the hook never runs.
    bool otherValid = false;
    bool innerValid = true;
    // Runs inside the outer cull, while the camera is marked as culling. The inner cull must be
    // refused before it sends OnPreCull, or this hook would call itself without end. The second
    // camera has no recorder, so its cull does not come back here.
    CallbackRecorder::Hook() = [&](CallbackRecorder&, const char* message) {
        if (std::string(message) != "OnPreCull")
            return;
        CullResults inner;
        camera.Cull(inner);
        innerValid = inner.isValid;
        CullResults second;
        other.Cull(second);
        SyncFenceCullResults(second);
        otherValid = second.isValid;
    };
    LogCapture log;
    CullResults results;
    camera.Cull(results);
    SyncFenceCullResults(results);
    EXPECT_TRUE(results.isValid);
    EXPECT_FALSE(innerValid);
    EXPECT_TRUE(otherValid);
    EXPECT_TRUE(log.Contains("Recursive culling with the same camera is not possible."));
    // The mark has to be gone after the outer cull, or the camera could not cull again.
    EXPECT_FALSE(camera.IsCulling());
}

TEST_F(CameraTest, WillRenderObjectRunsBeforeTheTransformCopy)
{
    Camera& camera = MakeCamera();
    TestBoxRenderer& box = MakeBox(Vector3f(0, 0, 5));
    AddRecorder(box.GetGameObject());
    UpdatePass();
    // Moves the box after it has been found visible at (0, 0, 5) but before its transform is
    // copied, so the node must show the new place. The recorder sits on the box, not on the
    // camera, which is why no OnPreCull is logged.
    CallbackRecorder::Hook() = [&](CallbackRecorder& recorder, const char* message) {
        if (std::string(message) == "OnWillRenderObject")
            QueryTransform(recorder.GetGameObject())->SetPosition(Vector3f(1, 2, 6));
    };
    CullResults results;
    camera.Cull(results);
    SyncFenceCullResults(results);
    ASSERT_EQ(1u, results.visibleNodes.size());
    EXPECT_EQ(std::vector<std::string>{"OnWillRenderObject"}, CallbackRecorder::Log());
    EXPECT_EQ(Vector3f(1, 2, 6), results.visibleNodes[0].worldMatrix.GetPosition());
    EXPECT_EQ(Vector3f(1, 2, 6), results.visibleNodes[0].worldAABB.GetCenter());
}

TEST_F(CameraTest, RenderingPathResolution)
{
    Camera& camera = MakeCamera();
    // The capabilities are global, so the old value is put back at the end for the tests that
    // follow.
    const bool savedDeferred = gGraphicsCaps.hasDeferredRenderLoop;
    struct Case
    {
        int path;
        bool deferredSupported, orthographic, oblique;
        int expected;
    };
    // Path 0 is kept as it is. Path 3 falls back to 1 for any one of three reasons, each in a row
    // of its own: no support, an orthographic camera or an oblique projection.
    const Case cases[] = {
        {0, true, false, false, 0},
        {3, false, false, false, 1},
        {3, true, true, false, 1},
        {3, true, false, true, 1},
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps.hasDeferredRenderLoop = c.deferredSupported;
        camera.SetRenderingPath(c.path);
        camera.SetOrthographic(c.orthographic);
        // Drops a projection set by an earlier row and builds it again from the camera's current
        // settings.
        camera.ResetProjectionMatrix();
        if (c.oblique)
        {
            Matrix4x4f projection = camera.GetProjectionMatrix();
            // A plain perspective matrix has 0 here. Letting x influence the depth row tilts the
            // near plane, which makes the projection oblique.
            projection.Get(2, 0) = 0.2f;
            camera.SetProjectionMatrix(projection);
        }
        EXPECT_EQ(c.expected, camera.CalculateRenderingPath()) << c.path;
    }
    gGraphicsCaps.hasDeferredRenderLoop = savedDeferred;
}
}  // namespace

namespace
{
// A three-LOD group seen by a camera: only the selected level's renderer is
// visible, and a cross-fade pair both draw with complementary fades.
TEST_F(CameraTest, LODGroupsDrawOnlyTheSelectedLevel)
{
    Vezod::GameObject& groupObject = MakeGameObject("Transform", "LODGroup", nullptr);
    QueryTransform(groupObject)->SetPosition(Vector3f(0, 0, 10));
    LODGroup& group = *static_cast<LODGroup*>(groupObject.QueryComponentImplementation(kLODGroupClassID));
    group.SetFadeMode(LODGroup::kLODFadeModeCrossFade);
    TestBoxRenderer* boxes[3];
    LODGroup::LODArray lods(kMemTempAlloc);
    // The lowest height at which each level is still used: level 0 down to 0.6, level 1 to 0.3,
    // level 2 to 0.1, and nothing below that.
    const float heights[3] = {0.6f, 0.3f, 0.1f};
    for (int i = 0; i < 3; ++i)
    {
        boxes[i] = &MakeBox(Vector3f(0, 0, 10));
        LODGroup::LOD lod;
        lod.screenRelativeHeight = heights[i];
        // Only level 0 has a transition, so only heights a little above 0.6 draw two levels.
        lod.fadeTransitionWidth = i == 0 ? 0.5f : 0.0f;
        LODGroup::LODRenderer entry;
        entry.renderer = boxes[i];
        lod.renderers.push_back(entry);
        lods.push_back(lod);
    }
    group.SetLODArray(lods);
    // Relative height with the default 60-degree view: size / (2 d tan 30).
    auto distanceFor = [](float height) { return 1.0f / (2.0f * height * std::tan(30.0f * 3.14159265f / 180.0f)); };
    struct Case
    {
        float height;
        std::vector<int> visible;
    };
    // 0.9 is above the transition and shows level 0 alone, while 0.7 is within it and shows 0 and
    // 1 together. 0.4 and 0.2 fall to levels 1 and 2, and 0.05 is below the last height, so
    // nothing is drawn.
    const Case cases[] = {{0.9f, {0}}, {0.7f, {0, 1}}, {0.4f, {1}}, {0.2f, {2}}, {0.05f, {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        // The group is at z = 10. For height 0.4 the distance is 1 / (2 x 0.4 x 0.577), about
        // 2.17, which puts the camera near z = 7.83.
        Camera& camera = MakeCamera(Vector3f(0, 0, 10 - distanceFor(c.height)));
        CullResults results;
        camera.Cull(results);
        SyncFenceCullResults(results);
        std::vector<int> seen;
        float fades[3] = {};
        for (const VisibleNode& node : results.visibleNodes)
            for (int i = 0; i < 3; ++i)
                if (node.renderer == boxes[i])
                {
                    seen.push_back(i);
                    fades[i] = node.lodFade;
                }
        // The order of the visible nodes is not under test here, only which levels are among them.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, c.visible);
        if (c.visible.size() == 2)
        {
            EXPECT_GT(fades[0], 0.0f);
            EXPECT_NEAR(fades[0] + fades[1], 1.0f, 1e-3f);
        }
        else if (c.visible.size() == 1)
        {
            // A level drawn alone carries a fade of 0, not 1, so 0 does not mean faded out.
            EXPECT_EQ(fades[c.visible[0]], 0.0f);
        }
        Destroy(camera.GetGameObject());
    }
}
}  // namespace
