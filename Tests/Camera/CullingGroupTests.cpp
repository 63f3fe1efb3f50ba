// Culling groups through real camera culls: distance bands and visibility
// against a brute-force sphere reference in double precision (no workers, one
// and several), the event order, the target-camera rules, the refused inputs
// and the hand-over of a group destroyed from another thread.
#include <cmath>
#include <limits>
#include <random>
#include <thread>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Camera/Support/CameraTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Keeps one inner list per sink call, so the order of calls and calls without events can both be
// checked.
struct RecordedEvents
{
    std::vector<std::vector<CullingGroupEvent>> calls;
};

// Copies the events, so a test can read them after the sink has returned. userData must be the
// RecordedEvents given to SetEventSink, and it has to live as long as culls can report to it. A
// count of 0 still adds an empty entry.
void RecordEvents(CullingGroup&, const CullingGroupEvent* events, uint32_t count, void* userData)
{
    static_cast<RecordedEvents*>(userData)->calls.emplace_back(events, events + count);
}

// Waits on the fence before returning, so that no culling job still uses the local results when
// they go out of scope and the caller reads finished group states.
void CullOnce(Camera& camera)
{
    CullResults results;
    camera.Cull(results);
    SyncFenceCullResults(results);
}

// Inside the camera's six planes by more than the tolerance (1), outside by
// more (0), or too close to call (-1).
int BruteForceInside(const Plane* planes, const Vector4f& s, double tolerance)
{
    // Only remembered, not returned at once, because a later plane may still put the sphere
    // clearly outside.
    bool ambiguous = false;
    for (int i = 0; i < 6; ++i)
    {
        const double d = double(planes[i].normal.x) * s.x + double(planes[i].normal.y) * s.y + double(planes[i].normal.z) * s.z +
                         planes[i].distance;
        // The fourth component is the radius. A sphere of radius 2 is outside once its centre is
        // more than 2 behind a plane: -2.5 is out, -1.5 still reaches in.
        if (d < -s.w - tolerance)
            return 0;
        if (d < -s.w + tolerance)
            ambiguous = true;
    }
    return ambiguous ? -1 : 1;
}

// The band is the number of limits whose square lies below squared centre distance minus squared
// radius. With limits 10 and 20, a point at 15 gives 225, above 100 but not 400: band 1. This is
// not the squared distance to the surface; at distance 10 with radius 2 it gives 96, not 64. The
// comparison is strict, so a value equal to a limit stays in the nearer band.
int BruteForceBand(const Vector4f& s, const Vector3f& reference, const std::vector<float>& limits)
{
    const double dx = s.x - reference.x, dy = s.y - reference.y, dz = s.z - reference.z;
    const double value = dx * dx + dy * dy + dz * dz - double(s.w) * s.w;
    int band = 0;
    for (float limit : limits)
        band += double(limit) * limit < value ? 1 : 0;
    return band;
}

class CullingGroupTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // A group enters the manager's list when it is constructed, so a count other than zero
        // here means one was left over from earlier.
        ASSERT_NE(GetCullingGroupManagerPtr(), nullptr);
        ASSERT_EQ(GetCullingGroupManager().GetGroupCount(), 0);
    }
};

// The sphere at 10 sits exactly on the first limit and stays in band 0. It also shows that
// distances are not taken from the camera, which is about 11.2 away and would put it in band 1. No
// target camera is set, and the bands are computed all the same.
TEST_F(CullingGroupTest, BandsOfTheDocumentedLimits)
{
    CullingGroup group;
    Vector4f spheres[4] = {{15, 0, 0, 0}, {25, 0, 0, 0}, {10, 0, 0, 0}, {0, 0, 0, 0}};
    group.SetBoundingSpheres(spheres, 4);
    const float limits[2] = {10, 20};
    group.SetBoundingDistances(limits, 2);
    Camera& camera = MakeCamera(Vector3f(0, 0, -5));
    CullOnce(camera);
    EXPECT_EQ(group.GetDistance(0), 1);
    EXPECT_EQ(group.GetDistance(1), 2);
    EXPECT_EQ(group.GetDistance(2), 0);
    EXPECT_EQ(group.GetDistance(3), 0);
}

