// The navigation obstacle: its defaults, its shape setters and fitting, the
// older stored forms, the stationarity timeline that decides when a carving
// obstacle carves, the movement test of rotations, the velocity message, and
// what the manager makes of it in the crowd.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/AI/Detour/DetourCrowd.h"
#include "Runtime/AI/NavMeshAgent.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshObstacle.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/AI/NavTestSupport.h"
#include "Tests/Physics3D/StoredForm.h"
#include "Tests/Support/LogCapture.h"

using namespace Nav;

namespace NavObstacleTests
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

Transform& TransformOf(Vezod::GameObject& gameObject)
{
    return *static_cast<Transform*>(gameObject.QueryComponentTransform());
}

// The obstacle's stored fields as older versions wrote them.
struct StoredObstacleV1
{
    int m_Shape = 1;
    Vector3f m_Extents = Vector3f(9, 9, 9);
    float m_MoveThreshold = 0.1f;
    bool m_Carve = true;
    bool m_CarveOnlyStationary = true;
    Vector3f m_Center = Vector3f(0, 0, 0);
    float m_TimeToStationary = 0.5f;
    float m_Radius = 0.4f;
    float m_Height = 2.0f;
    static const char* GetTypeString() { return "NavMeshObstacle"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_Shape, "m_Shape");
        transfer.Transfer(m_Extents, "m_Extents");
        transfer.Transfer(m_MoveThreshold, "m_MoveThreshold");
        transfer.Transfer(m_Carve, "m_Carve");
        transfer.Transfer(m_CarveOnlyStationary, "m_CarveOnlyStationary");
        transfer.Align();
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_TimeToStationary, "m_TimeToStationary");
        transfer.Transfer(m_Radius, "m_Radius");
        transfer.Transfer(m_Height, "m_Height");
    }
};

struct StoredObstacleV2
{
    int m_Shape = 1;
    bool m_CarveOnlyStationary = true;
    Vector3f m_Size = Vector3f(2, 4, 6);
    static const char* GetTypeString() { return "NavMeshObstacle"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Shape, "m_Shape");
        transfer.Transfer(m_CarveOnlyStationary, "m_CarveOnlyStationary");
        transfer.Align();
        transfer.Transfer(m_Size, "m_Size");
    }
};

class NavMeshObstacleTest : public NavTest::ComponentFixture
{
protected:
    // An obstacle as constructed and reset, attached without the fitting an
    // added component gets.
    NavMeshObstacle& Bare(const Vector3f& position)
    {
        Vezod::GameObject& owner = Make("Bare", position, nullptr);
        NavMeshObstacle* obstacle = static_cast<NavMeshObstacle*>(Object::Produce(kNavMeshObstacleClassID, 0, kMemBaseObject, kCreateObjectDefault));
        obstacle->Reset();
        owner.AddComponentInternal(obstacle);
        return *obstacle;
    }
    NavMeshObstacle& Added(const Vector3f& position) { return Get<NavMeshObstacle>(Make("Obstacle", position, "NavMeshObstacle", nullptr)); }
};

TEST_F(NavMeshObstacleTest, ANewObstacleIsAForcedBoxThatCarvesOnlyAtRest)
{
    NavMeshObstacle& obstacle = Bare(Vector3f(1, 2, 3));
    EXPECT_EQ(kObstacleShapeBox, obstacle.GetShape());
    EXPECT_EQ(Vector3f(0.5f, 1.0f, 0.5f), obstacle.GetExtents());
    EXPECT_EQ(Vector3f(0, 0, 0), obstacle.GetCenter());
    EXPECT_FALSE(obstacle.GetCarving());
    EXPECT_TRUE(obstacle.GetCarveOnlyStationary());
    EXPECT_EQ(0.1f, obstacle.GetMoveThreshold());
    EXPECT_EQ(0.5f, obstacle.GetTimeToStationary());
    EXPECT_EQ(NavMeshObstacle::kForceRebuild, obstacle.GetChangeFlags());
    EXPECT_EQ(32u, obstacle.CalculateSupportedMessages());
    obstacle.UpdateState();
    EXPECT_EQ(1, obstacle.GetVersion());
    EXPECT_EQ(0, obstacle.GetChangeFlags());
    EXPECT_FALSE(obstacle.IsMoving());
    obstacle.UpdateState();
    EXPECT_EQ(1, obstacle.GetVersion());
}

