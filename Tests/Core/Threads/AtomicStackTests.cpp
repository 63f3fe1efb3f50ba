/*
 * Checks the tagged lists for last-in first-out order, moving whole chains, and a tag that
 * advances with each successful change, then stresses one stack from eight threads. The nodes
 * belong to the tests and are linked through their own m_Next, so they must outlive their time in
 * a list. AtomicList is checked for comparing node and tag together, ConcurrentStack for creation,
 * locking and destruction.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Core/Threads/AtomicList.h"
#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Core/Threads/ConcurrentStack.h"

TEST(AtomicStack, PopsInReverseOrderAndAdvancesTheTagPerChange)
{
    AtomicStack* stack = CreateAtomicStack();
    ASSERT_NE(stack, nullptr);
    // The 16-byte compare-exchange needs its operand on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stack) % 16, 0u);
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(stack->Tag(), 0u);

    AtomicNode nodes[3] = {};
    for (AtomicNode& node : nodes)
        stack->Push(&node);
    EXPECT_EQ(stack->Tag(), 3u);
    EXPECT_EQ(stack->Pop(), &nodes[2]);
    EXPECT_EQ(stack->Pop(), &nodes[1]);
    EXPECT_EQ(stack->Pop(), &nodes[0]);
    EXPECT_EQ(stack->Tag(), 6u);

    // Popping an empty stack changes nothing, not even the tag.
    EXPECT_EQ(stack->Pop(), nullptr);
    EXPECT_EQ(stack->Tag(), 6u);
    EXPECT_TRUE(stack->IsEmpty());
    DestroyAtomicStack(stack);
}

TEST(AtomicStack, PushAllAndPopAllMoveWholeChains)
{
    AtomicStack stack;
    AtomicNode bottom = {}, a = {}, b = {}, c = {};
    stack.Push(&bottom);
    a.m_Next = &b;
    b.m_Next = &c;
    // Takes the first and last node of a chain that is already linked. The last one's link is set
    // to the old top, and the whole chain counts as one change: the tag goes from 1 to 2, not 4.
    stack.PushAll(&a, &c);
    EXPECT_EQ(stack.Tag(), 2u);
    EXPECT_EQ(c.Next(), &bottom);

    AtomicNode* chain = stack.PopAll();
    EXPECT_EQ(stack.Tag(), 3u);
    EXPECT_TRUE(stack.IsEmpty());
    std::vector<AtomicNode*> order;
    for (AtomicNode* node = chain; node; node = node->Next())
        order.push_back(node);
    EXPECT_EQ(order, (std::vector<AtomicNode*>{&a, &b, &c, &bottom}));
    EXPECT_EQ(stack.PopAll(), nullptr);
}

// Eight threads pop and push back the same nodes: a swap that succeeds on a stale
// word (the ABA hazard) hands one node to two threads or loses one.
TEST(AtomicStack, EightThreadsNeverShareOrLoseANode)
{
    const int kNodes = 64;
    const int kThreads = 8;
    const int kRounds = 20000;
    AtomicStack stack;
    std::vector<AtomicNode> nodes(kNodes);
    std::vector<std::atomic<int>> owners(kNodes);
    for (int i = 0; i < kNodes; ++i)
    {
        nodes[i] = AtomicNode();
        // The node carries its index, which leads a thread that pops it to the matching owners
        // entry.
        nodes[i].data[0] = reinterpret_cast<void*>(intptr_t(i));
        owners[i] = 0;
        stack.Push(&nodes[i]);
    }
    std::atomic<int> sharedNodes(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round)
            {
                AtomicNode* node = stack.Pop();
                if (!node)
                    continue;
                int id = int(reinterpret_cast<intptr_t>(node->data[0]));
                // exchange returns the previous mark: 1 means another thread holds this node at
                // the same moment.
                if (owners[id].exchange(1) != 0)
                    sharedNodes.fetch_add(1);
                // The mark must be cleared before the push. Afterwards another thread could pop
                // the node at once, find the old 1 and report sharing that never happened.
                owners[id].store(0);
                stack.Push(node);
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(sharedNodes.load(), 0);
    std::vector<int> seen(kNodes, 0);
    int count = 0;
    // The bound on count ends the walk if the links form a cycle; it then stops at 65, which fails
    // the check below.
    for (AtomicNode* node = stack.PopAll(); node && count <= kNodes; node = node->Next(), ++count)
        seen[int(reinterpret_cast<intptr_t>(node->data[0]))]++;
    EXPECT_EQ(count, kNodes);
    EXPECT_EQ(seen, std::vector<int>(kNodes, 1));
}

TEST(AtomicList, ClearSucceedsOnlyOnTheExpectedWord)
{
    AtomicList list;
    list.Init();
    AtomicNode node = {};
    list.Reset(&node, 5);
    uint32_t tag = 0;
    EXPECT_EQ(list.Load(tag), &node);
    EXPECT_EQ(tag, 5u);
    EXPECT_EQ(list.Peek(), &node);

    struct Case { AtomicNode* node; uint32_t tag; bool cleared; };
    // The refused rows come first, because the successful one changes the word they are compared
    // with.
    const Case cases[] = {
        {&node, 4, false},   // stale tag
        {nullptr, 5, false}, // wrong node
        {&node, 5, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(list.Clear(c.node, c.tag), c.cleared ? &node : nullptr) << c.tag;
    }
    EXPECT_EQ(list.Load(tag), nullptr);
    EXPECT_EQ(tag, 6u);

    // Touch stores the given tag instead of advancing the old one: 6 becomes 42, and the list
    // stays empty.
    list.Touch(42);
    EXPECT_EQ(list.Peek(), nullptr);
    EXPECT_EQ(list.Tag(), 42u);
    AtomicList::Relax();
}

TEST(ConcurrentStack, CreatesEmptyAndDestroys)
{
    ConcurrentStack* stack = CreateConcurrentStack();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stack) % 16, 0u);
    EXPECT_EQ(stack->m_Head, nullptr);
    {
        // The inner scope releases the mutex before the stack that holds it is destroyed.
        AutoLock lock(stack->m_Mutex);
    }
    DestroyConcurrentStack(stack);
}
