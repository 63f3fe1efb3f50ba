/*
 * Checks how items are cut into ranges for jobs, on the calling thread and without a job queue. A
 * job count is worked out first from the items, the minimum per job and the workers; ranges are
 * then cut for such a count. The last test packs several groups into shared jobs: the workload
 * object carries its fill level from one call to the next, so the order of the calls decides the
 * result.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Jobs/BlockRange.h"

TEST(BlockRange, JobCountIsCappedByWorkersAndSixteen)
{
    struct Case { int items; int minimum; int workers; int jobs; };
    // Three limits meet here: the items divided by the minimum and rounded up, twice the workers
    // plus 2, and 16. So 30 items at 10 each want 3 jobs and 31 want 4, while the largest int is
    // cut from the 258 that 128 workers would allow to 16.
    const Case cases[] = {
        {1000, 10, 3, 8},     // 100 wanted, 2 x 3 + 2 allowed
        {100, 1, 8, 16},      // 100 wanted, 18 allowed, 16 at most
        {5000, 1, 0, 1},      // no workers: one job
        {30, 10, 7, 3},
        {31, 10, 7, 4},
        {0, 10, 3, 0},
        {10, 0, 3, 8},        // a minimum of 0 counts as 1
        {0x7FFFFFFF, 1, 128, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.jobs, CalculateJobCountWithMinIndicesPerJob(c.items, c.minimum, c.workers))
            << c.items << " items, minimum " << c.minimum << ", " << c.workers << " workers";
}

TEST(BlockRange, RangesCoverEveryItemOnceWithTheRestInTheLast)
{
    struct Case { int items; int jobs; int ranges; uint32_t size; uint32_t lastSize; };
    // The size is rounded up, so fewer ranges than jobs can come out: 100 items in 16 jobs give 14
    // ranges of 7 and one of 2.
    const Case cases[] = {
        {1000, 8, 8, 125, 125},
        {100, 16, 15, 7, 2},
        {10, 3, 3, 4, 2},
        {3, 16, 3, 1, 1},    // more jobs than items
        {7, 0, 1, 7, 7},     // a job count of 0 gives one range
    };
    for (const Case& c : cases)
    {
        BlockRange ranges[kMaximumBlockRangeCount];
        int count = ConfigureBlockRanges(ranges, c.items, c.jobs);
        ASSERT_EQ(c.ranges, count) << c.items << " items in " << c.jobs << " jobs";
        uint32_t next = 0;
        for (int i = 0; i < count; ++i)
        {
            EXPECT_EQ(next, ranges[i].startIndex);
            EXPECT_EQ(i + 1 < count ? c.size : c.lastSize, ranges[i].rangeSize);
            EXPECT_EQ(uint32_t(count), ranges[i].rangesTotal);
            next += ranges[i].rangeSize;
        }
        EXPECT_EQ(uint32_t(c.items), next);
    }
    // With no items nothing may be written, so the 9 must survive.
    BlockRange untouched = {9, 9, 9};
    EXPECT_EQ(0, ConfigureBlockRanges(&untouched, 0, 4));
    EXPECT_EQ(9u, untouched.startIndex);
}

TEST(BlockRange, BalancedWorkloadSpreadsGroupsOverJobsOfAtMostTheMaximum)
{
    BlockRangeBalancedWorkload workload(16);
    dynamic_array<BlockRange> ranges;
    dynamic_array<int> groups;
    BlockRangeGroupSpan a = AddGroupToWorkload(workload, 10, ranges, groups);
    BlockRangeGroupSpan b = AddGroupToWorkload(workload, 25, ranges, groups);
    // An empty group gets no range but still uses up a group number, which is why the next group
    // is 3.
    BlockRangeGroupSpan empty = AddGroupToWorkload(workload, 0, ranges, groups);
    BlockRangeGroupSpan c = AddGroupToWorkload(workload, 5, ranges, groups);

    // job 0: group 0 [0,10) + group 1 [0,6); job 1: group 1 [6,22);
    // job 2: group 1 [22,25) + group 3 [0,5)
    struct Expected { uint32_t start; uint32_t size; int group; };
    const Expected expected[] = {{0, 10, 0}, {0, 6, 1}, {6, 16, 1}, {22, 3, 1}, {0, 5, 3}};
    ASSERT_EQ(5u, ranges.size());
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        EXPECT_EQ(expected[i].start, ranges[i].startIndex) << "range " << i;
        EXPECT_EQ(expected[i].size, ranges[i].rangeSize) << "range " << i;
        EXPECT_EQ(expected[i].group, groups[i]) << "range " << i;
    }
    EXPECT_EQ(0, a.firstRange);
    EXPECT_EQ(1, a.rangeCount);
    EXPECT_EQ(1, b.firstRange);
    EXPECT_EQ(3, b.rangeCount);
    EXPECT_EQ(0, empty.rangeCount);
    EXPECT_EQ(4, c.firstRange);
    EXPECT_EQ(1, c.rangeCount);

    EXPECT_EQ(4, workload.groupsAdded);
    EXPECT_EQ(3, workload.JobCount());
    // First range and range count of each job: 10 + 6 and 16 items fill the first two jobs, 3 + 5
    // go to the last.
    const BlockRangeBalancedWorkload::JobRanges jobs[] = {{0, 2}, {2, 1}, {3, 2}};
    for (int j = 0; j < 3; ++j)
    {
        EXPECT_EQ(jobs[j].firstRange, workload.jobs[j].firstRange) << "job " << j;
        EXPECT_EQ(jobs[j].rangeCount, workload.jobs[j].rangeCount) << "job " << j;
    }
}