TEST_F(NavMeshObstacleTest, ShapeSettersAndFitting)
{
    NavMeshObstacle& obstacle = Bare(Vector3f(0, 0, 0));
    obstacle.UpdateState();
    obstacle.SetHeight(0.0f);
    EXPECT_EQ(0.000005f, obstacle.GetExtents().y);
    obstacle.SetRadius(-1.0f);
    EXPECT_EQ(0.00001f, obstacle.GetExtents().x);
    EXPECT_EQ(0.00001f, obstacle.GetExtents().z);
    obstacle.SetHeight(3.0f);
    EXPECT_EQ(1.5f, obstacle.GetExtents().y);

    // The current shape changes nothing; the other one refits to the bounds
    // (none here: the capsule's own default).
    obstacle.UpdateState();
    obstacle.SetShape(kObstacleShapeBox);
    EXPECT_EQ(0, obstacle.GetChangeFlags());
    obstacle.SetShape(kObstacleShapeCapsule);
    EXPECT_EQ(Vector3f(0.5f, 1.0f, 0.5f), obstacle.GetExtents());
    EXPECT_EQ(NavMeshObstacle::kForceRebuild, obstacle.GetChangeFlags());
    obstacle.SetShape(kObstacleShapeBox);
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 0.5f), obstacle.GetExtents());

    // The threshold and the time do not force a new carve; NaN counts as a change.
    obstacle.UpdateState();
    obstacle.SetMoveThreshold(0.3f);
    obstacle.SetTimeToStationary(kNaN);
    EXPECT_EQ(0, obstacle.GetChangeFlags());
    EXPECT_TRUE(std::isnan(obstacle.GetTimeToStationary()));
    obstacle.CheckConsistency();
    EXPECT_EQ(0.0f, obstacle.GetTimeToStationary());

    // Extents set from scripts are kept as given and used with the floor.
    obstacle.SetExtents(Vector3f(kNaN, 0.0f, 2.0f));
    EXPECT_TRUE(std::isnan(obstacle.GetExtents().x));
    EXPECT_EQ(Vector3f(0.00001f, 0.00001f, 2.0f), obstacle.GetWorldExtents());
    NavMeshCarveData data;
    obstacle.GetCarveData(data);
    EXPECT_TRUE(IsFinite(data.bounds.GetMin()) && IsFinite(data.bounds.GetMax()));

    // Any stored shape other than the box is a capsule.
    obstacle.SetShape(static_cast<NavMeshObstacleShape>(7));
    {
        LogCapture log;
        obstacle.FitExtents();
        EXPECT_TRUE(log.Contains("Unknown NavMeshObstacle shape"));
    }
    obstacle.CheckConsistency();
    EXPECT_EQ(kObstacleShapeCapsule, obstacle.GetShape());
}

TEST_F(NavMeshObstacleTest, OlderStoredFormsAreConverted)
{
    NavMeshObstacle& one = Bare(Vector3f(0, 0, 0));
    StoredObstacleV1 v1;
    ReadVersionOne(v1, one);
    EXPECT_EQ(kObstacleShapeCapsule, one.GetShape());
    EXPECT_EQ(Vector3f(0.4f, 1.0f, 0.4f), one.GetExtents());
    EXPECT_EQ(1.0f, one.GetCenter().y);
    EXPECT_TRUE(one.GetCarving());
    EXPECT_FALSE(one.GetCarveOnlyStationary());

    struct Case
    {
        int shape;
        Vector3f extents;
        float centreY;
    };
    const Case cases[] = {{1, Vector3f(1, 2, 3), 0.0f}, {0, Vector3f(2, 2, 6), 2.0f}};
    for (const Case& c : cases)
    {
        NavMeshObstacle& two = Bare(Vector3f(0, 0, 0));
        StoredObstacleV2 v2;
        v2.m_Shape = c.shape;
        ReadVersionOne(v2, two);
        EXPECT_EQ(c.extents, two.GetExtents()) << c.shape;
        EXPECT_EQ(c.centreY, two.GetCenter().y) << c.shape;
        EXPECT_FALSE(two.GetCarveOnlyStationary());
    }
}

