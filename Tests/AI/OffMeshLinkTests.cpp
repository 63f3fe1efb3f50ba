// The off-mesh link component on the running manager, over two tiles with a
// gap the link bridges: its defaults, the rules that make its connection
// again (area, automatic updates, explicit updates), activation and cost, the
// older stored form, and agents crossing it: occupied, the link data they
// report, switching the link off under them and staying on it when it is made
// again.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/AI/NavMeshAgent.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshPath.h"
#include "Runtime/AI/OffMeshLink.h"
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

namespace NavLinkTests
{
Transform& TransformOf(Vezod::GameObject& gameObject)
{
    return *static_cast<Transform*>(gameObject.QueryComponentTransform());
}

struct StoredLinkV2
{
    unsigned int m_NavMeshLayer = 5;
    bool m_BiDirectional = false;
    static const char* GetTypeString() { return "OffMeshLink"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_NavMeshLayer, "m_NavMeshLayer");
        transfer.Transfer(m_BiDirectional, "m_BiDirectional");
        transfer.Align();
    }
};

class OffMeshLinkTest : public NavTest::ComponentFixture
{
protected:
    // Tiles 0 to 8 and 16 to 24 in x; the link's ends 0.4 in from the facing edges.
    void SetUp() override
    {
        NavTest::ComponentFixture::SetUp();
        ASSERT_NE(0, Load(Asset({NavBuild::WriteTileBlob(NavTest::FlatTile(0, 0)), NavBuild::WriteTileBlob(NavTest::FlatTile(2, 0))})));
        start = &Make("Start", Vector3f(7.6f, 0, 4), nullptr);
        end = &Make("End", Vector3f(16.4f, 0, 4), nullptr);
        Vezod::GameObject& owner = Make("Link", Vector3f(12, 0, 4), "OffMeshLink", nullptr);
        link = &Get<OffMeshLink>(owner);
        // Added as a script adds it: enabled and registered.
        EXPECT_TRUE(link->GetEnabled());
        EXPECT_EQ(0, link->m_ManagerHandle);
        // The ends are given while the link is off; enabling asks for its connection.
        link->SetEnabled(false);
        link->SetStartTransform(&TransformOf(*start));
        link->SetEndTransform(&TransformOf(*end));
        link->SetEnabled(true);
    }
    NavMeshAgent& Agent(const Vector3f& position) { return Get<NavMeshAgent>(Make("Agent", position, "NavMeshAgent", nullptr)); }
    const dtOffMeshConnection* Connection() const { return Manager().GetInternalNavMesh()->getOffMeshConnection(link->GetConnectionRef()); }
    NavMeshManager& Manager() const { return GetNavMeshManager(); }

    Vezod::GameObject* start = nullptr;
    Vezod::GameObject* end = nullptr;
    OffMeshLink* link = nullptr;
};

TEST_F(OffMeshLinkTest, ANewLinkConnectsAtTheFirstUpdate)
{
    EXPECT_EQ(0u, link->GetArea());
    EXPECT_EQ(-1.0f, link->GetCostOverride());
    EXPECT_TRUE(link->GetBiDirectional());
    EXPECT_TRUE(link->GetActivated());
    EXPECT_FALSE(link->GetAutoUpdatePositions());
    EXPECT_EQ(0u, link->GetConnectionRef());
    EXPECT_TRUE(link->GetNeedsRebuild());
    Frame();
    ASSERT_NE(0u, link->GetConnectionRef());
    EXPECT_FALSE(link->GetNeedsRebuild());
    const dtOffMeshConnection* connection = Connection();
    ASSERT_NE(nullptr, connection);
    EXPECT_EQ(static_cast<unsigned int>(link->GetInstanceID()), connection->userId);
    EXPECT_EQ(1u, connection->flags);
    EXPECT_EQ(0, connection->linkType);
    EXPECT_EQ(0.5f, link->GetLinkRadius());
    EXPECT_EQ(Vector3f(16.4f, 0, 4), link->GetEndPosition());
    // A path crosses it.
    NavMeshPath path;
    EXPECT_GT(Manager().CalculatePolygonPath(&path, Vector3f(2, 0, 4), Vector3f(22, 0, 4), dtQueryFilter()), 0);
    EXPECT_EQ(kPathComplete, path.m_Status);
}

