// The system-memory layer under the heap allocators: every byte they hold comes
// from the memory manager's low-level calls through here.
#pragma once

#include <cstddef>

#include "Runtime/Core/Memory/MemoryManager.h"

class LowLevelAllocator
{
public:
    static void* Malloc(size_t size) { return MemoryManager::LowLevelAllocate(size); }
    static void* Realloc(void* p, size_t size, size_t oldSize) { return MemoryManager::LowLevelReallocate(p, size, oldSize); }
    static void Free(void* p, size_t size) { MemoryManager::LowLevelFree(p, size); }
    static void* MapPages(size_t size, size_t alignment) { return MemoryManager::LowLevelMapPages(size, alignment); }
    static void UnmapPages(void* p, size_t size) { MemoryManager::LowLevelUnmapPages(p, size); }
};
