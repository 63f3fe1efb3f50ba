/*
 * Converts between 32-bit floats and 16-bit halves. selftest fills the two tables that the inline
 * conversions of class half read, and a static initialiser runs it once; convert does in full the
 * narrowing cases for which the exponent table holds 0.
 */
#include "Runtime/Textures/Image/HalfFloat.h"

namespace
{
    // Filled by selftest before main; zero before that, which makes the
    // narrowing fast path fall through to convert (still correct, only slower).
    uint32_t gToFloat[65536];
    uint16_t gExponentLut[512];

    uint32_t HalfBitsToFloatBits(uint32_t h)
    {
        const uint32_t sign = (h & 0x8000u) << 16;
        const uint32_t exponent = (h >> 10) & 31;
        uint32_t mantissa = h & 0x3FFu;
        if (exponent == 31)
            return sign | 0x7F800000u | (mantissa << 13);
        if (exponent == 0)
        {
            if (mantissa == 0)
                return sign;
            int shifts = 0;
            while ((mantissa & 0x400) == 0)
            {
                mantissa <<= 1;
                ++shifts;
            }
            // 0x0200 needs one shift to reach the hidden bit, so it gets exponent 113 - 1 = 112,
            // the float 2^-15.
            return sign | static_cast<uint32_t>(113 - shifts) << 23 | (mantissa & 0x3FFu) << 13;
        }
        return sign | (exponent + 112) << 23 | mantissa << 13;
    }

    const bool gHalfTablesBuilt = half::selftest();
}

const uint32_t* const half::_toFloat = gToFloat;
const uint16_t* const half::_eLut = gExponentLut;

bool half::selftest()
{
    for (uint32_t h = 0; h < 65536; ++h)
        gToFloat[h] = HalfBitsToFloatBits(h);
    for (int i = 0; i < 256; ++i)
    {
        // Half exponent 30 is left out because rounding there can carry into infinity, which
        // convert has to signal through overflow.
        const uint16_t entry = i >= 113 && i <= 141 ? static_cast<uint16_t>((i - 112) << 10) : 0;
        gExponentLut[i] = entry;
        gExponentLut[256 + i] = entry != 0 ? static_cast<uint16_t>(entry | 0x8000) : 0;
    }
    return true;
}

float half::overflow()
{
    // volatile keeps the multiplications at run time; the second one already gives infinity.
    volatile float f = 1e10f;
    for (int i = 0; i < 10; ++i)
        f = f * f;
    return f;
}

uint16_t half::convert(uint32_t i)
{
    const uint32_t s = (i >> 16) & 0x8000u;
    int e = static_cast<int>((i >> 23) & 0xFF) - 112;
    uint32_t m = i & 0x7FFFFFu;
    if (e <= 0)
    {
        if (e < -10)
            return 0;
        m = (m | 0x800000u) >> (1 - e);
        if (m & 0x1000u)
            m += 0x2000u;
        return static_cast<uint16_t>(s | (m >> 13));
    }
    if (e == 143)
        return static_cast<uint16_t>(s | 0x7C00u | (m >> 13));
    if (m & 0x1000u)
    {
        m += 0x2000u;
        // For 65520 the carry clears the mantissa and raises e from 30 to 31, so the result is
        // infinity.
        if (m & 0x800000u)
        {
            m = 0;
            ++e;
        }
    }
    if (e >= 31)
    {
        overflow();
        return static_cast<uint16_t>(s | 0x7C00u);
    }
    return static_cast<uint16_t>(s | static_cast<uint32_t>(e) << 10 | (m >> 13));
}
