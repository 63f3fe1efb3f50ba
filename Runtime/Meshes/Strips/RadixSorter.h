// Least-significant-byte-first radix sort of 32-bit keys that orders an array of
// ranks (indices into the keys) and leaves the keys alone.
//
// The ranks survive between calls on one sorter: a sort of an array of the same
// size starts from the previous order, so sorting by one key and then by
// another orders by the second key with ties in the first key's order. A sort
// of a different size starts again from 0, 1, 2, ...
#pragma once

#include <cstdint>

class RadixSorter
{
public:
    RadixSorter() = default;
    ~RadixSorter();
    RadixSorter(const RadixSorter&) = delete;
    RadixSorter& operator=(const RadixSorter&) = delete;

    // Keys read as signed (two's complement) or unsigned integers. False, with
    // the ranks as they were, when the rank arrays cannot be allocated.
    bool Sort(const uint32_t* keys, uint32_t count, bool signedKeys);
    // Keys read as floats: negative values first, the most negative first; -0
    // sorts before +0 unless the keys already compare in order as floats.
    bool Sort(const float* keys, uint32_t count);

    // The sorted order: ranks[i] is the index of the i-th smallest key. Valid
    // for the count of the last sort, until the next one.
    const uint32_t* GetRanks() const { return m_Ranks; }

private:
    bool PrepareRanks(uint32_t count);
    // The float sort's histograms of the four key bytes; true when the keys,
    // read in rank order, are already in order (then there is nothing to do).
    bool BuildHistograms(const uint32_t* keys, uint32_t count, int order);
    void Scatter(const uint32_t* keys, uint32_t count, int pass);
    // Whether the keys, read in rank order, are already in order.
    bool KeysInRankOrder(const uint32_t* keys, uint32_t count, int order) const;
    // The histogram of one key byte, for the integer sort.
    void CountByte(const uint32_t* keys, uint32_t count, int pass, uint32_t* histogram) const;

    uint32_t m_Histograms[4][256] = {};
    uint32_t m_Offsets[256] = {};
    uint32_t m_Capacity = 0;
    // The count the ranks describe: ranks of another count are not a
    // permutation of the new keys' indices and would index past them.
    uint32_t m_RankCount = 0;
    uint32_t* m_Ranks = nullptr;
    uint32_t* m_Scratch = nullptr;
};