// A carving obstacle that carves only at rest: moved 0.2 in one frame it is
// moving (a new version); it comes to rest, a new version again, once it
// stayed within a tenth of the threshold for longer than the time to
// stationary. Small moves add up against the snapshot.
TEST_F(NavMeshObstacleTest, StationarityTimeline)
{
    NavMeshObstacle& obstacle = Added(Vector3f(0, 0, 0));
    obstacle.SetCarving(true);
    Transform& transform = TransformOf(obstacle.GetGameObject());
    Frame(0.2f);
    EXPECT_EQ(1, obstacle.GetVersion());
    struct Step
    {
        float x;
        bool moving;
        int version;
    };
    const Step timeline[] = {
        {0.2f, true, 2},     // moved beyond the threshold
        {0.2f, true, 2},     // still, 0.2 s
        {0.205f, true, 2},   // 0.005 off the snapshot: still, 0.4 s
        {0.225f, true, 2},   // 0.025 off: moving again, the clock restarts
        {0.225f, true, 2},   // 0.2 s
        {0.225f, true, 2},   // 0.4 s
        {0.225f, false, 3},  // 0.6 s: at rest
        {0.225f, false, 3},
        {0.3f, false, 3},    // 0.075 from the snapshot taken at 0.225: under the threshold
        {0.33f, true, 4},    // 0.105: moving
    };
    int frame = 0;
    for (const Step& step : timeline)
    {
        transform.SetPosition(Vector3f(step.x, 0, 0));
        Frame(0.2f);
        ++frame;
        EXPECT_EQ(step.moving, obstacle.IsMoving()) << "step " << frame;
        EXPECT_EQ(step.version, obstacle.GetVersion()) << "step " << frame;
    }
}

TEST_F(NavMeshObstacleTest, WithoutCarveOnlyStationaryEachPassOfTheThresholdIsAVersion)
{
    NavMeshObstacle& obstacle = Added(Vector3f(0, 0, 0));
    obstacle.SetCarveOnlyStationary(false);
    Transform& transform = TransformOf(obstacle.GetGameObject());
    Frame();
    const int first = obstacle.GetVersion();
    const int expected[] = {0, 0, 1, 1, 1, 2};
    for (int i = 0; i < 6; ++i)
    {
        transform.SetPosition(Vector3f(0.04f * (i + 1), 0, 0));
        Frame();
        EXPECT_EQ(first + expected[i], obstacle.GetVersion()) << "frame " << i;
        EXPECT_FALSE(obstacle.IsMoving());
    }

    // Rotation weighs by the world size: a x sqrt(3) x |E| against the
    // threshold, with E = (0.5, 0.5, 0.5) the fitted box's half size.
    const int before = obstacle.GetVersion();
    const float limit = 0.1f / (std::sqrt(3.0f) * Magnitude(Vector3f(0.5f, 0.5f, 0.5f)));
    transform.SetRotation(AxisAngleToQuaternion(Vector3f::yAxis, limit * 0.9f));
    Frame();
    EXPECT_EQ(before, obstacle.GetVersion());
    transform.SetRotation(AxisAngleToQuaternion(Vector3f::yAxis, limit * 1.1f));
    Frame();
    EXPECT_EQ(before + 1, obstacle.GetVersion());
    // Scale counts by the same size.
    transform.SetLocalScale(Vector3f(1.1f, 1, 1));
    Frame();
    EXPECT_EQ(before + 1, obstacle.GetVersion());
    transform.SetLocalScale(Vector3f(1.2f, 1, 1));
    Frame();
    EXPECT_EQ(before + 2, obstacle.GetVersion());
    // A NaN threshold counts as 0: any change is a version.
    obstacle.SetMoveThreshold(kNaN);
    transform.SetPosition(transform.GetPosition() + Vector3f(0.001f, 0, 0));
    Frame();
    EXPECT_EQ(before + 3, obstacle.GetVersion());
}

