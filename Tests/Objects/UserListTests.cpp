/*
 * Pins down the two-way links between user lists and their members, nodes or other lists, and the
 * message walk over them. An entry on one side stores the other side and its index there, so a
 * removal that fills the gap with the last entry must also correct the index kept by the moved
 * one. The first tests build links from locals with null owners and check both directions. The
 * message tests then give nodes real components and change the list from inside a handler while
 * SendMessage is still walking it.
 */
#include <gtest/gtest.h>

#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/UserList.h"
#include "Tests/Objects/GameObjectTestSupport.h"

namespace
{
// Checks both directions of every entry of the list.
void ExpectConsistent(const UserList& list)
{
    for (int i = 0; i < static_cast<int>(list.GetSize()); ++i)
    {
        UserListBase::Entry back = list.GetEntryInOther(i);
        EXPECT_EQ(&list, back.other) << "entry " << i;
        EXPECT_EQ(i, back.index) << "entry " << i;
    }
}

TEST(UserList, AddingANodeAlreadyInAListMovesIt)
{
    UserList first(nullptr), second(nullptr);
    UserListNode a(nullptr), b(nullptr), c(nullptr);
    first.AddUser(a);
    first.AddUser(b);
    first.AddUser(c);
    // The node is still entry 0 of the first list here, so this add has to unlink it there before
    // linking it to the second.
    second.AddUser(a);

    EXPECT_EQ(&second, a.GetList());
    EXPECT_EQ(0, a.GetIndex());
    ASSERT_EQ(2u, first.GetSize());
    // c took a's place.
    EXPECT_EQ(&c, first.GetEntry(0).other);
    EXPECT_EQ(0, c.GetIndex());
    ExpectConsistent(first);
    ExpectConsistent(second);
}

TEST(UserList, RemovingAnEntryMovesTheLastIntoItsPlace)
{
    UserList list(nullptr), other(nullptr);
    UserListNode a(nullptr), b(nullptr);
    list.AddUser(a);
    list.AddUser(b);
    // Linking two lists gives each an entry for the other: index 2 here, index 0 in the other
    // list.
    list.AddUser(other);
    // Slot 0 empties and the last entry, index 2, drops into it. The other list's back index must
    // change from 2 to 0, or its link would point past the end.
    a.Clear();
    ASSERT_EQ(2u, list.GetSize());
    EXPECT_EQ(&other, list.GetEntry(0).other);
    EXPECT_EQ(0, other.GetEntry(0).index);
    EXPECT_FALSE(a.IsInList());
    EXPECT_EQ(-1, a.GetIndex());
    ExpectConsistent(list);
    ExpectConsistent(other);
}

TEST(UserList, ClearDetachesNodesAndRemovesBackEntries)
{
    UserList list(nullptr), other(nullptr);
    UserListNode node(nullptr);
    list.AddUser(node);
    list.AddUser(other);
    list.Clear();
    EXPECT_EQ(0u, list.GetSize());
    EXPECT_FALSE(node.IsInList());
    EXPECT_EQ(-1, node.GetIndex());
    EXPECT_EQ(0u, other.GetSize());
}

TEST(UserList, ClearingALinkedListReindexesTheMovedNode)
{
    UserList a(nullptr), b(nullptr);
    UserListNode n1(nullptr), n2(nullptr);
    a.AddUser(b);  // b's entry 0
    b.AddUser(n1);
    b.AddUser(n2);
    // Removes b's entry 0 from the far side. Entry 2, n2, fills the hole and n1 stays at 1, so b's
    // order becomes n2, n1.
    a.Clear();
    ASSERT_EQ(2u, b.GetSize());
    EXPECT_EQ(&n2, b.GetEntry(0).other);
    EXPECT_EQ(0, n2.GetIndex());
    EXPECT_EQ(1, n1.GetIndex());
    ExpectConsistent(b);
}

TEST(UserList, DestroyingEitherSideUnlinks)
{
    UserList list(nullptr);
    {
        // Both locals die at the closing brace while the outer list lives on, so their destructors
        // must take their entries out of it.
        UserListNode node(nullptr);
        UserList other(nullptr);
        list.AddUser(node);
        list.AddUser(other);
    }
    EXPECT_EQ(0u, list.GetSize());
    UserListNode survivor(nullptr);
    {
        UserList shortLived(nullptr);
        shortLived.AddUser(survivor);
    }
    EXPECT_FALSE(survivor.IsInList());
}

class UserListMessageTests : public GameObjectTestFixture
{
protected:
    // Static so that a handler lambda without captures can reach the list under test.
    static UserList* s_List;
};

UserList* UserListMessageTests::s_List = nullptr;

TEST_F(UserListMessageTests, SendsToEveryUserLastFirst)
{
    TestHandlerComponent* first = MakeComponent<TestHandlerComponent>();
    TestHandlerComponent* second = MakeComponent<TestHandlerComponent>();
    UserList list(nullptr);
    UserListNode nodeA(first), nodeB(second);
    list.AddUser(nodeA);
    list.AddUser(nodeB);
    g_ReceivedMessages.clear();
    MessageData data;
    data.SetInt(7);
    list.SendMessage(kLayerChanged, data);
    ASSERT_EQ(2u, g_ReceivedMessages.size());
    EXPECT_EQ(second, g_ReceivedMessages[0].receiver);
    EXPECT_EQ(first, g_ReceivedMessages[1].receiver);
    EXPECT_EQ(7, g_ReceivedMessages[0].data);
}

TEST_F(UserListMessageTests, AReceiverThatClearsTheListEndsTheWalk)
{
    TestHandlerComponent* users[3] = {MakeComponent<TestHandlerComponent>(), MakeComponent<TestHandlerComponent>(),
                                      MakeComponent<TestHandlerComponent>()};
    UserList list(nullptr);
    UserListNode n0(users[0]), n1(users[1]), n2(users[2]);
    list.AddUser(n0);
    list.AddUser(n1);
    list.AddUser(n2);
    s_List = &list;
    // The walk starts at index 2, so this handler runs first and empties the list before indices 1
    // and 0 get their turn.
    users[2]->onMessage = [](TestHandlerComponent&) { s_List->Clear(); };
    g_ReceivedMessages.clear();
    list.SendMessage(kLayerChanged);
    ASSERT_EQ(1u, g_ReceivedMessages.size());
    EXPECT_EQ(users[2], g_ReceivedMessages[0].receiver);
    EXPECT_FALSE(n0.IsInList());
}

TEST_F(UserListMessageTests, AReceiverThatDropsAnotherUserIsNotVisitedTwice)
{
    TestHandlerComponent* users[3] = {MakeComponent<TestHandlerComponent>(), MakeComponent<TestHandlerComponent>(),
                                      MakeComponent<TestHandlerComponent>()};
    UserList list(nullptr);
    UserListNode n0(users[0]), n1(users[1]), n2(users[2]);
    list.AddUser(n0);
    list.AddUser(n1);
    list.AddUser(n2);
    static UserListNode* s_Drop;
    s_Drop = &n0;
    // n1 drops n0: n2 moves into n0's place at index 0, already visited.
    users[1]->onMessage = [](TestHandlerComponent&) { s_Drop->Clear(); };
    g_ReceivedMessages.clear();
    list.SendMessage(kLayerChanged);
    // One delivery each for n2 and n1. n0 left before its turn, and slot 0, now holding n2, must
    // not deliver again.
    ASSERT_EQ(2u, g_ReceivedMessages.size());
    EXPECT_EQ(users[2], g_ReceivedMessages[0].receiver);
    EXPECT_EQ(users[1], g_ReceivedMessages[1].receiver);
}
}  // namespace
