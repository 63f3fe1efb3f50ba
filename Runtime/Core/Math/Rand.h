// The engine's xorshift-128 random generator: four 32-bit state words.
//
// Seeding with s gives x = s and each following word 1812433253 times the one
// before plus 1 (all modulo 2^32), so equal seeds give equal sequences on every
// platform; stored games and tests rely on the exact sequence.
#pragma once

#include <cstdint>

class Rand
{
public:
    explicit Rand(uint32_t seed = 0) { SetSeed(seed); }

    void SetSeed(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }

    // One step; the result is the new w.
    uint32_t Get()
    {
        uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    // The low 23 bits of one step times the float nearest 1/8388607: a value in
    // [0, 1], both ends included.
    float GetFloat() { return static_cast<float>(Get() & 0x7FFFFFu) * 1.1920930e-7f; }

    uint32_t x;
    uint32_t y;
    uint32_t z;
    uint32_t w;
};
