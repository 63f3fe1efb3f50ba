// The runtime's hooks the readers link against, standing in for the object
// model and the log these builds leave out, and the shared failure report.
#include "Tests/Animator/Fuzz/AnimatorFuzzSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/Transfer/TransferInstructionFlags.h"

void RegisterBuiltinAllowNameConversions() {}
int InstanceIDFromStoredReference(int32_t fileID, int64_t, TransferInstructionFlags)
{
    return fileID;
}
void ResolveImmediateReference(int, TransferInstructionFlags) {}
void printf_console(const char*, ...) {}
void* operator new(size_t size, MemLabelId label, bool, int align, const char* file, int line)
{
    return malloc_internal(size, align, label, 0, file, line);
}
void operator delete(void* ptr, MemLabelId label, bool, int, const char*, int)
{
    free_alloc_internal(ptr, label);
}

namespace animatorfuzz
{
void Fail(const char* what, const std::string& problem)
{
    fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, what, problem.c_str());
    abort();
}
}  // namespace animatorfuzz
