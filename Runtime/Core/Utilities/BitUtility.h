// Bit tricks the allocators and hashes share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Index of the highest set bit; x must not be zero.
inline int HighestBit(size_t x)
{
    return 63 - __builtin_clzl(x);
}

inline bool IsPowerOfTwo(size_t x)
{
    return x != 0 && (x & (x - 1)) == 0;
}

// Unaligned reads go through memcpy, which compiles to plain loads on x86-64.
inline uint32_t LoadUnaligned32(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

inline uint64_t LoadUnaligned64(const uint8_t* p)
{
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}
