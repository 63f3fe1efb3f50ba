/*
 * Tests the destruction of components, game objects and whole hierarchies: when it is refused and
 * what is logged, what gets deactivated and detached on the way, and what happens when a handler
 * destroys something halfway through. The tests build small hierarchies, mostly call
 * DestroyObjectHighLevel, and then look the objects up by instance ID, because a reference to a
 * destroyed object can no longer be read. Log entries and recorded component events show which
 * path was taken. The last test covers destroys that wait for the end of a pass.
 */
#include "Runtime/Objects/DestroyObject.h"

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/ComponentScriptingInterface.h"
#include "Runtime/Objects/DeferredDestruction.h"
#include "Tests/Objects/DestructionTestSupport.h"

using Vezod::Component;
using Vezod::GameObject;

namespace
{
const char* const kMultipleTimes =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char* const kGameObjectActivating = "Cannot destroy GameObject while it is being activated or deactivated.";

// A scripting host in which one behaviour was already told it will be destroyed.
class WillDestroyHost : public IScriptBehaviourHost
{
public:
    Component* toldWillDestroy = nullptr;
    int GetExecutionOrder(Component&) override { return 0; }
    // Compares by identity, so just the one chosen component counts as told, and none does while
    // the pointer is null.
    bool IsBeingDestroyed(Component& behaviour) override { return &behaviour == toldWillDestroy; }
    void SetScriptingDataFrom(Component&, Component&) override {}
};
WillDestroyHost s_WillDestroyHost;

class DestroyObjectTest : public DestructionTestFixture
{
protected:
    // An ASSERT can leave a test early, past its own resets, so the process-wide settings are put
    // back here. Left as they were, they would have destroys refused in the tests that follow.
    void TearDown() override
    {
        SetDisableImmediateDestruction(false);
        SetScriptBehaviourHost(nullptr);
        s_WillDestroyHost.toldWillDestroy = nullptr;
        DestructionTestFixture::TearDown();
    }

