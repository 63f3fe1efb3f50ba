// Helpers for the runtime's Create and Destroy functions: every record and
// every counted array is its own allocation from the allocator given, and a
// failed allocation makes the Create return null after undoing what it did.
#pragma once

#include <cstdint>
#include <new>

#include "Runtime/Serialization/KinetraAllocator.h"
#include "Runtime/Serialization/OffsetPtr.h"

namespace kinetra
{
namespace memory
{
template<typename T>
T* NewRecord(Allocator& alloc)
{
    void* block = alloc.Allocate(sizeof(T), alignof(T));
    return block ? new (block) T() : nullptr;
}

template<typename T>
void DeleteRecord(T* record, Allocator& alloc)
{
    if (record == nullptr)
        return;
    record->~T();
    alloc.Deallocate(record);
}

// count default-made elements behind a counted offset pointer (null and 0
// for none); false when the allocator fails.
template<typename T>
bool NewDefaultArray(uint32_t count, uint32_t& storedCount, OffsetPtr<T>& pointer, Allocator& alloc)
{
    storedCount = 0;
    pointer.Set(nullptr);
    if (count == 0)
        return true;
    T* data = static_cast<T*>(alloc.Allocate(sizeof(T) * count, alignof(T) < 4 ? 4 : alignof(T)));
    if (data == nullptr)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        new (data + i) T();
    storedCount = count;
    pointer.Set(data);
    return true;
}

// The same, copied from source when it is not null.
template<typename T>
bool NewArray(uint32_t count, const T* source, uint32_t& storedCount, OffsetPtr<T>& pointer, Allocator& alloc)
{
    if (!NewDefaultArray(count, storedCount, pointer, alloc))
        return false;
    if (source != nullptr)
        for (uint32_t i = 0; i < count; ++i)
            pointer.Get()[i] = source[i];
    return true;
}

template<typename T>
void FreeArray(uint32_t& count, OffsetPtr<T>& pointer, Allocator& alloc)
{
    if (!pointer.IsNull())
    {
        T* data = pointer.Get();
        for (uint32_t i = 0; i < count; ++i)
            data[i].~T();
        alloc.Deallocate(data);
    }
    pointer.Set(nullptr);
    count = 0;
}
}  // namespace memory
}  // namespace kinetra
