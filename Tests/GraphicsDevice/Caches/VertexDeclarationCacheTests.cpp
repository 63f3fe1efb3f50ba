/*
 * Tests the vertex declaration cache through a subclass that supplies the create and destroy hooks
 * and records their calls. The tests request declarations by channel layout, then compare the
 * returned pointers and the hook counts to see when the cache really created something. Each test
 * calls Clear before its cache goes out of scope, since a base class destructor can no longer
 * reach the overridden destroy hook.
 */
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Caches/VertexDeclarationCache.h"

namespace
{
    class Declaration : public VertexDeclaration
    {
    public:
        explicit Declaration(const VertexChannelsInfo& c) : channels(c) {}
        VertexChannelsInfo channels;
    };

    class CountingCache : public VertexDeclarationCache
    {
    public:
        int created = 0;
        std::vector<VertexChannelsInfo> destroyedInOrder;
        VertexChannelsInfo refused;
        bool refuse = false;

    protected:
        VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) override
        {
            ++created;
            if (refuse && channels == refused)
                return nullptr;
            return new Declaration(channels);
        }
        void DestroyVertexDeclaration(VertexDeclaration* declaration) override
        {
            // The layout is copied out first, because the delete ends the declaration that holds
            // it.
            destroyedInOrder.push_back(static_cast<Declaration*>(declaration)->channels);
            delete declaration;
        }
    };

    VertexChannelsInfo Layout(uint8_t positionOffset, uint8_t normalDimension)
    {
        VertexChannelsInfo info;
        info.channels[kShaderChannelVertex] = {0, positionOffset, kChannelFormatFloat, 3};
        // With the position at offset 0, its three 4-byte floats end at 12, where the normal
        // starts. A dimension of 0 leaves the normal channel as constructed.
        if (normalDimension)
            info.channels[kShaderChannelNormal] = {0, 12, kChannelFormatFloat, normalDimension};
        return info;
    }
}

TEST(VertexDeclarationCache, EqualLayoutsShareOneDeclaration)
{
    CountingCache cache;
    const VertexChannelsInfo a = Layout(0, 3);
    VertexChannelsInfo b;
    // A byte copy also carries over any padding, so the two keys match even when compared as raw
    // memory.
    memcpy(&b, &a, sizeof(a));
    VertexDeclaration* first = cache.GetVertexDecl(a);
    EXPECT_EQ(first, cache.GetVertexDecl(b));
    EXPECT_EQ(1, cache.created);
    EXPECT_NE(first, cache.GetVertexDecl(Layout(0, 4)));
    EXPECT_EQ(2, cache.created);
    cache.Clear();
}

TEST(VertexDeclarationCache, ANullAnswerIsCachedToo)
{
    CountingCache cache;
    cache.refuse = true;
    cache.refused = Layout(4, 0);
    EXPECT_EQ(nullptr, cache.GetVertexDecl(cache.refused));
    EXPECT_EQ(nullptr, cache.GetVertexDecl(cache.refused));
    EXPECT_EQ(1, cache.created);
    cache.Clear();
    // The cached null is dropped without a call to the destroy hook.
    EXPECT_TRUE(cache.destroyedInOrder.empty());
}

TEST(VertexDeclarationCache, ClearDestroysInKeyOrderAndTheNextRequestCreatesAgain)
{
    CountingCache cache;
    // Requested out of order; destroyed in ascending byte order.
    const VertexChannelsInfo layouts[] = {Layout(8, 0), Layout(0, 4), Layout(4, 0), Layout(0, 3)};
    for (const VertexChannelsInfo& layout : layouts)
        cache.GetVertexDecl(layout);
    cache.Clear();
    ASSERT_EQ(4u, cache.destroyedInOrder.size());
    for (size_t i = 1; i < cache.destroyedInOrder.size(); ++i)
        EXPECT_TRUE(cache.destroyedInOrder[i - 1] < cache.destroyedInOrder[i]) << i;
    EXPECT_EQ(0u, cache.GetCount());
    cache.GetVertexDecl(layouts[0]);
    // Four layouts before the clear and one repeated after it make 5.
    EXPECT_EQ(5, cache.created);
    cache.Clear();
}
