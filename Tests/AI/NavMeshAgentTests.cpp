// The navigation agent on the running manager: its defaults and clamps and
// what the crowd receives of them, its answers without a crowd agent, the
// heading it turns, path sampling, warping, the write-back of agents nested
// under agents, and walks on baked scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/AI/NavMeshAgent.h"
#include "Runtime/AI/NavMeshAreas.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshPath.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/AI/NavTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace Nav;

namespace NavAgentTests
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
const float kDegrees = 3.14159265f / 180.0f;

std::vector<uint8_t> FlatBlob(int x, int y, std::vector<uint8_t> areas = {})
{
    NavBuild::GridTileSpec spec;
    spec.tileX = x;
    spec.tileY = y;
    spec.height = [](float, float) { return 0.0f; };
    spec.areas = std::move(areas);
    return NavBuild::WriteTileBlob(NavBuild::MakeGridTile(spec));
}

std::string Placement(const char* operation)
{
    return "\"" + std::string(operation) + "\" can only be called on an active agent that has been placed on a NavMesh.";
}

Transform& TransformOf(Vezod::GameObject& gameObject)
{
    return *static_cast<Transform*>(gameObject.QueryComponentTransform());
}

float YawOf(const Transform& transform)
{
    const Quaternionf q = transform.GetRotation();
    return 2.0f * std::atan2(q.y, q.w);
}

// The yaw brought into (-pi, pi].
float Wrapped(float yaw)
{
    while (yaw > 3.14159265f)
        yaw -= 6.2831853f;
    while (yaw <= -3.14159265f)
        yaw += 6.2831853f;
    return yaw;
}

class NavMeshAgentTest : public NavTest::ComponentFixture
{
protected:
    // Four flat tiles, 0 to 16 in x and z.
    void LoadFloor() { ASSERT_NE(0, Load(Asset({FlatBlob(0, 0), FlatBlob(1, 0), FlatBlob(0, 1), FlatBlob(1, 1)}))); }
    NavMeshAgent& Agent(const Vector3f& position, const char* name = "Agent")
    {
        return Get<NavMeshAgent>(Make(name, position, "NavMeshAgent", nullptr));
    }
    const dtCrowdAgent& CrowdAgent(const NavMeshAgent& agent) { return *agent.GetInternalAgent(); }
};

