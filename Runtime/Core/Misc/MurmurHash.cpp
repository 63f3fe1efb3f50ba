#include "Runtime/Core/Misc/MurmurHash.h"
#include "Runtime/Core/Utilities/BitUtility.h"

#include <cstring>

namespace
{
// Unaligned keys are read with plain loads on x86-64; the "aligned" forms
// therefore share the code of the plain ones and give the same results.
inline uint32_t Rotl32(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }
inline uint64_t Rotl64(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

inline uint32_t FMix32(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

inline uint64_t FMix64(uint64_t k)
{
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return k;
}

constexpr uint32_t kM2 = 0x5bd1e995u;

inline void Mix2(uint32_t& h, uint32_t k)
{
    k *= kM2;
    k ^= k >> 24;
    k *= kM2;
    h *= kM2;
    h ^= k;
}

// MurmurHash2 with words read little-endian, which is also the endian-neutral form's
// definition: on this host the plain, aligned and neutral forms agree.
uint32_t Murmur2Core(const uint8_t* data, int length, uint32_t seed)
{
    uint32_t h = seed ^ (uint32_t)length;
    while (length >= 4)
    {
        Mix2(h, LoadUnaligned32(data));
        data += 4;
        length -= 4;
    }
    switch (length)
    {
    case 3: h ^= (uint32_t)data[2] << 16; [[fallthrough]];
    case 2: h ^= (uint32_t)data[1] << 8; [[fallthrough]];
    case 1: h ^= data[0]; h *= kM2; break;
    default: break;
    }
    h ^= h >> 13;
    h *= kM2;
    h ^= h >> 15;
    return h;
}
}

uint32_t MurmurHash1(const void* key, int length, uint32_t seed)
{
    const uint32_t m = 0xc6a4a793u;
    const uint8_t* data = static_cast<const uint8_t*>(key);
    uint32_t h = seed ^ ((uint32_t)length * m);
    while (length >= 4)
    {
        h += LoadUnaligned32(data);
        h *= m;
        h ^= h >> 16;
        data += 4;
        length -= 4;
    }
    switch (length)
    {
    case 3: h += (uint32_t)data[2] << 16; [[fallthrough]];
    case 2: h += (uint32_t)data[1] << 8; [[fallthrough]];
    case 1: h += data[0]; h *= m; h ^= h >> 16; break;
    default: break;
    }
    h *= m;
    h ^= h >> 10;
    h *= m;
    h ^= h >> 17;
    return h;
}

uint32_t MurmurHash1Aligned(const void* key, int length, uint32_t seed)
{
    return MurmurHash1(key, length, seed);
}

uint32_t MurmurHash2(const void* key, int length, uint32_t seed)
{
    return Murmur2Core(static_cast<const uint8_t*>(key), length, seed);
}

uint32_t MurmurHashNeutral2(const void* key, int length, uint32_t seed)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the neutral form reads little-endian words");
    return Murmur2Core(static_cast<const uint8_t*>(key), length, seed);
}

uint32_t MurmurHashAligned2(const void* key, int length, uint32_t seed)
{
    return Murmur2Core(static_cast<const uint8_t*>(key), length, seed);
}

uint32_t MurmurHash2A(const void* key, int length, uint32_t seed)
{
    const uint8_t* data = static_cast<const uint8_t*>(key);
    uint32_t l = (uint32_t)length;
    uint32_t h = seed;
    while (length >= 4)
    {
        Mix2(h, LoadUnaligned32(data));
        data += 4;
        length -= 4;
    }
    uint32_t t = 0;
    switch (length)
    {
    case 3: t ^= (uint32_t)data[2] << 16; [[fallthrough]];
    case 2: t ^= (uint32_t)data[1] << 8; [[fallthrough]];
    case 1: t ^= data[0]; break;
    default: break;
    }
    Mix2(h, t);
    Mix2(h, l);
    h ^= h >> 13;
    h *= kM2;
    h ^= h >> 15;
    return h;
}

uint64_t MurmurHash64A(const void* key, int length, uint64_t seed)
{
    const uint64_t m = 0xc6a4a7935bd1e995ULL;
    const int r = 47;
    const uint8_t* data = static_cast<const uint8_t*>(key);
    uint64_t h = seed ^ ((uint64_t)(int64_t)length * m);
    const uint8_t* end = data + (length / 8) * 8;
    for (; data != end; data += 8)
    {
        uint64_t k = LoadUnaligned64(data);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }
    switch (length & 7)
    {
    case 7: h ^= (uint64_t)data[6] << 48; [[fallthrough]];
    case 6: h ^= (uint64_t)data[5] << 40; [[fallthrough]];
    case 5: h ^= (uint64_t)data[4] << 32; [[fallthrough]];
    case 4: h ^= (uint64_t)data[3] << 24; [[fallthrough]];
    case 3: h ^= (uint64_t)data[2] << 16; [[fallthrough]];
    case 2: h ^= (uint64_t)data[1] << 8; [[fallthrough]];
    case 1: h ^= (uint64_t)data[0]; h *= m; break;
    default: break;
    }
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

uint64_t MurmurHash64B(const void* key, int length, uint64_t seed)
{
    const uint8_t* data = static_cast<const uint8_t*>(key);
    uint32_t h1 = (uint32_t)seed ^ (uint32_t)length;
    uint32_t h2 = (uint32_t)(seed >> 32);
    while (length >= 8)
    {
        Mix2(h1, LoadUnaligned32(data));
        Mix2(h2, LoadUnaligned32(data + 4));
        data += 8;
        length -= 8;
    }
    if (length >= 4)
    {
        Mix2(h1, LoadUnaligned32(data));
        data += 4;
        length -= 4;
    }
    switch (length)
    {
    case 3: h2 ^= (uint32_t)data[2] << 16; [[fallthrough]];
    case 2: h2 ^= (uint32_t)data[1] << 8; [[fallthrough]];
    case 1: h2 ^= data[0]; h2 *= kM2; break;
    default: break;
    }
    h1 ^= h2 >> 18;
    h1 *= kM2;
    h2 ^= h1 >> 22;
    h2 *= kM2;
    h1 ^= h2 >> 17;
    h1 *= kM2;
    h2 ^= h1 >> 19;
    h2 *= kM2;
    return ((uint64_t)h1 << 32) | h2;
}

void MurmurHash3_x86_32(const void* key, int length, uint32_t seed, void* out)
{
    const uint8_t* data = static_cast<const uint8_t*>(key);
    const int blocks = length / 4;
    const uint32_t c1 = 0xcc9e2d51u, c2 = 0x1b873593u;
    uint32_t h1 = seed;
    for (int i = 0; i < blocks; ++i)
    {
        uint32_t k1 = LoadUnaligned32(data + 4 * i);
        k1 *= c1;
        k1 = Rotl32(k1, 15);
        k1 *= c2;
        h1 ^= k1;
        h1 = Rotl32(h1, 13);
        h1 = h1 * 5 + 0xe6546b64u;
    }
    const uint8_t* tail = data + blocks * 4;
    uint32_t k1 = 0;
    switch (length & 3)
    {
    case 3: k1 ^= (uint32_t)tail[2] << 16; [[fallthrough]];
    case 2: k1 ^= (uint32_t)tail[1] << 8; [[fallthrough]];
    case 1:
        k1 ^= tail[0];
        k1 *= c1;
        k1 = Rotl32(k1, 15);
        k1 *= c2;
        h1 ^= k1;
        break;
    default: break;
    }
    h1 ^= (uint32_t)length;
    h1 = FMix32(h1);
    memcpy(out, &h1, 4);
}

void MurmurHash3_x86_128(const void* key, int length, uint32_t seed, void* out)
{
    const uint8_t* data = static_cast<const uint8_t*>(key);
    const int blocks = length / 16;
    uint32_t h1 = seed, h2 = seed, h3 = seed, h4 = seed;
    const uint32_t c1 = 0x239b961bu, c2 = 0xab0e9789u, c3 = 0x38b34ae5u, c4 = 0xa1e38b93u;

    for (int i = 0; i < blocks; ++i)
    {
        const uint8_t* block = data + 16 * i;
        uint32_t k1 = LoadUnaligned32(block), k2 = LoadUnaligned32(block + 4), k3 = LoadUnaligned32(block + 8), k4 = LoadUnaligned32(block + 12);
        k1 *= c1; k1 = Rotl32(k1, 15); k1 *= c2; h1 ^= k1;
        h1 = Rotl32(h1, 19); h1 += h2; h1 = h1 * 5 + 0x561ccd1bu;
        k2 *= c2; k2 = Rotl32(k2, 16); k2 *= c3; h2 ^= k2;
        h2 = Rotl32(h2, 17); h2 += h3; h2 = h2 * 5 + 0x0bcaa747u;
        k3 *= c3; k3 = Rotl32(k3, 17); k3 *= c4; h3 ^= k3;
        h3 = Rotl32(h3, 15); h3 += h4; h3 = h3 * 5 + 0x96cd1c35u;
        k4 *= c4; k4 = Rotl32(k4, 18); k4 *= c1; h4 ^= k4;
        h4 = Rotl32(h4, 13); h4 += h1; h4 = h4 * 5 + 0x32ac3b17u;
    }

    const uint8_t* tail = data + blocks * 16;
    uint32_t k1 = 0, k2 = 0, k3 = 0, k4 = 0;
    switch (length & 15)
    {
    case 15: k4 ^= (uint32_t)tail[14] << 16; [[fallthrough]];
    case 14: k4 ^= (uint32_t)tail[13] << 8; [[fallthrough]];
    case 13: k4 ^= (uint32_t)tail[12]; k4 *= c4; k4 = Rotl32(k4, 18); k4 *= c1; h4 ^= k4; [[fallthrough]];
    case 12: k3 ^= (uint32_t)tail[11] << 24; [[fallthrough]];
    case 11: k3 ^= (uint32_t)tail[10] << 16; [[fallthrough]];
    case 10: k3 ^= (uint32_t)tail[9] << 8; [[fallthrough]];
    case 9: k3 ^= (uint32_t)tail[8]; k3 *= c3; k3 = Rotl32(k3, 17); k3 *= c4; h3 ^= k3; [[fallthrough]];
    case 8: k2 ^= (uint32_t)tail[7] << 24; [[fallthrough]];
    case 7: k2 ^= (uint32_t)tail[6] << 16; [[fallthrough]];
    case 6: k2 ^= (uint32_t)tail[5] << 8; [[fallthrough]];
    case 5: k2 ^= (uint32_t)tail[4]; k2 *= c2; k2 = Rotl32(k2, 16); k2 *= c3; h2 ^= k2; [[fallthrough]];
    case 4: k1 ^= (uint32_t)tail[3] << 24; [[fallthrough]];
    case 3: k1 ^= (uint32_t)tail[2] << 16; [[fallthrough]];
    case 2: k1 ^= (uint32_t)tail[1] << 8; [[fallthrough]];
    case 1: k1 ^= (uint32_t)tail[0]; k1 *= c1; k1 = Rotl32(k1, 15); k1 *= c2; h1 ^= k1; break;
    default: break;
    }

    h1 ^= (uint32_t)length; h2 ^= (uint32_t)length; h3 ^= (uint32_t)length; h4 ^= (uint32_t)length;
    h1 += h2; h1 += h3; h1 += h4;
    h2 += h1; h3 += h1; h4 += h1;
    h1 = FMix32(h1); h2 = FMix32(h2); h3 = FMix32(h3); h4 = FMix32(h4);
    h1 += h2; h1 += h3; h1 += h4;
    h2 += h1; h3 += h1; h4 += h1;
    uint32_t result[4] = {h1, h2, h3, h4};
    memcpy(out, result, 16);
}

void MurmurHash3_x64_128(const void* key, int length, uint32_t seed, void* out)
{
    const uint8_t* data = static_cast<const uint8_t*>(key);
    const int blocks = length / 16;
    uint64_t h1 = seed, h2 = seed;
    const uint64_t c1 = 0x87c37b91114253d5ULL, c2 = 0x4cf5ad432745937fULL;

    for (int i = 0; i < blocks; ++i)
    {
        uint64_t k1 = LoadUnaligned64(data + 16 * i), k2 = LoadUnaligned64(data + 16 * i + 8);
        k1 *= c1; k1 = Rotl64(k1, 31); k1 *= c2; h1 ^= k1;
        h1 = Rotl64(h1, 27); h1 += h2; h1 = h1 * 5 + 0x52dce729;
        k2 *= c2; k2 = Rotl64(k2, 33); k2 *= c1; h2 ^= k2;
        h2 = Rotl64(h2, 31); h2 += h1; h2 = h2 * 5 + 0x38495ab5;
    }

    const uint8_t* tail = data + blocks * 16;
    uint64_t k1 = 0, k2 = 0;
    switch (length & 15)
    {
    case 15: k2 ^= (uint64_t)tail[14] << 48; [[fallthrough]];
    case 14: k2 ^= (uint64_t)tail[13] << 40; [[fallthrough]];
    case 13: k2 ^= (uint64_t)tail[12] << 32; [[fallthrough]];
    case 12: k2 ^= (uint64_t)tail[11] << 24; [[fallthrough]];
    case 11: k2 ^= (uint64_t)tail[10] << 16; [[fallthrough]];
    case 10: k2 ^= (uint64_t)tail[9] << 8; [[fallthrough]];
    case 9: k2 ^= (uint64_t)tail[8]; k2 *= c2; k2 = Rotl64(k2, 33); k2 *= c1; h2 ^= k2; [[fallthrough]];
    case 8: k1 ^= (uint64_t)tail[7] << 56; [[fallthrough]];
    case 7: k1 ^= (uint64_t)tail[6] << 48; [[fallthrough]];
    case 6: k1 ^= (uint64_t)tail[5] << 40; [[fallthrough]];
    case 5: k1 ^= (uint64_t)tail[4] << 32; [[fallthrough]];
    case 4: k1 ^= (uint64_t)tail[3] << 24; [[fallthrough]];
    case 3: k1 ^= (uint64_t)tail[2] << 16; [[fallthrough]];
    case 2: k1 ^= (uint64_t)tail[1] << 8; [[fallthrough]];
    case 1: k1 ^= (uint64_t)tail[0]; k1 *= c1; k1 = Rotl64(k1, 31); k1 *= c2; h1 ^= k1; break;
    default: break;
    }

    h1 ^= (uint64_t)length;
    h2 ^= (uint64_t)length;
    h1 += h2;
    h2 += h1;
    h1 = FMix64(h1);
    h2 = FMix64(h2);
    h1 += h2;
    h2 += h1;
    uint64_t result[2] = {h1, h2};
    memcpy(out, result, 16);
}
