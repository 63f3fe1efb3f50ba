// The search node pool and the open list.
#include <gtest/gtest.h>

#include "Runtime/AI/Detour/DetourNode.h"
#include "Tests/AI/NavTestSupport.h"

using namespace Nav;

namespace
{
// Covers the node pool's fixed capacity, lookup, clearing and size limits, then the queue's order
// and the spread of the reference hash. Lookups compare node pointers, since a node must stay the
// same object while its reference is known. Pools and queues are local to their test.
class NodePool : public NavTest::NavFixture
{
};
}  // namespace

TEST_F(NodePool, FullPoolStillFindsItsNodes)
{
    dtNodePool pool(2, 1);
    dtNode* a = pool.getNode(10);
    dtNode* b = pool.getNode(20);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(nullptr, pool.getNode(30));
    EXPECT_EQ(a, pool.getNode(10));
    EXPECT_EQ(b, pool.findNode(20));
    EXPECT_EQ(1u, pool.getNodeIdx(a));
    EXPECT_EQ(a, pool.getNodeAtIdx(1));
}

TEST_F(NodePool, ClearForgetsNodesAndStartsAtIndexZero)
{
    dtNodePool pool(8, 4);
    dtNode* first = pool.getNode(5);
    pool.getNode(6);
    pool.clear();
    EXPECT_EQ(nullptr, pool.findNode(5));
    // The pointer taken before the clear is compared with the new node, so the pool must reuse its
    // storage in the same order.
    EXPECT_EQ(first, pool.getNode(99)) << "index 0 is handed out again";
    EXPECT_EQ(0u, first->pidxAndFlags);
}

TEST_F(NodePool, TwoReferencesInOneBucketAreBothFound)
{
    // One bucket: every reference shares it, the later one heads the chain.
    dtNodePool pool(4, 1);
    // This reference goes in first, so finding it below means walking past the head of the chain.
    dtNode* a = pool.getNode(0x1234);
    dtNode* b = pool.getNode(0x5678);
    EXPECT_EQ(a, pool.findNode(0x1234));
    EXPECT_EQ(b, pool.findNode(0x5678));
}

TEST_F(NodePool, SizesThatAliasTheEndMarkAreRefused)
{
    dtNodePool big(65535, 1024);
    EXPECT_FALSE(big.isValid());
    EXPECT_EQ(nullptr, big.getNode(1));
    dtNodePool largest(65534, 16384);
    EXPECT_TRUE(largest.isValid());
    // 1024 and 16384 buckets pass, while 3, not a power of two, is refused.
    dtNodePool oddHash(16, 3);
    EXPECT_FALSE(oddHash.isValid());
}

TEST_F(NodePool, HeapPopsSmallestTotalFirst)
{
    dtNode nodes[5] = {};
    const float totals[5] = {3, 1, 2, 5, 4};
    dtNodeQueue queue(5);
    for (int i = 0; i < 5; ++i)
    {
        nodes[i].total = totals[i];
        queue.push(&nodes[i]);
    }
    // The total changes first and modify then restores the heap order: from 5, the last to pop, to
    // 0.5, the first.
    nodes[3].total = 0.5f;
    queue.modify(&nodes[3]);
    std::vector<float> order;
    while (!queue.empty())
        order.push_back(queue.pop()->total);
    EXPECT_EQ((std::vector<float>{0.5f, 1, 2, 3, 4}), order);
}

TEST_F(NodePool, HashOfAReferenceMatchesTheMixingSteps)
{
    // Bucket spread of consecutive references in a 1024-bucket pool.
    std::vector<int> used(1024, 0);
    for (dtPolyRef r = 0; r < 4096; ++r)
        ++used[dtHashRef((dtPolyRef(1) << 48) | (dtPolyRef(3) << 20) | r) & 1023];
    int empty = 0;
    for (int c : used)
        empty += c == 0;
    // 4096 references over 1024 buckets average four each; an even random spread would leave about
    // 19 empty.
    EXPECT_LT(empty, 100);
    EXPECT_EQ(dtHashRef(0), static_cast<uint32_t>([] {
                  uint64_t a = ~uint64_t(0);
                  a ^= a >> 31;
                  a *= 21;
                  a ^= a >> 11;
                  a += a << 6;
                  a ^= a >> 22;
                  return a;
              }()));
}