TEST_F(NavMeshAgentTest, DefaultsAndClampsAsTheCrowdReceivesThem)
{
    LoadFloor();
    NavMeshAgent& agent = Agent(Vector3f(4, 0, 4));
    ASSERT_TRUE(agent.IsOnNavMesh());
    EXPECT_EQ(120.0f, agent.GetAngularSpeed());
    EXPECT_EQ(0.0f, agent.GetBaseOffset());
    EXPECT_TRUE(agent.GetUpdatePosition() && agent.GetUpdateRotation());
    const dtCrowdAgentParams& sent = CrowdAgent(agent).params;
    EXPECT_EQ(0.5f, sent.radius);
    EXPECT_EQ(2.0f, sent.height);
    EXPECT_EQ(8.0f, sent.maxAcceleration);
    EXPECT_EQ(3.5f, sent.maxSpeed);
    EXPECT_EQ(0.0f, sent.stoppingDistance);
    EXPECT_EQ(0xFFFFFFFFu, sent.walkableMask);
    EXPECT_EQ(49, sent.priority);
    EXPECT_EQ(1 | 2 | 4 | 8, sent.behaviourFlags);
    EXPECT_EQ(4, sent.obstacleAvoidanceType);

    // Each setter clamps and pushes; what the crowd then holds.
    struct Case
    {
        const char* what;
        void (*set)(NavMeshAgent&);
        float stored;
        float (*read)(const NavMeshAgent&);
        float sent;
        float (*readSent)(const dtCrowdAgentParams&);
    };
    const Case cases[] = {
        {"speed -1", [](NavMeshAgent& a) { a.SetSpeed(-1.0f); }, 0.0f, [](const NavMeshAgent& a) { return a.GetSpeed(); }, 0.0f,
         [](const dtCrowdAgentParams& p) { return p.maxSpeed; }},
        {"speed 1e20", [](NavMeshAgent& a) { a.SetSpeed(1e20f); }, 1e15f, [](const NavMeshAgent& a) { return a.GetSpeed(); }, 1e15f,
         [](const dtCrowdAgentParams& p) { return p.maxSpeed; }},
        {"priority 150", [](NavMeshAgent& a) { a.SetAvoidancePriority(150); }, 99.0f,
         [](const NavMeshAgent& a) { return float(a.GetAvoidancePriority()); }, 0.0f, [](const dtCrowdAgentParams& p) { return float(p.priority); }},
        {"priority -4", [](NavMeshAgent& a) { a.SetAvoidancePriority(-4); }, 0.0f,
         [](const NavMeshAgent& a) { return float(a.GetAvoidancePriority()); }, 99.0f, [](const dtCrowdAgentParams& p) { return float(p.priority); }},
        {"radius 0", [](NavMeshAgent& a) { a.SetRadius(0.0f); }, 0.00001f, [](const NavMeshAgent& a) { return a.GetRadius(); }, 0.00001f,
         [](const dtCrowdAgentParams& p) { return p.radius; }},
        {"height -2", [](NavMeshAgent& a) { a.SetHeight(-2.0f); }, 0.00001f, [](const NavMeshAgent& a) { return a.GetHeight(); }, 0.00001f,
         [](const dtCrowdAgentParams& p) { return p.height; }},
        {"acceleration -3", [](NavMeshAgent& a) { a.SetAcceleration(-3.0f); }, 0.0f, [](const NavMeshAgent& a) { return a.GetAcceleration(); },
         0.0f, [](const dtCrowdAgentParams& p) { return p.maxAcceleration; }},
        {"stopping -1", [](NavMeshAgent& a) { a.SetStoppingDistance(-1.0f); }, 0.0f,
         [](const NavMeshAgent& a) { return a.GetStoppingDistance(); }, 0.0f, [](const dtCrowdAgentParams& p) { return p.stoppingDistance; }},
        // The angular speed stays with the component.
        {"angular -1", [](NavMeshAgent& a) { a.SetAngularSpeed(-1.0f); }, 0.0f, [](const NavMeshAgent& a) { return a.GetAngularSpeed(); }, 3.5f,
         [](const dtCrowdAgentParams& p) { return p.maxSpeed; }},
        {"avoidance 0", [](NavMeshAgent& a) { a.SetObstacleAvoidanceType(0); }, 0.0f,
         [](const NavMeshAgent& a) { return float(a.GetObstacleAvoidanceType()); }, float(2 | 4 | 8),
         [](const dtCrowdAgentParams& p) { return float(p.behaviourFlags); }},
        {"no braking", [](NavMeshAgent& a) { a.SetAutoBraking(false); }, 0.0f, [](const NavMeshAgent& a) { return float(a.GetAutoBraking()); },
         float(1 | 2 | 8), [](const dtCrowdAgentParams& p) { return float(p.behaviourFlags); }},
        {"mask 5", [](NavMeshAgent& a) { a.SetAreaMask(5); }, 5.0f, [](const NavMeshAgent& a) { return float(a.GetAreaMask()); }, 5.0f,
         [](const dtCrowdAgentParams& p) { return float(p.walkableMask); }},
    };
    for (const Case& c : cases)
    {
        NavMeshAgent& fresh = Agent(Vector3f(8, 0, 8), c.what);
        c.set(fresh);
        EXPECT_EQ(c.stored, c.read(fresh)) << c.what;
        EXPECT_EQ(c.sent, c.readSent(CrowdAgent(fresh).params)) << c.what;
    }

    // An offset that is not finite would put the Transform at NaN: a script's
    // is refused, a loaded one becomes 0.
    agent.SetBaseOffset(0.5f);
    {
        LogCapture log;
        agent.SetBaseOffset(kNaN);
        EXPECT_EQ(1u, log.Errors().size());
    }
    EXPECT_EQ(0.5f, agent.GetBaseOffset());
    EXPECT_TRUE(IsFinite(TransformOf(agent.GetGameObject()).GetPosition()));

    // A scale of (2, 3, 0.5): the radius takes the larger horizontal scale.
    Vezod::GameObject& scaled = Make("Scaled", Vector3f(12, 0, 12), nullptr);
    TransformOf(scaled).SetLocalScale(Vector3f(2, 3, 0.5f));
    std::string error;
    NavMeshAgent& big = *static_cast<NavMeshAgent*>(AddComponent(scaled, "NavMeshAgent", &error));
    ASSERT_TRUE(big.IsOnNavMesh());
    EXPECT_EQ(1.0f, CrowdAgent(big).params.radius);
    EXPECT_EQ(6.0f, CrowdAgent(big).params.height);
    EXPECT_EQ(1.0f, big.CalculateScaledRadius());
    // A scale change reaches the crowd through the transform's message.
    TransformOf(scaled).SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_EQ(0.5f, CrowdAgent(big).params.radius);
}

