// Position-independent pointers for blobs: a signed offset from the pointer's
// own location to its target, so a block of them can be copied, stored and
// mapped without fixing anything.
//
// The pointer is 8 bytes, as the player's in-memory blob layout has it. On this
// 64-bit host the offset takes all 8 bytes: a blob read from a file has its
// arrays in separate allocations, which may lie farther apart than 32 bits
// reach. The target is resolved from the offset on every access (nothing is
// cached), and contiguous blobs are written in their target's own layout by
// BlobWrite, so the width never reaches a file. A copy of an OffsetPtr would point elsewhere, so
// it cannot be copied; blobs are copied as whole blocks.
#pragma once

#include <cstddef>
#include <cstdint>

template<class T>
class OffsetPtr
{
public:
    typedef T value_type;

    OffsetPtr() : m_Offset(0) {}
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    bool IsNull() const { return m_Offset == 0; }
    int64_t GetOffset() const { return m_Offset; }

    T* Get() { return m_Offset == 0 ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(this) + m_Offset); }
    const T* Get() const
    {
        return m_Offset == 0 ? nullptr : reinterpret_cast<const T*>(reinterpret_cast<const char*>(this) + m_Offset);
    }
    T& operator*() { return *Get(); }
    T* operator->() { return Get(); }
    T& operator[](size_t index) { return Get()[index]; }
    const T& operator[](size_t index) const { return Get()[index]; }

    // Points at the target (null clears). False, leaving the pointer null, for a
    // target at the pointer's own address, which offset 0 cannot tell from null.
    bool Set(const T* target)
    {
        m_Offset = 0;
        if (target == nullptr)
            return true;
        ptrdiff_t distance = reinterpret_cast<const char*>(target) - reinterpret_cast<const char*>(this);
        if (distance == 0)
            return false;
        m_Offset = static_cast<int64_t>(distance);
        return true;
    }

private:
    int64_t m_Offset;
};

static_assert(sizeof(OffsetPtr<int>) == 8, "the in-memory blob layout has 8-byte offset pointers");

// A vector of four floats as blobs store it: 16 bytes, aligned to 16.
struct alignas(16) BlobFloat4
{
    float x, y, z, w;
};
