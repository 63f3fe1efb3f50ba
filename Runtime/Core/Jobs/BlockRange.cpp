/*
 * Cuts item counts into ranges for jobs in two ways. A single count gets a job number from a
 * minimum share per job and is split into equal ranges with a shorter tail. Several groups can
 * instead be packed one after another into jobs with an item limit, the workload object carrying
 * the state from call to call.
 */
#include "Runtime/Core/Jobs/BlockRange.h"

#include <algorithm>

#include "Runtime/Core/Jobs/JobQueue.h"

int CalculateJobCountWithMinIndicesPerJob(int itemCount, int minimumPerJob, int workerCount)
{
    // Tested before the item count, so without workers even zero items give 1.
    if (workerCount <= 0)
        return 1;
    if (itemCount <= 0)
        return 0;
    // 100 items, at least 8 each, with 4 workers: 13 jobs by size, cut to 2 x 4 + 2 = 10. The sum
    // is 64-bit because it can exceed an int.
    int64_t minimum = std::max(minimumPerJob, 1);
    int64_t jobs = (int64_t(itemCount) + minimum - 1) / minimum;
    jobs = std::min<int64_t>(jobs, 2 * int64_t(workerCount) + 2);
    return int(std::min<int64_t>(jobs, kMaximumBlockRangeCount));
}

int CalculateJobCountWithMinIndicesPerJob(int itemCount, int minimumPerJob)
{
    return CalculateJobCountWithMinIndicesPerJob(itemCount, minimumPerJob, GetJobQueueThreadCount());
}

int ConfigureBlockRanges(BlockRange* ranges, int itemCount, int jobCount)
{
    if (itemCount <= 0)
        return 0;
    int64_t items = itemCount;
    // No more jobs than items, so no range is empty. Rounding the size up can give fewer ranges
    // than asked: 9 items over 6 jobs make size 2 and 5 ranges, the last with 1 item.
    int64_t jobs = std::clamp<int64_t>(jobCount, 1, items);
    int64_t size = (items + jobs - 1) / jobs;
    int64_t count = (items + size - 1) / size;
    for (int64_t i = 0; i < count; ++i)
    {
        ranges[i].startIndex = uint32_t(i * size);
        ranges[i].rangeSize = uint32_t(i + 1 < count ? size : items - (count - 1) * size);
        ranges[i].rangesTotal = uint32_t(count);
    }
    return int(count);
}

int ConfigureBlockRangesWithMinIndicesPerJob(BlockRange* ranges, int itemCount, int minimumPerJob)
{
    return ConfigureBlockRanges(ranges, itemCount, CalculateJobCountWithMinIndicesPerJob(itemCount, minimumPerJob));
}

BlockRangeBalancedWorkload::BlockRangeBalancedWorkload(int maxItems)
    : groupsAdded(0)
    , jobIndex(0)
    , itemsInJob(0)
    , maxItemsPerJob(std::max(maxItems, 1))
{
    jobs[0].firstRange = 0;
    jobs[0].rangeCount = 0;
}

// Job records index into ranges from 0, so ranges must be empty before the first group and the
// same array for all groups. With a limit of 10, groups of 6 and 8 items give job 0 the ranges {0,
// 6} and {0, 4}, and job 1 the range {4, 4}.
BlockRangeGroupSpan AddGroupToWorkload(BlockRangeBalancedWorkload& workload, int itemCount,
                                       dynamic_array<BlockRange>& ranges, dynamic_array<int>& groupIndices)
{
    BlockRangeGroupSpan span = {int(ranges.size()), 0};
    int offset = 0;
    int left = std::max(itemCount, 0);
    while (left > 0)
    {
        // A job is opened only while items are left to place, so a job filled exactly leaves no
        // empty one behind it.
        if (workload.itemsInJob >= workload.maxItemsPerJob && workload.jobIndex + 1 < kMaximumBlockRangeCount)
        {
            ++workload.jobIndex;
            workload.jobs[workload.jobIndex].firstRange = int(ranges.size());
            workload.jobs[workload.jobIndex].rangeCount = 0;
            workload.itemsInJob = 0;
        }
        // The last record takes whatever is left once every record is in use.
        int room = workload.maxItemsPerJob - workload.itemsInJob;
        int given = room > 0 ? std::min(room, left) : left;
        BlockRange range = {uint32_t(offset), uint32_t(given), 0};
        ranges.push_back(range);
        groupIndices.push_back(workload.groupsAdded);
        ++workload.jobs[workload.jobIndex].rangeCount;
        workload.itemsInJob += given;
        offset += given;
        left -= given;
        ++span.rangeCount;
    }
    // Empty groups are numbered too, so the numbers follow the order of calls.
    ++workload.groupsAdded;
    return span;
}