// What a script hands the agent that the crowd cannot use is refused where it
// enters, with an error, and nothing changes: values that are not finite
// numbers, destinations and positions that are not finite points. A radius
// past the bound is brought down to it, in the component and as the scale
// carries it into the crowd. Two agents walking side by side, one of them
// given all of these, stay finite, and so does the one beside it.
TEST_F(NavMeshAgentTest, ValuesTheCrowdCannotUseAreRefusedWhereTheyEnter)
{
    LoadFloor();
    NavMeshAgent& agent = Agent(Vector3f(4, 0, 4));
    NavMeshAgent& neighbour = Agent(Vector3f(4, 0, 5), "Neighbour");
    ASSERT_TRUE(agent.IsOnNavMesh() && neighbour.IsOnNavMesh());
    ASSERT_TRUE(agent.SetDestination(Vector3f(12, 0, 4)));
    ASSERT_TRUE(neighbour.SetDestination(Vector3f(12, 0, 5)));
    Frames(5);

    struct Setting
    {
        const char* name;
        void (*set)(NavMeshAgent&, float);
        float (*get)(const NavMeshAgent&);
    };
    const Setting settings[] = {
        {"radius", [](NavMeshAgent& a, float v) { a.SetRadius(v); }, [](const NavMeshAgent& a) { return a.GetRadius(); }},
        {"height", [](NavMeshAgent& a, float v) { a.SetHeight(v); }, [](const NavMeshAgent& a) { return a.GetHeight(); }},
        {"speed", [](NavMeshAgent& a, float v) { a.SetSpeed(v); }, [](const NavMeshAgent& a) { return a.GetSpeed(); }},
        {"angularSpeed", [](NavMeshAgent& a, float v) { a.SetAngularSpeed(v); }, [](const NavMeshAgent& a) { return a.GetAngularSpeed(); }},
        {"acceleration", [](NavMeshAgent& a, float v) { a.SetAcceleration(v); }, [](const NavMeshAgent& a) { return a.GetAcceleration(); }},
        {"stoppingDistance", [](NavMeshAgent& a, float v) { a.SetStoppingDistance(v); },
         [](const NavMeshAgent& a) { return a.GetStoppingDistance(); }},
        {"baseOffset", [](NavMeshAgent& a, float v) { a.SetBaseOffset(v); }, [](const NavMeshAgent& a) { return a.GetBaseOffset(); }},
    };
    LogCapture log;
    for (const Setting& setting : settings)
        for (const float bad : {kNaN, kInf, -kInf})
        {
            log.Clear();
            const float before = setting.get(agent);
            setting.set(agent, bad);
            EXPECT_EQ(before, setting.get(agent)) << setting.name << " " << bad;
            ASSERT_EQ(1u, log.Errors().size()) << setting.name << " " << bad;
            EXPECT_NE(std::string::npos, log.Errors()[0].find("NavMeshAgent." + std::string(setting.name) + " must be a finite number"));
        }
    EXPECT_EQ(0.5f, CrowdAgent(agent).params.radius);
    EXPECT_EQ(3.5f, CrowdAgent(agent).params.maxSpeed);

    const Vector3f destination = agent.GetDestination();
    const Vector3f transformBefore = TransformOf(agent.GetGameObject()).GetPosition();
    struct Point
    {
        const char* name;
        bool (*call)(NavMeshAgent&, const Vector3f&);
    };
    const Point points[] = {
        {"destination", [](NavMeshAgent& a, const Vector3f& p) { return a.SetDestination(p); }},
        {"Warp position", [](NavMeshAgent& a, const Vector3f& p) { return a.Warp(p); }},
        {"Move offset", [](NavMeshAgent& a, const Vector3f& p) { return a.Move(p), false; }},
        {"nextPosition", [](NavMeshAgent& a, const Vector3f& p) { return a.SetPosition(p), false; }},
        {"velocity", [](NavMeshAgent& a, const Vector3f& p) { return a.SetVelocity(p), false; }},
    };
    for (const Point& point : points)
        for (const Vector3f& bad : {Vector3f(kNaN, 0, 4), Vector3f(8, kInf, 4), Vector3f(8, 0, -kInf)})
        {
            log.Clear();
            EXPECT_FALSE(point.call(agent, bad)) << point.name;
            ASSERT_EQ(1u, log.Errors().size()) << point.name;
            EXPECT_NE(std::string::npos, log.Errors()[0].find("NavMeshAgent." + std::string(point.name) + " must be a finite point"));
            EXPECT_TRUE(agent.IsOnNavMesh()) << point.name;
            EXPECT_EQ(destination, agent.GetDestination()) << point.name;
            EXPECT_EQ(transformBefore, TransformOf(agent.GetGameObject()).GetPosition()) << point.name;
            EXPECT_TRUE(IsFinite(Vector3f(CrowdAgent(agent).velocity))) << point.name;
        }

    // A radius whose square overflows, in the component and through a scale.
    log.Clear();
    agent.SetRadius(1e20f);
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(1e9f, agent.GetRadius());
    EXPECT_FLOAT_EQ(1e9f, CrowdAgent(agent).params.radius);
    EXPECT_LE(CrowdAgent(agent).params.radius, 1e9f);
    neighbour.SetRadius(2.0f);
    TransformOf(neighbour.GetGameObject()).SetLocalScale(Vector3f(1e19f, 1, 1e19f));
    EXPECT_EQ(1e9f, CrowdAgent(neighbour).params.radius);
    // With speed 0, a destination, and the crowd's avoidance between them.
    agent.SetSpeed(0.0f);
    ASSERT_TRUE(agent.SetDestination(Vector3f(12, 0, 12)));
    for (int frame = 0; frame < 30; ++frame)
    {
        Frame();
        for (NavMeshAgent* each : {&agent, &neighbour})
        {
            ASSERT_TRUE(IsFinite(Vector3f(CrowdAgent(*each).position))) << "frame " << frame;
            ASSERT_TRUE(IsFinite(Vector3f(CrowdAgent(*each).velocity))) << "frame " << frame;
            ASSERT_TRUE(IsFinite(TransformOf(each->GetGameObject()).GetPosition())) << "frame " << frame;
        }
    }
}

