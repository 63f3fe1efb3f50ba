#include "Runtime/Meshes/Strips/RadixSorter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

namespace
{
enum RadixKeyOrder
{
    kRadixUnsigned,
    kRadixSigned,
    kRadixFloat
};

inline uint32_t RadixByte(uint32_t key, int pass)
{
    return (key >> (8 * pass)) & 0xFF;
}

inline bool RadixKeysOutOfOrder(uint32_t previous, uint32_t next, int order)
{
    switch (order)
    {
        case kRadixSigned: return static_cast<int32_t>(next) < static_cast<int32_t>(previous);
        case kRadixFloat:
        {
            float a, b;
            memcpy(&a, &previous, 4);
            memcpy(&b, &next, 4);
            return b < a;
        }
        default: return next < previous;
    }
}
}  // namespace

RadixSorter::~RadixSorter()
{
    VEZOD_FREE(kMemTempAlloc, m_Ranks);
    VEZOD_FREE(kMemTempAlloc, m_Scratch);
}

bool RadixSorter::PrepareRanks(uint32_t count)
{
    if (count > m_Capacity)
    {
        uint32_t* ranks = static_cast<uint32_t*>(VEZOD_MALLOC_NULL(kMemTempAlloc, size_t(count) * 4));
        uint32_t* scratch = static_cast<uint32_t*>(VEZOD_MALLOC_NULL(kMemTempAlloc, size_t(count) * 4));
        if (ranks == nullptr || scratch == nullptr)
        {
            VEZOD_FREE(kMemTempAlloc, ranks);
            VEZOD_FREE(kMemTempAlloc, scratch);
            return false;
        }
        VEZOD_FREE(kMemTempAlloc, m_Ranks);
        VEZOD_FREE(kMemTempAlloc, m_Scratch);
        m_Ranks = ranks;
        m_Scratch = scratch;
        m_Capacity = count;
        m_RankCount = 0;
    }
    if (count != m_RankCount)
    {
        uint32_t* ranks = m_Ranks;
        for (uint32_t i = 0; i < count; ++i)
            ranks[i] = i;
        m_RankCount = count;
    }
    return true;
}

bool RadixSorter::BuildHistograms(const uint32_t* keys, uint32_t count, int order)
{
    memset(m_Histograms, 0, sizeof(m_Histograms));
    // Written out per byte: the optimiser the player is built with leaves a
    // loop over the four passes rolled, one more branch per key.
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t key = keys[i];
        ++m_Histograms[0][key & 0xFF];
        ++m_Histograms[1][(key >> 8) & 0xFF];
        ++m_Histograms[2][(key >> 16) & 0xFF];
        ++m_Histograms[3][key >> 24];
    }
    return KeysInRankOrder(keys, count, order);
}

void RadixSorter::Scatter(const uint32_t* keys, uint32_t count, int pass)
{
    // Through locals: a store through the scratch pointer could otherwise
    // change the members for all the optimiser knows, and each rank would
    // reload them.
    uint32_t offsets[256];
    memcpy(offsets, m_Offsets, sizeof(offsets));
    const uint32_t* ranks = m_Ranks;
    uint32_t* scratch = m_Scratch;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t rank = ranks[i];
        scratch[offsets[RadixByte(keys[rank], pass)]++] = rank;
    }
    std::swap(m_Ranks, m_Scratch);
}

bool RadixSorter::KeysInRankOrder(const uint32_t* keys, uint32_t count, int order) const
{
    const uint32_t* ranks = m_Ranks;
    for (uint32_t i = 1; i < count; ++i)
    {
        if (RadixKeysOutOfOrder(keys[ranks[i - 1]], keys[ranks[i]], order))
            return false;
    }
    return true;
}

void RadixSorter::CountByte(const uint32_t* keys, uint32_t count, int pass, uint32_t* histogram) const
{
    // Four histograms over alternate keys, added up at the end: a bucket that
    // most keys fall in is then four chains of increments instead of one, each
    // waiting on the last.
    uint32_t counts[4][256] = {};
    const int shift = 8 * pass;
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        ++counts[0][(keys[i] >> shift) & 0xFF];
        ++counts[1][(keys[i + 1] >> shift) & 0xFF];
        ++counts[2][(keys[i + 2] >> shift) & 0xFF];
        ++counts[3][(keys[i + 3] >> shift) & 0xFF];
    }
    for (; i < count; ++i)
        ++counts[0][(keys[i] >> shift) & 0xFF];
    for (int b = 0; b < 256; ++b)
        histogram[b] = counts[0][b] + counts[1][b] + counts[2][b] + counts[3][b];
}

