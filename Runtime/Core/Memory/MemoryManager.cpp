// Temporary pass-through until the allocator set is in place: every label is
// served by the system allocator.
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdlib>
#include <cstring>

void* MemoryManager::LowLevelAllocate(size_t size) { return malloc(size); }
void* MemoryManager::LowLevelCAllocate(size_t count, size_t size) { return calloc(count, size); }
void* MemoryManager::LowLevelReallocate(void* ptr, size_t size, size_t) { return realloc(ptr, size); }
void MemoryManager::LowLevelFree(void* ptr, size_t) { free(ptr); }

namespace { MemoryManager* s_Manager = nullptr; }
MemoryManager::MemoryManager() {}
MemoryManager& GetMemoryManager() { if (!s_Manager) s_Manager = new (malloc(sizeof(MemoryManager))) MemoryManager(); return *s_Manager; }
BaseAllocator* MemoryManager::GetAllocator(MemLabelId) const { return nullptr; }
void MemoryManager::ThreadInitialize(size_t) {}
void MemoryManager::ThreadCleanup() {}

void* malloc_internal(size_t size, int align, MemLabelId, int, const char*, int)
{
    if (align < 16) align = 16;
    size = (size + align - 1) / align * align;
    return aligned_alloc(align, size ? size : align);
}
void* calloc_internal(size_t count, size_t size, int align, MemLabelId label, int options, const char* file, int line)
{
    void* p = malloc_internal(count * size, align, label, options, file, line);
    if (p) memset(p, 0, count * size);
    return p;
}
void* realloc_internal(void* ptr, size_t size, int, MemLabelId, int, const char*, int) { return realloc(ptr, size); }
void free_alloc_internal(void* ptr, MemLabelId) { free(ptr); }
void free_internal(void* ptr) { free(ptr); }

void* operator new(size_t size, MemLabelId label, bool, int align, const char* file, int line)
{
    return malloc_internal(size, align, label, 0, file, line);
}
void operator delete(void* ptr, MemLabelId label, bool, int, const char*, int) { free_alloc_internal(ptr, label); }
