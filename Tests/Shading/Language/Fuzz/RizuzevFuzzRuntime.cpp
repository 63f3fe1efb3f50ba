// What the front end calls beyond the fuzzer's shared runtime stand-in: the
// string pool gives every token string its own C allocation (so the address
// sanitizer sees each one) and insists that every string was returned when the
// parse destroys it; the static registration, the capability record and the
// labelled reallocation are plain versions.
#include <cstdio>
#include <cstdlib>
#include <set>

#include "Runtime/Core/Allocator/StackAllocator.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogOnce.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"

namespace
{
std::set<void*>& LiveStrings()
{
    static std::set<void*> s_Live;
    return s_Live;
}
}

StackAllocator::StackAllocator(size_t, const char* name, BaseAllocator*)
    : BaseAllocator(name), m_Block(nullptr), m_BlockSize(0), m_Top(nullptr), m_ShortFall(0), m_PeakShortFall(0), m_Overflow(nullptr)
{
}

StackAllocator::~StackAllocator()
{
    if (!LiveStrings().empty())
    {
        fprintf(stderr, "the string pool was destroyed with %zu strings not returned\n", LiveStrings().size());
        abort();
    }
}

void* StackAllocator::Allocate(size_t size, int)
{
    void* p = malloc(size == 0 ? 1 : size);
    LiveStrings().insert(p);
    return p;
}

void* StackAllocator::Reallocate(void*, size_t, int) { abort(); }

void StackAllocator::Deallocate(void* p)
{
    if (LiveStrings().erase(p) != 1)
    {
        fprintf(stderr, "a string was returned twice or never came from the pool\n");
        abort();
    }
    free(p);
}

bool StackAllocator::TryDeallocate(void* p)
{
    Deallocate(p);
    return true;
}

bool StackAllocator::Contains(const void* p) const { return LiveStrings().count(const_cast<void*>(p)) != 0; }
size_t StackAllocator::GetPtrSize(const void*) const { return 0; }
void StackAllocator::FrameMaintenance(bool) {}

void* operator new(size_t size, MemLabelId label, bool, int align, const char* file, int line)
{
    return malloc_internal(size, align, label, 0, file, line);
}

void operator delete(void* ptr, MemLabelId label, bool, int, const char*, int)
{
    free_alloc_internal(ptr, label);
}

void LogRepeatingStringWithFlags(const char* message, int mode, int instanceID)
{
    DebugStringToFile(message, 0, "", 0, mode, instanceID);
}

void* realloc_internal(void* ptr, size_t size, int, MemLabelId, int, const char*, int)
{
    return realloc(ptr, size == 0 ? 1 : size);
}

// The registries the front end uses make themselves on first use.
RegisterRuntimeInitializeAndCleanup::RegisterRuntimeInitializeAndCleanup(RuntimeCallback, RuntimeCallback, int, void*) {}

GraphicsCaps::GraphicsCaps() {}
GraphicsCaps gGraphicsCaps;