bool RadixSorter::Sort(const uint32_t* keys, uint32_t count, bool signedKeys)
{
    if (!PrepareRanks(count))
        return false;
    if (count == 0 || KeysInRankOrder(keys, count, signedKeys ? kRadixSigned : kRadixUnsigned))
        return true;
    // A byte that every key shares changes nothing, and is not even counted:
    // it is the same in the keys' OR and their AND.
    uint32_t any = 0, every = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < count; ++i)
    {
        any |= keys[i];
        every &= keys[i];
    }
    const uint32_t varying = any ^ every;
    for (int pass = 0; pass < 4; ++pass)
    {
        if (((varying >> (8 * pass)) & 0xFF) == 0)
            continue;
        uint32_t* histogram = m_Histograms[pass];
        CountByte(keys, count, pass, histogram);
        if (signedKeys && pass == 3)
        {
            // Two's complement: the buckets 128-255 hold the negative keys.
            uint32_t negatives = 0;
            for (int b = 128; b < 256; ++b)
                negatives += histogram[b];
            m_Offsets[0] = negatives;
            for (int b = 1; b < 128; ++b)
                m_Offsets[b] = m_Offsets[b - 1] + histogram[b - 1];
            m_Offsets[128] = 0;
            for (int b = 129; b < 256; ++b)
                m_Offsets[b] = m_Offsets[b - 1] + histogram[b - 1];
        }
        else
        {
            m_Offsets[0] = 0;
            for (int b = 1; b < 256; ++b)
                m_Offsets[b] = m_Offsets[b - 1] + histogram[b - 1];
        }
        Scatter(keys, count, pass);
    }
    return true;
}

bool RadixSorter::Sort(const float* floatKeys, uint32_t count)
{
    if (!PrepareRanks(count))
        return false;
    // The passes work on the bit patterns.
    const uint32_t* keys = reinterpret_cast<const uint32_t*>(floatKeys);
    if (count == 0 || BuildHistograms(keys, count, kRadixFloat))
        return true;
    for (int pass = 0; pass < 3; ++pass)
    {
        const uint32_t* histogram = m_Histograms[pass];
        if (histogram[RadixByte(keys[0], pass)] == count)
            continue;
        m_Offsets[0] = 0;
        for (int b = 1; b < 256; ++b)
            m_Offsets[b] = m_Offsets[b - 1] + histogram[b - 1];
        Scatter(keys, count, pass);
    }

    // The sign byte. Negative floats are sign and magnitude: a larger pattern is
    // a more negative value, so their buckets go first in reverse order and each
    // is filled from its top downwards. That pass cannot be skipped when every
    // key shares a negative sign byte, or the negatives would stay ascending by
    // magnitude.
    const uint32_t* histogram = m_Histograms[3];
    const uint32_t sharedByte = RadixByte(keys[0], 3);
    if (histogram[sharedByte] == count && sharedByte < 128)
        return true;
    uint32_t negatives = 0;
    for (int b = 128; b < 256; ++b)
        negatives += histogram[b];
    // Bucket tops of the negative buckets (255 first), starts of the others.
    uint32_t tops[256];
    tops[255] = histogram[255];
    for (int b = 254; b >= 128; --b)
        tops[b] = tops[b + 1] + histogram[b];
    m_Offsets[0] = negatives;
    for (int b = 1; b < 128; ++b)
        m_Offsets[b] = m_Offsets[b - 1] + histogram[b - 1];
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t rank = m_Ranks[i];
        const uint32_t b = RadixByte(keys[rank], 3);
        if (b >= 128)
            m_Scratch[--tops[b]] = rank;
        else
            m_Scratch[m_Offsets[b]++] = rank;
    }
    std::swap(m_Ranks, m_Scratch);

    // Filling from the top also reversed equal negative keys; put every run of
    // them back in the order they came in, so the sort stays stable.
    for (uint32_t i = 0; i < negatives;)
    {
        uint32_t end = i + 1;
        while (end < negatives && keys[m_Ranks[end]] == keys[m_Ranks[i]])
            ++end;
        std::reverse(m_Ranks + i, m_Ranks + end);
        i = end;
    }
    return true;
}
