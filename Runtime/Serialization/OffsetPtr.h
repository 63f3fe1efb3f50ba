// Position-independent pointers for blobs: a signed offset from the pointer's
// own location to its target, so a block of them can be copied, stored and
// mapped without fixing anything.
//
// The pointer is 8 bytes, as the player's in-memory blob layout has it: a 32-bit
// offset and a 32-bit slot that stays zero. The target is resolved from the
// offset on every access (the slot caches nothing), which keeps the layout the
// same on 32- and 64-bit hosts. A copy of an OffsetPtr would point elsewhere, so
// it cannot be copied; blobs are copied as whole blocks.
#pragma once

#include <cstddef>
#include <cstdint>

template<class T>
class OffsetPtr
{
public:
    typedef T value_type;

    OffsetPtr() : m_Offset(0), m_Unused(0) {}
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    bool IsNull() const { return m_Offset == 0; }
    int32_t GetOffset() const { return m_Offset; }

    T* Get() { return m_Offset == 0 ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(this) + m_Offset); }
    const T* Get() const
    {
        return m_Offset == 0 ? nullptr : reinterpret_cast<const T*>(reinterpret_cast<const char*>(this) + m_Offset);
    }
    T& operator*() { return *Get(); }
    T* operator->() { return Get(); }
    T& operator[](size_t index) { return Get()[index]; }
    const T& operator[](size_t index) const { return Get()[index]; }

    // Points at the target (null clears). False, leaving the pointer null, when
    // the target lies too far away for a 32-bit offset: such a pointer cannot be
    // part of one blob.
    bool Set(const T* target)
    {
        m_Offset = 0;
        if (target == nullptr)
            return true;
        ptrdiff_t distance = reinterpret_cast<const char*>(target) - reinterpret_cast<const char*>(this);
        if (distance == 0 || distance < INT32_MIN || distance > INT32_MAX)
            return false;
        m_Offset = static_cast<int32_t>(distance);
        return true;
    }

private:
    int32_t m_Offset;
    uint32_t m_Unused;
};

static_assert(sizeof(OffsetPtr<int>) == 8, "the in-memory blob layout has 8-byte offset pointers");

// A vector of four floats as blobs store it: 16 bytes, aligned to 16.
struct alignas(16) BlobFloat4
{
    float x, y, z, w;
};