TEST_F(NavMeshAgentTest, WithoutACrowdAgentItAnswersWithFixedValuesAndErrors)
{
    // No mesh yet: the agent is registered but not in the crowd.
    LogCapture log;
    NavMeshAgent& agent = Agent(Vector3f(3, 1, 2));
    EXPECT_TRUE(log.Contains("Failed to create agent because there is no valid NavMesh"));
    log.Clear();
    EXPECT_FALSE(agent.IsOnNavMesh());
    EXPECT_NE(-1, agent.m_ManagerHandle);

    EXPECT_EQ(Vector3f::infinityVec, agent.GetDestination());
    EXPECT_EQ(Vector3f::zero, agent.GetVelocity());
    EXPECT_EQ(Vector3f::zero, agent.GetDesiredVelocity());
    EXPECT_EQ(Vector3f(3, 1, 2), agent.GetPosition());
    EXPECT_EQ(Vector3f(3, 1, 2), agent.GetSteeringTarget());
    EXPECT_EQ(Vector3f(3, 1, 2), agent.GetEndPositionOfCurrentPath());
    EXPECT_EQ(kPathInvalid, agent.GetPathStatus());
    EXPECT_FALSE(agent.PathPending() || agent.HasPath() || agent.IsPathStale() || agent.IsOnOffMeshLink());
    NavMeshPath path;
    path.ReservePolygons(3);
    path.SetPolygonCount(3);
    path.m_Status = kPathComplete;
    agent.CopyPath(&path);
    EXPECT_EQ(0, path.GetPolygonCount());
    EXPECT_EQ(kPathInvalid, path.m_Status);
    Transform* out = nullptr;
    EXPECT_EQ(0, agent.UpdateTransformGetMessageMask(0.02f, &out));
    EXPECT_EQ(nullptr, out);

    // The operations that need the crowd agent log their placement error.
    NavMeshHit hit;
    hit.hit = 7;
    struct Case
    {
        const char* operation;
        bool (*call)(NavMeshAgent&, NavMeshHit&);
    };
    const Case cases[] = {
        {"SetDestination", [](NavMeshAgent& a, NavMeshHit&) { return a.SetDestination(Vector3f(1, 0, 1)); }},
        {"SetPath",
         [](NavMeshAgent& a, NavMeshHit&) {
             NavMeshPath p;
             return a.SetPath(&p);
         }},
        {"ResetPath", [](NavMeshAgent& a, NavMeshHit&) { return a.ResetPath(), false; }},
        {"CalculatePolygonPath",
         [](NavMeshAgent& a, NavMeshHit&) {
             NavMeshPath p;
             return a.CalculatePolygonPath(Vector3f(1, 0, 1), &p) != 0;
         }},
        {"Raycast", [](NavMeshAgent& a, NavMeshHit& h) { return a.Raycast(Vector3f(1, 0, 1), &h); }},
        {"DistanceToEdge", [](NavMeshAgent& a, NavMeshHit& h) { return a.DistanceToEdge(&h); }},
        {"SamplePathPosition", [](NavMeshAgent& a, NavMeshHit& h) { return a.SamplePathPosition(-1, 5.0f, &h); }},
        {"Move", [](NavMeshAgent& a, NavMeshHit&) { return a.Move(Vector3f(1, 0, 0)), false; }},
        {"Stop", [](NavMeshAgent& a, NavMeshHit&) { return a.Stop(), false; }},
        {"Resume", [](NavMeshAgent& a, NavMeshHit&) { return a.Resume(), false; }},
        {"CompleteOffMeshLink", [](NavMeshAgent& a, NavMeshHit&) { return a.CompleteOffMeshLink(), false; }},
        {"SetAreaCost", [](NavMeshAgent& a, NavMeshHit&) { return a.SetAreaCost(3, 2.0f), false; }},
        {"GetAreaCost", [](NavMeshAgent& a, NavMeshHit&) { return a.GetAreaCost(3) != 0.0f; }},
        {"GetRemainingDistance", [](NavMeshAgent& a, NavMeshHit&) { return a.GetRemainingDistance() != kInf; }},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        EXPECT_FALSE(c.call(agent, hit)) << c.operation;
        EXPECT_EQ(std::vector<std::string>{Placement(c.operation)}, log.Errors());
    }
    // The raycast leaves the hit alone.
    EXPECT_EQ(7, hit.hit);

    // Loading the mesh places it.
    LoadFloor();
    EXPECT_TRUE(agent.IsOnNavMesh());
    EXPECT_EQ(Vector3f(3, 0, 2), Vector3f(CrowdAgent(agent).position));
}

