// An array kept in ascending order by a comparison, each value at most once:
// look-ups, insertions and removals find their place by bisection, and
// walking it visits the values in order.
#pragma once

#include <algorithm>
#include <functional>
#include <utility>

#include "Runtime/Core/Containers/dynamic_array.h"

template<class T, class Compare = std::less<T>>
class sorted_vector
{
public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;

    explicit sorted_vector(MemLabelId label = kMemDynamicArray) : m_Data(label) {}

    iterator begin() { return m_Data.begin(); }
    iterator end() { return m_Data.end(); }
    const_iterator begin() const { return m_Data.begin(); }
    const_iterator end() const { return m_Data.end(); }
    size_t size() const { return m_Data.size(); }
    bool empty() const { return m_Data.empty(); }
    const T& operator[](size_t index) const { return m_Data[index]; }

    // Inserts before the first element not less than the value, unless that
    // element is equal to it; returns that position and whether it inserted.
    std::pair<iterator, bool> insert_one(const T& value)
    {
        iterator position = lower_bound(value);
        if (position != end() && !m_Compare(value, *position))
            return std::make_pair(position, false);
        return std::make_pair(m_Data.insert(position, value), true);
    }

    iterator lower_bound(const T& value) { return std::lower_bound(begin(), end(), value, m_Compare); }
    const_iterator lower_bound(const T& value) const { return std::lower_bound(begin(), end(), value, m_Compare); }

    iterator find(const T& value)
    {
        iterator position = lower_bound(value);
        return position != end() && !m_Compare(value, *position) ? position : end();
    }
    const_iterator find(const T& value) const
    {
        const_iterator position = lower_bound(value);
        return position != end() && !m_Compare(value, *position) ? position : end();
    }

    // The number of elements removed: 0 or 1.
    size_t erase_one(const T& value)
    {
        iterator position = find(value);
        if (position == end())
            return 0;
        m_Data.erase(position);
        return 1;
    }
    iterator erase(iterator position) { return m_Data.erase(position); }

    void clear() { m_Data.clear(); }
    void clear_dealloc() { m_Data.clear_dealloc(); }

private:
    dynamic_array<T> m_Data;
    Compare m_Compare;
};
