/*
 * Pins down the ordering, duplicate and hashing rules of a sorted array keyed by 128-bit hashes,
 * and the comparison that turns two such arrays into lists of additions and removals. Sorting is
 * put off: pushes and some removals leave the array unsorted, and operations that need order
 * restore it and drop duplicates. The combined hash depends on the set of keys alone, so equal
 * sets match whatever order they were filled in.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GI/Enlighten/SortedHashArray.h"

namespace
{
// The first word is the more significant one for ordering; the second only breaks ties.
Hash128 H(uint64_t first, uint64_t second = 0)
{
    Hash128 h;
    h.hashData.u64[0] = first;
    h.hashData.u64[1] = second;
    return h;
}

// The key has to stay the first member, since the array reads the hash from the start of the
// element.
struct Record
{
    Hash128 key;
    int payload;
};

// Walks the array as it stands without sorting it, so a test can see the order a removal left
// behind.
std::vector<uint64_t> Firsts(const SortedHashArray<Hash128>& a)
{
    std::vector<uint64_t> out;
    for (const Hash128& h : a)
        out.push_back(h.hashData.u64[0]);
    return out;
}

TEST(SortedHashArray, SortDropsDuplicatesAndTheCombinedHashIgnoresOrder)
{
    SortedHashArray<Hash128> bab, ab;
    bab.push_back(H(2));
    bab.push_back(H(1));
    bab.push_back(H(2));
    ab.push_back(H(1));
    ab.push_back(H(2));
    bab.sort();
    EXPECT_EQ(Firsts(bab), (std::vector<uint64_t>{1, 2}));
    // Here ab was never sorted explicitly and bab held a duplicate, yet both stand for the set {1,
    // 2}.
    EXPECT_EQ(bab.GetCombinedHash(), ab.GetCombinedHash());
    EXPECT_NE(bab.GetCombinedHash(), Hash128());
    // The second word orders keys whose first words are equal, as unsigned values.
    SortedHashArray<Hash128> words;
    words.push_back(H(1, ~0ull));
    words.push_back(H(1, 1));
    words.push_back(H(~0ull, 0));
    words.sort();
    // Compared as signed values, ~0 would be -1 and would come before 1.
    EXPECT_EQ(words[0].hashData.u64[1], 1u);
    EXPECT_EQ(words[1].hashData.u64[1], ~0ull);
    EXPECT_EQ(words[2].hashData.u64[0], ~0ull);
}

TEST(SortedHashArray, EmptyCombinedHashIsZeroAfterPushAndRemove)
{
    SortedHashArray<Hash128> a;
    EXPECT_EQ(a.GetCombinedHash(), Hash128());
    a.push_back(H(7));
    EXPECT_NE(a.GetCombinedHash(), Hash128());
    // Removing the last key must bring the hash back to zero, not leave the value computed for key
    // 7.
    a.remove(H(7));
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.GetCombinedHash(), Hash128());
}

TEST(SortedHashArray, RemoveCases)
{
    // An absent key changes nothing but still sorts and drops duplicates.
    SortedHashArray<Hash128> a;
    a.push_back(H(3));
    a.push_back(H(1));
    a.push_back(H(3));
    a.remove(H(9));
    EXPECT_EQ(Firsts(a), (std::vector<uint64_t>{1, 3}));
    EXPECT_FALSE(a.IsUnsorted());
    // Removing the first of three sorted keys moves the last one into its place.
    SortedHashArray<Hash128> b;
    for (uint64_t k : {1, 2, 3})
        b.push_back(H(k));
    b.sort();
    b.remove(H(1));
    EXPECT_EQ(Firsts(b), (std::vector<uint64_t>{3, 2}));
    // After the move, {1, 2, 3} has become {3, 2}, so the array must report that it needs sorting
    // again.
    EXPECT_TRUE(b.IsUnsorted());
}

TEST(SortedHashArray, RecordsAreKeyedByTheirLeadingHash)
{
    SortedHashArray<Record> records;
    records.push_back(Record{H(5), 1});
    records.push_back(Record{H(5), 2});
    records.push_back(Record{H(4), 3});
    SortedHashArray<Hash128> keys;
    keys.push_back(H(4));
    keys.push_back(H(5));
    // Fields after the key do not count.
    EXPECT_EQ(records.GetCombinedHash(), keys.GetCombinedHash());
    // The two records with key 5 count as duplicates despite their different payloads, so one of
    // them is dropped.
    EXPECT_EQ(records.size(), 2u);
}

TEST(CompareHashes, ListsAdditionsAndRemovalsInKeyOrder)
{
    // The add list is wanted minus current, and the remove list is current minus wanted, both
    // ascending whatever the input order.
    struct Case
    {
        std::vector<uint64_t> current, wanted, add, remove;
    };
    const Case cases[] = {
        {{1, 3}, {2, 3, 4}, {2, 4}, {1}},           // A, C against B, C, D
        {{}, {9, 2, 5}, {2, 5, 9}, {}},             // everything to add, ascending
        {{4, 8}, {}, {}, {4, 8}},                   // everything to remove
        {{7, 1, 1}, {1, 7}, {}, {}},                // the same keys
    };
    for (const Case& c : cases)
    {
        SortedHashArray<Hash128> current, wanted;
        for (uint64_t k : c.current)
            current.push_back(H(k));
        for (uint64_t k : c.wanted)
            wanted.push_back(H(k));
        JobArray<Hash128, Hash128> jobs(kMemTempAlloc);
        // The return value is the total number of changes: the first case adds 2 and 4 and removes
        // 1, giving 3.
        int result = CompareHashes(current, wanted, jobs);
        std::vector<uint64_t> add, remove;
        for (const Hash128& h : jobs.add)
            add.push_back(h.hashData.u64[0]);
        for (const Hash128& h : jobs.remove)
            remove.push_back(h.hashData.u64[0]);
        EXPECT_EQ(add, c.add);
        EXPECT_EQ(remove, c.remove);
        EXPECT_EQ(result, int(c.add.size() + c.remove.size()));
    }
}

TEST(CompareHashes, EqualSetsTouchNothingAndAChangeIsSeen)
{
    SortedHashArray<Hash128> a, b;
    for (uint64_t k : {3, 1, 2})
        a.push_back(H(k));
    for (uint64_t k : {2, 3, 1})
        b.push_back(H(k));
    JobArray<Hash128, Hash128> jobs(kMemTempAlloc);
    // This comparison hashes both arrays while they are equal, which sets up the stale-hash check
    // below.
    EXPECT_EQ(CompareHashes(a, b, jobs), 0);
    EXPECT_TRUE(jobs.add.empty() && jobs.remove.empty());
    // A change after the combined hash was cached makes it stale again.
    b.push_back(H(4));
    EXPECT_EQ(CompareHashes(a, b, jobs), 1);
    ASSERT_EQ(jobs.add.size(), 1u);
    EXPECT_EQ(jobs.add[0].hashData.u64[0], 4u);
}
}  // namespace
