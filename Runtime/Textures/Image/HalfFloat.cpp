#include "Runtime/Textures/Image/HalfFloat.h"

#include <cstring>

float HalfToFloat(uint16_t half)
{
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000) << 16;
    uint32_t exponent = (half >> 10) & 31;
    uint32_t mantissa = half & 0x3FF;
    uint32_t bits;
    if (exponent == 31)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else if (exponent == 0 && mantissa == 0)
        bits = sign;
    else if (exponent == 0)
    {
        int shifts = 0;
        while ((mantissa & 0x400) == 0)
        {
            mantissa <<= 1;
            ++shifts;
        }
        bits = sign | static_cast<uint32_t>(113 - shifts) << 23 | (mantissa & 0x3FF) << 13;
    }
    else
        bits = sign | (exponent + 112) << 23 | mantissa << 13;
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

uint16_t FloatToHalf(float value)
{
    if (value == 0.0f)
        return 0;
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    const uint32_t sign = (bits >> 16) & 0x8000;
    int exponent = static_cast<int>((bits >> 23) & 0xFF) - 112;
    uint32_t mantissa = bits & 0x7FFFFF;
    if (exponent >= 1 && exponent <= 29)
        return static_cast<uint16_t>((sign | static_cast<uint32_t>(exponent) << 10) + ((mantissa + 0x1000) >> 13));
    if (exponent <= 0)
    {
        if (exponent < -10)
            return 0;
        mantissa = (mantissa | 0x800000) >> (1 - exponent);
        if (mantissa & 0x1000)
            mantissa += 0x2000;
        return static_cast<uint16_t>(sign | (mantissa >> 13));
    }
    if (exponent == 143)
        return static_cast<uint16_t>(sign | 0x7C00 | (mantissa >> 13));
    if (mantissa & 0x1000)
    {
        mantissa += 0x2000;
        if (mantissa & 0x800000)
        {
            mantissa = 0;
            ++exponent;
        }
    }
    if (exponent >= 31)
        return static_cast<uint16_t>(sign | 0x7C00);
    return static_cast<uint16_t>(sign | static_cast<uint32_t>(exponent) << 10 | (mantissa >> 13));
}