TEST_F(NavMeshObstacleTest, TheCrowdSeesShapeAxesAndTheVelocityMessage)
{
    ASSERT_NE(0, Load(Asset({NavBuild::WriteTileBlob(NavTest::FlatTile(0, 0))})));
    NavMeshObstacle& box = Added(Vector3f(2, 1, 3));
    box.SetExtents(Vector3f(1, 2, 0.5f));
    TransformOf(box.GetGameObject()).SetRotation(AxisAngleToQuaternion(Vector3f::yAxis, 3.14159265f * 0.5f));
    NavMeshObstacle& capsule = Added(Vector3f(6, 1, 6));
    capsule.SetShape(kObstacleShapeCapsule);
    Frame();
    dtCrowd* crowd = Manager().GetCrowdSystem();
    const dtCrowdObstacle* b = crowd->GetObstacle(Manager().GetObstacleEntry(box.m_ManagerHandle).crowdHandle);
    const dtCrowdObstacle* c = crowd->GetObstacle(Manager().GetObstacleEntry(capsule.m_ManagerHandle).crowdHandle);
    ASSERT_NE(nullptr, b);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(DT_CROWD_OBSTACLE_BOX, b->shape);
    EXPECT_EQ(DT_CROWD_OBSTACLE_CYLINDER, c->shape);
    EXPECT_EQ(2.0f, b->position[0]);
    // Turned a quarter about y: its x axis points along -z and its x half
    // size lies along z.
    EXPECT_NEAR(-1.0f, b->xAxis[2], 1e-6f);
    EXPECT_NEAR(0.5f, b->worldExtents[0], 1e-5f);
    EXPECT_NEAR(1.0f, b->worldExtents[2], 1e-5f);
    EXPECT_FLOAT_EQ(1.0f, c->worldExtents[1]);

    // The physics' velocity message reaches the crowd.
    Vector3f velocity(1, 0, 0);
    MessageData data;
    data.SetPointer(&velocity, kMessageParameterVelocity);
    box.GetGameObject().SendMessageAny(kDidVelocityChange, data);
    EXPECT_EQ(Vector3f(1, 0, 0), box.GetVelocity());
    Frame();
    EXPECT_EQ(1.0f, b->velocity[0]);

    // Carving and at rest: out of the crowd; moving again: back in.
    box.SetCarving(true);
    Frame();
    EXPECT_FALSE(Manager().GetObstacleEntry(box.m_ManagerHandle).crowdHandle.IsValid());
    TransformOf(box.GetGameObject()).SetPosition(Vector3f(4, 1, 3));
    Frame();
    EXPECT_TRUE(box.IsMoving());
    EXPECT_TRUE(Manager().GetObstacleEntry(box.m_ManagerHandle).crowdHandle.IsValid());

    // Leaving takes its crowd slot with it.
    crowd->UpdateActiveObstacleIDs();
    const int count = crowd->getActiveObstacleCount();
    box.SetEnabled(false);
    EXPECT_EQ(-1, box.m_ManagerHandle);
    crowd->UpdateActiveObstacleIDs();
    EXPECT_EQ(count - 1, crowd->getActiveObstacleCount());
}
}  // namespace NavObstacleTests

namespace NavObstacleTests
{
// An obstacle whose size or place is beyond what the crowd's arithmetic holds
// (squares of its coordinates overflow) is not avoided; agents near it keep
// finite poses, and it is avoided again once it is back in range. A velocity
// out of range is taken as none.
TEST_F(NavMeshObstacleTest, ObstaclesOutOfTheCrowdsRangeAreNotAvoided)
{
    ASSERT_NE(0, Load(Asset({NavBuild::WriteTileBlob(NavTest::FlatTile(0, 0))})));
    struct Case
    {
        const char* name;
        Vector3f extents;
        Vector3f centre;
    };
    const Case cases[] = {
        {"huge box", Vector3f(3.9e27f, 1e-5f, 1e-5f), Vector3f(0, 0, 0)},
        {"far centre", Vector3f(0.5f, 0.5f, 0.5f), Vector3f(2e19f, 0, 0)},
        {"infinite extent", Vector3f(std::numeric_limits<float>::infinity(), 1, 1), Vector3f(0, 0, 0)},
        {"NaN centre", Vector3f(0.5f, 0.5f, 0.5f), Vector3f(kNaN, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NavMeshAgent& agent = Get<NavMeshAgent>(Make("Agent", Vector3f(1, 0, 4), "NavMeshAgent", nullptr));
        NavMeshObstacle& obstacle = Added(Vector3f(5, 0.5f, 4));
        agent.SetRadius(1e-5f);
        ASSERT_TRUE(agent.SetDestination(Vector3f(7, 0, 4)));
        Frames(5);
        obstacle.SetExtents(c.extents);
        obstacle.SetCenter(c.centre);
        // Still moving, asked to stop at once.
        agent.Warp(Vector3f(3, 0, 4));
        agent.SetSpeed(0);
        agent.SetAcceleration(0);
        Frames(20);
        EXPECT_FALSE(Manager().GetObstacleEntry(obstacle.m_ManagerHandle).crowdHandle.IsValid());
        EXPECT_TRUE(IsFinite(TransformOf(agent.GetGameObject()).GetPosition()));
        EXPECT_TRUE(IsFinite(Vector3f(agent.GetInternalAgent()->position)));
        obstacle.SetExtents(Vector3f(0.5f, 0.5f, 0.5f));
        obstacle.SetCenter(Vector3f(0, 0, 0));
        Frame();
        const dtCrowdHandle handle = Manager().GetObstacleEntry(obstacle.m_ManagerHandle).crowdHandle;
        ASSERT_TRUE(handle.IsValid());
        Vector3f velocity(1e30f, 0, 0);
        MessageData data;
        data.SetPointer(&velocity, kMessageParameterVelocity);
        obstacle.GetGameObject().SendMessageAny(kDidVelocityChange, data);
        Frame();
        EXPECT_EQ(0.0f, Manager().GetCrowdSystem()->GetObstacle(handle)->velocity[0]);
        agent.SetEnabled(false);
        obstacle.SetEnabled(false);
    }
}
}  // namespace NavObstacleTests
