#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Objects/GameObjectManager.h"
#include "Tests/Objects/HierarchyTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
using Vezod::ActiveGameObjectNode;
using Vezod::GameObject;
using Vezod::GetGameObjectManager;

typedef std::vector<std::string> Log;

class GameObjectActivationTests : public HierarchyTestFixture
{
protected:
    // parent <- child, each with a transform and one recorder named after it.
    GameObject& MakeChild(GameObject& parent, const char* name, bool active = true)
    {
        GameObject& child = MakeGameObjectWithTransform(name, active);
        AddRecorder(child, name);
        LinkChild(*QueryTransform(parent), *QueryTransform(child));
        return child;
    }
    GameObject& MakeRoot(const char* name, bool active = true)
    {
        GameObject& root = MakeGameObjectWithTransform(name, active);
        AddRecorder(root, name);
        return root;
    }
    static std::vector<GameObject*> Walk(const Vezod::ActiveGameObjectList& list)
    {
        std::vector<GameObject*> result;
        for (const ActiveGameObjectNode* node = list.first(); node != list.end(); node = node->next)
            result.push_back(node->owner);
        return result;
    }
    static bool InList(const Vezod::ActiveGameObjectList& list, GameObject& gameObject)
    {
        std::vector<GameObject*> all = Walk(list);
        return std::find(all.begin(), all.end(), &gameObject) != all.end();
    }
};

TEST_F(GameObjectActivationTests, ActivityFollowsTheOwnFlagTheAncestorsAndThePersistentBit)
{
    GameObject& root = MakeRoot("root", false);
    GameObject& child = MakeChild(root, "child");
    EXPECT_FALSE(child.IsActive());
    EXPECT_FALSE(child.IsActiveIgnoreImplicitPrefab());

    GameObject& asset = MakeRoot("asset");
    GameObject& assetChild = MakeChild(asset, "assetChild");
    asset.SetIsPersistent(true);
    EXPECT_FALSE(asset.IsActive());
    EXPECT_FALSE(assetChild.IsActive());
    EXPECT_TRUE(asset.IsActiveIgnoreImplicitPrefab());
    EXPECT_TRUE(assetChild.IsActiveIgnoreImplicitPrefab());
    asset.SetIsPersistent(false);
}

TEST_F(GameObjectActivationTests, ActivatingAParentAwakesTheWholeHierarchyChildrenFirst)
{
    GameObject& root = MakeRoot("root", false);
    GameObject& child = MakeChild(root, "child", false);
    MakeChild(child, "grandchild");

    // The grandchild's activity was never evaluated: the pass treats it as
    // changed and tells it that it is inactive. Nothing awakes.
    child.SetSelfActive(true);
    EXPECT_TRUE(child.IsSelfActive());
    EXPECT_FALSE(child.IsActive());
    EXPECT_EQ(TestRecordingComponent::s_Log, Log({"deactivate grandchild 0"}));
    TestRecordingComponent::s_Log.clear();

    root.SetSelfActive(true);
    EXPECT_EQ(TestRecordingComponent::s_Log, Log({"awake grandchild 8", "awake child 8", "awake root 8"}));
    EXPECT_TRUE(child.IsActive());

    TestRecordingComponent::s_Log.clear();
    root.SetSelfActive(false);
    EXPECT_EQ(TestRecordingComponent::s_Log, Log({"deactivate grandchild 0", "deactivate child 0", "deactivate root 0"}));
    EXPECT_FALSE(child.IsActive());
    EXPECT_TRUE(child.IsSelfActive());
}

TEST_F(GameObjectActivationTests, DeactivatePassesItsOperationAndAnInactiveObjectOnlyLosesItsFlag)
{
    GameObject& root = MakeRoot("root");
    root.ActivateAwakeRecursively(Vezod::kNormalDeactivate);
    TestRecordingComponent::s_Log.clear();

    root.Deactivate(Vezod::kWillDestroyGameObjectDeactivate);
    EXPECT_EQ(TestRecordingComponent::s_Log, Log({"deactivate root 2"}));
    EXPECT_FALSE(root.IsSelfActive());

    TestRecordingComponent::s_Log.clear();
    GameObject& inactive = MakeRoot("inactive", false);
    inactive.Deactivate(Vezod::kNormalDeactivate);
    EXPECT_EQ(TestRecordingComponent::s_Log, Log());
    EXPECT_FALSE(inactive.IsSelfActive());

    // Activate on an active object does nothing; on an inactive one it awakes.
    inactive.Activate();
    EXPECT_EQ(TestRecordingComponent::s_Log, Log({"awake inactive 8"}));
    inactive.Activate();
    EXPECT_EQ(TestRecordingComponent::s_Log.size(), 1u);
}