    TestStandInComponent& AddTracked(GameObject& gameObject, int classID) { return AddStandIn(gameObject, classID); }
};

// What one refused destroy should do.
struct Refusal
{
    Object* target;
    // Handed on to the destroy as it is. Forcing skips the dependency check but none of the
    // refusals listed below with true.
    bool force;
    std::string message;
    int loggedID;     // the instance ID the log entry carries (0: none)
    int survivorID;   // an object that must still be alive afterwards
};

TEST_F(DestroyObjectTest, EveryRefusalLogsItsMessageWithTheRightObjectAndKeepsTheObject)
{
    struct Case
    {
        const char* name;
        // A function rather than a ready value, because building a case creates objects and
        // changes process-wide settings. That must happen just before the case's own destroy and
        // not when the table is built.
        std::function<Refusal()> setUp;
    };
    const Case cases[] = {
        {"behaviour already told", [this]() {
             GameObject& go = MakeNode("A");
             Component& script = AddTracked(go, kMonoBehaviourClassID);
             SetScriptBehaviourHost(&s_WillDestroyHost);
             s_WillDestroyHost.toldWillDestroy = &script;
             // The message about repeated destruction carries no instance ID, so 0 is expected
             // here; the other messages in this table name an object.
             return Refusal{&script, false, kMultipleTimes, 0, script.GetInstanceID()};
         }},
        {"component while immediate destruction is disabled", [this]() {
             GameObject& go = MakeNode("A");
             Component& c = AddTracked(go, kRigidbodyClassID);
             SetDisableImmediateDestruction(true);
             return Refusal{&c,
                            true,
                            "Destroying components immediately is not permitted during physics trigger/contact, animation event "
                            "callbacks or OnValidate. You must use Destroy instead.",
                            c.GetInstanceID(), c.GetInstanceID()};
         }},
        {"component of a game object being destroyed", [this]() {
             GameObject& go = MakeNode("A");
             Component& c = AddTracked(go, kRigidbodyClassID);
             // Marks the game object as on its way out without deleting it. Destroying one of its
             // components then counts as a repeated destroy, even when forced.
             go.WillDestroyGameObject();
             return Refusal{&c, true, kMultipleTimes, 0, c.GetInstanceID()};
         }},
        {"component of a game object being activated", [this]() {
             GameObject& go = MakeNode("A");
             Component& c = AddTracked(go, kRigidbodyClassID);
             go.SetActivatingInternal(true);
             // The entry names the game object, whose state is what blocks the destroy, while the
             // object that has to survive is the component.
             return Refusal{&c, true, "Cannot destroy Component while GameObject is being activated or deactivated.", go.GetInstanceID(),
                            c.GetInstanceID()};
         }},
        {"transform", [this]() {
             GameObject& go = MakeNode("Holder");
             Transform& transform = TransformOf(go);
             // The next case differs in the force flag alone and expects the same text: a
             // transform cannot be destroyed on its own either way.
             return Refusal{&transform, false,
                            "Can't destroy Transform component of 'Holder'. If you want to destroy the game object, please call "
                            "'Destroy' on the game object instead. Destroying the transform component is not allowed.",
                            transform.GetInstanceID(), transform.GetInstanceID()};
         }},
        {"transform, forced", [this]() {
             GameObject& go = MakeNode("Holder");
             Transform& transform = TransformOf(go);
             return Refusal{&transform, true,
                            "Can't destroy Transform component of 'Holder'. If you want to destroy the game object, please call "
                            "'Destroy' on the game object instead. Destroying the transform component is not allowed.",
                            transform.GetInstanceID(), transform.GetInstanceID()};
         }},
        {"rect transform, forced", [this]() {
             GameObject& go = MakeGameObject("Panel");
             Component& rect = AddTracked(go, kRectTransformClassID);
             // The class name appears twice in this text, in the last sentence as well, where the
             // message for a plain transform has the word in lower case.
             return Refusal{&rect, true,
                            "Can't destroy RectTransform component of 'Panel'. If you want to destroy the game object, please call "
                            "'Destroy' on the game object instead. Destroying the RectTransform component is not allowed.",
                            rect.GetInstanceID(), rect.GetInstanceID()};
         }},
        {"rigidbody a hinge joint requires", [this]() {
             GameObject& go = MakeNode("Door");
             Component& body = AddTracked(go, kRigidbodyClassID);
             AddTracked(go, kHingeJointClassID);
             // There is one rigidbody and a joint that needs it. The case must not force, since
             // forcing would skip the very check it is about.
             return Refusal{&body, false, "Can't remove Rigidbody because HingeJoint depends on it", body.GetInstanceID(),
                            body.GetInstanceID()};
         }},
        {"asset bundle", [this]() {
             ObjectStandIn* bundle = MakeStandIn<ObjectStandIn>(kAssetBundleClassID);
             Track(bundle);
             return Refusal{bundle, true,
                            "Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an AssetBundle.",
                            bundle->GetInstanceID(), bundle->GetInstanceID()};
         }},
        {"game object while immediate destruction is disabled", [this]() {
             GameObject& go = MakeNode("A");
             SetDisableImmediateDestruction(true);
             return Refusal{&go,
                            false,
                            "Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event "
                            "callbacks or OnValidate. You must use Destroy instead.",
                            go.GetInstanceID(), go.GetInstanceID()};
         }},
        {"game object being destroyed", [this]() {
             GameObject& go = MakeNode("A");
             go.WillDestroyGameObject();
             return Refusal{&go, false, kMultipleTimes, 0, go.GetInstanceID()};
         }},
        {"game object being activated", [this]() {
             GameObject& go = MakeNode("A");
             go.SetActivatingInternal(true);
             return Refusal{&go, false, kGameObjectActivating, go.GetInstanceID(), go.GetInstanceID()};
         }},
        {"game object whose parent is being activated", [this]() {
             GameObject& parent = MakeNode("Parent");
             GameObject& child = MakeNode("Child", &parent);
             parent.SetActivatingInternal(true);
             // The child itself is idle; a parent in the middle of activation is enough to refuse
             // it. The entry names the child that was to be destroyed, not the parent.
             return Refusal{&child, false, kGameObjectActivating, child.GetInstanceID(), child.GetInstanceID()};
         }},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The scene is built before the recorder exists, so that messages from building it do not
        // count towards the one entry expected.
        Refusal expected = c.setUp();
        {
            LogRecorder log;
            DestroyObjectHighLevel(expected.target, expected.force);
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].message, expected.message);
            EXPECT_EQ(log.Entries()[0].mode, kError);
            EXPECT_EQ(log.Entries()[0].instanceID, expected.loggedID);
        }
        EXPECT_TRUE(IsAlive(expected.survivorID));
        // Without these resets a later case could be refused for the reason of an earlier one. The
        // case of a game object already being destroyed, for instance, comes right after one that
        // disables immediate destruction.
        SetDisableImmediateDestruction(false);
        SetScriptBehaviourHost(nullptr);
    }
}

