// The render queues' in-place quicksort: the calling thread partitions and
// hands the smaller part of each partition to one of at most four jobs while
// slots last; a shrinking budget turns a range that partitions too often into
// a heap sort, and ranges under 32 elements are insertion-sorted. Not stable.
//
// _QSort returns once the calling thread's share is done; the array may be
// read only after the fence given is completed (its cleanup job waits for
// every slot). The comparator is copied into each job and must be a strict
// weak ordering that reads only the two elements.
#pragma once

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

namespace qsort_internal
{
const int kMaxSortJobs = 4;
// Ranges below this many elements are insertion-sorted and never handed off.
const int kInsertionSortThreshold = 32;

template<class T, class Sorter>
void _MedianOfThreeSwap(T x, T y, T z, Sorter& sorter)
{
    if (sorter(*y, *x))
        std::swap(*x, *y);
    if (sorter(*z, *y))
        std::swap(*y, *z);
    if (sorter(*y, *x))
        std::swap(*x, *y);
}

template<class T, class Size, class Sorter>
void _FindAndMovePivotToLastPosition(T first, T lastElement, Size m, Sorter& sorter)
{
    T mid = first + (m >> 1);
    if (m > 64)
    {
        const Size s = m >> 3;
        _MedianOfThreeSwap(first, first + s, first + 2 * s, sorter);
        _MedianOfThreeSwap(mid - s, mid, mid + s, sorter);
        _MedianOfThreeSwap(lastElement - 2 * s, lastElement - s, lastElement, sorter);
        _MedianOfThreeSwap(first + s, mid, lastElement - s, sorter);
    }
    else
        _MedianOfThreeSwap(first, mid, lastElement, sorter);
    std::swap(*mid, *lastElement);
}

// Returns (start of the right part, last element of the left part); the
// pivot sits between them in its final place.
template<class T, class Size, class Sorter>
std::pair<T, T> _Partition3Way(T first, T last, Size count, Sorter& sorter)
{
    _FindAndMovePivotToLastPosition(first, last - 1, count - 1, sorter);
    T pivot = first + (count - 1);
    Size i = -1;
    Size j = count - 1;
    for (;;)
    {
        do
            ++i;
        while (i < count - 1 && sorter(first[i], *pivot));
        do
            --j;
        while (j > 0 && sorter(*pivot, first[j]));
        if (i >= j)
            break;
        std::swap(first[i], first[j]);
    }
    std::swap(first[i], *pivot);
    return std::make_pair(first + i + 1, first + i - 1);
}

template<class T, class Sorter>
void _InsertionSort(T first, T last, Sorter& sorter)
{
    for (T i = first + 1; i < last; ++i)
        for (T k = i; k != first && sorter(*k, *(k - 1)); --k)
            std::swap(*k, *(k - 1));
}

template<class T, class Size, class Sorter>
struct _QSortMT
{
    struct JobHeader
    {
        _QSortMT* owner;
        T first;
        T last;
        Size budget;
        Sorter sorter;
        JobFence fence;
    };

    alignas(JobHeader) unsigned char headerStorage[kMaxSortJobs][sizeof(JobHeader)];
    std::atomic<int> jobCounter;
    int maxJobCount;
    // How many slots were filled; only the cleanup reads it.
    bool slotUsed[kMaxSortJobs];

    JobHeader& Header(int slot) { return *reinterpret_cast<JobHeader*>(headerStorage[slot]); }

    static void ThreadedSort(void* userData)
    {
        JobHeader& header = *static_cast<JobHeader*>(userData);
        header.owner->SortMTInternal(header.first, header.last, header.budget, header.sorter);
    }

    static void CleanupJob(void* userData)
    {
        _QSortMT* self = static_cast<_QSortMT*>(userData);
        for (int slot = 0; slot < kMaxSortJobs; ++slot)
            if (self->slotUsed[slot])
            {
                CompleteFenceInternal(self->Header(slot).fence);
                self->Header(slot).~JobHeader();
            }
        self->~_QSortMT();
        VEZOD_FREE(kMemTempJobAlloc, self);
    }

    void HandOff(T first, T last, Sorter& sorter)
    {
        const Size k = static_cast<Size>(last - first);
        if (k >= kInsertionSortThreshold)
        {
            const int s = jobCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
            if (s >= maxJobCount)
                // Slots are gone: the counter stops at the maximum.
                jobCounter.store(maxJobCount, std::memory_order_seq_cst);
            else if (s >= 0)
            {
                JobHeader* header = new (headerStorage[s]) JobHeader{this, first, last, k, sorter, JobFence()};
                slotUsed[s] = true;
                ScheduleJobDependsInternal(header->fence, &ThreadedSort, header, JobFence(), 0);
                return;
            }
        }
        SortMTInternal(first, last, k, sorter);
    }

    void SortMTInternal(T first, T last, Size budget, Sorter sorter)
    {
        Size n = static_cast<Size>(last - first);
        while (n >= kInsertionSortThreshold)
        {
            if (budget <= 0)
            {
                std::make_heap(first, last, sorter);
                std::sort_heap(first, last, sorter);
                return;
            }
            const Size nextBudget = budget / 2 + budget / 4;
            const std::pair<T, T> parts = _Partition3Way(first, last, n, sorter);
            T leftEnd = parts.second + 1;  // one past the left part
            T rightStart = parts.first;
            if (leftEnd - first < last - rightStart)
            {
                HandOff(first, leftEnd, sorter);
                first = rightStart;
            }
            else
            {
                HandOff(rightStart, last, sorter);
                last = leftEnd;
            }
            n = static_cast<Size>(last - first);
            budget = nextBudget;
        }
        if (n >= 2)
            _InsertionSort(first, last, sorter);
    }
};

// floor(log2(count)) - 5 in [0, 4].
inline int SortJobCountFor(long long count)
{
    int log2 = -1;
    for (long long c = count; c > 0; c >>= 1)
        ++log2;
    return std::min(kMaxSortJobs, std::max(0, log2 - 5));
}

template<class T, class Sorter>
void _QSort(JobFence& fence, T first, T last, Sorter sorter)
{
    typedef _QSortMT<T, int, Sorter> State;
    const int count = static_cast<int>(last - first);
    void* memory = VEZOD_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(State), 16);
    State* state = new (memory) State();
    state->jobCounter.store(-1);
    state->maxJobCount = SortJobCountFor(count);
    for (bool& used : state->slotUsed)
        used = false;
    state->SortMTInternal(first, last, count, sorter);
    ScheduleJobDependsInternal(fence, &State::CleanupJob, state, JobFence(), 0);
}
}  // namespace qsort_internal
