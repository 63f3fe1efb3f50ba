// The labelled allocation calls every subsystem uses. All of them end in the
// memory manager (MemoryManager.h), which routes each label to an allocator.
#pragma once

#include <cstddef>
#include <new>

#include "Runtime/Core/Memory/MemoryLabels.h"

// Options bit 0: the call may fail quietly (null without the out-of-memory report).
enum AllocateOptions
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1
};

// Alignment used when a caller does not ask for one.
constexpr int kDefaultMemoryAlignment = 16;

void* malloc_internal(size_t size, int align, MemLabelId label, int options, const char* file, int line);
void* calloc_internal(size_t count, size_t size, int align, MemLabelId label, int options, const char* file, int line);
void* realloc_internal(void* ptr, size_t size, int align, MemLabelId label, int options, const char* file, int line);
void free_alloc_internal(void* ptr, MemLabelId label);
void free_internal(void* ptr);

#define VEZOD_MALLOC(label, size) malloc_internal((size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define VEZOD_MALLOC_ALIGNED(label, size, align) malloc_internal((size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define VEZOD_MALLOC_NULL(label, size) malloc_internal((size), kDefaultMemoryAlignment, (label), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)
#define VEZOD_CALLOC(label, count, size) calloc_internal((count), (size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define VEZOD_REALLOC(label, ptr, size) realloc_internal((ptr), (size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define VEZOD_REALLOC_ALIGNED(label, ptr, size, align) realloc_internal((ptr), (size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define VEZOD_FREE(label, ptr) free_alloc_internal((ptr), (label))

// Placement form for engine objects: allocates under a label and alignment.
// The bool flag is carried for compatibility with callers and ignored.
void* operator new(size_t size, MemLabelId label, bool flag, int align, const char* file, int line);
void operator delete(void* ptr, MemLabelId label, bool flag, int align, const char* file, int line);

#define VEZOD_NEW(type, label) new ((label), true, alignof(type) > 16 ? (int)alignof(type) : 16, __FILE__, __LINE__) type
#define VEZOD_NEW_ALIGNED(type, label, align) new ((label), true, (align), __FILE__, __LINE__) type

// Destroys an object made with VEZOD_NEW and frees it under the same label.
template<class T>
inline void VezodDelete(T* object, MemLabelId label)
{
    if (!object)
        return;
    object->~T();
    free_alloc_internal(object, label);
}
#define VEZOD_DELETE(ptr, label) do { VezodDelete((ptr), (label)); (ptr) = nullptr; } while (0)
