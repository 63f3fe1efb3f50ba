// The navigation module's internal calls: the five tables registered by the
// module's callback in order, the static queries and paths through scripts on
// a floor with a wall, the area calls under their two names, the path object's
// life and the null paths judged before the agent, the members that are more
// than stored values, the link lookup and link ends, and the triangulation.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/AI/NavMeshAgent.h"
#include "Runtime/AI/NavMeshAreas.h"
#include "Runtime/AI/NavMeshData.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshObstacle.h"
#include "Runtime/AI/OffMeshLink.h"
#include "Runtime/AI/Generated/ExportNavMeshAgentBindings.h"
#include "Runtime/AI/Generated/ExportNavMeshBindings.h"
#include "Runtime/AI/Generated/ExportNavMeshObstacleBindings.h"
#include "Runtime/AI/Generated/ExportNavMeshPathBindings.h"
#include "Runtime/AI/Generated/ExportOffMeshLinkBindings.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tools/NavMeshBake/NavMeshTileBuilder.h"

class NavigationBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        StartBindingsRuntime();
        ASSERT_NE(nullptr, GetNavMeshManagerPtr());
        if (GetNavMeshAreas() == nullptr)
        {
            NavMeshAreas* areas = static_cast<NavMeshAreas*>(Object::Produce(kNavMeshAreasClassID, 0, kMemBaseObject, kCreateObjectDefault));
            areas->Reset();
            SetManagerPtrInContext(ManagerContext::kNavMeshAreas, areas);
        }
    }

    // Two 8 m tiles of 2 m cells along x; in the first a wall of three cells
    // at x 4..6 from z 2 to the tile's far side.
    void SetUp() override
    {
        m_Floor = static_cast<NavMeshData*>(Object::Produce(kNavMeshDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
        NavMeshData::Fields& fields = m_Floor->GetFieldsForWriting();
        fields.m_NavMeshParams = NavMeshParams{8.0f, 2.0f, 0.5f, 0.4f, 0.2f};
        for (int x = 0; x < 2; ++x)
        {
            NavBuild::GridTileSpec spec;
            spec.tileX = x;
            spec.cells = 4;
            spec.height = [](float, float) { return 0.0f; };
            if (x == 0)
            {
                spec.holes.assign(16, false);
                spec.holes[2 + 1 * 4] = spec.holes[2 + 2 * 4] = spec.holes[2 + 3 * 4] = true;
            }
            const std::vector<uint8_t> blob = NavBuild::WriteTileBlob(NavBuild::MakeGridTile(spec));
            fields.m_NavMeshTiles.emplace_back();
            fields.m_NavMeshTiles.back().m_MeshData.assign(blob.begin(), blob.end());
        }
        ASSERT_NE(0, GetNavMeshManager().LoadData(m_Floor));
    }

    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
        }
        GetNavMeshManager().Cleanup();
        DestroySingleObject(m_Floor);
    }

    Vezod::GameObject& MakeObject(const char* name, const Vector3f& position, std::initializer_list<const char*> components)
    {
        Vezod::GameObject& object = NewGameObject(name);
        m_Objects.push_back(object.GetInstanceID());
        static_cast<Transform*>(object.QueryComponentTransform())->SetPosition(position);
        for (const char* component : components)
        {
            std::string error;
            EXPECT_NE(nullptr, AddComponent(object, component, &error)) << error;
        }
        return object;
    }

    template<class T>
    static T& Get(Vezod::GameObject& object)
    {
        return *static_cast<T*>(object.QueryComponentImplementation(T::GetClassIDStatic()));
    }

    static MonoObject* WrapperOf(Object& object) { return Scripting::ScriptingWrapperFor(&object); }

    NavMeshData* m_Floor = nullptr;
    std::vector<int> m_Objects;
};

TEST_F(NavigationBindings, TheFiveTablesAreRegisteredInOrder)
{
    const std::vector<std::pair<std::string, int>> expected = {{"ExportNavMeshBindings", 18},
                                                               {"ExportNavMeshPathBindings", 6},
                                                               {"ExportNavMeshAgentBindings", 68},
                                                               {"ExportNavMeshObstacleBindings", 21},
                                                               {"ExportOffMeshLinkBindings", 19}};
    std::vector<std::string> names;
    std::vector<std::pair<std::string, int>> counts;
    for (const auto& exporter : expected)
    {
        counts.emplace_back(exporter.first, 0);
        for (const ManifestRow& row : BindingsManifest())
        {
            if (row.exporter != exporter.first)
                continue;
            EXPECT_EQ("built", row.status) << row.name;
            names.push_back(row.name);
            ++counts.back().second;
        }
    }
    EXPECT_EQ(expected, counts);
    ASSERT_EQ(132u, names.size());
    EXPECT_EQ("VezodEngine.NavMesh::INTERNAL_CALL_Raycast", names.front());
    EXPECT_EQ("VezodEngine.NavMeshPath::.ctor", names[18]);
    EXPECT_EQ("VezodEngine.NavMeshAgent::INTERNAL_CALL_SetDestination", names[24]);
    EXPECT_EQ("VezodEngine.NavMeshObstacle::get_height", names[92]);
    EXPECT_EQ("VezodEngine.OffMeshLinkData::GetOffMeshLinkInternal", names[113]);
    EXPECT_EQ("VezodEngine.OffMeshLink::set_endTransform", names.back());

    // Once each, the five tables one after the other.
    ExpectRegisteredOnceInOrder(names);
}

