// How many jobs to cut a range of items into, and which items each job gets.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

// Never more jobs than this, whatever the worker count: beyond it the cost of
// scheduling outgrows the gain on the machines we run on.
const int kMaximumBlockRangeCount = 16;

struct BlockRange
{
    uint32_t startIndex;
    uint32_t rangeSize;
    uint32_t rangesTotal;
};

// ceil(items / minimum), at most 2 x workers + 2 and at most 16; 1 without workers.
int CalculateJobCountWithMinIndicesPerJob(int itemCount, int minimumPerJob);
int CalculateJobCountWithMinIndicesPerJob(int itemCount, int minimumPerJob, int workerCount);

// Equal ranges (the last takes the rest); every range records the range count,
// which is returned. ranges must have room for jobCount entries.
int ConfigureBlockRanges(BlockRange* ranges, int itemCount, int jobCount);
// ranges must have room for kMaximumBlockRangeCount entries.
int ConfigureBlockRangesWithMinIndicesPerJob(BlockRange* ranges, int itemCount, int minimumPerJob);

// Spreads the items of several groups over jobs of at most maxItemsPerJob
// items; a job may cover the tail of one group and the head of the next.
struct BlockRangeBalancedWorkload
{
    struct JobRanges
    {
        int firstRange;
        int rangeCount;
    };

    explicit BlockRangeBalancedWorkload(int maxItemsPerJob);

    int groupsAdded;
    int jobIndex;
    int itemsInJob;
    int maxItemsPerJob;
    // Jobs beyond the last record keep filling it: a workload sized from
    // CalculateJobCountWithMinIndicesPerJob never needs more.
    JobRanges jobs[kMaximumBlockRangeCount];

    int JobCount() const { return itemsInJob > 0 || jobIndex > 0 ? jobIndex + 1 : 0; }
};

struct BlockRangeGroupSpan
{
    int firstRange;
    int rangeCount;
};

// Appends the group's ranges ({offset within the group, item count}) and, for
// each, the group's number.
BlockRangeGroupSpan AddGroupToWorkload(BlockRangeBalancedWorkload& workload, int itemCount,
                                       dynamic_array<BlockRange>& ranges, dynamic_array<int>& groupIndices);
