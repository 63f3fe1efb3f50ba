// Rows that take a path and its anchor in turn within one process time each
// side by this thread's processor time and report the median of the
// per-iteration ratios: another process on the same processor, or the
// machine's drift between separate runs, then weighs on both sides alike.
#pragma once

#include <algorithm>
#include <ctime>
#include <vector>

inline double ThreadCpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The median of the ratios (0 when there are none); sorts them.
inline double MedianRatio(std::vector<double>& ratios)
{
    if (ratios.empty())
        return 0.0;
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
}
