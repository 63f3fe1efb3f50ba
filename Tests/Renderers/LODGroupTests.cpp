// LOD selection against the documented cases (distance bands, bias, maximum
// level, forced masks, width and animated cross-fades, the culled bit, the
// fade encoding, per-camera records on an injected clock) and the LOD group
// component's bindings of renderers to manager slots.
#include <cmath>
#include <limits>

#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/Culling/CullingParameters.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Tests/Renderers/RendererTestSupport.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
using Selection = LODGroupManager::LODSelectionData;

// Time in seconds and the frame number, both moved by hand. They are globals behind plain
// functions because the manager is given function pointers; SetUp resets them for each test.
double s_LodTestNow = 0.0;
int s_LodTestFrame = 0;
double LodTestClock() { return s_LodTestNow; }
int LodTestFrame() { return s_LodTestFrame; }

// Runs the global LOD group manager on the injected clock. The manager outlives each test, so
// SetUp checks that it starts empty and TearDown puts back every setting a test may have changed.
class LODGroupTest : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        ASSERT_NE(GetLODGroupManagerPtr(), nullptr);
        // Slot 0 is reserved and belongs to no group, so an empty manager counts one slot.
        ASSERT_EQ(GetLODGroupManager().GetSlotCount(), 1) << "a previous test left LOD groups registered";
        s_LodTestNow = 10.0;
        s_LodTestFrame = 1;
        GetLODGroupManager().SetClock(LodTestClock, LodTestFrame);
    }
    void TearDown() override
    {
        // The base teardown comes first: the groups have to be destroyed before the slot count at
        // the end can show whether they gave up their slots.
        RendererTest::TearDown();
        LODGroupManager& manager = GetLODGroupManager();
        manager.SetClock(nullptr, nullptr);
        manager.SetLODBias(1.0f);
        manager.SetMaximumLODLevel(0);
        manager.SetCrossFadeAnimationDuration(0.5f);
        // The tests cull with a null camera, so their fade history is kept under null. Left in
        // place, it would carry over into the next test.
        manager.DestroyCameraLODData(nullptr);
        EXPECT_EQ(manager.GetSlotCount(), 1) << "destroyed groups left slots";
    }

    // A group with the heights (most detailed first), one box renderer per LOD
    // unless renderers are given.
    LODGroup& MakeGroup(const std::vector<float>& heights, int fadeMode = 0, bool animate = false, float width = 0.0f)
    {
        // The component is made by name together with its Transform, then fetched by class id. The
        // group sits at the origin with size 1, which the distance arithmetic of the tests relies
        // on.
        Vezod::GameObject& go = MakeGameObject("Transform", "LODGroup", nullptr);
        LODGroup& group = *static_cast<LODGroup*>(go.QueryComponentImplementation(kLODGroupClassID));
        group.SetFadeMode(fadeMode);
        group.SetAnimateCrossFading(animate);
        LODGroup::LODArray lods(kMemTempAlloc);
        for (float h : heights)
        {
            LODGroup::LOD lod;
            lod.screenRelativeHeight = h;
            // The same width goes to each LOD; it matters only for cross-fades that are not
            // animated.
            lod.fadeTransitionWidth = width;
            LODGroup::LODRenderer entry;
            entry.renderer = &MakeBoxRenderer();
            lod.renderers.push_back(entry);
            lods.push_back(lod);
        }
        group.SetLODArray(lods);
        return group;
    }

    // A perspective view of 90 degrees vertically: relative height = size / (2 distance).
    static CullingParameters View(const Vector3f& position, float fov = 90.0f)
    {
        // The position alone decides the distance, as the groups stand at the origin unless a test
        // moves them.
        CullingParameters p;
        p.lodPosition = position;
        p.lodFieldOfView = fov;
        return p;
    }

    // Masks and fades of the manager's slots for one camera pass.
    LODDataArray Pass(const CullingParameters& p, float deltaTime = 0.0f, const Camera* camera = nullptr)
    {
        // Each pass is a new frame, and fades step once per frame. A test that wants a second cull
        // within the same frame calls CalculateLODDataArray directly instead.
        ++s_LodTestFrame;
        return GetLODGroupManager().CalculateLODDataArray(p, camera, deltaTime);
    }
};

