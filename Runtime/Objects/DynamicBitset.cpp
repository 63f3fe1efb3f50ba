/*
 * Stores bits in a heap array of 32-bit words, with resize as the one place that allocates or
 * frees it. Copying empties the target and sizes it through resize, then copies whole words.
 */
#include "Runtime/Objects/DynamicBitset.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"

static size_t BlocksFor(size_t numBits)
{
    return (numBits + dynamic_bitset::kBitsPerBlock - 1) / dynamic_bitset::kBitsPerBlock;
}

dynamic_bitset::dynamic_bitset(const dynamic_bitset& other) : dynamic_bitset(other.m_Label)
{
    *this = other;
}

dynamic_bitset& dynamic_bitset::operator=(const dynamic_bitset& other)
{
    if (this == &other)
        return *this;
    // Emptying first spares resize from carrying over old words. After a failed allocation the
    // block count is still 0, so the copy is skipped.
    resize(0);
    resize(other.m_NumBits);
    if (m_NumBlocks != 0)
        memcpy(m_Bits, other.m_Bits, m_NumBlocks * sizeof(uint32_t));
    return *this;
}

void dynamic_bitset::resize(size_t numBits, bool value)
{
    if (numBits == m_NumBits)
        return;
    if (numBits == 0)
    {
        VEZOD_FREE(m_Label, m_Bits);
        m_Bits = nullptr;
        m_NumBits = 0;
        m_NumBlocks = 0;
        return;
    }

    size_t numBlocks = BlocksFor(numBits);
    uint32_t* bits = static_cast<uint32_t*>(VEZOD_MALLOC(m_Label, numBlocks * sizeof(uint32_t)));
    // A failed allocation leaves the old bits and size untouched.
    if (bits == nullptr)
        return;
    size_t keptBlocks = numBlocks < m_NumBlocks ? numBlocks : m_NumBlocks;
    if (keptBlocks != 0)
        memcpy(bits, m_Bits, keptBlocks * sizeof(uint32_t));
    // Added words start with the value in every bit; the partial old last word gets
    // the value in its bits above the old size only.
    uint32_t fill = value ? 0xFFFFFFFFu : 0u;
    for (size_t i = keptBlocks; i < numBlocks; ++i)
        bits[i] = fill;
    if (numBits > m_NumBits && m_NumBits % kBitsPerBlock != 0)
    {
        // Growing 40 to 70 bits with value true keeps two words and fills a third; 40 % 32 is 8,
        // so the low 8 bits of word 1 stay and its upper 24 become ones.
        uint32_t oldMask = (1u << (m_NumBits % kBitsPerBlock)) - 1u;
        uint32_t& lastOld = bits[m_NumBits / kBitsPerBlock];
        lastOld = (lastOld & oldMask) | (fill & ~oldMask);
    }
    if (numBits % kBitsPerBlock != 0)
        bits[numBlocks - 1] &= (1u << (numBits % kBitsPerBlock)) - 1u;

    VEZOD_FREE(m_Label, m_Bits);
    m_Bits = bits;
    m_NumBits = numBits;
    m_NumBlocks = numBlocks;
}

int bitsRequired(uint32_t value)
{
    int bits = 0;
    while (value != 0)
    {
        ++bits;
        value >>= 1;
    }
    return bits;
}