class CullingGroupWorkersTest : public CullingGroupTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(CullingGroupWorkersTest, TenThousandSpheresMatchTheBruteForceReference)
{
    const int workers = GetParam();
    // -1 runs without any job queue, while 0 creates a queue that has no workers.
    if (workers >= 0)
        CreateJobQueue(workers);
    Camera& camera = MakeCamera(Vector3f(0, 0, -5));
    camera.SetFar(200.0f);
    // The fixed seed gives every worker count the same spheres.
    std::mt19937 random(77u);
    std::uniform_real_distribution<float> position(-150.0f, 150.0f), radius(0.0f, 3.0f);
    std::vector<Vector4f> spheres(10000);
    for (Vector4f& s : spheres)
        s = Vector4f(position(random), position(random), position(random), radius(random));
    const std::vector<float> limits = {40.0f, 90.0f};
    CullingGroup group;
    RecordedEvents recorded;
    group.SetEventSink(RecordEvents, &recorded);
    group.SetBoundingSpheres(spheres.data(), static_cast<uint32_t>(spheres.size()));
    group.SetBoundingDistances(limits.data(), 2);
    // Must be the point that BruteForceBand is given below, or the bands cannot agree.
    group.SetDistanceReferencePoint(Vector4f(0, 0, -5, 0));
    group.SetTargetCamera(camera.GetInstanceID());

    CullResults results;
    camera.Cull(results);
    SyncFenceCullResults(results);
    // Points into results, which is why the cull is written out here: CullOnce would have dropped
    // its results by now.
    const Plane* planes = results.sceneCullParameters.cullingPlanes;
    int visible = 0, checked = 0;
    for (uint32_t i = 0; i < spheres.size(); ++i)
    {
        const int band = BruteForceBand(spheres[i], Vector3f(0, 0, -5), limits);
        EXPECT_EQ(group.GetDistance(i), band) << i;
        const int inside = BruteForceInside(planes, spheres[i], 1e-3);
        // A sphere touching a plane within the tolerance may fairly go either way, so only its
        // visibility is skipped; its band has been checked already.
        if (inside < 0)
            continue;
        ++checked;
        // Beyond the last finite limit a sphere is never visible.
        const bool expected = inside == 1 && band < 2;
        EXPECT_EQ(group.IsVisible(i), expected) << i;
        visible += expected ? 1 : 0;
    }
    // Keeps the comparison from passing on an empty view or by skipping too much: of 10000 spheres
    // at most 99 may be ambiguous.
    EXPECT_GT(visible, 100);
    EXPECT_GT(checked, 9900);
    // Two calls: the visible spheres first, then the others that changed.
    ASSERT_EQ(recorded.calls.size(), 2u);
    for (const CullingGroupEvent& e : recorded.calls[0])
        EXPECT_NE(e.currentState & kCullingGroupVisibleBit, 0);
    // States start at 0, so an invisible sphere in band 0 has not changed and is not reported.
    // What remains here is invisible with a band above 0, hence a state that is not 0.
    for (const CullingGroupEvent& e : recorded.calls[1])
    {
        EXPECT_EQ(e.currentState & kCullingGroupVisibleBit, 0);
        EXPECT_NE(e.currentState, 0);
    }
    uint32_t counted[2] = {};
    // Without a result array the query only counts. On the first cull each visible sphere is a
    // change from state 0, so the count equals the size of the first call.
    counted[0] = static_cast<uint32_t>(group.QueryIndices(true, 0, CullingGroup::kQueryIgnoreDistance, nullptr, 0, 0));
    counted[1] = static_cast<uint32_t>(recorded.calls[0].size());
    EXPECT_EQ(counted[0], counted[1]);

    // Nothing moved: both calls still come, empty.
    recorded.calls.clear();
    CullOnce(camera);
    ASSERT_EQ(recorded.calls.size(), 2u);
    EXPECT_TRUE(recorded.calls[0].empty());
    EXPECT_TRUE(recorded.calls[1].empty());
    if (workers >= 0)
        DestroyJobQueue();
}

INSTANTIATE_TEST_SUITE_P(Workers, CullingGroupWorkersTest, ::testing::Values(-1, 0, 1, 3));