// Relative height of a group of size 1 at distance d with a 90-degree view: 1 / (2d).
float DistanceForHeight(float height)
{
    // The inverse of that formula: height 0.5 is reached at distance 1, height 0.25 at distance 2.
    // The height must not be 0.
    return 1.0f / (2.0f * height);
}

TEST_F(LODGroupTest, DistanceBandsBiasMaximumLevelAndForcing)
{
    LODGroup& group = MakeGroup({0.6f, 0.3f, 0.1f});
    const int slot = group.GetLODGroupIndex();
    ASSERT_GE(slot, 1);
    struct Case
    {
        float height;  // the group's relative height at the camera
        float bias;
        int maximumLevel;
        uint8_t mask;
    };
    // A mask has one bit per LOD, and the bit after the last means culled. With three LODs, height
    // 0.5 lies between 0.6 and 0.3 and gives LOD 1, mask 2; height 0.05 is below 0.1 and gives 1
    // << 3 = 8. With bias 2, height 0.35 counts as 0.7 and stays in LOD 0, while 0.25 counts as
    // 0.5 and falls to LOD 1.
    const Case cases[] = {
        {0.9f, 1.0f, 0, 1}, {0.5f, 1.0f, 0, 2}, {0.2f, 1.0f, 0, 4}, {0.05f, 1.0f, 0, 8},
        // A bias of 2 keeps each LOD to twice the distance.
        {0.35f, 2.0f, 0, 1}, {0.25f, 2.0f, 0, 2},
        // The maximum level: LOD 0 is never used, and a level past the count draws nothing.
        {0.9f, 1.0f, 1, 2}, {0.9f, 1.0f, 3, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        GetLODGroupManager().SetLODBias(c.bias);
        GetLODGroupManager().SetMaximumLODLevel(c.maximumLevel);
        const LODDataArray data = Pass(View(Vector3f(0, 0, -DistanceForHeight(c.height))));
        // The reserved slot and the one group. The reserved slot's mask stays 0.
        ASSERT_EQ(data.count, 2);
        EXPECT_EQ(data.lodMasks[0], 0);
        EXPECT_EQ(data.lodMasks[slot], c.mask);
        EXPECT_EQ(data.lodFades[slot], 0.0f);
    }
    GetLODGroupManager().SetLODBias(1.0f);
    GetLODGroupManager().SetMaximumLODLevel(0);
    // Forcing LOD 2 gives mask 1 << 2 = 4 both at a height that would pick LOD 0 and at one that
    // would be culled. Level -1 returns to selection by distance.
    ForceLODLevel(group, 2);
    for (float height : {0.9f, 0.01f})
        EXPECT_EQ(Pass(View(Vector3f(0, 0, -DistanceForHeight(height)))).lodMasks[slot], 4);
    ForceLODLevel(group, -1);
    EXPECT_EQ(Pass(View(Vector3f(0, 0, -DistanceForHeight(0.9f)))).lodMasks[slot], 1);
    LogCapture log;
    // Level 3 is one past the last of three LODs. It is logged and changes nothing, so the near
    // view still picks LOD 0.
    ForceLODLevel(group, 3);
    EXPECT_TRUE(log.Contains("SetLODs: Attempting to force a LOD outside the number available LODs"));
    EXPECT_EQ(Pass(View(Vector3f(0, 0, -DistanceForHeight(0.9f)))).lodMasks[slot], 1);
}

TEST_F(LODGroupTest, LastHeightZeroIsNeverCulledAndEightLODsHaveNoCulledBit)
{
    LODGroup& zero = MakeGroup({0.5f, 0.0f});
    LODGroup& eight = MakeGroup({0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f});
    // At this distance the relative height is 5e-7, below each height of both groups except the 0.
    // That one still shows its LOD 1, mask 2.
    const LODDataArray far = Pass(View(Vector3f(0, 0, -1e6f)));
    EXPECT_EQ(far.lodMasks[zero.GetLODGroupIndex()], 2);
    // 1 << 8 does not fit the byte: the culled mask is 0.
    EXPECT_EQ(far.lodMasks[eight.GetLODGroupIndex()], 0);
}

TEST_F(LODGroupTest, WidthCrossFadeFallsFromOneToZeroAcrossTheBand)
{
    // Heights (0.6, 0.3), width 0.5 on LOD 0: the fade band is 0.6..0.8.
    LODGroup& group = MakeGroup({0.6f, 0.3f}, LODGroup::kLODFadeModeCrossFade, false, 0.5f);
    const int slot = group.GetLODGroupIndex();
    struct Case
    {
        float height;
        uint8_t mask;
        float fade;
    };
    // fade = (switch distance - d) / span, linear in distance, not in height.
    const float d06 = DistanceForHeight(0.6f), d08 = DistanceForHeight(0.8f);
    // Inside the band both LODs are drawn, mask 3. Outside it one LOD shows alone and the fade is
    // 0.
    const Case cases[] = {
        {0.9f, 1, 0.0f}, {0.79f, 3, (d06 - DistanceForHeight(0.79f)) / (d06 - d08)}, {0.7f, 3, (d06 - DistanceForHeight(0.7f)) / (d06 - d08)},
        {0.61f, 3, (d06 - DistanceForHeight(0.61f)) / (d06 - d08)}, {0.5f, 2, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        const LODDataArray data = Pass(View(Vector3f(0, 0, -DistanceForHeight(c.height))));
        EXPECT_EQ(data.lodMasks[slot], c.mask);
        EXPECT_NEAR(data.lodFades[slot], c.fade, 1e-4f);
    }
    // Samples just inside both ends of the band, to show that the fade reaches 1 and 0 there
    // without a jump.
    const float nearTop = Pass(View(Vector3f(0, 0, -DistanceForHeight(0.7999f)))).lodFades[slot];
    const float nearBottom = Pass(View(Vector3f(0, 0, -DistanceForHeight(0.6001f)))).lodFades[slot];
    EXPECT_NEAR(nearTop, 1.0f, 1e-3f);
    EXPECT_NEAR(nearBottom, 0.0f, 1e-3f);
}

TEST_F(LODGroupTest, AnimatedCrossFadeStepsOneThirtiethPerFrameAtSixtyHertz)
{
    LODGroup& group = MakeGroup({0.6f, 0.3f}, LODGroup::kLODFadeModeCrossFade, true);
    const int slot = group.GetLODGroupIndex();
    // The cross-fade lasts 0.5 seconds, so one frame moves it by (1/60) / 0.5 = 1/30 and the whole
    // fade takes about 30 frames.
    const float dt = 1.0f / 60.0f;
    const CullingParameters nearView = View(Vector3f(0, 0, -DistanceForHeight(0.9f)));
    const CullingParameters farView = View(Vector3f(0, 0, -DistanceForHeight(0.4f)));
    // The first pass only records LOD 0 as current. A fade needs this earlier state to start from.
    EXPECT_EQ(Pass(nearView, dt).lodMasks[slot], 1);
    LODDataArray data = Pass(farView, dt);
    EXPECT_EQ(data.lodMasks[slot], 3);
    // The frame that notices the switch starts the fade at its full value; stepping begins with
    // the next frame.
    EXPECT_FLOAT_EQ(data.lodFades[slot], 1.0f);
    int frames = 0;
    float previous = 1.0f;
    // The limit of 100 frames turns a fade that never ends into a failed check instead of a hang.
    while (data.lodMasks[slot] == 3 && frames < 100)
    {
        data = Pass(farView, dt);
        ++frames;
        // The pass that ends the fade shows LOD 1 alone, so its fade value is no longer a step to
        // compare.
        if (data.lodMasks[slot] == 3)
        {
            EXPECT_NEAR(previous - data.lodFades[slot], 1.0f / 30.0f, 1e-5f);
            previous = data.lodFades[slot];
        }
    }
    EXPECT_EQ(data.lodMasks[slot], 2);
    // One frame of slack, because repeated steps of 1/30 in float need not land exactly on 0.
    EXPECT_NEAR(frames, 30, 1);
    // Back: mask 3 with the fade rising from 0 until LOD 0 shows alone.
    data = Pass(nearView, dt);
    EXPECT_EQ(data.lodMasks[slot], 3);
    // The fade value belongs to the more detailed LOD of the pair, here the one coming in, so it
    // starts at 0 where the way out started at 1.
    EXPECT_FLOAT_EQ(data.lodFades[slot], 0.0f);
    frames = 0;
    while (data.lodMasks[slot] == 3 && frames < 100)
    {
        data = Pass(nearView, dt);
        ++frames;
    }
    EXPECT_EQ(data.lodMasks[slot], 1);
    EXPECT_NEAR(frames, 30, 1);
    // No time elapsed: the switch is immediate.
    EXPECT_EQ(Pass(farView, 0.0f).lodMasks[slot], 2);
}

TEST_F(LODGroupTest, RecordsAreReusedWithinAFrameAndDroppedWhenIdle)
{
    LODGroup& group = MakeGroup({0.6f, 0.3f}, LODGroup::kLODFadeModeCrossFade, true);
    const int slot = group.GetLODGroupIndex();
    LODGroupManager& manager = GetLODGroupManager();
    const float dt = 1.0f / 60.0f;
    Pass(View(Vector3f(0, 0, -DistanceForHeight(0.9f))), dt);
    LODDataArray data = Pass(View(Vector3f(0, 0, -DistanceForHeight(0.4f))), dt);
    ASSERT_EQ(data.lodMasks[slot], 3);
    const float fade = data.lodFades[slot];
    // A second cull in the same frame, whatever the clock says, does not step the fade.
    s_LodTestNow += 1.0;
    // Called without Pass, so the frame number is unchanged. The frame, not the clock, decides
    // whether a fade steps.
    data = manager.CalculateLODDataArray(View(Vector3f(0, 0, -DistanceForHeight(0.4f))), nullptr, dt);
    EXPECT_EQ(data.lodFades[slot], fade);
    // A thousand frames inside one millisecond each step once.
    data = Pass(View(Vector3f(0, 0, -DistanceForHeight(0.4f))), dt);
    // The frame number moved but the clock did not: still one step of dt, not one of the elapsed
    // clock time.
    EXPECT_NEAR(data.lodFades[slot], fade - 1.0f / 30.0f, 1e-5f);
    // All these passes use the null camera and so share a single record.
    EXPECT_EQ(manager.GetCameraRecordCount(), 1);
    // Idle: later frames that do not use it.
    ++s_LodTestFrame;
    // The record was last used at 11.0. At 11.4 it has been idle for less than the 0.5 second
    // cross-fade and stays; at 11.6 it is past that and is dropped.
    s_LodTestNow += 0.4;
    manager.GarbageCollectCameraLODData();
    EXPECT_EQ(manager.GetCameraRecordCount(), 1);
    s_LodTestNow += 0.2;
    manager.GarbageCollectCameraLODData();
    EXPECT_EQ(manager.GetCameraRecordCount(), 0);
    // A new record starts without fades.
    data = Pass(View(Vector3f(0, 0, -DistanceForHeight(0.4f))), dt);
    // With its history gone, the far view picks LOD 1 at once instead of resuming the fade, which
    // was still running when the record was dropped.
    EXPECT_EQ(data.lodMasks[slot], 2);
}

// A frame longer than the cross-fade: the camera's second cull of the frame
// gets the record stamped at the first, and the collection right after it
// (the culling's own) must not free the arrays that cull was just handed.
TEST_F(LODGroupTest, ARecordHandedOutInThisFrameOutlivesALongFrame)
{
    LODGroup& group = MakeGroup({0.6f, 0.3f}, LODGroup::kLODFadeModeNone, false);
    const int slot = group.GetLODGroupIndex();
    LODGroupManager& manager = GetLODGroupManager();
    Pass(View(Vector3f(0, 0, -DistanceForHeight(0.9f))));
    // Four times the cross-fade duration, so age alone would make the record due for collection.
    s_LodTestNow += 2.0;
    // The result points into the record's own arrays instead of holding a copy, so it is valid
    // only as long as the record is.
    const LODDataArray data = manager.CalculateLODDataArray(View(Vector3f(0, 0, -DistanceForHeight(0.9f))), nullptr, 0.0f);
    manager.GarbageCollectCameraLODData();
    ASSERT_EQ(manager.GetCameraRecordCount(), 1);
    // Still the live arrays (AddressSanitizer reads them too).
    EXPECT_EQ(data.lodMasks[slot], 1);
    // Once a later frame leaves it unused past the cross-fade, it goes.
    ++s_LodTestFrame;
    // The clock has not moved since the last collection; only the new frame number makes the
    // record eligible now.
    manager.GarbageCollectCameraLODData();
    EXPECT_EQ(manager.GetCameraRecordCount(), 0);
}

TEST_F(LODGroupTest, PercentageAndOrthographicSelection)
{
    LODGroup& group = MakeGroup({0.5f, 0.25f, 0.1f}, LODGroup::kLODFadeModePercentage);
    const int slot = group.GetLODGroupIndex();
    // LOD 1's band runs from distance 1 (height 0.5) to 2 (height 0.25).
    LODDataArray data = Pass(View(Vector3f(0, 0, -1.25f)));
    EXPECT_EQ(data.lodMasks[slot], 2);
    // Percentage mode measures how far the camera is through the band of the current LOD: (1.25 -
    // 1) / (2 - 1) = 0.25. It grows with distance, and the mask keeps a single bit.
    EXPECT_NEAR(data.lodFades[slot], 0.25f, 1e-5f);
    // With a single LOD in the mask the renderer gets the fade negated, which sets it apart from
    // the positive values of a cross-fade pair.
    EXPECT_NEAR(LODGroupManager::CalculateLODFade(slot, 2, data.lodMasks, data.lodFades), -0.25f, 1e-5f);
    // Orthographic: relative height = size / (2 x orthographic size) with bias 1.
    CullingParameters ortho;
    ortho.isOrthographic = true;
    ortho.lodOrthoSize = 1.5f;  // height 1/3: LOD 1
    data = Pass(ortho);
    EXPECT_EQ(data.lodMasks[slot], 2);
    ortho.lodOrthoSize = 100.0f;
    // 1 / (2 x 100) = 0.005 is below the last height of 0.1, so the culled bit 1 << 3 is set.
    EXPECT_EQ(Pass(ortho).lodMasks[slot], 8);
}

TEST_F(LODGroupTest, FadeEncodingOfCrossFadePairs)
{
    // Hand-made slot arrays, as the function reads nothing but its arguments. Slot 1 shows LODs 0
    // and 1 together.
    uint8_t masks[2] = {0, 3};
    float fades[2] = {0, 0.2f};
    struct Case
    {
        float fade;
        float lower, higher;
    };
    // The lower LOD gets the fade and the higher one its complement. Both are kept off 0, 0.5 and
    // 1: a plain 0 is what a renderer without a fade gets, so a fade of 0 becomes 1e-4. At 0.5
    // both sides give 0.4999, not 0.4999 and 0.5001.
    const Case cases[] = {{0.2f, 0.2f, 0.8f}, {0.5f, 0.4999f, 0.4999f}, {0.0f, 1e-4f, 0.9999f}, {1.0f, 0.9999f, 1e-4f}};
    for (const Case& c : cases)
    {
        fades[1] = c.fade;
        EXPECT_FLOAT_EQ(LODGroupManager::CalculateLODFade(1, 1, masks, fades), c.lower);
        EXPECT_FLOAT_EQ(LODGroupManager::CalculateLODFade(1, 2, masks, fades), c.higher);
        // A renderer in both LODs and one outside the group get no fade.
        EXPECT_EQ(LODGroupManager::CalculateLODFade(1, 3, masks, fades), 0.0f);
        EXPECT_EQ(LODGroupManager::CalculateLODFade(1, 0, masks, fades), 0.0f);
    }
    // LODs 2 and 3, to show that the lower and higher roles come from the pair in the mask, not
    // from fixed bits.
    masks[1] = 0x0C;
    fades[1] = 0.3f;
    EXPECT_FLOAT_EQ(LODGroupManager::CalculateLODFade(1, 4, masks, fades), 0.3f);
    EXPECT_FLOAT_EQ(LODGroupManager::CalculateLODFade(1, 8, masks, fades), 0.7f);
}

TEST_F(LODGroupTest, RenderersAreBoundOnceWithTheirLevels)
{
    Vezod::GameObject& go = MakeGameObject("Transform", "LODGroup", nullptr);
    LODGroup& group = *static_cast<LODGroup*>(go.QueryComponentImplementation(kLODGroupClassID));
    TestBoxRenderer& shared = MakeBoxRenderer();
    TestBoxRenderer& middle = MakeBoxRenderer();
    // Puts the renderers into the scene before the group names them, so SetLODArray has to update
    // nodes that already exist.
    UpdatePass();
    ASSERT_TRUE(shared.IsInScene());
    LODGroup::LODArray lods(kMemTempAlloc);
    for (int i = 0; i < 3; ++i)
    {
        LODGroup::LOD lod;
        lod.screenRelativeHeight = 0.6f - 0.2f * i;
        LODGroup::LODRenderer entry;
        // LODs 0 and 2 share one renderer and LOD 1 has its own.
        entry.renderer = i == 1 ? static_cast<Renderer*>(&middle) : static_cast<Renderer*>(&shared);
        lod.renderers.push_back(entry);
        lods.push_back(lod);
    }
    group.SetLODArray(lods);
    const SceneNode& node = Scene().GetNode(shared.GetSceneHandle());
    // The levels of the shared renderer are merged into one mask: 1 | 4 = 5.
    EXPECT_EQ(node.lodMask, 5u);
    EXPECT_EQ(node.lodGroupIndex, group.GetLODGroupIndex());
    // Three entries name two renderers, and the cached list holds each of them once.
    EXPECT_EQ(group.GetCachedRenderers().size(), 2u);
    EXPECT_EQ(shared.GetLODGroup(), &group);
    // The renderer re-reads its binding when its node is refreshed.
    shared.UpdateSceneHandle();
    EXPECT_EQ(Scene().GetNode(shared.GetSceneHandle()).lodMask, 5u);

    // Disabled: bound under slot 0, whose mask is always 0.
    group.SetEnabled(false);
    EXPECT_EQ(group.GetLODGroupIndex(), 0);
    EXPECT_EQ(Scene().GetNode(shared.GetSceneHandle()).lodGroupIndex, 0);
    EXPECT_EQ(Scene().GetNode(shared.GetSceneHandle()).lodMask, 5u);
    // Disabling gives the slot back while the renderers keep their group and levels. Enabling
    // takes a slot again, so the index must be read anew.
    EXPECT_EQ(GetLODGroupManager().GetSlotCount(), 1);
    group.SetEnabled(true);
    EXPECT_GE(group.GetLODGroupIndex(), 1);

    // A second group naming the same renderer is refused with a warning.
    Vezod::GameObject& otherGo = MakeGameObject("Transform", "LODGroup", nullptr);
    LODGroup& other = *static_cast<LODGroup*>(otherGo.QueryComponentImplementation(kLODGroupClassID));
    LogCapture log;
    // The same array names both renderers of the first group. The warning leaves the earlier
    // binding as it was.
    other.SetLODArray(lods);
    EXPECT_TRUE(log.Contains("is registered with more than one LODGroup"));
    EXPECT_EQ(shared.GetLODGroup(), &group);

    // Destroying a renderer takes it out of the group's list.
    Destroy(middle.GetGameObject());
    EXPECT_EQ(group.GetCachedRenderers().size(), 1u);
}

TEST_F(LODGroupTest, RemovalMovesTheLastSlotAndRebindsItsRenderers)
{
    LODGroup& first = MakeGroup({0.5f});
    LODGroup& second = MakeGroup({0.5f});
    UpdatePass();
    ASSERT_EQ(second.GetLODGroupIndex(), 2);
    // Frees slot 1. The last slot, 2, moves into the gap to keep the slots contiguous, so
    // disabling one group can change another group's index.
    first.SetEnabled(false);
    EXPECT_EQ(second.GetLODGroupIndex(), 1);
    Renderer* renderer = second.GetCachedRenderers()[0];
    // The scene node must follow at once, with no update pass in between; an old index would read
    // another group's mask or run past the arrays.
    EXPECT_EQ(Scene().GetNode(renderer->GetSceneHandle()).lodGroupIndex, 1);
    EXPECT_EQ(GetLODGroupManager().GetSelectionData(1).lodGroup, &second);
}

TEST_F(LODGroupTest, WorldSizeAndTransformChanges)
{
    LODGroup& group = MakeGroup({0.5f});
    Transform& transform = *static_cast<Transform*>(group.GetGameObject().QueryComponentTransform());
    transform.SetLocalScale(Vector3f(2, -3, 1));
    const int slot = group.GetLODGroupIndex();
    // The world size is the size times the largest absolute scale: max(2, 3, 1) = 3. The stored
    // distance is size / height = 3 / 0.5 = 6, before the field of view is applied.
    EXPECT_FLOAT_EQ(GetLODGroupManager().GetSelectionData(slot).worldSize, 3.0f);
    EXPECT_FLOAT_EQ(GetLODGroupManager().GetSelectionData(slot).lodDistances[0], 6.0f);
    transform.SetPosition(Vector3f(4, 5, 6));
    // Fetched again after the move. The local reference point is the origin, so the world point
    // equals the position, and moving leaves the size alone.
    const Selection& moved = GetLODGroupManager().GetSelectionData(slot);
    EXPECT_FLOAT_EQ(moved.worldReferencePoint.x, 4.0f);
    EXPECT_FLOAT_EQ(moved.worldReferencePoint.z, 6.0f);
    EXPECT_FLOAT_EQ(moved.worldSize, 3.0f);
}

TEST_F(LODGroupTest, ConsistencyCheckUpgradeAndBounds)
{
    Vezod::GameObject& go = MakeGameObject("Transform", "LODGroup", nullptr);
    LODGroup& group = *static_cast<LODGroup*>(go.QueryComponentImplementation(kLODGroupClassID));
    LODGroup::LODArray nine(kMemTempAlloc);
    // One LOD more than the eight that are kept; the ninth is dropped both in the group and in the
    // manager's slot.
    for (int i = 0; i < 9; ++i)
    {
        LODGroup::LOD lod;
        lod.screenRelativeHeight = 0.9f - 0.1f * i;
        nine.push_back(lod);
    }
    group.SetLODArray(nine);
    EXPECT_EQ(group.GetLODCount(), 8);
    EXPECT_EQ(GetLODGroupManager().GetSelectionData(group.GetLODGroupIndex()).lodCount, 8);

    struct UpgradeCase
    {
        int oldMode, storedMode, expected;
    };
    // Old modes 1 and 2 swap their numbers. Old mode 0 and the unknown 5 leave the mode the group
    // already has.
    const UpgradeCase upgrades[] = {{1, 0, 2}, {2, 0, 1}, {0, 1, 1}, {5, 2, 2}};
    for (const UpgradeCase& c : upgrades)
    {
        group.SetFadeMode(c.storedMode);
        dynamic_array<LODGroup::LODStruct50> old(kMemTempAlloc);
        LODGroup::LODStruct50 entry;
        entry.screenRelativeHeight = 0.4f;
        entry.fadeMode = c.oldMode;
        entry.fadeTransitionWidth = 0.25f;
        old.push_back(entry);
        group.UpgradeFrom50Asset(old);
        EXPECT_EQ(group.GetFadeMode(), c.expected);
        // The old array replaces the eight LODs from above instead of adding to them.
        EXPECT_EQ(group.GetLODCount(), 1);
        EXPECT_FLOAT_EQ(group.GetLOD(0).fadeTransitionWidth, 0.25f);
    }

    // Without renderer bounds: point (0, 0, 0) and size 1.
    group.SetSize(7.0f);
    CalculateLODGroupBoundingBox(group);
    EXPECT_FLOAT_EQ(group.GetSize(), 1.0f);
}

TEST_F(LODGroupTest, TheManagerRefusesGroupsPastTheSixteenBitIndex)
{
    // A manager of its own, so that filling it leaves the global one and its slots alone.
    LODGroupManager manager(kMemRenderer);
    LODGroup& group = MakeGroup({0.5f});
    // One group is enough to fill it, since adding the same group again takes a new slot each
    // time. The returned indices run from 1, after the reserved slot.
    for (int i = 1; i <= kMaximumLODGroupSlots; ++i)
        ASSERT_EQ(manager.AddLODGroup(group, Vector3f(0, 0, 0), 1.0f), i);
    LogCapture log;
    // A refused group gets -1, which is no valid slot, and the slot count stays as it was.
    EXPECT_EQ(manager.AddLODGroup(group, Vector3f(0, 0, 0), 1.0f), -1);
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(manager.GetSlotCount(), kMaximumLODGroupSlots + 1);
    EXPECT_EQ(manager.GetManagerIndex(), 1);
}
}  // namespace

namespace
{
// The stored form of an older file: version 1 with the per-LOD fade mode.
struct LODGroup50Layout
{
    Vector3f localReferencePoint = Vector3f(1, 2, 3);
    float size = 2.0f;
    int32_t fadeMode = 0;
    bool animateCrossFading = false;
    dynamic_array<LODGroup::LODStruct50> lods{kMemTempAlloc};
    bool enabled = true;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version marks the data as the old form, whose fade mode sits in each LOD. The names
        // and the order of the fields below are part of that form.
        transfer.SetVersion(1);
        transfer.Transfer(localReferencePoint, "m_LocalReferencePoint");
        transfer.Transfer(size, "m_Size");
        transfer.Transfer(fadeMode, "m_FadeMode");
        transfer.Transfer(animateCrossFading, "m_AnimateCrossFading");
        // Pads after the single-byte bool, so that the array starts on an aligned offset.
        transfer.Align();
        transfer.Transfer(lods, "m_LODs");
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Align();
    }
};

TEST_F(LODGroupTest, StoredFormsRoundTripAndOlderFilesUpgrade)
{
    LODGroup& group = MakeGroup({0.6f, 0.3f, 0.1f}, LODGroup::kLODFadeModePercentage, true, 0.25f);
    group.SetLocalReferencePoint(Vector3f(4, 5, 6));
    const StoredObject stored = StoreObject(group);
    // Belongs to no game object of the fixture, so the test destroys it by hand.
    LODGroup* copy = static_cast<LODGroup*>(Object::Produce(kLODGroupClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(ReadStreamed(*copy, stored.bytes));
    EXPECT_EQ(copy->GetLODCount(), 3);
    EXPECT_EQ(copy->GetFadeMode(), LODGroup::kLODFadeModePercentage);
    EXPECT_TRUE(copy->GetAnimateCrossFading());
    EXPECT_FLOAT_EQ(copy->GetLOD(1).fadeTransitionWidth, 0.25f);
    // Renderers are stored as references, so the copy names the same renderers instead of getting
    // its own.
    EXPECT_EQ(copy->GetLOD(2).renderers[0].renderer, group.GetLOD(2).renderers[0].renderer);
    EXPECT_FLOAT_EQ(copy->GetLocalReferencePoint().z, 6.0f);
    DestroySingleObject(copy);

    struct Case
    {
        int storedGroupMode, firstOldMode, expected, count;
    };
    // With group mode 0 the first LOD's old mode decides, 1 becoming 2 and 2 becoming 1. With an
    // old mode of 0 the group's own mode stays. The last case also stores nine levels.
    const Case cases[] = {{0, 1, 2, 2}, {0, 2, 1, 2}, {1, 0, 1, 2}, {2, 0, 2, 9}};
    for (const Case& c : cases)
    {
        LODGroup50Layout layout;
        layout.fadeMode = c.storedGroupMode;
        for (int i = 0; i < c.count; ++i)
        {
            LODGroup::LODStruct50 lod;
            lod.screenRelativeHeight = 0.9f - 0.1f * i;
            // Only the first level carries a mode, and the others hold 0, yet the group must end
            // up with the converted one.
            lod.fadeMode = i == 0 ? c.firstOldMode : 0;
            lod.fadeTransitionWidth = 0.5f;
            layout.lods.push_back(lod);
        }
        const StoredObject old = StoreLayout(layout, "LODGroup");
        LODGroup* upgraded = static_cast<LODGroup*>(Object::Produce(kLODGroupClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_TRUE(ReadTolerantly(*upgraded, old));
        // Run by hand after the read, before the level count is compared with the limit of eight.
        upgraded->CheckConsistency();
        EXPECT_EQ(upgraded->GetFadeMode(), c.expected) << c.firstOldMode;
        // Nine stored levels: the first eight stay.
        EXPECT_EQ(upgraded->GetLODCount(), std::min(c.count, 8));
        EXPECT_FLOAT_EQ(upgraded->GetLOD(0).screenRelativeHeight, 0.9f);
        EXPECT_FLOAT_EQ(upgraded->GetSize(), 2.0f);
        DestroySingleObject(upgraded);
    }
}
}  // namespace

namespace
{
TEST_F(LODGroupTest, AppliedQualityLevelsReachTheGlobalManager)
{
    IQualityLODSettings* lods = GetIQualityLODSettings();
    ASSERT_NE(lods, nullptr);
    // Both values differ from the defaults of 1 and 0, so the manager can only have them from the
    // settings interface. TearDown sets them back.
    lods->SetLODBias(2.0f);
    lods->SetMaximumLODLevel(1);
    EXPECT_EQ(GetLODGroupManager().GetLODBias(), 2.0f);
    EXPECT_EQ(GetLODGroupManager().GetMaximumLODLevel(), 1);
}
}  // namespace
