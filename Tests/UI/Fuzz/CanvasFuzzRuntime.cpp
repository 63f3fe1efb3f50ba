// What the canvas build calls beyond the fuzzers' shared runtime stand-in:
// labelled new and delete and the labelled reallocation go to the C library,
// and the static registration is a plain version (the property names make
// their registry on first use).
#include <cstdlib>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"

void* operator new(size_t size, MemLabelId label, bool, int align, const char* file, int line)
{
    return malloc_internal(size, align, label, 0, file, line);
}

void operator delete(void* ptr, MemLabelId label, bool, int, const char*, int)
{
    free_alloc_internal(ptr, label);
}

void* realloc_internal(void* ptr, size_t size, int, MemLabelId, int, const char*, int)
{
    return realloc(ptr, size == 0 ? 1 : size);
}

RegisterRuntimeInitializeAndCleanup::RegisterRuntimeInitializeAndCleanup(RuntimeCallback, RuntimeCallback, int, void*) {}
