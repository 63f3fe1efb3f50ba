/*
 * Checks which behaviours a manager's pass calls, and in what order, while behaviours are enabled,
 * disabled, added and destroyed. The tests link behaviours to game objects, let RunPass run one
 * update and compare the labels written to s_UpdateLog, a static list that is cleared before each
 * pass. The harder cases change the manager's list from inside an onUpdate callback, with the
 * other behaviour handed over through userData.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Tests/Objects/GameObjectTestSupport.h"

namespace
{
using Vezod::GameObject;

class BehaviourTests : public GameObjectTestFixture
{
protected:
    // SetEnabled comes last: on an active game object it puts the behaviour into its manager's
    // list, so the game object and the key have to be set by then.
    TestUpdateBehaviour& AddBehaviour(GameObject& go, const char* label, int key, bool enabled = true)
    {
        TestUpdateBehaviour* behaviour = MakeComponent<TestUpdateBehaviour>();
        behaviour->label = label;
        behaviour->key = key;
        go.AddComponentInternal(behaviour);
        behaviour->SetEnabled(enabled);
        return *behaviour;
    }
    static std::vector<std::string> RunPass()
    {
        TestUpdateBehaviour::s_UpdateLog.clear();
        GetBehaviourManager().Update();
        return TestUpdateBehaviour::s_UpdateLog;
    }
    typedef std::vector<std::string> Log;
};

TEST_F(BehaviourTests, ABehaviourIsInItsManagersExactlyWhileEnabledOnAnActiveGameObject)
{
    GameObject& inactive = MakeGameObject(false);
    TestUpdateBehaviour& waiting = AddBehaviour(inactive, "waiting", 0);
    EXPECT_TRUE(waiting.GetEnabled());
    EXPECT_FALSE(waiting.IsAddedToManager());
    EXPECT_EQ(RunPass(), Log{});

    // What the activation pass does once the game object becomes active.
    inactive.SetSelfActiveInternal(true);
    waiting.UpdateEnabledState(inactive.IsActive());
    EXPECT_TRUE(waiting.IsAddedToManager());
    EXPECT_EQ(RunPass(), Log{"waiting"});

    waiting.SetEnabled(false);
    EXPECT_FALSE(waiting.IsAddedToManager());
    EXPECT_EQ(RunPass(), Log{});

    waiting.SetEnabled(true);
    // Takes the behaviour out of the list but leaves its enabled flag on, so the flag alone does
    // not tell whether a pass will call it.
    waiting.Deactivate(Vezod::kNormalDeactivate);
    EXPECT_FALSE(waiting.IsAddedToManager());
    EXPECT_TRUE(waiting.GetEnabled());
    EXPECT_EQ(RunPass(), Log{});
}

// An engine behaviour added from code starts enabled, as one loaded from data
// with its flag set does, and joins its managers on an active game object.
TEST_F(BehaviourTests, ABehaviourAddedFromCodeStartsEnabled)
{
    GameObject& go = MakeGameObject(true);
    std::string error;
    Vezod::Component* added = AddComponent(go, kTestUpdateBehaviourClassID, nullptr, &error);
    ASSERT_NE(nullptr, added) << error;
    TestUpdateBehaviour& behaviour = static_cast<TestUpdateBehaviour&>(*added);
    behaviour.label = "added";
    EXPECT_TRUE(behaviour.GetEnabled());
    EXPECT_TRUE(behaviour.IsAddedToManager());
    EXPECT_EQ(RunPass(), Log{"added"});
    DestroyObjectHighLevel(added, false);
}

TEST_F(BehaviourTests, SetEnabledWithTheCurrentValueDoesNothing)
{
    GameObject& go = MakeGameObject(true);
    TestUpdateBehaviour& behaviour = AddBehaviour(go, "b", 0, false);
    behaviour.SetEnabled(false);
    EXPECT_FALSE(behaviour.IsAddedToManager());

    // Enabled but taken out of the managers: enabling again does not re-add it.
    behaviour.SetEnabled(true);
    behaviour.Deactivate(Vezod::kNormalDeactivate);
    // The flag is compared, not the membership in the list: it is already true, so the call
    // changes nothing.
    behaviour.SetEnabled(true);
    EXPECT_FALSE(behaviour.IsAddedToManager());
}

TEST_F(BehaviourTests, KeysRunAscendingAndEqualKeysInOrderOfAddition)
{
    GameObject& go = MakeGameObject(true);
    AddBehaviour(go, "100", 100);
    AddBehaviour(go, "0a", 0);
    AddBehaviour(go, "-1", -1);
    AddBehaviour(go, "0b", 0);
    EXPECT_EQ(RunPass(), (Log{"-1", "0a", "0b", "100"}));
    EXPECT_EQ(RunPass(), (Log{"-1", "0a", "0b", "100"}));
}

TEST_F(BehaviourTests, BehavioursEnabledDuringAPassWaitForTheNextOne)
{
    GameObject& go = MakeGameObject(true);
    TestUpdateBehaviour& enabler = AddBehaviour(go, "enabler", 0);
    TestUpdateBehaviour& late = AddBehaviour(go, "late", -5, false);
    enabler.userData = &late;
    enabler.onUpdate = [](TestUpdateBehaviour& self) { static_cast<TestUpdateBehaviour*>(self.userData)->SetEnabled(true); };
    // Its key runs before the enabler's, but it joined during the pass.
    EXPECT_EQ(RunPass(), Log{"enabler"});
    // Now key -5 puts late in front. The enabler's second SetEnabled(true) finds it already
    // enabled and changes nothing.
    EXPECT_EQ(RunPass(), (Log{"late", "enabler"}));
}

TEST_F(BehaviourTests, BehavioursDisabledBeforeTheirTurnAreNotCalled)
{
    GameObject& go = MakeGameObject(true);
    TestUpdateBehaviour& disabler = AddBehaviour(go, "disabler", 0);
    // All three share key 0, so the victim is the very next in line when the disabler takes it out
    // of the list.
    TestUpdateBehaviour& victim = AddBehaviour(go, "victim", 0);
    AddBehaviour(go, "after", 0);
    disabler.userData = &victim;
    disabler.onUpdate = [](TestUpdateBehaviour& self) {
        static_cast<TestUpdateBehaviour*>(self.userData)->SetEnabled(false);
        self.onUpdate = nullptr;
    };
    EXPECT_EQ(RunPass(), (Log{"disabler", "after"}));
    EXPECT_EQ(RunPass(), (Log{"disabler", "after"}));
}

TEST_F(BehaviourTests, ABehaviourThatDisablesItselfOrIsDestroyedMidPassLeavesTheRestIntact)
{
    GameObject& go = MakeGameObject(true);
    TestUpdateBehaviour& self = AddBehaviour(go, "self", 0);
    AddBehaviour(go, "next", 0);
    // Takes the behaviour out of the list during its own call; next must still get its turn.
    self.onUpdate = [](TestUpdateBehaviour& me) { me.SetEnabled(false); };
    EXPECT_EQ(RunPass(), (Log{"self", "next"}));
    EXPECT_EQ(RunPass(), Log{"next"});

    // Destroying a waiting behaviour unlinks its node.
    TestUpdateBehaviour* doomed = ProduceObject<TestUpdateBehaviour>();
    doomed->label = "doomed";
    GameObject::AddComponentInternal(go, *doomed);
    doomed->SetEnabled(true);
    // Key -1 gives the killer its turn before doomed, which therefore must not show up in the log.
    TestUpdateBehaviour& killer = AddBehaviour(go, "killer", -1);
    killer.userData = doomed;
    killer.onUpdate = [](TestUpdateBehaviour& me) {
        TestUpdateBehaviour* victim = static_cast<TestUpdateBehaviour*>(me.userData);
        // Unlink from the game object before the delete, or it would keep a pointer to a destroyed
        // component.
        GameObject::RemoveComponentFromGameObjectInternal(*victim);
        DestroySingleObject(victim);
        // userData now points to a destroyed object, so the callback must not run again.
        me.onUpdate = nullptr;
    };
    EXPECT_EQ(RunPass(), (Log{"killer", "next"}));
}

TEST_F(BehaviourTests, DisablingAndEnablingMovesABehaviourToTheEndOfItsKey)
{
    GameObject& go = MakeGameObject(true);
    TestUpdateBehaviour& a = AddBehaviour(go, "a", 0);
    AddBehaviour(go, "b", 0);
    AddBehaviour(go, "other key", 1);
    // The list goes from a, b, other key to b, other key and then to b, a, other key: a joins
    // again behind its equals, not at the end of the whole list.
    a.SetEnabled(false);
    a.SetEnabled(true);
    EXPECT_EQ(RunPass(), (Log{"b", "a", "other key"}));
}

// Each manager's pass calls its own operation on the behaviours it lists, and
// only on those.
TEST_F(BehaviourTests, TheFourManagersCallTheirOwnOperation)
{
    GameObject& go = MakeGameObject(true);
    TestUpdateBehaviour& behaviour = AddBehaviour(go, "b", 0);
    // Each further manager gets a node of its own for the same behaviour, which AddBehaviour has
    // already put into the list of GetBehaviourManager.
    BehaviourListNode fixedNode(&behaviour);
    BehaviourListNode lateNode(&behaviour);
    BehaviourListNode updateNode(&behaviour);
    GetFixedBehaviourManager().AddBehaviour(fixedNode, 0);
    GetLateBehaviourManager().AddBehaviour(lateNode, 0);
    GetUpdateManager().AddBehaviour(updateNode, 0);

    struct Pass
    {
        BaseBehaviourManager& manager;
        Log expected;
    };
    const Pass passes[] = {
        {GetBehaviourManager(), {"b"}},
        {GetFixedBehaviourManager(), {"fixed b"}},
        {GetLateBehaviourManager(), {"late b"}},
        {GetUpdateManager(), {"b"}},
    };
    for (const Pass& pass : passes)
    {
        TestUpdateBehaviour::s_UpdateLog.clear();
        pass.manager.Update();
        EXPECT_EQ(TestUpdateBehaviour::s_UpdateLog, pass.expected);
    }
    // The managers outlive this function and the nodes are locals, so the nodes leave the lists
    // before they go out of scope.
    GetFixedBehaviourManager().RemoveBehaviour(fixedNode);
    GetLateBehaviourManager().RemoveBehaviour(lateNode);
    GetUpdateManager().RemoveBehaviour(updateNode);
}

TEST_F(BehaviourTests, BehaviourIsAbstractAndRegisteredUnderComponent)
{
    // An abstract class is still registered with a name and a base; it just cannot be produced.
    EXPECT_FALSE(Object::IsClassIDProducible(kBehaviourClassID));
    EXPECT_EQ(Object::GetSuperClassID(kBehaviourClassID), kComponentClassID);
    EXPECT_STREQ(Object::ClassIDToString(kBehaviourClassID), "Behaviour");
}
}  // namespace
