/*
 * Checks string handles that either point into a built-in buffer of common texts or share a heap
 * block headed by a packed label and reference count. The fixture registers a counting allocator
 * under a label of its own, so its tests see how many blocks a text costs and when they go back.
 * The other tests mostly read the header through the text pointer, with the label in the upper 16
 * bits and the count in the lower 16, and follow it through copying, release, saturation and
 * threads.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Strings/CommonStrings.h"
#include "Runtime/Core/Strings/ConstantString.h"

using namespace Vezod::CommonString;

namespace
{
// Counts what is allocated and freed under its label.
class CountingAllocator : public BaseAllocator
{
public:
    CountingAllocator() : BaseAllocator("CountingAllocator") {}
    void* Allocate(size_t size, int align) override
    {
        // aligned_alloc wants a multiple of the alignment, so 11 bytes at alignment 16 become 16;
        // the mask works only for powers of two. The records below keep the 11 that was asked for.
        void* p = aligned_alloc((size_t)align, (size + (size_t)align - 1) & ~((size_t)align - 1));
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Live[p] = size;
        ++m_Allocations;
        m_LastSize = size;
        return p;
    }
    void* Reallocate(void*, size_t, int) override { return nullptr; }
    void Deallocate(void* p) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // The entry goes before the memory does, under one lock. Once the address can be handed
        // out again, its old entry is gone and a new one cannot be erased by mistake.
        m_Live.erase(p);
        ++m_Frees;
        free(p);
    }
    bool Contains(const void* p) const override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Live.count(const_cast<void*>(p)) != 0;
    }
    size_t GetPtrSize(const void* p) const override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        auto it = m_Live.find(const_cast<void*>(p));
        return it != m_Live.end() ? it->second : 0;
    }
    int m_Allocations = 0;
    int m_Frees = 0;
    size_t m_LastSize = 0;

private:
    mutable std::mutex m_Lock;
    std::map<void*, size_t> m_Live;
};

class ConstantStringBlocks : public ::testing::Test
{
protected:
    void SetUp() override { m_Label = GetMemoryManager().AddCustomAllocator(&m_Allocator); }
    void TearDown() override { GetMemoryManager().RemoveCustomAllocator(m_Label); }

    // Registration takes a pointer to this member, which outlives TearDown and so is still valid
    // when the label is removed.
    CountingAllocator m_Allocator;
    MemLabelId m_Label;
};
}

TEST_F(ConstantStringBlocks, CommonTextAllocatesNothing)
{
    {
        // The inner scope ends before the counters are read, so the destructors have run and a
        // stray free would show.
        ConstantString name("m_Name", m_Label);
        ConstantString copy(name);
        ConstantString empty("", m_Label);
        EXPECT_EQ(empty.data(), gLiteralEmpty);
    }
    EXPECT_EQ(m_Allocator.m_Allocations, 0);
    EXPECT_EQ(m_Allocator.m_Frees, 0);
}

TEST_F(ConstantStringBlocks, SharedBlockIsFreedOnceUnderItsLabel)
{
    {
        ConstantString first("Player", m_Label);
        EXPECT_EQ(m_Allocator.m_Allocations, 1);
        EXPECT_EQ(m_Allocator.m_LastSize, 11u) << "header, six characters and the terminator";
        EXPECT_EQ(GetAllocatedStringHeader(first.data()), (m_Label.identifier << 16) | 1u);
        ConstantString second(first);
        EXPECT_EQ(GetRefCount(GetAllocatedStringHeader(first.data())), 2u);
        EXPECT_EQ(m_Allocator.m_Allocations, 1);
    }
    // Two handles die but one block goes back: the count falls from 2 to 1, then to 0.
    EXPECT_EQ(m_Allocator.m_Frees, 1);
}

TEST(ConstantString, CommonTextIsReferencedInPlace)
{
    std::string name = "m_Name";
    ConstantString handle(name.c_str());
    EXPECT_EQ(handle.data(), gLiteral_m_Name);
    // The offset pins the layout of the common buffer: a text inserted ahead of this one would
    // move it.
    EXPECT_EQ(handle.data() - BufferBegin, 427);
    EXPECT_TRUE(handle.is_common());

    ConstantString empty;
    EXPECT_EQ(empty.data(), gLiteralEmpty);
    handle.create_empty();
    EXPECT_EQ(handle.data() - BufferBegin, 1042);
}

TEST(ConstantString, OtherTextIsCopiedOnceWithLabelAndCount)
{
    const MemLabelId label = kMemString;
    ConstantString first("Player", label);
    ASSERT_FALSE(first.is_common());
    EXPECT_STREQ(first.c_str(), "Player");
    EXPECT_EQ(GetAllocatedStringHeader(first.data()), (label.identifier << 16) | 1u);
    {
        ConstantString second(first);
        EXPECT_EQ(second.data(), first.data());
        EXPECT_EQ(GetRefCount(GetAllocatedStringHeader(first.data())), 2u);
        ConstantString third;
        third = second;
        EXPECT_EQ(GetRefCount(GetAllocatedStringHeader(first.data())), 3u);
    }
    EXPECT_EQ(GetRefCount(GetAllocatedStringHeader(first.data())), 1u);
    EXPECT_EQ(GetLabel(GetAllocatedStringHeader(first.data())), label);

    // Assigning the same text again makes a second, independent block.
    ConstantString other("Player", label);
    EXPECT_NE(other.data(), first.data());
    EXPECT_TRUE(other == first);
}

TEST(ConstantString, AssignFromOwnTextKeepsIt)
{
    ConstantString handle("a text of its own");
    // The source lies inside the handle's own block, so the new text must be secured before the
    // old block is released.
    handle.assign(handle.c_str(), kMemString);
    EXPECT_STREQ(handle.c_str(), "a text of its own");
    handle = handle;
    EXPECT_STREQ(handle.c_str(), "a text of its own");
}

TEST(ConstantString, CleanupLeavesNullAndReadsEmpty)
{
    ConstantString handle("temporary");
    handle.cleanup();
    EXPECT_EQ(handle.data(), nullptr);
    EXPECT_STREQ(handle.c_str(), "");
    EXPECT_TRUE(handle.empty());
    handle.cleanup();  // releasing twice does nothing
    EXPECT_EQ(handle.data(), nullptr);
}

TEST(ConstantString, LabelHelpersSplitTheHeader)
{
    AllocatedStringHeader header = (77u << 16) | 5u;
    EXPECT_EQ(GetLabel(header).identifier, 77u);
    EXPECT_EQ(GetRefCount(header), 5u);
    // 300 does not fit in 8 bits, so a label cut to a byte would come back as 44. The count of 5
    // must stay untouched.
    SetLabel(header, MemLabelId(300));
    EXPECT_EQ(header, (300u << 16) | 5u);
}

// The count has 16 bits. Sharing past 65,535 would carry into the label bits, and the
// next release would free the block under other handles' feet.
TEST(ConstantString, CountNeverPassesItsSixteenBits)
{
    ConstantString original("shared by very many handles");
    // The original holds one reference, so 65,534 copies fill the count to 65,535. The remaining
    // 4,466 must get their text from elsewhere.
    std::vector<ConstantString> copies(70000);
    for (ConstantString& copy : copies)
        copy = original;

    AllocatedStringHeader header = GetAllocatedStringHeader(original.data());
    EXPECT_EQ(GetRefCount(header), 0xFFFFu);
    EXPECT_EQ(GetLabel(header), kMemString);
    EXPECT_NE(copies.back().data(), original.data()) << "a full block must not be shared further";
    EXPECT_STREQ(copies.back().c_str(), "shared by very many handles");

    // Destroys 69,990 handles, most of them on the original's block, which must survive because
    // the original still uses it.
    copies.resize(10);
    EXPECT_STREQ(original.c_str(), "shared by very many handles");
    EXPECT_EQ(GetLabel(GetAllocatedStringHeader(original.data())), kMemString);
}

TEST(ConstantString, CopiesAndReleasesFromSeveralThreads)
{
    ConstantString original("threads share this");
    auto work = [&original] {
        for (int i = 0; i < 20000; ++i)
        {
            // Each round adds two references and drops both. A lost update in any of the 60,000
            // rounds would leave a final count other than 1.
            ConstantString copy(original);
            ConstantString other;
            other = copy;
        }
    };
    std::thread a(work), b(work), c(work);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(GetRefCount(GetAllocatedStringHeader(original.data())), 1u);
}
