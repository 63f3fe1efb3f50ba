// Position-independent pointers for blobs: a signed offset from the pointer's
// own location to its target, so a block of them can be copied, stored and
// mapped without fixing anything.
//
// The pointer is 8 bytes aligned to 4, as the player's in-memory blob layout has
// it: a 32-bit offset and a second word that is zero for every target within
// 32 bits' reach. A blob read from a file has its arrays in separate
// allocations, which on this 64-bit host may lie farther apart; the second word
// then carries the offset's upper part. The target is resolved from the offset
// on every access (nothing is cached), and contiguous blobs are written in
// their target's own layout by BlobWrite. A copy of an OffsetPtr would point elsewhere, so
// it cannot be copied; blobs are copied as whole blocks.
#pragma once

#include <cstddef>
#include <cstdint>

template<class T>
class OffsetPtr
{
public:
    typedef T value_type;

    OffsetPtr() : m_Offset(0), m_High(0) {}
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    bool IsNull() const { return m_Offset == 0 && m_High == 0; }
    int64_t GetOffset() const { return int64_t(m_Offset) + int64_t(uint64_t(int64_t(m_High)) << 32); }

    T* Get() { return IsNull() ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(this) + GetOffset()); }
    const T* Get() const
    {
        return IsNull() ? nullptr : reinterpret_cast<const T*>(reinterpret_cast<const char*>(this) + GetOffset());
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
        m_High = 0;
        if (target == nullptr)
            return true;
        int64_t distance = reinterpret_cast<const char*>(target) - reinterpret_cast<const char*>(this);
        if (distance == 0)
            return false;
        m_Offset = static_cast<int32_t>(static_cast<uint32_t>(uint64_t(distance)));
        m_High = static_cast<int32_t>((distance - int64_t(m_Offset)) >> 32);
        return true;
    }

private:
    int32_t m_Offset;
    int32_t m_High;
};

static_assert(sizeof(OffsetPtr<int>) == 8 && alignof(OffsetPtr<int>) == 4, "the in-memory blob layout has 8-byte offset pointers aligned to 4");

// A vector of four floats as blobs store it: 16 bytes, aligned to 16.
struct alignas(16) BlobFloat4
{
    float x, y, z, w;
};
