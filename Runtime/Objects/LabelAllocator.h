// A standard-library allocator that allocates under one fixed memory label, for
// the registry's maps and the instance-ID map's buckets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Memory/MemoryMacros.h"

template<class T, uint32_t kLabelIdentifier>
class LabelAllocator
{
public:
    typedef T value_type;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;

    template<class U>
    struct rebind
    {
        typedef LabelAllocator<U, kLabelIdentifier> other;
    };

    LabelAllocator() = default;
    template<class U>
    LabelAllocator(const LabelAllocator<U, kLabelIdentifier>&) {}

    T* allocate(size_t count, const void* = nullptr)
    {
        return static_cast<T*>(malloc_internal(count * sizeof(T), alignof(T) > 16 ? static_cast<int>(alignof(T)) : 16,
                                               MemLabelId(kLabelIdentifier), kAllocateOptionNone, __FILE__, __LINE__));
    }
    void deallocate(T* pointer, size_t) { free_alloc_internal(pointer, MemLabelId(kLabelIdentifier)); }
    size_t max_size() const { return static_cast<size_t>(-1) / sizeof(T); }

    template<class U, class... Args>
    void construct(U* pointer, Args&&... args) { new (pointer) U(static_cast<Args&&>(args)...); }
    template<class U>
    void destroy(U* pointer) { pointer->~U(); }

    T* address(T& value) const { return &value; }
    const T* address(const T& value) const { return &value; }

    template<class U>
    bool operator==(const LabelAllocator<U, kLabelIdentifier>&) const { return true; }
    template<class U>
    bool operator!=(const LabelAllocator<U, kLabelIdentifier>&) const { return false; }
};
