// Benchmark data that compresses like text: words of the given list with a sprinkle
// of other bytes, the same for the same seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<uint8_t> TextLikeBytes(size_t size, uint32_t seed, const char* const (&words)[8])
{
    std::vector<uint8_t> out;
    out.reserve(size);
    uint32_t state = seed;
    while (out.size() < size)
    {
        state = state * 1103515245u + 12345u;
        for (const char* c = words[(state >> 16) & 7]; *c && out.size() < size; ++c)
            out.push_back(uint8_t(*c));
        if ((state >> 8) % 3 == 0 && out.size() < size)
            out.push_back(uint8_t(state >> 24));
    }
    return out;
}