TEST_F(NavigationBindings, StaticQueriesAndCornersThroughScripts)
{
    // Sample: one below. Ray: stopped by the wall's face at x 4. Edge: the
    // wall's face, 1 away. Path: around the wall's near end at z 2; two slots
    // take its first two corners; a null array raises.
    EXPECT_EQ("sample True (3.00 0.00 5.00) 1.00 (0.00 0.00 0.00) True"
              " | ray True (4.00 0.00 5.00) 1.00 (-1.00 0.00 0.00) True"
              " | edge True (4.00 0.00 5.00) 1.00 (-1.00 0.00 0.00) True"
              " | masked False False"
              " | empty PathInvalid 0"
              " | path True PathComplete (3.00 0.00 5.00) (4.00 0.00 2.00) (6.00 0.00 2.00) (7.00 0.00 5.00)"
              " | two 2 (4.00 0.00 2.00)"
              " | null NullReferenceException:(null)"
              " | cleared 0",
              CallProbe("NavQueries"));
}

TEST_F(NavigationBindings, AreaCostsUnderBothNames)
{
    Vezod::GameObject& object = MakeObject("Walker", Vector3f(1, 0, 1), {"NavMeshAgent"});
    EXPECT_EQ("4.50 4.50 1.50 2 1 7.00 2.00 6", CallProbe("NavAreas", WrapperOf(object)));
    EXPECT_FLOAT_EQ(1.5f, GetNavMeshAreas()->GetAreaCost(3));
    EXPECT_EQ(6u, Get<NavMeshAgent>(object).GetAreaMask());
    GetNavMeshAreas()->SetAreaCost(3, 1.0f);
}

TEST_F(NavigationBindings, PathsAreJudgedBeforeTheAgentAndDestroyedPathsRaise)
{
    Vezod::GameObject& object = MakeObject("Walker", Vector3f(1, 0, 1), {"NavMeshAgent"});
    EXPECT_EQ("NullReferenceException:(null) | NullReferenceException:(null) | NullReferenceException:(null) | NullReferenceException:(null)"
              " | agent True 2"
              " | gone NullReferenceException:GetRef | NullReferenceException:GetRef | NullReferenceException:GetRef"
              " | NullReferenceException:GetRef"
              " | destroyed NullReferenceException:(null) | NullReferenceException:(null) | NullReferenceException: | NullReferenceException:",
              CallProbe("NavPaths", WrapperOf(object)));
}

TEST_F(NavigationBindings, MembersBeyondStoredValues)
{
    Vezod::GameObject& agentObject = MakeObject("Walker", Vector3f(1, 0, 1), {"NavMeshAgent", "NavMeshObstacle"});
    Vezod::GameObject& start = MakeObject("Start", Vector3f(1, 0, 7), {});
    Vezod::GameObject& linkObject = MakeObject("Link", Vector3f(1, 0, 7), {"OffMeshLink"});
    Get<OffMeshLink>(linkObject).SetStartTransform(static_cast<Transform*>(start.QueryComponentTransform()));
    // Speed clamps at 0, priority at 99; the update flags are separate bits;
    // the obstacle's size is twice its extents, its height and radius their
    // y and x (a new shape then fits them anew).
    EXPECT_EQ("0.00 99 False True LowQualityObstacleAvoidance True | (2.00 4.00 6.00) 2.00 1.00 Capsule True (0.00 0.00 0.00)"
              " | 2 3.00 True False Start",
              CallProbe("NavComponents", WrapperOf(agentObject), WrapperOf(linkObject)));
    EXPECT_EQ(kObstacleShapeCapsule, Get<NavMeshObstacle>(agentObject).GetShape());
    EXPECT_EQ(2u, Get<OffMeshLink>(linkObject).GetArea());
}

TEST_F(NavigationBindings, LinkLookupAndLinkEnds)
{
    Vezod::GameObject& start = MakeObject("Start", Vector3f(1, 0, 1), {});
    Vezod::GameObject& end = MakeObject("End", Vector3f(12, 0, 1), {});
    Vezod::GameObject& other = MakeObject("Other", Vector3f(12, 0, 6), {});
    Vezod::GameObject& linkObject = MakeObject("Link", Vector3f(6, 0, 1), {"OffMeshLink"});
    OffMeshLink& link = Get<OffMeshLink>(linkObject);
    EXPECT_EQ("True True True True True", CallProbe("NavLinkLookup", WrapperOf(link), WrapperOf(*start.QueryComponentTransform())));

    // Auto-updated: the same start changes nothing, a new end asks for a
    // rebuild; without auto-update a new end does not.
    link.SetStartTransform(static_cast<Transform*>(start.QueryComponentTransform()));
    link.SetEndTransform(static_cast<Transform*>(end.QueryComponentTransform()));
    for (bool autoUpdate : {true, false})
    {
        link.SetAutoUpdatePositions(autoUpdate);
        link.UpdatePositions();
        ASSERT_FALSE(link.GetNeedsRebuild());
        Vezod::GameObject& next = autoUpdate ? other : end;
        EXPECT_EQ(next.GetName(), CallProbe("NavLinkEnds", WrapperOf(link), WrapperOf(*next.QueryComponentTransform())));
        EXPECT_EQ(autoUpdate, link.GetNeedsRebuild()) << autoUpdate;
    }
}

TEST_F(NavigationBindings, TriangulationForScripts)
{
    NavMeshManager::Triangulation native;
    GetNavMeshManager().Triangulate(native);
    ASSERT_GT(native.indices.size(), 0u);
    const std::string expected = std::to_string(native.vertices.size()) + " " + std::to_string(native.indices.size()) + " " +
                                 std::to_string(native.areas.size()) + " " + std::to_string(native.vertices.size()) + " " +
                                 std::to_string(native.indices.size());
    EXPECT_EQ(expected, CallProbe("NavTriangulation"));
    // Neither out reference given: computed, nothing written, nothing raised.
    NavMesh_CUSTOM_Triangulate(nullptr, nullptr);
}
