// The render queues' sort against std::sort on the same keys: the same
// multiset, sorted, for the sizes around its thresholds and the inputs that
// break naive quicksorts, with no workers and with several; the job budget by
// size.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/RenderLoops/QSortInternal.h"

namespace
{
// Ordering looks at key alone. The payload is the record's place in the input, so after an
// unstable sort it still shows whether a record was lost or doubled.
struct SortRecord
{
    uint32_t key;
    uint32_t payload;
};

// Orders by key and can count its calls. The counter is held by pointer so that copies of the
// sorter add to one total; it is atomic because sort jobs may compare on several threads at once.
// A null pointer turns counting off.
struct ByKey
{
    std::atomic<int>* calls;
    bool operator()(const SortRecord& a, const SortRecord& b) const
    {
        if (calls != nullptr)
            calls->fetch_add(1, std::memory_order_relaxed);
        return a.key < b.key;
    }
};

// Builds one input shape by name; "random" matches no branch and keeps the drawn key. "organ"
// rises and then falls: count 8 gives 0, 1, 2, 3, 4, 3, 2, 1.
std::vector<SortRecord> MakeInput(const std::string& kind, int count, std::mt19937& random)
{
    std::vector<SortRecord> records(count);
    for (int i = 0; i < count; ++i)
    {
        // Drawn even when the shape overwrites it, so the generator advances by count for each
        // shape alike.
        uint32_t key = static_cast<uint32_t>(random());
        if (kind == "equal")
            key = 7;
        else if (kind == "sorted")
            key = i;
        else if (kind == "reversed")
            key = count - i;
        else if (kind == "few")
            key %= 4;
        else if (kind == "organ")
            key = i < count / 2 ? i : count - i;
        records[i] = SortRecord{key, static_cast<uint32_t>(i)};
    }
    return records;
}

class QSortInternalTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        // Parameter 0 creates no job queue, so the sort also runs without workers; TearDown
        // mirrors the same test.
        if (GetParam() > 0)
            CreateJobQueue(GetParam());
    }
    void TearDown() override
    {
        if (GetParam() > 0)
            DestroyJobQueue();
    }
};

TEST_P(QSortInternalTest, SortsLikeStdSortKeepingTheMultiset)
{
    std::mt19937 random(61);
    const int sizes[] = {0, 1, 2, 31, 32, 33, 63, 64, 65, 127, 128, 511, 512, 4096, 100000};
    const char* kinds[] = {"random", "equal", "sorted", "reversed", "few", "organ"};
    for (int size : sizes)
        for (const char* kind : kinds)
        {
            std::vector<SortRecord> records = MakeInput(kind, size, random);
            std::vector<SortRecord> expected = records;
            std::sort(expected.begin(), expected.end(), ByKey{nullptr});
            JobFence fence;
            qsort_internal::_QSort(fence, records.data(), records.data() + records.size(), ByKey{nullptr});
            // The sort may still be running in jobs when _QSort returns, so the records must not
            // be read before this.
            CompleteFenceInternal(fence);
            ASSERT_TRUE(std::is_sorted(records.begin(), records.end(), ByKey{nullptr})) << kind << " " << size;
            for (size_t i = 0; i < records.size(); ++i)
                ASSERT_EQ(expected[i].key, records[i].key) << kind << " " << size << " at " << i;
            // Equal keys may come in any order, but every record is there once.
            std::vector<uint32_t> payloads;
            for (const SortRecord& r : records)
                payloads.push_back(r.payload);
            // Sorted payloads must read 0, 1, 2 and so on; a record copied over another would
            // leave a gap and a repeat.
            std::sort(payloads.begin(), payloads.end());
            for (size_t i = 0; i < payloads.size(); ++i)
                ASSERT_EQ(i, payloads[i]) << kind << " " << size;
        }
}

TEST_P(QSortInternalTest, HostileInputsStayNearNLogN)
{
    // Sorted, reversed and all-equal inputs of 100,000: the ninther and the
    // budget keep the comparisons within a small multiple of n log2 n.
    std::mt19937 random(5);
    for (const char* kind : {"sorted", "reversed", "equal", "organ"})
    {
        std::vector<SortRecord> records = MakeInput(kind, 100000, random);
        std::atomic<int> calls{0};
        JobFence fence;
        qsort_internal::_QSort(fence, records.data(), records.data() + records.size(), ByKey{&calls});
        CompleteFenceInternal(fence);
        EXPECT_TRUE(std::is_sorted(records.begin(), records.end(), ByKey{nullptr})) << kind;
        // log2 of 100,000 is about 16.6, taken as 17, so the limit is 6,800,000 calls. A quadratic
        // sort would need billions.
        EXPECT_LT(calls.load(), 100000 * 17 * 4) << kind;
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, QSortInternalTest, ::testing::Values(0, 3));

TEST(QSortInternalJobs, JobBudgetBySize)
{
    const struct
    {
        long long count;
        // The budget rises by one at 64, 128, 256 and 512 and then stays at 4, even for 1 << 20
        // records.
        int jobs;
    } cases[] = {{0, 0}, {1, 0}, {63, 0}, {64, 1}, {127, 1}, {128, 2}, {256, 3}, {511, 3}, {512, 4}, {1 << 20, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(c.jobs, qsort_internal::SortJobCountFor(c.count)) << c.count;
}

TEST(QSortInternalJobs, PartitionPutsThePivotInItsPlace)
{
    std::mt19937 random(3);
    for (int count : {32, 65, 200})
    {
        // Four distinct keys give the pivot many equals, the case where a partition most easily
        // goes wrong.
        std::vector<SortRecord> records = MakeInput("few", count, random);
        ByKey sorter{nullptr};
        const auto parts = qsort_internal::_Partition3Way(records.data(), records.data() + count, count, sorter);
        // parts.second is the last record of the left part and parts.first the first of the right,
        // with the pivot alone between them. Equals may lie on either side, hence the checks below
        // ask for "not less" in each direction.
        const SortRecord* pivot = parts.second + 1;
        ASSERT_EQ(parts.first, pivot + 1);
        for (const SortRecord* p = records.data(); p < pivot; ++p)
            EXPECT_FALSE(sorter(*pivot, *p)) << count;
        for (const SortRecord* p = parts.first; p < records.data() + count; ++p)
            EXPECT_FALSE(sorter(*p, *pivot)) << count;
    }
}
}  // namespace
