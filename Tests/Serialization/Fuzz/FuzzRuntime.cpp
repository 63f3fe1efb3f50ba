// The little of the engine's runtime that the transfer code calls, for the
// fuzzer build: labelled allocations go to the C library (so the address
// sanitizer sees every block) and the log counts what is reported.
#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Tests/Serialization/Fuzz/FuzzRuntime.h"

namespace
{
int s_LoggedErrors = 0;

size_t AlignmentFor(int align)
{
    return align < static_cast<int>(sizeof(void*)) ? sizeof(void*) : static_cast<size_t>(align);
}
}

void* malloc_internal(size_t size, int align, MemLabelId, int, const char*, int)
{
    void* memory = nullptr;
    if (posix_memalign(&memory, AlignmentFor(align), size == 0 ? 1 : size) != 0)
        return nullptr;
    return memory;
}

void free_alloc_internal(void* ptr, MemLabelId)
{
    free(ptr);
}

void DebugStringToFile(const char*, int, const char*, int, int, int, int, LogEntryCallback)
{
    ++s_LoggedErrors;
}

int FuzzLoggedErrorCount()
{
    return s_LoggedErrors;
}

void FuzzResetLoggedErrors()
{
    s_LoggedErrors = 0;
}