TEST_F(NavMeshAgentTest, QueriesOfAPlacedAgentAndItsAreaCosts)
{
    LoadFloor();
    NavMeshAreas* areas = static_cast<NavMeshAreas*>(Object::Produce(kNavMeshAreasClassID, 0, kMemBaseObject, kCreateObjectDefault));
    areas->Reset();
    SetManagerPtrInContext(ManagerContext::kNavMeshAreas, areas);
    NavMeshAgent& agent = Agent(Vector3f(2, 0, 2));
    ASSERT_TRUE(agent.IsOnNavMesh());

    // A target that is not finite: 0, and nothing logged.
    {
        LogCapture log;
        NavMeshPath path;
        EXPECT_EQ(0, agent.CalculatePolygonPath(Vector3f(kNaN, 0, 3), &path));
        EXPECT_EQ(0, agent.CalculatePolygonPath(Vector3f(3, kInf, 3), &path));
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_GT(agent.CalculatePolygonPath(Vector3f(14, 0, 14), &path), 0);
        EXPECT_EQ(kPathComplete, path.m_Status);
    }

    // Areas beyond 31 are refused; a global cost overwrites the agent's own.
    {
        LogCapture log;
        agent.SetAreaCost(32, 4.0f);
        EXPECT_EQ(0.0f, agent.GetAreaCost(40));
        EXPECT_EQ((std::vector<std::string>{"Area index out of bounds", "Area index out of bounds"}), log.Errors());
    }
    agent.SetAreaCost(3, 5.0f);
    EXPECT_EQ(5.0f, agent.GetAreaCost(3));
    areas->SetAreaCost(3, 2.0f);
    EXPECT_EQ(2.0f, agent.GetAreaCost(3));
    // A new crowd agent starts with the global costs.
    NavMeshAgent& later = Agent(Vector3f(4, 0, 2), "Later");
    EXPECT_EQ(2.0f, later.GetAreaCost(3));

    SetManagerPtrInContext(ManagerContext::kNavMeshAreas, nullptr);
    DestroySingleObject(areas);
}