TEST_F(OffMeshLinkTest, AreaRulesForTheConnection)
{
    Frame();
    ASSERT_NE(0u, link->GetConnectionRef());
    // Not walkable: no connection until the area changes again.
    link->SetArea(1);
    EXPECT_EQ(0u, link->GetConnectionRef());
    Frames(3);
    EXPECT_EQ(0u, link->GetConnectionRef());
    link->SetArea(4);
    ASSERT_NE(0u, link->GetConnectionRef());
    EXPECT_EQ(1u << 4, Connection()->flags);
    // Beyond the 32 areas: refused with an error, no connection.
    LogCapture log;
    link->SetArea(40);
    EXPECT_EQ(0u, link->GetConnectionRef());
    EXPECT_EQ((std::vector<std::string>{"Area index out of bounds"}), log.Errors());
}

TEST_F(OffMeshLinkTest, AutomaticUpdatesRebuildOnlyBeyondTheRadius)
{
    link->SetAutoUpdatePositions(true);
    Frame();
    const dtPolyRef first = link->GetConnectionRef();
    ASSERT_NE(0u, first);
    // Within the radius (0.5): kept.
    TransformOf(*end).SetPosition(Vector3f(16.4f, 0, 4.3f));
    Frame();
    EXPECT_EQ(first, link->GetConnectionRef());
    // Beyond it: made again with the new end, under a new reference.
    TransformOf(*end).SetPosition(Vector3f(16.4f, 0, 5.2f));
    Frame();
    EXPECT_NE(first, link->GetConnectionRef());
    EXPECT_NE(0u, link->GetConnectionRef());
    EXPECT_EQ(Vector3f(16.4f, 0, 5.2f), link->GetEndPosition());
    // A new end transform asks for a rebuild when updates are automatic.
    link->SetEndTransform(&TransformOf(*start));
    EXPECT_TRUE(link->GetNeedsRebuild());
}

TEST_F(OffMeshLinkTest, WithoutAutomaticUpdatesOnlyAnExplicitUpdateRebuilds)
{
    Frame();
    const dtPolyRef first = link->GetConnectionRef();
    TransformOf(*end).SetPosition(Vector3f(18, 0, 6));
    Frames(3);
    EXPECT_EQ(first, link->GetConnectionRef());
    // Another end transform asks for nothing either.
    Vezod::GameObject& other = Make("Other", Vector3f(20, 0, 2), nullptr);
    link->SetEndTransform(&TransformOf(other));
    EXPECT_FALSE(link->GetNeedsRebuild());
    // Setting the same one again changes nothing.
    link->SetEndTransform(&TransformOf(other));
    Frames(2);
    EXPECT_EQ(first, link->GetConnectionRef());
    // Direction changes wait for the rebuild too.
    link->SetBiDirectional(false);
    EXPECT_NE(0, Connection()->direction);
    link->UpdatePositions();
    EXPECT_NE(first, link->GetConnectionRef());
    EXPECT_EQ(Vector3f(20, 0, 2), link->GetEndPosition());
    EXPECT_EQ(0, Connection()->direction);
    // Disabled: the connection goes, the registration with it.
    link->SetEnabled(false);
    EXPECT_EQ(0u, link->GetConnectionRef());
    EXPECT_EQ(-1, link->m_ManagerHandle);
}

TEST_F(OffMeshLinkTest, ActivationAndCostActOnTheExistingConnection)
{
    Frame();
    const dtPolyRef ref = link->GetConnectionRef();
    NavMeshPath path;
    link->SetActivated(false);
    EXPECT_EQ(ref, link->GetConnectionRef());
    EXPECT_EQ(0u, Connection()->flags);
    // Nothing crosses the gap now: the path ends at the near tile.
    EXPECT_GT(Manager().CalculatePolygonPath(&path, Vector3f(2, 0, 4), Vector3f(22, 0, 4), dtQueryFilter()), 0);
    EXPECT_EQ(kPathPartial, path.m_Status);
    link->SetActivated(true);
    EXPECT_EQ(1u, Connection()->flags);
    link->SetCostOverride(7.0f);
    EXPECT_EQ(7.0f, Connection()->costModifier);
    link->SetCostOverride(-3.0f);
    EXPECT_EQ(-1.0f, Connection()->costModifier);
    // A rebuilt connection keeps both.
    link->SetActivated(false);
    link->UpdatePositions();
    EXPECT_EQ(0u, Connection()->flags);
    EXPECT_EQ(-1.0f, Connection()->costModifier);
}

