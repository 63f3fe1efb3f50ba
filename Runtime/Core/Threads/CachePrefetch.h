// Fetching cache lines ahead of their use, for code whose records were last
// written on other cores.
#pragma once

#include <cpuid.h>

namespace cacheprefetch
{
inline bool ProcessorHasPrefetchW()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) && (ecx & (1u << 8)) != 0;
}
inline const bool kHasPrefetchW = ProcessorHasPrefetchW();
}  // namespace cacheprefetch

// Records that are about to be written are fetched for writing where the
// processor can (PREFETCHW): a line fetched for reading only comes back shared
// with the thread that wrote it last, and the first store to it then waits
// for that copy to be invalidated, another round trip. Without the
// instruction the fetch is a plain one.
//
// Inline assembly rather than the builtin: the builtin's write form emits
// nothing unless the whole build targets the instruction, and the compiler
// drops calls to a helper whose only effect is a builtin prefetch.
inline void PrefetchForWrite(const void* address)
{
    if (cacheprefetch::kHasPrefetchW)
        asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(address)));
    else
        asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
}

inline void PrefetchForRead(const void* address)
{
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
}
