// The navigation memory calls. Every navigation object takes its memory through
// five hooks the host installs, so the host decides where navigation memory
// lives; there are no built-in defaults, and a call made while the hooks are
// cleared answers null (every caller treats null as failure).
//
// The long-lived hooks may be called from any thread; the temporary ones are
// called from the crowd's jobs in parallel and release in reverse order within
// one task.
#pragma once

namespace Nav
{
typedef void* dtAllocFunc(int size);
typedef void dtFreeFunc(void* memory);
typedef void* dtReallocFunc(void* memory, int size);

// Stores the five hooks; nulls clear them.
void dtAllocSetCustom(dtAllocFunc* allocFunc, dtFreeFunc* freeFunc, dtAllocFunc* allocTempFunc, dtFreeFunc* freeTempFunc,
                      dtReallocFunc* reallocFunc);

void* dtAlloc(int size);
void* dtRealloc(void* memory, int size);
void dtFree(void* memory);
void* dtAllocTemp(int size);
void dtFreeTemp(void* memory);
}  // namespace Nav