TEST_F(DestroyObjectTest, RemovingAComponentDetachesItAndNotifiesOnlyWhenNothingDependsOnIt)
{
    GameObject& go = MakeNode("Door");
    Component& first = AddStandIn(go, kRigidbodyClassID);
    Component& second = AddStandIn(go, kRigidbodyClassID);
    AddStandIn(go, kHingeJointClassID);
    int firstID = first.GetInstanceID();
    {
        LogRecorder log;
        // The second rigidbody still serves the joint, so the first can go without force and
        // without a message.
        DestroyObjectHighLevel(&first);
        EXPECT_TRUE(log.Entries().empty());
    }
    EXPECT_FALSE(IsAlive(firstID));
    // There were four components: the transform, two rigidbodies and the joint. Three are left,
    // and the second rigidbody moves up from index 2 to 1.
    EXPECT_EQ(go.GetComponentCount(), 3);
    EXPECT_EQ(go.GetComponentIndex(&second), 1);

    // Now the last one is needed again; forcing skips the check.
    std::string error;
    EXPECT_FALSE(CanRemoveComponent(second, error));
    EXPECT_EQ(error, "Can't remove Rigidbody because HingeJoint depends on it");
    int secondID = second.GetInstanceID();
    DestroyObjectHighLevel(&second, true);
    EXPECT_FALSE(IsAlive(secondID));
    EXPECT_EQ(go.GetComponentCount(), 2);
}

TEST_F(DestroyObjectTest, CanReplaceComponentIsSilentForAComponentOutsideItsGameObject)
{
    GameObject& go = MakeNode("A");
    TestStandInComponent& loose = Make<TestStandInComponent>();
    // Filled beforehand to show that the call clears the text: here a refusal comes with an empty
    // message, so callers must go by the return value and not by the text.
    std::string error = "stale";
    EXPECT_FALSE(CanReplaceComponent(loose, -1, error));
    EXPECT_EQ(error, "");
    (void)go;
}

// A component of an active game object is deactivated (as being destroyed on
// its own) before it goes; one of an inactive game object is not.
TEST_F(DestroyObjectTest, DestroyingAComponentDeactivatesItOnlyOnAnActiveGameObject)
{
    const struct
    {
        bool active;
        std::vector<std::string> log;
    } cases[] = {
        {true, {"deactivate r 1"}},
        {false, {}},
    };
    for (const auto& c : cases)
    {
        GameObject& go = MakeNode("A");
        if (c.active)
            go.Activate();
        else
            go.Deactivate(Vezod::kNormalDeactivate);
        ASSERT_EQ(c.active, go.IsActive());
        TestRecordingComponent& recorder = AddRecorder(go, "r");
        int id = recorder.GetInstanceID();
        // Drops whatever adding the recorder logged, so that what is compared below comes from the
        // destroy alone.
        TestRecordingComponent::s_Log.clear();
        DestroyObjectHighLevel(&recorder);
        EXPECT_EQ(c.log, TestRecordingComponent::s_Log) << (c.active ? "active" : "inactive");
        EXPECT_FALSE(IsAlive(id));
        // The one that is left is the transform the node was made with.
        EXPECT_EQ(go.GetComponentCount(), 1);
    }
}

