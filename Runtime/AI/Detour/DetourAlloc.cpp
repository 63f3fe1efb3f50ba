/*
 * Passes the navigation memory calls on to five file-level function pointers that start out null,
 * so allocation fails until dtAllocSetCustom has stored the host's hooks. The pointers are read
 * and written without a lock, so they must be in place before other threads allocate.
 */
#include "Runtime/AI/Detour/DetourAlloc.h"

namespace Nav
{
namespace
{
dtAllocFunc* sAllocFunc = nullptr;
dtFreeFunc* sFreeFunc = nullptr;
dtAllocFunc* sAllocTempFunc = nullptr;
dtFreeFunc* sFreeTempFunc = nullptr;
dtReallocFunc* sReallocFunc = nullptr;
}  // namespace

void dtAllocSetCustom(dtAllocFunc* allocFunc, dtFreeFunc* freeFunc, dtAllocFunc* allocTempFunc, dtFreeFunc* freeTempFunc,
                      dtReallocFunc* reallocFunc)
{
    sAllocFunc = allocFunc;
    sFreeFunc = freeFunc;
    sAllocTempFunc = allocTempFunc;
    sFreeTempFunc = freeTempFunc;
    sReallocFunc = reallocFunc;
}

// A negative size comes from an overflowed computation: refuse it rather than
// hand a huge unsigned request to the host.
void* dtAlloc(int size)
{
    // Size 0 is passed on to the hook; only negative sizes are refused here.
    return sAllocFunc != nullptr && size >= 0 ? sAllocFunc(size) : nullptr;
}

void* dtRealloc(void* memory, int size)
{
    // When the call is refused, the old block is untouched and still belongs to the caller.
    return sReallocFunc != nullptr && size >= 0 ? sReallocFunc(memory, size) : nullptr;
}

void dtFree(void* memory)
{
    // Without a hook this does nothing, so blocks have to be released before the hooks are
    // cleared.
    if (sFreeFunc != nullptr && memory != nullptr)
        sFreeFunc(memory);
}

void* dtAllocTemp(int size)
{
    return sAllocTempFunc != nullptr && size >= 0 ? sAllocTempFunc(size) : nullptr;
}

void dtFreeTemp(void* memory)
{
    if (sFreeTempFunc != nullptr && memory != nullptr)
        sFreeTempFunc(memory);
}
}  // namespace Nav