TEST_F(NavMeshAgentTest, TheHeadingTurnsTheShortWayLimitedPerFrame)
{
    LoadFloor();
    NavMeshAgent& agent = Agent(Vector3f(8, 0, 8));
    ASSERT_TRUE(agent.IsOnNavMesh());
    Transform& transform = TransformOf(agent.GetGameObject());
    // Motion towards +170 degrees (atan2(x, z)) at speed 1, the agent facing -170.
    const Vector3f towards(std::sin(170.0f * kDegrees), 0.0f, std::cos(170.0f * kDegrees));
    struct Case
    {
        const char* what;
        float angularSpeed;
        float dt;
        float speed;
        float turnDegrees;
    };
    // The turn: min(min(angular speed in radians, (speed + 1) x 20 degrees) x dt, 20 degrees).
    const Case cases[] = {
        {"by the angular speed", 30.0f, 0.1f, 1.0f, -3.0f},
        {"by (speed + 1) x the angle", 1e4f, 0.1f, 1.0f, -4.0f},
        {"all the way", 1e4f, 1.0f, 1.0f, -20.0f},
        {"never with angular speed 0", 0.0f, 1.0f, 1.0f, 0.0f},
        {"not when barely moving", 1e4f, 1.0f, 0.03f, 0.0f},
    };
    for (const Case& c : cases)
    {
        transform.SetRotation(AxisAngleToQuaternion(Vector3f::yAxis, -170.0f * kDegrees));
        agent.SetAngularSpeed(c.angularSpeed);
        agent.SetVelocity(towards * c.speed);
        Transform* out = nullptr;
        EXPECT_EQ(Transform::kChangePosition | Transform::kChangeRotation, agent.UpdateTransformGetMessageMask(c.dt, &out)) << c.what;
        EXPECT_EQ(&transform, out);
        EXPECT_NEAR(Wrapped((-170.0f + c.turnDegrees) * kDegrees), Wrapped(YawOf(transform)), 1e-4f) << c.what;
        // The next frame turns from the heading the agent keeps, not the
        // transform: a rotation written by others is heard only through the
        // transform's message, which switching rotation updates off and on
        // stands in for here.
        agent.SetUpdateRotation(false);
        agent.SetUpdateRotation(true);
        EXPECT_EQ(kInf, agent.GetYaw());
    }
    // Without rotation updates only the position is written.
    agent.SetUpdateRotation(false);
    Transform* out = nullptr;
    EXPECT_EQ(Transform::kChangePosition, agent.UpdateTransformGetMessageMask(0.02f, &out));
}

TEST_F(NavMeshAgentTest, SamplePathPositionAlongTheCorners)
{
    // Area 3 covers the cells of the fourth column of the first tile (x 6 to 8).
    std::vector<uint8_t> areas(16, 0);
    for (int j = 0; j < 4; ++j)
        areas[3 + 4 * j] = 3;
    ASSERT_NE(0, Load(Asset({FlatBlob(0, 0, areas), FlatBlob(1, 0)})));
    NavMeshAgent& agent = Agent(Vector3f(1, 0, 3));
    ASSERT_TRUE(agent.IsOnNavMesh());
    NavMeshHit hit;
    // No corners yet: false at the agent's position.
    EXPECT_FALSE(agent.SamplePathPosition(-1, 5.0f, &hit));
    EXPECT_EQ(Vector3f(1, 0, 3), hit.position);
    ASSERT_TRUE(agent.SetDestination(Vector3f(14, 0, 3)));
    Frame();
    ASSERT_GT(CrowdAgent(agent).cornerCount, 0);
    const Vector3f at(CrowdAgent(agent).position);

    EXPECT_FALSE(agent.SamplePathPosition(-1, 0.0f, &hit));
    EXPECT_EQ(at, hit.position);
    EXPECT_EQ(0.0f, hit.distance);
    EXPECT_EQ(1, hit.mask);
    EXPECT_EQ(0, hit.hit);
    // A mask without the agent's own area: at once, at the corridor position.
    EXPECT_TRUE(agent.SamplePathPosition(~1, 5.0f, &hit));
    EXPECT_EQ(Vector3f(CrowdAgent(agent).corridor.getPos()), hit.position);
    EXPECT_EQ(1, hit.hit);
    // Short of the excluded column: the whole distance, no hit.
    EXPECT_FALSE(agent.SamplePathPosition(~(1 << 3), 2.0f, &hit));
    EXPECT_EQ(2.0f, hit.distance);
    // Into it: stopped at its edge (x 6).
    EXPECT_TRUE(agent.SamplePathPosition(~(1 << 3), 10.0f, &hit));
    EXPECT_NEAR(6.0f, hit.position.x, 1e-4f);
    EXPECT_NEAR(6.0f - CrowdAgent(agent).corridor.getPos()[0], hit.distance, 1e-3f);
    // All areas: the path runs on.
    EXPECT_FALSE(agent.SamplePathPosition(-1, 10.0f, &hit));
    EXPECT_EQ(10.0f, hit.distance);
}