TEST_F(OffMeshLinkTest, StoredVersionTwoTakesTheAreaFromItsOldName)
{
    StoredLinkV2 stored;
    ReadVersionOne(stored, *link);
    EXPECT_EQ(5u, link->GetArea());
    EXPECT_FALSE(link->GetBiDirectional());
}

// An agent crossing the link: the link reports itself occupied, the agent its
// link data; the manager keeps the agent on the link when the link is made
// again under it; switching the link off through the agent acts on the
// component.
TEST_F(OffMeshLinkTest, AnAgentCrossesOccupiesAndStaysOnARebuiltLink)
{
    link->SetAutoUpdatePositions(true);
    Frame();
    NavMeshAgent& agent = Agent(Vector3f(3, 0, 4));
    ASSERT_TRUE(agent.IsOnNavMesh());
    // Switching on with nothing switched off changes nothing.
    agent.ActivateCurrentOffMeshLink(true);
    EXPECT_TRUE(link->GetActivated());
    ASSERT_TRUE(agent.SetDestination(Vector3f(21, 0, 4)));
    Frames(2);
    OffMeshLinkData next;
    ASSERT_TRUE(agent.GetNextOffMeshLinkData(&next));
    EXPECT_EQ(1, next.m_Valid);
    EXPECT_EQ(1, next.m_Activated);
    EXPECT_EQ(link->GetInstanceID(), next.m_InstanceID);
    EXPECT_EQ(0, next.m_LinkType);
    EXPECT_LT(next.m_StartPos.x, next.m_EndPos.x);

    int frame = 0;
    for (; frame < 300 && !agent.IsOnOffMeshLink(); ++frame)
        Frame();
    ASSERT_TRUE(agent.IsOnOffMeshLink());
    EXPECT_TRUE(link->GetOccupied());
    OffMeshLinkData current;
    ASSERT_TRUE(agent.GetCurrentOffMeshLinkData(&current));
    EXPECT_EQ(link->GetInstanceID(), current.m_InstanceID);
    EXPECT_EQ(std::isinf(agent.GetRemainingDistance()), true);
    // The far end moves beyond the radius while the agent crosses: the link is
    // made again, and the agent keeps crossing its new connection.
    // (8.8 m at twice the agent's speed takes more than a second.)
    TransformOf(*end).SetPosition(Vector3f(16.4f, 0, 4.8f));
    const dtPolyRef before = link->GetConnectionRef();
    Frame();
    EXPECT_NE(before, link->GetConnectionRef());
    ASSERT_TRUE(agent.IsOnOffMeshLink());
    EXPECT_EQ(link->GetConnectionRef(), agent.GetInternalAnimationPolyRef());

    // Off through the agent: the component is switched off, and on again.
    agent.ActivateCurrentOffMeshLink(false);
    EXPECT_FALSE(link->GetActivated());
    EXPECT_EQ(0u, Connection()->flags);
    agent.ActivateCurrentOffMeshLink(true);
    EXPECT_TRUE(link->GetActivated());
    EXPECT_EQ(1u, Connection()->flags);
    for (frame = 0; frame < 300 && agent.GetPosition().x < 20.0f; ++frame)
        Frame();
    EXPECT_GT(agent.GetPosition().x, 20.0f);
    EXPECT_FALSE(link->GetOccupied());
}

TEST_F(OffMeshLinkTest, WithoutAutomaticTraversalTheAgentWaitsUntilCompleted)
{
    Frame();
    NavMeshAgent& agent = Agent(Vector3f(3, 0, 4));
    agent.SetAutoTraverseOffMeshLink(false);
    ASSERT_TRUE(agent.SetDestination(Vector3f(21, 0, 4)));
    int frame = 0;
    for (; frame < 300 && !agent.IsOnOffMeshLink(); ++frame)
        Frame();
    ASSERT_TRUE(agent.IsOnOffMeshLink());
    const Vector3f waiting = agent.GetPosition();
    Frames(20);
    EXPECT_TRUE(agent.IsOnOffMeshLink());
    EXPECT_LT(Magnitude(agent.GetPosition() - waiting), 1e-3f);
    agent.CompleteOffMeshLink();
    EXPECT_FALSE(agent.IsOnOffMeshLink());
    EXPECT_GT(agent.GetGroundPosition().x, 16.0f);
    EXPECT_FALSE(link->GetOccupied());
}
}  // namespace NavLinkTests