void DestroySelfFromDeactivate(TestRecordingComponent& self)
{
    int& calls = *static_cast<int*>(self.userData);
    // Only the first call destroys. If the nested destroy were to deactivate the component again,
    // the handler would be entered a second time, and without the count it would recurse without
    // end.
    if (++calls == 1)
        DestroyObjectHighLevel(&self);
}

TEST_F(DestroyObjectTest, AComponentDestroyedAgainFromItsDisableHandlerStopsSilently)
{
    GameObject& go = MakeNode("A");
    go.Activate();
    TestRecordingComponent& recorder = AddRecorder(go, "r");
    int calls = 0;
    recorder.userData = &calls;
    recorder.onDeactivate = DestroySelfFromDeactivate;
    int id = recorder.GetInstanceID();
    LogRecorder log;
    // This destroy deactivates the recorder, whose handler asks for the same destroy again before
    // the first has finished. The component may be taken off the list and deleted only once, so
    // one of the two calls has to notice the other and leave without a message.
    DestroyObjectHighLevel(&recorder);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_FALSE(IsAlive(id));
    EXPECT_EQ(go.GetComponentCount(), 1);
}

// Takes the component off its game object's list without deleting it, so the destroy under way no
// longer finds it there once deactivation returns.
void DetachSelf(TestRecordingComponent& self)
{
    GameObject& owner = self.GetGameObject();
    owner.RemoveComponentAtIndex(owner.GetComponentIndex(&self));
}

TEST_F(DestroyObjectTest, AComponentThatLeftItsListDuringDeactivationIsReportedAndStillDestroyed)
{
    GameObject& go = MakeNode("A");
    go.Activate();
    TestRecordingComponent& recorder = AddRecorder(go, "r");
    recorder.onDeactivate = DetachSelf;
    int id = recorder.GetInstanceID();
    LogRecorder log;
    DestroyObjectHighLevel(&recorder);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Component Removing internal failure");
    EXPECT_EQ(log.Entries()[0].instanceID, 0);
    // The failure is logged but does not stop the destroy. Stopping there would leave a component
    // that no game object lists any more.
    EXPECT_FALSE(IsAlive(id));
}

TEST_F(DestroyObjectTest, DestroyingAGameObjectTakesItsHierarchyAndDetachesItFromItsParent)
{
    GameObject& parent = MakeNode("Parent");
    GameObject& go = MakeNode("Go", &parent);
    GameObject& child = MakeNode("Child", &go);
    TestRecordingComponent& recorder = AddRecorder(child, "c");
    // The IDs are collected while the objects are alive. They cover the object itself, the child
    // below it and both of the child's components.
    int ids[] = {go.GetInstanceID(), child.GetInstanceID(), recorder.GetInstanceID(), TransformOf(child).GetInstanceID()};
    DestroyObjectHighLevel(&go);
    for (int id : ids)
        EXPECT_FALSE(IsAlive(id));
    // The parent survives and has to lose its link, or its child list would lead to a deleted
    // transform.
    EXPECT_EQ(TransformOf(parent).GetChildrenCount(), 0);
}