TEST_F(NavMeshAgentTest, WarpFarFromTheMeshLeavesTheAgentOutOfTheCrowd)
{
    LoadFloor();
    NavMeshAgent& agent = Agent(Vector3f(2, 0, 2));
    ASSERT_TRUE(agent.SetDestination(Vector3f(12, 0, 12)));
    {
        LogCapture log;
        EXPECT_FALSE(agent.Warp(Vector3f(100, 0, 100)));
        EXPECT_TRUE(log.Contains("Failed to create agent because it is not close enough to the NavMesh"));
    }
    EXPECT_FALSE(agent.IsOnNavMesh());
    EXPECT_EQ(Vector3f(100, 0, 100), TransformOf(agent.GetGameObject()).GetPosition());
    EXPECT_EQ(Vector3f::infinityVec, agent.GetDestination());
    EXPECT_EQ(kPathInvalid, agent.GetPathStatus());
    {
        LogCapture log;
        EXPECT_FALSE(agent.Warp(Vector3f(kNaN, 0, 0)));
        EXPECT_EQ(1u, log.Errors().size());
    }
    // Back onto the mesh, with nothing of the old crowd agent.
    EXPECT_TRUE(agent.Warp(Vector3f(5, 0.3f, 6)));
    EXPECT_EQ(Vector3f(5, 0, 6), Vector3f(CrowdAgent(agent).position));
    EXPECT_FALSE(agent.HasPath());
}

TEST_F(NavMeshAgentTest, AWalkWritesPoseAndFollowsOthersMovingTheTransform)
{
    const NavBuild::BakeSettings settings;
    const NavBuild::BakeResult bake = NavBuild::BakeTiles(NavBuild::RampsAndBoxesScene(), settings);
    ASSERT_TRUE(bake.error.empty()) << bake.error;
    ASSERT_NE(0, Load(Baked(bake, settings)));
    NavMeshAgent& agent = Agent(Vector3f(12, 1, 2));
    ASSERT_TRUE(agent.IsOnNavMesh());
    agent.SetBaseOffset(1.0f);
    Transform& transform = TransformOf(agent.GetGameObject());
    EXPECT_NEAR(1.0f, transform.GetPosition().y - CrowdAgent(agent).position[1], 1e-5f);
    ASSERT_TRUE(agent.SetDestination(Vector3f(12, 0, 22)));
    EXPECT_TRUE(agent.PathPending());
    int frames = 0;
    while (frames < 400 && (frames < 5 || agent.PathPending() || agent.GetRemainingDistance() > 0.05f))
    {
        Frame();
        ++frames;
        // The transform's origin stands the base offset above the simulated position.
        const Vector3f ground = transform.TransformPoint(Vector3f(0, -1.0f, 0));
        EXPECT_LT(Magnitude(ground - Vector3f(CrowdAgent(agent).position)), 1e-4f) << "frame " << frames;
    }
    EXPECT_LT(frames, 400);
    EXPECT_EQ(kPathComplete, agent.GetPathStatus());
    const Vector3f end = agent.GetPosition();
    EXPECT_LT(std::hypot(end.x - 12.0f, end.z - 22.0f), 0.2f);

    // Moved by others: the crowd agent follows, and the frame's write-back
    // starts from there.
    agent.ResetPath();
    transform.SetPosition(Vector3f(14, 1, 20));
    EXPECT_EQ(14.0f, CrowdAgent(agent).position[0]);
    Frame();
    EXPECT_NEAR(14.0f, transform.GetPosition().x, 0.05f);
    EXPECT_EQ(CrowdAgent(agent).position[0], transform.GetPosition().x);

    // Stopped, it slows to rest and keeps its path.
    ASSERT_TRUE(agent.SetDestination(Vector3f(12, 0, 2)));
    Frames(30);
    agent.Stop();
    Frames(60);
    EXPECT_LT(Magnitude(agent.GetVelocity()), 0.01f);
    EXPECT_TRUE(agent.HasPath());
    agent.Resume();
    Frames(10);
    EXPECT_GT(Magnitude(agent.GetVelocity()), 0.5f);
}

