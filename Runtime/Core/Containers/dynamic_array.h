// Contiguous growable array bound to a memory label.
//
// The capacity word's top bit marks storage the array does not own (assigned with
// assign_external): such storage is never freed, and it is copied into owned
// memory before the array grows or changes size.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/Core/Memory/MemoryMacros.h"

// Elements occupy the first m_Size slots of m_Data and the slots up to capacity() are raw memory,
// so growth constructs with placement new and shrinking runs destructors. Adding elements, and
// erase and pop_back, first check ownership and go through Grow or MakeOwned to Reallocate, the
// one place that allocates. Such a call can move the storage and leave iterators and references
// dangling. Lack of memory makes reserve and the resize methods return false, but aborts the
// process when an element is being added or a removal must first copy external storage.
template<class T, size_t Align = (alignof(T) > 16 ? alignof(T) : 16)>
class dynamic_array
{
public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;

    explicit dynamic_array(MemLabelId label = kMemDynamicArray) : m_Data(nullptr), m_Label(label), m_Size(0), m_Capacity(0) {}
    // The resize result is dropped, so without memory the array starts out empty.
    dynamic_array(size_t count, MemLabelId label) : dynamic_array(label) { resize_initialized(count); }
    dynamic_array(size_t count, const T& value, MemLabelId label) : dynamic_array(label) { resize_initialized(count, value); }
    // The copy owns its storage even when other points at external storage.
    dynamic_array(const dynamic_array& other) : dynamic_array(other.m_Label) { assign(other.begin(), other.end()); }
    // The external bit travels inside m_Capacity, so ownership moves with the pointer. other keeps
    // its label and is left empty, with nothing to free.
    dynamic_array(dynamic_array&& other) noexcept
        : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }
    ~dynamic_array() { clear_dealloc(); }

    // Keeps this array's own label and, where it is large enough, its owned storage.
    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            // Must run before m_Label is replaced: the old storage is freed with the label that
            // allocated it.
            clear_dealloc();
            m_Data = other.m_Data;
            m_Label = other.m_Label;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.m_Data = nullptr;
            other.m_Size = 0;
            other.m_Capacity = 0;
        }
        return *this;
    }

    size_t size() const { return m_Size; }
    size_t capacity() const { return m_Capacity & ~kExternalBit; }
    bool empty() const { return m_Size == 0; }
    bool owns_data() const { return (m_Capacity & kExternalBit) == 0; }
    MemLabelId label() const { return m_Label; }
    // Only while the array holds no owned storage: the label frees what it allocated.
    void set_memory_label(MemLabelId label) { m_Label = label; }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    // The index is not checked, and a write lands in the caller's memory while the storage is
    // external.
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T& front() { return m_Data[0]; }
    const T& front() const { return m_Data[0]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }
    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }

    // False (nothing changed) when the memory cannot be had.
    bool reserve(size_t count)
    {
        // External storage is copied even when it has room, so a successful reserve leaves the
        // array owning its memory.
        if (count > capacity() || !owns_data())
            return Reallocate(count > capacity() ? count : capacity());
        return true;
    }

    void push_back(const T& value)
    {
        if (m_Size == capacity() || !owns_data())
        {
            T copy(value);  // value may live in this array
            GrowOrAbort(m_Size + 1);
            new (m_Data + m_Size) T(std::move(copy));
        }
        else
            new (m_Data + m_Size) T(value);
        ++m_Size;
    }
    void push_back(T&& value) { emplace_back(std::move(value)); }

    template<class... Args>
    T& emplace_back(Args&&... args)
    {
        if (m_Size == capacity() || !owns_data())
        {
            // Built before growing because the arguments may refer to an element of the storage
            // about to be freed.
            T made(std::forward<Args>(args)...);
            GrowOrAbort(m_Size + 1);
            new (m_Data + m_Size) T(std::move(made));
        }
        else
            new (m_Data + m_Size) T(std::forward<Args>(args)...);
        return m_Data[m_Size++];
    }

    void pop_back()
    {
        // Comes first so that the destructor runs on the array's own element, not on the caller's.
        // The array must not be empty.
        MakeOwned();
        m_Data[--m_Size].~T();
    }

    // New elements are left uninitialised. False (nothing changed) without memory:
    // sizes read from data go through here, so a hostile count must not crash.
    bool resize_uninitialized(size_t count)
    {
        static_assert(std::is_trivially_destructible<T>::value, "resize_uninitialized needs a trivial type");
        // Shrinking owned storage skips Grow and keeps the capacity; external storage is copied
        // even when the count stays the same.
        if ((count > capacity() || !owns_data()) && !Grow(count))
            return false;
        m_Size = count;
        return true;
    }

    bool resize_initialized(size_t count, const T& value = T())
    {
        if ((count > capacity() || !owns_data()) && !Grow(count))
            return false;
        // At most one of the two loops runs: going from 2 to 5 constructs slots 2 to 4, going from
        // 5 to 2 destroys them.
        for (size_t i = m_Size; i < count; ++i)
            new (m_Data + i) T(value);
        for (size_t i = count; i < m_Size; ++i)
            m_Data[i].~T();
        m_Size = count;
        return true;
    }

    template<class It>
    void assign(It first, It last)
    {
        // The old elements go first, so the array ends up empty if reserve fails. The range must
        // not lie in this array's own elements, and it is walked twice, which rules out
        // single-pass iterators.
        clear();
        size_t count = (size_t)std::distance(first, last);
        if (!reserve(count))
            return;
        for (; first != last; ++first)
            new (m_Data + m_Size++) T(*first);
    }

    // Uses caller-owned storage without copying; it is copied before the array changes.
    void assign_external(T* first, T* last)
    {
        // Frees owned storage, so the range must not come from it.
        clear_dealloc();
        m_Data = first;
        m_Size = (size_t)(last - first);
        // Three elements give capacity() 3 and owns_data() false, so the next push_back moves to
        // owned memory.
        m_Capacity = m_Size | kExternalBit;
    }

    iterator erase(iterator position) { return erase(position, position + 1); }
    iterator erase(iterator first, iterator last)
    {
        // Kept as an index because MakeOwned may replace the storage that first points into.
        size_t index = (size_t)(first - m_Data);
        size_t count = (size_t)(last - first);
        MakeOwned();
        T* dst = m_Data + index;
        // Erasing [1, 3) of five elements moves slots 3 and 4 into 1 and 2, then destroys what is
        // left in slots 3 and 4.
        for (T* src = dst + count; src != m_Data + m_Size; ++src, ++dst)
            *dst = std::move(*src);
        for (; dst != m_Data + m_Size; ++dst)
            dst->~T();
        m_Size -= count;
        return m_Data + index;
    }

    iterator insert(iterator position, const T& value)
    {
        // push_back may move the storage, so the position becomes an index first. The new value
        // then swaps its way down from the end: v inserted at 1 in a b c goes through a b c v and
        // a b v c to a v b c.
        size_t index = (size_t)(position - m_Data);
        push_back(value);
        for (size_t i = m_Size - 1; i > index; --i)
            std::swap(m_Data[i], m_Data[i - 1]);
        return m_Data + index;
    }

    void clear()
    {
        // External elements belong to the caller and are forgotten without running destructors.
        // Owned storage is kept for reuse.
        if (!owns_data())
        {
            m_Data = nullptr;
            m_Capacity = 0;
        }
        else if (!std::is_trivially_destructible<T>::value)
        {
            for (size_t i = 0; i < m_Size; ++i)
                m_Data[i].~T();
        }
        m_Size = 0;
    }

    void clear_dealloc()
    {
        clear();
        // clear has already dropped external storage, so a block still here was allocated with
        // m_Label.
        if (m_Data && owns_data())
            free_alloc_internal(m_Data, m_Label);
        m_Data = nullptr;
        m_Capacity = 0;
    }

    void swap(dynamic_array& other)
    {
        std::swap(m_Data, other.m_Data);
        // Labels go with the storage, so each block is still freed with the label it came from.
        std::swap(m_Label, other.m_Label);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
    }

