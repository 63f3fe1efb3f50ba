// Sets of records keyed by a Hash128, sorted and freed of duplicate keys only
// when a reader needs them ordered, with a cached combined hash that tells in
// one comparison whether two sets hold the same keys. CompareHashes turns two
// sets into the records to add and to remove.
#pragma once

#include <algorithm>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Core/Misc/SpookyHash.h"

// Keys order as two unsigned 64-bit words, the first from bytes 0-7.
inline bool Hash128Less(const Hash128& a, const Hash128& b)
{
    // The second word only breaks a tie in the first, so (1, 9) comes before (2, 0). Equal keys
    // give false both ways round, the strict order that std::sort and std::map need.
    return a.hashData.u64[0] != b.hashData.u64[0] ? a.hashData.u64[0] < b.hashData.u64[0] : a.hashData.u64[1] < b.hashData.u64[1];
}

struct Hash128Order
{
    bool operator()(const Hash128& a, const Hash128& b) const { return Hash128Less(a, b); }
};

// The key of an element: the element itself for Hash128, else the Hash128 the
// record starts with.
template<class T>
struct DefaultHashFunctor
{
    const Hash128& operator()(const T& element) const { return *reinterpret_cast<const Hash128*>(&element); }
};
template<>
struct DefaultHashFunctor<Hash128>
{
    const Hash128& operator()(const Hash128& element) const { return element; }
};

template<class T, class Functor = DefaultHashFunctor<T>>
struct SortByHashPred
{
    bool operator()(const T& a, const T& b) const { return Hash128Less(Functor()(a), Functor()(b)); }
};

// Changes only mark the set through Touch(); the const sort() and GetCombinedHash() do the
// deferred work, which is why the elements and flags are mutable. A combined hash that is not
// stale implies sorted, unique elements, because Touch() sets both flags and the hash is only
// computed after sorting.
template<class T, class Functor = DefaultHashFunctor<T>>
class SortedHashArray
{
public:
    typedef T value_type;
    explicit SortedHashArray(MemLabelId label = kMemDefault) : m_Elements(label) {}

    void push_back(const T& element)
    {
        m_Elements.push_back(element);
        Touch();
    }

    // Takes bare keys, so it can be used only where an element can be made from a Hash128.
    void append(const Hash128* first, const Hash128* last)
    {
        size_t count = size_t(last - first);
        size_t needed = m_Elements.size() + count;
        // At least doubles the capacity, so a run of small appends does not reallocate each time:
        // a full array of 100 goes to 200 for 10 more keys, and to 250 for 150 more.
        if (needed > m_Elements.capacity())
            m_Elements.reserve(std::max(needed, m_Elements.capacity() * 2));
        for (const Hash128* h = first; h != last; ++h)
            m_Elements.push_back(*h);
        Touch();
    }

    void remove(const Hash128& hash)
    {
        // Sorting allows the binary search and also drops duplicates, so taking out one record
        // removes the key altogether.
        sort();
        T* begin = m_Elements.begin();
        T* end = m_Elements.end();
        T* it = std::lower_bound(begin, end, hash, [](const T& e, const Hash128& h) { return Hash128Less(Functor()(e), h); });
        if (it == end || !(Functor()(*it) == hash))
            return;
        *it = m_Elements.back();
        // The last element now fills the gap, which breaks the order; Touch() makes the next
        // reader sort again.
        m_Elements.pop_back();
        Touch();
    }

    void clear()
    {
        m_Elements.clear_dealloc();
        Touch();
    }

    void sort() const
    {
        if (!m_Unsorted)
            return;
        if (m_Elements.size() >= 2)
        {
            std::sort(m_Elements.begin(), m_Elements.end(), SortByHashPred<T, Functor>());
            // Keeps one record for each key. std::sort is not stable, so with records that differ
            // only beyond the key it is unspecified which one stays.
            T* last = std::unique(m_Elements.begin(), m_Elements.end(), [](const T& a, const T& b) { return Functor()(a) == Functor()(b); });
            m_Elements.resize_uninitialized(size_t(last - m_Elements.begin()));
        }
        m_Unsorted = false;
    }

    // Each key is hashed with the previous result as the seed, so the outcome depends on order;
    // sorting first makes equal sets agree however they were filled. Only the 16 key bytes count:
    // a change in the rest of a record does not show.
    const Hash128& GetCombinedHash() const
    {
        if (m_HashStale)
        {
            sort();
            uint64_t a = 0, b = 0;
            for (const T& e : m_Elements)
                SpookyHash::Hash128(&Functor()(e), 16, &a, &b);
            m_Combined.hashData.u64[0] = a;
            m_Combined.hashData.u64[1] = b;
            m_HashStale = false;
        }
        return m_Combined;
    }

    // Until sort() has run, the size includes duplicates and indexing follows insertion order. A
    // later sort() may move elements under pointers taken here.
    size_t size() const { return m_Elements.size(); }
    bool empty() const { return m_Elements.empty(); }
    const T& operator[](size_t i) const { return m_Elements[i]; }
    const T* begin() const { return m_Elements.begin(); }
    const T* end() const { return m_Elements.end(); }
    const T* data() const { return m_Elements.data(); }
    bool IsUnsorted() const { return m_Unsorted; }
    bool IsCombinedHashStale() const { return m_HashStale; }

private:
    void Touch()
    {
        m_Unsorted = true;
        m_HashStale = true;
    }

    Functor m_Functor;
    mutable dynamic_array<T> m_Elements;
    mutable bool m_Unsorted = false;
    mutable Hash128 m_Combined;
    mutable bool m_HashStale = false;
};

// The keys to add (in wanted, not in current) and the records to remove (in
// current, no longer wanted), both in ascending key order.
template<class A, class B>
struct JobArray
{
    dynamic_array<A> add;
    dynamic_array<B> remove;
    explicit JobArray(MemLabelId label) : add(label), remove(label) {}
};

// Merges two sorted sets in one pass and returns the number of jobs in output. With current {1, 3,
// 5} and wanted {3, 4}, 1 is removed, 3 is skipped, 4 is added and 5 is removed, giving 3.
template<class L, class R, class J>
int CompareHashes(const L& current, const R& wanted, J& output)
{
    // Equal combined hashes mean the same keys, so the usual case of no change costs one
    // comparison and leaves output as it was.
    if (current.GetCombinedHash() == wanted.GetCombinedHash())
        return 0;
    current.sort();
    wanted.sort();
    DefaultHashFunctor<typename L::value_type> currentKey;
    DefaultHashFunctor<typename R::value_type> wantedKey;
    size_t c = 0, w = 0;
    while (true)
    {
        // Once one side has run out, what is left on the other is all to add or all to remove. If
        // both end together, the loop below adds nothing.
        if (c == current.size())
        {
            for (; w < wanted.size(); ++w)
                output.add.push_back(wanted[w]);
            break;
        }
        if (w == wanted.size())
        {
            for (; c < current.size(); ++c)
                output.remove.push_back(current[c]);
            break;
        }
        const Hash128& ck = currentKey(current[c]);
        const Hash128& wk = wantedKey(wanted[w]);
        if (ck == wk)
        {
            ++c;
            ++w;
        }
        else if (Hash128Less(wk, ck))
        {
            while (w < wanted.size() && Hash128Less(wantedKey(wanted[w]), ck))
                output.add.push_back(wanted[w++]);
        }
        else
        {
            while (c < current.size() && Hash128Less(currentKey(current[c]), wk))
                output.remove.push_back(current[c++]);
        }
    }
    return int(output.add.size() + output.remove.size());
}