// The sphere at 25 with radius 1 has the value 625 - 1 = 624. A last limit of 20 gives 400, which
// is passed, so the band is 2 and the sphere is hidden. An infinite limit cannot be passed, so the
// band stays 1 and the sphere stays visible.
TEST_F(CullingGroupTest, InfiniteLastLimitKeepsFarSpheresVisible)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, 0));
    Vector4f spheres[1] = {{0, 0, 25, 1}};
    for (float last : {20.0f, std::numeric_limits<float>::infinity()})
    {
        // A new group for each limit, so the second pass does not start from the first one's
        // states.
        CullingGroup group;
        group.SetBoundingSpheres(spheres, 1);
        const float limits[2] = {10, last};
        group.SetBoundingDistances(limits, 2);
        group.SetTargetCamera(camera.GetInstanceID());
        CullOnce(camera);
        EXPECT_EQ(group.IsVisible(0), std::isinf(last)) << last;
        EXPECT_EQ(group.GetDistance(0), std::isinf(last) ? 1 : 2);
    }
}

TEST_F(CullingGroupTest, OnlyTheTargetCameraSendsEventsAndVisibility)
{
    Camera& target = MakeCamera(Vector3f(0, 0, 0));
    // Cameras look along +z, so from z = 100 both spheres are behind this one.
    Camera& other = MakeCamera(Vector3f(0, 0, 100));
    Vector4f spheres[2] = {{0, 0, 10, 1}, {0, 0, 20, 1}};
    CullingGroup group;
    RecordedEvents recorded;
    group.SetEventSink(RecordEvents, &recorded);
    group.SetBoundingSpheres(spheres, 2);
    // No target: no visibility, no events, whichever camera culls.
    CullOnce(target);
    EXPECT_TRUE(recorded.calls.empty());
    EXPECT_FALSE(group.IsVisible(0));

    group.SetTargetCamera(target.GetInstanceID());
    CullOnce(target);
    ASSERT_EQ(recorded.calls.size(), 2u);
    EXPECT_EQ(recorded.calls[0].size(), 2u);
    EXPECT_EQ(recorded.calls[0][0].previousState, 0);
    // Without distance limits the band is 0 and adds nothing to the state, which is then the
    // visible bit alone.
    EXPECT_EQ(recorded.calls[0][0].currentState, kCullingGroupVisibleBit);
    EXPECT_TRUE(group.IsVisible(0));
    recorded.calls.clear();
    CullOnce(other);
    EXPECT_TRUE(recorded.calls.empty());
    // The reported state stays the target's; the computed one was cleared.
    EXPECT_TRUE(group.IsVisible(0));
    // IsVisible answers from the reported state and QueryIndices from the computed one, so the two
    // may disagree after a cull by another camera.
    EXPECT_EQ(group.QueryIndices(true, 0, CullingGroup::kQueryIgnoreDistance, nullptr, 0, 0), 0);
}