TEST_F(DestroyObjectTest, AGameObjectBeingActivatedInsideAHierarchySurvivesWithItsWholeSubtree)
{
    GameObject& root = MakeNode("Root");
    GameObject& busy = MakeNode("Busy", &root);
    GameObject& below = MakeNode("Below", &busy);
    // Only the middle object is marked. The root above it can go, but the marked one is refused,
    // and what lies below it has to stay with it.
    busy.SetActivatingInternal(true);
    int rootID = root.GetInstanceID();
    LogRecorder log;
    DestroyObjectHighLevel(&root);
    EXPECT_FALSE(IsAlive(rootID));
    EXPECT_TRUE(IsAlive(busy.GetInstanceID()));
    EXPECT_TRUE(IsAlive(below.GetInstanceID()));
    // Detached, and still the parent of what lies below it: no link to a deleted object.
    EXPECT_EQ(TransformOf(busy).GetParent(), nullptr);
    ASSERT_EQ(TransformOf(busy).GetChildrenCount(), 1);
    EXPECT_EQ(&TransformOf(busy).GetChild(0), &TransformOf(below));
    // A mark left behind on a survivor would have later destroys of it refused as repeated ones.
    EXPECT_FALSE(below.IsDestroying());
    // The deactivation pass reports the busy object too; the destroy's own
    // refusals name it.
    int refusals = 0;
    for (const LoggedEntry& entry : log.Entries())
    {
        if (entry.message != kGameObjectActivating)
            continue;
        ++refusals;
        EXPECT_EQ(entry.instanceID, busy.GetInstanceID());
    }
    // The number of refusals is left open as long as there is at least one; the loop above has
    // checked that each of them names the busy object.
    EXPECT_GE(refusals, 1);
    // Ends the pretended activation. While it is set, the two surviving objects would be refused
    // by any later destroy.
    busy.SetActivatingInternal(false);
}

TEST_F(DestroyObjectTest, DestroyTransformChildHierarchyKeepsTheTransformAndDeletesEverythingBelow)
{
    GameObject& parent = MakeNode("Parent");
    GameObject& go = MakeNode("Go", &parent);
    GameObject& a = MakeNode("A", &go);
    GameObject& b = MakeNode("B", &a);
    int ids[] = {a.GetInstanceID(), b.GetInstanceID()};
    // Works on the transform and not on its game object: what lies below is deleted, while the
    // transform is cut from its parent and lives on with neither parent nor children.
    DestroyTransformComponentAndChildHierarchy(TransformOf(go));
    for (int id : ids)
        EXPECT_FALSE(IsAlive(id));
    EXPECT_TRUE(IsAlive(go.GetInstanceID()));
    EXPECT_EQ(TransformOf(go).GetChildrenCount(), 0);
    EXPECT_EQ(TransformOf(go).GetParent(), nullptr);
    EXPECT_EQ(TransformOf(parent).GetChildrenCount(), 0);
}

TEST_F(DestroyObjectTest, UnloadingAHierarchyDeletesEverythingWithoutMessages)
{
    GameObject& root = MakeNode("Root");
    GameObject& child = MakeNode("Child", &root);
    TestRecordingComponent& recorder = AddRecorder(child, "c");
    TestRecordingComponent::s_Log.clear();
    int ids[] = {root.GetInstanceID(), child.GetInstanceID(), recorder.GetInstanceID()};
    UnloadGameObjectHierarchy(root);
    for (int id : ids)
        EXPECT_FALSE(IsAlive(id));
    // This log holds the component's own events, not log messages. Empty means that the recorder
    // was told nothing before it was deleted.
    EXPECT_TRUE(TestRecordingComponent::s_Log.empty());
}

TEST_F(DestroyObjectTest, DestroyingADetachedComponentDestroysIt)
{
    // Belongs to no game object, so the destroy has to go through without a component list to take
    // it from or an owner whose state could be asked.
    TestStandInComponent* loose = static_cast<TestStandInComponent*>(Object::Produce(kTestStandInComponentClassID, 0, kMemBaseObject, kCreateObjectDefault));
    int id = loose->GetInstanceID();
    DestroyObjectHighLevel(loose);
    EXPECT_FALSE(IsAlive(id));
}

// Passes the target to the handler below, which captures nothing. The handler clears it before it
// destroys, so a further message cannot start a second destroy.
GameObject* s_DestroyFromHandler = nullptr;

