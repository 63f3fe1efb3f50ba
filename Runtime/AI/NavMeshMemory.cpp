/*
 * Adapts the engine's allocator to the navigation library's hooks, widening the library's int
 * sizes to size_t. Each allocation asks for null on exhaustion, so running out of memory reaches
 * the library as a null pointer.
 */
#include "Runtime/AI/NavMeshMemory.h"

#include "Runtime/AI/Detour/DetourAlloc.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

namespace
{
void* NavAlloc(int size)
{
    return malloc_internal(static_cast<size_t>(size), 16, kMemAI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void* NavRealloc(void* memory, int size)
{
    return realloc_internal(memory, static_cast<size_t>(size), 16, kMemAI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void NavFree(void* memory)
{
    VEZOD_FREE(kMemAI, memory);
}

void* NavAllocTemp(int size)
{
    return malloc_internal(static_cast<size_t>(size), 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

// Must free under the label NavAllocTemp used; blocks from NavAlloc or NavRealloc go to NavFree
// instead.
void NavFreeTemp(void* memory)
{
    VEZOD_FREE(kMemTempAlloc, memory);
}
}  // namespace

void InstallNavMeshMemoryHooks()
{
    Nav::dtAllocSetCustom(&NavAlloc, &NavFree, &NavAllocTemp, &NavFreeTemp, &NavRealloc);
}

void ClearNavMeshMemoryHooks()
{
    Nav::dtAllocSetCustom(nullptr, nullptr, nullptr, nullptr, nullptr);
}
