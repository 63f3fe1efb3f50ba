#include <gtest/gtest.h>

#include <cpuid.h>
#include <fstream>
#include <iterator>
#include <string>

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