TEST_F(GameObjectActivationTests, APassOverADeepHierarchyVisitsEveryObjectOnce)
{
    const int kDepth = 40;
    GameObject* current = &MakeRoot("0", false);
    GameObject& root = *current;
    std::vector<std::string> expected;
    for (int i = 1; i < kDepth; ++i)
    {
        std::string name = std::to_string(i);
        current = &MakeChild(*current, name.c_str());
    }
    for (int i = kDepth - 1; i >= 0; --i)
        expected.push_back("awake " + std::to_string(i) + " 8");
    root.Activate();
    EXPECT_EQ(TestRecordingComponent::s_Log, expected);
}

TEST_F(GameObjectActivationTests, ReenteringAPassIsRefusedAndTheOuterPassContinues)
{
    GameObject& root = MakeRoot("root");
    GameObject& child = MakeChild(root, "child");
    root.ActivateAwakeRecursively(Vezod::kNormalDeactivate);
    TestRecordingComponent::s_Log.clear();

    TestRecordingComponent& childRecorder = *static_cast<TestRecordingComponent*>(child.GetComponentPtrAtIndex(1));
    childRecorder.userData = &root;
    childRecorder.onDeactivate = [](TestRecordingComponent& self) {
        static_cast<GameObject*>(self.userData)->ActivateAwakeRecursively(Vezod::kNormalDeactivate);
    };
    LogCapture capture;
    root.SetSelfActive(false);
    EXPECT_EQ(capture.Errors(), std::vector<std::string>({"GameObject is already being activated or deactivated."}));
    EXPECT_EQ(TestRecordingComponent::s_Log, Log({"deactivate child 0", "deactivate root 0"}));
    EXPECT_FALSE(root.IsActivating());
    EXPECT_FALSE(child.IsActive());
}

TEST_F(GameObjectActivationTests, ActiveObjectsAreListedByTagInLinkingOrder)
{
    GameObject& first = MakeRoot("first");
    GameObject& second = MakeRoot("second");
    GameObject& inactive = MakeRoot("inactive", false);
    first.UpdateActiveGONode();
    second.UpdateActiveGONode();
    inactive.UpdateActiveGONode();
    Vezod::GameObjectManager& manager = GetGameObjectManager();
    EXPECT_TRUE(InList(manager.m_ActiveNodes, first));
    EXPECT_FALSE(inactive.GetActiveGONode().IsInList());

    first.SetTag(7);
    EXPECT_FALSE(InList(manager.m_ActiveNodes, first));
    EXPECT_EQ(Walk(manager.m_TaggedNodes).back(), &first);
    first.SetTag(0);
    EXPECT_FALSE(InList(manager.m_TaggedNodes, first));
    EXPECT_EQ(Walk(manager.m_ActiveNodes).back(), &first);
    std::vector<GameObject*> untagged = Walk(manager.m_ActiveNodes);
    EXPECT_LT(std::find(untagged.begin(), untagged.end(), &second), std::find(untagged.begin(), untagged.end(), &first));

    inactive.SetTag(3);
    EXPECT_FALSE(inactive.GetActiveGONode().IsInList());

    // Deactivation unlinks; activation links again at the end.
    first.SetSelfActive(false);
    EXPECT_FALSE(first.GetActiveGONode().IsInList());
    first.SetSelfActive(true);
    EXPECT_EQ(Walk(manager.m_ActiveNodes).back(), &first);
}

TEST_F(GameObjectActivationTests, AParentChangeRunsAPassOnlyOnceActivityWasEvaluated)
{
    GameObject& root = MakeRoot("root");
    GameObject& fresh = MakeRoot("fresh");
    fresh.TransformParentHasChanged();
    EXPECT_EQ(TestRecordingComponent::s_Log, Log());

    root.ActivateAwakeRecursively(Vezod::kNormalDeactivate);
    EXPECT_EQ(TestRecordingComponent::s_Log, Log({"awake root 8"}));
    // Under an inactive parent now: the pass finds the change.
    GameObject& parent = MakeRoot("parent", false);
    LinkChild(*QueryTransform(parent), *QueryTransform(root));
    root.TransformParentHasChanged();
    EXPECT_EQ(TestRecordingComponent::s_Log, Log({"awake root 8", "deactivate root 0"}));
}

TEST_F(GameObjectActivationTests, MarkingSetsFlagsOfTheWholeHierarchyWithoutAPass)
{
    GameObject& root = MakeRoot("root", false);
    GameObject& child = MakeChild(root, "child", false);
    root.MarkActiveRecursively(true);
    EXPECT_TRUE(child.IsSelfActive());
    EXPECT_EQ(TestRecordingComponent::s_Log, Log());
    root.SetActiveRecursivelyDeprecated(false);
    EXPECT_FALSE(root.IsSelfActive());
    EXPECT_FALSE(child.IsSelfActive());
}
}  // namespace