// The manager's registries stay dense: a freed slot takes the last agent,
// which learns its new index. Loading data places every registered agent,
// cleaning up takes them out of the crowd; an obstacle beside an agent on the
// same game object is warned of and registered all the same.
TEST_F(NavMeshAgentTest, RegistriesStayDenseAndWarnOnAgentBesideObstacle)
{
    NavMeshAgent* agents[3] = {&Agent(Vector3f(2, 0, 2), "A"), &Agent(Vector3f(4, 0, 2), "B"), &Agent(Vector3f(6, 0, 2), "C")};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(i, agents[i]->m_ManagerHandle);
    agents[1]->SetEnabled(false);
    EXPECT_EQ(-1, agents[1]->m_ManagerHandle);
    EXPECT_EQ(1, agents[2]->m_ManagerHandle);
    EXPECT_EQ(2, Manager().GetAgentCount());
    agents[2]->SetEnabled(false);
    EXPECT_EQ(0, agents[0]->m_ManagerHandle);
    EXPECT_EQ(1, Manager().GetAgentCount());

    // Registered agents are placed when data is loaded, and leave the crowd
    // when it is cleaned up.
    EXPECT_FALSE(agents[0]->IsOnNavMesh());
    LoadFloor();
    EXPECT_TRUE(agents[0]->IsOnNavMesh());
    EXPECT_FALSE(agents[1]->IsOnNavMesh());
    Manager().Cleanup();
    EXPECT_FALSE(agents[0]->IsOnNavMesh());
    EXPECT_EQ(0, agents[0]->m_ManagerHandle);

    LogCapture log;
    Vezod::GameObject& apart = Make("Apart", Vector3f(9, 0, 9), "NavMeshObstacle", nullptr);
    EXPECT_TRUE(log.Entries().empty());
    std::string error;
    Vezod::Component* together = AddComponent(agents[0]->GetGameObject(), "NavMeshObstacle", &error);
    ASSERT_NE(nullptr, together) << error;
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ(LogType_Warning, log.Entries()[0].type);
    EXPECT_EQ("NavMeshAgent and NavMeshObstacle components are active at the same time. This can lead to errorneous behavior.",
              log.Entries()[0].message);
    EXPECT_EQ(2, Manager().GetObstacleCount());
    (void)apart;
}

TEST(NavMeshAgentJobs, GroupsOfNestedAgentsStayInOneJob)
{
    struct Case
    {
        int agents;
        std::vector<int> groupStarts;
        std::vector<int> shares;
    };
    const Case cases[] = {
        // One agent a group: the plain shares.
        {25, {}, {8, 8, 9}},
        // A group across the planned end moves it to the group's end.
        {25, {0, 5, 12, 20}, {12, 8, 5}},
        // One group holds everything.
        {40, {0}, {40}},
        // Groups ending on the planned ends keep them.
        {20, {0, 10}, {10, 10}},
    };
    for (const Case& c : cases)
    {
        std::vector<int> starts = c.groupStarts;
        if (starts.empty())
            for (int i = 0; i < c.agents; ++i)
                starts.push_back(i);
        int counts[NavMeshManager::kMaxTransformJobs];
        const int jobs = NavMeshManager::SplitTransformJobsByGroups(c.agents, starts.data(), static_cast<int>(starts.size()), counts);
        EXPECT_EQ(c.shares, std::vector<int>(counts, counts + jobs)) << c.agents << " agents";
    }
}

// Agents under agents: each child's job runs after its parent's write in the
// same job, so the child ends where its crowd agent is even when it was
// registered first. Thirty pairs make several jobs (run under the thread
// sanitizer as well, which sees a read of another job's transform).
TEST_F(NavMeshAgentTest, AgentsUnderAgentsWriteAfterTheirAncestorInOneJob)
{
    const NavBuild::BakeSettings settings;
    const NavBuild::BakeResult bake = NavBuild::BakeTiles(NavBuild::FlatFloorScene(), settings);
    ASSERT_TRUE(bake.error.empty()) << bake.error;
    ASSERT_NE(0, Load(Baked(bake, settings)));
    std::vector<NavMeshAgent*> parents, children;
    for (int i = 0; i < 30; ++i)
    {
        const float x = 4.0f + 1.8f * i;
        // The child is made (and registered) first, then put under its parent.
        Vezod::GameObject& child = Make("Child", Vector3f(x, 0, 10), "NavMeshAgent", nullptr);
        Vezod::GameObject& parent = Make("Parent", Vector3f(x, 0, 4), "NavMeshAgent", nullptr);
        TransformOf(child).SetParent(&TransformOf(parent));
        parents.push_back(&Get<NavMeshAgent>(parent));
        children.push_back(&Get<NavMeshAgent>(child));
        ASSERT_TRUE(parents.back()->SetDestination(Vector3f(x, 0, 30)));
        ASSERT_TRUE(children.back()->SetDestination(Vector3f(x, 0, 50)));
    }
    Frames(40);
    for (int i = 0; i < 30; ++i)
    {
        const Vector3f childAt = TransformOf(children[i]->GetGameObject()).GetPosition();
        const Vector3f parentAt = TransformOf(parents[i]->GetGameObject()).GetPosition();
        EXPECT_LT(Magnitude(childAt - Vector3f(CrowdAgent(*children[i]).position)), 1e-4f) << i;
        EXPECT_LT(Magnitude(parentAt - Vector3f(CrowdAgent(*parents[i]).position)), 1e-4f) << i;
        EXPECT_GT(parentAt.z, 5.0f) << i;
        EXPECT_GT(childAt.z, 11.0f) << i;
    }
}
}  // namespace NavAgentTests