// A handler that destroys its own game object ends the send: the components
// after it are on their way out and must not be called, and nothing of the
// game object is touched after the handler returns (the address-sanitizer run
// sees any read of it once the batch thread has freed it).
TEST_F(DestroyObjectTest, AGameObjectDestroyedByAHandlerOfItsOwnMessageEndsTheSend)
{
    EnsureGameObjectTestEnvironment();
    GameObject& go = MakeNode("Go");
    std::vector<Object*> handlers;
    std::vector<int> ids = {go.GetInstanceID()};
    // Three handlers on one object, called in the order they were attached. The one at index 1
    // destroys the object, so 0 has been called before it and 2 must not be called at all.
    for (int i = 0; i < 3; ++i)
    {
        TestHandlerComponent* handler = ProduceObject<TestHandlerComponent>();
        Attach(go, handler);
        handlers.push_back(handler);
        ids.push_back(handler->GetInstanceID());
    }
    s_DestroyFromHandler = &go;
    static_cast<TestHandlerComponent*>(handlers[1])->onMessage = [](TestHandlerComponent&) {
        GameObject* target = s_DestroyFromHandler;
        s_DestroyFromHandler = nullptr;
        if (target != nullptr)
            DestroyObjectHighLevel(target);
    };
    // Removes what building the object may have sent, so that only messages from the layer change
    // onwards are looked at.
    g_ReceivedMessages.clear();

    go.SetLayer(3);
    // The destroyed objects are freed by the batch thread; waiting here makes sure that has
    // happened before the results are looked at.
    WaitForBatchDeleteToFinish();

    std::vector<Object*> receivers;
    for (const ReceivedMessage& received : g_ReceivedMessages)
    {
        if (received.message == std::string("OnLayersChanged"))
            receivers.push_back(received.receiver);
    }
    // The handlers are deleted by now. Their pointers are only compared with each other and never
    // followed.
    EXPECT_EQ(receivers, (std::vector<Object*>{handlers[0], handlers[1]}));
    for (int id : ids)
        EXPECT_FALSE(IsAlive(id));
}
}  // namespace

// A destroy deferred inside passes waits for the outermost pass's end, goes
// in the order it was asked for, skips an object that is gone by then, and
// one asked for while the deferred ones are carried out (outside any pass)
// happens at once.
TEST_F(DestroyObjectTest, DeferredDestroysWaitForTheOutermostPass)
{
    GameObject& first = MakeNode("First");
    GameObject& second = MakeNode("Second");
    GameObject& gone = MakeNode("Gone");
    const int firstID = first.GetInstanceID(), secondID = second.GetInstanceID(), goneID = gone.GetInstanceID();
    EXPECT_FALSE(IsImmediateDestructionDeferred());
    {
        DeferImmediateDestruction outer;
        {
            DeferImmediateDestruction inner;
            EXPECT_TRUE(IsImmediateDestructionDeferred());
            DeferImmediateDestroy(&second);
            DeferImmediateDestroy(&gone);
            // A null request is accepted and must have no effect when the deferred ones are
            // carried out.
            DeferImmediateDestroy(nullptr);
        }
        EXPECT_NE(nullptr, Object::IDToPointer(secondID)) << "the inner pass's end destroys nothing";
        DeferImmediateDestroy(&first);
        // A direct destroy does not wait, even inside a pass; only requests made through
        // DeferImmediateDestroy do. The earlier request for this object is now out of date and has
        // to be skipped when the outer scope ends.
        DestroyObjectHighLevel(&gone);
        EXPECT_EQ(nullptr, Object::IDToPointer(goneID));
        EXPECT_TRUE(IsImmediateDestructionDeferred());
    }
    // Leaving the outer scope has both ended the deferral and carried out the requests, including
    // the one made inside the inner scope.
    EXPECT_FALSE(IsImmediateDestructionDeferred());
    EXPECT_EQ(nullptr, Object::IDToPointer(firstID));
    EXPECT_EQ(nullptr, Object::IDToPointer(secondID));
}
