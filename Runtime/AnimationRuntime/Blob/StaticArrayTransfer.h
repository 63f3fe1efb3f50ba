// Fixed blob arrays through the transfer functions: N elements held inline in
// their record, stored like a vector ("staticvector": a count, then the
// elements) so that older data with other counts still reads.
//
// Writers store the N elements. Readers take the stored count: at most N
// elements are read into the inline storage, in order, and elements beyond the
// stored count keep their values. Stored elements past N are read (so that the
// fields after the array stay in step) and dropped.
//
//     StaticArrayTransfer<float, 52> dofs(m_DoFArray);
//     transfer.Transfer(dofs, "m_DoFArray");
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "Runtime/Objects/Transfer/SerializeTraits.h"

template<class T, size_t N>
class StaticArrayTransfer
{
public:
    typedef T value_type;

    explicit StaticArrayTransfer(T (&elements)[N]) : m_Inline(elements), m_Data(elements), m_Count(N) {}
    // Elements read past N land in the overflow storage; the first N of them
    // go inline when the transfer is done with the adapter.
    ~StaticArrayTransfer()
    {
        if (m_Data != m_Inline)
            std::copy(m_Data, m_Data + N, m_Inline);
    }
    StaticArrayTransfer(const StaticArrayTransfer&) = delete;
    StaticArrayTransfer& operator=(const StaticArrayTransfer&) = delete;

    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Count; }
    size_t size() const { return m_Count; }
    T* data() { return m_Data; }
    // The stored count a reader found.
    size_t GetStoredCount() const { return m_Count; }

    bool resize(size_t count)
    {
        m_Count = count;
        if (count <= N)
        {
            m_Data = m_Inline;
            return true;
        }
        m_Overflow.assign(m_Inline, m_Inline + N);
        m_Overflow.resize(count);
        m_Data = m_Overflow.data();
        return true;
    }

private:
    T* m_Inline;
    T* m_Data;
    size_t m_Count;
    std::vector<T> m_Overflow;
};

template<class T, size_t N>
struct SerializeTraits<StaticArrayTransfer<T, N>> : SerializeTraitsArrayBase<StaticArrayTransfer<T, N>, T>
{
    typedef StaticArrayTransfer<T, N> Container;
    static constexpr bool kIsContinuous = true;
    static const char* GetTypeString(const void* = nullptr) { return "staticvector"; }
    static T* GetData(Container& data) { return data.data(); }
    static bool ResizeSTLStyleArray(Container& data, size_t count, MemLabelId) { return data.resize(count); }
    static bool AssignExternal(Container& data, T* elements, size_t count, MemLabelId label)
    {
        return AssignArrayCopy<SerializeTraits>(data, elements, count, label);
    }
};
