// What the type-tree readers need beyond FuzzRuntime.cpp: the ordered start-up
// registration (the common string table registers itself; the fuzzer builds
// the table on first use instead) and console output, which is dropped.
#include <cstdarg>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"

RegisterRuntimeInitializeAndCleanup::RegisterRuntimeInitializeAndCleanup(RuntimeCallback, RuntimeCallback, int, void*) {}

void printf_console(const char*, ...) {}

// The labelled placement form that VEZOD_NEW uses (the common string table is
// made with it), over the stand-in allocator.
void* operator new(size_t size, MemLabelId label, bool, int align, const char* file, int line)
{
    return malloc_internal(size, align, label, 0, file, line);
}

void operator delete(void* ptr, MemLabelId label, bool, int, const char*, int)
{
    free_alloc_internal(ptr, label);
}
