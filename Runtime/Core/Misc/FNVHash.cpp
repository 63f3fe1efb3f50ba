#include "Runtime/Core/Misc/FNVHash.h"

uint32_t FNVHash(const char* text)
{
    uint32_t h = 0x811C9DC5u;
    // Bytes of 128 and above enter sign-extended (0xFFFFFF80 and up), as stored keys
    // were made on a platform whose char is signed.
    for (; *text != 0; ++text)
        h = (h ^ (uint32_t)(int32_t)(int8_t)*text) * 0x01000193u;
    h += h << 13;
    h ^= h >> 7;
    h += h << 3;
    h ^= h >> 17;
    h += h << 5;
    return h;
}
