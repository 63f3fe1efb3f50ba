/*
 * Checks which classes handle which messages, how a class's handler table merges with its base's,
 * and how sending copes with components that come and go during the send. Test components log what
 * they receive in g_ReceivedMessages, and ReceiversOf turns that log into a list the tests
 * compare. The inheritance test works on bare MessageForwarder objects and needs no game object.
 * The list-change cases run one shared test body, in which a chosen component alters the list from
 * inside its own handler, reaching the test's state through s_Context.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "Tests/Objects/GameObjectTestSupport.h"

namespace
{
using Vezod::GameObject;

class MessageHandlerTests : public GameObjectTestFixture
{
protected:
    // Looks up the support bit by message number, so the identifier must be one that has a number.
    // It tells whether the class has a callback, not whether a particular object would act on it.
    static bool Handles(int classID, const MessageIdentifier& identifier)
    {
        return GameObject::GetMessageHandler().HasMessageCallback(identifier.messageID, classID);
    }
    // Keeps the order of arrival and does not merge repeats, so comparing the result checks who
    // was called, in what order and how often.
    std::vector<Object*> ReceiversOf(const char* message) const
    {
        std::vector<Object*> receivers;
        for (const ReceivedMessage& received : g_ReceivedMessages)
        {
            if (received.message == message)
                receivers.push_back(received.receiver);
        }
        return receivers;
    }
};

TEST_F(MessageHandlerTests, SupportBitsFollowHandlersInheritanceAndCatchAllOptions)
{
    struct Case
    {
        // The identifier is held by pointer, so its messageID is read when the case is checked.
        int classID;
        const MessageIdentifier* identifier;
        bool handled;
    };
    const Case cases[] = {
        {kTestHandlerComponentClassID, &kLayerChanged, true},
        {kTestHandlerComponentClassID, &kEnterContact, false},
        // No handler of its own: the base's.
        {kTestInheritingComponentClassID, &kLayerChanged, true},
        {kTestInheritingComponentClassID, &kDidRemoveComponent, true},
        // The catch-all receives the script-visible messages only.
        {kTestScriptComponentClassID, &kEnterContact, true},
        {kTestScriptComponentClassID, &kOnWillRenderObject, true},
        {kTestScriptComponentClassID, &kDidAddComponent, false},
        {kTestScriptComponentClassID, &kTransformChanged, false},
        {kTestSilentComponentClassID, &kLayerChanged, false},
        // Registered with a parameter type other than the message's: never called.
        {kTestMismatchComponentClassID, &kDidAddComponent, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Handles(c.classID, *c.identifier), c.handled) << c.classID << " " << c.identifier->messageName;
}

// The test compares these functions by address, so their bodies have nothing to do.
void BaseHandler(void*, int, MessageData&) {}
void DerivedHandler(void*, int, MessageData&) {}
void BaseCatchAll(void*, int, MessageData&) {}
void DerivedCatchAll(void*, int, MessageData&) {}
bool CanHandleAll(void*, int, MessageData&) { return true; }

// A class's own handlers win over its base's; the base fills only the gaps.
TEST(MessageForwarderInheritance, ADerivedClassKeepsItsOwnHandlersAndTakesTheRest)
{
    struct Case
    {
        const char* name;
        bool derivedHandlesMessage1;
        bool derivedHasCatchAll;
        // The handler and its parameter type have to come from the same class: 7 goes with
        // DerivedHandler and 3 with BaseHandler, and a mix of the two fails.
        MessagePtr expected1;
        int expectedParameter1;
        MessagePtr expectedCatchAll;
    };
    const Case cases[] = {
        {"derived handles message 1", true, false, DerivedHandler, 7, BaseCatchAll},
        {"derived handles nothing", false, false, BaseHandler, 3, BaseCatchAll},
        {"derived has its own catch-all", true, true, DerivedHandler, 7, DerivedCatchAll},
    };
    for (const Case& c : cases)
    {
        MessageForwarder base;
        // Message 1 may be claimed by both classes, message 4 only by the base, and message 2 by
        // neither.
        base.RegisterMessageCallback(1, BaseHandler, 3);
        base.RegisterMessageCallback(4, BaseHandler, 5);
        base.RegisterAllMessagesCallback(BaseCatchAll, CanHandleAll);
        MessageForwarder derived;
        if (c.derivedHandlesMessage1)
            derived.RegisterMessageCallback(1, DerivedHandler, 7);
        if (c.derivedHasCatchAll)
            derived.RegisterAllMessagesCallback(DerivedCatchAll, CanHandleAll);

        // The derived class's own registrations are in place before the merge, which is how the
        // merge can tell the gaps. In the second case there are none, so message 1 ends up with
        // BaseHandler and 3.
        derived.AddBaseMessages(base);
        EXPECT_EQ(c.expected1, derived.GetMessageCallback(1)) << c.name;
        EXPECT_EQ(c.expectedParameter1, derived.GetExpectedParameter(1)) << c.name;
        EXPECT_EQ(BaseHandler, derived.GetMessageCallback(4)) << c.name;
        EXPECT_EQ(5, derived.GetExpectedParameter(4)) << c.name;
        // A catch-all does not stand in for a missing handler in this lookup: message 2 yields
        // null although a general callback exists.
        EXPECT_EQ(nullptr, derived.GetMessageCallback(2)) << c.name;
        EXPECT_EQ(c.expectedCatchAll, derived.GetGeneralMessage()) << c.name;
    }
}

TEST_F(MessageHandlerTests, AMismatchingParameterTypeIsReportedAtSetUp)
{
    char expected[256];
    snprintf(expected, sizeof(expected),
             "The message: OnDidAddComponent in the class with classID: %d uses a parameter type that is different from the message's parameter type: 100000 != 2.",
             kTestMismatchComponentClassID);
    EXPECT_NE(std::find(g_MessageSetupErrors.begin(), g_MessageSetupErrors.end(), expected), g_MessageSetupErrors.end());
    // One error in total means the mismatch is reported once and no other test class causes a
    // report.
    EXPECT_EQ(g_MessageSetupErrors.size(), 1u);
}

TEST_F(MessageHandlerTests, SendMessageAnyCallsOnlyHandlingComponentsInListOrder)
{
    GameObject& go = MakeGameObject();
    TestHandlerComponent& first = AddNew<TestHandlerComponent>(go);
    AddNew<TestSilentComponent>(go);
    TestInheritingComponent& third = AddNew<TestInheritingComponent>(go);
    TestScriptComponent& script = AddNew<TestScriptComponent>(go);
    // Starts the log afresh, so messages that arrived while the components were being added cannot
    // count.
    g_ReceivedMessages.clear();

    MessageData data;
    data.SetInt(7);
    go.SendMessageAny(kLayerChanged, data);
    // The silent component between the two receivers is passed over, and the script component at
    // the end of the list is not expected either.
    EXPECT_EQ(ReceiversOf("OnLayersChanged"), (std::vector<Object*>{&first, &third}));

    g_ReceivedMessages.clear();
    MessageData collision;
    collision.SetPointer(&go, kMessageParameterCollision);
    script.SendMessageAny(kEnterContact, collision);
    // Stops the test here if the log is empty, before its first entry is read.
    ASSERT_EQ(g_ReceivedMessages.size(), 1u);
    EXPECT_EQ(g_ReceivedMessages[0].receiver, &script);
    EXPECT_EQ(g_ReceivedMessages[0].data, reinterpret_cast<intptr_t>(&go));
}

TEST_F(MessageHandlerTests, SendMessageDirectReachesOneObjectWhenItsClassHandlesTheMessage)
{
    // These components are made without being added to a game object; a direct send needs only the
    // receiver.
    TestHandlerComponent* handler = MakeComponent<TestHandlerComponent>();
    TestSilentComponent* silent = MakeComponent<TestSilentComponent>();
    MessageData data;
    Vezod::SendMessageDirect(*silent, kLayerChanged, data);
    EXPECT_TRUE(g_ReceivedMessages.empty());
    Vezod::SendMessageDirect(*handler, kLayerChanged, data);
    EXPECT_EQ(ReceiversOf("OnLayersChanged"), (std::vector<Object*>{handler}));
    // Unnumbered messages cannot be sent.
    Vezod::SendMessageDirect(*handler, kDestroyedComponentNotification, data);
    // The log was not cleared, so the one entry is the earlier handled send and the unnumbered
    // message added nothing.
    EXPECT_EQ(g_ReceivedMessages.size(), 1u);
}

TEST_F(MessageHandlerTests, WillHandleMessageAsksTheCatchAllWhetherItWouldAct)
{
    GameObject& go = MakeGameObject();
    TestScriptComponent& script = AddNew<TestScriptComponent>(go);
    EXPECT_TRUE(go.WillHandleMessage(kEnterContact));
    // The class still has its catch-all; only this object's answer changes, and the game object's
    // answer follows it.
    script.canHandle = false;
    EXPECT_FALSE(go.WillHandleMessage(kEnterContact));
    EXPECT_FALSE(go.WillHandleMessage(kLayerChanged));
    // One willing component is enough, even with the script component still refusing.
    AddNew<TestHandlerComponent>(go);
    EXPECT_TRUE(go.WillHandleMessage(kLayerChanged));
}

TEST_F(MessageHandlerTests, CheckMessageDataTypeComparesWithTheMessageParameter)
{
    MessageData data;
    // A null pointer still carries its type, and the type is what gets compared, not the value.
    data.SetPointer(nullptr, kComponentClassID);
    EXPECT_TRUE(Vezod::CheckMessageDataType(kDidAddComponent.messageID, data));
    data.SetInt(3);
    EXPECT_FALSE(Vezod::CheckMessageDataType(kDidAddComponent.messageID, data));
    // The same integer data that failed for kDidAddComponent passes here, so the answer depends on
    // the message as well as the data.
    EXPECT_TRUE(Vezod::CheckMessageDataType(kTransformChanged.messageID, data));
}

// Components change the list from inside a handler; every component present when
// its turn comes is called exactly once, removed ones are not called, appended
// ones are.
struct ListChangeCase
{
    const char* name;
    // Which component (0..3) acts, and what it does to the list.
    int actor;
    // The components vector also holds the extra component at index 4, although that one is not in
    // the game object's list at first.
    void (*action)(GameObject& go, std::vector<TestHandlerComponent*>& components, TestHandlerComponent* extra);
    std::vector<int> expectedReceivers;  // indices into components; 4 is the extra one
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const ListChangeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Component 2 has not had its turn when component 1 removes it, so it must not be called.
void RemoveLater(GameObject&, std::vector<TestHandlerComponent*>& c, TestHandlerComponent*)
{
    GameObject::RemoveComponentFromGameObjectInternal(*c[2]);
}
void RemoveSelf(GameObject&, std::vector<TestHandlerComponent*>& c, TestHandlerComponent*)
{
    GameObject::RemoveComponentFromGameObjectInternal(*c[1]);
}
// Removing component 0 moves components 2 and 3 down to positions 1 and 2. A loop that simply
// stepped from position 1 to 2 would miss component 2.
void RemoveEarlier(GameObject&, std::vector<TestHandlerComponent*>& c, TestHandlerComponent*)
{
    GameObject::RemoveComponentFromGameObjectInternal(*c[0]);
}
// Two removals at or before the current position shift the rest by two: component 2 lands at
// position 0 and component 3 at 1.
void RemoveEarlierAndSelf(GameObject&, std::vector<TestHandlerComponent*>& c, TestHandlerComponent*)
{
    GameObject::RemoveComponentFromGameObjectInternal(*c[0]);
    GameObject::RemoveComponentFromGameObjectInternal(*c[1]);
}
// The list grows from four to five during the send, so a count taken at the start would miss the
// new component.
void Append(GameObject& go, std::vector<TestHandlerComponent*>&, TestHandlerComponent* extra)
{
    GameObject::AddComponentInternal(go, *extra);
}

class MessageListChangeTests : public MessageHandlerTests, public ::testing::WithParamInterface<ListChangeCase>
{
};

struct ActionContext
{
    GameObject* go;
    std::vector<TestHandlerComponent*>* components;
    TestHandlerComponent* extra;
    const ListChangeCase* listCase;
    // Limits the action to the actor's first call. If the actor were called twice, the repeat
    // would show in the log instead of removing the same component again.
    bool done;
};
// The handler lambda captures nothing, so it finds the running case here. The pointer is valid
// only during the send, since the context lives on the test's stack.
ActionContext* s_Context = nullptr;

TEST_P(MessageListChangeTests, EveryComponentPresentAtItsTurnIsCalledOnce)
{
    const ListChangeCase& c = GetParam();
    GameObject& go = MakeGameObject();
    std::vector<TestHandlerComponent*> components;
    for (int i = 0; i < 4; ++i)
    {
        components.push_back(MakeComponent<TestHandlerComponent>());
        GameObject::AddComponentInternal(go, *components.back());
    }
    // Created but not attached; only Append puts it in the list. It goes into the vector so that
    // index 4 can be used in expectedReceivers.
    TestHandlerComponent* extra = MakeComponent<TestHandlerComponent>();
    components.push_back(extra);
    ActionContext context = {&go, &components, extra, &c, false};
    s_Context = &context;
    components[c.actor]->onMessage = [](TestHandlerComponent&) {
        if (s_Context->done)
            return;
        s_Context->done = true;
        s_Context->listCase->action(*s_Context->go, *s_Context->components, s_Context->extra);
    };

    MessageData data;
    go.SendMessageAny(kLayerChanged, data);
    s_Context = nullptr;

    // Indices become addresses only now, and a component removed during the send can still be
    // expected, because it may have been called before its removal.
    std::vector<Object*> expected;
    for (int index : c.expectedReceivers)
        expected.push_back(components[index]);
    EXPECT_EQ(ReceiversOf("OnLayersChanged"), expected) << c.name;
}

// Only the first case expects a component to be missing, since it is removed before its turn. In
// the other removals the component had already been called or was the caller, so all four remain
// expected.
INSTANTIATE_TEST_SUITE_P(Cases, MessageListChangeTests,
                         ::testing::Values(ListChangeCase{"a later component removed", 1, RemoveLater, {0, 1, 3}},
                                           ListChangeCase{"the caller removes itself", 1, RemoveSelf, {0, 1, 2, 3}},
                                           ListChangeCase{"an earlier component removed", 1, RemoveEarlier, {0, 1, 2, 3}},
                                           ListChangeCase{"an earlier one and itself removed", 1, RemoveEarlierAndSelf, {0, 1, 2, 3}},
                                           ListChangeCase{"a component appended", 2, Append, {0, 1, 2, 3, 4}}));
}  // namespace
