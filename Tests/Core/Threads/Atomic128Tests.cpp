#include <gtest/gtest.h>

#include <cpuid.h>
#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "Runtime/Core/Threads/Atomic128.h"

// The containers are only lock-free when the 16-byte swap is the processor's
// cmpxchg16b, inlined by the compiler rather than a libatomic call.
static_assert(__GCC_HAVE_SYNC_COMPARE_AND_SWAP_16, "the compiler must inline the 16-byte swap");

TEST(Atomic128, ProcessorHasTheSixteenByteCompareExchange)
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    ASSERT_TRUE(__get_cpuid(1, &eax, &ebx, &ecx, &edx));
    EXPECT_NE(ecx & bit_CMPXCHG16B, 0u);
}

TEST(Atomic128, BinaryImportsNoLibatomicSwap)
{
    std::ifstream file("/proc/self/exe", std::ios::binary);
    ASSERT_TRUE(file.good());
    std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(image.size(), 1000u);
    // Built at run time so that the binary does not contain the name it looks for.
    std::string compareExchange = "__atomic_compare_exchangeX16";
    std::string load = "__atomic_loadX16";
    compareExchange[25] = '_';
    load[13] = '_';
    EXPECT_EQ(image.find(compareExchange), std::string::npos);
    EXPECT_EQ(image.find(load), std::string::npos);
}

TEST(Atomic128, SwapComparesPointerAndTagTogether)
{
    alignas(16) atomic_word2 word = {};
    word = MakeTaggedWord(&word, 7);
    EXPECT_EQ(TaggedWordPointer(word), &word);
    EXPECT_EQ(TaggedWordTag(word), 7u);

    // Same pointer, stale tag: refused, and the current value is handed back.
    atomic_word2 stale = MakeTaggedWord(&word, 6);
    EXPECT_FALSE(AtomicCompareExchangeTaggedWord(&word, stale, MakeTaggedWord(nullptr, 8)));
    EXPECT_EQ(TaggedWordTag(stale), 7u);
    EXPECT_TRUE(AtomicCompareExchangeTaggedWord(&word, stale, MakeTaggedWord(nullptr, 8)));
    EXPECT_EQ(TaggedWordPointer(AtomicLoadTaggedWord(&word)), nullptr);
    EXPECT_EQ(AtomicLoadTaggedTag(&word), 8u);

    // The tag wraps without touching the pointer half or the padding.
    atomic_word2 wrapped = MakeTaggedWord(&word, 0xFFFFFFFFu);
    atomic_word2 next = MakeTaggedWord(&word, TaggedWordTag(wrapped) + 1);
    EXPECT_EQ(TaggedWordTag(next), 0u);
    EXPECT_EQ(TaggedWordPointer(next), &word);
    EXPECT_EQ(uint32_t(next >> 96), 0u);
}

// The lists' reads take no locked instruction: the tag, the pointer, the tag
// again. A writer that swaps the word between pairs whose pointer and tag
// belong together (even tags with one pointer, odd with the other) must never
// be seen half-way, as two plain 8-byte loads are now and then.
TEST(Atomic128, ConsistentLoadNeverSeesHalfOfAPair)
{
    alignas(16) static char pointees[2];
    alignas(16) static atomic_word2 word = MakeTaggedWord(&pointees[0], 0);
    std::atomic<bool> stop{false};
    std::thread writer([&stop]() {
        atomic_word2 current = MakeTaggedWord(&pointees[0], 0);
        for (uint32_t tag = 1; !stop.load(std::memory_order_relaxed); ++tag)
        {
            atomic_word2 next = MakeTaggedWord(&pointees[tag & 1], tag);
            while (!AtomicCompareExchangeTaggedWord(&word, current, next))
            {
            }
            current = next;
        }
    });
    int mismatches = 0;
    uint32_t lastTag = 0;
    bool tagsMoved = false;
    for (int i = 0; i < 2000000; ++i)
    {
        atomic_word2 seen = AtomicLoadTaggedWordConsistent(&word);
        if (TaggedWordPointer(seen) != &pointees[TaggedWordTag(seen) & 1])
            ++mismatches;
        tagsMoved = tagsMoved || TaggedWordTag(seen) != lastTag;
        lastTag = TaggedWordTag(seen);
    }
    stop = true;
    writer.join();
    EXPECT_EQ(0, mismatches);
    EXPECT_TRUE(tagsMoved);
}

// The single-half stores leave the other half (and the padding) as it was.
TEST(Atomic128, SingleHalfStoresKeepTheOtherHalf)
{
    char target = 0;
    alignas(16) atomic_word2 word = MakeTaggedWord(&target, 41);
    AtomicStoreTaggedTag(&word, 42);
    EXPECT_EQ(TaggedWordPointer(AtomicLoadTaggedWordConsistent(&word)), &target);
    EXPECT_EQ(TaggedWordTag(word), 42u);
    AtomicStoreTaggedPointer(&word, nullptr);
    EXPECT_EQ(TaggedWordPointer(word), nullptr);
    EXPECT_EQ(TaggedWordTag(word), 42u);
    EXPECT_EQ(uint32_t(word >> 96), 0u);
}
