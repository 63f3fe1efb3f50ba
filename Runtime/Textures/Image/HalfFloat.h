// IEEE binary16 conversions for the half-float pixel formats. Float to half rounds
// ties away from zero, flushes values below half the smallest denormal to +0 (a zero
// of either sign gives 0x0000) and keeps NaNs whose top ten mantissa bits are set.
//
// `half` is the blitters' channel type: widening is one read of a 65,536-entry
// table, narrowing one read of a 512-entry exponent table and an addition for
// the half exponents 1 to 29, with the full routine (`half::convert`) for the
// rest. Both tables are built once during static initialisation and only read
// afterwards, so conversions may run on any thread.
#pragma once

#include <cstdint>
#include <cstring>

class half
{
public:
    half() = default;
    half(float value)
    {
        uint32_t bits;
        memcpy(&bits, &value, sizeof(bits));
        if ((bits & 0x7FFFFFFFu) == 0)
        {
            m_Bits = 0;
            return;
        }
        const uint16_t e = _eLut[bits >> 23];
        // Adding 0x1000 before dropping 13 bits rounds ties away from zero; a
        // carry out of the mantissa moves into the exponent by the addition itself.
        m_Bits = e != 0 ? static_cast<uint16_t>(e + (((bits & 0x7FFFFFu) + 0x1000u) >> 13)) : convert(bits);
    }

    operator float() const
    {
        float value;
        memcpy(&value, &_toFloat[m_Bits], sizeof(value));
        return value;
    }

    uint16_t bits() const { return m_Bits; }
    void setBits(uint16_t bits) { m_Bits = bits; }
    static half FromBits(uint16_t bits)
    {
        half h;
        h.m_Bits = bits;
        return h;
    }

    // The half for the floats the exponent table does not cover: half exponent
    // 30, denormals, overflow, infinities and NaNs.
    static uint16_t convert(uint32_t floatBits);
    // Raises the processor's overflow condition by computing an infinity, which
    // it returns; convert calls it before answering infinity for a finite float.
    static float overflow();
    // Builds both tables; run once by a static initialiser. Returns true.
    static bool selftest();

    // Float bit patterns of every half bit pattern (exact).
    static const uint32_t* const _toFloat;
    // Sign and exponent bits of the half for each top nine bits of a float; 0
    // where the fast path does not apply.
    static const uint16_t* const _eLut;

private:
    uint16_t m_Bits;
};

static_assert(sizeof(half) == 2, "a half is stored as its 16 bits");

inline float HalfToFloat(uint16_t bits)
{
    return half::FromBits(bits);
}

inline uint16_t FloatToHalf(float value)
{
    return half(value).bits();
}