TEST_F(CullingGroupTest, RefusedInputsLeaveTheGroupUnchanged)
{
    CullingGroup group;
    Vector4f spheres[3] = {{1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}};
    group.SetBoundingSpheres(spheres, 3);
    {
        LogCapture log;
        group.SetBoundingSphereCount(4);
        EXPECT_TRUE(log.Contains("Bounding sphere count must be less or equal to the bounding sphere array."));
        EXPECT_EQ(group.GetBoundingSphereCount(), 3u);
    }
    {
        LogCapture log;
        // With three spheres, 3 is the first index past the end.
        group.EraseSwapBack(3);
        EXPECT_EQ(log.Errors(), std::vector<std::string>{"CullingGroup index is out of bounds"});
    }
    // Erasing the last sphere needs no move, so only the count drops.
    group.EraseSwapBack(2);
    EXPECT_EQ(group.GetBoundingSphereCount(), 2u);
    EXPECT_EQ(spheres[1].x, 2.0f);
    group.EraseSwapBack(0);
    // The last sphere was copied into the freed slot of the caller's own array. The group works on
    // that array and not on a copy, so it has to outlive the group's use of it.
    EXPECT_EQ(spheres[0].x, 2.0f);

    std::vector<float> limits(128);
    for (size_t i = 0; i < limits.size(); ++i)
        limits[i] = float(i);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float unsorted[2] = {20, 10};
    // Comparisons with NaN are false, so a check that only looks for a larger value before a
    // smaller one would let this through.
    const float withNaN[3] = {1, nan, 3};
    // The stored count is the one expected after the call. A refused row keeps the 127 limits of
    // the first row, so the order of the rows matters. A null array clears the limits whatever
    // count comes with it.
    struct Case
    {
        const float* limits;
        uint32_t count;
        const char* error;
        uint32_t stored;
    };
    const Case cases[] = {
        {limits.data(), 127, nullptr, 127},
        {limits.data(), 128, "CullingGroup only supports a maximum of 127 bounding distances.", 127},
        {unsorted, 2, "CullingGroup bounding distances must be sorted in ascending order.", 127},
        {withNaN, 3, "CullingGroup bounding distances must be sorted in ascending order.", 127},
        {nullptr, 5, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        group.SetBoundingDistances(c.limits, c.count);
        if (c.error != nullptr)
            EXPECT_EQ(log.Errors(), std::vector<std::string>{c.error});
        else
            EXPECT_TRUE(log.Errors().empty());
        EXPECT_EQ(group.GetBoundingDistanceCount(), c.stored);
    }
    // Both ignore bits and no result array: the count from the first index on.
    EXPECT_EQ(group.QueryIndices(false, 0, CullingGroup::kQueryIgnoreVisibility | CullingGroup::kQueryIgnoreDistance, nullptr, 1, 0), 0);
    // After the two erasures one sphere was left and a start at index 1 found none; with three
    // again the count is 3 - 1 = 2.
    group.SetBoundingSpheres(spheres, 3);
    EXPECT_EQ(group.QueryIndices(false, 0, CullingGroup::kQueryIgnoreVisibility | CullingGroup::kQueryIgnoreDistance, nullptr, 1, 0), 2);
    uint32_t result[8];
    // No cull has run, so all three spheres are invisible in band 0 and match. Starting at index 2
    // leaves just the last, and the array receives its index in the group, not a position counted
    // from the start.
    EXPECT_EQ(group.QueryIndices(false, 0, CullingGroup::kQueryNormal, result, 2, 8), 1);
    EXPECT_EQ(result[0], 2u);
}

// A transform takes precedence over the fixed point without overwriting it, so the x of 1 is there
// again once the object is destroyed.
TEST_F(CullingGroupTest, AReferenceTransformFollowsItsObjectAndFallsBackWhenGone)
{
    Vezod::GameObject& anchor = MakeGameObject("Transform", nullptr);
    Transform& transform = *QueryTransform(anchor);
    transform.SetPosition(Vector3f(100, 0, 0));
    CullingGroup group;
    group.SetDistanceReferencePoint(Vector4f(1, 2, 3, 0));
    group.SetDistanceReferenceTransform(&transform);
    EXPECT_EQ(group.GetEffectiveDistanceReferencePoint().x, 100.0f);
    Destroy(anchor);
    EXPECT_EQ(group.GetEffectiveDistanceReferencePoint().x, 1.0f);
}

TEST_F(CullingGroupTest, AGroupFromAnotherThreadIsDestroyedOnTheMainThread)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, 0));
    // Allocated on the heap because DestroyFromAnyThread takes the group over and frees it. The
    // test must not touch the pointer after the hand-over.
    CullingGroup* group = VEZOD_NEW(CullingGroup, kMemCulling)();
    Vector4f spheres[1] = {{0, 0, 10, 1}};
    group->SetBoundingSpheres(spheres, 1);
    EXPECT_EQ(GetCullingGroupManager().GetGroupCount(), 1);
    std::thread finaliser([group] { CullingGroupManager::DestroyFromAnyThread(group); });
    // Joining first makes sure the request has been made, so the count of 1 below shows a deferred
    // destruction and not a thread that has yet to run.
    finaliser.join();
    // Still listed until the main thread's next pass.
    EXPECT_EQ(GetCullingGroupManager().GetGroupCount(), 1);
    CullOnce(camera);
    EXPECT_EQ(GetCullingGroupManager().GetGroupCount(), 0);
}
}  // namespace