private:
    // Bit 63 when size_t is 8 bytes wide. The limit in Reallocate keeps owned capacities below it.
    static constexpr size_t kExternalBit = (size_t)1 << (sizeof(size_t) * 8 - 1);

    bool Grow(size_t needed)
    {
        // Adding one element at a time gives capacities 1, 2, 4, 8. If the doubled block cannot be
        // had, the exact need is tried before giving up.
        size_t doubled = capacity() * 2;
        if (doubled > needed && Reallocate(doubled))
            return true;
        return Reallocate(needed);
    }

    // An element must be placed: without memory the array cannot go on.
    void GrowOrAbort(size_t needed)
    {
        if (!Grow(needed))
        {
            fputs("dynamic_array: out of memory while adding an element\n", stderr);
            abort();
        }
    }

    void MakeOwned()
    {
        if (!owns_data() && !Reallocate(m_Size))
        {
            fputs("dynamic_array: out of memory while copying external storage\n", stderr);
            abort();
        }
    }

    // False (storage unchanged) when the memory cannot be had; the memory manager
    // has reported it then. A count whose byte size overflows is refused too.
    bool Reallocate(size_t newCapacity)
    {
        T* fresh = nullptr;
        // newCapacity must be at least m_Size, as all m_Size elements are carried over. Zero
        // leaves fresh null, and the array then holds no block.
        if (newCapacity)
        {
            // Half the size_t range, so the byte size cannot wrap: with an 8-byte size_t and
            // 4-byte elements the limit is 2^61 - 1 elements.
            if (newCapacity > (size_t)-1 / 2 / sizeof(T))
                return false;
            fresh = static_cast<T*>(malloc_internal(newCapacity * sizeof(T), (int)Align, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
            if (!fresh)
                return false;
        }
        if (std::is_trivially_copyable<T>::value)
        {
            if (m_Size && fresh)
                memcpy(static_cast<void*>(fresh), static_cast<const void*>(m_Data), m_Size * sizeof(T));
        }
        else
        {
            for (size_t i = 0; i < m_Size; ++i)
            {
                new (fresh + i) T(std::move(m_Data[i]));
                // External elements are not destroyed, as their lifetime is the caller's affair.
                if (owns_data())
                    m_Data[i].~T();
            }
        }
        // Released only after the elements were carried over, and before m_Capacity changes, since
        // the old value tells whether the block is owned.
        if (m_Data && owns_data())
            free_alloc_internal(m_Data, m_Label);
        m_Data = fresh;
        // Stored without the external bit, so the array owns its storage from here on.
        m_Capacity = newCapacity;
        return true;
    }

    T* m_Data;
    MemLabelId m_Label;
    size_t m_Size;
    size_t m_Capacity;
};
