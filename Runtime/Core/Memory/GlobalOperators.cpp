// The replaced global allocation operators. Every form routes to the memory
// manager under label NewDelete; none throws: a failed allocation returns null
// after the out-of-memory report (the build uses -fcheck-new so callers test it).
#include <cstddef>
#include <new>

#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
inline void* NewImpl(size_t size, int align, const char* tag)
{
    return malloc_internal(size, align, kMemNewDelete, kAllocateOptionNone, tag, 0);
}

inline int AlignOf(std::align_val_t align)
{
    return (int)align > 16 ? (int)align : 16;
}
}

// The throwing forms turn a request of 0 bytes into 4; the nothrow forms leave that
// to the manager (which turns 0 into 1).
void* operator new(size_t size) { return NewImpl(size ? size : 4, 16, "Overloaded New"); }
void* operator new[](size_t size) { return NewImpl(size ? size : 4, 16, "Overloaded New[]"); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return NewImpl(size, 16, "Overloaded New"); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return NewImpl(size, 16, "Overloaded New[]"); }
void* operator new(size_t size, std::align_val_t align) { return NewImpl(size ? size : 4, AlignOf(align), "Overloaded New"); }
void* operator new[](size_t size, std::align_val_t align) { return NewImpl(size ? size : 4, AlignOf(align), "Overloaded New[]"); }
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept { return NewImpl(size, AlignOf(align), "Overloaded New"); }
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept { return NewImpl(size, AlignOf(align), "Overloaded New[]"); }

void operator delete(void* p) noexcept { free_alloc_internal(p, kMemNewDelete); }
void operator delete[](void* p) noexcept { free_alloc_internal(p, kMemNewDelete); }
void operator delete(void* p, const std::nothrow_t&) noexcept { free_alloc_internal(p, kMemNewDelete); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { free_alloc_internal(p, kMemNewDelete); }
void operator delete(void* p, size_t) noexcept { free_alloc_internal(p, kMemNewDelete); }
void operator delete[](void* p, size_t) noexcept { free_alloc_internal(p, kMemNewDelete); }
void operator delete(void* p, std::align_val_t) noexcept { free_alloc_internal(p, kMemNewDelete); }
void operator delete[](void* p, std::align_val_t) noexcept { free_alloc_internal(p, kMemNewDelete); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { free_alloc_internal(p, kMemNewDelete); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { free_alloc_internal(p, kMemNewDelete); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { free_alloc_internal(p, kMemNewDelete); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { free_alloc_internal(p, kMemNewDelete); }

void* operator new(size_t size, MemLabelId label, bool /*flag*/, int align, const char* file, int line)
{
    return malloc_internal(size, align, label, kAllocateOptionNone, file, line);
}

void operator delete(void* p, MemLabelId label, bool /*flag*/, int /*align*/, const char* /*file*/, int /*line*/)
{
    free_alloc_internal(p, label);
}
