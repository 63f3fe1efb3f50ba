// A growable bit set in 32-bit words, bound to a memory label.
//
// Bit n lives in word n / 32 at position n % 32; the unused high bits of the last
// word are kept clear, so whole words can be compared and copied.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Memory/MemoryLabels.h"

class dynamic_bitset
{
public:
    static constexpr size_t kBitsPerBlock = 32;

    explicit dynamic_bitset(MemLabelId label = kMemDefault) : m_Label(label), m_Bits(nullptr), m_NumBits(0), m_NumBlocks(0) {}
    dynamic_bitset(const dynamic_bitset& other);
    dynamic_bitset& operator=(const dynamic_bitset& other);
    ~dynamic_bitset() { resize(0); }

    // Keeps the bits that still fit and sets the added ones to value. A size of 0
    // frees the words.
    void resize(size_t numBits, bool value = false);
    void clear() { resize(0); }

    bool test(size_t bit) const { return bit < m_NumBits && ((m_Bits[bit / kBitsPerBlock] >> (bit % kBitsPerBlock)) & 1u) != 0; }
    // Bits outside the set are ignored.
    void set(size_t bit, bool value = true)
    {
        if (bit >= m_NumBits)
            return;
        uint32_t mask = 1u << (bit % kBitsPerBlock);
        if (value)
            m_Bits[bit / kBitsPerBlock] |= mask;
        else
            m_Bits[bit / kBitsPerBlock] &= ~mask;
    }
    void reset(size_t bit) { set(bit, false); }
    // Clears every bit; the size stays.
    void reset()
    {
        for (size_t i = 0; i < m_NumBlocks; ++i)
            m_Bits[i] = 0;
    }
    bool any() const
    {
        for (size_t i = 0; i < m_NumBlocks; ++i)
        {
            if (m_Bits[i] != 0)
                return true;
        }
        return false;
    }

    size_t size() const { return m_NumBits; }
    size_t num_blocks() const { return m_NumBlocks; }
    const uint32_t* data() const { return m_Bits; }
    MemLabelId label() const { return m_Label; }

private:
    MemLabelId m_Label;
    uint32_t* m_Bits;
    size_t m_NumBits;
    size_t m_NumBlocks;
};

// The number of bits needed to hold a non-negative value: the position of its
// highest set bit plus one, 0 for 0.
int bitsRequired(uint32_t value);
