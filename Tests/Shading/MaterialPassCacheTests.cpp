#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GraphicsDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/Shading/MaterialPassCache.h"

using Vezod::CachedShaderEntry;
using Vezod::CachedShaderPass;

namespace
{
    // A recording that notes its replays and its destruction.
    class NotedList : public GfxDisplayList
    {
    public:
        explicit NotedList(std::vector<int>* destroyed, int id) : m_Destroyed(destroyed), m_ID(id) {}
        ~NotedList() override { m_Destroyed->push_back(m_ID); }
        void Call(Rizuzev::ShaderPassContext&) override {}

    private:
        std::vector<int>* m_Destroyed;
        int m_ID;
    };

    ShaderKeywordSet Keywords(int index)
    {
        ShaderKeywordSet set;
        set.Enable(index);
        return set;
    }

    struct PassCacheFixture : ::testing::Test
    {
        std::vector<int> destroyed;

        CachedShaderEntry Entry(int id)
        {
            CachedShaderEntry entry;
            entry.m_DisplayList = new NotedList(&destroyed, id);
            entry.m_Keywords = Keywords(id);
            return entry;
        }
        static std::vector<int> Bytes(const CachedShaderPass& pass)
        {
            return {pass.m_MRUIndices[0], pass.m_MRUIndices[1], pass.m_MRUIndices[2], pass.m_MRUIndices[3]};
        }
    };
}

TEST_F(PassCacheFixture, AFifthKeywordSetOverwritesTheSlotOfTheOldestWithoutHits)
{
    CachedShaderPass pass;
    EXPECT_EQ((std::vector<int>{3, 2, 1, 0}), Bytes(pass));
    EXPECT_EQ(nullptr, pass.FindEntry(ShaderKeywordSet()));   // zero keywords never match an empty record
    for (int id = 0; id < 4; ++id)
        pass.InsertEntry(Entry(id));
    EXPECT_EQ((std::vector<int>{0x83, 0x82, 0x81, 0x80}), Bytes(pass));
    pass.InsertEntry(Entry(4));
    EXPECT_EQ(Keywords(4), pass.m_Entries[0].m_Keywords);
    EXPECT_EQ((std::vector<int>{0}), destroyed);
    EXPECT_EQ(nullptr, pass.FindEntry(Keywords(0)));
    EXPECT_EQ(&pass.m_Entries[0], pass.FindEntry(Keywords(4)));
    // Every filled slot is compared, whatever the bytes say.
    for (int id = 1; id < 4; ++id)
        EXPECT_EQ(&pass.m_Entries[id], pass.FindEntry(Keywords(id))) << id;

    pass.ReleaseAll();
    EXPECT_EQ((std::vector<int>{3, 2, 1, 0}), Bytes(pass));
    EXPECT_EQ(5u, destroyed.size());
    EXPECT_EQ(nullptr, pass.FindEntry(Keywords(4)));
    EXPECT_EQ(nullptr, pass.m_Entries[1].m_DisplayList);
}

// The recency rule as it stands: a hit at position k moves byte k, which need
// not name slot k. After a hit on B the byte of A comes first, so once the
// slots are full B goes before A, which was never used again.
TEST_F(PassCacheFixture, AfterAHitTheRecencyBytesNoLongerFollowTheSlots)
{
    CachedShaderPass pass;
    pass.InsertEntry(Entry(10));   // A in slot 0
    pass.InsertEntry(Entry(11));   // B in slot 1
    EXPECT_EQ((std::vector<int>{0x81, 0x80, 3, 2}), Bytes(pass));
    ASSERT_EQ(&pass.m_Entries[1], pass.FindEntry(Keywords(11)));
    EXPECT_EQ((std::vector<int>{0x80, 0x81, 3, 2}), Bytes(pass));
    pass.InsertEntry(Entry(12));   // slot 2
    pass.InsertEntry(Entry(13));   // slot 3
    EXPECT_TRUE(destroyed.empty());
    pass.InsertEntry(Entry(14));   // into slot 1: B, though it was used after A
    EXPECT_EQ((std::vector<int>{11}), destroyed);
    EXPECT_EQ(nullptr, pass.FindEntry(Keywords(11)));
    EXPECT_EQ(&pass.m_Entries[0], pass.FindEntry(Keywords(10)));
    EXPECT_EQ(&pass.m_Entries[1], pass.FindEntry(Keywords(14)));
    pass.ReleaseAll();
}
